// The user RGB windows and the composition dialog on an Xvfb of the test's own: opening
// from the file-content window, Apply, the drawn composite, window selection, ten windows
// with their own menus, destroy, zoom by a dragged box, full image and resize.
#include "batch/batch_fixture.h"
#include "support/modis_fixtures.h"
#include "support/motif_readback.h"
#include "support/on_screen.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

#include <X11/extensions/XTest.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "content/content.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "userrgb/userrgb.h"
#include "userrgb/windows.h"

using namespace gryvane_test;

namespace {

// "Bands" uint8 3 x 20 x 30: layer 1 = 2 x column, layer 2 = row + 27 (the low byte of
// the reader's no-fill marker among them), layer 3 = 2 x (29 - column).
void write_fixture(const std::string &path) {
    std::vector<HdfDataSet> sets = latlon_pair(20, 30, 41.9f, -1.9f, 10.0f, 2.9f);
    HdfDataSet bands = data_set("Bands", DFNT_UINT8, {3, 20, 30});
    std::vector<uint8_t> v(3 * 600);
    for (int r = 0; r < 20; r++)
        for (int c = 0; c < 30; c++) {
            v[size_t(r) * 30 + c] = uint8_t(2 * c);
            v[600 + size_t(r) * 30 + c] = uint8_t(r + 27);
            v[1200 + size_t(r) * 30 + c] = uint8_t(2 * (29 - c));
        }
    bands.values = bytes_of(v);
    sets.push_back(bands);
    write_sds_file(path, sets);
}

const char *kBox =
    "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=39.95 LatitudeMaxTo=41.95 "
    "LongitudeMinTo=9.95 LongitudeMaxTo=12.95 WidthTo=30 HeightTo=20";
const char *kChannels =
    "SET_IMAGE_RGB_COMPOSITE USERRGB SDSNameR=\"Bands\" SDSNameG=\"Bands\" SDSNameB=\"Bands\" "
    "IndexR=1,h,w IndexG=2,h,w IndexB=3,h,w";

unsigned long true_colour(int r, int g, int b) {
    Visual *v = DefaultVisual(display, screen);
    auto part = [](unsigned long mask, int value) {
        int shift = 0;
        while (!(mask & 1)) mask >>= 1, shift++;
        int bits = 0;
        while (mask & 1) mask >>= 1, bits++;
        return (unsigned long)(value >> (8 - bits)) << shift;
    };
    return part(v->red_mask, r) | part(v->green_mask, g) | part(v->blue_mask, b);
}

WindowSlot &entry(int slot) { return Drawing_window[SLOT_USER_RGB_WINDOWS + slot]; }

Widget window_widget(int slot, const char *name) {
    auto *f = static_cast<UsersRgbImageForm *>(UxGetContext(entry(slot).widget));
    if (!f) return nullptr;
    for (int i = 0; i < f->count; i++)
        if (std::string(XtName(f->widgets[i])) == name) return f->widgets[i];
    return nullptr;
}

void activate(Widget w) {
    ASSERT_NE(w, nullptr);
    XtCallCallbacks(w, XmNactivateCallback, nullptr);
}

// Drags a box with the pointer from (x0, y0) to (x1, y1) of `window`, through a connection
// of its own, once the program is waiting for it.
void drag_when_grabbed(const std::string &name, Window window, int x0, int y0, int x1, int y1) {
    Display *dpy = XOpenDisplay(name.c_str());
    if (!dpy) return;
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &rx, &ry, &child);
    // The selection grabs the pointer at once and then waits for it: give it the time.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    XTestFakeMotionEvent(dpy, 0, rx + x0, ry + y0, CurrentTime);
    XSync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XSync(dpy, False);
    // The press's place is read from the pointer: let it be read before the pointer moves.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    XTestFakeMotionEvent(dpy, 0, rx + x0 + 1, ry + y0 + 1, CurrentTime);
    XSync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeMotionEvent(dpy, 0, rx + x1, ry + y1, CurrentTime);
    XSync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

class UserRgbWindowX : public BatchTest {
  protected:
    void SetUp() override {
        BatchTest::SetUp();
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        // Cursors and contexts of an earlier test's server are not this server's.
        defaultCursor = cursorWatch = myzoomCursor = 0;
        echoGC8 = nullptr;
        start_windows();
        make_read_files_shell();
        path_ = test_root() + "/rgb.hdf";
        write_fixture(path_);
        snprintf(HDFFileName, sizeof HDFFileName, "%s", path_.c_str());
        for (int i = 0; i < 10; i++) {
            clear_rgb_structures(i);
            entry(i) = WindowSlot{nullptr, 0, 0};
            RGBPREV[i] = UserRgbView{0, 0, 0, 0, 0};
        }
        Drawing_window[SLOT_USER_RGB] = WindowSlot{nullptr, 0, 0};
        BIGPREV.zoom_x0 = BIGPREV.zoom_x1 = BIGPREV.zoom_y0 = BIGPREV.zoom_y1 = 0;
        URGBWIND = FREEZEURGBWIND = 0;
        MAINWINDOWTYPE = -1;
        savedGeometry_ = USERGEOMETRY;
        compose(0);
        NODISPLAY = 0;
    }
    void TearDown() override {
        for (int i = 0; i < 10; i++)
            if (UserRGB[i].shell) XtDestroyWidget(UserRGB[i].shell);
        if (Drawing_window[SLOT_USER_RGB].created)
            XtDestroyWidget(XtParent(Drawing_window[SLOT_USER_RGB].widget));
        pump_toolkit();
        for (int i = 0; i < 10; i++) clear_rgb_structures(i);
        URGBWIND = 0;
        MAINUSERWINDOW[0] = 0;
        USERGEOMETRY = savedGeometry_;
        SDEND_ALL();
        HDFFileName[0] = 0;
        BatchTest::TearDown();
    }
    // The slot's channels from the command language, on the 30 x 20 box.
    void compose(int slot) {
        const int saved = URGBWIND;
        URGBWIND = slot;
        dispatch(kBox);
        dispatch(kChannels);
        set_user_geometry();
        USERGEOMETRY.width = 30, USERGEOMETRY.height = 20;
        URGBWIND = saved;
    }
    // Pixels of the slot's drawing that differ from its composite.
    int composite_diffs(int slot, int width, int height) {
        const int saved = URGBWIND;
        URGBWIND = slot;
        unsigned char *r = nullptr, *g = nullptr, *b = nullptr;
        int w = 0, h = 0;
        const int built = build_USER_RGB_select(HDFFileName, &r, &g, &b, &w, &h, width, height);
        URGBWIND = saved;
        if (!built || w != width || h != height) {
            for (unsigned char *p : {r, g, b}) free(p);
            return -1;
        }
        int diffs = -1;
        for (int attempt = 0; attempt < 30 && diffs != 0; attempt++) {
            if (attempt) usleep(20000);
            pump_toolkit();
            XImage *shot = XGetImage(display, XtWindow(UserRGB[slot].drawing), 0, 0, unsigned(w),
                                     unsigned(h), AllPlanes, ZPixmap);
            if (!shot) continue;
            diffs = 0;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    const size_t i = size_t(y) * w + x;
                    diffs += XGetPixel(shot, x, y) != true_colour(r[i], g[i], b[i]);
                }
            XDestroyImage(shot);
        }
        for (unsigned char *p : {r, g, b}) free(p);
        return diffs;
    }
    // Two composed windows side by side, so that neither covers the other's pixels.
    void open_two() {
        compose(1);
        USERGEOMETRY.width = USERGEOMETRY.height = 0;  // the windows' own size
        User_build_RGB();
        activate(build_rgb_widget("pushButton185"));
        UserRGBSelectWindow(1);
        XtVaSetValues(UserRGB[0].shell, XmNx, 0, XmNy, 0, nullptr);
        XtVaSetValues(UserRGB[1].shell, XmNx, 640, XmNy, 0, nullptr);
        activate(build_rgb_widget("pushButton185"));
        settle();
    }
    // The slot's drawing as shown, w x h from the origin.
    static std::vector<unsigned long> shot_of(int slot, int w, int h) {
        std::vector<unsigned long> pixels;
        pump_toolkit();
        XImage *shot = XGetImage(display, XtWindow(UserRGB[slot].drawing), 0, 0, unsigned(w),
                                 unsigned(h), AllPlanes, ZPixmap);
        if (!shot) return pixels;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) pixels.push_back(XGetPixel(shot, x, y));
        XDestroyImage(shot);
        return pixels;
    }
    static void settle() {
        for (int i = 0; i < 5; i++) {
            pump_toolkit();
            XSync(display, False);
            usleep(10000);
        }
        pump_toolkit();
    }
    std::unique_ptr<XvfbServer> server_;
    std::string path_;
    UserGeometry savedGeometry_{};
};

}  // namespace

TEST_F(UserRgbWindowX, OpensFromTheContentWindowAndAppliesTheComposite) {
    // The cube selected in the file-content window of a fresh slot.
    const int line = UserRGB[0].list_line[0];
    clear_rgb_structures(0);
    HDFFILE.current = line;
    INDEX.rank = 3;
    INDEX.widthDim = 2, INDEX.heightDim = 1;
    INDEX.dimSize[0] = 3, INDEX.dimSize[1] = 20, INDEX.dimSize[2] = 30;
    INDEX.dimIndex[0] = 1, INDEX.dimIndex[1] = INDEX.dimIndex[2] = 0;
    User_build_RGB();
    settle();
    ASSERT_TRUE(entry(0).shown);
    ASSERT_TRUE(Drawing_window[SLOT_USER_RGB].shown);
    EXPECT_EQ(MAINUSERWINDOW[0], 1);
    EXPECT_EQ(UserRGB[5].histo_height, 407);
    EXPECT_EQ(UserRGB[5].histo_width, 69);
    for (const char *n : {"text68", "text69", "text70"}) ASSERT_NE(build_rgb_widget(n), nullptr);
    EXPECT_EQ(gryvane::text_of(build_rgb_widget("text68")), "1");
    EXPECT_EQ(gryvane::text_of(build_rgb_widget("text69")), "2");
    EXPECT_EQ(gryvane::text_of(build_rgb_widget("text70")), "3");
    EXPECT_EQ(label_string(build_rgb_widget("label155")), UserRGB[0].sds_text[0]);
    auto *form = static_cast<BuildRgbForm *>(UxGetContext(Drawing_window[SLOT_USER_RGB].widget));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->count, 71);

    // Apply builds the composite into the window.
    XmToggleButtonSetState(build_rgb_widget("toggleButton92"), True, False);
    activate(build_rgb_widget("pushButton185"));
    settle();
    const UserRgbRecord &s = UserRGB[0];
    EXPECT_EQ(s.complement[0], 1);
    EXPECT_EQ(RGBPREV[0].width, 30);
    EXPECT_EQ(RGBPREV[0].height, 20);
    EXPECT_NE(RGBPREV[0].full_pixmap, 0u);
    for (int c = 0; c < 3; c++) EXPECT_NE(s.histo_pixmap[c], 0u) << c;
    // The green layer holds 27 to 46: nothing of it is taken for fill.
    EXPECT_EQ(s.used[1][0], 27);
    EXPECT_EQ(s.used[1][1], 46);
    EXPECT_EQ(composite_diffs(0, 30, 20), 0);
    const std::string l = std::to_string(s.list_line[0] + 1);
    EXPECT_EQ(title_of(s.shell), "[1]_R(" + l + "_Bands_1)[1]_G(" + l + "_Bands_2)[1]_B(" + l +
                                     "_Bands_3)");
    EXPECT_EQ(URGBWIND, 0);

    // A typed slice and a user range reach the slot.
    gryvane::set_text_of(build_rgb_widget("text70"), "2");
    gryvane::set_text_of(build_rgb_widget("text251"), "0");
    gryvane::set_text_of(build_rgb_widget("text252"), "29");
    activate(build_rgb_widget("pushButton185"));
    settle();
    EXPECT_EQ(s.slice[2], 1);
    EXPECT_EQ(s.user[0][0], 0);
    EXPECT_EQ(s.user[0][1], 29);
    EXPECT_EQ(composite_diffs(0, 30, 20), 0);
}

// Clicked as a person does: the chooser shows its list and buttons over the panel, its
// "Close" brings every control of the panel back, and the window menu reopens it.
TEST_F(UserRgbWindowX, MultiSdsSelectionShowsTheChooserAndCloseBringsThePanelBack) {
    User_build_RGB();
    settle();
    const char *panel[] = {"pushButton62", "pushButton185", "pushButton184", "text68",
                           "drawingArea73", "label155"};
    const char *chooser[] = {"scrolledList5", "pushButton63", "pushButton64", "pushButton66",
                             "pushButton65", "text71"};
    for (const char *n : panel) EXPECT_EQ(hidden_reason(build_rgb_widget(n)), "") << n;

    click_widget(build_rgb_widget("pushButton62"));  // "Multi SDS selection"
    for (const char *n : chooser) EXPECT_EQ(hidden_reason(build_rgb_widget(n)), "") << n;
    EXPECT_NE(hidden_reason(build_rgb_widget("drawingArea76")), "");
    EXPECT_EQ(list_items(build_rgb_widget("scrolledList5")).size(), 3u);
    EXPECT_GT(ink_pixels(build_rgb_widget("scrolledList5")), 100);

    click_widget(build_rgb_widget("pushButton65"));  // the chooser's "Close"
    for (const char *n : panel) EXPECT_EQ(hidden_reason(build_rgb_widget(n)), "") << n;
    EXPECT_NE(hidden_reason(build_rgb_widget("bulletinBoard32")), "");

    // "Select Window 4" of a slot with nothing composed opens "[4]" and the chooser.
    choose_option(build_rgb_widget("menu36"), build_rgb_widget("menu5_p2_b19"));
    settle();
    EXPECT_EQ(URGBWIND, 3);
    ASSERT_TRUE(entry(3).shown);
    EXPECT_EQ(title_of(UserRGB[3].shell), "[4]");
    for (const char *n : chooser) EXPECT_EQ(hidden_reason(build_rgb_widget(n)), "") << n;
    EXPECT_EQ(hidden_reason(build_rgb_widget("menu36")), "");
    click_widget(build_rgb_widget("pushButton65"));
    for (const char *n : panel) EXPECT_EQ(hidden_reason(build_rgb_widget(n)), "") << n;
    // "Close" of the composition panel hides the dialog.
    click_widget(build_rgb_widget("pushButton184"));
    EXPECT_FALSE(Drawing_window[SLOT_USER_RGB].shown);
    EXPECT_NE(hidden_reason(build_rgb_widget("pushButton62")), "");
}

TEST_F(UserRgbWindowX, TenWindowsEachWithItsOwnMenusAndTheLastDestroyClosesTheDialog) {
    User_build_RGB();
    for (int i = 0; i < 10; i++) UserRGBSelectWindow(i);
    settle();
    std::set<void *> contexts;
    for (int i = 0; i < 10; i++) {
        ASSERT_TRUE(entry(i).shown) << i;
        auto *f = static_cast<UsersRgbImageForm *>(UxGetContext(entry(i).widget));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->count, 50);
        contexts.insert(f);
        EXPECT_EQ(RGBPREV[i].window, XtWindow(UserRGB[i].drawing));
    }
    EXPECT_EQ(contexts.size(), 10u);

    // Menus act on their own window, whatever slot is current.
    URGBWIND = 2;
    activate(window_widget(7, "menu1_p1_b19"));  // File > Close
    EXPECT_FALSE(entry(7).shown);
    EXPECT_TRUE(entry(7).created);
    EXPECT_EQ(URGBWIND, 2);
    activate(window_widget(5, "menu1_p1_b18"));  // File > Print...
    EXPECT_EQ(FREEZEURGBWIND, 5);
    EXPECT_EQ(URGBWIND, 2);
    EXPECT_TRUE(Drawing_window[SLOT_PRINT].shown);

    // Destroying windows: the gone slot is cleared and its window forgotten; the last one
    // takes the dialog down and makes slot 0 current.
    for (int i = 9; i >= 1; i--) {
        XtDestroyWidget(UserRGB[i].shell);
        settle();
        EXPECT_FALSE(entry(i).created) << i;
        EXPECT_EQ(RGBPREV[i].window, 0u) << i;
        EXPECT_EQ(UserRGB[i].shell, nullptr) << i;
    }
    EXPECT_TRUE(Drawing_window[SLOT_USER_RGB].shown);
    URGBWIND = 4;
    XtDestroyWidget(UserRGB[0].shell);
    settle();
    EXPECT_FALSE(Drawing_window[SLOT_USER_RGB].shown);
    EXPECT_EQ(URGBWIND, 0);
    EXPECT_EQ(MAINUSERWINDOW[0], 0);
    EXPECT_EQ(UserRGB[0].sds_text[0], nullptr);
}

TEST_F(UserRgbWindowX, ZoomRebuildsEveryComposedWindowAndFullImageComesFromTheCache) {
    open_two();
    ASSERT_NE(RGBPREV[0].full_pixmap, 0u);
    ASSERT_NE(RGBPREV[1].full_pixmap, 0u);
    const unsigned long full0 = RGBPREV[0].full_pixmap, full1 = RGBPREV[1].full_pixmap;
    const int W = RGBPREV[0].width, H = RGBPREV[0].height;
    EXPECT_GT(W, 400);
    EXPECT_EQ(RGBPREV[1].width, W);
    EXPECT_EQ(composite_diffs(0, W, H), 0);
    const std::vector<unsigned long> before = shot_of(0, W, H);
    const UserGeometry requested = USERGEOMETRY;

    std::thread dragger(drag_when_grabbed, server_->name(), XtWindow(UserRGB[1].drawing), 5, 4,
                        20, 15);
    Zoom_drawingUSR(UserRGB[1].drawing);
    dragger.join();
    settle();
    EXPECT_EQ(URGBWIND, 1);
    // The box starts where the pointer first moved with the button held.
    EXPECT_EQ(BIGPREV.zoom_x0, 6);
    EXPECT_EQ(BIGPREV.zoom_y0, 5);
    EXPECT_EQ(BIGPREV.zoom_x1, 20);
    EXPECT_EQ(BIGPREV.zoom_y1, 15);
    EXPECT_NE(RGBPREV[0].zoom_pixmap, 0u);
    EXPECT_NE(RGBPREV[1].zoom_pixmap, 0u);
    EXPECT_EQ(RGBPREV[0].full_pixmap, full0);
    EXPECT_EQ(RGBPREV[1].full_pixmap, full1);
    EXPECT_LT(USERGEOMETRY.latMax - USERGEOMETRY.latMin, requested.latMax - requested.latMin);
    EXPECT_LT(USERGEOMETRY.lonMax - USERGEOMETRY.lonMin, requested.lonMax - requested.lonMin);

    // Full image: the cached pictures again, without a build (the MODIS window has its own).
    BIGPREV.full_pixmap = XCreatePixmap(display, RootWindow(display, screen), 4, 4,
                                        unsigned(DefaultDepth(display, screen)));
    URGBWIND = 0;
    activate(window_widget(0, "menu1_p2_b10"));
    settle();
    EXPECT_EQ(BIGPREV.zoom_x0, 0);
    EXPECT_EQ(BIGPREV.zoom_x1, 0);
    EXPECT_EQ(RGBPREV[0].full_pixmap, full0);
    EXPECT_EQ(RGBPREV[1].full_pixmap, full1);
    EXPECT_NEAR(USERGEOMETRY.latMin, requested.latMin, 1e-4);
    EXPECT_NEAR(USERGEOMETRY.latMax, requested.latMax, 1e-4);
    EXPECT_EQ(URGBWIND, 0);
    EXPECT_TRUE(shot_of(0, W, H) == before);
    CLEAR_FULLIMAGE();
}

TEST_F(UserRgbWindowX, ResizingOneWindowResizesTheOthers) {
    open_two();
    Dimension w0 = 0, h0 = 0;
    XtVaGetValues(UserRGB[0].shell, XmNwidth, &w0, XmNheight, &h0, nullptr);
    ASSERT_EQ(w0, ORIWIDTH);
    const int W = RGBPREV[0].width;
    // Within one pixel of the size of the last new window: nothing happens.
    XtVaSetValues(UserRGB[0].shell, XmNwidth, Dimension(w0 + 1), nullptr);
    settle();
    EXPECT_EQ(RGBPREV[0].width, W);
    const unsigned long full1 = RGBPREV[1].full_pixmap;
    XtVaSetValues(UserRGB[0].shell, XmNwidth, Dimension(w0 + 60), XmNheight, Dimension(h0 + 40),
                  nullptr);
    settle();
    Dimension w1 = 0, h1 = 0;
    XtVaGetValues(UserRGB[1].shell, XmNwidth, &w1, XmNheight, &h1, nullptr);
    EXPECT_EQ(w1, w0 + 60);
    EXPECT_EQ(h1, h0 + 40);
    EXPECT_EQ(URGBWIND, 1);  // the last selected window stays current
    EXPECT_NE(RGBPREV[1].full_pixmap, full1);
    EXPECT_EQ(RGBPREV[0].width, W + 60);
    EXPECT_EQ(RGBPREV[1].width, W + 60);
    EXPECT_EQ(composite_diffs(1, RGBPREV[1].width, RGBPREV[1].height), 0);
}

// A box dragged up the red histogram cuts the red range: y 200 to 100 of 407 rows over
// 0..407 is 207..307 (the corners come back ordered); the composite is built again with it.
TEST_F(UserRgbWindowX, MouseCutOffOnTheRedHistogram) {
    User_build_RGB();
    activate(build_rgb_widget("pushButton185"));
    XtVaSetValues(UserRGB[0].shell, XmNx, 700, XmNy, 0, nullptr);
    settle();
    UserRgbRecord &s = UserRGB[0];
    s.used[0][0] = 0, s.used[0][1] = 407;
    const unsigned long before = RGBPREV[0].full_pixmap;
    std::thread dragger(drag_when_grabbed, server_->name(),
                        XtWindow(build_rgb_widget("drawingArea73")), 40, 200, 30, 100);
    activate(build_rgb_widget("pushButton319"));
    dragger.join();
    settle();
    EXPECT_DOUBLE_EQ(s.user[0][0], 207);
    EXPECT_DOUBLE_EQ(s.user[0][1], 307);
    EXPECT_EQ(gryvane::text_of(build_rgb_widget("text251")), "207.000000");
    EXPECT_EQ(gryvane::text_of(build_rgb_widget("text252")), "307.000000");
    EXPECT_NE(RGBPREV[0].full_pixmap, before);
    EXPECT_EQ(PCURRENTGRABS, 0);
    EXPECT_EQ(BoxEcho.height, 100);
    EXPECT_EQ(URGBWIND, 0);
}
