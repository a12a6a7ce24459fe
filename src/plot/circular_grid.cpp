// Circular grid of the plot windows.
#include "plot/plot.h"

// Stand-in: draws no circular grid yet.
void DrawGridCircular(PlotLayout *, int) {}
