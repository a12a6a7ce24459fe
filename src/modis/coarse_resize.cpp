// Coarse geolocation brought to the data grid: the five-fold MODIS tie-point rebuild
// (linear along the track, splines across it, the date line kept), bilinear resampling
// for other ratios, and the extra line and column of pixel corners.
#include "modis/modis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

float *new_floats(long count) {
    return count > 0 ? (float *)std::malloc(sizeof(float) * (size_t)count) : nullptr;
}

// Normal equations of a polynomial of degree d: (d + 1) x (d + 1) matrix, right side.
void nuag_mcar(const double *x, const double *y, int n, int d, std::vector<double> &a,
               std::vector<double> &b) {
    const int m = d + 1;
    a.assign((size_t)m * m, 0.0);
    b.assign((size_t)m, 0.0);
    for (int i = 0; i < m; i++) {
        for (int j = 0; j < m; j++) {
            double sum = 0;
            for (int k = 0; k < n; k++) sum += std::pow(x[k], i + j);
            a[(size_t)i * m + j] = sum;
        }
        double sum = 0;
        for (int k = 0; k < n; k++) sum += y[k] * std::pow(x[k], i);
        b[i] = sum;
    }
}

// Gaussian elimination with partial pivoting (first largest on ties); false when singular.
bool nuag_solpiv(std::vector<double> &a, std::vector<double> &b, int m,
                 std::vector<double> &coef) {
    for (int col = 0; col < m; col++) {
        int pivot = col;
        for (int r = col + 1; r < m; r++)
            if (std::fabs(a[(size_t)r * m + col]) > std::fabs(a[(size_t)pivot * m + col]))
                pivot = r;
        if (a[(size_t)pivot * m + col] == 0.0) return false;
        if (pivot != col) {
            for (int k = 0; k < m; k++) std::swap(a[(size_t)col * m + k], a[(size_t)pivot * m + k]);
            std::swap(b[col], b[pivot]);
        }
        for (int r = col + 1; r < m; r++) {
            const double f = a[(size_t)r * m + col] / a[(size_t)col * m + col];
            for (int k = col; k < m; k++) a[(size_t)r * m + k] -= f * a[(size_t)col * m + k];
            b[r] -= f * b[col];
        }
    }
    if (a[(size_t)(m - 1) * m + (m - 1)] == 0.0) return false;
    coef.assign((size_t)m, 0.0);
    for (int r = m - 1; r >= 0; r--) {
        double sum = b[r];
        for (int k = r + 1; k < m; k++) sum -= a[(size_t)r * m + k] * coef[k];
        coef[r] = sum / a[(size_t)r * m + r];
    }
    return true;
}

// Quadratic (fewer points: lower) extrapolation of the points (x0 - j, v(j)), j = 0..k-1,
// at x0 + 1; `fallback` stays when the fit is singular.
float extrapolate(const float *values, long step, int available, double x0, float fallback) {
    const int k = std::min(4, available);
    double xs[4], ys[4];
    for (int j = 0; j < k; j++) {
        xs[j] = x0 - j;
        ys[j] = values[-(long)j * step];
    }
    double at = x0 + 1, result = fallback;
    nuag_regrescomphdf(xs, ys, k, std::min(2, k - 1), &at, &result, 1);
    return (float)result;
}

// Linear extension 2 v(n - 1) - v(n - 2), or a copy with a single value.
float linear_next(const float *last, long step, int available) {
    return available >= 2 ? 2 * last[0] - last[-step] : last[0];
}

// The longitudes ending at last[0] (`available` of them `step` apart) continued by one
// with `next` (extrapolate or linear_next): a run crossing the date line is taken the
// short way round from its last value, and the result brought back into -180..180.
template <typename Next>
float next_longitude(const float *last, long step, int available, Next next) {
    const int k = std::min(4, available);
    float run[4];
    bool turned = false;
    for (int j = 0; j < k; j++) {
        const float v = last[-(long)j * step];
        run[3 - j] = (float)(last[0] + std::remainder((double)v - last[0], 360.0));
        turned |= run[3 - j] != v;
    }
    const float v = next(run + 3, 1L, k);
    return turned ? (float)std::remainder((double)v, 360.0) : v;
}

// Rebuilds one coarse column along the track into `out` (H values): pair p of coarse
// lines gives fine lines 10p..10p+9, the pair on fine lines 10p+2 and 10p+7; the last
// pair (or a lone last line) carries on to the end.
template <typename PairRule>
void along_track(const float *column, long stride, int32_t h, int32_t H, double *out,
                 PairRule rule) {
    for (int32_t k = 0; k < h; k += 2) {
        double base, slope;
        rule(column, stride, k, h, &base, &slope);
        const long first = 10L * (k / 2);
        const bool last = k + 2 >= h;
        const long end = last ? H : std::min<long>(first + 10, H);
        for (long line = first; line < end; line++) out[line] = base + (line - first - 2) * slope;
    }
}

// Latitude pair rule; a lone last line keeps the step of the pair before it.
void latitude_pair(const float *col, long stride, int32_t k, int32_t h, double *base,
                   double *slope) {
    const double v0 = col[k * stride];
    *base = v0;
    if (k + 1 < h) *slope = (col[(k + 1) * stride] - v0) / 5.0;
    else if (k >= 1) *slope = (v0 - col[(k - 1) * stride]) / 5.0;
    else *slope = 0;
}

// Longitude pair rule: a pair across the date line takes the step from the line before
// it (the first pair unwraps its second value instead).
void longitude_pair(const float *col, long stride, int32_t k, int32_t h, double *base,
                    double *slope) {
    const double v0 = col[k * stride];
    *base = v0;
    if (k + 1 >= h) {
        *slope = k >= 1 ? (v0 - col[(k - 1) * stride]) / 5.0 : 0;
        return;
    }
    double v1 = col[(k + 1) * stride];
    if (std::fabs(v1 - v0) > 150) {
        if (k >= 1) {
            *slope = (v0 - col[(k - 1) * stride]) / 5.0;
            return;
        }
        v1 += v1 < v0 ? 360.0 : -360.0;
    }
    *slope = (v1 - v0) / 5.0;
}

// One fine line across the track from the knot values at fine columns 5c + 2.
void spline_line(const std::vector<double> &knotX, const std::vector<double> &knotY,
                 std::vector<double> &y2, std::vector<double> &scratch, float *out, int32_t W) {
    const int n = (int)knotX.size();
    new_spline_run(knotX.data(), knotY.data(), n, y2.data(), scratch.data());
    for (int32_t x = 0; x < W; x++) {
        double v;
        new_spline_eval(x, &v, knotX.data(), knotY.data(), n, y2.data());
        out[x] = (float)v;
    }
}

// Piecewise-linear longitudes of a line that crosses the date line, the crossing pinned
// at +-180 on the side opposite to the value before it.
void piecewise_line(const std::vector<double> &v, int s, int m, float *out, int32_t W) {
    const int w = (int)v.size();
    bool pinned = false;
    auto put = [&](long x, double value) {
        if (x < 0 || x >= W) return;
        if (std::fabs(value) > 180) {
            if (!pinned) {
                if (x == 0) value += value > 0 ? -360 : 360;
                else value = out[x - 1] > 0 ? -180 : 180;
                pinned = true;
            } else {
                value += value > 0 ? -360 : 360;
            }
        }
        out[x] = (float)value;
    };
    double base = v[0], slope = 0;
    for (int c = 0; c + 1 < w; c++) {
        base = v[c];
        slope = (v[c + 1] - v[c]) / s;
        if (std::fabs(v[c] - v[c + 1]) > 150) {
            if (c > 0) {
                slope = (v[c] - v[c - 1]) / s;
            } else if (w >= 3) {
                slope = -(v[2] - v[1]) / s;
                base = v[1];
            } else {
                slope = 0;
            }
        }
        for (int j = 0; j < s; j++) put((long)c * s + j, base + (j - m) * slope);
    }
    pinned = false;
    const long start = (long)(w - 1) * s;
    for (long j = 0; start + j < W; j++) put(start + j, base + (j + s - m) * slope);
}

// Five-fold rebuild of both arrays into fine (W x H); the work is one column of doubles.
void fivefold(const float *lat, const float *lon, int32_t w, int32_t h, int32_t W, int32_t H,
              float *fineLat, float *fineLon) {
    const int s = (int)((double)W / w + 0.5), m = s / 2;
    std::vector<double> work((size_t)H * w), column((size_t)H);
    std::vector<double> knotX((size_t)w), knotY((size_t)w), y2((size_t)w), scratch((size_t)w);
    for (int c = 0; c < w; c++) knotX[c] = 5.0 * c + 2;
    for (int pass = 0; pass < 2; pass++) {
        const float *coarse = pass == 0 ? lat : lon;
        float *fine = pass == 0 ? fineLat : fineLon;
        for (int32_t c = 0; c < w; c++) {
            if (pass == 0) along_track(coarse + c, w, h, H, column.data(), latitude_pair);
            else along_track(coarse + c, w, h, H, column.data(), longitude_pair);
            for (int32_t r = 0; r < H; r++) {
                double v = column[r];
                if (pass == 1 && std::fabs(v) > 180) v += v > 0 ? -360 : 360;
                work[(size_t)r * w + c] = v;
            }
        }
        for (int32_t r = 0; r < H; r++) {
            for (int c = 0; c < w; c++) knotY[c] = work[(size_t)r * w + c];
            float *out = fine + (long)r * W;
            if (pass == 1 && check_disc_lon(knotX.data(), knotY.data(), w))
                piecewise_line(knotY, s, m, out, W);
            else
                spline_line(knotX, knotY, y2, scratch, out, W);
        }
    }
}

// The extended arrays replace `lat`/`lon` as the outputs; the inputs are released unless
// the extension handed them back.
void extend_into(float *lat, float *lon, float **outLat, float **outLon, int32_t w, int32_t h,
                 int32_t *W, int32_t *H) {
    add_one_column_line(lat, lon, outLat, outLon, w, h, W, H);
    if (*outLat != lat) std::free(lat);
    if (*outLon != lon) std::free(lon);
}

}  // namespace

int nuag_regrescomphdf(const double *x, const double *y, int n, int degree, const double *atX,
                       double *results, int ne) {
    if (n < 1) return 0;
    if (degree <= 0) {
        double mean = 0;
        for (int k = 0; k < n; k++) mean += y[k];
        mean /= n;
        for (int e = 0; e < ne; e++) results[e] = mean;
        return ne;
    }
    degree = std::min(degree, 13);
    std::vector<double> a, b, coef;
    nuag_mcar(x, y, n, degree, a, b);
    if (!nuag_solpiv(a, b, degree + 1, coef)) return 0;
    for (int e = 0; e < ne; e++) {
        double v = 0;
        for (int i = 0; i <= degree; i++) v += coef[i] * std::pow(atX[e], i);
        results[e] = v;
    }
    return ne;
}

void new_spline_run(const double *x, const double *y, int n, double *y2, double *u) {
    if (n < 1) return;
    y2[0] = u[0] = 0;
    for (int i = 1; i < n - 1; i++) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * y2[i - 1] + 2;
        y2[i] = (sig - 1) / p;
        const double d = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6 * d / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    y2[n - 1] = 0;
    for (int k = n - 2; k >= 0; k--) y2[k] = y2[k] * y2[k + 1] + u[k];
}

void new_spline_eval(double at, double *result, const double *x, const double *y, int n,
                     const double *y2) {
    if (n < 2) {
        *result = n == 1 ? y[0] : 0;
        return;
    }
    int lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const int k = (hi + lo) / 2;
        if (x[k] > at) hi = k;
        else lo = k;
    }
    const double h = x[hi] - x[lo];
    if (h == 0) {
        *result = y[hi];
        return;
    }
    const double a = (x[hi] - at) / h, b = (at - x[lo]) / h;
    *result = a * y[lo] + b * y[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * h * h / 6.0;
}

int check_disc_lon(const double *, const double *y, int n) {
    for (int i = 0; i + 1 < n; i++)
        if (std::fabs(y[i + 1] - y[i]) > 150) return 1;
    return 0;
}

int add_one_column_line(float *lat, float *lon, float **outLat, float **outLon, int32_t w,
                        int32_t h, int32_t *W, int32_t *H) {
    const long W1 = (long)w + 1, H1 = (long)h + 1;
    float *a = w > 0 && h > 0 ? new_floats(W1 * H1) : nullptr;
    float *b = a ? new_floats(W1 * H1) : nullptr;
    if (!a || !b) {
        std::free(a);
        *outLat = lat, *outLon = lon;
        *W = w, *H = h;
        filtervalues180(lat, lon, w, h);
        return 1;
    }
    for (long r = 0; r < h; r++) {
        std::copy(lat + r * w, lat + (r + 1) * w, a + r * W1);
        std::copy(lon + r * w, lon + (r + 1) * w, b + r * W1);
    }
    for (long c = 0; c < w; c++) {
        a[h * W1 + c] = linear_next(a + (h - 1) * W1 + c, W1, h);
        b[h * W1 + c] = next_longitude(b + (h - 1) * W1 + c, W1, h, [h](const float *v, long step, int k) {
            return extrapolate(v, step, k, h - 1, v[0]);
        });
    }
    for (long r = 0; r <= h; r++) a[r * W1 + w] = linear_next(a + r * W1 + w - 1, 1, w);
    for (long r = 0; r < h; r++)
        b[r * W1 + w] = next_longitude(b + r * W1 + w - 1, 1, w, [w](const float *v, long step, int k) {
            return extrapolate(v, step, k, w - 1, v[0]);
        });
    b[h * W1 + w] = next_longitude(b + h * W1 + w - 1, 1, w, linear_next);
    *outLat = a, *outLon = b;
    *W = (int32_t)W1, *H = (int32_t)H1;
    filtervalues180(a, b, *W, *H);
    return 1;
}

bool corner_lattice(float *lat, float *lon, int32_t w, int32_t h, float **outLat,
                    float **outLon, int32_t *W, int32_t *H) {
    if (!lat || !lon || w < 1 || h < 1) return false;
    float *a = nullptr, *b = nullptr;
    add_one_column_line(lat, lon, &a, &b, w, h, W, H);
    if (a == lat) return false;
    shift_all_halfpixel(a, b, *W, *H);
    *outLat = a, *outLon = b;
    return true;
}

int coarseresizelonlat(float *lat, float *lon, float **outLat, float **outLon, int32_t w,
                       int32_t h, int32_t *newWidth, int32_t *newHeight) {
    const int32_t W = *newWidth, H = *newHeight;
    if ((W == w + 1 && H == h + 1) || w < 1 || h < 1 || W < 1 || H < 1)
        return add_one_column_line(lat, lon, outLat, outLon, w, h, newWidth, newHeight);
    const double ry = (double)H / h, rx = (double)W / w;
    const bool modis = ATMCOR.productType < 8 || MISC_OPTIONS.modisGeometry;
    const bool fiveFold = modis && ry > 4.8 && ry < 5.2 && rx > 4.8 && rx < 5.2;
    float *fineLat = new_floats((long)W * H);
    float *fineLon = fineLat ? new_floats((long)W * H) : nullptr;
    if (!fineLat || !fineLon) {
        std::free(fineLat);
        return add_one_column_line(lat, lon, outLat, outLon, w, h, newWidth, newHeight);
    }
    if (fiveFold) {
        fivefold(lat, lon, w, h, W, H, fineLat, fineLon);
        if (GEOMETRY.lonShifted) latitude_longitude_shiftsimple(fineLat, fineLon, W, H);
    } else {
        resizeflt(lat, fineLat, w, h, W, H);
        resizeflt(lon, fineLon, w, h, W, H);
    }
    extend_into(fineLat, fineLon, outLat, outLon, W, H, newWidth, newHeight);
    return 1;
}
