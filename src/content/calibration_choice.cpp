// Scaling equations offered by the file-content window for the selected entry, and the
// choice of one of them.
#include "content/content.h"
#include "content/content_form.h"
#include "content/hooks.h"
#include "hdf/hdf.h"
#include "imageview/imageview.h"

#include <cstring>
#include <strings.h>
#include "app/airs_records.h"

// Keeps the equation menu and the calibration state in agreement. One routine works out from the
// selected entry's attributes which equations can be picked and which mode stays current; the
// other stores a picked mode and then has the arrays, texts and drawings renewed. Both work on
// CALIBR.apply and CALIBR.mode, while CALIBRSCALEREF carries the last reflectance or radiance pick
// over to later entries.
int CALIBRSCALEREF = 0;

namespace {

// The six equation entries of menu8, in menu order.
const int kEquationEntries[6] = {FC_menu4_p2_b10, FC_menu4_p2_b27, FC_menu4_p2_b28,
                                 FC_menu4_p2_b29, FC_menu4_p2_b3,  FC_menu4_p2_b9};

bool ends_with_radiances(const char *line) {
    if (!line) return false;
    const size_t n = std::strlen(line);
    // At least one character must precede the word: a bare "radiances" has length 9 and gives
    // false.
    return n > 9 && strcasecmp(line + n - 9, "radiances") == 0;
}

// A missing offset array counts as offset 0, which leads type 4 to mode 7.
float first_offset() { return CALIBR.offsets ? CALIBR.offsets[0] : 0.0f; }

}  // namespace

void set_up_calib_togles() {
    gryvane::FileContentView *v = gryvane::shown_content_view();
    if (!v) return;
    gryvane::call_hook(gryvane::CONTENT_HOOKS.set_up_export_scaling);
    // With no valid list position the radiance flag keeps its earlier value.
    if (AIRS.is_airs && HDFFILE.current >= 0 && HDFFILE.current < CONTENT_SLOTS) {
        AIRS.radiance_calibration = ends_with_radiances(HDFFILE.line[HDFFILE.current]) ? 1 : 0;
    }
    // Must come before the no_coefficients test, which would hide the menu although DO_CALIBRATION
    // converts these radiances without coefficients.
    if (AIRS.is_airs && AIRS.radiance_calibration) {
        v->set_mapped(FC_menu8, true);
        v->set_sensitive(FC_menu4_p2_b10, true);
        v->set_label(FC_menu4_p2_b10, "Apply  AIRS temperature   ");
        for (int i = 1; i < 6; ++i) v->set_sensitive(kEquationEntries[i], false);
        return;
    }
    if (CALIBR.no_coefficients) {
        v->set_mapped(FC_menu8, false);
        return;
    }
    v->set_mapped(FC_menu8, true);
    // The AIRS branch renames this same entry, so its label has to be put back.
    v->set_label(FC_menu4_p2_b10, "y = a(x-b)                 ");
    for (int e : kEquationEntries) v->set_sensitive(e, false);
    v->set_label(FC_menu4_p2_b28, "y = 10 ** (a * x + b)");

    const bool reflectance = CALIBR.reflectance_scales != nullptr;
    const bool radiance = CALIBR.radiance_scales != nullptr;
    switch (CALIBR.attribute_type) {
    case 1:
        for (int i = 0; i < 4; ++i) v->set_sensitive(kEquationEntries[i], true);
        break;
    case 2:
        if (reflectance) v->set_sensitive(FC_menu4_p2_b3, true);
        if (radiance) v->set_sensitive(FC_menu4_p2_b9, true);
        break;
    case 4:
        v->set_sensitive(first_offset() != 0.0f ? FC_menu4_p2_b27 : FC_menu4_p2_b29, true);
        break;
    case 5:
        v->set_label(FC_menu4_p2_b28,
                     CALIBR.offsets ? "y = 10 ** (a * x + b)" : "y = 10 ** ax         ");
        v->set_sensitive(FC_menu4_p2_b28, true);
        break;
    default: break;
    }

    // Also serves as the mark for "no equation matched", tested at the end.
    int chosen = FC_menu4_p1_b9;
    if (CALIBR.apply && CALIBR.mode != 0) {
        switch (CALIBR.attribute_type) {
        case 1:
            chosen = FC_menu4_p2_b10;
            CALIBR.mode = 1;
            break;
        case 2:
            // With CALIBRSCALEREF 3 and only reflectance scales neither test matches, so
            // calibration is switched off below.
            if (reflectance && CALIBRSCALEREF == 2) {
                chosen = FC_menu4_p2_b3;
                CALIBR.mode = 2;
            }
            if (radiance && CALIBRSCALEREF == 3) {
                chosen = FC_menu4_p2_b9;
                CALIBR.mode = 3;
            }
            break;
        case 4:
            chosen = first_offset() != 0.0f ? FC_menu4_p2_b27 : FC_menu4_p2_b29;
            CALIBR.mode = first_offset() != 0.0f ? 4 : 7;
            break;
        case 5:
            chosen = FC_menu4_p2_b28;
            CALIBR.mode = 5;
            break;
        default: break;
        }
    }
    if (!CALIBR.apply || chosen == FC_menu4_p1_b9) {
        CALIBR.apply = 0;
        CALIBR.mode = 0;
    }
    v->set_menu_history(FC_menu8, chosen);
}

void Plot_modislevel2b(int code) {
    if (code == 0) {
        CALIBR.apply = 0;
        CALIBR.mode = 0;
    } else {
        CALIBR.apply = 1;
        CALIBR.mode = code;
        // Other codes leave the pick alone: after 3 and then 1 it is still 3, and a type 2 entry
        // with radiance scales returns to mode 3.
        if (code == 2 || code == 3) CALIBRSCALEREF = code;
    }
    set_up_calibration_arrays();
    Zel_values_printext();
    show_dump_values();
    Draw_mmzM();
    Draw_mmz();
}
