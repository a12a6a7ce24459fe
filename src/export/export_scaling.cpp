// The export scaling-equation choice, kept apart from the file-content window's own.
#include "export/export.h"
#include "hdf/calibration.h"

// Keeps the scaling equation chosen for exports in step with what the current data set's
// coefficients permit. Plot_exportscaling records a choice in EXPORTCALIBR;
// set_up_export_calib_togles then checks it against CALIBR, greys out what doesn't apply, corrects
// or drops the choice, shows the result in two parallel menus and ends by having the calibration
// arrays set up.
ExportCalibration EXPORTCALIBR;

namespace {

// Entries of the two scaling menus, in menu order: none, auto, a(x-b), ax+b, power, ax,
// reflectance, radiance.
enum Entry { kNone, kAuto, kAxb, kAxPlusB, kPower, kAx, kReflectance, kRadiance, kEntries };
// This table and kSendMenu run parallel to Entry, so a new entry needs a widget in both at the
// same position.
const char *const kFileMenu[kEntries] = {"menu4_p1_b14", "menu4_p2_b6",  "menu4_p8_b7",
                                         "menu4_p8_b8",  "menu4_p8_b10", "menu4_p8_b11",
                                         "menu4_p2_b7",  "menu4_p2_b8"};
const char *const kSendMenu[kEntries] = {"menu4_p1_b15", "menu4_p2_b12", "menu4_p8_b1",
                                         "menu4_p9_b7",  "menu4_p9_b8",  "menu4_p9_b9",
                                         "menu4_p2_b13", "menu4_p2_b14"};

void both_sensitive(Entry e, bool on) {
    ExportPanelView &v = export_panel_view();
    v.set_sensitive(kFileMenu[e], on);
    v.set_sensitive(kSendMenu[e], on);
}

void both_power_labels(const char *text) {
    ExportPanelView &v = export_panel_view();
    v.set_label(kFileMenu[kPower], text);
    v.set_label(kSendMenu[kPower], text);
}

}  // namespace

void Plot_exportscaling(int code) {
    ExportCalibration &e = EXPORTCALIBR;
    if (code == 0) {
        e.on = 0;
        e.equation = 0;
        return;
    }
    e.on = 1;
    // Code 6 takes the equation from the data set's attribute type. Codes 2 and 3 are also
    // remembered in level1bChoice, which decides between reflectance and radiance when the panel
    // is set up again.
    e.equation = code == 6 ? CALIBR.attribute_type : code;
    if (code == 2 || code == 3) e.level1bChoice = code;
}

void map_unmap_men19() {
    const int m = OUTFILE.mode;
    export_panel_view().set_mapped("menu19", m == 0 || m == 2 || m == 3 || m == 5 || m == 7);
}

void set_up_export_calib_togles() {
    ExportPanelView &v = export_panel_view();
    if (!v.shown()) return;
    ExportCalibration &e = EXPORTCALIBR;
    const CalibrationState &c = CALIBR;
    if (c.no_coefficients) {
        e.on = 0;
        v.set_mapped("menu19", false);
        v.set_mapped("menu21", false);
        v.set_mapped("menu22", false);
        return;
    }
    map_unmap_men19();
    v.set_mapped("menu21", true);
    v.set_mapped("menu22", true);

    // Starts above kNone, so the entry for no scaling isn't greyed out; the switch below then
    // enables what the attribute type supports.
    for (int i = kAuto; i < kEntries; i++) both_sensitive(Entry(i), false);
    both_power_labels("y = 10 ** (a * x + b)");
    const int type = c.attribute_type;
    // Judged from the first offset alone: with type 4, zero there means ax is offered in place of
    // ax+b.
    const bool offset = c.offsets && c.offsets[0] != 0.0f;
    const bool reflectance = c.reflectance_scales != nullptr;
    const bool radiance = c.radiance_scales != nullptr;
    switch (type) {
        case 1:
            for (Entry i : {kAxb, kAxPlusB, kPower, kAx}) both_sensitive(i, true);
            break;
        case 2:
            if (reflectance) both_sensitive(kReflectance, true);
            if (radiance) both_sensitive(kRadiance, true);
            break;
        case 4: both_sensitive(offset ? kAxPlusB : kAx, true); break;
        case 5:
            both_sensitive(kPower, true);
            if (!offset) both_power_labels("y = 10 ** ax         ");
            break;
        default: break;
    }

    // An earlier choice is mapped to the current type, since the data set may have changed:
    // equation 4 becomes 7 when the type is 4 and the first offset is zero. Type 2 keeps the
    // choice only if the matching scales exist.
    Entry chosen = kNone;
    if (e.on == 1 && e.equation != 0) {
        switch (type) {
            case 1: chosen = kAxb, e.equation = 1; break;
            case 2:
                if (reflectance && e.level1bChoice == 2)
                    chosen = kReflectance, e.equation = 2;
                else if (radiance && e.level1bChoice == 3)
                    chosen = kRadiance, e.equation = 3;
                break;
            case 4:
                if (offset)
                    chosen = kAxPlusB, e.equation = 4;
                else
                    chosen = kAx, e.equation = 7;
                break;
            case 5: chosen = kPower, e.equation = 5; break;
            default: break;
        }
    }
    // When nothing fits, scaling is switched off and both menus go back to their first entry, so
    // they don't show an equation that won't be applied.
    if (e.equation == 0 || chosen == kNone) {
        e.on = 0;
        chosen = kNone;
    }
    v.set_menu_history("menu19", kFileMenu[chosen]);
    v.set_menu_history("menu21", kSendMenu[chosen]);
    set_up_calibration_arrays();
}
