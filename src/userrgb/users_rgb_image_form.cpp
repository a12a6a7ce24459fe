// Form of a user RGB window: a main window with its menu bar and the drawing, built once
// per slot, each copy with its own context record.
#include <Xm/DrawingA.h>
#include <Xm/MainW.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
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

Widget pane(Widget parent, const char *name) { return keep(gryvane::create_pane(parent, name)); }
Widget push(Widget p, const char *name, const char *label, const gryvane::FormAction &a) {
    Widget w = keep(gryvane::create_push(p, name, label));
    on.activate(w, a);
    return w;
}
void separator(Widget p, const char *name) { keep(gryvane::create_separator(p, name)); }
Widget cascade(Widget parent, const char *name, const char *label, Widget sub) {
    return keep(gryvane::create_cascade(parent, name, label, sub));
}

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

Widget _Uxbuild_HDF_USERS_RGB_image() {
    using namespace gryvane;
    HDF_USERS_RGB_image_shell = create_form_shell("HDF_USERS_RGB_image", 270, 212, 532, 443);
    XtVaSetValues(HDF_USERS_RGB_image_shell, XmNtitle, "HDF_USERS_RGB_image", XmNiconName,
                  "HDF_USERS_RGB_image", nullptr);
    Widget main = keep(create_widget(xmMainWindowWidgetClass, "HDF_USERS_RGB_image",
                                     HDF_USERS_RGB_image_shell, UNPLACED, UNPLACED, 532, 443,
                                     {{XmNunitType, XmPIXELS}}));
    Widget area = keep(
        create_drawing_area("drawingArea12", main, UNPLACED, UNPLACED, UNPLACED, UNPLACED));
    Widget bar = keep(create_widget(xmRowColumnWidgetClass, "menu35", main, UNPLACED, UNPLACED,
                                    UNPLACED, UNPLACED,
                                    {{XmNrowColumnType, XmMENU_BAR},
                                     {XmNmenuAccelerator, "<KeyUp>F10"}}));

    Widget file = pane(bar, "menu1_p20");
    push(file, "menu1_p1_b16", "Read...", act(HDF_read_files_createM));
    push(file, "menu1_p1_b18", "Print...", act(print));
    push(file, "menu1_p1_b19", "Close", act(close_window));
    cascade(bar, "menu1_top_b10", "File", file);

    Widget window = pane(bar, "menu1_p33");
    push(window, "menu1_p2_b8", "Zoom", act(zoom));
    push(window, "menu1_p2_b10", "Full image", act(unzoom));
    push(window, "menu1_p2_b11", "Cursor values...", act(values));
    cascade(bar, "menu1_top_b15", "Window", window);

    Widget h = pane(bar, "menu1_p35");
    push(h, "menu1_p9_b35", "All", act(help, 0));
    separator(h, "menu1_p9_b36");
    Widget hFile = pane(h, "menu1_p36");
    push(hFile, "menu1_p10_b7", "Read...", act(help, 1));
    push(hFile, "menu1_p10_b8", "Print...", act(help, 2));
    cascade(h, "menu1_p9_b37", "File->", hFile);
    Widget hWindow = pane(h, "menu1_p37");
    push(hWindow, "menu1_p12_b16", "Zoom", act(help, 3));
    push(hWindow, "menu1_p12_b17", "Full image", act(help, 4));
    push(hWindow, "menu1_p12_b18", "Scroll zoom...", act(help, 5));
    push(hWindow, "menu1_p12_b19", "Cursor values...", act(help, 6));
    push(hWindow, "menu1_p12_b20", "Quality bit stats...", act(help, 7));
    cascade(h, "menu1_p9_b38", "Window->", hWindow);
    Widget hColor = pane(h, "menu1_p38");
    push(hColor, "menu1_p13_b7", "Contrast stretch...", act(help, 8));
    push(hColor, "menu1_p13_b8", "Color palette", act(help, 9));
    cascade(h, "menu1_p9_b39", "Color->", hColor);
    Widget hPlot = pane(h, "menu1_p39");
    push(hPlot, "menu1_p14_b10", "Plot transect", act(help, 10));
    push(hPlot, "menu1_p14_b11", "Plot histogram", act(help, 11));
    push(hPlot, "menu1_p14_b12", "Plot settings...", act(help, 12));
    cascade(h, "menu1_p9_b40", "Plot->", hPlot);
    separator(h, "menu1_p9_b41");
    keep(create_menu_label(h, "menu1_p22_b9", "Gryvane Modis"));
    push(h, "menu1_p9_b42", "Description", act(help, 50));
    push(h, "menu1_p22_b10", "Atm corrections..", act(help, 55));
    push(h, "menu1_p22_b11", "Menus && options", act(help, 51));
    push(h, "menu1_p22_b20", "Map drawing", act(help, 52));
    push(h, "menu1_p22_b21", "Background tasks", act(help, 53));
    push(h, "menu1_p22_b22", "How To: Fast examples", act(help, 54));
    separator(h, "menu1_p22_b23");
    push(h, "menu1_p22_b24", "FAQ", act(help, 20));
    push(h, "menu1_p9_b43", "Authors", act(help, 21));
    separator(h, "menu1_p9_b44");
    push(h, "menu1_p9_b45", "French/English manual", act(HDF_frenchmanual));
    Widget helpCascade = cascade(bar, "menu1_top_b17", "Help", h);
    XtVaSetValues(bar, XmNmenuHelpWidget, helpCascade, nullptr);

    on.destroy(main, building, act(destroyed));
    on.resize(area, act(resized));
    on.expose(area, act(exposed));
    XmMainWindowSetAreas(main, bar, nullptr, nullptr, nullptr, area);
    return main;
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
