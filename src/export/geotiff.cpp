// GeoTIFF writer.
#include "export/export.h"

// The record is statically empty.
void STR_geotiffWrite() {}
