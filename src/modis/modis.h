// Services of the MODIS granule model, reprojection engine, MODIS window, composites and derived products subsystem that other subsystems call.
#pragma once

#include <cstdint>

#include "proj/proj.h"

// Processing switches set by command files and the per-user option files.
struct MiscellaneousOptions {
    int bottom_pixel_filler;
    int show_cities;
    float brightness;        // percentage
    int log_scaling;         // 1: logarithmic display scaling
    float stretch_min;       // set by command files; equal ends mean none
    float stretch_max;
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

// Geometry of the open granule or grid: box, proposed centre and the grid's own frame.
struct GranuleGeometry {
    double latMin;  // -8421 while no box is known
    double latMax;
    double lonMin;
    double lonMax;
    double centreLat;  // centre proposed for the output projection, degrees
    double centreLon;
    double gridYMin;  // projected extent of the input grid and its cell size
    double gridYMax;
    double gridXMin;
    double gridXMax;
    double gridXPixel;
    double gridYPixel;
    ProjectionParams gridParams;  // the grid's own projection: code, sphere radius ...
    char gridName[64];            // EASE-Grid variant in its first two characters
    int32_t selectedSds;          // data set whose slice size was asked last; -1 none
    int32_t lonShifted;           // longitudes are taken across the date line
};
extern GranuleGeometry GEOMETRY;

// Transforms of a grid between longitude/latitude in radians and grid x/y.
using GridForward = int (*)(double lon, double lat, double *x, double *y, char *gridName);
using GridInverse = int (*)(double x, double y, double *lon, double *lat, int mode,
                            char *gridName);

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

// Removes the geolocation cache files of the records.
void clear_geometry_files();
// Empties the record table (SDS indexes kept) and forgets the selected data set.
void clear_geometry_structure();
// Extent of width x height longitudes and latitudes, valid values only, across the date
// line while GEOMETRY.lonShifted is set.
void compute_correctedlatlon(double *lonMin, double *lonMax, double *latMin, double *latMax,
                             const float *longitudes, const float *latitudes, int32_t width,
                             int32_t height);
// Companion of granule `path`, opened through SDSTART: flag 0 the file holding its latitudes
// and longitudes, 1 its viewing geometry; the third argument is not consulted. -1 when none.
int get_file_ASSDIR(int flag, const char *path, int mode);
// Corners (places 0-3) and projection parameters (from place 4) of one grid group, with
// its projection and grid names.
void get_projection_globalsds_parameters_check(double parameters[26], char projectionName[128],
                                               char gridName[128], const char *groupText);
// Decodes one grid into its transforms, extents, cell sizes and box; returns 1.
int set_GEOMETRY_PROJ(ProjectionParams *params, double X[2], double Y[2], double *values,
                      char *projName, char *gridName, int width, int height,
                      GridForward *forward, GridInverse *inverse, double *lonMin,
                      double *lonMax, double *latMin, double *latMax, double *xPixel,
                      double *yPixel);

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
// Records the date-line adjustment the reprojection applies to these longitudes.
void latitude_longitude_shiftsimple(const float *latitudes, const float *longitudes,
                                    int32_t width, int32_t height);

// Zoom box of the current picture: first column and row, end column and row; the last
// two may be absent.
void shift_zoom_index(int *x0, int *y0, int *x1, int *y1);


// State of the open file as a satellite granule.
struct SatelliteFileState {
    int32_t productType;  // product type code of the file set up last; -1 unrecognised
};
extern SatelliteFileState ATMCOR;

// Product type code of the file `name`.
int get_modis_file_type(const char *name);
// 1 when the open file is a CERES footprint product.
int is_CERESFORMAT();
// Granule set-up of a newly opened file.
int MODIS_file_set(const char *name);

typedef union _XEvent XEvent;
typedef struct _WidgetRec *Widget;

// Start-up defaults of the per-lat/lon-pair geometry records.
void init_geometry_structure();
// Switches the automatic-adjust flag on.
void enable_adjust();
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

// Companion of a 250 m granule, opened through SDSTART: kind 1 the 1 km file, 2 the 500 m
// file; -1 when none is found.
int32_t check_file_for250m(int kind, const char *name);

// Takes the valid range of the selected data set from its attribute text.
void get_extra_ancil_parameters();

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
