// Filled by startup/wire_app.cpp through gryvane::wire_subsystems(), which the program
// and every test binary call first; startup/hook_slots.cpp lists each slot, and an
// empty one stops the start-up with its table and slot name.
// What app needs of higher floors.
#pragma once

#include "app/app.h"

#include <cstdint>
#include <vector>

typedef struct _WidgetRec *Widget;
typedef union _XEvent XEvent;

namespace gryvane {

// An image drawing of a higher floor as the pointer services see it: its window, its kind
// (0 generic image, 1 magnifier, 2 MODIS or user RGB, 3 AIRS zoom) and how a drawing
// pixel maps to an image pixel.
struct ImageDrawing {
    unsigned long window;
    int kind;
    int originX, originY;
    float scaleX, scaleY;
};

constexpr int kEventCheckCount = 9;

struct AppHooks {
    // Checks the main loop runs after every dispatched event, in this order: pixel value of
    // the generic image, MODIS pixel report, nearest city, AIRS channel grid, AIRS zoom
    // pixel, magnifier, export-panel cell grid, workspace-export cell grid, photometer map.
    void (*event_checks[kEventCheckCount])(XEvent *) = {};

    // Steps of the orderly stop that belong to higher floors.
    void (*remove_working_files)() = nullptr;  // the granule model's working files
    void (*remove_atm_files)() = nullptr;      // atmospheric-correction planes on disk
    void (*close_photometer)() = nullptr;      // the photometer connection

    // Close of the image windows while the read-files window is up.
    void (*close_image_window)(Widget widget) = nullptr;  // the generic image window
    void (*close_modis_window)(Widget widget) = nullptr;  // the MODIS window

    // Colour tables: a numbered table, the grey ramp, the image record's palette that
    // follows the table in use, and the redraw of the generic image.
    void (*set_colour_table)(int number) = nullptr;
    void (*set_grey_table)() = nullptr;
    void (*follow_palette)(const uint16_t *red, const uint16_t *green, const uint16_t *blue) = nullptr;
    void (*redraw_image)() = nullptr;

    // The image drawings that exist, in table order: generic image, magnifier, MODIS,
    // AIRS zoom, user RGB.
    std::vector<ImageDrawing> (*image_drawings)() = nullptr;

    // The row of a one-value per-user file whose value a higher floor holds, or null.
    const OneValueSetting *(*higher_setting)(const char *file) = nullptr;
};
extern AppHooks APP_HOOKS;

}  // namespace gryvane
