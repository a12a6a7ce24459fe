// Services of the HDF file access and metadata subsystem that other subsystems call.
#pragma once

#include <cstdint>

#include "hdf/quantize.h"

// The one current picture of the system.
struct ImageRecord {
    int32_t width;
    int32_t height;
    int32_t bytesPerValue;
    int32_t numberType;   // HDF number type code of the values
    int32_t tileWidth;
    int32_t tileHeight;
    int32_t paletteFlag;  // 1 own palette, 0 none, -1 after a 24-bit raster
    void *data;           // width x height values, row by row from the top
    void *displayData;    // display picture built by the image window
    int32_t displayWidth;
    int32_t displayHeight;
    int32_t zoomX0;
    int32_t zoomY0;
    int32_t zoomX1;
    int32_t zoomY1;
    int32_t magnified;
    float scaleX;         // picture columns per display pixel
    float scaleY;
    unsigned char *rgbCopy;  // 24-bit raster: width x height x 3 bytes as read
    uint16_t paletteRed[256];
    uint16_t paletteGreen[256];
    uint16_t paletteBlue[256];
};
extern ImageRecord IMAGE;

// One tile of a mosaic of layers.
struct TileLabel {
    int32_t x0, x1, y0, y1;
    int32_t drawn;
    int32_t layer;
    char *label;  // 1-based layer number; null ends the list
};
extern TileLabel ANNOT[256];

extern char BANDEAU[128];
extern int FROMIMAGE;

// Calibration of the selected data set: per-layer coefficients and the equation in use.
struct CalibrationState {
    int apply;               // calibrated values are asked for
    int layer_count;
    int no_coefficients;     // 1 when no scale attribute was found
    int mode;                // equation in use, 0-7
    int attribute_type;      // equation the attributes suggest
    int use_attribute_type;
    char *units;
    char *radiance_units;
    float *radiance_scales;
    float *radiance_offsets;
    char *reflectance_units;
    float *reflectance_scales;
    float *reflectance_offsets;
    float *scales;
    float *offsets;
    float *fill_values;      // per layer; -8421 for none
    double *slopes;          // layer_count + 1 entries
    double *intercepts;
};
extern CalibrationState CALIBR;

// _FillValue of the selected data set; 3.4028235e38 when it has none.
extern float HDFUNDEF;

// Layer (calibration plane) of the tile under image pixel (row, col).
int32_t PlaneNB(int32_t row, int32_t col);
// One value through the calibration of a layer, the current layer, and back.
double apply_calibration_simple(int layer, double x);
double apply_calibration2(double x);
double apply_calibration_invers2(double y);
