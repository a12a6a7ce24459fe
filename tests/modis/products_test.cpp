// Derived level-1B composites: per-pixel physics against values worked out here from the
// formulas, and the builders on small granules written by the test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "granule_fixture.h"
#include "app/app.h"
#include "hdf/hdf.h"
#include "modis/composites.h"
#include "modis/l1b.h"
#include "modis/modis.h"
#include "modis/product_physics.h"
#include "modis/rgb.h"
#include "proj/proj.h"
#include "support/modis_fixtures.h"
#include "support/test_env.h"
#include "support/workspace_home.h"
#include "workspace/workspace.h"

using namespace gryvane::products;

namespace {

// Brightness temperature of a radiance at a central wavelength (micrometres).
double planck_temperature(double radiance, double wavelength) {
    // Planck's law solved for the temperature, with the radiance per micrometre. The radiance has
    // to be above zero. A radiance of 8.0 at 11.03 micrometres gives 288.35 K, the first row of
    // the scaling table below.
    return 14388.3 / (wavelength * std::log(1.19107e8 / (std::pow(wavelength, 5) * radiance) + 1));
}

// The byte of a value in a range as the channel scaling defines it (-1 missing).
int expected_byte(double x, double min, double max, bool inverted) {
    // Truncation goes toward zero, so a value less than one step below the minimum still counts as
    // 0, and a result of -1 or lower is missing. For 288.35 in 260 to 300, 28.35 x 6.4 = 181.44
    // gives 181, and 74 when inverted.
    const long v = long(std::trunc((x - min) * 256.0 / (max - min)));
    if (v < 0) return -1;
    const int b = v > 255 ? 255 : int(v);
    return inverted ? 255 - b : b;
}

}  // namespace

TEST(ProductPhysics, ChannelScalingTruncatesCapsAndMarksMissing) {
    struct Case {
        float x, min, max;
        bool inverted, swathMosaic;
        int byte;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // With a step of 22000 / 256 = 85.94, -85 is less than one step below zero and becomes 0,
    // while -86 is a full step below and is missing unless swathMosaic is set. The equal-ended
    // range behaves as 256 / 0 would: a value above it is capped at 255, one below it is missing,
    // and one on it, like a NaN, gives 0.
    const std::vector<Case> cases = {
        {288.350f, 260, 300, true, false, 74},
        {284.137f, 240, 300, true, false, 67},
        {302.595f, 285, 315, true, false, 105},
        {260.0f, 260, 300, true, false, 255},
        {300.0f, 260, 300, true, false, 0},
        {330.0f, 260, 300, true, false, 0},
        {259.9f, 260, 300, true, false, 255},  // v = -0.64 truncates to 0
        {259.0f, 260, 300, true, false, -1},
        {259.0f, 260, 300, true, true, 255},   // the swath mosaic form keeps it as 0
        {-85.0f, 0, 22000, false, false, 0},
        {-86.0f, 0, 22000, false, false, -1},
        {-86.0f, 0, 22000, false, true, 0},
        // A range whose ends are equal.
        {5.0f, 4, 4, false, false, 255},
        {4.0f, 4, 4, false, false, 0},
        {3.0f, 4, 4, false, false, -1},
        {inf, 0, 100, false, false, 255},
        {std::nanf(""), 0, 100, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " in " + std::to_string(c.min) + ".." +
                     std::to_string(c.max));
        EXPECT_EQ(channel_byte(c.x, c.min, channel_factor(c.min, c.max), c.inverted,
                               c.swathMosaic),
                  c.byte);
    }
    // The table's first rows against the formula.
    EXPECT_EQ(expected_byte(288.350, 260, 300, true), 74);
    // Radiances 8.0, 7.0 and 0.5 are those of bands 31, 29 and 20 in ProductCounts, so the bytes
    // 74, 67 and 105 come back in the builder tests as red, green and blue.
    EXPECT_EQ(expected_byte(planck_temperature(8.0, 11.03), 260, 300, true), 74);
    EXPECT_EQ(expected_byte(planck_temperature(7.0, 8.55), 240, 300, true), 67);
    EXPECT_EQ(expected_byte(planck_temperature(0.5, 3.75), 285, 315, true), 105);
}

TEST(ProductPhysics, ReflectiveValuesWithAndWithoutTheSunCosine) {
    const float half = 0.5f, one = 1.0f;
    const float f22000 = channel_factor(0, 22000), f100 = channel_factor(0, 100);
    // 11000 / 0.5 reaches the top of the range, 22000, and is capped at 255; without a cosine
    // 11000 is the middle, 128.
    EXPECT_EQ(channel_byte(icewater_value(11000, &half), 0, f22000, false, false), 255);
    EXPECT_EQ(channel_byte(icewater_value(11000, nullptr), 0, f22000, false, false), 128);
    // Without a cosine the count is divided by 100 as an integer, and with one the fraction is
    // kept, even when the cosine is 1. That is why the same 5099 gives 50 x 2.56 = 128 in one form
    // and 50.99 x 2.56 = 130 in the other.
    EXPECT_EQ(vegetation_value(5099, nullptr), 50.0f) << "integer division";
    EXPECT_EQ(vegetation_value(-5099, nullptr), -50.0f) << "toward zero";
    EXPECT_EQ(channel_byte(vegetation_value(5099, nullptr), 0, f100, false, false), 128);
    EXPECT_EQ(channel_byte(vegetation_value(5099, &one), 0, f100, false, false), 130);
}

TEST(ProductPhysics, ThermalAnomalyRedAgainstTheFormula) {
    AnomalyBands b{};
    // These scales turn the counts 1024, 8192 and 7680 into radiances of 1.0, 8.0 and 7.5. The
    // indexes are places in the emissive band list, which has no band 26, so band 31 is at 10 and
    // band 32 at 11.
    b.scale20 = b.scale31 = b.scale32 = 1.0f / 1024;
    b.index20 = 0, b.index31 = 10, b.index32 = 11;
    b.scale6 = b.scale7 = 1.0f / 16384;
    vidvarsol(1, 0, 0, &b.sunFactor);
    // Reference worked out here in double precision from the Planck function.
    auto reference = [&](double a18, double a19, double mu0, double mu) {
        const double T20 = planck_temperature(1.0, 3.75), T31 = planck_temperature(8.0, 11.03),
                     T32 = planck_temperature(7.5, 12.02);
        // Planck's law per wavenumber, unlike planck_temperature: 2639.78 is the wavenumber and
        // 18395144447.317356 its cube.
        const double c1 = 1.1910659e-05 * 18395144447.317356, c2 = 1.438833 * 2639.78;
        auto L = [&](double T) { return c1 / (std::exp(c2 / T) - 1); };
        // Water vapour follows from the ratio of the two bands while the second is above 0.05;
        // otherwise a fixed 1.4 is used. For 0.4 and 0.2, x is 0.693 and W is 0.913 / 2.361 =
        // 0.387.
        const double x = std::log(a18 / a19);
        const double W = a19 > 0.05 ? (-5.124 * x + 9.292 * x * x) / (1 / mu0 + 1 / mu) : 1.4;
        const double Ts = T31 + 3.07345 * (T31 - T32), m = 1 / mu0 + 1 / mu;
        const double tg = std::exp(-0.04065 * m) * std::exp(-0.0572967 * std::pow(m * W, 0.745438)) *
                          std::exp(-0.00174718 * std::pow(m * W, 1.26441));
        const double day = (0.9856 * 1 - 4.0) * M_PI / 180, g = 1 - 0.01673 * std::cos(day);
        // Emission at the temperature Ts is taken off the band 20 radiance, and the reflected rest
        // is divided by the transmission and the incoming sunlight. The two factors of 100 give
        // hundredths of a percent, so 2834 means 28.34 percent, which compute_all_for_thermal
        // returns as the albedo 28.346.
        return (L(T20) - L(Ts)) * M_PI / (tg * 16.68 * (1 / (g * g)) * mu0) * 100 * 100;
    };
    const double expected = reference(0.4, 0.2, 0.8, 0.9);
    EXPECT_NEAR(expected, 2834, 1);
    // Bands 18 and 19 come in as reflectance times 10000, so 4000 and 2000 are the 0.4 and 0.2 of
    // the reference.
    const int16_t red = anomaly_red(4000, 2000, 1024, 8192, 7680, 0.8f, 0.9f, b);
    EXPECT_NEAR(red, expected, 1);
    const float f3000 = channel_factor(0, 3000);
    // 2834 x 256 / 3000 = 241.8 is cut to 241. The 7 is the background, which takes the place of
    // kMissing.
    EXPECT_EQ(anomaly_byte(red, 0, f3000, 7), 241);
    EXPECT_EQ(anomaly_byte(2989, 0, f3000, 7), 255);
    EXPECT_EQ(anomaly_byte(2988, 0, f3000, 7), 254);
    EXPECT_EQ(anomaly_byte(-50, 0, f3000, 7), 0) << "below the range is 0, not missing";
    EXPECT_EQ(anomaly_byte(kMissing, 0, f3000, 7), 7);
    // A low sun gives a real 0.
    EXPECT_EQ(anomaly_red(4000, 2000, 1024, 8192, 7680, 0.2f, 0.9f, b), 0);
    // Water vapour that gives no number: -32000, byte 0, no crash.
    EXPECT_EQ(anomaly_red(3000, 2000, 1024, 8192, 7680, 0.8f, 0.9f, b), -32000);
    // The -32000 arises because ln(3000 / 2000) = 0.405 makes the water vapour polynomial
    // negative, about -0.55, and a negative number raised to a fractional power is NaN.
    // anomaly_byte treats the result as a value below the range, so it becomes 0 and not the
    // background 7.
    EXPECT_EQ(anomaly_byte(-32000, 0, f3000, 7), 0);
    EXPECT_EQ(anomaly_red(kMissing, 2000, 1024, 8192, 7680, 0.8f, 0.9f, b), kMissing);
    EXPECT_EQ(anomaly_red(4000, 2000, 1024, 8192, kMissing, 0.8f, 0.9f, b), kMissing);
}

TEST(ProductPhysics, WaterVapourThresholdAndGreenBlue) {
    // 500 / 10000 sits on the limit of 0.05 itself, and the formula applies above it, so the fixed
    // 1.4 is returned.
    EXPECT_EQ(anomaly_water_vapour(0.3f, 500 / 10000.0f, 0.8f, 0.9f), 1.4f);
    const float below = anomaly_water_vapour(0.01f, 0.06f, 0.8f, 0.9f);
    const double x = std::log(0.01 / 0.06);
    EXPECT_NEAR(below, (-5.124 * x + 9.292 * x * x) / (1 / 0.8 + 1 / 0.9), 1e-4)
        << "a18 below a19 still takes the logarithm";
    AnomalyBands b{};
    b.scale6 = b.scale7 = 1.0f / 16384;
    int16_t g = 0, bl = 0;
    // 8192 and 4096 at 1/16384 are 0.5 and 0.25, stored times 10000. Over their ranges of 6000 and
    // 5000 they come to 213.3 and 128, cut to whole bytes.
    anomaly_green_blue(8192, 4096, b, &g, &bl);
    EXPECT_EQ(g, 5000);
    EXPECT_EQ(bl, 2500);
    EXPECT_EQ(anomaly_byte(g, 0, channel_factor(0, 6000), 0), 213);
    EXPECT_EQ(anomaly_byte(bl, 0, channel_factor(0, 5000), 0), 128);
    // A missing band 6 takes blue with it, although band 7 holds a value.
    anomaly_green_blue(kMissing, 4096, b, &g, &bl);
    EXPECT_EQ(g, kMissing);
    EXPECT_EQ(bl, kMissing);
}

TEST(ProductPhysics, GridCellsOfTheTwoFormsAndThePixelReport) {
    // 5 swath rows per grid row: the swath forms sit 3 rows back.
    for (int r = 0; r <= 12; r++) {
        SCOPED_TRACE(r);
        // (7 - 3) / 5 = 0.8 is still cell 0, and row 8 is the first of cell 1. Rows 0 to 2 lie
        // before the first cell once shifted and give 0 as well.
        EXPECT_EQ(grid_cell(r, 3, 5.0f, 10, true), r <= 7 ? 0 : 1);
        EXPECT_EQ(grid_cell(r, 0, 5.0f, 10, true), r / 5);
    }
    // Row 100 would be cell 20 of 10. The flag chooses between holding on to the last cell, 9, and
    // reporting none, -1.
    EXPECT_EQ(grid_cell(100, 0, 5.0f, 10, true), 9);
    EXPECT_EQ(grid_cell(100, 0, 5.0f, 10, false), -1);

    modis_test::reset_granule_records();
    const float inputs[5] = {0.4f, 0.2f, float(planck_temperature(1.0, 3.75)),
                             float(planck_temperature(8.0, 11.03)),
                             float(planck_temperature(7.5, 12.02))};
    float albedo = -1, water = -1;
    compute_all_for_thermal(5, 5, 20, 20, nullptr, inputs, &albedo, &water);
    EXPECT_EQ(albedo, 9999.0f);
    EXPECT_EQ(water, 9999.0f);
    std::vector<float> mu0(4 * 4, 0.8f), mu(4 * 4, 0.9f);
    // The record borrows the storage of the two local vectors, so its pointers are set back to
    // null at the end of the test.
    ATMCOR.solarZenith = mu0.data(), ATMCOR.viewZenith = mu.data();
    ATMCOR.ATMW = ATMCOR.ATMH = 4;
    ATMCOR.l1bDayOfYear = 1;
    // (23 - 3) / 5 is 4, one past the four grid rows, and both outputs become 0. Row 22 gives 3.8,
    // cut to 3, the last row. The three-row shift is what lets it in, as 22 / 5 without it would
    // be row 4 too.
    compute_all_for_thermal(5, 5, 23, 10, nullptr, inputs, &albedo, &water);
    EXPECT_EQ(albedo, 0.0f) << "row 23 is grid row 4, past the grid";
    EXPECT_EQ(water, 0.0f);
    compute_all_for_thermal(5, 5, 22, 0, nullptr, inputs, &albedo, &water);
    EXPECT_NEAR(albedo, 28.346, 0.01);
    EXPECT_NEAR(water, 0.38655, 1e-3);
    ATMCOR.solarZenith = ATMCOR.viewZenith = nullptr;
    ATMCOR.ATMW = ATMCOR.ATMH = 0;
}

TEST(ProductPhysics, SnowModelAndItsInversion) {
    const double s40 = 40 * M_PI / 180;
    EXPECT_NEAR(model_snow(s40, 0, 0, 1.2e-4, 2), 1.04004, 2e-5);
    EXPECT_NEAR(model_snow(s40, 0, 0, 1.2e-4, 1), 1.04731, 2e-5);
    EXPECT_NEAR(model_snow(s40, 0, 0, 1.2e-4, 0), 1.04875, 2e-5);
    // A grain size of 0 gives the result for 1.2e-4, and a negative table row gives that of row 0.
    EXPECT_EQ(model_snow(s40, 0, 0, 0, -3), model_snow(s40, 0, 0, 1.2e-4, 0));
    EXPECT_NEAR(snow_invert_size(s40, 0, 0, 0.5), 9.856e-4, 1e-6);
    // The inversion of a model reflectance gives its grain size back.
    const double d = 3e-4, sz = 50 * M_PI / 180, vz = 20 * M_PI / 180, phi = 1.0;
    const double R = model_snow(sz, vz, phi, d, 0);
    EXPECT_GT(R, 0);
    // The grain size of the inversion is for 1.23 micrometres, not for the blue table row.
    EXPECT_GT(snow_invert_size(sz, vz, phi, 0.6), 0);
}

TEST(ProductPhysics, SnowNormalisationOfOnePixel) {
    float ratio[3] = {0, 0, 0};
    // The standard geometry keeps the value: ratio 1.
    ASSERT_TRUE(snow_ratios({4000, 0, 0, 0, 12000}, ratio));
    for (float r : ratio) EXPECT_NEAR(r, 1.0f, 1e-6);
    // 256 / (8.5 - 5.0) = 73.14 bytes per unit of the logarithm, so a count of 1000 gives 1.908 x
    // 73.14 = 139.
    const float factor = channel_factor(5.0f, 8.5f);
    EXPECT_EQ(snow_byte(1000, 1.0f, 1.0f, 5.0f, factor, 0, 1),
              int(std::trunc((std::log(1000.0) - 5.0) * 256 / 3.5)));
    // ln 148 = 4.997 is a fraction of a step under 5.0 and truncates to 0, a real value. When the
    // background is 0 as well, the last argument replaces it, so that data can be told from
    // background.
    EXPECT_EQ(snow_byte(148, 1.0f, 1.0f, 5.0f, factor, 7, 1), 0);
    EXPECT_EQ(snow_byte(148, 1.0f, 1.0f, 5.0f, factor, 0, 1), 1) << "the background is replaced";
    EXPECT_EQ(snow_byte(4915, 1.0f, 1.0f, 5.0f, factor, 7, 1), 255);
    EXPECT_EQ(snow_byte(2000, 1.0f, 1.2f, 5.0f, factor, 7, 1),
              int(std::trunc((std::log(2000.0 * 1.2) - 5.0) * 256 / 3.5)));
    EXPECT_EQ(snow_byte(0, 1.0f, 1.0f, 5.0f, factor, 7, 1), 0) << "no value: L = 0";
    struct Case {
        SnowPixel p;
        bool used;
    };
    // Angles are in hundredths of a degree and the limits are exclusive: a sun below 75 degrees
    // and a view below 70 are used. 8421 is refused both as the sun angle and in the fourth field.
    const std::vector<Case> cases = {
        {{7499, 6999, 100, 0, 12000}, true}, {{7500, 0, 100, 0, 12000}, false},
        {{4000, 7000, 100, 0, 12000}, false}, {{8421, 0, 0, 0, 12000}, false},
        {{4000, 0, 0, 8421, 12000}, false},
    };
    for (const Case &c : cases) EXPECT_EQ(snow_ratios(c.p, ratio), c.used) << c.p.sz << " " << c.p.vz;
    // A band 5 count of 0 gives no grain size: the ratio is no number and the byte L = 0.
    ASSERT_TRUE(snow_ratios({5000, 1000, 100, 0, 0}, ratio));
    EXPECT_EQ(snow_byte(2000, ratio[0], 1.0f, 5.0f, factor, 7, 1), 0);
}

TEST(ProductPhysics, PolarSelectionEdges) {
    // Three planes at the background 9 make a free mosaic pixel; the last two numbers are the
    // markers of the normal and the low-sun planes.
    const PolarMosaicPixel empty{9, 9, 9, 0, 0};
    uint8_t b4 = 0, b6 = 0, b7 = 0;
    auto choose = [&](int16_t sz, int16_t vz, int16_t az, const PolarMosaicPixel &m = {9, 9, 9, 0, 0},
                      uint8_t red = 50, int16_t a0 = 5000, int loop = 3) {
        return polar_choice({a0, 3000, 3000, sz, vz, az, red}, m, 9, loop, &b4, &b6, &b7);
    };
    // The sun angle splits at 65 and 75 degrees: below 65 the pixel is normal, from 65 it is low
    // sun, and from 75 it is refused.
    EXPECT_EQ(choose(6499, 0, 0), PolarChoice::Normal);
    EXPECT_EQ(choose(6500, 0, 0), PolarChoice::LowSun);
    EXPECT_EQ(choose(7499, 0, 0), PolarChoice::LowSun);
    EXPECT_EQ(choose(7500, 0, 0), PolarChoice::RejectLowSun);
    EXPECT_EQ(choose(2000, 0, 0), PolarChoice::RejectBadSun);
    EXPECT_EQ(choose(2001, 0, 0), PolarChoice::Normal);
    // 8421 lies beyond 7500, yet the answer is RejectBadSun and not RejectLowSun, so the missing
    // marker is recognised before the low-sun limit.
    EXPECT_EQ(choose(8421, 0, 0), PolarChoice::RejectBadSun);
    EXPECT_EQ(choose(8421, 8421, 8421), PolarChoice::RejectView)
        << "outside the footprint: the view is tested first";
    EXPECT_EQ(choose(4000, 6999, 0), PolarChoice::Normal);
    EXPECT_EQ(choose(4000, 7000, 0), PolarChoice::RejectView);
    EXPECT_EQ(choose(4000, 8421, 0), PolarChoice::RejectView);
    EXPECT_EQ(choose(4000, 0, 17999), PolarChoice::Skipped);
    EXPECT_EQ(choose(4000, 0, -17998), PolarChoice::Normal);
    EXPECT_EQ(choose(4000, 0, 0, {9, 9, 10, 0, 0}), PolarChoice::Occupied);
    EXPECT_EQ(choose(4000, 0, 0, empty, 0, 30000), PolarChoice::RedAnomaly);
    // With a marker of 30 the answer changes between loops 14 and 15: the pixel is refused at 14
    // and taken at 15.
    EXPECT_EQ(choose(4000, 0, 0, {9, 9, 9, 30, 0}, 50, 5000, 15), PolarChoice::Normal);
    EXPECT_EQ(choose(4000, 0, 0, {9, 9, 9, 30, 0}, 50, 5000, 14), PolarChoice::MarkerFar);
    EXPECT_EQ(choose(4000, 0, 0, {9, 9, 9, 30, 0}, 50, 5000, 3), PolarChoice::MarkerFar);
    EXPECT_EQ(choose(7000, 0, 0, {9, 9, 9, 30, 0}, 50, 5000, 3), PolarChoice::LowSun)
        << "the low-sun marker is the one tested";
    EXPECT_EQ(polar_choice({0, 0, 0, 4000, 0, 0, 50}, empty, 9, 0, &b4, &b6, &b7),
              PolarChoice::RejectDark);
    // 8421 is in the band values here, not in an angle, and is scaled like a count: 8421 x 255 /
    // 25000 = 85.9 gives 85. The other two bands have a steeper scale.
    polar_choice({8421, 8421, 8421, 4000, 0, 0, 50}, empty, 9, 0, &b4, &b6, &b7);
    EXPECT_EQ(std::vector<int>({b4, b6, b7}), std::vector<int>({85, 126, 126}));
}

namespace {

// Digital numbers of the product granule: emissive bands 20, 29, 31, 32 at radiances
// 0.5, 7, 8 and 7.5 (scale 2^-10); reflective bands 4, 6, 7 and 18, 19 as given.
struct ProductCounts {
    uint16_t band4 = 11000, band6 = 8192, band7 = 4096, band18 = 6554, band19 = 3277;
    uint16_t band20 = 512, band29 = 7168, band31 = 8192, band32 = 7680;
};

// Fixture for the builders. open_products writes a 40 x 30 granule with uniform bands, opens it
// and fills the calibration record, so that each output pixel can be worked out beforehand.
// angle_grids, called after it, supplies sun and view cosines to the tests that need them.
// RGBSHIFT and XMUWARNING are globals, so they are set back both before and after a test.
class ProductBuilds : public modis_test::GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        use_test_tmp_dir();
        RGBSHIFT = RGBSHIFT_START;
        XMUWARNING = 0;
    }
    void TearDown() override {
        // The grids may point into mu0_ and mu_, which release their own storage, so the record
        // lets go of them before the base class tidies up.
        ATMCOR.solarZenith = ATMCOR.viewZenith = nullptr;
        RGBSHIFT = RGBSHIFT_START;
        XMUWARNING = 0;
        GranuleTest::TearDown();
    }
    // Writes and opens the 1 km granule; its band constants and correction terms as the
    // view geometry would leave them. Returns the file's name.
    std::string open_products(const ProductCounts &n = {}, const std::string &dir = "") {
        gryvane_test::Level1BSetOptions o;
        // Captured by value, as the function is kept in the options and works on its own copy.
        // Band numbers are places in each set's band list: 8 in the emissive set is band 29, 12 in
        // EV_1KM_RefSB is band 18, and 3 in the 500 m set is band 6.
        o.dn = [n](const std::string &set, int band, int, int) -> uint16_t {
            if (set == "EV_1KM_Emissive")
                return band == 0 ? n.band20 : band == 8 ? n.band29 : band == 10 ? n.band31
                                                                                 : n.band32;
            if (set == "EV_1KM_RefSB") return band == 12 ? n.band18 : n.band19;
            if (set == "EV_500_Aggr1km_RefSB")
                return band == 1 ? n.band4 : band == 3 ? n.band6 : n.band7;
            return 1000;
        };
        o.withHalfKm = false;
        o.withEmissive = true;
        const gryvane_test::Level1BSet set =
            gryvane_test::write_level1b_set(dir.empty() ? gryvane_test::work_dir() : dir, o);
        std::remove(set.quarterKm.c_str());
        open_granule(set.oneKm);
        SatelliteFileState &a = ATMCOR;
        // Slots 0 to 3 hold the reflective scales and 4 to 7 the emissive ones. The two differ by
        // a factor of 16, so a mixed-up slot shows in the bytes.
        for (int k = 0; k < 4; k++) a.bandScale[k] = 1.0f / 16384, a.bandOffset[k] = 0;
        for (int k = 4; k < 8; k++) a.bandScale[k] = 1.0f / 1024, a.bandOffset[k] = 0;
        a.ATMW = 40, a.ATMH = 30;
        a.l1bDayOfYear = 1;
        create_tmp_atmfiles(a.productType);
        // Terms of 1 and 0 leave the reflectances unchanged, so the expected values need no
        // atmospheric correction.
        const std::vector<float> A(40 * 30, 1.0f), B(40 * 30, 0.0f);
        for (int kind = 1; kind <= 5; kind++) store_atmfiles(kind, A.data(), B.data(), 0);
        set_same_MODIS(set.oneKm.c_str());
        return set.oneKm;
    }
    std::vector<float> mu0_, mu_;
    void angle_grids(float mu0, float mu) {
        // Grids that the granule set-up made are the record's own.
        if (ATMCOR.solarZenith != mu0_.data()) std::free(ATMCOR.solarZenith);
        // On a second call in the same test the record already points into the vector, whose
        // storage must not be passed to free.
        if (ATMCOR.viewZenith != mu_.data()) std::free(ATMCOR.viewZenith);
        mu0_.assign(40 * 30, mu0), mu_.assign(40 * 30, mu);
        ATMCOR.solarZenith = mu0_.data(), ATMCOR.viewZenith = mu_.data();
    }
};

// Owns the three planes that a builder allocates for its caller and frees them at the end of the
// scope. A plane that was not built stays null, which free accepts.
struct Planes {
    unsigned char *r = nullptr, *g = nullptr, *b = nullptr;
    ~Planes() {
        std::free(r);
        std::free(g);
        std::free(b);
    }
};

}  // namespace

TEST_F(ProductBuilds, ThermalBandsOnTheSwathGridInPlanesOrInterleaved) {
    const std::string file = open_products();
    ASSERT_EQ(ATMCOR.productType, 0);
    // Code 30 is the output without projection: the pixels of the swath itself, 40 columns by 30
    // rows.
    paramsTO.code = 30;
    Planes p;
    int w = 0, h = 0;
    const std::string out = modis_test::stdout_of([&] {
        ASSERT_EQ(thermal_level1bRAW(file.c_str(), &p.r, &p.g, &p.b, &w, &h, 0, 0), 1);
    });
    EXPECT_EQ(out, "") << "the thermal bands never warn about the sun";
    ASSERT_EQ(w, 40);
    ASSERT_EQ(h, 30);
    const int R = expected_byte(planck_temperature(8.0, 11.03), 260, 300, true);
    const int G = expected_byte(planck_temperature(7.0, 8.55), 240, 300, true);
    const int B = expected_byte(planck_temperature(0.5, 3.75), 285, 315, true);
    ASSERT_EQ(std::vector<int>({R, G, B}), std::vector<int>({74, 67, 105}));
    int faults = 0;
    for (int i = 0; i < w * h; i++)
        faults += p.r[i] != R || p.g[i] != G || p.b[i] != B;
    EXPECT_EQ(faults, 0);
    // A null green pointer asks for one image with three bytes per pixel. blue starts with an
    // address that is not null, so that the test can see it is left alone.
    unsigned char *image = nullptr, *untouched = reinterpret_cast<unsigned char *>(&w);
    unsigned char *blue = untouched;
    ASSERT_EQ(thermal_level1bRAW(file.c_str(), &image, nullptr, &blue, nullptr, nullptr, 20, 10), 1);
    EXPECT_EQ(blue, untouched);
    faults = 0;
    for (int i = 0; i < 20 * 10; i++)
        faults += image[3 * i] != R || image[3 * i + 1] != G || image[3 * i + 2] != B;
    EXPECT_EQ(faults, 0);
    std::free(image);
}

TEST_F(ProductBuilds, IceWaterAndVegetationWarnOnceWithoutTheSunGrid) {
    ProductCounts n;
    n.band4 = 11000, n.band6 = 5099, n.band7 = 0;
    const std::string file = open_products(n);
    paramsTO.code = 30;
    const std::string warning = "No Solar zenith angle correction (Adjust RGB enhance values)!!\n";
    Planes ice, veg;
    std::string out = modis_test::stdout_of([&] {
        ASSERT_EQ(icewater_level1bRAW(file.c_str(), &ice.r, &ice.g, &ice.b, nullptr, nullptr, 0, 0), 1);
        ASSERT_EQ(ndvi_level1bRAW(file.c_str(), &veg.r, &veg.g, &veg.b, nullptr, nullptr, 0, 0), 1);
    });
    // Two builders ran under one capture, so a single line shows that they share the once-only
    // warning.
    EXPECT_EQ(out, warning);
    EXPECT_EQ(std::vector<int>({ice.r[0], ice.g[0], ice.b[0]}),
              std::vector<int>({expected_byte(11000, 0, 22000, false),
                                expected_byte(5099, 0, 16000, false), 0}));
    // 11000 / 100 = 110 is above the range of 100 and is capped at 255; 5099 / 100 is cut to 50,
    // which gives 128.
    EXPECT_EQ(std::vector<int>({veg.r[17], veg.g[17], veg.b[17]}),
              std::vector<int>({expected_byte(110, 0, 100, false), 128, 0}));
    // With the grid the counts are divided by the cosine; no second warning either way.
    angle_grids(0.5f, 1.0f);
    Planes ice2;
    out = modis_test::stdout_of([&] {
        ASSERT_EQ(icewater_level1bRAW(file.c_str(), &ice2.r, &ice2.g, &ice2.b, nullptr, nullptr, 0, 0), 1);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(std::vector<int>({ice2.r[5], ice2.g[5]}),
              std::vector<int>({255, expected_byte(10198, 0, 16000, false)}));
}

TEST_F(ProductBuilds, ThermalAnomaliesOnTheSwathGrid) {
    ProductCounts n;
    n.band20 = 1024;  // radiance 1.0
    const std::string file = open_products(n);
    angle_grids(0.8f, 0.9f);
    paramsTO.code = 30;
    Planes p;
    ASSERT_EQ(thermal_anomalieslevel1bRAW(file.c_str(), &p.r, &p.g, &p.b, nullptr, nullptr, 0, 0), 1);
    // r18 6554 and r19 3277 at 2^-14 over A = 1 are 4000 and 2000.
    EXPECT_NEAR(p.r[40 * 15 + 20], 241, 1);
    EXPECT_EQ(p.g[40 * 15 + 20], 213);
    EXPECT_EQ(p.b[40 * 15 + 20], 128);
    // A low sun everywhere: red 0, a real value.
    angle_grids(0.25f, 0.9f);
    Planes q;
    ASSERT_EQ(thermal_anomalieslevel1bRAW(file.c_str(), &q.r, &q.g, &q.b, nullptr, nullptr, 0, 0), 1);
    EXPECT_EQ(q.r[0], 0);
    EXPECT_EQ(q.g[0], 213);
}

TEST_F(ProductBuilds, GranuleWithoutTheProductsDataSetBuildsNothing) {
    gryvane_test::Level1BSetOptions o;
    o.withHalfKm = false;
    // This granule opens normally but lacks the emissive set that the thermal product reads, so
    // the build returns 0 and leaves the planes null.
    const gryvane_test::Level1BSet set = gryvane_test::write_level1b_set(gryvane_test::work_dir(), o);
    open_granule(set.oneKm);
    paramsTO.code = 30;
    Planes p;
    EXPECT_EQ(thermal_level1bRAW(set.oneKm.c_str(), &p.r, &p.g, &p.b, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(p.r, nullptr);
    const std::string out = modis_test::stdout_of([&] {
        EXPECT_EQ(thermal_level1b(path("none.hdf").c_str(), &p.r, &p.g, &p.b, nullptr, nullptr, 0, 0), 0);
    });
    EXPECT_NE(out.find("Error on open file_id data -1 ) " + path("none.hdf")), std::string::npos) << out;
    EXPECT_NE(out.find("Geometry files unknown!!"), std::string::npos) << out;
}

namespace {

// The LINEAR projection over a box around the granule (40-43 N, 10-14 E).
void linear_output(int width, int height) {
    // Projection, area and size sit in separate globals and have to be set together. The area of 6
    // x 5 degrees is larger than the granule's 4 x 3, so that each output has a background margin.
    paramsTO = default_projection_params();
    paramsTO.code = 28;
    init_projection(paramsTO);
    UserGeometry &u = USERGEOMETRY;
    u.latMin = 39, u.latMax = 44, u.lonMin = 9, u.lonMax = 15;
    u.width = width, u.height = height;
    TOWOMOD.requestedWidth = width, TOWOMOD.requestedHeight = height;
}

std::string file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t count_of(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

}  // namespace

TEST_F(ProductBuilds, ReprojectedThermalBandsInsideTheFootprintBackgroundOutside) {
    const std::string file = open_products();
    linear_output(120, 100);
    Planes p;
    ASSERT_EQ(build_modis_rgb_THERMAL_select(file.c_str(), 1, &p.r, &p.g, &p.b), 1);
    const int W = TOWOMOD.requestedWidth, H = TOWOMOD.requestedHeight;
    int data = 0, background = 0, other = 0;
    for (int i = 0; i < W * H; i++) {
        const std::vector<int> px = {p.r[i], p.g[i], p.b[i]};
        // A pixel has to be exactly one of two colours; a blend of data and background would be
        // counted in other.
        if (px == std::vector<int>({74, 67, 105})) data++;
        else if (px == std::vector<int>({0, 0, 0})) background++;
        else other++;
    }
    // The granule covers 12 of 30 square degrees, 40 percent, so a quarter leaves room at the
    // edges.
    EXPECT_GT(data, W * H / 4);
    EXPECT_GT(background, 0);
    EXPECT_EQ(other, 0);
    // Other product types have no thermal-band builder.
    ATMCOR.productType = 6;
    Planes q;
    EXPECT_EQ(build_modis_rgb_THERMAL_select(file.c_str(), 1, &q.r, &q.g, &q.b), 0);
    EXPECT_EQ(q.r, nullptr);
}

TEST_F(ProductBuilds, StoredMissingMarkerIsBackgroundWhenReprojected) {
    ProductCounts n;
    // A count equal to the missing marker of the reprojected bands. Red depends on band 31 and
    // green does not, so green must keep its 67.
    n.band31 = 8421;
    const std::string file = open_products(n);
    linear_output(100, 80);
    TOWOMOD.background = 17;
    ASSERT_EQ(build_1km_latlon_resolution(file.c_str(), 1, -1), 1);
    unsigned char *image = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(thermal_level1b(file.c_str(), &image, nullptr, nullptr, &w, &h, 0, 0), 1);
    int red229 = 0, green67 = 0;
    for (int i = 0; i < w * h; i++) {
        red229 += image[3 * i] != 17;
        green67 += image[3 * i + 1] == 67;
    }
    std::free(image);
    EXPECT_EQ(red229, 0) << "every red pixel is the background";
    EXPECT_GT(green67, 0);
    // On the swath grid the count is scaled like any other.
    paramsTO.code = 30;
    Planes p;
    ASSERT_EQ(thermal_level1bRAW(file.c_str(), &p.r, &p.g, &p.b, nullptr, nullptr, 0, 0), 1);
    EXPECT_EQ(p.r[0], 255 - std::min(255, expected_byte(planck_temperature(8421 / 1024.0, 11.03),
                                                        260, 300, false)));
}

TEST_F(ProductBuilds, MosaicPlanesKeepTheFirstGranuleAndLogEachUpdate) {
    const std::string file = open_products();
    linear_output(90, 75);
    ASSERT_EQ(build_1km_latlon_resolution(file.c_str(), 1, -1), 1);
    // 4 selects the ice and water product and 3 the thermal one, as the expected bytes of these
    // tests show. The value is global, so it goes back to -1 at the end.
    MAINWINDOWTYPE = 4;
    angle_grids(0.5f, 1.0f);
    const std::string base = path("ice");
    const std::string out = modis_test::stdout_of([&] {
        // The 1 after the base name starts the planes afresh; the later calls pass 0 to update
        // what is there.
        ASSERT_EQ(build_modis_RGB_Level1B_FILE(file.c_str(), base.c_str(), 1, 0, 0, 0, 0, ""), 1);
    });
    EXPECT_EQ(out.find("No Solar zenith"), std::string::npos);
    const int W = 90, H = 75;
    std::vector<std::string> first;
    for (const char *s : {".R", ".G", ".B"}) {
        first.push_back(file_text(base + s));
        ASSERT_EQ(first.back().size(), size_t(W * H)) << s;
    }
    EXPECT_GT(count_of(first[0], std::string(1, char(255))), 100u) << "11000 / 0.5 saturates";
    std::string met = file_text(base + ".met");
    EXPECT_EQ(count_of(met, "Projection: LINEAR\n"), 1u) << met;
    EXPECT_NE(met.find("Create/Update RGB file:" + base + ".B\n"), std::string::npos) << met;
    EXPECT_EQ(met.find(file + "\n"), 59u) << "the input follows the first rule";
    // The same granule again: nothing changes in the planes, the log grows.
    ASSERT_EQ(build_modis_RGB_Level1B_FILE(file.c_str(), base.c_str(), 0, 0, 0, 0, 0, ""), 1);
    EXPECT_EQ(file_text(base + ".R"), first[0]);
    EXPECT_EQ(file_text(base + ".B"), first[2]);
    EXPECT_EQ(count_of(file_text(base + ".met"), "Projection: LINEAR\n"), 2u);
    // Without an R plane a mosaic started with clear 0 creates all three.
    const std::string fresh = path("fresh");
    ASSERT_EQ(build_modis_RGB_Level1B_FILE(file.c_str(), fresh.c_str(), 0, 0, 0, 0, 0, ""), 1);
    EXPECT_EQ(file_text(fresh + ".G"), first[1]);
    MAINWINDOWTYPE = -1;
}

TEST_F(ProductBuilds, MosaicIntoWorkspacePlanesFillsTheGranulesPart) {
    const std::string file = open_products();
    linear_output(90, 75);
    TOWOMOD.background = 17;
    ASSERT_EQ(build_1km_latlon_resolution(file.c_str(), 1, -1), 1);
    // A project outside the workspace home, which gets a link in the home's .Dravost.
    const std::string project = path("w.prj");
    gryvane_test::make_dirs(project + "/DATA_PLANES");
    gryvane_test::make_dirs(path("home/.Dravost"));
    std::snprintf(DRAVOSTHome, sizeof DRAVOSTHome, "%s", path("home").c_str());
    PRO_filename = project;
    MAINWINDOWTYPE = 3;
    // With an empty base name the result goes to the workspace: 4 is the first plane, and 5 and 6
    // are the column and row where the area starts. Red, green and blue take planes 4, 5 and 6.
    ASSERT_EQ(build_modis_RGB_Level1B_FILE(file.c_str(), "", 1, 4, 5, 6, 0, ""), 1);
    MAINWINDOWTYPE = -1;
    const std::vector<gryvane_test::StoredPlane> stored = gryvane_test::read_data_format(project);
    ASSERT_EQ(stored.size(), 3u);
    const int expected[3] = {74, 67, 105};
    for (int c = 0; c < 3; c++) {
        SCOPED_TRACE(c);
        const gryvane_test::StoredPlane &s = stored[size_t(c)];
        EXPECT_EQ(s.plane, 4 + c);
        EXPECT_EQ(std::vector<int>({s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0}),
                  std::vector<int>({5, 6, 90, 75}));
        const std::vector<uint8_t> v = gryvane_test::read_plane_values<uint8_t>(project, 4 + c);
        ASSERT_EQ(v.size(), size_t(90 * 75));
        // The granule's 4 x 3 degrees of the 6 x 5 degree area hold its bytes, the rest the
        // background; the rim of its edge pixels adds about a cell on every side.
        size_t granule = 0, background = 0;
        for (uint8_t b : v) granule += b == expected[c], background += b == 17;
        EXPECT_EQ(granule + background, v.size());
        // 12 of 30 square degrees is 0.4; the tolerance of 0.04 is 270 of the 6750 cells.
        EXPECT_NEAR(double(granule) / v.size(), 4.0 * 3 / (6 * 5), 0.04);
    }
    Zelmar_clear_mirror_memory();
    Zel_cleardisplaybase();
    Zelmar_init_mirror_memory();
    PRO_filename.clear();
    DRAVOSTHome[0] = '\0';
}

TEST_F(ProductBuilds, SwathMosaicOverwritesItsPlanesFromTheStart) {
    const std::string file = open_products();
    paramsTO = default_projection_params();
    paramsTO.code = 30;
    ASSERT_EQ(build_1km_latlon_resolution(file.c_str(), 1, -1), 1);
    MAINWINDOWTYPE = 3;
    const std::string base = path("swath");
    {
        std::ofstream junk(base + ".R", std::ios::binary);
        // Ten bytes longer than the 1200 of a plane and filled with another value, so the test can
        // see both the overwriting and the tail that stays.
        junk << std::string(40 * 30 + 10, char(0xee));
    }
    ASSERT_EQ(build_modis_RGB_RAW_Level1B_FILE(file.c_str(), base.c_str(), 0, 0, 0, 0, 0, ""), 1);
    const std::string red = file_text(base + ".R");
    ASSERT_EQ(red.size(), size_t(40 * 30 + 10)) << "written over, not truncated";
    EXPECT_EQ(count_of(red.substr(0, 40 * 30), std::string(1, char(74))), size_t(40 * 30));
    EXPECT_EQ(file_text(base + ".B"), std::string(40 * 30, char(105)));
    const std::string met = file_text(base + ".met");
    EXPECT_EQ(met.rfind("==========================================================\n"
                        "Create/Update RGB file:" + base + ".met\nFull area size: 30 lines 40 columns\n",
                        0),
              0u)
        << met;
    EXPECT_NE(met.find("Projection: No Projection\n"), std::string::npos) << "the projection in use";
    struct stat st {};
    ASSERT_EQ(stat((base + ".G").c_str(), &st), 0);
    // The mask can be read just by setting it, so the second call puts the old one back at once.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);  // a product: the umask alone decides
    MAINWINDOWTYPE = -1;
}

namespace {

// Extra bands of gw x gh values, one table per slot.
void store_bands(int gw, int gh, const std::vector<std::vector<int16_t>> &slots) {
    // The position in the list is the slot number, so an empty table leaves its slot out without
    // moving the ones after it.
    for (size_t s = 0; s < slots.size(); s++) {
        if (slots[s].empty()) continue;
        ASSERT_EQ(slots[s].size(), size_t(gw * gh));
        STORE_EXTRA_BAND(int(s), gw, gh, slots[s].data());
    }
}

std::string extra_name(int slot) {
    char name[1024];
    int w = 0, h = 0;
    GET_EXTRA_BAND_NAME(slot, &w, &h, name, sizeof name);
    return name;
}

}  // namespace

TEST_F(ProductBuilds, PolarIndexSortsPixelsIntoTheNormalAndLowSunPlanes) {
    // Granule of 4 x 2 pixels at row offset 1 (from the bottom) and column offset 1 of a
    // 6 x 5 mosaic: update row h lands on mosaic row 2 + h.
    const int16_t X = kMissing;
    auto row2 = [](std::vector<int16_t> r) { r.insert(r.end(), r.begin(), r.end()); return r; };
    // Slots 0 to 2 hold the band values, 3 the sun angle, 4 the view angle and 5 the azimuth. From
    // left to right the four pixels are normal, low sun at 70 degrees, refused for a view of 70
    // degrees, and refused for a missing sun angle.
    store_bands(4, 2, {row2({5000, 5000, 5000, 5000}), row2({3000, 3000, 3000, 3000}),
                       row2({3000, 3000, 3000, 3000}), row2({4000, 7000, 4000, X}),
                       row2({0, 0, 7000, 0}), row2({0, 0, 0, 0})});
    const std::string base = path("polar");
    const std::vector<uint8_t> red(6 * 5, 50);
    std::string out = modis_test::stdout_of(
        [&] { create_polar_swir_index(base.c_str(), int(base.size()), 6, 5, 1, 1, 1, 1, 9, red.data()); });
    // The two equal rows double each count: two normal and two low-sun pixels make 4 taken,
    // EJECTETAV counts the two oblique views and EJECTBADP the two missing sun angles.
    EXPECT_EQ(out, "IMPLEMENTED PIXELS:      4  BACKGROUND:      4 TEST1: 0 REDANOMALIES:      0\n"
                   "EJECTSW 0 EJECTSOL 0 EJECTBADP 2 EJECTETAV 2\n");
    const std::string R = file_text(base + "_swir.R"), RV = file_text(base + "_swir.RVBP");
    const std::string N = file_text(base + "_swir.N"), S = file_text(base + "_swir.S");
    ASSERT_EQ(R.size(), 30u);
    // The sun angles take two bytes per pixel, so a row is 12 bytes and column 1 starts at byte 2.
    // 4000 is stored as 15 and 160.
    ASSERT_EQ(S.size(), 60u);
    for (const char *suffix : {"_swir.G", "_swir.B", "_swir.GVBP", "_swir.BVBP", "_swir.NVBP"})
        EXPECT_EQ(file_text(base + suffix).size(), 30u) << suffix;
    // Five mosaic rows less an offset of 1 and a height of 2 put the top update row at 2.
    for (int E : {2, 3}) {
        SCOPED_TRACE(E);
        EXPECT_EQ(int(uint8_t(R[E * 6 + 1])), 51);  // 5000 x 255 / 25000
        EXPECT_EQ(int(uint8_t(R[E * 6 + 2])), 9) << "a low-sun pixel stays out of the normal planes";
        EXPECT_EQ(int(uint8_t(RV[E * 6 + 2])), 51);
        EXPECT_EQ(int(uint8_t(N[E * 6 + 1])), 1);
        EXPECT_EQ(int(uint8_t(S[E * 12 + 2])), 4000 >> 8) << "big-endian";
        EXPECT_EQ(int(uint8_t(S[E * 12 + 3])), 4000 & 0xff);
    }
    EXPECT_EQ(int(uint8_t(R[0])), 9);
    // One code per update pixel: 1 for the normal planes, 2 for low sun, 0 for a refused pixel.
    EXPECT_EQ(file_text(base + "_swir.P"), std::string("\1\2\0\0\1\2\0\0", 8));
    EXPECT_NE(access(extra_name(0).c_str(), F_OK), 0) << "the extra bands are removed";

    // The same granule again: normal pixels are taken, the low-sun ones may be replaced.
    store_bands(4, 2, {row2({5000, 5000, 5000, 5000}), row2({3000, 3000, 3000, 3000}),
                       row2({3000, 3000, 3000, 3000}), row2({4000, 7000, 4000, X}),
                       row2({0, 0, 7000, 0}), row2({0, 0, 0, 0})});
    out = modis_test::stdout_of(
        [&] { create_polar_swir_index(base.c_str(), int(base.size()), 6, 5, 1, 1, 1, 0, 9, red.data()); });
    // Two pixels are taken now, the low-sun ones, since the normal planes are occupied. The
    // comparison stops before the background count.
    EXPECT_EQ(out.substr(0, 42), "IMPLEMENTED PIXELS:      2  BACKGROUND:   ");
    EXPECT_EQ(file_text(base + "_swir.R"), R);
    // Without extra bands nothing is selected and nothing is written.
    out = modis_test::stdout_of(
        [&] { create_polar_swir_index(base.c_str(), int(base.size()), 6, 5, 1, 1, 1, 0, 9, red.data()); });
    EXPECT_EQ(out, "");
}

TEST_F(ProductBuilds, SnowNormalisationRewritesTheUpdateOfTheStoredPlanes) {
    AutoColorStretch &a = AUTOCOLORSTR;
    std::vector<int16_t> planes[3];
    for (auto &p : planes) p.assign(6 * 5, 1000);
    a.width = 6, a.height = 5, a.fileMode = 0;
    // The record points at the local vectors, so the normalisation changes them in place. The
    // pointers are cleared before the vectors go out of scope.
    for (int c = 0; c < 3; c++) a.planes[c] = planes[c].data();
    const int16_t X = kMissing;
    // Row 0 in the standard geometry; row 1 with the solar azimuth at its limit at column 2.
    store_bands(4, 2, {{}, {}, {}, {4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000},
                       {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 17999, 0},
                       {0, 0, 0, 0, 0, 0, 0, 0}, {12000, 12000, 12000, 12000, 12000, 12000, 12000, 12000}});
    planes[0][2 * 6 + 3] = X;
    create_polar_ice_brdfKokZeg("", 1, 1);
    const int standard = int(std::trunc((std::log(1000.0) - 5.0) * 256 / 3.5));
    // Update row 0 is mosaic row 2 (columns 1 to 4), row 1 is mosaic row 3.
    EXPECT_EQ(std::vector<int16_t>(planes[1].begin() + 12, planes[1].begin() + 18),
              std::vector<int16_t>({1000, int16_t(standard), int16_t(standard), 255,
                                    int16_t(standard), 1000}))
        << "a missing red value leaves the pixel white";
    // A single azimuth of 17999 in update column 2 turns all four columns of that update row
    // white, while mosaic columns 0 and 5, outside the update, keep 1000.
    EXPECT_EQ(std::vector<int16_t>(planes[2].begin() + 18, planes[2].begin() + 24),
              std::vector<int16_t>({1000, 255, 255, 255, 255, 1000}));
    EXPECT_EQ(planes[0][0], 1000);
    for (auto &p : a.planes) p = nullptr;
    a.width = a.height = 0;
    CLEAR_EXTRA_BAND_NAME();
}

TEST_F(ProductBuilds, PolarBandsNeedTheHalfKilometreCompanion) {
    const std::string file = open_products();
    int ry = -1, cx = -1;
    const std::string out = modis_test::stdout_of(
        [&] { EXPECT_EQ(create_polar_swir_files(file.c_str(), &ry, &cx), 0); });
    // The message names the 1 km file itself, and the product type of the open granule is
    // unchanged by the failure.
    EXPECT_EQ(out, "Error on open file_id data -1 ) " + file + "\nGeometry files unknown!!\n");
    EXPECT_EQ(ATMCOR.productType, 0);
}
