// X helpers for tests: wait until a named top-level window is mapped (polling
// XQueryTree), read its geometry, and drive the pointer with XTest.
#pragma once

#include <string>
#include <sys/types.h>

typedef struct _XDisplay Display;

namespace gryvane_test {

struct MappedWindow {
    unsigned long id = 0;
    int x = 0, y = 0;  // position relative to the root window
    int width = 0, height = 0;
};

// Fails the calling test (never skips) when DISPLAY is not set.
bool require_display();

// Polls the window tree of $DISPLAY until a viewable window whose WM_NAME is `name`
// exists, owned by process `owner` (any process when 0: the display is shared by tests
// running in parallel, so give the owner whenever it is known); false after the timeout.
bool wait_for_mapped_window(const std::string &name, pid_t owner, MappedWindow *found = nullptr,
                            double timeoutSeconds = 30);
// True while such a window is viewable.
bool window_is_mapped(const std::string &name, pid_t owner);

// XTest: moves the pointer to root coordinates (x, y) and clicks `button`. The pointer is
// shared by everything on the display: use it only on a display of the test's own.
void xtest_click(Display *display, int x, int y, unsigned button = 1);
// A click sent to one window as events (press and release at x, y in the window); it does
// not move the pointer, so tests on a shared display may use it.
void send_click(Display *display, unsigned long window, int x, int y, unsigned button = 1);
// The window manager's close of a top-level window (WM_DELETE_WINDOW), sent as it sends it.
void send_window_manager_close(Display *display, unsigned long window);

// A window's place and size as xwininfo reports them on `displayName` (-1 for a figure it
// does not print).
struct WindowGeometry {
    int x = -1, y = -1, width = -1, height = -1;
};
WindowGeometry xwininfo_geometry(unsigned long window, const std::string &displayName);

}  // namespace gryvane_test
