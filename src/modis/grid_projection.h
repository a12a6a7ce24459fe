// Decoding of HDF-EOS grid projections and the least-squares fit of a tile's
// latitude/longitude box.
#pragma once

#include "modis/modis.h"

// State of the tile-box fit; MINPACK's residual function has no user pointer.
struct TileFitState {
    int mode;
    int width;
    int height;
    double xMin, xMax, yMin, yMax;  // projected extents to match
    char gridName[64];
    GridForward forward;
    GridInverse inverse;
};
extern TileFitState LEVEN;

// Packed degrees DDDMMMSSS.SS to decimal degrees, in place.
void decode_packedDMS(double *value);
// Projected cell sizes and box of a decoded grid; also the data box of TOWOMOD.
void set_up_mod09a1_location(ProjectionParams *params, double X[2], double Y[2],
                             const char *projName, const char *gridName, int width,
                             int height, GridForward forward, GridInverse inverse,
                             double *lonMin, double *lonMax, double *latMin, double *latMax,
                             double *xPixel, double *yPixel);
// The box whose projected extent matches the tile's extents.
void compute_latlon_box_proxi(double xMin, double xMax, double yMin, double yMax, int width,
                              int height, double *lonMin, double *lonMax, double *latMin,
                              double *latMax, const char *gridName, GridForward forward,
                              GridInverse inverse);

namespace gryvane {
// The fit's own projected extent of a box (not the public one of the output model):
// sampled on a columns x rows lattice through the grid's forward transform, scanning edge
// rows and columns inward; all 0 for an empty box or when no point transforms.
void get_prominmax(int columns, int rows, double lonMin, double lonMax, double latMin,
                   double latMax, const char *gridName, GridForward forward,
                   GridInverse inverse, double *xMin, double *xMax, double *yMin,
                   double *yMax);
}  // namespace gryvane
