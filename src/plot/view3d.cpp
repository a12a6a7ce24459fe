// 3-D view state of the plot windows.
#include <cstdlib>

#include "plot/plot.h"

void clear_RealComputedSurface(int n) {
    if (n < 0 || n >= PLOT_WINDOWS) return;
    ComputedSurface &s = RealComputedSurface[n];
    s.columns = s.rows = 0;
    s.valueMin = s.valueMax = 0.0f;
    std::free(s.values);
    s.values = nullptr;
}

void gra_clear3D(int n) {
    if (n < 0 || n >= PLOT_WINDOWS) return;
    VIEW3D[n].on = 0;
    clear_grid3d(n);
    gra_sensitive3D(n);
}
