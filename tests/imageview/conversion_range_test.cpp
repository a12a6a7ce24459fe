/*
 * Drives the range search behind data conversion: values of one number type go in, and a lower and
 * an upper cut come out, with mask values, NaN and infinities kept out of the statistics. The
 * range tests send small vectors through one helper and compare the cuts with bin edges worked out
 * by hand. The remaining tests check the mask predicates the search relies on and the two resets.
 * All of them work on shared global state, so masks and switches must be set before the call that
 * reads them.
 */
#include "fixtures.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

using namespace imageview_test;

class ConversionRange : public ConversionState {
protected:
    // The code has to name the element type of the vector, as in CONV_INT16 with int16_t. Both
    // cuts start at 0, so a call that wrote nothing would return {0, 0}.
    template <typename T>
    std::pair<double, double> range(int code, const std::vector<T> &v) {
        double lo = 0, hi = 0;
        anal_hist_siz(code, static_cast<long>(v.size()), v.data(), &lo, &hi);
        return {lo, hi};
    }
};

TEST_F(ConversionRange, MaskBeyondTheTopIsNotCounted) {
    // The 500 copies of 65535 are a third of the 1500 values. The scale 32767/999 below holds only
    // if they are left out of the maximum.
    set_masks({65535});
    const auto r = range(CONV_UINT16, ramp_plus<uint16_t>(0, 999, 500, 65535));
    // Both cuts are the lower edges of the bins of values 11 and 987 (32768 bins).
    const double s = 32767.0 / 999.0;
    // s is about 32.8, so value 11 falls at 360.8, in bin 360, whose lower edge is 360/s = 10.976.
    EXPECT_DOUBLE_EQ(r.first, std::trunc(11 * s) / s);
    EXPECT_DOUBLE_EQ(r.second, std::trunc(987 * s) / s);
    EXPECT_NEAR(r.first, 10.98, 0.01);
    EXPECT_NEAR(r.second, 986.99, 0.01);
}

TEST_F(ConversionRange, HeavyBottomBinWidensToTheLowestDataValue) {
    // Zero is both the mask value and the start of the ramp, so 1 is the lowest value left. The
    // lower cut must equal it exactly instead of stopping at a bin edge further up.
    set_masks({0});
    const auto r = range(CONV_UINT16, ramp_plus<uint16_t>(0, 999, 500, 0));
    EXPECT_EQ(r.first, 1.0);  // bin 0 holds 501 of 1500 values and is set apart
    EXPECT_NEAR(r.second, 987.0, 1.0);
}

TEST_F(ConversionRange, SmallIntegralRangeUses256Bins) {
    std::vector<int16_t> v;
    // Ten copies of 201 values span 0..200, giving 255/200 = 1.275 bins per unit. Value 2 lands at
    // 2.55, in bin 2, whose lower edge is 2/1.275 = 1.569; the upper cut is the edge of bin 252,
    // 197.65.
    for (int x = 0; x <= 200; ++x) v.insert(v.end(), 10, static_cast<int16_t>(x));
    const auto plain = range(CONV_INT16, v);
    EXPECT_DOUBLE_EQ(plain.first, 2 / 1.275);
    EXPECT_NEAR(plain.second, 197.6, 0.1);
    // A heavy bin between the cuts changes nothing.
    v.insert(v.end(), 500, 100);
    EXPECT_EQ(range(CONV_INT16, v), plain);
}

TEST_F(ConversionRange, AllMaskedFallsBackByCode) {
    set_masks({-5, 255});
    // With nothing left to measure, the two small integer types still get a usable range: the
    // 16-bit one runs from the masked value itself to the type's maximum. The 32-bit integer and
    // float cases below return -DBL_MAX twice, the sign of no range.
    EXPECT_EQ(range(CONV_INT16, std::vector<int16_t>(300, -5)), std::make_pair(-5.0, 32767.0));
    EXPECT_EQ(range(CONV_UINT8, std::vector<uint8_t>(300, 255)), std::make_pair(0.0, 255.0));
    EXPECT_EQ(range(CONV_FLOAT32, std::vector<float>(300, 255.0f)), std::make_pair(-DBL_MAX, -DBL_MAX));
    EXPECT_EQ(range(CONV_INT32, std::vector<int32_t>(300, -5)), std::make_pair(-DBL_MAX, -DBL_MAX));
}

TEST_F(ConversionRange, ConstantDataHasEqualBounds) {
    // The span is zero here, so no bin scale can be formed by dividing by it; the single value has
    // to come back as both bounds.
    EXPECT_EQ(range(CONV_FLOAT32, std::vector<float>(100, 3.5f)), std::make_pair(3.5, 3.5));
    EXPECT_EQ(range(CONV_FLOAT64, std::vector<double>(100, -2.0)), std::make_pair(-2.0, -2.0));
}

TEST_F(ConversionRange, OneFractionalValueSwitchesTo32768Bins) {
    std::vector<float> v;
    for (int x = 0; x <= 200; ++x) v.insert(v.end(), 10, static_cast<float>(x));
    // Index 5 is one of the ten zeros, so the extremes stay 0 and 200 and only the integrality of
    // the data changes. The cut moves from 1.569 to 327/163.835 = 1.996.
    v[5] = 0.5f;
    const auto r = range(CONV_FLOAT32, v);
    // With 32768 bins over 0..200 the lower cut is the edge of value 2's bin, not 2/1.275.
    const double s = 32767.0 / 200.0;
    EXPECT_DOUBLE_EQ(r.first, std::trunc(2 * s) / s);
}

TEST_F(ConversionRange, NanIsNeitherDataNorCounted) {
    // The NaNs come first, so a minimum or maximum seeded from the first element would be NaN and
    // spoil the later comparisons.
    std::vector<float> v(100, std::numeric_limits<float>::quiet_NaN());
    for (int x = 0; x < 100; ++x) v.push_back(static_cast<float>(x) + 0.25f);
    const auto r = range(CONV_FLOAT32, v);
    EXPECT_FALSE(std::isnan(r.first));
    EXPECT_GE(r.first, 0.25);
    EXPECT_LE(r.second, 99.25);
    EXPECT_EQ(range(CONV_FLOAT32, std::vector<float>(10, NAN)), std::make_pair(-DBL_MAX, -DBL_MAX));
}

// Infinite values are no data, as NaN; a finite range wider than the largest double
// still gives finite cut-offs inside the data.
TEST_F(ConversionRange, InfiniteAndExtremeValuesGiveAFiniteRange) {
    const double inf = std::numeric_limits<double>::infinity();
    auto ramp = [](std::vector<double> extra) {
        std::vector<double> v;
        for (int x = 0; x < 1000; ++x) v.push_back(x + 0.5);
        v.insert(v.end(), extra.begin(), extra.end());
        return v;
    };
    const struct {
        const char *what;
        std::vector<double> values;
        double lowAtLeast, highAtMost;
    } cases[] = {
        {"one +inf", ramp({inf}), 0.5, 999.5},
        {"one -inf", ramp({-inf}), 0.5, 999.5},
        {"both infinities", ramp({inf, -inf, inf}), 0.5, 999.5},
        {"-1e308 and 1e308", ramp({-1e308, 1e308}), -1e308, 1e308},
        {"only 1e308 and -1e308", {-1e308, 1e308, -1e308, 1e308}, -1e308, 1e308},
    };
    for (const auto &c : cases) {
        const auto r64 = range(CONV_FLOAT64, c.values);
        // -DBL_MAX is finite too, so this check alone would accept the pair that means no data;
        // the limits and the strict order below reject it.
        EXPECT_TRUE(std::isfinite(r64.first) && std::isfinite(r64.second))
            << c.what << ": " << r64.first << " " << r64.second;
        EXPECT_GE(r64.first, c.lowAtLeast) << c.what;
        EXPECT_LE(r64.second, c.highAtMost) << c.what;
        EXPECT_LT(r64.first, r64.second) << c.what;
    }
    // The extreme pair spans the data: the cuts sit at its two ends.
    const auto extreme = range(CONV_FLOAT64, std::vector<double>{-1e308, 1e308, -1e308, 1e308});
    EXPECT_EQ(extreme.first, -1e308);
    // The upper cut may be a lower bin edge and fall short of 1e308. The slack of 1e305 exceeds
    // the width of one of 32768 bins, about 6.1e303.
    EXPECT_GT(extreme.second, 0.999e308);
    // Single precision: +inf among floats, and nothing but infinities.
    std::vector<float> f(200);
    for (int x = 0; x < 200; ++x) f[size_t(x)] = float(x) + 0.25f;
    f[17] = std::numeric_limits<float>::infinity();
    const auto r32 = range(CONV_FLOAT32, f);
    EXPECT_TRUE(std::isfinite(r32.first) && std::isfinite(r32.second));
    EXPECT_LE(r32.second, 199.25);
    EXPECT_EQ(range(CONV_FLOAT32, std::vector<float>(10, INFINITY)), std::make_pair(-DBL_MAX, -DBL_MAX));
}

TEST_F(ConversionRange, MaskTestFollowsFillValueAndSwitch) {
    set_masks({7});
    HDFUNDEF = -999.0f;
    EXPECT_EQ(is_not_mask(-999.0), 0);
    EXPECT_EQ(is_not_mask(7.0), 0);
    EXPECT_EQ(is_not_mask(8.0), 1);
    // The switch disables only the mask slots.
    CONVERT.mask_detection = 0;
    EXPECT_EQ(is_not_mask(-999.0), 0);  // the declared fill value stays a mask value
    EXPECT_EQ(is_not_mask(7.0), 1);
    CONVERT.mask_detection = 1;
    CONVERT.mask_on[0] = 0;  // slots are read only while on
    EXPECT_EQ(is_not_mask(7.0), 1);
}

TEST_F(ConversionRange, CalibratedMaskTestCalibratesTheReferences) {
    // CALIBR keeps pointers to these arrays, so they are static and the pointers are cleared at
    // the end. The scales would turn reference 5 into 10; the expected 20 shows that mode 4 takes
    // slope and intercept.
    static float scales[2] = {2.0f, 2.0f}, offsets[2] = {0.0f, 0.0f};
    static double slopes[3] = {2.0, 2.0, 1.0}, intercepts[3] = {10.0, 10.0, 0.0};
    CALIBR.apply = 1;
    CALIBR.no_coefficients = 0;
    CALIBR.mode = 4;
    CALIBR.layer_count = 2;
    CALIBR.scales = scales;
    CALIBR.offsets = offsets;
    CALIBR.slopes = slopes;
    CALIBR.intercepts = intercepts;
    set_masks({5});
    HDFUNDEF = 100.0f;
    EXPECT_EQ(is_not_mask_cal(20.0, 0, 0), 0);   // 2*5+10
    EXPECT_EQ(is_not_mask_cal(210.0, 0, 0), 0);  // 2*100+10
    EXPECT_EQ(is_not_mask_cal(5.0, 0, 0), 1);
    CALIBR.apply = 0;
    EXPECT_EQ(is_not_mask_cal(5.0, 0, 0), 0);
    CALIBR.slopes = CALIBR.intercepts = nullptr;
    CALIBR.scales = CALIBR.offsets = nullptr;
}

TEST_F(ConversionRange, ResetKeepsUserRangeDetectionSwitchAndColours) {
    CONVERT.user_min = 3;
    CONVERT.user_max = 9;
    CONVERT.mask_detection = 0;
    CONVERT.masks_done = CONVERT.user_masks = 1;
    CONVERT.rank = 3;
    set_masks({1, 2, 3});
    CONVERT.mask_color[0] = 5;
    CONVERT.mask_share[1] = 50.0f;
    HISTO.x0 = 4;
    HISTO.y1 = 8;
    HISTO.low = 12.0;
    HISTO.converted = 0;
    // The order matters: the narrower reset runs first to show that it spares the area box, which
    // init_CONVERT then clears.
    init_CONVERTS();
    EXPECT_EQ(HISTO.x0, 4);  // the area stays without the area reset
    init_CONVERT();
    EXPECT_EQ(CONVERT.min, -1.0);
    EXPECT_EQ(CONVERT.max, -1.0);
    EXPECT_EQ(CONVERT.rank, -1);
    EXPECT_EQ(CONVERT.masks_done, 0);
    EXPECT_EQ(CONVERT.user_masks, 0);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(CONVERT.mask_on[i], 0);
        EXPECT_EQ(CONVERT.mask_color[i], i);
        EXPECT_EQ(CONVERT.mask_value[i], 0.0);
        EXPECT_EQ(CONVERT.mask_share[i], 0.0f);
    }
    EXPECT_EQ(CONVERT.user_min, 3);
    EXPECT_EQ(CONVERT.user_max, 9);
    EXPECT_EQ(CONVERT.mask_detection, 0);
    EXPECT_EQ(HISTO.x0, 0);
    EXPECT_EQ(HISTO.y1, 0);
    EXPECT_EQ(HISTO.low, 12.0);  // only the area box is reset
    EXPECT_EQ(HISTO.converted, 0);
    EXPECT_STREQ(CONVERT.mask_color_name[13], "Black");
    EXPECT_EQ(CONVERT.mask_color_code[0], 4);
}

}  // namespace
