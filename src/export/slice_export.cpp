// The reading layer every data export shares: the description of a data set, the slices of
// a data set of three or more dimensions and their names, one slice read with the export's
// treatments, and the tiles of a compact-storage product.
#include <hdf/mfhdf.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/airs_records.h"
#include "app/app.h"
#include "app/hook.h"
#include "content/content.h"
#include "export/data_output.h"
#include "export/export.h"
#include "hdf/calibration.h"
#include "hdf/direct_read.h"
#include "hdf/hdf.h"
#include "hdf/read_memory.h"
#include "hdf/slice_read.h"
#include "hdf/sd_calls.h"
#include "modis/binned.h"
#include "modis/hooks.h"
#include "modis/modis.h"

namespace io = gryvane::exportio;

namespace {

// Slices of a data set are numbered by compute_slice_nb, which gives each walked dimension a
// stride; get_slice_start turns a slice number back into start positions and get_slice_label turns
// those into a name suffix. HDFgetSDSdirectimage then reads one slice, calibrates, corrects, masks
// and transposes it. Which dimensions are walked, fixed or drawn comes from the shared INDEX
// record, so it must not change between these calls. Stride and start arrays need six entries,
// whatever the rank.
constexpr int kMaxSliceRank = 6;

// dimIndex holds a negative number for a dimension walked over all its positions, else the chosen
// position counted from 1.
bool is_all(int d) { return INDEX.dimIndex[d] < 0; }
bool is_picture(int d) { return d == INDEX.widthDim || d == INDEX.heightDim; }

// The export's calibration of a slice: the AIRS conversion for AIRS files (when asked),
// else the scaling equation; the values become 32-bit floats.
void calibrate_slice(const char *file, int count, int32_t *numberType, int32_t *valueSize,
                     void **data, int layer, bool airs) {
    // With calibration off the values, type and size stay as stored, so callers can go on with the
    // same variables in both cases.
    if (!export_calibration_on()) return;
    if (airs && is_AIRS_file(file))
        gryvane::call_hook(gryvane::MODIS_HOOKS.calibrate_airs, count, data, *numberType, layer);
    else
        calib_image(count, data, *numberType, layer);
    *numberType = 5;
    *valueSize = 4;
}

// The corrections the miscellaneous options ask for.
void correct_slice(int32_t width, int32_t height, int32_t *numberType, int32_t *valueSize,
                   void **data) {
    // The type is passed by address and may change, so the value size is worked out again after
    // each correction. The atmospheric correction works on the output of the solar one.
    if (MISC_OPTIONS.solarZenithCorrection) {
        solar_zenith_angle_correction(width, height, data, numberType);
        getimagedeep(valueSize, *numberType);
    }
    if (MISC_OPTIONS.atmCorrection) {
        ATM_direct_correction(width, height, data, numberType, MISC_OPTIONS.atmCorrection);
        getimagedeep(valueSize, *numberType);
    }
}

// Every treatment of a slice as stored (width x height values in the file's order), then
// the transposition that makes rows run along the width dimension.
void treat_slice(const char *file, int32_t width, int32_t height, int32_t *numberType,
                 int32_t *valueSize, void **data, int layer, int calibrate, bool transpose) {
    // Calibration can widen the values, for example from 2-byte integers to 4-byte floats. The
    // later steps therefore use the updated type and size, and the transposition comes last
    // because the earlier steps take the dimensions in stored order.
    if (calibrate)
        calibrate_slice(file, int(width) * int(height), numberType, valueSize, data, layer,
                        true);
    correct_slice(width, height, numberType, valueSize, data);
    apply_pixel_filter_mask(*data, *numberType, width, height);
    if (transpose) swapima(*valueSize, height, width, data);
}

}  // namespace

bool export_calibration_on() { return CALIBR.apply && CALIBR.mode != 0; }

// Sends a single number through the same calibration as a slice, as a buffer of one value, to find
// what the export writes for it. The input value comes back unchanged when memory runs out or no
// buffer is left after calibration.
double export_written_value(const char *file, double value, int32_t numberType, int layer,
                            bool masked) {
    // Eight bytes hold the widest number type, a double.
    void *data = std::calloc(1, 8);
    if (!data) return value;
    int32_t type = numberType, valueSize = 0;
    getimagedeep(&valueSize, numberType);
    io::put_typed(type, value, static_cast<unsigned char *>(data), 0);
    calibrate_slice(file, 1, &type, &valueSize, &data, layer, true);
    double result = value;
    // Calibration received the address of the pointer, so the pointer is tested again, and the
    // mask uses the type the value has now.
    if (data && masked) mask_fill_value(data, type);
    if (data) io::typed_value(type, static_cast<const unsigned char *>(data), 0, &result);
    std::free(data);
    return result;
}

// Returns 0 with all four numbers at zero when the data set cannot be opened, described or walked.
// A data set of one dimension succeeds with width and height left at 0. A non-null name must have
// room for H4_MAX_NC_NAME characters and the NUL.
int get_sdssliceinfo(const char *file, int32_t sdsIndex, int32_t *width, int32_t *height,
                     int32_t *numberType, int32_t *valueSize, int32_t *, char *name) {
    *width = *height = *numberType = *valueSize = 0;
    const int32_t sd = SDSTART(file, DFACC_READ);
    if (sd == -1) return 0;
    const int32 sds = SDselect(sd, sdsIndex);
    if (sds == FAIL) return 0;
    char found[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
    const bool ok = SDgetinfo(sds, found, &rank, dims, &type, &attributes) != FAIL;
    SDendaccess(sds);
    // Slices are walked over at most six dimensions: a deeper data set cannot be exported.
    if (!ok || rank > kMaxSliceRank) return 0;
    if (name) std::strcpy(name, found);
    *numberType = type;
    getimagedeep(valueSize, type);
    // For this grid code the picture size is that of the binned image, not of the stored
    // dimensions.
    if (GEOMETRY.gridParams.code == 77) {
        *width = BINNED.binImageWidth, *height = BINNED.binRows;
    } else if (rank >= 2) {
        int16_t layers = 0, layerDim = 0, widthDim = 0, heightDim = 0;
        get_slice_index_position(sdsIndex, rank, dims, &layers, &layerDim, &widthDim,
                                 &heightDim);
        // The positions index dims, so one outside the rank is skipped and leaves that size at 0.
        if (widthDim >= 0 && widthDim < rank) *width = dims[widthDim];
        if (heightDim >= 0 && heightDim < rank) *height = dims[heightDim];
    }
    return 1;
}

// Counts the slices and sets the strides, the last walked dimension varying fastest. With sizes 4
// x 3 x 100 x 200, the last two drawn and the others walked, the strides are 3 and 1 and the count
// is 12. A walked dimension of size 0 gives a count of 0, still with a return of 1.
int compute_slice_nb(int rank, int *forceSplit, int32_t *strides, int32_t *sliceCount) {
    if (strides)
        for (int d = 0; d < kMaxSliceRank; d++) strides[d] = 0;
    *sliceCount = 1;
    if (rank < 3) return 1;
    if (rank > kMaxSliceRank) {
        *sliceCount = 0;
        return 0;
    }
    // The total is at most INT_MAX before each product, so a product with a 32-bit size fits in 64
    // bits and the test after it catches a count too large for int32_t.
    int64_t total = 1;
    bool anyAll = false;
    for (int d = rank - 1; d >= 0; d--) {
        if (is_picture(d) || !is_all(d)) continue;
        anyAll = true;
        if (strides) strides[d] = int32_t(total);
        const int64_t size = INDEX.dimSize[d] > 0 ? INDEX.dimSize[d] : 0;
        total *= size;
        if (total > INT_MAX) {
            *sliceCount = 0;
            return 0;
        }
    }
    // With every other dimension fixed there is one slice, and the caller is told through
    // forceSplit to treat it as a split all the same.
    if (!anyAll && forceSplit) *forceSplit = 1;
    *sliceCount = int32_t(total);
    return 1;
}

// Reverses the strides from the outermost dimension inwards. With strides 3 and 1, slice 7 gives 7
// / 3 = 2 and the rest 1 gives 1, so the starts are 2 and 1, counted from 0. All six entries are
// written; those of drawn dimensions and beyond the rank are 0.
void get_slice_start(int32_t slice, int rank, const int32_t *strides, int32_t *starts) {
    int32_t rest = slice;
    for (int d = 0; d < kMaxSliceRank; d++) {
        starts[d] = 0;
        if (d >= rank || is_picture(d)) continue;
        if (is_all(d)) {
            // Strides are 0 after an empty dimension and for data sets of rank below 3; 1 stands
            // in to avoid a division by zero.
            const int32_t stride = strides[d] > 0 ? strides[d] : 1;
            starts[d] = rest / stride;
            rest %= stride;
        } else {
            // Chosen positions count from 1 and starts from 0; a position of 0 also means the
            // first.
            starts[d] = INDEX.dimIndex[d] > 0 ? INDEX.dimIndex[d] - 1 : 0;
        }
    }
}

// Joins the positions, counted from 1, of the dimensions that are not drawn: starts 2 and 1 give
// "_3x2". When all dimensions are drawn the label is a lone "_".
std::string get_slice_label(int rank, const int32_t *starts) {
    std::string label = "_";
    for (int d = 0; d < rank && d < kMaxSliceRank; d++) {
        if (is_picture(d)) continue;
        label += std::to_string(is_all(d) ? starts[d] + 1 : INDEX.dimIndex[d]);
        label += 'x';
    }
    if (label.size() > 1) label.pop_back();
    return label;
}

// Takes one of three paths: the binned image, a whole data set of rank 1 or 2 when starts is null,
// or one slice of the data set described by INDEX. Here entry is a content slot, unlike the data
// set index of get_sdssliceinfo. The buffer in *data is left to the caller to free.
int HDFgetSDSdirectimage(const char *file, int32_t *width, int32_t *height, int32_t *numberType,
                         int32_t *valueSize, void **data, int32_t entry, const int32_t *starts,
                         int widthDim, int heightDim, int calibrate, int cachingDim) {
    *data = nullptr;
    if (GEOMETRY.gridParams.code == 77) {
        static const int32_t zeros[kMaxSliceRank] = {};
        *width = BINNED.binImageWidth, *height = BINNED.binRows;
        const int ok = get_sdsbinnedsimple2(file, numberType, valueSize, data, entry,
                                            starts ? starts : zeros, widthDim, heightDim);
        if (!ok || !*data) return ok;
        if (calibrate)
            calibrate_slice(file, int(*width) * int(*height), numberType, valueSize, data, 0,
                            false);
        // The binned path applies no pixel mask and no transposition, and its calibration skips
        // the AIRS conversion.
        correct_slice(*width, *height, numberType, valueSize, data);
        return ok;
    }
    if (entry < 0 || entry >= CONTENT_SLOTS) return 0;

    if (!starts) {
        const int32_t sd = SDSTART(file, DFACC_READ);
        const int32 sds = sd == -1 ? FAIL : hdf_sd::select_values(sd, HDFFILE.index[entry]);
        char name[H4_MAX_NC_NAME + 1] = "";
        int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
        if (sds == FAIL || SDgetinfo(sds, name, &rank, dims, &type, &attributes) == FAIL ||
            rank < 1 || rank > 2) {
            if (sds != FAIL) SDendaccess(sds);
            hdf_message("HDF read error!!");
            return 0;
        }
        // A data set of one dimension is read as a single row.
        const int32_t h = rank == 2 ? dims[0] : 1;
        const int32_t w = rank == 2 ? dims[1] : dims[0];
        int32_t bytes = 0;
        getimagedeep(&bytes, type);
        // Negative sizes become 0 before the cast, which would otherwise turn them into huge ones.
        // A size of 0 or above INT_MAX gets no buffer and ends as a read error.
        const size_t size = hdf_memory::checked_size(size_t(w > 0 ? w : 0),
                                                     size_t(h > 0 ? h : 0), size_t(bytes));
        void *buffer = size && size <= size_t(INT_MAX) ? std::malloc(size) : nullptr;
        int32 start[2] = {0, 0}, edges[2] = {dims[0], rank == 2 ? dims[1] : 0};
        if (!buffer || SDreaddata(sds, start, nullptr, edges, buffer) == FAIL) {
            std::free(buffer);
            SDendaccess(sds);
            hdf_message("HDF read error!!");
            return 0;
        }
        SDendaccess(sds);
        *numberType = type;
        *valueSize = bytes;
        *data = buffer;
        // The last dimension varies fastest in the file, so a width dimension that comes first
        // needs a transposition. Sizes 100 x 200 with widthDim 0 and heightDim 1 are treated as
        // 200 wide and 100 high, then reported as width 100 and height 200.
        const bool transpose = rank == 2 && widthDim >= 0 && widthDim < heightDim;
        *width = transpose ? h : w;
        *height = transpose ? w : h;
        treat_slice(file, w, h, numberType, valueSize, data, 0, calibrate, transpose);
        return 1;
    }

    const int32_t rank = INDEX.rank;
    // Both are used as indexes into INDEX.dimSize just below, so they are checked first.
    if (widthDim < 0 || heightDim < 0 || widthDim >= 16 || heightDim >= 16) return 0;
    *width = INDEX.dimSize[widthDim];
    *height = INDEX.dimSize[heightDim];
    if (!HDFgetimagesimple2(file, numberType, valueSize, data, entry, starts, widthDim,
                            heightDim, cachingDim, 1) ||
        !*data)
        return 0;
    const bool transpose = widthDim < heightDim;
    // Width and height already describe the final picture; they are swapped back here because
    // treat_slice expects the stored order.
    treat_slice(file, transpose ? *height : *width, transpose ? *width : *height, numberType,
                valueSize, data, get_pseudo_slice(starts, widthDim, heightDim, rank), calibrate,
                transpose);
    return 1;
}

// Counts whole tiles, dropping a partial one at the right or bottom edge: 1000 x 600 values in
// tiles of 256 x 256 give 3 x 2 = 6.
int get_compact_tile_count() {
    const ImageRecord &im = IMAGE;
    if (im.tileWidth <= 0 || im.tileHeight <= 0) return 0;
    return (im.width / im.tileWidth) * (im.height / im.tileHeight);
}

// Copies one tile, numbered row by row from 0, into a new buffer that the caller frees. Null means
// no image, a tile out of range or no memory.
void *get_compact_tile(int tile) {
    const ImageRecord &im = IMAGE;
    const int count = get_compact_tile_count();
    // A count of 0 rejects every tile number, so the divisions below cannot meet a tile width or
    // height of 0.
    if (!im.data || tile < 0 || tile >= count || im.bytesPerValue <= 0) return nullptr;
    const int across = im.width / im.tileWidth;
    const int i = tile % across, j = tile / across;
    const size_t value = size_t(im.bytesPerValue);
    const size_t rowBytes = size_t(im.tileWidth) * value;
    const size_t bytes = hdf_memory::checked_size(rowBytes, size_t(im.tileHeight));
    unsigned char *out = bytes ? static_cast<unsigned char *>(std::malloc(bytes)) : nullptr;
    if (!out) return nullptr;
    const unsigned char *in = static_cast<const unsigned char *>(im.data);
    for (int r = 0; r < im.tileHeight; r++) {
        const size_t line = size_t(j) * size_t(im.tileHeight) + size_t(r);
        const size_t column = size_t(i) * size_t(im.tileWidth);
        // With an image 1000 wide and tiles of 256, tile 4 has i = 1 and j = 1, so its first row
        // starts at value 256 * 1000 + 256 = 256256.
        std::memcpy(out + size_t(r) * rowBytes, in + (line * size_t(im.width) + column) * value,
                    rowBytes);
    }
    return out;
}

// The result points into path and lives no longer than it; a path that ends in a slash gives an
// empty name.
const char *get_file_name(const char *path) {
    if (!path) return "";
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}
