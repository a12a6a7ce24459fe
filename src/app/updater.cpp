// The update-program launcher: writes the embedded program to a private file, checks it
// block by block and against its build-time digest, and starts it without a shell.
#include "app/updater.h"

#include "app/app.h"
#include "app/sha256.h"

#include <zlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Unpacks an embedded program into a fresh temporary file and starts it as a detached process.
// run_updater first has write_payload inflate the blocks in order into one running digest, and the
// file becomes executable only once length and digest agree. exec_updater then forks twice and
// learns through a close-on-exec pipe whether the exec worked. A failure in either half removes
// the file; after a successful start this code leaves it in place.
const char kTemplate[] = "/tmp/updaterXXXXXX";

bool write_all(int fd, const unsigned char *p, size_t n) {
    while (n > 0) {
        // write may take only part of the data, so the loop moves on by what was accepted; a
        // return of 0 counts as failure and cannot loop for ever.
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= (size_t)w;
    }
    return true;
}

int fail(int fd, const char *path, const char *why) {
    std::fprintf(stderr, "updater: %s\n", why);
    if (fd >= 0) close(fd);
    if (path && path[0]) unlink(path);
    return -1;
}

// In the started child: default signal handling, nothing blocked, then the program.
[[noreturn]] void start_program(char *const argv[], int reportFd) {
    // Ignored signals and the signal mask survive an exec, so both are reset here; for SIGKILL and
    // SIGSTOP the call merely fails.
    for (int sig = 1; sig < NSIG; sig++) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct utsname un;
    // nohup's part on the system that asked for it: a hang-up does not end the program.
    if (uname(&un) == 0 && std::strcmp(un.sysname, "SunOS") == 0) signal(SIGHUP, SIG_IGN);
    execv(argv[0], argv);
    int err = errno;
    ssize_t ignored = write(reportFd, &err, sizeof err);
    (void)ignored;
    static const char message[] = "Exec error";
    ignored = write(2, message, sizeof message - 1);
    _exit(127);
}

}  // namespace

int unziped_write_updater(int fd, const unsigned char *block, size_t inflated, size_t compressed,
                          gryvane::Sha256 *digest) {
    // At least one byte, so that data() is a usable pointer for an empty block.
    std::vector<unsigned char> out(inflated ? inflated : 1);
    uLongf produced = (uLongf)inflated;
    // `produced` goes in as the capacity and comes back as the real length: a block that inflates
    // to more fails here, one that inflates to less fails at the next test.
    if (uncompress(out.data(), &produced, block, (uLong)compressed) != Z_OK) return -1;
    if (produced != inflated) return -1;
    if (digest) digest->update(out.data(), produced);
    return write_all(fd, out.data(), produced) ? 0 : -1;
}

namespace gryvane {

int write_payload(const UpdaterPayload &payload, char *path, size_t size) {
    // The template takes 19 bytes with its terminator; a smaller buffer is refused even when it
    // brings a template of its own.
    if (!path || size < sizeof kTemplate) return -1;
    if (!path[0]) std::snprintf(path, size, "%s", kTemplate);
    int fd = mkstemp(path);
    if (fd < 0) {
        path[0] = '\0';
        return fail(-1, nullptr, "cannot create the update program file");
    }
    Sha256 digest;
    uint64_t written = 0;
    for (int i = 0; i < payload.count; i++) {
        const UpdaterBlock &b = payload.blocks[i];
        if (unziped_write_updater(fd, b.data, b.inflated, b.compressed, &digest) != 0)
            return fail(fd, path, "a block of the update program is damaged or cannot be written");
        written += b.inflated;
    }
    if (written != payload.total || digest.hex_digest() != payload.sha256)
        return fail(fd, path, "the update program does not match its digest");
    if (fchmod(fd, S_IRWXU) != 0) return fail(fd, path, "cannot make the update program executable");
    // The file must be closed before it is started, since Linux refuses to execute a file open for
    // writing; close may also report a late write error.
    if (close(fd) != 0) return fail(-1, path, "cannot write the update program");
    return 0;
}

std::string updater_install_dir(const char *program, const char *product) {
    char name[DIRM_SIZE], head[DIRM_SIZE] = "", tail[DIRM_SIZE] = "";
    dirm_dup(program ? program : "", name);
    if (!std::strchr(name, '/')) dirm_full_from_path(name);
    dirm_rsplit(name, 1, head, tail);
    if (product && std::strcmp(product, "DRAVOST") == 0) dirm_parent(head);
    return head;
}

}  // namespace gryvane

int write_updater(char *path, size_t size) { return gryvane::write_payload(UPDATER_PAYLOAD, path, size); }

int exec_updater(const char *file, const char *product, const char *program) {
    std::string installDir = gryvane::updater_install_dir(program, product);
    char parent[32];
    std::snprintf(parent, sizeof parent, "%u", (unsigned)getpid());
    std::vector<std::string> words = {file, product ? product : "", installDir, parent};
    std::vector<char *> argv;
    // argv points into the strings of `words`, which must stay unchanged until the exec; building
    // both before the fork spares the child any allocation.
    for (auto &w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        unlink(file);
        return -1;
    }
    // Two forks: the program runs as a grandchild, so no child of ours is left behind.
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        pid_t grandchild = fork();
        if (grandchild == 0) start_program(argv.data(), report[1]);
        if (grandchild < 0) {
            int err = errno;
            ssize_t ignored = write(report[1], &err, sizeof err);
            (void)ignored;
        }
        // _exit leaves out the exit handlers and the stdio buffers copied from the parent, which
        // would otherwise run or be written twice.
        _exit(0);
    }
    // With this copy closed, the read below ends once exec closes the grandchild's copy: 0 bytes
    // mean it started, an errno value means it did not.
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        unlink(file);
        return -1;
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t got;
    while ((got = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got > 0) {
        unlink(file);
        return -1;
    }
    return 0;
}

int run_updater(const char *product, const char *program) {
    char path[sizeof kTemplate] = "";
    if (write_updater(path, sizeof path) != 0) return -1;
    return exec_updater(path, product, program);
}

void Zel_UpdateGRYVANE() { run_updater("GRYVANE", argv0); }
