// The channel lookup of the AIRS viewer and its histogram conversion.
#include "airs/airs.h"

float airs_wavenumber(int k) {
    return k >= 0 && k < AIRS_CHANNEL_COUNT ? AIRS_BANDS[k] : 0.0f;
}

float airs_histo_convert(float temperature) {
    return airs_planck_radiance(airs_wavenumber(AIRS.channel), temperature);
}
