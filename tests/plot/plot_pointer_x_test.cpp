// Pointer tools of the plot windows driven with XTest on a server of the test's own:
// zoom, clear zone, values under the pointer, the box and the values-to-file tools.
#include "plot_window_x_fixture.h"

#include <X11/keysym.h>
#include <Xm/Text.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "plot/xtb.h"
#include "support/test_env.h"

namespace {

using plot_x_test::drag_box;
using plot_x_test::Gesture;
using plot_x_test::PlotWindowX;
using plot_x_test::Step;

// Plays scripted pointer steps against a private X server while a plot tool runs, then checks the
// limits, curves, readout or file the tool left behind. Tests on PointerTools start from plot 1 in
// a 600 by 300 window with x from 0 to 10, y from 0 to 5 and one line curve. A Gesture is built
// just before the tool is called and ends with its block, so results are read after both are done.
// The later tests answer an error box over a second connection and draw on an 8-bit screen.
class PointerTools : public PlotWindowX {
protected:
    // The order counts: the server must be up before start() connects to it, and the window must
    // be shown before it is redrawn. XtWindow comes last because it gives a window only for a
    // realized widget.
    void SetUp() override {
        server_ = std::make_unique<gryvane_test::XvfbServer>(24);
        ASSERT_TRUE(server_->ok());
        start(server_->name());
        win_ = show(1, 600, 300);
        limits(1, 0, 10, 0, 5);
        GRAPH[1].pad = 0;
        line_curve(1, 0);
        xplot_redrawindow(1);
        settle();
        readout_ = XtWindow(mainplotwindow[1].readout);
    }
    // Puts the x range in elements 0 and 1 and the y range in 2 and 3; the array keeps a low and
    // its high three places apart.
    std::vector<float> limits_now() const {
        const float *l = GRAPH[1].limits;
        return {l[0], l[3], l[1], l[4]};
    }
    Gesture play(std::vector<Step> steps) { return Gesture(server_->name(), win_, readout_, steps); }
    std::unique_ptr<gryvane_test::XvfbServer> server_;
    Window win_ = 0, readout_ = 0;
};

// One side over 20 pixels is enough, so 25x3 zooms, while 20x20 is just at the limit and does not.
// A box without height is refused even at 40 pixels wide.
TEST_F(PointerTools, ZoomCountsOnlyBoxesOverTwentyPixels) {
    struct Case { int w, h; bool zooms; } cases[] = {{25, 3, true}, {20, 20, false}, {40, 0, false}};
    for (const Case &c : cases) {
        // The first case changes the limits, so each case sets them again and redraws before it
        // takes its reference.
        limits(1, 0, 10, 0, 5);
        xplot_redrawindow(1);
        settle();
        std::vector<float> before = limits_now();
        {
            Gesture g = play(drag_box(200, 100, 200 + c.w, 100 + c.h));
            xplot_zoom(1, 0, 0, 0, 0, 0);
        }
        settle();
        if (c.zooms) {
            std::vector<float> after = limits_now();
            EXPECT_NE(after, before) << c.w << "x" << c.h;
            EXPECT_LT(after[0], after[1]);
            // Loose bounds on the x range, because the exact values depend on the margins around
            // the plot area.
            EXPECT_GT(after[0], 2.0f);
            EXPECT_LT(after[1], 3.0f);
        } else {
            EXPECT_EQ(limits_now(), before) << c.w << "x" << c.h;
        }
    }
}

TEST_F(PointerTools, ZoomOfATooThinRangeDoesNothing) {
    // These are neighbouring floats, 1 + 2^-23 and 1 + 2^-22, with no value between them. The box
    // of 250 by 120 pixels is large enough, so only the range can stop the zoom.
    limits(1, 1.0000001f, 1.0000002f, 0, 5);
    xplot_redrawindow(1);
    settle();
    std::vector<float> before = limits_now();
    {
        Gesture g = play(drag_box(150, 80, 400, 200));
        xplot_zoom(1, 0, 0, 0, 0, 0);
    }
    EXPECT_EQ(limits_now(), before);
}

TEST_F(PointerTools, ClearZoneDeletesOrJoinsCurves) {
    // The box over the middle points of curve 0 (x from 4 to 6) joins 3 to 7.
    {
        PlotLayout *L = xplot_layout_of(win_);
        // xStep is data units per pixel, so dividing by it turns an x value into a distance from
        // the left edge. The extra 10 pixels on both sides take in the points at 4 and 6 but not
        // those at 3 and 7.
        int x4 = L->left + int((4 - L->axXLow) / L->xStep) - 10;
        int x6 = L->left + int((6 - L->axXLow) / L->xStep) + 10;
        Gesture g = play(drag_box(x4, L->top + 2, x6, L->bottom - 2));
        xplot_clearzone(1);
    }
    const CurveData &c = GRAPH[1].curves[0];
    // Three of 11 points are gone. The check is fatal because x[3] and x[4] are read next.
    ASSERT_EQ(c.count, 8);
    EXPECT_EQ(c.allocated, 8);
    EXPECT_EQ(c.x[3], 3.0f);
    EXPECT_EQ(c.x[4], 7.0f);
    // A box over the whole curve deletes it.
    xplot_redrawindow(1);
    settle();
    {
        Gesture g = play(drag_box(70, 20, 595, 270));
        xplot_clearzone(1);
    }
    // A deleted curve leaves its slot empty: no points, a null array, kind -1 and the present flag
    // at 0.
    EXPECT_EQ(GRAPH[1].curves[0].count, 0);
    EXPECT_EQ(GRAPH[1].curves[0].x, nullptr);
    EXPECT_EQ(GRAPH[1].kind[0], -1);
    EXPECT_EQ(GRAPH[1].present[0], 0);
}

TEST_F(PointerTools, ValuesToolWritesTheReadoutAndEndsOnLeftOrRight) {
    // The middle button does not end the tool; the right one does.
    {
        // The move to 335, 147 comes after the middle button is released, so the readout can show
        // that place only if the tool kept running.
        Gesture g = play({{'m', 300, 100, 0}, {'m', 301, 101, 0}, {'p', 0, 0, 2}, {'r', 0, 0, 2},
                          {'m', 335, 147, 0}, {'p', 0, 0, 3}, {'r', 0, 0, 3}});
        xplot_value(1);
    }
    char *text = XmTextGetString(mainplotwindow[1].readout);
    float x = 0, y = 0;
    // The expected text uses the program's own pixel conversion, so this checks the position and
    // the format, not the conversion itself.
    get_true_values2(1, xplot_layout_of(win_), 335, 147, &x, &y);
    char expected[64];
    std::snprintf(expected, sizeof expected, "x= %.4g y= %.4g   ", double(x), double(y));
    EXPECT_STREQ(text, expected);
    // XmTextGetString returns a copy that the caller must free with XtFree.
    XtFree(text);
}

TEST_F(PointerTools, BoxToolReturnsTheUpperLeftCornerFirst) {
    float x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    {
        // Dragged from lower right to upper left, so the tool has to sort the corners itself.
        Gesture g = play(drag_box(400, 200, 200, 100));
        xplot_set_box(1, &x1, &y1, &x2, &y2, 0);
    }
    PlotLayout *L = xplot_layout_of(win_);
    // With last argument 0 the corners are fractions of the plot area, and y counts down from the
    // top.
    EXPECT_NEAR(x1, float(200 - L->left) / float(L->right - L->left), 1e-6);
    EXPECT_NEAR(y1, float(100 - L->top) / float(L->bottom - L->top), 1e-6);
    EXPECT_NEAR(x2, float(400 - L->left) / float(L->right - L->left), 1e-6);
    EXPECT_NEAR(y2, float(200 - L->top) / float(L->bottom - L->top), 1e-6);
    {
        Gesture g = play(drag_box(400, 200, 200, 100));
        xplot_set_box(1, &x1, &y1, &x2, &y2, 1);
    }
    EXPECT_LT(x1, x2);
    // With last argument 1 the corners are data values. Data y grows upwards while pixels grow
    // downwards, so the upper corner has the larger y.
    EXPECT_GT(y1, y2) << "the first y is the larger data value";
}

TEST_F(PointerTools, ValuesToFileWithoutLeftPressLeavesAnEmptyFile) {
    std::string file = gryvane_test::tmp_dir() + "/values.txt";
    {
        Gesture g = play({{'m', 300, 100, 0}, {'m', 310, 110, 0}, {'m', 320, 120, 0}, {'p', 0, 0, 3},
                          {'r', 0, 0, 3}});
        xplot_valuextract(1, file.c_str());
    }
    std::ifstream in(file);
    // Tells a file that was created but left empty from one that was never made, as both would
    // read as "".
    ASSERT_TRUE(in.good());
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "");
}

TEST_F(PointerTools, QueryWithClearFlagKeepsOnlyTheButtons) {
    KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    unsigned mask = 0;
    {
        // The block ends with Shift and button 1 still down, and the queries below depend on that
        // held state.
        Gesture g(server_->name(), win_, 0, {{'m', 100, 100, 0}, {'k', 0, 0, shift}, {'p', 0, 0, 1}});
    }
    Window root, child;
    int rx, ry, x, y;
    QUERYPointer(win_, &root, &child, &rx, &ry, &x, &y, &mask, 1);
    EXPECT_EQ(mask, unsigned(Button1Mask));
    QUERYPointer(win_, &root, &child, &rx, &ry, &x, &y, &mask, 0);
    EXPECT_EQ(mask, unsigned(Button1Mask | ShiftMask));
    // Lets go of both, as the server would otherwise go on reporting them as pressed.
    Gesture release(server_->name(), win_, 0, {{'r', 0, 0, 1}, {'K', 0, 0, shift}});
}

}  // namespace

namespace {

using plot_x_test::Pixels;

// Waits for the window "Error Dialog", clicks into the plot window, then "Continue".
void click_through_error_box(std::string name, Window plot) {
    // Runs on its own thread, so it opens its own connection instead of sharing the one the plot
    // code is using.
    Display *d = XOpenDisplay(name.c_str());
    if (!d) return;
    Window box = 0;
    // Tries up to 1000 times with 10 ms pauses, so it gives up after about ten seconds or a little
    // more.
    for (int k = 0; k < 1000 && !box; ++k) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count && !box; ++i) {
            char *title = nullptr;
            XWindowAttributes a{};
            // The title alone is not enough: a click sent before the box is viewable would miss
            // it.
            if (XFetchName(d, children[i], &title) && title && std::string(title) == "Error Dialog" &&
                XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                box = children[i];
            if (title) XFree(title);
        }
        if (children) XFree(children);
        if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (box) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        int px, py;
        Window child;
        // Clicks the middle of the plot while the box is still open; the test later checks that
        // this press never reaches the plot window's queue.
        XTranslateCoordinates(d, plot, DefaultRootWindow(d), 300, 150, &px, &py, &child);
        XTestFakeMotionEvent(d, DefaultScreen(d), px, py, CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // The button is the lowest child of the box.
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(d, box, &root, &parent, &children, &count);
        Window button = 0;
        // y grows downwards, so the largest y is the lowest child. Starting at -1 lets a child at
        // y 0 count.
        int lowest = -1;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            XGetWindowAttributes(d, children[i], &a);
            if (a.y > lowest) {
                lowest = a.y;
                button = children[i];
            }
        }
        if (children) XFree(children);
        XTranslateCoordinates(d, button, DefaultRootWindow(d), 5, 5, &px, &py, &child);
        XTestFakeMotionEvent(d, DefaultScreen(d), px, py, CurrentTime);
        XSync(d, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
    }
    XCloseDisplay(d);
}

// Stays at -1 if the hook never runs. It is at file scope so that a lambda without captures can
// set it.
int g_box_lines = -1;

TEST_F(PointerTools, PrintingATooSmallPlotShowsTheErrorBoxUntilContinue) {
    gryvane::plot_error_sink = nullptr;
    gryvane::err_box_mapped = [](const gryvane::ErrorBoxWindows &b) { g_box_lines = b.lines; };
    std::string file = gryvane_test::tmp_dir() + "/small.ps";
    gryvane_test::StdoutCapture out;
    {
        // Started before the print call, which waits in the error box until this thread presses
        // Continue.
        std::thread t(click_through_error_box, server_->name(), win_);
        gra_postcript(1, 0, 0.0, file.c_str(), 1, 1);
        t.join();
    }
    std::string printed = out.finish();
    // The hook is global, so it is cleared before later tests can trigger it.
    gryvane::err_box_mapped = nullptr;
    EXPECT_EQ(g_box_lines, 1);
    EXPECT_NE(printed.find("XCreate window from graphlib (make_err_box)"), std::string::npos);
    EXPECT_EQ(gryvane::err_box_shown.box, 0UL) << "the box is gone after Continue";
    // Brings pending events into the local queue; without it, a stray press could arrive after the
    // check and go unseen.
    XSync(display, False);
    XEvent ev;
    EXPECT_FALSE(XCheckTypedWindowEvent(display, win_, ButtonPress, &ev));
}

// Needs a fixture of its own because the screen depth is fixed when the server starts: 8 here, 24
// for the pointer tests.
class PseudoColorRedraw : public PlotWindowX {
protected:
    void SetUp() override {
        server_ = std::make_unique<gryvane_test::XvfbServer>(8);
        ASSERT_TRUE(server_->ok());
        start(server_->name());
    }
    std::unique_ptr<gryvane_test::XvfbServer> server_;
};

TEST_F(PseudoColorRedraw, CurveInTheRedCellOnAnEightBitScreen) {
    Window win = show(1, 600, 300);
    limits(1, 0, 10, 0, 5);
    GRAPH[1].pad = 0;
    line_curve(1, 0);
    xplot_redrawindow(1);
    settle();
    Pixels p(win, 600, 300);
    // On this screen a pixel value is an index into the colormap, so the count looks for the cell
    // held in RGB[2], not for a mix of red, green and blue.
    EXPECT_GT(p.count(RGB[2].pixel), 50);
    EXPECT_NE(p.at(82, 150), GraphBackGround);
}

}  // namespace
