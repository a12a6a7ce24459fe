// Form of the smooth-and-fit dialog "drawing_smooth".
#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cstring>

#include "app/form_menus.h"
#include "app/forms.h"
#include "plot/fit_forms.h"
#include "plot/plot.h"

namespace {
// The form's widgets in creation order.
const char *const kHandles[45] = {
    "drawing_smooth", "bulletinBoard8", "label14", "text10", "text11", "pushButton6",
    "label16", "label17", "scrolledWindow3", "scrolledText1", "text124", "label187",
    "label188", "bulletinBoard9", "label15", "text12", "label18", "pushButton7",
    "pushButton22", "pushButton23", "toggleButton14", "pushButton46", "bulletinBoard27",
    "label86", "pushButton69", "text41", "label92", "label217", "text144", "label218",
    "bulletinBoard2", "label121", "text39", "text40", "label87", "label91", "toggleButton45",
    "menu1_p4", "menu1_p1_b10", "menu1_p1_b11", "menu1_p1_b12", "menu1_p4_b4", "menu26",
    "separator4", "pushButton4"};
}  // namespace

// Builds the smooth-and-fit dialog, with a panel each for polynomial regression, smoothing and
// spline, an option menu for the method, and controls common to them. Widgets are stored in this
// array by position: keep looks a widget's name up in kHandles and writes it to the slot of the
// same index, so both arrays must stay 45 long and in step. create_drawing_smooth publishes the
// record, builds the widgets, fills in defaults, binds callbacks and finally registers the view.
// Destroying the top widget runs smooth_destroyed, which releases that view.
struct UxDrawing_smoothContextRec {
    Widget handles[45];
};
UxDrawing_smoothContextRec *UxDrawing_smoothContext = nullptr;

namespace {

using gryvane::act;

// Refers to the global pointer by address, so the same binder serves a form that is created again
// with a new record.
const gryvane::ContextBinder on(
    gryvane::context_slot<UxDrawing_smoothContextRec, &UxDrawing_smoothContext>());
gryvane::MotifFitView *smooth_view = nullptr;

// Deletes the view and clears its pointer before Plot_smooth_Destroy runs, so smooth_view is
// already null during that call.
void smooth_destroyed() {
    delete smooth_view;
    smooth_view = nullptr;
    Plot_smooth_Destroy();
}

// Files a widget under its name and attaches the record to it, then returns the widget so that
// creation calls can be nested inside. A name absent from kHandles gets its context but no slot,
// and nothing reports it, so a new widget needs its name added to the table and both sizes raised.
Widget keep(UxDrawing_smoothContextRec *c, const char *name, Widget w) {
    for (int k = 0; k < 45; ++k)
        if (std::strcmp(kHandles[k], name) == 0) c->handles[k] = w;
    UxPutContext(w, (XtPointer)c);
    return w;
}

}  // namespace

// Does nothing while no record exists. Slot 9 is scrolledText1, the regression report, counted
// from zero in kHandles; inserting a name ahead of it in that table would aim these settings at
// another widget.
void drawing_smooth_first_shown() {
    if (!UxDrawing_smoothContext) return;
    XtVaSetValues(UxDrawing_smoothContext->handles[9], XmNeditable, False, XmNwordWrap, True,
                  XmNeditMode, XmMULTI_LINE_EDIT, XmNautoShowCursorPosition, True, nullptr);
}

Widget create_drawing_smooth() {
    using namespace gryvane;
    auto *c = new_context_record<UxDrawing_smoothContextRec>();
    // Published before any widget is created, since the callback binding further down works
    // through this pointer.
    UxDrawing_smoothContext = c;
    Widget top = create_form_top("drawing_smooth", xmBulletinBoardWidgetClass, 662, 61, 310, 580,
                                 (XtPointer)c);
    keep(c, "drawing_smooth", top);
    // Shared by the headings of the three method panels and of the fit interval.
    Resources red = {colour(XmNforeground, "red")};

    // This board, bulletinBoard9 and bulletinBoard27 occupy the same rectangle, 300 by 300 at (5,
    // 40), so they cover one another and only one can be used at a time. MotifFitView::map can
    // hide a board while it stays managed.
    Widget reg = keep(c, "bulletinBoard8", create_bulletin_board("bulletinBoard8", top, 5, 40, 300, 300));
    keep(c, "label14", create_label("label14", reg, 5, 2, 200, 22, "Polynomial regression", red));
    Widget t10 = keep(c, "text10", create_text_field("text10", reg, 5, 28, 60, 30));
    Widget t11 = keep(c, "text11", create_text_field("text11", reg, 5, 62, 60, 30));
    Widget b6 = keep(c, "pushButton6", create_push_button("pushButton6", reg, 5, 265, 90, 28, "Apply"));
    keep(c, "label16", create_label("label16", reg, 70, 33, 200, 20, "Polynomial order"));
    keep(c, "label17", create_label("label17", reg, 70, 67, 200, 20, "Number of output points"));
    // The call yields the text widget; its parent is the scrolled window, and the two are kept
    // under separate names.
    Widget rep = create_scrolled_text("scrolledWindow3", "scrolledText1", reg, 5, 130, 290, 130,
                                      500, 300, {},
                                      {{XmNeditable, False}, {XmNwordWrap, True},
                                       {XmNscrollHorizontal, True}, {XmNscrollVertical, True}});
    keep(c, "scrolledWindow3", XtParent(rep));
    keep(c, "scrolledText1", rep);
    // X step is the alternative to the number of output points, as the "or" label says. It starts
    // without a default, as does text144 on the spline board.
    keep(c, "text124", create_text_field("text124", reg, 5, 96, 60, 30));
    keep(c, "label187", create_label("label187", reg, 70, 101, 60, 20, "X step"));
    keep(c, "label188", create_label("label188", reg, 140, 101, 30, 20, "or"));

    Widget smo = keep(c, "bulletinBoard9", create_bulletin_board("bulletinBoard9", top, 5, 40, 300, 300));
    keep(c, "label15", create_label("label15", smo, 5, 2, 200, 22, "Smooth", red));
    Widget t12 = keep(c, "text12", create_text_field("text12", smo, 5, 28, 60, 30));
    keep(c, "label18", create_label("label18", smo, 70, 33, 200, 20, "Window size (points)"));
    Widget b7 = keep(c, "pushButton7", create_push_button("pushButton7", smo, 5, 265, 90, 28, "Apply"));

    Widget b22 = keep(c, "pushButton22", create_push_button("pushButton22", top, 5, 505, 95, 28, "Clear fits"));
    Widget b23 = keep(c, "pushButton23", create_push_button("pushButton23", top, 105, 505, 95, 28, "Add to graph"));
    // Children of top and not of a method board, so these controls stay visible whichever board is
    // shown. Heights are fixed by hand: boards end at y 340, the separator at 347, the toggles at
    // 397, the interval board at 500, and the button rows start at 505 and 545.
    Widget t14 = keep(c, "toggleButton14", create_toggle("toggleButton14", top, 5, 350, 290, 22, "Fit curves as X = f(Y)"));
    Widget b46 = keep(c, "pushButton46", create_push_button("pushButton46", top, 5, 545, 300, 28, "Close"));

    Widget spl = keep(c, "bulletinBoard27", create_bulletin_board("bulletinBoard27", top, 5, 40, 300, 300));
    keep(c, "label86", create_label("label86", spl, 5, 2, 200, 22, "Spline", red));
    Widget b69 = keep(c, "pushButton69", create_push_button("pushButton69", spl, 5, 265, 90, 28, "Apply"));
    Widget t41 = keep(c, "text41", create_text_field("text41", spl, 5, 28, 60, 30));
    keep(c, "label92", create_label("label92", spl, 70, 33, 200, 20, "Number of output points"));
    keep(c, "label217", create_label("label217", spl, 70, 67, 60, 20, "X step"));
    keep(c, "text144", create_text_field("text144", spl, 5, 62, 60, 30));
    keep(c, "label218", create_label("label218", spl, 140, 67, 30, 20, "or"));

    Widget itv = keep(c, "bulletinBoard2", create_bulletin_board("bulletinBoard2", top, 5, 400, 300, 100));
    keep(c, "label121", create_label("label121", itv, 5, 2, 200, 22, "Optional fit interval", red));
    keep(c, "text39", create_text_field("text39", itv, 5, 28, 100, 30));
    keep(c, "text40", create_text_field("text40", itv, 5, 62, 100, 30));
    keep(c, "label87", create_label("label87", itv, 110, 33, 100, 20, "X Start   "));
    keep(c, "label91", create_label("label91", itv, 110, 67, 100, 20, "X End   "));
    Widget t45 = keep(c, "toggleButton45", create_toggle("toggleButton45", top, 5, 375, 290, 22, "One fit for all visible curves"));

    // The pane and its entries come first because create_option_menu takes the finished pane as an
    // argument.
    Widget pane = keep(c, "menu1_p4", create_pane(top, "menu1_p4"));
    Widget m10 = keep(c, "menu1_p1_b10", create_push(pane, "menu1_p1_b10", "Polynomial regression       "));
    Widget m11 = keep(c, "menu1_p1_b11", create_push(pane, "menu1_p1_b11", "Smooth"));
    Widget m12 = keep(c, "menu1_p1_b12", create_push(pane, "menu1_p1_b12", "Spline"));
    Widget m4 = keep(c, "menu1_p4_b4", create_push(pane, "menu1_p4_b4", "More advanced fit method"));
    keep(c, "menu26", create_option_menu(top, "menu26", pane, 5, 5));
    keep(c, "separator4", create_widget(xmSeparatorWidgetClass, "separator4", top, 5, 343, 300, 4));
    Widget b4 = keep(c, "pushButton4", create_push_button("pushButton4", top, 205, 505, 100, 28, "Replace curves"));

    // Starting values: polynomial order 4, 100 output points for regression and for spline, and a
    // smoothing window of 10 points.
    set_text_of(t10, "4");
    set_text_of(t11, "100");
    set_text_of(t12, "10.0");
    set_text_of(t41, "100");

    on.destroy(top, c, act(smooth_destroyed));
    on.activate(b6, act(Plot_applyreg));
    on.activate(b7, act(Plot_applysmo));
    on.activate(b69, act(Plot_applyspline));
    on.activate(b22, act(Plot_clearfits));
    on.activate(b23, act(Plot_addtograph));
    on.activate(b4, act(Plot_smoothreplace));
    on.activate(b46, act(Plot_smoothexit));
    // Both toggles react to press and to release, so a click calls the handler twice, the last
    // time after the button is let go.
    for (const char *kind : {XmNarmCallback, XmNdisarmCallback}) {
        on.on(t14, kind, act(Plot_XFY));
        on.on(t45, kind, act(Plot_mergeall));
    }
    // The argument tells Plot_smoothfittype which entry was chosen: 0 to 2 follow the order in
    // which the boards were created, and 3 is the entry for the advanced method, which has no
    // board here.
    on.activate(m10, act(Plot_smoothfittype, 0));
    on.activate(m11, act(Plot_smoothfittype, 1));
    on.activate(m12, act(Plot_smoothfittype, 2));
    on.activate(m4, act(Plot_smoothfittype, 3));

    // A view from an earlier creation is deleted first, as the pointer is about to be replaced.
    // The new view is registered under 1, while the formula-fit form uses 2 and the statistics
    // form 3.
    delete smooth_view;
    smooth_view = new MotifFitView(top, 40);
    set_fit_dialog_view(1, smooth_view);
    return top;
}
