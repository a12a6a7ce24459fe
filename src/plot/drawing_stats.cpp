// Form of the curve-statistics dialog "drawing_stats", and the widget view shared by the
// curve-analysis forms.
#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <string>

#include "app/form_menus.h"
#include "app/forms.h"
#include "plot/fit_forms.h"
#include "plot/plot.h"

namespace gryvane {

// Gives the curve-analysis code access to dialog widgets by name, and builds the statistics dialog
// on top of it. Each accessor resolves its name through find, whose leading "*" matches at any
// depth below the top widget, so nested boards need no full path; a missing widget or top gives
// null. create_drawing_stats fills its record, binds the callbacks and registers a new view, which
// stats_destroyed deletes when the top widget goes.
Widget MotifFitView::find(const char *name) const {
    if (!top_) return nullptr;
    std::string path = std::string("*") + name;
    return XtNameToWidget(top_, path.c_str());
}

std::string MotifFitView::field(const char *name) { return text_of(find(name)); }

void MotifFitView::set_field(const char *name, const std::string &value) {
    set_text_of(find(name), value.c_str());
}

// A name that is not found reads as off.
bool MotifFitView::toggle(const char *name) {
    Widget w = find(name);
    return w && XmToggleButtonGetState(w);
}

void MotifFitView::set_toggle(const char *name, bool on) {
    // The last False suppresses the value-changed callbacks, so setting a toggle from code does
    // not trigger its handlers.
    if (Widget w = find(name)) XmToggleButtonSetState(w, on ? True : False, False);
}

void MotifFitView::set_label(const char *name, const std::string &label) {
    if (Widget w = find(name)) hdf_setlabel(w, label.c_str());
}

// The widget stays managed while unmapped, so it keeps its place in the layout and can be shown
// again without being laid out anew.
void MotifFitView::map(const char *name, bool mapped) {
    Widget w = find(name);
    if (!w) return;
    XtSetMappedWhenManaged(w, mapped ? True : False);
}

// The same busySlot_ goes with the busy and the idle call, so both address one slot of
// set_red_button.
void MotifFitView::set_busy(const char *button, bool busy) {
    if (Widget w = find(button)) set_red_button(w, busySlot_, busy ? 1 : 0);
}

}  // namespace gryvane

struct UxDrawing_statsContextRec {
    Widget Uxdrawing_stats;
    Widget Uxlabel155;
    Widget UxpushButton100;
    Widget UxscrolledWindow11;
    Widget UxscrolledText8;
};
UxDrawing_statsContextRec *UxDrawing_statsContext = nullptr;

namespace {

using gryvane::act;

const gryvane::ContextBinder on(
    gryvane::context_slot<UxDrawing_statsContextRec, &UxDrawing_statsContext>());
gryvane::MotifFitView *stats_view = nullptr;

void stats_destroyed() {
    delete stats_view;
    stats_view = nullptr;
    drawing_statsdestroy();
}

}  // namespace

Widget create_drawing_stats() {
    auto *ctx = gryvane::new_context_record<UxDrawing_statsContextRec>();
    UxDrawing_statsContext = ctx;
    Widget top = ctx->Uxdrawing_stats = gryvane::create_form_top(
        "drawing_stats", xmBulletinBoardWidgetClass, 600, 300, 379, 264, (XtPointer)ctx);
    ctx->Uxlabel155 = gryvane::create_label("label155", top, 10, 5, 200, 25, "Curve statistics");
    ctx->UxpushButton100 = gryvane::create_push_button("pushButton100", top, 290, 5, 80, 25, "Close");
    ctx->UxscrolledText8 = gryvane::create_scrolled_text(
        "scrolledWindow11", "scrolledText8", top, 5, 35, 369, 224, 700, 400, {},
        {{XmNscrollHorizontal, True}, {XmNscrollVertical, True}, {XmNeditable, False}});
    // The scrolled window is the parent of the returned text widget.
    ctx->UxscrolledWindow11 = XtParent(ctx->UxscrolledText8);
    // The top widget is absent because create_form_top was given ctx directly.
    for (Widget w : {ctx->Uxlabel155, ctx->UxpushButton100, ctx->UxscrolledWindow11,
                     ctx->UxscrolledText8})
        UxPutContext(w, (XtPointer)ctx);
    on.activate(ctx->UxpushButton100, act(drawing_statsexit));
    on.destroy(top, ctx, act(stats_destroyed));
    // Keeps a repeated creation from leaking the previous view.
    delete stats_view;
    stats_view = new gryvane::MotifFitView(top, 42);
    gryvane::set_fit_dialog_view(3, stats_view);
    return top;
}
