// Services of the map projections subsystem: the output projection model with its two
// parameter records and installed transforms, the integerized sinusoidal grid, and the
// system's own grid transforms (POLDER, linear, none, binned, EASE-Grid).
#pragma once

#include <cstdint>
#include <vector>
#include <string>

#include "app/geometry_records.h"
#include "app/map_records.h"

// Settings in use and pending settings edited by the reprojection window.
extern ProjectionParams paramsTO;
extern ProjectionParams paramsTOBE;
// The record every ProjectionParams starts from.
ProjectionParams default_projection_params();

// The output map's transforms; init_projection is their only writer.
extern ProjectionTransform TOPROJECT;
extern ProjectionTransform TOINVPROJECT;

// Projection names by code; entry 33 "*" ends the table.
extern const char *const PROJNAME[34];
// Bounded lookup: "?" for any code without a name of its own.
const char *projection_name(int code);
// True when init_projection installs working transforms for the code.
bool projection_code_known(int code);

void init_projection(ProjectionParams record);
namespace gryvane {
// Counts the installations of the output transforms: results kept from them are stale
// once it moves.
unsigned long projection_generation();
// Axes (metres) of the earth the installed output transforms were built on: what a file
// written on that map declares.
struct OutputEarth {
    double semiMajor;
    double semiMinor;
};
OutputEarth output_earth();
}  // namespace gryvane
int COMPUTE_UTM_ZONE();
// The last projection code chosen in the window, per user.
void get_projectionpreference();
void save_projectionpreference();

// Integerized sinusoidal grid: the output instance ...
int Isin_for_init(double sphere, double centre_lon, double false_east, double false_north,
                  int rows, int justify);
int Isin_inv_init(double sphere, double centre_lon, double false_east, double false_north,
                  int rows, int justify);
int Isin_fwd(double lon, double lat, double *x, double *y);
int Isin_inv(double x, double y, double *lon, double *lat);
void Isin_fwd_free();
void Isin_inv_free();
// ... and the source-grid instance, with the source-grid signatures.
int Isin_for_initFR(double sphere, double centre_lon, double false_east, double false_north,
                    int rows, int justify);
int Isin_inv_initFR(double sphere, double centre_lon, double false_east, double false_north,
                    int rows, int justify);
int Isin_fwdFR(double lon, double lat, double *x, double *y, const char *grid = nullptr);
int Isin_invFR(double x, double y, double *lon, double *lat, int strict = 1,
               const char *grid = nullptr);
void Isin_fwd_freeFR();
void Isin_inv_freeFR();

// POLDER grid: column and row of the 1/18-degree equal-area grid.
int latlon_to_ij(double lon, double lat, double *column, double *row);
int latlon_to_ij(double lon, double lat, double *column, double *row, const char *grid);
int ij_to_latlon(double column, double row, double *lon, double *lat);
int ij_to_latlon(double column, double row, double *lon, double *lat, int flag, const char *grid);
// Linear: map units are degrees.
int tolinear(double lon, double lat, double *x, double *y);
int tolinear(double lon, double lat, double *x, double *y, const char *grid);
int toinvlinear(double x, double y, double *lon, double *lat);
int toinvlinear(double x, double y, double *lon, double *lat, int flag, const char *grid);
// No projection: write nothing.
int noproj(double lon, double lat, double *x, double *y);
int invnoproj(double x, double y, double *lon, double *lat);
// Binned: the output ISIN instance.
int binned(double lon, double lat, double *x, double *y);
int invbinned(double x, double y, double *lon, double *lat);
// EASE-Grid, in the projected frame of the input grid held in GEOMETRY.
int ezlh_convert(double lon, double lat, double *x, double *y, const char *grid);
int ezlh_inverse(double x, double y, double *lon, double *lat, int flag, const char *grid);

#include "proj/gctp_adapter.h"

// Associated directories: owned texts filled from the first slot; the first null slot
// ends the list.
constexpr int kAssocDirCount = 1024;
extern char *ASSOCDIR[kAssocDirCount];
// Clears and loads the associated-directories list (ASSO_DIR_LIST).
void init_assocdir();
// Reloads the list from its file and shows it in the window when that is shown.
void UpdateDirectories();
// The window's actions: "Apply" saves its text and reloads, "Close", and its destroy.
void HDF_assocdirapply();
void HDF_assocdirexit();
void HDF_destroyassocdir();
namespace gryvane {
// Loads ASSO_DIR_LIST into ASSOCDIR (emptied first) and builds the window's listing;
// false, with the table empty, when the file cannot be read.
bool load_assocdir_list(std::string *listing);
// Saves a window text (without its header line) as the list; false, reported, when the
// file cannot be written.
bool save_assocdir_text(const std::string &windowText);
}  // namespace gryvane

// What the user asked of the output: box in degrees (POLDER: grid rows and columns; equal
// ends stand for the data box), size (below 1: computed), the swath window of the
// unprojected views and the pixel size asked by command files (degrees). All 0 at start.
struct UserGeometry {
    double latMin;
    double latMax;
    double lonMin;
    double lonMax;
    int32_t width;
    int32_t height;
    int32_t zoomRow0;   // first and last swath index along the two swath axes
    int32_t zoomRow1;
    int32_t zoomCol0;
    int32_t zoomCol1;
    int32_t zoomWidth;  // the two dimensions of the swath the window refers to
    int32_t zoomHeight;
    double pixelX;
    double pixelY;
};
extern UserGeometry USERGEOMETRY;
// Pending code the settings were last read with: -1 at start, 0 after the box fell back
// to the data box, 27 once the box holds POLDER grid indices.
extern int LASTPROJ;
// Output size the settings window showed last, for the command-file writer.
struct BuildComSizes {
    int32_t width;
    int32_t height;
};
extern BuildComSizes BUILDCOM;

// Reads the settings window (when shown) into USERGEOMETRY and paramsTOBE; always leaves
// a non-empty box in USERGEOMETRY (the data box when nothing was typed).
void get_user_reprojection_geometry();
// Orders both pairs and derives a missing range from the geolocation points.
void check_input_user_geometry(double *lon_min, double *lon_max, double *lat_min,
                               double *lat_max);
// Requested box and size forgotten when the settings window shows the granule's own box.
void clean_USERDEFAULTS();
// Empties the box and size editors of the shown settings window.
void clean_USERDEFAULT_EDITORS();
// 1 when the box is POLDER grid indices or ISIN projected units rather than degrees.
int is_spec_projection(double lon_min, double lon_max, double lat_min, double lat_max);
// Fills the settings window's value labels and box editors; may complete the record.
void set_geometry_labels(ProjectionParams *record, int mode);
void set_reprojection_satellite_titles();
// Settings window: the projection menu's action (makes the code pending, lays out the
// parameter rows) and the datum menu's; the entries the two option menus show.
void Zel_projection_equationT(int code);
void Zel_projection_DatumT(int datum);
void init_menu100(int code);
void init_menu162(int datum);
// Installs paramsTO's transforms again; with a flag, also its ideal size and shift.
void restore_projection(int flag);
// 1 when the point (radians) lies in the data box of the current reprojection.
int check_from_area(double lon, double lat);
// Area preview of the settings window.
int Zel_projectionShowT();
// Destroy routine of the settings window's form; the preview's expose routine.
void HDF_destroyprojection();
void Expose_drawing65();
// Writes a text into a box editor: mode 2 always, mode 0 only over a number other than
// 8421, any other mode empties the editor.
void refresh_text(int editor, const char *value, int mode);

// The icon of the file windows (flat map or globe) as an X image in SMALLICON.
void BuildSmallIcon();
// Globe and flat-map icons of SMALLICON's size: a new raster of width x height colour
// codes (the caller frees it) and the corners in SMALLICON.
void BuildSmallIconmem(unsigned char **raster);
void BuildSmallIconmemNR(unsigned char **raster);
namespace gryvane {
// The preview raster of the pending projection: W x H codes, the drawn part w x h. False
// (nothing drawn) for an empty box or extent; the projection in use is restored.
bool area_preview_raster(int W, int H, std::vector<unsigned char> *raster, int *w, int *h);
// The drawn part of a W x H preview for a box of dLon x dLat degrees.
void preview_size(int W, int H, double dLon, double dLat, int *w, int *h);
// Land mask at a point in degrees: 1 land, 0 sea, -1 for a point that is not a number.
int land_at(double lon, double lat);
}  // namespace gryvane
// Pops the reprojection settings window down when it is shown.
void Zel_projectionexit();
// Switches the area preview of the reprojection settings window off when it is shown.
void clear_reprojectiondrawingImage();
// The reprojection settings window and the associated-directories window.
void Ze_setreprojection();
void plot_setassodirect();
