// Values of typed data buffers: element reads, valid range, the MODIS stretch histogram,
// legend ranges, and the readers of the image shown in the generic image window.
#pragma once

#include <cstdint>

// Histogram of the MODIS one-plane contrast-stretch dialog.
struct ModisStretchHistogram {
    unsigned long pixmap;  // X pixmap of the drawing; 0: none
    int *bins;             // bin_count + 2 entries
    int width;
    int height;
    int bin_count;
    double min;
    double max;
    double class_width;
};
extern ModisStretchHistogram HISTOM;

// Element i of a buffer of HDF number type `type` as a double.
double get_DATA_value(const void *buffer, long i, int type);
// Smallest and largest valid value of the first n elements (1e30 / -1e30 when none).
void computeMINMAX(const void *buffer, long n, int type, double *min, double *max);
// 1 when v lies in the CERES valid range, or there is no range.
int compar_range(double v);
void compute_HISTOM(const void *data, int width, int height, int type, int row0, int row1,
                    int col0, int col1);
// Calibrated value range of the image shown, for colour-scale legends.
void get_minmax(double *min, double *max);

// Shown flag and histogram drawing size of the MODIS contrast-stretch dialog.
int modis_stretch_dialog_shown(int *drawing_width, int *drawing_height);

// One pixel of IMAGE, calibrated when calibration applies.
double get_image_value(int type, int row, int col);
// A block of w x h pixels from (x0, y0) into values (single precision); uint32 data
// also as exact integers into raw.
void image_read_values_and_calib(int x0, int y0, int w, int h, double *values, uint32_t *raw);
