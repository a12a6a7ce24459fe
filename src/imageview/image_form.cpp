// Form of the generic image window: a main window with its menu bar and the drawing.
#include "imageview/imageview.h"

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "hdf/hdf.h"
#include "imageview/hooks.h"

#include <Xm/DrawingA.h>
#include <Xm/MainW.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>
#include <vector>

Widget HDF_image_shell = nullptr;

namespace {

// The form's record: every named widget in creation order.
struct ImageFormRecord {
    std::vector<Widget> widgets;
};
XtPointer UxHDF_imageContext = nullptr;

ImageFormRecord *building = nullptr;

Widget keep(Widget w) {
    building->widgets.push_back(w);
    UxPutContext(w, building);
    return w;
}

const gryvane::ContextBinder on(gryvane::context_slot<void, &UxHDF_imageContext>());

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

void resized(Widget w, XtPointer) { Resize_drawing(w); }
void exposed(Widget w, XtPointer call) { Expose_drawing(w, UxHDF_imageContext, call); }

void free_record(Widget, XtPointer client, XtPointer) {
    delete static_cast<ImageFormRecord *>(client);
}

// The colour-table entries in menu order; the number passed is the position.
const char *const kPalette[14][2] = {
    {"menu1_p11_b4", "Gray scale"},   {"menu1_p11_b5", "Rainbow0"},
    {"menu1_p11_b14", "Rainbow1"},    {"menu1_p11_b15", "Rainbow2"},
    {"menu1_p11_b16", "Rainbow3"},    {"menu1_p11_b17", "Rainbow4"},
    {"menu1_p11_b7", "Geodesic"},     {"menu1_p11_b8", "Seismic"},
    {"menu1_p11_b9", "Topographic"},  {"menu1_p11_b10", "Additive"},
    {"menu1_p11_b11", "CEE"},         {"menu1_p11_b6", "X11 (64 colors)"},
    {"menu1_p11_b12", "Gray scale (16 levels)"}, {"menu1_p11_b13", "Rainbow0 (16 colors)"}};

Widget _Uxbuild_HDF_image() {
    using namespace gryvane;
    HDF_image_shell = create_form_shell("HDF_image", 820, 180, 532, 443);
    Widget main = keep(create_widget(xmMainWindowWidgetClass, "HDF_image", HDF_image_shell,
                                     UNPLACED, UNPLACED, 532, 443));
    Widget drawing =
        keep(create_drawing_area("drawingArea1", main, UNPLACED, UNPLACED, UNPLACED, UNPLACED));
    Widget bar = keep(create_widget(xmRowColumnWidgetClass, "menu1", main, UNPLACED, UNPLACED,
                                    UNPLACED, UNPLACED,
                                    {{XmNrowColumnType, XmMENU_BAR},
                                     {XmNmenuAccelerator, "<KeyUp>F10"}}));

    Widget file = pane(bar, "menu1_p1");
    push(file, "menu1_p1_b1", "Read...", act(read_files));
    push(file, "menu1_p1_b3", "Print...", act(HDF_print_image, 0));
    push(file, "menu1_p1_b2", "Close", act(close_window));
    cascade(bar, "menu1_top_b1", "File", file);

    Widget window = pane(bar, "menu1_p2");
    push(window, "menu1_p2_b1", "Zoom", act(Zoom_drawing));
    push(window, "menu1_p2_b2", "Full image", act(Unzoom_drawing));
    push(window, "menu1_p2_b4", "Scroll zoom...", act(Auto_zoom));
    push(window, "menu1_p2_b3", "Cursor values...", act(Values_drawing));
    push(window, "menu1_p2_b5", "Quality bit stats...", act(Quality_bits_stas));
    cascade(bar, "menu1_top_b2", "Window", window);

    Widget color = pane(bar, "menu1_p3");
    push(color, "menu1_p3_b1", "Contrast stretch...", act(Set_mmz));
    separator(color, "menu1_p3_b12");
    Widget palette = pane(color, "menu1_p11");
    for (int i = 0; i < 14; ++i) push(palette, kPalette[i][0], kPalette[i][1], act(set_color_lut, i + 1));
    cascade(color, "menu1_p3_b13", "Color palette", palette);
    cascade(bar, "menu1_top_b3", "Color", color);

    Widget plot = pane(bar, "menu1_p4");
    push(plot, "menu1_p4_b1", "Plot transect", act(Draw_radial));
    push(plot, "menu1_p4_b2", "Plot histogram", act(Draw_histogram));
    push(plot, "menu1_p4_b3", "Plot defaults...", act(Draw_set_plot_param, 1));
    cascade(bar, "menu1_top_b4", "Plot", plot);

    Widget send = pane(bar, "menu1_p8");
    push(send, "menu1_p8_b1", "Send to Dravost", act(HDF_Sendto));
    cascade(bar, "menu1_top_b6", "Dravost", send);

    Widget helpPane = pane(bar, "menu1_p9");
    push(helpPane, "menu1_p9_b2", "All", act(help, 0));
    separator(helpPane, "menu1_p9_b3");
    Widget hFile = pane(helpPane, "menu1_p10");
    push(hFile, "menu1_p10_b1", "Read...", act(help, 1));
    push(hFile, "menu1_p10_b2", "Print...", act(help, 2));
    cascade(helpPane, "menu1_p9_b8", "File->", hFile);
    Widget hWindow = pane(helpPane, "menu1_p12");
    const char *const windowHelp[5] = {"Zoom", "Full image", "Scroll zoom...", "Cursor values...",
                                       "Quality bit stats..."};
    for (int i = 0; i < 5; ++i) {
        std::string name = "menu1_p12_b" + std::to_string(i + 1);
        push(hWindow, name.c_str(), windowHelp[i], act(help, 3 + i));
    }
    cascade(helpPane, "menu1_p9_b9", "Window->", hWindow);
    Widget hColor = pane(helpPane, "menu1_p13");
    push(hColor, "menu1_p13_b1", "Contrast stretch...", act(help, 8));
    push(hColor, "menu1_p13_b2", "Color palette", act(help, 9));
    cascade(helpPane, "menu1_p9_b10", "Color->", hColor);
    Widget hPlot = pane(helpPane, "menu1_p14");
    push(hPlot, "menu1_p14_b1", "Plot transect", act(help, 10));
    push(hPlot, "menu1_p14_b2", "Plot histogram", act(help, 11));
    push(hPlot, "menu1_p14_b3", "Plot settings...", act(help, 12));
    cascade(helpPane, "menu1_p9_b11", "Plot->", hPlot);
    Widget hSend = pane(helpPane, "menu1_p15");
    push(hSend, "menu1_p15_b1", "Send to Dravost...", act(help, 14));
    cascade(helpPane, "menu1_p9_b12", "Dravost->", hSend);
    separator(helpPane, "menu1_p9_b4");
    push(helpPane, "menu1_p9_b1", "FAQ", act(help, 20));
    push(helpPane, "menu1_p9_b5", "Authors", act(help, 21));
    separator(helpPane, "menu1_p9_b6");
    push(helpPane, "menu1_p9_b7", "French/English manual", act(HDF_frenchmanual));
    Widget helpCascade = cascade(bar, "menu1_top_b7", "Help", helpPane);
    XtVaSetValues(bar, XmNmenuHelpWidget, helpCascade, nullptr);

    XmMainWindowSetAreas(main, bar, nullptr, nullptr, nullptr, drawing);
    XtAddCallback(main, XmNdestroyCallback, free_record, building);
    on.destroy(main, act(Destroy_drawing));
    on.resize(drawing, act(resized));
    on.expose(drawing, act(exposed));
    return main;
}

}  // namespace

Widget create_HDF_image() {
    building = new ImageFormRecord;
    UxHDF_imageContext = building;
    Widget top = _Uxbuild_HDF_image();
    building = nullptr;
    return top;
}
