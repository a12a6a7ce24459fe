// The three stored 16-bit colour planes of a composite and their conversion to 8-bit RGB.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "content/content.h"
#include "modis/modis.h"
#include "modis/rgb.h"

namespace {

// At two bytes a pixel this is 8 MB a plane. The test is strict, so a 2000 x 2000 plane still
// stays in memory.
constexpr long kFilePixels = 4000000;  // planes above this go to files
// Bins are 10 values wide, so 2048 of them cover 0 to 20479, the limit STORE_BAND applies.
constexpr int kBins = 2048;

// Range group read by each RGB mode; simple log reads none.
const float *mode_group(int mode) {
    // Each group holds a minimum and a maximum per channel, in the order red, green, blue. Mode 2
    // falls to the linear group, but its formula uses neither number.
    switch (mode) {
    case 1: return RGBSHIFT.log;
    case 3: return RGBSHIFT.thermal_bands;
    case 4: return RGBSHIFT.browse;
    default: return RGBSHIFT.linear;
    }
}

// Sixth-degree polynomial over x = |value| / 10000. It gives about -0.18 at x = 0 and 1.04 at x =
// 1, so dark pixels can fall below the range and are clamped later.
double browse_curve(double x) {
    return -0.182524 + 7.0891 * x - 22.5592 * x * x + 37.1352 * x * x * x -
           31.5782 * x * x * x * x + 13.3197 * x * x * x * x * x -
           2.18458 * x * x * x * x * x * x;
}

bool valid_channel(int channel) { return channel >= 1 && channel <= 3; }

// The name depends only on the channel and the stored process number, so the writer and the reader
// arrive at the same file. Channel 2 with process 1234 gives Gryvane2Auto1234.
std::string plane_file_name(int channel) {
    char name[1024];
    std::snprintf(name, sizeof name, "%s/Gryvane%dAuto%d", gryvane::run_tmp_dir(), channel,
                  AUTOCOLORSTR.pid);
    return name;
}

// The slot is padded to two digits: slot 3 with process 1234 gives Gryvane03Extra1234. The process
// number is kept apart from the one for the colour planes.
std::string extra_file_name(int slot) {
    char name[1024];
    std::snprintf(name, sizeof name, "%s/Gryvane%2.2dExtra%d", gryvane::run_tmp_dir(), slot,
                  EXTRABANDS.pid);
    return name;
}

// A buffer the caller already has is used as it is and must hold that many bytes. Otherwise one is
// allocated, at least a byte long, so that null means only a failed allocation. The caller frees
// it.
uint8_t *ensure_plane(uint8_t **out, long pixels) {
    if (!*out) *out = static_cast<uint8_t *>(std::malloc((size_t)std::max(pixels, 1L)));
    return *out;
}

// Writes the converted bytes of `n` values; pixels of 8421 keep the background.
void convert_values(const gryvane::RgbConversion &c, const uint8_t *table, const int16_t *v,
                    long n, uint8_t *out) {
    // In polar mode the low byte is already the picture byte, and 8421 gets no special treatment:
    // it comes out as 229.
    if (EXTRABANDS.polarMode) {
        for (long i = 0; i < n; i++) out[i] = (uint8_t)(v[i] & 0xff);
        return;
    }
    if (table) {  // the table gives 8421 the background byte
        for (long i = 0; i < n; i++) out[i] = table[(uint16_t)v[i]];
        return;
    }
    // Skipping 8421 works only because the callers fill the output with the background byte first.
    for (long i = 0; i < n; i++)
        if (v[i] != 8421) out[i] = gryvane::rgb_formula_byte(c, v[i]);
}

// Table of every value for large planes; small ones are converted value by value.
std::vector<uint8_t> table_for(const gryvane::RgbConversion &c, long pixels) {
    std::vector<uint8_t> t;
    // An empty table tells the caller to convert value by value. Filling the table costs 65536
    // conversions, so it pays only from that many pixels on, 256 x 256 for instance.
    if (pixels < 65536 || EXTRABANDS.polarMode) return t;
    t.resize(65536);
    gryvane::rgb_table(c, t.data());
    // Has to follow rgb_table, which treats 8421 like any other value and never yields the
    // background byte.
    t[8421] = c.background;
    return t;
}

// The index counts from 0. Nulling the pointers allows a second release and tells
// LOAD_CONVERT_RGB_BAND that no plane is in memory.
void release_channel(int i) {
    AutoColorStretch &a = AUTOCOLORSTR;
    std::free(a.planes[i]);
    std::free(a.histograms[i]);
    a.planes[i] = nullptr;
    a.histograms[i] = nullptr;
}

// Runs the conversion of `channel` in natural-log mode with the chosen ranges.
void convert_with_chosen(int channel, uint8_t **out) {
    // The conversion reads its mode and ranges from RGBSHIFT, so they are switched there for the
    // call. Only the mode is put back; the log ranges stay changed. The first pair serves every
    // channel, as choose_ranges writes the same pair three times.
    RgbEnhancement &r = RGBSHIFT;
    const int mode = r.mode;
    r.mode = 1;
    for (int k = 0; k < 3; k++) {
        r.log[2 * k] = AUTOCOLORSTR.values[0];
        r.log[2 * k + 1] = AUTOCOLORSTR.values[1];
    }
    LOAD_CONVERT_RGB_BAND(channel, out);
    r.mode = mode;
}

void choose_ranges() {
    // Bounds are hundredths of a natural logarithm: 500 and 900 stand for 5.0 and 9.0, or values
    // of about 148 and 8103. They hold unless the call below changes them.
    int bounds[2] = {500, 900};
    COMPUTE_FINAL_BANDS_ALG1(nullptr, nullptr, nullptr, bounds);
    for (int k = 0; k < 3; k++) {
        AUTOCOLORSTR.values[2 * k] = bounds[0] / 100.0f;
        AUTOCOLORSTR.values[2 * k + 1] = bounds[1] / 100.0f;
    }
}

}  // namespace

// Takes a snapshot of the global settings, so one conversion works with fixed numbers. A mode
// outside 0 to 4 becomes linear, and a channel outside 1 to 3 is moved to the nearest one.
gryvane::RgbConversion gryvane::rgb_conversion(int channel, float scale) {
    RgbConversion c{};
    c.mode = RGBSHIFT.mode >= 0 && RGBSHIFT.mode <= 4 ? RGBSHIFT.mode : 0;
    const int k = std::clamp(channel, 1, 3) - 1;
    const float *g = mode_group(c.mode);
    c.min = g[2 * k];
    c.max = g[2 * k + 1];
    const float diff = c.max - c.min;
    // Bytes per unit of the range: a log range of 5 to 9 gives 64.
    c.slope = 256.0f / diff;
    const float pct = MISC_OPTIONS.brightness;
    // Brightness is a percentage change, so 20 multiplies by 1.2 and 0 leaves values alone.
    c.bright = pct == 0 ? 1.0 : 1.0 + pct / 100.0;
    c.scale = scale;
    c.background = (uint8_t)(TOWOMOD.background & 0xff);
    c.dummy = (uint8_t)get_dummy_background();
    return c;
}

// Maps a value into 0 to 255 by the mode's curve. In log mode with range 5 to 9 and no
// brightening, 1000 has the logarithm 6.908, and 1.908 x 64 gives 122.
uint8_t gryvane::rgb_formula_byte(const RgbConversion &c, int16_t v) {
    double y = 0;
    switch (c.mode) {
    case 1: {
        // Zero and negative values have no logarithm and count as 0.
        const double l = v <= 0 ? 0.0 : std::log(v * c.bright);
        y = (l - c.min) * c.slope;
        break;
    }
    case 2: {
        const double r = double(float(v * c.scale)) * c.bright;
        // The 0.01 test keeps zero and negatives away from the logarithm. The scaled value runs
        // through the whole byte range between about 0.02 and 0.45; 0.1 gives 132.7 before
        // conversion to a whole number.
        y = r > 0.01 ? (std::log10(r) + 1.7) / 0.0052941176470588 + 0.5 : 0.0;
        y = std::clamp(y, 0.0, 255.0);
        break;
    }
    case 4: y = (browse_curve(std::fabs(double(v)) / 10000) * c.bright - c.min) * c.slope; break;
    default: y = (v * c.bright - c.min) * c.slope; break;
    }
    const int b = std::clamp(float_to_int<int>(y), 0, 255);
    // The background byte is reserved for pixels without a value, so a computed byte equal to it
    // moves to its neighbour.
    return b == c.background ? c.dummy : (uint8_t)b;
}

void gryvane::rgb_table(const RgbConversion &c, uint8_t table[65536]) {
    // The index is the value's bit pattern: entry 65535 belongs to -1. convert_values indexes with
    // the same cast.
    for (int u = 0; u < 65536; u++) table[u] = rgb_formula_byte(c, (int16_t)(uint16_t)u);
}

// Gives a byte next to the background and never equal to it: 0 gives 1, 100 gives 101, and 255
// steps down to 254 to stay within a byte.
int get_dummy_background() {
    const int bg = TOWOMOD.background & 0xff;
    return bg == 0 ? 1 : bg == 255 ? 254 : bg + 1;
}

// Converts a plane held in memory. Outside polar mode a null plane yields a picture of background
// only.
void build_final_image(int channel, int width, int height, const int16_t *plane,
                       uint8_t **out, float scale) {
    const long n = (long)std::max(width, 0) * std::max(height, 0);
    if (!out || !ensure_plane(out, n)) return;
    const gryvane::RgbConversion c = gryvane::rgb_conversion(channel, scale);
    const std::vector<uint8_t> table = plane ? table_for(c, n) : std::vector<uint8_t>();
    // The table path writes every byte itself.
    if (!EXTRABANDS.polarMode && table.empty()) std::memset(*out, c.background, (size_t)n);
    if (!plane) return;
    convert_values(c, table.empty() ? nullptr : table.data(), plane, n, *out);
}

void build_final_imagefromfile(const char *path, int channel, int width, int height,
                               uint8_t **out, float scale) {
    const long n = (long)std::max(width, 0) * std::max(height, 0);
    if (!out || !ensure_plane(out, n)) return;
    const gryvane::RgbConversion c = gryvane::rgb_conversion(channel, scale);
    // Filled before the file is opened, so a missing file or one that ends early leaves background
    // in the rows not read.
    if (!EXTRABANDS.polarMode) std::memset(*out, c.background, (size_t)n);
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    const std::vector<uint8_t> table = table_for(c, n);
    // One row at a time is held, so a large plane never has to fit in memory as 16-bit values.
    std::vector<int16_t> row((size_t)std::max(width, 1));
    for (int j = 0; j < height; j++) {
        if (!gryvane::read_fully(fd, row.data(), sizeof(int16_t) * (size_t)width)) break;
        convert_values(c, table.empty() ? nullptr : table.data(), row.data(), width,
                       *out + (long)j * width);
    }
    close(fd);
}

void STORE_FINAL_IMAGE(int channel, int width, int height, const int16_t *plane, float scale) {
    // The dump histograms are gathered only while the automatic stretch is off.
    if (AUTOCOLORSTR.dump && !AUTOCOLORSTR.automatic)
        COMPUTE_COLOR_HISTOGRAMS(channel, plane, (long)width * height);
    STORE_BAND(channel, width, height, plane, scale);
}

// Keeps a copy of the plane, in memory or in a file, with its scale and histogram; the caller's
// plane is untouched. Bad arguments return early and leave what was stored before.
void STORE_BAND(int channel, int width, int height, const int16_t *plane, float scale) {
    if (!valid_channel(channel) || !plane || width < 0 || height < 0) return;
    AutoColorStretch &a = AUTOCOLORSTR;
    const int k = channel - 1;
    const long n = (long)width * height;
    // Size and file mode are shared by the three channels, so planes that are converted together
    // must have the same size.
    a.width = width, a.height = height;
    a.fileMode = 0;
    if (n > kFilePixels) {
        a.fileMode = 1;
        if (a.pid == 0) a.pid = (int)getpid();
    }
    uint32_t counts[kBins] = {};
    uint32_t total = 0;
    for (long i = 0; i < n; i++) {
        const uint16_t v = (uint16_t)plane[i];
        // Zero and 8421 are left out of the histogram. Negative values read as unsigned are 32768
        // or more, so the upper limit drops them too and keeps the bin index below 2048.
        if (v == 0 || v == 8421 || v >= 20480) continue;
        counts[v / 10]++;
        total++;
    }
    // Frees the channel's earlier plane before the new one is copied, so the argument must not be
    // that stored plane.
    release_channel(k);
    uint16_t *h = static_cast<uint16_t *>(std::calloc(kBins, sizeof(uint16_t)));
    if (h && total)
        for (int i = 0; i < kBins; i++)
            h[i] = (uint16_t)gryvane::float_to_int<int>((double)counts[i] / total * 60000);
    a.histograms[k] = h;
    a.scales[k] = scale;
    bool stored = false;
    if (a.fileMode) {
        const std::string name = plane_file_name(channel);
        const int fd = gryvane::open_work_file(name.c_str());
        if (fd >= 0) {
            stored = ftruncate(fd, 0) == 0 &&
                     gryvane::write_fully(fd, plane, sizeof(int16_t) * (size_t)n);
            close(fd);
            // A partly written file must go, or LOAD_CONVERT_RGB_BAND would take it for a whole
            // plane.
            if (!stored) unlink(name.c_str());
        }
    }
    // A plane whose file cannot be written is kept in memory instead.
    if (!stored) {
        a.planes[k] = static_cast<int16_t *>(std::malloc(sizeof(int16_t) * (size_t)std::max(n, 1L)));
        if (a.planes[k]) std::memcpy(a.planes[k], plane, sizeof(int16_t) * (size_t)n);
    }
}

// A plane in memory can be converted again and again, but a plane file is used up by its first
// conversion. Later calls then leave the output as it is.
void LOAD_CONVERT_RGB_BAND(int channel, uint8_t **out) {
    if (!valid_channel(channel)) return;
    const AutoColorStretch &a = AUTOCOLORSTR;
    const int k = channel - 1;
    if (a.planes[k]) {
        build_final_image(channel, a.width, a.height, a.planes[k], out, a.scales[k]);
        return;
    }
    if (!a.fileMode) return;
    const std::string name = plane_file_name(channel);
    if (access(name.c_str(), F_OK) != 0) return;  // converted already: nothing to convert
    build_final_imagefromfile(name.c_str(), channel, a.width, a.height, out, a.scales[k]);
    unlink(name.c_str());
}

void COMPUTE_FINAL_BANDS(uint8_t **red, uint8_t **green, uint8_t **blue) {
    if (!AUTOCOLORSTR.automatic) {
        LOAD_CONVERT_RGB_BAND(1, red);
        LOAD_CONVERT_RGB_BAND(2, green);
        LOAD_CONVERT_RGB_BAND(3, blue);
        return;
    }
    // The ranges must be chosen before any channel is converted, since convert_with_chosen reads
    // them from AUTOCOLORSTR.values.
    choose_ranges();
    const float *v = AUTOCOLORSTR.values;
    set_enhance_editors(v[0], v[1], v[2], v[3], v[4], v[5]);
    convert_with_chosen(1, red);
    convert_with_chosen(2, green);
    convert_with_chosen(3, blue);
}

void COMPUTE_FINAL_BAND(int choose, int channel, uint8_t **out) {
    if (!AUTOCOLORSTR.automatic) {
        LOAD_CONVERT_RGB_BAND(channel, out);
        return;
    }
    // With choose at 0 the ranges of an earlier choice are used again. Without the automatic
    // stretch the argument has no effect.
    if (choose) choose_ranges();
    convert_with_chosen(channel, out);
}

void clear_SPEC_FILTER() {
    std::free(SPEC_FILTER.mask);
    SPEC_FILTER.mask = nullptr;
}

void STORE_EXTRA_BAND(int slot, int width, int height, const int16_t *plane) {
    if (slot < 0 || slot > 7 || width < 0 || height < 0 || !plane) return;
    // A nonzero process number also marks that extra bands may have been written;
    // CLEAR_EXTRA_BAND_NAME does nothing while it is 0.
    if (EXTRABANDS.pid == 0) EXTRABANDS.pid = (int)getpid();
    // The size is recorded before the file is opened, so it stands even when the write fails.
    EXTRABANDS.widths[slot] = width;
    EXTRABANDS.heights[slot] = height;
    const std::string name = extra_file_name(slot);
    const int fd = gryvane::open_work_file(name.c_str());
    if (fd < 0) return;
    if (ftruncate(fd, 0) == 0)
        gryvane::write_fully(fd, plane, sizeof(int16_t) * (size_t)width * (size_t)height);
    close(fd);
}

// Returns the length of the full file name even when the buffer is too small and the text is cut,
// and 0 for a slot outside 0 to 7. It does not check that the file exists.
int GET_EXTRA_BAND_NAME(int slot, int *width, int *height, char *name, size_t size) {
    if (slot < 0 || slot > 7) {
        if (width) *width = 0;
        if (height) *height = 0;
        if (name && size) name[0] = '\0';
        return 0;
    }
    if (width) *width = EXTRABANDS.widths[slot];
    if (height) *height = EXTRABANDS.heights[slot];
    const std::string n = extra_file_name(slot);
    if (name && size) std::snprintf(name, size, "%s", n.c_str());
    return (int)n.size();
}

void CLEAR_EXTRA_BAND_NAME() {
    if (EXTRABANDS.pid == 0) return;
    for (int slot = 0; slot < 8; slot++) unlink(extra_file_name(slot).c_str());
}

std::string gryvane::stored_plane_file(int channel) { return plane_file_name(channel); }

void gryvane::reset_rgb_planes() {
    AutoColorStretch &a = AUTOCOLORSTR;
    for (int i = 0; i < 3; i++) {
        release_channel(i);
        std::free(a.dumpHistogram[i]);
    }
    // The plane files have to go before the state is cleared, because their names need the process
    // number. Extra band files are not removed here, and CLEAR_EXTRA_BAND_NAME can find them only
    // while EXTRABANDS still holds its number.
    if (a.fileMode && a.pid)
        for (int c = 1; c <= 3; c++) unlink(plane_file_name(c).c_str());
    a = AutoColorStretch{};
    EXTRABANDS = ExtraBands{};
    RGBSHIFT = RGBSHIFT_START;
}
