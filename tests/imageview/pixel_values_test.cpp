// The pixel-value window: opening, the per-event hook with releases in the image and in
// the magnifier, the size toggles, the base entries, closing and destroying. The pointer
// is warped, so every test runs on an X server of its own.
#include "pixel_report_fixture.h"

#include "app/display.h"
#include "app/forms.h"
#include "support/xvfb.h"

#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <memory>

namespace {

using namespace imageview_test;
using gryvane_test::XvfbServer;

// Gives each test a server, an image window and a magnifier window beside it, so that a warped
// pointer lies in just one of them. Tests drive the hook directly through event_at and read the
// result back from the widgets.
class PixelValueWindow : public TypedImage {
protected:
    std::unique_ptr<XvfbServer> server_;
    Window image_window_ = 0, magnifier_window_ = 0;

    void SetUp() override {
        TypedImage::SetUp();
        server_.reset(new XvfbServer(24));
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(server_->ok());
        ASSERT_TRUE(gryvane_test::open_toolkit(server_->name()));
        image_window_ = make_window(0, 0);
        magnifier_window_ = make_window(300, 0);
        SCREEN.window = image_window_;
        ZOOM.window = magnifier_window_;
        IMAGE.zoomX0 = IMAGE.zoomY0 = 0;
        IMAGE.scaleX = IMAGE.scaleY = 1.0f;
        // An empty slot makes Values_drawing build a new window, since widgets of an earlier test
        // belong to another server.
        Drawing_window[SLOT_PIXEL_VALUES] = WindowSlot{};
        CURX = CURY = 0;
        make_image(hdf_nt::UINT8, 10, 8, 1);
        set(5, 3, 5);
    }
    void TearDown() override {
        SCREEN.window = 0;
        ZOOM = MagnifierState{};
        TypedImage::TearDown();
    }

    Window make_window(int x, int y) {
        Window w = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, 200, 200, 0, 0, 0);
        XMapWindow(display, w);
        // Waits until the server has handled the mapping, so a pointer warp that follows finds the
        // window in place.
        XSync(display, False);
        return w;
    }

    // A release (or another event) in `window` with the pointer at (x, y) of that window.
    void event_at(Window window, int x, int y, int type = ButtonRelease) {
        XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
        XSync(display, False);
        // The event carries only a type and a window and its coordinates stay 0. The position
        // comes from the pointer, so the warp must have reached the server before the hook is
        // called.
        XEvent ev{};
        ev.type = type;
        ev.xany.window = window;
        Zel_pixelvaluecheck(&ev);
    }

    static std::string text() {
        char *t = XmTextGetString(gryvane::pixel_value_widgets().text);
        std::string s(t ? t : "");
        // XmTextGetString returns a copy that the caller has to release.
        XtFree(t);
        return s;
    }
    static bool state(Widget toggle) { return XmToggleButtonGetState(toggle); }
    static Widget shown_base() {
        Widget w = nullptr;
        // The menu history is the entry the option menu currently displays.
        XtVaGetValues(gryvane::pixel_value_widgets().menu, XmNmenuHistory, &w, nullptr);
        return w;
    }
    static Dimension shell_width() {
        Dimension w = 0;
        XtVaGetValues(HDF_pixel_value_shell, XmNwidth, &w, nullptr);
        return w;
    }
};

TEST_F(PixelValueWindow, OpensEmptyAndAClickFillsIt) {
    Values_drawing();
    const gryvane::PixelValueWidgets w = gryvane::pixel_value_widgets();
    ASSERT_NE(w.text, nullptr);
    EXPECT_TRUE(Drawing_window[SLOT_PIXEL_VALUES].created && Drawing_window[SLOT_PIXEL_VALUES].shown);
    char *title = nullptr;
    XtVaGetValues(HDF_pixel_value_shell, XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "HDF_pixel_value");
    EXPECT_EQ(text(), "");
    EXPECT_TRUE(state(w.size9));
    EXPECT_FALSE(state(w.size3) || state(w.size5) || state(w.all_layers));
    EXPECT_EQ(shown_base(), w.decimal);
    EXPECT_EQ(Pixel_value[0], 400);
    EXPECT_EQ(Pixel_value[1], 262);

    // Motion, a press and a release in another window print nothing.
    event_at(image_window_, 5, 3, MotionNotify);
    event_at(image_window_, 5, 3, ButtonPress);
    Window other = make_window(600, 0);
    event_at(other, 5, 3);
    EXPECT_EQ(text(), "");

    event_at(image_window_, 5, 3);
    EXPECT_EQ(CURX, 5);
    EXPECT_EQ(CURY, 3);
    const std::string t = text();
    EXPECT_EQ(t.substr(0, 16), "x=    5 y=    3\n");
    // The 9 x 9 block is taller than the 8-row image. Only 72 pixels count, so the mean is 76 /
    // 72, cut to 1; dividing by 81 would give 0.
    EXPECT_NE(t.find("\n    center:     5 mean: 1\n"), std::string::npos) << t;
    EXPECT_NE(t.find("  *5*"), std::string::npos) << t;

    // Off the image: the coordinates are kept, the text stays.
    event_at(image_window_, 50, 3);
    // The position is stored before the image bounds matter, so CURX can lie outside the image.
    EXPECT_EQ(CURX, 50);
    EXPECT_EQ(text(), t);
}

// A position in the magnifier becomes box origin plus offset times scale: 2 + 6 * 0.5 = 5 and 1 +
// 4 * 0.5 = 3. The image window works the same way from its zoom origin: 4 + 1 * 2 = 6.
TEST_F(PixelValueWindow, ReleaseInTheMagnifierGoesThroughItsBox) {
    ZOOM.box_x = 2;
    ZOOM.box_y = 1;
    ZOOM.scale_x = ZOOM.scale_y = 0.5f;
    Values_drawing();
    event_at(magnifier_window_, 6, 4);
    EXPECT_EQ(CURX, 5);
    EXPECT_EQ(CURY, 3);
    EXPECT_EQ(text().substr(0, 16), "x=    5 y=    3\n");
    // The image drawing with a zoom box scales from its origin.
    IMAGE.zoomX0 = 4;
    IMAGE.scaleX = 2.0f;
    event_at(image_window_, 1, 2);
    EXPECT_EQ(CURX, 6);
    EXPECT_EQ(CURY, 2);
}

TEST_F(PixelValueWindow, SizeTogglesAndBaseEntries) {
    Values_drawing();
    const gryvane::PixelValueWidgets w = gryvane::pixel_value_widgets();
    // Hexadecimal before any click reports pixel 0, 0.
    XtCallCallbacks(w.hexadecimal, XmNactivateCallback, nullptr);
    EXPECT_EQ(PIBINARY, 1);
    EXPECT_EQ(text().substr(0, 16), "x=    0 y=    0\n");
    EXPECT_NE(text().find("    center: 01 mean: 1\n"), std::string::npos);

    event_at(image_window_, 5, 3);
    // The last argument asks for the callbacks to run, so this acts like a click: it clears the
    // other size toggles and reprints at the last position.
    XmToggleButtonSetState(w.size3, True, True);
    EXPECT_FALSE(state(w.size9));
    EXPECT_FALSE(state(w.size5));
    EXPECT_EQ(text(),
              "x=    5 y=    3\n    center: 05 mean: 1\n01 01 01 \n01*05*01 \n01 01 01 \n");
    // Clearing the set toggle leaves all three clear and prints nothing now; the next
    // report uses 3 x 3.
    XtCallCallbacks(w.decimal, XmNactivateCallback, nullptr);
    const std::string decimal = text();
    XmToggleButtonSetState(w.size3, False, True);
    EXPECT_FALSE(state(w.size3) || state(w.size5) || state(w.size9));
    EXPECT_EQ(text(), decimal);
    // A reprint gives identical text, which shows that the size in use is still 3 x 3 with no
    // toggle set.
    Zel_values_printext();
    EXPECT_EQ(text(), decimal);
    // All layers changes nothing until the next report.
    XmToggleButtonSetState(w.all_layers, True, True);
    EXPECT_EQ(text(), decimal);
    XmToggleButtonSetState(w.size5, True, True);
    // Both changes show together now: 5 x 5 from this toggle and the all-layers form from the one
    // before. The mean is (24 + 5) / 25 = 1.16.
    EXPECT_EQ(text(), "x=    5 y=    3 [ 5 X  5]\ncenter:        5 mean: 1.16   \n");
}

TEST_F(PixelValueWindow, WindowWidensForWiderTypes) {
    Values_drawing();
    make_image(hdf_nt::UINT32, 10, 8, 3000000000.0);
    event_at(image_window_, 1, 1);
    EXPECT_EQ(shell_width(), 579);
    // The sum over the block is far beyond 32 bits, so this mean holds only if it is accumulated
    // in a wider type.
    EXPECT_NE(text().find("center: 3000000000 mean: 3000000000\n"), std::string::npos) << text();
    make_image(hdf_nt::UINT8, 10, 8, 1);
    event_at(image_window_, 1, 1);
    EXPECT_EQ(shell_width(), 400);
}

TEST_F(PixelValueWindow, CloseReopenAndDestroy) {
    Values_drawing();
    const gryvane::PixelValueWidgets w = gryvane::pixel_value_widgets();
    event_at(image_window_, 5, 3);
    const std::string t = text();
    XtCallCallbacks(w.binary, XmNactivateCallback, nullptr);
    const std::string binary = text();
    // Closing hides the window but keeps its widgets and text, which is why the slot stays
    // created.
    XtCallCallbacks(w.close, XmNactivateCallback, nullptr);
    EXPECT_FALSE(Drawing_window[SLOT_PIXEL_VALUES].shown);
    EXPECT_TRUE(Drawing_window[SLOT_PIXEL_VALUES].created);
    // Hidden: clicks and reprints do nothing.
    event_at(image_window_, 2, 2);
    // The pointer was at column 2, so the old 5 shows that a hidden window ignores the release.
    EXPECT_EQ(CURX, 5);
    Zel_values_printext();
    Ze_pixelvalexit();
    EXPECT_EQ(text(), binary);

    Values_drawing();
    // The same text widget means that the window was shown again and not rebuilt.
    EXPECT_EQ(gryvane::pixel_value_widgets().text, w.text);
    EXPECT_EQ(text(), binary);

    XmToggleButtonSetState(w.size5, True, True);
    // Outside event dispatch the destruction is complete when this returns, so the slot can be
    // checked at once.
    XtDestroyWidget(HDF_pixel_value_shell);
    EXPECT_FALSE(Drawing_window[SLOT_PIXEL_VALUES].created || Drawing_window[SLOT_PIXEL_VALUES].shown);
    Values_drawing();
    const gryvane::PixelValueWidgets again = gryvane::pixel_value_widgets();
    // A rebuilt window starts again with 9 x 9 and no text, but the base remains binary, because
    // the choice outlives the widgets.
    EXPECT_TRUE(state(again.size9));
    EXPECT_FALSE(state(again.size5));
    EXPECT_EQ(shown_base(), again.binary);
    EXPECT_EQ(text(), "");
}

}  // namespace
