// Image option commands: backgrounds and pixel filters, the composite choice with the user
// RGB composite, the processing switches, the earth icon and the annotation commands.
#include "batch_fixture.h"
#include "batch/option_table.h"

#include "app/display_logic.h"
#include "content/content.h"
#include "export/export.h"
#include "export/print.h"
#include "imageview/colour_tables.h"
#include "imageview/pixel_filter.h"
#include "modis/export_rebuild.h"
#include "modis/harmonisation.h"
#include "modis/modis.h"
#include "modis/rgb.h"
#include "overlay/legend.h"
#include "support/modis_fixtures.h"
#include "support/tiff_pixels.h"
#include "userrgb/userrgb.h"

#include <unistd.h>

using namespace gryvane_test;

namespace {

// Puts the global pixel filter back to an empty state. The strings and tables it points to are
// heap memory, so they are freed before their pointers are cleared. Clearing them also makes a
// second call harmless, which matters because reset() runs both before and after each test.
void release_filter() {
    PixelFilter &f = PIXELFILTER;
    for (PixelFilterCondition &c : f.conditions) {
        free(c.input_file);
        free(c.sds_name);
        free(c.index_text);
        c = PixelFilterCondition{};
        // Has to follow the assignment above, which replaces the whole record and would overwrite
        // it.
        c.rank = -1;
    }
    // The loop takes the addresses of the three pointers, so that the pointers in the filter
    // itself are cleared and not copies of them.
    for (uint16_t **t : {&f.lut_red, &f.lut_green, &f.lut_blue}) {
        free(*t);
        *t = nullptr;
    }
    free(f.lut_marker);
    f.lut_marker = nullptr;
    f.lut_on = f.overflow_on = f.solar_on = 0;
    f.function_is_and = 1;
    f.background_value = 0;
}

// The option commands leave their results in globals of the program, and all tests here share one
// process. The fixture therefore resets those globals before and after each test. A test that
// changes a global not listed in reset() has to restore it itself.
class ImageOptions : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        reset();
    }
    void TearDown() override {
        reset();
        BatchTest::TearDown();
    }
    // Covers the globals that the commands in these tests write to. Where a record owns memory,
    // the free comes before the assignment that clears the record, since the pointer would be lost
    // otherwise.
    static void reset() {
        release_filter();
        TOWOMOD.background = TOWOMOD.backgroundSettings[0] = TOWOMOD.backgroundSettings[1] = 0;
        for (float &v : SETPIXELBACKGROUND) v = 0;
        // Entry 3 holds the level chosen by SET_PIXEL_BACKGROUND. With this marker in it, the
        // filter's background follows the image background.
        SETPIXELBACKGROUND[3] = kNoPixelBackground;
        MISC_OPTIONS = {};
        MAINWINDOWTYPE = 0;
        SAVEMAINWINDOWTYPE = 0;
        MAINUSERWINDOW[0] = 0;
        EXTRABANDS = {};
        // The part file name is a heap string owned by the record, so it is released before the
        // record is overwritten.
        free(EXTRABANDSLOCAL.file);
        EXTRABANDSLOCAL = {};
        GEOMETRY.lonAdjust = 0;
        BILINPIXEL.bilinear = 0;
        SPEC_FILTER.cloudsEnhance = 0;
        AUTOCOLORSTR.dump = 0;
        for (ColorScaleLegend &c : COLORSCALE) c = ColorScaleLegend{};
        // This is the index of the latest colour scale, so -1 means there is none and the first
        // one added gets index 0.
        CURCOLSCA = -1;
        // Clears the latitude and longitude label sets as well as the texts, as GridLabelSets
        // checks.
        clear_TEXTADDING();
        ADDFRAMETOFILE = ImageFrameAdding{};
        addings = 0;
        SMALLICON.column = SMALLICON.row = 0;
        SMALLICON.width = SMALLICON.height = 0;
        for (float &b : SMALLICON.box) b = 0;
        free(ICONBUFFER.red);
        free(ICONBUFFER.green);
        free(ICONBUFFER.blue);
        ICONBUFFER = {};
    }
    // The named conditions of the pixel filter.
    static int condition_count() {
        int n = 0;
        for (const PixelFilterCondition &c : PIXELFILTER.conditions) {
            // The conditions fill the table from the front, so the first slot without a name ends
            // the list. Names left behind it would not be counted.
            if (!c.sds_name) break;
            ++n;
        }
        return n;
    }
};

// ---- backgrounds and pixel filters

TEST_F(ImageOptions, BackgroundLevelsAndThePixelBackgroundTheyFollowUntilOneIsSet) {
    dispatch("VERBOSE");
    EXPECT_EQ(dispatch("SET_IMAGE_BACKGROUND Color=200 MaskColor=GREY1"),
              "set_image_background   Color=200 MaskColor=GREY1\n");
    // Color=200 reaches both the image background and the filter's background, because no pixel
    // background has been set yet. GREY1 stands for level 180 and goes to the second setting.
    EXPECT_EQ(TOWOMOD.background, 200);
    EXPECT_EQ(TOWOMOD.backgroundSettings[1], 180);
    EXPECT_EQ(PIXELFILTER.background_value, 200.0f);
    EXPECT_EQ(SETPIXELBACKGROUND[3], kNoPixelBackground);

    // A FillColor= line applies the Color= and MaskColor= texts of earlier lines again.
    EXPECT_EQ(dispatch("SET_IMAGE_BACKROUND FillColor=GREY0"),
              "set_image_background   Color=200 FillColor=GREY0 MaskColor=GREY1\n");
    // FillColor= goes to setting 0, MaskColor= to setting 1, and GREY0 is level 128. The line
    // above is spelled BACKROUND, and it runs the same command and echoes the usual name.
    EXPECT_EQ(TOWOMOD.backgroundSettings[0], 128);

    // A pixel background may lie outside 0 to 255, unlike the image levels. It is stored twice: as
    // the value in use and as the mark that it was chosen explicitly.
    EXPECT_EQ(dispatch("SET_PIXEL_BACKGROUND Value=-8421"), "set_pixel_background Value=-8421.000000\n");
    EXPECT_EQ(PIXELFILTER.background_value, -8421.0f);
    EXPECT_EQ(SETPIXELBACKGROUND[3], -8421.0f);
    // WHITE is 255 and changes only the image background now. Before the pixel background was set,
    // Color=200 had moved both.
    dispatch("SET_IMAGE_BACKGROUND Color=WHITE");
    EXPECT_EQ(TOWOMOD.background, 255);
    EXPECT_EQ(PIXELFILTER.background_value, -8421.0f);  // chosen by SET_PIXEL_BACKGROUND

    // A word that is no grey level, or a level beyond 0 to 255, is refused with its line.
    EXPECT_EQ(gryvane::line_faults("SET_IMAGE_BACKGROUND", " Color=Black").size(), 1u);
    // Comparing the whole list checks the wording and also that the line has exactly one fault.
    EXPECT_EQ(gryvane::line_faults("SET_IMAGE_BACKGROUND", " Color=8421"),
              std::vector<std::string>{"Color=8421 is outside [0, 255]"});
    dispatch("SET_IMAGE_BACKGROUND Color=0");
    EXPECT_EQ(TOWOMOD.background, 0);
}

// Each line can switch a filter on but does not switch the other off: after the second line both
// are 1. Case does not matter, unknown words such as "other" are skipped, and the echo shows only
// the words of its own line in their standard spelling.
TEST_F(ImageOptions, ModisPixelFilterSwitchesOnlyGoOn) {
    dispatch("VERBOSE");
    EXPECT_EQ(dispatch("SET_MODIS_PIXEL_FILTER Level1bRGBOver"), "set_MODIS_pixel_filter  Level1bRGBOver\n");
    EXPECT_EQ(PIXELFILTER.overflow_on, 1);
    EXPECT_EQ(PIXELFILTER.solar_on, 0);
    EXPECT_EQ(dispatch("SET_MODIS_PIXEL_FILTER other LEVEL1BRGBSOLARANGLE"),
              "set_MODIS_pixel_filter  Level1bRGBSolarAngle\n");
    EXPECT_EQ(PIXELFILTER.overflow_on, 1);
    EXPECT_EQ(PIXELFILTER.solar_on, 1);
}

TEST_F(ImageOptions, FilterValueGrammar) {
    // The expected code is a sum of the marks: & counts 1, | counts 2 and ! adds 10, so "!&" gives
    // 11, while "=" has the code 200 of its own. The number after "#" becomes the second value,
    // which is 0 when there is none.
    struct Case {
        const char *value;
        int code, value1, value2;
        const char *printed;
    } cases[] = {
        {"!&0x0004", 11, 4, 0, ""},
        {"=5", 200, 5, 0, ""},
        {"&0x0F#0x05", 1, 15, 5, ""},
        {"|12#0x0c", 2, 12, 12, ""},
        {"!0x10#16", 10, 16, 16, ""},  // hexadecimal on each side of "#" on its own
        {"&3|", 2, 3, 0, ""},          // the later of & and | wins
        {"=!3", 10, 3, 0, "WARNING (=!) not allowed :: set to !\n"},
    };
    for (const Case &c : cases) {
        // Each line starts filling at slot 0 again, so the loop can look at the same condition
        // each time. The case text follows the option's own "=", so "=5" is sent as
        // "FilterValue==5".
        EXPECT_EQ(dispatch(std::string("SET_PIXEL_FILTER MaskSDSName=cloud FilterValue=") + c.value),
                  c.printed)
            << c.value;
        const PixelFilterCondition &f = PIXELFILTER.conditions[0];
        EXPECT_EQ(f.test_code, c.code) << c.value;
        EXPECT_EQ(f.value, c.value1) << c.value;
        EXPECT_EQ(f.value2, c.value2) << c.value;
    }
}

TEST_F(ImageOptions, PixelFilterEchoAndSingleColourTable) {
    dispatch("VERBOSE");
    EXPECT_EQ(dispatch("SET_PIXEL_FILTER MaskSDSName=cloud FilterValue=!&0x0004 LookUpTable=YES "
                       "Red=255 Green=0 Blue=0"),
              "set_pixel_filter FunctionIsAnd=YES  \\\n"
              "                 MaskSDSName=\"cloud\"   FilterValue= !&0x00000004 (4)  "
              " \\\n                  LookUpTable=YES  EnhanceLUTMode=Linear  Red=255 Green=0 Blue=0 \n");
    const PixelFilter &f = PIXELFILTER;
    // The pointers are indexed next, so a missing table has to stop the test here.
    ASSERT_TRUE(f.lut_red && f.lut_green && f.lut_blue);
    // Red=, Green= and Blue= fill the whole table with one colour. The first, a middle and the
    // last entry stand for all 256.
    for (int i : {0, 128, 255}) {
        EXPECT_EQ(f.lut_red[i], 255);
        EXPECT_EQ(f.lut_green[i], 0);
        EXPECT_EQ(f.lut_blue[i], 0);
    }
    // The marker contains the process number, so the expected text has to be built at run time.
    EXPECT_STREQ(f.lut_marker, ("_CMP" + std::to_string(getpid())).c_str());

    // Two conditions, keys in any order, file and slice, a second value, any-of.
    EXPECT_EQ(dispatch("SET_PIXEL_FILTER FunctionIsAnd=NO MaskSDSName=a Index=2,h,w FilterValue=&1 "
                       "MaskInputFile=\"masks/MOD35*.hdf\" MaskSDSName=\"b\" FilterValue==3#4 "
                       "EnhanceLUTMode=log EnhanceMin=1 EnhanceMax=2"),
              "set_pixel_filter FunctionIsAnd=NO  \\\n"
              "                 MaskSDSName=\"a\" InputFileName=\"masks/MOD35*.hdf\" Index=\"2,h,w\"   "
              "FilterValue=  &0x00000001 (1)  \\\n"
              "                 MaskSDSName=\"b\"   FilterValue==  0x00000003#0x00000004 (3#4)  "
              " \\\n                  LookUpTable=NO  EnhanceLUTMode=Log EnhanceMin = 1.000000 "
              "EnhanceMax = 2.000000\n");
    // Index=, FilterValue= and MaskInputFile= belong to the MaskSDSName= they follow. The file
    // pattern stands directly before the second mask but still goes to the first, which is why the
    // second has no input file below.
    EXPECT_EQ(condition_count(), 2);
    EXPECT_EQ(f.function_is_and, 0);
    EXPECT_EQ(f.enhance_log, 1);
    EXPECT_EQ(f.conditions[0].star_position, 5);  // characters before "*" in "MOD35*.hdf"
    EXPECT_EQ(f.conditions[1].star_position, 0);
    EXPECT_EQ(f.conditions[1].input_file, nullptr);
}

TEST_F(ImageOptions, PixelFilterConditionSlots) {
    // This fills two slots, with value 7 in the first and values 9 and 3 in the second, so the
    // next line has something to leave behind.
    dispatch("SET_PIXEL_FILTER MaskSDSName=a FilterValue=&7 MaskSDSName=b FilterValue=9#3");
    // Without FilterValue= the slot keeps its value and takes code 1; the second value goes.
    dispatch("SET_PIXEL_FILTER MaskSDSName=a MaskSDSName=c");
    // The second line replaces both names but gives no values. The 7 and the 9 survive from the
    // line before, while the 3 is reset to 0.
    EXPECT_EQ(condition_count(), 2);
    EXPECT_EQ(PIXELFILTER.conditions[0].test_code, 1);
    EXPECT_EQ(PIXELFILTER.conditions[0].value, 7);
    EXPECT_STREQ(PIXELFILTER.conditions[1].sds_name, "c");
    EXPECT_EQ(PIXELFILTER.conditions[1].value, 9);
    EXPECT_EQ(PIXELFILTER.conditions[1].value2, 0);

    // A 49th condition and everything after it are ignored.
    std::string line = "SET_PIXEL_FILTER";
    // The names run from m0 to m48, which is 49 conditions, one more than the table holds. Each
    // value equals its number, so a shifted slot would show.
    for (int k = 0; k < 49; ++k) line += " MaskSDSName=m" + std::to_string(k) + " FilterValue=" + std::to_string(k);
    dispatch(line);
    // Slots 0 to 47 are filled, so m47 is the last one kept and m48 is dropped.
    EXPECT_EQ(condition_count(), 48);
    EXPECT_STREQ(PIXELFILTER.conditions[47].sds_name, "m47");
    EXPECT_EQ(PIXELFILTER.conditions[47].value, 47);

    // A key at the very end of the text, or without its "=" in reach, names nothing.
    for (const char *text : {"SET_PIXEL_FILTER MaskSDSName", "SET_PIXEL_FILTER MaskSDSName=",
                             "SET_PIXEL_FILTER MaskSDSName                                                    =far"}) {
        // These lines print nothing and do not end the run, and they still empty the 48 conditions
        // left by the line before.
        EXPECT_EQ(dispatch(text), "") << text;
        EXPECT_EQ(condition_count(), 0) << text;
    }
}

TEST_F(ImageOptions, PixelFilterWithoutMaskNameEndsTheRun) {
    // The command ends the process, so it runs in a forked child, and the parent checks the
    // child's output and exit status.
    ForkResult r = run_forked([] {
        std::string line = "SET_PIXEL_FILTER FilterValue=3 LookUpTable=YES";
        Ftr_get_scan_line(line);
    });
    EXPECT_EQ(r.out, "set_pixel_filter error !! (MaskSDSName unknown)\n");
    EXPECT_EQ(r.status, 255);
}

TEST_F(ImageOptions, PixelFilterColourTableByNameOrFile) {
    const std::string maps = test_root() + "/maps";
    make_dirs(maps + "/Luts");
    // Each line of a table file gives an entry number and then its red, green and blue. The second
    // line sets entry 7 to 70, 80, 90, and entries not listed, such as 8, stay 0.
    write_file(maps + "/Luts/mine", "0 1 2 3\n7 70 80 90\n");
    // The program keeps this directory as a heap string. The old one is freed, and the new one is
    // made with strdup so that it can be freed the same way.
    free(MAPDIRECT);
    MAPDIRECT = strdup(maps.c_str());
    dispatch("SET_PIXEL_FILTER MaskSDSName=a LookUpTable=YES ColorLut=mine");
    EXPECT_EQ(PIXELFILTER.lut_red[7], 70);
    EXPECT_EQ(PIXELFILTER.lut_blue[7], 90);
    EXPECT_EQ(PIXELFILTER.lut_green[8], 0);
    dispatch("SET_PIXEL_FILTER MaskSDSName=a LookUpTable=YES ColorLut=Grey");
    // A grey table has equal channels and gets brighter with the entry number, which tells it
    // apart from the file table loaded before without fixing its exact values.
    EXPECT_EQ(PIXELFILTER.lut_red[200], PIXELFILTER.lut_blue[200]);
    EXPECT_GT(PIXELFILTER.lut_red[200], PIXELFILTER.lut_red[100]);
    // A table that is neither built in nor a file is refused with its line.
    EXPECT_EQ(gryvane::line_faults("SET_PIXEL_FILTER", " MaskSDSName=a LookUpTable=YES ColorLut=absent").size(), 1u);
    // The colour-table option does not carry over.
    dispatch("SET_PIXEL_FILTER MaskSDSName=a");
    // The option counts as gone whether it is unset or merely empty.
    EXPECT_FALSE(STRINGS.ColorLut.has_value() && !STRINGS.ColorLut->empty());
}

// ---- composite, range, colour table, processing switches

TEST_F(ImageOptions, CompositeTypeWords) {
    dispatch("VERBOSE");
    struct Case {
        const char *word;
        int type;
    } cases[] = {{"ThermalAnomalies", 2}, {"Thermal", 3}, {"SWIR", 4}, {"ndvi", 5}, {"VISIBLE", 0}};
    // "Thermal" is also the beginning of "ThermalAnomalies", so the two cases together show that
    // the whole word decides: 2 for the long one and 3 for the short one. "ndvi" shows that lower
    // case is accepted.
    for (const Case &c : cases) {
        EXPECT_EQ(dispatch(std::string("SET_IMAGE_RGB_COMPOSITE ") + c.word),
                  std::string("set_image_RGB_composite  ") + c.word + "\n");
        EXPECT_EQ(MAINWINDOWTYPE, c.type) << c.word;
        EXPECT_EQ(SAVEMAINWINDOWTYPE, c.type) << c.word;
    }
    // The built-in composites leave the user composite switched off.
    EXPECT_EQ(MAINUSERWINDOW[0], 0);
    // A word that names no composite, or one with letters added, is refused with its line.
    for (const char *word : {"Visual", "VISIBLEX", ""})
        EXPECT_EQ(gryvane::line_faults("SET_IMAGE_RGB_COMPOSITE", (std::string(" ") + word).c_str()).size(), 1u)
            << word;
}

TEST_F(ImageOptions, SdsEnhanceAndColourScaleName) {
    dispatch("VERBOSE");
    EXPECT_EQ(dispatch("SET_SDS_ENHANCE Min=0 Max=100"), "set_SDS_enhance min=0 max=100\n");
    EXPECT_EQ(MISC_OPTIONS.stretch_max, 100.0f);
    // The SEND_ form runs the same command and echoes the SET_ name. A bound that is not given
    // goes back to 0, as the line after this one shows for both.
    EXPECT_EQ(dispatch("SEND_SDS_ENHANCE Max=2.5"), "set_SDS_enhance min=0 max=2.5\n");
    EXPECT_EQ(dispatch("SEND_SDS_ENHANCE"), "set_SDS_enhance min=0 max=0\n");

    EXPECT_EQ(dispatch("SET_COLOR_SCALE_NAME ColorLut=Rainbow2"),
              "\nset_color_scale_name  ColorLut=\"Rainbow2\"\n");
    // The number is the table's place in the list of names further down, counted from Grey as 1:
    // Rainbow2 is 4 and Rainbow3 is 5.
    EXPECT_EQ(gryvane::lastColorLut, 4);
    EXPECT_EQ(dispatch("SEND_COLOR_SCALE_NAME Min=1 Max=9 \"Grey\""),
              "\nset_color_scale_name  ColorLut=\"Grey\"\n");
    EXPECT_EQ(gryvane::lastColorLut, 1);
    // The Max= of the line above is stored under the word "Zax=", so that is the name to read it
    // back by.
    EXPECT_EQ(Get_Word("Zax="), 9);
    // A table that is neither built in nor a file is refused with its line; the name is
    // the last word that is no option, wherever the options stand.
    EXPECT_EQ(gryvane::line_faults("SET_COLOR_SCALE_NAME", " nowhere"),
              std::vector<std::string>{"nowhere is not a colour table (Grey16, Rainbow16, Grey, Rainbow0, "
                                       "Rainbow1, Rainbow2, Rainbow3, Rainbow4, Geodesic, Seismic, "
                                       "Topographic, Additive, Cee, X11, or a colour-table file)"});
    EXPECT_EQ(dispatch("SET_COLOR_SCALE_NAME Rainbow3 Min=1 Max=9"), "\nset_color_scale_name  ColorLut=\"Rainbow3\"\n");
    EXPECT_EQ(gryvane::lastColorLut, 5);
}

TEST_F(ImageOptions, MiscOptionsFieldsAndEcho) {
    dispatch("VERBOSE");
    EXPECT_EQ(dispatch("SET_MISC_OPTIONS AddGranuleBorder=YES"),
              "set_misc_options      AddGranuleBorder=Yes    Color=BLACK SwathLineWidth=1\n");
    // No Color= was given, so the command writes its default into the shared text option, and the
    // border takes colour number 0 and width 1 from it.
    EXPECT_EQ(*STRINGS.Color, "BLACK");
    EXPECT_EQ(MISC_OPTIONS.granuleBorder, 1);
    EXPECT_EQ(MISC_OPTIONS.granuleBorderColor, 0);
    EXPECT_EQ(MISC_OPTIONS.granuleBorderWidth, 1);

    // With the border off its echo line disappears, but LineWidth=4 is still stored. The other
    // options are echoed in a fixed order that differs from their order on the line.
    EXPECT_EQ(dispatch("SET_MISC_OPTIONS AddGranuleBorder=NO PixelSize=2.5 NoBorders=3 ATMAccuracy=YES "
                       "SwitchImage=YES LineWidth=4 Color=RED"),
              "set_misc_options      PixelSize=2.50   BadPixel1=NO\n"
              "set_misc_options   SwitchImage=YES\n"
              "set_misc_options   ATMAccuracy=YES\n"
              "set_misc_options    NoBorders=3\n");
    EXPECT_EQ(MISC_OPTIONS.footprintFactor, 2.5f);
    EXPECT_EQ(MISC_OPTIONS.noBorders, 3);
    EXPECT_EQ(MISC_OPTIONS.atmAccuracy, 1);
    EXPECT_EQ(MISC_OPTIONS.switchImage, 1);
    EXPECT_EQ(MISC_OPTIONS.granuleBorderWidth, 4);

    // Number options persist: the next line only adds its own, and LineWidth= goes back to 1.
    EXPECT_EQ(dispatch("SET_MISC_OPTIONS PixelSize=0 NoBorders=0 ATMAccuracy=NO SwitchImage=NO "
                       "BothDay=YES PixelGeolocationUpperLeft=YES AutoCrop=YES BadPixel1=YES"),
              "set_misc_options      OnlyDay=NO   OnlyNight=NO   DayNight=NO   DayBoth=YES   NightBoth=NO\n"
              "set_misc_options      PixelSize=0.00   BadPixel1=YES\n"
              "set_misc_options    AutoAdjust=YES\n"
              "set_misc_options    PixelGeolocationUpperLeft=YES\n");
    // BothDay= and DayBoth= are two spellings of one option: the line set the first and the second
    // reads 1.
    EXPECT_EQ(Get_Word("DayBoth="), 1);
    // The flag is the reverse of the option: PixelGeolocationUpperLeft=YES clears it, and the NO
    // further down sets it again.
    EXPECT_EQ(MISC_OPTIONS.halfPixel, 0);
    EXPECT_EQ(MISC_OPTIONS.badPixel1, 1);
    EXPECT_EQ(MISC_OPTIONS.granuleBorderWidth, 1);
    // AutoCrop=YES is what switched this on, and the echo reports it as AutoAdjust.
    EXPECT_EQ(GEOMETRY.lonAdjust, 1);

    // Options set by the line before have to be switched off by name, because they would persist
    // otherwise. With both day spellings at NO, the whole day and night line drops out of the
    // echo.
    EXPECT_EQ(dispatch("SET_MISC_OPTIONS BothDay=NO DayBoth=NO PixelGeolocationUpperLeft=NO AutoCrop=NO "
                       "BadPixel1=NO QuorpPOLAR250=YES QuorpPOLARPART=YES FILEPART=\"part.raw\" "
                       "WidthTo=100 HeightTo=50 BILINEARNEW=YES CloudsRGBEnhance=YES"),
              "set_misc_options      CloudsRGBEnhance=YES   ExpandGeolocation=NO\n"
              "set_misc_options    BILINEARNEW=YES\n"
              "set_misc_options    QuorpPOLAR250=YES QuorpPOLARPART=YES QuorpPOLARADDLOW=NO  FILEPART=part.raw\n");
    EXPECT_EQ(EXTRABANDS.polarMode, 1);
    EXPECT_EQ(EXTRABANDS.bilinear, 1);
    // The part switch takes its file from FILEPART= and its size from WidthTo= and HeightTo= of
    // the same line.
    EXPECT_EQ(EXTRABANDSLOCAL.on, 1);
    EXPECT_STREQ(EXTRABANDSLOCAL.file, "part.raw");
    EXPECT_EQ(EXTRABANDSLOCAL.width, 100);
    EXPECT_EQ(EXTRABANDSLOCAL.height, 50);
    EXPECT_EQ(SPEC_FILTER.cloudsEnhance, 1);
    EXPECT_EQ(MISC_OPTIONS.halfPixel, 1);

    // The part switch without a part file is off, with its sizes.
    dispatch("SET_MISC_OPTIONS CloudsRGBEnhance=NO QuorpPOLARADDLOW=YES FILEPART=\"\"");
    // QuorpPOLARPART=YES still holds from the line before, so it is the empty file name alone that
    // turns the part off and clears its name and size.
    EXPECT_EQ(EXTRABANDSLOCAL.on, 0);
    EXPECT_EQ(EXTRABANDSLOCAL.file, nullptr);
    EXPECT_EQ(EXTRABANDSLOCAL.width, 0);
    EXPECT_EQ(EXTRABANDS.lowSun, 1);
}

TEST_F(ImageOptions, BorderLightningSwitchAndWidth) {
    dispatch("VERBOSE");
    struct Case {
        const char *line;
        int on, width;
    } cases[] = {
        {"SET_BORDERLIGHTNING YES BorderWidth=20", 1, 50},
        {"SET_BORDERLIGHTNING true BorderWidth=80", 1, 80},
        {"SET_BORDERLIGHTNING", 0, 50},
        {"SET_BORDERLIGHTNING NO BorderWidth=49", 0, 50},
        {"SET_BORDERLIGHTNING yes BorderWidth=-5", 1, 50},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dispatch(c.line), std::string("set_BorderLightning ") + (c.on ? "YES" : "NO") +
                                        " BorderWidth=" + std::to_string(c.width) + "\n")
            << c.line;
        EXPECT_EQ(LIGHTNING.on, c.on) << c.line;
        EXPECT_EQ(LIGHTNING.borderwidth, c.width) << c.line;
    }
    // The fixture's reset() does not cover this switch, and the last case leaves it on.
    LIGHTNING.on = 0;
}

TEST_F(ImageOptions, SendExitIsIgnoredOutsideWorkspaceRuns) {
    // This flag marks a run driven by the workspace program. While it is 0, SEND_EXIT must neither
    // print anything nor end the process.
    NODISPLAYFROMNET = 0;
    dispatch("VERBOSE");
    EXPECT_EQ(dispatch("SEND_EXIT"), "");
    // In a run driven by the workspace program it ends the run; the next line never runs.
    ForkResult r = run_forked([] {
        // The flag is set in the child only, and the parent's copy stays as it was.
        NODISPLAYFROMNET = 1;
        gryvane::clear_output_failures();  // left by earlier tests of this process
        for (const char *text : {"SEND_EXIT", "VERBOSE"}) {
            std::string line = text;
            Ftr_get_scan_line(line);
        }
        // _exit does not flush buffered output, so it is flushed first. If SEND_EXIT failed to end
        // the run, the parent would see that output together with status 3 in place of 0.
        fflush(stdout);
        _exit(3);  // not reached when SEND_EXIT ends the run
    });
    EXPECT_EQ(r.out, "send_exit\n");
    EXPECT_EQ(r.status, 0);
    NODISPLAYFROMNET = 0;
}

// ---- the user RGB composite

class UserRgbComposite : public ImageOptions {
protected:
    // The file has one data set for each situation: "Reflectance" with two dimensions and no
    // layers, "Bands" with three layers, and "Deep" with eight dimensions, more than the six
    // allowed.
    void SetUp() override {
        ImageOptions::SetUp();
        path_ = test_root() + "/swath.hdf";
        std::vector<HdfDataSet> sets = latlon_pair(20, 30, 40.0f, 0.1f, 10.0f, 0.1f);
        sets.push_back(data_set("Reflectance", DFNT_INT16, {20, 30}));
        sets.push_back(data_set("Bands", DFNT_UINT8, {3, 20, 30}));
        sets.push_back(data_set("Deep", DFNT_UINT8, {1, 1, 1, 1, 1, 2, 20, 30}));
        write_sds_file(path_, sets);
        snprintf(HDFFileName, sizeof HDFFileName, "%s", path_.c_str());
        saved_ = URGBWIND;
        // Slot 2 is made current so the tests can see that the command fills the current slot. The
        // old number is kept, because the slot number is a global too.
        URGBWIND = 2;
    }
    void TearDown() override {
        // The slot is cleared while URGBWIND still names it. Restoring the number first would
        // clear the wrong slot and leave this one filled for the next test.
        clear_rgb_structures(URGBWIND);
        URGBWIND = saved_;
        SDEND_ALL();
        HDFFileName[0] = '\0';
        ImageOptions::TearDown();
    }
    std::string path_;
    int32_t saved_ = 0;
};

TEST_F(UserRgbComposite, ChannelsFillTheCurrentSlot) {
    dispatch("VERBOSE");
    const std::string out = dispatch(
        "SET_IMAGE_RGB_COMPOSITE USERRGB SDSNameR=\"Bands\" IndexR=3,h,w SDSNameG=\"Bands\" IndexG=1,h,w "
        "ComplementG=YES minG=1 maxG=200 SDSNameB=\"Reflectance\"");
    // This takes the first line including its newline. If there is no newline, npos + 1 wraps to 0
    // and the empty result fails the check.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "set_image_RGB_composite  USERRGB \\\n");
    EXPECT_NE(out.find("SDSNameG=\"Bands\" SDSNoG=-1  IndexG=1,height,width ComplementG=YES "
                       "minG=1.000000 maxG =200.000000 \\ \n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("SDSNameB=\"Reflectance\" SDSNoB=-1  IndexB=  ComplementB=NO minB=0.000000 "
                       "maxB =0.000000\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(MAINUSERWINDOW[0], 1);
    // The user composite has no number among the built-in types, so the type becomes -1 and the
    // flag above tells that it is on.
    EXPECT_EQ(MAINWINDOWTYPE, -1);
    // A reference and not a copy, so the checks after the second command below see the slot as
    // refilled.
    const UserRgbRecord &s = UserRGB[2];
    // The text counts layers from 1 and the stored slice from 0, so IndexR=3,h,w gives slice 2,
    // while dim_index keeps the 3 as written. The shape 3, 20, 30 puts the layer in dimension 0,
    // the height in 1 and the width in 2.
    EXPECT_EQ(s.slice[0], 2);
    EXPECT_EQ(s.layer_dim[0], 0);
    EXPECT_EQ(s.layer_count[0], 3);
    EXPECT_EQ(s.width_dim[0], 2);
    EXPECT_EQ(s.height_dim[0], 1);
    EXPECT_EQ(s.dim_index[0][0], 3);
    EXPECT_EQ(s.dim_index[0][3], 0);
    EXPECT_EQ(s.slice[1], 0);
    EXPECT_EQ(s.complement[1], 1);
    // The second index picks the end of the range, so this is the 200 of maxG=.
    EXPECT_EQ(s.user[1][1], 200);
    EXPECT_EQ(s.slice[2], 0);  // two dimensions: no layer
    EXPECT_EQ(s.layer_dim[2], -1);
    EXPECT_EQ(s.layer_count[2], 1);
    ASSERT_NE(s.sds_text[2], nullptr);
    EXPECT_NE(std::string(s.sds_text[2]).find("Reflectance"), std::string::npos);
    // Red and green use the same data set and so share a line of the data set list, while blue
    // uses another one.
    EXPECT_EQ(s.list_line[0], s.list_line[1]);
    EXPECT_NE(s.list_line[0], s.list_line[2]);
    // The short h and w of the command are written out in the stored text.
    EXPECT_STREQ(s.slice_text[0], "3,height,width");
    EXPECT_EQ(*STRINGS.SDSName, "Reflectance");  // the blue channel's

    // Once on, a later line of any word fills the slot again, with fresh channel defaults.
    // Slice texts persist like every text option: this line empties the red one.
    dispatch("SET_IMAGE_RGB_COMPOSITE VISIBLE SDSNameR=\"Reflectance\" IndexR=\"\" SDSNameB=\"Bands\" "
             "IndexB=2,h,w");
    // VISIBLE sets the built-in type back to 0 but does not switch the user composite off, which
    // is why the channels are filled again.
    EXPECT_EQ(MAINWINDOWTYPE, 0);
    EXPECT_EQ(MAINUSERWINDOW[0], 1);
    EXPECT_EQ(s.slice[0], 0);
    EXPECT_EQ(s.layer_dim[0], -1);
    // IndexB=2 counts from 1 and is stored as 1.
    EXPECT_EQ(s.slice[2], 1);
    // The line gives no green options, so the complement and the range of 1 to 200 from the first
    // command must be gone.
    EXPECT_EQ(s.complement[1], 0);
    EXPECT_EQ(s.user[1][1], 0);
}

TEST_F(UserRgbComposite, UnknownChannelOrDeepDataSetEndsTheRun) {
    struct Case {
        const char *line;
        const char *message;
    } cases[] = {
        {"SET_IMAGE_RGB_COMPOSITE USERRGB SDSNameR=\"Bands\" SDSNameG=\"Nothing\" SDSNameB=\"Bands\"",
         "ERROR: Unable to find this SDSname name!! Nothing\n"},
        {"SET_IMAGE_RGB_COMPOSITE USERRGB SDSNameR=\"Deep\" SDSNameG=\"Bands\" SDSNameB=\"Bands\"",
         "SDS rank error 8 > 6!!\n"},
    };
    for (const Case &c : cases) {
        // Both errors end the process, so each line runs in a fork. "went on" would be printed
        // only if the command returned, and it would then break the exact comparison.
        ForkResult r = run_forked([&] {
            std::string line = c.line;
            Ftr_get_scan_line(line);
            printf("went on\n");
        });
        EXPECT_EQ(r.out, c.message) << c.line;
        EXPECT_EQ(r.status, 255) << c.line;
    }
}

// ---- earth icon

TEST_F(ImageOptions, EarthIconPlaceSizeAndBox) {
    dispatch("VERBOSE");
    // These latitudes belong to the image, and the icon has options of the same name. They are set
    // first to show that the icon command leaves them alone.
    Set_Word("LatitudeMin=", 30);
    Set_Word("LatitudeMax=", 50);
    EXPECT_EQ(dispatch("ADD_EARTH_ICON X=10 Y=10 Width=100 Height=100"),
              "add_earth_icon  X= 10 Y= 10 W= 100 H= 100 \n");
    EXPECT_EQ(addings, 1);
    EXPECT_EQ(SMALLICON.column, 10);
    EXPECT_EQ(SMALLICON.width, 100);
    EXPECT_EQ(ICONBUFFER.height, 100.0f);
    // Equal minimum and maximum latitudes are how a box that was not given is recognised.
    EXPECT_EQ(SMALLICON.box[0], SMALLICON.box[1]);  // no box of its own
    EXPECT_EQ(Get_Word("LatitudeMin="), 30);        // the image area stays
    EXPECT_EQ(Get_Word("LatitudeMax="), 50);

    // A size the icon cannot have is refused with its line.
    EXPECT_EQ(gryvane::line_faults("ADD_EARTH_ICON", " Width=70000 Height=-3").size(), 2u);
    EXPECT_EQ(dispatch("ADD_EARTH_ICON X=5 Y=6 Width=0 Height=0 LatitudeMin=-10 LatitudeMax=10 "
                       "LongitudeMin=20 LongitudeMax=40"),
              "add_earth_icon  X= 5 Y= 6 W= 0 H= 0 \\\n"
              "                       LatitudeMin=-10 LatitudeMax=10 LongitudeMin=20 LongitudeMax=40\n");
    // A size of 0 is accepted, whereas the negative height above was refused.
    EXPECT_EQ(SMALLICON.width, 0);
    EXPECT_EQ(SMALLICON.height, 0);
    // The box is ordered latitude minimum, latitude maximum, longitude minimum, longitude maximum,
    // so entries 1 and 3 are the two upper ends.
    EXPECT_EQ(SMALLICON.box[1], 10.0f);
    EXPECT_EQ(SMALLICON.box[3], 40.0f);
    EXPECT_EQ(Get_Word("LatitudeMin="), 30);

    // A mosaic's output area moves the box only when its latitudes differ.
    Set_Word("LatitudeMinTo=", 5);
    Set_Word("LatitudeMaxTo=", 5);
    // Both output latitudes are 5 here, so there is no area to move to and the box keeps its -10.
    move_earthicon();
    EXPECT_EQ(SMALLICON.box[0], -10.0f);
    Set_Word("LatitudeMaxTo=", 15);
    Set_Word("LongitudeMinTo=", 1);
    Set_Word("LongitudeMaxTo=", 2);
    // With latitudes from 5 to 15 the area is usable, and all of it replaces the icon's own box.
    move_earthicon();
    EXPECT_EQ(SMALLICON.box[0], 5.0f);
    EXPECT_EQ(SMALLICON.box[1], 15.0f);
    EXPECT_EQ(SMALLICON.box[3], 2.0f);
}

TEST_F(ImageOptions, EarthIconImageColoursTheGlobeAndOutline) {
    dispatch("ADD_EARTH_ICON X=0 Y=0 Width=100 Height=100 LatitudeMin=30 LatitudeMax=50 LongitudeMin=0 "
             "LongitudeMax=30");
    build_earth_icon_image();
    ASSERT_NE(ICONBUFFER.red, nullptr);
    EXPECT_EQ(ICONBUFFER.pixelWidth, 100);
    // The pixels are stored row by row, 100 to a row, so pixel (x, y) is at y * 100 + x in each of
    // the three colour arrays.
    auto rgb = [](int x, int y) {
        const size_t i = size_t(y) * 100 + size_t(x);
        return std::vector<int>{ICONBUFFER.red[i], ICONBUFFER.green[i], ICONBUFFER.blue[i]};
    };
    EXPECT_EQ(rgb(0, 0), (std::vector<int>{255, 255, 255}));  // off the globe
    // Each pixel has to be pure white, red, green or blue. Anything else counts as "other", so
    // blended edge colours would fail the test, and the red count shows that the outline was
    // drawn.
    int red = 0, other = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const std::vector<int> c = rgb(x, y);
            if (c == std::vector<int>{255, 0, 0}) ++red;
            else if (c != std::vector<int>{255, 255, 255} && c != std::vector<int>{0, 255, 0} &&
                     c != std::vector<int>{0, 0, 255})
                ++other;
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(other, 0);
    // The centre must lie on the globe, so it may have any of the drawn colours but not the white
    // of the surroundings.
    const std::vector<int> centre = rgb(50, 50);
    EXPECT_TRUE(centre == (std::vector<int>{0, 255, 0}) || centre == (std::vector<int>{0, 0, 255}) ||
                centre == (std::vector<int>{255, 0, 0}));

    // Too small an icon builds nothing.
    dispatch("ADD_EARTH_ICON Width=1 Height=50");
    build_earth_icon_image();
    // The 100 by 100 image built before must be gone too, so that no old icon is left to be drawn.
    EXPECT_EQ(ICONBUFFER.red, nullptr);
    EXPECT_EQ(ICONBUFFER.pixelWidth, 0);
}

// ---- annotations

TEST_F(ImageOptions, TextsFillTheTableUntilCleared) {
    dispatch("VERBOSE");
    EXPECT_EQ(dispatch("ADD_TEXT \"Hello\""),
              "add_text X=10 Y=10 Border=0 SizeFactor=1.0 Rotation=0.00 \\\n"
              "           ForegroundColor=BLACK Textbackground=TRANSPARENT FontName=Courb.ttf \\\n"
              "           Text=\"Hello\"\n");
    // The record is dereferenced on the next line, so a missing one has to stop the test.
    ASSERT_NE(TEXTADDING[0], nullptr);
    const TextAdding &t = *TEXTADDING[0];
    EXPECT_EQ(t.x, 10.0f);
    EXPECT_EQ(t.y, 10.0f);
    EXPECT_EQ(t.text_color, 0);
    // The number 5 stands for TRANSPARENT, the default shown in the echo.
    EXPECT_EQ(t.text_background, 5);
    EXPECT_EQ(t.font_name, "Courb.ttf");
    EXPECT_EQ(*t.annotation_text, "Hello");

    dispatch("ADD_TEXT X=0.5 Y=0.9 Text=\"Title\" ForegroundColor=RED "
             "FontName=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.ttf");
    const TextAdding &t1 = *TEXTADDING[1];
    EXPECT_EQ(t1.x, 0.5f);
    EXPECT_EQ(*t1.annotation_text, "Title");
    EXPECT_EQ(t1.text_color, 2);
    // The name is cut to 30 characters, the 26 letters and then 0123. The shortened form is also
    // written back to the shared text option.
    EXPECT_EQ(t1.font_name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    EXPECT_EQ(*STRINGS.FontName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    // The text never carries over; an empty line adds nothing.
    EXPECT_EQ(dispatch("ADD_TEXT"), "");
    // The empty line leaves a record without a text in slot 2. That slot does not count as used,
    // since the loop below puts its first text, t2, there.
    EXPECT_FALSE(TEXTADDING[2]->annotation_text.has_value());

    dispatch("VERBOSE");
    // Slots 0 and 1 are taken, so t2 to t511 fill the table and t512 finds no room.
    for (int k = 2; k < 513; ++k) dispatch("ADD_TEXT \"t" + std::to_string(k) + "\"");
    EXPECT_EQ(*TEXTADDING[511]->annotation_text, "t511");  // the 513th was dropped
    clear_TEXTADDING();
    EXPECT_EQ(TEXTADDING[0], nullptr);
    clear_TEXTADDING();  // nothing freed twice
    // Filling the table a second time shows that clearing also starts the count again at slot 0.
    for (int k = 0; k < 512; ++k) dispatch("ADD_TEXT \"u" + std::to_string(k) + "\"");
    EXPECT_EQ(*TEXTADDING[511]->annotation_text, "u511");
}

TEST_F(ImageOptions, GridLabelSets) {
    dispatch("VERBOSE");
    EXPECT_EQ(dispatch("ADD_LATITUDE_LABELS LatitudeStep=10 Format=\"abc\" LatitudeRef=5"),
              "add_latitude_labels  Border=0 SizeFactor=1.0 Rotation=0.00 \\\n"
              "           ForegroundColor=BLACK Textbackground=TRANSPARENT FontName=Courb.ttf  "
              "Format=\"abc\" LabelStep=1 \\\n"
              "           Longitude=8421.000 LatitudeMin=0.000  LatitudeMax=0.000 LatitudeStep=10.000 "
              "LatitudeRef=5.000\n");
    const GridLabelAdding &a = *LATADDING[0];
    // "abc" contains no number format, so "%.2f" is stored in its place, although the echo still
    // shows the text as given.
    EXPECT_EQ(a.number_format, "%.2f");
    EXPECT_EQ(a.step, 10.0f);
    EXPECT_EQ(a.reference, 5.0f);
    // No Longitude= was given, and 8421 is stored in its place. The reference of the longitude set
    // below gets the same value.
    EXPECT_EQ(a.line_position, 8421.0f);
    EXPECT_EQ(a.label_step, 1);

    EXPECT_EQ(dispatch("ADD_LONGITUDE_LABELS Latitude=45 LongitudeMin=-20 LongitudeMax=20 "
                       "LongitudeStep=5 LabelStep=0 Format=%.0f BackgroundColor=WHITE"),
              "add_longitude_labels  Border=0 SizeFactor=1.0 Rotation=0.00 \\\n"
              "           ForegroundColor=BLACK Textbackground=WHITE FontName=Courb.ttf  "
              "Format=\"%.0f\" LabelStep=0 \\\n"
              "           Latitude=45.000 LongitudeMin=-20.000  LongitudeMax=20.000 LongitudeStep=5.000\n");
    const GridLabelAdding &o = *LONADDING[0];
    EXPECT_EQ(o.number_format, "%.0f");
    EXPECT_EQ(o.reference, 8421.0f);
    EXPECT_EQ(o.text_background, 1);
    EXPECT_EQ(o.label_step, 0);  // stored as given

    // One set is already there, so steps 1, 2 and 3 go to slots 1, 2 and 3, and the set with step
    // 4 is dropped.
    for (int k = 0; k < 4; ++k) dispatch("ADD_LATITUDE_LABELS LatitudeStep=" + std::to_string(k + 1));
    EXPECT_EQ(LATADDING[3]->step, 3.0f);  // the fifth set was dropped
    clear_TEXTADDING();
    EXPECT_EQ(LATADDING[0], nullptr);
    EXPECT_EQ(LONADDING[0], nullptr);
}

TEST_F(ImageOptions, ColourScaleLegends) {
    dispatch("VERBOSE");
    EXPECT_EQ(dispatch("ADD_SCALE_TO_IMAGE ColorLut=Rainbow2 Labels=\"0 low 255 high\" TextFormat=\"%d%%\""),
              "add_scale_to_image X=10 Y=10 Width=128 Height= 40  ColorLut=\"Rainbow2\"\\\n"
              "           TickColor=RED ForegroundColor=BLACK Textbackground=TRANSPARENT \\\n"
              "           TextFormat=\"%d%%\" FontName=Courb.ttf SizeFactor=2.0 UpLeftSide=NO NoTicks=NO\\\n"
              "           LabelPosition=\"0 low 255 high\"\n");
    EXPECT_EQ(CURCOLSCA, 0);
    const ColorScaleLegend &c = COLORSCALE[0];
    EXPECT_EQ(c.on, 1);
    EXPECT_EQ(c.width, 128.0f);
    EXPECT_EQ(c.tick_color, 2);
    // The text is read as pairs of a position and a label: 0 with "low" and 255 with "high".
    EXPECT_EQ(c.label_count, 2);
    EXPECT_EQ(c.label_format, "%d%%");
    std::vector<uint16_t> r(256), g(256), b(256);
    // Table 4 is Rainbow2, loaded here separately to compare with the copy that the legend keeps.
    load_color_lut(4, r.data(), g.data(), b.data());
    EXPECT_EQ(c.lut_red, r);
    EXPECT_EQ(c.lut_blue, b);

    dispatch("VERBOSE");
    dispatch("ADD_SCALE_TO_IMAGE X=0.1 Y=0.9 Width=0.3 Height=0.05 TextFormat=\"abc\"");
    const ColorScaleLegend &d = COLORSCALE[1];
    EXPECT_TRUE(d.lut_red.empty());  // the table never carries over
    EXPECT_EQ(d.width, 0.3f);
    // As with the grid labels, a text without a number format is replaced by "%.2f".
    EXPECT_EQ(d.label_format, "%.2f");
    EXPECT_EQ(d.label_count, 2);  // Labels= is a text option and stays

    // Two legends exist already, so X=2 to X=9 fill slots 2 to 9 and X=10 is ignored. The X value
    // equals the slot number, which makes the last one kept easy to check.
    for (int k = 2; k < 11; ++k) dispatch("ADD_SCALE_TO_IMAGE X=" + std::to_string(k));
    EXPECT_EQ(CURCOLSCA, 9);  // the eleventh was ignored
    EXPECT_EQ(COLORSCALE[9].x, 9.0f);
}

TEST_F(ImageOptions, ImageFrameRecord) {
    dispatch("VERBOSE");
    EXPECT_EQ(dispatch("ADD_IMAGE_FRAME Size=20 TopTitle=\"Top\""),
              "add_image_frame  Size=20 Red=128 Green=128 Blue=128   FrameColor=\"\"    \\\n"
              "           FontName=\"Courb.ttf\"  TitleColor=\"\" TitleSizeFactor=1.000000   \\\n"
              "           TopTitle=\"Top\"   \\\n"
              "           BottomTitle=\"\" \n");
    const ImageFrameAdding &f = ADDFRAMETOFILE;
    EXPECT_EQ(f.size, 20);
    EXPECT_EQ(f.red, 128);
    // The echo shows an empty name, but the stored colour number is 2, the same number that RED
    // has for texts.
    EXPECT_EQ(f.frameColor, 2);
    EXPECT_EQ(f.titleColor, 2);
    EXPECT_EQ(f.topTitle, "Top");
    dispatch("VERBOSE");
    dispatch("ADD_IMAGE_FRAME Size=20 Red=8421 FrameColor=BLUE TitleColor=GREEN");
    EXPECT_EQ(f.red, 8421);
    EXPECT_EQ(f.frameColor, 6);
    EXPECT_EQ(f.titleColor, 3);
    // A line without options sets the size to 0, which takes the frame away again.
    dispatch("ADD_IMAGE_FRAME");
    EXPECT_EQ(f.size, 0);
}

}  // namespace

// ---- pixels of a written image

namespace {

// A swath (latitudes 40 to 42, longitudes 10 to 13) whose uint8 "Mask" has bit 4 set on
// the northern half (rows 10 to 19) and bit 1 everywhere.
void write_masked_swath(const std::string &path) {
    std::vector<HdfDataSet> sets = latlon_pair(20, 30, 40.0f, 2.0f, 10.0f, 3.0f);
    HdfDataSet data = data_set("Reflectance", DFNT_INT16, {20, 30});
    std::vector<int16_t> values(600);
    // The factor 7 has no common divisor with 800, so the 600 cells all get different values
    // between 100 and 899.
    for (size_t i = 0; i < values.size(); ++i) values[i] = int16_t(100 + (i * 7) % 800);
    data.values = bytes_of(values);
    sets.push_back(data);
    HdfDataSet mask = data_set("Mask", DFNT_UINT8, {20, 30});
    std::vector<uint8_t> bits(600);
    // i / 30 is the row, so cells from row 10 on hold 1 + 4 = 5 and the rest hold 1. The shared
    // bit 1 shows that the filter tests its own bit and not just a value other than zero.
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(1 | (i / 30 >= 10 ? 4 : 0));
    mask.values = bytes_of(bits);
    sets.push_back(mask);
    write_sds_file(path, sets);
}

using ImagePixels = BatchChild;

TEST_F(ImagePixels, BackgroundFrameAndFilterColours) {
    write_masked_swath(work_dir() + "/swath.hdf");
    make_dirs(work_dir() + "/out");
    // Both runs share this setup, so their images can be compared pixel by pixel. The grid has
    // 0.05 degrees per pixel each way: 5 / 100 in longitude and 4 / 80 in latitude.
    const std::string head =
        "SET_OUTPUT_DIRECTORY out\n"
        "SET_INPUT_HDF_FILE swath.hdf\n"
        "SELECT_SDS SDSName=\"Reflectance\"\n"
        "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=39 LatitudeMaxTo=43 \\\n"
        "    LongitudeMinTo=9 LongitudeMaxTo=14 WidthTo=100 HeightTo=80\n"
        "SET_IMAGE_BACKGROUND Color=200\n";
    // A frame applies to the images created after it, so the plain image comes first and each new
    // frame line replaces the one before.
    ChildResult r = run_file(head +
                             "CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=plain.tif\n"
                             "ADD_IMAGE_FRAME Size=20\n"
                             "CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=grey.tif\n"
                             "ADD_IMAGE_FRAME Size=20 Red=8421 FrameColor=BLUE\n"
                             "CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=blue.tif\n"
                             "ADD_IMAGE_FRAME\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    // The filter masks are read as the granule is set up for its first image.
    r = run_file("SET_PIXEL_FILTER MaskSDSName=Mask FilterValue=&0x04 LookUpTable=YES Red=255 "
                 "Green=0 Blue=0\n" +
                 head + "CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=filtered.tif\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const RgbPixels plain = read_tiff_rgb(work_dir() + "/out/plain.tif");
    ASSERT_EQ(plain.width, 100) << r.out;
    ASSERT_EQ(plain.height, 80);
    EXPECT_EQ(plain.at(2, 2), (std::vector<int>{200, 200, 200}));    // outside the swath
    EXPECT_EQ(plain.at(97, 77), (std::vector<int>{200, 200, 200}));
    EXPECT_NE(plain.at(50, 40), (std::vector<int>{200, 200, 200}));  // lat 41, lon 11.5

    const RgbPixels grey = read_tiff_rgb(work_dir() + "/out/grey.tif");
    // A frame of 20 is added on each side, so the image grows from 100 by 80 to 140 by 120.
    ASSERT_EQ(grey.width, 140);
    ASSERT_EQ(grey.height, 120);
    const RgbPixels blue = read_tiff_rgb(work_dir() + "/out/blue.tif");
    ASSERT_EQ(blue.width, 140);
    // The points are two opposite corners, column 19 as the last one of the left border, and row
    // 100 as the first one under the image, which fills rows 20 to 99.
    for (const auto &p : std::vector<std::pair<int, int>>{{0, 0}, {19, 60}, {139, 119}, {70, 100}}) {
        EXPECT_EQ(grey.at(p.first, p.second), (std::vector<int>{128, 128, 128})) << p.first << "," << p.second;
        // This frame has both Red=8421 and FrameColor=BLUE, and the named colour is what gets
        // drawn.
        EXPECT_EQ(blue.at(p.first, p.second), (std::vector<int>{0, 0, 255})) << p.first << "," << p.second;
    }
    EXPECT_EQ(grey.at(20 + 50, 20 + 40), plain.at(50, 40));  // the image inside the frame

    // Rows 10 to 19 of the swath (latitudes above 41.05) carry bit 4: those pixels turn
    // red, every other pixel keeps its colour.
    const RgbPixels filtered = read_tiff_rgb(work_dir() + "/out/filtered.tif");
    ASSERT_EQ(filtered.width, 100);
    ASSERT_EQ(filtered.height, 80);
    int red = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            // The position of the pixel's centre, with row 0 in the north: pixel (0, 0) lies at
            // latitude 42.975 and longitude 9.025.
            const double lat = 43 - (y + 0.5) * 4 / 80, lon = 9 + (x + 0.5) * 5 / 100;
            const std::vector<int> got = filtered.at(x, y);
            // Only pixels well inside the masked half must be red, and only those well away from
            // it must match the plain image. The strips between the two tests, along the edges and
            // near latitude 41.05, are not compared.
            if (lon > 10.1 && lon < 12.9 && lat > 41.3 && lat < 41.9) {
                EXPECT_EQ(got, (std::vector<int>{255, 0, 0})) << x << "," << y;
            } else if (lon < 9.9 || lon > 13.1 || lat < 40.9 || lat > 42.1) {
                EXPECT_EQ(got, plain.at(x, y)) << x << "," << y;
            }
            if (got == std::vector<int>{255, 0, 0}) ++red;
        }
    // The inner area alone has 56 columns and 12 rows, or 672 pixels, so 100 is a low floor. It
    // would catch a loop whose position tests matched no pixel at all.
    EXPECT_GT(red, 100);
}

}  // namespace
