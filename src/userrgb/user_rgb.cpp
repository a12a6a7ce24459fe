// User RGB composition.
#include "userrgb/userrgb.h"

#include <cstdlib>

#include <X11/Xlib.h>

#include "app/forms.h"
#include "modis/composites.h"

namespace {

// The values a slot starts with, apart from the histogram drawing size.
void start_values(UserRgbRecord &r) {
    const int32_t width = r.histo_width, height = r.histo_height;
    r = UserRgbRecord{};
    r.linear = 1;
    for (int c = 0; c < 3; c++) r.slice[c] = c;
    r.histo_width = width;
    r.histo_height = height;
    r.histo_bins = 256;
}

}  // namespace

void init_user_rgb_structures() {
    for (UserRgbRecord &r : UserRGB) {
        r.histo_width = r.histo_height = 0;
        start_values(r);
    }
}

void clear_rgb_structures(int slot) {
    if (slot < 0 || slot >= 10) return;
    UserRgbRecord &r = UserRGB[slot];
    for (int c = 0; c < 3; c++) {
        if (r.histo_pixmap[c] && display) XFreePixmap(display, r.histo_pixmap[c]);
        free(r.sds_text[c]);
        free(r.slice_text[c]);
    }
    start_values(r);
}

namespace {
// The slots hold their start values before anything reads them, with or without start-up.
const bool slotsReady = (init_user_rgb_structures(), true);
}  // namespace
