// Projected extents of a box through counting, failing and curved transforms.
#include <cmath>

#include "granule_fixture.h"
#include "modis/modis.h"
#include "modis/swath_parallel.h"

using modis_test::GranuleTest;

namespace {

class Extents : public GranuleTest {};

int calls = 0;

// Map units = degrees.
int degrees(double lon, double lat, double *x, double *y) {
    calls++;
    *x = lon / PI180;
    *y = lat / PI180;
    return 0;
}

int failing(double, double, double *, double *) {
    calls++;
    return -1;
}

// A curved edge: x peaks inside the box at longitude 0.123.
int curved(double lon, double lat, double *x, double *y) {
    const double d = lon / PI180 - 0.123;
    *x = -d * d;
    *y = lat / PI180;
    return 0;
}

int polder(double lon, double, double *x, double *y) {
    *x = lon / PI180 < 10.45 ? 10.4 : 10.5;
    *y = 0;
    return 0;
}

// Inverse in radians, continuing 5 degrees west of the box.
int inverse_west(double x, double y, double *lon, double *lat) {
    calls++;
    *lon = (x - 5) * PI180;
    *lat = y * PI180;
    return 0;
}

TEST_F(Extents, IsinShortcutOnTheGridsOwnBox) {
    GEOMETRY.lonMin = 0, GEOMETRY.lonMax = 20, GEOMETRY.latMin = 40, GEOMETRY.latMax = 50;
    GEOMETRY.gridXMin = -1000, GEOMETRY.gridXMax = 1000;
    GEOMETRY.gridYMin = -500, GEOMETRY.gridYMax = 500;
    double a, b, c, d;
    calls = 0;
    get_prominmax(0.00005, 20, 40, 50, &a, &b, &c, &d, degrees, 29);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(a, -1000);
    EXPECT_EQ(b, 1000);
    EXPECT_EQ(c, -500);
    EXPECT_EQ(d, 500);
    calls = 0;
    get_prominmax(0.0001, 20, 40, 50, &a, &b, &c, &d, degrees, 29);
    EXPECT_EQ(calls, 2);
    EXPECT_NEAR(a, 0.0001, 1e-9);
    EXPECT_NEAR(d, 50, 1e-9);
    // A degenerate stored extent falls through to the lattice.
    GEOMETRY.gridXMax = GEOMETRY.gridXMin;
    calls = 0;
    get_prominmax(0, 20, 40, 50, &a, &b, &c, &d, degrees, 29);
    EXPECT_EQ(calls, 101 * 101);
}

TEST_F(Extents, LatticeSizesAndRefinement) {
    double a, b, c, d;
    calls = 0;
    get_prominmax(0, 10, 0, 5, &a, &b, &c, &d, degrees, 11);
    EXPECT_EQ(calls, 10201);  // extremes on the corners: no refinement
    EXPECT_NEAR(a, 0, 1e-9);
    EXPECT_NEAR(b, 10, 1e-9);
    EXPECT_NEAR(d, 5, 1e-9);
    ATMCOR.productType = 20;  // CERES: 51 x 51
    calls = 0;
    get_prominmax(0, 10, 0, 5, &a, &b, &c, &d, degrees, 11);
    EXPECT_EQ(calls, 2601);
    ATMCOR.productType = -1;

    get_prominmax(0, 1, 0, 1, &a, &b, &c, &d, curved, 11);
    EXPECT_GT(b, -1e-7);  // the coarse pass alone gets -9e-6
    EXPECT_NEAR(a, -(1 - 0.123) * (1 - 0.123), 1e-12);
}

// Through an installed map projection the lattice is sampled in bands on worker threads:
// the extents equal those of the plain sampling to the bit, forward and inverse, for boxes
// whose extremes lie on the corners, inside an edge (refined) and where the inverse fails
// for part of the lattice (beyond the projection's disc).
TEST_F(Extents, BandedLatticeGivesThePlainExtents) {
    paramsTO = default_projection_params();
    paramsTO.code = 11;
    paramsTO.centreLon = 10, paramsTO.centreLat = 45;
    init_projection(paramsTO);
    ASSERT_TRUE(gryvane::transform_reentrant(TOPROJECT));
    const double boxes[][4] = {{5, 15, 40, 50}, {-40, 60, 20, 80}, {-170, 170, -85, 85}};
    const double planes[][4] = {{-5e5, 5e5, -4e5, 4e5}, {-1.3e7, 1.3e7, -1.3e7, 1.3e7}};
    auto both = [](auto run) {
        double fast[4], plain[4];
        gryvane::set_swath_fast(false);
        run(plain);
        gryvane::set_swath_fast(true);
        run(fast);
        for (int k = 0; k < 4; k++) EXPECT_EQ(fast[k], plain[k]) << k;
    };
    for (const auto &b : boxes)
        both([&](double *r) {
            get_prominmax(b[0], b[1], b[2], b[3], &r[0], &r[1], &r[2], &r[3], TOPROJECT, 11);
        });
    for (const auto &p : planes)
        both([&](double *r) {
            inv_get_prominmax(p[0], p[1], p[2], p[3], &r[0], &r[1], &r[2], &r[3], TOINVPROJECT, 11);
        });
}

// A whole turn holds the same points of a map whichever longitude it is written from:
// every writing gives the extent of the map's own turn, sampled from the map's cut, where a
// sinusoidal's sides lie (x = +-R pi cos(lat) at the box's equatorward edge). A grid of
// degrees holds the turn as it is written.
TEST_F(Extents, WholeTurnGivesOneExtentWhereverWritten) {
    for (double centre : {0.0, -180.0, 60.0}) {
        paramsTO = default_projection_params();
        paramsTO.code = 21;
        paramsTO.centreLon = centre, paramsTO.centreLat = 0;
        init_projection(paramsTO);
        const double side = 6370997 * M_PI * std::cos(69.8 * PI180);
        for (double west : {-180.0, 0.0, centre - 180, 123.4}) {
            double a, b, c, d;
            get_prominmax(west, west + 360, 69.8, 90, &a, &b, &c, &d, TOPROJECT, 21);
            EXPECT_NEAR(a, -side, 1) << "centre " << centre << ", from " << west;
            EXPECT_NEAR(b, side, 1) << "centre " << centre << ", from " << west;
            EXPECT_NEAR(c, 6370997 * 69.8 * PI180, 1) << "centre " << centre << ", from " << west;
        }
    }
    double a, b, c, d;
    get_prominmax(0, 360, 0, 5, &a, &b, &c, &d, degrees, 28);
    EXPECT_NEAR(a, 0, 1e-9);
    EXPECT_NEAR(b, 360, 1e-9);
}

TEST_F(Extents, FailingTransformKeepsTheStartValues) {
    double a, b, c, d;
    calls = 0;
    get_prominmax(0, 10, 0, 5, &a, &b, &c, &d, failing, 27);
    EXPECT_EQ(calls, 10201);
    EXPECT_EQ(a, 3.4028234663852886e38);
    EXPECT_EQ(c, 3.4028234663852886e38);
    EXPECT_EQ(b, -3.4028234663852886e38);
    EXPECT_EQ(d, -3.4028234663852886e38);
    inv_get_prominmax(0, 10, 0, 5, &a, &b, &c, &d, failing, 11);
    EXPECT_EQ(a, 3.4028234663852886e38 / PI180);
    EXPECT_EQ(b, -3.4028234663852886e38 / PI180);
}

TEST_F(Extents, PolderRoundsHalfUp) {
    double a, b, c, d;
    get_prominmax(10, 11, 0, 1, &a, &b, &c, &d, polder, 27);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 11);
    get_prominmax(10, 11, 0, 1, &a, &b, &c, &d, polder, 11);
    EXPECT_EQ(a, 10.4);
}

TEST_F(Extents, InverseIsinShortcutClampsUnlessContinued) {
    double a, b, c, d;
    calls = 0;
    inv_get_prominmax(-180, 0, 10, 20, &a, &b, &c, &d, inverse_west, 29);
    EXPECT_EQ(calls, 2);
    EXPECT_NEAR(a, -180, 1e-9);
    EXPECT_NEAR(b, -5, 1e-9);
    EXPECT_NEAR(c, 10, 1e-9);
    EXPECT_NEAR(d, 20, 1e-9);
    GEOMETRY.lonShifted = 1;
    inv_get_prominmax(-180, 0, 10, 20, &a, &b, &c, &d, inverse_west, 29);
    EXPECT_NEAR(a, -185, 1e-9);
    // Other codes sample the lattice.
    calls = 0;
    inv_get_prominmax(-180, 0, 10, 20, &a, &b, &c, &d, inverse_west, 11);
    EXPECT_EQ(calls, 10201);
    EXPECT_NEAR(a, -185, 1e-9);
}

}  // namespace
