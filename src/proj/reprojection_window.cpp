// Reprojection settings window: its view for the rules and the small services the other
// parts of the window use.
#include "proj/proj.h"
#include "proj/reprojection_view.h"

#include "app/forms.h"
#include "app/hook.h"
#include "proj/hooks.h"

#include <cstdio>
#include <string>

// The name table and the rules' helpers for the reprojection window meet here through one shared
// pointer, current_view. The form or a test installs a view; refresh_text and init_menu100 fetch
// it on every call and do nothing while it is null, so they may run before the form exists.
// restore_projection and check_from_area bypass the view and work on the shared paramsTO and
// TOWOMOD. The table is indexed by ReprojectionEntry, so its strings must stay in the enum's
// order: a swapped pair still compiles but names the wrong widget.
const char *const REPROJECTION_NAMES[HP_ENTRY_COUNT] = {
    "HDF_projections",
    "pushButton139",
    "drawingArea65",
    "label64",
    "menu1_p83",
    "menu1_p50_b2",
    "menu1_p83_b5",
    "menu1_p83_b3",
    "menu1_p83_b6",
    "menu1_p83_b8",
    "menu1_p83_b13",
    "menu1_p83_b16",
    "menu1_p83_b17",
    "menu1_p83_b18",
    "menu1_p83_b21",
    "menu1_p83_b22",
    "menu1_p83_b25",
    "menu1_p83_b27",
    "menu1_p83_b26",
    "menu1_p83_b28",
    "menu1_p83_b19",
    "menu1_p83_b41",
    "menu1_p83_b23",
    "menu1_p83_b20",
    "menu1_p83_b42",
    "menu100",
    "bulletinBoard63",
    "label189",
    "label71",
    "label72",
    "text218",
    "label191",
    "text261",
    "label192",
    "label65",
    "text269",
    "label425",
    "label73",
    "text267",
    "label423",
    "label76",
    "text268",
    "label426",
    "label75",
    "text270",
    "label422",
    "label74",
    "toggleButton70",
    "bulletinBoard173",
    "text390",
    "label604",
    "label131",
    "text391",
    "label605",
    "label130",
    "text271",
    "label428",
    "label129",
    "text299",
    "label465",
    "label128",
    "text392",
    "label596",
    "label127",
    "text393",
    "label597",
    "label126",
    "text397",
    "label603",
    "label70",
    "text398",
    "label598",
    "label69",
    "menu1_p126",
    "menu1_p126_b20",
    "menu1_p50_b5",
    "menu1_p126_b39",
    "menu1_p126_b21",
    "menu1_p126_b22",
    "menu1_p126_b23",
    "menu1_p126_b24",
    "menu1_p126_b25",
    "menu1_p126_b26",
    "menu1_p126_b27",
    "menu1_p126_b28",
    "menu1_p126_b29",
    "menu1_p126_b30",
    "menu1_p126_b31",
    "menu1_p126_b32",
    "menu1_p126_b33",
    "menu1_p126_b34",
    "menu1_p126_b35",
    "menu1_p126_b42",
    "menu1_p126_b40",
    "menu1_p126_b41",
    "menu1_p126_b37",
    "menu162",
    "toggleButton34",
    "pushButton57",
};

namespace {
// Borrowed, not owned: replacing or clearing it deletes nothing, so whoever installs a view must
// remove it before destroying it.
gryvane::ReprojectionView *current_view = nullptr;
}  // namespace

namespace gryvane {

ReprojectionView *reprojection_view() { return current_view; }
void set_reprojection_view(ReprojectionView *view) { current_view = view; }
// The null test has to come first, since shown() is a virtual call on the view.
ReprojectionView *shown_reprojection_view() {
    return current_view && current_view->shown() ? current_view : nullptr;
}

}  // namespace gryvane

// Mode 2 writes value unconditionally, mode 0 writes it only over a number already there, and
// every other mode ignores value and clears the field.
void refresh_text(int editor, const char *value, int mode) {
    gryvane::ReprojectionView *v = gryvane::reprojection_view();
    if (!v) return;
    if (mode == 2) {
        v->set_text(editor, value);
        return;
    }
    if (mode == 0) {
        double d;
        // With mode 0, "12.5" is replaced, while an empty field, "abc" or "8421" keeps its text.
        // Only the leading number is read, so "12abc" counts as 12.
        if (std::sscanf(v->text(editor).c_str(), "%lg", &d) == 1 && d != 8421.0)
            v->set_text(editor, value);
        return;
    }
    v->set_text(editor, "");
}


void init_menu100(int code) {
    gryvane::ReprojectionView *v = gryvane::reprojection_view();
    if (!v) return;
    struct Entry {
        int code, entry;
    };
    static const Entry kEntries[] = {
        {28, HP_menu1_p50_b2},  {1, HP_menu1_p83_b5},   {2, HP_menu1_p83_b3},
        {4, HP_menu1_p83_b6},   {6, HP_menu1_p83_b8},   {11, HP_menu1_p83_b13},
        {15, HP_menu1_p83_b16}, {16, HP_menu1_p83_b17}, {17, HP_menu1_p83_b18},
        {20, HP_menu1_p83_b21}, {21, HP_menu1_p83_b22}, {24, HP_menu1_p83_b25},
        {26, HP_menu1_p83_b27}, {31, HP_menu1_p83_b26}, {32, HP_menu1_p83_b28},
        {29, HP_menu1_p83_b41}, {27, HP_menu1_p83_b23}, {30, HP_menu1_p83_b42},
        {0, HP_menu1_p83_b42},
    };
    // A code absent from the table leaves this entry selected, the same one that code 28 selects.
    int entry = HP_menu1_p50_b2;
    // Codes do not follow the enum's order (26 gives b27, 31 gives b26), hence a lookup instead of
    // arithmetic. Codes 30 and 0 share one entry.
    for (const Entry &e : kEntries)
        if (e.code == code) entry = e.entry;
    v->set_menu_history(HP_menu100, entry);
}

void restore_projection(int flag) {
    init_projection(paramsTO);
    if (flag) gryvane::call_hook(gryvane::PROJ_HOOKS.ideal_size_and_shift, &paramsTO);
}

// Returns 1 for a point inside the box or exactly on its edge. The box is ordered low lon, high
// lon, low lat, high lat, in the units that dividing by PI180 gives; a NaN coordinate fails the
// comparisons and returns 0.
int check_from_area(double lon, double lat) {
    lon /= PI180;
    lat /= PI180;
    const double *box = TOWOMOD.workBox;
    return lon >= box[0] && lon <= box[1] && lat >= box[2] && lat <= box[3] ? 1 : 0;
}
