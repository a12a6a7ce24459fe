/*
 * Runs a photometer server as a child process, puts the browser's globals back to known values,
 * and moves bytes through sockets with bounded reads. A test that talks to the server first builds
 * a LocalServer, whose constructor learns the chosen port through a pipe, and then hands that port
 * to start_browser, which resets the globals before it writes the address file and sets up the
 * program. Requests can then be followed in the server's log, which is read again until the
 * awaited lines are there. Frames are put together byte by byte here, independently of the
 * program's own encoder.
 */
#include "photometer_support.h"

#include "app/journal.h"
#include "photometer/browser.h"
#include "photometer/results.h"
#include "photometer/connection.h"
#include "photometer/frame.h"
#include "photometer/measurements.h"
#include "photometer/photometer.h"
#include "photometer/settings.h"
#include "photometer/sites.h"
#include "support/test_env.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace photometer_test {

// Port 0 lets the system choose a free port, which the server prints as its first line. When the
// pipe, the fork or the start fails, port_ stays at -1 or becomes 0, and ok() is false.
LocalServer::LocalServer(const std::vector<std::string> &extra, double lifetime) {
    data_ = gryvane_test::test_root() + "/server_data";
    log_ = gryvane_test::test_root() + "/server.log";
    gryvane_test::make_dirs(data_);
    std::vector<std::string> args = {GRYVANE_PHOTOMETER_SERVER, "--data", data_, "--port", "0",
                                     "--print-port", "--log", log_, "--lifetime",
                                     std::to_string(lifetime)};
    args.insert(args.end(), extra.begin(), extra.end());
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached when execv fails. _exit leaves without running the exit handlers or flushing the
        // output buffers copied from the test process.
        _exit(127);
    }
    // The parent must give up its own writing end; otherwise a server that dies early would not
    // show as end of file on the pipe.
    close(out[1]);
    std::string line;
    char c;
    // The limit of 5000 ms holds for each byte, not for the whole line.
    struct pollfd pfd = {out[0], POLLIN, 0};
    while (poll(&pfd, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(out[0]);
    port_ = std::atoi(line.c_str());
}

LocalServer::~LocalServer() {
    // The check matters beyond tidiness: after a failed fork pid_ is -1, and kill with -1 would
    // signal every process the user may signal. waitpid then removes the ended child.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

namespace {

// The log's lines, read again every 20 ms until `done` holds of them or the wait is over.
template <class Done>
std::vector<std::string> read_log_until(const std::string &path, double waitSeconds, Done done) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> lines;
    // The file is read at least once, even with a wait of 0. When time runs out the last reading
    // is returned, so callers must check the lines themselves.
    do {
        lines.clear();
        std::ifstream in(path);
        std::string l;
        while (std::getline(in, l)) lines.push_back(l);
        if (done(lines)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
             waitSeconds);
    return lines;
}

}  // namespace

std::vector<std::string> LocalServer::log(size_t atLeast, double waitSeconds) const {
    return read_log_until(log_, waitSeconds,
                          [&](const std::vector<std::string> &lines) { return lines.size() >= atLeast; });
}

std::vector<std::string> LocalServer::log_through(const std::string &prefix, size_t from,
                                                  double waitSeconds) const {
    return read_log_until(log_, waitSeconds, [&](const std::vector<std::string> &lines) {
        // Lines before from are ignored, so a test can note the log's size and then wait for a new
        // request with a prefix that occurred before. The returned vector still starts at the
        // first line.
        for (size_t i = from; i < lines.size(); i++)
            if (lines[i].rfind(prefix, 0) == 0) return true;
        return false;
    });
}

// Closes or frees what the globals own before overwriting them, so it can be called any number of
// times.
void reset_browser_state() {
    gryvane::NET_WAITS = {2000, 10, 0, 2000, 1000, 60000, 60000, 120000};
    KILLMEPOS = 0;
    rep[0] = rep[1] = 0;
    main_socket = -1;
    // The assignment below sets the socket to -1, after which an open descriptor could no longer
    // be closed.
    if (client_exchange.socket >= 0) close(client_exchange.socket);
    SERVER = {-1, 0, 8700, 0, {"", ""}, 0};
    client_exchange = {0, -1};
    COMPUTER = {};
    LOGIN_NAME[0] = LOGIN_STD[0] = '\0';
    DATABASETYPE = 0;
    // The name must come from malloc or be null, because it is freed here; freeing null does
    // nothing.
    std::free(INPUT.site_name);
    INPUT = {0, 0, 10, 0, 0, 0, 0, 79, "", nullptr};
    PARAM = {};
    FROMLANDSAT = 0;
    qimo::NODISPLAY = 0;
    clear_photo();
    // A fields object set by a test may be a local that is already gone, so it is dropped before
    // the loops blank the texts and toggles.
    gryvane::set_browser_fields(nullptr);
    for (int f = 0; f < int(BrowserField::count); ++f)
        gryvane::browser_fields().set(BrowserField(f), "");
    for (int t = 0; t < int(BrowserToggle::count); ++t)
        gryvane::browser_fields().set_toggle(BrowserToggle(t), false);
    delete SCROLLEDTEXT;
    SCROLLEDTEXT = nullptr;
    STACK = 1000000;
    gryvane::photometer_host_address = [](const char *) { return uint32_t(0x0100007F); };
}

void BrowserTest::TearDown() {
    // Recording stops first, so that the reset below leaves no new entries in the cleared list.
    gryvane::record_calls(false);
    gryvane::clear_noted_calls();
    reset_browser_state();
}

void start_browser(int port) {
    reset_browser_state();
    if (port > 0) {
        const std::string dir = gryvane_test::home_dir() + "/.Qimo";
        gryvane_test::make_dirs(dir);
        const std::string a = "127.0.0.1:" + std::to_string(port) + "\n";
        // The same line is written twice, one for each of the two servers.
        gryvane_test::write_file(dir + "/SERVER_ADDRESSES", a + a);
    }
    set_QMIO_prog();
}

RawFrame::RawFrame(int32_t command, int32_t count, bool bigEndian) : big_(bigEndian) {
    put(uint32_t(command), 4);
    put(uint32_t(count), 4);
}

// For the value 0x0102 in two bytes, big-endian order shifts by 8 and then 0 and gives 01 02;
// little-endian order shifts by 0 and then 8 and gives 02 01.
void RawFrame::put(uint64_t v, int size) {
    for (int k = 0; k < size; ++k) {
        const int shift = big_ ? 8 * (size - 1 - k) : 8 * k;
        bytes_.push_back(char((v >> shift) & 0xFF));
    }
}

RawFrame &RawFrame::item_header(int type, int32_t elements) {
    bytes_.push_back(char(type));
    put(uint32_t(elements), 4);
    return *this;
}

RawFrame &RawFrame::i32(int32_t v) {
    put(uint32_t(v), 4);
    return *this;
}

RawFrame &RawFrame::i16(int16_t v) {
    put(uint16_t(v), 2);
    return *this;
}

RawFrame &RawFrame::bytes(const std::string &b) {
    bytes_ += b;
    return *this;
}

SocketPair::SocketPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
        a = fds[0];
        b = fds[1];
    }
}

SocketPair::~SocketPair() {
    if (a >= 0) close(a);
    close_b();
}

void SocketPair::close_b() {
    if (b >= 0) close(b);
    // The mark keeps the destructor from closing the number again, which may by then belong to
    // another descriptor.
    b = -1;
}

bool write_bytes(int fd, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
        // an error return instead of a signal that would end the test program.
        ssize_t w = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
}

std::string read_bytes(int fd, size_t n, int waitMs) {
    std::string out;
    while (out.size() < n) {
        struct pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, waitMs) <= 0) break;
        char buf[65536];
        // No more than the missing bytes are requested, so whatever follows stays in the socket
        // for the next call. The wait applies to each round.
        const size_t want = n - out.size() < sizeof buf ? n - out.size() : sizeof buf;
        ssize_t r = read(fd, buf, want);
        if (r <= 0) break;
        out.append(buf, size_t(r));
    }
    return out;
}

std::string measurement_text(int site, const char *name, const char *date, int hour) {
    std::string t = "PHOTOMETER: " + std::to_string(site) + " : " + name + " : " + date + " : " +
                    std::to_string(hour) + " : 01/01/1999\n";
    t += "# header line\n";
    while (t.size() < 400) t += "# filler of the measurement block, long enough to be cached\n";
    return t;
}

}  // namespace photometer_test
