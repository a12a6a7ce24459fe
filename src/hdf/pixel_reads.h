// Per-pixel records of every data set of the open file: the table the pixel report walks,
// the readers of one pixel per rank, and the lining up of report columns.
#pragma once

#include <cstdint>

struct SdsPixelRecord {
    int16_t sds_index;
    int16_t layer_count;
    int16_t rank;
    int16_t layer_dim;
    int16_t width_dim;
    int16_t height_dim;
    int16_t number_type;
    int16_t is_quality;
    int16_t value_size;
    int32_t attribute_type;
    float *values;  // values at the pixel last read; doubles for a 64-bit float data set
    char *label;
    char *name;
    char *units;
    char *radiance_units;
    float *radiance_scales;
    float *radiance_offsets;
    char *reflectance_units;
    float *reflectance_scales;
    float *reflectance_offsets;
    float *scales;
    float *offsets;
    char *band_names;
    float *fill_values;
};

// One record per data set of rank 2 or more, then an end record (label "*") and null.
extern SdsPixelRecord **GLOBAL;
// Record indexes to print, ended by -1.
extern int *GLOBAL_PRINT;

int BUILD_GLOBAL_PIXEL(const char *file);
void CLEAR_GLOBAL_PIXEL();
void init_global(SdsPixelRecord *record);
void clear_global();
void load_anciliary_for_pixel(int32_t sds, int32_t attribute_count, int32_t number_type,
                              SdsPixelRecord *record);
int get_quality(const char *name, const char *units, const char *label);

void direct_load_data0(int32_t sds, int32_t number_type, int32_t value_size, int row,
                       int column, const int32_t *dims, float **values);
void direct_load_data1(int32_t sds, int32_t number_type, int32_t value_size, int row,
                       int column, const int32_t *dims, float **values);
void direct_load_data3(int32_t sds, int32_t number_type, int32_t value_size, int row,
                       int column, const int32_t *dims, int layer_dim, int width_dim,
                       int height_dim, float **values);
void direct_load_data4(int32_t sds, int32_t number_type, int32_t value_size, int row,
                       int column, const int32_t *dims, int rank, int width_dim,
                       int height_dim, int16_t *layer_count, int16_t *layer_dim,
                       float **values);

void redraw_data(char **text, char separator);
