// One line of text rendered with a TrueType font into a raster of colour codes: cropped,
// framed, rotated and stippled; and the measurement of a text.
#include "overlay/ttf_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "app/app.h"
#include "app/numeric.h"
#include "overlay/overlay.h"
#include "overlay/tt_compat.h"
#include "plot/plot.h"

// Turns a text into a raster with one byte per pixel: string_convert finds the font, opens the
// engine, measures the glyphs, draws them into a one-bit map, expands the bits to colour bytes,
// trims and frames them, then rotates and stipples. string_bounding_box follows the same path only
// as far as measuring. The steps share file-level state (engine, face, instance, glyph, raster),
// so one text has to be finished before the next begins. Once init_Glyph succeeds, each way out
// has to go through close_engine.
char FONTNAME[512] = "";
int GLYPH = 0;

namespace {

// Engine state, rebuilt for every call.
TT_Engine engine;
TT_Face face;
TT_Instance instance;
TT_Glyph glyph;
TT_CharMap charMap;
TT_Glyph_Metrics metrics;
TT_Error error = 0;
int failedGlyphs = 0;
int hinting = 1;
TT_Raster_Map raster = {0, 0, 0, TT_Flow_Up, nullptr, 0};

// Largest render or rotated raster accepted, in pixels.
constexpr size_t kMaxPixels = size_t(64) << 20;

// The face goes first because closing the library destroys its faces too; nulling both handles
// makes a second call do nothing.
void close_engine() {
    TT_Close_Face(face);
    TT_Done_FreeType(engine);
    face = TT_Face{nullptr};
    engine = TT_Engine{nullptr};
}

bool font_opens(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Bounded copy into FONTNAME; a path that does not fit is not taken.
bool keep_fontname(const std::string &path) {
    if (path.size() >= sizeof FONTNAME) {
        FONTNAME[0] = '\0';
        return false;
    }
    std::memcpy(FONTNAME, path.c_str(), path.size() + 1);
    return true;
}

// A text without its font is left out; the user hears of each missing font once per run.
void report_missing_font(const char *file, const std::string &where) {
    static std::set<std::string> reported;
    if (!reported.insert(file).second) return;
    std::printf("Unable to find font file! (%s%s)\n", file, where.c_str());
    std::fflush(stdout);
}

}  // namespace

// Stores in FONTNAME the first place where the font opens: Fonts under the maps directory, Fonts
// beside it, then the maps directory itself. Without MAPDIRECT the old FONTNAME stays. If none
// opens, the last candidate is kept and the failure surfaces in init_Glyph.
void set_fontname(const char *file) {
    if (!MAPDIRECT) {
        if (!font_opens(FONTNAME))
            report_missing_font(file, ": no maps directory, set GRYVANEMAPS");
        return;
    }
    const std::string maps = MAPDIRECT;
    std::string trimmed = maps;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : trimmed.substr(0, slash);
    const std::string candidates[3] = {maps + "/Fonts/" + file, parent + "/Fonts/" + file,
                                       maps + "/" + file};
    for (const std::string &c : candidates)
        if (c.size() < sizeof FONTNAME && font_opens(c)) {
            keep_fontname(c);
            return;
        }
    report_missing_font(file, " not in " + trimmed + "/Fonts, " + parent + "/Fonts, " + trimmed);
    keep_fontname(candidates[2]);
}

// Returns 1 with library and face open, or 0 with both closed. Points go on as 26.6 fixed point:
// 12 becomes 768, which at the 64 dpi both callers use is about 10.7 pixels.
int init_Glyph(const char *path, int resolution, int pointSize) {
    if ((error = TT_Init_FreeType(&engine)) != 0) {
        std::printf("convert_string error: %d\n", error);
        std::fflush(stdout);
        return 0;
    }
    if ((error = TT_Open_Face(engine, path, &face)) != 0 ||
        (error = TT_New_Glyph(face, &glyph)) != 0 ||
        (error = TT_New_Instance(face, &instance)) != 0 ||
        (error = TT_Set_Instance_Resolutions(&instance, resolution, resolution)) != 0 ||
        (error = TT_Set_Instance_CharSize(instance, TT_F26Dot6(pointSize) * 64)) != 0) {
        close_engine();
        return 0;
    }
    return 1;
}

// Works on bytes: values below 128 go through the face's first char map, higher ones are taken
// directly as glyph indexes. A null or empty text returns 0 with count set to 0 and glyphs
// untouched.
int convert_chain_to_glyph(const char *text, int *count, std::vector<uint16_t> &glyphs) {
    const size_t n = text ? std::strlen(text) : 0;
    *count = int(n);
    if (n == 0) return 0;
    TT_Get_CharMap(face, 0, &charMap);
    glyphs.resize(n);
    for (size_t i = 0; i < n; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        glyphs[i] = c < 128 ? TT_Char_Index(charMap, c) : uint16_t(c);
    }
    return 1;
}

int LoadTrueTypeChar(uint16_t index, int hinted) {
    error = TT_Load_Glyph(instance, glyph, index, hinted ? 3 : 1);
    return error;
}

// Measures the line in pixels by moving a pen along the baseline in 26.6 units. The box starts at
// the origin and only grows, so the minima are at most 0 and the maxima at least 0.
void Glyph_minmax_box(int count, const std::vector<uint16_t> &glyphs, int *xmin, int *ymin,
                      int *xmax, int *ymax) {
    hinting = 1;
    TT_Pos pen = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < count; i++) {
        if (LoadTrueTypeChar(glyphs[size_t(i)], hinting)) {
            failedGlyphs++;
            // A glyph that fails to load does not advance the pen; Render_All skips it too, so
            // both passes stay in step.
            continue;
        }
        TT_Get_Glyph_Metrics(glyph, &metrics);
        x0 = std::min(x0, pen + metrics.bbox.xMin);
        x1 = std::max(x1, pen + metrics.bbox.xMax);
        y0 = std::min(y0, metrics.bbox.yMin);
        y1 = std::max(y1, metrics.bbox.yMax);
        // Whole pixels only, matching the division by 64 in Render_All: an advance of 700 moves
        // the pen by 640, or 10 pixels.
        pen += metrics.advance & ~TT_Pos(63);
    }
    // Floor for the minimum, ceiling for the maximum.
    *xmin = int(x0 >> 6), *ymin = int(y0 >> 6);
    *xmax = int((x1 + 63) >> 6), *ymax = int((y1 + 63) >> 6);
}

// Replaces the one-bit map with a zeroed one. The old map is freed before any check, so a return
// of -1 leaves no map at all.
int Init_Display(int, int rows, int width) {
    std::free(raster.bitmap);
    raster = TT_Raster_Map{0, 0, 0, TT_Flow_Up, nullptr, 0};
    if (rows <= 0 || width <= 0) return -1;
    // Rows fill whole bytes, so bit numbers run on from row to row without gaps: width 45 becomes
    // 48, or 6 bytes.
    const int padded = (width + 7) / 8 * 8;
    if (size_t(padded) * size_t(rows) > kMaxPixels) return -1;
    raster.rows = rows;
    raster.width = padded;
    raster.cols = padded / 8;
    raster.size = long(raster.cols) * rows;
    raster.bitmap = std::calloc(size_t(raster.size), 1);
    return raster.bitmap ? 0 : -1;
}

void Clear_Display() {
    if (raster.bitmap) std::memset(raster.bitmap, 0, size_t(raster.size));
}

// Measures the line again, then draws each glyph from a pen that starts half the spare width in.
int Render_All(int count, const std::vector<uint16_t> &glyphs) {
    int xmin, ymin, xmax, ymax;
    Glyph_minmax_box(count, glyphs, &xmin, &ymin, &xmax, &ymax);
    int penX = (raster.width - (xmax - xmin)) / 2;
    // Baseline height above the bottom: with ymin -4 and ymax 10 the map has 28 rows, the pen sits
    // at 12 and the ink covers 8 to 22.
    const int penY = (raster.rows + ymin) / 2;
    for (int i = 0; i < count; i++) {
        if (LoadTrueTypeChar(glyphs[size_t(i)], hinting)) continue;
        TT_Get_Glyph_Metrics(glyph, &metrics);
        TT_Get_Glyph_Bitmap(glyph, &raster, TT_F26Dot6(penX) * 64, TT_F26Dot6(penY) * 64);
        penX += int(metrics.advance / 64);
    }
    return 0;
}

void string_bounding_box(const char *text, const char *font, int pointSize, int *width,
                         int *height) {
    *width = *height = 0;
    set_fontname(font);
    if (!init_Glyph(FONTNAME, 64, pointSize)) return;
    int count = 0;
    std::vector<uint16_t> glyphs;
    if (convert_chain_to_glyph(text, &count, glyphs)) {
        int xmin, ymin, xmax, ymax;
        Glyph_minmax_box(count, glyphs, &xmin, &ymin, &xmax, &ymax);
        *width = xmax - xmin + 1;
        *height = ymax - ymin + 1;
    }
    close_engine();
}

// Crops to the foreground pixels plus a margin and paints a frame when border is above 0. On
// success the old buffer is freed and replaced. If the ink does not span at least two rows and two
// columns, nothing changes.
void string_cut_and_border(unsigned char **image, int border, int *width, int *height,
                           int foreground) {
    if (!image || !*image) return;
    const int W = *width, H = *height;
    const unsigned char F = static_cast<unsigned char>(foreground);
    const unsigned char *p = *image;
    auto rowHas = [&](int y) {
        for (int x = 0; x < W; x++)
            if (p[size_t(y) * W + x] == F) return true;
        return false;
    };
    auto columnHas = [&](int x) {
        for (int y = 0; y < H; y++)
            if (p[size_t(y) * W + x] == F) return true;
        return false;
    };
    // First index from `from` toward `to` (inclusive) where `has` holds, else `none`.
    auto find = [](int from, int to, int none, auto has) {
        const int step = from <= to ? 1 : -1;
        for (int i = from; step > 0 ? i <= to : i >= to; i += step)
            if (has(i)) return i;
        return none;
    };
    const int top = find(0, H - 1, H, rowHas), bottom = find(H - 1, 1, 0, rowHas);
    const int left = find(0, W - 1, W, columnHas), right = find(W - 1, 1, 0, columnHas);
    if (!(left < right && top < bottom)) return;
    int c0, c1, r0, r1;
    unsigned char *framed = *image;
    if (border <= 0) {
        // c1 and r1 are exclusive: ink in columns 10 to 40 keeps 8 to 41, two blank columns before
        // and one after.
        c0 = std::max(left - 2, 0), c1 = std::min(right + 2, W);
        r0 = std::max(top - 2, 0), r1 = std::min(bottom + 2, H);
    } else {
        const int n = border;
        // With border 2, width 60 and ink in columns 10 to 40, l is 6 and r is 42: the frame takes
        // 6-7 and 42-43, and columns 6 to 43 are kept.
        const int l = std::max(left - n - 2, 0);
        const int r = std::max(right + 2 + n > W ? W - n : right + 2, l);
        const int t = std::max(top - n - 2, 0);
        const int b = std::max(bottom + 2 + n > H ? H - n : bottom + 2, t);
        auto paint = [&](int x, int y) {
            if (x >= 0 && x < W && y >= 0 && y < H) framed[size_t(y) * W + x] = F;
        };
        for (int y = t; y <= b + n - 1 && y < H; y++)
            for (int k = 0; k < n && k < W; k++) paint(l + k, y), paint(r + k, y);
        for (int k = 0; k < n && k < H; k++)
            for (int x = l; x <= r - 1; x++) paint(x, t + k), paint(x, b + k);
        c0 = l, c1 = std::min(r + n, W), r0 = t, r1 = std::min(b + n, H);
    }
    const int w = c1 - c0, h = r1 - r0;
    auto *out = static_cast<unsigned char *>(std::malloc(size_t(std::max(w, 1)) * size_t(std::max(h, 1))));
    if (!out) return;
    for (int y = 0; y < h; y++) std::memcpy(out + size_t(y) * w, p + size_t(y + r0) * W + c0, size_t(w));
    std::free(*image);
    *image = out;
    *width = w, *height = h;
}

void rotate(float *x, float *y, float cosine, float sine) {
    const float nx = *x * cosine - *y * sine;
    const float ny = *x * sine + *y * cosine;
    *x = nx, *y = ny;
}

void min_max(float *minimum, float *maximum, float a, float b, float c, float d) {
    *minimum = std::min(std::min(a, b), std::min(c, d));
    *maximum = std::max(std::max(a, b), std::max(c, d));
}

// Sends each source pixel to its rotated place, which leaves holes for lissage to fill. Angle 0
// returns at once, without smoothing. On a return of 0 the caller still owns the old raster;
// otherwise it has been freed and replaced.
int glyph_rotate(unsigned char **image, int border, int *width, int *height, double angle,
                 int background, int foreground) {
    const float a = float(angle);
    if (a == 0) return 1;
    const double r = double(a) * M_PI / 180;
    const float c = float(std::cos(r)), s = float(std::sin(r));
    const int w = *width, h = *height;
    float cx[4] = {float(w), float(w), 0, 0}, cy[4] = {0, float(-h), float(-h), 0};
    for (int k = 0; k < 4; k++) rotate(&cx[k], &cy[k], c, s);
    float xmin, xmax, ymin, ymax;
    min_max(&xmin, &xmax, cx[0], cx[1], cx[2], cx[3]);
    min_max(&ymin, &ymax, cy[0], cy[1], cy[2], cy[3]);
    const int W = gryvane::float_to_int<int>(xmax - xmin);
    const int H = gryvane::float_to_int<int>(ymax - ymin);
    const size_t n = size_t(std::max(W, 0)) * size_t(std::max(H, 0));
    if (n > kMaxPixels) return 0;
    auto *out = static_cast<unsigned char *>(std::malloc(std::max<size_t>(n, 1)));
    if (!out) return 0;
    std::memset(out, 255, n);
    const unsigned char F = static_cast<unsigned char>(foreground);
    const unsigned char *src = *image;
    for (int i = 0; i < h; i++)
        for (int j = 0; j < w; j++) {
            const float X = float(i) * c - float(j) * s;
            const float Y = float(i) * s + float(j) * c;
            const float row = std::floor(X + 1 + ymax), col = std::floor(Y - xmax);
            const long ri = gryvane::float_to_int<long>(row + 0.4f);
            // For W 10, row 4 and column -3 give index 37, which is row 3, column 7.
            const long ci = gryvane::float_to_int<long>(col + 0.4f);
            // The column is zero or negative: the index reaches back into the row before.
            const long index = ri * W + ci;
            // Several source pixels can land on one place; foreground stays once written, so thin
            // strokes are not erased by background.
            if (index >= 0 && size_t(index) < n && out[index] != F) out[index] = src[size_t(i) * w + j];
        }
    if (W > 0 && H > 0) lissage(out, border, W, H, background, foreground);
    std::free(*image);
    *image = out;
    *width = std::max(W, 0), *height = std::max(H, 0);
    return 1;
}

// Fills the 255 holes left by glyph_rotate, in place, so a filled pixel counts as a neighbour for
// later ones. The loops start one pixel inside the border, which keeps the neighbour reads within
// the image.
void lissage(unsigned char *image, int border, int width, int height, int background,
             int foreground) {
    const unsigned char B = static_cast<unsigned char>(background);
    const unsigned char F = static_cast<unsigned char>(foreground);
    auto at = [&](int x, int y) -> unsigned char & { return image[size_t(y) * width + x]; };
    const int n = std::max(border, 0);
    for (int y = n + 1; y <= height - n - 2; y++)
        for (int x = n + 1; x <= width - n - 2; x++) {
            unsigned char &p = at(x, y);
            if (p != 255) continue;
            const unsigned char l = at(x - 1, y), r = at(x + 1, y), u = at(x, y - 1), d = at(x, y + 1);
            if ((l == B && r == B) || (u == B && d == B)) p = B;
            // Tested second, so foreground wins when one direction has background on both sides
            // and the other foreground.
            if ((l == F && r == F) || (u == F && d == F)) p = F;
        }
    for (int y = n + 1; y <= height - n - 2; y++)
        for (int x = n + 1; x <= width - n - 2; x++)
            if (at(x, y) == 255 && at(x - 1, y) != 255 && at(x + 1, y) != 255) at(x, y) = F;
    // What is still unfilled, such as the corners outside the turned text, takes 5, the value
    // stippling also writes.
    for (size_t i = 0; i < size_t(width) * height; i++)
        if (image[i] == 255) image[i] = 5;
}

// Returns 1 with a malloc'd raster for the caller to free, or 0 with image null and width and
// height untouched. An empty text, a font that does not open and glyphs without any extent all
// give 0.
int string_convert(const char *text, const char *font, int pointSize, double angle, int border,
                   unsigned char **image, int *width, int *height, int background,
                   int foreground, int stipple) {
    *image = nullptr;
    error = 0;
    set_fontname(font);
    if (!init_Glyph(FONTNAME, 64, pointSize)) return 0;
    int count = 0;
    std::vector<uint16_t> glyphs;
    if (!convert_chain_to_glyph(text, &count, glyphs)) {
        close_engine();
        return 0;
    }
    int xmin, ymin, xmax, ymax;
    Glyph_minmax_box(count, glyphs, &xmin, &ymin, &xmax, &ymax);
    if (Init_Display(GLYPH, 2 * (ymax - ymin), 2 * (xmax - xmin)) != 0) {
        close_engine();
        return 0;
    }
    Render_All(count, glyphs);
    const int rows = raster.rows, columns = raster.width;
    auto *out = static_cast<unsigned char *>(std::malloc(size_t(rows) * size_t(columns)));
    if (!out) {
        close_engine();
        return 0;
    }
    std::memset(out, background, size_t(rows) * size_t(columns));
    const auto *bits = static_cast<const unsigned char *>(raster.bitmap);
    // The map's first row is the bottom one, so rows are flipped to put the top of the text first.
    // The running bit number works because columns is a multiple of 8.
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < columns; j++)
            if (bitread(long(i) * columns + j, bits))
                out[size_t(rows - 1 - i) * columns + j] = static_cast<unsigned char>(foreground);
    close_engine();
    int w = columns, h = rows;
    string_cut_and_border(&out, border, &w, &h, foreground);
    if (!glyph_rotate(&out, border, &w, &h, angle, background, foreground)) {
        std::free(out);
        return 0;
    }
    if (stipple)
        for (size_t i = 0; i < size_t(w) * h; i++)
            if (out[i] == static_cast<unsigned char>(background) && RAND() < 0.5f) out[i] = 5;
    *image = out;
    *width = w, *height = h;
    return 1;
}
