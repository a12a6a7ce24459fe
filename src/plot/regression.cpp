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

constexpr int MAX_UNKNOWNS = 14;

struct Quality {
    float sd = 0.0f, corr = 0.0f;
};

// Standard deviation of the residuals and correlation of data and fit, in single
// precision as the report shows them.
Quality quality(const float *a, const float *o, int n, int degree, const float *c) {
    std::vector<float> f(static_cast<size_t>(n));
    float so = 0.0f, sf = 0.0f;
    for (int k = 0; k < n; ++k) {
        float v = c[0];
        for (int p = 1; p <= degree; ++p) v = float(v + c[p] * float(std::pow(double(a[k]), p)));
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
    q.sd = std::sqrt(s / float(n - degree - 1));
    q.corr = cov / std::sqrt(vo) / std::sqrt(vf);
    return q;
}

void report(int block, const Quality &q, const float *c, int degree, bool *tooMany) {
    const char *head = block > 1 ? "\n        Curve number: %2.2d\n" : "        Curve number: %2.2d\n";
    if (!report_head(head, block, q.sd, q.corr, tooMany)) return;
    char line[64];
    for (int p = 0; p <= degree; ++p) {
        std::snprintf(line, sizeof line, "C%2.2d= %.6g", p, double(c[p]));
        text_append(line);
        text_append(p % 3 == 2 ? "\n" : "  ");
    }
    if (degree % 3 != 2) text_append("\n");
}

// Fits one set of selected points into the result; false when nothing usable came out.
bool fit_into(const Result &r, float *xs, float *ys, int m, int degree, int points,
              Quality *q, float *coef) {
    CurveData &R = GRAPH[r.window].curves[r.curve];
    const float *a = COMPXFY ? ys : xs, *o = COMPXFY ? xs : ys;
    float start = COMPXFY ? fit.y_start : fit.x_start, end = COMPXFY ? fit.y_end : fit.x_end;
    if (start == end) start = end = 0.0f;
    float *outA = COMPXFY ? R.y : R.x, *outV = COMPXFY ? R.x : R.y;
    int got = nuag_regres(a, o, m, degree, outA, outV, points, coef, start, end, fit.step);
    if (got < 2) return false;
    *q = quality(a, o, m, degree < 0 ? 0 : degree, coef);
    map_back(r, got);
    return true;
}

}  // namespace

void nuag_solpiv(const double *matrix, const double *rhs, int size, double *solution,
                 int *status) {
    double A[MAX_UNKNOWNS][MAX_UNKNOWNS], b[MAX_UNKNOWNS];
    *status = 0;
    if (size < 1 || size > MAX_UNKNOWNS) {
        *status = 1;
        return;
    }
    for (int i = 0; i < size; ++i) {
        b[i] = rhs[i];
        for (int j = 0; j < size; ++j) A[i][j] = matrix[i * size + j];
    }
    for (int k = 0; k < size - 1; ++k) {
        int r = k;
        for (int i = k + 1; i < size; ++i)
            if (std::fabs(A[i][k]) > std::fabs(A[r][k])) r = i;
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
            for (int j = k + 1; j < size; ++j) A[i][j] -= A[k][j] * f;
            b[i] -= b[k] * f;
        }
    }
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

void nuag_mcar(const float *a, const float *o, int n, double *solution, int degree,
               int *status) {
    int size = degree + 1;
    if (size > MAX_UNKNOWNS) size = MAX_UNKNOWNS;
    double power[2 * MAX_UNKNOWNS] = {};
    double matrix[MAX_UNKNOWNS * MAX_UNKNOWNS], rhs[MAX_UNKNOWNS] = {};
    for (int k = 0; k <= 2 * (size - 1); ++k) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += std::pow(double(a[i]), double(k));
        power[k] = s;
    }
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) matrix[i * size + j] = power[i + j];
        double s = 0.0;
        for (int p = 0; p < n; ++p) s += double(o[p]) * std::pow(double(a[p]), double(i));
        rhs[i] = s;
    }
    nuag_solpiv(matrix, rhs, size, solution, status);
}

int nuag_regres(const float *a, const float *o, int n, int degree, float *outA, float *outV,
                int points, float *coef, float start, float end, double step) {
    double c[MAX_UNKNOWNS] = {};
    if (degree > MAX_UNKNOWNS - 1) degree = MAX_UNKNOWNS - 1;
    if (degree >= 1) {
        int status = 0;
        nuag_mcar(a, o, n, c, degree, &status);
        if (status == 1) return 0;
    } else {
        degree = 0;
        double s = 0.0;
        for (int k = 0; k < n; ++k) s += o[k];
        c[0] = float(s / n);
    }
    if (start == end) {
        start = end = a[0];
        for (int k = 1; k < n; ++k) {
            if (a[k] < start) start = a[k];
            if (a[k] > end) end = a[k];
        }
    }
    if (step == 0.0)
        step = degree >= 1 ? (end - start) / float(points - 1) : (end - start) / float(points);
    double t = start;
    for (int i = 0; i < points; ++i) {
        double v = c[0];
        for (int p = 1; p <= degree; ++p) v += c[p] * std::pow(t, double(p));
        outA[i] = float(t);
        outV[i] = float(v);
        t += step;
    }
    for (int p = 0; p <= degree; ++p) coef[p] = float(c[p]);
    return points;
}

void regres_nuag(int degree, int points) {
    text[0] = '\0';
    int block = 0;
    bool tooMany = false;
    if (degree > 11) degree = 11;
    for (int i = 0; i < PLOT_CURVES; ++i) {
        if (!is_a_curve(i, windownum) || GRWIN->curves[i].count <= 2) continue;
        Result r;
        if (!take_result(r, i, points, long(points) + 10)) continue;
        std::vector<float> xs(size_t(GRWIN->curves[i].count)), ys(xs.size());
        int m = select_points(i, xs.data(), ys.data(), MapOrder::YFirst);
        Quality q;
        float coef[MAX_UNKNOWNS];
        if (m == 0 || !fit_into(r, xs.data(), ys.data(), m, degree, points, &q, coef)) {
            release_result(r);
            continue;
        }
        finish_result(r, points, i);
        report(++block, q, coef, degree < 0 ? 0 : degree, &tooMany);
    }
    end_of_run();
}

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
