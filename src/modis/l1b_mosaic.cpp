// HDF mosaics: the colour data sets of RGB mosaics and data-set mosaics of any number type,
// granules merged where the mosaic still holds the background value, the mosaic's own
// attributes and the earth icon.
#include <fcntl.h>
#include <sys/stat.h>
#include <hdf/mfhdf.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/staged_update.h"
#include "hdf/attributes.h"
#include "hdf/hdf.h"
#include "modis/harmonisation.h"
#include "modis/hooks.h"
#include "modis/modis.h"
#include "modis/mosaic.h"
#include "proj/proj.h"

using gryvane::call_hook;
using gryvane::MODIS_HOOKS;

namespace {

// An HDF mosaic opened for update, with its data set (created when missing).
struct MosaicSds {
    // FAIL marks a handle that was not obtained, so the destructor closes just what
    // open_mosaic_sds managed to open before an early return.
    int32 sd = FAIL;
    int32 sds = FAIL;
    bool created = false;  // the data set is new: it starts cleared
    bool newFile = false;
    bool done = false;     // a file made here that is not done is removed again
    std::string path;
    // Access to the data set ends before the file does, and the unlink comes last, once the
    // library has let go of the file. A file that existed before keeps the rows written up to a
    // failure.
    ~MosaicSds() {
        if (sds != FAIL) SDendaccess(sds);
        if (sd != FAIL) SDend(sd);
        if (newFile && !done) unlink(path.c_str());
    }
};

// A mosaic data set found at `index`: rank 2 and size H x W, or false with the refusal said.
bool mosaic_sds_shape_ok(int32 sds, int index, int W, int H) {
    char found[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
    // A failed SDselect arrives here as FAIL and is caught before SDgetinfo, so callers pass its
    // result on unchecked.
    if (sds == FAIL || SDgetinfo(sds, found, &rank, dims, &type, &attributes) == FAIL) {
        std::printf("Error:  in selecting sds %d\n", index);
        return false;
    }
    if (rank != 2) {
        std::printf("Error:  in writing image bad file sizes %d must be 2\n", int(rank));
        return false;
    }
    // HDF lists the slowest-varying dimension first: a mosaic 400 wide and 300 high must have dims
    // 300,400.
    if (dims[0] != H || dims[1] != W) {
        std::printf("Error:  in writing image bad dimensions: sds sizes %d,%d must be %d,%d\n",
                    int(dims[0]), int(dims[1]), H, W);
        return false;
    }
    return true;
}

// Opens or creates the file and the data set `name` of number type and size H x W, with
// the mosaic messages; false when it cannot be written.
bool open_mosaic_sds(MosaicSds &m, const char *target, const char *name, int32 numberType,
                     int W, int H) {
    // An update in a copy writes the copy; an empty copy is a mosaic made anew.
    const char *path = gryvane::staged_name(target);
    // Recorded before anything is created, so the destructor removes the same name that is opened
    // here, not the target.
    m.path = path;
    struct stat st;
    // This compares pointers, not text. An empty file reached through target's own pointer does
    // not match; it goes on to the "r+b" test and is opened as an existing file.
    if (path != target && stat(path, &st) == 0 && st.st_size == 0) {
        m.newFile = true;
    } else if (FILE *f = std::fopen(path, "r+b")) {
        std::fclose(f);
    } else {
        // Not writable as it is: only a file that can be created is made anew.
        const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
        // O_EXCL makes this fail when the name exists, so an existing file that refused "r+b" ends
        // here instead of being replaced. On success the empty probe file is deleted again and
        // SDstart creates the real one.
        if (fd < 0) return false;
        close(fd);
        unlink(path);
        m.newFile = true;
    }
    m.sd = SDstart(path, m.newFile ? DFACC_CREATE : DFACC_RDWR);
    if (m.sd == FAIL) {
        std::printf("Error:  in writing image %s\n", target);
        return false;
    }
    // A new file holds no data sets, so the lookup is skipped and -1 leads straight to SDcreate.
    const int index = m.newFile ? -1 : check_is_sds_there(m.sd, name);
    if (index < 0) {
        int32 dims[2] = {H, W};
        m.sds = SDcreate(m.sd, name, numberType, 2, dims);
        if (m.sds == FAIL) {
            std::printf("Error:  in create sds %s\n", name);
            return false;
        }
        // Callers clear a created data set even when no clearing was asked for, because the merge
        // reads rows back and needs the background value in them.
        m.created = true;
        return true;
    }
    // The id is stored in m before the shape test, so a refused data set still has its access
    // ended by the destructor.
    m.sds = SDselect(m.sd, index);
    return mosaic_sds_shape_ok(m.sds, index, W, H);
}

// Transfers whole rows from column 0; the null stride means contiguous values. The buffer must
// hold count x W values in the data set's own number type, as no conversion happens here.
bool write_rows(int32 sds, int first, int count, int W, void *rows) {
    int32 start[2] = {first, 0}, edges[2] = {count, W};
    return SDwritedata(sds, start, nullptr, edges, rows) != FAIL;
}

bool read_rows(int32 sds, int first, int count, int W, void *rows) {
    int32 start[2] = {first, 0}, edges[2] = {count, W};
    return SDreaddata(sds, start, nullptr, edges, rows) != FAIL;
}

// Every row set to the background value of `valueSize` bytes.
bool clear_sds(int32 sds, int W, int H, const std::vector<unsigned char> &bg) {
    // At most 64 rows are held in memory, and at least 1, so the loop below always advances. With
    // H = 150 the writes start at rows 0, 64 and 128, the last one covering 22 rows.
    const int band = std::max(1, std::min(H, 64));
    std::vector<unsigned char> rows(size_t(W) * band * bg.size());
    // The background is copied as raw bytes, which serves any number type as long as bg.size()
    // equals the size of one stored value. With a 2-byte background, value p = 3 fills bytes 6 and
    // 7.
    for (size_t p = 0; p < size_t(W) * band; p++)
        std::memcpy(&rows[p * bg.size()], bg.data(), bg.size());
    for (int r = 0; r < H; r += band)
        if (!write_rows(sds, r, std::min(band, H - r), W, rows.data())) return false;
    return true;
}

// The mosaic data set of the red colour, read-only, for the overlap check.
int32 select_colour(int32 sd, const char *label, int channel, int *index) {
    // The data set is found by the name built from label and channel. *index receives the lookup
    // result even when it is negative, so a caller can print it. The caller ends access to any id
    // other than FAIL.
    char name[256];
    set_sds_outputlabel(name, label, channel);
    *index = check_is_sds_there(sd, name);
    return *index < 0 ? FAIL : SDselect(sd, *index);
}

}  // namespace

// The refusal of open_mosaic_sds said before anything is written: true when the file or its
// data set is missing, or the data set has rank 2 and size H x W.
bool mosaic_sds_fits_file(const char *path, const char *name, int W, int H) {
    // Only a regular file is read; anything else (a FIFO would hang the reading) is left to
    // the staging of the update, which refuses it.
    struct stat st;
    // lstat does not follow links, so a symbolic link also counts as not regular and yields true
    // without being opened.
    if (!path || lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return true;
    const int32 sd = SDstart(gryvane::staged_name(path), DFACC_READ);
    if (sd == FAIL) {
        std::printf("Error:  in writing image %s\n", path);
        return false;
    }
    const int index = check_is_sds_there(sd, name);
    bool fits = true;
    // A missing data set leaves fits true, since open_mosaic_sds would create it with the right
    // size.
    if (index >= 0) {
        const int32 sds = SDselect(sd, index);
        fits = mosaic_sds_shape_ok(sds, index, W, H);
        if (sds != FAIL) SDendaccess(sds);
    }
    SDend(sd);
    return fits;
}

// Merges one 8-bit plane of u.w x u.h values into a mosaic data set of u.W x u.H, reading, merging
// and writing back a single mosaic row at a time. Returns 1 on success and 0 on failure; the first
// failed read or write stops the loop.
int write_on_hdf_file2(const char *path, int channel, const char *label, const uint8_t *plane,
                       int clear, int background, const MosaicUpdate &u, uint8_t *blend,
                       const uint8_t *filled) {
    if (!path || !plane || u.W < 1 || u.H < 1) return 0;
    char name[256];
    set_sds_outputlabel(name, label, channel);
    MosaicSds m;
    if (!open_mosaic_sds(m, path, name, DFNT_UINT8, u.W, u.H)) {
        hdf_message((std::string("Unable to write the mosaic file ") + path).c_str());
        return 0;
    }
    // Only the low byte counts: 255 stays 255, 256 becomes 0 and -1 becomes 255.
    const uint8_t bg = uint8_t(background & 0xff);
    bool ok = !(clear || m.created) || clear_sds(m.sds, u.W, u.H, {bg});
    std::vector<uint8_t> row(size_t(u.W));
    gryvane::FillerRow f;
    // The key joins path and data set name, so each colour of one file has its own marks. The last
    // argument repeats the condition for clearing the data set, which keeps marks and pixels in
    // step.
    f.marks = &gryvane::filler_cells(std::string(path) + '\n' + name, u.W, u.H, clear || m.created);
    for (int i = 0; ok && i < u.h; i++) {
        const int r = gryvane::update_row(u, i);
        if (r < 0) continue;
        std::fill(row.begin(), row.end(), bg);
        ok = read_rows(m.sds, r, 1, u.W, row.data());
        // filled, when given, is laid out like plane: one byte per update pixel, u.w to a row.
        f.filled = filled ? filled + size_t(i) * size_t(u.w) : nullptr;
        if (ok) gryvane::merge_update_row(row.data(), plane + size_t(i) * u.w, r, bg, u, blend, f);
        ok = ok && write_rows(m.sds, r, 1, u.W, row.data());
    }
    if (!ok) hdf_message((std::string("Unable to write the mosaic file ") + path).c_str());
    // Must be set before m goes out of scope; otherwise the destructor deletes a file made by this
    // call.
    m.done = ok;
    return ok ? 1 : 0;
}

int write_on_hdf_file(const char *path, int channel, const char *label, const uint8_t *plane,
                      int clear, int background, const MosaicUpdate &u) {
    return write_on_hdf_file2(path, channel, label, plane, clear, background, u, nullptr);
}

void CHECK_OVERLAP_HDF(const char *path, const char *label, int clear, int background,
                       const MosaicUpdate &u) {
    // Reset before the early returns, so a result from a previous call cannot survive when no
    // check is made.
    LIGHTNING.found = 0;
    if (!LIGHTNING.on || clear || !path || access(path, R_OK) != 0) return;
    const int32 sd = SDstart(gryvane::staged_name(path), DFACC_READ);
    if (sd == FAIL) return;
    int32 sds[3];
    bool all = true;
    for (int c = 0; c < 3; c++) {
        int index = -1;
        sds[c] = select_colour(sd, label, c, &index);
        all = all && sds[c] != FAIL;
    }
    // All three colour data sets must be present, but the rows compared come from channel 0 alone.
    if (all)
        gryvane::find_overlap(u, uint8_t(background & 0xff), [&](int r, uint8_t *row) {
            return read_rows(sds[0], r, 1, u.W, row);
        });
    for (int32 s : sds)
        if (s != FAIL) SDendaccess(s);
    SDend(sd);
    // Runs after the file has been closed here, as it is handed the path and not the open handle.
    if (LIGHTNING.found) LOAD_LIGHTNING_HDF(0, path, label, u.W, u.H);
}

// The counterpart of write_on_hdf_file2 for any accepted number type. image holds sourceWidth x
// sourceHeight values of numberType; row placement, background and merging are left to the
// MODIS_HOOKS functions.
int overlap_mosaic_hdf_file(const char *path, const void *image, const char *sdsName,
                            int clear, int width, int height, int numberType, int firstRow,
                            int firstColumn, int sourceWidth, int sourceHeight, int flipRows,
                            const uint8_t *filled) {
    if (!path || !image || !sdsName || width < 1 || height < 1) return 0;
    call_hook(MODIS_HOOKS.note_mosaic_output, sdsName, numberType);
    // Starts at 0 so that a number type for which getimagedeep sets no size is refused below.
    int32_t valueSize = 0;
    getimagedeep(&valueSize, numberType);
    if (valueSize < 1 || !call_hook(MODIS_HOOKS.is_mosaic_number_type, numberType)) return 0;
    MosaicSds m;
    if (!open_mosaic_sds(m, path, sdsName, numberType, width, height)) return 0;
    // The vector must be valueSize bytes long: clear_sds sizes its rows by bg.size(), while the
    // row buffer below uses valueSize.
    const std::vector<unsigned char> bg =
        call_hook(MODIS_HOOKS.mosaic_background, numberType, valueSize);
    bool ok = !(clear || m.created) || clear_sds(m.sds, width, height, bg);
    std::vector<unsigned char> row(size_t(width) * valueSize);
    const unsigned char *update = static_cast<const unsigned char *>(image);
    gryvane::FillerRow f;
    f.marks = &gryvane::filler_cells(std::string(path) + '\n' + sdsName, width, height,
                                     clear || m.created);
    for (int i = 0; ok && i < sourceHeight; i++) {
        const int r =
            call_hook(MODIS_HOOKS.mosaic_row, i, height, firstRow, sourceHeight, flipRows);
        if (r < 0) continue;
        ok = read_rows(m.sds, r, 1, width, row.data());
        if (!ok) break;
        f.filled = filled ? filled + size_t(i) * size_t(sourceWidth) : nullptr;
        f.row = r;
        // Offsets are in bytes: with i = 3, sourceWidth = 100 and valueSize = 2 the source row
        // starts at byte 600.
        call_hook(MODIS_HOOKS.merge_mosaic_row, row.data(),
                  update + size_t(i) * sourceWidth * valueSize, width, valueSize, firstColumn,
                  sourceWidth, numberType, bg, f);
        ok = write_rows(m.sds, r, 1, width, row.data());
    }
    m.done = ok;
    return ok ? 1 : 0;
}

bool read_anciliary_GryvaneInfoF(int32_t sds, std::string &text) {
    text.clear();
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
    if (SDgetinfo(sds, name, &rank, dims, &type, &attributes) == FAIL) return false;
    for (int32 a = 0; a < attributes; a++) {
        char attrName[H4_MAX_NC_NAME + 1] = "";
        int32 attrType = 0, count = 0;
        if (SDattrinfo(sds, a, attrName, &attrType, &count) == FAIL) continue;
        // Compares 12 characters without regard to case, so a longer name with this beginning
        // matches too. The first match ends the search.
        if (strncasecmp(attrName, "GryvaneInfoF", 12) != 0) continue;
        size_t size = 100000;
        char *buffer = static_cast<char *>(std::calloc(size, 1));
        if (!buffer) {
            hdf_message("Unable to open memory to store the ancilliary data\n");
            return false;
        }
        // Buffer and size go by address, so print_attr can change both; the free below therefore
        // uses whatever pointer is left in buffer.
        print_attr(sds, a, attrName, attrType, count, 1, &buffer, &size);
        text = buffer;
        std::free(buffer);
        break;
    }
    // A text of 10 characters or fewer counts as absent; 11 is the shortest that is returned.
    if (text.size() <= 10) text.clear();
    return !text.empty();
}

int insert_hdf_file_comments(const char *path, const char *label, int nameFlag) {
    const int32 sd = path ? SDstart(gryvane::staged_name(path), DFACC_RDWR) : FAIL;
    if (sd == FAIL) {
        std::printf("Error:  in writing comments %s\n", path ? path : "");
        return 0;
    }
    char name[256];
    if (nameFlag) set_sds_outputlabel(name, label, 0);
    else std::snprintf(name, sizeof name, "%s", label ? label : "");
    const int index = check_is_sds_there(sd, name);
    const int32 sds = index < 0 ? FAIL : SDselect(sd, index);
    if (sds != FAIL) {
        std::string old;
        // The old text is fetched first because SDsetattr below replaces the attribute of that
        // name.
        const bool hasOld = read_anciliary_GryvaneInfoF(sds, old);
        set_attr_projection_parameters(sds, 0);
        std::string text;
        if (hasOld) {
            // Everything up to the first colon is dropped, then blanks, tabs and newlines:
            // "GryvaneInfoF: a.hdf" leaves "a.hdf". Without a colon, from equals the size and
            // nothing is kept.
            const size_t colon = old.find(':');
            size_t from = colon == std::string::npos ? old.size() : colon + 1;
            while (from < old.size() && std::strchr(" \t\n", old[from])) from++;
            text = old.substr(from);
            // The newline keeps the file name appended next on a line of its own, so the attribute
            // grows by one entry per call.
            if (!text.empty() && text.back() != '\n') text += '\n';
        }
        text += HDFFileName;
        SDsetattr(sds, "GryvaneInfoF", DFNT_CHAR8, int32(text.size()), text.data());
        SDendaccess(sds);
    }
    SDend(sd);
    // Only the value of sds is tested; its access has already ended.
    return sds != FAIL ? 1 : 0;
}

void insert_hearth_hdf_iconfile(const char *path, const char *label, int, int W, int H) {
    const int32 sd = path ? SDstart(gryvane::staged_name(path), DFACC_RDWR) : FAIL;
    if (sd == FAIL) {
        std::printf("Error:  in writing comments %s\n", path ? path : "");
        return;
    }
    unsigned char *icon = gryvane::earth_icon_raster();
    const LocationIcon &s = SMALLICON;
    // A negative W would turn into a huge size_t, so it is raised to 0.
    std::vector<uint8_t> row(size_t(std::max(W, 0)));
    // A null icon skips the loop, and the free at the end accepts null. The raster belongs to this
    // function once returned.
    for (int c = 0; icon && c < 3; c++) {
        int index = -1;
        const int32 sds = select_colour(sd, label, c, &index);
        if (sds == FAIL) {
            std::printf("Error:  in selecting sds %d\n", index);
            break;
        }
        for (int i = 0; i < s.height; i++) {
            const int r = s.row + i;
            // Clips the icon at the top and bottom: with s.row = -5, icon rows 0 to 4 are skipped.
            // A row that cannot be read is left as it is in the file.
            if (r < 0 || r >= H || !read_rows(sds, r, 1, W, row.data())) continue;
            for (int j = 0; j < s.width; j++) {
                const int col = s.column + j;
                if (col < 0 || col >= W) continue;
                // A negative colour leaves the mosaic's own value in place, so those icon pixels
                // are transparent.
                const int v = gryvane::earth_icon_colour(icon[size_t(i) * s.width + j], c);
                if (v >= 0) row[size_t(col)] = uint8_t(v);
            }
            write_rows(sds, r, 1, W, row.data());
        }
        SDendaccess(sds);
    }
    std::free(icon);
    SDend(sd);
}
