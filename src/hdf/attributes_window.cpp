// The attribute window: the selected entry's and the file's attribute texts, read-only,
// with a search field and a Find button.
#include "hdf/hdf.h"
#include "hdf/readfiles_form.h"

#include "app/app.h"
#include "app/forms.h"
#include "content/content.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>

#include <cstdio>
#include <cstring>
#include <string>

HDF_attributesContextRec *UxHDF_attributesContext = nullptr;
Widget HDF_attributes_shell = nullptr;

namespace {

HDF_attributesContextRec *g_live = nullptr;

using gryvane::form_height;
using gryvane::form_width;
using gryvane::form_x;
using gryvane::form_y;

constexpr size_t kSearchCapacity = 1024;  // at most 1,023 characters are searched

class CurrentContext {
  public:
    explicit CurrentContext(Widget w) : saved_(UxHDF_attributesContext) {
        UxHDF_attributesContext = (HDF_attributesContextRec *)UxGetContext(w);
    }
    ~CurrentContext() { UxHDF_attributesContext = saved_; }

  private:
    HDF_attributesContextRec *saved_;
};

bool shown() { return g_live && Drawing_window[SLOT_ATTRIBUTES].shown; }

std::string field_text(Widget w) {
    char *t = XmTextGetString(w);
    std::string s(t ? t : "");
    XtFree(t);
    return s;
}

void activateCB_pushButton5(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    HDF_ancilexit();
}

void activateCB_pushButton45(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    HDF_helpfind();
}

void valueChangedCB_text61(Widget w, XtPointer, XtPointer) {
    CurrentContext c(w);
    hdf_attribubhelp();
}

// The context went with the earlier destroy callback.
void destroyCB_HDF_attributes(Widget, XtPointer, XtPointer) { HDF_ancildestroy(); }

Widget _Uxbuild_HDF_attributes() {
    HDF_attributesContextRec *ctx = UxHDF_attributesContext;
    Widget top = ctx->UxHDF_attributes = gryvane::create_form_top(
        "HDF_attributes", xmFormWidgetClass, 445, 63, 539, 320, (XtPointer)ctx);
    HDF_attributes_shell = XtParent(top);
    ctx->UxpushButton5 = XtVaCreateManagedWidget(
        "pushButton5", xmPushButtonWidgetClass, top, XmNheight, form_height(25), XtVaTypedArg,
        XmNforeground, XmRString, "black", 6, XtVaTypedArg, XmNlabelString, XmRString, "Close", 6,
        XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
        XmATTACH_FORM, nullptr);
    UxPutContext(ctx->UxpushButton5, (XtPointer)ctx);
    ctx->UxpushButton45 = XtVaCreateManagedWidget(
        "pushButton45", xmPushButtonWidgetClass, top, XmNwidth, form_width(83), XmNheight,
        form_height(25), XtVaTypedArg, XmNforeground, XmRString, "black", 6, XtVaTypedArg,
        XmNlabelString, XmRString, "Find", 5, XmNrightAttachment, XmATTACH_FORM,
        XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, ctx->UxpushButton5, nullptr);
    UxPutContext(ctx->UxpushButton45, (XtPointer)ctx);
    ctx->Uxtext61 = XtVaCreateManagedWidget(
        "text61", xmTextWidgetClass, top, XmNwidth, form_width(440), XmNheight, form_height(25),
        XmNeditMode, XmMULTI_LINE_EDIT, XmNrows, 1, XmNvalue, "", XmNmarginHeight, WIDGET_MARGIN,
        XmNmarginWidth, WIDGET_MARGIN, XtVaTypedArg, XmNborderColor, XmRString, "red", 4,
        XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget,
        ctx->UxpushButton45, XmNrightOffset, 2, XmNbottomAttachment, XmATTACH_WIDGET,
        XmNbottomWidget, ctx->UxpushButton5, nullptr);
    UxPutContext(ctx->Uxtext61, (XtPointer)ctx);
    ctx->UxscrolledWindow2 = XtVaCreateManagedWidget(
        "scrolledWindow2", xmScrolledWindowWidgetClass, top, XmNscrollingPolicy,
        XmAPPLICATION_DEFINED, XmNvisualPolicy, XmVARIABLE, XmNscrollBarDisplayPolicy, XmSTATIC,
        XmNshadowThickness, 0, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
        XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
        ctx->Uxtext61, XmNbottomOffset, 4, nullptr);
    UxPutContext(ctx->UxscrolledWindow2, (XtPointer)ctx);
    ctx->UxscrolledText1 = XtVaCreateManagedWidget(
        "scrolledText1", xmTextWidgetClass, ctx->UxscrolledWindow2, XmNwidth, form_width(452),
        XmNheight, form_height(352), XmNeditMode, XmMULTI_LINE_EDIT, XmNscrollHorizontal, True,
        XmNscrollVertical, True, nullptr);
    UxPutContext(ctx->UxscrolledText1, (XtPointer)ctx);

    XtAddCallback(top, XmNdestroyCallback, UxFreeClientDataCB, (XtPointer)ctx);
    XtAddCallback(top, XmNdestroyCallback, destroyCB_HDF_attributes, (XtPointer)ctx);
    XtAddCallback(ctx->UxpushButton5, XmNactivateCallback, activateCB_pushButton5, ctx);
    XtAddCallback(ctx->UxpushButton45, XmNactivateCallback, activateCB_pushButton45, ctx);
    XtAddCallback(ctx->Uxtext61, XmNvalueChangedCallback, valueChangedCB_text61, ctx);
    return top;
}

Widget _Ux_create_HDF_attributes() {
    auto *ctx = (HDF_attributesContextRec *)XtMalloc(sizeof(HDF_attributesContextRec));
    *ctx = HDF_attributesContextRec{};
    UxHDF_attributesContext = ctx;
    g_live = ctx;
    return _Uxbuild_HDF_attributes();
}

void first_show(Widget) {
    XtVaSetValues(g_live->UxscrolledText1, XmNeditable, False, XmNwordWrap, True, XmNeditMode,
                  XmMULTI_LINE_EDIT, XmNautoShowCursorPosition, True, nullptr);
}

}  // namespace

Widget create_HDF_attributes() { return _Ux_create_HDF_attributes(); }

HDF_attributesContextRec *attributes_form() { return g_live; }

void HDF_ancil_create() {
    gryvane::show_slot(SLOT_ATTRIBUTES, create_HDF_attributes, first_show);
    HDF_ancilsettext();
}

void HDF_ancilsettext() {
    if (!shown() || ancil_text_length() <= 9) return;
    SET_titleAncil();
    std::string joined = std::string(ANCIL.sds_text ? ANCIL.sds_text : "") +
                         (ANCIL.global_text ? ANCIL.global_text : "");
    decode_compacformat(joined.c_str());
    XmTextSetString(g_live->UxscrolledText1, const_cast<char *>(joined.c_str()));
}

void SET_titleAncil() {
    if (!shown() || !HDF_attributes_shell) return;
    std::string title = std::strlen(IMAGE_TITLE) >= 2 ? "HDF_attributes(" + std::string(IMAGE_TITLE) + ")"
                                                      : std::string("HDF_attributes");
    XtVaSetValues(HDF_attributes_shell, XmNtitle, title.c_str(), nullptr);
}

void HDF_ancilcleartext() {
    if (shown()) XmTextSetString(g_live->UxscrolledText1, const_cast<char *>(""));
}

void HDF_ancilexit() {
    if (shown()) gryvane::close_slot(SLOT_ATTRIBUTES);
}

void HDF_ancildestroy() {
    g_live = nullptr;
    UxHDF_attributesContext = nullptr;
    HDF_attributes_shell = nullptr;
    gryvane::forget_slot(SLOT_ATTRIBUTES);
}

void HDF_helpfind() {
    if (!g_live) return;
    set_ancil_widgetcase(field_text(g_live->Uxtext61).c_str());
}

void hdf_attribubhelp() {
    if (!g_live) return;
    std::string t = field_text(g_live->Uxtext61);
    size_t nl = t.find('\n');
    if (nl == std::string::npos) return;
    t.erase(nl);
    set_ancil_widgetcase(t.c_str());
    XmTextSetString(g_live->Uxtext61, const_cast<char *>(t.c_str()));
}

void set_ancil_widgetcase(const char *searchIn) {
    if (!g_live || !searchIn || !searchIn[0]) return;
    char search[kSearchCapacity];
    std::snprintf(search, sizeof search, "%s", searchIn);
    char *shownText = XmTextGetString(g_live->UxscrolledText1);
    std::string copy(shownText ? shownText : "");
    XtFree(shownText);
    if (copy.size() < 10) return;
    int32_t top = 0, match = 0;
    if (!set_ancil_widget2(search, copy.c_str(), &top, &match) || match <= 0) return;
    XmTextSetTopCharacter(g_live->UxscrolledText1, (XmTextPosition)top);
    XmTextSetHighlight(g_live->UxscrolledText1, (XmTextPosition)match,
                       (XmTextPosition)(match + (int32_t)std::strlen(search)), XmHIGHLIGHT_SELECTED);
}
