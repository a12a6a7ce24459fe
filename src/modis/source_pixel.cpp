// Source-pixel lookup by latitude and longitude (swath cells, CERES footprints, binned
// and projected grids), latitude and longitude under an unprojected pixel, and the cache
// of the MODIS window's index maps.
#include "modis/modis.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/numeric.h"
#include "imageview/pixel_value_report.h"
#include "modis/pixel_dump.h"
#include "modis/swath_engine.h"
#include "modis/swath_parallel.h"

IndexMapCache IMAINDEX = {};

namespace {

using gryvane::float_to_int;

int nearest_footprint(double lat, double lon, int *row, int *col) {
    int32_t w = 0, h = 0;
    float *la = nullptr, *lo = nullptr;
    set_geometry_arrays(&w, &h, &la, &lo);
    const long n = la && lo && w > 0 && h > 0 ? (long)w * h : 0;
    double best = 999999999.0;
    long index = 0;
    for (long i = 0; i < n; i++) {
        const double d = (la[i] - lat) * (la[i] - lat) + (lo[i] - lon) * (lo[i] - lon);
        if (d < best) best = d, index = i;
    }
    *row = (int)std::min<long>(index, INT32_MAX);
    *col = 0;
    return 1;
}

int swath_lookup(double lat, double lon, int *row, int *col) {
    int32_t w = 0, h = 0;
    float *la = nullptr, *lo = nullptr;
    set_geometry_arrays(&w, &h, &la, &lo);
    if (!la || !lo || w < 1 || h < 1) return 0;
    auto LA = [&](long r, long c) { return (double)la[r * w + c]; };
    auto LO = [&](long r, long c) { return (double)lo[r * w + c]; };
    // The cell's own corner when the position is one, else the cell when it holds it.
    auto hit = [&](long r, long c, int *hr, int *hc) {
        const long rr[4] = {r, r, r + 1, r + 1}, cc[4] = {c, c + 1, c + 1, c};
        for (int k = 0; k < 4; k++)
            if (LA(rr[k], cc[k]) == lat && LO(rr[k], cc[k]) == lon) {
                *hr = (int)rr[k], *hc = (int)cc[k];
                return true;
            }
        const double y[4] = {LA(r, c), LA(r, c + 1), LA(r + 1, c + 1), LA(r + 1, c)};
        // Cells are far smaller than a degree of latitude: most are passed over here.
        if (!(std::fabs(y[0] - lat) < 2 || std::fabs(y[2] - lat) < 2)) return false;
        const double x[4] = {LO(r, c), LO(r, c + 1), LO(r + 1, c + 1), LO(r + 1, c)};
        *hr = (int)r, *hc = (int)c;
        // On the sphere: neither the date line nor a pole changes the cell's shape.
        return gryvane::cell_holds(y, x, lat, lon) != 0;
    };
    auto found = [&](long r, long c) {
        int hr, hc;
        if (!hit(r, c, &hr, &hc)) return false;
        *row = hr, *col = hc;
        return true;
    };
    if (gryvane::swath_fast()) {
        // A cell is found only when the position lies within its corners' box, so a row of
        // cells whose two geolocation rows' box leaves the position out is passed over: the
        // same first cell in scan order, without testing every cell of a swath the position
        // misses. Values that are not numbers never make a cell hit and are left out.
        struct Box {
            double latMin, latMax, lonMin, lonMax;
        };
        auto row_box = [&](long r) {
            // Four values at a time: a lane keeps a value only where the comparison holds,
            // as one value at a time would (a number never replaces its extreme).
            typedef float Four __attribute__((vector_size(16)));
            const float inf = HUGE_VALF;
            Four aMin = {inf, inf, inf, inf}, aMax = -aMin, oMin = aMin, oMax = -aMin;
            const float *a = la + r * w, *o = lo + r * w;
            long c = 0;
            for (; c + 4 <= w; c += 4) {
                Four x, y;
                std::memcpy(&x, a + c, sizeof x), std::memcpy(&y, o + c, sizeof y);
                aMin = x < aMin ? x : aMin, aMax = x > aMax ? x : aMax;
                oMin = y < oMin ? y : oMin, oMax = y > oMax ? y : oMax;
            }
            Box b{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
            auto low = [](double &m, float x) { if (x < m) m = x; };
            auto high = [](double &m, float x) { if (x > m) m = x; };
            for (int k = 0; k < 4; k++) {
                low(b.latMin, aMin[k]), high(b.latMax, aMax[k]);
                low(b.lonMin, oMin[k]), high(b.lonMax, oMax[k]);
            }
            for (; c < w; c++) {
                low(b.latMin, a[c]), high(b.latMax, a[c]);
                low(b.lonMin, o[c]), high(b.lonMax, o[c]);
            }
            return b;
        };
        Box upper = row_box(0);
        for (long r = 0; r + 1 < h; r++) {
            const Box lower = row_box(r + 1);
            // Rows that reach the date line or a pole take every longitude, and a cell
            // round a pole reaches beyond its corners' latitudes; great-circle edges bow a
            // little beyond the corners' box.
            const double latMin = std::min(upper.latMin, lower.latMin), latMax = std::max(upper.latMax, lower.latMax);
            const double lonMin = std::min(upper.lonMin, lower.lonMin), lonMax = std::max(upper.lonMax, lower.lonMax);
            const bool wraps = lonMax - lonMin > 180 || latMax > 80 || latMin < -80;
            const bool outside = (lat < latMin - 0.5 && !(wraps && latMin < -80)) ||
                                 (lat > latMax + 0.5 && !(wraps && latMax > 80)) ||
                                 (!wraps && (lon < lonMin - 1 || lon > lonMax + 1));
            upper = lower;
            if (outside) continue;
            for (long c = 0; c + 1 < w; c++)
                if (found(r, c)) return 1;
        }
    } else {
        for (long r = 0; r + 1 < h; r++)
            for (long c = 0; c + 1 < w; c++)
                if (found(r, c)) return 1;
    }
    const long corners[4][2] = {{0, 0}, {h - 1, 0}, {0, w - 1}, {h - 1, w - 1}};
    double best = 0;
    for (int k = 0; k < 4; k++) {
        const double dy = LA(corners[k][0], corners[k][1]) - lat;
        const double dx = LO(corners[k][0], corners[k][1]) - lon;
        const double d = dy * dy + dx * dx;
        if (k == 0 || d < best) {
            best = d;
            *row = (int)corners[k][0], *col = (int)corners[k][1];
        }
    }
    return 0;
}

// The cell of a grid of rows x columns cells over the loaded grid's extent.
int grid_lookup(double lat, double lon, int rows, int columns, int *row, int *col) {
    const GranuleGeometry &g = GEOMETRY;
    double x = 0, y = 0;
    if (!g.gridForward || g.gridWidth < 1 || g.gridHeight < 1 || rows < 1 || columns < 1 ||
        g.gridForward(lon * PI180, lat * PI180, &x, &y, g.gridName) != 0)
        return 0;
    const double px = columns == g.gridWidth ? g.gridXPixel : g.gridXPixel * g.gridWidth / columns;
    const double py = rows == g.gridHeight ? g.gridYPixel : g.gridYPixel * g.gridHeight / rows;
    // Cell (c, r) covers x from the west edge + c px and y down from the north edge - r py.
    // A point on the grid's outer edge (the date line, a pole) belongs to the edge cell.
    auto cell = [](double at, int count) {
        if (at > -1e-9 && at < 0) return 0.0;
        if (at >= count && at < count + 1e-9) return count - 1.0;
        return std::floor(at);
    };
    const double fc = cell((x - g.gridXMin) / px, columns), fr = cell((g.gridYMax - y) / py, rows);
    if (!(fc >= 0 && fr >= 0 && fc < columns && fr < rows)) return 0;
    const int c = (int)fc, r = (int)fr;
    *row = r, *col = c;
    return 1;
}

IndexMapCacheSlot &current_slot() { return CHECK_FULL() ? IMAINDEX.full : IMAINDEX.zoom; }

void free_slot(IndexMapCacheSlot &s) {
    std::free(s.rowMap);
    std::free(s.colMap);
    s = IndexMapCacheSlot{};
}

// Unprojected image scale: image rows per geolocation row.
float raw_factor(int imageHeight, int32_t h) { return (float)((double)imageHeight / h); }

int raw_index(double bound, float f) { return float_to_int<int>((float)(bound / f + 0.5f)); }

bool grid_inverse(int col, int row, double *lat, double *lon) {
    const GranuleGeometry &g = GEOMETRY;
    if (!g.gridInverse) return false;
    const double x = g.gridXMin + g.gridXPixel * col;
    const double y = g.gridYMax - g.gridYPixel * row;
    double lo = 0, la = 0;
    if (g.gridInverse(x, y, &lo, &la, 1, g.gridName) != 0) return false;
    *lat = la / PI180, *lon = lo / PI180;
    return true;
}

}  // namespace

int get_MODIS_indexNS(double lat, double lon, int *row, int *col) {
    if (is_CERESFORMAT()) return nearest_footprint(lat, lon, row, col);
    *row = *col = 0;
    const int code = GEOMETRY.gridParams.code;
    if (code == -1) return swath_lookup(lat, lon, row, col);
    if (code == 77) return get_MODIS_indexNSBINNED(CURX, CURY, lat, lon, row, col);
    return grid_lookup(lat, lon, GEOMETRY.gridHeight, GEOMETRY.gridWidth, row, col);
}

int get_MODIS_grid_cell(double lat, double lon, int rows, int columns, int *row, int *col) {
    const int code = GEOMETRY.gridParams.code;
    if (code == -1 || code == 77 || is_CERESFORMAT()) return 0;
    return grid_lookup(lat, lon, rows, columns, row, col);
}

double gryvane::longitude_in_turn(double lon, double west) {
    if (!std::isfinite(lon) || !std::isfinite(west)) return lon;
    return west + std::fmod(std::fmod(lon - west, 360.0) + 360.0, 360.0);
}

void gryvane::longitudes_toward_box(double *west, double *east, double boxWest, double boxEast) {
    if (!(*west <= *east) || !(boxWest <= boxEast)) return;
    if (*east - *west >= 359.9) {
        const double middle = (boxWest + boxEast) / 2;
        *west = middle - 180, *east = middle + 180;
        return;
    }
    double lo = 0, hi = 0;
    bool met = false;
    for (int k = -2; k <= 2; k++) {
        const double a = *west + 360.0 * k, b = *east + 360.0 * k;
        if (a > boxEast || b < boxWest) continue;
        lo = met ? std::min(lo, a) : a, hi = met ? std::max(hi, b) : b;
        met = true;
    }
    if (met) *west = lo, *east = hi;
}

namespace {

// A longitude lies in the box [west, east] in some turn: whole turns are added exactly, not
// through a remainder, which rounds a longitude on the box's edge (180 in a box ending at
// -180) off it.
bool longitude_in_box(double lon, double west, double east) {
    if (!std::isfinite(lon)) return false;
    for (int k = -2; k <= 2; k++)
        if (lon + 360.0 * k >= west && lon + 360.0 * k <= east) return true;
    return false;
}

// Latitude and longitude (degrees) of the centre of grid cell (r, c); false where it has
// none: the inverse fails, or the centre lies off the map (beyond a sinusoidal map's side
// the inverse gives a longitude a turn round, which the forward does not bring back).
bool grid_centre(const GranuleGeometry &g, long r, long c, double *lat, double *lon) {
    const double x = g.gridXMin + g.gridXPixel * (c + 0.5);
    const double y = g.gridYMax - g.gridYPixel * (r + 0.5);
    double lo = 0, la = 0, bx = 0, by = 0;
    if (g.gridInverse(x, y, &lo, &la, 1, g.gridName) != 0 || !std::isfinite(lo) || !std::isfinite(la))
        return false;
    const double reach = 1e-3 * std::max(std::fabs(g.gridXPixel), std::fabs(g.gridYPixel));
    if (g.gridForward && (g.gridForward(lo, la, &bx, &by, g.gridName) != 0 || !(std::fabs(bx - x) <= reach) ||
                          !(std::fabs(by - y) <= reach)))
        return false;
    *lat = la / PI180, *lon = lo / PI180;
    return true;
}

}  // namespace

namespace {

// Whether some cell centre of the loaded grid lies in a box, as box_cells takes them, found
// without placing every cell: a block of cells is passed over when the positions of its
// centres sampled on a 3 x 3 lattice, widened by their own spread, stay beside the box. A
// block holding a position off the map, a pole or longitudes more than 90 degrees apart
// (a seam, the cells round a pole) is split instead, and a small block tests every cell.
class GridBoxSearch {
public:
    // Only the cells that `keep` takes count, when it is given.
    GridBoxSearch(double latMin, double latMax, double lonMin, double lonMax,
                  const gryvane::CellTest *keep = nullptr)
        : g_(GEOMETRY), latMin_(latMin), latMax_(latMax), lonMin_(lonMin), lonMax_(lonMax), keep_(keep) {
        for (int k = 0; k < 2; k++) {
            double x = 0, y = 0;
            pole_[k] = g_.gridForward && g_.gridForward(0, (k ? -90 : 90) * PI180, &x, &y, g_.gridName) == 0 &&
                       std::isfinite(x) && std::isfinite(y);
            poleX_[k] = x, poleY_[k] = y;
        }
    }

    bool any(long r0, long r1, long c0, long c1) const {
        const long rows = r1 - r0 + 1, cols = c1 - c0 + 1;
        if (rows * cols <= kLeaf) {
            for (long r = r0; r <= r1; r++)
                for (long c = c0; c <= c1; c++)
                    if (in_box(r, c)) return true;
            return false;
        }
        const long rr[3] = {r0, (r0 + r1) / 2, r1}, cc[3] = {c0, (c0 + c1) / 2, c1};
        double lat[9], lon[9];
        bool split = false;
        for (int k = 0; k < 9; k++) {
            if (!centre(rr[k / 3], cc[k % 3], &lat[k], &lon[k])) split = true;
            else if (inside(lat[k], lon[k]) && kept(rr[k / 3], cc[k % 3])) return true;
        }
        split = split || holds_pole(r0, r1, c0, c1);
        if (!split) {
            double dMin = 0, dMax = 0, aMin = lat[4], aMax = lat[4];
            for (int k = 0; k < 9; k++) {
                const double d = std::remainder(lon[k] - lon[4], 360.0);
                dMin = std::min(dMin, d), dMax = std::max(dMax, d);
                aMin = std::min(aMin, lat[k]), aMax = std::max(aMax, lat[k]);
            }
            if (dMax - dMin > 90) {
                split = true;
            } else {
                const double a = aMax - aMin + kSpread, d = dMax - dMin + kSpread;
                if (!(aMax + a >= latMin_ && aMin - a <= latMax_) ||
                    !longitudes_meet(lon[4] + dMin - d, lon[4] + dMax + d))
                    return false;
            }
        }
        const long rm = (r0 + r1) / 2, cm = (c0 + c1) / 2;
        if (rows > 1 && cols > 1)
            return any(r0, rm, c0, cm) || any(r0, rm, cm + 1, c1) || any(rm + 1, r1, c0, cm) ||
                   any(rm + 1, r1, cm + 1, c1);
        if (rows > 1) return any(r0, rm, c0, c1) || any(rm + 1, r1, c0, c1);
        return any(r0, r1, c0, cm) || any(r0, r1, cm + 1, c1);
    }

private:
    // Blocks of at most this many cells test every cell.
    static constexpr long kLeaf = 256;
    // Degrees added to the widening: a block of equal positions is still a block.
    static constexpr double kSpread = 1e-9;

    bool centre(long r, long c, double *lat, double *lon) const { return grid_centre(g_, r, c, lat, lon); }
    bool inside(double lat, double lon) const {
        return lat >= latMin_ && lat <= latMax_ && longitude_in_box(lon, lonMin_, lonMax_);
    }
    bool kept(long r, long c) const { return !keep_ || (*keep_)(r, c, g_.gridWidth, g_.gridHeight); }
    bool in_box(long r, long c) const {
        double lat = 0, lon = 0;
        return centre(r, c, &lat, &lon) && inside(lat, lon) && kept(r, c);
    }
    // The longitudes west .. east (west <= east) meet the box in some turn.
    bool longitudes_meet(double west, double east) const {
        if (east - west >= 360) return true;
        const double from = gryvane::longitude_in_turn(west, lonMin_);
        return from <= lonMax_ || from + (east - west) >= lonMin_ + 360;
    }
    // A pole lies within the block's cells grown by a cell on every side.
    bool holds_pole(long r0, long r1, long c0, long c1) const {
        const double x0 = g_.gridXMin + g_.gridXPixel * (c0 - 1), x1 = g_.gridXMin + g_.gridXPixel * (c1 + 2);
        const double y0 = g_.gridYMax - g_.gridYPixel * (r1 + 2), y1 = g_.gridYMax - g_.gridYPixel * (r0 - 1);
        for (int k = 0; k < 2; k++)
            if (pole_[k] && poleX_[k] >= std::min(x0, x1) && poleX_[k] <= std::max(x0, x1) &&
                poleY_[k] >= std::min(y0, y1) && poleY_[k] <= std::max(y0, y1))
                return true;
        return false;
    }

    const GranuleGeometry &g_;
    double latMin_, latMax_, lonMin_, lonMax_;
    const gryvane::CellTest *keep_;
    bool pole_[2] = {false, false};
    double poleX_[2] = {0, 0}, poleY_[2] = {0, 0};
};

}  // namespace

namespace {

// The pixels' own positions (cw x ch) of a working lattice of their corners (w x h), as the
// file has them; false where the lattice is none or its centres are not kept.
bool centres_of_corner_lattice(const float *la, int32_t w, int32_t h, const float **cla, const float **clo, long *cw,
                               long *ch) {
    const SatelliteFileState &a = ATMCOR;
    if (!la || la != a.workLat || a.srcGeoWidth < 1 || w != a.srcGeoWidth + 1 || h != a.srcGeoHeight + 1) return false;
    if (a.fileLat && a.fileLon && a.fileGeoWidth == a.srcGeoWidth && a.fileGeoHeight == a.srcGeoHeight)
        *cla = a.fileLat, *clo = a.fileLon;
    else if (a.srcLat && a.srcLon)
        *cla = a.srcLat, *clo = a.srcLon;
    else
        return false;
    *cw = a.srcGeoWidth, *ch = a.srcGeoHeight;
    return true;
}

// Offers `visit` each cell whose position (degrees) `in` takes, with the size of the
// lattice of positions it belongs to, until it answers true; true when it did.
bool visit_cells_where(const std::function<bool(double lat, double lon)> &in, const gryvane::CellTest &visit) {
    const GranuleGeometry &g = GEOMETRY;
    if (g.gridParams.code != -1 && g.gridParams.code != 77) {
        // A cell is in the box when its centre is.
        if (!g.gridInverse || g.gridWidth < 1 || g.gridHeight < 1) return false;
        for (long r = 0; r < g.gridHeight; r++)
            for (long c = 0; c < g.gridWidth; c++) {
                double lat = 0, lon = 0;
                if (grid_centre(g, r, c, &lat, &lon) && in(lat, lon) && visit(r, c, g.gridWidth, g.gridHeight))
                    return true;
            }
        return false;
    }
    int32_t w = 0, h = 0;
    float *la = nullptr, *lo = nullptr;
    set_geometry_arrays(&w, &h, &la, &lo);
    // A lattice of pixel corners: the pixels' own positions as the file has them decide
    // (a pixel whose position is fill is in no box).
    const float *cla = nullptr, *clo = nullptr;
    long cw = 0, ch = 0;
    const float *pla = la, *plo = lo;
    if (centres_of_corner_lattice(la, w, h, &cla, &clo, &cw, &ch)) pla = cla, plo = clo, w = int32_t(cw), h = int32_t(ch);
    if (!pla || !plo || w < 1 || h < 1) return false;
    for (long r = 0; r < h; r++)
        for (long c = 0; c < w; c++)
            if (!gryvane::fill_geolocation_at(int(r), int(c), w, h) && in(pla[r * w + c], plo[r * w + c]) && visit(r, c, w, h))
                return true;
    return false;
}

// The same for the cells whose position lies in the box (pairs in order).
bool visit_box_cells(double latMin, double latMax, double lonMin, double lonMax, const gryvane::CellTest &visit) {
    return visit_cells_where(
        [&](double lat, double lon) { return lat >= latMin && lat <= latMax && longitude_in_box(lon, lonMin, lonMax); },
        visit);
}

// The pixels of a swath whose footprint, the quadrilateral of their corners in the working
// lattice, holds the point of the box nearest their centre in latitude and longitude: a box
// narrower than a pixel, between the centres, lies in the pixels round it (a fine field's
// 1 km centres lie several of its pixels apart).
bool visit_footprints_meeting_box(double latMin, double latMax, double lonMin, double lonMax,
                                  const gryvane::CellTest &visit) {
    const GranuleGeometry &g = GEOMETRY;
    if (g.gridParams.code != -1 && g.gridParams.code != 77) return false;
    int32_t w = 0, h = 0;
    float *la = nullptr, *lo = nullptr;
    set_geometry_arrays(&w, &h, &la, &lo);
    const float *cla = nullptr, *clo = nullptr;
    long cw = 0, ch = 0;
    if (!centres_of_corner_lattice(la, w, h, &cla, &clo, &cw, &ch)) return false;
    const double mid = (lonMin + lonMax) / 2;
    for (long r = 0; r < ch; r++)
        for (long c = 0; c < cw; c++) {
            const long k[4] = {r * w + c, r * w + c + 1, (r + 1) * w + c + 1, (r + 1) * w + c};
            float south = 90, north = -90;
            bool usable = true;
            for (int j = 0; j < 4; j++) {
                usable = usable && std::fabs(la[k[j]]) <= 90 && std::fabs(lo[k[j]]) <= 360;
                south = std::min(south, la[k[j]]), north = std::max(north, la[k[j]]);
            }
            // Far from the box in latitude, or in longitude where the pixel spans less than a
            // quarter turn (one round a pole spans any), it holds none of it.
            if (!usable || (north < 85 && south > -85 && (north < latMin || south > latMax))) continue;
            double west = 0, east = 0;
            for (int j = 1; j < 4; j++) {
                const double d = std::remainder((double)lo[k[j]] - lo[k[0]], 360.0);
                west = std::min(west, d), east = std::max(east, d);
            }
            if (east - west < 90) {
                const double from = lo[k[0]] + west, to = lo[k[0]] + east;
                if (!longitude_in_box(from, lonMin, lonMax) && !longitude_in_box(to, lonMin, lonMax) &&
                    !longitude_in_box(lonMin, from, to))
                    continue;
            }
            const long i = r * cw + c;
            if (!(std::fabs(cla[i]) <= 90 && std::fabs(clo[i]) <= 360) ||
                gryvane::fill_geolocation_at(int(r), int(c), int32_t(cw), int32_t(ch)))
                continue;
            const double qlat = std::clamp((double)cla[i], latMin, latMax);
            const double qlon = std::clamp(mid + std::remainder(clo[i] - mid, 360.0), lonMin, lonMax);
            double q[4][3], p[3];
            for (int j = 0; j < 4; j++) gryvane::unit_vector(la[k[j]], lo[k[j]], q[j]);
            gryvane::unit_vector(qlat, qlon, p);
            if (gryvane::quadrilateral_holds(q, p, 0) && visit(r, c, cw, ch)) return true;
        }
    return false;
}

}  // namespace

bool gryvane::box_cells(double latMin, double latMax, double lonMin, double lonMax, int *row0,
                        int *row1, int *col0, int *col1) {
    if (latMin > latMax) std::swap(latMin, latMax);
    if (lonMin > lonMax) std::swap(lonMin, lonMax);
    long r0 = LONG_MAX, r1 = -1, c0 = LONG_MAX, c1 = -1;
    visit_box_cells(latMin, latMax, lonMin, lonMax, [&](long r, long c, long, long) {
        r0 = std::min(r0, r), r1 = std::max(r1, r), c0 = std::min(c0, c), c1 = std::max(c1, c);
        return false;
    });
    if (r1 < 0) return false;
    *row0 = int(r0), *row1 = int(r1), *col0 = int(c0), *col1 = int(c1);
    return true;
}

bool gryvane::holds_cells_where(const std::function<bool(double lat, double lon)> &in) {
    return visit_cells_where(in, [](long, long, long, long) { return true; });
}

bool gryvane::box_holds_cells(double latMin, double latMax, double lonMin, double lonMax) {
    return box_holds_cells_where(latMin, latMax, lonMin, lonMax, nullptr);
}

bool gryvane::box_holds_cells_where(double latMin, double latMax, double lonMin, double lonMax,
                                    const CellTest &keep) {
    if (latMin > latMax) std::swap(latMin, latMax);
    if (lonMin > lonMax) std::swap(lonMin, lonMax);
    const GranuleGeometry &g = GEOMETRY;
    if (g.gridParams.code == -1 || g.gridParams.code == 77) {
        const CellTest kept = [&](long r, long c, long w, long h) { return !keep || keep(r, c, w, h); };
        return visit_box_cells(latMin, latMax, lonMin, lonMax, kept) ||
               visit_footprints_meeting_box(latMin, latMax, lonMin, lonMax, kept);
    }
    if (!g.gridInverse || g.gridWidth < 1 || g.gridHeight < 1) return false;
    return GridBoxSearch(latMin, latMax, lonMin, lonMax, keep ? &keep : nullptr)
        .any(0, g.gridHeight - 1, 0, g.gridWidth - 1);
}

int get_MODIS_indexNS2(int screenRow, int screenCol, double lat, double lon, int *row,
                       int *col, int *fromCache) {
    *fromCache = 0;
    const IndexMapCacheSlot &s = current_slot();
    if (!s.rowMap || is_CERESFORMAT()) return get_MODIS_indexNS(lat, lon, row, col);
    *row = *col = 0;
    *fromCache = 1;
    const long mapRow = (long)s.mapHeight - 1 - screenRow - s.rowShift;
    const long mapCol = (long)screenCol - s.colShift;
    if (screenRow < 0 || screenCol < 0 || mapRow < 0 || mapRow >= s.mapHeight || mapCol < 0 ||
        mapCol >= s.mapWidth)
        return 0;
    const long k = mapRow * s.mapWidth + mapCol;
    if (s.rowMap[k] >= 65534 || s.colMap[k] >= 65534) return 0;
    *row = s.rowMap[k], *col = s.colMap[k];
    return 1;
}

void get_MODIS_rawindex(int row, int col, double *lat, double *lon) {
    *lat = *lon = 0;
    if (GEOMETRY.gridParams.code != -1) {
        grid_inverse(col, row, lat, lon);
        return;
    }
    int32_t w = 0, h = 0;
    float *la = nullptr, *lo = nullptr;
    set_geometry_arrays(&w, &h, &la, &lo);
    if (!la || !lo || w < 1 || h < 1) return;
    const float f = raw_factor(TOWOMOD.imageHeight, h);
    const int m = raw_index(row, f), n = raw_index(col, f);
    if (m < 0 || n < 0 || m >= h || n >= w) return;
    *lat = la[(long)m * w + n];
    *lon = lo[(long)m * w + n];
}

void get_MODIS_rawindex2(int col1, int col2, int row1, int row2, double *lonMin,
                         double *lonMax, double *latMin, double *latMax, int,
                         int imageHeight) {
    *lonMin = *latMin = 9999;
    *lonMax = *latMax = -9999;
    if (GEOMETRY.gridParams.code != -1) {
        const int corners[4][2] = {{col1, row1}, {col2, row2}, {col1, row2}, {col2, row1}};
        for (const auto &c : corners) {
            double la = 0, lo = 0;
            if (!grid_inverse(c[0], c[1], &la, &lo)) continue;
            *lonMin = std::min(*lonMin, lo), *lonMax = std::max(*lonMax, lo);
            *latMin = std::min(*latMin, la), *latMax = std::max(*latMax, la);
        }
        if (*lonMin == 9999) *lonMin = -180;
        if (*latMin == 9999) *latMin = -90;
        if (*lonMax == -9999) *lonMax = 180;
        if (*latMax == -9999) *latMax = 90;
        *lonMin = std::clamp(*lonMin, -180.0, 180.0), *lonMax = std::clamp(*lonMax, -180.0, 180.0);
        *latMin = std::clamp(*latMin, -90.0, 90.0), *latMax = std::clamp(*latMax, -90.0, 90.0);
        return;
    }
    int32_t w = 0, h = 0;
    float *la = nullptr, *lo = nullptr;
    set_geometry_arrays(&w, &h, &la, &lo);
    if (!la || !lo || w < 1 || h < 1) return;
    const float f = raw_factor(imageHeight, h);
    const int r0 = std::max(raw_index(row1, f), 0), r1 = std::min(raw_index(row2, f), h);
    const int c0 = std::max(raw_index(col1, f), 0), c1 = std::min(raw_index(col2, f), w);
    for (long r = r0; r < r1; r++)
        for (long c = c0; c < c1; c++) {
            const double a = la[r * w + c], b = lo[r * w + c];
            *lonMin = std::min(*lonMin, b), *lonMax = std::max(*lonMax, b);
            *latMin = std::min(*latMin, a), *latMax = std::max(*latMax, a);
        }
}

void SET_IMAINDEX() {
    IMAINDEX.active = 1;
    free_slot(current_slot());
}

void CLEAR_IMAINDEX() {
    IMAINDEX.active = 0;
    free_slot(IMAINDEX.full);
    free_slot(IMAINDEX.zoom);
}

int FILL_IMAINDEX(int mapWidth, int mapHeight, int sourceWidth, int sourceHeight,
                  const uint16_t *rowMap, const uint16_t *colMap) {
    if (!IMAINDEX.active) return 1;
    IndexMapCacheSlot &s = current_slot();
    if (s.rowMap) return 1;
    const long n = mapWidth > 0 && mapHeight > 0 ? (long)mapWidth * mapHeight : 0;
    if (n == 0 || !rowMap || !colMap) return 0;
    free_slot(s);
    s.sourceWidth = sourceWidth, s.sourceHeight = sourceHeight;
    s.mapWidth = mapWidth, s.mapHeight = mapHeight;
    // The maps of the reprojection in force are drawn as the window's walk places them.
    const ReprojectionState &t = TOWOMOD;
    if (rowMap == t.REFI && mapWidth == t.gridWidth && mapHeight == t.gridHeight) {
        int rows = 0, columns = 0, extra = 0;
        compute_static_shift(&rows, &columns, &extra);
        s.rowShift = mapHeight - t.requestedHeight + rows + extra;
        s.colShift = columns;
    }
    s.rowMap = (uint16_t *)gryvane::large_block(sizeof(uint16_t) * (size_t)n);
    s.colMap = (uint16_t *)gryvane::large_block(sizeof(uint16_t) * (size_t)n);
    if (!s.rowMap || !s.colMap) {
        CLEAR_IMAINDEX();
        return 0;
    }
    std::memcpy(s.rowMap, rowMap, sizeof(uint16_t) * (size_t)n);
    std::memcpy(s.colMap, colMap, sizeof(uint16_t) * (size_t)n);
    for (long k = 0; k < n; k++) {
        uint16_t &r = s.rowMap[k], &c = s.colMap[k];
        if (r == 65535 || (r <= 32767 && c <= 32767)) continue;
        if (r != 0) r = (uint16_t)(65536 - r);
        if (c != 0) c = (uint16_t)(65536 - c);
    }
    return 1;
}
