// Form "drawing_print": the print dialog's widgets, its callbacks and its view.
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

// Builds the widget tree of the print dialog and connects its controls to the print functions.
// create_drawing_print first makes a fresh context record, then builds the widgets into it, and
// last registers a view through which the dialog code finds them by name. Each widget passes
// through keep, which records it and ties it to the context. The widget names are therefore a
// contract with the dialog and output code: renaming one here breaks the lookups there.
struct UxDrawing_printContextRec {
    Widget widgets[48];  // in creation order, the form's top widget first
    int count;
};
UxDrawing_printContextRec *UxDrawing_printContext = nullptr;

namespace {

using gryvane::act;
using namespace gryvane;

const ContextBinder on(context_slot<UxDrawing_printContextRec, &UxDrawing_printContext>());

// Recording stops quietly at 48 widgets, though later ones still get the context. The form makes
// 42, so adding more than six means enlarging the array.
Widget keep(UxDrawing_printContextRec *ctx, Widget w) {
    if (ctx->count < int(sizeof ctx->widgets / sizeof ctx->widgets[0])) ctx->widgets[ctx->count++] = w;
    UxPutContext(w, (XtPointer)ctx);
    return w;
}

}  // namespace

// Returns null by design: it only installs the new record, which the build step reads from the
// global and so must come after.
Widget _Ux_create_drawing_print() {
    UxDrawing_printContext = new_context_record<UxDrawing_printContextRec>();
    return nullptr;
}

Widget _Uxbuild_drawing_print() {
    UxDrawing_printContextRec *ctx = UxDrawing_printContext;
    Widget top = create_form_top("drawing_print", xmBulletinBoardWidgetClass, 580, 145, 343, 447,
                                 (XtPointer)ctx);
    keep(ctx, top);
    auto K = [ctx](Widget w) { return keep(ctx, w); };
    K(create_label("label40", top, 10, 5, 320, 25, "PostScript options"));
    Widget paper = K(create_pane(top, "menu12_p"));
    // Names serve the lookup by set_menu, labels are what the user reads. Both arrays share one
    // order, which is also the order of the paper index.
    const char *paperNames[] = {"A4", "A3", "B5", "USLetter", "USLegal", "Custom"};
    const char *paperLabels[] = {"A4", "A3", "B5", "US Letter", "US Legal", "Custom"};
    Widget paperEntries[6];
    // The entries are children of the pane and are made before the option menu that takes the
    // pane.
    for (int k = 0; k < 6; ++k) paperEntries[k] = K(create_push(paper, paperNames[k], paperLabels[k]));
    K(create_option_menu(top, "menu12", paper, 5, 32));
    K(create_label("label41", top, 122, 40, 45, 22, "Width "));
    K(create_text_field("text70", top, 165, 35, 55, 32));
    K(create_label("label42", top, 222, 40, 45, 22, "Height "));
    K(create_text_field("text71", top, 265, 35, 50, 32));
    K(create_label("label43", top, 316, 40, 24, 22, "Cm"));
    Widget landscape = K(create_toggle("toggleButton10", top, 10, 66, 150, 25, "Landscape"));

    // Children are placed relative to their board: the toggle at (5, 76) appears near (13, 169) in
    // the form. Moving the board moves all of them.
    Widget board = K(create_bulletin_board("bulletinBoard10", top, 8, 93, 320, 106));
    K(create_text_field("text13", board, 5, 4, 60, 32));
    K(create_label("label46", board, 68, 10, 120, 22, "Number of copies"));
    K(create_text_field("text14", board, 5, 38, 60, 32));
    // Begun at its left edge: centred, the padded text loses letters at both ends.
    K(create_label("label47", board, 68, 44, 120, 22, "Plot size (cm)        ",
                   {{XmNalignment, XmALIGNMENT_BEGINNING}}));
    Widget square = K(create_toggle("toggleButton11", board, 5, 76, 130, 25, "Square frame"));
    K(create_label("label48", board, 200, 10, 110, 22, "Print type"));
    Widget types = K(create_pane(board, "menu3_p"));
    Widget typeEntries[3] = {K(create_push(types, "BlackWhite", "Black & White")),
                             K(create_push(types, "GrayScale", "Gray scale")),
                             K(create_push(types, "Color", "Color"))};
    K(create_option_menu(board, "menu3", types, 185, 60));
    Widget join = K(create_toggle("toggleButton12", top, 10, 203, 200, 25, "Round  Line Join"));

    Widget spool = K(create_bulletin_board("bulletinBoard7", top, 8, 233, 320, 153));
    // The spooler and file pairs have separate places, so Plot_mode_print can show either one
    // without moving anything.
    K(create_label("label44", spool, 5, 0, 300, 20, "Spooler shell"));
    K(create_text_field("text15", spool, 5, 20, 305, 32));
    K(create_label("label45", spool, 5, 54, 300, 20, "PostScript file"));
    K(create_text_field("text16", spool, 5, 74, 305, 32));
    Widget sends = K(create_pane(spool, "menu18_p"));
    Widget sendEntries[4] = {K(create_push(sends, "SendToPrinter", "Send to printer")),
                             K(create_push(sends, "SavePostScript", "Save as PostScript file")),
                             K(create_push(sends, "SaveEPS", "Save as Encapsulated PostScript file")),
                             K(create_push(sends, "SaveCommandFile", "Save settings as command file"))};
    K(create_option_menu(spool, "menu18", sends, 5, 112));
    Widget apply = K(create_push_button("pushButton21", top, 5, 390, 333, 26, "Apply"));
    Widget close = K(create_push_button("pushButton22", top, 5, 419, 333, 26, "Close"));
    // The star lets the search reach text13, which is a child of the board and not of the top
    // widget.
    set_text_of(XtNameToWidget(top, "*text13"), "1");

    // Print types and papers are passed counted from 1, destinations from 0, as the three handlers
    // expect. The third paper entry therefore sends 3, which Plot_paper stores as index 2.
    for (int k = 0; k < 3; ++k) on.activate(typeEntries[k], act(Plot_printstyle, k + 1));
    for (int k = 0; k < 4; ++k) on.activate(sendEntries[k], act(Plot_mode_print, k));
    for (int k = 0; k < 6; ++k) on.activate(paperEntries[k], act(Plot_paper, k + 1));
    on.value_changed(square, act(Plot_SQUARE));
    on.value_changed(join, act(Plot_miterjoin));
    on.value_changed(landscape, act(Plot_rotate));
    // The text fields have no callback here; their contents are read when Apply starts the print.
    on.activate(apply, act(Plot_start_print));
    on.activate(close, act(Plot_printexit));
    // Ties the cleanup to the top widget, so the dialog state and the view are reset however the
    // form gets destroyed.
    on.destroy(top, ctx, act(Plot_Print_destroy));
    return top;
}

Widget create_drawing_print() {
    _Ux_create_drawing_print();
    Widget top = _Uxbuild_drawing_print();
    // The 6 must equal PRINT_DIALOG in the dialog and output code, or their view() finds nothing.
    // The view is allocated here and deleted in Plot_Print_destroy.
    set_plot_form_view(6, new MotifPlotFormView(top, 15));
    return top;
}
