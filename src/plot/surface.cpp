// Surface and contour maps: the five surface slots, their global state and resets.
#include <cstdlib>
#include <cstring>

#include "plot/plot.h"

// Holds the state of the five surface slots and resets it. Each slot pairs a mesh in Tria, which
// points to heap arrays, with a display record in Gfx. clear_DataStructure frees those arrays,
// whereas clear_contour_structures and init_Gfx overwrite the pointers without freeing, so the
// arrays must already be freed or owned elsewhere.
SurfaceDisplay Gfx[5];

namespace gryvane {
namespace surface {

SurfaceMesh Tria[SLOTS];
int setpointer = -1;
int Plot_Contour_ValuesnetRUN = 0;
int NbContours = 0;
int NEAR_PIXEL[SLOTS];
int SEND_DONE[SLOTS];
int contour_adding[PLOT_WINDOWS][8];
int16_t DOPL[MAX_LEVELS];
int SMOOTH = 0;
int WINDOW_WIDTH = 0, WINDOW_HEIGHT = 0;

namespace {

// Every count, value and pointer 0; the two display factors 1.
void reset_mesh(SurfaceMesh &m) {
    m = SurfaceMesh{};
    m.x_scale = 1.0f;
    m.aspect_factor = 1.0f;
}

}  // namespace

void clear_DataStructure(int slot) {
    if (slot < 0 || slot >= SLOTS) return;
    SurfaceMesh &m = Tria[slot];
    // A slot not in use is left alone, pointers included.
    if (!m.in_use) return;
    m.in_use = 0;
    SEND_DONE[slot] = 0;
    for (float **p : {&m.outline_x, &m.outline_y, &m.contour_x, &m.contour_y, &m.x, &m.y, &m.z})
        std::free(*p);
    std::free(m.triangles);
    std::free(m.neighbours);
    std::free(m.marks);
    std::free(m.labels);
    // The two display factors outlive the clearing, unlike in reset_mesh, which puts them back to
    // 1.
    float scale = m.x_scale, aspect = m.aspect_factor;
    m = SurfaceMesh{};
    m.x_scale = scale;
    m.aspect_factor = aspect;
}

void clear_contour_structures(int slot) {
    if (slot < 0 || slot >= SLOTS) return;
    clear_GfxStructure(slot);
    reset_mesh(Tria[slot]);
}

}  // namespace surface
}  // namespace gryvane

using namespace gryvane::surface;

// An index outside 0 to 4 changes nothing and is returned as it came.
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

void init_Gfx() {
    for (int n = 0; n < PLOT_WINDOWS; ++n) {
        PlotWindowRecord &r = GRAPH[n];
        for (int k = 0; k < 8; ++k) contour_adding[n][k] = k < 4 ? 0 : -1;
        // The format must come from malloc, because the next run frees it; if memory fails, the
        // old format stays.
        char *format = static_cast<char *>(std::malloc(8));
        if (format) {
            std::strcpy(format, "%.3g");
            std::free(r.contourLabelFormat);
            r.contourLabelFormat = format;
        }
        r.contourLabelMagnify = 1.0f;
    }
    for (int16_t &d : DOPL) d = 0;
    for (int s = 0; s < SLOTS; ++s) {
        SEND_DONE[s] = NEAR_PIXEL[s] = 0;
        clear_GfxStructure(s);
        reset_mesh(Tria[s]);
    }
}
