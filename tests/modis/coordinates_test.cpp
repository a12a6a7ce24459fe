// Window-pixel conversions of the MODIS window: linear grid, map projections, POLDER grid,
// unprojected swath, the zoom's swath window and the user box check.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "granule_fixture.h"
#include "modis/modis.h"
#include "proj/proj.h"

using modis_test::GranuleTest;

namespace {

// Checks the conversions between window pixels and positions in both directions, on linear,
// projected, POLDER and unprojected output. The conversions take the projection code from paramsTO
// and the scales, extents and image size from TOWOMOD, so a test fills these globals first, partly
// through linear and sinusoidal, and then converts. Where an inverse exists, a point is sent there
// and back. The last test turns a user box into a swath window by way of USERGEOMETRY. The fixture
// clears the last zoom and the picture size before a test and restores the projection after it.
class Coordinates : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        LASTENTRY = LastZoomEntry{};
        BIGPREV.width = BIGPREV.height = 0;
    }
    void TearDown() override {
        paramsTO = default_projection_params();
        GranuleTest::TearDown();
    }
    // Linear grid of a box with degrees per pixel dx, dy and H rows.
    static void linear(double lon0, double lat0, double dx, double dy, int W, int H) {
        // Code 28 selects the linear grid in the conversions.
        paramsTO.code = 28;
        TOWOMOD.requestedBox[0] = lon0, TOWOMOD.requestedBox[2] = lat0;
        // W nodes span W - 1 steps, so the upper bounds are the last nodes themselves: 11 nodes of
        // 1 degree from 30 end at 40.
        TOWOMOD.requestedBox[1] = lon0 + dx * (W - 1), TOWOMOD.requestedBox[3] = lat0 + dy * (H - 1);
        // On the linear grid the scales are degrees per pixel; for the map projection below they
        // are the inverse kind, pixels per projected unit.
        TOWOMOD.xScale = dx, TOWOMOD.yScale = dy;
        TOWOMOD.imageWidth = W, TOWOMOD.imageHeight = H;
    }
    // Sinusoidal output over a box, W x H pixels, the output area equal to the extent.
    static void sinusoidal(int W, int H, double lonMin, double lonMax, double latMin,
                           double latMax) {
        ProjectionParams p = default_projection_params();
        p.code = 21;
        p.centreLon = 0, p.centreLat = 0;
        paramsTO = p;
        // The projection has to be set up before TOPROJECT is called, and TOPROJECT takes radians,
        // hence the PI180 factors.
        init_projection(paramsTO);
        double x0, x1, y0, y1;
        TOPROJECT(lonMin * PI180, latMin * PI180, &x0, &y0);
        TOPROJECT(lonMax * PI180, latMax * PI180, &x1, &y1);
        ReprojectionState &t = TOWOMOD;
        // The extents are ordered Y min, Y max, X min, X max, and entries 4 to 7 repeat entries 0
        // to 3 because area and extent are the same here.
        t.extents[0] = t.extents[4] = y0, t.extents[1] = t.extents[5] = y1;
        t.extents[2] = t.extents[6] = x0, t.extents[3] = t.extents[7] = x1;
        t.xScale = W / (x1 - x0), t.yScale = H / (y1 - y0);
        t.imageWidth = W, t.imageHeight = H;
        t.workBox[0] = lonMin, t.workBox[1] = lonMax, t.workBox[2] = latMin, t.workBox[3] = latMax;
    }
};

TEST_F(Coordinates, LinearRoundingAndTruncationTowardZero) {
    linear(30, 10, 1, 1, 11, 11);
    const struct {
        double lon;
        int x;
    } cases[] = {{30.5, 0}, {30.6, 1}, {28.61, 0}, {28.59, -1}, {40.0, 10}};
    for (const auto &c : cases) {
        int x = 7, y = 7;
        modimage_to_screen(c.lon, 15, &x, &y);
        EXPECT_EQ(x, c.x) << c.lon;
        EXPECT_EQ(y, 5) << c.lon;
    }
    double lon = 0, lat = 0;
    // Row 0 is the top of the image, so it has the highest latitude, 10 + 10 = 20.
    screen_to_modimage(3, 0, &lon, &lat);
    EXPECT_DOUBLE_EQ(lon, 33);
    EXPECT_DOUBLE_EQ(lat, 20);
}

// The linear grid puts its nodes on pixel centres, row 0 of the grid on the south edge:
// the data of the top node row is image row 0, and an overlay at its latitude lands there.
TEST_F(Coordinates, OverlayPointsLandOnTheirDataPixelOnTheLinearGrid) {
    TOWOMOD.requestedBox[0] = 30, TOWOMOD.requestedBox[1] = 40;
    TOWOMOD.requestedBox[2] = 10, TOWOMOD.requestedBox[3] = 20;
    TOWOMOD.workBox[0] = 30, TOWOMOD.workBox[1] = 40, TOWOMOD.workBox[2] = 10, TOWOMOD.workBox[3] = 20;
    TOWOMOD.requestedWidth = 21, TOWOMOD.requestedHeight = 11;
    TOWOMOD.dataWidth = TOWOMOD.dataHeight = 10;
    // The image size and the INDEXCOMP cells used below are not set by hand; they come from this
    // call, so it has to succeed first.
    ASSERT_EQ(gryvane::linear_output_grid(), 1);
    paramsTO.code = 28;
    const int H = TOWOMOD.imageHeight;
    ASSERT_EQ(H, 11);
    ASSERT_EQ(TOWOMOD.placement[2], 0);
    // With 11 rows, grid rows 0, 3 and 10 go to image rows 10, 7 and 0, which covers both edges
    // and an inner row.
    for (int r : {0, 3, 10}) {
        // Grid row r (latitude lat0 + r dy) is image row H - 1 - r.
        const double lat = INDEXCOMP.latMin + r * INDEXCOMP.latCell;
        const double lon = INDEXCOMP.lonMin + 4 * INDEXCOMP.lonCell;
        // The start value -9 is no valid answer, so a conversion that writes nothing fails the
        // checks.
        int x = -9, y = -9;
        modimage_to_screen(lon, lat, &x, &y);
        EXPECT_EQ(y, H - 1 - r) << r;
        EXPECT_EQ(x, 4) << r;
        double lo = 0, la = 0;
        screen_to_modimage(x, y, &lo, &la);
        EXPECT_NEAR(la, lat, 1e-9);
        EXPECT_NEAR(lo, lon, 1e-9);
    }
}

TEST_F(Coordinates, MapProjectionPixelCentresRoundTripAndAlignWithTheGrid) {
    sinusoidal(100, 80, 10, 20, 40, 48);
    // Output row y holds the grid row counted from the bottom H - 1 - y, at Y = Ya + r / dy.
    const ReprojectionState &t = TOWOMOD;
    for (int y : {0, 17, 79})
        for (int x : {0, 33, 99}) {
            double lon = 0, lat = 0;
            modimage_to_latlon(x, y, &lon, &lat);
            double X = 0, Y = 0;
            TOPROJECT(lon * PI180, lat * PI180, &X, &Y);
            // Projecting the position again gives the distance from the bottom in rows: 79 for y =
            // 0 and 0 for y = 79.
            EXPECT_NEAR((Y - t.extents[4]) * t.yScale, t.imageHeight - 1 - y, 1e-6);
            int px = -9, py = -9;
            EXPECT_EQ(modimage_to_screen2(lon, lat, &px, &py), 0);
            EXPECT_EQ(px, x);
            EXPECT_EQ(py, y);
            double lo2 = 0, la2 = 0;
            // For a projected picture the general conversion has to give the same position as
            // modimage_to_latlon.
            screen_to_image_latlon(x, y, &lo2, &la2);
            EXPECT_DOUBLE_EQ(lo2, lon);
            EXPECT_DOUBLE_EQ(la2, lat);
        }
}

TEST_F(Coordinates, RejectedPointsAndRectanglesOffTheEarth) {
    ProjectionParams p = default_projection_params();
    p.code = 17;  // orthographic centred on 0, 0: the far side has no image
    p.centreLon = 0, p.centreLat = 0;
    paramsTO = p;
    init_projection(paramsTO);
    ReprojectionState &t = TOWOMOD;
    t.imageWidth = t.imageHeight = 100;
    // At 1e-5 pixels per metre the 100 pixels cover 1e7 m starting at 2e7 m, far outside a disc of
    // about 6.4e6 m radius, so no pixel has a position.
    t.xScale = t.yScale = 1e-5;
    t.extents[0] = t.extents[4] = 2.0e7, t.extents[2] = t.extents[6] = 2.0e7;  // off the disc
    t.workBox[0] = -5, t.workBox[1] = 5, t.workBox[2] = -3, t.workBox[3] = 3;
    BIGPREV.width = 100, BIGPREV.height = 100;
    int x = 0, y = 0;
    EXPECT_NE(modimage_to_screen2(170, 0, &x, &y), 0);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    // The start value 5 shows that a pixel off the Earth is answered with 0, 0 and does not keep
    // the old values.
    double lon = 5, lat = 5;
    modimage_to_latlon(10, 10, &lon, &lat);
    EXPECT_EQ(lon, 0);
    EXPECT_EQ(lat, 0);
    // Corners by halves: x0 left, x1 right, y0 top, y1 bottom.
    double a, b, c, d;
    screen_to_modimage2(10, 20, 80, 90, &a, &b, &c, &d);
    EXPECT_EQ(a, -5);
    EXPECT_EQ(c, 5);
    EXPECT_EQ(b, -3);
    EXPECT_EQ(d, 3);
    // Now x0 = 60 lies past the middle of the 100 pixels, so the first longitude changes from -5
    // to 5.
    screen_to_modimage2(60, 60, 70, 70, &a, &b, &c, &d);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 3);
}

TEST_F(Coordinates, ZeroScalesGiveTheFailureAnswers) {
    // Zero steps would mean a division by zero; the conversion answers -1, -1 instead.
    linear(30, 10, 0, 0, 10, 10);
    int x = 5, y = 5;
    modimage_to_screen(31, 11, &x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    sinusoidal(10, 10, 10, 20, 40, 48);
    // The scale is cleared after sinusoidal, which would otherwise set it again. It stays 0 for
    // the unprojected conversion at the end, which answers column and row 0.
    TOWOMOD.xScale = 0;
    double lon = 3, lat = 3;
    modimage_to_latlon(1, 1, &lon, &lat);
    EXPECT_EQ(lon, 0);
    EXPECT_EQ(lat, 0);
    EXPECT_EQ(modimage_to_screen2(15, 44, &x, &y), 1);
    EXPECT_EQ(x, -1);
    int col = 7, row = 7;
    paramsTO.code = 30;
    screen_to_modimagenp(3, 3, &col, &row);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 0);
}

TEST_F(Coordinates, PolderGridFlipsOnlyInTheRectangleBox) {
    paramsTO.code = 27;
    ReprojectionState &t = TOWOMOD;
    t.extents[6] = 100, t.extents[4] = 200;  // Xa, Ya
    t.xScale = 2, t.yScale = 4;
    t.imageHeight = 40;
    double col = 0, row = 0;
    // A single point is not flipped: 100 + 10 / 2 = 105 and 200 + 8 / 4 = 202.
    screen_to_modimagePOLDER(10, 8, &col, &row);
    EXPECT_DOUBLE_EQ(col, 105);
    EXPECT_DOUBLE_EQ(row, 202);
    double lonMin, latMin, lonMax, latMax;
    // The box counts y from the bottom of the 40 rows, so the smaller y gives the larger bound: y
    // = 8 gives 208 and y = 16 gives 206.
    screen_to_modimage2(10, 8, 20, 16, &lonMin, &latMin, &lonMax, &latMax);
    EXPECT_DOUBLE_EQ(lonMin, 105);
    EXPECT_DOUBLE_EQ(lonMax, 110);
    EXPECT_DOUBLE_EQ(latMax, 200 + (40 - 8) / 4.0);
    EXPECT_DOUBLE_EQ(latMin, 200 + (40 - 16) / 4.0);
}

TEST_F(Coordinates, SwathWindowFollowsTheSourceResolution) {
    USERGEOMETRY.zoomCol0 = 10, USERGEOMETRY.zoomCol1 = 30;
    USERGEOMETRY.zoomRow0 = 5, USERGEOMETRY.zoomRow1 = 25;
    USERGEOMETRY.zoomWidth = 100, USERGEOMETRY.zoomHeight = 50;
    TOWOMOD.dataWidth = 200, TOWOMOD.dataHeight = 50;
    int c0, r0, c1, r1;
    // The zoom window is kept in pixels of a 100 by 50 geometry. Data of 200 by 50 doubles the
    // columns, 10 to 20 and 30 to 60, and leaves the rows alone.
    shift_zoom_index(&c0, &r0, &c1, &r1);
    EXPECT_EQ(c0, 20);
    EXPECT_EQ(c1, 60);
    EXPECT_EQ(r0, 5);
    EXPECT_EQ(r1, 25);
    // With no zoom width there is no ratio to apply, so the column comes back as stored. Outputs
    // that are not wanted may be null.
    USERGEOMETRY.zoomWidth = 0;
    shift_zoom_index(&c0, nullptr, nullptr, nullptr);
    EXPECT_EQ(c0, 10);

    // Unprojected pixel: origin of the window plus x / dx; binned grids count rows upwards.
    paramsTO.code = 30;
    TOWOMOD.xScale = TOWOMOD.yScale = 2;
    TOWOMOD.imageHeight = 40;
    int col = 0, row = 0;
    // The window starts at column 10 and row 5, and two pixels make one cell: 10 + 6 / 2 = 13 and
    // 5 + 4 / 2 = 7.
    screen_to_modimagenp(6, 4, &col, &row);
    EXPECT_EQ(col, 13);
    EXPECT_EQ(row, 7);
    // With this grid code y is taken from the bottom: y = 0 gives 5 + 40 / 2 = 25 and y = 40 gives
    // 5.
    GEOMETRY.gridParams.code = 77;
    screen_to_modimagenp(6, 0, &col, &row);
    EXPECT_EQ(row, 25);
    screen_to_modimagenp(6, 40, &col, &row);
    EXPECT_EQ(row, 5);
}

TEST_F(Coordinates, UserBoxBecomesTheSwathWindowUnlessItIsTheGranuleOrLastZoomBox) {
    // Working geolocation: latitude 40 + r, longitude 10 + c.
    const int w = 20, h = 20;
    ATMCOR.workLat = (float *)std::malloc(sizeof(float) * w * h);
    ATMCOR.workLon = (float *)std::malloc(sizeof(float) * w * h);
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            ATMCOR.workLat[r * w + c] = 40.f + r;
            ATMCOR.workLon[r * w + c] = 10.f + c;
        }
    ATMCOR.workGeoWidth = w, ATMCOR.workGeoHeight = h;
    GEOMETRY.gridParams.code = -1;
    // These limits are the first and last values of the arrays above, so the first case matches
    // the granule exactly.
    GEOMETRY.latMin = 40, GEOMETRY.latMax = 59, GEOMETRY.lonMin = 10, GEOMETRY.lonMax = 29;

    struct Case {
        double box[4];  // lat min, max, lon min, max
        bool zoomed;
    } cases[] = {
        {{40, 59, 10, 29}, false},      // the granule's box
        {{45.5, 50.5, 12.5, 18.5}, false},  // the last zoom's box
        {{44.5, 49.5, 13.5, 17.5}, true},
    };
    LASTENTRY.latMin = 45.5, LASTENTRY.latMax = 50.5, LASTENTRY.lonMin = 12.5, LASTENTRY.lonMax = 18.5;
    for (const Case &c : cases) {
        // The window and the zoom rectangle are cleared for each case, so a result cannot come
        // from the case before.
        USERGEOMETRY = UserGeometry{};
        BIGPREV.zoom_x0 = BIGPREV.zoom_x1 = BIGPREV.zoom_y0 = BIGPREV.zoom_y1 = 0;
        USERGEOMETRY.latMin = c.box[0], USERGEOMETRY.latMax = c.box[1];
        USERGEOMETRY.lonMin = c.box[2], USERGEOMETRY.lonMax = c.box[3];
        check_USERBOUNDARIES();
        // CHECK_FULL answers 1 while no swath window is set, so it has to be asked after the box
        // check.
        EXPECT_EQ(CHECK_FULL(), c.zoomed ? 0 : 1) << c.box[0];
        if (!c.zoomed) {
            EXPECT_EQ(USERGEOMETRY.zoomRow1, 0);
            continue;
        }
        EXPECT_EQ(BIGPREV.zoom_x0, 0);
        EXPECT_EQ(BIGPREV.zoom_x1, 1);
        EXPECT_EQ(BIGPREV.zoom_y0, 0);
        EXPECT_EQ(BIGPREV.zoom_y1, 1);
        // Latitudes 44.5 to 49.5 lie 4.5 to 9.5 rows from the start and longitudes 13.5 to 17.5
        // lie 3.5 to 7.5 columns in. Both ends go down to whole cells, giving rows 4 to 9 and
        // columns 3 to 7.
        EXPECT_EQ(USERGEOMETRY.zoomRow0, 4);
        EXPECT_EQ(USERGEOMETRY.zoomRow1, 9);
        EXPECT_EQ(USERGEOMETRY.zoomCol0, 3);
        EXPECT_EQ(USERGEOMETRY.zoomCol1, 7);
    }
}

}  // namespace
