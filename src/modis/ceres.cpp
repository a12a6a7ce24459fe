// CERES footprint state.
#include "modis/modis.h"

CeresState CERES = {8421.0, 8421.0, 8421.0, 8421.0, 0};

int is_CERESFORMAT() { return ATMCOR.productType == 20 ? 1 : 0; }

// Stand-ins: no footprint state is kept yet.
void clear_CERES() {}
void set_CERES_FOV(int) {}
