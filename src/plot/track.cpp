// Track tool: the user draws a line or a freehand path over a plot and it is stored as
// values in a vector.
#include <Xm/Text.h>

#include <cmath>
#include <cstdio>

#include "app/app.h"
#include "app/display.h"
#include "plot/plot.h"
#include "plot/xplot.h"

// Takes over the pointer for one plot window and runs its own event loops until the user ends the
// drawing. The first loop waits for a button press that sets the anchor; the second turns drags
// into segments, which store converts to data values and hands to xplot_loadvec. In line mode a
// segment is stored on release, otherwise on each accepted motion. The two graphics contexts are
// created on first use and kept for later calls.
static GC trackGC = nullptr;
static GC DrawGC = nullptr;

namespace {

// Data values of a pixel of the layout.
void data_of(const PlotLayout *L, int column, int row, double *x, double *y) {
    *x = L->axXLow + (column - L->left) * L->xStep;
    *y = L->axYHigh - (row - L->top) * L->yStep;
    // A non-zero axis type means the layout counts in powers of ten, so an interpolated 2 becomes
    // 100.
    if (GRWIN->axis[0].type != 0) *x = std::pow(10.0, *x);
    if (GRWIN->axis[1].type != 0) *y = std::pow(10.0, *y);
}

void readout(const PlotLayout *L, Widget text, Window w) {
    Window root, child;
    int rx, ry, x, y;
    unsigned mask;
    QUERYPointer(w, &root, &child, &rx, &ry, &x, &y, &mask, 1);
    double dx, dy;
    data_of(L, x, y, &dx, &dy);
    char buf[128];
    // The values are shown as whole numbers. Very large ones can exceed the buffer, and snprintf
    // then cuts the text.
    std::snprintf(buf, sizeof buf, "x= %.0f y= %.0f   ", dx, dy);
    if (text) XmTextSetString(text, buf);
}

void store(const PlotLayout *L, int x1, int y1, int x2, int y2, float *vector, int length) {
    double a, b, c, d;
    data_of(L, x1, y1, &a, &b);
    data_of(L, x2, y2, &c, &d);
    xplot_loadvec(a, b, c, d, vector, length);
}

}  // namespace

void xplot_gettrack(int n, float *vector, int length, Widget text, int lineMode) {
    if (n < 1 || n >= PLOT_WINDOWS || !disp || !xplot_windows[n]) return;
    Window w = xplot_windows[n];
    // Cleared first, so that a non-null pointer afterwards can only come from this lookup.
    gra_win_info = nullptr;
    get_windownum(w);
    PlotLayout *L = gra_win_info;
    if (!L) return;
    unsigned events = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ButtonMotionMask;
    // With owner events off, coordinates are reported relative to w, and the pointer is confined
    // to it. If the grab fails, the vector stays untouched.
    if (XGrabPointer(disp, w, False, events, GrabModeAsync, GrabModeAsync, w, zoomCursor,
                     CurrentTime) != GrabSuccess) {
        XBell(disp, 0);
        return;
    }
    if (!trackGC) {
        XGCValues v = {};
        // Exclusive-or drawing lets a second, identical line restore the pixels under the first,
        // which the rubber band relies on.
        v.function = GXxor;
        v.foreground = zeroPixel;
        v.background = bgPixel;
        trackGC = XCreateGC(disp, w, GCFunction | GCForeground | GCBackground, &v);
        v.function = GXcopy;
        v.foreground = normPixel;
        DrawGC = XCreateGC(disp, w, GCFunction | GCForeground | GCBackground, &v);
    }
    XEvent ev;
    int ax = 0, ay = 0;
    for (;;) {
        XNextEvent(disp, &ev);
        if (ev.type == ButtonPress) {
            ax = ev.xbutton.x;
            ay = ev.xbutton.y;
            break;
        }
        readout(L, text, w);
    }
    drawmarkers(1, 0, w, trackGC, ax - 2, ay - 2, ax + 2, ay + 2);
    int px = ax, py = ay;
    bool rubber = false;
    for (;;) {
        XNextEvent(disp, &ev);
        if (ev.type == MotionNotify) {
            readout(L, text, w);
            unsigned buttons = ev.xmotion.state & (Button1Mask | Button2Mask | Button3Mask);
            // Motion without an accepted button only updates the readout.
            if (!ISRIGHTHANDBUTTON(buttons)) continue;
            int x = ev.xmotion.x, y = ev.xmotion.y;
            if (lineMode) {
                // px, py hold the end of the line now on screen; it must be erased with exactly
                // those coordinates before the new one is drawn.
                if (rubber) drawmarkers(0, 0, w, trackGC, ax, ay, px, py);
                drawmarkers(0, 0, w, trackGC, ax, ay, x, y);
                rubber = true;
                px = x;
                py = y;
            } else {
                drawmarkers(0, 0, w, trackGC, ax, ay, x, y);
                store(L, ax, ay, x, y, vector, length);
                // The end becomes the next anchor, so successive segments join without gaps.
                ax = x;
                ay = y;
            }
        } else if (ev.type == ButtonRelease && lineMode) {
            int x = ev.xbutton.x, y = ev.xbutton.y;
            // The temporary line is removed before the permanent one is drawn. A release without
            // motion still stores a segment.
            if (rubber) drawmarkers(0, 0, w, trackGC, ax, ay, px, py);
            rubber = false;
            XDrawLine(disp, w, DrawGC, ax, ay, x, y);
            store(L, ax, ay, x, y, vector, length);
            ax = px = x;
            ay = py = y;
        } else if (ev.type == ButtonPress) {
            // The macro takes button masks, whereas the event carries a button number.
            unsigned mask = ev.xbutton.button == 1 ? Button1Mask
                            : ev.xbutton.button == 2 ? Button2Mask : Button3Mask;
            // A press of a button the macro does not accept ends the tool; an accepted one moves
            // the anchor to a new place.
            if (!ISRIGHTHANDBUTTON(mask)) break;
            ax = px = ev.xbutton.x;
            ay = py = ev.xbutton.y;
        }
    }
    XUngrabPointer(disp, CurrentTime);
    // Sends the ungrab at once instead of leaving it in the output buffer.
    XFlush(disp);
}
