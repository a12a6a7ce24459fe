// Colour-scale legends, annotations and pasted texts drawn into 8-bit RGB image buffers
// (interleaved, or three planes), and the thick line they share.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/display_logic.h"
#include "app/numeric.h"
#include "overlay/legend.h"
#include "overlay/map_drawing.h"
#include "overlay/overlay.h"

// Static storage starts every pointer at null. The table owns its records: next_text_adding()
// allocates them and clear_text_addings() deletes them.
TextAdding *TEXTADDING[TEXTADDING_COUNT];

using gryvane::float_to_int;
using gryvane::legend::LegendBox;

namespace {

// Colour code that means "leave the image as it is". It is compared before painting, for text,
// text background and the frame and ticks alike.
constexpr int kTransparent = 5;

// Non-owning view of the caller's buffers. b1 is required; b2 and b3 are read only in the planar
// layout, where either may be null and its channel is then dropped.
struct Image {
    int interleaved;
    unsigned char *b1, *b2, *b3;
    int width, height;
    // Takes long long so that a position plus a raster offset can be tested before anything is
    // narrowed or turned into an index.
    bool inside(long long x, long long y) const {
        return x >= 0 && y >= 0 && x < width && y < height;
    }
    // The caller has checked that (x, y) lies inside.
    void put(long long x, long long y, int red, int green, int blue) const {
        // Widened to size_t before multiplying, so a large image does not overflow an int. With
        // width 100, pixel (3, 2) is p = 203, and its interleaved bytes are 609 to 611.
        const size_t p = size_t(x) + size_t(width) * size_t(y);
        if (interleaved) {
            b1[3 * p] = static_cast<unsigned char>(red);
            b1[3 * p + 1] = static_cast<unsigned char>(green);
            b1[3 * p + 2] = static_cast<unsigned char>(blue);
        } else {
            b1[p] = static_cast<unsigned char>(red);
            if (b2) b2[p] = static_cast<unsigned char>(green);
            if (b3) b3[p] = static_cast<unsigned char>(blue);
        }
    }
    void put_code(long long x, long long y, int code) const {
        int r, g, b;
        gryvane::overlay::color_components(code, &r, &g, &b);
        put(x, y, r, g, b);
    }
};

bool has_labels(const ColorScaleLegend &r) {
    return !r.label_texts.empty() && !r.label_levels.empty() && !r.label_values.empty();
}

// Bounds the stored count by the size of label_levels. The same index is then used on label_values
// and label_texts, so the three arrays must have equal length.
int label_total(const ColorScaleLegend &r) {
    return has_labels(r) ? std::clamp<int>(r.label_count, 0, int(r.label_levels.size())) : 0;
}

// One unit of size factor is 18 points, and 8 is the floor: a factor of 1 gives 18, a factor of
// 0.3 gives 8. Measuring and drawing both use it, so their sizes agree.
int point_size(double sizeFactor) {
    return std::max(8, float_to_int<int>(float(sizeFactor) * 18.0f));
}

}  // namespace

namespace gryvane::legend {

// The record's width alone decides the unit of all four numbers: a width of 0.25 on an 800-pixel
// image gives 200 pixels, while a width of 1 or more makes x, y and height pixels too.
LegendBox legend_box(const ColorScaleLegend &r, int width, int height) {
    LegendBox b;
    if (r.width < 1) {
        b.x = float_to_int<int>(r.x * float(width));
        b.y = float_to_int<int>(r.y * float(height));
        b.w = float_to_int<int>(r.width * float(width));
        b.h = float_to_int<int>(r.height * float(height));
    } else {
        b.x = float_to_int<int>(r.x), b.y = float_to_int<int>(r.y);
        b.w = float_to_int<int>(r.width), b.h = float_to_int<int>(r.height);
    }
    // Far outside any image a box changes nothing drawn: bounded there, so that the sums
    // of its corners and label places stay inside an int.
    constexpr int kFar = 1 << 20;
    for (int *v : {&b.x, &b.y, &b.w, &b.h}) *v = std::clamp(*v, -kFar, kFar);
    // A square box counts as horizontal, which decides the direction of the colours and the side
    // of ticks and labels.
    b.vertical = b.w < b.h;
    return b;
}

// High levels lie at the top. With y = 100, h = 256 and levels 0 to 255, level 255 falls on row
// 101 and level 0 on row 357. Equal level limits would divide by zero, so the drawing code asks
// finite_place() first.
int level_row(const ColorScaleLegend &r, const LegendBox &b, float level) {
    return float_to_int<int>(float(b.y) + (r.level_max - level) /
                                              ((r.level_max - r.level_min) / float(b.h)) +
                             1.0f);
}

// Runs the other way from level_row(): level_min lies at x + 1 and higher levels further right.
// The same finite_place() check must come first.
int level_column(const ColorScaleLegend &r, const LegendBox &b, float level) {
    return float_to_int<int>(float(b.x) + (level - r.level_min) /
                                              ((r.level_max - r.level_min) / float(b.w)) +
                             1.0f);
}

void clear_text_addings() {
    for (TextAdding *&t : TEXTADDING) {
        delete t;
        // Nulling the slots matters: next_text_adding() takes a null first slot as the sign to
        // allocate the table again.
        t = nullptr;
    }
}

// A record counts as used only once annotation_text is set. Until the caller does that, another
// call returns the same record.
TextAdding *next_text_adding() {
    // The first slot stands for the whole table, which is either fully allocated or fully empty.
    if (!TEXTADDING[0])
        for (TextAdding *&t : TEXTADDING) t = new TextAdding{};
    for (TextAdding *t : TEXTADDING)
        if (!t->annotation_text) return t;
    return nullptr;
}

}  // namespace gryvane::legend

namespace {
// A level's place is used only when it is a finite number.
bool finite_place(const ColorScaleLegend &r, const LegendBox &b, float level) {
    // Repeats the float arithmetic of level_row() and level_column() without the conversion to
    // int. With level_max equal to level_min the span is 0, the quotient is infinite or NaN, and
    // the label or tick is skipped.
    if (!std::isfinite(level)) return false;
    const float span = r.level_max - r.level_min;
    const float at = b.vertical ? float(b.y) + (r.level_max - level) / (span / float(b.h))
                                : float(b.x) + (level - r.level_min) / (span / float(b.w));
    return std::isfinite(at);
}
}  // namespace

void ze_draw_rgb_lineonmem(int interleaved, int x1, int y1, int x2, int y2, int thickness,
                           int red, int green, int blue, unsigned char *buf1,
                           unsigned char *buf2, unsigned char *buf3, int width, int height) {
    if (!buf1) return;
    const Image im{interleaved, buf1, buf2, buf3, width, height};
    // Negative ends are moved to 0 before the slope is computed. Ends past the right or bottom
    // edge stay where they are, so there the slope is kept and pixels are clipped one by one.
    x1 = std::max(x1, 0), y1 = std::max(y1, 0), x2 = std::max(x2, 0), y2 = std::max(y2, 0);
    int dLow = 0, dHigh = 0;
    if (thickness > 1) {
        // Offsets across the line: thickness 3 gives -1 to 1, thickness 2 gives -1 to 0, thickness
        // 4 gives -2 to 1. An even width has its extra pixel on the low side.
        dLow = -(thickness / 2);
        dHigh = thickness % 2 ? thickness / 2 : thickness / 2 - 1;
    }
    auto plot = [&](long long x, long long y, bool acrossX) {
        for (int d = dLow; d <= dHigh; d++) {
            const long long px = acrossX ? x + d : x, py = acrossX ? y : y + d;
            if (im.inside(px, py)) im.put(px, py, red, green, blue);
        }
    };
    // Each step's pixels lie on its own row (steep) or column, so only the steps inside
    // the image are walked; the pixels are the same in any order.
    const long long dx = (long long)x2 - x1, dy = (long long)y2 - y1;
    // Steep lines are walked by row and the others by column, so the line has no gaps along its
    // longer direction. A single point has dx = 0 and comes here too; an exact diagonal goes to
    // the column branch.
    if (dx == 0 || std::llabs(dx) < std::llabs(dy)) {
        const double s = dx == 0 ? 0 : double(dy) / double(dx);
        const long long from = std::max<long long>(std::min(y1, y2), 0);
        const long long to = std::min<long long>(std::max(y1, y2), (long long)height - 1);
        for (long long y = from; y <= to; y++) {
            // A vertical line keeps x1, as its slope would need a division by zero. From (0, 0) to
            // (2, 4) the slope is 2, so row 2 gets x = 1.
            const long long x = dx == 0 ? x1 : float_to_int<long long>((y - y1) / s + x1);
            plot(x, y, true);
        }
    } else {
        const double s = double(dy) / double(dx);
        const long long from = std::max<long long>(std::min(x1, x2), 0);
        const long long to = std::min<long long>(std::max(x1, x2), (long long)width - 1);
        for (long long x = from; x <= to; x++)
            plot(x, y1 + float_to_int<long long>((x - x1) * s), false);
    }
}

namespace {

// A rendered text: w x h colour codes, top row first.
struct TextRaster {
    // Owned by the raster and released with free(), so the memory must come from the malloc
    // family. Copying is deleted because two owners would free it twice; a move leaves the source
    // null.
    unsigned char *pixels = nullptr;
    int w = 0, h = 0;
    TextRaster() = default;
    TextRaster(const TextRaster &) = delete;
    TextRaster &operator=(const TextRaster &) = delete;
    TextRaster(TextRaster &&o) noexcept : pixels(o.pixels), w(o.w), h(o.h) { o.pixels = nullptr; }
    ~TextRaster() { std::free(pixels); }
};

// Each caller passes a fresh raster and leaves the pixels to its destructor, so early returns and
// skipped labels release them as well.
bool render_text(TextRaster *out, const char *text, const char *fontName, int points, float angle,
                 int border, int background, int foreground, int stipple) {
    return string_convert(text, fontName, points, angle, border, &out->pixels, &out->w, &out->h,
                          background, foreground, stipple) != 0;
}

// Composites the raster with its top-left corner at (px, py); pixels outside are skipped.
void paste_text(const Image &im, const TextRaster &t, long long px, long long py, int background,
                int foreground) {
    for (int j = 0; j < t.h; j++)
        for (int i = 0; i < t.w; i++) {
            if (!im.inside(px + i, py + j)) continue;
            const int v = t.pixels[size_t(j) * size_t(t.w) + size_t(i)];
            // Any code other than the foreground is treated as background. With a transparent
            // background only the glyphs are painted; with a transparent foreground the glyphs
            // show the image through a filled box.
            if (v == foreground) {
                if (foreground != kTransparent) im.put_code(px + i, py + j, foreground);
            } else if (background != kTransparent) {
                im.put_code(px + i, py + j, background);
            }
        }
}

}  // namespace

// Returns 0 only when the text could not be rendered. A null buf1 still renders but paints
// nothing, and the result is 1.
int draw_text_onrgbarray(int interleaved, int x, int y, int background, int foreground,
                         int border, const char *fontName, double sizeFactor, double angle,
                         int stipple, const char *text, int width, int height,
                         unsigned char *buf1, unsigned char *buf2, unsigned char *buf3,
                         int anchorSide, int anchorAxis) {
    float a = float(angle);
    // Angles above 180 are folded: 800 becomes 80, and 270 becomes -90. Negative angles are used
    // as given.
    if (a > 360) a -= float(360 * (float_to_int<long long>(a) / 360));
    if (a > 180) a -= 360;
    TextRaster t;
    if (!render_text(&t, text, fontName, point_size(sizeFactor), a, border, background, foreground,
                     stipple))
        return 0;
    const int w = t.w, h = t.h;
    long long px = x, py = y;
    // A positive angle puts the raster's bottom edge at y, otherwise its top edge is there. Beyond
    // 90 degrees either way its right edge moves to x, so at 135 the text lies above and left of
    // the point.
    if (a > 0) py -= h;
    if (a > 90 || a < -90) px -= w;
    // Anchoring is added to the shifts above. Axis 0 centres the text on y and side 1 puts it to
    // the left; the other axis centres it on x and side 1 puts it above. A 40 x 12 text at (100,
    // 50) with angle 0, side 1 and axis 0 starts at (55, 44).
    if (anchorSide != -1) {
        if (anchorAxis == 0) {
            if (anchorSide == 1) px = px - w - 5;
            py -= h / 2;
        } else {
            if (anchorSide == 1) py = py - h - 5;
            px -= w / 2;
        }
    }
    if (buf1) paste_text(Image{interleaved, buf1, buf2, buf3, width, height}, t, px, py, background,
                         foreground);
    return 1;
}

// Measures the text without rotation or border, at the point size draw_text_onrgbarray() would
// use. With a null font name the outputs stay untouched, so callers should initialise them.
void bounding_box(const char *text, const char *fontName, double sizeFactor, int *width,
                  int *height) {
    if (!fontName) return;
    string_bounding_box(text, fontName, point_size(sizeFactor), width, height);
}

void draw_rgb_scale(int k, int interleaved, int width, int height, unsigned char *buf1,
                    unsigned char *buf2, unsigned char *buf3) {
    if (k < 0 || k >= COLORSCALE_COUNT || !buf1) return;
    const ColorScaleLegend &r = COLORSCALE[k];
    // Written as !(size > 0) so that a NaN size is refused along with zero and negative ones.
    if (!r.on || !(r.width > 0) || !(r.height > 0)) return;
    const Image im{interleaved, buf1, buf2, buf3, width, height};
    const uint16_t *red, *green, *blue;
    // The record's own table is used only when all three channels have 256 entries; otherwise the
    // current display colours apply to the whole bar.
    if (r.lut_red.size() >= 256 && r.lut_green.size() >= 256 && r.lut_blue.size() >= 256) {
        red = r.lut_red.data(), green = r.lut_green.data(), blue = r.lut_blue.data();
    } else {
        const gryvane::LutLevels lut = gryvane::current_lut();
        red = lut.red, green = lut.green, blue = lut.blue;
    }
    const LegendBox b = gryvane::legend::legend_box(r, width, height);
    // A small fraction of a small image can become 0 pixels; leaving here also protects the
    // divisions by b.h and b.w below.
    if (b.w <= 0 || b.h <= 0) return;
    auto paint = [&](long long px, long long py, int entry) {
        entry = std::clamp(entry, 0, 255);
        // The tables are 16-bit but the image takes 8, so only the low byte of an entry is stored;
        // values 0 to 255 pass unchanged.
        if (im.inside(px, py)) im.put(px, py, red[entry] & 0xFF, green[entry] & 0xFF, blue[entry] & 0xFF);
    };
    if (b.vertical) {
        const float q = float(256.0 / b.h);
        // The loops cover only the visible part, yet count from the box's own corner: a box at x =
        // -20 starts at c = 20. Clipping therefore does not shift the colours.
        const long long c0 = std::max(0LL, -(long long)b.x);
        const long long c1 = std::min<long long>(b.w, (long long)width - b.x);
        for (long long i = std::max(0LL, -(long long)b.y); i < b.h && b.y + i < height; i++) {
            // The top row shows entry 255. For a bar 128 rows high q is 2, so the last row, 127,
            // shows entry 1.
            const int entry = 255 - float_to_int<int>(float(i) * q);
            for (long long c = c0; c < c1; c++) paint(b.x + c, b.y + i, entry);
        }
    } else {
        const float q = float(256.0 / b.w);
        const long long r0 = std::max(0LL, -(long long)b.y);
        const long long r1 = std::min<long long>(b.h, (long long)height - b.y);
        for (long long j = std::max(0LL, -(long long)b.x); j < b.w && b.x + j < width; j++) {
            // The left column shows entry 0. For a bar 64 columns wide q is 4, so the last column,
            // 63, shows entry 252.
            const int entry = float_to_int<int>(float(j) * q);
            for (long long c = r0; c < r1; c++) paint(b.x + j, b.y + c, entry);
        }
    }
}

void draw_line_scale(int k, int interleaved, int width, int height, unsigned char *buf1,
                     unsigned char *buf2, unsigned char *buf3) {
    if (k < 0 || k >= COLORSCALE_COUNT || !buf1) return;
    const ColorScaleLegend &r = COLORSCALE[k];
    // A transparent tick colour removes the frame as well as the ticks.
    if (!r.on || r.tick_color == kTransparent) return;
    int red, green, blue;
    gryvane::overlay::color_components(r.tick_color, &red, &green, &blue);
    const int t = width > 1200 ? 2 : 1;
    const LegendBox b = gryvane::legend::legend_box(r, width, height);
    auto line = [&](int xa, int ya, int xb, int yb) {
        ze_draw_rgb_lineonmem(interleaved, xa, ya, xb, yb, t, red, green, blue, buf1, buf2, buf3,
                              width, height);
    };
    const int x = b.x, y = b.y, x2 = b.x + b.w, y2 = b.y + b.h;
    line(x, y, x2, y);
    line(x2, y, x2, y2);
    line(x2, y2, x, y2);
    line(x, y2, x, y);
    // The frame is already drawn at this point, so no_ticks hides the ticks alone.
    if (!(r.width > 0) || !(r.height > 0) || r.no_ticks) return;
    // A quarter of the bar's thickness, but at least 4 pixels: a bar 20 wide gets ticks of 5, a
    // bar 10 wide gets 4.
    const int length = std::max(4, b.vertical ? b.w / 4 : b.h / 4);
    const int n = label_total(r);
    for (int i = 0; i < n; i++) {
        const float level = r.label_levels[size_t(i)];
        if (!finite_place(r, b, level)) continue;
        if (b.vertical) {
            const int row = gryvane::legend::level_row(r, b, level);
            const int start = r.labels_up_left ? x : x2;
            // Skipped here because the line routine moves negative coordinates to 0, which would
            // show an outside tick on the image's edge.
            if (start < 0 || start >= width || row < 0 || row >= height) continue;
            line(start, row, r.labels_up_left ? x + length : x2 - length, row);
        } else {
            const int column = gryvane::legend::level_column(r, b, level);
            const int start = r.labels_up_left ? y : y2;
            // A start equal to the height is let through: when the box ends at the image's bottom
            // edge, the tick runs inward from there and just its outside row is clipped.
            if (column < 0 || column >= width || start < 0 || start > height) continue;
            line(column, start, column, r.labels_up_left ? y + length : y2 - length);
        }
    }
}

void draw_label_scale(int k, int interleaved, int width, int height, unsigned char *buf1,
                      unsigned char *buf2, unsigned char *buf3) {
    if (k < 0 || k >= COLORSCALE_COUNT || !buf1) return;
    const ColorScaleLegend &r = COLORSCALE[k];
    if (!r.on || !(r.width > 0) || !(r.height > 0)) return;
    const LegendBox b = gryvane::legend::legend_box(r, width, height);
    const Image im{interleaved, buf1, buf2, buf3, width, height};
    const int n = label_total(r);
    // Below this size the rasterised digits cannot be told apart (0 and 8 come out alike).
    const int asked = point_size(r.size_factor);
    // A size factor of 0.5 asks for 9 points and is raised to 12; the message after the loop
    // reports this.
    const int points = std::max(asked, gryvane::legend::kLegibleLabelPoints);
    struct Placed {
        long long x0, y0, x1, y1;  // inclusive
    };
    std::vector<Placed> kept;
    int left = 0, drawn = 0;
    for (int i = 0; i < n; i++) {
        const float level = r.label_levels[size_t(i)];
        const float value = r.label_values[size_t(i)];
        const auto &own = r.label_texts[size_t(i)];
        // A label without its own text, or whose text begins with a COMPUTED keyword, shows its
        // value through the label format. Other texts are drawn literally, so a value that is not
        // finite does not matter to them.
        const bool printed =
            !own || gryvane::legend::computed_keyword(own->c_str()) != gryvane::legend::Keyword::NoKeyword;
        if (!finite_place(r, b, level) || (printed && !std::isfinite(value))) continue;
        std::string label = printed ? gryvane::legend::format_value(r.label_format.c_str(), value)
                                    : *own;
        if (label.size() > 511) label.resize(511);
        int ax, ay;
        if (b.vertical) {
            ax = r.labels_up_left ? b.x - 5 : b.x + b.w + 5;
            ay = gryvane::legend::level_row(r, b, level);
        } else {
            ax = gryvane::legend::level_column(r, b, level);
            ay = r.labels_up_left ? b.y - 5 : b.y + b.h + 5;
        }
        // Tests the anchor and not the text: on an 800-pixel image a bar ending at column 796 puts
        // the anchor at 801, and its right-hand labels are skipped.
        if (ax < 0 || ay < 0 || ax >= width || ay >= height) continue;
        TextRaster t;
        if (!render_text(&t, label.c_str(), r.font_name.c_str(), points, 0, 0, r.text_background,
                         r.text_color, 0))
            continue;
        // Beside a vertical bar: centred on the tick's row; below or above a horizontal one:
        // centred on its column. Along the bar a label is kept inside the image, not cut.
        long long px, py;
        if (b.vertical) {
            // Labels on the left get the gap of 5 twice: with the bar at x = 100 and a text 30
            // wide, ax is 95 and px is 60, so the text ends at column 89.
            px = r.labels_up_left ? ax - t.w - 5 : ax;
            // The inner max keeps the upper limit from going below 0 when the text is taller than
            // the image; std::clamp needs ordered limits.
            py = std::clamp<long long>(ay - t.h / 2, 0, std::max(0, height - t.h));
        } else {
            px = std::clamp<long long>(ax - t.w / 2, 0, std::max(0, width - t.w));
            py = r.labels_up_left ? ay - t.h - 5 : ay;
        }
        // One blank pixel at least between two labels; a label that would touch an earlier
        // one is left out.
        const Placed p{px, py, px + t.w - 1, py + t.h - 1};
        // Both axes must be close for a clash. A label ending on row 20 blocks one starting on row
        // 21 but not on row 22. Labels are taken in list order, so the earlier one wins.
        const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const Placed &q) {
            return p.x0 <= q.x1 + 1 && q.x0 <= p.x1 + 1 && p.y0 <= q.y1 + 1 && q.y0 <= p.y1 + 1;
        });
        if (overlaps) {
            left++;
            continue;
        }
        kept.push_back(p);
        paste_text(im, t, px, py, r.text_background, r.text_color);
        drawn++;
    }
    if (drawn && asked < points)
        std::printf("Legend %d: labels drawn at %d points, the smallest that stays legible "
                    "(SizeFactor=%g gives %d)\n",
                    k, points, double(r.size_factor), asked);
    if (left)
        std::printf("Legend %d: %d of %d labels left out: at %d points they would overlap the "
                    "labels beside them\n",
                    k, left, left + drawn, points);
    if ((drawn && asked < points) || left) std::fflush(stdout);
}

void insert_color_scale(int interleaved, unsigned char *buf1, unsigned char *buf2,
                        unsigned char *buf3, int width, int height) {
    if (!buf1) return;
    for (int k = 0; k < COLORSCALE_COUNT; k++) {
        if (!COLORSCALE[k].on) continue;
        // While the dialog is shown, its options are copied into each legend that is on, not just
        // record 0; otherwise the record keeps its own.
        get_color_scale_options(k);
        // Levels are colour table indices here, so a tick at level n sits beside entry n. The
        // range must be set before the ticks and labels are placed.
        COLORSCALE[k].level_min = 0;
        COLORSCALE[k].level_max = 255;
        fill_scale_labels(k);
        // The bar goes first, then the frame and ticks over it, then the labels, because later
        // pixels overwrite earlier ones.
        draw_rgb_scale(k, interleaved, width, height, buf1, buf2, buf3);
        draw_line_scale(k, interleaved, width, height, buf1, buf2, buf3);
        draw_label_scale(k, interleaved, width, height, buf1, buf2, buf3);
    }
}

void insert_annots(int interleaved, unsigned char *buf1, unsigned char *buf2,
                   unsigned char *buf3, int width, int height) {
    if (!buf1 || !TEXTADDING[0]) return;
    for (const TextAdding *t : TEXTADDING) {
        // Records are handed out from the front, so the first one without text ends the list.
        if (!t || !t->annotation_text) break;
        int x, y;
        // x alone decides the unit of both coordinates: (0.5, 0.25) on an 800 x 600 image is pixel
        // (400, 150).
        if (t->x < 1) {
            x = float_to_int<int>(t->x * float(width));
            y = float_to_int<int>(t->y * float(height));
        } else {
            x = float_to_int<int>(t->x), y = float_to_int<int>(t->y);
        }
        // Anchor side -1 leaves the placing to the rotation. The result is ignored, so a text that
        // cannot be rendered does not stop the later ones.
        draw_text_onrgbarray(interleaved, x, y, t->text_background, t->text_color, t->border,
                             t->font_name.c_str(), t->size_factor, t->rotation, 0,
                             t->annotation_text->c_str(), width, height, buf1, buf2, buf3, -1,
                             0);
    }
}
