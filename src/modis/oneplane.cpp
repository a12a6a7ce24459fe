// One data-set plane at the output size: the builders that keep the values for the MODIS
// window, the 16-bit and raw export planes, and the helpers they share with the RGB window.
#include "modis/oneplane.h"

#include <hdf/mfhdf.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "content/content.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "hdf/slice_read.h"
#include "imageview/conversion.h"
#include "imageview/pixel_filter.h"
#include "imageview/typed_buffers.h"
#include "modis/binned.h"
#include "modis/ceres.h"
#include "modis/hooks.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "modis/slice_projector.h"
#include "modis/swath_parallel.h"

using gryvane::call_hook;
using gryvane::MODIS_HOOKS;

namespace {

// The slice of the selected data set; released with the record.
struct Slice {
    void *data = nullptr;
    int32_t width = 0, height = 0, numberType = 0, valueSize = 0;
    // This free makes each Slice the one owner of its buffer: hand it on by reference or pointer,
    // since a copied record would free the same data twice.
    ~Slice() { std::free(data); }
    // The width is widened before the product, so a large slice does not overflow 32 bits where
    // long has 64.
    long count() const { return long(width) * height; }
};

// Index of the selected data set, or -1 after saying that none is selected.
int selected_sds() {
    // HDFFILE.current is an entry of the content list, not a data-set index; the index the HDF
    // readers need is looked up through it.
    const int e = HDFFILE.current;
    if (e >= 0 && e < CONTENT_SLOTS && HDFFILE.kind[e] == KIND_SDS) return HDFFILE.index[e];
    hdf_message("Select a sds to show!!");
    return -1;
}

// Rows firstRow to endRow of the slice (equal: all of it); binned grids unpacked.
bool read_slice(int sdsIndex, const int32_t *index, Slice *s, int32_t firstRow = 0,
                int32_t endRow = 0) {
    const int32_t sd = SDSTART(HDFFileName, DFACC_READ);
    if (sd == -1) return false;
    int ok = 0;
    // Binned grids are tested first because their one reader takes the row range as it stands,
    // equal rows included; for the rest, the range decides between two readers.
    if (GEOMETRY.gridParams.code == 77)
        ok = get_sdsbinnedslicebynofromto(sd, sdsIndex, index, &s->width, &s->height,
                                          &s->numberType, &s->valueSize, &s->data, firstRow,
                                          endRow);
    else if (firstRow != endRow)
        ok = get_sdsslicebynofromto(sd, sdsIndex, index, &s->width, &s->height, &s->numberType,
                                    &s->valueSize, &s->data, firstRow, endRow);
    else
        ok = get_sdsslicebyno(sd, sdsIndex, index, &s->width, &s->height, &s->numberType,
                              &s->valueSize, &s->data);
    // Closing comes before the result is judged, so a failed read leaves no file open; a buffer it
    // stored in the Slice goes with the Slice.
    SDEND(sd);
    return ok && s->data && s->valueSize > 0 && s->width > 0 && s->height > 0;
}

// Steps common to the builders: a selected data set, valid layer indices, its slice.
bool begin_build(int32_t index[6], Slice *s) {
    // The selection is tested first: without a data set the index editors are not consulted.
    const int sds = selected_sds();
    if (sds < 0 || !compute_sizefromindex(index)) return false;
    return read_slice(sds, index, s);
}

// The swath and slice sizes of TOWOMOD from a whole slice.
void whole_slice_sizes(const Slice &s) {
    ReprojectionState &t = TOWOMOD;
    t.dataWidth = t.fullDataWidth = s.width;
    t.dataHeight = t.fullDataHeight = s.height;
}

// Start of the swath-grid export builders: no CERES file, the whole slice read, the swath
// and slice sizes of TOWOMOD set from it.
bool begin_swath_export(int32_t index[6], Slice *s) {
    // CERES files are turned away before the selection is tested, so they cause no message here;
    // the sizes are set once the slice has been read.
    if (is_CERESFORMAT() || !begin_build(index, s)) return false;
    whole_slice_sizes(*s);
    return true;
}

// Layer of a calibration: the first non-zero layer index, counted from 0.
int calibration_layer(const int32_t index[6]) {
    // compute_sizefromindex counts layers from 1 and leaves 0 for the width and height dimensions,
    // so {0, 0, 3, 0, 0, 0} gives layer 2. With two layer dimensions the first one decides, and a
    // plain two-dimensional set gives 0.
    for (int j = 0; j < 6; j++)
        if (index[j]) return index[j] - 1;
    return 0;
}

bool is_airs_file() {
    // The directory is cut off first, so a folder named AIRS does not count; the four letters
    // match in either case.
    const char *base = std::strrchr(HDFFileName, '/');
    base = base ? base + 1 : HDFFileName;
    return strncasecmp(base, "AIRS", 4) == 0;
}

// Calibration (when asked) and solar-zenith correction of an export slice.
void correct_slice(Slice &s, const int32_t index[6], bool airsToo) {
    // The record is set to float32 by hand after either hook, because later steps choose their
    // converter and value size from it.
    if (DO_CALIBRATION()) {
        if (airsToo && is_airs_file())
            call_hook(MODIS_HOOKS.calibrate_airs, int(s.count()), &s.data, s.numberType,
                      calibration_layer(index));
        else
            call_hook(MODIS_HOOKS.calibrate_for_export, int(s.count()), &s.data, s.numberType,
                      calibration_layer(index));
        s.numberType = DFNT_FLOAT32, s.valueSize = 4;
    }
    // This follows the calibration, so with both switched on the hook is given the calibrated
    // floats and their type. It reports its result type through the local, and valueSize follows
    // when that type is float32.
    if (MISC_OPTIONS.solarZenithCorrection) {
        int32_t type = s.numberType;
        call_hook(MODIS_HOOKS.correct_solar_zenith, s.width, s.height, &s.data, &type);
        s.numberType = type;
        if (type == DFNT_FLOAT32) s.valueSize = 4;
    }
}

// The flag byte plane of the last read when it covers the slice, else null.
const unsigned char *flag_plane(const Slice &s) {
    // Both sizes must agree because callers index the flags with the slice's own pixel numbers; a
    // plane of another size would pair flags with the wrong pixels or end too early.
    const PixelFilter &f = PIXELFILTER;
    return f.pixel_flags && f.flags_width == s.width && f.flags_height == s.height
               ? f.pixel_flags
               : nullptr;
}

// Display range of the 16-bit export planes: the stretch range, CONVERT's range, or
// automatic; CONVERT keeps the range used when it had none.
void export_display_values(Slice &s) {
    const WindowRangeTrack &k = WINDOWKEEPTRACK;
    // The stretch range wins, then CONVERT's. If both are empty the pair becomes 0, 0, which asks
    // conv_gener_data to find the range itself and write it back here.
    double low = k.display_low, high = k.display_high;
    if (low == high) low = CONVERT.min, high = CONVERT.max;
    if (low == high) low = high = 0;
    conv_gener_data(&s.data, s.numberType, s.width, s.height, &low, &high);
    if (CONVERT.min == CONVERT.max) CONVERT.min = low, CONVERT.max = high;
}

// Copy of a buffer; null without memory.
void *copy_of(const void *src, size_t bytes) {
    // An empty copy still asks for one byte, as malloc(0) may return null and callers take null to
    // mean that memory ran out.
    void *p = std::malloc(bytes ? bytes : 1);
    if (p && bytes) std::memcpy(p, src, bytes);
    return p;
}

// The window builders hand their slice on for masking and resampling, so the histogram of a first
// build works from this separate copy. If the copy fails, raw->data stays null and
// settle_window_range skips the histogram.
void keep_copy(const Slice &s, Slice *raw) {
    raw->data = copy_of(s.data, size_t(s.count()) * size_t(s.valueSize));
    raw->width = s.width, raw->height = s.height, raw->numberType = s.numberType;
    raw->valueSize = s.valueSize;
}

// Step 9 of the window builders: the display range, and the histogram of a first build.
void settle_window_range(double low, double high, int first, const Slice *raw) {
    WindowRangeTrack &k = WINDOWKEEPTRACK;
    // A stretch range in force stays as it is, and neither CONVERT nor the data range is touched.
    if (k.display_low != k.display_high) return;
    CONVERT.min = low, CONVERT.max = high;
    if (first && raw && raw->data) {
        // The data range is read back from CONVERT after the histogram call, not from low and
        // high. The fast redraw falls back on data_low and data_high when no stretch range is set.
        compute_HISTOM(raw->data, raw->width, raw->height, raw->numberType, 0, 0, 0, 0);
        k.data_low = float(CONVERT.min), k.data_high = float(CONVERT.max);
    }
}

// The reprojected values of a slice at the output size (owned by the caller), or null.
void *reproject(Slice &s, int numberType, int squarePixel, int *outWidth, int *outHeight) {
    // Two passes: the first, with a null output, settles the maps and the output size; the second
    // fills the values through them. The square-pixel choice goes to the first pass, and the
    // second gets -1 in its place.
    if (!MODISliceProjection(1, numberType, &s.data, s.width, s.height, s.valueSize, nullptr,
                             outWidth, outHeight, squarePixel))
        return nullptr;
    void *out = nullptr;
    if (!MODISliceProjection(0, numberType, &s.data, s.width, s.height, s.valueSize, &out,
                             outWidth, outHeight, -1))
        return nullptr;
    return out;
}

}  // namespace

// ---- helpers

bool gryvane::display_converter(int32_t numberType, int *code) {
    switch (numberType) {
    case DFNT_FLOAT32: *code = CONV_FLOAT32; return true;
    case DFNT_FLOAT64: *code = CONV_FLOAT64; return true;
    case DFNT_INT8: *code = CONV_INT8; return true;
    case DFNT_UINT8: *code = CONV_UINT8; return true;
    case DFNT_INT16: *code = CONV_INT16; return true;
    case DFNT_UINT16: *code = CONV_UINT16; return true;
    case DFNT_INT32: *code = CONV_INT32; return true;
    case DFNT_UINT32: *code = CONV_UINT32; return true;
    default: return false;
    }
}

void conv_gener_data(void **plane, int numberType, int width, int height, double *low,
                     double *high) {
    int code = 0;
    // Leaving here for an unknown type also leaves low and high as the caller set them.
    if (!gryvane::display_converter(numberType, &code)) return;
    conv_gener3(plane, code, width, height, low, high);
}

void add_right_color_scale16(int width, int height, uint16_t *picture) {
    if (!picture || width < 1 || height < 1) return;
    for (int i = 0; i < height; i++) {
        // The division truncates to at most 254, so the scale runs from 255 down to no less than 1
        // and does not use index 0. With height 510, row 0 gives 255 and row 509 gives 255 - 254 =
        // 1.
        const uint16_t v = uint16_t(255 - (long(i) * 255 / height));
        // The lower bound keeps a picture narrower than 10 columns inside its rows; the scale then
        // covers its full width.
        for (int x = std::max(0, width - 10); x < width; x++) picture[long(i) * width + x] = v;
    }
}

int insert_graph_and_build_image(uint8_t **plane, int width, int height, uint16_t *,
                                 uint16_t *, uint16_t *, int withScale) {
    if (!call_hook(MODIS_HOOKS.overlays_wanted) || !plane || !*plane || width < 1 || height < 1)
        return 0;
    const long n = long(width) * height;
    // The picture is allocated before the plane is altered, so a return of 0 leaves the caller's
    // 8-bit plane intact and usable.
    uint16_t *picture = static_cast<uint16_t *>(std::malloc(size_t(n) * 2));
    if (!picture) return 0;
    uint8_t *p = *plane;
    // The values are first saved in the wider picture, because the 8-bit buffer is then cleared
    // and reused as the canvas for the overlays.
    for (long i = 0; i < n; i++) picture[i] = p[i];
    std::memset(p, 0, size_t(n));
    call_hook(MODIS_HOOKS.draw_map_overlays, 0, p, nullptr, nullptr, width, height);
    // Overlay colours move above the data range: canvas value 1 becomes 256 and 255 becomes 510,
    // so they cannot be confused with display values 0 to 255. Pixels where nothing was drawn keep
    // their data.
    for (long i = 0; i < n; i++)
        if (p[i]) picture[i] = uint16_t(p[i] + 255);
    insert_citiesshort(picture, width, height);
    if (withScale) add_right_color_scale16(width, height, picture);
    // The caller's buffer is freed and its pointer now leads to 16-bit values, so the caller must
    // read it by the return value and release it with free.
    std::free(p);
    *plane = reinterpret_cast<uint8_t *>(picture);
    return 1;
}

int compute_sizefromindex(int32_t index[6]) {
    // Zero marks a dimension that is not a layer. For rank 3 with height in dimension 1, width in
    // 2 and dimIndex[0] = 4, the result is {4, 0, 0, 0, 0, 0}.
    std::fill(index, index + 6, 0);
    // Without a display there are no editors to read, so the selection in INDEX is used as it
    // stands. The editors are refreshed even when their content is invalid.
    if (!NODISPLAY) {
        const int valid = get_sizeeditors();
        refresh_sizeeditors();
        if (!valid) return 0;
    }
    const SliceSelection &s = INDEX;
    for (int j = 0; j < std::min<int32_t>(s.rank, 6); j++) {
        if (j == s.widthDim || j == s.heightDim) continue;
        // Layers count from 1, so an unset or negative index selects the first layer.
        index[j] = s.dimIndex[j] >= 1 ? s.dimIndex[j] : 1;
    }
    return 1;
}

gryvane::SwathSampling gryvane::swath_sampling(int sliceWidth, int sliceHeight, bool zoomed) {
    ReprojectionState &t = TOWOMOD;
    // The scales are output pixels per source pixel; swath_sample divides by them to get back to
    // the source.
    SwathSampling s{0, 0, sliceWidth, sliceHeight, 1.0, 1.0};
    if (zoomed) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        shift_zoom_index(&x0, &y0, &x1, &y1);
        // Equal rows mean that no zoom box is set, and the whole slice stays the source.
        if (y0 != y1) s = {x0, y0, x1 - x0, y1 - y0, 1.0, 1.0};
    }
    const int H = t.requestedHeight, W = t.requestedWidth;
    int usedH = H, usedW = W;
    // Without a usable size the scales stay 1, which keeps the divisions below away from zero.
    if (s.rows < 1 || s.columns < 1 || H < 1 || W < 1) {
        s.xScale = s.yScale = 1.0;
    } else if (t.squarePixel == 0) {
        s.xScale = double(W) / s.columns, s.yScale = double(H) / s.rows;
    } else {
        // The larger shrink factor is taken for both axes so that the whole extent fits. A slice
        // of 1354 columns and 2030 rows on 1000 x 1000 gives f = 2.03, a used height of 1000 and a
        // used width of 667; the rest of the output stays empty.
        const double f = std::max(double(s.rows) / H, double(s.columns) / W);
        s.xScale = s.yScale = 1.0 / f;
        usedH = float_to_int<int>(s.rows / f + 0.5);
        usedW = float_to_int<int>(s.columns / f + 0.5);
    }
    t.xScale = s.xScale, t.yScale = s.yScale;
    t.imageHeight = usedH, t.imageWidth = usedW;
    return s;
}

void *gryvane::swath_sample(const void *src, int valueSize, int srcWidth, int srcHeight,
                            int rowBase, const SwathSampling &s, int outWidth, int outHeight) {
    if (outWidth < 1 || outHeight < 1 || valueSize < 1) return nullptr;
    const size_t vs = size_t(valueSize);
    // Zero-filled memory matters: the loops skip pixels that fall outside the source, and those
    // must read as 0. A null source therefore gives an all-zero plane.
    unsigned char *out =
        static_cast<unsigned char *>(std::calloc(size_t(outWidth) * size_t(outHeight), vs));
    if (!out || !src) return out;
    const unsigned char *in = static_cast<const unsigned char *>(src);
    for (int r = 0; r < outHeight; r++) {
        // Positions are worked out in the whole slice, then moved to the rows in the buffer. With
        // y0 = 100, yScale = 0.5 and rowBase = 100, output row 10 reads source row 120, which is
        // buffer row 20. Columns need no such shift because a partial read cuts rows alone.
        const long row = float_to_int<long>(s.y0 + r / s.yScale) - rowBase;
        if (row < 0 || row >= srcHeight) continue;
        for (int c = 0; c < outWidth; c++) {
            const long col = float_to_int<long>(s.x0 + c / s.xScale);
            if (col < 0 || col >= srcWidth) continue;
            std::memcpy(out + (size_t(r) * outWidth + c) * vs, in + (size_t(row) * srcWidth + col) * vs,
                        vs);
        }
    }
    return out;
}

uint8_t gryvane::fast_display_value(double v, double low, double factor) {
    // Display value 0 is not given to a value, so it stays apart from the empty pixels of a plane.
    // With low 200 and high 300 the factor is 2.55: 250 gives 127, while 200 gives 0 and is raised
    // to 1.
    const int d = float_to_int<int>((v - low) * factor);
    return uint8_t(d < 1 ? 1 : d > 255 ? 255 : d);
}

// ---- window planes

void HDF_MODIS_oneplane_createstddoitkeeptrack(int first, uint8_t **plane) {
    int32_t index[6];
    Slice s;
    if (!begin_build(index, &s)) return;
    // The mask is made from the values as read, before the projection and the 8-bit conversion.
    HDF_mask_create(s.data, s.numberType, s.width, s.height);
    Slice raw;
    if (first) keep_copy(s, &raw);

    WindowRangeTrack &k = WINDOWKEEPTRACK;
    double low = 0, high = 0;
    if (k.display_low != k.display_high) low = k.display_low, high = k.display_high;
    double dmin = 0, dmax = 0;
    computeMINMAX(s.data, s.count(), s.numberType, &dmin, &dmax);
    // A stretch range that misses the data altogether, such as 250 to 300 for values between 0 and
    // 1, would flatten the picture, so it is dropped. Clearing it in WINDOWKEEPTRACK too lets
    // settle_window_range store the new range.
    if (low != high && (high < dmin || low > dmax)) {
        low = high = 0;
        k.display_low = k.display_high = 0;
    }
    if (low == high) low = dmin, high = dmax;

    int ow = 0, oh = 0;
    void *out = reproject(s, s.numberType, TOWOMOD.squarePixel, &ow, &oh);
    if (!out) return;
    const int32_t valueSize = s.valueSize, numberType = s.numberType;
    // The slice is released before the output is copied, to hold less memory at once; the null
    // pointer stops the destructor from freeing it again.
    std::free(s.data);
    s.data = nullptr;

    setup_WINDOWKEEPTRACK(ow, oh, numberType, valueSize);
    // The copy must precede conv_gener_data, which turns out into bytes. The pointer type of red
    // says nothing about the content: the values have the type given to setup_WINDOWKEEPTRACK, and
    // the fast redraw reads them by it.
    k.red = static_cast<int16_t *>(copy_of(out, size_t(ow) * size_t(oh) * size_t(valueSize)));

    conv_gener_data(&out, numberType, ow, oh, &low, &high);
    settle_window_range(low, high, first, &raw);
    *plane = static_cast<uint8_t *>(out);
}

void HDF_MODIS_oneplane_createNOREPdoitkeeptrack(int first, uint8_t **plane) {
    const int sds = selected_sds();
    if (sds < 0) return;
    int32_t index[6];
    if (!compute_sizefromindex(index)) return;

    // The whole slice's size first: the zoom box is kept in its pixels.
    int32_t fullWidth = 0, fullHeight = 0;
    {
        // The size is asked for without reading values, because the zoom box decides which rows
        // are read at all.
        const int32_t sd = SDSTART(HDFFileName, DFACC_READ);
        if (sd == -1) return;
        const int ok = get_sdsslicesizebyindex(HDFFileName, HDFFILE.current, sd, sds,
                                               &fullWidth, &fullHeight);
        SDEND(sd);
        if (!ok) fullWidth = fullHeight = 0;
    }
    ReprojectionState &t = TOWOMOD;
    t.dataWidth = t.fullDataWidth = fullWidth;
    t.dataHeight = t.fullDataHeight = fullHeight;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    shift_zoom_index(&x0, &y0, &x1, &y1);
    const bool zoomed = y0 != y1;

    Slice s;
    // With a zoom box the buffer starts at source row y0, so s.height is the height of that part;
    // the full height is kept separately.
    if (!read_slice(sds, index, &s, zoomed ? y0 : 0, zoomed ? y1 : 0)) return;
    if (!zoomed) fullWidth = s.width, fullHeight = s.height;
    t.dataWidth = s.width, t.dataHeight = s.height;
    t.fullDataWidth = fullWidth, t.fullDataHeight = fullHeight;
    HDF_mask_create(s.data, s.numberType, s.width, s.height);
    Slice raw;
    if (first) keep_copy(s, &raw);

    WindowRangeTrack &k = WINDOWKEEPTRACK;
    double low = 0, high = 0;
    // A stretch range in force is replaced by the one from get_minmax2 when that is not empty.
    // Without a stretch range low and high stay equal, and the conversion finds them.
    if (k.display_low != k.display_high) {
        float a = 0, b = 0;
        get_minmax2(&a, &b);
        if (a != b)
            low = a, high = b;
        else
            low = k.display_low, high = k.display_high;
    }

    // Sampling reads the zoom box relative to the whole slice.
    t.dataWidth = fullWidth, t.dataHeight = fullHeight;
    // The full size goes in, not that of the rows read, since the box and the scales refer to the
    // whole slice; rowBase below accounts for the rows left out.
    const gryvane::SwathSampling g = gryvane::swath_sampling(fullWidth, fullHeight, zoomed);
    const int W = t.requestedWidth, H = t.requestedHeight;
    void *out = gryvane::swath_sample(s.data, s.valueSize, s.width, s.height, zoomed ? y0 : 0,
                                      g, W, H);
    if (!out) return;
    setup_WINDOWKEEPTRACK(W, H, s.numberType, s.valueSize);
    const int vs = s.valueSize;
    // The kept copy is made for the value sizes that the fast redraw can read.
    if (vs == 1 || vs == 2 || vs == 4 || vs == 8)
        k.red = static_cast<int16_t *>(copy_of(out, size_t(W) * size_t(H) * size_t(vs)));

    conv_gener_data(&out, s.numberType, W, H, &low, &high);
    settle_window_range(low, high, first, &raw);
    *plane = static_cast<uint8_t *>(out);
}

// ---- export planes

uint16_t *HDF_MODIS_oneplane_createstddoitstd16b() {
    int32_t index[6];
    Slice s;
    if (!begin_build(index, &s)) return nullptr;
    const bool binned = GEOMETRY.gridParams.code == 77;
    correct_slice(s, index, false);
    export_display_values(s);
    // The flags go with swath or grid slices of their own size; a binned grid is exported without
    // them.
    const unsigned char *flags = binned ? nullptr : flag_plane(s);
    Slice words;
    words.data = std::malloc(size_t(s.count()) * 2);
    if (!words.data) return nullptr;
    words.width = s.width, words.height = s.height;
    words.numberType = DFNT_INT16, words.valueSize = 2;
    // After export_display_values the buffer holds one byte per pixel, although numberType and
    // valueSize still describe the values before it.
    const uint8_t *bytes = static_cast<const uint8_t *>(s.data);
    uint16_t *w = static_cast<uint16_t *>(words.data);
    // Flag and value share one word before the projection, so both move to the same output pixel.
    // Flag 3 with display value 127 gives 3 * 256 + 127 = 895. The INT16 label serves to move
    // two-byte words; the bits are unsigned.
    for (long i = 0; i < s.count(); i++)
        w[i] = uint16_t((flags ? flags[i] << 8 : 0) | bytes[i]);
    int ow = 0, oh = 0;
    return static_cast<uint16_t *>(reproject(words, DFNT_INT16, -1, &ow, &oh));
}

uint16_t *HDF_MODIS_oneplane_createstddoit16b() {
    if (!is_CERESFORMAT()) return HDF_MODIS_oneplane_createstddoitstd16b();
    unsigned char *image = nullptr;
    HDF_CERES_oneplane_createstddoit(0, &image);
    if (!image) return nullptr;
    // The CERES image is taken to have the requested output size. Its words carry no flags, so the
    // high byte is 0.
    const long n = long(TOWOMOD.requestedWidth) * TOWOMOD.requestedHeight;
    uint16_t *words = static_cast<uint16_t *>(std::malloc(size_t(std::max(n, 1L)) * 2));
    if (words)
        for (long i = 0; i < n; i++) words[i] = image[i];
    std::free(image);
    return words;
}

uint16_t *HDF_MODIS_oneplane_createNOREPdoit16b() {
    int32_t index[6];
    Slice s;
    if (!begin_swath_export(index, &s)) return nullptr;
    const ReprojectionState &t = TOWOMOD;
    const unsigned char *flags0 = flag_plane(s);
    // The flags are taken before the corrections, which may read again.
    unsigned char *flags = flags0 ? static_cast<unsigned char *>(copy_of(flags0, size_t(s.count())))
                                  : nullptr;
    correct_slice(s, index, false);
    export_display_values(s);
    // The exports pass false for zoomed: the whole slice is sampled even when the window shows a
    // zoom box.
    const gryvane::SwathSampling g = gryvane::swath_sampling(s.width, s.height, false);
    const int W = t.requestedWidth, H = t.requestedHeight;
    uint8_t *bytes = static_cast<uint8_t *>(gryvane::swath_sample(s.data, 1, s.width, s.height,
                                                                   0, g, W, H));
    // The flags are sampled with the same scales as the bytes, so each flag stays with its pixel;
    // without flags the high byte is 0.
    uint8_t *fl = flags ? static_cast<uint8_t *>(gryvane::swath_sample(flags, 1, s.width,
                                                                        s.height, 0, g, W, H))
                        : nullptr;
    std::free(flags);
    uint16_t *words =
        bytes ? static_cast<uint16_t *>(std::malloc(size_t(W) * size_t(H) * 2)) : nullptr;
    if (words)
        for (long i = 0; i < long(W) * H; i++) words[i] = uint16_t((fl ? fl[i] << 8 : 0) | bytes[i]);
    std::free(bytes);
    std::free(fl);
    return words;
}

namespace {

// The rows of the slice that the finished maps read (as many as the slice has); empty
// when no reading plan was built.
std::vector<uint8_t> mapped_rows() {
    const ReprojectionState &t = TOWOMOD;
    std::vector<uint8_t> rows;
    // An empty result tells the caller to read the whole slice, so a missing plan costs time but
    // no pixels.
    if (!t.plan_first || !t.plan_count || t.dataHeight < 1) return rows;
    rows.assign((size_t)t.dataHeight, 0);
    // Reading plan counts of {0, 4, 2, 0} give {0, 1, 1, 0}: a row is wanted as soon as one output
    // pixel uses it.
    for (int32_t r = 0; r < t.dataHeight; r++) rows[r] = t.plan_count[r] > 0;
    return rows;
}

// A grid reprojected onto a map reads only the rows of its slice that the output reaches:
// the maps first, then those rows (the rest of the slice stays zero and is never sampled;
// the byte-order conversion of the rows read is most of the reading). Null with *tried
// false when this path does not apply.
void *reproject_grid_rows(int32_t index[6], Slice &s, int *ow, int *oh, bool *tried) {
    *tried = false;
    if (!is_a_reprojection() || GEOMETRY.gridParams.code == 77 || paramsTO.code == 30 ||
        gryvane::SLICE_PROJECTOR || is_CERESFORMAT())
        return nullptr;
    const int sds = selected_sds();
    if (sds < 0 || !compute_sizefromindex(index)) return nullptr;
    int32_t sd = SDSTART(HDFFileName, DFACC_READ);
    if (sd == -1) return nullptr;
    int32_t w = 0, h = 0;
    const int sized = get_sdsslicesizebyindex(HDFFileName, HDFFILE.current, sd, sds, &w, &h);
    // This first opening serves the size alone; the values are read after the maps are known.
    SDEND(sd);
    if (!sized || w < 1 || h < 1) return nullptr;
    // A grid's maps need nothing of its file: its rows are read meanwhile, as many as the
    // maps leave time for.
    std::unique_ptr<RowsAhead> ahead;
    if (GEOMETRY.gridParams.code != -1 && gryvane::swath_fast())
        ahead = std::make_unique<RowsAhead>(sd, sds, index);
    // No data and no value type are passed, since this pass builds maps from the size alone. A
    // failure up to here leaves *tried false and the caller takes the ordinary path; after it a
    // failure is final.
    if (!MODISliceProjection(1, 0, nullptr, w, h, 0, nullptr, ow, oh, -1)) return nullptr;
    *tried = true;
    // Maps of another size than the slice resize it whole: read it whole.
    const std::vector<uint8_t> rows =
        TOWOMOD.dataWidth == w && TOWOMOD.dataHeight == h ? mapped_rows() : std::vector<uint8_t>();
    int read = 0;
    if (!rows.empty() && ahead && ahead->started()) {
        read = ahead->take(rows.data(), h, &s.width, &s.height, &s.numberType, &s.valueSize, &s.data);
    } else {
        // The reader ahead is destroyed before the file is opened again for an ordinary read.
        ahead.reset();
        sd = SDSTART(HDFFileName, DFACC_READ);
        if (sd == -1) return nullptr;
        read = !rows.empty() ? get_sdsslicebynorows(sd, sds, index, &s.width, &s.height, &s.numberType,
                                                    &s.valueSize, &s.data, rows.data(), h)
                             : get_sdsslicebyno(sd, sds, index, &s.width, &s.height, &s.numberType,
                                                &s.valueSize, &s.data);
    }
    SDEND(sd);
    if (!read || !s.data || s.valueSize < 1) return nullptr;
    // The corrections may change type and value size, so the second pass takes both from the
    // record after them.
    correct_slice(s, index, true);
    void *out = nullptr;
    if (!MODISliceProjection(0, s.numberType, &s.data, s.width, s.height, s.valueSize, &out, ow,
                             oh, -1))
        return nullptr;
    return out;
}

}  // namespace

void *HDF_MODIS_oneplane_createstddoitstdSDS(int *bytesPerValue, int *numberType) {
    int32_t index[6];
    Slice s;
    int ow = 0, oh = 0;
    bool tried = false;
    // On success s describes the corrected values, which is why the type and size for the caller
    // are read from it afterwards.
    if (void *out = reproject_grid_rows(index, s, &ow, &oh, &tried)) {
        *bytesPerValue = s.valueSize;
        *numberType = s.numberType;
        return out;
    }
    // The maps were built and a later step failed, so the whole-slice path is not tried as well.
    // When tried is false, s is still empty and can be filled below.
    if (tried) return nullptr;
    if (!begin_build(index, &s)) return nullptr;
    correct_slice(s, index, true);
    void *out = reproject(s, s.numberType, -1, &ow, &oh);
    if (!out) return nullptr;
    *bytesPerValue = s.valueSize;
    *numberType = s.numberType;
    return out;
}

void *HDF_MODIS_oneplane_createstdSDSdoit(int *bytesPerValue, int *numberType) {
    *bytesPerValue = 0, *numberType = 0;
    if (!is_CERESFORMAT()) return HDF_MODIS_oneplane_createstddoitstdSDS(bytesPerValue, numberType);
    unsigned char *image = nullptr;
    HDF_CERES_oneplane_createstdSDSdoit(&image, bytesPerValue, numberType);
    return image;
}

void *HDF_MODIS_oneplane_createNOREPSDSdoit(int *bytesPerValue) {
    *bytesPerValue = 0;
    int32_t index[6];
    Slice s;
    if (!begin_swath_export(index, &s)) return nullptr;
    const ReprojectionState &t = TOWOMOD;
    // Corrections run on the slice before sampling, as the hooks work with its own width, height
    // and pixel count.
    correct_slice(s, index, true);
    const gryvane::SwathSampling g = gryvane::swath_sampling(s.width, s.height, false);
    void *out = gryvane::swath_sample(s.data, s.valueSize, s.width, s.height, 0, g,
                                      t.requestedWidth, t.requestedHeight);
    // The size is reported together with a plane, so a failure leaves the 0 set at the start;
    // after calibration it is 4.
    if (out) *bytesPerValue = s.valueSize;
    return out;
}
