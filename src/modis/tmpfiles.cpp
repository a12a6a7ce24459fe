// Temporary geolocation, index-map and atmospheric-correction files.
#include "modis/modis.h"

// No such file is made yet.
void destroy_tmp_files(int, int) {}

// No such file is made yet.
void destroy_tmp_atmfiles(int, int) {}
