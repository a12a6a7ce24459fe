// Reprojection state, the LINEAR output grid with its memory probes and cut columns, the
// entry of the LINEAR reprojection and the reading plan built from the stored maps.
#include "modis/modis.h"
#include "modis/swath_engine.h"
#include "modis/swath_parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "hdf/hdf.h"

IndexMapGrid INDEXCOMP = {};
FootprintModel FOV = {};

namespace gryvane {

int64_t PROBE_BUDGET = -1;

}  // namespace gryvane

namespace {

using gryvane::float_to_int;

// Tries the three blocks of a pair of maps and their scratch plane: 2wh, 2wh and wh bytes.
bool probe(int64_t w, int64_t h) {
    const int64_t cells = w * h;
    if (gryvane::PROBE_BUDGET >= 0) return 5 * cells <= gryvane::PROBE_BUDGET;
    void *a = std::malloc((size_t)(2 * cells));
    void *b = a ? std::malloc((size_t)(2 * cells)) : nullptr;
    void *c = b ? std::malloc((size_t)cells) : nullptr;
    const bool ok = a && b && c;
    std::free(a);
    std::free(b);
    std::free(c);
    return ok;
}

int no_memory() {
    std::printf("(image coarselinearprojection) Unable to get memory!\n");
    std::fflush(stdout);
    hdf_message("No memory space!!");
    std::free(TOWOMOD.REFI);
    std::free(TOWOMOD.REFJ);
    TOWOMOD.REFI = TOWOMOD.REFJ = nullptr;
    INDEXCOMP.REFI = INDEXCOMP.REFJ = nullptr;
    return 0;
}

// A span of whole cells counts them all: its quotient rounds a last bit either side of the
// whole number, the way the box was written deciding which (a box written a turn away
// would then lose a cell, or be rescaled for it).
int cells_over(double span, double cell) { return float_to_int<int>(span / cell + 1 + 1e-6); }

// Cells from the one starting at `low` (on a cell of `origin`) to the last one starting at
// or before `high`, counted from `origin`.
int cells_between(double low, double high, double origin, double cell) {
    return float_to_int<int>(std::floor((high - origin) / cell + 1e-6)) -
           float_to_int<int>((low - origin) / cell + 0.5) + 1;
}

// Moves the west and south edges of a narrowed box back onto the requested box's cells, so
// that every granule of a mosaic is sampled on the one grid the whole box defines.
void align_to_requested_cells(double *work, const double *req, double xCell, double yCell) {
    auto snap = [](double edge, double origin, double cell) {
        if (!(cell > 0) || !(edge > origin)) return edge;
        return origin + std::floor((edge - origin) / cell + 1e-6) * cell;
    };
    work[0] = snap(work[0], req[0], xCell);
    work[2] = snap(work[2], req[2], yCell);
}

}  // namespace

int coarselinearprojection(int unused, int productType) {
    if (GEOMETRY.gridParams.code == -1) return coarselinearprojectiondirect(unused, productType);
    return coarselinearprojectioninvers(unused, productType);
}

int compute_propor_at_pole(int value) {
    TOWOMOD.squarePixel = 1;
    if (paramsTO.code == 30) return value;
    double lonMin = GEOMETRY.lonMin, lonMax = GEOMETRY.lonMax;
    double latMin = GEOMETRY.latMin, latMax = GEOMETRY.latMax;
    const int32_t entry = HDFFILE.current;
    if (entry >= 0 && entry < CONTENT_SLOTS) {
        const int set = HDFFILE.geoRecord[entry];
        if (set >= 0 && set < GRID_SWATH_SIZE) {
            const GeoDataSet &g = GRID_SWATH[set];
            lonMin = g.lonMin, lonMax = g.lonMax, latMin = g.latMin, latMax = g.latMax;
        }
    }
    if (std::fabs(lonMax - lonMin) / std::fabs(latMax - latMin) > 3) TOWOMOD.squarePixel = 0;
    return value;
}

int is_on_pole() {
    const double a = GEOMETRY.latMax, b = GEOMETRY.latMin;
    return (a > 70 || a < -70 || b > 70 || b < -70) ? 1 : 0;
}

void check_amount_of_memory(int32_t *width, int32_t height) {
    const int32_t w = *width, h = std::max(height, 1);
    const int type = ATMCOR.productType;
    const bool fine = type == 1 || type == 2 || type == 4 || type == 7;
    const bool skip = fine && TOWOMOD.workBox[1] - TOWOMOD.workBox[0] > 160 &&
                      TOWOMOD.requestedWidth / 2 < w;
    if (!skip && probe(w, h)) return;
    if (w > 7000 && w / h > 2 && !probe(w, h)) *width = 3 * h;
}

void check_amount_of_memory2(int32_t *width, int32_t *height) {
    while (!probe(*width, *height) && (*width > 1 || *height > 1)) {
        if (*height < *width) *width /= 2;
        else *height /= 2;
    }
}

int gryvane::linear_output_grid(bool swath, bool unset) {
    ReprojectionState &t = TOWOMOD;
    clear_IMAREFI();
    double *work = t.workBox, *req = t.requestedBox;
    if (req[0] == req[1]) std::copy(work, work + 4, req);
    // A box written past 180 or -180 meets the granule a turn away.
    gryvane::longitudes_toward_box(&work[0], &work[1], req[0], req[1]);
    work[0] = std::max(work[0], req[0]), work[1] = std::min(work[1], req[1]);
    work[2] = std::max(work[2], req[2]), work[3] = std::min(work[3], req[3]);
    if (swath && work[1] - work[0] > 160) check_extreme_longitudes();

    int32_t gw = 0, gh = 0;
    double dx = 0, dy = 0;
    set_onekm_geometry(&gw, &gh, &dx, &dy);
    const double w1 = gw - 1, h1 = gh - 1;
    const double lonSpan = req[1] - req[0], latSpan = req[3] - req[2];
    int32_t width = 0, height = 0;
    INDEXCOMP.columnsCut = 0;
    INDEXCOMP.cutColumns = 0;
    if (t.requestedWidth < 1 || t.requestedHeight < 1) {
        const double refW = dx * w1 / std::max(t.dataWidth, 1);
        const double refH = dy * h1 / std::max(t.dataHeight, 1);
        width = cells_over(std::fabs(lonSpan), refW);
        height = cells_over(std::fabs(latSpan), refH);
        if (width >= 1 && height >= 1) check_amount_of_memory(&width, height);
        t.xScale = lonSpan / (width - 1);
        t.yScale = latSpan / (height - 1);
        align_to_requested_cells(work, req, t.xScale, t.yScale);
        t.requestedWidth = t.imageWidth = width;
        t.requestedHeight = t.imageHeight = height;
    } else {
        const bool square = t.squarePixel != 0;
        if (!square) {
            t.xScale = lonSpan / (t.requestedWidth - 1);
            t.yScale = latSpan / (t.requestedHeight - 1);
            t.imageWidth = t.requestedWidth;
            t.imageHeight = t.requestedHeight;
        } else {
            const double cell =
                std::max(latSpan / t.requestedHeight, lonSpan / t.requestedWidth);
            t.xScale = t.yScale = cell;
            t.imageHeight = cells_over(latSpan, cell);
            t.imageWidth = cells_over(lonSpan, cell);
        }
        align_to_requested_cells(work, req, t.xScale, t.yScale);
        // The rescale only mends a whole box's width lost to rounding: a box narrowed to a
        // granule keeps the requested box's cells, which the other granules share.
        const bool wholeX = std::fabs(work[0] - req[0]) <= 1e-3 * t.xScale &&
                            std::fabs(work[1] - req[1]) <= 1e-3 * t.xScale;
        const bool wholeY = std::fabs(work[2] - req[2]) <= 1e-3 * t.yScale &&
                            std::fabs(work[3] - req[3]) <= 1e-3 * t.yScale;
        // A narrowed box counts the requested box's cells from both its edges: its own
        // span, taken down, could lose its last cell to rounding.
        width = wholeX ? cells_over(work[1] - work[0], t.xScale) : cells_between(work[0], work[1], req[0], t.xScale);
        height = wholeY ? cells_over(work[3] - work[2], t.yScale) : cells_between(work[2], work[3], req[2], t.yScale);
        if (!square && wholeX && width < t.requestedWidth) {
            t.xScale = lonSpan / (t.requestedWidth - 0.9995);
            width = cells_over(work[1] - work[0], t.xScale);
        }
        if (!square && wholeY && height < t.requestedHeight) {
            t.yScale = latSpan / (t.requestedHeight - 0.9995);
            height = cells_over(work[3] - work[2], t.yScale);
        }
        // A box narrowed to the data keeps within the image.
        width = std::min(width, t.imageWidth - float_to_int<int32_t>((work[0] - req[0]) / t.xScale + 0.5));
        height = std::min(height, t.imageHeight - float_to_int<int32_t>((work[2] - req[2]) / t.yScale + 0.5));
        const int32_t before = width;
        if (width >= 1 && height >= 1) check_amount_of_memory(&width, height);
        if (width < before) {
            INDEXCOMP.columnsCut = 1;
            INDEXCOMP.cutColumns = before - width;
        }
    }
    if (swath && std::fabs(t.xScale - dx) < 1e-6) t.xScale = dx;
    if (swath && std::fabs(t.yScale - dy) < 1e-6) t.yScale = dy;
    t.placement[0] = float_to_int<int32_t>((work[0] - req[0]) / t.xScale + 0.5);
    t.placement[1] = float_to_int<int32_t>((work[1] - req[0]) / t.xScale + 0.5);
    t.placement[2] = float_to_int<int32_t>((work[2] - req[2]) / t.yScale + 0.5);
    t.placement[3] = float_to_int<int32_t>((work[3] - req[2]) / t.yScale + 0.5);

    IndexMapGrid &g = INDEXCOMP;
    g.lonMin = work[0], g.lonMax = work[1], g.latMin = work[2], g.latMax = work[3];
    g.lonCell = t.xScale, g.latCell = t.yScale;
    g.width = t.gridWidth = width;
    g.height = t.gridHeight = height;
    g.REFI = g.REFJ = nullptr;
    if (width < 1 || height < 1) return 0;
    const int64_t cells = (int64_t)width * height;
    auto map = unset ? gryvane::new_index_map : gryvane::empty_index_map;
    t.REFI = map(cells);
    t.REFJ = t.REFI ? map(cells) : nullptr;
    if (!t.REFI || !t.REFJ) return no_memory();
    g.REFI = t.REFI, g.REFJ = t.REFJ;
    return 1;
}

void gryvane::build_reading_plan() {
    ReprojectionState &t = TOWOMOD;
    std::free(t.plan_first);
    std::free(t.plan_count);
    std::free(t.plan_offset);
    t.plan_first = nullptr, t.plan_count = nullptr, t.plan_offset = nullptr;
    t.plan_total = 0;
    const int32_t rows = t.dataHeight;
    if (rows < 1) return;
    t.plan_first = (uint16_t *)std::malloc(sizeof(uint16_t) * (size_t)rows);
    t.plan_count = (int16_t *)std::calloc((size_t)rows, sizeof(int16_t));
    t.plan_offset = (int32_t *)std::calloc((size_t)rows, sizeof(int32_t));
    uint16_t *last = (uint16_t *)std::calloc((size_t)rows, sizeof(uint16_t));
    if (!t.plan_first || !t.plan_count || !t.plan_offset || !last) {
        std::free(last);
        std::free(t.plan_first);
        std::free(t.plan_count);
        std::free(t.plan_offset);
        t.plan_first = nullptr, t.plan_count = nullptr, t.plan_offset = nullptr;
        return;
    }
    std::fill(t.plan_first, t.plan_first + rows, (uint16_t)65535);
    // First and last source column that a row of map entries names, per source row.
    // Neighbouring entries mostly name one source row: its extremes are kept aside while
    // they do, and written once (a column is at most 32768, below the empty 65535).
    auto scan = [rows](const uint16_t *refi, const uint16_t *refj, long n, uint16_t *first,
                       uint16_t *end) {
        long row = -1;
        uint16_t low = 65535, high = 0;
        auto flush = [&]() {
            if (row < 0) return;
            first[row] = std::min(first[row], low);
            end[row] = std::max(end[row], high);
        };
        for (long c = 0; c < n; c++) {
            uint16_t i = refi[c], j = refj[c];
            if (i == 65535) continue;
            if (i > 32767 || j > 32767) {
                if (i) i = (uint16_t)(65536 - i);
                if (j) j = (uint16_t)(65536 - j);
            }
            if (i >= rows) continue;
            if (i != row) {
                flush();
                row = i, low = 65535, high = 0;
            }
            low = std::min(low, j), high = std::max(high, j);
        }
        flush();
    };
    const long W = std::max(t.gridWidth, 0);
    if (gryvane::swath_fast() && t.fdREFI < 0 && t.REFI && t.REFJ && t.gridHeight > 64) {
        // Maps in memory: bands of map rows on the workers, each into its own extremes,
        // merged in any order (minima and maxima).
        std::mutex merge;
        gryvane::parallel_blocks(t.gridHeight, 64, [&](long from, long to) {
            std::vector<uint16_t> first((size_t)rows, 65535), end((size_t)rows, 0);
            for (long r = from; r < to; r++)
                scan(t.REFI + r * W, t.REFJ + r * W, W, first.data(), end.data());
            std::lock_guard<std::mutex> hold(merge);
            for (int32_t i = 0; i < rows; i++) {
                if (first[i] == 65535) continue;
                if (t.plan_first[i] == 65535 || first[i] < t.plan_first[i]) t.plan_first[i] = first[i];
                last[i] = std::max(last[i], end[i]);
            }
        });
    } else if (get_IMAGEREFI(0, 0)) {
        for (int32_t r = 0; r < t.gridHeight; r++) {
            if (!get_IMAGEREFI(1, r)) break;
            scan(t.curREFI, t.curREFJ, W, t.plan_first, last);
        }
    }
    int32_t offset = 0;
    for (int32_t r = 0; r < rows; r++) {
        if (t.plan_first[r] == 65535) continue;
        int32_t count = last[r] - t.plan_first[r] + 1;
        if (count > t.dataWidth) {
            t.plan_first[r] = 0;
            count = t.dataWidth;
        }
        t.plan_count[r] = (int16_t)std::min<int32_t>(count, INT16_MAX);
        t.plan_offset[r] = offset;
        offset += t.plan_count[r];
    }
    std::free(last);
    t.plan_total = offset;
}
