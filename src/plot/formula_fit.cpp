// Formula fit: a user formula y = f(x, p1 ... pn) fitted to the visible curves by the
// Levenberg-Marquardt driver of MINPACK, the fitted curves added as results, and the
// report with the driver's verdict, the quality figures and the parameters.
#include <minpack.h>

#include <X11/Intrinsic.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "app/numeric.h"
#include "plot/curve_fit.h"
#include "plot/fit_forms.h"
#include "plot/plot.h"

using namespace gryvane::fitting;

char fit_formula[FIT_TEXT_SIZE] = "";
char fit_initia[FIT_TEXT_SIZE] = "";
// Starting values by operand number, so parameter k sits at 4 + k, matching formula.opddfit.
// read_initial_values resets the table to 1, so a parameter the user leaves out starts at 1.
float cons_ini[102];
// Set while Plot_mamapply runs a fit. Plot_fcn lets the display work during the fit, so the dialog
// entry points test this flag to keep a second run or a popdown from starting in the middle.
int MAMRUN = 0;
// Stop request from the dialog, 0 or 1. Plot_fcn hands its negative to the driver as iflag, and
// MINPACK ends the run on a negative value and returns it as info.
int STOPITER = 0;

namespace {

// Indexed by the driver's info, 0 to 7, so the order of the texts must follow MINPACK's status
// codes.
const char *const kVerdictCurve[8] = {
    "\nImproper input parameters.\n",
    "\nAlgorithm estimates that the relative error\n between data points and fitted curve is "
    "lower\n than the relative error you specified.\n",
    "\nAlgorithm estimates that the relative error\n on parameters is lower than the relative "
    "error\n you specified.\n",
    "\nAlgorithm estimates that both :\n  the relative error on parameters and the relative "
    "error between\n data points and fitted curve are lower than\n the relative error you "
    "specified.\n",
    "\nSolution is orthogonal to the columns of the\n jacobian to machine precision.\n",
    "\nNumber of calls to the function has reached or\n exceeded 200*(n+1).\n",
    "\nThe input relative error is too small.\n no further reduction in\n the sum of squares "
    "is possible.\n",
    "\nThe input relative error is too small.\n no further improvement in the approximate "
    "solution x\n is possible.\n"};
const char *const kVerdictPooled[8] = {
    "\nImproper input parameters\n",
    "\nAlgorithm estimates that the relative error\n in the sum of squares is at most\n the "
    "input relative error\n",
    "\nAlgorithm estimates that the relative error\n between x and the solution is at most\n "
    "the input relative error\n",
    "\nAlgorithm estimates that the relative error,\n between x and the solution and  in the "
    "sum of squares\n are at most the input relative error\n",
    "\nSolution is orthogonal to the columns of the\n jacobian to machine precision\n",
    "\nNumber of calls to the function has reached or\n exceeded 200*(n+1)\n",
    "\nThe input relative error is too small.\n no further reduction in\n the sum of squares "
    "is possible\n",
    "\nThe input relative error is too small.\n no further improvement in the approximate "
    "solution x\n is possible\n"};

// The run's context: the driver's residual callback takes no user pointer.
FitFormula formula;
// Shared buffers with two uses in turn: first the points to fit, then the grid and the fitted
// values on it. They therefore need room for the larger of the two.
std::vector<float> XXX, YYY;
int run_window = 0;
Result run_result;
// Operand values in the order of formula.opddfit: 2 is x, 3 is y, 4 and up the parameters.
// FORMULA_PARAMETERS allows 46 parameters, which with the four leading names take 50 of the 54
// places.
double operands[FORMULA_OPERATIONS + 4];

FitDialogView *mam_view() { return gryvane::fit_dialog_view(2); }

void load(double x, double y, const double *params, int n) {
    operands[2] = x;
    operands[3] = y;
    for (int k = 0; k < n; ++k) operands[4 + k] = params[k];
}

// Fills fvec with model minus observed, and quality depends on that sign to get the model value
// back. With COMPXFY set the roles swap: the formula's x is fed from YYY and its result is
// compared with XXX.
void residuals(int m, int n, const double *params, double *fvec) {
    for (int i = 0; i < m; ++i) {
        double xv = COMPXFY ? YYY[size_t(i)] : XXX[size_t(i)];
        double yv = COMPXFY ? XXX[size_t(i)] : YYY[size_t(i)];
        load(xv, yv, params, n);
        double observed = COMPXFY ? XXX[size_t(i)] : YYY[size_t(i)];
        fvec[i] = fit_formula_eval(formula, operands) - observed;
    }
}

// Residual callback of lmdif1. The stop flag is read before just_a_look runs, so a stop requested
// during that call takes effect at the next evaluation.
void Plot_fcn(int *m, int *n, double *params, double *fvec, int *iflag) {
    *iflag = -STOPITER;
    if (!NODISPLAY) {
        // just_a_look may leave another window current, so the current window is put back before
        // the fit goes on.
        int keep = windownum;
        PlotWindowRecord *keepRecord = GRWIN;
        just_a_look();
        windownum = keep;
        GRWIN = keepRecord;
        // The window or its result went away meanwhile: stop here.
        if (!result_alive(run_result)) *iflag = -1;
    }
    residuals(*m, *n, params, fvec);
}

// Evaluates the formula over the grid. XXX holds the independent variable here whichever curve
// axis it stands for, so there is no COMPXFY swap; deliver does it.
void Plot_fcnsolu(int count, int n, const double *params, float *output) {
    for (int i = 0; i < count; ++i) {
        load(XXX[size_t(i)], YYY[size_t(i)], params, n);
        // A steep formula can leave the float range on the grid, so the value is clamped before it
        // is stored.
        output[i] = cut_float(fit_formula_eval(formula, operands));
    }
}

struct Bounds {
    // The limits start inverted, so the first point tracked sets all four. With no point tracked
    // they stay inverted.
    float xmin = PLOT_FLT_MAX, xmax = -PLOT_FLT_MAX, ymin = PLOT_FLT_MAX, ymax = -PLOT_FLT_MAX;
    void track(const float *xs, const float *ys, int from, int to) {
        for (int k = from; k < to; ++k) {
            if (xs[k] < xmin) xmin = xs[k];
            if (xs[k] > xmax) xmax = xs[k];
            if (ys[k] < ymin) ymin = ys[k];
            if (ys[k] > ymax) ymax = ys[k];
        }
    }
};

struct Quality {
    float sd = 0.0f, corr = 0.0f;
};

// Gives the standard deviation of the residuals and the correlation of observed and fitted values.
// XXX and YYY must still hold the fitted points, so this runs before solve_one writes the grid
// over them.
Quality quality(int m, int n, const double *fvec) {
    float so = 0.0f, sf = 0.0f, ss = 0.0f;
    for (int i = 0; i < m; ++i) {
        float o = COMPXFY ? XXX[size_t(i)] : YYY[size_t(i)];
        // The residual is model minus observed, so adding the observed value restores the model
        // value without evaluating the formula again.
        float f = float(o + fvec[i]);
        so += o;
        sf += f;
        ss += (o - f) * (o - f);
    }
    float mo = so / float(m), mf = sf / float(m), cov = 0.0f, vo = 0.0f, vf = 0.0f;
    for (int i = 0; i < m; ++i) {
        float o = COMPXFY ? XXX[size_t(i)] : YYY[size_t(i)];
        float f = float(o + fvec[i]);
        cov += (o - mo) * (f - mf);
        vo += (o - mo) * (o - mo);
        vf += (f - mf) * (f - mf);
    }
    Quality q;
    // Divides by the degrees of freedom, points less parameters: 10 points and 3 parameters divide
    // by 7.
    q.sd = std::sqrt(ss / float(m - n));
    q.corr = cov / std::sqrt(vo) / std::sqrt(vf);
    return q;
}

// Lists the parameters three to a line under the curve's heading. When report_head returns false
// the whole block is left out.
void report_block(int number, const Quality &q, const double *params, int n, bool *tooMany) {
    if (!report_head("\n        Curve number: %2.2d\n", number, q.sd, q.corr, tooMany)) return;
    char line[128];
    for (int k = 0; k < n; ++k) {
        std::snprintf(line, sizeof line, k % 3 == 2 ? "%s = %.6g\n" : "%s = %.6g  ",
                      (formula.opddfit[size_t(k + 4)] + " ").c_str(), params[k]);
        text_append(line);
    }
    // A last line with fewer than three parameters has no line break yet. With 4 parameters the
    // third ends its line in the loop and the fourth is ended here.
    if (n % 3 != 0) text_append("\n");
}

// One driver run over the m points in XXX/YYY, its result curve and report block.
// `info` receives the driver's status.
void solve_one(int m, int n, int points, const Bounds &b, int source, bool pooled, int *info,
               Quality *q, std::vector<double> &params) {
    params.assign(size_t(n), 0.0);
    for (int k = 0; k < n; ++k) params[size_t(k)] = cons_ini[4 + k];
    std::vector<double> fvec(static_cast<size_t>(m));
    // lmdif1 needs at least m*n + 5*n + m doubles of work space and returns info 0 when given
    // less. This is 10 more than that: 425 against 415 for m = 100 and n = 3.
    int lwa = (m + 5) * n + m + 10;
    std::vector<double> wa(static_cast<size_t>(lwa));
    std::vector<int> iwa(static_cast<size_t>(n));
    double tol = fit.tolerance;
    *info = 0;
    lmdif1_(Plot_fcn, &m, &n, params.data(), fvec.data(), &tol, info, iwa.data(), wa.data(),
            &lwa);
    // Nothing was evaluated: the figures are those of the initial parameters.
    if (*info == 0) residuals(m, n, params.data(), fvec.data());
    *q = quality(m, n, fvec.data());

    float lower, upper;
    // Equal ends mean that no interval was given, and the grid then spans the range of the fitted
    // points.
    bool useInterval = COMPXFY ? fit.y_start != fit.y_end : fit.x_start != fit.x_end;
    if (useInterval) {
        lower = COMPXFY ? fit.y_start : fit.x_start;
        upper = COMPXFY ? fit.y_end : fit.x_end;
    } else {
        lower = COMPXFY ? b.ymin : b.xmin;
        upper = COMPXFY ? b.ymax : b.xmax;
    }
    // Without a given step the grid runs from end to end: 0 to 10 with 101 points gives 0.1. This
    // needs at least two points. With a given step the last point is lower + (points - 1) * step,
    // which need not be upper.
    double spacing = fit.step != 0.0 ? fit.step : double(upper - lower) / double(points - 1);
    if (pooled) spacing = float(spacing);
    // From here on the fitted points are gone from XXX, and the next line replaces YYY too.
    // Residuals and quality figures must be finished by now.
    for (int i = 0; i < points; ++i) XXX[size_t(i)] = float(double(lower) + i * spacing);
    Plot_fcnsolu(points, n, params.data(), YYY.data());
    (void)source;
}

void verdict(int info, bool pooled) {
    // A negative info means the callback stopped the run, which has no text in the tables.
    if (info < 0 || info > 7) return;
    text_append(pooled ? kVerdictPooled[info] : kVerdictCurve[info]);
}

// Copies the grid into the result curve, maps it back and finishes it; false when the
// result went away during the fit.
bool deliver(int points, int source) {
    if (!result_alive(run_result)) return false;
    CurveData &R = GRAPH[run_result.window].curves[run_result.curve];
    // XXX holds the independent variable, which is the curve's y when COMPXFY is set, so the
    // buffers change places on the way into the result.
    const std::vector<float> &xs = COMPXFY ? YYY : XXX, &ys = COMPXFY ? XXX : YYY;
    for (int i = 0; i < points; ++i) {
        R.x[i] = xs[size_t(i)];
        R.y[i] = ys[size_t(i)];
    }
    map_back(run_result, points);
    finish_result(run_result, points, source);
    return true;
}

// The run works on the window it started in, whatever events do meanwhile.
bool window_still_current() {
    if (windownum == run_window) return true;
    // Window numbers run from 1 to PLOT_WINDOWS - 1 here. For a number outside that range the
    // current window is left as it is.
    if (run_window < 1 || run_window >= PLOT_WINDOWS) return false;
    windownum = run_window;
    GRWIN = &GRAPH[run_window];
    return true;
}

// Fits the curves of the window one by one, with a result curve and a report block for each fit
// that is delivered. A curve that cannot be fitted is skipped and the loop goes on.
void Plot_solve_system(int n, int points) {
    // The start value of previous matches no driver status, so the first verdict is printed. Later
    // ones appear when the status differs from the last one, so curves ending alike share one
    // text.
    int number = 0, previous = -100;
    bool tooMany = false;
    for (int i = 0; i < PLOT_CURVES; ++i) {
        // The fit of the previous curve may have let another window become current, and the tests
        // below read the current one.
        window_still_current();
        if (!is_a_curve(i, windownum) || source_count(i) <= 2) continue;
        int count = GRWIN->curves[i].count;
        if (!take_result(run_result, i, points, long(points) + 1)) continue;
        // The same buffers take the curve's points and later the grid, so the larger need decides.
        size_t room = size_t(count > long(points) + 1 ? count : long(points) + 1);
        XXX.assign(room, 0.0f);
        YYY.assign(room, 0.0f);
        int m = select_points(i, XXX.data(), YYY.data(), MapOrder::YFirst);
        if (m == 0) {
            // A result was already taken for this curve. It has to be given back before moving on.
            release_result(run_result);
            continue;
        }
        Bounds b;
        b.track(XXX.data(), YYY.data(), 0, m);
        int info = 0;
        Quality q;
        std::vector<double> params;
        solve_one(m, n, points, b, i, false, &info, &q, params);
        window_still_current();
        if (info >= 0 && info != previous) verdict(info, false);
        if (info >= 0) previous = info;
        // Counted before delivery, so a fit whose result went away still uses up its number in the
        // report.
        ++number;
        if (!deliver(points, i)) {
            release_result(run_result);
            continue;
        }
        report_block(number, q, params.data(), n, &tooMany);
    }
    window_still_current();
    end_of_run();
}

// Fits one parameter set to the points of all curves together. The single result belongs to the
// reference curve.
void Plot_solve_system_all(int n, int points) {
    long total = visible_points();
    if (total <= 1) return;
    int ref = reference_curve();
    if (!take_result(run_result, ref, points, long(points) + 1)) return;
    size_t room = size_t(total > long(points) + 1 ? total : long(points) + 1);
    XXX.assign(room, 0.0f);
    YYY.assign(room, 0.0f);
    int m = 0;
    Bounds b;
    for (int i = 0; i < PLOT_CURVES; ++i) {
        if (!is_a_curve(i, windownum)) continue;
        // Appends this curve's points after those gathered so far. The buffers were sized from
        // visible_points, so that count must cover whatever select_points writes over all curves.
        int got = select_points(i, XXX.data() + m, YYY.data() + m, MapOrder::XFirst);
        b.track(XXX.data(), YYY.data(), m, m + got);
        m += got;
    }
    if (m == 0) {
        release_result(run_result);
        return;
    }
    int info = 0;
    Quality q;
    std::vector<double> params;
    solve_one(m, n, points, b, ref, true, &info, &q, params);
    window_still_current();
    // Printed before delivery, so the verdict stands in the report even when the result curve is
    // gone.
    verdict(info, true);
    if (!deliver(points, ref)) {
        release_result(run_result);
        return;
    }
    bool tooMany = false;
    report_block(1, q, params.data(), n, &tooMany);
    end_of_run_slot(run_result.slot);
}

// Matches a name only when it is not the start of a longer one: "p1" is found in "p1=2" but not in
// "p10=2". Capitals are not considered, so the text must already be in lower case.
bool name_at(const std::string &t, size_t pos, const std::string &name) {
    if (t.compare(pos, name.size(), name) != 0) return false;
    size_t after = pos + name.size();
    if (after >= t.size()) return true;
    unsigned char c = (unsigned char)t[after];
    return !(std::isdigit(c) || (c >= 'a' && c <= 'z'));
}

// Reads the initial values out of `initial` (normalised in place) and lists them.
void read_initial_values(char *initial) {
    // Removes blanks and lowers the case in place. The write position never passes the read
    // position, so no second buffer is needed.
    char *out = initial;
    for (char *p = initial; *p; ++p)
        if (*p != ' ') *out++ = char(std::tolower((unsigned char)*p));
    *out = '\0';
    std::snprintf(text, sizeof text, "No initial condition values\n");
    // Must come before the early return below, so that an empty text still gives usable starting
    // values.
    for (float &v : cons_ini) v = 1.0f;
    std::string t = initial;
    if (t.empty()) return;
    text[0] = '\0';
    int listed = 0;
    const std::vector<std::string> &names = formula.opddfit;
    size_t pos = 0;
    while (pos < t.size()) {
        size_t matched = 0;
        // Starts at 1 to pass over "cs". The upper limit keeps k inside cons_ini.
        for (size_t k = 1; k < names.size() && k < 102; ++k) {
            if (!name_at(t, pos, names[k])) continue;
            // Skips the name and the one character after it, normally "=". In "a=2.5,b=3" the name
            // at 0 gives p = 2 and q = 5, so 2.5 is read; the scan resumes at the comma and finds
            // b at 6.
            size_t p = pos + names[k].size() + 1;
            size_t q = p;
            while (q < t.size() && (std::isdigit((unsigned char)t[q]) || t[q] == '.' ||
                                    t[q] == 'e' || t[q] == '+' || t[q] == '-'))
                ++q;
            float value = 1.0f;
            // A name without a number keeps the value 1. When the name ends the text, p lies one
            // past its end, and the test on q keeps substr from being called there.
            if (q > p) std::sscanf(t.substr(p, q - p).c_str(), "%g", &value);
            cons_ini[k] = value;
            if (listed == 0) text_append("Initial condition values\n");
            char item[128];
            std::snprintf(item, sizeof item, (listed % 3 == 2) ? "%s = %g\n" : "%s = %g  ",
                          (names[k] + " ").c_str(), double(value));
            text_append(item);
            ++listed;
            matched = (q > pos ? q : pos + 1);
            break;
        }
        pos = matched ? matched : pos + 1;
    }
}

void show_report(const char *report) {
    if (NODISPLAY) return;
    if (FitDialogView *v = mam_view()) v->set_field("scrolledText3", report);
}

}  // namespace

// Converting a double beyond the float range is undefined, hence the clamp. A NaN fails both
// comparisons and stays NaN.
float cut_float(double value) {
    if (value > PLOT_FLT_MAX) return PLOT_FLT_MAX;
    if (value < -PLOT_FLT_MAX) return -PLOT_FLT_MAX;
    return float(value);
}

// Returns 0 when the formula does not compile or has no parameters, with the reason in message.
// Otherwise it returns 1, which means the run was made, not that a result was added. The text in
// initial is normalised in place.
int Plot_fit_solving(const char *text_in, char *initial, char *message, int pooled,
                     int points) {
    std::string msg;
    if (!fit_formula_compile(text_in, formula, msg)) {
        std::snprintf(message, FORMULA_MESSAGE_SIZE, "%s", msg.c_str());
        return 0;
    }
    // A formula that compiles can still carry a domain error found while folding, so the message
    // is passed on here too.
    std::snprintf(message, FORMULA_MESSAGE_SIZE, "%s", msg.c_str());
    // Needs the names from the compiled formula, so it cannot come before the compile step.
    read_initial_values(initial);
    show_report(text);
    int n = formula.parameters();
    if (n <= 0) {
        std::snprintf(message, FORMULA_MESSAGE_SIZE, "Nothing to fit");
        formula.opddfit.clear();
        return 0;
    }
    // The runs return to this window after the display has been served, so it must be set before
    // either of them starts.
    run_window = windownum;
    try {
        if (pooled == 1) Plot_solve_system_all(n, points);
        else Plot_solve_system(n, points);
    } catch (const std::bad_alloc &) {
        // The exception may come after a result was taken, for instance while the buffers or the
        // driver's work space grow.
        release_result(run_result);
        XXX_message("Not enought memory");
    }
    // The buffers live as long as the program, and clear alone keeps their memory, so
    // shrink_to_fit is asked to give it back.
    XXX.clear();
    YYY.clear();
    XXX.shrink_to_fit();
    YYY.shrink_to_fit();
    formula.opddfit.clear();
    return 1;
}

// ---- The dialog ----

void Plot_MAM() {
    // Opens the form, or closes it when it is already up. The form is created on first use and
    // later reused until Plot_mamdestroy forgets it.
    if (MAMRUN) return;
    PlotDialogState &s = W_vexatateplot[2];
    bool first = false;
    if (!s.created) {
        if (NODISPLAY) return;
        s.top = create_drawing_mam();
        if (!s.top) return;
        s.created = 1;
        first = true;
    }
    FitDialogView *v = mam_view();
    if (s.shown) {
        UxPopdownInterface(s.top);
        s.shown = 0;
        return;
    }
    UxPopupInterface(s.top, XtGrabNone);
    s.shown = 1;
    if (first) setwindowcolormap(0, XtParent(s.top), nullptr);
    if (!v) return;
    std::string f;
    for (const char *p = fit_formula; *p; ++p) {
        // The stored formula may carry a line break as a backslash followed by n. The pair becomes
        // one real line break for the text field.
        if (p[0] == '\\' && p[1] == 'n') {
            f += '\n';
            ++p;
        } else {
            f += *p;
        }
    }
    v->set_field("scrolledText7", f);
    v->set_field("text87", fit_initia);
}

void Plot_mamexit() {
    if (MAMRUN) return;
    PlotDialogState &s = W_vexatateplot[2];
    if (s.top) UxPopdownInterface(s.top);
    s.shown = 0;
}

// Forgets the form without touching its widgets. The next Plot_MAM then creates a new one, and
// mam_view no longer hands out the old view.
void Plot_mamdestroy() {
    W_vexatateplot[2].created = 0;
    W_vexatateplot[2].shown = 0;
    W_vexatateplot[2].top = nullptr;
    gryvane::set_fit_dialog_view(2, nullptr);
}

// Works during a fit, unlike the other dialog actions, because this is how a running fit is
// stopped. Switching the toggle off again before the next evaluation withdraws the request.
void Plot_mamterm() {
    if (FitDialogView *v = mam_view()) STOPITER = v->toggle("toggleButton47") ? 1 : 0;
}

void Plot_mamapply() {
    if (MAMRUN) return;
    FitDialogView *v = mam_view();
    if (!v) return;
    std::string formulaText = v->field("scrolledText7");
    std::string initialText = v->field("text87");
    // A text of exactly FIT_TEXT_SIZE characters is refused as well, since the buffers also need
    // the terminating zero.
    if (formulaText.size() >= FIT_TEXT_SIZE || initialText.size() >= FIT_TEXT_SIZE) {
        v->set_label("label131", "Formula too long (at most 339 characters)");
        return;
    }
    v->set_busy("pushButton85", true);
    std::snprintf(fit_formula, sizeof fit_formula, "%s", formulaText.c_str());
    // The compiler gets this copy with control characters blanked, while fit_formula keeps its
    // line breaks for the form. The signed comparison blanks bytes above 127 as well.
    char work[FIT_TEXT_SIZE];
    std::snprintf(work, sizeof work, "%s", formulaText.c_str());
    for (char *p = work; *p; ++p)
        if ((signed char)*p <= 31) *p = ' ';
    std::snprintf(fit_initia, sizeof fit_initia, "%s", initialText.c_str());

    fit.step = 0.0;
    float tolerance = 0.0f;
    // An unreadable tolerance leaves the previous one in force.
    if (std::sscanf(v->field("text88").c_str(), "%g", &tolerance) == 1) fit.tolerance = tolerance;
    // Stays -1 when the field is empty or not a number, which leads to the step branch below.
    fit.points = -1;
    std::sscanf(v->field("text89").c_str(), "%d", &fit.points);
    float start = 0.0f, end = 0.0f;
    // The interval comes from the fields of another dialog, view 1. Without that dialog both ends
    // are 0 when interval_rule gets them.
    if (FitDialogView *smooth = gryvane::fit_dialog_view(1)) {
        std::sscanf(smooth->field("text39").c_str(), "%g", &start);
        std::sscanf(smooth->field("text40").c_str(), "%g", &end);
    }
    interval_rule(&start, &end);
    if (fit.points < 3) {
        float step = 0.0f;
        std::sscanf(v->field("text125").c_str(), "%g", &step);
        fit.step = step;
        if (step == 0.0f) fit.points = 100;
        else fit.points = gryvane::float_to_int<int32_t>(double((end - start) / step) + 1.0);
        if (fit.points < 2) fit.points = 100;
    } else {
        // The step follows from the point count: 0 to 10 with 101 points gives 0.1. Equal ends
        // give step 0, and solve_one then divides the range of the data instead.
        fit.step = (end - start) / float(fit.points - 1);
        char number[64];
        std::snprintf(number, sizeof number, "%g", fit.step);
        v->set_field("text125", number);
    }
    Plot_clearfits();
    interval_by_mode(start, end);
    v->set_toggle("toggleButton47", false);
    // Cleared after the toggle is reset and before the run, or a stop left from the last fit would
    // end this one at its first evaluation.
    STOPITER = 0;
    MAMRUN = 1;
    char message[FORMULA_MESSAGE_SIZE] = "";
    // fit_initia itself is passed, so the text kept for the form comes back in lower case and
    // without blanks.
    int ran = Plot_fit_solving(work, fit_initia, message, MERGEALL, fit.points);
    v = mam_view();  // events during the fit may have destroyed the form
    if (v) {
        v->set_label("label131", message);
        if (ran) v->set_field("scrolledText3", text);
    }
    MAMRUN = 0;
    if (v) v->set_busy("pushButton85", false);
    if (get_plotwin_no(windownum) > 0) xplot_redrawindow(windownum);
}
