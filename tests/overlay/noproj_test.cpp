// Overlays on unprojected swaths: the geolocation cache, the cell search and the pixels.
#include <cstdlib>
#include <cstring>

#include "hdf/hdf.h"
#include "overlay_fixture.h"

using namespace gryvane_test;
using namespace overlay_test;

namespace {

// A regular geolocation grid: latitude lat0 - step i down the rows, longitude lon0 + step j.
struct RegularGrid {
    int width, height;
    std::vector<float> lat, lon;
    RegularGrid(int w, int h, double lat0, double lon0, double step) : width(w), height(h) {
        lat.resize(size_t(w) * h);
        lon.resize(size_t(w) * h);
        for (int i = 0; i < h; i++)
            for (int j = 0; j < w; j++) {
                lat[size_t(i) * w + j] = float(lat0 - step * i);
                lon[size_t(i) * w + j] = float(lon0 + step * j);
            }
    }
};

class OverlaySwath : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        paramsTO.code = 30;
        MISC_OPTIONS.noProjectionMaps = 1;
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", "/data/granule.hdf");
        use(grid);
        // Output 240 x 200: two pixels a grid cell.
        TOWOMOD.imageWidth = 240, TOWOMOD.imageHeight = 200;
    }
    // The swath and its geolocation have the same size: the arrays are borrowed.
    void use(RegularGrid &g) {
        ATMCOR.workLat = g.lat.data(), ATMCOR.workLon = g.lon.data();
        ATMCOR.workGeoWidth = g.width, ATMCOR.workGeoHeight = g.height;
        TOWOMOD.dataWidth = g.width, TOWOMOD.dataHeight = g.height;
        GEOMETRY.latMin = g.lat.back(), GEOMETRY.latMax = g.lat.front();
        GEOMETRY.lonMin = g.lon.front(), GEOMETRY.lonMax = g.lon.back();
    }
    std::map<Pixel, int> draw_index() {
        auto index = image(240, 200);
        insert_map_drawings(0, index.data(), nullptr, nullptr, 240, 200);
        return written(index, 240);
    }
    RegularGrid grid{120, 100, 50, 0, 0.1};
};

TEST_F(OverlaySwath, CoastOnTheSwathFollowsTheGeolocationCells) {
    ADDINGS.coast_on = 1;
    // (1.05 E, 45.05 N) lies in cell (49, 10): pixel (20, 98); the next point, in cell
    // (49, 11), joins it at (22, 98). The point between them is off the granule: skipped
    // with the pen kept.
    write_map("KVWORLD_MAP", {krv_point(1.05, 45.05), krv_point(30, 45.05), krv_point(1.15, 45.05)});
    int row = 0, column = 0;
    ASSERT_EQ(check_latbox1km(&row, &column, -1, 1.05, 45.05), 0);  // no cache yet
    const auto w = draw_index();
    EXPECT_EQ(w, (std::map<Pixel, int>{{{20, 98}, 4}, {{21, 98}, 4}, {{22, 98}, 4}}));
    EXPECT_EQ(ATMCOR2.borrowed, 1);
    EXPECT_EQ(ATMCOR2.latitude, grid.lat.data());
    ASSERT_EQ(check_latbox1km(&row, &column, -1, 1.05, 45.05), 1);
    EXPECT_EQ(row, 49);
    EXPECT_EQ(column, 10);
    // Switched off, code 30 draws nothing at all.
    MISC_OPTIONS.noProjectionMaps = 0;
    EXPECT_TRUE(draw_index().empty());
}

TEST_F(OverlaySwath, JumpsBeyondTenPixelsStartANewLine) {
    ADDINGS.coast_on = 1;
    // 1000-pixel swath images still have a limit of 10; here 240 / 5 = 48 is cut to 10.
    write_map("KVWORLD_MAP", {krv_point(1.05, 45.05), krv_point(1.45, 45.05),   // 8 px: drawn
                              krv_point(2.05, 45.05),   // 12 px: pen lifted, point dropped
                              krv_point(2.15, 45.05), krv_point(2.25, 45.05)});  // a new line
    const auto w = draw_index();
    std::set<Pixel> got;
    for (const auto &e : w) got.insert(e.first);
    std::set<Pixel> want;
    for (int x = 20; x <= 28; x++) want.insert({x, 98});
    for (int x = 42; x <= 44; x++) want.insert({x, 98});
    EXPECT_EQ(got, want);
}

TEST_F(OverlaySwath, CellSearchModes) {
    RegularGrid big(200, 180, 60, -10, 0.1);
    use(big);
    ADDINGS.coast_on = 1;
    write_map("KVWORLD_MAP", {krv_point(0, 0)});
    draw_index();  // builds the cache
    ASSERT_EQ(ATMCOR2.width, 200);
    // Whole-grid search: points in every quadrant, at block seams and at the far edges.
    struct Case {
        int row, column;
    };
    const Case cells[] = {{0, 0},   {10, 120}, {44, 49},  {45, 50},  {89, 99},  {90, 100},
                          {100, 5}, {150, 150}, {178, 198}, {60, 175}, {130, 70}, {0, 198}};
    for (const Case &c : cells) {
        const double lon = -10 + 0.1 * c.column + 0.05, lat = 60 - 0.1 * c.row - 0.05;
        int row = 0, column = 0;
        EXPECT_EQ(check_latbox1km(&row, &column, -1, lon, lat), 1) << c.row << "," << c.column;
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
        // From a neighbour, mode 0 finds it without scanning; mode 8 within its window.
        row = c.row + (c.row < 178 ? 1 : -1), column = c.column;
        EXPECT_EQ(check_latbox1km(&row, &column, 0, lon, lat), 1);
        EXPECT_EQ(row, c.row);
        row = c.row + (c.row < 170 ? 7 : -7), column = c.column + (c.column < 190 ? 4 : -4);
        EXPECT_EQ(check_latbox1km(&row, &column, 8, lon, lat), 1);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
    // Outside the grid: not found, position unchanged.
    int row = 3, column = 4;
    EXPECT_EQ(check_latbox1km(&row, &column, -1, 50, 50), 0);
    EXPECT_EQ(check_latbox1km(&row, &column, 0, 50, 50), 0);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(column, 4);
}

TEST_F(OverlaySwath, SmallGridsAreClippedOrSkipped) {
    RegularGrid small(20, 20, 50, 0, 0.1);
    use(small);
    ADDINGS.coast_on = 1;
    write_map("KVWORLD_MAP", {krv_point(0.55, 49.45), krv_point(0.65, 49.45)});
    TOWOMOD.imageWidth = 40, TOWOMOD.imageHeight = 40;
    auto index = image(40, 40);
    insert_map_drawings(0, index.data(), nullptr, nullptr, 40, 40);
    EXPECT_EQ(written(index, 40).size(), 3u);  // (10, 10) to (12, 10)
    for (int i = 0; i < 19; i += 3)
        for (int j = 0; j < 19; j += 2) {
            int row = 0, column = 0;
            EXPECT_EQ(check_latbox1km(&row, &column, -1, 0.1 * j + 0.05, 50 - 0.1 * i - 0.05), 1);
            EXPECT_EQ(row, i);
            EXPECT_EQ(column, j);
        }
    // Below 2 x 2 nothing is searched and nothing drawn.
    RegularGrid line(1, 30, 50, 0, 0.1);
    use(line);
    auto none = image(40, 40);
    insert_map_drawings(0, none.data(), nullptr, nullptr, 40, 40);
    EXPECT_TRUE(written(none, 40).empty());
    EXPECT_EQ(ATMCOR2.latitude, nullptr);
    // No geolocation at all: skipped silently.
    ATMCOR.workLat = ATMCOR.workLon = nullptr;
    ATMCOR.workGeoWidth = ATMCOR.workGeoHeight = 0;
    testing::internal::CaptureStdout();
    insert_map_drawings(0, none.data(), nullptr, nullptr, 40, 40);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(written(none, 40).empty());
}

TEST_F(OverlaySwath, ReplacedGeolocationRebuildsTheCache) {
    ADDINGS.coast_on = 1;
    write_map("KVWORLD_MAP", {krv_point(1.05, 45.05), krv_point(1.15, 45.05)});
    draw_index();
    ASSERT_EQ(ATMCOR2.latitude, grid.lat.data());
    // The granule model replaces its arrays under the same file name (the old ones freed):
    // the cache must not keep them.
    auto *moved = new RegularGrid(120, 100, 50.5, 0, 0.1);
    grid.lat.assign(grid.lat.size(), 0.0f);
    grid.lat.shrink_to_fit();
    grid = RegularGrid(1, 1, 0, 0, 0);
    use(*moved);
    const auto w = draw_index();
    EXPECT_EQ(ATMCOR2.latitude, moved->lat.data());
    // 45.05 N now lies in row 54: pixel row 108.
    EXPECT_EQ(w.count({20, 108}), 1u);
    clear_ATMCOR2();
    ATMCOR.workLat = ATMCOR.workLon = nullptr;
    delete moved;
    // Another file rebuilds as well.
    RegularGrid again(120, 100, 50, 0, 0.1);
    use(again);
    draw_index();
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", "/data/other.hdf");
    draw_index();
    EXPECT_STREQ(ATMCOR2.fileName, "/data/other.hdf");
}

TEST_F(OverlaySwath, GridOnTheSwath) {
    // Geolocation offset by half a step, so that whole degrees fall inside cells.
    RegularGrid shifted(120, 100, 50, -0.05, 0.1);
    use(shifted);
    ADDINGS.grid_on = 1;
    ADDINGS.lon_min = 1, ADDINGS.lon_max = 2, ADDINGS.lon_step = 1;
    ADDINGS.lat_min = 40.5, ADDINGS.lat_max = 49.5, ADDINGS.lat_step = 0;  // no parallel
    auto r = image(240, 200), g = image(240, 200), b = image(240, 200);
    insert_map_drawings(0, r.data(), g.data(), b.data(), 240, 200);
    std::map<int, int> perColumn;
    for (const auto &[p, v] : written(b, 240)) {
        EXPECT_EQ(v, 255);
        perColumn[p.first]++;
    }
    // Meridian 1 E lies in cell column 10 (x 20), 2 E in column 20 (x 40).
    ASSERT_EQ(perColumn.size(), 2u);
    EXPECT_GT(perColumn[20], 150);
    EXPECT_GT(perColumn[40], 150);
}

}  // namespace
