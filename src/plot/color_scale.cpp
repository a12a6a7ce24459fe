// Colour-scale bar and labelled colour-scale box of the plot windows.
#include "plot/plot.h"

void clear_rainbow(int n) {
    if (n < 0 || n >= PLOT_WINDOWS) return;
    for (ColorScaleBar &b : GRAPH[n].scale) {
        b.on = 0;
        b.x1 = b.y1 = b.x2 = b.y2 = 0.0f;
        b.mode = 0;
    }
    xplot_mark_redraw(n);
}

int is_rainbow_box(int n) {
    if (n < 0 || n >= PLOT_WINDOWS) return 0;
    const ColorScaleBar &bar = GRAPH[n].scale[0];
    const ColorScaleBar &box = GRAPH[n].scale[1];
    if (bar.x1 != bar.x2) return 1;
    return box.on && box.count > 0 && box.x1 != box.x2 ? 1 : 0;
}

// Stand-ins: no colour scale is drawn yet.
void DrawRainbow(PlotLayout *, unsigned long) {}
void DrawRainbowBox(PlotLayout *, unsigned long) {}
void DrawRainbowLabels(PlotLayout *) {}
void DrawRainbowBoxLabels(PlotLayout *) {}
