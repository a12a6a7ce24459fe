// Band readers of the swath surface-reflectance product: one band along the reading plan,
// over the bilinear box or whole, values limited to -32700..32700 (0 where the pixel
// filter drops the pixel); the scaled byte reader of the thermal-anomaly composite; and
// the 250 m channels, green and blue sharpened by band 1. 1 read, 0 not.
#pragma once

#include <cstdint>

// Red, green, blue at 500 m (0-2) and 1 km (3-5); the 250 m band 1 and the 500 m green
// and blue sources of the 250 m channels (6-8).
extern const char *const RGBSLICENAME[9];

int get_simpleszacorslice16bcrop(int32_t sd, const char *name, int layer, int16_t **buffer,
                                 int32_t *width, int32_t *height);
int get_simpleszacorslice16bcrop_nearpix(int32_t sd, const char *name, int layer,
                                         int16_t **buffer, int32_t *width, int32_t *height);
int get_simpleszacorslice16bcrop_bilin(int32_t sd, const char *name, int layer,
                                       int16_t **buffer, int32_t *width, int32_t *height);
int get_simpleszacorslice16bnoshift(int32_t sd, const char *name, int layer, int16_t **buffer,
                                    int32_t *width, int32_t *height);
// Bytes (value - offset) x scale, truncated and limited to 0..255, along the reading plan;
// *buffer receives a new byte buffer.
int get_simpleszacorsliceautoscalecrop(int32_t sd, int byteOutput, const char *name, int layer,
                                       uint8_t **buffer, int32_t *width, int32_t *height,
                                       double scale, float offset);
// Prints the count of non-zero bytes of a width x height plane.
void test_zero(const uint8_t *plane, int width, int height);

// 250 m channels (0 red, 1 green, 2 blue); the width and height are the 250 m band's.
int get_simpleszacorslice16b250crop(int channel, int32_t sd, int16_t **buffer, int32_t *width,
                                    int32_t *height);
int get_simpleszacorslice16b250crop_nearpix(int channel, int32_t sd, int16_t **buffer,
                                            int32_t *width, int32_t *height);
int get_simpleszacorslice16b250crop_bilin(int channel, int32_t sd, int16_t **buffer,
                                          int32_t *width, int32_t *height);
int get_simpleszacorslice16b250noshift(int channel, int32_t sd, int16_t **buffer,
                                       int32_t *width, int32_t *height);
// The zoomed 250 m swath at TOWOMOD's output size, column and row steps in output pixels
// per 250 m pixel.
int get_sdsslicesubsetbyname250mod09(int channel, int32_t sd, int32_t *width, int32_t *height,
                                     int32_t *numberType, int32_t *bytesPerValue,
                                     void **buffer, double columnStep, double rowStep);

namespace gryvane {
// Sharpened 250 m value of a 500 m source x: x / (b1_500 / b1_250) in single precision,
// limited to -32700..32700; a NaN result (0/0 anywhere) is 0.
int16_t sharpen_value(int16_t b1_250, int16_t b1_500, int16_t x);
}  // namespace gryvane
