// Filled by startup/wire_proj.cpp through gryvane::wire_subsystems(), which the program
// and every test binary call first; startup/hook_slots.cpp lists each slot, and an
// empty one stops the start-up with its table and slot name.
// What proj needs of higher floors: the granule model's sizes and extents for the chosen
// projection, and the windows a new projection reaches.
#pragma once

#include <cstdint>

struct ProjectionParams;

namespace gryvane {

struct ProjHooks {
    // Ideal output size and centre of the file box for the settings.
    void (*ideal_size_and_shift)(ProjectionParams *settings) = nullptr;
    // Output size covering a box at the pixel size of the settings.
    void (*ideal_sizes)(double lonMin, double lonMax, double latMin, double latMax,
                        int32_t *width, int32_t *height, ProjectionParams settings) = nullptr;
    // Projected extent of a box through a forward transform of the projection `code`.
    void (*projected_extent)(double lonMin, double lonMax, double latMin, double latMax,
                             double *xMin, double *xMax, double *yMin, double *yMax,
                             int (*forward)(double, double, double *, double *),
                             int code) = nullptr;
    // Centre of the granule's box, moved off the date line for a box that spans it.
    void (*best_centre)(int which, double *centreLat, double *centreLon, double *lonMin,
                        double *lonMax) = nullptr;
    // The granule's whole latitude and longitude arrays.
    void (*geolocation_arrays)(int32_t *width, int32_t *height, float **lat,
                               float **lon) = nullptr;
    // A box typed by the user becomes the swath window of the view.
    void (*user_box_changed)() = nullptr;
    // The automatic adjustment toggle of the settings window.
    void (*set_autoadjust)(int on) = nullptr;

    // A new output projection: output file names, the views built with the previous one,
    // the name shown in the workspace panels and the panels themselves.
    void (*output_files_changed)() = nullptr;
    void (*drop_full_image)() = nullptr;
    void (*show_projection_name)(const char *name) = nullptr;
    void (*redraw_send_panels)() = nullptr;
    // The command files of the settings window.
    void (*write_command_files)() = nullptr;
};
extern ProjHooks PROJ_HOOKS;

}  // namespace gryvane
