// The pixel filter's per-pixel keep test of the image builders and its scale to the image.
#include "app/pixel_keep.h"

#include "app/bits.h"
#include "app/numeric.h"

namespace {

// Mask pixels for each image pixel: a mask 500 wide over an image 1000 wide gives 0.5. A missing
// mask or an empty image gives 0, which also avoids a division by zero.
float mask_scale(const void *mask, int mask_size, int image_size) {
    if (!mask || image_size <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(mask_size) / image_size);
}

// Mask row or column of an image row or column: rounded to the nearest mask pixel.
long mask_position(int image_position, float scale) {
    // Row 3 at scale 0.5 gives 1.5, and adding a half before the cut makes it 2.
    const float product = static_cast<float>(image_position) * scale;
    return gryvane::float_to_int<long>(static_cast<double>(product) + 0.5);
}

}  // namespace

bool gryvane::pixel_mask_bit(const unsigned char *mask, int width, int height, int row,
                             int column, float scale_x, float scale_y, long *cell) {
    const long r = mask_position(row, scale_y);
    const long c = mask_position(column, scale_x);
    const long n = r * width + c;
    // Rounding can reach one row past the mask: row 999 at scale 0.5 gives 500 for a height of
    // 500, which the extra row in this bound allows for. The test comes before the read, and
    // `cell` is left alone when it fails.
    if (r < 0 || c < 0 || n >= static_cast<long>(height + 1) * (width + 8)) return false;
    if (cell) *cell = n;
    return bitread(n, mask) != 0;
}

// The factors are stored, so this has to run again after a change of the image size or of a mask,
// before keep_pixel is used.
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

// A set bit drops the pixel. A filter-file mask decides alone; the solar mask counts only without
// one and when switched on. Pixels outside the mask are kept.
int keep_pixel(int row, int column) {
    const PixelFilter &f = PIXELFILTER;
    if (f.filter_mask)
        return gryvane::pixel_mask_bit(f.filter_mask, f.filter_width, f.filter_height, row,
                                       column, f.filter_scale_x, f.filter_scale_y, nullptr) ? 0 : 1;
    if (!f.solar_on || !f.solar_mask) return 1;
    return gryvane::pixel_mask_bit(f.solar_mask, f.solar_width, f.solar_height, row, column,
                                   f.solar_scale_x, f.solar_scale_y, nullptr) ? 0 : 1;
}

// Has to follow the same conditions as keep_pixel, so that a caller may skip the test for each
// pixel.
bool gryvane::pixel_filter_keeps_all() {
    const PixelFilter &f = PIXELFILTER;
    return !f.filter_mask && (!f.solar_on || !f.solar_mask);
}
