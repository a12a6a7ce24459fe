// The MODIS block of the file-content window on real Motif widgets: the entries a product
// allows, the satellite titles, the RGB mode menu, the enhancement panel with its ranges
// and the LastEnhance file, and the location icon's outline.
#include <gtest/gtest.h>
#include <hdf/mfhdf.h>

#include "airs/airs.h"
#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "app/journal.h"
#include "content/content.h"
#include "content/content_fixture.h"
#include "content/content_motif.h"
#include "hdf/attributes.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "support/modis_fixtures.h"
#include "support/motif_readback.h"
#include "support/on_screen.h"
#include "support/test_env.h"
#include "support/xvfb.h"

#include <X11/Xutil.h>
#include <algorithm>
#include <cmath>
#include <Xm/ToggleB.h>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace gryvane_test;

namespace {

class ModisBlockX : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        start_windows();
        RGBSHIFT = RGBSHIFT_START;
        AUTOCOLORSTR.automatic = 0;
        MAINWINDOWTYPE = -1;
        HDF_content_create();
        pump_toolkit();
    }
    static Widget w(int entry) { return file_content_widget(entry); }
    static bool sensitive(int entry) { return XtIsSensitive(w(entry)); }
    static bool viewable(int entry) {
        Widget x = w(entry);
        XSync(display, False);
        XWindowAttributes a;
        return XtIsRealized(x) && XGetWindowAttributes(display, XtWindow(x), &a) &&
               a.map_state == IsViewable;
    }
    static void press(int entry) {
        XtCallCallbacks(w(entry), XmNactivateCallback, nullptr);
        pump_toolkit();
    }
    static void toggle(int entry, bool on) {
        XmToggleButtonSetState(w(entry), on, True);
        pump_toolkit();
    }
    static std::string editor(int entry) { return text_of(w(entry)); }
    static void set_editor(int entry, const char *text) {
        gryvane::set_text_of(w(entry), text);
    }
    static std::string last_enhance() { return read_file(home_dir() + "/.Gryvane/LastEnhance"); }
    // A granule box and product type as the set-up leaves them.
    static void granule(int type) {
        ATMCOR.productType = type;
        GEOMETRY.latMin = 40, GEOMETRY.latMax = 46, GEOMETRY.lonMin = 10, GEOMETRY.lonMax = 18;
        clear_modis_widget();
        pump_toolkit();
    }
    std::unique_ptr<XvfbServer> server_;
};

TEST_F(ModisBlockX, ProductTypesEnableTheirEntries) {
    struct Row {
        int type;
        bool thermal, anomalies, swir, rgb, userRgb, rgbWidgets;
    };
    const Row rows[] = {
        {0, true, true, true, true, true, true},     // 1 km level-1B
        {1, false, false, true, true, true, true},   // 500 m
        {2, false, false, false, false, true, true}, // 250 m without its companions
        {4, false, true, false, true, true, true},   // swath surface reflectance
        {9, false, false, false, false, false, false},
        {98, false, false, false, false, true, false},
        {-1, false, false, false, false, true, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.type);
        granule(r.type);
        EXPECT_EQ(sensitive(FC_menu4_p3_b1), r.thermal);
        EXPECT_EQ(sensitive(FC_menu4_p5_b4), r.anomalies);
        EXPECT_EQ(sensitive(FC_menu4_p5_b7), r.swir);
        EXPECT_EQ(sensitive(FC_menu4_p1_b12), r.rgb);
        EXPECT_EQ(sensitive(FC_menu4_p5_b6), r.userRgb);
        EXPECT_TRUE(sensitive(FC_menu4_p5_b5));
        EXPECT_FALSE(sensitive(FC_menu4_p3_b35) && r.type == 98);
        EXPECT_EQ(viewable(FC_menu17), r.rgbWidgets);
        EXPECT_EQ(viewable(FC_toggleButton48), r.rgbWidgets);
        EXPECT_EQ(viewable(FC_drawingArea7), r.rgbWidgets);
        EXPECT_EQ(viewable(FC_toggleButton35), r.rgbWidgets);
        EXPECT_TRUE(viewable(FC_drawingArea5));
        EXPECT_TRUE(viewable(FC_menu14));
    }
    // A 250 m file with both companions shows its RGB image; AIRS keeps no quick send.
    ATMCOR.qkmCompanions = 2;
    granule(2);
    EXPECT_TRUE(sensitive(FC_menu4_p1_b12));
    AIRS.is_airs = 1;
    granule(98);
    EXPECT_FALSE(sensitive(FC_menu4_p2_b5));
    AIRS.is_airs = 0;

    // No box: the whole block and the icon go.
    GEOMETRY.latMin = -8421;
    clear_modis_widget();
    pump_toolkit();
    for (int e : {FC_menu17, FC_toggleButton48, FC_toggleButton35, FC_menu13, FC_drawingArea7,
                  FC_drawingArea5, FC_menu14})
        EXPECT_FALSE(viewable(e)) << FILE_CONTENT_NAMES[e];
    EXPECT_FALSE(sensitive(FC_menu37_p1_b2));
    EXPECT_FALSE(sensitive(FC_menu4_p5_b6));
}

TEST_F(ModisBlockX, HalfKmGranuleFromTheFileGreysTheThermalEntries) {
    const Level1BSet set = write_level1b_set(work_dir());
    std::free(MISCFILES.tmpDir);
    MISCFILES.tmpDir = strdup(tmp_dir().c_str());
    // As the read-files window opens a file: its list, its global attributes, its granule.
    open_content_file(set.halfKm);
    READ_GLOBALS(set.halfKm.c_str());
    MODIS_file_set(set.halfKm.c_str());
    pump_toolkit();
    ASSERT_EQ(ATMCOR.productType, 1);
    // Its positions are in the geolocation companion, which a selection reads: the box as
    // that leaves it.
    GEOMETRY.latMin = 20, GEOMETRY.latMax = 60, GEOMETRY.lonMin = -10, GEOMETRY.lonMax = 40;
    clear_modis_widget();
    Small_icons_buildexpose();
    pump_toolkit();
    EXPECT_FALSE(sensitive(FC_menu4_p3_b1));
    EXPECT_FALSE(sensitive(FC_menu4_p5_b4));
    EXPECT_TRUE(sensitive(FC_menu4_p5_b7));
    EXPECT_TRUE(viewable(FC_drawingArea5));
    EXPECT_EQ(label_of(w(FC_menu4_p5_b14)), " Display a MODIS reprojected image ");
    EXPECT_EQ(label_of(w(FC_menu4_p3_b31)), "MODIS REPROJECTED IMAGES");

    // The icon holds the granule's outline in red, two pixels wide.
    ASSERT_NE(SMALLICON.image, nullptr);
    ASSERT_NE(SMALLICON.corner1[1], -8421);
    Small_map_Expose();
    XSync(display, False);
    XImage *shown = XGetImage(display, XtWindow(w(FC_drawingArea5)), 0, 0, SMALLICON.width,
                              SMALLICON.height, AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr);
    const unsigned long red = graphic_colors[2].pixel;
    // The middle of the north edge, and the pixel beside it across the line's width.
    const int x = (SMALLICON.corner1[0] + SMALLICON.corner2[0]) / 2;
    const int y = (SMALLICON.corner1[1] + SMALLICON.corner2[1]) / 2;
    int reds = 0;
    for (int dy = -2; dy <= 2; ++dy)
        if (y + dy >= 0 && y + dy < SMALLICON.height) reds += XGetPixel(shown, x, y + dy) == red;
    EXPECT_GE(reds, 2);
    EXPECT_LE(reds, 3);
    // The outline runs round the box, NW, NE, SE, SW: red at the middle of every edge,
    // none at the box's centre (where the diagonals of a crossed outline would meet).
    auto red_near = [&](int cx, int cy) {
        int n = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (cx + dx >= 0 && cx + dx < SMALLICON.width && cy + dy >= 0 &&
                    cy + dy < SMALLICON.height)
                    n += XGetPixel(shown, cx + dx, cy + dy) == red;
        return n;
    };
    const int32_t *c[4] = {SMALLICON.corner1, SMALLICON.corner2, SMALLICON.corner3,
                           SMALLICON.corner4};
    const char *edges[4] = {"north", "east", "south", "west"};
    for (int e = 0; e < 4; e++) {
        const int32_t *a = c[e], *b = c[(e + 1) % 4];
        EXPECT_GT(red_near((a[0] + b[0]) / 2, (a[1] + b[1]) / 2), 0) << edges[e];
    }
    int cx = 0, cy = 0;
    for (const int32_t *k : c) cx += k[0], cy += k[1];
    ASSERT_GT(std::abs(c[2][1] - c[1][1]), 8);  // a box tall enough for its centre to be clear
    EXPECT_EQ(red_near(cx / 4, cy / 4), 0);
    XDestroyImage(shown);
}

TEST_F(ModisBlockX, SatelliteTitlesFollowTheSatellite) {
    std::snprintf(SATELLITE, sizeof SATELLITE, "%s", "AQUA");
    set_file_content_satellite_titles();
    EXPECT_EQ(label_of(w(FC_menu4_p5_b14)), " Display a AQUA reprojected image ");
    EXPECT_EQ(label_of(w(FC_menu4_p3_b31)), "AQUA REPROJECTED IMAGES");
}

TEST_F(ModisBlockX, ModeMenuSetsRangesAndShowsTheMode) {
    Widget history = nullptr;
    auto shown = [&]() {
        XtVaGetValues(w(FC_menu17), XmNmenuHistory, &history, nullptr);
        return history;
    };
    RGBSHIFT.log[0] = 1.5f;
    press(FC_menu4_p7_b9);  // "    Linear (Desert)"
    EXPECT_EQ(RGBSHIFT.mode, 0);
    EXPECT_EQ(RGBSHIFT.linear[1], 3000.0f);
    const float thermal[6] = {263, 325, 258, 304, 297, 336};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(RGBSHIFT.thermal_bands[i], thermal[i]);
    EXPECT_EQ(RGBSHIFT.log[0], 1.5f);
    set_menu17();
    EXPECT_EQ(shown(), w(FC_menu4_p7_b8));

    press(FC_menu4_p7_b13);  // "    Log (Pole)": single-precision 8.3 and 9.3
    EXPECT_EQ(RGBSHIFT.log[0], 8.3f);
    EXPECT_EQ(RGBSHIFT.log[1], 9.3f);
    set_menu17();
    EXPECT_EQ(shown(), w(FC_menu4_p7_b11));

    press(FC_menu4_p7_b21);  // automatic
    EXPECT_EQ(RGBSHIFT.mode, 1);
    EXPECT_EQ(AUTOCOLORSTR.automatic, 1);
    EXPECT_EQ(RGBSHIFT.log[1], 8.5f);
    set_menu17();
    EXPECT_EQ(shown(), w(FC_menu4_p7_b21));
    // The choice is remembered at once.
    EXPECT_EQ(last_enhance().substr(0, 2), "1\n");

    // Simple log with the panel shown hides it and turns the toggle off.
    toggle(FC_toggleButton48, true);
    ASSERT_EQ(RGBSHIFT.panel_shown, 1);
    press(FC_menu4_p7_b6);
    EXPECT_EQ(RGBSHIFT.mode, 2);
    EXPECT_EQ(RGBSHIFT.panel_shown, 0);
    EXPECT_FALSE(XmToggleButtonGetState(w(FC_toggleButton48)));
    EXPECT_FALSE(viewable(FC_bulletinBoard20));
    EXPECT_TRUE(viewable(FC_bulletinBoard8));
}

TEST_F(ModisBlockX, PanelShowsTheGroupOfTheWindowAndApplyStoresIt) {
    toggle(FC_toggleButton48, true);
    EXPECT_TRUE(viewable(FC_bulletinBoard20));
    EXPECT_FALSE(viewable(FC_bulletinBoard8));
    EXPECT_EQ(label_of(w(FC_label78)), "Red   default(0,2000) ");
    EXPECT_EQ(label_of(w(FC_label103)), "Blue  default(0,2000) ");
    EXPECT_EQ(label_of(w(FC_label77)), "(Atmospheric corrections with linear RGB mode)");
    EXPECT_EQ(editor(FC_text51), "0.0");
    EXPECT_EQ(editor(FC_text39), "2000.0");

    // The vegetation window: cleared or unreadable editors take their defaults.
    MAINWINDOWTYPE = 5;
    HDF_MODIS_image_enhance();
    EXPECT_EQ(label_of(w(FC_label102)), "Green default(0,100)");
    set_editor(FC_text51, "");
    set_editor(FC_text39, "abc");
    set_editor(FC_text52, "12.25");
    set_editor(FC_text49, "nan");
    press(FC_pushButton35);
    EXPECT_EQ(editor(FC_text51), "0.0");
    EXPECT_EQ(editor(FC_text39), "100.0");
    EXPECT_EQ(editor(FC_text52), "12.2");
    EXPECT_EQ(editor(FC_text49), "100.0");
    EXPECT_EQ(RGBSHIFT.vegetation[2], 12.25f);
    EXPECT_EQ(RGBSHIFT.vegetation[3], 100.0f);

    // Thermal bands: only that group changes, and the shown window is rebuilt.
    const RgbEnhancement before = RGBSHIFT;
    MAINWINDOWTYPE = 3;
    Drawing_window[SLOT_MODIS].shown = 1;
    gryvane::clear_noted_calls();
    gryvane::record_calls(true);
    HDF_MODIS_image_enhance();
    EXPECT_EQ(label_of(w(FC_label78)), "Red   default(260,300)");
    set_editor(FC_text51, "250");
    press(FC_pushButton35);
    gryvane::record_calls(false);
    Drawing_window[SLOT_MODIS].shown = 0;
    EXPECT_EQ(RGBSHIFT.thermal_bands[0], 250.0f);
    EXPECT_EQ(std::memcmp(RGBSHIFT.linear, before.linear, sizeof before.linear), 0);
    EXPECT_EQ(std::memcmp(RGBSHIFT.vegetation, before.vegetation, sizeof before.vegetation), 0);
    const auto &calls = gryvane::noted_calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "HDF_MODIS_THERMAL_createdoit"), calls.end());

    // Simple log on a composite keeps every group.
    MAINWINDOWTYPE = 0;
    RGBSHIFT.mode = 2;
    const RgbEnhancement kept = RGBSHIFT;
    set_editor(FC_text51, "7");
    HDF_MODIS_image_enhanceApply();
    EXPECT_EQ(std::memcmp(&RGBSHIFT, &kept, sizeof kept), 0);

    // The automatic stretch: Apply takes the editors as its ranges and ends it.
    RGBSHIFT.mode = 1;
    AUTOCOLORSTR.automatic = 1;
    for (int i = 0; i < 6; ++i) AUTOCOLORSTR.values[i] = float(i);
    HDF_MODIS_image_enhance();
    EXPECT_EQ(editor(FC_text50), "5.0");
    set_editor(FC_text50, "9.5");
    press(FC_pushButton35);
    EXPECT_EQ(AUTOCOLORSTR.automatic, 0);
    EXPECT_EQ(AUTOCOLORSTR.values[5], 9.5f);
    EXPECT_EQ(RGBSHIFT.log[5], 9.5f);

    press(FC_pushButton36);  // "Close"
    EXPECT_EQ(RGBSHIFT.panel_shown, 0);
    EXPECT_FALSE(viewable(FC_bulletinBoard20));
    EXPECT_TRUE(viewable(FC_bulletinBoard8));
}

}  // namespace

// A swath round the North Pole, opened as the read-files window opens a file: the icon on
// the screen outlines the box of every valid position, up to the pole (89.9 N) at the
// top of its world map and down to the swath's lowest latitude.
TEST_F(ModisBlockX, IconOfAPolarSwathReachesThePole) {
    const int n = 41;
    auto at = [&](int r, int c, bool latitude) {
        const double x = (c - 20) / 20.0, y = (r - 20) / 20.0;
        return latitude ? float(89.9 - 20 * std::sqrt(x * x + y * y))
                        : float(std::atan2(y, x) * 180 / M_PI);
    };
    const std::string path = work_dir() + "/polar.hdf";
    write_sds_file(path, {float_grid("Latitude", n, n, [&](int r, int c) { return at(r, c, true); }),
                          float_grid("Longitude", n, n, [&](int r, int c) { return at(r, c, false); }),
                          data_set("Band", DFNT_INT16, {n, n})});
    float southmost = 90;
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) southmost = std::min(southmost, at(r, c, true));
    std::free(MISCFILES.tmpDir);
    MISCFILES.tmpDir = strdup(tmp_dir().c_str());
    open_content_file(path);
    READ_GLOBALS(path.c_str());
    MODIS_file_set(path.c_str());
    pump_toolkit();
    Widget icon = w(FC_drawingArea5);
    ASSERT_EQ(hidden_reason(icon), "");
    Small_map_Expose();  // as the icon's expose handler does
    XSync(display, False);
    const int width = SMALLICON.width, height = SMALLICON.height;
    ASSERT_GT(height, 20);
    XImage *shown = XGetImage(display, XtWindow(icon), 0, 0, width, height, AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr);
    const unsigned long red = graphic_colors[2].pixel;
    int top = -1, bottom = -1;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (XGetPixel(shown, x, y) == red) {
                if (top < 0) top = y;
                bottom = y;
            }
    XDestroyImage(shown);
    ASSERT_GE(top, 0) << "no outline on the screen";
    // The icon's world map: latitude 90 on the first row, -90 on the last.
    const double perDegree = (height - 1) / 180.0;
    EXPECT_LE(top, 2) << "the outline's north edge";
    EXPECT_NEAR(bottom, (90 - southmost) * perDegree, 2.5) << "the outline's south edge";
}

// A real polar granule holds every longitude: the window's box reads -180 .. 180 (as the
// geometry report prints it) and the icon's outline runs the whole width of its world map,
// the swath at 120-180 E included.
TEST_F(ModisBlockX, PolarGranuleBoxAndIconSpanEveryLongitude) {
    const std::string path =
        GRYVANE_SOURCE_DIR "/tests/data/real/MOD04_L2.A2021213.0005.061.2021269031524.hdf";
    std::free(MISCFILES.tmpDir);
    MISCFILES.tmpDir = strdup(tmp_dir().c_str());
    open_content_file(path);
    READ_GLOBALS(path.c_str());
    MODIS_file_set(path.c_str());
    set_daynightlabel();
    pump_toolkit();
    const std::string box = label_of(w(FC_label96));
    EXPECT_NE(box.find("Lat(69.234,89.904) Lon(-180.000,180.000)"), std::string::npos) << box;

    Widget icon = w(FC_drawingArea5);
    ASSERT_EQ(hidden_reason(icon), "");
    Small_map_Expose();
    XSync(display, False);
    const int width = SMALLICON.width, height = SMALLICON.height;
    XImage *shown = XGetImage(display, XtWindow(icon), 0, 0, width, height, AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr);
    const unsigned long red = graphic_colors[2].pixel;
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (XGetPixel(shown, x, y) == red) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    XDestroyImage(shown);
    ASSERT_GE(right, 0) << "no outline on the screen";
    // Longitude -180 on the first column, 180 on the last; latitude 90 on the first row.
    EXPECT_LE(left, 2);
    EXPECT_GE(right, width - 3);
    const double perDegree = (height - 1) / 180.0;
    EXPECT_LE(top, 2);
    EXPECT_NEAR(bottom, (90 - 69.234) * perDegree, 2.5);
}
