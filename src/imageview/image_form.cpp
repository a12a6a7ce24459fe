// Form of the generic image window: a main window with its menu bar and the drawing.
#include "imageview/imageview.h"

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "app/image_window_form.h"
#include "hdf/hdf.h"
#include "imageview/hooks.h"

#include <Xm/Xm.h>

#include <iterator>
#include <vector>

// Null until the form is first built, then the shell that build_image_window returned.
Widget HDF_image_shell = nullptr;

namespace {

// The form's record: every named widget in creation order.
struct ImageFormRecord {
    std::vector<Widget> widgets;
};
// The record of the form built last; exposed() passes it on to Expose_drawing.
XtPointer UxHDF_imageContext = nullptr;

// Set only while create_HDF_image runs. keep() follows it without a test, so widgets can be
// registered only during the build.
ImageFormRecord *building = nullptr;

// Appends the widget to the record being built, attaches that record as its context and hands the
// widget back unchanged.
Widget keep(Widget w) {
    building->widgets.push_back(w);
    UxPutContext(w, building);
    return w;
}

// The slot takes the address of the context pointer, not its value, because the pointer is still
// null when this constant is initialised.
const gryvane::ContextBinder on(gryvane::context_slot<void, &UxHDF_imageContext>());

void help(int topic) { HDF_map_Help(topic); }
void read_files() { HDF_read_files_create(); }
void close_window() { Exit_drawingClose(nullptr); }
// The entries that open windows of higher floors keep the names of what they open.
void HDF_print_image(int which) {
    gryvane::call_hook(gryvane::IMAGEVIEW_HOOKS.print_image, which);
}
void Draw_set_plot_param(int kind) {
    gryvane::call_hook(gryvane::IMAGEVIEW_HOOKS.open_plot_settings, kind);
}
void HDF_Sendto() { gryvane::call_hook(gryvane::IMAGEVIEW_HOOKS.send_image); }

// Passes no size on: Resize_drawing obtains the new one itself through CHECK_RESIZE.
void resized(Widget w, XtPointer) { Resize_drawing(w); }
void exposed(Widget w, XtPointer call) { Expose_drawing(w, UxHDF_imageContext, call); }

// The client data must be the record that create_HDF_image allocated with new.
void free_record(Widget, XtPointer client, XtPointer) {
    delete static_cast<ImageFormRecord *>(client);
}

// The menus' widgets in creation order: File, Window, Color (with the palette), Plot,
// Dravost, Help.
const char *const kMenuNames[] = {
    "menu1_p1", "menu1_p1_b1", "menu1_p1_b3", "menu1_p1_b2", "menu1_top_b1",
    "menu1_p2", "menu1_p2_b1", "menu1_p2_b2", "menu1_p2_b4", "menu1_p2_b3", "menu1_p2_b5",
    "menu1_top_b2",
    "menu1_p3", "menu1_p3_b1", "menu1_p3_b12", "menu1_p11", "menu1_p11_b4", "menu1_p11_b5",
    "menu1_p11_b14", "menu1_p11_b15", "menu1_p11_b16", "menu1_p11_b17", "menu1_p11_b7",
    "menu1_p11_b8", "menu1_p11_b9", "menu1_p11_b10", "menu1_p11_b11", "menu1_p11_b6",
    "menu1_p11_b12", "menu1_p11_b13", "menu1_p3_b13", "menu1_top_b3",
    "menu1_p4", "menu1_p4_b1", "menu1_p4_b2", "menu1_p4_b3", "menu1_top_b4",
    "menu1_p8", "menu1_p8_b1", "menu1_top_b6",
    "menu1_p9", "menu1_p9_b2", "menu1_p9_b3", "menu1_p10", "menu1_p10_b1", "menu1_p10_b2",
    "menu1_p9_b8", "menu1_p12", "menu1_p12_b1", "menu1_p12_b2", "menu1_p12_b3",
    "menu1_p12_b4", "menu1_p12_b5", "menu1_p9_b9", "menu1_p13", "menu1_p13_b1",
    "menu1_p13_b2", "menu1_p9_b10", "menu1_p14", "menu1_p14_b1", "menu1_p14_b2",
    "menu1_p14_b3", "menu1_p9_b11", "menu1_p15", "menu1_p15_b1", "menu1_p9_b12",
    "menu1_p9_b4", "menu1_p9_b1", "menu1_p9_b5", "menu1_p9_b6", "menu1_p9_b7", "menu1_top_b7"};

// Describes the window in an ImageWindowForm and leaves the widget creation to build_image_window.
// keep is handed over as the registering function, so building must be set before this runs.
Widget _Uxbuild_HDF_image() {
    using namespace gryvane;
    // Other code finds widgets by these names: drawing_area() looks up drawingArea1, and
    // HDF_image_create looks up menu1_p8, menu1_p9_b1, menu1_p12_b5 and menu1_p2_b5. After a
    // renaming those lookups give null and the steps that depend on them are skipped without a
    // message.
    ImageWindowForm form{"HDF_image", 820, 180, false, false, "drawingArea1", "menu1",
                         nullptr, kMenuNames, std::size(kMenuNames), {}, {}};
    ImageMenuActions &a = form.actions;
    a.file = {act(read_files), act(HDF_print_image, 0), act(close_window)};
    a.window = {act(Zoom_drawing), act(Unzoom_drawing), act(Auto_zoom), act(Values_drawing),
                act(Quality_bits_stas)};
    a.color = {act(Set_mmz), set_color_lut};
    a.plot = {act(Draw_radial), act(Draw_histogram), act(Draw_set_plot_param, 1)};
    a.send = act(HDF_Sendto);
    a.help = {help, act(HDF_frenchmanual), false};
    form.callbacks = {act(Destroy_drawing), act(resized), act(exposed), free_record, false};
    const ImageWindowParts w = build_image_window(form, building, keep, on);
    HDF_image_shell = w.shell;
    return w.main;
}

}  // namespace

// Returns the main window, not the shell, which image_window.cpp reaches as its parent. The record
// has to exist before the build because keep() fills it.
Widget create_HDF_image() {
    building = new ImageFormRecord;
    UxHDF_imageContext = building;
    Widget top = _Uxbuild_HDF_image();
    building = nullptr;
    return top;
}
