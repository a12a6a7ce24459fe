// The reprojection settings window as its rules see it: the positions of the form's
// context record (widget names) and a small view through which the rules read and set
// the controls, so that they run against a stand-in without a display.
#pragma once

#include <string>

// Positions in the form's context record, in creation order.
enum ReprojectionEntry {
    HP_HDF_projections = 0,
    HP_pushButton139,
    HP_drawingArea65,
    HP_label64,
    HP_menu1_p83,
    HP_menu1_p50_b2,  // projection entries
    HP_menu1_p83_b5,
    HP_menu1_p83_b3,
    HP_menu1_p83_b6,
    HP_menu1_p83_b8,
    HP_menu1_p83_b13,
    HP_menu1_p83_b16,
    HP_menu1_p83_b17,
    HP_menu1_p83_b18,
    HP_menu1_p83_b21,
    HP_menu1_p83_b22,
    HP_menu1_p83_b25,
    HP_menu1_p83_b27,
    HP_menu1_p83_b26,
    HP_menu1_p83_b28,
    HP_menu1_p83_b19,
    HP_menu1_p83_b41,
    HP_menu1_p83_b23,
    HP_menu1_p83_b20,
    HP_menu1_p83_b42,
    HP_menu100,
    HP_bulletinBoard63,  // geometry group
    HP_label189,
    HP_label71,
    HP_label72,
    HP_text218,
    HP_label191,
    HP_text261,
    HP_label192,
    HP_label65,
    HP_text269,
    HP_label425,
    HP_label73,
    HP_text267,
    HP_label423,
    HP_label76,
    HP_text268,
    HP_label426,
    HP_label75,
    HP_text270,
    HP_label422,
    HP_label74,
    HP_toggleButton70,
    HP_bulletinBoard173,  // parameter group
    HP_text390,
    HP_label604,
    HP_label131,
    HP_text391,
    HP_label605,
    HP_label130,
    HP_text271,
    HP_label428,
    HP_label129,
    HP_text299,
    HP_label465,
    HP_label128,
    HP_text392,
    HP_label596,
    HP_label127,
    HP_text393,
    HP_label597,
    HP_label126,
    HP_text397,
    HP_label603,
    HP_label70,
    HP_text398,
    HP_label598,
    HP_label69,
    HP_menu1_p126,
    HP_menu1_p126_b20,  // datum title, then the 21 datum entries
    HP_menu1_p50_b5,
    HP_menu1_p126_b39,
    HP_menu1_p126_b21,
    HP_menu1_p126_b22,
    HP_menu1_p126_b23,
    HP_menu1_p126_b24,
    HP_menu1_p126_b25,
    HP_menu1_p126_b26,
    HP_menu1_p126_b27,
    HP_menu1_p126_b28,
    HP_menu1_p126_b29,
    HP_menu1_p126_b30,
    HP_menu1_p126_b31,
    HP_menu1_p126_b32,
    HP_menu1_p126_b33,
    HP_menu1_p126_b34,
    HP_menu1_p126_b35,
    HP_menu1_p126_b42,
    HP_menu1_p126_b40,
    HP_menu1_p126_b41,
    HP_menu1_p126_b37,
    HP_menu162,
    HP_toggleButton34,
    HP_pushButton57,
    HP_ENTRY_COUNT,
};
static_assert(HP_ENTRY_COUNT == 99, "the form's context record holds 99 widgets");

// Widget names of the context record, by position.
extern const char *const REPROJECTION_NAMES[HP_ENTRY_COUNT];

namespace gryvane {

// What the rules do to the window's controls. Toggles and menu histories are set without
// their callbacks; hiding is unmapping.
class ReprojectionView {
  public:
    virtual ~ReprojectionView() = default;
    virtual bool shown() = 0;  // the window is popped up
    virtual std::string text(int entry) = 0;
    virtual void set_text(int entry, const char *value) = 0;
    virtual void set_label(int entry, const char *label) = 0;
    virtual void set_mapped(int entry, bool mapped) = 0;
    virtual bool toggle(int entry) = 0;
    virtual void set_toggle(int entry, bool on) = 0;
    virtual void set_menu_history(int menu, int item) = 0;
};

// The view of the window; null while the form does not exist.
ReprojectionView *reprojection_view();
// Installs a view (the form's own when it is built; a test's stand-in); null removes it.
void set_reprojection_view(ReprojectionView *view);
// The view while the window is shown, else null.
ReprojectionView *shown_reprojection_view();

}  // namespace gryvane
