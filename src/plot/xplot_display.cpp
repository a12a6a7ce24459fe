// Display half of the engine start-up: X error handler, screen values, fonts, dot
// bitmap, cursors, and the lookup of the current window from its X window.
#include "plot/xplot.h"

#include <X11/Intrinsic.h>
#include <X11/cursorfont.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/display.h"
#include "app/forms.h"
#include "plot/plot.h"

// Holds the X connection, screen values, fonts and cursors shared by the plotting code, and fills
// them at start-up. With a display open, both set-up routines copy the screen values first, then
// run their settings call, then create the dot bitmap and cursors, which need the connection and
// colormap. Fonts come from a separate call that ends the program if a required one cannot be
// loaded. Later, an X window leads to its number and, through win_context, to its layout record,
// so that a window switch moves the current-window globals together.
Display *disp = nullptr;
Visual *vis = nullptr;
Colormap cmap = 0;
Pixmap dotMap = 0;
Cursor zoomCursor = 0;
Cursor theCursor = 0;
XContext win_context = 0;
XFontStruct *axisFont = nullptr, *titleFont = nullptr, *symbFont = nullptr, *symbBFont = nullptr;
char my_normal_font[128], my_bold_font[128], my_symb_font[128], my_symb_bold_font[128];

static const unsigned char dot_bits[8] = {0x00, 0x3C, 0x7E, 0x7E, 0x7E, 0x7E, 0x3C, 0x00};

// Reports the protocol error and lets the program go on: a window closed by the window
// manager must not end it. A lost connection goes through the I/O error path instead.
int XErrHandler(Display *, XErrorEvent *event) {
    // Xlib ignores the returned value; returning at all is what keeps the program running. An
    // error handler must not send requests on the display, so this one only prints.
    std::fprintf(stderr, "Fatal X Error: %s", ux11_error(event));
    return 0;
}

// Screen values of the engine; the defaults of the screen stand in for a record that
// start-up has not filled.
static int take_screen_values() {
    disp = display;
    // The handler is process-wide: it also receives the errors of any toolkit code on the same
    // connection.
    XSetErrorHandler(XErrHandler);
    int d = SCREEN_DEF.depth > 0 ? SCREEN_DEF.depth : DefaultDepth(disp, screen);
    vis = SCREEN_DEF.visual ? SCREEN_DEF.visual : DefaultVisual(disp, screen);
    cmap = SCREEN_DEF.workColormap ? SCREEN_DEF.workColormap : DefaultColormap(disp, screen);
    black_pixel = BlackPixel(disp, screen);
    white_pixel = WhitePixel(disp, screen);
    bdrPixel = black_pixel;
    // Created once only. A second context id would make every layout record saved under the first
    // one impossible to find.
    if (win_context == 0) win_context = XUniqueContext();
    return d;
}

// A cursor that exists is kept with the colours it was made with, so a repeated set-up neither
// leaks nor recolours it. Needs disp and cmap, hence the call after take_screen_values.
static void make_cursor(Cursor *cursor, unsigned shape) {
    if (*cursor) return;
    *cursor = XCreateFontCursor(disp, shape);
    // XRecolorCursor works from RGB values, not pixels, so both pixels are first looked up in the
    // colormap.
    XColor fg = {}, bg = {};
    fg.pixel = normPixel;
    bg.pixel = bgPixel;
    XQueryColor(disp, cmap, &fg);
    XQueryColor(disp, cmap, &bg);
    XRecolorCursor(disp, *cursor, &fg, &bg);
}

static void make_bitmaps_and_cursors() {
    // Made once, like the cursors, so running both set-up routines does not leak a pixmap.
    if (!dotMap)
        dotMap = XCreateBitmapFromData(disp, RootWindow(disp, screen),
                                       reinterpret_cast<const char *>(dot_bits), 8, 8);
    make_cursor(&zoomCursor, XC_crosshair);
    make_cursor(&theCursor, XC_top_left_arrow);
}

void xplotsets() {
    int d = 24;  // without a display the records are set up for a colour screen
    if (display) d = take_screen_values();
    xplotsets_records(d);
    if (display) make_bitmaps_and_cursors();
}

// Unlike xplotsets, does nothing at all without a display.
void xplotsets2() {
    if (!display) return;
    int d = take_screen_values();
    xplotsets_display_settings(d);
    make_bitmaps_and_cursors();
}

int find_best_font(char *pattern, int large, XFontStruct **font) {
    *font = nullptr;
    // The callback tests a name by loading it, so the font is ready for use when the search
    // succeeds. It belongs to the caller, and *font is null if the last name tried did not load.
    return find_best_font_with(pattern, large, [font](const char *name) {
        *font = XLoadQueryFont(disp ? disp : display, name);
        return *font != nullptr;
    });
}

// Loads the first pattern of the list that some size variant of gives a font.
static XFontStruct *load_one(const char *const *patterns, const int *large, int count,
                             char *name) {
    // The patterns are constant literals while find_best_font takes a writable buffer, so each try
    // starts from a fresh copy.
    char pattern[128] = "";
    for (int k = 0; k < count; ++k) {
        std::snprintf(pattern, sizeof pattern, "%s", patterns[k]);
        XFontStruct *font = nullptr;
        if (find_best_font(pattern, large[k], &font)) {
            std::snprintf(name, 128, "%s", pattern);
            return font;
        }
    }
    // Reached only when every pattern has failed; the message names the last one. Because of the
    // exit, callers never get a null font back.
    std::fprintf(stderr, "Can't load %s font, ", pattern);
    std::fprintf(stderr, "something is wrong - quitting.\n");
    std::exit(1);
}

// The axis, title and small symbol fonts are required, each with two fallbacks. The large symbol
// font is optional and falls back to the small one.
void Plot_load_fonts() {
    if (!display) return;
    if (!disp) disp = display;
    static const char *const normal[3] = {"-*-times-medium-r-*-*-12-*-*-*-*-*-*-*",
                                          "-*-*-medium-r-*-*-12-*-*-*-*-*-*-*", "variable"};
    static const char *const bold[3] = {"-*-times-bold-r-*-*-18-*-*-*-*-*-*-*",
                                        "-*-*-bold-r-*-*-18-*-*-*-*-*-*-*", "variable"};
    static const char *const symbol[3] = {"-*-symbol-*-*-*-*-12-*-*-*-*-*-*-*",
                                          "-*-*-medium-r-*-*-12-*-*-*-*-*-*-*", "variable"};
    static const char *const largeSymbol = "-*-symbol-*-*-*-*-18-*-*-*-*-*-*-*";
    static const int normalSizes[3] = {0, 0, 0};
    // Paired with the patterns by index: the two title patterns with a size field ask for large,
    // the plain name "variable" does not.
    static const int largeSizes[3] = {1, 1, 0};
    axisFont = load_one(normal, normalSizes, 3, my_normal_font);
    titleFont = load_one(bold, largeSizes, 3, my_bold_font);
    symbFont = load_one(symbol, normalSizes, 3, my_symb_font);
    char pattern[128];
    std::snprintf(pattern, sizeof pattern, "%s", largeSymbol);
    if (find_best_font(pattern, 1, &symbBFont)) {
        std::snprintf(my_symb_bold_font, sizeof my_symb_bold_font, "%s", pattern);
    } else {
        // The small symbol font is loaded again under its own name, so symbBFont is a separate
        // structure from symbFont.
        std::snprintf(my_symb_bold_font, sizeof my_symb_bold_font, "%s", my_symb_font);
        symbBFont = XLoadQueryFont(disp, my_symb_bold_font);
    }
    // Warns only if the chosen name is neither the first pattern nor contains "symbol"; falling
    // back to "variable" prints it, for example.
    if (std::strcmp(my_symb_font, symbol[0]) != 0 && std::strstr(my_symb_font, "symbol") == nullptr) {
        std::printf("Unable to load Symbol Font : \"%s\" instead of \"%s\" as small Symbol Font\n",
                    my_symb_font, symbol[0]);
        std::printf("      \"%s\" instead of \"%s\" as large Symbol Font\n", my_symb_bold_font,
                    largeSymbol);
        std::fflush(stdout);
    }
}

static PlotLayout *layout_of(unsigned long xwindow) {
    XPointer found = nullptr;
    if (!disp || win_context == 0) return nullptr;
    // XFindContext returns nonzero when nothing is saved for the window. The record found is
    // shared, not copied, so callers must not free it.
    if (XFindContext(disp, xwindow, win_context, &found) != 0) return nullptr;
    return reinterpret_cast<PlotLayout *>(found);
}

static void map_aux(int n, bool map) {
    // aux[1] decides whether the window has these widgets at all; aux[2] may be missing on its
    // own.
    if (n < 0 || n >= PLOT_WINDOWS || !mainplotwindow[n].aux[1]) return;
    for (int k = 1; k <= 2; ++k) {
        Widget w = mainplotwindow[n].aux[k];
        if (!w) continue;
        if (map) XtMapWidget(w);
        else XtUnmapWidget(w);
    }
}

// An unknown X window changes nothing. Otherwise the old window's widgets must be unmapped before
// windownum moves on, because windownum is the only note of which ones are showing. gra_win_info
// becomes null if the window has no saved layout.
void set_windownum(unsigned long xwindow) {
    int n = get_windownumNofind(xwindow);
    if (n < 0) return;
    map_aux(windownum, false);
    windownum = n;
    GRWIN = &GRAPH[n];
    map_aux(n, true);
    gra_win_info = layout_of(xwindow);
}

// Only looks up the number: windownum, GRWIN and the mapped widgets stay as they are.
int get_windownum(unsigned long xwindow) {
    int n = get_windownumNofind(xwindow);
    if (n > 0) gra_win_info = layout_of(xwindow);
    return n;
}

void opendisplayifnot() {
    if (display) return;
    // Opens the display named by the environment. On failure display stays null, which the set-up
    // and font routines test before any X call.
    display = XOpenDisplay(nullptr);
    if (display) screen = DefaultScreen(display);
}

static int set_panel_sensitive(int n, Boolean sensitive) {
    // The first slot tells whether the panel was built; later empty slots are skipped. Returns 0
    // if there was nothing to change.
    if (n < 0 || n >= PLOT_WINDOWS || !mainplotwindow3D[n][0]) return 0;
    for (Widget w : mainplotwindow3D[n])
        if (w) XtSetSensitive(w, sensitive);
    return 1;
}

int gra_sensitive3D(int n) { return set_panel_sensitive(n, True); }
int gra_unsensitive3D(int n) { return set_panel_sensitive(n, False); }

float my_magnify_x = 1.0f;
float my_magnify_y = 1.0f;

// The same piece-by-piece scan as the PostScript estimate, measured with the X fonts.
void my_XTextExtents(int style, const char *text, float *width, float *height, float magnification) {
    *width = *height = 0.0f;
    if (!text || !text[0]) return;
    XFontStruct *plain = style == 1 ? titleFont : axisFont;
    XFontStruct *symbol = style == 1 ? symbBFont : symbFont;
    if (!plain) return;
    float mx = my_magnify_x, my = my_magnify_y;
    // Multiplies the global factors: with my_magnify_x at 2, a magnification of 1.5 gives 3. Zero
    // or a negative value leaves the globals alone.
    if (magnification > 0.0f) {
        mx *= magnification;
        my *= magnification;
    }
    size_t length = std::strlen(text);
    // The filters are given no buffer size, so their output has to fit in twice the text length
    // plus two.
    std::vector<char> converted(length * 2 + 2), accented(length * 2 + 2);
    filtlen(text, converted.data());
    filt_acc(converted.data(), accented.data());
    auto is_code = [](char c) {
        return c == MK_SYMBOL || c == MK_SUPER || c == MK_SUB || c == MK_END || c == MK_NEWLINE;
    };
    struct Group { char code; };
    Group stack[50];
    int depth = 0;
    float line = 0.0f, widest = 0.0f, lineHeight = 0.0f, total = 0.0f;
    // Each open superscript or subscript shrinks the text to 0.65 of its surroundings, so a script
    // within a script is drawn at 0.4225.
    float scale = 1.0f;
    const char *p = accented.data();
    while (true) {
        const char *q = p;
        while (*q && !is_code(*q)) ++q;
        bool inSymbol = false;
        // Any enclosing symbol group counts, not just the innermost, so a superscript inside a
        // symbol group keeps the symbol font.
        for (int k = 0; k < depth; ++k) inSymbol = inSymbol || stack[k].code == MK_SYMBOL;
        XFontStruct *font = inSymbol && symbol ? symbol : plain;
        char code = *q;
        // A group end followed at once by the opposite script stacks the two: no advance.
        bool stacked = code == MK_END && depth > 0 &&
                       ((stack[depth - 1].code == MK_SUPER && q[1] == MK_SUB) ||
                        (stack[depth - 1].code == MK_SUB && q[1] == MK_SUPER));
        if (q > p) {
            int dir, ascent, descent;
            XCharStruct overall;
            XTextExtents(font, p, int(q - p), &dir, &ascent, &descent, &overall);
            // For a superscript 10 wide followed at once by a subscript 6 wide, only the 6 is
            // added.
            if (!stacked) line += float(overall.lbearing + overall.rbearing) * mx * scale;
            // Uses the font's ascent and descent, not those of the letters, so the height does not
            // depend on which characters occur.
            float h = float(ascent + descent) * my * scale;
            if (h > lineHeight) lineHeight = h;
        }
        if (code == '\0' || code == MK_NEWLINE) {
            // A line without any text still takes the height of the plain font.
            if (lineHeight == 0.0f) lineHeight = float(plain->ascent + plain->descent) * my * scale;
            total += lineHeight;
            if (line > widest) widest = line;
            line = lineHeight = 0.0f;
            if (code == '\0') break;
        } else if (code == MK_END) {
            // An end mark with no open group is ignored. Symbol groups did not shrink the scale,
            // so closing one must not enlarge it.
            if (depth > 0 && stack[--depth].code != MK_SYMBOL) scale /= 0.65f;
        } else if (depth < 50) {
            stack[depth++] = {code};
            if (code != MK_SYMBOL) scale *= 0.65f;
        } else {
            std::printf("Too much braces\n");
        }
        p = q + 1;
    }
    *width = widest;
    *height = total;
}

void xplot_reverse() {
    // The text context takes its two pixels before the reversal below changes them; moving this
    // block down would give it different colours.
    if (text_gc && disp) {
        XSetForeground(disp, text_gc, bgPixel);
        XSetBackground(disp, text_gc, zeroPixel);
    }
    ReversePixel(&bgPixel);
    ReversePixel(&bdrPixel);
    ReversePixel(&zeroPixel);
    ReversePixel(&normPixel);
}
