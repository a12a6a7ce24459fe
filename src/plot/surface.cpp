// Surface and contour maps: the surface display slots and their start-up reset.
#include <cstdlib>
#include <cstring>

#include "plot/plot.h"

SurfaceDisplay Gfx[5];

int clear_GfxStructure(int slot) {
    if (slot < 0 || slot >= 5) return slot;
    SurfaceDisplay &g = Gfx[slot];
    g.nb_levels = 0;
    g.reserved_codes[0] = g.reserved_codes[1] = g.reserved_codes[2] = 98;
    g.reserved_codes[3] = 99;
    g.missing_value = PLOT_MISSING;
    g.x_min = g.x_max = g.y_min = g.y_max = 0.0f;
    g.value_min = g.value_max = 0.0f;
    for (float &f : g.reserved_factors) f = 1.0f;
    for (int32_t &c : g.level_curves) c = -1;
    g.window = -1;
    return slot;
}

// Stand-in: gives every window its contour-label format and size, and resets the slots.
void init_Gfx() {
    for (PlotWindowRecord &r : GRAPH) {
        if (!r.contourLabelFormat) r.contourLabelFormat = static_cast<char *>(std::malloc(8));
        if (r.contourLabelFormat) std::strcpy(r.contourLabelFormat, "%.3g");
        r.contourLabelMagnify = 1.0f;
    }
    for (int s = 0; s < 5; ++s) clear_GfxStructure(s);
}
