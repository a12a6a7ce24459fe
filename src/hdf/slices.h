// Reading of data sets of rank three and more into the image record: one slice or a
// mosaic of all layers.
#pragma once

#include <cstdint>

// Reads the open data set `sds` of file `sd` by the slice selection; 1 done, 0 failed
// (reported, access closed).
int read_slices(int32_t sd, int32_t sds, int32_t rank, const int32_t *dims);

// Tile grid of n tiles of w x h on a screen of the given size: the grid with the largest
// scale at which every tile fits.
void mosaic_tile_grid(int32_t n, int32_t w, int32_t h, int32_t screenWidth,
                      int32_t screenHeight, int32_t *rows, int32_t *columns);

// Size of the default screen; 0 x 0 without a display.
void hdf_screen_size(int32_t *width, int32_t *height);
