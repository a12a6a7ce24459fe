/*
 * Finds windows by name and owning process on a live X display, reads where they are, and sends
 * them clicks and close requests. The two lookups open their own connection and swallow X errors
 * while a recursive walk runs down from the root window, then put the old handler back and
 * disconnect. The senders use the caller's connection and end with a flush, so they return without
 * waiting for the receiver to act. The geometry reader parses the output of a separate xwininfo
 * process instead.
 */
#include "support/xwindows.h"

#include "support/child.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace gryvane_test {

namespace {

// The process of the client that created `w` (X-Resource extension); 0 when unknown.
pid_t owner_of(Display *d, Window w) {
    XResClientIdSpec spec = {w, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue *values = nullptr;
    if (XResQueryClientIds(d, 1, &spec, &count, &values) != Success) return 0;
    pid_t pid = 0;
    // XResGetClientPid gives -1 for an entry that holds no process id, so the loop goes on to the
    // first positive one.
    for (long i = 0; i < count && pid <= 0; ++i) pid = XResGetClientPid(&values[i]);
    XResClientIdsDestroy(count, values);
    return pid > 0 ? pid : 0;
}

// Depth first, the window before its children. A window with the right name but the wrong owner,
// or not viewable, does not end the search: its children and siblings are still tried. `out` is
// written only on a match.
bool find_viewable(Display *d, Window w, const std::string &name, pid_t owner, MappedWindow *out) {
    char *wmName = nullptr;
    if (XFetchName(d, w, &wmName) && wmName) {
        bool same = name == wmName && (owner == 0 || owner_of(d, w) == owner);
        XFree(wmName);
        XWindowAttributes a;
        if (same && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
            if (out) {
                Window child;
                out->id = w;
                // The attributes give a position relative to the parent, so the window's own
                // origin is translated to root coordinates instead.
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
    for (unsigned int i = 0; i < n && !hit; ++i) hit = find_viewable(d, children[i], name, owner, out);
    if (children) XFree(children);
    return hit;
}

// Xlib's default handler ends the process on a protocol error; with this one the failed request
// just returns its failure.
int ignore_errors(Display *, XErrorEvent *) { return 0; }

// A busy server may refuse a connection for a moment: try again until the deadline.
Display *open_display(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (Display *d = XOpenDisplay(nullptr)) return d;
        if (std::chrono::steady_clock::now() > deadline) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

bool require_display() {
    const char *d = getenv("DISPLAY");
    if (!d || !*d) {
        ADD_FAILURE() << "this test needs an X display (run it through scripts/test)";
        return false;
    }
    return true;
}

// One deadline covers both connecting and searching. The tree is searched at least once after a
// connection, even if connecting used up the time.
bool wait_for_mapped_window(const std::string &name, pid_t owner, MappedWindow *found,
                            double timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(timeoutSeconds * 1000));
    Display *d = open_display(deadline);
    if (!d) return false;
    auto old = XSetErrorHandler(ignore_errors);  // windows may vanish while we walk the tree
    bool hit = false;
    while (!(hit = find_viewable(d, DefaultRootWindow(d), name, owner, found)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XSetErrorHandler(old);
    XCloseDisplay(d);
    return hit;
}

// A single look at the tree: the ten seconds are for the connection only, and failing to connect
// also gives false.
bool window_is_mapped(const std::string &name, pid_t owner) {
    Display *d = open_display(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    if (!d) return false;
    auto old = XSetErrorHandler(ignore_errors);
    bool hit = find_viewable(d, DefaultRootWindow(d), name, owner, nullptr);
    XSetErrorHandler(old);
    XCloseDisplay(d);
    return hit;
}

void xtest_click(Display *display, int x, int y, unsigned button) {
    // Screen -1 is the one the pointer is on. The motion comes first because the button events
    // happen wherever the pointer then is.
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XTestFakeButtonEvent(display, button, True, 0);
    XTestFakeButtonEvent(display, button, False, 0);
    XFlush(display);
}

void send_click(Display *display, unsigned long window, int x, int y, unsigned button) {
    XEvent e = {};
    e.xbutton.type = ButtonPress;
    e.xbutton.display = display;
    e.xbutton.window = window;
    e.xbutton.root = DefaultRootWindow(display);
    e.xbutton.subwindow = None;
    e.xbutton.time = CurrentTime;
    e.xbutton.x = x;
    e.xbutton.y = y;
    Window child;
    XTranslateCoordinates(display, window, e.xbutton.root, x, y, &e.xbutton.x_root,
                          &e.xbutton.y_root, &child);
    e.xbutton.same_screen = True;
    e.xbutton.button = button;
    XSendEvent(display, window, True, ButtonPressMask, &e);
    e.xbutton.type = ButtonRelease;
    // The state is that just before the event: no button for the press, the pressed one for the
    // release. Button 3 gives Button1Mask << 2, which is Button3Mask.
    e.xbutton.state = Button1Mask << (button - 1);
    XSendEvent(display, window, True, ButtonReleaseMask, &e);
    XFlush(display);
}

void send_window_manager_close(Display *display, unsigned long window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

WindowGeometry xwininfo_geometry(unsigned long window, const std::string &displayName) {
    ChildOptions options;
    options.args = {"-display", displayName, "-id", std::to_string(window)};
    const ChildResult r = run_child("/usr/bin/xwininfo", options);
    WindowGeometry g;
    // The integer after the first occurrence of the label; atoi skips the blanks between them.
    auto field = [&](const char *key) {
        const size_t at = r.out.find(key);
        return at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + std::strlen(key));
    };
    g.x = field("Absolute upper-left X:");
    g.y = field("Absolute upper-left Y:");
    g.width = field("Width:");
    g.height = field("Height:");
    return g;
}

}  // namespace gryvane_test
