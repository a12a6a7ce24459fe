// Plot windows by number: the slots, the current window, the limit records shared by the
// plotting calls and the rescale, and the operations behind each window's menus.
#include <Xm/Xm.h>

#include <cmath>
#include <cstdio>

#include "app/display.h"
#include "app/forms.h"
#include "plot/plot.h"
#include "plot/xplot.h"

// Ties drawing widgets to numbered plot windows and keeps the limits of each. The menu handlers
// turn their widget into a number with get_window_no and do nothing if it has none. windownum and
// GRWIN together name the current window and must change together. Rescale_default derives limits
// from the curves or the map, stores them as the defaults and passes them to the engine; a zoom
// copies the engine's limits into the zx and zy arrays, and a rescale zeroes those again.
float x_min[PLOT_WINDOWS], x_max[PLOT_WINDOWS], y_min[PLOT_WINDOWS], y_max[PLOT_WINDOWS];
float x_min3[PLOT_WINDOWS], x_max3[PLOT_WINDOWS], y_min3[PLOT_WINDOWS], y_max3[PLOT_WINDOWS];
float zx_min[PLOT_WINDOWS], zx_max[PLOT_WINDOWS], zy_min[PLOT_WINDOWS], zy_max[PLOT_WINDOWS];
float xmiDef[PLOT_WINDOWS], xmaDef[PLOT_WINDOWS], ymiDef[PLOT_WINDOWS], ymaDef[PLOT_WINDOWS];
PlotDialogState W_vexatateplot[PLOT_DIALOGS];
char Extract_Name[256];
char OUTPUTDIR[256] = "./";
PlotPreferences SETTING_PREF;

namespace {

// Slot 0 exists in the arrays but is not a window, so the searches below start at 1.
bool window_ok(int n) { return n >= 1 && n < PLOT_WINDOWS; }

bool curve_or_map(int n) { return get_plotwin_no(n) > 0 || is_a_domap(n); }

// Deletes the curves of window n and empties its X accumulators.
void clear_curves(int n) {
    clear_data(n);
    x_min[n] = PLOT_FLT_MAX;
    x_max[n] = -PLOT_FLT_MAX;
}

void clear_window_area(int n) {
    // Zero width and height reach to the window's edges, and True makes the server send expose
    // events, which give the expose handlers the chance to draw again.
    if (display && xplot_windows[n]) XClearArea(display, Window(xplot_windows[n]), 0, 0, 0, 0, True);
}

}  // namespace

void vexa_initminmax() {
    for (int n = 0; n < PLOT_WINDOWS; ++n) {
        // An inverted range marks an empty accumulator: the first value compared lies both below
        // the minimum and above the maximum.
        x_min[n] = y_min[n] = PLOT_FLT_MAX;
        x_max[n] = y_max[n] = -PLOT_FLT_MAX;
        zx_min[n] = zx_max[n] = zy_min[n] = zy_max[n] = 0.0f;
    }
}

// A negative number resets the map limits of all windows, any other only those of that window.
void vexa_initminmax3(int n) {
    for (int k = 0; k < PLOT_WINDOWS; ++k) {
        if (n >= 0 && k != n) continue;
        x_min3[k] = y_min3[k] = PLOT_FLT_MAX;
        x_max3[k] = y_max3[k] = -PLOT_FLT_MAX;
    }
}

int vexa_create_plot(int n) {
    if (!window_ok(n)) return n;
    windownum = n;
    GRWIN = &GRAPH[n];
    // The window is already current at this point, so a run without a display still has a record
    // to work on.
    if (!display || !UxTopLevel) return n;
    PlotWindowSlot &s = mainplotwindow[n];
    Widget form = create_drawing(nullptr);
    s.form = form;
    s.created = 1;
    UxPopupInterface(form, XtGrabNone);
    s.shown = 1;
    Widget drawing = nullptr, readout = nullptr;
    drawing_form_widgets(form, &drawing, &readout);
    setwindowcolormap(0, form, drawing);
    // Taken after the popup, because XtWindow has no window to give until the widget is realized.
    xplot_windows[n] = drawing ? XtWindow(drawing) : 0;
    s.drawing = drawing;
    s.readout = readout;
    if (readout) XtUnmapWidget(readout);
    return n;
}

// Zero or a negative number stands for the current window. A number past the end is returned as it
// came, without changing the selection.
int set_windownum_local(int n) {
    if (n <= 0) n = windownum;
    if (!window_ok(n)) return n;
    if (!mainplotwindow[n].form) vexa_create_plot(n);
    windownum = n;
    GRWIN = &GRAPH[n];
    return n;
}

int get_window_no(Widget drawing) {
    // Empty slots hold a null drawing, so a null argument would match the first of them.
    if (!drawing) return -1;
    for (int n = 1; n < PLOT_WINDOWS; ++n)
        if (mainplotwindow[n].drawing == drawing) return n;
    return -1;
}

int is_mainplot_create(int n) { return window_ok(n) && mainplotwindow[n].created ? 1 : 0; }

int is_any_plot_window() {
    for (int n = 1; n < PLOT_WINDOWS; ++n)
        if (mainplotwindow[n].shown) return 1;
    return 0;
}

void resize_main(int n, int width, int height) {
    if (!is_mainplot_create(n) || !mainplotwindow[n].form) return;
    Widget shell = XtParent(mainplotwindow[n].form);
    XtVaSetValues(shell, XmNwidth, Dimension(width), XmNheight, Dimension(height), nullptr);
}

void Clear_all_drawing(Widget drawing) {
    int n = get_window_no(drawing);
    if (n < 0 || get_plotwin_no(n) <= 0) return;
    clear_curves(n);
    clear_window_area(n);
}

void Clear_drawing() {
    if (window_ok(windownum) && mainplotwindow[windownum].drawing)
        Clear_all_drawing(mainplotwindow[windownum].drawing);
}

void Resize_clear(Widget drawing) {
    int n = get_window_no(drawing);
    if (n < 0 || get_plotwin_no(n) <= 0) return;
    clear_window_area(n);
}

void Resize_mainwindow(Widget drawing) {
    if (IS_CHECK_RESIZE) return;
    if (drawing && XtWindow(drawing)) {
        uint16_t w = 0, h = 0;
        CHECK_RESIZE(drawing, XtWindow(drawing), &w, &h);
    }
    Resize_clear(drawing);
}

void Expose_drawing_plot(Widget w, XtPointer client, XtPointer call) {
    int n = get_window_no(w);
    if (n < 0) return;
    if (curve_or_map(n)) xplot_expose(w, client, call);
}

void Clear_all_popup() {
    for (PlotDialogState &d : W_vexatateplot) {
        if (!d.shown) continue;
        d.shown = 0;
        if (d.top) UxPopdownInterface(d.top);
    }
}

void Exit_drawing_plot(Widget drawing) {
    int n = get_window_no(drawing);
    if (n < 0) return;
    if (mainplotwindow[n].form) UxPopdownInterface(mainplotwindow[n].form);
    mainplotwindow[n].shown = 0;
    Clear_all_popup();
}

void Destroy_drawing_plot(Widget form) {
    int n = -1;
    // Searches by form, where get_window_no searches by drawing; the n < 0 condition ends the loop
    // at the first match.
    for (int k = 1; k < PLOT_WINDOWS && n < 0; ++k)
        if (form && mainplotwindow[k].form == form) n = k;
    if (n < 0) return;
    PlotWindowSlot &s = mainplotwindow[n];
    xplot_windows[n] = 0;
    s.form = nullptr;
    s.created = s.shown = 0;
    // A destroyed window never matches again.
    s.drawing = nullptr;
    s.readout = nullptr;
    for (Widget &a : s.aux) a = nullptr;
    // A pixmap is a server resource that does not go away with the widgets, so it is freed here
    // before its id is cleared.
    if (s.pixmap && disp) XFreePixmap(disp, Pixmap(s.pixmap));
    s.pixmap = 0;
    s.pixmapWidth = s.pixmapHeight = 0;
    if (get_plotwin_no(n) > 0) clear_curves(n);
    Clear_all_popup();
}

void Zoom_drawing_plot(Widget drawing) {
    int n = get_window_no(drawing);
    if (n < 0) return;
    if (curve_or_map(n)) xplot_zoom(n, 0, 0, 0, 0, 0);
    // Read after the zoom so that the new range is stored. The lower x and y are at 0 and 1 and
    // the upper ones at 3 and 4, hence the pairs 0 with 3 and 1 with 4.
    const float *l = GRAPH[n].limits;
    zx_min[n] = l[0];
    zx_max[n] = l[3];
    zy_min[n] = l[1];
    zy_max[n] = l[4];
}

void Rescale_drawing_plot(Widget drawing) {
    int n = get_window_no(drawing);
    if (n < 0) return;
    Rescale_default(n);
    xplot_redrawindow(n);
    zx_min[n] = zx_max[n] = zy_min[n] = zy_max[n] = 0.0f;
}

void Values_drawing_plot(Widget drawing) {
    int n = get_window_no(drawing);
    if (n < 0 || !curve_or_map(n)) return;
    Widget r = mainplotwindow[n].readout;
    if (r) XtMapWidget(r);
    xplot_value(n);
    // Read again because Destroy_drawing_plot sets it to null if the window goes away while
    // xplot_value runs.
    r = mainplotwindow[n].readout;
    if (r) XtUnmapWidget(r);
}

void Clear_drawing_plot(Widget drawing) {
    int n = get_window_no(drawing);
    if (n < 0) return;
    xplot_clearzone(n);
    Rescale_drawing_plot(drawing);
}

namespace {

// Halves both ends while the range does not fit a float.
bool halve_if_too_wide(float &lo, float &hi) {
    // Taken in double, since a float difference could overflow: -3e38 to 3e38 is 6e38 wide, and
    // one halving brings it to 3e38, which fits.
    double range = double(hi) - double(lo);
    if (range > double(PLOT_FLT_MAX) || range < -double(PLOT_FLT_MAX)) {
        lo = lo / 2.0f;
        hi = hi / 2.0f;
        return true;
    }
    return false;
}

// Opens a range that holds a single value by 5 percent on both sides, so that 100 becomes 95 to
// 105.
void widen_single(float &lo, float &hi) {
    if (lo != hi) return;
    double v = lo;
    lo = float(v - 0.05 * v);
    hi = float(v + 0.05 * v);
}

}  // namespace

void Rescale_default(int n) {
    if (!window_ok(n)) return;
    float xmin, xmax, ymin, ymax;
    // The map's limits count only in a window without curves; as soon as there is one, the curves
    // alone decide.
    if (get_plotwin_no(n) <= 0 && is_a_domap(n)) {
        xmin = x_min3[n];
        xmax = x_max3[n];
        ymin = y_min3[n];
        ymax = y_max3[n];
    } else {
        xmin = ymin = PLOT_FLT_MAX;
        xmax = ymax = -PLOT_FLT_MAX;
        const PlotWindowRecord &g = GRAPH[n];
        for (int i = 0; i < PLOT_CURVES; ++i) {
            if (!is_a_curve(i, n)) continue;
            const CurveData &c = g.curves[i];
            if (!c.x || !c.y) continue;
            for (int k = 0; k < c.count; ++k) {
                float x = c.x[k], y = c.y[k];
                // A point is a gap only if both coordinates carry the missing mark; with just one
                // of them, both values still take part.
                if (x == PLOT_MISSING && y == PLOT_MISSING) continue;
                // Infinite and NaN values take no part in the limits.
                if (std::isfinite(x)) {
                    if (x > xmax) xmax = x;
                    if (x < xmin) xmin = x;
                }
                if (std::isfinite(y)) {
                    if (y > ymax) ymax = y;
                    if (y < ymin) ymin = y;
                }
            }
        }
        // Each pass halves at least one end; finite floats need few passes.
        for (int pass = 0; pass < 300; ++pass) {
            bool changed = halve_if_too_wide(xmin, xmax);
            // The call stands before the || so that it runs even when x has changed; the other way
            // round y would be skipped in that pass.
            changed = halve_if_too_wide(ymin, ymax) || changed;
            if (!changed) break;
        }
        widen_single(xmin, xmax);
        widen_single(ymin, ymax);
    }
    xmiDef[n] = xmin;
    xmaDef[n] = xmax;
    ymiDef[n] = ymin;
    ymaDef[n] = ymax;
    xplot_limit(n, xmin, xmax, ymin, ymax);
}
