// Level-1B viewing geometry, atmospheric-correction terms and their planes, and the
// per-pixel corrections and thermal physics of the granule model.
#pragma once

#include <cstdint>
#include <string>

#include "modis/modis.h"

// Data sets of the band constants: 500 m aggregated, 1 km reflective, 1 km emissive, 500 m.
extern const char *const L1BDATASETTHERMALNAMES[4];

// Angle and height grids of a geolocation file; a null plane pointer gets a new array.
// 1 when all five grids were read.
int get_all_atmparam(int32_t sd, int32_t *width, int32_t *height, float **heightPlane,
                     float **viewZenith, float **solarZenith, float **viewAzimuth,
                     float **solarAzimuth);
// Reflectance (mode 0) or radiance (mode 1) scales and offsets of the first data set whose
// name begins with `name`; 32 entries each, 1 and 0 where the attributes say nothing.
namespace gryvane {
// The geolocation companion of a level-1B granule; when it lacks the angle grids (the
// 500 m and 250 m files find themselves first), the MOD03/MYD03 companion. -1 none.
int32_t open_angle_companion(const char *fileName);
}  // namespace gryvane
int read_anciliary_reflectance_radiance(int mode, int32_t sd, const char *name,
                                        float scales[32], float offsets[32]);

// Sea-level Rayleigh optical thickness and ozone coefficient of the corrected bands.
extern const float TRR, TRG, TRB, TR18, TR19;
extern const float TOZR, TOZG, TOZB, TOZ18, TOZ19;
// Rayleigh reflectance coefficients and the ozone climatology (cm-atm; rows by month from
// day 15, columns by latitude from -80 in steps of 10).
extern const float xfd, xbetafd;
extern const float as0[10], as1[2], as2[2];
extern const float oz[12][17];

// Rayleigh reflectance for relative azimuth phi (degrees), view and solar zenith cosines
// and optical thickness tau.
void chand(float phi, float muv, float mus, float tau, float *rhoR);
// Total ozone at a day of year and latitude; returns 0.
int calcuoz(int dayOfYear, float latitude, float *ozone);
// Earth-Sun distance factor; a day of year of 0 is derived from day and month.
void vidvarsol(int dayOfYear, int day, int month, float *factor);
namespace gryvane {
// Two-way Rayleigh transmittance T(muv) x T(mus).
float two_way_transmittance(float muv, float mus, float tau);
// Stored form of a plane value: value x factor, truncated, held to +-31000; *clamped is
// counted up when it had to be held.
int16_t stored_term(float value, float factor, int *clamped);
// Correction planes of a granule from its ATMW x ATMH planes; the azimuth planes are
// overwritten with the relative azimuth and the ozone path.
void compute_correction_planes(const float *heightPlane, float *viewAzimuth,
                               float *solarAzimuth, const float *muv, const float *mus,
                               float *A, float *B, int productType);
}  // namespace gryvane

// Correction planes in memory or in files of the run's working directory.
void create_tmp_atmfiles(int productType);
void store_atmfiles(int kind, const float *A, const float *B, long bytes);
// Kinds 1-5: A and B terms into the caller's planes (allocated when null).
void get_atmcorfile(int kind, float **A, float **B);
// Kinds 6 and 7: a new array of azimuths in hundredths of a degree, owned by the caller.
void get_atmcorfile(int kind, int16_t **azimuth);

// Emissive band central wavelengths (micrometres) in the layer order of EV_1KM_Emissive.
extern const float THERMALCENTRALWAVE[16];
// Height, view zenith and azimuth, solar zenith and azimuth, range at one pixel of the
// geolocation companion; lines are appended to `text` when given. 1 all six found, 0 not,
// -1 no companion.
int extract_more_parameters(const char *fileName, int row, int column, std::string *text,
                            float geometry[6]);
int is_atm_data_cor(const char *name);
int is_thermal_data_cor(const char *name);
void test_thermal_mode();
void set_one_pixel_atm_cor(const char *fileName, int layerCount, float geometry[6],
                           const int32_t *counts, const char *name, int row, int column,
                           float longitude, float latitude, float *corrected,
                           const float *scales, const float *offsets);
void set_one_pixel_thermal(int count, const int32_t *counts, float *temperatures,
                           const float *scales, const float *offsets);
float brightness_temperature(int band, int32_t count, float scale, float offset);
float brightness_temperature2(int band, float radiance);
float PlanckFunction(double a, double b, float T);
float calc_albedo(float T20, float T31, float T32, float mus, float muv, float f, float w,
                  double a, double b);
