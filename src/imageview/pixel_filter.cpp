// The pixel-filter record and the per-pixel tests of the image builders.
#include "imageview/pixel_filter.h"

#include "app/numeric.h"
#include "plot/plot.h"

#include <cstdlib>
#include "imageview/modis_window_records.h"

// Answers per-pixel questions from the buffers held in the shared PIXELFILTER record. The overflow
// test looks a pixel up in over_mask and can hand back two substitute values scaled from the same
// cell, while the flag test reads one bit by linear position. Both give a neutral answer, 0 and 1
// respectively, when their buffer is absent. CLEAR_PIXELFILTER frees the overflow and solar
// buffers and nulls the pointers, which also turns the overflow test off.
int over_pixel(int row, int column, uint16_t *first_out, uint16_t *second_out) {
    const PixelFilter &f = PIXELFILTER;
    if (!f.overflow_on || MAINWINDOWTYPE != 0 || !f.over_mask) return 0;
    long cell = 0;
    if (!gryvane::pixel_mask_bit(f.over_mask, f.over_width, f.over_height, row, column,
                                 f.over_scale_x, f.over_scale_y, &cell))
        return 0;
    if (first_out) {
        // Marks in the spare rows below the granule have no band-1 value.
        const long cells = static_cast<long>(f.over_width) * f.over_height;
        const double s = (f.over_substitute && cell < cells) ? f.over_substitute[cell] : 0.0;
        *first_out = gryvane::float_to_int<uint16_t>(s * 1.70845 + 1627.76 + 0.5);
        // Filled only along with first_out; a caller passing second_out alone gets the return
        // value and nothing else.
        if (second_out) *second_out = gryvane::float_to_int<uint16_t>(s * 1.7064 + 907.455 + 0.5);
    }
    return 1;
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

// Returns 0 only where the flag is set; a missing buffer or a position outside it counts as 1.
int check_mask04(long position) {
    const PixelFilter &f = PIXELFILTER;
    const long cells = static_cast<long>(f.flags_width) * f.flags_height;
    if (!f.pixel_flags || position < 0 || position >= cells) return 1;
    return (f.pixel_flags[position] & 4) ? 0 : 1;
}
