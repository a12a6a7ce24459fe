// The level-1B true-colour composite in the real MODIS image window on Xvfb: the picture of
// a uniform reflectance, the redraw in another RGB mode from the kept planes, the export
// image beside the window's picture, the small preview, and the cursor values of the
// first composite of a session.
#include "l1b_scene.h"
#include "modis_window_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <Xm/Text.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "imageview/imageview.h"
#include "modis/composites.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "modis/oneplane.h"
#include "modis/pixel_report.h"
#include "proj/proj.h"
#include "support/sd_faults.h"
#include "support/test_env.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

using namespace gryvane_test;

namespace {

using Rgb = std::array<int, 3>;

// Red, green and blue of a pixel of the default TrueColor visual.
Rgb colour_of(unsigned long pixel) {
    const Visual *v = DefaultVisual(display, screen);
    auto part = [pixel](unsigned long mask) {
        int shift = 0;
        while (!(mask & 1)) mask >>= 1, shift++;
        return int((pixel >> shift) & mask);
    };
    return {part(v->red_mask), part(v->green_mask), part(v->blue_mask)};
}

// A picture read back as rows of colours.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    const Rgb &at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Picture read_picture(Drawable d, int width, int height) {
    Picture p;
    XImage *shot = XGetImage(display, d, 0, 0, unsigned(width), unsigned(height), AllPlanes,
                             ZPixmap);
    if (!shot) return p;
    p.width = width, p.height = height;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) p.pixels.push_back(colour_of(XGetPixel(shot, x, y)));
    XDestroyImage(shot);
    return p;
}

// Every band of the granule holds 1000 + 40 x row + column: a raw count names its pixel.
uint16_t pixel_number(const std::string &, int, int r, int c) { return uint16_t(1000 + 40 * r + c); }

class L1BCompositeX : public modis_test::UniformLevel1BTest {
protected:
    void SetUp() override {
        UniformLevel1BTest::SetUp();
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        start_windows();
        make_read_files_shell();
        RGBSHIFT = RGBSHIFT_START;
        modis_test::forget_report_windows();
    }
    void TearDown() override {
        // The window lives on this test's server: the next test makes its own.
        modis_test::close_report_windows();
        setup_WINDOWKEEPTRACK(0, 0, 0, 0);
        if (SMALLPREV.image) XDestroyImage(SMALLPREV.image);
        SMALLPREV = SmallPreview{};
        RGBSHIFT = RGBSHIFT_START;
        UniformLevel1BTest::TearDown();
    }
    // The granule opened as the read-files window opens it, LINEAR output chosen.
    void open_scene(const modis_test::SceneOptions &scene = {}) {
        NODISPLAY = 1;
        file_ = open_uniform_level1b(work_dir(), scene);
        NODISPLAY = 0;
        paramsTOBE = default_projection_params();
        paramsTOBE.code = 28;
    }
    void open_composite_window() {
        HDF_MODIS_image_create();
        pump_toolkit();
        XSync(display, False);
        pump_toolkit();
    }
    // The window's picture as the last build left it in the pixmap of the view.
    static Picture window_picture() {
        return read_picture(CHECK_IMAGEFULL_ZOOM(), BIGPREV.width, BIGPREV.height);
    }
    // Pixels of the picture that are not `grey` over the kept planes' data or not black
    // elsewhere; the number of data pixels through `data`.
    static int picture_faults(const Picture &p, int grey, int *data) {
        const WindowRangeTrack &k = WINDOWKEEPTRACK;
        int faults = 0;
        *data = 0;
        for (int y = 0; y < p.height; y++)
            for (int x = 0; x < p.width; x++) {
                const bool inside = x < k.width && y < k.height;
                const size_t i = size_t(y) * k.width + x;
                const bool isData = inside && k.red[i] == modis_test::kUniformReflectance &&
                                    k.green[i] == k.red[i] && k.blue[i] == k.red[i];
                *data += isData;
                const Rgb expected = isData ? Rgb{grey, grey, grey} : Rgb{0, 0, 0};
                if (p.at(x, y) != expected && faults++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << p.at(x, y)[0] << ","
                                  << p.at(x, y)[1] << "," << p.at(x, y)[2] << " over "
                                  << (inside ? k.red[i] : -1);
            }
        return faults;
    }
    std::unique_ptr<XvfbServer> server_;
    std::string file_;
};

TEST_F(L1BCompositeX, UniformReflectanceIsMidGreyAndAnotherModeRedrawsWithoutReading) {
    open_scene();
    hdf_test::SdFaults count;
    open_composite_window();
    ASSERT_EQ(MAINWINDOWTYPE, 0);
    EXPECT_GT(count.reads(), 0);
    const WindowRangeTrack &k = WINDOWKEEPTRACK;
    ASSERT_TRUE(k.red && k.green && k.blue);
    ASSERT_GT(k.width, 0);
    EXPECT_LE(k.width, BIGPREV.width);
    EXPECT_LE(k.height, BIGPREV.height);

    // Linear, Standard ranges (0 to 2000): 1000 is byte 128.
    int data = 0;
    EXPECT_EQ(picture_faults(window_picture(), 128, &data), 0);
    EXPECT_GT(data, k.width * k.height / 2);

    // Natural log, Standard ranges (5.0 to 8.5): (ln 1000 - 5) x 256 / 3.5 is byte 139.
    const int calls = count.describes() + count.reads();
    RGBSHIFT.mode = 1;
    build_RGB_MODIS_windowfast();
    pump_toolkit();
    EXPECT_EQ(count.describes() + count.reads(), calls);
    EXPECT_EQ(picture_faults(window_picture(), 139, &data), 0);
    EXPECT_GT(data, 0);
}

TEST_F(L1BCompositeX, ExportImageHoldsTheWindowsPictureAtTheSameSize) {
    // A reflectance of its own for each channel (red 0.1, green 0.08, blue 0.125: bytes 128,
    // 102 and 160), over a box so much wider than high that the window, like the export,
    // stretches it over the whole picture.
    modis_test::SceneOptions scene;
    scene.termA[1] = 2.5f, scene.termA[2] = 1.6f;
    scene.dlat = 1, scene.dlon = 6;
    open_scene(scene);
    open_composite_window();
    ASSERT_EQ(MAINWINDOWTYPE, 0);
    const WindowRangeTrack &k = WINDOWKEEPTRACK;
    ASSERT_TRUE(k.red);
    const int W = k.width, H = k.height;
    EXPECT_EQ(W, BIGPREV.width);
    EXPECT_EQ(H, BIGPREV.height);
    const Picture window = window_picture();
    ASSERT_EQ(window.width, BIGPREV.width);

    USERGEOMETRY.width = W, USERGEOMETRY.height = H;
    unsigned char *image = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(build_modis_RGBSPECFORMATSTD(file_.c_str(), &image, &w, &h), 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    int differ = 0, data = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned char *b = image + (size_t(y) * W + x) * 3;
            const Rgb exported = {b[0], b[1], b[2]};
            differ += exported != window.at(x, y);
            data += exported == Rgb{128, 102, 160};
        }
    std::free(image);
    EXPECT_EQ(differ, 0);
    EXPECT_GT(data, W * H / 2);
}

TEST_F(L1BCompositeX, PreviewDrawsTheSwathAndLeavesTheWindowsPlanes) {
    open_scene();
    open_composite_window();
    const WindowRangeTrack &k = WINDOWKEEPTRACK;
    ASSERT_TRUE(k.red);
    const int16_t *red = k.red;
    const int width = k.width, height = k.height;
    const std::vector<int16_t> kept(k.red, k.red + size_t(width) * height);

    // 40 x 30 swath into 60 x 60 with the aspect kept: 60 x 45 drawn.
    SMALLPREV.on = 1, SMALLPREV.width = 60, SMALLPREV.height = 60;
    hdf_test::SdFaults count;
    build_rgb_image_preview_select();
    EXPECT_GT(count.reads(), 0);
    ASSERT_NE(SMALLPREV.image, nullptr);
    int grey = 0;
    for (int y = 0; y < 45; y++)
        for (int x = 0; x < 60; x++)
            grey += colour_of(XGetPixel(SMALLPREV.image, x, y)) == Rgb{128, 128, 128};
    EXPECT_EQ(grey, 60 * 45);

    EXPECT_EQ(k.red, red);
    EXPECT_EQ(k.width, width);
    EXPECT_EQ(k.height, height);
    EXPECT_EQ(std::vector<int16_t>(k.red, k.red + size_t(width) * height), kept);
}

}  // namespace

namespace {

// Whether the window of the widget is mapped on the server.
bool mapped(Widget w) {
    if (!w || !XtWindow(w)) return false;
    XWindowAttributes a{};
    XGetWindowAttributes(display, XtWindow(w), &a);
    return a.map_state != IsUnmapped;
}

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
TEST_F(L1BCompositeX, FirstCompositeReportsTheValuesOfThePixelItNames) {
    // The program's own setting: positions of the file at the pixels' centres.
    MISC_OPTIONS.halfPixel = 1;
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
    Widget text = modis_test::open_cursor_values(0, 740);  // "Cursor values..."
    ASSERT_NE(text, nullptr);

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
            const std::string report = modis_test::click_report(text, x, y);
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

TEST_F(L1BCompositeX, DerivedWindowsBuildOnlyForTheirProductTypes) {
    open_scene();
    MISC_OPTIONS.show_cities = 1;
    // A 500 m granule has no thermal anomalies: the window opens and nothing is read.
    ATMCOR.productType = 1;
    hdf_test::SdFaults count;
    HDF_MODIS_thermal_create();
    pump_toolkit();
    EXPECT_EQ(MAINWINDOWTYPE, 2);
    EXPECT_EQ(count.reads(), 0);
    EXPECT_EQ(CHECK_BIGPREV(), 0);
    EXPECT_TRUE(mapped(modis_form_widget("text62"))) << "cities are on";

    // Ice and water of the 1 km granule.
    ATMCOR.productType = 0;
    HDF_MODIS_ICEWATER_create();
    pump_toolkit();
    XSync(display, False);
    pump_toolkit();
    EXPECT_EQ(MAINWINDOWTYPE, 4);
    EXPECT_FALSE(mapped(modis_form_widget("text62")));
    ASSERT_EQ(CHECK_BIGPREV(), 1);
    // Count 3277 uncorrected in the ranges 0-22000, 0-16000, 0-14000.
    const Rgb ice = {3277 * 256 / 22000, 3277 * 256 / 16000, 3277 * 256 / 14000};
    const Picture p = window_picture();
    int data = 0, other = 0;
    for (const Rgb &c : p.pixels) {
        if (c == ice) data++;
        else if (c != Rgb{0, 0, 0}) other++;
    }
    EXPECT_GT(data, p.width * p.height / 4);
    EXPECT_EQ(other, 0);
    // A rebuild with an empty user box fills it with the data box.
    UserGeometry &u = USERGEOMETRY;
    u.latMin = u.latMax = u.lonMin = u.lonMax = 0;
    HDF_MODIS_ICEWATER_createdoit();
    EXPECT_LT(u.latMin, u.latMax);
    EXPECT_EQ(std::vector<double>({u.lonMin, u.lonMax, u.latMin, u.latMax}),
              std::vector<double>(TOWOMOD.workBox, TOWOMOD.workBox + 4));

    // A surface-reflectance swath has no thermal-band builder: the picture stays.
    const unsigned long before = CHECK_IMAGEFULL_ZOOM();
    ATMCOR.productType = 6;
    HDF_MODIS_THERMAL_create();
    pump_toolkit();
    EXPECT_EQ(MAINWINDOWTYPE, 3);
    EXPECT_EQ(CHECK_IMAGEFULL_ZOOM(), before);
    EXPECT_FALSE(mapped(modis_form_widget("text62")));
    MISC_OPTIONS.show_cities = 0;
}
