// A box typed into the reprojection settings window as a person types it, on the real
// sea-ice grid, then "Show one layer" from the file-content window: the window keeps the
// box it was given, as a command file with the same box does.
#include <hdf/mfhdf.h>

#include "content/content_fixture.h"
#include "granule_fixture.h"
#include "modis_window_support.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/forms.h"
#include "content/content_form.h"
#include "content/content_motif.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "proj/proj.h"
#include "proj/reprojection_form.h"
#include "support/child.h"
#include "support/motif_readback.h"
#include "support/on_screen.h"
#include "support/test_env.h"

using namespace gryvane_test;

namespace {

const char *const kSeaIce = GRYVANE_SOURCE_DIR "/tests/data/real/MOD29E1D_2000_02_24.EXAMPLE.hdf";
// The South Pole map of the case, through PROJ.
const std::vector<std::string> kSouthLaea = {"+proj=laea", "+lat_0=-90", "+lon_0=0", "+R=6370997"};

// Lines of PROJ's answer for lines of input, each two numbers.
std::vector<std::pair<double, double>> proj(bool inverse, const std::string &in) {
    ChildOptions o;
    o.args = {"-f", "%.8f"};
    if (inverse) o.args.push_back("-I");
    o.args.insert(o.args.end(), kSouthLaea.begin(), kSouthLaea.end());
    o.input = in;
    const ChildResult r = run_child("/usr/bin/proj", o);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::vector<std::pair<double, double>> out;
    std::istringstream lines(r.out);
    double a, b;
    while (lines >> a >> b) out.push_back({a, b});
    return out;
}

class ReprojectionBoxX : public modis_test::ReportWindowTest {
protected:
    void TearDown() override {
        if (Drawing_window[SLOT_REPROJECTION].created) {
            XtDestroyWidget(XtParent(Drawing_window[SLOT_REPROJECTION].widget));
            pump_toolkit();
        }
        ReportWindowTest::TearDown();
    }
    static Widget field(int entry) { return reprojection_widget(entry); }
    // A click into the field, what it held rubbed out, the text typed on the keyboard.
    void type_into(int entry, const char *value) {
        Widget w = field(entry);
        ASSERT_EQ(hidden_reason(w), "") << REPROJECTION_NAMES[entry];
        click_widget(w);
        keys({"key", "--delay", "5", "End"});
        keys({"key", "--repeat", "16", "--delay", "5", "BackSpace"});
        keys({"type", "--delay", "5", "--", value});
        modis_test::run_events(0.05);
        ASSERT_EQ(text_of(w), value) << REPROJECTION_NAMES[entry];
    }
    void keys(const std::vector<std::string> &args) {
        ChildOptions o;
        o.args = args;
        o.setEnv["DISPLAY"] = server_->name();
        const ChildResult r = run_child("/usr/bin/xdotool", o);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
    }
};

// The sea-ice file's South grid on LAMBERT centred on the South Pole, 400 x 400, latitudes
// -85..-60 typed with longitudes -180..180 (the grid's own), the window left open: "Show
// one layer" drew the grid's whole box (a map 25,484 km across, not 6,596) and emptied the
// box fields, and a second press the size fields too, where the command file of the same
// box writes 400 x 400 over the square round the -60 ring.
TEST_F(ReprojectionBoxX, LatitudeBandTypedOnThePolarGridIsKeptByShowOneLayer) {
    open_content_file(kSeaIce);
    READ_GLOBALS(kSeaIce);
    MODIS_file_set(kSeaIce);
    modis_test::place_shell(HDF_file_content_shell, 0, 0);
    select_content_line(3);
    ASSERT_NE(std::string(HDFFILE.line[HDFFILE.current]).find("Sea_Ice_by_Reflectance_SP"), std::string::npos);

    choose_option(file_content_widget(FC_menu13), file_content_widget(FC_menu4_p1_b11));  // "Set reprojection geometry..."
    ASSERT_TRUE(Drawing_window[SLOT_REPROJECTION].shown);
    modis_test::place_shell(XtParent(Drawing_window[SLOT_REPROJECTION].widget), 600, 0);
    choose_option(field(HP_menu100), field(HP_menu1_p83_b13));  // "LAMBERT Azimuthal equal area"
    ASSERT_EQ(paramsTOBE.code, 11);
    const struct {
        int entry;
        const char *value;
    } typed[] = {{HP_text397, "-90"}, {HP_text398, "0"},     {HP_text218, "400"},  {HP_text261, "400"},
                 {HP_text270, "-85"}, {HP_text269, "-60"},   {HP_text267, "-180"}, {HP_text268, "180"}};
    for (const auto &t : typed) type_into(t.entry, t.value);

    // The square round the -60 ring, by PROJ.
    const auto ring = proj(false, "90 -60\n");
    ASSERT_EQ(ring.size(), 1u);
    const double r60 = std::hypot(ring[0].first, ring[0].second);
    ASSERT_NEAR(r60, 3297870.7, 1);

    // Pressed twice, the window left open: the second press reads what the first left.
    modis_test::place_shell(HDF_file_content_shell, 0, 0);
    for (int press = 1; press <= 2; press++) {
        SCOPED_TRACE("press " + std::to_string(press));
        choose_option(file_content_widget(FC_menu14), file_content_widget(FC_menu4_p5_b5));  // "Show one layer"
        HDF_stretchexitM();
        modis_test::run_events(0.1);
        ASSERT_EQ(MAINWINDOWTYPE, 1);
        ASSERT_TRUE(Drawing_window[SLOT_REPROJECTION].shown);

        // The fields: the band and the size stay; the longitudes, the grid's own, show empty.
        EXPECT_EQ(text_of(field(HP_text270)), "-85.00000");
        EXPECT_EQ(text_of(field(HP_text269)), "-60.00000");
        EXPECT_EQ(text_of(field(HP_text267)), "");
        EXPECT_EQ(text_of(field(HP_text268)), "");
        EXPECT_EQ(text_of(field(HP_text218)), "400");
        EXPECT_EQ(text_of(field(HP_text261)), "400");

        // The picture spans the square, edge to edge.
        const ReprojectionState &t = TOWOMOD;
        EXPECT_EQ(paramsTO.code, 11);
        EXPECT_EQ(paramsTO.centreLat, -90);
        const int w = t.imageWidth, h = t.imageHeight;
        ASSERT_GT(w, 100);
        ASSERT_GT(h, 100);
        const double tolerance = 0.01 * 2 * r60 / w;  // a hundredth of a cell
        EXPECT_NEAR(t.extents[4], -r60, tolerance);
        EXPECT_NEAR(t.extents[5], r60, tolerance);
        EXPECT_NEAR(t.extents[6], -r60, tolerance);
        EXPECT_NEAR(t.extents[7], r60, tolerance);
        // Read-outs at the picture's corner cells are PROJ's places of their centres: the
        // square's side over the cell count, the first cell centred on its west and south
        // edges, as the command file's cells below.
        const double east = -r60 + (w - 1) * 2 * r60 / w, north = -r60 + (h - 1) * 2 * r60 / h;
        char in[256];
        std::snprintf(in, sizeof in, "%.3f %.3f\n%.3f %.3f\n%.3f %.3f\n%.3f %.3f\n", -r60, north, east, north,
                      -r60, -r60, east, -r60);
        const auto corners = proj(true, in);
        ASSERT_EQ(corners.size(), 4u);
        const int xs[4] = {0, w - 1, 0, w - 1}, ys[4] = {0, 0, h - 1, h - 1};
        for (int k = 0; k < 4; k++) {
            double lon = 0, lat = 0;
            screen_to_image_latlon(xs[k], ys[k], &lon, &lat);
            EXPECT_NEAR(lat, corners[size_t(k)].second, 1e-4) << "corner " << k;
            EXPECT_NEAR(lon, corners[size_t(k)].first, 1e-4) << "corner " << k;
        }
    }

    // What an export from the window reads now: the typed box and size.
    get_user_reprojection_geometry();
    const UserGeometry &u = USERGEOMETRY;
    EXPECT_EQ(u.latMin, -85);
    EXPECT_EQ(u.latMax, -60);
    EXPECT_EQ(u.lonMin, -180);
    EXPECT_EQ(u.lonMax, 180);
    EXPECT_EQ(u.width, 400);
    EXPECT_EQ(u.height, 400);

    // The command file of the same box: 400 x 400 over the same square (cells of its side
    // over 400, the first one centred on the square's west edge).
    write_file(work_dir() + "/ice.com",
               std::string("SET_INPUT_HDF_FILE ") + kSeaIce +
                   "\nSELECT_SDS SDSName=\"Sea_Ice_by_Reflectance_SP\"\n"
                   "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LAMBERT CenterLatitudeTo=-90 CenterLongitudeTo=0 "
                   "LatitudeMinTo=-85 LatitudeMaxTo=-60 LongitudeMinTo=-180 LongitudeMaxTo=180 WidthTo=400 "
                   "HeightTo=400\nSET_OUTPUT_DIRECTORY " +
                   work_dir() + "\nEXPORT_MODIS_GEOTIFF_SDS FileName=ice.tif\n");
    ChildOptions o;
    o.args = {work_dir() + "/ice.com"};
    o.unsetEnv = {"DISPLAY"};
    const ChildResult run = run_gryvane(o);
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    ChildOptions g;
    g.args = {work_dir() + "/ice.tif"};
    const ChildResult info = run_child("/usr/bin/gdalinfo", g);
    int sw = 0, sh = 0;
    double ox = 0, oy = 0, px = 0, py = 0;
    const size_t size = info.out.find("Size is "), origin = info.out.find("Origin = ("),
                 pixel = info.out.find("Pixel Size = (");
    ASSERT_TRUE(size != std::string::npos && origin != std::string::npos && pixel != std::string::npos) << info.out;
    ASSERT_EQ(std::sscanf(info.out.c_str() + size, "Size is %d, %d", &sw, &sh), 2);
    ASSERT_EQ(std::sscanf(info.out.c_str() + origin, "Origin = (%lf,%lf)", &ox, &oy), 2);
    ASSERT_EQ(std::sscanf(info.out.c_str() + pixel, "Pixel Size = (%lf,%lf)", &px, &py), 2);
    EXPECT_EQ(sw, 400);
    EXPECT_EQ(sh, 400);
    EXPECT_NEAR(px * 400, 2 * r60, 1);
    EXPECT_NEAR(ox + px / 2, -r60, 1);
    EXPECT_NEAR(oy + 399.5 * py, -r60, 1);
}

}  // namespace
