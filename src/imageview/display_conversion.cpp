// Conversion of data values to 8-bit display values through one linear or logarithmic
// mapping, with a given or automatic range.
#include "imageview/conversion.h"
#include "imageview/pixel_filter.h"

#include "app/numeric.h"
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "imageview/modis_window_records.h"

// Turns count values into display bytes with a gain and an offset held in EXP_COE. A converter
// settles the range in CONVERT, has compute_expand_coef derive the coefficients from it, then runs
// ByteMapper over the buffer. conv_gener does this tile by tile, using the indices in SUBSET to
// cut the buffer into blocks, while conv_gener3 gives the whole buffer one range. CONVERT and
// EXP_COE are shared by these steps, so the range must be set before each conversion and read back
// before the next.
double EXP_COE[4] = {0.0, 0.0, 1.0, 1.0};
TileSubset SUBSET = {nullptr, nullptr};

namespace {

// Gain and offset of one range; log ranges map natural logarithms.
void range_coefficients(double min, double max, bool log_scale, double *gain, double *offset) {
    // Avoids a division by zero: the value is only shifted, so with both ends at 7 a value of 9
    // maps to 2.
    if (max == min) {
        *gain = 1.0;
        *offset = min;
        return;
    }
    // For the range 100 to 610 the gain is 0.5, and a value of 300 maps to 100.
    if (!log_scale) {
        // A range beyond the largest double keeps its gain at half scale.
        *gain = std::isfinite(max - min) ? 255.0 / (max - min) : 127.5 / (max * 0.5 - min * 0.5);
        *offset = min;
        return;
    }
    // An end at or below zero has no logarithm and counts as 0, the same as log_or_zero does for
    // values. For 1 to 1000 the gain is about 36.9, which puts 100 at about 170.
    const double lmin = min > 0 ? std::log(min) : 0.0;
    const double lmax = max > 0 ? std::log(max) : 0.0;
    *gain = (lmax == lmin) ? 1.0 : 255.0 / (lmax - lmin);
    *offset = lmin;
}

// Zero, negative values and NaN all give 0, since NaN fails the comparison too.
inline double log_or_zero(double x) { return x > 0 ? std::log(x) : 0.0; }

// Maps value i of the buffer being converted to a display byte.
struct ByteMapper {
    // The three switches are read once, when the mapper is built, and hold for the whole buffer;
    // EXP_COE is read anew for each value.
    bool enhance = IS_PIXELFILTER_ENHANCE() != 0;
    bool log_main = MISC_OPTIONS.log_scaling == 1;
    bool log_enhance = PIXELFILTER.enhance_log == 1;

    uint8_t operator()(double x, long i) const {
        double y;
        // Position i, not the value, decides which mapping applies: where check_mask04 gives 0 the
        // enhancement pair is used, elsewhere the main pair.
        if (enhance && check_mask04(i) == 0)
            y = EXP_COE[3] * ((log_enhance ? log_or_zero(x) : x) - EXP_COE[1]);
        else
            y = EXP_COE[2] * ((log_main ? log_or_zero(x) : x) - EXP_COE[0]);
        // Clamped before the narrowing, so 300 shows as 255 and -5 as 0 instead of wrapping round.
        if (y < 0) y = 0;
        if (y > 255) y = 255;
        return gryvane::float_to_int<uint8_t>(y);  // NaN shows as 0
    }
};

// For types wider than a byte: settles the range, maps into a fresh byte buffer and puts that in
// place of the caller's. *buffer must come from malloc or calloc, since it is freed here.
template <typename T>
void convert_to_new_buffer(void **buffer, long count, int code) {
    if (CONVERT.min == CONVERT.max) {
        double lo, hi;
        anal_hist_siz(code, count, *buffer, &lo, &hi);
        CONVERT.min = lo;
        CONVERT.max = hi;
    }
    compute_expand_coef(CONVERT.min, CONVERT.max);
    // Asks for at least one byte, because malloc(0) may return null and would look like a failure.
    uint8_t *out = static_cast<uint8_t *>(std::malloc(count > 0 ? count : 1));
    if (!out) return;
    const T *in = static_cast<const T *>(*buffer);
    const ByteMapper map;
    for (long i = 0; i < count; ++i) out[i] = map(static_cast<double>(in[i]), i);
    std::free(*buffer);
    *buffer = out;
}

// For one-byte types the output fits over the input. The automatic range is the plain minimum and
// maximum of the unmasked values, without a histogram.
template <typename T>
void convert_bytes_in_place(void **buffer, long count, double start_min, double start_max) {
    T *v = static_cast<T *>(*buffer);
    if (CONVERT.min == CONVERT.max) {
        double lo = start_min, hi = start_max;
        for (long i = 0; i < count; ++i) {
            const double x = v[i];
            if (!is_not_mask(x)) continue;
            if (x < lo) lo = x;
            if (x > hi) hi = x;
        }
        CONVERT.min = lo;
        CONVERT.max = hi;
    }
    // Catches a buffer with no unmasked value, where a start of 255 and 0 stays inverted, as well
    // as a constant one: all 9 gives 9 to 9, replaced by 0 to 255.
    if (!(CONVERT.max > CONVERT.min)) {
        CONVERT.min = 0.0;
        CONVERT.max = 255.0;
    }
    compute_expand_coef(CONVERT.min, CONVERT.max);
    const ByteMapper map;
    uint8_t *out = reinterpret_cast<uint8_t *>(v);
    // Element i is read before byte i is written over it, and it is read as T, so int8_t values
    // keep their sign.
    for (long i = 0; i < count; ++i) out[i] = map(static_cast<double>(v[i]), i);
}

using Converter = void (*)(void **, long);

Converter converter_of(int code) {
    switch (code) {
    case CONV_INT8: return conv_8bits_sig;
    case CONV_UINT8: return conv_8bits;
    case CONV_UINT16: return conv_16bits;
    case CONV_INT16: return conv_16bits_sig;
    case CONV_INT32: return conv_int;
    case CONV_FLOAT32: return conv_float;
    case CONV_UINT32: return conv_uint;
    case CONV_FLOAT64: return conv_double;
    default: return nullptr;
    }
}

// Bytes per value, needed to cut blocks out of an untyped buffer. The default stands for the
// 32-bit codes; conv_gener has already turned away unknown ones.
int value_size(int code) {
    switch (code) {
    case CONV_INT8: case CONV_UINT8: return 1;
    case CONV_UINT16: case CONV_INT16: return 2;
    case CONV_FLOAT64: return 8;
    default: return 4;
    }
}

// Smallest and largest tile index of n entries, -1 ignored.
void tile_span(const int32_t *index, int n, int *first, int *last) {
    *first = 9999;
    *last = 0;
    // Leaves first at 9999 and last at 0, as does an index of nothing but -1; conv_gener reads
    // first >= last as nothing to split in that direction.
    if (!index) return;
    for (int i = 0; i < n; ++i) {
        if (index[i] < 0) continue;
        if (index[i] < *first) *first = index[i];
        if (index[i] > *last) *last = index[i];
    }
}

// First and last position of n entries that carry tile t; false when none does.
bool carried_by(const int32_t *index, int n, int t, int *first, int *last) {
    *first = -1;
    // Sampling runs in rising source order, so the entries of one tile are adjacent and the two
    // ends describe them all. In -1, 0, 0, 1, 1 tile 1 spans positions 3 to 4.
    for (int i = 0; i < n; ++i) {
        if (index[i] != t) continue;
        if (*first < 0) *first = i;
        *last = i;
    }
    return *first >= 0;
}

// Whether a block holds a value that is data: finite and no mask value. A fill-only or empty
// tile of a mosaic has none, and its fallback range is no range of the values shown.
template <typename T>
bool any_data(const void *block, long n) {
    const T *v = static_cast<const T *>(block);
    for (long i = 0; i < n; ++i) {
        const double x = static_cast<double>(v[i]);
        if (std::isfinite(x) && is_not_mask(x)) return true;
    }
    return false;
}

bool block_has_data(const void *block, long n, int code) {
    switch (code) {
    case CONV_INT8: return any_data<int8_t>(block, n);
    case CONV_UINT8: return any_data<uint8_t>(block, n);
    case CONV_UINT16: return any_data<uint16_t>(block, n);
    case CONV_INT16: return any_data<int16_t>(block, n);
    case CONV_INT32: return any_data<int32_t>(block, n);
    case CONV_FLOAT32: return any_data<float>(block, n);
    case CONV_UINT32: return any_data<uint32_t>(block, n);
    case CONV_FLOAT64: return any_data<double>(block, n);
    default: return false;
    }
}

// Needed before every conversion, because the converter leaves the range it used in CONVERT and
// the next tile would inherit it. Equal zeros ask for an automatic range.
void set_block_range(bool automatic) {
    CONVERT.min = automatic ? 0.0 : CONVERT.user_min;
    CONVERT.max = automatic ? 0.0 : CONVERT.user_max;
}

}  // namespace

void compute_expand_coef(double min, double max) {
    // Only the main pair depends on the arguments; the enhancement pair comes from PIXELFILTER's
    // own range and log switch.
    range_coefficients(min, max, MISC_OPTIONS.log_scaling == 1, &EXP_COE[2], &EXP_COE[0]);
    range_coefficients(PIXELFILTER.enhance_min, PIXELFILTER.enhance_max,
                       PIXELFILTER.enhance_log == 1, &EXP_COE[3], &EXP_COE[1]);
}

// The starts lie at the opposite ends of the type, so the first values met pull them into place.
void conv_8bits_sig(void **buffer, long count) { convert_bytes_in_place<int8_t>(buffer, count, 128, -127); }
void conv_8bits(void **buffer, long count) { convert_bytes_in_place<uint8_t>(buffer, count, 255, 0); }
void conv_16bits(void **buffer, long count) { convert_to_new_buffer<uint16_t>(buffer, count, CONV_UINT16); }
void conv_16bits_sig(void **buffer, long count) { convert_to_new_buffer<int16_t>(buffer, count, CONV_INT16); }
void conv_int(void **buffer, long count) { convert_to_new_buffer<int32_t>(buffer, count, CONV_INT32); }
void conv_float(void **buffer, long count) { convert_to_new_buffer<float>(buffer, count, CONV_FLOAT32); }
void conv_uint(void **buffer, long count) { convert_to_new_buffer<uint32_t>(buffer, count, CONV_UINT32); }
void conv_double(void **buffer, long count) { convert_to_new_buffer<double>(buffer, count, CONV_FLOAT64); }

// Cuts the sampled buffer into the tiles it shows, converts each block by itself and puts the
// bytes together in a new buffer. An unknown code or empty size leaves the buffer untouched.
void conv_gener(void **buffer, int code, int width, int height) {
    const Converter convert = converter_of(code);
    if (!convert || !buffer || !*buffer || width <= 0 || height <= 0) return;
    const bool automatic = CONVERT.user_min == CONVERT.user_max;
    int col_first, col_last, row_first, row_last;
    tile_span(SUBSET.columns, width, &col_first, &col_last);
    tile_span(SUBSET.rows, height, &row_first, &row_last);

    // One tile, or nothing sampled at all: the whole buffer with one range.
    if (col_first >= col_last && row_first >= row_last) {
        set_block_range(automatic);
        convert(buffer, static_cast<long>(width) * height);
        return;
    }

    const size_t size = value_size(code);
    const size_t cells = static_cast<size_t>(width) * height;
    // Zeroed because cells that belong to no tile, being outside the image, are never written
    // below.
    uint8_t *out = static_cast<uint8_t *>(std::calloc(cells, 1));
    if (!out) return;
    const uint8_t *in = static_cast<const uint8_t *>(*buffer);
    // The mosaic's range is the union of the ranges of the tiles that hold data.
    double low = 0.0, high = 0.0;
    bool have_low = false, have_high = false;
    for (int ty = row_first; ty <= row_last; ++ty) {
        int r0, r1;
        // A strongly reduced view can step right over a tile, which then has no entry in the
        // index.
        if (!carried_by(SUBSET.rows, height, ty, &r0, &r1)) continue;
        for (int tx = col_first; tx <= col_last; ++tx) {
            int c0, c1;
            if (!carried_by(SUBSET.columns, width, tx, &c0, &c1)) continue;
            // Both ends are included: columns 3 to 7 make a block 5 wide.
            const int bw = c1 - c0 + 1, bh = r1 - r0 + 1;
            void *block = std::malloc(static_cast<size_t>(bw) * bh * size);
            if (!block) continue;
            for (int r = 0; r < bh; ++r)
                std::memcpy(static_cast<uint8_t *>(block) + static_cast<size_t>(r) * bw * size,
                            in + (static_cast<size_t>(r0 + r) * width + c0) * size, bw * size);
            // Has to be asked before the conversion, which replaces the counts in the block with
            // display bytes.
            const bool data = automatic && block_has_data(block, static_cast<long>(bw) * bh, code);
            set_block_range(automatic);
            // Passed by address, since the converters for wider types free the block and store
            // another pointer.
            convert(&block, static_cast<long>(bw) * bh);
            if (data) {
                const double lo = CONVERT.min, hi = CONVERT.max;
                // Each end is checked separately, so a tile whose low end is unusable can still
                // raise the high end.
                if (std::isfinite(lo) && is_not_mask(lo) && (!have_low || lo < low)) {
                    low = lo;
                    have_low = true;
                }
                if (std::isfinite(hi) && is_not_mask(hi) && (!have_high || hi > high)) {
                    high = hi;
                    have_high = true;
                }
            }
            // The block now holds one byte per value, so the value size no longer enters the
            // offsets.
            for (int r = 0; r < bh; ++r)
                std::memcpy(out + static_cast<size_t>(r0 + r) * width + c0,
                            static_cast<uint8_t *>(block) + static_cast<size_t>(r) * bw, bw);
            std::free(block);
        }
    }
    std::free(*buffer);
    *buffer = out;
    // CONVERT still holds the last tile's range here. When no tile had data, both ends become 0.
    if (automatic) {
        CONVERT.min = low;
        CONVERT.max = high;
    }
}

void conv_gener3(void **buffer, int code, int width, int height, double *low, double *high) {
    const Converter convert = converter_of(code);
    if (!convert || !buffer || !*buffer) return;
    // The converters take and return their range through CONVERT, so the window's own range is set
    // aside and put back afterwards. EXP_COE keeps the coefficients of this call.
    const double saved_min = CONVERT.min, saved_max = CONVERT.max;
    CONVERT.min = *low;
    CONVERT.max = *high;
    CONVERT.masks_done = 1;
    convert(buffer, static_cast<long>(width) * height);
    *low = CONVERT.min;
    *high = CONVERT.max;
    CONVERT.min = saved_min;
    CONVERT.max = saved_max;
}
