// Calibration of whole AIRS slices into floats, for the one-plane builders and the exports.
#include "airs/airs.h"

#include <cmath>
#include <cstdlib>

#include "hdf/calibration.h"
#include "hdf/number_types.h"
#include "hdf/read_memory.h"
#include "modis/modis.h"

namespace {

// Coefficient `layer` of a per-layer array, when the record holds one.
template <typename T>
bool coefficient(const T *values, int layer, double *out) {
    if (!values || layer < 0 || layer >= CALIBR.layer_count) return false;
    *out = double(values[layer]);
    return true;
}

// The equation of the record's mode at `layer`: y = a x + b, or (x - b) a in mode 1,
// or 10^(a x + b) in mode 5.
struct Equation {
    int mode = 0;
    double a = 1.0, b = 0.0;
    double apply(double x) const {
        switch (mode) {
        case 1: return (x - b) * a;
        case 5: return std::pow(10.0, a * x + b);
        default: return a * x + b;
        }
    }
};

Equation equation_of(int layer) {
    Equation e;
    e.mode = CALIBR.mode;
    double slope = 0.0, intercept = 0.0, scale = 0.0, offset = 0.0;
    const bool line = coefficient(CALIBR.slopes, layer, &slope) &&
                      coefficient(CALIBR.intercepts, layer, &intercept);
    switch (e.mode) {
    case 1:
        if (line) e.a = slope == 0.0 ? 1.0 : slope, e.b = intercept;
        break;
    case 2:
    case 3: {
        const float *scales = e.mode == 2 ? CALIBR.reflectance_scales : CALIBR.radiance_scales;
        const float *offsets = e.mode == 2 ? CALIBR.reflectance_offsets : CALIBR.radiance_offsets;
        if (coefficient(scales, layer, &scale) && coefficient(offsets, layer, &offset)) {
            e.a = scale == 0.0 ? 1.0 : scale;
            e.b = -(scale * offset);
        }
        break;
    }
    case 4:
    case 5:
        if (line) e.a = slope, e.b = intercept;
        break;
    case 6:
        if (line) e.a = 1.0 / slope, e.b = intercept;
        break;
    case 7:
        if (line) e.a = slope, e.b = 0.0;
        break;
    default:
        break;
    }
    return e;
}

}  // namespace

void airs_calib_image(int count, void **buffer, int numberType, int layer) {
    if (!buffer || count < 1) return;
    const size_t bytes = hdf_memory::checked_size(size_t(count), sizeof(float));
    auto *out = static_cast<float *>(hdf_memory::allocate_buffer(bytes));
    if (!out) return;
    // A channel outside the record's layers calibrates with layer 0; without any per-layer
    // coefficients the channel still names its own wavenumber.
    int channel = layer < 0 ? 0 : layer;
    if (layer < 0 || (CALIBR.layer_count > 0 && layer >= CALIBR.layer_count)) {
        layer = 0;
        channel = 0;
    }
    const Equation e = equation_of(layer);
    const bool drawn = *buffer && hdf_nt::is_drawn_type(numberType);
    const bool kelvin = MISC_OPTIONS.temperatureKelvin || MISC_OPTIONS.temperatureCelsius;
    const gryvane::AirsPlanckChannel planck = gryvane::airs_planck_channel(airs_wavenumber(channel));
    for (int i = 0; i < count; ++i) {
        double v = drawn ? hdf_nt::stored_value(*buffer, i, numberType) : 0.0;
        if (v != 0.0) v = e.apply(v);
        float f = float(v);
        if (kelvin) {
            f = gryvane::airs_planck_temperature(planck, f);
            if (MISC_OPTIONS.temperatureCelsius && f != 0.0f) f = float(double(f) - 273.15);
        }
        out[i] = f;
    }
    std::free(*buffer);
    *buffer = out;
}
