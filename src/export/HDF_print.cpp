// Form "HDF_print": the image print dialog's widgets and callbacks.
#include "export/HDF_print.h"

#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "app/form_menus.h"
#include "app/forms.h"
#include "export/print.h"

// Builds the print dialog and connects its controls to the print routines. The work has a fixed
// order: the record is allocated and published in the global pointer, the builder fills it with
// widgets, and then a view on the finished form is installed, through which the print logic
// reaches the controls. Menu choices travel to the print routines as small integers fixed where
// the callbacks are registered. The view is held in one static pointer that a test can replace
// through the same setter.
_UxCHDF_print *UxHDF_printContext = nullptr;

namespace {

using namespace gryvane;

const ContextBinder on(context_slot<_UxCHDF_print, &UxHDF_printContext>());

// Returned by reference so that the getter and the setter below share one pointer; it is null
// until a view is installed.
PrintDialogView *&current_view() {
    static PrintDialogView *view = nullptr;
    return view;
}

// Reads the global at the time of the call, so the record must be published before the first
// widget is kept.
Widget keep(Widget w) {
    UxPutContext(w, (XtPointer)UxHDF_printContext);
    return w;
}

Resources board_look() { return {colour(XmNborderColor, "green"), {XmNborderWidth, 1}}; }
Resources field_look() { return {colour(XmNborderColor, "red"), {XmNborderWidth, 1}}; }
Resources black_label() {
    return {colour(XmNforeground, "black"), {XmNalignment, XmALIGNMENT_BEGINNING}};
}

}  // namespace

namespace gryvane {
PrintDialogView *print_dialog_view() { return current_view(); }
void set_print_dialog_view(PrintDialogView *view) { current_view() = view; }
}  // namespace gryvane

// Allocates the record and nothing else; the null result does not mean failure, as the widget
// comes from _Uxbuild_HDF_print.
Widget _Ux_create_HDF_print() {
    UxHDF_printContext = new_context_record<_UxCHDF_print>();
    return nullptr;
}

// Must follow _Ux_create_HDF_print, whose record it fills. Calling it twice on one record would
// overwrite the widgets of the first form.
Widget _Uxbuild_HDF_print() {
    _UxCHDF_print *c = UxHDF_printContext;
    // The record is handed over in this call, so the form itself does not go through keep.
    c->HDF_print = create_form_top("HDF_print", xmBulletinBoardWidgetClass, 456, 186, 316, 467,
                                   (XtPointer)c);
    Widget top = c->HDF_print;
    // Children of a bulletin board are placed by coordinates relative to that board, so moving the
    // board moves the copies, print type and resolution controls together.
    c->bulletinBoard35 = keep(create_bulletin_board("bulletinBoard35", top, 8, 35, 300, 110, board_look()));
    Widget b35 = c->bulletinBoard35;
    c->text77 = keep(create_text_field("text77", b35, 5, 5, 60, 32, field_look()));
    c->label110 = keep(create_label("label110", b35, 70, 10, 120, 22, "Number of copies", black_label()));
    // The pane comes first, then its buttons, then the option menu that shows it; the other two
    // menus follow the same order.
    c->menu3_p1 = keep(create_pane(b35, "menu3_p1"));
    c->menu3_p1_b3 = keep(create_push(c->menu3_p1, "menu3_p1_b3", "Color print"));
    c->menu3_p1_b2 = keep(create_push(c->menu3_p1, "menu3_p1_b2", "Gray scale"));
    c->menu3 = keep(create_option_menu(b35, "menu3", c->menu3_p1, 175, 30));
    c->label123 = keep(create_label("label123", b35, 195, 5, 95, 22, "Print type", black_label()));
    c->text34 = keep(create_text_field("text34", b35, 5, 70, 60, 32, field_look()));
    c->label61 = keep(create_label("label61", b35, 70, 76, 160, 22, "PS resolution dpi/lpi", black_label()));

    c->bulletinBoard36 = keep(create_bulletin_board("bulletinBoard36", top, 8, 150, 300, 150, board_look()));
    Widget b36 = c->bulletinBoard36;
    c->text79 = keep(create_text_field("text79", b36, 5, 22, 290, 32, field_look()));
    c->text80 = keep(create_text_field("text80", b36, 5, 78, 290, 32, field_look()));
    c->label112 = keep(create_label("label112", b36, 5, 2, 290, 20, "Spooler shell", black_label()));
    c->label113 = keep(create_label("label113", b36, 5, 58, 290, 20, "PostScript file", black_label()));
    // The parent argument decides which menu a button belongs to, not its name: menu3_p1_b7 and
    // menu3_p2_b1 both sit in menu3_p3.
    c->menu3_p3 = keep(create_pane(b36, "menu3_p3"));
    c->menu3_p1_b7 = keep(create_push(c->menu3_p3, "menu3_p1_b7", "Send to printer"));
    c->menu3_p2_b1 = keep(create_push(c->menu3_p3, "menu3_p2_b1", "Save as PostScript file"));
    c->menu3_p1_b8 = keep(create_push(c->menu3_p3, "menu3_p1_b8", "Save as Encapsulated PostScript file"));
    c->menu18 = keep(create_option_menu(b36, "menu18", c->menu3_p3, 5, 112));

    c->pushButton60 = keep(create_push_button("pushButton60", top, 161, 430, 150, 30, "Close"));
    c->label114 = keep(create_label("label114", top, 10, 5, 290, 25, "PostScript options",
                                    {colour(XmNforeground, "red"), {XmNalignment, XmALIGNMENT_BEGINNING}}));
    c->menu3_p2 = keep(create_pane(top, "menu3_p2"));
    c->menu3_p1_b4 = keep(create_push(c->menu3_p2, "menu3_p1_b4", "A4"));
    c->menu3_p2_b5 = keep(create_push(c->menu3_p2, "menu3_p2_b5", "A3"));
    c->menu3_p1_b5 = keep(create_push(c->menu3_p2, "menu3_p1_b5", "B5"));
    c->menu3_p1_b6 = keep(create_push(c->menu3_p2, "menu3_p1_b6", "US Letter"));
    c->menu3_p2_b4 = keep(create_push(c->menu3_p2, "menu3_p2_b4", "US Legal"));
    c->menu11 = keep(create_option_menu(top, "menu11", c->menu3_p2, 110, 302));
    c->label139 = keep(create_label("label139", top, 10, 308, 100, 22, "Paper format", black_label()));
    c->pushButton61 = keep(create_push_button("pushButton61", top, 5, 430, 150, 30, "Apply"));
    c->toggleButton39 = keep(create_toggle("toggleButton39", top, 10, 342, 200, 25, "Landscape page"));
    c->text42 = keep(create_text_field("text42", top, 10, 392, 296, 32, field_look()));
    c->label88 = keep(create_label("label88", top, 10, 372, 296, 20, "Page title",
                                   {colour(XmNforeground, "black"), {XmNalignment, XmALIGNMENT_CENTER}}));
    // The dialog opens with one copy and a resolution of 100. The text fields get no callback
    // below, so typing in them does not by itself start a print routine.
    set_text_of(c->text77, "1");
    set_text_of(c->text34, "100");

    // Print type: 0 is colour, 1 is gray scale.
    on.activate(c->menu3_p1_b3, act(HDF_printstyle, 0));
    on.activate(c->menu3_p1_b2, act(HDF_printstyle, 1));
    // Destination: 0 sends to the printer, 1 saves PostScript, 2 saves Encapsulated PostScript.
    on.activate(c->menu3_p1_b7, act(HDF_mode_print, 0));
    on.activate(c->menu3_p2_b1, act(HDF_mode_print, 1));
    on.activate(c->menu3_p1_b8, act(HDF_mode_print, 2));
    on.activate(c->pushButton60, act(HDF_printexit));
    // Paper codes start at 1, unlike the two menus above: A4 is 1, A3 2, B5 3, US Letter 4, US
    // Legal 5. A new size needs a button and a code that Print_paper knows.
    on.activate(c->menu3_p1_b4, act(Print_paper, 1));
    on.activate(c->menu3_p2_b5, act(Print_paper, 2));
    on.activate(c->menu3_p1_b5, act(Print_paper, 3));
    on.activate(c->menu3_p1_b6, act(Print_paper, 4));
    on.activate(c->menu3_p2_b4, act(Print_paper, 5));
    on.activate(c->pushButton61, act(HDF_start_print));
    on.value_changed(c->toggleButton39, act(HDF_printlands));
    on.destroy(top, (XtPointer)c, act(HDF_Printdestroy));
    return top;
}

// The view wraps the finished form, so it can be made only after the build; until then
// print_dialog_view still returns the previous one.
Widget create_HDF_print() {
    _Ux_create_HDF_print();
    Widget top = _Uxbuild_HDF_print();
    set_print_dialog_view(new MotifPlotFormView(top, 10));
    return top;
}
