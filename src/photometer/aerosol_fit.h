// Solar geometry at a photometer site and the fit of six aerosol size-distribution models
// to the retrieved size distributions.
#pragma once

extern const int mi[13];
extern const char *const DUST_NAMES[6];
namespace qimo {
// The value the models read (in a namespace: the projection library has a macro PI).
extern const double PI;
// Day of the year with every fourth year a leap year (no century rule). In a namespace:
// the granule model's day_number keeps the century rule.
void day_number(int day, int month, int year, int *dayOfYear);
}  // namespace qimo

void Zel_applysolarazim(const char *date, int seconds, float longitude, float latitude,
                        float *zenith);
void pos_fft(int dayOfYear, float hours, float longitude, float latitude, float *zenith);
void dustap(float tau, const float *radii, float *out);
void oceanic(float tau, const float *radii, float *out);
void smokehabs(float tau, const float *radii, float *out);
void smokelabs(float tau, const float *radii, float *out);
void urbanclean(float tau, const float *radii, float *out);
void urbanpolu(float tau, const float *radii, float *out);
void compute_std_cor(int n, const float *measured, const float *model, float *correlation,
                     float *slope);
void aerosols_models(int index, const char *timeText, const float *radii, const float *measured);
