// The AIRS viewer's plot record, read by the file-content window's plot dialogs as well as
// the AIRS plots.
#pragma once

#include <cstdint>

// Settings and buffers of the AIRS plots.
struct AirsPlotState {
    int transect_x1, transect_x2, transect_y1, transect_y2;
    int histogram_x_min, histogram_x_max, histogram_y_min, histogram_y_max;
    int scatter_x_min, scatter_x_max, scatter_y_min, scatter_y_max;
    int histogram_freeze;
    int histogram_curve;
    int transect_curve;
    int spectrum_curve;
    int scatter_curve;
    double histogram_min, histogram_max, histogram_step;  // radiance units
    double histogram_last_min, histogram_last_max;
    double histogram_last_scale;  // classes per radiance unit
    int scatter_channel_x, scatter_channel_y;  // from 0; -1 never set
    int scatter_by_pixel;
    int pixel_count;
    float *pixel_x_values, *pixel_y_values;  // AIRS_PIXEL_POINTS each, or null
    uint8_t *selection_mask;                 // rows x columns, or null
};
extern AirsPlotState AIRS_PLOT;
AirsPlotState airs_plot_start();
