// Form HDF_plot_SDS_indexes: the plot-index dialog's widget tree, its context record,
// its callbacks and the view through which its logic sets the controls.
#include "content/content_motif.h"
#include "content/plot_dialogs.h"

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "content/content.h"

#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

// Builds the plot-index dialog as two nested bulletin boards with six columns of controls, and
// gives its logic access to them by position. _Ux_create_HDF_plot_SDS_indexes allocates the
// context record, publishes it and runs the build, during which put files each widget under its
// PlotIndexesEntry position. Callbacks are bound last, from the finished record. Afterwards the
// logic reaches the widgets through plot_indexes_view, whose form view looks them up with
// record_widget unless another view has been installed.
Widget HDF_plot_SDS_indexes_shell = nullptr;
HDF_plot_SDS_indexesContextRec *UxHDF_plot_SDS_indexesContext = nullptr;

// Each name must stand at the index of its enum position, since N takes the widget name from here
// and put files the widget under the same number. For example, toggleButton23 is the sixteenth
// name, index 15, which is PI_toggleButton20 + 3.
const char *const PLOT_INDEXES_NAMES[PI_ENTRY_COUNT] = {
    "HDF_plot_SDS_indexes", "pushButton59",   "bulletinBoard5", "label16",        "bulletinBoard4",
    "text4",                "text14",         "text15",         "text22",         "label8",
    "text23",               "text24",         "toggleButton20", "toggleButton21", "toggleButton22",
    "toggleButton23",       "toggleButton24", "toggleButton25", "label32",        "toggleButton26",
    "toggleButton27",       "text8",          "text9",          "text10",         "text11",
    "text25",               "text26",         "label18",        "label21",        "label22",
    "label23",              "label24",        "label25",        "pushButton16",   "pushButton58",
};

namespace {

using gryvane::act;
using gryvane::colour;

const gryvane::ContextBinder on(
    gryvane::context_slot<HDF_plot_SDS_indexesContextRec, &UxHDF_plot_SDS_indexesContext>());

// Set only while the tree is being built. put and W dereference it without a test, so neither may
// be called before _Ux_create_HDF_plot_SDS_indexes has set it or after it is cleared.
HDF_plot_SDS_indexesContextRec *building = nullptr;

// Files the widget at its position and ties the record to it; the widget is returned so that a
// container can serve as parent of the next ones.
Widget put(int entry, Widget w) {
    building->entry[entry] = w;
    UxPutContext(w, building);
    return w;
}

Widget W(int entry) { return building->entry[entry]; }
const char *N(int entry) { return PLOT_INDEXES_NAMES[entry]; }

// Column x positions of the X fields, Y fields, DATA toggles and size labels.
constexpr int kXFieldX[6] = {9, 83, 156, 233, 309, 384};
constexpr int kYFieldX[6] = {6, 82, 157, 234, 310, 386};
// Column 0 starts at 49 to clear the DATA label, which begins at 11 and is 36 wide, ending at 47.
constexpr int kToggleX[6] = {49, 105, 180, 260, 334, 409};
// Labels are 72 wide, so column 3 ends at 236 + 72 = 308, exactly where column 4 begins; a wider
// label would overlap its neighbour.
constexpr int kLabelX[6] = {6, 83, 160, 236, 308, 384};

Widget index_field(int entry, Widget parent, int x, int y) {
    return put(entry, gryvane::create_text_field(N(entry), parent, x, y, 69, 25,
                                                 {{XmNborderWidth, 1},
                                                  colour(XmNborderColor, "red"),
                                                  {XmNmarginHeight, WIDGET_MARGIN},
                                                  {XmNmarginWidth, WIDGET_MARGIN}}));
}

gryvane::Resources toggle_look() {
    return {colour(XmNselectColor, "red"), colour(XmNhighlightColor, "red"), {XmNset, False}};
}

gryvane::Resources label_look(unsigned char alignment, const char *fg) {
    return {colour(XmNforeground, fg), {XmNalignment, alignment}};
}

// Looks the record up afresh on each call, and gives null when form_record returns none, which the
// view treats as a missing control.
Widget record_widget(int entry) {
    HDF_plot_SDS_indexesContextRec *rec =
        gryvane::form_record<HDF_plot_SDS_indexesContextRec, &UxHDF_plot_SDS_indexesContext>(
            SLOT_SDS_INDEXES);
    return rec ? rec->entry[entry] : nullptr;
}

}  // namespace

Widget _Uxbuild_HDF_plot_SDS_indexes() {
    using namespace gryvane;
    Widget top = put(PI_HDF_plot_SDS_indexes,
                     create_form_top(N(PI_HDF_plot_SDS_indexes), xmBulletinBoardWidgetClass, 89, 104,
                                     502, 287, building));
    HDF_plot_SDS_indexes_shell = XtParent(top);
    put(PI_pushButton59, create_push_button(N(PI_pushButton59), top, 10, 258, 486, 25, "Close",
                                            {colour(XmNforeground, "black")}));
    Widget outer = put(PI_bulletinBoard5,
                       create_bulletin_board(N(PI_bulletinBoard5), top, 10, 10, 484, 240,
                                             {{XmNborderWidth, 1},
                                              colour(XmNborderColor, "Green"),
                                              {XmNresizePolicy, XmRESIZE_NONE}}));
    put(PI_label16, create_label(N(PI_label16), outer, 7, 0, 463, 17, "Define SDS indexes to plot",
                                 label_look(XmALIGNMENT_CENTER, "red")));
    Widget inner = put(PI_bulletinBoard4,
                       create_bulletin_board(N(PI_bulletinBoard4), outer, 8, 33, 462, 176,
                                             {{XmNborderWidth, 1},
                                              colour(XmNborderColor, "green"),
                                              {XmNresizePolicy, XmRESIZE_NONE}}));
    // The X fields are made in two runs with label8 between them, matching the record: positions 5
    // to 8, then 9 for the label, then 10 and 11.
    for (int k = 0; k < 4; ++k) index_field(plot_index_x_field(k), inner, kXFieldX[k], 51);
    put(PI_label8, create_label(N(PI_label8), inner, 7, 9, 456, 16,
                                "(Multi index files) select DATA, X, Y positions",
                                label_look(XmALIGNMENT_CENTER, "black")));
    for (int k = 4; k < 6; ++k) index_field(plot_index_x_field(k), inner, kXFieldX[k], 51);
    for (int k = 0; k < 6; ++k) {
        const int e = plot_index_data_toggle(k);
        put(e, create_widget(xmToggleButtonWidgetClass, N(e), inner, kToggleX[k], 138, 19, 17,
                             toggle_look()));
    }
    put(PI_label32, create_label(N(PI_label32), inner, 11, 139, 36, 15, "DATA",
                                 label_look(XmALIGNMENT_BEGINNING, "black")));
    put(PI_toggleButton26, create_toggle(N(PI_toggleButton26), inner, 11, 33, 445, 17,
                                         "Graphic X coordinates (Set SDS  indexes)", toggle_look()));
    put(PI_toggleButton27, create_toggle(N(PI_toggleButton27), inner, 12, 84, 442, 17,
                                         "Graphic Y coordinates (Set SDS indexes)", toggle_look()));
    for (int k = 0; k < 6; ++k) index_field(plot_index_y_field(k), inner, kYFieldX[k], 105);
    for (int k = 0; k < 6; ++k) {
        const int e = plot_index_label(k);
        // Filler text: set_Ptogleswh replaces it with the size for the dimensions that exist and
        // unmaps the other labels.
        put(e, create_label(N(e), inner, kLabelX[k], 155, 72, 20, "Line type................",
                            label_look(XmALIGNMENT_BEGINNING, "black")));
    }
    put(PI_pushButton16, create_push_button(N(PI_pushButton16), outer, 11, 215, 251, 25,
                                            "Draw selection", {colour(XmNforeground, "black")}));
    put(PI_pushButton58, create_push_button(N(PI_pushButton58), outer, 291, 215, 184, 25,
                                            "Curve settings", {colour(XmNforeground, "black")}));

    // Binding waits until here because W reads the record, which is complete only after the last
    // put.
    on.destroy(top, building, act(HDF_plotSDSdestroy));
    on.activate(W(PI_pushButton59), act(HDF_plotSDSClose));
    // Must stay in column order: column 3 binds toggleButton23 to set_toggle23, which calls
    // set_Ptogw(3).
    static void (*const dataToggles[6])() = {set_toggle20, set_toggle21, set_toggle22,
                                             set_toggle23, set_toggle24, set_toggle25};
    for (int k = 0; k < 6; ++k) on.value_changed(W(plot_index_data_toggle(k)), act(dataToggles[k]));
    on.value_changed(W(PI_toggleButton26), act(set_toggleXindex));
    on.value_changed(W(PI_toggleButton27), act(set_toggleYindex));
    on.activate(W(PI_pushButton16), act(HDF_plotparamapply));
    on.activate(W(PI_pushButton58), act(HDF_plotcurvesettings));
    return top;
}

Widget _Ux_create_HDF_plot_SDS_indexes() {
    building = gryvane::new_context_record<HDF_plot_SDS_indexesContextRec>();
    UxHDF_plot_SDS_indexesContext = building;
    Widget top = _Uxbuild_HDF_plot_SDS_indexes();
    building = nullptr;
    return top;
}

Widget create_HDF_plot_SDS_indexes() { return _Ux_create_HDF_plot_SDS_indexes(); }

namespace gryvane {

namespace {
DialogView *indexesOverride = nullptr;
}  // namespace

// Never returns null. The form view is made once and holds just the lookup function, so it stays
// usable when the form is destroyed and created again.
DialogView *plot_indexes_view() {
    static FormDialogView formView(record_widget);
    return indexesOverride ? indexesOverride : &formView;
}

// The pointer is kept but not owned, so the view must outlive its use; null brings the form view
// back.
void set_plot_indexes_view(DialogView *view) { indexesOverride = view; }

}  // namespace gryvane
