// Form HDF_show_values: the value viewer's widget tree, its context record and callbacks.
#include "content/content_motif.h"
#include "content/value_viewer.h"

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "content/content.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

// Builds the value viewer's window from Motif widgets and connects its controls to the routines
// that do the work. The create function allocates a context record, publishes it in the global
// pointer and runs the builder, which stores each widget in its slot of the record and attaches
// the record to it. The helpers reach that record through `building`, which is set just for the
// length of the build, so the builder has to be entered through the create function. Widgets are
// made in an order that lets later ones name earlier ones as attachment partners, and callbacks
// are registered once the whole tree exists.
Widget HDF_show_values_shell = nullptr;
HDF_show_valuesContextRec *UxHDF_show_valuesContext = nullptr;

// Indexed by ShowValuesEntry, so the order has to match the enum: entry 10, SV_scrollBar2, must
// find "scrollBar2" here. A name put in the wrong place would give a widget another widget's
// resource name.
const char *const SHOW_VALUES_NAMES[SV_ENTRY_COUNT] = {
    "HDF_show_values", "scrollBar1",       "menu1_p6",      "menu1_p1_b4", "menu1_p1_b5",
    "menu1_p1_b6",     "menu1_p6_b4",      "menu2",         "pushButton156", "text65",
    "scrollBar2",      "scrolledWindow30", "scrolledText15", "label141",   "pushButton51",
};

namespace {

using gryvane::act;
using gryvane::colour;
using gryvane::UNPLACED;

// Bound to the address of the global pointer, not to its value, so this static object can be built
// while the pointer is still null.
const gryvane::ContextBinder on(
    gryvane::context_slot<HDF_show_valuesContextRec, &UxHDF_show_valuesContext>());

// Non-null only while _Ux_create_HDF_show_values runs; put and W dereference it without a test.
HDF_show_valuesContextRec *building = nullptr;

// Returns the widget it stored, so a creation call can be wrapped in put and its result still used
// as a parent or an attachment partner.
Widget put(int entry, Widget w) {
    building->entry[entry] = w;
    UxPutContext(w, building);
    return w;
}

// Gives a useful widget only for an entry already passed to put, which is why moving a creation
// call below can break an attachment.
Widget W(int entry) { return building->entry[entry]; }
const char *N(int entry) { return SHOW_VALUES_NAMES[entry]; }

}  // namespace

HDF_show_valuesContextRec *show_values_record() {
    return gryvane::form_record<HDF_show_valuesContextRec, &UxHDF_show_valuesContext>(SLOT_VALUES);
}

// Needs `building` to be set. The creation order follows the attachments rather than the screen
// from top to bottom: the bottom row comes first, then the search text above it, then the areas
// stretched between that text and the upper scroll bar.
Widget _Uxbuild_HDF_show_values() {
    using namespace gryvane;
    Widget top = put(SV_HDF_show_values,
                     create_form_top(N(SV_HDF_show_values), xmFormWidgetClass, 265, 20, 400, 430,
                                     building));
    // The form is what gets created and returned; its parent is kept separately as the shell.
    HDF_show_values_shell = XtParent(top);
    put(SV_scrollBar1, create_widget(xmScrollBarWidgetClass, N(SV_scrollBar1), top, 1, 1, 264, 20,
                                     {{XmNorientation, XmHORIZONTAL},
                                      {XmNleftAttachment, XmATTACH_FORM},
                                      {XmNrightAttachment, XmATTACH_FORM}}));
    // The pane has to exist before its four buttons, and before the option menu that pops it up.
    Widget pane = put(SV_menu1_p6, create_pane(top, N(SV_menu1_p6)));
    put(SV_menu1_p1_b4, create_push(pane, N(SV_menu1_p1_b4), "Decimal"));
    put(SV_menu1_p1_b5, create_push(pane, N(SV_menu1_p1_b5), "Hexadecimal"));
    put(SV_menu1_p1_b6, create_push(pane, N(SV_menu1_p1_b6), "Binary"));
    put(SV_menu1_p6_b4, create_push(pane, N(SV_menu1_p6_b4), "Character"));
    Widget menu = put(SV_menu2, create_option_menu(top, N(SV_menu2), pane, 3, 405));
    XmString none = XmStringCreateLocalized(const_cast<char *>(""));
    XtVaSetValues(menu, XmNlabelString, none, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    // The menu took its own copy of the string when the resource was set, so this one can be
    // released at once.
    XmStringFree(none);
    // An option menu has a caption gadget beside its button; unmanaging it frees the room it would
    // take in the bottom row.
    if (Widget caption = XmOptionLabelGadget(menu)) XtUnmanageChild(caption);
    // XtVaTypedArg lets Xt convert the colour name to a pixel; 6 is the size of "black" in bytes,
    // five letters and the terminating zero.
    XtVaSetValues(menu, XtVaTypedArg, XmNforeground, XmRString, "black", 6, nullptr);
    put(SV_pushButton156,
        create_push_button(N(SV_pushButton156), top, 128, 405, 272, 25, "Close",
                           {colour(XmNforeground, "black"),
                            {XmNleftAttachment, XmATTACH_WIDGET},
                            {XmNleftWidget, menu},
                            {XmNrightAttachment, XmATTACH_FORM},
                            {XmNbottomAttachment, XmATTACH_FORM}}));
    put(SV_text65, create_text(N(SV_text65), top, 12, 375, 145, 25,
                               {{XmNeditMode, XmMULTI_LINE_EDIT},
                                {XmNborderWidth, 1},
                                {XmNmarginWidth, WIDGET_MARGIN},
                                {XmNmarginHeight, WIDGET_MARGIN},
                                {XmNbottomAttachment, XmATTACH_WIDGET},
                                {XmNbottomWidget, menu},
                                {XmNbottomOffset, 1}}));
    // Stretched between scrollBar1 and text65, so it is created after both although it lies above
    // the text on the screen.
    put(SV_scrollBar2, create_widget(xmScrollBarWidgetClass, N(SV_scrollBar2), top, 0, 25, 20, 324,
                                     {{XmNorientation, XmVERTICAL},
                                      {XmNtopAttachment, XmATTACH_WIDGET},
                                      {XmNtopWidget, W(SV_scrollBar1)},
                                      {XmNbottomAttachment, XmATTACH_WIDGET},
                                      {XmNbottomWidget, W(SV_text65)}}));
    Widget text = create_scrolled_text(
        N(SV_scrolledWindow30), N(SV_scrolledText15), top, 37, 31, UNPLACED, UNPLACED, 200, 300,
        {{XmNshadowThickness, 0},
         {XmNvisualPolicy, XmVARIABLE},
         {XmNtopAttachment, XmATTACH_WIDGET},
         {XmNtopWidget, W(SV_scrollBar1)},
         {XmNleftAttachment, XmATTACH_WIDGET},
         {XmNleftWidget, W(SV_scrollBar2)},
         {XmNrightAttachment, XmATTACH_FORM},
         {XmNbottomAttachment, XmATTACH_WIDGET},
         {XmNbottomWidget, W(SV_text65)}},
        {{XmNmarginWidth, WIDGET_MARGIN}, {XmNmarginHeight, WIDGET_MARGIN}});
    // The call returned the inner text widget; the scrolled window around it is its parent, and
    // that window is the one attached within the form.
    put(SV_scrolledWindow30, XtParent(text));
    put(SV_scrolledText15, text);
    put(SV_label141,
        create_label(N(SV_label141), top, 158, 377, 158, 22,
                     "label141.....................................",
                     {{XmNalignment, XmALIGNMENT_BEGINNING},
                      colour(XmNforeground, "Black"),
                      {XmNleftAttachment, XmATTACH_WIDGET},
                      {XmNleftWidget, W(SV_text65)},
                      {XmNleftOffset, 2},
                      {XmNbottomAttachment, XmATTACH_WIDGET},
                      {XmNbottomWidget, W(SV_pushButton156)},
                      {XmNbottomOffset, 5}}));
    put(SV_pushButton51, create_push_button(N(SV_pushButton51), top, 319, 377, 70, 25, "Search",
                                            {{XmNleftAttachment, XmATTACH_WIDGET},
                                             {XmNleftWidget, W(SV_label141)},
                                             {XmNleftOffset, 2},
                                             {XmNbottomAttachment, XmATTACH_WIDGET},
                                             {XmNbottomWidget, W(SV_pushButton156)},
                                             {XmNbottomOffset, 5}}));

    on.destroy(top, building, act(Zelmar_helpdestroy));
    on.value_changed(W(SV_scrollBar1), act(scrollbar1change));
    // The number passed on is the display format, in menu order: 0 decimal, 1 hexadecimal, 2
    // binary, 3 character. Reordering the buttons must not change these numbers.
    on.activate(W(SV_menu1_p1_b4), act(show_values_binary, 0));
    on.activate(W(SV_menu1_p1_b5), act(show_values_binary, 1));
    on.activate(W(SV_menu1_p1_b6), act(show_values_binary, 2));
    on.activate(W(SV_menu1_p6_b4), act(show_values_binary, 3));
    on.activate(W(SV_pushButton156), act(Zelmar_helpexit));
    on.value_changed(W(SV_text65), act(showsearchchange));
    on.value_changed(W(SV_scrollBar2), act(scrollbar2change));
    // Motif makes this call before the insertion cursor moves, so the widget still reports the old
    // position while the handler runs.
    on.on(W(SV_scrolledText15), XmNmotionVerifyCallback, act(Show_valuesMotion));
    on.activate(W(SV_pushButton51), act(show_values_search));
    return top;
}

// The global is set before the build and stays set after it, while `building` is cleared. A second
// call points the global at a new record; widgets of an earlier form stay attached to their own.
Widget _Ux_create_HDF_show_values() {
    building = gryvane::new_context_record<HDF_show_valuesContextRec>();
    UxHDF_show_valuesContext = building;
    Widget top = _Uxbuild_HDF_show_values();
    building = nullptr;
    return top;
}

Widget create_HDF_show_values() { return _Ux_create_HDF_show_values(); }
