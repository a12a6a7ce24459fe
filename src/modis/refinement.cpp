// Refinement of finished index maps against the geolocation: each entry is moved to the
// geolocation cell that holds its output position, or flagged when none is found; the
// bilinear-resampling state is prepared on the way.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/app.h"
#include "modis/modis.h"
#include "modis/swath_parallel.h"

namespace {

const int inh[8] = {0, 0, -1, -1, -1, 1, 1, 1};
const int inw[8] = {-1, 1, 0, -1, 1, 0, -1, 1};

// Beyond this latitude, or across more longitude than a quarter turn, straight edges in
// degrees stray too far from the edges of the pixel on the sphere.
constexpr double kPlaneLatitude = 60.0;
constexpr double kPlaneLongitudeSpan = 90.0;

constexpr int kUtm = 31;  // the projection code of UTM

// Whether the output projection is a map of its own transforms (not POLDER, LINEAR or none).
bool map_of_its_own(int code) { return code != 27 && code != 28 && code != 30; }

// The first and last column of each map row whose cell is not `empty`, into spans (two per
// row, -1: none).
template <typename T>
void filled_spans(const T *cells, long mapW, long mapH, T empty, std::vector<long> *spans) {
    spans->assign(2 * (size_t)mapH, -1);
    gryvane::parallel_rows(mapH, 64, [&](long first, long last) {
        for (long j = first; j < last; j++) {
            const T *row = cells + j * mapW;
            long k0 = 0, k1 = mapW - 1;
            while (k0 < mapW && row[k0] == empty) k0++;
            if (k0 == mapW) continue;
            while (row[k1] == empty) k1--;
            (*spans)[2 * (size_t)j] = k0, (*spans)[2 * (size_t)j + 1] = k1;
        }
    });
}

// An entry without its flag (a negated entry names its pixel as 65536 - v).
long unflagged(uint16_t v) { return v > 32767 ? 65536L - v : (long)v; }

// far_from_plane by latitude alone.
bool far_from_plane(double lat, const double cy[4]) {
    if (std::fabs(lat) > kPlaneLatitude) return true;
    for (int k = 0; k < 4; k++)
        if (std::fabs(cy[k]) > kPlaneLatitude) return true;
    return false;
}

bool far_from_plane(double lat, const double cy[4], const double cx[4]) {
    return far_from_plane(lat, cy) ||
           *std::max_element(cx, cx + 4) - *std::min_element(cx, cx + 4) > kPlaneLongitudeSpan;
}

// A position's longitude in the turn of a corner's: the cells of a box written past 180
// meet the swath's longitudes a turn away.
double toward_corner(double lon, double corner) {
    const double d = lon - corner;
    return d > 180 || d < -180 ? corner + std::remainder(d, 360.0) : lon;
}

// A map x in the turn of the image: a Mercator box across the map's cut holds x past the
// map's side, where the forward transform never reaches.
double toward_image_x(double x, double turn) {
    if (!(turn > 0)) return x;
    const double *e = TOWOMOD.extents;
    return x + turn * std::round(((e[2] + e[3]) / 2 - x) / turn);
}

}  // namespace

void gryvane::unit_vector(double lat, double lon, double v[3]) {
    if (lat > 90) lat -= 180;
    else if (lat < -90) lat += 180;
    const double phi = lat * PI180, lambda = lon * PI180;
    v[0] = std::cos(phi) * std::cos(lambda);
    v[1] = std::cos(phi) * std::sin(lambda);
    v[2] = std::sin(phi);
}

namespace {

using gryvane::unit_vector;

// The straight-line distance between two unit vectors, in radii.
double chord(const double a[3], const double b[3]) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

}  // namespace

bool gryvane::quadrilateral_holds(const double q[4][3], const double p[3], double slack) {
    double n[4][3], m[3] = {0, 0, 0}, turn = 0, size = 0;
    for (int k = 0; k < 4; k++) {
        const double *a = q[k], *b = q[(k + 1) & 3];
        n[k][0] = a[1] * b[2] - a[2] * b[1], n[k][1] = a[2] * b[0] - a[0] * b[2], n[k][2] = a[0] * b[1] - a[1] * b[0];
        for (int j = 0; j < 3; j++) m[j] += a[j];
        size = std::max(size, chord(q[k], q[(k + 2) & 3]));
    }
    for (int k = 0; k < 4; k++) turn += n[k][0] * m[0] + n[k][1] * m[1] + n[k][2] * m[2];
    if (!(size > 0) || turn == 0) return false;
    const double sign = turn > 0 ? 1 : -1;
    for (int k = 0; k < 4; k++) {
        const double len = std::sqrt(n[k][0] * n[k][0] + n[k][1] * n[k][1] + n[k][2] * n[k][2]);
        if (!(len > 0)) return false;
        const double d = sign * (n[k][0] * p[0] + n[k][1] * p[1] + n[k][2] * p[2]) / len;
        if (d < -slack * size) return false;
    }
    return true;
}

namespace {

// The plane tangent to the sphere at a position, seen from the centre (gnomonic): its
// straight lines are great circles, so no pole or date-line rule is needed there.
class GnomonicPlane {
public:
    GnomonicPlane() = default;
    GnomonicPlane(double lat, double lon) {
        // unit_vector's arithmetic, its sines and cosines kept for the axes.
        const double lambda = lon * PI180;
        const double phi = (lat > 90 ? lat - 180 : lat < -90 ? lat + 180 : lat) * PI180;
        const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        p_[0] = cosPhi * cosLambda, p_[1] = cosPhi * sinLambda, p_[2] = sinPhi;
        east_[0] = -sinLambda, east_[1] = cosLambda, east_[2] = 0;
        north_[0] = -sinPhi * cosLambda;
        north_[1] = -sinPhi * sinLambda;
        north_[2] = cosPhi;
    }
    // (east, north) of a position in the plane; false a quarter turn away or more.
    bool project(double lat, double lon, double out[2]) const {
        double q[3];
        unit_vector(lat, lon, q);
        return project_unit(q, out);
    }
    // The same of the position's unit vector.
    bool project_unit(const double q[3], double out[2]) const {
        const double d = q[0] * p_[0] + q[1] * p_[1] + q[2] * p_[2];
        if (d <= 0) return false;
        out[0] = (q[0] * east_[0] + q[1] * east_[1] + q[2] * east_[2]) / d;
        out[1] = (q[0] * north_[0] + q[1] * north_[1] + q[2] * north_[2]) / d;
        return true;
    }

private:
    double p_[3] = {}, east_[3] = {}, north_[3] = {};
};

// Unit vectors of the corners of one search grid, kept while a worker refines its blocks:
// the tests of neighbouring entries ask for the same corners again and again. Corners are
// named by key, row * columns + column: the corners of a band of rows as long as the
// slots fit without evicting each other, whatever way the map rows cross the swath.
class CornerVectors {
public:
    CornerVectors() : slots_((size_t)1 << 16), projected_(256) {}
    const double *get(const float *lat, const float *lon, long key) {
        Slot &s = slots_[(size_t)key & 0xffff];
        if (s.key != key) {
            unit_vector(lat[key], lon[key], s.v);
            s.key = key;
        }
        return s.v;
    }

    // Corners already projected into the plane of one probe (named by its stamp): one
    // entry's tests and distances ask for the same corners several times.
    struct Projected {
        long key = -1;
        uint64_t probe = 0;
        bool ok = false;
        double at[2] = {};
    };
    uint64_t next_probe() { return ++probes_; }
    Projected &projected(long key) {
        return projected_[(size_t)(((uint64_t)key * 0x9e3779b97f4a7c15u) >> 56)];
    }

private:
    struct Slot {
        long key = -1;
        double v[3] = {};
    };
    std::vector<Slot> slots_;
    std::vector<Projected> projected_;
    uint64_t probes_ = 0;
};

// The output position one entry is refined for, with what its tests share: the gnomonic
// plane of the position (built on first use) and the worker's corner vectors, if any.
class Probe {
public:
    Probe(double lon, double lat, CornerVectors *corners)
        : lon(lon), lat(lat), corners(corners), stamp(corners ? corners->next_probe() : 0) {}
    // On the date line, -180 and 180 make planes a rounding apart, and a pixels' edge along
    // it would fall to either side by the way the box was written: both take 180's.
    const GnomonicPlane &plane() {
        if (!planeReady_) {
            const double d = std::remainder(lon - 180, 360.0);
            plane_ = GnomonicPlane(lat, std::fabs(d) < 1e-9 ? 180.0 : lon), planeReady_ = true;
        }
        return plane_;
    }

    const double lon, lat;
    CornerVectors *const corners;
    const uint64_t stamp;

private:
    GnomonicPlane plane_;
    bool planeReady_ = false;
};

// The grid a search runs over: the 1 km arrays, or the 250 m window.
struct SearchGrid {
    const float *lat, *lon;
    int rows, cols;
    int offR, offC;
    const uint8_t *mask;
    double LA(long r, long c) const { return lat[r * cols + c]; }
    double LO(long r, long c) const { return lon[r * cols + c]; }
    bool masked(long r, long c) const {
        return mask && mask[r * cols + c] && mask[r * cols + c + 1];
    }
    // Corner `key` (row * cols + column) in the gnomonic plane of the probe's position.
    bool project(Probe &p, long key, double out[2]) const {
        if (!p.corners) return p.plane().project(lat[key], lon[key], out);
        CornerVectors::Projected &s = p.corners->projected(key);
        if (s.key != key || s.probe != p.stamp) {
            s.key = key, s.probe = p.stamp;
            s.ok = p.plane().project_unit(p.corners->get(lat, lon, key), s.at);
        }
        out[0] = s.at[0], out[1] = s.at[1];
        return s.ok;
    }
    // Whether the position lies in the quadrilateral of corners (r[k], c[k]), as
    // quadrilateral_test says. Near a pole or across the date line the test runs in the
    // gnomonic plane of the position.
    int contains(Probe &p, const long r[4], const long c[4], double margin, double tolerance) const {
        const long keys[4] = {r[0] * cols + c[0], r[1] * cols + c[1], r[2] * cols + c[2],
                              r[3] * cols + c[3]};
        return contains(p, keys, margin, tolerance);
    }
    // The same of the corners named by key.
    int contains(Probe &p, const long key[4], double margin, double tolerance) const {
        double cy[4], cx[4];
        for (int k = 0; k < 4; k++) cy[k] = lat[key[k]], cx[k] = lon[key[k]];
        if (!far_from_plane(p.lat, cy)) {
            // far_from_plane's longitude span and quadrilateral_test's box from one pass.
            double x0 = cx[0], x1 = cx[0];
            for (int k = 1; k < 4; k++) {
                if (cx[k] < x0) x0 = cx[k];
                if (x1 < cx[k]) x1 = cx[k];
            }
            if (!(x1 - x0 > kPlaneLongitudeSpan)) {
                const double lon = toward_corner(p.lon, cx[0]);
                if (lon < x0 - margin || lon > x1 + margin) return 0;
                double y0 = cy[0], y1 = cy[0];
                for (int k = 1; k < 4; k++) {
                    if (cy[k] < y0) y0 = cy[k];
                    if (y1 < cy[k]) y1 = cy[k];
                }
                if (p.lat < y0 - margin || p.lat > y1 + margin) return 0;
                return gryvane::quadrilateral_edges_test(lon, p.lat, cy, cx, tolerance);
            }
        }
        double u[4], v[4];
        for (int k = 0; k < 4; k++) {
            double at[2];
            // A corner a quarter turn away or more: no pixel is that large.
            if (!project(p, key[k], at)) return 0;
            u[k] = at[0], v[k] = at[1];
        }
        return gryvane::quadrilateral_test(0.0, 0.0, v, u, margin * PI180, tolerance);
    }
    // The pixel of cell (r, c) holds the position; the test of is_quadri with tolerance
    // `tol` and a margin of is_quadri2's, or none.
    int cell(Probe &p, long r, long c, double tol, bool margin = true) const {
        const long k = r * cols + c;
        const long keys[4] = {k, k + 1, k + cols + 1, k + cols};
        return contains(p, keys, margin ? 0.005 : 0.0, tol);
    }
};

SearchGrid search_grid() {
    const BilinearPixelState &b = BILINPIXEL;
    if (refines_on_window())
        return {b.windowLat, b.windowLon, b.winRows, b.winColumns, b.winFirstRow, b.winFirstCol,
                b.jumpMask};
    return {b.latitudes, b.longitudes, b.geoRows, b.geoColumns, 0, 0, b.jumpMask};
}

bool searchable(const SearchGrid &g) { return g.lat && g.lon && g.rows >= 2 && g.cols >= 2; }

int clamp_cell(long v, int n) { return (int)std::max<long>(0, std::min<long>(v, n - 2)); }

int near_search(const SearchGrid &g, int *row, int *col, Probe &p) {
    const int r = clamp_cell(*row - g.offR, g.rows), c = clamp_cell(*col - g.offC, g.cols);
    if (g.cell(p, r, c, 0, false)) return 1;
    for (int i = 0; i < 8; i++) {
        const int rr = clamp_cell((long)*row + inh[i] - g.offR, g.rows);
        const int cc = clamp_cell((long)*col + inw[i] - g.offC, g.cols);
        if (g.masked(rr, cc)) continue;
        if (g.cell(p, rr, cc, 0.01)) {
            *row = rr + g.offR, *col = cc + g.offC;
            return 1;
        }
    }
    return 0;
}

// Rows of one scan of the search grid: ten geolocation rows, at the data's resolution; none
// for a grid.
long scan_rows() {
    const int32_t ratio = BILINPIXEL.rowsPerGeoRow;
    return ratio > 0 ? 10L * ratio : 0;
}

// Where row R of the swath lies in its scan: -1 on its first row, 1 on its last, 0 inside
// it (or where the rows make no scans).
int scan_edge(long R) {
    const long scan = scan_rows();
    if (scan <= 1) return 0;
    return R % scan == 0 ? -1 : (R + 1) % scan == 0 ? 1 : 0;
}

// The fill writes each pixel over its bounding box, later rows and columns over earlier
// ones, so an entry that misses its neighbours mostly names a pixel a few rows past the
// right one (more where scans overlap): the rows of one scan before it, with the columns
// beside them, are tried before the wide search.
int strip_search(const SearchGrid &g, int *row, int *col, Probe &p) {
    if (!searchable(g)) return 0;
    const long r = clamp_cell(*row - g.offR, g.rows), c = clamp_cell(*col - g.offC, g.cols);
    const long rows = scan_rows();
    for (long d = 2; d <= rows && r - d >= 0; d++)
        for (long dc : {0L, -1L, 1L}) {
            const long rr = r - d, cc = c + dc;
            if (cc < 0 || cc + 1 >= g.cols || g.masked(rr, cc)) continue;
            if (g.cell(p, rr, cc, 0.01)) {
                *row = (int)rr + g.offR, *col = (int)cc + g.offC;
                return 1;
            }
        }
    return 0;
}

int search_block(const SearchGrid &g, int *row, int *col, Probe &p, long bs, long be, long cs,
                 long ce) {
    int skipped = 0;
    for (int pass = 0; pass < 2; pass++) {
        for (long r = bs; r < be; r++)
            for (long c = cs; c < ce; c++) {
                if (pass == 0 && g.masked(r, c)) {
                    skipped++;
                    continue;
                }
                if (g.cell(p, r, c, 0.1)) {
                    *row = (int)r + g.offR, *col = (int)c + g.offC;
                    return 1;
                }
            }
        if (!skipped) return 0;
    }
    return 0;
}

int wide_search(const SearchGrid &g, int *row, int *col, Probe &p) {
    const double lon = p.lon, lat = p.lat;
    const long rr = *row - g.offR, cc = *col - g.offC;
    const long r0 = std::max<long>(rr - 48, 0), r1 = std::min<long>(rr + 48, g.rows - 1);
    const long c0 = std::max<long>(cc - 48, 0), c1 = std::min<long>(cc + 48, g.cols - 1);
    for (long bs = r0; bs < r1; bs += 8) {
        const long be = std::min(bs + 8, r1);
        for (long cs = c0; cs < c1; cs += 8) {
            const long ce = std::min(cs + 8, c1);
            // check_quadriA on the grid already at hand; its bounding-box test first, as the
            // quadrilateral test makes it, since most blocks fail there.
            const double cx[4] = {g.LO(bs, cs), g.LO(bs, ce), g.LO(be, ce), g.LO(be, cs)};
            const double cy[4] = {g.LA(bs, cs), g.LA(bs, ce), g.LA(be, ce), g.LA(be, cs)};
            if (!far_from_plane(lat, cy, cx)) {
                const double x = toward_corner(lon, cx[0]);
                if (x < *std::min_element(cx, cx + 4) || x > *std::max_element(cx, cx + 4)) continue;
                if (lat < *std::min_element(cy, cy + 4) || lat > *std::max_element(cy, cy + 4)) continue;
            }
            const long rs[4] = {bs, bs, be, be}, cols[4] = {cs, ce, ce, cs};
            if (!g.contains(p, rs, cols, 0, 0)) continue;
            return search_block(g, row, col, p, bs, be, cs, ce);
        }
    }
    return 0;
}

// Scan breaks of the search grid: rows whose step to the next row turns against the track
// at some column while the rows beside it do not (scans that overlap, bow-tie), and for
// every row the nearest such row at or after it and before it. Built for one refinement,
// with isolated_break of every cell of the rows that hold one (one row in a scan): an
// entry reads one byte instead of three rows of the mask.
struct ScanBreaks {
    std::vector<int32_t> next, prev;
    std::vector<int32_t> slot;      // per row: its row of `isolated`, or -1 (no break)
    std::vector<uint8_t> isolated;  // isolated_break of the cells of those rows
    long cols = 0;
    // isolated_break(g, r, c) of the grid the breaks were built for.
    bool at(long r, long c) const {
        if (r < 0 || r >= (long)slot.size() || c < 0 || c >= cols) return false;
        const int32_t s = slot[r];
        return s >= 0 && isolated[(size_t)s * cols + c];
    }
};
ScanBreaks scanBreaks;

// Rows this far from a break are never nearer to a pixel of the other scan.
constexpr long kBreakReach = 48;

bool isolated_break(const SearchGrid &g, long r, long c) {
    if (!g.mask || r < 0 || r + 1 >= g.rows || c < 0 || c + 1 >= g.cols) return false;
    auto at = [&](long rr) { return g.mask[rr * g.cols + c] || g.mask[rr * g.cols + c + 1]; };
    return at(r) && (r == 0 || !at(r - 1)) && (r + 2 >= g.rows || !at(r + 1));
}

void build_scan_breaks(const SearchGrid &g) {
    ScanBreaks &b = scanBreaks;
    b = ScanBreaks();
    if (!g.mask || g.rows < 3 || g.cols < 2) return;
    std::vector<uint8_t> any((size_t)g.rows, 0);
    gryvane::parallel_rows(g.rows, 64, [&](long first, long last) {
        for (long r = first; r < last; r++) {
            // A row whose step turns nowhere (most rows) holds no break.
            const uint8_t *m = g.mask + r * g.cols;
            if (std::all_of(m, m + g.cols, [](uint8_t v) { return v == 0; })) continue;
            for (long c = 0; c + 1 < g.cols && !any[r]; c++) any[r] = isolated_break(g, r, c);
        }
    });
    b.next.assign((size_t)g.rows, -1), b.prev.assign((size_t)g.rows, -1);
    int32_t seen = -1;
    for (long r = 0; r < g.rows; r++) {
        b.prev[r] = seen;
        if (any[r]) seen = (int32_t)r;
    }
    seen = -1;
    for (long r = g.rows - 1; r >= 0; r--) {
        if (any[r]) seen = (int32_t)r;
        b.next[r] = seen;
    }
    std::vector<long> rows;
    b.slot.assign((size_t)g.rows, -1);
    for (long r = 0; r < g.rows; r++)
        if (any[r]) b.slot[r] = (int32_t)rows.size(), rows.push_back(r);
    b.cols = g.cols;
    b.isolated.assign(rows.size() * (size_t)g.cols, 0);
    gryvane::parallel_rows((long)rows.size(), 4, [&](long first, long last) {
        for (long k = first; k < last; k++)
            for (long c = 0; c + 1 < g.cols; c++)
                b.isolated[(size_t)k * g.cols + c] = isolated_break(g, rows[k], c);
    });
}

// Squared distance from (lon, lat) to pixel centres, in a plane around the position:
// degrees scaled by the cosine of the latitude in middle latitudes, the gnomonic plane of
// the position near a pole.
class CentreDistance {
public:
    CentreDistance(const SearchGrid &g, Probe &p) : g_(g), p_(p), lon_(p.lon), lat_(p.lat) {
        gnomonic_ = std::fabs(lat_) > kPlaneLatitude;
        if (!gnomonic_) scale_ = std::cos(lat_ * PI180);
    }

    // Of pixel (r, c) of the search grid; infinite when it has no corners there (the
    // lattice's last row of corners is the lower edge of its last pixels, no pixel of its
    // own). A pixel whose step to the next row is a scan break (the last row of its scan)
    // has no lower corners of its own: its centre lies half its scan's row step past its
    // upper edge.
    double operator()(long r, long c) const {
        if (r < 0 || c < 0 || r + 1 >= g_.rows || c + 1 >= g_.cols) return HUGE_VAL;
        double u0, v0, u1, v1;
        if (!edge_middle(r, c, &u0, &v0)) return HUGE_VAL;
        const bool broken = g_.mask && (g_.mask[r * g_.cols + c] || g_.mask[r * g_.cols + c + 1]);
        double u, v;
        if (!broken) {
            if (!edge_middle(r + 1, c, &u1, &v1)) return HUGE_VAL;
            u = (u0 + u1) / 2, v = (v0 + v1) / 2;
        } else if (r >= 1 && edge_middle(r - 1, c, &u1, &v1)) {
            u = 1.5 * u0 - 0.5 * u1, v = 1.5 * v0 - 0.5 * v1;
        } else {
            u = u0, v = v0;
        }
        return u * u + v * v;
    }

    // Whether the position lies on the side of the line through corners a0, a1 where the
    // point `ref` lies, or on the line.
    static bool same_side(const double a0[2], const double a1[2], const double ref[2]) {
        const double ex = a1[0] - a0[0], ey = a1[1] - a0[1];
        const double sRef = ex * (ref[1] - a0[1]) - ey * (ref[0] - a0[0]);
        const double sPos = ex * (-a0[1]) - ey * (-a0[0]);
        return sRef * sPos >= 0;
    }
    // The position lies past the upper edge of pixel (r, c), on the side of row r + 1.
    bool past_upper_edge(long r, long c) const {
        double a0[2], a1[2], m[2];
        if (r + 1 >= g_.rows || c + 1 >= g_.cols || !corner(r, c, a0) || !corner(r, c + 1, a1) ||
            !edge_middle(r + 1, c, &m[0], &m[1]))
            return true;
        return same_side(a0, a1, m);
    }
    // The position lies before the lower edge of pixel (r, c) continued from its scan's row
    // step, on the side of row r.
    bool before_lower_edge(long r, long c) const {
        double a0[2], a1[2], b0[2], b1[2], m[2];
        if (r < 1 || c + 1 >= g_.cols || !corner(r, c, a0) || !corner(r, c + 1, a1) ||
            !corner(r - 1, c, b0) || !corner(r - 1, c + 1, b1))
            return true;
        const double e0[2] = {2 * a0[0] - b0[0], 2 * a0[1] - b0[1]};
        const double e1[2] = {2 * a1[0] - b1[0], 2 * a1[1] - b1[1]};
        m[0] = (a0[0] + a1[0]) / 2, m[1] = (a0[1] + a1[1]) / 2;
        return same_side(e0, e1, m);
    }

private:
    // Middle of the upper edge of pixel (r, c) in the plane.
    bool edge_middle(long r, long c, double *u, double *v) const {
        double a[2], b[2];
        if (!corner(r, c, a) || !corner(r, c + 1, b)) return false;
        *u = (a[0] + b[0]) / 2, *v = (a[1] + b[1]) / 2;
        return true;
    }
    bool corner(long r, long c, double out[2]) const {
        if (!gnomonic_) {
            const double la = g_.LA(r, c), lo = g_.LO(r, c);
            double d = lo - lon_;
            if (d > 180 || d < -180) d = std::remainder(d, 360.0);
            out[0] = d * scale_;
            out[1] = la - lat_;
            return true;
        }
        return g_.project(p_, r * g_.cols + c, out);
    }

    const SearchGrid &g_;
    Probe &p_;
    double lon_, lat_, scale_ = 0;
    bool gnomonic_;
};

// Where scans overlap, a position lies in pixels of two scans (and the last row of a
// scan has no quadrilateral of its own): the pixel found by its quadrilateral gives way to
// the other scan's pixel whose centre is nearer. (row, col) are search-grid cells.
void nearer_across_scans(const SearchGrid &g, long *row, long *col, Probe &p) {
    const ScanBreaks &b = scanBreaks;
    const long r = *row, c = *col;
    if (b.next.empty() || r < 0 || r >= g.rows) return;
    const long down = b.next[r], up = b.prev[r];
    const bool nearDown = down >= 0 && down - r <= kBreakReach && b.at(down, c);
    const bool nearUp = up >= 0 && r - up <= kBreakReach && b.at(up, c);
    if (!nearDown && !nearUp) return;
    const CentreDistance dist(g, p);
    // Only a position inside the other scan's pixels (or the last row's, continued) can be
    // nearer to one of them.
    const bool intoDown = nearDown && (r == down || dist.past_upper_edge(down + 1, c));
    const bool intoUp = nearUp && dist.before_lower_edge(up, c);
    if (!intoDown && !intoUp) return;
    double best = dist(r, c);
    long bestR = r, bestC = c;
    auto offer = [&](long rr, long cc) {
        const double d = dist(rr, cc);
        if (d < best) best = d, bestR = rr, bestC = cc;
        return d;
    };
    // From the row at a break into its scan (step +1 or -1), while the centres come nearer;
    // then the columns beside the nearest row.
    auto climb = [&](long start, long step) {
        long at = start;
        double d = offer(start, c);
        for (long n = 1; n < kBreakReach; n++) {
            const long next = start + n * step;
            if (next < 0 || next >= g.rows || (step < 0 && b.at(next, c))) break;
            const double e = offer(next, c);
            if (!(e < d)) break;
            d = e, at = next;
            if (step > 0 && b.at(next, c)) break;
        }
        // Beside a pixel of the other scan twice as far as the best one, none is nearer.
        if (d < 4 * best) offer(at, c - 1), offer(at, c + 1);
    };
    if (intoDown) {
        offer(down, c);  // the last row of this scan
        climb(down + 1, 1);
    }
    if (intoUp) climb(up, -1);
    *row = bestR, *col = bestC;
}

// A position that no pixel's quadrilateral holds (beside rows of missing positions, whose
// copies leave the rim pixel half its extent): from (row, col), the pixel beside it whose
// centre is nearer while one is; pixels without area (two rows or columns of corners alike)
// cover nothing and are passed over. (row, col) are search-grid cells.
void nearest_beside(const SearchGrid &g, long *row, long *col, Probe &p) {
    const CentreDistance dist(g, p);
    auto flat = [&](long r, long c) {
        auto same = [&](long r0, long c0, long r1, long c1) {
            return g.LA(r0, c0) == g.LA(r1, c1) && g.LO(r0, c0) == g.LO(r1, c1);
        };
        return (same(r, c, r + 1, c) && same(r, c + 1, r + 1, c + 1)) ||
               (same(r, c, r, c + 1) && same(r + 1, c, r + 1, c + 1));
    };
    auto distance = [&](long r, long c) {
        if (r < 0 || c < 0 || r + 1 >= g.rows || c + 1 >= g.cols || flat(r, c)) return HUGE_VAL;
        return dist(r, c);
    };
    long r = *row, c = *col;
    double best = distance(r, c);
    for (int step = 0; step < 8; step++) {
        long nr = r, nc = c;
        for (long dr = -1; dr <= 1; dr++)
            for (long dc = -1; dc <= 1; dc++) {
                const double d = distance(r + dr, c + dc);
                if (d < best) best = d, nr = r + dr, nc = c + dc;
            }
        if (nr == r && nc == c) break;
        r = nr, c = nc;
    }
    if (best < HUGE_VAL) *row = r, *col = c;
}

// ---- Holders found from the source side ----

// Centres of the pixels one worker compared last: neighbouring cells compare the same
// pixels, and a centre made afresh costs a quadrilateral each time. NaN: no centre.
class CentreCache {
public:
    CentreCache() { tags_.fill(kNone); }
    // The slot of `pixel` (row << 16 | column); `fresh` when it held another pixel.
    float *slot(uint32_t pixel, bool *fresh) {
        const size_t k = ((pixel >> 16) & 31) << 5 | (pixel & 31);
        *fresh = tags_[k] != pixel;
        tags_[k] = pixel;
        return at_.data() + 2 * k;
    }

private:
    static constexpr uint32_t kNone = ~0u;  // rows stay below 32768
    std::array<uint32_t, 1024> tags_;
    std::array<float, 2048> at_;
};

// Where the output is a map projection and the search grid is the swath's own lattice,
// each pixel's quadrilateral is projected into the map once and marks the map cells whose
// positions it holds: one pass over the swath in place of a search from every cell. A cell
// that quadrilaterals of two scans hold (overlapping scans) takes the pixel whose centre
// is nearer. A cell that none holds (gaps, the swath's rim, quadrilaterals the projection
// tears apart) is searched from its entry as before.
class PixelHolders {
public:
    static constexpr long kMetricCells = 16;
    PixelHolders() = default;
    PixelHolders(const PixelHolders &) = delete;
    PixelHolders &operator=(const PixelHolders &) = delete;
    ~PixelHolders() {
        std::free(keys_);
        std::free(points_);
    }
    // Through the output's forward transform; false when the holders cannot be had (the
    // search runs from every cell then).
    bool build(const SearchGrid &g, long mapW, long mapH);
    // The nearest held cell within two of map cell i (the first in row order among equals),
    // or -1: a cell that none near it is lies outside the swath, where no search finds a
    // pixel.
    long nearest_held(long i) const {
        const long j = i / mapW_, k = i % mapW_;
        long k0 = 0, k1 = -1;
        if (!reach(j, &k0, &k1) || k < k0 || k > k1) return -1;
        long best = -1, bestD = 9;
        for (long y = std::max(0L, j - 2); y <= std::min(mapH_ - 1, j + 2); y++)
            for (long x = std::max(0L, k - 2); x <= std::min(mapW_ - 1, k + 2); x++) {
                const long d = (y - j) * (y - j) + (x - k) * (x - k);
                if (d < bestD && keys_[y * mapW_ + x]) best = y * mapW_ + x, bestD = d;
            }
        return best;
    }
    // The columns [k0, k1] of map row j within two cells of a held cell of rows j - 2 to
    // j + 2 (and perhaps a few more); false when there are none.
    bool reach(long j, long *k0, long *k1) const {
        long lo = mapW_, hi = -1;
        for (long y = std::max(0L, j - 2); y <= std::min(mapH_ - 1, j + 2); y++)
            lo = std::min(lo, rowHeld_[2 * y]), hi = std::max(hi, rowHeld_[2 * y + 1]);
        *k0 = std::max(0L, lo - 2), *k1 = std::min(mapW_ - 1, hi + 2);
        return hi >= 0;
    }
    // Pixels from the lattice's edge within which the holder of a held cell two map cells
    // away may lie from a cell beyond the rim: two, and more where pixels are smaller than
    // the cells.
    // Whether the map reaches beyond its own edge (cells there show no place).
    bool reaches_beyond_edge() const { return edge_; }
    // Whether the map tore some pixel apart (across its cut or its own edge): such a pixel
    // holds no cell, and a cell in it lies beside held ones whose holders are on the rim.
    bool torn() const { return torn_.load(std::memory_order_relaxed); }
    long rim_margin() const { return std::min(64L, 1 + (long)std::ceil(2 / std::max(typical_, 2.0 / 63))); }
    // The pixel holding map cell i as row << 16 | column of the search grid, or -1: of the
    // pixels whose quadrilaterals hold it, the one whose centre is nearest.
    long at(long i) const {
        const uint32_t k = keys_[i];
        return k ? (long)((k & ~kContested) - 1) : -1;
    }
    // Whether map cell i lies where the map bends within a block (close to a pole of a
    // sinusoidal) or across its cut: a pixel's straight edges in the map stray there from
    // its curved ones.
    bool curved(long i) const {
        const long bx = std::min((i % mapW_) / kMetricCells, metricW_ - 1), by = (i / mapW_) / kMetricCells;
        const Metric &m = metric_[(size_t)(by * metricW_ + bx)];
        return m.sphere || m.unmeasured;
    }

private:
    static constexpr uint32_t kContested = 1u << 31;
    struct Quad {
        double u[4], v[4];
    };
    // Corners of pixel (r, c) from its lattice row and the rows above and below it.
    static bool quad_of(const float *above, const float *row, const float *below, long r, long c,
                        Quad *q);
    bool quad(long r, long c, Quad *q) const;
    static void centre_of(const Quad &q, float out[2]) {
        out[0] = (float)((q.u[0] + q.u[1] + q.u[2] + q.u[3]) * 0.25);
        out[1] = (float)((q.v[0] + q.v[1] + q.v[2] + q.v[3]) * 0.25);
    }
    // Centre of pixel (r, c) in map cells (the mean of its corners), from its quadrilateral;
    // false for a pixel without corners in the map or on the lattice's last row or column.
    bool centre(long r, long c, float out[2]) const;
    bool plausible(const SearchGrid &g, long r, long c, double uSpan, double vSpan) const;
    // Marks the cells pixel (r, c) holds; false, marking nothing, for a pixel larger than a
    // block's reach unless `large`.
    bool mark(const SearchGrid &g, long r, long c, bool large, CentreCache &cache);
    // Squared distance in projection units from (x, y) to the centre of a pixel; infinite
    // for a pixel without corners in the map.
    double centre_distance(uint32_t pixel, double x, double y, CentreCache &cache) const;
    // The centre of `pixel` through the cache (NaN: none).
    __attribute__((noinline)) const float *cached_centre(uint32_t pixel, CentreCache &cache) const;

    float *points_ = nullptr;  // u, v of every lattice point in map cells; NaN: none
    bool edge_ = false;        // the map reaches beyond its own edge
    std::atomic<bool> torn_{false};
    // Per map cell: 0, or its holder (row << 16 | column) + 1, with kContested when more
    // than one pixel held it.
    uint32_t *keys_ = nullptr;
    std::vector<long> rowHeld_;  // first and last held column of each map row (-1: none)
    long rows_ = 0, cols_ = 0, mapW_ = 0, mapH_ = 0;
    double xs_ = 1, ys_ = 1;
    double xUnit_ = 1, yUnit_ = 1;  // projection units of a map cell
    // Squared distance on the sphere of a step of (du, dv) map cells, per block of
    // kMetricCells square: |du A + dv B|^2 as du^2 aa + 2 du dv ab + dv^2 bb. Far from a
    // map's centre (a sinusoidal's edge) a step across the map is mostly a step along it:
    // map units would call the wrong one of two pixels nearer.
    // Where the metric changes within a block (cells far larger than the pixels close to a
    // pole of a sinusoidal), a step is measured on the sphere itself (`sphere`).
    // `unmeasured`: the block's steps cross the map's cut or leave its domain, and map
    // units stand in for them.
    struct Metric {
        double aa, ab, bb;
        bool sphere = false;
        bool unmeasured = false;
    };
    std::vector<Metric> metric_;
    long metricW_ = 0;
    double ox_ = 0, oy_ = 0;  // projection position of map cell (0, 0)
    void build_metric();
    // Unit vector of map position (u, v) in cells; false where the map shows no place.
    bool map_unit(double u, double v, double out[3]) const {
        double lon = 0, lat = 0;
        const ProjectionTransform inverse = TOINVPROJECT;
        if (!inverse || inverse(ox_ + u * xUnit_, oy_ + v * yUnit_, &lon, &lat) != 0) return false;
        unit_vector(lat / PI180, lon / PI180, out);
        return std::isfinite(out[0] + out[1] + out[2]);
    }
    double distance(double x, double y, double cu, double cv) const {
        const double du = x - cu, dv = y - cv;
        const long bx = std::min(std::max(0L, (long)x / kMetricCells), metricW_ - 1);
        const long by = std::max(0L, (long)y / kMetricCells);
        const Metric &m = metric_[(size_t)(by * metricW_ + bx)];
        if (m.sphere) {
            double a[3], b[3];
            if (!map_unit(x, y, a) || !map_unit(cu, cv, b)) return HUGE_VAL;
            const double d = chord(a, b);
            return d * d;
        }
        return du * du * m.aa + 2 * du * dv * m.ab + dv * dv * m.bb;
    }
    double orient_ = 1;   // sign of a pixel's turns in the map
    double typical_ = 0;  // median extent of a pixel in map cells
};

// Runs of a lattice row taken along a parabola, and how far (map cells) the exact positions
// at its quarters may lie from it.
constexpr long kHolderRun = 16;
constexpr double kHolderTolerance = 1e-3;

// Lattice rows of a block marked by one worker: three scans and more, small enough that
// the workers' shares of a phase come out even.
constexpr long kHolderBlock = 32;
// Pixels ahead of the one marked whose holder cells are fetched.
constexpr long kAhead = 16;

// A lattice pixel larger than this many map cells is left to the search.
constexpr double kMaxHolderSpan = 4096;
// Map cells beyond which no holders are kept (4 bytes each).
constexpr long kMaxHolderCells = 1L << 25;

// Corners of pixel (r, c) in the map: the last row of a scan (an isolated break) has no
// lower corners of its own and takes its scan's row step past its upper edge.
bool PixelHolders::quad_of(const float *above, const float *row, const float *below, long r,
                           long c, Quad *q) {
    // Made in registers and stored once: read back from the record, the stores stall.
    const float *a = row + 2 * c;
    const double u0 = a[0], v0 = a[1], u1 = a[2], v1 = a[3];
    double u2, v2, u3, v3;
    if (scanBreaks.at(r, c)) {
        if (r < 1) return false;
        const float *p = above + 2 * c;
        u2 = 2 * u1 - p[2], v2 = 2 * v1 - p[3];
        u3 = 2 * u0 - p[0], v3 = 2 * v0 - p[1];
    } else {
        const float *p = below + 2 * c;
        u2 = p[2], v2 = p[3], u3 = p[0], v3 = p[1];
    }
    *q = Quad{{u0, u1, u2, u3}, {v0, v1, v2, v3}};
    return std::isfinite(u0 + v0 + u1 + v1 + u2 + v2 + u3 + v3);
}

bool PixelHolders::quad(long r, long c, Quad *q) const {
    const float *row = points_ + 2 * r * cols_;
    return quad_of(r ? row - 2 * cols_ : nullptr, row, row + 2 * cols_, r, c, q);
}

// A pixel far larger in the map than its neighbours is believed only when the sphere
// agrees: a quadrilateral torn across the cut of a projection spans the map. Each
// direction is measured in its own cells: where the cells are far wider than high, a
// pixel torn across the map's width is few cells wide for its height.
bool PixelHolders::plausible(const SearchGrid &g, long r, long c, double uSpan, double vSpan) const {
    double a[3], b[3], d[3];
    const long rr = r + 1 < rows_ ? r + 1 : r - 1;
    unit_vector(g.LA(r, c), g.LO(r, c), a);
    unit_vector(g.LA(r, c + 1), g.LO(r, c + 1), b);
    unit_vector(g.LA(rr, c), g.LO(rr, c), d);
    // Metres on the sphere's radius, then map cells across and down.
    const double metres = std::max(chord(a, b), chord(a, d)) * 6371007.181;
    return uSpan <= 16 * metres * xs_ + 2 && vSpan <= 16 * metres * ys_ + 2;
}

bool PixelHolders::mark(const SearchGrid &g, long r, long c, bool large, CentreCache &cache) {
    Quad q;
    if (!quad(r, c, &q)) return true;
    double u0 = q.u[0], u1 = q.u[0], v0 = q.v[0], v1 = q.v[0];
    for (int k = 1; k < 4; k++) {
        u0 = std::min(u0, q.u[k]), u1 = std::max(u1, q.u[k]);
        v0 = std::min(v0, q.v[k]), v1 = std::max(v1, q.v[k]);
    }
    if (u1 < 0 || v1 < 0 || u0 > (double)(mapW_ - 1) || v0 > (double)(mapH_ - 1)) return true;
    // Whole cells from the box, clamped to the map before they become integers. A pixel
    // whose box holds no cell's position marks nothing whatever the tests below say: most
    // pixels as small as the cells, sooner.
    auto up = [](double x) { long t = (long)x; return t < x ? t + 1 : t; };
    auto down = [](double x) { long t = (long)x; return t > x ? t - 1 : t; };
    const long k0 = up(std::max(u0, 0.0)), k1 = down(std::min(u1, (double)(mapW_ - 1)));
    const long j0 = up(std::max(v0, 0.0)), j1 = down(std::min(v1, (double)(mapH_ - 1)));
    if (k0 > k1 || j0 > j1) return true;
    float centre[2];
    centre_of(q, centre);
    // Convex and turning the way the swath turns in the map; else the search decides.
    for (int k = 0; k < 4; k++) {
        const int k1n = (k + 1) & 3, k2 = (k + 2) & 3;
        const double turn = (q.u[k1n] - q.u[k]) * (q.v[k2] - q.v[k1n]) - (q.v[k1n] - q.v[k]) * (q.u[k2] - q.u[k1n]);
        if (!(turn * orient_ > 0)) return true;
    }
    const double span = std::max(u1 - u0, v1 - v0);
    if (span > kMaxHolderSpan) {
        torn_.store(true, std::memory_order_relaxed);
        return true;
    }
    if (span > 4 * typical_ && !large) return false;
    if (span > 8 * typical_ && !plausible(g, r, c, u1 - u0, v1 - v0)) {
        torn_.store(true, std::memory_order_relaxed);
        return true;
    }
    // Edge k holds the points where a[k] u + b[k] v + e[k] >= 0: on each map row, the cells
    // between the bounds that the four edges set.
    double a[4], b[4], e[4], inv[4];
    for (int k = 0; k < 4; k++) {
        const int k1n = (k + 1) & 3;
        const double eu = q.u[k1n] - q.u[k], ev = q.v[k1n] - q.v[k];
        a[k] = -orient_ * ev, b[k] = orient_ * eu;
        e[k] = orient_ * (ev * q.u[k] - eu * q.v[k]);
        inv[k] = a[k] != 0 ? 1 / a[k] : 0;
    }
    const double cu = centre[0], cv = centre[1];
    const uint32_t pixel = (uint32_t)(r << 16 | c);
    for (long j = j0; j <= j1; j++) {
        double lo = (double)k0, hi = (double)k1;
        for (int k = 0; k < 4; k++) {
            const double f = b[k] * (double)j + e[k];
            if (a[k] > 0) lo = std::max(lo, -f * inv[k]);
            else if (a[k] < 0) hi = std::min(hi, -f * inv[k]);
            else if (f < 0) hi = -1;
        }
        if (hi < lo) continue;
        for (long i = up(lo), last = down(hi); i <= last; i++) {
            const double x = (double)i;
            uint32_t *slot = keys_ + j * mapW_ + i;
            const uint32_t now = __atomic_load_n(slot, __ATOMIC_RELAXED);
            // A cell held already goes to the pixel whose centre is nearer (the lower pixel
            // on a tie) and is marked contested: the same key whatever order the pixels
            // come in.
            uint32_t want = pixel + 1;
            if (now) {
                const uint32_t other = (now & ~kContested) - 1;
                const double d = distance(x, (double)j, cu, cv), e = centre_distance(other, x, (double)j, cache);
                if (e < d || (e == d && other < pixel)) want = other + 1;
                want |= kContested;
                if (want == now) continue;
            }
            __atomic_store_n(slot, want, __ATOMIC_RELAXED);
        }
    }
    return true;
}

// Made again wherever asked rather than kept: a kept plane of centres would be as large
// as the corners' at 250 m.
bool PixelHolders::centre(long r, long c, float out[2]) const {
    Quad q;
    if (r + 1 >= rows_ || c + 1 >= cols_ || !quad(r, c, &q)) return false;
    centre_of(q, out);
    return true;
}

const float *PixelHolders::cached_centre(uint32_t pixel, CentreCache &cache) const {
    bool fresh = false;
    float *slot = cache.slot(pixel, &fresh);
    if (fresh && !centre(pixel >> 16, pixel & 0xffff, slot)) slot[0] = slot[1] = NAN;
    return slot;
}

inline double PixelHolders::centre_distance(uint32_t pixel, double x, double y, CentreCache &cache) const {
    const float *at = cached_centre(pixel, cache);
    if (!std::isfinite(at[0])) return HUGE_VAL;
    return distance(x, y, at[0], at[1]);
}

void PixelHolders::build_metric() {
    const ProjectionTransform inverse = TOINVPROJECT;
    metricW_ = (mapW_ + kMetricCells - 1) / kMetricCells;
    const long metricH = (mapH_ + kMetricCells - 1) / kMetricCells;
    metric_.assign((size_t)(metricW_ * metricH), Metric{xUnit_ * xUnit_, 0, yUnit_ * yUnit_, false, true});
    gryvane::map_cell_position(0, 0, &ox_, &oy_);
    auto at = [&](double u, double v, double out[3]) { return map_unit(u, v, out); };
    auto blocks = [&](long first, long last) {
        for (long b = first; b < last; b++) {
            const double u = (double)(b % metricW_) * kMetricCells + kMetricCells / 2;
            const double v = (double)(b / metricW_) * kMetricCells + kMetricCells / 2;
            const double h = kMetricCells / 4.0;
            double p[3], pu[3], pv[3];
            if (!at(u, v, p) || !at(u + h, v, pu) || !at(u, v + h, pv)) continue;
            double A[3], B[3];
            for (int k = 0; k < 3; k++) A[k] = (pu[k] - p[k]) / h, B[k] = (pv[k] - p[k]) / h;
            Metric m{A[0] * A[0] + A[1] * A[1] + A[2] * A[2], A[0] * B[0] + A[1] * B[1] + A[2] * B[2],
                     B[0] * B[0] + B[1] * B[1] + B[2] * B[2]};
            // A step across the map's own cut, or a degenerate one, keeps map units.
            if (!(m.aa > 0 && m.bb > 0 && m.aa * m.bb - m.ab * m.ab > 1e-6 * m.aa * m.bb &&
                  std::max(m.aa, m.bb) < 1e-2))
                continue;
            // The steps back agree with the steps on where the block is as good as flat.
            double qu[3], qv[3];
            if (at(u - h, v, qu) && at(u, v - h, qv)) {
                double du = 0, dv = 0;
                for (int k = 0; k < 3; k++) {
                    const double a = (p[k] - qu[k]) / h - A[k], c = (p[k] - qv[k]) / h - B[k];
                    du += a * a, dv += c * c;
                }
                m.sphere = du > 0.01 * m.aa || dv > 0.01 * m.bb;
            }
            metric_[(size_t)b] = m;
        }
    };
    const long n = (long)metric_.size();
    if (gryvane::transform_reentrant(inverse) && gryvane::swath_fast()) gryvane::parallel_rows(n, 64, blocks);
    else blocks(0, n);
}

bool PixelHolders::build(const SearchGrid &g, long mapW, long mapH) {
    const ProjectionTransform forward = TOPROJECT;
    const bool threads = gryvane::transform_reentrant(forward);
    rows_ = g.rows, cols_ = g.cols, mapW_ = mapW, mapH_ = mapH;
    xs_ = TOWOMOD.xScale, ys_ = TOWOMOD.yScale;
    if (!forward || rows_ < 2 || cols_ < 2 || rows_ > 32767 || cols_ > 65535 || mapW < 1 || mapH < 1 ||
        mapW * mapH > kMaxHolderCells || !(xs_ > 0) || !(ys_ > 0))
        return false;
    xUnit_ = 1 / xs_, yUnit_ = 1 / ys_;
    const long n = rows_ * cols_;
    points_ = (float *)gryvane::large_block(sizeof(float) * 2 * (size_t)n);
    keys_ = points_ ? (uint32_t *)gryvane::large_block(sizeof(uint32_t) * (size_t)(mapW * mapH)) : nullptr;
    if (!points_ || !keys_) return false;
    double ox = 0, oy = 0;
    gryvane::map_cell_position(0, 0, &ox, &oy);
    const double turn = gryvane::map_x_turn(forward, paramsTO.code);
    // Exact position of lattice point i in map cells; false (NaN) where it has none.
    auto exact = [&](long i, double *u, double *v) {
        *u = *v = NAN;
        const double la = g.lat[i], lo = g.lon[i];
        if (!(std::fabs(la) <= 180 && std::fabs(lo) <= 360)) return false;
        // A latitude continued past a pole is taken back first.
        const double t = la > 90 ? la - 180 : la < -90 ? la + 180 : la;
        double x = 0, y = 0;
        if (forward(lo * PI180, t * PI180, &x, &y) != 0) return false;
        x = toward_image_x(x, turn);
        *u = (x - ox) * xs_, *v = (y - oy) * ys_;
        return std::isfinite(*u) && std::isfinite(*v);
    };
    // A row of the lattice (a scan line) runs smoothly through the map: each run of
    // kHolderRun points takes the parabola through its ends and middle where the exact
    // positions at its quarters lie within kHolderTolerance cells of it.
    auto project = [&](long first, long last) {
        for (long r = first; r < last; r++) {
            float *row = points_ + 2 * r * cols_;
            const long base = r * cols_;
            double u0 = 0, v0 = 0;
            bool ok0 = exact(base, &u0, &v0);
            row[0] = (float)u0, row[1] = (float)v0;
            for (long c0 = 0; c0 + 1 < cols_; c0 += kHolderRun) {
                const long c1 = std::min(c0 + kHolderRun, cols_ - 1), len = c1 - c0;
                double u1 = 0, v1 = 0;
                const bool ok1 = exact(base + c1, &u1, &v1);
                bool smooth = ok0 && ok1 && len == kHolderRun;
                double um = 0, vm = 0;
                const long cm = c0 + len / 2;
                if (smooth) smooth = exact(base + cm, &um, &vm);
                for (int q = 1; smooth && q <= 3; q += 2) {
                    const long cq = c0 + q * len / 4;
                    double uq = 0, vq = 0;
                    smooth = exact(base + cq, &uq, &vq) &&
                             std::fabs(gryvane::through_three(u0, um, u1, q * 0.25) - uq) <= kHolderTolerance &&
                             std::fabs(gryvane::through_three(v0, vm, v1, q * 0.25) - vq) <= kHolderTolerance;
                }
                for (long c = c0 + 1; c <= c1; c++) {
                    double u = u1, v = v1;
                    if (c < c1) {
                        if (smooth) {
                            const double t = (double)(c - c0) / len;
                            u = gryvane::through_three(u0, um, u1, t), v = gryvane::through_three(v0, vm, v1, t);
                        } else {
                            exact(base + c, &u, &v);
                        }
                    }
                    row[2 * c] = (float)u, row[2 * c + 1] = (float)v;
                }
                u0 = u1, v0 = v1, ok0 = ok1;
            }
        }
    };
    // The holder plane is cleared in the same dispatch: its first touch overlaps the
    // projection's arithmetic.
    uint32_t *keys = keys_;
    auto clear = [&](long first, long last) {
        std::memset(keys + first * mapW, 0, sizeof(uint32_t) * (size_t)((last - first) * mapW));
    };
    constexpr long kProjectRows = 16, kClearRows = 64;
    const long clearBlocks = (mapH + kClearRows - 1) / kClearRows;
    if (threads && gryvane::swath_fast()) {
        const long projectBlocks = (rows_ + kProjectRows - 1) / kProjectRows;
        gryvane::parallel_blocks(clearBlocks + projectBlocks, 1, [&](long first, long last) {
            for (long b = first; b < last; b++) {
                if (b < clearBlocks) {
                    clear(b * kClearRows, std::min(mapH, (b + 1) * kClearRows));
                } else {
                    const long r = (b - clearBlocks) * kProjectRows;
                    project(r, std::min(rows_, r + kProjectRows));
                }
            }
        });
    } else {
        project(0, rows_);
        gryvane::parallel_rows(mapH, kClearRows, clear);
    }
    // The way pixels turn and their usual extent, from a sample spread over the swath.
    long turns[2] = {0, 0};
    std::vector<double> spans;
    const long rs = std::max(1L, (rows_ - 1) / 64), cs = std::max(1L, (cols_ - 1) / 64);
    for (long r = 0; r + 1 < rows_; r += rs)
        for (long c = 0; c + 1 < cols_; c += cs) {
            Quad q;
            if (!quad(r, c, &q)) continue;
            double area = 0, u0 = q.u[0], u1 = q.u[0], v0 = q.v[0], v1 = q.v[0];
            for (int k = 0; k < 4; k++) {
                const int k1 = (k + 1) & 3;
                area += q.u[k] * q.v[k1] - q.u[k1] * q.v[k];
                u0 = std::min(u0, q.u[k]), u1 = std::max(u1, q.u[k]);
                v0 = std::min(v0, q.v[k]), v1 = std::max(v1, q.v[k]);
            }
            if (area != 0) turns[area > 0]++;
            spans.push_back(std::max(u1 - u0, v1 - v0));
        }
    // A lattice that is no orderly swath in the map (pixels turning both ways) is left to
    // the search.
    if (spans.empty() || std::min(turns[0], turns[1]) * 10 > turns[0] + turns[1]) return false;
    orient_ = turns[1] > turns[0] ? 1 : -1;
    std::nth_element(spans.begin(), spans.begin() + spans.size() / 2, spans.end());
    typical_ = spans[spans.size() / 2];
    build_metric();
    // Marks in any order give the same holders. Blocks of lattice rows are marked side by
    // side, every other block at a time: a pixel reaches a few cells around it, and scans
    // overlap by less than a block, so blocks marked at the same time never share a cell.
    // The rare pixels larger than that are marked alone afterwards.
    const long blocks = (rows_ - 1 + kHolderBlock - 1) / kHolderBlock;
    std::mutex lock;
    std::vector<uint32_t> large;
    for (long phase = 0; phase < 2; phase++)
        gryvane::parallel_rows((blocks - phase + 1) / 2, 1, [&](long first, long last) {
            std::vector<uint32_t> mine;
            CentreCache cache;
            for (long k = first; k < last; k++) {
                const long r0 = (2 * k + phase) * kHolderBlock, r1 = std::min(r0 + kHolderBlock, rows_ - 1);
                for (long r = r0; r < r1; r++) {
                    const float *row = points_ + 2 * r * cols_;
                    for (long c = 0; c + 1 < cols_; c++) {
                        // The holder cells of a pixel a few ahead are fetched while this one
                        // is marked: the plane is far larger than the caches.
                        if (c + kAhead < cols_) {
                            const float u = row[2 * (c + kAhead)], v = row[2 * (c + kAhead) + 1];
                            if (u >= 0 && v >= 0 && u < (float)mapW_ && v < (float)mapH_) {
                                const uint32_t *at = keys_ + (long)v * mapW_ + (long)u;
                                __builtin_prefetch(at, 1);
                                if ((long)v + 1 < mapH_) __builtin_prefetch(at + mapW_, 1);
                            }
                        }
                        if (!mark(g, r, c, false, cache)) mine.push_back((uint32_t)(r << 16 | c));
                    }
                }
            }
            if (mine.empty()) return;
            const std::lock_guard<std::mutex> hold(lock);
            large.insert(large.end(), mine.begin(), mine.end());
        });
    CentreCache cache;
    for (const uint32_t p : large) mark(g, p >> 16, p & 0xffff, true, cache);
    // A pixel across the map's own edge marks cells beyond it, which show no place: they
    // are left to the searches, which leave them empty.
    const ProjectionTransform inverse = TOINVPROJECT;
    edge_ = inverse && gryvane::reaches_beyond_edge(ox, oy, ox + (mapW - 1) * xUnit_, oy + (mapH - 1) * yUnit_);
    if (edge_) {
        auto unmark = [&](long first, long last) {
            for (long j = first; j < last; j++)
                for (long k = 0; k < mapW; k++) {
                    uint32_t &key = keys[j * mapW + k];
                    if (!key) continue;
                    const double x = ox + k * xUnit_, y = oy + j * yUnit_;
                    double lon = 0, lat = 0;
                    if (inverse(x, y, &lon, &lat) != 0 || gryvane::beyond_edge(x, y, lon, lat)) key = 0;
                }
        };
        if (threads && gryvane::transform_reentrant(inverse)) gryvane::parallel_rows(mapH, 16, unmark);
        else unmark(0, mapH);
    }
    filled_spans(keys, mapW, mapH, 0u, &rowHeld_);
    return true;
}

// Holders apply to a swath onto a map projection refined on its own lattice.
bool holders_apply(const SearchGrid &g) {
    const int code = paramsTO.code;
    return GEOMETRY.gridParams.code == -1 && !is_a_reprojection() && !refines_on_window() &&
           map_of_its_own(code) && TOPROJECT && TOINVPROJECT && searchable(g) &&
           g.offR == 0 && g.offC == 0;
}

uint16_t negated(int v) { return v == 0 ? 0 : (uint16_t)(65536 - v); }

bool settled_on_footprint(const SearchGrid &g, long *row, long *col, double lon, double lat);

// The searches of one entry at (lon, lat) over grid g, counted into counters (not found,
// near, wide); `corners` may be null. With `around` only the entry's pixel and the eight
// beside it are tried.
void refine_entry(const SearchGrid &g, CornerVectors *corners, int col, int row, double lon,
                  double lat, uint16_t *colEntry, uint16_t *rowEntry, int32_t counters[3],
                  bool around = false) {
    int r = row, c = col;
    Probe p(lon, lat, corners);
    const bool usable = searchable(g);
    int found = usable && near_search(g, &r, &c, p), how = 1;
    if (!found && !around) found = strip_search(g, &r, &c, p) || (usable && wide_search(g, &r, &c, p)), how = 2;
    if (found) {
        long sr = r - g.offR, sc = c - g.offC;
        nearer_across_scans(g, &sr, &sc, p);
        // A rim pixel's quadrilateral of the lattice, its outer corners continued in degrees,
        // strays from its footprint: there the footprint says.
        if (!settled_on_footprint(g, &sr, &sc, lon, lat)) found = 0;
        r = (int)(sr + g.offR), c = (int)(sc + g.offC);
    }
    counters[found ? how : 0]++;
    if (found) {
        *rowEntry = (uint16_t)r, *colEntry = (uint16_t)c;
    } else {
        *rowEntry = negated(row), *colEntry = negated(col);
    }
}

// Whether a position (degrees, continued as the swath's are) lies in the work box, the
// granule's box of every valid position; a longitude a turn away counts.
bool in_granule_box(double lon, double lat) {
    const double *w = TOWOMOD.workBox;
    if (!(lat >= w[2] && lat <= w[3])) return false;
    for (double turn : {0.0, 360.0, -360.0})
        if (lon + turn >= w[0] && lon + turn <= w[1]) return true;
    return false;
}

// The pixels' own centres of the grid, where the lattice was made from them: a footprint's
// corners are taken from them on the sphere, as the lattice's continued corners near a pole
// are not.
struct OwnCentres {
    const float *lat = nullptr, *lon = nullptr;
    long rows = 0, cols = 0;
};
OwnCentres own_centres(const SearchGrid &g) {
    const BilinearPixelState &b = BILINPIXEL;
    const bool live = b.centreLat && b.centreLon && (b.centreLat == ATMCOR.srcLat || b.centreLat == ATMCOR.fileLat);
    if (!live || g.lat != b.latitudes || g.offR != 0 || g.offC != 0 || b.rowsPerGeoRow != 1) return {};
    return {b.centreLat, b.centreLon, (long)b.geoRows - 1, (long)b.geoColumns - 1};
}

// Centre (i, j) as a vector, continued by whole steps past the columns and past the rows
// s0 .. s1 of its scan: a pixel's reach at an edge is half the step inward.
void continued_centre(const OwnCentres &k, long i, long j, long s0, long s1, double v[3]) {
    if (i < s0 || i > s1) {
        const long e = i < s0 ? s0 : s1, in = s1 > s0 ? (i < s0 ? s0 + 1 : s1 - 1) : e;
        double a[3], b[3];
        continued_centre(k, e, j, s0, s1, a), continued_centre(k, in, j, s0, s1, b);
        const double n = (double)(i < s0 ? s0 - i : i - s1);
        for (int m = 0; m < 3; m++) v[m] = a[m] + n * (a[m] - b[m]);
        return;
    }
    if (j < 0 || j >= k.cols) {
        const long e = j < 0 ? 0 : k.cols - 1, in = k.cols > 1 ? (j < 0 ? 1 : k.cols - 2) : e;
        double a[3], b[3];
        continued_centre(k, i, e, s0, s1, a), continued_centre(k, i, in, s0, s1, b);
        const double n = (double)(j < 0 ? -j : j - (k.cols - 1));
        for (int m = 0; m < 3; m++) v[m] = a[m] + n * (a[m] - b[m]);
        return;
    }
    unit_vector(k.lat[i * k.cols + j], k.lon[i * k.cols + j], v);
}

// The footprint of pixel (r, c) of the grid: the quadrilateral of its corners, each corner
// half the step to the neighbouring centres of its scan, and half the step inward at the
// granule's and the scan's edges. Without the pixels' own centres, the lattice's corners
// (continued half a step past the granule's edges); the last row of a scan then takes its
// lower corners its scan's row step past its upper ones, the first row its upper corners
// that step before its lower ones. Unit vectors, in order round the pixel; false beyond the
// lattice.
bool footprint_corners(const SearchGrid &g, long r, long c, double q[4][3]) {
    if (r < 0 || c < 0 || r + 1 >= g.rows || c + 1 >= g.cols) return false;
    const OwnCentres k = own_centres(g);
    const long scan = scan_rows();
    if (k.lat && r < k.rows && c < k.cols && scan > 0) {
        const long s0 = r / scan * scan, s1 = std::min(s0 + scan, k.rows) - 1;
        const long at[4][2] = {{r, c}, {r, c + 1}, {r + 1, c + 1}, {r + 1, c}};
        for (int n = 0; n < 4; n++) {
            double sum[3] = {0, 0, 0}, v[3];
            for (long di = -1; di <= 0; di++)
                for (long dj = -1; dj <= 0; dj++) {
                    continued_centre(k, at[n][0] + di, at[n][1] + dj, s0, s1, v);
                    for (int m = 0; m < 3; m++) sum[m] += v[m];
                }
            const double len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            if (!(len > 0)) return false;
            for (int m = 0; m < 3; m++) q[n][m] = sum[m] / len;
        }
        return true;
    }
    auto at = [&](long rr, long cc, double v[3]) { unit_vector(g.LA(rr, cc), g.LO(rr, cc), v); };
    // A scan's first and last rows reach half their scan's row step past its edge, also
    // where the next scan goes on without a jump but shifted sideways (the earth turns
    // under it): the lattice's corners between two scans lie halfway to the other one.
    const long R = r + g.offR;
    const bool first = R > 0 && scan_edge(R) < 0 && r + 2 < g.rows;
    const bool last = r >= 1 && (scanBreaks.at(r, c) || scan_edge(R) > 0);
    double up[2][3];
    at(r, c, up[0]), at(r, c + 1, up[1]);
    if (first) {
        double a[3], b[3], d[3], e[3];
        at(r + 1, c, a), at(r + 1, c + 1, b), at(r + 2, c, d), at(r + 2, c + 1, e);
        for (int m = 0; m < 3; m++) q[0][m] = 2 * a[m] - d[m], q[1][m] = 2 * b[m] - e[m];
    } else {
        for (int m = 0; m < 3; m++) q[0][m] = up[0][m], q[1][m] = up[1][m];
    }
    if (last) {
        double a[3], b[3];
        at(r - 1, c, a), at(r - 1, c + 1, b);
        for (int m = 0; m < 3; m++) q[2][m] = 2 * up[1][m] - b[m], q[3][m] = 2 * up[0][m] - a[m];
    } else {
        at(r + 1, c + 1, q[2]), at(r + 1, c, q[3]);
    }
    return true;
}

// Whether the position (degrees) lies in the footprint of pixel (r, c): on the inner side
// of each of its four edges (great circles), or on one within a thousandth of the pixel's
// size, so that a position on the edge two pixels share lies in both.
bool in_footprint(const SearchGrid &g, long r, long c, const double p[3]) {
    double q[4][3];
    return footprint_corners(g, r, c, q) && gryvane::quadrilateral_holds(q, p, 1e-3);
}

// The pixel whose footprint holds the position, looked for from (r, c): the pixel whose
// centre is nearest (across scans too), then the pixels round it; false, (r, c) unchanged,
// when the position lies in none of them: beyond the granule's footprint.
bool footprint_pixel(const SearchGrid &g, long *row, long *col, double lon, double lat) {
    long r = std::min<long>(std::max(*row, 0L), g.rows - 2), c = std::min<long>(std::max(*col, 0L), g.cols - 2);
    const long startR = r, startC = c;
    Probe probe(lon, lat, nullptr);
    for (int step = 0; step < 4; step++) {
        const long r0 = r, c0 = c;
        nearest_beside(g, &r, &c, probe);
        nearer_across_scans(g, &r, &c, probe);
        if (r == r0 && c == c0) break;
    }
    double p[3];
    unit_vector(lat, lon, p);
    // A position farther from the nearest pixel's corners of the lattice than three times that
    // pixel's extent lies in no footprint round it (most cells beyond the rim).
    {
        double a[3], b[3], d[3], e[3];
        unit_vector(g.LA(r, c), g.LO(r, c), a), unit_vector(g.LA(r + 1, c + 1), g.LO(r + 1, c + 1), d);
        unit_vector(g.LA(r, c + 1), g.LO(r, c + 1), b), unit_vector(g.LA(r + 1, c), g.LO(r + 1, c), e);
        const double size = std::max(chord(a, d), chord(b, e));
        if (std::min({chord(p, a), chord(p, b), chord(p, d), chord(p, e)}) > 3 * size) return false;
    }
    // Round the nearest one, then round the one it started from: where scans overlap, the
    // nearest centre may be the other scan's while the position lies in this one's pixel.
    // Two rows each way: beside a scan's last row the next row may be the other scan's.
    // Where scans overlap, an edge pixel of one scan may hold a position beside the other
    // scan's edge row, any row of that scan away from the nearest centre's. Only a position
    // whose nearest centre lies on its scan's first or last row lies where they overlap.
    // There the next scan stands sideways of this one by up to a pixel of 1 km (a few finer
    // ones), and the nearest centre's column may be that far from the holder's: the columns
    // beside are tried first, those farther off only when none of them holds it.
    const long R = r + g.offR, scan = scan_rows();
    const int in = scan_edge(R);
    // A 1 km scan stands sideways of the next by under a pixel: its columns beside suffice,
    // and the wider look would cost every position just beyond the swath's side rim.
    const long reach = in == 0 || BILINPIXEL.rowsPerGeoRow < 2 ? 1 : 1 + BILINPIXEL.rowsPerGeoRow;
    const long starts[2][2] = {{r, c}, {startR, startC}};
    const long s0 = in == 0 ? 0 : R / scan * scan - g.offR, from = in < 0 ? s0 - scan : s0 + scan;
    // Whether pixel (rr, cc) of another scan holds the position: one whose lattice corners
    // lie far from the position does not (the footprint strays from them by a fraction of
    // the pixel), which spares most positions beyond the rim the footprint's corners.
    auto other_scan_holds = [&](long rr, long cc) {
        if (cc < 0 || cc + 1 >= g.cols) return false;
        double a[3], d[3];
        unit_vector(g.LA(rr, cc), g.LO(rr, cc), a), unit_vector(g.LA(rr + 1, cc + 1), g.LO(rr + 1, cc + 1), d);
        if (std::min(chord(p, a), chord(p, d)) > 2 * chord(a, d) || !in_footprint(g, rr, cc, p)) return false;
        *row = rr, *col = cc;
        return true;
    };
    for (long near = 0, far = 1; near <= far; near = far + 1, far = reach) {
        // Column steps 0, -1, 1 first; then -2, 2, ... up to the reach.
        auto steps = [&](auto &&tried) {
            for (long d = near; d <= far; d++)
                if (d == 0 ? tried(0L) : (tried(-d) || tried(d))) return true;
            return false;
        };
        for (int k = 0; k < 2; k++) {
            if (k == 1 && startR == r && startC == c) break;
            for (long dr : {0L, -1L, 1L, -2L, 2L}) {
                const long rr = starts[k][0] + dr;
                if (steps([&](long dc) {
                        const long cc = starts[k][1] + dc;
                        if (!in_footprint(g, rr, cc, p)) return false;
                        *row = rr, *col = cc;
                        return true;
                    }))
                    return true;
            }
        }
        if (in == 0) {
            // Near the swath's edge, where scans grow along the track and overlap the most, the
            // edge row of the scan before or after reaches past the first rows of this one: a
            // position there may lie in it alone.
            if (scan <= 0) return false;
            const long first = R / scan * scan - g.offR;
            for (const long rr : {first - 1, first + scan})
                if (rr >= 0 && rr + 1 < g.rows && steps([&](long dc) { return other_scan_holds(rr, c + dc); }))
                    return true;
            return false;
        }
        for (long rr = std::max(0L, from); rr < std::min<long>(g.rows - 1, from + scan); rr++) {
            if (std::labs(rr - r) <= 2) continue;
            if (steps([&](long dc) { return other_scan_holds(rr, c + dc); })) return true;
        }
    }
    return false;
}

// Whether pixel (R, C) of the swath lies on its rim: its first or last row or column, its
// outer corners continued. A densified lattice reaches a point or two past the data's last
// row and column.
bool rim_pixel(long R, long C) {
    const BilinearPixelState &b = BILINPIXEL;
    const ReprojectionState &t = TOWOMOD;
    long rows = b.geoRows - 1L, cols = b.geoColumns - 1L;
    const long a = b.rowsPerGeoRow;
    if (a >= 2 && t.dataWidth > 0 && t.dataHeight > 0)
        rows = std::min<long>(rows, t.dataHeight), cols = std::min<long>(cols, t.dataWidth);
    if (R == 0 || C == 0 || R + 1 >= rows || C + 1 >= cols) return true;
    // The earth turns under a scan: the next one stands sideways of it by a pixel of 1 km,
    // a few finer ones, so at the swath's edge the notch between two scans reaches that
    // many columns in.
    return a >= 2 && scan_edge(R) != 0 && (C <= a || C + 1 + a >= cols);
}

// Whether pixel (r, c) of the grid lies on the lattice's rim.
bool on_rim(const SearchGrid &g, long r, long c) { return rim_pixel(r + g.offR, c + g.offC); }

// Whether the position lies in the footprint of pixel (r, c) of a swath, found by the
// lattice's quadrilaterals: at the granule's rim the pixel whose footprint holds it (moved
// there), none beyond it. Inside the rim the quadrilaterals are the footprints.
bool settled_on_footprint(const SearchGrid &g, long *row, long *col, double lon, double lat) {
    if (GEOMETRY.gridParams.code != -1 || is_a_reprojection() || !on_rim(g, *row, *col)) return true;
    double p[3];
    unit_vector(lat, lon, p);
    return in_footprint(g, *row, *col, p) || footprint_pixel(g, row, col, lon, lat);
}

}  // namespace

// Whether the map's position (x, y) lies beyond the map's own edge (a sinusoidal's corners,
// a Mercator past its seam): its inverse is a place (lon, lat, radians) that the map shows
// at another position. No quadrilateral holds such a cell; its place is looked for.
bool gryvane::beyond_edge(double x, double y, double lon, double lat) {
    // A UTM map shows every place once and has no such edge; far from its zone the series
    // of its two transforms part by more than half a cell.
    if (paramsTO.code == kUtm) return false;
    double X = 0, Y = 0;
    if (!TOPROJECT || TOPROJECT(lon, lat, &X, &Y) != 0) return false;
    // Where x repeats every turn (a Mercator), the place is shown at x in any turn of its
    // own: an image a whole turn wide has its first and last columns on the map's cut, the
    // same distance from its middle.
    const double turn = gryvane::map_x_turn(TOPROJECT, paramsTO.code);
    const double dx = turn > 0 ? std::remainder(X - x, turn) : X - x;
    const double ux = 0.5 / TOWOMOD.xScale, uy = 0.5 / TOWOMOD.yScale;
    return !(std::fabs(dx) <= ux && std::fabs(Y - y) <= uy);
}

namespace {

// Whether the border of the rectangle x0..x1, y0..y1 holds a position beyond the map's own
// edge for which `counts(lon, lat)` (degrees, continued as the swath's are) holds. The map
// shows a convex region (where x repeats, a turn of it), so the region beyond its edge
// reaches the border wherever there is one: a cell's step along it.
template <typename Counts>
bool border_beyond_edge(double x0, double y0, double x1, double y1, Counts counts) {
    const ProjectionTransform inverse = TOINVPROJECT;
    const double xs = TOWOMOD.xScale, ys = TOWOMOD.yScale;
    if (!inverse || !(xs > 0) || !(ys > 0) || !(x0 <= x1) || !(y0 <= y1)) return false;
    auto beyond = [&](double x, double y) {
        double lon = 0, lat = 0;
        if (inverse(x, y, &lon, &lat) != 0 || !gryvane::beyond_edge(x, y, lon, lat)) return false;
        lon /= PI180, lat /= PI180;
        gryvane::continue_position(&lon, &lat);
        return counts(lon, lat);
    };
    const long nx = std::min(1L << 16, (long)((x1 - x0) * xs) + 1), ny = std::min(1L << 16, (long)((y1 - y0) * ys) + 1);
    for (long k = 0; k <= nx; k++) {
        const double x = x0 + (x1 - x0) * k / nx;
        if (beyond(x, y0) || beyond(x, y1)) return true;
    }
    for (long j = 0; j <= ny; j++) {
        const double y = y0 + (y1 - y0) * j / ny;
        if (beyond(x0, y) || beyond(x1, y)) return true;
    }
    return false;
}

}  // namespace

bool gryvane::shows_granule_beyond_edge(double x0, double y0, double x1, double y1) {
    return border_beyond_edge(x0, y0, x1, y1, in_granule_box);
}

bool gryvane::reaches_beyond_edge(double x0, double y0, double x1, double y1) {
    return border_beyond_edge(x0, y0, x1, y1, [](double, double) { return true; });
}

namespace {

// refine_rows with the holders: a held cell takes its holder, the others are searched from
// their position's exact inverse. With `alone` the maps come unwritten (no lookup ran):
// every entry is written here, the search of a cell none holds starting from the holder of
// the nearest held cell. Where that holder lies on the swath's rim (with or without
// `alone`), the cell lies beyond the rim (every quadrilateral that could be placed has
// marked its cells): only the pixels around it are tried, the searches farther afield
// would find nothing, and a cell none of them holds stays empty rather than taking the rim
// pixel (no fringe round the swath).
void refine_held_rows(const SearchGrid &g, CornerVectors *corners, const PixelHolders &holders,
                      long first, long last, long mapW, uint16_t *refi, uint16_t *refj,
                      int32_t counters[3], bool alone) {
    const ProjectionTransform inverse = TOINVPROJECT;
    double ox = 0, oy = 0;
    gryvane::map_cell_position(0, 0, &ox, &oy);
    const double xs = TOWOMOD.xScale, ys = TOWOMOD.yScale, degrees = 1 / PI180;
    for (long j = first; j < last; j++) {
        // Maps written here alone are empty where no cell is held nearby.
        long kFirst = 0, kLast = mapW - 1;
        if (alone) {
            if (!holders.reach(j, &kFirst, &kLast)) kFirst = mapW, kLast = mapW - 1;
            uint16_t *ri = refi + j * mapW, *rj = refj + j * mapW;
            std::fill(ri, ri + kFirst, 65535), std::fill(rj, rj + kFirst, 65535);
            std::fill(ri + kLast + 1, ri + mapW, 65535), std::fill(rj + kLast + 1, rj + mapW, 65535);
        }
        for (long k = kFirst; k <= kLast; k++) {
            const long i = j * mapW + k;
            const long h = holders.at(i);
            // A cell the lookup left empty that a pixel holds takes it: beyond a user's box
            // the staging grid ends, the swath does not.
            if (!alone && refi[i] == 65535 && h < 0) continue;
            if (h >= 0) {
                long hr = h >> 16, hc = h & 0xffff;
                const bool curved = holders.curved(i), rimPixel = on_rim(g, hr, hc);
                double lon = 0, lat = 0;
                if ((curved || rimPixel) && inverse(ox + k / xs, oy + j / ys, &lon, &lat) == 0) {
                    lon *= degrees, lat *= degrees;
                    gryvane::continue_position(&lon, &lat);
                    Probe p(lon, lat, corners);
                    // Where the map bends, the cell takes, from its holder, the pixel whose
                    // centre is nearest on the sphere.
                    if (curved) nearest_beside(g, &hr, &hc, p);
                    // A rim pixel's quadrilateral in the map has straight sides: close to a pole
                    // they stray from its footprint's, beyond which no pixel reaches.
                    if (!settled_on_footprint(g, &hr, &hc, lon, lat)) {
                        refi[i] = refj[i] = 65535;
                        continue;
                    }
                }
                refi[i] = (uint16_t)(hr + g.offR), refj[i] = (uint16_t)(hc + g.offC);
                counters[1]++;
                continue;
            }
            const long near = holders.nearest_held(i);
            if (near < 0) {
                if (alone) {
                    refi[i] = refj[i] = 65535;
                    continue;
                }
                // The lookup found a place here that no pixel's quadrilateral in the map
                // holds (beyond the map's edge, or in pixels the map's seam tears apart): it
                // is searched for as without holders. A place no pixel holds is left empty
                // beyond the map's edge (beyond the swath's rim), and elsewhere beyond the
                // reach of the pixel the lookup gave it.
                double lon = 0, lat = 0;
                const double x = ox + k / xs, y = oy + j / ys;
                if (inverse(x, y, &lon, &lat) == 0) {
                    const bool beyond = gryvane::beyond_edge(x, y, lon, lat);
                    lon *= degrees, lat *= degrees;
                    gryvane::continue_position(&lon, &lat);
                    const int32_t missed = counters[0];
                    long r0 = refi[i] - g.offR, c0 = refj[i] - g.offC;
                    refine_entry(g, corners, refj[i], refi[i], lon, lat, &refj[i], &refi[i], counters);
                    if (counters[0] == missed) {
                        // Whichever pixel the lookup gave, the one whose centre is nearest.
                        long fr = refi[i] - g.offR, fc = refj[i] - g.offC;
                        Probe p(lon, lat, corners);
                        nearest_beside(g, &fr, &fc, p);
                        nearer_across_scans(g, &fr, &fc, p);
                        nearest_beside(g, &fr, &fc, p);
                        if (settled_on_footprint(g, &fr, &fc, lon, lat))
                            refi[i] = (uint16_t)(fr + g.offR), refj[i] = (uint16_t)(fc + g.offC);
                        else
                            refi[i] = refj[i] = 65535;
                    } else if (!beyond && footprint_pixel(g, &r0, &c0, lon, lat)) {
                        refi[i] = (uint16_t)(r0 + g.offR), refj[i] = (uint16_t)(c0 + g.offC);
                    } else {
                        refi[i] = refj[i] = 65535;
                    }
                    continue;
                }
                refi[i] = negated(refi[i]), refj[i] = negated(refj[i]);
                counters[0]++;
                continue;
            }
            // Beside the rim, with or without a lookup, the cell is searched from the rim
            // pixel and left empty when none of the pixels round it holds it.
            const long s = holders.at(near), sr = s >> 16, sc = s & 0xffff;
            const long m = holders.rim_margin();
            const bool rim = sr < m || sc < m || sr + m + 1 >= g.rows || sc + m + 1 >= g.cols;
            const uint16_t lookedR = refi[i], lookedC = refj[i];
            if (alone || rim) refi[i] = (uint16_t)(sr + g.offR), refj[i] = (uint16_t)(sc + g.offC);
            double lon = 0, lat = 0;
            if (inverse(ox + k / xs, oy + j / ys, &lon, &lat) != 0) continue;  // as it is
            // Beyond the map's own edge the cell shows no place: it stays empty, as the
            // staging lookup leaves it.
            if (holders.reaches_beyond_edge() && gryvane::beyond_edge(ox + k / xs, oy + j / ys, lon, lat)) {
                refi[i] = refj[i] = 65535;
                continue;
            }
            lon *= degrees, lat *= degrees;
            gryvane::continue_position(&lon, &lat);
            // Beyond the granule's box no pixel lies: the cell stays empty, as a staging
            // grid over that box would leave it.
            if (alone && !in_granule_box(lon, lat)) {
                refi[i] = refj[i] = 65535;
                continue;
            }
            int32_t missed = counters[0];
            refine_entry(g, corners, refj[i], refi[i], lon, lat, &refj[i], &refi[i], counters, rim);
            // On cells many pixels wide the nearest held cell's holder lies rows away from the
            // place (beyond a sinusoid's edge, where no quadrilateral holds a cell): the
            // pixels round the lookup's own entry are tried too.
            if (counters[0] != missed && rim && !alone && lookedR <= 32767 && lookedC <= 32767 &&
                (lookedR != sr + g.offR || lookedC != sc + g.offC)) {
                refi[i] = lookedR, refj[i] = lookedC;
                missed = counters[0];
                refine_entry(g, corners, lookedC, lookedR, lon, lat, &refj[i], &refi[i], counters, true);
            }
            bool found = counters[0] == missed;
            // Pixels that the map's own edge tears apart hold no cell: beside them the nearest
            // holder may lie on the rim while the cell lies inside the swath, in a pixel that
            // the search farther afield finds and that holds it exactly (the searches' tolerance
            // would take cells just beyond the rim).
            if (!found && rim && (holders.torn() || holders.reaches_beyond_edge())) {
                int fr = (int)(sr + g.offR), fc = (int)(sc + g.offC);
                Probe p(lon, lat, corners);
                if ((strip_search(g, &fr, &fc, p) || wide_search(g, &fr, &fc, p)) &&
                    g.cell(p, fr - g.offR, fc - g.offC, 0, false)) {
                    counters[0] = missed, counters[2]++;
                    refi[i] = (uint16_t)fr, refj[i] = (uint16_t)fc;
                    found = true;
                }
            }
            // No pixel found: the cell takes the pixel whose footprint holds it, and stays empty
            // beyond the granule's footprint.
            if (!found) {
                long fr = rim || alone ? sr : unflagged(refi[i]) - g.offR, fc = rim || alone ? sc : unflagged(refj[i]) - g.offC;
                if (!footprint_pixel(g, &fr, &fc, lon, lat)) {
                    refi[i] = refj[i] = 65535;
                } else {
                    refi[i] = (uint16_t)(fr + g.offR), refj[i] = (uint16_t)(fc + g.offC);
                }
                continue;
            }
            // The holder the cell started from and the search's tolerant tests may name a
            // neighbour of the pixel whose centre is nearest.
            long fr = (long)refi[i] - g.offR, fc = (long)refj[i] - g.offC;
            Probe p(lon, lat, corners);
            nearest_beside(g, &fr, &fc, p);
            if (settled_on_footprint(g, &fr, &fc, lon, lat))
                refi[i] = (uint16_t)(fr + g.offR), refj[i] = (uint16_t)(fc + g.offC);
            else
                refi[i] = refj[i] = 65535;
        }
    }
}

// The refinement of the map rows [first, last) at their output positions, whose inverses
// the lookup's rows take too. An entry whose position has no inverse stays as it is.
void refine_rows(const SearchGrid &g, CornerVectors *corners, long first, long last, long mapW,
                 uint16_t *refi, uint16_t *refj, int32_t counters[3],
                 const PixelHolders *holders = nullptr, bool alone = false) {
    const int code = paramsTO.code;
    const bool projected = code != 28 && code != 30;
    const ProjectionTransform inverse = TOINVPROJECT;
    if (projected && !inverse) return;
    if (holders) {
        refine_held_rows(g, corners, *holders, first, last, mapW, refi, refj, counters, alone);
        return;
    }
    std::vector<double> rawLon, rawLat;
    std::vector<uint8_t> status;
    double ox = 0, oy = 0;
    gryvane::map_cell_position(0, 0, &ox, &oy);
    gryvane::OutputInverses inverses(inverse, ox, TOWOMOD.xScale, oy, TOWOMOD.yScale, projected ? mapW : 0);
    if (projected) rawLon.resize(mapW), rawLat.resize(mapW), status.resize(mapW);
    const double degrees = 1 / PI180;
    for (long j = first; j < last; j++) {
        const uint16_t *row = refi + j * mapW;
        // A row outside the swath needs no positions.
        if (std::all_of(row, row + mapW, [](uint16_t v) { return v == 65535; })) continue;
        if (projected) inverses.row(j, rawLon.data(), rawLat.data(), status.data());
        for (long k = 0; k < mapW; k++) {
            const long i = j * mapW + k;
            if (refi[i] == 65535) continue;
            double lon, lat;
            if (projected) {
                if (status[k]) continue;
                lon = rawLon[k] * degrees, lat = rawLat[k] * degrees;
            } else {
                gryvane::map_cell_position(j, k, &lon, &lat);
            }
            if (code != 30) gryvane::continue_position(&lon, &lat);
            const int32_t missed = counters[0];
            const long r0 = unflagged(refi[i]), c0 = unflagged(refj[i]);
            refine_entry(g, corners, refj[i], refi[i], lon, lat, &refj[i], &refi[i], counters);
            // No search placed it: the cell takes the pixel whose footprint holds it, from the
            // nearest one, and beyond the granule's footprint stays empty.
            if (counters[0] != missed) {
                long r = r0 - g.offR, c = c0 - g.offC;
                if (footprint_pixel(g, &r, &c, lon, lat))
                    refi[i] = (uint16_t)(r + g.offR), refj[i] = (uint16_t)(c + g.offC);
                else
                    refi[i] = refj[i] = 65535;
            }
        }
    }
}

// The refinement over the whole maps on worker threads; false (nothing done) when the
// output transform may not run on threads.
bool refine_parallel(long mapW, long mapH, uint16_t *refi, uint16_t *refj,
                     const PixelHolders *holders, bool alone) {
    BilinearPixelState &b = BILINPIXEL;
    if (!refines_on_window() && !b.latitudes) return true;
    const int code = paramsTO.code;
    if (code != 28 && code != 30 && !gryvane::transform_reentrant(TOINVPROJECT)) return false;
    std::atomic<int32_t> totals[3] = {{0}, {0}, {0}};
    const SearchGrid g = search_grid();
    // Corner vectors, one set per worker at a time, kept from block to block.
    std::mutex spareLock;
    std::vector<std::unique_ptr<CornerVectors>> spare;
    gryvane::parallel_blocks(mapH, 16, [&](long first, long last) {
        std::unique_ptr<CornerVectors> corners;
        {
            const std::lock_guard<std::mutex> hold(spareLock);
            if (!spare.empty()) corners = std::move(spare.back()), spare.pop_back();
        }
        // With holders only the few cells none holds are searched: no vectors to keep.
        if (!corners && !holders) corners.reset(new CornerVectors());
        int32_t counters[3] = {0, 0, 0};
        refine_rows(g, corners.get(), first, last, mapW, refi, refj, counters, holders, alone);
        for (int n = 0; n < 3; n++) totals[n] += counters[n];
        if (!corners) return;
        const std::lock_guard<std::mutex> hold(spareLock);
        spare.push_back(std::move(corners));
    });
    for (int n = 0; n < 3; n++) b.refineCounters[n] += totals[n];
    return true;
}

// Bytes of each block of the window in BILINPIXEL.
size_t windowBytes = 0;

void free_window() {
    BilinearPixelState &b = BILINPIXEL;
    std::free(b.windowLat);
    std::free(b.windowLon);
    b.windowLat = b.windowLon = nullptr;
    windowBytes = 0;
}

// The last build's window blocks, taken out of BILINPIXEL when the next build starts: a
// window of the same size or smaller goes into them again, without faulting fresh pages
// in; they are freed when the build does not take them.
class SpareWindow {
public:
    explicit SpareWindow(bool detach) {
        if (!detach) return;
        BilinearPixelState &b = BILINPIXEL;
        if (b.windowLat && b.windowLon) lat_ = b.windowLat, lon_ = b.windowLon, bytes_ = windowBytes;
        else free_window();
        b.windowLat = b.windowLon = nullptr;
        windowBytes = 0;
    }
    ~SpareWindow() {
        std::free(lat_);
        std::free(lon_);
    }
    SpareWindow(const SpareWindow &) = delete;
    SpareWindow &operator=(const SpareWindow &) = delete;
    // Two blocks of `bytes` into the window: the spare ones when they are large enough.
    bool take(size_t bytes) {
        BilinearPixelState &b = BILINPIXEL;
        if (lat_ && bytes_ >= bytes) {
            b.windowLat = lat_, b.windowLon = lon_, windowBytes = bytes_;
            lat_ = lon_ = nullptr;
            return true;
        }
        std::free(lat_);
        std::free(lon_);
        lat_ = lon_ = nullptr;
        b.windowLat = (float *)gryvane::large_block(bytes);
        b.windowLon = b.windowLat ? (float *)gryvane::large_block(bytes) : nullptr;
        if (!b.windowLat || !b.windowLon) return false;
        windowBytes = bytes;
        return true;
    }

private:
    float *lat_ = nullptr, *lon_ = nullptr;
    size_t bytes_ = 0;
};

bool read_window(const char *name, float *out, long rows, long cols, long first, long firstCol,
                 long W) {
    const int fd = name ? open(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    std::atomic<bool> ok{fd >= 0};
    // Rows read side by side: one system call each, mostly from the page cache.
    if (ok)
        gryvane::parallel_rows(rows, 64, [&](long a, long b) {
            for (long i = a; ok && i < b; i++) {
                const size_t bytes = sizeof(float) * (size_t)cols;
                const off_t at = (off_t)(((first + i) * W + firstCol) * (long)sizeof(float));
                if (!gryvane::pread_fully(fd, out + i * cols, bytes, at)) ok = false;
            }
        });
    if (fd >= 0) close(fd);
    if (!ok) gryvane::report_tmp_failure(name);
    return ok;
}

// Latitudes and longitudes of every pixel of a projected input grid.
bool compute_grid_arrays() {
    BilinearPixelState &b = BILINPIXEL;
    const GranuleGeometry &g = GEOMETRY;
    const long H = TOWOMOD.dataHeight, W = TOWOMOD.dataWidth;
    if (H < 1 || W < 1 || !g.gridInverse) return false;
    float *la = (float *)std::malloc(sizeof(float) * (size_t)(H * W));
    float *lo = la ? (float *)std::malloc(sizeof(float) * (size_t)(H * W)) : nullptr;
    if (!la || !lo) {
        std::free(la);
        return false;
    }
    for (long r = 0; r < H; r++)
        for (long c = 0; c < W; c++) {
            double lon = 0, lat = 0;
            const double x = g.gridXMin + c * g.gridXPixel, y = g.gridYMax - r * g.gridYPixel;
            char name[64];
            std::memcpy(name, g.gridName, sizeof name);
            if (g.gridInverse(x, y, &lon, &lat, 1, name) == 0) {
                la[r * W + c] = (float)(lat / PI180);
                lo[r * W + c] = (float)(lon / PI180);
            } else {
                la[r * W + c] = lo[r * W + c] = 0;
            }
        }
    b.owned = 1;
    b.rowsPerGeoRow = 0;
    b.geoRows = (int32_t)H, b.geoColumns = (int32_t)W;
    b.latitudes = la, b.longitudes = lo;
    b.centreLat = b.centreLon = nullptr;
    return true;
}

}  // namespace

void clear_BILINPIXEL() {
    BilinearPixelState &b = BILINPIXEL;
    b.active = 0;
    if (b.owned && b.latitudes) {
        b.owned = 0;
        std::free(b.latitudes);
        std::free(b.longitudes);
    }
    b.latitudes = b.longitudes = nullptr;
    b.centreLat = b.centreLon = nullptr;
    free_window();
    std::free(b.jumpMask);
    b.jumpMask = nullptr;
    gryvane::release_bilinear_corners();
}

int is_250m(int type) { return (type == 1 || type == 2 || type == 4 || type == 7) ? 1 : 0; }

int refines_on_window() {
    return is_250m(ATMCOR.productType) && BILINPIXEL.rowsPerGeoRow >= 2 ? 1 : 0;
}

namespace {

// The window of source rows and columns around what the maps' entries name, set into
// BILINPIXEL (its rows and columns returned); false when the entries name none.
bool set_entry_window(const uint16_t *refi, const uint16_t *refj, long cells, long *rowsOut,
                      long *colsOut) {
    BilinearPixelState &b = BILINPIXEL;
    long minRow = 999999, maxRow = 0, minCol = 999999, maxCol = 0;
    gryvane::map_entry_bounds(refi, refj, cells, &minRow, &maxRow, &minCol, &maxCol);
    maxRow = std::max(maxRow, 0L), maxCol = std::max(maxCol, 0L);
    if (maxRow == 0 || maxCol == 0) return false;
    long fr = minRow - 12, lr = maxRow + 12, fc = minCol - 10, lc = maxCol + 10;
    if (fr > lr) std::swap(fr, lr);
    if (fc > lc) std::swap(fc, lc);
    // The cells of the window name data pixels only: a densified lattice reaches a point or
    // two past the data's last row and column.
    long H = b.geoRows, W = b.geoColumns;
    const ReprojectionState &t = TOWOMOD;
    if (refines_on_window() && t.dataWidth > 0 && t.dataHeight > 0)
        H = std::min<long>(H, t.dataHeight + 1L), W = std::min<long>(W, t.dataWidth + 1L);
    fr = std::max(fr, 0L), lr = std::min(lr, H), fc = std::max(fc, 0L), lc = std::min(lc, W);
    long rows = lr - fr, cols = lc - fc;
    if (rows <= 0) rows = 2;
    if (cols <= 0) cols = 2;
    b.winFirstRow = (int32_t)fr, b.winLastRow = (int32_t)lr;
    b.winFirstCol = (int32_t)fc, b.winLastCol = (int32_t)lc;
    b.winRows = (int32_t)rows, b.winColumns = (int32_t)cols;
    b.rowLimit = (int32_t)rows, b.colLimit = (int32_t)cols;
    *rowsOut = rows, *colsOut = cols;
    return true;
}

// The end of a refinement: the scan-break mask goes, the bilinear state stays only for a
// bilinear resampling.
void finish_refinement(const uint16_t *refi, const uint16_t *refj, long mapW, long mapH) {
    BilinearPixelState &b = BILINPIXEL;
    std::free(b.jumpMask);
    b.jumpMask = nullptr;
    if (!b.bilinear) clear_BILINPIXEL();
    else if (gryvane::swath_fast()) gryvane::prepare_bilinear_corners(refi, refj, mapW, mapH);
}

struct ReleaseBreaks {
    ~ReleaseBreaks() { scanBreaks = ScanBreaks(); }
};

// Grids onto cells much coarser than their pixels keep the fill's entries unrefined, but
// for cells on a pixel of the rim: the fill writes a rim pixel (its corners continued,
// or a scan's last row reaching back across the next scan) over cells beyond its
// footprint. Such a cell takes the pixel whose footprint holds it, and stays empty
// beyond the granule's footprint.
void rim_entries(const SearchGrid &g, long mapW, long mapH, uint16_t *refi, uint16_t *refj) {
    const int code = paramsTO.code;
    const bool projected = code != 28;
    const ProjectionTransform inverse = TOINVPROJECT;
    if (!searchable(g) || code == 30 || (projected && !inverse)) return;
    double ox = 0, oy = 0;
    gryvane::map_cell_position(0, 0, &ox, &oy);
    const double xs = TOWOMOD.xScale, ys = TOWOMOD.yScale, degrees = 1 / PI180;
    auto rows = [&](long first, long last) {
        for (long j = first; j < last; j++)
            for (long k = 0; k < mapW; k++) {
                const long i = j * mapW + k;
                const long R = refi[i], C = refj[i];
                if (R > 32767 || C > 32767) continue;  // empty, or flagged
                if (!rim_pixel(R, C)) continue;
                long r = R - g.offR, c = C - g.offC;
                if (r < 0 || c < 0 || r + 1 >= g.rows || c + 1 >= g.cols) continue;
                double lon = 0, lat = 0;
                if (!projected) {
                    gryvane::map_cell_position(j, k, &lon, &lat);
                } else {
                    if (inverse(ox + k / xs, oy + j / ys, &lon, &lat) != 0) continue;
                    lon *= degrees, lat *= degrees;
                }
                gryvane::continue_position(&lon, &lat);
                double p[3];
                unit_vector(lat, lon, p);
                if (in_footprint(g, r, c, p)) continue;
                if (footprint_pixel(g, &r, &c, lon, lat)) {
                    refi[i] = (uint16_t)(r + g.offR), refj[i] = (uint16_t)(c + g.offC);
                } else {
                    refi[i] = refj[i] = 65535;
                }
            }
    };
    // Each cell is settled on its own: on worker threads where the inverse may run there.
    if (gryvane::swath_fast() && (!projected || gryvane::transform_reentrant(inverse)))
        gryvane::parallel_blocks(mapH, 16, rows);
    else
        rows(0, mapH);
}

// Rounds of growth across the rim at most: each one reaches a cell further.
constexpr int kRimRounds = 64;

// Cells beside the filled ones that the staging lookup left empty. A staging cell many
// pixels wide holds the pixel at its own centre: where the swath's rim crosses it askew,
// a map cell inside the swath meets a staging cell whose centre lies beyond the rim. Each
// such cell is searched from a filled neighbour's pixel and takes the pixel whose
// quadrilateral holds its position; the cells filled so offer their empty neighbours in
// the next round, until no search finds a pixel (the rim). A cell beyond the map's own
// edge shows no place and stays empty. Each round reads the maps as the last one left
// them, so that the threads change no map. With holders the same search takes the cells
// by a pole whose holders the map's bend hid (a sinusoid's cap, where a cell spans a
// quarter turn and a pixel's quadrilateral in the map is no straight-sided shape).
// `footprints`: the maps hold every cell some pixel's quadrilateral holds, and only the
// footprints are looked at (an edge pixel's footprint reaches past its quadrilateral).
// `reach`: how far from a filled cell the first round looks, in cells: where the cells are
// much coarser than the pixels, the granule's rim may cross a cell whose centre its
// footprint holds while every cell beside it lies beyond (a sliver of the swath by a map's
// cut), and the staging cell of that centre lies beyond the rim.
void grow_across_rim(const SearchGrid &g, long mapW, long mapH, uint16_t *refi, uint16_t *refj,
                     bool footprints = false, long reach = 1) {
    const ProjectionTransform inverse = TOINVPROJECT;
    const bool linear = paramsTO.code == 28;
    if (!searchable(g) || (!inverse && !linear)) return;
    double ox = 0, oy = 0;
    gryvane::map_cell_position(0, 0, &ox, &oy);
    const double xs = TOWOMOD.xScale, ys = TOWOMOD.yScale, degrees = 1 / PI180;
    const bool edge = !linear && gryvane::reaches_beyond_edge(ox, oy, ox + (mapW - 1) / xs, oy + (mapH - 1) / ys);
    static const int dj[8] = {-1, 1, 0, 0, -1, -1, 1, 1}, dk[8] = {0, 0, -1, 1, -1, 1, -1, 1};
    // The place (degrees) of map position (x, y); false beyond the map's edge.
    auto place = [&](double x, double y, double *lon, double *lat) {
        if (inverse(x, y, lon, lat) != 0 || (edge && gryvane::beyond_edge(x, y, *lon, *lat))) return false;
        *lon *= degrees, *lat *= degrees;
        return true;
    };
    // The first filled neighbour of cell i, sides before corners, then the nearest filled
    // cell within `reach`, or -1.
    auto start_of = [&](long i) {
        const long j = i / mapW, k = i % mapW;
        for (int n = 0; n < 8; n++) {
            const long y = j + dj[n], x = k + dk[n];
            if (y >= 0 && x >= 0 && y < mapH && x < mapW && refi[y * mapW + x] != 65535) return y * mapW + x;
        }
        long best = -1, nearest = LONG_MAX;
        for (long y = std::max(0L, j - reach); reach > 1 && y <= std::min(mapH - 1, j + reach); y++)
            for (long x = std::max(0L, k - reach); x <= std::min(mapW - 1, k + reach); x++) {
                const long d = (y - j) * (y - j) + (x - k) * (x - k);
                if (refi[y * mapW + x] != 65535 && d < nearest) nearest = d, best = y * mapW + x;
            }
        return best;
    };
    // The first and last filled column of each row (-1: none): only the cells within one of
    // them, in a row beside one, can lie beside a filled cell.
    std::vector<long> held;
    filled_spans(refi, mapW, mapH, (uint16_t)65535, &held);
    std::vector<long> frontier;
    for (long j = 0; j < mapH; j++) {
        long k0 = mapW, k1 = -1;
        for (long y = std::max(0L, j - reach); y <= std::min(mapH - 1, j + reach); y++)
            if (held[2 * (size_t)y] >= 0)
                k0 = std::min(k0, held[2 * (size_t)y] - reach), k1 = std::max(k1, held[2 * (size_t)y + 1] + reach);
        for (long k = std::max(0L, k0); k <= std::min(mapW - 1, k1); k++) {
            const long i = j * mapW + k;
            if (refi[i] == 65535 && start_of(i) >= 0) frontier.push_back(i);
        }
    }
    // The cells offered once, in a search or waiting for one, are not offered again.
    std::unordered_set<long> offered(frontier.begin(), frontier.end());
    // Across the map's cut (half a turn from its centre) a cell's neighbour lies at the
    // row's other end: the footprint of a granule's edge pixel just beyond the cut may hold
    // the centre of the cell just before it, beside none of the granule's filled cells.
    // The outermost filled cells of a row by the cut offer the cell that holds the cut's
    // other side at their latitude, searched from their pixel.
    std::unordered_map<long, long> across;
    auto offer_across = [&](long i, long from) {
        if (refi[i] != 65535 || !offered.insert(i).second) return;
        frontier.push_back(i);
        across[i] = from;
    };
    // A cut lies on the map's edge: a rectangle inside the edge has none.
    if (edge && TOPROJECT) {
        const double cut = paramsTO.centreLon + 180, turn = gryvane::map_x_turn(TOPROJECT, paramsTO.code);
        for (long j = 0; j < mapH; j++) {
            if (held[2 * (size_t)j] < 0) continue;
            for (const long k : {held[2 * (size_t)j], held[2 * (size_t)j + 1]}) {
                const double x = ox + k / xs, y = oy + j / ys;
                double lon = 0, lat = 0, side = 0, sideLat = 0, span = 0;
                if (!place(x, y, &lon, &lat)) continue;
                for (const double h : {-0.5, 0.5})
                    if (place(x + h / xs, y, &side, &sideLat))
                        span = std::max(span, std::fabs(std::remainder(side - lon, 360.0)));
                const double d = std::remainder(lon - cut, 360.0);
                if (!(span > 0) || std::fabs(d) > 2 * span) continue;
                double X = 0, Y = 0;
                const double other = cut + (d > 0 ? -1e-7 : 1e-7);
                if (TOPROJECT(other * PI180, lat * PI180, &X, &Y) != 0) continue;
                if (turn > 0) gryvane::x_toward(&X, &X, ox, ox + (mapW - 1) / xs, turn);
                const long kk = std::lround((X - ox) * xs), jj = std::lround((Y - oy) * ys);
                if (kk < 0 || jj < 0 || kk >= mapW || jj >= mapH) continue;
                offer_across(jj * mapW + kk, j * mapW + k);
            }
        }
    }
    const bool threads = gryvane::swath_fast() && (linear || (gryvane::transform_reentrant(inverse) &&
                                                              (!edge || gryvane::transform_reentrant(TOPROJECT))));
    std::vector<uint32_t> found;
    for (int round = 0; round < kRimRounds && !frontier.empty(); round++) {
        found.assign(frontier.size(), ~0u);
        auto search = [&](long first, long last) {
            int32_t counters[3] = {0, 0, 0};
            for (long n = first; n < last; n++) {
                const long i = frontier[(size_t)n];
                long s = start_of(i);
                if (s < 0) {
                    const auto a = across.find(i);
                    if (a == across.end()) continue;
                    s = a->second;
                }
                double lon = 0, lat = 0;
                if (linear) {
                    gryvane::map_cell_position(i / mapW, i % mapW, &lon, &lat);
                } else if (!place(ox + (i % mapW) / xs, oy + (i / mapW) / ys, &lon, &lat)) {
                    continue;
                }
                gryvane::continue_position(&lon, &lat);
                uint16_t r = 0, c = 0;
                const int32_t missed = counters[0];
                long fr = unflagged(refi[s]) - g.offR, fc = unflagged(refj[s]) - g.offC;
                if (footprints) {
                    if (footprint_pixel(g, &fr, &fc, lon, lat))
                        found[(size_t)n] = (uint32_t)(fr + g.offR) << 16 | (uint32_t)(fc + g.offC);
                    continue;
                }
                refine_entry(g, nullptr, (int)unflagged(refj[s]), (int)unflagged(refi[s]), lon, lat, &c, &r, counters);
                // Where no pixel's quadrilateral of the lattice holds it (its continued corners
                // close to a pole), the pixel whose footprint does.
                if (counters[0] == missed) found[(size_t)n] = (uint32_t)r << 16 | c;
                else if (footprint_pixel(g, &fr, &fc, lon, lat))
                    found[(size_t)n] = (uint32_t)(fr + g.offR) << 16 | (uint32_t)(fc + g.offC);
                // Cells much coarser than the pixels: the filled neighbours' pixels may lie
                // scores of rows apart (by a pole), each of them far from this cell's.
                for (int m = 0; reach > 1 && found[(size_t)n] == ~0u && m < 8; m++) {
                    const long y = i / mapW + dj[m], x = i % mapW + dk[m], o = y * mapW + x;
                    if (y < 0 || x < 0 || y >= mapH || x >= mapW || o == s || refi[o] == 65535) continue;
                    long orow = unflagged(refi[o]) - g.offR, ocol = unflagged(refj[o]) - g.offC;
                    if (footprint_pixel(g, &orow, &ocol, lon, lat))
                        found[(size_t)n] = (uint32_t)(orow + g.offR) << 16 | (uint32_t)(ocol + g.offC);
                }
            }
        };
        const long n = (long)frontier.size();
        if (threads) gryvane::parallel_blocks(n, 64, search);
        else search(0, n);
        std::vector<long> next;
        for (size_t f = 0; f < frontier.size(); f++) {
            // Where the cells are much coarser than the pixels, a cell searched in vain from
            // one neighbour's pixel is searched again from a neighbour filled later.
            if (found[f] == ~0u) {
                if (reach > 1) offered.erase(frontier[f]);
                continue;
            }
            const long i = frontier[f];
            refi[i] = (uint16_t)(found[f] >> 16), refj[i] = (uint16_t)(found[f] & 0xffff);
        }
        for (size_t f = 0; f < frontier.size(); f++) {
            if (found[f] == ~0u) continue;
            const long j = frontier[f] / mapW, k = frontier[f] % mapW;
            for (int m = 0; m < 8; m++) {
                const long y = j + dj[m], x = k + dk[m], i = y * mapW + x;
                if (y < 0 || x < 0 || y >= mapH || x >= mapW || refi[i] != 65535 || !offered.insert(i).second) continue;
                next.push_back(i);
            }
        }
        frontier.swap(next);
    }
}

// The refinement of every row of the maps, on worker threads where it may run there.
void refine_all_rows(const SearchGrid &g, long mapW, long mapH, uint16_t *refi, uint16_t *refj,
                     const PixelHolders *holders, bool alone) {
    BilinearPixelState &b = BILINPIXEL;
    if (!(gryvane::swath_fast() && refine_parallel(mapW, mapH, refi, refj, holders, alone)) &&
        (refines_on_window() || b.latitudes))
        refine_rows(g, nullptr, 0, mapH, mapW, refi, refj, b.refineCounters, holders, alone);
}

}  // namespace

int ADJUST_ACCURACY(int mapW, int mapH, uint16_t *refi, uint16_t *refj) {
    BilinearPixelState &b = BILINPIXEL;
    b.active = 0;
    gryvane::release_bilinear_corners();
    const bool grid = is_a_reprojection() && !b.latitudes;
    SpareWindow spare(!grid);
    // Grid arrays that cannot be had leave the maps unrefined.
    if (grid && !compute_grid_arrays()) return 0;
    if (!refi || !refj || mapW < 1 || mapH < 1) return 0;
    long rows = 0, cols = 0;
    if (!set_entry_window(refi, refj, (long)mapW * mapH, &rows, &cols)) return 0;
    const long H = b.geoRows, W = b.geoColumns;
    const long fr = b.winFirstRow, fc = b.winFirstCol;
    if (refines_on_window()) {
        const size_t bytes = sizeof(float) * (size_t)(rows * cols);
        if (!spare.take(bytes)) {
            free_window();
            if (b.bilinear) hdf_message("No memory space for pixel interpolation!!");
            return 0;
        }
        // A window reaching past the files is not read: the maps stay unrefined.
        if (fr + rows > H || fc + cols > W ||
            !read_window(MISCFILES.curLatFile, b.windowLat, rows, cols, fr, fc, W) ||
            !read_window(MISCFILES.curLonFile, b.windowLon, rows, cols, fr, fc, W)) {
            free_window();
            return 0;
        }
    } else {
        if (b.rowsPerGeoRow > 1) {
            clear_BILINPIXEL();
            return 0;
        }
        if (!b.latitudes || !b.longitudes || H < 2 || W < 2) return 0;
    }
    if (!compute_bjmp250m()) return 0;
    build_scan_breaks(search_grid());
    ReleaseBreaks releaseBreaks;
    const double rc = (double)cols / mapW, rr = (double)rows / mapH;
    b.active = 1;
    // A swath's cells much coarser than its pixels are refined too: the fill's entry is the last pixel
    // whose box covered the staging cell, a pixel or more from the one nearest the cell's
    // centre (and where the map is sheared, far from its centre, a cell spans many pixels one
    // way and few the other). Holders serve finer cells only: pixels much smaller than the
    // cells mark few of them, and a pass over every pixel would cost more than the searches.
    PixelHolders holders;
    const SearchGrid g = search_grid();
    const bool fine = rc < 4 && rr < 4;
    if (grid && !fine) {
        rim_entries(g, mapW, mapH, refi, refj);
    } else {
        const bool held = fine && holders_apply(g) && holders.build(g, mapW, mapH);
        refine_all_rows(g, mapW, mapH, refi, refj, held ? &holders : nullptr, false);
        // The cells a staging lookup left empty inside the rim are searched.
        if (!grid && (map_of_its_own(paramsTO.code) || paramsTO.code == 28))
            grow_across_rim(g, mapW, mapH, refi, refj, false, fine ? 1 : 2);
    }
    finish_refinement(refi, refj, mapW, mapH);
    return 0;
}

bool gryvane::maps_from_holders(int mapW, int mapH, uint16_t *refi, uint16_t *refj) {
    BilinearPixelState &b = BILINPIXEL;
    if (!refi || !refj || mapW < 1 || mapH < 1 || is_a_reprojection() || refines_on_window() ||
        b.rowsPerGeoRow > 1 || !b.latitudes || !b.longitudes || b.geoRows < 2 || b.geoColumns < 2)
        return false;
    // Output cells much coarser than the pixels are not refined at all.
    if ((double)b.geoColumns / mapW >= 4 || (double)b.geoRows / mapH >= 4) return false;
    if (!holders_apply(search_grid())) return false;
    double ox = 0, oy = 0;
    gryvane::map_cell_position(0, 0, &ox, &oy);
    if (gryvane::shows_granule_beyond_edge(ox, oy, ox + (mapW - 1) / TOWOMOD.xScale, oy + (mapH - 1) / TOWOMOD.yScale))
        return false;
    b.active = 0;
    gryvane::release_bilinear_corners();
    free_window();
    if (!compute_bjmp250m()) return false;
    build_scan_breaks(search_grid());
    ReleaseBreaks releaseBreaks;
    PixelHolders holders;
    const SearchGrid g = search_grid();
    if (!holders.build(g, mapW, mapH)) {
        std::free(b.jumpMask);
        b.jumpMask = nullptr;
        return false;
    }
    refine_all_rows(g, mapW, mapH, refi, refj, &holders, true);
    grow_across_rim(g, mapW, mapH, refi, refj, true);
    long rows = 0, cols = 0;
    if (set_entry_window(refi, refj, (long)mapW * mapH, &rows, &cols)) b.active = 1;
    finish_refinement(refi, refj, mapW, mapH);
    return true;
}

void triadjust(int col, int row, double x, double y, uint16_t *colEntry, uint16_t *rowEntry) {
    BilinearPixelState &b = BILINPIXEL;
    if (!refines_on_window() && !b.latitudes) return;
    double lon = x, lat = y;
    const int code = paramsTO.code;
    if (code == 28) {
        adjust_LONGITADJUST(&lon, &lat);
    } else if (code != 30) {
        // An output position without an inverse keeps its entry as it is.
        if (!TOINVPROJECT || TOINVPROJECT(x, y, &lon, &lat) != 0) return;
        lon /= PI180, lat /= PI180;
        adjust_LONGITADJUST(&lon, &lat);
    }
    refine_entry(search_grid(), nullptr, col, row, lon, lat, colEntry, rowEntry, b.refineCounters);
}

int check_latbox(int *row, int *col, int radius, double lon, double lat) {
    const SearchGrid g = search_grid();
    if (!searchable(g)) return 0;
    Probe p(lon, lat, nullptr);
    return radius == 0 ? near_search(g, row, col, p) : wide_search(g, row, col, p);
}

int check_quadriA(double lon, double lat, int r0, int r1, int c0, int c1) {
    const SearchGrid g = search_grid();
    if (!g.lat || !g.lon) return 0;
    return is_quadri(lon, lat, g.LA(r0, c0), g.LA(r0, c1), g.LA(r1, c1), g.LA(r1, c0),
                     g.LO(r0, c0), g.LO(r0, c1), g.LO(r1, c1), g.LO(r1, c0));
}

int is_quadri2(double x, double y, double cy1, double cy2, double cy3, double cy4, double cx1,
               double cx2, double cx3, double cx4, double tol) {
    const double cx[4] = {cx1, cx2, cx3, cx4}, cy[4] = {cy1, cy2, cy3, cy4};
    return gryvane::quadrilateral_test(x, y, cy, cx, 0.005, tol);
}

void gryvane::map_cell_position(long row, long col, double *x, double *y) {
    if (paramsTO.code == 28) {
        const IndexMapGrid &g = INDEXCOMP;
        *x = g.lonMin + col * g.lonCell;
        *y = g.latMin + row * g.latCell;
        // The last row lies on the box's northern edge, give or take a rounding: a box up to
        // 90 would otherwise put it a last bit past the pole, which reads as a latitude
        // continued into the other hemisphere.
        if (*y > g.latMax && *y - g.latMax <= 1e-6 * g.latCell) *y = g.latMax;
    } else {
        const ReprojectionState &t = TOWOMOD;
        *x = t.extents[6] + col / t.xScale;
        *y = t.extents[4] + row / t.yScale;
    }
}

int compute_bjmp250m() {
    BilinearPixelState &b = BILINPIXEL;
    const bool window = refines_on_window();
    const float *lat = window ? b.windowLat : b.latitudes;
    const long rows = window ? b.winRows : b.geoRows, cols = window ? b.winColumns : b.geoColumns;
    std::free(b.jumpMask);
    b.jumpMask = nullptr;
    if (!lat || rows < 1 || cols < 1) return 0;
    b.jumpMask = (uint8_t *)gryvane::large_block((size_t)(rows * cols));
    if (!b.jumpMask) return 0;
    if (is_a_reprojection()) {
        std::memset(b.jumpMask, 0, (size_t)(rows * cols));
        return 1;
    }
    // A step to the next row that goes back against the track (the next scan's first row
    // behind the last one's, where scans overlap), judged on the sphere: the track's way is
    // the step to the same detector of the next scan. Latitudes alone cannot tell it where
    // the track turns east or west, round a pole.
    const float *lon = window ? b.windowLon : b.longitudes;
    if (!lon) return 0;
    const long scan = std::max(scan_rows(), 1L);
    uint8_t *mask = b.jumpMask;
    std::memset(mask + (rows - 1) * cols, 0, (size_t)cols);
    gryvane::parallel_rows(rows - 1, 64, [&](long first, long last) {
        const long r0 = std::max(0L, std::min(first, rows - 1 - scan));
        const long r1 = std::min(rows - 1, std::max(last, std::min(rows - 1, last - 1 + scan)));
        // Away from the poles and the date line the steps are short straight lines in
        // degrees, a degree of longitude cos(latitude) of one of latitude: their product
        // there has the sign of the product on the sphere. Rows elsewhere take unit vectors.
        std::vector<uint8_t> flatRow((size_t)(r1 - r0 + 1)), needed(flatRow.size(), 0);
        for (long r = r0; r <= r1; r++) {
            const float *la = lat + r * cols, *lo = lon + r * cols;
            float a = la[0], b = la[0], w = lo[0], e = lo[0];
            for (long c = 0; c < cols; c++)
                a = std::min(a, la[c]), b = std::max(b, la[c]), w = std::min(w, lo[c]), e = std::max(e, lo[c]);
            flatRow[(size_t)(r - r0)] = a > -60 && b < 60 && w > -170 && e < 170;
        }
        auto window = [&](long i, long *j0, long *j1) {
            *j0 = std::max(0L, std::min(i, rows - 1 - scan)), *j1 = std::min(rows - 1, *j0 + scan);
        };
        auto flat = [&](long i) {
            long j0, j1;
            window(i, &j0, &j1);
            return flatRow[(size_t)(i - r0)] && flatRow[(size_t)(i + 1 - r0)] && flatRow[(size_t)(j0 - r0)] &&
                   flatRow[(size_t)(j1 - r0)];
        };
        for (long i = first; i < last; i++) {
            if (!flat(i)) {
                long j0, j1;
                window(i, &j0, &j1);
                for (long r : {i, i + 1, j0, j1}) needed[(size_t)(r - r0)] = 1;
                continue;
            }
            long j0, j1;
            window(i, &j0, &j1);
            const float *pl = lat + i * cols, *ql = pl + cols, *al = lat + j0 * cols, *el = lat + j1 * cols;
            const float *po = lon + i * cols, *qo = po + cols, *ao = lon + j0 * cols, *eo = lon + j1 * cols;
            for (long c = 0; c < cols; c++) {
                const float k = std::cos(pl[c] * (float)PI180);
                const float d = (ql[c] - pl[c]) * (el[c] - al[c]) + k * k * (qo[c] - po[c]) * (eo[c] - ao[c]);
                mask[i * cols + c] = d < 0;
            }
        }
        if (std::none_of(needed.begin(), needed.end(), [](uint8_t n) { return n != 0; })) return;
        // Unit vectors of the rows the others read, made once each.
        std::vector<float> v((size_t)(r1 - r0 + 1) * cols * 3);
        for (long r = r0; r <= r1; r++)
            for (long c = 0; needed[(size_t)(r - r0)] && c < cols; c++) {
                // In single precision: the vectors are kept so, and only the sign of a step
                // along a scan against the track is asked of them.
                const float phi = lat[r * cols + c] * (float)PI180, lambda = lon[r * cols + c] * (float)PI180;
                float sp, cp, sl, cl;
                sincosf(phi, &sp, &cp), sincosf(lambda, &sl, &cl);
                float *p = &v[((r - r0) * cols + c) * 3];
                p[0] = cp * cl, p[1] = cp * sl, p[2] = sp;
            }
        auto at = [&](long r, long c) { return &v[((r - r0) * cols + c) * 3]; };
        for (long i = first; i < last; i++) {
            if (flat(i)) continue;
            long j0, j1;
            window(i, &j0, &j1);
            for (long c = 0; c < cols; c++) {
                const float *p = at(i, c), *q = at(i + 1, c), *a = at(j0, c), *e = at(j1, c);
                const float d = (q[0] - p[0]) * (e[0] - a[0]) + (q[1] - p[1]) * (e[1] - a[1]) +
                                (q[2] - p[2]) * (e[2] - a[2]);
                mask[i * cols + c] = d < 0;
            }
        }
    });
    return 1;
}
