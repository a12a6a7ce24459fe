// X resources of the plotting engine: connection, visual, fonts, cursors and the
// context that holds each window's layout record. Display code only.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

extern Display *disp;
extern Visual *vis;
extern Colormap cmap;
extern Pixmap dotMap;
extern Cursor zoomCursor;
extern Cursor theCursor;
extern XContext win_context;
extern XFontStruct *axisFont, *titleFont, *symbFont, *symbBFont;
extern char my_normal_font[128], my_bold_font[128], my_symb_font[128], my_symb_bold_font[128];

int find_best_font(char *pattern, int large, XFontStruct **font);
int XErrHandler(Display *display, XErrorEvent *event);

#include <cstdint>

struct OutputDevice;
struct DeviceSegment;
struct PlotLayout;
typedef struct _WidgetRec *Widget;

// ---- X window output device ----
// Private state of the X device: the drawable its operations draw into.
struct PlotXState {
    unsigned long drawable;
};
extern GC text_gc;
void *set_X(unsigned long window, OutputDevice *device);
void *init_X(void *p);
GC textGC(Drawable window, Font font, unsigned long background);
GC segGC(Drawable window, unsigned long foreground, int lineStyle, int width, const char *dashes,
         int dashCount);
GC dotGC(Drawable window, unsigned long foreground, Pixmap clipMask, int clipX, int clipY);
void text_X(void *state, int x, int y, const char *text, int justification, int style,
            double angle, double magnifyX, double magnifyY, int color);
void seg_X(void *state, int count, const DeviceSegment *segments, int width, int kind, int dash,
           int color, int join);
void dot_X(void *state, int x, int y, int style, int marker, int color, int size);
void imag_X(void *state, int x, int y, int width, int height, int displayWidth, int displayHeight,
            const void *picture, const uint16_t *red, const uint16_t *green, const uint16_t *blue,
            unsigned long drawable, void *gc, double unused, int mode);
void PXmarkerX(Drawable window, GC gc, int marker, int size, int x, int y);

namespace gryvane {
// Operations of the X device and full drawings of the windows (tests read them).
struct XDeviceCounters {
    long texts, segments, dots, images;
    long copies;       // expose answered by one copy of the backing pixmap
    long drawings;     // window drawings (overlays at least)
    long fullDrawings; // drawings that also drew curves and maps
};
extern XDeviceCounters xdevice_counters;
}  // namespace gryvane

// ---- Window set-up, expose and redraw ----
extern unsigned char TraceOn;   // while set, exposes and redraws draw nothing
extern GC imageGc;              // copy context of pixmaps and pictures
extern GC graphGC;
extern unsigned long GraphBackGround;  // background pixel of the plot windows
extern GC echoGC;               // XOR context of the rubber-band tools
extern char *geoSpec;           // X geometry given to every new window's size hints
extern int ANIM_STOP, ANIM_ELAPSE;
int NewWindow(const char *name, float xMin, float yMin, float xMax, float yMax, int n);
void gra_xplot(int n);
void xplot_clear(int n);
void xplot_redraw_asp(int n);
void xplot_clear_axes(int n);
void XCLeararea(Window window);
void xplot_expose(Widget widget, void *clientData, void *callData);
void xplot_expose2(Window window);
void free_next_expose(Window window);
int redraw_alldata(const PlotLayout *layout);
void DrawWindowX(PlotLayout *layout, int full);
void DrawWindowX2D(PlotLayout *layout, int full);
int BuildPixmapToExport(XImage **image, int *width, int *height, unsigned long *background);
int BuildPixmapToExport2D(XImage **image, int *width, int *height, unsigned long *background);
void DrawWindowX3D(PlotLayout *layout, int full);
int BuildPixmapToExport3D(XImage **image, int *width, int *height, unsigned long *background);
void DrawWindowXStamps(unsigned char *raster, int width, int height, uint16_t **red,
                       uint16_t **green, uint16_t **blue, int sampling);
void AnimatePlot(int step);
void xplot_set_proportion(int n, int a, int b);
float xplot_convx(int column);
float xplot_convy(int row);
int xplot_convi(float x);
int xplot_convj(float y);
void get_true_values2(int n, PlotLayout *layout, int column, int row, float *x, float *y);
void set_true_values_text(int n, int column, int row);
void set_true_values_text2(int n, int column, int row);
void set_echoGC(Window window);
// Layout record saved on an X window, or null.
PlotLayout *xplot_layout_of(Window window);

// ---- Interactive pointer tools ----
void xplot_zoom(int n, int clamp, int xLow, int xHigh, int yLow, int yHigh);
void xplot_zoomFL(int n, float *xMin, float *yMin, float *xMax, float *yMax);
void xplot_clearzone(int n);
void xplot_value(int n);
void xplot_valuextract(int n, const char *file);
void xplot_set_box(int n, float *x1, float *y1, float *x2, float *y2, int mode);
void xplot_set_symb(int n, float *x, float *y, int mode);
void xplot_set_line(int n, float *x1, float *y1, float *x2, float *y2, int mode);
void xplot_set_arr(int n, float *x1, float *y1, float *x2, float *y2, int mode);
void xplot_set_text(int n, int width, int height, float *x, float *y, float angle, int mode);
void computeSegment(int x, int y, int width, int height, float angle, XSegment segments[4]);
void xplot_set_ax(int side, int *x1, int *y1, int *x2, int *y2);

// ---- Plot error box, toolkit and X errors ----
char *ux11_error(XErrorEvent *event);
const char *req_str(int code);
unsigned long ux11_fill_wattr(XSetWindowAttributes *attributes, ...);
