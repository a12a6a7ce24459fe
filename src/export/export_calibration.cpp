// Calibration and corrections applied to a slice on its way out.
#include "export/export.h"

// Stand-ins: the buffer and its type are left as they are.
void calib_image(int, void **, int32_t, int) {}
void solar_zenith_angle_correction(int, int, void **, int32_t *) {}
void ATM_direct_correction(int, int, void **, int32_t *, int) {}

int get_pseudo_slice(const int32_t *indices, int widthDim, int heightDim, int rank) {
    if (!indices) return 0;
    for (int d = 0; d < rank; d++)
        if (d != widthDim && d != heightDim) return indices[d];
    return 0;
}
