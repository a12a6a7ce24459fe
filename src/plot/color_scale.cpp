// Colour-scale bar and labelled colour-scale box of the plot windows, and the colour
// table and stretch of their image maps.
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/display_logic.h"
#include "app/numeric.h"
#include "plot/plot.h"
#include "plot/xplot.h"

using gryvane::float_to_int;

namespace {

// Keeps and draws two colour scales per plot window: a continuous bar in scale[0] and a box of
// separate classes in scale[1]. The setters only store corners and colour limits and, unless
// silent, ask for a redraw. The Draw functions later work on the current window GRWIN, where
// place() turns the corners into pixels and color_scale_range ties colours to data values for the
// class colours and the bar labels. Equal x1 and x2 mean that a scale is absent. The window's
// colour table and stretch are set here too.
bool valid(int n) { return n >= 0 && n < PLOT_WINDOWS; }

// Neither accessor checks the number, so valid(n) has to come first.
ColorScaleBar &bar_of(int n) { return GRAPH[n].scale[0]; }
ColorScaleBar &box_of(int n) { return GRAPH[n].scale[1]; }

bool box_exists(const ColorScaleBar &b) { return b.on && b.count > 0 && b.x1 != b.x2; }

void clear_window(int n) { XCLeararea(Window(xplot_windows[n])); }

void set_scale(ColorScaleBar &b, float x1, float y1, float x2, float y2, int first, int last,
               int fraction) {
    b.x1 = x1;
    b.y1 = y1;
    b.x2 = x2;
    b.y2 = y2;
    b.firstColor = first;
    b.lastColor = last;
    // 10 marks corners given as fractions of the plot area, 1 corners in data coordinates. place()
    // rewrites the latter.
    b.mode = fraction ? 10 : 1;
}

// Pixel rectangle of a scale; a scale given in data coordinates is pinned to plot-area
// fractions at its first drawing.
struct Rect {
    int x1, y1, x2, y2, w, h;
};

Rect place(const PlotLayout *L, ColorScaleBar &b) {
    const PlotWindowRecord &r = *GRWIN;
    float aw = float(L->right - L->left), ah = float(L->bottom - L->top);
    // Runs once per setting, since mode becomes 10 at the end. From then on the scale keeps its
    // place in the plot area when the axis limits change.
    if (b.mode < 10) {
        float u[2], v[2];
        float cx[2] = {b.x1, b.x2}, cy[2] = {b.y1, b.y2};
        int px[2], py[2];
        for (int k = 0; k < 2; ++k) {
            xplot_convert_1(0, r.axis[0].type, cx[k], cy[k], &u[k], const_cast<char *>(r.axis[0].formula));
            xplot_convert_1(1, r.axis[1].type, cx[k], cy[k], &v[k], const_cast<char *>(r.axis[1].formula));
            px[k] = float_to_int<int>((u[k] - L->axXLow) / L->xStep + 0.5) + L->left;
            // Pixel rows grow downwards, so y is counted up from the bottom edge.
            py[k] = L->bottom - float_to_int<int>((v[k] - L->axYLow) / L->yStep + 0.5);
        }
        // Sorting the corners makes x1, y1 the top left one, whichever way round they were given.
        // The stored y fractions therefore run from the top.
        int l = std::min(px[0], px[1]), t = std::min(py[0], py[1]);
        int rr = std::max(px[0], px[1]), bb = std::max(py[0], py[1]);
        b.x1 = aw != 0 ? float(l - L->left) / aw : 0.0f;
        b.y1 = ah != 0 ? float(t - L->top) / ah : 0.0f;
        b.x2 = aw != 0 ? float(rr - L->left) / aw : 0.0f;
        b.y2 = ah != 0 ? float(bb - L->top) / ah : 0.0f;
        b.mode = 10;
    }
    Rect p;
    // A pixel stored as a fraction comes back as the same pixel, not one short of it.
    auto pixel = [](int origin, float size, float f) { return float_to_int<int>(origin + double(size) * f + 1e-3); };
    p.x1 = pixel(L->left, aw, b.x1);
    p.y1 = pixel(L->top, ah, b.y1);
    p.x2 = pixel(L->left, aw, b.x2);
    p.y2 = pixel(L->top, ah, b.y2);
    // Fractions set directly may be in reverse order, hence the absolute values.
    p.w = std::abs(p.x2 - p.x1);
    p.h = std::abs(p.y2 - p.y1);
    return p;
}

// The device's image operation with the window's map colours: 8-bit indices on the
// screen, 16-bit on a hardcopy device.
void put_picture(PlotLayout *L, unsigned long drawable, int x, int y, int pw, int ph, int dw,
                 int dh, const std::vector<uint16_t> &values) {
    // pw and ph are the size of the picture in memory, dw and dh the size it takes on the device.
    // Both callers compute a smaller picture for hardcopy and let the device enlarge it.
    if (!L->dev.imageOp || pw <= 0 || ph <= 0) return;
    const ImageMapState &m = GRWIN->map;
    if (HARDCOPY) {
        L->dev.imageOp(L->dev.userState, x, y, pw, ph, dw, dh, values.data(), m.red, m.green,
                       m.blue, drawable, imageGc, PLOT_MISSING, 2);
        return;
    }
    // Narrowing to bytes loses nothing, because the callers fill the picture through index_of,
    // which stays within 0 to 255.
    std::vector<unsigned char> bytes(values.size());
    for (size_t k = 0; k < values.size(); ++k) bytes[k] = (unsigned char)values[k];
    L->dev.imageOp(L->dev.userState, x, y, pw, ph, dw, dh, bytes.data(), m.red, m.green, m.blue,
                   drawable, imageGc, PLOT_MISSING, 1);
}

uint16_t index_of(double v) {
    int k = float_to_int<int>(v);
    return uint16_t(std::clamp(k, 0, 255));
}

// Label text: its own text, or the value printed through the scale's format.
std::string label_text(const ColorScaleBar &b, int j) {
    // An empty string counts as no text, and the number is printed instead.
    const char *own = b.texts ? b.texts[j] : nullptr;
    std::string t;
    if (own && own[0]) {
        t = own;
    } else {
        std::string format;
        // Double quotes around or inside the stored format are removed before it is used.
        for (const char *p = b.format; p && *p; ++p)
            if (*p != '"') format += *p;
        // Class values come first, then positions, then 0 when the scale has neither.
        float v = b.values ? b.values[j] : (b.positions ? b.positions[j] : 0.0f);
        char buf[128];
        format_label_value(buf, sizeof buf, format.c_str(), v, "%.1f");
        t = buf;
    }
    // The cut to 63 characters comes before filtlen, whose result may be longer; the buffer allows
    // for twice the length and 512 more.
    if (t.size() > 63) t.resize(63);
    std::vector<char> out(t.size() * 2 + 512, '\0');
    filtlen(t.c_str(), out.data());
    return out.data();
}

// Holds references for the length of one drawing call, so that ticks and texts share the scale's
// label colour and size. Frames use a fixed colour and a heavier line.
struct LabelPen {
    PlotLayout *L;
    const ColorScaleBar &b;
    float size;
    void text(int x, int y, const std::string &t, int just) const {
        L->dev.textOp(L->dev.userState, x, y, t.c_str(), just, 4, 0.0, size * my_magnify_x,
                      size * my_magnify_y, b.labelColor);
    }
    void tick(int x1, int y1, int x2, int y2) const {
        DeviceSegment s = {x1, y1, x2, y2};
        L->dev.segOp(L->dev.userState, 1, &s, 1, 2, 0, b.labelColor, GRWIN->miter);
    }
    void frame(const DeviceSegment *s, int count) const {
        L->dev.segOp(L->dev.userState, count, s, 3, 2, 0, 16, GRWIN->miter);
    }
};

void outline(const LabelPen &pen, int x1, int y1, int x2, int y2) {
    DeviceSegment s[4] = {{x1, y1, x1, y2}, {x1, y2, x2, y2}, {x2, y2, x2, y1}, {x2, y1, x1, y1}};
    pen.frame(s, 4);
}

}  // namespace

void color_scale_range(int n, float *lower, float *upper) {
    *lower = 0.0f;
    *upper = 256.0f;
    if (!valid(n)) return;
    const ImageMapState &m = GRAPH[n].map;
    const ComputedSurface &s = RealComputedSurface[n];
    // The first source whose two ends differ wins: the stretch set by the user, then the range of
    // the computed surface, then two words of the map record. If none does, 0 to 256 remains.
    // Upper may be below lower.
    if (m.stretchLow != m.stretchHigh) {
        *lower = m.stretchLow;
        *upper = m.stretchHigh;
    } else if (s.valueMin != s.valueMax) {
        *lower = s.valueMin;
        *upper = s.valueMax;
    } else if (m.tenWords[8] != m.tenWords[9]) {
        *lower = m.tenWords[8];
        *upper = m.tenWords[9];
    }
}

// Removes both scales, but only marks the window for redraw and does not clear it. Labels and
// positions stay in the record.
void clear_rainbow(int n) {
    if (!valid(n)) return;
    for (ColorScaleBar &b : GRAPH[n].scale) {
        b.on = 0;
        b.x1 = b.y1 = b.x2 = b.y2 = 0.0f;
        b.mode = 0;
    }
    xplot_mark_redraw(n);
}

// Also answers 1 for the plain bar, which counts by its corners alone. The box needs its on flag
// and at least one class as well.
int is_rainbow_box(int n) {
    if (!valid(n)) return 0;
    if (bar_of(n).x1 != bar_of(n).x2) return 1;
    return box_exists(box_of(n)) ? 1 : 0;
}

// Stores the bar without marking the window, so it shows up only when something else causes a
// redraw.
void xplot_rainbow_silent(int n, float x1, float y1, float x2, float y2, int first, int last,
                          int fraction) {
    if (valid(n)) set_scale(bar_of(n), x1, y1, x2, y2, first, last, fraction);
}

void xplot_rainbow(int n, float x1, float y1, float x2, float y2, int first, int last, int fraction) {
    if (!valid(n)) return;
    xplot_rainbow_silent(n, x1, y1, x2, y2, first, last, fraction);
    xplot_mark_redraw(n);
    // A window with nothing to draw is marked but not cleared.
    if (!nothing_to_draw(n)) clear_window(n);
}

void xplot_rainbow_silent_box(int n, float x1, float y1, float x2, float y2, int first, int last,
                              int fraction) {
    if (valid(n)) set_scale(box_of(n), x1, y1, x2, y2, first, last, fraction);
}

void xplot_rainbow_box(int n, float x1, float y1, float x2, float y2, int first, int last,
                       int fraction) {
    if (!valid(n)) return;
    xplot_rainbow_silent_box(n, x1, y1, x2, y2, first, last, fraction);
    xplot_mark_redraw(n);
    if (!nothing_to_draw(n)) clear_window(n);
}

static void drag_scale(int n, ColorScaleBar &b) {
    // Comes first so that a window without data has axes before the user marks the box. In a
    // window that has something to draw it does nothing.
    xplot_init_empty_window(n);
    float x1 = b.x1, y1 = b.y1, x2 = b.x2, y2 = b.y2;
    xplot_set_box(n, &x1, &y1, &x2, &y2, 0);
    // The corners are stored as fractions, so place() will not convert them again.
    set_scale(b, x1, y1, x2, y2, 0, 255, 1);
    xplot_mark_redraw(n);
    clear_window(n);
}

void xplot_drawrainbow(int n) {
    if (valid(n)) drag_scale(n, bar_of(n));
}

void xplot_drawrainbowbox(int n) {
    if (valid(n)) drag_scale(n, box_of(n));
}

static void clear_scale(int n, ColorScaleBar &b) {
    if (!valid(n) || nothing_to_draw(n)) return;
    // Labels are switched off even when there are no corners to remove; in that case the window is
    // not redrawn.
    b.on = 0;
    if (b.x1 == b.x2) return;
    b.x1 = b.y1 = b.x2 = b.y2 = 0.0f;
    b.mode = 0;
    xplot_mark_redraw(n);
    clear_window(n);
}

void xplot_clear_rainbow(int n) {
    if (valid(n)) clear_scale(n, bar_of(n));
}

void xplot_clear_rainbow_box(int n) {
    if (valid(n)) clear_scale(n, box_of(n));
}

void xplot_unsetcolor_scale_label(int n) {
    if (!valid(n) || nothing_to_draw(n)) return;
    // Only the labels go, since DrawRainbow does not look at this flag and the coloured bar stays.
    bar_of(n).on = 0;
    xplot_redrawindow(n);
}

void xplot_unsetcolor_scale_labelbox(int n) {
    if (!valid(n) || nothing_to_draw(n)) return;
    // Here the flag hides the box itself as well as its labels, because box_exists tests it.
    box_of(n).on = 0;
    xplot_redrawindow(n);
}

void xplot_unsetcolorallcolor_scale(int n) {
    if (!valid(n) || nothing_to_draw(n)) return;
    bar_of(n).on = box_of(n).on = 0;
    // xplot_clear_rainbow marks and clears the window itself, so the other branch is needed only
    // when there is no bar. The box keeps its corners but is hidden by its flag.
    if (bar_of(n).x1 != bar_of(n).x2) {
        xplot_clear_rainbow(n);
    } else {
        xplot_mark_redraw(n);
        clear_window(n);
    }
}

// Sets up an annotation window with both axes running from 0 to 1. Without force it leaves a
// window alone that already has something to draw; with force it replaces the limits, titles and
// units there too.
static void xplot_init_empty_windowdoit(int n, int force) {
    if (!valid(n) || (!nothing_to_draw(n) && !force)) return;
    PlotWindowRecord &r = GRAPH[n];
    xplot_limit(n, 0.0, 1.0, 0.0, 1.0);
    Bound_box[0] = Bound_box[1] = 0.0f;
    Bound_box[2] = Bound_box[3] = 1.0f;
    for (AxisRecord &a : r.axis) a.noLabel = 0;
    for (int k = 0; k < 2; ++k) {
        r.axis[k].gridStyle = 12;
        r.axis[k].type = 0;
        r.axis[k].tickStep = 0.0f;
    }
    r.frame = 0;
    r.pad = 0;
    xplot_title(n, "@Annotation window");
    xplot_xunits(n, "");
    xplot_yunits(n, "");
    // With no stretch set, color_scale_range then yields 0 to 256 for this window.
    RealComputedSurface[n].valueMin = 0.0f;
    RealComputedSurface[n].valueMax = 256.0f;
    xplot_redrawindow(n);
}

void xplot_init_empty_window(int n) { xplot_init_empty_windowdoit(n, 0); }
void xplot_init_empty_window_force(int n) { xplot_init_empty_windowdoit(n, 1); }

// Only stores the values and asks for no redraw. Equal low and high mean no stretch to
// color_scale_range.
void set_mapping_strech(int n, float low, float high, int first, int last) {
    if (!valid(n)) return;
    ImageMapState &m = GRAPH[n].map;
    m.stretchLow = low;
    m.stretchHigh = high;
    m.stretchFirst = first;
    m.stretchLast = last;
}

void set_mapping_color(int n, const uint16_t *red, const uint16_t *green, const uint16_t *blue,
                       int kind) {
    if (!valid(n) || !red || !green || !blue) return;
    ImageMapState &m = GRAPH[n].map;
    // The sizes are those of the record's own tables, so each input must be at least as long.
    std::memcpy(m.red, red, sizeof m.red);
    std::memcpy(m.green, green, sizeof m.green);
    std::memcpy(m.blue, blue, sizeof m.blue);
    // Any other kind stores the table without fitting it to the colour cells. Kind 0 fills the
    // window's pixels, 1 the shared pixel map and 2 both.
    if (kind < 0 || kind > 2) return;
    int count = COLORMAP.cellsInUse;
    if (count < 1 || count > 256) return;  // no colour cells to fit into
    int fitted[256];
    ColorCheckUsersFreeze(count, COLORMAP.cellList, fitted, m.red, m.green, m.blue);
    if (kind == 0 || kind == 2)
        for (int k = 0; k < 256; ++k) m.pixel[k] = fitted[k];
    if (kind == 1 || kind == 2) std::memcpy(COLORMAP.pixelMap, fitted, sizeof fitted);
}

// ---- Drawing ----

void DrawRainbow(PlotLayout *L, unsigned long drawable) {
    ColorScaleBar &b = GRWIN->scale[0];
    if (b.x1 == b.x2) return;
    Rect p = place(L, b);
    if (p.w < 4 || p.h < 4) return;
    // Rounded down to a multiple of 4, so 103 pixels become 100. DrawRainbowLabels ends its ticks
    // at a width rounded in the same way.
    int w = p.w / 4 * 4, h = p.h;
    int c0 = b.firstColor < 0 ? 0 : b.firstColor;
    int n = b.lastColor - c0;
    // Fewer than 2 colours are taken as unset, and the full range is used.
    if (n < 2) n = 256;
    bool vertical = w < h;
    // On hardcopy the picture is computed at a tenth of the size and stretched to w by h by the
    // device.
    int pw = HARDCOPY ? w / 10 : w, ph = HARDCOPY ? h / 10 : h;
    if (pw <= 0 || ph <= 0) return;
    std::vector<uint16_t> pic(size_t(pw) * size_t(ph));
    for (int i = 0; i < ph; ++i)
        for (int j = 0; j < pw; ++j) {
            // The top row gets the highest colour. With 255 rows, n = 255 and c0 = 0, row 0 gives
            // 254 and row 254 gives 0. A horizontal bar starts with c0 on the left.
            double v = vertical ? c0 + (n - 1) - std::trunc(float(n) / float(ph) * float(i))
                                : std::trunc(float(n) / float(pw) * float(j) + float(c0));
            pic[size_t(i) * pw + j] = index_of(v);
        }
    put_picture(L, drawable, p.x1, p.y1, pw, ph, w, h, pic);
}

void DrawRainbowBox(PlotLayout *L, unsigned long drawable) {
    ColorScaleBar &b = GRWIN->scale[1];
    if (!box_exists(b) || !b.positions) return;
    Rect p = place(L, b);
    if (p.w < 4 || p.h < 4) return;
    int k = b.count;
    int w = p.w / 4 * 4, h = p.h;
    int c0 = b.firstColor < 0 ? 0 : b.firstColor;
    int c1 = b.lastColor > 255 ? 255 : b.lastColor;
    int m = c1 - c0;
    if (m < 2) m = 255 - c0;
    float lower, upper;
    color_scale_range(windownum, &lower, &upper);
    double scale = upper != lower ? double(m) / (double(upper) - lower) : 0.0;
    auto colour = [&](int cls) {
        // Positions beyond the range take the colour of the nearer end. min and max are needed
        // because lower may exceed upper.
        double v = std::clamp(double(b.positions[cls]), double(std::min(lower, upper)),
                              double(std::max(lower, upper)));
        // For a range of 0 to 256 and colours 0 to 255, scale is 255 / 256, so position 128 gives
        // 127.5 + 0.5 and index 128.
        return index_of(std::trunc(scale * (v - lower) + 0.5 + c0));
    };
    bool vertical = w < h;
    int pw = w, ph = h;
    if (HARDCOPY) {
        pw /= 10;
        ph /= 10;
    }
    // Every class gets the same number of rows or columns: 103 rows and 5 classes leave 100, or 20
    // each. Fewer rows than classes give 0, and the test below returns before the loop can divide
    // by it.
    if (vertical) ph = ph / k * k;
    else pw = pw / k * k;
    if (pw <= 0 || ph <= 0) return;
    std::vector<uint16_t> pic(size_t(pw) * size_t(ph));
    for (int i = 0; i < ph; ++i)
        for (int j = 0; j < pw; ++j)
            pic[size_t(i) * pw + j] = vertical ? colour(k - 1 - i / (ph / k)) : colour(j / (pw / k));
    // Scales up the rounded size, so that the classes keep equal shares on paper.
    int dw = HARDCOPY ? pw * 10 : pw, dh = HARDCOPY ? ph * 10 : ph;
    put_picture(L, drawable, p.x1, p.y1, pw, ph, dw, dh, pic);
}

void DrawRainbowLabels(PlotLayout *L) {
    ColorScaleBar &b = GRWIN->scale[0];
    if (b.count <= 0 || !b.on || b.x1 == b.x2 || !b.texts || !b.positions) return;
    Rect p = place(L, b);
    if (p.h < 4) return;
    int w = p.w, h = p.h;
    if (HARDCOPY) {
        w = w / 10 * 10;
        h = h / 10 * 10;
    }
    int w4 = w / 4 * 4;
    int c0 = b.firstColor < 0 ? 0 : b.firstColor;
    int c1 = b.lastColor - c0 < 2 ? 256 : b.lastColor;
    float lower, upper;
    color_scale_range(windownum, &lower, &upper);
    double range = double(upper) - lower;
    // Data values at the two ends of the bar. For a range of 10 to 20 and colours 64 to 192 they
    // are 12.5 and 17.5.
    double vmin = lower + c0 * range / 256, vmax = lower + c1 * range / 256;
    magnify = b.size;
    LabelPen pen{L, b, b.size};
    if (h < w) {
        int y = float_to_int<int>(b.side ? p.y1 - 0.1 * b.size * h : p.y1 + h + 0.1 * b.size * h);
        for (int j = 0; j < b.count && vmax != vmin; ++j) {
            double q = (b.positions[j] - vmin) / ((vmax - vmin) / w);
            // The spare hundredth keeps a label at the far end that rounding has pushed past it.
            // Written as a negation, the test also drops a NaN.
            if (!(q >= 0 && q < 1.01 * w)) continue;
            int x = float_to_int<int>(q + p.x1);
            pen.text(x, y, label_text(b, j), b.side ? 7 : 3);
            if (!b.noFrame) pen.tick(x, p.y1, x, p.y1 + h);
        }
    } else {
        int x = float_to_int<int>(b.side ? p.x1 - 0.1 * b.size * w : p.x1 + w + 0.1 * b.size * w);
        for (int j = 0; j < b.count && vmax != vmin; ++j) {
            double q = (b.positions[j] - vmin) / ((vmax - vmin) / h);
            if (!(q >= 0 && q < 1.01 * h)) continue;
            // Measured up from the lower edge, to match the bar with its highest colour on top.
            int y = float_to_int<int>(p.y2 - q);
            pen.text(x, y, label_text(b, j), b.side ? 5 : 1);
            if (!b.noFrame) pen.tick(p.x1, y, p.x1 + w4, y);
        }
    }
    if (!b.noFrame) outline(pen, p.x1, p.y1, p.x1 + w, p.y1 + h);
}

void DrawRainbowBoxLabels(PlotLayout *L) {
    ColorScaleBar &b = GRWIN->scale[1];
    if (!box_exists(b) || !b.texts) return;
    Rect p = place(L, b);
    int k = b.count;
    // Repeats the rounding of DrawRainbowBox so that frames and texts line up with the coloured
    // cells. A hardcopy height of 1234 with 5 classes goes to 123, 120 and back to 1200. A change
    // in one function has to be made in the other.
    int w = p.w / 4 * 4, h = p.h;
    bool vertical = h > w;
    if (HARDCOPY) {
        w /= 10;
        h /= 10;
        if (vertical) h = h / k * k;
        else w = w / k * k;
        w *= 10;
        h *= 10;
    } else if (vertical) {
        h = h / k * k;
    } else {
        w = w / k * k;
    }
    float size = b.size <= 0.0f ? 1.0f : b.size;
    magnify = size;
    LabelPen pen{L, b, size};
    if (!b.noFrame)
        for (int j = 0; j < k; ++j) {
            if (vertical) outline(pen, p.x1, p.y1 + j * h / k, p.x1 + w, p.y1 + (j + 1) * h / k);
            else outline(pen, p.x1 + j * w / k, p.y1, p.x1 + (j + 1) * w / k, p.y1 + h);
        }
    for (int j = 0; j < k; ++j) {
        if (!vertical) {
            int x = p.x1 + j * (w / k) + (w / k) / 2;
            int y = float_to_int<int>(b.side ? p.y1 - 0.1 * size * h : p.y1 + h + 0.1 * size * h);
            pen.text(x, y, label_text(b, j), b.side ? 7 : 3);
        } else {
            int x = float_to_int<int>(b.side ? p.x1 - 0.1 * size * w : p.x1 + w + 0.1 * size * w);
            // Class 0 is at the bottom, as in the picture. With 4 classes in 100 pixels its text
            // is at 3 * 25 + 12 = 87 below the top.
            int y = p.y1 + (k - 1 - j) * (h / k) + (h / k) / 2;
            pen.text(x, y, label_text(b, j), b.side ? 5 : 1);
        }
    }
}
