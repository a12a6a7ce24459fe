// Recognition of AIRS granules by name and by their radiance data set, the loading of the
// radiance cube and its accessors, on granules written with the HDF4 library.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <hdf/mfhdf.h>

#include "airs/airs.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "support/airs_fixtures.h"
#include "support/hdf_fixtures.h"
#include "support/test_env.h"
#include "support/xvfb.h"

using namespace gryvane_test;

namespace {

// Each test gets a newly written granule, already opened and listed in HDFFILE, with AIRS and
// INDEX reset. A test then picks a data set with select, has check_misc_satellites recognise it,
// and only then calls load_airs_data.
class AirsCube : public ::testing::Test {
  protected:
    std::string path;
    CalibrationState savedCalibration = CALIBR;
    void SetUp() override {
        gryvane::airs_reset();
        INDEX = SliceSelection{};
        path = write_airs_granule(work_dir());
        open(path);
    }
    void TearDown() override {
        gryvane::airs_reset();
        CALIBR = savedCalibration;
        SDEND_ALL();
    }
    // Closes what was open before replacing the global file name and the content list. The ASSERT
    // leaves only this helper, so the calling test goes on after a failure.
    static void open(const std::string &file) {
        SDEND_ALL();
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", file.c_str());
        ASSERT_TRUE(HDFinfo(file.c_str()));
    }
    // Makes the content line of data set `index` current.
    static void select(int index) {
        // The list ends at the first empty line. The kind is compared too, because Vdata lines
        // keep a reference number in the same index field, which could equal a data set's index.
        for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; ++i)
            if (HDFFILE.kind[i] == KIND_SDS && HDFFILE.index[i] == index) {
                HDFFILE.current = i;
                return;
            }
        ADD_FAILURE() << "no data set " << index;
    }
    // Rounded to float and widened again, because the cube holds 32-bit floats; this lets the
    // tests compare with EXPECT_EQ instead of a tolerance.
    static double fixture_radiance(int x, int y, int k) {
        return double(float(reference_planck_radiance(AIRS_BANDS[k], airs_fixture_temperature(x, y))));
    }
};

TEST_F(AirsCube, FileNamesMarkAirsGranules) {
    // Only the part after the last slash counts, in capitals or small letters: a directory named
    // AIRS does not mark the file, and neither does a bare name without a slash.
    const struct {
        const char *path;
        int airs;
    } cases[] = {{"/d/AIRS.x.hdf", 1}, {"/d/airs_x.hdf", 1}, {"AIRS.x.hdf", 0},
                 {"/d/MOD021KM.hdf", 0}, {"/AIRS/MOD021KM.hdf", 0}, {nullptr, 0}};
    for (const auto &c : cases) {
        AIRS.is_airs = 1;  // every test starts from a marked file
        EXPECT_EQ(is_AIRS_file(c.path), c.airs) << (c.path ? c.path : "(null)");
        EXPECT_EQ(AIRS.is_airs, c.airs) << (c.path ? c.path : "(null)");
    }
}

TEST_F(AirsCube, RadianceCubesAreRecognisedByNameAndRank) {
    // radiances_QA passes, so the name need not be exactly "radiances"; radiances2d has such a
    // name too but fails on its rank.
    const struct {
        int index;  // radiances, Latitude, Longitude, radiances_QA, radiances2d
        int cube;
    } cases[] = {{0, 1}, {3, 1}, {4, 0}, {1, 0}};
    for (const auto &c : cases) {
        gryvane::airs_reset();
        // Starting values that differ from the 1 and 0 a recognised cube sets, so both a change
        // and its absence show.
        INDEX.widthDim = 2;
        INDEX.heightDim = 1;
        select(c.index);
        EXPECT_EQ(check_misc_satellites(), c.cube) << c.index;
        EXPECT_EQ(AIRS.cube_kind, c.cube ? 1 : -1) << c.index;
        if (!c.cube) {
            EXPECT_EQ(INDEX.widthDim, 2);
            continue;
        }
        EXPECT_EQ(AIRS.is_airs, 1);
        EXPECT_EQ(AIRS.rows, 6);
        EXPECT_EQ(AIRS.columns, 4);
        EXPECT_EQ(AIRS.channels, 2378);
        // The cube's dimensions are rows, columns, channels, so the picture's width is dimension 1
        // and its height dimension 0.
        EXPECT_EQ(INDEX.widthDim, 1);
        EXPECT_EQ(INDEX.heightDim, 0);
        EXPECT_EQ(INDEX.dimIndex[2], -1);
    }
}

TEST_F(AirsCube, UnreadableEntriesAreReportedExceptVdata) {
    // The file is closed before the Vdata is appended and opened again afterwards, so that the
    // content list includes the new table.
    SDEND_ALL();
    const int32_t ref = append_vdata(path, vdata_table("table", "class", {{"f", DFNT_INT32, 1}}, 3));
    open(path);
    // A data-set line whose data set cannot be selected.
    select(0);
    // The line still claims to be a data set, but the granule has no index 77, so the lookup fails
    // and reports that number with the path.
    HDFFILE.index[HDFFILE.current] = 77;
    StdoutCapture capture;
    EXPECT_EQ(is_AIRS_data(HDFFileName, HDFFILE.current), 0);
    std::string out = capture.finish();
    EXPECT_NE(out.find("HDF is_this_SDS_title  read error 77:" + path + "\n"), std::string::npos);
    EXPECT_NE(out.find("HDF read error!!"), std::string::npos);
    // A Vdata line is no data set, silently.
    open(path);
    // Reopening has rebuilt the list without the false index 77. Vdata lines are found by
    // reference number, and the ASSERT below catches a search that found none.
    for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; ++i)
        if (HDFFILE.kind[i] == KIND_VDATA && HDFFILE.index[i] == ref) HDFFILE.current = i;
    ASSERT_EQ(HDFFILE.kind[HDFFILE.current], KIND_VDATA);
    StdoutCapture quiet;
    EXPECT_EQ(check_misc_satellites(), 0);
    EXPECT_EQ(quiet.finish(), "");
    EXPECT_EQ(AIRS.cube_kind, -1);
}

TEST_F(AirsCube, LoadedCubeReadsRadiancesAndTemperatures) {
    select(0);
    ASSERT_EQ(check_misc_satellites(), 1);
    load_airs_data();
    ASSERT_NE(AIRS.cube, nullptr);
    EXPECT_EQ(AIRS.number_type, DFNT_FLOAT32);
    EXPECT_EQ(AIRS.bytes_per_value, 4);
    for (int k : {0, 1500, 2377}) {
        EXPECT_EQ(get_direct_AIRS_dataNC(1, 2, k), fixture_radiance(1, 2, k)) << k;
        EXPECT_EQ(get_direct_AIRS_data(1, 2, k), fixture_radiance(1, 2, k)) << k;
    }
    // Missing values read as -8421 through both accessors, calibrated or not.
    EXPECT_EQ(get_direct_AIRS_dataNC(3, 5, 10), -8421.0);
    EXPECT_EQ(get_direct_AIRS_dataNC(0, 0, 99), -8421.0);
    EXPECT_NE(get_direct_AIRS_dataNC(0, 0, 98), -8421.0);
    CALIBR.apply = 1;
    CALIBR.no_coefficients = 1;
    AIRS.radiance_calibration = 1;
    // Checked first, since without calibration the loop below would compare radiances with
    // kelvins.
    ASSERT_EQ(DO_CALIBRATION(), 1);
    EXPECT_EQ(get_direct_AIRS_data(0, 0, 99), -8421.0);
    // A footprint has one scene temperature, so its radiances differ by channel but all convert
    // back to the same 262 K.
    for (int k = 0; k < AIRS.channels; ++k)
        ASSERT_NEAR(get_direct_AIRS_data(1, 2, k), 262.0, 0.01) << k;

    // Extremes of one channel over a box, upper bounds excluded, missing values skipped.
    double lo, hi;
    Zel_get_AIRS_minmax_filterNC(0, 0, 0, 4, 6, &lo, &hi);
    EXPECT_EQ(lo, fixture_radiance(0, 0, 0));
    EXPECT_EQ(hi, fixture_radiance(2, 5, 0));  // (3, 5) is missing
    Zel_get_AIRS_minmax_filterNC(0, 1, 1, 2, 2, &lo, &hi);
    EXPECT_EQ(lo, fixture_radiance(1, 1, 0));
    EXPECT_EQ(hi, lo);
    // The box from x = 2 to x = 2 is empty, so the start values come back with the minimum above
    // the maximum.
    Zel_get_AIRS_minmax_filterNC(0, 2, 0, 2, 6, &lo, &hi);
    EXPECT_EQ(lo, 1e200);
    EXPECT_EQ(hi, -1e200);
}

TEST_F(AirsCube, OtherTypesBecomeFloatsAndTextIsRefused) {
    const std::string other = work_dir() + "/AIRS.types.hdf";
    HdfDataSet text = data_set("radiances", DFNT_CHAR8, {2, 2, 3});
    HdfDataSet ints = data_set("radiances_int", DFNT_INT16, {2, 3, 4});
    std::vector<int16_t> values(24);
    // A ramp from -50 to 180 in storage order, so each value tells its own position.
    for (size_t i = 0; i < values.size(); ++i) values[i] = int16_t(int(i) * 10 - 50);
    ints.values = bytes_of(values);
    write_sds_file(other, {text, ints});
    open(other);
    select(1);
    ASSERT_EQ(check_misc_satellites(), 1);
    load_airs_data();
    ASSERT_NE(AIRS.cube, nullptr);
    EXPECT_EQ(AIRS.number_type, DFNT_INT16);
    EXPECT_EQ(AIRS.bytes_per_value, 2);
    EXPECT_EQ(AIRS.rows, 2);
    EXPECT_EQ(AIRS.columns, 3);
    EXPECT_EQ(AIRS.channels, 4);
    // Column 2, row 1, channel 3 is element (1 * 3 + 2) * 4 + 3 = 23, which holds 180.
    EXPECT_EQ(get_direct_AIRS_dataNC(2, 1, 3), 23 * 10 - 50);

    // A character cube is refused with a message and leaves no cube.
    select(0);
    // Recognition goes by name and rank, so the text set still passes here; its type is refused
    // only on loading.
    ASSERT_EQ(check_misc_satellites(), 1);
    StdoutCapture capture;
    load_airs_data();
    EXPECT_NE(capture.finish().find("HDF read error!!"), std::string::npos);
    // The integer cube was loaded until now, so a null pointer also shows that a failed load does
    // not keep the previous data.
    EXPECT_EQ(AIRS.cube, nullptr);
    // With no cube the accessor answers with the missing value.
    EXPECT_EQ(get_direct_AIRS_dataNC(0, 0, 0), -8421.0);
}

}  // namespace
