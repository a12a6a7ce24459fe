// The plot dialogs' view on their Motif widgets.
#include "plot/plot_dialog_view.h"

#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "app/form_menus.h"
#include "app/forms.h"
#include "plot/plot.h"

namespace gryvane {

namespace {
// Lets dialog logic read and change controls by widget name. The table keeps one view pointer per
// dialog number, null until one is installed, and MotifPlotFormView looks up the name again on
// each call. Toggle, label, sensitivity and menu changes are skipped when the name is not found.
PlotFormView *views[PLOT_DIALOGS] = {};
}

PlotFormView *plot_form_view(int dialog) {
    return dialog >= 0 && dialog < PLOT_DIALOGS ? views[dialog] : nullptr;
}

// Only the pointer is kept, so the view must live as long as it is installed; passing null takes
// it out.
void set_plot_form_view(int dialog, PlotFormView *view) {
    if (dialog >= 0 && dialog < PLOT_DIALOGS) views[dialog] = view;
}

Widget MotifPlotFormView::find(const char *name) const {
    if (!top_) return nullptr;
    // The leading asterisk lets Xt match the name at any depth below the top widget, not just
    // among its children.
    std::string path = std::string("*") + name;
    return XtNameToWidget(top_, path.c_str());
}

std::string MotifPlotFormView::text(const char *name) { return text_of(find(name)); }

void MotifPlotFormView::set_text(const char *name, const std::string &value) {
    set_text_of(find(name), value.c_str());
}

bool MotifPlotFormView::toggle(const char *name) {
    Widget w = find(name);
    return w && XmToggleButtonGetState(w);
}

void MotifPlotFormView::set_toggle(const char *name, bool on) {
    if (Widget w = find(name)) XmToggleButtonSetState(w, on ? True : False, False);
}

void MotifPlotFormView::set_mapped(const char *name, bool mapped) {
    Widget w = find(name);
    // XtIsWidget keeps out gadgets, which have no window of their own to map.
    if (w && XtIsWidget(w)) XtSetMappedWhenManaged(w, mapped ? True : False);
}

void MotifPlotFormView::set_sensitive(const char *name, bool on) {
    if (Widget w = find(name)) XtSetSensitive(w, on ? True : False);
}

void MotifPlotFormView::set_label(const char *name, const std::string &label) {
    if (Widget w = find(name)) hdf_setlabel(w, label.c_str());
}

void MotifPlotFormView::set_menu(const char *menu, const char *entry) {
    Widget m = find(menu), e = find(entry);
    if (m && e) XtVaSetValues(m, XmNmenuHistory, e, nullptr);
}

void MotifPlotFormView::set_title(const std::string &title) {
    // The title is a resource of the shell, which is taken to be the parent of the top widget.
    if (!top_ || !XtParent(top_)) return;
    XtVaSetValues(XtParent(top_), XmNtitle, title.c_str(), nullptr);
}

void MotifPlotFormView::set_busy(const char *button, bool busy) {
    if (Widget w = find(button)) set_red_button(w, busySlot_, busy ? 1 : 0);
}

}  // namespace gryvane
