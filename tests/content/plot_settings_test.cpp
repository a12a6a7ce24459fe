// The plot-parameter and plot-index dialogs' rules, driven through a stand-in view, and the
// per-user PLOT_PARAMETERS file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "airs/airs.h"
#include "app/app.h"
#include "app/forms.h"
#include "content/content.h"
#include "content/plot_dialogs.h"
#include "fake_dialog_view.h"
#include "hdf/hdf.h"
#include "imageview/image_plots.h"
#include "plot/plot_fixture.h"
#include "support/test_env.h"

using content_test::FakeDialogView;
using gryvane_test::home_dir;
using gryvane_test::read_file;
using gryvane_test::write_file;

namespace {

// Replaces the widgets with one view that serves both dialogs; tests set its fields, call a dialog
// routine and read the view or the globals back. The view is keyed by entry number, and PP_ and
// PI_ numbers both start at 0, so one test should not mix the two dialogs.
class PlotSettings : public PlotRecords {
  protected:
    FakeDialogView view;
    void SetUp() override {
        PlotRecords::SetUp();
        vexa_init_plot_stack();
        gryvane::reset_plot_param();
        WINDOWNUM = 1;
        // The routines do nothing for a dialog that is not shown, so both slots are marked created
        // and shown although there is no widget behind them.
        Drawing_window[SLOT_PLOT_SETTINGS] = WindowSlot{nullptr, 1, 1};
        Drawing_window[SLOT_SDS_INDEXES] = WindowSlot{nullptr, 1, 1};
        gryvane::set_plot_parameters_view(&view);
        gryvane::set_plot_indexes_view(&view);
        std::snprintf(dirHome, sizeof dirHome, "%s", home_dir().c_str());
        gryvane_test::make_dirs(home_dir() + "/.Gryvane");
        // With no image and no selected file entry, routines that end in a plot have nothing to
        // draw, and the tests see only what they store.
        IMAGE.data = nullptr;
        CALIBR.apply = 0;
        HDFFILE.current = -1;
        INDEX = SliceSelection{};
    }
    void TearDown() override {
        // The registered pointers are global while the view belongs to the fixture, so they must
        // be cleared before the fixture goes away.
        gryvane::set_plot_parameters_view(nullptr);
        gryvane::set_plot_indexes_view(nullptr);
        Drawing_window[SLOT_PLOT_SETTINGS] = WindowSlot{};
        Drawing_window[SLOT_SDS_INDEXES] = WindowSlot{};
        PlotRecords::TearDown();
    }
    std::string settings_file() { return home_dir() + "/.Gryvane/PLOT_PARAMETERS"; }
    // Types the three histogram fields and switches freeze on.
    void classes(const char *size, const char *low, const char *high) {
        // Only prepares the view. Nothing reaches PLOT_PARAM or AIRS_PLOT until Get_freezeXstepnew
        // reads these fields.
        view.texts[PP_text7] = size;
        view.texts[PP_text30] = low;
        view.texts[PP_text31] = high;
        view.toggles[PP_toggleButton5] = true;
    }
};

// Checks both directions, from menu item to stored code and from stored code back to the item
// shown.
TEST_F(PlotSettings, MenuItemsStoreStylesOfTheEditedWindow) {
    WINDOWNUM = 3;
    // The colour routine stores its argument as it is, whereas the line and mark routines store
    // one less: 16 stays 16, 2 becomes 1 and 11 becomes 10.
    set_color(16);
    Plot_typecurve(2);
    Plot_symbcurve(11);
    EXPECT_EQ(CURVE_PARAM[3].colour, 16);
    EXPECT_EQ(CURVE_PARAM[3].lineType, 1) << "\"Solid\" passes 2";
    EXPECT_EQ(CURVE_PARAM[3].mark, 10) << "the filled square";
    Plot_typecurve(1);
    EXPECT_EQ(CURVE_PARAM[3].lineType, 0) << "\"No line\"";
    EXPECT_EQ(CURVE_PARAM[1].colour, 0) << "window 1 untouched";

    // Loading shows the item of each stored code; codes outside the menus show its default.
    gryvane::load_plot_parameters_dialog(3);
    EXPECT_EQ(view.history[PP_menu5], PP_COLOUR_ITEMS + 5) << "White";
    EXPECT_EQ(view.history[PP_menu4], PP_LINE_ITEMS + 1) << "No line";
    // Mark 10 sits at offset 11, since the heading in the list pushes the filled marks down by
    // one.
    EXPECT_EQ(view.history[PP_menu6], PP_MARK_ITEMS + 11) << "past the --Filled-- label";
    // None of these three codes has a menu item. Each menu must then fall back to a fixed item
    // instead of keeping the one shown by the load before.
    CURVE_PARAM[3].colour = 14;
    CURVE_PARAM[3].lineType = 9;
    CURVE_PARAM[3].mark = 40;
    gryvane::load_plot_parameters_dialog(3);
    EXPECT_EQ(view.history[PP_menu5], PP_COLOUR_ITEMS) << "Default";
    EXPECT_EQ(view.history[PP_menu4], PP_LINE_ITEMS + 1) << "No line";
    EXPECT_EQ(view.history[PP_menu6], PP_MARK_ITEMS) << "No mark";
}

TEST_F(PlotSettings, TitleAndRedrawFollowThePlotKind) {
    PLOT_PARAM.addMode = 1;
    PLOT_PARAM.maskFilter = 1;
    PLOT_PARAM.classSize = 0.5f;
    PLOT_PARAM.minimum = -2.0f;
    PLOT_PARAM.maximum = 30.0f;
    WINDOWNUM = 3;
    gryvane::load_plot_parameters_dialog(3);
    EXPECT_EQ(view.labels[PP_label19], "Global plot parameters (AIRS transect)        ");
    EXPECT_FALSE(view.mapped[PP_pushButton52]);
    EXPECT_TRUE(view.toggles[PP_toggleButton4]);
    // Freeze was left at 0 by the reset in SetUp, so this toggle stays off while its two
    // neighbours are on.
    EXPECT_FALSE(view.toggles[PP_toggleButton5]);
    EXPECT_TRUE(view.toggles[PP_toggleButton7]);
    // Numbers are shown without trailing zeros, so -2.0 appears as "-2".
    EXPECT_EQ(view.texts[PP_text7], "0.5");
    EXPECT_EQ(view.texts[PP_text30], "-2");
    EXPECT_EQ(view.texts[PP_text31], "30");
    WINDOWNUM = 1;
    gryvane::load_plot_parameters_dialog(0);
    EXPECT_EQ(view.labels[PP_label19], "Global plot parameters (Standard image window)");
    EXPECT_TRUE(view.mapped[PP_pushButton52]);
    // The trailing blanks belong to the titles and are compared exactly. The scatter title comes
    // to 48 characters, the others to 46.
    EXPECT_STREQ(gryvane::plot_parameters_title(5), "Global plot parameters (AIRS scatter diagram)   ");
    EXPECT_STREQ(gryvane::plot_parameters_title(2), "Global plot parameters (AIRS Pixel spectrum)  ");
    EXPECT_STREQ(gryvane::plot_parameters_title(4), "Global plot parameters (AIRS histogram)       ");

    // Hidden, the dialog takes no histogram values.
    Drawing_window[SLOT_PLOT_SETTINGS].shown = 0;
    // Emptied first, so that any entry found afterwards must have been written by SET_text7.
    view.texts.clear();
    SET_text7(1, 2, 3);
    EXPECT_TRUE(view.texts.empty());
}

// Covers how class width and bounds are worked out from typed text, and which of the two records
// receives them.
TEST_F(PlotSettings, HistogramClassesFromTheFields) {
    struct Case {
        const char *size, *low, *high;
        float classSize, minimum, maximum;
    } cases[] = {
        {"", "0", "100", 100.0f / 8192.0f, 0, 100},
        {"0", "5", "5", 1, 0, 0},
        {"2.5", "-10", "10", 2.5f, -10, 10},
        {"abc", "1", "9", 8.0f / 8192.0f, 1, 9},
        // Unreadable bounds keep the values held before.
        {"3", "x", "", 3, 7, 70},
    };
    // An empty, zero or unreadable size is replaced by the range divided by 8192, so "abc" with 1
    // and 9 gives 8/8192. Equal bounds leave no range to divide: 5 and 5 give width 1 and both
    // bounds 0. A size that can be read is taken as typed.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.size) + "|" + c.low + "|" + c.high);
        // Set again for each row, with values that only the last row expects, so bounds that were
        // kept can be told from bounds that were read.
        PLOT_PARAM.minimum = 7;
        PLOT_PARAM.maximum = 70;
        classes(c.size, c.low, c.high);
        Get_freezeXstepnew();
        EXPECT_EQ(PLOT_PARAM.freeze, 1);
        EXPECT_FLOAT_EQ(PLOT_PARAM.classSize, c.classSize);
        EXPECT_EQ(PLOT_PARAM.minimum, c.minimum);
        EXPECT_EQ(PLOT_PARAM.maximum, c.maximum);
    }
    // Off: only the switch is taken; hidden: nothing.
    view.toggles[PP_toggleButton5] = false;
    Get_freezeXstepnew();
    EXPECT_EQ(PLOT_PARAM.freeze, 0);
    // Still the 70 kept by the last row, since with freeze off the fields are not read.
    EXPECT_EQ(PLOT_PARAM.maximum, 70);
    Drawing_window[SLOT_PLOT_SETTINGS].shown = 0;
    // The toggle is on while the stored switch is 0, so a routine that ignored the hidden state
    // would be caught.
    view.toggles[PP_toggleButton5] = true;
    Get_freezeXstepnew();
    EXPECT_EQ(PLOT_PARAM.freeze, 0);

    // The AIRS histogram keeps its own record, in double precision, with 50 classes.
    Drawing_window[SLOT_PLOT_SETTINGS].shown = 1;
    // Window 4 sends the result to the AIRS record. An empty size gives (300 - 200) / 50 = 2.
    WINDOWNUM = 4;
    classes("", "200", "300");
    Get_freezeXstepnew();
    EXPECT_EQ(AIRS_PLOT.histogram_freeze, 1);
    EXPECT_DOUBLE_EQ(AIRS_PLOT.histogram_step, 2.0);
    EXPECT_DOUBLE_EQ(AIRS_PLOT.histogram_min, 200.0);
    EXPECT_EQ(PLOT_PARAM.freeze, 0) << "the image-window record is left";
    // Equal bounds follow the same rule as for the image window: step 1 and bounds 0.
    classes("", "5", "5");
    Get_freezeXstepnew();
    EXPECT_DOUBLE_EQ(AIRS_PLOT.histogram_step, 1.0);
    EXPECT_DOUBLE_EQ(AIRS_PLOT.histogram_max, 0.0);
}

TEST_F(PlotSettings, RedrawSwitchesFreezeOnAndPlotsNothingBeforeABox) {
    view.toggles[PP_toggleButton5] = false;
    view.texts[PP_text30] = "0";
    view.texts[PP_text31] = "10";
    // Four zeros mean that no box has been drawn on the image. The freeze switch and bounds are
    // still taken, but no plot window opens.
    IMAGE_PLOTS.box[0] = IMAGE_PLOTS.box[1] = IMAGE_PLOTS.box[2] = IMAGE_PLOTS.box[3] = 0;
    Get_freezeXstep(1);
    EXPECT_TRUE(view.toggles[PP_toggleButton5]);
    EXPECT_EQ(PLOT_PARAM.freeze, 1);
    EXPECT_EQ(get_plotwin_no(1), 0);
}

// Follows the two format fields through checking, storing and writing to the file.
TEST_F(PlotSettings, SetParametersWritesTheFileAndRefusesBadFormats) {
    view.texts[PP_text12] = "%d%s";
    view.texts[PP_text13] = "%.3f";
    // The refusal is printed on standard output, so it has to be captured around the call.
    testing::internal::CaptureStdout();
    HDF_plotparamset();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Invalid label format: %d%s"), std::string::npos) << out;
    EXPECT_STREQ(CURVE_PARAM[1].xFormat, "");
    // A bad x format does not hold back the y format entered in the same call.
    EXPECT_STREQ(CURVE_PARAM[1].yFormat, "%.3f");
    std::string expected;
    // Each call writes all 12 windows, not just the edited one. A window takes three lines: its
    // four numbers, its x format and its y format, with an empty line for an empty format.
    for (int w = 0; w < 12; ++w)
        expected += std::string(" 2 1 0 0     \n") + "\n" + (w == 1 ? "%.3f" : "") + "\n";
    EXPECT_EQ(read_file(settings_file()), expected);

    // Blank and "#" formats are emptied without a message; long ones are cut to 63.
    view.texts[PP_text12] = "   ";
    view.texts[PP_text13] = "#%.2f";
    HDF_plotparamset();
    EXPECT_STREQ(CURVE_PARAM[1].xFormat, "");
    EXPECT_STREQ(CURVE_PARAM[1].yFormat, "");
    view.texts[PP_text12] = "%.1f" + std::string(100, 'a');
    HDF_plotparamset();
    // The four characters of "%.1f" and 59 of the letters make up the 63 that are kept.
    EXPECT_EQ(std::string(CURVE_PARAM[1].xFormat), "%.1f" + std::string(59, 'a'));
}

// Works through a good file, a short one, a damaged one and a missing one. The defaults are line
// type 2, mark 1 and colour 0, which is how untouched windows are recognised.
TEST_F(PlotSettings, FileReadingKeepsWhatItCannotRead) {
    const std::string file = settings_file();
    // Window 1: solid line, no mark, automatic colour, default formats.
    write_file(file, " 2 1 0 0     \n%.1f\n%.2e\n1 0 -1 0\n\n\n");
    load_plot_parameters();
    EXPECT_EQ(CURVE_PARAM[0].lineType, 2);
    EXPECT_STREQ(CURVE_PARAM[0].xFormat, "%.1f");
    EXPECT_STREQ(CURVE_PARAM[0].yFormat, "%.2e");
    // The second record has neither the leading blank nor the padding that the program writes, so
    // reading does not depend on exact spacing.
    EXPECT_EQ(CURVE_PARAM[1].lineType, 1);
    EXPECT_EQ(CURVE_PARAM[1].mark, 0);
    EXPECT_EQ(CURVE_PARAM[1].colour, -1);
    EXPECT_STREQ(CURVE_PARAM[1].xFormat, "");
    for (int w = 2; w < 12; ++w) {
        EXPECT_EQ(CURVE_PARAM[w].lineType, 2) << w;
        EXPECT_EQ(CURVE_PARAM[w].mark, 1) << w;
    }

    // A file that ends after window 3 leaves windows 4 to 11 at their defaults; a bad
    // format and the fields that fail to read are passed over.
    std::string shortFile;
    // Four records of three lines fill windows 0 to 3. Their numbers 5 6 7 8 go to line type,
    // mark, colour and the fourth field, in that order.
    for (int w = 0; w < 4; ++w) shortFile += " 5 6 7 8\n%d%s\n%g\n";
    write_file(file, shortFile);
    // Back to the defaults, or values from the file read before could pass for values of this one.
    vexa_init_plot_stack();
    load_plot_parameters();
    EXPECT_EQ(CURVE_PARAM[3].lineType, 5);
    EXPECT_EQ(CURVE_PARAM[3].fourth, 8);
    // The refused x format leaves the field empty, and the y format on the next line is still read
    // in its proper place.
    EXPECT_STREQ(CURVE_PARAM[3].xFormat, "");
    EXPECT_STREQ(CURVE_PARAM[3].yFormat, "%g");
    for (int w = 4; w < 12; ++w) {
        EXPECT_EQ(CURVE_PARAM[w].lineType, 2) << w;
        EXPECT_EQ(CURVE_PARAM[w].colour, 0) << w;
    }
    // Reading the numbers stops at "x": line type becomes 4 and the mark keeps its default 1. The
    // second line is far longer than a format may be and is not a valid one either.
    write_file(file, " 4 x\n" + std::string(300, '%') + "\n");
    vexa_init_plot_stack();
    load_plot_parameters();
    EXPECT_EQ(CURVE_PARAM[0].lineType, 4);
    EXPECT_EQ(CURVE_PARAM[0].mark, 1);
    EXPECT_STREQ(CURVE_PARAM[0].xFormat, "");
    // A missing file changes nothing.
    std::remove(file.c_str());
    load_plot_parameters();
    // No reset before this load, so the 4 from the damaged file shows that a missing file does not
    // even restore defaults.
    EXPECT_EQ(CURVE_PARAM[0].lineType, 4);
}

// ---- the plot-index dialog

class PlotIndexes : public PlotSettings {
  protected:
    // Builds a selection of the given rank without opening a file. The 16 sizes are all written,
    // with zeros past the rank, so nothing is left from an earlier selection.
    void rank(std::vector<int> sizes) {
        INDEX = SliceSelection{};
        INDEX.rank = int(sizes.size());
        for (int d = 0; d < 16; ++d) INDEX.dimSize[d] = d < INDEX.rank ? sizes[size_t(d)] : 0;
    }
    bool x_shown(int k) { return view.mapped[plot_index_x_field(k)]; }
    bool y_shown(int k) { return view.mapped[plot_index_y_field(k)]; }
};

TEST_F(PlotIndexes, ColumnsFollowTheDimensions) {
    rank({10, 20, 30});
    PLOT_PARAM.dataDim = 2;
    PLOT_PARAM.xFromData = PLOT_PARAM.yFromData = 1;
    for (int d = 0; d < 6; ++d) {
        // X and Y get different runs of numbers, so each text can be traced: "4" is xIndex[1] = 3
        // + 1 and "7" is yIndex[0] = 7 + 0.
        PLOT_PARAM.xIndex[d] = 3 + d;
        PLOT_PARAM.yIndex[d] = 7 + d;
    }
    gryvane::load_plot_indexes();
    const char *labels[] = {"(   10)", "(   20)", "(   30)"};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(view.mapped[plot_index_label(k)], k < 3);
        EXPECT_EQ(view.mapped[plot_index_data_toggle(k)], k < 3);
        if (k < 3) {
            EXPECT_EQ(view.labels[plot_index_label(k)], labels[k]);
        }
        // Of the three columns in use, column 2 is the DATA column and shows no position fields,
        // which leaves columns 0 and 1.
        EXPECT_EQ(x_shown(k), k < 2);
        EXPECT_EQ(y_shown(k), k < 2);
        EXPECT_EQ(view.toggles[plot_index_data_toggle(k)], k == 2);
        // Loading also rewrites dataFlag from dataDim, so the two cannot disagree afterwards.
        EXPECT_EQ(PLOT_PARAM.dataFlag[k], k == 2 ? 1 : 0);
    }
    EXPECT_EQ(view.texts[plot_index_x_field(1)], "4");
    EXPECT_EQ(view.texts[plot_index_y_field(0)], "7");
    EXPECT_EQ(view.texts.count(plot_index_x_field(2)), 0u) << "the DATA column is not filled";
    EXPECT_TRUE(view.toggles[PI_toggleButton26]);

    // Clicking the DATA toggle that is on leaves it on; another moves the DATA column.
    view.toggles[plot_index_data_toggle(2)] = false;
    set_toggle22();
    EXPECT_TRUE(view.toggles[plot_index_data_toggle(2)]);
    // The routine of column 0 moves the DATA column there: its fields disappear, those of column 2
    // come back and the old toggle goes off.
    set_toggle20();
    EXPECT_EQ(PLOT_PARAM.dataDim, 0);
    EXPECT_FALSE(x_shown(0));
    EXPECT_TRUE(x_shown(1));
    EXPECT_TRUE(x_shown(2));
    EXPECT_FALSE(view.toggles[plot_index_data_toggle(2)]);
}

TEST_F(PlotIndexes, CoordinateTogglesKeepOneOn) {
    rank({8, 9});
    PLOT_PARAM.xFromData = 0;
    PLOT_PARAM.yFromData = 1;
    gryvane::load_plot_indexes();
    // With X off, its position fields are hidden in every column, not only in the DATA column.
    EXPECT_FALSE(x_shown(0));
    EXPECT_FALSE(x_shown(1));
    // Y switched off as well at rank 2: Y comes back on.
    view.toggles[PI_toggleButton27] = false;
    set_toggleYindex();
    EXPECT_EQ(PLOT_PARAM.yFromData, 1);
    EXPECT_TRUE(view.toggles[PI_toggleButton27]);
    // The same for X when it is the last one on.
    view.toggles[PI_toggleButton26] = true;
    set_toggleXindex();
    view.toggles[PI_toggleButton27] = false;
    set_toggleYindex();
    EXPECT_EQ(PLOT_PARAM.yFromData, 0);
    view.toggles[PI_toggleButton26] = false;
    set_toggleXindex();
    EXPECT_EQ(PLOT_PARAM.xFromData, 1);
    EXPECT_TRUE(view.toggles[PI_toggleButton26]);

    // Rank 1: X on switches Y off, and both may be off.
    rank({5});
    PLOT_PARAM.dataDim = 0;
    PLOT_PARAM.yFromData = 1;
    view.toggles[PI_toggleButton27] = true;
    view.toggles[PI_toggleButton26] = true;
    set_toggleXindex();
    EXPECT_EQ(PLOT_PARAM.xFromData, 1);
    EXPECT_EQ(PLOT_PARAM.yFromData, 0);
    EXPECT_FALSE(view.toggles[PI_toggleButton27]);
    EXPECT_FALSE(x_shown(0)) << "no position fields at rank 1";
    view.toggles[PI_toggleButton26] = false;
    set_toggleXindex();
    EXPECT_EQ(PLOT_PARAM.xFromData, 0);
    EXPECT_EQ(PLOT_PARAM.yFromData, 0);
}

// The fields are read by column number alone, so all six are stored although the rank is 2.
TEST_F(PlotIndexes, DrawSelectionReadsEveryField) {
    rank({4, 5});
    for (int k = 0; k < 6; ++k) {
        view.texts[plot_index_x_field(k)] = std::to_string(k + 1);
        view.texts[plot_index_y_field(k)] = std::to_string(10 + k);
    }
    view.texts[plot_index_x_field(1)] = "";
    view.texts[plot_index_y_field(3)] = "abc";
    HDF_plotparamapply();  // no entry selected: nothing is plotted
    // An empty or unreadable field is stored as -1. That is why x column 1 and y column 3 stand
    // out from the runs 1 to 6 and 10 to 15.
    const int32_t xs[6] = {1, -1, 3, 4, 5, 6}, ys[6] = {10, 11, 12, -1, 14, 15};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(PLOT_PARAM.xIndex[k], xs[k]) << k;
        EXPECT_EQ(PLOT_PARAM.yIndex[k], ys[k]) << k;
    }
    EXPECT_EQ(get_plotwin_no(1), 0);
}

}  // namespace
