// Filled by startup/wire_hdf.cpp through gryvane::wire_subsystems(), which the program
// and every test binary call first; startup/hook_slots.cpp lists each slot, and an
// empty one stops the start-up with its table and slot name.
// What hdf needs of higher floors: the windows a file opening reaches and the granule model
// of an opened file.
#pragma once

typedef struct _WidgetRec *Widget;

namespace gryvane {

struct HdfHooks {
    // The granule model of a newly opened file.
    int (*set_up_granule)(const char *name) = nullptr;
    // The attribute text of an entry was read: the values it gives the granule model.
    void (*entry_attributes_read)() = nullptr;

    // The file-content window.
    int (*load_content_lists)(int value) = nullptr;
    int (*load_other_lists)() = nullptr;
    void (*reset_other_lists)() = nullptr;
    void (*set_content_title)(const char *path) = nullptr;
    void (*select_plot_slice)() = nullptr;
    void (*pop_up_content_window)() = nullptr;
    void (*close_content_window)() = nullptr;
    // The location icon and map of the file windows.
    void (*draw_location_icon)() = nullptr;
    void (*draw_location_map)(void *context) = nullptr;

    // The image window and its conversion of data.
    void (*create_image_window)() = nullptr;
    void (*close_image_window)() = nullptr;
    void (*close_stretch_dialog)() = nullptr;
    void (*reset_zoom)(int force) = nullptr;
    void (*reset_conversion)() = nullptr;
    void (*draw_image_unconverted)() = nullptr;
    // Shift of the zoomed part of the image within the data set.
    void (*zoom_index)(int *x0, int *y0, int *x1, int *y1) = nullptr;

    // Views of values that follow the calibration of the selected data set.
    void (*calibration_read)() = nullptr;
    void (*calibration_arrays_built)() = nullptr;

    // Windows that show data of the file open before.
    void (*close_airs_window)() = nullptr;
    void (*close_reprojection_window)() = nullptr;
    void (*clear_reprojection_preview)() = nullptr;
    // The quick-send button of the read-files window.
    void (*send_to_workspace)(void *context) = nullptr;
};
extern HdfHooks HDF_HOOKS;

}  // namespace gryvane
