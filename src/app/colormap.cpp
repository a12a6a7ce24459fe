// Colour maps and colour cells.
#include "app/display.h"

void create_SPEC() {}
void create_cmaps() {}
void Set_mainwindow_colors() {}
void setwindowcolormap(int, Widget, Widget) {}
void save_color_lut_nb(int) {}
int load_color_lut_nb() { return 0; }
