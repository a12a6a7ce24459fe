// The read-files window: the first window of an interactive run.
#include <hdf/mfhdf.h>

#include "hdf/hdf.h"

#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/forms.h"

#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

char dirName[340] = "";
char dirUser[340] = "";
char fileName[340] = "";
char fileFilter[340] = "";
char HDFFileName[340] = "";

namespace {

struct HDF_read_filesContextRec {
    Widget UxHDF_read_files;
    Widget Uxlabel180;
    Widget Uxtext111;
};
HDF_read_filesContextRec *UxHDF_read_filesContext = nullptr;

void Zelmar_destroyreadwindowHDF(Widget, XtPointer, XtPointer) { gryvane::forget_slot(SLOT_READ_FILES); }

Widget create_HDF_read_files() {
    using namespace gryvane;
    auto *ctx = (HDF_read_filesContextRec *)XtMalloc(sizeof(HDF_read_filesContextRec));
    UxHDF_read_filesContext = ctx;
    ctx->UxHDF_read_files = create_form_top("HDF_read_files", xmBulletinBoardWidgetClass, 104, 121,
                                            469, 698, (XtPointer)ctx);
    ctx->Uxlabel180 = XtVaCreateManagedWidget(
        "label180", xmLabelWidgetClass, ctx->UxHDF_read_files, XmNx, form_x(9), XmNy, form_y(9),
        XmNwidth, form_width(120), XmNheight, form_height(14),
        XtVaTypedArg, XmNlabelString, XmRString, "Directory", 10, nullptr);
    UxPutContext(ctx->Uxlabel180, (XtPointer)ctx);
    ctx->Uxtext111 = XtVaCreateManagedWidget(
        "text111", xmTextWidgetClass, ctx->UxHDF_read_files, XmNx, form_x(11), XmNy, form_y(29),
        XmNwidth, form_width(429), XmNheight, form_height(25), XmNeditMode, XmMULTI_LINE_EDIT,
        XmNrows, 1, XmNmarginHeight, WIDGET_MARGIN, XmNmarginWidth, WIDGET_MARGIN,
        XmNvalue, dirName, nullptr);
    UxPutContext(ctx->Uxtext111, (XtPointer)ctx);
    XtAddCallback(ctx->UxHDF_read_files, XmNdestroyCallback, UxFreeClientDataCB, (XtPointer)ctx);
    XtAddCallback(ctx->UxHDF_read_files, XmNdestroyCallback, Zelmar_destroyreadwindowHDF, nullptr);
    return ctx->UxHDF_read_files;
}

}  // namespace

namespace {

// The least of opening the named file: every HDF file closed, the file tested and its
// content list built (which, with "-LIST", prints it and ends the run).
void open_named_file() {
    if (std::strlen(fileName) < 2) return;
    char path[sizeof HDFFileName];
    int n = fileName[0] == '/' ? std::snprintf(path, sizeof path, "%s", fileName)
                               : std::snprintf(path, sizeof path, "%s%s", dirName, fileName);
    if (n < 0 || n >= (int)sizeof path) {
        hdf_message("File name too long!!");
        return;
    }
    SDEND_ALL();
    std::memcpy(HDFFileName, path, sizeof HDFFileName);
    if (!Hishdf(path) || !HDFinfo(path)) clear_HDFinfo();
}

}  // namespace

// Shows the window on the browser's directory and opens the file named by fileName.
int HDF_read_files_create() {
    Widget form = gryvane::show_slot(SLOT_READ_FILES, create_HDF_read_files);
    if (!form) return -1;
    if (UxHDF_read_filesContext) XmTextSetString(UxHDF_read_filesContext->Uxtext111, dirName);
    open_named_file();
    return 0;
}
