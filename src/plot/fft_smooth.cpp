// FFT smoothing of the visible curves: the straight line through the end values is
// removed, the series padded to a power of two, damped in the frequency domain, brought
// back and the line restored.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "plot/curve_fit.h"
#include "plot/plot.h"

using namespace gryvane::fitting;

namespace {

// A float's bits turned so that unsigned order is numeric order (both zeros equal).
inline uint32_t order_key(float v) {
    if (v == 0.0f) v = 0.0f;
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

// Least-significant-digit radix sort of (key, index) pairs on the key alone: each pass is
// stable, so equal keys keep their index order.
void radix_sort_indices(const float *values, int *index, int count) {
    // Scratch kept between calls: fresh pages cost more than the sort on large curves.
    static std::unique_ptr<uint64_t[]> scratchA, scratchB;
    static size_t room = 0;
    if (room < size_t(count)) {
        scratchA.reset(new uint64_t[size_t(count)]);
        scratchB.reset(new uint64_t[size_t(count)]);
        room = size_t(count);
    }
    uint64_t *a = scratchA.get(), *b = scratchB.get();
    for (int i = 0; i < count; ++i) a[i] = (uint64_t(order_key(values[i])) << 32) | uint32_t(i);
    constexpr int BITS = 11, BUCKETS = 1 << BITS;
    for (int shift = 32; shift < 64; shift += BITS) {
        size_t counts[BUCKETS + 1] = {};
        for (int i = 0; i < count; ++i) ++counts[((a[i] >> shift) & (BUCKETS - 1)) + 1];
        if (counts[((a[0] >> shift) & (BUCKETS - 1)) + 1] == size_t(count)) continue;  // one digit
        for (int d = 0; d < BUCKETS; ++d) counts[d + 1] += counts[d];
        for (int i = 0; i < count; ++i) b[counts[(a[i] >> shift) & (BUCKETS - 1)]++] = a[i];
        std::swap(a, b);
    }
    for (int i = 0; i < count; ++i) index[i] = int(uint32_t(a[i]));
}

}  // namespace

// Indices in increasing order of value; equal values keep their stored order, which
// decides which ordinate a merged spline knot keeps (the later one).
void tri_nuag(const float *values, int *index, int count) {
    if (count <= 0) return;
    if (count >= 4096) {
        radix_sort_indices(values, index, count);
        return;
    }
    for (int i = 0; i < count; ++i) index[i] = i;
    std::stable_sort(index, index + count, [values](int a, int b) { return values[a] < values[b]; });
}

// data holds 2n floats (n complex values), indexed from 1 in the comments' sense.
void histo_four1(float *data, int nn, int isign) {
    auto d = [data](int i) -> float & { return data[i - 1]; };
    int n = nn << 1;
    int j = 1;
    for (int i = 1; i < n; i += 2) {
        if (j > i) {
            std::swap(d(j), d(i));
            std::swap(d(j + 1), d(i + 1));
        }
        int m = n >> 1;
        while (m >= 2 && j > m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }
    int mmax = 2;
    while (n > mmax) {
        int istep = mmax << 1;
        double theta = 6.28318530717959 / (isign * mmax);
        double wtemp = std::sin(0.5 * theta);
        double wpr = -2.0 * wtemp * wtemp, wpi = std::sin(theta);
        double wr = 1.0, wi = 0.0;
        for (int m = 1; m < mmax; m += 2) {
            for (int i = m; i <= n; i += istep) {
                int k = i + mmax;
                float tempr = float(wr * d(k) - wi * d(k + 1));
                float tempi = float(wr * d(k + 1) + wi * d(k));
                d(k) = d(i) - tempr;
                d(k + 1) = d(i + 1) - tempi;
                d(i) += tempr;
                d(i + 1) += tempi;
            }
            wtemp = wr;
            wr = wr * wpr - wi * wpi + wr;
            wi = wi * wpr + wtemp * wpi + wi;
        }
        mmax = istep;
    }
}

// data holds 2n real values and two scratch elements.
void histo_realft(float *data, int n, int isign) {
    auto d = [data](int i) -> float & { return data[i - 1]; };
    double theta = 3.141592653589795 / double(n);
    float c1 = 0.5f, c2;
    if (isign == 1) {
        c2 = -0.5f;
        histo_four1(data, n, 1);
        d(2 * n + 1) = d(1);
        d(2 * n + 2) = d(2);
    } else {
        c2 = 0.5f;
        theta = -theta;
        d(2 * n + 1) = d(2);
        d(2 * n + 2) = 0.0f;
        d(2) = 0.0f;
    }
    double wtemp = std::sin(0.5 * theta);
    double wpr = -2.0 * wtemp * wtemp, wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int i = 1; i <= n / 2 + 1; ++i) {
        int i1 = i + i - 1, i2 = i1 + 1, i3 = n + n + 3 - i2, i4 = i3 + 1;
        float h1r = c1 * (d(i1) + d(i3));
        float h1i = c1 * (d(i2) - d(i4));
        float h2r = -c2 * (d(i2) + d(i4));
        float h2i = c2 * (d(i1) - d(i3));
        d(i1) = float(h1r + wr * h2r - wi * h2i);
        d(i2) = float(h1i + wr * h2i + wi * h2r);
        d(i3) = float(h1r - wr * h2r + wi * h2i);
        d(i4) = float(-h1i + wr * h2i + wi * h2r);
        wtemp = wr;
        wr = wr * wpr - wi * wpi + wr;
        wi = wi * wpr + wtemp * wpi + wi;
    }
    if (isign == 1) d(2) = d(2 * n + 1);
    else histo_four1(data, n, -1);
}

namespace {

// Radix-2 complex transform of n interleaved values (n a power of two), e^(sign 2 pi i k t / n),
// unscaled. Twiddles come from a table computed once per length in double precision, and
// each stage runs through the data in order: on long series this is several times faster
// than the recurrence-driven loops above, with the same single-precision result.
void fast_fft(float *data, int n, int sign) {
    static std::vector<float> twr, twi;
    static int tableLength = 0;
    if (tableLength != n) {
        twr.resize(size_t(n / 2 > 0 ? n / 2 : 1));
        twi.resize(twr.size());
        for (int k = 0; k < n / 2; ++k) {
            double a = 2.0 * M_PI * double(k) / double(n);
            twr[size_t(k)] = float(std::cos(a));
            twi[size_t(k)] = float(std::sin(a));
        }
        tableLength = n;
    }
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(data[2 * i], data[2 * j]);
            std::swap(data[2 * i + 1], data[2 * j + 1]);
        }
    }
    const float s = sign > 0 ? 1.0f : -1.0f;
    for (int h = 1; h < n; h <<= 1) {
        const int stride = n / (2 * h);
        for (int b = 0; b < n; b += 2 * h) {
            float *lo = data + 2 * b, *hi = lo + 2 * h;
            for (int k = 0; k < h; ++k) {
                float wr = twr[size_t(k * stride)], wi = s * twi[size_t(k * stride)];
                float hr = hi[2 * k], hv = hi[2 * k + 1];
                float tr = wr * hr - wi * hv, ti = wr * hv + wi * hr;
                float lr = lo[2 * k], lv = lo[2 * k + 1];
                hi[2 * k] = lr - tr;
                hi[2 * k + 1] = lv - ti;
                lo[2 * k] = lr + tr;
                lo[2 * k + 1] = lv + ti;
            }
        }
    }
}

// Low-pass filter of the m real values of z: z = inverse DFT of W(k) DFT(z)(k), with
// W(k) = max(0, 1 - g k^2) for k = 0 to m / 2, mirrored above. The series goes through a
// complex transform of half its length (even samples real, odd imaginary); the two halves
// of the spectrum are separated, damped and packed again in one pass.
void filter_real(float *z, int m, float g, float lastWeight) {
    const int N = m / 2;
    if (N < 2) {
        // Two values: F(0) and F(1) only.
        float a = z[0], b = z[1];
        float s = a + b, d = (a - b) * (lastWeight > 0.0f ? lastWeight : 0.0f);
        z[0] = 0.5f * (s + d);
        z[1] = 0.5f * (s - d);
        return;
    }
    fast_fft(z, N, -1);
    auto weight = [&](int k) {
        if (k == N) return lastWeight > 0.0f ? lastWeight : 0.0f;
        float f = 1.0f - g * float(k) * float(k);
        return f > 0.0f ? f : 0.0f;
    };
    {
        float e = z[0], o = z[1];
        float z0 = e + o, zN = (e - o) * weight(N);
        z[0] = 0.5f * (z0 + zN);
        z[1] = 0.5f * (z0 - zN);
    }
    // e^(-2 pi i k / m) by a double-precision recurrence: its drift stays far below float.
    const double stepr = std::cos(M_PI / double(N)), stepi = -std::sin(M_PI / double(N));
    double rotr = 1.0, roti = 0.0;
    for (int k = 1; k <= N / 2; ++k) {
        float *a = z + 2 * k, *b = z + 2 * (N - k);
        double nr = rotr * stepr - roti * stepi;
        roti = rotr * stepi + roti * stepr;
        rotr = nr;
        float cr = float(rotr), ci = float(roti);
        // E = (a + conj b) / 2, O = (a - conj b) / 2i, Q = e^(-2 pi i k / m) O.
        float er = 0.5f * (a[0] + b[0]), ei = 0.5f * (a[1] - b[1]);
        float or_ = 0.5f * (a[1] + b[1]), oi = -0.5f * (a[0] - b[0]);
        float qr = cr * or_ - ci * oi, qi = cr * oi + ci * or_;
        float wa = weight(k), wb = weight(N - k);
        float sp = 0.5f * (wa + wb), sm = 0.5f * (wa - wb);
        // E' = sp E + sm Q; O' = conj(e^(-2 pi i k / m)) (sm E + sp Q).
        float Er = sp * er + sm * qr, Ei = sp * ei + sm * qi;
        float tr = sm * er + sp * qr, ti = sm * ei + sp * qi;
        float Or = cr * tr + ci * ti, Oi = cr * ti - ci * tr;
        // C'(k) = E' + i O'; C'(N - k) = conj E' + i conj O'.
        a[0] = Er - Oi;
        a[1] = Ei + Or;
        b[0] = Er + Oi;
        b[1] = Or - Ei;
    }
    fast_fft(z, N, 1);
    const float scale = 1.0f / float(N);
    for (int t = 0; t < m; ++t) z[t] *= scale;
}

}  // namespace

void histo_smoo(float *, float *y, int j, float w, int m) {
    if (j < 2) return;  // a single point has no line to remove and stays as it is
    auto Y = [y](int k) -> float & { return y[k - 1]; };
    float g = (w / float(m)) * (w / float(m));
    float y1 = Y(1), yn = Y(j), r = 1.0f / float(j - 1);
    for (int k = 1; k <= j; ++k) Y(k) -= r * (y1 * float(j - k) + yn * float(k - 1));
    for (int k = j + 1; k <= m; ++k) Y(k) = 0.0f;
    filter_real(y, m, g, 1.0f - 0.25f * w * w);
    for (int k = 1; k <= j; ++k) Y(k) += r * (y1 * float(j - k) + yn * float(k - 1));
}

namespace {

// Smallest power of two, from 2, not below trunc(n + 2w).
int padded_length(long n, float w) {
    long target = gryvane::float_to_int<long>(double(float(float(n) + 2.0f * w)));
    long m = 2;
    while (m < target && m < (1L << 29)) m <<= 1;
    return int(m);
}

// Sorts the selected points of the result by abscissa and smooths the ordinates. The
// points are reordered in place through scratch kept between runs: fresh arrays of a
// large curve cost more in page faults than the whole smoothing.
bool sort_and_smooth(const Result &r, int j, float w, int m) {
    CurveData &R = GRAPH[r.window].curves[r.curve];
    static std::vector<int> index;
    static std::vector<float> scratch;
    if (index.size() < size_t(j)) {
        index.resize(size_t(j));
        scratch.resize(size_t(j));
    }
    tri_nuag(COMPXFY ? R.y : R.x, index.data(), j);
    for (float *a : {R.x, R.y}) {
        std::memcpy(scratch.data(), a, sizeof(float) * size_t(j));
        for (int k = 0; k < j; ++k) a[k] = scratch[size_t(index[size_t(k)])];
        // The room past the points is defined, as a fresh zeroed array would be.
        std::memset(a + j, 0, sizeof(float) * size_t(m + 10 - j));
    }
    histo_smoo(COMPXFY ? R.y : R.x, COMPXFY ? R.x : R.y, j, w, m);
    map_back(r, j);
    return true;
}

}  // namespace

void smoo_histo(float *window) {
    float w = *window;
    if (w < 0.0f) w = 0.0f;
    for (int i = 0; i < PLOT_CURVES; ++i) {
        if (!is_a_curve(i, windownum)) continue;
        int n = source_count(i);
        if (n <= 2) continue;
        int h = n / 2;
        if (float(h) < w) {
            w = float(h);
            *window = w;
        }
        if (w == 0.0f) return;
        int m = padded_length(n, w);
        Result r;
        if (!take_result(r, i, m + 2, long(m) + 10)) continue;
        CurveData &R = GRWIN->curves[r.curve];
        int j = select_points(i, R.x, R.y, MapOrder::XFirst);
        if (j == 0 || !sort_and_smooth(r, j, w, m)) {
            release_result(r);
            continue;
        }
        finish_result(r, j, i);
    }
    end_of_run();
}

void smoo_histo_all(float *window) {
    float w = *window;
    if (w < 0.0f) w = 0.0f;
    long t = visible_points();
    if (t <= 1) return;
    long h = t / 2;
    if (float(h) < w) {
        w = float(h);
        *window = w;
    }
    if (w == 0.0f) return;
    int m = padded_length(t, w);
    int ref = reference_curve();
    Result r;
    if (!take_result(r, ref, m + 2, long(m) + 10)) return;
    CurveData &R = GRWIN->curves[r.curve];
    int j = 0;
    for (int i = 0; i < PLOT_CURVES; ++i)
        if (is_a_curve(i, windownum)) j += select_points(i, R.x + j, R.y + j, MapOrder::XFirst);
    if (j == 0 || !sort_and_smooth(r, j, w, m)) {
        release_result(r);
        return;
    }
    finish_result(r, j, ref);
    end_of_run_slot(r.slot);
}
