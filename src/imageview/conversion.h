// Conversion of data values to 8-bit display values: the conversion record, the
// automatic range, mask detection and statistics, and the converters.
#pragma once

#include <cstdint>

#include "app/display_records.h"

// Converter codes of the conversion routines.
enum ConverterCode {
    CONV_INT8 = -1,
    CONV_UINT8 = 0,
    CONV_UINT16 = 1,
    CONV_INT16 = 2,
    CONV_INT32 = 3,
    CONV_FLOAT32 = 4,
    CONV_UINT32 = 5,
    CONV_FLOAT64 = 6,
};

// Resets for a new data set; the user range, the detection switch and the colour table stay.
void init_CONVERT();
void init_CONVERTS();
void init_CONVERTALL(int with_area);

// 0 when value is a mask value, 1 when it is a data value.
int is_not_mask(double value);
// The same test for a calibrated value of image pixel (row, column).
int is_not_mask_cal(double value, int row, int column);

// Automatic display range of count values of converter code `code` (0-6).
void anal_hist_siz(int code, long count, const void *data, double *low, double *high);

// Mask detection of a width x height image of HDF number type `type`.
void HDF_mask_create(const void *data, int type, int width, int height);
void Compute_mask8bs(const void *data, long count);
void Compute_mask8b(const void *data, long count);
void Compute_masks(const void *data, long count);
void Compute_maskus(const void *data, long count);
void Compute_mask32b(const void *data, long count);
void Compute_masku32b(const void *data, long count);
void Compute_maskfl(const void *data, long count);
void Compute_maskfd(const void *data, long count);
void AddFillMask();
void Compute_stats(const void *data, long count, int type);

// Mapping coefficients: main offset, enhancement offset, main gain, enhancement gain.
extern double EXP_COE[4];
void compute_expand_coef(double min, double max);

// Converters: count values at *buffer to bytes with CONVERT's range (automatic when
// equal); the range used is left in CONVERT. The 8-bit ones work in place, the others
// free *buffer and store a new byte buffer in its place.
void conv_8bits_sig(void **buffer, long count);
void conv_8bits(void **buffer, long count);
void conv_16bits(void **buffer, long count);
void conv_16bits_sig(void **buffer, long count);
void conv_int(void **buffer, long count);
void conv_float(void **buffer, long count);
void conv_uint(void **buffer, long count);
void conv_double(void **buffer, long count);

// Tile index of every display-buffer column and row (-1: nothing sampled).
struct TileSubset {
    int32_t *columns;
    int32_t *rows;
};
extern TileSubset SUBSET;

// Displayed sub-image of the generic image window, one automatic range per tile.
void conv_gener(void **buffer, int code, int width, int height);
// Whole buffer with the caller's range (equal: automatic); the range used comes back.
void conv_gener3(void **buffer, int code, int width, int height, double *low, double *high);

// Area box, histogram drawing and converted flag shared by the image window and its
// contrast-stretch dialog.
struct StretchState {
    unsigned long pixmap;  // X pixmap of the histogram drawing; 0: none
    int width;
    int height;
    int x0, x1, y0, y1;    // area box in image pixels; all 0: no area chosen
    double low;
    double high;
    double class_width;
    int converted;         // 1 while the window shows data through the display conversion
};
extern StretchState HISTO;
void init_HISTO_STR();
