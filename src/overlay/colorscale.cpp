// Colour-scale legends.
#include "overlay/overlay.h"

// The records keep their static initial values.
void init_colorscale_structure() {}
