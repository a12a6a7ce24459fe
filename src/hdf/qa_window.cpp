// QA-bit window "HDF_quality_bits": the distribution of the QA fields of the image shown,
// over the whole image or over a box drawn with the pointer.
#include "hdf/hdf.h"

#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>

#include <cstring>
#include <string>
#include <utility>
#include "app/display_records.h"

// Builds a Motif window with a read-only text and three buttons, and fills the text with the
// distribution of quality flags in the displayed image. Quality_bits_stas shows the window through
// its slot, with create_HDF_quality_bits as the builder. The two apply buttons choose a box, and
// values_quality_print turns it into text and hands it to show_quality_text. The handlers reach
// the widgets through g_live, which is set while the window is built and cleared by the destroy
// callback, so each of them tests it before use.
struct HDF_quality_bitsContextRec {
    Widget UxHDF_quality_bits;
    Widget UxpushButton25;
    Widget UxpushButton24;
    Widget UxpushButton30;
    Widget UxscrolledWindow8;
    Widget UxscrolledText6;
};
HDF_quality_bitsContextRec *UxHDF_quality_bitsContext = nullptr;

namespace {

// Holds the same record as UxHDF_quality_bitsContext. Null means that the window is not built or
// was destroyed.
HDF_quality_bitsContextRec *g_live = nullptr;

using gryvane::act;
using gryvane::UNPLACED;

const gryvane::ContextBinder on(
    gryvane::context_slot<HDF_quality_bitsContextRec, &UxHDF_quality_bitsContext>());

// The record outlives a mere closing of the window, so the slot flag is tested as well.
bool shown() { return g_live && Drawing_window[SLOT_QA_STATS].shown; }

// The context went with the earlier destroy callback.
void quality_bits_destroyed() { HDF_destroysqualitybits(); }

// The label comes after the button is placed, so that the button takes the label's size.
Widget push_button(HDF_quality_bitsContextRec *ctx, const char *name, const char *label,
                   Widget parent, int width, void (*pressed)(),
                   const gryvane::Resources &attachments) {
    Widget w = gryvane::create_push_button(name, parent, UNPLACED, UNPLACED, width, 24, nullptr,
                                           attachments);
    // The typed argument lets the toolkit convert the colour name; 6 is the size of "black" with
    // its terminating zero.
    XtVaSetValues(w, XtVaTypedArg, XmNforeground, XmRString, "black", 6, nullptr);
    hdf_setlabel(w, label);
    UxPutContext(w, (XtPointer)ctx);
    on.activate(w, act(pressed));
    return w;
}

Widget create_HDF_quality_bits() {
    auto *ctx = gryvane::new_context_record<HDF_quality_bitsContextRec>();
    // Set before the first widget is made, so that code run during the building already finds the
    // record.
    UxHDF_quality_bitsContext = g_live = ctx;
    Widget top = ctx->UxHDF_quality_bits = gryvane::create_form_top(
        "HDF_quality_bits", xmFormWidgetClass, 126, 266, 400, 400, (XtPointer)ctx);
    // The widgets are made from the bottom up: the apply buttons are attached to Close and the
    // text to an apply button, and an attachment needs a widget that exists.
    ctx->UxpushButton25 = push_button(ctx, "pushButton25", "Close", top, UNPLACED,
                                      HDF_qualityexit,
                                      {{XmNleftAttachment, XmATTACH_FORM},
                                       {XmNrightAttachment, XmATTACH_FORM},
                                       {XmNbottomAttachment, XmATTACH_FORM}});
    ctx->UxpushButton24 = push_button(ctx, "pushButton24", "Apply (All image)", top, 205,
                                      HDF_apply_quality,
                                      {{XmNleftAttachment, XmATTACH_FORM},
                                       {XmNbottomAttachment, XmATTACH_WIDGET},
                                       {XmNbottomWidget, ctx->UxpushButton25},
                                       {XmNbottomOffset, 2}});
    ctx->UxpushButton30 = push_button(ctx, "pushButton30", "Select area & Apply", top, 277,
                                      HDF_qualityb_stretcharea,
                                      {{XmNleftAttachment, XmATTACH_WIDGET},
                                       {XmNleftWidget, ctx->UxpushButton24},
                                       {XmNrightAttachment, XmATTACH_FORM},
                                       {XmNbottomAttachment, XmATTACH_WIDGET},
                                       {XmNbottomWidget, ctx->UxpushButton25},
                                       {XmNbottomOffset, 2}});
    ctx->UxscrolledText6 = gryvane::create_scrolled_text(
        "scrolledWindow8", "scrolledText6", top, UNPLACED, UNPLACED, UNPLACED, UNPLACED, 702, 330,
        {{XmNshadowThickness, 0}, {XmNtopAttachment, XmATTACH_FORM},
         {XmNleftAttachment, XmATTACH_FORM}, {XmNrightAttachment, XmATTACH_FORM},
         {XmNbottomAttachment, XmATTACH_WIDGET}, {XmNbottomWidget, ctx->UxpushButton24}},
        {{XmNscrollHorizontal, True}, {XmNscrollVertical, True}});
    // The scrolled window is the parent of the text widget, so it is taken from there.
    ctx->UxscrolledWindow8 = XtParent(ctx->UxscrolledText6);
    UxPutContext(ctx->UxscrolledWindow8, (XtPointer)ctx);
    UxPutContext(ctx->UxscrolledText6, (XtPointer)ctx);
    on.destroy(top, ctx, act(quality_bits_destroyed));
    return top;
}

void first_show(Widget) {
    XtVaSetValues(g_live->UxscrolledText6, XmNeditable, False, XmNwordWrap, True, XmNeditMode,
                  XmMULTI_LINE_EDIT, XmNautoShowCursorPosition, True, nullptr);
}

}  // namespace

void gryvane::show_quality_text(const std::string &text) {
    // Motif copies the string, so a temporary may be passed. Without a window the text is dropped.
    if (g_live) XmTextSetString(g_live->UxscrolledText6, const_cast<char *>(text.c_str()));
}

void values_quality_print(int x, int y, int width, int height) {
    // Without a dictionary the text already in the window stays.
    if (!IMAGE_QUALITY_CONTROL) return;
    gryvane::show_quality_text(gryvane::quality_distribution_text(x, y, width, height));
}

void Quality_bits_stas() { gryvane::show_slot(SLOT_QA_STATS, create_HDF_quality_bits, first_show); }

void HDF_apply_quality() {
    if (!g_live) return;
    set_red_button(g_live->UxpushButton24, 7, 1);
    // For an unmagnified image the box is the whole image. In a zoom box the size is the plain
    // difference of the edges, so the edge at zoomX1 is not counted: 10 to 14 gives 4 columns.
    if (IMAGE.magnified == 0)
        values_quality_print(0, 0, IMAGE.width, IMAGE.height);
    else  // a magnified zoom box: the box itself
        values_quality_print(IMAGE.zoomX0, IMAGE.zoomY0, IMAGE.zoomX1 - IMAGE.zoomX0,
                             IMAGE.zoomY1 - IMAGE.zoomY0);
    set_red_button(g_live->UxpushButton24, 7, 0);
}

void HDF_qualityb_stretcharea() {
    if (!g_live) return;
    Window window = Window(SCREEN.window);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ze_get_box(&window, &x0, &y0, &x1, &y1);
    // The box may be drawn in any direction; after the swaps the first corner is the upper left
    // one, which the size computation needs.
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    set_red_button(g_live->UxpushButton30, 8, 1);
    // Both corners belong to the box, hence the added one: columns 10 to 14 are 5 columns.
    values_quality_print(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    set_red_button(g_live->UxpushButton30, 8, 0);
}

void clear_qualitybits() {
    if (shown()) XmTextSetString(g_live->UxscrolledText6, const_cast<char *>(""));
}

void HDF_qualityexit() {
    if (shown()) gryvane::close_slot(SLOT_QA_STATS);
}

void HDF_destroysqualitybits() {
    // The pointers are cleared before the slot is forgotten, so a later call to a handler finds no
    // window instead of a destroyed widget.
    g_live = nullptr;
    UxHDF_quality_bitsContext = nullptr;
    gryvane::forget_slot(SLOT_QA_STATS);
}
