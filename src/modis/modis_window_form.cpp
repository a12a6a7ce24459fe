// Form of the MODIS image window: a main window with its menu bar and the drawing.
#include <Xm/Xm.h>

#include <cstring>
#include <iterator>

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "app/image_window_form.h"
#include "imageview/imageview.h"
#include "modis/hooks.h"
#include "modis/modis_window.h"

// Builds the widgets of the image window and finds them again by name. create_HDF_MODIS_image
// allocates a context record, the shared form builder fills it through keep and wires the menu
// actions and callbacks, and the main widget is returned. The caller stores that widget in the
// window slot, and modis_form_widget then reaches the record through it. The shell and context
// pointers are globals that each creation replaces.
Widget HDF_MODIS_image_shell = nullptr;
ModisImageForm *UxHDF_MODIS_imageContext = nullptr;

namespace {

// Set only while create_HDF_MODIS_image runs; keep dereferences it without a test, so it must not
// be called at another time.
ModisImageForm *building = nullptr;

// Records the widget in creation order and attaches the record to it. Past 72 widgets the array is
// left alone: the widget still gets its context, but modis_form_widget cannot find it.
Widget keep(Widget w) {
    if (building->count < 72) building->widgets[building->count++] = w;
    UxPutContext(w, building);
    return w;
}

const gryvane::ContextBinder on(
    gryvane::context_slot<ModisImageForm, &UxHDF_MODIS_imageContext>());

void help(int topic) { HDF_map_Help(topic); }
void print_image(int which) { gryvane::call_hook(gryvane::MODIS_HOOKS.print_image, which); }
void close_window() { Exit_drawingCloseM(nullptr); }
void resized(Widget w, XtPointer) { Resize_drawingM(w); }
// Small adapters like this one give the window's handlers the signature of a widget callback; the
// position arguments are passed as 0.
void exposed(Widget w, XtPointer) { Expose_drawingM(w, 0, 0); }
void destroyed(Widget w, XtPointer) { Destroy_drawingM(w); }

// The read-out of the pointed pixel, over the drawing.
void read_out(Widget drawing) {
    using namespace gryvane;
    // Created before text62, which fixes the order of the two in the record.
    keep(create_label("label68", drawing, 12, 10, 42, 17, "",
                      {colour(XmNforeground, "black"), colour(XmNbackground, "white"),
                       {XmNalignment, XmALIGNMENT_BEGINNING}}));
    // The nearest-city line: margins of the file window's text fields, and as high as its
    // font needs (22 pixels showed only the top rows of the letters).
    keep(create_text_field("text62", drawing, 10, 10, 516, UNPLACED,
                           {{XmNmarginHeight, WIDGET_MARGIN}, {XmNmarginWidth, WIDGET_MARGIN}}));
}

// The menus' widgets in creation order: File, Window, Color (with the palette), Help.
const char *const kMenuNames[] = {
    "menu1_p16", "menu1_p1_b11", "menu1_p1_b12", "menu1_p1_b13", "menu1_top_b5",
    "menu1_p17", "menu1_p2_b6", "menu1_p2_b7", "menu1_p2_b9", "menu1_top_b8",
    "menu1_p21", "menu1_p21_b2", "menu1_p21_b3", "menu12_p10", "menu12_p10_b1",
    "menu12_p10_b2", "menu12_p10_b3", "menu12_p10_b4", "menu12_p10_b5", "menu12_p10_b6",
    "menu12_p10_b7", "menu12_p10_b8", "menu12_p10_b9", "menu12_p10_b10", "menu12_p10_b11",
    "menu12_p10_b12", "menu12_p10_b13", "menu12_p10_b14", "menu1_p21_b4", "menu1_top_b11",
    "menu1_p22", "menu1_p9_b13", "menu1_p9_b14", "menu1_p23", "menu1_p10_b3", "menu1_p10_b4",
    "menu1_p9_b15", "menu1_p24", "menu1_p12_b6", "menu1_p12_b7", "menu1_p12_b8",
    "menu1_p12_b9", "menu1_p12_b10", "menu1_p9_b16", "menu1_p25", "menu1_p13_b3",
    "menu1_p13_b4", "menu1_p9_b17", "menu1_p26", "menu1_p14_b4", "menu1_p14_b5",
    "menu1_p14_b6", "menu1_p9_b18", "menu1_p9_b20", "menu1_p22_b14", "menu1_p9_b21",
    "menu1_p22_b19", "menu1_p22_b15", "menu1_p22_b17", "menu1_p22_b16", "menu1_p22_b18",
    "menu1_p22_b13", "menu1_p22_b12", "menu1_p9_b22", "menu1_p9_b23", "menu1_p9_b24",
    "menu1_top_b12"};

Widget _Uxbuild_HDF_MODIS_image() {
    using namespace gryvane;
    // Passing the size computed from the name table keeps the count right when menu names are
    // added or removed.
    ImageWindowForm form{"HDF_MODIS_image", 820, 180, true, true, "drawingArea6", "menu12",
                         read_out, kMenuNames, std::size(kMenuNames), {}, {}};
    ImageMenuActions &a = form.actions;
    a.file = {act(HDF_read_files_createM), act(print_image, 1), act(close_window)};
    a.window.zoom = act(Zoom_drawingM);
    a.window.unzoom = act(Unzoom_drawingM);
    a.window.values = act(Values_drawingM);
    a.color = {act(Set_mmzM), set_color_lutM};
    a.help = {help, act(HDF_frenchmanual), true};
    form.callbacks = {act(destroyed), act(resized), act(exposed), UxFreeClientDataCB, true};
    const ImageWindowParts w = build_image_window(form, building, keep, on);
    // Published for the title and resize code, which test it for null before use.
    HDF_MODIS_image_shell = w.shell;
    return w.main;
}

}  // namespace

Widget create_HDF_MODIS_image() {
    building = gryvane::new_context_record<ModisImageForm>();
    // The global context is set before the build, since the callback binder is tied to this
    // pointer.
    UxHDF_MODIS_imageContext = building;
    Widget top = _Uxbuild_HDF_MODIS_image();
    building = nullptr;
    return top;
}

// Searches the record linearly and returns the first widget with that name. The record is reached
// through the slot's widget, so during creation, before the caller has stored it there, a
// first-time lookup yields null.
Widget modis_form_widget(const char *name) {
    if (!Drawing_window[SLOT_MODIS].widget) return nullptr;
    auto *f = static_cast<ModisImageForm *>(UxGetContext(Drawing_window[SLOT_MODIS].widget));
    if (!f) return nullptr;
    for (int i = 0; i < f->count; i++)
        if (f->widgets[i] && std::strcmp(XtName(f->widgets[i]), name) == 0) return f->widgets[i];
    return nullptr;
}
