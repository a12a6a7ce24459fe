// The real MODIS image window on Xvfb with a pattern builder: form, title, drawing,
// resize, the full-image cache and the photometer sites.
#include <hdf/mfhdf.h>

#include "granule_fixture.h"
#include "modis_window_support.h"

#include <X11/Xutil.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "imageview/imageview.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "modis/oneplane.h"
#include "hdf/hdf.h"
#include "imageview/colour_tables.h"
#include "modis/swath_engine.h"
#include "proj/proj.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

using namespace gryvane_test;

namespace {

int g_builds = 0;

// Fills the window with a pattern of the window's size.
void pattern_builder() {
    g_builds++;
    const int w = BIGPREV.width, h = BIGPREV.height;
    auto *r = (uint8_t *)std::malloc((size_t)w * h);
    auto *g = (uint8_t *)std::malloc((size_t)w * h);
    auto *b = (uint8_t *)std::malloc((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            r[y * w + x] = (uint8_t)(x * 3);
            g[y * w + x] = (uint8_t)(y * 5);
            b[y * w + x] = (uint8_t)((x + y) & 0x80 ? 200 : 40);
        }
    XImage *image = nullptr;
    LoadDirectImage(r, g, b, w, h, COLORMAP.lutRed, COLORMAP.lutGreen, COLORMAP.lutBlue, 1,
                    nullptr, &image, DefaultDepth(display, screen),
                    DefaultVisual(display, screen), 0, 1);
    gryvane::modis_store_image(image);
}

// A 50 x 100 INT16 ramp as a plain data set.
void write_generic_plane(const std::string &file) {
    std::vector<int16_t> v(50 * 100);
    for (int i = 0; i < 50 * 100; i++) v[i] = int16_t(i * 3 + 7);
    HdfDataSet set = data_set("Plane", DFNT_INT16, {50, 100});
    set.values = bytes_of(v);
    write_sds_file(file, {set});
}

// The opened file's data set becomes the current entry, ready for a one-plane build.
void select_generic_plane() {
    for (int e = 0; e < CONTENT_SLOTS && HDFFILE.line[e]; e++)
        if (HDFFILE.kind[e] == KIND_SDS) HDFFILE.current = e;
    paramsTOBE = default_projection_params();
    paramsTOBE.code = 30;
    WINDOWKEEPTRACK.display_low = WINDOWKEEPTRACK.display_high = 0;
}

unsigned long expected_pixel(int x, int y) {
    XColor c;
    c.red = (uint16_t)(uint8_t)(x * 3) * 257;
    c.green = (uint16_t)(uint8_t)(y * 5) * 257;
    c.blue = (uint16_t)(((x + y) & 0x80) ? 200 : 40) * 257;
    Visual *v = DefaultVisual(display, screen);
    auto part = [](unsigned long mask, uint16_t value) {
        int shift = 0;
        while (!(mask & 1)) mask >>= 1, shift++;
        int bits = 0;
        while (mask & 1) mask >>= 1, bits++;
        return (unsigned long)(value >> (16 - bits)) << shift;
    };
    return part(v->red_mask, c.red) | part(v->green_mask, c.green) | part(v->blue_mask, c.blue);
}

// The rows of a text field's window that hold text ink: pixels of the foreground colour
// inside its shadows, past the left margin where the text cursor stands.
struct Glyphs {
    int first = -1, last = -1, pixels = 0;
};
Glyphs glyph_rows(Widget field) {
    XSync(display, False);
    Dimension w = 0, h = 0, shadow = 0, highlight = 0;
    Pixel foreground = 0;
    XtVaGetValues(field, XmNwidth, &w, XmNheight, &h, XmNshadowThickness, &shadow,
                  XmNhighlightThickness, &highlight, XmNforeground, &foreground, nullptr);
    XImage *shot = XGetImage(display, XtWindow(field), 0, 0, w, h, AllPlanes, ZPixmap);
    Glyphs g;
    if (!shot) return g;
    const int edge = shadow + highlight;
    for (int y = edge; y < int(h) - edge; ++y)
        for (int x = edge + 8; x < int(w) - edge; ++x)
            if (XGetPixel(shot, x, y) == foreground) {
                if (g.first < 0) g.first = y;
                g.last = y;
                ++g.pixels;
            }
    XDestroyImage(shot);
    return g;
}

class ModisWindowX : public modis_test::OwnServerGranuleTest {
protected:
    void SetUp() override {
        OwnServerGranuleTest::SetUp();
        if (HasFatalFailure()) return;
        NODISPLAY = 0;
        make_read_files_shell();
        g_builds = 0;
        gryvane::MODIS_BUILDERS.types[0] = pattern_builder;
        modis_test::forget_modis_window();
        gryvane::clear_spots();
        ATMCOR.productType = 0;
        paramsTOBE = default_projection_params();
        paramsTOBE.code = 28;
        TOWOMOD.workBox[0] = 30, TOWOMOD.workBox[1] = 40;
        TOWOMOD.workBox[2] = 10, TOWOMOD.workBox[3] = 20;
    }
    void open_window() {
        HDF_MODIS_image_create();
        pump_toolkit();
        XSync(display, False);
        pump_toolkit();
    }
    static std::string title() {
        char *t = nullptr;
        XtVaGetValues(HDF_MODIS_image_shell, XmNtitle, &t, nullptr);
        return t ? t : "";
    }
    // The designed place runs past a 1280-pixel screen: bring the window onto it before
    // reading its pixels.
    // The move and the exposures it causes arrive asynchronously: wait until the shell
    // stands at the left edge, then let the toolkit handle what followed.
    static void move_on_screen() {
        XtVaSetValues(HDF_MODIS_image_shell, XmNx, 0, XmNy, 0, nullptr);
        for (int i = 0; i < 150; i++) {
            pump_toolkit();
            int rx = -1, ry = -1;
            Window child;
            XTranslateCoordinates(display, XtWindow(HDF_MODIS_image_shell), DefaultRootWindow(display),
                                  0, 0, &rx, &ry, &child);
            if (rx >= 0 && rx < 20) break;
            usleep(20000);
        }
        for (int i = 0; i < 5; i++) {
            pump_toolkit();
            usleep(10000);
        }
        pump_toolkit();
    }
    // Pattern pixels that differ, sampled every 5th column and 7th row; read again while the
    // server may still be drawing.
    static int pattern_diffs() {
        Widget d = modis_form_widget("drawingArea6");
        int diffs = -1;
        for (int attempt = 0; attempt < 50 && diffs != 0; attempt++) {
            if (attempt) {
                usleep(20000);
                pump_toolkit();
            }
            XImage *shot = XGetImage(display, XtWindow(d), 0, 0, BIGPREV.width, BIGPREV.height,
                                     AllPlanes, ZPixmap);
            if (!shot) continue;
            diffs = 0;
            for (int y = 0; y < BIGPREV.height; y += 7)
                for (int x = 0; x < BIGPREV.width; x += 5)
                    diffs += XGetPixel(shot, x, y) != expected_pixel(x, y);
            XDestroyImage(shot);
        }
        return diffs;
    }
    static bool sensitive(const char *name) { return XtIsSensitive(modis_form_widget(name)); }
};

TEST_F(ModisWindowX, OpensWithItsFormTitleAndPattern) {
    open_window();
    ASSERT_TRUE(Drawing_window[SLOT_MODIS].shown);
    EXPECT_EQ(MAINWINDOWTYPE, 0);
    EXPECT_EQ(g_builds, 1);
    const std::string t = "(1km)(LINEAR)_Lat(10.000,20.000)_Lon(30.000,40.000)";
    EXPECT_EQ(title(), t);
    MappedWindow mw;
    ASSERT_TRUE(wait_for_mapped_window(t, getpid(), &mw, 10));
    EXPECT_EQ(mw.width, 532);
    EXPECT_EQ(mw.height, 443);
    // Its place, 820, moved left just enough for the whole window to be on the screen.
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    EXPECT_EQ(mw.x, std::min(820, screenWidth - mw.width));
    EXPECT_EQ(mw.y, 180);
    const char *cascades[4][2] = {{"menu1_top_b5", "File"}, {"menu1_top_b8", "Window"},
                                  {"menu1_top_b11", "Color"}, {"menu1_top_b12", "Help"}};
    for (auto &c : cascades) EXPECT_EQ(label_string(modis_form_widget(c[0])), c[1]);
    EXPECT_FALSE(sensitive("menu1_p12_b10"));
    EXPECT_TRUE(sensitive("menu1_p2_b6"));
    auto *form = static_cast<ModisImageForm *>(UxGetContext(Drawing_window[SLOT_MODIS].widget));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->count, 72);

    // The drawing shows the pattern.
    move_on_screen();
    EXPECT_EQ(pattern_diffs(), 0);

    // Other product types: an empty prefix.
    ATMCOR.productType = 12;
    SET_image_title();
    EXPECT_EQ(title().rfind("(LINEAR)", 0), 0u);
}

// The next file's build makes no picture (it says why): the window, under the new file's
// title, no longer shows the previous file's picture, and a later unzoom cannot bring it
// back from the cache.
TEST_F(ModisWindowX, BuildWithoutPictureLeavesNoEarlierPicture) {
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", path("first.hdf").c_str());
    open_window();
    move_on_screen();
    ASSERT_EQ(pattern_diffs(), 0);
    gryvane::MODIS_BUILDERS.types[0] = [] { g_builds++; };
    // The same file's build without a picture keeps its picture.
    open_window();
    EXPECT_EQ(pattern_diffs(), 0);
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", path("second.hdf").c_str());
    TOWOMOD.workBox[2] = -60, TOWOMOD.workBox[3] = -50;
    open_window();
    EXPECT_EQ(g_builds, 3);
    EXPECT_EQ(title(), "(1km)(LINEAR)_Lat(-60.000,-50.000)_Lon(30.000,40.000)");
    EXPECT_EQ(BIGPREV.full_pixmap, 0u);
    Widget d = modis_form_widget("drawingArea6");
    XSync(display, False);
    pump_toolkit();
    XImage *shot = XGetImage(display, XtWindow(d), 0, 0, BIGPREV.width, BIGPREV.height,
                             AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    int pattern = 0, samples = 0;
    for (int y = 0; y < BIGPREV.height; y += 7)
        for (int x = 0; x < BIGPREV.width; x += 5, samples++)
            pattern += XGetPixel(shot, x, y) == expected_pixel(x, y) &&
                       expected_pixel(x, y) != BlackPixel(display, screen);
    XDestroyImage(shot);
    EXPECT_LT(pattern, samples / 100) << "the previous picture is still shown";
}

// A product without an RGB composite: the message, no window, no build, and the
// projection in use is the one it was.
TEST_F(ModisWindowX, ProductWithoutCompositeGetsAMessageAndNoWindow) {
    for (int type : {99, 9, 98, -1}) {
        ATMCOR.productType = type;
        paramsTO = default_projection_params();
        paramsTO.code = 21;
        open_window();
        EXPECT_FALSE(Drawing_window[SLOT_MODIS].shown) << type;
        EXPECT_EQ(g_builds, 0) << type;
        EXPECT_EQ(MAINWINDOWTYPE, -1) << type;
        EXPECT_EQ(paramsTO.code, 21) << type;
        ASSERT_TRUE(Drawing_window[SLOT_MESSAGE].shown) << type;
        EXPECT_EQ(label_string(XtNameToWidget(Drawing_window[SLOT_MESSAGE].widget, "label153")),
                  "No RGB composite for this product!!");
        HDF_messok();
    }
    // A level-1B granule still opens its window.
    ATMCOR.productType = 0;
    open_window();
    EXPECT_TRUE(Drawing_window[SLOT_MODIS].shown);
    EXPECT_EQ(paramsTO.code, 28);
}

// Window pixels that differ from the colour of the fast redraw of the kept values; -1 when
// the drawing could not be read.
int kept_value_diffs() {
    const WindowRangeTrack &k = WINDOWKEEPTRACK;
    double low = k.data_low, high = k.data_high;
    if (k.display_low != k.display_high) low = k.display_low, high = k.display_high;
    const double factor = 255.0 / (high - low);
    Widget d = modis_form_widget("drawingArea6");
    int diffs = -1;
    for (int attempt = 0; attempt < 50 && diffs != 0; attempt++) {
        if (attempt) {
            usleep(20000);
            pump_toolkit();
        }
        XImage *shot = XGetImage(display, XtWindow(d), 0, 0, k.width, k.height, AllPlanes,
                                 ZPixmap);
        if (!shot) continue;
        diffs = 0;
        for (int y = 0; y < k.height; y += 3)
            for (int x = 0; x < k.width; x += 3) {
                const float v = float(k.red[y * k.width + x]);
                const int e = gryvane::fast_display_value(
                    double(float(v - float(low)) * float(factor)), 0, 1);
                uint32_t packed = 0;
                buildonecolor(&packed, COLORMAP.lutRed[e], COLORMAP.lutGreen[e],
                              COLORMAP.lutBlue[e]);
                diffs += XGetPixel(shot, x, y) != packed;
            }
        XDestroyImage(shot);
    }
    return diffs;
}

TEST_F(ModisWindowX, OnePlaneWindowRedrawsFromKeptValuesWithoutTheFile) {
    const std::string file = path("generic.hdf");
    write_generic_plane(file);
    NODISPLAY = 1;
    open_granule(file);
    NODISPLAY = 0;
    select_generic_plane();

    HDF_MODIS_oneplane_create();
    // The contrast-stretch dialog opens with the window: closed, it covers no drawing read.
    HDF_stretchexitM();
    pump_toolkit();
    XSync(display, False);
    pump_toolkit();
    ASSERT_EQ(MAINWINDOWTYPE, 1);
    const WindowRangeTrack &k = WINDOWKEEPTRACK;
    ASSERT_NE(k.red, nullptr);
    EXPECT_EQ(k.width, BIGPREV.width);
    EXPECT_EQ(k.height, BIGPREV.height);
    EXPECT_LT(k.data_low, k.data_high);
    EXPECT_EQ(k.red[0], 7);

    // Without the file, a palette item redraws from the kept values alone.
    ASSERT_EQ(unlink(file.c_str()), 0);
    SDEND_ALL();
    set_color_lutM(3);
    move_on_screen();
    EXPECT_EQ(kept_value_diffs(), 0);
    // A stretch range: the low bound is drawn as 1, values beyond the high bound as 255.
    WINDOWKEEPTRACK.display_low = 3000, WINDOWKEEPTRACK.display_high = 9000;
    HDF_MODIS_oneplane_createdoitfast(0);
    EXPECT_EQ(kept_value_diffs(), 0);
    WINDOWKEEPTRACK.display_low = WINDOWKEEPTRACK.display_high = 0;
}

namespace {

using modis_test::read_floats;
using modis_test::Unit;
using modis_test::unit;

}  // namespace

// A polar swath on a pole-centred LAMBERT map with auto crop on (the window's default): the
// window shows it once, and at every drawn pixel the cursor read-out names a source pixel
// within one row and column of the swath pixel nearest the cursor's position (a second copy
// of the swath was drawn, whose read-outs named pixels 567-700 km away).
TEST_F(ModisWindowX, AutoCroppedPolarSwathReadOutsNameTheNearestPixel) {
    const std::string file =
        GRYVANE_SOURCE_DIR "/tests/data/real/MOD04_L2.A2021213.0005.061.2021269031524.hdf";
    int w = 0, h = 0;
    const std::vector<float> lats = read_floats(file, "Latitude", &w, &h);
    const std::vector<float> lons = read_floats(file, "Longitude", &w, &h);
    ASSERT_EQ(lats.size(), size_t(w) * h);
    ASSERT_EQ(lons.size(), lats.size());
    NODISPLAY = 1;
    open_granule(file);
    NODISPLAY = 0;
    for (int e = 0; e < CONTENT_SLOTS && HDFFILE.line[e]; e++)
        if (HDFFILE.kind[e] == KIND_SDS && std::strstr(HDFFILE.line[e], "Solar_Zenith")) HDFFILE.current = e;
    ASSERT_EQ(GEOMETRY.lonAdjust, 1);  // auto crop on
    paramsTOBE = default_projection_params();
    paramsTOBE.code = 11;  // LAMBERT azimuthal equal area
    paramsTOBE.centreLat = 90, paramsTOBE.centreLon = 0;
    HDF_MODIS_oneplane_create();
    HDF_stretchexitM();
    ASSERT_EQ(MAINWINDOWTYPE, 1);
    ASSERT_TRUE(IS_AUTOCROP());
    move_on_screen();
    Widget d = modis_form_widget("drawingArea6");
    XImage *shot = XGetImage(display, XtWindow(d), 0, 0, BIGPREV.width, BIGPREV.height, AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    // The ground around the swath, as the window's corner shows it.
    const unsigned long ground = XGetPixel(shot, 0, 0);
    std::vector<Unit> swath(lats.size());
    for (size_t k = 0; k < lats.size(); k++)
        swath[k] = lats[k] < -90 ? Unit{0, 0, 0} : unit(lats[k], lons[k]);
    int drawn = 0, checked = 0, named = 0, far = 0;
    double worst = 0;
    for (int y = 0; y < BIGPREV.height; y++)
        for (int x = 0; x < BIGPREV.width; x++) {
            if (XGetPixel(shot, x, y) == ground) continue;
            drawn++;
            if (x % 4 || y % 4) continue;
            checked++;
            double lat = 0, lon = 0;
            screen_to_image_latlon(x, y, &lon, &lat);
            int row = -1, column = -1, cached = 0;
            if (!get_MODIS_indexNS2(y, x, lat, lon, &row, &column, &cached)) continue;
            named++;
            const Unit p = unit(lat, lon);
            long nearest = 0;
            double best = -2;
            for (long k = 0; k < long(swath.size()); k++) {
                const double dot = p.x * swath[size_t(k)].x + p.y * swath[size_t(k)].y + p.z * swath[size_t(k)].z;
                if (dot > best) best = dot, nearest = k;
            }
            const long nr = nearest / w, nc = nearest % w;
            worst = std::max(worst, 6371 * std::acos(std::min(1.0, best)));
            if (std::abs(nr - row) > 1 || std::abs(nc - column) > 1) far++;
        }
    XDestroyImage(shot);
    std::printf("drawn %d checked %d named %d far %d worst distance to a swath pixel %.1f km\n", drawn,
                checked, named, far, worst);
    EXPECT_GT(drawn, BIGPREV.width * BIGPREV.height / 4);
    EXPECT_GE(named, checked * 99 / 100);
    EXPECT_LE(far, named / 200);
    // Every drawn pixel lies on the swath: no copy beside it (the outer half of a last column,
    // about 45 km long at the scan's end, lies up to a pixel from every centre here).
    EXPECT_LT(worst, 60);
}

TEST_F(ModisWindowX, ResizeRebuildsFromTwoPixels) {
    open_window();
    ASSERT_EQ(g_builds, 1);
    const int w = BIGPREV.width, h = BIGPREV.height;
    XtVaSetValues(HDF_MODIS_image_shell, XmNwidth, 533, XmNheight, 444, nullptr);
    pump_toolkit();
    XSync(display, False);
    pump_toolkit();
    EXPECT_EQ(g_builds, 1);
    XtVaSetValues(HDF_MODIS_image_shell, XmNwidth, 535, XmNheight, 446, nullptr);
    pump_toolkit();
    XSync(display, False);
    pump_toolkit();
    EXPECT_EQ(g_builds, 2);
    EXPECT_EQ(BIGPREV.width, w + 3);
    EXPECT_EQ(BIGPREV.height, h + 3);
    EXPECT_EQ(TOWOMOD.requestedWidth, w + 3);
}

TEST_F(ModisWindowX, FullImageCacheRules) {
    open_window();
    ASSERT_NE(BIGPREV.full_pixmap, 0u);
    const unsigned long full = BIGPREV.full_pixmap;
    // A zoomed view builds into its own pixmap and keeps the full image.
    BIGPREV.zoom_x0 = 10, BIGPREV.zoom_x1 = 100, BIGPREV.zoom_y0 = 10, BIGPREV.zoom_y1 = 80;
    REDRAW_MAIN_WINDOWS();
    EXPECT_EQ(g_builds, 2);
    EXPECT_NE(BIGPREV.zoom_pixmap, 0u);
    EXPECT_EQ(BIGPREV.full_pixmap, full);
    Unzoom_drawingM();
    EXPECT_EQ(g_builds, 2);  // shown from the cache
    EXPECT_EQ(CHECK_FULL(), 1);
    // Changed drawings while zoomed drop the cache: Full image rebuilds.
    BIGPREV.zoom_x0 = 1, BIGPREV.zoom_x1 = 50;
    DESTROY_FULLIMAGE();
    EXPECT_EQ(BIGPREV.full_pixmap, 0u);
    Unzoom_drawingM();
    EXPECT_EQ(g_builds, 3);
    ASSERT_NE(BIGPREV.full_pixmap, 0u);
    // While full, DESTROY_FULLIMAGE keeps it; another pending projection drops it.
    DESTROY_FULLIMAGE();
    EXPECT_NE(BIGPREV.full_pixmap, 0u);
    paramsTOBE.code = 28;
    CLEAR_FULLIMAGEFROM();
    EXPECT_NE(BIGPREV.full_pixmap, 0u);
    paramsTOBE.code = 21;
    CLEAR_FULLIMAGEFROM();
    EXPECT_EQ(BIGPREV.full_pixmap, 0u);
}

TEST_F(ModisWindowX, PhotometerSitesAreDrawnOverTheImage) {
    open_window();
    // Linear output over the window: 30..40 E, 10..20 N.
    TOWOMOD.requestedBox[0] = 30, TOWOMOD.requestedBox[2] = 10;
    TOWOMOD.imageWidth = BIGPREV.width, TOWOMOD.imageHeight = BIGPREV.height;
    TOWOMOD.xScale = 10.0 / (BIGPREV.width - 1), TOWOMOD.yScale = 10.0 / (BIGPREV.height - 1);
    move_on_screen();
    draw_MODIS_spot(0, 1, 15, 35);
    draw_MODIS_spot(1, 1, 12, 32);
    pump_toolkit();
    XSync(display, False);
    int x1, y1, x2, y2;
    modimage_to_screen(35, 15, &x1, &y1);
    modimage_to_screen(32, 12, &x2, &y2);
    Widget d = modis_form_widget("drawingArea6");
    XImage *shot = XGetImage(display, XtWindow(d), 0, 0, BIGPREV.width, BIGPREV.height, AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(XGetPixel(shot, x1, y1), graphic_colors[2].pixel);
    EXPECT_EQ(XGetPixel(shot, x1 + 3, y1), graphic_colors[2].pixel);
    EXPECT_EQ(XGetPixel(shot, x2, y2), graphic_colors[4].pixel);
    EXPECT_EQ(XGetPixel(shot, x1 + 8, y1), expected_pixel(x1 + 8, y1));
    XDestroyImage(shot);
}

// The nearest-city line shows a city's name whole, glyph rows and all, as a text field of
// the file window shows it in the same font (a line 22 pixels high once showed only the
// top three rows of its letters).
TEST_F(ModisWindowX, NearestCityLineIsDrawnWhole) {
    MISC_OPTIONS.show_cities = 1;
    open_window();
    Widget line = modis_form_widget("text62");
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(XtIsManaged(line));
    move_on_screen();
    const char *city = "[15.200,35.100] Population=123456 (USA-Oklahoma) Tulsa jgpqy";
    gryvane::set_text_of(line, city);

    // The same text in a field built as the file window builds its own, tall enough to
    // hold it whatever the margins, in the same font.
    Widget shell = XtVaAppCreateShell("reference", "Reference", topLevelShellWidgetClass, display,
                                      nullptr);
    Widget board = gryvane::create_bulletin_board("board", shell, 0, 0, 600, 80);
    XmFontList font = nullptr;
    XtVaGetValues(line, XmNfontList, &font, nullptr);
    Widget reference = gryvane::create_text_field("reference", board, 0, 0, 560, 60,
                                                  {{XmNborderWidth, 1},
                                                   {XmNmarginHeight, WIDGET_MARGIN},
                                                   {XmNmarginWidth, WIDGET_MARGIN}});
    XtVaSetValues(reference, XmNfontList, font, nullptr);
    XtVaSetValues(reference, XmNwidth, 560, XmNheight, 60, nullptr);
    XtVaSetValues(shell, XmNx, 0, XmNy, 700, XmNwidth, 600, XmNheight, 80, nullptr);
    XtRealizeWidget(shell);
    gryvane::set_text_of(reference, city);
    for (int i = 0; i < 10; i++) {
        pump_toolkit();
        XSync(display, False);
    }

    // The text cursor is not counted: only the letters.
    XtVaSetValues(line, XmNcursorPositionVisible, False, nullptr);
    XtVaSetValues(reference, XmNcursorPositionVisible, False, nullptr);
    for (int i = 0; i < 10; i++) {
        pump_toolkit();
        XSync(display, False);
    }
    const Glyphs seen = glyph_rows(line), whole = glyph_rows(reference);
    ASSERT_GT(whole.pixels, 100);
    ASSERT_GE(whole.last - whole.first + 1, 8) << "the reference shows the font's full height";
    EXPECT_EQ(seen.last - seen.first + 1, whole.last - whole.first + 1)
        << "glyph rows " << seen.first << ".." << seen.last << " of the city line";
    EXPECT_EQ(seen.pixels, whole.pixels) << "ink of the city line's letters";
    XtDestroyWidget(shell);
}

TEST_F(ModisWindowX, CloseAndDestroyResetTheContentType) {
    open_window();
    close_drawingM(nullptr);
    EXPECT_EQ(MAINWINDOWTYPE, -1);
    EXPECT_FALSE(Drawing_window[SLOT_MODIS].shown);
    open_window();
    EXPECT_EQ(MAINWINDOWTYPE, 0);
    XtDestroyWidget(HDF_MODIS_image_shell);
    pump_toolkit();
    EXPECT_EQ(MAINWINDOWTYPE, -1);
    EXPECT_FALSE(Drawing_window[SLOT_MODIS].created);
}

}  // namespace

// Zoom under automatic crop: window pixels to output projection units through the last
// cropped image's origin and scale, each pair in increasing order whatever the drag direction.
TEST(ModisAutoCropZoom, WindowBoxBecomesAnUprightCropBox) {
    TOWOMOD.imageHeight = 50;
    const int drags[2][4] = {{10, 5, 30, 25}, {30, 25, 10, 5}};
    for (const auto &d : drags) {
        AUTOCROP = AutoCropState{};
        const double window[6] = {100, 200, 0, 0, 2, 4};
        std::copy(window, window + 6, AUTOCROP.window);
        gryvane::autocrop_zoom_box(d[0], d[1], d[2], d[3]);
        EXPECT_DOUBLE_EQ(AUTOCROP.crop[0], 105);
        EXPECT_DOUBLE_EQ(AUTOCROP.crop[1], 115);
        EXPECT_DOUBLE_EQ(AUTOCROP.crop[2], 206.25);
        EXPECT_DOUBLE_EQ(AUTOCROP.crop[3], 211.25);
    }
    // No image cropped yet: no scale, nothing stored.
    AUTOCROP = AutoCropState{};
    gryvane::autocrop_zoom_box(10, 5, 30, 25);
    EXPECT_EQ(AUTOCROP.crop[0], AUTOCROP.crop[1]);
}

namespace {

// Pixels of a window whose colour differs when read through `through` from the colour the
// default colormap gives it: what changes on an 8-bit screen while `through` is installed.
int colour_changes(Window w, Colormap through) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, w, &a) || a.map_state != IsViewable) return -1;
    XImage *shot = XGetImage(display, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!shot) return -1;
    XColor own[256], screen[256];
    for (int i = 0; i < 256; ++i) own[i].pixel = screen[i].pixel = (unsigned long)i;
    XQueryColors(display, through, own, 256);
    XQueryColors(display, DefaultColormap(display, DefaultScreen(display)), screen, 256);
    int changed = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y) & 0xFF;
            changed += own[p].red != screen[p].red || own[p].green != screen[p].green ||
                       own[p].blue != screen[p].blue;
        }
    XDestroyImage(shot);
    return changed;
}

Colormap colormap_of(Widget w) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, XtWindow(w), &a);
    return a.colormap;
}

void move_shell(Widget shell, int x, int y) {
    XtVaSetValues(shell, XmNx, x, XmNy, y, nullptr);
    for (int i = 0; i < 10; i++) {
        pump_toolkit();
        usleep(10000);
    }
}

class ModisWindowPseudoColorX : public modis_test::GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        server_ = open_own_display(8);
        ASSERT_TRUE(server_);
        start_windows();
        ASSERT_TRUE(IsDefaultPseudo());
        NODISPLAY = 0;
        make_read_files_shell();
        pump_toolkit();
        StdoutCapture quiet;
        create_cmaps();
        Set_mainwindow_colors();  // the first event's cells
        quiet.finish();
        modis_test::forget_modis_window();
        ATMCOR.productType = 0;
    }
    std::unique_ptr<XvfbServer> server_;
};

}  // namespace

// On an 8-bit screen a window manager installs the colormap of the window with the focus.
// After "Show one layer" the new MODIS window has it: its picture and the contrast-stretch
// histogram beside it showed black, the picture's colour table having never reached the
// window's own colormap; and a dialog given the working colormap showed its controls black
// while it had the focus, their colours having been taken after that colormap was copied.
TEST_F(ModisWindowPseudoColorX, OneLayerWindowAndStretchDialogKeepTheirColoursThroughTheirColormaps) {
    const std::string file = path("generic.hdf");
    write_generic_plane(file);
    NODISPLAY = 1;
    open_granule(file);
    NODISPLAY = 0;
    select_generic_plane();

    HDF_MODIS_oneplane_create();  // opens the contrast-stretch dialog too
    pump_toolkit();
    const WindowSlot &dialog = Drawing_window[SLOT_MODIS_STRETCH];
    ASSERT_EQ(dialog.shown, 1);
    Widget dialogShell = XtIsShell(dialog.widget) ? dialog.widget : XtParent(dialog.widget);
    move_shell(HDF_MODIS_image_shell, 0, 0);
    move_shell(dialogShell, 660, 0);
    Widget picture = modis_form_widget("drawingArea6");
    Widget histogram = XtNameToWidget(dialog.widget, "*drawingArea8");
    ASSERT_NE(histogram, nullptr);
    Expose_drawingM(nullptr, 0, 0);
    stretch_histo_exposeM();
    XSync(display, False);

    const Colormap modis = colormap_of(picture), work = colormap_of(dialogShell);
    ASSERT_EQ(modis, SPEC.second);
    ASSERT_EQ(work, SCREEN_DEF.workColormap);
    // The MODIS window has the focus: its picture and the histogram as drawn.
    EXPECT_EQ(colour_changes(XtWindow(picture), modis), 0);
    EXPECT_EQ(colour_changes(XtWindow(histogram), modis), 0);
    // The dialog has it: its controls and its histogram as drawn.
    EXPECT_EQ(colour_changes(XtWindow(dialogShell), work), 0);
    EXPECT_EQ(colour_changes(XtWindow(HDF_MODIS_image_shell), modis), 0);
    HDF_stretchexitM();
}
