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

GeoDataSet GRID_SWATH[GRID_SWATH_SIZE] = {};
int32_t GRID_SWATH_NB = 0;

void clear_geometry_structure() {
    GEOMETRY.selectedSds = -1;
    GRID_SWATH_NB = 0;
    for (GeoDataSet &g : GRID_SWATH) {
        std::free(g.projName);
        std::free(g.gridName);
        std::free(g.cacheFileName);
        g = default_geo_entry();
    }
}

// Takes the corners as the extents and the box, without transforms.
int set_GEOMETRY_PROJ(ProjectionParams *, double X[2], double Y[2], double *values, char *,
                      char *, int width, int height, GridForward *forward,
                      GridInverse *inverse, double *lonMin, double *lonMax, double *latMin,
                      double *latMax, double *xPixel, double *yPixel) {
    X[0] = std::min(values[0], values[2]);
    X[1] = std::max(values[0], values[2]);
    Y[0] = std::min(values[1], values[3]);
    Y[1] = std::max(values[1], values[3]);
    *xPixel = width > 1 ? (X[1] - X[0]) / (width - 1) : 0;
    *yPixel = height > 1 ? (Y[1] - Y[0]) / (height - 1) : 0;
    *forward = nullptr;
    *inverse = nullptr;
    *lonMin = X[0], *lonMax = X[1], *latMin = Y[0], *latMax = Y[1];
    return 1;
}

// Stand-in: no file is taken for a binned grid.
int check_BINNED_DATA(const char *) { return 0; }
