// JPEG images: pixels, quality, frame and the ".met" header, read back by other readers.
#include <filesystem>

#include "export_fixture.h"

using namespace export_test;
using gryvane_test::file_exists;
using gryvane_test::read_file;

namespace {

// 200 x 100: left half index 10 (red), right half masked index 5 (mask grey 128).
std::vector<uint16_t> halves() {
    std::vector<uint16_t> image(200 * 100);
    // Cells are stored row by row from the top. Bit 0x0400 marks a cell as masked and the low bits
    // keep its index, so the right half holds 0x0405, and the mask has to win over index 5 when
    // colours are looked up.
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 200; x++) image[y * 200 + x] = x < 100 ? 10 : (0x0400 | 5);
    return image;
}

TEST_F(ExportTest, JpegHoldsTheColoursAtTheQualityAsked) {
    linear_box(0, 10, 40, 50);
    // The fraction is cut, not rounded: 96.7 must show up as quality 96 in the file.
    MISC_OPTIONS.quality = 96.7f;
    const std::string f = path("a.jpg");
    HDF_JPEGcreatefile16b(f, halves().data(), 200, 100);
    ASSERT_TRUE(file_exists(f));
    EXPECT_EQ(run_tool({"/usr/bin/identify", "-format", "%Q %w %h", f}), "96 200 100");
    const std::string rgb = decoded_rgb(f);
    ASSERT_EQ(rgb.size(), 200u * 100 * 3);
    // JPEG is lossy, so each channel may differ by up to 8. The buffer is packed RGB by rows:
    // pixel (40, 50) starts at byte 3 * (50 * 200 + 40) = 30120.
    auto near = [&](int x, int y, int r, int g, int b) {
        const unsigned char *p = (const unsigned char *)rgb.data() + 3 * (y * 200 + x);
        EXPECT_NEAR(p[0], r, 8) << x << "," << y;
        EXPECT_NEAR(p[1], g, 8) << x << "," << y;
        EXPECT_NEAR(p[2], b, 8) << x << "," << y;
    };
    // Both sample points lie 60 columns from the colour edge at x = 100, clear of the blending
    // that compression causes there.
    near(40, 50, 255, 0, 0);
    near(160, 50, 128, 128, 128);
    const std::string info = run_tool({"/usr/bin/gdalinfo", f});
    EXPECT_NE(info.find("Driver: JPEG/JPEG JFIF"), std::string::npos) << info;
    EXPECT_NE(info.find("Size is 200, 100"), std::string::npos);
    EXPECT_NE(info.find("Band 3 Block=200x1 Type=Byte"), std::string::npos) << info;
    const std::string rule(58, '=');
    // The whole header is compared, so even the blank that ends the latitude line is part of the
    // format.
    EXPECT_EQ(read_file(f + ".met"),
              rule + "\n Create jpeg file:" + f + "\n Sizes width: 200 height: 100\n"
                     " Latitudes: 40.000000 50.000000 \n Longitudes: 0.000000 10.000000\n"
                     " Projection: LINEAR\n" + rule + "\n");
}

TEST_F(ExportTest, QualityZeroWritesTheBytesOfSeventyFive) {
    std::vector<uint16_t> image = halves();
    // This write must come before the quality is set below, as it relies on the value the fixture
    // leaves.
    HDF_JPEGcreatefile16b(path("q0.jpg"), image.data(), 200, 100);
    MISC_OPTIONS.quality = 75;
    HDF_JPEGcreatefile16b(path("q75.jpg"), image.data(), 200, 100);
    EXPECT_EQ(read_file(path("q0.jpg")), read_file(path("q75.jpg")));
}

// The frame is added on both sides of each dimension: 200 + 2 * 10 = 220 and 100 + 2 * 10 = 120.
// The header must give these sizes too, not those of the bare image.
TEST_F(ExportTest, FramedJpegReportsTheFramedSize) {
    linear_box(0, 10, 40, 50);
    ADDFRAMETOFILE.size = 10;
    const std::string f = path("framed.jpg");
    HDF_JPEGcreatefile16b(f, halves().data(), 200, 100);
    EXPECT_EQ(run_tool({"/usr/bin/identify", "-format", "%w %h", f}), "220 120");
    EXPECT_NE(read_file(f + ".met").find(" Sizes width: 220 height: 120\n"), std::string::npos);
}

TEST_F(ExportTest, IsinGridHeaderAppendsTheCornerBlock) {
    linear_box(0, 10, 40, 50);
    paramsTO.code = 29;
    paramsTO.rowsJustify = 361;
    paramsTO.majorAxis = 6371007.181;
    GEOMETRY.centreLon = 0;
    double *e = TOWOMOD.extents;
    // The order is bottom, top, left, right: the upper left corner prints as (e[2], e[1]) and the
    // lower right as (e[3], e[0]).
    e[0] = -100, e[1] = 200, e[2] = -300, e[3] = 400;
    const std::string f = path("isin.jpg");
    std::vector<uint16_t> image(4 * 4, 10);
    HDF_JPEGcreatefile16b(f, image.data(), 4, 4);
    const std::string met = read_file(f + ".met");
    EXPECT_NE(met.find(" Projection: MODIS\n"), std::string::npos) << met;
    // The code 361 is printed as two numbers, 36 and its last digit 1.
    EXPECT_NE(met.find("UpperLeftPointMtrs=(-300.000000 200.000000)\n LowerRightMtrs=(400.000000 "
                       "-100.000000)\nProjection=GCTP_ISINUS\n  6371007.181000 0.000000 36 1\n"),
              std::string::npos)
        << met;
    testing::internal::CaptureStdout();
    // With a null first argument the text goes to standard output, and here two blanks follow the
    // radius where the header has one.
    add_print_info(nullptr, paramsTO);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("  6371007.181000  0.000000 36 1\n"),
              std::string::npos);
}

TEST_F(ExportTest, LibraryErrorLeavesTheExistingFileAndTheProcessGoesOn) {
    const std::string f = path("big.jpg");
    gryvane_test::write_file(f, "old");
    // A side of 70000 exceeds libjpeg's limit of 65500. The library's default error handler ends
    // the process, so reaching the checks below shows that the writer returns instead.
    std::vector<unsigned char> rgb(size_t(70000) * 2 * 3, 100);
    testing::internal::CaptureStderr();
    EXPECT_EQ(write_JPEG_file(f.c_str(), 80, 2, 70000, 3, 0, rgb.data()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Maximum supported image dimension"),
              std::string::npos);
    EXPECT_EQ(read_file(f), "old");
    EXPECT_TRUE(gryvane::output_failure_seen());
    // The failure flag outlives the call, so it is reset to keep it from later tests.
    gryvane::clear_output_failures();
    // No temporary is left behind.
    int entries = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST_F(ExportTest, UnopenableJpegIsReported) {
    // Starting from a cleared flag proves that the failure seen below comes from this write.
    gryvane::clear_output_failures();
    testing::internal::CaptureStdout();
    unsigned char rgb[12] = {};
    // The directory "none" is never created, so the open itself fails, and the system's reason
    // ends the message.
    EXPECT_EQ(write_JPEG_file((dir + "/none/x.jpg").c_str(), 80, 2, 2, 3, 0, rgb), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to write " + dir + "/none/x.jpg: No such file or directory\n");
    EXPECT_TRUE(gryvane::output_failure_seen());
    gryvane::clear_output_failures();
}

TEST_F(ExportTest, ImagesNarrowerThanTwoPixelsAreRefused) {
    std::vector<uint16_t> image(10, 10);
    testing::internal::CaptureStdout();
    // The same ten cells serve as 1 x 10 and then 10 x 1, so each dimension is tried below the
    // minimum of 2, once per format.
    HDF_JPEGcreatefile16b(path("thin.jpg"), image.data(), 1, 10);
    HDF_GEOTIFFcreatefile16b(path("thin.tif"), image.data(), 10, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to write " + path("thin.jpg") + ": the image is smaller than 2 x 2 pixels\n"
              "Unable to write " + path("thin.tif") + ": the image is smaller than 2 x 2 pixels\n");
    EXPECT_FALSE(file_exists(path("thin.jpg")));
    EXPECT_FALSE(file_exists(path("thin.tif")));
}

}  // namespace
