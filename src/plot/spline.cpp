// Natural cubic spline through the visible curves, resampled at evenly spaced abscissae.
#include <vector>

#include "app/app.h"
#include "plot/curve_fit.h"
#include "plot/plot.h"

using namespace gryvane::fitting;

// Fits a natural cubic spline to the selected points and writes evenly spaced samples of it as a
// result curve. spline makes one result per curve, spline_all one for the pooled points; both take
// a result, select points and pass them to spline_into, which sorts them into knots, gets the
// second derivatives from spline_run and evaluates the samples. A taken result must end in
// finish_result or release_result. Knots must be strictly increasing, because spline_run divides
// by their differences.
void spline_run(const float *x, const float *y, int K, double *d2, double *u) {
    if (K < 1) return;
    d2[0] = u[0] = 0.0;
    // Forward sweep of the tridiagonal system, with d2 holding the elimination factors and u the
    // right-hand side. For x 0, 1, 2 and y 0, 1, 0 it gives sig 0.5, p 2, d2[1] -0.25 and u[1] -3.
    for (int i = 1; i <= K - 2; ++i) {
        double sig = double(x[i] - x[i - 1]) / double(x[i + 1] - x[i - 1]);
        double p = sig * d2[i - 1] + 2.0;
        d2[i] = (sig - 1.0) / p;
        double q = double((y[i + 1] - y[i]) / (x[i + 1] - x[i])) -
                   double((y[i] - y[i - 1]) / (x[i] - x[i - 1]));
        u[i] = (6.0 * q / double(x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    d2[K - 1] = 0.0;
    // Back substitution turns the factors into second derivatives, from the last knot down since
    // each needs its right neighbour. The example ends with 0, -3, 0.
    for (int k = K - 2; k >= 0; --k) d2[k] = d2[k] * d2[k + 1] + u[k];
}

namespace {

// The spline's value on the knot interval [lo, hi].
float spline_value(float t, int lo, int hi, const float *x, const float *y, const double *d2) {
    // A and B are the linear weights of the two knots, and the cubic term bends the line between
    // them. In the example above, t = 0.5 gives 0.5 + 0.1875 = 0.6875. Zero width, as with a
    // single knot, returns that knot's value.
    float h = x[hi] - x[lo];
    if (h == 0.0f) return y[hi];
    double A = double(x[hi] - t) / h, B = double(t - x[lo]) / h;
    return float(A * y[lo] + B * y[hi] +
                 ((A * A * A - A) * d2[lo] + (B * B * B - B) * d2[hi]) * double(h) * h / 6.0);
}

// The interval the bisection finds for t: the last knot at or below t (the first interval
// below the knots, the last one above them).
struct KnotCursor {
    int lo = 0;
    int find(float t, const float *x, int K) {
        if (K < 2) return 0;
        // The cursor resumes where the last call stopped, so ascending samples walk the knots once
        // in total; a t below the current interval restarts from the first.
        if (lo > K - 2 || t < x[lo]) lo = 0;
        while (lo < K - 2 && !(t < x[lo + 1])) ++lo;
        return lo;
    }
};

}  // namespace

void spline_eval(float t, float *value, const float *x, const float *y, int K,
                 const double *d2) {
    // Needs K of at least 1. A t outside the knots ends in the first or last interval and extends
    // that cubic.
    int lo = 0, hi = K - 1;
    while (hi - lo > 1) {
        int k = (hi + lo) / 2;
        if (t < x[k]) hi = k;
        else lo = k;
    }
    *value = spline_value(t, lo, hi, x, y, d2);
}


namespace {

// Sorts, merges equal abscissae into knots, solves and samples into the result; the
// number of samples written, fewer than 2 meaning no result.
int spline_into(const Result &r, std::vector<float> &xs, std::vector<float> &ys, int n,
                int P, bool pooled) {
    std::vector<float> &a = COMPXFY ? ys : xs, &o = COMPXFY ? xs : ys;
    // Working arrays kept between runs: fresh pages on a large curve cost more than the fit.
    static std::vector<int> index;
    // Being static, these are shared by all calls, so spline_into must not run twice at once.
    static std::vector<float> ka, ko;
    static std::vector<double> d2, scratch;
    index.resize(size_t(n));
    tri_nuag(a.data(), index.data(), n);
    ka.clear();
    ko.clear();
    ka.reserve(size_t(n));
    ko.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        float t = a[size_t(index[size_t(k)])], v = o[size_t(index[size_t(k)])];
        // Points with equal abscissae become one knot holding the value of the last in index
        // order; two such knots would make spline_run divide by zero.
        if (!ka.empty() && ka.back() == t) ko.back() = v;
        else ka.push_back(t), ko.push_back(v);
    }
    int K = int(ka.size());
    d2.resize(size_t(K));
    scratch.resize(size_t(K));
    spline_run(ka.data(), ko.data(), K, d2.data(), scratch.data());
    CurveData &R = GRAPH[r.window].curves[r.curve];
    float *outA = COMPXFY ? R.y : R.x, *outV = COMPXFY ? R.x : R.y;
    float a1 = ka.front(), aK = ka.back();
    float start = COMPXFY ? fit.y_start : fit.x_start, end = COMPXFY ? fit.y_end : fit.x_end;
    int count = 0;
    KnotCursor cursor;
    auto value_at = [&](float t) {
        int lo = cursor.find(t, ka.data(), K);
        return spline_value(t, lo, K > 1 ? lo + 1 : 0, ka.data(), ko.data(), d2.data());
    };
    if (start == end || fit.step == 0.0) {
        // A single curve is sampled end to end, while pooled points stop one spacing short: over 0
        // to 10 with P = 5 the last sample lies at 10 or at 8.
        float spacing = (aK - a1) / float(pooled ? P : P - 1);
        for (int g = 0; g < P; ++g) {
            float t = float(double(a1) + double(g) * spacing);
            outA[count] = t;
            outV[count] = value_at(t);
            ++count;
        }
    } else {
        for (int g = 0; g < P; ++g) {
            float t = float(double(start) + double(g) * fit.step);
            // Samples before the first knot are dropped, so count can be below P; those past the
            // last knot stay and follow the last cubic.
            if (t < a1) continue;
            outA[count] = t;
            outV[count] = value_at(t);
            ++count;
        }
    }
    if (count >= 2) map_back(r, count);
    return count;
}

}  // namespace

void spline(int points) {
    for (int i = 0; i < PLOT_CURVES; ++i) {
        if (!is_a_curve(i, windownum) || source_count(i) <= 2) continue;
        Result r;
        if (!take_result(r, i, points, long(points) + 10)) continue;
        static std::vector<float> xs, ys;
        // Sized for the whole curve, since select_points may keep any number of its points.
        xs.resize(size_t(GRWIN->curves[i].count));
        ys.resize(xs.size());
        int n = select_points(i, xs.data(), ys.data(), MapOrder::YFirst);
        int count = n > 0 ? spline_into(r, xs, ys, n, points, false) : 0;
        if (count < 2) {
            // A failed curve gives its result back and the loop goes on with the next one.
            release_result(r);
            continue;
        }
        finish_result(r, count, i);
    }
    end_of_run();
}

void spline_all(int points) {
    long total = visible_points();
    if (total <= 1) return;
    int ref = reference_curve();
    Result r;
    if (!take_result(r, ref, points, long(points) + 10)) return;
    static std::vector<float> xs, ys;
    const int n = select_visible_points(xs, ys, MapOrder::XFirst);
    int count = n > 0 ? spline_into(r, xs, ys, n, points, true) : 0;
    if (count < 2) {
        release_result(r);
        return;
    }
    finish_result(r, count, ref);
    end_of_run_slot(r.slot);
}
