// Generated form of the read-files window: widgets, their designed geometry and callbacks.
#include "hdf/readfiles_form.h"

#include "hdf/hdf.h"

#include "app/app.h"
#include "app/forms.h"
#include "app/updater.h"
#include "content/content.h"
#include "workspace/workspace.h"

#include <Xm/BulletinB.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>

HDF_read_filesContextRec *UxHDF_read_filesContext = nullptr;


namespace {

HDF_read_filesContextRec *g_live = nullptr;

using gryvane::form_height;
using gryvane::form_width;
using gryvane::form_x;
using gryvane::form_y;

// Makes the widget's context current for the length of one callback.
class CurrentContext {
  public:
    explicit CurrentContext(Widget w) : saved_(UxHDF_read_filesContext) {
        UxHDF_read_filesContext = (HDF_read_filesContextRec *)UxGetContext(w);
    }
    ~CurrentContext() { UxHDF_read_filesContext = saved_; }
    HDF_read_filesContextRec *get() const { return UxHDF_read_filesContext; }

  private:
    HDF_read_filesContextRec *saved_;
};

Widget add(HDF_read_filesContextRec *ctx, Widget w) {
    UxPutContext(w, (XtPointer)ctx);
    return w;
}

Widget label(HDF_read_filesContextRec *ctx, const char *name, Widget parent, const char *text,
             int x, int y, int w, int h) {
    return add(ctx, XtVaCreateManagedWidget(
                        name, xmLabelWidgetClass, parent, XmNx, form_x(x), XmNy, form_y(y), XmNwidth,
                        form_width(w), XmNheight, form_height(h), XmNalignment, XmALIGNMENT_BEGINNING,
                        XtVaTypedArg, XmNforeground, XmRString, "black", 6, XtVaTypedArg,
                        XmNlabelString, XmRString, text, (int)strlen(text) + 1, nullptr));
}

Widget button(HDF_read_filesContextRec *ctx, const char *name, Widget parent, const char *text,
              int x, int y, int w, int h) {
    return add(ctx, XtVaCreateManagedWidget(
                        name, xmPushButtonWidgetClass, parent, XmNx, form_x(x), XmNy, form_y(y),
                        XmNwidth, form_width(w), XmNheight, form_height(h), XtVaTypedArg,
                        XmNforeground, XmRString, "black", 6, XtVaTypedArg, XmNlabelString,
                        XmRString, text, (int)strlen(text) + 1, nullptr));
}

// One-row text field in multi-line mode (Return inserts a newline the handler acts on).
Widget field(HDF_read_filesContextRec *ctx, const char *name, Widget parent, int x, int y, int w,
             int h, bool multiLine) {
    return add(ctx, XtVaCreateManagedWidget(
                        name, xmTextWidgetClass, parent, XmNx, form_x(x), XmNy, form_y(y), XmNwidth,
                        form_width(w), XmNheight, form_height(h), XmNeditMode,
                        multiLine ? XmMULTI_LINE_EDIT : XmSINGLE_LINE_EDIT, XmNrows, 1,
                        XmNmarginHeight, WIDGET_MARGIN, XmNmarginWidth, WIDGET_MARGIN, XmNborderWidth,
                        1, XtVaTypedArg, XmNborderColor, XmRString, "red", 4, XmNvalue, "", nullptr));
}

Widget scrolled_window(HDF_read_filesContextRec *ctx, const char *name, Widget parent, int x,
                       int y, int w, int h) {
    return add(ctx, XtVaCreateManagedWidget(
                        name, xmScrolledWindowWidgetClass, parent, XmNx, form_x(x), XmNy, form_y(y),
                        XmNwidth, form_width(w), XmNheight, form_height(h), XmNscrollingPolicy,
                        XmAPPLICATION_DEFINED, XmNvisualPolicy, XmVARIABLE,
                        XmNscrollBarDisplayPolicy, XmSTATIC, XmNshadowThickness, 0,
                        XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                        XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                        nullptr));
}

Widget list(HDF_read_filesContextRec *ctx, const char *name, Widget parent, int w, int h) {
    return add(ctx, XtVaCreateManagedWidget(name, xmListWidgetClass, parent, XmNwidth, form_width(w),
                                            XmNheight, form_height(h), XmNselectionPolicy,
                                            XmBROWSE_SELECT, XmNlistSizePolicy, XmCONSTANT,
                                            XmNscrollBarDisplayPolicy, XmSTATIC, nullptr));
}

// ---- callbacks: make the context current, call the routine, restore

void valueChangedCB_text111(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    if (auto *x = c.get()) Zel_analtext_dir2C(x->UxscrolledList10, x->UxscrolledList3, x->Uxtext111);
}

void activateCB_pushButton133(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    if (auto *x = c.get()) Zel_readgethome2C(x->UxscrolledList10, x->UxscrolledList3, x->Uxtext111);
}

void activateCB_pushButton134(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    if (auto *x = c.get()) Zel_readselect2C(x->UxscrolledList10, x->UxscrolledList3, x->Uxtext111);
}

void activateCB_pushButton135(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    if (auto *x = c.get()) Zel_readback2C(x->UxscrolledList10, x->UxscrolledList3, x->Uxtext111);
}

void activateCB_pushButton136(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    if (auto *x = c.get())
        Zel_readgetcurrent2C(x->UxscrolledList10, x->UxscrolledList3, x->Uxtext111);
}

void valueChangedCB_text112(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    if (auto *x = c.get())
        Zel_analtext_fileHDF2C(x->Uxtext112, x->UxscrolledList10, x->Uxtext111, x->UxscrolledList11,
                               x->Uxtext117, x->UxscrolledList3);
}

void browseSelectionCB_directoryList(Widget w, XtPointer cd, XtPointer cb) {
    CurrentContext c(w);
    if (auto *x = c.get())
        Zel_getfilelistHDF2C(w, cd, cb, x->Uxtext111, x->Uxtext112, x->Uxtext117,
                             x->UxscrolledWindow23, x->UxscrolledWindow9, x->UxscrolledList10);
}

void valueChangedCB_text29(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    if (auto *x = c.get()) Plot_analtext_filestring2C(x->Uxtext29, x->UxscrolledList10, x->UxscrolledList3);
}

void exposeCB_drawingArea9(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    Small_map_Expose2(c.get());
}

void activateCB_pushButton137(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    Zel_readfileselectHDF(c.get());
}

void activateCB_pushButton138(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    Zel_readcloseHDF(c.get());
}

void activateCB_pushButton12(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    Zel_selectedimagetozelmar(c.get());
}

void activateCB_pushButton14(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    Zel_readexitHDF();
}

void browseSelectionCB_scrolledList11(Widget w, XtPointer cd, XtPointer cb) {
    CurrentContext c(w);
    Zel_getoptlisthdf(w, cd, cb);
}

void activateCB_pushButton67(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    Zel_UpdateGRYVANE();
}

// The context record went with the earlier destroy callback: the routine gets none.
void destroyCB_HDF_read_files(Widget, XtPointer, XtPointer) { Zelmar_destroyreadwindowHDF(nullptr); }

Widget _Uxbuild_HDF_read_files() {
    HDF_read_filesContextRec *ctx = UxHDF_read_filesContext;
    Widget top = ctx->UxHDF_read_files = gryvane::create_form_top(
        "HDF_read_files", xmBulletinBoardWidgetClass, 104, 121, 469, 698, (XtPointer)ctx);
    XtVaSetValues(top, XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
    Widget area = ctx->UxbulletinBoard61 = add(ctx, XtVaCreateManagedWidget(
        "bulletinBoard61", xmBulletinBoardWidgetClass, top, XmNx, form_x(10), XmNy, form_y(10),
        XmNwidth, form_width(450), XmNheight, form_height(460), XmNresizePolicy, XmRESIZE_NONE,
        XmNmarginWidth, 0, XmNmarginHeight, 0, XmNborderWidth, 1, XtVaTypedArg, XmNborderColor,
        XmRString, "green", 6, nullptr));
    ctx->Uxlabel180 = label(ctx, "label180", area, "Directory", 9, 9, 120, 14);
    ctx->Uxtext111 = field(ctx, "text111", area, 11, 29, 429, 25, true);
    ctx->UxpushButton133 = button(ctx, "pushButton133", area, "$home", 229, 58, 100, 25);
    ctx->UxpushButton134 = button(ctx, "pushButton134", area, "Selection", 9, 58, 100, 25);
    ctx->UxpushButton135 = button(ctx, "pushButton135", area, "../", 119, 58, 100, 25);
    ctx->UxpushButton136 = button(ctx, "pushButton136", area, "$cwd", 339, 58, 100, 25);
    ctx->Uxlabel181 = label(ctx, "label181", area, "Directory content", 10, 83, 229, 16);
    ctx->Uxtext112 = field(ctx, "text112", area, 13, 381, 427, 25, true);
    ctx->Uxlabel182 = label(ctx, "label182", area, "File", 10, 359, 123, 14);
    ctx->Uxform1 = add(ctx, XtVaCreateManagedWidget(
        "form1", xmFormWidgetClass, area, XmNx, form_x(13), XmNy, form_y(104), XmNwidth,
        form_width(431), XmNheight, form_height(253), XmNresizePolicy, XmRESIZE_NONE, nullptr));
    ctx->UxscrolledWindow23 = scrolled_window(ctx, "scrolledWindow23", ctx->Uxform1, 0, 0, 431, 253);
    ctx->UxscrolledList10 = list(ctx, "scrolledList10", ctx->UxscrolledWindow23, 397, 109);
    ctx->UxscrolledWindow9 = scrolled_window(ctx, "scrolledWindow9", ctx->Uxform1, 0, 8, 431, 253);
    ctx->UxscrolledList3 = list(ctx, "scrolledList3", ctx->UxscrolledWindow9, 397, 109);
    ctx->Uxtext29 = field(ctx, "text29", area, 12, 427, 431, 25, true);
    ctx->Uxlabel33 = label(ctx, "label33", area, "File name filter (*text*)", 11, 410, 237, 14);
    ctx->UxdrawingArea9 = add(ctx, XtVaCreateManagedWidget(
        "drawingArea9", xmDrawingAreaWidgetClass, area, XmNx, form_x(347), XmNy, form_y(357),
        XmNwidth, form_width(100), XmNheight, form_height(100), XmNresizePolicy, XmRESIZE_NONE,
        XmNmarginWidth, 0, XmNmarginHeight, 0, XmNborderWidth, 1, XtVaTypedArg, XmNborderColor,
        XmRString, "green", 6, nullptr));
    ctx->UxpushButton137 =
        button(ctx, "pushButton137", top, "Show the selected raster image", 9, 641, 225, 24);
    ctx->UxpushButton138 = button(ctx, "pushButton138", top, "Close", 152, 668, 140, 24);
    ctx->Uxtext117 = field(ctx, "text117", top, 8, 608, 448, 25, false);
    ctx->Uxlabel188 = label(ctx, "label188", top, "HDF (raster image) content", 10, 479, 279, 16);
    ctx->Uxlabel1 = label(ctx, "label1", top, "Raster image selection", 8, 589, 417, 14);
    ctx->UxpushButton12 = button(ctx, "pushButton12", top, "Send image to Dravost", 242, 641, 219, 24);
    ctx->UxpushButton14 = button(ctx, "pushButton14", top, "Exit", 293, 668, 168, 24);
    ctx->Uxform2 = add(ctx, XtVaCreateManagedWidget(
        "form2", xmFormWidgetClass, top, XmNx, form_x(0), XmNy, form_y(496), XmNwidth,
        form_width(450), XmNheight, form_height(108), XmNresizePolicy, XmRESIZE_NONE, nullptr));
    ctx->UxscrolledWindow24 = scrolled_window(ctx, "scrolledWindow24", ctx->Uxform2, 0, 0, 450, 108);
    ctx->UxscrolledList11 = list(ctx, "scrolledList11", ctx->UxscrolledWindow24, 422, 43);
    ctx->Uxform5 = add(ctx, XtVaCreateManagedWidget(
        "form5", xmFormWidgetClass, top, XmNx, form_x(0), XmNy, form_y(480), XmNwidth,
        form_width(450), XmNheight, form_height(180), XmNresizePolicy, XmRESIZE_NONE, nullptr));
    ctx->UxscrolledWindow4 = add(ctx, XtVaCreateManagedWidget(
        "scrolledWindow4", xmScrolledWindowWidgetClass, ctx->Uxform5, XmNscrollingPolicy,
        XmAPPLICATION_DEFINED, XmNvisualPolicy, XmVARIABLE, XmNscrollBarDisplayPolicy, XmSTATIC,
        XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
        XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr));
    ctx->UxscrolledText4 = add(ctx, XtVaCreateManagedWidget(
        "scrolledText4", xmTextWidgetClass, ctx->UxscrolledWindow4, XmNwidth, form_width(430),
        XmNheight, form_height(83), XmNeditMode, XmMULTI_LINE_EDIT, XmNscrollHorizontal, True,
        XmNscrollVertical, True, nullptr));
    ctx->UxpushButton67 = button(ctx, "pushButton67", top, "Update Gryvane", 9, 668, 140, 24);

    XtAddCallback(top, XmNdestroyCallback, UxFreeClientDataCB, (XtPointer)ctx);
    XtAddCallback(top, XmNdestroyCallback, destroyCB_HDF_read_files, (XtPointer)ctx);
    XtAddCallback(ctx->Uxtext111, XmNvalueChangedCallback, valueChangedCB_text111, ctx);
    XtAddCallback(ctx->UxpushButton133, XmNactivateCallback, activateCB_pushButton133, ctx);
    XtAddCallback(ctx->UxpushButton134, XmNactivateCallback, activateCB_pushButton134, ctx);
    XtAddCallback(ctx->UxpushButton135, XmNactivateCallback, activateCB_pushButton135, ctx);
    XtAddCallback(ctx->UxpushButton136, XmNactivateCallback, activateCB_pushButton136, ctx);
    XtAddCallback(ctx->Uxtext112, XmNvalueChangedCallback, valueChangedCB_text112, ctx);
    XtAddCallback(ctx->UxscrolledList10, XmNbrowseSelectionCallback, browseSelectionCB_directoryList, ctx);
    XtAddCallback(ctx->UxscrolledList3, XmNbrowseSelectionCallback, browseSelectionCB_directoryList, ctx);
    XtAddCallback(ctx->Uxtext29, XmNvalueChangedCallback, valueChangedCB_text29, ctx);
    XtAddCallback(ctx->UxdrawingArea9, XmNexposeCallback, exposeCB_drawingArea9, ctx);
    XtAddCallback(ctx->UxpushButton137, XmNactivateCallback, activateCB_pushButton137, ctx);
    XtAddCallback(ctx->UxpushButton138, XmNactivateCallback, activateCB_pushButton138, ctx);
    XtAddCallback(ctx->UxpushButton12, XmNactivateCallback, activateCB_pushButton12, ctx);
    XtAddCallback(ctx->UxpushButton14, XmNactivateCallback, activateCB_pushButton14, ctx);
    XtAddCallback(ctx->UxscrolledList11, XmNbrowseSelectionCallback, browseSelectionCB_scrolledList11, ctx);
    XtAddCallback(ctx->UxpushButton67, XmNactivateCallback, activateCB_pushButton67, ctx);
    return top;
}

Widget _Ux_create_HDF_read_files() {
    auto *ctx = (HDF_read_filesContextRec *)XtMalloc(sizeof(HDF_read_filesContextRec));
    *ctx = HDF_read_filesContextRec{};
    UxHDF_read_filesContext = ctx;
    g_live = ctx;
    return _Uxbuild_HDF_read_files();
}

}  // namespace

Widget create_HDF_read_files() {
    HDF_read_filesContextRec *saved = UxHDF_read_filesContext;
    Widget top = _Ux_create_HDF_read_files();
    // The window's routines find this context through read_files_form(); callbacks set
    // the current one themselves.
    UxHDF_read_filesContext = saved ? saved : g_live;
    return top;
}

HDF_read_filesContextRec *read_files_form() { return g_live; }

void Zelmar_destroyreadwindowHDF(HDF_read_filesContextRec *) {
    g_live = nullptr;
    UxHDF_read_filesContext = nullptr;
    gryvane::forget_slot(SLOT_READ_FILES);
}
