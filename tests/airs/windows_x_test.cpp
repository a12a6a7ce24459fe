// The AIRS windows on a display of their own: "Show SDS as an image" on a radiance cube
// opens the mosaic and the zoom window; a click on a mosaic cell picks its channel; a
// click in the zoom image reads a footprint out; "Close" frees the cube.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <Xm/Xm.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "airs/airs.h"
#include "airs/airs_forms.h"
#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "content/content.h"
#include "content/content_fixture.h"
#include "content/content_motif.h"
#include "hdf/hdf.h"
#include "plot/plot.h"
#include "support/airs_fixtures.h"
#include "support/motif_readback.h"
#include "support/test_env.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

using namespace gryvane_test;

namespace {

// Dispatches pending events and runs the main loop's checks on each, until `quiet`
// rounds in a row bring nothing.
void run_events(int quiet = 5) {
    int idle = 0;
    while (idle < quiet) {
        XSync(display, False);
        if (!XtAppPending(UxAppContext)) {
            ++idle;
            usleep(20000);
            continue;
        }
        idle = 0;
        XEvent ev;
        XtAppNextEvent(UxAppContext, &ev);
        XtDispatchEvent(&ev);
        gryvane::after_event(&ev, gryvane::default_event_loop_steps());
    }
}

void click_in(Window window, int x, int y) {
    Window child;
    int rx = 0, ry = 0;
    XTranslateCoordinates(display, window, RootWindow(display, screen), x, y, &rx, &ry, &child);
    xtest_click(display, rx, ry);
    run_events();
}

std::string zoom_label(const char *name) { return label_of(gryvane::airs_zoom_widget(name)); }

class AirsWindowsX : public ::testing::Test {
  protected:
    std::unique_ptr<XvfbServer> server_;
    void SetUp() override {
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        start_windows();
        gryvane::airs_reset();
    }
    void TearDown() override { gryvane::airs_reset(); }
};

TEST_F(AirsWindowsX, ShowPickReadOutAndClose) {
    const std::string path = write_airs_granule(work_dir());
    open_content_file(path);
    select_content_line(1);
    ASSERT_STREQ(HDFitems[HDFFILE.current], "radiances");
    ASSERT_EQ(AIRS.cube_kind, 1);
    ASSERT_LT(INDEX.dimIndex[2], 0);
    XtCallCallbacks(file_content_widget(FC_pushButton3), XmNactivateCallback, nullptr);
    run_events();

    ASSERT_TRUE(Drawing_window[SLOT_AIRS].shown);
    EXPECT_EQ(title_of(HDF_AIRS_image_shell), "(AIRS) SDS Radiances (All bands Mosaic)");
    Dimension w = 0, h = 0;
    XtVaGetValues(HDF_AIRS_image_shell, XmNwidth, &w, XmNheight, &h, nullptr);
    EXPECT_EQ(w, 516);
    EXPECT_EQ(h, 803);
    ASSERT_NE(AIRS.cube, nullptr);
    ASSERT_NE(AIRS.mosaic_pixmap, 0u);
    EXPECT_EQ(AIRS.mosaic_pixmap_width, 50 * AIRS.cell_width);
    EXPECT_EQ(CURVE_PARAM[5].lineType, 0);
    ASSERT_TRUE(Drawing_window[SLOT_AIRS_ZOOM].shown);
    ASSERT_NE(AIRS.zoom_pixmap, 0u);
    EXPECT_EQ(AIRS.channel, 0);
    EXPECT_EQ(zoom_label("label132"), "band:    1: 649.548 cm-1");

    // The zoom image's colour bar runs from table entry 255 at the top toward 0.
    XImage *img = XGetImage(display, AIRS.zoom_pixmap, 0, 0, unsigned(AIRS.zoom_pixmap_width),
                            unsigned(AIRS.zoom_pixmap_height), AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    const int barX = AIRS.zoom_pixmap_width - 1;
    EXPECT_NE(XGetPixel(img, barX, 0), XGetPixel(img, barX, AIRS.zoom_pixmap_height - 1));
    XDestroyImage(img);

    // A click on the cell of channel index 57 (row 1, column 7) picks it.
    // The zoom window opened last and covers part of the mosaic.
    XRaiseWindow(display, XtWindow(HDF_AIRS_image_shell));
    run_events();
    const int cw = AIRS.cell_width, ch = AIRS.cell_height;
    click_in(AIRS.mosaic_window, 7 * cw + cw / 2, 35 + ch + ch / 2);
    EXPECT_EQ(AIRS.channel, 57);
    EXPECT_EQ(AIRS.cell_row, 1);
    EXPECT_EQ(AIRS.cell_column, 7);
    EXPECT_EQ(zoom_label("label132"), "band:   58: 663.440 cm-1");
    EXPECT_EQ(label_of(gryvane::airs_mosaic_widget("label133")),
              "band:   58 of 2378 (663.440 cm-1)" + std::string(39, ' '));
    // Beyond the last channel nothing changes.
    click_in(AIRS.mosaic_window, 45 * cw + 1, 35 + 47 * ch + 1);
    EXPECT_EQ(AIRS.channel, 57);

    // A click on footprint (1, 2) of the zoom image reads it out.
    XRaiseWindow(display, XtWindow(XtParent(Drawing_window[SLOT_AIRS_ZOOM].widget)));
    run_events();
    const int zx = int(1 / AIRS.zoom_scale_x), zy = int(2 / AIRS.zoom_scale_y);
    click_in(AIRS.zoom_window, zx, zy);
    EXPECT_EQ(zoom_label("label134"), "y=2 x=1");
    EXPECT_NE(zoom_label("label140").find("(262.00 K)"), std::string::npos);
    char position[64];
    std::snprintf(position, sizeof position, "lat=%.3f lon=%.3f", airs_fixture_latitude(1, 2),
                  airs_fixture_longitude(1, 2));
    EXPECT_EQ(zoom_label("label138"), position);

    // Clicks just inside each edge of drawn cells name the footprint drawn there, counted
    // from the picture's own colour changes (each footprint has a temperature of its own),
    // and print its stored temperature. Half a cell off, those by the left and top edges
    // once named the previous footprint.
    {
        XImage *shot = XGetImage(display, AIRS.zoom_pixmap, 0, 0, unsigned(AIRS.zoom_pixmap_width),
                                 unsigned(AIRS.zoom_pixmap_height), AllPlanes, ZPixmap);
        ASSERT_NE(shot, nullptr);
        const int imageWidth = int(AIRS_FIXTURE_COLUMNS / AIRS.zoom_scale_x);
        // Cell edges along a row and down a column: where the colour changes.
        auto edges = [&](bool along, int at, int length) {
            std::vector<int> e{0};
            for (int k = 1; k < length; ++k) {
                const int x0 = along ? k - 1 : at, y0 = along ? at : k - 1;
                const int x1 = along ? k : at, y1 = along ? at : k;
                if (XGetPixel(shot, x0, y0) != XGetPixel(shot, x1, y1)) e.push_back(k);
            }
            e.push_back(length);
            return e;
        };
        const std::vector<int> columns = edges(true, 3, imageWidth);
        const std::vector<int> rows = edges(false, 3, AIRS.zoom_pixmap_height);
        XDestroyImage(shot);
        // (Past the last footprint's cell a strip samples beyond the granule: missing.)
        ASSERT_GE(columns.size(), size_t(AIRS_FIXTURE_COLUMNS) + 1);
        ASSERT_GE(rows.size(), size_t(AIRS_FIXTURE_ROWS) + 1);
        for (int cx = 0; cx < AIRS_FIXTURE_COLUMNS; ++cx)
            for (int cy = 0; cy < AIRS_FIXTURE_ROWS; cy += 2) {
                if (cx == 3 && cy == 5) continue;  // missing everywhere
                const int px[] = {columns[size_t(cx)] + 1, columns[size_t(cx) + 1] - 2};
                const int py[] = {rows[size_t(cy)] + 1, rows[size_t(cy) + 1] - 2};
                for (int k = 0; k < 2; ++k) {
                    click_in(AIRS.zoom_window, px[k], py[k]);
                    char named[32], kelvin[32];
                    std::snprintf(named, sizeof named, "y=%d x=%d", cy, cx);
                    std::snprintf(kelvin, sizeof kelvin, "(%.2f K)", airs_fixture_temperature(cx, cy));
                    EXPECT_EQ(zoom_label("label134"), named) << "click at " << px[k] << "," << py[k];
                    EXPECT_NE(zoom_label("label140").find(kelvin), std::string::npos)
                        << zoom_label("label140") << " at " << px[k] << "," << py[k];
                }
            }
    }

    // "Close" hides both windows and frees the cube.
    XtCallCallbacks(gryvane::airs_mosaic_widget("menu1_p1_b17"), XmNactivateCallback, nullptr);
    run_events();
    EXPECT_FALSE(Drawing_window[SLOT_AIRS].shown);
    EXPECT_FALSE(Drawing_window[SLOT_AIRS_ZOOM].shown);
    EXPECT_EQ(AIRS.cube, nullptr);
    EXPECT_EQ(AIRS.mosaic_pixmap, 0u);
    EXPECT_EQ(AIRS.zoom_pixmap, 0u);
}

}  // namespace
