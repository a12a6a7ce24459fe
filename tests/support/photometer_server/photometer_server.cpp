// A small stand-in for the photometer data server, for tests only. It listens on 127.0.0.1
// only, speaks the frame protocol with a frame writer of its own (either byte order), logs
// every frame it receives, serves site lists and measurement texts from a directory, and
// stops by itself after its lifetime.
//
//   photometer_server --data DIR --port 0 --print-port [--log FILE] [--lifetime S]
//                     [--big-endian] [--notice TEXT] [--whois TEXT] [--silent]
//                     [--close-extract] [--drip MS]
//
// --drip: replies on the extract connection go out one byte every MS milliseconds.
//
// Site list of a date DD/MM/YYYY: DIR/sites_DDMMYYYY. Measurements of a site: DIR/data_N.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Filled by main before the sockets open and only read afterwards. A port of 0 lets the system
// choose one, and lifetime is in seconds.
struct Options {
    std::string data = ".";
    std::string log;
    int port = 0;
    bool printPort = false;
    double lifetime = 30;
    bool bigEndian = false;
    std::string notice;
    std::string whois;
    bool silent = false;
    bool closeExtract = false;
    int dripMs = 0;
} opt;

bool dripping = false;  // while an extract reply is written under --drip

// Stays null without --log or when the file can't be opened; log_line then does nothing.
FILE *logFile = nullptr;

void log_line(const std::string &line) {
    if (!logFile) return;
    std::fprintf(logFile, "%s\n", line.c_str());
    // Flushed at each line so that a test can read the log while the server is still running.
    std::fflush(logFile);
}

// ---- writer: every number in the chosen order
void put32(std::string &out, int32_t v) {
    uint32_t u = uint32_t(v);
    unsigned char b[4];
    for (int k = 0; k < 4; ++k) {
        // Picks which byte goes out k-th. For 503 (0x1F7) the little-endian bytes are F7 01 00 00
        // and the big-endian ones 00 00 01 F7.
        const int shift = opt.bigEndian ? 24 - 8 * k : 8 * k;
        b[k] = (u >> shift) & 0xFF;
    }
    out.append(reinterpret_cast<char *>(b), 4);
}

bool write_all(int s, const char *p, size_t n) {
    while (n > 0) {
        // poll without descriptors is a plain sleep. Under --drip each byte waits dripMs, so a 100
        // byte reply at 20 ms takes 2 s, and no other client is served meanwhile.
        if (dripping) poll(nullptr, 0, opt.dripMs);
        ssize_t w = send(s, p, dripping ? 1 : n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Reads exactly n bytes; false on end of stream, error or 5 s without data, a wait that restarts
// after each piece. With n = 0 it succeeds without touching the socket, as an item of no elements
// needs.
bool read_all(int s, char *p, size_t n) {
    while (n > 0) {
        struct pollfd pfd = {s, POLLIN, 0};
        if (poll(&pfd, 1, 5000) <= 0) return false;
        ssize_t r = read(s, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// Element bytes go in blocks of 32768, each full block acknowledged by the client.
bool send_payload(int s, const std::string &payload) {
    // Up to 32768 bytes go out with no acknowledgement awaited, even when they fill the block.
    // Above that, each full block waits for 4 bytes whose content isn't examined: 70000 bytes go
    // as 32768, 32768 and 4464, with two waits.
    if (payload.size() <= 32768) return write_all(s, payload.data(), payload.size());
    for (size_t at = 0; at < payload.size();) {
        size_t block = payload.size() - at < 32768 ? payload.size() - at : 32768;
        if (!write_all(s, payload.data() + at, block)) return false;
        at += block;
        if (block == 32768) {
            char ack[4];
            if (!read_all(s, ack, 4)) return false;
        }
    }
    return true;
}

// A frame of one item: command, item count, type byte 0, length, bytes. The length includes the
// closing NUL, so "abc" is sent with length 4 in 17 bytes, and an empty text has length 1.
bool send_text_reply(int s, int command, const std::string &text) {
    std::string head;
    put32(head, command);
    put32(head, 1);
    head.push_back(0);
    put32(head, int32_t(text.size() + 1));
    std::string payload = text;
    payload.push_back('\0');
    if (payload.size() > 32768) {
        // header and payload separately so the blocks line up with the element bytes
        return write_all(s, head.data(), head.size()) && send_payload(s, payload);
    }
    return write_all(s, (head + payload).data(), head.size() + payload.size());
}

bool send_int_reply(int s, int command, int32_t value) {
    std::string out;
    put32(out, command);
    put32(out, 1);
    out.push_back(1);
    // For type 1 the length counts integers, not bytes.
    put32(out, 1);
    put32(out, value);
    return write_all(s, out.data(), out.size());
}

// ---- reader: the client's order is told by the command word's fourth byte
struct Frame {
    int32_t command = 0;
    std::vector<std::string> items;  // texts as they are, integers in decimal
};

int32_t get32(const char *p, bool little) {
    // Bytes are taken as unsigned so that values from 0x80 up don't sign-extend into the higher
    // bytes.
    const unsigned char *b = reinterpret_cast<const unsigned char *>(p);
    return little ? int32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24)
                  : int32_t(uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
}

// After false the stream may stand in the middle of a frame, so the connection can't be used
// further; the callers let it be closed.
bool read_frame(int s, Frame *f) {
    char head[8];
    if (!read_all(s, head, 8)) return false;
    // A command below 2^24 has a zero fourth byte in little-endian order. In big-endian order that
    // byte is the lowest one, 0xF5 for 501. A big-endian command divisible by 256, such as 512,
    // would be taken for little-endian.
    const bool little = head[3] == 0;
    f->command = get32(head, little);
    const int32_t count = get32(head + 4, little);
    if (count < 0 || count > 64) return false;
    f->items.clear();
    for (int i = 0; i < count; ++i) {
        char ih[5];
        if (!read_all(s, ih, 5)) return false;
        const int type = ih[0];
        const int32_t n = get32(ih + 1, little);
        const int size = type == 0 ? 1 : type == 1 ? 4 : -1;
        // Checked before the buffer is allocated, so a bad length can't ask for more than 65536
        // elements, 262144 bytes for integers.
        if (size < 0 || n < 0 || n > 65536) return false;
        std::string bytes(size_t(n) * size, '\0');
        if (!read_all(s, &bytes[0], bytes.size())) return false;
        if (type == 0) {
            // Going through c_str() drops the closing NUL and whatever follows it.
            f->items.push_back(std::string(bytes.c_str()));
        } else {
            std::string v;
            for (int32_t k = 0; k < n; ++k) v += (k ? "," : "") + std::to_string(get32(&bytes[4 * k], little));
            f->items.push_back(v);
        }
    }
    return true;
}

// One log line per frame: command 502 with the items "x" and "7" becomes "502 x|7".
std::string describe(const Frame &f) {
    std::string line = std::to_string(f.command);
    for (size_t k = 0; k < f.items.size(); ++k) line += (k ? "|" : " ") + f.items[k];
    return line;
}

std::string file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives the same empty text as an empty file, so the client still
    // gets a reply.
    if (!in) return std::string();
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int listen_on(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -1;
    int one = 1;
    // Lets a fixed port be bound again while connections of an earlier run are still in TIME_WAIT.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(s, 8) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Reads the port back from the socket, since one bound to port 0 learns its number only at bind.
int port_of(int s) {
    struct sockaddr_in a;
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

void serve_login(int c, int extractPort) {
    Frame f;
    if (!read_frame(c, &f)) {
        log_line("login-unreadable");
        return;
    }
    log_line("login " + describe(f));
    if (!opt.notice.empty()) send_text_reply(c, 507, opt.notice);
    // The whois text takes the place of the port reply, so such a client isn't told where to
    // connect for extracts. A notice, by contrast, comes before either reply.
    if (!opt.whois.empty()) send_text_reply(c, 505, opt.whois);
    else send_int_reply(c, 503, extractPort);
}

// One frame of an extract connection; false when the connection ends.
bool serve_extract(int c) {
    Frame f;
    if (!read_frame(c, &f)) {
        log_line("extract-closed");
        return false;
    }
    log_line("extract " + describe(f));
    if (f.command == 506 || f.command == 102) return false;
    // The request is logged and the connection kept open, so the client is left waiting.
    if (opt.silent) return true;
    // The destructor clears the flag on every way out, so login replies, which share write_all,
    // are never slowed.
    struct Drip {
        Drip() { dripping = opt.dripMs > 0; }
        ~Drip() { dripping = false; }
    } drip;
    if (f.command == 501 && !f.items.empty()) {
        std::string date = f.items[0];
        std::string key;
        for (char ch : date)
            if (ch != '/') key.push_back(ch);
        send_text_reply(c, 501, file_text(opt.data + "/sites_" + key));
    } else if (f.command == 502 && f.items.size() >= 2) {
        send_text_reply(c, 502, file_text(opt.data + "/data_" + f.items[1]));
    } else if (f.command == 500) {
        send_text_reply(c, 500, "statistics");
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    signal(SIGPIPE, SIG_IGN);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the following argument. At the end of the list it gives an empty text, which
        // atoi and atof turn into 0.
        auto next = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--data") opt.data = next();
        else if (a == "--log") opt.log = next();
        else if (a == "--port") opt.port = std::atoi(next().c_str());
        else if (a == "--print-port") opt.printPort = true;
        else if (a == "--lifetime") opt.lifetime = std::atof(next().c_str());
        else if (a == "--big-endian") opt.bigEndian = true;
        else if (a == "--little-endian") opt.bigEndian = false;
        else if (a == "--notice") opt.notice = next();
        else if (a == "--whois") opt.whois = next();
        else if (a == "--silent") opt.silent = true;
        else if (a == "--close-extract") opt.closeExtract = true;
        else if (a == "--drip") opt.dripMs = std::atoi(next().c_str());
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (!opt.log.empty()) logFile = std::fopen(opt.log.c_str(), "a");
    const int login = listen_on(opt.port);
    const int extract = listen_on(0);
    if (login < 0 || extract < 0) return 1;
    // Printed once both sockets listen, so whoever reads the port can connect at once. The flush
    // matters when stdout is a pipe, which is buffered.
    if (opt.printPort) {
        std::printf("%d\n", port_of(login));
        std::fflush(stdout);
    }
    std::vector<int> clients;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
           opt.lifetime) {
        // Rebuilt each round: entry 0 is the login listener, 1 the extract listener, and open
        // extract connections start at 2. The 100 ms limit lets an idle server notice the end of
        // its lifetime.
        std::vector<struct pollfd> fds = {{login, POLLIN, 0}, {extract, POLLIN, 0}};
        for (int c : clients) fds.push_back({c, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 100) <= 0) continue;
        if (fds[0].revents & POLLIN) {
            int c = accept(login, nullptr, nullptr);
            if (c >= 0) {
                log_line("login-connect");
                // Served to the end within the loop, so a login client that sends nothing holds up
                // the others for 5 s.
                serve_login(c, port_of(extract));
                close(c);
            }
        }
        std::vector<int> keep;
        for (size_t k = 2; k < fds.size(); ++k) {
            const int c = fds[k].fd;
            // Hang-ups and errors also go to serve_extract, whose failed read gets the connection
            // closed. Left in the list, it would make poll return at once in every round.
            if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
                if (serve_extract(c)) keep.push_back(c);
                else close(c);
            } else {
                keep.push_back(c);
            }
        }
        // Frames of open connections are logged before a new connection is.
        if (fds[1].revents & POLLIN) {
            int c = accept(extract, nullptr, nullptr);
            if (c >= 0) {
                log_line("extract-connect");
                if (opt.closeExtract) close(c);
                else keep.push_back(c);
            }
        }
        clients = keep;
    }
    for (int c : clients) close(c);
    close(login);
    close(extract);
    return 0;
}
