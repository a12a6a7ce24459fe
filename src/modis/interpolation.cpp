// Bilinear value of one output pixel from the 2 x 2 source cell the index maps name: the
// two-pass linear scheme or the inverse-distance one, on 1 km or 250 m window geolocation.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "modis/bilinear_rows.h"
#include "modis/modis.h"
#include "modis/swath_engine.h"
#include "modis/swath_parallel.h"

namespace {

// Truncation toward zero; NaN and values below the range give the smallest integer.
int32_t to_int32(double v) {
    if (std::isnan(v) || v <= (double)INT32_MIN) return INT32_MIN;
    if (v >= (double)INT32_MAX) return INT32_MAX;
    return (int32_t)v;
}

struct Reader {
    const void *data;
    int numberType;  // 0: signed 16-bit
    double at(long i) const {
        if (numberType == 0) return ((const int16_t *)data)[i];
        return get_a_pixel(data, i, numberType);
    }
};

int decode(int v) { return v == 0 ? 0 : 65536 - v; }

// Forward transform of the geolocation points the members read, from the window origin
// on, x and y side by side: status 0 done, 1 failed, 2 not computed.
struct Corners {
    const float *lat = nullptr, *lon = nullptr;
    long rows = 0, cols = 0, firstRow = 0, firstCol = 0;
    ProjectionTransform forward = nullptr;
    unsigned long generation = 0;
    double *XY = nullptr;
    uint8_t *status = nullptr;
    void *block = nullptr;  // holds both arrays
} corners;

// True when the kept corners are those of these arrays under the installed transform.
bool corners_current(const float *glat, const float *glon) {
    const Corners &k = corners;
    return k.block && glat == k.lat && glon == k.lon && TOPROJECT == k.forward &&
           k.generation == gryvane::projection_generation();
}

int project_corner(const float *glat, const float *glon, long g, double *X, double *Y) {
    const Corners &k = corners;
    if (g >= 0 && g < k.rows * k.cols && corners_current(glat, glon)) {
        const long r = g / k.cols, c = g % k.cols;
        if (r >= k.firstRow && c >= k.firstCol) {
            const size_t i = (size_t)((r - k.firstRow) * (k.cols - k.firstCol) + c - k.firstCol);
            if (k.status[i] != 2) {
                *X = k.XY[2 * i], *Y = k.XY[2 * i + 1];
                return k.status[i];
            }
        }
    }
    return TOPROJECT(glon[g] * PI180, glat[g] * PI180, X, Y);
}

// Result of one member: `value` as stored, `estimate` when `integer` is a finished estimate.
struct Result {
    double value;
    bool estimate;
    int32_t integer;
};

// The estimate from the four values and corner positions of a cell, or V00 when a value
// is the no-data one. Every path computes through this one function.
inline Result estimate(const double V[4], const double X[4], const double Y[4], double x,
                       double y, bool inverseDistance) {
    for (int k = 0; k < 4; k++)
        if (V[k] == 8421) return {V[0], false, 0};
    const int32_t lo = to_int32(std::min(std::min(V[0], V[1]), std::min(V[2], V[3])));
    const int32_t hi = to_int32(std::max(std::max(V[0], V[1]), std::max(V[2], V[3])));
    int32_t est;
    if (inverseDistance) {
        compute_pixel(&est, x, y, Y, X, V);
    } else {
        auto clampd = [&](double v) { return v < lo ? (double)lo : (v > hi ? (double)hi : v); };
        const double A = clampd(V[0] + (V[1] - V[0]) * (x - X[0]) / (X[1] - X[0]));
        const double B = clampd(V[2] + (V[3] - V[2]) * (x - X[2]) / (X[3] - X[2]));
        const double e1 = std::fabs(X[3] - X[0]), e2 = std::fabs(X[1] - X[2]);
        double t1, t2;
        if (e2 < e1) t1 = (x - X[0]) / e1, t2 = (x - X[3]) / e1;
        else t1 = (x - X[2]) / e2, t2 = (x - X[1]) / e2;
        const double w1 = std::fabs(1 - std::fabs(t1)), w2 = std::fabs(1 - std::fabs(t2));
        const double C1 = A + (B - A) * (y - Y[0]) / (Y[2] - Y[0]);
        const double C2 = A + (B - A) * (y - Y[1]) / (Y[3] - Y[1]);
        est = to_int32(w1 * C1 + w2 * C2);
    }
    est = std::clamp(est, lo, hi);
    return {0, true, est};
}

Result member(const Reader &rd, int col, int row, double x, double y, bool use250,
              bool inverseDistance) {
    const BilinearPixelState &b = BILINPIXEL;
    const bool hasGeo = b.rowsPerGeoRow > 0 && b.latitudes && b.longitudes;
    const int wcols = b.winColumns;
    if (row > 32767 || col > 32767) {
        row = decode(row), col = decode(col);
        if (!use250 && !hasGeo) {
            // No 1 km geolocation: the whole plane, clamped like the window.
            const long r = std::clamp(row, 0, std::max(b.geoRows - 1, 0));
            const long c = std::clamp(col, 0, std::max(b.geoColumns - 1, 0));
            return {rd.at(r * b.geoColumns + c), false, 0};
        }
        const long r = std::clamp(row - b.winFirstRow, 0, std::max(b.rowLimit - 1, 0));
        const long c = std::clamp(col - b.winFirstCol, 0, std::max(b.colLimit - 1, 0));
        return {rd.at(r * wcols + c), false, 0};
    }
    long d[4];
    const float *glat, *glon;
    long g[4];
    if (!use250 && !hasGeo) {
        const long r = std::clamp(row, 0, std::max(b.geoRows - 2, 0));
        const long c = std::clamp(col, 0, std::max(b.geoColumns - 2, 0));
        const long W = b.geoColumns;
        d[0] = g[0] = r * W + c, d[1] = g[1] = r * W + c + 1;
        d[2] = g[2] = (r + 1) * W + c, d[3] = g[3] = (r + 1) * W + c + 1;
        glat = b.latitudes, glon = b.longitudes;
    } else {
        const long wr = std::clamp(row - b.winFirstRow, 0, std::max(b.rowLimit - 2, 0));
        const long wc = std::clamp(col - b.winFirstCol, 0, std::max(b.colLimit - 2, 0));
        d[0] = wr * wcols + wc, d[1] = d[0] + 1, d[2] = d[0] + wcols, d[3] = d[2] + 1;
        if (use250) {
            std::copy(d, d + 4, g);
            glat = b.windowLat, glon = b.windowLon;
        } else {
            const long W = b.geoColumns, sr = wr + b.winFirstRow, sc = wc + b.winFirstCol;
            g[0] = sr * W + sc, g[1] = g[0] + 1, g[2] = g[0] + W, g[3] = g[2] + 1;
            glat = b.latitudes, glon = b.longitudes;
        }
    }
    double V[4];
    for (int k = 0; k < 4; k++) V[k] = rd.at(d[k]);
    if (!glat || !glon) return {V[0], false, 0};
    double X[4], Y[4];
    const int code = paramsTO.code;
    for (int k = 0; k < 4; k++) {
        const double lon = glon[g[k]], lat = glat[g[k]];
        if (code == 28 || code == 30 || !TOPROJECT) {
            X[k] = lon, Y[k] = lat;
        } else if (project_corner(glat, glon, g[k], &X[k], &Y[k]) != 0) {
            // A corner without a position leaves nothing to interpolate.
            return {V[0], false, 0};
        }
    }
    return estimate(V, X, Y, x, y, inverseDistance);
}

// The dispatchers' finishing steps.
int16_t finish_sht(const Result &r) {
    if (!r.estimate) return (int16_t)(int32_t)r.value;
    const int32_t v = r.integer == 8421 ? 8420 : r.integer;
    return (int16_t)(uint16_t)(uint32_t)v;
}

double finish(const Result &r, int numberType) {
    if (!r.estimate) return r.value;
    int32_t v = r.integer;
    if (numberType == 21) v = std::clamp(v, 0, 255);
    else if (v == 8421) v = 8420;
    return v;
}

bool scheme_new() { return EXTRABANDS.bilinear != 0; }

}  // namespace

double distance(double x1, double y1, double x2, double y2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

void compute_pixel(int32_t *out, double x, double y, const double Y[4], const double X[4],
                   const double V[4]) {
    double d[4];
    for (int k = 0; k < 4; k++) d[k] = distance(X[k], Y[k], x, y);
    for (int k = 0; k < 4; k++)
        if (d[k] == 0) {
            *out = to_int32(V[k]);
            return;
        }
    const double w0 = 1 / d[0], w1 = 1 / d[1], w2 = 1 / d[2], w3 = 1 / d[3];
    const double num = V[0] * w0 + V[1] * w1 + V[2] * w2 + V[3] * w3;
    const double den = w0 + w1 + w2 + w3;
    *out = to_int32(num / den);
}

double get_a_pixel(const void *data, long i, int nt) {
    switch (nt) {
    case 5: return ((const float *)data)[i];
    case 6: return ((const double *)data)[i];
    case 20: return ((const int8_t *)data)[i];
    case 21: return ((const uint8_t *)data)[i];
    case 22: return ((const int16_t *)data)[i];
    case 23: return ((const uint16_t *)data)[i];
    case 24: return ((const int32_t *)data)[i];
    case 25: return ((const uint32_t *)data)[i];
    default: return 0.0;
    }
}

void triinterpol_sht(const int16_t *data, int col, int row, double x, double y, int16_t *out) {
    if (paramsTO.code == 28) gryvane::continue_position(&x, &y);
    *out = finish_sht(member({data, 0}, col, row, x, y, refines_on_window() != 0,
                             scheme_new()));
}

void triinterpol(const void *data, int col, int row, double x, double y, double *out,
                 int numberType) {
    if (paramsTO.code == 28) gryvane::continue_position(&x, &y);
    *out = finish(member({data, numberType == 0 ? -1 : numberType}, col, row, x, y,
                         refines_on_window() != 0, scheme_new()),
                  numberType);
}

void gryvane::release_bilinear_corners() {
    std::free(corners.block);
    corners = Corners{};
}

void gryvane::prepare_bilinear_corners(const uint16_t *refi, const uint16_t *refj, long mapW,
                                       long mapH) {
    release_bilinear_corners();
    const BilinearPixelState &b = BILINPIXEL;
    const int code = paramsTO.code;
    if (b.active != 1 || code == 28 || code == 30 || !TOPROJECT || !refi || !refj || mapW < 1 ||
        mapH < 1)
        return;
    Corners &k = corners;
    if (refines_on_window()) {
        k.lat = b.windowLat, k.lon = b.windowLon, k.rows = b.winRows, k.cols = b.winColumns;
    } else if (b.rowsPerGeoRow > 0) {
        k.lat = b.latitudes, k.lon = b.longitudes, k.rows = b.geoRows, k.cols = b.geoColumns;
        k.firstRow = std::max(b.winFirstRow, 0), k.firstCol = std::max(b.winFirstCol, 0);
    }
    const long rows = k.rows - k.firstRow, w = k.cols - k.firstCol, n = rows * w;
    // 17 bytes a point: finer geolocation beyond that (250 m windows) is projected per member.
    if (!k.lat || !k.lon || rows < 2 || w < 2 || n > 16000000) {
        release_bilinear_corners();
        return;
    }
    k.block = large_block((size_t)n * (2 * sizeof(double) + 1));
    if (!k.block) {
        release_bilinear_corners();
        return;
    }
    k.XY = (double *)k.block, k.status = (uint8_t *)(k.XY + 2 * n);
    k.forward = TOPROJECT;
    k.generation = projection_generation();
    // Only the corners of the cells the maps name are projected (a 500 m window holds about
    // four points per map cell); the others stay "not computed" and go the long way.
    constexpr uint8_t kWanted = 3;
    uint8_t *status = k.status;
    parallel_blocks(n, 1 << 18, [&](long first, long last) { std::memset(status + first, 2, (size_t)(last - first)); });
    const long firstRow = b.winFirstRow, firstCol = b.winFirstCol;
    parallel_blocks(mapH, 16, [&](long top, long bottom) {
        for (long m = top * mapW; m < bottom * mapW; m++) {
            const uint16_t row = refi[m], col = refj[m];
            if (row == 65535 || row > 32767 || col > 32767) continue;
            const long wr = std::clamp<long>(row - firstRow, 0, rows - 2);
            const long wc = std::clamp<long>(col - firstCol, 0, w - 2);
            const long i = wr * w + wc;
            // Neighbouring rows may name the same point: the same byte, stored atomically.
            for (long at : {i, i + 1, i + w, i + w + 1}) __atomic_store_n(status + at, kWanted, __ATOMIC_RELAXED);
        }
    });
    const ProjectionTransform forward = TOPROJECT;
    auto project = [&](long first, long last) {
        for (long r = first; r < last; r++)
            for (long c = 0; c < w; c++) {
                const long g = (r + k.firstRow) * k.cols + c + k.firstCol, i = r * w + c;
                if (status[i] != kWanted) continue;
                status[i] = forward(k.lon[g] * PI180, k.lat[g] * PI180, &k.XY[2 * i], &k.XY[2 * i + 1]) != 0;
            }
    };
    if (transform_reentrant(forward)) parallel_blocks(rows, 16, project);
    else project(0, rows);
}

namespace {

using gryvane::BilinearRows;

// Element kinds of the row reader: the 16-bit dispatcher, then get_a_pixel's types.
enum Element { kShort, kFloat, kDouble, kInt8, kUint8, kInt16, kUint16, kInt32, kUint32 };

int element_of(int sizeCode, int numberType) {
    if (sizeCode == 0) return kShort;
    switch (numberType) {
    case 5: return kFloat;
    case 6: return kDouble;
    case 20: return kInt8;
    case 21: return kUint8;
    case 22: return kInt16;
    case 23: return kUint16;
    case 24: return kInt32;
    case 25: return kUint32;
    default: return -1;
    }
}

// The cell of one unflagged pixel: its values and its corners in the output plane.
enum CellKind { kCell, kNoPosition, kLongWay };

// V[c * stride], X[c * stride], Y[c * stride] for corner c.
template <typename T, bool Cached>
__attribute__((always_inline)) inline int cell_of(const BilinearRows::Plan &p, int col,
                                                 int row, double *V, double *X, double *Y,
                                                 long stride = 1) {
    const long wr = std::clamp<long>(row - p.firstRow, 0, p.rowMax);
    const long wc = std::clamp<long>(col - p.firstCol, 0, p.colMax);
    const long d0 = wr * p.wcols + wc;
    const T *data = (const T *)p.data;
    const T v0 = data[d0], v1 = data[d0 + 1], v2 = data[d0 + p.wcols], v3 = data[d0 + p.wcols + 1];
    V[0] = v0, V[stride] = v1, V[2 * stride] = v2, V[3 * stride] = v3;
    // Every way gives V00 for a no-data value: its corners are not needed.
    if constexpr (std::numeric_limits<T>::max() >= 8421) {
        if (v0 == 8421 || v1 == 8421 || v2 == 8421 || v3 == 8421) return kNoPosition;
    }
    if (Cached) {
        const long i = wr * p.cacheCols + wc, i2 = i + p.cacheCols;
        // Cells past the kept rows or the last kept column go the long way.
        if (wc + 1 >= p.cacheCols || i < 0 || i2 + 1 >= p.cacheCount) return kLongWay;
        if (p.status[i] | p.status[i + 1] | p.status[i2] | p.status[i2 + 1]) {
            // Not computed (2) goes the long way; failed (1) gives V00.
            if (p.status[i] == 2 || p.status[i + 1] == 2 || p.status[i2] == 2 ||
                p.status[i2 + 1] == 2)
                return kLongWay;
            return kNoPosition;
        }
        const double *a = p.xy + 2 * i, *b = p.xy + 2 * i2;
        X[0] = a[0], Y[0] = a[1], X[stride] = a[2], Y[stride] = a[3];
        X[2 * stride] = b[0], Y[2 * stride] = b[1], X[3 * stride] = b[2], Y[3 * stride] = b[3];
    } else {
        const long g0 = p.use250 ? d0 : (wr + p.firstRow) * p.geoCols + wc + p.firstCol;
        const long g2 = g0 + (p.use250 ? p.wcols : p.geoCols);
        X[0] = p.lon[g0], Y[0] = p.lat[g0], X[stride] = p.lon[g0 + 1], Y[stride] = p.lat[g0 + 1];
        X[2 * stride] = p.lon[g2], Y[2 * stride] = p.lat[g2];
        X[3 * stride] = p.lon[g2 + 1], Y[3 * stride] = p.lat[g2 + 1];
    }
    return kCell;
}

// Element `at` of the output: the dispatchers' finish and the frame's store.
inline void store_result(const BilinearRows::Plan &p, void *out, long at, const Result &r) {
    if (p.sizeCode == 0) ((int16_t *)out)[at] = finish_sht(r);
    else gryvane::store_bilinear_value(out, at, p.sizeCode, finish(r, p.numberType));
}

// Cells of one row waiting for the two-pass estimate, kept column by column.
struct Pending {
    static constexpr int kSize = 64;
    int count = 0;
    long j[kSize];
    double V[4][kSize], X[4][kSize], Y[4][kSize], x[kSize];
};

// The two-pass estimate of 2 (SSE2) or 4 (AVX) cells at once: each lane does the
// operations of `estimate` in the same order, in the same double precision (no fused
// steps); values are whole numbers of at most 16 bits, never 8421. The body is written
// once, over operations overloaded for both vector types.
#if defined(__SSE2__)
#define GRYVANE_LANES_SSE2 1
inline __m128d v_add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
inline __m128d v_sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
inline __m128d v_mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
inline __m128d v_div(__m128d a, __m128d b) { return _mm_div_pd(a, b); }
inline __m128d v_min(__m128d a, __m128d b) { return _mm_min_pd(a, b); }
inline __m128d v_max(__m128d a, __m128d b) { return _mm_max_pd(a, b); }
inline __m128d v_and(__m128d a, __m128d b) { return _mm_and_pd(a, b); }
inline __m128d v_andnot(__m128d a, __m128d b) { return _mm_andnot_pd(a, b); }
inline __m128d v_or(__m128d a, __m128d b) { return _mm_or_pd(a, b); }
inline __m128d v_lt(__m128d a, __m128d b) { return _mm_cmplt_pd(a, b); }
inline __m128d v_gt(__m128d a, __m128d b) { return _mm_cmpgt_pd(a, b); }
inline __m128d v_ge(__m128d a, __m128d b) { return _mm_cmpge_pd(a, b); }
inline __m128i v_trunc(__m128d a) { return _mm_cvttpd_epi32(a); }
inline __m128d v_select(__m128d m, __m128d a, __m128d b) { return v_or(v_and(m, a), v_andnot(m, b)); }
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define GRYVANE_LANES_AVX 1
// AVX operations of this target only, called where the processor has them.
#define GRYVANE_AVX __attribute__((target("avx"), always_inline)) inline
GRYVANE_AVX __m256d v_add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
GRYVANE_AVX __m256d v_sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
GRYVANE_AVX __m256d v_mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
GRYVANE_AVX __m256d v_div(__m256d a, __m256d b) { return _mm256_div_pd(a, b); }
GRYVANE_AVX __m256d v_min(__m256d a, __m256d b) { return _mm256_min_pd(a, b); }
GRYVANE_AVX __m256d v_max(__m256d a, __m256d b) { return _mm256_max_pd(a, b); }
GRYVANE_AVX __m256d v_and(__m256d a, __m256d b) { return _mm256_and_pd(a, b); }
GRYVANE_AVX __m256d v_andnot(__m256d a, __m256d b) { return _mm256_andnot_pd(a, b); }
GRYVANE_AVX __m256d v_or(__m256d a, __m256d b) { return _mm256_or_pd(a, b); }
GRYVANE_AVX __m256d v_lt(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_LT_OS); }
GRYVANE_AVX __m256d v_gt(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }
GRYVANE_AVX __m256d v_ge(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_GE_OS); }
GRYVANE_AVX __m128i v_trunc(__m256d a) { return _mm256_cvttpd_epi32(a); }
GRYVANE_AVX __m256d v_select(__m256d m, __m256d a, __m256d b) { return _mm256_blendv_pd(b, a, m); }
#endif
#if defined(GRYVANE_LANES_AVX)
// AVX-512 operations (comparisons give lane masks), called where the processor has them.
#define GRYVANE_AVX512 __attribute__((target("avx512f,avx512dq"), always_inline)) inline
GRYVANE_AVX512 __m512d v_add(__m512d a, __m512d b) { return _mm512_add_pd(a, b); }
GRYVANE_AVX512 __m512d v_sub(__m512d a, __m512d b) { return _mm512_sub_pd(a, b); }
GRYVANE_AVX512 __m512d v_mul(__m512d a, __m512d b) { return _mm512_mul_pd(a, b); }
GRYVANE_AVX512 __m512d v_div(__m512d a, __m512d b) { return _mm512_div_pd(a, b); }
GRYVANE_AVX512 __m512d v_min(__m512d a, __m512d b) { return _mm512_maskz_min_pd(0xFF, a, b); }
GRYVANE_AVX512 __m512d v_max(__m512d a, __m512d b) { return _mm512_maskz_max_pd(0xFF, a, b); }
GRYVANE_AVX512 __m512d v_andnot(__m512d a, __m512d b) { return _mm512_andnot_pd(a, b); }
GRYVANE_AVX512 __mmask8 v_lt(__m512d a, __m512d b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OS); }
GRYVANE_AVX512 __mmask8 v_ge(__m512d a, __m512d b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OS); }
GRYVANE_AVX512 __m256i v_trunc(__m512d a) { return _mm512_maskz_cvttpd_epi32(0xFF, a); }
GRYVANE_AVX512 __m512d v_select(__mmask8 m, __m512d a, __m512d b) { return _mm512_mask_blend_pd(m, b, a); }
#undef GRYVANE_AVX512
#endif

// Lane by lane: a where the mask (all bits or none) is set, else b.
#define GRYVANE_SELECT(M, A, B) v_select((M), (A), (B))
// v < lo ? lo : (v > hi ? hi : v) for lo <= hi, NaN kept: max(a, b) is a > b ? a : b and
// min(a, b) is a < b ? a : b.
#define GRYVANE_CLAMP(V, LO, HI) v_min((HI), v_max((LO), (V)))
// The body over SET1(value) and FROMINT(truncated integers), on the corners V0..V3,
// X0..X3, Y0..Y3 and positions x of the lanes and the row's y; leaves the estimates in `r`.
#define GRYVANE_ESTIMATE_BODY(VEC, SET1, FROMINT)                                              \
    const VEC sign = SET1(-0.0), one = SET1(1.0), Yc = SET1(y);                                \
    /* std::min(a, b) is b < a ? b : a, which min(b, a) gives, NaN and signs included. */      \
    const VEC lo = v_min(v_min(V3, V2), v_min(V1, V0));                                        \
    const VEC hi = v_max(v_max(V3, V2), v_max(V1, V0));                                        \
    const VEC a0 = v_add(V0, v_div(v_mul(v_sub(V1, V0), v_sub(x, X0)), v_sub(X1, X0)));        \
    const VEC b0 = v_add(V2, v_div(v_mul(v_sub(V3, V2), v_sub(x, X2)), v_sub(X3, X2)));        \
    const VEC A = GRYVANE_CLAMP(a0, lo, hi);                                                   \
    const VEC B = GRYVANE_CLAMP(b0, lo, hi);                                                   \
    const VEC e1 = v_andnot(sign, v_sub(X3, X0));                                              \
    const VEC e2 = v_andnot(sign, v_sub(X1, X2));                                              \
    const auto m = v_lt(e2, e1);                                                               \
    const VEC s = GRYVANE_SELECT(m, e1, e2);                                                   \
    const VEC t1 = v_div(GRYVANE_SELECT(m, v_sub(x, X0), v_sub(x, X2)), s);                    \
    const VEC t2 = v_div(GRYVANE_SELECT(m, v_sub(x, X3), v_sub(x, X1)), s);                    \
    const VEC w1 = v_andnot(sign, v_sub(one, v_andnot(sign, t1)));                             \
    const VEC w2 = v_andnot(sign, v_sub(one, v_andnot(sign, t2)));                             \
    const VEC BA = v_sub(B, A);                                                                \
    const VEC C1 = v_add(A, v_div(v_mul(BA, v_sub(Yc, Y0)), v_sub(Y2, Y0)));                   \
    const VEC C2 = v_add(A, v_div(v_mul(BA, v_sub(Yc, Y1)), v_sub(Y3, Y1)));                   \
    const VEC e = v_add(v_mul(w1, C1), v_mul(w2, C2));                                         \
    /* Truncation gives INT32_MIN for NaN and beyond the range, as to_int32 does below it;   \
       at or above INT32_MAX the clamp below gives hi. */                                      \
    const VEC whole = FROMINT(v_trunc(e));                                                     \
    const auto big = v_ge(e, SET1((double)INT32_MAX));                                         \
    const VEC r = GRYVANE_SELECT(big, hi, GRYVANE_CLAMP(whole, lo, hi));

// The body on the cells waiting in q from slot n on.
#define GRYVANE_ESTIMATE_LANES(VEC, LOAD, SET1, FROMINT)                                       \
    const VEC V0 = LOAD(q.V[0] + n), V1 = LOAD(q.V[1] + n), V2 = LOAD(q.V[2] + n),            \
              V3 = LOAD(q.V[3] + n);                                                           \
    const VEC X0 = LOAD(q.X[0] + n), X1 = LOAD(q.X[1] + n), X2 = LOAD(q.X[2] + n),            \
              X3 = LOAD(q.X[3] + n);                                                           \
    const VEC Y0 = LOAD(q.Y[0] + n), Y1 = LOAD(q.Y[1] + n), Y2 = LOAD(q.Y[2] + n),            \
              Y3 = LOAD(q.Y[3] + n);                                                           \
    const VEC x = LOAD(q.x + n);                                                               \
    GRYVANE_ESTIMATE_BODY(VEC, SET1, FROMINT)

#if defined(GRYVANE_LANES_SSE2)
void estimate_pair(const Pending &q, int n, double y, int32_t out[2]) {
    GRYVANE_ESTIMATE_LANES(__m128d, _mm_loadu_pd, _mm_set1_pd, _mm_cvtepi32_pd)
    const __m128i ints = v_trunc(r);
    out[0] = _mm_cvtsi128_si32(ints);
    out[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(ints, 1));
}
#endif

#if defined(GRYVANE_LANES_AVX)
__attribute__((target("avx"))) void estimate_quad(const Pending &q, int n, double y, int32_t out[4]) {
    GRYVANE_ESTIMATE_LANES(__m256d, _mm256_loadu_pd, _mm256_set1_pd, _mm256_cvtepi32_pd)
    _mm_storeu_si128((__m128i *)out, v_trunc(r));
}

bool has_avx() {
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}
#endif

#if defined(GRYVANE_LANES_AVX)
// Cells of one map row bound for the gathered estimate, four or eight lanes at a time:
// output column, the two neighbouring values of the cell's top and bottom rows as stored,
// and its corners (the two neighbouring latitudes and longitudes of each row as stored, or
// the first kept corner). The last cell fills the lanes after `count`.
struct Gathered {
    static constexpr int kSize = 128, kLanes = 8;
    int count = 0;
    alignas(64) int32_t j[kSize + kLanes], g[kSize + kLanes];
    alignas(64) uint32_t top[kSize + kLanes], bottom[kSize + kLanes];
    alignas(64) uint64_t lat0[kSize + kLanes], lat1[kSize + kLanes], lon0[kSize + kLanes], lon1[kSize + kLanes];
    void pad() {
        for (int n = count; n % kLanes; n++) {
            j[n] = j[n - 1], g[n] = g[n - 1], top[n] = top[n - 1], bottom[n] = bottom[n - 1];
            lat0[n] = lat0[n - 1], lat1[n] = lat1[n - 1], lon0[n] = lon0[n - 1], lon1[n] = lon1[n - 1];
        }
    }
};

// The lanes' results from slot n on, cell by cell: V00 where the cell holds 8421 (bit c of
// `noData`), else the estimate.
inline void store_lanes(const BilinearRows::Plan &p, const Gathered &q, int n, int lanes,
                        int noData, const int32_t *est, const int32_t *v00, long shift,
                        void *out) {
    for (int c = 0; c < std::min(lanes, q.count - n); c++) {
        const Result res = noData >> c & 1 ? Result{(double)v00[c], false, 0} : Result{0, true, est[c]};
        store_result(p, out, q.j[n + c] + shift, res);
    }
}

bool has_avx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

bool has_avx512() {
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                               __builtin_cpu_supports("avx512vl");
    return avx512;
}

#define GRYVANE_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Two neighbouring 16-bit values in each 32-bit lane, as the first and second value.
template <typename T>
GRYVANE_AVX2 void split_values(__m128i pairs, __m128i *first, __m128i *second) {
    if constexpr (std::is_signed<T>::value) {
        *first = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16), *second = _mm_srai_epi32(pairs, 16);
    } else {
        *first = _mm_and_si128(pairs, _mm_set1_epi32(0xFFFF)), *second = _mm_srli_epi32(pairs, 16);
    }
}

// Two neighbouring floats in each 64-bit lane, as the first and second point in double.
GRYVANE_AVX2 void split_points(__m256i pairs, __m256d *first, __m256d *second) {
    const __m256 t = _mm256_permutevar8x32_ps(_mm256_castsi256_ps(pairs), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    *first = _mm256_cvtps_pd(_mm256_castps256_ps128(t));
    *second = _mm256_cvtps_pd(_mm256_extractf128_ps(t, 1));
}

// Kept corners (x, y of one point, then of the next) of four lanes as the x and y of each.
GRYVANE_AVX2 void split_kept(const double *c0, const double *c1, const double *c2, const double *c3,
                             __m256d *X0, __m256d *Y0, __m256d *X1, __m256d *Y1) {
    const __m256d a0 = _mm256_loadu_pd(c0), a1 = _mm256_loadu_pd(c1), a2 = _mm256_loadu_pd(c2),
                  a3 = _mm256_loadu_pd(c3);
    const __m256d t0 = _mm256_unpacklo_pd(a0, a1), t1 = _mm256_unpackhi_pd(a0, a1);
    const __m256d t2 = _mm256_unpacklo_pd(a2, a3), t3 = _mm256_unpackhi_pd(a2, a3);
    *X0 = _mm256_permute2f128_pd(t0, t2, 0x20), *X1 = _mm256_permute2f128_pd(t0, t2, 0x31);
    *Y0 = _mm256_permute2f128_pd(t1, t3, 0x20), *Y1 = _mm256_permute2f128_pd(t1, t3, 0x31);
}
#undef GRYVANE_AVX2

// The two-pass estimate of the queued cells of 16-bit values, their values and corners
// loaded straight into the lanes; a cell holding 8421 keeps V00.
template <typename T, bool Cached>
__attribute__((target("avx2"))) void estimate_gathered(const BilinearRows::Plan &p,
                                                       const Gathered &q, double y, long shift,
                                                       void *out) {
    const __m128i nodata = _mm_set1_epi32(8421);
    const double *xs = p.xs.data();
    for (int n = 0; n < q.count; n += 4) {
        __m128i i0, i1, i2, i3;
        split_values<T>(_mm_load_si128((const __m128i *)(q.top + n)), &i0, &i1);
        split_values<T>(_mm_load_si128((const __m128i *)(q.bottom + n)), &i2, &i3);
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(i0, nodata), _mm_cmpeq_epi32(i1, nodata)),
                                         _mm_or_si128(_mm_cmpeq_epi32(i2, nodata), _mm_cmpeq_epi32(i3, nodata)));
        const int noData = _mm_movemask_ps(_mm_castsi128_ps(hit));
        const __m256d V0 = _mm256_cvtepi32_pd(i0), V1 = _mm256_cvtepi32_pd(i1),
                      V2 = _mm256_cvtepi32_pd(i2), V3 = _mm256_cvtepi32_pd(i3);
        __m256d X0, X1, X2, X3, Y0, Y1, Y2, Y3;
        if constexpr (Cached) {
            const double *xy = p.xy;
            const long below = 2 * p.cacheCols;
            const double *c0 = xy + 2 * (long)q.g[n], *c1 = xy + 2 * (long)q.g[n + 1],
                         *c2 = xy + 2 * (long)q.g[n + 2], *c3 = xy + 2 * (long)q.g[n + 3];
            split_kept(c0, c1, c2, c3, &X0, &Y0, &X1, &Y1);
            split_kept(c0 + below, c1 + below, c2 + below, c3 + below, &X2, &Y2, &X3, &Y3);
        } else {
            split_points(_mm256_load_si256((const __m256i *)(q.lat0 + n)), &Y0, &Y1);
            split_points(_mm256_load_si256((const __m256i *)(q.lat1 + n)), &Y2, &Y3);
            split_points(_mm256_load_si256((const __m256i *)(q.lon0 + n)), &X0, &X1);
            split_points(_mm256_load_si256((const __m256i *)(q.lon1 + n)), &X2, &X3);
        }
        const __m256d x = _mm256_setr_pd(xs[q.j[n]], xs[q.j[n + 1]], xs[q.j[n + 2]], xs[q.j[n + 3]]);
        GRYVANE_ESTIMATE_BODY(__m256d, _mm256_set1_pd, _mm256_cvtepi32_pd)
        alignas(16) int32_t est[4], v00[4];
        _mm_store_si128((__m128i *)est, v_trunc(r));
        _mm_store_si128((__m128i *)v00, i0);
        store_lanes(p, q, n, 4, noData, est, v00, shift, out);
    }
}

#define GRYVANE_AVX512 __attribute__((target("avx512f,avx512dq"), always_inline)) inline

template <typename T>
GRYVANE_AVX512 void split_values(__m256i pairs, __m256i *first, __m256i *second) {
    if constexpr (std::is_signed<T>::value) {
        *first = _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16), *second = _mm256_srai_epi32(pairs, 16);
    } else {
        *first = _mm256_and_si256(pairs, _mm256_set1_epi32(0xFFFF)), *second = _mm256_srli_epi32(pairs, 16);
    }
}

GRYVANE_AVX512 void split_points(__m512i pairs, __m512d *first, __m512d *second) {
    const __m512i order = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m512 t = _mm512_maskz_permutexvar_ps(0xFFFF, order, _mm512_castsi512_ps(pairs));
    const __m512d halves = _mm512_castps_pd(t);
    *first = _mm512_maskz_cvtps_pd(0xFF, _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xF, halves, 0)));
    *second = _mm512_maskz_cvtps_pd(0xFF, _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xF, halves, 1)));
}

GRYVANE_AVX512 __m512d join(__m256d low, __m256d high) {
    return _mm512_mask_broadcast_f64x4(_mm512_maskz_broadcast_f64x4(0x0F, low), 0xF0, high);
}

// Conversions written with an all-lanes mask: the plain forms leave lanes undefined first,
// which some compilers report as uninitialised.
GRYVANE_AVX512 __m512d from_int32(__m256i a) { return _mm512_maskz_cvtepi32_pd(0xFF, a); }
#undef GRYVANE_AVX512

// The same, eight cells at a time.
template <typename T, bool Cached>
__attribute__((target("avx512f,avx512dq,avx512vl"))) void estimate_gathered8(
    const BilinearRows::Plan &p, const Gathered &q, double y, long shift, void *out) {
    const __m256i nodata = _mm256_set1_epi32(8421);
    const double *xs = p.xs.data();
    for (int n = 0; n < q.count; n += 8) {
        // Eight neighbouring output cells (most of a row inside the swath) read their
        // positions and take their 16-bit results in one piece.
        const bool run = n + 8 <= q.count && q.j[n + 7] - q.j[n] == 7;
        __m256i i0, i1, i2, i3;
        split_values<T>(_mm256_load_si256((const __m256i *)(q.top + n)), &i0, &i1);
        split_values<T>(_mm256_load_si256((const __m256i *)(q.bottom + n)), &i2, &i3);
        const __m256i hit = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(i0, nodata), _mm256_cmpeq_epi32(i1, nodata)),
                                            _mm256_or_si256(_mm256_cmpeq_epi32(i2, nodata), _mm256_cmpeq_epi32(i3, nodata)));
        const int noData = _mm256_movemask_ps(_mm256_castsi256_ps(hit));
        const __m512d V0 = from_int32(i0), V1 = from_int32(i1), V2 = from_int32(i2), V3 = from_int32(i3);
        __m512d X0, X1, X2, X3, Y0, Y1, Y2, Y3;
        if constexpr (Cached) {
            const double *xy = p.xy;
            const long below = 2 * p.cacheCols;
            const double *c[8];
            for (int k = 0; k < 8; k++) c[k] = xy + 2 * (long)q.g[n + k];
            __m256d x0[2], y0[2], x1[2], y1[2], x2[2], y2[2], x3[2], y3[2];
            for (int h = 0; h < 2; h++) {
                const double *const *d = c + 4 * h;
                split_kept(d[0], d[1], d[2], d[3], &x0[h], &y0[h], &x1[h], &y1[h]);
                split_kept(d[0] + below, d[1] + below, d[2] + below, d[3] + below, &x2[h], &y2[h], &x3[h], &y3[h]);
            }
            X0 = join(x0[0], x0[1]), X1 = join(x1[0], x1[1]), X2 = join(x2[0], x2[1]), X3 = join(x3[0], x3[1]);
            Y0 = join(y0[0], y0[1]), Y1 = join(y1[0], y1[1]), Y2 = join(y2[0], y2[1]), Y3 = join(y3[0], y3[1]);
        } else {
            split_points(_mm512_load_si512(q.lat0 + n), &Y0, &Y1);
            split_points(_mm512_load_si512(q.lat1 + n), &Y2, &Y3);
            split_points(_mm512_load_si512(q.lon0 + n), &X0, &X1);
            split_points(_mm512_load_si512(q.lon1 + n), &X2, &X3);
        }
        const __m512d x = run ? _mm512_loadu_pd(xs + q.j[n])
                              : _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xFF,
                                                         _mm256_load_si256((const __m256i *)(q.j + n)), xs, 8);
        GRYVANE_ESTIMATE_BODY(__m512d, _mm512_set1_pd, from_int32)
        const __m256i whole8 = v_trunc(r);
        if (run && p.sizeCode == 0) {
            // As finish_sht: 8421 becomes 8420, a cell holding 8421 keeps V00, and the
            // 16-bit frame keeps the low half.
            const __m256i bumped = _mm256_blendv_epi8(whole8, _mm256_set1_epi32(8420), _mm256_cmpeq_epi32(whole8, nodata));
            const __m256i result = _mm256_blendv_epi8(bumped, i0, hit);
            _mm_storeu_si128((__m128i *)((int16_t *)out + q.j[n] + shift), _mm256_cvtepi32_epi16(result));
            continue;
        }
        alignas(32) int32_t est[8], v00[8];
        _mm256_store_si256((__m256i *)est, whole8);
        _mm256_store_si256((__m256i *)v00, i0);
        store_lanes(p, q, n, 8, noData, est, v00, shift, out);
    }
}
#endif
#undef GRYVANE_ESTIMATE_LANES
#undef GRYVANE_ESTIMATE_BODY
#undef GRYVANE_SELECT
#undef GRYVANE_CLAMP

template <typename T>
constexpr bool small_integer() {
    return std::is_integral<T>::value && sizeof(T) <= 2;
}

#if defined(GRYVANE_LANES_AVX)
// One map row of 16-bit values for the gathered estimate: special cells go as in
// cell_of, the others wait in the lanes.
template <typename T, bool Cached>
void gather_row(const BilinearRows::Plan &p, const Reader &reader, double y, const uint16_t *ri,
                const uint16_t *rj, long first, long last, long shift, void *out) {
    const T *data = (const T *)p.data;
    Gathered q;
    auto flush = [&]() {
        if (q.count == 0) return;
        q.pad();
        if (p.lanes == 8) estimate_gathered8<T, Cached>(p, q, y, shift, out);
        else estimate_gathered<T, Cached>(p, q, y, shift, out);
        q.count = 0;
    };
    for (long j = first; j < last; j++) {
        const uint16_t i = ri[j], k = rj[j];
        if (i == 65535) continue;
        if (i > 32767 || k > 32767) {
            store_result(p, out, j + shift, member(reader, k, i, p.xs[j], y, p.use250, false));
            continue;
        }
        const long wr = std::clamp<long>(i - p.firstRow, 0, p.rowMax);
        const long wc = std::clamp<long>(k - p.firstCol, 0, p.colMax);
        const long d0 = wr * p.wcols + wc;
        long g0;
        if constexpr (Cached) {
            // A value 8421 gives V00 whichever way the cell goes, so the corners decide first.
            const long c0 = wr * p.cacheCols + wc, c2 = c0 + p.cacheCols;
            bool longWay = wc + 1 >= p.cacheCols || c0 < 0 || c2 + 1 >= p.cacheCount;
            if (!longWay) {
                const uint8_t *s = p.status;
                if (s[c0] | s[c0 + 1] | s[c2] | s[c2 + 1]) {
                    longWay = s[c0] == 2 || s[c0 + 1] == 2 || s[c2] == 2 || s[c2 + 1] == 2;
                    if (!longWay) {
                        store_result(p, out, j + shift, {(double)data[d0], false, 0});
                        continue;
                    }
                }
            }
            if (longWay) {
                store_result(p, out, j + shift, member(reader, k, i, p.xs[j], y, p.use250, false));
                continue;
            }
            // Read when the queue is flushed: fetched now, the lanes find them in the cache.
            __builtin_prefetch(p.xy + 2 * c0);
            __builtin_prefetch(p.xy + 2 * c2);
            g0 = c0;
        } else {
            g0 = p.use250 ? d0 : (wr + p.firstRow) * p.geoCols + wc + p.firstCol;
        }
        const int n = q.count;
        q.j[n] = (int32_t)j;
        if constexpr (Cached) q.g[n] = (int32_t)g0;
        std::memcpy(&q.top[n], data + d0, sizeof(uint32_t));
        std::memcpy(&q.bottom[n], data + d0 + p.wcols, sizeof(uint32_t));
        if constexpr (!Cached) {
            const long g2 = g0 + (p.use250 ? p.wcols : p.geoCols);
            std::memcpy(&q.lat0[n], p.lat + g0, sizeof(uint64_t));
            std::memcpy(&q.lat1[n], p.lat + g2, sizeof(uint64_t));
            std::memcpy(&q.lon0[n], p.lon + g0, sizeof(uint64_t));
            std::memcpy(&q.lon1[n], p.lon + g2, sizeof(uint64_t));
        }
        if (++q.count == Gathered::kSize) flush();
    }
    flush();
}
#endif

template <typename T, bool Cached>
void fast_row(const BilinearRows::Plan &p, double y, const uint16_t *ri, const uint16_t *rj,
              long first, long last, long shift, void *out) {
    const Reader reader{p.data, p.element == kShort ? 0 : (p.numberType == 0 ? -1 : p.numberType)};
#if defined(GRYVANE_LANES_AVX)
    if constexpr (std::is_integral<T>::value && sizeof(T) == 2) {
        if (p.lanes) return gather_row<T, Cached>(p, reader, y, ri, rj, first, last, shift, out);
    }
#endif
    auto store = [&](long j, const Result &r) { store_result(p, out, j + shift, r); };
#if defined(__SSE2__)
    constexpr bool kPairs = small_integer<T>();
#else
    constexpr bool kPairs = false;
#endif
#if defined(GRYVANE_LANES_AVX)
    const bool quads = has_avx();
#endif
    Pending q;
    auto flush = [&]() {
        int n = 0;
#if defined(GRYVANE_LANES_AVX)
        if (quads)
            for (; n + 3 < q.count; n += 4) {
                int32_t e[4];
                estimate_quad(q, n, y, e);
                for (int c = 0; c < 4; c++) store(q.j[n + c], {0, true, e[c]});
            }
#endif
#if defined(__SSE2__)
        for (; n + 1 < q.count; n += 2) {
            int32_t e[2];
            estimate_pair(q, n, y, e);
            store(q.j[n], {0, true, e[0]});
            store(q.j[n + 1], {0, true, e[1]});
        }
#endif
        for (; n < q.count; n++) {
            const double V[4] = {q.V[0][n], q.V[1][n], q.V[2][n], q.V[3][n]};
            const double X[4] = {q.X[0][n], q.X[1][n], q.X[2][n], q.X[3][n]};
            const double Y[4] = {q.Y[0][n], q.Y[1][n], q.Y[2][n], q.Y[3][n]};
            store(q.j[n], estimate(V, X, Y, q.x[n], y, false));
        }
        q.count = 0;
    };
    // The queued cell of the previous column: neighbouring output cells often name the same
    // source cell, whose values and corners are then copied instead of gathered again.
    uint32_t lastKey = UINT32_MAX;
    for (long j = first; j < last; j++) {
        const uint16_t i = ri[j], k = rj[j];
        if (i == 65535) continue;
        const double x = p.xs[j];
        Result r;
        if (i > 32767 || k > 32767) {
            r = member(reader, k, i, x, y, p.use250, p.inverseDistance);
        } else if (kPairs && !p.inverseDistance) {
            const int n = q.count;
            const uint32_t key = (uint32_t)i << 16 | k;
            if (key == lastKey) {
                // After a flush the last cell waits in slot 0, where it stays.
                if (n > 0)
                    for (int c = 0; c < 4; c++)
                        q.V[c][n] = q.V[c][n - 1], q.X[c][n] = q.X[c][n - 1], q.Y[c][n] = q.Y[c][n - 1];
            } else {
                lastKey = UINT32_MAX;
                const int got = cell_of<T, Cached>(p, k, i, &q.V[0][n], &q.X[0][n], &q.Y[0][n], Pending::kSize);
                if (got != kCell) {
                    if (got == kLongWay) r = member(reader, k, i, x, y, p.use250, p.inverseDistance);
                    else r = {q.V[0][n], false, 0};
                    store(j, r);
                    continue;
                }
                lastKey = key;
            }
            q.j[n] = j, q.x[n] = x;
            if (++q.count == Pending::kSize) {
                flush();
                for (int c = 0; c < 4; c++)
                    q.V[c][0] = q.V[c][n], q.X[c][0] = q.X[c][n], q.Y[c][0] = q.Y[c][n];
            }
            continue;
        } else {
            double V[4], X[4], Y[4];
            const int got = cell_of<T, Cached>(p, k, i, V, X, Y);
            if (got == kLongWay) r = member(reader, k, i, x, y, p.use250, p.inverseDistance);
            else if (got == kNoPosition) r = {V[0], false, 0};
            else r = estimate(V, X, Y, x, y, p.inverseDistance);
        }
        store(j, r);
    }
    flush();
}

template <typename T>
void fast_row_of(const BilinearRows::Plan &p, double y, const uint16_t *ri, const uint16_t *rj,
                 long first, long last, long shift, void *out) {
    if (p.cached) fast_row<T, true>(p, y, ri, rj, first, last, shift, out);
    else fast_row<T, false>(p, y, ri, rj, first, last, shift, out);
}

}  // namespace

namespace {
int mostLanes = 8;
}

void gryvane::set_bilinear_lanes(int most) { mostLanes = most; }

bool gryvane::BilinearRows::prepare(const void *source, int sizeCode, int numberType) {
    Plan &p = plan_;
    p = Plan{};
    const BilinearPixelState &b = BILINPIXEL;
    const ReprojectionState &t = TOWOMOD;
    p.element = element_of(sizeCode, numberType);
    if (!source || p.element < 0 || sizeCode < 0 || sizeCode > 4 || t.gridWidth < 1 ||
        t.gridHeight < 1)
        return false;
    p.data = source, p.sizeCode = sizeCode, p.numberType = numberType;
    p.use250 = refines_on_window() != 0;
    p.inverseDistance = scheme_new();
    const bool hasGeo = b.rowsPerGeoRow > 0 && b.latitudes && b.longitudes;
    // Plane-wide cells of a granule without 1 km geolocation go pixel by pixel.
    if (!p.use250 && !hasGeo) return false;
    p.firstRow = b.winFirstRow, p.firstCol = b.winFirstCol, p.wcols = b.winColumns;
    p.rowMax = std::max(b.rowLimit - 2, 0), p.colMax = std::max(b.colLimit - 2, 0);
    p.lat = p.use250 ? b.windowLat : b.latitudes;
    p.lon = p.use250 ? b.windowLon : b.longitudes;
    p.geoCols = b.geoColumns;
    if (!p.lat || !p.lon) return false;
    const int code = paramsTO.code;
    if (!(code == 28 || code == 30 || !TOPROJECT)) {
        const Corners &k = corners;
            if (!corners_current(p.lat, p.lon)) return false;
        const bool sameOrigin = p.use250 ? k.firstRow == 0 && k.firstCol == 0 && k.cols == p.wcols
                                         : k.firstRow == p.firstRow && k.firstCol == p.firstCol &&
                                               k.cols == p.geoCols;
        if (!sameOrigin) return false;
        p.cached = true;
        p.xy = k.XY, p.status = k.status;
        p.cacheCols = k.cols - k.firstCol, p.cacheCount = (k.rows - k.firstRow) * p.cacheCols;
    }
#if defined(GRYVANE_LANES_AVX)
    // The lanes take 32-bit element indices.
    const long geoPoints = p.use250 ? (p.rowMax + 2) * p.wcols : (long)b.geoRows * p.geoCols;
    const bool fits = !p.inverseDistance && (p.rowMax + 2) * p.wcols <= INT32_MAX &&
                      (p.cached ? p.cacheCount : geoPoints) <= INT32_MAX;
    if (fits && mostLanes >= 8 && has_avx512()) p.lanes = 8;
    else if (fits && mostLanes >= 4 && has_avx2()) p.lanes = 4;
#endif
    p.xs.resize((size_t)t.gridWidth);
    p.ys.resize((size_t)t.gridHeight);
    double x, y;
    for (long j = 0; j < t.gridWidth; j++) {
        map_cell_position(0, j, &x, &y);
        if (code == 28) continue_position(&x, nullptr);
        p.xs[j] = x;
    }
    for (long r = 0; r < t.gridHeight; r++) {
        map_cell_position(r, 0, &x, &y);
        if (code == 28) continue_position(nullptr, &y);
        p.ys[r] = y;
    }
    return true;
}

void gryvane::BilinearRows::row(long r, const uint16_t *refi, const uint16_t *refj, long first,
                                long last, long shift, void *out) const {
    const Plan &p = plan_;
    const double y = p.ys[r];
    switch (p.element) {
    case kShort: fast_row_of<int16_t>(p, y, refi, refj, first, last, shift, out); break;
    case kFloat: fast_row_of<float>(p, y, refi, refj, first, last, shift, out); break;
    case kDouble: fast_row_of<double>(p, y, refi, refj, first, last, shift, out); break;
    case kInt8: fast_row_of<int8_t>(p, y, refi, refj, first, last, shift, out); break;
    case kUint8: fast_row_of<uint8_t>(p, y, refi, refj, first, last, shift, out); break;
    case kInt16: fast_row_of<int16_t>(p, y, refi, refj, first, last, shift, out); break;
    case kUint16: fast_row_of<uint16_t>(p, y, refi, refj, first, last, shift, out); break;
    case kInt32: fast_row_of<int32_t>(p, y, refi, refj, first, last, shift, out); break;
    default: fast_row_of<uint32_t>(p, y, refi, refj, first, last, shift, out); break;
    }
}
