// The table of latitude/longitude pairs and grids of the open file, and the services
// that clear it and decode its grids.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string>

#include "hdf/hdf.h"
#include "modis/modis.h"

void clear_geometry_structure() {
    GEOMETRY.selectedSds = -1;
    GRID_SWATH_NB = GRID_SWATH_FOUND = 0;
    for (GeoDataSet &g : GRID_SWATH) {
        std::free(g.projName);
        std::free(g.gridName);
        std::free(g.cacheFileName);
        g = default_geo_entry();
    }
}

