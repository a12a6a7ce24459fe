// Map-projection output: the output grid in projection units, the swath fill into a
// latitude/longitude staging grid, the inverse lookup of every output pixel in it, and
// the auto-crop of polar granules.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "modis/swath_engine.h"
#include "modis/swath_parallel.h"
#include "modis/swath_walk.h"

AutoCropState AUTOCROP = {};

namespace {

using gryvane::float_to_int;

// A map of `cells` entries, unwritten; null when it cannot be had.
uint16_t *new_map(int64_t cells) {
    if (cells < 1) return nullptr;
    if (gryvane::PROBE_BUDGET >= 0 && 2 * cells > gryvane::PROBE_BUDGET) return nullptr;
    // The faults of fresh pages cost more than the work on them.
    return (uint16_t *)gryvane::large_block(sizeof(uint16_t) * (size_t)cells);
}

uint16_t *empty_map(int64_t cells) {
    uint16_t *m = new_map(cells);
    if (m) gryvane::fill_values(m, (size_t)cells, 65535);
    return m;
}

void free_output_maps() {
    clear_IMAREFI();
    TOWOMOD.REFI = TOWOMOD.REFJ = nullptr;
}

// Both output maps, empty (unwritten unless `empty`: the caller writes every entry); on
// failure the reports of a missing map pair.
bool allocate_output_maps(const char *tag = "(image(2))", bool retryList = true, bool empty = true) {
    ReprojectionState &t = TOWOMOD;
    free_output_maps();
    const int64_t cells = (int64_t)t.gridWidth * t.gridHeight;
    if (t.gridWidth >= 1 && t.gridHeight >= 1) {
        t.REFI = empty ? empty_map(cells) : new_map(cells);
        t.REFJ = !t.REFI ? nullptr : empty ? empty_map(cells) : new_map(cells);
    }
    if (t.REFI && t.REFJ) return true;
    free_output_maps();
    const int32_t *p = t.placement;
    if (int64_t(p[2]) + t.gridHeight < 0 || int64_t(p[0]) + t.gridWidth < 0 ||
        t.requestedHeight <= p[2] || t.requestedWidth <= p[0]) {
        std::printf("(image) Image out of boundaries!\n");
        std::fflush(stdout);
        hdf_message("Image out of boundaries!!");
        return false;
    }
    std::printf("%s Unable to get memory! %dx%d\n", tag, t.gridWidth, t.gridHeight);
    std::fflush(stdout);
    hdf_message("No memory space!!");
    if (retryList && EXTRABANDS.polarMode && !EXTRABANDS.retryPass) DOBADLIST();
    return false;
}

// The staging cell of a position in degrees, or -1; the cell sizes' reciprocals are kept,
// since this runs for every output cell.
class StagingCells {
public:
    explicit StagingCells(const IndexMapGrid &s)
        : s_(s), perLon_(1 / s.lonCell), perLat_(1 / s.latCell),
          wholeTurn_(s.lonMax - s.lonMin >= 360 - 1e-9) {}
    long at(double lon, double lat) const {
        const double y = lat - s_.latMin;
        const long sr = cell(y, perLat_);
        double x = lon - s_.lonMin;
        long sc = cell(x, perLon_);
        // A staging grid written past 180 or -180 holds the position a turn away. On a grid
        // of a whole turn the cell from its eastern edge on lies beyond it, over the first
        // cell, and holds only the pixels that cross that edge: a position there is the
        // first cell's. So is a position that the rounding below puts in it: the inverse
        // on that edge's meridian gives its longitude give or take a few ulps.
        if (sc < 0) x += 360, sc = cell(x, perLon_);
        else if (sc >= s_.width || (wholeTurn_ && sc == s_.width - 1)) x -= 360, sc = cell(x, perLon_);
        if (sr < 0 || sr >= s_.height || sc < 0 || sc >= s_.width) return -1;
        const long i = sr * s_.width + sc;
        // The fill samples a cell at its middle: a position on the edge before it lies as
        // near the middle of the cell before, and an empty cell gives way to a filled one
        // there (a swath's rim along that edge, 180 on a map centred on it).
        const bool onColumnEdge = on_edge(x, perLon_, sc), onRowEdge = on_edge(y, perLat_, sr);
        if (!(onColumnEdge || onRowEdge) || s_.REFI[i] != 65535) return i;
        const long before = sc > 0 ? sc - 1 : wholeTurn_ ? s_.width - 2 : -1;
        if (onColumnEdge && before >= 0 && s_.REFI[i - sc + before] != 65535) return i - sc + before;
        if (onRowEdge && sr > 0 && s_.REFI[i - s_.width] != 65535) return i - s_.width;
        return i;
    }

private:
    // The output cells' corners often fall on staging cells' edges (both grids divide one
    // box), where a box written a turn away rounds the other way: a position within a
    // billionth of a cell of an edge takes the cell the edge starts, whichever way it was
    // written.
    static long cell(double offset, double per) { return float_to_int<long>(offset * per + 1e-9); }
    // Whether the offset that cell() puts in cell k lies on that cell's first edge.
    static bool on_edge(double offset, double per, long k) { return offset * per < (double)k + 1e-9; }

    const IndexMapGrid &s_;
    double perLon_, perLat_;
    bool wholeTurn_;
};

// The maps' size and place in the image from the data extent and the scales.
void place_data_extent(int code) {
    ReprojectionState &t = TOWOMOD;
    double *e = t.extents;
    if (code != 27) {
        // The data's extent starts on a cell of the requested extent: granules of one
        // mosaic are then sampled on the one grid of the requested box.
        auto snap = [](double edge, double origin, double scale) {
            if (!(scale > 0) || !std::isfinite(edge)) return edge;
            return origin + std::floor((edge - origin) * scale + 1e-6) / scale;
        };
        e[6] = snap(e[6], e[2], t.xScale);
        e[4] = snap(e[4], e[0], t.yScale);
    }
    // An edge on a cell of the image (the date line in the middle of a map centred on 180)
    // keeps that cell, whatever the rounding of the extent.
    t.gridWidth = float_to_int<int32_t>(std::fabs(e[7] - e[6]) * t.xScale + 1.0 + 1e-6);
    t.gridHeight = float_to_int<int32_t>(std::fabs(e[5] - e[4]) * t.yScale + 1.0 + 1e-6);
    // Rounded to the nearest cell on both sides of the image's edge: a data extent that
    // starts before it (a granule reaching past the box) would otherwise sit a cell off.
    auto cell = [](double v) { return float_to_int<int32_t>(std::floor(v + 0.5)); };
    t.placement[0] = cell((e[6] - e[2]) * t.xScale);
    t.placement[1] = cell((e[7] - e[2]) * t.xScale);
    t.placement[2] = cell((e[4] - e[0]) * t.yScale);
    t.placement[3] = cell((e[5] - e[0]) * t.yScale);
}

int shifted_inverse_finish(double x, int status, double *lon, double *lat);

// Whether the output grid from the origin (ox, oy) reaches beyond the map's own edge.
bool grid_beyond_edge(double ox, double oy) {
    const ReprojectionState &t = TOWOMOD;
    if (t.gridWidth < 1 || t.gridHeight < 1 || !TOPROJECT) return false;
    return gryvane::reaches_beyond_edge(ox, oy, ox + (t.gridWidth - 1) / t.xScale, oy + (t.gridHeight - 1) / t.yScale);
}

// Staging cells (or -1) of the output rows [first, last) from the origin, a row at a time,
// handed to each(r, cells); `shifted` takes the date-line rule of TOINVPROJECTNEW. With
// `edge` (the grid reaches beyond the map's own edge) a cell there is -1: the map shows
// nothing at it, and the place its inverse wraps round to may lie anywhere.
template <typename Each>
void for_each_staging_row(const IndexMapGrid &s, bool shifted, bool edge, double ox, double oy, long first,
                          long last, Each each) {
    const long W = TOWOMOD.gridWidth;
    if (W < 1) return;
    const StagingCells at(s);
    const double xs = TOWOMOD.xScale;
    const double kDegrees = 1 / PI180;
    std::vector<long> cells((size_t)W, -1L);
    if (!TOINVPROJECT) {
        for (long r = first; r < last; r++) each(r, (const long *)cells.data());
        return;
    }
    std::vector<double> lon((size_t)W), lat((size_t)W);
    std::vector<uint8_t> status((size_t)W);
    gryvane::OutputInverses rows(TOINVPROJECT, ox, xs, oy, TOWOMOD.yScale, W);
    long *const cell = cells.data();
    for (long r = first; r < last; r++) {
        double *const lo = lon.data(), *const la = lat.data();
        const uint8_t *const st = status.data();
        rows.row(r, lo, la, status.data());
        if (shifted) {
            for (long c = 0; c < W; c++)
                cell[c] = shifted_inverse_finish(ox + c / xs, st[c], &lo[c], &la[c]) != 0
                              ? -1L
                              : at.at(lo[c], la[c]);
        } else {
            for (long c = 0; c < W; c++) cell[c] = st[c] ? -1L : at.at(lo[c] * kDegrees, la[c] * kDegrees);
        }
        if (edge) {
            const double y = oy + r / TOWOMOD.yScale, radians = shifted ? PI180 : 1;
            for (long c = 0; c < W; c++)
                if (cell[c] >= 0 && gryvane::beyond_edge(ox + c / xs, y, lo[c] * radians, la[c] * radians)) cell[c] = -1;
        }
        each(r, (const long *)cell);
    }
}

// The lookup of every output pixel in the staging grid, on worker threads when the
// transforms allow it; `shifted` as above. It writes every entry of the output maps.
void staging_lookup(const IndexMapGrid &s, bool shifted, bool bottomUp, double ox, double oy) {
    ReprojectionState &t = TOWOMOD;
    const long W = t.gridWidth, H = t.gridHeight;
    const bool edge = grid_beyond_edge(ox, oy);
    auto rows = [&](long first, long last) {
        for_each_staging_row(s, shifted, edge, ox, oy, first, last, [&](long r, const long *cells) {
            const long row = bottomUp ? H - 1 - r : r;
            uint16_t *const ri = t.REFI + row * W, *const rj = t.REFJ + row * W;
            // The cells of a row lie along a curve through the staging rows, which the
            // hardware does not foresee: their entries are fetched ahead.
            constexpr long kAhead = 24;
            for (long c = 0; c < W; c++) {
                if (c + kAhead < W && cells[c + kAhead] >= 0) {
                    __builtin_prefetch(s.REFI + cells[c + kAhead]);
                    __builtin_prefetch(s.REFJ + cells[c + kAhead]);
                }
                const long i = cells[c];
                ri[c] = i < 0 ? (uint16_t)65535 : s.REFI[i];
                rj[c] = i < 0 ? (uint16_t)65535 : s.REFJ[i];
            }
        });
    };
    // Blocks of whole bands of the inverse's rows: a block's first band costs one more row.
    if (gryvane::swath_fast() && gryvane::transform_reentrant(TOINVPROJECT) &&
        (!(shifted || edge) || gryvane::transform_reentrant(TOPROJECT))) {
        gryvane::parallel_blocks(H, 32, rows);
        return;
    }
    rows(0, H);
}

// A POLDER box given in grid columns and rows rather than degrees: a bound beyond the
// degree ranges.
bool polder_cells(double lonMin, double lonMax, double latMin, double latMax) {
    auto beyond = [](double v, double limit) { return v >= limit || v <= -limit; };
    return beyond(latMin, 90.001) || beyond(latMax, 90.001) || beyond(lonMin, 180.001) ||
           beyond(lonMax, 180.001);
}

void window_box(double *box, double xMin, double yMin, double xMax, double yMax, double xs,
                double ys) {
    const double v[6] = {xMin, yMin, xMax, yMax, xs, ys};
    std::copy(v, v + 6, box);
}

// The output grid becomes the crop box x0..x1, y0..y1 at the scales xs, ys: the grid starts
// at the box's corner (placed at the image's corner) and covers it whole, in maps of its own
// size. False when the maps cannot be had (said).
bool crop_grid(double x0, double y0, double x1, double y1, double xs, double ys) {
    ReprojectionState &t = TOWOMOD;
    double *e = t.extents;
    t.xScale = xs, t.yScale = ys;
    e[2] = e[6] = x0, e[3] = e[7] = x1;
    e[0] = e[4] = y0, e[1] = e[5] = y1;
    t.gridWidth = float_to_int<int32_t>((x1 - x0) * xs + 1.0);
    t.gridHeight = float_to_int<int32_t>((y1 - y0) * ys + 1.0);
    t.placement[0] = t.placement[2] = 0;
    t.placement[1] = float_to_int<int32_t>((x1 - x0) * xs + 0.5);
    t.placement[3] = float_to_int<int32_t>((y1 - y0) * ys + 0.5);
    window_box(AUTOCROP.window, x0, y0, x1, y1, xs, ys);
    return allocate_output_maps("(image(2))", true, false);
}

// The auto-crop passes (or the plain lookup) of a map projection other than 27; every entry
// of the output maps is written. False when the cropped grid's maps cannot be had.
bool fill_output(const IndexMapGrid &s) {
    ReprojectionState &t = TOWOMOD;
    AutoCropState &a = AUTOCROP;
    double *e = t.extents;
    const bool crop = IS_AUTOCROP() != 0;
    const bool stored = a.crop[0] != a.crop[1];
    if (crop && stored) {
        // The zoom may store a pair in either order.
        const double x0 = std::min(a.crop[0], a.crop[1]), x1 = std::max(a.crop[0], a.crop[1]);
        const double y0 = std::min(a.crop[2], a.crop[3]), y1 = std::max(a.crop[2], a.crop[3]);
        if (!crop_grid(x0, y0, x1, y1, t.requestedWidth / (x1 - x0), t.requestedHeight / (y1 - y0)))
            return false;
    }
    if (!crop || stored) {
        staging_lookup(s, GEOMETRY.lonShifted != 0, false, e[6], e[4]);
        return true;
    }
    // The first pass walks the data's grid from its own corner (e[6], e[4]).
    long count = 0, minR = 9999999, maxR = -1, minC = 9999999, maxC = -1;
    for_each_staging_row(s, false, grid_beyond_edge(e[6], e[4]), e[6], e[4], 0, t.gridHeight, [&](long r, const long *cells) {
        for (long c = 0; c < t.gridWidth; c++) {
            const long i = cells[c];
            if (i < 0 || s.REFI[i] == 65535) continue;
            count++;
            minR = std::min(minR, r), maxR = std::max(maxR, r);
            minC = std::min(minC, c), maxC = std::max(maxC, c);
        }
    });
    // A found box without extent in either direction would give no scale.
    if (count < 2 || minR == maxR || minC == maxC) {
        const size_t cells = (size_t)t.gridWidth * t.gridHeight;
        gryvane::fill_values(t.REFI, cells, 65535), gryvane::fill_values(t.REFJ, cells, 65535);
        return true;
    }
    // The pass samples cell corners: the data reach into the cells around the found ones,
    // which the box takes whole.
    const double ox = e[6], oy = e[4], xs = t.xScale, ys = t.yScale;
    const double x0 = ox + (minC - 1) / xs, x1 = ox + (maxC + 2) / xs;
    const double y0 = oy + (minR - 1) / ys, y1 = oy + (maxR + 2) / ys;
    if (!crop_grid(x0, y0, x1, y1, t.imageWidth / (x1 - x0), t.imageHeight / (y1 - y0))) return false;
    std::copy(a.window, a.window + 6, a.found);
    staging_lookup(s, false, false, e[2], e[0]);
    return true;
}

}  // namespace

int coarsestdprojection(int unused, int productType) {
    if (GEOMETRY.gridParams.code == -1) return coarsestdprojectiondirect(unused, productType);
    return coarsestdprojectioninvers(unused, productType);
}

void gryvane::set_map_output_scales() {
    ReprojectionState &t = TOWOMOD;
    const double *e = t.extents;
    const double ixSpan = e[3] - e[2], iySpan = e[1] - e[0];
    if (!t.squarePixel) {
        t.xScale = t.requestedWidth / ixSpan;
        t.yScale = t.requestedHeight / iySpan;
        t.imageWidth = t.requestedWidth;
        t.imageHeight = t.requestedHeight;
    } else {
        const double px = std::max(ixSpan / t.requestedWidth, iySpan / t.requestedHeight);
        t.xScale = t.yScale = 1 / px;
        t.imageHeight = float_to_int<int32_t>(t.yScale * iySpan + 0.5);
        t.imageWidth = float_to_int<int32_t>(t.xScale * ixSpan + 0.5);
    }
}

void gryvane::settle_automatic_zone() {
    ProjectionParams &p = paramsTO;
    // A UTM zone left to the program is the box's: a granule set up before the box was in
    // force (a mosaic's) would otherwise keep the zone of its own middle, while the grid's
    // georeferencing names the box's.
    if (p.code == 29 || (p.code == 31 && p.utmZone == 8421)) init_projection(p);
}

void set_up_final_MODIS_image_param(double lonMin, double lonMax, double latMin, double latMax,
                                    double defaultPixel) {
    ProjectionParams &p = paramsTO;
    ReprojectionState &t = TOWOMOD;
    const int code = p.code;
    if (p.centreLon == 8421) {
        if (code == 29) p.centreLat = p.centreLon = 0;
        else p.centreLat = (latMin + latMax) * 0.5, p.centreLon = (lonMin + lonMax) * 0.5;
        init_projection(p);
    }
    gryvane::settle_automatic_zone();
    double *e = t.extents, *req = t.requestedBox;
    e[6] = e[7] = 0;
    if (req[0] == req[1]) {
        if (code == 27) {
            get_prominmax(lonMin, lonMax, latMin, latMax, &req[0], &req[1], &req[2], &req[3],
                          TOPROJECT, code);
        } else {
            req[0] = lonMin, req[1] = lonMax, req[2] = latMin, req[3] = latMax;
        }
    } else if (code == 27) {
        const UserGeometry &u = USERGEOMETRY;
        // A box of degrees (a command file's) names no grid cells: the data's own extent.
        if (u.lonMin == u.lonMax || !polder_cells(u.lonMin, u.lonMax, u.latMin, u.latMax)) {
            get_prominmax(lonMin, lonMax, latMin, latMax, &e[6], &e[7], &e[4], &e[5], TOPROJECT,
                          code);
        } else {
            e[6] = u.lonMin, e[7] = u.lonMax, e[4] = u.latMin, e[5] = u.latMax;
        }
    } else {
        get_prominmax(lonMin, lonMax, latMin, latMax, &e[6], &e[7], &e[4], &e[5], TOPROJECT, code);
    }
    if (code == 27) {
        e[2] = req[0], e[3] = req[1], e[0] = req[2], e[1] = req[3];
    } else {
        get_prominmax(req[0], req[1], req[2], req[3], &e[2], &e[3], &e[0], &e[1], TOPROJECT, code);
    }
    if (e[6] == e[7]) e[4] = e[0], e[5] = e[1], e[6] = e[2], e[7] = e[3];
    // Where x repeats round the Earth the data's extent lies in the image's turn.
    const double turn = gryvane::map_x_turn(TOPROJECT, code);
    gryvane::x_toward(&e[6], &e[7], e[2], e[3], turn);
    if (t.requestedWidth < 1 || t.requestedHeight < 1) {
        if (code == 27) {
            t.requestedWidth = float_to_int<int32_t>(e[7] - e[6]);
            t.requestedHeight = float_to_int<int32_t>(e[5] - e[4]);
        } else {
            t.requestedWidth = float_to_int<int32_t>((e[7] - e[6]) / defaultPixel + 0.5);
            t.requestedHeight = float_to_int<int32_t>((e[5] - e[4]) / defaultPixel + 0.5);
            if (t.requestedWidth > 10000) t.requestedWidth = 1024;
            if (t.requestedHeight > 10000) t.requestedHeight = 1024;
        }
    }
    // An image round the whole turn meets the data on the map's side at both its ends (the
    // size from the data's own extent stands).
    if (turn > 0 && e[6] != e[7] && e[3] - e[2] >= 0.99 * turn) e[6] = e[2], e[7] = e[3];
    gryvane::set_map_output_scales();
    place_data_extent(code);
    double *b = BILINPIXEL.dataExtent;
    const double *w = t.workBox;
    if (code == 27) {
        b[0] = w[0], b[1] = w[2], b[2] = w[1], b[3] = w[3];
    } else {
        double x0, x1, y0, y1;
        get_prominmax(w[0], w[1], w[2], w[3], &x0, &x1, &y0, &y1, TOPROJECT, code);
        gryvane::x_toward(&x0, &x1, e[2], e[3], turn);
        b[0] = x0, b[1] = y0, b[2] = x1, b[3] = y1;
    }
}

void compute_resolution_factor(int32_t *geoWidth, int32_t *geoHeight, double *lonStep,
                               double *latStep, double *factor, double lonMin, double lonMax,
                               double latMin, double latMax, int32_t gridWidth,
                               int32_t gridHeight) {
    set_onekm_geometry(geoWidth, geoHeight, lonStep, latStep);
    const double rx = ((lonMax - lonMin) / gridWidth) / *lonStep;
    const double ry = ((latMax - latMin) / gridHeight) / *latStep;
    const double fx = rx > 2 ? 2 / rx : 1, fy = ry > 2 ? 2 / ry : 1;
    *factor = std::min(fx, fy);
}

int TOINVPROJECTNEW(double x, double y, double *lon, double *lat) {
    *lon = *lat = 0;
    if (!TOINVPROJECT) return 1;
    return shifted_inverse_finish(x, TOINVPROJECT(x, y, lon, lat), lon, lat);
}

namespace {

// The date-line rule of TOINVPROJECTNEW on the raw result of the inverse at x.
int shifted_inverse_finish(double x, int status, double *lon, double *lat) {
    if (!GEOMETRY.lonShifted) {
        if (status == 0) *lon /= PI180, *lat /= PI180;
        return status;
    }
    if (status != 0) return status;
    double X = 0, Y = 0;
    const double raw = *lon / PI180;
    if (GEOMETRY.lonMax >= 0) {
        if (TOPROJECT) TOPROJECT(180 * PI180, *lat, &X, &Y);
        *lon /= PI180;
        if (x >= X) *lon = *lon > 0 ? *lon - 360 : *lon + 360;
    } else {
        if (TOPROJECT) TOPROJECT(-180 * PI180, *lat, &X, &Y);
        *lon /= PI180;
        // West of -180 a longitude east of 0 goes a turn down; one already west of 0 keeps
        // its place (its reflection about -180 would lie elsewhere).
        if (x <= X && *lon >= 0) *lon -= 360;
    }
    // On a map whose own cut lies elsewhere (centred far from the date line), or beyond the
    // map's own edge, where the inverse wraps, the rule above misses: a position outside
    // the granule's box one of whose turns lies in it takes that turn.
    const double west = GEOMETRY.lonMin, east = GEOMETRY.lonMax;
    if (west < east && (*lon < west || *lon > east)) {
        for (double turn : {0.0, 360.0, -360.0})
            if (raw + turn >= west && raw + turn <= east) {
                *lon = raw + turn;
                break;
            }
    }
    *lat /= PI180;
    return status;
}

}  // namespace

int IS_AUTOCROP() {
    if (!GEOMETRY.autoCrop) return 0;
    const double d = GEOMETRY.lonMax - GEOMETRY.lonMin;
    return (d >= 0 ? d > 300 : d < -300) ? 1 : 0;
}

void clear_AUTOCROP() { AUTOCROP = AutoCropState{}; }

void DOBADLIST() {
    static char name[512];
    const char *dir = gryvane::run_tmp_dir();
    if (!name[0]) {
        if (!dir) return;
        const int n = std::snprintf(name, sizeof name, "%s/BADIMAGESLIST%d", dir, (int)getpid());
        if (n < 0 || n >= (int)sizeof name) {
            name[0] = '\0';
            return;
        }
    }
    if (std::strchr(HDFFileName, '\n')) {
        hdf_message("Retry list: a file name with a line break is not listed");
        return;
    }
    const int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        gryvane::report_tmp_failure(name);
        return;
    }
    const size_t len = std::strlen(HDFFileName);
    const bool ok = gryvane::write_fully(fd, HDFFileName, len) && gryvane::write_fully(fd, "\n", 1);
    close(fd);
    if (!ok) gryvane::report_tmp_failure(name);
}

namespace {

// The longitudes of the map rectangle x0..x1, y0..y1, continuous about `middle`, from its
// edges: false when it holds a pole, lies beyond the map's own edge or an edge point has no
// place. Without a pole inside, the extremes of the longitude lie on the edges.
bool edge_longitudes(double x0, double x1, double y0, double y1, double middle, double *lo, double *hi) {
    if (!TOINVPROJECT || !TOPROJECT || gryvane::shows_granule_beyond_edge(x0, y0, x1, y1)) return false;
    for (double pole : {90.0, -90.0}) {
        double x = 0, y = 0;
        if (TOPROJECT(0, pole * PI180, &x, &y) == 0 && x >= x0 && x <= x1 && y >= y0 && y <= y1) return false;
    }
    constexpr int kSteps = 64;
    double low = 1e9, high = -1e9;
    for (int side = 0; side < 4; side++)
        for (int i = 0; i <= kSteps; i++) {
            const double t = (double)i / kSteps;
            const double x = side < 2 ? x0 + t * (x1 - x0) : side == 2 ? x0 : x1;
            const double y = side < 2 ? (side == 0 ? y0 : y1) : y0 + t * (y1 - y0);
            double lon = 0, lat = 0;
            if (TOINVPROJECT(x, y, &lon, &lat) != 0 || !std::isfinite(lon)) return false;
            const double v = middle + gryvane::remainder_360(lon / PI180 - middle);
            low = std::min(low, v), high = std::max(high, v);
        }
    if (!(high - low <= 180)) return false;
    *lo = low, *hi = high;
    return true;
}

// The cells of the output rectangle beyond the box are filled where the data continue: the
// maps cover the image extent wherever the data's box projects (BILINPIXEL holds that
// extent), and the fill box `f` every position of the maps, within the data's box `data`
// (both in the box's turn).
void reach_beyond_box(double f[4], const double data[4], int code) {
    ReprojectionState &t = TOWOMOD;
    double *e = t.extents;
    const double *d = BILINPIXEL.dataExtent;
    double x0 = std::min(e[6], std::max(e[2], d[0])), x1 = std::max(e[7], std::min(e[3], d[2]));
    double y0 = std::min(e[4], std::max(e[0], d[1])), y1 = std::max(e[5], std::min(e[1], d[3]));
    // Beyond the map's own edge the inverse wraps round onto places the data's box holds:
    // the maps cover the whole rectangle then.
    if (gryvane::shows_granule_beyond_edge(e[2], e[0], e[3], e[1])) x0 = e[2], x1 = e[3], y0 = e[0], y1 = e[1];
    if (!(x0 < x1 && y0 < y1)) return;
    e[6] = x0, e[7] = x1, e[4] = y0, e[5] = y1;
    place_data_extent(code);
    double lo0, lo1, la0, la1;
    inv_get_prominmax(e[6], e[7], e[4], e[5], &lo0, &lo1, &la0, &la1, TOINVPROJECT, code);
    if (!(la0 <= la1) || !(lo0 <= lo1) || la1 > 90.5 || lo1 - lo0 > 720) return;
    f[2] = std::min(f[2], std::max(la0, data[2])), f[3] = std::max(f[3], std::min(la1, data[3]));
    // A rectangle reaching round a pole or across the map's own edge holds every longitude;
    // one that merely crosses the date line holds those of its edges, taken across it.
    if (lo1 - lo0 > 180 && !edge_longitudes(e[6], e[7], e[4], e[5], (f[0] + f[1]) / 2, &lo0, &lo1)) {
        f[0] = data[0], f[1] = data[1];
        return;
    }
    gryvane::longitudes_toward_box(&lo0, &lo1, f[0], f[1]);
    f[0] = std::min(f[0], std::max(lo0, data[0])), f[1] = std::max(f[1], std::min(lo1, data[1]));
}

// A requested box of a whole turn over data of less than one (data of a whole turn take
// the box's, as any box's): its longitudes bound nothing, whichever one it starts from.
bool whole_turn_request(int code) {
    const double *w = TOWOMOD.workBox, *req = TOWOMOD.requestedBox;
    return code != 27 && req[2] != req[3] && req[1] - req[0] >= 360 - 1e-6 && w[1] - w[0] < 359.9;
}

// The work box with its longitudes in the turn of a box written past 180 or -180. Under a
// whole turn they stay in their own: taken toward the box, data across its seam would meet
// it on both sides and span more than a turn, and another start would give another fill
// box, staged in other cells.
void work_box_toward_request(double data[4], int code) {
    const double *w = TOWOMOD.workBox, *req = TOWOMOD.requestedBox;
    std::copy(w, w + 4, data);
    if (code != 27 && req[0] != req[1] && req[2] != req[3] && !whole_turn_request(code))
        gryvane::longitudes_toward_box(&data[0], &data[1], req[0], req[1]);
}

}  // namespace

void set_up_fill_box(double f[4], int code) {
    const double *w = TOWOMOD.workBox;
    const double *req = TOWOMOD.requestedBox;
    if (code == 27) {
        // A box of degrees becomes the grid cells it covers, which the output grid counts in.
        if (req[0] != req[1] && !polder_cells(req[0], req[1], req[2], req[3])) {
            double *r = TOWOMOD.requestedBox;
            get_prominmax(r[0], r[1], r[2], r[3], &r[0], &r[1], &r[2], &r[3], TOPROJECT, code);
        }
        if (req[0] != req[1]) {
            double lo0, lo1, la0, la1;
            inv_get_prominmax(req[0], req[1], req[2], req[3], &lo0, &lo1, &la0, &la1,
                              TOINVPROJECT, code);
            f[0] = std::max(f[0], lo0), f[1] = std::min(f[1], lo1);
            f[2] = std::max(f[2], la0), f[3] = std::min(f[3], la1);
        }
    }
    // The data's longitudes in the turn of a box written past 180 or -180.
    double data[4];
    work_box_toward_request(data, code);
    if (code != 27 && req[0] != req[1] && req[2] != req[3]) {
        if (!whole_turn_request(code)) {
            if (data[0] != w[0]) gryvane::longitudes_toward_box(&f[0], &f[1], req[0], req[1]);
            f[0] = std::max(f[0], req[0]), f[1] = std::min(f[1], req[1]);
        }
        f[2] = std::max(f[2], req[2]), f[3] = std::min(f[3], req[3]);
    }
    set_up_final_MODIS_image_param(f[0], f[1], f[2], f[3], 1000.0);
    if (code != 27 && req[0] != req[1] && req[2] != req[3]) reach_beyond_box(f, data, code);
    for (int k = 0; k < 4; k += 2) {
        const double d = (f[k + 1] - f[k]) / 10;
        f[k] = std::max(f[k] - d, data[k]);
        f[k + 1] = std::min(f[k + 1] + d, data[k + 1]);
    }
}

namespace {

// Whether the fill box f holds the whole work box w (lon min, lon max, lat min, lat max):
// its latitudes, and its longitudes in whatever turn the box is written (a box of 0..360
// holds a swath of -180..180 as the same box written -180..180 does).
bool holds_whole(const double f[4], const double w[4]) {
    if (f[2] > w[2] || f[3] < w[3]) return false;
    if (f[1] - f[0] >= 360) return true;
    for (double turn : {0.0, 360.0, -360.0, 720.0, -720.0})
        if (f[0] <= w[0] + turn && w[1] + turn <= f[1]) return true;
    return false;
}

}  // namespace

int coarsestdprojectiondirect(int, int) {
    ReprojectionState &t = TOWOMOD;
    const int code = paramsTO.code;
    const double *w = t.workBox;
    double f[4] = {w[0], w[1], w[2], w[3]};
    // The granule's longitude cut narrows a box of degrees; on a map the box holds map
    // units, which a range of degrees cannot replace.
    if (EXTRABANDS.polarMode && code == 28 && GEOMETRY.cutLonMin != GEOMETRY.cutLonMax)
        f[0] = GEOMETRY.cutLonMin, f[1] = GEOMETRY.cutLonMax;
    set_up_fill_box(f, code);
    // A box of a whole turn holds the same places from whatever longitude it starts: its
    // staging grid starts on the map's own cut, so that every writing of the box samples
    // the same staging cells.
    const double *req = t.requestedBox;
    if (code != 27 && code != 28 && std::fabs(req[1] - req[0] - 360) < 1e-6 && std::fabs(f[1] - f[0] - 360) < 1e-6)
        f[0] = gryvane::map_turn_west(), f[1] = f[0] + 360;
    int32_t gw = 0, gh = 0;
    double lonStep = 0, latStep = 0, factor = 1;
    compute_resolution_factor(&gw, &gh, &lonStep, &latStep, &factor, f[0], f[1], f[2], f[3],
                              t.gridWidth, t.gridHeight);
    if (!(lonStep > 0) || !(latStep > 0)) return 0;
    int32_t W = float_to_int<int32_t>(std::fabs(f[1] - f[0]) / lonStep + 0.5);
    int32_t H = float_to_int<int32_t>(std::fabs(f[3] - f[2]) / latStep + 0.5);
    W = float_to_int<int32_t>(W * factor);
    H = float_to_int<int32_t>(H * factor);
    check_amount_of_memory2(&W, &H);
    if (W <= 999) W = 1000;
    if (H <= 999) H = 1000;
    IndexMapGrid s = {};
    s.lonMin = f[0], s.lonMax = f[1], s.latMin = f[2], s.latMax = f[3];
    s.lonCell = (f[1] - f[0]) / (W - 1);
    s.latCell = (f[3] - f[2]) / (H - 1);
    if (std::fabs(s.lonCell - paramsTO.pixelSizeLon) < 1e-6) s.lonCell = paramsTO.pixelSizeLon;
    if (std::fabs(s.latCell - paramsTO.pixelSizeLat) < 1e-6) s.latCell = paramsTO.pixelSizeLat;
    s.width = W, s.height = H;
    // Emptied by the walk, band by band.
    s.REFI = new_map((int64_t)W * H);
    s.REFJ = s.REFI ? new_map((int64_t)W * H) : nullptr;
    if (!s.REFI || !s.REFJ) {
        std::free(s.REFI);
        hdf_message("No memory space!!");
        return 0;
    }
    const double windowFactor = gh > 0 ? (double)t.dataHeight / gh : 1.0;
    // The rows that can reach every cell the fill box holds: on a map far from its centre
    // the image's rectangle, which the fill box covers, reaches well beyond the box.
    const gryvane::SwathGeolocation g = gryvane::select_swath_geolocation(windowFactor, 1, f);
    gryvane::SwathStageTimes &times = gryvane::swath_times;
    times = {};
    auto release = [&]() {
        std::free(s.REFI);
        std::free(s.REFJ);
        if (g.fileOwn) clear_FOV();
    };
    // The finished maps stored, with the index map and the reading plan.
    auto store = [&]() {
        const double t0 = gryvane::swath_clock();
        FILL_IMAINDEX(t.gridWidth, t.gridHeight, t.dataWidth, t.dataHeight, t.REFI, t.REFJ);
        const int stored = create_and_save_REFIJ(0);
        if (g.fileOwn) clear_FOV();
        if (stored) gryvane::build_reading_plan();
        times.storage = gryvane::swath_clock() - t0;
        return stored ? 1 : 0;
    };
    // A swath lying whole in the fill box is placed by its pixels' quadrilaterals in the map
    // alone: the staging grid would hold every pixel and decide nothing the holders do not.
    if (code != 27 && holds_whole(f, w) && !IS_AUTOCROP()) {
        if (!allocate_output_maps("(image(2))", true, false)) {
            release();
            return 0;
        }
        const double t0 = gryvane::swath_clock();
        const bool held = gryvane::maps_from_holders(t.gridWidth, t.gridHeight, t.REFI, t.REFJ);
        times.refinement = gryvane::swath_clock() - t0;
        if (held) {
            std::free(s.REFI);
            std::free(s.REFJ);
            return store();
        }
        times = {};
    }
    INDEXCOMP = s;
    compute_FOV(g.lat, g.lon, g.w, g.h, std::max(t.dataWidth, 1));
    get_maximmum_vector();
    int scanLast = t.dataWidth - 1;
    if (g.ratio == 1 && g.w <= t.dataWidth) scanLast = g.w - 2;
    double t0 = gryvane::swath_clock();
    const int ok = gryvane::walk_swath(g, f, 0, scanLast, false, true);
    times.fill = gryvane::swath_clock() - t0;
    INDEXCOMP.REFI = INDEXCOMP.REFJ = nullptr;
    // The lookup below writes every entry of the maps.
    if (!ok || !allocate_output_maps("(image(2))", true, false)) {
        release();
        return 0;
    }
    t0 = gryvane::swath_clock();
    if (code == 27) {
        staging_lookup(s, false, true, t.extents[6], t.extents[4]);
    } else if (!fill_output(s)) {
        release();
        return 0;
    }
    std::free(s.REFI);
    std::free(s.REFJ);
    times.lookup = gryvane::swath_clock() - t0;
    t0 = gryvane::swath_clock();
    ADJUST_ACCURACY(t.gridWidth, t.gridHeight, t.REFI, t.REFJ);
    times.refinement = gryvane::swath_clock() - t0;
    return store();
}

bool gryvane::granule_in_map_of_box(double latMin, double latMax, double lonMin, double lonMax) {
    const ProjectionParams &p = paramsTO;
    const int code = p.code;
    // LINEAR shows the box alone; a map centred on the data is not known before a granule
    // is placed on it.
    if (code == 27 || code == 28 || code == 30 || p.centreLon == 8421) return false;
    // A zone left to the program is the box's; a mosaic asks before its box is in force,
    // and the zone of the granule's middle would draw another rectangle.
    double *req = TOWOMOD.requestedBox;
    double saved[4];
    std::copy(req, req + 4, saved);
    if (req[0] == req[1] || req[2] == req[3]) req[0] = lonMin, req[1] = lonMax, req[2] = latMin, req[3] = latMax;
    settle_automatic_zone();
    std::copy(saved, saved + 4, req);
    if (!TOPROJECT) return false;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    get_prominmax(lonMin, lonMax, latMin, latMax, &x0, &x1, &y0, &y1, TOPROJECT, code);
    if (!(x0 < x1 && y0 < y1)) return false;
    const double turn = map_x_turn(TOPROJECT, code);
    // Granules far from the rectangle are passed by on their box's extent alone, with room
    // for the extent's sampling.
    const GranuleGeometry &g = GEOMETRY;
    double gx0 = 1, gx1 = 0, gy0 = 1, gy1 = 0;
    if (g.lonMin <= g.lonMax && g.latMin <= g.latMax)
        get_prominmax(g.lonMin, g.lonMax, g.latMin, g.latMax, &gx0, &gx1, &gy0, &gy1, TOPROJECT, code);
    x_toward(&gx0, &gx1, x0, x1, turn);
    const double mx = (x1 - x0) / 20 + (gx1 - gx0) / 20, my = (y1 - y0) / 20 + (gy1 - gy0) / 20;
    if (gx0 <= gx1 && gy0 <= gy1 && (gx1 < x0 - mx || gx0 > x1 + mx || gy1 < y0 - my || gy0 > y1 + my))
        return false;
    return holds_cells_where([&](double lat, double lon) {
        double x = 0, y = 0;
        if (TOPROJECT(lon * PI180, lat * PI180, &x, &y) != 0 || !std::isfinite(x) || !std::isfinite(y)) return false;
        x_toward(&x, &x, x0, x1, turn);
        return x >= x0 && x <= x1 && y >= y0 && y <= y1;
    });
}

uint16_t *gryvane::empty_index_map(int64_t cells) { return empty_map(cells); }

uint16_t *gryvane::new_index_map(int64_t cells) { return new_map(cells); }

bool gryvane::allocate_projection_maps(const char *tag, bool unset) {
    return allocate_output_maps(tag, false, !unset);
}
