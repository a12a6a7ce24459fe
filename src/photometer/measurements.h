// The decoded measurements of one photometer site, the curve colours of the browser's
// plots and the name helpers of titles and file names.
#pragma once

#include <cstdint>

struct PhotometerMeasurements {
    int32_t nb_measures;     // optical-thickness measurements (at most 400)
    int32_t nb_last;         // measurements of the last optical-thickness section
    int32_t nb_wavelengths;  // 0 to 12
    int32_t site_number;
    int32_t hour;            // 99: whole day
    int32_t nb_retrievals;   // at most 500
    int32_t nb_polar;        // at most 500
    char site_name[32];
    char date[12];
    char calibration_date[12];
    float wavelengths[12];   // micrometres
    float angstrom_wl[2];
    int32_t times[400];      // seconds after 00:00
    float *aot;              // [4000]: measurement m, wavelength w at m * nb_wavelengths + w
    float *aot_percent;      // [4000]
    float *angstrom;         // [2000]
    float *percent_max;      // [2000]
    char *retrieval_times[500];  // char[24] each, allocated on first use
    float *radius;           // [500 * 22]: retrieval r, row k at r * 22 + k
    float *size_dist;        // [500 * 22]
    float latitude;
    float longitude;
    float elevation;
    float retrieval_sza[500];
    float best_radius[22];
    float best_model[22];
    int32_t best_retrieval;  // -1 for none
    float best_correlation;  // -1 for none
    char best_model_name[64];
    int32_t polar_times[500];
    float *polar_angle;      // [500 * 35]
    float *polar_c2;
    float *polar_c3;
    float *polar_c4;
    float *polar_ratio;
    float polar_sza[500];
    int32_t nb_refraction;
    int32_t *refraction_times;
    float *refraction_wl;
    float *refraction_real;
    float *refraction_imag;
};
extern PhotometerMeasurements photo;

// Curve colour j is LCOLOR[j % 13].
extern const char *const LCOLOR[13];

// Removes every "/" of a text, in place.
void filter(char *text);
// Copies a site name for a title: 96 characters or more cut to 94, "_" made blank.
// `destination` holds at least 96 bytes.
void filter_photoname(char *destination, const char *source);
