// Cursors, pointer queries and rubber-band selection of lines and boxes on the image
// drawings of the system.
#include <X11/cursorfont.h>

#include <algorithm>
#include <cstdlib>

#include "app/display.h"
#include "app/forms.h"
#include "app/hook.h"
#include "app/hooks.h"

Cursor defaultCursor = 0;
Cursor cursorWatch = 0;
// Made on first use by ze_grab_init_cursor, as is echoGC8 below; grab_on needs it to exist.
Cursor myzoomCursor = 0;
int PCURRENTGRABS = 0;
GC echoGC8 = nullptr;

namespace {

const char *const kLinePrompt = "Select a radial: Push the right hand button from the start point to the end point";
const char *const kBoxPrompt = "Select a box: Push the right hand button from the start point to the end point";

// Image drawings in table order: generic image, magnifier, MODIS, AIRS, user RGB.
std::vector<gryvane::ImageDrawing> image_drawings() {
    return gryvane::call_hook(gryvane::APP_HOOKS.image_drawings);
}

// Calls f for each drawing that has a window; records with window 0 are passed over.
template <typename F>
void for_each_drawing(F f) {
    for (const gryvane::ImageDrawing &d : image_drawings())
        if (d.window) f(Window(d.window));
}

// The drawing that shows the window; for any other window a one-to-one mapping of kind -1.
// A record may still name a window that another drawing now uses: the last one listed
// holds it (a user RGB window before all).
gryvane::ImageDrawing drawing_of(Window window) {
    gryvane::ImageDrawing found = {0, -1, 0, 0, 1.0f, 1.0f};
    if (window)
        for (const gryvane::ImageDrawing &d : image_drawings())
            if (d.window == window) found = d;
    return found;
}

bool is_pointer_event(const XEvent &ev) {
    return ev.type == ButtonPress || ev.type == ButtonRelease || ev.type == MotionNotify;
}

// With motion hints the server need not report each movement, so the callers take the position
// from pointer_in at each MotionNotify and not from the event. True is returned only if the server
// granted the grab.
int grab_on(Window window) {
    return XGrabPointer(display, window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                                   PointerMotionHintMask,
                        GrabModeAsync, GrabModeAsync, window, myzoomCursor, CurrentTime) == GrabSuccess;
}

// Keeps the position relative to `window` and the button state; the root position and the child
// window are dropped.
void pointer_in(Window window, int *x, int *y, unsigned *mask) {
    Window root, child;
    int rx, ry;
    QUERYPointer(window, &root, &child, &rx, &ry, x, y, mask, 1);
}

// Drags the rubber band from (x1, y1) until a button release; the end point comes back.
// With `cycle` each drawing takes the next plane mask; without it the context's own is kept.
void drag(int shape, Window window, GC gc, int x1, int y1, int *x2, int *y2, bool coordinateHook,
          int cycle = 1) {
    *x2 = x1;
    *y2 = y1;
    // The context draws in XOR, so drawing the same shape twice restores the picture. Each erasing
    // call passes cycle 0 to keep the plane mask of the drawing it removes; a new mask would leave
    // traces on the old planes.
    drawmarkers(shape, cycle, window, gc, x1, y1, *x2, *y2);
    for (;;) {
        XEvent ev;
        XtAppNextEvent(UxAppContext, &ev);
        // The end point is that of the last motion handled; the position in the release event is
        // not used. The band is erased before the grab made by the caller is given up.
        if (ev.type == ButtonRelease) {
            drawmarkers(shape, 0, window, gc, x1, y1, *x2, *y2);
            XUngrabPointer(display, CurrentTime);
            XFlush(display);
            return;
        }
        if (ev.type == MotionNotify) {
            int x, y;
            unsigned mask;
            pointer_in(window, &x, &y, &mask);
            if (coordinateHook) Update_coordin(window, x, y);
            // A motion that ends on the same pixel needs no redraw.
            if (x != *x2 || y != *y2) {
                drawmarkers(shape, 0, window, gc, x1, y1, *x2, *y2);
                *x2 = x;
                *y2 = y;
                drawmarkers(shape, cycle, window, gc, x1, y1, *x2, *y2);
            }
            continue;
        }
        // Other events go back to the head of the queue and are dispatched at once, so that
        // windows are still redrawn during a drag.
        XPutBackEvent(display, &ev);
        just_a_look_one();
    }
}

// The rubber-band context: white, two pixels wide, XOR on all planes.
GC xor_gc() {
    XGCValues v;
    v.foreground = graphic_colors[1].pixel;
    v.line_width = 2;
    v.line_style = LineSolid;
    v.cap_style = CapButt;
    v.join_style = JoinMiter;
    v.function = GXxor;
    v.plane_mask = AllPlanes;
    return XCreateGC(display, RootWindow(display, screen),
                     GCForeground | GCLineWidth | GCLineStyle | GCCapStyle | GCJoinStyle | GCFunction |
                         GCPlaneMask,
                     &v);
}

void order(int *a, int *b) {
    if (*a > *b) std::swap(*a, *b);
}

// Waits for the pointer in one of the image drawings, drags from there and gives both points in
// image pixels. `window` receives the drawing that was used.
void get_shape(int shape, Window *window, int *x1, int *y1, int *x2, int *y2) {
    display_message(shape == 0 ? kLinePrompt : kBoxPrompt);
    GC gc;
    ze_grab_cursor(window, x1, y1, &gc);  // a failed grab still ends at the next release
    display_message_quit();
    // A box on the generic image is drawn on all planes so that it shows on any picture;
    // a single cycled plane hardly changes a dark picture.
    const bool allPlanes = shape == 1 && is_the_cursor_in_a_drawing(*window) == 0;
    // Replaces the context from ze_grab_cursor. Cycle 0 has to go with it, or drawmarkers would
    // set a plane mask on it.
    if (allPlanes) gc = gryvane::image_box_gc();
    drag(shape, *window, gc, *x1, *y1, x2, y2, true, allPlanes ? 0 : 1);
    screen_to_image(*window, x1, y1);
    screen_to_image(*window, x2, y2);
    // Ordered after the conversion, so that the first corner has the smaller image coordinates
    // whichever way the box was dragged.
    if (shape == 1) {
        order(x1, x2);
        order(y1, y2);
    }
}

// The same selection in the window of a given widget, with the points left in window coordinates.
// It returns 0 without writing them if the grab fails, otherwise 1.
int get_shape_dir(int shape, Widget drawing, int *x1, int *y1, int *x2, int *y2) {
    Window window = XtWindow(drawing);
    display_message(shape == 0 ? kLinePrompt : kBoxPrompt);
    GC gc;
    // Comes before grab_on, which uses the cursor made here.
    ze_grab_init_cursor(window, &gc);
    set_cursor_watch(window);
    if (!grab_on(window)) return 0;
    // First a motion with no button held, then one with a button held.
    for (int phase = 0; phase < 2;) {
        XEvent ev;
        XtAppNextEvent(UxAppContext, &ev);
        if (ev.type != MotionNotify) {
            XPutBackEvent(display, &ev);
            just_a_look_one();
            continue;
        }
        unsigned mask;
        pointer_in(window, x1, y1, &mask);
        const bool held = mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
        // A button already held at the start cannot begin the shape: it must first be seen
        // released. Each motion overwrites the start point, so it ends up where the held button is
        // first seen.
        if (phase == 0 && !held) phase = 1;
        else if (phase == 1 && held) phase = 2;
    }
    display_message_quit();
    set_cursor_normal(window);
    // No coordinate display here, and the plane mask changes with each new band.
    drag(shape, window, gc, *x1, *y1, x2, y2, false);
    if (shape == 1) {
        order(x1, x2);
        order(y1, y2);
    }
    return 1;
}

// Draws in window coordinates and does nothing without a display or image context. Colors outside
// 0 to 15 become 0. The color and line style stay set in the shared image context, so other users
// of it must set their own.
void draw_shape(int shape, Window window, int x1, int y1, int x2, int y2, int color, int width) {
    if (!display || !INITC.imageGc) return;
    if (color < 0 || color > 15) color = 0;
    XSetForeground(display, INITC.imageGc, graphic_colors[color].pixel);
    XSetLineAttributes(display, INITC.imageGc, unsigned(std::max(width, 0)), LineSolid, CapButt, JoinMiter);
    if (shape == 1)
        XDrawRectangle(display, window, INITC.imageGc, x1, y1, unsigned(x2 - x1), unsigned(y2 - y1));
    else
        XDrawLine(display, window, INITC.imageGc, x1, y1, x2, y2);
    XFlush(display);
}

}  // namespace

// Handles what is pending and returns without waiting. X events are dispatched here; timers and
// other input go through XtAppProcessEvent.
void just_a_look() {
    if (!UxAppContext) return;
    while (XtInputMask mask = XtAppPending(UxAppContext)) {
        if (mask & XtIMXEvent) {
            XEvent ev;
            XtAppNextEvent(UxAppContext, &ev);
            XtDispatchEvent(&ev);
        } else {
            XtAppProcessEvent(UxAppContext, mask);
        }
    }
}

// Unlike just_a_look, waits if no event is queued. After XPutBackEvent it takes the event just put
// back.
void just_a_look_one() {
    if (!UxAppContext) return;
    XEvent ev;
    XtAppNextEvent(UxAppContext, &ev);
    XtDispatchEvent(&ev);
}

void set_cursor_normal(Window window) {
    if (display && window) XDefineCursor(display, window, defaultCursor);
}

void set_cursor_watch(Window window) {
    if (display && window) XDefineCursor(display, window, cursorWatch);
}

void define_all_cursors_normal() {
    if (display) for_each_drawing(set_cursor_normal);
}

void define_all_cursors_watch() {
    if (display) for_each_drawing(set_cursor_watch);
}

// The kind is 0 for the generic image and -1 for a window that is no image drawing.
int is_the_cursor_in_a_drawing(Window window) { return drawing_of(window).kind; }

// Converts the point in place and returns the kind of drawing, so that a caller can tell a window
// outside the table by -1.
int screen_to_image(Window window, int *x, int *y) {
    const gryvane::ImageDrawing m = drawing_of(window);
    *x = gryvane::drawing_to_image(m.kind, *x, m.originX, m.scaleX);
    *y = gryvane::drawing_to_image(m.kind, *y, m.originY, m.scaleY);
    return m.kind;
}

int image_to_screen(Window window, int *x, int *y) {
    const gryvane::ImageDrawing m = drawing_of(window);
    *x = gryvane::image_to_drawing(m.kind, *x, m.originX, m.scaleX);
    *y = gryvane::image_to_drawing(m.kind, *y, m.originY, m.scaleY);
    return m.kind;
}

// Shape 0 is a line and shape 1 a box; other values draw nothing. The box corners may come in any
// order, as a drag can go up or left: (50, 40) to (20, 60) is drawn at (20, 40), 30 wide and 20
// high. Cycle 0 leaves the plane mask of `gc` alone.
void drawmarkers(int shape, int cycle, Window window, GC gc, int x1, int y1, int x2, int y2) {
    if (cycle) XSetPlaneMask(display, gc, gryvane::next_draw_mask());
    if (shape == 0)
        XDrawLine(display, window, gc, x1, y1, x2, y2);
    else if (shape == 1)
        XDrawRectangle(display, window, gc, std::min(x1, x2), std::min(y1, y2), unsigned(std::abs(x2 - x1)),
                       unsigned(std::abs(y2 - y1)));
    XFlush(display);
}

void ze_grab_init_cursor(Window, GC *gc) {
    if (!myzoomCursor) {
        myzoomCursor = XCreateFontCursor(display, XC_crosshair);
        if (IsDefaultPseudo() && SCREEN_DEF.workColormap) {
            XColor fg{}, bg{};
            // XRecolorCursor works from red, green and blue values, so the two pixels are first
            // looked up in the work colormap.
            fg.pixel = graphic_colors[2].pixel;
            bg.pixel = graphic_colors[1].pixel;
            XQueryColor(display, SCREEN_DEF.workColormap, &fg);
            XQueryColor(display, SCREEN_DEF.workColormap, &bg);
            XRecolorCursor(display, myzoomCursor, &fg, &bg);
        }
    }
    if (!echoGC8) echoGC8 = xor_gc();
    *gc = echoGC8;
}

namespace gryvane {

// Kept apart from echoGC8, whose plane mask drawmarkers changes: this one stays on all planes as
// long as it is used with cycle 0. It is made once and then reused.
GC image_box_gc() {
    static GC gc = nullptr;
    if (!gc) {
        gc = xor_gc();
    }
    return gc;
}

}  // namespace gryvane

// Blocks until a pointer event, even a plain motion, comes from an image drawing. That event is
// consumed, and its window and the pointer position there are the start of the shape. The result
// tells whether the grab succeeded; the other outputs are set either way.
int ze_grab_cursor(Window *window, int *x, int *y, GC *gc) {
    define_all_cursors_watch();
    for (;;) {
        XEvent ev;
        XtAppNextEvent(UxAppContext, &ev);
        if (is_pointer_event(ev) && is_the_cursor_in_a_drawing(ev.xany.window) >= 0) {
            *window = ev.xany.window;
            unsigned mask;
            pointer_in(*window, x, y, &mask);
            break;
        }
        // Put back so that just_a_look dispatches it with whatever else is pending.
        XPutBackEvent(display, &ev);
        just_a_look();
    }
    define_all_cursors_normal();
    ze_grab_init_cursor(*window, gc);
    return grab_on(*window);
}

void ze_get_line(Window *window, int *x1, int *y1, int *x2, int *y2) { get_shape(0, window, x1, y1, x2, y2); }

void ze_get_box(Window *window, int *x1, int *y1, int *x2, int *y2) { get_shape(1, window, x1, y1, x2, y2); }

int ze_get_line_dir(Widget drawing, int *x1, int *y1, int *x2, int *y2) {
    return get_shape_dir(0, drawing, x1, y1, x2, y2);
}

int ze_get_box_dir(Widget drawing, int *x1, int *y1, int *x2, int *y2) {
    return get_shape_dir(1, drawing, x1, y1, x2, y2);
}

// Takes image coordinates, as ze_get_line returns them; the caller's values are not changed.
void ze_draw_line(Window window, int x1, int y1, int x2, int y2, int color, int width) {
    image_to_screen(window, &x1, &y1);
    image_to_screen(window, &x2, &y2);
    draw_shape(0, window, x1, y1, x2, y2, color, width);
}

void ze_draw_box(Window window, int x1, int y1, int x2, int y2, int color, int width) {
    image_to_screen(window, &x1, &y1);
    image_to_screen(window, &x2, &y2);
    // Ordered after the mapping to the screen, because draw_shape needs the smaller corner first.
    order(&x1, &x2);
    order(&y1, &y2);
    draw_shape(1, window, x1, y1, x2, y2, color, width);
}

void ze_draw_line_dir(Window window, int x1, int y1, int x2, int y2, int color, int width) {
    draw_shape(0, window, x1, y1, x2, y2, color, width);
}

// Takes window coordinates with the smaller corner first, the form in which ze_get_box_dir returns
// them.
void ze_draw_box_dir(Window window, int x1, int y1, int x2, int y2, int color, int width) {
    draw_shape(1, window, x1, y1, x2, y2, color, width);
}

void Update_coordin(Window, int, int) {}
void display_message(const char *) {}
void display_message_quit() {}
