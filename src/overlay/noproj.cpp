// Map overlays and the grid on unprojected swaths: points are placed through the cell of
// the granule's geolocation grid that holds them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/numeric.h"
#include "hdf/hdf.h"
#include "overlay/hooks.h"
#include "overlay/map_drawing.h"
#include "overlay/overlay.h"
#include "proj/proj.h"
#include "proj/quadrilateral.h"

using gryvane::call_hook;
using gryvane::OVERLAY_HOOKS;

// Geolocation grid shared by all searches below. When borrowed is set, the coordinate arrays
// belong to ATMCOR and must not be freed here.
GeoCache ATMCOR2 = {0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0};

// Row and column offsets of the eight neighbours, read in pairs: left and right in the same row
// first, then the row before, then the row after.
const int inh[8] = {0, 0, -1, -1, -1, 1, 1, 1};
const int inw[8] = {-1, 1, 0, -1, 1, 0, -1, 1};

using namespace gryvane::overlay;

// The file name is the cache's own copy and is freed even when the arrays are borrowed. Calling
// this on an empty cache does no harm.
void clear_ATMCOR2() {
    GeoCache &c = ATMCOR2;
    if (!c.borrowed) {
        std::free(c.latitude);
        std::free(c.longitude);
    }
    std::free(c.fileName);
    c = GeoCache{0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0};
}

namespace {

// The geolocation the cache is built from: the working arrays, else the 1 km ones.
struct GeoSource {
    const float *lat, *lon;
    int width, height;
};

GeoSource geolocation_source() {
    const SatelliteFileState &a = ATMCOR;
    // The 1 km arrays are used only while the working grid has no rows and both arrays exist.
    // Otherwise the working pointers are returned, possibly null, and prepare_cache rejects those.
    if (a.workGeoHeight == 0 && a.srcLat && a.srcLon)
        return {a.srcLat, a.srcLon, a.srcGeoWidth, a.srcGeoHeight};
    return {a.workLat, a.workLon, a.workGeoWidth, a.workGeoHeight};
}

// Builds the cache for the open file when it has none or its source has changed; false
// when there is no usable grid.
bool prepare_cache() {
    GeoCache &c = ATMCOR2;
    const GeoSource s = geolocation_source();
    const bool sameFile = c.fileName && std::strcmp(c.fileName, HDFFileName) == 0;
    // The name alone is not enough: the arrays can be replaced while the same file stays open, and
    // a borrowed cache would then point at the old ones.
    const bool sameSource = c.sourceLatitude == s.lat && c.sourceLongitude == s.lon &&
                            c.sourceWidth == s.width && c.sourceHeight == s.height;
    if (!sameFile || !sameSource) clear_ATMCOR2();
    // A null latitude marks an empty cache, either on first use or after the clearing above.
    if (!c.latitude) {
        if (!s.lat || !s.lon || s.width < 2 || s.height < 2) return false;
        c.fileName = strdup(HDFFileName);
        c.sourceLatitude = s.lat, c.sourceLongitude = s.lon;
        c.sourceWidth = s.width, c.sourceHeight = s.height;
        c.width = TOWOMOD.dataWidth;
        c.height = TOWOMOD.dataHeight;
        c.borrowed = 0;
        // A source smaller than the data in either direction is resized: 300 x 400 against data of
        // 1500 x 2000 goes through the hook, while 1500 x 2000 is used in place.
        if (s.width < c.width || s.height < c.height) {
            float *lat = nullptr, *lon = nullptr;
            int32_t w = c.width, h = c.height;
            float *srcLat = const_cast<float *>(s.lat), *srcLon = const_cast<float *>(s.lon);
            // The resize hands back the source arrays themselves when it cannot allocate.
            if (!call_hook(OVERLAY_HOOKS.coarse_geolocation, srcLat, srcLon, &lat, &lon, s.width,
                           s.height, &w, &h) ||
                !lat || !lon || lat == srcLat || lon == srcLon) {
                // Only arrays that differ from the source were allocated for this call; the source
                // ones still belong to ATMCOR. Clearing the cache afterwards makes the next call
                // try again.
                if (lat != srcLat) std::free(lat);
                if (lon != srcLon) std::free(lon);
                clear_ATMCOR2();
                return false;
            }
            c.latitude = lat, c.longitude = lon;
            // The hook receives the size by pointer, so the size it leaves there is the one
            // recorded.
            c.width = w, c.height = h;
        } else {
            c.latitude = const_cast<float *>(s.lat);
            c.longitude = const_cast<float *>(s.lon);
            c.width = s.width, c.height = s.height;
            c.borrowed = 1;
        }
    }
    // A cell needs two rows and two columns of points, so a smaller grid is refused.
    return c.latitude && c.width >= 2 && c.height >= 2;
}

// The drawers and the search test this themselves, since they can be called without going through
// prepare_cache.
bool cache_usable() {
    return ATMCOR2.latitude && ATMCOR2.longitude && ATMCOR2.width >= 2 && ATMCOR2.height >= 2;
}

// Point inside the granule's box.
bool in_granule_box(double lon, double lat) {
    const GranuleGeometry &g = GEOMETRY;
    // Corners go round the box: upper left, upper right, lower right, lower left. The drawers use
    // this cheap test to drop points before searching for a cell.
    return is_quadri(lon, lat, g.latMax, g.latMax, g.latMin, g.latMin, g.lonMin, g.lonMax,
                     g.lonMax, g.lonMin) != 0;
}

// Cell (i, j) of the cached grid holds the point.
bool in_cell(int i, int j, double lon, double lat) {
    const GeoCache &c = ATMCOR2;
    // A cell needs the next row and column too, so the last valid one is (height - 2, width - 2).
    // Callers may pass any indices because of this test.
    if (i < 0 || j < 0 || i > c.height - 2 || j > c.width - 2) return false;
    // Corners are numbered round the cell, not row by row. At width 100, cell (2, 3) gives p1 =
    // 203, p2 = 204, p3 = 304 and p4 = 303.
    const long p1 = long(i) * c.width + j, p2 = p1 + 1, p4 = p1 + c.width, p3 = p4 + 1;
    const float *la = c.latitude, *lo = c.longitude;
    return is_quadri(lon, lat, la[p1], la[p2], la[p3], la[p4], lo[p1], lo[p2], lo[p3],
                     lo[p4]) != 0;
}

// Pixel of the first grid point of a cell, with the zoom origin and the output scale.
struct CellMapping {
    float sx, sy;
    int zc, zr;
    CellMapping() {
        // Output pixels per grid column. With a 500-pixel image over 1000 columns the scale is
        // 0.5, so column 201 with zoom origin 100 lands on (201 - 100) x 0.5 + 0.5 = 51.
        sx = float(double(TOWOMOD.imageWidth) / ATMCOR2.width);
        sy = float(double(TOWOMOD.imageHeight) / ATMCOR2.height);
        // An origin of 0, 0 stays in force when the hook writes nothing.
        zc = zr = 0;
        call_hook(OVERLAY_HOOKS.zoom_cells, &zc, &zr, nullptr, nullptr);
    }
    void pixel(int i, int j, int *x, int *y) const {
        *x = to_int(double(float(j - zc) * sx) + 0.5);
        *y = to_int(double(float(i - zr) * sy) + 0.5);
    }
};

// Cell of a point from the search position: neighbours, a window, then the whole grid.
bool locate(int *row, int *column, double lon, double lat) {
    // Goes from cheap to costly, stopping at the first hit. Row and column are both the starting
    // position and the result; a failed search leaves them unchanged, so the next point still
    // starts from the last cell found.
    return check_latbox1km(row, column, 0, lon, lat) || check_latbox1km(row, column, 8, lon, lat) ||
           check_latbox1km(row, column, -1, lon, lat);
}

int clip(int v, int hi) { return std::max(0, std::min(v, hi)); }

// One band of rows or columns of the whole-grid search: test range and scan range.
struct Band {
    // The test range gives the corners of a quadrilateral, last index included; the scan range
    // stops before scanEnd.
    int testFirst, testLast, scanFirst, scanEnd;
};

Band row_band(int k) {
    // Neighbouring bands overlap, and the scan reaches 10 rows beyond the test. For a height of
    // 400, band 1 tests rows 85 to 215 and scans 75 to 224, so a point near a quarter's edge can
    // be found from either side.
    const int H = ATMCOR2.height, h2 = H / 2, h4 = H / 4;
    switch (k) {
    case 0: return {0, h4 + 15, 0, h4 + 25};
    case 1: return {h4 - 15, h2 + 15, h4 - 25, h2 + 25};
    case 2: return {h2 - 15, h2 + h4 + 15, h2 - 25, h2 + h4 + 25};
    default: return {h2 + h4 - 15, H - 1, h2 + h4 - 25, H - 1};
    }
}

Band column_band(int k, bool upperRight) {
    // The upper right quadrant starts its tests 15 columns earlier. For a width of 400, band 2
    // begins at 185 there and at 200 elsewhere, while the scan begins at 175 in both.
    const int W = ATMCOR2.width, w2 = W / 2, w4 = W / 4;
    switch (k) {
    case 0: return {0, w4 + 15, 0, w4 + 25};
    case 1: return {w4, 2 * w4 + 15, w4 - 25, w2 + 25};
    case 2: return {upperRight ? w2 - 15 : w2, w2 + w4 + 15, w2 - 25, w2 + w4 + 25};
    default: return {upperRight ? w2 + w4 - 15 : w2 + w4, 2 * w2 - 1, w2 + w4 - 25, W - 1};
    }
}

// Point inside the quadrilateral of four grid points (row, column), clipped to the grid.
bool in_grid_quad(const int rc[8], double lon, double lat) {
    const GeoCache &c = ATMCOR2;
    long p[4];
    // Clipping each row and column separately keeps the corner index inside the arrays, however
    // small the grid is.
    for (int k = 0; k < 4; k++)
        p[k] = long(clip(rc[2 * k], c.height - 1)) * c.width + clip(rc[2 * k + 1], c.width - 1);
    const float *la = c.latitude, *lo = c.longitude;
    return is_quadri(lon, lat, la[p[0]], la[p[1]], la[p[2]], la[p[3]], lo[p[0]], lo[p[1]],
                     lo[p[2]], lo[p[3]]) != 0;
}

}  // namespace

// Returns -1 when the point is outside the block or a corner is off the grid, 1 with the cell when
// found, and 0 when the block holds the point but none of the scanned cells does. The caller
// treats -1 and 0 differently.
int check_small_latlonbox(double lon, double lat, long topLeft, long bottomLeft, int columnSpan,
                          int firstColumn, int columnEnd, int firstRow, int rowEnd, int *row,
                          int *column) {
    const GeoCache &c = ATMCOR2;
    const long n = long(c.width) * c.height;
    const long corners[4] = {topLeft, topLeft + columnSpan, bottomLeft + columnSpan, bottomLeft};
    for (long k : corners)
        if (k < 0 || k >= n) return -1;
    const float *la = c.latitude, *lo = c.longitude;
    if (!is_quadri(lon, lat, la[corners[0]], la[corners[1]], la[corners[2]], la[corners[3]],
                   lo[corners[0]], lo[corners[1]], lo[corners[2]], lo[corners[3]]))
        return -1;
    // Only the lower bounds are clamped here; in_cell turns down rows and columns past the end.
    for (int i = std::max(firstRow, 0); i < rowEnd; i++)
        for (int j = std::max(firstColumn, 0); j < columnEnd; j++)
            if (in_cell(i, j, lon, lat)) {
                *row = i, *column = j;
                return 1;
            }
    return 0;
}

// A negative mode searches the whole grid, 0 tries the current cell and its eight neighbours, and
// a positive one scans a window that many rows either way. Returns 1 with the cell in row and
// column, or 0.
int check_latbox1km(int *row, int *column, int mode, double lon, double lat) {
    if (!cache_usable()) return 0;
    const int W = ATMCOR2.width, H = ATMCOR2.height;
    const int w2 = W / 2, h2 = H / 2;
    if (mode < 0) {
        // Each line holds four (row, column) corners going round one quadrant, in the order upper
        // left, upper right, lower left, lower right of the grid.
        const int quads[4][8] = {
            {0, 0, 0, w2, h2, w2, h2, 0},
            {0, w2, 0, 2 * w2 - 1, h2, 2 * w2 - 1, h2, w2},
            {h2, 0, h2, w2, H - 1, w2, H - 1, 0},
            {h2, w2, h2, 2 * w2 - 1, H - 1, 2 * w2 - 1, H - 1, w2},
        };
        for (int q = 0; q < 4; q++) {
            if (!in_grid_quad(quads[q], lon, lat)) continue;
            // Each quadrant covers two of the four bands in both directions: q = 2 takes row bands
            // 2 and 3 with column bands 0 and 1.
            const int rowBands[2] = {q < 2 ? 0 : 2, q < 2 ? 1 : 3};
            const int colBands[2] = {q % 2 == 0 ? 0 : 2, q % 2 == 0 ? 1 : 3};
            for (int a = 0; a < 2; a++)
                for (int b = 0; b < 2; b++) {
                    const Band r = row_band(rowBands[a]);
                    const Band c = column_band(colBands[b], q == 1);
                    const int tr0 = clip(r.testFirst, H - 1), tr1 = clip(r.testLast, H - 1);
                    const int tc0 = clip(c.testFirst, W - 1), tc1 = clip(c.testLast, W - 1);
                    // Corners are passed as flat indices. On a 400 x 400 grid the first block
                    // tests rows and columns 0 to 115, giving top left 0, bottom left 115 x 400 =
                    // 46000 and span 115, and scans 0 to 124.
                    const int res = check_small_latlonbox(
                        lon, lat, long(tr0) * W + tc0, long(tr1) * W + tc0, tc1 - tc0,
                        clip(c.scanFirst, W - 1), clip(c.scanEnd, W - 1),
                        clip(r.scanFirst, H - 1), clip(r.scanEnd, H - 1), row, column);
                    // The first block that contains the point decides, even if no cell was found
                    // in it; only -1 moves on to the next block.
                    if (res >= 0) return res;
                }
        }
        return 0;
    }
    if (mode != 0) {
        // Only the row reach follows mode; columns always use 5. The upper ends are exclusive, so
        // from cell (50, 20) mode 8 scans rows 42 to 57 and columns 15 to 24.
        const int r0 = std::max(0, *row - mode), r1 = std::min(*row + mode, H - 1);
        const int c0 = std::max(0, *column - 5), c1 = std::min(*column + 5, W - 1);
        for (int i = r0; i < r1; i++)
            for (int j = c0; j < c1; j++)
                if (in_cell(i, j, lon, lat)) {
                    *row = i, *column = j;
                    return 1;
                }
        return 0;
    }
    // A hit in the current cell leaves the position as it is, which is the common cheap case when
    // successive points lie close together.
    if (in_cell(clip(*row, H - 2), clip(*column, W - 2), lon, lat)) return 1;
    for (int k = 0; k < 8; k++) {
        // At the grid's edge clipping can give a cell already tried, which is merely tested again.
        const int i = clip(*row + inh[k], H - 2), j = clip(*column + inw[k], W - 2);
        if (in_cell(i, j, lon, lat)) {
            *row = i, *column = j;
            return 1;
        }
    }
    return 0;
}

void insert_map_drawings_noproj(int mode, unsigned char *plane1, unsigned char *plane2,
                                unsigned char *plane3, int width, int height) {
    if (!overlays_drawable()) return;
    // The cache has to be ready before drawing, as the two drawers only check it and never build
    // it.
    if (!prepare_cache()) return;
    draw_overlays(Zel_drop_world_map_noproj, Zel_drop_gridsdraw_noproj, mode, plane1, plane2,
                  plane3, width, height, 1);
}

int Zel_drop_world_map_noproj(int mode, const char *fileName, int colorCode,
                              unsigned char *plane1, unsigned char *plane2,
                              unsigned char *plane3, int width, int height, int indexValue) {
    VectorMap map;
    // 0 means the map file could not be used; after that the result is 1 even when no point falls
    // on the granule.
    if (!read_vector_map(fileName, map)) return 0;
    if (!cache_usable()) return 1;
    const Target target =
        make_target(mode, colorCode, plane1, plane2, plane3, width, height, indexValue);
    const CellMapping cells;
    Pen pen;
    // The limit is a fifth of the image but at most 10: a width of 30 gives 6, a width of 500
    // gives 10. The pen's limits are exclusive, so no drawn step exceeds 9 pixels.
    pen.columnLimit = std::min(width / 5, 10);
    pen.rowLimit = std::min(height / 5, 10);
    // Kept across all points of the file, so each search starts from the cell where the last one
    // succeeded.
    int row = 0, column = 0;
    for_each_map_point(map, [&] { pen.lift(); }, [&](double lon, double lat) {
        // Points off the granule or its grid are skipped with the pen kept down.
        if (!in_granule_box(lon, lat) || !locate(&row, &column, lon, lat)) return;
        int x, y, x0, y0;
        cells.pixel(row, column, &x, &y);
        if (pen.step(x, y, width, height, &x0, &y0))
            target.line(x0, y0, x, y, ADDINGS.map_line_width);
    });
    return 1;
}

void Zel_drop_gridsdraw_noproj(int mode, int colorCode, unsigned char *plane1,
                               unsigned char *plane2, unsigned char *plane3, int width,
                               int height, int indexValue) {
    if (!cache_usable()) return;
    const Target target =
        make_target(mode, colorCode, plane1, plane2, plane3, width, height, indexValue);
    const CellMapping cells;
    // Not capped at 10 as for maps, since grid samples can lie much further apart: a width of 500
    // gives 100. They are applied to parallels only, through the flag passed below.
    const int columnLimit = width / 5, rowLimit = height / 5;
    const GridBounds bounds = grid_bounds(180, 90);
    int row = 0, column = 0;
    // The 100 samples split the range into 99 steps, so a latitude range of 19.8 degrees gives
    // chords of 0.2 degrees.
    for_each_grid_chord(bounds, 100, [&](double lonA, double latA, double lonB, double latB,
                                         bool parallel) {
        // Only the start is tested against the box; the far end is left to the cell search, and
        // the chord is dropped if that fails.
        if (!in_granule_box(lonA, latA)) return;
        if (!locate(&row, &column, lonA, latA)) return;
        int xa, ya, xb, yb;
        cells.pixel(row, column, &xa, &ya);
        // Starts from the cell of the first end, normally close by, and overwrites row and column,
        // so the first pixel must be computed before this call.
        if (!locate(&row, &column, lonB, latB)) return;
        cells.pixel(row, column, &xb, &yb);
        if (grid_chord_drawn(xa, ya, xb, yb, width, height, parallel, columnLimit, rowLimit))
            target.line(xa, ya, xb, yb, ADDINGS.grid_line_width);
    });
}
