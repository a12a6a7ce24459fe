// Rules of the magnifier that need no display: the box size and position, the scales,
// the box picture and the value line. They work on ZOOM and IMAGE.
#pragma once

#include <cstdint>
#include <string>

// Re-chooses the box side when the image size changed since it was last chosen.
void set_geom();
// The box as bytes (width x height, converted with the range, which comes back); 0 for
// a number type that has no converter. *out is malloc'd.
int extract_subimage(uint8_t **out, int width, int height, int x, int y, double *low,
                     double *high);

namespace gryvane {

enum MagnifierButton { MAG_NO_BUTTON = 0, MAG_LEFT, MAG_MIDDLE, MAG_RIGHT };

// A press in the image at image pixel (x, y): left grows the box around its centre, right
// shrinks it, middle centres it on the pixel. False for no button.
bool magnifier_press(MagnifierButton button, int x, int y);
// One-pixel moves of the arrow buttons.
void magnifier_arrow(int dx, int dy);
// Scales of a draw_width x draw_height drawing; both take the larger.
void magnifier_scales();
// The 16-bit index picture of the drawing from the box bytes (malloc'd).
uint16_t *magnifier_picture(const uint8_t *box);
// "x=%d y=%d : value" for image pixel (x, y); false off the image.
bool magnifier_value_text(int x, int y, std::string *text);
// Moves the box over a selection when a corner lies outside it; true when it moved.
bool magnifier_show_box(int x1, int y1, int x2, int y2);
// The first-time box: at (10, 10), a tenth of the smaller image side, at least 10.
void magnifier_initial_box();

}  // namespace gryvane
