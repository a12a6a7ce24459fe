// The export menu entries and Apply on the real Export Data form: the panel laid out for
// three modes, the directory field filled again after a window-manager close, and a
// double-click on Apply that exports once. On an X server of its own: the pointer is
// driven with xdotool.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "app/journal.h"
#include "content/content_fixture.h"
#include "export/HDF_Export_Data.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "support/child.h"
#include "support/hdf_fixtures.h"
#include "support/motif_readback.h"
#include "support/test_env.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <chrono>
#include <cstdio>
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
    HDF_readfiledumpvalues1();
    settle();
    XmTextFieldSetString(ed(ED_text32), const_cast<char *>(work_dir().c_str()));
    XmTextFieldSetString(ed(ED_text2), const_cast<char *>("planes"));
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
    int exports = 0;
    for (const std::string &c : gryvane::noted_calls())
        if (c.rfind("HDF_readfiledumpRAWvalues(", 0) == 0) ++exports;
    EXPECT_EQ(exports, 1);
    // A single press afterwards exports again.
    XtCallCallbacks(ed(ED_pushButton4), XmNactivateCallback, nullptr);
    settle();
    EXPECT_EQ(gryvane::noted_calls().back(), "HDF_readfiledumpRAWvalues(" + work_dir() + "/planes)");
}
