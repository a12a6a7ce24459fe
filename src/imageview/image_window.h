// Records of the generic image window and its magnifier that other subsystems read.
#pragma once

#include <cstdint>

#include "app/display_records.h"

// The magnifier.
struct MagnifierState {
    unsigned long window;      // X window of the magnifier's drawing, 0 when none
    int32_t active;
    int32_t freeze;
    double range_min, range_max;
    int32_t box_x, box_y;      // image column and row of the box's top-left corner
    int32_t box_width, box_height, box_side;
    int32_t marker_shown;
    int32_t marker_x1, marker_y1, marker_x2, marker_y2;
    float scale_x, scale_y;    // image pixels per magnifier pixel
    int32_t draw_width, draw_height;
    int32_t geom_width, geom_height;
    void *image;                  // cached XImage of the drawing, owned here
    unsigned long marker_window;  // image-window drawing that carries the outline
    void *echo_gc;                // exclusive-or GC of the outline
};
extern MagnifierState ZOOM;

// Rebuilds and draws the generic image window's picture when the window is shown.
void redraw_image();
