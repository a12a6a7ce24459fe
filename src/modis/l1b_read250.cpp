// 250 m colour planes: band 1 at 250 m, and 500 m bands sharpened by band 1.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/app.h"
#include "app/numeric.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "modis/l1b.h"
#include "modis/l1b_kernels.h"
#include "modis/l1b_read.h"
#include "modis/l1b_walk.h"
#include "modis/modis.h"

using namespace gryvane::l1b;

// Builds 250 m colour planes along the reading plan or the bilinear box. open_250m collects three
// data sets from the 250 m file and its 500 m companion, Terms250 loads the correction terms, and
// sharpen_walk combines them block by block inside walk_runs. Red needs band 1 alone; green and
// blue also take the matching 500 m rows, spread over each 250 m run. The order of these names
// matters: the first two are looked up in the companion and the third in the 250 m file. Open250
// and Terms250 release their holdings when they go out of scope, so early returns need no cleanup.
const char *const RGB250SLICENAME[3] = {"EV_500_RefSB", "EV_250_Aggr500_RefSB", "EV_250_RefSB"};

namespace gryvane::l1b {

// An sds of -1 means not open, so a partly completed open_250m is also released correctly.
Open250::~Open250() {
    for (FoundSet *s : {&colour, &aggregated, &band1})
        if (s->sds != -1) hdf_sd::calls.endaccess(s->sds);
}

namespace {
// Keeps the data sets of `sd` named in `wanted` (whole names, any case); false when one
// cannot be described.
bool scan(int32 sd, const char *const *names, FoundSet *const *sets, int count) {
    const int32 n = hdf_sd::dataset_count(sd);
    for (int32 i = 0; i < n; i++) {
        hdf_sd::Description d;
        const int32 sds = hdf_sd::describe(sd, i, &d);
        if (sds == -1) return false;
        bool kept = false;
        // A set that is already filled is passed over, so a second data set of the same name is
        // closed instead of replacing the first.
        for (int w = 0; w < count && !kept; w++)
            if (sets[w]->sds == -1 && strcasecmp(d.name, names[w]) == 0) {
                // The description has to be copied first, because set_layout reads rank and
                // dimensions from it. From then on the Open250 owns the open data set.
                sets[w]->d = d;
                set_layout(sets[w], sds, i);
                kept = true;
            }
        if (!kept) hdf_sd::calls.endaccess(sds);
    }
    return true;
}
}  // namespace

bool open_250m(const char *fileName, Open250 *o) {
    if (!fileName) return false;
    const int32 companion = check_file_for250m(2, fileName);
    if (companion == -1) return false;
    FoundSet *const half[2] = {&o->colour, &o->aggregated};
    if (!scan(companion, RGB250SLICENAME, half, 2)) return false;
    const int32 sd = SDSTART(fileName, 1);
    if (sd == -1) return false;
    FoundSet *const quarter[1] = {&o->band1};
    if (!scan(sd, RGB250SLICENAME + 2, quarter, 1)) return false;
    // scan also returns true when a name was not found, so the presence of all three sets is
    // checked here.
    if (o->colour.sds == -1 || o->aggregated.sds == -1 || o->band1.sds == -1) return false;
    o->W250 = o->band1.width, o->H250 = o->band1.height;
    o->W500 = o->colour.width, o->H500 = o->colour.height;
    if (!usable_size(o->W250, o->H250) || !usable_size(o->W500, o->H500)) return false;
    // 250 m pixels per 500 m pixel: 5416 columns over 2708 give 2. Dividing a 250 m position by cx
    // or cy leads to its 500 m position.
    o->cx = (float)((double)o->W250 / o->W500);
    o->cy = (float)((double)o->H250 / o->H500);
    o->numberType = o->band1.d.type;
    getimagedeep(&o->bytesPerValue, o->numberType);
    return true;
}

// Band 1 terms are needed for each plane; green adds the terms of band 2 and blue those of band 3.
// After a failure the tables already obtained are left to the destructor.
bool Terms250::load(int planeCode) {
    get_atmcorfile(1, &a1, &b1);
    if (!a1 || !b1) return false;
    if (planeCode == 1 || planeCode == 2) {
        get_atmcorfile(planeCode + 1, &ax, &bx);
        if (!ax || !bx) return false;
    }
    return true;
}

Terms250::~Terms250() {
    std::free(a1);
    std::free(b1);
    std::free(ax);
    std::free(bx);
}

}  // namespace gryvane::l1b

namespace {

int32_t trunc_int(float v) { return gryvane::float_to_int<int32_t>(std::trunc(v)); }

// Rows of a data set read in blocks of whole rows; row(r) points at the start of row r.
struct WholeRows {
    WholeRows(const FoundSet *s, int b, int32_t w) : set(s), band(b), width(w) {}
    const FoundSet *set;
    int band;
    int32_t width;
    int32_t first = 0, count = 0;
    std::vector<uint16_t> values;
    // Replaces the previous block with rows r0 up to but not including r1. Pointers from row() do
    // not outlive the next load, and row() accepts rows of this range only.
    bool load(int32_t r0, int32_t r1) {
        first = r0, count = r1 - r0;
        values.resize((size_t)count * (size_t)width * (size_t)set->valueSize / 2 + 1);
        return read_rows(*set, band, r0, count, 0, width, values.data());
    }
    uint16_t *row(int32_t r) { return values.data() + (size_t)(r - first) * width; }
};

int sharpen_walk(int planeCode, bool box, const char *fileName, int16_t **plane,
                 int32_t *width, int32_t *height, int32_t *numberType) {
    Open250 o;
    if (!open_250m(fileName, &o)) return 0;
    if (width) *width = o.W250;
    if (height) *height = o.H250;
    if (numberType) *numberType = o.numberType;
    Terms250 terms;
    CellGrid g;
    const bool colour = planeCode == 1 || planeCode == 2;
    // Grid and terms are checked before a plane is taken, so these failures have nothing to free.
    // The swath size has already been reported by then.
    if (planeCode >= 0 && planeCode <= 2 && (!g.set(o.W250, o.H250) || !terms.load(planeCode)))
        return 0;
    int16_t *out = plane_for(plane ? *plane : nullptr, walk_plane_values(box));
    if (!out) return 0;
    const bool mine = !plane || !*plane;
    set_PIXELFILTER_resolution(o.W250, o.H250);
    auto finish = [&](bool ok) { return finish_plane(ok, plane, out, mine); };
    // A code other than 0, 1 or 2 succeeds with a cleared plane.
    if (planeCode < 0 || planeCode > 2) return finish(true);

    const ChannelBand &red = RedData[2];
    const ChannelBand &cb = planeCode == 1 ? GreenData[1] : BlueData[1];
    const float s1 = red.scale, o1 = red.offset, sx = cb.scale, ox = cb.offset;
    const bool idle = gryvane::pixel_filter_keeps_all() && gryvane::overflow_mask_idle();
    // Has to match is_fillvaluel1b: above 65534 leaves just 65535 as fill, otherwise anything
    // above 65000 is.
    const uint16_t fillAbove = PIXELFILTER.overflow_on ? 65534 : 65000;
    cache_chunk_row(o.band1);
    cache_chunk_row(o.colour);
    cache_chunk_row(o.aggregated);
    // Two caches, because each remembers only its grid row and would not notice a change of table.
    RowTerms t1, tx;
    t1.prepare(g, o.W250);
    if (colour) tx.prepare(g, o.W250);

    std::vector<uint16_t> block;
    int32_t r0 = 0, c0 = 0, cols = 0;
    WholeRows agg{&o.aggregated, 0, o.W500}, col{&o.colour, planeCode == 1 ? 1 : 0, o.W500};
    // Extracts of the 500 m rows for one run, and their values spread over the run.
    std::vector<uint16_t> aggX, colX, aggRun, colRun;
    // Fewer 250 m rows than 500 m ones: one row per block keeps the 500 m block small.
    const int32_t maxRows = o.cy >= 1.0f ? kBlockRows : 1;
    const bool ok = walk_runs(
        box, o.W250, o.H250, maxRows,
        [&](int32_t a, int32_t b, int32_t f, int32_t e) {
            r0 = a, c0 = f, cols = e - f;
            block.resize((size_t)(b - a) * (size_t)cols * (size_t)o.band1.valueSize / 2 + 1);
            bool read = read_rows(o.band1, 0, a, b - a, f, cols, block.data());
            if (read && colour) {
                // The 500 m rows that cover the block: 250 m rows 10 to 19 with cy 2 give m0 5 and
                // m1 10, the end being exclusive.
                const int32_t m0 = trunc_int((float)a / o.cy);
                const int32_t m1 = trunc_int((float)(b - 1) / o.cy) + 1;
                read = agg.load(m0, m1) && col.load(m0, m1);
            }
            if (read) return true;
            // The error is reported for the red plane only; colour planes just fail.
            if (!colour) {
                const int32 sd = SDSTART(fileName, 1);
                std::printf("HDF read error %d\n", (int)hdf_sd::dataset_count(sd));
                hdf_message("HDF read error!!");
            }
            return false;
        },
        [&](int32_t r, int32_t f, int32_t n, int64_t at) {
            const uint16_t *dn = block.data() + (size_t)(r - r0) * cols + (f - c0);
            int16_t *dst = out + at;
            t1.at_row(g, terms.a1, terms.b1, r);
            const float *a1 = t1.a.data() + f, *b1 = t1.b.data() + f;
            if (!colour) {
                if (idle) {
                    correct_run(dn, a1, b1, n, s1, o1, fillAbove, dst);
                    return;
                }
                for (int32_t i = 0; i < n; i++)
                    dst[i] = !keep_pixel(r, f + i) || is_fillvaluel1b(dn[i])
                                 ? kNoData
                                 : corrected_value(dn[i], s1, o1, a1[i], b1[i]);
                return;
            }
            tx.at_row(g, terms.ax, terms.bx, r);
            const float *ax = tx.a.data() + f, *bx = tx.b.data() + f;
            const int32_t row500 = trunc_int((float)r / o.cy);
            const int32_t col500 = trunc_int((float)f / o.cx);
            // Rounded to the nearest count of 500 m pixels: a run of 5 from column 6 with cx 2
            // starts at col500 3 and takes 3 of them, and its pixels use extract positions 0, 0,
            // 1, 1, 2.
            int32_t len500 = (int32_t)std::trunc((double)((float)n / o.cx) + 0.5);
            // A short run can round to nothing, as 1 pixel with cx 4 does (0.25 + 0.5 truncates to
            // 0); it then takes 2. The next line cuts the stretch at the swath's right edge.
            if (len500 <= 0) len500 = 2;
            if (col500 + len500 > o.W500) len500 = o.W500 - col500;
            // Positions past the copied stretch (malformed sizes only) read 0.
            const int32_t qLast = trunc_int((float)(n - 1) / o.cx);
            // Covers the last position the run will ask for, even when the stretch was cut
            // shorter, so indexing by q stays inside the arrays.
            const size_t extent = (size_t)std::max(len500, qLast + 1);
            aggX.assign(extent, 0);
            colX.assign(extent, 0);
            if (len500 > 0 && col500 >= 0) {
                // Copies are used because overflow values are written into colX below; the loaded
                // 500 m block stays unchanged for other runs.
                std::memcpy(aggX.data(), agg.row(row500) + col500, (size_t)len500 * 2);
                std::memcpy(colX.data(), col.row(row500) + col500, (size_t)len500 * 2);
            }
            // Without dropped or replaced pixels, the 500 m values are laid out one per 250 m
            // pixel and the whole run is sharpened in one call.
            if (idle) {
                aggRun.resize((size_t)n);
                colRun.resize((size_t)n);
                for (int32_t i = 0; i < n; i++) {
                    const size_t q = (size_t)trunc_int((float)i / o.cx);
                    aggRun[(size_t)i] = aggX[q];
                    colRun[(size_t)i] = colX[q];
                }
                sharpen_run(aggRun.data(), dn, colRun.data(), a1, b1, ax, bx, n, s1, o1, sx, ox,
                            fillAbove, dst);
                return;
            }
            for (int32_t i = 0; i < n; i++) {
                const int32_t k = f + i;
                if (!keep_pixel(r, k)) {
                    dst[i] = kNoData;
                    continue;
                }
                const size_t q = (size_t)trunc_int((float)i / o.cx);
                // Dropped and fill pixels leave before the overflow step, so they cannot change
                // colX for their neighbours.
                if (is_fillvaluel1b(dn[i])) {
                    dst[i] = kNoData;
                    continue;
                }
                uint16_t v1 = 0, v2 = 0;
                // The replacement stays in colX, so later pixels of this run with the same q use
                // it as well: with cx 2, one set at i 4 also serves i 5.
                if (over_pixel(r, k, &v1, &v2)) colX[q] = planeCode == 1 ? v2 : v1;
                dst[i] = sharpened(aggX[q], dn[i], colX[q], s1, o1, sx, ox, a1[i], b1[i], ax[i],
                                   bx[i]);
            }
        });
    // finish_plane frees a new plane if the walk failed, and otherwise stores it in *plane.
    return finish(ok);
}

}  // namespace

// Neither reader's result is returned; after a failure a *plane that was null is still null.
void get_szacorslice16b250mcrop(int planeCode, const char *fileName, int16_t **plane,
                                int32_t *width, int32_t *height, int32_t *numberType) {
    if (BILINPIXEL.active == 1)
        (void)get_szacorslice16b250mcrop_bilin(planeCode, fileName, plane, width, height,
                                               numberType);
    else
        (void)get_szacorslice16b250mcrop_nearpix(planeCode, fileName, plane, width, height,
                                                 numberType);
}

int get_szacorslice16b250mcrop_nearpix(int planeCode, const char *fileName, int16_t **plane,
                                       int32_t *width, int32_t *height, int32_t *numberType) {
    return sharpen_walk(planeCode, false, fileName, plane, width, height, numberType);
}

int get_szacorslice16b250mcrop_bilin(int planeCode, const char *fileName, int16_t **plane,
                                     int32_t *width, int32_t *height, int32_t *numberType) {
    return sharpen_walk(planeCode, true, fileName, plane, width, height, numberType);
}
