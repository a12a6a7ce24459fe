// The value viewer and the two plot dialogs of the file-content window: their forms are
// created on first use, kept in their slots and popped up.
#include "content/content.h"
#include "content/content_motif.h"

#include "app/form_menus.h"
#include "app/forms.h"
#include "app/journal.h"
#include "hdf/hdf.h"

#include <Xm/BulletinB.h>
#include <Xm/Xm.h>

Widget HDF_show_values_shell = nullptr;
Widget HDF_plot_SDS_indexes_shell = nullptr;
Widget HDF_plot_parameters_shell = nullptr;

namespace {

int WINDOWNUM = 1;

// A form's shell and its empty top board; destroying it clears the slot's flags.
Widget empty_form(const char *name, int x, int y, int width, int height, Widget *shell,
                  XtCallbackProc destroyed) {
    using namespace gryvane;
    *shell = create_form_shell(name, x, y, width, height);
    Widget top = create_widget(xmBulletinBoardWidgetClass, name, *shell, UNPLACED, UNPLACED,
                               width, height, {{XmNresizePolicy, XmRESIZE_NONE}});
    XtAddCallback(top, XmNdestroyCallback, destroyed, nullptr);
    return top;
}

void Zelmar_helpdestroy(Widget, XtPointer, XtPointer) { gryvane::forget_slot(SLOT_VALUES); }
void HDF_plotSDSdestroy(Widget, XtPointer, XtPointer) { gryvane::forget_slot(SLOT_SDS_INDEXES); }
void HDF_plotparamdestroy(Widget, XtPointer, XtPointer) { gryvane::forget_slot(SLOT_PLOT_SETTINGS); }

}  // namespace

Widget create_HDF_show_values() {
    return empty_form("HDF_show_values", 265, 20, 400, 430, &HDF_show_values_shell,
                      Zelmar_helpdestroy);
}

Widget create_HDF_plot_SDS_indexes() {
    return empty_form("HDF_plot_SDS_indexes", 89, 104, 502, 287, &HDF_plot_SDS_indexes_shell,
                      HDF_plotSDSdestroy);
}

Widget create_HDF_plot_parameters() {
    return empty_form("HDF_plot_parameters", 737, 62, 507, 410, &HDF_plot_parameters_shell,
                      HDF_plotparamdestroy);
}

// The viewer opens; its page is not filled yet.
void HDF_readfileselectvalues() {
    if (HDFFILE.current < 0 || runlecture) return;
    LASTACTION = 0;
    gryvane::show_slot(SLOT_VALUES, create_HDF_show_values);
    gryvane::note_call("HDF_readfileselectvalues");
}

// The dialog opens; its index fields are not filled yet.
void Draw_SDS_indexes() { gryvane::show_slot(SLOT_SDS_INDEXES, create_HDF_plot_SDS_indexes); }

// The dialog opens for a plot kind; its fields are not filled yet.
void Draw_set_plot_param(int kind) {
    WINDOWNUM = kind == 0 ? 1 : kind;
    gryvane::show_slot(SLOT_PLOT_SETTINGS, create_HDF_plot_parameters);
    gryvane::note_call("Draw_set_plot_param", std::to_string(kind));
}
