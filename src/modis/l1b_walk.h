// Shared pieces of the level-1B band readers: data-set lookup, the per-pixel rule, the
// correction cell and the 250 m opening. Not a service of the subsystem.
#pragma once

#include <cstdint>
#include <vector>

#include <hdf/mfhdf.h>

#include "hdf/sd_calls.h"

namespace gryvane::l1b {

constexpr int16_t kNoData = 8421;
constexpr float kLimit = 32700.0f;

// Clamp to -32700..32700 and truncate toward zero; a NaN is stored as 0.
inline int16_t store_value(float v) {
    if (v < -kLimit) v = -kLimit;
    if (v > kLimit) v = kLimit;
    if (v != v) return 0;
    return (int16_t)v;
}

// Calibration, correction and scaling of one digital number, in single precision.
inline float reflectance(float dn, float scale, float offset, float a, float b) {
    float v = (dn - offset) * scale;
    v = v / a;
    v = v - b;
    return v;
}
inline int16_t corrected_value(uint16_t dn, float scale, float offset, float a, float b) {
    float v = reflectance((float)dn, scale, offset, a, b);
    v = v * 10000.0f;
    return store_value(v);
}

// Digital number of an overflow-masked pixel for a plane code.
inline uint16_t overflow_dn(int planeCode, uint16_t dn, uint16_t s1, uint16_t s2) {
    switch (planeCode) {
    case 0: return dn;
    case 1: return s1;
    case 2: return s2;
    default: return 26000;
    }
}

// The whole per-pixel rule at swath pixel (r, k).
int16_t l1b_pixel(int planeCode, int r, int k, uint16_t dn, float scale, float offset, float a,
                  float b);

// The correction grid of one call, spread over a swath of width x height.
struct CellGrid {
    int32_t aw = 0, ah = 0;
    float rx = 0, ry = 0;
    bool set(int32_t width, int32_t height);  // false without a usable grid
    // Cell row and column, truncated in single precision; capped at the last one or, with
    // cap false, -1 past the grid.
    int32_t row(int r, bool cap) const;
    int32_t column(int k, bool cap) const;
    // Cell column of every swath column 0..width-1.
    std::vector<int32_t> columns(int32_t width, bool cap) const;
};

// A data set found for reading: its access, layout and size.
struct FoundSet {
    int32 sds = -1;
    int32 index = -1;
    hdf_sd::Description d;
    int16_t layerDim = -1, widthDim = 1, heightDim = 0;
    int32_t width = 0, height = 0;
    int32_t valueSize = 2;
};
enum class Match { Prefix, Whole };
// Layout and size of data set `index`, described in out->d and accessed as `sds`.
void set_layout(FoundSet *out, int32 sds, int32 index);
// First data set of `sd` whose name matches `name` in any case; the accesses of the others
// are ended. 1 found, 0 none, -1 a data set could not be described (reported with
// HDFFileName).
int find_set(int32 sd, const char *name, Match match, FoundSet *out, bool report = true);
// Hyperslab of `count` values of row r from column k of layer band (0-based) into `dst`,
// which holds count x max(2, value size) bytes; false when the library refuses.
bool read_row(const FoundSet &s, int band, int r, int k, int count, void *dst);
// Hyperslab of `rows` consecutive rows from r, `count` columns from k.
bool read_rows(const FoundSet &s, int band, int r, int rows, int k, int count, void *dst);
// Consecutive needed rows of the reading plan read as one hyperslab: rows [r0, r1), the
// columns [c0, c1) that their runs cover, bounded in rows and values.
constexpr int32_t kBlockRows = 64;
constexpr int64_t kBlockValues = (int64_t)1 << 19;
struct PlanBlocks {
    int32_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
    // The next block from row `from`; false when no needed row is left below `rows`.
    bool next(int32_t from, int32_t rows, int32_t width, int32_t maxRows = kBlockRows);
};
// Values of the plane a walk fills: plan_total, or box rows x box columns.
int64_t walk_plane_values(bool box);
// Walks the runs of the reading plan (box false) or of the bilinear box over a swath of
// width x height: block(r0, r1, c0, c1) is asked to read rows [r0, r1), columns [c0, c1)
// (false stops the walk), then run(r, f, n, at) handles the n values of row r from column f,
// stored from plane position `at`. Blocks hold at most maxRows rows. False when a block
// failed.
template <class Block, class Run>
bool walk_runs(bool box, int32_t width, int32_t height, int32_t maxRows, Block block, Run run);
// The chunk cache of a chunked data set, sized to one row of chunks.
void cache_chunk_row(const FoundSet &s);
// The largest plane the readers make (values).
constexpr int64_t kMaxPlane = (int64_t)1 << 31;
// Sizes from a file are usable for planes.
bool usable_size(int64_t width, int64_t height);

// The three data sets of a 250 m granule and its 500 m companion, and the ratios of a call.
struct Open250 {
    FoundSet colour, aggregated, band1;  // EV_500_RefSB, EV_250_Aggr500_RefSB, EV_250_RefSB
    int32_t W250 = 0, H250 = 0, W500 = 0, H500 = 0;
    float cx = 0, cy = 0;
    int32_t numberType = 0, bytesPerValue = 0;
    ~Open250();
};
// Finds the three data sets (whole names, any case); false when one is missing, there is
// no companion or a data set cannot be described.
bool open_250m(const char *fileName, Open250 *o);

// Correction terms of the planes of one 250 m call.
struct Terms250 {
    float *a1 = nullptr, *b1 = nullptr, *ax = nullptr, *bx = nullptr;
    bool load(int planeCode);  // red's, and the colour band's for codes 1 and 2
    ~Terms250();
};

// Sharpened colour value: X / (R500 / R250) x 10000, clamped; corrected or not.
inline int16_t sharpened(uint16_t agg, uint16_t b250, uint16_t colour, float s1, float o1,
                         float sx, float ox, float a1, float b1, float ax, float bx) {
    const float r500 = reflectance((float)agg, s1, o1, a1, b1);
    const float r250 = reflectance((float)b250, s1, o1, a1, b1);
    float x = sx * ((float)colour - ox);
    x = x / ax;
    x = x - bx;
    float v = x / (r500 / r250);
    v = v * 10000.0f;
    return store_value(v);
}
inline int16_t sharpened_raw(uint16_t agg, uint16_t b250, uint16_t colour, float s1, float o1,
                             float sx, float ox) {
    const float r500 = ((float)agg - o1) * s1;
    const float r250 = ((float)b250 - o1) * s1;
    const float x = sx * ((float)colour - ox);
    float v = x / (r500 / r250);
    v = v * 10000.0f;
    return store_value(v);
}

// Correction terms of one swath row spread over its columns; refreshed when the cell row
// changes.
struct RowTerms {
    std::vector<float> a, b;
    std::vector<int32_t> cells;
    int32_t cellRow = -1;
    void prepare(const CellGrid &g, int32_t width);
    void at_row(const CellGrid &g, const float *A, const float *B, int r);
};

// A plane for `values` values: the given one (cleared) or a new one; null on failure.
int16_t *plane_for(int16_t *given, int64_t values);
// End of a walk: on success the plane goes to *plane; on failure a plane the call made is
// freed and *plane keeps its value. Returns 1 or 0.
int finish_plane(bool ok, int16_t **plane, int16_t *out, bool mine);

}  // namespace gryvane::l1b

#include "modis/modis.h"

template <class Block, class Run>
bool gryvane::l1b::walk_runs(bool box, int32_t width, int32_t height, int32_t maxRows,
                             Block block, Run run) {
    maxRows = maxRows < 1 ? 1 : maxRows;
    if (box) {
        const BilinearPixelState &b = BILINPIXEL;
        const int64_t boxCols = b.winColumns > 0 ? b.winColumns : 0;
        const int32_t first = b.winFirstCol;
        int64_t n = boxCols;
        if (first + boxCols > width) n = (int64_t)width - first;
        if (n <= 0 || first < 0 || b.winRows <= 0) return true;
        const int32_t r0 = b.winFirstRow > 0 ? b.winFirstRow : 0;
        const int64_t end = (int64_t)b.winFirstRow + b.winRows;
        const int32_t rEnd = (int32_t)(end < height ? end : height);
        int64_t step = kBlockValues / n;
        step = step < 1 ? 1 : (step > maxRows ? maxRows : step);
        for (int32_t r = r0; r < rEnd; r += (int32_t)step) {
            const int32_t r1 = (int32_t)((int64_t)r + step < rEnd ? r + step : rEnd);
            if (!block(r, r1, first, first + (int32_t)n)) return false;
            for (int32_t q = r; q < r1; q++)
                run(q, first, (int32_t)n, ((int64_t)q - b.winFirstRow) * boxCols);
        }
        return true;
    }
    const ReprojectionState &t = TOWOMOD;
    if (!t.plan_first || !t.plan_count || !t.plan_offset) return true;
    const int32_t rows = height < t.dataHeight ? height : t.dataHeight;
    PlanBlocks pb;
    for (int32_t from = 0; pb.next(from, rows, width, maxRows); from = pb.r1) {
        if (pb.c1 <= pb.c0) continue;
        if (!block(pb.r0, pb.r1, pb.c0, pb.c1)) return false;
        for (int32_t r = pb.r0; r < pb.r1; r++) {
            const int32_t f = t.plan_first[r];
            int32_t n = (uint16_t)t.plan_count[r];
            if (n > width - f) n = width - f;
            const int64_t at = t.plan_offset[r];
            if (n <= 0 || at < 0 || at + n > t.plan_total) continue;
            run(r, f, n, at);
        }
    }
    return true;
}
