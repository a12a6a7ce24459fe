// Title, graphic objects and contour labels drawn over the curves and axes: objects in
// data coordinates are placed through the axes, once-converted ones are fixed in frame
// fractions at their first drawing, and contour labels never overlap one another.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "plot/plot.h"

using gryvane::float_to_int;

// Draws a plot window's title, graphic objects and contour labels through the drawing operations
// of the layout's device. The last digit of an object's type picks its shape and the rest its
// coordinates: below 10 they are frame fractions, from 10 to 19 they become fractions at the first
// drawing, and from 20 to 99 they go through the axes each time. Contour labels are set along the
// curves at intervals, and this table holds the places already taken. It exists only while
// DrawContoursLabels runs.
int (*contour_label)[4] = nullptr;

namespace {

int to_int(double v) { return float_to_int<int>(v); }

// `extra` scales the room given to filtlen's output, with 512 bytes on top, so even an empty text
// gets a usable buffer.
std::vector<char> filtered(const char *text, size_t extra) {
    std::vector<char> out(std::strlen(text) * extra + 512, '\0');
    filtlen(text, out.data());
    return out;
}

// For these objects `size` is an index into the window's axis patches, hence the bound.
bool is_axis_object(const GraphicObject &o) {
    return o.type < 100 && o.type % 10 == 5 && o.owner == windownum && o.size < PLOT_AXIS_PATCHES;
}

// Device point of a data point, mapped through the axes without pinning.
void unpinned(const PlotLayout *L, float x, float y, int *px, int *py) {
    // Points outside the frame keep their true position, so a line may run past the edge at its
    // proper slope. With axXLow 0 and xStep 0.5, u = 10 lies 20 pixels from the left edge before
    // the 0.5 is added. Rows grow downwards, so v is subtracted from the bottom.
    const PlotWindowRecord &W = *GRWIN;
    float u, v;
    xplot_convert_1(0, W.axis[0].type, x, y, &u, const_cast<char *>(W.axis[0].formula));
    xplot_convert_1(1, W.axis[1].type, x, y, &v, const_cast<char *>(W.axis[1].formula));
    *px = L->left + to_int((u - L->axXLow) / L->xStep + 0.5);
    *py = L->bottom - to_int((v - L->axYLow) / L->yStep + 0.5);
}

}  // namespace

void DrawTitle(PlotLayout *L) {
    const PlotWindowRecord &W = *GRWIN;
    if (blk_chain(W.title) == 0) return;
    magnify = size_factor(W.textSize[0]);
    std::vector<char> t = filtered(W.title, 1);
    // A title that starts with '@' after filtering is not drawn.
    if (t[0] == '@') return;
    float y = float(L->top);
    if (!ax_t) {
        y = float(L->top) - float(L->dev.titleCharHeight) * magnify;
    } else {
        for (const GraphicObject &o : W.objects) {
            // Each axis of kind 1 lifts the title by three character heights, and by three more if
            // it has a text of its own. With a height of 10 and factors of 1, one titled axis
            // moves the title from row 100 to row 40.
            if (!is_axis_object(o) || W.patches[o.size].kind != 1) continue;
            const AxisPatch &p = W.patches[o.size];
            y -= size_factor(p.tickFactor) * 3.0f * float(L->dev.axisCharHeight);
            if (o.text && blk_chain(o.text) > 0)
                y -= size_factor(p.titleFactor) * 3.0f * float(L->dev.axisCharHeight);
        }
    }
    int yi = to_int(y);
    if (yi < 0) yi = 0;
    L->dev.textOp(L->dev.userState, (L->left + L->right) / 2, yi, t.data(), 7, 1, 0.0,
                  magnify * my_magnify_x, magnify * my_magnify_y, 3);
}

// Gives each point both as frame fractions and as device pixels, whichever form the object stores.
void gra_compute_relative_annotation(int n, const PlotLayout *L, int index, float *fx1,
                                     float *fy1, float *fx2, float *fy2, int *x1, int *y1,
                                     int *x2, int *y2) {
    (void)n;
    const GraphicObject &o = GRWIN->objects[index];
    float W = float(L->right - L->left), H = float(L->bottom - L->top);
    int kind = o.type % 10;
    // Kinds 0 and 3 have a single point. For kind 0, x2 and y2 hold the angle and size of the
    // text, so they are passed through and not converted.
    bool two = kind != 0 && kind != 3;
    *x2 = *y2 = 0;
    // Fractions run from the top left corner: x1 = 0.5 in a frame 400 wide with left at 100 gives
    // pixel 300.
    if (o.type < 10) {
        *fx1 = o.x1;
        *fy1 = o.y1;
        *fx2 = o.x2;
        *fy2 = o.y2;
        *x1 = to_int(o.x1 * W + float(L->left));
        *y1 = to_int(o.y1 * H + float(L->top));
        if (two) {
            *x2 = to_int(o.x2 * W + float(L->left));
            *y2 = to_int(o.y2 * H + float(L->top));
        }
        return;
    }
    unpinned(L, o.x1, o.y1, x1, y1);
    *fx1 = float(*x1 - L->left) / W;
    *fy1 = float(*y1 - L->top) / H;
    if (two) {
        unpinned(L, o.x2, o.y2, x2, y2);
        *fx2 = float(*x2 - L->left) / W;
        *fy2 = float(*y2 - L->top) / H;
    } else {
        *fx2 = o.x2;
        *fy2 = o.y2;
    }
}

void DrawAnnotations_CommOnPixmap(PlotLayout *L, int index, int type) {
    GraphicObject &o = GRWIN->objects[index];
    float f[4];
    int x1, y1, x2, y2;
    gra_compute_relative_annotation(windownum, L, index, &f[0], &f[1], &f[2], &f[3], &x1, &y1,
                                    &x2, &y2);
    int kind = type % 10;
    // The data position is replaced by the fractions just computed and the type drops by 10, for
    // example from 12 to 2. From then on the object stays fixed in the frame when the axes change.
    if (type >= 10 && type < 20) {
        o.x1 = f[0];
        o.y1 = f[1];
        // Only kinds with two points are written back here, so the angle and size of a text
        // survive.
        if (kind == 1 || kind == 2 || kind == 4 || kind == 5) {
            o.x2 = f[2];
            o.y2 = f[3];
        }
        o.type = static_cast<unsigned char>(o.type - 10);
    }
    OutputDevice &d = L->dev;
    int join = GRWIN->miter;
    switch (kind) {
    case 0:
        if (o.text && blk_chain(o.text) > 0) {
            std::vector<char> t = filtered(o.text, 2);
            magnify = size_factor(o.y2);
            d.textOp(d.userState, x1, y1, t.data(), 2, o.size == 1 ? 1 : 0, o.x2,
                     magnify * my_magnify_x, magnify * my_magnify_y, o.color);
        }
        break;
    case 1: {
        DeviceSegment s[4] = {{x1, y1, x1, y2}, {x1, y2, x2, y2}, {x2, y2, x2, y1}, {x2, y1, x1, y1}};
        d.segOp(d.userState, 4, s, o.width, 2, o.lineStyle, o.color, join);
        break;
    }
    case 2: {
        DeviceSegment s = {x1, y1, x2, y2};
        d.segOp(d.userState, 1, &s, o.width, 2, o.lineStyle, o.color, join);
        break;
    }
    case 3:
        d.dotOp(d.userState, x1, y1, 2, o.symbol, o.color, o.size);
        break;
    case 4: {
        DeviceSegment s = {x1, y1, x2, y2};
        d.segOp(d.userState, 1, &s, o.width, 2, o.lineStyle, o.color, join);
        int hx1 = 0, hy1 = 0, hx2 = 0, hy2 = 0;
        // With both ends on one pixel the arrow has no direction, so no head is drawn.
        if (x1 != x2 || y1 != y2) {
            xplot_draw_arrow(d.borderPad, d.borderPad, x1, y1, x2, y2, &hx1, &hy1, &hx2, &hy2);
            DeviceSegment h[2] = {{hx1, hy1, x2, y2}, {hx2, hy2, x2, y2}};
            d.segOp(d.userState, 2, h, o.width, 2, o.lineStyle, o.color, join);
        }
        break;
    }
    case 5:
        if (o.size < PLOT_AXIS_PATCHES)
            DrawExtraAxis(L, &GRWIN->patches[o.size], &o, x1, y1, x2, y2);
        break;
    default: break;
    }
}

// The backing-pixmap route of the screen comes with the X window driver; until then every
// object is drawn straight through the layout's device.
void DrawAnnotations_Comm(PlotLayout *L, int index) {
    DrawAnnotations_CommOnPixmap(L, index, GRWIN->objects[index].type);
}

void DrawAnnotations(PlotLayout *L) {
    for (int k = 0; k < PLOT_OBJECTS; ++k) {
        const GraphicObject &o = GRWIN->objects[k];
        // Types of 100 and above are skipped, as are objects that belong to another window.
        if (o.type < 100 && o.owner == windownum) DrawAnnotations_Comm(L, k);
    }
}

static void draw_last(int n) {
    if (n < 0 || n >= PLOT_WINDOWS) return;
    PlotWindowRecord &W = GRAPH[n];
    // "Last" means the highest used index owned by the window, not the most recent in time. The
    // search ends at that object even if its type is too high to be drawn.
    for (int k = PLOT_OBJECTS - 1; k >= 0; --k) {
        const GraphicObject &o = W.objects[k];
        if (o.type == PLOT_FREE || o.owner != n) continue;
        int saved = windownum;
        PlotWindowRecord *savedRec = GRWIN;
        PlotLayout *L = gra_win_info;
        // The drawing methods read windownum and GRWIN, so both must point at window n during the
        // call and be put back afterwards. The layout is read again because get_windownum is
        // called for the other window.
        if (n != windownum) {
            get_windownum(xplot_windows[n]);
            windownum = n;
            GRWIN = &W;
            L = gra_win_info;
        }
        if (L && o.type < 100) DrawAnnotations_Comm(L, k);
        windownum = saved;
        GRWIN = savedRec;
        return;
    }
}

void drawlastannotation() { draw_last(windownum); }

void drawlastannotation2(int n) {
    if (NODISPLAYFROMNET) return;
    draw_last(n);
}

int xyconvert(const PlotLayout *L, int n, int slot, int point, float *u, float *v, int *x, int *y) {
    const PlotWindowRecord &W = GRAPH[n];
    const CurveData &c = W.curves[slot];
    if (!c.x || !c.y || point < 0 || point >= c.count) return 0;
    float px = c.x[point], py = c.y[point];
    // A point counts as missing only when both its coordinates are PLOT_MISSING.
    if (px == PLOT_MISSING && py == PLOT_MISSING) return 0;
    xplot_convert_1(0, W.axis[0].type, px, py, u, const_cast<char *>(W.axis[0].formula));
    xplot_convert_1(1, W.axis[1].type, px, py, v, const_cast<char *>(W.axis[1].formula));
    *x = layout_pin_x(L, *u);
    *y = layout_pin_y(L, *v);
    return 1;
}

// Treats each label as a circle around its centre, with its scaled diagonal as diameter. Two
// labels of 30 x 40 at scale 1 have diagonals of 50, so centres less than 50 pixels apart are
// refused. An accepted label is recorded at once, so call this only when it will be drawn.
int Check_labposition(int *placed, int x, int y, int width, int height, float sx, float sy) {
    if (!contour_label) return 0;
    int d = to_int(std::sqrt(double(width) * width + double(height) * height));
    float m = std::max(sx, sy);
    for (int i = 0; i < *placed && i < CONTOUR_LABEL_PLACES; ++i) {
        const int *p = contour_label[i];
        int di = to_int(std::sqrt(double(p[2]) * p[2] + double(p[3]) * p[3]));
        double dx = x - p[0], dy = y - p[1];
        double limit = m * (d + di) * 0.5;
        if (dx * dx + dy * dy < limit * limit) return 0;
    }
    // The count stops one short of the table size, so once the table is nearly full each new label
    // overwrites the last place.
    int at = std::min(*placed, CONTOUR_LABEL_PLACES - 1);
    contour_label[at][0] = x;
    contour_label[at][1] = y;
    contour_label[at][2] = width;
    contour_label[at][3] = height;
    if (*placed < CONTOUR_LABEL_PLACES - 1) ++*placed;
    return 1;
}

void DrawAnnotations_contourOnPixmap(PlotLayout *L, int n, int index, int *placed, float D,
                                     const ContourLabel *label) {
    (void)index;
    if (!label || label->state == 0) return;
    PlotWindowRecord &W = GRAPH[n];
    std::vector<char> t = filtered(label->text, 1);
    float w = 0.0f, h = 0.0f, fx, fy;
    if (HARDCOPY) {
        my_PSTextExtents(0, 0, t.data(), &w, &h, 170.0f);
        w = std::trunc(w);
        h = std::trunc(h);
        fx = my_magnify_x;
        fy = my_magnify_y;
    } else {
        my_XTextExtents(0, label->text, &w, &h, 1.0f);
        w += 2.0f;
        h += 2.0f;
        // On screen the magnification is capped at 1, so labels may shrink with the window but do
        // not grow.
        fx = std::min(my_magnify_x, 1.0f);
        fy = std::min(my_magnify_y, 1.0f);
    }
    float sx = fx * W.contourLabelMagnify, sy = fy * W.contourLabelMagnify;
    int g = W.contourLabelBackground;
    // The units digit of the code picks the text style and the tens digit the colour: code 21
    // gives style 5 and colour 16, while a tens digit of 1 takes the curve's own colour.
    int style = g % 10 == 1 ? 5 : 4;
    int tens = (g / 10) % 10;
    int c = label->curve;
    int f = label->firstPoint, e = label->lastPoint;
    // A run needs at least six points to be labelled.
    if (c < 0 || c >= PLOT_CURVES || e - f <= 4) return;
    int color = tens == 1 ? W.color[c] : tens == 2 ? 16 : tens == 3 ? 3 : tens;
    // The start value differs between neighbouring curves so that their first labels do not line
    // up: with D = 100, curve 7 starts at 60 + 20 = 80.
    float s = D * 0.6f + D * float(c % 5) * 0.1f;
    float pu = 0, pv = 0, ru = 0, rv = 0;
    int px = 0, py = 0, rx = 0, ry = 0;
    // A run that starts with missing points starts at its first present point.
    while (f <= e && !xyconvert(L, n, c, f, &pu, &pv, &px, &py)) ++f;
    if (f > e) return;
    rx = px;
    ry = py;
    (void)ru;
    (void)rv;
    bool afterGap = false;
    for (int k = f + 1; k <= e; ++k) {
        float u, v;
        int x, y;
        if (!xyconvert(L, n, c, k, &u, &v, &x, &y)) {
            afterGap = true;
            continue;
        }
        // The first point after a gap starts a new stretch, so neither distance nor slope is taken
        // across the missing points.
        if (afterGap) {
            afterGap = false;
            pu = u;
            pv = v;
            px = rx = x;
            py = ry = y;
            continue;
        }
        int mx = to_int((px + x) * 0.5), my = to_int((py + y) * 0.5);
        // Adds the distance from the reference point to the middle of this segment, not the
        // segment's length, so the sum grows faster than the path. Points 10 pixels apart in a row
        // add 5, 15 and 25, which makes 45 after three segments.
        s += float(std::sqrt(double(mx - rx) * (mx - rx) + double(my - ry) * (my - ry)));
        if (s > D) {
            float cu = (pu + u) * 0.5f, cv = (pv + v) * 0.5f;
            // The pixels come from pinned positions, so only the axis values can tell whether the
            // middle really lies inside the frame.
            if (cu >= L->axXLow && cu <= L->axXHigh && cv >= L->axYLow && cv <= L->axYHigh) {
                // A vertical segment is handled apart to avoid dividing by zero.
                double angle = u == pu ? -90.0 : std::atan((v - pv) / (u - pu)) * 180.0 / M_PI;
                if (Check_labposition(placed, mx, my, to_int(w), to_int(h), sx, sy)) {
                    L->dev.textOp(L->dev.userState, mx, my, t.data(), 1, style, angle, sx, sy, color);
                    rx = mx;
                    ry = my;
                }
            }
            // Counting starts again even when the label was refused, so the next try comes further
            // along; the reference point moves only when a label is drawn.
            s = 0.0f;
        }
        pu = u;
        pv = v;
        px = x;
        py = y;
    }
}

void DrawAnnotations_contour(PlotLayout *L, int n, int index, int *placed, float D,
                             const ContourLabel *label) {
    DrawAnnotations_contourOnPixmap(L, n, index, placed, D, label);
}

void DrawContoursLabels(PlotLayout *L, int n) {
    if (n < 0 || n >= PLOT_WINDOWS) return;
    PlotWindowRecord &W = GRAPH[n];
    if (!W.labels || W.contourLabelDraw == 0) return;
    contour_label = static_cast<int(*)[4]>(std::calloc(CONTOUR_LABEL_PLACES, sizeof(int[4])));
    if (!contour_label) return;
    // One count serves all curves of the window, so labels of different curves keep clear of each
    // other too.
    int placed = 0;
    for (int k = 0; k < W.labelCount; ++k)
        if (is_a_curve(W.labels[k].curve, n))
            DrawAnnotations_contour(L, n, k, &placed, idl_dist, &W.labels[k]);
    std::free(contour_label);
    // With the pointer null, Check_labposition refuses every place instead of reading freed
    // memory.
    contour_label = nullptr;
}

void set_DRAWcontour_label(int n, int flag) {
    if (n >= 0 && n < PLOT_WINDOWS) GRAPH[n].contourLabelDraw = flag;
}

void set_BACKcontour_label(int code, int n) {
    if (n < 0 || n >= PLOT_WINDOWS) return;
    int &g = GRAPH[n].contourLabelBackground;
    // A code below 10 replaces the units digit and a larger one the rest: 21 with code 3 becomes
    // 23, and with code 10 becomes 11.
    if (code < 10) g = (g / 10) * 10 + code;
    else g = g % 10 + code;
}
