// Display engine: visual choice, colormaps and colour cells, cursors and pointer
// selections, index pictures into X images. Called by start-up, the main loop and every
// window that draws an image.
#pragma once

#include <X11/Xlib.h>
#include <X11/Intrinsic.h>

#include <cstdint>

// Visual choice and screen set-up; ends the program when no usable visual exists.
void StackWindowInit();

// Colour-cell bookkeeping; the main loop runs the colour set-up while mainColorsSet is 0.
struct ColorCellState {
    int privateCells;
    int mainColorsSet;
    int freezeNeeded;
    int screenColorCount;
};
extern ColorCellState INITC;

// Private colormaps made at start-up, after the visual choice.
void create_SPEC();
// First-event set-up run by the main loop until mainColorsSet is raised.
void create_cmaps();
void Set_mainwindow_colors();
// Gives a shell (and a drawing) the colormap of the given kind (0 work, 1 and 2 private).
void setwindowcolormap(int kind, Widget shell, Widget drawing);

// LastColorLut: the remembered colour-table number.
void save_color_lut_nb(int number);
int load_color_lut_nb();
// Makes three arrays of 256 levels (0-255) the current colour table and redraws the
// generic image window; the caller keeps the arrays.
void load_lut_on_window(uint16_t *red, uint16_t *green, uint16_t *blue);

// Dispatches every pending X event so that windows catch up during long actions.
void just_a_look();
void just_a_look_one();

// The X pixel of a graphic colour code (0-15).
unsigned long graphic_color_pixel(int code);
