// The site map: the picture of a view over a synthetic land mask, the pick rule, and on a
// display of the test's own the drawn picture, the pointer read-out, the area drag and
// the zoom.
#include "photometer_support.h"

#include "app/display.h"
#include "app/forms.h"
#include "modis/modis.h"
#include "photometer/browser.h"
#include "photometer/browser_windows.h"
#include "photometer/photometer.h"
#include "photometer/qimo_look.h"
#include "photometer/settings.h"
#include "photometer/site_map.h"
#include "photometer/sites.h"
#include "plot/plot.h"
#include "overlay/overlay.h"
#include "proj/proj.h"
#include "support/motif_readback.h"
#include "support/test_env.h"
#include "support/xvfb.h"

#include <X11/extensions/XTest.h>
#include <Xm/ToggleB.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <memory>
#include <vector>

using namespace photometer_test;
using photometer::DRAWING;

namespace {

// Replaces the land mask by a pattern while a test runs (in memory byte order).
class MaskPattern {
  public:
    // The whole mask is copied before it is overwritten. The pattern is a plain function pointer,
    // so a lambda passed here can't capture anything.
    explicit MaskPattern(bool (*land)(int row, int column)) : saved_(new LandMask(LANDMAP)) {
        // The swap comes first, because a mask already swapped is left alone by later calls.
        // Otherwise drawing code that swaps the mask could reorder the bytes of the pattern.
        swap_LANDMAP();
        auto *bytes = reinterpret_cast<unsigned char *>(LANDMAP.bits);
        std::memset(bytes, 0, sizeof LANDMAP.bits);
        for (int r = 0; r < 1024; ++r)
            for (int c = 0; c < 2048; ++c)
                if (land(r, c)) {
                    const long n = long(r) * 2048 + c;
                    // The leftmost column is the highest bit. Row 0, column 10 is bit 10: byte 1,
                    // mask 0x80 >> 2 = 0x20.
                    bytes[n / 8] |= (unsigned char)(0x80 >> (n % 8));
                }
    }
    // Patterns may be nested: the inner one goes first and restores the outer pattern, which then
    // restores the real mask.
    ~MaskPattern() { LANDMAP = *saved_; }

  private:
    std::unique_ptr<LandMask> saved_;
};

// Land east of 0 and west of 90 degrees, north of the equator.
bool north_east_quarter(int r, int c) { return r >= 512 && c >= 1024 && c < 1536; }

// The values are given by position, so a change in the order of the fields breaks this line. The
// spans 360 and 180 are kept apart from the limits: a test that moves a limit must set the span
// too.
SiteMapState whole_earth() { return {0, 0, 0, -180, 180, -90, 90, 360, 180, nullptr, 0, 0}; }

// Row 0 of the picture is the north edge, so y is flipped. In a picture of 600 by 300, 45 east and
// 45 north give x = 600 * 225 / 360 = 375 and y = 299 - 225 = 74. The east limit itself would give
// x = width, one past the row, so pass less.
uint8_t at(const std::vector<uint8_t> &p, const SiteMapState &s, float lon, float lat) {
    const int x = int(float(s.width) * (lon - s.lon_min) / s.lon_span);
    const int y = s.height - 1 - int(float(s.height) * (lat - s.lat_min) / s.lat_span);
    return p[size_t(y) * s.width + size_t(x)];
}

// After number and name come latitude and longitude: site 12 lies at 30 south and 60 west, where
// the window test looks for it.
const char kSites[] =
    "79 Vorlane 45 45 650 120 8 3 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24\n"
    "12 ABC -30 -60 15 30 7 0 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";

}  // namespace

TEST(SiteMap, PictureOfAViewOverTheMask) {
    MaskPattern mask(north_east_quarter);
    SiteMapState s = whole_earth();
    std::vector<uint8_t> p = photometer::site_picture(s, 600, 400);
    ASSERT_EQ(s.width, 600);
    // 360 by 180 degrees need twice as much width as height, so 600 pixels of width use only 300
    // of the 400 rows.
    ASSERT_EQ(s.height, 300);
    // The scale maps the last column to the last pixel: 2047 steps in the mask onto 599 in the
    // picture.
    EXPECT_DOUBLE_EQ(s.x_scale, 599.0 / 2047);
    EXPECT_DOUBLE_EQ(s.y_scale, 299.0 / 1023);
    // 45 east and 45 north fall on mask column 1280 and row 768, inside the land quarter. The
    // picture holds 3 for land and 6 for water.
    EXPECT_EQ(at(p, s, 45, 45), 3) << "land";
    EXPECT_EQ(at(p, s, -90, 45), 6) << "water";
    EXPECT_EQ(at(p, s, 45, -45), 6) << "water south";

    // The top picture row shows mask row 1022, the bottom row mask row 0.
    MaskPattern rows([](int r, int) { return r == 1023 || r == 0; });
    p = photometer::site_picture(s, 600, 400);
    // Mask row 1023 is land in this pattern, so water here shows that the top picture row doesn't
    // reach it.
    EXPECT_EQ(p[10], 6);
    EXPECT_EQ(p[size_t(299) * 600 + 10], 3);

    // A short, wide area: two columns a row; below two pixels no picture.
    p = photometer::site_picture(s, 500, 200);
    // Here the height decides: 500 pixels of width would need 250 rows, so the picture shrinks to
    // 400 by 200.
    EXPECT_EQ(s.width, 400);
    EXPECT_EQ(s.height, 200);
    EXPECT_EQ(p.size(), 400u * 200u);
    EXPECT_TRUE(photometer::site_picture(s, 1, 1).empty());

    // Cells outside the mask stay white; a narrow view at the east edge shows 20 columns.
    SiteMapState west = whole_earth();
    west.lon_min = -200;
    west.lon_span = 380;
    p = photometer::site_picture(west, 380, 400);
    // The view starts at 200 west with one pixel a degree, so column 2 is 198 west, beyond the
    // mask. White is 1.
    EXPECT_EQ(p[size_t(100) * 380 + 2], 1);
    SiteMapState east = whole_earth();
    east.lon_min = 179.9f;
    east.lon_span = 0.1f;
    photometer::site_picture(east, 200, 400);
    // A tenth of a degree is less than one mask column, as there are about 5.7 to a degree. The 20
    // columns shown instead make 19 steps over 199 pixels.
    EXPECT_DOUBLE_EQ(east.x_scale, 199.0 / 19);
}

TEST_F(BrowserTest, PickTakesTheFirstSiteNearerOnBothAxesWithinFivePixels) {
    reset_browser_state();
    DRAWING = whole_earth();
    DRAWING.width = 600;
    DRAWING.height = 300;
    // 0.6 degrees a pixel on both axes.
    load_location("1 Near 0 3 0 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    // Pixel (300, 150) is longitude 0, latitude 0. Three degrees at 0.6 a pixel are 5 pixels,
    // which still counts.
    EXPECT_EQ(photometer::pick_site(300, 150), 0) << "5 pixels away in longitude";
    // The list is emptied between the cases, so a site from the last one can't be picked.
    clear_photo();
    load_location("1 Far 0 3.6 0 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    // 3.6 / 0.6 = 6 pixels, one too many.
    EXPECT_EQ(photometer::pick_site(300, 150), -1) << "6 pixels away";
    clear_photo();
    // An earlier entry nearer in longitude hides a site under the pointer.
    load_location("1 Hides 10 0.1 0 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                  "2 Under 0.1 0.2 0 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    // Site 2 is nearer in latitude but not in longitude (0.2 against 0.1), so it doesn't replace
    // site 1. Site 1 is about 17 pixels away in latitude, so nothing is picked.
    EXPECT_EQ(photometer::pick_site(300, 150), -1);
    clear_photo();
    // DRAWING is global and would carry this view into the next test.
    photometer::reset_site_map();
}

namespace {

class SiteMapX : public BrowserTest {
  protected:
    // The order matters: the windows need the display, and the files below need the directories
    // that start_browser() creates.
    void SetUp() override {
        server_ = gryvane_test::open_own_display();
        ASSERT_TRUE(server_);
        gryvane_test::start_windows();
        reset_browser_state();
        start_browser(0);
        GEOMETRY.year = -1;
        GEOMETRY.latMin = -8421;
        char today[16];
        GET_DATEJMA(today);
        gryvane_test::write_file(gryvane_test::home_dir() + "/.Qimo/.DATE", today);
        gryvane_test::write_file(gryvane_test::home_dir() + "/.Qimo/CACHE/CAPH03111999", kSites);
    }
    void TearDown() override {
        // The shells are destroyed while the server still runs, since server_ is released only
        // after TearDown(). Xt finishes a destroy in its event handling, hence the pump that
        // follows.
        for (int k : {0, 1})
            if (W_zelmarstate[k].created) XtDestroyWidget(XtParent(W_zelmarstate[k].widget));
        gryvane_test::pump_toolkit();
        photometer::reset_site_map();
        BrowserTest::TearDown();
    }
    std::unique_ptr<gryvane_test::XvfbServer> server_;
};

// A failed read gives all bits set, so that the colour checks fail instead of crashing. Pixels
// come from the server, so callers sync their drawing first.
unsigned long pixel_at(Window w, int x, int y) {
    XImage *image = XGetImage(display, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0UL;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p;
}

// XTest moves the pointer in root window coordinates, so the point is translated first. After
// XSync the server has handled the motion, and a query of the pointer gives the new place.
void pointer_to(Window w, int x, int y) {
    Window child;
    int rx, ry;
    XTranslateCoordinates(display, w, DefaultRootWindow(display), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
    XSync(display, False);
}

// Only the common fields are filled and the position stays 0, so code that gets this event has to
// ask the server where the pointer is.
XEvent event_of(int type, Window w) {
    XEvent e{};
    e.type = type;
    e.xany.window = w;
    e.xany.display = display;
    return e;
}

}  // namespace

TEST_F(SiteMapX, TheMapDrawsReadsOutAndTakesAnAreaDrag) {
    MaskPattern mask(north_east_quarter);
    create_QIMO_main_panel();
    gryvane_test::pump_toolkit();
    Qimo_lookContext *c = qimo_look();
    ASSERT_NE(c, nullptr);
    // The last True makes the toggle run its callbacks as a click would, and these open the map.
    XmToggleButtonSetState(c->UxtoggleButton2, True, True);
    gryvane_test::pump_toolkit();
    ASSERT_EQ(DRAWING.shown, 1);
    EXPECT_EQ(gryvane_test::label_of(c->Uxlabel5),
              "  WARNING: DATA FROM LOCAL CACHE MEMORY!!                       ");
    EXPECT_TRUE(gryvane_test::is_mapped(c->UxdrawingArea1));
    EXPECT_FALSE(gryvane_test::is_mapped(c->UxscrolledWindow1));
    ASSERT_GT(DRAWING.width, 100);
    const Window win = XtWindow(c->UxdrawingArea1);
    QIMO_Photexit();  // the site list would cover the map
    gryvane_test::pump_toolkit();
    // The map is drawn again now that nothing covers it, and synced before its pixels are read.
    Expose_drawing1();
    XSync(display, False);
    auto px = [&](float lon, float lat) {
        // map_y() counts up from the bottom edge and window rows count down from the top, hence
        // the subtraction.
        return pixel_at(win, photometer::map_x(lon), DRAWING.height - photometer::map_y(lat));
    };
    EXPECT_EQ(px(60, 60), RGB[3].pixel) << "land";
    EXPECT_EQ(px(-120, 60), RGB[6].pixel) << "water";
    EXPECT_EQ(px(45, 45), RGB[1].pixel) << "the request's site (79 Vorlane) in white";
    EXPECT_EQ(px(-60, -30), RGB[4].pixel) << "a polarized site in magenta";

    // The read-out follows the pointer within 5 pixels of a site.
    const int sx = photometer::map_x(-60), sy = DRAWING.height - photometer::map_y(-30);
    // The label gets a known text, so finding "none" later means that no read-out was written.
    zel_set_label(c->Uxlabel18, "none");
    LASTPHO = -1;
    XEvent motion = event_of(MotionNotify, win);
    pointer_to(win, sx + 30, sy);
    CheckMapArea(&motion);
    EXPECT_EQ(gryvane_test::label_of(c->Uxlabel18), "none");
    pointer_to(win, sx + 6, sy);
    CheckMapArea(&motion);
    EXPECT_EQ(gryvane_test::label_of(c->Uxlabel18), "none") << "6 pixels is out of reach";
    pointer_to(win, sx + 4, sy);
    CheckMapArea(&motion);
    EXPECT_EQ(gryvane_test::label_of(c->Uxlabel18).substr(0, 22), " 12               ABC ");

    // Area drag from (100, 50) to (40, 80) with a key press in between: the drag reads the
    // pointer itself, so another connection moves it while the drag waits for events.
    INPUT.mode = 1;
    pointer_to(win, 100, 50);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    // True throws away the events queued so far, so the drag below doesn't start on the motion and
    // press made here.
    XSync(display, True);
    Window child;
    int endX, endY;
    // The end point is translated before the thread starts, so the thread uses its own connection
    // and leaves the shared one to the main thread.
    XTranslateCoordinates(display, win, DefaultRootWindow(display), 40, 80, &endX, &endY, &child);
    const std::string name = DisplayString(display);
    std::thread user([name, win, endX, endY] {
        Display *d = XOpenDisplay(name.c_str());
        if (!d) return;
        // The pause gives the main thread time to enter the drag before the pointer moves.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        XTestFakeMotionEvent(d, DefaultScreen(d), endX - 5, endY, CurrentTime);
        XTestFakeMotionEvent(d, DefaultScreen(d), endX, endY, CurrentTime);
        XSync(d, False);
        XEvent key{};
        key.type = KeyPress;
        key.xkey.window = win;
        key.xkey.keycode = 38;
        // With an event mask of 0 the key goes to the client that created the window, whatever
        // events it has selected.
        XSendEvent(d, win, False, 0, &key);
        XSync(d, False);
        // The button is released a little later, so the key arrives while the drag is still going
        // on.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        XCloseDisplay(d);
    });
    XEvent press = event_of(ButtonPress, win);
    CheckMapArea(&press);
    user.join();
    // The end point fills text5 and text7, the start text6 and text8. Window rows grow downwards,
    // so y = 80 is the southern edge, and x = 40 is the western one.
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", double(photometer::map_lat(80)));
    EXPECT_EQ(gryvane_test::text_of(c->Uxtext5), expected);
    std::snprintf(expected, sizeof expected, "%.2f", double(photometer::map_lat(50)));
    EXPECT_EQ(gryvane_test::text_of(c->Uxtext6), expected);
    std::snprintf(expected, sizeof expected, "%.2f", double(photometer::map_lon(40)));
    EXPECT_EQ(gryvane_test::text_of(c->Uxtext7), expected);
    std::snprintf(expected, sizeof expected, "%.2f", double(photometer::map_lon(100)));
    EXPECT_EQ(gryvane_test::text_of(c->Uxtext8), expected);
    XEvent back;
    // This call doesn't wait: it takes a matching event from the queue or returns False, so a lost
    // key press fails the test instead of hanging it.
    EXPECT_TRUE(XCheckTypedWindowEvent(display, win, KeyPress, &back)) << "the key press was put back";

    // Unzoom brings back the whole earth.
    DRAWING.lon_min = 0;
    // Two fields are spoilt by hand to stand for a zoomed view, and the callback is then run
    // directly, without a click.
    DRAWING.lon_span = 180;
    XtCallCallbacks(c->UxpushButton8, XmNactivateCallback, nullptr);
    EXPECT_EQ(DRAWING.lon_min, -180);
    EXPECT_EQ(DRAWING.lon_max, 180);
    EXPECT_EQ(DRAWING.lat_min, -90);
    EXPECT_EQ(DRAWING.lon_span, 360);
}

TEST(LandMask, TheBuiltInMaskHasLandWhereTheContinentsAre) {
    swap_LANDMAP();
    // The swap depends on the machine's byte order, so the flag is compared with the result of
    // that test and not with a fixed value.
    EXPECT_EQ(LANDMAP.swapped == 1, test_my_computer_data_type2() == 1);
    // The longitude comes first: 20 east on the equator.
    EXPECT_EQ(gryvane::land_at(20, 0), 1) << "central Africa";
    EXPECT_EQ(gryvane::land_at(-150, 0), 0) << "the Pacific";
    const std::unique_ptr<LandMask> copy(new LandMask(LANDMAP));
    swap_LANDMAP();
    // The whole structure is compared, flag included. MaskPattern depends on this: its pattern
    // must survive later swaps.
    EXPECT_EQ(std::memcmp(copy.get(), &LANDMAP, sizeof LANDMAP), 0) << "a second swap changes nothing";
}
