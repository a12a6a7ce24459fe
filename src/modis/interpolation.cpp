// Bilinear value of one output pixel from the 2 x 2 source cell the index maps name: the
// two-pass linear scheme or the inverse-distance one, on 1 km or 250 m window geolocation.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "modis/modis.h"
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
// on: status 0 done, 1 failed, 2 not computed.
struct Corners {
    const float *lat = nullptr, *lon = nullptr;
    long rows = 0, cols = 0, firstRow = 0, firstCol = 0;
    ProjectionTransform forward = nullptr;
    unsigned long generation = 0;
    double *X = nullptr, *Y = nullptr;
    uint8_t *status = nullptr;
    void *block = nullptr;  // holds the three arrays
} corners;

int project_corner(const float *glat, const float *glon, long g, double *X, double *Y) {
    const Corners &k = corners;
    if (k.block && glat == k.lat && glon == k.lon && TOPROJECT == k.forward && g >= 0 &&
        g < k.rows * k.cols && k.generation == gryvane::projection_generation()) {
        const long r = g / k.cols, c = g % k.cols;
        if (r >= k.firstRow && c >= k.firstCol) {
            const size_t i = (size_t)((r - k.firstRow) * (k.cols - k.firstCol) + c - k.firstCol);
            if (k.status[i] != 2) {
                *X = k.X[i], *Y = k.Y[i];
                return k.status[i];
            }
        }
    }
    return TOPROJECT(glon[g] * PI180, glat[g] * PI180, X, Y);
}

// Result of one member: `value` as stored, `whole` when it is a finished estimate.
struct Result {
    double value;
    bool estimate;
    int32_t integer;
};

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
    for (double v : V)
        if (v == 8421) return {V[0], false, 0};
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
    const Result r = member({data, 0}, col, row, x, y, is_250m(ATMCOR.productType) != 0,
                            scheme_new());
    if (!r.estimate) {
        *out = (int16_t)(int32_t)r.value;
        return;
    }
    const int32_t v = r.integer == 8421 ? 8420 : r.integer;
    *out = (int16_t)(uint16_t)(uint32_t)v;
}

void triinterpol(const void *data, int col, int row, double x, double y, double *out,
                 int numberType) {
    if (paramsTO.code == 28) gryvane::continue_position(&x, &y);
    const Result r = member({data, numberType == 0 ? -1 : numberType}, col, row, x, y,
                            is_250m(ATMCOR.productType) != 0, scheme_new());
    if (!r.estimate) {
        *out = r.value;
        return;
    }
    int32_t v = r.integer;
    if (numberType == 21) v = std::clamp(v, 0, 255);
    else if (v == 8421) v = 8420;
    *out = v;
}

void gryvane::release_bilinear_corners() {
    std::free(corners.block);
    corners = Corners{};
}

void gryvane::prepare_bilinear_corners() {
    release_bilinear_corners();
    const BilinearPixelState &b = BILINPIXEL;
    const int code = paramsTO.code;
    if (b.active != 1 || code == 28 || code == 30 || !TOPROJECT) return;
    Corners &k = corners;
    if (is_250m(ATMCOR.productType)) {
        k.lat = b.windowLat, k.lon = b.windowLon, k.rows = b.winRows, k.cols = b.winColumns;
    } else if (b.rowsPerGeoRow > 0) {
        k.lat = b.latitudes, k.lon = b.longitudes, k.rows = b.geoRows, k.cols = b.geoColumns;
        k.firstRow = std::max(b.winFirstRow, 0), k.firstCol = std::max(b.winFirstCol, 0);
    }
    if (!k.lat || !k.lon || k.rows < 1 || k.cols < 1 || k.firstRow >= k.rows || k.firstCol >= k.cols) {
        release_bilinear_corners();
        return;
    }
    const long w = k.cols - k.firstCol, n = (k.rows - k.firstRow) * w;
    // Worth it while there are fewer points than map cells (each cell reads four); finer
    // geolocation (500 m, 250 m windows) is projected per member instead.
    const long cells = (long)TOWOMOD.gridWidth * TOWOMOD.gridHeight;
    if (n > cells || n > 16000000) {
        release_bilinear_corners();
        return;
    }
    k.block = large_block((size_t)n * (2 * sizeof(double) + 1));
    if (!k.block) {
        release_bilinear_corners();
        return;
    }
    k.X = (double *)k.block, k.Y = k.X + n, k.status = (uint8_t *)(k.Y + n);
    k.forward = TOPROJECT;
    k.generation = projection_generation();
    const ProjectionTransform forward = TOPROJECT;
    auto rows = [&](long first, long last) {
        for (long r = first; r < last; r++)
            for (long c = 0; c < w; c++) {
                const long g = (r + k.firstRow) * k.cols + c + k.firstCol, i = r * w + c;
                k.status[i] = forward(k.lon[g] * PI180, k.lat[g] * PI180, &k.X[i], &k.Y[i]) != 0;
            }
    };
    if (transform_reentrant(forward)) parallel_blocks(k.rows - k.firstRow, 16, rows);
    else rows(0, k.rows - k.firstRow);
}
