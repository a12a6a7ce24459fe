// Planck's law in wavenumber form for AIRS radiances.
#include "app/airs_planck.h"

#include <cmath>

namespace {
// First and second radiation constants for wavenumbers in cm-1: W m-2 sr-1 (cm-1)-4, K cm.
constexpr double c1 = 1.191043888527342e-08;
constexpr double c2 = 1.438768612341234;
}  // namespace

gryvane::AirsPlanckChannel gryvane::airs_planck_channel(float wavenumber) {
    const double nu = wavenumber;
    return {nu * c1 * nu * nu, nu * c2};
}

float airs_planck_temperature(float wavenumber, float radiance) {
    return gryvane::airs_planck_temperature(gryvane::airs_planck_channel(wavenumber), radiance);
}

float airs_planck_radiance(float wavenumber, float temperature) {
    const gryvane::AirsPlanckChannel c = gryvane::airs_planck_channel(wavenumber);
    const double t = temperature;
    if (c.b == 0.0 || t == 0.0) return 0.0f;
    return static_cast<float>((c.a / (std::exp(1.0 / (t / c.b)) - 1.0)) * 1000.0);
}
