// Plot windows on the screen: the layout record attached to each X window, the full
// redraw into a backing pixmap with a snapshot of curves and maps, overlays redrawn over
// the snapshot, exposes answered by one copy, and the small services of the pointer tools.
#include <X11/Xutil.h>
#include <Xm/Xm.h>
#include <Xm/DrawingA.h>
#include <Xm/Text.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/display.h"
#include "app/forms.h"
#include "app/app.h"
#include "app/numeric.h"
#include "plot/plot.h"
#include "plot/xplot.h"
#include "plot/xtb.h"

// Keeps a layout record for each plot window and turns it into pixels. NewWindow attaches a fresh
// layout to the X window, gra_xplot adds the shared graphics contexts, and draw_window draws the
// data into the slot's pixmap, keeps a snapshot in localimage, adds the overlays and copies the
// result to the window. Later drawings at the same size can start from the snapshot. windownum,
// GRWIN and gra_win_info together name the current window and have to agree with the layout in
// hand. The rest exports the picture, animates curves and converts between pixels and axis values.
unsigned char TraceOn = 0;
GC imageGc = nullptr;
GC graphGC = nullptr;
// The starting value marks a background not chosen yet; gra_xplot replaces it with a real pixel
// value the first time it gets that far.
unsigned long GraphBackGround = 8444;
GC echoGC = nullptr;
// X geometry string that NewWindow parses when set; null leaves the window at its present size and
// position 0, 0.
char *geoSpec = nullptr;
// AnimatePlot clears this before its loop and runs until it becomes nonzero, so a value set before
// the call has no effect.
int ANIM_STOP = 0;
// Extra turns of just_a_look for a curve on show in AnimatePlot: 0 gives one call, 3 gives four.
int ANIM_ELAPSE = 0;

namespace {

using gryvane::float_to_int;

// Range check for a plot window number, made before it indexes GRAPH, mainplotwindow,
// xplot_windows and the other tables per window.
bool valid(int n) { return n >= 0 && n < PLOT_WINDOWS; }

// Measures the window on the server. A failed query counts as 0 by 0, so the caller then gets the
// floor in both directions.
void window_size(Window w, int *width, int *height) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(disp, w, &a)) a.width = a.height = 0;
    *width = std::max(a.width, PLOT_PIXEL_FLOOR);
    *height = std::max(a.height, PLOT_PIXEL_FLOOR);
}

// The device state comes from malloc in set_X and belongs to the layout, so it has to go first,
// while the layout can still be read.
void free_layout(PlotLayout *L) {
    if (!L) return;
    std::free(L->dev.userState);
    std::free(L);
}

Drawable layout_drawable(const PlotLayout *L) {
    return L && L->dev.userState ? static_cast<PlotXState *>(L->dev.userState)->drawable : 0;
}

// Redirects the device: the operations of the engine draw into whatever drawable the state holds.
// Whoever points it at a pixmap has to put the window back afterwards.
void set_layout_drawable(PlotLayout *L, Drawable d) {
    if (L && L->dev.userState) static_cast<PlotXState *>(L->dev.userState)->drawable = d;
}

// Moves the number and the record pointer together, because code here reads the current window
// through either one. The number isn't checked, so callers validate it first.
void make_current(int n) {
    windownum = n;
    GRWIN = &GRAPH[n];
}

// Changes the foreground of the shared imageGc. The copies and ZPixmap puts made with the same
// context don't use the foreground, so it needn't be restored.
void fill(Drawable d, int w, int h) {
    XSetForeground(disp, imageGc, GraphBackGround);
    XFillRectangle(disp, d, imageGc, 0, 0, unsigned(w), unsigned(h));
}

// Takes the auxiliary widgets down before the first of them is mapped again. The third is looked
// at only when the second exists.
void map_aux_around(int n) {
    PlotWindowSlot &s = mainplotwindow[n];
    if (s.aux[0]) XtUnmapWidget(s.aux[0]);
    if (s.aux[1]) {
        XtUnmapWidget(s.aux[1]);
        if (s.aux[2]) XtUnmapWidget(s.aux[2]);
    }
    if (s.aux[0]) XtMapWidget(s.aux[0]);
    if (s.aux[1]) {
        XtMapWidget(s.aux[1]);
        if (s.aux[2]) XtMapWidget(s.aux[2]);
    }
}

// The overlays of a screen drawing, in their order.
void draw_overlays(PlotLayout *L, int n, Drawable pixmap, bool threeD) {
    DrawTitle(L);
    if (threeD) DrawGridAndAxis3D(L);
    else if (GRAPH[n].circ.on) DrawGridCircular(L, 0);
    else DrawGridAndAxis(L);
    DrawRainbow(L, pixmap);
    DrawRainbowBox(L, pixmap);
    DrawRainbowLabels(L);
    DrawRainbowBoxLabels(L);
    // Contour labels belong to flat plots, so a 3D drawing goes without them.
    if (!threeD) DrawContoursLabels(L, n);
    if (GRAPH[n].legend.shown) DrawLegend(L);
    DrawAnnotations(L);
}

// Copies the axis ends of the layout into the window record, so that the record tells which ranges
// the picture on the screen has.
void store_drawn_ranges(const PlotLayout *L, PlotWindowRecord &W) {
    W.axis[0].drawnLow = L->axXLow;
    W.axis[0].drawnHigh = L->axXHigh;
    W.axis[1].drawnLow = L->axYLow;
    W.axis[1].drawnHigh = L->axYHigh;
}

}  // namespace

// Gives null without a display, before the first NewWindow has made the context, for window 0 and
// for a window with no entry. The pointer is borrowed: the next NewWindow on the same window frees
// that layout.
PlotLayout *xplot_layout_of(Window window) {
    XPointer found = nullptr;
    if (!disp || win_context == 0 || !window) return nullptr;
    if (XFindContext(disp, window, win_context, &found) != 0) return nullptr;
    return reinterpret_cast<PlotLayout *>(found);
}

// Made once and then shared by the windows. With GXxor, drawing the same line a second time
// restores the pixels beneath it; foreground 255 flips the low eight bits of a pixel.
void set_echoGC(Window window) {
    if (echoGC || !disp) return;
    XGCValues v;
    v.foreground = 255;
    v.line_width = 1;
    v.line_style = LineSolid;
    v.cap_style = CapButt;
    v.join_style = JoinMiter;
    v.function = GXxor;
    echoGC = XCreateGC(disp, window,
                       GCForeground | GCLineWidth | GCLineStyle | GCCapStyle | GCJoinStyle | GCFunction,
                       &v);
}

// Builds a new layout for the existing X window of slot n and puts it in place of the old one,
// which it frees. Returns 1 on success and 0 for a bad number, no memory, no window or no display.
// Pointers to the old layout kept by a caller are stale afterwards, except gra_win_info, which is
// moved along.
int NewWindow(const char *name, float xMin, float yMin, float xMax, float yMax, int n) {
    if (!valid(n)) return 0;
    switch_axis();
    // Zeroed memory makes the device state pointer start as null, which layout_drawable and
    // free_layout test.
    PlotLayout *L = static_cast<PlotLayout *>(std::calloc(1, sizeof(PlotLayout)));
    if (!L) return 0;
    Krv_init_window(L, xMin, yMin, xMax, yMax, n);
    Window w = Window(xplot_windows[n]);
    if (!w || !disp) {
        // set_X hasn't run yet, so there is no device state from it to release.
        std::free(L);
        return 0;
    }
    int width, height;
    window_size(w, &width, &height);
    XStoreName(disp, w, name);
    XSetIconName(disp, w, name);
    XWMHints wm{};
    wm.flags = InputHint | StateHint;
    wm.input = True;
    wm.initial_state = NormalState;
    XSetWMHints(disp, w, &wm);
    XSizeHints sh{};
    // The program's own proposal; the flags change below when the geometry string gives a position
    // or a size.
    sh.flags = PPosition | PSize;
    sh.x = sh.y = 0;
    sh.width = width;
    sh.height = height;
    if (geoSpec) {
        int gx, gy;
        unsigned gw, gh;
        // XParseGeometry writes only the values it finds and reports them in the mask, so each
        // variable is read under its own bit. The string 600x400+10+20 sets all four.
        int mask = XParseGeometry(geoSpec, &gx, &gy, &gw, &gh);
        if (mask & (XValue | YValue)) {
            if (mask & XValue) sh.x = gx;
            if (mask & YValue) sh.y = gy;
            // The US flags tell the window manager that the user asked for this, which carries
            // more weight than a program's P flags.
            sh.flags = (sh.flags & ~PPosition) | USPosition;
        }
        if (mask & (WidthValue | HeightValue)) {
            if (mask & WidthValue) sh.width = int(gw);
            if (mask & HeightValue) sh.height = int(gh);
            sh.flags = (sh.flags & ~PSize) | USSize;
        }
    }
    XSetWMNormalHints(disp, w, &sh);
    // Leaves the layout's area at 0 by 0, so a caller has to measure the window before drawing;
    // until then expose_window sees a changed size.
    set_X(w, &L->dev);
    // The toolkit's own events of the window are kept beside the engine's.
    XWindowAttributes a{};
    long keep = XGetWindowAttributes(disp, w, &a) ? a.your_event_mask : 0;
    // XSelectInput replaces the whole mask of this client, so leaving out the kept bits would cut
    // the widget off from its events.
    XSelectInput(disp, w,
                 keep | KeyPressMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask |
                     ExposureMask);
    set_echoGC(w);
    if (theCursor) XDefineCursor(disp, w, theCursor);
    // One context id serves the windows, with the window id as the key, so it is allocated a
    // single time.
    if (win_context == 0) win_context = XUniqueContext();
    // The old layout has to be looked up before XSaveContext overwrites its entry, or nothing
    // would be left to free it by.
    PlotLayout *old = xplot_layout_of(w);
    XSaveContext(disp, w, win_context, reinterpret_cast<XPointer>(L));
    if (old && old != L) {
        // Without this the current layout pointer would refer to freed memory after the next line.
        if (gra_win_info == old) gra_win_info = L;
        free_layout(old);
    }
    XMapWindow(disp, w);
    return 1;
}

// Makes window n current, gives it a new layout and creates what is still lacking of the shared
// contexts and the background. draw_window and the expose callback do nothing until imageGc
// exists, so this has to come before them.
void gra_xplot(int n) {
    if (!valid(n) || !disp) return;
    make_current(n);
    xtb_init(disp, screen, normPixel, bgPixel, axisFont);
    Window w = Window(xplot_windows[n]);
    if (!w) {
        std::fputs("Main window would not open\n", stderr);
        return;
    }
    const float *lim = GRAPH[n].limits;
    // The limits at 0 and 1 are the low x and y, those at 3 and 4 the high ones.
    if (!NewWindow(Prog_Name, lim[0], lim[1], lim[3], lim[4], n)) return;
    if (!graphGC) {
        XGCValues v;
        v.foreground = zeroPixel;
        v.background = bgPixel;
        unsigned long mask = GCForeground | GCBackground;
        // The font bit is set only with a font loaded; without it the server's default font stays
        // in the context.
        if (titleFont) {
            v.font = titleFont->fid;
            mask |= GCFont;
        }
        graphGC = XCreateGC(disp, w, mask, &v);
    }
    if (!imageGc) {
        XGCValues v;
        v.function = GXcopy;
        // With IncludeInferiors, drawing into a window isn't clipped by its child windows.
        v.subwindow_mode = IncludeInferiors;
        v.plane_mask = AllPlanes;
        // A context fits drawables of the same root and depth as the one it was made for, so the
        // root window makes it usable for the pixmaps of default depth as well.
        imageGc = XCreateGC(disp, RootWindow(disp, screen), GCFunction | GCSubwindowMode | GCPlaneMask, &v);
    }
    if (GraphBackGround == 8444) {
        // XtVaGetValues writes through the address a value of the resource's own type, hence the
        // Pixel variable. It holds bgPixel in case there is no drawing widget, and the first
        // window handled sets the background for the later ones too.
        Pixel background = bgPixel;
        if (mainplotwindow[n].drawing) XtVaGetValues(mainplotwindow[n].drawing, XmNbackground, &background, nullptr);
        GraphBackGround = background;
    }
}

// Gives window n a new layout and draws it at once, without waiting for an expose. With TraceOn
// set the layout is renewed but nothing is drawn.
void xplot_redrawindow(int n) {
    if (!valid(n) || !disp) return;
    make_current(n);
    const float *lim = GRAPH[n].limits;
    if (!NewWindow(Prog_Name, lim[0], lim[1], lim[3], lim[4], n)) return;
    gra_xplot(n);
    xplot_mark_redraw(n);
    Window w = Window(xplot_windows[n]);
    // Looked up only here because gra_xplot has called NewWindow again and freed the layout made
    // above.
    gra_win_info = xplot_layout_of(w);
    if (!TraceOn && gra_win_info) {
        // The new layout has no size yet, and both the transform and the pixmap are made from it.
        window_size(w, &gra_win_info->dev.areaWidth, &gra_win_info->dev.areaHeight);
        DrawWindowX(gra_win_info, 1);
    }
    // The picture is already on the screen, so exposes queued by the mapping would only repeat the
    // work.
    free_next_expose(w);
}

// Makes n current and gives it a fresh layout without drawing. gra_win_info ends up on the new
// layout, or stays as it was when NewWindow fails and null is returned.
static PlotLayout *relayout(int n) {
    make_current(n);
    const float *lim = GRAPH[n].limits;
    if (!NewWindow(Prog_Name, lim[0], lim[1], lim[3], lim[4], n)) return nullptr;
    gra_win_info = xplot_layout_of(Window(xplot_windows[n]));
    return gra_win_info;
}

void xplot_clear(int n) {
    if (!valid(n)) return;
    PlotLayout *L = relayout(n);
    if (!L) return;
    // The width just has to differ from the real one. It goes from 0 to 1 here and to 2 in
    // XCLeararea, so expose_window, measuring 600 for example, takes the window as changed and
    // draws.
    L->dev.areaWidth += 1;
    XCLeararea(Window(xplot_windows[n]));
}

// Differs from xplot_clear in marking the window for redraw before the expose is requested.
void xplot_redraw_asp(int n) {
    if (!valid(n)) return;
    if (!relayout(n)) return;
    xplot_mark_redraw(n);
    XCLeararea(Window(xplot_windows[n]));
}

// Keeps the attached layout, unlike xplot_clear and xplot_redraw_asp, and just asks for an expose.
void xplot_clear_axes(int n) {
    if (!valid(n)) return;
    make_current(n);
    XCLeararea(Window(xplot_windows[n]));
}

// Requests a redraw instead of doing one: three single pixels are cleared with exposures on, and
// the drawing follows when the Expose events are handled. The rest of the old picture stays
// visible until then.
void XCLeararea(Window w) {
    if (NODISPLAYFROMNET || !disp || !w) return;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(disp, w, &a)) return;
    // Makes the stored width wrong on purpose, so that expose_window draws instead of copying the
    // old pixmap.
    if (gra_win_info) gra_win_info->dev.areaWidth += 1;
    XClearArea(disp, w, 0, 0, 1, 1, True);
    // In a window of 600 by 400 the cleared points are 0,0 then 598,1 and 598,398.
    XClearArea(disp, w, a.width - 2, 1, 1, 1, True);
    XClearArea(disp, w, a.width - 2, a.height - 2, 1, 1, True);
}

void free_next_expose(Window w) {
    if (!disp || !w) return;
    // Waits until the server has handled the requests sent so far, so that the exposes they cause
    // are in the queue before the loop empties it. False keeps the other queued events.
    XSync(disp, False);
    XEvent ev;
    while (XCheckTypedWindowEvent(disp, w, Expose, &ev)) {
    }
}

// Compares the layout's size with the pixmap of the window in windownum, so L has to be the layout
// of that window.
int redraw_alldata(const PlotLayout *L) {
    const PlotWindowSlot &s = mainplotwindow[windownum];
    return s.pixmapWidth != L->dev.areaWidth || s.pixmapHeight != L->dev.areaHeight ? 1 : 0;
}

// Answers an expose of window w; `always` draws even when nothing changed.
static void expose_window(Window w, bool always) {
    // An expose can reach a window other than the current one, so the current number and record
    // are kept and put back at the end.
    int keptN = windownum;
    PlotWindowRecord *keptRec = GRWIN;
    int n = get_windownumNofind(w);
    PlotLayout *L = xplot_layout_of(w);
    if (n >= 0 && L) {
        make_current(n);
        gra_win_info = L;
        if (!TraceOn) {
            int width, height;
            window_size(w, &width, &height);
            // Compared before the layout takes the new size, since afterwards the difference would
            // be lost.
            bool changed = width != L->dev.areaWidth || height != L->dev.areaHeight;
            L->dev.areaWidth = width;
            L->dev.areaHeight = height;
            PlotWindowSlot &s = mainplotwindow[n];
            if (always || changed || !s.pixmap) {
                // Runs after the new size is stored: a real resize gives 1 and a full drawing,
                // while a width changed only by XCLeararea gives 0, so the snapshot can serve.
                DrawWindowX(L, redraw_alldata(L));
            } else {
                // Nothing has changed, so the finished picture with its overlays is copied without
                // going through the engine.
                XCopyArea(disp, Pixmap(s.pixmap), w, imageGc, 0, 0, unsigned(s.pixmapWidth),
                          unsigned(s.pixmapHeight), 0, 0);
                ++gryvane::xdevice_counters.copies;
            }
        }
    }
    // The whole window has been repainted, so further exposes waiting for parts of it can be
    // dropped.
    free_next_expose(w);
    windownum = keptN;
    GRWIN = keptRec;
}

void xplot_expose(Widget, void *, void *callData) {
    if (!imageGc || !callData) return;
    XmDrawingAreaCallbackStruct *cb = static_cast<XmDrawingAreaCallbackStruct *>(callData);
    // The callback may come without an event, and then the window in the callback data is used.
    Window w = cb->event ? cb->event->xexpose.window : cb->window;
    expose_window(w, false);
}

void xplot_expose2(Window w) { expose_window(w, true); }

// The choice follows windownum and not L, so callers make the window of L current first.
void DrawWindowX(PlotLayout *L, int full) {
    if (is_3d(windownum)) DrawWindowX3D(L, full);
    else DrawWindowX2D(L, full);
}

namespace {

// Draws one window through its pixmap. The layout's drawable has to be the window on entry,
// because the window number is found from it; it is the window again on return.
void draw_window(PlotLayout *L, int full, bool threeD) {
    Window w = Window(layout_drawable(L));
    int n = get_windownumNofind(w);
    if (n < 0 || !disp || !imageGc) return;
    GRWIN = &GRAPH[n];
    PlotWindowSlot &s = mainplotwindow[n];
    // Without a valid transform the pixmap and the screen keep their last picture, and only GRWIN
    // is put back.
    if (!TransformCompute(L, 0)) {
        GRWIN = &GRAPH[windownum];
        return;
    }
    int width = L->dev.areaWidth, height = L->dev.areaHeight;
    // The full flag isn't enough by itself: with a pixmap and a layout both of 600 by 400 and a
    // snapshot present, the quick path is taken even when full is 1.
    bool slow = (full && redraw_alldata(L)) || !s.pixmap || !localimage[n];
    if (slow) {
        // A pixmap of the right size is drawn over again; it is replaced only when the size
        // differs.
        if (!s.pixmap || s.pixmapWidth != width || s.pixmapHeight != height) {
            if (s.pixmap) XFreePixmap(disp, Pixmap(s.pixmap));
            s.pixmap = XCreatePixmap(disp, w, unsigned(width), unsigned(height),
                                     unsigned(DefaultDepth(disp, screen)));
            s.pixmapWidth = width;
            s.pixmapHeight = height;
        }
        fill(Pixmap(s.pixmap), width, height);
        // From here on the engine draws into the pixmap, so the steps in between don't show on the
        // screen.
        set_layout_drawable(L, s.pixmap);
        if (threeD) {
            DrawImage3D(L, n);
            DrawData3D(L);
        } else {
            DrawImage(L, n);
            DrawData(L);
        }
        if (localimage[n]) XDestroyImage(localimage[n]);
        // Taken before the overlays are drawn. Titles, axes and legends can then change without
        // the curves and maps being computed again.
        localimage[n] = XGetImage(disp, Pixmap(s.pixmap), 0, 0, unsigned(width), unsigned(height),
                                  AllPlanes, ZPixmap);
        map_aux_around(n);
        ++gryvane::xdevice_counters.fullDrawings;
    } else {
        // Putting the snapshot back wipes the old overlays out of the pixmap, so the new ones
        // don't land on top of them.
        XPutImage(disp, Pixmap(s.pixmap), imageGc, localimage[n], 0, 0, 0, 0,
                  unsigned(localimage[n]->width), unsigned(localimage[n]->height));
        set_layout_drawable(L, s.pixmap);
    }
    draw_overlays(L, n, s.pixmap, threeD);
    // The next call finds the window number through this drawable; a pixmap left here would not
    // lead back to the window.
    set_layout_drawable(L, w);
    XCopyArea(disp, Pixmap(s.pixmap), w, imageGc, 0, 0, unsigned(s.pixmapWidth),
              unsigned(s.pixmapHeight), 0, 0);
    store_drawn_ranges(L, GRAPH[n]);
    ++gryvane::xdevice_counters.drawings;
    XFlush(disp);
    GRWIN = &GRAPH[windownum];
}

// Draws the layout in gra_win_info into a temporary pixmap and returns it as an image that the
// caller destroys. Windownum, GRWIN and gra_win_info have to mean the same window. On failure it
// returns 0 and the image pointer is null.
int build_export_picture(XImage **image, int *width, int *height, unsigned long *background,
                         bool threeD) {
    *image = nullptr;
    PlotLayout *L = gra_win_info;
    if (!L || !disp || !imageGc) return 0;
    // Still before the drawable is redirected, so there is nothing to undo on this way out.
    if (!TransformCompute(L, 0)) return 0;
    int w = L->dev.areaWidth, h = L->dev.areaHeight;
    Drawable window = layout_drawable(L);
    Pixmap pm = XCreatePixmap(disp, window, unsigned(w), unsigned(h), unsigned(DefaultDepth(disp, screen)));
    fill(pm, w, h);
    set_layout_drawable(L, pm);
    // The map comes from its stored image instead of being drawn again; without one the background
    // stays.
    if (XImage *map = localimageMap[windownum])
        XPutImage(disp, pm, imageGc, map, 0, 0, 0, 0, unsigned(map->width), unsigned(map->height));
    if (threeD) DrawData3D(L);
    else DrawData(L);
    DrawRainbow(L, pm);
    DrawRainbowLabels(L);
    DrawRainbowBox(L, pm);
    DrawRainbowBoxLabels(L);
    // The axes, title, labels, legend and annotations are drawn at magnification 1, and the user's
    // values come back below. The colour scales above still use the user's values.
    float mx = my_magnify_x, my = my_magnify_y;
    my_magnify_x = my_magnify_y = 1.0f;
    if (threeD) DrawGridAndAxis3D(L);
    else if (GRWIN->circ.on) DrawGridCircular(L, 0);
    else DrawGridAndAxis(L);
    DrawTitle(L);
    if (!threeD) DrawContoursLabels(L, windownum);
    if (GRWIN->legend.shown) DrawLegend(L);
    // Switched on for the annotations alone and off again at once, since the flag is global.
    HARDCOPY = 1;
    DrawAnnotations(L);
    HARDCOPY = 0;
    my_magnify_x = mx;
    my_magnify_y = my;
    *image = XGetImage(disp, pm, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    *width = w;
    *height = h;
    *background = GraphBackGround;
    XFreePixmap(disp, pm);
    // The layout outlives this call, and its pixmap has just been freed.
    set_layout_drawable(L, window);
    return *image ? 1 : 0;
}

}  // namespace

void DrawWindowX2D(PlotLayout *L, int full) { draw_window(L, full, false); }

void DrawWindowX3D(PlotLayout *L, int full) { draw_window(L, full, true); }

// Chooses by the current window, as DrawWindowX does.
int BuildPixmapToExport(XImage **image, int *width, int *height, unsigned long *background) {
    if (is_3d(windownum)) return BuildPixmapToExport3D(image, width, height, background);
    return BuildPixmapToExport2D(image, width, height, background);
}

int BuildPixmapToExport2D(XImage **image, int *width, int *height, unsigned long *background) {
    return build_export_picture(image, width, height, background, false);
}

int BuildPixmapToExport3D(XImage **image, int *width, int *height, unsigned long *background) {
    return build_export_picture(image, width, height, background, true);
}

namespace {

// Raster pixel (c, r) takes picture pixel at; false when outside the picture.
bool stamp_source(int c, int r, int width, int height, int pw, int ph, int sampling, int *px, int *py) {
    // Mode 0 scales the picture to the raster: with a picture 800 wide and a raster 400 wide,
    // column 100 reads pixel 200. The product is taken in long to leave room for large sizes.
    // Other modes go pixel for pixel, and raster cells past the picture are skipped.
    if (sampling == 0) {
        *px = int(long(c) * pw / width);
        *py = int(long(r) * ph / height);
    } else {
        *px = c;
        *py = r;
    }
    return *px < pw && *py < ph;
}

// The colours of a surface or colour-scale box: each colour of the table in use (the map's
// when its map is shown) becomes its graphic-colour index when it is one, else the nearest
// of entries 16-255 of the application's table, which then holds that colour.
void stamp_palette(XImage *picture, int pw, int ph, unsigned char *raster, int width, int height,
                   uint16_t **red, uint16_t **green, uint16_t **blue, int sampling) {
    const ImageMapState &m = GRWIN->map;
    const bool map = m.shown != 0;
    const uint16_t *tr = map ? m.red : COLORMAP.lutRed;
    const uint16_t *tg = map ? m.green : COLORMAP.lutGreen;
    const uint16_t *tb = map ? m.blue : COLORMAP.lutBlue;
    // The pixel of each table entry as the map drawing makes it.
    std::vector<uint16_t> ramp(256);
    // One sample for each table entry; drawn as a strip of 256 by 1, pixel k then shows what entry
    // k looks like on this display.
    for (int k = 0; k < 256; ++k) ramp[size_t(k)] = uint16_t(k);
    XImage *strip = nullptr;
    LoadDirectImage(reinterpret_cast<uint8_t *>(ramp.data()), nullptr, nullptr, 256, 1,
                    const_cast<uint16_t *>(tr), const_cast<uint16_t *>(tg), const_cast<uint16_t *>(tb), 1,
                    COLORMAP.cellList, &strip, SCREEN_DEF.depth > 0 ? SCREEN_DEF.depth : DefaultDepth(disp, screen),
                    vis ? vis : DefaultVisual(disp, screen), 2, 0);
    // Without the strip the colours can't be recognised, so the raster stays as it was.
    if (!strip) return;
    unsigned long pixels[256];
    for (int k = 0; k < 256; ++k) pixels[k] = XGetPixel(strip, k, 0);
    XDestroyImage(strip);
    std::vector<uint8_t> indexes(size_t(pw) * size_t(ph));
    std::vector<uint16_t> palette(768);
    // The palette comes back as 256 reds, then 256 greens, then 256 blues, which is why the
    // offsets 256 and 512 appear below.
    TransformImageTo8b(picture, indexes.data(), tr, tg, tb, pixels, 256, GraphBackGround, palette.data());
    int mapped[256];
    for (int i = 0; i < 256; ++i) {
        int r = palette[size_t(i)], g = palette[256 + size_t(i)], b = palette[512 + size_t(i)];
        mapped[i] = -1;
        // Stops at the first graphic colour that matches exactly in the three parts, so equal
        // colours take the lowest index.
        for (int c = 0; c < 16 && mapped[i] < 0; ++c)
            if (RGB[c].red == r && RGB[c].green == g && RGB[c].blue == b) mapped[i] = c;
        if (mapped[i] >= 0) continue;
        // A negative best means that no entry has been compared yet.
        long best = -1;
        mapped[i] = 0;
        // Entries 0 to 15 are reserved for the graphic colours and can't be chosen as a near
        // match.
        for (int j = 16; j < 256; ++j) {
            long dr = long(COLORMAP.lutRed[j]) - r, dg = long(COLORMAP.lutGreen[j]) - g,
                 db = long(COLORMAP.lutBlue[j]) - b;
            // Squared distance: a colour of 100, 0, 0 against an entry of 97, 4, 0 gives 9 + 16 =
            // 25. On a tie the lower entry stays.
            long d = dr * dr + dg * dg + db * db;
            if (best < 0 || d < best) {
                best = d;
                mapped[i] = j;
            }
        }
    }
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            int px, py;
            if (!stamp_source(c, r, width, height, pw, ph, sampling, &px, &py)) continue;
            int k = indexes[size_t(py) * size_t(pw) + size_t(px)];
            // Index 1 also stands for pixels of no table colour (background, curves).
            if (k == 1 && XGetPixel(picture, px, py) != pixels[1]) continue;
            int j = mapped[k];
            raster[size_t(r) * size_t(width) + size_t(c)] = uint8_t(j);
            // The first 16 table entries already hold the graphic colours and must not be
            // overwritten.
            if (j < 16) continue;
            // Writes the picture's own colour, not the near match. When two picture colours share
            // entry j, the pixel met later decides.
            if (red && *red) (*red)[j] = palette[size_t(k)];
            if (green && *green) (*green)[j] = palette[256 + size_t(k)];
            if (blue && *blue) (*blue)[j] = palette[512 + size_t(k)];
        }
}

}  // namespace

void DrawWindowXStamps(unsigned char *raster, int width, int height, uint16_t **red,
                       uint16_t **green, uint16_t **blue, int sampling) {
    // The window must have been drawn before, which its pixmap shows; otherwise the raster and the
    // tables are left untouched.
    if (!valid(windownum) || !mainplotwindow[windownum].pixmap || !raster || width <= 0 || height <= 0)
        return;
    XImage *picture = nullptr;
    int pw = 0, ph = 0;
    unsigned long background = 0;
    if (!BuildPixmapToExport(&picture, &pw, &ph, &background) || !picture) return;
    // Index 1 stands for the background, so cells that no pass writes read as background.
    std::memset(raster, 1, size_t(width) * size_t(height));
    uint16_t **tables[3] = {red, green, blue};
    for (uint16_t **t : tables) {
        if (!t) continue;
        // A table pointer that is null gets new memory from calloc, which passes to the caller; an
        // existing table must have room for 256 entries. A null address skips that colour.
        if (!*t) *t = static_cast<uint16_t *>(std::calloc(256, sizeof(uint16_t)));
        else std::memset(*t, 0, 256 * sizeof(uint16_t));
    }
    for (int c = 0; c < 16; ++c) {
        if (red && *red) (*red)[c] = uint16_t(RGB[c].red);
        if (green && *green) (*green)[c] = uint16_t(RGB[c].green);
        if (blue && *blue) (*blue)[c] = uint16_t(RGB[c].blue);
    }
    // Surface colours go in first, so that the graphic colours of the second pass, such as curves
    // and text, end up on top.
    if (is_a_surface(windownum) || is_rainbow_box(windownum))
        stamp_palette(picture, pw, ph, raster, width, height, red, green, blue, sampling);
    // The picture reduced to graphic-colour indexes; the background and other pixels give 1.
    unsigned long graphic[16];
    for (int k = 0; k < 16; ++k) graphic[k] = RGB[k].pixel;
    std::vector<uint8_t> indexes(size_t(pw) * size_t(ph));
    TransformImageTo8b(picture, indexes.data(), nullptr, nullptr, nullptr, graphic, 16, background, nullptr);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            int px, py;
            if (!stamp_source(c, r, width, height, pw, ph, sampling, &px, &py)) continue;
            uint8_t k = indexes[size_t(py) * size_t(pw) + size_t(px)];
            // Skipping 1 keeps what the surface pass has put there.
            if (k != 1) raster[size_t(r) * size_t(width) + size_t(c)] = k;
        }
    XDestroyImage(picture);
}

// Shows the curves of the current flat plot one after another, straight on the window and past the
// pixmap, until ANIM_STOP is set. The closing expose brings the normal picture back.
void AnimatePlot(int step) {
    if (!valid(windownum) || is_3d(windownum) || !disp) return;
    Window w = Window(xplot_windows[windownum]);
    PlotLayout *L = xplot_layout_of(w);
    if (!L) return;
    window_size(w, &L->dev.areaWidth, &L->dev.areaHeight);
    // Zero width and height clear to the window's edges, and False avoids an expose that would
    // draw the normal picture into the animation.
    XClearArea(disp, w, 0, 0, 0, 0, False);
    if (!TransformCompute(L, 0)) return;
    PlotWindowRecord &W = *GRWIN;
    DrawTitle(L);
    int g0 = W.axis[0].gridStyle, g1 = W.axis[1].gridStyle;
    // The grid style is changed only while this frame is drawn; the user's styles return right
    // after.
    W.axis[0].gridStyle = W.axis[1].gridStyle = 12;
    DrawGridAndAxis(L);
    W.axis[0].gridStyle = g0;
    W.axis[1].gridStyle = g1;
    std::vector<int> listed;
    for (int i = 0; i < PLOT_CURVES; ++i)
        if (is_a_curve(i, windownum)) listed.push_back(i);
    // Alternating needs at least two curves. This test comes before the curve settings are
    // touched, so nothing has to be restored.
    if (listed.size() < 2) return;
    std::vector<int> steps;
    for (int i : listed) {
        steps.push_back(W.step[i]);
        W.shown[i] = 0;
        // Points are skipped only if at least 21 steps remain: 1000 points with step 40 give 25
        // and keep 40, while step 50 gives 20 and falls back to 1.
        W.step[i] = step > 0 && W.curves[i].count / step >= 21 ? step : 1;
    }
    ANIM_STOP = 0;
    while (!ANIM_STOP) {
        for (int i : listed) {
            if (ANIM_STOP) break;
            // Just this curve is marked as shown, so DrawData draws it alone.
            W.shown[i] = 1;
            DrawData(L);
            for (int k = 0; k <= ANIM_ELAPSE; ++k) just_a_look();
            int code = W.color[i];
            int slot = code >= 0 && code < PLOT_COLOR_CODES ? pixcolor[code] : -1;
            if (slot >= 0 && slot < 16) {
                unsigned long kept = RGB[slot].pixel;
                // Erases the curve by drawing it again in the background colour. This works
                // because the device looks up the pixel of the slot at each drawing; the real
                // pixel has to return before the next curve.
                RGB[slot].pixel = GraphBackGround;
                DrawData(L);
                RGB[slot].pixel = kept;
            }
            W.shown[i] = 0;
        }
        just_a_look();
    }
    // Relies on listed and steps having the same order, since steps[k] belongs to curve listed[k].
    for (size_t k = 0; k < listed.size(); ++k) {
        W.shown[listed[k]] = 1;
        W.step[listed[k]] = steps[k];
    }
    XCLeararea(w);
}

// Resizes the window to a width to height ratio of a to b. Nothing happens for parts that aren't
// positive, or when the ratio is already close.
void xplot_set_proportion(int n, int a, int b) {
    if (NODISPLAYFROMNET || !valid(n) || !disp || a <= 0 || b <= 0) return;
    Window w = Window(xplot_windows[n]);
    if (!w) return;
    XWindowAttributes at{};
    if (!XGetWindowAttributes(disp, w, &at) || at.width <= 0 || at.height <= 0) return;
    double W = at.width, H = at.height;
    int nw, nh;
    // Both sides are held between 300 and 700 pixels, and this limit comes before the exact ratio.
    auto keep = [](double v) { return std::clamp(float_to_int<int>(v), 300, 700); };
    if (a == b) {
        // A square takes the longer side and isn't limited.
        nw = nh = int(std::max(W, H));
    } else if (b >= a) {
        if (std::fabs(H / W - double(b) / a) < 0.5) return;
        // For 1 to 2 in a window of 600 by 600, the ratio 1 is 1 away from 2, so the width becomes
        // 300 and the height 600.
        nw = keep(H * a / b);
        nh = keep(nw * double(b) / a);
    } else {
        if (std::fabs(W / H - double(a) / b) < 0.5) return;
        // For 2 to 1 in a window of 600 by 600, the width 1200 is held to 700 and the height
        // follows from that as 350.
        nw = keep(W * a / b);
        nh = keep(nw * double(b) / a);
    }
    if (nw == at.width && nh == at.height) return;
    Widget shell = mainplotwindow[n].form;
    // The size is set on the parent of the form, not on the X window itself.
    if (shell && XtParent(shell))
        XtVaSetValues(XtParent(shell), XmNwidth, Dimension(nw), XmNheight, Dimension(nh), nullptr);
}

// With left 50, xLow 0 and xStep 0.5, column 70 gives 10. Columns outside the frame are
// extrapolated, and without a current layout the result is 0.
float xplot_convx(int column) {
    const PlotLayout *L = gra_win_info;
    return L ? L->xLow + float(column - L->left) * L->xStep : 0.0f;
}

// Rows count downward while y grows upward, so the distance from the top is subtracted from yHigh.
float xplot_convy(int row) {
    const PlotLayout *L = gra_win_info;
    return L ? L->yHigh - float(row - L->top) * L->yStep : 0.0f;
}

// The inverse of xplot_convx, rounded to the nearest column: with left 50, xLow 0 and xStep 0.5,
// the value 10 gives 70. Values outside the range stop at the frame's edge.
int xplot_convi(float x) {
    const PlotLayout *L = gra_win_info;
    if (!L) return 0;
    if (x < L->xLow) return L->left;
    if (x > L->xHigh) return L->right;
    return L->left + float_to_int<int>(std::lround((x - L->xLow) / L->xStep));
}

// As in xplot_convi, but a low y lands on the bottom, which is the larger row number.
int xplot_convj(float y) {
    const PlotLayout *L = gra_win_info;
    if (!L) return 0;
    if (y < L->yLow) return L->bottom;
    if (y > L->yHigh) return L->top;
    return L->top + float_to_int<int>(std::lround((L->yHigh - y) / L->yStep));
}

// Finds the axis values beneath pixel c, r. Axes of type 2 are searched in the stored grid and the
// others converted directly. If the number, layout or grid is missing, x and y keep what the
// caller put in them.
void get_true_values2(int n, PlotLayout *L, int c, int r, float *x, float *y) {
    if (!valid(n) || !L) return;
    const SameSurfaceCache &g = SAMESURF[n];
    if (!g.gridX || !g.gridY || g.gridColumns <= 0 || g.gridRows <= 0) return;
    const PlotWindowRecord &W = GRAPH[n];
    PlotLayout *kept = gra_win_info;
    // L stands in as the current layout while the conversions run and the old one returns at the
    // end. No return may be added between the two.
    gra_win_info = L;
    int tx = W.axis[0].type, ty = W.axis[1].type;
    if (tx != 2) xplot_convert_3(0, tx, c, x, W.axis[0].formula);
    if (ty != 2) xplot_convert_3(1, ty, r, y, W.axis[1].formula);
    if (tx == 2 || ty == 2) {
        // Squared distance in pixels between the pointer and grid point i, j, measured as that
        // point is placed on the screen.
        auto dist = [&](int i, int j) {
            size_t k = size_t(i) * size_t(g.gridColumns) + size_t(j);
            long px = L->left + std::lround((g.gridX[k] - L->axXLow) / L->xStep);
            long py = L->bottom - std::lround((g.gridY[k] - L->axYLow) / L->yStep);
            return double(px - c) * double(px - c) + double(py - r) * double(py - r);
        };
        int bi = 0, bj = 0;
        double best = -1;
        // A coarse pass over every fourth row and column finds the neighbourhood at a sixteenth of
        // the cost.
        for (int i = 0; i < g.gridRows; i += 4)
            for (int j = 0; j < g.gridColumns; j += 4) {
                double d = dist(i, j);
                if (best < 0 || d <= best) {
                    best = d;
                    bi = i;
                    bj = j;
                }
            }
        // The fine pass covers up to 8 by 8 points from 4 before the coarse hit: a hit at row 12
        // looks at rows 8 to 15, one at row 0 at rows 0 to 7.
        int i0 = std::max(bi - 4, 0), j0 = std::max(bj - 4, 0);
        int si = bi, sj = bj;
        for (int i = i0; i < std::min(i0 + 8, g.gridRows); ++i)
            for (int j = j0; j < std::min(j0 + 8, g.gridColumns); ++j) {
                double d = dist(i, j);
                if (d <= best) {
                    best = d;
                    si = i;
                    sj = j;
                }
            }
        // One grid step counts as two pixels, hence the factor 2. With gridXLow 0, gridLeft 40 and
        // unitsX 0.1, column 70 gives (140 - 40) * 0.1 = 10.
        if (tx == 2) *x = float(g.gridXLow + (2.0 * sj - g.gridLeft) * g.unitsX);
        if (ty == 2) *y = float(g.gridYHigh - (2.0 * si - g.gridTop) * g.unitsY);
    }
    gra_win_info = kept;
}

// Windows without a readout field are passed over quietly.
static void write_readout(int n, const char *text) {
    if (!valid(n) || !mainplotwindow[n].readout) return;
    XmTextSetString(mainplotwindow[n].readout, const_cast<char *>(text));
}

void set_true_values_text(int n, int c, int r) {
    if (!valid(n)) return;
    // The zeros are what gets shown when get_true_values2 returns early.
    float x = 0.0f, y = 0.0f;
    get_true_values2(n, xplot_layout_of(Window(xplot_windows[n])), c, r, &x, &y);
    char text[128];
    std::snprintf(text, sizeof text, "x= %.4g y= %.4g   ", double(x), double(y));
    write_readout(n, text);
}

// Adds the surface value beneath the pointer when the window has a computed surface with grid_mode
// 0; otherwise the plain readout is written.
void set_true_values_text2(int n, int c, int r) {
    if (!valid(n)) return;
    const ImageMapState &m = GRAPH[n].map;
    const ComputedSurface &s = RealComputedSurface[n];
    if (!(m.surfacePresent && m.gfx.grid_mode == 0 && s.values && s.columns > 0 && s.rows > 0)) {
        set_true_values_text(n, c, r);
        return;
    }
    float x = 0.0f, y = 0.0f;
    get_true_values2(n, xplot_layout_of(Window(xplot_windows[n])), c, r, &x, &y);
    const SurfaceDisplay &g = m.gfx;
    // Turns a value into a cell number: 2.5 in 0 to 10 with 100 cells gives 25, and 10 itself
    // gives 100, held to 99. Equal limits give cell 0 instead of a division by zero.
    auto cell = [](double v, double lo, double hi, int count) {
        int k = hi != lo ? float_to_int<int>(count * (v - lo) / (hi - lo)) : 0;
        return std::clamp(k, 0, count - 1);
    };
    int col = cell(x, g.x_min, g.x_max, s.columns);
    int row = cell(y, g.y_min, g.y_max, s.rows);
    // Rows are stored from the top down while cells count up from y_min: with 50 rows, cell 0
    // reads stored row 49.
    double v = s.values[size_t(s.rows - 1 - row) * size_t(s.columns) + size_t(col)];
    char text[160];
    std::snprintf(text, sizeof text, "x= %.4g y= %.4g (%f)", double(x), double(y), v);
    write_readout(n, text);
}
