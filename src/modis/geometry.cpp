// The granule geometry record with its start-up values, and the start-up of the table of
// latitude/longitude pairs and grids.
#include "modis/modis.h"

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

GeoDataSet default_geo_entry() {
    GeoDataSet g = {};
    ProjectionParams &p = g.gridParams;
    p.code = 28;
    p.rowsJustify = 864001;
    p.pixelSizeLon = p.pixelSizeLat = 0.00899321;
    p.majorAxis = p.minorAxis = 6370997.0;
    p.sphereRadius = 6370997.0;
    return g;
}

void init_geometry_structure() {
    for (GeoDataSet &g : GRID_SWATH) g = default_geo_entry();
}

int enable_adjust(int value) {
    GEOMETRY.lonAdjust = 1;
    return value;
}
