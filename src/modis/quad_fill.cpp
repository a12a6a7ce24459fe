// Quadrilateral fill of the index-map grid, the per-swath footprint model that bounds
// the quadrilaterals, and the scan-overlap marks.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "app/numeric.h"
#include "modis/modis.h"
#include "modis/swath_parallel.h"
#include "modis/swath_walk.h"

namespace {

using gryvane::float_to_int;

// Two doubles side by side, and the lanes of comparing two pairs (all bits set where true).
typedef double Pair __attribute__((vector_size(16)));
typedef long long PairMask __attribute__((vector_size(16)));

// Writes of one quadrilateral; only grid rows in [rowLo, rowHi) are written, so that
// workers can fill bands of rows side by side.
template <bool Over>
void fill(int row, int col, int r1, int r2, int q1, int q2, int exact, const int rows[4],
          const int cols[4], int rowLo = INT_MIN, int rowHi = INT_MAX) {
    IndexMapGrid &g = INDEXCOMP;
    if (r1 < 0 || q1 < 0 || !g.REFI || !g.REFJ) return;
    r2 = std::min(r2, g.height - 1);
    q2 = std::min(q2, g.width - 1);
    const uint16_t si = (uint16_t)std::clamp(row, 0, 65535);
    const uint16_t sj = (uint16_t)std::clamp(col, 0, 65535);
    auto put = [&](long cell) {
        if (Over && g.REFI[cell] != 65535) return;
        g.REFI[cell] = si;
        g.REFJ[cell] = sj;
    };
    if (!exact) {
        const int last = std::min(r2, rowHi - 1);
        for (int r = std::max(r1, rowLo); r <= last; r++)
            for (int k = q1; k <= q2; k++) put((long)r * g.width + k);
        return;
    }
    if (!(r2 > r1 && q2 > q1)) return;
    const int n = r2 - r1 + 1, m = q2 - q1 + 1;
    int rr[4], cc[4];
    std::copy(rows, rows + 4, rr);
    std::copy(cols, cols + 4, cc);
    uint8_t *mask = nullptr;
    compute_trapeze(&mask, n, m, r1, q1, rr, cc);
    if (!mask) return;
    const int last = std::min(r2, rowHi);
    for (int r = std::max(r1, rowLo); r < last; r++)
        for (int k = q1; k < q2; k++)
            if (mask[(long)(r - r1) * m + (k - q1)] == 0) put((long)r * g.width + k);
    std::free(mask);
}

// Row = column x slope + intercept through two corners; slope 0 when they share a column.
void edge(float r0, float c0, float r1, float c1, float rIntercept, float cIntercept,
          float *slope, float *intercept) {
    *slope = c1 != c0 ? (r1 - r0) / (c1 - c0) : 0.0f;
    *intercept = rIntercept - cIntercept * *slope;
}

}  // namespace

void compute_FOV(const float *lat, const float *lon, int32_t w, int32_t h, int32_t S) {
    FootprintModel &f = FOV;
    if (f.limits || !lat || !lon || w < 2 || h < 2 || S < 1) return;
    float latLimit = 0, lonLimit = 0;
    // Largest steps to a neighbour: a maximum, the same whichever order the rows come in.
    std::mutex lock;
    gryvane::parallel_rows(h - 1, 64, [&](long first, long last) {
        float la = 0, lo = 0;
        for (long i = first; i < last; i++)
            for (long j = 0; j + 1 < w; j++) {
                const long p = i * w + j;
                for (long q : {p + 1, p + w, p + w + 1}) {
                    const float dlat = std::fabs(lat[q] - lat[p]);
                    const float dlon = std::fabs(lon[q] - lon[p]);
                    if (dlat < 90 && dlat > la) la = dlat;
                    if (dlon < 180 && dlon > lo) lo = dlon;
                }
            }
        std::lock_guard<std::mutex> hold(lock);
        latLimit = std::max(latLimit, la), lonLimit = std::max(lonLimit, lo);
    });
    f.latStepLimit = latLimit * 5;
    f.lonStepLimit = lonLimit * 5;
    const float F = MISC_OPTIONS.footprintFactor;
    f.fixedFactor = F != 0 ? 1 : 0;
    long c0 = 0, c1 = w - 2;
    if (f.fixedFactor) c0 = std::max<long>(w / 2 - 10, 0), c1 = std::min<long>(w / 2 + 9, w - 2);
    f.binFactor = 10.0f / (float)S;
    // Columns per data column in floating point: at 500 m it is below 1.
    const double columnsPerData = (double)w / S;
    // The bin of each column, the same on every row; a bin's columns are side by side.
    const long span = c1 - c0 + 1;
    std::vector<int> bins((size_t)std::max(span, 0L));
    long from[10], to[10];
    std::fill(from, from + 10, span), std::fill(to, to + 10, -1L);
    for (long j = c0; j <= c1; j++) {
        const int dataColumn = float_to_int<int>(j / columnsPerData);
        const int b = std::clamp(float_to_int<int>((float)dataColumn * f.binFactor), 0, 9);
        bins[j - c0] = b;
        from[b] = std::min(from[b], j - c0), to[b] = std::max(to[b], j - c0);
    }
    // Each bin's sum is one chain of additions in row order, the same chain whichever
    // thread runs it: the bins are summed side by side.
    double total[10] = {}, count[10] = {};
    gryvane::parallel_rows(10, 1, [&](long b0, long b1) {
        for (long b = b0; b < b1; b++) {
            double sum = 0, n = 0;
            for (long i = 0; i + 1 < h; i++)
                for (long j = c0 + from[b]; j <= c0 + to[b]; j++) {
                    if (bins[j - c0] != b) continue;
                    const double fc = std::cos(lat[i * w + j] * PI180);
                    sum += std::fabs(lon[i * w + j] - lon[i * w + j + 1]) * fc;
                    sum += std::fabs(lon[i * w + j] - lon[(i + 1) * w + j]) * fc;
                    n += 2;
                }
            total[b] = sum, count[b] = n;
        }
    });
    f.limits = (float *)std::calloc(10, sizeof(float));
    if (!f.limits) return;
    int highest = -1;
    for (int b = 0; b < 10; b++)
        if (count[b] > 0) {
            f.limits[b] = f.fixedFactor ? (float)(F * total[b] / count[b])
                                        : (float)(total[b] / count[b] * 10);
            highest = b;
        }
    if (highest < 0) return;
    for (int b = 0; b < 10; b++) {
        if (count[b] > 0) continue;
        if (f.fixedFactor) {
            f.limits[b] = f.limits[highest];
            continue;
        }
        // A narrow swath leaves bins without samples: the nearest one with samples counts.
        for (int d = 1; d < 10; d++) {
            if (b - d >= 0 && count[b - d] > 0) { f.limits[b] = f.limits[b - d]; break; }
            if (b + d < 10 && count[b + d] > 0) { f.limits[b] = f.limits[b + d]; break; }
        }
    }
}

void clear_FOV() {
    std::free(FOV.limits);
    FOV.limits = nullptr;
}

void get_maximmum_vector() {
    FootprintModel &f = FOV;
    if (paramsTO.code == 27) {
        f.maxRowSpan = f.maxColumnSpan = 40;
        return;
    }
    const IndexMapGrid &g = INDEXCOMP;
    const double *req = TOWOMOD.requestedBox;
    const GranuleGeometry &geo = GEOMETRY;
    // A map's staging grid reaches beyond the box where the output rectangle does: its
    // spans then stand for the box's.
    const bool staging = paramsTO.code != 28;
    const double latSpan = std::max(req[3] - req[2], staging ? g.latMax - g.latMin : 0.0);
    const double lonSpan = std::max(req[1] - req[0], staging ? g.lonMax - g.lonMin : 0.0);
    const double boxRows = latSpan / g.latCell + 0.5;
    const double boxCols = lonSpan / g.lonCell + 0.5;
    int rowSpan = float_to_int<int>(((geo.latMax - geo.latMin) / g.latCell + 0.5) / boxRows * 40 + 0.5);
    int colSpan = float_to_int<int>(((geo.lonMax - geo.lonMin) / g.lonCell + 0.5) / boxCols * 40 + 0.5);
    if (rowSpan < boxCols / 4) rowSpan = float_to_int<int>(boxCols / 4);
    if (colSpan < boxRows / 4) colSpan = float_to_int<int>(boxRows / 4);
    if (geo.latMax > 80 || geo.latMin < -80) colSpan = float_to_int<int>(colSpan * 3.0);
    if (rowSpan > boxCols) rowSpan = float_to_int<int>(boxCols);
    if (colSpan > boxRows) colSpan = float_to_int<int>(boxRows);
    f.maxRowSpan = rowSpan;
    f.maxColumnSpan = colSpan;
}

int check_pixelsize(double x) { return x < FOV.lonStepLimit ? 1 : 0; }

int COMPUTE_BJUMP(const float *lat, int32_t w, int32_t h) {
    if (!lat || w < 1 || h < 2) return 0;
    // Narrow swaths judge the direction on their last column.
    const long c = std::min(10, w - 1);
    long n = 0;
    for (long i = 0; i + 1 < h; i++)
        if (lat[i * w + c] < lat[(i + 1) * w + c]) n++;
    return n > h / 2 ? 1 : 0;
}

void compute_bitjump(int direction, uint8_t *marks, int32_t rowWidth, const float *t,
                     int32_t n) {
    std::memset(marks, 0, (size_t)n + 1);
    for (long i = 0; i <= n; i++) {
        const float a = t[i], u = t[i + rowWidth];
        marks[i] = direction == 1 ? (u < a) : (a < u);
    }
}

void compute_minma(double a, double b, double c, double d, double *lo, double *hi) {
    gryvane::min_max4(a, b, c, d, lo, hi);
}

void compute_bounds(double *latMin, double *latMax, double *lonMin, double *lonMax) {
    gryvane::clip_to_grid(latMin, latMax, lonMin, lonMax);
}

void compute_index(double latMin, double latMax, double lonMin, double lonMax, int *r1,
                   int *r2, int *q1, int *q2) {
    gryvane::grid_index(latMin, latMax, lonMin, lonMax, r1, r2, q1, q2);
}

void compute_simple_index(double lat, double lon, int *row, int *col) {
    const IndexMapGrid &g = INDEXCOMP;
    lat = std::clamp(lat, g.latMin, std::max(g.latMin, g.latMax));
    lon = std::clamp(lon, g.lonMin, std::max(g.lonMin, g.lonMax));
    *row = gryvane::grid_row(lat);
    *col = gryvane::grid_column(lon);
}

void fill_small_area(int row, int col, int r1, int r2, int q1, int q2, int exact,
                     const int rows[4], const int cols[4]) {
    fill<false>(row, col, r1, r2, q1, q2, exact, rows, cols);
}

void fill_small_areaover(int row, int col, int r1, int r2, int q1, int q2, int exact,
                         const int rows[4], const int cols[4]) {
    fill<true>(row, col, r1, r2, q1, q2, exact, rows, cols);
}

void gryvane::fill_area_rows(bool over, int row, int col, int r1, int r2, int q1, int q2,
                             int exact, const int rows[4], const int cols[4], int rowLo,
                             int rowHi) {
    if (over) fill<true>(row, col, r1, r2, q1, q2, exact, rows, cols, rowLo, rowHi);
    else fill<false>(row, col, r1, r2, q1, q2, exact, rows, cols, rowLo, rowHi);
}

void gryvane::fill_pixel_rows(int row, int col, int r1, int r2, int q1, int q2, const float la[4],
                              const float lo[4], double at, int rowLo, int rowHi) {
    IndexMapGrid &g = INDEXCOMP;
    if (r1 < 0 || q1 < 0 || !g.REFI || !g.REFJ) return;
    r2 = std::min({r2, g.height - 1, rowHi - 1});
    q2 = std::min(q2, g.width - 1);
    const uint16_t si = (uint16_t)std::clamp(row, 0, 65535);
    const uint16_t sj = (uint16_t)std::clamp(col, 0, 65535);
    // Edge k runs from corner k to corner k + 1; a position on the same side of all four
    // (or on one) lies in the pixel, whichever way round its corners go.
    double ex[4], ey[4], cy[4], cx[4];
    for (int k = 0; k < 4; k++) {
        cy[k] = la[k], cx[k] = lo[k];
        ex[k] = lo[(k + 1) % 4] - lo[k], ey[k] = la[(k + 1) % 4] - la[k];  // in float
    }
    // An empty cell takes the pixel only within the quadrilateral grown by half its size
    // about its middle (a quarter pixel past each edge): that closes the seams between
    // pixels, and a cell about the pixel's size there still has its middle within the pixel
    // spacing. The rest of the bounding rectangle reaches past the swath's edges.
    const double my = (cy[0] + cy[1] + cy[2] + cy[3]) / 4, mx = (cx[0] + cx[1] + cx[2] + cx[3]) / 4;
    double gy[4], gx[4];
    for (int k = 0; k < 4; k++) gy[k] = my + 1.5 * (cy[k] - my), gx[k] = mx + 1.5 * (cx[k] - mx);
    auto near = [&](double x, double y) {
        bool below = false, above = false;
        for (int k = 0; k < 4; k++) {
            const double e = ex[k] * (y - gy[k]) - ey[k] * (x - gx[k]);
            below |= e < 0, above |= e > 0;
        }
        return !(below && above);
    };
    uint16_t *const refi = g.REFI, *const refj = g.REFJ;
    // Two edges to a pair of lanes, each lane the same arithmetic as an edge alone.
    const Pair ey01 = {ey[0], ey[1]}, ey23 = {ey[2], ey[3]};
    const Pair cx01 = {cx[0], cx[1]}, cx23 = {cx[2], cx[3]};
    for (int r = std::max(r1, rowLo); r <= r2; r++) {
        const double y = g.latMin + (r + at) * g.latCell;
        // The row's share of each edge test, the same product as cell by cell.
        const Pair a01 = {ex[0] * (y - cy[0]), ex[1] * (y - cy[1])};
        const Pair a23 = {ex[2] * (y - cy[2]), ex[3] * (y - cy[3])};
        uint16_t *const ri = refi + (long)r * g.width, *const rj = refj + (long)r * g.width;
        for (int c = q1; c <= q2; c++) {
            // An empty cell near the pixel takes it either way.
            if (ri[c] != 65535) {
                const double x = g.lonMin + (c + at) * g.lonCell;
                const Pair e01 = a01 - ey01 * (x - cx01), e23 = a23 - ey23 * (x - cx23);
                const PairMask below = (e01 < 0) | (e23 < 0), above = (e01 > 0) | (e23 > 0);
                if ((below[0] | below[1]) & (above[0] | above[1])) continue;
            } else if (!near(g.lonMin + (c + at) * g.lonCell, y)) {
                continue;
            }
            ri[c] = si;
            rj[c] = sj;
        }
    }
}

void compute_trapeze(uint8_t **mask, int n, int m, int firstRow, int firstCol, int rows[4],
                     int cols[4]) {
    for (int i = 0; i < 3; i++)
        for (int j = i + 1; j < 4; j++)
            if (rows[j] < rows[i]) {
                std::swap(rows[i], rows[j]);
                std::swap(cols[i], cols[j]);
            }
    if (cols[1] < cols[0]) std::swap(rows[0], rows[1]), std::swap(cols[0], cols[1]);
    if (cols[3] < cols[2]) std::swap(rows[2], rows[3]), std::swap(cols[2], cols[3]);
    std::free(*mask);
    *mask = n > 0 && m > 0 ? (uint8_t *)std::malloc((size_t)n * (size_t)m) : nullptr;
    if (!*mask) return;
    uint8_t *k = *mask;
    compute_trapeze_surf(k, n, m, firstRow, firstCol, rows, cols);
    auto at = [&](long i, long j) -> uint8_t & { return k[i * m + j]; };
    for (long i = 0; i < n; i++) {
        for (long j = m - 2; j >= 1; j--)
            if (at(i, j) == 0) { at(i, j + 1) = 0; break; }
        for (long j = 1; j <= m - 1; j++)
            if (at(i, j) == 0) { at(i, j - 1) = 0; break; }
    }
    for (long j = 0; j < m; j++) {
        for (long i = n - 2; i >= 1; i--)
            if (at(i, j) == 0) { at(i + 1, j) = 0; break; }
        for (long i = 1; i <= n - 1; i++)
            if (at(i, j) == 0) { at(i - 1, j) = 0; break; }
    }
}

void compute_trapeze_surf(uint8_t *mask, int n, int m, int firstRow, int firstCol,
                          const int rows[4], const int cols[4]) {
    const float rP = (float)rows[0], cP = (float)cols[0], rQ = (float)rows[1], cQ = (float)cols[1];
    const float rU = (float)rows[2], cU = (float)cols[2], rV = (float)rows[3], cV = (float)cols[3];
    float sL, bL, sT, bT, sR, bR, sB, bB;
    edge(rP, cP, rU, cU, rU, cU, &sL, &bL);  // left P-U
    edge(rU, cU, rV, cV, rV, cV, &sT, &bT);  // upper U-V
    edge(rQ, cQ, rV, cV, rQ, cQ, &sR, &bR);  // right Q-V
    edge(rP, cP, rQ, cQ, rP, cP, &sB, &bB);  // lower P-Q
    for (long i = 0; i < n; i++) {
        const int R = firstRow + (int)i;
        const float Rf = (float)R;
        for (long j = 0; j < m; j++) {
            const int K = firstCol + (int)j;
            const float Kf = (float)K;
            uint8_t v;
            if (sL != 0) v = K < float_to_int<int>((Rf - bL) / sL) ? 2 : 0;
            else v = K < cols[0] ? 2 : 0;
            if (sR != 0) { if (K > float_to_int<int>((Rf - bR) / sR)) v = 2; }
            else if (K > cols[1]) v = 2;
            if (sT != 0) { if (R > float_to_int<int>(Kf * sT + bT)) v = 2; }
            else if (R > rows[2]) v = 2;
            if (sB != 0) { if (R < float_to_int<int>(Kf * sB + bB)) v = 2; }
            else if (R < rows[0]) v = 2;
            mask[i * m + j] = v;
        }
    }
}
