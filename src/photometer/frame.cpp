// The frame protocol of the photometer link and its socket helpers.
#include "photometer/frame.h"

#include "app/numeric.h"
#include "overlay/overlay.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Moves lists of typed items over a stream socket between machines whose byte order may differ. A
// frame is a command and an item count, then for each item a type byte, an element count and the
// elements. The sender writes in its own order and the reader swaps, so
// test_my_computer_data_type_foreign has to set rep[0] before the first read, while read_command
// sets rep[1] from the peer's bytes. send_trame and WRITE on one side match read_trame and
// read_stream on the other, block for block, and link_wait_ms cuts their waits to the request and
// frame deadlines.
int32_t rep[2] = {0, 0};
int32_t ACK = 8421;
// Set by WRITE when the peer answers 102 in the middle of a transfer, and used up by the next
// read_trame, which then returns a 102 frame without reading the socket.
int32_t KILLMEPOS = 0;
int32_t net_timeout_s = 0;
int32_t net_timeout_us = 500000;
int32_t main_socket = -1;
TrameClient client[256] = {};

gryvane::NetWaits gryvane::NET_WAITS = {60000, 1000, 2000, 10000, 3000, 60000, 60000, 120000};

namespace {

// Deadlines in force on the steady clock (milliseconds); 0 when none.
int64_t requestDeadline = 0;
int64_t frameDeadline = 0;

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One frame read or written within its deadline (an enclosing frame's is kept).
class FrameDeadline {
  public:
    FrameDeadline() : outermost_(frameDeadline == 0) {
        if (outermost_) frameDeadline = now_ms() + std::max(gryvane::NET_WAITS.frameDeadlineMs, 1);
    }
    ~FrameDeadline() {
        if (outermost_) frameDeadline = 0;
    }

  private:
    bool outermost_;
};

// Bytes per element on the wire, by type, which can differ from memory: type 2 sends a float as
// two 4-byte integers and type 5 a double as 4 + 4 + 2 bytes. Type 4 is a colour of 4 + 6 + 2
// bytes.
constexpr int kElementSize[6] = {1, 4, 8, 2, 12, 10};
constexpr int kMaxFailedReads = 11;

void pause_ms(int ms) {
    if (ms > 0) poll(nullptr, 0, ms);
}

// Waits for the socket to become ready within the read wait and the deadlines in force;
// false when the time ran out or the wait failed.
bool wait_ready(int socket, short events) {
    for (;;) {
        const int ms = gryvane::link_wait_ms(gryvane::NET_WAITS.readWaitMs);
        if (ms == 0) return false;
        struct pollfd pfd = {socket, events, 0};
        const int ready = poll(&pfd, 1, ms);
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0;
    }
}

// Writes all bytes; a closed peer gives 0 instead of SIGPIPE, and a peer that stops
// reading fails the write once the waits run out.
int write_all(int socket, const void *buffer, long length) {
    const char *p = static_cast<const char *>(buffer);
    while (length > 0) {
        ssize_t w = send(socket, p, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
        // send works on sockets only; write serves other descriptors, such as a pipe.
        if (w < 0 && errno == ENOTSOCK) w = write(socket, p, size_t(length));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_ready(socket, POLLOUT)) return 0;
            continue;
        }
        if (w <= 0) return 0;
        p += w;
        length -= long(w);
    }
    return 1;
}

// Reads exactly n bytes; `failures` counts reads that gave nothing over the whole
// read_stream call. A wait for data that runs out, or a deadline that passes, fails at
// once: bytes that trickle in do not restart anything.
int read_exact(int socket, char *p, long n, int *failures) {
    while (n > 0) {
        const int ms = gryvane::link_wait_ms(gryvane::NET_WAITS.readWaitMs);
        if (ms == 0) return 0;
        struct pollfd pfd = {socket, POLLIN, 0};
        int ready = poll(&pfd, 1, ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return 0;
        // A failed poll counts as a failed read, and so does the end of the stream, where read
        // gives 0. Both are retried after a pause until the eleventh failure.
        ssize_t r = ready > 0 ? read(socket, p, size_t(n)) : -1;
        if (r > 0) {
            p += r;
            n -= long(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (++*failures >= kMaxFailedReads) return 0;
        pause_ms(gryvane::link_wait_ms(gryvane::NET_WAITS.retryPauseMs));
    }
    return 1;
}

bool orders_differ() { return rep[0] != rep[1]; }

// Element bytes of one item as they go out (an empty item goes as one zero element).
void encode_elements(const TrameItem &item, int32_t count, char *out) {
    const int size = kElementSize[int(item.type)];
    if (item.count <= 0 || !item.data) {
        std::memset(out, 0, size_t(count) * size);
        return;
    }
    switch (item.type) {
    case 2:
        for (int32_t i = 0; i < count; ++i) {
            int32_t pair[2];
            gryvane::encode_float(static_cast<const float *>(item.data)[i], &pair[0], &pair[1]);
            std::memcpy(out + 8L * i, pair, 8);
        }
        break;
    case 5:
        for (int32_t i = 0; i < count; ++i) {
            int32_t whole, fraction;
            int16_t exponent;
            gryvane::encode_double(static_cast<const double *>(item.data)[i], &whole, &fraction,
                                   &exponent);
            std::memcpy(out + 10L * i, &whole, 4);
            std::memcpy(out + 10L * i + 4, &fraction, 4);
            std::memcpy(out + 10L * i + 8, &exponent, 2);
        }
        break;
    default:
        std::memcpy(out, item.data, size_t(count) * size);
        break;
    }
}

// Brings received element bytes into the own order and decodes floats and doubles in place.
void decode_elements(int type, int32_t count, char *buffer) {
    const bool swap = orders_differ();
    switch (type) {
    case 1:
        if (swap) conv_int(buffer, 4L * count);
        break;
    case 2:
        if (swap) conv_int(buffer, 8L * count);
        for (int32_t i = 0; i < count; ++i) {
            int32_t pair[2];
            std::memcpy(pair, buffer + 8L * i, 8);
            float v = gryvane::decode_float(pair[0], pair[1]);
            std::memcpy(buffer + 4L * i, &v, 4);
        }
        break;
    case 3:
        if (swap) conv_short(buffer, 2L * count);
        break;
    case 4:
        if (swap)
            for (int32_t i = 0; i < count; ++i) {
                char *cell = buffer + 12L * i;
                swap_integer(cell);
                conv_short(cell + 4, 6);
            }
        break;
    case 5:
        for (int32_t i = 0; i < count; ++i) {
            char *triple = buffer + 10L * i;
            if (swap) {
                conv_int(triple, 8);
                conv_short(triple + 8, 2);
            }
            int32_t whole, fraction;
            int16_t exponent;
            std::memcpy(&whole, triple, 4);
            std::memcpy(&fraction, triple + 4, 4);
            std::memcpy(&exponent, triple + 8, 2);
            double v = gryvane::decode_double(whole, fraction, exponent);
            std::memcpy(buffer + 8L * i, &v, 8);
        }
        break;
    default:
        break;
    }
}

}  // namespace

gryvane::RequestDeadline::RequestDeadline() : RequestDeadline(NET_WAITS.requestDeadlineMs) {}

// An inner deadline can shorten the outer one but not extend it: with 5000 ms left outside, a
// request for 60000 ms still ends after 5000. The destructor puts the outer value back, so these
// objects must end in reverse order, as local variables do.
gryvane::RequestDeadline::RequestDeadline(int ms) : outer_(requestDeadline) {
    const int64_t own = now_ms() + std::max(ms, 1);
    requestDeadline = outer_ != 0 ? std::min(outer_, own) : own;
}

gryvane::RequestDeadline::~RequestDeadline() { requestDeadline = outer_; }

bool gryvane::request_deadline_passed() { return requestDeadline != 0 && now_ms() >= requestDeadline; }

// Takes the shortest of the limit and the time left under both deadlines: a limit of 2000 with 700
// ms left gives 700. The result stops at 0, which the read and write loops take as time run out; a
// negative value would make poll wait without end.
int gryvane::link_wait_ms(int limit) {
    int64_t left = limit;
    const int64_t now = now_ms();
    for (const int64_t deadline : {requestDeadline, frameDeadline})
        if (deadline != 0) left = std::min(left, deadline - now);
    return int(std::max<int64_t>(left, 0));
}

int gryvane::trame_element_size(int type) { return type >= 0 && type <= 5 ? kElementSize[type] : 0; }

// Scales by a power of ten so that the mantissa keeps seven or eight digits, which fit 32 bits:
// 2.5e9 has a logarithm of about 9.4, so e is 9 - 7 = 2 and the pair is 25000000 and 2. Zero,
// infinities and NaN go out as 0 and 0 and come back as zero.
void gryvane::encode_float(float v, int32_t *mantissa, int32_t *exponent) {
    *mantissa = 0;
    *exponent = 0;
    if (v == 0.0f || !std::isfinite(v)) return;
    const double d = v;
    const int e = int(std::trunc(std::log10(std::fabs(d)))) - 7;
    const double q = d / std::pow(10.0, e);
    if (!std::isfinite(q)) return;
    *mantissa = float_to_int<int32_t>(q);
    *exponent = e;
}

float gryvane::decode_float(int32_t mantissa, int32_t exponent) {
    return float(double(mantissa) * std::pow(10.0, exponent));
}

// Works like encode_float, but the digits after the point get an integer of their own:
// 12345678912.5 gives e = 3 and q = 12345678.9125, hence 12345678 and about 912500000. Both parts
// carry the sign of v, so decode_double can simply add them.
void gryvane::encode_double(double v, int32_t *integer, int32_t *fraction, int16_t *exponent) {
    *integer = 0;
    *fraction = 0;
    *exponent = 0;
    if (v == 0.0 || !std::isfinite(v)) return;
    const int e = int(std::trunc(std::log10(std::fabs(v)))) - 7;
    const double q = v / std::pow(10.0, e);
    // A value as small as 1e-320 makes the power of ten underflow to 0 and q infinite; the outputs
    // then stay zero.
    if (!std::isfinite(q)) return;
    const double whole = std::trunc(q);
    *integer = float_to_int<int32_t>(whole);
    *fraction = float_to_int<int32_t>((q - whole) * 1000000000.0);
    *exponent = int16_t(e);
}

double gryvane::decode_double(int32_t integer, int32_t fraction, int16_t exponent) {
    return std::pow(10.0, exponent) * (double(integer) + double(fraction) / 1000000000.0);
}

// Returns the socket, -2 when none could be created, or -1 when the connection failed or waitMs
// ran out. The address is already in network order; only the port is converted here.
int gryvane::connect_ipv4(uint32_t address, int port, int waitMs) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -2;
    struct sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = address;
    const int flags = fcntl(s, F_GETFL, 0);
    // Non-blocking for the connect only, so that poll can bound the wait; the old flags are put
    // back on success.
    fcntl(s, F_SETFL, flags | O_NONBLOCK);
    int rc = connect(s, reinterpret_cast<struct sockaddr *>(&to), sizeof to);
    if (rc != 0 && errno == EINPROGRESS) {
        struct pollfd pfd = {s, POLLOUT, 0};
        int ready;
        do ready = poll(&pfd, 1, waitMs);
        while (ready < 0 && errno == EINTR);
        int error = 0;
        socklen_t len = sizeof error;
        // Writable does not mean connected: a refused connection also wakes poll, and SO_ERROR
        // tells the two apart.
        if (ready == 1 && getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0)
            rc = 0;
    }
    if (rc != 0) {
        close(s);
        return -1;
    }
    fcntl(s, F_SETFL, flags);
    return s;
}

// Frees nothing and leaves command alone, so a frame that owns buffers has to go through
// free_trame first, and a sender sets command itself.
void init_trame(TrameRecord *frame) {
    for (TrameItem &item : frame->items) item = {0, 0, nullptr};
    frame->count = 0;
}

// Meant for frames filled by read_trame, whose items are heap buffers. Setting the count to 0
// makes a second call do nothing.
void free_trame(TrameRecord *frame) {
    const int n = frame->count < 0 ? 0 : frame->count > TRAME_MAX_ITEMS ? TRAME_MAX_ITEMS
                                                                         : frame->count;
    for (int i = 0; i < n; ++i) {
        std::free(frame->items[i].data);
        frame->items[i].data = nullptr;
    }
    frame->count = 0;
}

void set_malloc_error() {
    std::printf("Data too big !! memory allocation fault !! (Network)\n");
    std::fflush(stdout);
}

// A payload longer than kTrameBlock goes in blocks, and the peer's read_stream answers each full
// one with 4 bytes. The 5 bytes of type and count go first and stay outside the blocks, because
// the reader takes them separately. A payload of two blocks and 10 bytes waits for two answers;
// the last 10 bytes get none.
int WRITE(int socket, const void *buffer, long length, long payload) {
    if (payload <= gryvane::kTrameBlock) return write_all(socket, buffer, length);
    const char *p = static_cast<const char *>(buffer);
    if (!write_all(socket, p, 5)) return 0;
    for (long at = 5; at < length;) {
        const long block = length - at < gryvane::kTrameBlock ? length - at : gryvane::kTrameBlock;
        if (!write_all(socket, p + at, block)) return 0;
        at += block;
        if (block == gryvane::kTrameBlock) {
            int32_t answer = 0;
            if (!read_stream(socket, &answer, 4)) return 0;
            if (answer == 102) KILLMEPOS = 1;
        }
    }
    return 1;
}

// Socket 0 stands for main_socket. The items are read but not freed. A result of 0 can come after
// part of the frame has gone out, which leaves the peer in the middle of it.
int send_trame(int socket, TrameRecord *frame) {
    if (socket == 0) socket = main_socket;
    FrameDeadline deadline;
    if (frame->count < 0 || frame->count > TRAME_MAX_ITEMS) return 0;
    const int32_t head[2] = {frame->command, frame->count};
    if (!write_all(socket, head, 8)) return 0;
    for (int i = 0; i < frame->count; ++i) {
        const TrameItem &item = frame->items[i];
        const int size = gryvane::trame_element_size(item.type);
        if (size == 0) return 0;
        const int32_t count = item.count <= 0 ? 1 : item.count;
        const long payload = long(count) * size;
        char *buffer = static_cast<char *>(std::malloc(size_t(payload) + 5));
        if (!buffer) {
            set_malloc_error();
            return 0;
        }
        buffer[0] = char(item.type);
        std::memcpy(buffer + 1, &count, 4);
        encode_elements(item, count, buffer + 5);
        const int ok = WRITE(socket, buffer, payload + 5, payload);
        std::free(buffer);
        if (!ok) return 0;
    }
    return 1;
}

int read_stream(int socket, void *buffer, long n) {
    char *p = static_cast<char *>(buffer);
    int failures = 0;
    if (n <= gryvane::kTrameBlock) return read_exact(socket, p, n, &failures);
    for (long at = 0; at < n;) {
        const long block = n - at < gryvane::kTrameBlock ? n - at : gryvane::kTrameBlock;
        if (!read_exact(socket, p + at, block, &failures)) return 0;
        at += block;
        // Also sent when the last block is a full one, since WRITE waits for an answer there too.
        if (block == gryvane::kTrameBlock) write_all(socket, &ACK, 4);
    }
    return 1;
}

int read_command(int socket, TrameRecord *frame) {
    unsigned char bytes[4];
    if (!read_stream(socket, bytes, 4)) return 0;
    // Small commands have a zero top byte, and its place shows the order: 501 arrives as F5 01 00
    // 00 from a little-endian peer, giving 1, and as 00 00 01 F5 from a big-endian one, giving 0.
    // This needs commands from 0 to 0xFFFFFF whose low byte is not zero.
    rep[1] = bytes[3] == 0 ? 1 : 0;
    std::memcpy(&frame->command, bytes, 4);
    if (orders_differ()) swap_integer(&frame->command);
    return 1;
}

int read_int(int socket, int32_t *out) {
    if (!read_stream(socket, out, 4)) return 0;
    if (orders_differ()) swap_integer(out);
    return 1;
}

int read_short_int(int socket, int16_t *out) {
    if (!read_stream(socket, out, 2)) return 0;
    if (orders_differ()) swap_short(out);
    return 1;
}

int read_trame(int socket, TrameRecord *frame) {
    init_trame(frame);
    if (KILLMEPOS) {
        KILLMEPOS = 0;
        frame->command = 102;
        return 1;
    }
    FrameDeadline deadline;
    int32_t count = 0;
    if (!read_command(socket, frame) || !read_int(socket, &count)) return 0;
    if (count < 0 || count > TRAME_MAX_ITEMS) return 0;
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
        int8_t type = 0;
        int32_t elements = 0;
        bool ok = read_stream(socket, &type, 1) && read_int(socket, &elements);
        const int size = gryvane::trame_element_size(type);
        // Computed in 64 bits, because a 32-bit count times an element size of up to 12 can
        // overflow an int.
        const int64_t bytes = int64_t(elements) * size;
        // A peer's counts are checked before they size anything.
        ok = ok && size > 0 && elements >= 0 && bytes <= gryvane::kTrameMaxItemBytes;
        total += bytes + size;
        ok = ok && total <= gryvane::kTrameMaxFrameBytes;
        char *buffer = nullptr;
        if (ok) {
            // The spare zeroed element holds the terminator of a text and gives an item of 0
            // elements a buffer as well.
            buffer = static_cast<char *>(std::calloc(size_t(bytes + size), 1));
            if (!buffer) set_malloc_error();
        }
        if (!buffer) {
            free_trame(frame);
            return 0;
        }
        // Recorded before its bytes arrive, so that free_trame releases this buffer too if the
        // read fails.
        frame->items[i] = {type, elements, buffer};
        frame->count = i + 1;
        if (!read_stream(socket, buffer, long(bytes))) {
            free_trame(frame);
            return 0;
        }
        decode_elements(type, elements, buffer);
        if (type == 0) buffer[elements] = '\0';
    }
    frame->count = count;
    return 1;
}

void conv_int(void *buffer, long bytes) {
    char *p = static_cast<char *>(buffer);
    for (long i = 0; i + 4 <= bytes; i += 4) swap_integer(p + i);
}

void conv_short(void *buffer, long bytes) {
    char *p = static_cast<char *>(buffer);
    for (long i = 0; i + 2 <= bytes; i += 2) swap_short(p + i);
}

// A little-endian machine stores the 1 in the last byte and gets rep[0] = 1, a big-endian one gets
// 0; read_command codes the peer's order the same way.
void test_my_computer_data_type_foreign() {
    const int32_t probe = 0x01000000;
    unsigned char bytes[4];
    std::memcpy(bytes, &probe, 4);
    rep[0] = bytes[3] == 1 ? 1 : 0;
}

// Takes the fields in the order send_xcolor writes them. The pixel and the channels are swapped
// according to rep[1], so a read_command on the same link has to come earlier.
int read_xcolor(int socket, TrameColor *cell) {
    int32_t pixel = 0;
    int16_t channel[3] = {0, 0, 0};
    int ok = read_int(socket, &pixel);
    for (int16_t &c : channel) ok = read_short_int(socket, &c);
    cell->pixel = uint32_t(pixel);
    cell->red = uint16_t(channel[0]);
    cell->green = uint16_t(channel[1]);
    cell->blue = uint16_t(channel[2]);
    ok = read_stream(socket, &cell->flags, 1);
    ok = read_stream(socket, &cell->pad, 1);
    return ok;
}

int send_xcolor(int socket, const TrameColor *cell) {
    WRITE(socket, &cell->pixel, 4, 4);
    WRITE(socket, &cell->red, 2, 2);
    WRITE(socket, &cell->green, 2, 2);
    WRITE(socket, &cell->blue, 2, 2);
    WRITE(socket, &cell->flags, 1, 1);
    return WRITE(socket, &cell->pad, 1, 1);
}

// Gives the first IPv4 address in network order, or INADDR_NONE for a null or unresolved name. The
// AF_INET hint is what makes the cast to sockaddr_in valid.
int32_t get_ip(const char *host) {
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo *found = nullptr;
    if (!host || getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        std::printf("Computer doesn't exist %s\n", host ? host : "");
        std::fflush(stdout);
        return int32_t(INADDR_NONE);
    }
    const uint32_t address = reinterpret_cast<struct sockaddr_in *>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return int32_t(address);
}

int get_socket(int key) {
    for (const TrameClient &c : client)
        if (c.key == key) return c.socket;
    return -1;
}

int my_socket() { return main_socket; }

// Text made of blanks alone counts as empty; otherwise surrounding blanks are included, so "  ab "
// gives 5.
int my_strlen(const char *text) {
    if (!text) return 0;
    for (const char *p = text; *p; ++p)
        if (*p != ' ') return int(std::strlen(text));
    return 0;
}

int close_socket(int socket) {
    close(socket == 0 ? main_socket : socket);
    return 1;
}

// Returns 1 when ready, 0 when the time ran out or a signal broke the wait, and -1 on another
// error. The wait adds net_timeout_s and net_timeout_us, 500 ms as initialised, and the request
// and frame deadlines do not shorten it. A peer that has closed also counts as ready, so the next
// read may give nothing.
int socket_readable(int socket) {
    struct pollfd pfd = {socket, POLLIN, 0};
    const int ms = net_timeout_s * 1000 + net_timeout_us / 1000;
    const int ready = poll(&pfd, 1, ms);
    if (ready > 0) return 1;
    if (ready == 0 || errno == EINTR) return 0;
    return -1;
}

int Local_Read_server_socket_accept() { return 1; }
