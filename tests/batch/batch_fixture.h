// Shared set-up of the in-process tests of the command-file language: fresh option
// tables, an empty journal, batch messages on standard output, and the directories that
// the directory commands change put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/journal.h"
#include "batch/batch.h"
#include "hdf/hdf.h"
#include "proj/proj.h"
#include "support/child.h"
#include "support/hdf_fixtures.h"
#include "support/test_env.h"

#include <hdf/mfhdf.h>

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace gryvane_test {

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        gryvane::reset_command_tables();
        gryvane::clear_noted_calls();
        savedNodisplay_ = NODISPLAY;
        NODISPLAY = 1;
        memcpy(savedHome_, dirHome, sizeof dirHome);
        memcpy(savedDirName_, dirName, sizeof dirName);
        savedMaps_ = MAPDIRECT ? MAPDIRECT : "";
        savedTmp_ = MISCFILES.tmpDir ? MISCFILES.tmpDir : "";
    }
    void TearDown() override {
        gryvane::reset_command_tables();
        HDFFileName[0] = '\0';  // the test's files are gone
        HDFFILENAME.clear();
        NODISPLAY = savedNodisplay_;
        memcpy(dirHome, savedHome_, sizeof dirHome);
        memcpy(dirName, savedDirName_, sizeof dirName);
        free(MAPDIRECT);
        MAPDIRECT = savedMaps_.empty() ? nullptr : strdup(savedMaps_.c_str());
        free(MISCFILES.tmpDir);
        MISCFILES.tmpDir = savedTmp_.empty() ? nullptr : strdup(savedTmp_.c_str());
        MISCFILES.geometryFile.clear();
        for (char *&d : ASSOCDIR) {
            free(d);
            d = nullptr;
        }
    }

    // Standard output of `f`.
    template <typename F>
    static std::string output_of(F f) {
        fflush(stdout);
        testing::internal::CaptureStdout();
        f();
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    // Runs one command line through the dispatcher; returns what it printed.
    static std::string dispatch(const std::string &text) {
        std::string line = text;
        return output_of([&] { Ftr_get_scan_line(line); });
    }

private:
    int savedNodisplay_ = 0;
    char savedHome_[sizeof dirHome];
    char savedDirName_[sizeof dirName];
    std::string savedMaps_, savedTmp_;
};

// Runs the real program on a command file without a display, with a per-user defaults
// file in place.
class BatchChild : public ::testing::Test {
protected:
    static constexpr const char *kDefaults =
        "FRENCHMANUAL     1\nSIGNATURE    \"(kept as written)\"\n";

    void SetUp() override {
        make_dirs(home_dir() + "/.Gryvane");
        write_file(home_dir() + "/.Gryvane/GryvaneDefaults", kDefaults);
    }

    ChildResult run(const std::vector<std::string> &args,
                    std::map<std::string, std::string> env = {}) {
        ChildOptions opts;
        opts.args = args;
        opts.unsetEnv = {"DISPLAY"};
        opts.setEnv = std::move(env);
        return run_gryvane(opts);
    }
    ChildResult run_file(const std::string &content) {
        write_file(work_dir() + "/run.cmd", content);
        return run({"run.cmd"});
    }
    std::string defaults() { return read_file(home_dir() + "/.Gryvane/GryvaneDefaults"); }
};

// The hidden working copies of outputs (".gryvane-out.…") left in a directory.
inline std::vector<std::string> hidden_temporaries(const std::string &dir) {
    std::vector<std::string> found;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strncmp(e->d_name, ".gryvane-out.", 13) == 0) found.push_back(e->d_name);
        closedir(d);
    }
    return found;
}

// The echo of VERBOSE as it starts a run.
inline std::string verbose_banner() {
    return std::string("\nCommand-file interpreter (Gryvane (") + GRYVANE_VERSION + ") driver)\n";
}

// Data sets for the selection commands, in file order: "Cube" (7 x 20 x 30, its first
// dimension a coordinate variable, which follows it in the file), "Band_10" and "Band_1"
// (20 x 30 int16, the second scaled), and a global text attribute.
inline void write_selection_fixture(const std::string &path) {
    HdfDataSet cube = data_set("Cube", DFNT_INT16, {7, 20, 30});
    cube.dimNames = {"band", "", ""};
    cube.dimScales = {{1, 2, 3, 4, 5, 6, 7}, {}, {}};
    HdfDataSet one = data_set("Band_1", DFNT_INT16, {20, 30});
    one.attributes = {number_attribute<double>("scale_factor", DFNT_FLOAT64, {0.5}),
                      number_attribute<double>("add_offset", DFNT_FLOAT64, {1.0}),
                      text_attribute("units", "K")};
    HdfDataSet ten = data_set("Band_10", DFNT_INT16, {20, 30});
    ten.attributes = {text_attribute("long_name", "tenth band")};
    write_sds_file(path, {cube, ten, one}, {text_attribute("Title", "selection fixture")});
}

#ifdef GRYVANE_GRID_WRITER
// A sinusoidal grid tile written by the grid writer (`writer` holds its arguments after the
// path: grid name, projection, columns, rows, corners, radius, data-set names) whose "col_s"
// holds its fill 65535 from column 30 on.
inline void write_half_fill_tile(const std::string &path, std::vector<std::string> writer) {
    ChildOptions w;
    w.args = {path};
    w.args.insert(w.args.end(), writer.begin(), writer.end());
    ASSERT_EQ(run_child(GRYVANE_GRID_WRITER, w).exitStatus, 0);
    const int32 sd = SDstart(path.c_str(), DFACC_WRITE);
    ASSERT_NE(sd, FAIL);
    const int32 sds = SDselect(sd, SDnametoindex(sd, "col_s"));
    ASSERT_NE(sds, FAIL);
    std::vector<uint16> v(60 * 60);
    int32 start[2] = {0, 0}, edges[2] = {60, 60};
    ASSERT_EQ(SDreaddata(sds, start, nullptr, edges, v.data()), SUCCEED);
    for (int r = 0; r < 60; r++)
        for (int c = 30; c < 60; c++) v[size_t(r * 60 + c)] = 65535;
    ASSERT_EQ(SDwritedata(sds, start, nullptr, edges, v.data()), SUCCEED);
    const uint16 fill = 65535;
    ASSERT_EQ(SDsetattr(sds, "_FillValue", DFNT_UINT16, 1, &fill), SUCCEED);
    SDendaccess(sds);
    SDend(sd);
}
#endif

}  // namespace gryvane_test
