// Readers of the values of the slice shown in the generic image window.
#include "imageview/typed_buffers.h"

#include "app/numeric.h"
#include "hdf/hdf.h"
#include "hdf/number_types.h"

namespace {

// Reads pixels of the slice in IMAGE as doubles and calibrates them when DO_CALIBRATION() asks for
// it. A position outside the slice, or a slice without data, gives 0 instead of a read. The
// single-pixel reader keeps double precision, while the block reader rounds each element to float
// first and leaves the fill value uncalibrated.
bool inside_image(long row, long col) {
    return IMAGE.data && row >= 0 && col >= 0 && row < IMAGE.height && col < IMAGE.width;
}

}  // namespace

double get_image_value(int type, int row, int col) {
    if (!inside_image(row, col)) return 0.0;
    const double v = get_DATA_value(IMAGE.data, static_cast<long>(row) * IMAGE.width + col, type);
    if (!DO_CALIBRATION()) return v;
    return apply_calibration_simple(PlaneNB(row, col), v);
}

void image_read_values_and_calib(int x0, int y0, int w, int h, double *values, uint32_t *raw) {
    const int type = IMAGE.numberType;
    const bool calibrate = DO_CALIBRATION() != 0;
    const float fill = CALIBR.fill_values ? CALIBR.fill_values[0] : -8421.0f;
    long k = 0;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c, ++k) {
            const long row = static_cast<long>(y0) + r, col = static_cast<long>(x0) + c;
            if (!inside_image(row, col)) {
                values[k] = 0.0;
                if (type == hdf_nt::UINT32 && raw) raw[k] = 0;
                continue;
            }
            const long i = row * IMAGE.width + col;
            values[k] = static_cast<float>(get_DATA_value(IMAGE.data, i, type));
            if (type == hdf_nt::UINT32 && raw) raw[k] = static_cast<const uint32_t *>(IMAGE.data)[i];
            if (!calibrate) continue;
            const int layer = PlaneNB(static_cast<int32_t>(row), static_cast<int32_t>(col));
            // The value already went through float, so it can equal the float fill exactly; a fill
            // pixel keeps its stored number.
            if (static_cast<float>(values[k]) != fill)
                values[k] = apply_calibration_simple(layer, values[k]);
            // Calibrated from the exact integer, not from values[k]: a float has 24 significant
            // bits, so 16777217 would arrive as 16777216.
            if (type == hdf_nt::UINT32 && raw && static_cast<float>(raw[k]) != fill)
                raw[k] = gryvane::float_to_int<uint32_t>(apply_calibration_simple(layer, raw[k]));
        }
    }
}
