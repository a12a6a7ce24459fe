// Axis-unit conversions: data values to axis units and pixels back to data values, the
// range of a formula axis over the data range, the inversions of formula axes and the
// sampling grid of maps drawn on a formula axis of two variables.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/numeric.h"
#include "plot/plot.h"

using gryvane::float_to_int;

// The arrays stay null until the first call of xplot_check_sampling allocates 400 entries each,
// one per block of its 20 by 20 grid.
SamplingGrid sampling = {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

namespace {

int to_int(double v) { return float_to_int<int>(v); }

// Formula value at x = y = v (0 when the formula does not evaluate).
float F(const char *formula, float v) {
    float x = v, y = v, out = 0.0f;
    if (!plot_axis_calc(formula, &x, &y, &out)) return 0.0f;
    return out;
}

float F2(const char *formula, float x, float y) {
    float out = 0.0f;
    if (!plot_axis_calc(formula, &x, &y, &out)) return 0.0f;
    return out;
}

// The layout's pixel mapping of an axis-unit value (columns for X, rows for Y).
int pixel_of(const PlotLayout *L, int axis, float v) {
    // A value beyond an end of the axis is pinned to that border, so the pixel searches below see
    // a constant there and no slope to follow.
    if (axis == 0) {
        if (v < L->axXLow) return L->left;
        if (v > L->axXHigh) return L->right;
        return L->left + to_int((v - L->axXLow) / L->xStep + 0.5);
    }
    if (v < L->axYLow) return L->bottom;
    if (v > L->axYHigh) return L->top;
    return L->bottom - to_int((v - L->axYLow) / L->yStep + 0.5);
}

// Converted value of one candidate on one axis for the point search.
float point_axis_value(int type, float candidate, const char *formula, float x, float y) {
    if (type == 1) return std::pow(10.0f, candidate);
    if (type == 2) return F2(formula, x, y);
    return candidate;
}

}  // namespace

void xplot_convert_1(int axis, int type, double x, double y, float *out, char *formula) {
    // Type 1 gives 0 for values without a logarithm, the same result as for the value 1. Type 2
    // hands both x and y to the formula, since either axis may depend on both; if it fails to
    // evaluate, the raw value is returned, unlike F, which gives 0.
    double v = axis == 0 ? x : y;
    if (type == 1) {
        *out = v > 0.0 ? float(std::log10(v)) : 0.0f;
    } else if (type == 2 && formula && blk_name(formula) > 0) {
        float fx = float(x), fy = float(y), r = 0.0f;
        *out = plot_axis_calc(formula, &fx, &fy, &r) ? r : float(v);
    } else {
        *out = float(v);
    }
}

void xplot_convert_3(int axis, int type, double p, float *out, const char *formula) {
    const PlotLayout *L = gra_win_info;
    // Without a layout, or for an axis other than 0 and 1, *out keeps its old value.
    if (!L || (axis != 0 && axis != 1)) return;
    // Y counts down from the top border, where axYHigh lies. With top = 20, axYHigh = 10 and yStep
    // = 0.5, row 24 gives 10 - 4 * 0.5 = 8.
    float linear = axis == 0 ? float(L->axXLow + (p - L->left) * L->xStep)
                             : float(L->axYHigh - (p - L->top) * L->yStep);
    switch (type) {
    case 0: *out = linear; break;
    case 1: *out = std::pow(10.0f, linear); break;
    case 2:
        // A formula has no ready inverse, so the value is searched for between the data bounds,
        // with the pixel p itself as the target.
        if (axis == 0) xplot_approx_X(0, p, L->xLow, L->xHigh, out, formula);
        else xplot_approx_X(1, p, L->yLow, L->yHigh, out, formula);
        break;
    case 3:
    case 4: {
        float v = linear;
        int d, m, s;
        plot_axis_deg(&v, &d, &m, &s);
        *out = v;
        break;
    }
    default: break;
    }
}

void xplot_approx(int axis, double target, double low, double high, float *out,
                  const char *formula) {
    (void)axis;
    float t = float(target), a = float(low), b = float(high);
    float fa = F(formula, a), fb = F(formula, b);
    // A target of 0 still gets a tolerance, scaled by the formula's values at the bounds.
    float tol = std::fmax(std::fabs(t) * 1e-4f,
                          1e-6f * std::fmax(std::fmax(std::fabs(fa), std::fabs(fb)), 1.0f));
    if (std::fabs(fa - t) <= tol) { *out = a; return; }
    if (std::fabs(fb - t) <= tol) { *out = b; return; }
    // x is the position reached so far, e its signed error and s the step tried next. For x*x on 0
    // to 4 with target 9, x = 0 and s = 2 improve the error from -9 to -5, so x becomes 2; trying
    // 4 gives +7, so s is halved; 3 then hits the target.
    float x = a, e = fa - t, s = (b - a) * 0.5f;
    // If 100 passes find no hit, the bound whose value is nearer the target is returned, not the
    // last x.
    for (int pass = 0; pass < 100; ++pass) {
        if (std::fabs(e) <= tol) { *out = x; return; }
        float e2 = F(formula, x + s) - t;
        if (std::fabs(e2) <= tol) { *out = x + s; return; }
        // A change of sign puts the target between x and x + s, so only the step shrinks; a larger
        // error of the same sign turns the direction round; otherwise x moves on.
        if (e * e2 < 0.0f) s *= 0.5f;
        else if (std::fabs(e2) > std::fabs(e)) s = -s;
        else { x += s; e = e2; }
    }
    *out = std::fabs(fb - t) > std::fabs(fa - t) ? a : b;
}

void xplot_approx_X(int axis, double target, double low, double high, float *out,
                    const char *formula) {
    const PlotLayout *L = gra_win_info;
    if (!L) return;
    // The target is a pixel here and errors are whole pixels, so a hit is at most one pixel off.
    int P = to_int(target);
    float a = float(low), b = float(high);
    auto dist = [&](float v) { return std::abs(pixel_of(L, axis, F(formula, v)) - P); };
    int da = dist(a), db = dist(b);
    if (da < 2) { *out = a; return; }
    if (db < 2) { *out = b; return; }
    float x = a, s = (b - a) * 0.5f;
    int e = pixel_of(L, axis, F(formula, a)) - P;
    for (int pass = 0; pass < 100; ++pass) {
        if (std::abs(e) < 2) { *out = x; return; }
        int e2 = pixel_of(L, axis, F(formula, x + s)) - P;
        if (std::abs(e2) < 2) { *out = x + s; return; }
        // Same rules as in xplot_approx, but turning round also shortens the step to nine tenths,
        // so that repeated reversals try new points instead of the same two.
        if ((e < 0 && e2 > 0) || (e > 0 && e2 < 0)) s *= 0.5f;
        else if (std::abs(e2) > std::abs(e)) s *= -0.9f;
        else { x += s; e = e2; }
    }
    *out = db > da ? a : b;
}

void xplot_approx_XY(int xType, double column, float *x, const char *xFormula, int yType,
                     double row, float *y, const char *yFormula) {
    const PlotLayout *L = gra_win_info;
    if (!L) return;
    // Squared pixel distance between the mapped candidate and the wanted position. Both axes are
    // searched together because each formula may use x and y.
    auto distance = [&](float cx, float cy) {
        float u = point_axis_value(xType, cx, xFormula, cx, cy);
        float v = point_axis_value(yType, cy, yFormula, cx, cy);
        double dx = pixel_of(L, 0, u) - column, dy = pixel_of(L, 1, v) - row;
        return dx * dx + dy * dy;
    };
    float xs = (L->xHigh - L->xLow) / 99.0f, ys = (L->yHigh - L->yLow) / 99.0f;
    // This equals a distance of about 3162 pixels. If no coarse candidate comes closer, the second
    // pass has a window of zero size and the low corner is returned.
    double best = 9999999.0;
    float bx = L->xLow, by = L->yLow;  // the first candidate when none comes closer
    float wx0 = bx, wx1 = bx, wy0 = by, wy1 = by;
    for (int j = 0; j < 100; ++j)
        for (int i = 0; i < 100; ++i) {
            float cx = L->xLow + float(i) * xs, cy = L->yLow + float(j) * ys;
            double d = distance(cx, cy);
            if (d < best) {
                best = d;
                bx = cx;
                by = cy;
                // The second pass covers one coarse step to each side: with xs = 1 and the best
                // candidate at 40, it runs from 39 to 41 in 49 steps.
                wx0 = cx - xs;
                wx1 = cx + xs;
                wy0 = cy - ys;
                wy1 = cy + ys;
            }
        }
    float fx = (wx1 - wx0) / 49.0f, fy = (wy1 - wy0) / 49.0f;
    for (int j = 0; j < 50; ++j)
        for (int i = 0; i < 50; ++i) {
            float cx = wx0 + float(i) * fx, cy = wy0 + float(j) * fy;
            double d = distance(cx, cy);
            if (d < best) {
                best = d;
                bx = cx;
                by = cy;
            }
        }
    *x = bx;
    *y = by;
}

int plot_axis_limit(const char *formula, double low, double high, float *min, float *max) {
    float a = float(low), b = float(high);
    float fa = F(formula, a), fb = F(formula, b);
    float lo = std::fmin(fa, fb), hi = std::fmax(fa, fb);
    float step = 0.0f;
    int labelStep = -1;
    set_incr(0, a, b, -1.0f, &step, &labelStep);
    // stepGrid goes on from what initGrid set up, so the two belong together. The small margin
    // keeps a last grid value that rounding pushed just past b.
    for (float v = initGrid(a, step, 0, -1.0f); v < b + 1e-6f; v = stepGrid()) {
        float f = F(formula, v);
        lo = std::fmin(lo, f);
        hi = std::fmax(hi, f);
    }
    // A formula that is constant over the samples has no range: the result is 0 and min and max
    // stay untouched.
    if (!(lo < hi)) return 0;
    *min = lo;
    *max = hi;
    return 1;
}

int plot_axis_limitXY(const char *formula, double x0, double x1, double y0, double y1,
                      float *min, float *max) {
    // The area is indexed as 1000 by 1000 points; the first pass evaluates 250 by 250 of them and
    // remembers where both extremes lie.
    float dx = float((x1 - x0) / 999.0), dy = float((y1 - y0) / 999.0);
    float X0 = float(x0), Y0 = float(y0);
    float lo = PLOT_FLT_MAX, hi = -PLOT_FLT_MAX;
    int li = 0, lj = 0, hi_i = 0, hj = 0;
    for (int j = 0; j <= 996; j += 4)
        for (int i = 0; i <= 996; i += 4) {
            float f = F2(formula, X0 + float(i) * dx, Y0 + float(j) * dy);
            if (f < lo) { lo = f; li = i; lj = j; }
            if (f > hi) { hi = f; hi_i = i; hj = j; }
        }
    auto refine = [&](int ci, int cj, bool lower) {
        // The second pass looks up to four indices around a coarse extreme, kept within 0 to 999.
        // A winner at 996 is searched from 992 to 999, which is how the upper edge is reached.
        int i0 = std::max(ci - 4, 0), i1 = std::min(ci + 4, 999);
        int j0 = std::max(cj - 4, 0), j1 = std::min(cj + 4, 999);
        for (int m = 0; m < 100; ++m)
            for (int k = 0; k < 100; ++k) {
                float x = X0 + dx * (float(i0) + float(k) * float(i1 - i0) / 99.0f);
                float y = Y0 + dy * (float(j0) + float(m) * float(j1 - j0) / 99.0f);
                float f = F2(formula, x, y);
                if (lower) lo = std::fmin(lo, f);
                else hi = std::fmax(hi, f);
            }
    };
    refine(li, lj, true);
    refine(hi_i, hj, false);
    if (!(lo < hi)) return 0;
    *min = lo;
    *max = hi;
    return 1;
}

void xplot_check_sampling(int n, double xLow, double xHigh, double yLow, double yHigh,
                          double axXLow, double axXHigh, double axYLow, double axYHigh) {
    if (n < 0 || n >= PLOT_WINDOWS) return;
    if (!sampling.columns) {
        sampling.columns = static_cast<int16_t *>(std::calloc(400, sizeof(int16_t)));
        sampling.rows = static_cast<int16_t *>(std::calloc(400, sizeof(int16_t)));
        sampling.left = static_cast<float *>(std::calloc(400, sizeof(float)));
        sampling.right = static_cast<float *>(std::calloc(400, sizeof(float)));
        sampling.bottom = static_cast<float *>(std::calloc(400, sizeof(float)));
        sampling.top = static_cast<float *>(std::calloc(400, sizeof(float)));
        if (!sampling.columns || !sampling.rows || !sampling.left || !sampling.right ||
            !sampling.bottom || !sampling.top)
            return;
    }
    PlotWindowRecord &r = GRAPH[n];
    int W = r.map.pictureWidth, H = r.map.pictureHeight;
    float bw = float((xHigh - xLow) / 20.0), bh = float((yHigh - yLow) / 20.0);
    // W columns have W - 1 gaps, hence the divisor; a picture one pixel wide would divide by zero
    // and gets a fixed size.
    float cellW = W > 1 ? float((axXHigh - axXLow) / (W - 1)) : 1.0f;
    float cellH = H > 1 ? float((axYHigh - axYLow) / (H - 1)) : 1.0f;
    float sx = W > 1 ? float((xHigh - xLow) / (W - 1)) : 0.0f;
    float sy = H > 1 ? float((yHigh - yLow) / (H - 1)) : 0.0f;
    int nx = to_int(W / 20.0 + 1), ny = to_int(H / 20.0 + 1);
    sampling.count = 0;
    std::vector<float> cx, cy;
    for (int i = 1; i <= 20; ++i)
        for (int j = 0; j < 20; ++j) {
            int b = sampling.count++;
            sampling.bottom[b] = float(yHigh) - float(i) * bh;
            sampling.top[b] = float(yHigh) - float(i - 1) * bh;
            sampling.left[b] = float(xLow) + float(j) * bw;
            sampling.right[b] = float(xLow) + float(j + 1) * bw;
            int cols = 0;
            // Samples lie two map pixels apart and run past the block's far edge: nx = 11 gives k
            // = 0, 2 and so on to 12, seven samples.
            for (int k = 0; k < nx + 2; k += 2) ++cols;
            int rows = 0;
            for (int m = 0; m < ny + 2; m += 2) ++rows;
            cx.assign(size_t(cols) * rows, 0.0f);
            cy.assign(size_t(cols) * rows, 0.0f);
            std::vector<char> inside(size_t(cols) * rows, 0);
            for (int m = 0; m < rows; ++m)
                for (int k = 0; k < cols; ++k) {
                    float x = sampling.left[b] + float(2 * k) * sx;
                    float y = sampling.top[b] - float(2 * m) * sy;
                    float u = x, v = y;
                    xplot_convert_1(0, r.axis[0].type, x, y, &u, r.axis[0].formula);
                    xplot_convert_1(1, r.axis[1].type, x, y, &v, r.axis[1].formula);
                    float px = (u - float(axXLow)) / cellW, py = (float(axYHigh) - v) / cellH;
                    size_t at = size_t(m) * cols + k;
                    cx[at] = px;
                    cy[at] = py;
                    inside[at] = px > -1.0f && px < float(W) && py > -1.0f && py < float(H);
                }
            // Squared distances are not negative, so -1 still standing after the loops means no
            // two neighbouring samples fell on the picture.
            float hx = -1.0f, hy = -1.0f;
            for (int m = 0; m < rows; ++m)
                for (int k = 0; k < cols; ++k) {
                    size_t at = size_t(m) * cols + k;
                    if (!inside[at]) continue;
                    if (k > 0 && inside[at - 1]) {
                        float dx = cx[at] - cx[at - 1], dy = cy[at] - cy[at - 1];
                        hx = std::fmax(hx, dx * dx + dy * dy);
                    }
                    if (m > 0 && inside[at - cols]) {
                        float dx = cx[at] - cx[at - cols], dy = cy[at] - cy[at - cols];
                        hy = std::fmax(hy, dx * dx + dy * dy);
                    }
                }
            // Samples are two map pixels apart, so an undistorted map has a squared spacing of 4
            // and a factor of 0.5 * 2 = 1. Where the formula stretches the spacing to 6 pixels,
            // the factor is 3.
            auto factor = [](float spacing) {
                return std::fmin(std::fmax(0.5f * std::sqrt(spacing), 0.1f), 10.0f);
            };
            // 0 marks a block without a usable pair; otherwise factor 1, nx = 11 and a window
            // setting of 1 give 12.
            sampling.columns[b] = hx < 0.0f ? 0
                : int16_t(to_int(factor(hx) * float(nx) * r.sampling[0] + 1.0));
            sampling.rows[b] = hy < 0.0f ? 0
                : int16_t(to_int(factor(hy) * float(ny) * r.sampling[1] + 1.0));
        }
}
