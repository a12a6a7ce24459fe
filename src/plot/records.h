// Records of the plotting engine: one PlotWindowRecord per plot window number with
// its curve store, axes, legend, objects, colour scales, circular grid and image map,
// plus the per-window globals beside it. No X header is needed here: widget, window
// and picture handles are kept as opaque pointers or XIDs.
#pragma once

#include <cstdint>
#include <limits>

typedef struct _WidgetRec *Widget;  // same opaque handle as the toolkit's
struct _XImage;
struct PlotLayout;  // layout record of a drawn window, made by the window set-up

constexpr int PLOT_WINDOWS = 12;        // window records 0-11; callers use 1-11
constexpr int PLOT_CURVES = 512;        // curve slots per window
constexpr int PLOT_OBJECTS = 100;       // graphic objects per window
constexpr int PLOT_AXIS_PATCHES = 16;   // axis patches per window
constexpr int PAGE_ANNOTATIONS = 64;    // entries of page_patch
constexpr float PLOT_MISSING = -8421.0f;
// A grid cell without a value inside the surface and image-map engine: no number, so that
// every real value (-8421 too) keeps its place when the caller marks holes otherwise.
constexpr float PLOT_NO_VALUE = std::numeric_limits<float>::quiet_NaN();
constexpr float PLOT_FLT_MAX = 3.4028235e38f;
constexpr float PLOT_FLT_MIN = 1.1754944e-38f;
constexpr int PLOT_PIXEL_FLOOR = 150;
constexpr unsigned char PLOT_FREE = 255;  // free object, patch or page annotation

// One axis of a window.
struct AxisRecord {
    int32_t type;          // 0 linear, 1 log, 2 formula, 3 time, 4 degree
    float drawnLow;        // bounds in axis units as last drawn
    float drawnHigh;
    float reference;       // a tick passes through it; -1 none
    float tickStep;        // 0 no ticks, negative automatic
    int32_t labelStep;     // 0 no labels, negative automatic
    int32_t gridStyle;     // 10 full, 11 light, 12 short ticks
    int8_t noLabel;
    char labelFormat[50];  // printf format for one float; empty automatic
    char formula[65];      // formula of a type-2 axis
    int32_t color;
    int32_t thickness;     // 1-30
    int32_t noAxis;
    float labelAngle;
    // Annotation list (fillaxis / clearaxis).
    int32_t annotCount;
    float *annotAxis;
    float *annotValues;
    char **annotTexts;
};

// One slot of the curve store; arrays are malloc'ed and owned by the slot.
struct CurveData {
    float first;        // set to 0 when the slot is filled
    int32_t count;      // number of points
    int32_t allocated;  // allocated point count; nonzero means occupied
    float *x;
    float *y;
};

struct PlotLegend {
    int8_t shown;
    float x;
    float y;
    float width;
    float step;
};

// Colour-scale bar or labelled colour-scale box: nineteen words.
struct ColorScaleBar {
    int32_t on;
    int32_t count;
    int32_t labelColor;
    int32_t side;
    float size;
    float low;
    float high;
    char *format;
    char **texts;
    float *positions;
    float *values;
    float x1, y1, x2, y2;
    int32_t firstColor;
    int32_t lastColor;
    int32_t mode;     // 1 data coordinates, 10 plot-area fractions, 0 cleared
    int32_t noFrame;
};

// Circular grid settings: twenty-three words.
struct CircularGridState {
    int32_t on;
    int32_t dash;
    int32_t noCircleLabels;
    int32_t noRayLabels;
    int32_t circleColor;
    int32_t rayColor;
    int32_t convert;
    int32_t circleLabelStep;
    int32_t rayLabelStep;
    int32_t rayFlags;
    int32_t sineLabelMode;
    float circleLabelSize;
    float rayLabelSize;
    float circleLabelAngle;
    float centerX, centerY, radius;  // -8421 automatic
    float sineStep;
    float *sineList;    // 128 angles or none
    float circleStep;
    float *circleList;  // 128 radii or none
    float rayStep;
    float *rayList;     // 128 angles or none
};

// One contour level of a surface display.
struct ContourLevel {
    float from;
    float to;
    float step;
    int32_t colour;
    int32_t line_style;
    int32_t line_width;
    int32_t label;
};

// Surface display record of the surface and contour maps (6,468 bytes); the engine
// keeps a copy in each window's image-map state.
struct SurfaceDisplay {
    int32_t nb_levels;
    int32_t reserved_codes[4];
    int32_t grid_mode;     // sixth word: the map mode
    float missing_value;   // seventh word, -8421 unset
    float x_min, x_max, y_min, y_max;
    float value_min, value_max;
    float reserved_factors[3];
    ContourLevel levels[200];
    int32_t level_curves[200];
    int32_t window;
};

// Image map drawn under the curves.
struct ImageMapState {
    int32_t shown;
    int32_t pictureWidth, pictureHeight;
    int32_t pictureLeft, pictureTop;
    int32_t installed;       // 0 once a map is installed
    int32_t nearestPixel;
    int32_t surfacePresent;
    int32_t gridColumns, gridRows;
    int32_t outlineLength;
    int32_t oneWord;
    int32_t triangleCount;
    int32_t pointCount;
    float tenWords[10];      // [1] edge fraction, [3] edge factor, [4..7] map limits, [8..9] value range
    float *pointX, *pointY, *pointValue;
    float *outlineX, *outlineY;
    int32_t twoWords[2];
    int32_t *triangles;      // triangle count x 3
    int32_t *neighbours;     // triangle count x 3
    unsigned char *rejected; // (triangle count + 8) / 8 bytes
    int32_t lastWord;
    SurfaceDisplay gfx;
    int32_t contourAddings[8];
    float stretchLow, stretchHigh;   // equal: automatic
    int32_t stretchFirst, stretchLast;
    uint16_t red[256], green[256], blue[256];
    int32_t pixel[256];
};

// One label of the contour-label list.
struct ContourLabel {
    int32_t curve;
    int32_t firstPoint;
    int32_t lastPoint;
    int32_t state;   // 0 hidden, other shown, -1 being removed
    char text[12];
};

// One graphic object of a window.
struct GraphicObject {
    unsigned char type;   // kind + placement (0, 10, 20); 120 legend text; 255 free
    unsigned char owner;  // window number
    unsigned char color;
    unsigned char lineStyle;
    unsigned char width;
    unsigned char symbol;
    unsigned char size;   // marker size, text style, or axis patch index
    char *text;
    float x1, y1, x2, y2;
};

// Settings of one axis object.
struct AxisPatch {
    unsigned char kind;   // placement code 0-4; 255 free
    int32_t type;
    float low, high;
    float reference;
    float tickStep;
    int32_t labelStep;
    int8_t noLabel;
    char labelFormat[50];
    char formula[65];
    float labelAngle;
    float tickFactor;
    float titleFactor;
    int32_t annotCount;
    float *annotAxis;
    float *annotValues;
    char **annotTexts;
};

// One page annotation (centimetres on the printed page).
struct PageAnnotation {
    unsigned char kind;   // 0 text, 1 box, 2 line, 3 arrow; 255 free
    unsigned char color;
    int32_t dash;
    float size;
    unsigned char font;
    char *text;
    float x1, y1, x2, y2;
    float angle;
};

// The whole state of one plot window.
struct PlotWindowRecord {
    int16_t currentCurve;                 // -1 when curve-by-curve mode is off
    int16_t present[PLOT_CURVES];
    int16_t shown[PLOT_CURVES];
    int16_t savedShown[PLOT_CURVES];
    int16_t kind[PLOT_CURVES];            // -1 empty, 0 curve, 1 contour line ...
    char title[512];
    char xUnits[512], yUnits[512], zUnits[512];
    int32_t pad;
    int32_t miter;
    int32_t monochrome;
    int32_t frame;
    // Per-curve attributes.
    int32_t lineOff[PLOT_CURVES];
    int32_t marker[PLOT_CURVES];
    int32_t color[PLOT_CURVES];
    int32_t markerStyle[PLOT_CURVES];
    int32_t markerSize[PLOT_CURVES];
    int32_t lineStyle[PLOT_CURVES];
    int32_t lineWidth[PLOT_CURVES];
    int32_t step[PLOT_CURVES];
    int32_t bar[PLOT_CURVES];
    int32_t barHist[PLOT_CURVES];
    // Limits: X min, Y min, Z min, X max, Y max, Z max.
    float limits[6];
    PlotLegend legend;
    AxisRecord axis[3];
    float textSize[7];   // title, X/Y/Z titles, X/Y/Z labels
    ColorScaleBar scale[2];  // bar, box
    char *contourValues;
    CircularGridState circ;
    CurveData curves[PLOT_CURVES];
    ImageMapState map;
    float domain[4];     // formula-axis user domain, -8421 unset
    float sampling[2];
    // Contour-label list.
    int32_t labelCapacity;
    int32_t labelCount;
    ContourLabel *labels;
    int32_t labelSpare;
    float contourTextSize;
    int32_t contourLabelDraw;        // set by the contour display
    int32_t contourLabelBackground;  // units: white box, tens: colour
    float contourLabelMagnify;
    char *contourLabelFormat;
    GraphicObject objects[PLOT_OBJECTS];
    AxisPatch patches[PLOT_AXIS_PATCHES];
};

// Window slot of a plot window form.
struct PlotWindowSlot {
    Widget form;           // top widget of the window's form; its parent is the shell
    Widget drawing;
    Widget aux[3];
    Widget readout;
    int created;           // 1 from creation until the form is destroyed
    int shown;             // 1 while popped up by its creation; 0 after "Quit"
    long spare[4];
    int32_t pixmapWidth;   // 1 marks the window for a full redraw
    int32_t pixmapHeight;
    unsigned long pixmap;  // backing pixmap, 0 none
};

struct FunctDomainSave {
    int32_t flag;
    float bounds[4];
};

// Same-surface cache of the image-map drawing.
struct SameSurfaceCache {
    float axisRange[4];
    float userRange[4];
    float sampling[2];
    float areaWidth, areaHeight;
    float *gridX, *gridY;
    double unitsX, unitsY;
    float gridLeft, gridTop;
    float gridXLow, gridYHigh;
    int32_t gridColumns, gridRows;
    int32_t xType, yType;
    int32_t changed;
    char *xFormula;
    char *yFormula;
};

// Surface last computed for a window's image map.
struct ComputedSurface {
    int32_t columns, rows;
    float stretchMin, stretchMax;
    float valueMin, valueMax;
    float extent[4];
    float *values;
};

// 3-D view of a window.
struct View3DRecord {
    int32_t on;
    int32_t order;
    int32_t imageWidth, imageHeight;
    int8_t options[8];
    float level;
    float shift;
    float scale;
    float tilt;
    float azimuth;
    double trig[6];
    float scaleX, scaleY, offsetX, offsetY;
    int32_t meshColor;
    int32_t meshCount;
    int32_t meshWidth;
};

// One segment handed to a device: from (x1, y1) to (x2, y2) in device units.
struct DeviceSegment {
    int32_t x1, y1, x2, y2;
};

// The record every drawing routine draws through; devices fill it (X window, PostScript,
// HPGL). Units are device units; the operations take `userState` as first argument.
struct OutputDevice {
    int32_t flags;  // bit 0: colour device
    int32_t areaWidth;
    int32_t areaHeight;
    int32_t borderPad;
    int32_t axisPad;
    int32_t tickLengthX;
    int32_t tickLengthY;
    int32_t legendPad;
    int32_t axisCharWidth;
    int32_t axisCharHeight;
    int32_t titleCharWidth;
    int32_t titleCharHeight;
    int32_t maxSegments;
    // x, y of the top-left corner, picture width and height, display width and height,
    // picture (8-bit indices for modes 0 and 1, 16-bit for mode 2; stays the caller's),
    // red, green, blue tables of 256 entries, drawable, graphics context, unused, mode.
    void (*imageOp)(void *state, int x, int y, int width, int height, int displayWidth,
                    int displayHeight, const void *picture, const uint16_t *red,
                    const uint16_t *green, const uint16_t *blue, unsigned long drawable,
                    void *gc, double unused, int mode);
    void (*textOp)(void *state, int x, int y, const char *text, int justification, int style,
                   double angle, double magnifyX, double magnifyY, int color);
    void (*segOp)(void *state, int count, const DeviceSegment *segments, int width, int kind,
                  int dash, int color, int join);
    void (*dotOp)(void *state, int x, int y, int style, int marker, int color, int size);
    void (*endOp)(void *state, int option);  // may be null
    void *userState;
};

// Paper of the prints: the chosen index into the paper table, its size (cm) and the size
// of the custom paper.
struct PaperSettings {
    int32_t index;
    float width;
    float height;
    float customWidth;
    float customHeight;
};

struct LogoPlacement {
    int32_t enabled;
    float x, y;
    float widthScale, heightScale;
};

// Dash style: at most 10 lengths.
struct DashStyle {
    char dashes[11];
    int32_t length;
};

extern PlotWindowRecord GRAPH[PLOT_WINDOWS];  // the state of each plot window, by number
extern PlotWindowRecord *GRWIN;                // GRAPH entry of the current window
extern int windownum;                          // number of the current window (changed with GRWIN)
extern PlotLayout *gra_win_info;               // layout record of the current window
extern float Bound_box[4];   // X min, Y min, X max, Y max of all stored points
extern PageAnnotation page_patch[PAGE_ANNOTATIONS];  // annotations of the printed page

extern unsigned long xplot_windows[PLOT_WINDOWS];      // X window of each drawing area
extern PlotWindowSlot mainplotwindow[PLOT_WINDOWS];    // window slots of the plot forms
extern struct _XImage *localimage[PLOT_WINDOWS];       // snapshot of the drawn backing pixmap
extern struct _XImage *localimageMap[PLOT_WINDOWS];    // picture of the window's image map
extern FunctDomainSave funct_domain_save[PLOT_WINDOWS];  // saved formula domain
extern SameSurfaceCache SAMESURF[PLOT_WINDOWS];        // same-surface cache of the image map
extern ComputedSurface RealComputedSurface[PLOT_WINDOWS];  // surface last computed for it
extern View3DRecord VIEW3D[PLOT_WINDOWS];              // 3-D view of each window
extern Widget mainplotwindow3D[PLOT_WINDOWS][5];       // widgets of each 3-D panel

extern char Prog_Name[64];       // name given to every plot window and its icon
extern PaperSettings PAPER;        // paper in use, shared with image printing
extern LogoPlacement Main_Logo;  // logo placement on printed pages
extern char *Main_Logo_FILE;     // logo file name; null: none
extern DashStyle lineStyle[8];   // the eight dash styles, converted from defStyle
extern const char *const defStyle[8];
extern int depth;  // monochrome flag after start-up
extern unsigned long black_pixel, white_pixel;  // pixels of the default screen
extern unsigned long bdrPixel, normPixel, zeroPixel, bgPixel;  // border, normal, zero-line, background
extern int zeroWidth, axisWidth;  // line widths of zero lines and axes
// State flags of the plot dialogs; ROTATE is the landscape choice of a print (0 portrait).
extern int PLOT_SETTING, ROTATE, PLOT_SETTING_CLOSE, DRAW_PAGE_ANNOT;
extern int EPS;                // print settings: 1 Encapsulated PostScript
extern int SQUARE;             // print settings: square plot frame
extern int PLOT_SETTING_OPEN;  // 1: the next PostScript initialisation writes the prologue
extern float Paper_pos[4];     // plot place on a page-layout page: x, y, width, height (cm)
// Colour codes 0-17 to entries of the graphic-colour table (16 white, 17 transparent).
constexpr int PLOT_COLOR_CODES = 18;
extern int pixcolor[PLOT_COLOR_CODES];
extern const int pixcolordef[PLOT_COLOR_CODES];
extern int TYPE_PS;  // colour option of the last hardcopy run; 1 prints grey levels

// Surface display slots of the surface and contour maps.
extern SurfaceDisplay Gfx[5];
