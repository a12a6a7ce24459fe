// Builders of the level-1B, surface-reflectance and derived-product composites, as the
// export rebuild and the mosaic commands call them.
#pragma once

#include <string>

#include "app/journal.h"

// Interleaved RGB composite of the open file at the export size: a new width x height x 3
// buffer into *image (a previous one freed); 1, or 0 when nothing was built.
using CompositeBuilder = int (*)(const char *fileName, unsigned char **image, int *width,
                                 int *height);
int build_modis_RGBSPECFORMATSTD(const char *fileName, unsigned char **image, int *width,
                                 int *height);
int build_modis_RGBSPECFORMATRAW(const char *fileName, unsigned char **image, int *width,
                                 int *height);
int build_modis_RGBSPECFORMATCOARSE(const char *fileName, unsigned char **image, int *width,
                                    int *height);
int build_modis_RGBSPECFORMATIDS(const char *fileName, unsigned char **image, int *width,
                                 int *height);
int build_modis_RGBSPECFORMATMOD09A1(const char *fileName, unsigned char **image, int *width,
                                     int *height);
int build_modis_RGBSPECFORMATMOD09VRIK(const char *fileName, unsigned char **image,
                                       int *width, int *height);

// Product composite: with green and blue null one interleaved RGB image into *red; the
// last two arguments are the requested size (0: the export size).
using ProductBuilder = int (*)(const char *fileName, unsigned char **red,
                               unsigned char **green, unsigned char **blue, int *width,
                               int *height, int askedWidth, int askedHeight);
int thermal_anomalieslevel1b(const char *fileName, unsigned char **red, unsigned char **green,
                             unsigned char **blue, int *width, int *height, int askedWidth,
                             int askedHeight);
int thermal_anomalieslevel1bRAW(const char *fileName, unsigned char **red,
                                unsigned char **green, unsigned char **blue, int *width,
                                int *height, int askedWidth, int askedHeight);
int thermal_level1b(const char *fileName, unsigned char **red, unsigned char **green,
                    unsigned char **blue, int *width, int *height, int askedWidth,
                    int askedHeight);
int thermal_level1bRAW(const char *fileName, unsigned char **red, unsigned char **green,
                       unsigned char **blue, int *width, int *height, int askedWidth,
                       int askedHeight);
int icewater_level1b(const char *fileName, unsigned char **red, unsigned char **green,
                     unsigned char **blue, int *width, int *height, int askedWidth,
                     int askedHeight);
int icewater_level1bRAW(const char *fileName, unsigned char **red, unsigned char **green,
                        unsigned char **blue, int *width, int *height, int askedWidth,
                        int askedHeight);
int ndvi_level1b(const char *fileName, unsigned char **red, unsigned char **green,
                 unsigned char **blue, int *width, int *height, int askedWidth,
                 int askedHeight);
int ndvi_level1bRAW(const char *fileName, unsigned char **red, unsigned char **green,
                    unsigned char **blue, int *width, int *height, int askedWidth,
                    int askedHeight);
int build_modis_rgbMOD09THERMALVRIK(const char *fileName, unsigned char **red,
                                    unsigned char **green, unsigned char **blue, int *width,
                                    int *height, int askedWidth, int askedHeight);
int build_modis_rgbRAWMOD09THERMALVRIK(const char *fileName, unsigned char **red,
                                       unsigned char **green, unsigned char **blue,
                                       int *width, int *height, int askedWidth,
                                       int askedHeight);

// The granule's composite added to the mosaic of baseName (plane files ".R", ".G", ".B"
// with the ".met" log, or an HDF mosaic when hdfMode is 1); 1, or 0.
int build_modis_RGB_Level1B_FILE(const char *fileName, const char *baseName, int clearFile,
                                 int plane, int x, int y, int hdfMode, const char *label);
int build_modis_RGB_RAW_Level1B_FILE(const char *fileName, const char *baseName,
                                     int clearFile, int plane, int x, int y, int hdfMode,
                                     const char *label);
int build_modis_RGBSPECFORMATONFILEMOD09A1(const char *fileName, const char *baseName,
                                           int clearFile, int plane, int x, int y,
                                           int hdfMode, const char *label);
int build_modis_RGBSPECFORMATONFILEMOD09VRIK(const char *fileName, const char *baseName,
                                             int clearFile, int plane, int x, int y,
                                             int hdfMode, const char *label);
// The same with bytePlanes: 1 for 8-bit planes, 0 for 16-bit planes.
int build_modis_RGBSPECFORMATONFILECOARSE(const char *fileName, const char *baseName,
                                          int clearFile, int bytePlanes, int plane, int x,
                                          int y, int hdfMode, const char *label);
int build_modis_RGBSPECFORMATONFILEIDS(const char *fileName, const char *baseName,
                                       int clearFile, int bytePlanes, int plane, int x, int y,
                                       int hdfMode, const char *label);

namespace gryvane {
// Journal texts of the builders' arguments.
inline std::string product_call_args(const char *fileName, unsigned char **red,
                                     unsigned char **green, unsigned char **blue, int a,
                                     int b) {
    auto set = [](unsigned char **p) { return p ? "set" : "null"; };
    return call_args("%s,%s,%s,%s,%d,%d", fileName ? fileName : "", set(red), set(green),
                     set(blue), a, b);
}
inline std::string mosaic_call_args(const char *fileName, const char *baseName, int clearFile,
                                    int bytePlanes, int plane, int x, int y, int hdfMode,
                                    const char *label) {
    return call_args("%s,%s,%d,%d,%d,%d,%d,%d,%s", fileName ? fileName : "",
                     baseName ? baseName : "", clearFile, bytePlanes, plane, x, y, hdfMode,
                     label ? label : "");
}
}  // namespace gryvane
