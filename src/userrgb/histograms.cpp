// Stretch histograms of the user RGB composition dialog: the counted bytes drawn as bars
// over the colour-table ramp, with value labels along the left edge; and the rubber band
// that cuts a range on them with the mouse.
#include <hdf/mfhdf.h>

#include <X11/cursorfont.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "content/content.h"
#include "overlay/overlay.h"
#include "userrgb/histogram_picture.h"
#include "userrgb/userrgb.h"
#include "userrgb/windows.h"

namespace gryvane {
namespace userrgb {

std::vector<uint16_t> histogram_picture(const int32_t *counts, int bins, int W, int H) {
    // Negative sizes count as 0, since they would otherwise turn into huge unsigned ones.
    std::vector<uint16_t> picture(size_t(std::max(W, 0)) * size_t(std::max(H, 0)));
    if (W < 1 || H < 1) return picture;
    for (int r = 0; r < H; r++) {
        // The ramp falls from 255 at the top; a height of 4 gives rows of 255, 191, 127 and 63.
        const uint16_t v = uint16_t(int(255.0 - 255.0 * r / H));
        std::fill(picture.begin() + long(r) * W, picture.begin() + long(r + 1) * W, v);
    }
    int64_t max = 0;
    // The first and last bins are left out, so that a pile-up at the ends does not flatten the
    // other bars.
    for (int b = 1; b <= bins - 2 && b < 256; b++) max = std::max<int64_t>(max, counts[b]);
    // With nothing between the end bins there is no scale to divide by, and the bare ramp is
    // returned.
    if (max == 0 || bins < 1) return picture;
    for (int i = 0; i < H; i++) {
        // Rows are counted from the bottom: with 256 bins over 128 rows, row 10 shows bin 20. The
        // upper limit keeps rounding from running past the last bin.
        const int bin = std::min(int(float(i) * float(bins) / float(H)), std::min(bins, 256) - 1);
        // With W 102, a maximum of 50 and a count of 25, the bar starts at column 50 and ends at
        // 99. An end bin may exceed the maximum and make this negative, hence the cut at 0 below.
        const int64_t x = (W - 2) - int64_t(counts[bin]) * (W - 2) / max;
        const int row = H - 1 - i;
        const int x0 = int(std::max<int64_t>(x, 0));
        for (int c = x0; c < W - 2; c++) picture[size_t(row) * W + c] = 257;
        // A bin of count 0 marks the pixel at the margin.
        if (x0 >= W - 2 && W >= 2) picture[size_t(row) * W + (W - 2)] = 257;
    }
    return picture;
}

// Spaces eleven values evenly from the bottom up. For 0 to 50 over 100 rows, the first two
// fractional labels are "0.0" at baseline 99 and "5.0" at 89.
std::vector<HistogramLabel> histogram_labels(double lo, double hi, int H, bool real) {
    std::vector<HistogramLabel> labels;
    if (lo == hi) return labels;
    const double step = (hi - lo) / 10;
    const double a = std::fabs(hi);
    // The upper bound alone picks the format: the larger it is, the fewer decimals are shown.
    const char *format = real ? (a < 2 ? "%.3f" : a < 10 ? "%.2f" : a < 100 ? "%.1f" : "%.0f")
                              : (a > 100000 ? "%8d" : a > 10000 ? "%5d" : "%4d");
    for (int i = 0; i <= 10; i++) {
        char t[64];
        if (real) std::snprintf(t, sizeof t, format, double(float(lo + i * step)));
        else std::snprintf(t, sizeof t, format, int(std::trunc(lo + i * step)));
        labels.push_back({int(H - i * double(H) / 10 - 1), t});
    }
    return labels;
}

}  // namespace userrgb
}  // namespace gryvane

// Replaces the caller's pixmap with a new drawing of the histogram; the caller keeps the handle
// and passes it in again next time.
void draw_stretch_histo(Widget, unsigned long *pixmap, double usedMin, double usedMax,
                        double userMin, double userMax, const int32_t *counts) {
    namespace ur = gryvane::userrgb;
    if (!display || !pixmap || !counts) return;
    const UserRgbRecord &s = UserRGB[URGBWIND < 0 || URGBWIND >= 10 ? 0 : URGBWIND];
    const int W = s.histo_width, H = s.histo_height;
    // The old pixmap is released and its handle cleared before the size test, so an early return
    // does not leave a stale handle behind.
    if (*pixmap) XFreePixmap(display, *pixmap);
    *pixmap = 0;
    if (W < 1 || H < 1) return;
    const int screen = DefaultScreen(display);
    *pixmap = XCreatePixmap(display, RootWindow(display, screen), unsigned(W), unsigned(H),
                            unsigned(DefaultDepth(display, screen)));
    std::vector<uint16_t> picture = ur::histogram_picture(counts, s.histo_bins, W, H);
    double lo = userMin, hi = userMax;
    // The labels follow the user range, then the used range, and finally 0 to 255 when both are
    // empty.
    if (lo == hi) lo = usedMin, hi = usedMax;
    if (lo == hi) lo = 0, hi = 255;
    const bool logMode = s.linear == 0;
    // This is the conversion mouse_cut_range applies, so a cut made with the mouse agrees with the
    // labels.
    if (logMode) lo = lo > 0 ? std::log(lo) : 0, hi = hi > 0 ? std::log(hi) : 0;
    XImage *image = nullptr;
    LoadDirectImage(reinterpret_cast<uint8_t *>(picture.data()), nullptr, nullptr, W, H,
                    COLORMAP.lutRed, COLORMAP.lutGreen, COLORMAP.lutBlue, 0, COLORMAP.pixelMap,
                    &image, SCREEN_DEF.depth, SCREEN_DEF.visual, 2, 0);
    GC gc = SCREEN_DEF.gc ? SCREEN_DEF.gc : DefaultGC(display, screen);
    if (image) {
        XPutImage(display, *pixmap, gc, image, 0, 0, 0, 0, unsigned(W), unsigned(H));
        XDestroyImage(image);
    }
    // Logarithms and calibrated values have fractions even when the data set holds integers.
    const bool real = s.number_type == DFNT_FLOAT32 || s.number_type == DFNT_FLOAT64 || logMode ||
                      DO_CALIBRATION();
    XSetBackground(display, gc, graphic_colors[1].pixel);
    XSetForeground(display, gc, graphic_colors[6].pixel);
    // XDrawImageString also fills the background of the text, which keeps the labels readable over
    // ramp and bars.
    for (const ur::HistogramLabel &l : ur::histogram_labels(lo, hi, H, real))
        XDrawImageString(display, *pixmap, gc, 5, l.y, l.text.c_str(), int(l.text.size()));
}

// ---- the rubber band of the mouse cut-off

BoxEchoRect BoxEcho = {0, 0, 0, 0};

namespace {

// Created by the first get_box2 and kept for later boxes.
GC g_echo = nullptr;

// The three histogram areas' windows, red, green, blue; 0 for an area not there.
void area_windows(Window out[3]) {
    for (int c = 0; c < 3; c++) {
        Widget a = build_rgb_widget(gryvane::userrgb::CHANNEL_WIDGETS[c].histogram);
        out[c] = a ? XtWindow(a) : 0;
    }
}

void define_areas(Cursor *cursor, unsigned shape) {
    if (!display) return;
    // The cursor is created on first use and kept in the caller's variable.
    if (!*cursor) *cursor = XCreateFontCursor(display, shape);
    Window w[3];
    area_windows(w);
    for (Window x : w)
        if (x) XDefineCursor(display, x, *cursor);
}

bool is_pointer_event(const XEvent &ev) {
    return ev.type == ButtonPress || ev.type == ButtonRelease || ev.type == MotionNotify;
}

// Drawing is by exclusive or, so a second call with the same corners erases the box. The corners
// are sorted because a drag may go up or left, while X takes unsigned sizes.
void echo_box(Window w, int x0, int y0, int x1, int y1) {
    BoxEcho.x = int16_t(std::min(x0, x1));
    BoxEcho.y = int16_t(std::min(y0, y1));
    BoxEcho.width = uint16_t(std::abs(x1 - x0));
    BoxEcho.height = uint16_t(std::abs(y1 - y0));
    XDrawRectangle(display, w, g_echo, BoxEcho.x, BoxEcho.y, BoxEcho.width, BoxEcho.height);
    XFlush(display);
}

void pointer_at(Window w, int *x, int *y) {
    Window root, child;
    int rx, ry;
    unsigned mask;
    QUERYPointer(w, &root, &child, &rx, &ry, x, y, &mask, 0);
}

}  // namespace

void set_cursor_watchspec() { define_areas(&cursorWatch, XC_right_ptr); }
void set_cursor_normalspec() { define_areas(&defaultCursor, XC_left_ptr); }

// Returns 1 or -1, so callers must compare with 1 and not test for non-zero. Window 0 is refused
// first, because it would match an area that is not there.
int is_the_cursor_in_a_drawingspec(Window window) {
    if (!window) return -1;
    Window w[3];
    area_windows(w);
    for (Window x : w)
        if (x == window) return 1;
    return -1;
}

// Does nothing when the context already exists. The exclusive-or function is what lets echo_box
// remove a box without redrawing the histogram.
void create_echoGCspec(GC *gc) {
    if (!display || !gc || *gc) return;
    XGCValues v;
    v.function = GXxor;
    v.line_width = 2;
    v.line_style = LineSolid;
    v.cap_style = CapButt;
    v.join_style = JoinMiter;
    v.foreground = DefaultVisual(display, DefaultScreen(display))->c_class == TrueColor
                       ? 0x55555555UL
                       : 0x55UL;
    *gc = XCreateGC(display, RootWindow(display, DefaultScreen(display)),
                    GCFunction | GCLineWidth | GCLineStyle | GCCapStyle | GCJoinStyle |
                        GCForeground,
                    &v);
}

// Waits for a pointer event in one of the histograms, reports its window and position, and grabs
// the pointer there. Returns 1 when the grab succeeded.
int ze_grab_cursorspec(Window *window, int *x, int *y) {
    set_cursor_watchspec();
    // Events handled during the wait can start another one, so the waits are counted; the normal
    // cursor returns only when the last of them ends.
    PCURRENTGRABS++;
    if (PCURRENTGRABS > 1) {
        char message[128];
        std::snprintf(message, sizeof message,
                      "%d: pending requests (Page Setting menu). Enter %d (box,line..)",
                      PCURRENTGRABS, PCURRENTGRABS);
        hdf_message(message);
    }
    for (;;) {
        XEvent ev;
        XtAppNextEvent(UxAppContext, &ev);
        if (is_pointer_event(ev) && is_the_cursor_in_a_drawingspec(ev.xany.window) == 1) {
            *window = ev.xany.window;
            pointer_at(*window, x, y);
            break;
        }
        // Other events are put back and handled by the program's own loop step, so the rest of the
        // interface keeps working during the wait.
        XPutBackEvent(display, &ev);
        just_a_look();
    }
    if (--PCURRENTGRABS == 0) set_cursor_normalspec();
    GC zoomGc = nullptr;
    ze_grab_init_cursor(*window, &zoomGc);  // makes sure the zoom cursor exists
    // The histogram is also the confining window, so the pointer cannot leave it while the grab
    // lasts.
    return XGrabPointer(display, *window, True,
                        ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            ButtonMotionMask,
                        GrabModeAsync, GrabModeAsync, *window, myzoomCursor,
                        CurrentTime) == GrabSuccess
               ? 1
               : 0;
}

// Lets the user drag a box in a histogram and returns its sorted edges in window pixels. Without a
// display the outputs are left untouched, so the caller must set them beforehand.
void get_box2(Window *window, float *left, float *top, float *right, float *bottom) {
    if (!display || !window) return;
    create_echoGCspec(&g_echo);
    int x = 0, y = 0;
    ze_grab_cursorspec(window, &x, &y);  // a failed grab still lets the box be dragged
    const Window w = *window;
    // The box starts two pixels wide and high, so a release without any movement at 40, 60 gives
    // 40 to 42 and 60 to 62.
    int cx = x + 2, cy = y + 2;
    echo_box(w, x, y, cx, cy);
    for (;;) {
        XEvent ev;
        XtAppNextEvent(UxAppContext, &ev);
        if (ev.type == MotionNotify) {
            int px = 0, py = 0;
            pointer_at(w, &px, &py);
            // The old box has to be erased with its old corner before the corner moves, or its
            // outline would stay on the screen.
            echo_box(w, x, y, cx, cy);
            cx = px, cy = py;
            echo_box(w, x, y, cx, cy);
            continue;
        }
        if (ev.type == ButtonRelease) {
            // Drawing the last box once more removes it, leaving the histogram as it was.
            echo_box(w, x, y, cx, cy);
            XUngrabPointer(display, CurrentTime);
            XFlush(display);
            break;
        }
        XPutBackEvent(display, &ev);
        just_a_look_one();
    }
    *left = float(std::min(x, cx)), *right = float(std::max(x, cx));
    *top = float(std::min(y, cy)), *bottom = float(std::max(y, cy));
}
