// Lines and stroke-font text drawn into 16-bit pictures.
#pragma once

#include <cstdint>

// Draws a line of `value` into a width x height 16-bit picture, its ends squashed into the
// picture; with flag set, value2 also into the next value of each point.
void bytvec_short(int x0, int y0, int x1, int y1, uint16_t *picture, int width, int height,
                  int value, int value2, int flag);
// One symbol of the stroke font from pen position (*x, *y), which moves on to the next
// character's origin.
void bytsigne_short(int symbol, double cosine, double sine, int sx, int sy, int *x, int *y,
                    double size, uint16_t *picture, int width, int height, int value,
                    int value2, int doubleWidth);

// Draws a text with the stroke font into a 16-bit picture of width x height.
void bytcara_short(const char *text, double angle, int x, int y, double size, uint16_t *picture,
                   int width, int height, int first, int second);
