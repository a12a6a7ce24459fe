// Colour maps and colour cells: the private colormaps, the first-event cell
// allocation or palette freeze, colour-table loading and the LastColorLut file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <X11/StringDefs.h>
#include <X11/cursorfont.h>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "app/hook.h"
#include "app/hooks.h"

// Manages the colour cells of a PseudoColor display and the colour table shown through them.
// Set_mainwindow_colors tries to allocate cells in the default colormap; with fewer than 32 it
// falls back to Window_color_freeze, which chooses cells after looking at the colours on the
// screen. Both paths fill the cell list and pixel map in COLORMAP, which later table loads use to
// turn 256 levels into cells. INITC.privateCells records which path was taken and decides whether
// table loads also write to the default colormap. On other visuals a table load just updates the
// stored levels and calls the hooks.
ColorTable COLORMAP = {};
ColorCellState INITC = {};
PrivateColormaps SPEC = {};

namespace {

// Takes read/write cells from the default colormap. XAllocColorCells grants all n cells or none,
// which is why Set_mainwindow_colors has to search for a count that fits.
class DefaultColormapCells : public CellAllocator {
  public:
    bool alloc_cells(unsigned long *pixels, int n) override {
        return XAllocColorCells(display, SCREEN_DEF.defaultColormap, False, nullptr, 0, pixels,
                                unsigned(n)) != 0;
    }
    void free_cells(const unsigned long *pixels, int n) override {
        XFreeColors(display, SCREEN_DEF.defaultColormap, const_cast<unsigned long *>(pixels), n, 0);
    }
};

DefaultColormapCells defaultCells;
CellAllocator *cellAllocator = &defaultCells;

// Widens 8-bit levels to the 16 bits X expects by a shift of 8, so 255 becomes 65280. The flags
// make XStoreColors set all three components.
XColor x_color(unsigned long pixel, int red, int green, int blue) {
    XColor c{};
    c.pixel = pixel;
    c.red = uint16_t(red << 8);
    c.green = uint16_t(green << 8);
    c.blue = uint16_t(blue << 8);
    c.flags = DoRed | DoGreen | DoBlue;
    return c;
}

// Does nothing without a display or for a colormap that is 0, so callers can pass colormaps that
// were not created.
void store_colors(Colormap colormap, XColor *colors, int n) {
    if (display && colormap) XStoreColors(display, colormap, colors, n);
}

// Gives 0 while the widget is missing or not yet realized; callers take that as "no main window
// yet".
Window read_files_window() {
    Widget w = Drawing_window[0].widget;
    return w ? XtWindow(w) : 0;
}

void apply_remembered_table() {
    if (!load_color_lut_nb()) gryvane::call_hook(gryvane::APP_HOOKS.set_grey_table);
}

unsigned long graphic_cells(int code) { return graphic_colors[code].pixel; }

// Entry i is a table level and pixelMap[i] the cell that shows it. With fewer than 256 cells
// several levels share a cell, and that cell can show just one of their colours.
void build_table_colors(XColor *out, const int *pixelMap, const uint16_t *red, const uint16_t *green,
                        const uint16_t *blue) {
    for (int i = 0; i < 256; ++i) out[i] = x_color((unsigned long)pixelMap[i], red[i], green[i], blue[i]);
}

void load_lut(uint16_t *red, uint16_t *green, uint16_t *blue, bool redraw) {
    ColorTable &cm = COLORMAP;
    // The caller's arrays may be the current table itself.
    std::memmove(cm.lutRed, red, sizeof cm.lutRed);
    std::memmove(cm.lutGreen, green, sizeof cm.lutGreen);
    std::memmove(cm.lutBlue, blue, sizeof cm.lutBlue);
    gryvane::call_hook(gryvane::APP_HOOKS.follow_palette, cm.lutRed, cm.lutGreen, cm.lutBlue);
    // Without a PseudoColor display there are no cells to rewrite, so a new table can become
    // visible only by drawing the image again.
    if (!display || !IsDefaultPseudo()) {
        if (redraw) gryvane::call_hook(gryvane::APP_HOOKS.redraw_image);
        return;
    }
    ColorCheckUsersFreeze(cm.cellsInUse, cm.cellList, cm.pixelMap, cm.lutRed, cm.lutGreen, cm.lutBlue);
    build_table_colors(cm.tableColors, cm.pixelMap, cm.lutRed, cm.lutGreen, cm.lutBlue);
    if (redraw) gryvane::call_hook(gryvane::APP_HOOKS.redraw_image);
    store_colors(SCREEN_DEF.workColormap, cm.tableColors, 256);
    // After a freeze the cells were not allocated by this program, so the default colormap is left
    // alone and the table goes to the work colormap only.
    if (INITC.privateCells) store_colors(SCREEN_DEF.defaultColormap, cm.tableColors, 256);
}

// The widgets take their colours from the default colormap after start-up copied it, so
// a window given a colormap of its own would show its controls black while that colormap
// is installed: with the program's cells in the default colormap (which then holds every
// colour the program draws with), the colormap takes the default's colours again, all but
// the colour-table cells, which each colormap fills with its own table.
void take_screen_colours(Colormap cmap) {
    if (!display || !cmap || !IsDefaultPseudo() || !INITC.privateCells) return;
    if (cmap == SCREEN_DEF.defaultColormap) return;
    const ColorTable &cm = COLORMAP;
    bool table[256] = {};
    // Marks the colour-table cells so that they are left out below. With 64 such cells in a
    // 256-entry map, the other 192 are copied.
    for (int i = 0; i < cm.cellsInUse && i < 256; ++i) table[cm.cellList[i] & 0xFF] = true;
    const int cells = std::min(256, SCREEN_DEF.visual->map_entries);
    XColor colours[256];
    int n = 0;
    for (int i = 0; i < cells; ++i)
        if (!table[i]) colours[n++].pixel = (unsigned long)i;
    if (n == 0) return;
    XQueryColors(display, SCREEN_DEF.defaultColormap, colours, n);
    for (int i = 0; i < n; ++i) colours[i].flags = DoRed | DoGreen | DoBlue;
    store_colors(cmap, colours, n);
}

}  // namespace

// Keeps the pointer without taking ownership, so the allocator must outlive its use here; null
// brings back the default one.
void set_cell_allocator(CellAllocator *allocator) { cellAllocator = allocator ? allocator : &defaultCells; }

void setwindowcolormap(int kind, Widget shell, Widget drawing) {
    Colormap cmap;
    switch (kind) {
    case 0: cmap = SCREEN_DEF.workColormap; break;
    case 1: cmap = SPEC.first; break;
    case 2: cmap = SPEC.second; break;
    default: return;
    }
    if (!display || !cmap) return;
    // Refreshes the colours before the map is attached, so the window does not appear with
    // outdated control colours.
    take_screen_colours(cmap);
    if (shell) {
        // The colormap must also sit on the top-level window, since window managers go by that
        // one. A widget that is not a shell is taken to be a direct child of its shell.
        Widget parent = XtIsShell(shell) ? shell : XtParent(shell);
        if (parent && XtWindow(parent)) XSetWindowColormap(display, XtWindow(parent), cmap);
    }
    if (drawing && XtWindow(drawing)) XSetWindowColormap(display, XtWindow(drawing), cmap);
}

void create_SPEC() {
    if (!display) return;
    Window root = RootWindow(display, screen);
    if (IsDefaultPseudo()) {
        // AllocAll makes every cell writable from the start, which the later XStoreColors calls
        // rely on. A TrueColor visual has no writable cells and accepts AllocNone alone.
        SPEC.first = XCreateColormap(display, root, SCREEN_DEF.visual, AllocAll);
        SPEC.second = XCreateColormap(display, root, SCREEN_DEF.visual, AllocAll);
    } else if (IsDefaultTrueColor() || IsDefaultGrayScale()) {
        SPEC.first = XCreateColormap(display, root, SCREEN_DEF.visual, AllocNone);
        SPEC.second = XCreateColormap(display, root, SCREEN_DEF.visual, AllocNone);
    }
    init_default_colorBase();
}

// Copies the default colormap's present colours into the base colours and the program's own
// colormaps, so that windows using those maps start with the same look as the rest of the screen.
void init_default_colorBase() {
    if (!display || !IsDefaultPseudo()) return;
    ColorTable &cm = COLORMAP;
    // A visual may have fewer than 256 entries, and asking X for a pixel beyond the map is an
    // error.
    const int cells = std::min(256, SCREEN_DEF.visual->map_entries);
    for (int i = 0; i < 256; ++i) cm.baseColors[i].pixel = (unsigned long)i;
    XQueryColors(display, SCREEN_DEF.defaultColormap, cm.baseColors, cells);
    for (int i = 0; i < 256; ++i) cm.baseColors[i].flags = DoRed | DoGreen | DoBlue;
    store_colors(SCREEN_DEF.workColormap, cm.baseColors, cells);
    store_colors(SPEC.first, cm.baseColors, cells);
    store_colors(SPEC.second, cm.baseColors, cells);
}

void create_cmaps() {
    INITC.freezeNeeded = 0;
    if (!display) return;
    Window root = RootWindow(display, screen);
    // The graphics context and both cursors are made once; a repeated call keeps the existing
    // ones.
    if (!INITC.imageGc) {
        XGCValues values;
        values.function = GXcopy;
        // IncludeInferiors lets a copy from the root window include the windows on top of it,
        // which get_colors_from_WIDGET needs to see the screen's real content.
        values.subwindow_mode = IncludeInferiors;
        values.plane_mask = AllPlanes;
        INITC.imageGc = XCreateGC(display, root, GCFunction | GCSubwindowMode | GCPlaneMask, &values);
    }
    auto make_cursor = [](unsigned shape, const char *fgName) {
        Cursor cursor = XCreateFontCursor(display, shape);
        XColor fg, bg, exact;
        char fgBuf[16], bgBuf[] = "white";
        std::snprintf(fgBuf, sizeof fgBuf, "%s", fgName);
        Colormap cmap = DefaultColormap(display, screen);
        // The cursor is recoloured only when both names resolve; otherwise it keeps the standard
        // cursor-font colours.
        if (XAllocNamedColor(display, cmap, fgBuf, &fg, &exact) && XAllocNamedColor(display, cmap, bgBuf, &bg, &exact))
            XRecolorCursor(display, cursor, &fg, &bg);
        return cursor;
    };
    if (!defaultCursor) defaultCursor = make_cursor(XC_left_ptr, "red");
    if (!cursorWatch) cursorWatch = make_cursor(XC_right_ptr, "green");
}

// Gives one graphic colour a cell of its own and stores it in both the default and the work
// colormap, so the same pixel looks alike under either. On failure the colour shares the pixel of
// colour 0, which is how Zel_Load_extra_color later recognises it.
void Load_extra_color(int code, Colormap colormap) {
    (void)colormap;  // cells always come from the default colormap's allocator
    unsigned long cell;
    if (cellAllocator->alloc_cells(&cell, 1)) {
        GraphicColor &g = RGB[code];
        graphic_colors[code] = x_color(cell, g.red, g.green, g.blue);
        g.pixel = cell;
        g.allocated = 1;
        store_colors(SCREEN_DEF.defaultColormap, &graphic_colors[code], 1);
        store_colors(SCREEN_DEF.workColormap, &graphic_colors[code], 1);
    } else {
        graphic_colors[code] = graphic_colors[0];
        std::printf("%d: Set %s to color: Black\n", code, RGB[code].name);
    }
}

void Set_mainwindow_colors() {
    INITC.mainColorsSet = 1;
    if (!display || !IsDefaultPseudo()) {
        apply_remembered_table();
        return;
    }
    if (!read_files_window()) return;

    // The graphic colours ask for their cells before the table does, because the table would
    // otherwise take up to 64 and might leave none for them.
    for (int code : {2, 3, 4, 6})
        if (!RGB[code].allocated) Load_extra_color(code, SCREEN_DEF.defaultColormap);
    graphic_colors[5] = graphic_colors[0];
    graphic_colors[7] = graphic_colors[4];
    for (int code = 8; code < 16; ++code) Load_extra_color(code, SCREEN_DEF.defaultColormap);

    ColorTable &cm = COLORMAP;
    unsigned long pixels[64];
    int granted = 0;
    // Counts down to the largest block granted, as each request is all or nothing: with 40 cells
    // free, 64 to 41 fail and 40 succeeds.
    for (int n = 64; n >= 1; --n)
        if (cellAllocator->alloc_cells(pixels, n)) {
            granted = n;
            break;
        }
    cm.cellsInUse = granted;
    if (granted >= 32) {
        for (int i = 0; i < 256; ++i) cm.cellList[i] = i < granted ? int(pixels[i]) : 0;
        gryvane::spread_pixel_map(granted, cm.cellList, cm.pixelMap);
        INITC.privateCells = 1;
        LutAndColorShiftInit(cm.cellsInUse, cm.cellList);
    } else {
        std::printf("ONLY (%d) FREE COLORS (I WILL DO MY BEST)\n", granted);
        // Must be set before the call below, which returns at once when the flag is clear.
        INITC.freezeNeeded = 1;
        // Too few cells for a usable table are handed back before the freeze chooses its cells
        // another way.
        if (granted > 0) cellAllocator->free_cells(pixels, granted);
        Window_color_freeze();
    }
    // Comes last because loading a table goes through the pixel map that either branch has just
    // filled.
    apply_remembered_table();
}

// Samples the screen area around the main window and records its dominant colours for the freeze.
// It blocks until that window exists, checking once a second, and leaves the count at 0 when no
// usable image is obtained.
void get_colors_from_WIDGET() {
    just_a_look();
    INITC.screenColorCount = 0;
    just_a_look();
    while (!read_files_window()) {
        just_a_look();
        sleep(1);
    }
    Widget w = Drawing_window[0].widget;
    Widget shell = XtIsShell(w) ? w : XtParent(w);
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    XtVaGetValues(shell, XtNx, &x, XtNy, &y, XtNwidth, &width, XtNheight, &height, nullptr);
    // The origin moves out by 8 and 30 pixels and the size is cut at the screen edge: a window at
    // x 600, 800 wide, on a 1280-pixel screen gives x0 592 and w0 688.
    int x0 = std::max(0, int(x) - 8), y0 = std::max(0, int(y) - 30);
    int w0 = std::min(int(width), SCREEN_DEF.width - x0), h0 = std::min(int(height), SCREEN_DEF.height - y0);
    if (w0 <= 0 || h0 <= 0) return;
    Window root = RootWindow(display, screen);
    Pixmap pm = XCreatePixmap(display, root, unsigned(w0), unsigned(h0), unsigned(SCREEN_DEF.depth));
    XCopyArea(display, root, pm, INITC.imageGc ? INITC.imageGc : SCREEN_DEF.gc, x0, y0, unsigned(w0),
              unsigned(h0), 0, 0);
    XImage *img = XGetImage(display, pm, 0, 0, unsigned(w0), unsigned(h0), 255, ZPixmap);
    XFreePixmap(display, pm);
    if (!img) return;
    // The counting reads one byte per pixel, so images of another depth are skipped.
    if (img->bits_per_pixel == 8) {
        unsigned long cells[16];
        for (int c = 0; c < 16; ++c) cells[c] = graphic_cells(c);
        INITC.screenColorCount =
            gryvane::dominant_screen_colors(reinterpret_cast<uint8_t *>(img->data), w0, h0, img->bytes_per_line,
                                            cells, INITC.screenColors, INITC.screenColorPercent);
    }
    XDestroyImage(img);
}

// Gives graphic colours that got no cell one from the end of the table's list. Each one shortens
// the table: with 40 cells in use, the first takes cellList[39] and leaves 39.
void Zel_Load_extra_color() {
    ColorTable &cm = COLORMAP;
    for (int code = 1; code < 16; ++code) {
        // An equal pixel means the colour fell back to colour 0. Code 5 is skipped because it
        // shares that pixel on purpose.
        if (code == 5 || graphic_colors[code].pixel != graphic_colors[0].pixel) continue;
        if (cm.cellsInUse < 1) break;
        int cell = cm.cellList[--cm.cellsInUse];
        GraphicColor &g = RGB[code];
        graphic_colors[code] = x_color((unsigned long)cell, g.red, g.green, g.blue);
        g.pixel = (unsigned long)cell;
        g.allocated = 1;
        cm.baseColors[cell & 0xFF] = graphic_colors[code];
    }
}

// Runs once per request: the flag is cleared on entry, and a call without it does nothing.
void Window_color_freeze() {
    if (!INITC.freezeNeeded) return;
    INITC.freezeNeeded = 0;
    if (!display || !IsDefaultPseudo()) return;
    // From here on load_lut no longer writes to the default colormap and take_screen_colours
    // returns early.
    INITC.privateCells = 0;
    get_colors_from_WIDGET();

    ColorTable &cm = COLORMAP;
    unsigned long cells[16];
    for (int c = 0; c < 16; ++c) cells[c] = graphic_cells(c);
    std::fill(cm.cellList, cm.cellList + 256, 0);
    cm.cellsInUse = gryvane::choose_freeze_cells(cells, INITC.screenColors, INITC.screenColorCount, cm.cellList);
    LutAndColorShiftInit(cm.cellsInUse, cm.cellList);
    Zel_Load_extra_color();
    for (int c = 0; c < 16; ++c) RGB[c].pixel = graphic_colors[c].pixel;
    // Has to follow Zel_Load_extra_color, which removes cells from the list; an earlier map could
    // still send table levels to cells now used for graphics.
    if (cm.cellsInUse > 0) gryvane::spread_pixel_map(cm.cellsInUse, cm.cellList, cm.pixelMap);
    // XStoreColors ignores components whose flag is not set, so all are switched on before the
    // base colours go to the three colormaps.
    for (int i = 0; i < 256; ++i) cm.baseColors[i].flags = DoRed | DoGreen | DoBlue;
    store_colors(SCREEN_DEF.workColormap, cm.baseColors, 256);
    store_colors(SPEC.first, cm.baseColors, 256);
    store_colors(SPEC.second, cm.baseColors, 256);
    WINDOW_STACK_COLOR.ownedCellCount = cm.cellsInUse;
}

void load_lut_on_window(uint16_t *red, uint16_t *green, uint16_t *blue) { load_lut(red, green, blue, true); }

// Same as load_lut_on_window but without the redraw hook, leaving any redrawing to the caller.
void load_lut_on_window2(uint16_t *red, uint16_t *green, uint16_t *blue) { load_lut(red, green, blue, false); }

gryvane::LutLevels gryvane::current_lut() { return {COLORMAP.lutRed, COLORMAP.lutGreen, COLORMAP.lutBlue}; }

// Shows a table in one given colormap through the current pixel map. The levels held in COLORMAP
// stay as they are, and no hook is called.
void load_lut_on_windowCM(Colormap colormap, uint16_t *red, uint16_t *green, uint16_t *blue) {
    if (!display || !IsDefaultPseudo()) return;
    XColor colors[256];
    build_table_colors(colors, COLORMAP.pixelMap, red, green, blue);
    store_colors(colormap, colors, 256);
}

// The number goes into the variable first, since save_setting takes no value and writes what the
// field holds.
void save_color_lut_nb(int number) {
    gryvane::lastColorLut = number;
    gryvane::save_setting("LastColorLut");
}

// Returns 0 without choosing a table when no stored number can be loaded; apply_remembered_table
// then sets the grey one.
int load_color_lut_nb() {
    if (!gryvane::load_setting("LastColorLut")) return 0;
    gryvane::call_hook(gryvane::APP_HOOKS.set_colour_table, gryvane::lastColorLut);
    return 1;
}
