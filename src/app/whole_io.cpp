// Reads and writes of a whole buffer through a file descriptor.
#include "app/whole_io.h"

#include <unistd.h>

#include <cerrno>

namespace gryvane {

bool write_fully(int fd, const void *data, size_t bytes) {
    const char *p = static_cast<const char *>(data);
    while (bytes > 0) {
        const ssize_t n = write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= (size_t)n;
    }
    return true;
}

bool pread_fully(int fd, void *data, size_t bytes, off_t at) {
    char *p = static_cast<char *>(data);
    while (bytes > 0) {
        const ssize_t n = pread(fd, p, bytes, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        at += (off_t)n;
        bytes -= (size_t)n;
    }
    return true;
}

bool read_fully(int fd, void *data, size_t bytes) {
    char *p = static_cast<char *>(data);
    while (bytes > 0) {
        const ssize_t n = read(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= (size_t)n;
    }
    return true;
}

}  // namespace gryvane
