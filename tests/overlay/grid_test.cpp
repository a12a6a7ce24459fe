// The latitude/longitude grid on the linear output: automatic bounds and steps, line
// counts and the pixels drawn.
#include <cmath>
#include <limits>

#include "overlay/map_drawing.h"
#include "overlay_fixture.h"

using namespace gryvane_test;
using namespace overlay_test;

namespace {

class OverlayGrid : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        GEOMETRY.latMin = 41.3, GEOMETRY.latMax = 47.8;
        GEOMETRY.lonMin = 3.1, GEOMETRY.lonMax = 12.4;
        set_output_box(2, 14, 40, 50, 120, 100);
        ADDINGS.grid_on = 1;  // Blue
    }
    // Pixels written into the blue plane of a three-plane image.
    static std::set<Pixel> draw() {
        auto r = image(120, 100), g = image(120, 100), b = image(120, 100);
        insert_map_drawings(0, r.data(), g.data(), b.data(), 120, 100);
        std::set<Pixel> out;
        for (const auto &[p, v] : written(b, 120)) {
            EXPECT_EQ(v, 255);
            out.insert(p);
        }
        EXPECT_EQ(written(r, 120).size(), out.size());
        return out;
    }
};

TEST_F(OverlayGrid, AutomaticGridOfTheGranuleBox) {
    // 8 parallels 41..48 every degree (span 6.5), 11 meridians 3..13 (span 9.3).
    std::set<Pixel> want;
    const int top = screen(3, 48).second, bottom = screen(3, 41).second;
    const int left = screen(3, 41).first, right = screen(13, 41).first;
    EXPECT_EQ(top, 19);
    EXPECT_EQ(bottom, 89);
    for (int lon = 3; lon <= 13; lon++)
        for (int y = top; y <= bottom; y++) want.insert({screen(lon, 41).first, y});
    for (int lat = 41; lat <= 48; lat++)
        for (int x = left; x <= right; x++) want.insert({x, screen(3, lat).second});
    EXPECT_EQ(draw(), want);
    // The requested box wins over the granule's.
    USERGEOMETRY.lonMin = 5, USERGEOMETRY.lonMax = 5.8;
    const std::set<Pixel> narrow = draw();
    std::set<int> columns;
    for (const Pixel &p : narrow)
        if (p.second == screen(0, 44.5).second) columns.insert(p.first);
    EXPECT_EQ(*columns.begin(), screen(5, 0).first);
    EXPECT_EQ(*columns.rbegin(), screen(6, 0).first);
}

TEST_F(OverlayGrid, BoundAndStepRule) {
    struct Case {
        double min, max, step, wantMin, wantMax, wantStep;
    };
    const Case cases[] = {
        {33.4, 47.9, 0, 32, 48, 2},      // span above 10
        {-12.7, 5, 0, -12, 6, 2},        // truncation toward zero
        {3.1, 12.4, 0, 3, 13, 1},        // 5 to 10
        {41.3, 47.8, 0, 41, 48, 1},
        {10.3, 12.8, 0, 10, 13, 0.2},    // 1 to 5
        {10, 10.5, 0, 10, 11, 0.05},     // up to 1
        {10, 10, 0, 10, 11, 0.05},
        {3.1, 40, 5, 2, 42, 5},          // a user step is kept
    };
    for (const Case &c : cases) {
        double mn = c.min, mx = c.max, st = c.step;
        get_boundandstep(&mn, &mx, &st);
        EXPECT_DOUBLE_EQ(mn, c.wantMin) << c.min << ".." << c.max;
        EXPECT_DOUBLE_EQ(mx, c.wantMax) << c.min << ".." << c.max;
        EXPECT_DOUBLE_EQ(st, c.wantStep) << c.min << ".." << c.max;
    }
    // Requested box 20..45 on a granule of 25..40: 14 parallels, 20 to 46 every 2.
    double mn = 0, mx = 0, st = 0;
    gryvane::overlay::grid_axis(&mn, &mx, &st, 20, 45, 25, 40);
    EXPECT_EQ(gryvane::overlay::grid_line_count(mn, mx, st, 255), 14);
}

TEST_F(OverlayGrid, LineCountsOutsideTheCapacityDrawNothing) {
    using gryvane::overlay::grid_line_count;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(grid_line_count(-180, 180, 30, 1023), 13);
    EXPECT_EQ(grid_line_count(10, 0, -1, 1023), 11);  // runs downward
    EXPECT_EQ(grid_line_count(0, 1023, 1, 1023), 0);  // 1024 lines
    EXPECT_EQ(grid_line_count(0, 10, 0, 1023), 0);    // step 0
    EXPECT_EQ(grid_line_count(0, 10, -1, 1023), 0);   // wrong sign
    EXPECT_EQ(grid_line_count(nan, 10, 1, 1023), 0);
    EXPECT_EQ(grid_line_count(0, 10, nan, 1023), 0);
    struct Bounds {
        double latMin, latMax, latStep, lonMin, lonMax, lonStep;
    };
    const Bounds nothing[] = {
        {40, 50, 0, 2, 14, 0},
        {nan, 50, 1, nan, 14, 1},
        {40, 50, 0, 0, 10.23, 0.01},  // 1024 meridians: none
        {40, 50, -1, 2, 14, -2},
    };
    for (const Bounds &b : nothing) {
        ADDINGS.lat_min = b.latMin, ADDINGS.lat_max = b.latMax, ADDINGS.lat_step = b.latStep;
        ADDINGS.lon_min = b.lonMin, ADDINGS.lon_max = b.lonMax, ADDINGS.lon_step = b.lonStep;
        EXPECT_TRUE(draw().empty()) << b.lonStep;
    }
}

TEST_F(OverlayGrid, ChordsEndingOnRowOrColumnZeroAreNotDrawn) {
    // Meridian at the west edge: every chord ends in column 0.
    ADDINGS.lon_min = 2, ADDINGS.lon_max = 3, ADDINGS.lon_step = 1;
    ADDINGS.lat_min = 40, ADDINGS.lat_max = 50, ADDINGS.lat_step = 0;
    std::set<int> columns;
    for (const Pixel &p : draw()) columns.insert(p.first);
    EXPECT_EQ(columns, std::set<int>{screen(3, 45).first});
}

TEST_F(OverlayGrid, ParallelsBreakAtLongJumpsMeridiansDoNot) {
    // Output over 360 degrees on 120 pixels: the column limit is trunc(2 x 120 / 360) = 0,
    // so no parallel chord is short enough; meridians are drawn all the same.
    set_output_box(-180, 180, -90, 90, 120, 100);
    ADDINGS.lat_min = -60, ADDINGS.lat_max = 60, ADDINGS.lat_step = 30;
    ADDINGS.lon_min = -120, ADDINGS.lon_max = 120, ADDINGS.lon_step = 60;
    std::set<int> rows, columns;
    for (const Pixel &p : draw()) rows.insert(p.second), columns.insert(p.first);
    EXPECT_EQ(columns.size(), 5u);
    EXPECT_GT(rows.size(), 50u);
}

}  // namespace
