// Start-up of the plotting engine and its front end.
#include "plot/plot.h"

// Nothing to reset: no plot window exists yet.
void xplotsets() {}

// No plot font is needed yet.
void Plot_load_fonts() {}

// Nothing to reset: the plot front end has no state yet.
void vexa_init_plot_stack() {}
