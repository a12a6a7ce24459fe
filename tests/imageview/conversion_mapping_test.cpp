/*
 * Tests how numeric buffers become 8-bit display values. A test sets globals such as CONVERT,
 * SUBSET or PIXELFILTER, passes a heap buffer by address to a converter, then checks the bytes and
 * the range left in CONVERT. The typed converters are called directly with a range in place, while
 * conv_gener also splits the buffer into tiles through SUBSET and conv_gener3 reports its range
 * through pointers. Because the state is global, ranges are set again before repeated conversions,
 * and pointers to local arrays are cleared before a test ends.
 */
#include "fixtures.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

using namespace imageview_test;

// Adds typed helpers to the shared conversion state, so a test can state input values and expected
// bytes side by side.
class ConversionMapping : public ConversionState {
protected:
    // Converts with the range (min, max) already in CONVERT.
    template <typename T>
    std::vector<uint8_t> convert(void (*converter)(void **, long), const std::vector<T> &v) {
        // The converter gets the address of the pointer, and the result is read through whatever
        // pointer it leaves there, one byte per input value.
        void *buffer = heap_buffer(v);
        converter(&buffer, static_cast<long>(v.size()));
        return take_bytes(buffer, v.size());
    }
    // Equal ends, as in (0, 0), make the typed converters scan the data for its range in the tests
    // below. A converter may overwrite both values, so call this before each conversion.
    void use_range(double lo, double hi) {
        CONVERT.min = lo;
        CONVERT.max = hi;
    }
};

TEST_F(ConversionMapping, LinearRangeTruncatesAndClamps) {
    // A value maps to value * 255 / 1000 with the fraction dropped: 4 gives 1.02 and so 1, 999
    // gives 254.7 and so 254. 1001 and -3 fall outside and clamp to 255 and 0.
    const std::vector<double> in = {0, 4, 500, 999, 1000, 1001, -3};
    const std::vector<uint8_t> want = {0, 1, 127, 254, 255, 255, 0};
    use_range(0, 1000);
    EXPECT_EQ(convert(conv_double, in), want);
    use_range(0, 1000);
    EXPECT_EQ(convert(conv_float, std::vector<float>(in.begin(), in.end())), want);
    use_range(0, 1000);
    EXPECT_EQ(convert(conv_int, std::vector<int32_t>(in.begin(), in.end())), want);
    EXPECT_EQ(CONVERT.min, 0.0);  // a given range is kept
    EXPECT_EQ(CONVERT.max, 1000.0);
}

TEST_F(ConversionMapping, LogarithmicRange) {
    MISC_OPTIONS.log_scaling = 1;
    use_range(1, 1000);
    // The range spans three decades, 85 levels each, so 10 gives 85 and 100 gives 170. Zero and
    // negative values have no logarithm and must come out as 0.
    EXPECT_EQ(convert(conv_double, std::vector<double>{10, 100, 1000, 0, -4, 1}),
              (std::vector<uint8_t>{85, 170, 255, 0, 0, 0}));
}

TEST_F(ConversionMapping, InvertedRangeRunsBackwardsExceptFor8Bit) {
    use_range(1000, 0);
    // 500 lies halfway, at 127.5, and is truncated to 127 just as in a rising range.
    EXPECT_EQ(convert(conv_16bits, std::vector<uint16_t>{0, 500, 1000}),
              (std::vector<uint8_t>{255, 127, 0}));
    use_range(200, 10);
    // Unsigned bytes pass through unchanged whatever range was set, and CONVERT is overwritten
    // with 0 to 255.
    EXPECT_EQ(convert(conv_8bits, std::vector<uint8_t>{0, 37, 255}),
              (std::vector<uint8_t>{0, 37, 255}));
    EXPECT_EQ(CONVERT.min, 0.0);
    EXPECT_EQ(CONVERT.max, 255.0);
}

TEST_F(ConversionMapping, ConstantImages) {
    use_range(0, 0);
    EXPECT_EQ(convert(conv_8bits, std::vector<uint8_t>(50, 37)), std::vector<uint8_t>(50, 37));
    use_range(0, 0);
    // The scan finds 700 to 700, a range of no width, and each pixel must become 0 rather than the
    // result of a division by zero.
    EXPECT_EQ(convert(conv_16bits, std::vector<uint16_t>(50, 700)), std::vector<uint8_t>(50, 0));
    EXPECT_EQ(CONVERT.min, 700.0);
    EXPECT_EQ(CONVERT.max, 700.0);
    set_masks({-1.0});
    use_range(0, 0);
    // Every pixel equals the mask value, so the scan has nothing to measure: the bytes are 255 and
    // the minimum ends at -DBL_MAX.
    EXPECT_EQ(convert(conv_float, std::vector<float>(50, -1.0f)), std::vector<uint8_t>(50, 255));
    EXPECT_EQ(CONVERT.min, -DBL_MAX);
}

TEST_F(ConversionMapping, SignedBytesScanTheirOwnRange) {
    use_range(0, 0);
    // The scanned range is 255 wide, so each value simply moves up by 128.
    EXPECT_EQ(convert(conv_8bits_sig, std::vector<int8_t>{-128, 0, 127}),
              (std::vector<uint8_t>{0, 128, 255}));
    EXPECT_EQ(CONVERT.min, -128.0);
    EXPECT_EQ(CONVERT.max, 127.0);
    // Mask values stay out of the scanned range.
    set_masks({-100});
    // Without the masked -100 the smallest value left is 0.
    use_range(0, 0);
    convert(conv_8bits_sig, std::vector<int8_t>{-100, 0, 100});
    EXPECT_EQ(CONVERT.min, 0.0);
}

TEST_F(ConversionMapping, NanShowsAsZero) {
    use_range(0, 10);
    EXPECT_EQ(convert(conv_float, std::vector<float>{NAN, 10.0f}), (std::vector<uint8_t>{0, 255}));
}

TEST_F(ConversionMapping, FilteredPixelsUseTheEnhancementRange) {
    // The second and fourth pixels are flagged and use 0 to 10; the others use 0 to 1000. So 5
    // gives 1 unflagged and 127 flagged, while a flagged 500 clamps to 255.
    unsigned char flags[4] = {0, 4, 0, 4};
    PIXELFILTER.lut_on = 1;
    PIXELFILTER.enhance_min = 0.0f;
    PIXELFILTER.enhance_max = 10.0f;
    PIXELFILTER.pixel_flags = flags;
    PIXELFILTER.flags_width = 2;
    PIXELFILTER.flags_height = 2;
    use_range(0, 1000);
    EXPECT_EQ(convert(conv_double, std::vector<double>{5, 5, 500, 500}),
              (std::vector<uint8_t>{1, 127, 127, 255}));
    // Slope 2 is 255 / 1000 for the ordinary range, slope 3 is 255 / 10 for the enhancement range.
    EXPECT_DOUBLE_EQ(EXP_COE[2], 0.255);
    EXPECT_DOUBLE_EQ(EXP_COE[3], 25.5);
    // flags is a local array, so the global pointer must not outlive it.
    PIXELFILTER.pixel_flags = nullptr;
}

TEST_F(ConversionMapping, WholeBufferKeepsTheRangeInUse) {
    use_range(3, 4);
    double lo = 0, hi = 0;
    void *buffer = heap_buffer(std::vector<uint16_t>{100, 200, 300, 400});
    // The scan finds 100 to 400 and returns it through lo and hi, so 200 becomes 100 * 255 / 300 =
    // 85. The 3 and 4 in CONVERT neither scale the data nor change.
    conv_gener3(&buffer, CONV_UINT16, 2, 2, &lo, &hi);
    EXPECT_EQ(take_bytes(buffer, 4), (std::vector<uint8_t>{0, 85, 170, 255}));
    EXPECT_EQ(lo, 100.0);
    EXPECT_EQ(hi, 400.0);
    EXPECT_EQ(CONVERT.min, 3.0);
    EXPECT_EQ(CONVERT.max, 4.0);
    EXPECT_EQ(CONVERT.masks_done, 1);
}

// Four 2x2 tiles of a 4x4 display buffer, each with its own automatic range.
TEST_F(ConversionMapping, TiledSubImageConvertsEachTileAlone) {
    // Each display column and row names the tile it belongs to, so the first two and the last two
    // form separate tiles.
    int32_t columns[4] = {0, 0, 1, 1}, rows[4] = {0, 0, 1, 1};
    SUBSET = TileSubset{columns, rows};
    const std::vector<uint16_t> tiles = {
        10, 20, 100, 200,   //
        10, 20, 100, 200,   //
        1, 2, 1000, 3000,   //
        1, 2, 1000, 3000};
    void *buffer = heap_buffer(tiles);
    use_range(-5, -5);
    conv_gener(&buffer, CONV_UINT16, 4, 4);
    const std::vector<uint8_t> out = take_bytes(buffer, 16);
    for (int r : {0, 1})
        for (int c : {0, 2}) {
            EXPECT_EQ(out[r * 4 + c], 0) << r << "," << c;
            EXPECT_EQ(out[(r + 2) * 4 + c], 0);
        }
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[15], 255);
    // The range reported after tiling spans all four tiles, from the 1 at the lower left to the
    // 3000 at the lower right.
    EXPECT_EQ(CONVERT.min, 1.0);
    EXPECT_EQ(CONVERT.max, 3000.0);

    // A user range applies to every tile.
    CONVERT.user_min = 0;
    CONVERT.user_max = 3000;
    buffer = heap_buffer(tiles);
    conv_gener(&buffer, CONV_UINT16, 4, 4);
    const std::vector<uint8_t> user = take_bytes(buffer, 16);
    EXPECT_EQ(user[3], 17);    // 200 * 255 / 3000
    EXPECT_EQ(user[15], 255);
    EXPECT_EQ(CONVERT.min, 0.0);
    // SUBSET points at the local arrays above and has to be cleared before they go out of scope.
    SUBSET = TileSubset{nullptr, nullptr};
}

// A mosaic with an empty (NaN) tile and a fill-only tile: the range is that of the values
// shown, not the fallback of a tile without data.
TEST_F(ConversionMapping, MosaicRangeLeavesOutTilesWithoutData) {
    int32_t columns[4] = {0, 0, 1, 1}, rows[4] = {0, 0, 1, 1};
    SUBSET = TileSubset{columns, rows};
    HDFUNDEF = -9999.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> floats = {
        1, 2, 5, 6,                  //
        1, 2, 5, 6,                  //
        -9999, -9999, nan, nan,      //
        -9999, -9999, nan, nan};
    void *buffer = heap_buffer(floats);
    use_range(-1, -1);
    conv_gener(&buffer, CONV_FLOAT32, 4, 4);
    take_bytes(buffer, 16);
    EXPECT_EQ(CONVERT.min, 1.0);
    EXPECT_EQ(CONVERT.max, 6.0);

    // The fill value is held as a float; 65535 is represented exactly, so it can still match the
    // 16-bit pixels.
    HDFUNDEF = 65535.0f;
    const std::vector<uint16_t> words = {
        10, 20, 100, 200,            //
        10, 20, 100, 200,            //
        65535, 65535, 1, 2,          //
        65535, 65535, 1, 2};
    buffer = heap_buffer(words);
    use_range(-1, -1);
    conv_gener(&buffer, CONV_UINT16, 4, 4);
    take_bytes(buffer, 16);
    EXPECT_EQ(CONVERT.min, 1.0);
    EXPECT_NEAR(CONVERT.max, 200.0, 1.0);  // the upper cut of the tile 100..200
    // Puts the global fill value back to the largest float, so that 65535 does not count as fill
    // in later tests.
    HDFUNDEF = 3.4028235e38f;
    SUBSET = TileSubset{nullptr, nullptr};
}

TEST_F(ConversionMapping, UnsampledCellsOfATiledImageStayZero) {
    // Column index -1 marks a display column with no source. It covers cells 1 and 4, whose input
    // of 99 must not reach the output.
    int32_t columns[3] = {0, -1, 1}, rows[2] = {0, 1};
    SUBSET = TileSubset{columns, rows};
    void *buffer = heap_buffer(std::vector<uint8_t>{10, 99, 50, 20, 99, 60});
    conv_gener(&buffer, CONV_UINT8, 3, 2);
    const std::vector<uint8_t> out = take_bytes(buffer, 6);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[4], 0);
    SUBSET = TileSubset{nullptr, nullptr};
}

TEST_F(ConversionMapping, SingleTileUsesOneRange) {
    // With no tiles and no range set here, the scan gives -10 to 20, so 0 becomes 10 * 255 / 30 =
    // 85.
    void *buffer = heap_buffer(std::vector<int16_t>{-10, 0, 10, 20});
    conv_gener(&buffer, CONV_INT16, 2, 2);
    EXPECT_EQ(take_bytes(buffer, 4), (std::vector<uint8_t>{0, 85, 170, 255}));
    EXPECT_EQ(CONVERT.min, -10.0);
    EXPECT_EQ(CONVERT.max, 20.0);
}

}  // namespace
