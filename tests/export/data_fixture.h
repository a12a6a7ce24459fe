// A small input file for the data-set writers: "Refl" (int16 20 x 30 with a scale
// factor), "Cube" (int16 4 x 20 x 30) and "Line" (float32 50), opened as the current
// file, with readers of what the writers leave behind.
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>
#include <hdf/mfhdf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/journal.h"
#include "batch/batch.h"
#include "export/calib_fixture.h"
#include "content/content.h"
#include "export/export.h"
#include "hdf/calibration.h"
#include "hdf/direct_read.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "modis/modis.h"
#include "support/child.h"
#include "support/hdf_fixtures.h"
#include "support/test_env.h"

namespace export_test {

// Values of a big-endian plane file.
template <typename T>
std::vector<T> read_big_endian(const std::string &path) {
    const std::string bytes = gryvane_test::read_file(path);
    // Rounds down: bytes at the end that do not fill a whole value are dropped, so 10 bytes read
    // as int32 give 2 values. Check the file size separately where it matters.
    std::vector<T> out(bytes.size() / sizeof(T));
    for (size_t i = 0; i < out.size(); i++) {
        unsigned char b[sizeof(T)];
        // Turns the bytes of one value round for a little-endian machine: 01 02 in the file
        // becomes 02 01 in memory, the int16 258. The memcpy avoids reading through a misaligned
        // pointer.
        for (size_t k = 0; k < sizeof(T); k++)
            b[k] = static_cast<unsigned char>(bytes[i * sizeof(T) + sizeof(T) - 1 - k]);
        std::memcpy(&out[i], b, sizeof(T));
    }
    return out;
}

// A directory that cannot be opened gives an empty set, just like an empty one. The set is sorted,
// so results compare without regard to the order of readdir().
inline std::set<std::string> dir_entries(const std::string &dir) {
    std::set<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Returns the standard output alone; a run that fails shows up as missing text, not as an error of
// its own.
inline std::string hdp(const std::vector<std::string> &args) {
    gryvane_test::ChildOptions o;
    o.args = args;
    return gryvane_test::run_child("/usr/bin/hdp", o).out;
}

inline bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Much of the state is global and survives a test, so SetUp puts it to known values before the
// input is opened, and TearDown releases what the test loaded.
class DataExportTest : public ::testing::Test {
protected:
    std::string dir, file;

    void SetUp() override {
        dir = gryvane_test::work_dir() + "/out";
        gryvane_test::make_dirs(dir);
        NODISPLAY = 1;
        HDFVERBOSE = 0;
        gryvane::clear_calibration_record();
        CALIBR.apply = CALIBR.mode = 0;
        MISC_OPTIONS.solarZenithCorrection = MISC_OPTIONS.atmCorrection = 0;
        PIXELFILTER.background_value = -999;
        EXPORT_GEOLOCATION = ExportGeolocation{};
        EXPORT_SELECT = ExportSelection{};
        for (UserAttributeEntry &a : GLOBAL_SDS_ATTR) a = UserAttributeEntry{};
        GLOBAL_SDS_ATTR[0].scope = 8421;
        LASTGLOBAL_SDS_ATTR.clear();
        gryvane::clear_output_failures();
        gryvane::clear_noted_calls();

        file = gryvane_test::work_dir() + "/exp.hdf";
        gryvane_test::HdfDataSet refl = gryvane_test::data_set("Refl", DFNT_INT16, {20, 30});
        // 600 values for 20 x 30, and 2400 for the 4 x 20 x 30 of the cube below; the counts must
        // follow the dimensions.
        refl.values = gryvane_test::bytes_of(gryvane_test::ramp<int16_t>(600));
        refl.attributes = {gryvane_test::number_attribute("scale_factor", DFNT_FLOAT64,
                                                          std::vector<double>{0.01}),
                           gryvane_test::text_attribute("GryvaneInfoA", "old info")};
        gryvane_test::HdfDataSet cube = gryvane_test::data_set("Cube", DFNT_INT16, {4, 20, 30});
        cube.values = gryvane_test::bytes_of(gryvane_test::ramp<int16_t>(2400));
        cube.attributes = {gryvane_test::text_attribute("units", "counts")};
        gryvane_test::HdfDataSet line = gryvane_test::data_set("Line", DFNT_FLOAT32, {50});
        std::vector<float> halves(50);
        // Steps of a half, 0 to 24.5, are exact in a float, so a test can compare them without a
        // tolerance.
        for (size_t i = 0; i < halves.size(); i++) halves[i] = 0.5f * float(i);
        line.values = gryvane_test::bytes_of(halves);
        gryvane_test::write_sds_file(file, {refl, cube, line},
                                     {gryvane_test::text_attribute("Producer", "fixture")});
        // Comes after the write has finished, and after the resets, so that what opening the file
        // sets is kept.
        open_input(file);
        GEOMETRY.latMin = 40, GEOMETRY.latMax = 50, GEOMETRY.lonMin = 0, GEOMETRY.lonMax = 10;
        GEOMETRY.gridParams.code = -1;
    }
    // Drops the image read and the calibration arrays, which a test may have installed, then
    // closes the files.
    void TearDown() override {
        HDFgetSDSdirectimageClear();
        gryvane::clear_calibration_record();
        SDEND_ALL();
        NODISPLAY = 0;
    }

    // Closes what was open first, so a test can switch to another file. The name is stored after
    // HDFinfo has succeeded; on failure the assertion returns and the old name stays.
    void open_input(const std::string &path) {
        SDEND_ALL();
        ASSERT_EQ(HDFinfo(path.c_str()), 1);
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
    }
    // The first data-set line that contains `name` wins, in any part of the line and with case
    // respected. The list ends at the first null line; -1 means not found.
    int entry(const char *name) const {
        for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++)
            if (HDFFILE.kind[i] == KIND_SDS && std::strstr(HDFFILE.line[i], name)) return i;
        return -1;
    }
    // Makes a data set current with its picture dimensions; `layer` < 0 walks the first
    // dimension of Cube, else fixes it at that 1-based index.
    void select(const char *name, int layer = -4) {
        HDFFILE.current = entry(name);
        // Leaves before INDEX is touched, but `current` is already -1 then.
        ASSERT_GE(HDFFILE.current, 0) << name;
        // Starts from a blank selection, so that no third dimension of Cube is left over when Refl
        // or Line follows.
        INDEX = SliceSelection{};
        if (std::strcmp(name, "Line") == 0) {
            INDEX.rank = 1;
            INDEX.dimSize[0] = 50;
        } else if (std::strcmp(name, "Cube") == 0) {
            // Pictures are 30 wide and 20 high, with dimension 0 choosing the layer: `layer` 2
            // stands for the values 600 to 1199 of the ramp.
            INDEX.rank = 3, INDEX.widthDim = 2, INDEX.heightDim = 1;
            INDEX.dimSize[0] = 4, INDEX.dimSize[1] = 20, INDEX.dimSize[2] = 30;
            INDEX.dimIndex[0] = layer;
        } else {
            // Any other name gets the shape of Refl, so a new set of another shape needs its own
            // branch.
            INDEX.rank = 2, INDEX.widthDim = 1, INDEX.heightDim = 0;
            INDEX.dimSize[0] = 20, INDEX.dimSize[1] = 30;
        }
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }
    // Exports scaled by y = 0.5 x.
    static void install_half_scale() {
        // install() copies the lists into arrays owned by the global record, so the builder may go
        // out of scope. One scale and one offset serve its default of one layer; a raw 10 becomes
        // 5.
        CalibrationBuilder b;
        b.mode = 4;
        b.scales = {0.5f};
        b.offsets = {0};
        b.install();
    }
};

}  // namespace export_test
