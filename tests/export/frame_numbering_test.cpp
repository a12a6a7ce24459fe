// Frames around exported images and numbered output names.
#include "export_fixture.h"

using namespace export_test;
using gryvane_test::write_file;

namespace {

TEST_F(ExportTest, FrameEnlargesTheImageWithTheFrameColour) {
    struct Case {
        int red, green, blue, code;
        int r, g, b;
    } cases[] = {{8421, 0, 0, 2, RGB[2].red, RGB[2].green, RGB[2].blue},
                 {10, 20, 30, 2, 10, 20, 30}};
    // Both rows have frame colour code 2. With 8421 in red the colour comes from the RGB table at
    // that code; with 10 in red the three components are used and the code is ignored.
    for (const Case &c : cases) {
        ADDFRAMETOFILE.size = 10;
        ADDFRAMETOFILE.red = c.red, ADDFRAMETOFILE.green = c.green, ADDFRAMETOFILE.blue = c.blue;
        ADDFRAMETOFILE.frameColor = c.code;
        ADDFRAMETOFILE.topTitle = "X";  // one character: not drawn
        int w = 100, h = 50;
        // The frame call takes the buffer and both sizes by address and hands back an enlarged
        // image. The test releases whatever pointer comes back with free(), so the buffer has to
        // come from malloc().
        unsigned char *rgb = (unsigned char *)std::malloc(size_t(w) * h * 3);
        std::memset(rgb, 200, size_t(w) * h * 3);
        add_frame_to_file24b(&w, &h, &rgb);
        ASSERT_EQ(w, 120);
        ASSERT_EQ(h, 70);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const unsigned char *p = rgb + 3 * (size_t(y) * w + x);
                // Ten pixels are added on each side, so the old image fills columns 10 to 109 and
                // rows 10 to 59.
                const bool border = x < 10 || x >= 110 || y < 10 || y >= 60;
                if (border) {
                    ASSERT_EQ(p[0], c.r) << x << "," << y;
                    ASSERT_EQ(p[1], c.g);
                    ASSERT_EQ(p[2], c.b);
                } else {
                    ASSERT_EQ(p[0], 200) << x << "," << y;
                }
            }
        std::free(rgb);
    }
}

TEST_F(ExportTest, NoFrameLeavesTheBuffer) {
    int w = 4, h = 4;
    unsigned char *rgb = (unsigned char *)std::malloc(48);
    unsigned char *before = rgb;
    add_frame_to_file24b(&w, &h, &rgb);
    // Without a frame the caller keeps the very same buffer, not a copy.
    EXPECT_EQ(rgb, before);
    EXPECT_EQ(w, 4);
    std::free(rgb);
}

TEST_F(ExportTest, NumberedNamesSkipExistingFiles) {
    struct Step {
        std::string name;    // asked for
        std::string create;  // made before asking, "" none
        std::string got;
    };
    const std::string d = dir + "/";
    // The dot in the directory name must not be taken for the start of an extension, or the number
    // would land inside the directory part.
    gryvane_test::make_dirs(d + "data.old");
    const Step steps[] = {
        {"image.jpg", "", "image.jpg"},
        {"image.jpg", "image.jpg", "image1.jpg"},
        {"image.jpg", "image1.jpg", "image2.jpg"},
        {"image1.jpg", "", "image2.jpg"},   // remembered stem, counted from 1 again
        {"out", "out", "out1"},
        {"data.old/out", "data.old/out", "data.old/out1"},
        {"a.jpg", "a.jpg", "a1.jpg"},
        {"abc.jpg", "abc.jpg", "abc1.jpg"},  // "a" is remembered, but "bc" is no number
        {"IMAGE7.tif", "IMAGE7.tif", "image1.tif"},
    };
    // The steps build on each other through the files made and the stems remembered. The last one
    // finds the stem "image" regardless of case and returns it in its remembered spelling;
    // image1.tif is free because only .jpg files were made.
    for (const Step &s : steps) {
        if (!s.create.empty()) write_file(d + s.create, "x");
        std::string p = d + s.name;
        EXPECT_TRUE(set_unique_name(p)) << s.name;
        EXPECT_EQ(p, d + s.got) << s.name;
    }
}

TEST_F(ExportTest, NumberingRefusesWhenAllNamesAreTaken) {
    const std::string base = dir + "/full.jpg";
    write_file(base, "x");
    // The numbers stop at 99. When all are taken the call fails and leaves the name as it was.
    for (int n = 1; n <= 99; n++) write_file(dir + "/full" + std::to_string(n) + ".jpg", "x");
    std::string p = base;
    EXPECT_FALSE(set_unique_name(p));
    EXPECT_EQ(p, base);
}

TEST_F(ExportTest, SixtyFifthStemEmptiesTheFirstHalf) {
    for (int i = 0; i < 65; i++) {
        // The "x" keeps the digits away from the end of the stem, where they could pass for a
        // number already added.
        const std::string p0 = dir + "/s" + std::string(1, char('a' + i % 26)) + std::to_string(i) + "x.jpg";
        write_file(p0, "x");
        std::string p = p0;
        ASSERT_TRUE(set_unique_name(p));
    }
    // The 65th stem (i = 64, letter 64 % 26 = 12, "m") goes into slot 0 and slots 1 to 31 are
    // emptied. The second half survives from slot 32 on, with letter 32 % 26 = 6, "g".
    EXPECT_EQ(UNIQUE_NAME[0], dir + "/sm64x");
    for (int i = 1; i < 32; i++) EXPECT_TRUE(UNIQUE_NAME[i].empty()) << i;
    EXPECT_EQ(UNIQUE_NAME[32], dir + "/sg32x");
}

TEST_F(ExportTest, SizeLineNamesTheProjection) {
    USERGEOMETRY.width = 300, USERGEOMETRY.height = 200;
    EXPECT_EQ(output_size_line(1), "(LINEAR) JPEG output image size: 300 X 200" + std::string(50, ' '));
    // From here the JPEG line drops the projection name, gets 55 blanks instead of 50 and takes
    // its size from TOWOMOD. A GeoTIFF line keeps the name even so.
    FORCETONOPROJ = 1;
    TOWOMOD.requestedWidth = 30, TOWOMOD.requestedHeight = 20;
    EXPECT_EQ(output_size_line(8), "JPEG output image size: 30 X 20" + std::string(55, ' '));
    EXPECT_EQ(output_size_line(10), "(LINEAR) GEOTIFF output image size: 30 X 20" + std::string(50, ' '));
    EXPECT_EQ(output_size_line(0), std::string(87, ' '));
    USERGEOMETRY.width = USERGEOMETRY.height = 0;
}

}  // namespace
