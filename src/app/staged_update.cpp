// Output files updated in a copy beside them.
#include "app/staged_update.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/whole_io.h"

namespace gryvane {

namespace {

struct Staged {
    const StagedUpdate *owner;
    std::string path, tmp;
};
std::vector<Staged> staged;

// The whole of `from` into `to` (both open), in the kernel when it can.
bool copy_contents(int from, int to, off_t size) {
    off_t done = 0;
    while (done < size) {
        const ssize_t n = copy_file_range(from, nullptr, to, nullptr, size_t(size - done), 0);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            errno = EIO;  // the file shrank under us
            return false;
        }
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
            return false;
        // No copy in the kernel here: through a buffer from where it stopped.
        std::vector<unsigned char> buf(size_t(1) << 20);
        while (done < size) {
            const size_t want = size_t(std::min<off_t>(off_t(buf.size()), size - done));
            if (!pread_fully(from, buf.data(), want, done) ||
                !pwrite_fully(to, buf.data(), want, done))
                return false;
            done += off_t(want);
        }
    }
    return true;
}

// One lock a directory for the run, taken by its first update and let go with its last:
// a lock of its own for each would wait on the run itself.
struct DirLock {
    DirKey key;
    int fd = -1;
    int users = 0;
};
std::vector<DirLock> locks;

// Locks are found by the directory itself, not by its name: "out/" and "out//" are one
// directory, and a second lock of it would wait on the run itself.
DirKey lock_directory(const std::string &dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        return {};
    }
    const DirKey key{st.st_dev, st.st_ino};
    for (DirLock &l : locks)
        if (l.key == key) {
            close(fd);
            l.users++;
            return key;
        }
    DirLock l;
    l.key = key;
    l.users = 1;
    l.fd = fd;
    if (flock(l.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        std::printf("Waiting for another run writing in %s\n", dir.c_str());
        std::fflush(stdout);
        while (flock(l.fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    locks.push_back(l);
    return key;
}

void unlock_directory(const DirKey &key) {
    for (size_t i = 0; i < locks.size(); i++)
        if (locks[i].key == key && --locks[i].users == 0) {
            if (locks[i].fd >= 0) close(locks[i].fd);
            locks.erase(locks.begin() + long(i));
            return;
        }
}

}  // namespace

StagedUpdate::StagedUpdate(const std::string &path) : path_(path) {
    const size_t slash = path.rfind('/');
    dir_ = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    // Runs that update files of one directory take turns, each update whole: two runs
    // adding granules to one mosaic give what one run after the other gives.
    dirKey_ = lock_directory(dir_);
    std::string tmpl;
    const int fd = make_output_copy(path, tmpl);
    if (fd < 0) {
        reason_ = std::strerror(errno);
        return;
    }
    stopSlot_ = hold_stop_file(tmpl.c_str());
    bool ok = true;
    const int old = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (old >= 0) {
        if (fstat(old, &st) != 0 || !S_ISREG(st.st_mode)) {
            reason_ = "not a regular file";
            ok = false;
        } else {
            existed_ = true;
            ok = copy_contents(old, fd, st.st_size) && fchmod(fd, st.st_mode & 07777) == 0;
            if (!ok) reason_ = std::strerror(errno ? errno : EIO);
        }
        close(old);
    } else if (errno != ENOENT) {
        reason_ = errno == ELOOP ? "a link" : std::strerror(errno);
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        reason_ = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        unlink(tmpl.c_str());
        release_stop_file(stopSlot_);
        stopSlot_ = -1;
        return;
    }
    tmp_ = tmpl;
    staged.push_back({this, path_, tmp_});
}

StagedUpdate::~StagedUpdate() {
    for (size_t i = 0; i < staged.size(); i++)
        if (staged[i].owner == this) {
            staged.erase(staged.begin() + long(i));
            break;
        }
    if (!tmp_.empty()) unlink(tmp_.c_str());
    release_stop_file(stopSlot_);
    unlock_directory(dirKey_);
}

bool StagedUpdate::commit() {
    if (tmp_.empty()) return false;
    // A file that was not there and that the update left empty is not made.
    struct stat st;
    if (!existed_ && stat(tmp_.c_str(), &st) == 0 && st.st_size == 0) {
        unlink(tmp_.c_str());
        tmp_.clear();
        return true;
    }
    if (std::rename(tmp_.c_str(), path_.c_str()) != 0) {
        reason_ = std::strerror(errno);
        return false;
    }
    tmp_.clear();
    return true;
}

bool StagedGroup::add(const std::string &path) {
    files_.push_back(std::make_unique<StagedUpdate>(path));
    if (files_.back()->ready()) return true;
    report_output_failure(path, files_.back()->reason().c_str());
    return false;
}

bool StagedGroup::commit() {
    for (const std::unique_ptr<StagedUpdate> &f : files_)
        if (!f->commit()) {
            report_output_failure(f->target(), f->reason().c_str());
            return false;
        }
    return true;
}

StagedText::StagedText(const std::string &path, bool fresh) : update_(path) {
    if (!update_.ready()) {
        reason_ = update_.reason();
        return;
    }
    file_ = std::fopen(update_.name().c_str(), fresh ? "w" : "a");
    if (!file_) reason_ = std::strerror(errno);
}

StagedText::~StagedText() {
    if (file_) std::fclose(file_);
}

bool StagedText::finish() {
    if (!file_) return false;
    const bool written = !std::ferror(file_);
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) {
        reason_ = std::strerror(errno ? errno : EIO);
        return false;
    }
    if (!update_.commit()) {
        reason_ = update_.reason();
        return false;
    }
    return true;
}

const char *staged_name(const char *path) {
    if (!path) return path;
    for (auto it = staged.rbegin(); it != staged.rend(); ++it)
        if (it->path == path) return it->tmp.c_str();
    return path;
}

std::string staged_name(const std::string &path) { return staged_name(path.c_str()); }

}  // namespace gryvane
