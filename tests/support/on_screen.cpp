/*
 * Checks through the X server whether a widget can really be seen, counts what it has drawn, and
 * clicks it with synthetic pointer events. hidden_reason compares boxes in root coordinates while
 * climbing the window tree; the ink functions share each_ink, which reads the pixels back. Clicks
 * go through the XTest extension, so they reach whichever window lies under the pointer, as a
 * user's would. The functions sync with the server before they look, and a click also runs the
 * toolkit's event handling before it returns.
 */
#include "support/on_screen.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <Xm/RowColumn.h>
#include <unistd.h>

#include <cstdio>

#include "support/xvfb.h"

namespace gryvane_test {

namespace {

// Boxes are half open: one ending at x = 10 does not overlap one starting there. A box that shares
// edges with its container still counts as inside.
struct Box {
    int x, y, w, h;
    bool overlaps(const Box &o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    bool inside(const Box &o) const {
        return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h;
    }
};

// The window's outer box (border included) in root coordinates.
bool outer_box(Display *d, Window win, Box *box, bool *viewable) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, win, &a)) return false;
    // The translated point (0, 0) is the corner inside the border, so the border width is taken
    // off to reach the outer corner.
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
    *box = Box{rx - a.border_width, ry - a.border_width, a.width + 2 * a.border_width,
               a.height + 2 * a.border_width};
    *viewable = a.map_state == IsViewable;
    return true;
}

std::string hex(Window w) {
    char t[32];
    std::snprintf(t, sizeof t, "0x%lx", (unsigned long)w);
    return t;
}

// The widget name of one of our windows, else its number.
std::string window_name(Display *d, Window w) {
    Widget widget = XtWindowToWidget(d, w);
    return widget ? std::string(XtName(widget)) + " " + hex(w) : "window " + hex(w);
}

// Pumps the toolkit over at least 100 ms, so that events arriving only after an earlier round are
// handled too.
void settle_events() {
    for (int i = 0; i < 5; i++) {
        pump_toolkit();
        usleep(20000);
    }
    pump_toolkit();
}

}  // namespace

// Gives an empty string when nothing hides the widget, otherwise the first reason found. The box
// tested is the widget's own, without its border, and even partial cover or clipping counts as
// hidden.
std::string hidden_reason(Widget w) {
    if (!w) return "no widget";
    Display *d = XtDisplay(w);
    XSync(d, False);
    if (!XtIsRealized(w)) return std::string(XtName(w)) + " is not realised";
    const Window root = DefaultRootWindow(d);
    Window win = XtWindow(w);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, win, &a)) return "no window";
    if (a.map_state != IsViewable) return std::string(XtName(w)) + " is not viewable";
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(d, win, root, 0, 0, &rx, &ry, &child);
    const Box self{rx, ry, a.width, a.height};
    const Box screen{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    const std::string name = XtName(w);
    char where[96];
    std::snprintf(where, sizeof where, " (%d,%d %dx%d)", self.x, self.y, self.w, self.h);
    if (!self.inside(screen)) return name + where + " is outside the screen";
    // Climbs from the widget's window to the root. Each level looks for clipping by the parent and
    // for cover by later siblings, since a window stacked above any ancestor can hide the widget
    // as well.
    for (Window cur = win; cur != root;) {
        Window rootRet = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, cur, &rootRet, &parent, &kids, &n)) return "no window tree";
        if (kids) XFree(kids);
        // The root needs no such test, as the screen check above has already covered it.
        if (parent != root) {
            Box p{};
            bool viewable = false;
            if (outer_box(d, parent, &p, &viewable) && !self.inside(p))
                return name + where + " is cut by its ancestor " + hex(parent);
        }
        Window *siblings = nullptr;
        // This call overwrites `parent` with the parent's own parent, which is why the step up at
        // the end of the loop asks again for the parent of `cur`.
        if (!XQueryTree(d, parent, &rootRet, &parent, &siblings, &n)) return "no window tree";
        bool above = false;
        std::string covered;
        // Siblings come bottom to top: everything after `cur` lies above it.
        for (unsigned i = 0; i < n && covered.empty(); i++) {
            if (siblings[i] == cur) {
                above = true;
                continue;
            }
            if (!above) continue;
            Box s{};
            bool viewable = false;
            if (outer_box(d, siblings[i], &s, &viewable) && viewable && s.overlaps(self))
                covered = name + where + " is covered by " + window_name(d, siblings[i]);
        }
        if (siblings) XFree(siblings);
        if (!covered.empty()) return covered;
        Window up = 0;
        XQueryTree(d, cur, &rootRet, &up, &siblings, &n);
        if (siblings) XFree(siblings);
        cur = up;
    }
    return "";
}

namespace {

// Calls `ink(i, j)` for every pixel of the area that differs from the background.
template <class Ink>
bool each_ink(Widget w, int x, int y, int width, int height, Ink ink) {
    // False means that no picture could be taken; `ink` has then not been called at all.
    if (!w || !XtIsRealized(w)) return false;
    Display *d = XtDisplay(w);
    XSync(d, False);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, XtWindow(w), &a)) return false;
    // A width of 0 or less selects the whole window and replaces the other three numbers as well.
    if (width <= 0) x = 0, y = 0, width = a.width, height = a.height;
    Pixel background = 0;
    XtVaGetValues(w, XtNbackground, &background, nullptr);
    XImage *shot =
        XGetImage(d, XtWindow(w), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!shot) return false;
    // XGetPixel counts from the corner of the picture, while `ink` receives window coordinates,
    // hence the added x and y.
    for (int j = 0; j < height; j++)
        for (int i = 0; i < width; i++)
            if (XGetPixel(shot, i, j) != background) ink(x + i, y + j);
    XDestroyImage(shot);
    return true;
}

}  // namespace

// Gives 0 both for an empty area and when no picture could be taken.
int ink_pixels(Widget w, int x, int y, int width, int height) {
    int count = 0;
    each_ink(w, x, y, width, height, [&](int, int) { count++; });
    return count;
}

bool ink_extent(Widget w, int *x0, int *y0, int *x1, int *y1) {
    // The start values lie beyond any real coordinate, so the first ink pixel sets all four. If
    // `right` is still -1, there was no ink and the outputs stay untouched. The bounds are
    // inclusive: a single pixel at (5, 7) gives x0 = x1 = 5 and y0 = y1 = 7.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    each_ink(w, 0, 0, 0, 0, [&](int i, int j) {
        left = i < left ? i : left, right = i > right ? i : right;
        top = j < top ? j : top, bottom = j > bottom ? j : bottom;
    });
    if (right < 0) return false;
    *x0 = left, *y0 = top, *x1 = right, *y1 = bottom;
    return true;
}

// Aims at the middle of the widget and does nothing when it is null or its window is not realised.
// A widget of 80 x 20 at root position (100, 50) is clicked at (140, 60).
void click_widget(Widget w) {
    if (!w) return;
    // A gadget draws in its parent's window, at its own place there.
    const bool gadget = !XtIsWidget(w);
    Widget holder = gadget ? XtParent(w) : w;
    if (!XtIsRealized(holder)) return;
    Display *d = XtDisplay(holder);
    XSync(d, False);
    Dimension width = 0, height = 0;
    Position x = 0, y = 0;
    XtVaGetValues(w, XtNwidth, &width, XtNheight, &height, XtNx, &x, XtNy, &y, nullptr);
    if (!gadget) x = 0, y = 0;
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(d, XtWindow(holder), DefaultRootWindow(d), x + width / 2,
                          y + height / 2, &rx, &ry, &child);
    // The pointer moves first and the toolkit handles that move, so that the widget knows the
    // pointer is inside before the press arrives.
    XTestFakeMotionEvent(d, -1, rx, ry, 0);
    XSync(d, False);
    settle_events();
    // Press and release go out together, as one quick click: the toolkit tells a click
    // from a drag by the time between them (a slow release on an option menu's button
    // takes the pane down again), so that time must not grow with the machine's load.
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
    settle_events();
}

// The first click must put the pane up before the entry can be hit; click_widget settles the
// events before it returns, which leaves time for that.
void choose_option(Widget menu, Widget entry) {
    Widget button = XmOptionButtonGadget(menu);
    click_widget(button ? button : menu);
    click_widget(entry);
}

}  // namespace gryvane_test
