// Surface-reflectance composites.
#include "modis/modis.h"

// Stand-in: the product type stays as recognised.
void set_1km500mMOD09(int32_t, int *) {}
