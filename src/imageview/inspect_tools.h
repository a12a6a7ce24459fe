// Tools of the generic image window for inspecting the image: the pixel-value window, the
// magnifier and the contrast-stretch dialog.
#pragma once

typedef struct _WidgetRec *Widget;

// ---- pixel-value window (slot 4)
extern Widget HDF_pixel_value_shell;
void Values_drawing();
Widget create_HDF_pixel_value();
// Rebuilds the window's text for image pixel (x, y).
void Zel_values_print(int x, int y);
// Reprints for the last clicked pixel while the window is shown.
void Zel_values_printext();
void Zel_values_printA(int x, int y);
void Ze_pixelvalexit();
void Ze_pixelvaldestroy();
void Ze_pixelvalset33();
void Ze_pixelvalset55();
void Ze_pixelvalset99();
void Ze_pixelvalsetslices();
void Ze_pixelvalsetbinary(int base);
void set_menu7(int base);

// ---- magnifier (slot 12; the slot holds the form's shell)
void Auto_zoom();
Widget create_HDF_zoom();
void HDF_autozoomdestroy();
void set_zoom_minmax();
void HDF_zoomFRLUT();
void HDF_zoomUp();
void HDF_zoomDa();
void HDF_zoomLe();
void HDF_zoomRi();
void HDD_autozoomexpose(Widget widget, void *client, void *call);
void auto_zoom_show(int x1, int y1, int x2, int y2);
void zoomapply();
void values_print(int x, int y);
void DrawCross(int x, int y);
void DrawDots(int x, int y);
void DrawRecZoom(unsigned long window, int x, int y, int width, int height);
void ze_draw_linezoom(unsigned long window, int x1, int y1, int x2, int y2, int colour, int width);
void annot_drawingArea2();

// ---- contrast-stretch dialog (slot 6)
extern int APPLYLECTURE;
void Set_mmz();
void Draw_mmz();
Widget create_HDF_set_stretch();
void HDF_apply_stretch();
void HDF_stretchexit();
void HDF_destroysetstretch();
void HDF_resetma_stretch();
void HDF_histo_stretcharea();
void HDF_histo_stretch();
void Draw_stretch_histo();
void stretch_histo_expose();

namespace gryvane {

struct StretchWidgets {
    Widget shell, apply, close, low, high, mask_list, mask_window, min_label, max_label,
        area_label, reset_mask, drawing, mouse_cutoff, select_area;
};
StretchWidgets stretch_widgets();

struct MagnifierWidgets {
    Widget shell, up, down, left, right, freeze, text, drawing;
};
MagnifierWidgets magnifier_widgets();

struct PixelValueWidgets {
    Widget text, size3, size5, size9, all_layers;
    Widget decimal, hexadecimal, binary, menu, close;
};
// The window's widgets (all null before it is created).
PixelValueWidgets pixel_value_widgets();

}  // namespace gryvane
