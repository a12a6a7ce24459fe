// Display preferences of the file-content window: attribute reading, mask detection,
// pixel interpolation and the brightness of the MODIS window, with their per-user files.
#include "content/content.h"
#include "content/content_form.h"
#include "content/hooks.h"

#include "app/app.h"
#include "hdf/hdf.h"
#include "imageview/imageview.h"
#include "app/numeric.h"
#include "app/geometry_records.h"
#include "imageview/modis_window_records.h"

using gryvane::CONTENT_HOOKS;

namespace {

// The menu10 entries and the percentages they stand for.
const int kBrightnessEntries[11] = {FC_menu4_p3_b9,  FC_menu4_p3_b18, FC_menu4_p3_b10,
                                    FC_menu4_p3_b11, FC_menu4_p3_b12, FC_menu4_p3_b13,
                                    FC_menu4_p3_b14, FC_menu4_p3_b15, FC_menu4_p3_b16,
                                    FC_menu4_p3_b17, FC_menu4_p3_b19};
// Paired by index with kBrightnessEntries: -20 at index 3 belongs to FC_menu4_p3_b11. Both tables
// must change together, along with the loop bound in set_menu10.
const int kBrightnessValues[11] = {-80, -60, -40, -20, -10, 0, 10, 20, 40, 60, 80};

}  // namespace

void Unset_attrib_detection() {
    if (gryvane::FileContentView *v = gryvane::content_view())
        UNSETATTRIB = v->toggle(FC_toggleButton31) ? 1 : 0;
}

// Copies the toggle into CONVERT, whose value HDF_readfileselectshow records with the image it
// shows. The redraw runs even without a window.
void Ze_maskdetection() {
    if (gryvane::FileContentView *v = gryvane::content_view())
        CONVERT.mask_detection = v->toggle(FC_toggleButton1) ? 1 : 0;
    Resize_drawing_fromcontent();
}

void set_pixel_interpolation() {
    if (gryvane::FileContentView *v = gryvane::content_view())
        BILINPIXEL.bilinear = v->toggle(FC_toggleButton71) ? 1 : 0;
    save_pixelinterpolation();
}

// Decides whether interpolation is offered. Hiding the toggle also switches interpolation off, so
// no hidden setting stays in force; showing it takes the toggle's own state.
void set_BILINTOGGLE() {
    gryvane::FileContentView *v = gryvane::content_view();
    if (!v) return;
    const int type = ATMCOR.productType;
    if (type == 98 || type == 9 || is_CERESFORMAT()) {
        v->set_mapped(FC_toggleButton71, false);
        BILINPIXEL.bilinear = 0;
        return;
    }
    if (GRID_SWATH_NB == 0) {
        v->set_mapped(FC_toggleButton71, false);
        BILINPIXEL.bilinear = 0;
    } else {
        v->set_mapped(FC_toggleButton71, true);
        BILINPIXEL.bilinear = v->toggle(FC_toggleButton71) ? 1 : 0;
    }
    // Comes last because it overrides the hiding above: a reprojection of product type 5 offers
    // the toggle even when GRID_SWATH_NB is 0.
    if (type == 5 && gryvane::call_hook(CONTENT_HOOKS.is_reprojection)) {
        v->set_mapped(FC_toggleButton71, true);
        BILINPIXEL.bilinear = v->toggle(FC_toggleButton71) ? 1 : 0;
    }
}

// The value is stored and saved even without a window; the rebuild needs the view and comes after
// the new value is in place.
void Brightness(double value) {
    MISC_OPTIONS.brightness = float(value);
    save_brightness();
    if (gryvane::content_view()) gryvane::call_hook(CONTENT_HOOKS.rebuild_shown_window);
}

void set_menu10() {
    gryvane::FileContentView *v = gryvane::content_view();
    if (!v) return;
    const int percent = gryvane::float_to_int<int>(MISC_OPTIONS.brightness);
    // The entry for 0 percent, kept when the value matches none in the table: 15 ends up here,
    // while 20 selects FC_menu4_p3_b15.
    int entry = FC_menu4_p3_b13;
    for (int i = 0; i < 11; ++i)
        if (kBrightnessValues[i] == percent) entry = kBrightnessEntries[i];
    v->set_menu_history(FC_menu10, entry);
}

void save_brightness() { gryvane::save_setting("Brightness"); }

void load_brightness() { gryvane::load_setting("Brightness"); }

void save_pixelinterpolation() { gryvane::save_setting("PixelInterpolation"); }

void load_pixelinterpolation() { gryvane::load_setting("PixelInterpolation"); }
