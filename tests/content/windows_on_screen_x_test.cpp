// "Show SDS as an image" clicked as a person does, on a display of the test's own: the
// image window and its stretch dialog open inside the screen and neither hides the other.
#include <gtest/gtest.h>
#include <hdf/mfhdf.h>

#include <memory>
#include <string>
#include <vector>

#include "app/forms.h"
#include "content/content.h"
#include "content/content_fixture.h"
#include "content/content_motif.h"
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
