// Swath reprojection engine: quadrilateral fill of the index maps, the map-projection
// fill with its staging grid and auto-crop, the refinement of the maps against the
// geolocation, and resampling of bands through them. Included by modis.h.
#pragma once

#include <cstddef>
#include <cstdint>

// Quadrilateral fill and footprint model.
void compute_FOV(const float *latitudes, const float *longitudes, int32_t w, int32_t h,
                 int32_t scanWidth);
void get_maximmum_vector();
int check_pixelsize(double x);
int COMPUTE_BJUMP(const float *latitudes, int32_t w, int32_t h);
void compute_bitjump(int direction, uint8_t *marks, int32_t rowWidth, const float *latRow,
                     int32_t n);
void compute_minma(double a, double b, double c, double d, double *lo, double *hi);
void compute_bounds(double *latMin, double *latMax, double *lonMin, double *lonMax);
void compute_index(double latMin, double latMax, double lonMin, double lonMax, int *r1,
                   int *r2, int *q1, int *q2);
void compute_simple_index(double lat, double lon, int *row, int *col);
void fill_small_area(int row, int col, int r1, int r2, int q1, int q2, int exact,
                     const int rows[4], const int cols[4]);
void fill_small_areaover(int row, int col, int r1, int r2, int q1, int q2, int exact,
                         const int rows[4], const int cols[4]);
// Inside mask (0 inside, 2 outside) of n x m cells from the first row and column; *mask
// is freed and replaced.
void compute_trapeze(uint8_t **mask, int n, int m, int firstRow, int firstCol, int rows[4],
                     int cols[4]);
void compute_trapeze_surf(uint8_t *mask, int n, int m, int firstRow, int firstCol,
                          const int rows[4], const int cols[4]);

// Direct swath fill helpers.
// Reading window of source rows that can reach the requested box, or `box` (lon min, lon
// max, lat min, lat max) when given.
void compute_indi1indi2(int *first, int *last, double factor, int step, const double *box = nullptr);
// Writes the densified latitude/longitude files of the current pair; 1 when written.
int COMPUTE_GEOMETRY_INTERPOLATION(int ratio, const float *latitudes, const float *longitudes,
                                   int32_t w, int32_t h);
void COMPUTE_GEOMETRY_ADJUST(float *longitudes, int32_t n);

// Map-projection output.
int coarsestdprojection(int unused, int productType);
int coarsestdprojectiondirect(int unused, int productType);
int coarsestdprojectioninvers(int unused, int productType);
void set_up_final_MODIS_image_param(double lonMin, double lonMax, double latMin,
                                    double latMax, double defaultPixel);
namespace gryvane {
// The output map's transforms set up again where the map is the box's and the box may have
// changed since (a UTM zone left to the program).
void settle_automatic_zone();
// Cells per map unit and image size of the requested extent (extents 0-3) at the requested
// size, square cells or not as TOWOMOD.squarePixel says.
void set_map_output_scales();
}  // namespace gryvane
// The fill box f (lon min, lon max, lat min, lat max; the work box or a cut of it) narrowed
// to the requested box, the output image set up over it, then widened by a tenth on each
// side within the work box, as the lookup grid of a map-projection fill needs it.
void set_up_fill_box(double f[4], int code);
void compute_resolution_factor(int32_t *geoWidth, int32_t *geoHeight, double *lonStep,
                               double *latStep, double *factor, double lonMin, double lonMax,
                               double latMin, double latMax, int32_t gridWidth,
                               int32_t gridHeight);
int TOINVPROJECTNEW(double x, double y, double *lon, double *lat);
namespace gryvane {
// One index map of `cells` entries filled with 65535; null when it cannot be had.
uint16_t *empty_index_map(int64_t cells);
// The same, unwritten.
uint16_t *new_index_map(int64_t cells);
// The output maps of a map projection, empty (unwritten when `unset`: the caller writes
// every entry); on failure "No memory space!!" with the tag's console line, no maps and no
// retry list.
bool allocate_projection_maps(const char *tag, bool unset = false);
}  // namespace gryvane

// Auto-crop of polar granules, in output projection units.
struct AutoCropState {
    double crop[4];    // x min, x max, y min, y max; none when x min equals x max
    double window[6];  // x min, y min, x max, y max, x scale, y scale of the last image
    double found[6];   // the same, of the last search
};
extern AutoCropState AUTOCROP;
int IS_AUTOCROP();
// Appends the open file to the run's retry list of the polar mosaic.
void DOBADLIST();

// Refinement of the maps and the bilinear state.
int ADJUST_ACCURACY(int mapWidth, int mapHeight, uint16_t *refi, uint16_t *refj);
int is_250m(int productType);
// Whether the refinement and the bilinear members work on a window of the densified 500 m
// or 250 m geolocation (finer data under the 1 km lattice) rather than on the lattice: not
// for a data set at the lattice's own resolution, which has no densified files.
int refines_on_window();
int compute_bjmp250m();
void triadjust(int col, int row, double x, double y, uint16_t *colEntry, uint16_t *rowEntry);
int check_latbox(int *row, int *col, int radius, double lon, double lat);
int check_quadriA(double lon, double lat, int r0, int r1, int c0, int c1);
int is_quadri2(double x, double y, double cy1, double cy2, double cy3, double cy4, double cx1,
               double cx2, double cx3, double cx4, double tolerance);
namespace gryvane {
// Unit vector of a position; a latitude continued past a pole is taken back first.
void unit_vector(double lat, double lon, double v[3]);
// Whether the unit vector p lies in the quadrilateral q (corners in order round it, edges on
// great circles), or beyond an edge by at most `slack` of its longer diagonal.
bool quadrilateral_holds(const double q[4][3], const double p[3], double slack);
// Output position (LINEAR longitude/latitude, else projection units) of map cell corner.
void map_cell_position(long row, long col, double *x, double *y);
// The maps of a swath onto a map projection written whole without a staging grid: each
// pixel's quadrilateral, projected into the map, gives the cells it holds; cells beside
// held ones are searched, the others left empty (65535). False (maps unwritten) where the
// holders cannot be had: the staging fill, its lookup and ADJUST_ACCURACY are needed then.
bool maps_from_holders(int mapWidth, int mapHeight, uint16_t *refi, uint16_t *refj);
// Whether the border of the rectangle x0..x1, y0..y1 (projection units, at TOWOMOD's
// scales) holds positions beyond the map's own edge whose inverse, wrapped round, is a
// place of the granule's box: the map shows that part of the granule a second time there.
bool shows_granule_beyond_edge(double x0, double y0, double x1, double y1);
// Whether the rectangle holds any position beyond the map's own edge, and whether the map's
// position (x, y) is one, its inverse being (lon, lat) in radians: a place that the map
// shows elsewhere. Far beyond a sinusoid's edge close to a pole, where a cell spans many
// turns, that place is no more than the rounding of the inverse.
bool reaches_beyond_edge(double x0, double y0, double x1, double y1);
bool beyond_edge(double x, double y, double lon, double lat);
}  // namespace gryvane

// Source-cell interpolation.
void triinterpol_sht(const int16_t *data, int col, int row, double x, double y, int16_t *out);
void triinterpol(const void *data, int col, int row, double x, double y, double *out,
                 int numberType);
void compute_pixel(int32_t *out, double x, double y, const double Y[4], const double X[4],
                   const double V[4]);
double distance(double x1, double y1, double x2, double y2);
double get_a_pixel(const void *data, long index, int numberType);

// Resampling through the maps into TOWOMOD's output buffer.
void samereprojectioncrop(int sizeCode, const void *packed, int fill, int numberType);
void samereprojectionnoshiftcrop(int sizeCode, const void *source, int fill, int numberType);
void samereprojectioncrop_nearpix(int sizeCode, const void *packed, int fill, int numberType);
void samereprojectionnoshift(int sizeCode, const void *source, int fill, int numberType);
void samereprojectionnoshift_bilin(int sizeCode, const void *source, int fill, int numberType);
void compute_static_shift(int *rowShift, int *colShift, int *extraRows);
