// Client of the photometer data server: the login connection, the extract connection that
// carries the requests, the dispatch of replies and the exit sequence.
#include "photometer/connection.h"

#include "app/app.h"
#include "photometer/browser.h"
#include "photometer/frame.h"
#include "photometer/photometer.h"
#include "photometer/settings.h"
#include "photometer/sites.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

// Asks a server for photometer lists and data and hands the replies to the rest of the program.
// connect_to_daemon logs in on a short-lived connection whose reply supplies SERVER.extract_port;
// connect_to_extract then opens a connection to that port and keeps it in client_exchange for
// later requests. The request functions fill a frame that borrows their local variables, send it
// and call get_ack, which routes the reply text by command number. Login has to come first,
// because extract_port starts at 0 and open_server refuses that port.
PhotometerServer SERVER = {-1, 0, 8700, 0, {"", ""}, 0};
ExtractConnection client_exchange = {0, -1};
char LOGIN_NAME[128] = "";
char LOGIN_STD[128] = "";

uint32_t (*gryvane::photometer_host_address)(const char *) = [](const char *host) {
    return uint32_t(get_ip(host));
};

namespace {

const char kConnectionError[] = "    Connection error!                                         ";
bool exitingPhotometer = false;

// The exit sequence gives a server that does not answer less time.
int connectWaitMs() {
    return exitingPhotometer ? gryvane::NET_WAITS.exitConnectWaitMs
                             : gryvane::NET_WAITS.connectWaitMs;
}

// Connects to the chosen server at a port; -1 when it cannot (the socket error reported).
int open_server(int port) {
    int ignored;
    // A port in the address text is dropped here, so the extract connection goes to the same host
    // on the port the login reply gave.
    const uint32_t address =
        gryvane::server_endpoint(SERVER.address[SERVER.choice == 1 ? 1 : 0], port, &ignored);
    if (address == INADDR_NONE) return -1;
    if (port < 1 || port > 65535) return -1;
    const int s = gryvane::connect_ipv4(address, port, gryvane::link_wait_ms(connectWaitMs()));
    if (s == -2) {
        std::printf("Server socket error\n");
        std::fflush(stdout);
        return -1;
    }
    return s;
}

int login_port() {
    int port = SERVER.login_port;
    gryvane::server_endpoint(SERVER.address[SERVER.choice == 1 ? 1 : 0], SERVER.login_port, &port);
    return port;
}

// Borrows the text, which has to outlive send_trame; a frame filled this way must not go to
// free_trame, which would free the caller's memory. The count includes the terminator, so "abc"
// goes as 4 elements.
void set_text_item(TrameItem &item, const char *text) {
    item.type = 0;
    item.count = int32_t(std::strlen(text) + 1);
    item.data = const_cast<char *>(text);
}

void set_int_item(TrameItem &item, int32_t *value) {
    item.type = 1;
    item.count = 1;
    item.data = value;
}

// The text of item 0 when the reply carries one.
const char *reply_text(const TrameRecord &frame) {
    // The pointer leads into the frame's own buffer and dies with free_trame; read_trame has put a
    // terminator after the last element.
    if (frame.count < 1 || frame.items[0].type != 0 || !frame.items[0].data) return nullptr;
    return static_cast<const char *>(frame.items[0].data);
}

// Sends a command without items on a socket.
int send_bare(int socket, int command) {
    TrameRecord frame;
    init_trame(&frame);
    frame.command = command;
    return send_trame(socket, &frame);
}

// Closes the extract connection.
void drop_extract() {
    if (client_exchange.socket >= 0) close(client_exchange.socket);
    client_exchange.socket = -1;
    client_exchange.connected = 0;
}

// Local host name and address text, established once.
bool know_local_host() {
    // host_name doubles as the done mark: it is filled below only once the address lookup has
    // succeeded, so a failed lookup is tried again at the next login.
    if (COMPUTER.host_name[0]) return true;
    test_my_computer_data_type_foreign();
    std::snprintf(LOGIN_NAME, sizeof LOGIN_NAME, "%s", GETLOGIN());
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0) return false;
    name[sizeof name - 1] = '\0';
    const uint32_t address = gryvane::photometer_host_address(name);
    if (address == INADDR_NONE) return false;
    const unsigned char *b = reinterpret_cast<const unsigned char *>(&address);
    std::snprintf(COMPUTER.host_name, sizeof COMPUTER.host_name, "%.64s", name);
    std::snprintf(COMPUTER.host_address, sizeof COMPUTER.host_address, "%.3d.%.3d.%.2d.%.2d",
                  b[0], b[1], b[2], b[3]);
    return true;
}

}  // namespace

uint32_t gryvane::server_endpoint(const char *text, int defaultPort, int *port) {
    *port = defaultPort;
    char host[64];
    std::snprintf(host, sizeof host, "%s", text ? text : "");
    if (char *colon = std::strchr(host, ':')) {
        *colon = '\0';
        char *end = nullptr;
        const long p = std::strtol(colon + 1, &end, 10);
        if (end == colon + 1 || *end || p < 1 || p > 65535) return INADDR_NONE;
        *port = int(p);
    }
    if (!host[0]) return INADDR_NONE;
    const uint32_t address = INET_ADDR(host);
    // "0.0.0.0" is what the lenient parse makes of a text without numbers: not an address.
    return address == 0 ? INADDR_NONE : address;
}

// Returns 0, with SERVER unchanged, when the local host cannot be established or the connection
// fails. One deadline covers the connect, the send and the wait for the reply together.
int connect_to_daemon(int command) {
    gryvane::RequestDeadline deadline;
    TrameRecord frame;
    init_trame(&frame);
    if (!know_local_host()) return 0;
    const int s = open_server(login_port());
    if (s < 0) return 0;
    SERVER.login_socket = s;
    frame.command = command;
    frame.count = 4;
    set_text_item(frame.items[0], LOGIN_STD[0] ? LOGIN_STD : LOGIN_NAME);
    set_text_item(frame.items[1], COMPUTER.host_name);
    set_text_item(frame.items[2], COMPUTER.host_address);
    set_text_item(frame.items[3], "1.5");
    send_trame(s, &frame);
    get_new_port_from_server();
    SERVER.connected = SERVER.choice;
    return 1;
}

int get_new_port_from_server() {
    gryvane::RequestDeadline deadline;
    const int pause = gryvane::link_wait_ms(gryvane::NET_WAITS.loginWaitMs);
    if (pause > 0) poll(nullptr, 0, pause);
    TrameRecord frame;
    int ok = read_trame(SERVER.login_socket, &frame);
    // A 507 notice comes ahead of the real reply, so a second frame is read in its place. The
    // notice is freed first because read_trame resets the items without freeing them.
    if (ok && frame.command == 507) {
        if (const char *notice = reply_text(frame)) QIMO_message(notice);
        free_trame(&frame);
        ok = read_trame(SERVER.login_socket, &frame);
    }
    if (ok && frame.command == 503 && frame.count >= 1 && frame.items[0].type == 1 &&
        frame.items[0].count >= 1) {
        const int32_t port = *static_cast<const int32_t *>(frame.items[0].data);
        // A port out of range leaves the previous extract_port in force.
        if (port >= 1 && port <= 65535) SERVER.extract_port = port;
    } else if (ok && frame.command == 505) {
        if (const char *answer = reply_text(frame)) {
            std::printf("%s\n", answer);
            std::fflush(stdout);
        }
    }
    if (ok) free_trame(&frame);
    close(SERVER.login_socket);
    SERVER.login_socket = -1;
    gryvane::qimo_status(SERVER.choice == 1
                             ? "    Connected to AERONET (PELKARN)                            "
                             : "    Connected to AERONET (VXN)                                ");
    return 1;
}

int connect_to_extract() {
    if (client_exchange.connected) return 1;
    const int s = open_server(SERVER.extract_port);
    if (s < 0) {
        std::printf("connect error %d\n", SERVER.choice);
        std::fflush(stdout);
        return 0;
    }
    client_exchange.socket = s;
    client_exchange.connected = 1;
    return 1;
}

void get_photometer_list_network(int day, int month, int year) {
    gryvane::RequestDeadline deadline;
    if (!connect_to_extract()) {
        gryvane::qimo_status(kConnectionError);
        return;
    }
    char date[32];
    std::snprintf(date, sizeof date, "%2.2d/%2.2d/%4.4d", day, month, year);
    TrameRecord frame;
    init_trame(&frame);
    frame.command = 501;
    frame.count = 1;
    set_text_item(frame.items[0], date);
    send_trame(client_exchange.socket, &frame);
    get_ack();
}

void get_photometer_cache_or_net(int day, int month, int year) {
    // force_check bypasses the cache for lists only; get_data_cache_or_net does not look at it.
    if (!PARAM.force_check && get_cache_Photometers(day, month, year)) {
        gryvane::qimo_status("  WARNING: DATA FROM LOCAL CACHE MEMORY!!                       ");
        return;
    }
    gryvane::qimo_status(std::string(64, ' ').c_str());
    get_photometer_list_network(day, month, year);
}

void get_data_from_network(int site, int hour, const char *date, const char *name) {
    gryvane::RequestDeadline deadline;
    if (!connect_to_extract()) {
        gryvane::qimo_status(kConnectionError);
        return;
    }
    // Two selections travel in one number: database type 2 with data type 15 gives 215. The local
    // copies must stay alive until the send is done, because the items hold pointers to them.
    int32_t code = DATABASETYPE * 100 + INPUT.data_type;
    int32_t number = site;
    int32_t when = hour;
    TrameRecord frame;
    init_trame(&frame);
    frame.command = 502;
    frame.count = 5;
    set_int_item(frame.items[0], &code);
    set_int_item(frame.items[1], &number);
    set_text_item(frame.items[2], name ? name : "");
    set_text_item(frame.items[3], date ? date : "");
    set_int_item(frame.items[4], &when);
    send_trame(client_exchange.socket, &frame);
    get_ack();
}

// Returns 1 when the cache answered and 0 when the network was asked, whatever came of that
// request.
int get_data_cache_or_net(int site, int hour, const char *date, const char *name) {
    if (get_cache_data(site, hour, date, name)) return 1;
    get_data_from_network(site, hour, date, name);
    return 0;
}

// Both paths return 1, so the result does not tell whether data arrived. A reply without text in
// item 0, such as the 102 frame read_trame makes up after KILLMEPOS, is freed without further
// action.
int get_ack() {
    gryvane::RequestDeadline deadline;
    TrameRecord frame;
    if (!read_trame(client_exchange.socket, &frame)) {
        // The stream may stop inside a frame: the extract is closed (the server still
        // hears the close, as on every exit) and the connection is not used again.
        send_close_extract();
        gryvane::qimo_status(kConnectionError);
        return 1;
    }
    const char *text = reply_text(frame);
    const int bytes = text ? frame.items[0].count : 0;
    if (text && frame.command == 501) {
        if (!qimo::NODISPLAY) create_cache_Photometers(text, bytes);
        load_location(text);
    } else if (text && frame.command == 502) {
        if (!qimo::NODISPLAY) create_cache_data(text, bytes);
        dump_text(text);
        dump_file(text);
        QIMO_KurvexOutputsDo(text);
    } else if (text && frame.command == 500) {
        std::printf("%s\n", text);
        std::fflush(stdout);
    }
    // Comes last because the handlers above read text straight from the frame.
    free_trame(&frame);
    return 1;
}

void send_close_extract() {
    if (!client_exchange.connected) return;
    gryvane::RequestDeadline deadline;
    // Can still go out when an enclosing deadline has passed, since write_all tries to send before
    // it looks at the time left.
    send_bare(client_exchange.socket, 506);
    drop_extract();
}

int Send_killuserserver() {
    if (SERVER.connected < 0) return 0;
    gryvane::RequestDeadline deadline;
    if (!connect_to_extract()) return 0;
    send_bare(client_exchange.socket, 102);
    drop_extract();
    return 1;
}

void sendDravost_killme() {
    if (main_socket < 0) return;
    send_bare(main_socket, 102);
    close(main_socket);
    main_socket = -1;
}

// The order matters. The extract is closed first, so Send_killuserserver opens a new connection
// for its 102, with the shorter exit wait. SERVER.connected is cleared only afterwards, because
// Send_killuserserver does nothing once it is negative. The flag is reset so that a later login
// gets the normal wait again.
void Qimo_exitquit() {
    exitingPhotometer = true;
    send_close_extract();
    Send_killuserserver();
    sendDravost_killme();
    exitingPhotometer = false;
    SERVER.connected = -1;
    client_exchange.connected = 0;
}
