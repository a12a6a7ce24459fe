// The browser's mode without display, driven from the test in a child process against the
// local server: arguments, the command-file keywords, the site table of LIST, and SIGINT
// during a request.
#include "photometer/browser.h"
#include "photometer/connection.h"
#include "photometer/results.h"
#include "photometer/settings.h"
#include "photometer/standalone.h"
#include "photometer_support.h"

#include "app/app.h"
#include "plot/plot.h"
#include "support/child.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace photometer_test;

namespace {

// Tests the mode without display by what a user and the server would see: the child's output and
// exit status, and the requests in the server's log. Qimo_analargs runs first to take in the
// arguments, then NoDisplayMode does the work, both in a forked child so that an exit there does
// not end the test program. Option parsing alone is checked in this process, on globals that each
// row sets anew.
const char kSites[] =
    "79 Vorlane 43.93 5.71 650 120 8 3 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24\n"
    "12 ABC -10.5 20.25 15 30 7 0 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";

// Runs the mode with these arguments in a child; the child's standard output comes back.
gryvane_test::ForkResult run_mode(std::vector<std::string> args) {
    args.insert(args.begin(), "Qimo");
    return gryvane_test::run_forked(
        [args] {
            // The captured list is const inside the lambda, while argv needs writable strings, so
            // the child works on its own copy. The closing null is not counted in the size passed
            // on.
            std::vector<std::string> copy = args;
            std::vector<char *> argv;
            for (std::string &a : copy) argv.push_back(&a[0]);
            argv.push_back(nullptr);
            Qimo_analargs(int(copy.size()), argv.data());
            NoDisplayMode();
            // Output to something other than a terminal is held back in a buffer, so it is pushed
            // out before the child ends.
            std::fflush(stdout);
        },
        30);
}

int count_prefix(const std::vector<std::string> &log, const std::string &prefix) {
    // Searching backwards from position 0 can match only at the start of the line, so this tests
    // for a prefix without scanning the rest.
    return int(std::count_if(log.begin(), log.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; }));
}

using StandAlone = BrowserTest;

}  // namespace

TEST_F(StandAlone, ArgumentsSetTheModeAndTheScale) {
    reset_browser_state();
    struct Row {
        std::vector<std::string> args;
        int zoom, margin;
        const char *user;
    };
    const std::string longUser(127, 'u');
    // Both spellings of the zoom option give 80, a scale of 0.8, and also take the margin from 2
    // to 0. A 127-character user name is refused whole, not cut, and leaves the name empty.
    for (const Row &r : {Row{{"-zoom", "80"}, 80, 0, ""}, {{"-zoom80"}, 80, 0, ""}, {{"-USER", "someone"}, 100, 2, "someone"},
                         {{"-USER", longUser}, 100, 2, ""}}) {
        // Without this reset a row would start with the values of the row before it, and an option
        // that did nothing could still pass.
        WIDGET_ZOOM = 100;
        WIDGET_ZOOM_X = WIDGET_ZOOM_Y = 1.0f;
        WIDGET_MARGIN = 2;
        LOGIN_STD[0] = '\0';
        std::vector<std::string> args = r.args;
        args.insert(args.begin(), "Qimo");
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(&a[0]);
        EXPECT_EQ(Qimo_analargs(int(argv.size()), argv.data()), 1);
        EXPECT_EQ(WIDGET_ZOOM, r.zoom) << args[1];
        EXPECT_FLOAT_EQ(WIDGET_ZOOM_X, float(r.zoom) / 100.0f);
        EXPECT_EQ(WIDGET_MARGIN, r.margin);
        EXPECT_STREQ(LOGIN_STD, r.user);
    }
    WIDGET_ZOOM = 100;
    WIDGET_ZOOM_X = WIDGET_ZOOM_Y = 1.0f;
    WIDGET_MARGIN = 2;
    LOGIN_STD[0] = '\0';
    struct Select {
        const char *text;
        int type;
    };
    for (const Select &s : {Select{" qualityassured", 2}, {" RealTimeCloudScreenedData", 1}, {"", 0}, {" other", 0}}) {
        // No row expects 5, so a call that left the type untouched would fail. Case and a leading
        // blank do not matter, and an empty or unknown name selects 0.
        DATABASETYPE = 5;
        select_base(s.text);
        EXPECT_EQ(DATABASETYPE, s.type) << s.text;
    }
    // An unknown argument ends the process, so this case needs a child. The blank in the path
    // shows that the argument is reported whole.
    const gryvane_test::ForkResult unknown = run_mode({gryvane_test::tmp_dir() + "/no such file"});
    EXPECT_EQ(unknown.status, 255);
    EXPECT_EQ(unknown.out, "Unkown parameter or file|| " + gryvane_test::tmp_dir() + "/no such file\n");
}

TEST_F(StandAlone, CommandFileRequestsAndTheSiteTable) {
    LocalServer server;
    ASSERT_TRUE(server.ok());
    // The file name carries the date of the LIST request without its slashes: 03/11/1999 becomes
    // 03111999.
    gryvane_test::write_file(server.data_dir() + "/sites_03111999", kSites);
    start_browser(server.port());
    const std::string file = gryvane_test::tmp_dir() + "/requests";
    gryvane_test::write_file(file,
                             "# requests\n"
                             "SERVER PELKARN\n"
                             "SERVER VXN\n"
                             "   # LIST 03/11/1999\n"
                             "LIST 03/11/1999\n"
                             "LIST 32/01/2003\n"
                             "SELECT qualityassured\n"
                             "PHOTOMETER 79 Vorlane 03/11/1999 -5\n"
                             "PHOTOMETER -8421 Bad 03/11/1999 5\n");
    const gryvane_test::ForkResult r = run_mode({file});
    // The impossible date and the refused PHOTOMETER line do not stop the run, which goes on to
    // its end with status 0.
    EXPECT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> log = server.log_through("extract 102");
    EXPECT_EQ(count_prefix(log, "extract 501 03/11/1999"), 1) << "the commented and the impossible LIST ask nothing";
    EXPECT_EQ(count_prefix(log, "extract 502 210|79|Vorlane|03/11/1999|0"), 1) << "hour -5 asks for hour 0";
    // Each value takes at least two characters, so from 10 on they touch: " 9" and "10" print as "
    // 910". Site 79 has a polar count of 0, so that column stays blank.
    EXPECT_NE(r.out.find("\n ====================================    03/11/1999   ====================================\n"
                         " no          name         (Latitude , Longitude, Altitude) [waves_nb measures_nb alm_nb polar_nb]\n"
                         "  79            Vorlane   (  43.930 ,    5.710,  650m)     [       8         120      3]"
                         "          [ 1 2 3 4 5 6 7 8 9101112131415161718192021222324]\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  12                ABC   ( -10.500 ,   20.250,   15m)     [       7          30      0        2] ["),
              std::string::npos);
    EXPECT_NE(r.out.find("Data format error! PHOTOMETER -8421 Bad 03/11/1999 5\n"), std::string::npos);
    EXPECT_EQ(log.back(), "extract 102");
}

TEST_F(StandAlone, InterruptDuringARequestRunsTheExitSequenceOnce) {
    LocalServer server({"--silent"});
    ASSERT_TRUE(server.ok());
    start_browser(server.port());
    const std::string file = gryvane_test::tmp_dir() + "/slow";
    gryvane_test::write_file(file, "PHOTOMETER 79 Vorlane 03/11/1999 10\nPHOTOMETER 12 ABC 03/11/1999 10\n");
    const std::string out = gryvane_test::tmp_dir() + "/out";
    // The fork is made by hand because the parent must send signals while the child is still
    // inside its request.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        std::string a0 = "Qimo", a1 = file;
        char *argv[] = {&a0[0], &a1[0], nullptr};
        Qimo_analargs(2, argv);
        NoDisplayMode();
        // _exit keeps the child from running the test program's own exit handlers. Status 0 would
        // mean that the mode returned normally, which the check for 255 below rules out.
        _exit(0);
    }
    std::vector<std::string> log;
    // Waits up to 100 times 30 ms, about 3 seconds, for the request to show in the log. A signal
    // sent earlier would test an interrupt before the request and not during it.
    for (int k = 0; k < 100 && count_prefix(log, "extract 502") == 0; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        log = server.log();
    }
    ASSERT_EQ(count_prefix(log, "extract 502"), 1);
    kill(child, SIGINT);
    // Signals of one kind merge while one is pending, so the child may see one or two. Either way
    // the exit message must appear once.
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    // The child must end through its own exit and not be killed by the signal, or there is no exit
    // status to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    const std::string text = gryvane_test::read_file(out);
    // The whole output is compared, so a second run of the exit sequence would show as a repeated
    // line.
    EXPECT_EQ(text, "Qimo : EXIT 255 - (SIGINT) interrupt, generated from term special char\n");
    log = server.log_through("extract 102", log.size());
    EXPECT_EQ(count_prefix(log, "extract 502"), 1) << "the second request never went";
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 1], "extract 102");
    EXPECT_NE(std::find(log.begin(), log.end(), "extract 506"), log.end());
}
