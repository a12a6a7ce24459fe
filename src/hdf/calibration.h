// Calibration of the selected data set: coefficients read from its attribute text, the
// per-layer slopes and intercepts of the equation in use, and single-value conversion.
#pragma once

#include <cstdint>

struct CalibrationState {
    int apply;               // calibrated values wanted
    int layer_count;         // layers of the data set read; 0 without coefficients
    int no_coefficients;     // none of radiance, reflectance or plain scales found
    int mode;                // equation in use, 0 to 7
    int attribute_type;      // equation the attributes suggest: 0, 1, 2, 4 or 5
    int use_attribute_type;  // take mode from attribute_type after reading
    char *units;
    char *radiance_units;
    float *radiance_scales;
    float *radiance_offsets;
    char *reflectance_units;
    float *reflectance_scales;
    float *reflectance_offsets;
    float *scales;
    float *offsets;
    float *fill_values;
    double *slopes;      // layer_count + 1 entries
    double *intercepts;  // layer_count + 1 entries
    int32_t thermal_mode;  // reset before a calibration equation is applied
};
extern CalibrationState CALIBR;

// Attribute names the readers look for, ended by "*".
extern const char *SDSNAMES[];

void get_char_from_ancil(const char *text, const char *name, char **value);
void get_float_from_ancil(char *text, const char *name, float **values, int count);
void anciliary_convert_scale(char *text, float *scales, float *offsets, int count, int *type);

void GET_CALIBRATION_FILES(char *text, int sds_index);
void get_calibration_files(char *text, int entry);
void set_up_calibration_arrays();
// 1 when the values shown are to be calibrated with the chosen scaling equation.
int DO_CALIBRATION();
void SET_UP_CALIBRATION_ARRAYS();

double comp_val(int layer, double x);
double comp_inversval(int layer, double y);

double apply_calibration2(double x);
double apply_calibration_simple(int layer, double x);
double apply_calibration_simpleNT(int layer, double x);
double apply_calibration_simple2(int layer, double x);
double apply_calibration_invers(double y);
double apply_calibration_invers2(double y);

int READ_FAST_ANCILIARY(int32_t sds, char **text);
int READ_FAST_ANCILIARY_TAG(int sds_index, char **text);
void fast_extract_calibration(int32_t sds, float *scale, float *offset);

namespace gryvane {

// Where the coefficient attributes of one data set go; every per-layer array is spread
// over the same number of layers.
struct CoefficientTargets {
    char **units;
    char **radiance_units;
    float **radiance_scales;
    float **radiance_offsets;
    char **reflectance_units;
    float **reflectance_scales;
    float **reflectance_offsets;
    float **scales;
    float **offsets;
};

// Reads units, radiance, reflectance and plain scales with their offsets (scale_factor,
// else Slope, else 1/Gain), makes zero offsets for a scale without a partner and returns
// the equation type the attributes suggest.
int read_coefficient_attributes(char *text, int layers, const CoefficientTargets &targets);

// Whether a data-set attribute of this name (any case) tells a reader how to scale the
// stored values: the coefficients read above, and those of the HDF calibration record.
bool is_coefficient_attribute(const char *name);

// Fills the coefficient fields of CALIBR from an attribute text for a data set of
// `layers` layers (steps after the file query); `sds` is the open data set asked for
// its HDF calibration record when no scale attribute exists, -1 for none.
void read_calibration_text(char *text, int layers, int32_t sds);

// A new array of `count` (at least one) floats all set to `value`; null without memory.
float *layer_array(int count, float value);

// Frees the text and array fields of the record and clears its counters.
void clear_calibration_record();

}  // namespace gryvane
