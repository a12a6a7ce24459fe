// The help window: a viewer of the built-in manual with topic jumps, a language switch
// and a text search.
#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>
#include <cstring>
#include <string>
#include <strings.h>

// Shows the manual in a scrolled text window and moves it to a topic or to typed text.
// HDF_helphelp pops the window up and reloads the text only when oldmanual, the language now in
// the widget (-1 for none), differs from frenchmanual; HDF_map_Help then jumps to a topic's key.
// The Find button and a newline in the search field both lead to a search that ignores case. Topic
// jumps and typed searches share helpointer, so each goes on from the hit before it.
int oldmanual = -1;
// Offset where the next search starts. An offset beyond the end of the text is harmless: the first
// pass finds nothing and the second starts at 0.
int helpointer = 0;

namespace {

struct HDF_helpContextRec {
    Widget UxHDF_help;
    Widget UxpushButton48;
    Widget Uxtext60;
    Widget UxpushButton44;
    Widget UxscrolledWindow5;
    Widget UxscrolledText5;
};
HDF_helpContextRec *UxHDF_helpContext = nullptr;

// Owns the characters that help_manual_text returns, so that pointer holds only until the next
// call.
std::string manualText;  // the text last built by help_manual_text

const gryvane::ContextBinder on(gryvane::context_slot<HDF_helpContextRec, &UxHDF_helpContext>());

Widget create_HDF_help() {
    using namespace gryvane;
    auto *ctx = new_context_record<HDF_helpContextRec>();
    UxHDF_helpContext = ctx;
    Widget top = ctx->UxHDF_help =
        create_form_top("HDF_help", xmFormWidgetClass, 507, 155, 500, 500, (XtPointer)ctx);
    // The widgets are made from the bottom up, because each attachment names a widget that must
    // already exist: Close, then the search field and Find above it, then the manual above the
    // field.
    ctx->UxpushButton48 = create_push_button(
        "pushButton48", top, 1, 630, 553, 25, "Close",
        {colour(XmNforeground, "black"), {XmNleftAttachment, XmATTACH_FORM},
         {XmNrightAttachment, XmATTACH_FORM}, {XmNbottomAttachment, XmATTACH_FORM}});
    UxPutContext(ctx->UxpushButton48, (XtPointer)ctx);
    on.activate(ctx->UxpushButton48, act(HDF_helpexit));
    ctx->Uxtext60 = create_text(
        "text60", top, 0, 449, 427, 21,
        {{XmNeditMode, XmMULTI_LINE_EDIT}, {XmNvalue, ""}, {XmNborderWidth, 1},
         colour(XmNborderColor, "red"), {XmNmarginHeight, WIDGET_MARGIN},
         {XmNmarginWidth, WIDGET_MARGIN}, {XmNbottomAttachment, XmATTACH_WIDGET},
         {XmNbottomWidget, ctx->UxpushButton48}, {XmNbottomOffset, 2}});
    UxPutContext(ctx->Uxtext60, (XtPointer)ctx);
    on.value_changed(ctx->Uxtext60, act(Zel_analtexthelp));
    ctx->UxpushButton44 = create_push_button(
        "pushButton44", top, 430, 448, 69, 25, "Find",
        {colour(XmNforeground, "black"), {XmNrightAttachment, XmATTACH_FORM},
         {XmNbottomAttachment, XmATTACH_WIDGET}, {XmNbottomWidget, ctx->UxpushButton48}});
    UxPutContext(ctx->UxpushButton44, (XtPointer)ctx);
    on.activate(ctx->UxpushButton44, act(HDF_helpbrowse));
    ctx->UxscrolledText5 = create_scrolled_text(
        "scrolledWindow5", "scrolledText5", top, 0, 3, UNPLACED, 300, 537, 606,
        {{XmNshadowThickness, 0}, {XmNleftAttachment, XmATTACH_FORM},
         {XmNtopAttachment, XmATTACH_FORM}, {XmNrightAttachment, XmATTACH_FORM},
         {XmNbottomAttachment, XmATTACH_WIDGET}, {XmNbottomWidget, ctx->Uxtext60},
         {XmNbottomOffset, 4}},
        {{XmNeditable, False}, {XmNscrollVertical, True}, {XmNscrollHorizontal, True},
         {XmNwordWrap, True}, {XmNcursorPositionVisible, True}});
    // The scrolled window is reached as the parent of the text widget, which is what the creation
    // call returns.
    ctx->UxscrolledWindow5 = XtParent(ctx->UxscrolledText5);
    UxPutContext(ctx->UxscrolledWindow5, (XtPointer)ctx);
    UxPutContext(ctx->UxscrolledText5, (XtPointer)ctx);
    on.destroy(top, ctx, act(HDF_helpdestroy));
    return top;
}

// The result can be null while the window does not exist, so callers test it before touching a
// widget.
HDF_helpContextRec *help_context() {
    return static_cast<HDF_helpContextRec *>(gryvane::slot_record(SLOT_HELP));
}

void help_first_time(Widget) {
    HDF_helpContextRec *ctx = help_context();
    if (!ctx) return;
    XtVaSetValues(ctx->UxscrolledText5, XmNeditable, False, XmNwordWrap, True,
                  XmNeditMode, XmMULTI_LINE_EDIT, XmNcursorPositionVisible, True, nullptr);
}

// Moves the view to the searched text and highlights it.
void show_hit(long position, size_t length) {
    HDF_helpContextRec *ctx = help_context();
    // A negative position means not found; the view and the highlight then stay as they are.
    if (!ctx || position < 0) return;
    XmTextSetTopCharacter(ctx->UxscrolledText5, XmTextPosition(position));
    XmTextSetHighlight(ctx->UxscrolledText5, XmTextPosition(position),
                       XmTextPosition(position + long(length)), XmHIGHLIGHT_SELECTED);
}

// Searches a freshly built manual in the current language, not the widget's content. The offset
// fits the widget only when HDF_helphelp has loaded that same language before.
long set_help_widget(const char *key) {
    std::string manual = gryvane::help_manual_text();
    long p = gryvane::set_help_widget2(manual.c_str(), key, false);
    show_hit(p, strlen(key));
    return p;
}

long set_help_widgetcase(const char *typed) {
    std::string manual = gryvane::help_manual_text();
    long p = gryvane::set_help_widget2(manual.c_str(), typed, true);
    show_hit(p, strlen(typed));
    return p;
}

struct TopicKey {
    int topic;
    const char *english;
    const char *french;
};

// Topic numbers have gaps (14 is followed by 20), so entries are found by comparing numbers, not
// by index. Each key must occur literally in the manual of its language, since topic jumps respect
// case.
const TopicKey kTopicKeys[] = {
    {1, "FILE->READ", "FILE->READ"},
    {2, "FILE->PRINT", "FILE->PRINT"},
    {3, "WINDOW->ZOOM", "WINDOW->ZOOM"},
    {4, "WINDOW->FULL IMAGE", "WINDOW->FULL IMAGE"},
    {5, "WINDOW->SCROLL ZOOM", "WINDOW->SCROLL ZOOM"},
    {6, "WINDOW->CURSOR VALUES", "WINDOW->CURSOR VALUES"},
    {7, "WINDOW->QUALITY BIT STATS", "WINDOW->QUALITY BIT STATS"},
    {8, "Color->HDF_set_stretch", "Color->HDF_set_stretch"},
    {9, "->Color palette", "->Color palette"},
    {10, "Plot->transect", "Plot->transect"},
    {11, "Plot->histogram", "Plot->histogram"},
    {12, "PLOT->SETTINGS", "PLOT->SETTINGS"},
    {14, "Communications with Dravost", "Communication avec Dravost"},
    {20, "FAQ", "FAQ"},
    {21, "AUTHOR", "AUTEUR"},
    {50, "Gryvane_MODIS", "Gryvane_MODIS"},
    {51, "MODIS Options", "MODIS Options"},
    {52, "Set map addings", "Set map addings"},
    {53, "BACKGROUND CAPABILI", "FICHIER DE COMMANDES"},
    {54, "HOW TO - ", "HOW TO - "},
    {55, "algorithm correction", "algorithm correction"},
};

}  // namespace

namespace gryvane {

const char *help_manual_text() {
    manualText = frenchmanual ? std::string(FrenchManual1) + FrenchManual2
                              : std::string(EnglishManual1) + EnglishManual2;
    return manualText.c_str();
}

// An unknown number, such as 13, gives null, and HDF_map_Help then leaves the view where it is.
const char *help_topic_key(int topic, int french) {
    for (const TopicKey &k : kTopicKeys)
        if (k.topic == topic) return french ? k.french : k.english;
    return nullptr;
}

// Searches from helpointer to the end, then once more from the start, and returns the offset of
// the hit or -1. An empty key matches at helpointer without moving it on.
long set_help_widget2(const char *text, const char *key, bool ignoreCase) {
    long length = long(strlen(text)), keyLength = long(strlen(key));
    // Last offset at which the whole key still fits; negative when the key is longer than the
    // text, so neither loop runs.
    long last = length - keyLength;
    auto matches = [&](long p) {
        return ignoreCase ? strncasecmp(text + p, key, size_t(keyLength)) == 0
                          : strncmp(text + p, key, size_t(keyLength)) == 0;
    };
    long found = -1;
    for (long p = helpointer; p <= last && found < 0; ++p)
        if (p >= 0 && matches(p)) found = p;
    if (found < 0) {
        // A search that began at 0 has already covered the whole text, so a second pass would find
        // nothing new.
        if (helpointer == 0) return -1;
        helpointer = 0;
        for (long p = 0; p <= last && found < 0; ++p)
            if (matches(p)) found = p;
        if (found < 0) return -1;
    }
    // The next search starts behind this hit, or at 0 when no further key of this length fits.
    // With 100 characters and a key of 5, last is 95: a hit at 40 gives 45, a hit at 92 gives 0.
    helpointer = int(found + keyLength > last ? 0 : found + keyLength);
    return found;
}

}  // namespace gryvane

// Only shows the window; the manual itself is loaded by HDF_helphelp.
void HDF_Help() { gryvane::show_slot(SLOT_HELP, create_HDF_help, help_first_time); }

void HDF_helphelp() {
    HDF_Help();
    HDF_helpContextRec *ctx = help_context();
    if (!ctx || oldmanual == frenchmanual) return;
    XmTextSetString(ctx->UxscrolledText5, const_cast<char *>(gryvane::help_manual_text()));
    oldmanual = frenchmanual;
}

// Topic 0 goes to the top of the manual. Asking for the same topic again moves on to the next
// occurrence of its key, because the search resumes at helpointer.
void HDF_map_Help(int topic) {
    HDF_helphelp();
    if (topic == 0) {
        if (HDF_helpContextRec *ctx = help_context()) XmTextSetTopCharacter(ctx->UxscrolledText5, 0);
        return;
    }
    const char *key = gryvane::help_topic_key(topic, frenchmanual);
    if (key) set_help_widget(key);
}

void HDF_frenchmanual() {
    frenchmanual = frenchmanual ? 0 : 1;
    Plot_Get_file_write();
    // The toggle has made oldmanual differ, so this call loads the other language, opening the
    // window if need be.
    HDF_helphelp();
}

void HDF_helpbrowse() {
    if (HDF_helpContextRec *ctx = help_context())
        set_help_widgetcase(gryvane::text_of(ctx->Uxtext60).c_str());
}

// Runs at each change of the search field and acts only once a newline has been typed: "ocean"
// plus newline searches for "ocean".
void Zel_analtexthelp() {
    HDF_helpContextRec *ctx = help_context();
    if (!ctx) return;
    std::string typed = gryvane::text_of(ctx->Uxtext60);
    const size_t newline = typed.find('\n');
    if (newline == std::string::npos) return;
    // The line before the newline, at most 1,023 characters.
    const std::string cut = typed.substr(0, newline < 1023 ? newline : 1023);
    set_help_widgetcase(cut.c_str());
    // Writing the line back removes the newline. Should this raise the change callback again, that
    // call finds no newline and returns at once.
    gryvane::set_text_of(ctx->Uxtext60, cut.c_str());
}

void HDF_helpexit() { gryvane::close_slot(SLOT_HELP); }

void HDF_helpdestroy() {
    gryvane::forget_slot(SLOT_HELP);
    // A window created later starts with an empty text widget; without this reset HDF_helphelp
    // would take the manual as loaded and leave it blank.
    oldmanual = -1;
}
