// Values of the image maps: resampling a rectilinear grid onto picture cells, the
// automatic histogram stretch and the conversion of values to colour indices.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/numeric.h"
#include "plot/plot.h"

using gryvane::float_to_int;

namespace {

// Turns arrays of map values first into picture cells and then into colour indices.
// xplot_interparraybi resamples a grid, and xplot_conv_floatMAP scales the result, calling
// xplot_anal_histMAP for a range when it is given none. The resampling and the conversion both
// free the malloc block behind *values and put a new one in its place, or null when memory runs
// out, so callers must reload the pointer and test it. Cells without a value stay marked through
// each step.
constexpr float MISS = PLOT_NO_VALUE;

// A NaN test is needed because == against MISS is false even for MISS itself.
bool has_value(float v) { return !std::isnan(v); }

// First bracket k in [first, last] whose coordinates enclose p (within the tolerance).
int bracket(const double *g, int first, int last, double p, double tolerance) {
    // The product is zero or negative when p lies between the two coordinates, whether they rise
    // or fall: for 0, 10 and p = 4 it is 6 * -4 = -24. The loop reads g[last + 1], so the array
    // needs that entry.
    for (int k = first; k <= last; ++k)
        if ((g[k + 1] - p) * (g[k] - p) <= tolerance) return k;
    return -1;
}

double fraction(const double *g, int k, double p) {
    double d = g[k + 1] - g[k];
    return d == 0.0 ? 0.0 : (p - g[k]) / d;
}

}  // namespace

void xplot_interparraybi(float **values, int NC, int NR, int W, int H, double x0, double y0,
                         double x1, double y1, int firstRow, int lastRow, int firstColumn,
                         int lastColumn, const double *gx, const double *gy, int nearest) {
    if (!values || !*values || W <= 0 || H <= 0) return;
    const float *G = *values;
    float *out = static_cast<float *>(std::malloc(size_t(W) * size_t(H) * sizeof(float) + 1));
    if (!out) {
        std::free(*values);
        *values = nullptr;
        return;
    }
    float xs = W > 1 ? float((x1 - x0) / (W - 1)) : 0.0f;
    float ys = H > 1 ? float((y1 - y0) / (H - 1)) : 0.0f;
    // A hundredth of a cell step, so that a cell on the rim of the grid is not lost to rounding.
    double tx = std::fabs(xs) / 100.0, ty = std::fabs(ys) / 100.0;
    std::vector<int> colBracket(static_cast<size_t>(W));
    std::vector<double> fxs(static_cast<size_t>(W));
    // Column positions are the same in each row, so their brackets are searched once.
    for (int j = 0; j < W; ++j) {
        float x = float(x0 + j * double(xs));
        int m = bracket(gx, firstColumn, lastColumn, x, tx);
        colBracket[size_t(j)] = m;
        fxs[size_t(j)] = m >= 0 ? fraction(gx, m, x) : 0.0;
    }
    auto at = [&](int k, int m) { return G[size_t(k) * size_t(NC) + size_t(m)]; };
    for (int i = 0; i < H; ++i) {
        float y = float(y0 + i * double(ys));
        int k = bracket(gy, firstRow, lastRow, y, ty);
        float *row = out + size_t(i) * size_t(W);
        // Takes the first node of the bracket, not the closer one. It needs no node k + 1, so
        // brackets starting at the last row or column still give values.
        if (nearest) {
            for (int j = 0; j < W; ++j) {
                int m = colBracket[size_t(j)];
                row[j] = k >= 0 && m >= 0 && k < NR && m < NC ? at(k, m) : MISS;
            }
            continue;
        }
        // Mixing needs the next row as well, so a bracket that starts at the last one gives
        // missing cells.
        if (k < 0 || k > NR - 2) {
            for (int j = 0; j < W; ++j) row[j] = MISS;
            continue;
        }
        double fy = fraction(gy, k, y);
        for (int j = 0; j < W; ++j) {
            int m = colBracket[size_t(j)];
            if (m < 0 || m > NC - 2) {
                row[j] = MISS;
                continue;
            }
            double fx = fxs[size_t(j)];
            float F = at(k, m), Ga = at(k, m + 1), Hc = at(k + 1, m), I = at(k + 1, m + 1);
            bool f = has_value(F), g = has_value(Ga), h = has_value(Hc), ii = has_value(I);
            double v;
            // The cell is split into triangles along either diagonal, so three corners with values
            // suffice for half of it. For fx = 0.25 and fy = 0.5 the second case gives 0.25 F +
            // 0.25 Ga + 0.5 Hc; with Ga missing the third gives 0.5 F + 0.25 Hc + 0.25 I. The
            // weights add up to 1.
            if (fy >= 1 - fx && g && h && ii) v = I * (fy - (1 - fx)) + Ga * (1 - fy) + Hc * (1 - fx);
            else if (fy <= 1 - fx && f && g && h) v = F * ((1 - fx) - fy) + Ga * fx + Hc * fy;
            else if (fy >= fx && f && h && ii) v = F * (1 - fy) + Hc * (fy - fx) + I * fx;
            else if (fy <= fx && f && g && ii) v = F * (1 - fx) + Ga * (fx - fy) + I * fy;
            else v = MISS;
            row[j] = float(v);
        }
    }
    std::free(*values);
    *values = out;
}

void xplot_anal_histMAP(int, int count, const float *values, float *low, float *high,
                        float *minimum, float *maximum, int *kind, double missing) {
    float mn = PLOT_FLT_MAX, mx = -PLOT_FLT_MAX;
    bool integral = true;
    long present = 0;
    for (int k = 0; k < count; ++k) {
        float v = values[k];
        // Both tests are needed: == cannot match a missing code that is NaN, and isfinite lets
        // through an ordinary number used as one.
        if (double(v) == missing || !std::isfinite(v)) continue;
        ++present;
        if (v < mn) mn = v;
        if (v > mx) mx = v;
        if (v != std::trunc(v)) integral = false;
    }
    auto out = [&](float lo, float hi) {
        if (low) *low = lo;
        if (high) *high = hi;
        if (minimum) *minimum = mn;
        if (maximum) *maximum = mx;
    };
    if (present == 0) {  // nothing to stretch: an empty range
        mn = mx = 0.0f;
        out(0.0f, 0.0f);
        return;
    }
    if (mn == mx) {
        // A single value is widened by 1 percent, 50 to 50.5. Zero stays an empty range, for which
        // the conversion marks each cell as having no value.
        mx = mn + mn / 100.0f;
        out(mn, mx);
        return;
    }
    if (integral && kind) *kind = 2;
    // Whole numbers from 0 to 255 keep their full range, with no trimming of the ends.
    if (integral && mn >= 0.0f && mx < 256.0f) {
        out(mn, mx);
        return;
    }
    constexpr int BINS = 32768;
    std::vector<long> hist(BINS, 0);
    double span = double(mx) - mn;
    for (int k = 0; k < count; ++k) {
        float v = values[k];
        if (double(v) == missing || !std::isfinite(v)) continue;
        int b = float_to_int<int>(32767.0 * (double(v) - mn) / span);
        hist[size_t(b < 0 ? 0 : (b >= BINS ? BINS - 1 : b))]++;
    }
    // A bin with more than 4 percent of the values, over 40 of 1000, is kept out of the
    // percentiles, so a large even background does not set the range.
    double spike = 0.04 * double(present);
    long rest = 0;
    for (long c : hist)
        if (double(c) <= spike) rest += c;
    auto value_of = [&](int b) { return float(b * span / 32767.0 + mn); };
    float lo = mn, hi = mx;
    if (rest >= 1) {
        int lowBin = -1, highBin = -1;
        double sum = 0.0;
        for (int b = 0; b < BINS; ++b) {
            if (double(hist[size_t(b)]) > spike) continue;
            sum += double(hist[size_t(b)]) / double(rest);
            // The limits are where the running share of the remaining values reaches 1.5 and 98.5
            // percent.
            if (lowBin < 0 && sum >= 0.015) lowBin = b;
            if (highBin < 0 && sum >= 0.985) highBin = b;
        }
        if (lowBin < 0) lowBin = 0;
        lo = value_of(lowBin);
        hi = highBin >= 0 ? value_of(highBin) : mx;
        if (highBin < 0) highBin = BINS - 1;
        // A spike at or below the low bin pulls the limit down to the lowest such bin, so its
        // values are not cut off. The loop after it does the same at the high end.
        for (int b = 0; b <= lowBin; ++b)
            if (double(hist[size_t(b)]) > spike) {
                lo = value_of(b);
                break;
            }
        for (int b = BINS - 1; b >= highBin; --b)
            if (double(hist[size_t(b)]) > spike) {
                hi = value_of(b);
                break;
            }
    }
    if (lo == hi) hi = lo + hi / 100.0f;
    out(lo, hi);
}

void xplot_conv_floatMAP(int, void **values, int count, double low, double high,
                         double missing, int *histogram, float *outLow, float *outHigh,
                         double userLow, double userHigh, int first, int last) {
    if (!values || !*values) return;
    const float *v = static_cast<const float *>(*values);
    size_t n = count > 0 ? size_t(count) : 0;
    float lo = float(low), hi = float(high);
    // Equal limits ask for a range from the data; a user range, when given, replaces it below.
    if (low == high) xplot_anal_histMAP(4, count, v, &lo, &hi, nullptr, nullptr, nullptr, missing);
    if (histogram) std::memset(histogram, 0, 256 * sizeof(int));
    if (userLow != userHigh) {
        lo = float(userLow);
        hi = float(userHigh);
    }
    if (outLow) *outLow = lo;
    if (outHigh) *outHigh = hi;
    uint16_t *out = static_cast<uint16_t *>(std::malloc(n * sizeof(uint16_t) + 1));
    if (!out) {
        std::free(*values);
        *values = nullptr;
        return;
    }
    double scale = lo != hi ? double(last - first) / (double(hi) - lo) : 0.0;
    for (size_t k = 0; k < n; ++k) {
        // 257 lies outside the indices 0 to 255 and marks a cell without a value. With an empty
        // range each cell gets it.
        if (lo == hi || double(v[k]) == missing || !std::isfinite(v[k])) {
            out[k] = 257;
            continue;
        }
        // With lo = 0, hi = 100 and indices 0 to 255, 50 gives 127.5 + 0.5 = 128, while 100 gives
        // 255.5 and is cut to 255. fmin and fmax below let first be larger than last, for a
        // reversed scale.
        double c = scale * (double(v[k]) - lo) + first + 0.5;
        if (c < std::fmin(first, last)) c = std::fmin(first, last);
        if (c > std::fmax(first, last)) c = std::fmax(first, last);
        int index = float_to_int<int>(c);
        out[k] = uint16_t(index);
        if (histogram && index >= 0 && index < 256) histogram[index]++;
    }
    std::free(*values);
    *values = out;
}
