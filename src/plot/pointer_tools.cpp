// Pointer tools of the plot windows: zoom by a dragged box, deletion of the points in a
// box, values under the pointer, and the picking of boxes, points, lines, arrows and text
// places. Each tool grabs the pointer and reads the X events itself until its gesture ends.
#include <X11/Intrinsic.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/display.h"
#include "plot/hooks.h"
#include "plot/plot.h"
#include "plot/xplot.h"

namespace {

// Turns mouse gestures over a plot window into data values, plot fractions or edits of the plot. A
// gesture starts with begin, which fills a Tool and grabs the pointer, then loops over
// next_event_type and query, and ends with finish, or with readout_map alone where the pointer has
// already been ungrabbed. The Tool carries the last position and button mask from one phase to the
// next. Zoom and clear go on to change GRAPH[n], while the picking tools hand their result back
// through pointers. Shapes are echoed with echoGC and erased by drawing them again at the same
// place.
constexpr unsigned kButtons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

struct Tool {
    int n = 0;
    Window w = 0;
    PlotLayout *L = nullptr;
    // Starting at -1 makes the first query inside the window report a move, so the first readout
    // is not skipped.
    int x = -1, y = -1;  // last pointer position shown
    unsigned mask = 0;
};

void readout_map(int n, bool on) {
    Widget r = mainplotwindow[n].readout;
    if (!r) return;
    if (on) XtMapWidget(r);
    else XtUnmapWidget(r);
}

// Fetches the window's layout and grabs the pointer; false (after the bell when the
// grab is refused) when the tool cannot run.
bool begin(int n, Tool &t) {
    // The index is checked here, before it is used on xplot_windows, so callers may index GRAPH[n]
    // freely once begin has returned true.
    if (n < 0 || n >= PLOT_WINDOWS || !disp) return false;
    t.n = n;
    t.w = Window(xplot_windows[n]);
    t.L = xplot_layout_of(t.w);
    if (!t.L) return false;
    set_echoGC(t.w);
    int status = XGrabPointer(disp, t.w, True,
                              ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ButtonMotionMask,
                              GrabModeAsync, GrabModeAsync, t.w, zoomCursor, CurrentTime);
    // Nothing is mapped or held yet when the grab is refused, so callers simply return without
    // calling finish.
    if (status != GrabSuccess) {
        XBell(disp, 0);
        return false;
    }
    readout_map(n, true);
    XFlush(disp);
    return true;
}

void finish(Tool &t) {
    XUngrabPointer(disp, CurrentTime);
    readout_map(t.n, false);
    XFlush(disp);
}

// Reads the pointer; true when its position changed since the last call.
bool query(Tool &t) {
    Window root, child;
    int rx, ry, x, y;
    unsigned mask;
    QUERYPointer(t.w, &root, &child, &rx, &ry, &x, &y, &mask, 1);
    bool moved = x != t.x || y != t.y;
    t.x = x;
    t.y = y;
    t.mask = mask;
    return moved;
}

void show_values(Tool &t) { set_true_values_text(t.n, t.x, t.y); }

// The event is taken off the queue and only its type is kept; position and buttons come from
// query, not from the event's own fields.
int next_event_type() {
    XEvent ev;
    XNextEvent(disp, &ev);
    return ev.type;
}

// Motion events until one reports no button held.
void release_phase(Tool &t) {
    for (;;) {
        if (next_event_type() != MotionNotify) continue;
        query(t);
        if (!(t.mask & kButtons)) return;
    }
}

// Motion events until one reports a held button; its position is returned.
void press_phase(Tool &t, int *x, int *y) {
    for (;;) {
        if (next_event_type() != MotionNotify) continue;
        if (query(t)) show_values(t);
        if (t.mask & kButtons) {
            *x = t.x;
            *y = t.y;
            return;
        }
    }
}

// Echo of a shape from (x1, y1) to the pointer until a button release: 1 box, 0 line,
// 2 arrow. The end point is returned; the last echo is erased.
void drag(Tool &t, int shape, int x1, int y1, int *x2, int *y2) {
    auto echo = [&](int ex, int ey) {
        // Shape 2 is built from three lines: the shaft, and two head strokes from the points
        // xplot_draw_arrow computes to the tip. The other shapes go to drawmarkers as their own
        // code.
        if (shape == 2) {
            int hx1, hy1, hx2, hy2;
            xplot_draw_arrow(10, 10, x1, y1, ex, ey, &hx1, &hy1, &hx2, &hy2);
            drawmarkers(0, 0, t.w, echoGC, x1, y1, ex, ey);
            drawmarkers(0, 0, t.w, echoGC, hx1, hy1, ex, ey);
            drawmarkers(0, 0, t.w, echoGC, hx2, hy2, ex, ey);
        } else {
            drawmarkers(shape, 0, t.w, echoGC, x1, y1, ex, ey);
        }
    };
    *x2 = t.x;
    *y2 = t.y;
    echo(*x2, *y2);
    for (;;) {
        int type = next_event_type();
        // The release of any button ends the drag, and the position is not queried again, so the
        // end point is that of the last motion event.
        if (type == ButtonRelease) break;
        if (type != MotionNotify) continue;
        // The old shape must be erased with the old end point before query overwrites the
        // position; swapping these steps would leave a stray shape on the plot.
        echo(*x2, *y2);
        if (query(t)) show_values(t);
        *x2 = t.x;
        *y2 = t.y;
        echo(*x2, *y2);
    }
    echo(*x2, *y2);
}

// Release and press phases, then the dragged box; the pointer is ungrabbed after.
void rubber_box(Tool &t, int *x1, int *y1, int *x2, int *y2) {
    release_phase(t);
    press_phase(t, x1, y1);
    drag(t, 1, *x1, *y1, x2, y2);
    XUngrabPointer(disp, CurrentTime);
}

// Filters out clicks and tiny drags. Both sides must be nonzero and one must exceed 20 pixels: 30
// by 5 counts, while 15 by 15 and 300 by 0 do not.
bool box_counts(int x1, int y1, int x2, int y2) {
    int w = std::abs(x2 - x1), h = std::abs(y2 - y1);
    return w != 0 && h != 0 && (w > 20 || h > 20);
}

void data_of(const Tool &t, int px, int py, float *x, float *y) { get_true_values2(t.n, t.L, px, py, x, y); }

// The ordered data box of two pixel corners.
void data_box(const Tool &t, int x1, int y1, int x2, int y2, float *xmin, float *xmax, float *ymin,
              float *ymax) {
    // The corners may be dragged in any direction and a data axis may run against the pixel axis,
    // so the ordering is done after the conversion.
    float ax = 0, ay = 0, bx = 0, by = 0;
    data_of(t, x1, y1, &ax, &ay);
    data_of(t, x2, y2, &bx, &by);
    *xmin = std::fmin(ax, bx);
    *xmax = std::fmax(ax, bx);
    *ymin = std::fmin(ay, by);
    *ymax = std::fmax(ay, by);
}

bool too_thin(float lo, float hi) {
    // The width is measured relative to the upper bound: 1000000 to 1000000.5 gives about 5e-7 and
    // is too thin. An upper bound of zero gives infinity, which passes, unless both bounds are
    // zero.
    double ratio = std::fabs(double(lo) - double(hi)) / std::fabs(double(hi));
    // Written as a negated comparison so that a NaN ratio also counts as too thin.
    return !(ratio >= 1e-6);
}

// Output of the picking tools by mode: 0 plot-area fractions, 1 and 2 data values.
void by_mode(const Tool &t, int mode, int px, int py, float *x, float *y) {
    const PlotLayout *L = t.L;
    if (mode == 0) {
        *x = float(px - L->left) / float(L->right - L->left);
        *y = float(py - L->top) / float(L->bottom - L->top);
    } else if (mode == 1 || mode == 2) {
        data_of(t, px, py, x, y);
    }
}

}  // namespace

// The rubber-band box of a zoom as an ordered data box; false when it does not count.
static bool zoom_box(Tool &t, float *xmin, float *xmax, float *ymin, float *ymax) {
    int x1, y1, x2, y2;
    rubber_box(t, &x1, &y1, &x2, &y2);
    // The pixel size is tested before the conversion and the data range after it, because a box
    // that is wide on screen can still span almost no data.
    if (!box_counts(x1, y1, x2, y2)) return false;
    data_box(t, x1, y1, x2, y2, xmin, xmax, ymin, ymax);
    return !too_thin(*xmin, *xmax) && !too_thin(*ymin, *ymax);
}

void xplot_zoom(int n, int clamp, int xLow, int xHigh, int yLow, int yHigh) {
    Tool t;
    if (!begin(n, t)) return;
    float xmin, xmax, ymin, ymax;
    if (zoom_box(t, &xmin, &xmax, &ymin, &ymax)) {
        // The integer limits cut the box down: x from 2.5 to 14 with limits 0 and 10 becomes 2.5
        // to 10.
        if (clamp) {
            xmin = std::fmax(xmin, float(xLow));
            xmax = std::fmin(xmax, float(xHigh));
            ymin = std::fmax(ymin, float(yLow));
            ymax = std::fmin(ymax, float(yHigh));
        }
        PlotWindowRecord &W = GRAPH[n];
        bool xy = (W.axis[0].type == 2 && plot_axis_chexkxy(W.axis[0].formula)) ||
                  (W.axis[1].type == 2 && plot_axis_chexkxy(W.axis[1].formula));
        if (xy) {
            FunctDomainSave &f = funct_domain_save[n];
            // The domain is saved only while the flag is clear. A second zoom would otherwise
            // overwrite the saved bounds with the PLOT_MISSING values stored just below.
            if (!f.flag) {
                for (int k = 0; k < 4; ++k) f.bounds[k] = W.domain[k];
                f.flag = 1;
            }
            for (float &d : W.domain) d = PLOT_MISSING;
            gryvane::call_hook(gryvane::PLOT_HOOKS.domain_reset, n);
        }
        xplot_limit(n, xmin, xmax, ymin, ymax);
        xplot_redraw_asp(n);
    }
    readout_map(n, false);
}

// Same gesture as xplot_zoom, but the plot is left alone. The outputs keep their values when the
// grab fails or the box does not count, so the caller should preset them. Note the order here:
// both minima, then both maxima.
void xplot_zoomFL(int n, float *xMin, float *yMin, float *xMax, float *yMax) {
    Tool t;
    if (!begin(n, t)) return;
    float xmin, xmax, ymin, ymax;
    if (zoom_box(t, &xmin, &xmax, &ymin, &ymax)) {
        *xMin = xmin;
        *yMin = ymin;
        *xMax = xmax;
        *yMax = ymax;
    }
    readout_map(n, false);
}

void xplot_clearzone(int n) {
    Tool t;
    if (!begin(n, t)) return;
    int x1, y1, x2, y2;
    rubber_box(t, &x1, &y1, &x2, &y2);
    if (box_counts(x1, y1, x2, y2)) {
        float xmin, xmax, ymin, ymax;
        data_box(t, x1, y1, x2, y2, &xmin, &xmax, &ymin, &ymax);
        PlotWindowRecord &W = GRAPH[n];
        for (int i = 0; i < PLOT_CURVES; ++i) {
            if (!is_a_curve(i, n)) continue;
            CurveData &c = W.curves[i];
            if (!c.x || !c.y) continue;
            // The curve is compacted in place: k reads, kept writes, and kept never passes k, so
            // no unread point is overwritten.
            int kept = 0, k = 0;
            // A leading missing pair is carried over as it is, and the scan starts after it.
            if (c.count > 0 && c.x[0] == PLOT_MISSING && c.y[0] == PLOT_MISSING) {
                kept = 1;
                k = 1;
            }
            for (; k < c.count; ++k) {
                float x = c.x[k], y = c.y[k];
                if (x >= xmin && x <= xmax && y >= ymin && y <= ymax) continue;
                // With nothing kept yet, a missing value would be a gap before the first point, so
                // it is dropped.
                if (kept == 0 && (x == PLOT_MISSING || y == PLOT_MISSING)) continue;
                // Equal neighbours are merged, which also folds the gaps on both sides of a
                // removed stretch into one. With a box of 0 to 2 on both axes, (1,1) (3,3) (3,3)
                // (4,1) becomes (3,3) (4,1).
                if (kept > 0 && c.x[kept - 1] == x && c.y[kept - 1] == y) continue;
                c.x[kept] = x;
                c.y[kept] = y;
                ++kept;
            }
            // A curve reduced to its leading missing pair has no point left and is released like
            // an empty one.
            bool lone = kept == 1 && c.x[0] == PLOT_MISSING && c.y[0] == PLOT_MISSING;
            if (kept >= 2 || (kept == 1 && !lone)) {
                c.count = c.allocated = kept;
            } else {
                std::free(c.x);
                std::free(c.y);
                // The pointers are cleared along with the counts, so the null test above skips
                // this slot on a later pass.
                c.x = c.y = nullptr;
                c.count = c.allocated = 0;
                W.present[i] = W.shown[i] = W.savedShown[i] = 0;
                W.kind[i] = -1;
            }
        }
    }
    readout_map(n, false);
}

void xplot_value(int n) {
    Tool t;
    if (!begin(n, t)) return;
    release_phase(t);
    for (;;) {
        int type = next_event_type();
        if (type != ButtonPress && type != ButtonRelease && type != MotionNotify) continue;
        if (query(t)) set_true_values_text2(n, t.x, t.y);
        // Movement updates the readout for as long as the mask satisfies ISNOTLEFTNOTRIGHT; the
        // first mask that does not ends the tool.
        if (!ISNOTLEFTNOTRIGHT(t.mask)) break;
    }
    finish(t);
}

void xplot_valuextract(int n, const char *file) {
    if (!file) return;
    FILE *out = std::fopen(file, "w");
    if (!out) return;
    Tool t;
    if (!begin(n, t)) {
        std::fclose(out);
        return;
    }
    release_phase(t);
    int count = 0;
    for (;;) {
        int type = next_event_type();
        if (type != ButtonPress && type != ButtonRelease && type != MotionNotify) continue;
        // The previous mask is saved because query replaces it. An event that changes neither
        // position nor buttons is skipped, so holding the left button still writes its point once,
        // while moving with it held writes one line for each new position.
        unsigned before = t.mask;
        bool moved = query(t);
        // Tested before the left button, so pressing both ends the tool without writing another
        // point.
        if (ISRIGHTHANDBUTTON(t.mask)) break;
        if (!moved && before == t.mask) continue;
        float x = 0, y = 0;
        data_of(t, t.x, t.y, &x, &y);
        char text[160];
        std::snprintf(text, sizeof text, "x= %.4g y= %.4g Nr: %d  ", double(x), double(y), count);
        if (mainplotwindow[n].readout) XmTextSetString(mainplotwindow[n].readout, text);
        if (ISLEFTHANDBUTTON(t.mask)) {
            std::fprintf(out, " %g   %g\n", double(x), double(y));
            ++count;
        }
    }
    XUngrabPointer(disp, CurrentTime);
    std::fclose(out);
    readout_map(n, false);
}

void xplot_set_box(int n, float *x1, float *y1, float *x2, float *y2, int mode) {
    Tool t;
    if (!begin(n, t)) return;
    int ax, ay, bx, by;
    rubber_box(t, &ax, &ay, &bx, &by);
    // The corners are ordered in pixels, so the first output pair is the upper left corner on
    // screen. In data modes y1 therefore belongs to the top edge and need not be the smaller
    // value.
    int left = std::min(ax, bx), top = std::min(ay, by), right = std::max(ax, bx), bottom = std::max(ay, by);
    by_mode(t, mode, left, top, x1, y1);
    by_mode(t, mode, right, bottom, x2, y2);
    readout_map(n, false);
}

void xplot_set_symb(int n, float *x, float *y, int mode) {
    Tool t;
    if (!begin(n, t)) return;
    for (;;) {
        int type = next_event_type();
        if (type != MotionNotify && type != ButtonPress) continue;
        if (query(t)) show_values(t);
        if (t.mask & kButtons) break;
    }
    // The pointer can be released before the conversion, since by_mode needs only the stored
    // position and layout.
    finish(t);
    by_mode(t, mode, t.x, t.y, x, y);
}

static void line_tool(int n, int shape, float *x1, float *y1, float *x2, float *y2, int mode) {
    Tool t;
    if (!begin(n, t)) return;
    int ax, ay, bx, by;
    release_phase(t);
    press_phase(t, &ax, &ay);
    // The arrow's start moves one pixel up and left, so its first echo has some length even before
    // the pointer moves. The shifted start is also the one converted for the caller.
    if (shape == 2) {
        --ax;
        --ay;
    }
    drag(t, shape, ax, ay, &bx, &by);
    finish(t);
    by_mode(t, mode, ax, ay, x1, y1);
    by_mode(t, mode, bx, by, x2, y2);
}

void xplot_set_line(int n, float *x1, float *y1, float *x2, float *y2, int mode) {
    line_tool(n, 0, x1, y1, x2, y2, mode);
}

void xplot_set_arr(int n, float *x1, float *y1, float *x2, float *y2, int mode) {
    line_tool(n, 2, x1, y1, x2, y2, mode);
}

// Corners of a width by height box turned about (x, y). The angle is in degrees and negated
// because screen y grows downwards, so positive angles turn counterclockwise. At angle 0, a 100 by
// 30 box at (10, 20) has its other corners at (110, 20), (10, 50) and (110, 50).
void computeSegment(int x, int y, int width, int height, float angle, XSegment s[4]) {
    float a = angle * 3.141592f / -180.0f + 6.2831853f;
    float b = a + 1.57079f;
    auto tr = [](float v) { return int(v); };
    int p1x = x + tr(float(width) * std::cos(a)), p1y = y + tr(float(width) * std::sin(a));
    int dx = tr(float(height) * std::cos(b)), dy = tr(float(height) * std::sin(b));
    // The fourth corner reuses the truncated dx and dy, so opposite sides stay exactly parallel
    // after rounding.
    int p2x = x + dx, p2y = y + dy, p3x = p1x + dx, p3y = p1y + dy;
    auto seg = [](int ax, int ay, int bx, int by) {
        return XSegment{short(ax), short(ay), short(bx), short(by)};
    };
    s[0] = seg(x, y, p1x, p1y);
    s[1] = seg(x, y, p2x, p2y);
    s[2] = seg(p1x, p1y, p3x, p3y);
    s[3] = seg(p2x, p2y, p3x, p3y);
}

void xplot_set_text(int n, int width, int height, float *x, float *y, float angle, int mode) {
    Tool t;
    if (!begin(n, t)) return;
    // Also gives t a real position, which the first outline needs, and keeps a held left button
    // from placing the text at once.
    release_phase(t);
    XSegment s[4];
    auto outline = [&](int px, int py) {
        computeSegment(px, py, width, height, angle, s);
        XDrawSegments(disp, t.w, echoGC, s, 4);
        XFlush(disp);
    };
    outline(t.x, t.y);
    for (;;) {
        int type = next_event_type();
        if (type != ButtonPress && type != ButtonRelease && type != MotionNotify) continue;
        // The old position is kept because query replaces it, and the outline must be erased
        // exactly where it was drawn.
        int ox = t.x, oy = t.y;
        bool moved = query(t);
        if (ISLEFTHANDBUTTON(t.mask)) {
            outline(ox, oy);
            break;
        }
        if (!moved) continue;
        show_values(t);
        outline(ox, oy);
        outline(t.x, t.y);
    }
    by_mode(t, mode, t.x, t.y, x, y);
    finish(t);
}

// Takes no gesture: the line comes straight from the current layout. Sides 0 and 1 sit at fixed
// offsets in 512ths of the area and record them in X_pos, while 3 and 4 follow the plot's left and
// bottom edges. With an area width of 1024, side 0 lands at x = 924. Any other side leaves the
// outputs unset.
void xplot_set_ax(int side, int *x1, int *y1, int *x2, int *y2) {
    PlotLayout *L = gra_win_info;
    if (!L) return;
    switch (side) {
    case 0:
        X_pos[2] = 50.0f;
        *x1 = *x2 = int(float(L->dev.areaWidth) * (512.0f - 50.0f) / 512.0f);
        *y1 = L->top;
        *y2 = L->bottom;
        break;
    case 1:
        X_pos[3] = 90.0f;
        *y1 = *y2 = int(float(L->dev.areaHeight) * 90.0f / 512.0f);
        *x1 = L->left;
        *x2 = L->right;
        break;
    case 3:
        *x1 = *x2 = L->left;
        *y1 = L->top;
        *y2 = L->bottom;
        break;
    case 4:
        *y1 = *y2 = L->bottom;
        *x1 = L->left;
        *x2 = L->right;
        break;
    default: break;
    }
}
