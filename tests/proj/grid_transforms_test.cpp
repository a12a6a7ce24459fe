// POLDER grid, linear, no projection and EASE-Grid transforms.
#include "proj_fixtures.h"

#include <limits>

using namespace proj_test;

namespace {
// Preset for outputs that must stay unwritten. It cannot be mistaken for a result: columns and
// rows start at 0, and angles in radians stay within pi.
constexpr double kUntouched = -77.0;
}

// Rows are 1/18 degree high, counted from the north pole: 0.01 N gives (90 - 0.01) * 18 = 1619.8,
// so row 1619. Columns count outwards from 3240 at longitude 0, which puts 180 E at the equator on
// 6480, one past the last.
TEST(Polder, ForwardCells) {
    struct Case { double lon, lat; int status; double column, row; };
    const Case cases[] = {
        {0, 0, 0, 3240, 1620},
        {0, 90, 0, 3240, 0},         // the pole lies in row 0
        {0, -90, 1, 0, 0},           // row 3240 does not exist
        {-180, 0.01, 0, 0, 1619},    // next to the equator: columns 0..6479
        {180, 0.01, 1, 0, 0},        // column 6480
        {std::numeric_limits<double>::quiet_NaN(), 0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        double column = kUntouched, row = kUntouched;
        EXPECT_EQ(latlon_to_ij(rad(c.lon), rad(c.lat), &column, &row), c.status) << c.lon << " " << c.lat;
        // The zeros in the refused rows of the table are fillers; there both outputs must still
        // hold the preset.
        EXPECT_EQ(column, c.status == 0 ? c.column : kUntouched);
        EXPECT_EQ(row, c.status == 0 ? c.row : kUntouched);
    }
}

// The inverse answers the centre of a cell. Row 1620 runs from the equator to 1/18 degree south
// and column 3240 from 0 to 1/18 degree east, hence 1/36 on both axes.
TEST(Polder, InverseCells) {
    double lon, lat;
    ASSERT_EQ(ij_to_latlon(3240.0, 1620.0, &lon, &lat), 0);
    EXPECT_NEAR(lon, rad(1.0 / 36.0), 1e-15);
    EXPECT_NEAR(lat, rad(-1.0 / 36.0), 1e-15);
    // A fractional position lies in its cell.
    double lon2, lat2;
    ASSERT_EQ(ij_to_latlon(3240.7, 1620.9, &lon2, &lat2), 0);
    EXPECT_EQ(lon2, lon);
    EXPECT_EQ(lat2, lat);

    struct Case { double column, row; int status; };
    // A row has 2 * round(3240 * cos(latitude)) columns around 3240. Row 0 has its centre at 90 -
    // 1/36 degrees, where 3240 * cos is 1.57 and rounds to 2, so only 3238 to 3241 exist; row 1620
    // has all 6480.
    const Case cases[] = {
        {3237, 0, 1}, {3238, 0, 0}, {3241, 0, 0}, {3242, 0, 1}, {0, 0, 1},
        {3240, -1, 1}, {3240, 3240, 1}, {0, 1620, 0}, {6479, 1620, 0}, {6480, 1620, 1},
    };
    for (const Case &c : cases) {
        double l = kUntouched, p = kUntouched;
        EXPECT_EQ(ij_to_latlon(c.column, c.row, &l, &p), c.status) << c.column << " " << c.row;
        if (c.status != 0) {
            EXPECT_EQ(l, kUntouched);
            EXPECT_EQ(p, kUntouched);
        }
    }
}

TEST(Polder, RoundTripStaysInTheCell) {
    GridForwardTransform gridForward = latlon_to_ij;
    GridInverseTransform gridInverse = ij_to_latlon;
    for (double lon : {-179.9, -91.3, 0.01, 45.5, 179.9})
        for (double lat : {-89.9, -30.2, 0.3, 66.6, 89.95}) {
            double column, row, l, p;
            ASSERT_EQ(latlon_to_ij(rad(lon), rad(lat), &column, &row), 0);
            ASSERT_EQ(ij_to_latlon(column, row, &l, &p), 0);
            EXPECT_NEAR(deg(p), lat, 1.0 / 36.0 + 1e-9);
            // The width comes from the latitude of the row's centre, not from lat, since the whole
            // row shares one column count. At 89.95 the row is 0 and a cell is 180 / 2 = 90
            // degrees wide, so the longitude may move by up to 45.
            const double cellWidth = 180.0 / std::round(3240 * std::cos(rad(deg(p))));
            EXPECT_NEAR(deg(l), lon, cellWidth / 2 + 1e-9) << lon << " " << lat;
            double gc, gr;
            // The forms called through the grid pointer types take extra arguments but must land
            // on the same cell as the plain calls.
            ASSERT_EQ(gridForward(rad(lon), rad(lat), &gc, &gr, "name"), 0);
            EXPECT_EQ(gc, column);
            EXPECT_EQ(gr, row);
            double gl, gp;
            ASSERT_EQ(gridInverse(column, row, &gl, &gp, 1, "name"), 0);
            EXPECT_EQ(gl, l);
        }
}

TEST(Linear, DegreesBothWays) {
    // Values far outside any real angle show that the linear transforms neither clamp nor refuse;
    // even 1e300 / PI180 is still finite.
    const double values[] = {-1e300, -180.0, -0.5, 0.0, 1e-300, 33.3, 720.0};
    for (double lon : values)
        for (double lat : values) {
            double x, y, l, p;
            EXPECT_EQ(tolinear(lon, lat, &x, &y), 0);
            EXPECT_EQ(x, lon / PI180);
            EXPECT_EQ(y, lat / PI180);
            EXPECT_EQ(toinvlinear(x, y, &l, &p), 0);
            // The way back may lose a rounding step, so the tolerance scales with the value; for 0
            // it is 0 and the result must be exact.
            EXPECT_NEAR(l, lon, std::fabs(lon) * 1e-15);
            EXPECT_NEAR(p, lat, std::fabs(lat) * 1e-15);
        }
    GridForwardTransform gridForward = tolinear;
    GridInverseTransform gridInverse = toinvlinear;
    double x, y;
    // A null name is accepted here, unlike in the EASE-Grid transforms, which choose their grid by
    // it.
    EXPECT_EQ(gridForward(rad(10.0), rad(20.0), &x, &y, nullptr), 0);
    EXPECT_NEAR(x, 10.0, 1e-12);
    EXPECT_EQ(gridInverse(10.0, 20.0, &x, &y, 1, nullptr), 0);
    EXPECT_NEAR(y, rad(20.0), 1e-15);
}

// Status 0 does not mean that the outputs were set: a caller has to give them values before the
// call if it reads them afterwards.
TEST(NoProjection, WritesNothing) {
    double a = kUntouched, b = kUntouched;
    EXPECT_EQ(noproj(0.1, 0.2, &a, &b), 0);
    EXPECT_EQ(invnoproj(0.1, 0.2, &a, &b), 0);
    EXPECT_EQ(a, kUntouched);
    EXPECT_EQ(b, kUntouched);
}

// The conversions take no frame argument, so each test sets the shared frame before it converts
// anything.
class Ease : public ProjectionTest {};

// In a frame of one unit per cell starting at 0, 0 the grid's own column r and row s
// read off as x - 1/2 and -y - 1/2.
TEST_F(Ease, GridUnits) {
    set_ease_frame(0.0, 0.0, 1.0, 1.0);
    struct Case { const char *grid; double lon, lat; double r, s; };
    // Each point is the middle of its grid: a pole for N and S, the equator at longitude 0 for M.
    // The pole of Nl at column and row 360 thus reads x = 360.5, y = -360.5, and the h grids
    // double the l numbers.
    const Case cases[] = {
        {"Nl", 0, 90, 360, 360},
        {"Nh", 0, 90, 720, 720},
        {"Sl", 0, -90, 360, 360},
        {"Ml", 0, 0, 691, 292.5},
        {"Mh", 0, 0, 1382, 585},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.grid);
        double x, y;
        ASSERT_EQ(ezlh_convert(rad(c.lon), rad(c.lat), &x, &y, c.grid), 0);
        EXPECT_NEAR(x - 0.5, c.r, 1e-9);
        EXPECT_NEAR(-y - 0.5, c.s, 1e-9);
        double lon, lat;
        ASSERT_EQ(ezlh_inverse(x, y, &lon, &lat, 1, c.grid), 0);
        EXPECT_NEAR(lat, rad(c.lat), 1e-12);
        // At a pole every longitude names the same point; the inverse has to settle on 0.
        EXPECT_NEAR(lon, 0.0, 1e-12);
    }
}

// The forward y lands on the cell centre that PROJ gives; the Part's literal form would
// be one row (25 km) off.
TEST_F(Ease, MatchesReferenceOnCellCentres) {
    for (const EaseReference &c : ease_reference_cases()) {
        SCOPED_TRACE(std::string(c.grid) + " " + std::to_string(c.lon) + " " + std::to_string(c.lat));
        // The frame has to match the grid before either conversion runs; N and S grids share one.
        if (c.grid[0] == 'M')
            set_ease_global_frame();
        else
            set_ease_hemisphere_frame();
        double x, y;
        ASSERT_EQ(ezlh_convert(rad(c.lon), rad(c.lat), &x, &y, c.grid), 0);
        EXPECT_NEAR(x, c.x, c.tol);
        EXPECT_NEAR(y, c.y, c.tol);
        double lon, lat;
        // The inverse gets the x and y just computed, not the reference's, so the looser c.tol
        // does not enter the 1e-9 degree check.
        ASSERT_EQ(ezlh_inverse(x, y, &lon, &lat, 1, c.grid), 0);
        EXPECT_NEAR(deg(lon), c.lon, 1e-9);
        EXPECT_NEAR(deg(lat), c.lat, 1e-9);
    }
}

TEST_F(Ease, InverseRefusesPointsOffTheHemisphere) {
    set_ease_frame(0.0, 0.0, 1.0, 1.0);
    struct Case { const char *grid; double r, s; };
    // From the pole at 360, 360 the first three points are 509, 400 and 540 cells away. Beyond 2
    // Rg the arcsine of the inverse has no value; at 400 it has one, but the latitude falls in the
    // other hemisphere and must be refused too.
    const Case cases[] = {
        {"Nl", 0, 0},          // corner: beyond the equator
        {"Nl", 760, 360},      // south of the equator, inside 2 Rg
        {"Sl", 360, 900},      // beyond 2 Rg
        {"Ml", 691, -100},     // beyond the pole
    };
    for (const Case &c : cases) {
        double lon = kUntouched, lat = kUntouched;
        EXPECT_EQ(ezlh_inverse(c.r + 0.5, -(c.s + 0.5), &lon, &lat, 1, c.grid), -1) << c.grid << " " << c.r;
    }
    // A northern point keeps working next to them.
    double lon, lat;
    // 100 columns to the right of the pole, on the pole's own row, is the meridian 90 E.
    EXPECT_EQ(ezlh_inverse(360.5 + 100.0, -360.5, &lon, &lat, 1, "Nl"), 0);
    EXPECT_NEAR(deg(lon), 90.0, 1e-9);
}

TEST_F(Ease, UnknownGridNames) {
    set_ease_frame(0.0, 0.0, 1.0, 1.0);
    struct Case { const char *grid; const char *shown; };
    // Names fail on either letter, or for lack of one; a null name must be reported like an empty
    // one.
    const Case cases[] = {{"Xl", "Xl"}, {"Nx", "Nx"}, {"N", "N"}, {"", ""}, {nullptr, ""}};
    for (const Case &c : cases) {
        double a = kUntouched, b = kUntouched;
        testing::internal::CaptureStderr();
        EXPECT_EQ(ezlh_convert(0.1, 0.2, &a, &b, c.grid), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("ezlh_convert: unknown projection: ") + c.shown + ".\n");
        testing::internal::CaptureStderr();
        EXPECT_EQ(ezlh_inverse(0.1, 0.2, &a, &b, 1, c.grid), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("ezlh_inverse: unknown projection: ") + c.shown + ".\n");
        // Checked after both calls, so neither the forward nor the inverse may have written on
        // refusal.
        EXPECT_EQ(a, kUntouched);
        EXPECT_EQ(b, kUntouched);
    }
}
