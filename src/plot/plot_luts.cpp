// Surface and contour maps: the fourteen plot colour tables, their loading into a plot
// window's image map and the display's colour table, and the labelled colour bar.
#include <X11/Intrinsic.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/display.h"
#include "plot/colour_table_builders.h"
#include "plot/plot.h"

namespace gryvane {
namespace surface {

// Loads plot colour tables and lays out the colour bar of a map. Plain table numbers lead to
// build_and_load, which fetches the table, notes its number in USER_LUT and passes it to
// load_lut_on_window_sht with -1 for the current window. That call also copies the table into the
// shared COLORMAP, from which reload_current can give it to another window later. The window must
// therefore be made current before a table is chosen.
UserLut USER_LUT = {2};

// Plot number of each image-window table number 1 to 14.
const int32_t conv_lut_index[15] = {0, 1, 2, 11, 12, 13, 14, 4, 5, 6, 7, 8, 3, 9, 10};

namespace {

// Window 0 is accepted here, unlike in the plotting calls.
bool valid(int n) { return n >= 0 && n < PLOT_WINDOWS; }

// Builds plot table `number`, remembers it and loads it into the current plot window.
void build_and_load(int number, int remembered) {
    std::vector<uint16_t> r(256), g(256), b(256);
    // An unknown number stops here, before USER_LUT or the window changes.
    if (!plot_table(number, r.data(), g.data(), b.data())) return;
    USER_LUT.lut_number = remembered;
    load_lut_on_window_sht(-1, r.data(), g.data(), b.data());
}

void reload_current() {
    load_lut_on_window_sht(-1, COLORMAP.lutRed, COLORMAP.lutGreen, COLORMAP.lutBlue);
}

// The label set-up shared by both bars; `format` is chosen from the range's top.
int color_label_init(int n, const char *(*format)(float high), float x1, float y1, float x2,
                     float y2) {
    if (!valid(n)) return n;
    clear_rainbow(n);
    ColorScaleBar &b = GRAPH[n].scale[0];
    const ComputedSurface &s = RealComputedSurface[n];
    // The stored limits come from an earlier pass through the code below, so the bar counts as up
    // to date only when those equal the surface's present range.
    if (b.texts && b.low == s.valueMin && b.high == s.valueMax) return n;
    if (!b.texts) {
        // calloc leaves each text null, so the loop for a later call can free all 256 entries
        // whether or not they were set.
        b.texts = static_cast<char **>(std::calloc(256, sizeof(char *)));
        std::free(b.positions);
        std::free(b.values);
        b.positions = static_cast<float *>(std::calloc(256, sizeof(float)));
        b.values = static_cast<float *>(std::calloc(256, sizeof(float)));
        // Either all three arrays exist or none: freeing null does no harm, and texts left null
        // makes the next call allocate again.
        if (!b.texts || !b.positions || !b.values) {
            std::free(b.texts);
            std::free(b.positions);
            std::free(b.values);
            b.texts = nullptr;
            b.positions = b.values = nullptr;
            return n;
        }
    } else {
        // Texts of an earlier set of ticks would label the new positions.
        for (int k = 0; k < 256; ++k) {
            std::free(b.texts[k]);
            b.texts[k] = nullptr;
        }
    }
    float low = GRAPH[n].map.stretchLow, high = GRAPH[n].map.stretchHigh;
    // The range comes from the map's stretch limits, then from the selected slot's values, and
    // last from 0 to 256; each is tried only when the one before is empty.
    if (low == high && setpointer >= 0 && setpointer < SLOTS) {
        low = Gfx[setpointer].value_min;
        high = Gfx[setpointer].value_max;
    }
    if (low == high) {
        low = 0.0f;
        high = 256.0f;
    }
    float span = RoundUp(high - low);
    int count = 0;
    // A zero or infinite span would make the step useless, so the bar then gets no ticks.
    if (span != 0.0f && std::isfinite(span)) {
        float step = span / 5.0f;
        // Ticks start at a multiple of the step. For 3 to 12, if RoundUp turns 9 into 10, the step
        // is 2 and the base 2; 2 falls below the range and is skipped, leaving 4, 6, 8, 10 and 12.
        float base = std::trunc(low / step) * step;
        for (int k = 0; k <= 5; ++k) {
            float v = float(k) * step + base;
            if (low <= v && v <= high) {
                b.positions[count] = v;
                b.values[count] = v;
                ++count;
            }
        }
    }
    b.on = 1;
    b.count = count;
    b.low = low;
    b.high = high;
    b.side = 1;
    char *text = static_cast<char *>(std::calloc(32, 1));
    if (text) {
        // The format is copied to the heap because the next call frees it, which must not happen
        // to a string literal.
        std::strcpy(text, format(high));
        std::free(b.format);
        b.format = text;
    }
    xplot_rainbow(n, x1, y1, x2, y2, 0, 255, 1);
    return n;
}

// Chooses the decimals from the top of the range: 250 gives none, 0.5 gives three, and 1 or 40
// gives one.
const char *format3(float high) {
    if (high < -100.0f || high > 100.0f) return "%.0f";
    if (high > -1.0f && high < 1.0f) return "%.3f";
    return "%.1f";
}

const char *format4(float) { return "%.2f"; }

}  // namespace

// Searches conv_lut_index backwards, since load_color_lut takes the image-window number: plot
// number 11 is found at image number 3. On false the three arrays are untouched.
bool plot_table(int number, uint16_t *red, uint16_t *green, uint16_t *blue) {
    for (int image = 1; image <= 14; ++image)
        if (conv_lut_index[image] == number) {
            load_color_lut(image, red, green, blue);
            return true;
        }
    return false;
}

// A negative n means the current window, and the resolved number is returned. COLORMAP is updated
// even when that number is outside the table; only the window's own map is then skipped.
int load_lut_on_window_sht(int n, const uint16_t *red, const uint16_t *green,
                           const uint16_t *blue) {
    if (n < 0) n = windownum;
    if (!red || !green || !blue) return n;
    // The caller's tables may be COLORMAP's own.
    std::vector<uint16_t> r(red, red + 256), g(green, green + 256), b(blue, blue + 256);
    std::memcpy(COLORMAP.lutRed, r.data(), 256 * sizeof(uint16_t));
    std::memcpy(COLORMAP.lutGreen, g.data(), 256 * sizeof(uint16_t));
    std::memcpy(COLORMAP.lutBlue, b.data(), 256 * sizeof(uint16_t));
    if (valid(n)) {
        set_mapping_color(n, r.data(), g.data(), b.data(), 2);
        xplot_redraw_mapping(n);
    }
    for (int k = 0; k < 256; ++k) {
        XColor &c = COLORMAP.tableColors[k];
        // Widens 8-bit values to X's 16-bit range, so 200 becomes 51200. Entries must stay below
        // 256, as the cast keeps only the low 16 bits.
        c.red = uint16_t(r[size_t(k)] * 256);
        c.green = uint16_t(g[size_t(k)] * 256);
        c.blue = uint16_t(b[size_t(k)] * 256);
        c.flags = DoRed | DoGreen | DoBlue;
        c.pixel = static_cast<unsigned long>(COLORMAP.pixelMap[k]);
    }
    return n;
}

void Set_grey1() { build_and_load(1, 1); }
void Set_color2() { build_and_load(2, 2); }
void Set_colsp() { build_and_load(3, 3); }
void Set_unigeo() { build_and_load(4, 4); }
void Set_unisei() { build_and_load(5, 5); }
void Set_unitop() { build_and_load(6, 6); }
void Set_addexp() { build_and_load(7, 7); }
void Set_intec() { build_and_load(8, 8); }
void Set_grey2() { build_and_load(9, 9); }
void Set_color1() { build_and_load(10, 10); }
void Set_rainbow(int which) {
    // 1 to 4 stand for plot tables 11 to 14; other values are ignored.
    if (which >= 1 && which <= 4) build_and_load(10 + which, 10 + which);
}

// A negative number goes to Krv_lutbaseApply, and the table in COLORMAP is loaded again if that
// returns 0. 8421 just reloads it, and 0 or another number outside 1 to 14 changes nothing.
int drop_plot_lut(int number) {
    if (number < 0) {
        if (Krv_lutbaseApply(number) == 0) reload_current();
    } else if (number >= 1 && number <= 14) {
        build_and_load(number, number);
    } else if (number == 8421) {
        reload_current();
    }
    return number;
}

// Translates image-window numbers, so 12 becomes plot table 3; negative numbers and 8421 pass
// through with their meaning in drop_plot_lut.
int conv_drop_lut(int number) {
    if (number >= 1 && number <= 14) number = conv_lut_index[number];
    return drop_plot_lut(number);
}

void plot_set_newlut(Widget widget, unsigned number) {
    // Comes first because the loading below goes to the current window. Without a widget the
    // current window stays.
    if (widget) set_windownum(static_cast<unsigned long>(XtWindow(widget)));
    if (number == 0) Set_lutdatabase(gra_win_info);
    else if (number <= 14) drop_plot_lut(conv_lut_index[number]);
}

// The two bars differ only in their place and in how the number format is chosen; format4 ignores
// the range.
int color_label_init3(int n) { return color_label_init(n, format3, -0.14f, 1.14f, 0.30f, 1.18f); }
int color_label_init4(int n) { return color_label_init(n, format4, -0.148f, 1.155f, 0.187f, 1.18f); }

}  // namespace surface
}  // namespace gryvane
