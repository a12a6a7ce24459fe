// Export-time calibration: the scaling equations, brightness temperatures and the two
// corrections on slices of every number type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "export/calib_fixture.h"
#include "export/export.h"
#include "imageview/pixel_filter.h"
#include "modis/l1b.h"
#include "modis/modis.h"

using export_test::CalibrationBuilder;

namespace {

// The block comes from malloc because the tests pass its address to functions that may put another
// buffer in its place, and then free whatever the pointer holds. The caller owns the result.
template <typename T>
void *malloc_copy(const std::vector<T> &v) {
    void *p = std::malloc(v.size() * sizeof(T));
    std::memcpy(p, v.data(), v.size() * sizeof(T));
    return p;
}

// Reads the buffer as floats whatever it holds, so it is only meaningful after a call that has
// converted the slice. n counts elements, not bytes. The result is a copy and stays valid once the
// buffer is freed.
std::vector<float> as_floats(void *p, size_t n) {
    const float *f = static_cast<const float *>(p);
    return std::vector<float>(f, f + n);
}

// The functions under test read process-wide records, so each test starts from background -999, no
// temperature conversion and an empty ATMCOR. Tests then fill in only the terms they need.
class ExportCalibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        PIXELFILTER.background_value = -999;
        MISC_OPTIONS.temperatureKelvin = MISC_OPTIONS.temperatureCelsius = 0;
        savedAtm = ATMCOR;
        ATMCOR = SatelliteFileState{};
    }
    void TearDown() override {
        gryvane::clear_calibration_record();
        MISC_OPTIONS.temperatureKelvin = MISC_OPTIONS.temperatureCelsius = 0;
        // Tests point ATMCOR at their own local vectors, so the saved state has to return before
        // another test reads it.
        ATMCOR = savedAtm;
    }
    SatelliteFileState savedAtm;
};

TEST_F(ExportCalibrationTest, EquationsOnOneValue) {
    struct Case {
        int mode;
        float scale, offset, value, expected;
    } cases[] = {
        {1, 2, 1, 5, 8},         // (v - b) a
        {1, 0, 1, 5, 4},         // scale 0 acts as 1
        {4, 2, 1, 5, 11},        // a v + b
        {4, 0, 3, 5, 3},         // scale 0 gives the offset
        {5, 1, 0, 2, 100},       // 10 ** (a v + b)
        {6, 2, 1, 5, 3.5f},      // v / a + b
        {6, 0, 1, 5, 6},         // scale 0 acts as 1
        {7, 3, 9, 5, 15},        // a v
        {0, 3, 9, 5, 5},         // no equation
        {9, 3, 9, 5, 5},         // unknown equation
    };
    // A new builder for each row keeps the scale and offset of one equation from leaking into the
    // next.
    for (const Case &c : cases) {
        CalibrationBuilder b;
        b.mode = c.mode;
        b.scales = {c.scale};
        b.offsets = {c.offset};
        b.install();
        // Every value in the table is a whole number, so the int16 cast loses nothing. The
        // two-byte input also shows that the buffer is exchanged for one wide enough for a float.
        void *buf = malloc_copy(std::vector<int16_t>{int16_t(c.value)});
        calib_image(1, &buf, 22, 0);
        EXPECT_FLOAT_EQ(as_floats(buf, 1)[0], c.expected) << "equation " << c.mode;
        std::free(buf);
    }
}

TEST_F(ExportCalibrationTest, Level1BScalesAndMissingArrays) {
    CalibrationBuilder b;
    b.mode = 2;
    b.reflectanceScales = {0};  // multiplier 0 acts as 1, the subtracted term keeps 0
    b.reflectanceOffsets = {4};
    b.radianceScales = {0.5f};
    b.radianceOffsets = {4};
    b.install();
    void *buf = malloc_copy(std::vector<uint16_t>{10});
    calib_image(1, &buf, 23, 0);
    // The value is multiplied by the substitute 1 and the subtracted term is 0 x 4, so 10 stays
    // 10. If the substitute were used in both terms, the result would be 6.
    EXPECT_FLOAT_EQ(as_floats(buf, 1)[0], 10);
    std::free(buf);

    // Only the equation number changes. The record installed above already holds the radiance
    // arrays that equation 3 uses.
    CALIBR.mode = 3;
    buf = malloc_copy(std::vector<uint16_t>{10});
    calib_image(1, &buf, 23, 0);
    EXPECT_FLOAT_EQ(as_floats(buf, 1)[0], 3);  // 0.5 * 10 - 0.5 * 4
    std::free(buf);

    // Equation 1 without its arrays: values unchanged, but now floats.
    CALIBR.mode = 1;
    // Two int8 elements take 2 bytes and come back as 8 bytes of float, so even an unscaled slice
    // must leave in a new buffer.
    buf = malloc_copy(std::vector<int8_t>{-7, 7});
    calib_image(2, &buf, 20, 0);
    EXPECT_EQ(as_floats(buf, 2), (std::vector<float>{-7, 7}));
    std::free(buf);
}

TEST_F(ExportCalibrationTest, LayerFillAndBackground) {
    CalibrationBuilder b;
    b.mode = 7;
    b.layers = 2;
    b.scales = {2, 10};
    b.offsets = {0, 0};
    b.fills = {-1, 50};
    b.install();
    // Layer 5 is beyond the count: layer 0's scale and fill value.
    void *buf = malloc_copy(std::vector<int32_t>{3, -1, -999, 50});
    calib_image(4, &buf, 24, 5);
    // Scale 2 gives 3 -> 6 and 50 -> 100. The value -1 is layer 0's fill and -999 is the
    // background, and both pass through unscaled.
    EXPECT_EQ(as_floats(buf, 4), (std::vector<float>{6, -1, -999, 100}));
    std::free(buf);
    buf = malloc_copy(std::vector<int32_t>{3, -1, 50});
    calib_image(3, &buf, 24, 1);
    // Layer 1 has scale 10 and fill 50, so the two special values swap roles: -1 is now ordinary
    // data and becomes -10, while 50 is kept.
    EXPECT_EQ(as_floats(buf, 3), (std::vector<float>{30, -10, 50}));
    std::free(buf);
}

// With equation 7 and scale 1 the output equals the input, so a wrong result can only come from
// reading the type wrongly. The unsigned samples lie above the signed maximum of their width: 250
// read as int8 would be -6, and 65000 read as int16 would be -536.
TEST_F(ExportCalibrationTest, EveryNumberTypeIsReadByValue) {
    CalibrationBuilder b;
    b.mode = 7;
    b.scales = {1};
    b.install();
    struct Case {
        int32_t type;
        std::vector<unsigned char> bytes;
        float expected;
    } cases[] = {
        {5, {}, 1.5f}, {6, {}, -2.25f}, {20, {}, -3}, {21, {}, 250},
        {22, {}, -300}, {23, {}, 65000}, {24, {}, -70000}, {25, {}, 4000000000.0f},
        {3, {}, 0},  // characters are not numbers: zeros
    };
    float f = 1.5f;
    double d = -2.25;
    int8_t i8 = -3;
    uint8_t u8 = 250;
    int16_t i16 = -300;
    uint16_t u16 = 65000;
    int32_t i32 = -70000;
    uint32_t u32 = 4000000000u;
    // Both arrays run parallel to the cases, so a new case needs an entry in each at the same
    // position. The character row reuses the byte 250, which shows that its zero comes from the
    // type and not from the data.
    const void *src[] = {&f, &d, &i8, &u8, &i16, &u16, &i32, &u32, &u8};
    const size_t size[] = {4, 8, 1, 1, 2, 2, 4, 4, 1};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        // Eight bytes hold the widest source, the double. Clearing them first keeps the bytes
        // after a shorter value defined.
        void *buf = std::malloc(8);
        std::memset(buf, 0, 8);
        std::memcpy(buf, src[i], size[i]);
        calib_image(1, &buf, cases[i].type, 0);
        EXPECT_FLOAT_EQ(as_floats(buf, 1)[0], cases[i].expected) << "type " << cases[i].type;
        std::free(buf);
    }
}

TEST_F(ExportCalibrationTest, BrightnessTemperatureInCelsiusLeavesFillAndBackground) {
    // The radiance of band layer 0 that gives 300 K.
    float lo = 0.0001f, hi = 100;
    float radiance = 0;
    // Bisection that relies on temperature rising with radiance: a midpoint below 300 K raises the
    // lower bound, otherwise the upper bound drops. 200 rounds are more than a float can resolve,
    // so the bounds end up next to each other.
    for (int i = 0; i < 200; i++) {
        const float mid = (lo + hi) / 2;
        (brightness_temperature2(0, mid) < 300 ? lo : hi) = mid;
    }
    radiance = (lo + hi) / 2;
    // Without a correct radiance the checks below would mean nothing, so a failed search stops the
    // test here.
    ASSERT_NEAR(brightness_temperature2(0, radiance), 300, 0.01);

    CalibrationBuilder b;
    b.mode = 7;
    b.scales = {1};
    b.fills = {-1};
    b.install();
    MISC_OPTIONS.temperatureCelsius = 1;
    void *buf = malloc_copy(std::vector<float>{radiance, -1, -999});
    calib_image(3, &buf, 5, 0);
    const std::vector<float> v = as_floats(buf, 3);
    // 300 K less 273.15 is 26.85. The fill and background values must not be shifted by that
    // difference.
    EXPECT_NEAR(v[0], 26.85, 0.02);
    EXPECT_EQ(v[1], -1);
    EXPECT_EQ(v[2], -999);
    std::free(buf);

    MISC_OPTIONS.temperatureCelsius = 0;
    MISC_OPTIONS.temperatureKelvin = 1;
    buf = malloc_copy(std::vector<float>{radiance, -1});
    calib_image(2, &buf, 5, 0);
    EXPECT_NEAR(as_floats(buf, 2)[0], 300, 0.02);
    EXPECT_EQ(as_floats(buf, 2)[1], -1);
    std::free(buf);
}

// A correction grid of aw x ah cells whose value is the cell number + 1.
std::vector<float> numbered_grid(int aw, int ah) {
    // Both factors are widened before the multiplication, so the product is not formed in int.
    std::vector<float> g(size_t(aw) * size_t(ah));
    for (size_t i = 0; i < g.size(); i++) g[i] = float(i + 1);
    return g;
}

TEST_F(ExportCalibrationTest, SolarZenithCellsAcrossTheSlice) {
    // The slice is exactly twice the grid in both directions, so each grid cell covers 2 x 2
    // pixels.
    const int w = 1354, h = 2030, aw = 677, ah = 1015;
    std::vector<float> grid = numbered_grid(aw, ah);
    ATMCOR.ATMW = aw, ATMCOR.ATMH = ah;
    ATMCOR.solarZenith = grid.data();
    std::vector<int16_t> slice(size_t(w) * h, 1000);
    slice[5] = -999;  // background
    void *buf = malloc_copy(slice);
    int32_t type = 22;
    solar_zenith_angle_correction(w, h, &buf, &type);
    ATMCOR.solarZenith = nullptr;
    EXPECT_EQ(type, 5);
    const float *v = static_cast<const float *>(buf);
    // A pixel holds 1000 / (cell + 1), so dividing 1000 by it and subtracting 1 gives the cell
    // back. Rounding absorbs the float error, which matters for the last cell, number 687154,
    // whose pixel is only about 0.0015.
    auto cell_of = [&](int r, int c) { return int(std::lround(1000.0 / v[size_t(r) * w + c])) - 1; };
    EXPECT_EQ(cell_of(0, 0), 0);
    EXPECT_EQ(cell_of(1, 0), 0);             // rows 0 and 1: grid row 0
    EXPECT_EQ(cell_of(0, 1353), 676);        // the last column: grid column 676
    EXPECT_EQ(cell_of(2029, 1353), 1014 * aw + 676);
    EXPECT_EQ(v[5], -999);
    std::free(buf);

    // Without a grid nothing changes, not even the type.
    buf = malloc_copy(std::vector<int16_t>{7});
    type = 22;
    solar_zenith_angle_correction(1, 1, &buf, &type);
    EXPECT_EQ(type, 22);
    EXPECT_EQ(*static_cast<int16_t *>(buf), 7);
    std::free(buf);
}

TEST_F(ExportCalibrationTest, AtmosphericCorrectionClampsAndTruncates) {
    // One row of two cells under a slice six pixels wide: columns 0 to 2 use the left cell and
    // columns 3 to 5 the right one.
    const int aw = 2, ah = 1;
    // Cosines of 1 keep the sun angle out of the expected numbers.
    std::vector<float> cosines(2, 1.0f);
    ATMCOR.ATMW = aw, ATMCOR.ATMH = ah;
    ATMCOR.solarZenith = cosines.data();
    ATMCOR.productType = 0;
    // Divisor 1 and subtrahend 0 in the left cell, divisor 2 and subtrahend 0.25 in the right.
    std::vector<int16_t> a = {10000, 20000}, s = {0, 2500};
    // The terms are stored as integers in units of 1/10000, so 20000 is the divisor 2 and 2500 the
    // subtrahend 0.25.
    ATMCOR.corrections[0] = a.data();
    ATMCOR.corrections[1] = s.data();
    // The fixture restores ATMCOR but not RedData, so the test has to put this entry back itself.
    const ChannelBand savedRed = RedData[0];
    RedData[0].scale = 0.5f, RedData[0].offset = 0;
    // Reflectances 3.5, -5, 0.123456 (left); background; 1.0 (right).
    void *buf = malloc_copy(std::vector<float>{7, -10, 0.246912f, -999, 2, 2});
    int32_t type = 5;
    ATM_direct_correction(6, 1, &buf, &type, 1);
    ATMCOR.corrections[0] = ATMCOR.corrections[1] = nullptr;
    ATMCOR.solarZenith = nullptr;
    RedData[0] = savedRed;
    EXPECT_EQ(type, 22);
    const int16_t *v = static_cast<const int16_t *>(buf);
    // Reflectance 3.5 would be stored as 35000, which int16 cannot hold, so results stop at 32700
    // on either side.
    EXPECT_EQ(v[0], 32700);
    EXPECT_EQ(v[1], -32700);
    // 0.246912 x 0.5 = 0.123456, which scales to 1234.56; rounding would have given 1235.
    EXPECT_EQ(v[2], 1234);    // truncated toward zero
    EXPECT_EQ(v[3], -999);    // background kept, as an integer
    EXPECT_EQ(v[4], 2500);    // (1.0 / 2 - 0.25) x 10000
    std::free(buf);
}

TEST_F(ExportCalibrationTest, AtmosphericCorrectionNeedsItsTerms) {
    std::vector<float> cosines(1, 1.0f);
    ATMCOR.ATMW = ATMCOR.ATMH = 1;
    ATMCOR.solarZenith = cosines.data();
    ATMCOR.productType = 0;
    void *buf = malloc_copy(std::vector<float>{0.5f});
    int32_t type = 5;
    ATM_direct_correction(1, 1, &buf, &type, 2);  // no green terms
    EXPECT_EQ(type, 5);
    EXPECT_FLOAT_EQ(*static_cast<float *>(buf), 0.5f);
    // The first call left the buffer and type alone, so the same slice serves for the second
    // refusal.
    ATM_direct_correction(1, 1, &buf, &type, 4);  // no such colour
    EXPECT_EQ(type, 5);
    ATMCOR.solarZenith = nullptr;
    std::free(buf);
}

// The two middle arguments are the dimensions shown in the picture and the last is the number of
// dimensions. The result is the start of the lowest dimension that is not shown, so the 7 set for
// dimension 3 never appears here.
TEST(ExportPseudoSlice, FirstDimensionOutsideThePicture) {
    const int32_t starts[6] = {3, 0, 0, 7, 0, 0};
    EXPECT_EQ(get_pseudo_slice(starts, 1, 2, 4), 3);
    EXPECT_EQ(get_pseudo_slice(starts, 0, 1, 4), 0);  // dimension 2
    const int32_t later[6] = {0, 0, 5, 0, 0, 0};
    EXPECT_EQ(get_pseudo_slice(later, 0, 1, 3), 5);
    EXPECT_EQ(get_pseudo_slice(later, 0, 1, 2), 0);  // no such dimension
    // A null start array counts as all zeros.
    EXPECT_EQ(get_pseudo_slice(nullptr, 0, 1, 3), 0);
}

}  // namespace
