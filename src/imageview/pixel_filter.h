// Pixel filters: the overflow, solar-zenith and filter-file bit masks and the per-pixel
// tests through which image builders keep, replace or drop pixels (the keep test itself
// is app/pixel_keep.h).
#pragma once

#include <cstdint>

#include "app/display_records.h"
#include "app/pixel_keep.h"

// Nonzero when the overflow mask marks the pixel; then the two band-1 substitutes.
int over_pixel(int row, int column, uint16_t *first_out, uint16_t *second_out);
void CLEAR_PIXELFILTER();
namespace gryvane {
// over_pixel answers 0 for every pixel (no overflow mask in force).
bool overflow_mask_idle();
}  // namespace gryvane
int IS_PIXELFILTER_ENHANCE();
int check_mask04(long position);

// SD identifier of the file of a pixel-filter condition: the open file `input` itself
// (shared, through SDSTART) when `maskfile` is null or empty; otherwise a handle of its own
// to `maskfile`, taken relative to the directory of `input` unless it begins with / or .
// -1 when it does not open.
int32_t open_filter_file(const char *input, const char *maskfile);
