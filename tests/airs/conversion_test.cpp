// The channel table, the Planck conversions against an independent computation, and the
// calibration of whole AIRS slices into floats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <hdf/mfhdf.h>

#include "airs/airs.h"
#include "hdf/calibration.h"
#include "modis/modis.h"
#include "support/airs_fixtures.h"

using namespace gryvane_test;

namespace {

TEST(AirsChannels, TableHoldsTheInstrumentChannelsInCubeOrder) {
    const struct {
        int index;
        float wavenumber;
    } pinned[] = {{0, 649.548f},   {273, 728.357f},  {274, 727.973f},
                  {1500, 1357.618f}, {1501, 1358.141f}, {2377, 2664.945f}};
    for (const auto &p : pinned) EXPECT_FLOAT_EQ(AIRS_BANDS[p.index], p.wavenumber) << p.index;
    // Rising within each detector module; a step back only where modules overlap.
    const std::vector<int> stepsBackAfter = {274, 608, 936, 1462, 2014, 2260};
    std::vector<int> found;
    for (int k = 1; k < AIRS_CHANNEL_COUNT; ++k) {
        ASSERT_NE(AIRS_BANDS[k], AIRS_BANDS[k - 1]) << k;
        if (AIRS_BANDS[k] < AIRS_BANDS[k - 1]) found.push_back(k);  // channel number k
    }
    EXPECT_EQ(found, stepsBackAfter);
    // Outside the table a channel has no wavenumber.
    EXPECT_EQ(airs_wavenumber(-1), 0.0f);
    EXPECT_EQ(airs_wavenumber(AIRS_CHANNEL_COUNT), 0.0f);
}

TEST(AirsPlanck, TemperaturesAndRadiancesMatchTheReference) {
    const struct {
        float wavenumber, radiance;
        double kelvin;
    } cases[] = {{900.0f, 100.0f, 289.3373}, {649.548f, 50.0f, 222.8346}, {2664.945f, 0.5f, 294.5140}};
    for (const auto &c : cases) {
        EXPECT_NEAR(airs_planck_temperature(c.wavenumber, c.radiance), c.kelvin, 1e-4);
        EXPECT_NEAR(airs_planck_temperature(c.wavenumber, c.radiance),
                    reference_planck_temperature(c.wavenumber, c.radiance), 0.005);
    }
    EXPECT_NEAR(airs_planck_radiance(649.548f, 220.0f), 47.331703, 1e-5);
    EXPECT_NEAR(airs_planck_radiance(649.548f, 300.0f), 151.556183, 1e-4);
    // Across the table and the range of scenes: the reference, and the way back.
    for (int k = 0; k < AIRS_CHANNEL_COUNT; k += 97)
        for (double t : {190.0, 250.0, 330.0}) {
            const float r = airs_planck_radiance(AIRS_BANDS[k], float(t));
            EXPECT_NEAR(reference_planck_temperature(AIRS_BANDS[k], r), t, 0.005) << k << " " << t;
            EXPECT_NEAR(airs_planck_temperature(AIRS_BANDS[k],
                                                float(reference_planck_radiance(AIRS_BANDS[k], t))),
                        t, 0.005)
                << k << " " << t;
            EXPECT_NEAR(airs_planck_radiance(AIRS_BANDS[k], airs_planck_temperature(AIRS_BANDS[k], r)),
                        r, r * 1e-5);
        }
}

TEST(AirsPlanck, UndefinedLogarithmsGiveZeroKelvin) {
    EXPECT_EQ(airs_planck_temperature(900.0f, 0.0f), 0.0f);
    EXPECT_EQ(airs_planck_radiance(900.0f, 0.0f), 0.0f);
    // At 649.548 cm-1 a / (R / 1000) is 3.26: -9999 still has a logarithm, -1 has none.
    const float missing = airs_planck_temperature(649.548f, -9999.0f);
    EXPECT_LT(missing, 0.0f);
    EXPECT_TRUE(std::isfinite(missing));
    EXPECT_EQ(airs_planck_temperature(649.548f, -1.0f), 0.0f);
    EXPECT_EQ(airs_planck_temperature(0.0f, 50.0f), 0.0f);
}

TEST(AirsPlanck, HistogramBoundsUseTheCurrentChannel) {
    const int saved = AIRS.channel;
    AIRS.channel = 0;
    EXPECT_NEAR(airs_histo_convert(220.0f), 47.331703, 1e-5);
    AIRS.channel = 2377;
    EXPECT_NEAR(airs_histo_convert(294.5140f), 0.5, 1e-5);
    AIRS.channel = saved;
}

// A calibration record with per-layer coefficients, as the readers leave it.
class AirsCalib : public ::testing::Test {
  protected:
    std::vector<double> slopes, intercepts;
    std::vector<float> scales, offsets;
    CalibrationState saved = CALIBR;
    MiscellaneousOptions savedOptions = MISC_OPTIONS;
    void SetUp() override {
        CALIBR = CalibrationState{};
        MISC_OPTIONS.temperatureKelvin = MISC_OPTIONS.temperatureCelsius = 0;
    }
    void TearDown() override {
        CALIBR = saved;
        MISC_OPTIONS = savedOptions;
    }
    void layers(int mode, std::vector<double> s, std::vector<double> i) {
        slopes = std::move(s);
        intercepts = std::move(i);
        CALIBR.mode = mode;
        CALIBR.layer_count = int(slopes.size());
        CALIBR.slopes = slopes.data();
        CALIBR.intercepts = intercepts.data();
    }
    template <typename T>
    static std::vector<float> calibrate(const std::vector<T> &in, int type, int layer) {
        void *buffer = std::malloc(in.size() * sizeof(T));
        std::memcpy(buffer, in.data(), in.size() * sizeof(T));
        airs_calib_image(int(in.size()), &buffer, type, layer);
        std::vector<float> out(static_cast<float *>(buffer), static_cast<float *>(buffer) + in.size());
        std::free(buffer);
        return out;
    }
};

TEST_F(AirsCalib, EquationsOfEveryModeLeaveZeroAlone) {
    const std::vector<int16_t> in = {0, 100, -5};
    const struct {
        int mode;
        double slope, intercept;
        std::vector<float> expected;
    } cases[] = {
        {4, 2, 1, {0, 201, -9}},
        {1, 2, 1, {0, 198, -12}},
        {1, 0, 1, {0, 99, -6}},          // a zero slope is taken as 1
        {5, 0.01, 1, {0, 100, 8.912509f}},  // 10^(a x + b); 0 stays 0, not 10^b
        {6, 4, 1, {0, 26, -0.25f}},
        {7, 3, 9, {0, 300, -15}},
        {0, 3, 9, {0, 100, -5}},
    };
    for (const auto &c : cases) {
        layers(c.mode, {c.slope}, {c.intercept});
        const std::vector<float> out = calibrate(in, DFNT_INT16, 0);
        for (size_t i = 0; i < in.size(); ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-4) << "mode " << c.mode << " value " << in[i];
    }
    // Modes 2 and 3: a(x - b) with the layer's reflectance or radiance scale and offset.
    scales = {0.5f};
    offsets = {10.0f};
    CALIBR.layer_count = 1;
    CALIBR.reflectance_scales = CALIBR.radiance_scales = scales.data();
    CALIBR.reflectance_offsets = CALIBR.radiance_offsets = offsets.data();
    for (int mode : {2, 3}) {
        CALIBR.mode = mode;
        EXPECT_EQ(calibrate(in, DFNT_INT16, 0), (std::vector<float>{0, 45, -7.5f})) << mode;
    }
}

TEST_F(AirsCalib, TypesLayersAndTemperatures) {
    // Every numeric type converts; 64-bit integers come out as zeros.
    layers(0, {}, {});
    EXPECT_EQ(calibrate(std::vector<uint8_t>{0, 200}, DFNT_UINT8, 0), (std::vector<float>{0, 200}));
    EXPECT_EQ(calibrate(std::vector<double>{0.5, -2.25}, DFNT_FLOAT64, 0),
              (std::vector<float>{0.5f, -2.25f}));
    EXPECT_EQ(calibrate(std::vector<uint32_t>{7, 4000000000u}, DFNT_UINT32, 0),
              (std::vector<float>{7, 4e9f}));
    EXPECT_EQ(calibrate(std::vector<int64_t>{5, 6}, DFNT_INT64, 0), (std::vector<float>{0, 0}));

    // A layer at or beyond the count (or negative) takes layer 0's coefficients and, in
    // kelvin, channel 1's wavenumber.
    layers(4, {2, 3}, {0, 0});
    EXPECT_EQ(calibrate(std::vector<float>{10}, DFNT_FLOAT32, 5), (std::vector<float>{20}));
    EXPECT_EQ(calibrate(std::vector<float>{10}, DFNT_FLOAT32, -1), (std::vector<float>{20}));
    EXPECT_EQ(calibrate(std::vector<float>{10}, DFNT_FLOAT32, 1), (std::vector<float>{30}));
    MISC_OPTIONS.temperatureKelvin = 1;
    layers(0, {1, 1}, {0, 0});
    const float r = airs_planck_radiance(AIRS_BANDS[0], 250.0f);
    EXPECT_NEAR(calibrate(std::vector<float>{0, r}, DFNT_FLOAT32, 7)[1], 250.0, 1e-3);
    // Without per-layer coefficients the channel keeps its own wavenumber.
    layers(0, {}, {});
    const float r500 = airs_planck_radiance(AIRS_BANDS[500], 250.0f);
    EXPECT_NEAR(calibrate(std::vector<float>{r500}, DFNT_FLOAT32, 500)[0], 250.0, 1e-3);
    EXPECT_NEAR(calibrate(std::vector<float>{r500}, DFNT_FLOAT32, 500)[0],
                reference_planck_temperature(AIRS_BANDS[500], r500), 0.005);

    // Celsius: lowered by 273.15, except a 0 that stays 0.
    MISC_OPTIONS.temperatureKelvin = 0;
    MISC_OPTIONS.temperatureCelsius = 1;
    const std::vector<float> c = calibrate(std::vector<float>{0, r500}, DFNT_FLOAT32, 500);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_NEAR(c[1], 250.0 - 273.15, 1e-3);
}

}  // namespace
