// Filled by startup/wire_content.cpp through gryvane::wire_subsystems(), which the program
// and every test binary call first; startup/hook_slots.cpp lists each slot, and an
// empty one stops the start-up with its table and slot name.
// What the file-content window needs of higher floors: the windows its buttons and menus
// open, and the few services of the granule model it asks about.
#pragma once

#include "app/hook.h"

namespace gryvane {
struct ContentHooks {
    // MODIS and user RGB windows of the "Display a ... reprojected image" menu.
    void (*open_rgb_window)() = nullptr;
    void (*open_thermal_anomalies_window)() = nullptr;
    void (*open_one_layer_window)() = nullptr;
    void (*open_thermal_window)() = nullptr;
    void (*open_swir_window)() = nullptr;
    void (*open_user_rgb_window)() = nullptr;
    // An AIRS cube shown whole: its image and its zoom.
    void (*open_cube_image_window)() = nullptr;
    void (*open_cube_zoom_window)() = nullptr;

    // An entry selected: the windows that follow the selection.
    void (*show_export_selection)(const char *line) = nullptr;
    void (*refresh_send_page)() = nullptr;
    void (*show_send_size)() = nullptr;
    void (*read_own_comments)() = nullptr;
    void (*set_up_export_scaling)() = nullptr;

    // The ".... DUMP DATA ON DISK ...." menu.
    void (*dump_values)() = nullptr;
    void (*dump_values_hdf)() = nullptr;
    void (*raw_image_jpeg)() = nullptr;
    void (*raw_image_hdf)() = nullptr;
    void (*rgb_image_jpeg)(int which) = nullptr;
    void (*rgb_image_hdf)(int which) = nullptr;
    void (*rgb_image_geotiff)(int which) = nullptr;
    void (*rgb_image_mosaic)(int which) = nullptr;
    void (*sds_image_jpeg)() = nullptr;
    void (*sds_image_hdf)() = nullptr;
    void (*sds_image_geotiff)() = nullptr;
    void (*reprojected_values)() = nullptr;
    void (*reprojected_values_hdf)() = nullptr;
    void (*reprojected_values_geotiff)() = nullptr;
    void (*reprojected_values_mosaic)() = nullptr;

    // The send menu.
    void (*quick_send)() = nullptr;
    void (*advanced_send)() = nullptr;
    void (*quick_send_rgb)(int which) = nullptr;
    void (*advanced_send_rgb)() = nullptr;
    void (*quick_send_reprojected)() = nullptr;
    void (*advanced_send_reprojected)() = nullptr;

    // The settings menu's option panels.
    void (*open_misc_options)() = nullptr;
    void (*open_map_addings)() = nullptr;
    void (*open_grid_addings)() = nullptr;

    // The photometer browser.
    void (*open_photometer)() = nullptr;

    // The MODIS composites behind the enhancement panel and the RGB mode menu.
    void (*load_enhance_values)() = nullptr;
    void (*save_enhance_values)() = nullptr;
    void (*apply_enhance)(double redMin, double redMax, double greenMin, double greenMax,
                          double blueMin, double blueMax) = nullptr;
    void (*drop_full_image)() = nullptr;
    void (*rebuild_shown_window)() = nullptr;
    void (*build_rgb_preview)() = nullptr;

    // Questions about the open granule.
    int (*is_reprojection)() = nullptr;
    int (*set_up_cube_dimensions)() = nullptr;
    void (*frozen_histogram_classes)(double *step, double *min, double *max) = nullptr;
};
extern ContentHooks CONTENT_HOOKS;
}  // namespace gryvane
