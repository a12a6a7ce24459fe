// Engine start-up on real X servers: records, cursors and dot bitmap, monochrome dash
// styles, and the font fallbacks with a font path of misc fonts only.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <string>

#include "app/display.h"
#include "app/forms.h"
#include "plot/plot.h"
#include "plot/xplot.h"
#include "support/xvfb.h"

namespace {

using gryvane_test::ForkResult;
using gryvane_test::run_forked;
using gryvane_test::XvfbServer;

// Fills the globals display and screen, which the child bodies below need before xplotsets. A null
// name makes Xlib take the server from DISPLAY. Failure leaves with status 3, apart from the check
// codes, which start at 4.
void open_display(const char *name) {
    display = XOpenDisplay(name);
    if (!display) std::exit(3);
    screen = DefaultScreen(display);
}

// Runs in the child of run_forked, where a gtest failure would not reach the parent. So each check
// ends the child with its own number, and the parent sees in r.status which one failed.
void start_up_on_default_display(void *) {
    open_display(nullptr);
    xplotsets();
    for (const PlotWindowRecord &r : GRAPH) {
        if (std::strcmp(r.title, "ZELMAR") != 0 || r.limits[0] != PLOT_FLT_MAX ||
            r.limits[3] != -PLOT_FLT_MAX)
            std::exit(4);
    }
    if (!zoomCursor || !theCursor || !dotMap || win_context == 0) std::exit(5);
    if (depth != 0 || lineStyle[0].length != 0) std::exit(6);
    if (GRAPH[1].color[15] != 15 || GRAPH[1].markerStyle[15] != 2 || GRAPH[1].lineStyle[15] != 15)
        std::exit(7);
    Plot_load_fonts();
    if (!axisFont || !titleFont || !symbFont || !symbBFont) std::exit(8);
    XSync(display, False);
    std::printf("normal %s\n", my_normal_font);
}

TEST(EngineStartUp, RecordsCursorsAndFontsOnTheTestDisplay) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test X server";
    ForkResult r = run_forked(start_up_on_default_display, nullptr);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("normal "), std::string::npos) << r.out;
}

void start_up_monochrome(void *) {
    open_display(nullptr);
    // Xvfb offers no depth below 8: the screen record says what a depth-1 screen would.
    SCREEN_DEF.visual = DefaultVisual(display, screen);
    // Must precede xplotsets, which the next check expects to have carried this value into depth.
    SCREEN_DEF.depth = 1;
    xplotsets();
    if (depth != 1 || GRAPH[4].monochrome != 1) std::exit(4);
    if (lineStyle[0].length != 2 || lineStyle[0].dashes[0] != 1) std::exit(5);  // stays "11"
}

TEST(EngineStartUp, DepthOneScreenKeepsDottedStyle) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test X server";
    ForkResult r = run_forked(start_up_monochrome, nullptr);
    EXPECT_EQ(r.status, 0) << r.out;
}

const char kMiscFonts[] = "/usr/share/fonts/X11/misc";

void fonts_with_misc_only(void *name) {
    open_display(static_cast<const char *>(name));
    char misc[sizeof kMiscFonts];
    std::memcpy(misc, kMiscFonts, sizeof kMiscFonts);
    char *path[] = {misc};
    // The font path belongs to the whole server, not to this connection, which is why the test
    // starts a server of its own instead of using DISPLAY.
    XSetFontPath(display, path, 1);
    XSync(display, False);
    xplotsets();
    Plot_load_fonts();
    std::printf("normal=%s\nbold=%s\n", my_normal_font, my_bold_font);
}

TEST(EngineStartUp, SymbolFontFallsBackWithMiscFontsOnly) {
    const std::string missing = gryvane_test::missing_font_directory(kMiscFonts);
    ASSERT_TRUE(missing.empty()) << missing;
    XvfbServer server(24);
    ASSERT_TRUE(server.ok());
    std::string name = server.name();
    ForkResult r = run_forked(fonts_with_misc_only, const_cast<char *>(name.c_str()));
    ASSERT_EQ(r.status, 0) << r.out;
    // Both symbol sizes fall back to the same medium 12 pattern, so the large font, asked for at
    // 18, gets 12 as well.
    EXPECT_NE(r.out.find("Unable to load Symbol Font : \"-*-*-medium-r-*-*-12-*-*-*-*-*-*-*\" "
                         "instead of \"-*-symbol-*-*-*-*-12-*-*-*-*-*-*-*\" as small Symbol Font\n"
                         "      \"-*-*-medium-r-*-*-12-*-*-*-*-*-*-*\" instead of "
                         "\"-*-symbol-*-*-*-*-18-*-*-*-*-*-*-*\" as large Symbol Font\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("normal=-*-*-medium-r-*-*-12-*-*-*-*-*-*-*\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("bold=-*-*-bold-r-*-*-18-*-*-*-*-*-*-*\n"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// Extents measured with the loaded fonts: more text is wider, a script piece is smaller
// than the same text at full size, a newline adds a line, and magnification scales.
void measure_texts(void *) {
    open_display(nullptr);
    xplotsets();
    Plot_load_fonts();
    float wA, hA, wAB, hAB, w2, h2, wSup, hSup, wLines, hLines;
    // A magnification of 0 means unscaled, not zero size: the checks below want positive extents
    // here and exactly twice them for 2.0.
    my_XTextExtents(0, "AA", &wA, &hA, 0.0f);
    my_XTextExtents(0, "AAAA", &wAB, &hAB, 0.0f);
    my_XTextExtents(0, "AA", &w2, &h2, 2.0f);
    my_XTextExtents(0, "x^{AAAA}", &wSup, &hSup, 0.0f);
    my_XTextExtents(0, "AA\nAA", &wLines, &hLines, 0.0f);
    float wx, hx;
    my_XTextExtents(0, "x", &wx, &hx, 0.0f);
    // Comes first because the equalities below would also hold for zero extents.
    if (!(wA > 0 && hA > 0)) std::exit(4);
    if (!(wAB > wA)) std::exit(5);
    if (w2 != 2.0f * wA || h2 != 2.0f * hA) std::exit(6);
    // The right side is the width the text would have if the four script letters were drawn at
    // full size.
    if (!(wSup < wx + wAB)) std::exit(7);
    if (wLines != wA || hLines != 2.0f * hA) std::exit(8);
    float wEmpty = -1, hEmpty = -1;
    my_XTextExtents(1, "", &wEmpty, &hEmpty, 0.0f);
    if (wEmpty != 0 || hEmpty != 0) std::exit(9);
}

}  // namespace

TEST(TextExtents, MeasuredWithTheEngineFonts) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test X server";
    ForkResult r = run_forked(measure_texts, nullptr);
    EXPECT_EQ(r.status, 0) << r.out;
}

namespace {

// A protocol error is reported and the program goes on.
void survive_bad_window(void *) {
    open_display(nullptr);
    xplotsets();
    XMapWindow(display, 0x3fffff1);  // no such window
    // XMapWindow only queues its request. The error comes back during this sync, so "alive" is
    // printed only if the error handling returned. Xlib's default handler would have ended the
    // program.
    XSync(display, False);
    std::printf("alive\n");
}

}  // namespace

TEST(EngineStartUp, ProtocolErrorDoesNotEndTheProgram) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test X server";
    gryvane_test::ForkResult r = gryvane_test::run_forked(survive_bad_window, nullptr);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.termSignal, 0);
    EXPECT_NE(r.out.find("alive"), std::string::npos) << r.out;
}

namespace {

// The track tool on a window whose layout a test attaches: a freehand stroke with the
// right-hand button is stored in data units, a press of another button ends the tool.
void track_stroke(void *) {
    open_display(nullptr);
    xplotsets();
    Window w = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 200, 200, 0,
                                   BlackPixel(display, screen), WhitePixel(display, screen));
    // Selected before mapping, as otherwise the MapNotify that the loop below waits for would not
    // be sent to this client.
    XSelectInput(display, w, StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                                 PointerMotionMask | ButtonMotionMask);
    XMapRaised(display, w);
    XEvent ev;
    do XNextEvent(display, &ev);
    while (ev.type != MapNotify);
    static PlotLayout L{};
    L.left = L.top = 0;
    L.right = L.bottom = 200;
    // One pixel is one data unit on both axes. Pixel rows grow downwards and data upwards, so row
    // r stands for 100 - r: row 10 is 90 and row 50 is 50.
    L.axXLow = 0;
    L.axXHigh = 200;
    L.axYLow = -100;
    L.axYHigh = 100;
    L.xStep = L.yStep = 1;
    // XSaveContext keeps the pointer, not a copy, so the layout has to stay in place while the
    // tool reads it.
    XSaveContext(display, w, win_context, reinterpret_cast<XPointer>(&L));
    xplot_windows[1] = w;
    int x0, y0;
    Window child;
    // XTest takes root coordinates, so the window's corner is looked up after mapping instead of
    // assuming 0, 0.
    XTranslateCoordinates(display, w, RootWindow(display, screen), 0, 0, &x0, &y0, &child);
    XSync(display, False);
    // xplot_gettrack waits for input, so a second process has to supply the pointer events.
    pid_t driver = fork();
    if (driver == 0) {
        // A connection of its own: the inherited one shares its socket with the parent, and
        // requests from both would mix.
        Display *d = XOpenDisplay(nullptr);
        if (!d) _exit(2);
        usleep(300000);
        XTestFakeMotionEvent(d, -1, x0 + 10, y0 + 10, 0);
        XTestFakeButtonEvent(d, 3, True, 0);
        // A single jump of 40 pixels; the cells between must be filled in by the tool.
        XTestFakeMotionEvent(d, -1, x0 + 50, y0 + 50, 30);
        XTestFakeButtonEvent(d, 3, False, 30);
        XTestFakeButtonEvent(d, 1, True, 30);
        XTestFakeButtonEvent(d, 1, False, 30);
        XSync(d, False);
        XCloseDisplay(d);
        _exit(0);
    }
    float v[100];
    // The value -1000 lies outside the axis and marks cells the stroke never reached.
    for (float &f : v) f = -1000;
    xplot_gettrack(1, v, 100, nullptr, 0);
    waitpid(driver, nullptr, 0);
    std::printf("%g %g %g %g\n", v[9], v[10], v[30], v[50]);
}

}  // namespace

TEST(TrackTool, FreehandStrokeIsStoredInDataUnits) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test X server";
    gryvane_test::ForkResult r = gryvane_test::run_forked(track_stroke, nullptr, 30);
    ASSERT_EQ(r.status, 0) << r.out;
    // The stroke runs from x 10 to 50: v[9] is untouched, v[10] is 100 - 10 = 90, v[50] is 50, and
    // v[30], halfway, is 70.
    EXPECT_NE(r.out.find("-1000 90 70 50"), std::string::npos) << r.out;
}
