// Form of the associated-directories window: a scrolled text over "Apply" and "Close".
#include "proj/assodir_form.h"

#include "app/form_menus.h"
#include "app/forms.h"
#include "proj/proj.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

// The current record of the form. While a form is being built it points to the new record and
// afterwards gets its former value back; assocdir_text_widget finds the text through it and the
// window slot.
AssociatedDirectoriesContext *UxAssociatedDirectoriesContext = nullptr;

namespace {

using gryvane::act;
using gryvane::colour;

// Record of the form under construction, set by _Ux_create_AssociatedDirectories and null outside
// it. The build function and put rely on it instead of taking a parameter.
AssociatedDirectoriesContext *building = nullptr;

const gryvane::ContextBinder on(
    gryvane::context_slot<AssociatedDirectoriesContext, &UxAssociatedDirectoriesContext>());

// Stores the widget in its field of the record and ties it to that record, so place must point
// into building.
Widget put(Widget *place, Widget w) {
    *place = w;
    UxPutContext(w, building);
    return w;
}

void destroyed() { HDF_destroyassocdir(); }

}  // namespace

Widget _Uxbuild_AssociatedDirectories() {
    // Needs building to be set already, so the form is created through
    // _Ux_create_AssociatedDirectories and not by calling this directly.
    AssociatedDirectoriesContext *c = building;
    Widget top = put(&c->UxAssociatedDirectories,
                     gryvane::create_form_top("AssociatedDirectories", xmFormWidgetClass, 418, 293,
                                              433, 274, building));
    XtVaSetValues(top, XmNnoResize, True, nullptr);
    // The form is built from the bottom up, because XmNbottomWidget must name a widget that
    // exists: "Close" sits on the form's edge, "Apply" on "Close", and the text on "Apply".
    put(&c->UxpushButton31,
        gryvane::create_push_button("pushButton31", top, gryvane::UNPLACED, gryvane::UNPLACED,
                                    gryvane::UNPLACED, 24, "Close",
                                    {colour(XmNforeground, "black"),
                                     {XmNleftAttachment, XmATTACH_FORM},
                                     {XmNrightAttachment, XmATTACH_FORM},
                                     {XmNbottomAttachment, XmATTACH_FORM}}));
    put(&c->UxpushButton29,
        gryvane::create_push_button("pushButton29", top, gryvane::UNPLACED, gryvane::UNPLACED,
                                    gryvane::UNPLACED, 24, "Apply",
                                    {colour(XmNforeground, "black"),
                                     {XmNleftAttachment, XmATTACH_FORM},
                                     {XmNrightAttachment, XmATTACH_FORM},
                                     {XmNbottomAttachment, XmATTACH_WIDGET},
                                     {XmNbottomWidget, c->UxpushButton31}}));
    // Attached to the form on three sides and to "Apply" below, the text takes all the height that
    // the two buttons of 24 leave.
    Widget text = gryvane::create_scrolled_text(
        "scrolledWindow10", "scrolledText7", top, gryvane::UNPLACED, gryvane::UNPLACED,
        gryvane::UNPLACED, gryvane::UNPLACED, gryvane::UNPLACED, gryvane::UNPLACED,
        {{XmNshadowThickness, 0},
         {XmNtopAttachment, XmATTACH_FORM},
         {XmNleftAttachment, XmATTACH_FORM},
         {XmNrightAttachment, XmATTACH_FORM},
         {XmNbottomAttachment, XmATTACH_WIDGET},
         {XmNbottomWidget, c->UxpushButton29}});
    // The call returns the text widget; its scrolled window is the parent, and is recorded
    // separately.
    put(&c->UxscrolledWindow10, XtParent(text));
    put(&c->UxscrolledText7, text);
    on.activate(c->UxpushButton29, act(HDF_assocdirapply));
    on.activate(c->UxpushButton31, act(HDF_assocdirexit));
    // Destroying the top widget leads to HDF_destroyassocdir, which makes the slot forget the
    // window.
    on.destroy(top, building, act(destroyed));
    return top;
}

Widget _Ux_create_AssociatedDirectories() {
    // The pointers are switched only for the time of the build: the global one must name the new
    // record while widgets and callbacks are set up, and goes back to its previous value before
    // the top widget is returned.
    building = gryvane::new_context_record<AssociatedDirectoriesContext>();
    AssociatedDirectoriesContext *previous = UxAssociatedDirectoriesContext;
    UxAssociatedDirectoriesContext = building;
    Widget top = _Uxbuild_AssociatedDirectories();
    UxAssociatedDirectoriesContext = previous;
    building = nullptr;
    return top;
}

Widget create_AssociatedDirectories() { return _Ux_create_AssociatedDirectories(); }

Widget assocdir_text_widget() {
    auto *c = gryvane::form_record<AssociatedDirectoriesContext, &UxAssociatedDirectoriesContext>(
        SLOT_ASSOC_DIRS);
    // Callers can run before the form is created, hence the null result instead of a read through
    // a missing record.
    return c ? c->UxscrolledText7 : nullptr;
}

void assocdir_first_shown(Widget) {
    // The text is found through the record, so the top widget passed in is not needed. It must be
    // editable and multi-line, as the listing has one directory per line and "Apply" reads back
    // what the user typed.
    if (Widget t = assocdir_text_widget())
        XtVaSetValues(t, XmNeditable, True, XmNeditMode, XmMULTI_LINE_EDIT, XmNwordWrap, True,
                      XmNscrollVertical, True, XmNscrollHorizontal, True,
                      XmNautoShowCursorPosition, True, nullptr);
}
