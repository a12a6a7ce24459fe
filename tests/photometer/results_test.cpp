// Measurement blocks: the decoder on a block with every section, its limits on oversized
// blocks, the line readers, the result text and the result file; and the typed-date rules.
#include "photometer/aerosol_fit.h"
#include "photometer/browser.h"
#include "photometer/measurements.h"
#include "photometer/results.h"
#include "photometer_support.h"
// After the test framework: the window headers bring the X names.
#include "photometer/browser_windows.h"
#include "plot/plot.h"
#include "support/child.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using photometer_test::BrowserTest;

// The 22 radii are evenly spaced on a logarithmic scale: k = 0 gives 0.05, k = 21 gives 15, and
// each is about 1.31 times the one before.
std::vector<float> radii() {
    std::vector<float> r(22);
    for (int k = 0; k < 22; ++k) r[size_t(k)] = float(0.05 * std::pow(15.0 / 0.05, k / 21.0));
    return r;
}

// What the decoder left behind, copied while its arrays still exist.
struct Decoded {
    // The arrays are kept flat, in the decoder's own layout, so the tests can check index
    // arithmetic as well as values.
    std::vector<float> aot, percent, angstrom, radius, size, polarAngle, polarRatio, refrReal;
    std::vector<std::string> names;
};
// It sits at namespace scope because the hook captures nothing. A test reads it after
// QIMO_KurvexOutputsDo has returned, when the arrays in photo are gone.
Decoded decoded;

// Must run while the pointers in photo are valid. The full capacity is copied whatever the counts
// say, so a test can look at the last slots too.
void keep_decoded() {
    // Names are appended below, so those of an earlier block have to go first.
    decoded = {};
    decoded.aot.assign(photo.aot, photo.aot + 4000);
    decoded.percent.assign(photo.aot_percent, photo.aot_percent + 4000);
    decoded.angstrom.assign(photo.angstrom, photo.angstrom + 2000);
    decoded.radius.assign(photo.radius, photo.radius + 500 * 22);
    decoded.size.assign(photo.size_dist, photo.size_dist + 500 * 22);
    decoded.polarAngle.assign(photo.polar_angle, photo.polar_angle + 500 * 35);
    decoded.polarRatio.assign(photo.polar_ratio, photo.polar_ratio + 500 * 35);
    decoded.refrReal.assign(photo.refraction_real, photo.refraction_real + 500);
    // Stops at the 500 slots of the pointer table even if the count were larger, and keeps an
    // unset name as an empty string, because a std::string cannot be built from null.
    for (int r = 0; r < photo.nb_retrievals && r < 500; ++r)
        decoded.names.push_back(photo.retrieval_times[r] ? photo.retrieval_times[r] : "");
}

// The decoded arrays live only inside the dispatch: the tests copy them out at its end.
class Blocks : public BrowserTest {
  protected:
    void SetUp() override {
        photometer_test::reset_browser_state();
        photo.site_name[0] = '\0';
        photo.site_number = 0;
        block_decoded_hook = [] { keep_decoded(); };
    }
    // The hook is global, so it is taken away before other tests decode blocks.
    void TearDown() override {
        block_decoded_hook = nullptr;
        BrowserTest::TearDown();
    }
};

// A block with a site header, two optical sections, Angstrom, a size distribution with its
// refraction table, and polarization.
std::string full_block() {
    std::string b;
    // The block starts with a comment and an empty line to show that the decoder passes over both
    // before the site header.
    b += "# comment line\n\n";
    b += "  PHOTOMETER :79 :Vorlane :03/11/1999 :99 :12/05/1999\n";
    b += "Second header line\n";
    b += "Lat: 45.5 Lon: 3.25 Elev: 420\n";
    // The number after the title is the count of measurement rows. The wavelengths follow on a
    // line of their own, then rows with a time and pairs of thickness and percentage.
    b += "OPTICAL THICKNESS:  2\n";
    b += " 1.020 0.870 0.670 0.440\n";
    // The -2.0 in the second pair is there for the rule on negative percentages, and the tab in
    // the next row for the treatment of tabs as blanks.
    b += "10:00:00 0.10 1.0 0.20 -2.0 0.30 3.0 0.40 4.0\n";
    b += "10:15:30 0.11 1.5 0.21 2.5\t0.31 3.5 0.41 4.5\n";
    b += "Angstrom coef. (0.440/0.870)\n";
    b += "10:00:00 1.25\n";
    b += "10:15:30 1.30\n";
    b += "OPTICAL THICKNESS:  1\n";
    // These wavelengths differ from the first section's on purpose: the decoder has to keep the
    // first ones, and a 9 in the result would show that it did not.
    b += " 9 9 9 9\n";
    b += "11:00:00 0.50 5.0 0.60 6.0 0.70 7.0 0.80 8.0\n";
    b += "Angstrom coef. (0.440/0.870)\n";
    b += "11:00:00 0.75\n";
    b += "DUBOVIK size distribution\n";
    b += "Times  : 10:30:00 11:00:00\n";
    b += "Solar zenith angle  40.5 50.25\n";
    // Retrieval 1 follows the oceanic model at the optical thickness of 11:00 at 1.02.
    std::vector<float> r = radii(), model(22);
    // The second argument gives the radii and the third receives the model's values, which are
    // then printed as the column of the second retrieval.
    oceanic(0.50f, r.data(), model.data());
    for (int k = 0; k < 22; ++k) {
        char row[128];
        // A row holds the radius and then one value per retrieval: k + 1 thousandths for the first
        // and the model for the second.
        std::snprintf(row, sizeof row, "%.6g : %.6g %.6g\n", double(r[size_t(k)]), 0.001 * (k + 1),
                      double(model[size_t(k)]));
        b += row;
    }
    // This line and the next lie between the size table and the refraction title. They must not be
    // taken for the table, though the first begins with the same word.
    b += "REFRACTION gap line is never tested\n";
    b += "something between\n";
    b += "REFRACTION INDEX\n";
    b += "10:30:00 retrieval\n";
    b += "WAVELENGTH table\n";
    // The figure before the plus sign is the one expected in refraction_real: 1.45 for the first
    // row and 1.47 for the second.
    b += "0.440 : 1.0 1.45 + 0.0050\n";
    b += "0.870 : 1.0 1.47 + 0.0070\n";
    b += "POLARIZATION MEAS.:  1\n";
    b += "10:45:00 sza 35.2\n";
    b += "angle c2 c3 c4 ratio\n";
    // The 35 rows run from 0 to 170 degrees in steps of 5, and the last column holds the row
    // number plus one half, so a misplaced row shows in its value.
    for (int k = 0; k < 35; ++k) b += std::to_string(k * 5) + ".0 : 1 2 3 " + std::to_string(k) + ".5\n";
    return b;
}

}  // namespace

TEST_F(Blocks, EverySectionOfABlockIsDecodedWhereItBelongs) {
    const std::string block = full_block();
    // The block is decoded, fitted and written to the result text in this one call. Counts and
    // header values stay in photo afterwards, while the arrays do not.
    QIMO_KurvexOutputsDo(block.c_str());
    EXPECT_EQ(photo.aot, nullptr) << "the work arrays end with the dispatch";
    EXPECT_EQ(photo.site_number, 79);
    EXPECT_STREQ(photo.site_name, "Vorlane");
    EXPECT_STREQ(photo.date, "03/11/1999");
    EXPECT_STREQ(photo.calibration_date, "12/05/1999");
    EXPECT_EQ(photo.hour, 99);
    EXPECT_FLOAT_EQ(photo.latitude, 45.5f);
    EXPECT_FLOAT_EQ(photo.longitude, 3.25f);
    EXPECT_FLOAT_EQ(photo.elevation, 420.0f);
    // Two rows of the first optical section and one of the second add up to 3, while nb_last holds
    // the 1 of the latest section.
    EXPECT_EQ(photo.nb_measures, 3);
    EXPECT_EQ(photo.nb_last, 1);
    ASSERT_EQ(photo.nb_wavelengths, 4);
    EXPECT_FLOAT_EQ(photo.wavelengths[0], 1.02f) << "the second section keeps the wavelengths";
    EXPECT_FLOAT_EQ(photo.wavelengths[3], 0.44f);
    EXPECT_EQ(photo.times[0], 36000);
    // 10:15:30 is 36000 + 15 * 60 + 30 = 36930 seconds.
    EXPECT_EQ(photo.times[1], 36930);
    EXPECT_EQ(photo.times[2], 39600);
    EXPECT_FLOAT_EQ(photo.angstrom_wl[0], 0.44f);
    EXPECT_FLOAT_EQ(photo.angstrom_wl[1], 0.87f);
    EXPECT_EQ(photo.nb_retrievals, 2);
    EXPECT_FLOAT_EQ(photo.retrieval_sza[0], 40.5f);
    EXPECT_FLOAT_EQ(photo.retrieval_sza[1], 50.25f);
    // Two rows of the refraction table give two entries.
    EXPECT_EQ(photo.nb_refraction, 2);
    EXPECT_EQ(photo.nb_polar, 1);
    EXPECT_EQ(photo.polar_times[0], 10 * 3600 + 45 * 60);
    EXPECT_FLOAT_EQ(photo.polar_sza[0], 35.2f);
    // Retrieval 1 is the oceanic model itself.
    EXPECT_EQ(photo.best_retrieval, 1);
    EXPECT_STREQ(photo.best_model_name, "Oceanic");
    ASSERT_NE(SCROLLEDTEXT, nullptr);
    // The line is built from the name, the zenith angle and the correlation of the best retrieval.
    // The correlation is 1.00 because the second column was computed from the model itself.
    EXPECT_NE(SCROLLEDTEXT->find("\nDubovik aerosol model best fit:\n 11:00:00 :(sza: 50.25) (cor: 1.00) Oceanic\n"),
              std::string::npos)
        << *SCROLLEDTEXT;
}

// Reads the copies made by the hook, since photo has no arrays left once the dispatch is over.
TEST_F(Blocks, ArraysHoldEachValueAtItsIndex) {
    QIMO_KurvexOutputsDo(full_block().c_str());
    ASSERT_EQ(decoded.aot.size(), 4000u);
    // aot at m * nb_wavelengths + w; a negative percentage is stored as 99.
    const float expected[3][4] = {{0.10f, 0.20f, 0.30f, 0.40f}, {0.11f, 0.21f, 0.31f, 0.41f},
                                  {0.50f, 0.60f, 0.70f, 0.80f}};
    // The third thickness of the second measurement, for instance, is expected at 1 * 4 + 2 = 6
    // and is 0.31.
    for (int m = 0; m < 3; ++m)
        for (int w = 0; w < 4; ++w) EXPECT_FLOAT_EQ(decoded.aot[size_t(m * 4 + w)], expected[m][w]) << m << w;
    EXPECT_FLOAT_EQ(decoded.percent[0], 1.0f);
    EXPECT_FLOAT_EQ(decoded.percent[1], 99.0f);
    EXPECT_FLOAT_EQ(decoded.percent[5], 2.5f) << "a tab reads as a blank";
    EXPECT_FLOAT_EQ(decoded.angstrom[0], 1.25f);
    EXPECT_FLOAT_EQ(decoded.angstrom[1], 1.30f);
    EXPECT_FLOAT_EQ(decoded.angstrom[2], 0.75f) << "the second Angstrom section fills its own measurement";
    EXPECT_EQ(decoded.names, (std::vector<std::string>{"10:30:00", "11:00:00"}));
    const std::vector<float> r = radii();
    for (int k = 0; k < 22; ++k) {
        // The block carries the radii with six significant digits, so the comparison allows a
        // relative difference of 1e-5.
        EXPECT_NEAR(decoded.radius[size_t(k)], r[size_t(k)], 1e-5f * r[size_t(k)]);
        // The radii occur once in the block but are stored for each retrieval, the second set
        // starting at index 22.
        EXPECT_NEAR(decoded.radius[size_t(22 + k)], r[size_t(k)], 1e-5f * r[size_t(k)]);
        EXPECT_FLOAT_EQ(decoded.size[size_t(k)], 0.001f * float(k + 1));
    }
    EXPECT_FLOAT_EQ(decoded.refrReal[0], 1.45f);
    EXPECT_FLOAT_EQ(decoded.refrReal[1], 1.47f);
    // The stored angle is the one in the table plus the solar zenith angle of 35.2: the first row
    // gives 0 + 35.2 and the last 170 + 35.2.
    EXPECT_FLOAT_EQ(decoded.polarAngle[0], 35.2f);
    EXPECT_FLOAT_EQ(decoded.polarAngle[34], 170.0f + 35.2f);
    EXPECT_FLOAT_EQ(decoded.polarRatio[34], 34.5f);
}

TEST_F(Blocks, ShortBlocksUnterminatedLinesAndMissingHeaders) {
    struct Case {
        const char *what;
        std::string block;
        int measures;
        bool decoded;
    };
    const std::string optical = "PHOTOMETER :5 :Site :01/02/2003 :10 :x\nh\nLat: 1 Lon: 2 Elev: 3\n"
                                "OPTICAL THICKNESS:  1\n 0.5\n10:00:00 0.25 1.0\n";
    // The hash sign and the newline account for the 2 that is subtracted, which makes the block
    // exactly 299 characters long, one below the shortest block that is decoded.
    std::string short299 = optical + "#" + std::string(299 - optical.size() - 2, 'c') + "\n";
    std::string exact300 = optical + "#" + std::string(300 - optical.size() - 2, 'c') + "\n";
    // The padding comes first here, so the block is long enough and its last measurement row
    // stands at the very end. Without its newline that row is not decoded, and the count is 0.
    std::string unterminated = std::string(300, '#') + "\n" + optical;
    unterminated.pop_back();
    const Case cases[] = {
        {"299 characters", short299, -1, false},
        {"300 characters", exact300, 1, true},
        {"last line without newline", unterminated, 0, true},
        {"no site header", exact300.substr(exact300.find("OPTICAL")) + std::string(300, '#') + "\n", 0, true},
    };
    for (const Case &c : cases) {
        // An empty copy after the call means that the hook did not run, which tells a block that
        // was passed over from one that was decoded without measurements.
        decoded = {};
        // -1 is a value the decoder would not leave: a block that is too short keeps it, while a
        // decoded one has at least 0.
        photo.nb_measures = -1;
        QIMO_KurvexOutputsDo(c.block.c_str());
        EXPECT_EQ(!decoded.aot.empty(), c.decoded) << c.what;
        EXPECT_EQ(photo.nb_measures, c.measures) << c.what;
    }
}

// Each section announces and contains more than its arrays hold. The counts must stop at the
// capacity, and the surplus rows must not disturb the sections after them.
TEST_F(Blocks, OversizedBlocksStayInsideTheirArrays) {
    std::string b = "PHOTOMETER :1 :Big :01/02/2003 :99 :x\nh\nLat: 1 Lon: 2 Elev: 3\n";
    b += "OPTICAL THICKNESS:  401\n";
    // Thirteen wavelengths are given and 12 are kept, so each measurement row below also has one
    // pair too many.
    for (int w = 0; w < 13; ++w) b += " 0.5";
    b += "\n";
    for (int m = 0; m < 401; ++m) {
        b += "10:00:00";
        for (int w = 0; w < 13; ++w) b += " 0.25 1.0";
        b += "\n";
    }
    b += "Angstrom  x 0.4/0.8\n";
    for (int m = 0; m < 401; ++m) b += "10:00:00 1.5\n";
    // A line longer than the 2047 characters of the line buffer stands between two sections, and
    // the titles after it must still be recognised.
    b += std::string(3000, 'x') + "\n";
    // 501 retrievals: 42 lines of 12 names each.
    for (int s = 0; s < 42; ++s) {
        b += "DUBOVIK\nTimes  :";
        for (int k = 0; k < 12; ++k) b += " 10:00:00";
        b += "\n";
        for (int k = 0; k < 22; ++k) b += "0.1 : 1 1 1 1 1 1 1 1 1 1 1 1\n";
        b += "gap\nREFRACTION\n10:00:00\nWAVELENGTH\n";
        // Twelve refraction rows for each section bring that table past 500 entries too.
        for (int k = 0; k < 12; ++k) b += "0.44 : 1 1.4 + 0.01\n";
        b += "# end of the table\n";
    }
    b += "POLARIZATION MEAS.:  501\n";
    for (int p = 0; p < 501; ++p) {
        b += "10:00:00 sza 20\nheader\n";
        for (int k = 0; k < 35; ++k) b += "1 2 3 4 5\n";
    }
    QIMO_KurvexOutputsDo(b.c_str());
    EXPECT_EQ(photo.nb_wavelengths, 12);
    // 4000 / 12 leaves 333 whole measurements; they use 3996 values, so index 3995 checked below
    // is the last one filled.
    EXPECT_EQ(photo.nb_measures, 333) << "4,000 values hold 333 measurements of 12 wavelengths";
    EXPECT_EQ(photo.nb_retrievals, 500);
    EXPECT_EQ(photo.nb_polar, 500);
    EXPECT_EQ(photo.nb_refraction, 500);
    EXPECT_FLOAT_EQ(decoded.aot[3995], 0.25f);
}

TEST(BlockLines, LineReadersAndBlankLines) {
    // The tab, both brackets and the two bytes of the accented letter each become one blank, which
    // is why three blanks follow the c.
    const char text[] = "a\tb(c)\xC3\xA9\nsecond\nlast";
    char line[2048];
    int cursor = 0;
    // The result is 10, the code of the newline, while a full line was read, and -1 at the end of
    // the text. The cursor carries the position from one call to the next.
    EXPECT_EQ(Ftr_get_line_from_string(text, line, &cursor), 10);
    EXPECT_STREQ(line, "a b c   \n");
    EXPECT_EQ(Ftr_get_line_from_string(text, line, &cursor), 10);
    EXPECT_STREQ(line, "second\n");
    // The last line has no newline: its text is still delivered, but together with -1. A caller
    // that stops at -1 before looking at the line misses it.
    EXPECT_EQ(Ftr_get_line_from_string(text, line, &cursor), -1);
    EXPECT_STREQ(line, "last");
    EXPECT_EQ(Ftr_get_line_from_string(text, line, &cursor), -1);
    EXPECT_STREQ(line, "");

    const std::string longLine = std::string(3000, 'y') + "\nnext\n";
    cursor = 0;
    EXPECT_EQ(Ftr_get_line_from_string(longLine.c_str(), line, &cursor), 10);
    // The buffer of 2048 holds 2046 letters, the newline and the closing zero. The rest of the
    // long line is dropped, so the next call starts at the following line.
    EXPECT_EQ(std::strlen(line), 2047u);
    EXPECT_EQ(line[2046], '\n');
    EXPECT_EQ(Ftr_get_line_from_string(longLine.c_str(), line, &cursor), 10);
    EXPECT_STREQ(line, "next\n");

    struct Row {
        const char *line;
        int result, first;
    };
    // A result of 1 means that the line has content, and the index is that of its first character
    // that is not a blank. For three blanks the index is 3, the end of the string; an empty line
    // or a hash sign in front leaves it untouched. A lone newline counts as content.
    for (const Row &r : {Row{"", 0, -1}, {"   ", 0, 3}, {"  # note", 0, 2}, {"#x", 0, -1},
                         {"   OPTICAL", 1, 3}, {"\n", 1, 0}}) {
        // Set anew for each row, so that -1 afterwards shows that the function did not write it.
        int first = -1;
        EXPECT_EQ(photometer::Ftrno_blk(&first, r.line), r.result) << '"' << r.line << '"';
        EXPECT_EQ(first, r.first) << '"' << r.line << '"';
    }

    const std::string path = gryvane_test::tmp_dir() + "/commands";
    // A backslash with nothing but blanks behind it joins the next line: the two blanks before it
    // and the one before three remain, which makes three. A backslash inside a line is ordinary
    // text.
    gryvane_test::write_file(path, "one two  \\  \n three\nkeep \\ inside\n\nend");
    FILE *f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buffer[256];
    // This reader drops the newline from the buffer, unlike the one for strings, so an empty line
    // gives 10 with an empty buffer. Text that ends without a newline again comes with -1.
    EXPECT_EQ(photometer::Ftr_get_line(f, buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "one two   three");
    EXPECT_EQ(photometer::Ftr_get_line(f, buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "keep \\ inside");
    EXPECT_EQ(photometer::Ftr_get_line(f, buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(photometer::Ftr_get_line(f, buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "end");
    std::fclose(f);
}

namespace {

// A result area of a given height that remembers what it was shown.
class ResultArea : public gryvane::BrowserFields {
  public:
    std::string get(BrowserField) override { return ""; }
    void set(BrowserField, const std::string &) override {}
    void show_result(const std::string &t) override { shown = t; }
    // The height stands for 12 visible lines in the scrolling rule tested below.
    int result_height() override { return 210; }
    void set_result_top(long at) override { top = at; }
    std::string shown;
    // Stays at -1 until a position is set, so a test can tell a view that was left alone from one
    // moved to 0.
    long top = -1;
};

}  // namespace

TEST_F(BrowserTest, ResultTextScrollsGrowsAndGoesToTheResultFile) {
    photometer_test::reset_browser_state();
    ResultArea area;
    // The fields object is a local, so the pointer to it has to be taken back before the test
    // ends.
    gryvane::set_browser_fields(&area);
    // 210 pixels show 12 lines: the 12th newline back from the end becomes the top.
    dump_text("x\ny\n");
    EXPECT_EQ(area.shown, "x\ny\n");
    EXPECT_EQ(area.top, -1) << "fewer lines than the view: it stays";
    std::string lines;
    // With the two short lines already shown this makes 22 lines, more than the view holds.
    for (int k = 0; k < 20; ++k) lines += "line " + std::to_string(k) + "\n";
    dump_text(lines.c_str());
    const std::string all = "x\ny\n" + lines;
    // Counting back from the last character, the 12th newline is the one after "line 8".
    EXPECT_EQ(area.top, long(all.find("line 8\n") + 6));

    // Growth in steps of 1,000,000; a failed enlargement restarts the text.
    const std::string big(999950, 'b');
    // 154 characters are there already, and with 999950 more the text passes 1000000, so one step
    // of growth is needed.
    dump_text(big.c_str());
    EXPECT_EQ(STACK, 2000000u);
    // The next text would bring the total to 2000054, past the new limit, so the enlargement is
    // asked for again and fails.
    grow_result_text = [](std::string &, size_t) { return false; };
    dump_text(big.c_str());
    // A working function is put back at once, because reset_browser_state does not assign this
    // hook and later tests would otherwise fail to grow the text.
    grow_result_text = [](std::string &t, size_t n) {
        t.reserve(n);
        return true;
    };
    EXPECT_EQ(STACK, 1000000u);
    // The old text is gone; the message comes first and the text that did not fit follows it, with
    // the limit back at its first value.
    EXPECT_EQ(*SCROLLEDTEXT, "\n!!!!!   NO MEMORY SPACE CLEAR BUFFER !!!\n" + big);

    // The result file gets every text unchanged while it is open.
    dump_file("not filed");
    const std::string path = gryvane_test::tmp_dir() + "/QimoResult";
    PARAM.result_file = std::fopen(path.c_str(), "a");
    ASSERT_NE(PARAM.result_file, nullptr);
    dump_file("filed\n");
    // Closing writes out the buffered text, so it comes before the file is read. The pointer is
    // cleared so that nobody writes to the closed file.
    std::fclose(PARAM.result_file);
    PARAM.result_file = nullptr;
    EXPECT_EQ(gryvane_test::read_file(path), "filed\n");
    gryvane::set_browser_fields(nullptr);
}

TEST_F(BrowserTest, TypedDatesHoursAndSiteNumbers) {
    photometer_test::reset_browser_state();
    struct Row {
        const char *typed;
        const char *normal;
    };
    // The outcome is day, month and year in ten characters. Two-digit years are completed, 99 to
    // 1999 and 05 to 2005. A year of one digit is left blank, a letter in front blanks the whole
    // date, and a run of separators counts as one.
    for (const Row &r : {Row{"3 11 99", "03/11/1999"}, {"03/11/2004", "03/11/2004"},
                         {"3/1/05", "03/01/2005"}, {"  1 2 03", "01/02/2003"},
                         {"x3/11/1999", "          "}, {"1 2 3", "01/02/    "},
                         {"1//2   1980", "01/02/1980"}}) {
        // filter_date works in place and its result may be longer than what was typed, so the
        // buffer is larger than either.
        char text[64];
        std::snprintf(text, sizeof text, "%s", r.typed);
        filter_date(text);
        EXPECT_STREQ(text, r.normal) << r.typed;
    }
    struct Input {
        int panel;
        const char *date;
        int hour, site;
        const char *warning;  // null: stored
    };
    const Input inputs[] = {
        {0, "x3/11/1999", 10, 1, " Warning date : Month error !!           "},
        {1, "31/2/2004", 10, 1, " Warning date : Day error !!             "},
        {0, "1 2 3", 10, 1, " Warning date : Year error !!            "},
        {0, "29/02/2001", 10, 1, nullptr},
        {1, "3/11/1999", 25, 1, " Warning : Time error !!                 "},
        {0, "3/11/1999", 5, -8421, " Warning  : Photometer number error !!   "},
    };
    auto &f = gryvane::browser_fields();
    for (const Input &in : inputs) {
        // Both lines are blanked, because a warning from the row before would otherwise still
        // stand there.
        f.set(BrowserField::label14, "");
        f.set(BrowserField::label15, "");
        f.set(BrowserField::text3, in.date);
        int day, month, year;
        read_date(BrowserField::text3, &day, &month, &year);
        // Returns 1 when the request was stored and 0 when it was refused. The panel decides where
        // the warning goes: panel 0 uses label14 and panel 1 label15.
        const int stored = load_INPUT(in.panel, day, month, year, in.hour, 0, 0, 0, 0, in.site, "S");
        const BrowserField line = in.panel == 0 ? BrowserField::label14 : BrowserField::label15;
        EXPECT_EQ(stored, in.warning ? 0 : 1) << in.date;
        EXPECT_EQ(f.get(line), in.warning ? in.warning : "") << in.date;
        if (in.warning) {
            // The warnings are padded with blanks to a common width of 41 characters.
            EXPECT_EQ(std::strlen(in.warning), 41u);
        }
    }
    // One row of the table is stored. The two rows after it are refused for their hour and their
    // site number, and this shows that a refused request leaves the earlier date in place.
    EXPECT_STREQ(INPUT.date, "29/02/2001");
}

namespace {

// The browser's toggles as plain switches.
class Toggles : public gryvane::BrowserFields {
  public:
    std::string get(BrowserField) override { return ""; }
    void set(BrowserField, const std::string &) override {}
    bool toggle(BrowserToggle t) override { return on[int(t)]; }
    void set_toggle(BrowserToggle t, bool v) override { on[int(t)] = v; }
    // The switches start off and are indexed by the toggle's own number.
    bool on[int(BrowserToggle::count)] = {};
};

}  // namespace

// "Save on disk" appends to a regular QimoResult only: a link there is not followed (its
// target outside keeps its bytes) and a FIFO there is not waited on; either turns the
// toggle back off with the message, and no later reply is written anywhere.
TEST_F(BrowserTest, SaveOnDiskRefusesAFifoOrALinkAtTheResultFile) {
    const std::string dir = gryvane_test::tmp_dir() + "/results";
    const std::string path = dir + "/QimoResult", outside = gryvane_test::tmp_dir() + "/outside";
    for (const char *what : {"regular", "fifo", "link"}) {
        SCOPED_TRACE(what);
        // Each round starts with an empty directory. A link left from an earlier round is removed
        // itself, not the file it leads to.
        std::filesystem::remove_all(dir);
        gryvane_test::make_dirs(dir);
        gryvane_test::write_file(outside, "outside\n");
        const std::string kind = what;
        if (kind == "fifo") {
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        } else if (kind == "link") {
            ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0);
        }
        // The action runs in a child process with a time limit, because opening a FIFO for writing
        // can block until somebody reads it. A block would then show up as timedOut instead of
        // stopping the whole run.
        const gryvane_test::ChildResult r = gryvane_test::run_function(
            [&] {
                photometer_test::reset_browser_state();
                std::snprintf(OUTPUTDIR, sizeof OUTPUTDIR, "%s", dir.c_str());
                Toggles toggles;
                gryvane::set_browser_fields(&toggles);
                // The reset has deleted the result text, so it is created again; its content is
                // what saving should put at the start of the file.
                if (!SCROLLEDTEXT) SCROLLEDTEXT = new std::string;
                *SCROLLEDTEXT = "shown\n";
                testing::internal::CaptureStdout();
                // The switch is turned on before the action is called, since the action finds out
                // from the toggle what was asked for.
                toggles.on[int(BrowserToggle::save_on_disk)] = true;
                QIMO_DisckAction();
                dump_file("reply\n");
                // Both states are noted here, because the second action below switches saving off
                // again.
                const bool open = PARAM.result_file != nullptr;
                const bool stillOn = toggles.on[int(BrowserToggle::save_on_disk)];
                toggles.on[int(BrowserToggle::save_on_disk)] = false;
                // With the toggle off this call ends the saving. It must stay silent, as the
                // captured output is compared with a single message or with nothing.
                QIMO_DisckAction();
                const std::string said = testing::internal::GetCapturedStdout();
                gryvane::set_browser_fields(nullptr);
                const bool told = said == "Unable to open output file!! " + path + "\n";
                // The child reports through its exit status: 0 is success, 1 a regular file that
                // was not saved to as expected, and 2 a FIFO or a link that was not refused.
                if (kind == "regular") return open && stillOn && said.empty() ? 0 : 1;
                return !open && !stillOn && told ? 0 : 2;
            },
            10);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(gryvane_test::read_file(outside), "outside\n");
        struct stat st;
        // lstat looks at the entry itself; stat would follow the link and report the file behind
        // it.
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        if (kind == "regular") {
            // The text shown before the switch was turned on comes first, then the reply that
            // arrived while it was on.
            EXPECT_EQ(gryvane_test::read_file(path), "shown\nreply\n");
        } else {
            // The refused entry must still be what it was, neither removed nor replaced by a
            // regular file.
            EXPECT_TRUE(kind == "fifo" ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
        }
    }
}
