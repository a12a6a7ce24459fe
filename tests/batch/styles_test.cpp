// Colour, colour-table, paper and image-kind names, and colour tables read from files.
#include "batch_fixture.h"

#include "modis/modis.h"

using namespace gryvane_test;

namespace {

// For colours the text is scanned from the left and the first position where a name fits decides:
// "GreenRed" has green at the start, so it gives 3. Where two names fit at one position, the
// longer must be tried first, or "Rainbow16" would stop at "Rainbow1" and give 3, not 14. Paper
// names differ, as a later name replaces an earlier one. Text without a known name gives 1 for
// colours and -1 for colour tables.
TEST(StyleNames, DecodersFindNamesAnywhereInTheirTryOrder) {
    const struct {
        int (*decode)(const char *);
        const char *text;
        int code;
    } cases[] = {
        {Ftrdec_colorstyle, "DarkRed", 2},       // red at the fifth position
        {Ftrdec_colorstyle, "Forestgreen", 8},   // forest at the first, before green
        {Ftrdec_colorstyle, "", 1},
        {Ftrdec_colorstyle, nullptr, 1},
        {Ftrdec_colorstyle, "nothing", 1},
        {Ftrdec_colorstyle, "TURQUOISE", 15},
        {Ftrdec_colorstyle, "CURRENT", 16},
        {Ftrdec_colorstyle, "black", 0},
        {Ftrdec_colorstyle, "transparent", 5},
        {Ftrdec_colorstyle, "GreenRed", 3},      // the earliest position wins
        {Ftrdec_colorstyle, "Cyan", 14},
        {Ftrdec_lutstyle, "Grey16", 13},
        {Ftrdec_lutstyle, "Rainbow16", 14},
        {Ftrdec_lutstyle, "Grey", 1},
        {Ftrdec_lutstyle, "Rainbow1", 3},
        {Ftrdec_lutstyle, "my_rainbow2_table.txt", 4},
        {Ftrdec_lutstyle, "X11", 12},
        {Ftrdec_lutstyle, "foo", -1},
        {Ftrdec_lutstyle, "", -1},
        {Ftrdec_paperformat, "A4 USLETTER", 4},  // the last name wins
        {Ftrdec_paperformat, "USLEGAL A3", 2},
        {Ftrdec_paperformat, "", 1},
        {Ftrdec_paperformat, "b5", 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.decode(c.text), c.code) << (c.text ? c.text : "(null)");
}

TEST(StyleNames, NoColourNameGivesCodeSeven) {
    // The list is kept by hand, so a colour added to the decoder is covered only once it is added
    // here. A misspelt name would decode to the default 1 and pass unnoticed.
    const char *names[] = {"RED",    "BLUE",   "MAGENTA", "BLACK", "GREEN",     "FOREST",
                           "SIENNA", "YELLOW", "CORAL",   "VIOLET", "PLUM",     "CYAN",
                           "TURQUOISE", "WHITE", "TRANSPARENT", "CURRENT"};
    for (const char *n : names) EXPECT_NE(Ftrdec_colorstyle(n), 7) << n;
}

TEST(StyleNames, ImageKindIsSdsOrTheCurrentComposite) {
    const int saved = MAINWINDOWTYPE;
    // Any value but 1 would do; it has to differ from the SDS code so that the two answers can be
    // told apart.
    MAINWINDOWTYPE = 3;
    EXPECT_EQ(Ftrdec_imagestyle("SDS"), 1);
    EXPECT_EQ(Ftrdec_imagestyle("RGB"), 3);
    EXPECT_EQ(Ftrdec_imagestyle(""), 3);
    EXPECT_EQ(Ftrdec_imagestyle(nullptr), 3);
    EXPECT_EQ(Ftrdec_imagestyle("SDS,RGB"), 3);  // the last name wins
    EXPECT_EQ(Ftrdec_imagestyle("rgb sds"), 1);
    // The checks above are EXPECTs, which do not leave the test on failure, so the global is put
    // back even then.
    MAINWINDOWTYPE = saved;
}

// Fixture with two table directories, maps/Luts and the Luts beside maps, and MAPDIRECT pointing
// at maps. MAPDIRECT is a heap string: a test that changes it must free the old one and store a
// strdup copy or null, because the next SetUp frees it.
class ColourTableFiles : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        root_ = tmp_dir() + "/a";
        make_dirs(root_ + "/maps/Luts");
        make_dirs(root_ + "/Luts");
        free(MAPDIRECT);
        MAPDIRECT = strdup((root_ + "/maps/").c_str());
    }
    // Not initialised here, so checks on entries that no line sets rely on the reader clearing the
    // tables.
    uint16_t r_[256], g_[256], b_[256];
    std::string root_;
};

TEST_F(ColourTableFiles, NameThenMapsLutsThenTheParentsLuts) {
    // Files are added from the last place searched to the first, each with its own values, so the
    // red or green value read tells which file won.
    write_file(root_ + "/Luts/t.txt", "1 10 20 30\n");
    ASSERT_EQ(check_and_read_lut("t.txt", r_, g_, b_), 1);
    EXPECT_EQ(r_[1], 10);
    write_file(root_ + "/maps/Luts/t.txt", "1 11 21 31\n");
    ASSERT_EQ(check_and_read_lut("t.txt", r_, g_, b_), 1);
    EXPECT_EQ(r_[1], 11);
    write_file(root_ + "/own.txt", "1 12 22 32\n");
    ASSERT_EQ(check_and_read_lut((root_ + "/own.txt").c_str(), r_, g_, b_), 1);
    EXPECT_EQ(g_[1], 22);
    // Tables are cleared even when no file is found.
    EXPECT_EQ(check_and_read_lut("absent.txt", r_, g_, b_), 0);
    EXPECT_EQ(r_[1], 0);
    free(MAPDIRECT);
    MAPDIRECT = nullptr;
    EXPECT_EQ(check_and_read_lut("t.txt", r_, g_, b_), 0);  // only the name itself
}

TEST_F(ColourTableFiles, BadIndexesAreSkippedAndAShortLineEndsTheReading) {
    // Indexes 300 and -1 lie outside 0 to 255 and are passed over, yet reading goes on to the line
    // for 255, where 400 becomes 255 and -5 becomes 0.
    write_file(root_ + "/maps/Luts/l.txt",
               "0 1 2 3\n300 9 9 9\n-1 9 9 9\n255 400 -5 7\n5 1 2\n6 1 2 3\n");
    ASSERT_EQ(check_and_read_lut("l.txt", r_, g_, b_), 1);
    EXPECT_EQ(r_[0], 1);
    EXPECT_EQ(g_[0], 2);
    EXPECT_EQ(b_[0], 3);
    EXPECT_EQ(r_[255], 255);  // components clamped
    EXPECT_EQ(g_[255], 0);
    EXPECT_EQ(b_[255], 7);
    EXPECT_EQ(r_[5], 0);      // the three-number line ends the reading
    EXPECT_EQ(r_[6], 0);
    int set = 0;
    // Counts the entries that are not black: only 0 and 255 may be, so a skipped line has not
    // landed on another index.
    for (int i = 0; i < 256; i++) set += r_[i] || g_[i] || b_[i];
    EXPECT_EQ(set, 2);
}

TEST_F(ColourTableFiles, MapsDirectoryWithoutParentLooksUnderRootLuts) {
    free(MAPDIRECT);
    // There is no slash, hence no parent to cut off, and the search must still end with 0.
    MAPDIRECT = strdup("maps-only");
    EXPECT_EQ(check_and_read_lut("surely-not-there.txt", r_, g_, b_), 0);
    free(MAPDIRECT);
    MAPDIRECT = strdup((root_ + "/maps///").c_str());  // trailing slashes do not count
    // The table exists only beside maps, so finding it proves that the parent was worked out past
    // all three slashes.
    write_file(root_ + "/Luts/p.txt", "2 4 5 6\n");
    ASSERT_EQ(check_and_read_lut("p.txt", r_, g_, b_), 1);
    EXPECT_EQ(b_[2], 6);
}

}  // namespace
