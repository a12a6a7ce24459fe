// Layout of a 2-D plot: the frame inside the device's drawing area, the scale from axis
// units to device units, the side check for axis objects and, for a hardcopy, how far
// title, axis texts, extra axes and legend reach beyond the frame.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/numeric.h"
#include "plot/plot.h"

using gryvane::float_to_int;

// Turns the current window's margins, axis limits and texts into device coordinates.
// TransformCompute comes first: it lets switch_axis look for axis objects and adjust the margins
// in X_pos, scales those margins to the drawing area, rescales the character sizes for a hardcopy
// and stores the axis units per device unit. The pin functions then map values with that frame and
// those steps. The Posit functions report distances outward from the frame, using the same
// character sizes and the flags ax_l and ax_b, so they need a finished layout of the same window.
// Window and flags are shared through GRWIN, windownum and the globals here.
float X_pos[5] = {512.0f, 70.0f, 15.0f, 70.0f, 70.0f};
int ax_r = 0, ax_t = 0, ax_l = 0, ax_b = 0;
int HARDCOPY = 0;
float magnify = 1.0f;
int IDLDIST = 20;
float idl_dist = 400.0f;

// A zero or negative size counts as 1, so such a text keeps its normal measure instead of
// shrinking to nothing.
float size_factor(float factor) { return factor <= 0.0f ? 1.0f : factor; }

namespace {

int to_int(double v) { return float_to_int<int>(v); }

// True for null, empty and all-space texts, which lets callers use it as the null check before
// filtered.
bool blank(const char *text) { return blk_chain(text) == 0; }

// Filtered text of a title and its number of line breaks.
std::string filtered(const char *text, int *newlines) {
    // The text must not be null here; the callers test it with blank first.
    size_t n = std::strlen(text);
    // Zero-filled because filtlen writes nothing for an empty text. The size exceeds the one and a
    // half times the length that the markup codes can need.
    std::vector<char> out(2 * n + 512, '\0');
    filtlen(text, out.data());
    std::string s(out.data());
    if (newlines) *newlines = int(std::count(s.begin(), s.end(), '\n'));
    return s;
}

// Each Posit function that calls this starts from zero, so a side that nothing reaches beyond
// reports 0.
void zero4(int *a, int *b, int *c, int *d) { *a = *b = *c = *d = 0; }

}  // namespace

// Values outside the limits land on the frame edge. Inside, the distance from the low limit is
// divided by the axis units per device unit, with 0.5 added before the conversion for rounding:
// low limit 0, step 0.5 and x 10 give left + to_int(20.5).
int layout_pin_x(const PlotLayout *L, float x) {
    if (x < L->axXLow) return L->left;
    if (x > L->axXHigh) return L->right;
    return L->left + to_int((x - L->axXLow) / L->xStep + 0.5);
}

// Device rows grow downward, so the low limit sits on the bottom edge and the offset is subtracted
// from it.
int layout_pin_y(const PlotLayout *L, float y) {
    if (y < L->axYLow) return L->bottom;
    if (y > L->axYHigh) return L->top;
    return L->bottom - to_int((y - L->axYLow) / L->yStep + 0.5);
}

int check_axis(int side) {
    for (const GraphicObject &o : GRWIN->objects) {
        if (o.type != 5 && o.type != 15 && o.type != 25) continue;
        // For axis objects, size is an index into patches, so it is checked against the table's
        // length before it is used.
        if (o.owner != windownum || o.size >= PLOT_AXIS_PATCHES) continue;
        if (GRWIN->patches[o.size].kind == side) return 1;
    }
    return 0;
}

// Sides are numbered 0 right, 1 top, 3 left and 4 bottom. An axis object on the right or top
// widens that margin. X_pos[2] and X_pos[3] are overwritten on each call, so values put there
// beforehand do not last.
int switch_axis() {
    ax_r = check_axis(0);
    ax_t = check_axis(1);
    ax_l = check_axis(3);
    ax_b = check_axis(4);
    X_pos[2] = ax_r ? 50.0f : 10.0f;
    X_pos[3] = ax_t ? 90.0f : 60.0f;
    return ax_b;
}

namespace {

// The frame's left edge moved right to hold the Y labels and title, when the frame keeps
// some width.
void make_y_label_room(PlotLayout *L) {
    const int room = y_axis_room(L);
    // The edge only moves right. With left 70 and right 502, a room of 120 moves it to 120, while
    // 432 or more is ignored.
    if (room > L->left && room < L->right - L->left) L->left = room;
}

}  // namespace

// Returns 1 with the steps filled in, or 0 when the frame has no area, in which case the steps are
// left as they were. A hardcopy scales the character sizes inside L->dev in place, so each call
// must start from unscaled sizes.
int TransformCompute(PlotLayout *L, int hardcopy) {
    HARDCOPY = hardcopy;
    switch_axis();
    const float R = X_pos[0];
    OutputDevice &d = L->dev;
    // Margins are shares of X_pos[0]. With a width of 1024 and a margin of 70 out of 512, the left
    // edge is at 140.
    L->left = to_int(X_pos[1] * float(d.areaWidth) / R);
    L->top = to_int(float(d.areaHeight) * X_pos[3] / R);
    L->right = to_int(float(d.areaWidth) * (R - X_pos[2]) / R);
    L->bottom = to_int(float(d.areaHeight) * (R - X_pos[4]) / R);
    float contour = GRWIN->contourTextSize;
    // On the screen the frame moves right when long Y labels and the upright title would
    // not fit left of it (a hardcopy sizes its page from them instead).
    if (!hardcopy && !is_3d(int(GRWIN - GRAPH))) make_y_label_room(L);
    if (hardcopy) {
        // Removing the two margins from 8976 makes the scale depend on the drawing area and not on
        // the margins: a width of 4488 gives about 0.5. It is taken before the frame moves for Y
        // labels, so long labels do not shrink the text.
        float divisor = 8976.0f - 8976.0f * X_pos[1] / R - 8976.0f * X_pos[2] / R;
        float S = float(L->right - L->left) / divisor;
        for (int32_t *f : {&d.borderPad, &d.axisCharWidth, &d.titleCharWidth, &d.axisCharHeight,
                           &d.titleCharHeight})
            *f = to_int(S * float(*f));
        IDLDIST = 100;
        idl_dist = contour * 2320.0f;
    } else {
        IDLDIST = 20;
        idl_dist = contour * 400.0f;
    }
    my_magnify_x = my_magnify_y = 1.0f;
    // On the page too, with the labels' printed width, once the page's sizes are in
    // force: the title would otherwise leave the paper or be pulled back over the labels.
    if (hardcopy && !is_3d(int(GRWIN - GRAPH))) make_y_label_room(L);
    // This test also keeps the two divisions below from having a zero divisor.
    if (L->left >= L->right || L->top >= L->bottom) {
        do_error("Drawing area is too small\n");
        return 0;
    }
    double dx = double(L->axXHigh) - double(L->axXLow);
    test_flt(&dx);
    L->xStep = float(dx / double(L->right - L->left));
    double dy = double(L->axYHigh) - double(L->axYLow);
    test_flt(&dy);
    L->yStep = float(dy / double(L->bottom - L->top));
    compute_xysurface(windownum, L, HARDCOPY);
    return 1;
}

// Only top and half are set: two character heights per title line, and half the text width for
// centring. Ten characters of width 12 at size 1 give a half of 60.
void PositTitle(const PlotLayout *L, int *left, int *bottom, int *right, int *top, int *half) {
    zero4(left, bottom, right, top);
    *half = 0;
    if (blank(GRWIN->title)) return;
    magnify = size_factor(GRWIN->textSize[0]);
    int n = 0;
    std::string t = filtered(GRWIN->title, &n);
    *top = to_int(float(n + 1) * float(L->dev.titleCharHeight) * 2.0f * magnify);
    *half = to_int(double(t.size()) * L->dev.titleCharWidth * magnify * 0.5);
}

// Measures the frame's own left and bottom axes. A side that has an axis object stays 0 here,
// since PositAnnotations measures those.
void PositAxis(const PlotLayout *L, int *left, int *bottom, int *right, int *top) {
    zero4(left, bottom, right, top);
    const OutputDevice &d = L->dev;
    const AxisRecord &X = GRWIN->axis[0], &Y = GRWIN->axis[1];
    if (!ax_l) {
        float a = 0.0f;
        if (Y.noLabel == 0 && Y.tickStep != 0.0f) {
            magnify = size_factor(GRWIN->textSize[5]);
            // Tick labels are allowed five character widths. The upright title then adds its
            // height per line: widths of 10 and a title height of 20 give 70.
            a = magnify * 5.0f * float(d.axisCharWidth);
        }
        if (!blank(GRWIN->yUnits)) {
            int n = 0;
            filtered(GRWIN->yUnits, &n);
            magnify = size_factor(GRWIN->textSize[2]);
            a += float(n + 1) * float(d.titleCharHeight) * magnify;
        }
        *left = to_int(a);
    }
    if (!ax_b) {
        magnify = size_factor(GRWIN->textSize[4]);
        float b = float(d.axisCharHeight) * magnify;
        // One character height is reserved even without labels, and labels add a second.
        if (X.noLabel == 0 && X.tickStep != 0.0f) b += magnify * float(d.axisCharHeight);
        if (!blank(GRWIN->xUnits)) {
            int n = 0;
            filtered(GRWIN->xUnits, &n);
            magnify = size_factor(GRWIN->textSize[1]);
            b += float(n + 1) * float(d.titleCharHeight) * magnify;
        }
        *bottom = to_int(b);
    }
}

void PositExtraAxis(const PlotLayout *L, AxisPatch patch, const char *text, int *left,
                    int *bottom, int *right, int *top) {
    const OutputDevice &d = L->dev;
    int s = patch.kind;
    float lf = patch.tickFactor, tf = patch.titleFactor;
    // Top and bottom axes start with two character heights, to which labels add one at the top and
    // two at the bottom. For left and right axes the labels set the distance to five character
    // widths instead.
    float m = (s == 1 || s == 4) ? lf * 2.0f * float(d.axisCharHeight) : 0.0f;
    if (patch.noLabel == 0 && patch.tickStep != 0.0f) {
        if (s == 1) m += lf * float(d.axisCharHeight);
        else if (s == 4) m += lf * 2.0f * float(d.axisCharHeight);
        else if (s == 0 || s == 3) m = lf * 5.0f * float(d.axisCharWidth) * my_magnify_x;
    }
    if (!text || blank(text)) return;
    int n = 0;
    filtered(text, &n);
    m += tf * float(n + 1) * float(d.titleCharHeight);
    int v = to_int(m);
    switch (s) {
    case 3: *left = v; break;
    case 4: *bottom = v; break;
    case 0: *right = v; break;
    case 1: *top = v; break;
    default: break;
    }
}

void PositAnnotations(const PlotLayout *L, int *left, int *bottom, int *right, int *top) {
    zero4(left, bottom, right, top);
    for (const GraphicObject &o : GRWIN->objects) {
        // Accepts types below 100 that end in 5, a wider set than the three types check_axis looks
        // for.
        if (o.owner != windownum || o.type >= 100 || o.type % 10 != 5) continue;
        if (o.size >= PLOT_AXIS_PATCHES) continue;
        const AxisPatch &p = GRWIN->patches[o.size];
        if (p.kind == 2 || p.kind == PLOT_FREE) continue;
        PositExtraAxis(L, p, o.text, left, bottom, right, top);
    }
}

// Widest legend text of a curve, in device units.
static int legend_text_width(const PlotLayout *L, int slot) {
    float widest = 0.0f;
    for (const GraphicObject &o : GRWIN->objects) {
        if (o.type <= 100 || o.type == PLOT_FREE || o.owner != windownum) continue;
        // For these objects x1 holds the number of the curve slot the text belongs to, and y2 its
        // size factor.
        if (float_to_int<int>(o.x1) != slot || blank(o.text)) continue;
        float w = float(blk_chain(o.text)) * float(L->dev.axisCharWidth) * size_factor(o.y2);
        widest = std::max(widest, w);
    }
    return to_int(widest);
}

// Legend positions are fractions of the frame. With a frame from 100 to 500, an x of 0.8 and a
// width of 0.1, the sample ends at 460; a text 120 wide then reaches 580, which is 80 beyond the
// right edge.
void PositLegend(const PlotLayout *L, int *left, int *bottom, int *right, int *top) {
    zero4(left, bottom, right, top);
    const PlotLegend &g = GRWIN->legend;
    float W = float(L->right - L->left), H = float(L->bottom - L->top);
    int k = 0;
    for (int i = 0; i < PLOT_CURVES; ++i) {
        if (!is_a_curve(i, windownum) || !NotMaskLegend(i)) continue;
        // Counted only for curves that are shown in the legend, so a masked curve leaves no gap
        // between the entries.
        ++k;
        int el = to_int(g.x * W + float(L->left));
        int er = to_int((g.x + g.width) * W + float(L->left)) + legend_text_width(L, i);
        int ey = to_int((float(k) * g.step + g.y) * H + float(L->top));
        if (el < L->left) *left = std::max(*left, L->left - el);
        if (er > L->right) *right = std::max(*right, er - L->right);
        if (ey < L->top) *top = std::max(*top, L->top - ey);
        if (ey > L->bottom) *bottom = std::max(*bottom, ey - L->bottom);
    }
}
