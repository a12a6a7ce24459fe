// PostScript device: the sampler documents rendered by ghostscript, probed pixels, and
// the exact texts of header, prologue, state caching, images and trailer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "plot/plot.h"
#include "support/child.h"
#include "support/test_env.h"
#include "plot/ps_render.h"

using gryvane_test::ChildOptions;
using gryvane_test::read_file;
using gryvane_test::run_child;
using gryvane_test::tmp_dir;
using plot_test::gs;
using plot_test::Raster;
using plot_test::raster;
using plot_test::renders_cleanly;

namespace {

// These three stand in for the clock, the login name and the host name, so the header lines of a
// document can be compared as exact text.
time_t fixed_now() { return 1700000000; }  // Tue Nov 14 22:13:20 2023 UTC
const char *fixed_login() { return "tester"; }
const char *fixed_host() { return "testhost"; }

constexpr int PLOT_W = 190000, PLOT_H = 150000;  // micrometres
constexpr double PAGE_W = 595, PAGE_H = 842;     // A4 in points

// Fixture for the PostScript device, which is steered largely by globals. SetUp gives them a known
// state, document() writes one complete file around a drawing body, and the tests then either
// compare its text or render it with ghostscript and probe pixels. Bodies call the ps functions
// directly with a null state; psEnd gets the state that psInit left in dev_.
class PsDevice : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        // Needed after changing TZ, so that the date in the header is worked out in UTC.
        tzset();
        saved_ = gryvane::ps_header_source;
        gryvane::ps_header_source = {fixed_now, fixed_login, fixed_host};
        EPS = ROTATE = SQUARE = PLOT_SETTING = PLOT_SETTING_CLOSE = DRAW_PAGE_ANNOT = 0;
        // Tests that write a second document set this to 1 again first.
        PLOT_SETTING_OPEN = 1;
        // 2 gives colour output and 1 gives greys.
        TYPE_PS = 2;
        for (int i = 0; i < PLOT_COLOR_CODES; ++i) pixcolor[i] = pixcolordef[i];
        for (PageAnnotation &a : page_patch) a = PageAnnotation{PLOT_FREE, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0};
        std::snprintf(SIGNATURE, sizeof SIGNATURE, "%s", "");
        Main_Logo = {0, 1.0f, 2.7f, 0.14f, 0.14f};
        Main_Logo_FILE = nullptr;
        PAPER.width = 21.0f;
        PAPER.height = 29.7f;
        ps_init_limit();
    }
    void TearDown() override {
        gryvane::ps_header_source = saved_;
        for (PageAnnotation &a : page_patch) a = PageAnnotation{PLOT_FREE, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0};
        EPS = ROTATE = 0;
        PLOT_SETTING_OPEN = 1;
        TYPE_PS = 2;
        Main_Logo_FILE = nullptr;
    }

    // Runs `body` between psInit and psEnd on a new file; returns its text.
    template <class Body>
    std::string document(const std::string &name, Body body, int copies = 0) {
        // Kept in a member so that tests can hand the finished file to the renderer after
        // document() returns.
        path_ = tmp_dir() + "/" + name;
        FILE *f = std::fopen(path_.c_str(), "w");
        EXPECT_NE(f, nullptr);
        char error[2048] = "";
        EXPECT_EQ(psInit(f, PLOT_W, PLOT_H, "Times-Bold-iso", 17.1, "Times-Roman-iso", 10.2, &dev_,
                         error, 1),
                  1);
        body();
        psEnd(dev_.userState, copies);
        // The close comes before the read, since text still in the stdio buffer would be missing
        // from the result.
        std::fclose(f);
        return read_file(path_);
    }

    // Pixel of a device point on the whole-page portrait document (centred on the page).
    int px(int x) const { return int((PAGE_W - widthPt()) / 2 + x * 0.06); }
    // Device y counts down from the top of the plot, PostScript up from the bottom of the page,
    // and the raster down again, so y is flipped twice. One unit is 0.06 point, or 1200 to the
    // inch. For y = 0 with a plot height of 7087 units the point is 208.40 + 425.22 = 633.62, and
    // the pixel row is 842 - 633.62, cut to 208.
    int py(int y) const {
        double yPt = (PAGE_H - heightPt()) / 2 + (dev_.areaHeight - y) * 0.06;
        return int(PAGE_H - yPt);
    }
    static double widthPt() { return PLOT_W / 25400.0 * 72; }
    static double heightPt() { return PLOT_H / 25400.0 * 72; }

    // Runs the markup through filt, which writes the coded form that psText draws from. Callers
    // pass data() of the returned temporary, which lives until the end of the statement and so
    // outlasts the psText call.
    static std::vector<char> converted(const char *text) {
        std::vector<char> out(std::strlen(text) * 2 + 4);
        filt(text, out.data());
        return out;
    }

    // Everything of the sampler drawn on one page.
    void sampler_body() {
        static uint16_t red[256], green[256], blue[256];
        // Entry i becomes (i, 255 - i, i / 2), so entries 1 and 2 are (1, 254, 0) and (2, 253, 1),
        // the colours probed later.
        for (int i = 0; i < 256; ++i) {
            red[i] = uint16_t(0xAB00 | i);           // only the low byte counts
            green[i] = uint16_t(0x1200 | (255 - i));
            blue[i] = uint16_t(0x3400 | (i / 2));
        }
        red[5] = 0x7700;  // palette entry 5: (0, 128, 255)
        green[5] = 0x0080;
        blue[5] = 0xFFFF;
        std::vector<unsigned char> row(600, 5);
        psImag(nullptr, 1000, 1000, 600, 1, 6000, 300, row.data(), red, green, blue, 0, nullptr, 0, 1);
        // Two rows of three cells, 1 1 2 over 2 258 258, each cell 1000 by 300 units from (1000,
        // 2000). Values from 256 up are graphic colours, so 258 is colour 2. The probe at (2500,
        // 2450) falls in the middle cell of the lower row and must find red.
        uint16_t three[6] = {1, 1, 2, 2, 258, 258};
        psImag(nullptr, 1000, 2000, 3, 2, 3000, 600, three, red, green, blue, 0, nullptr, 0, 2);
        ps_scale();
        DeviceSegment red_line = {500, 3000, 8000, 3000};
        psSeg(nullptr, 1, &red_line, 3, 2, 0, 0, 1);
        // Eight dash codes in three widths make 24 lines, 60 units apart from y = 3360 to 4740,
        // which keeps them clear of the red line at 3000 and the markers at 5200.
        for (int d = 0; d <= 7; ++d)
            for (int w = 1; w <= 3; ++w) {
                int y = 3300 + (d * 3 + w) * 60;
                DeviceSegment s = {500, y, 8000, y};
                psSeg(nullptr, 1, &s, w, 2, d, 1 + d % 4, 0);
            }
        for (int k = 0; k <= 15; ++k) psDot(nullptr, 500 + k * 500, 5200, 2, k == 15 ? 27 : k, 3, 3);
        // All nine justification codes place their J against one point, which the dot drawn next
        // marks.
        for (int j = 0; j <= 8; ++j) psText(nullptr, 4500, 6000, "J", j, 0, 0.0, 1.0, 1.0, 3);
        psDot(nullptr, 4500, 6000, 1, 0, 4, 1);
        psText(nullptr, 500, 6500, converted("x^2").data(), 8, 1, 0.0, 1.0, 1.0, 3);
        psText(nullptr, 2500, 6500, converted("x^{a}_{b}").data(), 8, 0, 0.0, 1.0, 1.0, 3);
        psText(nullptr, 4500, 6500, converted("$a").data(), 8, 0, 0.0, 1.0, 1.0, 3);
        psText(nullptr, 6500, 6500, converted("\\'e").data(), 8, 0, 30.0, 1.0, 1.0, 3);
        // Lies over the one-colour image row, which spans y 1000 to 1300. It must come after the
        // image, or the image would cover the box that the white probe looks for.
        psText(nullptr, 1300, 1150, "(a)b", 1, 5, 0.0, 1.0, 1.0, 3);
        // Static because page_patch keeps the pointers after this function has returned, until
        // TearDown frees the slots.
        static char t0[] = "Page text", t1[] = "";
        page_patch[0] = {0, 6, 0, 0.5f, 1, t0, 2.0f, 20.0f, 0, 0, 0};
        page_patch[1] = {1, 1, 2, 0.05f, 0, t1, 2.0f, 21.0f, 6.0f, 23.0f, 0};
        page_patch[2] = {2, 4, 7, 0.1f, 0, t1, 7.0f, 21.0f, 11.0f, 23.0f, 15.0f};
        page_patch[3] = {3, 0, 0, 0.2f, 0, t1, 12.0f, 21.0f, 14.0f, 23.0f, 0};
        // Slot 4 is left free on purpose of the layout here: the drawing has to pass over a gap to
        // reach slot 5.
        page_patch[5] = {3, 3, 0, 0.5f, 0, t1, 12.0f, 24.0f, 14.0f, 25.0f, 0};
        PageDrawAnnotations(1);
    }

    // The real header source, put back by TearDown.
    gryvane::PsHeaderSource saved_;
    OutputDevice dev_{};
    std::string path_;
};

bool contains(const std::string &text, const std::string &piece) {
    return text.find(piece) != std::string::npos;
}

TEST_F(PsDevice, SamplerRendersAndProbes) {
    std::snprintf(SIGNATURE, sizeof SIGNATURE, "%s", "Signed (test)");
    Main_Logo.enabled = 1;
    std::string ps = document("sampler.ps", [&] { sampler_body(); }, 2);
    renders_cleanly(path_);
    Raster r = raster(path_, "sampler.png");
    // px() and py() assume one pixel to the point, so the probes make sense only at this width.
    ASSERT_EQ(r.width, 595);
    // The code-0 segment is red along its path.
    for (int x = 600; x <= 7900; x += 250) EXPECT_TRUE(r.is(px(x), py(3000), 255, 0, 0)) << x;
    // The one-colour image row is its palette colour over its whole width, away from the
    // boxed text; around the boxed text there is white.
    int band = py(1150);
    // Starts well to the right of the text at 1300 and stops just short of the image's right edge
    // at 7000.
    for (int x = 3000; x < 6950; x += 50) EXPECT_TRUE(r.is(px(x), band, 0, 128, 255)) << x;
    EXPECT_TRUE(r.is(px(1020), band, 0, 128, 255));
    int white = 0;
    // Looks at 30 by 7 pixels from the start of the text. The letters cover part of them, so the
    // test asks for more than 10 white ones rather than for all.
    for (int x = px(1300); x < px(1300) + 30; ++x)
        for (int y = band - 3; y <= band + 3; ++y) white += r.is(x, y, 255, 255, 255);
    EXPECT_GT(white, 10);
    // The three-colour image: index 1, index 2 and graphic colour 2 (red).
    EXPECT_TRUE(r.is(px(1500), py(2150), 1, 254, 0));
    EXPECT_TRUE(r.is(px(3500), py(2150), 2, 253, 1));
    EXPECT_TRUE(r.is(px(2500), py(2450), 255, 0, 0));
}

// The box in the header must enclose all the ink that the rendered page shows.
TEST_F(PsDevice, EpsRendersInsideItsBoundingBox) {
    EPS = 1;
    // Cutting to whole points and adding 1 rounds the size up, to 539 by 426.
    psLimit_init(0, 0, int(widthPt()) + 1, int(heightPt()) + 1);
    std::string eps = document("sampler.eps", [&] { sampler_body(); });
    renders_cleanly(path_);
    EXPECT_EQ(eps.rfind("%!PS-Adobe-2.0 EPSF-2.0\n", 0), 0u);
    EXPECT_TRUE(contains(eps, "end cleartomark restore\n"));
    EXPECT_FALSE(contains(eps, "showpage"));
    int x0, y0, x1, y1;
    size_t at = eps.find("%%BoundingBox: ");
    ASSERT_NE(at, std::string::npos);
    // Each pair of percent signs in the format matches one, so four of them read the two that
    // start the comment.
    ASSERT_EQ(std::sscanf(eps.c_str() + at, "%%%%BoundingBox: %d %d %d %d", &x0, &y0, &x1, &y1), 4);
    plot_test::InkBox ink;
    std::string report;
    ASSERT_TRUE(plot_test::ink_box(path_, &ink, &report)) << report;
    const int a = ink.x0, b = ink.y0, c = ink.x1, d = ink.y1;
    EXPECT_GE(a, x0);
    EXPECT_GE(b, y0);
    EXPECT_LE(c, x1);
    EXPECT_LE(d, y1);
    // An empty page could pass the four comparisons above; this one demands ink with some width.
    EXPECT_GT(c, a);
}

TEST_F(PsDevice, GreyPageHasOnlyGreys) {
    TYPE_PS = 1;
    Main_Logo.enabled = 1;
    std::string ps = document("grey.ps", [&] { sampler_body(); });
    renders_cleanly(path_);
    // Palette entries are written as three equal bytes each, so the image is grey as well as the
    // lines.
    EXPECT_TRUE(contains(ps, "ffffff 010101 020202 "));
    // The search starts at the main body, so colour operators in the prologue do not count.
    EXPECT_FALSE(contains(ps.substr(ps.find("Main body")), "setrgbcolor\n"));
    Raster r = raster(path_, "grey.png");
    long coloured = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const unsigned char *p = r.at(x, y);
            // A pixel is grey when its three channels are equal, and a single other one on the
            // page fails the test.
            coloured += !(p[0] == p[1] && p[1] == p[2]);
        }
    EXPECT_EQ(coloured, 0);
}

// An empty body leaves just what psInit and psEnd write. The first five lines are compared in full
// and in order, the prologue by pieces.
TEST_F(PsDevice, HeaderAndPrologueTexts) {
    std::string ps = document("head.ps", [] {});
    std::istringstream in(ps);
    std::string l1, l2, l3, l4, l5;
    std::getline(in, l1);
    std::getline(in, l2);
    std::getline(in, l3);
    std::getline(in, l4);
    std::getline(in, l5);
    EXPECT_EQ(l1, "%!PS-Adobe-2.0");
    EXPECT_EQ(l2, "%%Title:   Kurvex Version 12.50 (07/17/2006)");
    EXPECT_EQ(l3, "%%Creator: V.X.N. Computer Team");
    EXPECT_EQ(l4, "%%CreationDate:: Tue Nov 14 22:13:20 2023");
    EXPECT_EQ(l5, "%%For: tester  Host: testhost");
    for (const char *snippet : {
             "\n /cm { 28.346457 mul } def\n", "/ro {rotate} def\n",
             "\n /Times-Bold /Times-Bold-iso isovec ReEncode \n",
             "\n/Bookman-Light /Bookman-Light-iso isovec ReEncode \n",
             "\n/Times-Roman /Times-Roman-iso isovec ReEncode \n",
             " /l {lineto} def\n  /m {moveto} def\n  /n {newpath} def\n  /s {stroke} def\n  /FillShow",
             "8#351 /eacute", "8#255 /endash", "8#220 /dotlessi", "8#214 /caron",
             "\n/m0 {/size exch def /y exch def /x exch def\n",
             "\n/m14 {/size exch def /y exch def /x exch def\nnewpath x y size 0 360 arc fill} def\n",
             "\n/X-CENTER-PLOT 1 def\n", "%\n% Main body begins here\n%\n",
             "% Determine whether rotation is required\n538.583 page-width gt\n{ \n"}) {
        EXPECT_TRUE(contains(ps, snippet)) << snippet;
    }
    for (int m = 0; m <= 14; ++m)
        EXPECT_EQ(contains(ps, "\n/m" + std::to_string(m) + " {"), m != 2) << m;
    EXPECT_TRUE(contains(ps, "\nshowpage\n"));
    // With a copy count of 0 the document does not mention copies; 3 puts the definition directly
    // before showpage.
    EXPECT_FALSE(contains(ps, "/#copies"));
    PLOT_SETTING_OPEN = 1;
    EXPECT_TRUE(contains(document("copies.ps", [] {}, 3), "\n/#copies 3 def\nshowpage\n"));
}

// The device remembers the colour, width and dash it wrote last and writes them again only on a
// change. The calls below step through repeats and changes, so the order of the output proves what
// was remembered.
TEST_F(PsDevice, DashesColoursAndWidthsWrittenOnChange) {
    std::string ps = document("dash.ps", [] {
        DeviceSegment s = {0, 0, 100, 0};
        psSeg(nullptr, 1, &s, 1, 2, 1, 0, 0);
        psSeg(nullptr, 1, &s, 1, 2, 1, 0, 0);   // nothing changes: path only
        psSeg(nullptr, 1, &s, 1, 0, 0, 0, 0);   // axis line: clears the dash
        psSeg(nullptr, 1, &s, 1, 2, 1, 0, 0);   // dashed again
        psSeg(nullptr, 1, &s, 2, 2, 4, 0, 0);
        psSeg(nullptr, 1, &s, 2, 2, 7, 0, 0);
        psSeg(nullptr, 1, &s, 2, 2, 12, 0, 0);  // above 7 draws as 7: unchanged
    });
    size_t body = ps.find("% Main body begins here");
    std::string b = ps.substr(body);
    // Width 1 is written as 4 for a data line but as 2 for the axis line, which also clears the
    // dash. The next dashed line must therefore bring back both width and dash, though it equals
    // the first two.
    EXPECT_TRUE(contains(b, "  1.000 0.000 0.000 setrgbcolor\n4 setlinewidth  \n   0 setlinejoin\n[25] 0 setdash\n"
                            "n  0 7087 m  100 7087 l s\nn  0 7087 m  100 7087 l s\n"
                            "[] 0 setdash  \n2 setlinewidth  \n   0 setlinejoin\nn  0 7087 m  100 7087 l s\n"
                            "4 setlinewidth  \n   0 setlinejoin\n[25] 0 setdash\n"))
        << b;
    // Dash code 1 gives a pattern of 25 and code 4 one of 100.
    EXPECT_TRUE(contains(b, "8 setlinewidth  \n   0 setlinejoin\n[100] 0 setdash\n"));
    // The closing "n " is the start of the next path: code 12 follows code 7 without a new dash
    // line.
    EXPECT_TRUE(contains(b, "[350 43.75 21.875 43.75] 0 setdash\nn  0 7087 m  100 7087 l s\nn "));
    // First and last match are the same place, so the colour is set exactly once for all the
    // calls.
    EXPECT_EQ(b.find("setrgbcolor"), b.rfind("setrgbcolor"));
}

// A segment that begins where the last one ended goes on with l; the gap from x = 20 to x = 30
// starts again with m. Heights are subtracted from 7087, so y = 10 becomes 7077.
TEST_F(PsDevice, PathBreaksAndFlipsY) {
    std::string ps = document("path.ps", [] {
        DeviceSegment s[4] = {{0, 0, 10, 10}, {10, 10, 20, 0}, {30, 0, 40, 10}, {40, 10, 50, 0}};
        psSeg(nullptr, 4, s, 1, 0, 0, 3, 0);
    });
    EXPECT_TRUE(contains(ps, "n  0 7087 m  10 7077 l 20 7087 l 30 7087 m 40 7077 l \n50 7087 l s\n")) << ps;
}

TEST_F(PsDevice, MarkersAndDots) {
    std::string ps = document("marks.ps", [] {
        psDot(nullptr, 10, 0, 2, 0, 3, 3);
        psDot(nullptr, 10, 0, 2, 27, 3, 3);
        psDot(nullptr, 10, 0, 2, 15, 3, 3);
        psDot(nullptr, 10, 0, 2, 1, 3, 3);
        psDot(nullptr, 10, 0, 2, -1, 3, 3);
        psDot(nullptr, 10, 0, 2, 7, 3, 2);
        psDot(nullptr, 10, 0, 0, 0, 3, 3);
    });
    std::string b = ps.substr(ps.find("% Main body begins here"));
    EXPECT_TRUE(contains(b, "8 setlinewidth \n10 7087 36 m14\n10 7087 8 m1\n10 7087 24 m1\n\n10 7087 24 m7\n10 7087 8 m1\n"))
        << b;
    // Type 0 is asked for twice, yet the body must hold no call of m0.
    EXPECT_FALSE(contains(b, " m0\n"));
}

// Covers the boxed style, a superscript, an accent, and style 3, which draws nothing.
TEST_F(PsDevice, TextsFontsBoxesAndMarkup) {
    std::string ps = document("text.ps", [] {
        psText(nullptr, 100, 0, "(a)b", 1, 5, 0.0, 1.0, 1.0, 3);
        psText(nullptr, 100, 0, "(a)b", 1, 5, 0.0, 1.0, 1.0, 3);
        psText(nullptr, 100, 0, converted("x^2").data(), 8, 0, 0.0, 1.0, 1.0, 3);
        psText(nullptr, 100, 0, "\\'e", 0, 0, 0.0, 1.0, 1.0, 3);
        psText(nullptr, 100, 0, "skip", 0, 3, 0.0, 1.0, 1.0, 3);
    });
    std::string b = ps.substr(ps.find("% Main body begins here"));
    // The parentheses are escaped because they delimit PostScript strings.
    EXPECT_TRUE(contains(b, "/Times-Roman-iso ff [128 0 0 150 0 0] mf sf\n150 choose-font\n"
                            "/strundef /str (\\(a\\)b) def\n   100  7087  m  \n FillShow\n"
                            "  0.000 0.000 0.000 setrgbcolor\n(\\(a\\)b) 100 7087 1 just-string\n"
                            "   100  7087  m  \n"))
        << b;
    // The second boxed text is the same as the first, so its string is defined once and used
    // again.
    EXPECT_EQ(b.find("/strundef"), b.rfind("/strundef"));
    // The whole text without its markup, x2, goes first to find the starting point, and the pieces
    // are shown after it. The superscript goes up 80 and down 79, and the size runs from 200 to
    // 130 and back to 199, so this text also pins down the rounding.
    EXPECT_TRUE(contains(b, "/Times-Roman-iso ff [170 0 0 200 0 0] mf sf\n200 choose-font\n"
                            "(x2) 100 7087 8 just-string-cent\n(x) show  0 80 r \n"
                            "/Times-Roman-iso ff [102 0 0 130 0 0] mf sf\n(2) show \n"
                            "/Times-Roman-iso ff [170 0 0 199 0 0] mf sf\n 0 -79 r \n"))
        << b;
    // The accent is turned into octal 351, the code that the prologue names eacute.
    EXPECT_TRUE(contains(b, "(\\351) 100 7087 0 just-string\n"));
    EXPECT_FALSE(contains(b, "skip"));
}

TEST_F(PsDevice, TooManyGroupsReportedAndDrawn) {
    // 52 group openings that are never closed bring exactly two messages, and the x behind them
    // must still be drawn in a file that renders.
    std::string text(52, '\x02');
    text += "x";
    testing::internal::CaptureStdout();
    std::string ps = document("deep.ps", [&] { psText(nullptr, 0, 0, text.c_str(), 8, 0, 0.0, 1.0, 1.0, 3); });
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "Too much braces\nToo much braces\n");
    EXPECT_TRUE(contains(ps, "(x) show"));
    renders_cleanly(path_);
}

TEST_F(PsDevice, ImageRunsAndPalettes) {
    std::string ps = document("runs.ps", [] {
        uint16_t red[256] = {}, green[256] = {}, blue[256] = {};
        std::vector<unsigned char> pic(600, 9);
        psImag(nullptr, 0, 0, 600, 1, 600, 60, pic.data(), red, green, blue, 0, nullptr, 0, 0);
    });
    // Each run is a count less one, then the value, and holds at most 256 pixels. The 600 pixels
    // of value 9 split into 256, 256 and 88, written as ff, ff and 57.
    EXPECT_TRUE(contains(ps, "drawcolorimage\nff09ff095709\n pop pop setmatrix\n \ngrestore \n")) << ps;
    EXPECT_TRUE(contains(ps, "  600 1 8 \n  [600 0 0 -1 0 1]\n"));
    // In points the image is 36 by 3.6 and its lower edge lies at (7087 - 60) * 0.06 = 421.62;
    // both are cut to whole numbers.
    EXPECT_TRUE(contains(ps, " 0 421 translate\n 36 3 scale\n"));
    // Graphic colours go to the lowest unused palette entries; with every entry used the
    // two closest entries are merged first.
    uint16_t pic[4] = {0, 1, 256 + 2, 256 + 40};
    unsigned char r[256] = {}, g[256] = {}, b[256] = {}, idx[4];
    color_scale_analyze(4, pic, r, g, b, idx);
    EXPECT_EQ(idx[3], 2);  // beyond code 15: graphic colour 0, placed first
    EXPECT_EQ(r[2], 0);
    EXPECT_EQ(idx[2], 3);
    EXPECT_EQ(r[3], 255);
    // Uses each of the 256 palette entries once and adds one graphic colour, so no entry is free
    // for it.
    std::vector<uint16_t> full(257);
    for (int i = 0; i < 256; ++i) {
        full[i] = uint16_t(i);
        r[i] = (unsigned char)i;
        g[i] = b[i] = 0;
    }
    // Neighbouring entries differ by one in red, so making these two equal leaves no doubt about
    // which pair is merged.
    r[201] = 200;  // 200 and 201 are the closest pair
    full[256] = 256 + 6;  // blue
    unsigned char idx2[257];
    color_scale_analyze(257, full.data(), r, g, b, idx2);
    // Pixels of entry 201 move to 200, and the freed entry 201 takes the blue.
    EXPECT_EQ(idx2[256], 201);
    EXPECT_EQ(idx2[201], 200);
    EXPECT_EQ(b[201], 255);
    EXPECT_EQ(r[201], 0);
}

TEST_F(PsDevice, EpsBoundingBoxWidenedByLabels) {
    EPS = 1;
    psLimit_init(0, 0, 500, 400);
    psLimit(110, 0, 0, 0, 0, 100, 0, 500, 400);
    // The left edge moves out from 0 to 100 - 110 = -10.
    EXPECT_EQ(bb_lim.x0, -10);
    std::string eps = document("left.eps", [] {});
    // The box line keeps room for a wider box written over it at the end.
    EXPECT_TRUE(contains(eps, "\n%%For: tester  Host: testhost\n%%BoundingBox: -10 0 510 400 "))
        << eps.substr(0, 400);
    const size_t box = eps.find("%%BoundingBox:");
    // The line has a fixed length of 59 characters, so putting in other numbers does not shift the
    // text after it.
    EXPECT_EQ(eps.find('\n', box) - box, 59u);
    EXPECT_EQ(eps.compare(eps.find('\n', box), 15, "\n%%EndComments\n"), 0);
}

// A logo file is copied into the document if it is EPS; otherwise it is left out and reported by
// name.
TEST_F(PsDevice, LogoFileMustBeEps) {
    Main_Logo.enabled = 1;
    std::string good = tmp_dir() + "/logo.eps";
    gryvane_test::write_file(good, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n0 0 10 10 rectfill\nshowpage\n");
    std::string bad = tmp_dir() + "/logo.txt";
    gryvane_test::write_file(bad, "(not eps) print\n");
    // Main_Logo_FILE takes a writable, terminated string, so the path is copied into a buffer that
    // lives until the document is written.
    std::vector<char> name(good.begin(), good.end());
    name.push_back('\0');
    Main_Logo_FILE = name.data();
    std::string ps = document("logo.ps", [] {});
    // Inside the logo showpage does nothing, as the logo's own one would otherwise eject the page
    // before the plot was finished. The restore after the logo brings the real one back.
    EXPECT_TRUE(contains(ps, "/showpage { } def\n%%BeginDocument: " + good +
                                 "\n%!PS-Adobe-3.0 EPSF-3.0\n"));
    EXPECT_TRUE(contains(ps, "showpage\n%%EndDocument\nGryvaneLogoState restore\n"));
    renders_cleanly(path_);
    std::vector<char> badName(bad.begin(), bad.end());
    badName.push_back('\0');
    Main_Logo_FILE = badName.data();
    PLOT_SETTING_OPEN = 1;
    testing::internal::CaptureStdout();
    std::string ps2 = document("logo2.ps", [] {});
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(contains(ps2, "not eps"));
    EXPECT_TRUE(contains(said, "Logo file is not an EPS file: " + bad)) << said;
}

TEST(HardcopyDevices, TableAfterStartup) {
    // Fills the table with HPGL at index 0 and PostScript at index 1. Strings are compared by
    // content, since the table holds copies.
    STR_hard_devices();
    EXPECT_EQ(hard_count, 2);
    const HardcopyDevice &ps = hard_devices[1];
    EXPECT_EQ(ps.init, &psInit);
    EXPECT_STREQ(ps.name, "Postscript");
    EXPECT_STREQ(ps.spooler, "lpr -P%s");
    EXPECT_STREQ(ps.defaultFile, "zentil.ps");
    EXPECT_STREQ(ps.defaultPrinter, "lps40");
    EXPECT_FLOAT_EQ(ps.maxDimension, 19.0f);
    EXPECT_STREQ(ps.titleFont, "Times-Bold-iso");
    EXPECT_FLOAT_EQ(ps.titleSize, 17.1f);
    EXPECT_STREQ(ps.axisFont, "Times-Roman-iso");
    EXPECT_FLOAT_EQ(ps.axisSize, 10.2f);
    const HardcopyDevice &hp = hard_devices[0];
    EXPECT_STREQ(hp.name, "HPGL");
    EXPECT_EQ(hp.init, &hpglInit);
    EXPECT_STREQ(hp.defaultFile, "zentil.hpgl");
    EXPECT_STREQ(hp.defaultPrinter, "paper");
    EXPECT_FLOAT_EQ(hp.maxDimension, 27.5f);
    STR_hard_devices();  // again: the copies are replaced, not duplicated
    EXPECT_STREQ(hard_devices[1].name, "Postscript");
}

// Here the drawing calls go through the pointers that hpglInit puts in the device, with its state
// as the first argument.
TEST(HpglDevice, CommandsAndDefaults) {
    std::string path = tmp_dir() + "/plot.hpgl";
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    OutputDevice d{};
    char error[64] = "";
    ASSERT_EQ(hpglInit(f, 300000, 200000, "1", 14.0, "1", 12.0, &d, error, 0), 1);
    EXPECT_EQ(d.areaWidth, 10000);
    EXPECT_EQ(d.areaHeight, 7200);
    EXPECT_EQ(d.axisCharWidth, 254);
    EXPECT_EQ(d.maxSegments, 1000000);
    DeviceSegment s = {0, 0, 100, 0};
    d.segOp(d.userState, 1, &s, 1, 0, 0, 0, 0);
    // The calls up to the end of this capture ask for colours, styles and types out of range; they
    // must be reported and still produce output.
    testing::internal::CaptureStderr();
    d.segOp(d.userState, 1, &s, 1, 2, 0, 12, 0);
    d.segOp(d.userState, 1, &s, 1, 2, 0, 13, 0);
    // The literal is split because B is a hexadecimal digit and would otherwise be read as part of
    // the escape.
    d.textOp(d.userState, 10, 10, "A\x03" "B", 9, 3, 0, 1, 1, 0);
    d.dotOp(d.userState, 0, 0, 2, 9, 1, 1);
    std::string said = testing::internal::GetCapturedStderr();
    DeviceSegment wide = {0, 0, 100, 0};
    d.segOp(d.userState, 1, &wide, 4, 1, 0, 0, 0);
    d.endOp(d.userState, 0);
    std::fclose(f);
    std::string out = read_file(path);
    // The window starts at (80, 320) and adds the area of 10000 by 7200, which gives 10080 and
    // 7520.
    EXPECT_EQ(out.rfind("PG;IN;\nDI1,0;\nIW80,320,10080,7520;\n", 0), 0u);
    // Device y = 0 is the upper edge at 7520, and x = 100 becomes 180 with the left offset.
    EXPECT_TRUE(contains(out, "SP1;LT;PU;PA80,7520;\nPD;PA180,7520;\nPU;"));
    EXPECT_TRUE(contains(out, "SP7;LT;PU;PA80,7520;\n"));  // colour 12 drew with pen of 4
    // Character 3 ends an HPGL label, so the one inside the text becomes a blank and just the
    // closing one remains.
    EXPECT_TRUE(contains(out, "LO5;LBA B\x03;"));
    EXPECT_TRUE(contains(out, "SP4;LT;CS5;LO4;SI0.15;SMK;PR0,0;SM;CS;\n"));
    // A line of width 4 is drawn as a filled polygon that reaches 2 units to each side of 7520.
    EXPECT_TRUE(contains(out, "PU;PA80,7518;PM0;PD,PA80,7522;PA180,7522;PA180,7518;\nPM2;FP;EP;PU;"));
    EXPECT_TRUE(contains(out, "SP;PG;IN;\n"));
    // The text call gives two messages, one for its style and one for its justification.
    EXPECT_EQ(said,
              "out of range line color 12 in hpglLine\n"
              "bad text style 3 in hpglText\n"
              "bad justification type 9 in hpglText\n"
              "unknown marker type 9 in hpglDot\n");
}

}  // namespace

TEST_F(PsDevice, PagePlacementHelpers) {
    // Paper_set: the frame's place grows by the layout margins and moves back by them.
    float saved[4];
    // SetUp does not reset Paper_pos, so the old place is kept and put back after the cases.
    std::memcpy(saved, Paper_pos, sizeof saved);
    // Margins are fractions of a 512-unit layout: 70 on the left and 60 along y. With scaling the
    // width 10 grows to 10 * 512 / 432 = 11.85, and x becomes 2 - 1.62 = 0.38. Flipping measures y
    // from the other edge of the 29.7 sheet, 29.7 - 2.0625 - 8 = 19.64. Swapping exchanges x and
    // y, applies no margins and sets ROTATE to 1, or to 2 if rotation is asked for too.
    struct Case {
        int rotate, scale, swap, flip;
        float x, y, w, h;
        int rotated;
    } cases[] = {
        {0, 1, 0, 0, 2 - 10 * 512.0f / 432 * 70 / 512, 3 - 8 * 512.0f / 382 * 60 / 512,
         10 * 512.0f / 432, 8 * 512.0f / 382, 0},
        {0, 0, 0, 1, 2 - 10 * 70.0f / 512, 29.7f - (3 - 8 * 60.0f / 512) - 8, 10, 8, 0},
        {0, 0, 1, 0, 3, 2, 10, 8, 1},
        {1, 0, 1, 0, 3, 2, 10, 8, 2},
    };
    for (const Case &c : cases) {
        Paper_pos[0] = 2;
        Paper_pos[1] = 3;
        Paper_pos[2] = 10;
        Paper_pos[3] = 8;
        // Paper_set writes ROTATE, so every case starts from 0.
        ROTATE = 0;
        Paper_set(c.rotate, c.scale, c.swap, c.flip);
        EXPECT_NEAR(Paper_pos[0], c.x, 1e-4) << c.scale << c.swap << c.flip;
        EXPECT_NEAR(Paper_pos[1], c.y, 1e-4) << c.scale << c.swap << c.flip;
        EXPECT_NEAR(Paper_pos[2], c.w, 1e-4);
        EXPECT_NEAR(Paper_pos[3], c.h, 1e-4);
        EXPECT_EQ(ROTATE, c.rotated);
    }
    // The size is still 10 by 8, so the margins of 1.37 and 0.94 would push both coordinates below
    // zero.
    Paper_pos[0] = Paper_pos[1] = 0.1f;
    Paper_set(0, 0, 0, 0);
    EXPECT_EQ(Paper_pos[0], 0.0f);  // negative places become 0
    EXPECT_EQ(Paper_pos[1], 0.0f);
    std::memcpy(Paper_pos, saved, sizeof saved);
    ROTATE = 0;
    // Page annotations and placements extend the bounding box in points.
    ps_init_limit();
    // The corners are given out of order, x from 2 to 1. At 28.35 points to the centimetre the box
    // must come out sorted and cut to whole points: 28 to 56 across and 85 to 141 along y.
    PageAnnotation box = {1, 0, 0, 0.1f, 0, nullptr, 2, 3, 1, 5, 0};
    psLimit_pageannot(&box);
    EXPECT_EQ(bb_lim.x0, 28);
    EXPECT_EQ(bb_lim.y0, 85);
    EXPECT_EQ(bb_lim.x1, 56);
    EXPECT_EQ(bb_lim.y1, 141);
    INCH = 1;
    ps_init_limit();
    psLimit_pageannot(&box);
    // In inches the same 2 is 2 * 72 = 144 points.
    EXPECT_EQ(bb_lim.x1, 144);
    // SetUp leaves INCH alone, so it goes back to centimetres here.
    INCH = 0;
    ps_init_limit();
    const float place[4] = {1, 1, 10, 10};
    psLimit_pageset(place, 0, 0, 0);
    EXPECT_EQ(bb_lim.x0, -14);  // 15 % of the width on each side
    // 1 + 10 cm is 311.81 points, and 15 % of 283.46 adds 42.52, which makes 354.33.
    EXPECT_EQ(bb_lim.x1, 354);
    psLimit_pageset(place, 1, 1, 1);  // title, axes and legend: 40 % at most
    // 28.35 - 113.39 is about -85.04, and the conversion to int cuts towards zero, to -85.
    EXPECT_EQ(bb_lim.x0, int(28.346457 - 0.4 * 283.46457));
}
