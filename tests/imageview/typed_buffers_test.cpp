/*
 * Tests how image buffers are read by number type, reduced to a minimum and maximum, and counted
 * into a histogram, and which range the legend then takes. Much of the data passes through
 * globals: compute_HISTOM works from the cut-offs in WINDOWKEEPTRACK and the range in CONVERT and
 * leaves its classes in HISTOM, which get_minmax consults. The tests therefore set these globals
 * before a call, and the fixture frees the bins afterwards. Types are given as plain HDF codes,
 * such as 21 for unsigned 8-bit and 5 for 32-bit float.
 */
#include "fixtures.h"

#include <cmath>

#include "content/content.h"

namespace {

using namespace imageview_test;

class TypedRange : public ConversionState {
protected:
    // The bins are a heap block held by a global, so the pointer is cleared after the free, or the
    // next test would start with a dangling one. Freeing null does nothing, so tests that count
    // nothing may pass here too.
    void TearDown() override {
        std::free(HISTOM.bins);
        HISTOM.bins = nullptr;
        HISTOM.min = HISTOM.max = 0.0;
    }
};

TEST_F(TypedRange, ElementsReadByTheirType) {
    const uint8_t bytes[1] = {0xC8};
    EXPECT_EQ(get_DATA_value(bytes, 0, 21), 200.0);
    // The same byte read as signed: 200 - 256 = -56.
    EXPECT_EQ(get_DATA_value(bytes, 0, 20), -56.0);
    const uint32_t big[1] = {4000000000u};
    EXPECT_EQ(get_DATA_value(big, 0, 25), 4000000000.0);
    EXPECT_EQ(get_DATA_value(big, 0, 24), static_cast<double>(static_cast<int32_t>(4000000000u)));
    // An unknown type code reads as 0.
    EXPECT_EQ(get_DATA_value(big, 0, 99), 0.0);
    double lo, hi;
    computeMINMAX(bytes, 1, 21, &lo, &hi);
    EXPECT_EQ(lo, 200.0);
    computeMINMAX(bytes, 1, 20, &lo, &hi);
    EXPECT_EQ(hi, -56.0);
}

TEST_F(TypedRange, FillBackgroundAndCeresRangeAreLeftOut) {
    static float fills[1] = {-1.0f};
    const std::vector<int16_t> v = {-1, 0, 3, 50, 900, 7};
    double lo, hi;
    computeMINMAX(v.data(), 6, 22, &lo, &hi);
    EXPECT_EQ(lo, -1.0);
    CALIBR.fill_values = fills;
    PIXELFILTER.background_value = 900.0f;
    computeMINMAX(v.data(), 6, 22, &lo, &hi);
    EXPECT_EQ(lo, 0.0);  // the background value 0 is not the one set
    EXPECT_EQ(hi, 50.0);
    CERES.range_min = 1.0;
    CERES.range_max = 10.0;
    // Of the values left after the fill and the background, 0 and 50 lie outside 1 to 10, so 3 and
    // 7 remain.
    computeMINMAX(v.data(), 6, 22, &lo, &hi);
    EXPECT_EQ(lo, 3.0);
    EXPECT_EQ(hi, 7.0);
    // The one value looked at is the fill value, so the limits keep their starting values, with
    // the minimum above the maximum. An unsupported type code, as in the last call, ends the same
    // way.
    computeMINMAX(v.data(), 1, 22, &lo, &hi);
    EXPECT_EQ(lo, 1e30);
    EXPECT_EQ(hi, -1e30);
    computeMINMAX(v.data(), 6, 7, &lo, &hi);
    EXPECT_EQ(lo, 1e30);
    CALIBR.fill_values = nullptr;
}

TEST_F(TypedRange, InfiniteValuesAreNoData) {
    const float inf = INFINITY;
    const struct {
        std::vector<float> values;
        double lo, hi;
    } cases[] = {
        {{2.5f, inf, 7.0f}, 2.5, 7.0},
        {{-inf, 2.5f, 7.0f}, 2.5, 7.0},
        {{NAN, -inf, inf}, 1e30, -1e30},
    };
    for (const auto &c : cases) {
        double lo, hi;
        computeMINMAX(c.values.data(), long(c.values.size()), 5, &lo, &hi);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
    }
}

TEST_F(TypedRange, HistogramOfTheWholeBuffer) {
    std::vector<float> v;
    for (int i = 0; i <= 250; ++i) v.push_back(static_cast<float>(i));
    // Equal ends mean that no range is set, so it comes from the data: 0 to 250 over 250 bins
    // gives classes of width 1.
    CONVERT.min = CONVERT.max = 5.0;
    PIXELFILTER.background_value = -5.0f;  // else 0 would be left out as background
    compute_HISTOM(v.data(), 251, 1, 5, 0, 0, 0, 0);
    EXPECT_EQ(HISTOM.bin_count, 250);
    EXPECT_EQ(HISTOM.min, 0.0);
    EXPECT_EQ(HISTOM.max, 250.0);
    EXPECT_DOUBLE_EQ(HISTOM.class_width, 1.0);
    EXPECT_EQ(HISTOM.bins[0], 0);    // the minimum falls into bin 0, not counted
    EXPECT_EQ(HISTOM.bins[1], 1);
    EXPECT_EQ(HISTOM.bins[249], 1);
    EXPECT_EQ(HISTOM.bins[250], 0);  // the maximum lies past the last bin
    EXPECT_EQ(CONVERT.min, 0.0);
    EXPECT_EQ(CONVERT.max, 250.0);
}

TEST_F(TypedRange, CutOffsComeFirstAndAreDroppedWhenOutside) {
    std::vector<uint16_t> v(100, 10);
    CONVERT.min = 0;
    CONVERT.max = 100;
    WINDOWKEEPTRACK.display_low = 5.0f;
    WINDOWKEEPTRACK.display_high = 30.0f;
    compute_HISTOM(v.data(), 10, 10, 23, 0, 0, 0, 0);
    EXPECT_EQ(HISTOM.min, 5.0);
    EXPECT_EQ(HISTOM.max, 30.0);
    WINDOWKEEPTRACK.display_low = 200.0f;
    WINDOWKEEPTRACK.display_high = 300.0f;
    compute_HISTOM(v.data(), 10, 10, 23, 0, 0, 0, 0);
    EXPECT_EQ(WINDOWKEEPTRACK.display_low, -1.0f);
    EXPECT_EQ(WINDOWKEEPTRACK.display_high, -1.0f);
    EXPECT_EQ(HISTOM.min, 5.0);  // the range in use from the previous count
}

TEST_F(TypedRange, RegionIsCountedWithoutSampling) {
    // 1100 x 1000 values of 1 with one 2 inside the region: the whole buffer is
    // sampled, the region is not.
    std::vector<uint8_t> v(1100 * 1000, 1);
    // Row 3, column 7: both are odd, so sampling every second row and column from 0 passes over
    // this value and counts 550 * 500 ones.
    v[3 * 1100 + 7] = 2;
    CONVERT.min = 0;
    CONVERT.max = 250;
    compute_HISTOM(v.data(), 1100, 1000, 21, 0, 0, 0, 0);
    EXPECT_EQ(HISTOM.bins[2], 0);
    EXPECT_EQ(HISTOM.bins[1], 550 * 500);
    CONVERT.min = 0;
    CONVERT.max = 250;
    // The last four arguments are first row, end row, first column and end column, ends excluded:
    // rows 1 to 4 and columns 5 to 9 hold 20 values, one of them the 2.
    compute_HISTOM(v.data(), 1100, 1000, 21, 1, 5, 5, 10);
    EXPECT_EQ(HISTOM.bins[2], 1);
    EXPECT_EQ(HISTOM.bins[1], 4 * 5 - 1);
    // row1 and col1 of 0 mean to the end
    compute_HISTOM(v.data(), 1100, 1000, 21, 999, 0, 1098, 0);
    // Only row 999 with columns 1098 and 1099 is left.
    EXPECT_EQ(HISTOM.bins[1], 2);
}

TEST_F(TypedRange, AllFillCountsNothing) {
    static float fills[1] = {4.0f};
    CALIBR.fill_values = fills;
    std::vector<int32_t> v(20, 4);
    CONVERT.min = CONVERT.max = 0;
    compute_HISTOM(v.data(), 5, 4, 24, 0, 0, 0, 0);
    EXPECT_EQ(HISTOM.min, 1e30);
    // The array has two slots past bin_count, which must stay zero as well.
    for (int b = 0; b < HISTOM.bin_count + 2; ++b) EXPECT_EQ(HISTOM.bins[b], 0);
    CALIBR.fill_values = nullptr;
}

TEST_F(TypedRange, LegendRangeTakesTheFirstPairThatDiffers) {
    // The pairs are tried in the order cut-offs, HISTOM, CONVERT, and 0 to 256 is the last resort.
    // The test fills them in from the last to the first, so each new pair must win over those set
    // before it.
    CONVERT.min = CONVERT.max = 7;
    HISTOM.min = HISTOM.max = 7;
    double lo, hi;
    get_minmax(&lo, &hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 256.0);
    CONVERT.max = 9;
    get_minmax(&lo, &hi);
    EXPECT_EQ(lo, 7.0);
    EXPECT_EQ(hi, 9.0);
    HISTOM.max = 8;
    get_minmax(&lo, &hi);
    EXPECT_EQ(hi, 8.0);
    WINDOWKEEPTRACK.display_low = 1.0f;
    WINDOWKEEPTRACK.display_high = 2.0f;
    get_minmax(&lo, &hi);
    EXPECT_EQ(lo, 1.0);
    EXPECT_EQ(hi, 2.0);
}

}  // namespace

namespace {

using namespace imageview_test;

TEST_F(TypedRange, ConstantPlaneCountsInTheFirstClass) {
    std::vector<int16_t> v(30, 12);
    CONVERT.min = CONVERT.max = 0;
    compute_HISTOM(v.data(), 6, 5, 22, 0, 0, 0, 0);
    EXPECT_EQ(HISTOM.min, 12.0);
    EXPECT_EQ(HISTOM.max, 12.0);
    // With minimum and maximum equal, the minimum is counted after all: all 6 * 5 values land in
    // bin 0.
    EXPECT_EQ(HISTOM.bins[0], 30);
    for (int b = 1; b < HISTOM.bin_count + 2; ++b) EXPECT_EQ(HISTOM.bins[b], 0);
}

}  // namespace
