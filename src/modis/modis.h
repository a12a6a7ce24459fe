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
};
extern GranuleGeometry GEOMETRY;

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
