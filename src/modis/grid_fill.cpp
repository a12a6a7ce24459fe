// Inverse fill from grids: the corner nodes of every cell of a gridded input are located
// through the grid's own inverse transform, and each cell is written into the index maps
// as a quadrilateral, like a swath, for the LINEAR output and for map projections.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "modis/modis.h"

namespace {

using gryvane::float_to_int;

constexpr int kCodePolder = 27;
constexpr int kCodeUtm = 31;
// Samples per side of the requested box when looking for the rows it reaches.
constexpr int kRowSamples = 21;
// Bound of the node coordinates taken (radians): the longitudes of a shifted box go past
// 180 degrees, nothing on the globe goes past four turns.
constexpr double kMaxRadians = 8 * 3.141592653589793;

// One row of cell-corner nodes in degrees; a node whose inverse failed is not valid.
struct NodeRow {
    std::vector<float> lat, lon;
    std::vector<uint8_t> valid;
    explicit NodeRow(long n) : lat((size_t)n), lon((size_t)n), valid((size_t)n) {}
};

void compute_node_row(NodeRow &row, long j, long count) {
    const GranuleGeometry &g = GEOMETRY;
    const double y = g.gridYMax - j * g.gridYPixel;
    for (long i = 0; i < count; i++) {
        double lon = 0, lat = 0;
        const double x = g.gridXMin + i * g.gridXPixel;
        // A grid's frame read from a file may put nodes anywhere: only places on the globe
        // count.
        row.valid[i] = g.gridInverse(x, y, &lon, &lat, 1, g.gridName) == 0 &&
                       std::fabs(lat) <= kMaxRadians && std::fabs(lon) <= kMaxRadians;
        if (!row.valid[i]) continue;
        row.lat[i] = (float)(lat / PI180);
        row.lon[i] = (float)(lon / PI180);
    }
}

void set_footprint_limits() {
    FOV.lonStepLimit = (float)(10.0 * GEOMETRY.gridParams.pixelSizeLon);
    FOV.latStepLimit = (float)(10.0 * GEOMETRY.gridParams.pixelSizeLat);
}

struct Cell {
    float la[4], lo[4];
    int row, col;
};

// One piece of a cell: [lonMin, lonMax] x [latMin, latMax] measured (before or after the
// clip to the grid being filled), clipped, ranged and written.
void write_piece(const Cell &cell, double latMin, double latMax, double lonMin, double lonMax,
                 bool clipFirst) {
    if (clipFirst) compute_bounds(&latMin, &latMax, &lonMin, &lonMax);
    if (!check_pixelsize(std::fabs(lonMax - lonMin) * std::cos(latMax * PI180))) return;
    if (!clipFirst) compute_bounds(&latMin, &latMax, &lonMin, &lonMax);
    int r1, r2, q1, q2;
    compute_index(latMin, latMax, lonMin, lonMax, &r1, &r2, &q1, &q2);
    if (!(r2 - r1 < FOV.maxRowSpan && q2 - q1 < FOV.maxColumnSpan)) return;
    const int exact = (r2 - r1 > 9 || q2 - q1 > 9) ? 1 : 0;
    int rows[4] = {0, 0, 0, 0}, cols[4] = {0, 0, 0, 0};
    if (exact)
        for (int k = 0; k < 4; k++) compute_simple_index(cell.la[k], cell.lo[k], &rows[k], &cols[k]);
    fill_small_area(cell.row, cell.col, r1, r2, q1, q2, exact, rows, cols);
}

// Cell (c, r) of the node rows `top` (row r) and `bottom` (row r + 1) against the box
// lon min, lon max, lat min, lat max.
void write_cell(const NodeRow &top, const NodeRow &bottom, long c, int r, const double box[4],
                double dateLine, bool clipFirst) {
    if (!top.valid[c] || !top.valid[c + 1] || !bottom.valid[c + 1] || !bottom.valid[c]) return;
    const Cell cell = {{top.lat[c], top.lat[c + 1], bottom.lat[c + 1], bottom.lat[c]},
                       {top.lon[c], top.lon[c + 1], bottom.lon[c + 1], bottom.lon[c]},
                       r,
                       (int)c};
    double latMin, latMax, lonMin, lonMax;
    compute_minma(cell.la[0], cell.la[1], cell.la[2], cell.la[3], &latMin, &latMax);
    compute_minma(cell.lo[0], cell.lo[1], cell.lo[2], cell.lo[3], &lonMin, &lonMax);
    if (latMax - latMin > FOV.latStepLimit) return;
    if (box[0] > lonMax || lonMin > box[1] || box[2] > latMax || latMin > box[3]) return;
    if (std::fabs(lonMax - lonMin) < dateLine) {
        write_piece(cell, latMin, latMax, lonMin, lonMax, clipFirst);
    } else if (lonMin < 0) {
        write_piece(cell, latMin, latMax, -180.0, lonMin, clipFirst);
        write_piece(cell, latMin, latMax, lonMax, 180.0, clipFirst);
    } else {
        write_piece(cell, latMin, latMax, lonMin, 180.0, clipFirst);
        write_piece(cell, latMin, latMax, -180.0, lonMax, clipFirst);
    }
}

// Cells of grid rows first .. last - 1 and columns 0 .. columns - 1.
void walk_grid(int first, int last, long columns, const double box[4], double dateLine,
               bool clipFirst) {
    if (first >= last || columns < 1) return;
    NodeRow top(columns + 1), bottom(columns + 1);
    compute_node_row(top, first, columns + 1);
    for (int r = first; r < last; r++) {
        compute_node_row(bottom, r + 1, columns + 1);
        for (long c = 0; c < columns; c++) write_cell(top, bottom, c, r, box, dateLine, clipFirst);
        std::swap(top, bottom);
    }
}

// Grid rows that the requested box reaches: its lattice through the grid's forward
// transform. The corners alone miss the rows of a pole inside the box.
void requested_rows(int *first, int *last) {
    const GranuleGeometry &g = GEOMETRY;
    const int32_t height = TOWOMOD.dataHeight;
    *first = 0, *last = height;
    if (g.gridParams.code == kCodeUtm || !g.gridForward || !(g.gridYPixel != 0)) return;
    const double *req = TOWOMOD.requestedBox;
    int lo = height, hi = 0;
    for (int a = 0; a < kRowSamples; a++)
        for (int b = 0; b < kRowSamples; b++) {
            const double lon = req[0] + (req[1] - req[0]) * a / (kRowSamples - 1);
            const double lat = req[2] + (req[3] - req[2]) * b / (kRowSamples - 1);
            double x = 0, y = 0;
            if (g.gridForward(lon * PI180, lat * PI180, &x, &y, g.gridName) != 0) continue;
            const int row = std::clamp(float_to_int<int>((g.gridYMax - y) / g.gridYPixel + 0.5), 0,
                                       (int)height);
            lo = std::min(lo, row), hi = std::max(hi, row);
        }
    if (lo <= hi) *first = lo, *last = hi;
}

// Refinement, display cache, storage and reading plan; 0 when the maps could not be
// stored.
int finish_maps(int columnsCut) {
    ReprojectionState &t = TOWOMOD;
    ADJUST_ACCURACY(t.gridWidth, t.gridHeight, t.REFI, t.REFJ);
    FILL_IMAINDEX(t.gridWidth, t.gridHeight, t.dataWidth, t.dataHeight, t.REFI, t.REFJ);
    const int stored = create_and_save_REFIJ(columnsCut);
    INDEXCOMP.REFI = INDEXCOMP.REFJ = nullptr;
    if (!stored) return 0;
    gryvane::build_reading_plan();
    return 1;
}

}  // namespace

int coarselinearprojectioninvers(int, int) {
    if (!GEOMETRY.gridInverse) return 0;
    if (!gryvane::linear_output_grid(false)) return 0;
    int first = 0, last = 0;
    requested_rows(&first, &last);
    get_maximmum_vector();
    set_footprint_limits();
    walk_grid(first, last, TOWOMOD.dataWidth, TOWOMOD.workBox, 179.9, false);
    return finish_maps(INDEXCOMP.columnsCut);
}

int coarsestdprojectioninvers(int, int) {
    ReprojectionState &t = TOWOMOD;
    if (!GEOMETRY.gridInverse) return 0;
    const int code = paramsTO.code;
    const double *w = t.workBox;
    double f[4] = {w[0], w[1], w[2], w[3]};
    set_up_fill_box(f, code);
    int32_t gw = 0, gh = 0;
    double lonStep = 0, latStep = 0, factor = 1;
    compute_resolution_factor(&gw, &gh, &lonStep, &latStep, &factor, f[0], f[1], f[2], f[3],
                              t.gridWidth, t.gridHeight);
    int first = 0, last = 0;
    compute_indi1indi2(&first, &last, gh > 0 ? (double)t.dataHeight / gh : 1.0, 1);
    if (!(lonStep > 0) || !(latStep > 0)) return 0;
    int32_t W = float_to_int<int32_t>(std::fabs(w[1] - w[0]) / lonStep + 0.5);
    int32_t H = float_to_int<int32_t>(std::fabs(w[3] - w[2]) / latStep + 0.5);
    W = float_to_int<int32_t>(W * factor);
    H = float_to_int<int32_t>(H * factor);
    check_amount_of_memory2(&W, &H);
    if (W < 1 || H < 1) return 0;

    IndexMapGrid s = {};
    s.lonMin = f[0], s.lonMax = f[1], s.latMin = f[2], s.latMax = f[3];
    s.lonCell = (w[1] - w[0]) / (W - 1);
    s.latCell = (w[3] - w[2]) / (H - 1);
    s.width = W, s.height = H;
    s.REFI = gryvane::empty_index_map((int64_t)W * H);
    s.REFJ = s.REFI ? gryvane::empty_index_map((int64_t)W * H) : nullptr;
    if (!s.REFI || !s.REFJ) {
        std::free(s.REFI);
        hdf_message("No memory space!!");
        return 0;
    }
    INDEXCOMP = s;
    get_maximmum_vector();
    set_footprint_limits();
    // The node rows stay below the last row, the nodes before the last column.
    walk_grid(first, last - 1, t.dataWidth - 1, f, 179.9, true);
    INDEXCOMP.REFI = INDEXCOMP.REFJ = nullptr;
    if (!gryvane::allocate_projection_maps("(image(4))")) {
        std::free(s.REFI);
        std::free(s.REFJ);
        return 0;
    }
    gryvane::plain_staging_lookup(s, code == kCodePolder);
    std::free(s.REFI);
    std::free(s.REFJ);
    return finish_maps(0);
}
