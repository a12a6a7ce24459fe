// What a person sees of a widget: whether it is on the screen and not covered, ink in
// an area of it, and clicks with the real pointer on it.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

namespace gryvane_test {

// "" when the whole of `w` is on the screen: realised, viewable, inside the screen and
// inside every ancestor, and no viewable window stacked above it (at any level of the
// window tree, top-level windows included) overlaps it. Otherwise what hides it.
std::string hidden_reason(Widget w);

// Pixels of the area (x, y, width, height) of `w`'s window (the whole window when width
// is 0) that differ from the window's background pixel, as the screen shows them.
int ink_pixels(Widget w, int x = 0, int y = 0, int width = 0, int height = 0);

// The smallest box (x0, y0, x1, y1 inclusive, window coordinates) holding every pixel of
// `w`'s window that differs from its background; false when nothing is drawn.
bool ink_extent(Widget w, int *x0, int *y0, int *x1, int *y1);

// A press and release of button 1 with the real (XTest) pointer at the centre of `w`,
// then the toolkit's events handled. The pointer is shared by the display: use it only
// on a display of the test's own.
void click_widget(Widget w);

// Chooses `entry` of the option menu `menu` as a person does: a click on the menu's
// button posts the pane, a click on the entry picks it.
void choose_option(Widget menu, Widget entry);

}  // namespace gryvane_test
