// AIRS records that the HDF readers read as well as the file-content window, the MODIS
// pixel reports and the AIRS viewer: the viewer's state and the channel table.
#pragma once

#include <cstdint>

// AIRS viewer state, one instance.
struct AirsRecord {
    int is_airs;               // the open file is taken for AIRS (name or radiance cube)
    int radiance_calibration;  // the selected data set's name ends in "radiances"
    int cube_kind;             // 1 radiance cube, -1 none found by the last test
    int spectrum_on;           // plot kind is the pixel spectrum
    int plot_kind;             // -1 none, 0 spectrum, 1 transect, 2 histogram, 3 scatter
    uint16_t mosaic_width, mosaic_height;
    unsigned long mosaic_window;  // X window of the mosaic drawing, 0 when none
    unsigned long zoom_window;    // X window of the zoom drawing, 0 when none
    uint16_t zoom_width, zoom_height;
    int number_type;           // HDF number type of the cube as stored
    int bytes_per_value;
    float *cube;               // rows x columns x channels, channel fastest; null when none
    int channels;
    int channel;               // current channel from 0; -1 none chosen
    int columns;
    int rows;
    int cell_width, cell_height;
    unsigned long mosaic_pixmap, zoom_pixmap;
    int mosaic_pixmap_width, mosaic_pixmap_height;
    int zoom_pixmap_width, zoom_pixmap_height;
    int cell_row, cell_column;  // cell of the current channel; cell_row -1 none
    float zoom_scale_x, zoom_scale_y;  // cube pixels per zoom-window pixel
};
extern AirsRecord AIRS;
// The start values of AIRS.
AirsRecord airs_record_start();

// 1, and the file marked as AIRS, when `name` has a directory part and its base name
// begins with "AIRS" (any case); clears the mark first.
int is_AIRS_file(const char *name);

// Channel centre wavenumbers in cm-1, channel 1 first.
constexpr int AIRS_CHANNEL_COUNT = 2378;
extern float AIRS_BANDS[AIRS_CHANNEL_COUNT];
