// Solar zenith angle at a photometer site, and the fit of six two-mode log-normal aerosol
// models to the retrieved size distributions of a data block.
#include "photometer/aerosol_fit.h"

#include "photometer/measurements.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Computes the sun's zenith angle for a site and moment, and picks the aerosol model that best
// matches a retrieved size distribution. For the angle, Zel_applysolarazim parses the date, takes
// the day of the year from qimo::day_number and hands both time and day to pos_fft. For the fit,
// aerosols_models reads the optical thickness nearest in time from the shared photo record,
// evaluates six models through two_modes and ranks them with compute_std_cor. The winner is stored
// in photo when it beats the correlation already there, so calls for successive distributions keep
// the best one.
const int mi[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
// Same order as the models array in aerosols_models, since one index picks both the function and
// the name; reordering one alone would mislabel the fit.
const char *const DUST_NAMES[6] = {"Dust",
                                   "Oceanic",
                                   "SmokeHighAbsorption",
                                   "SmokeLowAbsorption",
                                   "UrbanLowAbsorption",
                                   "UrbanHighAbsorption"};
const double qimo::PI = 3.141592653589793;

namespace {

// Callers of the models and of aerosols_models must pass arrays of at least this many floats, as
// no length travels with the pointers.
constexpr int kRadii = 22;

// One log-normal mode's parameters, each a float rounded from its double expression.
struct Mode {
    // Must be above zero, because its logarithm is taken.
    float radius;
    // Width in ln r; it is a divisor, so zero is not allowed.
    float sigma;
    float concentration;
};

// dV/dln r of a fine and a coarse mode at the 22 radii, in the model's own precision.
void two_modes(const Mode &fine, const Mode &coarse, const float *radii, float *out) {
    const float root2pi = float(std::sqrt(2.0 * qimo::PI));
    auto term = [&](const Mode &m, float r) {
        // At r equal to the mode radius d is 0 and e is 1, so the peak height is concentration /
        // (root2pi * sigma).
        const float d = float(std::log(double(r)) - std::log(double(m.radius)));
        const float dd = d * d;
        const float e = float(std::exp(-double(dd) / 2.0 / double(m.sigma) / double(m.sigma)));
        return m.concentration * e / root2pi / m.sigma;
    };
    for (int k = 0; k < kRadii; ++k) out[k] = term(fine, radii[k]) + term(coarse, radii[k]);
}

// Evaluates in double and rounds once: lin(0.49, 0.10, 0.5) is 0.54 as a float.
float lin(double a, double b, float tau) { return float(a + b * double(tau)); }

}  // namespace

void dustap(float t, const float *radii, float *out) {
    // Coarse particles dominate as t grows: at t = 0.5 the concentrations are 0.03 fine and 0.45
    // coarse. The coarse width shrinks to 0.58 there and would reach zero at t = 6.3.
    two_modes({0.12f, lin(0.49, 0.10, t), lin(0.02, 0.02, t)},
              {1.90f, lin(0.63, -0.10, t), lin(0.0, 0.90, t)}, radii, out);
}

void oceanic(float t, const float *radii, float *out) {
    // Both concentrations scale with t alone, so the curve's shape is fixed and its correlation
    // hardly depends on t. At t = 0 the curve is all zeros and the correlation undefined.
    two_modes({0.16f, 0.48f, lin(0.0, 0.40, t)}, {2.70f, 0.68f, lin(0.0, 0.80, t)}, radii, out);
}

void smokehabs(float t, const float *radii, float *out) {
    // Here the mode radii move too: t = 0.5 gives 0.1325 and 3.575.
    two_modes({lin(0.12, 0.025, t), 0.40f, lin(0.0, 0.12, t)},
              {lin(3.22, 0.71, t), 0.73f, lin(0.0, 0.09, t)}, radii, out);
}

void smokelabs(float t, const float *radii, float *out) {
    two_modes({lin(0.13, 0.04, t), 0.40f, lin(0.0, 0.12, t)},
              {lin(3.27, 0.58, t), 0.79f, lin(0.0, 0.05, t)}, radii, out);
}

void urbanclean(float t, const float *radii, float *out) {
    two_modes({lin(0.12, 0.11, t), 0.38f, lin(0.0, 0.15, t)},
              {lin(3.03, 0.49, t), 0.75f, lin(0.01, 0.04, t)}, radii, out);
}

void urbanpolu(float t, const float *radii, float *out) {
    two_modes({lin(0.12, 0.04, t), 0.43f, lin(0.0, 0.12, t)},
              {lin(2.72, 0.60, t), 0.63f, lin(0.0, 0.11, t)}, radii, out);
}

// The table holds the days before each month, so 1 March gives 59 + 1 = 60 in 1999 and 61 in 2000.
// Year 0 gets no leap day, and the day itself is not checked.
void qimo::day_number(int day, int month, int year, int *dayOfYear) {
    // A month outside 1-12 would index past the table.
    const int m = month < 1 ? 1 : month > 12 ? 12 : month;
    *dayOfYear = mi[m - 1] + day + ((year != 0 && year % 4 == 0 && m > 2) ? 1 : 0);
}

void pos_fft(int dayOfYear, float hours, float longitude, float latitude, float *zenith) {
    const double pi = 3.14159265;
    const double rad = 0.0174532925;
    const double g = (pi + pi) * double(dayOfYear) / 365.0;
    // Local mean solar time: 15 degrees of east longitude add one hour.
    const double t = double(hours) + double(longitude) / 15.0;
    // Equation of time; the last factors turn radians into minutes.
    const double eqt = (0.000075 + 0.001868 * std::cos(g) - 0.032077 * std::sin(g) -
                        0.014615 * std::cos(2 * g) - 0.040849 * std::sin(2 * g)) *
                       12.0 * 60.0 / pi;
    // Hour angle in radians, zero at solar noon: three hours later it is 45 degrees.
    const double h = (eqt / 60.0 + t - 12.0) * 15.0 * rad;
    const double decl = 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) -
                        0.006758 * std::cos(2 * g) + 0.000907 * std::sin(2 * g) -
                        0.002697 * std::cos(3 * g) + 0.00148 * std::sin(3 * g);
    const double phi = double(latitude) * rad;
    // Solar elevation in radians; below the horizon it is negative, which makes the zenith angle
    // exceed 90.
    const double e = std::asin(std::sin(phi) * std::sin(decl) +
                               std::cos(phi) * std::cos(decl) * std::cos(h));
    *zenith = float(90.0 - e * 180.0 / pi);
}

void Zel_applysolarazim(const char *date, int seconds, float longitude, float latitude,
                        float *zenith) {
    int day = 0, month = 0, year = 0;
    // Day first, with any single character as separator: "03/11/1999" becomes day 304 + 3 = 307.
    std::sscanf(date, "%2d%*c%2d%*c%4d", &day, &month, &year);
    int d = 0;
    qimo::day_number(day, month, year, &d);
    pos_fft(d, float(double(seconds) / 3600.0), longitude, latitude, zenith);
}

// Pearson correlation, and the least-squares slope of model against measured. Needs n above zero;
// a constant input makes the correlation undefined.
void compute_std_cor(int n, const float *measured, const float *model, float *correlation,
                     float *slope) {
    double mx = 0, my = 0;
    for (int i = 0; i < n; ++i) {
        mx += measured[i];
        my += model[i];
    }
    mx /= n;
    my /= n;
    double sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        const double dx = measured[i] - mx, dy = model[i] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    *correlation = float(sxy / std::sqrt(sxx) / std::sqrt(syy));
    *slope = float(sxy / sxx);
}

void aerosols_models(int index, const char *timeText, const float *radii, const float *measured) {
    // Without optical thickness the models have no input: no fit.
    if (photo.nb_measures <= 0 || photo.nb_wavelengths <= 0 || !photo.aot) return;
    // The nearest wavelength is taken however far off it is, and the first one wins a tie.
    int i1020 = 0, i440 = 0;
    double best1020 = 9999999, best440 = 9999999;
    for (int w = 0; w < photo.nb_wavelengths && w < 12; ++w) {
        const double d1020 = std::fabs(double(photo.wavelengths[w]) - 1.02);
        const double d440 = std::fabs(double(photo.wavelengths[w]) - 0.44);
        if (d1020 < best1020) {
            best1020 = d1020;
            i1020 = w;
        }
        if (d440 < best440) {
            best440 = d440;
            i440 = w;
        }
    }
    int hours = 0, minutes = 0, seconds = 0;
    std::sscanf(timeText, "%2d%*c%2d%*c%2d", &hours, &minutes, &seconds);
    const long t = long(hours) * 3600 + long(minutes) * 60 + seconds;
    const int measures = photo.nb_measures < 400 ? photo.nb_measures : 400;
    int m = 0;
    // Strict comparison, so of two equally close measurements the earlier entry is kept.
    for (int k = 1; k < measures; ++k)
        if (labs(photo.times[k] - t) < labs(photo.times[m] - t)) m = k;
    // One row per measurement: with 4 wavelengths, measurement 2 and wavelength 3 sit at 2 * 4 + 3
    // = 11.
    const float tau1020 = photo.aot[m * photo.nb_wavelengths + i1020];
    const float tau440 = photo.aot[m * photo.nb_wavelengths + i440];

    using Model = void (*)(float, const float *, float *);
    const Model models[6] = {dustap, oceanic, smokehabs, smokelabs, urbanclean, urbanpolu};
    float values[6][kRadii];
    float cor[6], slope[6];
    int best = 0;
    for (int k = 0; k < 6; ++k) {
        // Dust and oceanic take the thickness near 1.02, the other four the one near 0.44.
        models[k](k < 2 ? tau1020 : tau440, radii, values[k]);
        compute_std_cor(kRadii, measured, values[k], &cor[k], &slope[k]);
        if (k > 0 && cor[k] > cor[best]) best = k;
    }
    // An undefined correlation (a flat retrieval) never reaches the threshold.
    if (!(cor[best] >= 0.75f)) return;
    // A tie leaves the earlier distribution's fit in place.
    if (!(photo.best_correlation < cor[best])) return;
    photo.best_correlation = cor[best];
    photo.best_retrieval = index;
    std::snprintf(photo.best_model_name, sizeof photo.best_model_name, "%s", DUST_NAMES[best]);
    for (int k = 0; k < kRadii; ++k) {
        photo.best_radius[k] = radii[k];
        // Model is about slope times measured, so dividing brings it to the measured scale. The
        // slope is positive here because the correlation passed 0.75.
        photo.best_model[k] = values[best][k] / slope[best];
    }
}
