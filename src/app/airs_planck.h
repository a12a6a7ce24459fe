// Planck's law in wavenumber form for AIRS radiances: the HDF readers, the MODIS pixel
// reports and the AIRS viewer convert radiances and brightness temperatures with it.
#pragma once

#include <cmath>

// Brightness temperature (K) of a radiance in mW m-2 sr-1 (cm-1)-1, and its inverse.
float airs_planck_temperature(float wavenumber, float radiance);
namespace gryvane {
// The two terms of one channel's conversions: a = nu c1 nu nu, b = nu c2.
struct AirsPlanckChannel {
    double a, b;
};
AirsPlanckChannel airs_planck_channel(float wavenumber);
// airs_planck_temperature with the channel's terms worked out once: the same result.
inline float airs_planck_temperature(const AirsPlanckChannel &c, float radiance) {
    const double r = radiance;
    // No radiance, no channel, or a logarithm that would not be defined: 0 K.
    if (r == 0.0 || c.b == 0.0) return 0.0f;
    const double arg = c.a / (r / 1000.0) + 1.0;
    if (!(arg > 0.0)) return 0.0f;
    return static_cast<float>(c.b / std::log(arg));
}
}  // namespace gryvane
float airs_planck_radiance(float wavenumber, float temperature);
