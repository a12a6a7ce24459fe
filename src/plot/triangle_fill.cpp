// Maps of scattered points: rejection of long triangles, the outline of the accepted
// ones, and the picture filled by walking the triangulation from cell to cell.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plot/plot.h"

namespace {

// Turns values at scattered points into a regular picture by linear interpolation, or by picking a
// corner value, inside a given triangulation. xplot_interpolate drives the work: on request it has
// xplot_check_tri mark long triangles in a bitmap and xplot_region2 trace the border of the rest,
// then it allocates the picture and calls xplot_fill_tri. The outline and the fill both ask
// `accepted` about that bitmap, so they agree on which triangles count. The walk in `locate`
// ignores the bitmap and can therefore cross rejected triangles to reach accepted ones.
constexpr double INSIDE_TOLERANCE = 1e-9;

// A missing neighbour (-1) and a rejected triangle give the same answer, and xplot_region2 treats
// both as border. Without a bitmap, every triangle in range is accepted.
bool accepted(int t, int count, const unsigned char *rejected) {
    return t >= 0 && t < count && !(rejected && bitread(t, rejected));
}

// Triangle that holds (px, py), walking from `from`; -1 when outside. `last` receives the
// triangle where the walk stopped. The walk is bounded so that a mesh that leads it in
// circles counts the point as outside.
int locate(const int32_t *tri, const int32_t *nb, int count, const float *x, const float *y,
           int from, double px, double py, int *last) {
    int m = from, came = -1;
    for (int steps = 0; steps <= count; ++steps) {
        *last = m;
        if (m < 0 || m >= count) return -1;
        const int32_t *v = tri + size_t(m) * 3;
        int failed = -1;
        for (int k = 0; k < 3 && failed < 0; ++k) {
            int e1 = v[k], e2 = v[(k + 1) % 3];
            // Positive when the point lies left of the edge e1 to e2, so the corners must run
            // counter-clockwise. For the triangle (0,0), (1,0), (0,1) and the point (1,1), edge 0
            // gives 1 and edge 1 gives -1, so the walk leaves through edge 1.
            double cross = (double(x[e2]) - x[e1]) * (py - y[e1]) - (px - x[e1]) * (double(y[e2]) - y[e1]);
            // Points on an edge pass thanks to the tolerance. The negated test also makes a NaN
            // fail, so such a point is never reported as inside.
            if (!(cross > -INSIDE_TOLERANCE)) failed = k;
        }
        if (failed < 0) return m;
        // Neighbour slot k lies opposite corner k. Edge 1 joins corners 1 and 2, so its neighbour
        // is in slot 0.
        int next = nb[size_t(m) * 3 + size_t((failed + 2) % 3)];
        // Being sent straight back to the previous triangle means neither of the two can hold the
        // point.
        if (next < 0 || next >= count || next == came) return -1;
        came = m;
        m = next;
    }
    return -1;
}

double triangle_value(const int32_t *v, const float *x, const float *y, const float *z, double px,
                      double py, int nearest) {
    double x1 = x[v[0]], y1 = y[v[0]], x2 = x[v[1]], y2 = y[v[1]], x3 = x[v[2]], y3 = y[v[2]];
    double z1 = z[v[0]], z2 = z[v[1]], z3 = z[v[2]];
    if (nearest) {
        auto d = [&](double ax, double ay) { return (ax - px) * (ax - px) + (ay - py) * (ay - py); };
        double d1 = d(x1, y1), d2 = d(x2, y2), d3 = d(x3, y3);
        if (d2 < d1 && d2 < d3) return z2;
        if (d3 < d1 && d3 < d2) return z3;
        return z1;
    }
    // Q: where the line from V3 through p meets the line V1V2.
    double ax = x2 - x1, ay = y2 - y1, bx = px - x3, by = py - y3;
    double det = ay * bx - ax * by;
    // Zero when p is V3 itself, when its line to V3 runs parallel to V1V2, or when V1 and V2
    // coincide.
    if (det == 0.0) return z3;
    double s = ((x3 - x1) * (-by) + bx * (y3 - y1)) / det;
    double qx = x1 + s * ax, qy = y1 + s * ay;
    double e12 = ax * ax + ay * ay, v1q = (qx - x1) * (qx - x1) + (qy - y1) * (qy - y1);
    double v3q = (qx - x3) * (qx - x3) + (qy - y3) * (qy - y3);
    double pq = (qx - px) * (qx - px) + (qy - py) * (qy - py);
    if (e12 == 0.0 || v3q == 0.0) return z3;
    // S is the share of the way from V1 to Q, T the share from Q to V3. With V1 (0,0), V2 (2,0),
    // V3 (0,2), values 0, 10, 20 and p (0.5,1), Q is (1,0), S and T are both 0.5, and the result
    // is 0.5*20 + 0.5*5 = 12.5.
    double S = std::sqrt(v1q / e12), T = std::sqrt(pq / v3q);
    return T * z3 + (1 - T) * ((1 - S) * z1 + S * z2);
}

}  // namespace

void xplot_check_tri(const int32_t *tri, int count, const float *x, const float *y, double limit,
                     double w, unsigned char *rejected) {
    if (!tri || !x || !y || !rejected) return;
    for (int t = 0; t < count; ++t) {
        const int32_t *v = tri + size_t(t) * 3;
        bool longEdge = false;
        for (int e = 0; e < 3; ++e) {
            int a = v[e], b = v[(e + 1) % 3];
            double dx = double(x[a]) - x[b], dy = double(y[a]) - y[b];
            // `limit` is a squared length, and w stretches only the x part. With w 4 and limit 25,
            // an edge of dx 2, dy 3 gives exactly 25 and stays, while dx 3, dy 0 gives 36 and is
            // rejected.
            if (w * dx * dx + dy * dy > limit) longEdge = true;
        }
        if (longEdge) bitset(t, rejected);
        else bitclear(t, rejected);
    }
}

void xplot_region2(ImageMapState *m) {
    if (!m || !m->triangles || !m->neighbours || !m->pointX || !m->pointY) return;
    const int count = m->triangleCount;
    const int32_t *tri = m->triangles, *nb = m->neighbours;
    // Holds for each point the number of the loop that last passed it, or -1; this both ends a
    // loop and avoids starting one twice.
    std::vector<int> mark(size_t(m->pointCount > 0 ? m->pointCount : 0), -1);
    std::vector<int> work;
    auto boundary = [&](int t, int e) { return !accepted(nb[size_t(t) * 3 + size_t(e)], count, m->rejected); };
    // Edge e starts at corner e+1 and lies opposite corner e, which matches the order of the
    // neighbour slots.
    auto start_of = [&](int t, int e) { return tri[size_t(t) * 3 + size_t((e + 1) % 3)]; };
    auto point_ok = [&](int p) { return p >= 0 && size_t(p) < mark.size(); };
    int loop = 0;
    const long bound = 6L * count + 16;  // a consistent mesh never needs as many steps
    for (int t = 0; t < count; ++t) {
        if (!accepted(t, count, m->rejected)) continue;
        int e = -1;
        for (int k = 0; k < 3; ++k) {
            if (!boundary(t, k)) continue;
            int p = start_of(t, k);
            if (point_ok(p) && mark[size_t(p)] == -1) {
                e = k;
                break;
            }
        }
        if (e < 0) continue;
        int ct = t, ce = e;
        work.push_back(start_of(ct, ce));
        for (long steps = 0; steps < bound; ++steps) {
            int p = start_of(ct, ce);
            if (!point_ok(p) || mark[size_t(p)] == loop) break;
            // A border edge is followed to its end point. An inner edge is crossed instead,
            // turning about p through the neighbours until a border edge starts there. A lone
            // triangle 0, 1, 2 yields 1, 2, 0, 1 and then the separator -1.
            if (boundary(ct, ce)) {
                mark[size_t(p)] = loop;
                ce = (ce + 1) % 3;
                work.push_back(start_of(ct, ce));
                continue;
            }
            int next = nb[size_t(ct) * 3 + size_t(ce)];
            int found = -1;
            for (int k = 0; k < 3; ++k)
                if (start_of(next, k) == p) found = k;
            // The neighbour lacks p, so the mesh contradicts itself and this loop ends here.
            if (found < 0) break;
            ct = next;
            ce = found;
        }
        work.push_back(-1);
        ++loop;
    }
    if (work.empty()) return;
    float *ox = static_cast<float *>(std::malloc(work.size() * sizeof(float)));
    float *oy = static_cast<float *>(std::malloc(work.size() * sizeof(float)));
    // The old outline is released only once both new arrays exist, so a failed allocation leaves
    // it in place.
    if (!ox || !oy) {
        std::free(ox);
        std::free(oy);
        return;
    }
    for (size_t k = 0; k < work.size(); ++k) {
        int p = work[k];
        ox[k] = p < 0 ? PLOT_MISSING : m->pointX[p];
        oy[k] = p < 0 ? PLOT_MISSING : m->pointY[p];
    }
    std::free(m->outlineX);
    std::free(m->outlineY);
    m->outlineX = ox;
    m->outlineY = oy;
    m->outlineLength = int(work.size());
}

void xplot_fill_tri(const int32_t *tri, const int32_t *nb, int count, const float *x,
                    const float *y, const float *z, float *picture, const unsigned char *rejected,
                    int nx, int ny, double a0, double b0, double da, double db, int nearest) {
    if (!tri || !nb || !x || !y || !z || !picture || count <= 0 || nx <= 0 || ny <= 0) return;
    // da and db span from the first to the last node: da 10 with nx 5 gives steps of 2.5. A single
    // column or row has step 0, which avoids a division by zero.
    double sx = nx > 1 ? da / (nx - 1) : 0.0, sy = ny > 1 ? db / (ny - 1) : 0.0;
    int rowStart = 0;
    for (int i = 0; i < ny; ++i) {
        double py = b0 + i * sy;
        int from = rowStart, last = rowStart;
        // Looks for the first point of the row inside the mesh, to give the second pass a nearby
        // start. If there is none, the start of an earlier row is kept.
        for (int j = 0; j < nx; ++j) {
            int t = locate(tri, nb, count, x, y, from, a0 + j * sx, py, &last);
            if (t >= 0) {
                rowStart = t;
                break;
            }
            from = last;
        }
        int at = rowStart;
        float *row = picture + size_t(i) * size_t(nx);
        for (int j = 0; j < nx; ++j) {
            double px = a0 + j * sx;
            int t = locate(tri, nb, count, x, y, at, px, py, &last);
            // Neighbouring points usually lie in the same or an adjacent triangle, so resuming
            // where the last walk stopped keeps walks short.
            at = last >= 0 && last < count ? last : rowStart;
            // The cell keeps what the caller put there.
            if (!accepted(t, count, rejected)) continue;
            row[j] = float(triangle_value(tri + size_t(t) * 3, x, y, z, px, py, nearest));
        }
    }
}

void xplot_interpolate(ImageMapState *m, float **picture, int nx, int ny, double a0, double b0,
                       double da, double db, int recompute, int nearest, int mode) {
    if (!m || !picture || nx <= 0 || ny <= 0) return;
    const int count = m->triangleCount;
    if (recompute || !m->rejected) {
        // Squared, because xplot_check_tri compares squared lengths: factors 2 and 9 give 36, an
        // edge length of 6 when w is 1.
        double limit = double(m->tenWords[1]) * m->tenWords[1] * m->tenWords[3];
        std::free(m->rejected);
        // One bit per triangle, rounded up so that even a count of 0 gets a byte. The cleared bits
        // accept every triangle until the check has run.
        m->rejected = static_cast<unsigned char *>(std::calloc((size_t(count) + 8) / 8, 1));
        double w = 1.0;
        if (mode == 2 && m->gridRows > 1) {
            float r = float(m->gridColumns - 1) / float(m->gridRows - 1);
            w = double(r * r);
            // Scaling the limit too keeps the smaller axis weight at 1. For 5 columns and 9 rows,
            // w is 0.25, and 0.25*dx² + dy² > 0.25*limit is the same as dx² + 4*dy² > limit.
            if (w < 1.0) limit *= w;
        }
        if (m->rejected && recompute) {
            xplot_check_tri(m->triangles, count, m->pointX, m->pointY, limit, w, m->rejected);
            xplot_region2(m);
        }
    }
    // The caller's pointer must be null or come from malloc; it is null again if the allocation
    // below fails.
    std::free(*picture);
    size_t cells = size_t(nx) * size_t(ny);
    *picture = static_cast<float *>(std::malloc(cells * sizeof(float) + 1));
    if (!*picture) return;
    // xplot_fill_tri writes only cells inside accepted triangles, so the others need their marker
    // beforehand.
    for (size_t k = 0; k < cells; ++k) (*picture)[k] = PLOT_NO_VALUE;
    if (!m->rejected || !m->pointValue) return;
    xplot_fill_tri(m->triangles, m->neighbours, count, m->pointX, m->pointY, m->pointValue,
                   *picture, m->rejected, nx, ny, a0, b0, da, db, nearest);
}
