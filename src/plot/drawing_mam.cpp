// Form of the formula-fit dialog "drawing_mam".
#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include "app/form_menus.h"
#include "app/forms.h"
#include "plot/fit_forms.h"
#include "plot/plot.h"

// Builds the formula-fit dialog: create_drawing_mam allocates this record, creates each widget
// into its field, binds the buttons to the Plot_mam handlers and registers a MotifFitView through
// which the fields can be reached by name. The record, its global pointer and mam_view form the
// dialog's shared state. The record is published before the first widget exists, callbacks follow
// once their widgets are there, and the view comes last. Destroying the top widget runs
// mam_destroyed, which drops the view.
struct UxDrawing_mamContextRec {
    Widget Uxdrawing_mam;
    Widget UxpushButton84, Uxlabel131, Uxlabel132, Uxlabel133, Uxlabel134;
    Widget UxscrolledWindow6, UxscrolledText3;
    Widget Uxlabel135, Uxlabel136, Uxtext87, UxpushButton85, Uxtext88, Uxlabel137;
    Widget UxtoggleButton47, Uxtext89, Uxlabel138, UxscrolledWindow10, UxscrolledText7;
    Widget Uxtext125, Uxlabel189, Uxlabel190;
};
UxDrawing_mamContextRec *UxDrawing_mamContext = nullptr;

namespace {

using gryvane::act;

// Takes the address of the global pointer and not its value, which is still null when this static
// object is built. The pointer therefore has to be set before the binder is used on a new form.
const gryvane::ContextBinder on(
    gryvane::context_slot<UxDrawing_mamContextRec, &UxDrawing_mamContext>());
gryvane::MotifFitView *mam_view = nullptr;

// Runs from the destroy callback of the top widget. The pointer is cleared along with the delete,
// so the delete in a later create_drawing_mam meets null and does nothing.
void mam_destroyed() {
    delete mam_view;
    mam_view = nullptr;
    Plot_mamdestroy();
}

}  // namespace

Widget create_drawing_mam() {
    using namespace gryvane;
    auto *c = new_context_record<UxDrawing_mamContextRec>();
    UxDrawing_mamContext = c;
    Widget top = c->Uxdrawing_mam =
        create_form_top("drawing_mam", xmBulletinBoardWidgetClass, 300, 80, 425, 615, (XtPointer)c);
    c->UxpushButton84 = create_push_button("pushButton84", top, 330, 575, 85, 30, "Close");
    c->Uxlabel131 = create_label("label131", top, 10, 5, 405, 25,
                                 "Fit equation: y=f(x,p1...pn)                         ");
    c->Uxlabel132 = create_label("label132", top, 10, 115, 405, 20,
                                 "Operands : pi, X, Y, any user string");
    c->Uxlabel133 = create_label("label133", top, 10, 135, 405, 20,
                                 "Operators: + - * / = ( ) ** & | ^");
    c->Uxlabel134 = create_label(
        "label134", top, 10, 155, 405, 20,
        "Functions: log log10 exp sqrt rnd abs int sign sin cos tan asin,sinh,asinh..");
    // The rows are placed by hand: this report spans y 330 to 570 and the buttons start at 575, in
    // a form 615 high. A taller report needs new positions for the buttons too.
    c->UxscrolledText3 = create_scrolled_text(
        "scrolledWindow6", "scrolledText3", top, 10, 330, 405, 240, 600, 400, {},
        {{XmNeditable, False}, {XmNwordWrap, True}, {XmNscrollHorizontal, True},
         {XmNscrollVertical, True}, {XmNautoShowCursorPosition, True}});
    // create_scrolled_text returns the inner text widget, so the scrolled window around it is
    // fetched as its parent.
    c->UxscrolledWindow6 = XtParent(c->UxscrolledText3);
    c->Uxlabel135 = create_label("label135", top, 10, 180, 405, 20, "Levenberg Marquardt method");
    c->Uxlabel136 = create_label("label136", top, 10, 205, 300, 20,
                                 "User initial conditions (ex: a=1,b=2.5...)");
    c->Uxtext87 = create_text_field("text87", top, 10, 225, 405, 30);
    c->UxpushButton85 = create_push_button("pushButton85", top, 10, 575, 85, 30, "Apply");
    c->Uxtext88 = create_text_field("text88", top, 10, 260, 100, 30);
    c->Uxlabel137 = create_label("label137", top, 115, 265, 180, 20, "Allowable relative error");
    c->UxtoggleButton47 = create_toggle("toggleButton47", top, 120, 578, 180, 25, "Terminate fit loop");
    c->Uxtext89 = create_text_field("text89", top, 10, 295, 70, 30);
    c->Uxlabel138 = create_label("label138", top, 85, 300, 160, 20, "Number of output points");
    c->UxscrolledText7 = create_scrolled_text(
        "scrolledWindow10", "scrolledText7", top, 10, 35, 405, 75, 600, 100, {},
        {{XmNeditable, True}, {XmNscrollHorizontal, True}, {XmNscrollVertical, True}});
    c->UxscrolledWindow10 = XtParent(c->UxscrolledText7);
    c->Uxtext125 = create_text_field("text125", top, 295, 295, 70, 30);
    c->Uxlabel189 = create_label("label189", top, 370, 300, 45, 20, "X step");
    c->Uxlabel190 = create_label("label190", top, 250, 300, 40, 20, "or");
    Widget all[] = {c->UxpushButton84, c->Uxlabel131, c->Uxlabel132, c->Uxlabel133,
                    c->Uxlabel134, c->UxscrolledWindow6, c->UxscrolledText3, c->Uxlabel135,
                    c->Uxlabel136, c->Uxtext87, c->UxpushButton85, c->Uxtext88, c->Uxlabel137,
                    c->UxtoggleButton47, c->Uxtext89, c->Uxlabel138, c->UxscrolledWindow10,
                    c->UxscrolledText7, c->Uxtext125, c->Uxlabel189, c->Uxlabel190};
    // The top widget is missing from the list because create_form_top already received the record.
    // A new widget has to be added both to the record and to this list.
    for (Widget w : all) UxPutContext(w, (XtPointer)c);
    on.activate(c->UxpushButton84, act(Plot_mamexit));
    on.activate(c->UxpushButton85, act(Plot_mamapply));
    // Arm fires on press and disarm on release, so one click runs Plot_mamterm twice.
    on.on(c->UxtoggleButton47, XmNarmCallback, act(Plot_mamterm));
    on.on(c->UxtoggleButton47, XmNdisarmCallback, act(Plot_mamterm));
    on.destroy(top, c, act(mam_destroyed));
    // Starting values for the relative error and the number of output points; the X step field
    // text125 gets none.
    set_text_of(c->Uxtext88, "1.0e-5");
    set_text_of(c->Uxtext89, "100");
    // Drops a view left by an earlier creation of the form before the pointer is overwritten; with
    // none left the delete has no effect.
    delete mam_view;
    mam_view = new MotifFitView(top, 41);
    set_fit_dialog_view(2, mam_view);
    return top;
}
