// Bounded reads of state files.
#include "app/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/app.h"

namespace gryvane {

// Reads a regular file, up to a byte limit, into memory and hands it over as a string or as a
// stdio stream. The stream runs on a heap copy through fopencookie, so the descriptor is already
// closed before the caller parses anything. Appending works on the real file instead. Both ways
// test the type on the open descriptor, so a path replaced after the open changes nothing.
bool read_state_file(const char *path, size_t limit, std::string &out, int openFlags) {
    out.clear();
    if (!path || !path[0]) return false;
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | openFlags);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        hdf_message((std::string("Not a regular file, ignored: ") + path).c_str());
        return false;
    }
    // A reported size of 0, or one that reaches the limit, asks for the limit: with limit 100,
    // sizes 0 and 500 want 100 and size 40 wants 40.
    const size_t want = st.st_size > 0 && size_t(st.st_size) < limit ? size_t(st.st_size) : limit;
    out.resize(want);
    size_t done = 0;
    while (done < want) {
        const ssize_t n = read(fd, &out[done], want - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    out.resize(done);
    close(fd);
    return true;
}

namespace {

struct Held {
    std::string bytes;
    size_t at = 0;
};

// At the end n is 0, which stdio takes as end of file; `at` cannot pass the size, so the
// subtraction does not wrap.
ssize_t held_read(void *cookie, char *buf, size_t size) {
    Held *h = static_cast<Held *>(cookie);
    const size_t n = std::min(size, h->bytes.size() - h->at);
    std::memcpy(buf, h->bytes.data() + h->at, n);
    h->at += n;
    return ssize_t(n);
}

int held_close(void *cookie) {
    delete static_cast<Held *>(cookie);
    return 0;
}

}  // namespace

FILE *open_state_file(const char *path, size_t limit, int openFlags) {
    Held *h = new Held;
    if (!read_state_file(path, limit, h->bytes, openFlags)) {
        delete h;
        return nullptr;
    }
    cookie_io_functions_t io{};
    io.read = held_read;
    io.close = held_close;
    FILE *f = fopencookie(h, "r", io);
    // Without a stream held_close is not called, so the buffer is freed here.
    if (!f) delete h;
    return f;
}

FILE *open_regular_append(const char *path) {
    if (!path || !path[0]) {
        errno = ENOENT;
        return nullptr;
    }
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
                                  O_NOCTTY, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    FILE *f = fdopen(fd, "a");
    if (!f) close(fd);
    return f;
}

}  // namespace gryvane
