// The option helpers of the image commands: RGB mode and ranges, display range, scaling,
// the thermal-band test, the cleared strings and the composite type.
#include "batch_fixture.h"

#include "airs/airs.h"
#include "hdf/calibration.h"
#include "imageview/conversion.h"
#include "modis/modis.h"
#include "userrgb/userrgb.h"

using namespace gryvane_test;

namespace {

// Fixture that keeps copies of the program-wide option structures before a test changes them and
// puts them back afterwards. The helpers under test take no arguments and return their results
// mostly through these globals, so a test first seeds the globals, then calls a helper, then reads
// them again.
class OptionHelpers : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        rgb_ = RGBSHIFT;
        auto_ = AUTOCOLORSTR;
        misc_ = MISC_OPTIONS;
        convert_ = CONVERT;
        current_ = HDFFILE.current;
        line0_ = HDFFILE.line[0];
        // Parks the program's own line in line0_ and leaves null here, so whatever select() or
        // TearDown() later frees at this place is null or a copy made by select().
        HDFFILE.line[0] = nullptr;
        product_ = ATMCOR.productType;
        ATMCOR.productType = 0;
        type_ = MAINWINDOWTYPE;
        user_ = MAINUSERWINDOW[0];
        dayNight_ = GEOMETRY.dayNight;
        calibr_ = {CALIBR.apply, CALIBR.mode, CALIBR.use_attribute_type};
        // The range tests compare against RGBSHIFT_START, so the ranges must begin equal to it.
        RGBSHIFT = RGBSHIFT_START;
        URGBWIND = 0;
    }
    void TearDown() override {
        // Must come before line0_ is put back: in the other order the program's own line would be
        // freed and the test's copy leaked. A test that never called select() frees null, which
        // does nothing.
        free(HDFFILE.line[0]);
        HDFFILE.line[0] = line0_;
        HDFFILE.current = current_;
        RGBSHIFT = rgb_;
        AUTOCOLORSTR = auto_;
        MISC_OPTIONS = misc_;
        CONVERT = convert_;
        ATMCOR.productType = product_;
        MAINWINDOWTYPE = type_;
        MAINUSERWINDOW[0] = user_;
        GEOMETRY.dayNight = dayNight_;
        CALIBR.apply = calibr_[0];
        CALIBR.mode = calibr_[1];
        CALIBR.use_attribute_type = calibr_[2];
        // No copy of UserRGB is kept in the fixture, although SET_ENHANCE_VALUE changes its linear
        // flag, so it is initialised anew instead.
        init_user_rgb_structures();
        BatchTest::TearDown();
    }
    // Makes the content-list entry 0 the selected data set with this name.
    void select(const char *name) {
        free(HDFFILE.line[0]);
        // The name follows a dimension prefix, as in "(10 x 20) Band", so a helper that looks at
        // the data set name has to get past the prefix. The copy comes from strdup because it is
        // released with free().
        HDFFILE.line[0] = strdup((std::string("(10 x 20) ") + name).c_str());
        HDFFILE.current = 0;
    }
    // Parses a command's text as an image command does.
    static void parse(const char *text) {
        Ftr_anallineoptions(text);
        Ftr_analstrings(text);
    }

private:
    RgbEnhancement rgb_;
    AutoColorStretch auto_;
    MiscellaneousOptions misc_;
    decltype(CONVERT) convert_;
    int32_t current_;
    char *line0_;
    int32_t product_;
    int type_, user_, dayNight_;
    // Holds apply, mode and use_attribute_type in that order; SetUp() and TearDown() must agree on
    // the indexes.
    std::array<int, 3> calibr_;
};

TEST_F(OptionHelpers, RgbModeChoosesModeVariantAndStretch) {
    const struct {
        const char *text;
        int mode;
        int automatic;
        float logLow;  // red minimum of the log group after the reset
        float linHigh; // red maximum of the linear group after the reset
    } cases[] = {
        {"RGBMode=log", 1, 0, 5.0f, 2000},
        {"RGBMode=LOGDESERT", 1, 0, 6.0f, 2000},
        {"RGBMode=logpole", 1, 0, 8.3f, 2000},
        {"RGBMode=LINEARDESERT", 0, 0, 5.0f, 3000},
        {"RGBMode=LinearPole", 0, 0, 5.0f, 10000},
        {"RGBMode=LOGX", 2, 0, 5.0f, 2000},  // no match: the mode stays as it was
        {"RGBMode=AUTOCORRELATION", 1, 1, 5.0f, 2000},
        {"RGBMode=BROWSE", 4, 0, 5.0f, 2000},
    };
    for (const auto &c : cases) {
        RGBSHIFT = RGBSHIFT_START;
        // Mode 2 and the 99s are seeds. No recognised mode in the table gives 2, so a 2 afterwards
        // means the text matched nothing, and a 99 that survives means that group was not reset.
        RGBSHIFT.mode = 2;
        RGBSHIFT.log[0] = 99;
        RGBSHIFT.linear[1] = 99;
        // Seeded with 1 so that a 0 proves the flag was cleared. That includes LOGX: an unmatched
        // mode text keeps the mode but still clears the flag.
        AUTOCOLORSTR.automatic = 1;
        AUTOCOLORSTR.pid = 0;
        STRINGS.RGBMode.reset();
        parse(c.text);
        SET_ENHANCE_VALUE();
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RGBSHIFT.mode, c.mode);
        EXPECT_EQ(AUTOCOLORSTR.automatic, c.automatic);
        if (c.automatic) {
            EXPECT_EQ(AUTOCOLORSTR.pid, int(getpid()));
        }
        // Just the group belonging to the resulting mode is compared, so logLow in the linear rows
        // and linHigh in the log rows are fillers.
        if (c.mode == 1) {
            EXPECT_FLOAT_EQ(RGBSHIFT.log[0], c.logLow);
        }
        if (c.mode == 0) {
            EXPECT_FLOAT_EQ(RGBSHIFT.linear[1], c.linHigh);
        }
        if (c.mode == 2) {  // nothing reset in that mode
            EXPECT_FLOAT_EQ(RGBSHIFT.log[0], 99);
        }
        EXPECT_EQ(UserRGB[0].linear, c.mode == 0 ? 1 : 0);
    }
}

TEST_F(OptionHelpers, AbsentRgbModeResetsTheStandardRangesOfTheCurrentMode) {
    RGBSHIFT.mode = 0;
    RGBSHIFT.linear[1] = 5;
    RGBSHIFT.thermal_bands[0] = 1;
    AUTOCOLORSTR.automatic = 1;
    parse("Enhance=120");
    // Comes after the parse so that nothing the parser left in the slot remains: SET_ENHANCE_VALUE
    // must find it absent, not merely empty.
    STRINGS.RGBMode.reset();
    SET_ENHANCE_VALUE();
    EXPECT_FLOAT_EQ(RGBSHIFT.linear[1], 2000);
    EXPECT_FLOAT_EQ(RGBSHIFT.thermal_bands[0], 260);
    EXPECT_EQ(AUTOCOLORSTR.automatic, 1);  // left alone without a mode
    EXPECT_FLOAT_EQ(MISC_OPTIONS.brightness, 120);
    EXPECT_EQ(UserRGB[0].linear, 1);
}

TEST_F(OptionHelpers, ChannelRangesGoIntoEveryGroupWhenTheyDiffer) {
    // Red gets a real range of 10 to 300. Blue has equal ends, 7 and 7, which counts as no range,
    // and green is not given at all.
    parse("RGBMode=LINEAR minR=10 maxR=300 minB=7 maxB=7");
    SET_ENHANCE_VALUE();
    // Both arrays list the groups in the same order, because index g pairs a changed group with
    // its start values. A new group has to be added to both and to the loop bound.
    const float *groups[] = {RGBSHIFT.linear,        RGBSHIFT.thermal_anomalies, RGBSHIFT.log,
                             RGBSHIFT.thermal_bands, RGBSHIFT.ice_water,         RGBSHIFT.vegetation,
                             RGBSHIFT.browse};
    const float *start[] = {RGBSHIFT_START.linear,        RGBSHIFT_START.thermal_anomalies,
                            RGBSHIFT_START.log,           RGBSHIFT_START.thermal_bands,
                            RGBSHIFT_START.ice_water,     RGBSHIFT_START.vegetation,
                            RGBSHIFT_START.browse};
    for (int g = 0; g < 7; g++) {
        EXPECT_FLOAT_EQ(groups[g][0], 10) << g;
        EXPECT_FLOAT_EQ(groups[g][1], 300) << g;
        // Elements 0 and 1 are the red ends; the remaining four must keep their start values,
        // which shows that 7 and 7 was ignored.
        for (int i = 2; i < 6; i++) EXPECT_FLOAT_EQ(groups[g][i], start[g][i]) << g << " " << i;
    }
}

TEST_F(OptionHelpers, DisplayRangeFromMinMaxOrTheTemperatureRange) {
    MISC_OPTIONS.stretch_min = 250;
    MISC_OPTIONS.stretch_max = 320;
    // Differing ends are used as given, 2 to 9, unless sdsJpeg is set, which selects the stretch
    // range 250 to 320. Equal ends give 0 to 0, except that kelvin selects the stretch range even
    // then. With sdsJpeg but no ends, the result is still 0 to 0.
    const struct {
        const char *text;
        int kelvin;
        int sdsJpeg;
        double low, high;
    } cases[] = {
        {" Min=5 Max=5", 0, 0, 0, 0},
        {" Min=2 Max=9", 0, 0, 2, 9},  // no calibration: raw values are the values
        {" Min=2 Max=9", 0, 1, 250, 320},
        {" Min=5 Max=5", 1, 0, 250, 320},
        {"", 0, 1, 0, 0},
    };
    for (const auto &c : cases) {
        Set_Word("Zin=", 0);
        Set_Word("Zax=", 0);
        parse(c.text);
        MISC_OPTIONS.temperatureKelvin = c.kelvin;
        create_MODIS_SDS_JPEG_image = c.sdsJpeg;
        // 77 is not an expected bound in any row, so even the 0 to 0 rows prove that the function
        // wrote both values.
        CONVERT.user_min = CONVERT.user_max = 77;
        SET_CONVERTMINMAX();
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(CONVERT.user_min, c.low);
        EXPECT_DOUBLE_EQ(CONVERT.user_max, c.high);
        EXPECT_FLOAT_EQ(WINDOWKEEPTRACK.display_low, float(c.low));
        EXPECT_FLOAT_EQ(WINDOWKEEPTRACK.display_high, float(c.high));
    }
}

TEST_F(OptionHelpers, ScalingEquationsAndTemperatureSwitches) {
    // An unknown equation such as Y=AXX gives mode 0 with apply off. The temperature switches take
    // effect on the emissive and radiance data sets, where they give mode 3 without any Scaling
    // text; on EV_500_RefSB they are ignored and the requested scaling stands.
    const struct {
        const char *text;
        const char *dataSet;
        int mode, apply, kelvin, celsius;
    } cases[] = {
        {"Scaling=Y=AX", "Band", 4, 1, 0, 0},
        {"Scaling=Y=AX+B", "Band", 4, 1, 0, 0},
        {"Scaling=reflectance", "Band", 2, 1, 0, 0},
        {"Scaling=Y=10**(AX+B)", "Band", 5, 1, 0, 0},
        {"Scaling=Y=X/A+B", "Band", 6, 1, 0, 0},
        {"Scaling=Y=A(X-B)", "Band", 1, 1, 0, 0},
        {"Scaling=Y=AXX", "Band", 0, 0, 0, 0},
        {"Scaling=RADIANCE BrightnessTemperatureKelvin=YES", "EV_500_RefSB", 3, 1, 0, 0},
        {"Scaling=Y=AX BrightnessTemperatureKelvin=YES", "EV_500_RefSB", 4, 1, 0, 0},
        {"BrightnessTemperatureKelvin=YES", "EV_1KM_Emissive", 3, 1, 1, 0},
        {"BrightnessTemperatureCelsius=YES", "Radiances", 3, 1, 0, 1},
    };
    for (const auto &c : cases) {
        // Scaling and the two switches are cleared separately before each parse, since the last
        // rows have no Scaling text and must not inherit one from an earlier row.
        clear_strings();
        Set_Word("BrightnessTemperatureKelvin=", 0);
        Set_Word("BrightnessTemperatureCelsius=", 0);
        parse(c.text);
        select(c.dataSet);
        // Seeded with 1 because every row, matched or not, expects it to be switched off.
        CALIBR.use_attribute_type = 1;
        SET_SCALING();
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CALIBR.mode, c.mode);
        EXPECT_EQ(CALIBR.apply, c.apply);
        EXPECT_EQ(CALIBR.use_attribute_type, 0);
        EXPECT_EQ(MISC_OPTIONS.temperatureKelvin, c.kelvin);
        EXPECT_EQ(MISC_OPTIONS.temperatureCelsius, c.celsius);
    }
}

TEST_F(OptionHelpers, UnsetIsWrittenOnlyIntoAnAbsentScalingSlot) {
    clear_strings();
    SET_SCALING();
    // An assertion rather than an expectation: the next line dereferences the slot, so the test
    // has to stop if it is absent.
    ASSERT_TRUE(STRINGS.Scaling);
    EXPECT_EQ(*STRINGS.Scaling, "Unset");
    clear_strings();
    parse("FileName=x");  // the parser recreates the slot empty
    SET_SCALING();
    ASSERT_TRUE(STRINGS.Scaling);
    EXPECT_EQ(*STRINGS.Scaling, "");
}

TEST_F(OptionHelpers, ClearStringsForgetsScalingAndColourTables) {
    parse("Scaling=RADIANCE ColorLut=Grey EnhanceLUTMode=Log LUTMode=Log RGBMode=LOG");
    clear_strings();
    EXPECT_FALSE(STRINGS.Scaling);
    EXPECT_FALSE(STRINGS.ColorLut);
    EXPECT_FALSE(STRINGS.EnhanceLUTMode);
    EXPECT_FALSE(STRINGS.LUTMode);
    // RGBMode is not among the strings that are cleared, which is why the mode tests reset that
    // slot themselves.
    ASSERT_TRUE(STRINGS.RGBMode);
    EXPECT_EQ(*STRINGS.RGBMode, "LOG");
}

TEST_F(OptionHelpers, EmissiveTestByNameAndTheAirsCheck) {
    HDFFILE.current = -1;
    EXPECT_EQ(CHECK_EMISSIVEBAND(), 0);
    select("ev_1km_emissive");
    EXPECT_EQ(CHECK_EMISSIVEBAND(), 1);
    // The name without the suffix matched above in lower case, so case does not matter, but a
    // longer name that merely begins with it is rejected.
    select("EV_1KM_Emissive_Uncert_Indexes");
    EXPECT_EQ(CHECK_EMISSIVEBAND(), 0);
    // A product other than 0 records whether the open file is an AIRS file.
    char saved[sizeof HDFFileName];
    // The fixture does not save the file name, so the test does. The checks in between are
    // expectations, which let the test run on to the restore even when they fail.
    memcpy(saved, HDFFileName, sizeof saved);
    snprintf(HDFFileName, sizeof HDFFileName, "/data/AIRS.2003.01.01.L1B.hdf");
    AIRS.is_airs = 0;
    ATMCOR.productType = 5;
    select("radiances");
    EXPECT_EQ(CHECK_EMISSIVEBAND(), 1);
    EXPECT_EQ(AIRS.is_airs, 1);
    memcpy(HDFFileName, saved, sizeof saved);
    AIRS.is_airs = 0;
}

TEST_F(OptionHelpers, NightGranulesSwitchToThermalBands) {
    // The result becomes 3 when switchImage is on, dayNight is 1 or 2, user is 0 and the type is 0
    // or -1. Otherwise the type comes back unchanged, as with 5.
    const struct {
        int type, user, switchImage, dayNight, result, typeAfter;
    } cases[] = {
        {0, 0, 1, 1, 3, 0}, {0, 0, 1, 2, 3, 0}, {0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0},
        {0, 1, 1, 1, 0, 0}, {-1, 0, 1, 1, 3, 0}, {-1, 1, 0, 0, -1, -1}, {5, 0, 1, 1, 5, 5},
    };
    for (const auto &c : cases) {
        MAINWINDOWTYPE = c.type;
        MAINUSERWINDOW[0] = c.user;
        MISC_OPTIONS.switchImage = c.switchImage;
        GEOMETRY.dayNight = c.dayNight;
        EXPECT_EQ(set_switch_window_type(), c.result) << c.type << c.user << c.switchImage;
        // The returned 3 is not stored: a type of 0 stays 0, and -1 becomes 0 when the switch
        // happens but stays -1 when it does not.
        EXPECT_EQ(MAINWINDOWTYPE, c.typeAfter);
    }
}

}  // namespace
