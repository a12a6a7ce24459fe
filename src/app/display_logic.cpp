// Display decisions that need no X server.
#include "app/display_logic.h"

#include <algorithm>
#include <cstring>

#include "app/numeric.h"

using gryvane::as_float;
using gryvane::float_to_int;

const unsigned long DRAW_MASK[8] = {0x01010101, 0x02020203, 0x04040405, 0x08080809,
                                    0x10101011, 0x20202021, 0x40404041, 0x80808081};
int MASK_NO = 0;

// Position of the highest set bit among the low 32, or -1 for an empty mask; 0xF800 gives 15.
int highbit(unsigned long mask) {
    int bit = -1;
    for (int i = 0; i < 32; ++i)
        if (mask & (1UL << i)) bit = i;
    return bit;
}

// Splits each index into three bits of red, three of green and two of blue, each stretched to
// 0-255. Index 37 has level 1 in all three and gives 36, 36, 85.
void SetCol332(uint16_t *red, uint16_t *green, uint16_t *blue) {
    for (int i = 0; i < 256; ++i) {
        int r = i / 32, g = (i / 4) % 8, b = i % 4;
        red[i] = uint16_t(r * 255.0 / 7.0 + 0.5);
        green[i] = uint16_t(g * 255.0 / 7.0 + 0.5);
        blue[i] = uint16_t(b * 85.0 + 0.5);
    }
}

// Finds the second derivatives of a natural cubic spline, zero at both ends. The x values must
// strictly increase, since their differences are divisors.
void SplineInit(const int *x, const int *y, int n, double *d2) {
    if (n < 1) return;
    std::vector<double> u(size_t(n), 0.0);
    d2[0] = 0.0;
    for (int i = 1; i < n - 1; ++i) {
        double sig = double(x[i] - x[i - 1]) / double(x[i + 1] - x[i - 1]);
        double p = sig * d2[i - 1] + 2.0;
        // During this forward sweep d2 holds elimination factors, not derivatives; the backward
        // loop at the end turns them into the final values.
        d2[i] = (sig - 1.0) / p;
        double slope = double(y[i + 1] - y[i]) / double(x[i + 1] - x[i]) -
                       double(y[i] - y[i - 1]) / double(x[i] - x[i - 1]);
        u[size_t(i)] = (6.0 * slope / double(x[i + 1] - x[i - 1]) - sig * u[size_t(i - 1)]) / p;
    }
    d2[n - 1] = 0.0;
    for (int k = n - 2; k >= 0; --k) d2[k] = d2[k] * d2[k + 1] + u[size_t(k)];
}

// Bisects for the interval around `at`; a position outside the knots uses the nearest end
// interval. Needs at least one knot, and an interval of zero width returns `at` itself.
double SplineEval(const int *x, const int *y, const double *d2, int n, double at) {
    int lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        int mid = (hi + lo) / 2;
        if (double(x[mid]) > at)
            hi = mid;
        else
            lo = mid;
    }
    double h = double(x[hi] - x[lo]);
    if (h == 0.0) return at;
    double a = (x[hi] - at) / h;
    double b = (at - x[lo]) / h;
    return a * y[lo] + b * y[hi] + ((a * a * a - a) * d2[lo] + (b * b * b - b) * d2[hi]) * (h * h) / 6.0;
}

// The weights add up to 32, so a grey keeps its value: 65535 in all three gives 65535.
int INTENS(unsigned red, unsigned green, unsigned blue) {
    red &= 0xFFFF;
    green &= 0xFFFF;
    blue &= 0xFFFF;
    return int((11 * red + 16 * green + 5 * blue) / 32);
}

namespace {

// Squared distance with blue counting three quarters. The result is capped below kRemovedPair, so
// a real distance can't be mistaken for a removed pair.
uint32_t color_distance(const uint16_t *r, const uint16_t *g, const uint16_t *b, int i, int j) {
    double dr = double(r[i]) - r[j], dg = double(g[i]) - g[j], db = double(b[i]) - b[j];
    double d = dr * dr + dg * dg + 0.75 * db * db;
    // Far below the removal mark for any 16-bit components.
    return std::min<uint32_t>(float_to_int<uint32_t>(d), gryvane::kRemovedPair - 1);
}

}  // namespace

// Picks the closest remaining pair, the earliest on a tie, then removes all pairs that contain its
// second colour, the chosen pair included. When no pair remains, the distance returned is
// kRemovedPair, which tells the caller to stop.
void GetAMin(int pairCount, uint32_t *distances, uint16_t *pairs, uint16_t *pairOut,
             uint32_t *distanceOut) {
    int best = -1;
    uint32_t bestDistance = gryvane::kRemovedPair;
    for (int k = 0; k < pairCount; ++k) {
        if (distances[k] < bestDistance) {
            bestDistance = distances[k];
            best = k;
            if (bestDistance == 0) break;
        }
    }
    *distanceOut = bestDistance;
    if (best < 0) {
        *pairOut = 0;
        return;
    }
    *pairOut = pairs[best];
    int second = pairs[best] & 0xFF;
    for (int k = 0; k < pairCount; ++k) {
        if (distances[k] == gryvane::kRemovedPair) continue;
        if ((pairs[k] >> 8) == second || (pairs[k] & 0xFF) == second) distances[k] = gryvane::kRemovedPair;
    }
}

// Maps the 256 table entries onto `count` cells. Equal colours share a cell first; if that isn't
// enough, near colours are merged in stages that allow ever larger groups and distances.
void ColorCheckUsersFreeze(int count, const int *cells, int *pixelMap, const uint16_t *red,
                           const uint16_t *green, const uint16_t *blue) {
    if (count >= 256) {
        for (int i = 0; i < 256; ++i) pixelMap[i] = cells[i];
        return;
    }
    if (count < 1) count = 1;  // cannot be satisfied; share one cell rather than loop

    // First pass: one cell per distinct colour.
    std::fill(pixelMap, pixelMap + 256, -1);
    int distinct = 0;
    for (int i = 0; i < 256 && distinct < 256; ++i) {
        if (pixelMap[i] != -1) continue;
        // Colours beyond the last cell share it for now; in that case the merging below rebuilds
        // the whole map.
        int cell = cells[distinct < count ? distinct : count - 1];
        pixelMap[i] = cell;
        for (int j = i + 1; j < 256; ++j)
            if (pixelMap[j] == -1 && red[j] == red[i] && green[j] == green[i] && blue[j] == blue[i])
                pixelMap[j] = cell;
        ++distinct;
    }
    if (distinct < count) return;

    // Room for every pair of 256 entries, which is 256 * 255 / 2 = 32640.
    std::vector<uint32_t> distances(32768);
    std::vector<uint16_t> pairs(32768);
    std::vector<uint16_t> memberCount(256);
    std::vector<uint16_t> members(256 * 256);
    int limit = 0;
    uint32_t threshold = 1000;
    for (;;) {
        // A new stage: larger groups, farther pairs, groups rebuilt from scratch.
        limit += 2;
        threshold += 1000;
        int pairCount = 0;
        for (;;) {
            pairCount = 0;
            for (int i = 0; i < 256; ++i)
                for (int j = i + 1; j < 256; ++j) {
                    uint32_t d = color_distance(red, green, blue, i, j);
                    if (d < threshold) {
                        distances[size_t(pairCount)] = d;
                        // Since i < j, the high byte holds the lower index. Groups are therefore
                        // headed by their lowest entry, which the final numbering relies on.
                        pairs[size_t(pairCount)] = uint16_t(i * 256 + j);
                        ++pairCount;
                    }
                }
            // Widens the threshold until at least 1000 pairs are in reach, or all of them are.
            if (pairCount >= 1000 || pairCount == 256 * 255 / 2) break;
            threshold += 1000;
        }
        std::fill(memberCount.begin(), memberCount.end(), 0);
        std::fill(pixelMap, pixelMap + 256, -1);
        int groups = 256;
        while (groups > count) {
            uint16_t pair;
            uint32_t d;
            GetAMin(pairCount, distances.data(), pairs.data(), &pair, &d);
            if (d == gryvane::kRemovedPair) break;
            int a = pair >> 8, b = pair & 0xFF;
            // The counts leave out the group heads, so a merged group has at most limit + 1
            // entries; equal colours are exempt. GetAMin has already removed the pairs of b, so
            // after a refusal b is not offered again in this stage.
            if (memberCount[size_t(a)] + memberCount[size_t(b)] >= limit && d != 0) continue;
            uint16_t *ma = &members[size_t(a) * 256];
            const uint16_t *mb = &members[size_t(b) * 256];
            // Entry b joins first, then its own members. Its count drops to zero so that they
            // aren't assigned twice.
            ma[memberCount[size_t(a)]++] = uint16_t(b);
            for (int k = 0; k < memberCount[size_t(b)]; ++k) ma[memberCount[size_t(a)]++] = mb[k];
            memberCount[size_t(b)] = 0;
            --groups;
        }
        if (groups <= count) break;
    }

    int index = 0;
    auto advance = [&] {
        // Stays on the last cell when the groups outnumber the cells, so the index never leaves
        // the list.
        if (++index >= count) index = count - 1;
    };
    for (int i = 0; i < 256; ++i) {
        if (memberCount[size_t(i)] > 0) {
            pixelMap[i] = cells[index];
            const uint16_t *m = &members[size_t(i) * 256];
            for (int k = 0; k < memberCount[size_t(i)]; ++k) pixelMap[m[k]] = cells[index];
            advance();
        }
        // A group head comes before its members, so an absorbed entry already has its cell here;
        // -1 marks an entry that stayed alone.
        if (pixelMap[i] == -1) {
            pixelMap[i] = cells[index];
            advance();
        }
    }
}

namespace gryvane {

unsigned long first_visual(const ScreenDesc &screen, int visualClass, int depth) {
    for (const DepthDesc &d : screen.depths)
        for (const VisualDesc &v : d.visuals)
            if (v.visualClass == visualClass && v.depth == depth) return v.id;
    return 0;
}

// Depth 1 looks for StaticGray, 24 for TrueColor and any other depth for PseudoColor; 0 means no
// visual.
unsigned long found_visual(const ScreenDesc &screen, int wantedDepth, int *depthFound) {
    bool seen1 = false, seen15 = false, seen16 = false;
    int found = 0;
    for (const DepthDesc &d : screen.depths) {
        if (d.visuals.empty()) continue;
        if (d.depth == 1) seen1 = true;
        if (d.depth == 15) seen15 = true;
        if (d.depth == 16) seen16 = true;
        if (d.depth == wantedDepth) {
            found = d.depth;
            break;
        }
    }
    *depthFound = found;
    if (wantedDepth == 1) return seen1 ? first_visual(screen, kStaticGray, 1) : 0;
    if (wantedDepth == 24) {
        // If depth 24 is absent the reported depth falls back to 15, then 16; with neither it is 0
        // and the search ends below.
        if (found == 0) *depthFound = seen15 ? 15 : (seen16 ? 16 : 0);
        if (*depthFound <= 8) return 0;
        for (int depth : {24, 16, 15, 8})
            if (unsigned long v = first_visual(screen, kTrueColor, depth)) return v;
        return 0;
    }
    return found ? first_visual(screen, kPseudoColor, found) : 0;
}

// Keeps the default visual wherever its class fits and searches the screen otherwise. The
// monochrome choice is tried only when both colour choices are 0.
VisualChoice choose_visuals(const ScreenDesc &screen, int onlyDefault) {
    VisualChoice choice;
    int defClass = 0, defDepth = 0;
    for (const DepthDesc &d : screen.depths)
        for (const VisualDesc &v : d.visuals)
            if (!choice.defaultFound && v.id == screen.defaultVisual) {
                defClass = v.visualClass;
                defDepth = v.depth;
                choice.defaultFound = true;
            }
    int depthFound = 0;
    if (choice.defaultFound && defClass == kPseudoColor && defDepth == 8) {
        choice.pseudo = screen.defaultVisual;
    } else {
        choice.pseudo = found_visual(screen, 8, &depthFound);
        if (depthFound != 8) choice.pseudo = found_visual(screen, 16, &depthFound);
    }
    if (onlyDefault && choice.pseudo != screen.defaultVisual) choice.pseudo = 0;

    if (choice.defaultFound && defClass == kTrueColor) {
        choice.trueColor = screen.defaultVisual;
        choice.trueColorDepth = defDepth;
    } else {
        choice.trueColor = found_visual(screen, 24, &depthFound);
        choice.trueColorDepth = depthFound;
    }
    // Only the visual is cleared while trueColorDepth keeps its value, so test trueColor to learn
    // whether there is one.
    if (onlyDefault && choice.trueColor != screen.defaultVisual) choice.trueColor = 0;

    if (!choice.pseudo && !choice.trueColor) choice.mono = found_visual(screen, 1, &depthFound);
    return choice;
}

void compute_gamma_table(uint8_t table[256]) {
    const int x[4] = {0, 32, 224, 255};
    const int y[4] = {0, 0, 255, 255};
    double d2[4];
    SplineInit(x, y, 4, d2);
    for (int i = 0; i < 256; ++i) {
        int v = float_to_int<int>(SplineEval(x, y, d2, 4, double(i)));
        // The spline dips below 0 before knot 32 and rises above 255 after knot 224, so the clamp
        // must come before the narrowing to a byte.
        table[i] = uint8_t(std::clamp(v, 0, 255));
    }
}

// Floyd-Steinberg dithering with two row buffers for the spreading error. Bits are only ever set,
// so the caller must pass a zeroed buffer.
void dither_to_bits(int width, int height, const uint8_t *intensity, uint8_t *bits,
                    int bytesPerLine, bool msbFirst, int blackBit, int whiteBit) {
    if (width <= 0 || height <= 0) return;
    std::vector<int32_t> cur(static_cast<size_t>(width)), next(static_cast<size_t>(width));
    // The first row is loaded into next because the loop begins by swapping the buffers.
    for (int x = 0; x < width; ++x) next[size_t(x)] = intensity[x];
    for (int y = 0; y < height; ++y) {
        cur.swap(next);
        bool last = y == height - 1;
        if (!last)
            for (int x = 0; x < width; ++x) next[size_t(x)] = intensity[size_t(y + 1) * size_t(width) + size_t(x)];
        uint8_t *row = bits + size_t(y) * size_t(bytesPerLine);
        for (int x = 0; x < width; ++x) {
            int32_t n = cur[size_t(x)];
            int32_t err;
            int bit;
            if (n <= 127) {
                bit = blackBit & 1;
                err = n;
            } else {
                bit = whiteBit & 1;
                err = n - 255;
            }
            if (bit) row[x / 8] |= uint8_t(msbFirst ? 0x80 >> (x % 8) : 1 << (x % 8));
            // The error goes 7/16 right, 5/16 below, 3/16 below left and 1/16 below right. An
            // intensity of 100 turns black and passes on 43, 31, 18 and 6.
            if (x + 1 < width) cur[size_t(x + 1)] += 7 * err / 16;
            if (!last) {
                next[size_t(x)] += 5 * err / 16;
                if (x > 0) next[size_t(x - 1)] += 3 * err / 16;
                if (x + 1 < width) next[size_t(x + 1)] += err / 16;
            }
        }
    }
}

// Selects bytes by their position in memory, so the result depends on the host's byte order.
// Returns the number of bytes written, 0 for an unsupported size.
int pack_pixel_word(uint8_t *out, uint32_t word, int bitsPerPixel, int weHaveToShift, int swapBytes) {
    uint8_t m[4];
    std::memcpy(m, &word, 4);
    auto put = [&](std::initializer_list<int> order) {
        int k = 0;
        for (int i : order) out[k++] = m[i];
        return k;
    };
    switch (bitsPerPixel) {
    case 8:
        return put({weHaveToShift ? 0 : 3});
    case 15:
    case 16:
        if (!weHaveToShift) return swapBytes ? put({3, 2}) : put({2, 3});
        return swapBytes ? put({1, 0}) : put({0, 1});
    case 24:
        if (!weHaveToShift) return swapBytes ? put({3, 2, 1}) : put({1, 2, 3});
        return swapBytes ? put({2, 1, 0}) : put({0, 1, 2});
    case 32:
        return swapBytes ? put({3, 2, 1, 0}) : put({0, 1, 2, 3});
    default:
        return 0;
    }
}

// Aligns the top bit of an 8-bit value with the top bit of the mask. For 255, mask 0xF800 shifts
// left by 8 and gives 0xF800, while 0x1F shifts right by 3 and gives 31.
unsigned long channel_bits(int value, unsigned long mask) {
    int shift = 7 - highbit(mask);
    unsigned long v = (unsigned long)(value & 0xFF);
    v = shift >= 0 ? v >> shift : v << -shift;
    return v & mask;
}

// Gives 1 exactly when the image and the host differ in byte order.
int swap_for_byte_order(int byteOrder, int hostLsbFirst) {
    int swap = byteOrder == 0 ? 1 : 0;  // 0 is LSBFirst
    return hostLsbFirst ? 1 - swap : swap;
}

// Spreads the entries evenly over the cells: with 96 cells, entries 0 to 2 use the first and entry
// 255 the last. A count of at least 1 keeps the index below count.
void spread_pixel_map(int count, const int *cellList, int *pixelMap) {
    for (int i = 0; i < 256; ++i) pixelMap[i] = cellList[(count * i) / 256];
}

// Takes the lowest cells used neither by graphic colours nor by the listed screen colours. The
// list needs room for 96, and the result may be smaller.
int choose_freeze_cells(const unsigned long graphicCells[16], const int *screenColors,
                        int screenColorCount, int *cellList) {
    bool taken[256] = {};
    for (int c = 0; c < 16; ++c)
        if (graphicCells[c] < 256) taken[graphicCells[c]] = true;
    for (int k = 0; k < screenColorCount; ++k)
        if (screenColors[k] >= 0 && screenColors[k] < 256) taken[screenColors[k]] = true;
    int chosen = 0;
    for (int v = 0; v < 256 && chosen < 96; ++v)
        if (!taken[v]) cellList[chosen++] = v;
    return chosen;
}

int dominant_screen_colors(const uint8_t *bytes, int width, int height, int bytesPerLine,
                           const unsigned long graphicCells[16], int *colors, int *percents) {
    if (width <= 0 || height <= 0) return 0;
    long counts[256] = {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ++counts[bytes[size_t(y) * size_t(bytesPerLine) + size_t(x)]];
    int n = 0;
    for (int v = 0; v < 256; ++v) {
        for (int c = 0; c < 16; ++c)
            if (graphicCells[c] == (unsigned long)v) counts[v] = 0;
        // Graphic colours are zeroed in the counts, yet their pixels still belong to the total, so
        // the shares refer to the whole image.
        double share = double(counts[v]) * 100.0 / (double(width) * double(height));
        if (share > 1.0 && n < 32) {
            colors[n] = v;
            percents[n] = int(share);
            ++n;
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (percents[j] > percents[i]) {
                std::swap(percents[i], percents[j]);
                std::swap(colors[i], colors[j]);
            }
    return n;
}

int drawing_to_image(int kind, int x, int origin, float scale) {
    if (kind == 0 || kind == 1) {
        float v = as_float(float(origin) + float(x) * scale);
        int i = float_to_int<int>(as_float(v + 0.4f));
        int back = float_to_int<int>(as_float(as_float(float(i - origin) / scale) + 0.4f));
        // Steps back when rounding reached an image pixel that starts further right. With origin 0
        // and scale 0.25, x = 3 first gives 1, whose start is 4, so the result is 0.
        if (x < back) --i;
        return i;
    }
    if (kind == 3) return float_to_int<int>(as_float(as_float(float(x) * scale) + 0.4f));
    return x;
}

// Must round exactly as `back` does in drawing_to_image, or the two directions disagree. Kind 3
// ignores the origin, and other kinds pass through unchanged.
int image_to_drawing(int kind, int i, int origin, float scale) {
    if (kind == 0 || kind == 1) return float_to_int<int>(as_float(as_float(float(i - origin) / scale) + 0.4f));
    if (kind == 3) return float_to_int<int>(as_float(as_float(float(i) / scale) + 0.4f));
    return i;
}

// Advances before reading, so the first call returns entry 1 and entry 0 comes with the eighth.
unsigned long next_draw_mask() {
    MASK_NO = (MASK_NO + 1) % 8;
    return DRAW_MASK[MASK_NO];
}

}  // namespace gryvane
