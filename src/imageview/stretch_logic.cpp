// Contrast-stretch rules: mask-list words and colours, shown values, the histogram picture
// with its scale, and the cut-offs and masks that Apply stores.
#include "imageview/stretch_logic.h"

#include "app/numeric.h"
#include "hdf/hdf.h"
#include "hdf/number_types.h"
#include "imageview/imageview.h"
#include "imageview/stroke_text.h"
#include "imageview/typed_buffers.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include "imageview/modis_window_records.h"

// Turns what a user types or drags in a contrast-stretch dialog into cut-offs and masks, and draws
// the matching histogram with its scale. The generic functions work on the shared IMAGE, CONVERT
// and HISTO records, the modis_ ones on WINDOWKEEPTRACK and HISTOM. In both sets a pair of equal
// cut-offs means that none are set, and the range then comes from the next source in line.
// stretch_histogram_picture must run before the generic scale labels and row values, because it
// stores the range and class width they read. Cut-offs are kept as raw data values and calibrated
// only when shown.
int getcolnameindex(const char *word) {
    if (!word) return -1;
    for (int i = 0; i < 14; ++i) {
        const char *name = CONVERT.mask_color_name[i];
        if (name && strncasecmp(word, name, std::strlen(name)) == 0) return i;
    }
    return -1;
}

namespace {

bool shown_calibrated() {
    return IMAGE.numberType == hdf_nt::FLOAT32 || IMAGE.numberType == hdf_nt::FLOAT64 ||
           DO_CALIBRATION();
}

// The result may equal size, so it serves as an exclusive end but not as a pixel index.
int clamped(int v, int size) { return v < 0 ? 0 : v > size ? size : v; }

// The part of the image on screen, in image pixels and within the image. At full resolution
// the display buffer holds image pixels one for one; fitted, a drawing wider than the image's
// aspect would reach past its edge.
void screen_part(int *x0, int *y0, int *x1, int *y1) {
    *x0 = clamped(IMAGE.zoomX0, IMAGE.width);
    *y0 = clamped(IMAGE.zoomY0, IMAGE.height);
    // A fitted view covers scaleX image pixels per display column. With zoomX0 100, displayWidth
    // 500 and scaleX 4, the right edge is 100 + 500 * 4 = 2100, then cut to the image width.
    if (IMAGE.magnified) {
        *x1 = IMAGE.zoomX0 + IMAGE.displayWidth;
        *y1 = IMAGE.zoomY0 + IMAGE.displayHeight;
    } else {
        *x1 = gryvane::float_to_int<int>(static_cast<float>(IMAGE.zoomX0) +
                                         static_cast<float>(IMAGE.displayWidth) * IMAGE.scaleX);
        *y1 = gryvane::float_to_int<int>(static_cast<float>(IMAGE.zoomY0) +
                                         static_cast<float>(IMAGE.displayHeight) * IMAGE.scaleY);
    }
    *x1 = clamped(*x1, IMAGE.width);
    *y1 = clamped(*y1, IMAGE.height);
}

// Chooses the value range of the drawing by trying sources in order until one has two different
// ends: the user's cut-offs, the data range, the span of the mask values, and finally 0 to 255.
// The class width follows from HISTO.height, so that must be set first.
void histogram_range() {
    // Cut-offs that do not overlap the data range at all would give an empty drawing, so they are
    // reset to the equal pair.
    if (CONVERT.user_max < CONVERT.min || CONVERT.user_min > CONVERT.max)
        CONVERT.user_min = CONVERT.user_max = -1.0;
    double low = CONVERT.user_min, high = CONVERT.user_max;
    if (low == high) {
        low = CONVERT.min;
        high = CONVERT.max;
    }
    // The data range has no width here. Mask values 0 and 200 would give a range of 0 to 200.
    // stretch_apply_values fills the slots from 0 without gaps, so the loop can stop at the first
    // slot that is off.
    if (low == high) {
        low = high = CONVERT.mask_value[0];
        for (int i = 1; i < 14 && CONVERT.mask_on[i]; ++i) {
            low = std::min(low, CONVERT.mask_value[i]);
            high = std::max(high, CONVERT.mask_value[i]);
        }
    }
    if (low == high) {
        low = 0.0;
        high = 255.0;
    }
    HISTO.low = low;
    HISTO.high = high;
    // A class width of 0 tells count_value to count nothing. Where high - low overflows, as for
    // 1.5e308 and -1.5e308, each end is divided first so that the width stays finite.
    if (HISTO.height <= 0)
        HISTO.class_width = 0.0;
    else if (std::isfinite(high - low))
        HISTO.class_width = (high - low) / HISTO.height;
    else  // a range beyond the largest double
        HISTO.class_width = high / HISTO.height - low / HISTO.height;
}

// Equal corners on either axis mean that no area is selected. A box reaching past the right or
// bottom edge is given up through init_HISTO_STR, and the caller falls back to the part on screen.
// Negative corners are not tested here; count_bins skips such pixels one by one.
bool area_usable() {
    if (HISTO.x0 == HISTO.x1 || HISTO.y0 == HISTO.y1) return false;
    const bool inside = HISTO.x0 < IMAGE.width && HISTO.x1 < IMAGE.width &&
                        HISTO.y0 < IMAGE.height && HISTO.y1 < IMAGE.height;
    if (!inside) init_HISTO_STR();
    return inside;
}

void count_value(std::vector<long> &bins, int row, int col) {
    // A double too large for single precision becomes infinite here and is dropped by the next
    // test.
    const double v = static_cast<float>(get_image_value(IMAGE.numberType, row, col));
    if (!std::isfinite(v) || v < HISTO.low || v > HISTO.high || HISTO.class_width == 0.0) return;
    const double d = v - HISTO.low;
    // Dividing both terms before subtracting avoids the overflow that made d infinite.
    const double at = std::isfinite(d) ? d / HISTO.class_width
                                       : v / HISTO.class_width - HISTO.low / HISTO.class_width;
    const int bin = gryvane::float_to_int<int>(at + 0.5);
    // A value equal to high gives a position of bins.size(), one past the last bin, so the upper
    // test is what keeps the write inside the vector.
    if (bin > 0 && bin < static_cast<int>(bins.size())) ++bins[static_cast<size_t>(bin)];
}

// Counts the selected area, or else the part on screen, into one bin per drawing row.
// histogram_range must have run, since count_value places values by HISTO's range and class width.
std::vector<long> count_bins(int height) {
    std::vector<long> bins(static_cast<size_t>(height), 0);
    if (!IMAGE.data) return bins;
    const bool area = area_usable();
    int x0, y0, x1, y1;
    if (area) {
        x0 = HISTO.x0;
        y0 = HISTO.y0;
        x1 = HISTO.x1;
        y1 = HISTO.y1;
    } else {
        screen_part(&x0, &y0, &x1, &y1);
    }
    // Multiplying as doubles keeps the pixel count of a large image from overflowing an int.
    const double extent = double(x1 - x0) * double(y1 - y0);
    int s = 1;
    // The step applies to rows and columns alike, so the work falls with its square. An area of
    // 4000 by 3000 gives s = 12, which visits 334 * 250 = 83,500 pixels. The loop after it makes
    // up for any rounding in the division.
    if (extent > 1e6) s = static_cast<int>(std::ceil(extent / 1e6));
    while (extent / s > 1e6) ++s;

    // HISTO's range is in raw values, so the pixels must be read raw too. The flag is global
    // state; a return added before it is restored would leave calibration switched off for other
    // readers.
    const int saved_apply = CALIBR.apply;
    CALIBR.apply = 0;  // raw values
    auto inside = [](int row, int col) {
        return row >= 0 && col >= 0 && row < IMAGE.height && col < IMAGE.width;
    };
    // At full resolution the walk follows display offsets from the zoom origin, and the inside
    // test drops those that fall beyond the image.
    if (!area && IMAGE.magnified == 1) {
        for (int i = 0; i < IMAGE.displayHeight; i += s)
            for (int j = 0; j < IMAGE.displayWidth; j += s)
                if (inside(IMAGE.zoomY0 + i, IMAGE.zoomX0 + j))
                    count_value(bins, IMAGE.zoomY0 + i, IMAGE.zoomX0 + j);
    } else {
        for (int y = y0; y < y1; y += s)
            for (int x = x0; x < x1; x += s)
                if (inside(y, x)) count_value(bins, y, x);
    }
    CALIBR.apply = saved_apply;
    return bins;
}

}  // namespace

namespace gryvane {

// Splits the text at white space and classifies each word as a share, a colour or a value, in that
// order. "5 12.50% 7" gives the values 5 and 7, both with colour -1. The limit of 14 matches the
// mask slots of CONVERT, so a caller can copy entry i into slot i.
std::vector<TypedMask> parse_mask_list(const char *text) {
    std::vector<TypedMask> out;
    if (!text) return out;
    const char *p = text;
    while (*p && out.size() < 14) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
        if (!*p) break;
        const char *end = p;
        while (*end && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r') ++end;
        const std::string word(p, end);
        p = end;
        if (word.find('%') != std::string::npos) continue;
        const int colour = getcolnameindex(word.c_str());
        if (colour >= 0) {
            // A colour word before the first value has nothing to colour and is dropped; of
            // several after one value, the last wins.
            if (!out.empty()) out.back().colour = colour;
            continue;
        }
        double v = 0.0;
        // sscanf accepts a leading number, so "12abc" counts as 12.
        if (std::sscanf(word.c_str(), "%lg", &v) != 1 || v == -8421.0) continue;
        out.push_back(TypedMask{v, -1});
    }
    return out;
}

// Works in two passes, so that values already held by a slot claim their old colours before new
// values receive free ones. If the slot for 0 has colour 3, the list "0 255" gives 0 colour 3 and
// 255 colour 0. It reads the current slots, so it must run before they are rewritten.
void assign_mask_colours(std::vector<TypedMask> *masks) {
    bool taken[14] = {};
    for (TypedMask &m : *masks) {
        for (int s = 0; s < 14; ++s) {
            if (!CONVERT.mask_on[s] || CONVERT.mask_value[s] != m.value) continue;
            if (m.colour < 0) m.colour = CONVERT.mask_color[s];
            if (m.colour >= 0 && m.colour < 14) taken[m.colour] = true;
            break;
        }
    }
    for (TypedMask &m : *masks) {
        if (m.colour >= 0) continue;
        for (int c = 0; c < 14; ++c) {
            if (taken[c]) continue;
            m.colour = c;
            taken[c] = true;
            break;
        }
        if (m.colour < 0) m.colour = 0;
    }
}

// Calibrated results are narrowed to float before printing. Unsigned 32-bit data have a branch of
// their own because a value such as 4000000000 does not fit the int printed by the last one.
std::string stretch_value_text(double value) {
    char buffer[64];
    if (shown_calibrated())
        std::snprintf(buffer, sizeof buffer, "%g",
                      static_cast<double>(static_cast<float>(apply_calibration2(value))));
    else if (IMAGE.numberType == hdf_nt::UINT32)
        std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(float_to_int<uint32_t>(value)));
    else
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(float_to_int<int32_t>(value)));
    return buffer;
}

std::string stretch_area_text() {
    int x0, y0, x1, y1;
    if (HISTO.x0 != HISTO.x1) {
        x0 = HISTO.x0;
        y0 = HISTO.y0;
        x1 = HISTO.x1;
        y1 = HISTO.y1;
    } else {
        screen_part(&x0, &y0, &x1, &y1);
    }
    // A selected box may reach past the image, so its corners are cut for display only; HISTO
    // keeps its own.
    x0 = clamped(x0, IMAGE.width);
    x1 = clamped(x1, IMAGE.width);
    y0 = clamped(y0, IMAGE.height);
    y1 = clamped(y1, IMAGE.height);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "From (%5d,%5d) to (%5d,%5d)", x0, y0, x1, y1);
    return buffer;
}

// Writes each line in an order that parse_mask_list can read back: the colour name follows its
// value, and the share is skipped there because of its percent sign.
std::string stretch_mask_list_text() {
    std::string text;
    char line[160];
    for (int i = 0; i < 14; ++i) {
        if (!CONVERT.mask_on[i]) continue;
        const int colour = CONVERT.mask_color[i];
        const char *name = (colour >= 0 && colour < 14) ? CONVERT.mask_color_name[colour] : "";
        // "%g" keeps six significant digits and would print 4000000001 as 4e+09, so unsigned
        // 32-bit values are printed whole.
        if (IMAGE.numberType == hdf_nt::UINT32)
            std::snprintf(line, sizeof line, "%u %s %.2f%%\n",
                          static_cast<unsigned>(float_to_int<uint32_t>(CONVERT.mask_value[i])), name,
                          static_cast<double>(CONVERT.mask_share[i]));
        else
            std::snprintf(line, sizeof line, "%g %s %.2f%%\n", CONVERT.mask_value[i], name,
                          static_cast<double>(CONVERT.mask_share[i]));
        text += line;
    }
    return text;
}

namespace {

// The eleven labels of a histogram drawing of `height` rows spanning low to high.
std::vector<ScaleLabel> scale_labels(double low, double high, int height, bool calibrated) {
    std::vector<ScaleLabel> labels;
    if (low == high) return labels;
    const double span = high - low;
    // Dividing the ends separately keeps the step finite when the span itself overflows.
    const double exact_step = std::isfinite(span) ? span / 10.0 : high / 10.0 - low / 10.0;
    const float step = static_cast<float>(exact_step);
    const float row_step = static_cast<float>(height) / 10.0f;
    const double c = std::fabs(apply_calibration2(high));
    // The decimals depend on the size of the calibrated upper end: 12.5 selects one decimal for
    // all the labels, 1.5 selects three.
    const char *real_format = c >= 100 ? "%.0f" : c >= 10 ? "%.1f" : c >= 2 ? "%.2f" : "%.3f";
    const double magnitude = std::fabs(high);
    const char *whole_format = magnitude > 100000 ? "%8lld" : magnitude > 10000 ? "%5lld" : "%4lld";
    for (int i = 0; i <= 10; ++i) {
        char buffer[64];
        // Single precision as shown, unless the values lie beyond what a float holds.
        const double wide = std::isfinite(step) ? low + i * static_cast<double>(step)
                                                : low + i * exact_step;
        const double value = std::isfinite(static_cast<float>(wide)) ? static_cast<float>(wide) : wide;
        if (calibrated)
            std::snprintf(buffer, sizeof buffer, real_format, apply_calibration2(value));
        else
            // 64 bits: unsigned 32-bit data run past the int range.
            std::snprintf(buffer, sizeof buffer, whole_format, float_to_int<long long>(wide));
        // Rows count downward, so the lowest value gets the largest y. With a height of 250 the
        // row step is 25: label 0 lands on row 249 and label 5 on row 124.
        const int y = static_cast<int>(static_cast<float>(height) - static_cast<float>(i) * row_step - 1.0f);
        labels.push_back(ScaleLabel{y, buffer});
    }
    return labels;
}

// The background ramp of a histogram drawing: row r holds (int)(r * -255 / H + 255).
std::vector<uint16_t> ramp_picture(int width, int height) {
    std::vector<uint16_t> picture(static_cast<size_t>(width) * height);
    for (int r = 0; r < height; ++r) {
        // With a height of 250, row 0 gets 255, row 125 gets 127 (127.5 cut off) and row 249 gets
        // 1.
        const uint16_t level = static_cast<uint16_t>(static_cast<int>(r * (-255.0) / height + 255.0));
        std::fill(picture.begin() + long(r) * width, picture.begin() + long(r + 1) * width, level);
    }
    return picture;
}

// One bar of a histogram row, growing leftward from column W - 16.
void draw_bar(std::vector<uint16_t> &picture, int width, int height, int row, double length) {
    // Columns to the right of width - 16 keep the ramp and form the colour bar. The bar's value
    // 257 lies outside the ramp's 0 to 255, so the two cannot be confused.
    const int bar_end = width - 16;
    const int x = static_cast<int>(bar_end - length);
    bytvec_short(x, row, bar_end, row, picture.data(), width, height, 257, 257, 0);
}

// Counterpart of shown_calibrated that takes the number type from the one-plane window instead of
// IMAGE.
bool modis_calibrated() {
    const int type = WINDOWKEEPTRACK.number_type;
    return type == hdf_nt::FLOAT32 || type == hdf_nt::FLOAT64 || DO_CALIBRATION();
}

}  // namespace

// The order matters: the height gives the class width, and the class width places the values in
// bins. An empty size returns before the range is touched, so HISTO then keeps its earlier range.
std::vector<uint16_t> stretch_histogram_picture(int width, int height) {
    HISTO.width = width;
    HISTO.height = height;
    if (width <= 0 || height <= 0) return {};
    std::vector<uint16_t> picture = ramp_picture(width, height);
    histogram_range();
    const std::vector<long> bins = count_bins(height);
    long most = 0;
    for (long c : bins) most = std::max(most, c);
    const int bar_end = width - 16;
    // Lengths are relative to the fullest bin. With a width of 216 the bars end at column 200; if
    // the fullest bin holds 50, a bin of 25 gets a bar from column 100 to 200. Bin b goes to row
    // height - 1 - b, which puts low values at the bottom.
    if (most > 0 && bar_end > 0) {
        for (int b = 0; b < height; ++b) {
            // Bars grow leftward from the colour bar; the longest reaches column 0.
            draw_bar(picture, width, height, height - 1 - b,
                     double(bins[size_t(b)]) * bar_end / double(most));
        }
    }
    return picture;
}

std::vector<ScaleLabel> stretch_scale_labels() {
    return scale_labels(HISTO.low, HISTO.high, HISTO.height, shown_calibrated());
}

// Inverts the drawing's scale: y = HISTO.height gives low and y = 0 gives high. For a height of
// 250 and a range of 0 to 500 the class width is 2, so row 50 stands for 400.
double stretch_row_value(int y) { return (HISTO.height - y) * HISTO.class_width + HISTO.low; }

// Reads all three texts first and then rebuilds CONVERT. An unreadable or null cut-off becomes -1,
// and two equal cut-offs are stored as -1 and -1.
void stretch_apply_values(const char *low_text, const char *high_text, const char *mask_text) {
    double low = -1.0, high = -1.0;
    if (!low_text || std::sscanf(low_text, "%lg", &low) != 1) low = -1.0;
    if (!high_text || std::sscanf(high_text, "%lg", &high) != 1) high = -1.0;
    // The typed numbers are calibrated values while CONVERT holds raw ones. An equal pair is left
    // alone so that it still reads as unset.
    if (low != high) {
        low = apply_calibration_invers2(low);
        high = apply_calibration_invers2(high);
    }
    std::vector<TypedMask> masks = parse_mask_list(mask_text);
    assign_mask_colours(&masks);
    // This has to come after assign_mask_colours, which looks up the colours of the previous
    // slots.
    init_CONVERTS();
    for (size_t i = 0; i < masks.size(); ++i) {
        CONVERT.mask_on[i] = 1;
        CONVERT.mask_value[i] = masks[i].value;
        CONVERT.mask_color[i] = masks[i].colour;
    }
    if (!masks.empty())
        Compute_stats(IMAGE.data, long(IMAGE.width) * IMAGE.height, IMAGE.numberType);
    if (low == high) low = high = -1.0;
    // Stored last, so the typed cut-offs replace anything Compute_stats leaves in these fields.
    CONVERT.user_min = CONVERT.min = low;
    CONVERT.user_max = CONVERT.max = high;
}


// Calibration makes the shown value real whatever the stored type, so it is treated as FLOAT32 to
// reach the "%g" branch.
std::string modis_stretch_value_text(double value) {
    char buffer[64];
    const int type = DO_CALIBRATION() ? hdf_nt::FLOAT32 : WINDOWKEEPTRACK.number_type;
    if (type == hdf_nt::FLOAT32 || type == hdf_nt::FLOAT64)
        std::snprintf(buffer, sizeof buffer, "%g", apply_calibration2(value));
    else if (type == hdf_nt::UINT32)
        std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(float_to_int<uint32_t>(value)));
    else
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(float_to_int<int32_t>(value)));
    return buffer;
}

std::vector<uint16_t> modis_stretch_histogram_picture(int width, int height, float *low,
                                                      float *high) {
    ModisStretchHistogram &h = HISTOM;
    WindowRangeTrack &cut = WINDOWKEEPTRACK;
    h.width = width;
    h.height = height;
    // *low and *high are not written on this path, so the caller must set them beforehand.
    if (width <= 0 || height <= 0) return {};
    std::vector<uint16_t> picture = ramp_picture(width, height);
    if (cut.display_high < CONVERT.min || cut.display_low > CONVERT.max)
        cut.display_low = cut.display_high = -1.0f;
    float lo = cut.display_low, hi = cut.display_high;
    const bool cutoffs = lo != hi;
    if (lo == hi) {
        lo = float(CONVERT.min);
        hi = float(CONVERT.max);
    }
    if (lo == hi) {
        lo = hi = float(CONVERT.mask_value[0]);
        for (int i = 1; i < 14 && CONVERT.mask_on[i]; ++i) {
            lo = std::min(lo, float(CONVERT.mask_value[i]));
            hi = std::max(hi, float(CONVERT.mask_value[i]));
        }
    }
    if (lo == hi) {
        lo = 0.0f;
        hi = 255.0f;
    }
    *low = lo;
    *high = hi;
    // Without usable bins the bare ramp is returned, but the range has already been handed back,
    // so the scale can still be labelled.
    const int bins = h.bin_count;
    if (!h.bins || bins <= 0 || width <= 16) return picture;
    auto bin_value = [&h](int b) { return float(float(b) * float(h.class_width) + float(h.min)); };
    // With cut-offs only the bins inside them compete for the longest bar. For a minimum of 0, a
    // class width of 2 and cut-offs 100 and 200, those are bins 50 to 100.
    int most = 0;
    for (int b = 0; b < bins; ++b)
        if (!cutoffs || (bin_value(b) >= lo && bin_value(b) <= hi)) most = std::max(most, h.bins[b]);
    if (most <= 0) return picture;
    const double bar_end = width - 16;
    for (int u = 0; u < height; ++u) {
        int b;
        if (!cutoffs) {
            // Spreads all bins over the drawing's height: with 250 bins and 500 rows, row 100
            // shows bin 50.
            b = float_to_int<int>(float(u) * (float(bins) / float(height)));
        } else {
            if (h.class_width == 0.0) continue;
            const float v = float(u) * ((cut.display_high - cut.display_low) / float(bins)) +
                            cut.display_low;
            b = float_to_int<int>((double(v) - h.min) / h.class_width);
        }
        // Cut-offs may extend beyond the counted range, and such rows stay without a bar.
        if (b < 0 || b >= bins) continue;
        draw_bar(picture, width, height, height - 1 - u, double(h.bins[b]) * bar_end / most);
    }
    return picture;
}

std::vector<ScaleLabel> modis_stretch_scale_labels(double low, double high, int height) {
    return scale_labels(low, high, height, modis_calibrated());
}

// Changes only the window's cut-offs. Equal entries, including two unreadable ones, store 0 and 0,
// which the drawing reads as no cut-offs.
void modis_stretch_apply_values(const char *low_text, const char *high_text) {
    double low = -1.0, high = -1.0;
    if (!low_text || std::sscanf(low_text, "%lg", &low) != 1) low = -1.0;
    if (!high_text || std::sscanf(high_text, "%lg", &high) != 1) high = -1.0;
    WindowRangeTrack &cut = WINDOWKEEPTRACK;
    if (low == high) {
        cut.display_low = cut.display_high = 0.0f;
        return;
    }
    cut.display_low = float(apply_calibration_invers2(low));
    cut.display_high = float(apply_calibration_invers2(high));
}

// Accepts the two rows in either order; the larger y lies lower in the drawing and gives the low
// cut-off. With 250 bins of width 2 from 0, rows 200 and 50 give 100 and 400. bin_count serves as
// the drawing height, which compute_HISTOM makes equal while the dialog is shown.
void modis_stretch_mouse_cutoffs(int y0, int y1) {
    const ModisStretchHistogram &h = HISTOM;
    const int lower = std::max(y0, y1), upper = std::min(y0, y1);
    WINDOWKEEPTRACK.display_low = float((h.bin_count - lower) * h.class_width + h.min);
    WINDOWKEEPTRACK.display_high = float((h.bin_count - upper) * h.class_width + h.min);
}

void modis_stretch_clamp_box(int *x0, int *y0, int *x1, int *y1, int width, int height) {
    if (*x0 > *x1) std::swap(*x0, *x1);
    if (*y0 > *y1) std::swap(*y0, *y1);
    // A box wholly outside the view becomes a strip of 10 at the nearest edge: in a width of 500,
    // 520 to 600 becomes 490 to 500, and -30 to -5 becomes 0 to 10.
    auto start = [](int v, int size) { return v > size ? size - 10 : v < 0 ? 0 : v; };
    auto end = [](int v, int size) { return v > size ? size : v < 0 ? 10 : v; };
    *x0 = start(*x0, width);
    *x1 = end(*x1, width);
    *y0 = start(*y0, height);
    *y1 = end(*y1, height);
    // Never past the view, whatever a small view made of the corners above.
    *x0 = std::max(0, std::min(*x0, width));
    *x1 = std::max(0, std::min(*x1, width));
    *y0 = std::max(0, std::min(*y0, height));
    *y1 = std::max(0, std::min(*y1, height));
}

}  // namespace gryvane
