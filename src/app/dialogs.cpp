// The message and quit dialogs, and the Close action of the image windows.
#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "app/hook.h"
#include "app/hooks.h"

#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>
#include <string>

namespace {

// Widgets of the message dialog. After creation only Uxlabel153 is used again, when hdf_message
// writes its text into it.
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

// Built from the address of the context pointer rather than its value, so it can be set up while
// that pointer is still null.
const gryvane::ContextBinder message_on(
    gryvane::context_slot<HDF_messageContextRec, &UxHDF_messageContext>());
const gryvane::ContextBinder quit_on(
    gryvane::context_slot<HDF_quitContextRec, &UxHDF_quitContext>());

// A push button in black with the form's record attached.
Widget button(XtPointer ctx, const char *name, Widget parent, const char *label, int x, int y,
              int width, int height) {
    Widget w = gryvane::create_push_button(name, parent, x, y, width, height, label,
                                           {gryvane::colour(XmNforeground, "black")});
    UxPutContext(w, ctx);
    return w;
}

// A label with the form's record attached.
Widget label(XtPointer ctx, const char *name, Widget parent, const char *text, int x, int y,
             int width, int height, const gryvane::Resources &more) {
    Widget w = gryvane::create_label(name, parent, x, y, width, height, text, more);
    UxPutContext(w, ctx);
    return w;
}

// Builder passed to show_slot, so it runs without arguments and returns the top widget. The record
// must exist before the widgets, because each of them gets it attached.
Widget create_HDF_message() {
    using namespace gryvane;
    auto *ctx = new_context_record<HDF_messageContextRec>();
    UxHDF_messageContext = ctx;
    Widget top = ctx->UxHDF_message = create_form_top(
        "HDF_message", xmBulletinBoardWidgetClass, 576, 118, 438, 111, (XtPointer)ctx);
    // Placeholder of 112 characters, WARNING plus 105 dots, which hdf_message replaces once the
    // dialog is shown.
    std::string warning = "WARNING" + std::string(105, '.');
    ctx->Uxlabel153 = label(ctx, "label153", top, warning.c_str(), 10, 40, 420, 40,
                            {{XmNalignment, XmALIGNMENT_BEGINNING}, colour(XmNforeground, "Red")});
    ctx->UxpushButton96 = button(ctx, "pushButton96", top, "Close", 26, 80, 380, 25);
    ctx->Uxlabel154 = label(ctx, "label154", top, "Don't worry, be happy !...", 20, 0, 400, 20,
                            {colour(XmNforeground, "black")});
    message_on.activate(ctx->UxpushButton96, act(HDF_messok));
    message_on.destroy(top, ctx, act(HDF_messdestroy));
    return top;
}

// Builder of the quit dialog. Cancel only closes the slot, while Confirm quit goes on to
// HDF_exitquit.
Widget create_HDF_quit() {
    using namespace gryvane;
    auto *ctx = new_context_record<HDF_quitContextRec>();
    UxHDF_quitContext = ctx;
    Widget top = ctx->UxHDF_quit = create_form_top("HDF_quit", xmBulletinBoardWidgetClass, 278, 43,
                                                   172, 104, (XtPointer)ctx);
    ctx->UxpushButton53 = button(ctx, "pushButton53", top, "Cancel", 6, 59, 154, 40);
    ctx->UxpushButton81 = button(ctx, "pushButton81", top, "Confirm quit", 10, 10, 154, 40);
    quit_on.activate(ctx->UxpushButton53, act(HDF_quitok));
    quit_on.activate(ctx->UxpushButton81, act(HDF_quitquit));
    quit_on.destroy(top, ctx, act(HDF_quitdestroy));
    return top;
}

}  // namespace

void hdf_message(const char *message) {
    // Without a display (a batch run, or before the toolkit starts) the message goes to
    // standard output.
    if (NODISPLAY || !UxTopLevel) {
        // The fixed format keeps a percent sign in the message from being read as a conversion; a
        // null message prints an empty line.
        printf("%s\n", message ? message : "");
        return;
    }
    // Showing comes first, because the label to be written belongs to a record that
    // create_HDF_message makes.
    gryvane::show_slot(SLOT_MESSAGE, create_HDF_message);
    auto *ctx = static_cast<HDF_messageContextRec *>(gryvane::slot_record(SLOT_MESSAGE));
    // With no record in the slot there is no label to write to, so the text is dropped.
    if (ctx) hdf_setlabel(ctx->Uxlabel153, message);
}

void HDF_messok() { gryvane::close_slot(SLOT_MESSAGE); }
// Runs from the destroy callback of the top widget, so the slot does not go on referring to a
// dialog that is gone.
void HDF_messdestroy() { gryvane::forget_slot(SLOT_MESSAGE); }

// Only asks for confirmation; the program's exit path starts in HDF_quitquit.
void Zel_readexitHDF() { gryvane::show_slot(SLOT_QUIT, create_HDF_quit); }
void HDF_quitok() { gryvane::close_slot(SLOT_QUIT); }
void HDF_quitquit() { HDF_exitquit(); }
void HDF_quitdestroy() { gryvane::forget_slot(SLOT_QUIT); }

// While the read-files window is shown, closing an image is left to the hook. Otherwise the close
// request turns into the quit question.
void Exit_drawingClose(Widget widget) {
    if (Drawing_window[SLOT_READ_FILES].shown) gryvane::call_hook(gryvane::APP_HOOKS.close_image_window, widget);
    else Zel_readexitHDF();
}

// Makes the same choice as Exit_drawingClose but calls the MODIS hook.
void Exit_drawingCloseM(Widget widget) {
    if (Drawing_window[SLOT_READ_FILES].shown) gryvane::call_hook(gryvane::APP_HOOKS.close_modis_window, widget);
    else Zel_readexitHDF();
}
