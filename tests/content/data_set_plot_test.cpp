// "Show SDS as a plot" on a file of small data sets: the curve of plot window 1, the
// dropped values, constant axes, the style of long curves and the index dialog's choices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/forms.h"
#include "app/journal.h"
#include "modis/modis.h"
#include "content/content.h"
#include "content/plot_dialogs.h"
#include "fake_dialog_view.h"
#include "fake_view.h"
#include "hdf/hdf.h"
#include "plot/plot_fixture.h"
#include "support/hdf_fixtures.h"
#include "support/test_env.h"

#include <hdf/mfhdf.h>

using content_test::FakeDialogView;
using content_test::FakeView;
using namespace gryvane_test;

namespace {

// Writes an HDF file of six small data sets before each test, picks one by name as the file list
// would, and compares what the plot code leaves in GRAPH[1] with values worked out by hand. The
// plot code talks to two fake views, which supply the field texts and record what it sets. Much of
// the state is global (PLOT_PARAM, HDFFILE, runlecture, LASTACTION), so a test has to select an
// entry before it plots and put back the flags it raises. The last two tests leave the data sets
// aside and call the number conversion and the window openers directly.
std::vector<int16_t> ramp16(int n) {
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = int16_t(i % 30000 + 1);
    return v;
}

class DataSetPlot : public PlotRecords {
  protected:
    // Both fakes are members, so they outlive the test body and can still be inspected after a
    // plot call returns.
    FakeView content;
    FakeDialogView dialog;
    std::string path;

    void SetUp() override {
        PlotRecords::SetUp();
        vexa_init_plot_stack();
        gryvane::reset_plot_param();
        gryvane::set_content_view(&content);
        gryvane::set_plot_indexes_view(&dialog);
        runlecture = 0;
        CALIBR.apply = 0;
        HDFUNDEF = 3.4028235e38f;
        path = gryvane_test::work_dir() + "/plots.hdf";
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::vector<HdfDataSet> sets;
        sets.push_back(data_set("five_pts", DFNT_FLOAT32, {5}));
        sets.back().values = bytes_of(std::vector<float>{1.5f, 2.5f, -3.0f, 4.0f, 8.0f});
        sets.push_back(data_set("all_zero", DFNT_INT16, {6}));
        sets.back().values = bytes_of(std::vector<int16_t>(6, 0));
        sets.push_back(data_set("n9999", DFNT_INT16, {9999}));
        // The ramp gives 1 to 9999, which fits int16_t and never repeats, so the curve cannot
        // count as constant.
        sets.back().values = bytes_of(ramp16(9999));
        sets.push_back(data_set("n10000", DFNT_INT16, {10000}));
        sets.back().values = bytes_of(ramp16(10000));
        sets.push_back(data_set("cube", DFNT_INT16, {10, 20, 30}));
        std::vector<int16_t> cube(6000);
        // Each value equals its flat index (last dimension fastest), so a plotted value tells
        // exactly which cell it was read from.
        for (int i = 0; i < 6000; ++i) cube[size_t(i)] = int16_t(i);
        sets.back().values = bytes_of(cube);
        sets.push_back(data_set("fills", DFNT_FLOAT32, {6}));
        // Index 1 lies well below HDFUNDEF (3.4e38) and index 3 is NaN; the test on this set
        // expects both to be dropped.
        sets.back().values = bytes_of(std::vector<float>{1.0f, 1e38f, 2.0f, nan, 3.0f, -4.0f});
        write_sds_file(path, sets);
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
        SDEND_ALL();
        // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_TRUE(HDFinfo(path.c_str()));
    }
    void TearDown() override {
        // The views are detached before the fixture's members are destroyed, otherwise the global
        // pointers would dangle into the next test.
        gryvane::set_content_view(nullptr);
        gryvane::set_plot_indexes_view(nullptr);
        SDEND_ALL();
        PlotRecords::TearDown();
    }
    // Selects the data set `name` as the list does: sizes and plot defaults from its line.
    void select(const char *name) {
        // The loop has no break, so the last matching entry wins. The match is by substring:
        // "five" is enough to find "five_pts", and a new data set whose name contains an older one
        // would be picked in its place.
        int entry = -1;
        for (int e = 0; e < CONTENT_LINES && HDFFILE.line[e]; ++e)
            if (HDFFILE.kind[e] == KIND_SDS && std::strstr(HDFFILE.line[e], name)) entry = e;
        // A failed assertion returns from this helper only; the calling test carries on with the
        // previous selection.
        ASSERT_GE(entry, 0) << name;
        HDFFILE.current = entry;
        content.texts[FC_text1] = HDFFILE.line[entry];
        HDF_readfileselectplotsel();
    }
    // Slots count from 0 within window 1; xs() and ys() copy the slot's `count` points into
    // vectors so that whole curves compare by value.
    static const CurveData &curve(int slot) { return GRAPH[1].curves[slot]; }
    static std::vector<float> xs(int slot) {
        return std::vector<float>(curve(slot).x, curve(slot).x + curve(slot).count);
    }
    static std::vector<float> ys(int slot) {
        return std::vector<float>(curve(slot).y, curve(slot).y + curve(slot).count);
    }
};

TEST_F(DataSetPlot, OneDimensionPlotsAtOnceAgainstTheIndex) {
    select("five");
    HDF_readfileselectplot();
    EXPECT_EQ(IS_ANY_PLOT_WINDOW, 1);
    ASSERT_EQ(get_plotwin_no(1), 1);
    EXPECT_EQ(xs(0), (std::vector<float>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ys(0), (std::vector<float>{1.5f, 2.5f, -3.0f, 4.0f, 8.0f}));
    EXPECT_STREQ(GRAPH[1].title, "five-pts") << "'_' shown as '-'";
    EXPECT_STREQ(GRAPH[1].xUnits, "X");
    EXPECT_STREQ(GRAPH[1].yUnits, "Y");
    EXPECT_EQ(PLOT_PARAM.yFromData, 1) << "with neither switch on, Y is read";
    EXPECT_EQ(runlecture, 0);
    // The view appends to this list, so it is checked before the second plot: entry 3 was turned
    // red during the read and cleared after it.
    EXPECT_EQ(content.red, (std::vector<std::string>{"3,3,1", "3,3,0"}));
    // Not in add mode: the next plot replaces the curve.
    HDF_readfileselectplot();
    EXPECT_EQ(get_plotwin_no(1), 1);
    // Add mode keeps the curve already there, so the same data set now fills a second slot.
    PLOT_PARAM.addMode = 1;
    HDF_readfileselectplot();
    EXPECT_EQ(get_plotwin_no(1), 2);
}

TEST_F(DataSetPlot, DroppedValuesAndConstantAxes) {
    select("fills");
    HDF_readfileselectplot2();
    ASSERT_EQ(get_plotwin_no(1), 1);
    // A dropped value takes its index with it, so the remaining X values keep their original
    // positions 0, 2, 4 and 5 and are not renumbered.
    EXPECT_EQ(xs(0), (std::vector<float>{0, 2, 4, 5}));
    EXPECT_EQ(ys(0), (std::vector<float>{1, 2, 3, -4}));
    EXPECT_STREQ(GRAPH[1].title, "fills");

    // The curve of "fills" is still in the window here, so the final count of 0 shows that it was
    // removed as well. X is the index 0 to 5 and varies, hence only Y is reported.
    select("all_zero");
    testing::internal::CaptureStdout();
    HDF_readfileselectplot2();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("PLOT Y values constant: 0"), std::string::npos) << out;
    EXPECT_EQ(out.find("PLOT X values constant"), std::string::npos) << out;
    EXPECT_EQ(get_plotwin_no(1), 0) << "cleared, and no curve added";
}

TEST_F(DataSetPlot, LongCurvesAreDrawnAsDots) {
    // Entry 1 of CURVE_PARAM styles slot 0. Below 10000 points the settings are used: line type 3
    // becomes line style 2, one less, while mark 5 and colour 4 pass through unchanged.
    CURVE_PARAM[1].lineType = 3;
    CURVE_PARAM[1].mark = 5;
    CURVE_PARAM[1].colour = 4;
    select("n9999");
    HDF_readfileselectplot2();
    ASSERT_EQ(curve(0).count, 9999);
    EXPECT_EQ(GRAPH[1].lineOff[0], 0);
    EXPECT_EQ(GRAPH[1].lineStyle[0], 2);
    EXPECT_EQ(GRAPH[1].markerStyle[0], 5);
    EXPECT_EQ(GRAPH[1].color[0], 4);
    select("n10000");
    HDF_readfileselectplot2();
    ASSERT_EQ(curve(0).count, 10000);
    // One point more than before switches the line off and the markers on, with marker style 2 in
    // place of the chosen 5.
    EXPECT_EQ(GRAPH[1].lineOff[0], 1);
    EXPECT_EQ(GRAPH[1].marker[0], 1);
    EXPECT_EQ(GRAPH[1].markerStyle[0], 2);
}

TEST_F(DataSetPlot, IndexDialogChoosesTheValues) {
    select("cube");
    HDF_readfileselectplot();
    EXPECT_EQ(get_plotwin_no(1), 0) << "rank 3 waits for the dialog";
    // Along dimension 2 (30 values), Y at rows 2 and 3 of dimensions 0 and 1 (1-based),
    // X at 1 and 1: cube[a][b][k] = a * 600 + b * 30 + k.
    PLOT_PARAM.xFromData = 1;
    PLOT_PARAM.yFromData = 1;
    PLOT_PARAM.dataDim = 2;
    const char *xFields[6] = {"1", "1", "", "", "", ""};
    // The "9" belongs to dimension 2, along which the curve runs, so it must have no effect: Y
    // still starts at 660, and ends at 689.
    const char *yFields[6] = {"2", "3", "9", "", "", ""};
    for (int k = 0; k < 6; ++k) {
        dialog.texts[plot_index_x_field(k)] = xFields[k];
        dialog.texts[plot_index_y_field(k)] = yFields[k];
    }
    HDF_plotparamapply();
    ASSERT_EQ(curve(0).count, 30);
    EXPECT_EQ(xs(0)[0], 0.0f);
    EXPECT_EQ(xs(0)[29], 29.0f);
    EXPECT_EQ(ys(0)[0], float(1 * 600 + 2 * 30));
    EXPECT_EQ(ys(0)[29], float(1 * 600 + 2 * 30 + 29));
    // Along dimension 0 with X switched off: against the index 0 to 9.
    PLOT_PARAM.xFromData = 0;
    PLOT_PARAM.dataDim = 0;
    // Dimension 2 is now fixed, at 4 (index 3), and the "2" left in field 0 is ignored instead.
    // The last Y is 5400 + 60 + 3 = 5463.
    dialog.texts[plot_index_y_field(2)] = "4";
    HDF_plotparamapply();
    ASSERT_EQ(curve(0).count, 10);
    EXPECT_EQ(xs(0)[9], 9.0f);
    EXPECT_EQ(ys(0)[9], float(9 * 600 + 2 * 30 + 3));
    // A read already running, or no entry selected: nothing.
    clear_all_all(1);
    runlecture = 1;
    HDF_plotparamapply();
    // The flag is lowered again so that the missing selection alone has to stop the second call.
    runlecture = 0;
    HDFFILE.current = -1;
    HDF_plotparamapply();
    EXPECT_EQ(get_plotwin_no(1), 0);
}

TEST_F(DataSetPlot, ConversionByNumberType) {
    const int8_t s8[] = {-3, 4};
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so a signed read would give a
    // negative number.
    const uint32_t u32[] = {4000000000u, 1};
    const double f64[] = {1e300, -0.5};
    float raw[2], cal[2];
    ASSERT_EQ(base_transform(20, s8, raw, cal, 2), 1);
    EXPECT_EQ(raw[0], -3.0f);
    // SetUp leaves CALIBR.apply at 0, so the calibrated output equals the raw one.
    EXPECT_EQ(cal[1], 4.0f);
    ASSERT_EQ(base_transform(25, u32, raw, cal, 2), 1);
    EXPECT_EQ(raw[0], 4e9f);
    ASSERT_EQ(base_transform(6, f64, raw, cal, 2), 1);
    EXPECT_EQ(raw[1], -0.5f);
    testing::internal::CaptureStdout();
    EXPECT_EQ(base_transform(26, f64, raw, cal, 2), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "HDF non implemented data type: 26\n");

    const float x[] = {0, 0, 0}, y[] = {1, 2, 3}, c[] = {5, 5, 5};
    testing::internal::CaptureStdout();
    EXPECT_EQ(columlinenull(3, x, y), 1);
    // Both calls print a message but their results differ: 1 for the constant X, 0 for the
    // constant Y.
    EXPECT_EQ(columlinenull(3, y, c), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PLOT X values constant: 0\n\nPLOT Y values constant: 5\n\n");
}

TEST_F(DataSetPlot, OpenersKeepTheActionAndTheDoubleClickRepeatsIt) {
    gryvane::record_calls(true);
    struct Case {
        void (*open)();
        int action;
        const char *creator;
    } cases[] = {
        {HDF_MODIS_thermal_createCom, 4, "HDF_MODIS_thermal_create"},
        {HDF_MODIS_THERMAL_createCom, 6, "HDF_MODIS_THERMAL_create"},
        {HDF_USER_SLICE_createCom, 7, "User_build_RGB"},
        {HDF_MODIS_ICEWATER_createCom, 8, "HDF_MODIS_ICEWATER_create"},
    };
    RGBSHIFT.panel_shown = 1;
    content.toggles[FC_toggleButton48] = true;
    // Starting from 2, every case in the table changes the action (2, 4, 6, 7, 8), so its first
    // open counts as a new kind of window and its second does not.
    LASTACTION = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.creator);
        gryvane::clear_noted_calls();
        content.labels.erase(FC_label77);
        c.open();
        EXPECT_EQ(LASTACTION, c.action);
        EXPECT_EQ(gryvane::noted_calls(), std::vector<std::string>{c.creator});
        EXPECT_EQ(content.labels.count(FC_label77), 1u)
            << "a new kind of window refreshes the open enhancement panel";
        gryvane::clear_noted_calls();
        // Erasing the label first lets the count show whether this very call set it.
        content.labels.erase(FC_label77);
        c.open();
        EXPECT_EQ(gryvane::noted_calls(), std::vector<std::string>{c.creator});
        EXPECT_EQ(content.labels.count(FC_label77), 0u);
        // The double click calls the creator alone, as a read, and keeps the action.
        gryvane::clear_noted_calls();
        Plot_ApplyActionDCLICK();
        EXPECT_EQ(gryvane::noted_calls(), std::vector<std::string>{c.creator});
        EXPECT_EQ(LASTACTION, c.action);
        EXPECT_EQ(runlecture, 0);
    }
    RGBSHIFT.panel_shown = 0;
    // Nothing after "Show attributes", nor while a read runs.
    gryvane::clear_noted_calls();
    LASTACTION = 2;
    Plot_ApplyActionDCLICK();
    // Action 4 was repeated by the double click above, so only the running read can hold it back
    // here.
    LASTACTION = 4;
    runlecture = 1;
    Plot_ApplyActionDCLICK();
    runlecture = 0;
    EXPECT_TRUE(gryvane::noted_calls().empty());
    // Recording is a global switch, so it is turned off before other tests run.
    gryvane::record_calls(false);
}

}  // namespace
