// Per-pixel arithmetic of the derived level-1B products (thermal bands, ice and water,
// vegetation, thermal anomalies, polar SWIR selection and the snow reflectance model):
// plain values in, plain values out, no file or window.
#pragma once

#include <cstdint>

// Snow reflectance at solar zenith theta0, sensor zenith theta, relative azimuth phi
// (radians), grain size d (metres; 0 takes 1.2e-4) and wavelength number k (0 490 nm ...
// 5 1020 nm; negative counts as 0).
float model_snow(double theta0, double theta, double phi, double d, int k);
// Grain size (metres) that gives the measured reflectance at 1.23 micrometres.
double snow_invert_size(double theta0, double theta, double phi, double R);

namespace gryvane::products {

constexpr int16_t kMissing = 8421;

// Factor 256 / (max - min) of a channel range; +inf for equal ends, so that a value above
// the minimum saturates to 255, the minimum itself gives 0 and a lower one is missing.
float channel_factor(float min, float max);
// Byte of product value x in a channel (min, factor): -1 for missing (v below 0), unless
// negativeIsZero; 255 above; 255 - v when inverted.
int channel_byte(float x, float min, float factor, bool inverted, bool negativeIsZero);

// Product value of a reflective count: the count, or count / cosine of the solar zenith
// (single precision) when cosine is given.
float icewater_value(int16_t count, const float *cosine);
// The same divided by 100; without the cosine in integer arithmetic.
float vegetation_value(int16_t count, const float *cosine);

// Band constants of the thermal anomalies: radiance scale and offset of bands 20, 31 and
// 32, zero-based positions of those bands in the emissive data set, reflectance scale and
// offset of bands 6 and 7, and the Earth-Sun factor of the day.
struct AnomalyBands {
    float scale20, offset20, scale31, offset31, scale32, offset32;
    int index20, index31, index32;
    float scale6, offset6, scale7, offset7;
    float sunFactor;
};
// Water vapour from the band 18 and 19 reflectance factors and the two cosines.
float anomaly_water_vapour(float a18, float a19, float mu0, float mu);
// 3.75 micrometre reflectance in percent from the three brightness temperatures.
float anomaly_reflectance(float T20, float T31, float T32, float mu0, float mu,
                          float sunFactor, float water);
// Red value (3.75 micrometre reflectance x 10000, -32000 .. 32000; 8421 missing).
int16_t anomaly_red(int16_t r18, int16_t r19, int16_t c20, int16_t c31, int16_t c32,
                    float mu0, float mu, const AnomalyBands &b);
// Green and blue values (reflectance x 10000); both missing when one count is.
void anomaly_green_blue(int16_t c6, int16_t c7, const AnomalyBands &b, int16_t *green,
                        int16_t *blue);
// Byte of a resampled anomaly value: the background for 8421, else 0..255 (low 8 bits).
uint8_t anomaly_byte(int16_t v, float min, float factor, uint8_t background);

// Grid cell of a swath position: truncate((p - shift) / ratio), never below 0; capped at
// count - 1 with cap, else -1 past the grid.
int grid_cell(int p, int shift, float ratio, int count, bool cap);

// Outcome of the polar selection of one pixel.
enum class PolarChoice { Skipped, RejectView, RejectBadSun, RejectLowSun, RejectDark,
                         Occupied, RedAnomaly, MarkerFar, Normal, LowSun };
struct PolarPixel {
    int16_t a0, a1, a2;   // bands 4, 6, 7 over the solar-zenith cosine
    int16_t sz, vz, az;   // solar zenith, sensor zenith, solar azimuth (0.01 degree)
    uint8_t red;          // the granule's red byte
};
struct PolarMosaicPixel {
    uint8_t r, g, b;      // "_swir" normal bytes
    uint8_t marker, markerLowSun;
};
// The choice for a pixel against the mosaic's bytes; the bytes to store through b4, b6, b7.
PolarChoice polar_choice(const PolarPixel &p, const PolarMosaicPixel &m, uint8_t background,
                         int inputIndex, uint8_t *b4, uint8_t *b6, uint8_t *b7);

// Snow normalisation of one pixel's stored value to the standard geometry and its
// logarithmic byte (brightness factor q; the replacement byte for the background).
struct SnowPixel {
    int16_t sz, vz, az, va, c5;
};
// Ratios S/M of the red, green and blue wavelengths; false when the geometry rules the
// pixel out (missing or too high angles).
bool snow_ratios(const SnowPixel &p, float ratio[3]);
int snow_byte(int16_t value, float ratio, float q, float min, float factor, int background,
              int replacement);

}  // namespace gryvane::products
