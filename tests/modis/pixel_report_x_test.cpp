// The MODIS pixel value window on a display: "Cursor values..." opens it, only a release in
// the MODIS drawing (not a press, not the generic image window) makes a report, Close hides
// it, and a second opening raises it without rebuilding it.
#include "granule_fixture.h"
#include "modis_window_support.h"

#include <X11/Xlib.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>

#include <memory>
#include <string>

#include "app/display.h"
#include "app/forms.h"
#include "hdf/pixel_reads.h"
#include "modis/modis.h"
#include "modis/pixel_report.h"
#include "modis/modis_window.h"
#include "imageview/image_window.h"
#include "imageview/pixel_value_report.h"
#include <hdf/mfhdf.h>
#include "support/xvfb.h"

using modis_test::GranuleTest;
using namespace gryvane_test;

namespace {

class PixelReportWindow : public modis_test::OwnServerGranuleTest {
protected:
    void SetUp() override {
        OwnServerGranuleTest::SetUp();
        if (HasFatalFailure()) return;
        Drawing_window[SLOT_MODIS_VALUES] = WindowSlot{};
        modis_ = make_window(0, 0);
        generic_ = make_window(300, 0);
        BIGPREV.window = modis_;
        SCREEN.window = generic_;
        const std::string file = path("swath.hdf");
        std::vector<HdfDataSet> sets = latlon_pair(6, 6, 40, 0.5f, 10, 0.5f);
        sets.push_back(data_set("values", DFNT_INT16, {6, 6}));
        write_sds_file(file, sets);
        open_granule(file);
    }
    void TearDown() override {
        BIGPREV.window = 0;
        SCREEN.window = 0;
        CLEAR_GLOBAL_PIXEL();
        GranuleTest::TearDown();
    }
    Window make_window(int x, int y) {
        Window w = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, 200, 200, 0, 0, 0);
        XMapWindow(display, w);
        XSync(display, False);
        return w;
    }
    void event_at(Window window, int x, int y, int type = ButtonRelease) {
        XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
        XSync(display, False);
        XEvent ev{};
        ev.type = type;
        ev.xany.window = window;
        Zel_pixelvaluecheckMODIS(&ev);
    }
    static std::string text() { return modis_test::pixel_report_text("<none>"); }
    Window modis_ = 0, generic_ = 0;
};

TEST_F(PixelReportWindow, OnlyAReleaseInTheModisDrawingMakesAReport) {
    event_at(modis_, 5, 5);  // never opened: nothing
    EXPECT_EQ(text(), "<none>");
    Values_drawingM();
    ASSERT_TRUE(Drawing_window[SLOT_MODIS_VALUES].created && Drawing_window[SLOT_MODIS_VALUES].shown);
    char *title = nullptr;
    Widget shell = gryvane::modis_pixel_value_text();
    while (shell && !XtIsShell(shell)) shell = XtParent(shell);
    ASSERT_NE(shell, nullptr);
    XtVaGetValues(shell, XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "HDF_MODIS_pixel_value");
    EXPECT_NE(GLOBAL, nullptr);  // the pixel table is built on opening
    EXPECT_EQ(text(), "");
    event_at(modis_, 7, 9, ButtonPress);
    event_at(generic_, 7, 9);
    EXPECT_EQ(text(), "");
    event_at(modis_, 7, 9);
    EXPECT_EQ(CURX, 7);
    EXPECT_EQ(CURY, 9);
    EXPECT_EQ(text().rfind("Latitude: ", 0), 0u) << text();
    EXPECT_EQ(RUNPIX, 0);
    // A second opening raises the window and keeps its text.
    const std::string shown = text();
    Widget before = gryvane::modis_pixel_value_text();
    Values_drawingM();
    EXPECT_EQ(gryvane::modis_pixel_value_text(), before);
    EXPECT_EQ(text(), shown);
    // Closed: clicks make no report, the text stays for the next opening.
    Ze_pixelvalMODexit();
    EXPECT_FALSE(Drawing_window[SLOT_MODIS_VALUES].shown);
    XmTextSetString(gryvane::modis_pixel_value_text(), const_cast<char *>("kept"));
    event_at(modis_, 3, 3);
    EXPECT_EQ(text(), "kept");
}

// A report line wider than the window as it opens: the window widens so that the whole
// line shows, with nothing left to scroll sideways.
TEST_F(PixelReportWindow, WindowWidensToTheLongestReportLine) {
    Values_drawingM();
    Widget field = gryvane::modis_pixel_value_text();
    ASSERT_NE(field, nullptr);
    Widget shell = field;
    while (!XtIsShell(shell)) shell = XtParent(shell);
    pump_toolkit();
    Dimension before = 0;
    XtVaGetValues(shell, XmNwidth, &before, nullptr);
    const std::string report =
        "Latitude: 73.0233 Longitude -108.7631 (row 70 column 130)\n"
        " 13) AOT at 0.55 micron for both ocean (Average) (Quality flag=1,2,3) and land "
        "(corrected) (Quality flag=3): 1101.1000.1111.0001\n";
    gryvane::show_modis_pixel_report(report);
    pump_toolkit();
    XSync(display, False);
    pump_toolkit();
    EXPECT_EQ(text(), report);
    Dimension after = 0;
    XtVaGetValues(shell, XmNwidth, &after, nullptr);
    EXPECT_GT(after, before);
    Widget bar = nullptr;
    XtVaGetValues(XtParent(field), XmNhorizontalScrollBar, &bar, nullptr);
    ASSERT_NE(bar, nullptr);
    int minimum = 0, maximum = 0, slider = 0;
    XtVaGetValues(bar, XmNminimum, &minimum, XmNmaximum, &maximum, XmNsliderSize, &slider, nullptr);
    EXPECT_EQ(slider, maximum - minimum) << "the longest line is cut";
    // A short report later keeps the width.
    gryvane::show_modis_pixel_report("Latitude: 1 Longitude 2\n");
    pump_toolkit();
    Dimension later = 0;
    XtVaGetValues(shell, XmNwidth, &later, nullptr);
    EXPECT_EQ(later, after);
    Ze_pixelvalMODexit();
}

}  // namespace
