#include "support/xwindows.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace gryvane_test {

namespace {

bool find_viewable(Display *d, Window w, const std::string &name, MappedWindow *out) {
    char *wmName = nullptr;
    if (XFetchName(d, w, &wmName) && wmName) {
        bool same = name == wmName;
        XFree(wmName);
        XWindowAttributes a;
        if (same && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
            if (out) {
                Window child;
                out->id = w;
                XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &out->x, &out->y, &child);
                out->width = a.width;
                out->height = a.height;
            }
            return true;
        }
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return false;
    bool hit = false;
    for (unsigned int i = 0; i < n && !hit; ++i) hit = find_viewable(d, children[i], name, out);
    if (children) XFree(children);
    return hit;
}

int ignore_errors(Display *, XErrorEvent *) { return 0; }

}  // namespace

bool require_display() {
    const char *d = getenv("DISPLAY");
    if (!d || !*d) {
        ADD_FAILURE() << "this test needs an X display (run it through scripts/test)";
        return false;
    }
    return true;
}

bool wait_for_mapped_window(const std::string &name, MappedWindow *found, double timeoutSeconds) {
    Display *d = XOpenDisplay(nullptr);
    if (!d) return false;
    auto old = XSetErrorHandler(ignore_errors);  // windows may vanish while we walk the tree
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(timeoutSeconds * 1000));
    bool hit = false;
    while (!(hit = find_viewable(d, DefaultRootWindow(d), name, found)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XSetErrorHandler(old);
    XCloseDisplay(d);
    return hit;
}

bool window_is_mapped(const std::string &name) {
    Display *d = XOpenDisplay(nullptr);
    if (!d) return false;
    auto old = XSetErrorHandler(ignore_errors);
    bool hit = find_viewable(d, DefaultRootWindow(d), name, nullptr);
    XSetErrorHandler(old);
    XCloseDisplay(d);
    return hit;
}

void xtest_click(Display *display, int x, int y, unsigned button) {
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XTestFakeButtonEvent(display, button, True, 0);
    XTestFakeButtonEvent(display, button, False, 0);
    XFlush(display);
}

}  // namespace gryvane_test
