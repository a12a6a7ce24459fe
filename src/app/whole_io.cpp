// Reads and writes of a whole buffer through a file descriptor.
#include "app/whole_io.h"

#include <unistd.h>

#include <cerrno>

namespace gryvane {

namespace {

// step(done, left) moves the `left` bytes after the first `done`; called until all `bytes`
// are through, again after an interrupted call. False on an error or an early end.
template <typename Step>
bool whole(size_t bytes, Step step) {
    for (size_t done = 0; done < bytes;) {
        const ssize_t n = step(done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += (size_t)n;
    }
    return true;
}

}  // namespace

bool write_fully(int fd, const void *data, size_t bytes) {
    const char *p = static_cast<const char *>(data);
    return whole(bytes, [&](size_t done, size_t left) { return write(fd, p + done, left); });
}

bool read_fully(int fd, void *data, size_t bytes) {
    char *p = static_cast<char *>(data);
    return whole(bytes, [&](size_t done, size_t left) { return read(fd, p + done, left); });
}

bool pread_fully(int fd, void *data, size_t bytes, off_t at) {
    char *p = static_cast<char *>(data);
    return whole(bytes, [&](size_t done, size_t left) { return pread(fd, p + done, left, at + (off_t)done); });
}

bool pwrite_fully(int fd, const void *data, size_t bytes, off_t at) {
    const char *p = static_cast<const char *>(data);
    return whole(bytes, [&](size_t done, size_t left) { return pwrite(fd, p + done, left, at + (off_t)done); });
}

}  // namespace gryvane
