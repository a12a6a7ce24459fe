// Calibration and corrections applied to a slice on its way out. Each transform copies the
// slice into floats by value, works on the copy and hands back a new buffer.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/numeric.h"
#include "export/export.h"
#include "hdf/calibration.h"
#include "imageview/pixel_filter.h"
#include "modis/l1b.h"
#include "modis/modis.h"

namespace {

// Converts element by element. A float holds whole numbers exactly only up to 16777216, so larger
// 32-bit integers can lose their low digits: 16777217 becomes 16777216.
template <typename T>
void widen(const void *in, float *out, size_t count) {
    const T *v = static_cast<const T *>(in);
    for (size_t i = 0; i < count; i++) out[i] = static_cast<float>(v[i]);
}

// A double result as a float: out-of-range values become infinities, as IEEE does, but
// without relying on an undefined conversion.
float to_float(double v) {
    // NaN is answered first because both range tests below are false for it.
    if (std::isnan(v)) return NAN;
    if (v > FLT_MAX) return HUGE_VALF;
    if (v < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(v);
}

// A new float copy of `count` values of an HDF number type; other types give zeros.
float *float_copy(const void *in, int32_t numberType, size_t count) {
    // The upper limit keeps count * sizeof(float) from wrapping round. A count of zero also gives
    // null, which the callers treat as a failure.
    if (count == 0 || count > SIZE_MAX / sizeof(float)) return nullptr;
    float *out = static_cast<float *>(std::calloc(count, sizeof(float)));
    // A null input is not a failure here: it yields the zero-filled buffer.
    if (!out || !in) return out;
    switch (numberType) {
        case 5: widen<float>(in, out, count); break;
        case 6: {
            const double *v = static_cast<const double *>(in);
            for (size_t i = 0; i < count; i++) out[i] = to_float(v[i]);
            break;
        }
        case 20: widen<int8_t>(in, out, count); break;
        case 21: widen<uint8_t>(in, out, count); break;
        case 22: widen<int16_t>(in, out, count); break;
        case 23: widen<uint16_t>(in, out, count); break;
        case 24: widen<int32_t>(in, out, count); break;
        case 25: widen<uint32_t>(in, out, count); break;
        default: break;
    }
    return out;
}

// Cell of the correction grid for pixel (row, column): the ratios are taken first, in
// single precision, and the cell is kept inside the grid.
struct GridCells {
    // Pixels per grid cell along each axis. With 1000 image rows over 400 grid rows rowRatio is
    // 2.5, so pixel row 500 falls in grid row 200.
    float rowRatio, columnRatio;
    int gridWidth, gridHeight;
    GridCells(int width, int height, int aw, int ah)
        : rowRatio(float(height) / float(ah)), columnRatio(float(width) / float(aw)),
          gridWidth(aw), gridHeight(ah) {}
    size_t cell(int row, int column) const {
        int r = gryvane::float_to_int<int>(float(row) / rowRatio);
        int c = gryvane::float_to_int<int>(float(column) / columnRatio);
        r = r < 0 ? 0 : r >= gridHeight ? gridHeight - 1 : r;
        c = c < 0 ? 0 : c >= gridWidth ? gridWidth - 1 : c;
        return size_t(r) * size_t(gridWidth) + size_t(c);
    }
};

// The coefficients of the scaling equation in use; no scales: the identity.
const float *equation_scales(const CalibrationState &c, const float **offsets) {
    *offsets = nullptr;
    // Modes 1 and 4 to 7 share one pair of tables and differ only in the formula calib_image
    // applies. A null table has the same effect as an unknown mode: no scaling.
    switch (c.mode) {
        case 2: *offsets = c.reflectance_offsets; return c.reflectance_scales;
        case 3: *offsets = c.radiance_offsets; return c.radiance_scales;
        case 1: case 4: case 5: case 6: case 7: *offsets = c.offsets; return c.scales;
        default: return nullptr;
    }
}

// Both corrections start with this test. The positive sizes keep the GridCells ratios finite and
// non-zero, and the atmospheric correction too stays off until the solar zenith grid exists.
bool has_grid(int width, int height) {
    return ATMCOR.solarZenith && ATMCOR.ATMW > 0 && ATMCOR.ATMH > 0 && width > 0 && height > 0;
}

}  // namespace

// Swaps the caller's buffer for a float copy. The old buffer is released only once the copy
// exists, so on false the caller still owns the original data unchanged. The buffer must come from
// the malloc family, since it is freed here.
bool gryvane::slice_to_float(void **buffer, int32_t numberType, size_t count) {
    float *copy = float_copy(*buffer, numberType, count);
    if (!copy) return false;
    std::free(*buffer);
    *buffer = copy;
    return true;
}

// Scales the slice, then optionally turns it into temperatures. The buffer becomes float even when
// no equation applies, and numberType is passed by value, so the caller has to treat the data as
// type 5 itself after a successful conversion.
void calib_image(int count, void **buffer, int32_t numberType, int layer) {
    if (!buffer || !*buffer || count <= 0) return;
    if (!gryvane::slice_to_float(buffer, numberType, size_t(count))) return;
    float *v = static_cast<float *>(*buffer);
    const CalibrationState &c = CALIBR;
    // An unknown layer falls back to the first one, so the table lookups below do not run past
    // layer_count.
    if (layer < 0 || layer >= c.layer_count) layer = 0;
    const float background = PIXELFILTER.background_value;
    const bool hasFill = c.fill_values != nullptr;
    const float fill = hasFill ? c.fill_values[layer] : 0.0f;
    // Background and fill pixels are markers, not measurements, so every pass leaves them as they
    // are.
    auto kept = [&](float x) { return x == background || (hasFill && x == fill); };

    const float *offsets = nullptr;
    const float *scales = equation_scales(c, &offsets);
    if (scales) {
        const double scale = scales[layer];
        const double offset = offsets ? offsets[layer] : 0.0;
        // A zero scale counts as 1 where it would divide (mode 6) or wipe out the pixel (modes 1
        // to 3). Modes 4, 5 and 7 use the stored scale, zero included.
        const double nonZero = scale == 0 ? 1.0 : scale;
        for (int i = 0; i < count; i++) {
            if (kept(v[i])) continue;
            const double x = v[i];
            double y = x;
            switch (c.mode) {
                // With offset 100 and scale 0.01, a stored 1100 becomes 10.
                case 1: y = (x - offset) * nonZero; break;
                // With scale 0.02 and offset 50, a stored 1000 becomes 20 - 1 = 19. A zero scale
                // drops the offset term and returns x itself.
                case 2: case 3: y = nonZero * x - scale * offset; break;
                case 4: y = scale * x + offset; break;
                // The scaled value is a base-10 logarithm: scale 0.001 and offset -1 turn 1000
                // into 10^0 = 1.
                case 5: y = std::pow(10.0, scale * x + offset); break;
                // Here the scale divides: 200 with scale 100 and offset 5 gives 7.
                case 6: y = x / nonZero + offset; break;
                case 7: y = scale * x; break;
                default: break;
            }
            v[i] = to_float(y);
        }
    }

    // The temperature step reads the output of the scaling above, so the order matters. Celsius
    // alone still goes through the kelvin conversion first and then subtracts 273.15, taking 300
    // to 26.85.
    const bool kelvin = MISC_OPTIONS.temperatureKelvin != 0;
    const bool celsius = MISC_OPTIONS.temperatureCelsius != 0;
    if (!kelvin && !celsius) return;
    for (int i = 0; i < count; i++)
        if (!kept(v[i])) v[i] = brightness_temperature2(layer, v[i]);
    if (celsius)
        for (int i = 0; i < count; i++)
            if (!kept(v[i])) v[i] = gryvane::as_float(double(v[i]) - 273.15);
}

// Tests the same conditions under which calib_image changes values: an equation with a scale
// table, or a temperature option. It reads CALIBR as it stands, so the answer depends on the state
// in force at the call.
bool export_values_calibrated() {
    const float *offsets = nullptr;
    return export_calibration_on() &&
           (equation_scales(CALIBR, &offsets) || MISC_OPTIONS.temperatureKelvin ||
            MISC_OPTIONS.temperatureCelsius);
}

// Divides each pixel by its cell of the solar zenith grid: 0.3 over a cell of 0.5 gives 0.6. On an
// early return both buffer and type are untouched; otherwise the type becomes 5 to match the new
// float data.
void solar_zenith_angle_correction(int width, int height, void **buffer, int32_t *numberType) {
    if (!buffer || !*buffer || !numberType || !has_grid(width, height)) return;
    const size_t count = size_t(width) * size_t(height);
    if (!gryvane::slice_to_float(buffer, *numberType, count)) return;
    *numberType = 5;
    float *v = static_cast<float *>(*buffer);
    const float background = PIXELFILTER.background_value;
    const GridCells grid(width, height, ATMCOR.ATMW, ATMCOR.ATMH);
    for (int r = 0; r < height; r++)
        for (int col = 0; col < width; col++) {
            float &x = v[size_t(r) * size_t(width) + size_t(col)];
            if (x != background) x = to_float(double(x) / ATMCOR.solarZenith[grid.cell(r, col)]);
        }
}

// Turns stored counts into corrected reflectance times 10000, held as 16-bit integers (type 22).
// Colours are 1 red, 2 green and 3 blue, and corrections holds two consecutive terms for each of
// them.
void ATM_direct_correction(int width, int height, void **buffer, int32_t *numberType,
                           int colour) {
    if (!buffer || !*buffer || !numberType || !has_grid(width, height)) return;
    if (colour < 1 || colour > 3) return;
    const int type = ATMCOR.productType;
    if (type < 0 || type > 2) return;
    // Without stored terms for the colour there is nothing to correct with.
    if (!ATMCOR.onDisk &&
        (!ATMCOR.corrections[2 * (colour - 1)] || !ATMCOR.corrections[2 * (colour - 1) + 1]))
        return;
    const ChannelBand &band =
        colour == 1 ? RedData[type] : colour == 2 ? GreenData[type] : BlueData[type];
    float *divisor = nullptr, *subtrahend = nullptr;
    // The two term arrays belong to this function after the call and are freed at the end.
    get_atmcorfile(colour, &divisor, &subtrahend);
    const size_t count = size_t(width) * size_t(height);
    // Each allocation depends on the one before, so a failure anywhere leaves out null and the
    // caller's buffer and type unchanged.
    float *v = divisor && subtrahend ? float_copy(*buffer, *numberType, count) : nullptr;
    int16_t *out = v ? static_cast<int16_t *>(std::malloc(count * sizeof(int16_t))) : nullptr;
    if (out) {
        const float background = PIXELFILTER.background_value;
        const GridCells grid(width, height, ATMCOR.ATMW, ATMCOR.ATMH);
        for (int r = 0; r < height; r++)
            for (int col = 0; col < width; col++) {
                const size_t i = size_t(r) * size_t(width) + size_t(col);
                float x = v[i];
                if (x != background) {
                    const size_t k = grid.cell(r, col);
                    // With offset 100 and scale 0.0005, a count of 1100 is 0.5. A divisor of 0.8
                    // and a subtrahend of 0.025 then give 0.6, stored as 6000.
                    const double reflectance = (double(x) - band.offset) * band.scale;
                    float y = to_float((reflectance / divisor[k] - subtrahend[k]) * 10000.0);
                    // NaN would slip through both limits of the clamp below and reach the integer
                    // conversion.
                    if (std::isnan(y)) y = 0;
                    // The limits stay inside the int16_t range of -32768 to 32767.
                    x = y > 32700.0f ? 32700.0f : y < -32700.0f ? -32700.0f : y;
                }
                out[i] = gryvane::float_to_int<int16_t>(x);
            }
        std::free(*buffer);
        *buffer = out;
        *numberType = 22;
    }
    // Reached on success and failure alike; free accepts the null pointers of a failed step.
    std::free(v);
    std::free(divisor);
    std::free(subtrahend);
}

// Returns the index of the first dimension that is neither width nor height. For rank 3 with
// height 1 and width 2 that is indices[0]; a plain two-dimensional set gives 0. At most six
// dimensions are looked at.
int get_pseudo_slice(const int32_t *indices, int widthDim, int heightDim, int rank) {
    if (!indices) return 0;
    for (int d = 0; d < rank && d < 6; d++)
        if (d != widthDim && d != heightDim) return indices[d];
    return 0;
}
