// The start-up of the table of latitude/longitude pairs and grids.
#include "modis/modis.h"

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
