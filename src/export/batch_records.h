// Command-file records that the exports and printing read as well as the command-file
// language: the output directory, the printed earth icon and the user attributes.
#pragma once

#include <cstdint>
#include <string>

// Output directory of the export commands and the export panel; ends with "/" once set.
extern std::string OUTPUTDIRECT;

// The earth icon as printed: place and size from the command (printing units), the size
// in pixels and three owned planes of width x height bytes.
struct IconBufferRecord {
    float x, y, width, height;
    int pixelWidth, pixelHeight;
    unsigned char *red, *green, *blue;
};
extern IconBufferRecord ICONBUFFER;

// User attributes written onto later HDF outputs: scope 0 the file, 1 each data set, -1 a
// free entry; 8421 in the first entry's scope marks a table never set up (no attribute).
struct UserAttributeEntry {
    int16_t scope = -1;
    int16_t numberType = 0;  // 4 text, 5 float32, 6 float64, 22 int16, 24 int32
    double value = 0;
    std::string name;
    std::string textValue;  // type 4
};
constexpr int kUserAttributeCount = 256;
extern UserAttributeEntry GLOBAL_SDS_ATTR[kUserAttributeCount];
