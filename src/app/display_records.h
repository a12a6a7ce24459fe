// Display records that the HDF readers and the projection code read as well as the image
// windows: the conversion of data values to display values, the drawing of the generic
// image window, the pixel filters, the pixel report's label width and the RGB enhancement
// of the MODIS windows.
#pragma once

#include <cstdint>

// How data values become display values; one global instance, CONVERT.
struct ConversionSettings {
    double min;           // range in use; min == max asks for the automatic range
    double max;
    double user_min;      // range set in the contrast-stretch dialog; equal = automatic
    double user_max;
    int32_t rank;         // rank of the data set being read, written by the image readers
    int32_t masks_done;   // the mask list is complete: detection leaves it alone
    int32_t mask_detection;
    int32_t user_masks;   // the mask list was typed in the stretch dialog
    int32_t mask_color_code[14];
    const char *mask_color_name[14];
    int32_t mask_color[14];   // per slot: which of the 14 mask colours it is drawn in
    int32_t mask_on[14];
    double mask_value[14];    // in stored (uncalibrated) units
    float mask_share[14];     // percentage of the image's pixels
};
extern ConversionSettings CONVERT;

// The drawing of the generic image window.
struct ImageDrawing {
    unsigned long window;      // X window of the drawing area, 0 when none
    unsigned long pixmap;      // off-screen copy of the picture, 0 until the first draw
    int32_t width, height;
    int32_t image_area_width;  // width less the 12 columns of the colour bar
};
extern ImageDrawing SCREEN;

// One condition of the filter-file mask, as the command files write it.
struct PixelFilterCondition {
    char *input_file;   // null: the open file
    char *sds_name;     // null ends the list
    char *index_text;
    int32_t value;
    int32_t test_code;  // 100*e + 10*n + l
    int32_t rank;       // -1 until resolved
    int32_t dims[6];
    int32_t index[6];
    int32_t width_dim;
    int32_t height_dim;
    int32_t layer_dim;
    int32_t star_position;
    int32_t value2;
};

struct PixelFilter {
    int32_t overflow_on;
    int32_t solar_on;
    int32_t image_width;
    int32_t image_height;
    int32_t over_width;
    int32_t over_height;
    float over_scale_x;
    float over_scale_y;
    unsigned char *over_mask;
    uint16_t *over_substitute;
    int32_t solar_width;
    int32_t solar_height;
    int32_t solar_drop_night;
    float solar_scale_x;
    float solar_scale_y;
    unsigned char *solar_mask;
    int32_t function_is_and;
    int32_t filter_width;
    int32_t filter_height;
    unsigned char *filter_mask;
    float background_value;
    float filter_scale_x;
    float filter_scale_y;
    int32_t lut_on;
    uint16_t *lut_red;
    uint16_t *lut_green;
    uint16_t *lut_blue;
    char *lut_marker;  // companion-file suffix "_CMP<pid>" while lut_on
    unsigned char *pixel_flags;  // 2: fill value replaced; bit value 4: dropped
    int32_t flags_width;
    int32_t flags_height;
    float enhance_min;
    float enhance_max;
    int32_t enhance_log;
    PixelFilterCondition conditions[48];
};
extern PixelFilter PIXELFILTER;

// Widest label among the rank-1 and rank-2 pixel records named after their data set; the
// MODIS pixel report pads labels to it.
extern int32_t PIXEL_LABEL_WIDTH;

// RGB enhancement of the MODIS windows; the panel-shown flag is cleared with the window.
// Each range group: red minimum, red maximum, green minimum, green maximum, blue minimum,
// blue maximum.
struct RgbEnhancement {
    int32_t mode;         // 0 linear, 1 log, 2 simple log, 3 linear on thermal ranges, 4 browse
    int32_t panel_shown;
    float linear[6];
    float thermal_anomalies[6];
    float log[6];
    float thermal_bands[6];
    float ice_water[6];
    float vegetation[6];
    float browse[6];
};
extern RgbEnhancement RGBSHIFT;
// RGBSHIFT as it is at start-up.
extern const RgbEnhancement RGBSHIFT_START;
