// Hardcopy run: page sizes, bounding box, colour option, page-layout mode, the spooler
// (a stand-in command first on PATH), file errors, name expansion, and the P1 plot
// written as PostScript and EPS and rendered by ghostscript.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/app.h"
#include "plot/plot.h"
#include "plot/ps_render.h"
#include "plot_drawing_fixture.h"
#include "support/test_env.h"

using gryvane_test::file_exists;
using gryvane_test::read_file;
using gryvane_test::tmp_dir;
using gryvane_test::write_file;
using plot_test::PlotDrawing;
using plot_test::Recorder;

namespace {

struct InitCall {
    int width = 0, height = 0, join = -1;
    std::vector<int> colors;
    int calls = 0;
};
InitCall g_init;
Recorder g_page;

int recording_init(FILE *, int width, int height, const char *, double, const char *, double,
                   OutputDevice *device, char *, int join) {
    g_init.width = width;
    g_init.height = height;
    g_init.join = join;
    g_init.colors.assign(pixcolor, pixcolor + PLOT_COLOR_CODES);
    g_init.calls++;
    plot_test::recording_device(*device, &g_page, width / 25, height / 25);
    return 1;
}

time_t fixed_now() { return 1700000000; }
const char *fixed_login() { return "tester"; }
const char *fixed_host() { return "testhost"; }

}  // namespace

class Hardcopy : public PlotDrawing {
protected:
    void SetUp() override {
        PlotDrawing::SetUp();
        g_init = InitCall{};
        g_page.ops.clear();
        saved_ = gryvane::ps_header_source;
        gryvane::ps_header_source = {fixed_now, fixed_login, fixed_host};
        EPS = ROTATE = SQUARE = PLOT_SETTING = PLOT_SETTING_CLOSE = DRAW_PAGE_ANNOT = 0;
        PLOT_SETTING_OPEN = 1;
        std::memcpy(savedSignature_, SIGNATURE, sizeof savedSignature_);
        savedLogo_ = Main_Logo;
        SIGNATURE[0] = '\0';
        Main_Logo.enabled = 0;
        STR_hard_devices();
        ps_init_limit();
    }
    void TearDown() override {
        gryvane::ps_header_source = saved_;
        std::memcpy(SIGNATURE, savedSignature_, sizeof savedSignature_);
        Main_Logo = savedLogo_;
        EPS = SQUARE = PLOT_SETTING = PLOT_SETTING_CLOSE = 0;
        PLOT_SETTING_OPEN = 1;
        TYPE_PS = 2;
        PlotDrawing::TearDown();
    }
    void run(const PlotLayout &L, const std::string &name, int colorOption = 1,
             const char *spooler = nullptr) {
        do_hardcopy("Kurvex", &L, recording_init, spooler, name.c_str(), 19.0, "Times-Bold-iso",
                    17.1, "Times-Roman-iso", 10.2, 0, colorOption);
    }
    // P1: linear axes, a missing point, markers, a legend and the title "T_{surf}".
    PlotLayout &p1(int width = 600, int height = 400) {
        limits(1, 0, 10, 0, 10, 1);
        curve(1, 0, {0, 1, 2, 3, PLOT_MISSING, 5, 6, 7, 8, 9, 10}, {1, 3, 2, 5, PLOT_MISSING, 4, 6, 8, 7, 9, 8});
        GRAPH[1].marker[0] = 1;
        GRAPH[1].markerStyle[0] = 5;
        GRAPH[1].lineWidth[0] = 3;
        GRAPH[1].legend.shown = 1;
        gra_text_legend(1, 0, 0, 1, 3, 0, "surface");
        xplot_title(1, "T_{surf}");
        xplot_xunits(1, "Time");
        xplot_yunits(1, "Temperature");
        return layout(1, width, height);
    }
    gryvane::PsHeaderSource saved_;
    char savedSignature_[sizeof SIGNATURE];
    LogoPlacement savedLogo_{};
};

TEST_F(Hardcopy, PageSizeFromTheWindowProportions) {
    struct Case { int w, h, square, W, H; } cases[] = {
        {800, 600, 0, 225185, 190995}, {800, 600, 1, 225185, 254660}, {600, 800, 0, 168889, 254660}};
    for (const Case &c : cases) {
        SQUARE = c.square;
        PlotLayout &L = layout(1, c.w, c.h);
        X_pos[2] = 10.0f;
        X_pos[3] = 60.0f;
        run(L, tmp_dir() + "/size.ps");
        EXPECT_EQ(g_init.width, c.W) << c.w << "x" << c.h << " " << c.square;
        EXPECT_EQ(g_init.height, c.H) << c.w << "x" << c.h << " " << c.square;
    }
    EXPECT_TRUE(errors().empty());
    // The bounding box covers the page in points, grown by the texts beyond the frame.
    EXPECT_EQ(bb_lim.x0, 0);
    EXPECT_GE(bb_lim.x1, int(168889 / 25400.0 * 72));
    EXPECT_GE(bb_lim.y1, int(254660 / 25400.0 * 72));
}

TEST_F(Hardcopy, PageLayoutModeTakesThePaperPlace) {
    PLOT_SETTING = 1;
    Paper_pos[0] = 1;
    Paper_pos[1] = 2;
    Paper_pos[2] = 10;
    Paper_pos[3] = 8;
    PlotLayout &L = p1();
    run(L, tmp_dir() + "/layout.ps");
    EXPECT_EQ(g_init.width, 100000);
    EXPECT_EQ(g_init.height, 80000);
    EXPECT_EQ(bb_lim.x0, -1);  // no bounding-box call
    EXPECT_EQ(bb_lim.x1, -1);
    // The page stays open: drawn, but no end operation.
    EXPECT_FALSE(g_page.of('s').empty());
    EXPECT_TRUE(g_page.of('e').empty());
    // Closing the page draws nothing and only ends the document.
    PLOT_SETTING_CLOSE = 1;
    g_page.ops.clear();
    run(L, tmp_dir() + "/layout.ps");
    ASSERT_EQ(g_page.ops.size(), 1u);
    EXPECT_EQ(g_page.ops[0].what, 'e');
}

TEST_F(Hardcopy, ColourOptionZeroAndRestoredColours) {
    PlotLayout &L = p1();
    GRAPH[1].miter = 1;
    run(L, tmp_dir() + "/bw.ps", 0);
    ASSERT_EQ(g_init.calls, 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(g_init.colors[size_t(i)], 0) << i;
    EXPECT_EQ(g_init.colors[16], 1);
    EXPECT_EQ(g_init.colors[17], 5);
    EXPECT_EQ(g_init.join, 1);
    EXPECT_EQ(TYPE_PS, 0);
    for (int i = 0; i < PLOT_COLOR_CODES; ++i) EXPECT_EQ(pixcolor[i], pixcolordef[i]) << i;
    // Also after an error.
    run(L, "/no/such/dir/x.ps", 0);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "Unable to open file `/no/such/dir/x.ps'\n");
    for (int i = 0; i < PLOT_COLOR_CODES; ++i) EXPECT_EQ(pixcolor[i], pixcolordef[i]) << i;
    EXPECT_EQ(g_init.calls, 1);
    // The page was drawn through the device: curve, legend, title, labels, end.
    EXPECT_FALSE(g_page.segments(2).empty());
    EXPECT_FALSE(g_page.of('d').empty());
    EXPECT_EQ(g_page.ops.back().what, 'e');
    EXPECT_FLOAT_EQ(GRAPH[1].axis[0].drawnLow, -0.5f);
    EXPECT_FLOAT_EQ(GRAPH[1].axis[1].drawnHigh, 10.5f);
}

TEST_F(Hardcopy, NewDocumentReplacesTheFile) {
    PlotLayout &L = p1();
    std::string path = tmp_dir() + "/twice.ps";
    write_file(path, "old content\n");
    gra_postcript(1, 0, 19.0, path.c_str(), 1, 0);
    gra_postcript(1, 0, 19.0, path.c_str(), 1, 0);
    std::string ps = read_file(path);
    EXPECT_EQ(ps.rfind("%!PS-Adobe-2.0\n", 0), 0u);
    EXPECT_EQ(ps.find("%!PS-Adobe", 1), std::string::npos);
    EXPECT_TRUE(errors().empty());
    (void)L;
}

TEST_F(Hardcopy, SpoolerRunsWithoutAShell) {
    std::string bin = tmp_dir() + "/bin";
    gryvane_test::make_dirs(bin);
    std::string log = tmp_dir() + "/spool";
    gryvane_test::make_dirs(log);
    write_file(bin + "/lpr",
               "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$SPOOL_LOG/argv\"\ncat > \"$SPOOL_LOG/input\"\n"
               "exit ${SPOOL_EXIT:-0}\n");
    chmod((bin + "/lpr").c_str(), 0755);
    std::string path = std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    setenv("SPOOL_LOG", log.c_str(), 1);
    PlotLayout &L = p1();
    const HardcopyDevice &d = hard_devices[1];
    do_hardcopy("Kurvex", &L, d.init, "lpr -P%s", "lps40", 19.0, d.titleFont, d.titleSize,
                d.axisFont, d.axisSize, 0, 1);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(read_file(log + "/argv"), "-Plps40\n");
    std::string input = read_file(log + "/input");
    EXPECT_EQ(input.rfind("%!PS-Adobe-2.0\n", 0), 0u);
    EXPECT_GE(input.size(), 5000u);
    EXPECT_EQ(input.substr(input.size() - 9), "showpage\n");
    // A spooler that fails is reported with its command.
    setenv("SPOOL_EXIT", "1", 1);
    do_hardcopy("Kurvex", &L, d.init, "lpr -P%s", "lps40", 19.0, d.titleFont, d.titleSize,
                d.axisFont, d.axisSize, 0, 1);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "Unable to issue command:\n  lpr -Plps40\n");
    unsetenv("SPOOL_EXIT");
    // A printer name that could be read as more than a name is refused; nothing runs.
    std::remove((log + "/argv").c_str());
    for (const char *bad : {"x;touch y", "-oevil", "", "a b"}) {
        errors().clear();
        do_hardcopy("Kurvex", &L, d.init, "lpr -P%s", bad, 19.0, d.titleFont, d.titleSize,
                    d.axisFont, d.axisSize, 0, 1);
        ASSERT_EQ(errors().size(), 1u) << bad;
        EXPECT_EQ(errors()[0], "Unable to issue command:\n  lpr -P" + std::string(bad) + "\n");
    }
    EXPECT_FALSE(file_exists(log + "/argv"));
    // A command that does not exist.
    errors().clear();
    do_hardcopy("Kurvex", &L, d.init, "no-such-spooler-command -P%s", "lps40", 19.0, d.titleFont,
                d.titleSize, d.axisFont, d.axisSize, 0, 1);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "Unable to issue command:\n  no-such-spooler-command -Plps40\n");
    setenv("PATH", path.c_str(), 1);
    for (int i = 0; i < PLOT_COLOR_CODES; ++i) EXPECT_EQ(pixcolor[i], pixcolordef[i]) << i;
}

TEST_F(Hardcopy, NamesAndComparison) {
    std::string out;
    struct passwd *root = getpwnam("root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::string(tildeExpand(out, "  ~root/plot.ps")), std::string(root->pw_dir) + "/plot.ps");
    EXPECT_EQ(std::string(tildeExpand(out, "~/plot.ps")), std::string(getenv("HOME")) + "/plot.ps");
    EXPECT_EQ(std::string(tildeExpand(out, "\t\tplot.ps")), "plot.ps");
    EXPECT_EQ(std::string(tildeExpand(out, "~no_such_user_here/plot.ps")), "~no_such_user_here/plot.ps");
    std::string longName(6000, 'a');
    EXPECT_EQ(std::string(tildeExpand(out, longName.c_str())), longName);
    EXPECT_EQ(strIcmp("Times", "tIMES"), 0);
    EXPECT_EQ(strIcmp("a", "B"), -1);
    EXPECT_EQ(strIcmp("ab", "a"), 98);
    EXPECT_EQ(strIcmp(nullptr, nullptr), 0);
    EXPECT_NE(strIcmp("a", nullptr), 0);
}

TEST_F(Hardcopy, WriteErrorIsReported) {
    ASSERT_TRUE(file_exists("/dev/full"));
    p1();
    gra_postcript(1, 0, 19.0, "/dev/full", 2, 0);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "Unable to write file `/dev/full'\n");
    EXPECT_TRUE(file_exists("/dev/full"));  // only a file the run created is removed
}

namespace {
// Bounding box of the long black runs (frame and grid lines) of a rendered page.
struct Box { int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1; };
Box long_black_runs(const plot_test::Raster &r, int minRun) {
    Box b;
    for (int y = 0; y < r.height; ++y) {
        int run = 0;
        for (int x = 0; x < r.width; ++x) {
            const unsigned char *p = r.at(x, y);
            run = (p[0] < 60 && p[1] < 60 && p[2] < 60) ? run + 1 : 0;
            if (run == minRun) {
                b.y0 = std::min(b.y0, y);
                b.y1 = std::max(b.y1, y);
                b.x0 = std::min(b.x0, x - minRun + 1);
            }
            if (run >= minRun) b.x1 = std::max(b.x1, x);
        }
    }
    return b;
}
}  // namespace

TEST_F(Hardcopy, P1RendersAsPostScriptAndEps) {
    PlotLayout &L = p1();
    GRAPH[1].legend.y = 0.05f;  // inside the frame: every red pixel lies on the frame
    std::string path = tmp_dir() + "/p1.ps";
    gra_postcript(1, 0, 19.0, path.c_str(), 2, 0);
    EXPECT_TRUE(errors().empty());
    std::string ps = read_file(path);
    EXPECT_NE(ps.find("\n% Main body begins here\n"), std::string::npos);
    EXPECT_NE(ps.find("(surface)"), std::string::npos);
    EXPECT_NE(ps.find("(Temperature)"), std::string::npos);
    plot_test::renders_cleanly(path);
    plot_test::Raster r = plot_test::raster(path, "hardcopy_p1.png");
    Box frame = long_black_runs(r, 200);
    ASSERT_GT(frame.x1, frame.x0);
    ASSERT_GT(frame.y1, frame.y0);
    int red = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (r.is(x, y, 255, 0, 0)) {
                ++red;
                // Markers on the frame edge (the legend's first) reach half their size out.
                EXPECT_GE(x, frame.x0 - 4);
                EXPECT_LE(x, frame.x1 + 4);
                EXPECT_GE(y, frame.y0 - 4);
                EXPECT_LE(y, frame.y1 + 4);
            }
    EXPECT_GT(red, 100);
    // The EPS picture renders inside its bounding box, labels and title included.
    EPS = 1;
    std::string eps = tmp_dir() + "/p1.eps";
    gra_postcript(1, 0, 19.0, eps.c_str(), 2, 0);
    plot_test::renders_cleanly(eps);
    std::string text = read_file(eps);
    EXPECT_EQ(text.rfind("%!PS-Adobe-2.0 EPSF-2.0\n", 0), 0u);
    plot_test::InkBox box, ink;
    ASSERT_TRUE(plot_test::declared_box(text, &box));
    std::string report;
    ASSERT_TRUE(plot_test::ink_box(eps, &ink, &report)) << report;
    EXPECT_GE(ink.x0, box.x0);
    EXPECT_GE(ink.y0, box.y0);
    EXPECT_LE(ink.x1, box.x1);
    EXPECT_LE(ink.y1, box.y1);
    (void)L;
}

// Every EPS the plot hardcopy writes renders inside the box it declares: plots whose
// upright Y title sits at the page's edge behind long labels, on tall, wide and square
// windows, turned or not, with and without a title.
TEST_F(Hardcopy, EpsOfEveryShapeRendersInsideItsBoundingBox) {
    struct Case {
        const char *what;
        int width, height;
        float y0, y1;
        const char *title, *yTitle;
        int rotate, square;
    } cases[] = {
        {"big values", 474, 412, -2.1e9f, -2.06e9f, "Heat content", "Heat", 0, 0},
        {"tall, long labels", 300, 700, -123456.0f, 987654.0f, "", "Depth_{sea} (m)", 0, 0},
        {"wide", 900, 250, 0.001f, 0.009f, "A long title over a wide and short plot", "Ratio", 0, 0},
        {"turned", 600, 400, -2.1e9f, -2.06e9f, "", "Y", 1, 0},
        {"square", 500, 300, -5.0f, 5.0f, "g", "Anomaly", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        limits(1, 0, 40, c.y0, c.y1);
        std::vector<float> x, y;
        for (int i = 0; i < 40; ++i) x.push_back(float(i)), y.push_back(c.y0 + (c.y1 - c.y0) * float(i) / 39);
        curve(1, 0, x, y);
        xplot_title(1, c.title);
        xplot_xunits(1, "X");
        xplot_yunits(1, c.yTitle);
        layout(1, c.width, c.height);
        EPS = 1;
        ROTATE = c.rotate;
        SQUARE = c.square;
        const std::string eps = tmp_dir() + "/shape.eps";
        gra_postcript(1, 0, 19.0, eps.c_str(), 2, 0);
        const std::string text = read_file(eps);
        // The ink measured on a page moved away from the origin, so that ink left of or
        // below the box is seen.
        plot_test::InkBox box, ink;
        ASSERT_TRUE(plot_test::declared_box(text, &box));
        std::string report;
        ASSERT_TRUE(plot_test::ink_box(eps, &ink, &report)) << report;
        const std::string declared = text.substr(text.find("%%BoundingBox: "), 40);
        EXPECT_GE(ink.x0, box.x0) << report << declared;
        EXPECT_GE(ink.y0, box.y0) << report << declared;
        EXPECT_LE(ink.x1, box.x1) << report << declared;
        EXPECT_LE(ink.y1, box.y1) << report << declared;
        EXPECT_GT(ink.x1 - ink.x0, 50);
        unlink(eps.c_str());
    }
}

// A plot printed larger than its page (a 640 x 600 window at 19 cm on A4) is reduced to fit
// the page: its ink stays off the page's edges, title included.
TEST_F(Hardcopy, PlotLargerThanItsPageIsReducedToFit) {
    struct Case {
        const char *what;
        int width, height;
        double size;
    } cases[] = {{"640 x 600 at 19 cm", 640, 600, 19.0}, {"400 x 700 at 19 cm", 400, 700, 19.0},
                 {"640 x 600 at 12 cm", 640, 600, 12.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        limits(1, 0, 40, 0, 100);
        std::vector<float> x, y;
        for (int i = 0; i < 40; ++i) x.push_back(float(i)), y.push_back(float(i * i) / 16.0f);
        curve(1, 0, x, y);
        xplot_title(1, "Sea surface temperature anomaly");
        xplot_xunits(1, "Day");
        xplot_yunits(1, "Anomaly");
        layout(1, c.width, c.height);
        EPS = 0;
        const std::string page = tmp_dir() + "/big_page.ps";
        gra_postcript(1, 0, c.size, page.c_str(), 2, 0);
        const auto bb = plot_test::gs({"-sDEVICE=bbox", "-sPAPERSIZE=a4", "-dFIXEDMEDIA", page});
        plot_test::InkBox ink;
        ASSERT_EQ(std::sscanf(bb.err.c_str() + bb.err.find("%%BoundingBox: "),
                              "%%%%BoundingBox: %d %d %d %d", &ink.x0, &ink.y0, &ink.x1, &ink.y1),
                  4)
            << bb.err;
        // The device clips at the page: ink cut off the page would touch its edges.
        EXPECT_GT(ink.x0, 0) << bb.err;
        EXPECT_GT(ink.y0, 0) << bb.err;
        EXPECT_LT(ink.x1, 595) << bb.err;
        EXPECT_LT(ink.y1, 842) << bb.err;
        EXPECT_GT(ink.x1 - ink.x0, 250) << bb.err;
        unlink(page.c_str());
    }
}

TEST_F(Hardcopy, PageLayoutDocumentAppendsAndLookUpNeedsALayout) {
    PlotLayout &L = p1();
    std::string path = tmp_dir() + "/page.ps";
    PLOT_SETTING = 1;
    Paper_pos[2] = 8;
    Paper_pos[3] = 6;
    gra_postcript(1, 0, 19.0, path.c_str(), 2, 0);  // opens the page: header and first plot
    EXPECT_EQ(PLOT_SETTING_OPEN, 0);
    size_t first = read_file(path).size();
    gra_postcript(1, 0, 19.0, path.c_str(), 2, 0);  // a second plot on the same page
    std::string both = read_file(path);
    EXPECT_GT(both.size(), first + 1000);
    EXPECT_EQ(both.find("%!PS-Adobe", 1), std::string::npos);
    PLOT_SETTING = 0;
    PLOT_SETTING_OPEN = 1;
    // With the look-up flag a window without a layout on its X window prints nothing.
    std::string none = tmp_dir() + "/none.ps";
    xplot_windows[1] = 0;
    gra_postcript(1, 0, 19.0, none.c_str(), 2, 1);
    EXPECT_FALSE(file_exists(none));
    gra_postcript(12, 0, 19.0, none.c_str(), 2, 0);
    EXPECT_FALSE(file_exists(none));
    EXPECT_TRUE(errors().empty());
    (void)L;
}
