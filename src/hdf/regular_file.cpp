// Opening outside files: regular files only, never waiting in the open.
#include "hdf/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gryvane {

namespace {

// Opens a file for reading only if it proves to be a regular file twice: by name before the open,
// and on the descriptor after it. A refusal carries a text, either the kind of file found, worded
// here from its mode, or the system's error message. The check-only and stream functions both go
// through open_regular_file, so they accept and refuse the same paths.
const char *what_it_is(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a directory, not an HDF file";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
    if (S_ISCHR(mode)) return "it is a character device, not a regular file";
    if (S_ISBLK(mode)) return "it is a block device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

}  // namespace

RegularFile open_regular_file(const char *path) {
    RegularFile f;
    struct stat st;
    // Looked at first, so that a device is never opened at all (opening some has effects).
    if (!path || !path[0] || stat(path, &st) != 0) {
        // A null or empty path never reaches stat, so errno would be left from some earlier call;
        // ENOENT stands in for it.
        f.fault = std::strerror(path && path[0] ? errno : ENOENT);
        return f;
    }
    if (!S_ISREG(st.st_mode)) {
        f.notRegular = true;
        f.fault = what_it_is(st.st_mode);
        return f;
    }
    // Without waiting, and checked on the descriptor: the name may have changed meanwhile.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        f.fault = std::strerror(errno);
        return f;
    }
    struct stat held;
    if (fstat(fd, &held) != 0) {
        // The text is taken before close, which may change errno.
        f.fault = std::strerror(errno);
        close(fd);
        return f;
    }
    if (!S_ISREG(held.st_mode)) {
        f.notRegular = true;
        f.fault = what_it_is(held.st_mode);
        close(fd);
        return f;
    }
    // O_NONBLOCK was wanted only for the open. Only that bit is removed and the other status flags
    // are kept, so later reads block normally.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        f.fault = std::strerror(errno);
        close(fd);
        return f;
    }
    // The descriptor is stored only here, so after every earlier return fd is still -1.
    f.fd = fd;
    return f;
}

std::string regular_file_fault(const char *path, bool *notRegular) {
    const RegularFile f = open_regular_file(path);
    if (f.fd >= 0) close(f.fd);
    if (notRegular) *notRegular = f.notRegular;
    return f.fault;
}

FILE *open_regular_stream(const char *path, std::string *fault) {
    RegularFile f = open_regular_file(path);
    FILE *stream = f.fd >= 0 ? fdopen(f.fd, "r") : nullptr;
    // Once fdopen succeeds the stream owns the descriptor and fclose releases it; when it fails,
    // the descriptor is still ours to close.
    if (f.fd >= 0 && !stream) {
        f.fault = std::strerror(errno);
        close(f.fd);
    }
    // Written on success too, where it empties text left from an earlier call.
    if (fault) *fault = f.fault;
    return stream;
}

}  // namespace gryvane
