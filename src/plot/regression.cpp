// Polynomial regression of the visible curves: least squares through the normal
// equations, the sampled polynomial as a result curve and a report block per result.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "plot/curve_fit.h"
#include "plot/plot.h"

using namespace gryvane::fitting;

namespace {

// Fits polynomials to points and turns the fit into a sampled curve, a report block or bare
// values. scaled_fit maps the abscissae to [-1, 1], builds normal equations from Chebyshev sums
// and has nuag_solpiv solve them, leaving a ScaledPolynomial that can be evaluated or expanded
// into plain powers. regres_nuag fits the curves of one window separately, while regres_nuag_all
// pools the visible points into a single fit. Both reserve a result, run fit_into, then finish or
// release that result, sharing the global plot state, the fit settings and the report text.
constexpr int MAX_UNKNOWNS = 14;

struct Quality {
    float sd = 0.0f, corr = 0.0f;
};

// c must hold degree + 1 coefficients. When report_head returns false the coefficients are left
// out as well.
void report(int block, const Quality &q, const float *c, int degree, bool *tooMany) {
    const char *head = block > 1 ? "\n        Curve number: %2.2d\n" : "        Curve number: %2.2d\n";
    if (!report_head(head, block, q.sd, q.corr, tooMany)) return;
    char line[64];
    for (int p = 0; p <= degree; ++p) {
        std::snprintf(line, sizeof line, "C%2.2d= %.6g", p, double(c[p]));
        text_append(line);
        // Three coefficients go on a line. Order 3 prints C00 to C02, a line break, then C03, and
        // the check after the loop closes that short line; order 2 has already ended its line
        // here.
        text_append(p % 3 == 2 ? "\n" : "  ");
    }
    if (degree % 3 != 2) text_append("\n");
}

}  // namespace

// Gaussian elimination with partial pivoting on local copies, so matrix (row by row, size * size
// values) and rhs stay intact and can be used for another solve. Status 1 means a bad size or a
// zero pivot, and solution is then not written.
void nuag_solpiv(const double *matrix, const double *rhs, int size, double *solution,
                 int *status) {
    double A[MAX_UNKNOWNS][MAX_UNKNOWNS], b[MAX_UNKNOWNS];
    *status = 0;
    // The local arrays have fixed dimensions, so a larger system has to be refused before the
    // copy.
    if (size < 1 || size > MAX_UNKNOWNS) {
        *status = 1;
        return;
    }
    for (int i = 0; i < size; ++i) {
        b[i] = rhs[i];
        for (int j = 0; j < size; ++j) A[i][j] = matrix[i * size + j];
    }
    for (int k = 0; k < size - 1; ++k) {
        // The largest remaining entry of column k becomes the pivot, which keeps the factors f at
        // magnitude 1 or below and limits the growth of rounding errors.
        int r = k;
        for (int i = k + 1; i < size; ++i)
            if (std::fabs(A[i][k]) > std::fabs(A[r][k])) r = i;
        // Only an exact zero counts as singular. A nearly singular matrix passes, which is why
        // scaled_fit checks the abscissae beforehand and the finiteness of the result afterwards.
        if (A[r][k] == 0.0) {
            *status = 1;
            return;
        }
        if (r != k) {
            for (int j = k; j < size; ++j) std::swap(A[k][j], A[r][j]);
            std::swap(b[k], b[r]);
        }
        for (int i = k + 1; i < size; ++i) {
            if (A[i][k] == 0.0) continue;
            double f = A[i][k] / A[k][k];
            // Column k itself is not cleared, because back substitution reads only the entries on
            // and above the diagonal.
            for (int j = k + 1; j < size; ++j) A[i][j] -= A[k][j] * f;
            b[i] -= b[k] * f;
        }
    }
    // The elimination loop stops one row early, so the last pivot needs its own test. For size 1
    // this is the only one.
    if (A[size - 1][size - 1] == 0.0) {
        *status = 1;
        return;
    }
    for (int i = size - 1; i >= 0; --i) {
        double s = b[i];
        for (int j = i + 1; j < size; ++j) s -= A[i][j] * solution[j];
        solution[i] = s / A[i][i];
    }
}

namespace {

// A least-squares polynomial held in Chebyshev form on the abscissae scaled to [-1, 1]:
// raw powers of years or Julian days make the normal equations hopelessly ill-conditioned.
struct ScaledPolynomial {
    int degree = 0;
    double centre = 0.0, half = 1.0;
    double b[MAX_UNKNOWNS] = {};

    // Clenshaw's recurrence sums the Chebyshev series from the highest term down without forming
    // the T(k). For degree 0 the loop is skipped and the result is b[0].
    double value(double t) const {
        double u = (t - centre) / half, b1 = 0.0, b2 = 0.0;
        for (int k = degree; k >= 1; --k) {
            double b0 = 2.0 * u * b1 - b2 + b[k];
            b2 = b1;
            b1 = b0;
        }
        return u * b1 - b2 + b[0];
    }

    // c0..cd of c0 + c1 t + ... + cd t^d.
    void raw(double *c) const {
        // Chebyshev to powers of u, T(k+1) = 2u T(k) - T(k-1).
        long double tPrev[MAX_UNKNOWNS] = {}, tCur[MAX_UNKNOWNS] = {}, pu[MAX_UNKNOWNS] = {};
        tPrev[0] = 1.0L;
        pu[0] = b[0];
        if (degree >= 1) {
            tCur[1] = 1.0L;
            pu[1] += b[1];
        }
        // tPrev and tCur hold the power coefficients of T(k-2) and T(k-1). For k = 2 next becomes
        // -1, 0, 2, that is 2u^2 - 1, so b[2] adds -b[2] to pu[0] and 2 b[2] to pu[2].
        for (int k = 2; k <= degree; ++k) {
            long double next[MAX_UNKNOWNS] = {};
            for (int j = 0; j < k; ++j) {
                next[j + 1] += 2.0L * tCur[j];
                next[j] -= tPrev[j];
            }
            for (int j = 0; j <= k; ++j) {
                pu[j] += b[k] * next[j];
                tPrev[j] = tCur[j];
                tCur[j] = next[j];
            }
        }
        // Powers of u = (t - centre) / half to powers of t.
        long double out[MAX_UNKNOWNS] = {}, binom[MAX_UNKNOWNS] = {};
        for (int j = 0; j <= degree; ++j) {
            binom[0] = 1.0L;
            for (int i = 1; i <= j; ++i) binom[i] = 0.0L;
            // Builds row j of Pascal's triangle in place. i has to run downwards so that binom[i -
            // 1] still belongs to the previous row; j = 2 ends with 1, 2, 1.
            for (int r = 1; r <= j; ++r)
                for (int i = r; i >= 1; --i) binom[i] += binom[i - 1];
            long double scale = pu[j] / std::pow((long double)half, j);
            for (int i = 0; i <= j; ++i)
                out[i] += scale * binom[i] * std::pow(-(long double)centre, j - i);
        }
        for (int i = 0; i <= degree; ++i) c[i] = double(out[i]);
    }
};

// Sums over the points of T(m)(u) for m = 0..2d and of o T(k)(u) for k = 0..d.
void chebyshev_sums(const ScaledPolynomial &p, const float *a, const float *o, int n,
                    const ScaledPolynomial *residualOf, double *S, double *rhs) {
    // The products of two polynomials up to order d reach order 2d, so S needs 2d + 1 entries,
    // while rhs needs d + 1.
    const int d = p.degree, top = 2 * d;
    for (int m = 0; m <= top; ++m) S[m] = 0.0;
    for (int k = 0; k <= d; ++k) rhs[k] = 0.0;
    for (int i = 0; i < n; ++i) {
        double u = (double(a[i]) - p.centre) / p.half;
        // With residualOf set, the right-hand side is built from what that polynomial leaves over
        // instead of from the ordinates.
        double y = residualOf ? double(o[i]) - residualOf->value(a[i]) : double(o[i]);
        double t0 = 1.0, t1 = u;
        S[0] += 1.0;
        rhs[0] += y;
        for (int m = 1; m <= top; ++m) {
            S[m] += t1;
            if (m <= d) rhs[m] += y * t1;
            double t2 = 2.0 * u * t1 - t0;
            t0 = t1;
            t1 = t2;
        }
    }
}

// Fewer distinct abscissae than unknowns: the system is singular in exact arithmetic.
bool enough_abscissae(const float *a, int n, int unknowns) {
    float seen[MAX_UNKNOWNS];
    int count = 0;
    // Stops as soon as enough different values are found, so seen never takes more than unknowns
    // entries and long curves usually cost little.
    for (int i = 0; i < n && count < unknowns; ++i) {
        bool known = false;
        for (int k = 0; k < count && !known; ++k) known = seen[k] == a[i];
        if (!known) seen[count++] = a[i];
    }
    return count >= unknowns;
}

// Least squares of order 1..13 through the points; false when singular.
bool scaled_fit(const float *a, const float *o, int n, int degree, ScaledPolynomial *p) {
    if (degree > MAX_UNKNOWNS - 1) degree = MAX_UNKNOWNS - 1;
    const int size = degree + 1;
    if (n < 1 || !enough_abscissae(a, n, size)) return false;
    float lo = a[0], hi = a[0];
    for (int i = 1; i < n; ++i) {
        lo = std::min(lo, a[i]);
        hi = std::max(hi, a[i]);
    }
    p->degree = degree;
    // Years from 2000 to 2020 give centre 2010 and half 10, so 2015 becomes u = 0.5. For order 1
    // and up, the check above guarantees two different abscissae and therefore a half above zero.
    p->centre = 0.5 * (double(lo) + double(hi));
    p->half = 0.5 * (double(hi) - double(lo));
    double S[2 * MAX_UNKNOWNS], rhs[MAX_UNKNOWNS], G[MAX_UNKNOWNS * MAX_UNKNOWNS];
    chebyshev_sums(*p, a, o, n, nullptr, S, rhs);
    // Uses T(j) T(k) = (T(j+k) + T(|j-k|)) / 2, so the whole matrix comes from the 2d + 1 sums and
    // no products have to be summed over the points.
    for (int j = 0; j < size; ++j)
        for (int k = 0; k < size; ++k) G[j * size + k] = 0.5 * (S[j + k] + S[std::abs(j - k)]);
    int status = 0;
    nuag_solpiv(G, rhs, size, p->b, &status);
    if (status) return false;
    // One step of refinement on the residuals recovers what the Gram matrix's rounding lost.
    double delta[MAX_UNKNOWNS];
    // Passing p makes rhs the residual sums. G is reused, so the solution is a correction to the
    // coefficients already in p->b.
    chebyshev_sums(*p, a, o, n, p, S, rhs);
    nuag_solpiv(G, rhs, size, delta, &status);
    if (!status)
        for (int k = 0; k < size; ++k) p->b[k] += delta[k];
    for (int k = 0; k < size; ++k)
        if (!std::isfinite(p->b[k])) return false;
    return true;
}

}  // namespace

// solution receives degree + 1 plain power coefficients, at most 14, and is left untouched when
// status is 1.
void nuag_mcar(const float *a, const float *o, int n, double *solution, int degree,
               int *status) {
    ScaledPolynomial p;
    *status = scaled_fit(a, o, n, degree, &p) ? 0 : 1;
    if (*status == 0) p.raw(solution);
}

namespace {

int fit_and_sample(const float *a, const float *o, int n, int degree, float *outA, float *outV,
                   int points, float *coef, float start, float end, double step,
                   ScaledPolynomial *fitted) {
    ScaledPolynomial &p = *fitted;
    if (degree > MAX_UNKNOWNS - 1) degree = MAX_UNKNOWNS - 1;
    if (degree >= 1) {
        if (!scaled_fit(a, o, n, degree, &p)) return 0;
    } else {
        // Orders below 1 give the mean. p keeps its default degree 0, so value returns b[0] at any
        // abscissa.
        degree = 0;
        double s = 0.0;
        for (int k = 0; k < n; ++k) s += o[k];
        p.b[0] = float(s / n);
    }
    // Equal limits stand for no range given, and the extent of the data is taken instead.
    if (start == end) {
        start = end = a[0];
        for (int k = 1; k < n; ++k) {
            if (a[k] < start) start = a[k];
            if (a[k] > end) end = a[k];
        }
    }
    // A non-zero step sets the spacing by itself, and end then no longer affects the samples.
    // Otherwise, for order 1 and up, 101 points over 0 to 100 give a step of 1 and the last sample
    // falls on the end, up to rounding.
    if (step == 0.0)
        step = degree >= 1 ? (end - start) / float(points - 1) : (end - start) / float(points);
    double t = start;
    for (int i = 0; i < points; ++i) {
        outA[i] = float(t);
        outV[i] = float(p.value(t));
        t += step;
    }
    double c[MAX_UNKNOWNS] = {};
    // The power coefficients are only handed out to the caller. The samples above come from the
    // Chebyshev form, since plain powers of large abscissae cancel badly.
    p.raw(c);
    for (int k = 0; k <= degree; ++k) coef[k] = float(c[k]);
    return points;
}

// Standard deviation of the residuals and correlation of data and fit, in single
// precision as the report shows them.
Quality quality(const float *a, const float *o, int n, int degree, const ScaledPolynomial &p) {
    std::vector<float> f(static_cast<size_t>(n));
    float so = 0.0f, sf = 0.0f;
    for (int k = 0; k < n; ++k) {
        float v = float(p.value(a[k]));
        f[size_t(k)] = v;
        so += o[k];
        sf += v;
    }
    float mo = so / float(n), mf = sf / float(n);
    float s = 0.0f, cov = 0.0f, vo = 0.0f, vf = 0.0f;
    for (int k = 0; k < n; ++k) {
        float r = o[k] - f[size_t(k)], dO = o[k] - mo, dF = f[size_t(k)] - mf;
        s += r * r;
        cov += dO * dF;
        vo += dO * dO;
        vf += dF * dF;
    }
    Quality q;
    // Divides by the points left after the degree + 1 coefficients: 10 points and order 2 give 7.
    q.sd = std::sqrt(s / float(n - degree - 1));
    q.corr = cov / std::sqrt(vo) / std::sqrt(vf);
    return q;
}

// Fits one set of selected points into the result; false when nothing usable came out.
bool fit_into(const Result &r, float *xs, float *ys, int m, int degree, int points,
              Quality *q, float *coef) {
    CurveData &R = GRAPH[r.window].curves[r.curve];
    // COMPXFY exchanges the roles of the axes: x is then fitted as a function of y, and the range
    // and the output arrays are exchanged to match.
    const float *a = COMPXFY ? ys : xs, *o = COMPXFY ? xs : ys;
    float start = COMPXFY ? fit.y_start : fit.x_start, end = COMPXFY ? fit.y_end : fit.x_end;
    if (start == end) start = end = 0.0f;
    float *outA = COMPXFY ? R.y : R.x, *outV = COMPXFY ? R.x : R.y;
    ScaledPolynomial p;
    int got = fit_and_sample(a, o, m, degree, outA, outV, points, coef, start, end, fit.step, &p);
    // A failed fit returns 0 samples, and fewer than two cannot form a curve.
    if (got < 2) return false;
    *q = quality(a, o, m, degree < 0 ? 0 : degree, p);
    map_back(r, got);
    return true;
}

}  // namespace

// Returns the number of samples written, or 0 when the fit is singular. outA and outV need room
// for points values, coef for degree + 1, at most 14.
int nuag_regres(const float *a, const float *o, int n, int degree, float *outA, float *outV,
                int points, float *coef, float start, float end, double step) {
    ScaledPolynomial p;
    return fit_and_sample(a, o, n, degree, outA, outV, points, coef, start, end, step, &p);
}

namespace gryvane {
namespace fitting {
// Evaluates the Chebyshev form directly in double precision, avoiding the loss of converting to
// powers. out is not written when the result is false.
bool polynomial_values(const float *a, const float *o, int n, int degree, const double *at,
                       int count, double *out) {
    ScaledPolynomial p;
    if (!scaled_fit(a, o, n, degree, &p)) return false;
    for (int k = 0; k < count; ++k) out[k] = p.value(at[k]);
    return true;
}
}  // namespace fitting
}  // namespace gryvane

void regres_nuag(int degree, int points) {
    text[0] = '\0';
    int block = 0;
    bool tooMany = false;
    // At most 12 coefficients result, which fits coef.
    if (degree > 11) degree = 11;
    for (int i = 0; i < PLOT_CURVES; ++i) {
        if (!is_a_curve(i, windownum) || source_count(i) <= 2) continue;
        Result r;
        if (!take_result(r, i, points, long(points) + 10)) continue;
        std::vector<float> xs(size_t(GRWIN->curves[i].count)), ys(xs.size());
        int m = select_points(i, xs.data(), ys.data(), MapOrder::YFirst);
        Quality q;
        float coef[MAX_UNKNOWNS];
        // A reserved result has to be given back when no fit came out, and the loop goes on with
        // the next curve.
        if (m == 0 || !fit_into(r, xs.data(), ys.data(), m, degree, points, &q, coef)) {
            release_result(r);
            continue;
        }
        finish_result(r, points, i);
        // block advances only for curves that gave a result, so the reported numbers have no gaps
        // and can differ from the curve index.
        report(++block, q, coef, degree < 0 ? 0 : degree, &tooMany);
    }
    end_of_run();
}

// One fit through the visible points together, with the result made from the reference curve's
// settings slot. The early returns leave the report text empty and do not reach end_of_run_slot.
void regres_nuag_all(int degree, int points) {
    text[0] = '\0';
    if (degree > 11) degree = 11;
    long total = visible_points();
    if (total <= 1) return;
    int ref = reference_curve();
    Result r;
    if (!take_result(r, ref, points, long(points) + 10)) return;
    std::vector<float> xs, ys;
    const int m = select_visible_points(xs, ys, MapOrder::YFirst);
    Quality q;
    float coef[MAX_UNKNOWNS];
    if (m == 0 || !fit_into(r, xs.data(), ys.data(), m, degree, points, &q, coef)) {
        release_result(r);
        return;
    }
    finish_result(r, points, ref);
    bool tooMany = false;
    report(1, q, coef, degree < 0 ? 0 : degree, &tooMany);
    end_of_run_slot(r.slot);
}
