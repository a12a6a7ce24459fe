// The export slice reader: slice enumeration and names, one slice read with its
// treatments, the description of a data set and the tiles of a compact product.
#include <gtest/gtest.h>
#include <hdf/mfhdf.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "content/content.h"
#include "export/calib_fixture.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "modis/modis.h"
#include "support/hdf_fixtures.h"
#include "support/test_env.h"

using export_test::CalibrationBuilder;
using gryvane_test::bytes_of;
using gryvane_test::data_set;

namespace {

// Sets the slice selection: rank, picture dimensions, sizes and indices (negative: all).
void select_slices(int rank, int widthDim, int heightDim, std::vector<int32_t> sizes,
                   std::vector<int32_t> indices) {
    // Starts from a fresh selection, so nothing of an earlier one remains. Indices left out at the
    // end keep their defaults; the picture dimensions need none.
    INDEX = SliceSelection{};
    INDEX.rank = rank;
    INDEX.widthDim = widthDim;
    INDEX.heightDim = heightDim;
    for (size_t d = 0; d < sizes.size(); d++) INDEX.dimSize[d] = sizes[d];
    for (size_t d = 0; d < indices.size(); d++) INDEX.dimIndex[d] = indices[d];
}

// What one enumeration gave. The count starts at -1, so a count never written differs from the 0
// of a refused selection.
struct Walk {
    int32_t count = -1;
    int force = 0;
    std::vector<std::string> labels;
    std::vector<std::vector<int32_t>> starts;
};

// Collects the start and label of each slice. compute_slice_nb() has to run first, since it fills
// the strides that get_slice_start() uses. The arrays hold six dimensions, so rank must not exceed
// 6, and the limit of 100 keeps a wrong count from running away.
Walk walk(int rank) {
    Walk w;
    int32_t strides[6];
    compute_slice_nb(rank, &w.force, strides, &w.count);
    for (int32_t k = 0; k < w.count && k < 100; k++) {
        int32_t s[6];
        get_slice_start(k, rank, strides, s);
        w.starts.emplace_back(s, s + rank);
        w.labels.push_back(get_slice_label(rank, s));
    }
    return w;
}

TEST(ExportSlices, MixedRadixWalkOverTheAllDimensions) {
    select_slices(4, 3, 2, {2, 3, 5, 7}, {-2, -3, 0, 0});
    Walk w = walk(4);
    EXPECT_EQ(w.count, 6);
    EXPECT_EQ(w.force, 0);
    EXPECT_EQ(w.labels, (std::vector<std::string>{"_1x1", "_1x2", "_1x3", "_2x1", "_2x2", "_2x3"}));
    // The last walked dimension runs fastest: slice 4 of sizes 2 and 3 is 4 / 3 = 1 and 4 % 3 = 1.
    // Starts count from 0 and labels from 1, so this slice is called "_2x2".
    EXPECT_EQ(w.starts[4], (std::vector<int32_t>{1, 1, 0, 0}));

    // Dimension 0 fixed at 2, dimension 1 walked.
    select_slices(4, 3, 2, {2, 3, 5, 7}, {2, -3, 0, 0});
    w = walk(4);
    EXPECT_EQ(w.labels, (std::vector<std::string>{"_2x1", "_2x2", "_2x3"}));
    // A positive index is fixed and counts from 1, so 2 becomes start 1. The label still names the
    // fixed dimension.
    EXPECT_EQ(w.starts[2], (std::vector<int32_t>{1, 2, 0, 0}));

    // The first of three dimensions walked: (k, 0, 0).
    select_slices(3, 2, 1, {4, 2030, 1354}, {-4});
    w = walk(3);
    EXPECT_EQ(w.labels, (std::vector<std::string>{"_1", "_2", "_3", "_4"}));
    EXPECT_EQ(w.starts[3], (std::vector<int32_t>{3, 0, 0}));
}

// The force flag tells two cases with a count of 1 apart: a layer picked from a three-dimensional
// data set sets it, a plain two-dimensional data set does not.
TEST(ExportSlices, OneSliceAndRefusedCounts) {
    select_slices(3, 2, 1, {4, 5, 6}, {2});
    Walk w = walk(3);
    EXPECT_EQ(w.count, 1);
    EXPECT_EQ(w.force, 1);
    EXPECT_EQ(w.labels, (std::vector<std::string>{"_2"}));
    EXPECT_EQ(w.starts[0], (std::vector<int32_t>{1, 0, 0}));

    select_slices(2, 1, 0, {4, 5}, {});
    w = walk(2);
    EXPECT_EQ(w.count, 1);
    EXPECT_EQ(w.force, 0);

    int32_t count = -1;
    // The rank is what gets refused here, as five dimensions of 2 make just 32 slices. The force
    // and stride pointers may be null when only the count is wanted.
    select_slices(7, 6, 5, {2, 2, 2, 2, 2, 3, 3}, {-2, -2, -2, -2, -2});
    EXPECT_EQ(compute_slice_nb(7, nullptr, nullptr, &count), 0);
    EXPECT_EQ(count, 0);
    // More slices than an int holds.
    select_slices(6, 5, 4, {65536, 65536, 65536, 2, 3, 3}, {-65536, -65536, -65536, -2});
    EXPECT_EQ(compute_slice_nb(6, nullptr, nullptr, &count), 0);
    EXPECT_EQ(count, 0);
}

// Gives each test a file with a 3 x 5 and a 2 x 4 x 6 data set whose values equal their storage
// position, so an expected value can be worked out from its indices. Calibration and corrections
// are global and start switched off.
class ExportSliceRead : public ::testing::Test {
protected:
    std::string file;
    void SetUp() override {
        PIXELFILTER.background_value = -999;
        MISC_OPTIONS.solarZenithCorrection = MISC_OPTIONS.atmCorrection = 0;
        gryvane::clear_calibration_record();
        CALIBR.apply = CALIBR.mode = 0;
        file = gryvane_test::work_dir() + "/slices.hdf";
        gryvane_test::HdfDataSet flip = data_set("Flip", DFNT_INT16, {3, 5});
        flip.values = bytes_of(gryvane_test::ramp<int16_t>(15));
        gryvane_test::HdfDataSet cube = data_set("Cube", DFNT_UINT8, {2, 4, 6});
        cube.values = bytes_of(gryvane_test::ramp<uint8_t>(48));
        gryvane_test::write_sds_file(file, {flip, cube});
        // Fills the content list in HDFFILE, which entry() searches; without it no data set would
        // be found.
        ASSERT_EQ(HDFinfo(file.c_str()), 1);
    }
    // A test may have installed a calibration, so the record is cleared again along with the
    // reader's state.
    void TearDown() override {
        HDFgetSDSdirectimageClear();
        gryvane::clear_calibration_record();
        SDEND_ALL();
    }
    // Finds a data set's line in the content list, or -1. The name is matched as a part of the
    // line, so no data set name in the file may contain another. The list ends at its first null
    // line.
    int entry(const char *name) const {
        for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++)
            if (HDFFILE.kind[i] == KIND_SDS && std::strstr(HDFFILE.line[i], name)) return i;
        return -1;
    }
};

TEST_F(ExportSliceRead, WholeDataSetWithWidthFirstIsTransposed) {
    int32_t w = 0, h = 0, type = 0, size = 0;
    void *data = nullptr;
    // The two numbers after the null start are the width and height dimensions. Width 0 and height
    // 1 ask for dimension 0 across, which gives 3 x 5 from a 3 x 5 store.
    ASSERT_EQ(HDFgetSDSdirectimage(file.c_str(), &w, &h, &type, &size, &data, entry("Flip"),
                                   nullptr, 0, 1, 1, -1),
              1);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(type, DFNT_INT16);
    const int16_t *v = static_cast<const int16_t *>(data);
    // Stored element (c, r) has the value c * 5 + r and must land in row r, column c: output
    // element 5 is row 1, column 2 and holds 11.
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 3; c++) EXPECT_EQ(v[r * 3 + c], c * 5 + r) << r << "," << c;
    // The buffer belongs to the caller and is released before the pointer is used for the next
    // read.
    std::free(data);

    // In its own order: as stored.
    ASSERT_EQ(HDFgetSDSdirectimage(file.c_str(), &w, &h, &type, &size, &data, entry("Flip"),
                                   nullptr, 1, 0, 1, -1),
              1);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(static_cast<const int16_t *>(data)[7], 7);
    std::free(data);
}

TEST_F(ExportSliceRead, SliceKeepsItsTypeOrIsCalibratedWithItsLayer) {
    select_slices(3, 2, 1, {2, 4, 6}, {-2});
    // Starts count from 0, so this is the second layer. A layer has 4 * 6 = 24 values, and its
    // values therefore run from 24 to 47.
    const int32_t starts[6] = {1, 0, 0, 0, 0, 0};
    int32_t w = 0, h = 0, type = 0, size = 0;
    void *data = nullptr;
    ASSERT_EQ(HDFgetSDSdirectimage(file.c_str(), &w, &h, &type, &size, &data, entry("Cube"),
                                   starts, 2, 1, 1, 0),
              1);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(type, DFNT_UINT8);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(static_cast<const uint8_t *>(data)[0], 24);
    EXPECT_EQ(static_cast<const uint8_t *>(data)[23], 47);
    std::free(data);

    // The layers get different scales, so that a wrong layer shows: element 1 holds 25 and gives
    // 75 with scale 3, but would give 50 with scale 2.
    CalibrationBuilder b;
    b.mode = 7;
    b.layers = 2;
    b.scales = {2, 3};
    b.install();
    ASSERT_EQ(HDFgetSDSdirectimage(file.c_str(), &w, &h, &type, &size, &data, entry("Cube"),
                                   starts, 2, 1, 1, 0),
              1);
    // 5 is HDF's code for 32-bit floats; calibrated values leave the data set's own type.
    EXPECT_EQ(type, 5);
    EXPECT_EQ(size, 4);
    EXPECT_FLOAT_EQ(static_cast<const float *>(data)[1], 75);  // 25 x layer 1's scale
    std::free(data);
    // The calibrate switch off leaves the values alone.
    ASSERT_EQ(HDFgetSDSdirectimage(file.c_str(), &w, &h, &type, &size, &data, entry("Cube"),
                                   starts, 2, 1, 0, 0),
              1);
    EXPECT_EQ(type, DFNT_UINT8);
    std::free(data);
}

TEST_F(ExportSliceRead, ReadErrorsAreReported) {
    int32_t w = 0, h = 0, type = 0, size = 0;
    void *data = nullptr;
    // Only the file is wrong: the entry index is a valid one from the loaded list. The data
    // pointer must stay null, so the caller has nothing to free.
    const std::string missing = gryvane_test::work_dir() + "/none.hdf";
    testing::internal::CaptureStdout();
    const int r = HDFgetSDSdirectimage(missing.c_str(), &w, &h, &type, &size, &data,
                                       entry("Flip"), nullptr, 1, 0, 1, -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_NE(out.find("HDF read error!!"), std::string::npos);
}

TEST_F(ExportSliceRead, DescriptionOfADataSet) {
    // The outputs start at -1, so the zeros expected after a refusal prove that they were written.
    int32_t w = -1, h = -1, type = -1, size = -1;
    char name[256] = "";
    INDEX = SliceSelection{};
    EXPECT_EQ(get_sdssliceinfo(file.c_str(), 0, &w, &h, &type, &size, nullptr, name), 1);
    EXPECT_STREQ(name, "Flip");
    EXPECT_EQ(type, DFNT_INT16);
    EXPECT_EQ(size, 2);
    // Only the product is checked, which leaves open which dimension is the width.
    EXPECT_EQ(w * h, 15);

    const std::string deep = gryvane_test::work_dir() + "/deep.hdf";
    // Seven dimensions are one more than the slice code takes, even if five of them have size 1.
    gryvane_test::write_sds_file(deep, {data_set("Deep", DFNT_INT8, {1, 1, 1, 1, 1, 2, 3})});
    EXPECT_EQ(get_sdssliceinfo(deep.c_str(), 0, &w, &h, &type, &size, nullptr, name), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(size, 0);
    // The file has two data sets, so index 9 does not exist.
    EXPECT_EQ(get_sdssliceinfo(file.c_str(), 9, &w, &h, &type, &size, nullptr, name), 0);
}

TEST(ExportTiles, RowOfTilesByRowOfTiles) {
    // IMAGE is global and will point into a local vector, so the record is put back at the end.
    const ImageRecord saved = IMAGE;
    std::vector<uint16_t> image(6 * 4);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 6; c++) image[size_t(r) * 6 + c] = uint16_t(r * 10 + c);
    IMAGE.width = 6, IMAGE.height = 4, IMAGE.tileWidth = 3, IMAGE.tileHeight = 2;
    IMAGE.bytesPerValue = 2;
    IMAGE.data = image.data();
    // Two tiles across (6 / 3) times two down (4 / 2).
    ASSERT_EQ(get_compact_tile_count(), 4);
    const std::vector<std::vector<uint16_t>> expected = {
        {0, 1, 2, 10, 11, 12}, {3, 4, 5, 13, 14, 15}, {20, 21, 22, 30, 31, 32},
        {23, 24, 25, 33, 34, 35}};
    for (int t = 0; t < 4; t++) {
        // Tiles are numbered along a row first. Tile 1 has columns 3 to 5 of rows 0 and 1, thus 3,
        // 4, 5, 13, 14, 15, as each pixel holds row * 10 + column. Each tile is a buffer of its
        // own that the caller frees.
        void *tile = get_compact_tile(t);
        ASSERT_NE(tile, nullptr);
        const uint16_t *v = static_cast<const uint16_t *>(tile);
        EXPECT_EQ(std::vector<uint16_t>(v, v + 6), expected[size_t(t)]) << t;
        std::free(tile);
    }
    // Valid tile numbers end at count - 1.
    EXPECT_EQ(get_compact_tile(4), nullptr);
    IMAGE.tileWidth = 0;
    // A tile width of 0 means no tiles at all.
    EXPECT_EQ(get_compact_tile_count(), 0);
    IMAGE = saved;
}

}  // namespace
