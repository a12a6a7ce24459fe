// Form of the MODIS image window: a main window with its menu bar and the drawing.
#include <Xm/DrawingA.h>
#include <Xm/Label.h>
#include <Xm/MainW.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <cstring>
#include <string>

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "imageview/imageview.h"
#include "modis/hooks.h"
#include "modis/modis_window.h"

using gryvane::call_hook;
using gryvane::MODIS_HOOKS;

Widget HDF_MODIS_image_shell = nullptr;
ModisImageForm *UxHDF_MODIS_imageContext = nullptr;

namespace {

ModisImageForm *building = nullptr;

Widget keep(Widget w) {
    if (building->count < 72) building->widgets[building->count++] = w;
    UxPutContext(w, building);
    return w;
}

const gryvane::ContextBinder on(
    gryvane::context_slot<ModisImageForm, &UxHDF_MODIS_imageContext>());

Widget pane(Widget parent, const char *name) { return keep(gryvane::create_pane(parent, name)); }
Widget push(Widget p, const char *name, const char *label, const gryvane::FormAction &a) {
    Widget w = keep(gryvane::create_push(p, name, label));
    on.activate(w, a);
    return w;
}
void separator(Widget p, const char *name) { keep(gryvane::create_separator(p, name)); }
void print_image(int which) { call_hook(MODIS_HOOKS.print_image, which); }
Widget cascade(Widget parent, const char *name, const char *label, Widget sub) {
    return keep(gryvane::create_cascade(parent, name, label, sub));
}

void help(int topic) { HDF_map_Help(topic); }
void close_window() { Exit_drawingCloseM(nullptr); }
void resized(Widget w, XtPointer) { Resize_drawingM(w); }
void exposed(Widget w, XtPointer) { Expose_drawingM(w, 0, 0); }
void destroyed(Widget w, XtPointer) { Destroy_drawingM(w); }

const char *const kPalette[14] = {"Gray scale", "Rainbow0", "Rainbow1", "Rainbow2", "Rainbow3",
                                  "Rainbow4", "Geodesic", "Seismic", "Topographic", "Additive",
                                  "CEE", "X11 (64 colors)", "Gray scale (16 levels)",
                                  "Rainbow0 (16 colors)"};

Widget _Uxbuild_HDF_MODIS_image() {
    using namespace gryvane;
    HDF_MODIS_image_shell = create_form_shell("HDF_MODIS_image", 820, 180, 532, 443);
    XtVaSetValues(HDF_MODIS_image_shell, XmNtitle, "HDF_MODIS_image", XmNiconName,
                  "HDF_MODIS_image", nullptr);
    Widget main = keep(create_widget(xmMainWindowWidgetClass, "HDF_MODIS_image",
                                     HDF_MODIS_image_shell, UNPLACED, UNPLACED, 532, 443,
                                     {{XmNunitType, XmPIXELS}}));
    Widget drawing = keep(
        create_drawing_area("drawingArea6", main, UNPLACED, UNPLACED, UNPLACED, UNPLACED));
    keep(create_label("label68", drawing, 12, 10, 42, 17, "",
                      {colour(XmNforeground, "black"), colour(XmNbackground, "white"),
                       {XmNalignment, XmALIGNMENT_BEGINNING}}));
    keep(create_text_field("text62", drawing, 10, 10, 516, 22));
    Widget bar = keep(create_widget(xmRowColumnWidgetClass, "menu12", main, UNPLACED, UNPLACED,
                                    UNPLACED, UNPLACED,
                                    {{XmNrowColumnType, XmMENU_BAR},
                                     {XmNmenuAccelerator, "<KeyUp>F10"}}));

    Widget file = pane(bar, "menu1_p16");
    push(file, "menu1_p1_b11", "Read...", act(HDF_read_files_createM));
    push(file, "menu1_p1_b12", "Print...", act(print_image, 1));
    push(file, "menu1_p1_b13", "Close", act(close_window));
    cascade(bar, "menu1_top_b5", "File", file);

    Widget window = pane(bar, "menu1_p17");
    push(window, "menu1_p2_b6", "Zoom", act(Zoom_drawingM));
    push(window, "menu1_p2_b7", "Full image", act(Unzoom_drawingM));
    push(window, "menu1_p2_b9", "Cursor values...", act(Values_drawingM));
    cascade(bar, "menu1_top_b8", "Window", window);

    Widget color = pane(bar, "menu1_p21");
    push(color, "menu1_p21_b2", "Contrast stretch...", act(Set_mmzM));
    separator(color, "menu1_p21_b3");
    Widget palette = pane(color, "menu12_p10");
    for (int i = 0; i < 14; ++i) {
        const std::string name = "menu12_p10_b" + std::to_string(i + 1);
        push(palette, name.c_str(), kPalette[i], act(set_color_lutM, i + 1));
    }
    cascade(color, "menu1_p21_b4", "Color palette", palette);
    cascade(bar, "menu1_top_b11", "Color", color);

    Widget h = pane(bar, "menu1_p22");
    push(h, "menu1_p9_b13", "All", act(help, 0));
    separator(h, "menu1_p9_b14");
    Widget hFile = pane(h, "menu1_p23");
    push(hFile, "menu1_p10_b3", "Read...", act(help, 1));
    push(hFile, "menu1_p10_b4", "Print...", act(help, 2));
    cascade(h, "menu1_p9_b15", "File->", hFile);
    Widget hWindow = pane(h, "menu1_p24");
    push(hWindow, "menu1_p12_b6", "Zoom", act(help, 3));
    push(hWindow, "menu1_p12_b7", "Full image", act(help, 4));
    push(hWindow, "menu1_p12_b8", "Scroll zoom...", act(help, 5));
    push(hWindow, "menu1_p12_b9", "Cursor values...", act(help, 6));
    push(hWindow, "menu1_p12_b10", "Quality bit stats...", act(help, 7));
    cascade(h, "menu1_p9_b16", "Window->", hWindow);
    Widget hColor = pane(h, "menu1_p25");
    push(hColor, "menu1_p13_b3", "Contrast stretch...", act(help, 8));
    push(hColor, "menu1_p13_b4", "Color palette", act(help, 9));
    cascade(h, "menu1_p9_b17", "Color->", hColor);
    Widget hPlot = pane(h, "menu1_p26");
    push(hPlot, "menu1_p14_b4", "Plot transect", act(help, 10));
    push(hPlot, "menu1_p14_b5", "Plot histogram", act(help, 11));
    push(hPlot, "menu1_p14_b6", "Plot settings...", act(help, 12));
    cascade(h, "menu1_p9_b18", "Plot->", hPlot);
    separator(h, "menu1_p9_b20");
    keep(create_menu_label(h, "menu1_p22_b14", "Gryvane Modis"));
    push(h, "menu1_p9_b21", "Description", act(help, 50));
    push(h, "menu1_p22_b19", "Atm corrections..", act(help, 55));
    push(h, "menu1_p22_b15", "Menus && options", act(help, 51));
    push(h, "menu1_p22_b17", "Map drawing", act(help, 52));
    push(h, "menu1_p22_b16", "Background tasks", act(help, 53));
    push(h, "menu1_p22_b18", "How To: Fast examples", act(help, 54));
    separator(h, "menu1_p22_b13");
    push(h, "menu1_p22_b12", "FAQ", act(help, 20));
    push(h, "menu1_p9_b22", "Authors", act(help, 21));
    separator(h, "menu1_p9_b23");
    push(h, "menu1_p9_b24", "French/English manual", act(HDF_frenchmanual));
    Widget helpCascade = cascade(bar, "menu1_top_b12", "Help", h);
    XtVaSetValues(bar, XmNmenuHelpWidget, helpCascade, nullptr);

    on.destroy(main, building, act(destroyed));
    on.resize(drawing, act(resized));
    on.expose(drawing, act(exposed));
    XmMainWindowSetAreas(main, bar, nullptr, nullptr, nullptr, drawing);
    return main;
}

}  // namespace

Widget create_HDF_MODIS_image() {
    building = gryvane::new_context_record<ModisImageForm>();
    UxHDF_MODIS_imageContext = building;
    Widget top = _Uxbuild_HDF_MODIS_image();
    building = nullptr;
    return top;
}

Widget modis_form_widget(const char *name) {
    if (!Drawing_window[SLOT_MODIS].widget) return nullptr;
    auto *f = static_cast<ModisImageForm *>(UxGetContext(Drawing_window[SLOT_MODIS].widget));
    if (!f) return nullptr;
    for (int i = 0; i < f->count; i++)
        if (f->widgets[i] && std::strcmp(XtName(f->widgets[i]), name) == 0) return f->widgets[i];
    return nullptr;
}
