// Polar mosaics of level-1B granules: the eight extra bands of a granule, the snow
// normalisation of its stored colour planes and the "_swir" index planes with the
// per-pixel selector that steers the polar plane writer.
#include <fcntl.h>
#include <hdf/mfhdf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "hdf/hdf.h"
#include "hdf/slice_read.h"
#include "modis/composites.h"
#include "modis/l1b.h"
#include "modis/l1b_read.h"
#include "modis/modis.h"
#include "modis/mosaic.h"
#include "modis/product_frame.h"
#include "modis/product_physics.h"
#include "modis/rgb.h"
#include "proj/proj.h"

namespace {

using namespace gryvane::products;

// Name of the dataset that supplies both the granule size and the bands read by position in
// make_extra_bands.
constexpr const char *kHalfKmSet = "EV_500_RefSB";

// Rows of a full-area 16-bit plane that the update covers, update-sized.
std::vector<int16_t> crop_update16(const int16_t *full, const MosaicUpdate &u) {
    // Starts as kMissing, so update cells that fall outside the full area keep that marker. With
    // cx = -3, columns 0 to 2 stay missing and column 3 takes full-area column 0.
    std::vector<int16_t> out(size_t(u.w) * size_t(u.h), kMissing);
    for (int i = 0; i < u.h; i++) {
        const int r = gryvane::update_row(u, i);
        if (r < 0) continue;
        for (int j = 0; j < u.w; j++) {
            const int c = u.cx + j;
            if (c >= 0 && c < u.W) out[size_t(i) * u.w + j] = full[size_t(r) * u.W + c];
        }
    }
    return out;
}

// One extra band: the compact values resampled, cropped to the update and stored.
bool store_extra(int slot, const int16_t *compact, const MosaicUpdate &u) {
    // The resampled plane is owned here and can be freed before storing, because the crop is a
    // copy. A null plane ends the slot with nothing stored.
    int16_t *full = resample_compact(compact);
    if (!full) return false;
    const std::vector<int16_t> update = crop_update16(full, u);
    std::free(full);
    STORE_EXTRA_BAND(slot, u.w, u.h, update.data());
    return true;
}

// Maps a pixel of the w by h granule to a cell of the coarser gw by gh angle grid; rx and ry are
// pixels per cell. A width of 2708 over 1354 cells gives rx = 2. The result is a row-major index.
struct Cells {
    int gw, gh;
    float rx, ry;
    size_t at(int r, int c) const {
        return size_t(grid_cell(r, 0, ry, gh, true)) * size_t(gw) +
               size_t(grid_cell(c, 0, rx, gw, true));
    }
};

// Turns a cosine into hundredths of a degree: 0 is 90 degrees and becomes 9000. The clamp keeps
// the narrowing to 16 bits in range whatever the conversion returns.
int16_t angle_of(float cosine) {
    const float degrees = float(std::acos(double(cosine)) / (M_PI / 180.0));
    return int16_t(std::clamp(gryvane::float_to_int<int32_t>(degrees * 100.0f), -32768, 32767));
}

// The eight bands of the granule along the plan of its 500 m companion.
bool make_extra_bands(int32_t half, int32_t w, int32_t h, const MosaicUpdate &u) {
    const SatelliteFileState &a = ATMCOR;
    if (!a.solarZenith || !a.viewZenith || a.ATMW < 1 || a.ATMH < 1) return false;
    const Cells g{a.ATMW, a.ATMH, float(w) / float(a.ATMW), float(h) / float(a.ATMH)};
    // At least one element, so the buffer exists even for an empty plan. It is reused for slots 0
    // to 6, with walk_plan passing the compact index i together with the granule row and column.
    const int64_t n = std::max<int64_t>(TOWOMOD.plan_total, 1);
    std::vector<int16_t> values(size_t(n), kMissing);
    // Succeeds only when the call reports success and a plane was returned. The caller frees the
    // plane in both cases, which is harmless for null.
    auto read_band = [&](int position, int16_t **plane) {
        int32_t bw = 0, bh = 0;
        return get_slice16bcrop_nearpix(half, kHalfKmSet, position, plane, &bw, &bh, 1, 0, 1, 0) &&
               *plane;
    };
    // Positions inside the dataset for slots 0 to 2. Position 3 is read further down for slot 7,
    // where the values are stored without the division by the solar cosine.
    static const int positions[3] = {2, 4, 5};
    for (int slot = 0; slot < 3; slot++) {
        int16_t *band = nullptr;
        if (!read_band(positions[slot], &band)) {
            std::free(band);
            return false;
        }
        walk_plan(h, [&](size_t i, int r, int c) {
            const float mu0 = a.solarZenith[g.at(r, c)];
            // Written as a negated comparison so that a NaN cosine is rejected along with zero and
            // negative ones, before it is used as a divisor.
            if (band[i] == kMissing || !(mu0 > 0)) {
                values[i] = kMissing;
                return;
            }
            // Divides by the cosine of the solar zenith: 3000 at 0.5 becomes 6000, while 20000 at
            // 0.5 would be 40000 and is held at 32767.
            const int32_t q = gryvane::float_to_int<int32_t>(float(band[i]) / mu0);
            values[i] = int16_t(std::clamp(q, -32768, 32767));
        });
        std::free(band);
        if (!store_extra(slot, values.data(), u)) return false;
    }
    // Both grids hold cosines, so slots 3 and 4 go through angle_of and end up as angles.
    for (int slot = 3; slot <= 4; slot++) {
        const float *grid = slot == 3 ? a.solarZenith : a.viewZenith;
        walk_plan(h, [&](size_t i, int r, int c) { values[i] = angle_of(grid[g.at(r, c)]); });
        if (!store_extra(slot, values.data(), u)) return false;
    }
    for (int slot = 5; slot <= 6; slot++) {
        int16_t *azimuth = nullptr;
        // Slots 5 and 6 use file numbers 6 and 7. Their values are copied unscaled through the
        // same cell index, so the returned grid must have ATMW by ATMH cells.
        get_atmcorfile(slot + 1, &azimuth);
        if (!azimuth) return false;
        walk_plan(h, [&](size_t i, int r, int c) { values[i] = azimuth[g.at(r, c)]; });
        std::free(azimuth);
        if (!store_extra(slot, values.data(), u)) return false;
    }
    int16_t *band5 = nullptr;
    if (!read_band(3, &band5)) {
        std::free(band5);
        return false;
    }
    const bool ok = store_extra(7, band5, u);
    std::free(band5);
    return ok;
}

// An extra-band file opened for reading with its size; -1 when it is not there.
int open_extra(int slot, int *gw, int *gh) {
    char name[1024];
    GET_EXTRA_BAND_NAME(slot, gw, gh, name, sizeof name);
    if (*gw < 1 || *gh < 1) return -1;
    return open(name, O_RDONLY);
}

// Owns up to eight open band files and a one-row buffer for each opened slot. The destructor
// closes the descriptors, so an instance must not be copied, or they would be closed twice.
struct ExtraRows {
    int fd[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int gw = 0, gh = 0;
    std::vector<int16_t> rows[8];
    ~ExtraRows() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    // Slots first..last of the same size; false when one is missing.
    bool open_slots(int first, int last) {
        // The first slot sets the common size and later ones must match it. After a failure the
        // files already opened stay in fd until the destructor runs.
        for (int s = first; s <= last; s++) {
            int w = 0, h = 0;
            fd[s] = open_extra(s, &w, &h);
            if (fd[s] < 0 || (s > first && (w != gw || h != gh))) return false;
            gw = w, gh = h;
            rows[s].assign(size_t(gw), kMissing);
        }
        return true;
    }
    // Fills the slot's buffer with one row of native 16-bit values. With gw = 1000, row 3 starts
    // at byte 6000. The slot must have been opened first.
    bool read_row(int slot, int row) {
        const size_t bytes = size_t(gw) * sizeof(int16_t);
        return gryvane::pread_fully(fd[slot], rows[slot].data(), bytes, off_t(row) * off_t(bytes));
    }
};

}  // namespace

// Returns 1 on success and 0 on failure. The two offsets are the row and column that the later
// polar steps take to place the same update.
int create_polar_swir_files(const char *fileName, int *rowOffset, int *columnOffset) {
    const int32_t half = fileName ? check_file_for250m(2, fileName) : -1;
    if (half == -1) {
        std::printf("Error on open file_id data %d ) %s\n", -1, fileName ? fileName : "");
        std::fflush(stdout);
        hdf_message("Geometry files unknown!!");
        return 0;
    }
    // Built as a 500 m granule; the type is put back on every return.
    struct Restore {
        // Must be built before productType is set to 1, since it captures the old value. It also
        // owns the SD handle and ends it on every later return.
        int32_t type;
        int32_t sd;
        ~Restore() {
            ATMCOR.productType = type;
            SDEND(sd);
        }
    } restore{ATMCOR.productType, half};
    GEOMETRY.selectedSds = -1;
    ATMCOR.productType = 1;
    int32_t w = 0, h = 0;
    if (get_sdsslicesize(half, kHalfKmSet, &w, &h) != 1 || w < 1 || h < 1) return 0;
    ReprojectionState &t = TOWOMOD;
    // These sizes stay in the shared state after the return; Restore puts back only the product
    // type.
    t.dataWidth = t.fullDataWidth = w;
    t.dataHeight = t.fullDataHeight = h;
    // With this code only the sizes are wanted: it succeeds without maps or bands and leaves both
    // offsets unwritten.
    if (paramsTO.code == 30) return 1;
    if (!build_product_index_maps(1)) return 0;
    const MosaicUpdate u = gryvane::current_update();
    if (rowOffset) *rowOffset = u.ry;
    if (columnOffset) *columnOffset = u.cx;
    return make_extra_bands(half, w, h, u) ? 1 : 0;
}

// Rewrites the three colour planes in place, in memory or in their files, using slots 3 to 7 left
// by create_polar_swir_files. Rows finished before a failure stay changed.
int create_polar_ice_brdfKokZeg(const char *, int ry, int cx) {
    ExtraRows extra;
    if (!extra.open_slots(3, 7)) return 0;
    AutoColorStretch &a = AUTOCOLORSTR;
    const int W = a.width, H = a.height, gw = extra.gw, gh = extra.gh;
    if (W < 1 || H < 1) return 0;
    const MosaicUpdate u{W, H, gw, gh, cx, ry, paramsTO.code == 27 ? 0 : 1};
    float min[3], factor[3];
    // The table holds two values per channel, so channel 2 uses entries 4 and 5. The first serves
    // as the minimum and both together give the factor.
    for (int c = 0; c < 3; c++) {
        min[c] = RGBSHIFT.log[2 * c];
        factor[c] = channel_factor(RGBSHIFT.log[2 * c], RGBSHIFT.log[2 * c + 1]);
    }
    const int replacement = get_dummy_background();
    const int background = TOWOMOD.background;
    // Brightness is a percentage around 1: 20 gives 1.2 and -20 gives 0.8.
    const float q = MISC_OPTIONS.brightness != 0 ? 1.0f + MISC_OPTIONS.brightness / 100.0f : 1.0f;
    int fd[3] = {-1, -1, -1};
    bool ok = true;
    // File names count planes from 1. After a failed open the rest are skipped and keep -1, which
    // the closing loop ignores.
    if (a.fileMode)
        for (int c = 0; c < 3; c++) ok = ok && (fd[c] = open(gryvane::stored_plane_file(c + 1).c_str(), O_RDWR)) >= 0;
    else
        for (int c = 0; c < 3; c++) ok = ok && a.planes[c];
    // Columns of the update inside the full area.
    const int first = std::max(0, -cx), last = std::min(gw, W - cx);
    std::vector<int16_t> fileRows[3];
    for (int c = 0; c < 3; c++) fileRows[c].assign(size_t(std::max(last - first, 0)), kMissing);
    for (int i = 0; ok && i < gh && first < last; i++) {
        const int R = gryvane::update_row(u, i);
        if (R < 0) continue;
        const long rowStart = long(R) * W + cx;  // full-area index of update column 0
        // Hides the storage mode. File buffers begin at update column first, whereas memory planes
        // are indexed over the full area.
        auto cell = [&](int c, int j) -> int16_t & {
            return a.fileMode ? fileRows[c][size_t(j - first)] : a.planes[c][rowStart + j];
        };
        const off_t at = off_t(rowStart + first) * off_t(sizeof(int16_t));
        const size_t bytes = size_t(last - first) * sizeof(int16_t);
        for (int c = 0; ok && c < 3 && a.fileMode; c++)
            ok = gryvane::pread_fully(fd[c], fileRows[c].data(), bytes, at);
        for (int s = 3; ok && s <= 7; s++) ok = extra.read_row(s, i);
        if (!ok) break;
        for (int j = first; j < last; j++) {
            // The old values are saved before the pixel is blanked, because they feed snow_byte
            // later. From here kMissing means "turn white", and each early exit relies on it.
            const int16_t old[3] = {cell(0, j), cell(1, j), cell(2, j)};
            for (int c = 0; c < 3; c++) cell(c, j) = kMissing;
            if (old[0] == kMissing) continue;
            const int16_t az = extra.rows[5][size_t(j)];
            // A solar azimuth at the limit whitens the pixel and four on each side.
            if (!(az > -17999 && az < 17999)) {
                // Pixels on the left lose results already computed. Those on the right read
                // kMissing as their old value when their turn comes and are skipped, so they stay
                // blank.
                for (int k = std::max(first, j - 4); k <= std::min(last - 1, j + 4); k++)
                    for (int c = 0; c < 3; c++) cell(c, k) = kMissing;
                continue;
            }
            const SnowPixel p{extra.rows[3][size_t(j)], extra.rows[4][size_t(j)], az,
                              extra.rows[6][size_t(j)], extra.rows[7][size_t(j)]};
            float ratio[3];
            if (!snow_ratios(p, ratio)) continue;
            for (int c = 0; c < 3; c++)
                cell(c, j) = int16_t(snow_byte(old[c], ratio[c], q, min[c], factor[c],
                                               background, replacement));
        }
        // Done only after the whole row. Writing 255 earlier would make a blanked right-hand
        // neighbour look like a valid old value and be processed.
        for (int j = first; j < last; j++)
            if (cell(0, j) == kMissing) cell(0, j) = cell(1, j) = cell(2, j) = 255;
        // Puts back exactly the span that was read; a short write counts as failure.
        for (int c = 0; ok && c < 3 && a.fileMode; c++)
            ok = pwrite(fd[c], fileRows[c].data(), bytes, at) == ssize_t(bytes);
    }
    for (int f : fd)
        if (f >= 0) close(f);
    return ok ? 1 : 0;
}

namespace {

// The nine "_swir" planes of a mosaic: bytes R, G, B, RVBP, GVBP, BVBP, N, NVBP and the
// big-endian 16-bit solar zenith S.
constexpr const char *kSwirSuffix[9] = {"_swir.R",    "_swir.G",    "_swir.B",
                                        "_swir.RVBP", "_swir.GVBP", "_swir.BVBP",
                                        "_swir.N",    "_swir.NVBP", "_swir.S"};

// Owns the nine plane files and one row buffer for each. The cycle is open_all, then read a row,
// edit the buffers and write the same row back.
struct SwirPlanes {
    int fd[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<uint8_t> row[9];
    int W = 0;
    ~SwirPlanes() { close_all(); }
    void close_all() {
        // Resetting to -1 lets the destructor run after an explicit close without closing a
        // descriptor twice.
        for (int &f : fd)
            if (f >= 0) close(f), f = -1;
    }
    // Plane 8 takes two bytes per pixel, so a width of 1000 gives rows of 2000 bytes.
    static size_t width_of(int k, int W) { return size_t(W) * (k == 8 ? 2 : 1); }
    // Existing files are not truncated, so earlier granules survive unless clear is set.
    // Descriptors opened before a failure are left to the destructor.
    bool open_all(const std::string &base, int width, int H, bool clear, uint8_t bg) {
        W = width;
        for (int k = 0; k < 9; k++) {
            fd[k] = open((base + kSwirSuffix[k]).c_str(), O_RDWR | O_CREAT, 0666);
            if (fd[k] < 0) return false;
            row[k].assign(width_of(k, W), 0);
            if (!clear) continue;
            // The six colour planes start at the background, while the two stamp planes and the
            // solar zenith start at 0.
            const std::vector<uint8_t> fill(width_of(k, W), k < 6 ? bg : 0);
            for (int r = 0; r < H; r++)
                if (pwrite(fd[k], fill.data(), fill.size(), off_t(r) * off_t(fill.size())) !=
                    ssize_t(fill.size()))
                    return false;
        }
        return true;
    }
    bool read(int r) {
        for (int k = 0; k < 9; k++) {
            std::fill(row[k].begin(), row[k].end(), 0);
            if (!gryvane::pread_fully(fd[k], row[k].data(), row[k].size(), off_t(r) * off_t(row[k].size())))
                return false;
        }
        return true;
    }
    // Writes all nine rows, changed or not, and stops at the first short write, which can leave
    // the row updated in only some planes.
    bool write(int r) {
        for (int k = 0; k < 9; k++)
            if (pwrite(fd[k], row[k].data(), row[k].size(), off_t(r) * off_t(row[k].size())) !=
                ssize_t(row[k].size()))
                return false;
        return true;
    }
};

}  // namespace

// Merges one granule into the mosaic: polar_choice judges each pixel, accepted ones go into the
// planes and the selector records which set they went to. Here first is the row offset and second
// the column offset. The extra bands in slots 0 to 5 must already be stored.
int create_polar_swir_index(const char *baseName, int baseLength, int W, int H, int bottomUp,
                            int first, int second, int clear, int background,
                            const uint8_t *red) {
    ExtraRows extra;
    // The length is cut to the real string, so "abcdef" with 3 gives "abc" and with 10 gives all
    // six characters. A null name gives an empty base.
    const std::string base(baseName ? baseName : "",
                           size_t(std::clamp(baseLength, 0, baseName ? int(std::strlen(baseName)) : 0)));
    // Without the granule's extra bands there is nothing to select.
    if (!extra.open_slots(0, 5) || W < 1 || H < 1) {
        CLEAR_EXTRA_BAND_NAME();
        return 0;
    }
    const int gw = extra.gw, gh = extra.gh;
    const uint8_t bg = uint8_t(background & 0xff);
    // An unreadable R plane is taken as a mosaic not yet begun, so all nine planes get their
    // starting values.
    if (!clear && access((base + "_swir.R").c_str(), R_OK) != 0) clear = 1;
    SwirPlanes planes;
    bool ok = planes.open_all(base, W, H, clear != 0, bg);
    const std::string selectorName = base + "_swir.P";
    // Truncated on each call because the selector describes this granule alone, at gw by gh bytes,
    // while the planes build up over calls.
    const int sel = ok ? open(selectorName.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666) : -1;
    std::vector<uint8_t> selector(size_t(gw), 0);
    ok = ok && sel >= 0;
    // Writes every row as 0 first, since rows that fall outside the mosaic are skipped below and
    // would otherwise never be written.
    for (int r = 0; ok && r < gh; r++)
        ok = pwrite(sel, selector.data(), selector.size(), off_t(r) * gw) == ssize_t(gw);
    const MosaicUpdate u{W, H, gw, gh, second, first, bottomUp};
    const int loop = RGBMOSAICLOOP;
    int implemented = 0, backgroundCount = 0, redAnomalies = 0;
    int ejectSw = 0, ejectSol = 0, ejectBad = 0, ejectView = 0;
    for (int h = 0; ok && h < gh; h++) {
        // E is the mosaic row, used for the planes and red; h is the granule row, used for the
        // extra bands and the selector.
        const int E = gryvane::update_row(u, h);
        if (E < 0) continue;
        ok = planes.read(E);
        for (int s = 0; ok && s <= 5; s++) ok = extra.read_row(s, h);
        if (!ok) break;
        std::fill(selector.begin(), selector.end(), 0);
        for (int p = 0; p < gw; p++) {
            const int x = second + p;
            if (x < 0 || x >= W) continue;
            auto at = [&](int k) -> uint8_t & { return planes.row[k][size_t(x)]; };
            const PolarPixel px{extra.rows[0][size_t(p)], extra.rows[1][size_t(p)],
                                extra.rows[2][size_t(p)], extra.rows[3][size_t(p)],
                                extra.rows[4][size_t(p)], extra.rows[5][size_t(p)],
                                red ? red[size_t(E) * W + size_t(x)] : uint8_t(255)};
            const PolarMosaicPixel m{at(0), at(1), at(2), at(6), at(7)};
            uint8_t b4 = 0, b6 = 0, b7 = 0;
            const PolarChoice choice = polar_choice(px, m, bg, loop, &b4, &b6, &b7);
            // A continue inside the switch moves on to the next pixel, so only choices that reach
            // default are counted below. Skipped and Occupied pixels enter no counter.
            switch (choice) {
            case PolarChoice::Skipped: continue;
            case PolarChoice::RejectView: ejectView++; continue;
            case PolarChoice::RejectBadSun: ejectBad++; continue;
            case PolarChoice::RejectLowSun: ejectSol++; continue;
            case PolarChoice::RejectDark: ejectSw++; continue;
            case PolarChoice::Occupied: continue;
            default: break;
            }
            // Counts anomalies and far markers as well as accepted pixels: 100 here with 10
            // anomalies and 5 far markers leaves 85 implemented.
            backgroundCount++;
            if (choice == PolarChoice::RedAnomaly) {
                redAnomalies++;
                continue;
            }
            if (choice == PolarChoice::MarkerFar) continue;
            implemented++;
            const bool low = choice == PolarChoice::LowSun;
            // High byte first: 6500 is stored as 25 and 100. Both plane sets share this one, so
            // the latest accepted pixel decides its value.
            planes.row[8][2 * size_t(x)] = uint8_t((uint16_t(px.sz) >> 8) & 0xff);
            planes.row[8][2 * size_t(x) + 1] = uint8_t(uint16_t(px.sz) & 0xff);
            // Adding 1 keeps the stamp of loop 0 apart from the cleared value 0. Low-sun pixels
            // use stamp plane 7 and colours 3 to 5, the others plane 6 and colours 0 to 2.
            at(low ? 7 : 6) = uint8_t((loop + 1) & 0xff);
            at(low ? 3 : 0) = b4, at(low ? 4 : 1) = b6, at(low ? 5 : 2) = b7;
            selector[size_t(p)] = low ? 2 : 1;
        }
        // The selector row goes out first, and the planes are written only if that succeeded.
        ok = pwrite(sel, selector.data(), selector.size(), off_t(h) * gw) == ssize_t(gw) &&
             planes.write(E);
    }
    if (sel >= 0) close(sel);
    planes.close_all();
    std::printf("IMPLEMENTED PIXELS: %6d  BACKGROUND: %6d TEST1: %d REDANOMALIES: %6d\n",
                implemented, backgroundCount, 0, redAnomalies);
    std::printf("EJECTSW %d EJECTSOL %d EJECTBADP %d EJECTETAV %d\n", ejectSw, ejectSol, ejectBad,
                ejectView);
    std::fflush(stdout);
    CLEAR_EXTRA_BAND_NAME();
    return ok ? 1 : 0;
}
