// Text drawn with the built-in stroke font into 16-bit pictures.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/numeric.h"
#include "imageview/stroke_text.h"

namespace {

// The text alphabet; a character's position is that of its first occurrence, so every
// blank slot resolves to position 0.
constexpr char kAlphabet[] = " ABCDEFGHI .<(+ &JKLMNOPQR  *); -/STUVWXYZ ,  > 0123456789:  '= ";
// The 64 characters plus the terminating null make 65. A position in this string is also the index
// into kGlyphs, so both must keep the same length and order.
static_assert(sizeof kAlphabet == 65, "64 characters");

// Moves of the drawable characters by alphabet position: u (pen up) or d (pen down) and the
// displacement in font units, x right and y up. Null: never drawn.
const char *const kGlyphs[64] = {
    "u6,0",
    "u1,0 d0,3 d4,0 d-4,0 d0,3 d1,1 d2,0 d1,-1 d0,-6 u1,0",
    "u1,0 d0,4 d3,0 d-3,0 d0,3 d3,0 d1,-1 d0,-1 d-1,-1 d1,-1 d0,-2 d-1,-1 d-3,0 u5,0",
    "u5,6 d-1,1 d-2,0 d-1,-1 d0,-5 d1,-1 d2,0 d1,1 u1,-1",
    "u1,0 d0,7 d3,0 d1,-1 d0,-5 d-1,-1 d-3,0 u5,0",
    "u5,7 d-4,0 d0,-3 d3,0 d-3,0 d0,-4 d4,0 u1,0",
    "u1,0 d0,4 d3,0 d-3,0 d0,3 d4,0 u1,-7",
    "u4,3 d1,0 d0,-2 d-1,-1 d-2,0 d-1,1 d0,5 d1,1 d2,0 d1,-1 u1,-6",
    "u1,0 d0,7 d0,-3 d4,0 d0,3 d0,-7 u1,0",
    "u2,0 d2,0 d-1,0 d0,7 d-1,0 d2,0 u2,-7",
    nullptr,
    "u2,0 d1,0 d0,1 d-1,0 d0,-1 u4,0",
    "u5,2 d-4,2 d4,2 u1,-6",
    "u5,7 d-1,-1 d0,-5 d1,-1 u1,0",
    "u3,2 d0,4 u-2,-2 d4,0 u1,-4",
    nullptr,
    "u5,2 d-2,-1 d-1,0 d-1,1 d0,1 d3,3 d-1,1 d-1,-1 d0,-1 d3,-5 u1,0",
    "u1,1 d1,-1 d2,0 d1,1 d0,6 u1,-7",
    "u1,0 d0,7 d0,-4 d4,4 d-2,-2 d2,-5 u1,0",
    "u1,7 d0,-7 d4,0 u1,0",
    "u1,0 d0,7 d2,-4 d2,4 d0,-7 u1,0",
    "u1,0 d0,7 d4,-7 d0,7 u1,-7",
    "u2,0 d-1,1 d0,5 d1,1 d2,0 u1,0 u-2,-2 u1,2 d1,-1 d0,-5 d-1,-1 d-2,0 u4,0",
    "u1,0 d0,7 d3,0 d1,-1 d0,-1 d-1,-1 d-3,0 u5,-4",
    "u2,0 d2,0 u1,0 d-2,2 u1,-2 d1,1 d0,5 d-1,1 d-2,0 d-1,-1 d0,-5 d1,-1 u4,0",
    "u1,0 d0,7 d3,0 d1,-1 d0,-1 d-1,-1 d-3,0 d3,0 d1,-1 d0,-3 u1,0",
    nullptr,
    nullptr,
    "u1,1 d4,4 u0,-2 d-4,0 u0,2 d4,-4 u1,-1",
    "u1,7 d1,-1 d0,-5 d-1,-1 u5,0",
    "u2,3 d1,0 d0,1 d-1,0 d0,-1 u0,-4 d1,1 d0,1 d-1,0 d0,-1 d1,0 u3,0",
    nullptr,
    "u1,3 d4,0 u1,-3",
    "u1,0 d4,7 u1,-7",
    "u1,1 d1,-1 d2,0 d1,1 d0,2 d-1,1 d-2,0 d-1,1 d0,1 d1,1 d2,0 d1,-1 u1,-6",
    "u3,0 d0,7 d-2,0 d4,0 u1,-7",
    "u1,7 d0,-6 d1,-1 d2,0 d1,1 d0,6 u1,-7",
    "u1,7 d2,-7 d2,7 u1,-7",
    "u1,7 d0,-7 d2,4 d2,-4 d0,7 u1,-7",
    "u1,0 d4,7 u-4,0 d4,-7 u1,0",
    "u1,7 d2,-2 d2,2 d-2,-2 d0,-5 u3,0",
    "u1,7 d4,0 d-4,-7 d4,0 u-1,4 d-2,0 u4,-4",
    nullptr,
    "u2,-1 d1,1 d0,1 d-1,0 d0,-1 d1,0 u3,0",
    nullptr,
    nullptr,
    "u1,6 d4,-2 d-4,-2 u5,-2",
    nullptr,
    "u2,0 d2,0 d1,1 d0,5 d-1,1 d-2,0 d-1,-1 d0,-5 d1,-1 u4,0",
    "u2,6 d1,1 d0,-7 d-1,0 d2,0 u2,0",
    "u1,6 d1,1 d2,0 d1,-1 d0,-2 d-4,-2 d0,-2 d4,0 u1,0",
    "u1,6 d1,1 d2,0 d1,-1 d0,-1 d-1,-1 d-2,0 d2,0 d1,-1 d0,-2 d-1,-1 d-2,0 d-1,1 u5,-1",
    "u3,0 d2,0 d-1,0 d0,7 u-3,0 d0,-5 d4,0 u1,-2",
    "u1,1 d1,-1 d2,0 d1,1 d0,2 d-1,1 d-3,0 d0,3 d4,0 u1,-7",
    "u1,3 d1,1 d2,0 d1,-1 d0,-2 d-1,-1 d-2,0 d-1,1 d0,5 d1,1 d2,0 d1,-1 u1,-6",
    "u1,7 d4,0 d0,-1 d-2,-5 d0,-1 u3,0",
    "u2,0 d2,0 d1,1 d0,2 d-1,1 d-2,0 d-1,1 d0,1 d1,1 d2,0 d1,-1 d0,-1 d-1,-1 d-2,0 d-1,-1 d0,-2 "
    "d1,-1 u4,0",
    "u1,1 d1,-1 d2,0 d1,1 d0,5 d-1,1 d-2,0 d-1,-1 d0,-2 d1,-1 d2,0 d1,1 u1,-4",
    "u2,0 d1,0 d0,1 d-1,0 d0,-1 u0,3 d1,0 d0,1 d-1,0 d0,-1 u4,-3",
    nullptr,
    nullptr,
    "u4,5 d0,2 d-1,0 d1,-2 u2,-5",
    "u1,2 d4,0 u0,2 d-4,0 u5,-4",
    nullptr,
};

// Symbol number of the first text glyph.
constexpr int kFirstTextSymbol = 63;

int alphabet_position(char c) {
    for (int i = 0; i < 64; i++)
        if (kAlphabet[i] == c) return i;
    // Characters outside the alphabet, lower-case letters among them, map to the blank, so they
    // take up space without drawing anything.
    return 0;
}

}  // namespace

// Draws one glyph by walking its move string and then sets the pen for the next character. The
// moves are relative, so each one starts where the last ended.
void bytsigne_short(int symbol, double cosine, double sine, int sx, int sy, int *x, int *y,
                    double size, uint16_t *picture, int width, int height, int value,
                    int value2, int doubleWidth) {
    using gryvane::float_to_int;
    const float k = float(cosine), q = float(sine);
    // Rotation and scale combined: a and e carry a move's x part, b and f its y part. At angle 0
    // with sx = sy = 2, a and f are 2 while b and e are 0.
    const float a = float(sx) * k, b = -q * float(sy), e = float(sx) * q, f = float(sy) * k;
    const int position = symbol - kFirstTextSymbol;
    // 'A' is at position 1 and so has symbol 64. A symbol outside the table, or one with a null
    // entry, draws nothing but still advances the pen.
    const char *moves = position >= 0 && position < 64 ? kGlyphs[position] : nullptr;
    int px = *x, py = *y;
    while (moves && *moves) {
        const char pen = *moves++;
        char *end;
        // strtol stops at the comma, and end + 1 steps over it. Exactly one character is skipped
        // there and one after dy, so table entries need a single comma and a single space as
        // separators.
        const long dx = std::strtol(moves, &end, 10);
        const long dy = std::strtol(end + 1, &end, 10);
        moves = *end ? end + 1 : end;
        const int u = float_to_int<int>(float(dx) * a + float(dy) * b);
        const int v = float_to_int<int>(float(dx) * e + float(dy) * f);
        const int nx = px + float_to_int<int>(u * size);
        // Font y points up while picture rows count downward, hence the subtraction.
        const int ny = py - float_to_int<int>(v * size);
        // A stroke whose end falls outside the picture is left out, but the position still moves
        // on below, so the strokes after it keep their place.
        if (pen == 'd' && nx >= 0 && nx < width && ny >= 0 && ny < height)
            bytvec_short(px, py, nx, ny, picture, width, height, value, value2, doubleWidth);
        px = nx, py = ny;
    }
    // The advance is a fixed 7 font units, whatever point the glyph's moves ended on. With sx = 2,
    // size 1 and angle 0 it is 14 pixels to the right.
    const float advance = 7.0f * float(size);
    *x = float_to_int<int>(float(*x) + a * advance);
    *y = float_to_int<int>(float(*y) - e * advance);
}

// Passes its own copies of x and y to bytsigne_short, which advances them from character to
// character; the caller's values do not change.
void bytcara_short(const char *text, double angle, int x, int y, double size, uint16_t *picture,
                   int width, int height, int first, int second) {
    if (!text) return;
    // The angle is in degrees, and the factor is pi / 180, so 90 becomes about 1.5708.
    const float radians = float(angle) * 0.017453292f;
    const float k = std::cos(radians), q = std::sin(radians);
    for (const char *c = text; *c; c++)
        bytsigne_short(alphabet_position(*c) + kFirstTextSymbol, k, q, 2, 2, &x, &y, size,
                       picture, width, height, first, second, 1);
}
