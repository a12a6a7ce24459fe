// Services of the MODIS granule model, reprojection engine, MODIS window, composites and derived products subsystem that other subsystems call.
#pragma once

#include <cstddef>
#include <functional>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "app/display_records.h"
#include "app/geometry_records.h"
#include "app/whole_io.h"
#include "hdf/product_recognition.h"
#include "content/modis_window_records.h"
#include "content/user_rgb_records.h"
#include "imageview/modis_window_records.h"
#include "modis/batch_records.h"
#include "proj/proj.h"
#include "proj/quadrilateral.h"

// 1 when the MODIS window shows the whole image, 0 a zoomed part.
int CHECK_FULL();
// True when a batch pixel dump set is defined.
int is_DUMPSET();
// Title of the MODIS window from the product, projection and box.
void SET_image_title();

// Polar extra-band record: polar mode ("QuorpPOLAR250="), process number of the band
// files, low-sun switch, bilinear scheme ("BILINEARNEW="), then one size per slot.
struct ExtraBands {
    int32_t polarMode;
    int32_t pid;
    int32_t lowSun;
    int32_t bilinear;
    int32_t widths[16];
    int32_t heights[16];
    int32_t retryPass;  // 1 while the mosaic runs the granules of its retry list again
};
extern ExtraBands EXTRABANDS;

// Band shown in one colour, by resolution row (0 1 km, 1 500 m, 2 250 m).
struct ChannelBand {
    int32_t band;       // 1-based layer of the data set
    float scale;
    float offset;
    const char *name;   // "*": no such data set at that resolution
};
extern ChannelBand RedData[3];
extern ChannelBand GreenData[3];
extern ChannelBand BlueData[3];
// Viewing geometry and correction planes of a level-1B granule; 0 when not built.
int build_MODIS1B_geometry(const char *fileName);
// Geolocation of a binned file; 0 when not built.
int build_binned_latlon_geometry(const char *fileName);
// Source pixel of a binned file at a latitude/longitude.
int get_MODIS_indexNSBINNED(int x, int y, double lat, double lon, int *row, int *col);
// Surface-reflectance swath: product type from the current data set's size.
void set_1km500mMOD09(int32_t sd, int *flag);

// Sign quadrants that ruled the last latitude and longitude continuation; -1 none.
extern int32_t INDLA;
extern int32_t INDLO;

// Default values of every entry, releasing nothing (start-up).
void init_geometry_structure();
// One entry with its default values.
GeoDataSet default_geo_entry();
// Removes the geolocation cache files of the records.
void clear_geometry_files();
// Releases the names of every entry and restores the defaults; forgets the selected data
// set.
void clear_geometry_structure();
// Box of width x height longitudes and latitudes (values clamped to the valid ranges,
// wider ones while GEOMETRY.lonShifted is set; a colatitude array is brought back).
void compute_correctedlatlon(double *lonMin, double *lonMax, double *latMin, double *latMax,
                             const float *longitudes, const float *latitudes, int32_t width,
                             int32_t height);
// Current geolocation: working, source or file set, the first that holds arrays; the
// binned image size for a binned file. lat/lon are written only when lat is not null.
void set_geometry_arrays(int32_t *width, int32_t *height, float **lat, float **lon);
// The pixels' own positions (their centres, as read) whose corners the working lattice
// `lat` of W x H holds; false when it is no such lattice or they are gone.
bool own_pixel_positions(const float *lat, int32_t W, int32_t H, const float **ownLat, const float **ownLon);
// Size and pixel size of the geolocation grid (the grid's own for a gridded file).
void set_onekm_geometry(int32_t *width, int32_t *height, double *pixelX, double *pixelY);
// Latitude range along the middle column and longitude range along the middle row of
// the current geolocation; the GEOMETRY box without arrays.
void get_onelignerange(float *lonMin, float *lonMax, float *latMin, float *latMax);
// Geolocation of the selected data set, ready for reprojection: mode 0 takes sdsIndex
// (-1: the content list's current entry), mode 1 chooses by window content. 0 when the
// level-1B or binned geometry could not be built.
int build_1km_latlon_resolution(const char *fileName, int mode, int sdsIndex);
void build_1km_latlon_geometry(const char *fileName);
void set_index_readselection(const char *fileName);
// Content entry of the data set that a read by `name` takes: the first whose name equals
// it without regard to case, else the first whose name begins with it; -1 when none (a
// failing query is reported as "20)HDF read error").
int32_t data_set_entry(const char *fileName, const char *name);
// Reads a data set through its own geometry: selects the data set named `name` and builds
// the geolocation of its grid or geolocation set, so that index maps built next address
// its own cells (a 500 m field of a tile that also holds a 1 km grid gets the 500 m grid).
// Returns the content entry, or -1 when no data set has that name (nothing is built).
int32_t build_geometry_of_data_set(const char *fileName, const char *name);
// Size the geolocation is resampled to when no data set is selected.
void get_close_data_set_size(int32_t *width, int32_t *height);
// Geometry cache of a set in the run's working directory.
int load_geometry_files(int set);
void save_geometry_files(int set);
// Working box of TOWOMOD from the current geolocation.
void get_unzoom_image_location();
// Pixel sizes of paramsTO for the open product.
void set_pixel_size();
// Output size covering the box at the pixel size, in the projection of `params`; for map
// projections the record's projection is the one installed on return. Null width and
// height: every other effect, without measuring the box.
void compute_ideal_sizes(double lonMin, double lonMax, double latMin, double latMax,
                         int32_t *width, int32_t *height, ProjectionParams params);
// A box typed by the user (not the granule's, not the last zoom's) becomes the swath
// window of USERGEOMETRY and marks the view zoomed.
void check_USERBOUNDARIES();
// Drops the MODIS window's full-image view built with another projection code.
void CLEAR_FULLIMAGEFROM();
// Ideal output size and centre of the file box for the settings; an automatic centre
// longitude of the settings takes the computed one.
void compute_ideal_size_and_shift(ProjectionParams *settings);
// Centre of the granule box, and of the pixels that no longer wrap around the globe when
// the box spans 160 degrees of longitude or more; with both range outputs, also the
// longitude range of those pixels. The switch changes nothing.
void compute_best_latlon_shift(int which, double *centreLat, double *centreLon, double *lonMin,
                               double *lonMax);
namespace gryvane {
// Data set read first by a product's composite; null for none.
const char *default_data_set(int productType);
// Data sets beyond the 16-bit index maps (32768 rows or columns or more) are refused with
// a message; true when w x h fits.
bool fits_index_maps(int32_t w, int32_t h);
// An empty user box (latitudes equal) takes the data box of TOWOMOD and keeps it.
void user_box_or_data_box();
// The same, then the user box becomes the requested box of TOWOMOD.
void request_user_box();
// Geolocation companion of the granule set up last (another file than the granule); empty
// when its geolocation is its own or none.
extern std::string geolocation_companion;
// Set when the companion's latitudes/longitudes do not cover the selected data set pixel
// for pixel (nor at a whole tie-point step): the message saying both sizes; else empty.
extern std::string companion_size_refusal;
// What makes the geolocation of the granule in force unusable ("" when nothing): a
// latitude or longitude that cannot be read, grid metadata that cannot describe its grid;
// named with the file, set by the granule set-up.
extern std::string geolocation_refusal;
// Checks the grid metadata of `path` (its global text, read when not yet held, and its
// content list): "Damaged grid metadata in <path>: ..." or "".
std::string grid_metadata_fault(const char *path);
// True when a w x h geolocation describes a dataWidth x dataHeight data set: the same size
// or one point every k pixels in both directions.
bool geolocation_fits_data(int32_t w, int32_t h, int32_t dataWidth, int32_t dataHeight);
// The fine pixels to a 1 km one when a sw x sh data set of a 500 m or 250 m product type
// lies on the w x h 1 km geolocation it is densified from, whatever its width (narrow
// granules too are no tie-point grid to be stretched over the data); 0 otherwise.
int fine_on_1km(int productType, int32_t w, int32_t h, int32_t sw, int32_t sh);
}  // namespace gryvane
// Sizes of TOWOMOD for an output of width x height (0: free); 0 without a data set.
int compute_image_dimension_set_towomod(int productBand, const char *fileName, int width,
                                        int height, int32_t *askedWidth,
                                        int32_t *askedHeight);

// Source-pixel lookup: source row and column at a latitude/longitude (1 found).
int get_MODIS_indexNS(double lat, double lon, int *row, int *col);
// On a map grid: the cell at a latitude/longitude of a grid of rows x columns cells over the
// loaded grid's extent, as a tile's grids of other resolutions lie (1 found).
int get_MODIS_grid_cell(double lat, double lon, int rows, int columns, int *row, int *col);
namespace gryvane {
// The rows and columns (0-based, inclusive) of the source cells whose positions lie in the
// box, on the cells get_MODIS_indexNS answers with; longitudes are taken in the box's own
// turn (a box 179..181 holds -179.5). False when no cell does.
bool box_cells(double latMin, double latMax, double lonMin, double lonMax, int *row0, int *row1,
               int *col0, int *col1);
// Whether box_cells finds a cell, answered on a grid without placing every cell.
bool box_holds_cells(double latMin, double latMax, double lonMin, double lonMax);
// A test of cell (row, column) of a lattice of width x height positions.
using CellTest = std::function<bool(long row, long column, long width, long height)>;
// Whether the granule has a cell whose position (degrees) `in` takes.
bool holds_cells_where(const std::function<bool(double lat, double lon)> &in);
// Whether a map projection's image of the box (the rectangle round it, whose cells beyond
// the box are filled where the data continue) holds a cell of the granule; false on
// LINEAR, where the image is the box.
bool granule_in_map_of_box(double latMin, double latMax, double lonMin, double lonMax);
// Whether box_cells finds a cell that `keep` takes (every cell when it is empty).
bool box_holds_cells_where(double latMin, double latMax, double lonMin, double lonMax,
                           const CellTest &keep);
// A longitude brought into the turn that starts at `west` (west <= result < west + 360).
double longitude_in_turn(double lon, double west);
// A data span of longitudes [*west, *east] moved into the turn of a box [boxWest, boxEast]
// that may be written past 180 or -180 (170..190, -190..-170, 0..360): data taking every
// longitude become the whole turn round the box's centre; data meeting the box in more
// than one turn become the span of those turns. Data meeting the box in no turn stay.
void longitudes_toward_box(double *west, double *east, double boxWest, double boxEast);
}  // namespace gryvane
int get_MODIS_indexNS2(int screenRow, int screenCol, double lat, double lon, int *row,
                       int *col, int *fromCache);
void get_MODIS_rawindex(int row, int col, double *lat, double *lon);
void get_MODIS_rawindex2(int col1, int col2, int row1, int row2, double *lonMin,
                         double *lonMax, double *latMin, double *latMax, int spare,
                         int imageHeight);
// Copies of the index maps of the MODIS window's full and zoomed views.
struct IndexMapCacheSlot {
    int32_t sourceWidth;
    int32_t sourceHeight;
    int32_t mapWidth;
    int32_t mapHeight;
    uint16_t *rowMap;
    uint16_t *colMap;
    // Where the picture drawn from the maps shows them: screen row y reads map row
    // (mapHeight - 1 - y - rowShift), screen column x map column (x - colShift). The maps
    // hold one node more than the picture and may be placed inside it.
    int32_t rowShift;
    int32_t colShift;
};
struct IndexMapCache {
    int32_t active;
    IndexMapCacheSlot full;
    IndexMapCacheSlot zoom;
};
extern IndexMapCache IMAINDEX;
void SET_IMAINDEX();
int FILL_IMAINDEX(int mapWidth, int mapHeight, int sourceWidth, int sourceHeight,
                  const uint16_t *rowMap, const uint16_t *colMap);

// Temporary files named after the current time: "%s%d", prefix and seconds.
void get_filename(const char *prefix, char *out, size_t outSize);
namespace gryvane {
// Clock of get_filename; tests may put their own in.
extern long (*FILENAME_CLOCK)();
// Working file of the run: created 0600 when first made, else reopened; never through a
// link. -1 when it cannot be had.
int open_work_file(const char *name);
// "Unable to open temporary files!! (%s)" with the name.
void report_tmp_failure(const char *name);
// New 512-byte time-stamped name from a pattern with "%s" for the run's directory; null
// when the directory cannot be had.
char *work_file_name(const char *pattern);
}  // namespace gryvane
// Names the densified pair of the product's resolution: 1 fill them, 0 ready, -1 failed.
int create_tmp_files(int productType);
// Densifies by `a` (2 or 4) into the two files; 1 written, 0 failed.
int compute_geometry_interpolation(const char *latFile, const char *lonFile, int a,
                                   int32_t width, int32_t height, const float *latitudes,
                                   const float *longitudes);
namespace gryvane {
// The same from the pixel centres themselves (width x height) that a working lattice of
// corners was made from: their densification needs no half-pixel shift taken off first,
// which at scan breaks gives the centres back only roughly.
int densify_pixel_centres(const char *latFile, const char *lonFile, int a, int32_t width, int32_t height,
                          const float *latitudes, const float *longitudes);
// The position `at` steps on (1: the next point) along a line of positions ending at
// lat[0], lon[0], `available` of them `step` apart: each axis of their unit vectors
// continued by a quadratic through up to four of them, back on the sphere, its longitude
// in the turn of the last one. Continued as numbers, latitudes and longitudes near a pole
// bend away from the line. False where a point is missing.
bool continued_on_the_sphere(const float *lat, const float *lon, long step, int available, double at,
                             float *outLat, float *outLon);
}  // namespace gryvane
void compute_geometry_interpolation_latitude(const float *latitudes, float **array, int a,
                                             int32_t width, int32_t height,
                                             int32_t *arrayWidth, int32_t *arrayHeight);
void compute_geometry_interpolation_longitude(const float *longitudes, float **array, int a,
                                              int32_t width, int32_t height,
                                              int32_t *arrayWidth, int32_t *arrayHeight);

// Companion of granule `path`, opened through SDSTART: kind 0 the file holding its latitudes
// and longitudes, 1 its viewing geometry; the third argument is not consulted. -1 when none.
int get_file_ASSDIR(int kind, const char *path, int extra);
// The MOD03/MYD03 companion of granule `path` (angle grids), beside it or in the
// associated directories; -1 when none.
int32_t get_angle_file_id(const char *path);
int get_latlon_file_id(const char *name, int extra);
int get_geometry_file_id(const char *name);
int get_latlon_file_id_china(const char *name, int extra);
int get_geometry_file_id_china(const char *name);
// The data file itself holds exactly one latitude/longitude pair and is no companion kind.
int check_search_latlon_domain(const char *name);
// Looks for `candidate` beside `name`, then in the associated directories; on success
// the candidate becomes the full path and status 8421, else status -1.
void check_along_directory(int *status, const char *name, std::string &candidate);
// Companion of a 250 m granule, opened through SDSTART: kind 1 the 1 km file, 2 the 500 m
// file; -1 when none is found.
int32_t check_file_for250m(int kind, const char *name);
int32_t check_file_for250m_china(int kind, const char *name);
// Regular files of `directory` whose names begin with `prefix` (any case), as owned texts;
// "Directory Not Found" or a final "*****  Too many files   *****" entry.
void ListDirFiltremodis(const char *directory, char **table, int capacity, const char *prefix);
// directory + "/" + file is an HDF file.
int is_HDFFILE(const char *directory, const char *file);
constexpr int LDIRITEMS_SIZE = 1024;
extern char *LDIRITEMS[LDIRITEMS_SIZE];

// Key positions and readers of the granule metadata.
int get_ANCILPARAPOS(const char *name);
const char *get_ANCILFILEPARAPOS(const char *name);
// Corners (places 0-3) and projection parameters (from place 4) of one grid group, with
// its projection and grid names; the key positions are those recorded in `groupText`.
void get_projection_globalsds_parameters_check(double parameters[26], char projectionName[128],
                                               char gridName[128], const char *groupText);
// Decodes one grid into its transforms, extents, cell sizes and box; returns 1.
int set_GEOMETRY_PROJ(ProjectionParams *params, double X[2], double Y[2], double *values,
                      char *projName, char *gridName, int width, int height,
                      GridForward *forward, GridInverse *inverse, double *lonMin,
                      double *lonMax, double *latMin, double *latMax, double *xPixel,
                      double *yPixel);
// Binned product: models it as a global grid; 1 when the file is binned.
int check_BINNED_DATA(const char *name);
// Date, time, day/night and platform of the open file.
int get_extra_global_parameters(const char *fileName);
int get_extra_global_parameters_china(const char *fileName);
int get_extra_global_parameters_aster(const char *globalText);
// Takes the valid range of the selected data set from its attribute text.
void get_extra_ancil_parameters();

// The grid being filled: box, cell sizes, size, cut columns and maps. Cell (r, k) starts
// at lonMin + k x lonCell, latMin + r x latCell (row 0 south).
struct IndexMapGrid {
    double lonMin, lonMax, latMin, latMax;
    double lonCell, latCell;
    int32_t width, height;
    int32_t columnsCut;   // 1: the memory probe narrowed the grid
    int32_t cutColumns;   // columns it removed
    uint16_t *REFI;
    uint16_t *REFJ;
};
extern IndexMapGrid INDEXCOMP;

// Per-swath quadrilateral limits of the direct fills.
struct FootprintModel {
    int32_t fixedFactor;   // "PixelSize=" set
    float binFactor;
    float *limits;         // 10 floats, owned; null while not built
    int32_t maxRowSpan;
    int32_t maxColumnSpan;
    float lonStepLimit;
    float latStepLimit;
};
extern FootprintModel FOV;

// Entry of the LINEAR reprojection (code 28): the direct fill for a swath, the inverse
// fill for a grid; 1 when the maps were built.
int coarselinearprojection(int unused, int productType);
int coarselinearprojectiondirect(int unused, int productType);
int coarselinearprojectioninvers(int unused, int productType);
// A working box of 160 degrees or more narrowed to the swath's own longitudes.
void check_extreme_longitudes();
// Sets the square-pixel switch of TOWOMOD; returns its argument.
int compute_propor_at_pole(int value);
// 1 when the granule's box reaches beyond 70 degrees north or south.
int is_on_pole();
// Memory probes: the LINEAR one may lower *width, the map-projection one halves either.
void check_amount_of_memory(int32_t *width, int32_t height);
void check_amount_of_memory2(int32_t *width, int32_t *height);
namespace gryvane {
// Bytes the memory probes and each index map may take; below 0 they really allocate.
extern int64_t PROBE_BUDGET;
// The LINEAR output grid of the direct and inverse fills: box, scales, size, placement,
// cut columns, then INDEXCOMP and both maps filled with 65535 (left unwritten with
// `unset`, for a walk that empties them). 0 (no maps) when the grid is empty or the maps
// cannot be had ("No memory space!!"). A swath's grid narrows a wide box to its longitudes
// and snaps the scales to the output pixel size; a grid's does not.
int linear_output_grid(bool swath = true, bool unset = false);
// The reading plan of TOWOMOD from the stored maps.
void build_reading_plan();
}  // namespace gryvane

// Index-map storage: the pair stays in memory or goes to files (a widened grid always),
// then rows are yielded one at a time after a rewind (flag 0). create_and_save_REFIJ is
// 1 when rows can be read, 0 when the files failed (reported; no maps left).
int create_and_save_REFIJ(int widened);
namespace gryvane {
// The save's choice: true when a pair of w x h maps stays in memory.
bool maps_stay_in_memory(int widened, int32_t w, int32_t h);
}  // namespace gryvane
int get_IMAGEREFI(int next, int row);
void clear_IMAREFI();
void destroy_REFIJ();

// Projected extents of a box through a transform: forward from degrees to map units,
// inverse from map units to degrees; the ISIN (code 29) shortcuts return 1 when settled.
void get_prominmax(double lonMin, double lonMax, double latMin, double latMax, double *xMin,
                   double *xMax, double *yMin, double *yMax, ProjectionTransform forward,
                   int code);
void inv_get_prominmax(double xMin, double xMax, double yMin, double yMax, double *lonMin,
                       double *lonMax, double *latMin, double *latMax,
                       ProjectionTransform inverse, int code);
namespace gryvane {
// Map units by which x repeats round the Earth on a map whose x runs with the longitude
// (Mercator), where the extent of a box may lie past the map's side; 0 on every other map.
double map_x_turn(ProjectionTransform forward, int code);
// The longitude where the output map's own turn starts: half a turn west of its centre.
double map_turn_west();
// Moves the x range [low, high] by whole turns to the one nearest [refLow, refHigh].
void x_toward(double *low, double *high, double refLow, double refHigh, double turn);
}  // namespace gryvane
int fast_prominmax(double lonMin, double lonMax, double latMin, double latMax, double *xMin,
                   double *xMax, double *yMin, double *yMax, ProjectionTransform forward,
                   int code);
int fast_prominmaxinv(double xMin, double xMax, double yMin, double yMax, double *lonMin,
                      double *lonMax, double *latMin, double *latMax,
                      ProjectionTransform inverse, int code);

// Geolocation preparation, in place on latitude/longitude arrays of width x height.
void compute_bitjump2(uint8_t *flags, const float *latitudes, int32_t width, int32_t height);
void shift_all_halfpixel(float *latitudes, float *longitudes, int32_t width, int32_t height);
void unshift_all_halfpixel(float *latitudes, float *longitudes, int32_t width, int32_t height);
// kind 0 latitudes, 1 longitudes.
void shift_all_halfpixel_simplelatlon(int kind, float *values, int32_t width, int32_t height);
// Clamps to the valid ranges (wider while GEOMETRY.lonShifted is set); null arrays skipped.
void filtervalues180(float *latitudes, float *longitudes, int32_t width, int32_t height);
void filtervalues999bad_lines(float *latitudes, float *longitudes, int32_t width,
                              int32_t height);
// The continuation rule of the last latitude_longitude_shiftsimple on one point.
void adjust_LONGITADJUST(double *longitude, double *latitude);
namespace gryvane {
// The same rule without writing any record (worker threads call it).
void continue_position(double *longitude, double *latitude);
}  // namespace gryvane
// Polar mode: longitude range of the data inside the user box; returns 0.
int latitude_longitude_cutsize(double *low, double *high, const float *latitudes,
                               const float *longitudes, int32_t width, int32_t height);

// Coarse geolocation to the data grid plus one line and column; the outputs are new
// arrays (or, when memory fails, the inputs themselves). Returns 1.
int coarseresizelonlat(float *latitudes, float *longitudes, float **outLat, float **outLon,
                       int32_t width, int32_t height, int32_t *newWidth, int32_t *newHeight);
int add_one_column_line(float *latitudes, float *longitudes, float **outLat, float **outLon,
                        int32_t width, int32_t height, int32_t *newWidth, int32_t *newHeight);
// Pixel centres moved onto the lattice of their corners (one more line and column, half a
// pixel up and left), as the work lattice is built from them; new arrays the caller frees.
// False, with nothing made, without centres or memory.
bool corner_lattice(float *latitudes, float *longitudes, int32_t width, int32_t height,
                    float **outLat, float **outLon, int32_t *newWidth, int32_t *newHeight);
// Natural cubic spline through n knots: second derivatives, then one value.
void new_spline_run(const double *x, const double *y, int n, double *y2, double *scratch);
void new_spline_eval(double at, double *result, const double *x, const double *y, int n,
                     const double *y2);
// 1 when two neighbouring knot values differ by more than 150.
int check_disc_lon(const double *x, const double *y, int n);
// Least-squares polynomial of `degree` through n points, evaluated at ne abscissas;
// returns ne, or 0 (results untouched) when the system is singular.
int nuag_regrescomphdf(const double *x, const double *y, int n, int degree,
                       const double *atX, double *results, int ne);

// Fills the -999 values of both arrays from valid neighbours, down the columns, then
// along the rows.
void clear_bad_lines(int32_t width, int32_t height, float *latitudes, float *longitudes);
// Continuation of latitudes and longitudes by sign quadrant, in place, across the date
// line and the poles; records INDLA, INDLO and GEOMETRY.lonShift.
void latitude_longitude_shiftsimple(float *latitudes, float *longitudes, int32_t width,
                                    int32_t height);

// Output pixel of a longitude and latitude: on the linear grid (code 28) from TOWOMOD's
// output box, pixel size and height; through the output map projection (both -1 and a
// non-zero status when the point cannot be projected). No range check.
void modimage_to_screen(double lon, double lat, int *x, int *y);
int modimage_to_screen2(double lon, double lat, int *x, int *y);
namespace gryvane {
// MODIS-window pixel of a swath footprint on the unprojected display, scaled from the
// geolocation grid to the shown image less the zoom origin; false without a grid.
bool footprint_to_modis_window(int row, int col, int *x, int *y);
// MODIS-window pixel of a latitude and longitude for the window's current display;
// false when the point has none.
bool modis_window_position(double lat, double lon, int *x, int *y);
}  // namespace gryvane
// Inverse conversions of a window pixel: linear grid; map projections (0, 0 when the
// pixel cannot be inverse-projected); POLDER grid (no row flip); unprojected source
// column and row; any case by the code in use.
void screen_to_modimage(int x, int y, double *lon, double *lat);
void modimage_to_latlon(int x, int y, double *lon, double *lat);
void modimage_to_latlonPOLDER(int x, int y, double *lon, double *lat);
void screen_to_modimagePOLDER(int x, int y, double *column, double *row);
// Box of the window rectangle x0..x1, y0..y1 (ends excluded) in degrees, or POLDER grid
// columns and rows.
void screen_to_modimage2(int x0, int y0, int x1, int y1, double *lonMin, double *latMin,
                         double *lonMax, double *latMax);
void screen_to_modimagenp(int x, int y, int *column, int *row);
void screen_to_image_latlon(int x, int y, double *lon, double *lat);
// Box the last zoom on a map projection left in USERGEOMETRY.
struct LastZoomEntry {
    double latMin, latMax, lonMin, lonMax;
    int32_t row0, row1, col0, col1;
};
extern LastZoomEntry LASTENTRY;

// Writes MiscOptions: the cloud-enhancement switch and the show-cities flag.
void save_misc_options();
// Stretch minimum and maximum set by command files, as raw values.
void get_minmax2(float *min, float *max);

// Swath window of the current zoom at the current source size: column minimum, row
// minimum, column maximum, row maximum; any may be absent.
void shift_zoom_index(int *x0, int *y0, int *x1, int *y1);

// Releases the three geolocation stages, each distinct array once, and zeroes the file
// and working sizes.
void release_geolocation_stages();

// Satellite titles and the level-1B band checks (recognition: hdf/product_recognition.h).
void set_satellite_name(int code);
void set_DEFAULT_SATEL();
int check_visible_bands(const char *name);
int check_thermal_bands(const char *name);
int check_band_names(int band, const char *text, int *position);
int check_ATMCOR();

// 1-based positions of bands 20, 29, 31 and 32 in the emissive band list.
extern int32_t THERMALBANDSPOS[4];
// 1 when one of bands 20, 29, 31 (or the emissive data set) is missing; 1 when band 32 is.
extern int32_t NONO[2];

// File set-up on open.
int MODIS_file_set(const char *name);
extern std::string LASTHDFFileName;
int is_any_SDS(const char *name);
void MOREREADS(int n, const char *name);
void MOREREADS_CLEAR();
// Toggle "Disable auto crop" of the reprojection window: on forbids the shift; sets the
// file up again.
void set_autoadjust(int toggleOn);
// Sets lonAdjust to 1; returns its argument.
int enable_adjust(int value = 0);
void date_number(int *day, int *month, int year, int dayOfYear);
void day_number(int day, int month, int year, int *dayOfYear);
void set_daynightlabel();
void draw_label111();
void clear_modis_widget();
void set_text62(int show);
int GET_TIME(int mode);
// Clock of GET_TIME: seconds of the local time of day; tests may put their own in.
extern int (*GET_TIME_clock)();
// Texts of the date and box labels.
std::string daynight_label_text();
std::string box_label_text();

// Array resizing by number type: bilinear (nearest for resizefltnp), source width x height
// to newWidth x newHeight, row-major, destination allocated by the caller.
void resizefltnp(const float *src, float *dst, int width, int height, int newWidth,
                 int newHeight);
void resizeflt(const float *src, float *dst, int width, int height, int newWidth,
               int newHeight);
void resizedbl(const double *src, double *dst, int width, int height, int newWidth,
               int newHeight);
// Vertical scale of a fullHeight output, only its first `rows` rows produced.
void resizeFLTCUT(const float *src, float *dst, int width, int height, int newWidth,
                  int fullHeight, int rows);
void resizeSC(const int8_t *src, int8_t *dst, int width, int height, int newWidth,
              int newHeight);
void resizeUSC(const uint8_t *src, uint8_t *dst, int width, int height, int newWidth,
               int newHeight);
void resizeSSH(const int16_t *src, int16_t *dst, int width, int height, int newWidth,
               int newHeight);
void resizeUSSH(const uint16_t *src, uint16_t *dst, int width, int height, int newWidth,
                int newHeight);
void resizeSIN(const int32_t *src, int32_t *dst, int width, int height, int newWidth,
               int newHeight);
void resizeUSIN(const uint32_t *src, uint32_t *dst, int width, int height, int newWidth,
                int newHeight);

// Per-file state of later stages, reset by the set-up.
void clear_CERES();
void set_CERES_FOV(int metadataFound);
void CLEAR_IMAINDEX();
void clear_AUTOCROP();
void clear_BILINPIXEL();
void clear_FOV();
void clear_binned();
// MODIS window services the set-up calls.
void clear_PRINTSTATUS();
void clear_all_cities();
void DESTROY_FULLIMAGE();
void build_rgb_image_preview_select();

typedef union _XEvent XEvent;
typedef struct _WidgetRec *Widget;


// Removes the temporary geolocation and index-map files (all: every one of them).
void destroy_tmp_files(int all, int kind);
// Removes the temporary atmospheric-correction files.
void destroy_tmp_atmfiles(int all, int kind);
// Reads the per-user file MiscOptions.
void load_misc_options();
// Writable default texts of the MODIS window.
void STR_HDF_MODIS_image_Code();
// Per-event check 2: MODIS pixel report.
void Zel_pixelvaluecheckMODIS(XEvent *event);
// Per-event check 3: nearest city.
void Zel_pixelvaluecheckCITIES(XEvent *event);
// Pops the MODIS image window down (slot 16).
void close_drawingM(Widget widget);
// Redraws the MODIS window; on one data-set plane also the colour-scale preview.
void Expose_drawingM(Widget widget, int x, int y);

// Pixmap field of BIGPREV for the current view: full image or zoomed part.
unsigned long &CHECK_IMAGEFULL_ZOOM();
// File whose level-1B geometry was built last (ATMCOR.l1bFileName).
int is_same_MODIS(const char *name);
void set_same_MODIS(const char *name);
// The viewing geometry of `name` could not be had: said unless the RGB mode is 2.
void view_message(const char *name);


// 1 when the open file is a projected grid of product type 5, 9 or 98.
int is_a_reprojection();
// Reads the program's own attributes of a file it exported into the geometry records.
void get_Gryvane_comments();
// Writes the program's own attributes ("GryvaneInfoA" to "D", and "E" with the
// calibration when asked) on a data set open for writing.
void set_attr_projection_parameters(int32_t sds, int withCalibration);
// Projection parameter text of paramsTO; the number of characters written.
int get_projection_paramters(char *buffer, size_t size = 2048);
// Calibration equation text of CALIBR, empty when calibration is off; returns buffer.
char *get_calibration_text(char *buffer, size_t size = 2048);
// HDF mosaic of a data set: merges an image where the mosaic still holds the background
// (created when absent); rows bottom-up with flipRows. 1 done, 0 failed.
int overlap_mosaic_hdf_file(const char *path, const void *image, const char *sdsName,
                            int clear, int width, int height, int numberType, int firstRow,
                            int firstColumn, int sourceWidth, int sourceHeight, int flipRows,
                            const uint8_t *filled = nullptr);
// False, with the refusal said, when the HDF mosaic `path` holds data set `name` of another
// size than H x W (or cannot be read); nothing is written.
bool mosaic_sds_fits_file(const char *path, const char *name, int W, int H);
// Projection attributes and the input file names on an HDF output's data set.
int insert_hdf_file_comments(const char *path, const char *sdsName, int flag);

// Reads the remembered RGB enhancement values (LastEnhance).
void load_user_enhance_values();
// Writes them (LastEnhance).
void save_user_enhance_values();
// Stores six ranges into the group of what the MODIS window shows, then rebuilds the
// preview and the shown window.
void do_MODIS_image_enhance(double redMin, double redMax, double greenMin, double greenMax,
                            double blueMin, double blueMax);
// Rebuild and redraw of the MODIS window by its content type.
void build_RGB_MODIS_windowfast();
void HDF_MODIS_oneplane_createdoitfast(int first);
// The selected data set's slice as a flagged 16-bit index image (malloc'd) at the output
// size of TOWOMOD: on the data's own grid, or reprojected; null when none is built.
uint16_t *HDF_MODIS_oneplane_createNOREPdoit16b();
uint16_t *HDF_MODIS_oneplane_createstddoit16b();
// The selected data set's slice as values (malloc'd); the reprojected one also gives the
// HDF number type. Null when none is built.
void *HDF_MODIS_oneplane_createNOREPSDSdoit(int *bytesPerValue);
void *HDF_MODIS_oneplane_createstdSDSdoit(int *bytesPerValue, int *numberType);
void HDF_MODIS_thermal_createdoit();
void HDF_MODIS_THERMAL_createdoit();
void HDF_MODIS_ICEWATER_createdoit();
void HDF_MODIS_NDVI_createdoit();

#include "modis/swath_engine.h"
#include "modis/export_rebuild.h"
#include "modis/latlon_analysis.h"
