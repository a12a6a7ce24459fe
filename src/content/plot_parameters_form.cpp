// Form HDF_plot_parameters: the plot-parameter dialog's widget tree, its context record,
// its callbacks and the view through which its logic sets the controls.
#include "content/content_motif.h"
#include "content/plot_dialogs.h"

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "content/content.h"

#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

// Stays null until the first build, which sets it to the parent of the form's top widget, not to
// the form itself.
Widget HDF_plot_parameters_shell = nullptr;
// The callback binder and the widget lookup below both take their record through this pointer, so
// it has to point at the record of the form in use.
HDF_plot_parametersContextRec *UxHDF_plot_parametersContext = nullptr;

// Indexed by the PP_ entry numbers, so the order here must follow them. The menu items are reached
// as a base entry plus an offset, which also requires the names of one menu to stay together. In
// the mark menu the caption menu5_p1_b19 takes a place between the tenth and eleventh marks.
const char *const PLOT_PARAMETERS_NAMES[PP_ENTRY_COUNT] = {
    "HDF_plot_parameters", "bulletinBoard6", "text7", "label17", "toggleButton5", "text30",
    "text31", "label37", "label38", "pushButton52", "pushButton15", "label13", "bulletinBoard7",
    "menu3_p6", "menu3_p1_b12", "menu3_p6_b6", "menu3_p6_b7", "menu3_p6_b8", "menu3_p6_b9",
    "menu3_p6_b10", "menu3_p6_b11", "menu3_p6_b12", "menu3_p6_b13", "menu3_p6_b14",
    "menu3_p6_b15", "menu3_p6_b16", "menu3_p6_b17", "menu3_p6_b18", "menu3_p6_b19", "menu5",
    "label20", "toggleButton4", "menu4_p1", "menu4_p1_b1", "menu4_p1_b2", "menu4_p1_b3",
    "menu4_p1_b4", "menu4_p1_b6", "menu4_p1_b7", "menu4_p1_b5", "menu4_p1_b8", "menu4",
    "menu5_p1", "menu5_p1_b1", "menu5_p1_b2", "menu5_p1_b3", "menu5_p1_b4", "menu5_p1_b5",
    "menu5_p1_b6", "menu5_p1_b7", "menu5_p1_b8", "menu5_p1_b9", "menu5_p1_b28", "menu5_p1_b19",
    "menu5_p1_b29", "menu5_p1_b30", "menu5_p1_b31", "menu5_p1_b32", "menu5_p1_b33", "menu6",
    "label45", "label48", "toggleButton41", "toggleButton6", "toggleButton7", "text12", "text13",
    "label30", "label31", "pushButton18", "label19",
};

namespace {

using gryvane::act;
using gryvane::colour;
using gryvane::UNPLACED;

// Ties the callbacks registered at the end of the build to this form's record type and global
// pointer.
const gryvane::ContextBinder on(
    gryvane::context_slot<HDF_plot_parametersContextRec, &UxHDF_plot_parametersContext>());

// Record being filled while the form is under construction. The helpers below dereference it
// without a check, so they may run only between its assignment and its reset in
// _Ux_create_HDF_plot_parameters.
HDF_plot_parametersContextRec *building = nullptr;

// Stores the widget under its entry number, attaches the record to it and hands it back, so that a
// creation call can be wrapped in place. A widget that skips this step cannot be found later
// through W or the view.
Widget put(int entry, Widget w) {
    building->entry[entry] = w;
    UxPutContext(w, building);
    return w;
}

// Reads back from the record under construction, so the entry must already have gone through put.
Widget W(int entry) { return building->entry[entry]; }
const char *N(int entry) { return PLOT_PARAMETERS_NAMES[entry]; }

// Label i belongs to PLOT_COLOUR_CODES[i] and to the widget PP_COLOUR_ITEMS + i. Reordering one of
// them alone would make an item apply a different colour from the one it shows.
const char *const kColourLabels[PLOT_COLOUR_ITEMS] = {
    "Default", "Red",   "Green", "Blue",   "Black", "White", "Magenta",  "Forest",
    "Sienna",  "Yellow", "Coral", "Violet", "Plum",  "Cyan",  "Turquoise",
};
// Runs parallel to PLOT_LINE_CODES in the same way, so item 0, "Solid", passes PLOT_LINE_CODES[0].
const char *const kLineLabels[PLOT_LINE_ITEMS] = {
    "Solid", "No line", "Micro dash", "Small Dash", "Dash", "Long dash", "Dash dot", "Line dot",
};
// The first ten entries go above the "--Filled--" caption and the last five below it. That is why
// "Square" appears both at index 5 and at index 10: the two stand for different codes.
const char *const kMarkLabels[PLOT_MARK_ITEMS] = {
    "No mark", "Big dot", "Small dot",   "Cross",         "X",      "Square",  "Diamond",
    "Triangle up", "Triangle down", "Circle", "Square", "Diamond", "Triangle up",
    "Triangle down", "Circle",
};

Widget text_field(int entry, Widget parent, int x, int y, int width, int height) {
    return put(entry, gryvane::create_text_field(N(entry), parent, x, y, width, height,
                                                 {{XmNborderWidth, 1},
                                                  colour(XmNborderColor, "red"),
                                                  {XmNmarginHeight, WIDGET_MARGIN},
                                                  {XmNmarginWidth, WIDGET_MARGIN}}));
}

// Toggles start unset, so a state that should already be on has to be applied after creation.
Widget toggle(int entry, Widget parent, int x, int y, int width, int height, const char *text) {
    return put(entry, gryvane::create_toggle(N(entry), parent, x, y, width, height, text,
                                             {{XmNborderWidth, 1},
                                              colour(XmNborderColor, "Green"),
                                              colour(XmNselectColor, "Red"),
                                              colour(XmNhighlightColor, "Black"),
                                              colour(XmNforeground, "Black"),
                                              {XmNset, False}}));
}

Widget label(int entry, Widget parent, int x, int y, int width, int height, const char *text) {
    return put(entry, gryvane::create_label(N(entry), parent, x, y, width, height, text,
                                            {colour(XmNforeground, "black"),
                                             {XmNalignment, XmALIGNMENT_BEGINNING}}));
}

Widget title(int entry, Widget parent, int x, int y, int width, int height, const char *text) {
    return put(entry, gryvane::create_label(N(entry), parent, x, y, width, height, text,
                                            {colour(XmNforeground, "red"),
                                             {XmNalignment, XmALIGNMENT_CENTER}}));
}

Widget button(int entry, Widget parent, int x, int y, int width, int height, const char *text) {
    return put(entry, gryvane::create_push_button(N(entry), parent, x, y, width, height, text,
                                                  {colour(XmNforeground, "black")}));
}

Widget box(int entry, Widget parent, int x, int y, int width, int height) {
    return put(entry, gryvane::create_bulletin_board(N(entry), parent, x, y, width, height,
                                                     {{XmNborderWidth, 1},
                                                      colour(XmNborderColor, "green"),
                                                      {XmNresizePolicy, XmRESIZE_NONE}}));
}

// An option menu without a caption, showing `pane`.
Widget option_menu(int entry, Widget parent, Widget pane, int x, int y, bool blackText) {
    // The pane is passed in here, so it must be created before its option menu.
    Widget menu = put(entry, gryvane::create_option_menu(parent, N(entry), pane, x, y));
    XmString none = XmStringCreateLocalized(const_cast<char *>(""));
    XtVaSetValues(menu, XmNlabelString, none, nullptr);
    // Motif keeps its own copy of a label string set as a resource, so the local one can be freed
    // at once.
    XmStringFree(none);
    // Unmanaging the caption gadget takes it out of the layout. An empty string alone would leave
    // the gadget managed, with its margins still taking room.
    if (Widget caption = XmOptionLabelGadget(menu)) XtUnmanageChild(caption);
    // The typed argument has the toolkit convert the colour name to a pixel value. It needs the
    // size of the text with its terminator: five letters plus one gives 6.
    if (blackText) XtVaSetValues(menu, XtVaTypedArg, XmNforeground, XmRString, "black", 6, nullptr);
    return menu;
}

// Lookup handed to the dialog view. It goes through the current record on each call, so no widget
// pointers are held here, and it gives null when there is no record. The entry number is not
// range-checked.
Widget record_widget(int entry) {
    HDF_plot_parametersContextRec *rec =
        gryvane::form_record<HDF_plot_parametersContextRec, &UxHDF_plot_parametersContext>(
            SLOT_PLOT_SETTINGS);
    return rec ? rec->entry[entry] : nullptr;
}

}  // namespace

// Needs the record in `building` to be set. Parents come before children and panes before their
// option menus. The callbacks come last because they fetch their widgets from the record by entry
// number.
Widget _Uxbuild_HDF_plot_parameters() {
    using namespace gryvane;
    Widget top = put(PP_HDF_plot_parameters,
                     create_form_top(N(PP_HDF_plot_parameters), xmBulletinBoardWidgetClass, 737, 62,
                                     507, 410, building));
    // The creation call returns the form inside its shell, so the shell has to be fetched as the
    // parent.
    HDF_plot_parameters_shell = XtParent(top);
    // Coordinates of the controls below are relative to this box, not to the form, so moving the
    // box moves them all.
    Widget histogram = box(PP_bulletinBoard6, top, 10, 290, 489, 78);
    text_field(PP_text7, histogram, 8, 3, 146, 25);
    label(PP_label17, histogram, 171, 15, UNPLACED, UNPLACED, "Class size");
    toggle(PP_toggleButton5, histogram, 115, 43, 158, 24, "Freeze editor values");
    text_field(PP_text30, histogram, 281, 12, 125, 25);
    text_field(PP_text31, histogram, 281, 43, 126, 25);
    label(PP_label37, histogram, 415, 48, UNPLACED, UNPLACED, "Maximum");
    label(PP_label38, histogram, 415, 16, UNPLACED, UNPLACED, "Minimum");
    button(PP_pushButton52, histogram, 11, 44, 90, 27, "Redraw");
    button(PP_pushButton15, top, 2, 379, 492, 25, "Close");
    title(PP_label13, top, 10, 265, 472, 17, "Histogram parameters");
    Widget curve = box(PP_bulletinBoard7, top, 10, 30, 489, 225);

    Widget colours = put(PP_menu3_p6, create_pane(curve, N(PP_menu3_p6)));
    for (int i = 0; i < PLOT_COLOUR_ITEMS; ++i)
        put(PP_COLOUR_ITEMS + i, create_push(colours, N(PP_COLOUR_ITEMS + i), kColourLabels[i]));
    option_menu(PP_menu5, curve, colours, 7, 63, true);
    // The option menu helper takes a position but no size, so the height is set afterwards.
    XtVaSetValues(W(PP_menu5), XmNheight, form_height(25), nullptr);
    label(PP_label20, curve, 17, 41, UNPLACED, UNPLACED, "Color Plot");
    toggle(PP_toggleButton4, curve, 6, 4, 209, 23, "Set graphic add mode");

    Widget lines = put(PP_menu4_p1, create_pane(curve, N(PP_menu4_p1)));
    for (int i = 0; i < PLOT_LINE_ITEMS; ++i)
        put(PP_LINE_ITEMS + i, create_push(lines, N(PP_LINE_ITEMS + i), kLineLabels[i]));
    option_menu(PP_menu4, curve, lines, 177, 61, false);

    Widget marks = put(PP_menu5_p1, create_pane(curve, N(PP_menu5_p1)));
    // Two loops build this menu because the caption takes a slot in the middle. Marks 0 to 9 use
    // offsets 0 to 9, the caption follows, and marks 10 to 14 use offsets 11 to 15.
    for (int i = 0; i < 10; ++i)
        put(PP_MARK_ITEMS + i, create_push(marks, N(PP_MARK_ITEMS + i), kMarkLabels[i]));
    put(PP_menu5_p1_b19, create_menu_label(marks, N(PP_menu5_p1_b19), "--Filled--"));
    for (int i = 10; i < PLOT_MARK_ITEMS; ++i)
        put(PP_MARK_ITEMS + i + 1, create_push(marks, N(PP_MARK_ITEMS + i + 1), kMarkLabels[i]));
    option_menu(PP_menu6, curve, marks, 332, 63, false);
    // Stops the menu from asking for a new size when its contents change, such as when a longer
    // mark name is chosen.
    XtVaSetValues(W(PP_menu6), XmNresizeWidth, False, XmNresizeHeight, False, nullptr);

    label(PP_label45, curve, 346, 43, UNPLACED, UNPLACED, "Mark type");
    label(PP_label48, curve, 187, 41, UNPLACED, UNPLACED, "Line type");
    toggle(PP_toggleButton41, curve, 12, 96, 212, 23, "Apply X Logarithmics");
    toggle(PP_toggleButton6, curve, 266, 96, 205, 23, "Apply Y Logarithmics");
    toggle(PP_toggleButton7, curve, 259, 8, 213, 23, "Mask value filter");
    text_field(PP_text12, curve, 10, 127, 112, 25);
    text_field(PP_text13, curve, 8, 159, 112, 25);
    label(PP_label30, curve, 137, 129, UNPLACED, UNPLACED, "X Label C format (%.2f)");
    label(PP_label31, curve, 134, 161, UNPLACED, UNPLACED, "Y Label C format (%.2f)");
    button(PP_pushButton18, curve, 12, 195, 467, 27, "Set parameters");
    title(PP_label19, top, 10, 10, 463, 17,
          "Global plot parameters....................................");

    // The record is passed along with the destroy callback, so the handler is registered for this
    // particular form.
    on.destroy(top, building, act(HDF_plotparamdestroy));
    // The freeze toggle and the "Redraw" button share one handler, told apart by its argument: 0
    // for the toggle, 1 for the button.
    on.value_changed(W(PP_toggleButton5), act(Get_freezeXstep, 0));
    on.activate(W(PP_pushButton52), act(Get_freezeXstep, 1));
    on.activate(W(PP_pushButton15), act(HDF_plotparamexit));
    for (int i = 0; i < PLOT_COLOUR_ITEMS; ++i)
        on.activate(W(PP_COLOUR_ITEMS + i), act(set_color, PLOT_COLOUR_CODES[i]));
    on.value_changed(W(PP_toggleButton4), act(Draw_addmod));
    for (int i = 0; i < PLOT_LINE_ITEMS; ++i)
        on.activate(W(PP_LINE_ITEMS + i), act(Plot_typecurve, PLOT_LINE_CODES[i]));
    // Must skip the caption exactly as the creation loops did: mark 10 sits at offset 11. Without
    // the skip, the filled marks would each get the code of their neighbour and the caption would
    // receive a callback.
    for (int i = 0; i < PLOT_MARK_ITEMS; ++i)
        on.activate(W(PP_MARK_ITEMS + (i < 10 ? i : i + 1)), act(Plot_symbcurve, PLOT_MARK_CODES[i]));
    on.value_changed(W(PP_toggleButton41), act(HDF_X_logar));
    on.value_changed(W(PP_toggleButton6), act(HDF_Y_logar));
    on.value_changed(W(PP_toggleButton7), act(Draw_maskfilter));
    on.activate(W(PP_pushButton18), act(HDF_plotparamset));
    return top;
}

// The record must exist before the build starts, since each widget is stored in it as it is made.
// Each call creates a fresh record and points the global at it. Clearing `building` afterwards
// ends the period in which the construction helpers may be used.
Widget _Ux_create_HDF_plot_parameters() {
    building = gryvane::new_context_record<HDF_plot_parametersContextRec>();
    UxHDF_plot_parametersContext = building;
    Widget top = _Uxbuild_HDF_plot_parameters();
    building = nullptr;
    return top;
}

Widget create_HDF_plot_parameters() { return _Ux_create_HDF_plot_parameters(); }

namespace gryvane {

namespace {
// Null means that the real form is used.
DialogView *parametersOverride = nullptr;
}  // namespace

// The form view is a local static, built on the first call and kept from then on. It can be
// obtained before the dialog exists, because widgets are looked up through record_widget rather
// than captured here.
DialogView *plot_parameters_view() {
    static FormDialogView formView(record_widget);
    return parametersOverride ? parametersOverride : &formView;
}

// Only the pointer is kept, so the view must outlive its use here. Passing null brings back the
// form's own view.
void set_plot_parameters_view(DialogView *view) { parametersOverride = view; }

}  // namespace gryvane
