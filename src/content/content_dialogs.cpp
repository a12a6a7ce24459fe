// The two plot dialogs of the file-content window: their forms are created on first use,
// kept in their slots and popped up.
#include "content/content.h"
#include "content/content_motif.h"

#include "app/form_menus.h"
#include "app/forms.h"
#include "app/journal.h"
#include "hdf/hdf.h"

#include <Xm/BulletinB.h>
#include <Xm/Xm.h>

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

void HDF_plotSDSdestroy(Widget, XtPointer, XtPointer) { gryvane::forget_slot(SLOT_SDS_INDEXES); }
void HDF_plotparamdestroy(Widget, XtPointer, XtPointer) { gryvane::forget_slot(SLOT_PLOT_SETTINGS); }

}  // namespace

Widget create_HDF_plot_SDS_indexes() {
    return empty_form("HDF_plot_SDS_indexes", 89, 104, 502, 287, &HDF_plot_SDS_indexes_shell,
                      HDF_plotSDSdestroy);
}

Widget create_HDF_plot_parameters() {
    return empty_form("HDF_plot_parameters", 737, 62, 507, 410, &HDF_plot_parameters_shell,
                      HDF_plotparamdestroy);
}

// The dialog opens; its index fields are not filled yet.
void Draw_SDS_indexes() { gryvane::show_slot(SLOT_SDS_INDEXES, create_HDF_plot_SDS_indexes); }

// The dialog opens for a plot kind; its fields are not filled yet.
void Draw_set_plot_param(int kind) {
    WINDOWNUM = kind == 0 ? 1 : kind;
    gryvane::show_slot(SLOT_PLOT_SETTINGS, create_HDF_plot_parameters);
    gryvane::note_call("Draw_set_plot_param", std::to_string(kind));
}
