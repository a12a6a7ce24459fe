// Layout arithmetic of the mosaic and zoom pictures: cell sizes, nearest sampling,
// display ranges, the colour bar, the marked footprints and the channel under the pointer.
#include "airs_test_support.h"

#include <cstdlib>
#include <string>

using namespace airs_test;

namespace {

using AirsLayout = AirsState;

TEST_F(AirsLayout, MosaicCellsFitTheWindow) {
    const struct {
        int width, height, columns, rows, cellWidth, cellHeight;
    } cases[] = {
        {516, 803, 90, 135, 10, 15},  // the first window size on a level-1B granule
        {516, 200, 90, 135, 4, 4},    // below 235 pixels: minimum height
        {300, 803, 90, 135, 6, 9},    // too wide for the window: width rules
        {516, 803, 4, 6, 10, 15},
        {100, 100, 4, 6, 4, 4},
    };
    for (const auto &c : cases) {
        const gryvane::AirsCells cells = gryvane::airs_mosaic_cells(c.width, c.height, c.columns, c.rows);
        EXPECT_EQ(cells.cell_width, c.cellWidth) << c.width << "x" << c.height;
        EXPECT_EQ(cells.cell_height, c.cellHeight) << c.width << "x" << c.height;
    }
}

TEST_F(AirsLayout, MosaicSamplesEveryChannelAndShiftsTheLastModules) {
    const gryvane::AirsCells cells{10, 15};
    float *values = gryvane::airs_mosaic_values(cells);
    ASSERT_NE(values, nullptr);
    const long W = 500;
    auto at = [&](int k, int i, int j) {
        return values[(long(k / 50) * 15 + j) * W + long(k % 50) * 10 + i];
    };
    // sx = 4/10, sy = 6/15: pixel (i, j) samples column (int)(0.4 i + 0.5), row (int)(0.4 j + 0.5).
    EXPECT_EQ(at(0, 0, 0), AIRS.cube[0]);
    EXPECT_EQ(at(57, 9, 14), AIRS.cube[(long(5) * 4 + 3) * 2378 + 57]);  // (3, 5): missing
    EXPECT_EQ(at(57, 9, 14), -9999.0f);
    EXPECT_EQ(at(7, 5, 3), AIRS.cube[(long(1) * 4 + 2) * 2378 + 7]);  // column 2, row 1
    // Channel index 1500 as stored, 1501 and up with 10 added; -9999 unchanged.
    EXPECT_EQ(at(1500, 0, 0), AIRS.cube[1500]);
    EXPECT_EQ(at(1501, 0, 0), AIRS.cube[1501] + 10.0f);
    EXPECT_EQ(at(1501, 9, 14), -9999.0f);
    EXPECT_EQ(at(0, 0, 0) == -9999.0f, false);
    // Cells beyond the last channel stay 0.
    EXPECT_EQ(values[(long(47) * 15) * W + 28 * 10], 0.0f);
    EXPECT_EQ(values[(long(49) * 15 + 14) * W + 499], 0.0f);
    double lo, hi;
    computeAIRSminmax(values, W * 750, &lo, &hi);
    EXPECT_GT(lo, 0.0);  // neither 0 nor -9999 enter the range
    std::free(values);
    const float none[3] = {0.0f, -9999.0f, 0.0f};
    computeAIRSminmax(none, 3, &lo, &hi);
    EXPECT_EQ(lo, 1e99);
    EXPECT_EQ(hi, -1e99);
}

TEST_F(AirsLayout, PointerPicksTheChannelOfItsCell) {
    AIRS.cell_width = 10;
    AIRS.cell_height = 15;
    const struct {
        int x, y, channel, row, column;
    } cases[] = {
        {75, 35 + 22, 57, 1, 7},
        {0, 35, 0, 0, 0},
        {5, 25, 0, 0, 0},          // less than a cell over the read-out strip: row 0
        {5, 10, -1, 0, 0},         // a cell height above it: none
        {275, 35 + 47 * 15 + 14, 2377, 47, 27},
        {285, 35 + 47 * 15, -1, 0, 0},  // beyond the last channel
        {505, 40, -1, 0, 0},            // right of the 50 x 50 grid
        {5, 35 + 750, -1, 0, 0},        // below it
    };
    for (const auto &c : cases) {
        int r = -5, q = -5;
        const int k = gryvane::airs_mosaic_cell_at(c.x, c.y, &r, &q);
        EXPECT_EQ(k, c.channel) << c.x << "," << c.y;
        if (k >= 0) {
            EXPECT_EQ(r, c.row);
            EXPECT_EQ(q, c.column);
        }
    }
    EXPECT_EQ(gryvane::airs_mosaic_readout_text(57),
              "band:   58 of 2378 (663.440 cm-1)" + std::string(39, ' '));
}

TEST_F(AirsLayout, ZoomScaleFitsTheWholeGranule) {
    gryvane::AirsZoomLayout l;
    ASSERT_TRUE(gryvane::airs_zoom_layout(350, 488, 90, 135, &l));
    EXPECT_EQ(l.scale, float(135) / float(488));
    EXPECT_EQ(l.W, 350);
    EXPECT_EQ(l.H, 488);
    EXPECT_EQ(l.w, 325);
    // Wide windows take the height ratio, tall ones the width ratio.
    ASSERT_TRUE(gryvane::airs_zoom_layout(1000, 100, 90, 135, &l));
    EXPECT_EQ(l.scale, float(135) / float(100));
    ASSERT_TRUE(gryvane::airs_zoom_layout(112, 1000, 90, 135, &l));
    EXPECT_EQ(l.scale, float(90) / float(100));
    EXPECT_EQ(l.w, 100);
    EXPECT_EQ(l.H, 150);
    // Nine pixels or less either way: no picture.
    EXPECT_FALSE(gryvane::airs_zoom_layout(15, 488, 90, 135, &l));
    EXPECT_FALSE(gryvane::airs_zoom_layout(350, 9, 90, 135, &l));
}

TEST_F(AirsLayout, ZoomPictureSamplesOneChannelWithItsBarAndMarks) {
    load_fixture_cube(135, 90, 3);
    gryvane::AirsZoomLayout l;
    ASSERT_TRUE(gryvane::airs_zoom_layout(350, 488, 90, 135, &l));
    float *values = gryvane::airs_zoom_values(l, 1);
    ASSERT_NE(values, nullptr);
    const float s = l.scale;
    // Nearest sampling; the last row maps past the last scan line and stays -9999, as do
    // the columns past the last footprint.
    const int row = int(float(100) * s + 0.5f), col = int(float(200) * s + 0.5f);
    EXPECT_EQ(values[100 * 350 + 200], AIRS.cube[(long(row) * 90 + col) * 3 + 1]);
    EXPECT_EQ(values[487 * 350 + 10], -9999.0f);
    EXPECT_EQ(values[10 * 350 + 340], -9999.0f);
    std::free(values);

    std::vector<uint8_t> bytes(size_t(350) * 488, 7);
    AIRS_PLOT.selection_mask = static_cast<uint8_t *>(std::calloc(135 * 90, 1));
    AIRS_PLOT.selection_mask[long(row) * 90 + col] = 1;
    uint16_t *pic = gryvane::airs_zoom_picture(bytes.data(), l);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic[100 * 350 + 200], 260);
    EXPECT_EQ(pic[100 * 350 + 201 + 5], 7);
    // The bar fills columns 325 to 349: 255 at the top falling toward 0.
    EXPECT_EQ(pic[0 * 350 + 325], 255);
    EXPECT_EQ(pic[0 * 350 + 349], 255);
    EXPECT_EQ(pic[487 * 350 + 340], 255 - int(487.0f * (255.0f / 488.0f) + 0.5f));
    EXPECT_EQ(pic[487 * 350 + 340], 1);
    EXPECT_EQ(pic[244 * 350 + 324], 7);
    EXPECT_LT(pic[244 * 350 + 325], 129);
    std::free(pic);
}

}  // namespace
