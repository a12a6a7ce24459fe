// Median-cut colour quantiser: histogram with precision reduction, box splitting by
// the luminance-weighted widest component, representative colours by pixel-weighted
// averages, and a cached nearest-colour mapping.
#include "app/quantize.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

// Turns three byte planes into one palette index per pixel plus a palette scaled back to 0-255.
// Both entry points go through quantise, which copies the planes, coarsens the copy until its
// distinct colours fit the histogram, has median_cut build the palette, then finds the nearest
// entry for each pixel. ColorHash serves twice: first with pixel counts as values, then with
// palette indexes. Out-of-memory failures in the steps travel as QuantFailure to quantise, which
// prints them and returns -1.
unsigned char *imar = nullptr, *imag = nullptr, *imab = nullptr;
uint16_t Red[256], Green[256], Blue[256];

void PRINTF(const char *message) { std::printf("PRINTF: %s\n", message); }

namespace {

// Failure flags of the two entry points; cleared at every call so that one failed
// allocation does not fail every later call.
int errorHDF = 0;
int errorPlain = 0;

// Just under 32 cubed, 32768, so a picture reduced to 32 levels a channel can still be refused; 16
// levels give at most 4096 colours, so the halving in quantise ends there at the latest.
constexpr int kMaxColors = 32767;
constexpr int kHashSize = 6553;

struct Pixel {
    uint8_t r, g, b;
    bool operator==(const Pixel &o) const { return r == o.r && g == o.g && b == o.b; }
};

struct HistEntry {
    Pixel color;
    int count;
};

// A run of histogram entries from index on, with sum the total of their pixel counts. The boxes
// split the histogram without gaps or overlap, so sorting inside one run leaves the others intact.
struct Box {
    int index;
    int colors;
    long sum;
};

// Fails with the message of the step that ran out of memory.
struct QuantFailure {
    const char *message;
};

class ColorHash {
  public:
    ColorHash() {
        try {
            heads_.assign(kHashSize, -1);
        } catch (const std::bad_alloc &) {
            throw QuantFailure{"ran out of memory allocating hash table"};
        }
    }
    // The largest sum is 255 * 90047 = 22961985, which fits easily, so the result lies in 0 to
    // kHashSize - 1. Pixel {1, 0, 0} gives 33023 % 6553 = 258.
    static int bucket(const Pixel &p) {
        return int((uint32_t(p.r) * 33023u + uint32_t(p.g) * 30013u + uint32_t(p.b) * 27011u) &
                   0x7FFFFFFFu) % kHashSize;
    }
    // The pointer reaches into nodes_ and lasts only until the next insert, which may move the
    // nodes. Callers use it at once to bump a count or read an index.
    int *find(const Pixel &p) {
        for (int n = heads_[size_t(bucket(p))]; n >= 0; n = nodes_[size_t(n)].next)
            if (nodes_[size_t(n)].color == p) return &nodes_[size_t(n)].value;
        return nullptr;
    }
    // Does not look for an existing entry, so callers must have had null from find first; a
    // duplicate would hide the older node. The node is stored before the head changes, so a failed
    // allocation leaves the chains as they were.
    void insert(const Pixel &p, int value, const char *failure) {
        try {
            int b = bucket(p);
            nodes_.push_back(Node{p, value, heads_[size_t(b)]});
            heads_[size_t(b)] = int(nodes_.size()) - 1;
        } catch (const std::bad_alloc &) {
            throw QuantFailure{failure};
        }
    }
    size_t size() const { return nodes_.size(); }
    // Entries bucket by bucket, each chain from its head.
    std::vector<HistEntry> to_histogram() const {
        std::vector<HistEntry> hist;
        try {
            hist.reserve(nodes_.size());
        } catch (const std::bad_alloc &) {
            throw QuantFailure{"ran out of memory generating histogram"};
        }
        for (int b = 0; b < kHashSize; ++b)
            for (int n = heads_[size_t(b)]; n >= 0; n = nodes_[size_t(n)].next)
                hist.push_back(HistEntry{nodes_[size_t(n)].color, nodes_[size_t(n)].value});
        return hist;
    }

  private:
    struct Node {
        Pixel color;
        int value;
        int next;
    };
    std::vector<int> heads_;
    std::vector<Node> nodes_;
};

using Rows = std::vector<std::vector<Pixel>>;

// The histogram, or false when the picture has more than kMaxColors colours.
bool compute_histogram(const Rows &rows, std::vector<HistEntry> &hist) {
    ColorHash hash;
    for (const auto &row : rows)
        for (const Pixel &p : row) {
            if (int *count = hash.find(p)) {
                ++*count;
                continue;
            }
            // Checked only for a colour not seen before, so exactly 32767 colours pass and the
            // next new one gives up, leaving hist untouched.
            if (int(hash.size()) >= kMaxColors) return false;
            hash.insert(p, 1, "ran out of memory computing hash table");
        }
    hist = hash.to_histogram();
    return true;
}

std::vector<Pixel> median_cut(std::vector<HistEntry> &hist, long pixelCount, int maxval, int newColors) {
    std::vector<Box> boxes;
    std::vector<Pixel> map;
    try {
        boxes.reserve(size_t(newColors));
        map.assign(size_t(newColors), Pixel{0, 0, 0});
    } catch (const std::bad_alloc &) {
        throw QuantFailure{"unable to malloc in mediancut()"};
    }
    boxes.push_back(Box{0, int(hist.size()), pixelCount});
    while (int(boxes.size()) < newColors) {
        // Boxes are kept in descending order of sum, so this is the most populous box that can
        // still be split. When all hold one colour, splitting ends early and the rest of map stays
        // black.
        auto it = std::find_if(boxes.begin(), boxes.end(), [](const Box &b) { return b.colors >= 2; });
        if (it == boxes.end()) break;
        Box &box = *it;
        auto first = hist.begin() + box.index, last = first + box.colors;
        int minr = 255, ming = 255, minb = 255, maxr = 0, maxg = 0, maxb = 0;
        for (auto e = first; e != last; ++e) {
            minr = std::min<int>(minr, e->color.r), maxr = std::max<int>(maxr, e->color.r);
            ming = std::min<int>(ming, e->color.g), maxg = std::max<int>(maxg, e->color.g);
            minb = std::min<int>(minb, e->color.b), maxb = std::max<int>(maxb, e->color.b);
        }
        // Spans are weighted by 77, 150 and 29, out of 256: spans of 100, 60 and 200 give 7700,
        // 9000 and 5800, so green is sorted. Ties go to red, then green.
        long rl = 77L * (maxr - minr), gl = 150L * (maxg - ming), bl = 29L * (maxb - minb);
        if (rl >= gl && rl >= bl)
            std::stable_sort(first, last, [](const HistEntry &a, const HistEntry &b) { return a.color.r < b.color.r; });
        else if (gl >= bl)
            std::stable_sort(first, last, [](const HistEntry &a, const HistEntry &b) { return a.color.g < b.color.g; });
        else
            std::stable_sort(first, last, [](const HistEntry &a, const HistEntry &b) { return a.color.b < b.color.b; });

        // Both halves get at least one colour: the lower starts with the first, and i stops at
        // colors - 1. Counts 1, 2, 6, 1 have halfsum 5, so lowersum goes 1, 3, 9 and the split is
        // three colours against one.
        long lowersum = first->count;
        long halfsum = box.sum / 2;
        int i = 1;
        while (i < box.colors - 1 && lowersum < halfsum) {
            lowersum += first[i].count;
            ++i;
        }
        Box upper{box.index + i, box.colors - i, box.sum - lowersum};
        box.colors = i;
        box.sum = lowersum;
        boxes.push_back(upper);
        std::stable_sort(boxes.begin(), boxes.end(), [](const Box &a, const Box &b) { return a.sum > b.sum; });
    }
    for (size_t b = 0; b < boxes.size(); ++b) {
        long r = 0, g = 0, bl = 0;
        for (int k = 0; k < boxes[b].colors; ++k) {
            const HistEntry &e = hist[size_t(boxes[b].index + k)];
            r += long(e.color.r) * e.count;
            g += long(e.color.g) * e.count;
            bl += long(e.color.b) * e.count;
        }
        // The averages truncate: three pixels of red 10 and one of red 20 give 50 / 4 = 12.
        long sum = boxes[b].sum > 0 ? boxes[b].sum : 1;
        map[b] = Pixel{uint8_t(std::min<long>(r / sum, maxval)), uint8_t(std::min<long>(g / sum, maxval)),
                       uint8_t(std::min<long>(bl / sum, maxval))};
    }
    return map;
}

int quantise(int cols, int rows, int newColors, unsigned char *out, uint16_t *red, uint16_t *green,
             uint16_t *blue, const unsigned char *pr, const unsigned char *pg, const unsigned char *pb,
             int &error) {
    error = 0;
    if (cols <= 0 || rows <= 0 || newColors < 1 || newColors > 256 || !out || !pr || !pg || !pb) {
        error = -1;
        return -1;
    }
    try {
        Rows pixels;
        try {
            pixels.resize(size_t(rows));
        } catch (const std::bad_alloc &) {
            throw QuantFailure{"couldn't allocate 'pixels' array"};
        }
        const size_t w = size_t(cols);
        for (size_t y = 0; y < size_t(rows); ++y) {
            try {
                pixels[y].resize(w);
            } catch (const std::bad_alloc &) {
                throw QuantFailure{"couldn't allocate a row of pixels array"};
            }
            for (size_t x = 0; x < w; ++x)
                pixels[y][x] = Pixel{pr[y * w + x], pg[y * w + x], pb[y * w + x]};
        }

        int maxval = 255;
        std::vector<HistEntry> hist;
        // Each pass rescales the already reduced pixels and counts afresh. maxval goes 255, 127,
        // 63 and so on; in the first pass a red of 200 becomes 200 * 127 / 255 = 99.
        while (!compute_histogram(pixels, hist)) {
            int newMaxval = maxval / 2;
            for (auto &row : pixels)
                for (Pixel &p : row) {
                    p.r = uint8_t(p.r * newMaxval / maxval);
                    p.g = uint8_t(p.g * newMaxval / maxval);
                    p.b = uint8_t(p.b * newMaxval / maxval);
                }
            maxval = newMaxval;
        }

        std::vector<Pixel> map = median_cut(hist, long(cols) * long(rows), maxval, newColors);
        std::vector<HistEntry>().swap(hist);

        ColorHash cache;
        for (size_t y = 0; y < size_t(rows); ++y)
            for (size_t x = 0; x < w; ++x) {
                const Pixel &p = pixels[y][x];
                int index;
                if (int *known = cache.find(p)) {
                    index = *known;
                } else {
                    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first
                    // entry is always taken; on equal distances the lower index stays.
                    long best = 2000000000L;
                    index = 0;
                    for (int k = 0; k < newColors; ++k) {
                        long dr = long(p.r) - map[size_t(k)].r, dg = long(p.g) - map[size_t(k)].g,
                             db = long(p.b) - map[size_t(k)].b;
                        long d = dr * dr + dg * dg + db * db;
                        if (d < best) {
                            best = d;
                            index = k;
                        }
                    }
                    cache.insert(p, index, "ran out of memory adding to hash table");
                }
                out[y * w + x] = uint8_t(index);
            }

        // Written only after the whole picture is mapped, so a failure leaves the palette columns
        // alone, though out may be partly filled. With maxval 31 an entry of 16 becomes 16 * 255 /
        // 31 = 131.
        for (int k = 0; k < newColors; ++k) {
            red[k] = uint16_t(map[size_t(k)].r * 255 / maxval);
            green[k] = uint16_t(map[size_t(k)].g * 255 / maxval);
            blue[k] = uint16_t(map[size_t(k)].b * 255 / maxval);
        }
    } catch (const QuantFailure &f) {
        PRINTF(f.message);
        error = -1;
        return -1;
    }
    return 0;
}

}  // namespace

int ppmquantHDF(int cols, int rows, int newColors, unsigned char *out) {
    return quantise(cols, rows, newColors, out, Red, Green, Blue, imar, imag, imab, errorHDF);
}

int ppmquant(int cols, int rows, int newColors, unsigned char *out, uint16_t *red, uint16_t *green,
             uint16_t *blue, const unsigned char *planeRed, const unsigned char *planeGreen,
             const unsigned char *planeBlue) {
    return quantise(cols, rows, newColors, out, red, green, blue, planeRed, planeGreen, planeBlue,
                    errorPlain);
}
