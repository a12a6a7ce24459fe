// The title dialog of the plot windows: the title and axis titles of the window it was
// last opened from, kept as the user's overrides of what plotting calls send.
#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include <cstring>
#include <string>

#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "plot/plot.h"
#include "plot/plot_dialog_view.h"

// Lets the user edit three text fields and writes them back to the plot window whose number is in
// WINDNUMBER. Title_drawing builds the form on first use, pops it up, sets that number and then
// calls drawin_titlefill, so the fields follow the window it was opened from. drawin_titleapply
// reads the same number later, stores the texts in CURVE_PARAM and passes them on to the plot.
// Closing keeps the widgets for the next opening, whereas destroying them resets the state so that
// the next opening builds them anew.
int WINDNUMBER = 0;

struct UxDrawing_titleContextRec {
    Widget Uxdrawing_title, UxpushButton2, Uxlabel3, UxpushButton3, Uxtext4, Uxtext5, Uxtext6,
        Uxlabel7, Uxlabel8;
};
UxDrawing_titleContextRec *UxDrawing_titleContext = nullptr;

namespace {

constexpr int TITLE_DIALOG = 0;

gryvane::PlotFormView *view() { return gryvane::plot_form_view(TITLE_DIALOG); }

// The text as an override of `room` bytes: cut at a character boundary, and empty when
// it is blank.
void set_override(char *field, size_t room, const std::string &typed) {
    // One byte of the field is reserved for the terminator, so `room` must be at least 1.
    size_t n = gryvane::utf8_cut(typed, room - 1);
    std::memcpy(field, typed.data(), n);
    field[n] = '\0';
    int first = 0;
    if (!vexa_no_blk(&first, field)) field[0] = '\0';
}

}  // namespace

namespace gryvane {

// Steps back from `limit` over UTF-8 continuation bytes (10xxxxxx) until a character starts there.
// For "abc" followed by a two-byte character and a limit of 4, text[4] is a continuation byte and
// text[3] a lead byte, so the result is 3.
size_t utf8_cut(const std::string &text, size_t limit) {
    if (text.size() <= limit) return text.size();
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace gryvane

void Title_drawing(Widget drawing) {
    PlotDialogState &s = W_vexatateplot[TITLE_DIALOG];
    bool first = !s.created;
    if (first) {
        // `created` is set only after this succeeds, so a failed build is tried again on the next
        // call.
        s.top = create_drawing_title();
        if (!s.top) return;
    }
    if (s.shown) UxPopdownInterface(s.top);
    UxPopupInterface(s.top, XtGrabNone);
    s.shown = 1;
    if (first) {
        setwindowcolormap(0, XtParent(s.top), nullptr);
        s.created = 1;
    }
    WINDNUMBER = get_window_no(drawing);
    drawin_titlefill();
}

void drawin_titlefill() {
    int w = WINDNUMBER;
    gryvane::PlotFormView *v = view();
    // Window 0 is refused like numbers past the table, and the fields then keep their text.
    if (!v || w < 1 || w >= PLOT_WINDOWS) return;
    const CurveParamRecord &p = CURVE_PARAM[w];
    const PlotWindowRecord &g = GRAPH[w];
    // A non-empty override wins; otherwise the field shows what GRAPH holds. Applying an untouched
    // field therefore stores that shown text as an override.
    v->set_text("text4", p.title[0] ? p.title : g.title);
    v->set_text("text5", p.xTitle[0] ? p.xTitle : g.xUnits);
    v->set_text("text6", p.yTitle[0] ? p.yTitle : g.yUnits);
}

void drawin_titleapply() {
    int w = WINDNUMBER;
    gryvane::PlotFormView *v = view();
    if (!v || w < 1 || w >= PLOT_WINDOWS || !xplot_windows[w]) return;
    CurveParamRecord &p = CURVE_PARAM[w];
    // The plot is given the stored field, not the typed text, so both agree when the text was cut
    // or blank.
    set_override(p.title, sizeof p.title, v->text("text4"));
    xplot_title(w, p.title);
    set_override(p.xTitle, sizeof p.xTitle, v->text("text5"));
    xplot_xunits(w, p.xTitle);
    set_override(p.yTitle, sizeof p.yTitle, v->text("text6"));
    xplot_yunits(w, p.yTitle);
    xplot_redrawindow(w);
}

void drawin_titleclose() {
    PlotDialogState &s = W_vexatateplot[TITLE_DIALOG];
    if (s.top) UxPopdownInterface(s.top);
    s.shown = 0;
}

void drawing_Destroy_title() {
    PlotDialogState &s = W_vexatateplot[TITLE_DIALOG];
    s.created = s.shown = 0;
    s.top = nullptr;
    gryvane::PlotFormView *v = view();
    // The slot is emptied before the delete so that view() cannot hand out a dangling pointer.
    gryvane::set_plot_form_view(TITLE_DIALOG, nullptr);
    // The slot holds the base type, hence the cast; a null result makes the delete do nothing.
    delete dynamic_cast<gryvane::MotifPlotFormView *>(v);
}

namespace {
const gryvane::ContextBinder on(
    gryvane::context_slot<UxDrawing_titleContextRec, &UxDrawing_titleContext>());
}

Widget _Ux_create_drawing_title() {
    UxDrawing_titleContext = gryvane::new_context_record<UxDrawing_titleContextRec>();
    return nullptr;
}

Widget _Uxbuild_drawing_title() {
    using namespace gryvane;
    // _Ux_create_drawing_title must have run first, because the record is used here without a
    // test.
    UxDrawing_titleContextRec *c = UxDrawing_titleContext;
    Widget top = c->Uxdrawing_title = create_form_top(
        "drawing_title", xmBulletinBoardWidgetClass, 670, 283, 444, 160, (XtPointer)c);
    // The board's default margins would push the heading down onto the title field.
    XtVaSetValues(top, XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
    c->UxpushButton2 = create_push_button("pushButton2", top, 225, 125, 212, 28, "Close");
    c->Uxlabel3 = create_label("label3", top, 5, 5, 432, 22, "Set plot title");
    c->UxpushButton3 = create_push_button("pushButton3", top, 5, 125, 212, 28, "Apply");
    // The fill and apply functions address the fields by these same names, so a rename has to be
    // made in all three places.
    c->Uxtext4 = create_text_field("text4", top, 5, 28, 432, 32);
    c->Uxtext5 = create_text_field("text5", top, 5, 60, 296, 32);
    c->Uxtext6 = create_text_field("text6", top, 5, 92, 296, 32);
    c->Uxlabel7 = create_label("label7", top, 305, 65, 130, 22, "X title");
    c->Uxlabel8 = create_label("label8", top, 305, 97, 130, 22, "Y title");
    for (Widget w : {c->UxpushButton2, c->Uxlabel3, c->UxpushButton3, c->Uxtext4, c->Uxtext5,
                     c->Uxtext6, c->Uxlabel7, c->Uxlabel8})
        UxPutContext(w, (XtPointer)c);
    on.activate(c->UxpushButton2, act(drawin_titleclose));
    on.activate(c->UxpushButton3, act(drawin_titleapply));
    on.destroy(top, c, act(drawing_Destroy_title));
    return top;
}

Widget create_drawing_title() {
    _Ux_create_drawing_title();
    Widget top = _Uxbuild_drawing_title();
    gryvane::set_plot_form_view(TITLE_DIALOG, new gryvane::MotifPlotFormView(top, 15));
    return top;
}
