// Plot-window records: start-up values, dash styles, font search order, moving a plot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "plot_fixture.h"

namespace {

using WindowRecords = PlotRecords;

// The start-up records are read without drawing anything, so a changed default shows up here
// first. The loop checks that every window record starts alike. The checks after it pick single
// entries where a table changes its pattern.
TEST_F(WindowRecords, StartUpValues) {
    EXPECT_EQ(windownum, 1);
    EXPECT_EQ(GRWIN, &GRAPH[1]);
    EXPECT_STREQ(Prog_Name, "Kurvex");
    EXPECT_STREQ(SIGNATURE, "(V.X.N. Computer Team)");  // the shell's value is kept
    for (const PlotWindowRecord &r : GRAPH) {
        EXPECT_STREQ(r.title, "ZELMAR");
        EXPECT_STREQ(r.xUnits, "X");
        EXPECT_STREQ(r.zUnits, "Z");
        // The start-up range is inverted, with the largest float in limits[0] and its negative in
        // limits[4], so an untouched record cannot be mistaken for one with a range of 0 to 0.
        EXPECT_EQ(r.limits[0], PLOT_FLT_MAX);
        EXPECT_EQ(r.limits[4], -PLOT_FLT_MAX);
        EXPECT_EQ(r.currentCurve, -1);
        EXPECT_EQ(r.pad, 1);
        EXPECT_EQ(r.frame, 1);
        EXPECT_EQ(r.axis[2].gridStyle, 10);
        EXPECT_EQ(r.axis[1].color, 3);
        EXPECT_EQ(r.scale[0].lastColor, 255);
        EXPECT_EQ(r.circ.circleLabelAngle, 45.0f);
        EXPECT_EQ(r.map.gfx.missing_value, PLOT_MISSING);
        EXPECT_EQ(r.map.gfx.level_curves[199], -1);
        EXPECT_EQ(r.map.contourAddings[4], -1);
        EXPECT_EQ(r.map.red[200], 200);
        EXPECT_EQ(r.kind[0], -1);
        EXPECT_EQ(r.objects[99].type, PLOT_FREE);
        EXPECT_EQ(r.legend.y, -0.06f);
    }
    const PlotWindowRecord &r = GRAPH[1];
    // Entries 15 and 16 straddle a wrap: colour and line style go from 15 back to 0, while the
    // marker style moves on from 2 to 3, so the two curves still differ.
    EXPECT_EQ(r.color[15], 15);
    EXPECT_EQ(r.markerStyle[15], 2);
    EXPECT_EQ(r.lineStyle[15], 15);
    EXPECT_EQ(r.color[16], 0);
    EXPECT_EQ(r.markerStyle[16], 3);
    EXPECT_EQ(r.lineStyle[16], 0);
    EXPECT_EQ(r.markerStyle[1], 1);
    EXPECT_EQ(page_patch[63].kind, PLOT_FREE);
    EXPECT_EQ(lineStyle[0].length, 0);  // solid on a colour screen
    EXPECT_EQ(lineStyle[6].length, 4);
}

TEST_F(WindowRecords, MonochromeScreenKeepsTheDottedStyle) {
    // The argument 1 ends up in depth and sets the monochrome flag of the records; window 7 stands
    // for those that are not current. Style 0 then has the two lengths 1 and 1, where a colour
    // screen has none.
    xplotsets_records(1);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(GRAPH[7].monochrome, 1);
    ASSERT_EQ(lineStyle[0].length, 2);
    EXPECT_EQ(lineStyle[0].dashes[0], 1);
    EXPECT_EQ(lineStyle[0].dashes[1], 1);
}

TEST(DashStyles, ProcessStyle) {
    char d[11];
    // Each character is one hexadecimal digit and gives one dash length, so C424 becomes 12, 4, 2,
    // 4. A character outside that range, as in 1G, makes the whole result 0 and not 1. The last
    // argument is the array size: with 11, fifteen digits yield ten lengths.
    EXPECT_EQ(ProcessStyle("C424", d, 11), 4);
    EXPECT_EQ(std::vector<int>(d, d + 4), (std::vector<int>{12, 4, 2, 4}));
    EXPECT_EQ(ProcessStyle("F313", d, 11), 4);
    EXPECT_EQ(d[0], 15);
    EXPECT_EQ(ProcessStyle("1G", d, 11), 0);
    EXPECT_EQ(ProcessStyle("123456789ABCDEF", d, 11), 10);  // at most 10 lengths
}

TEST(Pixels, ReversePixelSwapsOnlyBlackAndWhite) {
    black_pixel = 0;
    white_pixel = 0xffffff;
    unsigned long p = 0;
    // The swap compares with the globals black_pixel and white_pixel, so both must be set before
    // the call. 0 becomes 0xffffff and then 0 again, while 1234 matches neither and stays.
    ReversePixel(&p);
    EXPECT_EQ(p, 0xffffffUL);
    ReversePixel(&p);
    EXPECT_EQ(p, 0UL);
    p = 1234;
    ReversePixel(&p);
    EXPECT_EQ(p, 1234UL);
}

TEST(FontSearch, SizeVariantsInOrder) {
    std::vector<std::string> tried;
    char normal[] = "-*-*-medium-r-*-*-12-*-*-*-*-*-*-*";
    auto only10 = [&](const char *name) {
        tried.push_back(name);
        return std::strstr(name, "-10-") != nullptr;
    };
    // The search asks for 12, 11 and then 10, where the predicate accepts, hence three tries. The
    // accepted name is written back over the caller's text, which therefore has to be a writable
    // array.
    EXPECT_EQ(find_best_font_with(normal, 0, only10), 1);
    ASSERT_EQ(tried.size(), 3u);
    EXPECT_NE(tried[1].find("-11-"), std::string::npos);  // 11 before 10
    EXPECT_STREQ(normal, "-*-*-medium-r-*-*-10-*-*-*-*-*-*-*");

    tried.clear();
    char large[] = "-*-symbol-*-*-*-*-18-*-*-*-*-*-*-*";
    // With 1 as second argument the larger sizes come first: the name itself, sixteen sizes from
    // 19 to 34, then eight from 17 down to 10, which makes 25 tries. When all are refused the
    // result is 0.
    EXPECT_EQ(find_best_font_with(large, 1, [&](const char *n) {
                  tried.push_back(n);
                  return false;
              }),
              0);
    ASSERT_EQ(tried.size(), 25u);
    EXPECT_NE(tried[1].find("-19-"), std::string::npos);
    EXPECT_NE(tried[16].find("-34-"), std::string::npos);
    EXPECT_NE(tried[17].find("-17-"), std::string::npos);
    EXPECT_NE(tried[24].find("-10-"), std::string::npos);

    tried.clear();
    char variable[] = "variable";
    // A name without a size field has no variants to build, so it is tried once as it stands.
    EXPECT_EQ(find_best_font_with(variable, 0, [&](const char *n) {
                  tried.push_back(n);
                  return false;
              }),
              0);
    EXPECT_EQ(tried.size(), 1u);
}

TEST_F(WindowRecords, CopyGraphMovesTheWholePlot) {
    // Curves 0 and 4 leave a gap between them, so a move that stopped at the first unused entry
    // would bring only one curve to window 3.
    add_curve(2, 0);
    add_curve(2, 4);
    windownum = 2;
    GRWIN = &GRAPH[2];
    gra_draw_text(2, 0.1f, 0.2f, 0, 1, 3, 0, "note", 0);
    char list[] = "1 \"a\"";
    fillaxis(&GRAPH[2].axis[0], list);
    Copy_GRAPH(2, 3);
    EXPECT_EQ(get_plotwin_no(2), 0);
    EXPECT_EQ(GRAPH[2].objects[0].type, PLOT_FREE);
    EXPECT_EQ(GRAPH[2].axis[0].annotCount, 0);
    EXPECT_EQ(get_plotwin_no(3), 2);
    // The owner number inside the object has to be rewritten during the move, or the text would
    // still count as belonging to window 2.
    EXPECT_EQ(GRAPH[3].objects[0].owner, 3);
    EXPECT_STREQ(GRAPH[3].objects[0].text, "note");
    EXPECT_EQ(GRAPH[3].axis[0].annotCount, 1);
    clear_all_all(2);  // frees nothing that window 3 now owns
    clearaxis(&GRAPH[3].axis[0]);
    EXPECT_STREQ(GRAPH[3].objects[0].text, "note");
}

TEST_F(WindowRecords, PageAnnotationsAreCopiedWithTheirTexts) {
    PageAnnotation table[PAGE_ANNOTATIONS];
    // All entries are marked free first, as the local table starts uninitialised and cop_patch
    // would otherwise read random kinds and text pointers.
    for (PageAnnotation &p : table) p = PageAnnotation{PLOT_FREE, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0};
    char text[] = "Page";
    table[5].kind = 0;
    table[5].text = text;
    cop_patch(table);
    ASSERT_NE(page_patch[5].text, nullptr);
    // The page table must hold its own copy of the text, because the source here is a local array
    // that ends with the test. The second cop_patch runs over an entry already filled and must
    // leave the same text.
    EXPECT_NE(page_patch[5].text, text);
    EXPECT_STREQ(page_patch[5].text, "Page");
    cop_patch(table);
    EXPECT_STREQ(page_patch[5].text, "Page");
}

TEST_F(WindowRecords, WindowNumbersFromXWindows) {
    xplot_windows[2] = 0x400001;
    xplot_windows[5] = 0x400002;
    EXPECT_EQ(get_windownumNofind(0x400002), 5);
    EXPECT_EQ(get_windownumNofind(0x999), -1);
    // An id of 0 is answered with -1 like an unknown one and is not taken for a window.
    EXPECT_EQ(get_windownumNofind(0), -1);
    // Entries 2 and 5 are taken, so the lowest free number is 1, and two windows are counted.
    EXPECT_EQ(new_windownum(), 1);
    EXPECT_EQ(nr_windownum(), 2);
    // An unknown X window leaves the current number alone; a known one changes windownum and GRWIN
    // together, which have to stay in step.
    set_windownum(0x999);
    EXPECT_EQ(windownum, 1);
    set_windownum(0x400002);
    EXPECT_EQ(windownum, 5);
    EXPECT_EQ(GRWIN, &GRAPH[5]);
}

}  // namespace
