// Outputs under faults: a run stopped by SIGTERM or SIGKILL while it writes an HDF export
// or adds granules to a mosaic, and a run whose writes fail (a file size limit stands for
// a full disk), leave under each output name only a file that reads whole, as it was or as
// a complete step made it; the next run succeeds.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <thread>

#include "hdf/whole_file.h"

using namespace gryvane_test;

namespace {

constexpr int kW = 2000, kH = 1000;  // mosaic: 0..40 E, 0..20 N, 0.02 degree cells

long long size_of(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

// Where a run is stopped: once a temporary output exists, once one has grown past some
// bytes, or after a delay.
struct StopPoint {
    const char *what;
    long long tempBytes;  // -1: wait for `delayMs` only
    int delayMs;
};
const StopPoint kStopPoints[] = {
    {"temporary made", 0, 0},
    {"temporary half written", 1 << 20, 0},
    {"after 150 ms", -1, 150},
    {"after 600 ms", -1, 600},
};

// Sends `sig` to the run at the stop point (a run that ends first is not stopped).
std::function<void(pid_t)> stop_at(const StopPoint &p, int sig, const std::string &dir) {
    return [=](pid_t pid) {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const auto waited = std::chrono::steady_clock::now() - start;
            if (waited > std::chrono::seconds(20) || kill(pid, 0) != 0) return;
            bool now = false;
            if (p.tempBytes < 0) {
                now = waited >= std::chrono::milliseconds(p.delayMs);
            } else {
                for (const std::string &t : hidden_temporaries(dir))
                    now = now || size_of(dir + "/" + t) > p.tempBytes;
            }
            if (now) {
                kill(pid, sig);
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
}

class InterruptedOutput : public BatchChild {
protected:
    void SetUp() override {
        BatchChild::SetUp();
        t_ = test_root();
        make_dirs(t_ + "/in");
        make_dirs(t_ + "/out");
        write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0100.hdf", 2, 2, 10);
        write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0200.hdf", 2, 10, 20);
        write_aod_granule(t_ + "/in/MOD04_L2.A2000001.0300.hdf", 5, 25, 30);
        // A data set of 6 MB for the exports.
        HdfDataSet big = data_set("Big", DFNT_INT16, {1500, 2000});
        std::vector<int16_t> v(size_t(1500) * 2000);
        for (size_t i = 0; i < v.size(); i++) v[i] = int16_t(i % 30000);
        big.values = bytes_of(v);
        write_sds_file(t_ + "/in/big.hdf", {big});
    }
    ChildResult run_stopped(const std::string &content, const std::function<void(pid_t)> &stop) {
        write_file(work_dir() + "/run.cmd", content);
        ChildOptions o;
        o.args = {"run.cmd"};
        o.unsetEnv = {"DISPLAY"};
        o.whileRunning = stop;
        return run_gryvane(o);
    }
    std::string head() const {
        return "SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + t_ +
               "/in/MOD04_L2.A2000001.*.hdf\nSET_PIXEL_BACKGROUND Value=-1\nSELECT_SDS SDSName=\"AOD\"\n";
    }
    std::string mosaic(bool hdf) const {
        const std::string area = " WidthTo=" + std::to_string(kW) + " HeightTo=" + std::to_string(kH) +
                                 " LatitudeMinTo=0 LatitudeMaxTo=20 LongitudeMinTo=0 LongitudeMaxTo=40"
                                 " SDSName=\"AOD\"";
        return std::string(hdf ? "CREATE_MODIS_SDS_HDF_MOSAIC FileName=mos.hdf OUTPUTSDSname=\"aod\""
                               : "CREATE_MODIS_SDS_MOSAIC FileName=mos") +
               area + "\n";
    }
    std::string exports() const {
        std::string text = "SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + t_ +
                           "/in/big.hdf\nSELECT_SDS SDSName=\"Big\"\n";
        for (int k = 0; k < 6; k++)
            text += "EXPORT_RAW_SDS_TO_HDF FileName=ex.hdf OUTPUTSDSname=\"b" + std::to_string(k) + "\"\n";
        return text;
    }
    // The mosaic's cells of each granule value: either all there or none, in granule order.
    void expect_whole_steps(const std::string &cells, const std::string &trace) {
        ASSERT_EQ(cells.size(), size_t(kW) * kH * 2) << trace;
        std::vector<int16_t> v(size_t(kW) * kH);
        std::memcpy(v.data(), cells.data(), cells.size());
        size_t count[3] = {0, 0, 0};
        for (int16_t x : v)
            if (x == 10 || x == 20 || x == 30) count[x / 10 - 1]++;
        for (int g = 0; g < 3; g++) {
            EXPECT_TRUE(count[g] == 0 || count[g] == full_[g]) << trace << " granule " << g << ": "
                                                              << count[g] << " of " << full_[g];
            if (g > 0 && count[g]) {
                EXPECT_EQ(count[g - 1], full_[g - 1]) << trace;
            }
        }
    }
    std::string out(const std::string &name) const { return t_ + "/out/" + name; }
    std::string t_;
    size_t full_[3] = {0, 0, 0};
};

std::string hdf_cells(const std::string &path) {
    const HdfArray a = read_sds(path, "aod");
    return std::string(a.bytes.begin(), a.bytes.end());
}

TEST_F(InterruptedOutput, StoppedMosaicUpdateLeavesTheMosaicWholeAndTheNextRunSucceeds) {
    for (bool hdf : {false, true}) {
        const std::string file = out(hdf ? "mos.hdf" : "mos");
        auto cells = [&] { return hdf ? hdf_cells(file) : read_file(file); };
        // The complete mosaic gives each granule's cell count.
        ChildResult r = run_file(head() + mosaic(hdf));
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        {
            const std::string whole = cells();
            std::vector<int16_t> v(whole.size() / 2);
            std::memcpy(v.data(), whole.data(), v.size() * 2);
            for (size_t g = 0; g < 3; g++) full_[g] = size_t(std::count(v.begin(), v.end(), int16_t(10 * (g + 1))));
            ASSERT_GT(full_[2], 0u);
        }
        for (int sig : {SIGTERM, SIGKILL})
            for (const StopPoint &p : kStopPoints) {
                const std::string trace = std::string(hdf ? "hdf " : "raw ") + strsignal(sig) + ", " + p.what;
                unlink(file.c_str());
                for (const std::string &t : hidden_temporaries(t_ + "/out")) unlink(out(t).c_str());
                r = run_stopped(head() + mosaic(hdf), stop_at(p, sig, t_ + "/out"));
                if (file_exists(file)) {
                    if (hdf) {
                        EXPECT_TRUE(gryvane::hdf_file_whole(file.c_str())) << trace;
                    }
                    expect_whole_steps(cells(), trace);
                }
                if (sig == SIGTERM) {
                    EXPECT_TRUE(hidden_temporaries(t_ + "/out").empty()) << trace;
                }
                // A run already stopped once: the next one adds the rest, from where it is.
                r = run_file(head() + mosaic(hdf));
                EXPECT_EQ(r.exitStatus, 0) << trace << r.out << r.err;
                expect_whole_steps(cells(), trace + ", run again");
            }
    }
}

TEST_F(InterruptedOutput, StoppedHdfExportLeavesNoHalfFileAndTheNextRunSucceeds) {
    for (int sig : {SIGTERM, SIGKILL})
        for (const StopPoint &p : kStopPoints) {
            const std::string trace = std::string(strsignal(sig)) + ", " + p.what;
            unlink(out("ex.hdf").c_str());
            for (const std::string &t : hidden_temporaries(t_ + "/out")) unlink(out(t).c_str());
            run_stopped(exports(), stop_at(p, sig, t_ + "/out"));
            if (file_exists(out("ex.hdf"))) {
                EXPECT_TRUE(gryvane::hdf_file_whole(out("ex.hdf").c_str())) << trace;
                EXPECT_EQ(read_sds(out("ex.hdf"), "b0").dims, (std::vector<int32_t>{1500, 2000})) << trace;
            }
            if (sig == SIGTERM) {
                EXPECT_TRUE(hidden_temporaries(t_ + "/out").empty()) << trace;
            }
            const ChildResult r = run_file(exports());
            EXPECT_EQ(r.exitStatus, 0) << trace << r.out << r.err;
            EXPECT_TRUE(gryvane::hdf_file_whole(out("ex.hdf").c_str())) << trace;
            EXPECT_EQ(read_sds(out("ex.hdf"), "b5").dims, (std::vector<int32_t>{1500, 2000})) << trace;
        }
}

// Writes that fail past a size (what a full disk does to the run): the product is not left
// under its name cut short, the run names it and ends with status 1; an existing output
// stays byte for byte as it was.
TEST_F(InterruptedOutput, FailingWritesLeaveNoPartialProductAndStatusOne) {
    struct Case {
        const char *what;
        std::string commands;
        const char *product;
    } cases[] = {
        {"HDF export", exports(), "ex.hdf"},
        {"raw mosaic", head() + mosaic(false), "mos"},
        {"HDF mosaic", head() + mosaic(true), "mos.hdf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (bool existing : {false, true}) {
            unlink(out(c.product).c_str());
            std::string before;
            if (existing) {
                ASSERT_EQ(run_file(c.commands).exitStatus, 0);
                before = read_file(out(c.product));
            }
            write_file(work_dir() + "/run.cmd", c.commands);
            ChildOptions o;
            // 2 MB at most a file (in blocks of 512 bytes); the signal ignored, a write fails.
            o.args = {"-c", "trap '' XFSZ; ulimit -f 4096; exec \"$0\" run.cmd", gryvane_exe()};
            o.unsetEnv = {"DISPLAY"};
            ChildResult r = run_child("/bin/sh", o);
            EXPECT_EQ(r.exitStatus, 1) << existing << r.out << r.err;
            EXPECT_NE(r.out.find("Unable to write " + out(c.product)), std::string::npos)
                << existing << r.out;
            if (existing) {
                EXPECT_TRUE(read_file(out(c.product)) == before);
            } else {
                EXPECT_FALSE(file_exists(out(c.product)));
            }
            EXPECT_TRUE(hidden_temporaries(t_ + "/out").empty());
        }
    }
}

// Runs adding column-disjoint granules that share rows to one mosaic at the same time: the
// mosaic holds every granule, as runs one after the other give.
TEST_F(InterruptedOutput, RunsSideBySideOnOneMosaicLoseNoCell) {
    const int kGranules = 4;
    for (int g = 0; g < kGranules; g++) {
        std::vector<HdfDataSet> sets = latlon_pair(21, 21, 2, 10, float(1 + 9 * g), 6);
        HdfDataSet aod = data_set("AOD", DFNT_INT16, {21, 21});
        aod.values = bytes_of(std::vector<int16_t>(21 * 21, int16_t(100 + g)));
        sets.push_back(aod);
        make_dirs(t_ + "/g" + std::to_string(g));
        write_sds_file(t_ + "/g" + std::to_string(g) + "/MOD04_L2.A2000001.0100.hdf", sets);
    }
    auto commands = [&](int g, bool hdf) {
        return "SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + t_ + "/g" +
               std::to_string(g) + "/MOD04_L2.A2000001.0100.hdf\nSET_PIXEL_BACKGROUND Value=-1\n"
               "SELECT_SDS SDSName=\"AOD\"\n" + mosaic(hdf);
    };
    for (bool hdf : {false, true}) {
        const std::string file = out(hdf ? "mos.hdf" : "mos");
        // Each granule's cells in a mosaic of its own.
        size_t alone[kGranules];
        for (int g = 0; g < kGranules; g++) {
            unlink(file.c_str());
            ASSERT_EQ(run_file(commands(g, hdf)).exitStatus, 0);
            const std::string cells = hdf ? hdf_cells(file) : read_file(file);
            std::vector<int16_t> v(cells.size() / 2);
            std::memcpy(v.data(), cells.data(), v.size() * 2);
            alone[g] = size_t(std::count(v.begin(), v.end(), int16_t(100 + g)));
            ASSERT_GT(alone[g], 0u);
        }
        for (int runs : {2, 4})
            for (int trial = 0; trial < 3; trial++) {
                const std::string trace = std::string(hdf ? "hdf" : "raw") + ", " +
                                          std::to_string(runs) + " runs, trial " + std::to_string(trial);
                unlink(file.c_str());
                std::vector<std::thread> threads;
                std::vector<ChildResult> results(static_cast<size_t>(runs));
                for (int g = 0; g < runs; g++) {
                    const std::string dir = work_dir() + "/r" + std::to_string(g);
                    make_dirs(dir);
                    write_file(dir + "/run.cmd", commands(g, hdf));
                    threads.emplace_back([&, g, dir] {
                        ChildOptions o;
                        o.args = {dir + "/run.cmd"};
                        o.unsetEnv = {"DISPLAY"};
                        results[size_t(g)] = run_gryvane(o);
                    });
                }
                for (std::thread &t : threads) t.join();
                for (const ChildResult &r : results) EXPECT_EQ(r.exitStatus, 0) << trace << r.out << r.err;
                const std::string cells = hdf ? hdf_cells(file) : read_file(file);
                std::vector<int16_t> v(cells.size() / 2);
                std::memcpy(v.data(), cells.data(), v.size() * 2);
                for (int g = 0; g < runs; g++)
                    EXPECT_EQ(size_t(std::count(v.begin(), v.end(), int16_t(100 + g))), alone[g])
                        << trace << " granule " << g;
            }
    }
}

}  // namespace
