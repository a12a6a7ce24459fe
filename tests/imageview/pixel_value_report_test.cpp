// The text of the pixel-value window, byte for byte.
#include "pixel_report_fixture.h"

#include <cstring>

namespace {

using namespace imageview_test;
using gryvane::PixelReport;
using gryvane::PixelReportSettings;
using gryvane::pixel_value_report;

class PixelValueReport : public TypedImage {};

// One row of the golden table: the block holds eight background pixels and one centre, so its mean
// is (8 * background + centre) / 9. Integer types cut the fraction off: 1 and 171 give 179 / 9,
// printed as 19, and -1 and -128 give -136 / 9, printed as -15. Real types keep five significant
// digits, as in 5 / 9 = 0.55556.
struct GoldenCase {
    int type;
    // 0 prints decimal, 1 hexadecimal and 2 binary.
    int base;
    // Held as double because it represents every 32-bit integer exactly, so one field serves all
    // the number types.
    double background;
    double centre;  // value of the clicked pixel (5, 3)
    const char *text;
};

// A 10 x 8 image, 3 x 3 around (5, 3): the block is columns 4-6 and rows 2-4.
const GoldenCase kGolden[] = {
    {hdf_nt::UINT8, 0, 1, 5,
     "x=    5 y=    3\n"
     "    center:     5 mean: 1\n"
     "   1    1    1 \n"
     "   1   *5*   1 \n"
     "   1    1    1 \n"},
    {hdf_nt::UINT8, 1, 1, 171,
     "x=    5 y=    3\n"
     "    center: ab mean: 19\n"
     "01 01 01 \n"
     "01*ab*01 \n"
     "01 01 01 \n"},
    {hdf_nt::UINT8, 2, 1, 5,
     "x=    5 y=    3\n"
     "    center: 0000.0101 mean: 1\n"
     "0000.0001  0000.0001  0000.0001  \n"
     "0000.0001 *0000.0101 *0000.0001  \n"
     "0000.0001  0000.0001  0000.0001  \n"},
    {hdf_nt::INT8, 0, -1, -128,
     "x=    5 y=    3\n"
     "    center:  -128 mean: -15\n"
     "  -1   -1   -1 \n"
     "  -1*-128*  -1 \n"
     "  -1   -1   -1 \n"},
    // A negative signed byte prints its 32-bit pattern and widens its row.
    {hdf_nt::INT8, 1, 0, -1,
     "x=    5 y=    3\n"
     "    center: ffffffff mean: 0\n"
     "00 00 00 \n"
     "00*ffffffff 00 \n"
     "00 00 00 \n"},
    {hdf_nt::INT16, 0, 1, -300,
     "x=    5 y=    3\n"
     "   center:  -300 mean:   -32\n"
     "    1     1     1 \n"
     "    1 *-300*    1 \n"
     "    1     1     1 \n"},
    // Signed 16-bit in hexadecimal: the centre stays decimal, the mean is hexadecimal.
    {hdf_nt::INT16, 1, 1, 300,
     "x=    5 y=    3\n"
     "   center:   300 mean: 0022\n"
     "0001 0001 0001 \n"
     "0001*012c*0001 \n"
     "0001 0001 0001 \n"},
    {hdf_nt::UINT16, 0, 1, 65535,
     "x=    5 y=    3\n"
     "   center: 65535 mean:  7282\n"
     "    1     1     1 \n"
     "    1*65535*    1 \n"
     "    1     1     1 \n"},
    // Unsigned 16-bit in hexadecimal: the centre is hexadecimal, the mean decimal.
    {hdf_nt::UINT16, 1, 1, 48879,
     "x=    5 y=    3\n"
     "   center: beef mean:  5431\n"
     "0001 0001 0001 \n"
     "0001*beef*0001 \n"
     "0001 0001 0001 \n"},
    {hdf_nt::UINT16, 2, 1, 32769,
     "x=    5 y=    3\n"
     "   center: 1000.0000.0000.0001 mean:  3641\n"
     "0000.0000.0000.0001  0000.0000.0000.0001  0000.0000.0000.0001  \n"
     "0000.0000.0000.0001 *1000.0000.0000.0001 *0000.0000.0000.0001  \n"
     "0000.0000.0000.0001  0000.0000.0000.0001  0000.0000.0000.0001  \n"},
    // Signed 32-bit values print exactly, beyond single precision too.
    {hdf_nt::INT32, 0, 1, 16777217,
     "x=    5 y=    3\n"
     "   center: 16777217 mean:  1864136\n"
     "         1          1          1 \n"
     "         1  *16777217*         1 \n"
     "         1          1          1 \n"},
    {hdf_nt::INT32, 1, 1, -2,
     "x=    5 y=    3\n"
     "   center: fffffffe mean:        0\n"
     "00000001 00000001 00000001 \n"
     "00000001*fffffffe*00000001 \n"
     "00000001 00000001 00000001 \n"},
    {hdf_nt::INT32, 2, 1, -1,
     "x=    5 y=    3\n"
     "   center: 1111.1111.1111.1111.1111.1111.1111.1111 mean:        0\n"
     "0000.0000.0000.0000.0000.0000.0000.0001  0000.0000.0000.0000.0000.0000.0000.0001  "
     "0000.0000.0000.0000.0000.0000.0000.0001  \n"
     "0000.0000.0000.0000.0000.0000.0000.0001 *1111.1111.1111.1111.1111.1111.1111.1111 "
     "*0000.0000.0000.0000.0000.0000.0000.0001  \n"
     "0000.0000.0000.0000.0000.0000.0000.0001  0000.0000.0000.0000.0000.0000.0000.0001  "
     "0000.0000.0000.0000.0000.0000.0000.0001  \n"},
    // Unsigned 32-bit values print unsigned.
    {hdf_nt::UINT32, 0, 1, 3000000000.0,
     "x=    5 y=    3\n"
     "   center: 3000000000 mean: 333333334\n"
     "         1          1          1 \n"
     "         1*3000000000*         1 \n"
     "         1          1          1 \n"},
    {hdf_nt::UINT32, 1, 1, 3000000000.0,
     "x=    5 y=    3\n"
     "   center: b2d05e00 mean: 333333334\n"
     "00000001 00000001 00000001 \n"
     "00000001*b2d05e00*00000001 \n"
     "00000001 00000001 00000001 \n"},
    {hdf_nt::UINT32, 2, 0, 3000000000.0,
     "x=    5 y=    3\n"
     "   center: 1011.0010.1101.0000.0101.1110.0000.0000 mean: 333333333\n"
     "0000.0000.0000.0000.0000.0000.0000.0000  0000.0000.0000.0000.0000.0000.0000.0000  "
     "0000.0000.0000.0000.0000.0000.0000.0000  \n"
     "0000.0000.0000.0000.0000.0000.0000.0000 *1011.0010.1101.0000.0101.1110.0000.0000 "
     "*0000.0000.0000.0000.0000.0000.0000.0000  \n"
     "0000.0000.0000.0000.0000.0000.0000.0000  0000.0000.0000.0000.0000.0000.0000.0000  "
     "0000.0000.0000.0000.0000.0000.0000.0000  \n"},
    {hdf_nt::FLOAT32, 0, 0.5, 1.0,
     "x=    5 y=    3\n"
     "   center:          1 mean:    0.55556\n"
     "       0.5        0.5        0.5 \n"
     "       0.5         *1*       0.5 \n"
     "       0.5        0.5        0.5 \n"},
    // A float shows the high half of its double representation.
    {hdf_nt::FLOAT32, 1, 0.5, 1.0,
     "x=    5 y=    3\n"
     "   center: 3ff00000 mean:    0.55556\n"
     "3fe00000 3fe00000 3fe00000 \n"
     "3fe00000*3ff00000*3fe00000 \n"
     "3fe00000 3fe00000 3fe00000 \n"},
    {hdf_nt::FLOAT32, 2, 0.5, 1.0,
     "x=    5 y=    3\n"
     "   center: 0011.1111.1111.0000.0000.0000.0000.0000 mean:    0.55556\n"
     "0011.1111.1110.0000.0000.0000.0000.0000  0011.1111.1110.0000.0000.0000.0000.0000  "
     "0011.1111.1110.0000.0000.0000.0000.0000  \n"
     "0011.1111.1110.0000.0000.0000.0000.0000 *0011.1111.1111.0000.0000.0000.0000.0000 "
     "*0011.1111.1110.0000.0000.0000.0000.0000  \n"
     "0011.1111.1110.0000.0000.0000.0000.0000  0011.1111.1110.0000.0000.0000.0000.0000  "
     "0011.1111.1110.0000.0000.0000.0000.0000  \n"},
    {hdf_nt::FLOAT64, 0, 0.25, -2.5,
     "x=    5 y=    3\n"
     "   center:       -2.5 mean:  -0.055556\n"
     "      0.25       0.25       0.25 \n"
     "      0.25      *-2.5*      0.25 \n"
     "      0.25       0.25       0.25 \n"},
    // A double shows both halves, the low one space-padded; stored bits, not rounded.
    {hdf_nt::FLOAT64, 1, 0.25, 0.1,
     "x=    5 y=    3\n"
     "   center: 3fb999999999999a mean:    0.23333\n"
     "3fd00000       0 3fd00000       0 3fd00000       0 \n"
     "3fd00000       0*3fb999999999999a*3fd00000       0 \n"
     "3fd00000       0 3fd00000       0 3fd00000       0 \n"},
    {hdf_nt::FLOAT64, 2, 0.25, -2.0,
     "x=    5 y=    3\n"
     "   center: 1100.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000"
     " mean:          0\n"
     "0011.1111.1101.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000  "
     "0011.1111.1101.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000  "
     "0011.1111.1101.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000  \n"
     "0011.1111.1101.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000 "
     "*1100.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000 "
     "*0011.1111.1101.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000  \n"
     "0011.1111.1101.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000  "
     "0011.1111.1101.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000  "
     "0011.1111.1101.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000.0000  \n"},
};

TEST_F(PixelValueReport, GoldenTextForEveryTypeAndBase) {
    for (const GoldenCase &c : kGolden) {
        // All rows share the same two checks, so the trace is what tells which type and base
        // failed.
        SCOPED_TRACE("type " + std::to_string(c.type) + " base " + std::to_string(c.base));
        // Rebuilding the image removes the centre of the previous row. The clicked pixel must be
        // set after this, since make_image writes the background everywhere.
        make_image(c.type, 10, 8, c.background);
        set(5, 3, c.centre);
        // The settings are the side of the block, the all-layers switch and the number base.
        const PixelReport r = pixel_value_report(5, 3, PixelReportSettings{3, false, c.base});
        EXPECT_TRUE(r.changed);
        // The text is compared whole, so spacing counts. In decimal the stars take the place of
        // blanks: the leading one sits directly before the digits and the trailing one replaces
        // the separator, which keeps the row length. A value that fills its cell, such as -128,
        // pushes the leading star into the separator of the cell before it.
        EXPECT_EQ(r.text, c.text);
    }
}

TEST_F(PixelValueReport, BinaryStringsHaveAPointEveryFourBits) {
    // Eight bytes need the most room: 64 digits, 15 points and the terminating zero make 80
    // characters.
    char out[100];
    const uint8_t one = 1;
    convert_binary(&one, out, 1);
    EXPECT_STREQ(out, "0000.0001");
    // Different end bits show that digits follow the value and not the byte order in memory; a
    // little-endian machine stores the byte 01 first, yet the string starts with 1000.
    const uint16_t ends = 0x8001;
    convert_binary(&ends, out, 2);
    EXPECT_STREQ(out, "1000.0000.0000.0001");
    const uint32_t word = 0xb2d05e00u;
    convert_binary(&word, out, 4);
    EXPECT_STREQ(out, "1011.0010.1101.0000.0101.1110.0000.0000");
    const double d = 1.0;  // high word first
    convert_binary(&d, out, 8);
    // 1.0 is stored as 3ff followed by 13 zero hexadecimal digits, so three groups are written
    // here and the loop adds the other 13.
    std::string expected = "0011.1111.1111";
    for (int i = 0; i < 13; ++i) expected += ".0000";
    EXPECT_EQ(out, expected);
    // 16 groups of 4 digits and 15 points between them.
    EXPECT_EQ(expected.size(), 79u);
}

TEST_F(PixelValueReport, StarsAtTheImageEdges) {
    // Top-left pixel, hexadecimal: the cell starts its row, so only the trailing star.
    make_image(hdf_nt::UINT8, 10, 8, 1);
    set(0, 0, 0xab);
    // The block cannot be centred on the corner, so it covers columns 0-2 and rows 0-2 with the
    // click in its first cell. The mean is (171 + 8) / 9, cut to 19.
    PixelReport r = pixel_value_report(0, 0, PixelReportSettings{3, false, 1});
    EXPECT_EQ(r.text,
              "x=    0 y=    0\n"
              "    center: ab mean: 19\n"
              "ab*01 01 \n"
              "01 01 01 \n"
              "01 01 01 \n");
    // Last column with 9 x 9: the block ends there and the marker sits in its last column.
    make_image(hdf_nt::UINT8, 12, 10, 2);
    set(11, 4, 7);
    // Nine columns ending at column 11 start at column 3. Vertically the block fits around row 4
    // as rows 0-8, so the marked row is the fifth, index 4 in the loop below. The mean is (80 * 2
    // + 7) / 81, cut to 2.
    r = pixel_value_report(11, 4, PixelReportSettings{9, false, 0});
    const std::string row = "   2    2    2    2    2    2    2    2    2 \n";
    std::string expected = "x=   11 y=    4\n    center:     7 mean: 2\n";
    for (int i = 0; i < 9; ++i)
        expected += (i == 4) ? "   2    2    2    2    2    2    2    2   *7*\n" : row;
    EXPECT_EQ(r.text, expected);
}

TEST_F(PixelValueReport, BlockShiftsInwardAndCoordinatesAreClamped) {
    make_image(hdf_nt::UINT8, 10, 8, 0);
    // Each pixel holds y * 10 + x, so a printed cell names its own position: 57 is column 7 of row
    // 5.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) set(x, y, y * 10 + x);
    struct Case {
        int x, y;
        // Despite the name, this is the whole expected text, header lines included.
        const char *first_rows;
    } cases[] = {
        // bottom-right corner: block columns 7-9, rows 5-7, the click in the last cell
        {9, 7, "x=    9 y=    7\n    center:    79 mean: 68\n  57   58   59 \n  67   68   69 \n  77   78  *79*\n"},
        // left of and above the image: the pixel of the nearest edge
        {-4, -2, "x=    0 y=    0\n    center:     0 mean: 11\n  *0*   1    2 \n  10   11   12 \n  20   21   22 \n"},
    };
    for (const Case &c : cases) {
        const PixelReport r = pixel_value_report(c.x, c.y, PixelReportSettings{3, false, 0});
        EXPECT_EQ(r.text, c.first_rows) << c.x << "," << c.y;
    }
    // Right of or below the image: nothing changes.
    EXPECT_FALSE(pixel_value_report(10, 0, PixelReportSettings{3, false, 0}).changed);
    // The two sides differ on purpose in these checks: a negative coordinate is moved to 0, while
    // one equal to the width or height yields no new report.
    EXPECT_FALSE(pixel_value_report(0, 8, PixelReportSettings{3, false, 0}).changed);
}

TEST_F(PixelValueReport, ImageSmallerThanTheBlockReadsNothingOutside) {
    make_image(hdf_nt::UINT8, 2, 2, 4);
    set(1, 1, 8);
    const PixelReport r = pixel_value_report(1, 1, PixelReportSettings{3, false, 0});
    // Cells outside the image print as 0 but stay out of the mean: (4 + 4 + 4 + 8) / 4 = 5, where
    // a division by all nine cells would give 2.
    EXPECT_EQ(r.text,
              "x=    1 y=    1\n"
              "    center:     8 mean: 5\n"
              "   4    4    0 \n"
              "   4   *8*   0 \n"
              "   0    0    0 \n");
}

// With every pixel a fill value there is nothing to average, so a dash replaces the number. It is
// padded to the width the mean has in that format: none for 8-bit, 4 for hexadecimal 16-bit, 8 for
// 32-bit and 10 for real types.
TEST_F(PixelValueReport, MeanOfABlockOfFillValuesIsADash) {
    // The assignment changes the element that CALIBR.fill_values points to, so it takes effect
    // without another set-up step.
    fills_[0] = 7.0f;
    struct Case {
        int type, base;
        const char *centre_line;
    } cases[] = {
        {hdf_nt::UINT8, 0, "    center:     7 mean: -\n"},
        {hdf_nt::INT16, 1, "   center:     7 mean:    -\n"},
        {hdf_nt::INT32, 0, "   center:        7 mean:        -\n"},
        {hdf_nt::FLOAT32, 0, "   center:          7 mean:          -\n"},
    };
    for (const Case &c : cases) {
        make_image(c.type, 10, 8, 7);
        const std::string text = pixel_value_report(5, 3, PixelReportSettings{3, false, c.base}).text;
        // Only the second line matters here; the substring skips the coordinates and is cut to the
        // length of the expected text.
        EXPECT_EQ(text.substr(text.find('\n') + 1, std::strlen(c.centre_line)), c.centre_line) << c.type;
    }
    // Fill values are left out of the mean of the others.
    make_image(hdf_nt::UINT8, 10, 8, 7);
    set(5, 3, 10);
    const std::string text = pixel_value_report(5, 3, PixelReportSettings{3, false, 0}).text;
    // The eight neighbours are fill values, so the mean is 10 / 1. Counting them would give 66 /
    // 9, printed as 7.
    EXPECT_NE(text.find("    center:    10 mean: 10\n"), std::string::npos);
}

TEST_F(PixelValueReport, WindowTakesTheWidthOfTheTypeUnscaled) {
    // A zoom other than 1 shows that the reported widths are not multiplied by it.
    WIDGET_ZOOM_X = 2.0f;
    struct Case {
        int type;
        // True only where the needed width differs from that of the row before, so the order of
        // the rows matters. The window starts at 400, grows to 414 for INT16 and needs no change
        // for UINT16; the UINT8 row narrows it from 790 back to 400.
        bool resize;
        int width;
    } cases[] = {
        {hdf_nt::INT16, true, 414},   {hdf_nt::UINT16, false, 414},
        {hdf_nt::INT32, true, 579},   {hdf_nt::UINT32, false, 579},
        {hdf_nt::FLOAT32, true, 790}, {hdf_nt::FLOAT64, false, 790},
        {hdf_nt::UINT8, true, 400},   {hdf_nt::INT8, false, 400},
    };
    for (const Case &c : cases) {
        make_image(c.type, 10, 8, 1);
        const PixelReport r = pixel_value_report(1, 1, PixelReportSettings{3, false, 0});
        EXPECT_EQ(r.resize, c.resize) << c.type;
        if (c.resize) {
            EXPECT_EQ(r.width, c.width);
            EXPECT_EQ(r.height, 262);
        }
        // The stored size agrees with the type after every report, whether or not a resize was
        // asked for.
        EXPECT_EQ(Pixel_value[2], c.width);
        EXPECT_EQ(Pixel_value[3], 262);
    }
    // The zoom is global, so it is put back for the code that follows.
    WIDGET_ZOOM_X = 1.0f;
    // An unknown number type gets the first line only and keeps the size.
    make_image(hdf_nt::UINT8, 10, 8, 1);
    // Changed after make_image, so the buffer keeps its 8-bit layout and only the type seen by the
    // report is unknown.
    IMAGE.numberType = hdf_nt::UCHAR8;
    const PixelReport r = pixel_value_report(1, 1, PixelReportSettings{3, false, 0});
    EXPECT_EQ(r.text, "x=    1 y=    1\n");
    EXPECT_FALSE(r.resize);
}

// Two layers of 4 x 4 side by side, layer 1 with slope 0.01 and layer 2 with 2 and
// intercept i.
class CalibratedReport : public TypedImage {
protected:
    // Layer n takes entry n - 1. With the background of 100, layer 1 shows 1 and layer 2 shows
    // 200.
    double slopes_[3] = {0.01, 2.0, 1.0};
    // Tests change these entries in place, and the reports see it through CALIBR.intercepts.
    double intercepts_[3] = {0.0, 0.0, 0.0};
    // The tile labels point at these arrays, so they are members and live until TearDown has
    // cleared the labels.
    char one_[2] = "1", two_[2] = "2";
    void SetUp() override {
        TypedImage::SetUp();
        // The base set-up must run first, because it clears the labels and switches the
        // calibration off again.
        make_image(hdf_nt::UINT16, 8, 4, 100, 4, 4);
        ANNOT[0] = TileLabel{0, 4, 0, 4, 0, 0, one_};
        // The label covers columns 4-7 and rows 0-3, with the upper limits exclusive.
        ANNOT[1] = TileLabel{4, 8, 0, 4, 0, 1, two_};
        CALIBR.layer_count = 2;
        CALIBR.slopes = slopes_;
        CALIBR.intercepts = intercepts_;
        CALIBR.apply = 1;
        CALIBR.no_coefficients = 0;
        CALIBR.mode = 4;
    }
    std::string first_line(int x, int y, int n = 3) {
        const std::string t = pixel_value_report(x, y, PixelReportSettings{n, false, 0}).text;
        return t.substr(0, t.find('\n'));
    }
};

TEST_F(CalibratedReport, TagAndEquationByInterceptAndMode) {
    // A zero intercept leaves only the product in the equation.
    EXPECT_EQ(first_line(1, 1), "x=    1 y=    1 [  1] z= 0.010000 * SDS");
    // The block reaches into the second tile: mixed.
    EXPECT_EQ(first_line(3, 1), "x=    3 y=    1 [mix] z= 0.010000 * SDS");
    intercepts_[1] = -4.0;
    struct Case {
        // The mode selects the form of the equation. For slope 2 and intercept -4, mode 4 adds the
        // intercept, 5 raises ten to that sum, and 2 and 3 factor the slope out, giving the offset
        // 4 / 2 = 2. Mode 1 subtracts the intercept itself, and 6 and 7 print neither tag nor
        // equation.
        int mode;
        const char *line;
    } cases[] = {
        {4, "x=    1 y=    1 [  2] z= 2.000000 * SDS + -4.000000"},
        {5, "x=    1 y=    1 [  2] z= 10**(2.000000 * SDS + -4.000000)"},
        {2, "x=    1 y=    1 [  2] z= 2.000000 * (SDS - 2.000000)"},
        {3, "x=    1 y=    1 [  2] z= 2.000000 * (SDS - 2.000000)"},
        {1, "x=    1 y=    1 [  2] z= 2.000000 * (SDS - -4.000000)"},
        {6, "x=    1 y=    1"},
        {7, "x=    1 y=    1"},
    };
    for (const Case &c : cases) {
        CALIBR.mode = c.mode;
        // Column 5 is column 1 of the second tile, and its block of columns 4-6 stays inside that
        // tile, so the tag is the layer and not the mixed mark.
        EXPECT_EQ(first_line(5, 1), c.line) << "mode " << c.mode;
    }
    CALIBR.mode = 2;
    // The equation belongs to the clicked tile, whose intercept is still 0, so mode 2 also gives
    // the short form.
    EXPECT_EQ(first_line(3, 1), "x=    3 y=    1 [mix] z= 0.010000 * SDS");
    EXPECT_EQ(first_line(6, 1, 3).substr(0, 15), "x=    2 y=    1");  // tile coordinates
    CALIBR.apply = 0;
    // Switching the calibration off removes the tag and the equation, but the coordinates still
    // count from the tile's own corner.
    EXPECT_EQ(first_line(5, 1), "x=    1 y=    1");
}

TEST_F(CalibratedReport, CalibratedValuesUseTheRealFormatsAndTheWideWindow) {
    set(1, 1, 150);
    const PixelReport r = pixel_value_report(1, 1, PixelReportSettings{3, false, 0});
    EXPECT_TRUE(r.resize);
    // The stored type is UINT16, which alone would need 414; calibrated values are real numbers
    // and take the 790 of the real types.
    EXPECT_EQ(r.width, 790);
    // The centre is 150 * 0.01 = 1.5 and the mean is (8 * 1 + 1.5) / 9 = 1.0556.
    EXPECT_NE(r.text.find("   center:        1.5 mean:     1.0556\n"), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("         1       *1.5*         1 \n"), std::string::npos) << r.text;
}

// The same block position is read in each tile. In the second one the centre is 7 * 2 = 14 and the
// mean (8 * 200 + 14) / 9 = 179.33. In hexadecimal the centre becomes the high half of its double,
// 3ff80000 for 1.5, while the mean stays decimal.
TEST_F(CalibratedReport, AllLayersGivesOneLinePerTile) {
    set(1, 2, 150);
    set(5, 2, 7);
    struct Case {
        int base;
        const char *text;
    } cases[] = {
        {0, "x=    1 y=    2 [ 3 X  3]\n"
            "[1] center:        1.5 mean:     1.0556   z= 0.010000 * SDS\n"
            "[2] center:         14 mean:     179.33   z= 2.000000 * SDS\n"},
        {1, "x=    1 y=    2 [ 3 X  3]\n"
            "[1] center: 3ff80000 mean:     1.0556   z= 0.010000 * SDS\n"
            "[2] center: 402c0000 mean:     179.33   z= 2.000000 * SDS\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pixel_value_report(1, 2, PixelReportSettings{3, true, c.base}).text, c.text);
    // Clicked in the second tile, the block corner is reduced to the tile: same lines.
    EXPECT_EQ(pixel_value_report(5, 2, PixelReportSettings{3, true, 0}).text, cases[0].text);
    // A block that straddles the tile edge is mixed in the first tile.
    const std::string t = pixel_value_report(3, 2, PixelReportSettings{3, true, 0}).text;
    // Every pixel takes the slope of its own layer: columns 2 and 3 give six values of 1 and
    // column 4 gives three of 200, so the mean is 606 / 9 = 67.333.
    EXPECT_NE(t.find("mean:     67.333   [mix]\n"), std::string::npos) << t;
}

// Without labelled tiles there is one line with no number, tag or equation. Unlike the
// single-block report, the mean of integer types keeps its fraction, as in 13 / 9 = 1.44444, and a
// double in hexadecimal shows only its high half.
TEST_F(PixelValueReport, AllLayersOfStoredValues) {
    struct Case {
        int type, base;
        double centre;
        const char *line;
    } cases[] = {
        {hdf_nt::UINT8, 0, 5, "center:        5 mean: 1.44444   \n"},
        {hdf_nt::UINT8, 1, 5, "center: 05 mean: 1.44444   \n"},
        {hdf_nt::UINT16, 1, 300, "center: 012c mean: 34.2222   \n"},
        {hdf_nt::UINT32, 0, 3000000000.0, "center: 3000000000 mean: 3.33333e+08   \n"},
        {hdf_nt::UINT32, 1, 3000000000.0, "center: b2d05e00 mean: 3.33333e+08   \n"},
        {hdf_nt::INT32, 2, -1, "center: 1111.1111.1111.1111.1111.1111.1111.1111 mean: 0.777778   \n"},
        {hdf_nt::FLOAT64, 1, 0.1, "center: 3fb99999 mean:        0.9   \n"},
        {hdf_nt::FLOAT32, 2, 1.0, "center: 0011.1111.1111.0000.0000.0000.0000.0000 mean:          1   \n"},
    };
    for (const Case &c : cases) {
        make_image(c.type, 10, 8, 1);
        set(5, 3, c.centre);
        const std::string t = pixel_value_report(5, 3, PixelReportSettings{3, true, c.base}).text;
        // The size in the header is the block size, and the coordinates are those of the click.
        EXPECT_EQ(t, std::string("x=    5 y=    3 [ 3 X  3]\n") + c.line) << c.type << "/" << c.base;
    }
}

}  // namespace

namespace {

using namespace imageview_test;

// Fields of 2, 4 and 2 bits; the middle field has two meanings for 3 and none for 5.
const QaBitRow kRows[] = {
    {0, 2, 0, "Low pair"},
    {0, 0, 0, "zero"},
    {0, 0, 1, "one"},
    {2, 4, 0, "Middle"},
    {0, 0, 3, "three"},
    {0, 0, 3, "also three"},
    {6, 2, 0, "High pair"},
    {0, 0, 1, "high one"},
    {-1, -1, -1, "*"},
};
// The rows work in order: one with a bit count opens a field at its start bit, the rows with count
// 0 below it give meanings for values of that field, and the row of -1 ends the list. A meaning
// must therefore follow its own field.
const QaBitDictionary kDictionary = {8, "QA_test", "Test quality bits", kRows};

class QaBitReport : public TypedImage {
protected:
    void SetUp() override {
        TypedImage::SetUp();
        make_image(hdf_nt::UINT8, 10, 8, 0);
        // While this pointer is set, pixel_value_report writes the quality-bit text in place of
        // the pixel block.
        IMAGE_QUALITY_CONTROL = &kDictionary;
    }
    void TearDown() override {
        IMAGE_QUALITY_CONTROL = nullptr;
        TypedImage::TearDown();
    }
};

TEST_F(QaBitReport, FieldsCutFromBitZeroUpward) {
    set(5, 3, 77);  // 01 0011 01
    // Block size, all layers and binary base are set to unusual values to show that none of them
    // affects this text.
    const gryvane::PixelReport r =
        gryvane::pixel_value_report(5, 3, gryvane::PixelReportSettings{9, true, 2});
    EXPECT_TRUE(r.changed);
    EXPECT_FALSE(r.resize);
    // 77 is 0x4d. Bits 0-1 are 01, bits 2-5 are 0011 and bits 6-7 are 01; the header prints them
    // from the highest field down, the list from the lowest up. Both meanings of 3 appear, since
    // the search does not stop at the first match.
    EXPECT_EQ(r.text,
              "\tTest quality bits\n"
              "x=    5 y=    3 : (77)(0x4d) 01-0011-01\n\n"
              "\tLow pair\n-01-\t    :one\n"
              "\tMiddle\n-0011-\t    :three\t    :also three\n"
              "\tHigh pair\n-01-\t    :high one\n");
}

TEST_F(QaBitReport, ValueWithoutMeaningAndEdgeClamping) {
    set(0, 0, 0x14);  // low 00, middle 0101 = 5 (no row), high 00
    // The negative click moves to pixel (0, 0). A field whose value has no row, here 5 in the
    // middle and 0 at the top, still prints its bits but no meaning.
    EXPECT_EQ(gryvane::qa_bit_report(-3, -1, kDictionary),
              "\tTest quality bits\n"
              "x=    0 y=    0 : (20)(0x14) 00-0101-00\n\n"
              "\tLow pair\n-00-\t    :zero\n"
              "\tMiddle\n-0101-\n"
              "\tHigh pair\n-00-\n");
    // Right of the image the report keeps its text.
    EXPECT_FALSE(gryvane::pixel_value_report(10, 0, gryvane::PixelReportSettings{3, false, 0}).changed);
}

}  // namespace
