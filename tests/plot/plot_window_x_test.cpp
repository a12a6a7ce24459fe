// Plot windows on the screen: full redraw through the backing pixmap, exposes answered
// by one copy, texts, segments and markers of the X device, rotated text, the error box
// and the X error texts.
#include "plot_window_x_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xproto.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "plot/rotated_text.h"
#include "plot/xtb.h"

namespace {

using plot_x_test::Pixels;
using plot_x_test::PlotWindowX;

// The window with one red curve of width 3, limits 0..10 by 0..5 without padding, on a
// server of the test's own: no other window covers it.
class PlotRedraw : public PlotWindowX {
protected:
    // Replaces the base SetUp instead of extending it: start() is given the name of the new server
    // and so skips the check for an existing display. The server has to be up before start() opens
    // the toolkit on it.
    void SetUp() override {
        server_ = std::make_unique<gryvane_test::XvfbServer>(24);
        ASSERT_TRUE(server_->ok());
        start(server_->name());
    }
    // GoogleTest builds a new fixture object for each test, so each test gets its own server,
    // which lives until the fixture is destroyed.
    std::unique_ptr<gryvane_test::XvfbServer> server_;
    // Limits, padding and curve are set before the redraw, because the redraw is what turns them
    // into layout and pixels. The curve's y values run through 2, 3 and 4, so it stays clear of
    // the limits 0 and 5.
    Window draw_p1(int w, int h) {
        Window win = show(1, w, h);
        limits(1, 0, 10, 0, 5);
        GRAPH[1].pad = 0;
        line_curve(1, 0);
        xplot_redrawindow(1);
        settle();
        return win;
    }
};

TEST_F(PlotRedraw, FullRedrawDrawsFrameAndRedCurveThroughThePixmap) {
    Window win = draw_p1(600, 300);
    PlotLayout *L = xplot_layout_of(win);
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(L->dev.areaWidth, 600);
    EXPECT_EQ(L->dev.areaHeight, 300);
    // The pixel probes below rely on these four frame positions; a change in the margins means
    // moving the probes as well.
    EXPECT_EQ(L->left, 82);
    EXPECT_EQ(L->right, 588);
    EXPECT_EQ(L->top, 35);
    EXPECT_EQ(L->bottom, 258);
    EXPECT_EQ(mainplotwindow[1].pixmapWidth, 600);
    ASSERT_NE(mainplotwindow[1].pixmap, 0UL);
    ASSERT_NE(localimage[1], nullptr);
    Pixels p(win, 600, 300);
    unsigned long white = WhitePixel(display, screen);
    // Frame lines on the four sides, the inside of the frame blank away from the curve.
    EXPECT_NE(p.at(82, 150), white);
    EXPECT_NE(p.at(588, 150), white);
    EXPECT_NE(p.at(300, 35), white);
    EXPECT_NE(p.at(300, 258), white);
    // Row 45 is 10 pixels below the frame top. With 223 pixels for the range 0 to 5 it stands for
    // about y = 4.8, above the curve's highest value of 4.
    EXPECT_EQ(p.at(300, 45), white);
    EXPECT_GT(p.count(RGB[2].pixel), 50) << "the curve is drawn in the red of the colour table";
    // The snapshot holds the curve without the frame: the layers are apart.
    EXPECT_EQ(XGetPixel(localimage[1], 82, 150), GraphBackGround);
    // With padding 0 the range drawn is exactly the limits that were set, 0 to 10.
    EXPECT_EQ(GRAPH[1].axis[0].drawnLow, 0.0f);
    EXPECT_EQ(GRAPH[1].axis[0].drawnHigh, 10.0f);
}

// Both sides asked for, 120 and 90, lie below the minimum of 150 and are raised to it. Layout and
// pixmap must agree on the raised size, since the drawing goes through the pixmap.
TEST_F(PlotRedraw, SmallWindowIsLaidOutAndDrawnAs150By150) {
    draw_p1(120, 90);
    PlotLayout *L = xplot_layout_of(Window(xplot_windows[1]));
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(L->dev.areaWidth, 150);
    EXPECT_EQ(L->dev.areaHeight, 150);
    EXPECT_EQ(mainplotwindow[1].pixmapWidth, 150);
    EXPECT_EQ(mainplotwindow[1].pixmapHeight, 150);
}

// Sends a made-up Expose although nothing on the window was damaged. The zeroed event leaves count
// at 0, which in X means that no further Expose of the series follows.
void send_expose(Window w) {
    XEvent ev{};
    ev.type = Expose;
    ev.xexpose.window = w;
    ev.xexpose.width = ev.xexpose.height = 10;
    XSendEvent(display, w, False, ExposureMask, &ev);
}

TEST_F(PlotRedraw, ExposesOfAnUnchangedWindowAreOneCopy) {
    Window win = draw_p1(600, 300);
    // Reset after draw_p1, so that the first drawing is not counted. From here on the counters run
    // through the whole test, and the later expectations are running totals.
    gryvane::xdevice_counters = {};
    send_expose(win);
    send_expose(win);
    // Both exposes are sent before events are handled here, so they can be answered together by
    // one copy.
    settle();
    EXPECT_EQ(gryvane::xdevice_counters.copies, 1);
    EXPECT_EQ(gryvane::xdevice_counters.drawings, 0);
    EXPECT_EQ(gryvane::xdevice_counters.segments, 0);

    // New data marks the window: clearing it redraws the curves in full at the expose.
    line_curve(1, 1);
    // Clearing the window brings on the Expose that does the redraw; the test itself does not call
    // xplot_redrawindow.
    xplot_clear(1);
    settle();
    EXPECT_EQ(gryvane::xdevice_counters.fullDrawings, 1);
    EXPECT_EQ(gryvane::xdevice_counters.drawings, 1);

    // An overlay change alone puts the snapshot back and draws the overlays.
    xplot_title(1, "again");
    xplot_clear(1);
    settle();
    EXPECT_EQ(gryvane::xdevice_counters.fullDrawings, 1);
    // The total rises from 1 to 2 while fullDrawings stays at 1, so this second drawing was the
    // partial one.
    EXPECT_EQ(gryvane::xdevice_counters.drawings, 2);
}

TEST_F(PlotRedraw, TraceOnDrawsNothingAndStillDiscardsExposes) {
    Window win = draw_p1(600, 300);
    gryvane::xdevice_counters = {};
    // A global switch, put back to 0 at the end so that later tests draw again. The checks in
    // between are EXPECTs, which do not leave the test early.
    TraceOn = 1;
    send_expose(win);
    // The round trip makes sure the Expose is in the client's queue before the redraw is called.
    // Otherwise the check below could find nothing merely because the event had not arrived yet.
    XSync(display, False);
    xplot_redrawindow(1);
    XEvent pending;
    EXPECT_FALSE(XCheckTypedWindowEvent(display, win, Expose, &pending));
    // This second Expose goes through the normal event handling in settle(), whereas the first was
    // dropped by the direct redraw call.
    send_expose(win);
    settle();
    EXPECT_EQ(gryvane::xdevice_counters.drawings, 0);
    EXPECT_EQ(gryvane::xdevice_counters.copies, 0);
    TraceOn = 0;
}

TEST_F(PlotRedraw, NoXWindowMakesNewWindowFail) {
    EXPECT_EQ(NewWindow("Kurvex", 0, 0, 1, 1, 5), 0);
    gryvane_test::StdoutCapture quiet;
    // Window 5 was never shown. Both drawing calls must return without creating a pixmap for it,
    // and the capture keeps their output off the test log.
    xplot_redrawindow(5);
    gra_xplot(5);
    quiet.finish();
    EXPECT_EQ(mainplotwindow[5].pixmap, 0UL);
}

// ---- Texts of the X device ----

class XText : public PlotWindowX {
protected:
    // A function and not a stored value, because the display is only opened in SetUp.
    unsigned long white() const { return WhitePixel(display, screen); }
};

TEST_F(XText, BlankTextDrawsNothing) {
    Pixmap p = canvas(200, 100, white());
    text_X(&state_, 50, 50, "   ", 2, 1, 0.0, 1.0, 1.0, 0);
    Pixels px(p, 200, 100);
    // All 20000 pixels of the 200 by 100 canvas must still have the background colour.
    EXPECT_EQ(px.count(white()), 200 * 100);
    XFreePixmap(display, p);
}

TEST_F(XText, SuperscriptIsRaisedAndSmaller) {
    // The plain "a" is drawn first to learn its right edge. The second measurement starts one
    // column after that edge, so its box covers the raised "2" alone.
    Pixmap plain = canvas(200, 100, white());
    text_X(&state_, 20, 40, "a", 2, 0, 0.0, 1.0, 1.0, 0);
    Pixels a(plain, 200, 100);
    int ax0, ay0, ax1, ay1;
    ASSERT_TRUE(a.ink(white(), &ax0, &ay0, &ax1, &ay1));
    // canvas() points state_ at the new pixmap, so drawing on the previous one has to be finished
    // before this call.
    Pixmap p = canvas(200, 100, white());
    // The group is marked by control bytes inside the string, and the array form needs its own
    // closing zero.
    const char marked[] = {'a', MK_SUPER, '2', MK_END, '\0'};
    text_X(&state_, 20, 40, marked, 2, 0, 0.0, 1.0, 1.0, 0);
    Pixels s(p, 200, 100);
    int x0, y0, x1, y1;
    ASSERT_TRUE(s.ink(white(), &x0, &y0, &x1, &y1, ax1 + 1));
    // The 5 stands when the font has no superscript property, as XGetFontProperty then reports
    // failure and sets no value. With 5 the top of the "2" must lie between rows 32 and 38.
    unsigned long sup = 5;
    XGetFontProperty(axisFont, XA_SUPERSCRIPT_Y, &sup);
    // The "2" piece starts at the raised point, 0.65 of the font's size.
    EXPECT_LE(y0, 40 - int(sup) + 3);
    EXPECT_GE(y0, 40 - int(sup) - 3);
    EXPECT_LT(y1 - y0, axisFont->ascent + axisFont->descent);
    XFreePixmap(display, plain);
    XFreePixmap(display, p);
}

// The two strings differ only in whether the "b" is a subscript. Plain, it follows the superscript
// and ends further right; as a subscript it goes back under the "a", so the ink ends sooner.
TEST_F(XText, SubscriptAfterSuperscriptIsStackedUnderIt) {
    Pixmap p = canvas(200, 100, white());
    const char both[] = {'x', MK_SUPER, 'a', MK_END, MK_SUB, 'b', MK_END, '\0'};
    text_X(&state_, 20, 40, both, 2, 0, 0.0, 1.0, 1.0, 0);
    Pixels s(p, 200, 100);
    Pixmap q = canvas(200, 100, white());
    const char after[] = {'x', MK_SUPER, 'a', MK_END, 'b', '\0'};
    text_X(&state_, 20, 40, after, 2, 0, 0.0, 1.0, 1.0, 0);
    Pixels t(q, 200, 100);
    int x0, y0, x1, y1, u0, v0, u1, v1;
    ASSERT_TRUE(s.ink(white(), &x0, &y0, &x1, &y1));
    ASSERT_TRUE(t.ink(white(), &u0, &v0, &u1, &v1));
    EXPECT_LT(x1, u1) << "the subscript takes no room of its own after the superscript";
    XFreePixmap(display, p);
    XFreePixmap(display, q);
}

TEST_F(XText, FiftyOneNestedGroupsPrintOneComplaintAndGoOn) {
    Pixmap p = canvas(300, 100, white());
    // Nests 51 openings around "b", with as many closings, between an "A" and a "C". The complaint
    // must come out once and not for each group, and ink on the canvas shows that drawing went on.
    std::string text = "A" + std::string(51, char(MK_SYMBOL)) + "b" + std::string(51, char(MK_END)) + "C";
    gryvane_test::StdoutCapture out;
    text_X(&state_, 20, 40, text.c_str(), 2, 0, 0.0, 1.0, 1.0, 0);
    std::string printed = out.finish();
    EXPECT_EQ(printed, "Too much braces\n");
    Pixels s(p, 300, 100);
    EXPECT_LT(s.count(white()), 300 * 100);
    XFreePixmap(display, p);
}

TEST_F(XText, StyleFiveDrawsAWhiteBoxBehindTheCharacters) {
    unsigned long black = BlackPixel(display, screen);
    // The canvas is black because a white box could not be seen on a white one.
    Pixmap p = canvas(200, 100, black);
    text_X(&state_, 20, 40, "Box", 2, 5, 0.0, 1.0, 1.0, 0);
    Pixels s(p, 200, 100);
    EXPECT_GT(s.count(RGB[1].pixel), 20);
    Pixmap q = canvas(200, 100, black);
    text_X(&state_, 20, 40, "Box", 2, 0, 0.0, 1.0, 1.0, 1);
    Pixels t(q, 200, 100);
    // Without style 5 fewer white pixels appear, so the white counted above comes from the box and
    // not from the characters.
    EXPECT_EQ(t.count(RGB[1].pixel) < s.count(RGB[1].pixel), true);
    XFreePixmap(display, p);
    XFreePixmap(display, q);
}

// ---- Rotated text ----

TEST_F(XText, RotatedTextBitmapsAndAngles) {
    // The graphics context is made for the root window but also serves the canvases, which
    // canvas() creates on the same screen with its default depth.
    GC gc = XCreateGC(display, RootWindow(display, screen), 0, nullptr);
    XSetForeground(display, gc, BlackPixel(display, screen));
    // The magnification is a setting of the text library that lasts from call to call. It is
    // therefore set before the first drawing and put back to 1 after the enlarged one.
    XRotSetMagnification(1.0f, 1.0f);
    Pixmap p = canvas(200, 200, white());
    ASSERT_EQ(XRotDrawAlignedString(display, axisFont, float(M_PI / 2), p, gc, 100, 100, "Hi", 5, 0), 0);
    int h = axisFont->ascent + axisFont->descent;
    // At 90 degrees the bitmap's width comes from the text height plus 2, raised to the next odd
    // number. A font height of 13 gives 15, while 14 gives 16 and so 17.
    int expected = h + 2 + ((h + 2) % 2 == 0 ? 1 : 0);
    EXPECT_EQ(gryvane::rot_last_bitmap.width, expected);
    EXPECT_EQ(gryvane::rot_last_bitmap.fastPath, 0);

    Pixmap a = canvas(200, 200, white());
    XRotDrawAlignedString(display, axisFont, 0.1f, a, gc, 100, 100, "Angle", 5, 0);
    Pixmap b = canvas(200, 200, white());
    // An angle beyond a full turn must be brought back into range: 2 pi + 0.1 has to give the same
    // pixels as 0.1.
    XRotDrawAlignedString(display, axisFont, float(2 * M_PI) + 0.1f, b, gc, 100, 100, "Angle", 5, 0);
    EXPECT_TRUE(Pixels(a, 200, 200).same_as(Pixels(b, 200, 200)));

    XRotSetMagnification(1.5f, 1.5f);
    // Angle 0 alone would allow the fast path, but the enlargement needs the bitmap. Drawing over
    // the earlier text does no harm, as only the record of the last bitmap is checked.
    XRotDrawAlignedString(display, axisFont, 0.0f, a, gc, 100, 100, "big", 5, 0);
    EXPECT_EQ(gryvane::rot_last_bitmap.fastPath, 0);
    XRotSetMagnification(1.0f, 1.0f);

    // Two lines centred on the point both ways (fast path and bitmap path).
    for (float angle : {0.0f, 0.001f}) {
        Pixmap c = canvas(200, 200, white());
        // An angle of 0.001 radian forces the bitmap path but moves a point 100 pixels out by only
        // 0.1 pixel, so both paths can share the same tolerances.
        XRotDrawAlignedString(display, axisFont, angle, c, gc, 100, 100, "WWWW\nWWWW", 5, 0);
        int x0, y0, x1, y1;
        ASSERT_TRUE(Pixels(c, 200, 200).ink(white(), &x0, &y0, &x1, &y1));
        EXPECT_NEAR((x0 + x1) / 2.0, 100, 3) << angle;
        EXPECT_NEAR((y0 + y1) / 2.0, 100, 4) << angle;
        XFreePixmap(display, c);
    }
    XFreeGC(display, gc);
}

// ---- Segments and markers ----

int ink_width_in_row(const Pixels &p, int row, unsigned long background) {
    // Counts the coloured pixels and not the distance from first to last, so the gaps of a dashed
    // line lower the result.
    int n = 0;
    for (int x = 0; x < p.image->width; ++x) n += p.at(x, row) != background;
    return n;
}

TEST_F(XText, SegmentWidthsAndDashIndexes) {
    // The expected thickness is half the width in whole pixels, but at least 1: width 3 gives 1
    // and width 4 gives 2.
    struct Case { int width, pixels; } cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}};
    for (const Case &c : cases) {
        Pixmap p = canvas(50, 50, white());
        // The segment is vertical, so row 20 crosses it once and the pixels counted there are its
        // thickness.
        DeviceSegment s{25, 5, 25, 45};
        seg_X(&state_, 1, &s, c.width, 0, 0, 3, 0);
        EXPECT_EQ(ink_width_in_row(Pixels(p, 50, 50), 20, white()), c.pixels) << c.width;
        XFreePixmap(display, p);
    }
    Pixmap d7 = canvas(300, 20, white());
    DeviceSegment h{5, 10, 295, 10};
    // Index 7 must give the same dashes as index 8. The line runs from x = 5 to 295, so a solid
    // one fills at least 290 pixels of row 10 and a dashed one fewer.
    seg_X(&state_, 1, &h, 1, 2, 7, 3, 0);
    Pixmap d8 = canvas(300, 20, white());
    seg_X(&state_, 1, &h, 1, 2, 8, 3, 0);
    Pixels p7(d7, 300, 20), p8(d8, 300, 20);
    EXPECT_TRUE(p7.same_as(p8));
    EXPECT_LT(ink_width_in_row(p7, 10, white()), 290) << "dashed";
    Pixmap solid = canvas(300, 20, white());
    // Only the index differs from the dashed calls: -1 turns the dashes off even though a style of
    // 2 is passed.
    seg_X(&state_, 1, &h, 1, 2, -1, 3, 0);
    EXPECT_GE(ink_width_in_row(Pixels(solid, 300, 20), 10, white()), 290) << "solid";
}

TEST_F(XText, MarkerCodesRepeatAndSizeZeroIsSmaller) {
    // Each call draws on a new canvas. Pixels takes its own image of it, so two markers can be
    // compared although state_ has moved on to the later canvas.
    auto marker = [&](int code, int size) {
        Pixmap p = canvas(40, 40, white());
        dot_X(&state_, 20, 20, 2, code, 3, size);
        return p;
    };
    // Codes repeat with a period of 13: 15 looks like 2, and 27 like 14.
    EXPECT_TRUE(Pixels(marker(15, 1), 40, 40).same_as(Pixels(marker(2, 1), 40, 40)));
    EXPECT_TRUE(Pixels(marker(27, 2), 40, 40).same_as(Pixels(marker(14, 2), 40, 40)));
    // A counter-check: if markers were not drawn at all, the two comparisons above would pass on
    // blank canvases.
    EXPECT_FALSE(Pixels(marker(14, 2), 40, 40).same_as(Pixels(marker(9, 2), 40, 40)));
    EXPECT_EQ(Pixels(marker(-1, 1), 40, 40).count(white()), 1600);
    for (int code = 3; code <= 14; ++code) {
        int a0, b0, a1, b1, c0, d0, c1, d1;
        ASSERT_TRUE(Pixels(marker(code, 1), 40, 40).ink(white(), &a0, &b0, &a1, &b1)) << code;
        ASSERT_TRUE(Pixels(marker(code, 0), 40, 40).ink(white(), &c0, &d0, &c1, &d1)) << code;
        // Size 0 is 2 pixels narrower than size 1, and this must hold for each code from 3 to 14.
        EXPECT_EQ((a1 - a0) - (c1 - c0), 2) << code;
    }
}

// ---- Error box and X errors ----

TEST_F(PlotRedraw, ErrorTextsOfTheXProtocol) {
    XErrorEvent e{};
    e.display = display;
    e.error_code = BadGC;
    e.request_code = X_CreateGC;
    e.minor_code = 0;
    e.resourceid = 0x1234;
    std::string text = ux11_error(&e);
    char expected[256];
    // The description is taken from Xlib at run time because its wording belongs to the library.
    // Only the request name and the line with the numbers are fixed here.
    XGetErrorText(display, BadGC, expected, sizeof expected);
    EXPECT_EQ(text, std::string("X_CreateGC: ") + expected + "\n   (minor_code=0, resourceid=0x1234)\n");
    EXPECT_STREQ(req_str(150), "Unknown Request");
    // The core requests end at 119, and 127 stands apart as X_NoOperation. A number in the gap
    // must give the unknown text just like 150, which is past the end.
    EXPECT_STREQ(req_str(120), "Unknown Request");
    EXPECT_STREQ(req_str(127), "X_NoOperation");
    EXPECT_STREQ(req_str(1), "X_CreateWindow");
    EXPECT_STREQ(req_str(119), "X_GetModifierMapping");
    // A protocol error is reported and the program goes on.
    testing::internal::CaptureStderr();
    // No resource has this id, so the server answers with an error.
    XFreePixmap(display, 0x7fffffff);
    // Xlib buffers requests and the error comes back later; the round trip brings it in while
    // standard error is still captured.
    XSync(display, False);
    std::string err = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(err.rfind("Fatal X Error: X_FreePixmap: ", 0), 0u) << err;
    SUCCEED();
}

// press_continue is handed nothing but the box, so the plot window and the recorded line counts
// are passed through these globals. Entries are added at each call, so two boxes give {1, 2}.
std::vector<int> g_lines;
Window g_plot = 0;

// Presses "Continue" as a user would, after a click into the plot window.
void press_continue(const gryvane::ErrorBoxWindows &box) {
    g_lines.push_back(box.lines);
    XEvent ev{};
    // The click into the plot is sent before the button release, so the box meets an event for
    // another window first and has to get past it.
    if (g_plot) {
        ev.type = ButtonPress;
        ev.xbutton.window = g_plot;
        ev.xbutton.button = 1;
        XSendEvent(display, g_plot, False, ButtonPressMask, &ev);
    }
    ev = XEvent{};
    ev.type = ButtonRelease;
    ev.xbutton.window = box.button;
    ev.xbutton.button = 1;
    XSendEvent(display, box.button, False, ButtonReleaseMask, &ev);
}

TEST_F(PlotRedraw, ErrorBoxShowsTheLinesAndDropsClicksElsewhere) {
    g_plot = draw_p1(600, 300);
    settle();
    gryvane::plot_error_sink = nullptr;
    // The hook supplies the release on "Continue", so it must be set before the first do_error. It
    // is cleared afterwards so that later boxes do not call it.
    gryvane::err_box_mapped = press_continue;
    gryvane_test::StdoutCapture out;
    // A newline at the end does not start another line: this text counts as 1 and the next one as
    // 2.
    do_error("one line\n");
    do_error("first\nsecond");
    std::string printed = out.finish();
    gryvane::err_box_mapped = nullptr;
    EXPECT_EQ(g_lines, (std::vector<int>{1, 2}));
    EXPECT_NE(printed.find("XCreate window from graphlib (make_err_box)"), std::string::npos);
    // Brings in whatever is still under way, so that finding no ButtonPress means the click was
    // dropped and not just late.
    XSync(display, False);
    XEvent ev;
    EXPECT_FALSE(XCheckTypedWindowEvent(display, g_plot, ButtonPress, &ev)) << "not replayed";
    EXPECT_EQ(gryvane::err_box_shown.box, 0UL);
}

// Needs no X server. With neither a sink nor a display to show a box on, the text must reach
// standard error unchanged.
TEST(PlotErrorBox, WithoutDisplayTheMessageGoesToStandardError) {
    gryvane::plot_error_sink = nullptr;
    disp = nullptr;
    testing::internal::CaptureStderr();
    do_error("Drawing area is too small\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Drawing area is too small\n");
}

TEST(PlotErrorBox, LinesAndDollarSigns) {
    const char *text = "a\nbc\n";
    // Each call moves this cursor past the line it has copied, while the text itself stays as it
    // is. The final newline gives no empty third line, so the third call returns null.
    const char *cursor = text;
    char line[8];
    ASSERT_NE(getline(&cursor, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "a");
    ASSERT_NE(getline(&cursor, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "bc");
    EXPECT_EQ(getline(&cursor, line, sizeof line), nullptr);
    char out[16];
    // Each dollar sign is dropped and the other characters close up; the call returns the
    // destination.
    EXPECT_STREQ(my_strcpy(out, "$HOME$x"), "HOMEx");
    XSetWindowAttributes a{};
    // The arguments are pairs of mask and value, ended by 0UL. They are written as unsigned long
    // because a variable argument list does not convert them. The result is the masks joined
    // together.
    EXPECT_EQ(ux11_fill_wattr(&a, CWBackPixel, 7UL, CWOverrideRedirect, 1UL, 0UL),
              static_cast<unsigned long>(CWBackPixel | CWOverrideRedirect));
    EXPECT_EQ(a.background_pixel, 7UL);
    EXPECT_EQ(a.override_redirect, 1);
}

TEST(PlotPointerTools, TextOutlineAtNinetyDegrees) {
    XSegment s[4];
    // At 90 degrees the text runs upwards, and y grows downwards in X: the length of 30 takes y
    // from 100 to 70, and the height of 10 takes x from 100 to 110. The corner opposite the start
    // is therefore (110, 70).
    computeSegment(100, 100, 30, 10, 90.0f, s);
    EXPECT_EQ(s[0].x1, 100);
    EXPECT_EQ(s[0].y1, 100);
    EXPECT_EQ(s[0].x2, 100);
    EXPECT_EQ(s[0].y2, 70);
    EXPECT_EQ(s[1].x2, 110);
    EXPECT_EQ(s[1].y2, 100);
    EXPECT_EQ(s[3].x2, 110);
    EXPECT_EQ(s[3].y2, 70);
}

}  // namespace
