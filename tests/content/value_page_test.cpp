// Page texts of the value viewer for every number type and base, the layout, the search
// and the mapping of a selection back to slice pixels: golden texts, without X.
#include <gtest/gtest.h>

#include "content/value_page.h"
#include "hdf/hdf.h"
#include "hdf/number_types.h"

#include <cstring>
#include <string>
#include <vector>

using gryvane::PixelBox;
using gryvane::SearchOutcome;
using gryvane::value_page_layout;
using gryvane::value_page_search;
using gryvane::value_page_selection;
using gryvane::write_value_page;

namespace {

// A slice of `type` with its values, laid out on a fresh page.
struct Slice {
    // The slice owns the value bytes and the page buffer, while image.data and page.page_text
    // point into them. A copied Slice would still point into the vectors of the first one, so it
    // is used where it is built.
    std::vector<unsigned char> bytes;
    ImageRecord image{};
    ValuePage page{};
    std::vector<char> buffer;

    // Takes the values in row order. The size of T becomes bytesPerValue, so a caller passing raw
    // bytes of a wider type has to correct it afterwards. The tile is as large as the slice, which
    // makes it a single layer labelled 01.
    template <typename T>
    Slice(int32_t type, int32_t width, int32_t height, const std::vector<T> &values) {
        bytes.resize(values.size() * sizeof(T));
        std::memcpy(bytes.data(), values.data(), bytes.size());
        image.width = width;
        image.height = height;
        image.numberType = type;
        image.bytesPerValue = int32_t(sizeof(T));
        image.tileWidth = width;
        image.tileHeight = height;
        image.data = bytes.data();
        layout();
    }
    // The layout returns the buffer size the page needs. The pointer is set after the assign,
    // because growing the vector can move its storage.
    void layout() {
        buffer.assign(value_page_layout(page, image.width, image.height), '\0');
        page.page_text = buffer.data();
    }
    // Writes the page afresh on each call and returns it up to the first zero byte, so a test can
    // scroll or change the image between calls.
    std::string text(int base, gryvane::ValueCalibration calibrate = nullptr) {
        write_value_page(page, image, base, calibrate, buffer.data(), buffer.size());
        return std::string(buffer.data());
    }
};

// Splits at newlines and keeps empty lines, but a final newline adds no extra entry. "a\n\nb"
// gives three lines, "a\n" gives one.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Values equal to their index, which tells the cells apart; from 256 on they would wrap around to
// 0.
std::vector<uint8_t> ramp8(int n) {
    std::vector<uint8_t> v(size_t(n), 0);
    for (int i = 0; i < n; ++i) v[size_t(i)] = uint8_t(i);
    return v;
}

}  // namespace

TEST(ValuePage, ThreeByOneIsOneListLine) {
    Slice s(hdf_nt::INT16, 3, 1, std::vector<int16_t>{1, -2, 300});
    EXPECT_EQ(s.page.page_width, 3);
    EXPECT_EQ(s.page.page_height, 1);
    // A height of 1 gives the list form: the number of the first value, counted from 1, in eight
    // characters and a colon, then cells of eight characters.
    EXPECT_EQ(s.text(0), "       1:       1      -2     300\n");
    // Character base shows the Decimal text of a list; Hexadecimal its stored bits.
    EXPECT_EQ(s.text(3), "       1:       1      -2     300\n");
    // The hexadecimal text shows the 16 stored bits: -2 is fffe in two's complement and 300 is
    // 012c.
    EXPECT_EQ(s.text(1), "       1:    0001    fffe    012c\n");
}

TEST(ValuePage, LongListHoldsThirtyTwoThousandValuesFifteenToALine) {
    std::vector<uint16_t> v(40000);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint16_t(i % 1000);
    // The two widths give 40000 x 1 and 1 x 40000; a slice with one row or one column is a list
    // either way, with the same text.
    for (int32_t width : {40000, 1}) {
        Slice s(hdf_nt::UINT16, width, 40001 - width, v);
        EXPECT_EQ(s.page.page_limit, 32000);
        EXPECT_EQ(s.buffer.size(), size_t(s.page.page_width) * (size_t(s.page.page_height) * 64 + 192));
        const std::vector<std::string> lines = lines_of(s.text(0));
        ASSERT_EQ(lines.size(), 2134u) << width;  // 2133 full lines and one of 5
        EXPECT_EQ(lines[0].substr(0, 17), "       1:       0");
        // Nine characters for the label and 15 cells of eight make 129.
        EXPECT_EQ(lines[0].size(), 9u + 15 * 8);
        EXPECT_EQ(lines[1].substr(0, 9), "      16:");
        // 2133 full lines hold 31995 values, so the last line starts with number 31996. Its index
        // is 31995, and modulo 1000 that gives 995.
        EXPECT_EQ(lines.back(), "   31996:     995     996     997     998     999");
    }
    // A scrolled list starts where the scroll bar put it, pulled back at the end.
    Slice s(hdf_nt::UINT16, 40000, 1, v);
    // The list holds 32000 of 40000 values, so the start can be at most 8000. A scroll to 20000 is
    // pulled back there, and the label counts from 1: 8001.
    gryvane::value_page_scroll_column(s.page, 20000);
    EXPECT_EQ(lines_of(s.text(0))[0].substr(0, 17), "    8001:       0");
}

TEST(ValuePage, FullLineOfFifteenEndsTwice) {
    std::vector<int8_t> v(15, 7);
    Slice s(hdf_nt::INT8, 15, 1, v);
    std::string expected = "       1:";
    for (int i = 0; i < 15; ++i) expected += "       7";
    // One newline closes the full line after the fifteenth value and another ends the text, so an
    // empty line follows. Lists whose last line is not full end with a single newline.
    EXPECT_EQ(s.text(0), expected + "\n\n");
    Slice one(hdf_nt::FLOAT64, 1, 1, std::vector<double>{2.5});
    // A single value is a list as well. For 64-bit floats the Binary base shows the decimal text,
    // in a cell of 11 characters.
    EXPECT_EQ(one.text(2), "       1:        2.5\n");
}

TEST(ValuePage, HundredSquareOpensAtTopLeftWithFiftyRows) {
    std::vector<int16_t> v(100 * 100);
    // The value at row r, column c is 100 * r + c - 5000, so a cell text proves which position was
    // written.
    for (int i = 0; i < 10000; ++i) v[size_t(i)] = int16_t(i - 5000);
    Slice s(hdf_nt::INT16, 100, 100, v);
    const std::vector<std::string> lines = lines_of(s.text(0));
    // One line with the sizes, one with the column labels and 50 value rows.
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[0], "File size 100X100 Show size 0 -> 50 X 0 -> 50");
    EXPECT_EQ(lines[1].substr(0, 24), "        01-   0:01-   1:");
    EXPECT_EQ(lines[1].size(), 8u + 50 * 8);
    EXPECT_EQ(lines[2].substr(0, 24), "01-   0:   -5000   -4999");
    // Row 49, column 0: 4900 - 5000 = -100.
    EXPECT_EQ(lines[51].substr(0, 16), "01-  49:    -100");
    // Scrolled past the right edge: the shown columns are pulled back, the first line keeps
    // the stored origin.
    gryvane::value_page_scroll_column(s.page, 70);
    gryvane::value_page_scroll_row(s.page, 3);
    const std::vector<std::string> scrolled = lines_of(s.text(0));
    EXPECT_EQ(scrolled[0], "File size 100X100 Show size 70 -> 120 X 3 -> 53");
    EXPECT_EQ(scrolled[1].substr(0, 16), "        01-  50:");
    // With 50 columns on the page the last possible first column is 50, not 70. Row 3, column 50
    // holds 350 - 5000 = -4650.
    EXPECT_EQ(scrolled[2].substr(0, 16), "01-   3:   -4650");
    // The pull back applies to the written text only; the stored origin stays at 70.
    EXPECT_EQ(s.page.first_column, 70);
}

TEST(ValuePage, LayoutKeepsTheOriginOnlyForTheSameSize) {
    ValuePage page{};
    // The size is columns times (rows * 64 + 192), here 50 * 3392 = 169600 characters.
    EXPECT_EQ(value_page_layout(page, 100, 100), size_t(50) * (50 * 64 + 192));
    page.first_column = 30;
    page.first_row = 20;
    page.hit_row = 5;
    value_page_layout(page, 100, 100);
    EXPECT_EQ(page.first_column, 30);
    EXPECT_EQ(page.first_row, 20);
    // The search position starts over with each layout, even when the origin of the same size is
    // kept.
    EXPECT_EQ(page.hit_row, 0);
    value_page_layout(page, 100, 30);
    EXPECT_EQ(page.first_column, 0);
    EXPECT_EQ(page.first_row, 0);
    EXPECT_EQ(page.page_width, 50);
    // The page is at most 50 by 50; a shorter slice limits it, here to 30 rows.
    EXPECT_EQ(page.page_height, 30);
    page.first_column = 9;
    // A slice of 7 x 1 is a list: its limit is the number of values and the origin goes back to 0.
    value_page_layout(page, 7, 1);
    EXPECT_EQ(page.first_column, 0);
    EXPECT_EQ(page.page_limit, 7);
    EXPECT_EQ(page.page_width, 7);
    EXPECT_EQ(page.page_height, 1);
    // A one-dimensional layout forgets the size: the next two-dimensional one starts anew.
    value_page_layout(page, 100, 30);
    EXPECT_EQ(page.page_height, 30);
}

// One value at row 0, column 0 of a 2 x 2 slice: the labels line and the first value cell.
TEST(ValuePage, CellsAndColumnLabelsOfEveryTypeAndBase) {
    // label and cell keep their leading and trailing blanks, since the widths of both depend on
    // type and base and are part of the expected text.
    struct Case {
        const char *name;
        int32_t type;
        std::vector<unsigned char> value;  // stored bytes of the first value
        int base;
        const char *label;                 // first column label
        const char *cell;
    };
    // Copies the value in its memory representation, so cases of different types fit in one table.
    auto raw = [](auto v) {
        std::vector<unsigned char> b(sizeof v);
        std::memcpy(b.data(), &v, sizeof v);
        return b;
    };
    // The patterns follow from the stored bits: -128 is 80 or 1000.0000, -7 is fffffff9, 1.5f is
    // 3fc00000 and -2.0f starts with 1100. 64-bit floats have no bit patterns: Hexadecimal gives
    // the exponent form and Binary the decimal text. Character shows numbers for the types listed
    // here.
    const std::vector<Case> cases = {
        {"int8 dec", hdf_nt::INT8, raw(int8_t(-128)), 0, "01-   0:", "    -128"},
        {"int8 hex", hdf_nt::INT8, raw(int8_t(-128)), 1, "01-   0:", "      80"},
        {"int8 bin", hdf_nt::INT8, raw(int8_t(-128)), 2, "   01-   0:", "1000.0000  "},
        {"uint8 dec", hdf_nt::UINT8, raw(uint8_t(200)), 0, "01-   0:", "     200"},
        {"int16 dec", hdf_nt::INT16, raw(int16_t(-5)), 0, "01-   0:", "      -5"},
        {"uint16 hex", hdf_nt::UINT16, raw(uint16_t(0xbeef)), 1, "01-   0:", "    beef"},
        {"uint16 dec", hdf_nt::UINT16, raw(uint16_t(65535)), 0, "01-   0:", "   65535"},
        {"int16 bin", hdf_nt::INT16, raw(int16_t(-2)), 2, "       01-   0:      ",
         "1111.1111.1111.1110  "},
        {"int32 dec", hdf_nt::INT32, raw(int32_t(-7)), 0, "    01-   0:", "         -7 "},
        {"int32 hex", hdf_nt::INT32, raw(int32_t(-7)), 1, "    01-   0:", " fffffff9"},
        {"int32 bin", hdf_nt::INT32, raw(int32_t(1)), 2,
         "                 01-   0:                ",
         "0000.0000.0000.0000.0000.0000.0000.0001  "},
        {"uint32 dec", hdf_nt::UINT32, raw(uint32_t(3000000000u)), 0, "    01-   0:",
         " 3000000000 "},
        {"uint32 hex", hdf_nt::UINT32, raw(uint32_t(3000000000u)), 1, "    01-   0:", " b2d05e00"},
        {"float32 dec", hdf_nt::FLOAT32, raw(1.5f), 0, " 01-   0:  ", "        1.5"},
        {"float32 hex", hdf_nt::FLOAT32, raw(1.5f), 1, " 01-   0:  ", "  3fc00000"},
        {"float32 bin", hdf_nt::FLOAT32, raw(-2.0f), 2,
         "               01-   0:                  ",
         "1100.0000.0000.0000.0000.0000.0000.0000  "},
        {"float32 char", hdf_nt::FLOAT32, raw(1.5f), 3, " 01-   0:  ", "        1.5"},
        {"float64 hex", hdf_nt::FLOAT64, raw(123456.789), 1, " 01-   0:  ", " 1.2346e+05"},
        {"float64 bin", hdf_nt::FLOAT64, raw(0.25), 2, " 01-   0:  ", "       0.25"},
        {"float64 char", hdf_nt::FLOAT64, raw(-3.0), 3, " 01-   0:  ", "         -3"},
        {"int16 char", hdf_nt::INT16, raw(int16_t(65)), 3, "01-   0:", "      65"},
    };
    for (const Case &c : cases) {
        const int32_t bytes = hdf_nt::value_bytes(c.type);
        // Four values for the 2 x 2 slice; the first is the one under test, the other three are
        // zero.
        std::vector<unsigned char> values(size_t(4 * bytes), 0);
        std::memcpy(values.data(), c.value.data(), c.value.size());
        Slice s(c.type, 2, 2, values);
        // The slice was built from single bytes, so its constructor stored 1; the real width of
        // the type has to replace it before the page is written.
        s.image.bytesPerValue = bytes;
        const std::vector<std::string> lines = lines_of(s.text(c.base));
        ASSERT_EQ(lines.size(), 4u) << c.name;
        EXPECT_EQ(lines[0], "File size 2X2 Show size 0 -> 2 X 0 -> 2") << c.name;
        // Eight blanks stand above the row labels. Only the start of the line is compared, so the
        // second column does not matter.
        EXPECT_EQ(lines[1].substr(0, 8 + std::strlen(c.label)), std::string("        ") + c.label)
            << c.name;
        // The row label "01-   0:" takes the same eight characters, and the first cell follows
        // directly.
        EXPECT_EQ(lines[2].substr(0, 8 + std::strlen(c.cell)), std::string("01-   0:") + c.cell)
            << c.name;
    }
}

TEST(ValuePage, CalibratedCellsAreRealNumbersInEveryBase) {
    Slice s(hdf_nt::UINT8, 2, 2, std::vector<uint8_t>{10, 20, 30, 40});
    // Row and column add different amounts, so swapped arguments would show. The value 40 at row
    // 1, column 1 becomes 20 + 100 + 1000 = 1120.
    auto calibrate = [](int32_t row, int32_t column, double v) {
        return v * 0.5 + row * 100 + column * 1000;
    };
    // A calibrated value no longer has the stored bits, so all four bases must give the same
    // decimal page.
    for (int base : {0, 1, 2, 3}) {
        EXPECT_EQ(s.text(base, calibrate),
                  "File size 2X2 Show size 0 -> 2 X 0 -> 2\n"
                  "         01-   0:   01-   1:  \n"
                  "01-   0:          5       1010\n"
                  "01-   1:        115       1120\n")
            << base;
    }
    Slice list(hdf_nt::INT16, 1, 3, std::vector<int16_t>{2, 4, 6});
    // A list passes the position as the column with row 0, even for a slice one column wide: 4 at
    // position 1 gives 2 + 1000 = 1002.
    EXPECT_EQ(list.text(2, calibrate), "       1:          1       1002       2003\n");
}

TEST(ValuePage, CharacterBaseWritesTheBytesOfUnsignedEightBitPages) {
    const std::string text = "Hi there";
    std::vector<uint8_t> v(text.begin(), text.end());
    // Index 2 is the blank in "Hi there", so the first row reads "Hit", one character shorter than
    // the slice is wide.
    v[2] = 0;  // a zero byte adds nothing
    Slice s(hdf_nt::UINT8, 4, 2, v);
    EXPECT_EQ(s.text(3), "File size 4X2 Show size 0 -> 4 X 0 -> 2\nHit\nhere\n");
    // Signed 8-bit data keep their numbers.
    Slice signed8(hdf_nt::INT8, 4, 2, std::vector<int8_t>(8, 65));
    // Only the unsigned type turns into characters; the signed 65 stays a number and is not
    // written as "A".
    EXPECT_EQ(lines_of(signed8.text(3))[2], "01-   0:      65      65      65      65");
}

TEST(ValuePage, TypeOutsideTheListShowsTheFirstLineAlone) {
    // UCHAR8 and CHAR8 have no cell format. A two-dimensional page then ends after the line with
    // the sizes, without labels, and a list stays empty.
    Slice s(hdf_nt::UCHAR8, 3, 3, ramp8(9));
    EXPECT_EQ(s.text(0), "File size 3X3 Show size 0 -> 3 X 0 -> 3\n");
    Slice list(hdf_nt::CHAR8, 5, 1, ramp8(5));
    EXPECT_EQ(list.text(0), "");
}

TEST(ValuePage, TiledLayersAreLabelledByLayerAndPosition) {
    Slice s(hdf_nt::UINT8, 20, 6, ramp8(120));
    // Tiles of 10 x 3 split the 20 x 6 slice into two by two. The first number of a label is the
    // tile along that axis, the second the position inside it.
    s.image.tileWidth = 10;
    s.image.tileHeight = 3;
    const std::vector<std::string> lines = lines_of(s.text(0));
    // Eight characters of margin and nine cells of eight lead to column 9, the last of tile 01;
    // column 10 starts tile 02 at position 0.
    EXPECT_EQ(lines[1].substr(8 + 9 * 8, 16), "01-   9:02-   0:");
    EXPECT_EQ(lines[5].substr(0, 8), "02-   0:");
    // Tile sizes left unset count as 1.
    s.image.tileWidth = 0;
    // With a tile width of 1 each column is a tile of its own, so column 1 is labelled 02 at
    // position 0.
    EXPECT_EQ(lines_of(s.text(0))[1].substr(8, 16), "01-   0:02-   0:");
}

TEST(ValuePage, TextLikeBytes) {
    // The share of foreign bytes decides: one in five still counts as text, one in four does not.
    struct Case {
        std::string bytes;
        int expected;
    } cases[] = {
        {"plain text\twith\r\nline ends", 1},
        {std::string("abcd") + std::string(1, '\0'), 1},        // 20 percent foreign
        {std::string("abc") + std::string(1, '\x01'), 0},       // 25 percent
        {std::string(9, 'a') + std::string(2, '\x7f'), 1},      // 18.18 percent
        {std::string(3, 'a') + std::string(1, '\xe9'), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isstringascii(reinterpret_cast<const unsigned char *>(c.bytes.data()),
                                long(c.bytes.size())),
                  c.expected)
            << c.bytes;
}

TEST(ValuePage, FilterShowBlanksDashesAndColons) {
    // An array and not a pointer to a literal, because the text is changed in place. Each replaced
    // character becomes one blank, so the length of 16 stays and the labels keep their columns.
    char text[] = "01-  12:02-   3:";
    EXPECT_EQ(filter_show(text), 16);
    EXPECT_STREQ(text, "01   12 02    3 ");
}

TEST(ValuePage, SearchWalksHitsThenMissesAndStartsAgainAtTheOrigin) {
    // Three values of 44 lie in a field of ones: at the origin, at row 5, column 7, and near the
    // end at row 59, column 58.
    std::vector<uint8_t> v(60 * 60, 1);
    v[0] = 44;
    v[5 * 60 + 7] = 44;
    v[59 * 60 + 58] = 44;
    Slice s(hdf_nt::UINT8, 60, 60, v);
    // After a layout the value at row 0, column 0 is examined.
    EXPECT_EQ(value_page_search(s.page, s.image, false, "300"), SearchOutcome::Hit);
    EXPECT_EQ(s.page.hit_row, 0);
    EXPECT_EQ(s.page.hit_column, 0);
    // For 8-bit data the number is reduced to its low byte: 300 - 256 = 44. The repeated search
    // goes on after the last hit instead of finding the origin again.
    EXPECT_EQ(value_page_search(s.page, s.image, false, "300"), SearchOutcome::Hit);
    EXPECT_EQ(s.page.hit_row, 5);
    EXPECT_EQ(s.page.hit_column, 7);
    // A hit becomes the top left cell of the page as far as the slice allows; 5 and 7 lie below
    // the highest origin, 60 - 50 = 10.
    EXPECT_EQ(s.page.first_row, 5);
    EXPECT_EQ(s.page.first_column, 7);
    // The fraction is cut off for integer data, so 44.9 searches for 44.
    EXPECT_EQ(value_page_search(s.page, s.image, false, "44.9"), SearchOutcome::Hit);
    EXPECT_EQ(s.page.hit_row, 59);
    EXPECT_EQ(s.page.hit_column, 58);
    EXPECT_EQ(s.page.first_row, 10);  // pulled back to height - page height
    EXPECT_EQ(s.page.first_column, 10);
    // No further 44 follows the third one. The miss takes page and search position back to the
    // origin, which the next search examines again.
    EXPECT_EQ(value_page_search(s.page, s.image, false, "44"), SearchOutcome::Miss);
    EXPECT_EQ(s.page.first_row, 0);
    EXPECT_EQ(s.page.hit_column, 0);
    EXPECT_EQ(value_page_search(s.page, s.image, false, "44"), SearchOutcome::Hit);
    EXPECT_EQ(s.page.hit_row, 0);
    EXPECT_EQ(s.page.hit_column, 0);
    // A scroll sets the last hit: the search goes on one value after it.
    gryvane::value_page_scroll_row(s.page, 5);
    gryvane::value_page_scroll_column(s.page, 7);
    EXPECT_EQ(value_page_search(s.page, s.image, false, "44"), SearchOutcome::Hit);
    // The value at row 5, column 7 is 44 too, but as the last hit it is passed over.
    EXPECT_EQ(s.page.hit_row, 59);
    // Refusals.
    EXPECT_EQ(value_page_search(s.page, s.image, false, "abc"), SearchOutcome::NotNumber);
    EXPECT_EQ(value_page_search(s.page, s.image, true, "44"), SearchOutcome::Skipped);
    EXPECT_EQ(value_page_search(s.page, s.image, false, ""), SearchOutcome::Skipped);
    // None of the refused searches moves the last hit.
    EXPECT_EQ(s.page.hit_row, 59);
    // All values would match, so the result shows that a list is not searched at all.
    Slice list(hdf_nt::UINT8, 10, 1, std::vector<uint8_t>(10, 44));
    EXPECT_EQ(value_page_search(list.page, list.image, false, "44"), SearchOutcome::Skipped);
}

TEST(ValuePage, SearchMatchRulesOfEachType) {
    struct Case {
        const char *name;
        int32_t type;
        std::vector<unsigned char> value;
        const char *text;
        bool found;
    };
    auto raw = [](auto v) {
        std::vector<unsigned char> b(sizeof v);
        std::memcpy(b.data(), &v, sizeof v);
        return b;
    };
    // Integer types cut off the fraction. 8-bit and 16-bit data then compare low bits only: 128
    // has the byte of -128, and 65540 - 65536 = 4. 32-bit data take no such wrap, so 4294967295
    // does not find -1. For both float types the text is first rounded to 32 bits, so a 64-bit 0.1
    // is missed while a widened 0.1f is found.
    const std::vector<Case> cases = {
        {"int8 -128", hdf_nt::INT8, raw(int8_t(-128)), "-128", true},
        {"int8 by low byte", hdf_nt::INT8, raw(int8_t(-128)), "128", true},
        {"uint16 low bits", hdf_nt::UINT16, raw(uint16_t(4)), "65540", true},
        {"int16 truncated", hdf_nt::INT16, raw(int16_t(-3)), "-3.7", true},
        {"int32 truncated", hdf_nt::INT32, raw(int32_t(12)), "12.9", true},
        {"int32 large", hdf_nt::INT32, raw(int32_t(-1)), "4294967295", false},
        {"uint32 3e9", hdf_nt::UINT32, raw(uint32_t(3000000000u)), "3e9", true},
        {"float32 equal", hdf_nt::FLOAT32, raw(0.1f), "0.1", true},
        {"float32 not", hdf_nt::FLOAT32, raw(0.1f), "0.10001", false},
        {"float64 widened", hdf_nt::FLOAT64, raw(double(0.1f)), "0.1", true},
        {"float64 exact", hdf_nt::FLOAT64, raw(0.1), "0.1", false},
        {"nan matches nothing", hdf_nt::INT32, raw(int32_t(0)), "nan", false},
    };
    for (const Case &c : cases) {
        const int32_t bytes = hdf_nt::value_bytes(c.type);
        // Nine values with all bits set surround the integer under test: -1, or the largest
        // unsigned number. In a float these bits would be a NaN, so floats get zeros instead.
        std::vector<unsigned char> values(size_t(9 * bytes), 0xff);
        if (c.type == hdf_nt::FLOAT32 || c.type == hdf_nt::FLOAT64)
            std::fill(values.begin(), values.end(), 0);
        // Value 4 of the 3 x 3 slice is row 1, column 1, which the expected hit below repeats.
        std::memcpy(values.data() + 4 * bytes, c.value.data(), c.value.size());
        Slice s(c.type, 3, 3, values);
        const SearchOutcome got = value_page_search(s.page, s.image, false, c.text);
        EXPECT_EQ(got, c.found ? SearchOutcome::Hit : SearchOutcome::Miss) << c.name;
        if (c.found) {
            EXPECT_EQ(s.page.hit_row, 1) << c.name;
            EXPECT_EQ(s.page.hit_column, 1) << c.name;
        }
    }
}

namespace {

// The selection from the last `digits` characters of value (r1, c1) to the end of value
// (r2, c2) of a page.
bool select_values(const std::string &page, int cellWidth, int r1, int c1, int r2, int c2,
                   int32_t tileWidth, int32_t tileHeight, PixelBox *box, int digits = 2) {
    const std::vector<std::string> lines = lines_of(page);
    // The character position where a line starts; the added 1 is the newline that lines_of
    // removed.
    auto line_start = [&](int line) {
        size_t pos = 0;
        for (int i = 0; i < line; ++i) pos += lines[size_t(i)].size() + 1;
        return long(pos);
    };
    // Two heading lines come before row 0, and eight characters of row label before column 0. With
    // cells of eight characters, column 7 and two digits this is 8 + 56 + 8 - 2 = 70 characters
    // into the line.
    const long first = line_start(2 + r1) + 8 + long(c1) * cellWidth + cellWidth - digits;
    // The last position is inclusive and is the final character of the cell at r2, c2, hence the +
    // 1 in the length below.
    const long last = line_start(2 + r2) + 8 + long(c2 + 1) * cellWidth - 1;
    const std::string selection = page.substr(size_t(first), size_t(last - first + 1));
    return value_page_selection(page.c_str(), selection, first, last, tileWidth, tileHeight,
                                box);
}

}  // namespace

TEST(ValuePage, SelectionMapsBackToSlicePixels) {
    std::vector<int16_t> v(20 * 12);
    // The values 1000 to 1239 are all different and have four digits, so a selected piece of text
    // can be found at one place on the page.
    for (size_t i = 0; i < v.size(); ++i) v[i] = int16_t(1000 + i);
    Slice s(hdf_nt::INT16, 20, 12, v);
    const std::string page = s.text(0);
    PixelBox box{};
    ASSERT_TRUE(select_values(page, 8, 3, 7, 4, 8, 20, 12, &box));
    EXPECT_EQ(box.x1, 7);
    EXPECT_EQ(box.y1, 3);
    EXPECT_EQ(box.x2, 8);
    EXPECT_EQ(box.y2, 4);
    // Every character of a cell maps to its column, also where labels and cells differ in
    // their blanks (floats).
    std::vector<float> f(20 * 12);
    // Five digits each, matching the digits argument below: the selection is exactly "10045", the
    // value at row 2, column 5.
    for (size_t i = 0; i < f.size(); ++i) f[i] = float(10000 + i);
    Slice fs(hdf_nt::FLOAT32, 20, 12, f);
    ASSERT_TRUE(select_values(fs.text(0), 11, 2, 5, 2, 5, 20, 12, &box, 5));
    EXPECT_EQ(box.x1, 5);
    EXPECT_EQ(box.x2, 5);
    EXPECT_EQ(box.y1, 2);
    // A selection that starts in the first line takes the first value row.
    const std::string sel = page.substr(0, page.find('\n') + 40);
    // The selection ends 39 characters into the label line, before any value row, so its end is
    // moved to row 0 as well.
    const long last = long(sel.size()) - 1;
    ASSERT_TRUE(value_page_selection(page.c_str(), sel, 0, last, 20, 12, &box));
    EXPECT_EQ(box.y1, 0);
    EXPECT_EQ(box.y2, 0);
}

TEST(ValuePage, SelectionOnTiledLayersAddsTheLayerOffset) {
    std::vector<int16_t> v(20 * 6);
    for (size_t i = 0; i < v.size(); ++i) v[i] = int16_t(2000 + i);
    Slice s(hdf_nt::INT16, 20, 6, v);
    // Two layers of 10 x 6 side by side. Column 12 is labelled 02 with position 2, and the mapping
    // has to give (2 - 1) * 10 + 2 = 12 again.
    s.image.tileWidth = 10;
    s.image.tileHeight = 6;
    PixelBox box{};
    ASSERT_TRUE(select_values(s.text(0), 8, 1, 12, 2, 13, 10, 6, &box));
    EXPECT_EQ(box.x1, 12);  // layer 2, column 2
    EXPECT_EQ(box.x2, 13);
    EXPECT_EQ(box.y1, 1);
    EXPECT_EQ(box.y2, 2);
}

TEST(ValuePage, SelectionRefusals) {
    // All 16 values are equal, so "77" cannot name a single place on the page.
    Slice s(hdf_nt::UINT8, 4, 4, std::vector<uint8_t>(16, 77));
    const std::string page = s.text(0);
    PixelBox box{};
    const long at = long(page.find("77"));
    // The same value twice on the page.
    EXPECT_FALSE(value_page_selection(page.c_str(), "77", at, at + 1, 4, 4, &box));
    // Not on the page, or positions outside it.
    EXPECT_FALSE(value_page_selection(page.c_str(), "zz", at, at + 1, 4, 4, &box));
    // "File" occurs once, at the start, so only the end position beyond the text can cause the
    // refusal.
    EXPECT_FALSE(value_page_selection(page.c_str(), "File", 0, long(page.size()) + 3, 4, 4, &box));
    // A page of one line.
    Slice list(hdf_nt::UINT8, 3, 1, std::vector<uint8_t>{1, 2, 3});
    // A list has neither the line with the sizes nor column labels, so there is nothing to map a
    // selection with.
    const std::string one = list.text(0);
    EXPECT_FALSE(value_page_selection(one.c_str(), "       1:", 0, 8, 3, 1, &box));
    // No labels to read (a Character page).
    Slice chars(hdf_nt::UINT8, 4, 3, std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f', 'g',
                                                          'h', 'i', 'j', 'k', 'l'});
    const std::string text = chars.text(3);
    // The twelve letters differ and "efgh" occurs once, which leaves the absent labels as the only
    // reason to refuse.
    const long e = long(text.find("efgh"));
    EXPECT_FALSE(value_page_selection(text.c_str(), "efgh", e, e + 3, 4, 3, &box));
}
