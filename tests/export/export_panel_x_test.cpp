// The export menu entries and Apply on the real Export Data form: the panel laid out for
// three modes, the directory field filled again after a window-manager close, a
// double-click on Apply that exports once, and data-set images written under the numbered
// name the panel shows, at the size it shows. On an X server of its own: the pointer is
// driven with xdotool.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "app/journal.h"
#include "content/content_fixture.h"
#include "export/export.h"
#include "export/picture_compare.h"
#include "hdf/attributes.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "modis/oneplane.h"
#include "imageview/imageview.h"
#include "support/child.h"
#include "support/hdf_fixtures.h"
#include "support/modis_fixtures.h"
#include "support/motif_readback.h"
#include "support/test_env.h"
#include "support/xvfb.h"
#include "support/xwindows.h"
#include "workspace/HDF_Export_Data.h"
#include "workspace/workspace.h"

#include <hdf/mfhdf.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

using namespace gryvane_test;

namespace {

Widget ed(int entry) { return gryvane::export_data_widget(entry); }

void settle() {
    pump_toolkit();
    XSync(display, False);
    pump_toolkit();
}

bool mapped(int entry) { return is_mapped(ed(entry)); }

class ExportPanelX : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        start_windows();
        std::snprintf(dirUser, sizeof dirUser, "%s/", work_dir().c_str());
        gryvane::bind_export_panel_view();
        STR_HDF_export_Code();
        make_read_files_shell();
        const std::string path = work_dir() + "/granule.hdf";
        write_sds_file(path, {data_set("EV_1KM_RefSB", 22, {4, 6}),
                              data_set("Longitude", 5, {4, 6}),
                              data_set("Latitude", 5, {4, 6})});
        open_content_file(path);
        select_content_line(1);
    }
    void TearDown() override { set_export_panel_view(nullptr); }
    std::unique_ptr<XvfbServer> server_;
};

}  // namespace

TEST_F(ExportPanelX, MenuEntriesLayOutTheRealPanel) {
    struct Row {
        void (*entry)();
        int mode;
        const char *title;
        bool sampling, geotiff, scaling, colourScale;
    } rows[] = {
        {HDF_readfiledumpvalues1, 0, "SDS RAW VALUES TO FILE", true, false, true, false},
        {HDF_readfileSDSjpeg, 8, "JPEG (SDS) IMAGE TO FILE", false, false, false, true},
        {HDF_readfiledumpvaluesGEOTIFF, 100, "GEOTIFF (SDS) RAW VALUES TO FILE", false, true,
         false, false},
    };
    for (const Row &r : rows) {
        r.entry();
        settle();
        EXPECT_EQ(OUTFILE.mode, r.mode) << r.title;
        EXPECT_TRUE(Drawing_window[SLOT_EXPORT].shown) << r.title;
        EXPECT_TRUE(mapped(ED_bulletinBoard18)) << r.title;
        EXPECT_FALSE(mapped(ED_bulletinBoard23)) << r.title;
        // The panel's size is measured once from the real board; the shell is 20 larger.
        Dimension width = 0, height = 0;
        XtVaGetValues(HDF_Export_Data_shell, XmNwidth, &width, XmNheight, &height, nullptr);
        EXPECT_EQ(BOARDS[EXPORT_PANEL_FILE].width, 404) << r.title;
        EXPECT_EQ(BOARDS[EXPORT_PANEL_FILE].height, 513) << r.title;
        EXPECT_EQ(width, 404 + 20) << r.title;
        EXPECT_EQ(height, 513 + 20) << r.title;
        EXPECT_NE(label_of(ed(ED_label4)).find(r.title), std::string::npos)
            << label_of(ed(ED_label4));
        EXPECT_EQ(mapped(ED_bulletinBoard22), r.sampling) << r.title;
        EXPECT_EQ(mapped(ED_bulletinBoard33), r.geotiff) << r.title;
        EXPECT_EQ(mapped(ED_toggleButton59), r.colourScale) << r.title;
        EXPECT_NE(text_of(ed(ED_text2)), "") << r.title;
    }
}

TEST_F(ExportPanelX, DirectoryFieldIsFilledByTheBuildingOpenerOnly) {
    write_file(home_dir() + "/.Gryvane/LastDumpDir", "/data/out/\n");
    HDF_readfiledumpvalues1();
    settle();
    EXPECT_EQ(text_of(ed(ED_text32)), "/data/out/");
    XmTextFieldSetString(ed(ED_text32), const_cast<char *>("/typed/"));
    HDF_readfiledumpvalues1();
    settle();
    EXPECT_EQ(text_of(ed(ED_text32)), "/typed/") << "a shown form keeps the field";

    // The window manager's close destroys the form; the next opener builds and fills it.
    send_window_manager_close(display, XtWindow(HDF_Export_Data_shell));
    settle();
    ASSERT_FALSE(Drawing_window[SLOT_EXPORT].created);
    HDF_readfiledumpvalues1();
    settle();
    EXPECT_EQ(text_of(ed(ED_text32)), "/data/out/");
}

TEST_F(ExportPanelX, DoubleClickOnApplyExportsOnce) {
    // Each HDF export adds one data set to the file: the count is the number of exports.
    HDF_readfiledumpvalues1HDF();
    settle();
    XmTextFieldSetString(ed(ED_text32), const_cast<char *>(work_dir().c_str()));
    XmTextFieldSetString(ed(ED_text2), const_cast<char *>("planes.hdf"));
    settle();
    Window child = 0;
    int x = 0, y = 0;
    Dimension width = 0, height = 0;
    XtVaGetValues(ed(ED_pushButton4), XmNwidth, &width, XmNheight, &height, nullptr);
    XTranslateCoordinates(display, XtWindow(ed(ED_pushButton4)), RootWindow(display, screen),
                          width / 2, height / 2, &x, &y, &child);
    ChildOptions options;
    options.args = {"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", "2",
                    "--delay", "40", "1"};
    options.setEnv["DISPLAY"] = server_->name();
    gryvane::record_calls(true);
    gryvane::clear_noted_calls();
    const ChildResult r = run_child("/usr/bin/xdotool", options);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Both clicks are queued before the first is dispatched; the second one is dispatched
    // inside the running export, which turns the button red.
    for (int i = 0; i < 20; ++i) {
        settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    gryvane::record_calls(false);
    EXPECT_EQ(RUNLECTURE, 0);
    const std::string out = work_dir() + "/planes.hdf";
    const auto exports = [&] {
        const int32 sd = SDstart(out.c_str(), DFACC_READ);
        int32 count = 0, globals = 0;
        if (sd != FAIL) SDfileinfo(sd, &count, &globals), SDend(sd);
        return int(count);
    };
    EXPECT_EQ(exports(), 1);
    // A single press afterwards exports again.
    XtCallCallbacks(ed(ED_pushButton4), XmNactivateCallback, nullptr);
    settle();
    EXPECT_EQ(exports(), 2);
}

namespace {

// Driver and the two numbers of the "Size is W, H" line of gdalinfo.
struct GdalImage {
    std::string driver;
    int width = -1, height = -1;
};
GdalImage gdal_image(const std::string &path) {
    ChildOptions options;
    options.args = {path};
    const ChildResult r = run_child("/usr/bin/gdalinfo", options);
    GdalImage out;
    const size_t driver = r.out.find("Driver: ");
    if (driver != std::string::npos)
        out.driver = r.out.substr(driver + 8, r.out.find('/', driver) - driver - 8);
    const size_t size = r.out.find("Size is ");
    if (size == std::string::npos ||
        std::sscanf(r.out.c_str() + size, "Size is %d, %d", &out.width, &out.height) != 2)
        ADD_FAILURE() << path << ": " << r.out << r.err;
    return out;
}

int label_number(int entry) { return std::atoi(label_of(ed(entry)).c_str()); }

// A data set of rows x columns with its geolocation over 40-43 N, 10-14 E, opened as the
// read-files window opens a file (listed, then its geolocation box read) and selected.
void open_geolocated_plane(const std::string &path, int rows, int columns) {
    std::vector<HdfDataSet> sets = {float_grid(
        "Plane", rows, columns, [columns](int r, int c) { return float(r * columns + c); })};
    for (HdfDataSet &s : latlon_pair(rows, columns, 40.0f, 3.0f, 10.0f, 4.0f)) sets.push_back(s);
    write_sds_file(path, sets);
    open_content_file(path);
    READ_GLOBALS(path.c_str());
    MODIS_file_set(path.c_str());
    select_content_line(1);
}

}  // namespace

// The data-set image entries of "create SDS image" straight after a selection: the panel
// shows the output size; Apply takes the next free numbered name and shows it, leaves the
// file that held the name alone, and writes an image of the size the panel showed.
TEST_F(ExportPanelX, DataSetImageTakesTheNumberedNameAndThePanelsSize) {
    std::free(MISCFILES.tmpDir);
    MISCFILES.tmpDir = strdup(tmp_dir().c_str());
    const struct {
        void (*entry)();
        int mode;
        const char *ext, *driver;
        int rows, columns;
    } rows[] = {{HDF_readfileSDSjpeg, 8, ".jpg", "JPEG", 30, 40},
                {HDF_readfileSDSGEOTIFF, 10, ".tif", "GTiff", 24, 60}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.mode);
        // Another file and data-set size than the row before: its geolocation is not built
        // yet and the one left from before does not fit it.
        open_geolocated_plane(work_dir() + "/plane" + std::to_string(r.mode) + ".hdf", r.rows,
                              r.columns);
        ASSERT_GE(HDFFILE.current, 0);
        const std::string name = std::string("image") + r.ext;
        const std::string taken = work_dir() + "/" + name;
        write_file(taken, "not a picture");

        r.entry();
        settle();
        ASSERT_EQ(OUTFILE.mode, r.mode);
        for (int e : {ED_text82, ED_text83, ED_label161, ED_label163})
            EXPECT_TRUE(mapped(e)) << EXPORT_DATA_NAMES[e];
        const int width = label_number(ED_label161), height = label_number(ED_label163);
        EXPECT_GT(width, 1);
        EXPECT_GT(height, 1);

        XmTextFieldSetString(ed(ED_text32), const_cast<char *>(work_dir().c_str()));
        XmTextFieldSetString(ed(ED_text2), const_cast<char *>(name.c_str()));
        XtCallCallbacks(ed(ED_pushButton4), XmNactivateCallback, nullptr);
        settle();
        const std::string first = std::string("image1") + r.ext;
        EXPECT_EQ(text_of(ed(ED_text2)), first);
        EXPECT_EQ(read_file(taken), "not a picture");
        const GdalImage image = gdal_image(work_dir() + "/" + first);
        EXPECT_EQ(image.driver, r.driver);
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);

        // Apply again numbers on from the shown name; the first image stays.
        const std::string bytes = read_file(work_dir() + "/" + first);
        XtCallCallbacks(ed(ED_pushButton4), XmNactivateCallback, nullptr);
        settle();
        const std::string second = std::string("image2") + r.ext;
        EXPECT_EQ(text_of(ed(ED_text2)), second);
        EXPECT_EQ(read_file(work_dir() + "/" + first), bytes);
        EXPECT_EQ(gdal_image(work_dir() + "/" + second).width, width);
    }
}

TEST_F(ExportPanelX, MosaicActionShowsItsGeometryOnTheRealPanel) {
    HDF_dumpvaluesPROMOSAIC();
    settle();
    ASSERT_EQ(OUTFILE.mode, 7);
    UserGeometry &u = USERGEOMETRY;
    u.width = 1000, u.height = 500;
    u.latMin = 40, u.latMax = 50, u.lonMin = 0, u.lonMax = 10;
    // The colour action shows the geometry, then its builder refuses this granule.
    HDF_filedumpRGBMOSAICdoit(work_dir() + "/rgb");
    settle();
    const std::string line81 = "FINAL IMAGE GEOMETRY:  Width:  1000 height:   500" + std::string(24, ' ');
    const std::string line82 = "Lat: (40.00,50.00) lon: (0.00,10.00)" + std::string(36, ' ');
    EXPECT_EQ(label_of(ed(ED_label81)), line81);
    EXPECT_EQ(label_of(ed(ED_label82)), line82);
    // The value action without a selected data set leaves the lines as they are.
    HDFFILE.current = -1;
    u.width = 7;
    HDF_dumpvaluesPROMOSAICdoit(work_dir() + "/values");
    settle();
    EXPECT_EQ(label_of(ed(ED_label81)), line81);
    EXPECT_FALSE(file_exists(work_dir() + "/values"));
}

// A level-1B granule at 72-75 N, its first reflective band shown as one layer in the MODIS
// window on LINEAR, then "Jpeg:" and "HDF: Create the selected SDS image" on the real panel:
// the pictures are those the command-file form of the same exports writes, declared box,
// size and pixels (they filled 0.28 of their width, sized for the box declared and drawn at
// the scale of another).
TEST_F(ExportPanelX, DataSetPicturesOfAShownLayerAreTheCommandFilesPictures) {
    std::free(MISCFILES.tmpDir);
    MISCFILES.tmpDir = strdup(tmp_dir().c_str());
    const Level1BSet set = export_test::write_high_latitude_granule();
    const char *const sds = "EV_250_Aggr1km_RefSB";
    open_content_file(set.oneKm);
    READ_GLOBALS(set.oneKm.c_str());
    MODIS_file_set(set.oneKm.c_str());
    int position = 0;
    for (int e = 0; e < CONTENT_SLOTS && HDFFILE.line[e]; e++)
        if (HDFFILE.kind[e] == KIND_SDS && std::strstr(HDFFILE.line[e], sds) && !position) position = e + 1;
    ASSERT_GT(position, 0);
    select_content_line(position);
    ASSERT_GE(HDFFILE.current, 0);
    ASSERT_NE(std::strstr(HDFFILE.line[HDFFILE.current], sds), nullptr);
    paramsTO = paramsTOBE = default_projection_params();
    HDF_MODIS_oneplane_create();
    HDF_stretchexitM();
    settle();
    ASSERT_EQ(MAINWINDOWTYPE, 1);

    const std::string panelDir = work_dir() + "/panel", batchDir = work_dir() + "/batch/";
    make_dirs(panelDir);
    make_dirs(batchDir);
    const struct {
        void (*entry)();
        int mode;
        const char *name;
    } modes[] = {{HDF_readfileSDSjpeg, 8, "DefaultName.jpg"}, {HDF_readfileSDSHDFjpeg, 9, "DefaultName.hdf"}};
    for (const auto &m : modes) {
        m.entry();
        settle();
        ASSERT_EQ(OUTFILE.mode, m.mode);
        XmTextFieldSetString(ed(ED_text32), const_cast<char *>(panelDir.c_str()));
        XmTextFieldSetString(ed(ED_text2), const_cast<char *>(m.name));
        XtCallCallbacks(ed(ED_pushButton4), XmNactivateCallback, nullptr);
        settle();
    }
    // The command file with the range the shown layer put in force, which the window's
    // exports colour by.
    char range[120];
    std::snprintf(range, sizeof range, "SET_SDS_ENHANCE Min=%.10g Max=%.10g\n", CONVERT.min, CONVERT.max);
    ASSERT_LT(CONVERT.min, CONVERT.max);
    const ChildResult r = export_test::command_file_pictures(set.oneKm, sds, "ProjectionTo=LINEAR", batchDir, range);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    int width = 0, height = 0;
    EXPECT_EQ(export_test::jpeg_differences(panelDir + "/DefaultName.jpg", batchDir + "DefaultName.jpg", &width, &height), "");
    int w = 0, h = 0, bw = 0, bh = 0;
    const std::vector<unsigned char> rgb = export_test::hdf_raster(panelDir + "/DefaultName.hdf", &w, &h);
    const std::vector<unsigned char> batchRgb = export_test::hdf_raster(batchDir + "DefaultName.hdf", &bw, &bh);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(width, height));
    EXPECT_EQ(std::make_pair(bw, bh), std::make_pair(width, height));
    EXPECT_EQ(export_test::pixel_differences(rgb, batchRgb, w), "");
}
