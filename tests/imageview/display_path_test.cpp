// Display path of the generic image window without a display: the fit, the sampling, the
// index picture with mask colours and the colour bar; zoom boxes, banner and titles.
#include <gtest/gtest.h>

#include "app/display.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "hdf/number_types.h"
#include "imageview/imageview.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Sets up the global image, screen and conversion state by hand, so the display steps run without
// a window. The usual order is image(), drawing(), an optional box(), set_geometry() for the
// buffer size, sample_if_needed() to fill the buffer, then load_ximage() to write the picture.
class DisplayPathTest : public ::testing::Test {
  protected:
    std::vector<uint16_t> data;
    void SetUp() override {
        init_CONVERT();
        // init_CONVERT leaves the user range, the detection switch and HISTO.converted as they
        // were, so they are set here to keep one test from affecting the next.
        CONVERT.user_min = CONVERT.user_max = -1.0;
        CONVERT.mask_detection = 1;
        HISTO.converted = 1;
        // Sampling is skipped while nothing has changed, so what is remembered from an earlier
        // test must be dropped.
        gryvane::forget_sampling();
    }
    void TearDown() override {
        // IMAGE.data only borrows the test's pixels and is not freed. The display buffer is
        // released with free, and clearing its pointer prevents a second release.
        IMAGE.data = nullptr;
        std::free(IMAGE.displayData);
        IMAGE.displayData = nullptr;
    }
    // A uint16 image whose value is its column (row 0) plus 1000 per row.
    void image(int w, int h, int tileW = 0, int tileH = 0) {
        data.assign(size_t(w) * h, 0);
        // The wraps at 1000 columns and 50 rows keep the largest value at 999 + 49000 = 49999;
        // without the row wrap, row 66 would exceed 16 bits.
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) data[size_t(r) * w + c] = uint16_t(c % 1000 + 1000 * (r % 50));
        IMAGE.width = w;
        IMAGE.height = h;
        IMAGE.numberType = hdf_nt::UINT16;
        IMAGE.tileWidth = tileW ? tileW : w;
        IMAGE.tileHeight = tileH ? tileH : h;
        IMAGE.data = data.data();
        IMAGE.displayWidth = 0;
        IMAGE.zoomX0 = IMAGE.zoomY0 = 0;
        IMAGE.zoomX1 = w;
        IMAGE.zoomY1 = h;
    }
    void drawing(int w, int h) {
        SCREEN.width = w;
        SCREEN.height = h;
        // The rightmost 12 columns belong to the colour bar: a width of 512 leaves 500 for the
        // image.
        SCREEN.image_area_width = w - 12;
    }
    // The second corner is exclusive: 100 to 200 covers 100 columns.
    void box(int x0, int y0, int x1, int y1) {
        IMAGE.zoomX0 = x0;
        IMAGE.zoomY0 = y0;
        IMAGE.zoomX1 = x1;
        IMAGE.zoomY1 = y1;
    }
};

// scale counts image pixels per screen pixel and is the larger of the two axis ratios: a 600 x 50
// box in a 500 x 500 area gives 600/500 = 1.2. When magnified is 1 the buffer has the size of the
// box, even at that 1.2; otherwise it has the size of the image area.
struct FitCase {
    int imageW, imageH, drawW, drawH;
    int box[4];
    float scale;
    int magnified, bufW, bufH;
};

TEST_F(DisplayPathTest, FitOfTheZoomBox) {
    const FitCase cases[] = {
        {1000, 500, 512, 500, {0, 0, 1000, 500}, 2.0f, 0, 500, 500},
        {1000, 500, 512, 500, {100, 50, 200, 100}, 0.2f, 1, 100, 50},
        {1000, 500, 512, 500, {0, 0, 600, 50}, 1.2f, 1, 600, 50},
        {300, 200, 312, 300, {0, 0, 300, 200}, 1.0f, 1, 300, 200},
        {300, 200, 162, 100, {0, 0, 300, 200}, 2.0f, 0, 150, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box[2]);
        image(c.imageW, c.imageH);
        drawing(c.drawW, c.drawH);
        box(c.box[0], c.box[1], c.box[2], c.box[3]);
        int bw = 0, bh = 0;
        set_geometry(&bw, &bh);
        EXPECT_FLOAT_EQ(IMAGE.scaleX, c.scale);
        EXPECT_FLOAT_EQ(IMAGE.scaleY, c.scale);
        EXPECT_EQ(IMAGE.magnified, c.magnified);
        EXPECT_EQ(bw, c.bufW);
        EXPECT_EQ(bh, c.bufH);
        // After the fit, -1 marks a buffer row or column as not yet sampled.
        for (int j = 0; j < bw; ++j) ASSERT_EQ(SUBSET.columns[j], -1);
        for (int i = 0; i < bh; ++i) ASSERT_EQ(SUBSET.rows[i], -1);
    }
}

TEST_F(DisplayPathTest, FittedRowsBeyondTheImageStayUnsampled) {
    // Tiles of 500 x 250 make a 2 x 2 grid. At scale 2, buffer row i reads image row 2i, and
    // SUBSET stores the tile index, not the pixel position.
    image(1000, 500, 500, 250);
    drawing(512, 500);
    int bw, bh;
    set_geometry(&bw, &bh);
    CONVERT.mask_detection = 0;
    ASSERT_TRUE(gryvane::sample_if_needed(bw, bh));
    ASSERT_NE(IMAGE.displayData, nullptr);
    // Rows 0..249 sample image rows 0..498; rows 250 on lie beyond the image.
    EXPECT_EQ(SUBSET.rows[0], 0);
    EXPECT_EQ(SUBSET.rows[124], 0);   // image row 248
    EXPECT_EQ(SUBSET.rows[125], 1);   // image row 250: second tile row
    EXPECT_EQ(SUBSET.rows[249], 1);
    for (int i = 250; i < 500; ++i) ASSERT_EQ(SUBSET.rows[i], -1) << i;
    EXPECT_EQ(SUBSET.columns[249], 0);
    EXPECT_EQ(SUBSET.columns[250], 1);  // image column 500
    // Nothing changed: no new sampling; display_width 0 asks for it again.
    EXPECT_FALSE(gryvane::sample_if_needed(bw, bh));
    IMAGE.displayWidth = 0;
    EXPECT_TRUE(gryvane::sample_if_needed(bw, bh));
}

TEST_F(DisplayPathTest, MagnifiedPictureIsBlackBelowTheBuffer) {
    image(1000, 500);
    drawing(512, 500);
    box(100, 50, 200, 100);
    int bw, bh;
    set_geometry(&bw, &bh);
    gryvane::sample_if_needed(bw, bh);
    // The filler 7 shows which pixels load_ximage leaves untouched.
    std::vector<uint16_t> picture(512 * 500, 7);
    load_ximage(picture.data());
    // Picture row 250 is buffer row 50, outside the 100 x 50 buffer.
    for (int y : {250, 300, 499}) EXPECT_EQ(picture[size_t(y) * 512 + 10], 256) << y;
    // Row 249 maps to 249 * 0.2 = 49.8, the last buffer row. Values below 256 are data shades, 256
    // is the outside value and mask colours lie above it.
    EXPECT_LT(picture[size_t(249) * 512 + 10], 256);
    // The colour bar is not written by load_ximage.
    EXPECT_EQ(picture[511], 7);
}

TEST_F(DisplayPathTest, ColourBarFromTopToBottom) {
    drawing(40, 256);
    std::vector<uint16_t> picture(40 * 256, 0);
    add_lut_to_image(picture.data());
    EXPECT_EQ(picture[28], 254);
    EXPECT_EQ(picture[39], 254);
    EXPECT_EQ(picture[size_t(255) * 40 + 28], 0);
    EXPECT_EQ(picture[27], 0);  // the image area is left alone
    // Equal neighbours are allowed because 256 rows share the 255 levels from 254 to 0.
    for (int r = 1; r < 256; ++r) EXPECT_LE(picture[size_t(r) * 40 + 30], picture[size_t(r - 1) * 40 + 30]);
    // A height of one row leaves no distance between top and bottom to divide by; the bar then
    // shows level 0.
    drawing(13, 1);
    std::vector<uint16_t> one(13, 9);
    add_lut_to_image(one.data());
    EXPECT_EQ(one[12], 0);
    EXPECT_EQ(one[0], 9);
}

TEST_F(DisplayPathTest, MaskValuesGetTheirColourOnlyWithDetection) {
    image(10, 10);
    // Row 0, column 5. This has to follow image(), which rewrites all pixels.
    data[5] = 65535;
    CONVERT.mask_on[0] = 1;
    CONVERT.mask_value[0] = 65535.0;
    CONVERT.mask_color[0] = 0;
    const uint8_t shown = 77;
    EXPECT_EQ(get_mask_value(0, 5, &shown), 256 + 4);  // magenta
    EXPECT_EQ(get_mask_value(0, 4, &shown), 77);
    CONVERT.mask_color[0] = 3;
    EXPECT_EQ(get_mask_value(0, 5, &shown), 256 + 2);  // red
    // Row 10 is just past the last row, so the displayed byte must come back without a pixel being
    // read.
    EXPECT_EQ(get_mask_value(10, 5, &shown), 77);      // outside the image
    CONVERT.mask_detection = 0;
    EXPECT_EQ(get_mask_value(0, 5, &shown), 77);
}

TEST_F(DisplayPathTest, UnsupportedTypeShowsTheOutsideValue) {
    image(20, 20);
    IMAGE.numberType = hdf_nt::CHAR8;
    drawing(32, 20);
    int bw, bh;
    set_geometry(&bw, &bh);
    gryvane::sample_if_needed(bw, bh);
    // No buffer exists for this type, so load_ximage has to cope with a null pointer.
    EXPECT_EQ(IMAGE.displayData, nullptr);
    std::vector<uint16_t> picture(32 * 20, 0);
    load_ximage(picture.data());
    EXPECT_EQ(picture[0], 256);
}

TEST_F(DisplayPathTest, EightBitRasterWithItsPaletteKeepsItsBytes) {
    std::vector<uint8_t> bytes(16 * 16);
    // The 256 pixels hold each byte value once, and the 28 wide drawing leaves 16 columns, so the
    // scale is 1 and any rescaling of a byte would show.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
    IMAGE.width = IMAGE.height = 16;
    IMAGE.tileWidth = IMAGE.tileHeight = 16;
    IMAGE.numberType = hdf_nt::UINT8;
    IMAGE.data = bytes.data();
    box(0, 0, 16, 16);
    IMAGE.displayWidth = 0;
    drawing(28, 16);
    HISTO.converted = 0;
    CONVERT.mask_detection = 0;
    int bw, bh;
    set_geometry(&bw, &bh);
    gryvane::sample_if_needed(bw, bh);
    std::vector<uint16_t> picture(28 * 16, 0);
    load_ximage(picture.data());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(picture[size_t(y) * 28 + x], y * 16 + x);
}

// In a 500 x 400 image, a box wholly past the right edge becomes a 10 pixel strip at that edge,
// while one that overlaps a border is clipped, not shifted. A box 2 pixels wide is refused and
// left unchanged.
TEST(ZoomBox, ClampingOfADraggedBox) {
    struct {
        int in[4];
        int out[4];
        bool accepted;
    } cases[] = {
        {{600, 10, 700, 100}, {490, 10, 500, 100}, true},
        {{-5, -5, 50, 60}, {0, 0, 50, 60}, true},
        {{10, 10, 12, 100}, {10, 10, 12, 100}, false},
        {{100, 50, 300, 150}, {100, 50, 300, 150}, true},
        {{10, 450, 20, 460}, {10, 390, 20, 400}, true},
    };
    for (const auto &c : cases) {
        int b[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        EXPECT_EQ(gryvane::clamp_zoom_box(&b[0], &b[1], &b[2], &b[3], 500, 400), c.accepted);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], c.out[i]) << c.in[0] << " " << i;
    }
}

// An existing marker is found in any case and cut off along with the text behind it, then written
// again in lower case if detection is on. One at the very start of the banner is not treated as a
// marker: it stays, and a second is appended.
TEST(BannerMarker, MarkerAlwaysFitsAndFollowsTheSwitch) {
    struct {
        const char *banner;
        int detection;
        const char *expected;
    } cases[] = {
        {"Some banner [mask_detection_on] tail", 0, "Some banner "},
        {"Some banner [MASK_DETECTION_ON] tail", 1, "Some banner [mask_detection_on]"},
        {"[mask_detection_on]", 1, "[mask_detection_on][mask_detection_on]"},
        {"[mask_detection_on]", 0, "[mask_detection_on]"},
        {"short", 1, "short[mask_detection_on]"},
    };
    for (const auto &c : cases) {
        char b[128];
        std::snprintf(b, sizeof b, "%s", c.banner);
        gryvane::update_banner_marker(b, sizeof b, c.detection);
        EXPECT_STREQ(b, c.expected);
    }
    // A full banner is cut so that the marker still fits.
    char full[128];
    std::memset(full, 'x', 127);
    full[127] = 0;
    // The marker has 19 characters, so 108 of the 127 x's remain before it.
    gryvane::update_banner_marker(full, sizeof full, 1);
    EXPECT_EQ(std::strlen(full), 127u);
    EXPECT_STREQ(full + 127 - 19, "[mask_detection_on]");
}

TEST(ImageTitles, ZoomTextAndTheTwoTitleForms) {
    IMAGE.width = 1000;
    IMAGE.height = 500;
    IMAGE.tileWidth = 1000;
    IMAGE.tileHeight = 500;
    IMAGE.zoomX0 = 0;
    IMAGE.zoomY0 = 0;
    IMAGE.zoomX1 = 1000;
    IMAGE.zoomY1 = 500;
    COLORMAP.cellsInUse = 64;
    // With this title and the whole image shown, the levels title falls back to HDF_image and the
    // banner stands alone.
    std::snprintf(IMAGE_TITLE, sizeof IMAGE_TITLE, "x");
    std::snprintf(BANDEAU, sizeof BANDEAU, "banner");
    EXPECT_EQ(gryvane::levels_title(), "HDF_image (64 levels)");
    EXPECT_EQ(gryvane::banner_title(), "banner");
    std::snprintf(IMAGE_TITLE, sizeof IMAGE_TITLE, " 3: cube");
    IMAGE.zoomX0 = 100;
    IMAGE.zoomY0 = 50;
    IMAGE.zoomX1 = 300;
    IMAGE.zoomY1 = 150;
    EXPECT_EQ(gryvane::levels_title(), "Z[x:100 y:50 w:200 h:100] 3: cube (64 levels)");
    EXPECT_EQ(gryvane::banner_title(), "Z[x:100 y:50 w:200 h:100] 3: cube banner");
    // Inside a grid of layer tiles the position is taken within the tile.
    IMAGE.tileWidth = 250;
    // The y position becomes 50 - 40 = 10 in the second tile row and x stays 100; width and height
    // are not reduced to the tile.
    IMAGE.tileHeight = 40;
    EXPECT_EQ(gryvane::levels_title(), "Z[x:100 y:10 w:200 h:100] 3: cube (64 levels)");
}

}  // namespace
