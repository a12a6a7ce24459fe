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

namespace gryvane {

struct PixelValueWidgets {
    Widget text, size3, size5, size9, all_layers;
    Widget decimal, hexadecimal, binary, menu, close;
};
// The window's widgets (all null before it is created).
PixelValueWidgets pixel_value_widgets();

}  // namespace gryvane
