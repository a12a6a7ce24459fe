// Services of the plotting engine, plot windows, curve analysis and contours subsystem that other subsystems call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "app/bits.h"
#include "plot/formula.h"
#include "plot/records.h"
#include "plot/surface.h"

// ---- Start-up and window records ----
void xplotsets();       // engine start-up; the display half is skipped without a display
void xplotsets2();      // display half of start-up, without any record reset
void xplot_plot();      // global reset of the plot settings of all 12 records
void Plot_load_fonts(); // loads the four engine fonts; ends the process when none loads
// Record half of start-up: every step that needs no X; `screenDepth` is the depth of the
// default screen (it gives the monochrome flag).
void xplotsets_records(int screenDepth);
// Display-dependent settings: identity, monochrome flags, dash styles and pixels. The
// signature stays the application shell's, which its defaults file has already set.
void xplotsets_display_settings(int screenDepth);
// Tries the pattern and its size variants (in place) through `load`; 1 on success.
int find_best_font_with(char *pattern, int large, const std::function<bool(const char *)> &load);
int ProcessStyle(const char *hex, char *dashes, int capacity);
void ReversePixel(unsigned long *pixel);
void set_windownum(unsigned long xwindow);
int get_windownum(unsigned long xwindow);
int get_windownumNofind(unsigned long xwindow);
int new_windownum();
int nr_windownum();
void Copy_GRAPH(int source, int target);
void cop_patch(const PageAnnotation *table);
void xplot_reverse();
void opendisplayifnot();
void xplot_mark_redraw(int n);  // sets the recorded pixmap width of window n to 1
void xplot_redrawindow(int n);   // rebuilds window n's layout and redraws it

// ---- Curve store and settings ----
void fill_data(int n, const float *x, const float *y, int count, int slot, int kind);
int get_plot_stack();  // -1 when all 512 slots are occupied
int get_max_items(int n);
void clear_data(int n);
void clear_all_data();
void clear_append(int n);
void clear_all_append();
void clear_cirdia(int n);
void clear_all_all(int n);
void clear_all_all2(int n);
void fillaxis(AxisRecord *axis, char *text);
void clearaxis(AxisRecord *axis);
void clear_one_axis_patch(AxisPatch *patch);
void xplot_title(int n, const char *text);
void xplot_xunits(int n, const char *text);
void xplot_yunits(int n, const char *text);
void xplot_zunits(int n, const char *text);
void xplot_xtitle(int n, const char *format);
void xplot_ytitle(int n, const char *format);
void xplot_xlabel(int n, int flag);
void xplot_ylabel(int n, int flag);
void xplot_xlog(int n, int type);
void xplot_ylog(int n, int type);
void xplot_tic(int n, float xstep, float ystep);
void xplot_limit(int n, double xmin, double xmax, double ymin, double ymax);
int xplot_limit_equal(int n, double xmin, double xmax, double ymin, double ymax);
void plot_axis_deg(float *value, int *degrees, int *minutes, int *seconds);
void plot_axis_dec(float *value);
void xplot_box(int n, int flag);
void xplot_step(int n, int i, int step);
void xplot_linewidth(int n, int i, int width);
void xplot_line(int n, int i, int on, int style, int width);
void xplot_linestyle(int n, int i, int style);
void xplot_marker(int n, int i, int on, int style, int size);
void xplot_markerwidth(int n, int i, int size);
void xplot_markercolor(int n, int i);
void xplot_color(int n, int i, int color);
void xplot_barflag(int n, int i, int flag);
void xplot_barhist(int n, int i, int flag);
void xplot_arrowstyle(int n, int i, float a, float b);
void xplot_init_winmcurve(int n);
void xplot_expand_plots(int n, float xfrom, float xto, float yfrom, float yto, float nxmin,
                        float nxmax, float nymin, float nymax, int kind);
int get_draw_type(int value, int mode);
int is_a_curve(int i, int n);
int is_just_a_curve(int i, int n);
int is_a_maskcurve(int i, int n);
int is_a_curveMAJIC(int i, int n);
int is_a_domap(int n);
int is_a_surface(int n);
int is_3d(int n);
int get_plotwin_no(int n);
int get_emptywin(int n);
int get_plot_no();
int get_plot_type(int i, int n);
int this_curve_exist(int i, int n);
int get_plotwin_noT3(int n);
// Applies the per-curve reset values to slot i of record r.
void xplot_reset_curve_attributes(PlotWindowRecord &r, int i);

// ---- Later facilities' clear operations used by the whole-window clear ----
void destroy_mapping(int n);
void clear_pmima(int n);
void clear_rainbow(int n);
int is_rainbow_box(int n);
void clear_RealComputedSurface(int n);
void gra_clear3D(int n);
int gra_sensitive3D(int n);
int gra_unsensitive3D(int n);
void clear_grid3d(int n);
void image_map_startup(ImageMapState &map);
void same_surface_startup(SameSurfaceCache &cache);

// ---- 3-D mode: view and projection, surface picture, mesh and curves, axes ----
extern unsigned char From_Plot_Ftrace;  // while 1 the image-map drawing only computes the surface
// Mesh segments collected during one surface rendering (picture pixels; a point of
// -8421 in x and y separates polylines).
struct MeshCollector {
    int32_t capacity, count;
    float *x, *y;
};
extern MeshCollector BKGRID;
// Switches window n to 3-D; false (the window stays 2-D) for angles, level, shift or
// scale that are not finite. `options` holds the eight option bytes.
bool gra_init3D(int n, double tilt, double azimuth, double level, double shift, double scale,
                int meshColor, int meshCount, int meshWidth, const int8_t *options);
bool init_3D_from_Ftrace(int n, double tilt, double azimuth, double level, double shift,
                         double scale, int meshCount, int meshColor, int meshWidth,
                         const int8_t *options);
void contour_draw_add3d(int n, const int8_t *options);
void get_minmax3D(float *middle);
void set_method3D(double tilt, double azimuth, double level, View3DRecord *view);
void proj_persp3D(double azimuth, double tilt, View3DRecord *view);
int proj_trd(double x, double y, double z, int *column, int *row, const View3DRecord *view);
void proj_trdnot(double x, double y, double z, float *u, float *w, const View3DRecord *view);
int proj_trd_wi(const PlotLayout *layout, int offset, double x, double y, double z, int *column,
                int *row, const View3DRecord *view);
void DrawImage3D(PlotLayout *layout, int n);
void compute_image3D(PlotLayout *layout, int n, const float *values, const uint16_t *indices,
                     uint16_t *picture, int width, int height, double zmin, double zmax,
                     View3DRecord *view);
void draw_line3D(int x1, int y1, int x2, int y2, uint16_t *picture, uint16_t *index, int width,
                 int height, int value, int indexValue);
void proj_smooth3D(uint16_t *picture, uint16_t *index, int width, int height);
void Krv_superpos_bank(long count, uint16_t *picture, uint16_t *red, uint16_t *green,
                       uint16_t *blue);
void Krv_anal_ima_lut(long count, uint16_t *red, uint16_t *green, uint16_t *blue,
                      uint16_t *picture, int *slots, int toPlace);
void crop_image(int *x0, int *x1, int *y0, int *y1, const float *values, int width, int height);
int check_posit3D(int lineRow, int lineColumn, int pixelRow, int pixelColumn,
                  const uint16_t *index, int width, int order);
void proj_line3Dgrid(int x1, int y1, int x2, int y2, int value, int width, uint16_t *picture);
void proj_line3D(int x1, int y1, int x2, int y2, int value, int thickness, uint16_t *picture,
                 int width, int height);
void send_xxxyyy(const PlotLayout *layout, int n, int width, int height, int meshColor,
                 int meshWidth);
void add_base_plot3D(int n, int width, int height, double z, const View3DRecord *view);
void DrawData3D(PlotLayout *layout);
int DrawGridAndAxis3D(PlotLayout *layout);
int DrawWindowPost3D(PlotLayout *layout);
// A window's X or Y limits widened like a padded 2-D layout's.
void pad_plot_range(const PlotWindowRecord &record, float *low, float *high);

// ---- Axis steps, tick iteration and label texts ----
extern const float ainc[9];
extern float gridStep;
extern float gridBase;
extern float gridJuke[101];
extern int gridNJuke;
extern int gridCurJuke;
constexpr int GRID_MAX_STEPS = 10000;   // ticks of one iteration before it stops
constexpr int LABEL_MAX_DECIMALS = 8;
constexpr size_t WRITEVALUE_SIZE = 400; // room that WriteValue's output needs
void set_incr(int type, float low, float high, float userStep, float *step, int *labelStep);
float initGridLbl(float lo, float d, int type, float reference, int labelStep);
float initGrid(float lo, float d, int type, float reference);
float stepGrid();  // PLOT_FLT_MAX once the iteration stops growing or is capped
// Whether a tick or label value v still lies on an axis running from lo to hi.
bool axis_value_within(float v, float lo, float hi);
// Room left of the frame that the Y labels and the Y title take on the screen.
int y_axis_room(PlotLayout *L);
void define_labelsize(float s, float f0, float h, int *exponent, int type, int *decimals);
void WriteValue(char *out, float value, int exponent, int type, int decimals, const char *format);
float RoundUp(float x);
float RoundUpTime(float x);
int Format_valid(const char *text);
void test_flt(double *value);
// Prints one value with a label format accepted by Format_valid (integer conversions get an
// integer, through the saturating conversion); an unusable format gives `fallback`. Bounded
// by cap.
void format_label_value(char *out, size_t cap, const char *format, double value,
                        const char *fallback = "%g");

// ---- Text markup ----
enum MarkupCode : char { MK_SYMBOL = 1, MK_SUPER = 2, MK_SUB = 3, MK_END = 6, MK_NEWLINE = 10 };
struct AccentRow {
    const char *sequence;     // empty for rows without a sequence
    const char *replacement;
    const char *glyph;
};
constexpr int ACCENT_ROWS = 110;
extern const AccentRow ACC_X[ACCENT_ROWS];
extern const AccentRow ACC_PS[ACCENT_ROWS];
int filtlen(const char *text, char *out);   // out: 1.5 x length + 2 bytes
int blk_chain(const char *text);
int blk_name(char *text);
void filt(const char *text, char *out);     // out: 1.5 x length + 2 bytes
void filt_acc(const char *text, char *out); // out: length + 1 bytes
int chaine_PS(const char *text, char *out); // out: 2 x length + 2 bytes
void filt_cs(const char *text, int n, char *out);
int plus_petit(int n, const char *const *positions);
int nb_lin(const char *text, int *count);
void width_count(const char *text, int n, int *capitals, int *others);
void my_PSTextExtents(int a, int b, const char *text, float *width, float *height, float size);
// Measured extent of a marked-up text in the title (style 1) or axis font on the display;
// a magnification of 0 or less uses the engine's current one.
void my_XTextExtents(int style, const char *text, float *width, float *height, float magnification);
extern float my_magnify_x, my_magnify_y;  // current text magnification of the X output

// ---- Graphic objects, page annotations, curve attributes ----
void gra_draw_symb(int n, float x, float y, int color, int symbol, int size, int mode);
void gra_draw_line(int n, int color, int width, int style, int symbol, int size, float x1,
                   float y1, float x2, float y2, int mode);
void gra_draw_box(int n, int color, int width, int style, int symbol, int size, float x1,
                  float y1, float x2, float y2, int mode);
void gra_draw_arr(int n, int color, int width, int style, int symbol, int size, float x1,
                  float y1, float x2, float y2, int mode);
void gra_draw_text(int n, float x, float y, float angle, float size, int color, int style,
                   const char *text, int mode);
void gra_text_legend(int n, int curve, float angle, float size, int color, int style,
                     const char *text);
// Settings of an axis patch as given to the axis-object adders.
struct AxisPatchSettings {
    int kind;
    int type;
    float low, high;
    float reference;
    float tickStep;
    int labelStep;
    int noLabel;
    const char *labelFormat;
    const char *formula;
    float labelAngle, tickFactor, titleFactor;
};
void gra_draw_axis(int n, int color, int width, int symbol, int mode, float x1, float y1,
                   float x2, float y2, const char *text, const AxisPatchSettings &settings,
                   int annotFlag, char *annotText);
void gra_symb_redraw(int n, int slot, int color, int symbol, int size);
void gra_line_redraw(int n, int color, int width, int style, int symbol, int size, int slot);
void gra_box_redraw(int n, int color, int width, int style, int symbol, int size, int slot);
void gra_arr_redraw(int n, int color, int width, int style, int symbol, int size, int slot);
void gra_text_redraw(int n, int slot, float angle, float size, int color, int style,
                     const char *text);
void gra_axis_redraw(int n, int color, int width, int symbol, int slot, const char *text,
                     const AxisPatchSettings &settings, int replaceList, char *annotText);
void gra_text_page(int *slot, float x, float y, float size, float angle, int color, int font,
                   const char *text);
void gra_line_page(int *slot, int color, int dash, float width, float x1, float y1, float x2,
                   float y2);
void gra_box_page(int *slot, int color, int dash, float width, float x1, float y1, float x2,
                  float y2);
void gra_arr_page(int *slot, int color, int dash, float width, float x1, float y1, float x2,
                  float y2);
void xplot_draw_arrow(int headWidth, int headLength, int tailX, int tailY, int tipX, int tipY,
                      int *x1, int *y1, int *x2, int *y2);
void cur_out_att(int n, int i, int lineStyle, int marker, int color, int step, int width);
void cur_in_att(int n, int i, int *lineStyle, int *marker, int *color, int *step, int *size);
void clear_this_curve(int i);
int NotMaskLegend(int curve);
int nothing_to_draw(int n);

// ---- Contour-label list ----
void cre_contourlabel(int n);
void add_space_contourlabel(int n);
void set_contourlabel(int n, int curve, int first, int last, const char *text, int state);
void xplot_dolabelcont(int n, int curve, int state);
void clear_one_contourlabel(int n, int curve);
void clear_contourlabel(int n);

// ---- Plot windows front end ----
int frst_anal_list_values(char *text, int *count);
int anal_list_values(char *text, float *axisValues, float *labelValues, char **labelTexts,
                     int *count, int capacity);
// Style keywords (case ignored): colour, line-style and mark codes, -1 when unknown.
int colorstyle(const char *name);
int linestyle(const char *name);
int symbstyle(const char *name);
// 1 and the index of the first non-blank; 0 for an empty, all-blank or "#" text.
int vexa_no_blk(int *first, const char *text);
void vexa_dec_string(const char *text, char *out);  // the text without its leading blanks
void vexa_dec_1_data(const char *text, int *out);   // first integer, 0 when none
void vexa_init_plot_stack();
// Builds, pops up and records the form of plot window n (a window without a form).
int vexa_create_plot(int n);
// Makes n current (0 or less keeps the current window), creating its form first.
int set_windownum_local(int n);
// Expose callback of every plot drawing area.
void Expose_drawing_plot(Widget widget, void *client, void *call);

// Limit accumulators of send_plot and send_plot2, of send_plot3, the zoom memory (all 0:
// no zoom) and the default limits of the last rescale, by window number.
extern float x_min[PLOT_WINDOWS], x_max[PLOT_WINDOWS], y_min[PLOT_WINDOWS], y_max[PLOT_WINDOWS];
extern float x_min3[PLOT_WINDOWS], x_max3[PLOT_WINDOWS], y_min3[PLOT_WINDOWS], y_max3[PLOT_WINDOWS];
extern float zx_min[PLOT_WINDOWS], zx_max[PLOT_WINDOWS], zy_min[PLOT_WINDOWS], zy_max[PLOT_WINDOWS];
extern float xmiDef[PLOT_WINDOWS], xmaDef[PLOT_WINDOWS], ymiDef[PLOT_WINDOWS], ymaDef[PLOT_WINDOWS];
// The plot dialogs shared by all windows: 0 title, 1 smoothing and fitting, 2 formula fit,
// 3 statistics, 4 plot setting, 5 axis setting, 6 print, 7 extract.
constexpr int PLOT_DIALOGS = 8;
struct PlotDialogState {
    Widget top;
    int created;
    int shown;
};
extern PlotDialogState W_vexatateplot[PLOT_DIALOGS];
extern char Extract_Name[256];
extern char OUTPUTDIR[256];
struct PlotPreferences {
    float xLabelRotation;  // degrees
    float yLabelRotation;
};
extern PlotPreferences SETTING_PREF;
void vexa_initminmax();
void vexa_initminmax3(int n);  // n < 0: every window
int get_window_no(Widget drawing);  // -1 when no plot window has that drawing area
int is_mainplot_create(int n);
void resize_main(int n, int width, int height);
void Clear_all_drawing(Widget drawing);
void Clear_drawing();
void Resize_mainwindow(Widget drawing);
void Resize_clear(Widget drawing);
void Exit_drawing_plot(Widget drawing);
void Destroy_drawing_plot(Widget form);
void Clear_all_popup();
void Zoom_drawing_plot(Widget drawing);
void Rescale_drawing_plot(Widget drawing);
void Values_drawing_plot(Widget drawing);
void Clear_drawing_plot(Widget drawing);
void Rescale_default(int n);

// The plot window form.
struct DrawingForm {
    Widget widgets[40];
    int count;
    Widget drawingArea1;
    Widget text1;
};
extern DrawingForm *UxDrawingContext;
Widget create_drawing(Widget parent);
Widget _Ux_create_drawing();
Widget _Uxbuild_drawing();
void drawing_form_widgets(Widget form, Widget *drawing, Widget *readout);

// The plot dialogs opened from a window's menu, each with the window's drawing area.
void Print_drawing(Widget drawing);
void Extract_drawing(Widget drawing);
void Title_drawing(Widget drawing);
void Plot_settings(Widget drawing);
void Plot_axis_settings(Widget drawing);
// ---- Print dialog and print output of the current plot window ----
extern char post_sw[3];         // print-type switches: black and white, grey scale, colour
extern char Plot_postfile[32];  // PostScript name last typed, for the run
// Normalises name (in and out, at least 1,040 bytes) and finds its first free numbered
// variant; create: makes it (empty). 1 when a candidate was free.
int Plot_test_file_name(char *name, const char *suffix, int create);
// A new empty file in the run's private directory; 1 and its name in path (1,040 bytes).
int Kurvex_open_tmp(const char *suffix, char *path);
void Plot_start_print();
void Plot_start_printDO();
void Plot_todiskfile();
void Plot_toencapsdiskfile();
void Plot_tospooler();
void Plot_todiskfile2(int style, int copies, double size);
void Plot_tospooler2(int style, int copies, double size);
void Plot_printexit();
void Plot_Print_destroy();
void Plot_mode_print(int destination);
void Plot_widget_print_send(int destination);
void Plot_printstyle(int n);
void Plot_widget_print_type(int type);
void Plot_change_widget_papersize(int index);
void Plot_widget_print_paper(int index);
void read_paper_custom_size();
void Plot_rotate();
void Plot_SQUARE();
void Plot_miterjoin();
Widget create_drawing_print();
// ---- Title and extract dialogs ----
extern int WINDNUMBER;  // the window the title dialog serves
void drawin_titlefill();
void drawin_titleapply();
void drawin_titleclose();
void drawing_Destroy_title();
Widget create_drawing_title();
void Plot_extract();
void Plot_extractexit();
void Plot_destroyextract();
Widget create_drawing_extract();
namespace gryvane {
// Length of the text's longest prefix of at most `limit` bytes that ends on a character.
size_t utf8_cut(const std::string &text, size_t limit);
// The curves of window n as "NEW_SET" blocks of x y lines; false on a write error.
bool write_extract_blocks(FILE *out, int n);
}  // namespace gryvane
// Curve analysis on a window: statistics of the current window, smoothing and fitting of
// the window of the drawing area.
void Statisctics(Widget drawing);
void SmoothandFit(Widget drawing);
// ---- Printer and paper settings, shared by plot and image printing ----
struct PrintSettings {
    int32_t type;       // 0 black and white, 1 grey scale, 2 colour
    int32_t paper;      // index into the paper table, 0..5
    int32_t landscape;  // 0 portrait, 1 landscape
    int32_t mode;       // 0 spooler, 1 PostScript file, 2 EPS file, 3 command file
    char colorCommand[50];
    char bwCommand[50];
};
extern PrintSettings PRINT;
constexpr int PAPER_KINDS = 6;  // the last is the custom paper
// Reads "hdf_printers" into PRINT, then applies the paper (which rewrites the file); 0 when
// the file does not open (nothing changes then).
int hdf_printers_read();
// Writes PRINT to "hdf_printers", making the settings directory first; 1 when written.
int hdf_printers_write();
void hdf_get_scan_line(const char *line);
void read_papercustomfile();
void save_papercustomfile();
const char *get_paper_name();  // by PRINT's paper index
void get_paper_size(float *width, float *height);
// Paper entry n (1..6) chosen: PAPER, PRINT, the settings file and the print dialog.
void Plot_paper(int n);
namespace gryvane {
// PAPER and PRINT on paper `index` (outside the table: A4), the size from the table.
void set_paper_index(int index);
}  // namespace gryvane

// ---- Plotting calls ----
struct CurveParamRecord {
    int lineType;  // 0 markers only; k > 0 a line of style k - 1
    int mark;
    int colour;    // below 0 keeps each curve's colour
    int fourth;
    char xFormat[64];
    char yFormat[64];
    char xTitle[128];
    char yTitle[128];
    char title[256];
};
extern CurveParamRecord CURVE_PARAM[PLOT_WINDOWS];
extern int16_t fit_curves[PLOT_WINDOWS][PLOT_CURVES];
void minmax(float *min, float *max, const float *values, int n);
void send_clear(int w);
void send_clear_all(int w);
void send_plot2(int w, int curve, float *x, float *y, int n, int colour, int line_type, int mark,
                int step);
void send_plot3(int w, int curve, float *x, float *y, int n, int colour, int line_type, int mark,
                int step);
void send_plot(int w, int curve, int n, float *x, float *y, const char *colour, const char *line,
               int width, const char *mark, int mark_size, int step, double xmin, double xmax,
               double ymin, double ymax);
void send_xlabel(int w, int label_step, double tick_step, double reference, double label_size,
                 double rotation, char *format, char *list);
void send_ylabel(int w, int label_step, double tick_step, double reference, double label_size,
                 double rotation, char *format, char *list);
void setLinear_drawingX(int type);
void setLinear_drawingY(int type);
void send_format_titles(int w, const char *title, const char *x_title, const char *y_title,
                        const char *x_format, const char *y_format, int grid_flag, int log_x,
                        int log_y);
void send_format(int w, const char *title, const char *x_title, const char *y_title,
                 const char *x_format, const char *y_format, int grid_flag);
void draw_plot_format();
void set_widform(Widget x_field, Widget y_field);
// The current window's label formats as set_widform shows them; false without a window.
bool plot_label_formats(std::string *x, std::string *y);
void send_symb(int w, double x, double y, const char *colour, const char *symbol, int size, int mode);
void send_text(int w, double x, double y, double angle, double size, const char *colour, int title_font,
               const char *text, int mode);
void send_line(int w, double x1, double y1, double x2, double y2, int width, const char *colour,
               const char *line, int mode);
void send_box(int w, double x1, double y1, double x2, double y2, int width, const char *colour,
              const char *line, int mode);
void send_draw(int w);
int pop_up_plot(int w);
void convert_box_coordinates(int w, float *x1, float *y1, float *x2, float *y2);
int get_fit_stack();  // -1 when the window's fit slots are all taken
void Plot_blk_name(char *text);

// ---- Surface and contour maps ----
void init_Gfx();
int clear_GfxStructure(int slot);

// True when a plot window is shown.
int is_any_plot_window();

// ---- Hardcopy devices: PostScript, HPGL and their table ----
// Device initialisation: stream, width and height in micrometres, title family and size,
// axis family and size (points), the record to fill, error text, join flag; non-zero on success.
typedef int (*HardcopyInit)(FILE *stream, int width, int height, const char *titleFamily,
                            double titleSize, const char *axisFamily, double axisSize,
                            OutputDevice *device, char *errorText, int joinFlag);

struct HardcopyDevice {
    char *name;
    HardcopyInit init;
    char *spooler;          // command format with one %s for the printer
    char defaultFile[25];
    char defaultPrinter[25];
    float maxDimension;     // cm
    char titleFont[25];
    float titleSize;
    char axisFont[25];
    float axisSize;
};
extern HardcopyDevice hard_devices[2];
extern int hard_count;
void STR_hard_devices();

// PostScript device state, one for the whole engine, rewritten by every psInit.
struct PsUserInfo {
    FILE *stream;
    float widthPoints, heightPoints;
    int colorCode, colorSlot;
    float red, green, blue;
    int textMode;
    int dash;
    int lineWidth;
    int segKind;
    int baseWidth;
    int deviceHeight;
    char titleFamily[64];
    int titleHeight, titleSize;
    char axisFamily[64];
    int axisHeight, axisSize;
    int markerUnit;
    int greyState;
    char lastBox[256];
    float grey;
};
extern PsUserInfo currentUserInfo;
extern float KrvGrayScale[16];
struct PsBoundingBox {
    int x0, x1, y0, y1;
    int minWidth;
};
extern PsBoundingBox bb_lim;
extern int current_sz;
extern int current_style;
extern float current_size;
extern const char roman[], bold[], signat[], symbole[];

int psInit(FILE *stream, int width, int height, const char *titleFamily, double titleSize,
           const char *axisFamily, double axisSize, OutputDevice *device, char *errorText,
           int joinFlag);
void psText(void *state, int x, int y, const char *text, int justification, int style,
            double angle, double magnifyX, double magnifyY, int color);
// Printed width, in device units, that a one-line text of style 0 (axis) or 1 (title) at
// that magnification does not pass in the current PostScript fonts.
int psTextWidth(const char *text, int style, double magnify);
void psText_all(const char *escaped, int x, int y, int justification, double angle, int size,
                int width, int mode, const char *family);
void psSeg(void *state, int count, const DeviceSegment *segments, int width, int kind, int dash,
           int color, int join);
void psDot(void *state, int x, int y, int style, int marker, int color, int size);
void psImag(void *state, int x, int y, int width, int height, int displayWidth,
            int displayHeight, const void *picture, const uint16_t *red, const uint16_t *green,
            const uint16_t *blue, unsigned long drawable, void *gc, double unused, int mode);
void psEnd(void *state, int copies);
void ps_scale();
void ps_gsave();
void ps_grestore();
void ps_init_limit();
void psLimit_init(int x0, int y0, int x1, int y1);
void psLimit(int left, int top, int right, int bottom, int minWidth, int orgX, int orgY,
             int width, int height);
void Draw_text(float x, float y, int style, float size, float angle, const char *text,
               int justification);
void PageDrawAnnotations(int joinFlag);
void psDefs();
void psFonts();
void psMarks();
void PS_ACCENTS();
void ps_defimage();
void psScale(int n);
// Maps the graphic colours (values 256 + c) of a picture into free or merged palette
// entries of the 8-bit tables; indexes receives one palette index per pixel.
void color_scale_analyze(int count, const uint16_t *picture, unsigned char *red,
                         unsigned char *green, unsigned char *blue, unsigned char *indexes);
void print_VXN_logo();

int hpglInit(FILE *stream, int width, int height, const char *titleFamily, double titleSize,
             const char *axisFamily, double axisSize, OutputDevice *device, char *errorText,
             int joinFlag);
void hpglText(void *state, int x, int y, const char *text, int justification, int style,
              double angle, double magnifyX, double magnifyY, int color);
void hpglSeg(void *state, int count, const DeviceSegment *segments, int width, int kind,
             int dash, int color, int join);
void hpglDot(void *state, int x, int y, int style, int marker, int color, int size);
void hpglEnd(void *state, int option);
void hpglImag(void *state, int x, int y, int width, int height, int displayWidth,
              int displayHeight, const void *picture, const uint16_t *red,
              const uint16_t *green, const uint16_t *blue, unsigned long drawable, void *gc,
              double unused, int mode);
void hpglClip(void *state, int x0, int y0, int x1, int y1);
extern const int penselect[8];
extern const int lineselect[8];
extern const char *const markselect[8];
extern const OutputDevice hpglInfo;

// ---- Layout of a 2-D plot ----
// The layout record of a drawn window: ranges in user units, the frame in device units,
// the ranges in axis units, the scale and the output device drawn through.
struct PlotLayout {
    float xLow, yLow, xHigh, yHigh;          // user units
    int32_t left, top, right, bottom;        // frame, device units (y downwards)
    float axXLow, axYLow, axXHigh, axYHigh;  // axis units
    float xStep, yStep;                      // axis units per device unit
    OutputDevice dev;
};
extern float X_pos[5];  // reference size, left, right, top, bottom margins
extern int ax_r, ax_t, ax_l, ax_b;  // an axis object occupies that side
extern int HARDCOPY;    // hardcopy flag of the last layout
extern float magnify;   // size factor of the text being measured or drawn
extern int IDLDIST;
extern float idl_dist;
int TransformCompute(PlotLayout *layout, int hardcopy);
int check_axis(int side);
int switch_axis();
void PositTitle(const PlotLayout *layout, int *left, int *bottom, int *right, int *top, int *halfWidth);
void PositAxis(const PlotLayout *layout, int *left, int *bottom, int *right, int *top);
void PositAnnotations(const PlotLayout *layout, int *left, int *bottom, int *right, int *top);
void PositExtraAxis(const PlotLayout *layout, AxisPatch patch, const char *text, int *left,
                    int *bottom, int *right, int *top);
void PositLegend(const PlotLayout *layout, int *left, int *bottom, int *right, int *top);
// Pinned mapping of an axis-unit value to the frame: outside values sit on the frame edge.
int layout_pin_x(const PlotLayout *layout, float x);
int layout_pin_y(const PlotLayout *layout, float y);
// A size factor of 0 or less counts as 1.
float size_factor(float factor);

// ---- Axis-unit conversions, formula ranges and inversion ----
struct SamplingGrid {
    int32_t count;
    int16_t *columns, *rows;
    float *left, *right, *bottom, *top;
};
extern SamplingGrid sampling;
void xplot_convert_1(int axis, int type, double x, double y, float *out, char *formula);
void xplot_convert_3(int axis, int type, double p, float *out, const char *formula);
void xplot_approx(int axis, double target, double low, double high, float *out, const char *formula);
void xplot_approx_X(int axis, double target, double low, double high, float *out, const char *formula);
void xplot_approx_XY(int xType, double column, float *x, const char *xFormula, int yType,
                     double row, float *y, const char *yFormula);
void xplot_check_sampling(int n, double xLow, double xHigh, double yLow, double yHigh,
                          double axXLow, double axXHigh, double axYLow, double axYHigh);
int plot_axis_limit(const char *formula, double low, double high, float *min, float *max);
int plot_axis_limitXY(const char *formula, double x0, double x1, double y0, double y1,
                      float *min, float *max);

// ---- Grid, axes, curves, legend, title and objects ----
extern int axisLineFactor, axisColor;
void DrawGridAndAxis(PlotLayout *layout);
// Texts shared by the 2-D and the 3-D axes: a markup text filtered for drawing, an axis
// title with the power of ten its labels leave out, and an annotation entry's label and
// whether it hides its tick (a text of two or more characters starting with "!").
std::string plot_filtered_text(const char *text);
std::string axis_title_text(const char *units, int exponent, const AxisRecord &axis);
std::string axis_annotation_label(const AxisRecord &axis, int k);
bool axis_annotation_hides_tick(const AxisRecord &axis, int k);
// Run of marker-declutter bits over the pixels of a dense curve.
struct CurveOccupancy {
    int32_t active;
    int32_t firstColumn, lastColumn, firstRow, lastRow;
    unsigned char *bits;
    int32_t width, height;
    int32_t drawn, leftOut, outside;
};
extern CurveOccupancy ANALHISTO;
void AnalDataHisto(int slot, const PlotLayout *layout);
bool AnalTestMem(int x, int y, int markerStyle);
void xplot_loadvec(double x1, double y1, double x2, double y2, float *vector, int length);
void xplot_gettrack(int n, float *vector, int length, Widget readout, int lineMode);
void DrawData(PlotLayout *layout);
void handle_last_mark(float headFactor, PlotLayout *layout, int slot, int count,
                      DeviceSegment *segments, int last, int kind);
float bar_test_value(float value, float lowLimit);
int is3dtype(int kind);
void DrawLegend(PlotLayout *layout);
void drawlegendannotation(PlotLayout *layout, int slot, int x, int y);
void DrawTitle(PlotLayout *layout);
void DrawAnnotations(PlotLayout *layout);
void DrawAnnotations_Comm(PlotLayout *layout, int index);
void DrawAnnotations_CommOnPixmap(PlotLayout *layout, int index, int type);
void gra_compute_relative_annotation(int n, const PlotLayout *layout, int index, float *fx1,
                                     float *fy1, float *fx2, float *fy2, int *x1, int *y1,
                                     int *x2, int *y2);
void drawlastannotation();
void drawlastannotation2(int n);
void DrawContoursLabels(PlotLayout *layout, int n);
void DrawAnnotations_contour(PlotLayout *layout, int n, int index, int *placed, float distance,
                             const ContourLabel *label);
void DrawAnnotations_contourOnPixmap(PlotLayout *layout, int n, int index, int *placed,
                                     float distance, const ContourLabel *label);
int xyconvert(const PlotLayout *layout, int n, int slot, int point, float *u, float *v, int *x, int *y);
int Check_labposition(int *placed, int x, int y, int width, int height, float sx, float sy);
void set_DRAWcontour_label(int n, int flag);
void set_BACKcontour_label(int code, int n);
extern int (*contour_label)[4];  // placed labels of one drawing: x, y, width, height
constexpr int CONTOUR_LABEL_PLACES = 1000;

// ---- Window drawing and later layers ----
void Krv_init_window(PlotLayout *layout, float xMin, float yMin, float xMax, float yMax, int n);
int DrawWindowPost(PlotLayout *layout);
int DrawWindowPost2D(PlotLayout *layout);
void compute_xysurface(int n, const PlotLayout *layout, int hardcopy);
void DrawImage(PlotLayout *layout, int n);
void DrawRainbow(PlotLayout *layout, unsigned long drawable);
void DrawRainbowBox(PlotLayout *layout, unsigned long drawable);
void DrawRainbowLabels(PlotLayout *layout);
void DrawRainbowBoxLabels(PlotLayout *layout);
void DrawGridCircular(PlotLayout *layout, int hardcopy);
void DrawExtraAxis(PlotLayout *layout, AxisPatch *patch, GraphicObject *object, int x1, int y1,
                   int x2, int y2);

// ---- Image maps, colour scales, circular grid, extra axes, axis listing ----
// Installs a surface as window n's map; -1 (and no map) for a negative size or count or
// an allocation that fails. `tenWords` holds 10 floats; arrays not given stay none.
int xplot_update_mapping(int n, int notRead, int columns, int rows, int outlineLength,
                         int oneWord, int triangleCount, int pointCount, const float *tenWords,
                         const float *pointX, const float *pointY, const float *pointValue,
                         const int32_t *triangles, const int32_t *neighbours,
                         const unsigned char *rejected, const SurfaceDisplay *gfx);
void xplot_do_mapping(int n, int flag);
void xplot_redraw_mapping(int n);
void xplot_force_mapping(int n);
void xplot_do_nearpix(int n, int flag);
void xplot_limit_map(int n, float xLow, float xHigh, float yLow, float yHigh);
void xplot_update_regdist(int n, float fraction);
void xplot_updatecontouraddings(int n, const int32_t *eight);
void xplot_updatecontourGfx(int n, const SurfaceDisplay *gfx);
void xplot_interpSAMESURF(int n, double x, double y, float *u, float *v);
int check_same_surf(const PlotLayout *layout, int n);
void DrawImage1(PlotLayout *layout, int n);
void DrawImage2(PlotLayout *layout, int n);
// Resamples a rectilinear grid (row coordinates gy, column coordinates gx, one entry
// beyond the last index used) onto outColumns x outRows cells; *values is replaced.
void xplot_interparraybi(float **values, int columns, int rows, int outColumns, int outRows,
                         double x0, double y0, double x1, double y1, int firstRow, int lastRow,
                         int firstColumn, int lastColumn, const double *gx, const double *gy,
                         int nearest);
void xplot_anal_histMAP(int mode, int count, const float *values, float *low, float *high,
                        float *minimum, float *maximum, int *kind, double missing);
// Values to colour indices (257 missing); *values (malloc'ed floats) is replaced by a
// malloc'ed array of uint16_t.
void xplot_conv_floatMAP(int n, void **values, int count, double low, double high,
                         double missing, int *histogram, float *outLow, float *outHigh,
                         double userLow, double userHigh, int first, int last);
void xplot_image_fuzzy(unsigned char *picture, int bytesPerRow, int rows);
// Triangulated maps.
void xplot_interpolate(ImageMapState *map, float **picture, int nx, int ny, double a0,
                       double b0, double da, double db, int recompute, int nearest, int mode);
void xplot_check_tri(const int32_t *triangles, int count, const float *x, const float *y,
                     double limit, double xWeight, unsigned char *rejected);
void xplot_region2(ImageMapState *map);
void xplot_fill_tri(const int32_t *triangles, const int32_t *neighbours, int triangleCount,
                    const float *x, const float *y, const float *z, float *picture,
                    const unsigned char *rejected, int nx, int ny, double a0, double b0,
                    double da, double db, int nearest);
// Colour scales.
void xplot_rainbow(int n, float x1, float y1, float x2, float y2, int first, int last, int fraction);
void xplot_rainbow_silent(int n, float x1, float y1, float x2, float y2, int first, int last,
                          int fraction);
void xplot_rainbow_box(int n, float x1, float y1, float x2, float y2, int first, int last,
                       int fraction);
void xplot_rainbow_silent_box(int n, float x1, float y1, float x2, float y2, int first,
                              int last, int fraction);
void xplot_drawrainbow(int n);
void xplot_drawrainbowbox(int n);
void xplot_clear_rainbow(int n);
void xplot_clear_rainbow_box(int n);
void xplot_unsetcolor_scale_label(int n);
void xplot_unsetcolor_scale_labelbox(int n);
void xplot_unsetcolorallcolor_scale(int n);
void xplot_init_empty_window(int n);
void xplot_init_empty_window_force(int n);
void set_mapping_strech(int n, float low, float high, int first, int last);
void set_mapping_color(int n, const uint16_t *red, const uint16_t *green, const uint16_t *blue,
                       int kind);
// Value range of the colour scales of window n.
void color_scale_range(int n, float *lower, float *upper);
// Circular grid.
extern float cir_loX, cir_loY, cir_hiX, cir_hiY;
void draw_ellips(PlotLayout *layout, double cx, double cy, double rx, double ry);
void draw_rayon(PlotLayout *layout, double angle, double radius, double cx, double cy);
void draw_cir_lbl(PlotLayout *layout, const char *text, int justification, int color,
                  double angle, double radius, double cx, double cy, double rotation, double size);
int posit_circ(double angle);
int Krv_clip_line(float *x1, float *y1, float *x2, float *y2);
int xplot_default_circ(int a, int b);
// Extra axes and the axis label listing share the scale of the last axis handled.
extern float rmin, rmax;
extern int mix, may;
extern float tmp_XUnitsPerPixel, tmp_YUnitsPerPixel;
// Widens rmin..rmax as a padded window's layout does.
void pad_extra_range();
void LabelsAxis(int code, double lower, double upper, int type, const char *formula,
                int labelStep, double tickStep, double reference, const char *format,
                char *out, int capacity);
void get_min_max(int *low, int *high, int code);

// ---- Messages ----
// Message adapter of the plot windows and curve analysis: the text goes to hdf_message.
void XXX_message(const char *text);
// Closes the photometer data connection as the program does at exit; the run goes on.
int XXX_exitquit();
// Shows a plot-engine message to the user (message dialog, or standard output).
void Plot_message(const char *text);

// ---- Error box and hardcopy run ----
void do_error(const char *message);
extern FILE *out_stream;
// 1 when the plot was written (or spooled) completely.
int do_hardcopy(const char *program, const PlotLayout *layout, HardcopyInit init,
                 const char *spooler, const char *name, double size, const char *titleFamily,
                 double titleSize, const char *axisFamily, double axisSize, int option,
                 int colorOption);
// 1 when window n was written to the file.
int gra_postcript(int n, int option, double size, const char *file, int colorOption, int lookup);
const char *tildeExpand(std::string &destination, const char *source);
int strIcmp(const char *a, const char *b);
void Paper_set(int rotate, int scaleToMargins, int swap, int flipY);
void psLimit_pageannot(const PageAnnotation *annotation);
void psLimit_pageset(const float *placement, int flagA, int flagB, int flagC);
extern int INCH;

namespace gryvane {
// Where the PostScript header takes its clock, login and host name; tests replace them.
struct PsHeaderSource {
    time_t (*now)();
    const char *(*login)();  // null when unknown
    const char *(*host)();   // null when unknown
};
extern PsHeaderSource ps_header_source;
// Receives the plot error box's messages when set (tests record them).
extern void (*plot_error_sink)(const char *message);
}  // namespace gryvane
