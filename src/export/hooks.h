// What the writers need of higher floors (the workspace planes, the user RGB composite,
// the AIRS calibration, the mosaic command's output list); the composition root fills the
// table. The user RGB writers reach the workspace planes through it as well.
#pragma once

namespace gryvane {
struct ExportHooks {
    // ---- workspace planes
    // Stores `value` as the number type's background in the first `count` values.
    void (*fill_background)(void *buffer, long count, int numberType, double value) = nullptr;
    // A width x height rectangle written into plane `plane` at x, y.
    void (*write_plane)(int numberType, int plane, int x, int y, const void *data, int width,
                        int height, const char *sourceName) = nullptr;
    // A mosaic plane filled with the background (1), or 0.
    int (*create_mosaic_plane)(int plane, int numberType, int x, int y, int width, int height,
                               int clear, double background) = nullptr;
    // A data set merged into a mosaic plane where it holds the background.
    int (*merge_mosaic_data_set)(int numberType, int plane, const void *image, int sourceWidth,
                                 int sourceHeight, int width, int height,
                                 const char *description, int flipRows, int firstRow,
                                 int firstColumn) = nullptr;
    // An image merged into a mosaic plane where it holds `background`.
    void (*merge_mosaic_image)(int numberType, int plane, const void *image, int ignored,
                               int sourceWidth, int sourceHeight, int width, int height,
                               int background, int flipRows, int firstRow,
                               int firstColumn) = nullptr;
    // Planes firstPlane..lastPlane recorded in the project once written: image planes
    // (stretched 0..255) or data set planes.
    int (*record_image_planes)(int firstPlane, int lastPlane, int x, int y, int width,
                               int height) = nullptr;
    int (*record_data_planes)(int firstPlane, int lastPlane, int x, int y, int width,
                              int height) = nullptr;

    // ---- others
    // A data-set mosaic file written during one mosaic command.
    void (*note_mosaic_file)(const char *name, int numberType) = nullptr;
    // The current user RGB composite at the requested size (0: the export size); 1, or 0.
    int (*user_rgb_composite)(const char *fileName, unsigned char **red, unsigned char **green,
                              unsigned char **blue, int *width, int *height, int askedWidth,
                              int askedHeight) = nullptr;
    // 1, and the file marked as AIRS, for an AIRS file name.
    int (*is_airs_file)(const char *name) = nullptr;
    // A slice replaced by AIRS-calibrated 32-bit floats of channel `layer`.
    void (*airs_calibrate)(int count, void **buffer, int numberType, int layer) = nullptr;
};
extern ExportHooks EXPORT_HOOKS;
}  // namespace gryvane
