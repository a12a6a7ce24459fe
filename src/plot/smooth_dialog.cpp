// The smooth-and-fit dialog: method choice, the two switches, the three Apply operations
// with their field rules, and opening and closing.
#include <X11/Intrinsic.h>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "app/numeric.h"
#include "plot/curve_fit.h"
#include "plot/fit_forms.h"
#include "plot/plot.h"

using namespace gryvane::fitting;

namespace {

// Runs the smooth-and-fit dialog, whose state is slot 1 of W_vexatateplot and whose fields are
// reached through the view looked up here. SmoothandFit creates and shows it. The three Apply
// functions then read the fields into the shared fit record, call Plot_clearfits and
// interval_by_mode, run the plain fit or its _all variant according to MERGEALL, and redraw the
// window. The Apply functions and Plot_smoothexit do nothing while MAMRUN is set.
FitDialogView *view() { return gryvane::fit_dialog_view(1); }

// Text that does not parse leaves *value untouched, so callers put the default there first. The
// format must match T, because sscanf writes straight into a T: %g and %f need a float, %d an int.
template <typename T>
void read_field(FitDialogView *v, const char *name, const char *format, T *value) {
    T read{};
    if (std::sscanf(v->field(name).c_str(), format, &read) == 1) *value = read;
}

void show_number(FitDialogView *v, const char *name, const char *format, double value) {
    char number[64];
    std::snprintf(number, sizeof number, format, value);
    v->set_field(name, number);
}

int to_count(double v) { return gryvane::float_to_int<int32_t>(v); }

// The interval fields after the interval rule.
void read_interval(FitDialogView *v, float *start, float *end) {
    *start = *end = 0.0f;
    read_field(v, "text39", "%g", start);
    read_field(v, "text40", "%g", end);
    interval_rule(start, end);
}

bool formula_fit_shown() { return W_vexatateplot[2].shown != 0; }

}  // namespace

void Plot_smoothfittype(int kind) {
    FitDialogView *v = view();
    static const char *const frames[3] = {"bulletinBoard8", "bulletinBoard9", "bulletinBoard27"};
    // Kind 3 equals no k, so all three frames are unmapped before the formula fit opens; kinds 0
    // to 2 leave just their own frame mapped and close a formula fit still on screen.
    if (v)
        for (int k = 0; k < 3; ++k) v->map(frames[k], kind == k);
    if (kind == 3) Plot_MAM();
    else if (formula_fit_shown()) Plot_mamexit();
}

void Plot_XFY() {
    FitDialogView *v = view();
    if (!v) return;
    // With COMPXFY set, spline_into takes Y as the abscissa, so the interval fields are relabelled
    // to match.
    COMPXFY = v->toggle("toggleButton14") ? 1 : 0;
    v->set_label("label87", COMPXFY ? "Y Start" : "X Start");
    v->set_label("label91", COMPXFY ? "Y End" : "X End");
}

void Plot_mergeall() {
    if (FitDialogView *v = view()) MERGEALL = v->toggle("toggleButton45") ? 1 : 0;
}

void Plot_applyreg() {
    FitDialogView *v = view();
    if (MAMRUN || !v || get_plotwin_no(windownum) == 0) return;
    int degree = 2, points = -1;
    read_field(v, "text10", "%d", &degree);
    read_field(v, "text11", "%d", &points);
    float start, end;
    read_interval(v, &start, &end);
    fit.step = 0.0;
    // A count above 2 wins over the step field and overwrites it: 0 to 10 with 11 points gives
    // step 1. Otherwise the step sets the count: 0 to 10 by 0.5 gives 21 points. A zero step, or a
    // count of 1 or less, ends at 100.
    if (points > 2) {
        fit.step = (end - start) / float(points - 1);
        show_number(v, "text124", "%g", fit.step);
    } else {
        float step = 0.0f;
        read_field(v, "text124", "%g", &step);
        fit.step = step;
        points = step != 0.0f ? to_count(double((end - start) / step) + 1.0) : 100;
        if (points <= 1) points = 100;
    }
    if (degree > 11) degree = 11;
    if (degree < 0) degree = 0;
    fit.degree = degree;
    fit.points = points;
    Plot_clearfits();
    interval_by_mode(start, end);
    if (MERGEALL == 1) regres_nuag_all(degree, points);
    else regres_nuag(degree, points);
    v->set_field("scrolledText1", text);
    xplot_redrawindow(windownum);
}

void Plot_applysmo() {
    FitDialogView *v = view();
    if (MAMRUN || !v || get_plotwin_no(windownum) == 0) return;
    fit.window = 10.0f;
    read_field(v, "text12", "%f", &fit.window);
    float start, end;
    read_interval(v, &start, &end);
    Plot_clearfits();
    interval_by_mode(start, end);
    if (MERGEALL == 1) smoo_histo_all(&fit.window);
    else smoo_histo(&fit.window);
    // The smoother gets the window by pointer, so the field is rewritten with whatever value it
    // left there.
    show_number(v, "text12", "%f", fit.window);
    xplot_redrawindow(windownum);
}

void Plot_applyspline() {
    FitDialogView *v = view();
    if (MAMRUN || !v || get_plotwin_no(windownum) == 0) return;
    fit.step = 0.0;
    float start, end;
    int points = -1;
    read_field(v, "text41", "%d", &points);
    read_interval(v, &start, &end);
    if (points > 2) {
        fit.step = (end - start) / float(points - 1);
        show_number(v, "text144", "%g", fit.step);
    } else {
        float step = 0.0f;
        read_field(v, "text144", "%g", &step);
        fit.step = step;
        points = step != 0.0f ? to_count(double((end - start) / step) + 1.0) : 100;
        if (points == -1) points = 100;
        // Two is the least that can work: spline releases a result with fewer than two samples.
        if (points <= 1) points = 2;
    }
    fit.points = points;
    Plot_clearfits();
    interval_by_mode(start, end);
    if (MERGEALL == 1) spline_all(points);
    else spline(points);
    xplot_redrawindow(windownum);
}

void Plot_smoothexit() {
    if (MAMRUN) return;
    PlotDialogState &s = W_vexatateplot[1];
    if (s.top) UxPopdownInterface(s.top);
    s.shown = 0;
    if (formula_fit_shown()) Plot_mamexit();
}

// Forgets the dialog without popping it down; with created back at 0, the next SmoothandFit builds
// a new one.
void Plot_smooth_Destroy() {
    W_vexatateplot[1].created = 0;
    W_vexatateplot[1].shown = 0;
    W_vexatateplot[1].top = nullptr;
    gryvane::set_fit_dialog_view(1, nullptr);
    if (formula_fit_shown()) Plot_mamexit();
}

void SmoothandFit(Widget drawing) {
    // Must come first, since the curve check below and the later Apply calls work on windownum.
    if (drawing && XtWindow(drawing)) set_windownum(XtWindow(drawing));
    if (get_plotwin_no(windownum) == 0) return;
    PlotDialogState &s = W_vexatateplot[1];
    bool first = false;
    if (!s.created) {
        if (NODISPLAY) return;
        s.top = create_drawing_smooth();
        if (!s.top) return;
        first = true;
    }
    if (s.shown) UxPopdownInterface(s.top);
    UxPopupInterface(s.top, XtGrabNone);
    s.shown = 1;
    if (first) {
        s.created = 1;
        setwindowcolormap(1, XtParent(s.top), nullptr);
        drawing_smooth_first_shown();
        Plot_smoothfittype(0);
    }
    // Set at each opening, so the toggle agrees with COMPXFY even if that changed while the dialog
    // was hidden.
    if (FitDialogView *v = view()) v->set_toggle("toggleButton14", COMPXFY != 0);
}
