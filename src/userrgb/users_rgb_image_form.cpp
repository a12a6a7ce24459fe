// Form of a user RGB window: a main window with its menu bar and the drawing, built once
// per slot, each copy with its own context record.
#include <Xm/Xm.h>

#include <iterator>

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "app/image_window_form.h"
#include "modis/modis_window.h"
#include "userrgb/windows.h"

Widget HDF_USERS_RGB_image_shell = nullptr;
UsersRgbImageForm *UxHDF_USERS_RGB_imageContext = nullptr;

namespace {

UsersRgbImageForm *building = nullptr;

Widget keep(Widget w) {
    if (building->count < 50) building->widgets[building->count++] = w;
    UxPutContext(w, building);
    return w;
}

const gryvane::ContextBinder on(
    gryvane::context_slot<UsersRgbImageForm, &UxHDF_USERS_RGB_imageContext>());

// The drawing of the window whose menu was used.
Widget drawing() { return UxHDF_USERS_RGB_imageContext->widgets[1]; }

void help(int topic) { HDF_map_Help(topic); }
void print() { HDF_print_imageURGB(drawing()); }
void close_window() { Exit_drawingCloseUSR(drawing()); }
void zoom() { Zoom_drawingUSR(drawing()); }
void unzoom() { Unzoom_drawingUSR(drawing()); }
void values() { Values_drawingUSR(drawing()); }
void resized(Widget w, XtPointer) { Resize_drawingUSR(w); }
void exposed(Widget w, XtPointer) { Expose_drawingUSR(w); }
void destroyed(Widget w, XtPointer) { Destroy_drawingUSR(w); }

// The menus' widgets in creation order: File, Window, Help.
const char *const kMenuNames[] = {
    "menu1_p20", "menu1_p1_b16", "menu1_p1_b18", "menu1_p1_b19", "menu1_top_b10",
    "menu1_p33", "menu1_p2_b8", "menu1_p2_b10", "menu1_p2_b11", "menu1_top_b15",
    "menu1_p35", "menu1_p9_b35", "menu1_p9_b36", "menu1_p36", "menu1_p10_b7", "menu1_p10_b8",
    "menu1_p9_b37", "menu1_p37", "menu1_p12_b16", "menu1_p12_b17", "menu1_p12_b18",
    "menu1_p12_b19", "menu1_p12_b20", "menu1_p9_b38", "menu1_p38", "menu1_p13_b7",
    "menu1_p13_b8", "menu1_p9_b39", "menu1_p39", "menu1_p14_b10", "menu1_p14_b11",
    "menu1_p14_b12", "menu1_p9_b40", "menu1_p9_b41", "menu1_p22_b9", "menu1_p9_b42",
    "menu1_p22_b10", "menu1_p22_b11", "menu1_p22_b20", "menu1_p22_b21", "menu1_p22_b22",
    "menu1_p22_b23", "menu1_p22_b24", "menu1_p9_b43", "menu1_p9_b44", "menu1_p9_b45",
    "menu1_top_b17"};

Widget _Uxbuild_HDF_USERS_RGB_image() {
    using namespace gryvane;
    ImageWindowForm form{"HDF_USERS_RGB_image", 270, 212, true, true, "drawingArea12", "menu35",
                         nullptr, kMenuNames, std::size(kMenuNames), {}, {}};
    ImageMenuActions &a = form.actions;
    a.file = {act(HDF_read_files_createM), act(print), act(close_window)};
    a.window.zoom = act(zoom);
    a.window.unzoom = act(unzoom);
    a.window.values = act(values);
    a.help = {help, act(HDF_frenchmanual), true};
    form.callbacks = {act(destroyed), act(resized), act(exposed), UxFreeClientDataCB, true};
    const ImageWindowParts w = build_image_window(form, building, keep, on);
    HDF_USERS_RGB_image_shell = w.shell;
    return w.main;
}

}  // namespace

// The new window's record stays current so that its opener reads the drawing from it.
Widget create_HDF_USERS_RGB_image() {
    building = gryvane::new_context_record<UsersRgbImageForm>();
    UxHDF_USERS_RGB_imageContext = building;
    Widget top = _Uxbuild_HDF_USERS_RGB_image();
    building = nullptr;
    return top;
}
