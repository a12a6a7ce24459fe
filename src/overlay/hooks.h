// Filled by startup/wire_overlay.cpp through gryvane::wire_subsystems(), which the program
// and every test binary call first; startup/hook_slots.cpp lists each slot, and an
// empty one stops the start-up with its table and slot name.
// What the overlays need of the granule model and the MODIS window: where a position falls
// on the image, and the window redrawn when an option changes.
#pragma once

#include <cstdint>

#include "app/hook.h"

typedef struct _WidgetRec *Widget;

namespace gryvane {
struct OverlayHooks {
    // Image pixel of a position: on the MODIS window's image, and on the output
    // projection (non-zero when the projection cannot take the point).
    void (*image_pixel)(double lon, double lat, int *x, int *y) = nullptr;
    int (*projected_pixel)(double lon, double lat, int *x, int *y) = nullptr;
    // Source cell of a position (non-zero when found), and the origin and end of the zoom.
    int (*source_cell)(double lat, double lon, int *row, int *col) = nullptr;
    void (*zoom_cells)(int *x0, int *y0, int *x1, int *y1) = nullptr;
    // Size and pixel size of the 1 km geolocation grid.
    void (*geolocation_grid)(int32_t *width, int32_t *height, double *pixelX,
                             double *pixelY) = nullptr;
    // Geolocation brought to a coarser grid (non-zero on success).
    int (*coarse_geolocation)(float *latitudes, float *longitudes, float **outLat,
                              float **outLon, int32_t width, int32_t height,
                              int32_t *newWidth, int32_t *newHeight) = nullptr;

    // The MODIS window: its drawing, a widget of its form, its full image dropped, and
    // the previews and windows rebuilt after an option changed.
    void (*expose_modis_window)() = nullptr;
    Widget (*modis_form_widget)(const char *name) = nullptr;
    void (*drop_full_image)() = nullptr;
    void (*show_town_labels)(int show) = nullptr;
    void (*save_options)() = nullptr;
    void (*rebuild_preview)() = nullptr;
    void (*rebuild_rgb_window)() = nullptr;
    void (*rebuild_thermal_window)() = nullptr;
};
extern OverlayHooks OVERLAY_HOOKS;
}  // namespace gryvane
