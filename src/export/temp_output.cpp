// Temporary output files beside their target.
#include "export/temp_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/app.h"

namespace gryvane::exportio {

namespace {

struct Group {
    bool open = false;
    std::string image;
    std::string reason;  // first failure; empty while all is well
    std::vector<TempOutput> held;
};
Group group;

void release(TempOutput &t) {
    gryvane::release_stop_file(t.stopSlot);
    t.stopSlot = -1;
    t.tmp.clear();
}

void remove_temp(TempOutput &t) {
    if (t.fd >= 0) close(t.fd);
    t.fd = -1;
    if (!t.tmp.empty()) unlink(t.tmp.c_str());
    release(t);
}

// Smaller replaced files cost too little to free for a thread of their own.
constexpr off_t kLargeFile = off_t(1) << 20;

// Renames the temporary over the target. The kernel frees a replaced file's pages and
// blocks when its last name goes, and first waits for any of them still being written
// out: an image of some megabytes written moments before (by an earlier run of the same
// command) takes milliseconds. A large replaced regular file is therefore held open across the
// rename and let go on a thread of its own while the run goes on. rename's result, with
// its errno.
int replace(const std::string &tmp, const std::string &target) {
    struct stat before;
    int old = -1;
    if (lstat(target.c_str(), &before) == 0 && S_ISREG(before.st_mode) && before.st_size >= kLargeFile)
        old = open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat held;
    if (old >= 0 && (fstat(old, &held) != 0 || held.st_dev != before.st_dev || held.st_ino != before.st_ino)) {
        close(old);
        old = -1;
    }
    const int rc = std::rename(tmp.c_str(), target.c_str());
    const int err = errno;
    if (old >= 0) {
        try {
            std::thread([old] { close(old); }).detach();
        } catch (...) {
            close(old);
        }
    }
    errno = err;
    return rc;
}

}  // namespace

void fail(const std::string &path, const char *reason) {
    if (group.open) {
        if (group.reason.empty()) group.reason = reason && reason[0] ? reason : "unknown error";
        return;
    }
    gryvane::report_output_failure(path, reason);
}

bool open_beside(const std::string &path, TempOutput &t) {
    std::string tmpl;
    t.target = path;
    t.fd = gryvane::make_output_copy(path, tmpl);
    if (t.fd < 0) {
        t.tmp.clear();
        fail(path, std::strerror(errno));
        return false;
    }
    t.stopSlot = gryvane::hold_stop_file(tmpl.c_str());
    t.tmp = tmpl;
    return true;
}

bool commit(TempOutput &t, const std::string &path) {
    if (t.fd >= 0 && close(t.fd) != 0) {
        t.fd = -1;
        discard(t, std::strerror(errno));
        return false;
    }
    t.fd = -1;
    if (t.tmp.empty()) return false;
    t.target = path;
    if (group.open) {
        group.held.push_back(t);
        t.tmp.clear();
        t.stopSlot = -1;
        return true;
    }
    if (replace(t.tmp, path) != 0) {
        const int err = errno;
        remove_temp(t);
        fail(path, std::strerror(err));
        return false;
    }
    release(t);
    return true;
}

void discard(TempOutput &t, const char *reason) {
    remove_temp(t);
    if (reason) fail(t.target, reason);
}

void begin_group(const std::string &image) {
    if (group.open) end_group();
    group = Group{};
    group.open = true;
    group.image = image;
}

bool end_group() {
    if (!group.open) return false;
    group.open = false;
    bool imageHeld = false;
    for (const TempOutput &t : group.held) imageHeld = imageHeld || t.target == group.image;
    if (group.reason.empty() && !imageHeld) group.reason = "the image was not written";
    std::vector<std::string> renamed;
    if (group.reason.empty()) {
        for (TempOutput &t : group.held) {
            if (replace(t.tmp, t.target) != 0) {
                group.reason = std::strerror(errno);
                break;
            }
            renamed.push_back(t.target);
            release(t);
        }
    }
    if (!group.reason.empty()) {
        // Files of the group already in place go too: the product is whole or absent.
        for (const std::string &done : renamed) unlink(done.c_str());
        for (TempOutput &t : group.held) remove_temp(t);
        gryvane::report_output_failure(group.image, group.reason.c_str());
    }
    const bool ok = group.reason.empty();
    group = Group{};
    return ok;
}

}  // namespace gryvane::exportio
