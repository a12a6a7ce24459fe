// Automatic colour stretch: the composite's histograms against coded reference
// histograms, each carrying its natural-log stretch bounds; and the colour-histogram dump.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/numeric.h"
#include "modis/modis.h"
#include "modis/rgb.h"

namespace {

// Picks stretch bounds for a composite by comparing its channel histograms with a table of coded
// reference histograms. COMPUTE_FINAL_BANDS_ALG1 decodes each entry with extract, drops unsuitable
// ones with CHECK_MAX and scores the rest on the running sums of COMP_SOM; the lowest score
// supplies the bounds. All decoding reads the shared g_table, whose byte order
// swap_color_extract_str has to settle first. COMPUTE_COLOR_HISTOGRAMS works apart from this,
// gathering one channel per call and writing a dump once three are present.
constexpr int kBins = 2048;
constexpr int kEntries = 227;  // entries the selection compares, whatever the table holds

uint32_t *g_table = COLOR_COREL;
uint32_t g_words = COLOR_COREL_WORDS;
// Set once the byte order of the current table has been looked at; a second swap would undo the
// first.
bool g_checked = false;

uint32_t word(uint32_t i) { return i < g_words ? g_table[i] : 0; }

// Word position of entry i, or 0 when the table does not hold it.
uint32_t entry_start(uint32_t i) {
    // Word 0 holds the entry count n, words 1 to n the entry offsets, counted from word n + 1.
    // With n = 227 and offset 100, the entry starts at word 328. Position 0 is the count itself,
    // so it can stand for a missing entry.
    const uint32_t n = word(0);
    if (i >= n || n + 1 >= g_words) return 0;
    const uint64_t s = (uint64_t)n + 1 + word(i + 1);
    return s + 6 < g_words ? (uint32_t)s : 0;
}

// Position of the coded histogram of channel c (0 red) in the entry at `start`, or 0.
uint32_t stream_start(uint32_t start, int c) {
    // Six words of bounds come first, then three streams, each a length word L and L + 1 data
    // words; hence the step of L + 2.
    uint64_t p = (uint64_t)start + 6;
    for (int k = 0; k < c; k++) {
        if (p >= g_words) return 0;
        p += (uint64_t)word((uint32_t)p) + 2;
    }
    return p < g_words ? (uint32_t)p : 0;
}

// Codes begin before byte `length`; none reads beyond `size` bytes.
void decode(int count, long length, long size, const uint8_t *bytes, uint16_t *values) {
    // Bins that no code reaches, after a short or broken stream, stay 0.
    std::memset(values, 0, sizeof(uint16_t) * (size_t)std::max(count, 0));
    long pos = 0;
    int k = 0;
    auto value = [&](long at, uint16_t *v, long *next) {
        if (at >= size) return false;
        // A byte below 254 is the value itself; 254 announces two bytes, high one first, so 254,
        // 1, 44 is 300. 255 opens a run and is refused as a value.
        if (bytes[at] < 254) {
            *v = bytes[at];
            *next = at + 1;
            return true;
        }
        if (bytes[at] == 255 || at + 2 >= size) return false;
        *v = (uint16_t)(bytes[at + 1] << 8 | bytes[at + 2]);
        *next = at + 3;
        return true;
    };
    while (k < count && pos < length) {
        uint16_t v = 0;
        long next = 0;
        // A run is 255, a repeat count and one value: 255, 5, 0 writes five zeros. The test on k
        // cuts a run that would pass the last bin.
        if (bytes[pos] == 255) {
            if (pos + 1 >= size || !value(pos + 2, &v, &next)) break;
            for (int n = bytes[pos + 1]; n > 0 && k < count; n--) values[k++] = v;
        } else {
            if (!value(pos, &v, &next)) break;
            values[k++] = v;
        }
        pos = next;
    }
}

// Decodes entry i into the three arrays and bounds; false when the table lacks it.
bool extract(int i, uint16_t *r, uint16_t *g, uint16_t *b, int *rb, int *gb, int *bb) {
    const uint32_t start = i < 0 ? 0 : entry_start((uint32_t)i);
    if (!start) return false;
    int *bounds[3] = {rb, gb, bb};
    uint16_t *out[3] = {r, g, b};
    for (int c = 0; c < 3; c++) {
        bounds[c][0] = (int32_t)word(start + 2 * c);
        bounds[c][1] = (int32_t)word(start + 2 * c + 1);
        const uint32_t p = stream_start(start, c);
        const uint32_t L = p ? word(p) : 0;
        // A stream that would pass the end of the table leaves its channel all zero, but the
        // bounds are kept and the entry still counts as found.
        if (!p || (uint64_t)p + 1 + L + 1 > g_words) {
            std::memset(out[c], 0, sizeof(uint16_t) * kBins);
            continue;
        }
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(g_table + p + 1);
        decode(kBins, 4L * L + 1, 4L * (L + 1), bytes, out[c]);
    }
    return true;
}

uint32_t reverse(uint32_t w) {
    return (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24);
}

}  // namespace

// Null brings back COLOR_COREL and ignores count. The table is not copied and may be byte-swapped
// in place, so the caller's words must stay alive and writable.
void gryvane::set_color_corel(uint32_t *words, uint32_t count) {
    g_table = words ? words : COLOR_COREL;
    g_words = words ? count : COLOR_COREL_WORDS;
    g_checked = false;
}

void color_decode(int count, int length, const uint8_t *bytes, uint16_t *values) {
    // A code that begins at the last byte may run on for up to three more.
    decode(count, length, (long)length + 3, bytes, values);
}

// Turns the stream words round once, when the table arrived in the other byte order. Count,
// offsets, bounds and lengths are used as whole words and are left alone.
void swap_color_extract_str() {
    if (g_checked) return;
    g_checked = true;
    const uint32_t first = entry_start(0);
    const uint32_t p = first ? stream_start(first, 0) : 0;
    if (!p || p + 1 >= g_words) return;
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(g_table + p + 1);
    // A stream that opens with a run of zeros, 255, n, 0, x, has n here when it is in reading
    // order; turned round it reads x, 0, n, 255, with 0 here.
    if (bytes[1] != 0) return;
    const uint32_t n = word(0);
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t start = entry_start(i);
        if (!start) continue;
        for (int c = 0; c < 3; c++) {
            const uint32_t q = stream_start(start, c);
            if (!q) break;
            // Starts after the length word, which stream_start still needs to find the next
            // channel.
            const uint64_t end = std::min<uint64_t>((uint64_t)q + 2 + word(q), g_words);
            for (uint64_t w = q + 1; w < end; w++) g_table[w] = reverse(g_table[w]);
        }
    }
}

// Each histogram array needs 2048 elements and each bounds array 2. A missing entry leaves them
// all untouched.
void color_extract_str(int i, uint16_t *red, uint16_t *green, uint16_t *blue, int *redBounds,
                       int *greenBounds, int *blueBounds) {
    swap_color_extract_str();
    extract(i, red, green, blue, redBounds, greenBounds, blueBounds);
}

// Sums wrap at 65536: 65000 plus 1000 is kept as 464.
void COMP_SOM(int count, const uint16_t *a, const uint16_t *b, const uint16_t *c,
              uint16_t *aSum, uint16_t *bSum, uint16_t *cSum) {
    uint16_t sa = 0, sb = 0, sc = 0;
    for (int i = 0; i < count; i++) {
        sa = (uint16_t)(sa + a[i]);
        sb = (uint16_t)(sb + b[i]);
        sc = (uint16_t)(sc + c[i]);
        aSum[i] = sa, bSum[i] = sb, cSum[i] = sc;
    }
}

// Returns 1 when no reference bin exceeds its channel's limit. A limit of -1 is first replaced by
// four times the image's highest bin, 200 for a peak of 50; the caller keeps the result, so the
// image is scanned once for all entries.
int CHECK_MAX(int count, const uint16_t *imageRed, const uint16_t *imageGreen,
              const uint16_t *imageBlue, const uint16_t *refRed, const uint16_t *refGreen,
              const uint16_t *refBlue, int *maxRed, int *maxGreen, int *maxBlue) {
    const uint16_t *image[3] = {imageRed, imageGreen, imageBlue};
    const uint16_t *ref[3] = {refRed, refGreen, refBlue};
    int *limit[3] = {maxRed, maxGreen, maxBlue};
    for (int c = 0; c < 3; c++)
        if (*limit[c] == -1) {
            int top = 0;
            for (int i = 0; i < count; i++) top = std::max<int>(top, image[c][i]);
            *limit[c] = 4 * top;
        }
    for (int c = 0; c < 3; c++)
        for (int i = 0; i < count; i++)
            if (ref[c][i] > *limit[c]) return 0;
    return 1;
}

double compute_std_cor(const uint16_t *a, const uint16_t *b, int count) {
    if (count <= 0) return 0;
    double sum = 0;
    for (int i = 0; i < count; i++) {
        const float d = float(a[i]) - float(b[i]);
        sum += double(d) * d;
    }
    return std::sqrt(sum / count);
}

void COMPUTE_FINAL_BANDS_ALG1(uint8_t **, uint8_t **, uint8_t **, int bounds[2]) {
    // These bounds remain when no entry can be decoded and passes CHECK_MAX.
    bounds[0] = 500, bounds[1] = 900;
    const AutoColorStretch &a = AUTOCOLORSTR;
    static const uint16_t kZero[kBins] = {};
    const uint16_t *img[3];
    for (int c = 0; c < 3; c++) img[c] = a.histograms[c] ? a.histograms[c] : kZero;
    swap_color_extract_str();
    // Nine histograms in one block: the image sums, the decoded reference and the reference sums,
    // three channels each.
    std::vector<uint16_t> work(9 * kBins);
    uint16_t *is[3], *ref[3], *rs[3];
    for (int c = 0; c < 3; c++) {
        is[c] = &work[(size_t)c * kBins];
        ref[c] = &work[(size_t)(3 + c) * kBins];
        rs[c] = &work[(size_t)(6 + c) * kBins];
    }
    COMP_SOM(kBins, img[0], img[1], img[2], is[0], is[1], is[2]);
    int maxima[3] = {-1, -1, -1};
    bool found = false;
    float best = 0;
    for (int i = 0; i < kEntries; i++) {
        int rb[2], gb[2], bb[2];
        if (!extract(i, ref[0], ref[1], ref[2], rb, gb, bb)) continue;
        if (!CHECK_MAX(kBins, img[0], img[1], img[2], ref[0], ref[1], ref[2], &maxima[0],
                       &maxima[1], &maxima[2]))
            continue;
        COMP_SOM(kBins, ref[0], ref[1], ref[2], rs[0], rs[1], rs[2]);
        double score = 0;
        for (int c = 0; c < 3; c++) {
            const double s = compute_std_cor(is[c], rs[c], kBins);
            // Squaring undoes the root, so the score is the sum of the three mean squared
            // differences.
            score += s * s;
        }
        if (!found || score < double(best)) {
            found = true;
            best = float(score);
            bounds[0] = rb[0], bounds[1] = rb[1];
        }
    }
}

// Expects one call per channel, 1 to 3; a repeated channel replaces its earlier histogram. The
// call that completes the set writes the dump and frees all three, even if the file cannot be
// written.
void COMPUTE_COLOR_HISTOGRAMS(int channel, const int16_t *plane, long count) {
    if (channel < 1 || channel > 3 || !plane) return;
    AutoColorStretch &a = AUTOCOLORSTR;
    const int k = channel - 1;
    int32_t *table = static_cast<int32_t *>(std::calloc(kBins, sizeof(int32_t)));
    if (!table) return;
    int total = 0;
    for (long i = 0; i < count; i++) {
        const int v = plane[i];
        // Bins are 10 wide: 1 to 9 fall in bin 0 and 20479 in bin 2047. Zero, negative and larger
        // values are not counted.
        if (v <= 0 || v / 10 > kBins - 1) continue;
        table[v / 10]++;
        total++;
    }
    std::free(a.dumpHistogram[k]);
    a.dumpHistogram[k] = table;
    a.dumpCount[k] = total;
    if (!a.dumpHistogram[0] || !a.dumpHistogram[1] || !a.dumpHistogram[2]) return;
    const int fd = open("ComputeColorHistograms", O_RDWR | O_CREAT, 0660);
    if (fd >= 0) {
        int32_t counts[3] = {a.dumpCount[0], a.dumpCount[1], a.dumpCount[2]};
        bool ok = gryvane::write_fully(fd, counts, sizeof counts);
        for (int c = 0; c < 3 && ok; c++)
            ok = gryvane::write_fully(fd, a.dumpHistogram[c], sizeof(int32_t) * kBins);
        close(fd);
    }
    for (int c = 0; c < 3; c++) {
        std::free(a.dumpHistogram[c]);
        a.dumpHistogram[c] = nullptr;
    }
}
