// Surface and contour maps: grids and scattered points shown in plot windows as coloured
// image maps with traced contour levels. Everything here lives in gryvane::surface: several
// names (ContourLabel, the colour-table builders, MIN/MAX) are taken elsewhere in the program.
#pragma once

#include <cmath>
#include <functional>
#include <cstdint>
#include <cstdio>

#include "plot/records.h"

namespace gryvane {
namespace surface {

constexpr int SLOTS = 5;
constexpr int MAX_LEVELS = 200;
constexpr float SEPARATOR = -8421.0f;  // both coordinates: a pen lift between pieces

// One traced level in the contour arrays of a mesh.
struct ContourLabel {
    int16_t first_point;
    int16_t last_point;
    char text[12];
};

// The mesh of a surface slot: points normalised to 0..1, triangles and traced contours.
struct SurfaceMesh {
    int32_t in_use;
    int32_t nx, ny;
    int32_t nb_outline;
    int32_t nb_contour_points;
    int32_t nb_triangles;
    int32_t nb_points;
    int32_t nb_labels;
    float x_scale;
    float aspect_factor;
    float smoothing_factor;
    float x_min, x_max, y_min, y_max;
    float z_min, z_max;
    float *x, *y, *z;
    float *outline_x, *outline_y;
    float *contour_x, *contour_y;
    int32_t *triangles;
    int32_t *neighbours;
    unsigned char *marks;
    ContourLabel *labels;
};

// ---- Slots and their global state ----
extern SurfaceMesh Tria[SLOTS];  // the display records are ::Gfx
extern int setpointer;           // current slot, -1 before the first
extern int Plot_Contour_ValuesnetRUN;
extern int NbContours;
extern int NEAR_PIXEL[SLOTS];
extern int SEND_DONE[SLOTS];
extern int contour_adding[PLOT_WINDOWS][8];
extern int16_t DOPL[MAX_LEVELS];
extern int SMOOTH;
extern int WINDOW_WIDTH, WINDOW_HEIGHT;

void clear_DataStructure(int slot);
void clear_contour_structures(int slot);

// ---- Contour computation ----
// A grid cell without a value: PLOT_NO_VALUE, or any other value that is no finite number.
inline bool cell_missing(float v) { return !std::isfinite(v); }
void read_cont_from_net(float **grid, int nx, int ny, float missing, float x_min, float x_max,
                        float y_min, float y_max);
// Triangulates the current slot's points (regular grid or the triangulation hook) and sets
// its display factors.
void triangulate_and_finish();
// The mesh's points (x, y) through the triangulation hook; the mesh takes its triangles.
void triangulate_points(SurfaceMesh *m);
// aspect_factor and smoothing_factor from the mesh's extent and size.
void set_mesh_factors(SurfaceMesh *m);
// The display record takes the mesh's extent and value range.
void display_from_mesh(SurfaceDisplay *g, const SurfaceMesh &m);
void computecontours(SurfaceMesh *mesh, float first, float last, float step);
// Traces every level of `levels` (in the display record's units, as computecontours maps
// them) in one pass over the mesh: each level's points are placed among the levels once.
// `sink(k, x, y, n)` receives the n entries of level k (in the order given; separators have
// a negative x) and returns false to stop.
using LevelSink = std::function<bool(int, const float *, const float *, int)>;
void trace_levels(SurfaceMesh *mesh, const float *levels, int count, const LevelSink &sink);
// The mesh's contour arrays and label replaced by one level's n traced entries (as
// computecontours leaves them for that level alone); false when memory runs out.
bool contour_level_points(SurfaceMesh *mesh, float level, const float *x, const float *y, int n);
int contour3(const int32_t *triangles, const int32_t *neighbours, int count, const float *x,
             const float *y, const float *z, double level, const unsigned char *marks,
             float **out_x, float **out_y, int *out_count);
void triangulate_reg(SurfaceMesh *mesh);
void interparraybi(float **grid, int nx, int ny, int out_columns, int out_rows, float x_start,
                   float y_start, float x_span, float y_span, float missing, int nearest);
void shrinkImage(float **grid, int *nx, int *ny);
void anal_hist_sizCMG(int type, int count, const void *data, double *low, double *high);
void fill_contours_space(float **x, float **y, int count, int kept);
void fill_label_space(float *points, ContourLabel **labels, int count, float level);
// Parenthesised so that a MIN/MAX macro of another header cannot reach them.
double(MIN)(double a, double b, double c);
double(MAX)(double a, double b, double c);

// Hooks that hold the place of work this program does not do; each gives back its first
// argument.
int Plot_contoursenddots(int window);
int Plot_contoursendregion(int window);
int Plot_contoursendtriangles(int window);
int Update_curve_settings(int colour, int line_style, int line_width, int label, int curve);
SurfaceMesh *contour_load_labels(SurfaceMesh *mesh, int curve, int label);
int surfacestretch_print(int window);
int gifread(int mode, uint16_t *red, uint16_t *green, uint16_t *blue, int *width, int *height,
            unsigned char **raster, const char *path);
const char *read_tiff_file(const char *path, unsigned char **raster, int *width, int *height,
                           uint16_t *red, uint16_t *green, uint16_t *blue, unsigned char *work,
                           int zero);
int Krv_lutbaseApply(int number);
PlotLayout *Set_lutdatabase(PlotLayout *layout);
// The text readers' line source: the next line of the file, zero-terminated, in the
// 4,096-byte buffer (the rest of a longer line dropped); *end is set at the end of the file.
FILE *Plot_filterline(FILE *file, char *line, int *a, int *b, int *c, int *d, unsigned char *e,
                      int *end, int zero);
constexpr int LINE_BUFFER = 4096;

// ---- Plot colour tables and colour-label bars ----
struct UserLut {
    int32_t lut_number;
};
extern UserLut USER_LUT;
extern const int32_t conv_lut_index[15];
int load_lut_on_window_sht(int window, const uint16_t *red, const uint16_t *green,
                           const uint16_t *blue);
int drop_plot_lut(int number);
int conv_drop_lut(int number);
void plot_set_newlut(Widget widget, unsigned number);
void Set_grey1();
void Set_color2();
void Set_colsp();
void Set_unigeo();
void Set_unisei();
void Set_unitop();
void Set_addexp();
void Set_intec();
void Set_grey2();
void Set_color1();
void Set_rainbow(int which);
// The tables a builder loads, without loading them (plot numbers 1 to 14).
bool plot_table(int number, uint16_t *red, uint16_t *green, uint16_t *blue);
int color_label_init3(int window);
int color_label_init4(int window);

// ---- Surface and contour display ----
void Plot_Contour_Valuesnet(float **data, int nx, int ny, float missing_value, float map_factor,
                            int nb_levels, float x_min, float x_max, float y_min, float y_max,
                            const float *level_values, const int32_t *colours,
                            const int32_t *line_styles, const int32_t *line_widths,
                            const int32_t *label_switches, const int32_t *overlays,
                            const float *stretch, int lut, const uint16_t *red,
                            const uint16_t *green, const uint16_t *blue, int keep_extent,
                            int near_pixel, char **label_format, int keep_curves);
void Contour_Draw_data(SurfaceMesh *mesh, int colour, int line_style, int line_width, int label,
                       int32_t *curve);
// Levels `first` on of the display record traced in one pass and each drawn as its own
// curve (Contour_Draw_data); `drawn(k)` runs after level k was drawn.
void draw_contour_levels(SurfaceMesh *mesh, SurfaceDisplay &display, int first,
                         const std::function<void(int)> &drawn);
void Plot_contoursendimageback();
// Hands slot `slot`'s mesh and display record to window n's image map.
void hand_over_slot(int n, int slot);
// `capacity` is the size of the buffer that holds `text`.
void draw_isocontours(int window, char *text, size_t capacity);
void Plot_annalzlvalues(char *text);

// ---- Contour data files ----
extern int STAR, SKIP, CARA, OVER, BUFL;
extern unsigned char FIRST_LINE;
extern char *inter_mess;
int Contour_Read_and_Compute(const char *path, int width, int height, int skip, int x_column,
                             int y_column, int z_column, float low, float high);
int Contour_Read_and_Compute_Bin(const char *path, int nx, int ny, int type, int is_signed,
                                 float clamp_low, float clamp_high, float low, float high);
int Contour_Read_and_Compute_Tiff(int window, const char *path, const char *unused, int *lowest,
                                  int *highest);
void read_contour_data_reg(const char *path, int width, int height, float missing, int skip,
                           float **x, float **y, float **z, int *count, float *x_min,
                           float *x_max, float *y_min, float *y_max, float *z_min, float *z_max,
                           float low, float high);
void read_contour_data_xyz(const char *path, int width, float missing, int skip, float **x,
                           float **y, float **z, int *count, float *x_min, float *x_max,
                           float *y_min, float *y_max, float *z_min, float *z_max, int x_column,
                           int y_column, int z_column, float low, float high);
int Bin_Calculate_xy(const char *path, int *nx, int *ny, int type);
void Iso_Calculate_nxny(const char *path, int *nx, int *ny, int skip);
void Iso_Calculate_ny(const char *path, int per_row, int *ny, int skip);
void Zel_readfilecheckgif(const char *path, int *kind);
int jumplines(FILE *file, int count);
int Krv_finite(double value);

// ---- Surface entry points ----
void send_surface(int window, float **grid, int nx, int ny, float x_min, float x_max,
                  float y_min, float y_max, const char *title);
void send_surface3(int window, float **grid, int nx, int ny, float x_min, float x_max,
                   float y_min, float y_max, const char *title, const char *x_units,
                   const char *y_units, int near_pixel);
void send_surface2(int window, int n, const float *x, const float *y, const float *z);
void send_surface4(int window, int n, const float *x, const float *y, const float *z,
                   const char *title, const char *x_units, const char *y_units, float x_scale);

}  // namespace surface
}  // namespace gryvane
