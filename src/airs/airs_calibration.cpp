// Calibration of AIRS slices on their way out.
#include "airs/airs.h"
#include "export/export.h"

// Stand-in: the values become floats as stored, whatever the calibration mode.
void airs_calib_image(int count, void **buffer, int numberType, int) {
    if (buffer && *buffer && count > 0)
        gryvane::slice_to_float(buffer, numberType, size_t(count));
}
