// Photometer site map.
#include "photometer/photometer.h"

// Returns at once: the site map does not exist yet.
void CheckMapArea(XEvent *) {}
