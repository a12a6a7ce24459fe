// "Show SDS as an image" clicked as a person does, on a display of the test's own: the
// image window and its stretch dialog open inside the screen and neither hides the other.
#include <gtest/gtest.h>
#include <hdf/mfhdf.h>

#include <Xm/Xm.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/app.h"
#include "app/forms.h"
#include "content/content.h"
#include "content/content_fixture.h"
#include "content/content_motif.h"
#include "plot/plot.h"
#include "plot/xplot.h"
#include "support/hdf_fixtures.h"
#include "support/on_screen.h"
#include "support/test_env.h"
#include "support/xvfb.h"

using namespace gryvane_test;

namespace {

class WindowsOnScreenX : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        start_windows();
    }
    std::unique_ptr<XvfbServer> server_;
};

}  // namespace

TEST_F(WindowsOnScreenX, ShowSdsAsAnImageOpensBothWindowsInsideTheScreen) {
    const std::string path = work_dir() + "/ramp.hdf";
    std::vector<uint16_t> plane(200 * 300);
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 300; ++c) plane[size_t(r) * 300 + c] = uint16_t(100 + r + c);
    HdfDataSet ramp = data_set("ramp", DFNT_UINT16, {200, 300});
    ramp.values = bytes_of(plane);
    write_sds_file(path, {ramp});
    open_content_file(path);
    select_content_line(1);
    EXPECT_EQ(hidden_reason(file_content_widget(FC_pushButton3)), "");
    click_widget(file_content_widget(FC_pushButton3));  // "Show SDS as an image"
    ASSERT_TRUE(Drawing_window[SLOT_IMAGE].shown);
    ASSERT_TRUE(Drawing_window[SLOT_STRETCH].shown);
    EXPECT_EQ(hidden_reason(XtNameToWidget(Drawing_window[SLOT_IMAGE].widget, "*drawingArea1")),
              "");
    EXPECT_EQ(hidden_reason(Drawing_window[SLOT_STRETCH].widget), "");
    EXPECT_GT(ink_pixels(XtNameToWidget(Drawing_window[SLOT_IMAGE].widget, "*drawingArea1")),
              1000);
}

// Values near -2.1e9 leave a factor of 10^6 out of the tick labels: the Y title with that
// factor stands left of the labels, inside the plot window the button opens.
TEST_F(WindowsOnScreenX, ShowSdsAsAPlotDrawsTheYTitleLeftOfTheLabels) {
    const std::string path = work_dir() + "/big.hdf";
    std::vector<int32_t> v(40);
    for (int i = 0; i < 40; ++i) v[size_t(i)] = -2100000000 + i * 1000000;
    HdfDataSet big = data_set("big", DFNT_INT32, {40});
    big.values = bytes_of(v);
    write_sds_file(path, {big});
    init_plot_routines();
    open_content_file(path);
    select_content_line(1);
    click_widget(file_content_widget(FC_pushButton6));  // "Show SDS as a plot"
    ASSERT_EQ(get_plotwin_no(1), 1);
    Widget area = mainplotwindow[1].drawing;
    ASSERT_NE(area, nullptr);
    // The index dialog opens beside it; a person brings the plot to the front.
    XRaiseWindow(XtDisplay(area), XtWindow(XtParent(mainplotwindow[1].form)));
    for (int quiet = 0; quiet < 5;) {
        XSync(XtDisplay(area), False);
        if (XtAppPending(XtWidgetToApplicationContext(area))) {
            XtAppProcessEvent(XtWidgetToApplicationContext(area), XtIMAll);
            quiet = 0;
        } else {
            ++quiet;
            usleep(20000);
        }
    }
    EXPECT_EQ(hidden_reason(area), "");
    // The labels nearly fill the margin: the upright title keeps to the window's left
    // edge, its ink in the first columns up and down the middle.
    Dimension h = 0;
    XtVaGetValues(area, XmNheight, &h, nullptr);
    EXPECT_GT(ink_pixels(area, 0, h / 3, 14, h / 3), 3);
}
