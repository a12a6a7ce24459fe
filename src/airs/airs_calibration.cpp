// Calibration of AIRS slices on their way out.
#include <cstdlib>

#include "airs/airs.h"
#include "imageview/typed_buffers.h"

// Stand-in: the values become floats as stored, whatever the calibration mode.
void airs_calib_image(int count, void **buffer, int numberType, int) {
    if (!buffer || !*buffer || count < 1) return;
    float *out = static_cast<float *>(std::malloc(size_t(count) * sizeof(float)));
    if (!out) return;
    for (long i = 0; i < count; i++) out[i] = float(get_DATA_value(*buffer, i, numberType));
    std::free(*buffer);
    *buffer = out;
}
