// The quick-send page of the real Export Data form on an X server of its own: the page
// laid out for raw data, the placement grid drawn and picked with a pointer click, and a
// send into the picked cell.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "support/hook_recorder.h"
#include "support/motif_readback.h"
#include "support/xvfb.h"
#include "support/xwindows.h"
#include "workspace/HDF_Export_Data.h"
#include "workspace/quick_send.h"
#include "workspace/workspace.h"

#include <X11/Xutil.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace gryvane_test;

namespace {

Widget ed(int entry) { return gryvane::export_data_widget(entry); }

// Dispatches pending events, each also offered to the grid's per-event check.
void settle() {
    for (int round = 0; round < 3; round++) {
        XSync(display, False);
        while (XtAppPending(UxAppContext)) {
            XEvent event;
            XtAppNextEvent(UxAppContext, &event);
            XtDispatchEvent(&event);
            HDF_sendzelexpose(&event);
        }
    }
}

class QuickSendX : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        start_windows();
        NODISPLAY = 0;
        workspace::quicksend::reset_state();
        gryvane::bind_export_panel_view();
        // A shown 300 x 200 raster.
        IMAGE = {};
        IMAGE.width = 300, IMAGE.height = 200, IMAGE.bytesPerValue = 1, IMAGE.numberType = 21;
        IMAGE.data = std::calloc(300 * 200, 1);
        for (int i = 0; i < 300 * 200; i++) static_cast<unsigned char *>(IMAGE.data)[i] = i % 7;
        FROMIMAGE = 1;
    }
    void TearDown() override {
        std::free(IMAGE.data);
        IMAGE = {};
        FROMIMAGE = 0;
        workspace::quicksend::reset_state();
        set_export_panel_view(nullptr);
    }
    // The grid's pixel at (x, y) of the drawing area.
    unsigned long grid_pixel(int x, int y) {
        XImage *image = XGetImage(display, XtWindow(ed(ED_drawingArea20)), x, y, 1, 1, AllPlanes,
                                  ZPixmap);
        if (!image) return ~0ul;
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return p;
    }
    std::unique_ptr<XvfbServer> server_;
};

TEST_F(QuickSendX, GridIsDrawnPickedAndUsedForTheSend) {
    HookRecorder hooks;
    WHATTOSEND = 0;
    HDF_Sendto();
    settle();
    ASSERT_TRUE(Drawing_window[SLOT_EXPORT].shown);
    EXPECT_EQ(label_of(ed(ED_label94)), "     (SEND RAW DATA)  ");
    EXPECT_EQ(label_of(ed(ED_label91)), "width :300");
    EXPECT_EQ(text_of(ed(ED_text124)) + " " + text_of(ed(ED_text125)) + " " +
                  text_of(ed(ED_text126)) + " " + text_of(ed(ED_text127)),
              "0 0 300 200");
    EXPECT_FALSE(XtIsSensitive(ed(ED_menu1_p54_b7)));

    XtCallCallbacks(ed(ED_menu1_p1_b73), XmNactivateCallback, nullptr);  // "Grid position"
    settle();
    EXPECT_TRUE(is_mapped(ed(ED_drawingArea20)));
    Dimension w = 0, h = 0;
    XtVaGetValues(ed(ED_drawingArea20), XmNwidth, &w, XmNheight, &h, nullptr);
    const float s = std::min(w / 1024.0f, h / 1024.0f);
    const int quarter = int(256 * s), threeQuarters = int(768 * s);
    const unsigned long line = graphic_colors[0].pixel;
    // Cell 0 is selected: its diagonals cross at its centre; cell 3 has none yet.
    EXPECT_EQ(grid_pixel(quarter, quarter), line);
    EXPECT_NE(grid_pixel(threeQuarters, threeQuarters), line);

    // A click in the middle of cell 3 selects it.
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, XtWindow(ed(ED_drawingArea20)), DefaultRootWindow(display),
                          threeQuarters, threeQuarters, &rootX, &rootY, &child);
    xtest_click(display, rootX, rootY);
    settle();
    EXPECT_EQ(Send.cell, 3);
    EXPECT_EQ(grid_pixel(threeQuarters, threeQuarters), line);
    EXPECT_NE(grid_pixel(quarter, quarter), line);
    // A click outside every cell changes nothing.
    XTranslateCoordinates(display, XtWindow(ed(ED_drawingArea20)), DefaultRootWindow(display),
                          w - 2, h - 2, &rootX, &rootY, &child);
    if (w - 2 > int(1024 * s) + 1 || h - 2 > int(1024 * s) + 1) {
        xtest_click(display, rootX, rootY);
        settle();
        EXPECT_EQ(Send.cell, 3);
    }

    // The raster goes to plane 1 in cell 3, anchored at its corner.
    XtCallCallbacks(ed(ED_pushButton147), XmNactivateCallback, nullptr);
    settle();
    const auto images = hooks.of("drop_image_to_zelmar");
    ASSERT_EQ(images.size(), 1u);
    const auto &args = hooks.calls.back().second;
    EXPECT_EQ(args[0] + " " + args[1] + " " + args[2] + " " + args[3] + " " + args[4],
              "1 512 512 512 512");
    EXPECT_EQ(text_of(ed(ED_text124)) + " " + text_of(ed(ED_text125)), "512 512");
    EXPECT_EQ(text_of(ed(ED_text214)), "1");

    XtCallCallbacks(ed(ED_pushButton146), XmNactivateCallback, nullptr);  // "Close"
    settle();
    EXPECT_EQ(WHATTOSEND, -1);
    EXPECT_FALSE(Drawing_window[SLOT_EXPORT].shown);
}

}  // namespace
