// Slices of the send list's data sets into workspace planes: the slice enumeration, the
// reading of one 2-D slice, its calibration to float32, and the raw and projected writers.
#include "workspace/workspace.h"

#include "app/app.h"
#include "content/content.h"
#include "export/export.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "hdf/slice_read.h"
#include "hdf/sd_calls.h"
#include "imageview/conversion.h"
#include "modis/binned.h"
#include "modis/ceres.h"
#include "modis/export_rebuild.h"
#include "modis/modis.h"
#include "proj/proj.h"

#include <hdf/mfhdf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Copies the data sets picked in the send list into workspace planes, one 2-D slice per plane from
// the entry's firstPlane on. HDF_readfilevalues writes slices unprojected and
// HDF_readfilevaluesPro projects them first. Both get count and strides once from slice_walk, then
// let read_entry_slice turn each slice number into start indices and read it through
// HDFgetimagesimplefromLIST. The buffer that comes back belongs to the writer, which frees it once
// the plane is written. Calibration is set up once per entry, before its first slice is converted.
// The entry must have been picked already, because its dims, sizes and type were stored then.
constexpr int MAX_DIMS = 6;
constexpr int LAST_PLANE = WORKSPACE_PLANES - 1;

// The index counts values, not bytes. Copying the bytes out instead of casting the pointer means
// the buffer needs no particular alignment.
template <typename T> double at(const void *data, long i) {
    T v;
    std::memcpy(&v, static_cast<const unsigned char *>(data) + i * long(sizeof(T)), sizeof v);
    return double(v);
}

// Value i of a buffer of HDF number type nt as a double; false for types not converted.
bool value_of(int nt, const void *data, long i, double *out) {
    switch (nt) {
    case DFNT_CHAR8:
    case DFNT_UINT8: *out = at<uint8_t>(data, i); return true;
    case DFNT_INT8: *out = at<int8_t>(data, i); return true;
    case DFNT_INT16: *out = at<int16_t>(data, i); return true;
    case DFNT_UINT16: *out = at<uint16_t>(data, i); return true;
    case DFNT_INT32: *out = at<int32_t>(data, i); return true;
    case DFNT_UINT32: *out = at<uint32_t>(data, i); return true;
    case DFNT_FLOAT32: *out = at<float>(data, i); return true;
    case DFNT_FLOAT64: *out = at<double>(data, i); return true;
    default: return false;
    }
}

// First ten characters of the open file's name.
std::string file_prefix() { return std::string(get_file_name(HDFFileName)).substr(0, 10); }

// Reads the attribute text of the entry's data set and sets up the run's equation arrays.
void set_up_entry_calibration(const SendListEntry &e) {
    // The attribute text belongs to one data set, so this runs again for each entry and before any
    // of its slices reaches calib_data_to_zelmarexport.
    if (!CALIBR.apply) return;
    const int index = HDFFILE.index[e.contentLine];
    char *text = nullptr;
    READ_FAST_ANCILIARY_TAG(index, &text);
    GET_CALIBRATION_FILES(text, index);
    std::free(text);
    if (CALIBR.use_attribute_type) CALIBR.mode = CALIBR.attribute_type;
    SET_UP_CALIBRATION_ARRAYS();
}

// Start indices and label of slice s.
void slice_start(const SendListEntry &e, int s, const int32_t strides[MAX_DIMS],
                 int widthDim, int heightDim, int32_t start[MAX_DIMS], std::string &label) {
    for (int d = 0; d < MAX_DIMS; d++) start[d] = 0;
    label.clear();
    if (is_CERESFORMAT()) {
        if (e.rank > 1 && e.dims) {
            label = std::to_string(s);
            // A CERES slice is an index along the smaller dimension, the first one when both are
            // equal. HDFgetimagesimplefromLIST picks the same dimension, and the two must agree or
            // the start index lands on the wrong one. This label counts from 0, the one below from
            // 1.
            start[e.dims[1] < e.dims[0] ? 1 : 0] = s;
        }
        return;
    }
    if (e.rank <= 2) return;
    // Splits s into one index per non-image dimension, slowest first. For sizes {2,3,100,200} with
    // the last two as the image the strides are {3,1,0,0}; s = 4 gives 4 / 3 = 1, rest 1, then 1 /
    // 1 = 1, so the start is {1,1,0,0} and the label "2x2".
    int rest = s;
    for (int d = 0; d < e.rank && d < MAX_DIMS; d++) {
        if (d == widthDim || d == heightDim || strides[d] <= 0) continue;
        const int index = rest / strides[d];
        rest -= index * strides[d];
        start[d] = index;
        label += std::to_string(index + 1) + "x";
    }
    if (!label.empty()) label.pop_back();
}

// "[label]text (m/d/y  (doy))prefix." or "   text (m/d/y  (doy))prefix."; without a date
// (projected writer only) "   text :prefix...".
std::string plane_name(const std::string &label, const SendListEntry &e, bool dateOrNothing) {
    char *text = nullptr;
    get_dat_name(e.name, &text);
    const std::string prefix = file_prefix();
    char out[1024];
    // A label selects the first form whatever the year; dateOrNothing matters only for slices
    // without one.
    if (!label.empty())
        std::snprintf(out, sizeof out, "[%s]%s (%d/%d/%d  (%d))%s.", label.c_str(), text,
                      GEOMETRY.month, GEOMETRY.day, GEOMETRY.year, GEOMETRY.dayOfYear,
                      prefix.c_str());
    else if (!dateOrNothing || GEOMETRY.year > 0)
        std::snprintf(out, sizeof out, "   %s (%d/%d/%d  (%d))%s.", text, GEOMETRY.month,
                      GEOMETRY.day, GEOMETRY.year, GEOMETRY.dayOfYear, prefix.c_str());
    else
        std::snprintf(out, sizeof out, "   %s :%s...", text, prefix.c_str());
    std::free(text);
    return out;
}

void rename_plane(int plane, const std::string &name) {
    std::free(mirror_format.sourceName[plane]);
    // Cut so that the name and its closing zero fit the plane's slot in file_list.
    mirror_format.sourceName[plane] = strndup(name.c_str(), SOURCE_NAME_SLOT - 1);
}

int slice_count_of(const SendListEntry &e) {
    // The same cap as in release() of the send list, so that both reckon with the same number of
    // planes.
    return e.planeCount > LAST_PLANE ? LAST_PLANE - 1 : e.planeCount;
}

// The image dimensions of an entry and its slices: count (at most 4094) and strides.
struct SliceWalk {
    int count;
    int16_t widthDim, heightDim;
    int32_t strides[MAX_DIMS];
};

// Needs e.dims, which both writers check first. For CERES the count stays as select stored it and
// the strides stay zero, because slice_start does not use them there; otherwise the count is
// worked out again from the stored sizes.
SliceWalk slice_walk(const SendListEntry &e, bool ceres) {
    SliceWalk w{slice_count_of(e), 0, 0, {}};
    int16_t layers = 0, layerDim = 0;
    get_slice_index_position(HDFFILE.index[e.contentLine], e.rank, e.dims, &layers, &layerDim,
                             &w.widthDim, &w.heightDim);
    if (!ceres) {
        compute_slice(e.rank, w.strides, &w.count, w.widthDim, w.heightDim, e.dims);
        if (w.count > LAST_PLANE) w.count = LAST_PLANE - 1;
    }
    return w;
}

// Reads slice k of entry `entry` with its label; false, with "Wrong read!" shown, when the
// read fails. Data may come back null (nothing to write for that slice).
bool read_entry_slice(int entry, const SliceWalk &w, int k, std::string &label, int32_t *width,
                      int32_t *height, int32_t *numberType, int32_t *bytes, void **data) {
    const SendListEntry &e = LISTTOSEND[entry];
    int32_t start[MAX_DIMS];
    slice_start(e, k, w.strides, w.widthDim, w.heightDim, start, label);
    *width = e.width, *height = e.height, *numberType = e.numberType, *bytes = 0;
    *data = nullptr;
    // The reader frees *data before it allocates, so the null set just above is required: the
    // writers pass the pointer uninitialised.
    if (HDFgetimagesimplefromLIST(entry, HDFFileName, width, height, numberType, bytes, data,
                                  start, w.widthDim, w.heightDim))
        return true;
    std::free(*data);
    *data = nullptr;
    hdf_message("Wrong read!");
    return false;
}

}  // namespace

// Counts the 2-D slices, the product of all dimensions but width and height, and gives each of
// those dimensions the number of slices one step along it skips. Image dimensions get stride 0,
// which slice_start passes over. Below rank 3 there is one slice and strides is left untouched, so
// the caller must have cleared it. Null strides ask for the count alone.
void compute_slice(int rank, int32_t *strides, int *count, int widthDim, int heightDim,
                   const int32_t *dims) {
    *count = 1;
    if (rank < 3) return;
    for (int d = 0; d < rank; d++)
        if (d != widthDim && d != heightDim) *count *= dims[d];
    if (!strides) return;
    for (int d = 0; d < rank; d++) {
        if (d == widthDim || d == heightDim) {
            strides[d] = 0;
            continue;
        }
        int product = 1;
        for (int later = d + 1; later < rank; later++)
            if (later != widthDim && later != heightDim) product *= dims[later];
        strides[d] = product;
    }
}

// Reads one slice into a new buffer that the caller must free, and returns 1, or 0 on failure.
// *data must be null or a heap block on entry. start needs an index for each dimension of the data
// set; widthDim and heightDim name the two that form the image.
int HDFgetimagesimplefromLIST(int entry, const char *path, int32_t *width, int32_t *height,
                              int32_t *numberType, int32_t *bytes, void **data, int32_t *start,
                              int widthDim, int heightDim) {
    if (entry < 1 || entry >= SEND_LIST_SIZE) return 0;
    const SendListEntry &e = LISTTOSEND[entry];
    const int line = e.contentLine;
    if (line < 0 || line >= CONTENT_SLOTS) return 0;
    // Stays -1 on the paths that leave before the rank is known, so no rank of an earlier read
    // remains.
    CONVERT.rank = -1;
    if (HDFFILE.kind[line] == KIND_VDATA)
        return HDFgetimagesimple2Vdata(path, numberType, bytes, data, line, start[0], widthDim,
                                       heightDim);
    // Binned grids have their own reader, and the image size is the one select took from the
    // geometry arrays, not from the dimensions in the file.
    if (GEOMETRY.gridParams.code == 77) {
        std::free(*data);
        *data = nullptr;
        const int ok = get_sdsbinnedsimple2(path, numberType, bytes, data, line,
                                                     nullptr, widthDim, heightDim);
        if (*numberType == DFNT_CHAR8) *numberType = DFNT_UINT8;
        *width = e.width, *height = e.height;
        return ok;
    }
    if (HDFFILE.kind[line] != KIND_SDS) return 0;
    const int index = HDFFILE.index[line];
    const int32_t sd = SDSTART(path, DFACC_READ);
    const int32_t sds = sd < 0 ? -1 : hdf_sd::select_values(sd, index);
    char name[H4_MAX_NC_NAME + 1] = "";
    int32_t rank = 0, nt = 0, attrs = 0;
    int32_t dims[H4_MAX_VAR_DIMS] = {};
    // Each exit after the file is opened goes through here, so that the data set is released
    // before its file and neither handle leaks.
    auto done = [&](int result) {
        if (sds >= 0) SDendaccess(sds);
        if (sd >= 0) SDEND(sd);
        return result;
    };
    if (sds < 0 || SDgetinfo(sds, name, &rank, dims, &nt, &attrs) == FAIL || rank < 1 ||
        rank > MAX_DIMS || widthDim < 0 || widthDim >= rank || heightDim < 0 ||
        heightDim >= rank) {
        std::printf("HDF(1) read error %d:%s\n", index, path);
        std::fflush(stdout);
        return done(0);
    }
    CONVERT.rank = rank;
    // 8-bit characters are handled as unsigned bytes from here on, so the size lookup and the
    // returned type agree.
    if (nt == DFNT_CHAR8) nt = DFNT_UINT8;
    int32_t deep = 0;
    getimagedeep(&deep, nt);
    if (deep <= 0) {
        std::printf("BAD deep %d %d\n", deep, nt);
        std::fflush(stdout);
        return done(0);
    }
    int32_t stride[MAX_DIMS], edge[MAX_DIMS], at[MAX_DIMS];
    for (int d = 0; d < rank; d++) {
        stride[d] = edge[d] = 1;
        at[d] = start[d];
        // The file may differ from the one the entry was picked from, so a start index past its
        // current size fails here instead of in the library.
        if (at[d] < 0 || at[d] >= dims[d]) return done(0);
    }
    long values = 0;
    if (is_CERESFORMAT()) {
        // Upper bound for the lines chosen below: a rank-2 line has the larger of the two sizes,
        // the others have dims[0].
        values = std::max(dims[0], rank > 1 ? dims[1] : 1);
        if (rank == 2) {
            // For sizes {5,100} the smaller dimension is 0, so the edges become {1,100} and
            // start[0] selects the line.
            const int small = dims[0] <= dims[1] ? 0 : 1;
            edge[1 - small] = dims[1 - small];
        } else if (rank == 3) {
            edge[0] = dims[0];
            // The chosen indices count from 1; 0 or less means none chosen and keeps the start
            // index.
            if (INDEX.dimIndex[1] > 0) at[1] = INDEX.dimIndex[1] - 1;
            if (INDEX.dimIndex[2] > 0) at[2] = INDEX.dimIndex[2] - 1;
        } else {
            edge[0] = dims[0];
        }
        // A rank-2 line runs along the larger dimension, whichever of the two it is.
        *width = 1;
        *height = rank == 2 ? int32_t(values) : edge[0];
    } else {
        // The sizes come from the file: they must match what the entry was picked with.
        if (dims[widthDim] != e.width || dims[heightDim] != e.height) return done(0);
        // The other edges stay 1, so the read delivers exactly width times height values, as many
        // as the buffer holds.
        edge[widthDim] = e.width;
        edge[heightDim] = e.height;
        values = long(e.width) * e.height;
        *width = e.width, *height = e.height;
    }
    std::free(*data);
    *data = std::malloc(size_t(values) * size_t(deep));
    if (!*data) return done(0);
    *numberType = nt;
    *bytes = deep;
    if (SDreaddata(sds, at, stride, edge, *data) == FAIL) {
        // Reset to null after the free, because read_entry_slice frees *data again on failure.
        std::free(*data);
        *data = nullptr;
        return done(0);
    }
    return done(1);
}

// Replaces the buffer by a new float32 one of width times height values and updates type and size
// to match. Without calibration it returns 1 and changes nothing; without memory it returns 0 and
// the old buffer is still the caller's to free. The old buffer is freed on success only if release
// is set.
int calib_data_to_zelmarexport(int32_t *bytes, int32_t *numberType, int width, int height,
                               void **data, int release, int slice) {
    if (!CALIBR.apply) return 1;
    const long n = long(width) * height;
    // At least one element is requested, because malloc(0) may return null and an empty image
    // would then look like a lack of memory.
    float *out = static_cast<float *>(std::malloc(sizeof(float) * size_t(n > 0 ? n : 1)));
    if (!out) return 0;
    for (long i = 0; i < n; i++) {
        double x = 0;
        // Values of a type that value_of does not convert are calibrated as 0.
        if (!value_of(*numberType, *data, i, &x)) x = 0;
        // A slice number applies one layer to the whole image; a negative one looks the layer up
        // for each value.
        const int layer = slice >= 0 ? slice : PlaneNB2(int32_t(i));
        out[i] = float(apply_calibration_simpleNT(layer, x));
    }
    if (release) std::free(*data);
    *data = out;
    *bytes = 4;
    *numberType = DFNT_FLOAT32;
    return 1;
}

// Writes the entry unprojected. For each of the views red, green and blue whose plane is written,
// it sets the found flag and returns the rectangle covered, so the caller can tell what changed. A
// failure returns 0, but planes written before it keep their new content and names.
int HDF_readfilevalues(int entry, int red, int green, int blue, int *redFound, int *greenFound,
                       int *blueFound, int xs[3], int ys[3], int widths[3], int heights[3]) {
    if (entry < 1 || entry >= SEND_LIST_SIZE) return 0;
    const SendListEntry &e = LISTTOSEND[entry];
    if (!e.dims || e.rank < 1 || e.rank > MAX_DIMS) return 0;
    int plane = e.firstPlane;
    int t = get_dravost_deep_type(e.numberType);
    set_up_entry_calibration(e);
    const SliceWalk walk = slice_walk(e, is_CERESFORMAT() != 0);
    const ProjectExportSettings &s = INDEXIMA;
    int *found[3] = {redFound, greenFound, blueFound};
    const int views[3] = {red, green, blue};
    for (int k = 0; k < walk.count; k++) {
        // Planes end at the table's end: slices beyond it are not written.
        if (plane > LAST_PLANE) break;
        std::string label;
        int32_t w, h, nt, bytes;
        void *data;
        if (!read_entry_slice(entry, walk, k, label, &w, &h, &nt, &bytes, &data)) return 0;
        // The plane number does not advance for a slice without data, so the next slice takes its
        // plane and no gap is left.
        if (!data) continue;
        int type = t;
        if (DO_CALIBRATION()) {
            if (!calib_data_to_zelmarexport(&bytes, &nt, w, h, &data, 1, k)) {
                std::free(data);
                hdf_message("Unable to get memory space!!");
                return 0;
            }
            type = ELEMENT_FLOAT32;
        }
        ze_mem_plane_write(plane, s.cellX, s.cellY, w, h, type, data, s.fitCellGeometry,
                           s.cellWidth, s.cellHeight);
        std::free(data);
        // The size of the data itself is kept here, even when the plane was filled at cell size;
        // the rectangle returned for the views uses the cell size in that case.
        mirror_format.dataWidth[plane] = w;
        mirror_format.dataHeight[plane] = h;
        const int writtenW = s.fitCellGeometry ? s.cellWidth : w;
        const int writtenH = s.fitCellGeometry ? s.cellHeight : h;
        for (int v = 0; v < 3; v++)
            if (views[v] == plane) {
                if (found[v]) *found[v] = 1;
                xs[v] = s.cellX, ys[v] = s.cellY, widths[v] = writtenW, heights[v] = writtenH;
            }
        rename_plane(plane, plane_name(label, e, false));
        plane++;
    }
    return 1;
}

// Projects each slice before writing it. Unlike the raw writer it returns only found flags and no
// rectangles, and with merge set it goes through the mosaic writer.
int HDF_readfilevaluesPro(int entry, int red, int green, int blue, int *redFound,
                          int *greenFound, int *blueFound, int merge) {
    if (entry < 1 || entry >= SEND_LIST_SIZE) return 0;
    const SendListEntry &e = LISTTOSEND[entry];
    if (!e.dims || e.rank < 1 || e.rank > MAX_DIMS) return 0;
    int plane = e.firstPlane;
    int t = get_dravost_deep_type(e.numberType);
    const ProjectExportSettings &s = INDEXIMA;
    USERGEOMETRY.width = s.cellWidth, USERGEOMETRY.height = s.cellHeight;
    TOWOMOD.requestedWidth = s.cellWidth, TOWOMOD.requestedHeight = s.cellHeight;
    // The call below is given no content line, so the current one points at this entry for its
    // duration and is then put back.
    const int32_t savedLine = HDFFILE.current;
    HDFFILE.current = e.contentLine;
    compute_image_dimension_set_towomod(0, HDFFileName, s.cellWidth, s.cellHeight, nullptr,
                                        nullptr);
    HDFFILE.current = savedLine;
    if (e.width <= 0) {
        hdf_message("(4) Unable to build an image with this SDS!!");
        return 0;
    }
    int32_t deep = 0;
    getimagedeep(&deep, e.numberType == DFNT_CHAR8 ? DFNT_UINT8 : e.numberType);
    const bool ceres = is_CERESFORMAT() != 0;
    if (!ceres) {
        void *none = nullptr;
        int ow = 0, oh = 0;
        // A first argument of 1 prepares the projection once, without data; the calls with 0 in
        // the loop then project one slice each. CERES data go through their own function and skip
        // this step.
        if (!MODISliceProjection(1, e.numberType, &none, e.width, e.height, deep, nullptr, &ow,
                                 &oh, s.fitCellGeometry)) {
            hdf_message("(5) Unable to initialize the projection parameters!!");
            return 0;
        }
    }
    const SliceWalk walk = slice_walk(e, ceres);
    set_up_entry_calibration(e);
    int *found[3] = {redFound, greenFound, blueFound};
    const int views[3] = {red, green, blue};
    for (int k = 0; k < walk.count; k++) {
        if (plane > LAST_PLANE) break;
        std::string label;
        int32_t w, h, nt, bytes;
        void *data;
        if (!read_entry_slice(entry, walk, k, label, &w, &h, &nt, &bytes, &data)) return 0;
        if (!data) {
            hdf_message("Unable to get memory!!");
            continue;
        }
        void *out = nullptr;
        int ow = 0, oh = 0;
        if (!ceres) {
            // Filtered before projecting, while the values still lie in the data set's own grid.
            apply_pixel_filter_mask(data, e.numberType, w, h);
            MODISliceProjection(0, e.numberType, &data, w, h, bytes, &out, &ow, &oh,
                                s.fitCellGeometry);
        } else {
            unsigned char *image = nullptr;
            MODISliceProjectionCERES(0, &data, w, h, bytes, &image, &ow, &oh);
            out = image;
        }
        std::free(data);
        // As with a slice that has no data, the plane number stays and the next slice takes it.
        if (!out) continue;
        int type = t;
        // Calibration follows the projection here, so it runs over the ow by oh projected values
        // and not over the slice as read. CERES images stay uncalibrated and keep the element type
        // of the entry.
        if (!ceres && DO_CALIBRATION()) {
            int32_t outBytes = bytes, outNt = e.numberType;
            if (!calib_data_to_zelmarexport(&outBytes, &outNt, ow, oh, &out, 1, k)) {
                std::free(out);
                hdf_message("Unable to get memory space!!");
                return 0;
            }
            type = ELEMENT_FLOAT32;
        }
        // Both calls pass 0 where the raw writer passes fitCellGeometry, because that setting has
        // already gone to MODISliceProjection.
        if (merge)
            ze_mem_plane_writemosaic(plane, s.cellX, s.cellY, ow, oh, type, out, 0, s.cellWidth,
                                     s.cellHeight);
        else
            ze_mem_plane_write(plane, s.cellX, s.cellY, ow, oh, type, out, 0, s.cellWidth,
                               s.cellHeight);
        std::free(out);
        mirror_format.dataWidth[plane] = ow;
        mirror_format.dataHeight[plane] = oh;
        for (int v = 0; v < 3; v++)
            if (views[v] == plane && found[v]) *found[v] = 1;
        rename_plane(plane, plane_name(label, e, true));
        plane++;
    }
    return 1;
}
