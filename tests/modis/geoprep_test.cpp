// Geolocation preparation: half-pixel shift, repair, clamping, continuation across the
// date line and the polar longitude cut.
#include <cstring>
#include <vector>

#include "granule_fixture.h"
#include "modis/modis.h"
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
    std::vector<float> lat = {0.f, 10.f}, lon = {50.f, 50.f};
    shift_all_halfpixel(lat.data(), lon.data(), 1, 2);
    EXPECT_FLOAT_EQ(lat[0], -5.f);
    EXPECT_FLOAT_EQ(lat[1], 5.f);
}

TEST_F(GeoPrep, DifferenceRuleCarriesThePreviousHalfDifference) {
    MISC_OPTIONS.halfPixel = 1;
    // Two columns of one line pair: -20/30 (sum 10) then 10/70 (previous difference).
    std::vector<float> lat = {-20.f, 10.f, 30.f, 70.f};
    std::vector<float> lon = {0.f, 0.f, 0.f, 0.f};
    shift_all_halfpixel(lat.data(), lon.data(), 2, 2);
    EXPECT_FLOAT_EQ(lat[0], -25.f);
    EXPECT_FLOAT_EQ(lat[2], 25.f);
    EXPECT_FLOAT_EQ(lat[1], 5.f);
    EXPECT_FLOAT_EQ(lat[3], 65.f);

    // As the first pair of a call it has no previous difference: it stays.
    std::vector<float> lat2 = {10.f, 70.f}, lon2 = {0.f, 0.f};
    shift_all_halfpixel(lat2.data(), lon2.data(), 1, 2);
    EXPECT_FLOAT_EQ(lat2[0], 10.f);
    EXPECT_FLOAT_EQ(lat2[1], 70.f);

    // Lines running against the swath end a scan: the pair's first line keeps the
    // previous difference (none yet), its second takes the next pair's.
    std::vector<float> lat3 = {40.f, 41.f, 42.f, 43.f}, lon3 = {10.f, 11.f, 10.f, 11.f};
    shift_all_halfpixel(lat3.data(), lon3.data(), 1, 4);
    EXPECT_EQ(lat3, (std::vector<float>{40.f, 40.5f, 41.5f, 42.5f}));
}

TEST_F(GeoPrep, ShiftOnlyMovesValuesThatStayAboveTheLimit) {
    MISC_OPTIONS.halfPixel = 1;
    // Latitudes 0, 10 over two lines: limit 0 - 10 / 2 = -5; both move down by 5.
    std::vector<float> lat = {0.f, 10.f}, lon = {50.f, 50.f};
    shift_all_halfpixel(lat.data(), lon.data(), 1, 2);
    EXPECT_FLOAT_EQ(lat[0], -5.f);
    EXPECT_FLOAT_EQ(lat[1], 5.f);
    // Longitudes 0 and 20 on one line: limit 0 - 20 / 2 = -10; both move by 10.
    std::vector<float> lat2 = {1.f, 1.f, 2.f, 2.f}, lon2 = {0.f, 20.f, 0.f, 20.f};
    shift_all_halfpixel(lat2.data(), lon2.data(), 2, 2);
    EXPECT_FLOAT_EQ(lon2[0], -10.f);
    EXPECT_FLOAT_EQ(lon2[1], 10.f);
    // An odd width: the last column moves by its line's last half-difference.
    std::vector<float> lat3 = {1.f, 1.f, 1.f, 2.f, 2.f, 2.f}, lon3 = {0.f, 2.f, 30.f, 0.f, 2.f, 30.f};
    shift_all_halfpixel(lat3.data(), lon3.data(), 3, 2);
    EXPECT_FLOAT_EQ(lon3[2], 29.f);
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
