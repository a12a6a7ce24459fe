// Services of the AIRS viewer subsystem: the state record, the channel table, the radiance
// cube and its accessors, and the mosaic, zoom and plot windows. The Planck conversions
// live in app/airs_planck.h, as the readers below use them too.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "app/airs_planck.h"
#include "app/airs_records.h"
#include "content/airs_plot_records.h"

// Name table of the radiance cube: rank, kind, name prefix.
struct AirsCubeName {
    int rank;
    int kind;
    const char *name;
};
extern const AirsCubeName AIRS_NAMES[1];

// The wavenumber of channel index k; 0 outside the table.
float airs_wavenumber(int k);

// The value that marks a missing radiance, and the one readers give for it.
constexpr float AIRS_MISSING = -9999.0f;
constexpr double AIRS_MISSING_READ = -8421.0;

// 1 and dims[0..2] when the current entry's data set begins with `name` (any case) and
// has rank `rank`. `entry` is not read.
int is_direct_SDS_title(const char *path, const char *name, int rank, int entry, int32_t *dims);
int is_AIRS_data(const char *path, int entry);
// When the selected entry is the AIRS radiance cube, sets INDEX's width, height and
// all-channels index and returns 1; otherwise marks no cube (-1) and returns 0.
int check_misc_satellites();
// Reads the selected data set into AIRS.cube as floats.
void load_airs_data();
// Releases the cube.
void free_airs_data();
double get_direct_AIRS_dataNC(int x, int y, int k);
double get_direct_AIRS_data(int x, int y, int k);
void Zel_get_AIRS_minmax_filterNC(int k, int x1, int y1, int x2, int y2, double *min,
                                  double *max);

// Radiance of a brightness temperature at the current channel.
float airs_histo_convert(float temperature);
// Replaces a slice of `count` values of the HDF number type by 32-bit floats calibrated
// for channel `layer` (the old buffer freed).
void airs_calib_image(int count, void **buffer, int numberType, int layer);

typedef union _XEvent XEvent;
typedef struct _WidgetRec *Widget;

// ---- Mosaic window ----
extern Widget HDF_AIRS_image_shell;
extern int NORESIZE;
extern int LASTROW, LASTCOLUMN;
Widget create_HDF_AIRS_image();
void HDF_AIRS_image_create();
void Destroy_drawingA();
void Exit_drawingCloseA();
void HDF_read_files_createA();
void Expose_drawingA(Widget widget, void *clientData, void *callData);
void Resize_drawingA(Widget widget, void *clientData, void *callData);
void set_color_lutA(int n);
void load_airs_image();
void computeAIRSminmax(const float *values, long n, double *min, double *max);
// Per-event check: channel grid of the mosaic window.
void Zel_pixelAIRScheck(XEvent *event);

// ---- Zoom window ----
extern int ZLASTROW, ZLASTCOLUMN;
Widget create_AIRS_zoom();
void HDF_AIRS_zoom_create();
void AIRS_zoomdestroy();
void AIRS_zoomcancel();
void AIRS_zoomexpose(Widget widget, void *clientData, void *callData);
void AIRS_zoomresize();
void AIRSredrawzoom();
void create_zom_image();
// Per-event check: footprint read-out from the zoom window and the map windows.
void Zel_pixelAIRScheckzoom(XEvent *event);
void prt_value(int x, int y);
void DrawCross(unsigned long window, int x, int y);

// ---- Plots ----
extern int FIRSTPLOT;
extern int ISDOING;
extern int POSIT_CUR;  // shared with the image window's transects (defined there)
constexpr int AIRS_PIXEL_POINTS = 8192;
constexpr int AIRS_HISTO_CLASSES = 8192;

void Plot_AIRS(int kind);
void set_plotype(int kind);
void AIRSClearPlots();
void AIRSselectplotarea();
void AIRSselectplotredraw();
void AIRSPlotvaluessendplot(int x, int y, int *count);
void plot_AIRS_transect(int select);
void plot_AIRS_radial(int keep, double wavenumber, int x1, int y1, int x2, int y2, int k);
void fill_AIRS_xvalues(int k, int x1, int y1, int x2, int y2, float *xs, float *ys, int *n);
void get_AIRS_box(unsigned long *window, int *x_min, int *y_min, int *x_max, int *y_max);
void redraw_projected_box(unsigned long window, int x1, int y1, int x2, int y2, int colour,
                          int width);
void plot_AIRS_histo(int select);
void plot_AIRS_histodoit(int keep, double wavenumber, int x1, int y1, int x2, int y2, int k);
void plot_AIRS_bidim(int select, int x, int y);
void plot_AIRS_bidimdoit(int keep, double wavenumber, int x1, int y1, int x2, int y2, int kx,
                         int ky, int x, int y);
void AIRSPlotvaluesbidim(int x, int y);
void AIRSgetfromplot();

// ---- Controls of the zoom window the logic reads and writes ----
// Implemented by the zoom form; a test may put its own in place.
class AirsZoomView {
  public:
    virtual ~AirsZoomView() = default;
    virtual void set_label(const char *name, const char *text) = 0;
    virtual const char *label(const char *name) = 0;
    virtual const char *text(const char *name) = 0;
    virtual void set_text(const char *name, const char *text) = 0;
    virtual bool toggle(const char *name) = 0;
    virtual void set_mapped(const char *name, bool mapped) = 0;
    virtual void set_option(int kind) = 0;
};
namespace gryvane {
// The view of the zoom window: the test's when set, else the form's (null without it).
AirsZoomView *airs_zoom_view();
void set_airs_zoom_view(AirsZoomView *view);
// Read-out strip of the mosaic window.
void airs_mosaic_readout(const char *text);
// Resets the viewer's records to their start values (frees what they hold).
void airs_reset();
}  // namespace gryvane

// ---- Layout of the mosaic and zoom pictures (no X) ----
namespace gryvane {
constexpr int AIRS_GRID = 50;        // cells per row and rows of cells
constexpr int AIRS_TOP_MARGIN = 35;  // read-out strip above the mosaic
constexpr int AIRS_BAR_WIDTH = 12;   // columns kept for the zoom colour bar
struct AirsCells {
    int cell_width, cell_height;
};
AirsCells airs_mosaic_cells(int width, int height, int columns, int rows);
// Float picture of 50 cells by 50 (malloc'ed, cells beyond the channels 0); null when
// there is no cube or no memory.
float *airs_mosaic_values(const AirsCells &cells);
// The channel under mosaic-window pixel (x, y): its index, or -1; cell row and column out.
int airs_mosaic_cell_at(int x, int y, int *row, int *column);
// "band: ..." text of the mosaic read-out for channel index k.
std::string airs_mosaic_readout_text(int k);
struct AirsZoomLayout {
    float scale;  // cube pixels per window pixel
    int W, H;     // pixmap
    int w;        // image width; the colour bar fills w to W - 1
};
// False when the picture would be 9 pixels or less either way.
bool airs_zoom_layout(int zoomWidth, int zoomHeight, int columns, int rows, AirsZoomLayout *out);
// Float picture of channel k (missing and outside: -9999), malloc'ed; null without memory.
float *airs_zoom_values(const AirsZoomLayout &layout, int k);
// Cube row or column of picture row or column i at scale s.
inline int airs_zoom_source(int i, float s) { return int(float(i) * s + 0.5f); }
// The 16-bit index picture from display bytes, with the selection marks and the bar.
uint16_t *airs_zoom_picture(const uint8_t *bytes, const AirsZoomLayout &layout);
}  // namespace gryvane

// ---- Plot logic helpers (no X) ----
namespace gryvane {
// Frozen histogram classes from typed bounds: with the scaling on, the bounds are
// temperatures turned into radiances of the current channel; a zero class width becomes
// (max - min) / 50, or 1 with both bounds 0 when max <= min.
void airs_frozen_classes(double *step, double *min, double *max);
// The footprint box of a box dragged on a map: the lookups of its four corners
// (1 (lat1, lon1), 2 (lat1, lon2), 3 (lat2, lon2), 4 (lat2, lon1)) replace the bounds
// by the pattern of the corners found.
void airs_corner_box(const int found[4], const int rows[4], const int columns[4], int *yMin,
                     int *yMax, int *xMin, int *xMax);
// Marks in AIRS_PLOT.selection_mask the footprints whose scatter channels both fall in
// [x1, x2] x [y1, y2]; false without a cube or memory.
bool airs_select_footprints(float x1, float y1, float x2, float y2);
}  // namespace gryvane
