// Services of the MODIS granule model, reprojection engine, MODIS window, composites and derived products subsystem that other subsystems call.
#pragma once

#include <cstdint>
#include <string>

#include "proj/proj.h"

// Processing switches set by command files and the per-user option files.
struct MiscellaneousOptions {
    int bottom_pixel_filler;
    int show_cities;
    float brightness;        // percentage
    int log_scaling;         // 1: logarithmic display scaling
    float stretch_min;       // set by command files; equal ends mean none
    float stretch_max;
    int32_t modisGeometrySetting;  // "MODISGeometry="
    int32_t modisGeometry;         // in force: the setting, or 1 when the metadata names MODIS
};
extern MiscellaneousOptions MISC_OPTIONS;

// Value range and planes the MODIS image window keeps between redraws.
struct WindowRangeTrack {
    int width;
    int height;
    int number_type;
    int value_size;
    float data_low;
    float data_high;
    float display_low;       // contrast-stretch cut-offs; equal values mean none
    float display_high;
    int16_t *red;
    int16_t *green;
    int16_t *blue;
};
extern WindowRangeTrack WINDOWKEEPTRACK;

// Content type of the MODIS image window: 0 RGB composite, 1 one plane ... -1 none.
extern int MAINWINDOWTYPE;

// Valid range of the CERES data set shown; 8421 means none.
struct CeresState {
    double valid_min;
    double valid_max;
    double range_min;
    double range_max;
    int32_t large_footprint;
};
extern CeresState CERES;

// Degrees to radians.
extern const double PI180;

// Geometry of the open granule or grid: box, date, sizes, and for gridded files the grid's
// own projection, extents and transforms.
struct GranuleGeometry {
    int32_t loadedGeoSet;   // 1 + the GRID_SWATH entry whose geolocation is loaded; 0 none
    int32_t selectedSds;    // data set whose slice size was asked last; -1 none
    int32_t sdsWidth;
    int32_t sdsHeight;
    double latMin;          // -8421 while no box is known
    double latMax;
    double lonMin;
    double lonMax;
    int32_t year;           // acquisition start; -1 unknown
    int32_t dayOfYear;
    int32_t hour;
    int32_t minute;
    int32_t day;            // day of the month and month (1-12); 0 unknown
    int32_t month;
    int32_t idealWidth;
    int32_t idealHeight;
    double centreLat;       // centre proposed for the output projection, degrees
    double centreLon;
    double gridYMin;        // projected extent of the input grid and its cell size
    double gridYMax;
    double gridXMin;
    double gridXMax;
    double gridXPixel;
    double gridYPixel;
    int32_t dayNight;       // 0 day, 2 both, 1 anything else
    int32_t gridWidth;
    int32_t gridHeight;
    ProjectionParams gridParams;  // code -1 swath, 77 binned, else the grid's projection
    GridForwardTransform gridForward;
    GridInverseTransform gridInverse;
    int32_t lonShifted;     // longitudes of the loaded set run on across the date line
    int32_t autoCrop;       // the shift could not bring the box under 180 degrees
    int32_t lonAdjust;      // 1: the automatic longitude shift is allowed
    double lonShift;        // offset of the last continuation: 0, 360 or -360
    char dayNightText[64];
    char projName[64];
    char gridName[64];      // EASE-Grid variant in its first two characters
    double cutLonMin;
    double cutLonMax;
};
extern GranuleGeometry GEOMETRY;
// GEOMETRY as it is at start-up.
GranuleGeometry startup_geometry();

// Sign quadrants that ruled the last latitude and longitude continuation; -1 none.
extern int32_t INDLA;
extern int32_t INDLO;

// Transforms of a grid between longitude/latitude in radians and grid x/y.
using GridForward = GridForwardTransform;
using GridInverse = GridInverseTransform;

// One latitude/longitude pair of a swath or one HDF-EOS grid of the open file.
struct GeoDataSet {
    int16_t latSds;      // data-set indexes of the latitude and longitude arrays
    int16_t lonSds;
    int16_t setWidth;    // columns and rows of those arrays
    int16_t setHeight;
    double latMin;       // box; unset while a minimum equals its maximum
    double latMax;
    double lonMin;
    double lonMax;
    char *projName;      // owned; null for a swath pair
    char *gridName;      // owned; null for a swath pair
    double gridXMin;
    double gridXMax;
    double gridYMin;
    double gridYMax;
    double gridXPixel;
    double gridYPixel;
    ProjectionParams gridParams;
    GridForward gridForward;
    GridInverse gridInverse;
    char *cacheFileName;  // owned geolocation cache file; null when none
};
constexpr int GRID_SWATH_SIZE = 128;
constexpr int GRID_SWATH_MAX = 127;  // records in use at most
extern GeoDataSet GRID_SWATH[GRID_SWATH_SIZE];
extern int32_t GRID_SWATH_NB;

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
// Working box of TOWOMOD from the current geolocation.
void get_unzoom_image_location();
// Ideal output size and centre for the settings.
void compute_ideal_size_and_shift(ProjectionParams settings);
// Ideal output width and height of a box in the record's projection; the record's
// projection is the one installed on return.
void compute_ideal_sizes(double lonMin, double lonMax, double latMin, double latMax,
                         int32_t *width, int32_t *height, ProjectionParams settings);
// Extent of a box (degrees) in the coordinates of `forward` for projection `code`: x from
// the longitudes, y from the latitudes. Returns the last transform status.
int get_prominmax(double lonMin, double lonMax, double latMin, double latMax, double *xMin,
                  double *xMax, double *yMin, double *yMax, ProjectionTransform forward,
                  int code);
// Brings the swath window of USERGEOMETRY up to date with its box (unprojected views).
void check_USERBOUNDARIES();
// Drops the MODIS window's full-image view built with another projection code.
void CLEAR_FULLIMAGEFROM();

// Companion of granule `path`, opened through SDSTART: kind 0 the file holding its latitudes
// and longitudes, 1 its viewing geometry; the third argument is not consulted. -1 when none.
int get_file_ASSDIR(int kind, const char *path, int extra);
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

// Reprojection state: output size and steps, the data box and the reading of bands.
struct ReprojectionState {
    int32_t squarePixel;        // non-zero keeps the aspect ratio
    int32_t imageHeight;
    int32_t imageWidth;
    int32_t background;         // mask colour; its low byte fills 8-bit buffers
    int32_t backgroundSettings[2];
    double workBox[4];          // longitude min, max, latitude min, max of the data
    double requestedBox[4];
    double xScale;              // output pixels per source pixel when not projected
    double yScale;
    int32_t dataWidth;
    int32_t dataHeight;
    int32_t fullDataWidth;
    int32_t fullDataHeight;
    int32_t gridWidth;
    int32_t gridHeight;
    int32_t requestedWidth;     // output size asked for
    int32_t requestedHeight;
};
extern ReprojectionState TOWOMOD;

// Fills the -999 values of both arrays from valid neighbours, down the columns, then
// along the rows.
void clear_bad_lines(int32_t width, int32_t height, float *latitudes, float *longitudes);
// Continuation of latitudes and longitudes by sign quadrant, in place, across the date
// line and the poles; records INDLA, INDLO and GEOMETRY.lonShift.
void latitude_longitude_shiftsimple(float *latitudes, float *longitudes, int32_t width,
                                    int32_t height);

// Zoom box of the current picture: first column and row, end column and row; the last
// two may be absent.
void shift_zoom_index(int *x0, int *y0, int *x1, int *y1);

// State of the open file as a satellite granule: product type, the three geolocation
// stages and the level-1B correction state.
struct SatelliteFileState {
    int32_t productType;     // product type code of the file set up last; -1 unrecognised
    char *l1bFileName;       // owned: file whose level-1B geometry was built last
    int32_t l1bDayOfYear;
    int32_t fileGeoWidth;    // geolocation read from the data file itself
    int32_t fileGeoHeight;
    int32_t workGeoWidth;    // working geolocation at the data set's resolution
    int32_t workGeoHeight;
    int32_t srcGeoWidth;     // geolocation of the loaded set as read
    int32_t srcGeoHeight;
    // srcLat/srcLon may be fileLat/fileLon, workLat/workLon may be srcLat/srcLon:
    // release_geolocation_stages frees each distinct array once.
    float *fileLat;
    float *fileLon;
    float *srcLat;
    float *srcLon;
    float *workLat;
    float *workLon;
    float *viewZenith;       // cosines, ATMW x ATMH
    float *solarZenith;
    int16_t *viewAzimuth;    // hundredths of a degree, polar mode only
    int16_t *solarAzimuth;
    int32_t qkmCompanions;   // 250 m companions found: 0 or 2
    int32_t onDisk;          // 1: correction planes in temporary files
    int32_t ATMW;
    int32_t ATMH;
    int16_t *corrections[10];  // A and B terms x 10000: red, green, blue, bands 18, 19
    float bandScale[8];      // bands 6, 7, 18, 19 (reflectance), 20, 31, 32, 29 (radiance)
    float bandOffset[8];
};
extern SatelliteFileState ATMCOR;

// Releases the three geolocation stages, each distinct array once, and zeroes the file
// and working sizes.
void release_geolocation_stages();

// Product recognition.
int get_modis_file_type(const char *name);
int China_Project(const char *name);
int check_china_project(const char *name);
int get_MODindex(const char *name);
int chech_SDSTYPE(const char *name);
int is_this_SDS_title(const char *file, const char *prefix, int32_t size);
int get_datavtype(int n);
void set_satellite_name(int code);
void set_DEFAULT_SATEL();
int check_visible_bands(const char *name);
int check_thermal_bands(const char *name);
int check_band_names(int band, const char *text, int *position);
int check_ATMCOR();

// One row of the data-set rules of recognition.
struct ProductDetectionRule {
    int32_t type;
    int32_t size;        // -1 any; else the data set's first dimension
    const char *prefix;  // "*" ends the table
    const char *satellite;
};
extern const ProductDetectionRule SDSDETECTION[14];
// 1-based positions of bands 20, 29, 31 and 32 in the emissive band list.
extern int32_t THERMALBANDSPOS[4];
// 1 when one of bands 20, 29, 31 (or the emissive data set) is missing; 1 when band 32 is.
extern int32_t NONO[2];

// 1 when the open file is a CERES footprint product.
int is_CERESFORMAT();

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

// View state of the MODIS image window.
struct ModisWindowView {
    unsigned long window;          // X window of the drawing area, 0 when none
    uint16_t width, height;
    unsigned long full_pixmap;
    unsigned long zoom_pixmap;
    int32_t zoom_x0, zoom_x1, zoom_y0, zoom_y1;
    int32_t built_projection;      // -1 until the first build
};
extern ModisWindowView BIGPREV;


// Widest label among the rank-1 and rank-2 pixel records named after their data set; the
// MODIS pixel report pads labels to it.
extern int32_t PIXEL_LABEL_WIDTH;
// The reprojection engine's pixel choice: 1 bilinear, 0 nearest.
struct BilinearPixelSwitch {
    int bilinear;
};
extern BilinearPixelSwitch BILINPIXEL;

// 1 when the open file is a projected grid of product type 5, 9 or 98.
int is_a_reprojection();
// Reads the program's own attributes of a file it exported into the geometry records.
void get_Gryvane_comments();

// The automatic RGB stretch: flag, the six chosen values, the process number.
struct AutoColorStretch {
    int automatic;
    float values[6];
    int pid;
};
extern AutoColorStretch AUTOCOLORSTR;
// Reads the remembered RGB enhancement values (LastEnhance).
void load_user_enhance_values();
// Rebuild and redraw of the MODIS window by its content type.
void build_RGB_MODIS_windowfast();
void HDF_MODIS_oneplane_createdoitfast(int keepPlane);
void HDF_MODIS_thermal_createdoit();
void HDF_MODIS_THERMAL_createdoit();
void HDF_MODIS_ICEWATER_createdoit();
void HDF_MODIS_NDVI_createdoit();
