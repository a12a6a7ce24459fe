// 3-D mesh and projected curves of the plot windows.
#include <cstdlib>

#include "plot/plot.h"

void clear_grid3d(int n) {
    if (n < 0 || n >= PLOT_WINDOWS) return;
    PlotWindowRecord &r = GRAPH[n];
    for (int i = 0; i < PLOT_CURVES; ++i) {
        CurveData &c = r.curves[i];
        if (c.allocated == 0 || r.present[i] != 1 || (r.kind[i] != 3 && r.kind[i] != 5)) continue;
        std::free(c.x);
        std::free(c.y);
        c.x = c.y = nullptr;
        c.allocated = 0;
        r.present[i] = r.shown[i] = r.savedShown[i] = 0;
        r.kind[i] = -1;
    }
}
