// Window set-up and redraw of the plot windows: the axis ranges of a layout and the
// drawing of a page through a hardcopy device.
#include <cmath>

#include "plot/plot.h"

namespace {

float clamped(double v) {
    test_flt(&v);
    return float(v);
}

void pad(const PlotWindowRecord &r, float *lo, float *hi) { pad_plot_range(r, lo, hi); }

// The ranges a page was drawn with, kept for the pointer tools and the dialogs.
void store_page_ranges(const PlotLayout *L, PlotWindowRecord &W) {
    W.axis[0].drawnLow = L->axXLow;
    W.axis[0].drawnHigh = L->axXHigh;
    W.axis[1].drawnLow = L->axYLow;
    W.axis[1].drawnHigh = L->axYHigh;
}

// Ranges of one axis: user range and axis range from the limits and the axis type.
void axis_ranges(PlotWindowRecord &r, int axis, float mn, float mx, float xs[2], float ys[2],
                 float *userLo, float *userHi, float *axLo, float *axHi) {
    AxisRecord &a = r.axis[axis];
    if (a.type == 1) {
        if (mn <= 0.0f) mn = 0.1f;
        if (mx <= 0.0f) mx = mn + 0.1f;
        *userLo = mn;
        *userHi = mx;
        *axLo = mn > 0.0f ? std::log10(mn) : 0.0f;
        *axHi = mx > 0.0f ? std::log10(mx) : 0.0f;
        if (r.pad == 1) {
            pad(r, axLo, axHi);
            *userLo = std::pow(10.0f, *axLo);
            *userHi = std::pow(10.0f, *axHi);
        }
        return;
    }
    if (a.type == 2) {
        *userLo = mn;
        *userHi = mx;
        float &dl = r.domain[axis * 2], &du = r.domain[axis * 2 + 1];
        bool set = dl != PLOT_MISSING && du != PLOT_MISSING;
        if (set && !(dl < du)) {
            dl = du = PLOT_MISSING;
            set = false;
        }
        if (set) {
            *axLo = dl;
            *axHi = du;
        } else {
            int ok = plot_axis_chexkxy(a.formula)
                         ? plot_axis_limitXY(a.formula, xs[0], xs[1], ys[0], ys[1], axLo, axHi)
                         : plot_axis_limit(a.formula, mn, mx, axLo, axHi);
            if (!ok) a.type = 0;
        }
        if (a.type == 2) {
            if (dl != PLOT_MISSING && dl < *axHi) *axLo = dl;
            if (du != PLOT_MISSING && du > *axLo) *axHi = du;
            pad(r, axLo, axHi);
            return;
        }
    }
    if (a.type == 3 || a.type == 4) {
        plot_axis_dec(&mn);
        plot_axis_dec(&mx);
    }
    *axLo = mn;
    *axHi = mx;
    pad(r, axLo, axHi);
    *userLo = *axLo;
    *userHi = *axHi;
}

}  // namespace

// One twentieth on both sides, or half the value (at least 0.5) for an empty range.
void pad_plot_range(const PlotWindowRecord &r, float *lo, float *hi) {
    if (r.pad != 1) return;
    float m = *hi == *lo ? std::fmax(std::fabs(*hi / 2.0f), 0.5f) : (*hi - *lo) / 20.0f;
    *lo = clamped(double(*lo) - m);
    *hi = clamped(double(*hi) + m);
}

void Krv_init_window(PlotLayout *L, float xMin, float yMin, float xMax, float yMax, int n) {
    if (n < 0 || n >= PLOT_WINDOWS) return;
    PlotWindowRecord &r = GRAPH[n];
    if (!(xMax > xMin)) {
        xMin = Bound_box[0];
        xMax = Bound_box[2];
    }
    if (!(yMax > yMin)) {
        yMin = Bound_box[1];
        yMax = Bound_box[3];
    }
    xMin = clamped(xMin);
    xMax = clamped(xMax);
    yMin = clamped(yMin);
    yMax = clamped(yMax);
    float xs[2] = {xMin, xMax}, ys[2] = {yMin, yMax};
    axis_ranges(r, 0, xMin, xMax, xs, ys, &L->xLow, &L->xHigh, &L->axXLow, &L->axXHigh);
    axis_ranges(r, 1, yMin, yMax, xs, ys, &L->yLow, &L->yHigh, &L->axYLow, &L->axYHigh);
}

int DrawWindowPost2D(PlotLayout *L) {
    if (!TransformCompute(L, 1)) return 0;
    PlotWindowRecord &W = *GRWIN;
    DrawImage(L, windownum);
    DrawRainbow(L, 0);
    DrawRainbowBox(L, 0);
    // The body scale is PostScript's own; other devices draw in their units already.
    if (L->dev.textOp == psText) ps_scale();
    DrawRainbowLabels(L);
    DrawRainbowBoxLabels(L);
    DrawTitle(L);
    if (W.circ.on) DrawGridCircular(L, 1);
    else DrawGridAndAxis(L);
    DrawData(L);
    if (W.legend.shown) DrawLegend(L);
    DrawContoursLabels(L, windownum);
    DrawAnnotations(L);
    store_page_ranges(L, W);
    return 1;
}

int DrawWindowPost(PlotLayout *L) {
    if (is_3d(windownum)) return DrawWindowPost3D(L);
    return DrawWindowPost2D(L);
}

int DrawWindowPost3D(PlotLayout *L) {
    if (!TransformCompute(L, 1)) return 0;
    PlotWindowRecord &W = *GRWIN;
    DrawImage3D(L, windownum);
    DrawRainbow(L, 0);
    DrawRainbowBox(L, 0);
    if (L->dev.textOp == psText) ps_scale();
    DrawRainbowLabels(L);
    DrawRainbowBoxLabels(L);
    DrawTitle(L);
    DrawGridAndAxis3D(L);
    DrawData3D(L);
    DrawAnnotations(L);
    store_page_ranges(L, W);
    return 1;
}
