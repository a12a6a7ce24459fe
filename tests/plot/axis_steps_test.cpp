// Axis arithmetic: steps, rounding, tick and label iteration, precision, label texts,
// the float clamp and the label-format check.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "plot/plot.h"

namespace {

TEST(AxisSteps, SetIncrChoosesRoundSteps) {
    struct Case {
        int type;
        float low, high, user;
        int labelIn;
        float step;
        int labelOut;
    } cases[] = {
        {0, 0, 100, -1, -1, 10, 1},       // ten intervals of 10
        {0, 0, 1000, 0.5f, -1, 100, 1},   // 2000 user steps are refused
        {0, 0, 100, 0.5f, -1, 0.5f, 20},  // 200 user steps are taken
        {0, 0, 0, -1, -1, 0.2f, 1},       // 0 to 0 is taken as -1 to 1
        {0, 0, 100, 1, -1, 1, 10},        // 100 ticks: label every rounded tenth
        {0, 0, 100, 25, -1, 25, 1},       // 4 ticks: every tick labelled
        {0, 0, 100, 1, 1, 1, 10},         // 100 labels are too many
        {0, 0, 1000, 1, 2, 100, 2},
        {0, 0, 100, 0, 0, 10, 0},         // no labels stay none
        {1, 0, 5, -1, 7, 0.1f, 7},        // log axis: 0.1 and the label step untouched
        {1, 0, 5, 2, 7, 2, 7},
    };
    for (const Case &c : cases) {
        float step = 0;
        int label = c.labelIn;
        set_incr(c.type, c.low, c.high, c.user, &step, &label);
        EXPECT_NEAR(step, c.step, 1e-5) << c.low << ".." << c.high << " user " << c.user;
        EXPECT_EQ(label, c.labelOut) << c.low << ".." << c.high << " user " << c.user;
    }
    float step = 0;
    int label = -1;
    set_incr(0, 0, 100, -1, &step, &label);
    EXPECT_EQ(gridStep, 10);
    set_incr(3, 0, 24, -1, &step, &label);
    EXPECT_EQ(step, gridStep);
}

// Far from 0 the first tick saturates at the int range while the range itself is tiny: the
// extension count must not overflow, and the step stays usable.
TEST(AxisSteps, SetIncrFarFromZeroWithATinySpan) {
    for (float v : {1.98e26f, -1.98e26f, 3e9f, -3e9f, 3.4e38f})
        for (float span : {0.0f, 1.0f, 1e-3f}) {
            float step = 0;
            int label = -1;
            set_incr(0, v, v + span, -1, &step, &label);
            EXPECT_TRUE(std::isfinite(step) && step > 0) << v << " + " << span;
            EXPECT_GE(label, 1) << v << " + " << span;
        }
}

TEST(AxisSteps, Rounding) {
    const float up[][2] = {{0.034f, 0.05f}, {7, 10}, {5, 5}, {-3, -5}, {0, 0}, {1, 1}, {1.5f, 2}};
    for (auto &c : up) EXPECT_FLOAT_EQ(RoundUp(c[0]), c[1]) << c[0];
    const float time[][2] = {{0.4f, 0.5f}, {45, 60}, {7, 7}, {700, 1000}, {0.01f, 1.0f / 60},
                             {0.8f, 1}, {300, 360}};
    for (auto &c : time) EXPECT_FLOAT_EQ(RoundUpTime(c[0]), c[1]) << c[0];
}

TEST(AxisSteps, FloatClamp) {
    const double cases[][2] = {{1e40, 3.4028234663852886e38},
                               {-1e40, -3.4028234663852886e38},
                               {1e-40, 1.1754943508222875e-38},
                               {-1e-40, -1.1754943508222875e-38},
                               {0, 0},
                               {12.5, 12.5}};
    for (auto &c : cases) {
        double v = c[0];
        test_flt(&v);
        EXPECT_EQ(v, c[1]) << c[0];
    }
}

std::vector<float> walk(float first, float high) {
    std::vector<float> values;
    for (float v = first; v <= high && values.size() < 1000; v = stepGrid()) values.push_back(v);
    return values;
}

TEST(GridIterator, LinearTicksAndLabels) {
    EXPECT_EQ(walk(initGrid(0, 10, 0, -1), 50), (std::vector<float>{0, 10, 20, 30, 40, 50}));
    // Labels start above the base: a label exactly at the low limit is not drawn.
    EXPECT_EQ(walk(initGridLbl(0, 10, 0, -1, 2), 60), (std::vector<float>{20, 40, 60}));
    // A reference value aligns the ticks on it.
    EXPECT_EQ(walk(initGrid(0.5f, 1, 0, 0.25f), 3), (std::vector<float>{1.25f, 2.25f}));
    EXPECT_EQ(walk(initGrid(3, 1, 0, 0.25f), 5), (std::vector<float>{3.25f, 4.25f}));
}

TEST(GridIterator, LogarithmicTicks) {
    std::vector<float> decades = walk(initGrid(0, 1, 1, -1), 3);
    EXPECT_EQ(decades, (std::vector<float>{0, 1, 2, 3}));
    std::vector<float> units = walk(initGrid(0, 0.3f, 1, -1), 1);
    ASSERT_EQ(units.size(), 10u);  // 1 to 9, then the next decade
    EXPECT_NEAR(units[1], std::log10(2.0f), 1e-6);
    std::vector<float> fine = walk(initGrid(0, 0.02f, 1, -1), 1.0f);
    ASSERT_EQ(fine.size(), 12u);  // 1, 1.1 ... 1.9, 2, then the next decade
    EXPECT_NEAR(fine[10], std::log10(2.0f), 1e-6);
    EXPECT_NEAR(fine[11], 1.0f, 1e-6);
    std::vector<float> coarse = walk(initGrid(0, 0.05f, 1, -1), 2);
    EXPECT_EQ(coarse, (std::vector<float>{0, 1, 2}));
    // Labels with label step 1: 1 and 5 in each decade, the first above the low limit.
    std::vector<float> labels = walk(initGridLbl(0, 1, 1, -1, 1), 1.8f);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_NEAR(labels[0], std::log10(5.0f), 1e-6);
    EXPECT_NEAR(labels[1], 1.0f, 1e-6);
}

TEST(GridIterator, AlwaysEnds) {
    // A step far below the resolution of the base, or none at all, stops the walk.
    EXPECT_LE(walk(initGrid(1e7f, 1e-3f, 0, -1), 2e7f).size(), 2u);
    EXPECT_LE(walk(initGrid(5, 0, 0, -1), 10).size(), 1u);
    EXPECT_LE(walk(initGridLbl(5, 0, 0, 2.0f, 3), 10).size(), 1u);
    size_t n = walk(initGrid(0, 1e-3f, 0, -1), 1e6f).size();
    EXPECT_EQ(n, size_t(GRID_MAX_STEPS) > 1000 ? 1000u : size_t(GRID_MAX_STEPS));
    // Long walks do not drift: the k-th tick is base + k x step.
    initGrid(0, 0.1f, 0, -1);
    float v = 0;
    for (int k = 0; k < 999; ++k) v = stepGrid();
    EXPECT_FLOAT_EQ(v, float(999 * double(0.1f)));
}

TEST(GridIterator, AxisEndTolerance) {
    const float second = std::nextafter(1001.0f, 2000.0f);
    const struct {
        float v, lo, hi;
        bool on;
    } cases[] = {
        {5000, 0, 5000, true},
        {5000.04f, 0, 5000, true},  // a hundred-thousandth of the end
        {5000.1f, 0, 5000, false},
        {-10, -20, -10, false},     // a negative end: the hair lies below it
        {-10.001f, -20, -10, true},
        // Far from zero the hair is a share of the span, not of the end (9019 here).
        {901906000.0f, 901900000.0f, 901905000.0f, false},
        {901905000.0f, 901900000.0f, 901905000.0f, true},
        // ... and never less than a few float steps at the end.
        {second, 1000, 1001, true},
        {1001.01f, 1000, 1001, false},
        // ... unless those float steps are ticks of their own: at 4.68 x 10^8 a float step
        // is 32, a tick 32 to 64 apart, and the next float above the end lies beyond it.
        {468029408.0f, 468029184.0f, 468029408.0f, true},
        {468029440.0f, 468029184.0f, 468029408.0f, false},
        {468029472.0f, 468029184.0f, 468029408.0f, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(axis_value_within(c.v, c.lo, c.hi), c.on) << c.v << " on " << c.lo << ".." << c.hi;
}

// Random axes far from zero, 2 to 100 float steps per tick: no tick or label walk passes
// the axis end by more than a thousandth of the axis (under a pixel of any frame drawn),
// and a tick that falls on the end is kept. Seed and axis are printed on a
// failure.
TEST(GridIterator, WalksOfAxesFarFromZeroStopAtTheEnd) {
    std::mt19937 rng(20261219);
    for (int n = 0; n < 3000; ++n) {
        const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(4.0, 9.5)(rng));
        const float lo = float(std::uniform_int_distribution<int>(0, 1)(rng) ? magnitude : -magnitude);
        const double ulp = double(std::nextafter(std::fabs(lo), HUGE_VALF) - std::fabs(lo));
        const double perTick = std::uniform_real_distribution<double>(2.0, 100.0)(rng);
        float hi = float(double(lo) + perTick * std::uniform_real_distribution<double>(3.0, 12.0)(rng) * ulp);
        float step = 0;
        int labelStep = -1;
        set_incr(0, lo, hi, -1, &step, &labelStep);
        if (double(step) < 2.0 * ulp) continue;  // ticks closer than float steps
        // Every other axis ends on a tick.
        if (n % 2) hi = float(double(step) * std::floor(double(hi) / double(step)));
        if (!(hi > lo)) continue;
        const std::string axis = "seed 20261219 case " + std::to_string(n) + ": " + std::to_string(lo) + " .. " +
                                 std::to_string(hi) + ", step " + std::to_string(step);
        std::vector<float> ticks;
        for (float v = initGrid(lo, step, 0, -1); axis_value_within(v, lo, hi); v = stepGrid()) ticks.push_back(v);
        ASSERT_FALSE(ticks.empty()) << axis;
        const double end = double(hi) + (double(hi) - double(lo)) * 1e-3;
        for (float v : ticks) ASSERT_LE(v, end) << axis;
        // (A negative end stops the walk a hair below it.)
        if (n % 2 && hi > 0) {
            EXPECT_EQ(ticks.back(), hi) << axis << ": the tick on the end is lost";
        }
        for (float v = initGridLbl(lo, step, 0, -1, labelStep); axis_value_within(v, lo, hi); v = stepGrid()) {
            ASSERT_LE(v, end) << axis << ", label step " << labelStep;
        }
    }
}

TEST(LabelPrecision, ExponentAndDecimals) {
    struct Case {
        float s, f0, h;
        int type, exponent, decimals;
    } cases[] = {
        {0.005f, 0, 0.05f, 0, 0, 3},
        {0.0005f, 0, 0.005f, 0, -3, 2},
        {10, 0, 100, 0, 0, 2},
        {2000, 0, 10000, 0, 3, 2},
        {0.5f, 5, 4, 0, 0, 2},  // first label above the high limit
        {0, 1, 2, 0, 0, 2},     // a zero step ends at once
    };
    for (const Case &c : cases) {
        int e = 99, p = 99;
        define_labelsize(c.s, c.f0, c.h, &e, c.type, &p);
        EXPECT_EQ(e, c.exponent) << c.s;
        EXPECT_EQ(p, c.decimals) << c.s;
    }
    int e = 5, p = 7;
    define_labelsize(1, 0, 10, &e, 1, &p);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(p, 7);  // logarithmic axes leave the decimals alone
}

TEST(LabelText, WriteValueByAxisType) {
    struct Case {
        float value;
        int exponent, type, decimals;
        const char *format;
        std::string expected;
    } cases[] = {
        {2.5f, 0, 3, 2, "", " 2:30"},
        {2.5125f, 0, 3, 2, "", " 2:30:45"},
        {45.5f, 0, 4, 2, "", "45\x02o\x06" "30'"},
        {2, 0, 1, 2, "", "10\x02" "2\x06"},
        {2.30103f, 0, 1, 2, "", "2"},
        {2, 0, 1, 2, "%.0f", "100"},
        {1234.5f, 3, 0, 2, "", "1.23"},
        {0.125f, 0, 0, 3, "", "0.125"},
        {0.125f, 0, 0, 6, "", "0.12500"},
        {7.9f, 0, 0, 2, "%3d", "  7"},
        {255, 0, 0, 2, "%x", "ff"},
        {2.5f, 0, 0, 2, "%5.1f km", "  2.5 km"},
        {2.5f, 0, 0, 1, "%s", "2.5"},  // an unusable format is not passed to printf
    };
    for (const Case &c : cases) {
        char out[WRITEVALUE_SIZE];
        WriteValue(out, c.value, c.exponent, c.type, c.decimals, c.format);
        EXPECT_EQ(std::string(out), c.expected) << c.value << " type " << c.type;
    }
}

TEST(LabelFormat, FormatValid) {
    const char *good[] = {"%9.3f", " %10.5g", "%x", "%5.2f km", "%d%%", "%%%e", "%-+8.2o", "%u"};
    const char *bad[] = {"%s", "%ld", "%i", "%12", "%%", "% d", "%#x", "%G", "no percent", "",
                         "%f%f", "%f %s", "%*d", "%"};
    for (const char *f : good) EXPECT_EQ(Format_valid(f), 1) << f;
    for (const char *f : bad) EXPECT_EQ(Format_valid(f), 0) << f;
    EXPECT_EQ(Format_valid(nullptr), 0);
    EXPECT_EQ(Format_valid((std::string(61, ' ') + "%f").c_str()), 1);
    EXPECT_EQ(Format_valid((std::string(62, ' ') + "%f").c_str()), 0);  // 64 characters or more
}

}  // namespace
