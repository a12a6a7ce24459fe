// QA-bit window "HDF_quality_bits": the distribution of the QA fields of the image shown,
// over the whole image or over a box drawn with the pointer.
#include "hdf/hdf.h"

#include "app/display.h"
#include "app/forms.h"
#include "imageview/image_window.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>

#include <cstring>
#include <string>
#include <utility>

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

HDF_quality_bitsContextRec *g_live = nullptr;

using gryvane::form_height;
using gryvane::form_width;

bool shown() { return g_live && Drawing_window[SLOT_QA_STATS].shown; }

template <void (*Routine)()>
void callback(Widget w, XtPointer client, XtPointer call) {
    gryvane::form_callback<HDF_quality_bitsContextRec, &UxHDF_quality_bitsContext, Routine>(
        w, client, call);
}

// The context went with the earlier destroy callback.
void destroyCB_HDF_quality_bits(Widget, XtPointer, XtPointer) { HDF_destroysqualitybits(); }

Widget push_button(const char *name, const char *label, Widget parent, Arg *args, Cardinal n) {
    Widget w = XtCreateManagedWidget(name, xmPushButtonWidgetClass, parent, args, n);
    XtVaSetValues(w, XtVaTypedArg, XmNforeground, XmRString, "black", 6, XtVaTypedArg,
                  XmNlabelString, XmRString, label, int(strlen(label) + 1), nullptr);
    return w;
}

Widget _Uxbuild_HDF_quality_bits() {
    HDF_quality_bitsContextRec *ctx = UxHDF_quality_bitsContext;
    Widget top = ctx->UxHDF_quality_bits = gryvane::create_form_top(
        "HDF_quality_bits", xmFormWidgetClass, 126, 266, 400, 400, (XtPointer)ctx);
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNheight, form_height(24)), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
    ctx->UxpushButton25 = push_button("pushButton25", "Close", top, args, n);
    UxPutContext(ctx->UxpushButton25, (XtPointer)ctx);

    n = 0;
    XtSetArg(args[n], XmNwidth, form_width(205)), ++n;
    XtSetArg(args[n], XmNheight, form_height(24)), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNbottomWidget, ctx->UxpushButton25), ++n;
    XtSetArg(args[n], XmNbottomOffset, 2), ++n;
    ctx->UxpushButton24 = push_button("pushButton24", "Apply (All image)", top, args, n);
    UxPutContext(ctx->UxpushButton24, (XtPointer)ctx);

    n = 0;
    XtSetArg(args[n], XmNwidth, form_width(277)), ++n;
    XtSetArg(args[n], XmNheight, form_height(24)), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNleftWidget, ctx->UxpushButton24), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNbottomWidget, ctx->UxpushButton25), ++n;
    XtSetArg(args[n], XmNbottomOffset, 2), ++n;
    ctx->UxpushButton30 = push_button("pushButton30", "Select area & Apply", top, args, n);
    UxPutContext(ctx->UxpushButton30, (XtPointer)ctx);

    ctx->UxscrolledWindow8 = XtVaCreateManagedWidget(
        "scrolledWindow8", xmScrolledWindowWidgetClass, top, XmNscrollingPolicy,
        XmAPPLICATION_DEFINED, XmNvisualPolicy, XmVARIABLE, XmNscrollBarDisplayPolicy, XmSTATIC,
        XmNshadowThickness, 0, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
        XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
        ctx->UxpushButton24, nullptr);
    UxPutContext(ctx->UxscrolledWindow8, (XtPointer)ctx);
    ctx->UxscrolledText6 = XtVaCreateManagedWidget(
        "scrolledText6", xmTextWidgetClass, ctx->UxscrolledWindow8, XmNwidth, form_width(702),
        XmNheight, form_height(330), XmNeditMode, XmMULTI_LINE_EDIT, XmNscrollHorizontal, True,
        XmNscrollVertical, True, nullptr);
    UxPutContext(ctx->UxscrolledText6, (XtPointer)ctx);

    XtAddCallback(top, XmNdestroyCallback, UxFreeClientDataCB, (XtPointer)ctx);
    XtAddCallback(top, XmNdestroyCallback, destroyCB_HDF_quality_bits, (XtPointer)ctx);
    XtAddCallback(ctx->UxpushButton25, XmNactivateCallback, callback<HDF_qualityexit>, ctx);
    XtAddCallback(ctx->UxpushButton24, XmNactivateCallback, callback<HDF_apply_quality>, ctx);
    XtAddCallback(ctx->UxpushButton30, XmNactivateCallback,
                  callback<HDF_qualityb_stretcharea>, ctx);
    return top;
}

Widget _Ux_create_HDF_quality_bits() {
    auto *ctx = (HDF_quality_bitsContextRec *)XtMalloc(sizeof(HDF_quality_bitsContextRec));
    *ctx = HDF_quality_bitsContextRec{};
    UxHDF_quality_bitsContext = ctx;
    g_live = ctx;
    return _Uxbuild_HDF_quality_bits();
}

Widget create_HDF_quality_bits() { return _Ux_create_HDF_quality_bits(); }

void first_show(Widget) {
    XtVaSetValues(g_live->UxscrolledText6, XmNeditable, False, XmNwordWrap, True, XmNeditMode,
                  XmMULTI_LINE_EDIT, XmNautoShowCursorPosition, True, nullptr);
}

}  // namespace

void gryvane::show_quality_text(const std::string &text) {
    if (g_live) XmTextSetString(g_live->UxscrolledText6, const_cast<char *>(text.c_str()));
}

void Quality_bits_stas() { gryvane::show_slot(SLOT_QA_STATS, create_HDF_quality_bits, first_show); }

void HDF_apply_quality() {
    if (!g_live) return;
    set_red_button(g_live->UxpushButton24, 7, 1);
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
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    set_red_button(g_live->UxpushButton30, 8, 1);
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
    g_live = nullptr;
    UxHDF_quality_bitsContext = nullptr;
    gryvane::forget_slot(SLOT_QA_STATS);
}
