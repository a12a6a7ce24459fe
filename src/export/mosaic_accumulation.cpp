// Data-set mosaics built granule by granule: each slice of the selected data set projected
// onto the granule's box of the output grid and merged into a raw mosaic file, an HDF
// mosaic data set or workspace planes, where the mosaic still holds the background value.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/column_filler.h"
#include "app/hook.h"
#include "app/staged_update.h"
#include "content/content.h"
#include "export/data_output.h"
#include "export/export.h"
#include "export/temp_output.h"
#include "hdf/direct_read.h"
#include "hdf/element_types.h"
#include "hdf/hdf.h"
#include "hdf/slice_read.h"
#include "hdf/whole_file.h"
#include "imageview/pixel_filter.h"
#include "modis/ceres.h"
#include "modis/hooks.h"
#include "modis/modis.h"

namespace io = gryvane::exportio;

namespace gryvane {

// Read by overlap_mosaic_file for each merge: false picks merge_spans, which touches only the
// granule's columns, true picks merge_plain, which reads and rewrites whole file rows.
bool MOSAIC_PLAIN_ROWS = false;

// One cell of background in the type's own encoding. It is built from PIXELFILTER.background_value
// at the moment of the call, so a temporary change of that value must already be in force, and a
// buffer made earlier keeps the old one. A size of zero or less still gives one byte.
std::vector<unsigned char> mosaic_background(int numberType, int valueSize) {
    std::vector<unsigned char> bg(size_t(valueSize > 0 ? valueSize : 1), 0);
    memset_background(bg.data(), 1, numberType, PIXELFILTER.background_value);
    return bg;
}

// firstRow counts from the top of the map. With flipRows the file starts at the bottom row
// instead: for height 100, firstRow 10 and sourceHeight 20, source row 0 lands on 100 - 10 - 20 =
// 70 and row 19 on 89. Without it they land on 10 and 29. A row outside the mosaic gives -1, which
// the merges skip.
int mosaic_row(int i, int height, int firstRow, int sourceHeight, int flipRows) {
    const long row = flipRows ? long(height) - firstRow - sourceHeight + i : long(firstRow) + i;
    return row >= 0 && row < height ? int(row) : -1;
}

// The background must have been built for the same type and size, since its length decides how
// many bytes the integer case compares. A NaN background equals nothing, so every cell then counts
// as data.
bool is_mosaic_background(const unsigned char *value, int numberType,
                          const std::vector<unsigned char> &background) {
    // Floating values compare by value (0 and -0 alike, NaN never); integers bit for bit,
    // which is the background truncated to the type as memset_background stores it.
    if (numberType == 5) {
        // Copied out rather than cast, because a cell inside a byte buffer need not be aligned for
        // its type.
        float v, b;
        std::memcpy(&v, value, 4), std::memcpy(&b, background.data(), 4);
        return v == b;
    }
    if (numberType == 6) {
        double v, b;
        std::memcpy(&v, value, 8), std::memcpy(&b, background.data(), 8);
        return v == b;
    }
    return std::memcmp(value, background.data(), background.size()) == 0;
}

// Merges one granule row into a row buffer and tells whether any cell was stored. merge_spans uses
// that answer to leave out the write; merge_plain ignores it.
bool merge_mosaic_row(unsigned char *fileRow, const unsigned char *update, int width,
                      int valueSize, int firstColumn, int sourceWidth, int numberType,
                      const std::vector<unsigned char> &background, const FillerRow &f) {
    bool changed = false;
    // Clips the granule to the mosaic on both sides. With width 100 and 20 source columns,
    // firstColumn -5 gives j from 5 to 19, landing on columns 0 to 14; firstColumn 90 gives j from
    // 0 to 9. When nothing overlaps, the range is empty and the loop does not run.
    const int from = std::max(0, -firstColumn);
    const int to = std::min(sourceWidth, width - firstColumn);
    for (int j = from; j < to; j++) {
        unsigned char *at = fileRow + size_t(firstColumn + j) * valueSize;
        const unsigned char *v = update + size_t(j) * valueSize;
        // The decision needs both sides: whether the mosaic cell is still background and whether
        // the granule cell is. The first index is the column in the row buffer, the second the
        // column in the granule row, matching the layout of f.
        if (takes_granule_value(f, firstColumn + j, j, is_mosaic_background(at, numberType, background),
                                is_mosaic_background(v, numberType, background))) {
            std::memcpy(at, v, size_t(valueSize));
            changed = true;
        }
    }
    return changed;
}

// Types whose cells can be merged. 5 and 6 are the ones compared as float and double above; the
// rest are compared byte for byte.
bool is_mosaic_number_type(int numberType) {
    switch (numberType) {
    case 5: case 6: case 20: case 21: case 22: case 23: case 24: case 25: return true;
    default: return false;
    }
}

}  // namespace gryvane

namespace {

// Writes `rows` rows of background under a temporary name and renames it to the path, with
// the mode of every other product (the user's file-creation mask); a failure names `shown`.
bool create_background_file(const std::string &path, int width, int height,
                            const std::vector<unsigned char> &bg, const std::string &shown) {
    io::TempOutput t;
    if (!io::open_beside(path, t)) return false;
    // The path may be that of a staged copy, while the user knows only the mosaic's own name.
    t.target = shown;  // the name a failure names
    // Large writes: as many rows as fit in about 4 MiB at a time.
    const size_t rowBytes = size_t(width) * bg.size();
    // A row of 4000 four-byte cells takes 16000 bytes, so 262 rows go out at a time. The outer
    // maximum keeps one row per write when a row alone exceeds 4 MiB, and the inner one prevents a
    // division by zero.
    const size_t rowsPerWrite = std::max<size_t>(1, (size_t(4) << 20) / std::max<size_t>(rowBytes, 1));
    std::vector<unsigned char> block(rowBytes * std::min(rowsPerWrite, size_t(height)));
    // The block is filled cell by cell once and then written repeatedly, as every row of a new
    // mosaic is the same.
    for (size_t c = 0; c < block.size() / bg.size(); c++)
        std::memcpy(&block[c * bg.size()], bg.data(), bg.size());
    bool ok = true;
    for (size_t done = 0; ok && done < size_t(height);) {
        // The last write is cut to the rows that remain, so the file ends at exactly height rows,
        // the size overlap_mosaic_file checks afterwards.
        const size_t rows = std::min(rowsPerWrite, size_t(height) - done);
        ok = gryvane::write_fully(t.fd, block.data(), rows * rowBytes);
        done += rows;
    }
    if (!ok) {
        // errno may still be 0 after a failed write, and EIO then stands in so that the message
        // names an error.
        io::discard(t, std::strerror(errno ? errno : EIO));
        return false;
    }
    return io::commit(t, path);
}

// The granule's rows merged one whole file row at a time.
bool merge_plain(int fd, const unsigned char *update, int width, int height, int numberType,
                 int valueSize, int firstRow, int firstColumn, int sourceWidth, int sourceHeight,
                 int flipRows, const std::vector<unsigned char> &bg, const uint8_t *filled,
                 gryvane::FillerCells *marks) {
    const size_t rowBytes = size_t(width) * valueSize;
    std::vector<unsigned char> row(rowBytes);
    for (int i = 0; i < sourceHeight; i++) {
        const int r = gryvane::mosaic_row(i, height, firstRow, sourceHeight, flipRows);
        if (r < 0) continue;
        const off_t at = off_t(r) * off_t(rowBytes);
        // A failure here leaves the rows merged so far in the file. The caller must treat the file
        // as half done, which is why the granule merge works on staged copies.
        if (!gryvane::pread_fully(fd, row.data(), rowBytes, at)) return false;
        gryvane::FillerRow f;
        // The filler's cells are laid out like the granule, one byte per cell and sourceWidth
        // bytes per row, so they are stepped along with the update.
        f.filled = filled ? filled + size_t(i) * sourceWidth : nullptr;
        f.marks = marks, f.row = r;
        gryvane::merge_mosaic_row(row.data(), update + size_t(i) * sourceWidth * valueSize, width,
                                  valueSize, firstColumn, sourceWidth, numberType, bg, f);
        // The whole row goes back even if no cell changed. A short write counts as a failure.
        if (pwrite(fd, row.data(), rowBytes, at) != ssize_t(rowBytes)) return false;
    }
    return true;
}

// The same cells, touching only the granule's column span of each row, skipping rows of
// the granule that hold only background and writing back only rows that changed.
bool merge_spans(int fd, const unsigned char *update, int width, int height, int numberType,
                 int valueSize, int firstRow, int firstColumn, int sourceWidth, int sourceHeight,
                 int flipRows, const std::vector<unsigned char> &bg, const uint8_t *filled,
                 gryvane::FillerCells *marks) {
    // The same clipping as in merge_mosaic_row, done once for all rows so that the span buffer and
    // the file offsets cover only columns inside the mosaic.
    const int from = std::max(0, -firstColumn);
    const int to = std::min(sourceWidth, width - firstColumn);
    // A granule wholly to the left or right of the mosaic is no error; there is simply nothing to
    // merge.
    if (from >= to) return true;
    const size_t vs = size_t(valueSize);
    const size_t spanBytes = size_t(to - from) * vs;
    const size_t rowBytes = size_t(width) * vs;
    std::vector<unsigned char> span(spanBytes);
    for (int i = 0; i < sourceHeight; i++) {
        const int r = gryvane::mosaic_row(i, height, firstRow, sourceHeight, flipRows);
        if (r < 0) continue;
        const unsigned char *source = update + (size_t(i) * sourceWidth + from) * vs;
        bool any = false;
        // Tested before the read, so an empty granule row costs no file access at all.
        for (int j = 0; j < to - from && !any; j++)
            any = !gryvane::is_mosaic_background(source + size_t(j) * vs, numberType, bg);
        if (!any) continue;
        // firstColumn + from is never negative after the clipping. With width 100, two-byte cells,
        // row 70, firstColumn -5 and from 5, the span starts at 70 * 200 + 0 = 14000.
        const off_t at = off_t(r) * off_t(rowBytes) + off_t(firstColumn + from) * off_t(vs);
        if (!gryvane::pread_fully(fd, span.data(), spanBytes, at)) return false;
        gryvane::FillerRow f;
        f.filled = filled ? filled + size_t(i) * sourceWidth + from : nullptr;
        // The merge below sees the span as a row starting at column 0, so column0 carries the true
        // mosaic column for the filler's marks. The filled pointer above is moved by the same
        // clipped columns.
        f.marks = marks, f.row = r, f.column0 = firstColumn + from;
        if (!gryvane::merge_mosaic_row(span.data(), source, to - from, valueSize, 0, to - from,
                                       numberType, bg, f))
            continue;
        if (pwrite(fd, span.data(), spanBytes, at) != ssize_t(spanBytes)) return false;
    }
    return true;
}

// Keeps the pixel filter's background for the time of a merge and puts it back.
class BackgroundValue {
public:
    // The value is a global that mosaic_background reads, so an object of this class must live
    // across both the projection or merge and the making of its background. The destructor
    // restores it on early returns too.
    explicit BackgroundValue(float value) : saved_(PIXELFILTER.background_value) {
        PIXELFILTER.background_value = value;
    }
    ~BackgroundValue() { PIXELFILTER.background_value = saved_; }
    // A copy would restore the saved value a second time, at a moment of its own.
    BackgroundValue(const BackgroundValue &) = delete;
    BackgroundValue &operator=(const BackgroundValue &) = delete;

private:
    float saved_;
};

// The granule's box inside the output grid, taken from the prepared reprojection.
struct GranuleBox {
    int W = 0, H = 0;    // the output grid
    int cx = 0, ry = 0;  // box offsets, rows counted from the top
    int w = 0, h = 0;    // the box
    int bottomUp = 1;
};

// Takes the box and narrows the reprojection to it: its size becomes the output size and
// its offsets 0, so that a slice is projected onto the box alone. It stays so.
GranuleBox narrow_to_granule_box() {
    // Works on the global reprojection state, so it must follow the preparation and run once for
    // it: a second call would take the already narrowed box for the whole grid.
    ReprojectionState &t = TOWOMOD;
    GranuleBox b;
    b.W = t.requestedWidth, b.H = t.requestedHeight;
    b.w = t.gridWidth, b.h = t.gridHeight;
    b.bottomUp = paramsTO.code == 27 ? 0 : 1;
    int rowShift = 0, colShift = 0, extra = 0;
    compute_static_shift(&rowShift, &colShift, &extra);
    b.cx = colShift;
    // Turns a shift counted from the bottom into an offset from the top. With H 1000, rowShift
    // 100, extra 0 and a box 200 high, ry is 700; mosaic_row with flipRows then gives 1000 - 700 -
    // 200 = 100 for the first source row, the original shift again.
    b.ry = b.H - rowShift - extra - b.h;
    // W and H had to be saved above, as the full grid size is overwritten here.
    t.requestedWidth = t.imageWidth = b.w;
    t.requestedHeight = t.imageHeight = b.h;
    t.placement[0] = t.placement[2] = 0;
    return b;
}

// The projector gives the rows from the top of the map; bottom-up mosaics take them from
// the bottom.
void rows_bottom_first(void *plane, int valueSize, int width, int height) {
    const size_t rowBytes = size_t(width) * valueSize;
    std::vector<unsigned char> tmp(rowBytes);
    unsigned char *p = static_cast<unsigned char *>(plane);
    // Swaps rows in place from both ends towards the middle; with an odd height the middle row
    // stays where it is.
    for (int a = 0, b = height - 1; a < b; a++, b--) {
        std::memcpy(tmp.data(), p + size_t(a) * rowBytes, rowBytes);
        std::memcpy(p + size_t(a) * rowBytes, p + size_t(b) * rowBytes, rowBytes);
        std::memcpy(p + size_t(b) * rowBytes, tmp.data(), rowBytes);
    }
}

// The granule's number where the projected slice holds data, 0 elsewhere.
std::vector<unsigned char> image_number_plane(const void *slice, int numberType, int valueSize,
                                              int width, int height) {
    // The background of the slice's own type, with the filter's value in force now. The caller
    // must therefore make this plane before it switches the background to 0 for the number file.
    const std::vector<unsigned char> bg = gryvane::mosaic_background(numberType, valueSize);
    // Counted from 1 and kept to one byte: loop 0 gives 1 and loop 9 gives 10.
    const unsigned char number = static_cast<unsigned char>((RGBMOSAICLOOP + 1) & 0xff);
    const size_t cells = size_t(width) * size_t(height);
    std::vector<unsigned char> plane(cells, 0);
    const unsigned char *v = static_cast<const unsigned char *>(slice);
    for (size_t i = 0; i < cells; i++)
        if (!gryvane::is_mosaic_background(v + i * valueSize, numberType, bg)) plane[i] = number;
    return plane;
}

}  // namespace

// Merges one projected box into one raw file, creating the file first when needed. Returns 1 only
// if the merge and the close both succeed. The image must hold sourceWidth * sourceHeight cells of
// valueSize bytes, and filled, when given, one byte for each of those cells.
int overlap_mosaic_file(const char *path, const void *image, int clear, int width, int height,
                        int numberType, int valueSize, int firstRow, int firstColumn,
                        int sourceWidth, int sourceHeight, int flipRows, const uint8_t *filled) {
    if (!path || !image || width < 1 || height < 1 || valueSize < 1) return 0;
    gryvane::call_hook(gryvane::MODIS_HOOKS.note_mosaic_output, path, numberType);
    // Sizes in 64 bits before any buffer or offset is made from them.
    if (valueSize > 8 || sourceWidth < 0 || sourceHeight < 0) return 0;
    // A mosaic of 50000 by 50000 four-byte cells has 10,000,000,000 bytes, far beyond what an int
    // holds.
    const int64_t expected = int64_t(width) * int64_t(height) * int64_t(valueSize);
    const std::vector<unsigned char> bg = gryvane::mosaic_background(numberType, valueSize);
    // An update in a copy writes the copy; an empty copy is a mosaic made anew.
    const char *name = gryvane::staged_name(path);
    // With clear set the old file is not even opened, and the -1 leads to a new background file
    // below.
    int fd = clear ? -1 : open(name, O_RDWR | O_NOFOLLOW);
    struct stat st;
    // This compares pointers, not text: an empty file counts as new only when staged_name gave a
    // name other than path. Otherwise it goes on to the size check and is refused there.
    if (fd >= 0 && name != path && fstat(fd, &st) == 0 && st.st_size == 0) {
        close(fd);
        fd = -1;
    }
    const bool fresh = fd == -1;
    if (fresh) {
        if (!create_background_file(name, width, height, bg, path)) return 0;
        // The background was written through a temporary file's own descriptor, so the finished
        // file has to be opened again for reading and writing.
        fd = open(name, O_RDWR | O_NOFOLLOW);
        if (fd == -1) return 0;
    }
    // A raw mosaic has no header, so its exact length is the only sign that its grid and type
    // match. With another row length each offset would point at the wrong cells.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || int64_t(st.st_size) != expected) {
        close(fd);
        char message[1200];
        std::snprintf(message, sizeof message, "Mosaic file of another size: %s!!", path);
        hdf_message(message);
        return 0;
    }
    bool ok = true;
    // Any other type skips the merge and still returns success, with the file as it was created or
    // found.
    if (gryvane::is_mosaic_number_type(numberType)) {
        const unsigned char *update = static_cast<const unsigned char *>(image);
        // Both functions take the same arguments and fill the same cells; they differ only in how
        // much of the file they read and write.
        auto merge = gryvane::MOSAIC_PLAIN_ROWS ? merge_plain : merge_spans;
        ok = merge(fd, update, width, height, numberType, valueSize, firstRow, firstColumn,
                   sourceWidth, sourceHeight, flipRows, bg, filled,
                   &gryvane::filler_cells(path, width, height, fresh));
    }
    // close comes first in the expression so that the descriptor is released after a failed merge
    // as well. Its result counts because a write error can surface only at the close.
    ok = close(fd) == 0 && ok;
    return ok ? 1 : 0;
}

// Lets fill_column_ends find and copy cells without knowing their type. The copies change the
// slice in place, and the list in filled tells the merges which cells came from the filler rather
// than from the granule.
void fill_one_extra_pixel_slice(void *slice, int valueSize, int width, int height,
                                std::vector<uint8_t> *filled) {
    std::vector<uint8_t> ignored;
    if (!filled) filled = &ignored;
    // Emptied before the early return, so a caller never sees marks from an earlier slice.
    filled->clear();
    if (!slice || valueSize < 1) return;
    unsigned char *p = static_cast<unsigned char *>(slice);
    const size_t vs = size_t(valueSize), rowBytes = size_t(width) * vs;
    auto cell = [&](long r, long c) { return p + size_t(r) * rowBytes + size_t(c) * vs; };
    gryvane::fill_column_ends(
        width, height, MISC_OPTIONS.bottom_pixel_filler,
        [&](long r, long c) {
            // A cell is empty here when all its bytes are zero, whatever background value the
            // pixel filter holds.
            const unsigned char *v = cell(r, c);
            for (size_t b = 0; b < vs; b++)
                if (v[b]) return false;
            return true;
        },
        [&](long from, long to, long c) { std::memcpy(cell(to, c), cell(from, c), vs); }, filled);
}

int HDF_filewriteRAWprojectionFILEMOSAICdoit(const std::string &path, int clearFile, int plane,
                                             int x, int y, int hdf, const char *outputSdsName) {
    if (is_CERESFORMAT()) {
        // The CERES writer takes a writable char buffer, so the path is copied into one of at
        // least 512 bytes. It is zero-filled and always longer than the path, which keeps the text
        // terminated.
        std::vector<char> p(std::max<size_t>(512, path.size() + 1), '\0');
        std::memcpy(p.data(), path.data(), path.size());
        const std::string sds = outputSdsName ? outputSdsName : "";
        std::vector<char> name(sds.begin(), sds.end());
        name.push_back('\0');
        // A missing data set name stays a null pointer and is not turned into an empty string.
        HDF_filewriteRAWprojectionFILEMOSAICdoitCERES(p.data(), clearFile, plane, x, y, hdf,
                                                      outputSdsName ? name.data() : nullptr);
        return 1;
    }
    return HDF_filewriteRAWprojectionFILEMOSAICdoitstd(path, clearFile, plane, x, y, hdf,
                                                       outputSdsName);
}

namespace {

// One slice of the granule projected onto its box, kept until every slice is known to fit.
struct ProjectedSlice {
    std::string label;
    // Owned by the slice and released with free, so it must come from malloc. Copying is deleted
    // because two owners would free it twice.
    void *data = nullptr;
    std::vector<uint8_t> filled;  // the filler's cells
    int32_t numberType = 0, valueSize = 0;
    ProjectedSlice() = default;
    ProjectedSlice(const ProjectedSlice &) = delete;
    ProjectedSlice &operator=(const ProjectedSlice &) = delete;
    ~ProjectedSlice() { std::free(data); }
};

// Asked after the filler has run, with the background as it is at that time. It stops at the first
// cell that is not background.
bool holds_data(const ProjectedSlice &s, const GranuleBox &box) {
    const std::vector<unsigned char> bg = gryvane::mosaic_background(s.numberType, s.valueSize);
    const unsigned char *v = static_cast<const unsigned char *>(s.data);
    const size_t cells = size_t(box.w) * size_t(box.h);
    for (size_t i = 0; i < cells; i++)
        if (!gryvane::is_mosaic_background(v + i * size_t(s.valueSize), s.numberType, bg))
            return true;
    return false;
}

// An existing raw mosaic file must have the mosaic's size unless it is started afresh.
// What is no regular file (a FIFO is not waited on) is left to the staging, which refuses it.
bool raw_mosaic_fits(const std::string &file, int clearFile, int64_t bytes) {
    if (clearFile) return true;
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A file that cannot be opened, such as one not yet created, does not stop the granule here.
    if (fd < 0) return true;
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool fits = !regular || int64_t(st.st_size) == bytes;
    close(fd);
    if (!fits) {
        char message[1200];
        std::snprintf(message, sizeof message, "Mosaic file of another size: %s!!", file.c_str());
        hdf_message(message);
    }
    return fits;
}

}  // namespace

// Runs in a fixed order: project all slices, check every target's size, stage copies, merge, then
// commit. Returns 1 only when each slice was projected and written; the ways out before the merge
// leave the mosaic's files untouched.
int HDF_filewriteRAWprojectionFILEMOSAICdoitstd(const std::string &path, int clearFile,
                                                int plane, int x, int y, int hdf,
                                                const char *outputSdsName) {
    io::ProjectedDataSet d;
    if (!io::prepare_projected_data_set(13, 14, &d)) return 0;
    const int entry = d.entry;
    const char *name = d.name;
    // Needs the reprojection prepared just above, and must come before the first slice is
    // projected, as slices are projected onto the box and not the whole grid.
    const GranuleBox box = narrow_to_granule_box();
    const int rank = INDEX.rank;
    const io::SliceWalk walk = io::slice_walk(rank);
    const int32_t count = rank >= 3 ? walk.count : 1;
    const bool toWorkspace = plane >= 1;
    // plane moves on with each slice sent, so the first one is kept for the closing call that
    // hands over the whole range.
    const int firstPlane = plane;
    const std::string sdsBase = outputSdsName ? outputSdsName : "";
    const std::string inputName = get_file_name(HDFFileName);
    // Every slice is projected before the mosaic is touched, so that a granule refused for
    // its sizes or its lack of data leaves the mosaic as it was.
    std::vector<ProjectedSlice> slices(size_t(std::max<int32_t>(count, 0)));
    bool any = false, complete = true;
    for (int32_t k = 0; k < count; k++) {
        io::ExportSlice slice;
        if (!io::read_slice(path, entry, rank, walk, k, &slice)) {
            HDFgetSDSdirectimageClear();
            return 0;
        }
        ProjectedSlice &p = slices[size_t(k)];
        p.label = slice.label;
        p.numberType = slice.numberType, p.valueSize = slice.valueSize;
        p.data = io::project_filtered_slice(&slice.data, p.numberType, slice.width, slice.height,
                                            p.valueSize, false);
        std::free(slice.data);
        if (!p.data) {
            hdf_message("Unable to get memory!!");
            complete = false;
            continue;
        }
        // Done before the filler, so that the filler's marks are in the same row order as the data
        // the merge reads.
        if (box.bottomUp) rows_bottom_first(p.data, p.valueSize, box.w, box.h);
        fill_one_extra_pixel_slice(p.data, p.valueSize, box.w, box.h, &p.filled);
        // Once one slice has shown data the others are not scanned.
        any = any || holds_data(p, box);
    }
    HDFgetSDSdirectimageClear();
    if (!any) {
        // If a slice failed for lack of memory, that has been said already, and it would be wrong
        // to claim that the granule has no data.
        if (complete) gryvane::say_no_valid_data();
        gryvane::note_output_failure();
        return 0;
    }
    // Every check is joined to the earlier result, so the first misfit ends the checking and only
    // one message appears. The number file has one byte per cell, whatever the slice's type.
    bool fits = true;
    for (const ProjectedSlice &p : slices) {
        if (!p.data || toWorkspace) continue;
        if (hdf)
            fits = fits && mosaic_sds_fits_file(path.c_str(), (sdsBase + p.label).c_str(), box.W,
                                                box.H);
        else
            fits = fits &&
                   raw_mosaic_fits(path + p.label, clearFile,
                                   int64_t(box.W) * box.H * p.valueSize) &&
                   (!MISC_OPTIONS.dumpImageNb ||
                    raw_mosaic_fits(path + p.label + "_ImageNb", clearFile, int64_t(box.W) * box.H));
    }
    if (!fits) {
        gryvane::note_output_failure();
        return 0;
    }
    // The granule is merged into copies of the mosaic's files, put in place together once
    // every one is whole: a stop or a failure halfway leaves the mosaic as it was.
    gryvane::StagedGroup stages;
    const auto stage = [&stages](const std::string &file) { return stages.add(file); };
    // All slices of an HDF mosaic go into one file, so it is staged once. Raw mosaics have a file
    // per slice, and a second one for the image numbers if those are wanted.
    if (hdf && !toWorkspace && !stage(path)) return 0;
    for (const ProjectedSlice &p : slices) {
        if (!p.data || toWorkspace || hdf) continue;
        if (!stage(path + p.label) ||
            (MISC_OPTIONS.dumpImageNb && !stage(path + p.label + "_ImageNb")))
            return 0;
    }
    // A slice that could not be projected is said and skipped; a write that fails keeps
    // every file of the mosaic as it was.
    bool written = true;
    for (int32_t k = 0; k < count; k++) {
        const ProjectedSlice &p = slices[size_t(k)];
        if (!p.data) continue;
        const std::string file = path + p.label;
        const std::string sdsName = sdsBase + p.label;
        // A null pointer tells the merge that the filler set no cell in this slice.
        const uint8_t *filled = p.filled.empty() ? nullptr : p.filled.data();
        if (toWorkspace) {
            gryvane::call_hook(gryvane::MODIS_HOOKS.create_mosaic_plane, plane, p.numberType, x, y,
                               box.W, box.H, clearFile, PIXELFILTER.background_value);
            char label[1024];
            std::snprintf(label, sizeof label, "(%d) %s %s\n", int(k) + 1, name,
                          inputName.c_str());
            gryvane::call_hook(gryvane::MODIS_HOOKS.send_mosaic_sds, p.numberType, plane,
                               p.data, box.w, box.h, box.W, box.H, label, box.bottomUp, box.ry,
                               box.cx);
            // Only slices that were projected use up a plane. Starting at 3 with the second of
            // three slices missing, planes 3 and 4 are filled and plane ends at 5, one past the
            // last.
            plane++;
        } else if (hdf) {
            if (HDFVERBOSE) std::printf("FILE:%s SDS %s\n", path.c_str(), sdsName.c_str());
            if (!overlap_mosaic_hdf_file(path.c_str(), p.data, sdsName.c_str(), clearFile, box.W,
                                         box.H, p.numberType, box.ry, box.cx, box.w, box.h,
                                         box.bottomUp, filled)) {
                gryvane::report_output_failure(path, ("the data set " + sdsName + " cannot be written").c_str());
                written = false;
            }
        } else {
            if (HDFVERBOSE) std::printf("FILE:%s\n", file.c_str());
            // The call stands before the && so that it runs even after an earlier slice failed,
            // while the earlier failure is still remembered.
            written = overlap_mosaic_file(file.c_str(), p.data, clearFile, box.W, box.H,
                                          p.numberType, p.valueSize, box.ry, box.cx, box.w, box.h,
                                          box.bottomUp, filled) != 0 &&
                      written;
            if (MISC_OPTIONS.dumpImageNb) {
                const std::vector<unsigned char> numbers =
                    image_number_plane(p.data, p.numberType, p.valueSize, box.w, box.h);
                // In the number file 0 means no granule, so the background is 0 for this merge
                // alone. The numbers above had to be made first, since they test the slice against
                // its own background.
                BackgroundValue zero(0);
                written = overlap_mosaic_file((file + "_ImageNb").c_str(), numbers.data(),
                                              clearFile, box.W, box.H, 21, 1, box.ry, box.cx,
                                              box.w, box.h, box.bottomUp, filled) != 0 &&
                          written;
            }
        }
    }
    if (toWorkspace)
        gryvane::call_hook(gryvane::MODIS_HOOKS.send_data_project, firstPlane, plane, x, y, box.W,
                           box.H);
    else if (hdf && written)
        insert_hdf_file_comments(path.c_str(), (sdsBase + slices[0].label).c_str(), 0);
    // The staged copy is checked, not the mosaic itself, because after the commit a damaged file
    // would already have replaced the good one.
    if (written && hdf && !toWorkspace && !gryvane::hdf_file_whole(stages.file(0).name().c_str())) {
        gryvane::report_output_failure(path, "the file was not written whole (is the disk full?)");
        return 0;
    }
    // After a failed write the commit is not reached, and none of the copies replaces its file.
    if (written && !stages.commit()) return 0;
    if (!toWorkspace && !hdf)
        io::show_dump_lines(path, io::dump_size_line(int(count), rank >= 3, box.W, box.H));
    // A slice lost for want of memory makes the result a failure, although the other slices have
    // been committed by now.
    written = written && complete;
    if (!written) gryvane::note_output_failure();
    return written ? 1 : 0;
}

// Adds the pixel filter's flags to a raw one-byte mosaic of their own, through the same
// projection, row order and merge as the data. After the projection has been set up the flags are
// used up, whether or not the merge took place.
void HDF_filewriteRAWprojectionFILEMOSAICdoitFILTER(const std::string &path, int clearFile) {
    PixelFilter &f = PIXELFILTER;
    if (!f.pixel_flags || f.flags_width < 1 || f.flags_height < 1) return;
    const int fw = f.flags_width, fh = f.flags_height;
    // Cells the granule does not reach become 255 in the projection, and the merge takes 255 as
    // still free. The old background returns at every exit.
    BackgroundValue flagBackground(255);
    if (!MODISliceProjection(1, 21, nullptr, fw, fh, 1, nullptr, nullptr, nullptr, -1)) {
        hdf_message("(14) Unable to initialize the projection parameters!!");
        return;
    }
    // Has to stand between the two projection calls: the first sets up the parameters, and the
    // second projects onto the size this leaves.
    const GranuleBox box = narrow_to_granule_box();
    void *flags = std::malloc(size_t(fw) * size_t(fh));
    void *projected = nullptr;
    int ow = 0, oh = 0;
    if (flags) {
        // The projection is given the address of the buffer pointer, so it works on a copy and the
        // filter's own pointer stays as it was.
        std::memcpy(flags, f.pixel_flags, size_t(fw) * size_t(fh));
        MODISliceProjection(0, 21, &flags, fw, fh, 1, &projected, &ow, &oh, -1);
    }
    std::free(flags);
    if (projected) {
        if (box.bottomUp) rows_bottom_first(projected, 1, box.w, box.h);
        fill_one_extra_pixel_slice(projected, 1, box.w, box.h);
        if (HDFVERBOSE) std::printf("FILE:%s\n", path.c_str());
        overlap_mosaic_file(path.c_str(), projected, clearFile, box.W, box.H, 21, 1, box.ry,
                            box.cx, box.w, box.h, box.bottomUp);
        std::free(projected);
    } else {
        hdf_message("Unable to get memory!!");
    }
    std::free(f.pixel_flags);
    // Cleared with the sizes so that another call returns at the first test and does not free the
    // flags again.
    f.pixel_flags = nullptr;
    f.flags_width = f.flags_height = 0;
}
