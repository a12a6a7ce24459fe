// Image-map state of the plot windows.
#include <cstdlib>
#include <cstring>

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

// Stand-in: draws no map; the map drawing comes later.
void DrawImage(PlotLayout *layout, int n) {
    (void)layout;
    (void)n;
}

// Same-surface check reduced to the geometry: window size, plotting area, user ranges and
// axis types; saves the new values.
static int surface_changed(SameSurfaceCache &c, const PlotLayout *L, int n) {
    const PlotWindowRecord &r = GRAPH[n];
    float now[12] = {float(L->dev.areaWidth), float(L->dev.areaHeight), float(L->right - L->left),
                     float(L->bottom - L->top), L->xLow, L->yLow, L->xHigh, L->yHigh,
                     float(r.axis[0].type), float(r.axis[1].type), 0.0f, 0.0f};
    float was[12] = {c.areaWidth, c.areaHeight, c.axisRange[0], c.axisRange[1], c.userRange[0],
                     c.userRange[1], c.userRange[2], c.userRange[3], float(c.xType),
                     float(c.yType), 0.0f, 0.0f};
    bool changed = !c.gridX || std::memcmp(now, was, sizeof now) != 0;
    c.areaWidth = now[0];
    c.areaHeight = now[1];
    c.axisRange[0] = now[2];
    c.axisRange[1] = now[3];
    for (int k = 0; k < 4; ++k) c.userRange[k] = now[4 + k];
    c.xType = r.axis[0].type;
    c.yType = r.axis[1].type;
    c.changed = changed ? 1 : 0;
    return c.changed;
}

void compute_xysurface(int n, const PlotLayout *L, int changedFlag) {
    if (n < 0 || n >= PLOT_WINDOWS) return;
    SameSurfaceCache &c = SAMESURF[n];
    if (changedFlag) {
        c.changed = 1;
        return;
    }
    int w = L->dev.areaWidth, h = L->dev.areaHeight;
    if (w == 0 || h == 0 || L->right <= L->left || L->bottom <= L->top) return;
    double dx = double(L->xHigh) - L->xLow, dy = double(L->yHigh) - L->yLow;
    test_flt(&dx);
    test_flt(&dy);
    c.unitsX = dx / (L->right - L->left);
    c.unitsY = dy / (L->bottom - L->top);
    c.gridLeft = float(L->left);
    c.gridTop = float(L->top);
    c.gridXLow = L->xLow;
    c.gridYHigh = L->yHigh;
    if (!surface_changed(c, L, n)) return;
    std::free(c.gridX);
    std::free(c.gridY);
    c.gridColumns = w / 2;
    c.gridRows = h / 2;
    size_t cells = size_t(c.gridColumns) * size_t(c.gridRows);
    c.gridX = static_cast<float *>(std::malloc(cells * sizeof(float) + 1));
    c.gridY = static_cast<float *>(std::malloc(cells * sizeof(float) + 1));
    if (!c.gridX || !c.gridY) {
        std::free(c.gridX);
        std::free(c.gridY);
        c.gridX = c.gridY = nullptr;
        c.gridColumns = c.gridRows = 0;
        return;
    }
    PlotWindowRecord &r = GRAPH[n];
    for (int i = 0; i < c.gridRows; ++i)
        for (int j = 0; j < c.gridColumns; ++j) {
            float x = float(L->xLow + (2 * j - L->left) * c.unitsX);
            float y = float(L->yHigh - (2 * i - L->top) * c.unitsY);
            float u = x, v = y;
            if (r.axis[0].type != 0) xplot_convert_1(0, r.axis[0].type, x, y, &u, r.axis[0].formula);
            if (r.axis[1].type != 0) xplot_convert_1(1, r.axis[1].type, x, y, &v, r.axis[1].formula);
            c.gridX[size_t(i) * c.gridColumns + j] = u;
            c.gridY[size_t(i) * c.gridColumns + j] = v;
        }
}
