// Form "drawing_plot_setting": the plot-setting dialog's widgets, its callbacks and its view.
#include <Xm/ArrowB.h>
#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "app/form_menus.h"
#include "app/forms.h"
#include "plot/plot.h"
#include "plot/plot_dialog_view.h"
#include "plot/plot_setting_dialog.h"

// Builds the dialog in two steps, first an empty context record and then the widget tree, and
// registers a view through which the dialog code reaches the widgets by name. keep() lists each
// widget in the record and ties the record to it. The option menus come from tables that pair a
// widget name with the number its handler receives. Callbacks are attached at the end, when the
// widgets they need exist. Callers use create_drawing_plot_setting, because the build step works
// on the record made just before it.
struct UxDrawing_plot_settingContextRec {
    Widget widgets[96];  // in creation order, the form's top widget first
    int count;
};
UxDrawing_plot_settingContextRec *UxDrawing_plot_settingContext = nullptr;

namespace {

using namespace gryvane;

const ContextBinder on(
    context_slot<UxDrawing_plot_settingContextRec, &UxDrawing_plot_settingContext>());

Widget keep(UxDrawing_plot_settingContextRec *ctx, Widget w) {
    // The form makes 85 widgets for 96 places: 33 outside the menus, 50 for the three menus and
    // the last two buttons. Past the limit a widget would still be tied to the record but not
    // listed in it.
    if (ctx->count < int(sizeof ctx->widgets / sizeof ctx->widgets[0])) ctx->widgets[ctx->count++] = w;
    UxPutContext(w, (XtPointer)ctx);
    return w;
}

struct Entry {
    const char *name, *label;
    int passes;  // engine code + 1; 0 for a label or separator
};
// Each number must stay one above the index of the same name in mark_entry. Labels repeated after
// the heading are codes of their own: the plain Square is code 5 and the filled one code 10.
const Entry kMarks[] = {
    {"menu5_p1_b1", "No mark       ", 1}, {"menu5_p1_b2", "Big dot", 2},
    {"menu5_p1_b3", "Small dot", 3},       {"menu5_p1_b4", "Cross", 4},
    {"menu5_p1_b5", "X", 5},               {"menu5_p1_b6", "Square", 6},
    {"menu5_p1_b7", "Diamond", 7},         {"menu5_p1_b8", "Triangle up", 8},
    {"menu5_p1_b9", "Triangle down", 9},   {"menu5_p1_b28", "Circle", 10},
    {"menu5_p1_b19", "--Filled--", 0},     {"menu5_p1_b29", "Square", 11},
    {"menu5_p1_b30", "Diamond", 12},       {"menu5_p1_b31", "Triangle up", 13},
    {"menu5_p1_b32", "Triangle down", 14}, {"menu5_p1_b33", "Circle", 15},
    {"menu5_p1_b21", nullptr, 0},          {"menu5_p1_b20", "Current", 99}};
// The rows are ordered by the number they pass, not by name: b5 passes 7, which is code 6 in
// line_entry.
const Entry kLines[] = {
    {"menu4_p1_b1", "Solid         ", 1}, {"menu4_p1_b2", "No line", 2},
    {"menu4_p1_b3", "Micro dash", 3},     {"menu4_p1_b4", "Small Dash", 4},
    {"menu4_p1_b6", "Dash", 5},           {"menu4_p1_b7", "Long dash", 6},
    {"menu4_p1_b5", "Dash dot", 7},       {"menu4_p1_b8", "Line dot", 8},
    {"menu4_p1_b18", nullptr, 0},         {"menu4_p1_b9", "Current", 99}};
// White passes 17 although it stands between 3 and 4; its code 16 is handled by a separate test in
// colour_entry.
const Entry kColours[] = {
    {"menu6_p1_b1", "Red           ", 1}, {"menu6_p1_b2", "Blue", 2},
    {"menu6_p1_b3", "Magenta", 3},        {"menu6_p1_b4", "White", 17},
    {"menu6_p1_b49", "Black", 4},         {"menu6_p1_b5", "Green", 5},
    {"menu6_p1_b28", "Forest", 6},        {"menu6_p1_b29", "Sienna", 7},
    {"menu6_p1_b30", "Yellow", 8},        {"menu6_p1_b31", "Coral", 9},
    {"menu6_p1_b32", "Violet", 10},       {"menu6_p1_b33", "Plum", 11},
    {"menu6_p1_b34", "Cyan", 12},         {"menu6_p1_b35", "Turquoise", 13},
    {"menu6_p1_b17", nullptr, 0},         {"menu6_p1_b16", "Current", 99}};

// The table's length is deduced, so a new row needs no count here, but it does need an entry in
// the matching lookup of the dialog code and a free place in the widget list.
template <size_t N>
Widget option_menu(UxDrawing_plot_settingContextRec *ctx, Widget parent, const char *menu,
                   const char *pane, const Entry (&entries)[N], void (*handler)(int), int x, int y) {
    Widget p = keep(ctx, create_pane(parent, pane));
    for (const Entry &e : entries) {
        // Tested before the number, because separators also have 0 there and would otherwise be
        // made as labels with a null text.
        if (!e.label) {
            keep(ctx, create_separator(p, e.name));
        } else if (e.passes == 0) {
            keep(ctx, create_menu_label(p, e.name, e.label));
        } else {
            Widget w = keep(ctx, create_push(p, e.name, e.label));
            // Binds the row's own number to the shared handler: choosing Green calls
            // Plot_colorcurve(5), which sets color_def to 4.
            on.activate(w, act(handler, e.passes));
        }
    }
    // Comes last because it takes the filled pane as its menu.
    return keep(ctx, create_option_menu(parent, menu, p, x, y));
}

}  // namespace

Widget _Ux_create_drawing_plot_setting() {
    // Only the global pointer moves to the new record; widgets built earlier stay tied to theirs
    // through keep().
    UxDrawing_plot_settingContext = new_context_record<UxDrawing_plot_settingContextRec>();
    return nullptr;
}

Widget _Uxbuild_drawing_plot_setting() {
    UxDrawing_plot_settingContextRec *ctx = UxDrawing_plot_settingContext;
    Widget top = create_form_top("drawing_plot_setting", xmBulletinBoardWidgetClass, 527, 73, 378,
                                 577, (XtPointer)ctx);
    keep(ctx, top);
    auto K = [ctx](Widget w) { return keep(ctx, w); };
    const Resources framed = {{XmNshadowType, XmSHADOW_ETCHED_IN}, {XmNshadowThickness, 2}};
    K(create_label("label60", top, 5, 5, 200, 22, "Plot mode", {{XmNalignment, XmALIGNMENT_BEGINNING}}));
    Widget mode = K(create_bulletin_board("bulletinBoard30", top, 5, 28, 366, 100, framed));
    Widget noXGrid = K(create_toggle("toggleButton41", mode, 5, 5, 115, 25, "No X grid"));
    Widget noYGrid = K(create_toggle("toggleButton42", mode, 125, 5, 115, 25, "No Y grid"));
    Widget noBack = K(create_toggle("toggleButton16", mode, 245, 5, 115, 25, "No Background"));
    Widget noXLabel = K(create_toggle("toggleButton4", mode, 5, 35, 115, 25, "No X-label"));
    Widget noYLabel = K(create_toggle("toggleButton15", mode, 125, 35, 115, 25, "No Y-label"));
    Widget noFrame = K(create_toggle("toggleButton17", mode, 245, 35, 115, 25, "No Frame"));
    Widget legend = K(create_toggle("toggleButton7", mode, 245, 65, 115, 25, "Show legend"));

    K(create_label("label61", top, 5, 133, 200, 22, "Curve style", {{XmNalignment, XmALIGNMENT_BEGINNING}}));
    Widget area = K(create_bulletin_board("bulletinBoard31", top, 5, 156, 366, 378, framed));
    Widget overlap = K(create_toggle("toggleButton3", area, 5, 5, 100, 25, "Overlap"));
    K(create_label("label27", area, 110, 5, 250, 25, "Curve number: 000                   ",
                   {{XmNalignment, XmALIGNMENT_BEGINNING}}));
    Widget left = K(create_widget(xmArrowButtonWidgetClass, "arrowButton3", area, 5, 38, 40, 34,
                                  {{XmNarrowDirection, XmARROW_LEFT}}));
    Widget right = K(create_widget(xmArrowButtonWidgetClass, "arrowButton4", area, 50, 38, 40, 34,
                                   {{XmNarrowDirection, XmARROW_RIGHT}}));
    Widget maskBoard = K(create_bulletin_board("bulletinBoard32", area, 100, 35, 255, 40, framed));
    Widget mask = K(create_toggle("toggleButton5", maskBoard, 5, 6, 100, 28, "Mask"));
    Widget remove = K(create_push_button("pushButton30", maskBoard, 125, 6, 120, 28, "Delete"));

    Widget fields = K(create_bulletin_board("bulletinBoard33", area, 5, 80, 354, 290, framed));
    const int rowHeight = 31;
    // Shared by reference with the two row helpers, which add 31 after each row, so the order of
    // the calls is the order on screen: the first rows start at 4, 35 and 66.
    int y = 4;
    auto row_text = [&](const char *field, const char *label, const char *text) {
        K(create_text_field(field, fields, 4, y, 110, 30));
        K(create_label(label, fields, 120, y + 4, 225, 22, text, {{XmNalignment, XmALIGNMENT_BEGINNING}}));
        y += rowHeight;
    };
    auto row_menu = [&](const char *label, const char *text) {
        K(create_label(label, fields, 190, y + 4, 155, 22, text, {{XmNalignment, XmALIGNMENT_BEGINNING}}));
        y += rowHeight;
    };
    row_text("text32", "label62", "Plotting step (points)");
    // The menu has to be placed before row_menu, which moves y on. Here y is 35, so the menu lands
    // at 33 and its label at 39; swapped, the menu would slip one row down.
    option_menu(ctx, fields, "menu6", "menu6_p1", kColours, Plot_colorcurve, 0, y - 2);
    row_menu("label63", "Color");
    option_menu(ctx, fields, "menu4", "menu4_p1", kLines, Plot_typecurvedrawing, 0, y - 2);
    row_menu("label64", "Line type");
    row_text("text31", "label65", "Line thickness (factor)");
    option_menu(ctx, fields, "menu5", "menu5_p1", kMarks, Plot_symbcurvedrawing, 0, y - 2);
    row_menu("label66", "Mark type");
    row_text("text44", "label67", "Mark size (factor)");
    row_text("text61", "label68", "Arrow (factor)");
    row_text("text62", "label69", "Arrow length (factor)");
    // Eight rows bring y to 4 + 8 * 31 = 252, so the button spans 254 to 282 on a board 290 high.
    // Another row needs a taller board.
    Widget apply = K(create_push_button("pushButton8", fields, 4, y + 2, 344, 28, "Apply"));
    Widget close = K(create_push_button("pushButton15", top, 5, 542, 368, 30, "Close"));

    // When the form is destroyed, the handler forgets the top widget and deletes the view, so the
    // next Plot_settings builds a new form.
    on.destroy(top, ctx, act(Plot_plotsetdestroy));
    // The plus turns the lambda into a plain function pointer. The wrapper drops the second
    // argument, as the handler takes only the widget.
    on.value_changed(noXLabel, act(+[](Widget w, XtPointer) { Plot_nolabxsetting(w); }));
    on.value_changed(noYLabel, act(+[](Widget w, XtPointer) { Plot_nolabysetting(w); }));
    on.value_changed(noXGrid, act(+[](Widget w, XtPointer) { Plot_gridx(w); }));
    on.value_changed(noYGrid, act(+[](Widget w, XtPointer) { Plot_gridy(w); }));
    on.value_changed(legend, act(Plot_showlegend));
    on.value_changed(noFrame, act(+[](Widget w, XtPointer) { Plot_noFRAME(w); }));
    on.value_changed(noBack, act(Plot_noimageback));
    on.value_changed(overlap, act(Plot_overlap));
    on.value_changed(mask, act(Plot_setmask));
    on.activate(remove, act(Plot_destroy));
    on.activate(apply, act(Plot_redrawover));
    // Plot_nextcurve tests only for 1, so 0 makes this arrow step towards lower slots.
    on.activate(left, act(Plot_nextcurve, 0));
    on.activate(right, act(Plot_nextcurve, 1));
    on.activate(close, act(Plot_plotsetexit));
    return top;
}

Widget create_drawing_plot_setting() {
    _Ux_create_drawing_plot_setting();
    Widget top = _Uxbuild_drawing_plot_setting();
    // The number must equal PLOT_SETTING_DIALOG in the dialog code, which looks the view up under
    // it. The object lives until Plot_plotsetdestroy deletes it.
    set_plot_form_view(4, new MotifPlotFormView(top, 15));
    return top;
}
