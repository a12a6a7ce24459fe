// The attribute window: the selected entry's and the file's attribute texts, read-only,
// with a search field and a Find button.
#include "hdf/hdf.h"
#include "hdf/readfiles_form.h"

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>

#include <cstdio>
#include <cstring>
#include <string>

// Builds and drives a Motif window that displays the attribute texts held in ANCIL and searches
// them. HDF_ancil_create has the slot code show the form, then HDF_ancilsettext joins the two
// texts, passes them to decode_compacformat and fills the text widget if the window is up. Both
// the Find button and a newline typed in the search field end in set_ancil_widgetcase, which
// scrolls to the match and highlights it. The destroy callback nulls the shared pointers, so
// functions that touch widgets test g_live or shown() first.
HDF_attributesContextRec *UxHDF_attributesContext = nullptr;
Widget HDF_attributes_shell = nullptr;

namespace {

// Set when the form is created and null again after HDF_ancildestroy; a non-null value means the
// widgets exist, not that the window is on screen.
HDF_attributesContextRec *g_live = nullptr;

using gryvane::act;
using gryvane::colour;
using gryvane::text_of;
using gryvane::UNPLACED;

constexpr size_t kSearchCapacity = 1024;  // at most 1,023 characters are searched

const gryvane::ContextBinder on(
    gryvane::context_slot<HDF_attributesContextRec, &UxHDF_attributesContext>());

bool shown() { return g_live && Drawing_window[SLOT_ATTRIBUTES].shown; }

// The context went with the earlier destroy callback.
void attributes_destroyed() { HDF_ancildestroy(); }

}  // namespace

// The widgets are made from the bottom edge upwards, because each attachment names a sibling that
// must already exist: Close, then Find above it, the search field left of Find, and the scrolled
// text over the field.
Widget create_HDF_attributes() {
    using namespace gryvane;
    auto *ctx = new_context_record<HDF_attributesContextRec>();
    UxHDF_attributesContext = g_live = ctx;
    Widget top = ctx->UxHDF_attributes = create_form_top(
        "HDF_attributes", xmFormWidgetClass, 445, 63, 539, 320, (XtPointer)ctx);
    HDF_attributes_shell = XtParent(top);
    ctx->UxpushButton5 = create_push_button(
        "pushButton5", top, UNPLACED, UNPLACED, UNPLACED, 25, "Close",
        {colour(XmNforeground, "black"), {XmNleftAttachment, XmATTACH_FORM},
         {XmNrightAttachment, XmATTACH_FORM}, {XmNbottomAttachment, XmATTACH_FORM}});
    UxPutContext(ctx->UxpushButton5, (XtPointer)ctx);
    on.activate(ctx->UxpushButton5, act(HDF_ancilexit));
    ctx->UxpushButton45 = create_push_button(
        "pushButton45", top, UNPLACED, UNPLACED, 83, 25, "Find",
        {colour(XmNforeground, "black"), {XmNrightAttachment, XmATTACH_FORM},
         {XmNbottomAttachment, XmATTACH_WIDGET}, {XmNbottomWidget, ctx->UxpushButton5}});
    UxPutContext(ctx->UxpushButton45, (XtPointer)ctx);
    on.activate(ctx->UxpushButton45, act(HDF_helpfind));
    // Multi-line editing is on although there is one row: Return then puts a newline into the
    // text, and hdf_attribubhelp takes that newline as the signal to search.
    ctx->Uxtext61 = create_text(
        "text61", top, UNPLACED, UNPLACED, 440, 25,
        {{XmNeditMode, XmMULTI_LINE_EDIT}, {XmNrows, 1}, {XmNvalue, ""},
         {XmNmarginHeight, WIDGET_MARGIN}, {XmNmarginWidth, WIDGET_MARGIN},
         colour(XmNborderColor, "red"), {XmNleftAttachment, XmATTACH_FORM},
         {XmNrightAttachment, XmATTACH_WIDGET}, {XmNrightWidget, ctx->UxpushButton45},
         {XmNrightOffset, 2}, {XmNbottomAttachment, XmATTACH_WIDGET},
         {XmNbottomWidget, ctx->UxpushButton5}});
    UxPutContext(ctx->Uxtext61, (XtPointer)ctx);
    on.value_changed(ctx->Uxtext61, act(hdf_attribubhelp));
    ctx->UxscrolledText1 = create_scrolled_text(
        "scrolledWindow2", "scrolledText1", top, UNPLACED, UNPLACED, UNPLACED, UNPLACED, 452, 352,
        {{XmNshadowThickness, 0}, {XmNtopAttachment, XmATTACH_FORM},
         {XmNleftAttachment, XmATTACH_FORM}, {XmNrightAttachment, XmATTACH_FORM},
         {XmNbottomAttachment, XmATTACH_WIDGET}, {XmNbottomWidget, ctx->Uxtext61},
         {XmNbottomOffset, 4}},
        {{XmNscrollHorizontal, True}, {XmNscrollVertical, True}});
    // The attachments above belong to the scrolled window, which is the parent of the text widget,
    // so it is fetched here to be kept in the context too.
    ctx->UxscrolledWindow2 = XtParent(ctx->UxscrolledText1);
    UxPutContext(ctx->UxscrolledWindow2, (XtPointer)ctx);
    UxPutContext(ctx->UxscrolledText1, (XtPointer)ctx);
    on.destroy(top, ctx, act(attributes_destroyed));
    return top;
}

namespace {

void first_show(Widget) {
    // Turning editing off stops typing by the user only; XmTextSetString still replaces the
    // contents.
    XtVaSetValues(g_live->UxscrolledText1, XmNeditable, False, XmNwordWrap, True, XmNeditMode,
                  XmMULTI_LINE_EDIT, XmNautoShowCursorPosition, True, nullptr);
}

}  // namespace

HDF_attributesContextRec *attributes_form() { return g_live; }

void HDF_ancil_create() {
    // Showing comes first because HDF_ancilsettext writes to the widget only when the slot counts
    // as shown.
    gryvane::show_slot(SLOT_ATTRIBUTES, create_HDF_attributes, first_show);
    HDF_ancilsettext();
}

void HDF_ancilsettext() {
    // A length of 9 or less returns before the decoding as well, so neither the decoded settings
    // nor the displayed text change here; a length of 10 goes on.
    if (ancil_text_length() <= 9) return;
    // Either text may be null, and a std::string must not be built from a null pointer, so an
    // empty string stands in. The data-set text comes before the global text.
    std::string joined = std::string(ANCIL.sds_text ? ANCIL.sds_text : "") +
                         (ANCIL.global_text ? ANCIL.global_text : "");
    // The fill value, compact switch and dictionary belong to the selected data set whether
    // or not its attributes are on screen: the picture must not depend on another window.
    decode_compacformat(joined.c_str());
    if (!shown()) return;
    SET_titleAncil();
    // Motif copies the string, so joined may go out of scope afterwards.
    XmTextSetString(g_live->UxscrolledText1, const_cast<char *>(joined.c_str()));
}

void SET_titleAncil() {
    if (!shown() || !HDF_attributes_shell) return;
    // The entry is named only while its text is shown: after another file is opened the
    // window holds that file's global text alone, and the entry title is the old file's.
    std::string title = std::strlen(IMAGE_TITLE) >= 2 && ANCIL.sds_text
                            ? "HDF_attributes(" + std::string(IMAGE_TITLE) + ")"
                            : std::string("HDF_attributes");
    XtVaSetValues(HDF_attributes_shell, XmNtitle, title.c_str(), nullptr);
}

void HDF_ancilcleartext() {
    // Only the display is emptied; ANCIL keeps its texts, so a later HDF_ancilsettext can fill the
    // window again.
    if (shown()) XmTextSetString(g_live->UxscrolledText1, const_cast<char *>(""));
}

void HDF_ancilexit() {
    if (shown()) gryvane::close_slot(SLOT_ATTRIBUTES);
}

// Only the bookkeeping is dropped here, no widget is destroyed. Once g_live is null, shown() is
// false and the search functions return early.
void HDF_ancildestroy() {
    g_live = nullptr;
    UxHDF_attributesContext = nullptr;
    HDF_attributes_shell = nullptr;
    gryvane::forget_slot(SLOT_ATTRIBUTES);
}

void HDF_helpfind() {
    if (!g_live) return;
    set_ancil_widgetcase(text_of(g_live->Uxtext61).c_str());
}

void hdf_attribubhelp() {
    if (!g_live) return;
    // This runs at each change of the field but acts only once a newline is in it. Everything from
    // the newline on is cut, so "fill\n" searches for "fill". Writing the cut text back raises the
    // value-changed callback again; that nested call finds no newline and returns, which ends the
    // recursion.
    std::string t = text_of(g_live->Uxtext61);
    size_t nl = t.find('\n');
    if (nl == std::string::npos) return;
    t.erase(nl);
    set_ancil_widgetcase(t.c_str());
    XmTextSetString(g_live->Uxtext61, const_cast<char *>(t.c_str()));
}

void set_ancil_widgetcase(const char *searchIn) {
    if (!g_live || !searchIn || !searchIn[0]) return;
    char search[kSearchCapacity];
    // A longer search text is cut to fit. The highlight below measures this buffer and not
    // searchIn, so its length agrees with what was searched.
    std::snprintf(search, sizeof search, "%s", searchIn);
    char *shownText = XmTextGetString(g_live->UxscrolledText1);
    std::string copy(shownText ? shownText : "");
    // XmTextGetString hands over an allocated string that the caller must release with XtFree,
    // hence the copy taken before it.
    XtFree(shownText);
    if (copy.size() < 10) return;
    int32_t top = 0, match = 0;
    if (!set_ancil_widget2(search, copy.c_str(), &top, &match) || match <= 0) return;
    XmTextSetTopCharacter(g_live->UxscrolledText1, (XmTextPosition)top);
    // The end position is exclusive: a match at 40 for "fill" highlights from 40 up to, but not
    // including, 44.
    XmTextSetHighlight(g_live->UxscrolledText1, (XmTextPosition)match,
                       (XmTextPosition)(match + (int32_t)std::strlen(search)), XmHIGHLIGHT_SELECTED);
}
