// Stored colour planes, their conversion to 8-bit RGB and the automatic colour stretch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Channels count 1 red, 2 green, 3 blue; an output slot is the address of a byte-plane
// pointer that receives a new width x height plane when empty.
void STORE_FINAL_IMAGE(int channel, int width, int height, const int16_t *plane, float scale);
void STORE_BAND(int channel, int width, int height, const int16_t *plane, float scale);
void COMPUTE_FINAL_BANDS(uint8_t **red, uint8_t **green, uint8_t **blue);
void COMPUTE_FINAL_BAND(int choose, int channel, uint8_t **out);
void LOAD_CONVERT_RGB_BAND(int channel, uint8_t **out);
void build_final_image(int channel, int width, int height, const int16_t *plane,
                       uint8_t **out, float scale);
void build_final_imagefromfile(const char *path, int channel, int width, int height,
                               uint8_t **out, float scale);
int get_dummy_background();
void clear_SPEC_FILTER();
// Extra bands of polar mosaics, slots 0 to 7, in the run's working directory.
void STORE_EXTRA_BAND(int slot, int width, int height, const int16_t *plane);
// Writes at most `size` bytes of the slot's file name; returns the name's length.
int GET_EXTRA_BAND_NAME(int slot, int *width, int *height, char *name, size_t size);
void CLEAR_EXTRA_BAND_NAME();

// Automatic stretch: the coded reference histograms and the selection.
extern const uint32_t COLOR_COREL_WORDS;
extern uint32_t COLOR_COREL[];
void color_decode(int count, int length, const uint8_t *bytes, uint16_t *values);
void color_extract_str(int i, uint16_t *red, uint16_t *green, uint16_t *blue, int *redBounds,
                       int *greenBounds, int *blueBounds);
void swap_color_extract_str();
void COMP_SOM(int count, const uint16_t *a, const uint16_t *b, const uint16_t *c,
              uint16_t *aSum, uint16_t *bSum, uint16_t *cSum);
int CHECK_MAX(int count, const uint16_t *imageRed, const uint16_t *imageGreen,
              const uint16_t *imageBlue, const uint16_t *refRed, const uint16_t *refGreen,
              const uint16_t *refBlue, int *maxRed, int *maxGreen, int *maxBlue);
double compute_std_cor(const uint16_t *a, const uint16_t *b, int count);
void COMPUTE_FINAL_BANDS_ALG1(uint8_t **red, uint8_t **green, uint8_t **blue, int bounds[2]);
void COMPUTE_COLOR_HISTOGRAMS(int channel, const int16_t *plane, long count);

namespace gryvane {
// The conversion of one channel by the current RGB mode, ranges and brightness.
struct RgbConversion {
    int mode;       // 0 to 4
    float min, max;
    float slope;    // 256 / (max - min), single precision
    double bright;  // the brightness factor
    float scale;    // the plane's scale (simple log)
    uint8_t background, dummy;
};
RgbConversion rgb_conversion(int channel, float scale);
// The byte of one stored value, straight from the formula of the mode.
uint8_t rgb_formula_byte(const RgbConversion &c, int16_t v);
// The same for every 16-bit value, indexed by the value as unsigned.
void rgb_table(const RgbConversion &c, uint8_t table[65536]);
// Coded reference table in use (tests may put their own in); null: the built-in one.
void set_color_corel(uint32_t *words, uint32_t count);
// Start-up state of AUTOCOLORSTR and EXTRABANDS, releasing what they hold.
void reset_rgb_planes();
// File of a stored colour plane (1 red, 2 green, 3 blue) in file mode: width x height
// native 16-bit values.
std::string stored_plane_file(int channel);
}  // namespace gryvane
