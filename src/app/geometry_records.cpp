// The geometry records and their start-up values.
#include "app/geometry_records.h"

// Defines the shared records of the open file's geometry: GEOMETRY takes its start values from
// startup_geometry, the others are value-initialised.
const double PI180 = 0.017453292519943295;

GranuleGeometry startup_geometry() {
    GranuleGeometry g = {};
    g.selectedSds = -1;
    g.latMin = -8421.0;
    g.gridWidth = 1024;
    g.gridHeight = 1024;
    ProjectionParams &p = g.gridParams;
    p = ProjectionParams{};
    p.code = 29;
    p.pixelSizeLon = p.pixelSizeLat = 0.00899321;
    p.majorAxis = 6370997.0;
    p.centreLat = p.centreLon = 8421.0;
    p.sphereRadius = 6370997.0;
    return g;
}

GranuleGeometry GEOMETRY = startup_geometry();

GeoDataSet GRID_SWATH[GRID_SWATH_SIZE] = {};
int32_t GRID_SWATH_NB = 0;
int32_t GRID_SWATH_FOUND = 0;

// Empty braces still apply the member defaults, so fdREFI and fdREFJ start at -1, which means maps
// in memory.
ReprojectionState TOWOMOD = {};

SatelliteFileState ATMCOR = {};

int is_CERESFORMAT() { return ATMCOR.productType == 20 ? 1 : 0; }

BilinearPixelState BILINPIXEL = {};
