// A calibration record built for a test: per-layer arrays allocated as the readers do, so
// that the record is released the normal way afterwards.
#pragma once

#include <cstdlib>
#include <vector>

#include "hdf/calibration.h"

namespace export_test {

inline float *calib_floats(const std::vector<float> &v) {
    if (v.empty()) return nullptr;
    float *a = gryvane::layer_array(int(v.size()), 0.0f);
    for (size_t i = 0; i < v.size(); i++) a[i] = v[i];
    return a;
}

struct CalibrationBuilder {
    int layers = 1;
    int mode = 0;
    int type = 0;
    std::vector<float> scales, offsets, reflectanceScales, reflectanceOffsets, radianceScales,
        radianceOffsets, fills;
    bool none = false;

    void install() const {
        gryvane::clear_calibration_record();
        CalibrationState &c = CALIBR;
        c.layer_count = layers;
        c.mode = mode;
        c.apply = mode != 0;
        c.attribute_type = type;
        c.no_coefficients = none ? 1 : 0;
        c.scales = calib_floats(scales);
        c.offsets = calib_floats(offsets);
        c.reflectance_scales = calib_floats(reflectanceScales);
        c.reflectance_offsets = calib_floats(reflectanceOffsets);
        c.radiance_scales = calib_floats(radianceScales);
        c.radiance_offsets = calib_floats(radianceOffsets);
        c.fill_values = calib_floats(fills);
    }
};

}  // namespace export_test
