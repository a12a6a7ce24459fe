// A file the HDF library crashes or loops on, or one that is no HDF file at all, gets an
// answer on the listing road ("-LIST") and in the read-files window: one message, a bounded
// time, no crash signal; a stop signal stops the run while the library loops.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "hdf_test_support.h"
#include "hdf/input_probe.h"
#include "startup/startup.h"
#include "support/child.h"
#include "support/modis_fixtures.h"
#include "support/window_road.h"
#include "support/xwindows.h"

using namespace gryvane_test;
using hdf_test::HdfTest;

namespace {

std::string kept(const char *file) {
    return std::string(GRYVANE_SOURCE_DIR) + "/tests/data/fuzz/" + file;
}

// The program's own start with `args`, in a child of the test, under the test display, with
// the probe's bound set. When `stopAfter` > 0, `stopSignal` reaches the run that many
// seconds after its start.
ForkResult run_program(std::vector<std::string> args, int probeSeconds, double bound,
                       double stopAfter = 0, int stopSignal = SIGTERM) {
    return run_forked(
        [&] {
            gryvane::OPEN_PROBE_SECONDS = probeSeconds;
            if (stopAfter > 0) {
                const pid_t run = getpid();
                if (fork() == 0) {
                    close(1);
                    usleep(useconds_t(stopAfter * 1e6));
                    kill(run, stopSignal);
                    _exit(0);
                }
            }
            std::vector<char *> argv;
            static char program[] = "gryvane";
            argv.push_back(program);
            for (std::string &a : args) argv.push_back(&a[0]);
            argv.push_back(nullptr);
            gryvane_main(int(argv.size()) - 1, argv.data());
        },
        bound);
}

class DamagedOpen : public HdfTest {
protected:
    void SetUp() override {
        HdfTest::SetUp();
        good_ = path("good.hdf");
        write_sds_file(good_, {data_set("Latitude", 5, {40, 27})});
    }
    std::string good_;
};

constexpr const char *kGoodLine = "   1: Latitude :: [40 x 27]\n";

// Every file that cannot be listed gives one message and status 1, never the listing of
// the file remembered from the run before, and a command file is not run.
TEST_F(DamagedOpen, ListingRefusesWhatCannotBeListed) {
    if (!require_display()) return;
    // The good file is remembered in LastDir: none of the runs below may list it.
    ForkResult r = run_program({"-LIST", good_}, 2, 30);
    ASSERT_EQ(r.status, 255) << r.out;
    ASSERT_NE(r.out.find(kGoodLine), std::string::npos) << r.out;

    const std::string marker = path("ran");
    write_file(path("run.cmd"), "SEND_SYSTEM touch " + marker + "\nSET_INPUT_HDF_FILE " + good_ + "\n");
    write_file(path("empty.hdf"), "");
    write_file(path("text.hdf"), "just some words\n");
    write_file(path("cut.hdf"), read_file(good_).substr(0, 12));
    make_dirs(path("dir.hdf"));
    struct Case {
        std::string file, said;
        std::string alsoSaid = "";  // later in the message
    };
    const std::string unlisted = ": Not an H.D.F file or H.D.F file error\n";
    const std::vector<Case> cases = {
        {kept("timeout-1-104.hdf"), ": the HDF library did not open and list it within 2 seconds"},
        {kept("timeout-1-2017.hdf"), ": the HDF library did not open and list it within 2 seconds"},
        {kept("hdf4crash-2-111.hdf"), ": the HDF library failed while opening and listing it ("},
        {kept("hdf4crash-2-193.hdf"), ": the HDF library failed while opening and listing it ("},
        {kept("hdf4crash-2-46.hdf"), ": the HDF library failed while opening and listing it ("},
        // Listed soundly; the library crashes or loops at the first read of its AOD values.
        {kept("chunkcrash-22426.hdf"), ": the HDF library ", " the values of its AOD data set "},
        {path("empty.hdf"), unlisted},
        {path("text.hdf"), unlisted},
        {path("run.cmd"), unlisted},
        {path("cut.hdf"), ": it holds no data set or Vdata field that can be read\n"},
        {path("dir.hdf"), ": it is a directory, not an HDF file\n"},
        {path("nosuch.hdf"), ": No such file or directory\n"},
    };
    for (const Case &c : cases) {
        const auto start = std::chrono::steady_clock::now();
        r = run_program({"-LIST", c.file}, 2, 30);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_FALSE(r.timedOut) << c.file << r.out;
        EXPECT_EQ(r.termSignal, 0) << c.file << r.out;
        EXPECT_EQ(r.status, 1) << c.file << r.out;
        EXPECT_LT(took, 10) << c.file;
        const std::string verb = c.said.find("HDF library") != std::string::npos ||
                                         c.said.find("No such") != std::string::npos
                                     ? "Unable to open "
                                     : "Unable to list ";
        const size_t said = r.out.find(verb + c.file + c.said);
        EXPECT_NE(said, std::string::npos) << c.file << "\n" << r.out;
        if (said != std::string::npos && !c.alsoSaid.empty()) {
            EXPECT_NE(r.out.substr(said, r.out.find('\n', said) - said).find(c.alsoSaid), std::string::npos)
                << r.out;
        }
        EXPECT_EQ(r.out.find(kGoodLine), std::string::npos) << c.file << "\n" << r.out;
    }
    EXPECT_FALSE(file_exists(marker));
}

// A stop signal ends the run within a second while the library loops on a file, on the
// listing road and in the read-files window's opening at start-up, and in the window given
// a FIFO.
TEST_F(DamagedOpen, StopSignalStopsWhileTheLibraryLoops) {
    if (!require_display()) return;
    const std::string loops = kept("timeout-1-2233.hdf");
    // Given a FIFO the window opens at once and waits like any other.
    const std::string fifo = path("fifo.hdf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        int sig;
        const char *line;
    };
    const Case cases[] = {
        {{"-LIST", loops}, SIGTERM, "Gryvane : EXIT 255 - (SIGTERM) termination request\n"},
        {{"-LIST", loops}, SIGINT, "Gryvane : EXIT 255 - (SIGINT) interrupt, generated from term special char\n"},
        {{loops}, SIGHUP, "Gryvane : EXIT 255 - (SIGHUP) hangup, generated when terminal disconnects\n"},
        {{loops}, SIGTERM, "Gryvane : EXIT 255 - (SIGTERM) termination request\n"},
        {{fifo}, SIGTERM, "Gryvane : EXIT 255 - (SIGTERM) termination request\n"},
    };
    for (const Case &c : cases) {
        const double stopAfter = 2.5;
        const auto start = std::chrono::steady_clock::now();
        const ForkResult r = run_program(c.args, 60, 30, stopAfter, c.sig);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_FALSE(r.timedOut) << c.args.size() << r.out;
        EXPECT_EQ(r.termSignal, 0) << r.out;
        EXPECT_EQ(r.status, 255) << r.out;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        EXPECT_LT(took, stopAfter + 1.0) << r.out;
    }
}

// The read-files window refuses a file the library crashes or loops on, and one that is no
// HDF file at all, given at start-up, with a message dialog and stays: the run lives on
// until it is stopped, and stops through its clean-up.
TEST_F(DamagedOpen, WindowShowsAMessageAndStays) {
    if (!require_display()) return;
    std::vector<std::string> files = {kept("hdf4crash-2-46.hdf"), kept("timeout-1-104.hdf"),
                                      kept("hdf4crash-roads-11.hdf"), kept("chunkcrash-22426.hdf")};
    for (const std::string &f : files_the_window_refuses(work_dir(), read_file(good_))) files.push_back(f);
    for (const std::string &file : files) {
        const WindowRoad road = open_in_window(file, 2, 40);
        EXPECT_EQ(window_road_failure(road, true), "") << file;
        EXPECT_EQ(road.run.out.find("Skipped"), std::string::npos) << road.run.out;
    }
}

// Nothing but a regular file is opened, and no open waits: a FIFO (opened for good it
// waits for a writer for ever) or a device named on any road is refused at once, with a
// word naming it, well within the probe's bound.
TEST_F(DamagedOpen, OnlyRegularFilesAreOpenedAndNoneWaits) {
    if (!require_display()) return;
    const std::string fifo = path("fifo.hdf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string notRegular = ": it is a FIFO, not a regular file\n";
    // A pattern over a sound file and a FIFO.
    make_dirs(path("in"));
    write_sds_file(path("in/a.hdf"), {data_set("Latitude", 5, {40, 27})});
    ASSERT_EQ(mkfifo(path("in/b.hdf").c_str(), 0600), 0);
    // A level-1B granule whose geolocation companion is a FIFO.
    make_dirs(path("l1b"));
    const Level1BSet set = write_level1b_set(path("l1b"));
    ASSERT_EQ(unlink(set.geolocation.c_str()), 0);
    ASSERT_EQ(mkfifo(set.geolocation.c_str(), 0600), 0);
    struct Case {
        const char *road;
        std::vector<std::string> args;
        std::string command;  // the command file run, when not empty
        std::string said;
        int status;
    };
    const std::vector<Case> cases = {
        {"-LIST", {"-LIST", fifo}, "", "Unable to open " + fifo + notRegular, 1},
        {"-LIST of a device", {"-LIST", "/dev/null"}, "",
         "Unable to open /dev/null: it is a character device, not a regular file\n", 1},
        {"input", {}, "SET_INPUT_HDF_FILE " + fifo + "\n", "Skipped " + fifo + notRegular, 255},
        {"pattern", {}, "MODIS_GEOMETRY_PRINT " + path("in") + "/*.hdf\n",
         "Skipped " + path("in") + "/b.hdf" + notRegular, 1},
        {"mask file", {},
         "SET_PIXEL_FILTER MaskSDSName=\"Latitude\" MaskInputFile=\"" + fifo +
             "\" Index=h,w FilterValue=!0\nSET_INPUT_HDF_FILE " + good_ +
             "\nSELECT_SDS SDSName=\"Latitude\"\nEXPORT_RAW_SDS FileName=raw\n",
         "Unable to open " + fifo + notRegular, 255},
        // Not taken for the companion: the granule goes on without its geolocation.
        {"companion", {}, "MODIS_GEOMETRY_PRINT " + set.oneKm + "\n", "", 0},
    };
    for (Case c : cases) {
        if (!c.command.empty()) {
            write_file(path("run.cmd"), c.command);
            c.args = {path("run.cmd")};
        }
        const auto start = std::chrono::steady_clock::now();
        // The probe's bound is long: a road that waits in the open runs out of time.
        const ForkResult r = run_program(c.args, 60, 30);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_FALSE(r.timedOut) << c.road << "\n" << r.out;
        EXPECT_EQ(r.termSignal, 0) << c.road << "\n" << r.out;
        EXPECT_EQ(r.status, c.status) << c.road << "\n" << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << c.road << "\n" << r.out;
        EXPECT_LT(took, 10) << c.road;
    }
}

// The installed program, not a test's fork of its start: on a FIFO the listing is refused at
// once, well within the probe's own bound, and the read-files window comes up with its
// message dialog; a stop signal then ends the run through its stop line and clean-up.
TEST_F(DamagedOpen, TheProgramNeverWaitsOnAFifo) {
    if (!require_display()) return;
    const std::string fifo = path("fifo.hdf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    ChildOptions list;
    list.args = {"-LIST", fifo};
    list.timeoutSeconds = 30;
    const auto start = std::chrono::steady_clock::now();
    const ChildResult listed = run_gryvane(list);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_FALSE(listed.timedOut) << listed.out;
    EXPECT_EQ(listed.termSignal, 0) << listed.out;
    EXPECT_EQ(listed.exitStatus, 1) << listed.out;
    EXPECT_NE(listed.out.find("Unable to open " + fifo + ": it is a FIFO, not a regular file\n"),
              std::string::npos)
        << listed.out;
    EXPECT_LT(took, gryvane::OPEN_PROBE_SECONDS / 2.0);

    const std::string defaults = home_dir() + "/.Gryvane/GryvaneDefaults";
    struct Case {
        int sig;
        const char *line;
    };
    const Case cases[] = {
        {SIGTERM, "Gryvane : EXIT 255 - (SIGTERM) termination request\n"},
        {SIGINT, "Gryvane : EXIT 255 - (SIGINT) interrupt, generated from term special char\n"},
    };
    for (const Case &c : cases) {
        unlink(defaults.c_str());
        bool window = false, message = false;
        ChildOptions o;
        o.args = {fifo};
        o.timeoutSeconds = 40;
        o.whileRunning = [&](pid_t run) {
            window = wait_for_mapped_window("HDF_read_files", run, nullptr, 20);
            message = window && wait_for_mapped_window("HDF_message", run, nullptr, 10);
            kill(run, window ? c.sig : SIGKILL);
        };
        const ChildResult r = run_gryvane(o);
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_TRUE(window) << r.out;
        EXPECT_TRUE(message) << r.out;
        EXPECT_EQ(r.termSignal, 0) << r.out;
        EXPECT_EQ(r.exitStatus, 255) << r.out;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        // The clean-up ran: it rewrites the defaults file.
        EXPECT_TRUE(file_exists(defaults)) << r.out;
    }
}

}  // namespace
