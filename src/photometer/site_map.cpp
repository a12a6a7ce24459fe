// Photometer site map.
#include "photometer/browser.h"
#include "photometer/photometer.h"

// Returns at once: the site map does not exist yet.
void CheckMapArea(XEvent *) {}

// The site map does not exist yet: nothing to redraw.
void Expose_drawing1() {}
