// The MODIS window's image rebuilt at the export size, the reprojection context kept
// around such a rebuild, data-set slices projected onto the output grid, and the earth
// locator icon stamped into output images. Included by modis.h.
#pragma once

#include <cstdint>
#include <functional>

// Rebuilds the window content into one new interleaved RGB buffer (the caller frees it).
// `type` is window number x 100 + MAINWINDOWTYPE; non-zero on success, 0 when nothing was
// built.
int build_modis_RGBSPECFORMAT(int type, const char *fileName, unsigned char **image,
                              int *width, int *height);
// Adds the current composite to the mosaic plane files (or HDF mosaic) of `baseName`;
// the builder's result, 0 on failure.
int build_modis_RGBSPECFORMATONFILE(const char *fileName, const char *baseName, int clearFile,
                                    int bytePlanes, int plane, int x, int y, int hdfMode,
                                    const char *label);
namespace gryvane {
// Runs `write` with TOWOMOD's output grid (box, scales, sizes) as the last
// build_modis_RGBSPECFORMAT sampled it, then puts the current one back: the builder
// restores the caller's context before it returns.
void with_built_grid(const std::function<void()> &write);
// Runs `write` with TOWOMOD's output grid set to the requested box at width x height cells,
// as a finished mosaic holds it (each granule leaves its own narrowed box behind), then
// puts the current state back. LINEAR and the map projections; others run `write` as
// they are.
void with_mosaic_grid(int width, int height, const std::function<void()> &write);
}  // namespace gryvane
// Cities, map drawings, grid labels, the earth icon (interleaved images, while `addings`
// is set) and annotations. With `green` null, *red is one interleaved RGB image, else the
// three are 8-bit planes. Nothing when *red is absent.
void insert_all_addings(unsigned char **red, unsigned char **green, unsigned char **blue,
                        int width, int height);
// Reprojection context of TOWOMOD and the unprojected swath box; one snapshot.
void MODIS_save_context();
void MODIS_restore_context();
// 1 when an RGB composite can be built for the open file.
int is_rgb_image();
namespace gryvane {
// Size code of the resamplers for a value size in bytes; -1 for any other size.
int resample_size_code(int valueSize);
}  // namespace gryvane
// Two calls: prepare (non-zero) sets the output grid and builds the index maps, 1 when
// ready; then prepare 0 resamples *slice (numberType, width x height values of valueSize
// bytes; replaced when it must be resized) into *output, which the caller owns. outWidth
// and outHeight get the output size. squarePixel -1 keeps the rule, 0/1 forces it.
int MODISliceProjection(int prepare, int numberType, void **slice, int width, int height,
                        int valueSize, void **output, int *outWidth, int *outHeight,
                        int squarePixel);

// Earth locator icon.
// A line of `value`, `width` pixels thick, into a raster of rows x rowLength bytes; only
// the whole buffer bounds the writes.
void drawgraphline(int x1, int y1, int x2, int y2, int value, int width, int rowLength,
                   int rows, unsigned char *buffer);
// Stamps the icon into an interleaved RGB image of TOWOMOD's requested size.
void insert_hearth_icon(unsigned char *image);
// Stamps the icon into the plane files name + ".R", ".G", ".B" (the suffix written at
// name[suffixAt]) of width bytes x height rows.
void insert_hearth_iconfile(char *name, int suffixAt, int width, int height);
namespace gryvane {
// The icon stamped into an interleaved RGB image of width x height; pixels beyond the
// image are skipped.
void stamp_earth_icon(unsigned char *image, long width, long height);
// Renderer of the icon raster (BuildSmallIconmem); tests may put their own in.
extern void (*SMALL_ICON_RENDERER)(unsigned char **raster);
}  // namespace gryvane
