// Printer and paper settings files, print and extract file naming, and the print dialog's
// rules on a view without a display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "plot_fixture.h"
#include "plot_form_fake.h"
#include "support/test_env.h"
#include "support/xvfb.h"

namespace {

using gryvane_test::file_exists;
using gryvane_test::home_dir;
using gryvane_test::read_file;
using gryvane_test::write_file;

// Fixture that puts the shared globals PRINT, PAPER, Plot_postfile and post_sw to known values and
// points dirHome at the test's home directory, so a test can follow a change both in the globals
// and in the files under .Gryvane. Tests that need a dialog install a local FakePlotView for form
// 6 or 7.
class PrinterSettings : public PlotRecords {
protected:
    void SetUp() override {
        PlotRecords::SetUp();
        // The trailing slash is part of the value; the test that aims dirHome at a plain file
        // writes it the same way.
        std::snprintf(dirHome, sizeof dirHome, "%s/", home_dir().c_str());
        PRINT = PrintSettings{};
        // The order is index, width, height, custom width, custom height: A4 is selected, and 100
        // by 30 cm waits as the custom sheet.
        PAPER = PaperSettings{0, 21.0f, 29.7f, 100.0f, 30.0f};
        std::snprintf(Plot_postfile, sizeof Plot_postfile, "print");
        for (char &s : post_sw) s = 0;
    }
    // The fake view is a local of the test body and no longer exists here, so form 6 gives up its
    // pointer before the base class tears down.
    void TearDown() override {
        gryvane::set_plot_form_view(6, nullptr);
        PlotRecords::TearDown();
    }
    static std::string settings(const char *name) { return home_dir() + "/.Gryvane/" + name; }
    static void printers(const std::string &content) {
        gryvane_test::make_dirs(home_dir() + "/.Gryvane");
        write_file(settings("hdf_printers"), content);
    }
    // Builds the exact text a settings file must have after a write: six lines in fixed order with
    // each value starting after 23 columns, whatever order, case or spacing the file that was read
    // had.
    static std::string rewritten(const char *color, const char *bw, int type, int paper,
                                 int landscape, int mode) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "Color_printer          %s\nBW_printer             %s\n"
                      "Set_Color_printer      %d\nPaper                  %d\n"
                      "Landscape              %d\nMode                   %d\n",
                      color, bw, type, paper, landscape, mode);
        return text;
    }
};

TEST_F(PrinterSettings, ReadParsesAnyOrderAndCaseAndRewritesTheFile) {
    struct Case {
        std::string file;
        PrintSettings expected;
        float width, height;
        const char *stdoutText;
    };
    // Expected values go in the order type, paper, landscape, mode, colour command,
    // black-and-white command. Values out of range (Paper 9, Paper -1, Mode 7), missing or not
    // numeric ("Landscape yes") end as 0. A last line without a newline still counts, trailing
    // blanks of a command are kept, and an unknown option is reported while the lines after it are
    // still read.
    const Case cases[] = {
        {"paper 3\n", {0, 3, 0, 0, "", ""}, 21.6f, 27.94f, ""},
        {"Paper 9\nMODE 2\n", {0, 0, 0, 2, "", ""}, 21.0f, 29.7f, ""},
        {"Mode\nLandscape yes\nSet_Color_printer   2\n", {2, 0, 0, 0, "", ""}, 21.0f, 29.7f, ""},
        {"# comment\nbw_printer   lpr -Pbw  \nColor_printer     \nMode 7\nPaper -1", {0, 0, 0, 0, "", "lpr -Pbw  "},
         21.0f, 29.7f, ""},
        {"Colour 1\nLandscape 1\nMode 99999999999999\n", {0, 0, 1, 0, "", ""}, 21.0f, 29.7f,
         "!! UNKNOWN OPTION Colour\n"},
        {"Color_printer " + std::string(70, 'c') + "\nPaper 5", {0, 5, 0, 0, "", ""}, 100.0f, 30.0f, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Without this reset a value could leak between rows: the fifth sets Landscape to 1, and
        // the sixth has no such line and expects 0.
        PRINT = PrintSettings{};
        PAPER = PaperSettings{0, 21.0f, 29.7f, 100.0f, 30.0f};
        printers(c.file);
        gryvane_test::StdoutCapture out;
        EXPECT_EQ(hdf_printers_read(), 1);
        std::fflush(stdout);
        EXPECT_EQ(out.finish(), c.stdoutText);
        EXPECT_EQ(PRINT.type, c.expected.type);
        EXPECT_EQ(PRINT.paper, c.expected.paper);
        EXPECT_EQ(PAPER.index, c.expected.paper);
        EXPECT_EQ(PRINT.landscape, c.expected.landscape);
        EXPECT_EQ(PRINT.mode, c.expected.mode);
        EXPECT_STREQ(PRINT.bwCommand, c.expected.bwCommand);
        EXPECT_FLOAT_EQ(PAPER.width, c.width);
        EXPECT_FLOAT_EQ(PAPER.height, c.height);
        // True just for the row whose file starts with this option. Its command of 70 letters must
        // come back as 49, which the table does not show.
        if (c.file.rfind("Color_printer", 0) == 0) {
            EXPECT_EQ(std::string(PRINT.colorCommand), std::string(49, 'c'));
        } else {
            EXPECT_STREQ(PRINT.colorCommand, c.expected.colorCommand);
        }
        // The expected text is built from PRINT as it stands after the read, so the file must hold
        // the corrected values: "Paper 9" on input comes back as Paper 0.
        EXPECT_EQ(read_file(settings("hdf_printers")),
                  rewritten(PRINT.colorCommand, PRINT.bwCommand, PRINT.type, PRINT.paper,
                            PRINT.landscape, PRINT.mode));
    }
    EXPECT_STREQ(get_paper_name(), "CUSTOM");
}

TEST_F(PrinterSettings, AbsentFileChangesNothingAndCreatesNothing) {
    // Values unlike the fixture's defaults, so that a read which reset PRINT despite the absent
    // file would show.
    PRINT = PrintSettings{2, 1, 1, 1, "colour", "bw"};
    EXPECT_EQ(hdf_printers_read(), 0);
    EXPECT_EQ(PRINT.paper, 1);
    EXPECT_STREQ(PRINT.colorCommand, "colour");
    EXPECT_FALSE(file_exists(home_dir() + "/.Gryvane"));

    // The first write makes the directory.
    EXPECT_EQ(hdf_printers_write(), 1);
    EXPECT_EQ(read_file(settings("hdf_printers")), rewritten("colour", "bw", 2, 1, 1, 1));
    struct stat st {};
    ASSERT_EQ(stat((home_dir() + "/.Gryvane").c_str(), &st), 0);
    // st_mode also carries the file type, so the mask leaves just the permission bits to compare.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// A plain file stands where the parent directory should be. Making a directory below it fails even
// for root, whom a missing write permission would not stop.
TEST_F(PrinterSettings, SettingsDirectoryThatCannotBeMadeIsReported) {
    write_file(home_dir() + "/plain", "x");
    std::snprintf(dirHome, sizeof dirHome, "%s/plain/", home_dir().c_str());
    gryvane_test::StdoutCapture out;
    EXPECT_EQ(hdf_printers_write(), 0);
    std::fflush(stdout);
    EXPECT_EQ(out.finish(), "Can't create or open: " + gryvane::settings_directory() + "\n");
}

// Without a file the custom size stays as it was. A file with a single number, "50", replaces the
// width and leaves the height at 30; a save then writes both numbers with six decimals.
TEST_F(PrinterSettings, CustomPaperFileAndLookups) {
    read_papercustomfile();
    EXPECT_EQ(PAPER.customWidth, 100.0f);
    EXPECT_EQ(PAPER.customHeight, 30.0f);
    gryvane_test::make_dirs(home_dir() + "/.Gryvane");
    write_file(settings("PaperSize"), "50");
    read_papercustomfile();
    EXPECT_EQ(PAPER.customWidth, 50.0f);
    EXPECT_EQ(PAPER.customHeight, 30.0f);
    // Goes back to 100 because the CUSTOM row of the table below expects 100 by 30.
    PAPER.customWidth = 100.0f;
    save_papercustomfile();
    EXPECT_EQ(read_file(settings("PaperSize")), "100.000000  30.000000");

    // Sizes are in centimetres. Indexes outside 0 to 5, here -3 and 6, are answered as A4.
    const struct {
        int paper;
        const char *name;
        float w, h;
    } table[] = {{0, "A4", 21.0f, 29.7f},      {1, "A3", 29.7f, 42.0f},
                 {2, "B5", 18.21f, 25.73f},    {3, "USLETTER", 21.6f, 27.94f},
                 {4, "USLEGAL", 21.6f, 35.56f}, {5, "CUSTOM", 100.0f, 30.0f},
                 {-3, "A4", 21.0f, 29.7f},      {6, "A4", 21.0f, 29.7f}};
    for (const auto &row : table) {
        // PAPER.index is not touched, so the lookups are seen to follow PRINT.paper.
        PRINT.paper = row.paper;
        float w = 0, h = 0;
        get_paper_size(&w, &h);
        EXPECT_STREQ(get_paper_name(), row.name);
        EXPECT_FLOAT_EQ(w, row.w) << row.paper;
        EXPECT_FLOAT_EQ(h, row.h) << row.paper;
    }
}

TEST_F(PrinterSettings, PrintFileNamesNeverReplaceAFile) {
    struct Case {
        const char *typed, *suffix;
        const char *existing;  // blank-separated
        const char *expected;
    };
    // The typed name loses its blanks, its extension and two final digits before the suffix goes
    // on: run07.ps gives run.ps, and plot123 gives plot1.ps. If that name is taken, 01, 02 and so
    // on are tried, so print with print.ps and print01.ps present gives print02.ps. A name that is
    // nothing but the suffix is kept as a stem, hence .ps.ps.
    const Case cases[] = {
        {"My Plot.PS", ".ps", "", "MyPlot.ps"},
        {"run07.ps", ".ps", "", "run.ps"},
        {"run07.ps", ".ps", "run.ps", "run01.ps"},
        {"Plot.TIF.ps", ".ps", "", "Plot.ps"},
        {"a.ps.eps", ".eps", "", "a.ps.eps"},
        {"plot123", ".ps", "", "plot1.ps"},
        {"print", ".ps", "print.ps print01.ps", "print02.ps"},
        {"x.data", ".eps", "", "x.eps"},
        {".ps", ".ps", "", ".ps.ps"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        std::string existing = c.existing;
        size_t from = 0;
        // Splits at blanks. After the last name from becomes size + 1, which ends the loop, and an
        // empty list makes no pass at all.
        while (from < existing.size()) {
            size_t to = existing.find(' ', from);
            if (to == std::string::npos) to = existing.size();
            write_file(existing.substr(from, to - from), "old");
            from = to + 1;
        }
        char name[1040];
        std::snprintf(name, sizeof name, "%s", c.typed);
        EXPECT_EQ(Plot_test_file_name(name, c.suffix, 0), 1);
        EXPECT_STREQ(name, c.expected);
        EXPECT_FALSE(file_exists(c.expected));
        // The first call rewrote the buffer, so the name is typed in afresh. The same answer a
        // second time shows that the call with 0 did not use the name up.
        std::snprintf(name, sizeof name, "%s", c.typed);
        EXPECT_EQ(Plot_test_file_name(name, c.suffix, 1), 1);
        EXPECT_STREQ(name, c.expected);
        EXPECT_EQ(read_file(c.expected), "");
        if (c.existing[0]) {
            // Rows with existing files start with either print.ps or run.ps, and the old content
            // must survive both calls.
            EXPECT_EQ(read_file(c.existing[0] == 'p' ? "print.ps" : "run.ps"), "old");
        }
        unlink(c.expected);
    }

    // No free candidate: the plain name and 0; a missing directory alike.
    write_file("full.ps", "old");
    // Together with full.ps these take full01.ps to full99.ps, all the two-digit numbers there
    // are.
    for (int k = 1; k < 100; ++k) write_file("full" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".ps", "old");
    char name[1040] = "full.ps";
    EXPECT_EQ(Plot_test_file_name(name, ".ps", 1), 0);
    EXPECT_STREQ(name, "full.ps");
    EXPECT_EQ(read_file("full99.ps"), "old");
    std::snprintf(name, sizeof name, "no/such/dir/p.ps");
    EXPECT_EQ(Plot_test_file_name(name, ".ps", 1), 0);
    EXPECT_STREQ(name, "no/such/dir/p.ps");
    // A name too long to take a number has no candidate.
    std::string longName(1036, 'n');
    std::snprintf(name, sizeof name, "%s", longName.c_str());
    EXPECT_EQ(Plot_test_file_name(name, ".ps", 1), 0);
    // 1036 letters and ".ps" make 1039 characters, which with the terminator fill the 1040 bytes;
    // two digits more would not fit.
    EXPECT_EQ(std::strlen(name), 1039u);
}

// Both calls come from one process and so share the process number in the name. The second must
// move on to the ending 01 instead of opening the first file again.
TEST_F(PrinterSettings, SpoolTemporaryFilesAreExclusiveInTheRunDirectory) {
    char a[1040], b[1040];
    ASSERT_EQ(Kurvex_open_tmp("PR", a), 1);
    ASSERT_EQ(Kurvex_open_tmp("PR", b), 1);
    char expected[1040];
    std::snprintf(expected, sizeof expected, "%s/Kurvex%05dPR", gryvane::run_tmp_dir(), int(getpid()));
    EXPECT_STREQ(a, expected);
    EXPECT_EQ(std::string(b), std::string(expected) + "01");
    struct stat st {};
    ASSERT_EQ(stat(a, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    unlink(a);
    unlink(b);
}

TEST_F(PrinterSettings, PrintDialogRulesSaveEachChoice) {
    plot_test::FakePlotView v;
    gryvane::set_plot_form_view(6, &v);
    std::snprintf(PRINT.bwCommand, sizeof PRINT.bwCommand, "lpr -Pbw");
    std::snprintf(PRINT.colorCommand, sizeof PRINT.colorCommand, "lpr -Pcolour");

    // Destination: which fields show, and the next free name with its suffix.
    write_file("print.eps", "old");
    // Mode 2 comes first: print.eps exists, so it yields print01.eps, and the rows after it show
    // the name returning to print.ps without the number.
    const struct {
        int mode;
        bool spooler, file, sizes;
        const char *name;
    } modes[] = {{2, false, true, false, "print01.eps"},
                 {0, true, false, true, "print.ps"},
                 {1, false, true, true, "print.ps"},
                 {3, false, false, false, "print.ps"}};
    for (const auto &m : modes) {
        Plot_mode_print(m.mode);
        EXPECT_EQ(PRINT.mode, m.mode);
        EXPECT_EQ(v.is_mapped("text15"), m.spooler) << m.mode;
        EXPECT_EQ(v.is_mapped("text16"), m.file) << m.mode;
        EXPECT_EQ(v.is_mapped("text13"), m.sizes) << m.mode;
        EXPECT_EQ(v.is_mapped("toggleButton11"), m.sizes) << m.mode;
        EXPECT_EQ(v.texts["text16"], m.name) << m.mode;
        // Every choice must reach the settings file at once, not at the time of printing.
        EXPECT_NE(read_file(settings("hdf_printers")).find("Mode                   " + std::to_string(m.mode)),
                  std::string::npos);
    }

    // Print type swaps the spooler command shown.
    Plot_printstyle(3);
    // Choices count from 1 while PRINT.type and post_sw count from 0, so choice 3 sets type 2 and
    // post_sw[2]. The text changes although mode 3, the last row above, hides the field.
    EXPECT_EQ(v.texts["text15"], "lpr -Pcolour");
    EXPECT_EQ(post_sw[2], 1);
    EXPECT_EQ(PRINT.type, 2);
    Plot_printstyle(2);
    EXPECT_EQ(v.texts["text15"], "lpr -Pbw");
    EXPECT_EQ(post_sw[1], 1);
    EXPECT_EQ(post_sw[2], 0);

    // Paper: custom fields shown and filled, then hidden by A3.
    Plot_paper(6);
    EXPECT_EQ(v.menus["menu12"], "Custom");
    EXPECT_TRUE(v.is_mapped("text70"));
    EXPECT_EQ(v.texts["text70"], "100.00");
    EXPECT_EQ(v.texts["text71"], "30.00");
    // Neither a negative number nor a word is accepted, and the stored 100 by 30 stays.
    v.texts["text70"] = "-4";
    v.texts["text71"] = "x";
    read_paper_custom_size();
    EXPECT_EQ(PAPER.customWidth, 100.0f);
    EXPECT_EQ(PAPER.customHeight, 30.0f);
    v.texts["text70"] = "40";
    read_paper_custom_size();
    // Custom paper is the current choice, so the new width applies to PAPER.width at once and is
    // saved to PaperSize as well.
    EXPECT_EQ(PAPER.width, 40.0f);
    EXPECT_EQ(read_file(settings("PaperSize")), "40.000000  30.000000");
    Plot_paper(2);
    EXPECT_FALSE(v.is_mapped("text70"));
    EXPECT_FALSE(v.is_mapped("label43"));
    EXPECT_FLOAT_EQ(PAPER.width, 29.7f);
    EXPECT_FLOAT_EQ(PAPER.height, 42.0f);
    EXPECT_EQ(PRINT.paper, 1);
    // Choices count from 1 here too, and one beyond the list falls back to A4.
    Plot_paper(9);
    EXPECT_EQ(PRINT.paper, 0);
    EXPECT_EQ(v.menus["menu12"], "A4");

    v.toggles["toggleButton10"] = true;
    Plot_rotate();
    EXPECT_EQ(ROTATE, 1);
    // Sums up the whole dialog run: type 1 from print style 2, paper 0 from the rejected choice,
    // landscape from the toggle, and mode 3 from the last row of the table.
    EXPECT_EQ(read_file(settings("hdf_printers")), rewritten("lpr -Pcolour", "lpr -Pbw", 1, 0, 1, 3));
    // SetUp does not touch ROTATE, so it is put back for the tests that follow.
    ROTATE = 0;
}

// Mode 3 must leave no out.ps behind, yet the print still saves the settings and shows the busy
// state once.
TEST_F(PrinterSettings, CommandFileDestinationWritesNothingButSavesSettings) {
    plot_test::FakePlotView v;
    gryvane::set_plot_form_view(6, &v);
    add_curve(1, 0);
    PRINT.mode = 3;
    v.texts["text16"] = "out.ps";
    Plot_start_print();
    EXPECT_FALSE(file_exists("out.ps"));
    EXPECT_TRUE(file_exists(settings("hdf_printers")));
    EXPECT_EQ(v.busyCount, 1);
}

// The number after NEW_SET is the count of points, not the slot: slots 4, 9 and 11 give 2, 3 and
// 0. An empty curve still gets its heading. Values have six significant digits, so 1234567 becomes
// 1.23457e+06.
TEST_F(PrinterSettings, ExtractBlocksInSlotOrder) {
    float x3[] = {0.00000015f, 1234567.0f, -8421.0f}, y3[] = {1, 2, 3};
    float x2[] = {5, 6}, y2[] = {7.5f, -8};
    fill_data(2, x2, y2, 2, 4, 0);
    fill_data(2, x3, y3, 3, 9, 0);
    fill_data(2, x2, y2, 0, 11, 0);
    GRAPH[2].shown[4] = 0;  // hidden curves are written too
    FILE *f = std::fopen("blocks", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(gryvane::write_extract_blocks(f, 2));
    std::fclose(f);
    EXPECT_EQ(read_file("blocks"),
              "NEW_SET 2\n5 7.5\n6 -8\nNEW_SET 3\n1.5e-07 1\n1.23457e+06 2\n-8421 3\nNEW_SET 0\n");
}

TEST_F(PrinterSettings, ExtractTakesTheNextFreeNameAndRefusesWhenNoneIsLeft) {
    windownum = 3;
    GRWIN = &GRAPH[3];
    add_curve(3, 0, 2);
    plot_test::FakePlotView v;
    gryvane::set_plot_form_view(7, &v);
    NODISPLAY = 1;  // messages on standard output
    gryvane_test::StdoutCapture out;
    v.texts["text42"] = "./ExtractDATA";
    // The same name three times over gives the plain file, then 01, then 02.
    for (int k = 0; k < 3; ++k) Plot_extract();
    v.texts["text42"] = "./no/such/dir/E";
    Plot_extract();
    std::fflush(stdout);
    NODISPLAY = 0;
    // TearDown clears form 6 but not form 7, and v ends with this test.
    gryvane::set_plot_form_view(7, nullptr);
    EXPECT_EQ(out.finish(),
              "Extract file name: ./ExtractDATA\nExtract file name: ./ExtractDATA01\n"
              "Extract file name: ./ExtractDATA02\nUnable to open file!\n");
    EXPECT_EQ(read_file("ExtractDATA01"), "NEW_SET 2\n0 0\n1 1\n");
}

}  // namespace
