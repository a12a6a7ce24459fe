// Display engine: visual choice, colormaps and colour cells, cursors and pointer
// selections, index pictures into X images. Called by start-up, the main loop and every
// window that draws an image.
#pragma once

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "app/display_logic.h"

// ---- Screen and visuals ----

// The default screen as found at start-up.
struct ScreenDefaults {
    Visual *visual;
    int depth;
    Colormap workColormap;     // private colormap of the default visual
    Colormap defaultColormap;
    GC gc;                     // shared context for lines, polygons and texts
    int width, height;
};
extern ScreenDefaults SCREEN_DEF;

// The chosen visuals and everything derived from them.
struct VisualSet {
    Visual *pseudoVisual;
    Visual *trueColorVisual;
    Visual *monoVisual;
    int trueColorDepth;
    Colormap trueColorColormap;
    int swapBytes;             // image byte order differs from the host's
    int redShift, greenShift, blueShift;
    int ownedCellCount;
    int identityMap[256];
    unsigned long redMask, greenMask, blueMask;
    uint32_t redBits[256], greenBits[256], blueBits[256];
    int ownedCells[256];
    int hostLsbFirst;
    int bitsPerPixel;
    uint16_t cubeRed[256], cubeGreen[256], cubeBlue[256];
    unsigned long whitePixel, blackPixel;
    uint8_t gammaTable[256];
};
extern VisualSet WINDOW_STACK_COLOR;

// One of the 16 graphic (overlay) colours addressed by code 0-15.
struct GraphicColor {
    int red, green, blue;      // 0-255
    unsigned long pixel;
    uint32_t packedPixel;      // TrueColor pixel in packed form
    int allocated;
    const char *name;
};
extern GraphicColor RGB[16];
// X colours mirroring RGB for drawing calls.
extern XColor graphic_colors[16];

// Pixel packing steered at start-up.
extern int WE_HAVE_TO_SHIFT;
extern int SHIFT24B;
extern int IBMSWAP;

void StackWindowInit(int onlyDefault);
void Window_Screen_Init(int onlyDefault);
int get_default_visual_class(int *visualClass, int *depth);
void FoundVisual(Display *dpy, int scr, int wantedDepth, Visual **visual, int *depthFound);
Visual *GetTheVisual(Display *dpy, int scr, int visualClass, int depth);
void LutAndColorShiftInit(int count, const int *cells);
int IsDefaultPseudo();
int IsDefaultTrueColor();
int IsDefaultGrayScale();
void test_my_computer_data_type();
void SetLSBFIRST(int byteOrder);
void BuildBitWord(uint8_t *out, int red, int green, int blue, int bitsPerPixel);
void buildonecolor(uint32_t *packed, int red, int green, int blue);
void CompSHIFT24B(unsigned long redPixel);
void BasicColorInit(int onlyDefault);
void ComputeGAMLUT();

// ---- Colour maps and colour cells ----

// The colour table as it reaches the screen.
struct ColorTable {
    int cellsInUse;
    XColor tableColors[256];
    XColor baseColors[256];
    int cellList[256];
    int pixelMap[256];
    uint16_t lutRed[256], lutGreen[256], lutBlue[256];
};
extern ColorTable COLORMAP;

struct ColorCellState {
    GC imageGc;                // shared by every image drawing
    int privateCells;
    int mainColorsSet;
    int freezeNeeded;
    int screenColorCount;
    int screenColors[32];
    int screenColorPercent[32];
};
extern ColorCellState INITC;

// The two further private colormaps.
struct PrivateColormaps {
    Colormap first;            // read-files window and file-content drawings
    Colormap second;           // AIRS windows and small previews
};
extern PrivateColormaps SPEC;

// Where private colour cells come from: the default colormap, or a test's stand-in.
class CellAllocator {
  public:
    virtual ~CellAllocator() = default;
    // Asks for n private cells; true and the pixels when all n were granted.
    virtual bool alloc_cells(unsigned long *pixels, int n) = 0;
    virtual void free_cells(const unsigned long *pixels, int n) = 0;
};
// Replaces the allocator (null restores the default colormap's).
void set_cell_allocator(CellAllocator *allocator);

void setwindowcolormap(int kind, Widget shell, Widget drawing);
void create_SPEC();
void init_default_colorBase();
void create_cmaps();
void Set_mainwindow_colors();
void Load_extra_color(int code, Colormap colormap);
void Window_color_freeze();
void get_colors_from_WIDGET();
void Zel_Load_extra_color();
// load_lut_on_window and the rest of the colour-table services that need no X types are
// declared in app/display_logic.h.
void load_lut_on_windowCM(Colormap colormap, uint16_t *red, uint16_t *green, uint16_t *blue);

// ---- Index pictures into X images ----

// Builds *image (created when null) for the default visual from an index picture
// (type 0 graphic codes, 1 table entries, 2 16-bit indexes in red) or, with three
// planes, an RGB picture. Input buffers come from malloc; freeInputs 1 frees them.
void LoadDirectImage(uint8_t *red, uint8_t *green, uint8_t *blue, int width, int height,
                     uint16_t *lutRed, uint16_t *lutGreen, uint16_t *lutBlue, int quantise,
                     int *pixelMap, XImage **image, int depth, Visual *visual, int type,
                     int freeInputs);
void TransformImage1b(int width, int height, const uint8_t *intensity, XImage *image);
// Reduces an X image to one byte per pixel: a pixel equal to pixels[i] (first of count)
// gives i, the background pixel and any other 1. With a palette (3 x 256: red, green,
// blue) the tables' colours are copied into it.
void TransformImageTo8b(XImage *image, uint8_t *out, const uint16_t *red, const uint16_t *green,
                        const uint16_t *blue, const unsigned long *pixels, int count,
                        unsigned long background, uint16_t *palette);
// Waits until no pointer button is held, then gives the widget's final size.
extern int IS_CHECK_RESIZE;
int CHECK_RESIZE(Widget widget, Window window, uint16_t *width, uint16_t *height);
void QUERYPointer(Window window, Window *root, Window *child, int *rootX, int *rootY, int *x,
                  int *y, unsigned *mask, int buttonsOnly);

// ---- Cursors, pointer and rubber-band selection ----

extern Cursor defaultCursor;
extern Cursor cursorWatch;
extern Cursor myzoomCursor;
// Pointer requests of the rubber-band tools waiting for the pointer.
extern int PCURRENTGRABS;
extern GC echoGC8;

// Dispatches every pending X event so that windows catch up during long actions.
void just_a_look();
void just_a_look_one();
void set_cursor_normal(Window window);
void set_cursor_watch(Window window);
void define_all_cursors_normal();
void define_all_cursors_watch();
// 0 generic image, 1 magnifier, 2 MODIS or user RGB, 3 AIRS, -1 none.
int is_the_cursor_in_a_drawing(Window window);
int screen_to_image(Window window, int *x, int *y);
int image_to_screen(Window window, int *x, int *y);
void drawmarkers(int shape, int cycle, Window window, GC gc, int x1, int y1, int x2, int y2);
void ze_grab_init_cursor(Window window, GC *gc);
namespace gryvane {
// The XOR context of box selections on the generic image: all planes, never cycled.
GC image_box_gc();
}  // namespace gryvane
int ze_grab_cursor(Window *window, int *x, int *y, GC *gc);
void ze_get_line(Window *window, int *x1, int *y1, int *x2, int *y2);
void ze_get_box(Window *window, int *x1, int *y1, int *x2, int *y2);
int ze_get_line_dir(Widget drawing, int *x1, int *y1, int *x2, int *y2);
int ze_get_box_dir(Widget drawing, int *x1, int *y1, int *x2, int *y2);
void ze_draw_line(Window window, int x1, int y1, int x2, int y2, int color, int width);
void ze_draw_box(Window window, int x1, int y1, int x2, int y2, int color, int width);
void ze_draw_line_dir(Window window, int x1, int y1, int x2, int y2, int color, int width);
void ze_draw_box_dir(Window window, int x1, int y1, int x2, int y2, int color, int width);
// Prompt and coordinate hooks of the selections; they show nothing.
void Update_coordin(Window window, int x, int y);
void display_message(const char *prompt);
void display_message_quit();
