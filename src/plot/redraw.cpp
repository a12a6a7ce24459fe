// Window set-up, expose and redraw of the plot windows.
#include "plot/plot.h"

// Stand-in: marks the window for a full redraw at its next expose.
void xplot_redrawindow(int n) { xplot_mark_redraw(n); }
