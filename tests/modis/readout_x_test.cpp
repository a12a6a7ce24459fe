// Cursor read-outs of the MODIS window on the real polar swath: at positions drawn from a
// printed seed, the report names the swath pixel nearest the position by the file's own
// geolocation and prints that pixel's stored values, for every build of the picture, and
// every place of the picture well inside a pixel shows that pixel.
#include <hdf/mfhdf.h>

#include "granule_fixture.h"
#include "modis_window_support.h"

#include <X11/Xlib.h>
#include <Xm/Text.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "app/hook.h"
#include "hdf/hdf.h"
#include "imageview/imageview.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "modis/oneplane.h"
#include "modis/pixel_report.h"
#include "proj/hooks.h"
#include "proj/proj.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

using namespace gryvane_test;

namespace {

const char *const kPolarSwath = GRYVANE_SOURCE_DIR "/tests/data/real/MOD04_L2.A2021213.0005.061.2021269031524.hdf";

struct Plane {
    int width = 0, height = 0;
    std::vector<float> values;
    float at(int r, int c) const { return values[size_t(r) * width + c]; }
};

Plane read_plane(const std::string &file, const char *name) {
    Plane p;
    p.values = modis_test::read_floats(file, name, &p.width, &p.height);
    return p;
}

using modis_test::Unit;
using modis_test::unit;

// The file's own geolocation searched for the pixel nearest a position, and the distance
// to the second nearest, so that a case can keep only positions well inside their pixel.
struct NearestSearch {
    int width = 0;
    std::vector<Unit> points;
    NearestSearch(const Plane &lat, const Plane &lon) : width(lat.width), points(lat.values.size()) {
        for (size_t k = 0; k < points.size(); k++)
            points[k] = lat.values[k] < -90 ? Unit{0, 0, 0} : unit(lat.values[k], lon.values[k]);
    }
    void find(double lat, double lon, int *row, int *col, double *km, double *secondKm) const {
        const Unit p = unit(lat, lon);
        double best = -2, second = -2;
        long at = 0;
        for (long k = 0; k < long(points.size()); k++) {
            const double dot = p.x * points[size_t(k)].x + p.y * points[size_t(k)].y + p.z * points[size_t(k)].z;
            if (dot > best) second = best, best = dot, at = k;
            else if (dot > second) second = dot;
        }
        *row = int(at / width), *col = int(at % width);
        *km = 6371 * std::acos(std::min(1.0, best));
        *secondKm = 6371 * std::acos(std::min(1.0, second));
    }
};

// What a report says: the position and pixel of its header and the values of its
// one-value lines by title.
struct Report {
    double lat = 0, lon = 0;
    int row = -1, column = -1;
    std::vector<std::pair<std::string, double>> values;
    double value(const std::string &title) const {
        for (const auto &v : values)
            if (v.first == title) return v.second;
        return NAN;
    }
};

bool parse_report(const std::string &text, Report *r) {
    if (sscanf(text.c_str(), "Latitude: %lf Longitude %lf (row %d column %d)", &r->lat, &r->lon, &r->row,
               &r->column) != 4)
        return false;
    static const std::regex line(R"(^\s*\d+\)\s+(.*\S)\s*:\s+(-?[0-9.]+))");
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::smatch m;
        const std::string l = text.substr(at, end - at);
        if (std::regex_search(l, m, line)) r->values.push_back({m[1].str(), std::stod(m[2].str())});
        at = end + 1;
    }
    return true;
}

class ReadOutX : public modis_test::ReportWindowTest {
protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // The program's own setting: positions of the file at the pixels' centres.
        MISC_OPTIONS.halfPixel = 1;
    }
    static void select_data_set(const char *name) {
        for (int e = 0; e < CONTENT_SLOTS && HDFFILE.line[e]; e++)
            if (HDFFILE.kind[e] == KIND_SDS && std::strstr(HDFFILE.line[e], name)) HDFFILE.current = e;
    }
    // "Show one layer" of the selected data set, the stretch dialog set aside.
    static void show_one_layer() {
        HDF_MODIS_oneplane_create();
        HDF_stretchexitM();
        modis_test::run_events(0.1);
    }
    // The drawing made `size` pixels square, as a person drags the window's border.
    static void resize_drawing(int size) {
        Widget d = modis_form_widget("drawingArea6");
        Dimension sw = 0, sh = 0, dw = 0, dh = 0;
        XtVaGetValues(HDF_MODIS_image_shell, XmNwidth, &sw, XmNheight, &sh, nullptr);
        XtVaGetValues(d, XmNwidth, &dw, XmNheight, &dh, nullptr);
        XtVaSetValues(HDF_MODIS_image_shell, XmNwidth, sw + size - dw, XmNheight, sh + size - dh, nullptr);
        for (int i = 0; i < 100 && (BIGPREV.width != size || BIGPREV.height != size); i++) modis_test::run_events(0.02);
    }
};


// A place of the picture where data are drawn: what it shows, its position and the swath
// pixel nearest it by the file's own geolocation.
struct Place {
    float shown = 0;
    double lat = 0, lon = 0, km = 0;
    int row = 0, column = 0;
};

// Place (x, y) of the drawing `drawn` (`width` wide, `ground` around the swath), when data
// are drawn there and it lies well inside its nearest pixel (nearer its centre than half the
// way to the next one).
bool place_inside(const NearestSearch &search, const float *drawn, int width, float ground, int x, int y, Place *p) {
    p->shown = drawn[size_t(y) * width + x];
    if (p->shown == ground || !(p->shown >= -90 && p->shown <= 90)) return false;  // no data drawn there
    screen_to_image_latlon(x, y, &p->lon, &p->lat);
    double second = 0;
    search.find(p->lat, p->lon, &p->row, &p->column, &p->km, &second);
    return p->km <= 0.5 * second;
}

// Every place of the picture well inside a swath pixel (nearer its centre than half the way
// to the next one, by the file's own geolocation) must show that pixel: the failures, as
// text (the first few and their count).
std::vector<std::string> check_picture(const Plane &lat, const NearestSearch &search, const char *build) {
    std::vector<std::string> failures;
    const WindowRangeTrack &k = WINDOWKEEPTRACK;
    if (!k.red || k.value_size != 4 || k.width != BIGPREV.width || k.height != BIGPREV.height)
        return {std::string(build) + ": the window keeps no float picture of its size"};
    const float *drawn = reinterpret_cast<const float *>(k.red);
    const float ground = drawn[0];
    long inside = 0, wrong = 0;
    for (int y = 0; y < k.height; y++)
        for (int x = 0; x < k.width; x++) {
            Place p;
            if (!place_inside(search, drawn, k.width, ground, x, y, &p)) continue;
            inside++;
            if (p.shown == lat.at(p.row, p.column)) continue;
            if (++wrong > 5) continue;
            char line[300];
            snprintf(line, sizeof line,
                     "%s: at %d,%d (%.4f %.4f) the nearest pixel is %d,%d (%.1f km, latitude %.4f); drawn %.4f",
                     build, x, y, p.lat, p.lon, p.row, p.column, p.km, lat.at(p.row, p.column), p.shown);
            failures.push_back(line);
        }
    if (wrong > 0) failures.push_back(std::string(build) + ": " + std::to_string(wrong) + " of " +
                                      std::to_string(inside) + " places show another pixel");
    if (inside < 1000) failures.push_back(std::string(build) + ": too few places over the picture");
    return failures;
}

// Clicks at `count` places of the picture drawn from `seed`, each near the centre of a swath
// pixel (nearer it than half the way to the next one); each report must name the pixel
// nearest its printed position, print that pixel's stored latitude and longitude, and the
// picture must show that pixel's latitude under the pointer. The failures, as text.
std::vector<std::string> check_clicks(Widget text, const Plane &lat, const Plane &lon, const NearestSearch &search,
                                      unsigned seed, int count, const char *build) {
    std::vector<std::string> failures;
    std::mt19937 rng(seed);
    const WindowRangeTrack &k = WINDOWKEEPTRACK;
    if (!k.red || k.value_size != 4 || k.width != BIGPREV.width || k.height != BIGPREV.height)
        return {std::string(build) + ": the window keeps no float picture of its size"};
    const float *drawn = reinterpret_cast<const float *>(k.red);
    // The ground around the swath, as the window's corner shows it.
    const float ground = drawn[0];
    int clicks = 0;
    for (int tries = 0; tries < 100000 && clicks < count; tries++) {
        const int x = int(rng() % unsigned(k.width)), y = int(rng() % unsigned(k.height));
        Place p;
        if (!place_inside(search, drawn, k.width, ground, x, y, &p)) continue;
        const float shown = p.shown;
        int nr = 0, nc = 0;
        double km = 0, second = 0;
        clicks++;
        const std::string report = modis_test::click_report(text, x, y);
        Report r;
        char where[160];
        snprintf(where, sizeof where, "%s, seed %u, click %d,%d: ", build, seed, x, y);
        if (!parse_report(report, &r)) {
            failures.push_back(where + report.substr(0, 120));
            continue;
        }
        search.find(r.lat, r.lon, &nr, &nc, &km, &second);
        char line[400];
        if (r.row != nr || r.column != nc || !(std::fabs(r.value("Geodetic Latitude") - lat.at(nr, nc)) <= 1e-4) ||
            !(std::fabs(r.value("Geodetic Longitude") - lon.at(nr, nc)) <= 1e-4) || shown != lat.at(nr, nc)) {
            snprintf(line, sizeof line,
                     "%sat %.4f %.4f the nearest pixel is %d,%d (%.1f km, latitude %.4f); named %d,%d with "
                     "latitude %.4f longitude %.4f; drawn %.4f",
                     where, r.lat, r.lon, nr, nc, km, lat.at(nr, nc), r.row, r.column, r.value("Geodetic Latitude"),
                     r.value("Geodetic Longitude"), shown);
            failures.push_back(line);
        }
    }
    if (clicks < count) failures.push_back(std::string(build) + ": too few places over the picture");
    return failures;
}

// The real polar swath on a LAMBERT map centred on the pole, 640 x 640: the picture shows
// the nearest pixel and the read-outs name the pixel under the pointer, whether the view was
// built with auto crop, after "Disable auto crop" and after auto crop is allowed again
// (read-outs named the next row or column, and after a toggle pixels hundreds of kilometres
// away; the first valid row after the swath's missing rows was drawn in part with the next
// row's or column's pixels).
TEST_F(ReadOutX, PolarSwathReadOutsNameTheNearestPixelThroughAutoCropToggles) {
    const Plane lat = read_plane(kPolarSwath, "Latitude"), lon = read_plane(kPolarSwath, "Longitude");
    ASSERT_FALSE(lat.values.empty());
    ASSERT_EQ(lon.values.size(), lat.values.size());
    const NearestSearch search(lat, lon);
    NODISPLAY = 1;
    open_granule(kPolarSwath);
    NODISPLAY = 0;
    ASSERT_EQ(GEOMETRY.lonAdjust, 1);  // auto crop on
    select_data_set("Latitude");
    paramsTOBE = default_projection_params();
    paramsTOBE.code = 11;
    paramsTOBE.centreLat = 90, paramsTOBE.centreLon = 20;
    show_one_layer();
    ASSERT_EQ(MAINWINDOWTYPE, 1);
    modis_test::place_shell(HDF_MODIS_image_shell, 0, 0);
    resize_drawing(640);
    ASSERT_EQ(BIGPREV.width, 640);
    ASSERT_TRUE(IS_AUTOCROP());
    // Below the image: a report widens its window, which then reaches left over the image.
    Widget text = modis_test::open_cursor_values(0, 740);
    ASSERT_NE(text, nullptr);

    // CI's seeds; GRYVANE_READOUT_SEEDS (first,count) and GRYVANE_READOUT_CLICKS make the
    // long run of bench/readout_check.
    std::vector<unsigned> seeds = {7, 20261219};
    int clicks = 20;
    if (const char *s = getenv("GRYVANE_READOUT_SEEDS")) {
        unsigned first = 0, count = 0;
        if (sscanf(s, "%u,%u", &first, &count) == 2) {
            seeds.clear();
            for (unsigned k = 0; k < count; k++) seeds.push_back(first + k);
        }
    }
    if (const char *c = getenv("GRYVANE_READOUT_CLICKS")) clicks = std::max(1, atoi(c));
    const char *const builds[] = {"auto crop", "auto crop disabled", "auto crop again"};
    for (int b = 0; b < 3; b++) {
        if (b > 0) {
            // The reprojection window's "Disable auto crop", then "Show one layer".
            gryvane::call_hook(gryvane::PROJ_HOOKS.set_autoadjust, b == 1 ? 1 : 0);
            select_data_set("Latitude");
            show_one_layer();
            ASSERT_EQ(IS_AUTOCROP(), b == 2);
        }
        for (const std::string &f : check_picture(lat, search, builds[b])) ADD_FAILURE() << f;
        for (unsigned seed : seeds) {
            const std::vector<std::string> failures = check_clicks(text, lat, lon, search, seed, clicks, builds[b]);
            for (const std::string &f : failures) ADD_FAILURE() << f;
            std::printf("%s, seed %u: %d clicks, %zu failures\n", builds[b], seed, clicks, failures.size());
        }
    }
}

}  // namespace
