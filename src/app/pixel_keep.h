// The pixel filter's keep test: the image builders of every floor drop the pixels that the
// filter-file or solar-zenith mask marks.
#pragma once

#include "app/display_records.h"

// Size of the image about to be filtered; recomputes the mask scale factors.
void set_PIXELFILTER_resolution(int width, int height);
// 1 to keep image pixel (row, column), 0 to drop it.
int keep_pixel(int row, int column);
namespace gryvane {
// keep_pixel answers 1 for every pixel (no filter-file or solar mask in force).
bool pixel_filter_keeps_all();
// Bit of image pixel (row, column) in a mask of (height + 1) x (width + 8) bits scaled to
// the image; false outside it. `cell`, when given, receives the mask position.
bool pixel_mask_bit(const unsigned char *mask, int width, int height, int row, int column,
                    float scale_x, float scale_y, long *cell);
}  // namespace gryvane
