// Extra axes: axis objects drawn along a side of the plotting area or between two points.
#include "plot/plot.h"

// Stand-in: draws no extra axis yet.
void DrawExtraAxis(PlotLayout *, AxisPatch *, GraphicObject *, int, int, int, int) {}
