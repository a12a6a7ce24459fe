// The date and box labels of the real file-content window after a granule is opened.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "content/content.h"
#include "content/content_motif.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "imageview/imageview.h"
#include "modis/modis.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

#include <Xm/Xm.h>

using namespace gryvane_test;

namespace {



// Reads the widget's mapped-when-managed resource, which tells whether a label is meant to show;
// it does not ask the server. The variable must be an Xt Boolean because XtVaGetValues writes that
// type through the pointer.
bool mapped(int entry) {
    Boolean on = False;
    XtVaGetValues(file_content_widget(entry), XmNmappedWhenManaged, &on, nullptr);
    return on;
}

class GranuleLabelsX : public modis_test::GranuleTest {
protected:
    // The display must exist before the toolkit opens, and the toolkit before the windows. A
    // failed assertion here also keeps the test body from running.
    void SetUp() override {
        GranuleTest::SetUp();
        ASSERT_TRUE(require_display());
        ASSERT_TRUE(open_shared_toolkit());
        start_windows();
        NODISPLAY = 0;
    }
};

TEST_F(GranuleLabelsX, OpeningTheOneKilometreFileFillsTheLabels) {
    const std::string f = path("MOD021KM.A2004123.1234.005.2004124000000.hdf");
    Level1BOptions o;
    o.metadata = ecs_metadata("2004-05-02", "12:34:00.000000", "Night");
    write_level1b_1km(f, o);
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", f.c_str());
    ASSERT_TRUE(HDFinfo(f.c_str()));
    Hdf_load_listeOther();
    SET_content_title(f.c_str());
    pump_toolkit();
    // The window has to exist before the metadata calls below, as the label checks read its
    // widgets.
    ASSERT_TRUE(Drawing_window[SLOT_CONTENT].created);
    READ_GLOBALS(f.c_str());
    MODIS_file_set(f.c_str());
    pump_toolkit();
    // Day 123 checks the leap year: 31 + 29 + 31 + 30 = 121 days precede May 2004.
    EXPECT_EQ(label_string(file_content_widget(FC_label95)),
              "(MODIS) (\"Night\"): 2004: 5: 2 (123) 12h34  ");
    EXPECT_EQ(label_string(file_content_widget(FC_label96)),
              "(MODIS) (LINEAR) Lat(40.000,41.000) Lon(10.000,11.500)");
    EXPECT_TRUE(mapped(FC_label95));
    EXPECT_TRUE(mapped(FC_label96));
    EXPECT_TRUE(mapped(FC_label111));  // a night granule shows the night marks
    EXPECT_TRUE(mapped(FC_label109));

}

}  // namespace
