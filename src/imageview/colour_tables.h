// The fourteen built-in colour tables: builders fill three caller arrays of 256 levels,
// loaders make a table the display's current one.
#pragma once

#include <cstdint>

// Remembers the number and loads table 1-14; any other number loads nothing.
void set_color_lut(int number);
// Fills the caller's arrays with table 1-14; touches nothing else.
void load_color_lut(int number, uint16_t *red, uint16_t *green, uint16_t *blue);

void LOAD_grey1(uint16_t *red, uint16_t *green, uint16_t *blue);
void LOAD_color2(uint16_t *red, uint16_t *green, uint16_t *blue);
void LOAD_rainbow(int which, uint16_t *red, uint16_t *green, uint16_t *blue);
void LOAD_unigeo(uint16_t *red, uint16_t *green, uint16_t *blue);
void LOAD_unisei(uint16_t *red, uint16_t *green, uint16_t *blue);
void LOAD_unitop(uint16_t *red, uint16_t *green, uint16_t *blue);
void LOAD_addexp(uint16_t *red, uint16_t *green, uint16_t *blue);
void LOAD_intec(uint16_t *red, uint16_t *green, uint16_t *blue);
void LOAD_colsp(uint16_t *red, uint16_t *green, uint16_t *blue);
void LOAD_grey2(uint16_t *red, uint16_t *green, uint16_t *blue);
void LOAD_color1(uint16_t *red, uint16_t *green, uint16_t *blue);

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
