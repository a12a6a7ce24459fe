// Masks built from the granule itself: the overflow mask of a level-1B reflectance granule
// (saturated visible pixels and their neighbours, with the band-1 values from which
// substitutes are estimated) and the solar-zenith mask.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "hdf/hdf.h"
#include "imageview/hooks.h"
#include "imageview/mask_reading.h"
#include "imageview/pixel_filter.h"
#include "imageview/pixel_masks.h"
#include "plot/plot.h"
#include "app/geometry_records.h"

namespace {

using gryvane::masks::SliceRows;

// Scaled integers above this, read as unsigned 16-bit, are saturated (flag codes included).
constexpr uint16_t SATURATION = 29000;

// A band that the overflow mask reads; the tag names the read site in error reports.
struct OverflowBand {
    int product;       // level-1B product type: 0 1 km, 1 500 m, 2 250 m
    const char *name;
    int band;          // 0-based index along the band dimension
    bool substitute;   // its values are kept for the substitutes
    char tag;
};

const OverflowBand GRANULE_BANDS[] = {
    {0, "EV_250_Aggr1km_RefSB", 0, true, 'U'},
    {0, "EV_500_Aggr1km_RefSB", 0, false, 'V'},
    {0, "EV_500_Aggr1km_RefSB", 1, false, 'W'},
    {1, "EV_250_Aggr500_RefSB", 0, true, 'X'},
    {1, "EV_500_RefSB", 0, false, 'Y'},
    {1, "EV_500_RefSB", 1, false, 'Z'},
    {2, "EV_250_RefSB", 0, true, '0'},
};

// Bands of the 500 m companion of a 250 m granule, marked at 250 m positions.
const OverflowBand COMPANION_BANDS[] = {
    {2, "EV_500_RefSB", 1, false, '1'},
    {2, "EV_250_Aggr500_RefSB", 0, false, '2'},
};

void report_read_error(char tag, const SliceRows &s) {
    std::printf("%c)HDF read error %d\n", tag, static_cast<int>(s.number));
    hdf_message((std::string(1, tag) + ")HDF read error!!").c_str());
}

void drop_overflow_mask() {
    std::free(PIXELFILTER.over_mask);
    std::free(PIXELFILTER.over_substitute);
    PIXELFILTER.over_mask = nullptr;
    PIXELFILTER.over_substitute = nullptr;
}

// Rows of the overflow mask, spare rows below the granule included.
long overflow_mask_rows() {
    return PIXELFILTER.over_height + (ATMCOR.productType == 2 ? 2L : 1L);
}

// Puts the slice on the band; false when the data set has no such band or is not 16-bit.
bool select_band(SliceRows &s, int band) {
    if (!s.choose_default_slice() || s.value_size() != 2) return false;
    if (s.layer_dim < 0) return band == 0;
    if (band >= s.dims[s.layer_dim]) return false;
    s.start[s.layer_dim] = band;
    return true;
}

// The first band read fixes the mask grid; later bands must share it.
bool fit_overflow_grid(const SliceRows &s) {
    PixelFilter &f = PIXELFILTER;
    if (f.over_mask) return s.width == f.over_width && s.height == f.over_height;
    const long rows = s.height + (ATMCOR.productType == 2 ? 2L : 1L);
    f.over_mask = gryvane::masks::new_bit_mask(rows, s.width);
    f.over_substitute = static_cast<uint16_t *>(
        std::calloc(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) + 1, 2));
    if (!f.over_mask || !f.over_substitute) {
        drop_overflow_mask();
        return false;
    }
    f.over_width = s.width;
    f.over_height = s.height;
    return true;
}

// Reads every row of the selected band; false after a read error, which is reported.
template <typename Visit>
bool read_band_rows(SliceRows &s, char tag, Visit visit) {
    std::vector<unsigned char> bytes;
    if (!s.size_row_buffer(bytes)) return true;
    std::vector<uint16_t> row(static_cast<size_t>(s.width));
    for (int32_t r = 0; r < s.height; r++) {
        if (!s.read_row(r, bytes.data())) {
            report_read_error(tag, s);
            return false;
        }
        std::memcpy(row.data(), bytes.data(), bytes.size());
        visit(r, row);
    }
    return true;
}

// A band of the granule's own grid: each saturated pixel marks the 3 x 3 block around it.
bool mark_granule_band(SliceRows &s, const OverflowBand &b) {
    PixelFilter &f = PIXELFILTER;
    const long width = f.over_width, rows = overflow_mask_rows();
    return read_band_rows(s, b.tag, [&](int32_t r, const std::vector<uint16_t> &row) {
        if (b.substitute)
            std::copy(row.begin(), row.end(), f.over_substitute + static_cast<size_t>(r) * width);
        for (long c = 0; c < width; c++)
            if (row[c] > SATURATION)
                gryvane::masks::mark_block(f.over_mask, width, rows, r - 1, r + 1, c - 1, c + 1);
    });
}

// A 500 m band over the 250 m mask: pixel (i, j) lies at 250 m pixel (2i, 2j).
bool mark_companion_band(SliceRows &s, const OverflowBand &b) {
    PixelFilter &f = PIXELFILTER;
    const long width = f.over_width, height = f.over_height, rows = overflow_mask_rows();
    return read_band_rows(s, b.tag, [&](int32_t i, const std::vector<uint16_t> &row) {
        if (2L * i >= height) return;
        for (long j = 0; j < s.width && 2 * j < width; j++) {
            if (row[j] <= SATURATION) continue;
            if (i == 0)
                gryvane::masks::mark_block(f.over_mask, width, rows, 0, 2, 2 * j - 1, 2 * j + 1);
            else
                gryvane::masks::mark_block(f.over_mask, width, rows, 2L * i - 2, 2L * i + 2,
                                           2 * j - 2, 2 * j + 2);
        }
    });
}

enum class Scan { Done, ReadError };

// Goes through the data sets of `sd` in file order and applies `mark` to every band of
// `bands` whose name matches. A description that cannot be read ends the scan quietly.
template <size_t N, typename Mark>
Scan scan_bands(int32_t sd, const OverflowBand (&bands)[N], bool stop_after_match, Mark mark) {
    const int32_t count = gryvane::masks::data_set_count(sd);
    for (int32_t i = 0; i < count; i++) {
        SliceRows s;
        std::string name;
        if (!gryvane::masks::describe(sd, i, s, name)) return Scan::Done;
        bool matched = false;
        for (const OverflowBand &b : bands) {
            if (b.product != ATMCOR.productType || !gryvane::masks::same_name(name.c_str(), b.name))
                continue;
            if (!select_band(s, b.band)) continue;
            if (!mark(s, b)) {
                s.end_access();
                return Scan::ReadError;
            }
            matched = true;
        }
        s.end_access();
        if (matched && stop_after_match) return Scan::Done;
    }
    return Scan::Done;
}

// The 500 m companion's saturated pixels, added to the mask of a 250 m granule.
void mark_from_companion() {
    const gryvane::ImageviewHooks &hooks = gryvane::IMAGEVIEW_HOOKS;
    const int32_t sd = hooks.open_250m_companion ? hooks.open_250m_companion(2, HDFFileName) : -1;
    if (sd == -1) return;
    const Scan scan = scan_bands(sd, COMPANION_BANDS, false, mark_companion_band);
    SDEND(sd);
    if (scan == Scan::ReadError) drop_overflow_mask();
}

}  // namespace

void load_over_mask() {
    PixelFilter &f = PIXELFILTER;
    const int product = ATMCOR.productType;
    if (product < 0 || product > 2 || !f.overflow_on || f.over_mask) return;
    const int32_t sd = SDSTART(HDFFileName, DFACC_READ);
    if (sd == -1) return;
    // A band off the grid of the first one is left out; only a read error fails the scan.
    const Scan scan = scan_bands(sd, GRANULE_BANDS, product == 2,
                                 [](SliceRows &s, const OverflowBand &b) {
                                     return !fit_overflow_grid(s) || mark_granule_band(s, b);
                                 });
    SDEND(sd);
    if (scan == Scan::ReadError) {
        drop_overflow_mask();
        return;
    }
    if (product == 2 && f.over_mask) mark_from_companion();
}

// ---------------------------------------------------------------------------------------

namespace {

bool is_solar_zenith(const std::string &name) {
    return gryvane::masks::same_name(name.c_str(), "SolarZenith") ||
           gryvane::masks::same_name(name.c_str(), "solzen");
}

// Marks the pixels on the dropped side of 87 degrees; false after a read error.
bool mark_solar_rows(SliceRows &s, unsigned char *mask) {
    const bool is_float = s.type == DFNT_FLOAT32;
    if (!is_float && s.type != DFNT_INT16 && s.type != DFNT_UINT16) return true;  // marks nothing
    const bool drop_night = PIXELFILTER.solar_drop_night != 0;
    std::vector<unsigned char> row;
    if (!s.size_row_buffer(row)) return true;
    for (int32_t r = 0; r < s.height; r++) {
        if (!s.read_row(r, row.data())) {
            std::printf("3)HDF read error %d\n", static_cast<int>(s.number));
            hdf_message("3)HDF read error!!");
            return false;
        }
        for (long c = 0; c < s.width; c++) {
            bool above;
            if (is_float) {
                float angle;
                std::memcpy(&angle, row.data() + 4 * c, 4);
                above = angle > 87.0f;
            } else {
                uint16_t value;
                std::memcpy(&value, row.data() + 2 * c, 2);
                above = value > 8700;
            }
            if (above == drop_night) bitset(static_cast<long>(r) * s.width + c, mask);
        }
    }
    return true;
}

}  // namespace

void load_solar_maskdoit() {
    PixelFilter &f = PIXELFILTER;
    if (f.solar_mask) return;
    const gryvane::ImageviewHooks &hooks = gryvane::IMAGEVIEW_HOOKS;
    const int32_t sd =
        hooks.open_geometry_companion ? hooks.open_geometry_companion(1, HDFFileName, 0) : -1;
    if (sd == -1) return;
    const int32_t count = gryvane::masks::data_set_count(sd);
    for (int32_t i = 0; i < count; i++) {
        SliceRows s;
        std::string name;
        if (!gryvane::masks::describe(sd, i, s, name)) break;
        if (!is_solar_zenith(name)) {
            s.end_access();
            continue;
        }
        unsigned char *mask = s.choose_default_slice()
                                  ? gryvane::masks::new_bit_mask(s.height + 1L, s.width)
                                  : nullptr;
        if (mask && mark_solar_rows(s, mask)) {
            f.solar_mask = mask;
            f.solar_width = s.width;
            f.solar_height = s.height;
        } else {
            std::free(mask);
        }
        s.end_access();
        break;
    }
    SDEND(sd);
}

void load_solar_mask() {
    if (!PIXELFILTER.solar_on) return;
    load_solar_maskdoit();
    if (!PIXELFILTER.solar_mask) hdf_message("Unable to get solar zenith angles!!");
}
