// Services of the image overlays, legends and text subsystem that other subsystems call.
#pragma once

#include <cstdint>

// Resets the ten colour-scale legend records.
void init_colorscale_structure();
// Reads the per-user overlay settings (Addings).
void load_user_addings();
// Draws a line of `value` into a width x height 16-bit picture; with flag set, value2 also
// one pixel to the right of each point.
void bytvec_short(int x0, int y0, int x1, int y1, uint16_t *picture, int width, int height,
                  int value, int value2, int flag);

// The overlay option panel on its pixel-filter, map-overlay or grid page.
void plot_setpixfiters();
void plot_setmapadding();
void plot_setgridadding();

// Draws a text with the stroke font into a 16-bit picture of width x height.
void bytcara_short(const char *text, double angle, int x, int y, double size, uint16_t *picture,
                   int width, int height, int first, int second);
