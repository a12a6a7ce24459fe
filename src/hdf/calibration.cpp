// Calibration record and the conversion of single values between raw and calibrated form.
#include "hdf/hdf.h"

#include "content/content.h"

#include <cmath>

CalibrationState CALIBR = {0, 0, 1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
float HDFUNDEF = 3.4028235e38f;

namespace {

// Stand-in: the current layer is layer 0 until the slice selection exists.
int current_layer() { return 0; }

double comp_val(int layer, double x) {
    if (!CALIBR.slopes || layer < 0 || layer > CALIBR.layer_count) return x;
    const double a = CALIBR.slopes[layer], b = CALIBR.intercepts[layer];
    switch (CALIBR.mode) {
    case 1: return a * (x - b);
    case 5: return std::pow(10.0, a * x + b);
    default: return a * x + b;
    }
}

double comp_inversval(int layer, double y) {
    if (!CALIBR.slopes || layer < 0 || layer > CALIBR.layer_count) return y;
    const double a = CALIBR.slopes[layer], b = CALIBR.intercepts[layer];
    switch (CALIBR.mode) {
    case 1: return y / a + b;
    case 5: return (std::log10(y) - b) / a;
    default: return (y - b) / a;
    }
}

}  // namespace

// Stand-in: slope and intercept per layer from CALIBR's arrays, no AIRS path.
double apply_calibration_simple(int layer, double x) {
    if (!DO_CALIBRATION()) return x;
    return comp_val(layer < 0 ? 0 : layer, x);
}

double apply_calibration2(double x) {
    if (!DO_CALIBRATION()) return x;
    return comp_val(current_layer(), x);
}

double apply_calibration_invers2(double y) {
    if (!DO_CALIBRATION()) return y;
    return comp_inversval(current_layer(), y);
}

// Scale 1 and offset 0: no attribute is read.
void fast_extract_calibration(int32_t, float *scale, float *offset) {
    *scale = 1.0f;
    *offset = 0.0f;
}
