// X helpers for tests: wait until a named top-level window is mapped (polling
// XQueryTree), read its geometry, and drive the pointer with XTest.
#pragma once

#include <string>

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
// exists; returns false after the timeout.
bool wait_for_mapped_window(const std::string &name, MappedWindow *found = nullptr,
                            double timeoutSeconds = 30);
// True while such a window is viewable.
bool window_is_mapped(const std::string &name);

// XTest: moves the pointer to root coordinates (x, y) and clicks `button` on `display`.
void xtest_click(Display *display, int x, int y, unsigned button = 1);

}  // namespace gryvane_test
