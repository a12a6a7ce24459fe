// The filter-file mask: pixels of a grid that satisfy the pixel-filter conditions on data
// sets of the open file or of companion files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "hdf/hdf.h"
#include "imageview/mask_reading.h"
#include "imageview/pixel_filter.h"
#include "imageview/pixel_masks.h"
#include "plot/plot.h"

namespace gryvane {

bool filter_test_passes(uint32_t v, uint32_t c, uint32_t e, int32_t test_code) {
    if (test_code < 0) return false;
    const int l = test_code % 10;
    const int q = test_code / 10;
    if (l == 0) {
        if (q == 0 || q == 20) return v == c;
        if (q == 1 || q == 21) return v != c;
        return false;
    }
    if (l != 1 && l != 2) return false;
    const uint32_t t = l == 1 ? (v & c) : (v ^ c);
    if (q != 0 && q != 1 && q != 20 && q != 21) return false;
    if (e != 0) return t == e;
    if (q == 0) return t != 0;
    if (q == 20) return t == c;
    return t == 0;  // "!": q 1, or 21 where "=!" was demoted to "!"
}

}  // namespace gryvane

namespace {

using gryvane::masks::SliceRows;

constexpr int CONDITION_SLOTS = 48;

bool named(const PixelFilterCondition &c) { return c.sds_name && c.sds_name[0]; }

// A condition without a file of its own reads the open file, which stays open afterwards.
bool reads_open_file(const PixelFilterCondition &c) {
    return !c.input_file || !c.input_file[0];
}

std::string condition_file(const PixelFilterCondition &c) {
    return reads_open_file(c) ? std::string(HDFFileName) : std::string(c.input_file);
}

// A condition that could not be applied leaves the image unfiltered: a command file that
// asked for the filter ends with status 1.
void report(const std::string &message) {
    hdf_message(message.c_str());
    gryvane::note_output_failure();
}

void close_condition_file(const PixelFilterCondition &c, int32_t sd) {
    if (reads_open_file(c))
        SDEND(sd);
    else
        SDend(sd);
}

// Stored value of pixel x of a row, unsigned in the data's width (floats by bit pattern).
uint32_t stored_value(const unsigned char *row, int size, long x) {
    switch (size) {
    case 1: return row[x];
    case 2: {
        uint16_t v;
        std::memcpy(&v, row + 2 * x, 2);
        return v;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
    }
}

// The grid of the mask and, per mask pixel, how many conditions have at least one
// passing pixel mapped onto it. A condition raises a pixel once, whatever its resolution.
struct ConditionGrid {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> conditions_passed;
    std::vector<uint8_t> hit;  // this condition has raised the pixel already

    bool exists() const { return width > 0; }
    bool create(int32_t w, int32_t h) {
        const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
        try {
            conditions_passed.assign(cells, 0);
            hit.assign(cells, 0);
        } catch (const std::exception &) {
            return false;
        }
        width = w;
        height = h;
        return true;
    }
};

enum class Outcome { Done, Missing, Stop };

// Slice of the condition's data set: its own resolved choice, or the shared layout rule.
bool choose_condition_slice(const PixelFilterCondition &c, SliceRows &s) {
    if (c.rank < 0) return s.choose_default_slice();
    if (c.width_dim < 0 || c.width_dim >= 6 || c.height_dim < 0 || c.height_dim >= 6 ||
        !s.choose_slice(c.width_dim, c.height_dim))
        return false;
    for (int d = 0; d < s.rank && d < 6; d++)
        if (d != s.width_dim && d != s.height_dim && c.index[d] > 0) s.start[d] = c.index[d] - 1;
    return true;
}

// Reads the condition's slice and raises every mask pixel onto which a passing pixel maps.
Outcome apply_condition(const PixelFilterCondition &c, SliceRows &s, ConditionGrid &grid) {
    if (!grid.exists() && !grid.create(s.width, s.height)) {
        hdf_message("Pixel filter: not enough memory for the mask!!");
        return Outcome::Stop;
    }
    const int size = s.value_size();
    if (size == 0) return Outcome::Done;  // a type outside the three groups passes no pixel

    const uint32_t width_mask = size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    const uint32_t value = static_cast<uint32_t>(c.value) & width_mask;
    const uint32_t expected = static_cast<uint32_t>(c.value2);
    const float fx = static_cast<float>(grid.width) / static_cast<float>(s.width);
    const float fy = static_cast<float>(grid.height) / static_cast<float>(s.height);
    std::fill(grid.hit.begin(), grid.hit.end(), 0);
    std::vector<unsigned char> row;
    if (!s.size_row_buffer(row)) {
        hdf_message("Pixel filter: not enough memory for the mask!!");
        return Outcome::Stop;
    }

    for (int32_t r = 0; r < s.height; r++) {
        if (!s.read_row(r, row.data())) {
            std::printf("4)HDF read error %d\n", static_cast<int>(s.number));
            hdf_message("4)HDF read error!!");
            return Outcome::Stop;
        }
        const long R = gryvane::float_to_int<long>(static_cast<float>(r) * fy);
        if (R < 0 || R >= grid.height) continue;
        for (int32_t x = 0; x < s.width; x++) {
            if (!gryvane::filter_test_passes(stored_value(row.data(), size, x), value, expected,
                                             c.test_code))
                continue;
            const long X = gryvane::float_to_int<long>(static_cast<float>(x) * fx);
            if (X < 0 || X >= grid.width) continue;
            const size_t cell = static_cast<size_t>(R) * grid.width + X;
            if (grid.hit[cell]) continue;
            grid.hit[cell] = 1;
            grid.conditions_passed[cell]++;
        }
    }
    return Outcome::Done;
}

// One condition: its file, its data set by name, its slice onto the grid.
Outcome run_condition(const PixelFilterCondition &c, ConditionGrid &grid) {
    const std::string file = condition_file(c);
    const int32_t sd = open_filter_file(HDFFileName, reads_open_file(c) ? nullptr : c.input_file);
    if (sd == -1) {
        report("Pixel filter: unable to open " + file + "!!");
        return Outcome::Stop;
    }
    const int32_t count = gryvane::masks::data_set_count(sd);
    Outcome outcome = Outcome::Missing;
    if (count < 0) {
        report("Pixel filter: unable to read the data sets of " + file + "!!");
        outcome = Outcome::Stop;
    }
    for (int32_t i = 0; i < count; i++) {
        SliceRows s;
        std::string name;
        if (!gryvane::masks::describe(sd, i, s, name)) {
            report("Pixel filter: unable to read data set " + std::to_string(i) + " of " +
                   file + "!!");
            outcome = Outcome::Stop;
            break;
        }
        if (!gryvane::masks::same_name(name.c_str(), c.sds_name)) {
            s.end_access();
            continue;
        }
        if (!choose_condition_slice(c, s)) {
            report("Pixel filter: no image slice in " + name + " of " + file + "!!");
            outcome = Outcome::Stop;
        } else {
            outcome = apply_condition(c, s, grid);
        }
        s.end_access();
        break;
    }
    if (outcome == Outcome::Missing)
        report("Pixel filter: data set " + std::string(c.sds_name) + " not found in " + file +
               "!!");
    close_condition_file(c, sd);
    return outcome;
}

}  // namespace

void BUILD_PIXELFILTER() {
    PixelFilter &f = PIXELFILTER;
    std::free(f.filter_mask);
    f.filter_mask = nullptr;
    f.filter_width = f.filter_height = 0;
    if (!named(f.conditions[0])) return;

    ConditionGrid grid;
    int conditions = 0;
    for (; conditions < CONDITION_SLOTS && named(f.conditions[conditions]); conditions++)
        if (run_condition(f.conditions[conditions], grid) == Outcome::Stop) return;
    if (!grid.exists()) return;

    unsigned char *mask = gryvane::masks::new_bit_mask(grid.height + 1L, grid.width);
    if (!mask) {
        hdf_message("Pixel filter: not enough memory for the mask!!");
        return;
    }
    for (long R = 0; R < grid.height; R++)
        for (long X = 0; X < grid.width; X++) {
            const int passed = grid.conditions_passed[static_cast<size_t>(R) * grid.width + X];
            if (f.function_is_and ? passed == conditions : passed != 0)
                bitset(R * grid.width + X, mask);
        }
    f.filter_mask = mask;
    f.filter_width = grid.width;
    f.filter_height = grid.height;
}
