// Integerized sinusoidal grid: row tables, rounding and wrapping, refusals, and the
// independence of its two instances.
#include "proj_fixtures.h"

#include <limits>

using namespace proj_test;

namespace {

// Drives the forward and inverse integerized sinusoidal transforms through their init calls and
// compares results with hand-set tables, round trips and status codes. The init calls store
// sphere, centre longitude, false origin, row count and justify in state that outlives the call,
// so a test initialises each direction before using it. Status 0 means accepted and 164 outside,
// with both outputs then set to 0. The FR names work on a second state, which the last test plays
// against the first.
constexpr double kTwoPi = 2.0 * kPi;

// With a sphere of 1 / (2 pi) the row next to the equator is one unit long, so a row's
// eastings at the western and eastern edges give its column count and centre column as
// fractions of that row's column count.
struct RowEdges {
    double west, east;
};
// Samples both ends of the row holding the latitude; northing is discarded. It needs a forward
// init beforehand and returns a value, so it uses EXPECT, because ASSERT compiles only in
// functions returning void.
RowEdges row_edges(double latDeg) {
    RowEdges e{};
    double y;
    EXPECT_EQ(Isin_fwd(-kPi, rad(latDeg), &e.west, &y), 0);
    EXPECT_EQ(Isin_fwd(kPi, rad(latDeg), &e.east, &y), 0);
    return e;
}

}  // namespace

TEST(Isin, FourRowTablesByJustify) {
    struct Case { int justify; int polarColumns, equatorColumns, polarCentre, equatorCentre; };
    const Case cases[] = {
        {0, 3, 7, 1, 3},
        {1, 3, 7, 2, 4},
        {2, 4, 8, 2, 4},
        {3, 4, 8, 2, 4},   // above 2 acts as 2
        {-1, 3, 7, 1, 3},  // below 1 acts as 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.justify);
        // Re-initialising per case replaces the previous table, so the edges below belong to this
        // justify.
        ASSERT_EQ(Isin_for_init(1.0 / kTwoPi, 0.0, 0.0, 0.0, 4, c.justify), 0);
        const double n = c.equatorColumns;
        // Each hemisphere mirrors the other.
        for (double lat : {60.0, -60.0}) {
            RowEdges polar = row_edges(lat);
            // Eastings come in units of the equator row. For justify 0, n is 7 and the polar row
            // has 3 columns with centre column 1, so west is -1/7, east is 2/7 and the width is
            // 3/7.
            EXPECT_NEAR(polar.west, -c.polarCentre / n, 1e-12);
            EXPECT_NEAR(polar.east - polar.west, c.polarColumns / n, 1e-12);
        }
        for (double lat : {20.0, -20.0}) {
            RowEdges equator = row_edges(lat);
            EXPECT_NEAR(equator.west, -c.equatorCentre / n, 1e-12);
            EXPECT_NEAR(equator.east - equator.west, 1.0, 1e-12);
        }
    }
}

TEST(Isin, OriginGoesExactlyToTheFalseOrigin) {
    ASSERT_EQ(Isin_for_init(kR, 0.0, 1000.0, -2000.0, 86400, 1), 0);
    // Starting at -1 makes an output left unwritten fail. The comparisons are exact because
    // longitude 0 on centre 0 must add nothing to the false origin.
    double x = -1, y = -1;
    ASSERT_EQ(Isin_fwd(0.0, 0.0, &x, &y), 0);
    EXPECT_EQ(x, 1000.0);
    EXPECT_EQ(y, -2000.0);
}

TEST(Isin, ForwardDomain) {
    ASSERT_EQ(Isin_for_init(kR, 0.0, 0.0, 0.0, 86400, 1), 0);
    // The next double above 2 pi, so the table pins the limit as inclusive to the last bit; the
    // pole is treated the same way with pi / 2.
    const double beyond = std::nextafter(kTwoPi, 10.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double lon, lat; int status; };
    const Case cases[] = {
        {kTwoPi, 0.3, 0},          {-kTwoPi, 0.3, 0},       {beyond, 0.3, 164},
        {-beyond, 0.3, 164},       {0.1, kPi / 2, 0},       {0.1, -kPi / 2, 0},
        {0.1, std::nextafter(kPi / 2, 2.0), 164},           {nan, 0.0, 164},
        {0.0, nan, 164},
    };
    for (const Case &c : cases) {
        // The 7s tell an output set to zero from one left untouched on refusal.
        double x = 7, y = 7;
        EXPECT_EQ(Isin_fwd(c.lon, c.lat, &x, &y), c.status) << c.lon << " " << c.lat;
        if (c.status != 0) {
            EXPECT_EQ(x, 0.0);
            EXPECT_EQ(y, 0.0);
        }
    }
    // +-2 pi wrap onto the same point as 0.
    double x0, y0, x1, y1;
    Isin_fwd(0.0, 0.3, &x0, &y0);
    Isin_fwd(kTwoPi, 0.3, &x1, &y1);
    EXPECT_NEAR(x1, x0, 1e-6);
}

TEST(Isin, RoundTripsOnAFullGrid) {
    for (double centre : {0.0, 100.0, -179.0}) {
        SCOPED_TRACE(centre);
        ASSERT_EQ(Isin_for_init(6371007.181, rad(centre), 0.0, 0.0, 86400, 1), 0);
        // Forward and inverse are set up separately, so both need identical parameters for the
        // round trip to close.
        ASSERT_EQ(Isin_inv_init(6371007.181, rad(centre), 0.0, 0.0, 86400, 1), 0);
        for (double lon : {-179.5, -60.25, 0.0, 33.3, 178.9})
            for (double lat : {-89.9, -45.0, -0.001, 0.0, 12.5, 89.99}) {
                double x, y, l, p;
                ASSERT_EQ(Isin_fwd(rad(lon), rad(lat), &x, &y), 0);
                ASSERT_EQ(Isin_inv(x, y, &l, &p), 0);
                EXPECT_NEAR(deg(p), lat, 1e-9);
                // The inverse may answer a full turn away from the input. The remainder by 360
                // takes such a difference to about 0, so 180 and -180 count as the same meridian.
                EXPECT_NEAR(std::remainder(deg(l) - lon, 360.0), 0.0, 1e-8) << lon << " " << lat;
                EXPECT_GE(l, -kPi);
                EXPECT_LT(l, kPi);
            }
    }
}

TEST(Isin, InverseDomain) {
    ASSERT_EQ(Isin_for_init(kR, 0.0, 0.0, 0.0, 86400, 1), 0);
    ASSERT_EQ(Isin_inv_init(kR, 0.0, 0.0, 0.0, 86400, 1), 0);
    double westX, eastX, y;
    // The row at 60 degrees is shorter than the equator, so its own edges are measured first; one
    // unit past either is already refused.
    ASSERT_EQ(Isin_fwd(-kPi, rad(60.0), &westX, &y), 0);
    ASSERT_EQ(Isin_fwd(kPi, rad(60.0), &eastX, &y), 0);
    struct Case { double x, y; int status; };
    const Case cases[] = {
        {eastX + 1.0, y, 164},
        {westX - 1.0, y, 164},
        {0.0, kR * kPi / 2 + 1.0, 164},
        {0.0, -kR * kPi / 2 - 1.0, 164},
        {std::numeric_limits<double>::quiet_NaN(), 0.0, 164},
        {westX, y, 0},
    };
    for (const Case &c : cases) {
        double lon = 7, lat = 7;
        EXPECT_EQ(Isin_inv(c.x, c.y, &lon, &lat), c.status) << c.x << " " << c.y;
        if (c.status != 0) {
            EXPECT_EQ(lon, 0.0);
            EXPECT_EQ(lat, 0.0);
        }
    }
    // The eastern edge is accepted and wraps into [-pi, pi).
    double lon, lat;
    ASSERT_EQ(Isin_inv(eastX, y, &lon, &lat), 0);
    EXPECT_NEAR(lon, -kPi, 1e-9);
    EXPECT_GE(lon, -kPi);
}

TEST(Isin, RefusedRowCountsLeaveNoUsableState) {
    // Covers odd counts, zero, a negative count and an even count that is too large.
    for (int rows : {3, 1, 0, -2, 86401, 2000002}) {
        SCOPED_TRACE(rows);
        // A working state is installed first, so the 164 answers below show that a refused init
        // also drops what was there before.
        ASSERT_EQ(Isin_for_init(kR, 0.0, 0.0, 0.0, 86400, 1), 0);
        ASSERT_EQ(Isin_inv_init(kR, 0.0, 0.0, 0.0, 86400, 1), 0);
        EXPECT_NE(Isin_for_init(kR, 0.0, 0.0, 0.0, rows, 1), 0);
        EXPECT_NE(Isin_inv_init(kR, 0.0, 0.0, 0.0, rows, 1), 0);
        for (double lat : {-kPi / 2, -0.5, 0.0, 0.5, kPi / 2}) {
            double x = 7, y = 7;
            EXPECT_EQ(Isin_fwd(0.1, lat, &x, &y), 164);
            // With no false northing, latitude times radius is the northing the inverse would
            // accept on a working grid.
            EXPECT_EQ(Isin_inv(0.0, lat * kR, &x, &y), 164);
        }
    }
    // Two rows is the smallest count accepted here, and a good init after refusals brings the
    // transform back to life, pole included.
    EXPECT_EQ(Isin_for_init(kR, 0.0, 0.0, 0.0, 2, 0), 0);
    double x, y;
    EXPECT_EQ(Isin_fwd(0.1, -kPi / 2, &x, &y), 0);
}

TEST(Isin, FreedStateAnswersOutside) {
    ASSERT_EQ(Isin_for_initFR(kR, 0.0, 0.0, 0.0, 180, 0), 0);
    // Freeing must leave a state that still answers with 164, since callers can reach the
    // transform afterwards.
    Isin_fwd_freeFR();
    double x, y;
    EXPECT_EQ(Isin_fwdFR(0.1, 0.1, &x, &y), 164);
}

TEST(Isin, InstancesAreIndependent) {
    ASSERT_EQ(Isin_for_initFR(6371007.181, rad(100.0), 0.0, 0.0, 36, 0), 0);
    ASSERT_EQ(Isin_inv_initFR(6371007.181, rad(100.0), 0.0, 0.0, 36, 0), 0);
    double x1, y1, lon1, lat1;
    ASSERT_EQ(Isin_fwdFR(rad(120.0), rad(40.0), &x1, &y1), 0);
    // The two trailing arguments are optional: the later call without them must return identical
    // values.
    ASSERT_EQ(Isin_invFR(x1 + 5000.0, y1, &lon1, &lat1, 1, "GCTP_ISINUS"), 0);

    // Sphere, centre, false origin, rows and justify all differ from the FR setup, so a shared
    // field would change the repeated FR results. Those are compared exactly.
    ASSERT_EQ(Isin_for_init(kR, rad(-50.0), 10.0, 20.0, 86400, 2), 0);
    ASSERT_EQ(Isin_inv_init(kR, rad(-50.0), 10.0, 20.0, 86400, 2), 0);
    double x2, y2, lon2, lat2;
    ASSERT_EQ(Isin_fwdFR(rad(120.0), rad(40.0), &x2, &y2), 0);
    ASSERT_EQ(Isin_invFR(x1 + 5000.0, y1, &lon2, &lat2), 0);
    EXPECT_EQ(x2, x1);
    EXPECT_EQ(y2, y1);
    EXPECT_EQ(lon2, lon1);
    EXPECT_EQ(lat2, lat1);

    // And the other way round; the source-grid forms fit the grid transform slots.
    double ox, oy;
    ASSERT_EQ(Isin_fwd(rad(120.0), rad(40.0), &ox, &oy), 0);
    Isin_for_initFR(1.0, 0.0, 0.0, 0.0, 4, 0);
    // These assignments compile only while the FR signatures match the grid slot types, so
    // changing a parameter there breaks the build here.
    GridForwardTransform gridForward = Isin_fwdFR;
    GridInverseTransform gridInverse = Isin_invFR;
    double ox2, oy2, gx, gy;
    ASSERT_EQ(Isin_fwd(rad(120.0), rad(40.0), &ox2, &oy2), 0);
    EXPECT_EQ(ox2, ox);
    EXPECT_EQ(gridForward(0.0, 0.0, &gx, &gy, "x"), 0);
    // On a sphere of radius 1 an easting of 1e9 lies far beyond the row's edge.
    EXPECT_EQ(gridInverse(1e9, 0.0, &gx, &gy, 1, "x"), 164);
}
