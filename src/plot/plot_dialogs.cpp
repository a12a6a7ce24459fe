// The plot dialogs opened from a plot window's menu: title, plot setting, axis setting,
// print and extract.
#include "app/journal.h"
#include "plot/plot.h"

// Stand-ins: each records that it was asked for.
void Print_drawing(Widget) { gryvane::note_call("Print_drawing"); }
void Extract_drawing(Widget) { gryvane::note_call("Extract_drawing"); }
void Title_drawing(Widget) { gryvane::note_call("Title_drawing"); }
void Plot_settings(Widget) { gryvane::note_call("Plot_settings"); }
void Plot_axis_settings(Widget) { gryvane::note_call("Plot_axis_settings"); }
