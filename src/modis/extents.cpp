// Projected extents of a box: a lattice of sample points through the forward or inverse
// transform, refined around each extreme, with the shortcuts of the ISIN projection.
#include "modis/modis.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "modis/swath_parallel.h"
#include "proj/proj.h"

namespace {

constexpr double kFloatMax = 3.4028234663852886e38;
constexpr int kIsin = 29;
constexpr int kPolder = 27;
constexpr int kMercator = 32;

struct Extreme {
    double value;
    int i, j;
};

// Extremes of the first (u) and second (v) outputs over a lattice of the box.
struct Extremes {
    Extreme uMin{kFloatMax, 0, 0}, uMax{-kFloatMax, 0, 0};
    Extreme vMin{kFloatMax, 0, 0}, vMax{-kFloatMax, 0, 0};

    // x replaces an extreme only when strictly beyond it: of equal values the first in
    // sampling order stays, with its place when `track`.
    void take(double u, double v, int i, int j, bool track) {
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
    // The extremes of samples taken after these, as if taken one by one.
    void then(const Extremes &later, bool track) {
        auto lower = [&](Extreme &e, const Extreme &x) {
            if (x.value < e.value) e = {x.value, track ? x.i : e.i, track ? x.j : e.j};
        };
        auto higher = [&](Extreme &e, const Extreme &x) {
            if (x.value > e.value) e = {x.value, track ? x.i : e.i, track ? x.j : e.j};
        };
        lower(uMin, later.uMin);
        lower(vMin, later.vMin);
        higher(uMax, later.uMax);
        higher(vMax, later.vMax);
    }
};

struct Lattice : Extremes {
    ProjectionTransform transform;
    double scale;  // applied to the sample coordinates before the transform
    int n;

    Lattice(ProjectionTransform t, double s, int divisions) : transform(t), scale(s), n(divisions) {}

    // Rows [i0, i1) of a lattice of (n + 1) x (n + 1) samples from (f0, s0) by (df, ds).
    void rows(Extremes &e, double f0, double df, double s0, double ds, int i0, int i1,
              bool track) const {
        for (int i = i0; i < i1; i++)
            for (int j = 0; j <= n; j++) {
                double u = 0, v = 0;
                if (transform((f0 + j * df) * scale, (s0 + i * ds) * scale, &u, &v) != 0) continue;
                e.take(u, v, i, j, track);
            }
    }

    // Lattices one after another (windows[k] = {f0, df, s0, ds}), folded in order: on
    // worker threads, in bands of rows, when the transform allows it.
    void sample(const double (*windows)[4], int count, bool track) {
        const long total = (long)count * (n + 1);
        constexpr long kBand = 8;
        if (!gryvane::swath_fast() || !gryvane::transform_reentrant(transform) || total < 4 * kBand) {
            for (int k = 0; k < count; k++) {
                Extremes e;
                const double *w = windows[k];
                rows(e, w[0], w[1], w[2], w[3], 0, n + 1, track);
                then(e, track);
            }
            return;
        }
        std::vector<Extremes> bands((size_t)((total + kBand - 1) / kBand));
        gryvane::parallel_blocks(total, kBand, [&](long first, long last) {
            Extremes &e = bands[(size_t)(first / kBand)];
            // A block lies within one lattice or spans the end of one and the start of the
            // next: each part in order.
            for (long at = first; at < last;) {
                const long k = at / (n + 1), i0 = at % (n + 1);
                const long i1 = std::min<long>(n + 1, i0 + (last - at));
                const double *w = windows[k];
                rows(e, w[0], w[1], w[2], w[3], (int)i0, (int)i1, track);
                at += i1 - i0;
            }
        });
        for (const Extremes &e : bands) then(e, track);
    }

    // first runs over [f0, f1] (inner loop), second over [s0, s1] (outer loop).
    void run(double f0, double f1, double s0, double s1) {
        const double df = (f1 - f0) / n, ds = (s1 - s0) / n;
        const double coarseWindow[1][4] = {{f0, df, s0, ds}};
        sample(coarseWindow, 1, true);
        const Extreme coarse[4] = {uMin, uMax, vMin, vMax};
        double windows[4][4];
        int count = 0;
        for (const Extreme &e : coarse) {
            if (!(e.i > 0 && e.i < n) && !(e.j > 0 && e.j < n)) continue;
            const double a0 = s0 + std::max(e.i - 1, 0) * ds, a1 = s0 + std::min(e.i + 1, n) * ds;
            const double b0 = f0 + std::max(e.j - 1, 0) * df, b1 = f0 + std::min(e.j + 1, n) * df;
            const double fa = (a1 - a0) / n, fb = (b1 - b0) / n;
            const double w[4] = {b0, fb, a0, fa};
            std::copy(w, w + 4, windows[count++]);
        }
        sample(windows, count, false);
    }
};

int divisions() { return is_CERESFORMAT() ? 50 : 100; }

// Map units per degree of longitude on a Mercator map, from the 1-degree step at the
// equator that stays on one side of the map's cut; 0 when the transform gives none.
double mercator_per_degree(ProjectionTransform forward) {
    double x[3] = {}, y = 0;
    for (int k = 0; k < 3; k++)
        if (forward(k * PI180, 0, &x[k], &y) != 0 || !std::isfinite(x[k])) return 0;
    return std::min(std::fabs(x[1] - x[0]), std::fabs(x[2] - x[1]));
}

// The x extent on a Mercator map of a box that runs across the map's cut (the meridian
// opposite its centre) or ends on it: x follows the longitude as the box is written, past
// the map's side, instead of splitting the box onto both sides of the map. False when the
// box stays clear of the cut (or is the whole turn), where the lattice's extent holds.
bool mercator_across_cut(double lonMin, double lonMax, double latMin, double latMax,
                         ProjectionTransform forward, double *xMin, double *xMax) {
    if (!(lonMax > lonMin && lonMax - lonMin < 359.9)) return false;
    // x does not depend on the latitude on a cylinder.
    const double lat = std::clamp(0.0, latMin, latMax) * PI180;
    auto x = [&](double lon, double *v) {
        double y = 0;
        return forward(lon * PI180, lat, v, &y) == 0 && std::isfinite(*v);
    };
    const double m = (lonMin + lonMax) / 2, perDegree = mercator_per_degree(forward);
    // A middle on the cut itself lies on the map's western side whichever turn it is
    // written in: the same box written past 180 or past -180 is one image.
    double mid = m;
    if (forward == TOPROJECT && std::isfinite(paramsTO.centreLon)) {
        const double c = paramsTO.centreLon;
        mid = c - 180 + (m - c + 180 - 360 * std::floor((m - c + 180) / 360));
    }
    double xm = 0, x0 = 0, x1 = 0;
    if (!(perDegree > 0) || !x(mid, &xm) || !x(lonMin, &x0) || !x(lonMax, &x1)) return false;
    const double width = perDegree * (lonMax - lonMin);
    if (std::fabs(x1 - x0 - width) <= 1e-6 * (width + perDegree)) return false;
    *xMin = xm - perDegree * (m - lonMin), *xMax = xm + perDegree * (lonMax - m);
    return true;
}

// Where a box holds the meridian opposite the map's centre and the map splits there, its x
// extent reaches the side of the split that the box holds, east of it, west of it or both,
// at that meridian itself: the lattice of a box written 0..360 steps over it. Samples there
// at the lattice's latitudes (and the equator) give the extent of the box written from the
// split on.
void take_split_meridian(Lattice &l, double lonMin, double lonMax, double latMin, double latMax) {
    if (l.transform != TOPROJECT || !(lonMax > lonMin) || !(latMax >= latMin)) return;
    const double centre = paramsTO.centreLon;
    if (!std::isfinite(centre) || std::fabs(centre) > 720) return;
    // The split's first meridian at or after lonMin, and whether the box runs on east of it
    // (the map's western edge) or reaches it from the west (the eastern edge).
    const double split = centre + 180 + 360 * std::ceil((lonMin - centre - 180) / 360);
    const bool east = split < lonMax, west = split > lonMin ? split <= lonMax : split + 360 <= lonMax;
    if (!east && !west) return;
    const double equator = std::clamp(0.0, latMin, latMax);
    double x0 = 0, x1 = 0, y = 0;
    if (l.transform((centre + 180) * PI180, equator * PI180, &x0, &y) != 0 ||
        l.transform((centre - 180) * PI180, equator * PI180, &x1, &y) != 0 ||
        !(std::fabs(x1 - x0) > 1e-9 * (std::fabs(x0) + std::fabs(x1) + 1)))
        return;
    const double ds = (latMax - latMin) / l.n;
    for (int i = 0; i <= l.n + 1; i++) {
        const double lat = i <= l.n ? latMin + i * ds : equator;
        for (int side = 0; side < 2; side++) {
            if (!(side ? west : east)) continue;
            double u = 0, v = 0;
            const double lon = side ? centre + 180 : centre - 180;
            if (l.transform(lon * PI180, lat * PI180, &u, &v) == 0) l.take(u, v, 0, 0, false);
        }
    }
}

double round_polder(double v) { return std::trunc(v + 0.5); }

// Whether the map puts a position of the box and the same position a turn east on one
// point (a projection of the sphere does; a grid of degrees does not).
bool same_point_a_turn_away(ProjectionTransform forward, double lon, double latMin, double latMax) {
    const double lat = (latMin + latMax) / 2 * PI180;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (forward(lon * PI180, lat, &x0, &y0) != 0 || forward((lon + 360) * PI180, lat, &x1, &y1) != 0) return false;
    const double tolerance = 1e-9 * (1 + std::fabs(x0) + std::fabs(y0));
    return std::fabs(x1 - x0) <= tolerance && std::fabs(y1 - y0) <= tolerance;
}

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
    // A whole turn on a map that puts a place and the place a turn away on one point holds
    // the same points whichever longitude it is written from: it is sampled from the output
    // map's own cut (where a cylinder's extremes lie), so that every writing of it gives
    // one extent.
    if (forward && std::fabs(lonMax - lonMin - 360) < 1e-9 && same_point_a_turn_away(forward, lonMin, latMin, latMax)) {
        lonMin = forward == TOPROJECT ? gryvane::map_turn_west() : -180;
        lonMax = lonMin + 360;
    }
    Lattice l{forward, PI180, divisions()};
    if (forward) {
        l.run(lonMin, lonMax, latMin, latMax);
        if (code != kPolder) take_split_meridian(l, lonMin, lonMax, latMin, latMax);
    }
    double r[4] = {l.uMin.value, l.uMax.value, l.vMin.value, l.vMax.value};
    if (r[2] <= r[3] && gryvane::map_x_turn(forward, code) > 0)
        mercator_across_cut(lonMin, lonMax, latMin, latMax, forward, &r[0], &r[1]);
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

double gryvane::map_turn_west() {
    const double centre = paramsTO.centreLon;
    return (std::fabs(centre) <= 360 ? centre : 0) - 180;
}

double gryvane::map_x_turn(ProjectionTransform forward, int code) {
    if (code != kMercator || !forward) return 0;
    return 360 * mercator_per_degree(forward);
}

void gryvane::x_toward(double *low, double *high, double refLow, double refHigh, double turn) {
    if (!(turn > 0) || !(*low <= *high) || !(refLow <= refHigh)) return;
    const double k = std::round(((refLow + refHigh) - (*low + *high)) / 2 / turn);
    if (!std::isfinite(k) || k == 0) return;
    *low += k * turn, *high += k * turn;
}
