// Colour maps and colour cells.
#include "app/display.h"

#include "app/app.h"

#include <cstdio>
#include <string>

void create_SPEC() {}
void create_cmaps() {}
ColorCellState INITC = {};

void Set_mainwindow_colors() { INITC.mainColorsSet = 1; }
void setwindowcolormap(int, Widget, Widget) {}
void save_color_lut_nb(int number) {
    std::string path = std::string(dirHome) + "/.Gryvane/LastColorLut";
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "%d", number);
    std::fclose(f);
}
// Stand-in: no colour cells and no image window to redraw yet.
void load_lut_on_window(uint16_t *, uint16_t *, uint16_t *) {}
int load_color_lut_nb() { return 0; }
