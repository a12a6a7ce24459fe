// Form "drawing_X_axis": the axis-setting dialog's widgets, its callbacks and its view.
#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "app/form_menus.h"
#include "app/forms.h"
#include "plot/axis_dialog.h"
#include "plot/plot.h"
#include "plot/plot_dialog_view.h"

// Builds the axis dialog as one widget tree and wires it to the plot code. create_drawing_X_axis
// first puts a fresh context record in the global pointer, because the build step reads the record
// from there; the build step then creates the widgets under one bulletin board, passes them
// through keep, and binds the callbacks once they exist. The callbacks only forward a widget or a
// small index to the Plot_ functions, so no plot setting is stored here. Last, a view object is
// made around the finished top widget.
struct UxDrawing_X_axisContextRec {
    // The form below records 55 widgets, so 25 slots are spare.
    Widget widgets[80];  // in creation order, the form's top widget first
    int count;
};
UxDrawing_X_axisContextRec *UxDrawing_X_axisContext = nullptr;

namespace {

using namespace gryvane;

// The binder is built during static initialisation, when the global is still null; it therefore
// gets the pointer's address as a template argument rather than its value.
const ContextBinder on(context_slot<UxDrawing_X_axisContextRec, &UxDrawing_X_axisContext>());

// Once the array is full a widget is no longer recorded, but it still gets its context attached.
// Returning the widget lets creation calls be wrapped in place.
Widget keep(UxDrawing_X_axisContextRec *ctx, Widget w) {
    if (ctx->count < int(sizeof ctx->widgets / sizeof ctx->widgets[0])) ctx->widgets[ctx->count++] = w;
    UxPutContext(w, (XtPointer)ctx);
    return w;
}

}  // namespace

// Makes only the record and returns null; the top widget comes from the build function. Each call
// overwrites the global, so it then refers to the newest form.
Widget _Ux_create_drawing_X_axis() {
    UxDrawing_X_axisContext = new_context_record<UxDrawing_X_axisContextRec>();
    return nullptr;
}

Widget _Uxbuild_drawing_X_axis() {
    // The local copy ties the lambda and the destroy callback to this form's record, even if the
    // global later points at another.
    UxDrawing_X_axisContextRec *ctx = UxDrawing_X_axisContext;
    Widget top = create_form_top("drawing_X_axis", xmBulletinBoardWidgetClass, 603, 93, 303, 493,
                                 (XtPointer)ctx);
    keep(ctx, top);
    auto K = [ctx](Widget w) { return keep(ctx, w); };

    Widget axes = K(create_pane(top, "menu10_p18"));
    // The array order is the axis number given to Plot_gridaxix: 0 X, 1 Y, 2 Z.
    Widget axisEntries[3] = {K(create_push(axes, "menu10_p1_b44", ".... X axis ....")),
                             K(create_push(axes, "menu10_p18_b4", ".... Y axis ....")),
                             K(create_push(axes, "menu10_p18_b5", ".... Z axis ...."))};
    K(create_option_menu(top, "menu55", axes, 0, 0));

    // The editors panel, made before the annotation panel: the toolkit stacks the first
    // child made on top, so the editors lie above it.
    Widget editors = K(create_bulletin_board("bulletinBoard29", top, 0, 44, 284, 299));
    struct Row {
        const char *field, *label, *text;
        int width;
    };
    const Row rows[] = {
        {"text66", "label90", "Title", 180},
        {"text78", "label91", "Title height (factor)", 70},
        {"text59", "label92", "Mini", 100},
        {"text60", "label93", "Maxi", 100},
        {"text22", "label94", "Label rotation (degrees)", 70},
        {"text65", "label95", "Label C format", 100},
        {"text83", "label96", "Label height (factor)", 70},
        {"text63", "label98", "Label step (ticks)", 70},
        {"text64", "label99", "Tick step (0 no [tick,frame])", 70},
        {"text67", "label100", "Ref. value", 70},
    };
    int y = 0;
    // Iterating by reference matters: the last row is recognised by its address, which a copy
    // would never match.
    for (const Row &r : rows) {
        K(create_text_field(r.field, editors, 0, y, r.width, 29));
        // The last label ends before "Default", at the right end of its row.
        const int end = &r == &rows[9] ? 212 : 284;
        // The label starts 4 pixels after its field and fills the rest of the row. For "Title",
        // 180 wide, that is x 184 and width 100; for the last row, 70 wide, it is x 74 and width
        // 138, ending at 212.
        K(create_label(r.label, editors, r.width + 4, y + 4, end - r.width - 4, 22, r.text,
                       {{XmNalignment, XmALIGNMENT_BEGINNING}}));
        y += 29;
    }
    // The y of 261 is that of the tenth row (9 x 29), and x 214 leaves 2 pixels after its label.
    Widget defaults = K(create_push_button("pushButton70", editors, 214, 261, 68, 28, "Default"));

    // The annotation panel, beneath the editors.
    Widget notes = K(create_bulletin_board("bulletinBoard15", top, 10, 48, 284, 293));
    K(create_label("label33", notes, 0, 0, 280, 40,
                   "Annotation list\n(axe value, label value or \"string\")"));
    Widget annotation = K(create_scrolled_text("scrolledWindow29", "scrolledText22", notes, 5, 45,
                                               270, 238, 249, 209, {},
                                               {{XmNeditMode, XmMULTI_LINE_EDIT}}));
    // The text's parent is a widget made by the same call, so it has to be recorded separately to
    // get the context too.
    K(XtParent(annotation));

    K(create_text_field("text17", top, 0, 345, 50, 29));
    K(create_label("label101", top, 52, 349, 120, 22, "Thickness (factor)"));
    Widget colours = K(create_pane(top, "menu6_p12"));
    const char *colourLabels[5] = {"Red", "Blue", "Magenta", "Black", "Green"};
    // Names and labels are paired by position, and that position also sets the colour entry
    // number, so both arrays must be reordered together.
    const char *colourNames[5] = {"menu6_p1_b109", "menu6_p1_b110", "menu6_p1_b111", "menu6_p1_b112",
                                  "menu6_p1_b113"};
    Widget colourEntries[5];
    for (int k = 0; k < 5; ++k) colourEntries[k] = K(create_push(colours, colourNames[k], colourLabels[k]));
    K(create_option_menu(top, "menu30", colours, 175, 343));
    Widget noLabel = K(create_toggle("toggleButton30", top, 0, 377, 140, 25, "No label"));
    Widget noAxis = K(create_toggle("toggleButton28", top, 150, 377, 140, 25, "No axis"));
    Widget scales = K(create_pane(top, "menu10_p6"));
    Widget linear = K(create_push(scales, "menu10_p1_b18", "Apply linear scale"));
    Widget logar = K(create_push(scales, "menu10_p1_b19", "Apply logarithmics"));
    K(create_option_menu(top, "menu22", scales, 0, 403));
    Widget grids = K(create_pane(top, "menu10_p9"));
    Widget gridEntries[3] = {K(create_push(grids, "menu10_p1_b27", "Std grid")),
                             K(create_push(grids, "menu10_p1_b28", "Light grid")),
                             K(create_push(grids, "menu10_p7_b1", "No grid"))};
    K(create_option_menu(top, "menu27", grids, 175, 403));
    Widget apply = K(create_push_button("pushButton71", top, 0, 435, 140, 26, "Apply"));
    Widget unpad = K(create_toggle("toggleButton32", top, 150, 435, 150, 25, "Scale to frame"));
    Widget close = K(create_push_button("pushButton72", top, 0, 464, 296, 26, "Close"));

    on.destroy(top, ctx, act(Plot_destroyaxesX));
    on.activate(defaults, act(Plot_axedefX2));
    on.activate(apply, act(Plot_axesapplyX));
    // The unary plus turns the captureless lambda into a plain function pointer before it reaches
    // act.
    on.value_changed(unpad, act(+[](Widget w, XtPointer) { Plot_unpad(w); }));
    on.activate(close, act(Plot_axesexitX));
    // Both scale entries pass null for the Widget parameter, not the menu button that was pressed.
    on.activate(linear, act(+[](Widget, XtPointer) { Plot_linearX(nullptr); }));
    on.activate(logar, act(+[](Widget, XtPointer) { Plot_logarX(nullptr); }));
    // Grid styles count from 0: standard 0, light 1, none 2.
    for (int k = 0; k < 3; ++k) on.activate(gridEntries[k], act(Plot_gridstyX, k));
    on.value_changed(noLabel, act(+[](Widget w, XtPointer) { Plot_nolabx(w); }));
    for (int k = 0; k < 3; ++k) on.activate(axisEntries[k], act(Plot_gridaxix, k));
    // Colour entries count from 1, unlike the axes and grids: Red is 1 and Green is 5.
    for (int k = 0; k < 5; ++k) on.activate(colourEntries[k], act(Plot_coloraxis, k + 1));
    on.value_changed(noAxis, act(+[](Widget w, XtPointer) { Plot_noaxisx(w); }));
    return top;
}

Widget create_drawing_X_axis() {
    _Ux_create_drawing_X_axis();
    Widget top = _Uxbuild_drawing_X_axis();
    set_plot_form_view(5, new MotifPlotFormView(top, 2));
    return top;
}
