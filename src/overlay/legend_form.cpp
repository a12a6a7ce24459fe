// The colour-scale legend dialog's form and its view for the legend operations.
#include "overlay/legend_form.h"

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "overlay/hooks.h"
#include "overlay/legend.h"

#include <Xm/BulletinB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

using gryvane::call_hook;
using gryvane::OVERLAY_HOOKS;

namespace {

// Slots 0 to 31 are all in use. put stores without a range check, so raise this before adding a
// slot.
constexpr int kHandles = 32;

// One record per built form. Every widget stored by put carries a pointer to this record as its
// context.
struct LegendFormContext {
    Widget entry[kHandles];
};

}  // namespace

// Record of the form built last. It is set before the widgets are created and is the first place
// form_widget looks.
XtPointer UxHDF_color_scale_labelContext = nullptr;

namespace {

using gryvane::act;
using gryvane::colour;

// Record slots the operations reach.
enum Slot {
    S_top = 0,
    S_create = 1,
    S_close = 2,
    S_size = 3,
    S_format = 4,
    S_list = 9,
    // First of fourteen consecutive slots, 11 to 24, one for each row of kColours; the option menu
    // follows at 25. Adding a colour therefore shifts every later slot.
    S_firstColour = 11,
    // Slots without a name here (5 to 8, 10, 26 and 28) are written as plain numbers in the
    // builder, so check there before taking one.
    S_menu48 = 25,
    S_upLeft = 27,
    S_apply = 29,
    S_noTicks = 30,
    S_compute = 31,
};

// The address of the context global is fixed in the binder's type, and every callback of this form
// is registered through it.
const gryvane::ContextBinder on(gryvane::context_slot<void, &UxHDF_color_scale_labelContext>());

// Record being filled. It is non-null only while _Ux_create_HDF_color_scale_label runs, so put and
// the helpers built on it may be called only from there.
LegendFormContext *building = nullptr;

// Returns the widget it was given, so a create call can be wrapped and its result still used as a
// parent or child.
Widget put(int slot, Widget w) {
    building->entry[slot] = w;
    UxPutContext(w, building);
    return w;
}

gryvane::Resources black() { return {colour(XmNforeground, "black")}; }

Widget button(int slot, Widget top, const char *name, int x, int y, int w, int h,
              const char *text) {
    return put(slot, gryvane::create_push_button(name, top, x, y, w, h, text, black()));
}

Widget field(int slot, Widget top, const char *name, int x, int y) {
    return put(slot, gryvane::create_text_field(name, top, x, y, 101, 25,
                                                {{XmNmarginWidth, WIDGET_MARGIN},
                                                 {XmNmarginHeight, WIDGET_MARGIN},
                                                 {XmNborderWidth, 1},
                                                 colour(XmNborderColor, "red")}));
}

Widget label(int slot, Widget top, const char *name, int x, int y, int w, int h,
             const char *text, unsigned char align = XmALIGNMENT_BEGINNING) {
    return put(slot, gryvane::create_label(name, top, x, y, w, h, text,
                                           {{XmNalignment, align}, colour(XmNforeground, "black")}));
}

Widget toggle(int slot, Widget top, const char *name, int x, int y, int w, int h,
              const char *text) {
    return put(slot, gryvane::create_toggle(name, top, x, y, w, h, text,
                                            {colour(XmNselectColor, "Red"),
                                             colour(XmNhighlightColor, "Black"),
                                             colour(XmNforeground, "Black"),
                                             {XmNborderWidth, 1},
                                             colour(XmNborderColor, "Green")}));
}

struct ColourEntry {
    const char *name;
    const char *label;
    // Value passed to Plot_colorcontourlab when the entry is picked. It is not the row number:
    // Magenta is row 2 but has code 4.
    int code;
};
// Row order fixes both the order in the menu and the slot. Green, for example, is row 5, so its
// button sits in slot 16 and sends code 3. Reordering rows changes what set_color_entry selects.
const ColourEntry kColours[14] = {
    {"menu6_p1_b78", "Red           ", 2}, {"menu6_p1_b79", "Blue", 6},
    {"menu6_p1_b80", "Magenta", 4},        {"menu6_p6_b1", "White", 1},
    {"menu6_p1_b81", "Black", 0},          {"menu6_p1_b82", "Green", 3},
    {"menu6_p1_b83", "Forest", 8},         {"menu6_p1_b84", "Sienna", 9},
    {"menu6_p1_b85", "Yellow", 10},        {"menu6_p1_b86", "Coral", 11},
    {"menu6_p1_b87", "Violet", 12},        {"menu6_p1_b88", "Plum", 13},
    {"menu6_p1_b89", "Cyan", 14},          {"menu6_p1_b90", "Turquoise", 15},
};

// Creates the shell, the board and its children first and wires the callbacks last, because the
// wiring reads the widgets back from the record.
Widget _Uxbuild_HDF_color_scale_label() {
    Widget shell = gryvane::create_form_shell("HDF_color_scale_label", 359, 85, 261, 488);
    // Children are placed at fixed pixel positions, so the unit type is pixels and the resize
    // policy stops the board from resizing itself around them.
    Widget top = put(S_top, XtVaCreateManagedWidget(
                                "HDF_color_scale_label", xmBulletinBoardWidgetClass, shell,
                                XmNwidth, gryvane::form_width(261), XmNheight,
                                gryvane::form_height(488), XmNunitType, XmPIXELS,
                                XmNresizePolicy, XmRESIZE_NONE, nullptr));
    button(S_create, top, "pushButton140", 10, 433, 117, 25, "Create scale");
    button(S_close, top, "pushButton141", 9, 458, 246, 25, "Close");
    field(S_size, top, "text206", 7, 403);
    field(S_format, top, "text207", 10, 373);
    label(5, top, "label313", 120, 405, 126, 20, "Label height (factor)");
    label(6, top, "label314", 120, 378, 122, 17, "Label C format");
    label(7, top, "label306", 10, 10, 230, 36,
          "Label list\n(Pixel value(0->255), label value or \"string\")", XmALIGNMENT_CENTER);
    Widget list = gryvane::create_scrolled_text(
        "scrolledWindow25", "scrolledText18", top, 10, 48, gryvane::UNPLACED, gryvane::UNPLACED,
        223, 188, {{XmNvisualPolicy, XmVARIABLE}, {XmNshadowThickness, 0}},
        {{XmNeditMode, XmMULTI_LINE_EDIT}});
    // The create call returns the text widget, so the window that surrounds it is reached as its
    // parent and kept in its own slot.
    put(8, XtParent(list));
    put(S_list, list);
    // The pane and its fourteen buttons have to exist before the option menu below, which takes
    // the pane as its menu.
    Widget pane = put(10, gryvane::create_pane(top, "menu6_p9"));
    for (int i = 0; i < 14; ++i)
        put(S_firstColour + i, gryvane::create_push(pane, kColours[i].name, kColours[i].label));
    put(S_menu48, gryvane::create_option_menu(top, "menu48", pane, 7, 284));
    label(26, top, "label310", 134, 291, 122, 17, "Tick color");
    toggle(S_upLeft, top, "toggleButton54", 9, 313, 114, 23, "Up/Left side");
    label(28, top, "label311", 135, 317, 117, 17, "Label position");
    button(S_apply, top, "pushButton148", 136, 433, 117, 25, "Apply change");
    toggle(S_noTicks, top, "toggleButton58", 8, 342, 245, 23, "No ticks drawing");
    button(S_compute, top, "pushButton46", 11, 258, 239, 25, "Compute new label list");

    // Only buttons and menu entries get an activate callback. The text fields, the label list and
    // both toggles have none; their contents are read through the view when an operation needs
    // them.
    LegendFormContext *r = building;
    on.destroy(top, r, act(Plot_compcollabdestroy));
    on.activate(r->entry[S_create], act(Plot_applycollab));
    on.activate(r->entry[S_close], act(Plot_quitcollab));
    for (int i = 0; i < 14; ++i)
        on.activate(r->entry[S_firstColour + i], act(Plot_colorcontourlab, kColours[i].code));
    on.activate(r->entry[S_apply], act(Plot_applycollabrep));
    on.activate(r->entry[S_compute], act(Plot_acomputelabellist));
    return top;
}

// Single way from a slot number to a widget. It gives null when no form exists or the slot is out
// of range, which is why field_slot can answer -1 for an unknown field.
Widget form_widget(int slot) {
    auto *r = static_cast<LegendFormContext *>(UxHDF_color_scale_labelContext);
    // Without a current context, the record registered under SLOT_COLORSCALE is used instead.
    if (!r) r = static_cast<LegendFormContext *>(gryvane::slot_record(SLOT_COLORSCALE));
    return r && slot >= 0 && slot < kHandles ? r->entry[slot] : nullptr;
}

int field_slot(LegendField f) {
    switch (f) {
    case LegendField::SizeFactor: return S_size;
    case LegendField::LabelFormat: return S_format;
    case LegendField::LabelList: return S_list;
    }
    return -1;
}

// Holds no widgets itself: apart from the box selection, each call looks its widget up again
// through form_widget, so a newly built form is picked up without changing the view.
class MotifLegendView : public LegendDialogView {
  public:
    std::string field_text(LegendField f) override { return gryvane::text_of(form_widget(field_slot(f))); }
    void set_field_text(LegendField f, const std::string &text) override {
        gryvane::set_text_of(form_widget(field_slot(f)), text.c_str());
    }
    // Any toggle other than UpLeft is taken as the no-ticks one. With no form the answer is false.
    bool toggle_state(LegendToggle t) override {
        Widget w = form_widget(t == LegendToggle::UpLeft ? S_upLeft : S_noTicks);
        return w && XmToggleButtonGetState(w);
    }
    void set_toggle(LegendToggle t, bool on) override {
        // The last argument, False, changes the button without running its value-changed
        // callbacks.
        if (Widget w = form_widget(t == LegendToggle::UpLeft ? S_upLeft : S_noTicks))
            XmToggleButtonSetState(w, on, False);
    }
    // Takes the row in kColours, not the colour code: 5 shows Green, whose code is 3. Rows outside
    // 0 to 13 leave the menu as it was.
    void set_color_entry(int entry) override {
        if (entry < 0 || entry >= 14) return;
        Widget m = form_widget(S_menu48), item = form_widget(S_firstColour + entry);
        // Motif's menu history names the chosen button by widget, so the entry is turned into its
        // push button first.
        if (m && item) XtVaSetValues(m, XmNmenuHistory, item, nullptr);
    }
    // The box is drawn on the image's drawing area, not on this form. False means that area is not
    // available or the selection returned 0, and callers should then not rely on the coordinates.
    bool select_box(int *x1, int *y1, int *x2, int *y2) override {
        Widget drawing = call_hook(OVERLAY_HOOKS.modis_form_widget, "drawingArea6");
        return drawing && ze_get_box_dir(drawing, x1, y1, x2, y2) != 0;
    }
};

// Static because only its address is registered, and it has to outlive every form.
MotifLegendView motif_view;

}  // namespace

// Order matters: the record must be in place before the build, since put writes into it, and the
// view is registered only once the widgets exist.
Widget _Ux_create_HDF_color_scale_label() {
    building = gryvane::new_context_record<LegendFormContext>();
    UxHDF_color_scale_labelContext = building;
    Widget top = _Uxbuild_HDF_color_scale_label();
    building = nullptr;
    gryvane::set_legend_dialog_view(&motif_view);
    return top;
}

Widget create_HDF_color_scale_label() {
    if (!UxTopLevel) return nullptr;  // no toolkit: no window
    return _Ux_create_HDF_color_scale_label();
}

void HDF_color_scale_label_first_shown(Widget top) {
    // The colormap is set on the parent of top, which is the shell created by the builder.
    setwindowcolormap(0, XtParent(top), nullptr);
    if (Widget list = form_widget(S_list))
        XtVaSetValues(list, XmNeditable, True, XmNeditMode, XmMULTI_LINE_EDIT, XmNscrollVertical,
                      True, XmNwordWrap, True, nullptr);
}
