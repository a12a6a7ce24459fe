// Band readers of the swath surface-reflectance product.
#include "modis/sr_read.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "modis/l1b_walk.h"
#include "modis/modis.h"

using namespace gryvane::l1b;

// Names come in triples for bands 1, 4 and 3: indexes 0-2 for the 500 m set, 3-5 for 1 km, 6-8 for
// 250 m. Band 1 alone has a 250 m name, so 7 and 8 repeat the 500 m names at 1 and 2. Open4::open
// relies on positions 0, 6, 7 and 8, so reordering the table changes which data sets it opens.
const char *const RGBSLICENAME[9] = {
    "500m Surface Reflectance Band 1", "500m Surface Reflectance Band 4",
    "500m Surface Reflectance Band 3", "1km Surface Reflectance Band 1",
    "1km Surface Reflectance Band 4",  "1km Surface Reflectance Band 3",
    "250m Surface Reflectance Band 1", "500m Surface Reflectance Band 4",
    "500m Surface Reflectance Band 3"};

namespace {

// Clamps to -32700..32700, so -32768 becomes -32700 and 32767 becomes 32700, while 1234 passes
// unchanged.
int16_t limited(int16_t v) { return v < -32700 ? -32700 : v > 32700 ? int16_t(32700) : v; }

// The readers hold band values in int16_t buffers, so a data set of another width must be refused
// before a read.
bool is_16bit(const FoundSet &s) { return s.d.type == DFNT_INT16 || s.d.type == DFNT_UINT16; }

// Ends the data set's access on whichever return path the reader takes. An sds of -1 means nothing
// was opened. A copy would end the same access twice, so keep one per open set.
struct EndAccess {
    int32 sds;
    ~EndAccess() {
        if (sds != -1) hdf_sd::calls.endaccess(sds);
    }
};

void read_error(int index, const char *name) {
    std::printf("HDF read error %d:%s\n", index, name);
    hdf_message("HDF read error!!");
}

// The plan or the box fits a band of width x height before anything is read.
bool layout_fits(bool box, int32_t width, int32_t height) {
    if (box) {
        const BilinearPixelState &b = BILINPIXEL;
        return b.winRows > 0 && b.winColumns > 0 && b.winFirstRow >= 0 && b.winFirstCol >= 0 &&
               b.winFirstCol < width;
    }
    const ReprojectionState &t = TOWOMOD;
    // The loop below indexes the plan arrays by band row, so a plan built for another height has
    // to be refused before it.
    if (!t.plan_first || !t.plan_count || !t.plan_offset || t.dataHeight != height) return false;
    for (int32_t r = 0; r < height; r++) {
        // A plan_first of 65535 marks a row without a run; its count and offset are not looked at.
        if (t.plan_first[r] == 65535) continue;
        // The count is taken as unsigned 16-bit, so it cannot be negative, and the sums are done
        // in 64 bits. With width 1354, a run that starts at 1300 with 60 values would end at 1360
        // and is refused. Offset plus count must also stay within plan_total, the size of the
        // packed plane.
        const int64_t n = uint16_t(t.plan_count[r]);
        if (t.plan_first[r] + n > width || t.plan_offset[r] < 0 ||
            int64_t(t.plan_offset[r]) + n > t.plan_total)
            return false;
    }
    return true;
}

// The first data set named `name` (a prefix, any case), its sizes given out; false when
// absent or not a usable 16-bit band. Its access ends with *end.
bool open_band(int32_t sd, const char *name, FoundSet *s, EndAccess *end, int32_t *width,
               int32_t *height) {
    if (!name || find_set(sd, name, Match::Prefix, s, true) != 1) return false;
    // Handed over before the type and size tests, so that a data set they reject still has its
    // access ended when the caller returns. The sizes are likewise given out even for a rejected
    // set.
    end->sds = s->sds;
    if (width) *width = s->width;
    if (height) *height = s->height;
    return is_16bit(*s) && usable_size(s->width, s->height);
}

// One band along the plan or over the box; `store` turns (row, column, stored value) into
// the kept value.
template <class Store>
int walk_band(bool box, int32_t sd, const char *name, int layer, int16_t **buffer,
              int32_t *width, int32_t *height, Store store) {
    if (!buffer) return 0;
    FoundSet s;
    EndAccess end{-1};
    if (!open_band(sd, name, &s, &end, width, height) || !layout_fits(box, s.width, s.height))
        return 0;
    // Done before the walk because store asks keep_pixel about rows and columns of this band's own
    // grid.
    set_PIXELFILTER_resolution(s.width, s.height);
    // Noted before plane_for runs: it tells finish_plane whether the caller came without a plane.
    const bool mine = !*buffer;
    int16_t *out = plane_for(*buffer, walk_plane_values(box));
    if (!out) return 0;
    // Layers are counted from 1 and bands from 0: layer 3 reads band 2, while layers 0 and 1 both
    // read band 0. A data set without a layer dimension has just band 0.
    const int band = s.layerDim >= 0 ? std::max(layer - 1, 0) : 0;
    std::vector<int16_t> block;
    int32_t r0 = 0, c0 = 0, cols = 0;
    const bool ok = walk_runs(
        box, s.width, s.height, kBlockRows,
        [&](int32_t a, int32_t b, int32_t f, int32_t e) {
            // The origin and width of the loaded block are remembered here for the second
            // callback, which finds its values through them. A run must therefore lie inside the
            // block loaded last.
            r0 = a, c0 = f, cols = e - f;
            // The extra value keeps the vector non-empty even when the block has no columns.
            block.resize(size_t(b - a) * size_t(cols) + 1);
            if (read_rows(s, band, a, b - a, f, cols, block.data())) return true;
            read_error(s.index, name);
            return false;
        },
        [&](int32_t r, int32_t f, int32_t n, int64_t at) {
            // For a block that starts at row 40, column 100 and is 200 columns wide, a run at row
            // 42, column 110 begins at 2 * 200 + 10 = 410.
            const int16_t *v = block.data() + size_t(r - r0) * cols + (f - c0);
            for (int32_t i = 0; i < n; i++) out[at + i] = store(r, f + i, v[i]);
        });
    return finish_plane(ok, buffer, out, mine);
}

// A pixel the filter rejects is stored as 0, so afterwards it cannot be told from a measured 0.
int16_t kept_limited(int r, int c, int16_t v) { return keep_pixel(r, c) ? limited(v) : 0; }

int plan_reader(bool box, int32_t sd, const char *name, int layer, int16_t **buffer,
                int32_t *width, int32_t *height) {
    return walk_band(box, sd, name, layer, buffer, width, height, kept_limited);
}

}  // namespace

int get_simpleszacorslice16bcrop_nearpix(int32_t sd, const char *name, int layer,
                                         int16_t **buffer, int32_t *width, int32_t *height) {
    return plan_reader(false, sd, name, layer, buffer, width, height);
}

int get_simpleszacorslice16bcrop_bilin(int32_t sd, const char *name, int layer,
                                       int16_t **buffer, int32_t *width, int32_t *height) {
    return plan_reader(true, sd, name, layer, buffer, width, height);
}

// Only an active value of exactly 1 selects the box; any other value follows the plan.
int get_simpleszacorslice16bcrop(int32_t sd, const char *name, int layer, int16_t **buffer,
                                 int32_t *width, int32_t *height) {
    return BILINPIXEL.active == 1
               ? get_simpleszacorslice16bcrop_bilin(sd, name, layer, buffer, width, height)
               : get_simpleszacorslice16bcrop_nearpix(sd, name, layer, buffer, width, height);
}

// Reads the whole band at full size, with neither plan nor box, so value (r, c) lands at r * width
// + c. It goes row by row and stops at the first row that cannot be read.
int get_simpleszacorslice16bnoshift(int32_t sd, const char *name, int layer, int16_t **buffer,
                                    int32_t *width, int32_t *height) {
    if (!buffer) return 0;
    FoundSet s;
    EndAccess end{-1};
    if (!open_band(sd, name, &s, &end, width, height)) return 0;
    set_PIXELFILTER_resolution(s.width, s.height);
    const bool mine = !*buffer;
    int16_t *out = plane_for(*buffer, int64_t(s.width) * s.height);
    if (!out) return 0;
    const int band = s.layerDim >= 0 ? std::max(layer - 1, 0) : 0;
    std::vector<int16_t> row(size_t(s.width));
    bool ok = true;
    for (int32_t r = 0; ok && r < s.height; r++) {
        ok = read_row(s, band, r, 0, s.width, row.data());
        if (!ok) read_error(s.index, name);
        for (int32_t c = 0; ok && c < s.width; c++)
            out[size_t(r) * s.width + c] = kept_limited(r, c, row[size_t(c)]);
    }
    return finish_plane(ok, buffer, out, mine);
}

// Reads the band along the plan into a temporary 16-bit plane, then scales that to bytes. On
// success *buffer is a new calloc'd array of plan_total bytes; on failure *buffer is left as it
// was. The unnamed int is ignored.
int get_simpleszacorsliceautoscalecrop(int32_t sd, int, const char *name, int layer,
                                       uint8_t **buffer, int32_t *width, int32_t *height,
                                       double scale, float offset) {
    if (!buffer) return 0;
    int16_t *work = nullptr;
    // The plan whatever the bilinear switch says; values as stored.
    if (!walk_band(false, sd, name, layer, &work, width, height,
                   [](int r, int c, int16_t v) { return keep_pixel(r, c) ? v : int16_t(0); }))
        return 0;
    // At least one byte is requested because calloc may return null for zero bytes, which the test
    // below would take for a failure.
    const int64_t n = std::max<int64_t>(TOWOMOD.plan_total, 1);
    uint8_t *bytes = static_cast<uint8_t *>(std::calloc(size_t(n), 1));
    if (!bytes) {
        std::free(work);
        return 0;
    }
    for (int64_t p = 0; p < TOWOMOD.plan_total; p++) {
        // The offset is subtracted before scaling and the fraction is dropped. With offset 0 and
        // scale 0.0255, 5000 gives 127.5 and is stored as 127, 12000 gives 306 and is capped at
        // 255, and negative results become 0. A filtered pixel enters as 0 and is scaled like any
        // other value.
        const double b = std::trunc((double(work[p]) - double(offset)) * scale);
        bytes[p] = uint8_t(std::clamp(gryvane::float_to_int<int>(b), 0, 255));
    }
    std::free(work);
    *buffer = bytes;
    return 1;
}

// Counts the values that are not zero. A null plane counts as none, and the line is still printed.
void test_zero(const uint8_t *plane, int width, int height) {
    long count = 0;
    for (long i = 0; plane && i < long(width) * height; i++)
        if (plane[i]) count++;
    std::printf("TERST_ZEROS: ARRAY w %d h %d non zero values: %d over : %d\n", width, height,
                int(count), width * height);
}

// ---- 250 m

int16_t gryvane::sharpen_value(int16_t b1_250, int16_t b1_500, int16_t x) {
    // 0/0 gives NaN, which is stored as 0.
    const float q = float(double(b1_500) / double(b1_250));
    // Dividing by q multiplies x by the ratio of the 250 m to the 500 m band 1 value, which
    // carries the finer detail into the coarser band. With b1_250 = 2000, b1_500 = 1000 and x =
    // 300, q is 0.5 and the result 600. A zero b1_250 beside a non-zero b1_500 makes q infinite
    // and the quotient 0.
    return store_value(float(x) / q);
}

namespace {

// The four data sets of the 250 m channels, each the last in file order that matches.
struct Open4 {
    FoundSet b500, b250, green, blue;
    int32_t W250 = 0, H250 = 0, W500 = 0, H500 = 0;
    float rc = 0, rr = 0;
    // Runs after a failed open as well, and so ends the access of whatever sets had been found by
    // then; -1 marks a slot that was never filled.
    ~Open4() {
        for (FoundSet *s : {&b500, &b250, &green, &blue})
            if (s->sds != -1) hdf_sd::calls.endaccess(s->sds);
    }
    // Scans the file once, keeping the access of matching data sets and ending that of the rest.
    // It succeeds only if all four are present, 16-bit and of usable size, and it also sets the
    // ratios and the filter resolution that the row readers depend on.
    bool open(int32_t sd) {
        FoundSet *sets[4] = {&b500, &b250, &green, &blue};
        const char *names[4] = {RGBSLICENAME[0], RGBSLICENAME[6], RGBSLICENAME[7],
                                RGBSLICENAME[8]};
        const int32 n = hdf_sd::dataset_count(sd);
        for (int32 i = 0; i < n; i++) {
            hdf_sd::Description d;
            const int32 sds = hdf_sd::describe(sd, i, &d);
            if (sds == -1) return false;
            bool kept = false;
            for (int w = 0; w < 4; w++) {
                if (strncasecmp(d.name, names[w], std::strlen(names[w])) != 0) continue;
                if (kept) continue;  // one access per data set: the first name that matched
                // A later match replaces an earlier one, whose access must end here because its
                // sds is about to be overwritten.
                if (sets[w]->sds != -1) hdf_sd::calls.endaccess(sets[w]->sds);
                sets[w]->d = d;
                set_layout(sets[w], sds, i);
                kept = true;
            }
            if (!kept) hdf_sd::calls.endaccess(sds);
        }
        for (FoundSet *s : sets)
            if (s->sds == -1 || !is_16bit(*s)) return false;
        W250 = b250.width, H250 = b250.height, W500 = b500.width, H500 = b500.height;
        if (!usable_size(W250, H250) || !usable_size(W500, H500)) return false;
        // Green and blue are read with the same row, start column and length as the 500 m band 1,
        // so the three grids have to agree.
        for (const FoundSet *s : {&green, &blue})
            if (s->width != W500 || s->height != H500) return false;
        // Number of 250 m columns per 500 m column: 5416 over 2708 gives 2, so col500(7) is
        // trunc(3.5) = 3. rr does the same for rows.
        rc = float(double(W250) / W500);
        rr = float(double(H250) / H500);
        // The filter is set to the 250 m grid, so keep_pixel must be given 250 m rows and columns,
        // even for green and blue.
        set_PIXELFILTER_resolution(W250, H250);
        return true;
    }
    // Meant for channels 1 and 2; callers deal with channel 0 before they get here, since it needs
    // no second band.
    const FoundSet &source(int channel) const { return channel == 1 ? green : blue; }
    int32_t row500(int32_t r) const { return gryvane::float_to_int<int32_t>(std::trunc(float(r) / rr)); }
    int32_t col500(int32_t c) const { return gryvane::float_to_int<int32_t>(std::trunc(float(c) / rc)); }
};

// Channel 0 is the 250 m band 1 itself, filtered and limited; 1 and 2 are green and blue sharpened
// by sharpen_value. The block callback reads nothing: each run reads its own piece of the 250 m
// row and, for green and blue, the matching 500 m pieces.
int sharpen_walk(int channel, bool box, int32_t sd, int16_t **buffer, int32_t *width,
                 int32_t *height) {
    if (!buffer || channel < 0 || channel > 2) return 0;
    Open4 o;
    if (!o.open(sd)) return 0;
    if (width) *width = o.W250;
    if (height) *height = o.H250;
    if (!layout_fits(box, o.W250, o.H250)) return 0;
    const bool mine = !*buffer;
    int16_t *out = plane_for(*buffer, walk_plane_values(box));
    if (!out) return 0;
    std::vector<int16_t> v250, v500, vx;
    bool failed = false;
    const bool ok = walk_runs(
        box, o.W250, o.H250, 1, [](int32_t, int32_t, int32_t, int32_t) { return true; },
        [&](int32_t r, int32_t s, int32_t n, int64_t at) {
            // The run callback returns nothing and so cannot stop the walk. After a failed read
            // the flag turns the remaining runs into no-ops and makes the final result a failure.
            if (failed) return;
            v250.resize(size_t(n));
            if (!read_row(o.b250, 0, r, s, n, v250.data())) {
                if (channel == 0) {
                    // The number printed is the count of data sets in the file, not the index of
                    // the one that failed. Channels 1 and 2 fail without a message.
                    std::printf("HDF read error %d\n", int(hdf_sd::dataset_count(sd)));
                    hdf_message("HDF read error!!");
                }
                failed = true;
                return;
            }
            if (channel == 0) {
                for (int32_t i = 0; i < n; i++) out[at + i] = kept_limited(r, s + i, v250[size_t(i)]);
                return;
            }
            const int32_t R = o.row500(r), S = o.col500(s);
            if (R >= o.H500 || S >= o.W500) return;
            // Number of 500 m values to read for n columns at 250 m. With a ratio of 2, n = 5
            // gives trunc(2.5) = 2, which the step below raises to col500(4) + 1 = 3; n = 1 gives
            // 0 and is set to 2.
            int32_t M = gryvane::float_to_int<int32_t>(std::trunc(float(n) / o.rc));
            if (M < 1) M = 2;
            // The last column of an odd segment takes one more 500 m value when there is one.
            M = std::max(M, o.col500(n - 1) + 1);
            // Keeps the read inside the 500 m row. S is below W500 by the test above, so at least
            // one value remains.
            M = std::min(M, o.W500 - S);
            v500.resize(size_t(M));
            vx.resize(size_t(M));
            if (!read_row(o.b500, 0, R, S, M, v500.data()) ||
                !read_row(o.source(channel), 0, R, S, M, vx.data())) {
                failed = true;
                return;
            }
            for (int32_t i = 0; i < n; i++) {
                // A rejected pixel is skipped rather than written, so the plane keeps what it held
                // there.
                if (!keep_pixel(r, s + i)) continue;
                // The cap matters when the read was cut short at the right edge: columns past it
                // reuse the last 500 m value.
                const int32_t e = std::min(o.col500(i), M - 1);
                out[at + i] = gryvane::sharpen_value(v250[size_t(i)], v500[size_t(e)], vx[size_t(e)]);
            }
        });
    return finish_plane(ok && !failed, buffer, out, mine);
}

// One 250 m row r at the 250 m columns `columns` (all below W250) into out; false when a
// read failed.
bool picture_row(const Open4 &o, int channel, int32_t r, const std::vector<int32_t> &columns,
                 int16_t *out, bool limit) {
    std::vector<int16_t> v250(size_t(o.W250));
    if (!read_row(o.b250, 0, r, 0, o.W250, v250.data())) return false;
    if (channel == 0) {
        for (size_t i = 0; i < columns.size(); i++) {
            const int32_t x = columns[i];
            // A negative column marks a position outside the band and leaves its output value
            // alone. limit affects channel 0 only; sharpened values go through sharpen_value
            // either way.
            if (x >= 0 && keep_pixel(r, x)) out[i] = limit ? limited(v250[size_t(x)]) : v250[size_t(x)];
        }
        return true;
    }
    const int32_t R = o.row500(r);
    // A row without a 500 m counterpart is not a failure: its output stays untouched and the
    // caller goes on.
    if (R >= o.H500) return true;
    std::vector<int16_t> v500(size_t(o.W500)), vx(size_t(o.W500));
    if (!read_row(o.b500, 0, R, 0, o.W500, v500.data()) ||
        !read_row(o.source(channel), 0, R, 0, o.W500, vx.data()))
        return false;
    for (size_t i = 0; i < columns.size(); i++) {
        const int32_t x = columns[i];
        if (x < 0 || !keep_pixel(r, x)) continue;
        // Whole 500 m rows are loaded here, so the index is the absolute 500 m column, capped at
        // the last one.
        const int32_t e = std::min(o.col500(x), o.W500 - 1);
        out[i] = gryvane::sharpen_value(v250[size_t(x)], v500[size_t(e)], vx[size_t(e)]);
    }
    return true;
}

}  // namespace

int get_simpleszacorslice16b250crop_nearpix(int channel, int32_t sd, int16_t **buffer,
                                            int32_t *width, int32_t *height) {
    return sharpen_walk(channel, false, sd, buffer, width, height);
}

int get_simpleszacorslice16b250crop_bilin(int channel, int32_t sd, int16_t **buffer,
                                          int32_t *width, int32_t *height) {
    return sharpen_walk(channel, true, sd, buffer, width, height);
}

int get_simpleszacorslice16b250crop(int channel, int32_t sd, int16_t **buffer, int32_t *width,
                                    int32_t *height) {
    return BILINPIXEL.active == 1
               ? get_simpleszacorslice16b250crop_bilin(channel, sd, buffer, width, height)
               : get_simpleszacorslice16b250crop_nearpix(channel, sd, buffer, width, height);
}

// Gives the whole 250 m grid by handing picture_row an identity column list, so output column x is
// band column x. Channel 0 is limited here.
int get_simpleszacorslice16b250noshift(int channel, int32_t sd, int16_t **buffer,
                                       int32_t *width, int32_t *height) {
    if (!buffer || channel < 0 || channel > 2) return 0;
    Open4 o;
    if (!o.open(sd)) return 0;
    if (width) *width = o.W250;
    if (height) *height = o.H250;
    const bool mine = !*buffer;
    int16_t *out = plane_for(*buffer, int64_t(o.W250) * o.H250);
    if (!out) return 0;
    std::vector<int32_t> columns(static_cast<size_t>(o.W250));
    for (int32_t x = 0; x < o.W250; x++) columns[size_t(x)] = x;
    bool ok = true;
    for (int32_t r = 0; ok && r < o.H250; r++)
        ok = picture_row(o, channel, r, columns, out + size_t(r) * o.W250, true);
    return finish_plane(ok, buffer, out, mine);
}

// Samples the 250 m grid into a plane of requestedWidth x requestedHeight. *width and *height
// still report the size of the 250 m band, not that of the plane. Channel 0 keeps its stored
// values, without the limit.
int get_sdsslicesubsetbyname250mod09(int channel, int32_t sd, int32_t *width, int32_t *height,
                                     int32_t *numberType, int32_t *bytesPerValue,
                                     void **buffer, double columnStep, double rowStep) {
    // Written as !(step > 0) so that NaN is refused along with zero and negative steps, which are
    // divisors below.
    if (!buffer || channel < 0 || channel > 2 || !(columnStep > 0) || !(rowStep > 0)) return 0;
    Open4 o;
    if (!o.open(sd)) return 0;
    if (width) *width = o.W250;
    if (height) *height = o.H250;
    if (numberType) *numberType = o.b250.d.type;
    if (bytesPerValue) *bytesPerValue = 2;
    const int32_t W = TOWOMOD.requestedWidth, H = TOWOMOD.requestedHeight;
    if (W < 1 || H < 1) return 0;
    const bool mine = !*buffer;
    int16_t *out = plane_for(static_cast<int16_t *>(*buffer), int64_t(W) * H);
    if (!out) return 0;
    int x0 = 0, r0 = 0;
    shift_zoom_index(&x0, &r0, nullptr, nullptr);
    std::vector<int32_t> columns(static_cast<size_t>(W));
    for (int32_t i = 0; i < W; i++) {
        // A step is the number of output pixels per band pixel. From x0 = 100, a step of 2 gives
        // columns 100, 100, 101, 101, and a step of 0.5 gives 100, 102, 104. Columns off the band
        // become -1, which picture_row skips.
        const int32_t x = gryvane::float_to_int<int32_t>(std::trunc(x0 + i / columnStep));
        columns[size_t(i)] = x >= 0 && x < o.W250 ? x : -1;
    }
    bool ok = true;
    for (int32_t j = 0; ok && j < H; j++) {
        const int32_t r = gryvane::float_to_int<int32_t>(std::trunc(r0 + j / rowStep));
        // An output row that falls off the band is left as plane_for supplied it, and the picture
        // goes on.
        if (r < 0 || r >= o.H250) continue;
        ok = picture_row(o, channel, r, columns, out + size_t(j) * W, false);
    }
    // A failed read releases the plane even when the caller supplied it, and sets *buffer to null.
    // A supplied plane must therefore come from malloc or calloc, and the caller must not go on
    // using another pointer to it.
    if (!ok) {
        if (mine) std::free(out);
        else std::free(*buffer);
        *buffer = nullptr;
        return 0;
    }
    *buffer = out;
    return 1;
}
