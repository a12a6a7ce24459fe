// The message and quit dialogs, and the Close action of the image windows.
#include "app/app.h"
#include "app/forms.h"

#include "imageview/imageview.h"
#include "modis/modis.h"

#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>
#include <string>

namespace {

struct HDF_messageContextRec {
    Widget UxHDF_message;
    Widget Uxlabel153;
    Widget UxpushButton96;
    Widget Uxlabel154;
};
HDF_messageContextRec *UxHDF_messageContext = nullptr;

struct HDF_quitContextRec {
    Widget UxHDF_quit;
    Widget UxpushButton53;
    Widget UxpushButton81;
};
HDF_quitContextRec *UxHDF_quitContext = nullptr;

Widget create_push_button(const char *name, Widget parent, const char *label, int x, int y,
                          int width, int height) {
    using namespace gryvane;
    std::string l(label);
    return XtVaCreateManagedWidget(
        name, xmPushButtonWidgetClass, parent, XmNx, form_x(x), XmNy, form_y(y),
        XmNwidth, form_width(width), XmNheight, form_height(height),
        XtVaTypedArg, XmNforeground, XmRString, "black", 6,
        XtVaTypedArg, XmNlabelString, XmRString, l.c_str(), int(l.size() + 1), nullptr);
}

Widget create_HDF_message() {
    using namespace gryvane;
    auto *ctx = (HDF_messageContextRec *)XtMalloc(sizeof(HDF_messageContextRec));
    UxHDF_messageContext = ctx;
    ctx->UxHDF_message = create_form_top("HDF_message", xmBulletinBoardWidgetClass, 576, 118, 438,
                                         111, (XtPointer)ctx);
    std::string warning = "WARNING" + std::string(105, '.');
    ctx->Uxlabel153 = XtVaCreateManagedWidget(
        "label153", xmLabelWidgetClass, ctx->UxHDF_message, XmNx, form_x(10), XmNy, form_y(40),
        XmNwidth, form_width(420), XmNheight, form_height(40),
        XmNalignment, XmALIGNMENT_BEGINNING,
        XtVaTypedArg, XmNforeground, XmRString, "Red", 4,
        XtVaTypedArg, XmNlabelString, XmRString, warning.c_str(), int(warning.size() + 1), nullptr);
    UxPutContext(ctx->Uxlabel153, (XtPointer)ctx);
    ctx->UxpushButton96 = create_push_button("pushButton96", ctx->UxHDF_message, "Close", 26, 80, 380, 25);
    UxPutContext(ctx->UxpushButton96, (XtPointer)ctx);
    ctx->Uxlabel154 = XtVaCreateManagedWidget(
        "label154", xmLabelWidgetClass, ctx->UxHDF_message, XmNx, form_x(20), XmNy, form_y(0),
        XmNwidth, form_width(400), XmNheight, form_height(20),
        XtVaTypedArg, XmNforeground, XmRString, "black", 6,
        XtVaTypedArg, XmNlabelString, XmRString, "Don't worry, be happy !...", 27, nullptr);
    UxPutContext(ctx->Uxlabel154, (XtPointer)ctx);
    XtAddCallback(ctx->UxpushButton96, XmNactivateCallback,
                  form_callback<HDF_messageContextRec, &UxHDF_messageContext, HDF_messok>, (XtPointer)ctx);
    XtAddCallback(ctx->UxHDF_message, XmNdestroyCallback, UxFreeClientDataCB, (XtPointer)ctx);
    XtAddCallback(ctx->UxHDF_message, XmNdestroyCallback,
                  form_callback<HDF_messageContextRec, &UxHDF_messageContext, HDF_messdestroy>, nullptr);
    return ctx->UxHDF_message;
}

Widget create_HDF_quit() {
    using namespace gryvane;
    auto *ctx = (HDF_quitContextRec *)XtMalloc(sizeof(HDF_quitContextRec));
    UxHDF_quitContext = ctx;
    ctx->UxHDF_quit = create_form_top("HDF_quit", xmBulletinBoardWidgetClass, 278, 43, 172, 104,
                                      (XtPointer)ctx);
    ctx->UxpushButton53 = create_push_button("pushButton53", ctx->UxHDF_quit, "Cancel", 6, 59, 154, 40);
    UxPutContext(ctx->UxpushButton53, (XtPointer)ctx);
    ctx->UxpushButton81 = create_push_button("pushButton81", ctx->UxHDF_quit, "Confirm quit", 10, 10, 154, 40);
    UxPutContext(ctx->UxpushButton81, (XtPointer)ctx);
    XtAddCallback(ctx->UxpushButton53, XmNactivateCallback,
                  form_callback<HDF_quitContextRec, &UxHDF_quitContext, HDF_quitok>, (XtPointer)ctx);
    XtAddCallback(ctx->UxpushButton81, XmNactivateCallback,
                  form_callback<HDF_quitContextRec, &UxHDF_quitContext, HDF_quitquit>, (XtPointer)ctx);
    XtAddCallback(ctx->UxHDF_quit, XmNdestroyCallback, UxFreeClientDataCB, (XtPointer)ctx);
    XtAddCallback(ctx->UxHDF_quit, XmNdestroyCallback,
                  form_callback<HDF_quitContextRec, &UxHDF_quitContext, HDF_quitdestroy>, nullptr);
    return ctx->UxHDF_quit;
}

}  // namespace

void hdf_message(const char *message) {
    // Without a display (a batch run, or before the toolkit starts) the message goes to
    // standard output.
    if (NODISPLAY || !UxTopLevel) {
        printf("%s\n", message ? message : "");
        return;
    }
    gryvane::show_slot(SLOT_MESSAGE, create_HDF_message);
    HDF_messageContextRec *ctx = (HDF_messageContextRec *)UxGetContext(Drawing_window[SLOT_MESSAGE].widget);
    if (ctx) hdf_setlabel(ctx->Uxlabel153, message);
}

void HDF_messok() { gryvane::close_slot(SLOT_MESSAGE); }
void HDF_messdestroy() { gryvane::forget_slot(SLOT_MESSAGE); }

void Zel_readexitHDF() { gryvane::show_slot(SLOT_QUIT, create_HDF_quit); }
void HDF_quitok() { gryvane::close_slot(SLOT_QUIT); }
void HDF_quitquit() { HDF_exitquit(); }
void HDF_quitdestroy() { gryvane::forget_slot(SLOT_QUIT); }

void Exit_drawingClose(Widget widget) {
    if (Drawing_window[SLOT_READ_FILES].shown) close_drawing(widget);
    else Zel_readexitHDF();
}

void Exit_drawingCloseM(Widget widget) {
    if (Drawing_window[SLOT_READ_FILES].shown) close_drawingM(widget);
    else Zel_readexitHDF();
}
