// The view of the plot dialogs on their Motif widgets.
#include "content/plot_dialogs.h"

#include "app/forms.h"
#include "app/form_menus.h"

#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

namespace gryvane {

// Carries out the dialog logic's requests on real Motif widgets, looking each one up by record
// position at the moment of the call. A missing widget turns a setter into a no-op and reads as an
// unset toggle.
std::string FormDialogView::text(int entry) { return text_of(widget_(entry)); }

void FormDialogView::set_text(int entry, const char *value) {
    set_text_of(widget_(entry), value ? value : "");
}

bool FormDialogView::toggle(int entry) {
    Widget w = widget_(entry);
    return w && XmToggleButtonGetState(w);
}

void FormDialogView::set_toggle(int entry, bool on) {
    if (Widget w = widget_(entry)) XmToggleButtonSetState(w, on, False);
}

// The widget stays managed, so its place in the layout is kept while it is hidden.
void FormDialogView::set_mapped(int entry, bool mapped) {
    Widget w = widget_(entry);
    if (w && XtIsWidget(w)) XtSetMappedWhenManaged(w, mapped);
}

void FormDialogView::set_label(int entry, const char *label) {
    if (Widget w = widget_(entry)) hdf_setlabel(w, label ? label : "");
}

void FormDialogView::set_menu_history(int menu, int item) {
    Widget m = widget_(menu), i = widget_(item);
    if (m && i) XtVaSetValues(m, XmNmenuHistory, i, nullptr);
}

}  // namespace gryvane
