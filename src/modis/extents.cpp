// Projected extents of a box: a lattice of sample points through the forward or inverse
// transform, refined around each extreme, with the shortcuts of the ISIN projection.
#include "modis/modis.h"

#include <cmath>

namespace {

constexpr double kFloatMax = 3.4028234663852886e38;
constexpr int kIsin = 29;
constexpr int kPolder = 27;

struct Extreme {
    double value;
    int i, j;
};

// Extremes of the first (u) and second (v) outputs over a lattice of the box.
struct Lattice {
    ProjectionTransform transform;
    double scale;  // applied to the sample coordinates before the transform
    int n;
    Extreme uMin{kFloatMax, 0, 0}, uMax{-kFloatMax, 0, 0};
    Extreme vMin{kFloatMax, 0, 0}, vMax{-kFloatMax, 0, 0};

    void sample(double first, double second, int i, int j, bool track) {
        double u = 0, v = 0;
        if (transform(first * scale, second * scale, &u, &v) != 0) return;
        auto lower = [&](Extreme &e, double x) {
            if (x < e.value) e = {x, track ? i : e.i, track ? j : e.j};
        };
        auto higher = [&](Extreme &e, double x) {
            if (x > e.value) e = {x, track ? i : e.i, track ? j : e.j};
        };
        lower(uMin, u);
        lower(vMin, v);
        higher(uMax, u);
        higher(vMax, v);
    }

    // first runs over [f0, f1] (inner loop), second over [s0, s1] (outer loop).
    void run(double f0, double f1, double s0, double s1) {
        const double df = (f1 - f0) / n, ds = (s1 - s0) / n;
        for (int i = 0; i <= n; i++)
            for (int j = 0; j <= n; j++) sample(f0 + j * df, s0 + i * ds, i, j, true);
        const Extreme coarse[4] = {uMin, uMax, vMin, vMax};
        for (const Extreme &e : coarse) {
            if (!(e.i > 0 && e.i < n) && !(e.j > 0 && e.j < n)) continue;
            const double a0 = s0 + std::max(e.i - 1, 0) * ds, a1 = s0 + std::min(e.i + 1, n) * ds;
            const double b0 = f0 + std::max(e.j - 1, 0) * df, b1 = f0 + std::min(e.j + 1, n) * df;
            const double fa = (a1 - a0) / n, fb = (b1 - b0) / n;
            for (int i = 0; i <= n; i++)
                for (int j = 0; j <= n; j++) sample(b0 + j * fb, a0 + i * fa, 0, 0, false);
        }
    }
};

int divisions() { return is_CERESFORMAT() ? 50 : 100; }

double round_polder(double v) { return std::trunc(v + 0.5); }

}  // namespace

int fast_prominmax(double lonMin, double lonMax, double latMin, double latMax, double *xMin,
                   double *xMax, double *yMin, double *yMax, ProjectionTransform forward,
                   int code) {
    if (code != kIsin || !forward) return 0;
    const GranuleGeometry &g = GEOMETRY;
    if (std::fabs(lonMin - g.lonMin) < 1e-4 && std::fabs(lonMax - g.lonMax) < 1e-4 &&
        std::fabs(latMin - g.latMin) < 1e-4 && std::fabs(latMax - g.latMax) < 1e-4) {
        if (g.gridXMin == g.gridXMax || g.gridYMin == g.gridYMax) return 0;
        *xMin = g.gridXMin, *xMax = g.gridXMax, *yMin = g.gridYMin, *yMax = g.gridYMax;
        return 1;
    }
    const int a = forward(lonMin * PI180, latMax * PI180, xMin, yMax);
    const int b = forward(lonMax * PI180, latMin * PI180, xMax, yMin);
    if (*xMin > *xMax) std::swap(*xMin, *xMax);
    if (*yMin > *yMax) std::swap(*yMin, *yMax);
    return a == 0 && b == 0 ? 1 : 0;
}

void get_prominmax(double lonMin, double lonMax, double latMin, double latMax, double *xMin,
                   double *xMax, double *yMin, double *yMax, ProjectionTransform forward,
                   int code) {
    if (fast_prominmax(lonMin, lonMax, latMin, latMax, xMin, xMax, yMin, yMax, forward, code))
        return;
    Lattice l{forward, PI180, divisions()};
    if (forward) l.run(lonMin, lonMax, latMin, latMax);
    double r[4] = {l.uMin.value, l.uMax.value, l.vMin.value, l.vMax.value};
    // Extremes that no point reached keep the start values: they fit no integer.
    if (code == kPolder)
        for (double &v : r)
            if (std::fabs(v) != kFloatMax) v = round_polder(v);
    *xMin = r[0], *xMax = r[1], *yMin = r[2], *yMax = r[3];
}

int fast_prominmaxinv(double xMin, double xMax, double yMin, double yMax, double *lonMin,
                      double *lonMax, double *latMin, double *latMax,
                      ProjectionTransform inverse, int code) {
    if (code != kIsin || !inverse) return 0;
    const int a = inverse(xMin, yMax, lonMin, latMax);
    const int b = inverse(xMax, yMin, lonMax, latMin);
    *lonMin /= PI180, *lonMax /= PI180, *latMin /= PI180, *latMax /= PI180;
    if (*lonMin > *lonMax) std::swap(*lonMin, *lonMax);
    if (*latMin > *latMax) std::swap(*latMin, *latMax);
    const double limit = GEOMETRY.lonShifted ? 360.0 : 180.0;
    if (*lonMin < -limit) *lonMin = -limit;
    if (*lonMax > limit) *lonMax = limit;
    return a == 0 && b == 0 ? 1 : 0;
}

void inv_get_prominmax(double xMin, double xMax, double yMin, double yMax, double *lonMin,
                       double *lonMax, double *latMin, double *latMax,
                       ProjectionTransform inverse, int code) {
    if (fast_prominmaxinv(xMin, xMax, yMin, yMax, lonMin, lonMax, latMin, latMax, inverse, code))
        return;
    Lattice l{inverse, 1.0, divisions()};
    if (inverse) l.run(xMin, xMax, yMin, yMax);
    *lonMin = l.uMin.value / PI180, *lonMax = l.uMax.value / PI180;
    *latMin = l.vMin.value / PI180, *latMax = l.vMax.value / PI180;
}
