// Numbered plot windows on a server of their own: creation by the first plotting call,
// "Quit" and send_draw, destruction by the window manager, the menu entries and the box
// conversion of a drawn window.
#include "plot_window_x_fixture.h"

#include <Xm/MainW.h>
#include <Xm/Text.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using plot_x_test::PlotWindowX;

// Tests act on windows through plotting calls or menu callbacks, call settle(), then compare
// mainplotwindow and the per-window arrays with what the X server reports. googletest builds a new
// fixture object for each test, so each one gets its own server.
class PlotWindows : public PlotWindowX {
protected:
    void SetUp() override {
        // The server must be up before start() is given its name. If it is not, ASSERT_TRUE leaves
        // SetUp and googletest skips the test body.
        server_ = std::make_unique<gryvane_test::XvfbServer>(24);
        ASSERT_TRUE(server_->ok());
        start(server_->name());
        vexa_init_plot_stack();
    }
    std::unique_ptr<gryvane_test::XvfbServer> server_;
    // The data spans x 0..3 and y 1..4, which the rescale test relies on. Curve -1 adds a further
    // curve: plot(4, 0) followed by plot(4, -1) gives a count of 2.
    static void plot(int w, int curve) {
        float x[] = {0, 1, 2, 3}, y[] = {1, 3, 2, 4};
        send_plot2(w, curve, x, y, 4, 0, 1, 0, 1);
    }
    // The menu entry `name` of window n's form.
    static Widget entry(int n, const char *name) {
        auto *f = static_cast<DrawingForm *>(UxGetContext(mainplotwindow[n].form));
        if (!f) return nullptr;
        for (int i = 0; i < f->count; ++i)
            if (std::strcmp(XtName(f->widgets[i]), name) == 0) return f->widgets[i];
        return nullptr;
    }
    static void activate(int n, const char *name) {
        // The callbacks run directly, without a pointer event, so a tool started here has finished
        // by the time XtCallCallbacks returns.
        Widget w = entry(n, name);
        ASSERT_NE(w, nullptr) << name;
        XtCallCallbacks(w, XmNactivateCallback, nullptr);
        settle();
    }
};

TEST_F(PlotWindows, FirstCallCreatesOneDrawingWindowAtItsPlace) {
    plot(4, 0);
    settle();
    PlotWindowSlot &s = mainplotwindow[4];
    ASSERT_NE(s.form, nullptr);
    EXPECT_EQ(s.created, 1);
    EXPECT_EQ(s.shown, 1);
    EXPECT_EQ(windownum, 4);
    EXPECT_EQ(is_any_plot_window(), 1);
    EXPECT_EQ(is_mainplot_create(4), 1);
    EXPECT_EQ(get_window_no(s.drawing), 4);
    EXPECT_EQ(xplot_windows[4], XtWindow(s.drawing));
    Widget shell = XtParent(s.form);
    String title = nullptr;
    Position x = 0, y = 0;
    Dimension w = 0, h = 0;
    XtVaGetValues(shell, XmNtitle, &title, XmNx, &x, XmNy, &y, XmNwidth, &w, XmNheight, &h, nullptr);
    EXPECT_STREQ(title, "drawing");
    EXPECT_STREQ(XtName(shell), "drawing_shell");
    EXPECT_EQ(x, 478);
    EXPECT_EQ(y, 168);
    EXPECT_EQ(w, 474);
    EXPECT_EQ(h, 412);
    // IsUnmapped refers to the read-out itself; a mapped widget under an unmapped parent would
    // give IsUnviewable instead.
    XWindowAttributes a{};
    XGetWindowAttributes(display, XtWindow(s.readout), &a);
    EXPECT_EQ(a.map_state, IsUnmapped) << "the read-out waits for a tool";
    for (const char *name : {"menu1_p1_b3", "menu1_p1_b5", "menu1_p1_b2", "menu2_p3_b1", "menu2_p3_b2",
                             "menu2_p3_b3", "menu2_p4_b1", "menu2_p4_b2", "menu2_p5_b1", "menu1_p2_b3",
                             "menu1_p2_b1", "menu1_p2_b5", "menu1_p2_b4"})
        EXPECT_NE(entry(4, name), nullptr) << name;

    Widget form = s.form;
    plot(4, -1);
    EXPECT_EQ(mainplotwindow[4].form, form) << "no second form";
    EXPECT_EQ(get_plotwin_no(4), 2);

    send_clear(5);
    EXPECT_EQ(is_mainplot_create(5), 0) << "send_clear creates nothing";
    EXPECT_EQ(mainplotwindow[5].form, nullptr);
}

TEST_F(PlotWindows, QuitHidesAndSendDrawShowsAgainWithoutTheShownFlag) {
    plot(6, 0);
    settle();
    // The flag is set by hand, with no dialog opened, so that its reset by Quit can be seen.
    W_vexatateplot[3].shown = 1;
    activate(6, "menu1_p1_b2");  // Quit
    EXPECT_EQ(mainplotwindow[6].shown, 0);
    EXPECT_EQ(is_any_plot_window(), 0);
    EXPECT_EQ(W_vexatateplot[3].shown, 0) << "Quit pops the plot dialogs down";
    EXPECT_NE(mainplotwindow[6].form, nullptr) << "the form stays";
    send_draw(6);
    settle();
    // The shown flag stays 0 after send_draw, so only the server can tell that the shell is back.
    // IsViewable also requires its ancestors to be mapped.
    XWindowAttributes a{};
    XGetWindowAttributes(display, XtWindow(XtParent(mainplotwindow[6].form)), &a);
    EXPECT_EQ(a.map_state, IsViewable);
    EXPECT_EQ(mainplotwindow[6].shown, 0);
    // Window 6 still has its form and can be popped up although shown is 0; window 7 was never
    // created.
    EXPECT_EQ(pop_up_plot(6), 1);
    EXPECT_EQ(pop_up_plot(7), 0);
}

TEST_F(PlotWindows, DestroyedWindowIsRebuiltWithOnlyTheNewCurve) {
    plot(1, 0);
    plot(1, -1);
    settle();
    // Kept from before the destruction; afterwards the pointer is stale and serves only as a
    // lookup key.
    Widget oldDrawing = mainplotwindow[1].drawing;
    // Xt destroys children along with their parent, so the form and the drawing area go with the
    // shell.
    XtDestroyWidget(XtParent(mainplotwindow[1].form));
    settle();
    EXPECT_EQ(mainplotwindow[1].form, nullptr);
    EXPECT_EQ(mainplotwindow[1].created, 0);
    EXPECT_EQ(xplot_windows[1], 0UL);
    EXPECT_EQ(get_plotwin_no(1), 0);
    EXPECT_EQ(get_window_no(oldDrawing), -1);
    plot(1, -1);
    settle();
    ASSERT_NE(mainplotwindow[1].form, nullptr);
    // Two curves were there before, so a count of 1 shows that none was carried over.
    EXPECT_EQ(get_plotwin_no(1), 1);
    EXPECT_EQ(mainplotwindow[1].shown, 1);
}

TEST_F(PlotWindows, MenuToolsRescaleClearAndZoomMemory) {
    // Zoom in an empty window only copies the limits.
    send_clear_all(2);
    set_windownum_local(2);
    settle();
    // The order is x low, x high, y low, y high: x 1..2 and y 3..4.
    xplot_limit(2, 1, 2, 3, 4);
    activate(2, "menu1_p2_b3");
    EXPECT_EQ(zx_min[2], 1.0f);
    EXPECT_EQ(zy_max[2], 4.0f);
    plot(2, 0);
    xplot_redrawindow(2);
    settle();
    activate(2, "menu1_p2_b1");  // Rescale
    // The limits go from the zoomed 1..2 back to the range of the curve, x 0..3 with y up to 4.
    EXPECT_EQ(zx_min[2], 0.0f);
    EXPECT_EQ(xmiDef[2], 0.0f);
    EXPECT_EQ(xmaDef[2], 3.0f);
    EXPECT_EQ(ymaDef[2], 4.0f);
    activate(2, "menu2_p5_b1");  // Clear window
    EXPECT_EQ(get_plotwin_no(2), 0);
    // This is the largest float, so the next x value added will be below it. The y minimum keeps
    // the 1 of the deleted curve.
    EXPECT_EQ(x_min[2], 3.4028235e38f);
    EXPECT_EQ(y_min[2], 1.0f) << "the Y pair stays";
}

TEST_F(PlotWindows, BoxFractionsBecomeDataValuesOfTheLayout) {
    Window win = show(5, 600, 300);
    plot(5, 0);
    // Without padding the box corners should give exactly the limits set on the next line.
    GRAPH[5].pad = 0;
    xplot_limit(5, 0, 10, 0, 5);
    xplot_redrawindow(5);
    settle();
    ASSERT_NE(xplot_layout_of(win), nullptr);
    // The fractions are converted in place and count from the top left: y 0 becomes the upper
    // limit 5 and y 1 the lower limit 0.
    float x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    convert_box_coordinates(5, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(x1, 0.0f, 1e-4);
    EXPECT_NEAR(y1, 5.0f, 1e-4);
    EXPECT_NEAR(x2, 10.0f, 1e-3);
    EXPECT_NEAR(y2, 0.0f, 1e-3);
}

}  // namespace

namespace {

using plot_x_test::drag_box;
using plot_x_test::Gesture;
using plot_x_test::Step;

// The tools of the "Drawing_area" menu with real pointer gestures.
class PlotWindowTools : public PlotWindows {
protected:
    void SetUp() override {
        PlotWindows::SetUp();
        win_ = show(1, 600, 300);
        std::vector<float> x, y;
        for (int k = 0; k <= 10; ++k) {
            x.push_back(float(k));
            // The y values repeat 2, 3, 4 and so stay inside the limits 0..5.
            y.push_back(float(k % 3) + 2.0f);
        }
        send_plot2(1, 0, x.data(), y.data(), int(x.size()), 0, 1, 0, 1);
        GRAPH[1].pad = 0;
        xplot_limit(1, 0, 10, 0, 5);
        xplot_redrawindow(1);
        settle();
    }
    Gesture play(std::vector<Step> steps, Window ready = 0) {
        return Gesture(server_->name(), win_, ready, steps);
    }
    Window win_ = 0;
};

TEST_F(PlotWindowTools, ZoomStoresTheNewLimitsInTheZoomMemory) {
    {
        // The gesture has to exist before activate(), which returns only after the tool's
        // callback; the block keeps it alive until then.
        Gesture g = play(drag_box(200, 100, 225, 103));
        activate(1, "menu1_p2_b3");
    }
    settle();
    // Elements 0 and 3 hold the x limits, 1 and 4 the y limits. The narrow box lies between x 2
    // and 3.
    const float *l = GRAPH[1].limits;
    EXPECT_GT(l[0], 2.0f);
    EXPECT_LT(l[3], 3.0f);
    EXPECT_EQ(zx_min[1], l[0]);
    EXPECT_EQ(zx_max[1], l[3]);
    EXPECT_EQ(zy_min[1], l[1]);
    EXPECT_EQ(zy_max[1], l[4]);
}

TEST_F(PlotWindowTools, ClearAreaOverTheWholeCurveDeletesIt) {
    {
        // The box leaves out only 2 pixels at each edge of the 600 by 300 window, so all eleven
        // points fall inside.
        Gesture g = play(drag_box(2, 2, 598, 298));
        activate(1, "menu1_p2_b4");
    }
    settle();
    EXPECT_EQ(get_plotwin_no(1), 0);
    EXPECT_EQ(zx_min[1], 0.0f) << "followed by a rescale";
}

TEST_F(PlotWindowTools, ShowValuesWritesIntoTheReadOutUntilTheLeftButton) {
    Window readout = XtWindow(mainplotwindow[1].readout);
    {
        // Button 2 is clicked between the moves and button 1 at the end, after which the read-out
        // must be unmapped again.
        Gesture g = play({{'m', 300, 150, 0}, {'m', 310, 150, 0}, {'p', 0, 0, 2}, {'r', 0, 0, 2},
                          {'m', 320, 140, 0}, {'p', 0, 0, 1}, {'r', 0, 0, 1}},
                         readout);
        activate(1, "menu1_p2_b5");
    }
    settle();
    // XmTextGetString returns a copy that the caller frees. It goes into a std::string first, with
    // a null guard because std::string cannot be built from null.
    char *text = XmTextGetString(mainplotwindow[1].readout);
    std::string shown = text ? text : "";
    XtFree(text);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(shown.rfind("x= ", 0), 0u) << shown;
    EXPECT_NE(shown.find(" y= "), std::string::npos);
    XWindowAttributes a{};
    XGetWindowAttributes(display, readout, &a);
    EXPECT_EQ(a.map_state, IsUnmapped);
}

}  // namespace
