// Rules of the contrast-stretch dialog of the generic image window that need no display:
// the mask-list words, the colours of typed mask values, the values and texts the dialog
// shows, the histogram picture and its scale, and Apply's changes to CONVERT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Colour number (0-13) whose name begins the word, in any letter case; -1 for none.
int getcolnameindex(const char *word);

namespace gryvane {

struct TypedMask {
    double value;
    int colour;  // -1: none given
};

// Values and colours of a mask-list text: share words skipped, colour words colour the value
// before them, -8421 and non-numbers skipped, at most 14 values.
std::vector<TypedMask> parse_mask_list(const char *text);
// Colours for every value: typed colours, then the colour of the slot holding the value,
// then the first colour not taken.
void assign_mask_colours(std::vector<TypedMask> *masks);

// A value as the dialog shows it: calibrated "%g" for real or calibrated data, else whole.
std::string stretch_value_text(double value);
// "From (%5d,%5d) to (%5d,%5d)" of the area box or of the part of the image on screen.
std::string stretch_area_text();
// One line per mask slot that is on.
std::string stretch_mask_list_text();

// The histogram drawing of W x H: ramp, range and bars; sets HISTO's size and range.
std::vector<uint16_t> stretch_histogram_picture(int width, int height);
struct ScaleLabel {
    int y;
    std::string text;
};
// The eleven scale labels of the histogram (none when low equals high).
std::vector<ScaleLabel> stretch_scale_labels();
// Value of a row of the histogram drawing.
double stretch_row_value(int y);

// Apply's changes to CONVERT from the two cut-off texts and the mask-list text.
void stretch_apply_values(const char *low_text, const char *high_text, const char *mask_text);

// The MODIS window's dialog: a value by the number type of the one-plane window; the
// histogram drawing from HISTOM with the window's cut-offs (the drawn range in *low, *high);
// its scale; Apply's and the mouse's cut-offs; an area box clamped to the view.
std::string modis_stretch_value_text(double value);
std::vector<uint16_t> modis_stretch_histogram_picture(int width, int height, float *low,
                                                      float *high);
std::vector<ScaleLabel> modis_stretch_scale_labels(double low, double high, int height);
void modis_stretch_apply_values(const char *low_text, const char *high_text);
void modis_stretch_mouse_cutoffs(int y0, int y1);
void modis_stretch_clamp_box(int *x0, int *y0, int *x1, int *y1, int width, int height);

}  // namespace gryvane
