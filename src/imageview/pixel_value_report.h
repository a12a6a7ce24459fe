// Text of the pixel-value window: the neighbourhood of a clicked pixel, its all-layers
// form and the QA-bit form. Pure logic over IMAGE and the calibration records.
#pragma once

#include <cstdint>
#include <string>

// Shell sizes of the pixel-value window: first-shown width and height, current width and
// height, then the widths for 16-bit, (unused), 32-bit integer and real data.
extern uint16_t Pixel_value[8];
// Number base of the report: 0 decimal, 1 hexadecimal, 2 binary.
extern int PIBINARY;
// Last clicked pixel, in image coordinates (may lie outside the image).
extern int CURX, CURY;

// Bits of a 1-, 2-, 4- or 8-byte value, most significant first, with a point after every
// fourth bit: 9, 19, 39 or 79 characters and the end mark.
void convert_binary(const void *value, char *out, int bytes);
// Marks the cell whose first character follows `position` (see the report text).
void set_aster(char *position);

struct QaBitDictionary;

namespace gryvane {

struct PixelReportSettings {
    int size;          // 3, 5 or 9
    bool all_layers;
    int base;          // 0 decimal, 1 hexadecimal, 2 binary
};

struct PixelReport {
    bool changed = false;  // false: the click was off the image, the text stays
    std::string text;
    bool resize = false;   // the window takes width x height
    int width = 0, height = 0;
};

// The report for pixel (x, y) of IMAGE; updates the current size entries of Pixel_value
// when it asks for a resize.
PixelReport pixel_value_report(int x, int y, const PixelReportSettings &settings);

// The QA-bit form for pixel (x, y) with the given dictionary.
std::string qa_bit_report(int x, int y, const QaBitDictionary &dictionary);

// Neighbourhood size chosen by the three size toggles (9 wins, then 5, else 3).
int neighbourhood_size(bool set3, bool set5, bool set9);

}  // namespace gryvane
