// Filled by startup/wire_imageview.cpp through gryvane::wire_subsystems(), which the program
// and every test binary call first; startup/hook_slots.cpp lists each slot, and an
// empty one stops the start-up with its table and slot name.
// What the image window and data conversion need of higher floors: the windows of its
// menus, the plot settings of its histograms, the granule's companion files and the MODIS
// window that its contrast-stretch dialog serves.
#pragma once

#include "app/hook.h"

#include <cstdint>

typedef struct _WidgetRec *Widget;

namespace gryvane {
struct ImageviewHooks {
    // Menu entries of the image window.
    void (*print_image)(int which) = nullptr;
    void (*open_plot_settings)(int kind) = nullptr;
    void (*send_image)() = nullptr;

    // Histogram settings of the plot-settings dialog: read into PLOT_PARAM, and shown.
    void (*read_histogram_settings)() = nullptr;
    void (*show_histogram_classes)(float classSize, float minimum, float maximum) = nullptr;

    // Companions of the open granule, opened through SDSTART; -1 when none.
    int32_t (*open_250m_companion)(int kind, const char *name) = nullptr;
    int (*open_geometry_companion)(int kind, const char *path, int extra) = nullptr;

    // Cut-offs of the MODIS option panel, uncalibrated.
    void (*modis_option_range)(float *min, float *max) = nullptr;

    // The MODIS window under the MODIS contrast-stretch dialog.
    int (*modis_view_shown)() = nullptr;
    Widget (*modis_form_widget)(const char *name) = nullptr;
    void (*drop_full_image)() = nullptr;
    void (*rebuild_one_plane_image)(int first) = nullptr;
    int (*unprojected_view)() = nullptr;
    void (*screen_to_lonlat)(int x, int y, double *lon, double *lat) = nullptr;
    void (*screen_to_lonlat_box)(int x0, int y0, int x1, int y1, double *lonMin, double *latMin,
                                 double *lonMax, double *latMax) = nullptr;
    void (*screen_to_grid_cell)(int x, int y, double *column, double *row) = nullptr;
    void (*screen_to_source_pixel)(int x, int y, int *column, int *row) = nullptr;
    int (*source_pixel_of)(double lat, double lon, int *row, int *col) = nullptr;
    void (*one_km_geometry)(int32_t *width, int32_t *height, double *pixelX,
                            double *pixelY) = nullptr;
    int (*slice_index)(int32_t index[6]) = nullptr;
};
extern ImageviewHooks IMAGEVIEW_HOOKS;
}  // namespace gryvane
