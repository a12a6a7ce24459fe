// The RGB mode menu and the enhancement panel of the file-content window: the ranges of
// the MODIS composites per RGB mode and window kind, shown, edited and applied.
#include "content/content.h"
#include "content/content_form.h"
#include "content/hooks.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "content/modis_window_records.h"
#include "imageview/modis_window_records.h"
#include "app/display_records.h"
#include "content/user_rgb_records.h"

namespace {

using gryvane::CONTENT_HOOKS;
using gryvane::FileContentView;

// What the panel shows for one kind of window or mode: the group, the channel labels, the
// title and the default of each of the six places.
struct PanelRow {
    // In the order red, green, blue.
    const char *labels[3];
    const char *title;
    // Minimum and maximum for red, green and blue in turn, the order of kEditors. The label texts
    // spell out the same numbers, so a changed default has to be changed in its label too.
    float defaults[6];
};

const PanelRow kThermalAnomalies = {
    {"Red   default(0,3000) ", "Green default(0,6000) ", "Blue  default(0,5000) "},
    "(Linear RGB mode) Thermal anomalies           ",
    {0, 3000, 0, 6000, 0, 5000}};
const PanelRow kThermalBands = {
    {"Red   default(260,300)", "Green default(240,300)", "Blue  default(285,315)"},
    "((Linear RGB mode) Thermal bands (31,29,20))   ",
    {260, 300, 240, 300, 285, 315}};
const PanelRow kIceWater = {
    {"Red   default(0,22000)", "Green default(0,16000)", "Blue  default(0,14000)"},
    "((Linear RGB mode) Thermal bands (4,6,7))   ",
    {0, 22000, 0, 16000, 0, 14000}};
const PanelRow kVegetation = {
    {"Red   default(0,100)", "Green default(0,100)", "Blue  default(0,100)"},
    "((Linear RGB mode) vegetation index bands (4,6,7))   ",
    {0, 100, 0, 100, 0, 100}};
const PanelRow kLog = {
    {"Red   default(5.0,8.5)", "Green default(5.0,8.5)", "Blue  default(5.0,8.5)"},
    "(Atmospheric corrections with log RGB mode)   ",
    {5, 8.5f, 5, 8.5f, 5, 8.5f}};
const PanelRow kBrowse = {
    {"Red   default(0.0,1.0)", "Green default(0.0,1.0)", "Blue  default(0.0,1.0)"},
    "(Atmospheric corrections with exp RGB mode)   ",
    {0, 1, 0, 1, 0, 1}};
const PanelRow kLinear = {
    {"Red   default(0,2000) ", "Green default(0,2000) ", "Blue  default(0,2000) "},
    "(Atmospheric corrections with linear RGB mode)",
    {0, 2000, 0, 2000, 0, 2000}};

// The row of the current window type, else of the RGB mode; null in a mode without one.
const PanelRow *panel_row() {
    // The window type goes before the RGB mode: type 2 shows the thermal anomaly ranges whatever
    // the mode is.
    switch (MAINWINDOWTYPE) {
    case 2: return &kThermalAnomalies;
    case 3: return &kThermalBands;
    case 4: return &kIceWater;
    case 5: return &kVegetation;
    default: break;
    }
    switch (RGBSHIFT.mode) {
    case 1: return &kLog;
    case 4: return &kBrowse;
    case 0: return &kLinear;
    default: return nullptr;
    }
}

// The values the panel shows for that row.
const float *panel_values() {
    // Must choose by the same cases as panel_row, or the labels and the numbers in the panel would
    // belong to different composites.
    switch (MAINWINDOWTYPE) {
    case 2: return RGBSHIFT.thermal_anomalies;
    case 3: return RGBSHIFT.thermal_bands;
    case 4: return RGBSHIFT.ice_water;
    case 5: return RGBSHIFT.vegetation;
    default: break;
    }
    switch (RGBSHIFT.mode) {
    // Automatic colours run as mode 1 with a flag, so their own values replace the logarithmic
    // ranges here.
    case 1: return AUTOCOLORSTR.automatic ? AUTOCOLORSTR.values : RGBSHIFT.log;
    case 4: return RGBSHIFT.browse;
    case 0: return RGBSHIFT.linear;
    default: return nullptr;
    }
}

// The editors in the order of the six values.
const int kEditors[6] = {FC_text51, FC_text39, FC_text52, FC_text49, FC_text53, FC_text50};

// Boards 20 and 8 take turns: the first is unmapped and the second comes back. Flag and toggle are
// cleared together, because HDF_MODIS_image_enhance sets the flag from the toggle.
void hide_panel(FileContentView *v) {
    RGBSHIFT.panel_shown = 0;
    v->set_toggle(FC_toggleButton48, false);
    v->set_mapped(FC_bulletinBoard20, false);
    v->set_mapped(FC_bulletinBoard8, true);
}

// An editor's number; 8421 for a text that is not one (or not finite).
double editor_value(const std::string &text) {
    const char *s = text.c_str();
    char *end = nullptr;
    const double v = std::strtod(s, &end);
    // strtod takes a leading number and ignores the rest, so "12abc" gives 12 and an empty text
    // gives 8421. The bound 3.4e38 lies just below the largest float, so the later conversions to
    // float cannot overflow.
    if (end == s || !std::isfinite(v) || std::fabs(v) > 3.4e38) return 8421;
    return v;
}

bool user_rgb_window_shown() {
    // The index is checked before the array is read with it.
    return URGBWIND >= 0 && URGBWIND < 10 && UserRGB[URGBWIND].shell;
}

}  // namespace

void set_enhance_editors(float redMin, float redMax, float greenMin, float greenMax,
                         float blueMin, float blueMax) {
    FileContentView *v = gryvane::shown_content_view();
    if (!v) return;
    const float values[6] = {redMin, redMax, greenMin, greenMax, blueMin, blueMax};
    for (int i = 0; i < 6; ++i) {
        char text[64];
        // One decimal is shown, and the editors are what Apply reads: a range of 0.33 appears as
        // 0.3 and is read back as 0.3.
        std::snprintf(text, sizeof text, "%.1f", double(values[i]));
        v->set_text(kEditors[i], text);
    }
}

int is_AUTOCOLORSTR_file() { return 1; }

// Without a view there are no widgets to change, and the flag alone is cleared.
void HDF_MODIS_image_enhanceClose() {
    FileContentView *v = gryvane::content_view();
    if (!v) {
        RGBSHIFT.panel_shown = 0;
        return;
    }
    hide_panel(v);
}

// Opens, refills or closes the panel according to its toggle. Called again with the toggle still
// on, it refills the editors and labels, which modis_rgb_mode uses after a change of mode.
void HDF_MODIS_image_enhance() {
    FileContentView *v = gryvane::content_view();
    if (!v) return;
    // Mode 2 has no ranges of its own to edit, so the toggle is switched back off.
    if (RGBSHIFT.mode == 2) {
        RGBSHIFT.panel_shown = 0;
        v->set_toggle(FC_toggleButton48, false);
        return;
    }
    RGBSHIFT.panel_shown = v->toggle(FC_toggleButton48) ? 1 : 0;
    if (!RGBSHIFT.panel_shown) {
        HDF_MODIS_image_enhanceClose();
        return;
    }
    v->set_mapped(FC_bulletinBoard20, true);
    v->set_mapped(FC_bulletinBoard8, false);
    const PanelRow *row = panel_row();
    const float *values = panel_values();
    if (!row || !values) return;
    set_enhance_editors(values[0], values[1], values[2], values[3], values[4], values[5]);
    v->set_label(FC_label78, row->labels[0]);
    v->set_label(FC_label102, row->labels[1]);
    v->set_label(FC_label103, row->labels[2]);
    v->set_label(FC_label77, row->title);
}

// Reads the six editors, puts the row's default in place of each unreadable text, and hands the
// result to the composites. An empty first editor in linear mode becomes 0, an empty second one
// 2000.
void HDF_MODIS_image_enhanceApply() {
    FileContentView *v = gryvane::content_view();
    if (!v) return;
    gryvane::call_hook(CONTENT_HOOKS.drop_full_image);
    double values[6];
    for (int i = 0; i < 6; ++i) values[i] = editor_value(v->text(kEditors[i]));
    // Modes without ranges keep the marker; nothing stores them.
    if (const PanelRow *row = panel_row())
        for (int i = 0; i < 6; ++i)
            if (values[i] == 8421) values[i] = row->defaults[i];
    // Written back so that the user sees the defaults filled in. The call to apply_enhance below
    // still gets the numbers as typed: 5.28 shows as 5.3 but is applied as 5.28.
    set_enhance_editors(float(values[0]), float(values[1]), float(values[2]), float(values[3]),
                        float(values[4]), float(values[5]));
    // Ranges applied by hand end the automatic mode. The flag must be cleared before set_menu17,
    // which would otherwise select the automatic entry again.
    if (AUTOCOLORSTR.automatic) {
        for (int i = 0; i < 6; ++i) AUTOCOLORSTR.values[i] = float(values[i]);
        AUTOCOLORSTR.automatic = 0;
        set_menu17();
    }
    v->set_red(FC_pushButton35, 5, true);
    gryvane::call_hook(CONTENT_HOOKS.apply_enhance, values[0], values[1], values[2], values[3],
                       values[4], values[5]);
    gryvane::call_hook(CONTENT_HOOKS.save_enhance_values);
    v->set_red(FC_pushButton35, 5, false);
}

// The code is one above the mode: 1 is linear, 2 logarithmic, 5 browse. Code 4 is the exception,
// as automatic colours are mode 1 with the flag set.
void modis_rgb_mode(int code, int variant) {
    AUTOCOLORSTR.automatic = 0;
    RGBSHIFT.mode = code - 1;
    if (code == 4) {
        AUTOCOLORSTR.automatic = 1;
        AUTOCOLORSTR.pid = int(getpid());
        RGBSHIFT.mode = 1;
    }
    // The defaults call receives the variant alone, so mode and flag must be set before it; the
    // save that follows then stores the new state.
    HDF_MODIS_RGBdefaults(variant);
    gryvane::call_hook(CONTENT_HOOKS.save_enhance_values);
    gryvane::call_hook(CONTENT_HOOKS.drop_full_image);
    FileContentView *v = gryvane::content_view();
    // An open panel still shows the ranges of the former mode: it is refilled, or closed in mode
    // 2, which has none.
    if (v && RGBSHIFT.panel_shown) {
        if (RGBSHIFT.mode == 2)
            hide_panel(v);
        else
            HDF_MODIS_image_enhance();
    }
    gryvane::call_hook(CONTENT_HOOKS.build_rgb_preview);
    gryvane::call_hook(CONTENT_HOOKS.rebuild_shown_window);
    // The user's RGB window is opened again if it exists and MAINUSERWINDOW is set, so that it
    // follows the new mode.
    if (user_rgb_window_shown() && MAINUSERWINDOW[0])
        gryvane::call_hook(CONTENT_HOOKS.open_user_rgb_window);
}

void set_menu17() {
    FileContentView *v = gryvane::content_view();
    if (!v) return;
    int entry = -1;
    switch (RGBSHIFT.mode) {
    case 0: entry = FC_menu4_p7_b8; break;
    case 1: entry = FC_menu4_p7_b11; break;
    case 2: entry = FC_menu4_p7_b16; break;
    case 4: entry = FC_menu4_p7_b22; break;
    default: break;
    }
    // Tested after the switch because automatic colours share mode 1 with the logarithmic entry. A
    // mode without an entry leaves the menu as it was.
    if (AUTOCOLORSTR.automatic) entry = FC_menu4_p7_b21;
    if (entry >= 0) v->set_menu_history(FC_menu17, entry);
}
