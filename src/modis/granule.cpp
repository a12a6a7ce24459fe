// Granule model of the open file: product type and file set-up.
#include "modis/modis.h"

SatelliteFileState ATMCOR = {0};

// Recognises no product yet: every file is unrecognised.
int get_modis_file_type(const char *) { return -1; }

int is_CERESFORMAT() { return ATMCOR.productType == 20 ? 1 : 0; }

// Sets up nothing yet.
int MODIS_file_set(const char *) { return 0; }
