/*
 * Checks the pixel filter, which uses bit masks and flags held in the shared PIXELFILTER record to
 * decide whether an image pixel is kept, dropped or given substitute values. The mask tests fill
 * the record, call set_PIXELFILTER_resolution to relate mask size to image size, and then query
 * keep_pixel or over_pixel. That order matters, because the scales used by the lookup come from
 * the sizes present at the call. The record outlives a test, so the fixture resets it afterwards.
 */
#include "fixtures.h"

#include "plot/plot.h"

namespace {

using namespace imageview_test;

// A zeroed mask of (height + 1) x (width + 8) bits, owned by the filter record.
unsigned char *new_mask(int width, int height) {
    // A mask bit has index row * width + column, with no padding between rows. The extra row is
    // needed because rounding can select row `height`: a 4 x 4 mask gets 8 bytes, enough for bits
    // 16 to 19 below the mask.
    return static_cast<unsigned char *>(std::calloc((height + 1) * (width + 8) / 8 + 1, 1));
}

class PixelFilterTest : public ConversionState {
protected:
    void TearDown() override {
        CLEAR_PIXELFILTER();
        // Freed by hand and then nulled, so that no later test sees the old mask. std::free
        // accepts null, so tests without a filter mask pass through here too.
        std::free(PIXELFILTER.filter_mask);
        PIXELFILTER.filter_mask = nullptr;
        PIXELFILTER.overflow_on = PIXELFILTER.solar_on = 0;
        PIXELFILTER.over_width = PIXELFILTER.over_height = 0;
        PIXELFILTER.solar_width = PIXELFILTER.solar_height = 0;
        PIXELFILTER.filter_width = PIXELFILTER.filter_height = 0;
    }
};

// Bit 9 lies in byte 1 at offset 1 from the top, hence 0x80 >> 1 = 0x40.
TEST(PixelFilter, BitsAreReadMostSignificantFirst) {
    unsigned char bytes[2] = {0, 0};
    bitset(0, bytes);
    bitset(9, bytes);
    // A negative index must leave both bytes as they are.
    bitset(-1, bytes);
    EXPECT_EQ(bytes[0], 0x80);
    EXPECT_EQ(bytes[1], 0x40);
    EXPECT_NE(bitread(9, bytes), 0);
    EXPECT_EQ(bitread(8, bytes), 0);
}

TEST_F(PixelFilterTest, NoMasksKeepEveryPixel) {
    set_PIXELFILTER_resolution(100, 50);
    MAINWINDOWTYPE = 0;
    PIXELFILTER.overflow_on = PIXELFILTER.solar_on = 1;
    for (int r : {0, 10, 49})
        for (int c : {0, 99}) {
            EXPECT_EQ(keep_pixel(r, c), 1);
            EXPECT_EQ(over_pixel(r, c, nullptr, nullptr), 0);
        }
    // With a filter width of 0 the scale stays 0, although the image is 100 pixels wide.
    EXPECT_EQ(PIXELFILTER.filter_scale_x, 0.0f);
}

TEST_F(PixelFilterTest, FilterFileMaskOverridesSolarMask) {
    PIXELFILTER.solar_mask = new_mask(10, 10);
    PIXELFILTER.solar_width = PIXELFILTER.solar_height = 10;
    PIXELFILTER.solar_on = 1;
    // A set bit means that the pixel is dropped. Row 3, column 4 is bit 34; the swapped pair (4,
    // 3) would be bit 43, so the next checks also fix the argument order.
    bitset(3 * 10 + 4, PIXELFILTER.solar_mask);
    set_PIXELFILTER_resolution(10, 10);
    EXPECT_EQ(keep_pixel(3, 4), 0);
    EXPECT_EQ(keep_pixel(4, 3), 1);
    PIXELFILTER.solar_on = 0;
    EXPECT_EQ(keep_pixel(3, 4), 1);
    PIXELFILTER.solar_on = 1;

    PIXELFILTER.filter_mask = new_mask(10, 10);
    PIXELFILTER.filter_width = PIXELFILTER.filter_height = 10;
    bitset(5 * 10 + 5, PIXELFILTER.filter_mask);
    // Repeated because the filter mask and its size were set after the first call.
    set_PIXELFILTER_resolution(10, 10);
    EXPECT_EQ(keep_pixel(3, 4), 1);  // marked only by the solar mask
    EXPECT_EQ(keep_pixel(5, 5), 0);
}

TEST_F(PixelFilterTest, ImageTwiceTheMaskSizeRoundsToTheNearestMaskPixel) {
    PIXELFILTER.filter_mask = new_mask(4, 4);
    PIXELFILTER.filter_width = PIXELFILTER.filter_height = 4;
    bitset(1 * 4 + 0, PIXELFILTER.filter_mask);  // mask row 1
    bitset(4 * 4 + 0, PIXELFILTER.filter_mask);  // the spare row below the mask
    set_PIXELFILTER_resolution(8, 8);
    // The scale is mask size over image size, 4 / 8. Row 1 gives 0.5 and rounds up to mask row 1;
    // row 7 gives 3.5 and reaches the spare row 4, whose set bit drops it.
    EXPECT_FLOAT_EQ(PIXELFILTER.filter_scale_y, 0.5f);
    const int want[8] = {1, 0, 0, 1, 1, 1, 1, 0};  // image row 2k -> k, 2k+1 -> k+1
    for (int r = 0; r < 8; ++r) EXPECT_EQ(keep_pixel(r, 0), want[r]) << "row " << r;
}

TEST_F(PixelFilterTest, OverflowSubstitutesFromBandOne) {
    PIXELFILTER.over_mask = new_mask(4, 2);
    PIXELFILTER.over_width = 4;
    PIXELFILTER.over_height = 2;
    // One value per pixel, indexed like the mask: 4 * 2 = 8 entries.
    PIXELFILTER.over_substitute = static_cast<uint16_t *>(std::calloc(8, sizeof(uint16_t)));
    PIXELFILTER.over_substitute[1 * 4 + 2] = 1000;
    bitset(1 * 4 + 2, PIXELFILTER.over_mask);
    PIXELFILTER.overflow_on = 1;
    MAINWINDOWTYPE = 0;
    set_PIXELFILTER_resolution(4, 2);
    uint16_t first = 0, second = 0;
    EXPECT_NE(over_pixel(1, 2, &first, &second), 0);
    EXPECT_EQ(first, 3336);
    EXPECT_EQ(second, 2614);
    EXPECT_EQ(over_pixel(1, 1, &first, &second), 0);
    // Null outputs are allowed even for a marked pixel; the result still reports the mark.
    EXPECT_NE(over_pixel(1, 2, nullptr, nullptr), 0);
    MAINWINDOWTYPE = 1;  // only RGB composites take substitutes
    EXPECT_EQ(over_pixel(1, 2, &first, &second), 0);
    MAINWINDOWTYPE = 0;
    PIXELFILTER.overflow_on = 0;
    EXPECT_EQ(over_pixel(1, 2, &first, &second), 0);
    CLEAR_PIXELFILTER();
    EXPECT_EQ(PIXELFILTER.over_mask, nullptr);
    EXPECT_EQ(PIXELFILTER.over_substitute, nullptr);
}

TEST_F(PixelFilterTest, EnhancementNeedsColourTableRangeAndFlags) {
    // The values 4 and 6 are both dropped, so the bit of value 4 is tested and not equality.
    unsigned char flags[3] = {0, 4, 6};
    EXPECT_EQ(IS_PIXELFILTER_ENHANCE(), 0);
    PIXELFILTER.lut_on = 1;
    PIXELFILTER.enhance_min = 1.0f;
    PIXELFILTER.enhance_max = 1.0f;
    PIXELFILTER.pixel_flags = flags;
    PIXELFILTER.flags_width = 3;
    PIXELFILTER.flags_height = 1;
    // An empty range, minimum equal to maximum, turns the enhancement off even with the table and
    // flags present.
    EXPECT_EQ(IS_PIXELFILTER_ENHANCE(), 0);
    PIXELFILTER.enhance_max = 2.0f;
    EXPECT_EQ(IS_PIXELFILTER_ENHANCE(), 1);
    EXPECT_EQ(check_mask04(0), 1);
    EXPECT_EQ(check_mask04(1), 0);
    EXPECT_EQ(check_mask04(2), 0);
    EXPECT_EQ(check_mask04(3), 1);  // beyond the flagged slice: kept
    // The flags live on this test's stack, so the shared record must let go of them before the
    // test returns.
    PIXELFILTER.pixel_flags = nullptr;
}

TEST_F(PixelFilterTest, StartValues) {
    // This copies the shared record as it stands, so earlier tests in the process must not leave
    // these fields changed.
    PixelFilter fresh = PIXELFILTER;
    EXPECT_EQ(fresh.solar_drop_night, 1);
    EXPECT_EQ(fresh.function_is_and, 1);
    EXPECT_EQ(fresh.conditions[47].sds_name, nullptr);
}

}  // namespace
