// Level-1B band reading along the reading plan and the bilinear box.
#include "modis/l1b_read.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/app.h"
#include "app/numeric.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"
#include "imageview/pixel_filter.h"
#include "modis/l1b_kernels.h"
#include "modis/l1b_walk.h"
#include "modis/modis.h"

using namespace gryvane::l1b;

// Reads 1 km and 500 m bands along the reading plan or the bilinear box, and holds the helpers
// that the other band readers share. walk_read finds the band by name, sets the filter resolution,
// takes a cleared plane and lets walk_runs drive two callbacks: one loads a block of swath rows,
// the other turns each run of that block into output through apply_run. TOWOMOD and BILINPIXEL
// supply the size of the plane, and PIXELFILTER the fill limit. find_set hands back an open data
// set that its caller must end, and a CellGrid must be set before its lookups are used.
int is_fillvaluel1b(uint16_t dn) {
    if (PIXELFILTER.overflow_on) return dn == 65535 ? 1 : 0;
    return dn > 65000 ? 1 : 0;
}

namespace gryvane::l1b {

// Fill is tested on the stored number before overflow_dn may replace it, so a fill pixel stays no
// data even where the overflow mask is set.
int16_t l1b_pixel(int planeCode, int r, int k, uint16_t dn, float scale, float offset, float a,
                  float b) {
    if (!keep_pixel(r, k)) return kNoData;
    if (is_fillvaluel1b(dn)) return kNoData;
    uint16_t s1 = 0, s2 = 0;
    if (over_pixel(r, k, &s1, &s2)) dn = overflow_dn(planeCode, dn, s1, s2);
    return corrected_value(dn, scale, offset, a, b);
}

// The ratios are swath pixels per correction cell: 1350 columns over 100 cells give 13.5. On false
// they are not computed, so the lookups must not be used.
bool CellGrid::set(int32_t width, int32_t height) {
    aw = ATMCOR.ATMW, ah = ATMCOR.ATMH;
    if (aw < 1 || ah < 1 || width < 1 || height < 1) return false;
    ry = (float)((double)height / ah);
    rx = (float)((double)width / aw);
    return true;
}

namespace {
// With ratio 13.5, pixel 27 is in cell 2 and pixel 1349 in cell 99. An index at or past count
// becomes the last cell when capped, else -1 for the caller to skip. Negative positions go to cell
// 0.
int32_t cell_index(int p, float ratio, int32_t count, bool cap) {
    const float q = (float)p / ratio;
    const int32_t c = gryvane::float_to_int<int32_t>(std::trunc(q));
    if (c >= count) return cap ? count - 1 : -1;
    return c < 0 ? 0 : c;
}
}  // namespace

int32_t CellGrid::row(int r, bool cap) const { return cell_index(r, ry, ah, cap); }
int32_t CellGrid::column(int k, bool cap) const { return cell_index(k, rx, aw, cap); }

std::vector<int32_t> CellGrid::columns(int32_t width, bool cap) const {
    std::vector<int32_t> c((size_t)std::max(width, 0));
    for (int32_t k = 0; k < width; k++) c[(size_t)k] = column(k, cap);
    return c;
}

// The sizes come in as 64-bit values, so the product cannot overflow before it is compared. A
// width of at most 65535 also keeps the last column at 65534, clear of the 65535 that marks an
// empty row in plan_first.
bool usable_size(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= 65535 && height <= 65535 &&
           width * height <= kMaxPlane;
}

// out->d must already be filled in, because rank and dimensions are read from it. From here on
// *out holds the open data set.
void set_layout(FoundSet *out, int32 sds, int32 index) {
    out->sds = sds;
    out->index = index;
    int16_t layers = 0;
    get_slice_index_position(index, out->d.rank, out->d.dims, &layers, &out->layerDim,
                             &out->widthDim, &out->heightDim);
    const int32 rank = out->d.rank;
    const bool dimsOk = out->widthDim >= 0 && out->widthDim < rank && out->heightDim >= 0 &&
                        out->heightDim < rank && out->widthDim != out->heightDim;
    out->width = dimsOk ? out->d.dims[out->widthDim] : 0;
    out->height = dimsOk ? out->d.dims[out->heightDim] : 0;
    if (!dimsOk) out->widthDim = 1, out->heightDim = 0;
    if (out->layerDim >= rank) out->layerDim = -1;
    int32_t vs = 0;
    getimagedeep(&vs, out->d.type);
    // At least 2 bytes, since the row buffers are counted in 16-bit elements.
    out->valueSize = std::max<int32_t>(vs, 2);
}

// Returns 1 with the data set left open, 0 when no name matches, and -1 on an error. The first
// match in file order wins, and a set that cannot be described ends the search even if a later one
// would match.
int find_set(int32 sd, const char *name, Match match, FoundSet *out, bool report) {
    const int32 n = hdf_sd::dataset_count(sd);
    const size_t length = std::strlen(name);
    for (int32 i = 0; i < n; i++) {
        const int32 sds = hdf_sd::describe(sd, i, &out->d);
        if (sds == -1) {
            if (report) {
                std::printf("HDF read error %d:%s\n", (int)i, HDFFileName);
                hdf_message("HDF read error!!");
            }
            return -1;
        }
        // A prefix can match several sets: "EV_250" fits both "EV_250_Aggr500_RefSB" and
        // "EV_250_RefSB", and the one stored first is taken.
        const bool hit = match == Match::Prefix ? strncasecmp(out->d.name, name, length) == 0
                                                : strcasecmp(out->d.name, name) == 0;
        if (!hit) {
            hdf_sd::calls.endaccess(sds);
            continue;
        }
        if (!hdf_sd::values_pass(sd, i)) {
            hdf_sd::calls.endaccess(sds);
            return -1;
        }
        set_layout(out, sds, i);
        return 1;
    }
    return 0;
}

// Reads a rectangle of one layer. For dimensions {5, 2030, 1354}, band 2, row 100, 64 rows and 50
// columns from 10 give start {2, 100, 10} and edge {1, 64, 50}. dst must have room for rows x
// count values of the stored type.
bool read_rows(const FoundSet &s, int band, int r, int rows, int k, int count, void *dst) {
    int32 start[H4_MAX_VAR_DIMS] = {0}, edge[H4_MAX_VAR_DIMS];
    for (int d = 0; d < H4_MAX_VAR_DIMS; d++) edge[d] = 1;
    if (s.layerDim >= 0) start[s.layerDim] = band;
    start[s.heightDim] = r, edge[s.heightDim] = rows;
    start[s.widthDim] = k, edge[s.widthDim] = count;
    return hdf_sd::calls.readdata(s.sds, start, nullptr, edge, dst) != -1;
}

bool read_row(const FoundSet &s, int band, int r, int k, int count, void *dst) {
    return read_rows(s, band, r, 1, k, count, dst);
}

// Asks for a cache of two rows of chunks, so that successive row reads find their chunks already
// unpacked. Width 1354 with chunks 1000 wide needs 2 across, so 4 are cached. Sets that are not
// chunked, or cannot be queried, are left as they are.
void cache_chunk_row(const FoundSet &s) {
    HDF_CHUNK_DEF def;
    int32 flags = 0;
    if (SDgetchunkinfo(s.sds, &def, &flags) == -1 || !(flags & HDF_CHUNK)) return;
    const int32 across = def.chunk_lengths[s.widthDim] > 0
                             ? (s.width + def.chunk_lengths[s.widthDim] - 1) /
                                   def.chunk_lengths[s.widthDim]
                             : 1;
    SDsetchunkcache(s.sds, std::max<int32>(2 * across, 2), 0);
}

void RowTerms::prepare(const CellGrid &g, int32_t width) {
    cells = g.columns(width, true);
    a.assign((size_t)width, 0.0f);
    b.assign((size_t)width, 0.0f);
    // No grid row is -1, so the first at_row always fills the arrays.
    cellRow = -1;
}

// Spreads one grid row of terms over the swath columns and skips the work while the grid row stays
// the same. The test does not look at A and B, so one RowTerms must serve a single pair of tables
// until it is prepared again.
void RowTerms::at_row(const CellGrid &g, const float *A, const float *B, int r) {
    const int32_t cr = g.row(r, true);
    if (cr == cellRow) return;
    cellRow = cr;
    const size_t base = (size_t)cr * (size_t)g.aw;
    for (size_t k = 0; k < cells.size(); k++) {
        a[k] = A[base + (size_t)cells[k]];
        b[k] = B[base + (size_t)cells[k]];
    }
}

int64_t walk_plane_values(bool box) {
    if (!box) return TOWOMOD.plan_total;
    const BilinearPixelState &b = BILINPIXEL;
    return (int64_t)std::max(b.winRows, 0) * std::max(b.winColumns, 0);
}

// Settles ownership: on failure a new plane is freed and *plane is not touched; on success it goes
// to the caller, or is freed when there is no pointer to receive it.
int finish_plane(bool ok, int16_t **plane, int16_t *out, bool mine) {
    if (!ok) {
        if (mine) std::free(out);
        return 0;
    }
    if (plane) *plane = out;
    else if (mine) std::free(out);
    return 1;
}

int16_t *plane_for(int16_t *given, int64_t values) {
    // At least one value, so an empty plan still gets a real allocation and a null result means
    // that memory ran out.
    if (values < 1) values = 1;
    if (given) {
        std::memset(given, 0, (size_t)values * sizeof(int16_t));
        return given;
    }
    return (int16_t *)std::calloc((size_t)values, sizeof(int16_t));
}

// Finds the next block of adjacent rows with plan entries, as rows r0 to r1 and columns c0 to c1,
// both ends exclusive. Rows marked 65535 or with count 0 are skipped before a block and end one
// that has begun.
bool PlanBlocks::next(int32_t from, int32_t rows, int32_t width, int32_t maxRows) {
    const ReprojectionState &t = TOWOMOD;
    r0 = from;
    while (r0 < rows && (t.plan_first[r0] == 65535 || (uint16_t)t.plan_count[r0] == 0))
        r0++;
    if (r0 >= rows) return false;
    c0 = t.plan_first[r0];
    c1 = std::min<int32_t>(c0 + (uint16_t)t.plan_count[r0], width);
    r1 = r0 + 1;
    while (r1 < rows && r1 - r0 < maxRows && t.plan_first[r1] != 65535 &&
           (uint16_t)t.plan_count[r1] != 0) {
        const int32_t f = t.plan_first[r1];
        const int32_t e = std::min<int32_t>(f + (uint16_t)t.plan_count[r1], width);
        // The block covers the union of the row spans: [100, 200) and [150, 260) give [100, 260),
        // so two rows cost 320 values. The first row is taken without this size test, so even a
        // very wide row makes progress.
        const int32_t n0 = std::min(c0, f), n1 = std::max(c1, e);
        if ((int64_t)(r1 - r0 + 1) * (n1 - n0) > kBlockValues) break;
        c0 = n0, c1 = n1;
        r1++;
    }
    return true;
}

}  // namespace gryvane::l1b

namespace {

// What a plan reader makes of a run of digital numbers.
enum class Kind { Corrected, Raw };

// Settings shared by all runs of one read. The term tables are borrowed, and stay null for Raw,
// which does not touch them.
struct Call {
    Kind kind;
    int planeCode;
    float scale, offset;
    const float *a, *b;
};

// One run of row r from column f into out[0..n).
void apply_run(const Call &c, bool idle, const CellGrid &g, RowTerms &terms, int r, int f,
               int n, const uint16_t *dn, int16_t *out) {
    if (c.kind == Kind::Raw) {
        for (int i = 0; i < n; i++) out[i] = keep_pixel(r, f + i) ? (int16_t)dn[i] : kNoData;
        return;
    }
    terms.at_row(g, c.a, c.b, r);
    // The terms are stored by swath column, so the run's start column is the offset into them.
    const float *a = terms.a.data() + f, *b = terms.b.data() + f;
    // With no pixel to drop or replace, the whole run goes to correct_run. Its limit of 65534 or
    // 65000 must agree with is_fillvaluel1b, or the two paths would differ.
    if (idle) {
        correct_run(dn, a, b, n, c.scale, c.offset, PIXELFILTER.overflow_on ? 65534 : 65000,
                    out);
        return;
    }
    for (int i = 0; i < n; i++)
        out[i] = l1b_pixel(c.planeCode, r, f + i, dn[i], c.scale, c.offset, a[i], b[i]);
}

void read_error(int32 index, const char *name) {
    std::printf("HDF read error %d:%s\n", (int)index, name);
    hdf_message("HDF read error!!");
}

// Finds the band, checks what it needs and sets the pixel filters to its swath.
int open_band(int32_t sd, const char *name, Match match, FoundSet *s, int32_t *width,
              int32_t *height, int32_t *numberType) {
    if (!name) return 0;
    const int found = find_set(sd, name, match, s, true);
    if (found != 1) return 0;
    if (!usable_size(s->width, s->height)) {
        read_error(s->index, name);
        hdf_sd::calls.endaccess(s->sds);
        return 0;
    }
    if (width) *width = s->width;
    if (height) *height = s->height;
    if (numberType) *numberType = s->d.type;
    return 1;
}

int walk_read(const Call &c, bool box, int32_t sd, const char *name, int bandPosition,
              int16_t **plane, int32_t *width, int32_t *height, int32_t *numberType) {
    FoundSet s;
    if (!open_band(sd, name, Match::Prefix, &s, width, height, numberType)) return 0;
    // open_band leaves the filters alone; they are set to this swath here, before the first pixel
    // test.
    set_PIXELFILTER_resolution(s.width, s.height);
    const int band = s.layerDim >= 0 ? bandPosition - 1 : 0;
    CellGrid g;
    RowTerms terms;
    if (c.kind == Kind::Corrected) {
        if (!c.a || !c.b || !g.set(s.width, s.height)) {
            hdf_sd::calls.endaccess(s.sds);
            return 0;
        }
        terms.prepare(g, s.width);
    }
    int16_t *out = plane_for(plane ? *plane : nullptr, walk_plane_values(box));
    if (!out) {
        hdf_sd::calls.endaccess(s.sds);
        return 0;
    }
    // Must be worked out before finish_plane stores the new plane in *plane.
    const bool mine = !plane || !*plane;
    const bool idle = gryvane::pixel_filter_keeps_all() && gryvane::overflow_mask_idle();
    cache_chunk_row(s);
    std::vector<uint16_t> block;
    int32_t r0 = 0, c0 = 0, cols = 0;
    const bool ok = walk_runs(
        box, s.width, s.height, kBlockRows,
        [&](int32_t a, int32_t b, int32_t f, int32_t e) {
            r0 = a, c0 = f, cols = e - f;
            block.resize((size_t)(b - a) * (size_t)cols * (size_t)s.valueSize / 2 + 1);
            if (read_rows(s, band, a, b - a, f, cols, block.data())) return true;
            read_error(s.index, name);
            return false;
        },
        [&](int32_t r, int32_t f, int32_t n, int64_t at) {
            // Offset of the run inside the loaded block: with r0 10, c0 100 and 160 columns, row
            // 11 from column 150 starts at 160 + 50 = 210.
            const uint16_t *dn = block.data() + (size_t)(r - r0) * cols + (f - c0);
            apply_run(c, idle, g, terms, r, f, n, dn, out + at);
        });
    hdf_sd::calls.endaccess(s.sds);
    return finish_plane(ok, plane, out, mine);
}

}  // namespace

// The result is dropped, so a caller that passed a null *plane can tell failure by its still being
// null.
void get_szacorslice16bcrop(int planeCode, int32_t sd, const char *sdsName, int bandPosition,
                            int16_t **plane, int32_t *width, int32_t *height, double scale,
                            double offset, const float *a, const float *b,
                            int32_t *numberType) {
    const float s = (float)scale, o = (float)offset;
    if (BILINPIXEL.active == 1)
        (void)get_szacorslice16bcrop_bilin(planeCode, sd, sdsName, bandPosition, plane, width,
                                           height, s, o, a, b, numberType);
    else
        (void)get_szacorslice16bcrop_nearpix(planeCode, sd, sdsName, bandPosition, plane,
                                             width, height, s, o, a, b, numberType);
}

int get_szacorslice16bcrop_nearpix(int planeCode, int32_t sd, const char *sdsName,
                                   int bandPosition, int16_t **plane, int32_t *width,
                                   int32_t *height, float scale, float offset, const float *a,
                                   const float *b, int32_t *numberType) {
    const Call c{Kind::Corrected, planeCode, scale, offset, a, b};
    return walk_read(c, false, sd, sdsName, bandPosition, plane, width, height, numberType);
}

int get_szacorslice16bcrop_bilin(int planeCode, int32_t sd, const char *sdsName,
                                 int bandPosition, int16_t **plane, int32_t *width,
                                 int32_t *height, float scale, float offset, const float *a,
                                 const float *b, int32_t *numberType) {
    const Call c{Kind::Corrected, planeCode, scale, offset, a, b};
    return walk_read(c, true, sd, sdsName, bandPosition, plane, width, height, numberType);
}

// The four unnamed parameters have no effect, and the number type found is not passed back.
int get_slice16bcrop_nearpix(int32_t sd, const char *sdsName, int bandPosition,
                             int16_t **plane, int32_t *width, int32_t *height, float, float,
                             float, int) {
    // Only the raw mode exists: every caller wants the digital numbers.
    const Call c{Kind::Raw, 0, 1.0f, 0.0f, nullptr, nullptr};
    int32_t type = 0;
    return walk_read(c, false, sd, sdsName, bandPosition, plane, width, height, &type);
}
