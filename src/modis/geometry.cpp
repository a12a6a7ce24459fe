// The granule geometry record with its start-up values.
#include "modis/modis.h"

const double PI180 = 0.017453292519943295;

namespace {
GranuleGeometry startup_geometry() {
    GranuleGeometry g = {};
    g.latMin = -8421.0;
    g.gridParams = default_projection_params();
    g.gridParams.code = 29;
    g.gridParams.rowsJustify = 0;
    g.gridParams.minorAxis = 0.0;
    g.gridParams.stdParallel1 = g.gridParams.stdParallel2 = 0.0;
    g.gridParams.utmZone = g.gridParams.datum = 0;
    g.gridParams.scaleFactor = 0.0;
    g.selectedSds = -1;
    return g;
}
}  // namespace

GranuleGeometry GEOMETRY = startup_geometry();

// The records keep their static initial values.
void init_geometry_structure() {}

// No adjust flag is kept; nothing to switch on.
void enable_adjust() {}
