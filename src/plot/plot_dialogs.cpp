// The plot dialogs opened from a plot window's menu: title, plot setting, axis setting,
// print and extract.
#include "app/journal.h"
#include "plot/plot.h"

// Stand-ins: each records that it was asked for.
void Plot_settings(Widget) { gryvane::note_call("Plot_settings"); }
