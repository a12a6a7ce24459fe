// The files a run writes beside its products (the status and swath side files, the pixel
// dump, the mosaics themselves) get the products' checks: a FIFO there neither hangs the
// run nor is written, a link there is not followed out of the output directory, and a
// write that fails (a full disk) leaves no file cut under its name and an appended file
// as it was.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

using namespace gryvane_test;

namespace {

enum class Obstacle { none, fifo, link };

const char *obstacle_name(Obstacle o) {
    return o == Obstacle::fifo ? "FIFO" : o == Obstacle::link ? "link" : "nothing";
}

class SideFileSafety : public BatchChild {
protected:
    void SetUp() override {
        BatchChild::SetUp();
        t_ = test_root();
        make_dirs(t_ + "/in");
        write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0100.hdf", 2, 2, 10);
    }
    std::string out(const std::string &name) const { return t_ + "/out/" + name; }
    std::string outside() const { return t_ + "/outside.txt"; }
    // A mosaic (raw and HDF) with granule outlines, then a pixel dump of the granule.
    std::string commands() const {
        const std::string area = " WidthTo=200 HeightTo=100 LatitudeMinTo=0 LatitudeMaxTo=20 "
                                 "LongitudeMinTo=0 LongitudeMaxTo=40 SDSName=\"AOD\"\n";
        return "SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_MISC_OPTIONS AddGranuleBorder=YES\n"
               "SET_INPUT_HDF_FILE " + t_ + "/in/MOD04_L2.A2000001.0100.hdf\n"
               "SELECT_SDS SDSName=\"AOD\"\nCREATE_MODIS_SDS_MOSAIC FileName=mos" + area +
               "CREATE_MODIS_SDS_HDF_MOSAIC FileName=mos.hdf OUTPUTSDSname=\"aod\"" + area +
               "PIXEL_DUMP_SET SDSNAME=AOD\nPIXEL_DUMP FileName=dump.txt LCPoint=1,1 LCPoint=3,4\n";
    }
    void place(const std::string &name, Obstacle o) {
        if (o == Obstacle::fifo) {
            ASSERT_EQ(mkfifo(out(name).c_str(), 0644), 0) << name;
        } else if (o == Obstacle::link) {
            ASSERT_EQ(symlink(outside().c_str(), out(name).c_str()), 0) << name;
        }
    }
    // Runs with the obstacles placed; every obstacle is refused and stays as it was, every
    // file without one is written.
    void run_with(const std::map<std::string, Obstacle> &at, const std::string &trace) {
        std::filesystem::remove_all(t_ + "/out");
        make_dirs(t_ + "/out");
        write_file(outside(), "outside\n");
        bool any = false;
        for (const auto &[name, o] : at) {
            place(name, o);
            any = any || o != Obstacle::none;
        }
        write_file(work_dir() + "/run.cmd", commands());
        ChildOptions opts;
        opts.args = {"run.cmd"};
        opts.unsetEnv = {"DISPLAY"};
        opts.timeoutSeconds = 30;
        const ChildResult r = run_gryvane(opts);
        ASSERT_FALSE(r.timedOut) << trace << " hangs\n" << r.out;
        EXPECT_EQ(r.exitStatus, any ? 1 : 0) << trace << "\n" << r.out << r.err;
        EXPECT_EQ(read_file(outside()), "outside\n") << trace << ": written through the link";
        EXPECT_TRUE(hidden_temporaries(t_ + "/out").empty()) << trace;
        for (const auto &[name, o] : at) {
            // Side files follow a granule added to a mosaic, and a status line not written
            // stops the swath line of the same granule.
            const bool side = name.rfind("run.cmd_", 0) == 0;
            const bool mosaicMade = at.at("mos") == Obstacle::none || at.at("mos.hdf") == Obstacle::none;
            if (side && !mosaicMade) continue;
            if (name == "run.cmd_SWATHDUM" && at.at("run.cmd_STATUS") != Obstacle::none) continue;
            struct stat st;
            ASSERT_EQ(lstat(out(name).c_str(), &st), 0) << trace << ": " << name << " gone";
            if (o == Obstacle::fifo) {
                EXPECT_TRUE(S_ISFIFO(st.st_mode)) << trace << ": " << name;
            } else if (o == Obstacle::link) {
                EXPECT_TRUE(S_ISLNK(st.st_mode)) << trace << ": " << name;
            } else {
                EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_size > 0) << trace << ": " << name;
            }
            if (o != Obstacle::none) {
                EXPECT_TRUE(refusal_named(r.out, name)) << trace << ": " << name << " unnamed\n" << r.out;
            }
        }
    }
    // A line of the run's output that says the file was not written.
    static bool refusal_named(const std::string &said, const std::string &name) {
        std::istringstream lines(said);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("Unable") == std::string::npos) continue;
            const std::string end = "/" + name;
            if (line.find(end + ":") != std::string::npos ||
                (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0))
                return true;
        }
        return false;
    }
    std::string t_;
};

const char *const kTargets[] = {"run.cmd_STATUS", "run.cmd_SWATHDUM", "dump.txt", "mos", "mos.hdf"};

TEST_F(SideFileSafety, FifoOrLinkAtAnyOutputIsRefusedWithoutHangingOrFollowing) {
    std::map<std::string, Obstacle> none;
    for (const char *t : kTargets) none[t] = Obstacle::none;
    run_with(none, "no obstacle");
    for (const char *target : kTargets)
        for (Obstacle o : {Obstacle::fifo, Obstacle::link}) {
            std::map<std::string, Obstacle> at = none;
            at[target] = o;
            run_with(at, std::string("a ") + obstacle_name(o) + " at " + target);
        }
}

// Obstacles placed at random among the outputs. GRYVANE_SIDE_SEEDS="first count" runs more.
TEST_F(SideFileSafety, RandomObstaclesAreEachRefused) {
    long first = 1, count = 4;
    if (const char *s = std::getenv("GRYVANE_SIDE_SEEDS")) std::istringstream(s) >> first >> count;
    for (long seed = first; seed < first + count; seed++) {
        std::mt19937 rng{uint32_t(seed)};
        std::map<std::string, Obstacle> at;
        std::ostringstream trace;
        trace << "seed " << seed << ":";
        for (const char *t : kTargets) {
            at[t] = Obstacle(std::uniform_int_distribution<int>(0, 2)(rng));
            trace << " " << t << "=" << obstacle_name(at[t]);
        }
        run_with(at, trace.str());
        if (HasFailure()) {
            ADD_FAILURE() << trace.str() << "\ncommand file:\n" << commands();
            break;
        }
    }
}

// A dump that cannot be written whole (a file size limit stands for a full disk) leaves no
// dump under its name, or the dump file as it was; the run says so and ends with status 1.
TEST_F(SideFileSafety, FailingDumpLeavesNoCutLineAndTheOldDumpWhole) {
    make_dirs(t_ + "/out");
    const std::string head = "SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + t_ +
                             "/in/MOD04_L2.A2000001.0100.hdf\nPIXEL_DUMP_SET SDSNAME=AOD SDSNAME=AOD "
                             "SDSNAME=AOD SDSNAME=AOD\n";
    const std::string small = head + "PIXEL_DUMP FileName=dump.txt LCPoint=1,1\n";
    // Every pixel of the granule: far more than the limit.
    const std::string large = head + "PIXEL_DUMP FileName=dump.txt LCPoint=0,0 LCPoint=20,20\n";
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "appended to" : "new");
        unlink(out("dump.txt").c_str());
        std::string before;
        if (existing) {
            ASSERT_EQ(run_file(small).exitStatus, 0);
            before = read_file(out("dump.txt"));
            ASSERT_LT(before.size(), 2048u);
        }
        // The second dump of the run appends to the file the first one wrote.
        write_file(work_dir() + "/run.cmd", existing ? small + large.substr(head.size()) : large);
        ChildOptions o;
        // 4 KB at most a file (blocks of 512 bytes); the signal ignored, a write fails.
        o.args = {"-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" run.cmd", gryvane_exe()};
        o.unsetEnv = {"DISPLAY"};
        const ChildResult r = run_child("/bin/sh", o);
        EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("Unable to write " + out("dump.txt")), std::string::npos) << r.out;
        if (existing) {
            EXPECT_TRUE(read_file(out("dump.txt")) == before);
        } else {
            EXPECT_FALSE(file_exists(out("dump.txt")));
        }
        EXPECT_TRUE(hidden_temporaries(t_ + "/out").empty());
    }
    // Without the limit the same dump is whole: a header and one line a pixel.
    unlink(out("dump.txt").c_str());
    ASSERT_EQ(run_file(large).exitStatus, 0);
    EXPECT_GT(read_file(out("dump.txt")).size(), 4096u);
}

}  // namespace
