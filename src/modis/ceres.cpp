// CERES footprint state.
#include "modis/modis.h"

CeresState CERES = {8421.0, 8421.0, 8421.0, 8421.0, 0};
