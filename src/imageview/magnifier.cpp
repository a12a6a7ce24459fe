// Magnifier of the generic image window.
#include "imageview/imageview.h"

// Returns at once: the magnifier does not exist yet.
void Zel_autozoomcheck(XEvent *) {}
