// Actions of the file-content window that belong to the MODIS widgets, the MODIS and user
// RGB windows and the attribute window.
#include "content/content.h"
#include "content/value_viewer.h"

#include "app/forms.h"
#include "app/journal.h"
#include "hdf/hdf.h"
#include "content/content_form.h"
#include "content/content_motif.h"
#include "content/hooks.h"
#include "app/display.h"

#include <Xm/Xm.h>
#include "app/display_records.h"

// Carries out window commands by passing them to creation hooks or routines and noting them in
// LASTACTION, which also decides whether an open enhancement panel must be refreshed. Beside that
// it loads default channel ranges into the RGBSHIFT group of the current mode, and makes the value
// viewer's menu show a given number base.
void set_menu2(int base) {
    HDF_show_valuesContextRec *rec = show_values_record();
    if (!rec) return;
    static const int entries[] = {SV_menu1_p1_b4, SV_menu1_p1_b5, SV_menu1_p1_b6, SV_menu1_p6_b4};
    if (base < 0 || base > 3) return;
    XtVaSetValues(rec->entry[SV_menu2], XmNmenuHistory, rec->entry[entries[base]], nullptr);
}

void HDF_showancill() {
    LASTACTION = 2;
    HDF_ancil_create();
}

int HDF_MODIS_RGBdefaults(int variant) {
    // The pointer carries no length, so each group passed must have room for six floats, stored as
    // minimum and maximum per channel.
    auto set3 = [](float *group, const float (&ranges)[6]) {
        for (int i = 0; i < 6; i++) group[i] = ranges[i];
    };
    switch (RGBSHIFT.mode) {
    case 0: {
        static const float linear[3][6] = {{0, 2000, 0, 2000, 0, 2000},
                                           {0, 3000, 0, 3000, 0, 3000},
                                           {0, 10000, 0, 10000, 0, 10000}};
        static const float thermal[3][6] = {{260, 300, 240, 300, 285, 315},
                                            {263, 325, 258, 304, 297, 336},
                                            {245, 267, 240, 258, 260, 299}};
        // Leaves before the table is indexed; variant 3 changes no range but is still returned.
        if (variant < 0 || variant > 2) break;
        set3(RGBSHIFT.linear, linear[variant]);
        set3(RGBSHIFT.thermal_bands, thermal[variant]);
        break;
    }
    case 1: {
        static const float log[3][6] = {{5.0f, 8.5f, 5.0f, 8.5f, 5.0f, 8.5f},
                                        {6.0f, 8.2f, 6.0f, 8.2f, 6.0f, 8.2f},
                                        {8.3f, 9.3f, 8.3f, 9.3f, 8.3f, 9.3f}};
        if (variant < 0 || variant > 2) break;
        set3(RGBSHIFT.log, log[variant]);
        break;
    }
    // The variant is not looked at here: each channel gets 0 to 1 whatever its value.
    case 4:
        set3(RGBSHIFT.browse, {0, 1, 0, 1, 0, 1});
        break;
    default:
        break;
    }
    return variant;
}

namespace {
// Opens a MODIS or user RGB window, refreshes an open enhancement panel for a window of
// another kind, and keeps the action for the double click.
void open_window(void (*create)(), int action) {
    gryvane::call_hook(create);
    // LASTACTION still holds the previous action here; storing the new one first would make the
    // test always false. Going from 3 to 5 with the panel shown refreshes it, 5 again does not.
    if (LASTACTION != action && RGBSHIFT.panel_shown) HDF_MODIS_image_enhance();
    LASTACTION = action;
}
}  // namespace

using gryvane::CONTENT_HOOKS;

// The action numbers of these commands must stay distinct, since two windows sharing one would not
// refresh the panel when the user changes between them.
void HDF_MODIS_image_createCom() { open_window(CONTENT_HOOKS.open_rgb_window, 3); }
void HDF_MODIS_thermal_createCom() { open_window(CONTENT_HOOKS.open_thermal_anomalies_window, 4); }
void HDF_MODIS_oneplane_createCom() {
    gryvane::note_call("HDF_MODIS_oneplane_createCom");
    open_window(CONTENT_HOOKS.open_one_layer_window, 5);
}
void HDF_MODIS_THERMAL_createCom() { open_window(CONTENT_HOOKS.open_thermal_window, 6); }
void HDF_USER_SLICE_createCom() { open_window(CONTENT_HOOKS.open_user_rgb_window, 7); }
void HDF_MODIS_ICEWATER_createCom() { open_window(CONTENT_HOOKS.open_swir_window, 8); }
