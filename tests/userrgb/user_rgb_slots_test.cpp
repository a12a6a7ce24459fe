// The ten user RGB slots: start values and clearing a slot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/forms.h"
#include "support/xvfb.h"
#include "userrgb/userrgb.h"

using namespace gryvane_test;

namespace {

// The histogram size is a parameter because the two resets differ: init_user_rgb_structures zeroes
// it, clear_rgb_structures keeps it. Channel c starts on slice c, so a three-layer cube gives each
// channel its own layer.
void expect_start_values(const UserRgbRecord &r, int histoWidth, int histoHeight) {
    EXPECT_EQ(r.linear, 1);
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(r.slice[c], c);
        EXPECT_EQ(r.complement[c], 0);
        EXPECT_EQ(r.user[c][0], 0);
        EXPECT_EQ(r.user[c][1], 0);
        EXPECT_EQ(r.used[c][0], 0);
        EXPECT_EQ(r.used[c][1], 0);
        EXPECT_EQ(r.sds_text[c], nullptr);
        EXPECT_EQ(r.slice_text[c], nullptr);
        EXPECT_EQ(r.histo_pixmap[c], 0u);
        EXPECT_EQ(r.list_line[c], 0);
        EXPECT_EQ(r.layer_dim[c], 0);
        for (int d = 0; d < 6; d++) EXPECT_EQ(r.dim_index[c][d], 0);
        for (int b = 0; b < 256; b++) EXPECT_EQ(r.histogram[c][b], 0);
    }
    EXPECT_EQ(r.histo_bins, 256);
    EXPECT_EQ(r.histo_width, histoWidth);
    EXPECT_EQ(r.histo_height, histoHeight);
    EXPECT_EQ(r.number_type, 0);
    EXPECT_EQ(r.maps_width, 0);
    EXPECT_EQ(r.shell, nullptr);
    EXPECT_EQ(r.drawing, nullptr);
}

// Fills every field of a slot as a composite in use would.
void fill(UserRgbRecord &r, unsigned long pixmap) {
    r.linear = 0;
    for (int c = 0; c < 3; c++) {
        r.slice[c] = 7;
        r.complement[c] = 1;
        r.used[c][0] = r.user[c][1] = 3.5;
        // Heap copies, so that they can be released with free, as the start-up test does by hand.
        r.sds_text[c] = strdup("(10 x 20) Band");
        r.slice_text[c] = strdup("1,*,*");
        r.list_line[c] = r.width_dim[c] = r.height_dim[c] = r.layer_dim[c] = 2;
        r.layer_count[c] = r.sds_number[c] = 9;
        // Here and in the histogram the last element is set, so a reset that stops short of the
        // array's end is caught.
        r.dim_index[c][5] = 4;
        r.histogram[c][255] = 12;
    }
    r.histo_pixmap[1] = pixmap;
    r.number_type = 22;
    r.maps_width = r.maps_height = 40;
    r.histo_width = 300;
    r.histo_height = 120;
}

TEST(UserRgbSlots, StartUpValuesInEverySlot) {
    // Holds only while no earlier test in the same process has left a slot changed.
    for (const UserRgbRecord &r : UserRGB) expect_start_values(r, 0, 0);  // before start-up
    fill(UserRGB[0], 0);
    // The slot still holds these pointers after the free, so init_user_rgb_structures has to
    // overwrite them without freeing them again.
    for (int c = 0; c < 3; c++) {
        free(UserRGB[0].sds_text[c]);
        free(UserRGB[0].slice_text[c]);
    }
    init_user_rgb_structures();
    for (const UserRgbRecord &r : UserRGB) expect_start_values(r, 0, 0);
}

TEST(UserRgbSlots, ClearingASlotFreesItsPixmapAndKeepsTheHistogramSize) {
    if (!display) {
        ASSERT_TRUE(open_toolkit());
    }
    const Pixmap pm = XCreatePixmap(display, RootWindow(display, screen), 8, 8,
                                    unsigned(DefaultDepth(display, screen)));
    fill(UserRGB[4], pm);
    fill(UserRGB[5], 0);
    clear_rgb_structures(4);
    expect_start_values(UserRGB[4], 300, 120);
    EXPECT_EQ(UserRGB[5].linear, 0);  // other slots untouched

    // Static, because a lambda that captures cannot be converted to the plain function pointer
    // Xlib takes.
    static int errors = 0;
    // Brings in errors of earlier requests while the old handler is still set, so they are not
    // counted.
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler([](Display *, XErrorEvent *) {
        errors++;
        return 0;
    });
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    // Asking about a freed pixmap makes the server answer with one BadDrawable error.
    XGetGeometry(display, pm, &root, &x, &y, &w, &h, &border, &depth);
    XSync(display, False);
    XSetErrorHandler(previous);
    EXPECT_EQ(errors, 1);  // the pixmap is gone

    clear_rgb_structures(5);
    clear_rgb_structures(-1);  // out of range: nothing
    clear_rgb_structures(10);
    expect_start_values(UserRGB[5], 300, 120);
    // Slots 4 and 5 still hold 300 x 120, which only this call sets back to 0 for later tests.
    init_user_rgb_structures();
}

}  // namespace
