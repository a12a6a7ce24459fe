// Static colour data of the built-in colour tables (components red, green, blue).
#pragma once

#include <cstdint>

namespace colour_data {

extern const uint8_t color1[16][3];       // levels 0-15
extern const uint8_t colorunigeo[16][3];
extern const uint8_t colorunisei[16][3];
extern const uint8_t colorunitop[16][3];
extern const uint8_t colorsp[64][3];

// The stored 256-entry tables: Rainbow1-4, coloraddexp, colorintec.
enum StoredTable { RAINBOW1, RAINBOW2, RAINBOW3, RAINBOW4, ADDEXP, INTEC };
const uint8_t (*stored_table(StoredTable which))[3];

}  // namespace colour_data
