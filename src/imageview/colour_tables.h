// The fourteen built-in colour tables: loaders make a table the display's current one (the
// builders that fill caller arrays are the plotting engine's).
#pragma once

#include "plot/colour_table_builders.h"

// Remembers the number and loads table 1-14; any other number loads nothing.
void set_color_lut(int number);

void Set_grey1();
void Set_color2();
void Set_rainbow(int which);
void Set_unigeo();
void Set_unisei();
void Set_unitop();
void Set_addexp();
void Set_intec();
void Set_colsp();
void Set_grey2();
void Set_color1();
