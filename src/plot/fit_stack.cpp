// Fit slots and result curves shared by every curve-analysis method: source curves,
// point selection in axis space, result curves and their finishing, and the three
// operations on the set of results (clear, keep, splice into the sources).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "plot/curve_fit.h"
#include "plot/plot.h"

// Gives the fitting methods a curve of the plot window to hold their output and tracks which
// curves are such results. A run goes from take_result through select_points and map_back to
// finish_result, and end_of_run or end_of_run_slot then marks the results as shown; release_result
// drops a run that came to nothing. The link is fit_curves, which holds the curve of each slot, or
// -1 for a free one, while rep_curves names the source. Plot_clearfits, Plot_addtograph and
// Plot_smoothreplace later work from those slots in the current window.
FitParameters fit = {};
// Non-zero makes y the independent variable, so a fit interval then applies to the y axis.
int32_t COMPXFY = 0;
// Non-zero makes Plot_smoothreplace splice a result into every curve is_a_curve accepts, not into
// its source alone.
int32_t MERGEALL = 0;
// An entry counts only while the matching fit_curves slot is not -1; freeing a slot leaves the old
// number here.
int16_t rep_curves[PLOT_WINDOWS][PLOT_CURVES];
const int16_t trans_col[8] = {1, 0, 3, 2, 1, 0, 3, 1};

namespace gryvane {
namespace {
// Not owned: replacing or clearing an entry does not delete the view.
FitDialogView *views[4] = {};
}
FitDialogView *fit_dialog_view(int dialog) {
    return dialog >= 0 && dialog < 4 ? views[dialog] : nullptr;
}
void set_fit_dialog_view(int dialog, FitDialogView *view) {
    if (dialog >= 0 && dialog < 4) views[dialog] = view;
}

namespace fitting {
namespace {

// Pixel column (axis 0) or row of an axis-unit value in the window as last laid out.
double pixel_of(int axis, float v) {
    const PlotLayout *L = gra_win_info;
    // The steps are axis units per pixel: with left 50, axXLow 0 and xStep 0.1, the value 2 lies
    // at 70. Callers must rule out a null layout and zero steps.
    if (axis == 0) return L->left + (v - L->axXLow) / L->xStep;
    return L->bottom - (v - L->axYLow) / L->yStep;
}

// Turns one coordinate of the result from axis units back into data units, in place. Type 1 is
// logarithmic, so 2 becomes 100; type 2 goes through the axis formula; other types need no change.
void back_column(const Result &r, int axis, int count) {
    PlotWindowRecord &W = GRAPH[r.window];
    const AxisRecord &a = W.axis[axis];
    float *v = axis == 0 ? W.curves[r.curve].x : W.curves[r.curve].y;
    if (a.type == 1) {
        for (int k = 0; k < count; ++k) v[k] = float(std::pow(10.0, double(v[k])));
        return;
    }
    if (a.type != 2) return;
    if (check_formula(a.formula)) {
        // Pixel positions cannot be computed without a layout, so the column then stays in axis
        // units.
        if (!gra_win_info || gra_win_info->xStep == 0 || gra_win_info->yStep == 0) return;
        const AxisRecord &ax = W.axis[0], &ay = W.axis[1];
        float *xs = W.curves[r.curve].x, *ys = W.curves[r.curve].y;
        for (int k = 0; k < count; ++k) {
            float x = xs[k], y = ys[k];
            xplot_approx_XY(ax.type, pixel_of(0, xs[k]), &x, ax.formula, ay.type,
                            pixel_of(1, ys[k]), &y, ay.formula);
            // The call works on copies of both coordinates, and just the one belonging to this
            // axis is stored.
            v[k] = axis == 0 ? x : y;
        }
        return;
    }
    for (int k = 0; k < count; ++k) {
        float out = v[k];
        xplot_approx(axis, v[k], a.drawnLow, a.drawnHigh, &out, a.formula);
        v[k] = out;
    }
}

}  // namespace

float to_axis(int axis, float v, float x, float y) {
    const AxisRecord &a = GRWIN->axis[axis];
    // Values without a logarithm become 0, the same place as the value 1.
    if (a.type == 1) return v > 0.0f ? float(std::log10(double(v))) : 0.0f;
    if (a.type == 2) {
        float out = v;
        // When the formula cannot be evaluated, the value passes through unconverted.
        if (!plot_axis_calc(a.formula, &x, &y, &out)) return v;
        return out;
    }
    return v;
}

// Appends to the shared report buffer and cuts what does not fit, keeping the last byte for the
// terminator.
void text_append(const char *s) {
    size_t used = std::strlen(text);
    size_t room = sizeof text - 1;
    if (used >= room) return;
    size_t n = std::strlen(s);
    if (n > room - used) n = room - used;
    std::memcpy(text + used, s, n);
    text[used + n] = '\0';
}

// Writes the heading of one fit, or returns false once the report exceeds 2999 characters. The
// caller's tooMany flag carries over between calls, so the notice appears once; numberFormat must
// take exactly one int.
bool report_head(const char *numberFormat, int number, float sd, float corr, bool *tooMany) {
    if (std::strlen(text) > 2999) {
        if (!*tooMany) text_append("Too many prints\n");
        *tooMany = true;
        return false;
    }
    char line[128];
    std::snprintf(line, sizeof line, numberFormat, number);
    text_append(line);
    std::snprintf(line, sizeof line, "Standard deviation: %g\n", double(sd));
    text_append(line);
    std::snprintf(line, sizeof line, "Correlation       : %g\n\n", double(corr));
    text_append(line);
    return true;
}

// Reserves a curve and a slot and gives the curve two fresh arrays of room floats, while the
// record reports allocated. The curve and slot numbers enter r and the tables only after both
// arrays exist.
bool take_result(Result &r, int source, int allocated, long room) {
    r = Result{};
    r.window = windownum;
    int curve = get_plot_stack();
    if (curve < 0) return false;
    int slot = get_fit_stack();
    if (slot < 0) return false;
    CurveData &c = GRWIN->curves[curve];
    size_t bytes = sizeof(float) * size_t(room > 0 ? room : 1);
    float *x = room > (1L << 30) ? nullptr : static_cast<float *>(std::malloc(bytes));
    float *y = x ? static_cast<float *>(std::malloc(bytes)) : nullptr;
    if (!x || !y) {
        std::free(x);
        std::free(y);
        XXX_message("Not enought memory");
        return false;
    }
    c.x = x;
    c.y = y;
    c.first = 0.0f;
    c.count = 0;
    // Kept at 1 or more because result_alive reads 0 as a curve that has been cleared.
    c.allocated = allocated > 0 ? allocated : 1;
    r.curve = curve;
    r.slot = slot;
    fit_curves[r.window][slot] = int16_t(curve);
    rep_curves[r.window][slot] = int16_t(source);
    return true;
}

// A result can vanish when its slot is emptied or reused or its curve cleared, so all three are
// checked.
bool result_alive(const Result &r) {
    return r.curve >= 0 && fit_curves[r.window][r.slot] == r.curve &&
           GRAPH[r.window].curves[r.curve].allocated != 0;
}

void release_result(const Result &r) {
    if (r.curve < 0 || !result_alive(r)) return;
    int keep = windownum;
    PlotWindowRecord *keepRecord = GRWIN;
    // clear_this_curve takes no window, so the result's window is made current for the call and
    // the previous one restored afterwards.
    windownum = r.window;
    GRWIN = &GRAPH[r.window];
    clear_this_curve(r.curve);
    fit_curves[r.window][r.slot] = -1;
    windownum = keep;
    GRWIN = keepRecord;
}

// The interval is compared in axis units, where the drawn bounds that stand in for an
// empty interval are kept and where the methods sample.
int select_points(int curve, float *xs, float *ys, MapOrder order) {
    const CurveData &c = GRWIN->curves[curve];
    int n = 0;
    for (int k = 0; k < c.count; ++k) {
        float x = c.x[k], y = c.y[k];
        if (x == PLOT_MISSING && y == PLOT_MISSING) continue;
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        // The order matters for formula axes: the coordinate converted second sees the first one
        // already converted.
        if (order == MapOrder::YFirst) {
            y = to_axis(1, y, x, y);
            x = to_axis(0, x, x, y);
        } else {
            x = to_axis(0, x, x, y);
            y = to_axis(1, y, x, y);
        }
        // Tested again because a conversion can yield NaN, which would pass the interval test
        // below, where every comparison with it is false.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        if (x < fit.x_start || x > fit.x_end || y < fit.y_start || y > fit.y_end) continue;
        xs[n] = x;
        ys[n] = y;
        ++n;
    }
    return n;
}

void map_back(const Result &r, int count) {
    back_column(r, 0, count);
    back_column(r, 1, count);
}

// Sets the point count and drawing style of a result. The flags that make it appear are left to
// end_of_run_slot.
void finish_result(const Result &r, int count, int source) {
    PlotWindowRecord &W = GRAPH[r.window];
    int R = r.curve;
    W.curves[R].count = count;
    W.lineOff[R] = 0;
    W.marker[R] = 0;
    W.markerStyle[R] = 0;
    W.lineStyle[R] = 0;
    W.lineWidth[R] = 1;
    int colour = 3;
    // A source drawn with markers but no line passes its colour on through Plot_new_col; other
    // results take colour 3.
    if (W.lineOff[source] == 1 && W.marker[source] == 1) {
        Plot_new_col(&colour, W.color[source]);
        W.color[R] = colour;
    } else {
        xplot_color(r.window, R, 3);
    }
    cur_out_att(r.window, R, 0, 0, colour, 1, 1);
    fit_curves[r.window][r.slot] = int16_t(R);
    rep_curves[r.window][r.slot] = int16_t(source);
}

void end_of_run_slot(int slot) {
    int R = fit_curves[windownum][slot];
    if (R < 0 || R >= PLOT_CURVES) return;
    GRWIN->present[R] = GRWIN->shown[R] = GRWIN->savedShown[R] = 1;
    GRWIN->kind[R] = 0;
}

// Works on the slots of the current window, so windownum must still be the one the run started in.
void end_of_run() {
    for (int s = 0; s < PLOT_CURVES; ++s) end_of_run_slot(s);
}

int reference_curve() {
    for (int i = 0; i < PLOT_CURVES; ++i)
        if (is_a_curve(i, windownum)) return i;
    return -1;
}

// Counts finite points without looking at the interval, so it is an upper bound for what
// select_points returns.
int source_count(int curve) {
    const CurveData &c = GRWIN->curves[curve];
    int n = 0;
    for (int k = 0; k < c.count; ++k) n += std::isfinite(c.x[k]) && std::isfinite(c.y[k]);
    return n;
}

long visible_points() {
    long total = 0;
    for (int i = 0; i < PLOT_CURVES; ++i)
        if (is_a_curve(i, windownum)) total += source_count(i);
    return total;
}

// Joins the selected points of all visible curves, in curve order. The vectors keep the size of
// the upper bound, so only the first m entries, the returned count, are points.
int select_visible_points(std::vector<float> &xs, std::vector<float> &ys, MapOrder order) {
    const size_t total = size_t(std::max(0L, visible_points()));
    xs.assign(total, 0.0f);
    ys.assign(total, 0.0f);
    int m = 0;
    for (int i = 0; i < PLOT_CURVES; ++i)
        if (is_a_curve(i, windownum)) m += select_points(i, xs.data() + m, ys.data() + m, order);
    return m;
}

// Equal bounds stand for no interval: 0 and 0 on an axis drawn from -5 to 5 become -5 and 5.
// Reversed bounds are left alone, and select_points then finds nothing.
void interval_rule(float *start, float *end) {
    if (*start != *end) return;
    const AxisRecord &a = GRWIN->axis[COMPXFY ? 1 : 0];
    *start = a.drawnLow;
    *end = a.drawnHigh;
}

// The dependent axis gets its drawn range, so points outside the visible part are not selected.
void interval_by_mode(float start, float end) {
    if (COMPXFY) {
        fit.y_start = start;
        fit.y_end = end;
        fit.x_start = GRWIN->axis[0].drawnLow;
        fit.x_end = GRWIN->axis[0].drawnHigh;
    } else {
        fit.x_start = start;
        fit.x_end = end;
        fit.y_start = GRWIN->axis[1].drawnLow;
        fit.y_end = GRWIN->axis[1].drawnHigh;
    }
}

}  // namespace fitting
}  // namespace gryvane

void Plot_new_col(int *colour, int source) {
    // Below window number 3 the colour goes through trans_col, so 2 becomes 3; a source outside 0
    // to 7 also gives 3.
    if (get_plotwin_no(windownum) >= 3) *colour = source;
    else *colour = source >= 0 && source < 8 ? trans_col[source] : 3;
}

void Plot_clearfits() {
    if (MAMRUN) return;
    bool any = false;
    for (int s = 0; s < PLOT_CURVES; ++s) {
        int R = fit_curves[windownum][s];
        if (R < 0) continue;
        any = true;
        clear_this_curve(R);
        if (R < PLOT_CURVES) GRWIN->savedShown[R] = 0;
        fit_curves[windownum][s] = -1;
    }
    if (any) xplot_redrawindow(windownum);
}

void Plot_addtograph() {
    if (MAMRUN) return;
    // Emptying the slots turns the results into ordinary curves, which Plot_clearfits and
    // Plot_smoothreplace no longer touch.
    for (int s = 0; s < PLOT_CURVES; ++s) fit_curves[windownum][s] = -1;
}

namespace {

// Curve j rebuilt as its points left of xmin, the result's points, its points right of
// xmax; pen lifts stay in both outer parts.
void splice(int j, const CurveData &F, float xmin, float xmax, bool reversed) {
    CurveData &c = GRWIN->curves[j];
    std::vector<float> nx, ny;
    auto lift = [&](int k) { return c.x[k] == PLOT_MISSING && c.y[k] == PLOT_MISSING; };
    // With result points from x 2 to 4, a curve at 1, 2, 3, 4, 5 keeps only 1 and 5; points
    // exactly on the bounds are replaced too.
    for (int k = 0; k < c.count; ++k)
        if (lift(k) || c.x[k] < xmin) nx.push_back(c.x[k]), ny.push_back(c.y[k]);
    for (int k = 0; k < F.count; ++k) {
        int f = reversed ? F.count - 1 - k : k;
        nx.push_back(F.x[f]);
        ny.push_back(F.y[f]);
    }
    for (int k = 0; k < c.count; ++k)
        if (lift(k) || c.x[k] > xmax) nx.push_back(c.x[k]), ny.push_back(c.y[k]);
    size_t bytes = sizeof(float) * (nx.empty() ? 1 : nx.size());
    float *px = static_cast<float *>(std::malloc(bytes));
    float *py = static_cast<float *>(std::malloc(bytes));
    if (!px || !py) {  // the curve stays as it was
        std::free(px);
        std::free(py);
        return;
    }
    if (!nx.empty()) {
        std::memcpy(px, nx.data(), sizeof(float) * nx.size());
        std::memcpy(py, ny.data(), sizeof(float) * ny.size());
    }
    // The old arrays go only after the new ones are filled, so a failed allocation above costs
    // nothing.
    std::free(c.x);
    std::free(c.y);
    c.x = px;
    c.y = py;
    c.allocated = c.count = int32_t(nx.size());
}

}  // namespace

void Plot_smoothreplace() {
    if (MAMRUN) return;
    bool any = false;
    for (int s = 0; s < PLOT_CURVES; ++s) {
        int R = fit_curves[windownum][s];
        if (R < 0 || R >= PLOT_CURVES) continue;
        any = true;
        const CurveData &F = GRWIN->curves[R];
        if (F.count > 0) {
            float xmin = F.x[0], xmax = F.x[0];
            for (int k = 0; k < F.count; ++k) {
                if (F.x[k] == PLOT_MISSING) continue;
                if (F.x[k] < xmin) xmin = F.x[k];
                if (F.x[k] > xmax) xmax = F.x[k];
            }
            bool reversed = false;
            const AxisRecord &ax = GRWIN->axis[0];
            if (ax.type == 2) {
                float a = xmin, b = xmax;
                xplot_approx(0, xmin, ax.drawnLow, ax.drawnHigh, &a, ax.formula);
                xplot_approx(0, xmax, ax.drawnLow, ax.drawnHigh, &b, ax.formula);
                // If the mapping turns the two ends round, splice copies the result from its last
                // point to its first.
                reversed = a > b;
            }
            int first = MERGEALL ? 0 : rep_curves[windownum][s];
            int last = MERGEALL ? PLOT_CURVES - 1 : first;
            for (int j = first; j <= last; ++j)
                if (j != R && is_a_curve(j, windownum)) splice(j, F, xmin, xmax, reversed);
        }
        // Must follow the splicing, since F refers to this very curve.
        clear_this_curve(R);
        GRWIN->savedShown[R] = 0;
        fit_curves[windownum][s] = -1;
    }
    if (any) xplot_redrawindow(windownum);
}
