// Scaling equations offered for an entry, the choice of one, and the display preferences
// with their per-user files.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/forms.h"
#include "app/journal.h"
#include "content/content.h"
#include "fake_view.h"
#include "hdf/hdf.h"
#include "imageview/imageview.h"
#include "modis/modis.h"
#include "support/test_env.h"

#include <sys/stat.h>

#include <cstdlib>

using content_test::FakeView;

namespace {

// The order fixes the meaning of the strings built by enabled(): the first character is "y =
// a(x-b)", the third the power of ten, and the last two the reflectance and radiance entries.
const int kEntries[6] = {FC_menu4_p2_b10, FC_menu4_p2_b27, FC_menu4_p2_b28,
                         FC_menu4_p2_b29, FC_menu4_p2_b3,  FC_menu4_p2_b9};

// Calls the scaling and preference routines directly against a fake window. The calibration record
// is global, so SetUp gives it a known start: coefficients present, scaling on, mode 1 and no
// level 1B scales.
class ScalingTest : public ::testing::Test {
  protected:
    FakeView view;
    // These arrays belong to the fixture and CALIBR only points at them, so TearDown has to clear
    // the pointers before they go away.
    float offsets[2] = {0.0f, 0.0f};
    float scales[2] = {1.0f, 1.0f};
    void SetUp() override {
        std::snprintf(dirHome, sizeof dirHome, "%s", gryvane_test::home_dir().c_str());
        gryvane::set_content_view(&view);
        CALIBR.no_coefficients = 0;
        CALIBR.apply = 1;
        CALIBR.mode = 1;
        CALIBR.offsets = offsets;
        CALIBR.reflectance_scales = nullptr;
        CALIBR.radiance_scales = nullptr;
        CALIBRSCALEREF = 0;
    }
    void TearDown() override {
        CALIBR.offsets = CALIBR.reflectance_scales = CALIBR.radiance_scales = nullptr;
        gryvane::set_content_view(nullptr);
    }
    // Sensitivity of the six equation entries, in menu order.
    std::string enabled() {
        std::string s;
        for (int e : kEntries) s += view.sensitive[e] ? '1' : '0';
        return s;
    }
};

// One row holds the state before the call and the outcome. The field scaleRef is the level 1B
// choice remembered from before, and mode 0 means that no equation is chosen.
struct OfferCase {
    int type;
    bool offsetTable, firstOffsetZero, reflectance, radiance;
    int scaleRef;
    const char *enabled;
    int chosen;
    int mode;
};

// The attribute type and the tables present decide what is offered. For type 2 the remembered
// choice counts only if its table exists: 3 chooses radiance when both tables are there, but
// nothing when only reflectance is.
TEST_F(ScalingTest, EquationsOfferedAndChosenByAttributeType) {
    const OfferCase cases[] = {
        {1, true, false, false, false, 0, "111100", FC_menu4_p2_b10, 1},
        {4, true, false, false, false, 0, "010000", FC_menu4_p2_b27, 4},
        // A scale without an offset offers "y = ax", not "y = ax+b".
        {4, true, true, false, false, 0, "000100", FC_menu4_p2_b29, 7},
        {5, true, false, false, false, 0, "001000", FC_menu4_p2_b28, 5},
        {2, false, false, true, true, 3, "000011", FC_menu4_p2_b9, 3},
        {2, false, false, true, true, 2, "000011", FC_menu4_p2_b3, 2},
        {2, false, false, true, false, 3, "000010", FC_menu4_p1_b9, 0},
        {2, false, false, false, true, 0, "000001", FC_menu4_p1_b9, 0},
    };
    for (const auto &c : cases) {
        // The traced number joins type and remembered choice, so 203 means type 2 with choice 3.
        SCOPED_TRACE(c.type * 100 + c.scaleRef);
        view.sensitive.clear();
        CALIBR.attribute_type = c.type;
        CALIBR.apply = 1;
        // No row expects 9, so a mode that the call failed to set would be noticed.
        CALIBR.mode = 9;
        CALIBR.offsets = c.offsetTable ? offsets : nullptr;
        // For type 4 a table whose first offset is 0 counts as having no offset, which turns "y =
        // ax+b" into "y = ax" and mode 4 into mode 7.
        offsets[0] = c.firstOffsetZero ? 0.0f : 2.5f;
        CALIBR.reflectance_scales = c.reflectance ? scales : nullptr;
        CALIBR.radiance_scales = c.radiance ? scales : nullptr;
        CALIBRSCALEREF = c.scaleRef;
        set_up_calib_togles();
        EXPECT_TRUE(view.mapped[FC_menu8]);
        EXPECT_EQ(enabled(), c.enabled);
        EXPECT_EQ(view.history[FC_menu8], c.chosen);
        EXPECT_EQ(CALIBR.mode, c.mode);
        // Scaling starts switched on, so the last two rows show that it is turned off when nothing
        // can be chosen.
        EXPECT_EQ(CALIBR.apply, c.mode != 0 ? 1 : 0);
        EXPECT_EQ(view.labels[FC_menu4_p2_b10], "y = a(x-b)                 ");
    }
}

TEST_F(ScalingTest, PowerOfTenLabelFollowsTheOffsetTable) {
    CALIBR.attribute_type = 5;
    CALIBR.offsets = nullptr;
    set_up_calib_togles();
    EXPECT_EQ(view.labels[FC_menu4_p2_b28], "y = 10 ** ax         ");
    // Both offsets in this table are 0, yet the label now mentions b. The label depends on whether
    // the table is there, not on its values.
    CALIBR.offsets = offsets;
    set_up_calib_togles();
    EXPECT_EQ(view.labels[FC_menu4_p2_b28], "y = 10 ** (a * x + b)");
}

TEST_F(ScalingTest, NoCalibrationHidesTheMenuAndOffFlagChoosesNone) {
    CALIBR.no_coefficients = 1;
    set_up_calib_togles();
    EXPECT_FALSE(view.mapped[FC_menu8]);
    CALIBR.no_coefficients = 0;
    CALIBR.attribute_type = 1;
    // The switch outweighs the mode: mode 1 would fit type 1, but with scaling off the "none"
    // entry is shown and the mode drops to 0.
    CALIBR.apply = 0;
    CALIBR.mode = 1;
    set_up_calib_togles();
    EXPECT_EQ(view.history[FC_menu8], FC_menu4_p1_b9);
    EXPECT_EQ(CALIBR.mode, 0);
    // A hidden window is not touched.
    view.isShown = false;
    view.history.clear();
    set_up_calib_togles();
    EXPECT_TRUE(view.history.empty());
}

TEST_F(ScalingTest, ChoosingAnEquationCarriesTheLevel1BChoice) {
    CALIBR.attribute_type = 2;
    CALIBR.reflectance_scales = scales;
    CALIBR.radiance_scales = scales;
    // Stores the mode, and as 3 is a level 1B choice it is also remembered in CALIBRSCALEREF for
    // later bands.
    Plot_modislevel2b(3);
    EXPECT_EQ(CALIBR.apply, 1);
    EXPECT_EQ(CALIBR.mode, 3);
    EXPECT_EQ(CALIBRSCALEREF, 3);
    // The next band comes up with the radiance entry chosen.
    set_up_calib_togles();
    EXPECT_EQ(view.history[FC_menu8], FC_menu4_p2_b9);
    // 7 is not a level 1B equation, so the remembered radiance choice must survive it.
    Plot_modislevel2b(7);
    EXPECT_EQ(CALIBRSCALEREF, 3);
    Plot_modislevel2b(0);
    EXPECT_EQ(CALIBR.apply, 0);
    EXPECT_EQ(CALIBR.mode, 0);
}

std::string settings_file(const char *name) {
    return gryvane_test::home_dir() + "/.Gryvane/" + name;
}

TEST_F(ScalingTest, BrightnessIsSavedReadBackAndPositionsTheMenu) {
    // The directory has to exist beforehand, as Brightness does not create it and would write
    // nothing.
    gryvane_test::make_dirs(gryvane_test::home_dir() + "/.Gryvane");
    Brightness(20.0);
    EXPECT_EQ(gryvane_test::read_file(settings_file("Brightness")), "20.00\n");
    // Cleared so that the 20 checked below can only have come from the file.
    MISC_OPTIONS.brightness = 0.0f;
    load_brightness();
    EXPECT_FLOAT_EQ(MISC_OPTIONS.brightness, 20.0f);
    const struct {
        float stored;
        int entry;
    } cases[] = {{-80, FC_menu4_p3_b9}, {0, FC_menu4_p3_b13}, {20, FC_menu4_p3_b15},
                 {80, FC_menu4_p3_b19}, {12.5f, FC_menu4_p3_b13}, {10.9f, FC_menu4_p3_b14}};
    // The stored value is cut to a whole number before a menu entry is looked up: 10.9 finds the
    // entry of 10. 12.5 becomes 12, which has no entry, so the one for 0 is shown.
    for (const auto &c : cases) {
        MISC_OPTIONS.brightness = c.stored;
        set_menu10();
        EXPECT_EQ(view.history[FC_menu10], c.entry) << c.stored;
    }
    // Positioning the menu only reads the value; the fraction is neither rounded nor lost.
    EXPECT_FLOAT_EQ(MISC_OPTIONS.brightness, 10.9f);
}

TEST_F(ScalingTest, BrightnessFileOutsideAPercentageIsNotLoaded) {
    gryvane_test::make_dirs(gryvane_test::home_dir() + "/.Gryvane");
    // Huge, non-finite, out-of-range and unreadable contents are all passed over. The value held
    // before stays at 40, and the menu goes on showing its entry.
    for (const char *text : {"1e30\n", "-1e30\n", "nan\n", "inf\n", "250\n", "x\n"}) {
        gryvane_test::write_file(settings_file("Brightness"), text);
        MISC_OPTIONS.brightness = 40.0f;
        load_brightness();
        EXPECT_FLOAT_EQ(MISC_OPTIONS.brightness, 40.0f) << text;
        set_menu10();
        EXPECT_EQ(view.history[FC_menu10], FC_menu4_p3_b16) << text;
    }
    // The lower limit itself is still accepted.
    gryvane_test::write_file(settings_file("Brightness"), "-100.00\n");
    load_brightness();
    EXPECT_FLOAT_EQ(MISC_OPTIONS.brightness, -100.0f);
}

// Follows Brightness through a missing directory, a hidden window and then each of the six window
// types.
TEST_F(ScalingTest, BrightnessRebuildsAShownModisWindowByItsType) {
    gryvane::clear_noted_calls();
    Brightness(-10.0);  // no settings directory: nothing written, value kept
    EXPECT_FALSE(gryvane_test::file_exists(settings_file("Brightness")));
    EXPECT_FLOAT_EQ(MISC_OPTIONS.brightness, -10.0f);
    // The MODIS window is not shown yet, so changing the brightness must not rebuild anything.
    EXPECT_TRUE(gryvane::noted_calls().empty());
    Drawing_window[SLOT_MODIS].shown = 1;
    // The derived-product windows are still recorded; the composite is rebuilt from its
    // kept planes (restored into the plane store) and a one-plane image from kept values.
    const char *expected[6] = {"", "", "HDF_MODIS_thermal_createdoit",
                               "HDF_MODIS_THERMAL_createdoit", "HDF_MODIS_ICEWATER_createdoit",
                               "HDF_MODIS_NDVI_createdoit"};
    setup_WINDOWKEEPTRACK(3, 2, 22, 2);
    // Six values for a kept plane of 3 by 2, which the composite is rebuilt from.
    WINDOWKEEPTRACK.red = static_cast<int16_t *>(std::calloc(6, sizeof(int16_t)));
    // Zeroed so that the width of 3 seen after the loop proves the plane was stored again.
    AUTOCOLORSTR.width = 0;
    for (int type = 0; type < 6; ++type) {
        gryvane::clear_noted_calls();
        MAINWINDOWTYPE = type;
        Brightness(40.0);
        // Types 0 and 1 leave no noted call, as they are rebuilt directly. Their effect is checked
        // through AUTOCOLORSTR after the loop.
        if (!*expected[type]) {
            EXPECT_TRUE(gryvane::noted_calls().empty());
            continue;
        }
        ASSERT_EQ(gryvane::noted_calls().size(), 1u);
        EXPECT_EQ(gryvane::noted_calls()[0], expected[type]);
    }
    EXPECT_EQ(AUTOCOLORSTR.width, 3) << "the kept red plane was stored again";
    // The kept planes and the shown flag are global, so both are reset for the tests that follow.
    setup_WINDOWKEEPTRACK(0, 0, 0, 0);
    Drawing_window[SLOT_MODIS].shown = 0;
}

TEST_F(ScalingTest, PixelInterpolationToggleIsSavedAndShownOnlyWithLatLon) {
    gryvane_test::make_dirs(gryvane_test::home_dir() + "/.Gryvane");
    // The routine reads the toggle from the window, so the toggle is set first, as a click would
    // do.
    view.toggles[FC_toggleButton71] = true;
    set_pixel_interpolation();
    EXPECT_EQ(BILINPIXEL.bilinear, 1);
    EXPECT_EQ(gryvane_test::read_file(settings_file("PixelInterpolation")), "1\n");
    BILINPIXEL.bilinear = 0;
    load_pixelinterpolation();
    EXPECT_EQ(BILINPIXEL.bilinear, 1);

    struct {
        int productType, gridCount;
        bool mapped;
        int bilinear;
    } cases[] = {{-1, 0, false, 0}, {-1, 2, true, 1}, {98, 2, false, 0}, {9, 2, false, 0},
                 {20, 2, false, 0}};
    // The toggle appears only for product type -1 with at least one grid or swath. In the other
    // rows it is hidden and interpolation is forced to 0, and the second row shows that it comes
    // back to 1 when the toggle returns.
    for (const auto &c : cases) {
        ATMCOR.productType = c.productType;
        GRID_SWATH_NB = c.gridCount;
        set_BILINTOGGLE();
        EXPECT_EQ(view.mapped[FC_toggleButton71], c.mapped) << c.productType << " " << c.gridCount;
        EXPECT_EQ(BILINPIXEL.bilinear, c.bilinear);
    }
    GRID_SWATH_NB = 0;
    ATMCOR.productType = 0;
}

// Each routine copies its toggle into a global flag. Both states are tried, so a flag that already
// had the right value cannot hide a routine that does nothing.
TEST_F(ScalingTest, MaskAndAttributeToggles) {
    view.toggles[FC_toggleButton1] = false;
    Ze_maskdetection();
    EXPECT_EQ(CONVERT.mask_detection, 0);
    view.toggles[FC_toggleButton1] = true;
    Ze_maskdetection();
    EXPECT_EQ(CONVERT.mask_detection, 1);
    view.toggles[FC_toggleButton31] = true;
    Unset_attrib_detection();
    EXPECT_EQ(UNSETATTRIB, 1);
    view.toggles[FC_toggleButton31] = false;
    Unset_attrib_detection();
    EXPECT_EQ(UNSETATTRIB, 0);
}

}  // namespace
