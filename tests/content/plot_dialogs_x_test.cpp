// The plot-index and plot-parameter dialogs on real Motif widgets: their shells, context
// records, one routine per control, loading, and a close by the window manager. On an X
// server of their own.
#include <gtest/gtest.h>

#include <hdf/mfhdf.h>

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "content/content.h"
#include "content/content_fixture.h"
#include "content/content_motif.h"
#include "content/plot_dialogs.h"
#include "hdf/hdf.h"
#include "plot/plot.h"
#include "support/child.h"
#include "support/hdf_fixtures.h"
#include "support/motif_readback.h"
#include "support/test_env.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <cstring>
#include <memory>
#include <string>

using namespace gryvane_test;

namespace {

// The shell's place and size as xwininfo reports them.
WindowGeometry xwininfo(Widget shell, const std::string &displayName) {
    return xwininfo_geometry(XtWindow(shell), displayName);
}

// Fetches the record again on each call instead of keeping a pointer, because the tests destroy
// the shell and build it anew. It gives null when the slot has no record, which lets a check after
// reopening tell whether a new record was made.
Widget pp(int entry) {
    HDF_plot_parametersContextRec *rec = static_cast<HDF_plot_parametersContextRec *>(
        gryvane::slot_record(SLOT_PLOT_SETTINGS));
    return rec ? rec->entry[entry] : nullptr;
}

Widget pi(int entry) {
    HDF_plot_SDS_indexesContextRec *rec = static_cast<HDF_plot_SDS_indexesContextRec *>(
        gryvane::slot_record(SLOT_SDS_INDEXES));
    return rec ? rec->entry[entry] : nullptr;
}

// Reads the mappedWhenManaged resource, not the state on the server. It therefore tells whether
// the dialog means to show the control, even while the shell itself is hidden.
bool mapped(Widget w) {
    Boolean m = False;
    XtVaGetValues(w, XmNmappedWhenManaged, &m, nullptr);
    return m;
}

// Gives the name of the item the option menu shows as chosen, or an empty string when it has none.
std::string history(Widget menu) {
    Widget current = nullptr;
    XtVaGetValues(menu, XmNmenuHistory, &current, nullptr);
    return current ? XtName(current) : "";
}

class PlotDialogsX : public ::testing::Test {
  protected:
    // The display has to be open before any widget or font is made. When the ASSERT fails, SetUp
    // returns at once and gtest skips the test body, so nothing runs without a server.
    void SetUp() override {
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        start_windows();
        xplotsets();
        Plot_load_fonts();
        vexa_init_plot_stack();
        gryvane::reset_plot_param();
        make_read_files_shell();
    }
    // Runs the activate callbacks directly with null call data, so the routines under test cannot
    // depend on an event. Pumping afterwards lets the toolkit handle what they caused before the
    // test looks.
    void press(Widget w) {
        XtCallCallbacks(w, XmNactivateCallback, nullptr);
        pump_toolkit();
    }
    // The last argument True makes Motif call the valueChanged callbacks. With False only the
    // picture of the toggle would change and the dialog's routine would not run.
    void click(Widget toggle, bool on) {
        XmToggleButtonSetState(toggle, on, True);
        pump_toolkit();
    }
    // Fills the cube so that a value names its own position: element (i, j, k) holds 600*i + 30*j
    // + k. The largest is 5999, which fits in 16 bits.
    std::string make_cube() {
        const std::string path = work_dir() + "/cube.hdf";
        HdfDataSet cube = data_set("cube", DFNT_INT16, {10, 20, 30});
        std::vector<int16_t> v(6000);
        for (int i = 0; i < 6000; ++i) v[size_t(i)] = int16_t(i);
        cube.values = bytes_of(v);
        write_sds_file(path, {cube});
        return path;
    }
    std::unique_ptr<XvfbServer> server_;
};

// One long walk through the dialog in which later checks build on values stored earlier, such as
// colour -1 and mark 10 in window 1. Moving a step can therefore break checks far below it.
TEST_F(PlotDialogsX, PlotParametersForm) {
    Draw_set_plot_param(1);
    pump_toolkit();
    ASSERT_TRUE(Drawing_window[SLOT_PLOT_SETTINGS].shown);
    const WindowGeometry g = xwininfo(HDF_plot_parameters_shell, server_->name());
    EXPECT_EQ(g.width, 507);
    EXPECT_EQ(g.height, 410);
    EXPECT_EQ(g.x, 737);
    EXPECT_EQ(g.y, 62);
    EXPECT_EQ(title_of(HDF_plot_parameters_shell), "HDF_plot_parameters");
    HDF_plot_parametersContextRec *record = UxHDF_plot_parametersContext;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Drawing_window[SLOT_PLOT_SETTINGS].widget, record->entry[PP_HDF_plot_parameters]);
    // Entry numbers and the names table must stay in the same order, as entry e has to be the
    // widget called PLOT_PARAMETERS_NAMES[e]. Each widget must also lead back to the one record
    // through UxGetContext.
    for (int e = 0; e < PP_ENTRY_COUNT; ++e) {
        // A fatal check, since XtName on the next line would dereference a null widget.
        ASSERT_NE(record->entry[e], nullptr) << e;
        EXPECT_STREQ(XtName(record->entry[e]), PLOT_PARAMETERS_NAMES[e]);
        EXPECT_EQ(UxGetContext(record->entry[e]), record) << PLOT_PARAMETERS_NAMES[e];
    }
    // Motif puts a pulldown pane under a menu shell of its own, so its parent is that shell and
    // not the form.
    EXPECT_STREQ(XtName(XtParent(pp(PP_menu3_p6))), "menu3_p6_shell");
    EXPECT_STREQ(XtName(XtParent(pp(PP_menu5_p1))), "menu5_p1_shell");
    EXPECT_EQ(label_of(pp(PP_label19)), "Global plot parameters (Standard image window)");
    EXPECT_TRUE(mapped(pp(PP_pushButton52)));
    EXPECT_EQ(label_of(pp(PP_menu5_p1_b19)), "--Filled--");
    // XtCallbackNoList means that the widget's class has no activate callback at all, unlike an
    // empty list. The heading is thus a plain label that cannot be chosen, though it takes a place
    // among the mark items.
    EXPECT_EQ(XtHasCallbacks(pp(PP_menu5_p1_b19), XmNactivateCallback), XtCallbackNoList);
    EXPECT_EQ(history(pp(PP_menu4)), "menu4_p1_b3") << "line type 2: Micro dash";
    EXPECT_EQ(history(pp(PP_menu6)), "menu5_p1_b2") << "mark 1: Big dot";

    // One routine per control, with its argument; the context is put back.
    press(pp(PP_COLOUR_ITEMS + 5));  // "White"
    // The item's place in the menu is not the stored code: the item at offset 5 stores 16.
    EXPECT_EQ(CURVE_PARAM[1].colour, 16);
    press(pp(PP_LINE_ITEMS + 0));  // "Solid"
    // "Solid" comes first in the menu but stores 1, while "No line" comes second and stores 0.
    EXPECT_EQ(CURVE_PARAM[1].lineType, 1);
    press(pp(PP_LINE_ITEMS + 1));  // "No line"
    EXPECT_EQ(CURVE_PARAM[1].lineType, 0);
    press(pp(PP_MARK_ITEMS + 11));  // the filled square
    // The item at offset 11 stores 10, because the "--Filled--" heading uses up one offset.
    EXPECT_EQ(CURVE_PARAM[1].mark, 10);
    press(pp(PP_COLOUR_ITEMS + 0));  // "Default"
    EXPECT_EQ(CURVE_PARAM[1].colour, -1);
    click(pp(PP_toggleButton4), true);
    EXPECT_EQ(PLOT_PARAM.addMode, 1);
    click(pp(PP_toggleButton7), true);
    EXPECT_EQ(PLOT_PARAM.maskFilter, 1);
    // The three fields are filled before the toggle is clicked, because the toggle's routine reads
    // them at that moment.
    gryvane::set_text_of(pp(PP_text7), "");
    gryvane::set_text_of(pp(PP_text30), "0");
    gryvane::set_text_of(pp(PP_text31), "100");
    click(pp(PP_toggleButton5), true);
    EXPECT_EQ(PLOT_PARAM.freeze, 1);
    // With the size field empty, the width comes from the bounds: (100 - 0) / 8192, about 0.0122.
    EXPECT_FLOAT_EQ(PLOT_PARAM.classSize, 100.0f / 8192.0f);
    gryvane::set_text_of(pp(PP_text12), "%.1f");
    press(pp(PP_pushButton18));
    EXPECT_STREQ(CURVE_PARAM[1].xFormat, "%.1f");
    const std::string saved = read_file(home_dir() + "/.Gryvane/PLOT_PARAMETERS");
    EXPECT_EQ(saved.substr(0, 37), " 2 1 0 0     \n\n\n 0 10 -1 0     \n%.1f\n");
    EXPECT_EQ(UxHDF_plot_parametersContext, record);

    // "Redraw" switches freeze on first (without its callback).
    click(pp(PP_toggleButton5), false);
    EXPECT_EQ(PLOT_PARAM.freeze, 0);
    press(pp(PP_pushButton52));
    EXPECT_TRUE(XmToggleButtonGetState(pp(PP_toggleButton5)));
    EXPECT_EQ(PLOT_PARAM.freeze, 1);

    // The AIRS transect: another title, no "Redraw".
    Draw_set_plot_param(3);
    pump_toolkit();
    EXPECT_EQ(label_of(pp(PP_label19)), "Global plot parameters (AIRS transect)        ");
    EXPECT_FALSE(mapped(pp(PP_pushButton52)));
    // Opening the dialog for another window also makes that window the one being edited.
    EXPECT_EQ(WINDOWNUM, 3);
    Draw_set_plot_param(1);
    EXPECT_TRUE(mapped(pp(PP_pushButton52)));
    // Window 1 gets back the styles stored earlier, since each window keeps its own.
    EXPECT_EQ(history(pp(PP_menu5)), "menu3_p1_b12") << "Default";
    EXPECT_EQ(history(pp(PP_menu6)), "menu5_p1_b29") << "filled square";

    // "Close" hides; a window-manager close frees the record and clears the slot.
    press(pp(PP_pushButton15));
    EXPECT_FALSE(Drawing_window[SLOT_PLOT_SETTINGS].shown);
    EXPECT_TRUE(Drawing_window[SLOT_PLOT_SETTINGS].created);
    Draw_set_plot_param(1);
    // Destroying the shell stands in for the window manager. Both slot flags must drop, or the
    // next opening would take the dead shell for a usable one.
    XtDestroyWidget(HDF_plot_parameters_shell);
    pump_toolkit();
    EXPECT_FALSE(Drawing_window[SLOT_PLOT_SETTINGS].created);
    EXPECT_FALSE(Drawing_window[SLOT_PLOT_SETTINGS].shown);
    Draw_set_plot_param(1);
    EXPECT_TRUE(Drawing_window[SLOT_PLOT_SETTINGS].created);
    EXPECT_NE(pp(PP_label19), nullptr);
}

// Starts from a real file and a button of the file content window, so the dimensions and the first
// DATA column come from the entry and are not set by the test.
TEST_F(PlotDialogsX, PlotIndexesForm) {
    open_content_file(make_cube());
    select_content_line(1);
    XtCallCallbacks(file_content_widget(FC_pushButton6), XmNactivateCallback, nullptr);
    pump_toolkit();
    ASSERT_TRUE(Drawing_window[SLOT_SDS_INDEXES].shown);
    EXPECT_EQ(IS_ANY_PLOT_WINDOW, 1);
    const WindowGeometry g = xwininfo(HDF_plot_SDS_indexes_shell, server_->name());
    EXPECT_EQ(g.width, 502);
    EXPECT_EQ(g.height, 287);
    EXPECT_EQ(g.x, 89);
    EXPECT_EQ(g.y, 104);
    HDF_plot_SDS_indexesContextRec *record = UxHDF_plot_SDS_indexesContext;
    ASSERT_NE(record, nullptr);
    for (int e = 0; e < PI_ENTRY_COUNT; ++e) {
        ASSERT_NE(record->entry[e], nullptr) << e;
        EXPECT_STREQ(XtName(record->entry[e]), PLOT_INDEXES_NAMES[e]);
    }
    EXPECT_EQ(label_of(pi(PI_label16)), "Define SDS indexes to plot");
    // Sizes are right-aligned in five places inside the brackets, so 10 is preceded by three
    // blanks.
    const char *sizes[] = {"(   10)", "(   20)", "(   30)"};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(mapped(pi(plot_index_label(k))), k < 3) << k;
        if (k < 3) {
            EXPECT_EQ(label_of(pi(plot_index_label(k))), sizes[k]);
        }
    }
    // Taken from the record and not assumed, as opening the dialog chooses it. The curve runs
    // along this dimension, so its column needs no fixed position and its Y field is hidden.
    const int data = PLOT_PARAM.dataDim;
    EXPECT_FALSE(mapped(pi(plot_index_y_field(data))));
    EXPECT_TRUE(XmToggleButtonGetState(pi(plot_index_data_toggle(data))));

    // DATA toggles act as one choice; the coordinate toggles keep one on.
    click(pi(plot_index_data_toggle(data)), false);
    EXPECT_TRUE(XmToggleButtonGetState(pi(plot_index_data_toggle(data))));
    click(pi(plot_index_data_toggle(2)), true);
    EXPECT_EQ(PLOT_PARAM.dataDim, 2);
    // Y goes on before X goes off, so one coordinate stays on throughout. Switching Y off next
    // would leave none, and it is refused.
    click(pi(PI_toggleButton27), true);
    click(pi(PI_toggleButton26), false);
    click(pi(PI_toggleButton27), false);
    EXPECT_TRUE(XmToggleButtonGetState(pi(PI_toggleButton27)));
    EXPECT_EQ(PLOT_PARAM.yFromData, 1);
    EXPECT_FALSE(mapped(pi(plot_index_y_field(2))));
    EXPECT_TRUE(mapped(pi(plot_index_y_field(0))));

    // "Draw selection" reads the fields and plots along dimension 2.
    gryvane::set_text_of(pi(plot_index_y_field(0)), "2");
    gryvane::set_text_of(pi(plot_index_y_field(1)), "3");
    press(pi(PI_pushButton16));
    EXPECT_EQ(PLOT_PARAM.yIndex[0], 2);
    EXPECT_EQ(PLOT_PARAM.yIndex[1], 3);
    // Fatal, because the lines below read GRAPH[1], which is only worth checking once a plot
    // window exists.
    ASSERT_EQ(get_plotwin_no(1), 1);
    EXPECT_EQ(GRAPH[1].curves[0].count, 30);
    // Positions in the fields count from 1. Row 2 and column 3 mean offsets 1 and 2, so the first
    // value along dimension 2 is 1*600 + 2*30 = 660.
    EXPECT_EQ(GRAPH[1].curves[0].y[0], float(600 + 60));
    EXPECT_EQ(UxHDF_plot_SDS_indexesContext, record);

    // "Curve settings" opens the plot-parameter dialog for window 1.
    press(pi(PI_pushButton58));
    EXPECT_TRUE(Drawing_window[SLOT_PLOT_SETTINGS].shown);
    EXPECT_EQ(label_of(pp(PP_label19)), "Global plot parameters (Standard image window)");

    // Double click after "Show attributes" does nothing.
    LASTACTION = 2;
    Plot_ApplyActionDCLICK();
    EXPECT_EQ(LASTACTION, 2);

    press(pi(PI_pushButton59));
    EXPECT_FALSE(Drawing_window[SLOT_SDS_INDEXES].shown);
    XtDestroyWidget(HDF_plot_SDS_indexes_shell);
    pump_toolkit();
    EXPECT_FALSE(Drawing_window[SLOT_SDS_INDEXES].created);
    Draw_SDS_indexes();
    EXPECT_TRUE(Drawing_window[SLOT_SDS_INDEXES].created);
    EXPECT_NE(pi(PI_label16), nullptr);
}

// The two factors differ, so a mix-up of the X and Y zoom would show in the numbers.
TEST_F(PlotDialogsX, HalfZoomPlacesTheParameterDialog) {
    WIDGET_ZOOM_X = 0.5f;
    WIDGET_ZOOM_Y = 0.25f;
    Draw_set_plot_param(1);
    pump_toolkit();
    const WindowGeometry g = xwininfo(HDF_plot_parameters_shell, server_->name());
    // The factors are globals that outlive the test, so they go back to 1 as soon as the geometry
    // has been read.
    WIDGET_ZOOM_X = WIDGET_ZOOM_Y = 1.0f;
    // Scaled values are cut, not rounded: 507*0.5 = 253.5 gives 253, and 410*0.25 = 102.5 gives
    // 102. The position follows the same rule, with 737*0.5 giving 368 and 62*0.25 giving 15.
    EXPECT_EQ(g.width, 253);
    EXPECT_EQ(g.height, 102);
    EXPECT_EQ(g.x, 368);
    EXPECT_EQ(g.y, 15);
}

}  // namespace
