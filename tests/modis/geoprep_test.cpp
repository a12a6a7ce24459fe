// Geolocation preparation: half-pixel shift, repair, clamping, continuation across the
// date line and the polar longitude cut.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/numeric.h"
#include "granule_fixture.h"
#include "modis/modis.h"
#include "modis/swath_parallel.h"
#include "proj/proj.h"

using modis_test::GranuleTest;

namespace {

class GeoPrep : public GranuleTest {};

TEST_F(GeoPrep, HalfPixelSwitchOffLeavesArraysBitIdentical) {
    std::vector<float> lat = {-95.f, 10.f, 20.f, 30.f, 40.f, 50.f};
    std::vector<float> lon = {200.f, 11.f, 12.f, 13.f, 14.f, 15.f};
    const std::vector<float> lat0 = lat, lon0 = lon;
    shift_all_halfpixel(lat.data(), lon.data(), 2, 3);
    unshift_all_halfpixel(lat.data(), lon.data(), 2, 3);
    shift_all_halfpixel_simplelatlon(0, lat.data(), 2, 3);
    shift_all_halfpixel_simplelatlon(1, lon.data(), 2, 3);
    EXPECT_EQ(std::memcmp(lat.data(), lat0.data(), lat.size() * 4), 0);
    EXPECT_EQ(std::memcmp(lon.data(), lon0.data(), lon.size() * 4), 0);
}

// Points move to pixel corners unless a command file asks for them to stay.
TEST_F(GeoPrep, ShiftIsOnAtStartUp) {
    MISC_OPTIONS = MiscellaneousOptions{};
    std::vector<float> lat = {0.f, 0.1f}, lon = {50.f, 50.f};
    shift_all_halfpixel(lat.data(), lon.data(), 1, 2);
    EXPECT_NEAR(lat[0], -0.05f, 1e-5);
    EXPECT_NEAR(lat[1], 0.05f, 1e-5);
}

// Centres of a swath, and what a corner of pixel (r, c) should be: the model at
// (r - 0.5, c - 0.5). `scan` rows per scan, each scan `stretch` times longer along the
// track than the scans' spacing (above 1: neighbouring scans overlap, as in a bow-tie).
struct Lattice {
    const char *what;
    gryvane_test::GreatCircleSwath model;
    int scan = 0;
    double stretch = 1;
    double row_of(double r) const {
        if (scan == 0) return r;
        const double s = std::floor((r + 0.5) / scan);  // a corner belongs to its pixel's scan
        return s * scan + (scan - 1) / 2.0 + (r - s * scan - (scan - 1) / 2.0) * stretch;
    }
    void centres(std::vector<float> &lat, std::vector<float> &lon) const {
        lat.resize((size_t)model.columns * model.rows), lon.resize(lat.size());
        for (int r = 0; r < model.rows; r++)
            for (int c = 0; c < model.columns; c++) {
                double a, b;
                model.at(row_of(r), c, &a, &b);
                lat[(size_t)r * model.columns + c] = float(a), lon[(size_t)r * model.columns + c] = float(b);
            }
    }
    // Largest distance, in pixels, from the shifted points to the true corners.
    double corner_error(const std::vector<float> &lat, const std::vector<float> &lon) const {
        double worst = 0;
        for (int r = 0; r < model.rows; r++)
            for (int c = 0; c < model.columns; c++) {
                // Half a step of the pixel's own scan before its centre.
                double a, b;
                model.at(row_of(r) - 0.5 * stretch, c - 0.5, &a, &b);
                const size_t i = (size_t)r * model.columns + c;
                worst = std::max(worst, gryvane_test::distance_km(a, b, lat[i], lon[i]) / model.km);
            }
        return worst;
    }
};

const Lattice kLattices[] = {
    {"middle latitudes", {40, 10, 192, 1, 30, 40}},
    {"rows running east-west near the top of a polar orbit", {81, 100, 90, 10, 30, 40}},
    {"across the pole", {88.5, -30, 90, 10, 30, 40}},
    {"across the date line", {60, 179.9, 170, 1, 30, 40}},
    {"scans that overlap", {50, 20, 192, 1, 30, 40}, 10, 1.5},
    {"scans with gaps between them", {50, 20, 192, 1, 30, 40}, 10, 0.8},
};

// Every point lands on the upper-left corner of its pixel, in both directions, whichever
// way the rows run; the unshift brings it back.
TEST_F(GeoPrep, ShiftMovesEveryPointOntoItsUpperLeftCorner) {
    MISC_OPTIONS.halfPixel = 1;
    for (const Lattice &l : kLattices) {
        SCOPED_TRACE(l.what);
        std::vector<float> lat, lon;
        l.centres(lat, lon);
        const std::vector<float> lat0 = lat, lon0 = lon;
        shift_all_halfpixel(lat.data(), lon.data(), l.model.columns, l.model.rows);
        EXPECT_LT(l.corner_error(lat, lon), 0.01);
        for (float v : lon) EXPECT_LE(std::fabs(v), 180.0f);
        unshift_all_halfpixel(lat.data(), lon.data(), l.model.columns, l.model.rows);
        double worst = 0;
        for (size_t i = 0; i < lat.size(); i++)
            worst = std::max(worst, gryvane_test::distance_km(lat0[i], lon0[i], lat[i], lon[i]));
        EXPECT_LT(worst / l.model.km, 0.01);
    }
}

TEST_F(GeoPrep, ShiftKeepsContinuedLongitudesAndSkipsMissingPoints) {
    MISC_OPTIONS.halfPixel = 1;
    GEOMETRY.lonShifted = 1;
    // Longitudes continued past 180 stay continued: 181 and 182 are not folded to -179.
    // The rows run south: the upper-left corner lies north of the centre.
    std::vector<float> lat = {10.f, 10.f, 10.f, 9.f, 9.f, 9.f};
    std::vector<float> lon = {180.5f, 181.5f, 182.5f, 180.5f, 181.5f, 182.5f};
    shift_all_halfpixel(lat.data(), lon.data(), 3, 2);
    EXPECT_NEAR(lon[1], 181.0f, 1e-3);
    EXPECT_NEAR(lon[5], 182.0f, 1e-3);
    EXPECT_NEAR(lat[4], 9.5f, 1e-2);
    // Columns running west: the corner of 179.9 lies east of it, past 180, and stays
    // there beside the continued 180.5.
    std::vector<float> la2 = {10.f, 10.f, 10.f, 9.f, 9.f, 9.f};
    std::vector<float> lo2 = {180.5f, 179.9f, 179.3f, 180.5f, 179.9f, 179.3f};
    shift_all_halfpixel(la2.data(), lo2.data(), 3, 2);
    EXPECT_NEAR(lo2[1], 180.2f, 1e-2);
    EXPECT_NEAR(lo2[4], 180.2f, 1e-2);
    GEOMETRY.lonShifted = 0;

    // A missing point stays missing and its neighbours step the other way.
    std::vector<float> la = {-999.f, 40.f, 40.f, 41.f, 41.f, 41.f};
    std::vector<float> lo = {-999.f, 11.f, 12.f, 10.f, 11.f, 12.f};
    shift_all_halfpixel(la.data(), lo.data(), 3, 2);
    EXPECT_EQ(la[0], -999.f);
    EXPECT_EQ(lo[0], -999.f);
    EXPECT_NEAR(la[1], 39.5f, 1e-2);  // its row step comes from the point below
    EXPECT_NEAR(lo[1], 10.5f, 2e-2);  // its column step from the point to its right
}

// One array alone takes the same corners in plain degrees; longitudes step the short way
// across the date line.
TEST_F(GeoPrep, SingleArrayShiftGivesTheSameCorners) {
    MISC_OPTIONS.halfPixel = 1;
    for (const Lattice &l : {kLattices[0], kLattices[3]}) {
        SCOPED_TRACE(l.what);
        std::vector<float> lat, lon;
        l.centres(lat, lon);
        std::vector<float> la = lat, lo = lon;
        shift_all_halfpixel(lat.data(), lon.data(), l.model.columns, l.model.rows);
        shift_all_halfpixel_simplelatlon(0, la.data(), l.model.columns, l.model.rows);
        shift_all_halfpixel_simplelatlon(1, lo.data(), l.model.columns, l.model.rows);
        for (size_t i = 0; i < lat.size(); i++) {
            EXPECT_NEAR(la[i], lat[i], 1e-3) << i;
            EXPECT_NEAR(std::remainder(lo[i] - lon[i], 360.0f), 0.0f, 1e-3) << i;
        }
    }
}

// A whole granule's shift runs on the workers, in bands of rows: the arrays are those of
// the plain path, bit for bit, with bow-tie scans, missing points and longitudes across the
// date line, on granules narrow and wide (few and many bands).
TEST_F(GeoPrep, WholeGranuleShiftOnTheWorkersMatchesThePlainPath) {
    MISC_OPTIONS.halfPixel = 1;
    const struct {
        int w, h;
        long missingStep;
    } shapes[] = {{512, 520, 16411}, {2000, 400, 97}, {1354, 203, 1009}};
    for (const auto &s : shapes) {
        const gryvane_test::GreatCircleSwath model = {65, 179, 20, 1, s.w, s.h, 10, 0.6};
        std::vector<float> lat, lon;
        model.fill(s.w, s.h, &lat, &lon);
        for (size_t i = 777; i < lat.size(); i += s.missingStep) lat[i] = lon[i] = -999.f;
        std::vector<float> out[2][4];
        for (int fast = 0; fast < 2; fast++) {
            gryvane::set_swath_fast(fast != 0);
            std::vector<float> la = lat, lo = lon, single = lon;
            shift_all_halfpixel(la.data(), lo.data(), s.w, s.h);
            out[fast][0] = la, out[fast][1] = lo;
            unshift_all_halfpixel(la.data(), lo.data(), s.w, s.h);
            out[fast][2] = la;
            shift_all_halfpixel_simplelatlon(1, single.data(), s.w, s.h);
            out[fast][3] = single;
        }
        gryvane::set_swath_fast(true);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(std::memcmp(out[0][k].data(), out[1][k].data(), out[0][k].size() * 4), 0) << s.w << " " << k;
    }
}

// The short-step remainder is the library's remainder by 360 on every value, halfway turns,
// signed zeros and NaN included.
TEST(Remainder360, SameAsTheLibraryRemainder) {
    const double values[] = {0.0,   -0.0,    1e-300, 179.999999, 180.0,   -180.0, 180.0000001, 359.5,
                             360.0, -360.0,  540.0,  -540.0,     900.25,  -1e9,   7e15,        NAN,
                             INFINITY};
    for (double d : values) {
        const double a = gryvane::remainder_360(d), b = std::remainder(d, 360.0);
        EXPECT_TRUE(std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b))) << d;
    }
}

TEST_F(GeoPrep, RepairMarksAbsurdValuesAndFillsFromNeighbours) {
    // 3 x 3; column 1 holds only missing values, one latitude is absurd.
    std::vector<float> lat = {10.f, -999.f, 12.f, 500.f, -999.f, 22.f, 30.f, -999.f, 32.f};
    std::vector<float> lon = {1.f, 2.f, 3.f, 1.f, 2.f, 3.f, 1.f, 2.f, 3.f};
    clear_bad_lines(3, 3, lat.data(), lon.data());
    const std::vector<float> want = {10.f, 10.f, 12.f, 10.f, 10.f, 22.f, 30.f, 30.f, 32.f};
    EXPECT_EQ(lat, want);

    std::vector<float> a = {181.f, -200.f, 90.f}, b = {361.f, -400.f, 100.f};
    filtervalues999bad_lines(a.data(), b.data(), 3, 1);
    EXPECT_EQ(a, (std::vector<float>{-999.f, -999.f, 90.f}));
    EXPECT_EQ(b, (std::vector<float>{-999.f, -999.f, 100.f}));

    std::vector<float> c = {95.f, -120.f}, d = {190.f, -400.f};
    filtervalues180(c.data(), d.data(), 2, 1);
    EXPECT_EQ(c, (std::vector<float>{90.f, -90.f}));
    EXPECT_EQ(d, (std::vector<float>{180.f, -180.f}));
    GEOMETRY.lonShifted = 1;
    std::vector<float> e = {95.f}, f = {-400.f};
    filtervalues180(e.data(), f.data(), 1, 1);
    EXPECT_EQ(e[0], 95.f);
    EXPECT_EQ(f[0], -360.f);
}

TEST_F(GeoPrep, ContinuationByDominantQuadrant) {
    GEOMETRY.lonShifted = 1;
    std::vector<float> lat = {-10.f, -10.f, -10.f, -10.f, -10.f};
    std::vector<float> lon = {-170.f, -160.f, -150.f, 100.f, 130.f};
    latitude_longitude_shiftsimple(lat.data(), lon.data(), 5, 1);
    EXPECT_EQ(INDLO, 0);
    EXPECT_EQ(INDLA, -1);
    EXPECT_DOUBLE_EQ(GEOMETRY.lonShift, -360.0);
    EXPECT_EQ(lon, (std::vector<float>{-170.f, -160.f, -150.f, 100.f, -230.f}));

    // One point takes the same rule.
    double x = 150, y = -10;
    adjust_LONGITADJUST(&x, &y);
    EXPECT_DOUBLE_EQ(x, -210);
    GEOMETRY.lonShifted = 0;
    x = 150;
    adjust_LONGITADJUST(&x, &y);  // the offset alone switches the rule on
    EXPECT_DOUBLE_EQ(x, -210);
    EXPECT_EQ(GEOMETRY.lonShifted, 0);

    // A tie between the two most frequent quadrants changes nothing.
    std::vector<float> lat2 = {10.f, 10.f, 10.f, 10.f}, lon2 = {-170.f, -160.f, 150.f, 160.f};
    const std::vector<float> before = lon2;
    latitude_longitude_shiftsimple(lat2.data(), lon2.data(), 4, 1);
    EXPECT_EQ(INDLA, -1);
    EXPECT_EQ(INDLO, -1);
    EXPECT_EQ(lon2, before);
    double p = 150, q = 10;
    adjust_LONGITADJUST(&p, &q);  // no offset, flag off: nothing
    EXPECT_DOUBLE_EQ(p, 150);
}

TEST_F(GeoPrep, PolarCutOfAWideBox) {
    std::vector<float> lat(400, 80.f), lon(400);
    for (int i = 0; i < 400; i++) lon[i] = i < 200 ? 170.f + (i % 10) : -179.5f + (i % 5);
    double low = 1, high = 1;
    latitude_longitude_cutsize(&low, &high, lat.data(), lon.data(), 400, 1);
    EXPECT_EQ(low, 0);  // polar mode off
    EXPECT_EQ(high, 0);

    EXTRABANDS.polarMode = 1;
    USERGEOMETRY.lonMin = 160, USERGEOMETRY.lonMax = 175;
    latitude_longitude_cutsize(&low, &high, lat.data(), lon.data(), 400, 1);
    EXPECT_DOUBLE_EQ(low, 170);
    EXPECT_DOUBLE_EQ(high, 175);

    // Wide box: the histogram around the peak (bins 350..359 and 0..4 are full).
    USERGEOMETRY.lonMin = -180, USERGEOMETRY.lonMax = 180;
    latitude_longitude_cutsize(&low, &high, lat.data(), lon.data(), 400, 1);
    EXPECT_DOUBLE_EQ(low, -180);  // from the peak down to bin 0
    EXPECT_DOUBLE_EQ(high, -175);

    // Wide box, data not straddling the meridian: 0 and 0.
    std::vector<float> lon2(400, 10.f);
    latitude_longitude_cutsize(&low, &high, lat.data(), lon2.data(), 400, 1);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
}

TEST_F(GeoPrep, ScanBoundaryFlagsFollowTheSwathDirection) {
    // One column, northward lines with a step back after line 2.
    std::vector<float> lat = {1.f, 2.f, 3.f, 2.5f, 3.5f, 4.5f, 5.5f};
    std::vector<uint8_t> flags(7, 9);
    compute_bitjump2(flags.data(), lat.data(), 1, 7);
    EXPECT_EQ(flags, (std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 0}));
    // Southward when no more than half the lines step north.
    std::vector<float> south = {5.f, 4.f, 3.f, 3.5f, 2.5f, 1.5f, 0.5f};
    compute_bitjump2(flags.data(), south.data(), 1, 7);
    EXPECT_EQ(flags, (std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 0}));
}

}  // namespace
