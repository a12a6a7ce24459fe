// Services of the generic image window and data conversion subsystem that other subsystems call.
#pragma once

#include <cstdint>

#include "imageview/colour_tables.h"
#include "imageview/conversion.h"
#include "imageview/image_window.h"
#include "imageview/inspect_tools.h"
#include "imageview/pixel_filter.h"
#include "imageview/pixel_masks.h"
#include "imageview/pixel_value_report.h"
#include "imageview/typed_buffers.h"

typedef union _XEvent XEvent;
typedef struct _WidgetRec *Widget;

// Display index of image pixel (row, column) whose display byte is *display_value:
// the byte, or 256 plus the colour code of its mask.
uint16_t get_mask_value(int row, int column, const uint8_t *display_value);

// Per-event check 1: pixel values of the generic image window.
void Zel_pixelvaluecheck(XEvent *event);
// Per-event check 6: the magnifier.
void Zel_autozoomcheck(XEvent *event);
// Pops the generic image window down (slot 1).
void close_drawing(Widget widget);

// 1: forget the remembered image size; 0: reset the zoom box when the image size changed.
void clear_zoom(int flag);
// Shows the image record (an 8-bit raster with its own palette) in the generic image window.
void draw_imagenocomp();
// Samples, converts and draws the image record in the generic image window.
void draw_image();

// Prints again the values at the last pixel when the pixel-value window is shown.
void Zel_values_printext();
// Creates and shows the generic image window (slot 1); takes the QA dictionary of the
// selected data set along.
void HDF_image_create();
