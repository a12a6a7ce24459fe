// Filled by startup/wire_plot.cpp through gryvane::wire_subsystems(), which the program
// and every test binary call first; startup/hook_slots.cpp lists each slot, and an
// empty one stops the start-up with its table and slot name.
// What the plotting engine needs of higher floors: the hand-overs to the sibling programs
// and the photometer connection.
#pragma once

#include "app/hook.h"

#include <cstdint>

typedef struct _XImage XImage;

// Point set and triangulation handed to and from the triangulation hook: points as (x, y)
// pairs; three 0-based point indexes per triangle; neighbour k across the edge opposite
// vertex k, -1 at the border.
struct TriangulationRecord {
    float *points;
    int32_t point_count;
    int32_t *triangles;
    int32_t *neighbours;
    int32_t triangle_count;
};

namespace gryvane {
struct PlotHooks {
    // A contour or mesh polyline to smooth in place.
    float **(*smooth_polyline)(float **x, float **y, int *count) = nullptr;
    // A zoom reset the domain of formula axis `value`.
    int (*domain_reset)(int value) = nullptr;
    // A surface was drawn as an image: gives back the saved map picture to keep.
    XImage *(*surface_drawn_as_image)(XImage *savedMap) = nullptr;
    // Delaunay triangulation of the scattered points of a surface.
    void (*triangulate)(const char *switches, TriangulationRecord *in, TriangulationRecord *out,
                        TriangulationRecord *voronoi) = nullptr;
    // Closes the photometer data connection; the run goes on.
    void (*close_data_connection)() = nullptr;
};
extern PlotHooks PLOT_HOOKS;
}  // namespace gryvane
