// The display records and their start-up values.
#include "app/display_records.h"

// Sets the start-up state of the shared display records: both CONVERT ranges begin at -1 to -1,
// equal ends that ask for the automatic range, and the scale factors in PIXELFILTER begin at 1 so
// they change nothing.
ConversionSettings CONVERT = {
    -1.0, -1.0, -1.0, -1.0, -1, 0, 1, 0,
    {4, 10, 3, 2, 1, 11, 8, 13, 14, 15, 6, 9, 12, 0},
    {"Magenta", "Yellow", "Green", "Red", "White", "Coral", "Forest", "Plum", "Cyan",
     "Turquoise", "Blue", "Sienna", "Violet", "Black"},
    {}, {}, {}, {}};

ImageDrawing SCREEN = {};

namespace {

PixelFilter initial_filter() {
    PixelFilter f = {};
    f.over_scale_x = f.over_scale_y = 1.0f;
    f.solar_drop_night = 1;
    f.solar_scale_x = f.solar_scale_y = 1.0f;
    f.function_is_and = 1;
    // Zero would read as a resolved rank, so each condition is marked unresolved after the zero
    // fill.
    for (PixelFilterCondition &c : f.conditions) c.rank = -1;
    return f;
}

}  // namespace

PixelFilter PIXELFILTER = initial_filter();

int32_t PIXEL_LABEL_WIDTH = 0;

const RgbEnhancement RGBSHIFT_START = {0,
                                       0,
                                       {0, 2000, 0, 2000, 0, 2000},
                                       {0, 3000, 0, 6000, 0, 5000},
                                       {5.0f, 8.5f, 5.0f, 8.5f, 5.0f, 8.5f},
                                       {260, 300, 240, 300, 285, 315},
                                       {0, 22000, 0, 16000, 0, 14000},
                                       {0, 100, 0, 100, 0, 100},
                                       {0, 1, 0, 1, 0, 1}};
// Must stay below RGBSHIFT_START, since objects in one file are initialised from top to bottom.
RgbEnhancement RGBSHIFT = RGBSHIFT_START;
