// Resizing of arrays by number type.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "modis/modis.h"

namespace {

// Checks the resize functions of the different number types on grids small enough to work out by
// hand. The bilinear ones place target cell i at source position i * (n - 1) / m, for n source and
// m target cells, so the last source value is approached but not reached: 2 columns stretched to 4
// are read at 0, 0.25, 0.5 and 0.75. The nearest-value and cut forms are checked beside them, then
// sizes of one and zero.
TEST(Resize, BilinearStretchStopsShortOfTheLastSource) {
    const std::vector<float> src = {0, 1, 0, 1};  // 2 x 2, columns 0 and 1
    std::vector<float> dst(16, -1);
    resizeflt(src.data(), dst.data(), 2, 2, 4, 4);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_FLOAT_EQ(dst[r * 4 + c], c * 0.25f) << r << "," << c;
}

TEST(Resize, LargeGridSamplesTheDocumentedPosition) {
    const int w = 271, h = 406, nw = 1354, nh = 2030;
    std::vector<float> src((size_t)w * h);
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) src[(size_t)r * w + c] = (float)(r * 1000 + c);
    std::vector<float> dst((size_t)nw * nh);
    resizeflt(src.data(), dst.data(), w, h, nw, nh);
    // The last target cell lies at row 404.8 and column 269.8 of the source. The source is linear
    // in row and column, so interpolation gives y * 1000 + x up to float rounding.
    const double y = 2029.0 * 405 / 2030, x = 1353.0 * 270 / 1354;
    EXPECT_NEAR(dst[(size_t)2029 * nw + 1353], y * 1000 + x, 0.1);
}

TEST(Resize, IntegerMembersTruncateTowardZero) {
    const std::vector<int16_t> s = {-3, -2, -3, -2};
    std::vector<int16_t> d(4 * 2);
    resizeSSH(s.data(), d.data(), 2, 2, 4, 2);
    EXPECT_EQ(d[2], -2);  // halfway: -2.5
    const std::vector<uint8_t> u = {10, 13, 10, 13};
    std::vector<uint8_t> ud(4 * 2);
    resizeUSC(u.data(), ud.data(), 2, 2, 4, 2);
    EXPECT_EQ(ud[1], 10);  // 10.75
    const std::vector<int8_t> sc = {-128, 127, -128, 127};
    std::vector<int8_t> scd(4 * 2);
    resizeSC(sc.data(), scd.data(), 2, 2, 4, 2);
    // -128 + 0.5 * 255 is -0.5. Cutting toward zero gives 0, where rounding down would give -1.
    EXPECT_EQ(scd[2], 0);  // -0.5
    const std::vector<int32_t> si = {-7, 0, -7, 0};
    std::vector<int32_t> sid(4 * 2);
    resizeSIN(si.data(), sid.data(), 2, 2, 4, 2);
    EXPECT_EQ(sid[1], -5);  // -5.25
    const std::vector<uint16_t> us = {65535, 65535, 65535, 65535};
    std::vector<uint16_t> usd(4 * 2);
    resizeUSSH(us.data(), usd.data(), 2, 2, 4, 2);
    EXPECT_EQ(usd[3], 65535);
}

TEST(Resize, UnsignedThirtyTwoKeepsHighValues) {
    // Above the largest signed 32-bit value, 2147483647, so a path through int32_t would spoil it.
    // A float holds this number exactly, so equality can be asked for.
    const uint32_t big = 3000000000u;
    const std::vector<uint32_t> s = {big, big, big, big};
    std::vector<uint32_t> d(4 * 4);
    resizeUSIN(s.data(), d.data(), 2, 2, 4, 4);
    for (uint32_t v : d) EXPECT_EQ(v, big);
}

TEST(Resize, DoubleRoundsToSinglePrecision) {
    const std::vector<double> s = {0.1, 0.1, 0.1, 0.1};
    std::vector<double> d(4);
    resizedbl(s.data(), d.data(), 2, 2, 2, 2);
    // The double version works through float: 0.1 comes back as the nearest float, which differs
    // from the double 0.1 even when the size does not change.
    EXPECT_EQ(d[0], (double)0.1f);
}

TEST(Resize, NearestHalvesByTakingEveryOtherRowAndColumn) {
    std::vector<float> s(16);
    for (int i = 0; i < 16; i++) s[i] = (float)i;
    std::vector<float> d(4);
    resizefltnp(s.data(), d.data(), 4, 4, 2, 2);
    EXPECT_EQ(d, (std::vector<float>{0, 2, 8, 10}));
}

TEST(Resize, CutProducesTheFirstRowsOfTheFullResize) {
    const int w = 5, h = 30, nw = 12;
    std::vector<float> s((size_t)w * h);
    for (size_t i = 0; i < s.size(); i++) s[i] = (float)(i * 0.37);
    std::vector<float> full((size_t)nw * 2030), cut((size_t)nw * 100);
    resizeflt(s.data(), full.data(), w, h, nw, 2030);
    // The step still comes from the full height of 2030, and 100 just limits the rows written. Row
    // 99 is read at source row 99 * 29 / 2030, about 1.41; a resize to 100 rows would read it at
    // 28.71.
    resizeFLTCUT(s.data(), cut.data(), w, h, nw, 2030, 100);
    EXPECT_EQ(cut, std::vector<float>(full.begin(), full.begin() + (long)nw * 100));
}

TEST(Resize, OneValueWideOrHighAndEmptySizes) {
    const std::vector<float> column = {1, 3};  // 1 x 2
    std::vector<float> d(3 * 4, -1);
    resizeflt(column.data(), d.data(), 1, 2, 3, 4);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 3; c++) EXPECT_FLOAT_EQ(d[r * 3 + c], 1 + r * 0.5f);
    const std::vector<float> row = {2, 6};  // 2 x 1
    std::vector<float> e(4 * 2, -1);
    resizeflt(row.data(), e.data(), 2, 1, 4, 2);
    // Row 1, column 3: 2 + 0.75 * 4 = 5. A source of one row has no second row to blend with, so
    // both target rows repeat it.
    EXPECT_FLOAT_EQ(e[4 + 3], 5);
    std::vector<float> untouched(4, -1);
    // A zero source width, a null source and a zero target width each return without writing, so
    // the -1 fill survives.
    resizeflt(row.data(), untouched.data(), 0, 1, 2, 2);
    resizeflt(nullptr, untouched.data(), 2, 1, 2, 2);
    resizefltnp(row.data(), untouched.data(), 2, 1, 0, 2);
    EXPECT_EQ(untouched, std::vector<float>(4, -1));
}

}  // namespace
