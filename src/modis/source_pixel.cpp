// Source-pixel lookup and the display index cache.
#include "modis/modis.h"

// Stand-in: no index cache is kept yet.
void CLEAR_IMAINDEX() {}
