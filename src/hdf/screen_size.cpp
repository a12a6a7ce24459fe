// Size of the default screen, for laying out mosaics of layers.
#include "app/forms.h"
#include "hdf/slices.h"

void hdf_screen_size(int32_t *width, int32_t *height) {
    *width = display ? DisplayWidth(display, screen) : 0;
    *height = display ? DisplayHeight(display, screen) : 0;
}
