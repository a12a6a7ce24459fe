// Geometry records of the open file and of the reprojection that the HDF, projection,
// overlay and display code read as well as the granule model: the projection parameter
// record and the transform types, the granule geometry, the table of geolocation pairs
// and grids, the reprojection state, the granule's correction state and the bilinear
// resampling state.
#pragma once

#include <cstddef>
#include <cstdint>

// Forward: longitude, latitude (radians) to map x, y; inverse: the reverse. 0 is
// success; any other status means the point has no image.
typedef int (*ProjectionTransform)(double, double, double *, double *);
// The same contract for the transforms of an input file's grid: the forward one also
// receives the EASE-Grid name, the inverse one a mode flag (always 1) and that name.
typedef int (*GridForwardTransform)(double, double, double *, double *, const char *);
typedef int (*GridInverseTransform)(double, double, double *, double *, int, const char *);

// An output projection; angles and boxes in degrees, 8421 in a centre = from the data.
struct ProjectionParams {
    int32_t code;          // projection code, index of PROJNAME (77 binned)
    int32_t rowsJustify;   // ISIN rows x 10 + justify flag
    double pixelSizeLon;   // output pixel width, degrees
    double pixelSizeLat;   // output pixel height, degrees
    double falseEasting;   // metres
    double falseNorthing;  // metres
    double majorAxis;      // semi-major axis, or sphere radius for code 29
    double minorAxis;
    double centreLat;
    double centreLon;
    double stdParallel1;
    double stdParallel2;
    int32_t utmZone;       // 1..60, negative south; 8421 = from the data
    int32_t datum;         // GCTP spheroid 0..19; 20 = axes typed by the user
    double scaleFactor;    // UTM central scale; 0 stands for 0.9996
    double sphereRadius;   // third output of the spheroid selection
};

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
// The records the last analysis of the open file found. The count above drops to 0 when
// the cache files are renewed, while the records still hold the file's geolocation.
extern int32_t GRID_SWATH_FOUND;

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
    int32_t requestedWidth;     // output size asked for; below 1: from the pixel size
    int32_t requestedHeight;
    int32_t placement[4];       // first column, last column, first row, last row
    // Image y min, max, x min, max, then data y min, max, x min, max (map projections).
    double extents[8];
    // Reading plan, one entry per source row: first column (65535: row unused), column
    // count and offset of the row's span in a packed buffer; plan_total values in all.
    int32_t plan_total;
    uint16_t *plan_first;
    int16_t *plan_count;
    int32_t *plan_offset;
    uint16_t *REFI;             // in-memory index maps (grid row 0 first); null on file
    uint16_t *REFJ;
    void *outputBuffer;         // resampled band, requested width x height values
    int32_t fdREFI = -1;        // index-map files; -1: the maps are in memory
    int32_t fdREFJ = -1;
    uint16_t *curREFI;          // current map rows, as get_IMAGEREFI yields them
    uint16_t *curREFJ;
    size_t outputBytes;         // bytes of outputBuffer; 0 whenever it is null
};
extern ReprojectionState TOWOMOD;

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
    int32_t geoGridWidth;    // angle grids of the geolocation companion
    int32_t geoGridHeight;
    int32_t ATMW;
    int32_t ATMH;
    int16_t *corrections[10];  // A and B terms x 10000: red, green, blue, bands 18, 19
    float bandScale[8];      // bands 6, 7, 18, 19 (reflectance), 20, 31, 32, 29 (radiance)
    float bandOffset[8];
};
extern SatelliteFileState ATMCOR;
// 1 when the open file is a CERES footprint product.
int is_CERESFORMAT();

// Bilinear-resampling state prepared by the index-map refinement.
struct BilinearPixelState {
    int32_t bilinear;         // the user's choice: 1 bilinear, 0 nearest
    int32_t active;           // 1 when the data below are ready for the resamplers
    int32_t geoRows;          // geolocation grid the maps index
    int32_t geoColumns;
    int32_t owned;            // 1: latitudes/longitudes computed here, freed with the record
    float *windowLat;         // 250 m geolocation over the window, or null
    float *windowLon;
    uint8_t *jumpMask;        // scan-change marks, only during a refinement
    int32_t interpCounters[2];
    int32_t refineCounters[3];  // not found, found near, found wide
    int32_t winFirstRow, winLastRow;
    int32_t winFirstCol, winLastCol;
    int32_t winRows, winColumns;
    int32_t rowsPerGeoRow;    // source rows per geolocation row; 0 for a grid
    float *latitudes;
    float *longitudes;
    // The pixels' own centres whose corners the lattice above holds (one row and column
    // fewer), or null; not owned.
    const float *centreLat;
    const float *centreLon;
    double dataExtent[4];     // x min, y min, x max, y max in output projection units
    int32_t rowLimit, colLimit;
};
extern BilinearPixelState BILINPIXEL;
