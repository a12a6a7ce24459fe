// Form of the AIRS mosaic window: a main window with File, Color and Help menus, the
// read-out strip and the drawing area of the mosaic.
#include "airs/airs.h"
#include "airs/airs_forms.h"

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "app/image_window_form.h"

#include <Xm/Xm.h>

#include <cstring>
#include <iterator>
#include <string>

// Builds the mosaic window's form and finds its widgets by name. While the form is being built,
// each widget goes into a context record at the next free place, and kNames lists the names in
// that same order, so a lookup searches one array and answers from the other. The menu actions and
// window callbacks lead to the mosaic's read, close, palette, resize, repaint and destroy
// functions.
Widget HDF_AIRS_image_shell = nullptr;

namespace {

// Handle names in the order of the record.
const char *const kNames[gryvane::AIRS_MOSAIC_HANDLES] = {
    "HDF_AIRS_image", "drawingArea10", "label133", "menu32", "menu1_p19", "menu1_p1_b15",
    "menu1_p1_b17", "menu1_top_b9", "menu1_p27", "menu12_p1", "menu12_p10_b15",
    "menu12_p10_b16", "menu12_p10_b17", "menu12_p10_b18", "menu12_p10_b19", "menu12_p10_b20",
    "menu12_p10_b21", "menu12_p10_b22", "menu12_p10_b23", "menu12_p10_b24", "menu12_p10_b25",
    "menu12_p10_b26", "menu12_p10_b27", "menu12_p10_b28", "menu1_p21_b6", "menu1_top_b13",
    "menu1_p28", "menu1_p9_b19", "menu1_p9_b25", "menu1_p29", "menu1_p10_b5", "menu1_p10_b6",
    "menu1_p9_b26", "menu1_p30", "menu1_p12_b11", "menu1_p12_b12", "menu1_p12_b13",
    "menu1_p12_b14", "menu1_p12_b15", "menu1_p9_b27", "menu1_p31", "menu1_p13_b5",
    "menu1_p13_b6", "menu1_p9_b28", "menu1_p32", "menu1_p14_b7", "menu1_p14_b8", "menu1_p14_b9",
    "menu1_p9_b29", "menu1_p9_b30", "menu1_p22_b1", "menu1_p9_b31", "menu1_p22_b2",
    "menu1_p22_b3", "menu1_p22_b4", "menu1_p22_b5", "menu1_p22_b6", "menu1_p22_b7",
    "menu1_p22_b8", "menu1_p9_b32", "menu1_p9_b33", "menu1_p9_b34", "menu1_top_b14"};

}  // namespace

gryvane::AirsMosaicForm *UxHDF_AIRS_imageContext = nullptr;

namespace {

using gryvane::AirsMosaicForm;
// Set only while _Ux_create_HDF_AIRS_image runs; keep dereferences it without a test, so it may be
// called only during that time.
AirsMosaicForm *building = nullptr;

const gryvane::ContextBinder on(
    gryvane::context_slot<AirsMosaicForm, &UxHDF_AIRS_imageContext>());

Widget keep(Widget w) {
    // The place depends solely on the order of creation, so adding or moving a widget means
    // changing kNames in the same way, and the total must stay within AIRS_MOSAIC_HANDLES.
    building->w[building->count++] = w;
    UxPutContext(w, building);
    return w;
}

void help(int topic) { HDF_map_Help(topic); }
void resized(Widget w, XtPointer call) { Resize_drawingA(w, UxHDF_AIRS_imageContext, call); }
void exposed(Widget w, XtPointer call) { Expose_drawingA(w, UxHDF_AIRS_imageContext, call); }

// The read-out strip over the mosaic.
void read_out(Widget drawing) {
    using namespace gryvane;
    keep(create_label("label133", drawing, 0, 1, 517, 22, std::string(110, '.').c_str(),
                      {{XmNalignment, XmALIGNMENT_BEGINNING}, colour(XmNforeground, "black")}));
}

// The menus' handles follow the main window, the drawing, the read-out and the menu bar.
constexpr int kFirstMenuHandle = 4;

Widget _Uxbuild_HDF_AIRS_image() {
    using namespace gryvane;
    // The menu builder gets the names from index 4 on: its first handle is menu1_p19, and 63-4 =
    // 59 names remain.
    ImageWindowForm form{"HDF_AIRS_image", 724, 204, false, false, "drawingArea10", "menu32",
                         read_out, kNames + kFirstMenuHandle,
                         std::size(kNames) - kFirstMenuHandle, {}, {}};
    ImageMenuActions &a = form.actions;
    a.file.read = act(HDF_read_files_createA);
    a.file.close = act(Exit_drawingCloseA);
    a.color.palette = set_color_lutA;
    a.help = {help, act(HDF_frenchmanual), true};
    form.callbacks = {act(Destroy_drawingA), act(resized), act(exposed), UxFreeClientDataCB, false};
    const ImageWindowParts w = build_image_window(form, building, keep, on);
    // HDF_AIRS_image_create sets the size, title and colormap through this global, so it must be
    // set before the builder returns.
    HDF_AIRS_image_shell = w.shell;
    return w.main;
}

}  // namespace

Widget _Ux_create_HDF_AIRS_image() {
    building = gryvane::new_context_record<AirsMosaicForm>();
    // Set before the widgets are built, because the callback binder refers to the context through
    // this global.
    UxHDF_AIRS_imageContext = building;
    Widget top = _Uxbuild_HDF_AIRS_image();
    building = nullptr;
    return top;
}

Widget create_HDF_AIRS_image() { return _Ux_create_HDF_AIRS_image(); }

Widget gryvane::airs_mosaic_widget(const char *name) {
    auto *r = form_record<AirsMosaicForm, &UxHDF_AIRS_imageContext>(SLOT_AIRS);
    if (!r) return nullptr;
    // Only the handles kept so far are searched, so a partly filled record never yields an unset
    // one. An unknown name gives null.
    for (int i = 0; i < r->count; ++i)
        if (std::strcmp(kNames[i], name) == 0) return r->w[i];
    return nullptr;
}
