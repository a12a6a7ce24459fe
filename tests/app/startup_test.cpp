// The real program as a child: start-up, options, per-user files, exit statuses and signals.
#include <gtest/gtest.h>

#include "support/child.h"
#include "support/test_env.h"
#include "support/xwindows.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace gryvane_test;

namespace {

// The text includes the blank line after the message. Tests look for it anywhere in the output, so
// other lines may come before it.
const char *kStopLineInt = "Gryvane : EXIT 255 - (SIGINT) interrupt, generated from term special char\n\n";
// This is compared with the whole file byte for byte, so the padding after the keywords, the
// quotes and the order of the lines all count.
const char *kDefaultDefaults = "FRENCHMANUAL     0\nSIGNATURE    \"(V.X.N. Computer Team)\"\n";

// Only the path is built. A test that puts a file there before the run has to create the directory
// first.
std::string settings(const std::string &name) { return home_dir() + "/.Gryvane/" + name; }

// Runs gryvane interactively, waits for the read-files window, lets `check` look at it,
// then interrupts the run.
ChildResult run_until_window(ChildOptions opts, MappedWindow *window = nullptr,
                             int stopSignal = SIGINT, bool *mapped = nullptr) {
    // This replaces a timeout set by the caller. It must stay above the 30 seconds the window wait
    // may take, or the run could be ended before the signal is sent.
    opts.timeoutSeconds = 60;
    // Capturing by reference works because run_gryvane is called before this function returns,
    // while the parameters still exist.
    opts.whileRunning = [&](pid_t pid) {
        bool ok = wait_for_mapped_window("HDF_read_files", pid, window, 30);
        if (mapped) *mapped = ok;
        // The signal goes out even when the window never came, so a failed start ends here and not
        // at the timeout. Callers therefore have to check `mapped` to know whether the window was
        // seen.
        kill(pid, stopSignal);
    };
    return run_gryvane(opts);
}

}  // namespace

TEST(StartupHelp, PrintsEnglishManualWithVersionAndExits255) {
    // The three words show that extra letters after -help are accepted and that case does not
    // matter.
    for (const char *word : {"-help", "-helpme", "-HELP"}) {
        ChildOptions opts;
        opts.args = {word};
        // With no display to open, a printed manual shows that the option is handled without a
        // server.
        opts.unsetEnv = {"DISPLAY"};
        ChildResult r = run_gryvane(opts);
        EXPECT_EQ(r.exitStatus, 255) << word;
        // Searching backwards from position 0 can match only at the start, so the echoed option
        // has to be the very first output.
        EXPECT_EQ(r.out.rfind(" -help \n", 0), 0u) << word;
        EXPECT_NE(r.out.find("Version  9.6BETA06/26/2008"), std::string::npos) << word;
        EXPECT_NE(r.out.find("AUTHOR"), std::string::npos);
        EXPECT_EQ(r.out.find("AUTEUR"), std::string::npos);
    }
}

TEST(StartupHelp, ShortWordIsNoOption) {
    // "-h" matches nothing: the run goes on to open the display, which is missing here.
    ChildOptions opts;
    opts.args = {"-h"};
    opts.unsetEnv = {"DISPLAY"};
    ChildResult r = run_gryvane(opts);
    EXPECT_EQ(r.out.find("-help"), std::string::npos);
    // Status 255 is what the help run gives, so any other value shows that the manual was not
    // taken as the way out.
    EXPECT_NE(r.exitStatus, 255);
}

TEST(StartupHelp, FrenchManualFromDefaultsAndUnknownOption) {
    make_dirs(home_dir() + "/.Gryvane");
    // The unknown FOO stands before FRENCHMANUAL on purpose: the French text can appear only if
    // reading goes on after the bad line. The comment and the blank line must be passed over as
    // well.
    write_file(settings("GryvaneDefaults"), "# comment\n\nFOO 1\nFRENCHMANUAL     1\n");
    ChildOptions opts;
    opts.args = {"-help"};
    opts.unsetEnv = {"DISPLAY"};
    ChildResult r = run_gryvane(opts);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.out.find("!! UNKNOWN OPTION FOO\n"), std::string::npos);
    // The French manual puts the day before the month, which tells this version line from the
    // English one.
    EXPECT_NE(r.out.find("Version  9.6BETA26/06/2008"), std::string::npos);
    EXPECT_NE(r.out.find("AUTEUR"), std::string::npos);
}

// DISPLAY names a listening socket of the test: a run that opened the display would
// connect to it (and wait there for a server's answer).
TEST(StartupBatch, CommandFileRunsWithoutDisplayAndExits0) {
    write_file(work_dir() + "/run.cmd", "# a run\nVERBOSE\n");
    // Non-blocking mode lets the accept at the end return at once when nobody has connected.
    // Close-on-exec keeps the child from inheriting the listener.
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    int displayNumber = -1;
    // Starting at a number taken from the process id, from 40 to 89, makes a clash between
    // parallel runs less likely. A port in use just moves the search on, up to display 199.
    for (int d = 40 + getpid() % 50; d < 200 && displayNumber < 0; ++d) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // An X server for display d listens on TCP port 6000 + d, so display 40 means port 6040.
        a.sin_port = htons(uint16_t(6000 + d));
        if (bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) displayNumber = d;
    }
    ASSERT_GE(displayNumber, 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ChildOptions opts;
    opts.args = {"run.cmd"};
    opts.setEnv = {{"DISPLAY", "127.0.0.1:" + std::to_string(displayNumber)}};
    // A run that did connect would get no answer from this listener, so the time limit is what
    // ends it.
    opts.timeoutSeconds = 20;
    ChildResult r = run_gryvane(opts);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    // The kernel queues a connection without waiting for accept, so one made during the run would
    // still be found here after the child has ended.
    EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "the run connected to the display";
    close(listener);
}

TEST(StartupZoom, ScaleFromOptionAndResource) {
    if (!require_display()) return;
    // The expected sizes are 469 x 698 times the zoom over 100, cut to whole pixels. Zoom 75 gives
    // 351.75 and 523.5, so 351 x 523; zoom 126 gives 590.94 and 879.48, so 590 x 879. A bare -zoom
    // reports the missing value and keeps 100, and an option wins over the resource.
    struct Case {
        std::vector<std::string> args;
        const char *echo;
        int width, height;
    } cases[] = {
        {{"-zoom"}, "Missing parameter -zoom\n", 469, 698},
        {{"-zoom75"}, " -zoom 75\n", 351, 523},
        {{"-ZOOM", "75"}, " -zoom 75\n", 351, 523},
        {{"-xrm", "Gryvane.zoom: 75"}, nullptr, 351, 523},
        {{"-xrm", "Gryvane.zoom: 75", "-zoom", "80"}, " -zoom 80\n", 375, 558},
        // 1047 rows would pass the 1024 of the screen: the zoom is lowered until the tallest
        // form (the file-content window, 773 rows as designed) fits with its frame.
        {{"-zoom150"}, "Zoom 150 puts windows past the 1280 x 1024 screen: zoom 126 used\n", 590, 879},
    };
    for (const Case &c : cases) {
        ChildOptions opts;
        opts.args = c.args;
        MappedWindow w;
        bool mapped = false;
        ChildResult r = run_until_window(opts, &w, SIGINT, &mapped);
        ASSERT_TRUE(mapped) << c.args[0] << " status " << r.exitStatus << " signal " << r.termSignal
                            << "\n" << r.out << r.err;
        // A null echo marks the case where the zoom comes from the resource alone, for which no
        // output is expected or checked.
        if (c.echo) {
            EXPECT_NE(r.out.find(c.echo), std::string::npos) << r.out;
        }
        EXPECT_EQ(w.width, c.width) << c.args[0];
        EXPECT_EQ(w.height, c.height) << c.args[0];
        EXPECT_EQ(r.exitStatus, 255);
    }
}

TEST(StartupSignals, InterruptStopsThroughCleanUp) {
    if (!require_display()) return;
    make_dirs(home_dir() + "/.Gryvane");
    // Only one of the two settings is given. The rewritten file must keep this signature and add
    // FRENCHMANUAL with its built-in 0.
    write_file(settings("GryvaneDefaults"), "SIGNATURE \"x\"\n");
    ChildOptions opts;
    bool mapped = false;
    ChildResult r = run_until_window(opts, nullptr, SIGINT, &mapped);
    ASSERT_TRUE(mapped) << r.out << r.err;
    EXPECT_NE(r.out.find(kStopLineInt), std::string::npos) << r.out;
    EXPECT_EQ(r.exitStatus, 255);
    // The defaults file is rewritten whole from what was read.
    EXPECT_EQ(read_file(settings("GryvaneDefaults")), "FRENCHMANUAL     0\nSIGNATURE    \"x\"\n");
}

TEST(StartupSignals, DefaultsWrittenWithBuiltInValues) {
    if (!require_display()) return;
    make_dirs(home_dir() + "/.Gryvane");
    ChildOptions opts;
    for (int sig : {SIGINT, SIGHUP, SIGQUIT, SIGABRT, SIGTERM}) {
        // The file left by the previous signal would satisfy the comparison below, so it is
        // removed before each run.
        unlink(settings("GryvaneDefaults").c_str());
        bool mapped = false;
        ChildResult r = run_until_window(opts, nullptr, sig, &mapped);
        ASSERT_TRUE(mapped);
        EXPECT_EQ(r.exitStatus, 255) << sig;
        // The rest of the line names the signal and differs from run to run, so only the common
        // start is checked here.
        EXPECT_NE(r.out.find("Gryvane : EXIT 255 - ("), std::string::npos) << sig;
        if (sig == SIGTERM) {
            EXPECT_NE(r.out.find("Gryvane : EXIT 255 - (SIGTERM) termination request\n"), std::string::npos);
        }
        EXPECT_EQ(read_file(settings("GryvaneDefaults")), kDefaultDefaults) << sig;
    }
}

TEST(StartupSignals, FaultSignalStopsAtOnceWithoutRewritingDefaults) {
    if (!require_display()) return;
    make_dirs(home_dir() + "/.Gryvane");
    ChildOptions opts;
    bool mapped = false;
    ChildResult r = run_until_window(opts, nullptr, SIGSEGV, &mapped);
    ASSERT_TRUE(mapped);
    // The program catches the signal and reports it itself, which is why the run ends with status
    // 255 and not as a child killed by a signal.
    EXPECT_NE(r.out.find("Gryvane : EXIT 255 - (SIGSEGV) segmentation violation\n\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.exitStatus, 255);
    // The test wrote no defaults file before the run, so its absence shows that this way out
    // skipped the writing that the other signals cause.
    EXPECT_FALSE(file_exists(settings("GryvaneDefaults")));
}

TEST(StartupFiles, FileArgumentIsRememberedInLastDir) {
    if (!require_display()) return;
    make_dirs(test_root() + "/data");
    // Both files have the same contents, so only the names can show which argument was remembered.
    write_file(test_root() + "/data/a.hdf", std::string("\x0e\x03\x13\x01", 4) + std::string(64, '\0'));
    write_file(test_root() + "/data/b.hdf", std::string("\x0e\x03\x13\x01", 4) + std::string(64, '\0'));
    // The child inherits this mask, under which a directory created with mode 0755 would end up as
    // 0700. The 0755 expected below therefore shows that the mask does not decide the mode.
    mode_t old = umask(077);
    ChildOptions opts;
    opts.args = {"../data/a.hdf"};
    bool mapped = false;
    ChildResult r = run_until_window(opts, nullptr, SIGINT, &mapped);
    // The mask is put back before the assertion, which could otherwise leave the test with the
    // strict mask still set for later tests.
    umask(old);
    ASSERT_TRUE(mapped) << r.out << r.err;
    // The relative argument is stored as an absolute directory with a closing slash, then a line
    // with a question mark, then the bare file name.
    EXPECT_EQ(read_file(settings("LastDir")), test_root() + "/data/\n?\na.hdf\n");
    struct stat st;
    ASSERT_EQ(stat((home_dir() + "/.Gryvane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    // Of several readable files the last one wins.
    opts.args = {"./../data/b.hdf", test_root() + "/data/a.hdf"};
    r = run_until_window(opts, nullptr, SIGINT, &mapped);
    EXPECT_EQ(read_file(settings("LastDir")), test_root() + "/data/\n?\na.hdf\n");
}

// A file named on the command line that does not exist used to open the windows without a
// word; option values are no files.
TEST(StartupFiles, MissingFileArgumentIsNamed) {
    if (!require_display()) return;
    ChildOptions opts;
    // The 100 belongs to -zoom and must not be tried as a file, while the last word must be. Both
    // sides are checked in the output.
    opts.args = {"-zoom", "100", "no_such_granule.hdf"};
    bool mapped = false;
    ChildResult r = run_until_window(opts, nullptr, SIGINT, &mapped);
    ASSERT_TRUE(mapped) << r.out << r.err;
    EXPECT_NE(r.out.find("Unable to open no_such_granule.hdf: No such file or directory\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Unable to open 100"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("XCreateColormap"), std::string::npos) << r.out;
}

TEST(StartupFiles, MapAndTemporaryDirectories) {
    if (!require_display()) return;
    make_dirs(home_dir() + "/.Gryvane");
    ChildOptions opts;
    opts.setEnv = {{"GRYVANEMAPS", "/m"}};
    bool mapped = false;
    run_until_window(opts, nullptr, SIGINT, &mapped);
    ASSERT_TRUE(mapped);
    // The value is saved just as the variable gave it, with no slash or line end added.
    EXPECT_EQ(read_file(settings("MAPPATH")), "/m");
    // In spite of its name, MANPATH holds the temporary directory.
    EXPECT_EQ(read_file(settings("MANPATH")), tmp_dir());
}

TEST(StartupFiles, MissingTemporaryDirectoryIsReportedAndNotSaved) {
    if (!require_display()) return;
    make_dirs(home_dir() + "/.Gryvane");
    ChildOptions opts;
    opts.unsetEnv = {"GRYVANETMP"};
    opts.timeoutSeconds = 60;
    bool messageShown = false;
    // This run is expected to show a message window, so it needs its own callback:
    // run_until_window waits only for the read-files window.
    opts.whileRunning = [&](pid_t pid) {
        messageShown = wait_for_mapped_window("HDF_message", pid, nullptr, 30);
        kill(pid, SIGINT);
    };
    ChildResult r = run_gryvane(opts);
    EXPECT_TRUE(messageShown);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_FALSE(file_exists(settings("MANPATH")));
}

TEST(StartupFiles, TextFileDirectoriesApplyAndNoDisplayStillOpensTheDisplay) {
    if (!require_display()) return;
    make_dirs(home_dir() + "/.Gryvane");
    make_dirs(test_root() + "/scratch");
    // A text file with directory commands but no keyword of a command file.
    write_file(work_dir() + "/dirs.txt", "# directories\nSET_TMP_DIRECTORY " + test_root() + "/scratch\n");
    ChildOptions opts;
    opts.args = {"-NODISPLAY", "dirs.txt"};
    // With the variable gone, the saved directory can come only from the text file.
    opts.unsetEnv = {"GRYVANETMP"};
    bool mapped = false;
    ChildResult r = run_until_window(opts, nullptr, SIGINT, &mapped);
    ASSERT_TRUE(mapped) << r.out << r.err;
    EXPECT_NE(r.out.find(" -NODISPLAY \n"), std::string::npos);
    // The command named the directory without a closing slash; the saved form has one.
    EXPECT_EQ(read_file(settings("MANPATH")), test_root() + "/scratch/");
    EXPECT_EQ(r.exitStatus, 255);
}
