// Form of the AIRS mosaic window: a main window with File, Color and Help menus, the
// read-out strip and the drawing area of the mosaic.
#include "airs/airs.h"
#include "airs/airs_forms.h"

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"

#include <Xm/DrawingA.h>
#include <Xm/MainW.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include <cstring>
#include <utility>
#include <vector>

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
using gryvane::FormAction;
AirsMosaicForm *building = nullptr;
std::vector<std::pair<Widget, FormAction>> activations;

const gryvane::ContextBinder on(
    gryvane::context_slot<AirsMosaicForm, &UxHDF_AIRS_imageContext>());

Widget keep(Widget w) {
    building->w[building->count++] = w;
    UxPutContext(w, building);
    return w;
}
Widget pane(Widget parent, const char *name) { return keep(gryvane::create_pane(parent, name)); }
Widget push(Widget p, const char *name, const char *label, const FormAction &a) {
    Widget w = keep(gryvane::create_push(p, name, label));
    activations.emplace_back(w, a);
    return w;
}
Widget cascade(Widget parent, const char *name, const char *label, Widget sub) {
    return keep(gryvane::create_cascade(parent, name, label, sub));
}

void help(int topic) { HDF_map_Help(topic); }
void resized(Widget w, XtPointer call) { Resize_drawingA(w, UxHDF_AIRS_imageContext, call); }
void exposed(Widget w, XtPointer call) { Expose_drawingA(w, UxHDF_AIRS_imageContext, call); }

const char *const kPalette[14] = {"Gray scale", "Rainbow0", "Rainbow1", "Rainbow2",
                                  "Rainbow3", "Rainbow4", "Geodesic", "Seismic",
                                  "Topographic", "Additive", "CEE", "X11 (64 colors)",
                                  "Gray scale (16 levels)", "Rainbow0 (16 colors)"};

Widget _Uxbuild_HDF_AIRS_image() {
    using namespace gryvane;
    HDF_AIRS_image_shell = create_form_shell("HDF_AIRS_image", 724, 204, 532, 443);
    Widget main = keep(create_widget(xmMainWindowWidgetClass, "HDF_AIRS_image",
                                     HDF_AIRS_image_shell, UNPLACED, UNPLACED, 532, 443));
    Widget drawing =
        keep(create_drawing_area("drawingArea10", main, UNPLACED, UNPLACED, UNPLACED, UNPLACED));
    keep(create_label("label133", drawing, 0, 1, 517, 22, std::string(110, '.').c_str(),
                      {{XmNalignment, XmALIGNMENT_BEGINNING}, colour(XmNforeground, "black")}));
    Widget bar = keep(create_widget(xmRowColumnWidgetClass, "menu32", main, UNPLACED, UNPLACED,
                                    UNPLACED, UNPLACED,
                                    {{XmNrowColumnType, XmMENU_BAR},
                                     {XmNmenuAccelerator, "<KeyUp>F10"}}));

    Widget file = pane(bar, "menu1_p19");
    push(file, "menu1_p1_b15", "Read...", act(HDF_read_files_createA));
    push(file, "menu1_p1_b17", "Close", act(Exit_drawingCloseA));
    cascade(bar, "menu1_top_b9", "File", file);

    Widget color = pane(bar, "menu1_p27");
    Widget palette = pane(color, "menu12_p1");
    for (int i = 0; i < 14; ++i) {
        const std::string name = "menu12_p10_b" + std::to_string(15 + i);
        push(palette, name.c_str(), kPalette[i], act(set_color_lutA, i + 1));
    }
    cascade(color, "menu1_p21_b6", "Color palette", palette);
    cascade(bar, "menu1_top_b13", "Color", color);

    Widget h = pane(bar, "menu1_p28");
    push(h, "menu1_p9_b19", "All", act(help, 0));
    keep(create_separator(h, "menu1_p9_b25"));
    Widget hFile = pane(h, "menu1_p29");
    push(hFile, "menu1_p10_b5", "Read...", act(help, 1));
    push(hFile, "menu1_p10_b6", "Print...", act(help, 2));
    cascade(h, "menu1_p9_b26", "File->", hFile);
    Widget hWindow = pane(h, "menu1_p30");
    const char *const windowHelp[5] = {"Zoom", "Full image", "Scroll zoom...", "Cursor values...",
                                       "Quality bit stats..."};
    for (int i = 0; i < 5; ++i) {
        const std::string name = "menu1_p12_b" + std::to_string(11 + i);
        push(hWindow, name.c_str(), windowHelp[i], act(help, 3 + i));
    }
    cascade(h, "menu1_p9_b27", "Window->", hWindow);
    Widget hColor = pane(h, "menu1_p31");
    push(hColor, "menu1_p13_b5", "Contrast stretch...", act(help, 8));
    push(hColor, "menu1_p13_b6", "Color palette", act(help, 9));
    cascade(h, "menu1_p9_b28", "Color->", hColor);
    Widget hPlot = pane(h, "menu1_p32");
    push(hPlot, "menu1_p14_b7", "Plot transect", act(help, 10));
    push(hPlot, "menu1_p14_b8", "Plot histogram", act(help, 11));
    push(hPlot, "menu1_p14_b9", "Plot settings...", act(help, 12));
    cascade(h, "menu1_p9_b29", "Plot->", hPlot);
    keep(create_separator(h, "menu1_p9_b30"));
    keep(create_menu_label(h, "menu1_p22_b1", "Gryvane Modis"));
    push(h, "menu1_p9_b31", "Description", act(help, 50));
    push(h, "menu1_p22_b2", "Atm corrections..", act(help, 55));
    push(h, "menu1_p22_b3", "Menus && options", act(help, 51));
    push(h, "menu1_p22_b4", "Map drawing", act(help, 52));
    push(h, "menu1_p22_b5", "Background tasks", act(help, 53));
    push(h, "menu1_p22_b6", "How To: Fast examples", act(help, 54));
    keep(create_separator(h, "menu1_p22_b7"));
    push(h, "menu1_p22_b8", "FAQ", act(help, 20));
    push(h, "menu1_p9_b32", "Authors", act(help, 21));
    keep(create_separator(h, "menu1_p9_b33"));
    push(h, "menu1_p9_b34", "French/English manual", act(HDF_frenchmanual));
    Widget helpCascade = cascade(bar, "menu1_top_b14", "Help", h);
    XtVaSetValues(bar, XmNmenuHelpWidget, helpCascade, nullptr);

    XmMainWindowSetAreas(main, bar, nullptr, nullptr, nullptr, drawing);
    on.destroy(main, building, act(Destroy_drawingA));
    on.resize(drawing, act(resized));
    on.expose(drawing, act(exposed));
    for (const auto &a : activations) on.activate(a.first, a.second);
    activations.clear();
    return main;
}

}  // namespace

Widget _Ux_create_HDF_AIRS_image() {
    building = gryvane::new_context_record<AirsMosaicForm>();
    UxHDF_AIRS_imageContext = building;
    Widget top = _Uxbuild_HDF_AIRS_image();
    building = nullptr;
    return top;
}

Widget create_HDF_AIRS_image() { return _Ux_create_HDF_AIRS_image(); }

Widget gryvane::airs_mosaic_widget(const char *name) {
    auto *r = form_record<AirsMosaicForm, &UxHDF_AIRS_imageContext>(SLOT_AIRS);
    if (!r) return nullptr;
    for (int i = 0; i < r->count; ++i)
        if (std::strcmp(kNames[i], name) == 0) return r->w[i];
    return nullptr;
}
