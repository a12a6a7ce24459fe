// The plot-setting dialog on the display: overlap and single-curve modes with stepping,
// masking and deleting, Apply and its "CurveSettings" record, and the display switches.
#include "plot_window_x_fixture.h"

#include <cstring>
#include <sstream>
#include <string>

#include "app/form_menus.h"
#include "plot/plot_dialog_view.h"
#include "plot/plot_setting_dialog.h"
#include "support/motif_readback.h"
#include "support/test_env.h"

namespace {

using plot_x_test::PlotWindowX;

// Window 1 gets curves in slots 0, 2 and 5, so a curve's place in the count differs from its slot:
// slot 5 is the third curve. The gaps show whether stepping, masking and deleting work by slot or
// by position.
class PlotSettingX : public PlotWindowX {
protected:
    void SetUp() override {
        PlotWindowX::SetUp();
        vexa_init_plot_stack();
        // Both tables are global and outlive a test, so they are emptied before the window is
        // shown and filled.
        for (PlotDialogState &d : W_vexatateplot) d = PlotDialogState{};
        for (CurveTypeEntry &e : CURVE_TYPE) e = CurveTypeEntry{};
        show(1, 400, 300);
        float x[] = {1, 2, 3}, y[] = {1, 4, 9};
        fill_data(1, x, y, 3, 0, 0);
        fill_data(1, x, y, 3, 2, 0);
        float ax[] = {0.5f, 2}, ay[] = {0.25f, 3};
        fill_data(1, ax, ay, 2, 5, 4);  // an arrow: length and head factors in its first point
        send_draw(1);
        settle();
    }
    // The dialog is opened from the drawing widget of window 1, the window whose GRAPH record the
    // tests check afterwards.
    static void open() {
        Plot_settings(mainplotwindow[1].drawing);
        settle();
    }
    // The leading "*" is Xt's loose binding, so a widget is found at whatever depth it sits in the
    // dialog. The result is null when no widget has the name, which toggle and press report as a
    // failure.
    static Widget find(const char *name) {
        std::string path = std::string("*") + name;
        return XtNameToWidget(W_vexatateplot[4].top, path.c_str());
    }
    // The final True makes Motif run the value-changed callbacks as a click would; with False the
    // button would change and the dialog would not react.
    static void toggle(const char *name, bool on) {
        Widget w = find(name);
        ASSERT_NE(w, nullptr) << name;
        XmToggleButtonSetState(w, on, True);
        settle();
    }
    // Runs the activate callbacks directly, without pointer events, so menu entries work without
    // their menu being popped up. The call data is null.
    static void press(const char *name) {
        Widget w = find(name);
        ASSERT_NE(w, nullptr) << name;
        XtCallCallbacks(w, XmNactivateCallback, nullptr);
        settle();
    }
    static std::string label() { return gryvane_test::label_of(find("label27")); }
    static std::string field(const char *name) { return gryvane_test::text_of(find(name)); }
    static std::vector<std::string> settings_lines() {
        std::istringstream in(gryvane_test::read_file("CurveSettings"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(PlotSettingX, SingleCurveModeStepsMasksAndReturnsToOverlap) {
    open();
    ASSERT_EQ(W_vexatateplot[4].shown, 1);
    EXPECT_EQ(label(), "Curve(s):   3         ");
    EXPECT_FALSE(gryvane_test::is_mapped(find("arrowButton3")));

    toggle("toggleButton3", false);  // Overlap cleared
    // Clearing Overlap selects the first used slot. currentCurve holds the slot counted from 0,
    // while the label counts curves from 1.
    EXPECT_EQ(GRAPH[1].currentCurve, 0);
    EXPECT_EQ(label(), "Curve nb:  1 Total   3");
    EXPECT_EQ(GRAPH[1].shown[0], 1);
    EXPECT_EQ(GRAPH[1].shown[2], 0);
    EXPECT_TRUE(gryvane_test::is_mapped(find("arrowButton4")));
    EXPECT_EQ(field("text61"), "");

    // Stepping visits used slots only and wraps at both ends: 0, 2, 5 and back to 0 going forward,
    // then from 0 straight to 5 going backward.
    const struct {
        const char *arrow;
        int slot;
        const char *text;
    } steps[] = {{"arrowButton4", 2, "Curve nb:  2 Total   3"},
                 {"arrowButton4", 5, "Curve nb:  3 Total   3"},
                 {"arrowButton4", 0, "Curve nb:  1 Total   3"},
                 {"arrowButton3", 5, "Curve nb:  3 Total   3"}};
    for (const auto &s : steps) {
        press(s.arrow);
        EXPECT_EQ(GRAPH[1].currentCurve, s.slot);
        EXPECT_EQ(label(), s.text);
    }
    EXPECT_EQ(field("text61"), "0.250000");  // the arrow's factors
    EXPECT_EQ(field("text62"), "0.500000");

    // The mask applies to the current curve, so it has to be set while slot 5 is still selected,
    // before the return to overlap.
    toggle("toggleButton5", true);  // Mask the arrow
    toggle("toggleButton3", true);  // back to overlap
    EXPECT_EQ(GRAPH[1].currentCurve, -1);
    EXPECT_EQ(GRAPH[1].shown[0], 1);
    EXPECT_EQ(GRAPH[1].shown[2], 1);
    // Going back to overlap shows slots 0 and 2 again but keeps the mask on slot 5. The label
    // still counts 3, as a masked curve is not a deleted one.
    EXPECT_EQ(GRAPH[1].shown[5], 0);
    EXPECT_EQ(label(), "Curve(s):   3         ");
}

TEST_F(PlotSettingX, ApplyWritesCurveSettingsForShownCurves) {
    open();
    press("pushButton8");  // menus on Current, fields empty
    std::vector<std::string> lines = settings_lines();
    // The record has one line per slot, used or not, so the line index is the slot number. Slot 1
    // has no curve and gives a line of zeros.
    ASSERT_EQ(lines.size(), 512u);
    EXPECT_EQ(lines[0], "1 0 0 0 0 0");
    EXPECT_EQ(lines[1], "0 0 0 0 0 0");
    EXPECT_EQ(lines[2], "1 0 0 0 0 0");
    EXPECT_EQ(lines[5], "1 0 0 0 0 0");
    // Kept from before the second Apply, to prove that switching the line off leaves its style and
    // width alone.
    int lineStyle = GRAPH[1].lineStyle[0], width = GRAPH[1].lineWidth[0];

    // A step beyond the record's range and "No mark"; "No line" keeps style and width.
    gryvane::set_text_of(find("text32"), "70000");
    press("menu5_p1_b1");
    press("menu4_p1_b2");
    press("menu6_p1_b49");  // Black
    press("pushButton8");
    // The graph keeps the full step of 70000, while the record below is capped at 65535. The
    // checks look at slots 2, 0 and 5 in turn because in overlap mode Apply reaches the three
    // curves together.
    EXPECT_EQ(GRAPH[1].step[2], 70000);
    EXPECT_EQ(GRAPH[1].marker[2], 0);
    EXPECT_EQ(GRAPH[1].lineOff[0], 1);
    EXPECT_EQ(GRAPH[1].lineStyle[0], lineStyle);
    EXPECT_EQ(GRAPH[1].lineWidth[0], width);
    EXPECT_EQ(GRAPH[1].color[5], 3);
    lines = settings_lines();
    EXPECT_EQ(lines[2], "65535 3 1 0 -1 " + std::to_string(GRAPH[1].markerSize[2]));
}

TEST_F(PlotSettingX, DeletingTheLastCurveReturnsToOverlapAndFreesFitSlots) {
    open();
    // Ties a fit entry of window 1 to curve slot 2; deleting that curve must set the entry back to
    // -1.
    fit_curves[1][3] = 2;
    toggle("toggleButton3", false);
    press("pushButton30");  // slot 0
    press("pushButton30");  // slot 2
    EXPECT_EQ(fit_curves[1][3], -1);
    // After each deletion the next used slot becomes current: 0, then 2, then 5.
    EXPECT_EQ(GRAPH[1].currentCurve, 5);
    press("pushButton30");
    EXPECT_EQ(get_plotwin_no(1), 0);
    EXPECT_EQ(GRAPH[1].currentCurve, -1);
    // With no curve left the dialog sets the Overlap button by itself; the test never touches it
    // after clearing it.
    EXPECT_TRUE(XmToggleButtonGetState(find("toggleButton3")));
    EXPECT_EQ(label(), "Curve(s):   0         ");
}

TEST_F(PlotSettingX, DisplaySwitchesActOnTheWindow) {
    open();
    toggle("toggleButton4", true);
    EXPECT_EQ(GRAPH[1].axis[0].noLabel, 1);
    toggle("toggleButton42", true);
    EXPECT_EQ(GRAPH[1].axis[1].gridStyle, 12);
    toggle("toggleButton42", false);
    EXPECT_EQ(GRAPH[1].axis[1].gridStyle, 10);
    // This switch is inverted: turning it on stores 0 in frame.
    toggle("toggleButton17", true);  // No Frame
    EXPECT_EQ(GRAPH[1].frame, 0);
    xplot_redrawindow(1);
    settle();
    press("pushButton15");
    EXPECT_EQ(W_vexatateplot[4].shown, 0);
    // Reopening loads the buttons from the window's state. toggleButton42 was last switched off
    // and toggleButton41 was not touched here, so finding both on shows that the redraw's change
    // reached the dialog.
    open();
    // The frameless redraw made both grids "No grid".
    EXPECT_TRUE(XmToggleButtonGetState(find("toggleButton41")));
    EXPECT_TRUE(XmToggleButtonGetState(find("toggleButton42")));
}

}  // namespace
