// Shared pieces of the photometer tests: the local server as a child process, the browser
// state reset between tests, a raw frame writer of the tests' own, and socket pairs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace photometer_test {

// The test server on 127.0.0.1 (an ephemeral port), started with extra switches; it ends
// by itself after `lifetime` seconds and is stopped when this object goes.
class LocalServer {
  public:
    explicit LocalServer(const std::vector<std::string> &extra = {}, double lifetime = 60);
    ~LocalServer();
    LocalServer(const LocalServer &) = delete;
    LocalServer &operator=(const LocalServer &) = delete;
    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    const std::string &data_dir() const { return data_; }
    // Lines of the request log, waiting (bounded) until at least `atLeast` are there.
    std::vector<std::string> log(size_t atLeast = 0, double waitSeconds = 20) const;
    // Lines of the request log, waiting (bounded) until a line from index `from` on begins
    // with `prefix`: a request the program sends without waiting for a reply (an exchange's
    // end, a stop) reaches the log whenever the server gets to it.
    std::vector<std::string> log_through(const std::string &prefix, size_t from = 0,
                                         double waitSeconds = 20) const;

  private:
    pid_t pid_ = -1;
    int port_ = -1;
    std::string data_;
    std::string log_;
};

// Browser state as at start of a run, with short network waits.
void reset_browser_state();
// A test that leaves the browser state and the call journal as it found them.
class BrowserTest : public ::testing::Test {
  protected:
    void TearDown() override;
};
// The per-user directory set up under the test's HOME, with the server addresses file
// naming 127.0.0.1 at `port` for both servers (no file when port is 0).
void start_browser(int port);

// Raw frame bytes written by the tests' own encoder, in either byte order.
class RawFrame {
  public:
    RawFrame(int32_t command, int32_t count, bool bigEndian);
    RawFrame &item_header(int type, int32_t elements);
    RawFrame &i32(int32_t v);
    RawFrame &i16(int16_t v);
    RawFrame &bytes(const std::string &b);
    const std::string &data() const { return bytes_; }

  private:
    void put(uint64_t v, int size);
    std::string bytes_;
    bool big_;
};

// A connected pair of stream sockets.
struct SocketPair {
    int a = -1;
    int b = -1;
    SocketPair();
    ~SocketPair();
    void close_b();
};
bool write_bytes(int fd, const std::string &bytes);
// Reads exactly n bytes within a bounded wait; short on timeout or end of stream.
std::string read_bytes(int fd, size_t n, int waitMs = 2000);
// A measurement block of a site as the server sends it, long enough to be cached.
std::string measurement_text(int site, const char *name, const char *date, int hour);

}  // namespace photometer_test
