// The colour-scale legend dialog on real Motif widgets: its record, shown and hidden by
// the export option, its buttons and colour entries bound to the legend operations.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "overlay/legend.h"
#include "overlay/overlay.h"
#include "support/motif_readback.h"
#include "support/test_env.h"
#include "support/xvfb.h"

#include <Xm/RowColumn.h>
#include <algorithm>
#include <cstring>
#include <string>

using namespace gryvane_test;

namespace {

class LegendDialogX : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        start_windows();
        init_colorscale_structure();
        HDFFILE.current = -1;
        for (int i = 0; i < 256; i++)
            COLORMAP.lutRed[i] = COLORMAP.lutGreen[i] = COLORMAP.lutBlue[i] = uint16_t(i);
    }
    static Widget *record() { return static_cast<Widget *>(gryvane::slot_record(SLOT_COLORSCALE)); }
    static Widget slot(int i) { return record()[i]; }
    static void press(int i) {
        XtCallCallbacks(slot(i), XmNactivateCallback, nullptr);
        pump_toolkit();
    }
    static bool viewable(Widget w) {
        XSync(display, False);
        XWindowAttributes a;
        return w && XtIsRealized(w) && XGetWindowAttributes(display, XtWindow(w), &a) &&
               a.map_state == IsViewable;
    }
    std::unique_ptr<XvfbServer> server_;
};

TEST_F(LegendDialogX, ShownByTheOptionAndBoundToTheLegend) {
    HDF_addcolorscale(1);
    pump_toolkit();
    ASSERT_EQ(Drawing_window[SLOT_COLORSCALE].shown, 1);
    Widget top = Drawing_window[SLOT_COLORSCALE].widget;
    EXPECT_EQ(title_of(XtParent(top)), "HDF_color_scale_label");
    EXPECT_TRUE(viewable(top));
    const char *names[32] = {
        "HDF_color_scale_label", "pushButton140", "pushButton141", "text206", "text207",
        "label313", "label314", "label306", "scrolledWindow25", "scrolledText18", "menu6_p9",
        "menu6_p1_b78", "menu6_p1_b79", "menu6_p1_b80", "menu6_p6_b1", "menu6_p1_b81",
        "menu6_p1_b82", "menu6_p1_b83", "menu6_p1_b84", "menu6_p1_b85", "menu6_p1_b86",
        "menu6_p1_b87", "menu6_p1_b88", "menu6_p1_b89", "menu6_p1_b90", "menu48", "label310",
        "toggleButton54", "label311", "pushButton148", "toggleButton58", "pushButton46"};
    for (int i = 0; i < 32; ++i) EXPECT_STREQ(XtName(slot(i)), names[i]) << i;
    EXPECT_EQ(label_of(slot(11)), "Red           ");

    // "Compute new label list": the six default labels of the legend's range.
    press(31);
    const std::string list = gryvane::text_of(slot(9));
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 6) << list;
    EXPECT_EQ(COLORSCALE[0].label_count, 6);

    // A colour entry sets the tick colour; a code without an entry leaves the menu.
    press(20);  // "Coral"
    EXPECT_EQ(COLORSCALE[0].tick_color, 11);
    Set_colorflagmenu48(14);
    Widget shown = nullptr;
    XtVaGetValues(slot(25), XmNmenuHistory, &shown, nullptr);
    EXPECT_EQ(shown, slot(23));
    Set_colorflagmenu48(7);
    XtVaGetValues(slot(25), XmNmenuHistory, &shown, nullptr);
    EXPECT_EQ(shown, slot(23));

    // "Create scale" without a data set says so and leaves the legend off.
    press(1);
    ASSERT_TRUE(Drawing_window[SLOT_MESSAGE].shown);
    EXPECT_EQ(label_string(XtNameToWidget(Drawing_window[SLOT_MESSAGE].widget, "label153")),
              "Select a SDS  first!!");
    EXPECT_EQ(COLORSCALE[0].on, 0);

    // Switched off: hidden and the legend off; on again: the same dialog.
    COLORSCALE[0].on = 1;
    HDF_addcolorscale(0);
    pump_toolkit();
    EXPECT_EQ(Drawing_window[SLOT_COLORSCALE].shown, 0);
    EXPECT_EQ(COLORSCALE[0].on, 0);
    EXPECT_FALSE(viewable(top));
    HDF_addcolorscale(1);
    pump_toolkit();
    EXPECT_EQ(Drawing_window[SLOT_COLORSCALE].widget, top);
    EXPECT_TRUE(viewable(top));

    // "Close" hides it; destroying it clears the slot.
    press(2);
    EXPECT_EQ(Drawing_window[SLOT_COLORSCALE].shown, 0);
    XtDestroyWidget(XtParent(top));
    pump_toolkit();
    EXPECT_EQ(Drawing_window[SLOT_COLORSCALE].created, 0);
}

}  // namespace
