// Services of the image overlays, legends and text subsystem that other subsystems call.
#pragma once

#include <cstdint>
#include <string>

#include "imageview/stroke_text.h"

// Resets the ten colour-scale legend records.
void init_colorscale_structure();

// ---- overlay settings (addings.cpp)

// Which vector-map overlays and which latitude/longitude grid are drawn, in which colours
// (graphic colour codes) and pen widths. Minimum equal to maximum on an axis: automatic.
struct MapAddings {
    int32_t map_line_width;
    int32_t grid_line_width;
    int32_t coast_on;
    int32_t coast_color;
    int32_t boundaries_on;
    int32_t boundaries_color;
    int32_t river_on[8];     // slots 0-5 have map files; 6 and 7 only count
    int32_t river_color[8];
    int32_t grid_on;
    int32_t grid_color;
    double lat_min;
    double lat_max;
    double lat_step;
    double lon_min;
    double lon_max;
    double lon_step;
};
extern MapAddings ADDINGS;
// ADDINGS as the process starts.
MapAddings default_map_addings();

int is_river();
// 1 when any overlay is on.
int check_set_nomap_drawings();
// Always 0: builders keep the chosen projection.
int check_set_no_projection();
// 1 when the maps directory is known (taken from GRYVANEMAPS when still unset); else tells
// the user and gives 0.
int checkGRYVANEMAPS();
namespace gryvane::overlay {
// Whether an image builder has something to draw: some overlay is on, and the map files
// it asks for have a maps directory (checkGRYVANEMAPS tells the user when not). The grid
// needs no map file, so it is drawn either way.
bool overlays_drawable();
}  // namespace gryvane::overlay
// Reads the per-user overlay settings (Addings).
void load_user_addings();
// Rewrites the Addings file from ADDINGS; silent when it cannot.
void save_user_addings();

// Setting operations of the overlay option panel: they read the panel's controls through
// the panel view.
void Zelmar_colorprojm(int menuIndex, int colorCode);
void Zel_addworldmapcoast();
void Zel_addworldmapBoundaries();
void Zel_addworldmaprivers(int n);
void set_draw_grids();
void set_SHOWCITIES();
void set_filterCLOUDSRGBENHANCE();
void LEVEL1BRGBOVER();
void LEVEL1BRGBSOLARANGLE(int side);

// Controls of the overlay option panel that the setting operations read.
enum class OverlayToggle {
    DrawCoasts,
    DrawBoundaries,
    River1,  // River1 + k: river slot k ("Permanent major" ... "Intermittent minor rivers")
    River2,
    River3,
    River4,
    River5,
    River6,
    DrawGrids,
    Towns,          // "Human activity (Towns,Villages..)"
    CloudsEnhance,  // "Set Clouds RGB enhance"
    Level1BOverflow,
    SolarBelow87,   // side 1
    SolarAbove87,   // side 0
};
// The six grid-bound fields: latitude min, max, step, then longitude min, max, step.
enum class OverlayField { LatMin, LatMax, LatStep, LonMin, LonMax, LonStep };

// What the setting operations need of the panel; the panel's form binds it to its widgets.
class OverlayPanelView {
public:
    virtual ~OverlayPanelView() = default;
    virtual bool toggle_state(OverlayToggle toggle) = 0;
    // Sets a toggle without running its callback.
    virtual void set_toggle(OverlayToggle toggle, bool on) = 0;
    virtual std::string field_text(OverlayField field) = 0;
    virtual void set_field_text(OverlayField field, const std::string &text) = 0;
    // Paints a toggle red while a rebuild runs, and back.
    virtual void mark_busy(OverlayToggle toggle, bool on) = 0;
    // What showing a page does to the panel (nothing on a view without pages).
    virtual void set_page_mapped(int /*page*/, bool /*mapped*/) {}
    virtual void set_title(const char * /*title*/) {}
    virtual void set_toggle_mapped(OverlayToggle /*toggle*/, bool /*mapped*/) {}
    // Shows the entry of `colorCode` (offered codes only) in colour menu `menuIndex` (0-8).
    virtual void set_menu_color(int /*menuIndex*/, int /*colorCode*/) {}
};

// ---- overlay option panel (option_panel.cpp, option_panel_form.cpp)

// Page of the panel to show: 0 pixel filters, 1 map overlays, 2 grid.
extern int PANELOPTION;
// Entry points of the file-content window's settings menu.
void plot_setpixfiters();
void plot_setmapadding();
void plot_setgridadding();
// Creates the panel when needed, pops it up and shows page PANELOPTION loaded.
void draw_option_panel();
void HDF_setpxfiliterexit();
void HDF_destroysetpixfilter();
// Colour menus of the panel set to a colour code (a code not offered shows "Black").
void set_menu23(int colorCode);
void set_menu24(int colorCode);
void set_menu25(int colorCode);
void set_menu26(int colorCode);
void set_menu27(int colorCode);
void set_menu28(int colorCode);
void set_menu29(int colorCode);
void set_menu30(int colorCode);
void set_menu31(int colorCode);
void set_river_toggles();
// Hides the towns toggle (and turns city marks off) when the maps directory lacks the
// towns file.
void unmap_toggleButton36();
// Builds a new panel and returns its top widget.
typedef struct _WidgetRec *Widget;
Widget create_HDF_set_pixel_filters();
namespace gryvane {
// The colour codes of the panel's colour menus in entry order, and the entry of a code
// (the "Black" entry for a code not offered).
extern const int PANEL_COLOR_CODES[15];
int panel_color_entry(int colorCode);
// Steps of showing page `page` on a panel: pages, title, toggles, menus and fields.
void load_option_panel_page(OverlayPanelView *view, int page);
}  // namespace gryvane

namespace gryvane {
// The panel in front of the setting operations; null while no panel exists (the
// operations then do nothing).
OverlayPanelView *overlay_panel_view();
void set_overlay_panel_view(OverlayPanelView *view);
}  // namespace gryvane

// ---- vector map overlays (vectormap.cpp)

// Draws every enabled overlay into an image: mode non-zero, one interleaved RGB buffer in
// plane1; mode 0 with plane2, three planes; mode 0 without plane2, one index plane
// (colour code + 1).
void insert_map_drawings(int mode, unsigned char *plane1, unsigned char *plane2,
                         unsigned char *plane3, int width, int height);
// The same into one colour plane at a time (0 red, 1 green, 2 blue, in that order).
void build_merge_map_addings(int planeIndex, unsigned char *plane, int width, int height);
// Draws one map file of the maps directory; 1 when it was used.
int Zel_drop_world_map_accur(int mode, const char *fileName, int colorCode,
                             unsigned char *plane1, unsigned char *plane2,
                             unsigned char *plane3, int width, int height, int indexValue);
// Moves a point across the date line or the pole into the granule's data box.
void auto_adjust(double *lon, double *lat);
// One straight line of the given thickness; nothing outside the image is written.
void ze_draw_lineonmem_gryvane(int x0, int y0, int x1, int y1, int interleaved, int indexValue,
                               int red, int green, int blue, unsigned char *plane1,
                               unsigned char *plane2, unsigned char *plane3, int width,
                               int height, int thickness);
// 1 on a little-endian host.
int test_my_computer_data_type2();
void swap_integer(void *p);
void swap_short(void *p);
void swap_chars(unsigned char *a, unsigned char *b);

extern int SWAPMAP;
namespace gryvane::overlay {
// Merge layer of build_merge_map_addings: colour codes, 255 where nothing is drawn. (In a
// namespace: the reprojection window's preview holds the global name.)
extern unsigned char *DRAWING;
}  // namespace gryvane::overlay

// Names of the map files in drawing order (coast, six river slots, boundaries).
extern const char *const MAP_FILE_NAMES[8];

// ---- latitude/longitude grid (grid.cpp)
void Zel_drop_gridsdraw(int mode, int colorCode, unsigned char *plane1, unsigned char *plane2,
                        unsigned char *plane3, int width, int height, int indexValue);
// Automatic bounds and, when *step is 0, step of one grid axis.
void get_boundandstep(double *min, double *max, double *step);

// ---- overlays on unprojected swaths (noproj.cpp)

// Geolocation grid of the open file, kept between images.
struct GeoCache {
    int width;
    int height;
    int borrowed;       // 1: latitude/longitude belong to ATMCOR
    float *latitude;
    float *longitude;
    char *fileName;
    // What a borrowed grid was taken from, so that a replaced array is noticed.
    const float *sourceLatitude;
    const float *sourceLongitude;
    int sourceWidth;
    int sourceHeight;
};
extern GeoCache ATMCOR2;
// Forgets the cached grid, freeing what it owns.
void clear_ATMCOR2();

extern const int inh[8];
extern const int inw[8];

void insert_map_drawings_noproj(int mode, unsigned char *plane1, unsigned char *plane2,
                                unsigned char *plane3, int width, int height);
int Zel_drop_world_map_noproj(int mode, const char *fileName, int colorCode,
                              unsigned char *plane1, unsigned char *plane2,
                              unsigned char *plane3, int width, int height, int indexValue);
void Zel_drop_gridsdraw_noproj(int mode, int colorCode, unsigned char *plane1,
                               unsigned char *plane2, unsigned char *plane3, int width,
                               int height, int indexValue);
// Cell of the cached grid that holds the point; 1 and row/column set when found.
int check_latbox1km(int *row, int *column, int mode, double lon, double lat);
int check_small_latlonbox(double lon, double lat, long topLeft, long bottomLeft, int columnSpan,
                          int firstColumn, int columnEnd, int firstRow, int rowEnd, int *row,
                          int *column);

// ---- TrueType text (ttf_text.cpp)

// Path of the font file found by the last lookup; empty at start.
extern char FONTNAME[512];
// Rendering mode: 0 monochrome (the only one).
extern int GLYPH;
// Looks `file` up under the maps directory: <maps>/Fonts/, <parent of maps>/Fonts/, <maps>/.
void set_fontname(const char *file);
// One line of text as a new raster of colour codes (background, foreground, 5 for
// transparent), cropped, framed with `border`, rotated by `angle` degrees and, with
// `stipple`, scattered with transparent pixels. 1 on success; the caller frees *raster.
int string_convert(const char *text, const char *font, int pointSize, double angle, int border,
                   unsigned char **raster, int *width, int *height, int background,
                   int foreground, int stipple);
// Width and height in pixels of the measured text box; 0 and 0 when it cannot be measured.
void string_bounding_box(const char *text, const char *font, int pointSize, int *width,
                         int *height);
// Crops a raster to its foreground with a margin and optionally frames it (replaces it).
void string_cut_and_border(unsigned char **raster, int border, int *width, int *height,
                           int foreground);
