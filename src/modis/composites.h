// Builders of the level-1B, surface-reflectance and derived-product composites, as the
// export rebuild and the mosaic commands call them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Window composites: three 8-bit planes of the requested size into the slots (each the
// address of a plane pointer); the swath-grid builders keep their 16-bit planes in
// WINDOWKEEPTRACK only with keep set. 1, or 0 when nothing was built.
using WindowCompositeBuilder = int (*)(const char *fileName, unsigned char **red,
                                       unsigned char **green, unsigned char **blue, int width,
                                       int height);
using SwathCompositeBuilder = int (*)(const char *fileName, unsigned char **red,
                                      unsigned char **green, unsigned char **blue, int width,
                                      int height, int keep);
int build_modis_rgb1Hkm(const char *fileName, unsigned char **red, unsigned char **green,
                        unsigned char **blue, int width, int height);
int build_modis_rgbRAW(const char *fileName, unsigned char **red, unsigned char **green,
                       unsigned char **blue, int width, int height, int keep);
int build_modis_rgbCOARSE(const char *fileName, unsigned char **red, unsigned char **green,
                          unsigned char **blue, int width, int height);
int build_modis_rgbRAWCOARSE(const char *fileName, unsigned char **red, unsigned char **green,
                             unsigned char **blue, int width, int height, int keep);
int build_modis_rgbMOD09VRIK(const char *fileName, unsigned char **red, unsigned char **green,
                             unsigned char **blue, int width, int height);
int build_modis_rgbRAWMOD09VRIK(const char *fileName, unsigned char **red,
                                unsigned char **green, unsigned char **blue, int width,
                                int height, int keep);
// The 250 m twins of the swath surface-reflectance composites.
int build_modis_rgbMOD09VRIK250(const char *fileName, unsigned char **red,
                                unsigned char **green, unsigned char **blue, int width,
                                int height);
int build_modis_rgbRAWMOD09VRIK250(const char *fileName, unsigned char **red,
                                   unsigned char **green, unsigned char **blue, int width,
                                   int height, int keep);
int build_modis_rgbMOD09A1(const char *fileName, unsigned char **red, unsigned char **green,
                           unsigned char **blue, int width, int height);
int build_modis_rgbRAWMOD09A1(const char *fileName, unsigned char **red, unsigned char **green,
                              unsigned char **blue, int width, int height, int keep);
int build_modis_rgbIDS(const char *fileName, unsigned char **red, unsigned char **green,
                       unsigned char **blue, int width, int height);
int build_modis_rgbRAWIDS(const char *fileName, unsigned char **red, unsigned char **green,
                          unsigned char **blue, int width, int height, int keep);
// Steps of the level-1B composite that the workspace export drives itself: the open step
// (output grid, index maps, *sd), then one reprojected channel (0 red, 1 green, 2 blue)
// into the plane store; its 16-bit plane goes to *keep, or is freed when keep is null;
// 0 when the band could not be read.
int build_modis_rgb1Hkm_open(int32_t *sd, const char *fileName, int width, int height);
// With fill, the bottom-pixel filler runs on the resampled plane before it is stored.
int build_one_rgb_plane(int channel, const char *fileName, int32_t sd, int16_t **keep,
                        bool fill = false);
// Bottom-pixel filler on TOWOMOD's resampled plane (byte cells with byteCells, else
// 16-bit): every column's data widened by one cell up and down, then down by
// MISC_OPTIONS.bottom_pixel_filler more (at most 50); nothing when that is negative.
int fill_one_extra_pixel(int byteCells);
namespace gryvane {
// The cells that the last fill_one_extra_pixel wrote, flagged 1 over its plane (row-major,
// TOWOMOD's requested size then); empty when it wrote none or was off.
const std::vector<uint8_t> &last_filler_cells();
}  // namespace gryvane
// Swath window of the requested box in USERGEOMETRY for output on the swath grid.
void set_user_geometry(int swathWidth, int swathHeight);
// The builder of the open product type, reprojected or on the swath grid by paramsTO,
// at the requested size of TOWOMOD; 0 when nothing was built. flag is not read.
int build_modis_rgb_select(const char *fileName, int flag, unsigned char **red,
                           unsigned char **green, unsigned char **blue);
// Content type 0 of the MODIS window.
void build_RGB_MODIS_window();
// The derived-product composites of the MODIS window (content types 2 to 5), with the
// arguments of build_modis_rgb_select; 0 when nothing was built.
int build_modis_rgb_thermal_select(const char *fileName, int flag, unsigned char **red,
                                   unsigned char **green, unsigned char **blue);
int build_modis_rgb_THERMAL_select(const char *fileName, int flag, unsigned char **red,
                                   unsigned char **green, unsigned char **blue);
int build_modis_rgb_ICEWATER_select(const char *fileName, int flag, unsigned char **red,
                                    unsigned char **green, unsigned char **blue);
int build_modis_rgb_NDVI_select(const char *fileName, int flag, unsigned char **red,
                                unsigned char **green, unsigned char **blue);

// 1 once the ice/water or vegetation composite has said that it builds without the
// solar-zenith correction; the warning is given once per run.
extern int XMUWARNING;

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
namespace gryvane {
// Builder of a derived window content (2 to 5) for a product type, on the swath grid with
// raw; null when the content has none for that product.
ProductBuilder derived_product_builder(int content, int product, bool raw);
}  // namespace gryvane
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
// Derived products added to a mosaic, reprojected or on the swath grid (same arguments as
// build_modis_RGB_Level1B_FILE); 1, or 0.
int thermal_anomalieslevel1b_FILE(const char *fileName, const char *baseName, int clearFile,
                                  int plane, int x, int y, int hdfMode, const char *label);
int thermal_level1b_FILE(const char *fileName, const char *baseName, int clearFile, int plane,
                         int x, int y, int hdfMode, const char *label);
int icewater_level1b_FILE(const char *fileName, const char *baseName, int clearFile, int plane,
                          int x, int y, int hdfMode, const char *label);
int ndvi_level1b_FILE(const char *fileName, const char *baseName, int clearFile, int plane,
                      int x, int y, int hdfMode, const char *label);
int thermal_anomalieslevel1bRAW_FILE(const char *fileName, const char *baseName, int clearFile,
                                     int plane, int x, int y, int hdfMode, const char *label);
int thermal_level1bRAW_FILE(const char *fileName, const char *baseName, int clearFile,
                            int plane, int x, int y, int hdfMode, const char *label);
int icewater_level1bRAW_FILE(const char *fileName, const char *baseName, int clearFile,
                             int plane, int x, int y, int hdfMode, const char *label);
int ndvi_level1bRAW_FILE(const char *fileName, const char *baseName, int clearFile, int plane,
                         int x, int y, int hdfMode, const char *label);
// Polar mosaics: the short-wave band files of the granule (two values back), the ice
// reflectance planes at the update's offsets, and the selector plane of the base name.
int create_polar_swir_files(const char *fileName, int *first, int *second);
int create_polar_ice_brdfKokZeg(const char *baseName, int ry, int cx);
int create_polar_swir_index(const char *baseName, int baseLength, int W, int H, int bottomUp,
                            int first, int second, int clear, int background,
                            const uint8_t *red);
int build_modis_RGBSPECFORMATONFILEMOD09A1(const char *fileName, const char *baseName,
                                           int clearFile, int plane, int x, int y,
                                           int hdfMode, const char *label);
int build_modis_RGBSPECFORMATONFILEMOD09VRIK(const char *fileName, const char *baseName,
                                             int clearFile, int plane, int x, int y,
                                             int hdfMode, const char *label);
// Workers of the gridded mosaics: 8-bit display planes (1B) or the product's 16-bit
// values (2B, big-endian plane files).
int build_modis_RGBSPECFORMATONFILECOARSE1B(const char *fileName, const char *baseName,
                                            int clearFile, int plane, int x, int y,
                                            int hdfMode, const char *label);
int build_modis_RGBSPECFORMATONFILECOARSE2B(const char *fileName, const char *baseName,
                                            int clearFile, int plane, int x, int y,
                                            int hdfMode, const char *label);
int build_modis_RGBSPECFORMATONFILEIDS1B(const char *fileName, const char *baseName,
                                         int clearFile, int plane, int x, int y, int hdfMode,
                                         const char *label);
int build_modis_RGBSPECFORMATONFILEIDS2B(const char *fileName, const char *baseName,
                                         int clearFile, int plane, int x, int y, int hdfMode,
                                         const char *label);
// The same with bytePlanes: 1 for 8-bit planes, 0 for 16-bit planes.
int build_modis_RGBSPECFORMATONFILECOARSE(const char *fileName, const char *baseName,
                                          int clearFile, int bytePlanes, int plane, int x,
                                          int y, int hdfMode, const char *label);
int build_modis_RGBSPECFORMATONFILEIDS(const char *fileName, const char *baseName,
                                       int clearFile, int bytePlanes, int plane, int x, int y,
                                       int hdfMode, const char *label);

namespace gryvane {
// The resampled plane taken out of TOWOMOD (the next resampling allocates a new one).
void *take_output_plane();
// Zeroed interleaved image of width x height x 3 bytes into *image (a previous one
// freed); false after saying that there is no memory.
bool allocate_export_image(unsigned char **image, int width, int height);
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

// 3.75 micron albedo of the red plane and water vapour content at one pixel, from the
// column and row ratios of a data set to the 1 km atmospheric planes, the source row and
// column, the pixel geometry and the seven thermal inputs; 9999 without those planes.
void compute_all_for_thermal(float columnRatio, float rowRatio, int row, int column,
                             const float *geometry, const float *inputs, float *albedo,
                             float *water);
