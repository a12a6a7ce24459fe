// Form of the user RGB composition dialog: the composition panel (per channel the data-set
// line, slice, complement, range and histogram; the action buttons), the data-set chooser
// lying over it, the stretch and window option menus; and the dialog's view on it.
#include <Xm/BulletinB.h>
#include <Xm/DrawingA.h>
#include <Xm/List.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <cstring>
#include <string>

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "userrgb/userrgb.h"
#include "userrgb/windows.h"

// Builds the dialog's widgets and lets the dialog logic reach them by name instead of by pointer.
// create_HDF_build_rgb allocates a record and sets building, and keep then enters the widgets in
// that record as they are created. Afterwards FormView answers requests by looking names up with
// build_rgb_widget, which finds the record through the SLOT_USER_RGB window slot. The widget names
// are therefore the link between layout and logic, and renaming one here cuts it off from code
// that uses the old name.
BuildRgbForm *UxHDF_build_rgbContext = nullptr;

namespace {

// Set only while create_HDF_build_rgb runs; keep and the helpers that call it must not be used at
// other times.
BuildRgbForm *building = nullptr;

// Enters a widget in the record and attaches the record to it. The layout below keeps exactly 71
// widgets, which is the limit here: one more would still be created, but build_rgb_widget could
// not find it until the limit and the array behind it grow.
Widget keep(Widget w) {
    if (building->count < 71) building->widgets[building->count++] = w;
    UxPutContext(w, building);
    return w;
}

const gryvane::ContextBinder on(gryvane::context_slot<BuildRgbForm, &UxHDF_build_rgbContext>());

using gryvane::act;
using gryvane::colour;
using gryvane::UNPLACED;

Widget label(const char *name, Widget parent, int x, int y, int w, int h, const char *text,
             const char *fg = "black", unsigned char align = XmALIGNMENT_BEGINNING) {
    return keep(gryvane::create_label(name, parent, x, y, w, h, text,
                                      {colour(XmNforeground, fg), {XmNalignment, align}}));
}
// Creates the button, records it and binds its action to activation in one step.
Widget button(const char *name, Widget parent, int x, int y, int w, int h, const char *text,
              const gryvane::FormAction &a) {
    Widget b = keep(gryvane::create_push_button(name, parent, x, y, w, h, text,
                                                {colour(XmNforeground, "black")}));
    on.activate(b, a);
    return b;
}
Widget text(const char *name, Widget parent, int x, int y, int w, int h) {
    return keep(gryvane::create_text_field(
        name, parent, x, y, w, h,
        {colour(XmNborderColor, "red"), {XmNborderWidth, 1}, {XmNmarginWidth, WIDGET_MARGIN},
         {XmNmarginHeight, WIDGET_MARGIN}}));
}
Widget toggle(const char *name, Widget parent, int x, int y) {
    return keep(gryvane::create_toggle(
        name, parent, x, y, UNPLACED, UNPLACED, "Complement result",
        {colour(XmNforeground, "black"), {XmNborderWidth, 1}, colour(XmNborderColor, "green")}));
}
Widget board(const char *name, Widget parent, int x, int y, int w, int h) {
    return keep(gryvane::create_bulletin_board(
        name, parent, x, y, w, h, {{XmNborderWidth, 1}, colour(XmNborderColor, "green")}));
}
Widget area(const char *name, Widget parent, int x, int y, int w, int h, const char *border) {
    return keep(gryvane::create_drawing_area(
        name, parent, x, y, w, h, {{XmNborderWidth, 1}, colour(XmNborderColor, border)}));
}
void separator(const char *name, Widget parent, int x, int y, int w) {
    keep(gryvane::create_widget(xmSeparatorWidgetClass, name, parent, x, y, w, UNPLACED));
}

// One channel's range box: the two user editors, the two computed labels and "Defaults".
void range_box(Widget top, const char *boardName, int y, int w, int h,
               const char *const names[5], const char *const labels[2],
               const int geometry[5][2]) {
    // The names and the positions share one order: minimum editor, maximum editor, minimum label,
    // maximum label, "Defaults". Positions count from the corner of this board, not of the panel.
    Widget b = board(boardName, top, 152, y, w, h);
    text(names[0], b, geometry[0][0], geometry[0][1], 94, 25);
    text(names[1], b, geometry[1][0], geometry[1][1], 94, 25);
    label(names[2], b, geometry[2][0], geometry[2][1], 102, 25, labels[0]);
    label(names[3], b, geometry[3][0], geometry[3][1], 102, 25, labels[1]);
    label(names[4], b, geometry[4][0], geometry[4][1], UNPLACED, UNPLACED, "Defaults");
}

// Only the call data matters to the list handler, so the widget and client data are passed as
// null.
void chooser_list(Widget, XtPointer call) { Zel_getoptlisthdfUR(nullptr, nullptr, call); }
void exposed(Widget, XtPointer) { enhanceexpose(); }
void destroyed(Widget, XtPointer) { HDF_brgbdestroy(); }

const char *const kDots =
    "......................................................................................"
    "................";

// Lays out the whole dialog and returns the bulletin board, not the shell around it. building must
// be set beforehand.
Widget _Uxbuild_HDF_build_rgb() {
    using namespace gryvane;
    Widget shell = create_form_shell("HDF_build_rgb", 39, 214, 645, 548);
    XtVaSetValues(shell, XmNtitle, "HDF_build_rgb", XmNiconName, "HDF_build_rgb", nullptr);
    // The shell has the same name but is not kept, so a lookup of "HDF_build_rgb" finds this
    // board.
    Widget top = keep(create_widget(xmBulletinBoardWidgetClass, "HDF_build_rgb", shell, UNPLACED,
                                    UNPLACED, 645, 548,
                                    {{XmNunitType, XmPIXELS}, {XmNresizePolicy, XmRESIZE_NONE},
                                     {XmNmarginWidth, 0}, {XmNmarginHeight, 0}}));

    button("pushButton184", top, 6, 517, 625, 26, "Close", act(hdf_enhanexit));
    button("pushButton185", top, 11, 488, 237, 28, "Apply on selected window",
           act(HDF_USR_RGB_build_image));
    label("label400", top, 136, 7, UNPLACED, UNPLACED, "Optional stretch min max values");
    toggle("toggleButton92", top, 11, 126);
    Widget stretch = keep(create_pane(top, "menu1_p120"));
    // The action gets 1 for linear and 0 for logarithmic, the same coding stretch_channel reads
    // from the record's linear field.
    Widget linear = keep(create_push(stretch, "menu1_p1_b321", "Linear stretch"));
    on.activate(linear, act(hdf_enhdisp_stretch, 1));
    Widget logarithmic = keep(create_push(stretch, "menu1_p1_b322", "Logarithmic stretch"));
    on.activate(logarithmic, act(hdf_enhdisp_stretch, 0));
    // The pane and its entries come first because the option menu takes the finished pane as an
    // argument.
    Widget m34 = keep(create_option_menu(top, "menu34", stretch, 4, 457));
    XtVaSetValues(m34, XmNmarginWidth, 0, XmNmarginHeight, 0, XmNspacing, 0, nullptr);
    button("pushButton319", top, 384, 459, UNPLACED, UNPLACED, "Mouse cut-off selection",
           act(hdf_enhanselectmouse));
    Widget frame = area("drawingArea76", top, 377, 12, 246, 426, "green");
    static const char *const kBorders[3] = {"red", "green", "blue"};
    static const int kAreaX[3] = {12, 90, 166};
    for (int c = 0; c < 3; c++) {
        // The names come from the shared channel table, with index 0 for the red border, 1 for
        // green and 2 for blue. The three areas share one expose handler, which is not told which
        // of them was uncovered.
        Widget a = area(gryvane::userrgb::CHANNEL_WIDGETS[c].histogram, frame, kAreaX[c], 12, 69, 407, kBorders[c]);
        on.expose(a, act(exposed));
    }

    // The three boxes differ slightly in spacing and dot count, so each has its own tables. Blue
    // is created first although it lies lowest, at y 338 against 201 for green and 50 for red.
    static const char *const kBlue[5] = {"text473", "text474", "label715", "label716", "label722"};
    static const char *const kBlueLabels[2] = {"Minimum...........", "Maximum..........."};
    static const int kBlueAt[5][2] = {{8, 34}, {8, 67}, {110, 35}, {111, 67}, {106, 12}};
    range_box(top, "bulletinBoard201", 338, 218, 100, kBlue, kBlueLabels, kBlueAt);
    static const char *const kGreen[5] = {"text471", "text472", "label713", "label714", "label721"};
    static const char *const kGreenLabels[2] = {"Minimum.........", "Maximum............."};
    static const int kGreenAt[5][2] = {{7, 32}, {9, 64}, {111, 34}, {112, 65}, {110, 10}};
    range_box(top, "bulletinBoard202", 201, 217, 100, kGreen, kGreenLabels, kGreenAt);
    static const char *const kRed[5] = {"text251", "text252", "label401", "label402", "label720"};
    static const char *const kRedLabels[2] = {"Minimum............", "Maximum..........."};
    static const int kRedAt[5][2] = {{8, 31}, {8, 64}, {110, 33}, {110, 65}, {106, 3}};
    range_box(top, "bulletinBoard203", 50, 212, 99, kRed, kRedLabels, kRedAt);

    button("pushButton320", top, 533, 459, UNPLACED, UNPLACED, "set defaults",
           act(hdf_enhansetdefaults));
    text("text68", top, 5, 87, 136, 25);
    label("label148", top, 10, 66, UNPLACED, UNPLACED, "Slice nb");
    label("label717", top, 6, 46, UNPLACED, UNPLACED, "...RED...", "red", XmALIGNMENT_CENTER);
    label("label718", top, 13, 198, UNPLACED, UNPLACED, "...GREEN...", "green",
          XmALIGNMENT_CENTER);
    toggle("toggleButton65", top, 5, 276);
    text("text69", top, 6, 240, 136, 25);
    label("label149", top, 10, 217, UNPLACED, UNPLACED, "Slice nb");
    toggle("toggleButton66", top, 6, 412);
    text("text70", top, 8, 378, 136, 25);
    label("label150", top, 11, 356, UNPLACED, UNPLACED, "Slice nb");
    label("label719", top, 10, 339, UNPLACED, UNPLACED, "...BLUE...", "Blue", XmALIGNMENT_CENTER);
    separator("separator3", top, 10, 308, 360);
    label("label155", top, 10, 28, 358, 18, kDots, "Black");
    separator("separator2", top, 10, 157, 360);
    button("pushButton62", top, 167, 460, UNPLACED, UNPLACED, "Multi SDS selection",
           act(hdf_URmultiselectSDS));
    label("label156", top, 8, 174, 358, 18, kDots, "Black");
    label("label157", top, 6, 322, 358, 18, kDots, "Black");
    separator("separator4", top, 10, 445, 620);

    // Positions inside the chooser start at 10, 10 of the panel. Its text field from x 12, 220
    // wide, therefore ends at panel x 242, and its Close button at x 376 begins at 386; both stay
    // clear of the window menu between 245 and 382.
    Widget chooser = board("bulletinBoard32", top, 10, 10, 626, 530);
    Widget list = create_scrolled_list("scrolledWindow13", "scrolledList5", chooser, 10, 10, 610,
                                       455, 592, 435);
    // The list sits inside a scrolled window, which is its parent. Recording both lets either be
    // found by name.
    keep(XtParent(list));
    keep(list);
    on.browse_selection(list, act(chooser_list));
    // The window option menu (245 to 382, 486 to 515) stays shown over the chooser: the
    // chooser's bottom row keeps clear of it.
    button("pushButton65", chooser, 376, 498, 240, 26, "Close", act(hdf_usRGBSDSCancel));
    // The number passed is the channel: 0 red, 1 green, 2 blue.
    button("pushButton63", chooser, 390, 472, 74, 25, "Set RED", act(hdf_URselectSDS, 0));
    button("pushButton64", chooser, 466, 472, 74, 25, "Set GREEN", act(hdf_URselectSDS, 1));
    text("text71", chooser, 12, 471, 220, 25);
    button("pushButton66", chooser, 542, 472, 74, 25, "Set BLUE", act(hdf_URselectSDS, 2));

    Widget windows = keep(create_pane(top, "menu5_p2"));
    static const char *const kEntries[10] = {"menu5_p1_b10", "menu5_p2_b17", "menu5_p2_b18",
                                             "menu5_p2_b19", "menu5_p2_b20", "menu5_p2_b21",
                                             "menu5_p2_b22", "menu5_p2_b23", "menu5_p2_b24",
                                             "menu5_p2_b25"};
    // The labels count from 1 but the action gets the index from 0, so "Select Window 1" passes 0
    // and "Select Window 10" passes 9. That matches the range current_slot accepts for URGBWIND.
    for (int i = 0; i < 10; i++) {
        const std::string labelText = "Select Window " + std::to_string(i + 1);
        Widget e = keep(create_push(windows, kEntries[i], labelText.c_str()));
        on.activate(e, act(UserRGBSelectWindow, i));
    }
    Widget m36 = keep(create_option_menu(top, "menu36", windows, 245, 486));
    XtVaSetValues(m36, XmNmarginWidth, 0, XmNmarginHeight, 0, XmNspacing, 0, nullptr);

    // The record is handed over here, while building still points to it.
    on.destroy(top, building, act(destroyed));
    return top;
}

// ---- the view

class FormView : public gryvane::userrgb::DialogView {
  public:
    // The board is the first widget recorded, so finding it shows that the form is there.
    bool exists() override { return build_rgb_widget("HDF_build_rgb") != nullptr; }
    std::string text(const char *name) override { return gryvane::text_of(build_rgb_widget(name)); }
    void set_text(const char *name, const char *t) override {
        Widget w = build_rgb_widget(name);
        if (!w) return;
        // Names may stand for editors or labels, and the two need different calls: "text251" gets
        // new field text, "label401" a new label.
        if (XmIsTextField(w) || XmIsText(w)) gryvane::set_text_of(w, t);
        else hdf_setlabel(w, t);
    }
    // A missing widget reads as not set.
    bool toggle(const char *name) override {
        Widget w = build_rgb_widget(name);
        return w && XmToggleButtonGetState(w);
    }
    void set_toggle(const char *name, bool state) override {
        // The False keeps Motif from running the value-changed callbacks, so setting the state
        // from code does not look like a click.
        if (Widget w = build_rgb_widget(name)) XmToggleButtonSetState(w, state, False);
    }
    void map(const char *name, bool shown) override {
        Widget w = build_rgb_widget(name);
        if (!w) return;
        // Hiding goes through mapping, not unmanaging, so the widget stays managed while it is out
        // of sight. On a widget not yet realized the flag alone is set, and it takes effect on
        // realization.
        XtSetMappedWhenManaged(w, shown);
        // The flag changes nothing when it already holds `shown` while the window does not
        // (a window unmapped or mapped directly): map or unmap it as well.
        if (XtIsRealized(w) && XtIsManaged(w)) shown ? XtMapWidget(w) : XtUnmapWidget(w);
    }
    void clear_list() override {
        if (Widget w = build_rgb_widget("scrolledList5")) XmListDeleteAllItems(w);
    }
    void add_list_line(const char *line) override {
        Widget w = build_rgb_widget("scrolledList5");
        if (!w) return;
        XmString s = XmStringCreateLocalized(const_cast<char *>(line));
        // Position 0 appends at the end of the list. The list keeps its own copy of the string, so
        // the one made here is freed.
        XmListAddItemUnselected(w, s, 0);
        XmStringFree(s);
    }
    void busy(const char *name, bool state) override {
        if (Widget w = build_rgb_widget(name)) set_red_button(w, 42, state ? 1 : 0);
    }
};

}  // namespace

// Allocates the record, builds the form into it and returns the board. Both pointers must be set
// before the build, since keep writes through building without testing it. building is cleared
// afterwards, while the context pointer stays.
Widget create_HDF_build_rgb() {
    building = gryvane::new_context_record<BuildRgbForm>();
    UxHDF_build_rgbContext = building;
    Widget top = _Uxbuild_HDF_build_rgb();
    building = nullptr;
    return top;
}

// Finds a widget by exact name, or returns null if the window is not created, has no record or
// holds no such name. The search follows creation order and stops at the first match, so names
// must be unique within the form. Callers have to test for null, as the view's methods do before
// they touch a widget.
Widget build_rgb_widget(const char *name) {
    const WindowSlot &d = Drawing_window[SLOT_USER_RGB];
    if (!d.created || !d.widget || !name) return nullptr;
    // The record is taken from the window in the slot, so lookups find nothing until that slot is
    // filled, even if the form is already built.
    auto *f = static_cast<BuildRgbForm *>(UxGetContext(d.widget));
    if (!f) return nullptr;
    for (int i = 0; i < f->count; i++)
        if (f->widgets[i] && std::strcmp(XtName(f->widgets[i]), name) == 0) return f->widgets[i];
    return nullptr;
}

// The view is made at the first call and lasts until the program ends, so the reference stays
// valid. It holds no widget pointers and looks names up on each call, so it survives closing and
// rebuilding the window.
gryvane::userrgb::DialogView &gryvane::userrgb::form_dialog_view() {
    static FormView view;
    return view;
}
