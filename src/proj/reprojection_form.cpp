// Form of the reprojection settings window: its widget tree, its callbacks, its view for
// the rules, and the window's life in its slot.
#include "proj/reprojection_form.h"

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "app/hook.h"
#include "app/journal.h"
#include "proj/hooks.h"
#include "proj/proj.h"

#include <Xm/BulletinB.h>
#include <Xm/DrawingA.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <strings.h>

#include <cstdio>
#include <string>

HDFProjectionsContext *UxHDF_projectionsContext = nullptr;
// The image belongs to this record and release_preview frees it, so other code must not keep its
// own pointer to the image.
PreviewDrawing DRAWING = {0, 0, nullptr, 0.0, 0.0};
const char *const DEVELOPER_USER = "devel";

namespace {

using gryvane::act;
using gryvane::colour;
using gryvane::FormAction;
using gryvane::Resources;

const char kTitleFormat[] =
    "Output image geometry and reprojection selection\n For %s HDF data files format";

// The record being filled, non-null only while create_HDF_projections runs. put and W use it
// unchecked, so they can't be called outside the build.
HDFProjectionsContext *building = nullptr;

const gryvane::ContextBinder on(
    gryvane::context_slot<HDFProjectionsContext, &UxHDF_projectionsContext>());

// The form's widgets all go through here: the entry makes them reachable through
// reprojection_widget, and the context ties them to this form's record.
Widget put(int entry, Widget w) {
    building->entry[entry] = w;
    UxPutContext(w, building);
    return w;
}
Widget W(int entry) { return building->entry[entry]; }
const char *N(int entry) { return REPROJECTION_NAMES[entry]; }

Resources bordered(const char *colourName, Resources more = {}) {
    more.push_back({XmNborderWidth, 1});
    more.push_back(colour(XmNborderColor, colourName));
    return more;
}

Widget board(int entry, Widget parent, int x, int y, int w, int h, const char *border) {
    return put(entry, gryvane::create_bulletin_board(
                          N(entry), parent, x, y, w, h,
                          bordered(border, {{XmNresizePolicy, XmRESIZE_NONE}})));
}

// recomputeSize is off so that a later text, such as a long value in a red label, can't change the
// label's size and push it over its neighbours.
Widget label(int entry, Widget parent, int x, int y, int w, int h, const char *text,
             const char *fg = "black", unsigned char align = XmALIGNMENT_BEGINNING) {
    return put(entry, gryvane::create_label(N(entry), parent, x, y, w, h, text,
                                            {{XmNalignment, align},
                                             {XmNrecomputeSize, False},
                                             colour(XmNforeground, fg)}));
}

Widget editor(int entry, Widget parent, int x, int y, int w, int h) {
    return put(entry, gryvane::create_text(N(entry), parent, x, y, w, h,
                                           {{XmNmarginWidth, WIDGET_MARGIN},
                                            {XmNmarginHeight, WIDGET_MARGIN}}));
}

Widget pane(int entry, Widget parent) { return put(entry, gryvane::create_pane(parent, N(entry))); }

void item(int entry, Widget p, const char *text, const FormAction &a) {
    on.activate(put(entry, gryvane::create_push(p, N(entry), text)), a);
}

// One parameter row: label, red value label under it, editor beside them.
void parameter_row(Widget parent, int editorEntry, int labelEntry, int valueEntry, int x, int y,
                   const char *text) {
    // A row is 30 pixels high, so the caller places rows 33 apart: 2, 35, 68, 101.
    label(labelEntry, parent, x, y, 100, 15, text);
    label(valueEntry, parent, x, y + 15, 100, 15, "", "red");
    editor(editorEntry, parent, x + 102, y, 96, 28);
}

void autoadjust_changed(Widget w, XtPointer) {
    gryvane::call_hook(gryvane::PROJ_HOOKS.set_autoadjust, XmToggleButtonGetState(w) ? 1 : 0);
}
void build_file_pressed() { gryvane::call_hook(gryvane::PROJ_HOOKS.write_command_files); }
void preview_changed() { Zel_projectionShowT(); }
void form_destroyed() { HDF_destroyprojection(); }

void build_geometry_group(Widget top) {
    Widget g = board(HP_bulletinBoard63, top, 0, 48, 407, 277, "red");
    label(HP_label189, g, 8, 4, 300, 18, "Output image size (lines,columns)");
    label(HP_label71, g, 200, 30, 200, 18, "Width                    ", "red");
    label(HP_label72, g, 200, 60, 200, 18, "Height                   ", "red");
    editor(HP_text218, g, 84, 25, 110, 28);
    label(HP_label191, g, 8, 30, 74, 18, "Width                    ");
    editor(HP_text261, g, 84, 55, 110, 28);
    label(HP_label192, g, 8, 60, 74, 18, "Height                      ");
    label(HP_label65, g, 8, 88, 390, 32,
          "Output image geometry (Latitude,Longitude)\n(in degrees)");
    label(HP_label73, g, 138, 122, 130, 16, "", "red");
    editor(HP_text269, g, 138, 138, 130, 28);
    label(HP_label425, g, 272, 143, 130, 18, "Latitude maximum");
    label(HP_label76, g, 4, 170, 130, 16, "", "red");
    editor(HP_text267, g, 4, 186, 130, 28);
    label(HP_label423, g, 4, 216, 130, 18, "longitude minimum");
    label(HP_label75, g, 272, 170, 130, 16, "", "red");
    editor(HP_text268, g, 272, 186, 130, 28);
    label(HP_label426, g, 272, 216, 130, 18, "longitude maximum");
    label(HP_label74, g, 138, 214, 130, 16, "", "red");
    editor(HP_text270, g, 138, 230, 130, 28);
    label(HP_label422, g, 138, 259, 130, 16, "Latitude minimum");
    put(HP_toggleButton70,
        gryvane::create_toggle(N(HP_toggleButton70), g, 272, 214, 130, 20, "Disable auto crop",
                               {{XmNrecomputeSize, False}, colour(XmNselectColor, "red")}));
}

void build_parameter_group(Widget top) {
    Widget g = board(HP_bulletinBoard173, top, 7, 335, 408, 138, "green");
    parameter_row(g, HP_text390, HP_label604, HP_label131, 2, 2, "X shift");
    parameter_row(g, HP_text391, HP_label605, HP_label130, 2, 35, "Y shift");
    parameter_row(g, HP_text271, HP_label428, HP_label129, 2, 68, "Major axis");
    parameter_row(g, HP_text299, HP_label465, HP_label128, 2, 101, "Minor axis");
    parameter_row(g, HP_text392, HP_label596, HP_label127, 204, 2, "First standard parallel");
    parameter_row(g, HP_text393, HP_label597, HP_label126, 204, 35, "Second standard parallel");
    parameter_row(g, HP_text397, HP_label603, HP_label70, 204, 68, "Center lattitude");
    parameter_row(g, HP_text398, HP_label598, HP_label69, 204, 101, "Center longitude");

    // The pane is made first because the option menu at the end of this function takes it as its
    // submenu.
    Widget p = pane(HP_menu1_p126, g);
    put(HP_menu1_p126_b20, gryvane::create_menu_label(p, N(HP_menu1_p126_b20), "SUPPORTED DATUMS"));
    // The order is the datum code: "WGS 72" at index 5 is sent as datum 5, and the last, 20, is
    // the one for which set_datum_axes keeps the user's axes.
    static const char *const kDatums[21] = {
        "Clarke 1866",        "Clarke 1880",        "Bessel",
        "International 1967", "International 1909", "WGS 72",
        "Everest",            "WGS 66",             "GRS 1980/WGS 84",
        "Airy",               "Modified Everest",   "Modified Airy",
        "Walbeck",            "Southeast Asia",     "Australian National",
        "Krassovsky",         "Hough",              "Mercury 1960",
        "Modified Mercury 1968", "Sphere of Radius 6370997m", "User input"};
    // Relies on the 21 positions from HP_menu1_p50_b5 onwards being consecutive in the
    // enumeration.
    for (int d = 0; d < 21; d++)
        item(HP_menu1_p50_b5 + d, p, kDatums[d], act(Zel_projection_DatumT, d));
    // Sits at the same place as the row of the first standard parallel, so the two must not be
    // mapped together.
    put(HP_menu162, gryvane::create_option_menu(g, N(HP_menu162), p, 204, 2));
}

Widget build_HDF_projections() {
    Widget top = gryvane::create_form_top("HDF_projections", xmBulletinBoardWidgetClass, 539,
                                          138, 431, 578, building);
    put(HP_HDF_projections, top);
    // Without margins the child coordinates count from the corner of the board; since they are
    // fixed, resizing is turned off.
    XtVaSetValues(top, XmNmarginWidth, 0, XmNmarginHeight, 0, XmNnoResize, True, nullptr);
    put(HP_pushButton139, gryvane::create_push_button(N(HP_pushButton139), top, 5, 546, 421, 28,
                                                      "Close", {colour(XmNforeground, "black")}));
    // Lies over the geometry and parameter groups, which is why it is unmapped below until a
    // preview is wanted.
    put(HP_drawingArea65,
        gryvane::create_drawing_area(N(HP_drawingArea65), top, 10, 49, 409, 423,
                                     bordered("green", {colour(XmNbackground, "white")})));
    // text is a shared buffer, so it is filled right before use; first_opening later sets the
    // title again with the name in SATELLITE.
    std::snprintf(text, sizeof text, kTitleFormat, "MODIS");
    label(HP_label64, top, 5, 3, 421, 40, text, "black", XmALIGNMENT_CENTER);

    Widget p = pane(HP_menu1_p83, top);
    struct Entry {
        int entry, code;
        const char *text;
    };
    // Rows stand in menu order, not code order. A null text makes a separator, and its code -1 is
    // never sent to Zel_projection_equationT.
    static const Entry kEntries[] = {
        {HP_menu1_p50_b2, 28, "Linear                                 "},
        {HP_menu1_p83_b5, 1, "GOODE'S Homolosine"},
        {HP_menu1_p83_b3, 2, "MOLLWEIDE Equal-Area"},
        {HP_menu1_p83_b6, 4, "HAMMER"},
        {HP_menu1_p83_b8, 6, "Azimuthal Equidistant"},
        {HP_menu1_p83_b13, 11, "LAMBERT Azimuthal equal area"},
        {HP_menu1_p83_b16, 15, "MILLER Cylindrical"},
        {HP_menu1_p83_b17, 16, "MOLLWEIDE"},
        {HP_menu1_p83_b18, 17, "Orthographic"},
        {HP_menu1_p83_b21, 20, "ROBINSON"},
        {HP_menu1_p83_b22, 21, "Sinusoidal"},
        {HP_menu1_p83_b25, 24, "VAN DER GRINTEN"},
        {HP_menu1_p83_b27, 26, "WAGNER 7"},
        {HP_menu1_p83_b26, 31, "Universal Transverse Mercator (UTM)"},
        {HP_menu1_p83_b28, 32, "Mercator (Cylindrical)"},
        {HP_menu1_p83_b19, -1, nullptr},
        {HP_menu1_p83_b41, 29, "MODIS(IntegerizedSinusoidal)"},
        {HP_menu1_p83_b23, 27, "POLDER"},
        {HP_menu1_p83_b20, -1, nullptr},
        {HP_menu1_p83_b42, 30, "NoProjection"},
    };
    for (const Entry &e : kEntries) {
        if (e.text)
            item(e.entry, p, e.text, act(Zel_projection_equationT, e.code));
        else
            put(e.entry, gryvane::create_separator(p, N(e.entry)));
    }
    put(HP_menu100, gryvane::create_option_menu(top, N(HP_menu100), p, 5, 477));

    build_geometry_group(top);
    build_parameter_group(top);

    put(HP_toggleButton34,
        gryvane::create_toggle(N(HP_toggleButton34), top, 5, 513, 421, 26,
                               "Show (Image area in the output projection geometry)",
                               {{XmNrecomputeSize, False}, colour(XmNselectColor, "red")}));
    put(HP_pushButton57, gryvane::create_push_button(N(HP_pushButton57), top, 290, 479, 136, 28,
                                                     "Create .com file",
                                                     {colour(XmNforeground, "black")}));
    // Until the first opening lays the group out for a projection it stays hidden.
    XtSetMappedWhenManaged(W(HP_bulletinBoard173), False);
    XtSetMappedWhenManaged(W(HP_drawingArea65), False);

    // W reads back what put stored, so each of these lines must come after the creation of its
    // widget.
    on.activate(W(HP_pushButton139), act(Zel_projectionexit));
    on.expose(W(HP_drawingArea65), act(Expose_drawing65));
    on.value_changed(W(HP_toggleButton70), act(autoadjust_changed));
    on.value_changed(W(HP_toggleButton34), act(preview_changed));
    on.activate(W(HP_pushButton57), act(build_file_pressed));
    // However the widget tree comes to be destroyed, form_destroyed runs, so the slot and the view
    // don't keep pointing at dead widgets.
    on.destroy(top, building, act(form_destroyed));
    return top;
}

// The rules' view on the built form.
class MotifReprojectionView : public gryvane::ReprojectionView {
  public:
    bool shown() override { return Drawing_window[SLOT_REPROJECTION].shown != 0; }
    // The widget is looked up at each call instead of being cached, so the same view object serves
    // a form that is destroyed and built anew.
    std::string text(int entry) override { return gryvane::text_of(reprojection_widget(entry)); }
    void set_text(int entry, const char *value) override {
        gryvane::set_text_of(reprojection_widget(entry), value);
    }
    void set_label(int entry, const char *l) override { hdf_setlabel(reprojection_widget(entry), l); }
    void set_mapped(int entry, bool mapped) override {
        Widget w = reprojection_widget(entry);
        // Setting the mapping applies to windowed widgets; the test leaves out gadgets as well as
        // a missing widget.
        if (w && XtIsWidget(w)) XtSetMappedWhenManaged(w, mapped);
    }
    bool toggle(int entry) override {
        Widget w = reprojection_widget(entry);
        // A form that doesn't exist reads as toggle off.
        return w && XmToggleButtonGetState(w);
    }
    void set_toggle(int entry, bool on) override {
        // The last False suppresses the value-changed callback; with True, switching the preview
        // toggle from code would call Zel_projectionShowT again.
        if (Widget w = reprojection_widget(entry)) XmToggleButtonSetState(w, on, False);
    }
    void set_menu_history(int menu, int item) override {
        Widget m = reprojection_widget(menu), i = reprojection_widget(item);
        if (m && i) XtVaSetValues(m, XmNmenuHistory, i, nullptr);
    }
};

MotifReprojectionView motif_view;

void release_preview() {
    // XDestroyImage frees the pixel data along with the structure, so the data must come from
    // malloc and not be freed elsewhere. Clearing the pointer turns a second call into a no-op and
    // stops Expose_drawing65 from drawing.
    if (DRAWING.image) XDestroyImage(DRAWING.image);
    DRAWING.image = nullptr;
}

bool developer_login() {
    // With no login name known, the button stays available.
    if (!LOGINNAME) return true;
    // Compares five letters without regard to case, so DEVEL and developer both match but dev
    // doesn't.
    return strncasecmp(LOGINNAME, DEVELOPER_USER, 5) == 0;
}

// First opening of a built form.
void first_opening(Widget) {
    setwindowcolormap(0, reprojection_widget(HP_HDF_projections),
                      reprojection_widget(HP_drawingArea65));
    init_menu100(paramsTO.code);
    Zel_projection_equationT(paramsTO.code);
    set_reprojection_satellite_titles();
    motif_view.set_mapped(HP_pushButton57, developer_login());
    motif_view.set_mapped(HP_toggleButton70, false);
}

}  // namespace

Widget reprojection_widget(int entry) {
    // The slot's record is tried first; building is the fallback, so code that runs while the form
    // is still being created finds the widgets made so far.
    HDFProjectionsContext *r =
        gryvane::form_record<HDFProjectionsContext, &UxHDF_projectionsContext>(SLOT_REPROJECTION);
    if (!r && building) r = building;
    // Positions out of range give null just like a missing form, so callers have a single case to
    // test.
    if (!r || entry < 0 || entry >= HP_ENTRY_COUNT) return nullptr;
    return r->entry[entry];
}

Widget create_HDF_projections() {
    // The global points to the new record while the tree is built and then gets its old value
    // back, so building alone doesn't replace the current form's record.
    building = gryvane::new_context_record<HDFProjectionsContext>();
    HDFProjectionsContext *previous = UxHDF_projectionsContext;
    UxHDF_projectionsContext = building;
    Widget top = build_HDF_projections();
    UxHDF_projectionsContext = previous;
    building = nullptr;
    // The view is handed over once the tree is complete, so the rules can't reach a half-built
    // form through it.
    gryvane::set_reprojection_view(&motif_view);
    return top;
}

void Ze_setreprojection() {
    gryvane::note_call("Ze_setreprojection");
    if (!display) return;
    gryvane::show_slot(SLOT_REPROJECTION, create_HDF_projections, first_opening);
    // The transforms are set up before the labels are filled from paramsTO, because
    // init_projection may change its axes and scale for UTM and Mercator.
    init_projection(paramsTO);
    set_geometry_labels(&paramsTO, 0);
    // These steps follow show_slot because the widgets must exist by then. The window thus reopens
    // with its settings in view and no old preview.
    release_preview();
    motif_view.set_mapped(HP_drawingArea65, false);
    motif_view.set_toggle(HP_toggleButton34, false);
}

void Zel_projectionexit() {
    gryvane::note_call("Zel_projectionexit");
    if (!Drawing_window[SLOT_REPROJECTION].shown) return;
    gryvane::close_slot(SLOT_REPROJECTION);
}

// Runs as the destroy callback. With the view set to null the rules stop addressing widgets that
// are going away; DRAWING is left alone, and the next Ze_setreprojection frees its image.
void HDF_destroyprojection() {
    gryvane::forget_slot(SLOT_REPROJECTION);
    gryvane::set_reprojection_view(nullptr);
}

void clear_reprojectiondrawingImage() {
    gryvane::note_call("clear_reprojectiondrawingImage");
    // Does nothing while the window is hidden; an image left over is freed by the next
    // Ze_setreprojection.
    if (!Drawing_window[SLOT_REPROJECTION].shown) return;
    motif_view.set_toggle(HP_toggleButton34, false);
    release_preview();
    motif_view.set_mapped(HP_drawingArea65, false);
}

void Expose_drawing65() {
    Widget w = reprojection_widget(HP_drawingArea65);
    // An expose can arrive with no preview made, or the widget may have no window yet; XPutImage
    // needs both.
    if (!DRAWING.image || !w || !XtWindow(w)) return;
    XPutImage(display, XtWindow(w), SCREEN_DEF.gc, DRAWING.image, 0, 0, 0, 0, DRAWING.width,
              DRAWING.height);
}

void set_reprojection_satellite_titles() {
    // Tests created, not shown, so a hidden form gets the new title too and has it when it
    // reopens.
    if (!Drawing_window[SLOT_REPROJECTION].created) return;
    std::snprintf(text, sizeof text, kTitleFormat, SATELLITE);
    hdf_setlabel(reprojection_widget(HP_label64), text);
}
