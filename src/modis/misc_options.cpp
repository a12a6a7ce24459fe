// Per-user miscellaneous options of the MODIS window.
#include "modis/modis.h"

// Keeps the built-in options.
void load_misc_options() {}
