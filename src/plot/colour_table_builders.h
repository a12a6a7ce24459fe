// The fourteen built-in colour tables: builders fill three caller arrays of 256 levels.
#pragma once

#include <cstdint>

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
