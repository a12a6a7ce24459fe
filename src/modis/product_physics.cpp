// Per-pixel arithmetic of the derived level-1B products.
#include "modis/product_physics.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/numeric.h"
#include "modis/l1b.h"

namespace {

// Turns counts, angles and temperatures of single pixels into product values, bytes or selection
// outcomes. The anomaly path goes from counts to brightness temperatures and water vapour, then to
// a reflectance held in 16 bits and scaled to a byte after resampling. The snow path derives a
// grain size from one band and runs the model twice with it, for the pixel's own geometry and for
// a standard one. The anomaly functions test for 8421 before scaling, since it would otherwise
// pass as an ordinary count.
constexpr double kDegree = M_PI / 180.0;

// Wavelengths (nm) and imaginary refractive index of ice (x 1e-9) of the snow model.
const float tab_lambda[6] = {490, 565, 670, 765, 865, 1020};
// Parallel to tab_lambda: model_snow indexes both with the same k.
const float tab_ki[6] = {1.78f, 3.29f, 16.6f, 70.8f, 215.0f, 2250.0f};

// First and second radiation constants at the band 20 central wavenumber 2639.78.
constexpr double k1 = 1.1910659e-05;
constexpr double k2 = 1.438833;

// Works on the scattering angle: sun and sensor both overhead give acos(-1), so t is 180. The
// exponentials expect degrees, hence the division by kDegree.
double phase(double theta0, double theta, double phi) {
    const double s = std::acos(-std::cos(theta0) * std::cos(theta) -
                               std::sin(theta0) * std::sin(theta) * std::cos(phi));
    const double t = s / kDegree;
    return 11.1 * std::exp(-0.087 * t) + 1.1 * std::exp(-0.014 * t);
}

double reflectance_r0(double mu0, double mu, double p) {
    return (1.247 + 1.186 * (mu0 + mu) + 5.157 * mu0 * mu + p) / (4.0 * (mu0 + mu));
}

// NaN is handled before the conversion because it has no integer value.
int16_t clamp_value(float v) {
    if (std::isnan(v)) return -32000;
    const int32_t i = gryvane::float_to_int<int32_t>(v);
    return int16_t(i < -32000 ? -32000 : i > 32000 ? 32000 : i);
}

int byte_of(float p) {
    const int v = gryvane::float_to_int<int>(p);
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace

float model_snow(double theta0, double theta, double phi, double d, int k) {
    if (d == 0) d = 1.2e-4;
    if (k < 0) k = 0;
    if (k > 5) k = 5;
    // The phase term uses the true solar zenith, so it is computed before theta0 is capped at 68
    // degrees for the cosines.
    const double p = phase(theta0, theta, phi);
    if (theta0 > 68.0 * kDegree) theta0 = 68.0 * kDegree;
    const double mu0 = std::cos(theta0), mu = std::cos(theta);
    const double R0 = reflectance_r0(mu0, mu, p);
    // Both 1e-9 factors cancel. With d = 1.2e-4, k = 5 gives sqrt(4 pi x 2250 / 1020 x 1.2e-4),
    // about 0.058, and k = 0 only about 0.0023, so absorption darkens the long wavelengths most.
    const double a = std::sqrt(4.0 * M_PI * (double(tab_ki[k]) * 1e-9) /
                               (double(tab_lambda[k]) * 1e-9) * d);
    return float(R0 * std::exp(-(0.66 * (1 + mu0) * (1 + mu) / R0) * a));
}

double snow_invert_size(double theta0, double theta, double phi, double R) {
    const double p = phase(theta0, theta, phi);
    const double mu0 = std::cos(theta0), mu = std::cos(theta);
    const double R0 = reflectance_r0(mu0, mu, p);
    // Solves model_snow's exponential for its square-root term a; the next line squares it and
    // divides by 4 pi times the absorption index over the wavelength at 1.23 micrometres. The
    // solar zenith is not capped here.
    const double x = std::log(R0 / R) / (0.66 * (1 + mu0) * (1 + mu) / R0);
    return x * x / (4.0 * M_PI * 1.13e-5 / 1.23e-6);
}

namespace gryvane::products {

float channel_factor(float min, float max) {
    if (max == min) return std::numeric_limits<float>::infinity();
    return 256.0f / (max - min);
}

int channel_byte(float x, float min, float factor, bool inverted, bool negativeIsZero) {
    // Truncation pulls values less than one step below min up to 0: with range 0..100 the factor
    // is 2.56, so -0.3 gives 0 and -1 gives -2, which is missing.
    int v = float_to_int<int>((x - min) * factor);
    if (v < 0) {
        if (!negativeIsZero) return -1;
        v = 0;
    }
    if (v > 255) v = 255;
    return inverted ? 255 - v : v;
}

float icewater_value(int16_t count, const float *cosine) {
    return cosine ? float(count) / *cosine : float(count);
}

float vegetation_value(int16_t count, const float *cosine) {
    // Without a cosine 250 becomes 2; with a cosine of 0.5 it becomes 5.0.
    return cosine ? float(count) / *cosine / 100.0f : float(count / 100);
}

float anomaly_water_vapour(float a18, float a19, float mu0, float mu) {
    // The negated test also sends NaN to the default of 1.4.
    if (!(a19 > 0.05f)) return 1.4f;
    const float x = logf(a18 / a19);
    return (-5.124f * x + 9.292f * x * x) / (1.0f / mu0 + 1.0f / mu);
}

float anomaly_reflectance(float T20, float T31, float T32, float mu0, float mu,
                          float sunFactor, float water) {
    // 18395144447.3 is 2639.78 cubed, so the last two arguments are the Planck constants already
    // multiplied by the wavenumber powers they need.
    return calc_albedo(T20, T31, T32, mu0, mu, sunFactor, water, k1 * 18395144447.317356,
                       k2 * 2639.78);
}

int16_t anomaly_red(int16_t r18, int16_t r19, int16_t c20, int16_t c31, int16_t c32,
                    float mu0, float mu, const AnomalyBands &b) {
    if (r18 == kMissing || r19 == kMissing || c20 == kMissing || c31 == kMissing ||
        c32 == kMissing)
        return kMissing;
    const float a18 = float(r18) / 10000.0f, a19 = float(r19) / 10000.0f;
    const float T20 = brightness_temperature(b.index20, c20, b.scale20, b.offset20);
    const float T31 = brightness_temperature(b.index31, c31, b.scale31, b.offset31);
    const float T32 = brightness_temperature(b.index32, c32, b.scale32, b.offset32);
    const float W = anomaly_water_vapour(a18, a19, mu0, mu);
    const float R = anomaly_reflectance(T20, T31, T32, mu0, mu, b.sunFactor, W);
    // R is in percent, so 12.5 percent is stored as 1250.
    return clamp_value(R * 100.0f);
}

void anomaly_green_blue(int16_t c6, int16_t c7, const AnomalyBands &b, int16_t *green,
                        int16_t *blue) {
    if (c6 == kMissing || c7 == kMissing) {
        *green = *blue = kMissing;
        return;
    }
    *green = clamp_value(b.scale6 * (float(c6) - b.offset6) * 10000.0f);
    *blue = clamp_value(b.scale7 * (float(c7) - b.offset7) * 10000.0f);
}

uint8_t anomaly_byte(int16_t v, float min, float factor, uint8_t background) {
    if (v == kMissing) return background;
    return uint8_t(byte_of((float(v) - min) * factor));
}

int grid_cell(int p, int shift, float ratio, int count, bool cap) {
    // With shift 3 and ratio 5, position 2 truncates to cell 0 and position 13 gives cell 2.
    int c = float_to_int<int>(float(p - shift) / ratio);
    if (c < 0) c = 0;
    if (c >= count) return cap ? count - 1 : -1;
    return c;
}

PolarChoice polar_choice(const PolarPixel &p, const PolarMosaicPixel &m, uint8_t background,
                         int inputIndex, uint8_t *b4, uint8_t *b6, uint8_t *b7) {
    // The order of the tests decides which outcome is reported. The three output bytes are written
    // only after the angle tests have passed.
    if (p.az < -17998 || p.az > 17998) return PolarChoice::Skipped;
    if (p.vz > 6999) return PolarChoice::RejectView;
    if (p.sz == kMissing || p.sz <= 2000) return PolarChoice::RejectBadSun;
    if (p.sz > 7499) return PolarChoice::RejectLowSun;
    auto scaled = [](int16_t v, float f) {
        const int b = float_to_int<int>(float(v) * f);
        return b > 255 ? 255 : b;
    };
    const int v4 = scaled(p.a0, 255.0f / 25000.0f);
    const int v6 = scaled(p.a1, 255.0f / 17000.0f);
    const int v7 = scaled(p.a2, 255.0f / 17000.0f);
    *b4 = uint8_t(v4 & 0xff), *b6 = uint8_t(v6 & 0xff), *b7 = uint8_t(v7 & 0xff);
    if (v4 + v6 + v7 == 0) return PolarChoice::RejectDark;
    if (m.r != background || m.g != background || m.b != background) return PolarChoice::Occupied;
    if (p.red == 0 && v4 == 255) return PolarChoice::RedAnomaly;
    const bool lowSun = p.sz > 6499;
    const int marker = lowSun ? m.markerLowSun : m.marker;
    // A marker of 0 sets no limit; otherwise marker 40 accepts input 55 and turns away input 56.
    if (marker != 0 && std::abs(marker - inputIndex) > 15) return PolarChoice::MarkerFar;
    return lowSun ? PolarChoice::LowSun : PolarChoice::Normal;
}

bool snow_ratios(const SnowPixel &p, float ratio[3]) {
    if (p.va == kMissing || p.vz == kMissing || p.az == kMissing || p.sz == kMissing ||
        p.vz >= 7000 || p.sz >= 7500)
        return false;
    const double rad = 0.01 * kDegree;
    const double sz = p.sz * rad, vz = p.vz * rad, phi = p.az * rad - p.va * rad;
    const double d = snow_invert_size(sz, vz, phi, p.c5 * 3.55869e-5);
    for (int c = 0; c < 3; c++) {
        const int k = 2 - c;  // red 670 nm, green 565 nm, blue 490 nm
        const float M = model_snow(sz, vz, phi, d, k);
        // The standard geometry is sun at 40 degrees and a nadir view. Sharing d with M leaves
        // geometry as the only difference between the two.
        const float S = model_snow(40.0 * kDegree, 0, 0, d, k);
        ratio[c] = S / M;
    }
    return true;
}

int snow_byte(int16_t value, float ratio, float q, float min, float factor, int background,
              int replacement) {
    const float F = float(value) * ratio;
    // The logarithm needs a positive argument, so zero and negative values take L = 0.
    const float L = F > 0 ? logf(F * q) : 0.0f;
    const int b = byte_of((L - min) * factor);
    return b == background ? replacement : b;
}

}  // namespace gryvane::products
