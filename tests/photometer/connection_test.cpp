// The server dialogue against the local test server: the login and its replies, requests
// and their codes on one extract connection, the exit sequence, and failing servers.
#include "photometer_support.h"

#include "app/app.h"
#include "app/journal.h"
#include "photometer/browser.h"
#include "photometer/browser_windows.h"
#include "photometer/results.h"
#include "photometer/connection.h"
#include "photometer/frame.h"
#include "photometer/photometer.h"
#include "photometer/settings.h"
#include "photometer/sites.h"
#include "support/child.h"
#include "support/test_env.h"
#include "support/xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace photometer_test;
using gryvane_test::write_file;

namespace {

// One site per line, opening with its number and name. The number links a line to its data file
// and requests: site 79 is served from data_79.
const char kSites[] =
    "79 Vorlane 43.93 5.71 650 120 8 3 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 "
    "22 23 24\n"
    "12 ABC -10.5 20.25 15 30 7 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "5 Third 0 0 0 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";

// The buffer starts zeroed and gethostname gets one byte less than its size, so a name cut at 255
// bytes still ends in a NUL.
std::string own_host_name() {
    char name[256] = "";
    gethostname(name, sizeof name - 1);
    return name;
}

// Matches whole log lines, not parts of them, so a request logged with an extra or changed field
// counts as absent.
bool contains(const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// For lines whose number matters as well as their presence: a second extract-connect would mean
// that the requests did not share a connection.
int count_of(const std::vector<std::string> &lines, const std::string &line) {
    return int(std::count(lines.begin(), lines.end(), line));
}

using ServerDialogue = BrowserTest;

}  // namespace

TEST_F(ServerDialogue, LoginSendsIdentityShowsNoticeAndTakesPort) {
    LocalServer server({"--notice", "Maintenance tonight"});
    ASSERT_TRUE(server.ok());
    start_browser(server.port());
    gryvane_test::StdoutCapture capture;
    ASSERT_EQ(connect_to_daemon(109), 1);
    const std::string out = capture.finish();
    EXPECT_NE(out.find("Maintenance tonight"), std::string::npos);
    EXPECT_EQ(out.find("127.000.00.01"), std::string::npos) << "the identity stays off stdout";
    EXPECT_GT(SERVER.extract_port, 0);
    // The port comes from the server's reply and belongs to the extract connection, so it must
    // differ from the one the login went to.
    EXPECT_NE(SERVER.extract_port, server.port());
    // The flag takes three values in these tests: 0 after a login that yields a port, 1 after a
    // who-is answer, -1 after a failed connection or the exit sequence.
    EXPECT_EQ(SERVER.connected, 0);
    EXPECT_EQ(SERVER.login_socket, -1);
    // The log can come back shorter than the number asked for, even empty, which is why the
    // failure message below checks before it takes the last line.
    const auto log = server.log(2);
    // The login carries four texts, joined by bars in the log: user, host name, address and
    // version.
    EXPECT_TRUE(contains(log, "login 109 " + std::string(GETLOGIN()) + "|" + own_host_name() +
                                  "|127.000.00.01|1.5"))
        << (log.empty() ? "" : log.back());
    EXPECT_EQ(gryvane::browser_fields().get(BrowserField::label5),
              "    Connected to AERONET (VXN)                                ");
}

TEST_F(ServerDialogue, WhoIsAnswerIsPrintedAndLeavesThePort) {
    LocalServer server({"--whois", "known user"});
    ASSERT_TRUE(server.ok());
    start_browser(server.port());
    // With choice 1 and LOGIN_STD filled before the call, the log shows visitor where the 109
    // login shows the user's own name.
    SERVER.choice = 1;
    std::snprintf(LOGIN_STD, sizeof LOGIN_STD, "visitor");
    gryvane_test::StdoutCapture capture;
    ASSERT_EQ(connect_to_daemon(505), 1);
    EXPECT_EQ(capture.finish(), "known user\n");
    EXPECT_EQ(SERVER.extract_port, 0);
    EXPECT_EQ(SERVER.connected, 1);
    const auto log = server.log(2);
    // An ASSERT, because log[1] would read past the end of a shorter log.
    ASSERT_GE(log.size(), 2u);
    // rfind from position 0 can match only at the start, so this is a prefix test; the fields
    // after the name are left open.
    EXPECT_EQ(log[1].rfind("login 505 visitor|", 0), 0u) << log[1];
}

TEST_F(ServerDialogue, RequestsShareOneExtractConnectionAndCarryTheirCodes) {
    LocalServer server;
    ASSERT_TRUE(server.ok());
    // The date in the file name is month, day, year without separators: 03111999 answers the
    // request for 3, 11, 1999.
    write_file(server.data_dir() + "/sites_03111999", kSites);
    const std::string block = measurement_text(79, "Vorlane", "03/11/1999", 99);
    write_file(server.data_dir() + "/data_79", block);
    start_browser(server.port());
    ASSERT_EQ(connect_to_daemon(109), 1);

    // The date is given twice, as text in this field and as numbers in the call, and both must
    // name the same day.
    gryvane::browser_fields().set(BrowserField::text3, "03/11/1999");
    get_photometer_list_network(3, 11, 1999);
    EXPECT_EQ(gryvane::photometer_count(), 3);
    EXPECT_STREQ(photometers[1].name, "ABC");
    EXPECT_TRUE(gryvane_test::file_exists(gryvane_test::home_dir() + "/.Qimo/CACHE/CAPH03111999"));

    struct Row {
        int databaseType, dataType;
        const char *code;
    };
    const std::string resultPath = gryvane_test::tmp_dir() + "/QimoResult";
    // Opened before the requests, since each reply is written to this file as it arrives.
    PARAM.result_file = std::fopen(resultPath.c_str(), "w");
    ASSERT_NE(PARAM.result_file, nullptr);
    // The expected codes equal databaseType * 100 + dataType: 1 and 1 give 101, 2 and 10 give 210.
    // Two zeros give a plain 0, without padding.
    for (const Row &r : {Row{1, 1, "101"}, {2, 10, "210"}, {0, 0, "0"}}) {
        DATABASETYPE = r.databaseType;
        INPUT.data_type = r.dataType;
        get_data_from_network(79, 0, "03/11/1999", "Vorlane");
        EXPECT_TRUE(contains(server.log(), "extract 502 " + std::string(r.code) +
                                               "|79|Vorlane|03/11/1999|0"))
            << r.code;
    }
    // Sends 506 on the open extract connection and marks it closed; the login state is separate.
    send_close_extract();
    EXPECT_EQ(client_exchange.connected, 0);
    // Eight lines are due: two from the login, then extract-connect, one 501, three 502 and the
    // closing 506.
    const auto log = server.log(8);
    EXPECT_TRUE(contains(log, "extract 501 03/11/1999"));
    EXPECT_EQ(count_of(log, "extract-connect"), 1);
    EXPECT_EQ(log.back(), "extract 506");
    // Each reply went to the result text and the result file.
    std::fclose(PARAM.result_file);
    // The fclose above also flushed the buffered replies, which the read below depends on.
    // Clearing the pointer keeps later code off the closed stream.
    PARAM.result_file = nullptr;
    ASSERT_NE(SCROLLEDTEXT, nullptr);
    // The server has one block for site 79 whatever the code, and replies are appended, so three
    // requests leave it three times.
    EXPECT_EQ(*SCROLLEDTEXT, block + block + block);
    EXPECT_EQ(gryvane_test::read_file(resultPath), block + block + block);
    // The cache name joins the date, the site number padded to four digits, the site name and 99.
    EXPECT_TRUE(gryvane_test::file_exists(gryvane_test::home_dir() +
                                          "/.Qimo/CACHE/CADA031119990079Vorlane99"));
}

TEST_F(ServerDialogue, ExitSequenceEndsTheExchangeThenStopsTheUsersServerOnce) {
    LocalServer server;
    ASSERT_TRUE(server.ok());
    start_browser(server.port());
    Qimo_exitquit();  // no login: nothing on the network
    ASSERT_EQ(connect_to_daemon(109), 1);
    // This request is here to open the extract connection, so that the next exit has an exchange
    // to end.
    get_data_from_network(1, 0, "01/01/2000", "X");
    Qimo_exitquit();
    // Seven lines: two from the login, extract-connect and 502 for the request, then the three of
    // the exit. The 102 travels on a new connection, after 506 has ended the old one.
    auto log = server.log(7);
    ASSERT_GE(log.size(), 7u);
    const std::vector<std::string> tail(log.end() - 3, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"extract 506", "extract-connect", "extract 102"}))
        << log.size();
    EXPECT_EQ(SERVER.connected, -1);
    EXPECT_EQ(client_exchange.connected, 0);
    const size_t before = log.size();
    Qimo_exitquit();
    // Asks for one line more than the log holds and waits briefly; an unchanged size shows that
    // the repeated exit sent nothing.
    EXPECT_EQ(server.log(before + 1, 0.3).size(), before);
}

TEST_F(ServerDialogue, SilentServerFailsTheRequestAfterTheReadWait) {
    LocalServer server({"--silent"});
    ASSERT_TRUE(server.ok());
    start_browser(server.port());
    ASSERT_EQ(connect_to_daemon(109), 1);
    // Shortened only after the login, so that the login itself runs with the usual waits.
    gryvane::NET_WAITS.readWaitMs = 300;
    gryvane::record_calls(true);
    const auto start = std::chrono::steady_clock::now();
    get_data_from_network(79, 0, "03/11/1999", "Vorlane");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 3.0);
    // The lower bound sits just under the 300 ms wait and proves that the request did wait rather
    // than fail at once.
    EXPECT_GE(seconds, 0.25);
    EXPECT_EQ(SCROLLEDTEXT, nullptr) << "nothing reached the result text";
}

// A server that drips its reply one byte at a time never lets a read wait run out; the
// deadline of the whole frame and that of the whole request end it all the same.
TEST_F(ServerDialogue, DrippingServerFailsTheRequestAtTheFrameOrRequestDeadline) {
    // Each case shortens one deadline to 800 ms and puts the other at a minute, so only the short
    // one can end the request within the 3 seconds allowed below.
    struct Case {
        const char *which;
        int frameMs, requestMs;
    } cases[] = {{"frame", 800, 60000}, {"request", 60000, 800}};
    for (const Case &c : cases) {
        // Both rounds run inside one test, so the state left by the first is reset by hand before
        // the second login.
        reset_browser_state();
        LocalServer server({"--drip", "50"});
        ASSERT_TRUE(server.ok());
        write_file(server.data_dir() + "/data_79", measurement_text(79, "Vorlane", "03/11/1999", 99));
        start_browser(server.port());
        ASSERT_EQ(connect_to_daemon(109), 1) << c.which;
        gryvane::NET_WAITS.readWaitMs = 400;  // each byte comes well within it
        gryvane::NET_WAITS.frameDeadlineMs = c.frameMs;
        gryvane::NET_WAITS.requestDeadlineMs = c.requestMs;
        const auto start = std::chrono::steady_clock::now();
        get_data_from_network(79, 0, "03/11/1999", "Vorlane");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(seconds, 0.7) << c.which;
        EXPECT_LT(seconds, 3.0) << c.which;
        EXPECT_EQ(gryvane::browser_fields().get(BrowserField::label5),
                  "    Connection error!                                         ")
            << c.which;
        EXPECT_EQ(SCROLLEDTEXT, nullptr) << c.which << ": nothing reached the result text";
        // The half-read stream is not used again: the next request connects afresh.
        EXPECT_EQ(client_exchange.connected, 0) << c.which;
        EXPECT_EQ(client_exchange.socket, -1) << c.which;
    }
}

// An area request has one deadline for all its sites: five sites whose replies drip end at
// that deadline, not at five times a request's, and the sites not asked are said.
TEST_F(ServerDialogue, DrippingSitesOfAnAreaEndAtTheAreaDeadline) {
    LocalServer server({"--drip", "50"});
    ASSERT_TRUE(server.ok());
    start_browser(server.port());
    ASSERT_EQ(connect_to_daemon(109), 1);
    // The site list comes from the cache: only the sites' replies drip.
    std::string sites;
    for (int k = 1; k <= 5; ++k)
        sites += std::to_string(k) + " Site" + std::to_string(k) +
                 " 0 0 0 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    char name[32];
    // The program's own function builds the name, so the list is found under the date that the
    // area call below asks for.
    gryvane::cache_list_name(name, sizeof name, 3, 11, 1999);
    write_file(gryvane_test::home_dir() + "/.Qimo/CACHE/" + name, sites);
    PARAM.force_check = 0;
    gryvane::NET_WAITS.readWaitMs = 400;  // each byte comes well within it
    // The first site uses up its 1.2 s, and the second is cut at 2 s with only 0.8 s spent. The
    // area deadline must therefore shorten a request already running.
    gryvane::NET_WAITS.requestDeadlineMs = 1200;
    gryvane::NET_WAITS.areaDeadlineMs = 2000;
    gryvane_test::StdoutCapture capture;
    const auto start = std::chrono::steady_clock::now();
    QIMO_ShowPhotActionAreaSTART(0, 3, 11, 1999, -1, 1, -1, 1, 1);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string said = capture.finish();
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 3.5) << "five sites of 1.2 s each would take 6 s";
    EXPECT_NE(said.find("The area request ran out of time (2 s): "), std::string::npos) << said;
    // Only the total is checked, as the number of sites left over depends on timing.
    EXPECT_NE(said.find(" of its 5 sites not asked\n"), std::string::npos) << said;
}

TEST_F(ServerDialogue, ServerClosingTheConnectionLeavesTheProcessAlive) {
    LocalServer server({"--close-extract"});
    ASSERT_TRUE(server.ok());
    const int port = server.port();
    // Writing to a closed connection raises SIGPIPE, which by default ends the process. A child
    // process takes that risk, and its termSignal would show it; exit status 3 marks a failed
    // login instead.
    auto result = gryvane_test::run_function(
        [port] {
            start_browser(port);
            if (connect_to_daemon(109) != 1) return 3;
            std::string big(200000, 'n');
            // The first write after the peer has closed can still succeed, so the large request is
            // repeated to reach the writes that fail.
            for (int k = 0; k < 3; ++k) get_data_from_network(1, 0, "01/01/2000", big.c_str());
            return 0;
        },
        20);
    EXPECT_EQ(result.termSignal, 0);
    EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(ServerDialogue, UnreachableOrUnconfiguredServerRefusesTheLogin) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back. Closing the
    // socket leaves a number that refuses connections.
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    close(s);  // nothing listens there now
    start_browser(ntohs(a.sin_port));
    EXPECT_EQ(connect_to_daemon(109), 0);
    EXPECT_EQ(SERVER.connected, -1);

    reset_browser_state();
    std::snprintf(SERVER.address[0], sizeof SERVER.address[0], "%s", "");
    EXPECT_EQ(connect_to_daemon(109), 0);
    std::snprintf(SERVER.address[0], sizeof SERVER.address[0], "%s", "no address");
    EXPECT_EQ(connect_to_daemon(109), 0);

    int port = 0;
    // Without a port in the text the default 8700 applies; a port after the colon replaces it, and
    // 70000, above 65535, makes the whole address invalid.
    EXPECT_EQ(gryvane::server_endpoint("127.0.0.1", 8700, &port), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(port, 8700);
    EXPECT_EQ(gryvane::server_endpoint("127.0.0.1:40000", 8700, &port), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(port, 40000);
    EXPECT_EQ(gryvane::server_endpoint("127.0.0.1:70000", 8700, &port), INADDR_NONE);

    // A local host name that does not resolve fails the login and is tried again later.
    LocalServer server;
    ASSERT_TRUE(server.ok());
    start_browser(server.port());
    // The server is reachable here, so the refusal comes from this failed lookup alone.
    gryvane::photometer_host_address = [](const char *) { return uint32_t(INADDR_NONE); };
    EXPECT_EQ(connect_to_daemon(109), 0);
    EXPECT_STREQ(COMPUTER.host_name, "");
    // The empty log shows that the lookup failed before any connection was made.
    EXPECT_EQ(server.log(1, 0.3).size(), 0u);
}
