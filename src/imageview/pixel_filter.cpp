// The pixel-filter record and the per-pixel tests of the image builders.
#include "imageview/pixel_filter.h"

#include "app/numeric.h"
#include "plot/plot.h"

#include <cstdlib>
#include "imageview/modis_window_records.h"

namespace {

float mask_scale(const void *mask, int mask_size, int image_size) {
    if (!mask || image_size <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(mask_size) / image_size);
}

// Mask row or column of an image row or column: rounded to the nearest mask pixel.
long mask_position(int image_position, float scale) {
    const float product = static_cast<float>(image_position) * scale;
    return gryvane::float_to_int<long>(static_cast<double>(product) + 0.5);
}

// Bit of the pixel in a mask of (height + 1) x (width + 8) bits; false outside it.
bool mask_bit(const unsigned char *mask, int width, int height, int row, int column,
              float scale_x, float scale_y, long *cell) {
    const long r = mask_position(row, scale_y);
    const long c = mask_position(column, scale_x);
    const long n = r * width + c;
    if (r < 0 || c < 0 || n >= static_cast<long>(height + 1) * (width + 8)) return false;
    if (cell) *cell = n;
    return bitread(n, mask) != 0;
}

}  // namespace

void set_PIXELFILTER_resolution(int width, int height) {
    PixelFilter &f = PIXELFILTER;
    f.image_width = width;
    f.image_height = height;
    f.over_scale_x = mask_scale(f.over_mask, f.over_width, width);
    f.over_scale_y = mask_scale(f.over_mask, f.over_height, height);
    f.solar_scale_x = mask_scale(f.solar_mask, f.solar_width, width);
    f.solar_scale_y = mask_scale(f.solar_mask, f.solar_height, height);
    f.filter_scale_x = mask_scale(f.filter_mask, f.filter_width, width);
    f.filter_scale_y = mask_scale(f.filter_mask, f.filter_height, height);
}

int keep_pixel(int row, int column) {
    const PixelFilter &f = PIXELFILTER;
    if (f.filter_mask)
        return mask_bit(f.filter_mask, f.filter_width, f.filter_height, row, column,
                        f.filter_scale_x, f.filter_scale_y, nullptr) ? 0 : 1;
    if (!f.solar_on || !f.solar_mask) return 1;
    return mask_bit(f.solar_mask, f.solar_width, f.solar_height, row, column, f.solar_scale_x,
                    f.solar_scale_y, nullptr) ? 0 : 1;
}

int over_pixel(int row, int column, uint16_t *first_out, uint16_t *second_out) {
    const PixelFilter &f = PIXELFILTER;
    if (!f.overflow_on || MAINWINDOWTYPE != 0 || !f.over_mask) return 0;
    long cell = 0;
    if (!mask_bit(f.over_mask, f.over_width, f.over_height, row, column, f.over_scale_x,
                  f.over_scale_y, &cell))
        return 0;
    if (first_out) {
        // Marks in the spare rows below the granule have no band-1 value.
        const long cells = static_cast<long>(f.over_width) * f.over_height;
        const double s = (f.over_substitute && cell < cells) ? f.over_substitute[cell] : 0.0;
        *first_out = gryvane::float_to_int<uint16_t>(s * 1.70845 + 1627.76 + 0.5);
        if (second_out) *second_out = gryvane::float_to_int<uint16_t>(s * 1.7064 + 907.455 + 0.5);
    }
    return 1;
}

bool gryvane::pixel_filter_keeps_all() {
    const PixelFilter &f = PIXELFILTER;
    return !f.filter_mask && (!f.solar_on || !f.solar_mask);
}

bool gryvane::overflow_mask_idle() {
    const PixelFilter &f = PIXELFILTER;
    return !f.overflow_on || MAINWINDOWTYPE != 0 || !f.over_mask;
}

void CLEAR_PIXELFILTER() {
    std::free(PIXELFILTER.over_mask);
    std::free(PIXELFILTER.over_substitute);
    std::free(PIXELFILTER.solar_mask);
    PIXELFILTER.over_mask = nullptr;
    PIXELFILTER.over_substitute = nullptr;
    PIXELFILTER.solar_mask = nullptr;
}

int IS_PIXELFILTER_ENHANCE() {
    const PixelFilter &f = PIXELFILTER;
    return (f.lut_on && f.enhance_min != f.enhance_max && f.pixel_flags) ? 1 : 0;
}

int check_mask04(long position) {
    const PixelFilter &f = PIXELFILTER;
    const long cells = static_cast<long>(f.flags_width) * f.flags_height;
    if (!f.pixel_flags || position < 0 || position >= cells) return 1;
    return (f.pixel_flags[position] & 4) ? 0 : 1;
}
