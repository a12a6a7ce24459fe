// Builders of the fourteen built-in colour tables.
#include "plot/colour_table_builders.h"

#include "plot/colour_table_data.h"

#include "app/numeric.h"

namespace {

using colour_data::stored_table;

// Blends sixteen control colours (levels 0..divisor) from black, sixteen entries each.
// The fractions are single precision; the blend and the scaling are double.
void interpolate(const uint8_t (*control)[3], double divisor, uint16_t *out[3]) {
    // The blend starts from black, so entry 0 is already a sixteenth of the way to the first
    // control colour.
    float previous[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 16; ++k) {
        float q[3];
        for (int c = 0; c < 3; ++c) q[c] = static_cast<float>(control[k][c] / divisor);
        for (int t = 1; t <= 16; ++t)
            for (int c = 0; c < 3; ++c) {
                const float difference = q[c] - previous[c];
                const float scaled = difference * static_cast<float>(t);
                // Going from 0 to full level, t = 8 gives 127.5 and t = 16 gives 255, so the last
                // entry of each group of sixteen is the control colour itself.
                const double level = (static_cast<double>(scaled) / 16.0 + previous[c]) * 255.0;
                out[c][16 * k + t - 1] = gryvane::float_to_int<uint16_t>(level);
            }
        // Updated only after all sixteen entries, which share the same starting colour.
        for (int c = 0; c < 3; ++c) previous[c] = q[c];
    }
}

void copy_stored(colour_data::StoredTable which, uint16_t *out[3]) {
    const uint8_t(*table)[3] = stored_table(which);
    // The stored table must have 256 rows of three levels.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) out[c][i] = table[i][c];
}

}  // namespace

void LOAD_grey1(uint16_t *red, uint16_t *green, uint16_t *blue) {
    for (int i = 0; i < 256; ++i) red[i] = green[i] = blue[i] = static_cast<uint16_t>(i);
}

// Uses the same sixteen colours as LOAD_color1, but blends between them where that one keeps flat
// steps. Their levels run to 15, hence the divisor.
void LOAD_color2(uint16_t *red, uint16_t *green, uint16_t *blue) {
    uint16_t *out[3] = {red, green, blue};
    interpolate(colour_data::color1, 15.0, out);
}

void LOAD_rainbow(int which, uint16_t *red, uint16_t *green, uint16_t *blue) {
    // Another number leaves the three arrays as they were. The cast below relies on the four
    // rainbow tables being consecutive in the enumeration.
    if (which < 1 || which > 4) return;
    uint16_t *out[3] = {red, green, blue};
    copy_stored(static_cast<colour_data::StoredTable>(colour_data::RAINBOW1 + which - 1), out);
}

void LOAD_unigeo(uint16_t *red, uint16_t *green, uint16_t *blue) {
    uint16_t *out[3] = {red, green, blue};
    interpolate(colour_data::colorunigeo, 255.0, out);
}

void LOAD_unisei(uint16_t *red, uint16_t *green, uint16_t *blue) {
    uint16_t *out[3] = {red, green, blue};
    interpolate(colour_data::colorunisei, 255.0, out);
}

void LOAD_unitop(uint16_t *red, uint16_t *green, uint16_t *blue) {
    uint16_t *out[3] = {red, green, blue};
    interpolate(colour_data::colorunitop, 255.0, out);
}

void LOAD_addexp(uint16_t *red, uint16_t *green, uint16_t *blue) {
    uint16_t *out[3] = {red, green, blue};
    copy_stored(colour_data::ADDEXP, out);
}

void LOAD_intec(uint16_t *red, uint16_t *green, uint16_t *blue) {
    uint16_t *out[3] = {red, green, blue};
    copy_stored(colour_data::INTEC, out);
}

void LOAD_colsp(uint16_t *red, uint16_t *green, uint16_t *blue) {
    for (int i = 0; i < 256; ++i) {
        // Each stored row serves four entries in a row, so 64 rows fill the table; entries 4 to 7
        // share row 1.
        red[i] = colour_data::colorsp[i / 4][0];
        green[i] = colour_data::colorsp[i / 4][1];
        blue[i] = colour_data::colorsp[i / 4][2];
    }
}

void LOAD_grey2(uint16_t *red, uint16_t *green, uint16_t *blue) {
    for (int i = 0; i < 256; ++i) {
        const int k = i / 16;
        // Sixteen flat grey steps. The fraction stops at 15 / 16, so the last step is about 239
        // and full white is not reached.
        red[i] = green[i] = blue[i] = gryvane::float_to_int<uint16_t>(k / 16.0 * 255.0);
    }
}

void LOAD_color1(uint16_t *red, uint16_t *green, uint16_t *blue) {
    for (int i = 0; i < 256; ++i) {
        // A factor of 17 spreads levels 0 to 15 over 0 to 255, as 15 * 17 = 255.
        red[i] = static_cast<uint16_t>(colour_data::color1[i / 16][0] * 17);
        green[i] = static_cast<uint16_t>(colour_data::color1[i / 16][1] * 17);
        blue[i] = static_cast<uint16_t>(colour_data::color1[i / 16][2] * 17);
    }
}

// Fills the caller's three arrays, each of which needs room for 256 entries. Numbers outside 1 to
// 14 change nothing and are not reported, so a caller that may pass one should fill the arrays
// beforehand. Numbers 3 to 6 become rainbow tables 1 to 4.
void load_color_lut(int number, uint16_t *red, uint16_t *green, uint16_t *blue) {
    switch (number) {
    case 1: LOAD_grey1(red, green, blue); break;
    case 2: LOAD_color2(red, green, blue); break;
    case 3: case 4: case 5: case 6: LOAD_rainbow(number - 2, red, green, blue); break;
    case 7: LOAD_unigeo(red, green, blue); break;
    case 8: LOAD_unisei(red, green, blue); break;
    case 9: LOAD_unitop(red, green, blue); break;
    case 10: LOAD_addexp(red, green, blue); break;
    case 11: LOAD_intec(red, green, blue); break;
    case 12: LOAD_colsp(red, green, blue); break;
    case 13: LOAD_grey2(red, green, blue); break;
    case 14: LOAD_color1(red, green, blue); break;
    default: break;
    }
}
