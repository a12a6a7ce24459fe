// Plane files, the HDF output file, the sub-area helpers of the data-set writers and the
// test of a box or window that holds only the data set's fill.
#include "export/data_output.h"

#include <hdf/mfhdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/forms.h"
#include "content/content.h"
#include "export/export.h"
#include "export/temp_output.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "hdf/read_memory.h"
#include "hdf/whole_file.h"
#include "hdf/sd_calls.h"
#include "hdf/input_probe.h"
#include "imageview/conversion.h"
#include "imageview/imageview.h"
#include "modis/modis.h"

namespace gryvane::exportio {

namespace {

// Looks at the lowest-addressed byte of a 16-bit 1. It is 1 when the low byte is stored first and
// 0 on a big-endian host.
bool host_is_little_endian() {
    const uint16_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// One write may take fewer bytes than asked, so the pointer and the count move on by what was
// taken until nothing is left. A count of 0 succeeds without a call.
bool write_all(int fd, const unsigned char *p, size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd, p, n);
        // A signal that arrives before any byte was taken is no failure; the same bytes are
        // offered again.
        if (done < 0 && errno == EINTR) continue;
        // A return of 0 ends the loop too, as it would otherwise repeat without progress. It need
        // not set errno, so the caller has to cope with errno being 0.
        if (done <= 0) return false;
        p += done;
        n -= size_t(done);
    }
    return true;
}

}  // namespace

// Values are stored most significant byte first whatever the host. They go to a temporary output
// opened beside the path, which is committed only after the last chunk and discarded when a write
// fails.
bool write_plane_file(const std::string &path, const void *data, size_t count, int valueSize) {
    if (valueSize != 1 && valueSize != 2 && valueSize != 4 && valueSize != 8) {
        fail(path, "unknown value size");
        return false;
    }
    TempOutput t;
    if (!open_beside(path, t)) return false;
    const unsigned char *in = static_cast<const unsigned char *>(data);
    const size_t size = size_t(valueSize);
    const bool swap = size > 1 && host_is_little_endian();
    // Swapped in chunks so that a large plane needs no second copy.
    constexpr size_t kChunkValues = 1 << 16;
    // Stays empty when no swap is needed, as the caller's plane is then written directly.
    // Otherwise it holds 65536 values, which is 512 KiB for 8-byte ones.
    std::vector<unsigned char> chunk(swap ? kChunkValues * size : 0);
    bool ok = true;
    for (size_t done = 0; ok && done < count;) {
        const size_t n = std::min(kChunkValues, count - done);
        const unsigned char *src = in + done * size;
        if (swap) {
            // Each value is mirrored: bytes 0 1 2 3 of a 4-byte value come from source bytes 3 2 1
            // 0. The caller's data is const and keeps its own order.
            for (size_t i = 0; i < n; i++)
                for (size_t b = 0; b < size; b++)
                    chunk[i * size + b] = src[i * size + size - 1 - b];
            src = chunk.data();
        }
        ok = write_all(t.fd, src, n * size);
        done += n;
    }
    if (!ok) {
        // EIO stands in when the failed write left errno at 0, so that the message still names an
        // error.
        discard(t, std::strerror(errno ? errno : EIO));
        return false;
    }
    return commit(t, path);
}

int32_t open_hdf_output(const std::string &path) {
    const std::string name = gryvane::staged_name(path);
    if (name == path) return -1;  // no copy could be made: NewOutput said why
    struct stat st;
    // An empty file counts as absent and is created anew, since it has no HDF header to open. One
    // with content is opened for update, so that new data sets join those already there.
    const bool exists = ::stat(name.c_str(), &st) == 0 && st.st_size > 0;
    const int32_t sd = exists ? SDstart(name.c_str(), DFACC_RDWR)
                              : SDstart(name.c_str(), DFACC_CREATE);
    if (sd == FAIL) {
        hdf_message("Unable to create the HDF file!!");
        fail(path, exists ? "not an HDF file that can be extended" : "cannot be created");
        return -1;
    }
    return sd;
}

// The stage is built from path_ because the parameter has already been moved from. This needs
// path_ to be declared ahead of stage_ in the class, as members are initialised in declaration
// order.
NewOutput::NewOutput(std::string path) : path_(std::move(path)), stage_(path_) {
    if (!stage_.ready()) fail(path_, stage_.reason().c_str());
}

// Returns false without a message when the stage never became ready, because the constructor has
// already reported that. The HDF file must be closed before this call, as its content is checked
// here.
bool NewOutput::keep() {
    if (!stage_.ready()) return false;
    // Checked ahead of the commit, so that a truncated file is never the one committed to the
    // path.
    if (!gryvane::hdf_file_whole(stage_.name().c_str())) {
        fail(path_, "the file was not written whole (is the disk full?)");
        return false;
    }
    if (!stage_.commit()) {
        fail(path_, stage_.reason().c_str());
        return false;
    }
    return true;
}

// Columns and lines count from 1. When both starts and both steps are 1, firstColumn becomes a
// marker of -1 and is no longer a position; a step of 2 on either axis leaves it as given.
SubArea make_sub_area(int firstColumn, int lastColumn, int columnStep, int firstLine,
                      int lastLine, int lineStep) {
    SubArea s;
    s.firstColumn = firstColumn, s.lastColumn = lastColumn, s.columnStep = columnStep;
    s.firstLine = firstLine, s.lastLine = lastLine, s.lineStep = lineStep;
    if (firstColumn == 1 && columnStep == 1 && firstLine == 1 && lineStep == 1)
        s.firstColumn = -1;
    return s;
}

// A window is described by its ends, other areas by their steps, with lines ahead of columns:
// "PixelSampling line(start 1 step 2) column(start 1 step 4)". The buffer has room for four
// integers of full length.
std::string sampling_text(const SubArea &s) {
    char buf[160];
    if (s.window())
        std::snprintf(buf, sizeof buf, "PixelSampling line(start %d end %d) column(start %d end %d)",
                      s.firstLine, s.lastLine, s.firstColumn, s.lastColumn);
    else
        std::snprintf(buf, sizeof buf,
                      "PixelSampling line(start %d step %d) column(start %d step %d)",
                      s.firstLine, s.lineStep, s.firstColumn, s.columnStep);
    return buf;
}

// The helpers are given only the caller's buffer, so the cut plane ends up in it and the full
// plane is lost. From then on outWidth and outHeight describe the data, not width and height.
bool cut_plane(const std::string &path, void *data, int valueSize, int width, int height, const SubArea &s,
               int *outWidth, int *outHeight) {
    if (s.window())
        simple_image_x1tox2(data, valueSize, width, height, s.firstColumn, s.lastColumn,
                            s.firstLine, s.lastLine, outWidth, outHeight);
    else
        simple_image_sample(data, valueSize, width, height, s.firstColumn, s.columnStep,
                            s.firstLine, s.lineStep, outWidth, outHeight);
    // A start beyond the plane or a reversed window can leave no column or no line; writing such a
    // plane would give an empty data set.
    if (*outWidth < 1 || *outHeight < 1) {
        hdf_message("Bad sampling values !!");
        gryvane::report_output_failure(path, "bad sampling values");
        return false;
    }
    return true;
}

// A one-dimensional data set read whole; null after "HDF read error!!".
void *read_whole_line(int32_t sdsIndex, int32_t *count, int32_t *numberType, int32_t *valueSize) {
    const int32_t sd = SDSTART(HDFFileName, DFACC_READ);
    const int32 sds = sd == -1 ? FAIL : hdf_sd::select_values(sd, sdsIndex);
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
    void *buffer = nullptr;
    // Only a data set with one dimension and at least one value is read. Otherwise buffer stays
    // null and takes the same error path as a failed read.
    if (sds != FAIL && SDgetinfo(sds, name, &rank, dims, &type, &attributes) != FAIL &&
        rank == 1 && dims[0] > 0) {
        getimagedeep(valueSize, type);
        // A size of 0 from the check means the buffer is not allocated at all, which also ends in
        // the read error below.
        const size_t size = hdf_memory::checked_size(size_t(dims[0]), size_t(*valueSize));
        buffer = size ? std::malloc(size) : nullptr;
        int32 start[1] = {0}, edges[1] = {dims[0]};
        if (buffer && SDreaddata(sds, start, nullptr, edges, buffer) == FAIL) {
            std::free(buffer);
            buffer = nullptr;
        }
    }
    // The access is ended on success and on failure alike, before the result is judged.
    if (sds != FAIL) SDendaccess(sds);
    if (!buffer) {
        hdf_message("HDF read error!!");
        return nullptr;
    }
    *count = dims[0];
    *numberType = type;
    // Calibration gets the address of the buffer, as it may put another in its place. The values
    // are float32 afterwards, so the type and size given to the caller must change with them. The
    // caller owns the buffer and releases it with free.
    if (export_calibration_on()) {
        calib_image(int(dims[0]), &buffer, type, 0);
        *numberType = 5;
        *valueSize = 4;
    }
    return buffer;
}

// On false the output arguments have not been set and must not be used. That happens with no
// current entry, or when the size editors are refused, in which case they are refreshed first.
bool panel_sub_area(int factor, bool refreshAfter, int *firstColumn, int *lastColumn,
                    int *columnStep, int *firstLine, int *lastLine, int *lineStep, int *split) {
    if (HDFFILE.current < 0) return false;
    if (!get_sizeeditors()) {
        refresh_sizeeditors();
        return false;
    }
    get_split_sds_values(firstColumn, lastColumn, columnStep, firstLine, lastLine, lineStep,
                         split, factor);
    if (refreshAfter) refresh_sizeeditors();
    return true;
}

// Grid code 77 is hidden behind -1 for as long as the object lives, so code called meanwhile takes
// its path for other grids. Other codes are left alone.
BinnedAsPlain::BinnedAsPlain() : code_(GEOMETRY.gridParams.code) {
    if (code_ == 77) GEOMETRY.gridParams.code = -1;
}

// The saved code is put back on every way out of the scope, also over a change made to it in
// between.
BinnedAsPlain::~BinnedAsPlain() { GEOMETRY.gridParams.code = code_; }

// Width and height come from the two picture dimensions chosen in INDEX, which must be valid
// indices. The strides go on to get_slice_start, which turns a running slice number below count
// into a start for each dimension.
SliceWalk slice_walk(int rank) {
    SliceWalk w;
    w.width = INDEX.dimSize[INDEX.widthDim];
    w.height = INDEX.dimSize[INDEX.heightDim];
    compute_slice_nb(rank, &w.forceSplit, w.strides, &w.count);
    return w;
}

bool read_export_slice(const std::string &path, int entry, int rank, const int32_t *strides,
                       int32_t k, ExportSlice *s) {
    // The reader caches the data set along the first dimension walked over.
    int caching = -1;
    // A negative dimIndex marks a dimension that is walked over. With rank 4, picture dimensions 2
    // and 3 and dimIndex 5, -1 for the first two, dimension 1 is chosen; it stays -1 when none is
    // walked.
    for (int d = 0; d < rank && d < 6 && caching < 0; d++)
        if (d != INDEX.widthDim && d != INDEX.heightDim && INDEX.dimIndex[d] < 0) caching = d;
    // The starts must be filled first, since both the label and the reader take them from here.
    get_slice_start(k, rank, strides, s->starts);
    s->label = get_slice_label(rank, s->starts);
    if (HDFgetSDSdirectimage(HDFFileName, &s->width, &s->height, &s->numberType, &s->valueSize,
                             &s->data, entry, s->starts, INDEX.widthDim, INDEX.heightDim, 1,
                             caching))
        return true;
    // The pointer is cleared after the release, so a caller that frees the slice on its own error
    // path does no harm.
    std::free(s->data);
    s->data = nullptr;
    hdf_message("Wrong read!");
    gryvane::report_output_failure(path, "a slice cannot be read");
    return false;
}

// The pixel pointer is cleared before the other calls, so none of them can meet released memory.
// The window is closed only when there is a display and it is shown; lastShown of -1 then says
// that no entry is on screen.
void drop_shown_image() {
    std::free(IMAGE.data);
    IMAGE.data = nullptr;
    clear_zoom(0);
    IMAGE.displayWidth = 0;
    init_CONVERT();
    if (!NODISPLAY && Drawing_window[SLOT_IMAGE].shown) gryvane::close_slot(SLOT_IMAGE);
    Zelmar_helpexit();
    HDFFILE.lastShown = -1;
}

void show_dump_lines(const std::string &path, const std::string &sizeLine) {
    if (NODISPLAY) return;
    ExportPanelView &v = export_panel_view();
    v.set_label81("Dump files: " + path + std::string(57, ' '));
    v.set_label82(sizeLine);
}

// The slice count is padded with zeros to three digits: 12 slices of 200 by 100 give "(012) width
// 200 height 100" and trailing blanks. Without a higher rank the count is ignored.
std::string dump_size_line(int slices, bool higherRank, int width, int height) {
    char line[200];
    if (higherRank)
        std::snprintf(line, sizeof line, "(%3.3d) width %d height %d%s", slices, width, height,
                      std::string(40, ' ').c_str());
    else
        std::snprintf(line, sizeof line, "width %d height %d%s", width, height,
                      std::string(53, ' ').c_str());
    return line;
}

// The label tells the slices apart, so it is kept whole and the base gives way, two characters at
// a time. A base of 60 with a label of 6 shrinks to 58 and then 56, giving 62. A label longer than
// 63 is returned alone and uncut.
std::string split_sds_name(std::string base, const std::string &label) {
    constexpr size_t kMaxSplitName = 63;
    while (!base.empty() && base.size() + label.size() > kMaxSplitName)
        base.resize(base.size() >= 2 ? base.size() - 2 : 0);
    return base + label;
}

// The value at row r and column c moves to c * h + r. With w 3 and h 2, row 1 column 0 goes from
// position 3 to position 1. On success the old buffer is freed and *data points to the new one; on
// failure the plane is untouched.
bool transpose_plane(void **data, int valueSize, int w, int h) {
    const size_t n = size_t(w) * size_t(h) * size_t(valueSize);
    // At least one byte is requested, because malloc(0) may return null and would look like a lack
    // of memory.
    unsigned char *out = static_cast<unsigned char *>(std::malloc(n ? n : 1));
    if (!out) return false;
    const unsigned char *in = static_cast<const unsigned char *>(*data);
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++)
            std::memcpy(out + (size_t(c) * h + r) * valueSize, in + (size_t(r) * w + c) * valueSize,
                        size_t(valueSize));
    std::free(*data);
    *data = out;
    return true;
}

// Ends the file handle as well, so a caller must not use or end sd afterwards.
void sds_failed(int32_t sd, const std::string &path) {
    hdf_message("Unable to create the SDS record!!");
    gryvane::report_output_failure(path, "the data set cannot be written");
    SDend(sd);
}

// Returns the data set still open, so that attributes can be added; the caller ends it. After FAIL
// the file itself has been ended through sds_failed.
int32_t create_and_write(int32_t sd, const std::string &path, const std::string &name,
                         int32_t numberType, int rank, int32_t *dims, void *data) {
    std::vector<char> n(name.begin(), name.end());
    n.push_back('\0');
    const int32 sds = SDcreate(sd, n.data(), numberType, rank, dims);
    int32 start[H4_MAX_VAR_DIMS] = {0};
    // A zero start, no stride and the dimensions as edges write the whole array in one call.
    if (sds == FAIL || SDwritedata(sds, start, nullptr, dims, data) == FAIL) {
        // The data set has to be released before sds_failed ends the file it belongs to.
        if (sds != FAIL) SDendaccess(sds);
        sds_failed(sd, path);
        return FAIL;
    }
    return sds;
}

// Called once per slice with the same whole, which must be FAIL before the first call and then
// keeps the open data set. The data pointer can be replaced by the transposition, so the caller
// must free it through the same variable. On false the file stays open, unlike in
// create_and_write.
bool write_cube_plane(int32_t sd, int32_t *whole, const std::string &name, int32_t numberType,
                      int rank, const int32_t *starts, void **data, int valueSize, int w, int h) {
    int32 dims[H4_MAX_VAR_DIMS], start[H4_MAX_VAR_DIMS], edges[H4_MAX_VAR_DIMS];
    for (int d = 0; d < rank && d < H4_MAX_VAR_DIMS; d++) {
        // Walked dimensions keep their full length and receive one position per call; fixed ones
        // shrink to length 1 at start 0. For 10 slices of 200 by 100 with starts[0] 4, dims are
        // 10, 100, 200, start is 4, 0, 0 and edges are 1, 100, 200.
        const bool all = INDEX.dimIndex[d] < 0;
        if (d == INDEX.widthDim) dims[d] = edges[d] = w, start[d] = 0;
        else if (d == INDEX.heightDim) dims[d] = edges[d] = h, start[d] = 0;
        else if (all) dims[d] = INDEX.dimSize[d], start[d] = starts[d], edges[d] = 1;
        else dims[d] = 1, start[d] = 0, edges[d] = 1;
    }
    if (*whole == FAIL) {
        std::vector<char> n(name.begin(), name.end());
        n.push_back('\0');
        *whole = SDcreate(sd, n.data(), numberType, rank, dims);
        // The size after any cut is recorded once, when the data set is created, as later planes
        // must have the same one.
        EXPORT_GEOLOCATION.outColumns = w;
        EXPORT_GEOLOCATION.outLines = h;
        if (*whole == FAIL) return false;
    }
    // The plane is held row by row along the width; the file may order the width
    // dimension first.
    if (INDEX.widthDim < INDEX.heightDim && !transpose_plane(data, valueSize, w, h)) return false;
    return SDwritedata(*whole, start, nullptr, edges, *data) != FAIL;
}

bool writable_or_report(const std::string &path, int kind, int spare, int width, int height) {
    if (test_simple_file_name(path.c_str(), kind, spare, width, height)) return true;
    hdf_message("Unable to write Output files!!");
    gryvane::report_output_failure(path, "the output files cannot be created");
    return false;
}

// Only the panel message is added here, because write_plane_file deals with the path and the
// reason itself.
bool write_plane_or_report(const std::string &path, const void *data, size_t count,
                           int valueSize) {
    if (write_plane_file(path, data, count, valueSize)) return true;
    hdf_message("Unable to write Output files!!");
    return false;
}

namespace {

// The copy through memcpy allows any byte offset, aligned or not. A double holds each of the types
// used here exactly, 32-bit integers included.
template <typename T> double get_as(const unsigned char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return double(v);
}

// Conversion to an integer type drops the fraction, so -999.9 becomes -999. The value must lie
// within the range of T, as the language defines no result beyond it.
template <typename T> void put_as(double x, unsigned char *p) {
    const T v = T(x);
    std::memcpy(p, &v, sizeof v);
}

}  // namespace

// The index counts values, not bytes, and the bytes are in host order. An unlisted type, such as
// text, returns false and leaves *out as it was.
bool typed_value(int32 type, const unsigned char *values, size_t i, double *out) {
    switch (type) {
        case DFNT_INT8: *out = get_as<int8_t>(values + i); return true;
        case DFNT_UINT8: case DFNT_UCHAR8: *out = get_as<uint8_t>(values + i); return true;
        case DFNT_INT16: *out = get_as<int16_t>(values + 2 * i); return true;
        case DFNT_UINT16: *out = get_as<uint16_t>(values + 2 * i); return true;
        case DFNT_INT32: *out = get_as<int32_t>(values + 4 * i); return true;
        case DFNT_UINT32: *out = get_as<uint32_t>(values + 4 * i); return true;
        case DFNT_FLOAT32: *out = get_as<float>(values + 4 * i); return true;
        case DFNT_FLOAT64: *out = get_as<double>(values + 8 * i); return true;
        default: return false;
    }
}

// An unlisted type writes nothing and gives no sign of it; name_written_missing finds out by
// reading the value back with typed_value.
void put_typed(int32 type, double x, unsigned char *values, size_t i) {
    switch (type) {
        case DFNT_INT8: put_as<int8_t>(x, values + i); break;
        case DFNT_UINT8: case DFNT_UCHAR8: put_as<uint8_t>(x, values + i); break;
        case DFNT_INT16: put_as<int16_t>(x, values + 2 * i); break;
        case DFNT_UINT16: put_as<uint16_t>(x, values + 2 * i); break;
        case DFNT_INT32: put_as<int32_t>(x, values + 4 * i); break;
        case DFNT_UINT32: put_as<uint32_t>(x, values + 4 * i); break;
        case DFNT_FLOAT32: put_as<float>(x, values + 4 * i); break;
        case DFNT_FLOAT64: put_as<double>(x, values + 8 * i); break;
        default: break;
    }
}

namespace {

// The next value of the type above (up) or below x.
double next_value(int32 type, double x, bool up) {
    // The step is taken in float, since the next double would round back to the same float. For
    // integers the result can leave the type, as 32768 above an int16 of 32767, so callers compare
    // it with a limit or with holds.
    if (type == DFNT_FLOAT32) return std::nextafter(float(x), up ? HUGE_VALF : -HUGE_VALF);
    if (type == DFNT_FLOAT64) return std::nextafter(x, up ? HUGE_VAL : -HUGE_VAL);
    return up ? x + 1 : x - 1;
}

// The numbers of an attribute of `id`, with its type; false when absent or not numeric.
bool attribute_values(int32 id, const char *name, int32 *type, std::vector<double> *out) {
    const int32 index = SDfindattr(id, name);
    char n[H4_MAX_NC_NAME + 1] = "";
    int32 count = 0;
    if (index == FAIL || SDattrinfo(id, index, n, type, &count) == FAIL || count < 1 ||
        count > 16)
        return false;
    // Eight bytes per value fit the widest numeric type, whichever the attribute has. A text
    // attribute is read but then refused by typed_value at its first character.
    std::vector<unsigned char> bytes(size_t(count) * 8);
    if (SDreadattr(id, index, bytes.data()) == FAIL) return false;
    out->resize(size_t(count));
    for (int32 i = 0; i < count; i++)
        if (!typed_value(*type, bytes.data(), size_t(i), &(*out)[size_t(i)])) return false;
    return true;
}

// Smallest and largest value of the data set other than `fill` (NaN aside); false when it
// holds none or cannot be read.
bool written_span(int32 sds, int32 type, double fill, double *low, double *high) {
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, t = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
    if (SDgetinfo(sds, name, &rank, dims, &t, &attributes) == FAIL || rank < 1) return false;
    size_t count = 1;
    for (int32 d = 0; d < rank; d++) {
        if (dims[d] < 1) return false;
        count *= size_t(dims[d]);
    }
    // The whole data set is held in memory for the scan, so a size that the check refuses counts
    // as unreadable.
    const size_t size = hdf_memory::checked_size(count, size_t(DFKNTsize(type)));
    if (!size) return false;
    std::vector<unsigned char> values(size);
    int32 start[H4_MAX_VAR_DIMS] = {0};
    if (SDreaddata(sds, start, nullptr, dims, values.data()) == FAIL) return false;
    bool any = false;
    for (size_t i = 0; i < count; i++) {
        double v = 0;
        typed_value(type, values.data(), i, &v);
        // The comparison is exact, so fill must already be the value as the type stores it. The
        // caller passes one that has been through put_typed and typed_value.
        if (v == fill || std::isnan(v)) continue;
        if (!any || v < *low) *low = v;
        if (!any || v > *high) *high = v;
        any = true;
    }
    return any;
}

}  // namespace

// Works on an output data set that is still open, after its values and the source's attributes
// have been written. It replaces the copied _FillValue with what fillOf makes of it, then adjusts
// valid_range so that the new fill lies outside where possible. Without a numeric _FillValue
// nothing changes.
void name_written_missing(int32_t sds, const std::function<double(double)> &fillOf,
                          const std::function<double(double)> &rangeOf) {
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
    if (SDgetinfo(sds, name, &rank, dims, &type, &attributes) == FAIL) return;
    int32 fillType = 0;
    std::vector<double> sourceFill;
    if (!attribute_values(sds, "_FillValue", &fillType, &sourceFill)) return;
    // Room for two values of eight bytes: one fill value first, later the two ends of the range.
    std::vector<unsigned char> bytes(16);
    // The fill goes through the output type and back, so that the comparisons below use the stored
    // number and not the one before rounding.
    put_typed(type, fillOf(sourceFill[0]), bytes.data(), 0);
    double written = 0;
    if (!typed_value(type, bytes.data(), 0, &written)) return;
    SDsetattr(sds, "_FillValue", type, 1, bytes.data());
    int32 rangeType = 0;
    std::vector<double> range;
    if (!attribute_values(sds, "valid_range", &rangeType, &range) || range.size() != 2) return;
    double low = std::min(range[0], range[1]), high = std::max(range[0], range[1]);
    // A range that let the source's fill through says nothing of missing data.
    const bool excluded = sourceFill[0] < low || sourceFill[0] > high;
    bool changed = false;
    if (rangeOf || rangeType != type) {
        // The values were converted, and the range is carried over with them; a range of
        // another type left without the conversion says nothing sure.
        if (!rangeOf) return;
        // A conversion with a negative factor swaps the ends: doubling and negating turns 0 to 10
        // into 0 to -20, which is sorted to -20 to 0.
        const double a = rangeOf(low), b = rangeOf(high);
        low = std::min(a, b), high = std::max(a, b);
        changed = true;
    }
    // For example, a source fill of -1 outside the range 0 to 100 is written as 0. If the valid
    // data span 5 to 90, the lower end moves to 1, which shuts out the fill and keeps all the
    // data.
    if (excluded && written >= low && written <= high) {
        double dataLow = 0, dataHigh = 0;
        if (!written_span(sds, type, written, &dataLow, &dataHigh)) {
            // Nothing valid was written: the range above the fill, when there is one.
            if (next_value(type, written, true) <= high)
                low = next_value(type, written, true), changed = true;
        } else if (written < dataLow) {
            low = next_value(type, written, true), changed = true;
        } else if (written > dataHigh) {
            high = next_value(type, written, false), changed = true;
        }
        // Otherwise the fill lies among the values written: no range can leave it out.
    }
    // With neither a conversion nor a moved end, the copied attribute is already right and is not
    // rewritten.
    if (!changed) return;
    put_typed(type, low, bytes.data(), 0);
    put_typed(type, high, bytes.data(), 1);
    SDsetattr(sds, "valid_range", type, 2, bytes.data());
}

namespace {

// x is a value of the integer or floating type.
bool holds(int32 type, double x) {
    // Both limits are included. NaN fails each comparison, so no integer type accepts it, and
    // isfinite refuses it for the floating types.
    auto in = [x](double low, double high) { return x >= low && x <= high; };
    switch (type) {
        case DFNT_INT8: return in(-128, 127);
        case DFNT_UINT8: case DFNT_UCHAR8: return in(0, 255);
        case DFNT_INT16: return in(-32768, 32767);
        case DFNT_UINT16: return in(0, 65535);
        case DFNT_INT32: return in(-2147483648.0, 2147483647.0);
        case DFNT_UINT32: return in(0, 4294967295.0);
        case DFNT_FLOAT32: case DFNT_FLOAT64: return std::isfinite(x);
        default: return false;
    }
}

}  // namespace

// The choice runs in order: the data set's own fill if the output type can hold it, then a value
// just outside valid_range, then the user's background. Calibrated values no longer match the
// stored attributes, so for them the background is returned at once.
double projected_missing_value(int32_t sdsIndex, int32_t numberType, bool ownFillOnly) {
    const double background = PIXELFILTER.background_value;
    if (sdsIndex < 0 || export_values_calibrated()) return background;
    // The open-file table's handle: each opening of a damaged file can cost seconds.
    const int32 sd = SDSTART(HDFFileName, DFACC_READ);
    if (sd == -1) return background;
    double value = background;
    const int32 sds = SDselect(sd, sdsIndex);
    if (sds != FAIL) {
        int32 type = 0;
        std::vector<double> v;
        if (attribute_values(sds, "_FillValue", &type, &v) && holds(numberType, v[0])) {
            value = v[0];
        } else if (!ownFillOnly && attribute_values(sds, "valid_range", &type, &v) && v.size() == 2) {
            const double low = std::min(v[0], v[1]), high = std::max(v[0], v[1]);
            // The background is replaced only when it would pass for data. In int16 with range 0
            // to 10000 a background of 0 becomes 10001; in uint8 with range 0 to 255 neither 256
            // nor -1 fits, so 0 stays.
            const double above = next_value(numberType, high, true);
            const double below = next_value(numberType, low, false);
            if (background >= low && background <= high)
                value = holds(numberType, above) ? above : holds(numberType, below) ? below : value;
        }
        SDendaccess(sds);
    }
    SDEND(sd);
    return value;
}

MissingValueScope::MissingValueScope(int32_t sdsIndex, int32_t numberType, bool ownFillOnly)
    : saved_(PIXELFILTER.background_value),
      value_(projected_missing_value(sdsIndex, numberType, ownFillOnly)) {
    // Done in the body, after saved_ and value_ have both been taken from the unchanged setting.
    // The setting is given a float, so a large int32 fill such as -2147483647 is kept exactly only
    // in value_.
    PIXELFILTER.background_value = float(value_);
}

MissingValueScope::~MissingValueScope() { PIXELFILTER.background_value = saved_; }

// Row and column count from 0 and are not checked against the slice. With width 3 and height 2,
// row 1 column 0 is value 1 when columns come first and value 3 otherwise. A type that cannot be
// read counts as valid.
bool StoredSlice::valid(long row, long column) const {
    const size_t i = columnsFirst ? size_t(column) * size_t(height) + size_t(row)
                                  : size_t(row) * size_t(width) + size_t(column);
    double v = 0;
    return !typed_value(numberType, values, i, &v) || v != fill;
}

namespace {

// The selected data set of the open file, read slice by slice as stored, through a handle
// of its own (the open-file table's would outlive the file); not judged unless it is a
// plain SD data set with a fill value of its type.
class StoredSelection {
public:
    // Each early return leaves judged_ false, which selection_holds_valid takes as no ground for
    // refusing. Handles opened by then are still released by the destructor.
    StoredSelection() {
        const int entry = HDFFILE.current;
        if (entry < 0 || entry >= CONTENT_SLOTS || HDFFILE.kind[entry] != KIND_SDS || is_CERESFORMAT() ||
            GEOMETRY.gridParams.code == 77)
            return;
        sd_ = SDstart(HDFFileName, DFACC_READ);
        sds_ = sd_ == FAIL || !gryvane::values_read_passes(HDFFileName, HDFFILE.index[entry])
                   ? FAIL
                   : SDselect(sd_, HDFFILE.index[entry]);
        char name[H4_MAX_NC_NAME + 1] = "";
        int32 attributes = 0;
        if (sds_ == FAIL || SDgetinfo(sds_, name, &rank_, dims_, &slice_.numberType, &attributes) == FAIL) return;
        const size_t length = std::strlen(name);
        const bool compact = length >= 2 && strcasecmp(name + length - 2, "_c") == 0;
        const int wd = INDEX.widthDim, hd = INDEX.heightDim;
        // The picture dimensions come from INDEX, so they mean something only if its rank is that
        // of this data set. The limit of 6 matches the starts array in read.
        if (compact || rank_ < 2 || rank_ != INDEX.rank || rank_ > 6 || wd < 0 || hd < 0 || wd >= rank_ ||
            hd >= rank_ || wd == hd)
            return;
        int32 type = 0;
        std::vector<double> v;
        // A fill value the type cannot hold marks nothing, as in the mosaic.
        const bool fill = attribute_values(sds_, "_FillValue", &type, &v) && holds(slice_.numberType, v[0]);
        if (fill) slice_.fill = v[0];
        slice_.width = dims_[wd], slice_.height = dims_[hd];
        // The order of the two dimensions in the file decides how StoredSlice::valid computes its
        // index.
        slice_.columnsFirst = wd < hd;
        getimagedeep(&valueSize_, slice_.numberType);
        judged_ = fill && slice_.width >= 1 && slice_.height >= 1 && valueSize_ >= 1;
    }
    ~StoredSelection() {
        // The data set is released ahead of the file that holds it.
        if (sds_ != FAIL) SDendaccess(sds_);
        if (sd_ != FAIL) SDend(sd_);
    }
    // A copy would release the same two handles a second time.
    StoredSelection(const StoredSelection &) = delete;
    StoredSelection &operator=(const StoredSelection &) = delete;

    bool judged() const { return judged_; }
    int32_t count() const {
        // A two-dimensional set is a single slice and needs no walk.
        if (rank_ < 3) return 1;
        const SliceWalk walk = slice_walk(rank_);
        return walk.count;
    }
    // Slice k of the walk; null when it cannot be read.
    const StoredSlice *read(int32_t k) {
        // The result points into this object and is overwritten by the next read, so only one
        // slice can be used at a time.
        int32 start[H4_MAX_VAR_DIMS] = {0}, edges[H4_MAX_VAR_DIMS] = {0};
        int32_t starts[6] = {0};
        if (rank_ >= 3) get_slice_start(k, rank_, slice_walk(rank_).strides, starts);
        for (int32 d = 0; d < rank_; d++) {
            const bool picture = d == INDEX.widthDim || d == INDEX.heightDim;
            // The picture dimensions are read in full, the others at the one position of slice k.
            // No cut or transposition is applied, hence the columnsFirst flag.
            start[d] = picture ? 0 : starts[d];
            edges[d] = picture ? dims_[d] : 1;
        }
        const size_t bytes = hdf_memory::checked_size(size_t(slice_.width), size_t(slice_.height), size_t(valueSize_));
        if (!bytes) return nullptr;
        buffer_.resize(bytes);
        if (SDreaddata(sds_, start, nullptr, edges, buffer_.data()) == FAIL) return nullptr;
        slice_.values = buffer_.data();
        return &slice_;
    }

private:
    int32 sd_ = FAIL, sds_ = FAIL;
    int32 rank_ = 0, dims_[H4_MAX_VAR_DIMS] = {0};
    int32_t valueSize_ = 0;
    bool judged_ = false;
    StoredSlice slice_;
    std::vector<unsigned char> buffer_;
};

// Rows (or columns) of the n cells along one side of a slice that position i of a lattice
// of m positions stands for, with those of the positions beside it: [*from, *to).
void cells_of_position(long i, long m, long n, long *from, long *to) {
    *from = std::max(0L, (i - 1) * n / m);
    *to = std::min(n, std::max((i + 2) * n / m, *from + 1));
}

}  // namespace

// False is returned only when every slice was read and holds refused each one. Whatever cannot be
// judged or read gives true, so doubt never stops an export. The walk ends at the first slice
// accepted.
bool selection_holds_valid(const std::function<bool(const StoredSlice &)> &holds) {
    StoredSelection selection;
    if (!selection.judged()) return true;
    const int32_t count = selection.count();
    for (int32_t k = 0; k < count; k++) {
        const StoredSlice *slice = selection.read(k);
        if (!slice || holds(*slice)) return true;
    }
    // With no slice to walk nothing was disproved, so the answer is again true.
    return count < 1;
}

bool box_holds_valid_values(double latMin, double latMax, double lonMin, double lonMax) {
    return selection_holds_valid([&](const StoredSlice &s) {
        return gryvane::box_holds_cells_where(latMin, latMax, lonMin, lonMax, [&](long r, long c, long w, long h) {
            long r0 = 0, r1 = 0, c0 = 0, c1 = 0;
            // A lattice position is widened to its neighbours: with 10 rows and 5 positions,
            // position 2 covers rows 2 to 7. With more positions than rows the range still keeps
            // at least one row, so 2 rows and 10 positions give row 0 for position 5.
            cells_of_position(r, h, s.height, &r0, &r1);
            cells_of_position(c, w, s.width, &c0, &c1);
            for (long i = r0; i < r1; i++)
                for (long j = c0; j < c1; j++)
                    if (s.valid(i, j)) return true;
            return false;
        });
    });
}

bool window_holds_valid_values(int firstColumn, int lastColumn, int firstLine, int lastLine) {
    return selection_holds_valid([&](const StoredSlice &s) {
        // A window the writer cannot cut is its to refuse.
        if (firstColumn < 1 || firstLine < 1 || firstColumn > s.width || firstLine > s.height) return true;
        const long c1 = std::min<long>(lastColumn, s.width), r1 = std::min<long>(lastLine, s.height);
        if (c1 < firstColumn || r1 < firstLine) return true;
        for (long i = firstLine - 1; i < r1; i++)
            for (long j = firstColumn - 1; j < c1; j++)
                if (s.valid(i, j)) return true;
        return false;
    });
}

}  // namespace gryvane::exportio

// The joined text is a temporary that lives until the call returns, so hdf_message gets a valid
// pointer for the length of the call only.
void gryvane::say_no_valid_data() { hdf_message(("no valid data in " + std::string(HDFFileName)).c_str()); }
