// Level-1B composites added to mosaic files: the plane-file writers, the overlap box of
// the harmonisation, the mosaic log and the two RGB mosaic builders.
#include <fcntl.h>
#include <hdf/mfhdf.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/journal.h"
#include "app/staged_update.h"
#include "hdf/hdf.h"
#include "hdf/slice_read.h"
#include "modis/composites.h"
#include "modis/export_rebuild.h"
#include "modis/harmonisation.h"
#include "modis/hooks.h"
#include "modis/l1b.h"
#include "modis/modis.h"
#include "modis/mosaic.h"
#include "modis/rgb.h"
#include "proj/proj.h"

using gryvane::call_hook;
using gryvane::MODIS_HOOKS;

// Row 0 of the update is its topmost row in either form; bottomUp changes only how ry is measured.
// With H 100, h 10 and ry 20, the bottom-up form puts row 0 at 100 - 20 - 10 = 70 and row 9 at 79,
// leaving 20 rows below it, while the top-down form gives rows 20 to 29. A row outside the area
// gives -1, which the writers and the overlap search skip.
int gryvane::update_row(const MosaicUpdate &u, int i) {
    const long row = u.bottomUp ? long(u.H) - u.ry - u.h + i : long(u.ry) + i;
    return row >= 0 && row < u.H ? int(row) : -1;
}

void gryvane::merge_update_row(uint8_t *fileRow, const uint8_t *updateRow, int fullRow, uint8_t bg,
                      const MosaicUpdate &u, uint8_t *blend, const FillerRow &f) {
    const BorderLightningState &b = LIGHTNING;
    // The blend buffer covers only the overlap box, so a row above or below the box must not be
    // written to it. A null blend switches the blend copy off altogether.
    const bool boxRow = blend && fullRow >= b.firstRow && fullRow < b.firstRow + b.height;
    // These bounds keep cx + j inside 0..W-1 when the update hangs over a side edge. With cx -3, w
    // 10 and W 5, j runs from 3 to 7 and the columns from 0 to 4. An update wholly outside makes
    // first >= last, and nothing is merged.
    const int first = std::max(0, -u.cx), last = std::min(u.w, u.W - u.cx);
    // The caller supplies only the filler flags and the marks. The position is filled in on a
    // copy, with column0 at 0 because c already counts from the left edge of the full area.
    FillerRow at = f;
    at.row = fullRow, at.column0 = 0;
    for (int j = first; j < last; j++) {
        const int c = u.cx + j;
        const bool empty = fileRow[c] == bg;
        if (takes_granule_value(at, c, j, empty, updateRow[j] == bg)) {
            // Only the row buffer changes here; the caller must write it back to the mosaic.
            fileRow[c] = updateRow[j];
        } else if (!empty && boxRow && c >= b.firstColumn && c < b.firstColumn + b.width) {
            // The buffer is packed row by row at the width of the box. For a box starting at row
            // 40, column 100 and 50 wide, the cell at row 42, column 103 goes to 2 * 50 + 3 = 103.
            // The update byte is copied without a test for background, so the reader of the buffer
            // has to expect background bytes in it.
            blend[size_t(fullRow - b.firstRow) * size_t(b.width) + size_t(c - b.firstColumn)] =
                updateRow[j];
        }
    }
}

// Rows of existing data under the update, read through `readRow` (full-area row into a
// W-byte buffer); the overlap box from them.
void gryvane::find_overlap(const MosaicUpdate &u, uint8_t bg,
                  const std::function<bool(int, uint8_t *)> &readRow) {
    // r0 at -1 means that no data has been found yet, and c0 starts at W so that the first hit
    // replaces it through min. Both r1 and c1 are the last row and column that hold data,
    // inclusive until the box is built.
    int r0 = -1, r1 = -1, c0 = u.W, c1 = -1;
    std::vector<uint8_t> row(size_t(u.W));
    const int first = std::max(0, -u.cx), last = std::min(u.w, u.W - u.cx);
    for (int i = 0; i < u.h; i++) {
        const int r = gryvane::update_row(u, i);
        if (r < 0) continue;
        // The buffer is reused, so it is reset first; cells that readRow leaves untouched then
        // count as empty instead of repeating the previous row.
        std::fill(row.begin(), row.end(), bg);
        // A row that cannot be read counts as holding no data; the search goes on with the
        // remaining rows.
        if (!readRow(r, row.data())) continue;
        for (int j = first; j < last; j++) {
            const int c = u.cx + j;
            if (row[size_t(c)] == bg) continue;
            r0 = r0 < 0 ? r : std::min(r0, r);
            r1 = std::max(r1, r);
            c0 = std::min(c0, c);
            c1 = std::max(c1, c);
        }
    }
    // LIGHTNING is left as it was here, so the caller must have cleared found beforehand, as
    // CHECK_OVERLAP does.
    if (r0 < 0) return;
    BorderLightningState &b = LIGHTNING;
    // Only the columns are widened, the rows stay tight around the data. With a borderwidth of 20
    // the margin is 70: data in columns 30 to 400 of a 450 column area gives firstColumn 0 and
    // endColumn 450, both clipped. The end values are exclusive, so width and height are plain
    // differences.
    const int margin = b.borderwidth + 50;
    b.firstRow = r0;
    b.endRow = r1 + 1;
    b.firstColumn = std::max(c0 - margin, 0);
    b.endColumn = std::min(c1 + margin, u.W);
    b.width = b.endColumn - b.firstColumn;
    b.height = b.endRow - b.firstRow;
    // A box only one cell wide or high is not used; its limits stay in LIGHTNING, but found
    // remains clear and no buffers are made.
    if (b.width <= 1 || b.height <= 1) return;
    CREATE_LIGHTNING_BUFFERS(bg);
    // The first "before" buffer is taken as the sign that the allocation worked. Since found is
    // set only after this test, code that tests found can count on that buffer.
    if (!b.before[0]) return;
    b.found = 1;
}


namespace {

void say_file_failure(const char *what, const std::string &path) {
    hdf_message((std::string(what) + path).c_str());
}

// Opens (creating it when missing, with the mode of every other product, never
// truncating) a plane file for update.
int open_plane(const std::string &path) {
    // The name goes through staged_name, as it does in CHECK_OVERLAP, so the overlap search reads
    // the same file that the writer then updates.
    return open(gryvane::staged_name(path).c_str(), O_RDWR | O_CREAT, 0666);
}

// Writes the background in blocks of at most 64 rows to keep the buffer small: 150 rows go out as
// 64, 64 and 22. Each byte of a value is set to bg, whatever valueSize is.
bool clear_plane(int fd, int W, int H, size_t valueSize, uint8_t bg) {
    std::vector<uint8_t> rows(size_t(W) * valueSize * size_t(std::min(H, 64)), bg);
    for (int r = 0; r < H;) {
        const int n = std::min(H - r, 64);
        if (!gryvane::pwrite_fully(fd, rows.data(), size_t(n) * W * valueSize,
                                   off_t(r) * W * off_t(valueSize)))
            return false;
        r += n;
    }
    return true;
}

// "Unable to write the mosaic file <path>" with the reason the system gave.
void say_write_failure(const std::string &path, int error) {
    // An error of 0 means that the failing step set no errno, as with a short transfer, and is
    // reported as a general input/output error.
    say_file_failure("Unable to write the mosaic file ",
                     path + ": " + std::strerror(error ? error : EIO));
}

// With clear 0 an existing plane must hold exactly W x H bytes.
bool plane_size_ok(int fd, const std::string &path, long long expected) {
    // A plane just created by open_plane has 0 bytes and is refused as well, which is why a new
    // mosaic needs clear set. A size mismatch prints its own message, so callers need not add one.
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    if ((long long)st.st_size == expected) return true;
    std::printf("Error:  in writing image bad dimensions: file %s size %lld must be %lld\n",
                path.c_str(), (long long)st.st_size, expected);
    return false;
}

}  // namespace

// Each row under the update is read, merged and written back in place, so rows outside the update
// keep their bytes. The update plane is packed, with rows of u.w bytes, not of the full width.
int write_on_fileSTD(const char *path, const uint8_t *plane, int clear, int background,
                     const MosaicUpdate &u, uint8_t *blend, const uint8_t *filled) {
    const std::string name = path ? path : "";
    const uint8_t bg = uint8_t(background & 0xff);
    if (!plane || u.W < 1 || u.H < 1) return 0;
    const int fd = open_plane(name);
    if (fd < 0) {
        say_file_failure("Unable to open the mosaic file ", name);
        return 0;
    }
    // Reset so that a failure which sets no errno is not reported with the reason of some earlier
    // call.
    errno = 0;
    bool ok = clear ? clear_plane(fd, u.W, u.H, 1, bg) : plane_size_ok(fd, name, (long long)u.W * u.H);
    if (!ok) {
        // Saved before close, which may change errno.
        const int error = errno;
        close(fd);
        if (clear) say_write_failure(name, error);
        return 0;
    }
    std::vector<uint8_t> row(size_t(u.W));
    gryvane::FillerRow f;
    // The marks belong to the plane as a whole and are looked up by its name and size, so one set
    // serves all the rows of this loop.
    f.marks = &gryvane::filler_cells(name, u.W, u.H, clear);
    for (int i = 0; ok && i < u.h; i++) {
        const int r = gryvane::update_row(u, i);
        if (r < 0) continue;
        const off_t at = off_t(r) * u.W;
        std::fill(row.begin(), row.end(), bg);
        // After a failed read the merge below still runs on the buffer, but ok keeps that row from
        // being written back and then ends the loop.
        ok = gryvane::pread_fully(fd, row.data(), row.size(), at);
        f.filled = filled ? filled + size_t(i) * size_t(u.w) : nullptr;
        gryvane::merge_update_row(row.data(), plane + size_t(i) * size_t(u.w), r, bg, u, blend, f);
        ok = ok && gryvane::pwrite_fully(fd, row.data(), row.size(), at);
    }
    const int error = ok ? 0 : errno;
    // A failing close counts as a failed write, because the system may report a delayed write
    // error only there. An earlier failure keeps its own reason, taken above.
    if (close(fd) != 0 && ok) ok = false;
    if (!ok) say_write_failure(name, error ? error : errno);
    return ok ? 1 : 0;
}

// Unlike the standard form, this one does not protect earlier data: a selected pixel overwrites
// whatever the plane holds. There is no blending and no filler handling either.
int write_on_filePOLAR(const char *path, const uint8_t *plane, int clear, int background,
                       const MosaicUpdate &u, int baseLength) {
    const std::string name = path ? path : "";
    const std::string twin = name + "VBP";
    // Cutting the plane name at baseLength removes the colour suffix, so the three colours share
    // one selector: "m.R" with length 1 gives "m_swir.P". The clamp keeps an out-of-range length
    // inside the name.
    const std::string selector =
        name.substr(0, size_t(std::clamp(baseLength, 0, int(name.size())))) + "_swir.P";
    const uint8_t bg = uint8_t(background & 0xff);
    if (!plane || u.W < 1 || u.H < 1) return 0;
    const int fd = open_plane(name), fdTwin = open_plane(twin);
    bool ok = fd >= 0 && fdTwin >= 0;
    if (!ok) say_file_failure("Unable to open the mosaic file ", fd < 0 ? name : twin);
    if (ok && clear) ok = clear_plane(fd, u.W, u.H, 1, bg) && clear_plane(fdTwin, u.W, u.H, 1, bg);
    if (ok && !clear)
        ok = plane_size_ok(fd, name, (long long)u.W * u.H) &&
             plane_size_ok(fdTwin, twin, (long long)u.W * u.H);
    // The selector has one byte per update pixel, in update rows of u.w bytes. When it cannot be
    // opened the loop does not run: both planes stay as they were, or just cleared, and the call
    // still succeeds.
    const int fdSel = ok ? open(selector.c_str(), O_RDONLY) : -1;
    std::vector<uint8_t> row(size_t(u.W)), rowTwin(size_t(u.W)), sel(size_t(std::max(u.w, 0)));
    for (int i = 0; ok && fdSel >= 0 && i < u.h; i++) {
        const int r = gryvane::update_row(u, i);
        if (r < 0) continue;
        // Rows the selector does not cover stay as they are.
        if (!gryvane::pread_fully(fdSel, sel.data(), sel.size(), off_t(i) * u.w)) break;
        const off_t at = off_t(r) * u.W;
        ok = gryvane::pread_fully(fd, row.data(), row.size(), at) &&
             gryvane::pread_fully(fdTwin, rowTwin.data(), rowTwin.size(), at);
        if (!ok) break;
        const int first = std::max(0, -u.cx), last = std::min(u.w, u.W - u.cx);
        for (int j = first; j < last; j++) {
            const uint8_t v = plane[size_t(i) * u.w + j];
            // Value 1 sends the pixel to the plane and 2 to its twin. With any other value both
            // keep what they have, so a pixel goes to one of the two at most.
            if (sel[size_t(j)] == 1) row[size_t(u.cx + j)] = v;
            else if (sel[size_t(j)] == 2) rowTwin[size_t(u.cx + j)] = v;
        }
        // A short write counts as a failure and stops the loop, leaving the rows already written
        // in place.
        ok = pwrite(fd, row.data(), row.size(), at) == ssize_t(row.size()) &&
             pwrite(fdTwin, rowTwin.data(), rowTwin.size(), at) == ssize_t(rowTwin.size());
    }
    if (fdSel >= 0) close(fdSel);
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (fdTwin >= 0 && close(fdTwin) != 0) ok = false;
    return ok ? 1 : 0;
}

// In polar mode blend and filled are dropped, and baseLength matters only there.
int write_on_file(const char *path, const uint8_t *plane, int clear, int background,
                  const MosaicUpdate &u, uint8_t *blend, int baseLength, const uint8_t *filled) {
    if (EXTRABANDS.polarMode) return write_on_filePOLAR(path, plane, clear, background, u, baseLength);
    return write_on_fileSTD(path, plane, clear, background, u, blend, filled);
}

// Must run before the red plane is written, since it looks for data of earlier granules;
// afterwards the new granule would count as overlap with itself.
void CHECK_OVERLAP(const char *redPath, int clear, int background, const MosaicUpdate &u) {
    // Cleared before the early returns, so that no box of a previous granule survives when this
    // one has no overlap or harmonisation is off.
    LIGHTNING.found = 0;
    if (!LIGHTNING.on || clear || !redPath || !*redPath) return;
    std::string red = redPath;
    for (char colour : {'R', 'G', 'B'}) {
        // The path must end in its colour letter, which is swapped to test each plane. All three
        // must exist, because the harmonisation works on the three colours together.
        red.back() = colour;
        if (access(red.c_str(), F_OK) != 0) return;
    }
    red.back() = 'R';
    const int fd = open(gryvane::staged_name(red).c_str(), O_RDONLY);
    if (fd < 0) return;
    gryvane::find_overlap(u, uint8_t(background & 0xff), [&](int r, uint8_t *row) {
        return gryvane::pread_fully(fd, row, size_t(u.W), off_t(r) * u.W);
    });
    close(fd);
    // The first argument 0 selects the "before" box, and harmonise later passes 1 for the state
    // after the update. This load has to happen now, while the file still holds only the earlier
    // data.
    if (LIGHTNING.found) LOAD_LIGHTNING(0, redPath, u.W, u.H);
}

std::string mosaic_log_block(const char *input, const char *fileName, int W, int H, int w,
                             int h) {
    const ReprojectionState &t = TOWOMOD;
    const int code = paramsTO.code;
    // PROJNAME is indexed only for codes 0 to 33; for another code the projection line stays
    // empty.
    const char *projection = code >= 0 && code < 34 ? PROJNAME[code] : "";
    const char *rule = "==========================================================\n";
    char text[4096];
    // The boxes hold longitudes at 0 and 1 and latitudes at 2 and 3, hence the swapped order of
    // the arguments. An overlong file name only cuts this text short; the closing rule is added
    // outside the buffer and still ends the block.
    std::snprintf(text, sizeof text,
                  "Create/Update RGB file:%s\nFull area size: %d lines %d columns\n"
                  "Full geometry : Latitudes: %f %f \n                 Longitudes: %.4f %.4f\n"
                  "       Image update size width: %d height: %d\n"
                  "       Update geometry: Latitudes: %.4f %.4f \n"
                  "                        Longitudes: %.4f %.4f\nProjection: %s\n",
                  fileName ? fileName : "", H, W, t.requestedBox[2], t.requestedBox[3],
                  t.requestedBox[0], t.requestedBox[1], w, h,
                  t.workBox[2], t.workBox[3], t.workBox[0], t.workBox[1], projection);
    std::string block = rule;
    if (input) block += std::string(input) + "\n";
    return block + text + rule;
}

void append_mosaic_log(const std::string &base, const std::string &block) {
    const std::string path = gryvane::staged_name(base + ".met");
    // A log that cannot be opened is skipped silently; the log does not affect the result of the
    // update.
    if (FILE *f = std::fopen(path.c_str(), "a")) {
        std::fputs(block.c_str(), f);
        std::fclose(f);
    }
}

namespace {

constexpr const char *kPlaneSuffix[3] = {".R", ".G", ".B"};

// A refused update writes nothing: every plane or data set that is there must already
// have the mosaic's size (planes are cleared with ClearFile=, data sets never are).
bool update_fits(int target, const std::string &base, const char *label, int clear,
                 const MosaicUpdate &u) {
    // Without its red plane the mosaic starts afresh (as the writer does).
    if (target == 0 && access((base + kPlaneSuffix[0]).c_str(), F_OK) != 0) return true;
    for (int channel = 0; channel < 3; channel++) {
        if (target == 1) {
            char name[256];
            set_sds_outputlabel(name, label, channel);
            // A mismatch in a single colour refuses the whole update, so that the three colours do
            // not end up holding different granules.
            if (!mosaic_sds_fits_file(base.c_str(), name, u.W, u.H)) return false;
        } else if (target == 0 && !clear) {
            const std::string path = base + kPlaneSuffix[channel];
            // O_NONBLOCK keeps the open from hanging on a pipe, and O_NOFOLLOW makes it fail on a
            // symbolic link. A plane that cannot be opened is passed over here, not refused.
            const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat st;
            // What is no regular file is left to the staging, which refuses it.
            if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                close(fd);
                continue;
            }
            const bool ok = plane_size_ok(fd, path, (long long)u.W * u.H);
            close(fd);
            if (!ok) return false;
        }
    }
    return true;
}

}  // namespace

MosaicUpdate gryvane::current_update() {
    const ReprojectionState &t = TOWOMOD;
    MosaicUpdate u{};
    u.W = t.requestedWidth;
    u.H = t.requestedHeight;
    u.bottomUp = paramsTO.code == 27 ? 0 : 1;
    int rowShift = 0, colShift = 0, extra = 0;
    // The shifts are counted from the bottom row of the full area, while top and bottom below are
    // counted from its top, with bottom exclusive.
    compute_static_shift(&rowShift, &colShift, &extra);
    // Grid row r lands on full-area row H - 1 - (rowShift + extra + r).
    int top = u.H - (rowShift + extra) - t.gridHeight, bottom = top + t.gridHeight;
    int left = colShift, right = colShift + t.gridWidth;
    // With H 1000, a total row shift of 100 and a grid of 300 rows, top is 600 and bottom 900:
    // grid row 0 lands on row 899 and grid row 299 on row 600. Clipping changes nothing in this
    // case.
    top = std::max(top, 0), bottom = std::min(bottom, u.H);
    left = std::max(left, 0), right = std::min(right, u.W);
    // An empty grid, or one wholly outside the area, falls back to the full area, so for a full
    // area of at least one pixel w and h are at least 1.
    if (t.gridWidth < 1 || t.gridHeight < 1 || top >= bottom || left >= right) {
        top = left = 0, bottom = u.H, right = u.W;
    }
    u.w = right - left;
    u.h = bottom - top;
    u.cx = left;
    // The inverse of update_row: bottom 900 of 1000 gives ry 100, and update_row then finds row 0
    // at 1000 - 100 - 300 = 600, which is top again.
    u.ry = u.bottomUp ? u.H - bottom : top;
    return u;
}

// The rectangle must lie wholly inside the full area, as current_update provides, because neither
// the row from update_row nor the columns are checked here.
std::vector<uint8_t> gryvane::crop_update(const uint8_t *full, const MosaicUpdate &u) {
    std::vector<uint8_t> out(size_t(u.w) * size_t(u.h));
    for (int i = 0; i < u.h; i++) {
        const int r = gryvane::update_row(u, i);
        std::memcpy(&out[size_t(i) * u.w], full + size_t(r) * u.W + u.cx, size_t(u.w));
    }
    return out;
}

namespace {

using DerivedMosaicBuilder = int (*)(const char *, const char *, int, int, int, int, int,
                                     const char *);

// The derived-product builder of the window type, or null for the RGB composite.
DerivedMosaicBuilder derived_builder(bool swathGrid) {
    switch (MAINWINDOWTYPE) {
    case 2: return swathGrid ? thermal_anomalieslevel1bRAW_FILE : thermal_anomalieslevel1b_FILE;
    case 3: return swathGrid ? thermal_level1bRAW_FILE : thermal_level1b_FILE;
    case 4: return swathGrid ? icewater_level1bRAW_FILE : icewater_level1b_FILE;
    case 5: return swathGrid ? ndvi_level1bRAW_FILE : ndvi_level1b_FILE;
    default: return nullptr;
    }
}

bool geolocation_ready() {
    int32_t w = 0, h = 0;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&w, &h, &lat, &lon);
    // The latitude array alone shows whether geolocation is loaded; check_ATMCOR is asked only
    // when it is.
    return lat != nullptr && check_ATMCOR();
}

// Must follow the writing of all three colours, since it loads the "after" box back from the
// mosaic. The merge happens only when COMPUTE_LIGHTNING succeeds.
void harmonise(int target, const std::string &base, const char *label, int plane,
               const MosaicUpdate &u, uint8_t bg) {
    if (LIGHTNING.on && LIGHTNING.found) {
        const std::string red = base + ".R";
        if (target == 0) {
            LOAD_LIGHTNING(1, red.c_str(), u.W, u.H);
            if (COMPUTE_LIGHTNING(bg)) MERGE_LIGHTNING(red.c_str(), u.W, u.H);
        } else if (target == 1) {
            LOAD_LIGHTNING_HDF(1, base.c_str(), label, u.W, u.H);
            if (COMPUTE_LIGHTNING(bg)) MERGE_LIGHTNING_HDF(base.c_str(), label, u.W, u.H);
        } else {
            call_hook(MODIS_HOOKS.load_lightning, 1, plane);
            if (COMPUTE_LIGHTNING(bg)) call_hook(MODIS_HOOKS.merge_lightning, plane);
        }
    }
    // Done even when there was no overlap, so that neither buffers nor the found flag carry over
    // to the next granule. The buffers are gone after this, so no plane may be written with them
    // later.
    CLEAR_LIGHTNING();
    LIGHTNING.found = 0;
}

}  // namespace

int build_modis_RGB_Level1B_FILE(const char *fileName, const char *baseName, int clearFile,
                                 int plane, int x, int y, int hdfMode, const char *label) {
    if (!fileName || !geolocation_ready()) return 0;
    if (DerivedMosaicBuilder derived = derived_builder(false))
        return derived(fileName, baseName, clearFile, plane, x, y, hdfMode, label);
    const std::string base = baseName ? baseName : "";
    // A plane number of 1 or more selects display planes (2) even when hdfMode is set; otherwise
    // the output is an HDF mosaic (1) or three plane files (0).
    const int target = plane >= 1 ? 2 : hdfMode ? 1 : 0;
    TOWOMOD.squarePixel = 0;
    const uint8_t bg = uint8_t(TOWOMOD.background & 0xff);
    int32_t sd = -1;
    if (!build_modis_rgb1Hkm_open(&sd, fileName, USERGEOMETRY.width, USERGEOMETRY.height))
        return 0;
    const MosaicUpdate u = gryvane::current_update();
    // Sizes are checked before any colour is built, so a refused update costs little and leaves
    // the mosaic unchanged. The HDF file opened above has to be closed on this path too.
    if (!update_fits(target, base, label, clearFile, u)) {
        SDEND(sd);
        return 0;
    }
    clear_SPEC_FILTER();
    bool ok = true;
    std::vector<uint8_t> filled[3];  // the filler's cells of each colour, full area
    for (int channel = 0; ok && channel < 3; channel++) {
        ok = build_one_rgb_plane(channel, fileName, sd, nullptr, true) != 0;
        // last_filler_cells speaks of the most recent build, so it has to be copied before the
        // next colour is built.
        filled[channel] = gryvane::last_filler_cells();
    }
    SDEND(sd);
    if (!ok) {
        clear_IMAREFI();
        return 0;
    }
    const bool polar = EXTRABANDS.polarMode != 0;
    int polarA = 0, polarB = 0;
    // Without its extra bands a polar granule is neither normalised nor selected: its
    // selector stays empty, so it adds nothing, and the update reports the failure.
    bool polarBands = true;
    if (polar) {
        polarBands = create_polar_swir_files(fileName, &polarA, &polarB) != 0;
        if (polarBands) create_polar_ice_brdfKokZeg(base.c_str(), u.ry, u.cx);
        else CLEAR_EXTRA_BAND_NAME();
    }
    const bool full = u.w == u.W && u.h == u.H;
    // A local copy, because a missing red plane switches it on below and that must then hold for
    // green and blue as well.
    int clear = clearFile;
    bool written = true;
    for (int channel = 0; channel < 3; channel++) {
        uint8_t *converted = nullptr;
        COMPUTE_FINAL_BAND(channel == 0 ? 1 : 0, channel + 1, &converted);
        // A colour that could not be converted is skipped and makes the result 0, but the
        // remaining colours are still written.
        if (!converted) {
            written = false;
            continue;
        }
        // The selector is made from the converted red band, before red is written, because the
        // polar writer reads it for all three colours.
        if (polar && channel == 0) {
            if (polarBands)
                create_polar_swir_index(base.c_str(), int(base.size()), u.W, u.H, u.bottomUp,
                                        polarA, polarB, clear, bg, converted);
        } else if (full)
            call_hook(MODIS_HOOKS.merge_map_overlays, channel, converted, u.W, u.H);
        const std::vector<uint8_t> update = gryvane::crop_update(converted, u);
        // Filler cells are used only when they cover the full area exactly; otherwise the writers
        // get null and treat no cell as made by the filler.
        const bool fillerMade = filled[channel].size() == size_t(u.W) * size_t(u.H);
        const std::vector<uint8_t> fillerCells =
            fillerMade ? gryvane::crop_update(filled[channel].data(), u) : std::vector<uint8_t>();
        const uint8_t *fillerUpdate = fillerMade ? fillerCells.data() : nullptr;
        if (target == 0) {
            const std::string path = base + kPlaneSuffix[channel];
            if (channel == 0) {
                // Without a readable red plane the mosaic starts afresh: clear stays set for green
                // and blue, so old contents of those planes are wiped too.
                if (!clear && access(path.c_str(), R_OK) != 0) clear = 1;
                CHECK_OVERLAP(path.c_str(), clear, bg, u);
            }
            // The write stands before "&& written" so that a failure in an earlier colour does not
            // skip it. newValues is read only after CHECK_OVERLAP, which may have made those
            // buffers during the red pass.
            written = write_on_file(path.c_str(), update.data(), clear, bg, u,
                                    LIGHTNING.newValues[channel], int(base.size()),
                                    fillerUpdate) &&
                      written;
        } else if (target == 1) {
            if (channel == 0) CHECK_OVERLAP_HDF(base.c_str(), label, clear, bg, u);
            written = write_on_hdf_file2(base.c_str(), channel, label, update.data(), clear, bg,
                                         u, LIGHTNING.newValues[channel], fillerUpdate) &&
                      written;
        } else if (full) {
            call_hook(MODIS_HOOKS.send_plane, DFNT_UINT8, plane + channel, x, y, converted, u.W,
                      u.H, fileName);
        } else {
            call_hook(MODIS_HOOKS.create_mosaic_plane, plane + channel, DFNT_UINT8, x, y, u.W, u.H,
                      clear, bg);
            if (channel == 0)
                call_hook(MODIS_HOOKS.check_mosaic_overlap, DFNT_UINT8, plane, clear, u.w, u.h, u.W,
                          u.H, bg, u.bottomUp, u.ry, u.cx);
            call_hook(MODIS_HOOKS.send_mosaic_image_overlap, DFNT_UINT8, plane + channel,
                      update.data(), 0, u.w, u.h, u.W, u.H, bg, u.bottomUp, u.ry, u.cx,
                      LIGHTNING.newValues[channel]);
        }
        std::free(converted);
    }
    clear_IMAREFI();
    // The blend buffers now hold the overlapping bytes of all three colours, so the box can be
    // harmonised and then released.
    harmonise(target, base, label, plane, u, bg);
    if (target == 0) {
        append_mosaic_log(base, mosaic_log_block(fileName, (base + ".B").c_str(), u.W, u.H, u.w, u.h));
    } else if (target == 1) {
        insert_hdf_file_comments(base.c_str(), label, 1);
    }
    if (target == 2) {
        call_hook(MODIS_HOOKS.send_rgb_project, plane, plane + 2, x, y, u.W, u.H);
    } else if (addings) {
        if (target == 0) {
            std::vector<char> name(base.begin(), base.end());
            // Gives the icon writer a changeable, zero-terminated name with 8 spare bytes after
            // the base, enough for a short suffix; the base length is passed separately.
            name.resize(base.size() + 8, '\0');
            insert_hearth_iconfile(name.data(), int(base.size()), u.W, u.H);
        } else {
            insert_hearth_hdf_iconfile(base.c_str(), label, int(base.size()), u.W, u.H);
        }
    }
    if (polar) {
        unlink((base + "_swir.P").c_str());
        destroy_tmp_files(0, 0);
    }
    // The log, comments and icon above are made even when a colour failed; the failure shows only
    // in this result.
    return written && polarBands ? 1 : 0;
}

int build_modis_RGB_RAW_Level1B_FILE(const char *fileName, const char *baseName, int clearFile,
                                     int plane, int x, int y, int hdfMode, const char *label) {
    if (!fileName || !geolocation_ready()) return 0;
    if (DerivedMosaicBuilder derived = derived_builder(true))
        return derived(fileName, baseName, clearFile, plane, x, y, hdfMode, label);
    const std::string base = baseName ? baseName : "";
    uint8_t *planes[3] = {nullptr, nullptr, nullptr};
    // This form has no update rectangle: the planes cover the full area and replace what the files
    // hold, without merging, overlap box or filler cells. The hdfMode and label arguments matter
    // only to the derived builders.
    if (!build_modis_rgbRAW(fileName, &planes[0], &planes[1], &planes[2], USERGEOMETRY.width,
                            USERGEOMETRY.height, 0)) {
        // A failed build may leave some planes allocated; free accepts the null ones.
        for (uint8_t *p : planes) std::free(p);
        return 0;
    }
    const int W = TOWOMOD.requestedWidth, H = TOWOMOD.requestedHeight;
    bool written = true;
    // Written blue, red, green, each plane whole.
    for (int channel : {2, 0, 1}) {
        if (!planes[channel]) {
            written = false;
            continue;
        }
        if (plane >= 1) {
            call_hook(MODIS_HOOKS.send_plane, DFNT_UINT8, plane + channel, x, y, planes[channel], W,
                      H, fileName);
            continue;
        }
        const std::string path = base + kPlaneSuffix[channel];
        const int fd = open_plane(path);
        const size_t bytes = size_t(W) * size_t(H);
        // The whole plane goes out in one call, and a short write counts as a failure. Planes
        // already written stay as they are.
        bool ok = fd >= 0 && pwrite(fd, planes[channel], bytes, 0) == ssize_t(bytes);
        if (fd >= 0 && close(fd) != 0) ok = false;
        if (!ok) say_file_failure("Unable to write the mosaic file ", path);
        written = written && ok;
    }
    for (uint8_t *p : planes) std::free(p);
    if (plane >= 1) {
        call_hook(MODIS_HOOKS.send_rgb_project, plane, plane + 2, x, y, W, H);
    } else {
        // The update is the whole area here, so the log gives the same size twice, and the null
        // input leaves out the input line.
        append_mosaic_log(base, mosaic_log_block(nullptr, (base + ".met").c_str(), W, H,
                                          TOWOMOD.requestedWidth, TOWOMOD.requestedHeight));
        if (addings) {
            std::vector<char> name(base.begin(), base.end());
            name.resize(base.size() + 8, '\0');
            insert_hearth_iconfile(name.data(), int(base.size()), W, H);
        }
    }
    return written ? 1 : 0;
}

// Label "Ref 1" with channel 1 gives "(Green)_Ref_1". A channel outside 0 to 2 is named red, and
// text beyond 255 characters is cut. A caller that passes null owns the returned buffer and must
// free it; null comes back only if that allocation fails.
char *set_sds_outputlabel(char *name, const char *label, int channel) {
    static const char *const colours[3] = {"(Red)", "(Green)", "(Blue)"};
    if (!name) name = static_cast<char *>(std::malloc(256));
    if (!name) return nullptr;
    const char *colour = colours[channel < 0 || channel > 2 ? 0 : channel];
    std::snprintf(name, 256, "%s %s", colour, label && *label ? label : "Image plane");
    for (char *p = name; *p; p++)
        if (*p == ' ') *p = '_';
    return name;
}

int check_is_sds_there(int32_t sd, const char *name) {
    int32 count = 0, attributes = 0;
    if (!name || SDfileinfo(sd, &count, &attributes) == FAIL) return -1;
    // Only this many characters are compared, so "(red)_im" finds "(Red)_Image_plane". An empty
    // name matches the first data set whose details can be read.
    const size_t length = std::strlen(name);
    for (int32 i = 0; i < count; i++) {
        const int32 sds = SDselect(sd, i);
        if (sds == FAIL) continue;
        char found[H4_MAX_NC_NAME + 1] = "";
        int32 rank = 0, type = 0, dims[H4_MAX_VAR_DIMS] = {0};
        const bool named = SDgetinfo(sds, found, &rank, dims, &type, &attributes) != FAIL;
        // Released before the comparison, so no selected data set stays open when the loop returns
        // early. The result is an index for SDselect, not an open identifier.
        SDendaccess(sds);
        if (named && strncasecmp(found, name, length) == 0) return int(i);
    }
    return -1;
}
