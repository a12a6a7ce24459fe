// Atmospheric-correction terms and thermal physics of level-1B pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "hdf/calibration.h"
#include "modis/l1b.h"

namespace {

// The tolerance is a share of the wanted value; the small absolute part keeps a wanted value of 0
// from asking for exact equality.
void expect_rel(double got, double want, double tol = 1e-6) {
    EXPECT_NEAR(got, want, std::fabs(want) * tol + 1e-12) << "want " << want;
}

// The factor is the inverse square of the sun's distance in mean units, so it peaks in early
// January: 1 / (1 - 0.01673)^2 = 1.0343 on day 4. In July it falls below 1. With all inputs at 0 a
// value still comes back.
TEST(AtmTerms, EarthSunFactorByDayOfYear) {
    struct Row {
        int doy, day, month;
        double want;
    };
    const Row rows[] = {{1, 0, 0, 1.034270}, {4, 0, 0, 1.034319}, {186, 0, 0, 0.967363},
                        {365, 0, 0, 1.034222}, {0, 0, 0, 1.028138},
                        // Day and month stand in for a day of year of 0.
                        {0, 4, 1, 1.034319}};
    for (const Row &r : rows) {
        float f = 0;
        vidvarsol(r.doy, r.day, r.month, &f);
        SCOPED_TRACE(r.doy);
        expect_rel(f, r.want, 2e-6);
    }
}

TEST(AtmTerms, OzoneClimatologyCellsAndPoles) {
    struct Row {
        float lat;
        double want;
    };
    // Latitudes 80 and 85 share one value, and so do -80 and -90, so the climatology is held
    // constant towards the poles.
    const Row rows[] = {{45, 0.335820}, {0, 0.24}, {85, 0.381311}, {-80, 0.313852},
                        {-5, 0.24}, {80, 0.381311}, {-90, 0.313852}};
    for (const Row &r : rows) {
        float o = -1;
        EXPECT_EQ(calcuoz(16, r.lat, &o), 0);
        SCOPED_TRACE(r.lat);
        expect_rel(o, r.want, 2e-6);
    }
    float o = -1;
    // NaN fails each comparison, so a plain range check can let it through to a table index. The
    // result must be finite all the same.
    calcuoz(16, NAN, &o);
    EXPECT_TRUE(std::isfinite(o));
}

TEST(AtmTerms, RayleighReflectanceAndTransmittance) {
    float rho = 0;
    chand(0, 1, 1, 0.0468f, &rho);
    EXPECT_NEAR(rho, 0.01777, 5e-5);
    // About half of the scattered light is lost on each way, so (1 - 0.0468 / 2)^2 = 0.954 is a
    // quick check of this value.
    EXPECT_NEAR(gryvane::two_way_transmittance(1, 1, 0.0468f), 0.9548, 5e-4);
    chand(90, 0.8f, 0.6f, 0.17739f, &rho);
    EXPECT_NEAR(rho, 0.08737, 5e-5);
    EXPECT_NEAR(gryvane::two_way_transmittance(0.8f, 0.6f, 0.17739f), 0.7843, 5e-4);
}

TEST(AtmTerms, StoredFormTruncatesAndHoldsAtThirtyOneThousand) {
    struct Row {
        float value, factor;
        int stored, clamped;
    };
    // The product is cut towards zero, so -12345.6 becomes -12345. Beyond 31000 either way it is
    // held there and flagged, which keeps it inside 16 bits. NaN is stored as 0 without the flag.
    const Row rows[] = {{3.2f, 10000, 31000, 1},    {-0.00005f, 10000, 0, 0},
                        {-123.456f, 100, -12345, 0}, {-5.0f, 10000, -31000, 1},
                        {0.5f, 10000, 5000, 0},      {NAN, 10000, 0, 0}};
    for (const Row &r : rows) {
        int clamped = 0;
        EXPECT_EQ(gryvane::stored_term(r.value, r.factor, &clamped), r.stored) << r.value;
        EXPECT_EQ(clamped, r.clamped) << r.value;
    }
}

TEST(Thermal, BrightnessTemperatures) {
    expect_rel(brightness_temperature2(10, 10), 303.12, 2e-5);
    expect_rel(brightness_temperature2(0, 0.5f), 302.60, 2e-5);
    expect_rel(brightness_temperature2(8, 8), 290.67, 2e-5);
    // A radiance of zero or below has no temperature and gives 0, as does layer 16, one past the
    // last of the sixteen.
    EXPECT_EQ(brightness_temperature2(10, 0), 0);
    EXPECT_EQ(brightness_temperature2(10, -3), 0);
    EXPECT_EQ(brightness_temperature2(16, 10), 0);
    // Stored count through scale and offset: 0.01 x (1100 - 100) = 10.
    expect_rel(brightness_temperature(10, 1100, 0.01f, 100), 303.12, 2e-5);
}

TEST(Thermal, OnePixelConvertsSixteenLayersAtMost) {
    int32_t counts[20];
    float scales[20], offsets[20], t[20];
    // The marker -7 shows which entries stay untouched; 1000 x 0.01 makes a radiance of 10 in each
    // layer.
    for (int i = 0; i < 20; i++) counts[i] = 1000, scales[i] = 0.01f, offsets[i] = 0, t[i] = -7;
    set_one_pixel_thermal(20, counts, t, scales, offsets);
    for (int i = 0; i < 16; i++) EXPECT_EQ(t[i], brightness_temperature2(i, 10)) << i;
    for (int i = 16; i < 20; i++) EXPECT_EQ(t[i], -7) << i;
}

TEST(Thermal, PlanckAndThreePointSevenFiveReflectance) {
    const double nu = 2639.78;
    // These are the Planck constants already multiplied by the wave number, so the radiance is a /
    // (exp(b / T) - 1): at 300 K, 219100 / 315100 = 0.695.
    const double a = 1.1910659e-05 * nu * nu * nu, b = 1.438833 * nu;
    EXPECT_NEAR(PlanckFunction(a, b, 300), 0.69531, 5e-5);
    EXPECT_NEAR(calc_albedo(300, 290, 288, 0.8f, 0.9f, 1, 2, a, b), 3.325, 2e-3);
    // Only the fourth argument differs from the call before, and at 0.25 the result is exactly 0.
    EXPECT_EQ(calc_albedo(300, 290, 288, 0.25f, 0.9f, 1, 2, a, b), 0);
}

TEST(Thermal, DataSetTests) {
    ATMCOR.productType = 0;
    EXPECT_EQ(is_atm_data_cor("EV_250_Aggr1km_RefSB"), 1);
    EXPECT_EQ(is_atm_data_cor("EV_500_Aggr1km_RefSB"), 1);
    EXPECT_EQ(is_atm_data_cor("EV_1KM_RefSB"), 1);
    EXPECT_EQ(is_atm_data_cor("EV_500_RefSB"), 0);
    // The answer depends on the open product: EV_500_RefSB counts as correctable once the type is
    // 1, the half-kilometre granule.
    ATMCOR.productType = 1;
    EXPECT_EQ(is_atm_data_cor("EV_500_RefSB"), 1);
    ATMCOR.productType = -1;
    EXPECT_EQ(is_thermal_data_cor("EV_1KM_Emissive"), 1);
    EXPECT_EQ(is_thermal_data_cor("EV_1KM_RefSB"), 0);
    CALIBR.thermal_mode = 3;
    test_thermal_mode();
    EXPECT_EQ(CALIBR.thermal_mode, 0);
}

}  // namespace
