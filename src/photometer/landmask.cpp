// Built-in land mask.
#include "photometer/photometer.h"

// No land mask is built in yet.
void swap_LANDMAP() {}
