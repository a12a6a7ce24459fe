// Whether values of the selected data set are shown calibrated or as stored.
#include "content/content.h"

#include "airs/airs.h"
#include "hdf/hdf.h"

int DO_CALIBRATION() {
    if (!CALIBR.apply) return 0;
    if (!CALIBR.no_coefficients) return 1;
    // AIRS radiances convert to brightness temperatures without scale attributes.
    return (AIRS.is_airs && AIRS.radiance_calibration) ? 1 : 0;
}
