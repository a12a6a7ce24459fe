// Resolution of the surface-reflectance swaths.
#include "modis/modis.h"

// Stand-in: the product type found on opening stands; the resolution is left as it was.
void set_1km500mMOD09(int32_t, int32_t *) {}
