// The measurement record of the current photometer site and its name helpers.
#include "photometer/measurements.h"

#include <cstring>

PhotometerMeasurements photo = {};

const char *const LCOLOR[13] = {"Black", "Red",    "Green",  "Magenta", "Blue",
                                "Forest", "Sienna", "Yellow", "Coral",   "Violet",
                                "Plum",  "Cyan",   "Turquoise"};

// The write pointer never gets ahead of the read pointer, so no unread character is overwritten;
// "03/11/1999" becomes "03111999".
void filter(char *text) {
    char *out = text;
    for (const char *p = text; *p; ++p)
        if (*p != '/') *out++ = *p;
    *out = '\0';
}

void filter_photoname(char *destination, const char *source) {
    size_t n = std::strlen(source);
    // A name of 95 characters is copied whole and fills 96 bytes with its terminator; longer ones
    // end at index 94.
    if (n >= 96) n = 94;
    std::memcpy(destination, source, n);
    destination[n] = '\0';
    for (char *p = destination; *p; ++p)
        if (*p == '_') *p = ' ';
}
