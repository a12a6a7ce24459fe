// The X window output device of the plotting engine: texts with markup at any angle,
// segments with widths and dashes, dots and markers, and pictures, drawn into the
// drawable that the device state holds.
#include <X11/Xatom.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/display.h"
#include "app/forms.h"
#include "app/numeric.h"
#include "app/forms.h"
#include "plot/plot.h"
#include "plot/rotated_text.h"
#include "plot/xplot.h"

// Implements the drawing operations that set_X enters into an OutputDevice. The engine calls them
// with the device state, whose drawable may be a window or a pixmap, and they turn engine codes
// into pixels, fonts and line settings before calling Xlib. The contexts for text, lines and dots
// are created on first use and then shared, so an operation sets the values it depends on before
// it draws. text_X does the most work, following nested markup groups along a baseline at any
// angle.
GC text_gc = nullptr;
// Made for the first drawable that needs it and used for the later ones too, so they must share
// its root and depth.
static GC seg_gc = nullptr;
static GC dot_gc = nullptr;

namespace gryvane {
XDeviceCounters xdevice_counters = {};
}

namespace {

using gryvane::float_to_int;

int to_int(double v) { return float_to_int<int>(v); }

// A code outside the table counts as code 3, and a slot outside 0 to 15 as slot 0. The pixel is
// read from RGB at each call, so a temporary change there, as AnimatePlot makes, shows in the next
// drawing.
unsigned long pixel_of(int code) {
    if (code < 0 || code >= PLOT_COLOR_CODES) code = 3;
    int slot = pixcolor[code];
    if (slot < 0 || slot > 15) slot = 0;
    return RGB[slot].pixel;
}

// Without a state the result is 0, which is no drawable.
Drawable drawable_of(void *state) {
    return state ? static_cast<PlotXState *>(state)->drawable : 0;
}

// X coordinates have 16 bits. An unlimited 40000 would wrap to -25536 and throw the line across
// the picture.
short clamp16(int v) { return short(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

}  // namespace

// Fills in the device sizes and operations and allocates the state that names the drawable. The
// state belongs to the device record, and free_layout releases it. The area stays 0 by 0 until the
// caller measures the window.
void *set_X(unsigned long window, OutputDevice *d) {
    d->flags = DefaultDepth(disp, screen) > 3 ? 1 : 0;
    d->areaWidth = 0;
    d->areaHeight = 0;
    d->borderPad = 10;
    d->axisPad = 10;
    d->tickLengthX = 7;
    d->tickLengthY = 7;
    d->legendPad = 0;
    d->axisCharWidth = 6;
    d->axisCharHeight = 8;
    d->titleCharWidth = 12;
    d->titleCharHeight = 16;
    d->maxSegments = 1000;
    d->imageOp = imag_X;
    d->textOp = text_X;
    d->segOp = seg_X;
    d->dotOp = dot_X;
    d->endOp = nullptr;
    PlotXState *state = static_cast<PlotXState *>(std::malloc(sizeof(PlotXState)));
    // If the allocation fails, userState is null and drawable_of then gives 0.
    if (state) state->drawable = window;
    d->userState = state;
    return state;
}

void *init_X(void *p) { return p; }

// The font and background are set on each call because the previous text may have left others in
// the shared context.
GC textGC(Drawable window, Font font, unsigned long background) {
    if (!text_gc) {
        XGCValues v;
        v.function = GXcopy;
        v.subwindow_mode = IncludeInferiors;
        v.plane_mask = AllPlanes;
        text_gc = XCreateGC(disp, window, GCFunction | GCSubwindowMode | GCPlaneMask, &v);
    }
    XSetFont(disp, text_gc, font);
    XSetBackground(disp, text_gc, background);
    return text_gc;
}

GC segGC(Drawable window, unsigned long foreground, int lineStyle, int width, const char *dashes,
         int dashCount) {
    XGCValues v;
    v.foreground = foreground;
    // Two is taken off the engine's width, with 1 as the minimum: width 5 draws 3 pixels, widths 2
    // and 3 draw 1.
    v.line_width = width - 2 > 1 ? width - 2 : 1;
    v.line_style = lineStyle ? LineOnOffDash : LineSolid;
    if (!seg_gc) seg_gc = XCreateGC(disp, window, 0, nullptr);
    XChangeGC(disp, seg_gc, GCForeground | GCLineWidth | GCLineStyle, &v);
    // With no dashes given, the context keeps the dash list it already has.
    if (dashCount > 0) XSetDashes(disp, seg_gc, 0, dashes, dashCount);
    return seg_gc;
}

GC dotGC(Drawable window, unsigned long foreground, Pixmap clipMask, int clipX, int clipY) {
    XGCValues v;
    v.foreground = foreground;
    // The mask is set on each call, and None switches clipping off; otherwise the mask of an
    // earlier marker would cut the next dot.
    v.clip_mask = clipMask;
    v.clip_x_origin = clipX;
    v.clip_y_origin = clipY;
    if (!dot_gc) dot_gc = XCreateGC(disp, window, 0, nullptr);
    XChangeGC(disp, dot_gc, GCForeground | GCClipMask | GCClipXOrigin | GCClipYOrigin, &v);
    return dot_gc;
}

// ---- Text ----

namespace {

int script_shift(XFontStruct *font, Atom property) {
    unsigned long value = 0;
    // Going through long keeps a negative font property negative. Fonts without the property use 5
    // pixels.
    if (font && XGetFontProperty(font, property, &value)) return int(long(value));
    return 5;
}

bool is_group_code(char c) { return c == MK_SYMBOL || c == MK_SUPER || c == MK_SUB; }

int piece_width(XFontStruct *font, const char *text, int n) {
    if (n <= 0 || !font) return 0;
    int dir, asc, desc;
    XCharStruct overall{};
    XTextExtents(font, text, n, &dir, &asc, &desc, &overall);
    return overall.lbearing + overall.rbearing;
}

// The line without its markup codes, as drawn characters.
std::string plain_of(const std::string &line) {
    std::string out;
    for (char c : line)
        if (!is_group_code(c) && c != MK_END) out += c;
    return out;
}

}  // namespace

// Draws a text that may have several lines and markup. Text without group codes goes out in one
// call. Otherwise the lines are measured for a start position and then drawn piece by piece, the
// pen moving along the rotated baseline while a stack remembers the open groups.
void text_X(void *state, int x, int y, const char *text, int just, int style, double angleDeg,
            double magX, double magY, int color) {
    ++gryvane::xdevice_counters.texts;
    if (!text || blk_chain(text) == 0 || !disp) return;
    Drawable d = drawable_of(state);
    size_t length = std::strlen(text);
    // filt_acc writes its result here, so there is room for twice the text and 512 characters
    // more.
    std::vector<char> work(2 * length + 512, '\0');
    XFontStruct *plain = style == 1 ? titleFont : axisFont;
    XFontStruct *symbol = style == 1 ? symbBFont : symbFont;
    // The plain font is required; a missing symbol font is replaced by the plain one further down.
    if (!plain) return;
    int bg = style == 5 ? 1 : 0;
    unsigned long background = style == 5 ? RGB[1].pixel : bgPixel;
    GC gc = textGC(d, plain->fid, background);
    XSetForeground(disp, gc, pixel_of(color));
    float mx = float(magX), my = float(magY);
    XRotSetMagnification(mx, my);
    float angle = float(angleDeg * 3.141592653589793 / 180.0);
    // Both factors contain the magnification, so they have to be computed again whenever mx
    // changes.
    float cx = mx * std::cos(angle), sx = mx * std::sin(angle);
    // Translates the engine's justification into the alignment numbers used below: just 0 becomes
    // 5 and just 2 becomes 1. Values outside 0 to 8 give 0.
    static const int alignOf[9] = {5, 4, 1, 2, 3, 6, 9, 8, 7};
    int align = just >= 0 && just <= 8 ? alignOf[just] : 0;
    filt_acc(text, work.data());
    const char *t = work.data();
    bool markup = false;
    for (const char *p = t; *p; ++p) markup = markup || is_group_code(*p);
    if (!markup) {
        XRotDrawAlignedString(disp, plain, angle, d, gc, x, y, t, align, bg);
        return;
    }
    int sup = script_shift(plain, XA_SUPERSCRIPT_Y), sub = script_shift(plain, XA_SUBSCRIPT_Y);
    std::vector<std::string> lines;
    for (const char *p = t;;) {
        const char *q = std::strchr(p, '\n');
        lines.emplace_back(p, q ? size_t(q - p) : std::strlen(p));
        if (!q) break;
        p = q + 1;
    }
    int H = 0, W = 0, h = plain->ascent + plain->descent;
    for (const std::string &line : lines) {
        std::string s = plain_of(line);
        int dir, asc, desc;
        XCharStruct overall{};
        XTextExtents(plain, s.c_str(), int(s.size()), &dir, &asc, &desc, &overall);
        // XTextExtents reports the font's ascent and descent here, not those of the characters, so
        // h is the same for each line.
        h = asc + desc;
        H += h;
        int w = overall.lbearing + overall.rbearing;
        if (w > W) W = w;
    }
    int x0 = x, y0 = y;
    if (align >= 4 && align <= 6) {
        x0 = x - to_int(sx * H * 0.5);
        y0 = y - to_int(cx * H * 0.5);
    }
    if (align >= 7 && align <= 9) {
        x0 = x - to_int(sx * H);
        y0 = y - to_int(cx * H);
    }
    if (align == 3 || align == 6 || align == 9) {
        x0 = x - to_int(cx * W * 0.5);
        y0 = y - to_int(sx * W * 0.5);
    }
    if (align == 2 || align == 5 || align == 8) {
        x0 = x - to_int(cx * W * 0.25);
        y0 = y - to_int(sx * W * 0.25);
    }
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    char stack[50];
    int depth = 0;
    XFontStruct *font = plain;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string &line = lines[n];
        int px = x0 + to_int(double(n) * sx * h), py = y0 + to_int(double(h) * cx * double(n));
        // The alignment starts afresh on each line, but font, magnification and open groups carry
        // on, so a group may run over a line break.
        int a = align;
        size_t pos = 0;
        // The end position is included so that an empty line or an empty tail still reaches the
        // break below.
        while (pos <= line.size()) {
            size_t end = pos;
            while (end < line.size() && !is_group_code(line[end]) && line[end] != MK_END) ++end;
            char code = end < line.size() ? line[end] : '\0';
            char next = end + 1 < line.size() ? line[end + 1] : '\0';
            std::string piece = line.substr(pos, end - pos);
            if (!piece.empty()) {
                XRotSetMagnification(mx, my);
                XSetFont(disp, gc, font->fid);
                XRotDrawAlignedString(disp, font, angle, d, gc, px, py, piece.c_str(), a, bg);
                // A superscript closed and directly followed by a subscript, or the reverse,
                // counts as width 0. The second script then starts at the same place as the first
                // and they stand one above the other.
                bool stacked = code == MK_END && depth > 0 &&
                               ((next == MK_SUB && stack[depth - 1] == MK_SUPER) ||
                                (next == MK_SUPER && stack[depth - 1] == MK_SUB));
                int w = stacked ? 0 : piece_width(font, piece.c_str(), int(piece.size()));
                if (a == 1 || a == 4 || a == 7) {
                    px += to_int(w * cx);
                    // Rows grow downward, so text that climbs at a positive angle has to reduce y.
                    py -= to_int(w * sx);
                } else if (a == 2 || a == 5 || a == 8) {
                    px += to_int(w * cx) / 2;
                    py -= to_int(w * sx) / 2;
                }
                // The first piece has settled the position, so the following ones continue as left
                // aligned within the same vertical group.
                if (a == 2 || a == 3) a = 1;
                else if (a == 5 || a == 6) a = 4;
                else if (a == 8 || a == 9) a = 7;
            }
            if (code == '\0') break;
            if (is_group_code(code)) {
                if (depth < 50) stack[depth++] = code;
                else std::printf("Too much braces\n");
                if (code == MK_SYMBOL) {
                    font = symbol ? symbol : plain;
                } else {
                    if (code == MK_SUPER) {
                        // The shift is made at the size of the surrounding text, before the script
                        // is made smaller.
                        px -= to_int(sup * sx);
                        py -= to_int(sup * cx);
                    } else {
                        px += to_int(sub * sx);
                        py += to_int(sub * cx);
                    }
                    // Scripts shrink by 0.65 per level, so one inside another is drawn at about
                    // 0.42.
                    mx *= 0.65f;
                    my *= 0.65f;
                    cx = mx * std::cos(angle);
                    sx = mx * std::sin(angle);
                }
            } else if (code == MK_END && depth > 0) {
                char g = stack[--depth];
                if (g == MK_SYMBOL) {
                    font = plain;
                } else {
                    // The size is restored before the shift is undone, so the way back is as long
                    // as the way out: 5 up at magnification 1, then 5 down.
                    mx /= 0.65f;
                    my /= 0.65f;
                    cx = mx * std::cos(angle);
                    sx = mx * std::sin(angle);
                    if (g == MK_SUPER) {
                        px += to_int(sup * sx);
                        py += to_int(sup * cx);
                    } else {
                        px -= to_int(sub * sx);
                        py -= to_int(sub * cx);
                    }
                }
            }
            pos = end + 1;
        }
    }
    std::fflush(stdout);
}

// ---- Segments, dots, markers, pictures ----

void seg_X(void *state, int count, const DeviceSegment *segments, int width, int kind, int dash,
           int color, int join) {
    (void)join;
    ++gryvane::xdevice_counters.segments;
    if (!disp || count <= 0 || !segments) return;
    Drawable d = drawable_of(state);
    std::vector<XSegment> xs(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        xs[size_t(k)] = {clamp16(segments[k].x1), clamp16(segments[k].y1), clamp16(segments[k].x2),
                         clamp16(segments[k].y2)};
    // A negative index is solid; indexes past the table take its last pattern.
    int style = dash > 0 ? 1 : 0;
    unsigned long fg = pixel_of(color);
    GC gc;
    if (kind == 0) {
        gc = segGC(d, fg, style, width, nullptr, 0);
    } else if (kind == 1 || kind == 4) {
        gc = segGC(d, fg, style, zeroWidth, nullptr, 0);
    } else if (kind == 3) {
        // The 2 added here cancels the 2 that segGC takes off, so an axisWidth of 3 gives lines of
        // 3 pixels.
        gc = segGC(d, fg, style, axisWidth + 2, nullptr, 0);
    } else if (dash > 0) {
        // Index 9 uses pattern 7, and a pattern of length 0 draws a solid line.
        const DashStyle &ls = lineStyle[dash > 7 ? 7 : dash];
        gc = segGC(d, fg, ls.length > 0 ? 1 : 0, width, ls.dashes, ls.length);
    } else {
        gc = segGC(d, fg, 0, width, nullptr, 0);
    }
    XDrawSegments(disp, d, gc, xs.data(), count);
}

void dot_X(void *state, int x, int y, int style, int marker, int color, int size) {
    ++gryvane::xdevice_counters.dots;
    if (!disp) return;
    Drawable d = drawable_of(state);
    unsigned long fg = pixel_of(color);
    if (style == 0) {
        GC gc = dotGC(d, fg, None, 0, 0);
        XDrawPoint(disp, d, gc, x, y);
    } else if (style == 1 || (style == 2 && marker == 1)) {
        const int w = 8, h = 8;
        // The bitmap is the clip mask for a filled square of 8 by 8, so only its set pixels take
        // the colour. Both are shifted by 4 to centre the dot on x, y.
        GC gc = dotGC(d, fg, dotMap, x - w / 2, y - h / 2);
        XFillRectangle(disp, d, gc, x - w / 2, y - h / 2, w, h);
    } else if (style == 2) {
        GC gc = dotGC(d, fg, None, 0, 0);
        PXmarkerX(d, gc, marker, size, x, y);
    }
}

void PXmarkerX(Drawable d, GC gc, int marker, int size, int x, int y) {
    // Numbers past 14 start again at 2: marker 15 becomes 2 and 16 becomes 3. Markers 0 and 1 draw
    // nothing here.
    if (marker != 0) marker = (marker - 2) % 13 + 2;
    if (marker < 2) return;
    int m = size > 0 ? size : 1;
    int r = size == 0 ? 1 : 0;
    // The size grows by 0.4 per step: size 5 gives a base of 2.6, so L3 is 7 and L2 is 5. Size 0
    // is drawn as size 1 less one pixel, giving 2 and 1.
    float base = 0.6f + 0.4f * float(m);
    int L3 = int(3 * base) - r, L2 = int(2 * base) - r;
    auto atLeast1 = [](int v) { return v < 1 ? 1 : v; };
    auto polygon = [&](XPoint *p, int n, bool fill) {
        // Closes the outline by repeating the first point, so the array needs one place more than
        // the shape has corners.
        p[n] = p[0];
        XDrawLines(disp, d, gc, p, n + 1, CoordModeOrigin);
        if (fill) XFillPolygon(disp, d, gc, p, n, Convex, CoordModeOrigin);
    };
    auto pt = [](int a, int b) { return XPoint{clamp16(a), clamp16(b)}; };
    switch (marker) {
    case 2: XDrawPoint(disp, d, gc, x, y); break;
    case 3: {
        int N = atLeast1(L3);
        XDrawLine(disp, d, gc, x - N, y, x + N, y);
        XDrawLine(disp, d, gc, x, y - N, x, y + N);
        break;
    }
    case 4: {
        int N = atLeast1(L2);
        XDrawLine(disp, d, gc, x - N, y - N, x + N, y + N);
        XDrawLine(disp, d, gc, x + N, y - N, x - N, y + N);
        break;
    }
    case 5: {
        int N = atLeast1(L2);
        unsigned side = L2 <= 0 ? 2u : unsigned(2 * N);
        XDrawRectangle(disp, d, gc, x - N, y - N, side, side);
        break;
    }
    case 10: {
        int N = atLeast1(L2);
        // A filled rectangle covers exactly its width while an outline reaches one pixel further,
        // so the 1 makes both kinds equal: N 5 covers x - 5 to x + 5.
        unsigned side = L2 <= 0 ? 3u : unsigned(2 * N + 1);
        XFillRectangle(disp, d, gc, x - N, y - N, side, side);
        break;
    }
    case 6:
    case 11: {
        int N = atLeast1(int(3 * base) - r);
        XPoint p[5] = {pt(x - N, y), pt(x, y - N), pt(x + N, y), pt(x, y + N)};
        polygon(p, 4, marker == 11);
        break;
    }
    case 7:
    case 12: {
        int dd = atLeast1(L3);
        // With dd 7 the tip lies 7 above the centre and the base 4 below it, 14 / 3 being cut to
        // 4.
        XPoint p[4] = {pt(x, y - dd), pt(x - dd, y + 2 * dd / 3), pt(x + dd, y + 2 * dd / 3)};
        polygon(p, 3, marker == 12);
        break;
    }
    case 8:
    case 13: {
        int dd = atLeast1(L3);
        XPoint p[4] = {pt(x, y + dd), pt(x - dd, y - 2 * dd / 3), pt(x + dd, y - 2 * dd / 3)};
        polygon(p, 3, marker == 13);
        break;
    }
    case 9:
    case 14: {
        // Half of l sets the corners of the octagon: l 5 gives k 2.
        int l = L2 <= 0 ? 1 : L2, k = L2 <= 0 ? 0 : l / 2;
        XPoint p[9] = {pt(x - k, y + l), pt(x - l, y + k), pt(x - l, y - k), pt(x - k, y - l),
                       pt(x + k, y - l), pt(x + l, y - k), pt(x + l, y + k), pt(x + k, y + l)};
        polygon(p, 8, marker == 14);
        break;
    }
    default: break;
    }
}

// Converts the picture to the display's pixel format and puts it at x, y of the drawable passed
// in, not the one in the state. Width and height are used without scaling.
void imag_X(void *state, int x, int y, int width, int height, int displayWidth, int displayHeight,
            const void *picture, const uint16_t *red, const uint16_t *green, const uint16_t *blue,
            unsigned long drawable, void *gc, double unused, int mode) {
    (void)state;
    (void)displayWidth;
    (void)displayHeight;
    (void)unused;
    ++gryvane::xdevice_counters.images;
    if (!disp || !picture || width <= 0 || height <= 0) return;
    // Mode 0 passes no cell table, and only mode 2 asks for the second kind of conversion.
    int *table = mode == 0 ? nullptr : COLORMAP.cellList;
    int kind = mode == 2 ? 2 : 1;
    XImage *image = nullptr;
    LoadDirectImage(static_cast<uint8_t *>(const_cast<void *>(picture)), nullptr, nullptr, width,
                    height, const_cast<uint16_t *>(red), const_cast<uint16_t *>(green),
                    const_cast<uint16_t *>(blue), 1, table, &image,
                    SCREEN_DEF.depth > 0 ? SCREEN_DEF.depth : DefaultDepth(disp, screen),
                    vis ? vis : DefaultVisual(disp, screen), kind, 0);
    if (!image) return;
    // Without a context from the caller imageGc is used; if that is missing too, the image is just
    // released.
    GC g = gc ? static_cast<GC>(gc) : imageGc;
    if (g) XPutImage(disp, drawable, g, image, 0, 0, x, y, unsigned(width), unsigned(height));
    XDestroyImage(image);
}
