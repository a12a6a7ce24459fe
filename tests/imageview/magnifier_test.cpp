// The magnifier: box size and moves, scales and the index picture, the value line, and
// the window driven by real button presses on an X server of its own.
#include "pixel_report_fixture.h"

#include "app/display.h"
#include "app/forms.h"
#include "imageview/magnifier_logic.h"
#include "support/xvfb.h"

#include <X11/extensions/XTest.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <cstdlib>
#include <memory>

namespace {

using namespace imageview_test;
using gryvane::MAG_LEFT;
using gryvane::MAG_MIDDLE;
using gryvane::MAG_NO_BUTTON;
using gryvane::MAG_RIGHT;

class Magnifier : public TypedImage {
protected:
    void SetUp() override {
        TypedImage::SetUp();
        ZOOM = MagnifierState{};
    }
    void TearDown() override {
        ZOOM = MagnifierState{};
        TypedImage::TearDown();
    }
    // An image of the given size without data, for the size rules.
    void image_size(int width, int height) {
        IMAGE.width = width;
        IMAGE.height = height;
    }
};

TEST_F(Magnifier, BoxSideFollowsTheImageAndTheButtons) {
    image_size(2030, 1354);
    gryvane::magnifier_initial_box();
    EXPECT_EQ(ZOOM.box_x, 10);
    EXPECT_EQ(ZOOM.box_side, 135);
    std::vector<int> sides;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(gryvane::magnifier_press(MAG_LEFT, 0, 0));
        sides.push_back(ZOOM.box_side);
    }
    EXPECT_EQ(sides, (std::vector<int>{202, 303, 454, 681, 1021, 902}));
    EXPECT_EQ(ZOOM.box_width, 902);
    EXPECT_EQ(ZOOM.box_height, 902);

    image_size(50, 80);
    set_geom();
    EXPECT_EQ(ZOOM.box_side, 10);
    EXPECT_EQ(ZOOM.marker_shown, 0);
    sides.clear();
    for (int i = 0; i < 3; ++i) {
        gryvane::magnifier_press(MAG_RIGHT, 0, 0);
        sides.push_back(ZOOM.box_side);
    }
    EXPECT_EQ(sides, (std::vector<int>{6, 4, 4}));
    EXPECT_FALSE(gryvane::magnifier_press(MAG_NO_BUTTON, 3, 3));

    // The middle button centres the box on the pixel, never left of or above the image.
    ZOOM.box_side = 20;
    gryvane::magnifier_press(MAG_MIDDLE, 30, 5);
    EXPECT_EQ(ZOOM.box_x, 20);
    EXPECT_EQ(ZOOM.box_y, 0);
    // A larger box on a wide image is capped at 1024.
    image_size(5000, 4000);
    ZOOM.box_side = 700;
    gryvane::magnifier_press(MAG_LEFT, 0, 0);
    EXPECT_EQ(ZOOM.box_side, 1024);
}

TEST_F(Magnifier, ArrowsStayInsideTheImage) {
    image_size(50, 40);
    struct Case {
        int x, y, dx, dy, want_x, want_y;
    } cases[] = {
        {5, 39, 0, 1, 5, 38},   // down at the last row
        {5, 10, 0, 1, 5, 11},
        {5, 0, 0, -1, 5, 0},    // up at the top
        {0, 5, -1, 0, 0, 5},
        {49, 5, 1, 0, 48, 5},   // right at the last column
        {20, 5, 1, 0, 21, 5},
    };
    for (const Case &c : cases) {
        ZOOM.box_x = c.x;
        ZOOM.box_y = c.y;
        gryvane::magnifier_arrow(c.dx, c.dy);
        EXPECT_EQ(ZOOM.box_x, c.want_x);
        EXPECT_EQ(ZOOM.box_y, c.want_y);
    }
}

TEST_F(Magnifier, PictureKeepsTheAspectAndMarksOutsideColumns) {
    make_image(hdf_nt::UINT8, 120, 120, 0);
    ZOOM.box_x = ZOOM.box_y = 0;
    ZOOM.box_width = ZOOM.box_height = 100;
    ZOOM.draw_width = 304;
    ZOOM.draw_height = 242;
    gryvane::magnifier_scales();
    EXPECT_EQ(ZOOM.scale_x, 100.0f / 242.0f);
    EXPECT_EQ(ZOOM.scale_y, 100.0f / 242.0f);
    std::vector<uint8_t> box(100 * 100);
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c) box[r * 100 + c] = uint8_t(c);
    uint16_t *p = gryvane::magnifier_picture(box.data());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[241], 99);
    EXPECT_EQ(p[242], 256);
    EXPECT_EQ(p[303], 256);
    EXPECT_EQ(p[241 * 304 + 241], 99);
    std::free(p);
    // Past the image's edge the picture shows graphic colour 0 as well.
    ZOOM.box_x = 110;
    p = gryvane::magnifier_picture(box.data());
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[10 * 242 / 100 + 5], 256);
    std::free(p);
}

TEST_F(Magnifier, BoxPictureUsesTheRangeAndGivesItBack) {
    make_image(hdf_nt::UINT16, 20, 20, 100);
    set(3, 3, 300);
    uint8_t *bytes = nullptr;
    double low = 100, high = 300;
    ASSERT_EQ(extract_subimage(&bytes, 4, 4, 2, 2, &low, &high), 1);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_GE(bytes[5], 254);  // pixel (3, 3) at the top of the range
    EXPECT_EQ(low, 100);
    EXPECT_EQ(high, 300);
    std::free(bytes);
    IMAGE.numberType = hdf_nt::UCHAR8;  // no converter: no picture
    EXPECT_EQ(extract_subimage(&bytes, 4, 4, 2, 2, &low, &high), 0);
    EXPECT_EQ(bytes, nullptr);
}

TEST_F(Magnifier, ValueLineAndSelection) {
    struct Case {
        int type;
        double value;
        const char *line;
    } cases[] = {
        {hdf_nt::UINT8, 5, "x=5 y=3 : 5"},
        {hdf_nt::FLOAT32, 1.5, "x=5 y=3 : 1.5"},
        {hdf_nt::UINT32, 3000000000.0, "x=5 y=3 : 3000000000"},
        {hdf_nt::INT32, -7, "x=5 y=3 : -7"},
    };
    std::string line;
    for (const Case &c : cases) {
        make_image(c.type, 10, 8, 0);
        set(5, 3, c.value);
        ASSERT_TRUE(gryvane::magnifier_value_text(5, 3, &line));
        EXPECT_EQ(line, c.line);
    }
    EXPECT_FALSE(gryvane::magnifier_value_text(10, 3, &line));
    make_image(hdf_nt::UINT8, 20, 8, 0, 10, 8);  // two tiles: coordinates within the tile
    ASSERT_TRUE(gryvane::magnifier_value_text(13, 2, &line));
    EXPECT_EQ(line, "x=3 y=2 : 0");

    ZOOM.box_x = ZOOM.box_y = 0;
    ZOOM.box_width = ZOOM.box_height = ZOOM.box_side = 20;
    EXPECT_FALSE(gryvane::magnifier_show_box(10, 5, 12, 6));
    EXPECT_TRUE(gryvane::magnifier_show_box(100, 80, 130, 90));
    EXPECT_EQ(ZOOM.box_side, 50);
    EXPECT_EQ(ZOOM.box_x, 90);
    EXPECT_EQ(ZOOM.box_y, 60);
}

// The window on a private server, with the pointer pressed through XTest.
class MagnifierWindow : public Magnifier {
protected:
    std::unique_ptr<gryvane_test::XvfbServer> server_;
    Window image_window_ = 0;

    void SetUp() override {
        Magnifier::SetUp();
        server_.reset(new gryvane_test::XvfbServer(24));
        ASSERT_TRUE(server_->ok());
        ASSERT_TRUE(gryvane_test::open_toolkit(server_->name()));
        gryvane_test::StdoutCapture quiet;
        StackWindowInit(1);
        create_SPEC();
        create_cmaps();
        quiet.finish();
        image_window_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 400, 400, 0,
                                            0, 0);
        XMapWindow(display, image_window_);
        SCREEN.window = image_window_;
        IMAGE.zoomX0 = IMAGE.zoomY0 = 0;
        IMAGE.scaleX = IMAGE.scaleY = 1.0f;
        Drawing_window[SLOT_MAGNIFIER] = WindowSlot{};
        CONVERT.min = 0;
        CONVERT.max = 255;
        make_image(hdf_nt::UINT8, 300, 200, 7);
        set(150, 100, 42);
        XSync(display, False);
    }

    // Presses `button` at (x, y) of the image window, hands the press to the hook, and
    // releases.
    void press(unsigned button, int x, int y) {
        XWarpPointer(display, None, image_window_, 0, 0, 0, 0, x, y);
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XSync(display, False);
        XEvent ev{};
        ev.type = ButtonPress;
        ev.xany.window = image_window_;
        Zel_autozoomcheck(&ev);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XSync(display, False);
    }
    static std::string text6() {
        char *t = XmTextFieldGetString(gryvane::magnifier_widgets().text);
        std::string s(t ? t : "");
        XtFree(t);
        return s;
    }
    unsigned long pixel(Window w, int x, int y) {
        XImage *img = XGetImage(display, w, x, y, 1, 1, AllPlanes, ZPixmap);
        unsigned long p = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        return p;
    }
};

TEST_F(MagnifierWindow, OpensFrozenAndFollowsTheButtons) {
    Auto_zoom();
    const gryvane::MagnifierWidgets w = gryvane::magnifier_widgets();
    ASSERT_NE(w.drawing, nullptr);
    EXPECT_EQ(ZOOM.active, 1);
    EXPECT_EQ(ZOOM.freeze, 1);
    EXPECT_TRUE(XmToggleButtonGetState(w.freeze));
    EXPECT_EQ(ZOOM.range_max, 255);
    EXPECT_EQ(ZOOM.box_side, 20);
    EXPECT_EQ(ZOOM.window, XtWindow(w.drawing));
    EXPECT_EQ(ZOOM.draw_width % 4, 0);
    EXPECT_EQ(ZOOM.image, nullptr);

    const unsigned long before = pixel(image_window_, 140, 90);
    press(2, 150, 100);
    EXPECT_EQ(ZOOM.box_x, 140);
    EXPECT_EQ(ZOOM.box_y, 90);
    EXPECT_EQ(ZOOM.marker_shown, 1);
    EXPECT_EQ(ZOOM.marker_window, image_window_);
    EXPECT_NE(pixel(image_window_, 140, 90), before);  // the exclusive-or outline
    ASSERT_NE(ZOOM.image, nullptr);
    EXPECT_EQ(text6(), "x=150 y=100 : 42");

    // A motion with the left button held counts as no button.
    XWarpPointer(display, None, image_window_, 0, 0, 0, 0, 20, 20);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    XEvent motion{};
    motion.type = MotionNotify;
    motion.xany.window = image_window_;
    Zel_autozoomcheck(&motion);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    EXPECT_EQ(ZOOM.box_x, 140);

    press(1, 10, 10);  // left: larger around the same centre
    EXPECT_EQ(ZOOM.box_side, 30);
    EXPECT_EQ(ZOOM.box_x, 135);
    press(3, 10, 10);  // right: smaller
    EXPECT_EQ(ZOOM.box_side, 20);
    // Outside the image nothing moves.
    press(2, 350, 10);
    EXPECT_EQ(ZOOM.box_x, 140);

    // The arrows move the box by a pixel and reprint the centre.
    XtCallCallbacks(w.left, XmNactivateCallback, nullptr);
    EXPECT_EQ(ZOOM.box_x, 139);
    EXPECT_EQ(text6(), "x=149 y=100 : 7");

    // Unfreezing takes each box's own range.
    XmToggleButtonSetState(w.freeze, False, True);
    EXPECT_EQ(ZOOM.freeze, 0);
    XtCallCallbacks(w.right, XmNactivateCallback, nullptr);
    EXPECT_GE(ZOOM.range_min, 7);
    EXPECT_LE(ZOOM.range_max, 42);

    // Destroying erases the outline and stops the hook.
    XtDestroyWidget(w.shell);
    EXPECT_EQ(ZOOM.active, 0);
    EXPECT_EQ(ZOOM.marker_shown, 0);
    EXPECT_EQ(pixel(image_window_, 140, 90), before);
    EXPECT_FALSE(Drawing_window[SLOT_MAGNIFIER].created);
}

}  // namespace
