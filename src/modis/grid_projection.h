// Decoding of HDF-EOS grid projections and the latitude/longitude box of a tile.
#pragma once

#include <string>
#include <vector>

#include <cmath>

#include "modis/modis.h"

// Packed degrees DDDMMMSSS.SS to decimal degrees, in place.
void decode_packedDMS(double *value);
// Projected cell sizes and box of a decoded grid; also the data box of TOWOMOD.
void set_up_mod09a1_location(ProjectionParams *params, double X[2], double Y[2],
                             const char *projName, const char *gridName, int width,
                             int height, GridForward forward, GridInverse inverse,
                             double *lonMin, double *lonMax, double *latMin, double *latMax,
                             double *xPixel, double *yPixel);
// The box of every cell corner of a tile (of the frame from xMin to xMax and yMin to yMax
// in width x height cells) through the grid's inverse transform. On a map whose sides are
// the meridians opposite `sideCentre` (sinusoidal), a tile whose rows run off a side
// reaches that side's longitude.
void compute_latlon_box_proxi(double xMin, double xMax, double yMin, double yMax, int width,
                              int height, double *lonMin, double *lonMax, double *latMin,
                              double *latMax, const char *gridName, GridForward forward,
                              GridInverse inverse, double sideCentre = NAN);

namespace gryvane {
// Initialises the input grid's projection state from a grid's own parameters, for the
// codes whose transforms keep one (integerized sinusoidal, sinusoidal, Lambert azimuthal),
// and gives its transforms; false, nothing changed, for the others.
bool init_grid_transforms(const ProjectionParams &params, GridForward *forward,
                          GridInverse *inverse);

// What makes a grid's projection unusable, "" when nothing, naming the metadata field: no
// or an unknown projection name, a sphere radius that is not the Earth's, corners that
// span nothing, come in the wrong order (the upper-left one west and north of the
// lower-right one) or lie beyond the projection's map, a centre latitude outside -90..90,
// zones or a centre longitude that the projection cannot take. `values` as the
// structure-metadata reader fills them (four corners, then ProjParams); `ease` for the
// EASE products, whose frame does not come from the name.
std::string grid_projection_fault(const double *values, const char *projName, bool ease);
// How many ProjParams values the grid set-up reads for a projection: a shorter list
// leaves the others at 0.
int projection_parameters_used(const char *projName, bool ease);

// One list of numbers of a grid block, "KEY=(a,b,...)", read strictly: every value a
// finite number, none lost between two commas. `fault` names the key and the value.
struct GridBlockNumbers {
    bool present = false;
    std::vector<double> values;
    std::string fault;
};
// The key is searched as the block reader searches it (from its recorded position, within
// `window` characters).
GridBlockNumbers grid_block_numbers(const char *block, const char *key, size_t window);
// A size of a grid block, "KEY=n": a positive whole number.
struct GridBlockCount {
    bool present = false;
    long value = -1;
    std::string fault;
};
GridBlockCount grid_block_count(const std::string &block, const char *key);
}  // namespace gryvane
