// Level-1B band reading on the swath grid and 250 m planes over the whole swath.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/numeric.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "modis/l1b_read.h"
#include "modis/l1b_walk.h"
#include "modis/modis.h"

using namespace gryvane::l1b;

// Fills planes by walking the output cells and sampling the swath pixel each one maps to.
// grid_read reads one named band into RAW.plane, and grid_read250 builds a 250 m colour plane at a
// caller's pointer. Unless the whole swath is wanted, swath_grid first turns the zoom window into
// row and column lookups and records the geometry in TOWOMOD. Swath rows are then read one at a
// time, with filter, fill test and correction applied per cell. RAW's capacity must change
// together with its plane, since it decides between reuse and replacement. Cells past the swath
// keep the 0 they were cleared to.
SwathGridPlane RAW = {0, 0, nullptr, 0};

namespace {

// Output rows and columns of the swath grid: the swath row and column each samples, -1
// where it lies past the swath.
struct SwathGrid {
    std::vector<int32_t> rows, cols;
};

// Truncates to the swath pixel the output pixel falls in: origin 100, i 5 and factor 2 give 102.5,
// so 102. The range is tested on the double, so a far-off position never reaches the cast.
int32_t sample(double origin, int i, double factor, int32_t limit) {
    const double p = std::trunc(origin + i / factor);
    return p >= 0 && p < limit ? (int32_t)p : -1;
}

// Swath window, factors and the geometry of TOWOMOD for a swath of W x H seen at Wo x Ho.
bool swath_grid(int32_t W, int32_t H, int Wo, int Ho, SwathGrid *g) {
    if (Wo < 1 || Ho < 1 || !usable_size(Wo, Ho)) return false;
    ReprojectionState &t = TOWOMOD;
    // The zoom window is given in pixels of the slice being read.
    t.dataWidth = W, t.dataHeight = H;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    shift_zoom_index(&x0, &y0, &x1, &y1);
    double bw = W, bh = H;
    // Without a window of positive width and height, the factors come from the whole swath.
    if (y0 != y1 && x1 - x0 > 0 && y1 - y0 > 0) bw = x1 - x0, bh = y1 - y0;
    double fx, fy;
    if (t.squarePixel == 0) {
        fx = Wo / bw, fy = Ho / bh;
    } else {
        const double ry = bh / Ho, rx = bw / Wo;
        double d;
        // d is swath pixels per output pixel; the larger ratio is taken so that the whole window
        // fits. A 2000 x 1000 window on 500 x 500 gives rx 4 and ry 2, so d is 4 and both factors
        // are 0.25.
        if (rx < ry) d = bw / ry <= Wo ? ry : rx;
        else d = bh / rx <= Ho ? rx : ry;
        fx = fy = 1.0 / d;
    }
    t.xScale = fx, t.yScale = fy;
    t.imageWidth = gryvane::float_to_int<int32_t>(std::trunc(W * fx));
    t.imageHeight = gryvane::float_to_int<int32_t>(std::trunc(H * fy));
    t.dataWidth = W, t.dataHeight = H;
    g->rows.resize((size_t)Ho);
    g->cols.resize((size_t)Wo);
    // The limits are the swath's, not the window's, so output beyond a narrow window still shows
    // swath data until H or W is reached.
    for (int i = 0; i < Ho; i++) g->rows[(size_t)i] = sample(y0, i, fy, H);
    for (int j = 0; j < Wo; j++) g->cols[(size_t)j] = sample(x0, j, fx, W);
    return true;
}

// The plane of RAW, reused when it holds enough values; cleared.
int16_t *raw_plane(int64_t values) {
    if (RAW.plane && RAW.capacity >= (size_t)values) {
        std::memset(RAW.plane, 0, (size_t)values * sizeof(int16_t));
        return RAW.plane;
    }
    // The new plane is obtained before the old one is freed, so when memory runs out RAW keeps its
    // old plane and the capacity that matches it.
    int16_t *p = (int16_t *)std::calloc((size_t)values, sizeof(int16_t));
    if (!p) return nullptr;
    std::free(RAW.plane);
    RAW.plane = p, RAW.capacity = (size_t)values;
    return p;
}

// A plane at a caller's pointer: RAW's keeps its capacity rule, any other is trusted.
int16_t *pointer_plane(int16_t **plane, int64_t values, bool *mine) {
    *mine = false;
    if (plane == &RAW.plane) {
        const bool reuse = RAW.plane && RAW.capacity >= (size_t)values;
        if (reuse) return plane_for(RAW.plane, values);
        *mine = true;
        // RAW.plane stays in place until hand_over, so a failed read can free the new plane and
        // leave the old one held.
        return plane_for(nullptr, values);
    }
    *mine = !plane || !*plane;
    // The size of a caller's own plane is not known here; it must hold at least `values` values,
    // because plane_for clears that many.
    return plane_for(plane ? *plane : nullptr, values);
}

void hand_over(int16_t **plane, int16_t *out, int64_t values, bool mine) {
    if (!plane) {
        if (mine) std::free(out);
        return;
    }
    // On reuse `out` is RAW.plane itself, so freeing is limited to a fresh plane. Capacity also
    // stays as it was on reuse, since the block may be larger than `values`.
    if (plane == &RAW.plane && mine) {
        std::free(RAW.plane);
        RAW.capacity = (size_t)values;
    }
    *plane = out;
}

void read_error(int32 index, const char *name) {
    std::printf("HDF read error %d:%s\n", (int)index, name);
    hdf_message("HDF read error!!");
}

// The 1 km and 500 m swath-grid walk; corrected with a rule, else digital numbers as stored.
int grid_read(bool corrected, int planeCode, int32_t sd, const char *name, Match match,
              int bandPosition, float scale, float offset, const float *a, const float *b,
              int Wo, int Ho) {
    if (!name) return 0;
    FoundSet s;
    if (find_set(sd, name, match, &s, true) != 1) return 0;
    // find_set has left s.sds open, so each exit from here on has to end access to it.
    auto fail = [&](bool report) {
        if (report) read_error(s.index, name);
        hdf_sd::calls.endaccess(s.sds);
        return 0;
    };
    if (!usable_size(s.width, s.height)) return fail(true);
    set_PIXELFILTER_resolution(s.width, s.height);
    const int band = s.layerDim >= 0 ? bandPosition - 1 : 0;
    CellGrid g;
    if (corrected && (!a || !b || !g.set(s.width, s.height))) return fail(false);
    SwathGrid sg;
    if (!swath_grid(s.width, s.height, Wo, Ho, &sg)) return fail(false);
    // Taken after the checks, so their failures leave RAW as it was. A later read error returns 0
    // with the plane cleared and perhaps partly filled.
    int16_t *out = raw_plane((int64_t)Wo * Ho);
    if (!out) return fail(false);
    cache_chunk_row(s);
    // Sized from bytes, so a type wider than 16 bits does not overrun it: 1354 columns of 2 bytes
    // give 1355 elements, of 4 bytes 2709.
    std::vector<uint16_t> row((size_t)s.width * (size_t)s.valueSize / 2 + 1);
    std::vector<int32_t> cells;
    // Uncapped lookup: a column whose cell index reaches the grid width gets -1, and its output
    // stays 0.
    if (corrected) cells = g.columns(s.width, false);
    int32_t last = -1;
    for (int i = 0; i < Ho; i++) {
        const int32_t r = sg.rows[(size_t)i];
        if (r < 0) continue;
        int16_t *dst = out + (size_t)i * Wo;
        // Output rows sampling the same swath row are the same.
        if (r == last) {
            // Sampled rows do not decrease as i grows, so the output row just above was filled
            // from this same swath row.
            std::memcpy(dst, dst - Wo, (size_t)Wo * sizeof(int16_t));
            continue;
        }
        if (!read_row(s, band, r, 0, s.width, row.data())) return fail(true);
        last = r;
        if (!corrected) {
            for (int j = 0; j < Wo; j++) {
                const int32_t k = sg.cols[(size_t)j];
                // The cast keeps the 16 bits, so numbers above 32767 turn negative (65535 is
                // stored as -1). Dropped pixels stay 0 here, not kNoData.
                if (k >= 0 && keep_pixel(r, k)) dst[j] = (int16_t)row[(size_t)k];
            }
            continue;
        }
        const int32_t cr = g.row(r, false);
        if (cr < 0) continue;
        const size_t base = (size_t)cr * (size_t)g.aw;
        for (int j = 0; j < Wo; j++) {
            const int32_t k = sg.cols[(size_t)j];
            if (k < 0 || cells[(size_t)k] < 0) continue;
            const size_t cell = base + (size_t)cells[(size_t)k];
            dst[j] = l1b_pixel(planeCode, r, k, row[(size_t)k], scale, offset, a[cell], b[cell]);
        }
    }
    hdf_sd::calls.endaccess(s.sds);
    return 1;
}

// Which 250 m swath-grid reader runs: the tests and the value of its table row.
enum class Reader250 { Corrected, Raw, WholeSwath };

// Opens the three data sets, builds the lookups, loads the correction terms and only then takes
// the plane, so earlier failures leave the caller's plane alone. Open250 and Terms250 release what
// they hold on each return. WholeSwath ignores the requested size and maps every output cell to
// the swath pixel of the same row and column.
int grid_read250(Reader250 which, int planeCode, const char *fileName, int16_t **plane,
                 int Wo, int Ho, int32_t *width, int32_t *height, int32_t *numberType,
                 int32_t *bytesPerValue) {
    Open250 o;
    if (!open_250m(fileName, &o)) return 0;
    const bool whole = which == Reader250::WholeSwath;
    const bool correct = which != Reader250::Raw;
    SwathGrid sg;
    if (whole) {
        // Reported before the later checks, so these outputs are set even when the call goes on to
        // return 0.
        if (numberType) *numberType = o.numberType;
        if (bytesPerValue) *bytesPerValue = o.bytesPerValue;
        if (width) *width = o.W250;
        if (height) *height = o.H250;
        Wo = o.W250, Ho = o.H250;
        sg.rows.resize((size_t)Ho), sg.cols.resize((size_t)Wo);
        for (int i = 0; i < Ho; i++) sg.rows[(size_t)i] = i;
        for (int j = 0; j < Wo; j++) sg.cols[(size_t)j] = j;
    } else if (!swath_grid(o.W250, o.H250, Wo, Ho, &sg)) {
        return 0;
    }
    const bool colour = planeCode == 1 || planeCode == 2;
    const bool walks = planeCode >= 0 && planeCode <= 2;
    Terms250 terms;
    CellGrid g;
    // The raw reader needs the grid too, because the cell index is worked out for every row
    // whether or not the terms are used.
    if (walks && !g.set(o.W250, o.H250)) return 0;
    if (walks && correct && !terms.load(planeCode)) return 0;
    const int64_t values = (int64_t)Wo * Ho;
    bool mine = false;
    int16_t *out = pointer_plane(plane, values, &mine);
    if (!out) return 0;
    set_PIXELFILTER_resolution(o.W250, o.H250);
    // An unknown plane code counts as success and gives a cleared plane.
    if (!walks) {
        hand_over(plane, out, values, mine);
        return 1;
    }
    const ChannelBand &red = RedData[2];
    const ChannelBand &cb = planeCode == 1 ? GreenData[1] : BlueData[1];
    const float s1 = red.scale, o1 = red.offset, sx = cb.scale, ox = cb.offset;
    cache_chunk_row(o.band1);
    std::vector<uint16_t> b250((size_t)o.W250 * (size_t)o.band1.valueSize / 2 + 1);
    std::vector<uint16_t> agg((size_t)o.W500 * (size_t)o.aggregated.valueSize / 2 + 1);
    std::vector<uint16_t> col((size_t)o.W500 * (size_t)o.colour.valueSize / 2 + 1);
    std::vector<int32_t> cellCols = g.columns(o.W250, true);
    std::vector<int32_t> q500(colour ? (size_t)o.W250 : 0);
    // Maps each 250 m column to its 500 m column: with cx 2, columns 4 and 5 both give 2.
    for (size_t k = 0; k < q500.size(); k++) q500[k] = gryvane::float_to_int<int32_t>(std::trunc((float)k / o.cx));
    int32_t aggRow = -1, colRow = -1;
    const int colourBand = planeCode == 1 ? 1 : 0;
    // Only the red plane reports a read error; green and blue fail silently. A plane supplied by
    // the caller is not freed and may be partly written.
    auto failure = [&]() {
        if (!colour) {
            std::printf("HDF read error %d\n", (int)hdf_sd::dataset_count(SDSTART(fileName, 1)));
            hdf_message("HDF read error!!");
        }
        if (mine) std::free(out);
        return 0;
    };
    for (int i = 0; i < Ho; i++) {
        const int32_t r = sg.rows[(size_t)i];
        if (r < 0) continue;
        int16_t *dst = out + (size_t)i * Wo;
        const size_t base = (size_t)g.row(r, true) * (size_t)g.aw;
        int32_t r5 = 0;
        if (colour) {
            r5 = gryvane::float_to_int<int32_t>(std::trunc((float)r / o.cy));
            // With cy 2, swath rows 10 and 11 share 500 m row 5, so the 500 m rows are read again
            // only when r5 changes.
            if (r5 != aggRow) {
                if (!read_row(o.aggregated, 0, r5, 0, o.W500, agg.data())) return failure();
                aggRow = r5;
            }
        }
        if (!read_row(o.band1, 0, r, 0, o.W250, b250.data())) return failure();
        if (colour && r5 != colRow) {
            if (!read_row(o.colour, colourBand, r5, 0, o.W500, col.data())) return failure();
            colRow = r5;
        }
        for (int j = 0; j < Wo; j++) {
            const int32_t k = sg.cols[(size_t)j];
            if (k < 0) continue;
            const size_t cell = base + (size_t)cellCols[(size_t)k];
            const uint16_t dn = b250[(size_t)k];
            int16_t &v = dst[j];
            if (!colour) {
                if (!keep_pixel(r, k) || is_fillvaluel1b(dn)) v = kNoData;
                else if (correct) v = corrected_value(dn, s1, o1, terms.a1[cell], terms.b1[cell]);
                else v = corrected_value(dn, s1, o1, 1.0f, 0.0f);
                continue;
            }
            const int32_t q = q500[(size_t)k];
            const bool inside = q >= 0 && q < o.W500;
            const uint16_t g500 = inside ? agg[(size_t)q] : 0;
            // The corrected blue plane of the swath-grid reader keeps dropped pixels at 0
            // and tests all three of its values for fill.
            const bool strictBlue = which == Reader250::Corrected && planeCode == 2;
            if (!keep_pixel(r, k)) {
                if (!strictBlue) v = kNoData;
                continue;
            }
            // Outside strictBlue only the 250 m value is tested, so a 500 m fill value goes on
            // into the sharpening.
            const bool fill = strictBlue ? is_fillvaluel1b(g500) || is_fillvaluel1b(dn) ||
                                               (inside && is_fillvaluel1b(col[(size_t)q]))
                                         : is_fillvaluel1b(dn) != 0;
            if (fill) {
                v = kNoData;
                continue;
            }
            uint16_t v1 = 0, v2 = 0;
            // The replacement is written into the row buffer, so later pixels with the same q use
            // it too, including those of following output rows while r5 stays the same.
            if (over_pixel(r, k, &v1, &v2) && inside) col[(size_t)q] = planeCode == 1 ? v2 : v1;
            const uint16_t c500 = inside ? col[(size_t)q] : 0;
            v = correct ? sharpened(g500, dn, c500, s1, o1, sx, ox, terms.a1[cell], terms.b1[cell],
                                    terms.ax[cell], terms.bx[cell])
                        : sharpened_raw(g500, dn, c500, s1, o1, sx, ox);
        }
    }
    hand_over(plane, out, values, mine);
    return 1;
}

}  // namespace

int get_szacorsliceRAW16b(int planeCode, int32_t sd, const char *sdsName, int bandPosition,
                          float scale, float offset, const float *a, const float *b,
                          int outWidth, int outHeight) {
    return grid_read(true, planeCode, sd, sdsName, Match::Whole, bandPosition, scale, offset, a,
                     b, outWidth, outHeight);
}

int get_RAW16b(int32_t sd, const char *sdsName, int bandPosition, int outWidth, int outHeight) {
    return grid_read(false, 0, sd, sdsName, Match::Prefix, bandPosition, 1.0f, 0.0f, nullptr,
                     nullptr, outWidth, outHeight);
}

int get_szacorsliceRAW16b250m(int planeCode, const char *fileName, int16_t **plane,
                              int outWidth, int outHeight) {
    return grid_read250(Reader250::Corrected, planeCode, fileName, plane, outWidth, outHeight,
                        nullptr, nullptr, nullptr, nullptr);
}

int get_RAW16b250m(int planeCode, const char *fileName, int16_t **plane, int outWidth,
                   int outHeight) {
    return grid_read250(Reader250::Raw, planeCode, fileName, plane, outWidth, outHeight, nullptr,
                        nullptr, nullptr, nullptr);
}

// The zero sizes are placeholders: the WholeSwath branch replaces them with the swath's own before
// they are used.
int get_sdsslicebyname250m(int planeCode, const char *fileName, int32_t *width,
                           int32_t *height, int32_t *numberType, int32_t *bytesPerValue,
                           int16_t **plane) {
    return grid_read250(Reader250::WholeSwath, planeCode, fileName, plane, 0, 0, width, height,
                        numberType, bytesPerValue);
}
