// Pixel filters: the overflow, solar-zenith and filter-file bit masks and the per-pixel
// tests through which image builders keep, replace or drop pixels.
#pragma once

#include <cstdint>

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

// Size of the image about to be filtered; recomputes the mask scale factors.
void set_PIXELFILTER_resolution(int width, int height);
// 1 to keep image pixel (row, column), 0 to drop it.
int keep_pixel(int row, int column);
// Nonzero when the overflow mask marks the pixel; then the two band-1 substitutes.
int over_pixel(int row, int column, uint16_t *first_out, uint16_t *second_out);
void CLEAR_PIXELFILTER();
namespace gryvane {
// keep_pixel answers 1 for every pixel (no filter-file or solar mask in force).
bool pixel_filter_keeps_all();
// over_pixel answers 0 for every pixel (no overflow mask in force).
bool overflow_mask_idle();
}  // namespace gryvane
int IS_PIXELFILTER_ENHANCE();
int check_mask04(long position);

// SD identifier of the file of a pixel-filter condition: the open file `input` itself
// (shared, through SDSTART) when `maskfile` is null or empty; otherwise a handle of its own
// to `maskfile`, taken relative to the directory of `input` unless it begins with / or .
// -1 when it does not open.
int32_t open_filter_file(const char *input, const char *maskfile);
