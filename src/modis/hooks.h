// Filled by startup/wire_modis.cpp through gryvane::wire_subsystems(), which the program
// and every test binary call first; startup/hook_slots.cpp lists each slot, and an
// empty one stops the start-up with its table and slot name.
// What the granule model and the MODIS windows need of the overlays, the writers, the
// workspace link, the user RGB and AIRS windows and the command-file settings. The writers
// and the user RGB files, above, reach the workspace planes, AIRS and the mosaic list
// through it too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/column_filler.h"
#include "app/hook.h"

namespace gryvane {
struct ModisHooks {
    // Overlays drawn into image planes (interleaved RGB when `mode` is 0, one plane when 1).
    void (*draw_map_overlays)(int mode, unsigned char *plane1, unsigned char *plane2,
                              unsigned char *plane3, int width, int height) = nullptr;
    void (*draw_grid_labels)(int mode, unsigned char *plane1, unsigned char *plane2,
                             unsigned char *plane3, int width, int height) = nullptr;
    void (*draw_annotations)(int mode, unsigned char *plane1, unsigned char *plane2,
                             unsigned char *plane3, int width, int height) = nullptr;
    // Map overlays kept aside for the planes of a mosaic, merged into plane `planeIndex`.
    void (*merge_map_overlays)(int planeIndex, unsigned char *plane, int width,
                               int height) = nullptr;
    // Whether overlays are drawn on images without a projection.
    int (*overlays_wanted)() = nullptr;
    // The colour scale of the one-layer window.
    void (*draw_colour_scale)() = nullptr;

    // The user RGB windows that follow the MODIS window, and their images on demand.
    void (*rebuild_user_rgb_windows)() = nullptr;
    void (*resize_user_rgb_windows)(int width, int height, int border, int excluded) = nullptr;
    void (*unzoom_user_rgb_windows)() = nullptr;
    int (*build_user_rgb)(const char *fileName, unsigned char **red, unsigned char **green,
                          unsigned char **blue, int *width, int *height, int askedWidth,
                          int askedHeight) = nullptr;
    int (*write_user_rgb)(const char *fileName, const char *baseName, int clearFile,
                          int bytePlanes, int plane, int x, int y, int hdfMode,
                          const char *label) = nullptr;

    // AIRS files: calibration.
    void (*calibrate_airs)(int count, void **buffer, int numberType, int layer) = nullptr;

    // Calibration of a slice as the export options ask.
    void (*calibrate_for_export)(int count, void **buffer, int32_t numberType,
                                 int layer) = nullptr;
    void (*correct_solar_zenith)(int width, int height, void **buffer,
                                 int32_t *numberType) = nullptr;

    // Writers: headers, attributes and mosaic files.
    void (*write_header)(int mode, FILE **header, int width, int height, int numberType,
                         const std::string &basePath, const char *title) = nullptr;
    std::string (*projection_title)(bool withParameters) = nullptr;
    int (*slice_info)(const char *file, int32_t sdsIndex, int32_t *width, int32_t *height,
                      int32_t *numberType, int32_t *valueSize, int32_t *rank,
                      char *name) = nullptr;
    const char *(*file_name)(const char *path) = nullptr;
    void (*copy_sds_attributes)(int32_t id, int32_t sds, const char *inputFile,
                                int32_t sdsIndex) = nullptr;
    void (*copy_global_attributes)(int32_t id, const char *inputFile,
                                   const char *outputFile) = nullptr;
    int (*merge_mosaic_file)(const char *path, const void *image, int clear, int width,
                             int height, int numberType, int valueSize, int firstRow,
                             int firstColumn, int sourceWidth, int sourceHeight,
                             int flipRows) = nullptr;
    // Rows of a mosaic: the background value, the file row of a source row (-1 outside),
    // a source row merged into the cells still at background, the number types taken.
    std::vector<unsigned char> (*mosaic_background)(int numberType, int valueSize) = nullptr;
    int (*mosaic_row)(int i, int height, int firstRow, int sourceHeight, int flipRows) = nullptr;
    bool (*merge_mosaic_row)(unsigned char *fileRow, const unsigned char *update, int width,
                             int valueSize, int firstColumn, int sourceWidth, int numberType,
                             const std::vector<unsigned char> &background,
                             const FillerRow &filler) = nullptr;
    bool (*is_mosaic_number_type)(int numberType) = nullptr;
    // The printing of the window's image.
    void (*print_image)(int which) = nullptr;

    // Planes sent to the workspace and its projects.
    void (*send_plane)(int numberType, int plane, int x, int y, const void *data, int width,
                       int height, const char *sourceName) = nullptr;
    int (*create_mosaic_plane)(int plane, int numberType, int x, int y, int width, int height,
                               int clear, double background) = nullptr;
    int (*send_mosaic_sds)(int numberType, int plane, const void *image, int sourceWidth,
                           int sourceHeight, int width, int height, const char *description,
                           int flipRows, int firstRow, int firstColumn) = nullptr;
    void (*send_mosaic_image)(int numberType, int plane, const void *image, int ignored,
                              int sourceWidth, int sourceHeight, int width, int height,
                              int background, int flipRows, int firstRow,
                              int firstColumn) = nullptr;
    void (*send_mosaic_image_overlap)(int numberType, int plane, const void *data, int ignored,
                                      int dataWidth, int dataHeight, int mosaicWidth,
                                      int mosaicHeight, int background, int bottom,
                                      int rowOffset, int columnOffset,
                                      uint8_t *overlap) = nullptr;
    void (*check_mosaic_overlap)(int numberType, int plane, int newMosaic, int dataWidth,
                                 int dataHeight, int mosaicWidth, int mosaicHeight,
                                 int background, int bottom, int rowOffset,
                                 int columnOffset) = nullptr;
    void (*load_lightning)(int set, int plane) = nullptr;
    void (*merge_lightning)(int plane) = nullptr;
    // A new project of the planes: an RGB image, or data planes of which the shown ones
    // are stretched.
    int (*send_rgb_project)(int firstPlane, int lastPlane, int x, int y, int width,
                            int height) = nullptr;
    int (*send_data_project)(int firstPlane, int lastPlane, int x, int y, int width,
                             int height) = nullptr;

    // Command-file settings: the pixel-filter masks and the list of mosaic outputs.
    void (*set_up_pixel_masks)() = nullptr;
    void (*note_mosaic_output)(const char *name, int numberType) = nullptr;
};
extern ModisHooks MODIS_HOOKS;
}  // namespace gryvane
