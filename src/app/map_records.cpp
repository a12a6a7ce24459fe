// The earth icon and the built-in land mask: 2048 x 1024 cells, row 0 the southernmost,
// made from the Natural Earth 1:50m country polygons (CC0) by tools/landmask/make_landmask.
#include "app/map_records.h"

LocationIcon SMALLICON = {};

LandMask LANDMAP = {2048, 1024, 0, {
#include "app/landmask_data.inc"
}};
