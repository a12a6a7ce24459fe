// Services of the generic image window and data conversion subsystem that other subsystems call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// ---- generic image window: lifecycle, drawing, zoom and titles
void HDF_image_create();
void Destroy_drawing();
void draw_image();
void draw_imagenocomp();
void Resize_drawing_fromcontent();
void Resize_drawing(Widget drawing);
void Resize_drawingForce(Widget drawing, int now);
void Expose_drawing(Widget drawing, void *client, void *call);
void Set_drawingwindow();
// 1: forget the remembered image size; 0: reset the zoom box when the image size changed.
void clear_zoom(int force);
void Zoom_drawing();
void Unzoom_drawing();
void SET_title();
void SET_titleBANDEAU();
void change_BANDEAU();
void set_zoom_text(char *title, size_t size);
// The form of the window.
Widget create_HDF_image();

// ---- display path (no X)
void set_geometry(int *display_width, int *display_height);
void do_image8b();
void do_image16b();
void do_image32b();
void do_image64b();
void load_ximage(uint16_t *picture);
uint16_t get_mask_value(int row, int column, const uint8_t *display_value);
void add_lut_to_image(uint16_t *picture);
void surface_annal_color(int x, int y, int length, const uint16_t *picture, int row_length,
                         int *first, int *second);

namespace gryvane {
// Samples the zoom box when it or the buffer size changed (or display_width is 0);
// true when it sampled.
bool sample_if_needed(int display_width, int display_height);
// Forgets the zoom box last sampled.
void forget_sampling();
// Zoom box from a dragged box in image pixels, clamped; false when smaller than 3 x 3.
bool clamp_zoom_box(int *x0, int *y0, int *x1, int *y1, int width, int height);
// The banner with its mask-detection marker brought up to date.
void update_banner_marker(char *banner, size_t size, int detection);
// The two window titles as SET_title and SET_titleBANDEAU build them.
std::string levels_title();
std::string banner_title();
}  // namespace gryvane

// ---- tools of the window's menus (the generic window's own are in inspect_tools.h)
void Draw_mmzM();
// Opens and closes the contrast-stretch dialog of the MODIS image window.
void Set_mmzM();
void HDF_stretchexitM();
// Its form and controls: Apply, destroy, area and mouse cut-off selections, the histogram.
Widget create_HDF_set_stretch_MODIS();
void HDF_apply_stretchM();
void HDF_destroysetstretchM();
void HDF_histo_stretchareaM();
void HDF_histo_stretchM();
void Draw_stretch_histoM();
void stretch_histo_exposeM();
namespace gryvane {
struct ScaleLabel;
// A histogram drawing of w x h (16-bit index picture) with its scale labels as a new pixmap
// of the drawing area's window; 0 when there is none to make.
unsigned long histogram_pixmap(Widget drawing, const std::vector<uint16_t> &picture, int w,
                               int h, const std::vector<ScaleLabel> &labels);
// Area of the view box x0..x1, y0..y1 (window pixels): the histogram of its rows read again
// from the file, and the text of the area label.
std::string modis_stretch_area(int x0, int y0, int x1, int y1);
}  // namespace gryvane
void Draw_radial();
void Draw_histogram();
