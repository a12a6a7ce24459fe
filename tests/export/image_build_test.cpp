// Index images to RGB bytes, and the bounds of the output image.
#include "export_fixture.h"

using namespace export_test;

namespace {

// The low byte of value is the colour index and the higher bits are flags. The last three members
// are the expected colour.
struct Case16 {
    const char *what;
    uint16_t value;
    bool table;
    int r, g, b;
};

// The expected plain colours follow index, 255 - index and index / 2: value 20 gives 20, 235, 10.
// Index 7 gives 248 and 3, with red replaced by the low byte of 0x01FF.
TEST_F(ExportTest, FlaggedImageColoursFollowTheRules) {
    PIXELFILTER.background_value = 3;
    TOWOMOD.background = 255;  // "WHITE"
    COLORMAP.lutRed[7] = 0x01FF;  // only the low byte counts
    static uint16_t red[256], green[256], blue[256];
    for (int i = 0; i < 256; i++) red[i] = 1, green[i] = 2, blue[i] = uint16_t(i);
    const Case16 cases[] = {
        {"background value without mask flag", 3, false, 255, 255, 255},
        {"background value with mask flag, no table", 0x0400 | 3, false, 128, 128, 128},
        {"background value with mask flag, table", 0x0400 | 3, true, 1, 2, 3},
        {"plain value", 20, false, 20, 235, 10},
        {"entry 0x01FF", 7, false, 0xFF, 248, 3},
        {"fill flag", 0x0200 | 9, false, 180, 180, 180},
        {"unknown flag", 0x0800 | 9, false, 128, 128, 128},
        {"mask flag, switch on without table", 0x0400 | 9, false, 128, 128, 128},
    };
    for (const Case16 &c : cases) {
        // The last case turns the switch on while the tables stay null. It is recognised by the
        // words "switch on" in its description, so rewording that text changes what is tested.
        PIXELFILTER.lut_on = c.table || std::string(c.what).find("switch on") != std::string::npos;
        PIXELFILTER.lut_red = c.table ? red : nullptr;
        PIXELFILTER.lut_green = c.table ? green : nullptr;
        PIXELFILTER.lut_blue = c.table ? blue : nullptr;
        const uint16_t image[4] = {c.value, c.value, c.value, c.value};
        unsigned char *rgb = nullptr;
        build_rgb_final_image16b(&rgb, 2, 2, image);
        ASSERT_NE(rgb, nullptr) << c.what;
        // Bytes 9 to 11 are the fourth and last pixel, so the whole 2 by 2 image must have been
        // filled.
        EXPECT_EQ(rgb[9], c.r) << c.what;
        EXPECT_EQ(rgb[10], c.g) << c.what;
        EXPECT_EQ(rgb[11], c.b) << c.what;
        std::free(rgb);
    }
    // The filter is global and points to tables of this test, so it is reset for the tests that
    // follow.
    PIXELFILTER.lut_on = 0;
    PIXELFILTER.lut_red = PIXELFILTER.lut_green = PIXELFILTER.lut_blue = nullptr;
}

TEST_F(ExportTest, EightBitPlaneZeroIsBackgroundOnlyWithoutMask) {
    TOWOMOD.background = 77;
    const unsigned char plane[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    unsigned char *rgb = nullptr;
    build_rgb_final_image(&rgb, 4, 2, plane, nullptr, nullptr);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb[0], 77);
    EXPECT_EQ(rgb[3], 1);
    // Pixel 1 has index 1, and its green is 255 - 1 = 254.
    EXPECT_EQ(rgb[4], 254);
    std::free(rgb);
    // Mask: only pixel 2 (bit 2, most significant first) is background.
    const unsigned char mask[1] = {0x20};
    build_rgb_final_image(&rgb, 4, 2, plane, mask, nullptr);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb[0], 0);     // value 0, mask clear: table colour 0
    EXPECT_EQ(rgb[1], 255);
    // Pixels 0 and 2 both hold 0, so the mask bit alone makes the difference between them.
    EXPECT_EQ(rgb[6], 77);    // pixel 2
    std::free(rgb);
}

TEST_F(ExportTest, ImageGeometryTakesEachPairFromTheOutputBoxWhenSet) {
    linear_box(0, 10, 40, 50);
    double la0, la1, lo0, lo1;
    get_image_geometry(&la0, &la1, &lo0, &lo1);
    EXPECT_EQ(la0, 40); EXPECT_EQ(la1, 50); EXPECT_EQ(lo0, 0); EXPECT_EQ(lo1, 10);
    // The first pair is longitude, the second latitude. Setting one leaves the other with the
    // image's own bounds.
    TOWOMOD.requestedBox[0] = 2, TOWOMOD.requestedBox[1] = 3;
    get_image_geometry(&la0, &la1, &lo0, &lo1);
    EXPECT_EQ(la0, 40); EXPECT_EQ(lo0, 2); EXPECT_EQ(lo1, 3);
    TOWOMOD.requestedBox[2] = 41, TOWOMOD.requestedBox[3] = 42;
    get_image_geometry(&la0, &la1, &lo0, &lo1);
    EXPECT_EQ(la0, 41); EXPECT_EQ(la1, 42);
}

}  // namespace
