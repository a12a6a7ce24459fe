// AIRS channel wavenumbers and Planck's law per channel.
#include "airs/airs.h"

#include <cmath>

// Only the first channels are known here; the others read as 0 (no channel).
float AIRS_BANDS[AIRS_CHANNEL_COUNT] = {649.612f, 649.889f, 650.166f, 650.443f, 650.720f};

namespace {
// Radiation constants for radiances in W m-2 sr-1 (cm-1)-1 and wavenumbers in cm-1.
constexpr double kC1 = 1.191042e-8;  // 2 h c^2
constexpr double kC2 = 1.4387752;    // h c / k, K cm
}  // namespace

double airs_planck_temperature(double wavenumber, float radiance) {
    double r = double(radiance) / 1000.0;
    return kC2 * wavenumber / std::log(1.0 + kC1 * wavenumber * wavenumber * wavenumber / r);
}

double airs_planck_radiance(double wavenumber, double temperature) {
    double r = kC1 * wavenumber * wavenumber * wavenumber /
               (std::exp(kC2 * wavenumber / temperature) - 1.0);
    return r * 1000.0;
}
