// Form of the AIRS zoom window: the channel image, the read-out and stretch controls, the
// plot-kind menu with the controls of each kind, and "Cancel".
#include "airs/airs.h"
#include "airs/airs_forms.h"

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"

#include <Xm/BulletinB.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Creates the zoom window's widgets and gives the rest of the program access to them by name. The
// builder functions append widgets to the record under construction, and airs_zoom_widget later
// finds one by matching its name's position in kNames with the same position in that record.
// FormZoomView puts reading and writing of labels, fields, toggles and the plot menu on top of
// this lookup, and airs_zoom_view decides whether callers get that view, a substitute or null.
// Creation order and kNames therefore have to change together.
Widget AIRS_zoom_shell = nullptr;
gryvane::AirsZoomForm *UxAIRS_zoomContext = nullptr;

namespace {

// Listed in the order in which the builder calls keep, starting with the form; the shell is not
// kept. For example "text63" is the twentieth widget kept, so it stands at index 19 here and in w.
// A widget added or moved in the builder needs the same change here, or lookups after that point
// return the wrong widget.
const char *const kNames[gryvane::AIRS_ZOOM_HANDLES] = {
    "AIRS_zoom",      "pushButton47",   "bulletinBoard27", "label132",       "label134",
    "label135",       "label138",       "label140",        "bulletinBoard28", "label151",
    "label152",       "menu4_p20",      "menu4_p1_b25",    "menu4_p20_b6",   "menu4_p20_b9",
    "menu4_p20_b10",  "menu4_p20_b11",  "menu33",          "bulletinBoard29", "text63",
    "text64",         "label136",       "label137",        "pushButton49",   "toggleButton63",
    "bulletinBoard30", "text66",        "text67",          "label142",       "label143",
    "label144",       "pushButton54",   "toggleButton64",  "pushButton55",   "pushButton56",
    "pushButton50",   "bulletinBoard31", "label145",       "label146",       "label147",
    "text72",         "label158",       "text73",          "text74",         "toggleButton62",
    "drawingArea11"};

using gryvane::AirsZoomForm;
using gryvane::FormAction;
// Set only while _Ux_create_AIRS_zoom runs. keep uses it without a test, so the helpers below must
// not be called at other times.
AirsZoomForm *building = nullptr;
// Buttons and menu entries with their actions, gathered during the build and connected in one pass
// at its end.
std::vector<std::pair<Widget, FormAction>> activations;

const gryvane::ContextBinder on(gryvane::context_slot<AirsZoomForm, &UxAIRS_zoomContext>());

// Stores the widget at the next free index, which is what ties it to its name in kNames, and
// attaches the record to it as its context.
Widget keep(Widget w) {
    building->w[building->count++] = w;
    UxPutContext(w, building);
    return w;
}
Widget button(Widget parent, const char *name, int x, int y, int w, int h, const char *text,
              const FormAction &a) {
    Widget b = keep(gryvane::create_push_button(name, parent, x, y, w, h, text));
    activations.emplace_back(b, a);
    return b;
}
Widget label(Widget parent, const char *name, int x, int y, int w, int h, const char *text,
             const char *colourName = "black", unsigned char align = XmALIGNMENT_BEGINNING) {
    return keep(gryvane::create_label(name, parent, x, y, w, h, text,
                                      {{XmNalignment, align},
                                       gryvane::colour(XmNforeground, colourName)}));
}
Widget field(Widget parent, const char *name, int x, int y, int w, int h) {
    return keep(gryvane::create_text_field(
        name, parent, x, y, w, h,
        {{XmNmarginWidth, WIDGET_MARGIN}, {XmNmarginHeight, WIDGET_MARGIN}, {XmNvalue, ""}}));
}
Widget toggle(Widget parent, const char *name, int x, int y, int w, int h, const char *text) {
    return keep(gryvane::create_toggle(name, parent, x, y, w, h, text, {{XmNset, False}}));
}
// XmRESIZE_NONE keeps the board at the size given here instead of letting it fit itself to its
// children.
Widget group(Widget parent, const char *name, int x, int y, int w, int h, const char *border) {
    return keep(gryvane::create_bulletin_board(
        name, parent, x, y, w, h,
        {{XmNborderWidth, 1}, gryvane::colour(XmNborderColor, border), {XmNresizePolicy, XmRESIZE_NONE}}));
}

// Gives the menu entries a plain function with an int argument to bind, one value per entry.
void plot_kind(int kind) { Plot_AIRS(kind); }
void exposed(Widget w, XtPointer call) { AIRS_zoomexpose(w, UxAIRS_zoomContext, call); }

// Builds from the edges inward: an attachment to a sibling needs that sibling to exist, so
// "Cancel" comes first, then the panel above it, and the drawing area, which refers to both, comes
// last.
Widget _Uxbuild_AIRS_zoom() {
    using namespace gryvane;
    AIRS_zoom_shell = create_form_shell("AIRS_zoom", 190, 290, 650, 482);
    Widget form = keep(create_widget(xmFormWidgetClass, "AIRS_zoom", AIRS_zoom_shell, UNPLACED,
                                     UNPLACED, 650, 482,
                                     {{XmNunitType, XmPIXELS}, {XmNresizePolicy, XmRESIZE_NONE}}));
    Widget cancel = button(form, "pushButton47", UNPLACED, UNPLACED, UNPLACED, 24, "Cancel",
                           act(AIRS_zoomcancel));
    XtVaSetValues(cancel, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                  XmNbottomAttachment, XmATTACH_FORM, nullptr);
    Widget panel = group(form, "bulletinBoard27", UNPLACED, UNPLACED, 325, UNPLACED, "green");
    // The panel has a fixed width of 325 and is tied to the right edge, so a wider window gives
    // its extra width to the drawing area.
    XtVaSetValues(panel, XmNtopAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, cancel, nullptr);
    const std::string dots36(36, '.'), dots32(32, '.');
    label(panel, "label132", 5, 5, 310, 22, dots36.c_str());
    label(panel, "label134", 5, 27, 310, 22, dots36.c_str());
    label(panel, "label135", 5, 97, 200, 20, "Enhance min,max", "red", XmALIGNMENT_CENTER);
    label(panel, "label138", 5, 49, 310, 22, dots36.c_str());
    label(panel, "label140", 5, 71, 310, 22, dots36.c_str());
    // This board, bulletinBoard30 and bulletinBoard31 occupy nearly the same place (y 285, 287 and
    // 284, all 300 wide). They are meant to be shown in turn, which set_mapped makes possible
    // without moving anything.
    Widget spectrum = group(panel, "bulletinBoard28", 11, 285, 300, 150, "red");
    label(spectrum, "label151", 5, 5, 285, 22, dots32.c_str());
    label(spectrum, "label152", 5, 30, 285, 22, dots32.c_str());
    Widget kinds = keep(create_pane(panel, "menu4_p20"));
    const char *const kindLabels[5] = {"........ Plot menu ......", "Plot pixel spectrum",
                                       "Plot transect", "Plot histogram", "Plot scatter diagram"};
    const char *const kindNames[5] = {"menu4_p1_b25", "menu4_p20_b6", "menu4_p20_b9",
                                      "menu4_p20_b10", "menu4_p20_b11"};
    for (int i = 0; i < 5; ++i) {
        Widget e = keep(create_push(kinds, kindNames[i], kindLabels[i]));
        // The kind is the entry's position less one: the title entry passes -1, spectrum 0,
        // transect 1, histogram 2 and scatter diagram 3. set_option uses the same numbering in
        // reverse.
        activations.emplace_back(e, act(plot_kind, i - 1));
    }
    keep(create_option_menu(panel, "menu33", kinds, 5, 200));
    Widget stretch = group(panel, "bulletinBoard29", 5, 118, 200, 72, "red");
    field(stretch, "text63", 5, 4, 90, 30);
    field(stretch, "text64", 5, 37, 90, 30);
    label(stretch, "label136", 100, 4, 95, 30, std::string(19, '.').c_str());
    label(stretch, "label137", 100, 37, 95, 30, std::string(20, '.').c_str());
    button(panel, "pushButton49", 212, 118, 105, 26, "Clear Plots", act(AIRSClearPlots));
    toggle(panel, "toggleButton63", 212, 148, 110, 26, "Plot Add mode");
    Widget scatter = group(panel, "bulletinBoard30", 11, 287, 300, 150, "red");
    field(scatter, "text66", 5, 30, 80, 30);
    field(scatter, "text67", 5, 65, 80, 30);
    label(scatter, "label142", 5, 5, 200, 22, "SDS X/Y indexes");
    label(scatter, "label143", 90, 65, 70, 30, "Y index");
    label(scatter, "label144", 90, 30, 70, 30, "X index");
    button(scatter, "pushButton54", 5, 105, 250, 26, "Get area from plot window",
           act(AIRSgetfromplot));
    toggle(scatter, "toggleButton64", 170, 30, 110, 26, "By pixel");
    button(panel, "pushButton55", 5, 245, 150, 26, "Select plot area", act(AIRSselectplotarea));
    button(panel, "pushButton56", 160, 245, 160, 26, "Redraw same selected area",
           act(AIRSselectplotredraw));
    button(panel, "pushButton50", 212, 178, 105, 26, "Redraw image", act(AIRSredrawzoom));
    Widget histo = group(panel, "bulletinBoard31", 11, 284, 300, 160, "red");
    label(histo, "label145", 90, 28, 200, 28, dots32.c_str());
    label(histo, "label146", 90, 60, 200, 28, dots32.c_str());
    label(histo, "label147", 90, 92, 200, 28, dots32.c_str());
    field(histo, "text72", 5, 28, 80, 28);
    label(histo, "label158", 5, 4, 200, 22, "Defaults");
    field(histo, "text73", 5, 60, 80, 28);
    field(histo, "text74", 5, 92, 80, 28);
    toggle(histo, "toggleButton62", 5, 124, 200, 26, "Freeze editor values");
    Widget drawing = keep(create_drawing_area("drawingArea11", form, UNPLACED, UNPLACED, 350, 488,
                                              {{XmNborderWidth, 0},
                                               {XmNresizePolicy, XmRESIZE_NONE}}));
    // With all four sides attached, the form sets the size of the drawing area, so the 350 by 488
    // above is just a starting value. Later changes arrive through AIRS_zoomresize.
    XtVaSetValues(drawing, XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, panel,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, cancel, nullptr);

    on.destroy(form, building, act(AIRS_zoomdestroy));
    for (const auto &a : activations) on.activate(a.first, a.second);
    // The list outlives the build. Without this, a form built after the first was destroyed would
    // also connect actions to the old, dead widgets.
    activations.clear();
    on.resize(drawing, act(AIRS_zoomresize));
    on.expose(drawing, act(exposed));
    return form;
}

// The zoom window's controls through the form's widgets.
class FormZoomView : public AirsZoomView {
  public:
    void set_label(const char *name, const char *text) override {
        if (Widget w = gryvane::airs_zoom_widget(name)) hdf_setlabel(w, text);
    }
    const char *label(const char *name) override {
        // The result lives in held_, which text() shares, so the pointer is good only until the
        // next call of label() or text(). Copy it before reading a second control. A missing
        // widget gives an empty string.
        held_.clear();
        Widget w = gryvane::airs_zoom_widget(name);
        if (!w) return held_.c_str();
        XmString s = nullptr;
        // Motif returns a copy of the compound string, which must be released with XmStringFree;
        // the characters extracted from it are a separate allocation for XtFree.
        XtVaGetValues(w, XmNlabelString, &s, nullptr);
        char *text = nullptr;
        if (s && XmStringGetLtoR(s, XmFONTLIST_DEFAULT_TAG, &text) && text) {
            held_ = text;
            XtFree(text);
        }
        if (s) XmStringFree(s);
        return held_.c_str();
    }
    const char *text(const char *name) override {
        held_ = gryvane::text_of(gryvane::airs_zoom_widget(name));
        return held_.c_str();
    }
    void set_text(const char *name, const char *text) override {
        gryvane::set_text_of(gryvane::airs_zoom_widget(name), text);
    }
    bool toggle(const char *name) override {
        Widget w = gryvane::airs_zoom_widget(name);
        return w && XmToggleButtonGetState(w);
    }
    void set_mapped(const char *name, bool mapped) override {
        Widget w = gryvane::airs_zoom_widget(name);
        // An unrealized widget has no X window to map or unmap, so the request is dropped, not
        // remembered for later.
        if (!w || !XtIsRealized(w)) return;
        if (mapped) XtMapWidget(w);
        else XtUnmapWidget(w);
    }
    void set_option(int kind) override {
        // Kinds outside -1 to 3 select the title entry. The shift by one then gives a valid index:
        // kind 2 picks names[3], the histogram entry.
        if (kind < -1 || kind > 3) kind = -1;
        const char *const names[5] = {"menu4_p1_b25", "menu4_p20_b6", "menu4_p20_b9",
                                      "menu4_p20_b10", "menu4_p20_b11"};
        Widget menu = gryvane::airs_zoom_widget("menu33");
        Widget entry = gryvane::airs_zoom_widget(names[kind + 1]);
        // Setting XmNmenuHistory changes the entry displayed without running its activate
        // callback, so Plot_AIRS is not called from here.
        if (menu && entry) XtVaSetValues(menu, XmNmenuHistory, entry, nullptr);
    }

  private:
    // Backs the pointers returned by label() and text().
    std::string held_;
};

FormZoomView form_view;
AirsZoomView *test_view = nullptr;

}  // namespace

Widget _Ux_create_AIRS_zoom() {
    // The record must exist before the build, since the first keep writes into it.
    // UxAIRS_zoomContext goes on pointing to it afterwards for lookups, while building is cleared
    // to mark the end of construction.
    building = gryvane::new_context_record<AirsZoomForm>();
    UxAIRS_zoomContext = building;
    Widget top = _Uxbuild_AIRS_zoom();
    building = nullptr;
    return top;
}

Widget create_AIRS_zoom() { return _Ux_create_AIRS_zoom(); }

// The search covers just the widgets recorded so far, and a null result means either no form
// record or an unknown name. Callers have to test for it, as the view's methods do.
Widget gryvane::airs_zoom_widget(const char *name) {
    auto *r = form_record<AirsZoomForm, &UxAIRS_zoomContext>(SLOT_AIRS_ZOOM);
    if (!r) return nullptr;
    for (int i = 0; i < r->count; ++i)
        if (std::strcmp(kNames[i], name) == 0) return r->w[i];
    return nullptr;
}

// A view set through set_airs_zoom_view wins even when no window has been created. Otherwise the
// result is null until the slot is marked created, so callers must check it.
AirsZoomView *gryvane::airs_zoom_view() {
    if (test_view) return test_view;
    return Drawing_window[SLOT_AIRS_ZOOM].created ? &form_view : nullptr;
}

// Stores the pointer without taking ownership: the view has to outlive its use here, and passing
// null brings the form's own view back.
void gryvane::set_airs_zoom_view(AirsZoomView *view) { test_view = view; }
