// Client of the photometer data server: login, the extract connection, requests and the
// dispatch of replies, and the exit sequence.
#pragma once

#include <cstdint>

// Server settings and login state.
struct PhotometerServer {
    int32_t connected;     // server logged in to (0 or 1); -1 when none
    int32_t choice;        // server to use: 0 "(VXN) FRANCE", 1 "(PELKARN)USA"
    int32_t login_port;    // 8700 unless the address names a port
    int32_t extract_port;  // from the login reply
    char address[2][64];   // "a.b.c.d" or "a.b.c.d:port"; empty when not configured
    int32_t login_socket;
};
extern PhotometerServer SERVER;

// The extract connection.
struct ExtractConnection {
    int32_t connected;
    int32_t socket;
};
extern ExtractConnection client_exchange;

extern char LOGIN_NAME[128];
extern char LOGIN_STD[128];  // stand-alone mode's user name; replaces LOGIN_NAME when set

int connect_to_daemon(int command);
int get_new_port_from_server();
int connect_to_extract();
void get_photometer_list_network(int day, int month, int year);
void get_photometer_cache_or_net(int day, int month, int year);
void get_data_from_network(int site, int hour, const char *date, const char *name);
int get_data_cache_or_net(int site, int hour, const char *date, const char *name);
int get_ack();
void send_close_extract();
int Send_killuserserver();
void sendDravost_killme();
// Qimo_exitquit is declared in photometer/photometer.h.

namespace gryvane {
// First IPv4 address of the local host (network order), INADDR_NONE when it has none;
// tests replace it.
extern uint32_t (*photometer_host_address)(const char *hostName);
// Splits a configured address "a.b.c.d[:port]": the address in network order (INADDR_NONE
// when it does not parse) and the port (`defaultPort` when none is given).
uint32_t server_endpoint(const char *text, int defaultPort, int *port);
}  // namespace gryvane
