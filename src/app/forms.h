// X connection, top-level shell and the window slots of the singleton windows.
#pragma once

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

extern Display *display;        // the display connection; never opened in a batch run
extern int screen;              // its default screen
extern XtAppContext UxAppContext;
extern Widget UxTopLevel;       // parent of every form's shell; never shown itself

// One singleton window: its form, whether it exists and whether it is popped up.
struct WindowSlot {
    Widget widget;
    int created;
    int shown;
};
constexpr int WINDOW_SLOT_COUNT = 36;
extern WindowSlot Drawing_window[WINDOW_SLOT_COUNT];
