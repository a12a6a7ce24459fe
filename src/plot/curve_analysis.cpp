// Curve analysis of a plot window: statistics, smoothing and fitting.
#include <X11/Intrinsic.h>

#include <string>

#include "app/journal.h"
#include "plot/plot.h"

// Stand-in: works on the current window; records the call.
void Statisctics(Widget) { gryvane::note_call("Statisctics", std::to_string(windownum)); }

// Stand-in: makes the window of the drawing area current and records the call.
void SmoothandFit(Widget drawing) {
    if (drawing && XtWindow(drawing)) set_windownum(XtWindow(drawing));
    gryvane::note_call("SmoothandFit", std::to_string(windownum));
}
