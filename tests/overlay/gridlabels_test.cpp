// Latitude and longitude labels: automatic meridian and parallel, label sequences, and the
// texts drawn at the projected pixels.
#include <cmath>
#include <limits>

#include "legend_fixture.h"

using namespace legend_test;

namespace {

GridLabelAdding record(float lo, float hi, float step) {
    GridLabelAdding a{};
    a.line_position = 8421;
    a.range_min = lo;
    a.range_max = hi;
    a.step = step;
    a.reference = 8421;
    a.label_step = 1;
    a.text_background = 1;
    a.size_factor = 1;
    a.font_name = "Courb.ttf";
    a.number_format = "%.1f";
    return a;
}

}  // namespace

TEST_F(LegendTest, CrossLinePositions) {
    struct Row {
        int flag;
        double a, b, expected;
    };
    const Row rows[] = {
        {0, 2.5, 30.2, 28},    {1, 40.3, 47.9, 41},   {1, 2.5, 30.2, 4},
        {0, 40.3, 47.9, 46},   {1, 10.35, 12.8, 10.6}, {0, 10.3, 12.85, 12.6},
        {1, 10.312, 10.8, 10.385}, {1, 10.0, 10.0, 10.0},  // no candidate: the middle
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.a);
        double out = -1;
        get_cross(&out, r.flag, r.a, r.b);
        EXPECT_NEAR(out, r.expected, 1e-9);
    }
    double out = 0;
    get_cross(&out, 1, std::numeric_limits<double>::quiet_NaN(), 3);
    get_cross(&out, 0, 1e17, 1e17 + 0.5);  // no endless walk
}

TEST_F(LegendTest, LabelSequences) {
    using gryvane::legend::grid_label_plan;
    GEOMETRY.latMin = 33.4, GEOMETRY.latMax = 47.9;
    GEOMETRY.lonMin = 2.5, GEOMETRY.lonMax = 30.2;
    // Automatic range and step, automatic meridian just inside the eastern edge.
    auto plan = grid_label_plan(record(0, 0, 0), true);
    ASSERT_EQ(plan.values.size(), 9u);
    EXPECT_EQ(plan.values.front(), 32);
    EXPECT_EQ(plan.values.back(), 48);
    EXPECT_EQ(plan.line_position, 28);
    // Longitude labels: automatic parallel over the latitudes, flag 1.
    plan = grid_label_plan(record(0, 0, 0), false);
    EXPECT_EQ(plan.line_position, 35);  // 33.4..47.9 is wider than 10
    EXPECT_EQ(plan.values.front(), 2);
    // The user's box comes first.
    USERGEOMETRY.latMin = 10.3, USERGEOMETRY.latMax = 12.8;
    plan = grid_label_plan(record(0, 0, 0), true);
    EXPECT_EQ(plan.values.front(), 10);
    EXPECT_NEAR(plan.values[1], 10.2, 1e-9);
    EXPECT_NEAR(plan.values.back(), 13, 0.2 + 1e-9);
    // A given range, sorted; a step left 0 becomes 2.
    GridLabelAdding a = record(20, 10, 0);
    a.line_position = 5;
    plan = grid_label_plan(a, true);
    EXPECT_EQ(plan.values, (std::vector<double>{10, 12, 14, 16, 18, 20}));
    EXPECT_EQ(plan.line_position, 5);
    // Reference 2, step 5: the whole globe.
    a = record(0, 10, 5);
    a.reference = 2;
    plan = grid_label_plan(a, true);
    ASSERT_EQ(plan.values.size(), 38u);
    EXPECT_EQ(plan.values.front(), -93);
    EXPECT_EQ(plan.values.back(), 92);
    // Label step 3: the 1st, 4th, 7th ... lines; 0 counts as 1.
    a = record(1, 10, 1);
    a.label_step = 3;
    EXPECT_EQ(grid_label_plan(a, true).values, (std::vector<double>{1, 4, 7, 10}));
    a.label_step = 0;
    EXPECT_EQ(grid_label_plan(a, true).values.size(), 10u);
    // Steps that are not a positive number skip the record.
    for (float step : {std::numeric_limits<float>::quiet_NaN(), -1.0f,
                       std::numeric_limits<float>::infinity()}) {
        a = record(1, 10, step);
        EXPECT_TRUE(grid_label_plan(a, true).values.empty()) << step;
    }
    // At most 10,000 labels.
    a = record(-90, 90, 1e-5f);
    EXPECT_EQ(grid_label_plan(a, true).values.size(), 10000u);
}

TEST_F(LegendTest, TablesHoldFourRecords) {
    for (int i = 0; i < 4; i++) {
        GridLabelAdding *a = gryvane::legend::next_grid_label_adding(true);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->reference, 8421.0f);
        a->step = 1;
    }
    EXPECT_EQ(gryvane::legend::next_grid_label_adding(true), nullptr);
    EXPECT_NE(gryvane::legend::next_grid_label_adding(false), nullptr);
}

TEST_F(LegendTest, LabelsAreDrawnAtTheProjectedPixel) {
    // The linear grid: lon 0..10, lat 40..50 on 100 x 100 pixels.
    paramsTO.code = 28;
    TOWOMOD.requestedBox[0] = 0, TOWOMOD.requestedBox[1] = 10;
    TOWOMOD.requestedBox[2] = 40, TOWOMOD.requestedBox[3] = 50;
    TOWOMOD.imageWidth = TOWOMOD.imageHeight = 100;
    TOWOMOD.xScale = TOWOMOD.yScale = 0.1;
    GridLabelAdding *a = gryvane::legend::next_grid_label_adding(true);
    *a = record(45, 45.5, 1);
    a->line_position = 5;
    Rgb im(100, 100);
    insert_addings(1, im.buf(), nullptr, nullptr, 100, 100);
    int x, y;
    modimage_to_screen(5, 45, &x, &y);
    Rgb expected(100, 100);
    ASSERT_EQ(draw_text_onrgbarray(1, x, y, 1, 0, 0, "Courb.ttf", 1, 0, 0, "45.0", 100, 100,
                                   expected.buf(), nullptr, nullptr, -1, 0),
              1);
    EXPECT_EQ(im.data, expected.data);
    const std::vector<int> white = im.extent(255, 255, 255);
    EXPECT_EQ(white[0], x);
    EXPECT_EQ(white[1], y);
    // Nothing without a first buffer.
    insert_addings(1, nullptr, nullptr, nullptr, 100, 100);
}

TEST_F(LegendTest, LabelsOnTheUnprojectedSwath) {
    // A 10 x 10 geolocation grid: latitude 50 falling by 0.1 a row, longitude 0 rising by
    // 0.1 a column; the 100 x 100 output shows it mirrored, 10 pixels a cell.
    std::vector<float> lat(100), lon(100);
    for (int r = 0; r < 10; r++)
        for (int c = 0; c < 10; c++) lat[size_t(r * 10 + c)] = 50 - 0.1f * r, lon[size_t(r * 10 + c)] = 0.1f * c;
    paramsTO.code = 30;
    GEOMETRY.gridParams.code = -1;
    ATMCOR.workLat = lat.data(), ATMCOR.workLon = lon.data();
    ATMCOR.workGeoWidth = ATMCOR.workGeoHeight = 10;
    ATMCOR.fileGeoWidth = ATMCOR.fileGeoHeight = 10;
    TOWOMOD.imageWidth = TOWOMOD.imageHeight = 100;
    USERGEOMETRY.zoomCol0 = 2, USERGEOMETRY.zoomRow0 = 1;
    USERGEOMETRY.zoomWidth = USERGEOMETRY.zoomHeight = 0;
    GridLabelAdding *a = gryvane::legend::next_grid_label_adding(true);
    *a = record(49.55f, 49.56f, 1);
    a->line_position = 0.55f;
    a->number_format = "%.2f";
    Rgb im(100, 100);
    insert_addings(1, im.buf(), nullptr, nullptr, 100, 100);
    // Cell (row 4, column 5), zoom origin (2, 1): x' = 50 - 20, y' = 40 - 10, mirrored.
    Rgb expected(100, 100);
    ASSERT_EQ(draw_text_onrgbarray(1, 69, 69, 1, 0, 0, "Courb.ttf", 1, 0, 0, "49.55", 100, 100,
                                   expected.buf(), nullptr, nullptr, -1, 0),
              1);
    EXPECT_EQ(im.data, expected.data);
    // A point outside the swath has no pixel.
    a->line_position = 30;
    Rgb none(100, 100);
    insert_addings(1, none.buf(), nullptr, nullptr, 100, 100);
    EXPECT_EQ(none.extent(7, 7, 7), std::vector<int>({0, 0, 99, 99}));
    ATMCOR.workLat = ATMCOR.workLon = nullptr;
    ATMCOR.workGeoWidth = ATMCOR.workGeoHeight = ATMCOR.fileGeoWidth = ATMCOR.fileGeoHeight = 0;
    USERGEOMETRY.zoomCol0 = USERGEOMETRY.zoomRow0 = 0;
}
