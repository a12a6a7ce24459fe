// Curve statistics of a plot window: per visible curve the moments of its X and Y values
// inside the plotted area, in axis units, and the integral of Y over X.
#include <X11/Intrinsic.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "plot/curve_fit.h"
#include "plot/fit_forms.h"
#include "plot/plot.h"

// Computes per-curve statistics and shows or prints them as a text table. curve_statistics_report
// filters each curve's points, converts them to axis units and calls Plot_moment once for X and
// once for Y; the Y call also integrates over X with the nodes and weights gauleg supplies.
// Plot_drawcompselectstat sends the report to stdout without a display and otherwise to the dialog
// in slot 3 of W_vexatateplot, which Statisctics opens before calling it.
void gauleg(double x1, double x2, double *x, double *w, int n) {
    // The roots lie symmetrically about 0, so half of them are solved for and each fills two
    // entries; for odd n the middle root writes the same entry twice.
    int m = (n + 1) / 2;
    double xm = 0.5 * (x2 + x1), xl = 0.5 * (x2 - x1);
    for (int i = 1; i <= m; ++i) {
        double z = std::cos(3.141592654 * (i - 0.25) / (n + 0.5)), z1, pp;
        // Newton's method on the Legendre polynomial: the recurrence leaves P_n in p1 and P_(n-1)
        // in p2, from which pp gets the derivative.
        do {
            double p1 = 1.0, p2 = 0.0;
            for (int j = 1; j <= n; ++j) {
                double p3 = p2;
                p2 = p1;
                p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
            }
            pp = n * (z * p1 - p2) / (z * z - 1.0);
            z1 = z;
            z = z1 - p1 / pp;
        } while (std::fabs(z - z1) > 3e-11);
        // Maps the root from -1..1 to x1..x2. With n = 2 on 0 to 2, the nodes are about 0.423 and
        // 1.577, each of weight 1.
        x[i - 1] = xm - xl * z;
        x[n - i] = xm + xl * z;
        w[i - 1] = 2.0 * xl / ((1.0 - z * z) * pp * pp);
        w[n - i] = w[i - 1];
    }
}

// Needs n of at least 1, because v[0] is read at once. The first pass finds the mean, the second
// the moments about it. The values 1, 2, 3, 4 give mean 2.5, adev 1 and var 5/3, as the variance
// divides by n - 1.
void Plot_moment(const float *v, int n, double *mean, double *adev, double *sdev, double *var,
                 double *skew, double *curt, double *min, double *max, double *sum, double *rms,
                 double *integral, const float *a) {
    *min = *max = v[0];
    double s = 0.0, sq = 0.0;
    for (int k = 0; k < n; ++k) {
        if (v[k] < *min) *min = v[k];
        if (v[k] > *max) *max = v[k];
        s += v[k];
        sq += double(v[k] * v[k]);
    }
    *sum = s;
    *mean = s / n;
    *rms = std::sqrt(sq / n);
    // sd would be 0 in exact arithmetic; the variance uses it to take out the rounding error of
    // the mean.
    double ad = 0.0, sd = 0.0, d2 = 0.0, d3 = 0.0, d4 = 0.0;
    for (int k = 0; k < n; ++k) {
        double d = v[k] - *mean;
        ad += std::fabs(d);
        sd += d;
        d2 += d * d;
        d3 += d * d * d;
        d4 += d * d * d * d;
    }
    *adev = ad / n;
    *var = (d2 - sd * sd / n) / (n - 1);
    *sdev = std::sqrt(*var);
    // Constant values have no spread, and skewness and kurtosis would divide by zero.
    if (*var != 0.0) {
        *skew = d3 / (n * *sdev * *sdev * *sdev);
        *curt = d4 / (n * *var * *var) - 3.0;
    } else {
        *skew = *curt = 0.0;
    }
    *integral = 0.0;
    // X columns pass no abscissae and keep an integral of 0.
    if (!a) return;
    double lo = a[0], hi = a[0];
    for (int k = 1; k < n; ++k) {
        if (a[k] < lo) lo = a[k];
        if (a[k] > hi) hi = a[k];
    }
    constexpr int NODES = 512;
    std::vector<double> t(NODES), w(NODES);
    gauleg(lo, hi, t.data(), w.data(), NODES);
    for (int g = 0; g < NODES; ++g) {
        // Each node takes the value of the first segment that contains it, so where a curve
        // doubles back in X only its earliest pass counts. Interpolation works for either
        // direction: from (0, 1) to (2, 3), or reversed, t = 0.5 gives 1.5.
        for (int i = 0; i + 1 < n; ++i) {
            double a0 = a[i], a1 = a[i + 1];
            bool inside = a0 <= a1 ? (a0 <= t[g] && t[g] <= a1) : (a1 <= t[g] && t[g] <= a0);
            if (!inside) continue;
            // A zero-width segment holds no area.
            if (a1 != a0)
                *integral += w[g] * (v[i + 1] * (t[g] - a0) + v[i] * (a1 - t[g])) / (a1 - a0);
            break;
        }
    }
}

namespace {

// One printed column; curve j has X at index 2j and Y at 2j + 1. The order of v must match the row
// titles in the report.
struct Column {
    int count = 0;
    double v[11] = {};  // min, max, sum, mean, rms, adev, var, sdev, skew, curt, integral
};

}  // namespace

std::string curve_statistics_report() {
    const PlotWindowRecord &W = *GRWIN;
    int N = get_plotwin_no(windownum);
    // The loop accepts up to N + 1 curves, hence one spare pair of columns; only the first N pairs
    // are printed.
    std::vector<Column> cols(size_t(2 * N + 2));
    int j = 0;
    for (int i = 0; i < PLOT_CURVES && j < N + 1; ++i) {
        if (!is_a_curve(i, windownum)) continue;
        const CurveData &c = W.curves[i];
        std::vector<float> xs, ys;
        for (int k = 0; k < c.count; ++k) {
            float x = c.x[k], y = c.y[k];
            if (x == PLOT_MISSING && y == PLOT_MISSING) continue;
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            // The limits are compared with the stored coordinates, so this test comes before the
            // conversion to axis units.
            if (x < W.limits[0] || x > W.limits[3] || y < W.limits[1] || y > W.limits[4])
                continue;
            float ax = gryvane::fitting::to_axis(0, x, x, y), ay = gryvane::fitting::to_axis(1, y, x, y);
            if (!std::isfinite(ax) || !std::isfinite(ay)) continue;
            xs.push_back(ax);
            ys.push_back(ay);
        }
        Column &cx = cols[size_t(2 * j)], &cy = cols[size_t(2 * j + 1)];
        cx.count = cy.count = int(xs.size());
        if (!xs.empty()) {
            double *o = cx.v;
            // The outputs are passed in Plot_moment's parameter order, not in row order: sdev goes
            // to v[7] and var to v[6].
            Plot_moment(xs.data(), cx.count, &o[3], &o[5], &o[7], &o[6], &o[8], &o[9], &o[0],
                        &o[1], &o[2], &o[4], &o[10], nullptr);
            o = cy.v;
            Plot_moment(ys.data(), cy.count, &o[3], &o[5], &o[7], &o[6], &o[8], &o[9], &o[0],
                        &o[1], &o[2], &o[4], &o[10], xs.data());
        }
        // Advances even when no point passed, so later curves keep their columns and the empty one
        // prints zeros.
        ++j;
    }
    std::string report = "Points         : ";
    char item[64];
    for (int k = 0; k < N; ++k) {
        // Each half of this item is 13 characters wide, like one "%12.4e " value, which keeps the
        // counts above their columns.
        std::snprintf(item, sizeof item, " X%2d%8d  Y%2d%8d ", k + 1, cols[size_t(2 * k)].count,
                      k + 1, cols[size_t(2 * k + 1)].count);
        report += item;
    }
    static const char *const rows[11] = {
        "\nMinimum        : ", "\nMaximum        : ", "\nSum            : ",
        "\nMean           : ", "\nRMS            : ", "\nAverage  Dev.  : ",
        "\nVariance       : ", "\nStandard Dev.  : ", "\nSkewness       : ",
        "\nKurtosis       : ", "\nIntegral       : "};
    for (int r = 0; r < 11; ++r) {
        report += rows[r];
        for (int k = 0; k < 2 * N; ++k) {
            std::snprintf(item, sizeof item, "%12.4e ", cols[size_t(k)].v[r]);
            report += item;
        }
    }
    report += "\n";
    return report;
}

void Plot_drawcompselectstat() {
    std::string report = curve_statistics_report();
    if (NODISPLAY) {
        std::printf("%s\n", report.c_str());
        std::fflush(stdout);
        return;
    }
    if (FitDialogView *v = gryvane::fit_dialog_view(3)) v->set_field("scrolledText8", report);
}

void Statisctics(Widget) {
    if (MAMRUN || get_plotwin_no(windownum) == 0) return;
    PlotDialogState &s = W_vexatateplot[3];
    if (!NODISPLAY) {
        bool first = false;
        if (!s.created) {
            s.top = create_drawing_stats();
            if (!s.top) return;
            s.created = 1;
            first = true;
        }
        if (!s.shown) {
            UxPopupInterface(s.top, XtGrabNone);
            s.shown = 1;
        }
        if (first) setwindowcolormap(0, XtParent(s.top), nullptr);
    }
    Plot_drawcompselectstat();
}

// Only hides the dialog: created and top stay, so Statisctics can show the same one again.
void drawing_statsexit() {
    PlotDialogState &s = W_vexatateplot[3];
    if (s.top) UxPopdownInterface(s.top);
    s.shown = 0;
}

void drawing_statsdestroy() {
    W_vexatateplot[3].created = 0;
    W_vexatateplot[3].shown = 0;
    W_vexatateplot[3].top = nullptr;
    gryvane::set_fit_dialog_view(3, nullptr);
}
