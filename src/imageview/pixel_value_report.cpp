// Text of the pixel-value window: the values around a clicked pixel of the generic image,
// in decimal, hexadecimal or binary, with the mean and the calibration equation in force.
#include "imageview/pixel_value_report.h"

#include "app/numeric.h"
#include "hdf/hdf.h"
#include "hdf/number_types.h"
#include "imageview/typed_buffers.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Builds the text shown for a clicked pixel. pixel_value_report clamps the click, places an n x n
// block around it and hands over to one of two forms, unless a QA dictionary is in force, which
// takes precedence. Each form picks its printf formats from a table by number type and base, reads
// cells and their mean through read_block, and adds the calibration equation. The state shared
// with the window code is IMAGE, the calibration records and Pixel_value, whose current-size
// entries are updated when a form asks for a resize.
uint16_t Pixel_value[8] = {65535, 65535, 65535, 65535, 414, 414, 579, 790};
int PIBINARY = 0;
int CURX = 0, CURY = 0;

void convert_binary(const void *value, char *out, int bytes) {
    // The value is copied into an unsigned integer of its own width, so the source needs no
    // alignment and a negative number brings no extra sign bits. Shifting the number, not walking
    // its bytes, makes the output independent of byte order.
    uint64_t bits = 0;
    int count = 0;
    switch (bytes) {
    case 1: { uint8_t v; std::memcpy(&v, value, 1); bits = v; count = 8; break; }
    case 2: { uint16_t v; std::memcpy(&v, value, 2); bits = v; count = 16; break; }
    case 4: { uint32_t v; std::memcpy(&v, value, 4); bits = v; count = 32; break; }
    case 8: { uint64_t v; std::memcpy(&v, value, 8); bits = v; count = 64; break; }
    default: out[0] = '\0'; return;
    }
    char *p = out;
    for (int i = count - 1; i >= 0; --i) {
        *p++ = ((bits >> i) & 1u) ? '1' : '0';
        // The point goes in after bit 4, 8, 12 and so on, but not after bit 0, so there is no
        // trailing point: 0xA5 gives 1010.0101.
        if (i > 0 && i % 4 == 0) *p++ = '.';
    }
    *p = '\0';
}

// Cells are right-justified, so the scan skips the padding and puts the star directly left of the
// first digit: "   12" becomes "  *12". A cell without padding gets its star at `position` itself,
// the separator of the previous cell. In the first column that character is a newline, which fails
// the blank test and stays.
void set_aster(char *position) {
    char *q = position + 1;
    for (int moves = 0; moves < 10 && *q == ' '; ++moves) ++q;
    if (q[-1] == ' ') q[-1] = '*';
}

namespace gryvane {

// The first toggle is ignored because 3 is also the answer when no toggle is set.
int neighbourhood_size(bool, bool set5, bool set9) {
    if (set9) return 9;
    return set5 ? 5 : 3;
}

}  // namespace gryvane

namespace {

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    char small[256];
    va_list again;
    // The first vsnprintf uses up ap, so a second pass over the arguments needs a copy taken
    // beforehand. Every path out must end that copy too.
    va_copy(again, ap);
    const int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    std::string out;
    if (n < 0) {
        va_end(again);
        return out;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        // One extra byte leaves room for the end mark that vsnprintf writes; the second resize
        // drops it again.
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&out[0], out.size(), fmt, again);
        out.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

// The same with a format chosen from a table (no compile-time check possible).
std::string vformat(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    char buffer[256];
    const int n = std::vsnprintf(buffer, sizeof buffer, fmt, ap);
    va_end(ap);
    if (n < 0) return std::string();
    // vsnprintf returns the length it wanted, not what it wrote, so the count is capped at the 255
    // characters that fit.
    return std::string(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n)
                                                                       : sizeof buffer - 1);
}

// One cell of the block: the value as shown, and for integer types the stored integer.
struct Cell {
    double value = 0.0;
    int64_t stored = 0;
    bool inside = false;
};

// Works on the double, even for data that was 32-bit float in the file. The value 1.0 therefore
// gives 3ff00000 here, not the 3f800000 of its single-precision pattern.
uint32_t high_word(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return static_cast<uint32_t>(bits >> 32);
}

uint32_t low_word(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return static_cast<uint32_t>(bits);
}

// Bit string of a cell: the low 8 or 16 bits or the 32-bit pattern of an integer, the
// high 32 bits of a float's double, all 64 bits of a double.
std::string binary_of(int type, const Cell &c) {
    // Exactly enough for the longest case: 64 digits, 15 points and the end mark.
    char bits[80];
    if (type == hdf_nt::INT8 || type == hdf_nt::UINT8) {
        const uint8_t b = static_cast<uint8_t>(c.stored);
        convert_binary(&b, bits, 1);
    } else if (type == hdf_nt::INT16 || type == hdf_nt::UINT16) {
        const uint16_t b = static_cast<uint16_t>(c.stored);
        convert_binary(&b, bits, 2);
    } else if (type == hdf_nt::INT32 || type == hdf_nt::UINT32) {
        const uint32_t b = static_cast<uint32_t>(c.stored);
        convert_binary(&b, bits, 4);
    } else if (type == hdf_nt::FLOAT64) {
        convert_binary(&c.value, bits, 8);
    } else {
        const uint32_t b = high_word(c.value);
        convert_binary(&b, bits, 4);
    }
    return bits;
}

// The conversion letter of a one-value format ("%4d " gives 'd').
char conversion_of(const char *fmt) {
    char last = 'd';
    for (const char *p = fmt; *p; ++p)
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) last = *p;
    return last;
}

// A value with one of the table's conversions; the conversion decides the argument type.
std::string value_text(const char *fmt, int type, const Cell &c) {
    // The argument passed has to agree with the conversion, since printf cannot check it. A new
    // conversion letter in the tables needs its own case here, or it falls into the hexadecimal
    // branch.
    switch (conversion_of(fmt)) {
    case 's': return vformat(fmt, binary_of(type, c).c_str());
    case 'g': return vformat(fmt, c.value);
    case 'u': return vformat(fmt, static_cast<unsigned>(static_cast<uint32_t>(c.stored)));
    case 'd': return vformat(fmt, static_cast<int>(static_cast<int32_t>(c.stored)));
    default:  // 'x'
        if (hdf_nt::is_integer_type(type))
            return vformat(fmt, static_cast<unsigned>(static_cast<uint32_t>(c.stored)));
        // Both halves of the double are passed whatever the format. "%08x%8x " prints the two,
        // while "%08x" uses the high word and printf ignores the surplus argument.
        return vformat(fmt, static_cast<unsigned>(high_word(c.value)),
                       static_cast<unsigned>(low_word(c.value)));
    }
}

// The mean with its conversion; a block that holds only fill values shows "-" in the
// field's width.
std::string mean_text(const char *fmt, bool have, double mean) {
    if (!have) {
        // The width is read out of the format itself: the percent sign and any zero flags are
        // skipped, then atoi stops at the first non-digit. "%08x" gives 8, "%10.5g" gives 10, and
        // "%d" gives 0, which prints a bare "-".
        const char *digits = fmt + 1;
        while (*digits == '0') ++digits;
        return vformat("%*s", std::atoi(digits), "-");
    }
    switch (conversion_of(fmt)) {
    case 'g': return vformat(fmt, mean);
    case 'u': return vformat(fmt, static_cast<unsigned>(gryvane::float_to_int<uint32_t>(mean)));
    case 'x': return vformat(fmt, static_cast<unsigned>(gryvane::float_to_int<int32_t>(mean)));
    default: return vformat(fmt, static_cast<int>(gryvane::float_to_int<int32_t>(mean)));
    }
}

// One row of the neighbourhood form per number type and base.
struct LineFormat {
    int type_low, type_high, base;  // number types type_low..type_high, by code
    const char *centre;
    const char *mean;
    const char *cell;
    int width;
};

// The rows do not overlap for any type and base, so their order has no effect on the lookup.
const LineFormat kNeighbourhood[] = {
    {hdf_nt::INT8, hdf_nt::UINT8, 0, "%5d", "%d", "%4d ", 5},
    {hdf_nt::INT8, hdf_nt::UINT8, 1, "%02x", "%d", "%02x ", 3},
    {hdf_nt::INT8, hdf_nt::UINT8, 2, "%s", "%d", "%s  ", 11},
    {hdf_nt::INT16, hdf_nt::INT16, 0, "%5d", "%5d", "%5d ", 6},
    {hdf_nt::INT16, hdf_nt::INT16, 1, "%5d", "%04x", "%04x ", 5},  // centre in decimal, mean in hexadecimal
    {hdf_nt::UINT16, hdf_nt::UINT16, 0, "%5d", "%5d", "%5d ", 6},
    {hdf_nt::UINT16, hdf_nt::UINT16, 1, "%04x", "%5d", "%04x ", 5},
    {hdf_nt::INT16, hdf_nt::UINT16, 2, "%s", "%5d", "%s  ", 21},
    {hdf_nt::INT32, hdf_nt::INT32, 0, "%8d", "%8d", "%10d ", 11},
    {hdf_nt::INT32, hdf_nt::INT32, 1, "%08x", "%8d", "%08x ", 9},
    {hdf_nt::INT32, hdf_nt::INT32, 2, "%s", "%8d", "%s  ", 41},
    {hdf_nt::UINT32, hdf_nt::UINT32, 0, "%8u", "%8u", "%10u ", 11},  // stored unsigned values print unsigned
    {hdf_nt::UINT32, hdf_nt::UINT32, 1, "%08x", "%8u", "%08x ", 9},
    {hdf_nt::UINT32, hdf_nt::UINT32, 2, "%s", "%8u", "%s  ", 41},
    {hdf_nt::FLOAT32, hdf_nt::FLOAT64, 0, "%10.5g", "%10.5g", "%10.5g ", 11},
    {hdf_nt::FLOAT32, hdf_nt::FLOAT32, 1, "%08x", "%10.5g", "%08x ", 9},
    {hdf_nt::FLOAT32, hdf_nt::FLOAT32, 2, "%s", "%10.5g", "%s  ", 41},
    {hdf_nt::FLOAT64, hdf_nt::FLOAT64, 1, "%08x%8x", "%10.5g", "%08x%8x ", 17},
    {hdf_nt::FLOAT64, hdf_nt::FLOAT64, 2, "%s", "%10.5g", "%s  ", 81},
};

// The all-layers form: centre conversion per type and base; the mean is "%g" for
// integer types and "%10.5g" for reals.
const LineFormat kAllLayers[] = {
    {hdf_nt::INT8, hdf_nt::INT32, 0, "%8d", "%g", "", 0},
    {hdf_nt::UINT32, hdf_nt::UINT32, 0, "%8u", "%g", "", 0},
    {hdf_nt::INT8, hdf_nt::UINT8, 1, "%02x", "%g", "", 0},
    {hdf_nt::INT16, hdf_nt::UINT16, 1, "%04x", "%g", "", 0},
    {hdf_nt::INT32, hdf_nt::UINT32, 1, "%08x", "%g", "", 0},
    {hdf_nt::INT8, hdf_nt::UINT32, 2, "%s", "%g", "", 0},
    {hdf_nt::FLOAT32, hdf_nt::FLOAT64, 0, "%10.5g", "%10.5g", "", 0},
    {hdf_nt::FLOAT32, hdf_nt::FLOAT64, 1, "%08x", "%10.5g", "", 0},
    {hdf_nt::FLOAT32, hdf_nt::FLOAT64, 2, "%s", "%10.5g", "", 0},
};

// Returns the first matching row, or null for a number type the table does not cover; both forms
// then leave out the values.
template <size_t N>
const LineFormat *find_format(const LineFormat (&table)[N], int type, int base) {
    for (const LineFormat &f : table)
        if (type >= f.type_low && type <= f.type_high && base == f.base) return &f;
    return nullptr;
}

// The first entry of the fill table stands for the whole image; the constant serves when there is
// no table.
float fill_value() { return CALIBR.fill_values ? CALIBR.fill_values[0] : -8421.0f; }

// Reads the n x n block at (x0, y0): calibrated values through the block reader, stored
// values exactly otherwise. Cells outside the image are not read and count for nothing.
struct Block {
    std::vector<Cell> cells;
    bool have_mean = false;
    double mean = 0.0;
};

Block read_block(int x0, int y0, int n, bool calibrated) {
    Block b;
    b.cells.resize(static_cast<size_t>(n) * n);
    std::vector<double> values;
    if (calibrated) {
        values.resize(b.cells.size());
        // The block reader delivers raw counts along with the values; they are not used here.
        std::vector<uint32_t> raw(b.cells.size());
        image_read_values_and_calib(x0, y0, n, n, values.data(), raw.data());
    }
    const int type = IMAGE.numberType;
    const float fill = fill_value();
    double sum = 0.0;
    long count = 0;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            Cell &cell = b.cells[static_cast<size_t>(r) * n + c];
            const long row = long(y0) + r, col = long(x0) + c;
            // Tested before any access, because a block larger than the image reaches past its
            // edges. Without loaded data every cell counts as outside.
            cell.inside = IMAGE.data && row >= 0 && col >= 0 && row < IMAGE.height &&
                          col < IMAGE.width;
            if (!cell.inside) continue;
            if (calibrated) {
                cell.value = values[static_cast<size_t>(r) * n + c];
            } else {
                // `row` is a long, so the linear index is computed in long even for large images.
                // Going through double loses nothing for integers of up to 32 bits.
                cell.value = get_DATA_value(IMAGE.data, row * IMAGE.width + col, type);
                if (hdf_nt::is_integer_type(type)) cell.stored = static_cast<int64_t>(cell.value);
            }
            // The fill value is a float, so the cell is narrowed before comparing; a double
            // holding 0.1 would otherwise differ from a float fill of 0.1. The cell is still
            // displayed, but it is left out of the mean.
            if (static_cast<float>(cell.value) == fill) continue;
            sum += cell.value;
            ++count;
        }
    }
    if (count > 0) {
        b.have_mean = true;
        b.mean = sum / static_cast<double>(count);
    }
    return b;
}

// Equation of a layer without tag or leading space; empty when the mode has none.
std::string equation_text(int mode, double a, double i) {
    // Has to come before the zero-offset shortcut, since an offset of 0 still needs the
    // power-of-ten form.
    if (mode == 5) return format("z= 10**(%f * SDS + %f)", a, i);
    if (i == 0.0) return format("z= %f * SDS", a);
    switch (mode) {
    case 1: return format("z= %f * (SDS - %f)", a, i);  // mode 1 keeps the offset itself
    case 2:
    // Rewrites a * SDS + i with the offset inside the bracket. With a = 2 and i = -10 the text
    // reads 2 * (SDS - 5), the same line as 2 * SDS - 10.
    case 3: return format("z= %f * (SDS - %f)", a, -i / a);
    case 4: return format("z= %f * SDS + %f", a, i);
    default: return std::string();
    }
}

// " [layer] equation" of the neighbourhood form, for the block at (x0, y0).
std::string neighbourhood_calibration(int x0, int y0, int n) {
    if (!DO_CALIBRATION()) return std::string();
    int32_t layer = 0, mode = 0;
    double a = 1.0, i = 0.0;
    // Coefficients are taken at the middle of the block, row before column. When they cannot be
    // had, the header line simply ends after the coordinates.
    if (!get_calibration_coef(y0 + n / 2, x0 + n / 2, &layer, &a, &i, &mode)) return std::string();
    const std::string eq = equation_text(mode, a, i);
    if (eq.empty()) return eq;
    // Compares the layer at the middle with the one at the bottom right corner. If they differ,
    // the tag becomes [mix] but the equation shown is still that of the middle. Layers count from
    // 0 and are shown from 1.
    const bool mixed = PlaneNB(y0 + n - 1, x0 + n - 1) != layer;
    return (mixed ? std::string(" [mix]") : format(" [%3d]", layer + 1)) + " " + eq;
}

// Calibration text of one tile of the all-layers form.
std::string tile_calibration(int x0, int y0, int n) {
    if (!DO_CALIBRATION()) return std::string();
    int32_t first = 0, last = 0, mode = 0, mode2 = 0;
    double a = 1.0, i = 0.0, a2 = 1.0, i2 = 0.0;
    // The two opposite corners are compared; if they belong to different layers no single equation
    // applies and the tag replaces it.
    if (!get_calibration_coef(y0, x0, &first, &a, &i, &mode)) return std::string();
    if (!get_calibration_coef(y0 + n - 1, x0 + n - 1, &last, &a2, &i2, &mode2)) return std::string();
    if (first != last) return "[mix]";
    return equation_text(mode, a, i);
}

// Label of tile k, when the tile-label table reaches it.
const char *tile_label(int k) {
    if (k < 0 || k >= 256) return nullptr;
    // Labels are taken as a run from entry 0, so the first gap hides every later label, even one
    // that is set.
    for (int j = 0; j <= k; ++j)
        if (!ANNOT[j].label) return nullptr;
    return ANNOT[k].label;
}

// 8-bit data uses the width the window had when first shown; the others have fixed entries. -1 for
// an unknown type means no resize is requested.
int target_width(int type) {
    switch (type) {
    case hdf_nt::INT8: case hdf_nt::UINT8: return Pixel_value[0];
    case hdf_nt::INT16: case hdf_nt::UINT16: return Pixel_value[4];
    case hdf_nt::INT32: case hdf_nt::UINT32: return Pixel_value[6];
    case hdf_nt::FLOAT32: case hdf_nt::FLOAT64: return Pixel_value[7];
    default: return -1;
    }
}

void neighbourhood_form(gryvane::PixelReport &report, int type, int base, int n, int shown_x,
                        int shown_y, int x0, int y0, int cx, int cy, bool calibrated) {
    std::string &t = report.text;
    t = format("x= %4d y= %4d", shown_x, shown_y) + neighbourhood_calibration(x0, y0, n) + "\n";

    const int width = target_width(type);
    // Asks for a resize only when the wanted width differs from the current one. Recording it at
    // once keeps repeated clicks on the same kind of data from resizing the window again.
    if (width >= 0 && width != Pixel_value[2]) {
        report.resize = true;
        report.width = width;
        report.height = Pixel_value[1];
        Pixel_value[2] = static_cast<uint16_t>(width);
        Pixel_value[3] = Pixel_value[1];
    }

    const LineFormat *f = find_format(kNeighbourhood, type, base);
    if (!f) return;
    const Block b = read_block(x0, y0, n, calibrated);
    const Cell &centre = b.cells[static_cast<size_t>(cy) * n + cx];
    t += (type == hdf_nt::INT8 || type == hdf_nt::UINT8) ? "    center: " : "   center: ";
    t += value_text(f->centre, type, centre) + " mean: " + mean_text(f->mean, b.have_mean, b.mean);
    t += "\n";

    // The grid starts here; the marker offset is counted from this point, so nothing may be
    // inserted between this line and the rows.
    const size_t grid = t.size();
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) t += value_text(f->cell, type, b.cells[static_cast<size_t>(r) * n + c]);
        t += "\n";
    }
    // Each finished row adds one newline, hence the extra cy. For the middle of a 3 x 3 block with
    // width 6 the offset is 4 * 6 + 1 = 25: one row of 18 characters, its newline, and one cell of
    // 6.
    const size_t offset = grid + static_cast<size_t>((cy * n + cx) * f->width + cy);
    if (offset < t.size()) set_aster(&t[offset - 1]);
    const size_t last = offset + static_cast<size_t>(f->width) - 1;
    // Closes the mark by replacing the cell's trailing blank, so 12 appears as *12*. The test
    // keeps a digit from being overwritten when a wide number has shifted the row.
    if (last < t.size() && t[last] == ' ') t[last] = '*';
}

void all_layers_form(gryvane::PixelReport &report, int type, int base, int n, int shown_x,
                     int shown_y, int x0, int y0, int cx, int cy, bool calibrated) {
    std::string &t = report.text;
    t = format("x= %4d y= %4d [%2d X %2d]\n", shown_x, shown_y, n, n);
    // Without tile sizes the whole image is one tile, and the loops below run once.
    const int tw = IMAGE.tileWidth > 0 ? IMAGE.tileWidth : IMAGE.width;
    const int th = IMAGE.tileHeight > 0 ? IMAGE.tileHeight : IMAGE.height;
    // Turns the block origin into a position inside a tile, so the same spot is read in each one.
    // With tiles 100 wide, an origin of 130 becomes 30 and is read at 30, 130, 230 and so on.
    if (IMAGE.tileWidth > 0) x0 %= IMAGE.tileWidth;
    if (IMAGE.tileHeight > 0) y0 %= IMAGE.tileHeight;
    const LineFormat *f = find_format(kAllLayers, type, base);
    int k = 0;
    for (int top = 0; top < IMAGE.height; top += th) {
        // k numbers the tiles row by row from the top left and is the index of the tile's label.
        for (int left = 0; left < IMAGE.width; left += tw, ++k) {
            if (!f) continue;
            const Block b = read_block(left + x0, top + y0, n, calibrated);
            const std::string cal = tile_calibration(left + x0, top + y0, n);
            const char *label = tile_label(k);
            if (label) t += format("[%s] ", label);
            t += "center: " + value_text(f->centre, type, b.cells[static_cast<size_t>(cy) * n + cx]);
            t += " mean: " + mean_text(f->mean, b.have_mean, b.mean) + "   " + cal + "\n";
        }
    }
}

}  // namespace

namespace gryvane {

PixelReport pixel_value_report(int x, int y, const PixelReportSettings &settings) {
    PixelReport report;
    // A click beyond the right or bottom edge returns with `changed` false. Negative coordinates
    // pass this test and are moved to 0 further down.
    if (x >= IMAGE.width || y >= IMAGE.height || IMAGE.width <= 0 || IMAGE.height <= 0)
        return report;
    report.changed = true;
    if (IMAGE_QUALITY_CONTROL) {
        report.text = qa_bit_report(x, y, *IMAGE_QUALITY_CONTROL);
        return report;
    }
    const int n = settings.size == 9 ? 9 : settings.size == 5 ? 5 : 3;
    if (x < 0) x = 0;
    if (y < 0) y = 0;

    int x0 = x - n / 2, y0 = y - n / 2;
    // Shifts the block back inside at the right edge. With width 100, n = 9 and x = 97 the origin
    // 93 becomes 91, the block covers 91 to 99, and the click sits at cx = 6. The clamp to 0 must
    // come last, since an image narrower than n makes this origin negative.
    if (x0 + n > IMAGE.width - 1) x0 = IMAGE.width - n;
    if (y0 + n > IMAGE.height - 1) y0 = IMAGE.height - n;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    // In an image smaller than the block the clicked pixel still lies inside it.
    const int cx = x - x0, cy = y - y0;

    const int shown_x = IMAGE.tileWidth > 0 ? x % IMAGE.tileWidth : x;
    const int shown_y = IMAGE.tileHeight > 0 ? y % IMAGE.tileHeight : y;
    const bool calibrated = DO_CALIBRATION() != 0;
    // 5 is HDF's code for 32-bit float: calibrated values are printed as reals whatever type the
    // image stores.
    const int type = calibrated ? 5 : IMAGE.numberType;
    const int base = settings.base >= 0 && settings.base <= 2 ? settings.base : 0;

    if (settings.all_layers)
        all_layers_form(report, type, base, n, shown_x, shown_y, x0, y0, cx, cy, calibrated);
    else
        neighbourhood_form(report, type, base, n, shown_x, shown_y, x0, y0, cx, cy, calibrated);
    return report;
}

// Decodes the pixel as a row of bit fields. In the dictionary a row with a positive bit_count
// opens a field, the rows with 0 after it name its possible values, and -1 ends the table. That
// end row is required, as the loops have no other limit.
std::string qa_bit_report(int x, int y, const QaBitDictionary &dictionary) {
    x = x < 0 ? 0 : x >= IMAGE.width ? IMAGE.width - 1 : x;
    y = y < 0 ? 0 : y >= IMAGE.height ? IMAGE.height - 1 : y;
    const uint16_t v = static_cast<uint16_t>(
        float_to_int<int64_t>(get_image_value(IMAGE.numberType, y, x)));

    // Bit string, least significant bit first.
    std::string bits;
    const int total = dictionary.total_bits < 0 ? 0 : dictionary.total_bits > 64 ? 64 : dictionary.total_bits;
    // The value holds 16 bits; a dictionary that declares more gets zeros for the rest.
    for (int i = 0; i < total; ++i) bits += (i < 16 && ((v >> i) & 1u)) ? '1' : '0';

    const QaBitRow *rows = dictionary.rows;
    std::string joined;
    size_t p = 0;
    for (const QaBitRow *r = rows; r && r->bit_count != -1; ++r) {
        if (r->bit_count <= 0) continue;
        joined += (p < bits.size() ? bits.substr(p, static_cast<size_t>(r->bit_count)) : std::string()) + "-";
        p += static_cast<size_t>(r->bit_count);
    }
    if (!joined.empty()) joined.pop_back();
    // Reversing the whole string puts the highest field first and each field's top bit first. For
    // the value 13 with fields of 2 and 3 bits, "10-110" becomes "011-01".
    joined.assign(joined.rbegin(), joined.rend());

    std::string t = std::string("\t") + (dictionary.title ? dictionary.title : "") + "\n";
    t += format("x= %4d y= %4d : ", x, y);
    t += format("(%d)(0x%2.2x) %s\n\n", v, v, joined.c_str());

    p = 0;
    for (const QaBitRow *r = rows; r && r->bit_count != -1; ++r) {
        if (r->bit_count <= 0) continue;
        const size_t n = static_cast<size_t>(r->bit_count);
        std::string field = p < bits.size() ? bits.substr(p, n) : std::string();
        uint64_t value = 0;
        // Must run before the field is reversed, because character k still stands for bit k.
        for (size_t k = 0; k < field.size() && k < 63; ++k)
            if (field[k] == '1') value |= uint64_t(1) << k;
        field.assign(field.rbegin(), field.rend());
        t += std::string("\t") + (r->meaning ? r->meaning : "") + "\n-" + field + "-";
        // Adds every meaning whose value matches and stops at the next field or the end row. The
        // cast through 32 bits keeps a negative table value from being sign-extended.
        for (const QaBitRow *m = r + 1; m->bit_count == 0; ++m)
            if (static_cast<uint64_t>(static_cast<uint32_t>(m->value)) == value)
                t += std::string("\t    :") + (m->meaning ? m->meaning : "");
        t += "\n";
        p += n;
    }
    return t;
}

}  // namespace gryvane
