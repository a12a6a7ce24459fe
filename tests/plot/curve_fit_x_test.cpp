// The curve-analysis forms on a server of their own: the Math menu opens the
// smooth-and-fit and statistics dialogs with their first values, the method choice opens
// the formula-fit dialog, an Apply through the real widgets adds a result, and destroying
// a form clears its flags.
#include "plot_window_x_fixture.h"

#include <Xm/MainW.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/app.h"
#include "plot/curve_fit.h"

namespace {

using plot_x_test::PlotWindowX;

class CurveFitForms : public PlotWindowX {
protected:
    void SetUp() override {
        server_ = std::make_unique<gryvane_test::XvfbServer>(24);
        ASSERT_TRUE(server_->ok());
        start(server_->name());
        vexa_init_plot_stack();
        NODISPLAY = 0;
        MAMRUN = STOPITER = COMPXFY = MERGEALL = 0;
        for (int k = 1; k <= 3; ++k) W_vexatateplot[k] = PlotDialogState{};
    }
    std::unique_ptr<gryvane_test::XvfbServer> server_;
};

TEST_F(CurveFitForms, MathMenuOpensDialogsAndApplyAddsResult) {
    float x[] = {0, 1, 2, 3, 4, 5}, y[] = {1, 3, 5, 7, 9, 11};
    send_plot2(1, 0, x, y, 6, 3, 1, 0, 1);
    send_draw(1);
    settle();

    activate_menu(1, "menu2_p4_b2");  // Smooth & fit...
    ASSERT_EQ(W_vexatateplot[1].created, 1);
    EXPECT_EQ(W_vexatateplot[1].shown, 1);
    FitDialogView *v = gryvane::fit_dialog_view(1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->field("text10"), "4");
    EXPECT_EQ(v->field("text11"), "100");
    EXPECT_EQ(v->field("text12"), "10.0");
    EXPECT_EQ(v->field("text41"), "100");
    EXPECT_TRUE(XtIsRealized(find(1, "bulletinBoard8")));

    // Order 1 through the real Apply button: one result curve, the report in the form.
    v->set_field("text10", "1");
    XtCallCallbacks(find(1, "pushButton6"), XmNactivateCallback, nullptr);
    settle();
    ASSERT_GE(fit_curves[1][0], 0);
    EXPECT_EQ(GRAPH[1].present[fit_curves[1][0]], 1);
    std::string report = v->field("scrolledText1");
    EXPECT_NE(report.find("C00= 1  C01= 2  \n"), std::string::npos) << report;

    // The toggle relabels the interval fields.
    XmToggleButtonSetState(find(1, "toggleButton14"), True, False);
    XtCallCallbacks(find(1, "toggleButton14"), XmNdisarmCallback, nullptr);
    EXPECT_EQ(COMPXFY, 1);
    XmToggleButtonSetState(find(1, "toggleButton14"), False, False);
    XtCallCallbacks(find(1, "toggleButton14"), XmNdisarmCallback, nullptr);
    EXPECT_EQ(COMPXFY, 0);

    // "More advanced fit method" opens the formula-fit dialog with its defaults.
    XtCallCallbacks(find(1, "menu1_p4_b4"), XmNactivateCallback, nullptr);
    settle();
    ASSERT_EQ(W_vexatateplot[2].created, 1);
    EXPECT_EQ(W_vexatateplot[2].shown, 1);
    FitDialogView *mam = gryvane::fit_dialog_view(2);
    ASSERT_NE(mam, nullptr);
    EXPECT_EQ(mam->field("text88"), "1.0e-5");
    EXPECT_EQ(mam->field("text89"), "100");
    mam->set_field("scrolledText7", "y=a*x+b");
    XtCallCallbacks(find(2, "pushButton85"), XmNactivateCallback, nullptr);
    settle();
    EXPECT_NE(mam->field("scrolledText3").find("Curve number: 01"), std::string::npos);
    EXPECT_EQ(MAMRUN, 0);

    // Statistics of the window.
    activate_menu(1, "menu2_p4_b1");
    ASSERT_EQ(W_vexatateplot[3].created, 1);
    std::string stats = gryvane::fit_dialog_view(3)->field("scrolledText8");
    EXPECT_EQ(stats.rfind("Points         : ", 0), 0u) << stats;

    // Destroying the forms clears their flags and views.
    for (int k = 1; k <= 3; ++k) XtDestroyWidget(XtParent(W_vexatateplot[k].top));
    settle();
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(W_vexatateplot[k].created, 0) << k;
        EXPECT_EQ(gryvane::fit_dialog_view(k), nullptr) << k;
    }
}

}  // namespace
