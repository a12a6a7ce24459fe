// Size of the default screen, for laying out mosaics of layers.
#include "app/display.h"
#include "hdf/slices.h"

void hdf_screen_size(int32_t *width, int32_t *height) {
    *width = SCREEN_DEF.width;
    *height = SCREEN_DEF.height;
}
