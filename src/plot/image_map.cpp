// Image-map state of the plot windows.
#include <cstdlib>

#include "plot/plot.h"

void destroy_mapping(int n) {
    if (n < 0 || n >= PLOT_WINDOWS) return;
    ImageMapState &m = GRAPH[n].map;
    m.shown = 0;
    m.pictureWidth = m.pictureHeight = 0;
    m.pictureLeft = m.pictureTop = 0;
    m.installed = 0;
    if (!m.surfacePresent) return;
    m.surfacePresent = 0;
    for (float **p : {&m.pointX, &m.pointY, &m.pointValue, &m.outlineX, &m.outlineY}) {
        std::free(*p);
        *p = nullptr;
    }
    std::free(m.triangles);
    std::free(m.neighbours);
    std::free(m.rejected);
    m.triangles = m.neighbours = nullptr;
    m.rejected = nullptr;
}

void clear_pmima(int n) {
    if (n < 0 || n >= PLOT_WINDOWS) return;
    ImageMapState &m = GRAPH[n].map;
    m.stretchLow = m.stretchHigh = 0.0f;
    m.stretchFirst = m.stretchLast = 0;
}
