// One data-set plane: colour scale, swath-grid sampling, fast-redraw values, layer
// indices, conversion by number type, and the swath-grid window and export planes of a
// small generic file.
#include <hdf/mfhdf.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "content/content.h"
#include "granule_fixture.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "imageview/conversion.h"
#include "imageview/pixel_filter.h"
#include "modis/modis.h"
#include "modis/oneplane.h"
#include "proj/proj.h"

using namespace gryvane_test;
using modis_test::GranuleTest;
using modis_test::stdout_of;

namespace {

TEST(OnePlaneHelpers, ColourScaleRunsFrom255AtTheTopInTheRightTenColumns) {
    const int W = 20, H = 100;
    // Filled with 7, a value the scale does not give in the tested rows, so untouched pixels can
    // be recognised.
    std::vector<uint16_t> picture(W * H, 7);
    add_right_color_scale16(W, H, picture.data());
    const struct {
        // Over 100 rows the scale falls by 2.55 a row: row 1 is 252.45 and expects 253, row 50 is
        // 127.5 and expects 128, row 99 is 2.55 and expects 3.
        int row, value;
    } rows[] = {{0, 255}, {1, 253}, {50, 128}, {99, 3}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(picture[r.row * W + 9], 7);  // left of the scale: untouched
        for (int x = 10; x < W; x++) EXPECT_EQ(picture[r.row * W + x], r.value);
    }
}

TEST(OnePlaneHelpers, SwathSamplingKeepsTheAspectOrStretchesEachAxis) {
    struct Case {
        int square, columns, rows, outW, outH;
        double xs, ys;
        int usedW, usedH;
    };
    // With square pixels the smaller of the two scales serves both axes: 1000 x 500 into 400 x 400
    // gives 0.4 and 0.8, so 0.4 is used and only 500 * 0.4 = 200 rows are filled. Otherwise each
    // axis has its own scale and the output is full.
    const Case cases[] = {
        {1, 1000, 500, 400, 400, 0.4, 0.4, 400, 200},
        {0, 100, 50, 400, 400, 4.0, 8.0, 400, 400},
        {1, 100, 50, 400, 400, 4.0, 4.0, 400, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        TOWOMOD.squarePixel = c.square;
        TOWOMOD.requestedWidth = c.outW, TOWOMOD.requestedHeight = c.outH;
        // Reads the requested size and the square-pixel switch from TOWOMOD, so they must be set
        // first, and leaves the size really used in imageWidth and imageHeight.
        const gryvane::SwathSampling s = gryvane::swath_sampling(c.columns, c.rows, false);
        EXPECT_DOUBLE_EQ(s.xScale, c.xs);
        EXPECT_DOUBLE_EQ(s.yScale, c.ys);
        EXPECT_EQ(TOWOMOD.imageWidth, c.usedW);
        EXPECT_EQ(TOWOMOD.imageHeight, c.usedH);

        std::vector<int16_t> src(size_t(c.columns) * c.rows, 5);
        src[0] = 1;
        // The result has the full requested size, not the used one, and belongs to the caller, who
        // frees it. The 2 is the element size in bytes.
        int16_t *out = static_cast<int16_t *>(gryvane::swath_sample(
            src.data(), 2, c.columns, c.rows, 0, s, c.outW, c.outH));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out[0], 1);
        EXPECT_EQ(out[(c.usedH - 1) * c.outW + c.outW - 1], 5);
        // Rows under the used height stay 0: rows 200 to 399 in the two square cases, none in the
        // stretched one.
        for (int r = c.usedH; r < c.outH; r++) ASSERT_EQ(out[r * c.outW + 3], 0) << r;
        std::free(out);
    }
    TOWOMOD.squarePixel = 0;
}

TEST(OnePlaneHelpers, SamplingOfTheRowsReadLeavesRowsBelowTheWindowAtZero) {
    // A 100 x 50 window at row 10 of a 400 x 400 slice; only its rows were read.
    USERGEOMETRY.zoomRow0 = 10, USERGEOMETRY.zoomRow1 = 60;
    USERGEOMETRY.zoomCol0 = 20, USERGEOMETRY.zoomCol1 = 120;
    USERGEOMETRY.zoomWidth = 400, USERGEOMETRY.zoomHeight = 400;
    TOWOMOD.dataWidth = 400, TOWOMOD.dataHeight = 400;
    TOWOMOD.squarePixel = 1;
    TOWOMOD.requestedWidth = 400, TOWOMOD.requestedHeight = 400;
    // The end bounds of the window are exclusive: rows 10 to 59 and columns 20 to 119. The scales
    // would be 400 / 100 = 4 and 400 / 50 = 8, and square pixels take the 4.
    const gryvane::SwathSampling s = gryvane::swath_sampling(400, 400, true);
    EXPECT_EQ(s.x0, 20);
    EXPECT_EQ(s.y0, 10);
    EXPECT_DOUBLE_EQ(s.xScale, 4.0);
    EXPECT_DOUBLE_EQ(s.yScale, 4.0);
    // The buffer starts at slice row 10, which is why 10 is passed as its first row below. Each
    // row holds its buffer row plus 1, so 0 can only mean that nothing was sampled.
    std::vector<uint8_t> rows(400 * 50);
    for (int r = 0; r < 50; r++)
        for (int c = 0; c < 400; c++) rows[r * 400 + c] = uint8_t(r + 1);
    uint8_t *out = static_cast<uint8_t *>(gryvane::swath_sample(rows.data(), 1, 400, 50, 10, s,
                                                                 400, 400));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0], 1);
    // Output row 199 maps to 199 / 4 = 49, the last buffer row, with value 50. Row 200 would need
    // buffer row 50, which was not read, so it stays 0.
    EXPECT_EQ(out[199 * 400], 50);
    EXPECT_EQ(out[200 * 400], 0);
    EXPECT_EQ(out[399 * 400 + 399], 0);
    std::free(out);
    USERGEOMETRY = UserGeometry{};
    TOWOMOD.squarePixel = 0;
}

TEST(OnePlaneHelpers, FastRedrawValuesRunFromOneTo255) {
    const struct {
        double v, low, high;
        int expected;
    } cases[] = {
        {10, 10, 20, 1},    // the low bound is 1, never 0
        {5, 10, 20, 1},     // below the range
        {15, 10, 20, 127},  // (15 - 10) x 25.5 truncated
        {20, 10, 20, 255},
        {99, 10, 20, 255},  // beyond the high bound
        {10, 10, 10, 1},    // equal bounds: 0 x inf saturates to the lowest value
        {11, 10, 10, 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.v);
        // The caller passes the scale, not the high bound. With equal bounds it is 255 / 0 =
        // infinity: a value on the bound gives 0 x infinity, not a number, and must come out as 1,
        // while one above it gives infinity and is cut to 255.
        EXPECT_EQ(gryvane::fast_display_value(c.v, c.low, 255.0 / (c.high - c.low)), c.expected);
    }
}

TEST(OnePlaneHelpers, LayerIndicesReadLayerOneForZeroOrNegativeEntries) {
    const int saved = NODISPLAY;
    NODISPLAY = 1;
    const SliceSelection before = INDEX;
    // Dimensions 2 and 3 span the image, so their entries of 9 are not layer choices and come out
    // as 0. Only the first two entries select a layer: 0 becomes 1 and 5 stays.
    INDEX.rank = 4, INDEX.widthDim = 3, INDEX.heightDim = 2;
    INDEX.dimIndex[0] = 0, INDEX.dimIndex[1] = 5, INDEX.dimIndex[2] = 9, INDEX.dimIndex[3] = 9;
    // Filled with -1 to show that all six entries are written, also those beyond the rank.
    int32_t index[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(compute_sizefromindex(index), 1);
    EXPECT_EQ(std::vector<int32_t>(index, index + 6), (std::vector<int32_t>{1, 5, 0, 0, 0, 0}));
    INDEX.dimIndex[0] = -3;
    compute_sizefromindex(index);
    EXPECT_EQ(index[0], 1);
    INDEX = before;
    NODISPLAY = saved;
}

TEST(OnePlaneHelpers, ConversionTakesTheEightTableTypesAndLeavesOthers) {
    std::vector<uint8_t> bytes = {0, 9};
    // The pointer goes in by address and is freed after the call through p, so the buffer has to
    // come from malloc.
    void *p = std::malloc(2);
    std::memcpy(p, bytes.data(), 2);
    double low = 0, high = 0;
    conv_gener_data(&p, DFNT_CHAR8, 2, 1, &low, &high);  // no converter
    EXPECT_EQ(std::memcmp(p, bytes.data(), 2), 0);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
    std::free(p);

    int16_t v[4] = {100, 200, 300, 400};
    p = std::malloc(sizeof v);
    std::memcpy(p, v, sizeof v);
    low = 100, high = 400;
    conv_gener_data(&p, DFNT_INT16, 4, 1, &low, &high);
    // After the conversion the buffer holds one byte per value, so it is read as uint8_t from here
    // on. The bounds passed in cover the data and come back unchanged.
    const uint8_t *b = static_cast<uint8_t *>(p);
    EXPECT_LT(b[0], b[1]);
    EXPECT_LT(b[1], b[2]);
    EXPECT_LE(b[2], b[3]);
    EXPECT_DOUBLE_EQ(low, 100);
    EXPECT_DOUBLE_EQ(high, 400);
    std::free(p);
}

TEST(OnePlaneHelpers, WithoutOverlaysThePlaneStaysEightBit) {
    uint8_t *plane = static_cast<uint8_t *>(std::malloc(4));
    std::memset(plane, 9, 4);
    uint8_t *before = plane;
    EXPECT_EQ(insert_graph_and_build_image(&plane, 2, 2, nullptr, nullptr, nullptr, 1), 0);
    // The same pointer shows that no wider plane was put in its place.
    EXPECT_EQ(plane, before);
    EXPECT_EQ(plane[3], 9);
    std::free(plane);
}

// A generic file with one rank-2 int16 data set of 50 rows x 100 columns.
class OnePlaneFile : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        file = path("generic.hdf");
        std::vector<int16_t> v(50 * 100);
        // The values run from 1 to 5000 in reading order, which fits int16, so a sample reveals
        // its source row and column.
        for (int r = 0; r < 50; r++)
            for (int c = 0; c < 100; c++) v[r * 100 + c] = int16_t(r * 100 + c + 1);
        v[0] = -1;  // the fill value
        HdfDataSet plane = data_set("Plane", DFNT_INT16, {50, 100});
        plane.values = bytes_of(v);
        plane.attributes = {number_attribute("_FillValue", DFNT_INT16, std::vector<int16_t>{-1})};
        write_sds_file(file, {plane});
        open_granule(file);
        paramsTO.code = 30;
        TOWOMOD.squarePixel = 1;
        TOWOMOD.requestedWidth = 40, TOWOMOD.requestedHeight = 40;
        WINDOWKEEPTRACK.display_low = WINDOWKEEPTRACK.display_high = 0;
        // Selects the last data-set line of the contents list, which ends at the first empty slot.
        // READ_ANCILIARY takes that selection as an argument, so the loop must come first.
        for (int e = 0; e < CONTENT_SLOTS && HDFFILE.line[e]; e++)
            if (HDFFILE.kind[e] == KIND_SDS) HDFFILE.current = e;
        READ_ANCILIARY(file.c_str(), HDFFILE.current, 1);
    }
    void TearDown() override {
        // The window track, display range and zoom are globals that would carry over into the next
        // test, so they are reset before the base class cleans up.
        setup_WINDOWKEEPTRACK(0, 0, 0, 0);
        WINDOWKEEPTRACK.display_low = WINDOWKEEPTRACK.display_high = 0;
        USERGEOMETRY = UserGeometry{};
        GranuleTest::TearDown();
    }
    std::string file;
};

TEST_F(OnePlaneFile, SwathGridWindowPlaneKeepsTheSampledValues) {
    ASSERT_GE(HDFFILE.current, 0);
    uint8_t *plane = nullptr;
    HDF_MODIS_oneplane_createNOREPdoitkeeptrack(1, &plane);
    ASSERT_NE(plane, nullptr);
    const WindowRangeTrack &k = WINDOWKEEPTRACK;
    EXPECT_EQ(k.width, 40);
    EXPECT_EQ(k.height, 40);
    EXPECT_EQ(k.number_type, DFNT_INT16);
    EXPECT_EQ(k.value_size, 2);
    ASSERT_NE(k.red, nullptr);
    // 100 x 50 into 40 x 40 with the aspect kept: 40 x 20, one sample every 2.5 pixels.
    EXPECT_EQ(TOWOMOD.imageWidth, 40);
    EXPECT_EQ(TOWOMOD.imageHeight, 20);
    // Output pixel (1, 1) maps to 2.5, truncated to source row 2 and column 2, value 203. Pixel
    // (19, 39) maps to 47.5 and 97.5, so row 47 and column 97, value 4798.
    EXPECT_EQ(k.red[1 * 40 + 1], 2 * 100 + 2 + 1);
    EXPECT_EQ(k.red[19 * 40 + 39], 47 * 100 + 97 + 1);
    // Row 20 is the first one past the 20 used rows.
    EXPECT_EQ(k.red[20 * 40 + 5], 0);
    EXPECT_LT(plane[1 * 40 + 1], plane[19 * 40 + 39]);
    EXPECT_EQ(k.green, nullptr);
    std::free(plane);
}

TEST_F(OnePlaneFile, SwathGridWindowKeepsAStretchRangeAboveTheData) {
    // The data end at 5000, so this range does not meet them at all; it must still not be replaced
    // by one taken from the data.
    WINDOWKEEPTRACK.display_low = 10000, WINDOWKEEPTRACK.display_high = 20000;
    uint8_t *plane = nullptr;
    HDF_MODIS_oneplane_createNOREPdoitkeeptrack(0, &plane);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(WINDOWKEEPTRACK.display_low, 10000);
    EXPECT_EQ(WINDOWKEEPTRACK.display_high, 20000);
    std::free(plane);
}

TEST_F(OnePlaneFile, NothingSelectedIsSaidAndBuildsNothing) {
    HDFFILE.current = -1;
    uint8_t *plane = nullptr;
    const std::string out =
        stdout_of([&] { HDF_MODIS_oneplane_createNOREPdoitkeeptrack(1, &plane); });
    EXPECT_NE(out.find("Select a sds to show!!"), std::string::npos);
    EXPECT_EQ(plane, nullptr);
    EXPECT_EQ(HDF_MODIS_oneplane_createNOREPdoit16b(), nullptr);
    // Starts at -1 to show that the size is set to 0 even when no plane is built.
    int size = -1;
    EXPECT_EQ(HDF_MODIS_oneplane_createNOREPSDSdoit(&size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(OnePlaneFile, SixteenBitExportPlaneCarriesTheFlagByteHigh) {
    ASSERT_NE(CALIBR.fill_values, nullptr);
    EXPECT_EQ(CALIBR.fill_values[0], -1.0f);
    // Requested size equals data size, so there is one sample per pixel and the output index is
    // the source index.
    TOWOMOD.squarePixel = 0;
    TOWOMOD.requestedWidth = 100, TOWOMOD.requestedHeight = 50;
    uint16_t *words = HDF_MODIS_oneplane_createNOREPdoit16b();
    ASSERT_NE(words, nullptr);
    // The high byte of a word is the flag and the low byte the display value. Pixel 0 holds the
    // fill value -1 and gets flag 2; ordinary pixels have flag 0.
    EXPECT_EQ(words[0] >> 8, 2) << "the fill value's flag";
    EXPECT_EQ(words[1] >> 8, 0);
    EXPECT_LT(words[1] & 0xFF, words[49 * 100 + 99] & 0xFF);
    std::free(words);

    int size = 0;
    // This export returns the stored numbers without display scaling and reports the bytes per
    // element, 2 for int16. The last pixel is 49 * 100 + 99 + 1 = 5000.
    int16_t *raw = static_cast<int16_t *>(HDF_MODIS_oneplane_createNOREPSDSdoit(&size));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(raw[49 * 100 + 99], 5000);
    std::free(raw);
}

}  // namespace
