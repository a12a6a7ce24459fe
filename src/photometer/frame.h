// The frame protocol of the photometer link: a command word and up to 64 typed items over
// a TCP stream, every number in the sender's byte order, floats and doubles as decimal
// integers, long items in acknowledged blocks. Also the small socket helpers of the link.
#pragma once

#include <cstddef>
#include <cstdint>

// One item: `data` is the caller's array when sending, a buffer of the layer when received.
struct TrameItem {
    int8_t type;    // 0 characters, 1 int32, 2 float, 3 int16, 4 colour cell, 5 double
    int32_t count;  // number of elements
    void *data;
};

constexpr int TRAME_MAX_ITEMS = 64;

struct TrameRecord {
    int32_t command;
    int32_t count;  // items in use
    TrameItem items[TRAME_MAX_ITEMS];
};

// A colour cell as it travels (12 bytes, no padding).
struct TrameColor {
    uint32_t pixel;
    uint16_t red;
    uint16_t green;
    uint16_t blue;
    char flags;
    char pad;
};
static_assert(sizeof(TrameColor) == 12, "colour cells travel as 12 bytes");

// One entry of the client table; nothing fills it.
struct TrameClient {
    int32_t socket;
    int32_t key;
};

extern int32_t rep[2];       // own byte order, sender's order of the frame being read (1 LE)
extern int32_t ACK;          // 8421, written in the own order after each full block
extern int32_t KILLMEPOS;    // a peer answered a sent block with 102
extern int32_t net_timeout_s;
extern int32_t net_timeout_us;
extern int32_t main_socket;  // link to the sibling program; -1 while closed
extern TrameClient client[256];

int send_trame(int socket, TrameRecord *frame);
int read_trame(int socket, TrameRecord *frame);
void init_trame(TrameRecord *frame);
void free_trame(TrameRecord *frame);
int read_stream(int socket, void *buffer, long n);
int WRITE(int socket, const void *buffer, long length, long payload);
int read_command(int socket, TrameRecord *frame);
int read_int(int socket, int32_t *out);
int read_short_int(int socket, int16_t *out);
// swap_integer, swap_short and swap_chars are the overlay code's (overlay/overlay.h).
void conv_int(void *buffer, long bytes);
void conv_short(void *buffer, long bytes);
void test_my_computer_data_type_foreign();
int read_xcolor(int socket, TrameColor *cell);
int send_xcolor(int socket, const TrameColor *cell);
int32_t get_ip(const char *host);
int get_socket(int key);
int my_socket();
int my_strlen(const char *text);
int close_socket(int socket);
int socket_readable(int socket);
int Local_Read_server_socket_accept();
void set_malloc_error();

namespace gryvane {

// Limits on what a peer may announce, checked before anything is allocated.
constexpr int64_t kTrameMaxItemBytes = int64_t(64) << 20;
constexpr int64_t kTrameMaxFrameBytes = int64_t(128) << 20;
constexpr long kTrameBlock = 32768;

// Waits of the link (milliseconds); tests shorten them.
struct NetWaits {
    int readWaitMs;      // longest wait for data before each read (60 s)
    int retryPauseMs;    // pause after a read that gave nothing (1 s)
    int loginWaitMs;     // wait before the login reply is read (2 s)
    int connectWaitMs;   // longest connect (10 s)
    int exitConnectWaitMs;  // longest connect of the exit sequence (3 s)
    int frameDeadlineMs;    // longest time for one whole frame read or written (60 s)
    int requestDeadlineMs;  // longest time for one whole request and its reply (60 s)
    int areaDeadlineMs;     // longest time for an area request, every site's reply (120 s)
};
extern NetWaits NET_WAITS;

// A whole request bounded in time: while one lives, every wait of the link ends at the
// request's deadline, so that a peer that drips bytes cannot hold the program. An inner one
// ends at its own deadline or the outer one, whichever comes first.
class RequestDeadline {
  public:
    RequestDeadline();
    // A request of `ms` milliseconds at most (an area request with all its sites).
    explicit RequestDeadline(int ms);
    ~RequestDeadline();
    RequestDeadline(const RequestDeadline &) = delete;
    RequestDeadline &operator=(const RequestDeadline &) = delete;

  private:
    int64_t outer_;
};
// Whether the deadline of the request in progress has passed.
bool request_deadline_passed();
// Milliseconds left before the nearest deadline in force (frame or request), at most
// `limit`; 0 once it has passed.
int link_wait_ms(int limit);

// Wire encodings of one float and one double (non-finite values travel as zeros).
void encode_float(float v, int32_t *mantissa, int32_t *exponent);
float decode_float(int32_t mantissa, int32_t exponent);
void encode_double(double v, int32_t *integer, int32_t *fraction, int16_t *exponent);
double decode_double(int32_t integer, int32_t fraction, int16_t exponent);
// Bytes per element on the wire of an item type; 0 for an unknown type.
int trame_element_size(int type);

// A TCP connection to an IPv4 address (network order) and port, given up after waitMs.
// -1 when it cannot be made; -2 when no socket can be created.
int connect_ipv4(uint32_t address, int port, int waitMs);

}  // namespace gryvane
