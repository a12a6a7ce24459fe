// The form of the image windows (the generic image, MODIS, user RGB and AIRS mosaic
// windows): a main window in its shell with the drawing and one layout of menus. A window
// gives as data what differs: its widget names, its place, the widgets on its drawing and
// the routines its menu entries run; an entry without a routine is left out, and so is a
// menu left without entries.
#pragma once

#include "app/form_menus.h"

#include <X11/Intrinsic.h>

#include <cstddef>

namespace gryvane {

// What the menus of one image window run.
struct ImageMenuActions {
    struct FileMenu {
        FormAction read, print, close;
    } file;
    struct WindowMenu {
        FormAction zoom, unzoom, scrollZoom, values, qualityStats;
    } window;
    struct ColorMenu {
        FormAction contrast;
        void (*palette)(int) = nullptr;  // colour table 1 to 14, in menu order
    } color;
    struct PlotMenu {
        FormAction transect, histogram, defaults;
    } plot;
    FormAction send;  // the Dravost menu, and its topic in Help
    struct HelpMenu {
        void (*topic)(int) = nullptr;
        FormAction manual;
        bool modisTopics = false;  // the MODIS topics between Plot-> and FAQ
    } help;
};

// What the window's main widgets run, and the order in which they are bound.
struct ImageWindowCallbacks {
    // The main window's destroy, the drawing's resize and expose.
    FormAction destroyed, resized, exposed;
    // Frees the window's record when the main window is destroyed, before `destroyed`.
    XtCallbackProc freeRecord;
    // The menu bar and drawing laid into the main window after the callbacks are bound
    // (before them when false).
    bool areasLast;
};

// One image window's form.
struct ImageWindowForm {
    const char *name;  // the shell's title and the main window
    int x, y;          // designed place of the shell
    bool retitle;      // the title and icon name set again on the shell
    bool pixelUnits;   // the main window measured in pixels
    const char *drawing, *menuBar;
    // Lays the read-out widgets on the drawing, before the menu bar is made; may be null.
    void (*onDrawing)(Widget drawing);
    // The menus' widgets (panes, entries, separators, cascades) in creation order.
    const char *const *menuNames;
    std::size_t menuNameCount;
    ImageMenuActions actions;
    ImageWindowCallbacks callbacks;
};

// The widgets a window's routines reach.
struct ImageWindowParts {
    Widget shell, main, drawing, menuBar;
};

// Builds the form: every widget goes into the window's `record` through `keep`, every
// routine runs through `on`. Fails with std::logic_error, before any widget is made, when
// the names do not match the menus.
ImageWindowParts build_image_window(const ImageWindowForm &form, XtPointer record,
                                    Widget (*keep)(Widget), const ContextBinder &on);

}  // namespace gryvane
