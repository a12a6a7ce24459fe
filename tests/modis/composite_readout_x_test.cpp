// Cursor values of the level-1B true-colour composite in the real MODIS image window on
// Xvfb: from the first composite of a session on, the report prints the stored values of
// the pixel it names.
#include "l1b_scene.h"
#include "modis_window_support.h"

#include <X11/Xlib.h>
#include <Xm/Text.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "hdf/hdf.h"
#include "hdf/pixel_reads.h"
#include "imageview/imageview.h"
#include "modis/composites.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "modis/oneplane.h"
#include "modis/pixel_report.h"
#include "proj/proj.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

using namespace gryvane_test;

namespace {

// Every band of the granule holds 1000 + 40 x row + column: a raw count names its pixel.
uint16_t pixel_number(const std::string &, int, int r, int c) { return uint16_t(1000 + 40 * r + c); }

class CompositeReadOutX : public modis_test::UniformLevel1BTest {
protected:
    void SetUp() override {
        UniformLevel1BTest::SetUp();
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        start_windows();
        make_read_files_shell();
        RGBSHIFT = RGBSHIFT_START;
        modis_test::forget_modis_window();
        Drawing_window[SLOT_MODIS_VALUES] = WindowSlot{};
        // The program's own setting: positions of the file at the pixels' centres.
        MISC_OPTIONS.halfPixel = 1;
    }
    void TearDown() override {
        if (Drawing_window[SLOT_MODIS].created && HDF_MODIS_image_shell) {
            XtDestroyWidget(HDF_MODIS_image_shell);
            pump_toolkit();
        }
        Drawing_window[SLOT_MODIS] = WindowSlot{};
        Drawing_window[SLOT_MODIS_VALUES] = WindowSlot{};
        setup_WINDOWKEEPTRACK(0, 0, 0, 0);
        CLEAR_GLOBAL_PIXEL();
        RGBSHIFT = RGBSHIFT_START;
        UniformLevel1BTest::TearDown();
    }
    std::unique_ptr<XvfbServer> server_;
};

// What a level-1B report says: the pixel of its header and the raw counts of its band
// lines ("  k:    b:    count ...") in order.
struct Report {
    int row = -1, column = -1;
    double lat = 0, lon = 0;
    std::vector<int> counts;
};

bool parse_report(const std::string &text, Report *r) {
    if (sscanf(text.c_str(), "Latitude: %lf Longitude %lf (row %d column %d)", &r->lat, &r->lon, &r->row,
               &r->column) != 4)
        return false;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        int k = 0, band = 0, count = 0;
        if (sscanf(l.c_str(), " %d: %d: %d", &k, &band, &count) == 3) r->counts.push_back(count);
    }
    return true;
}

// The MOD03 companion's positions of the 30 x 40 pixels (40 N to 43 N by row, 10 E to 14 E
// by column): the pixel nearest a position, and whether it lies well inside that pixel
// (nearer its centre than a third of the way to the next one).
bool nearest_pixel(double lat, double lon, int *row, int *column) {
    const double r = (lat - 40) * 29 / 3, c = (lon - 10) * 39 / 4;
    *row = int(std::lround(r)), *column = int(std::lround(c));
    return *row >= 0 && *row < 30 && *column >= 0 && *column < 40 && std::fabs(r - *row) < 0.33 &&
           std::fabs(c - *column) < 0.33;
}

// A freshly started program opens a level-1B granule and shows its true-colour composite;
// clicks at places drawn from a seed: each report prints the stored counts of the pixel it
// names, and names the pixel nearest its position (the first composite printed the counts
// of the diagonal neighbour), and so do the reports after "Show one layer" and a second
// composite, and those found by the search when no index maps are kept.
TEST_F(CompositeReadOutX, FirstCompositeReportsTheValuesOfThePixelItNames) {
    modis_test::SceneOptions scene;
    scene.dn = pixel_number;
    NODISPLAY = 1;
    open_uniform_level1b(work_dir(), scene);
    NODISPLAY = 0;
    paramsTOBE = default_projection_params();
    paramsTOBE.code = 28;
    HDF_MODIS_image_create();  // "Show (RGB) image"
    modis_test::run_events(0.2);
    ASSERT_EQ(MAINWINDOWTYPE, 0);
    modis_test::place_shell(HDF_MODIS_image_shell, 0, 0);
    XtCallCallbacks(modis_form_widget("menu1_p2_b9"), XmNactivateCallback, nullptr);  // "Cursor values..."
    modis_test::run_events(0.2);
    Widget text = gryvane::modis_pixel_value_text();
    ASSERT_NE(text, nullptr);
    Widget shell = text;
    while (shell && !XtIsShell(shell)) shell = XtParent(shell);
    modis_test::place_shell(shell, 0, 740);
    Widget drawing = modis_form_widget("drawingArea6");

    auto check = [&](const char *picture, unsigned seed) {
        std::mt19937 rng(seed);
        int clicks = 0;
        for (int tries = 0; tries < 5000 && clicks < 12; tries++) {
            const int x = int(rng() % BIGPREV.width), y = int(rng() % BIGPREV.height);
            double lat = 0, lon = 0;
            screen_to_image_latlon(x, y, &lon, &lat);
            int row = 0, column = 0;
            if (!nearest_pixel(lat, lon, &row, &column)) continue;
            clicks++;
            int rx = 0, ry = 0;
            Window child;
            XTranslateCoordinates(display, XtWindow(drawing), DefaultRootWindow(display), x, y, &rx, &ry, &child);
            XmTextSetString(text, const_cast<char *>(""));
            xtest_click(display, rx, ry);
            for (int i = 0; i < 100 && modis_test::pixel_report_text("").empty(); ++i) modis_test::run_events(0.02);
            const std::string report = modis_test::pixel_report_text("");
            Report r;
            ASSERT_TRUE(parse_report(report, &r)) << picture << ", seed " << seed << ", click " << x << "," << y
                                                  << ": " << report;
            nearest_pixel(r.lat, r.lon, &row, &column);
            const int stored = pixel_number("", 0, r.row, r.column);
            EXPECT_EQ(std::make_pair(r.row, r.column), std::make_pair(row, column))
                << picture << ", seed " << seed << ", click " << x << "," << y;
            EXPECT_EQ(r.counts.size(), 7u) << report;
            for (size_t k = 0; k < r.counts.size(); k++)
                EXPECT_EQ(r.counts[k], stored) << picture << ", seed " << seed << ", click " << x << "," << y
                                               << ", band line " << k + 1 << ": " << report.substr(0, 300);
        }
        EXPECT_EQ(clicks, 12) << picture;
    };
    check("first composite", 11);
    ASSERT_NE(IMAINDEX.full.rowMap, nullptr);  // the maps of the first picture are kept

    // "Show one layer", then the composite again.
    for (int e = 0; e < CONTENT_SLOTS && HDFFILE.line[e]; e++)
        if (HDFFILE.kind[e] == KIND_SDS && std::strstr(HDFFILE.line[e], "EV_250_Aggr1km_RefSB")) HDFFILE.current = e;
    HDF_MODIS_oneplane_create();
    HDF_stretchexitM();
    modis_test::run_events(0.2);
    HDF_MODIS_image_create();
    modis_test::run_events(0.2);
    check("second composite", 12);

    // Without kept maps the search over the geolocation finds the pixel.
    CLEAR_IMAINDEX();
    check("search", 13);
}

}  // namespace
