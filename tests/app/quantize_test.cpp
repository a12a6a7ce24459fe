// Median-cut quantiser: exact pictures, precision reduction, ties, bad arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>
#include <vector>

#include "app/quantize.h"

namespace {

// Three separate colour planes, with pixel i at the same place in each, row after row. The sizes
// are plain fields that can be changed apart from the planes, which the test of bad arguments
// relies on.
struct Picture {
    int cols, rows;
    std::vector<unsigned char> r, g, b;
    explicit Picture(int c, int rw) : cols(c), rows(rw), r(size_t(c * rw)), g(size_t(c * rw)), b(size_t(c * rw)) {}
    void set(int i, int red, int green, int blue) {
        r[size_t(i)] = uint8_t(red);
        g[size_t(i)] = uint8_t(green);
        b[size_t(i)] = uint8_t(blue);
    }
};

struct Result {
    int status;
    std::vector<unsigned char> index;
    uint16_t red[256], green[256], blue[256];
};

// Runs the quantiser on buffers filled with marker values. The palette marker 0x7777 lies above
// any 8-bit colour, so an entry that was left alone can be told from one that was written.
Result quantise(const Picture &p, int n, uint16_t fill = 0x7777) {
    Result res;
    // At least one byte is kept, so sizes such as 0 x 2 or 2 x -1 still give a valid buffer.
    res.index.assign(size_t(std::max(p.cols * p.rows, 1)), 0xEE);
    for (int i = 0; i < 256; ++i) res.red[i] = res.green[i] = res.blue[i] = fill;
    res.status = ppmquant(p.cols, p.rows, n, res.index.data(), res.red, res.green, res.blue, p.r.data(),
                          p.g.data(), p.b.data());
    return res;
}

// 32,768 distinct colours when `extra` is true, 32,767 otherwise: a 32x32x32 grid of
// dark colours with a few left out, one white pixel, and (200,200,200) over most of the
// picture, so that the median cut gives white and that grey boxes of their own.
Picture many_colours(bool extra) {
    // 257 * 323 = 83,011 pixels, so after the grid and the white one more than 50,000 are left for
    // the grey.
    Picture p(257, 323);
    int i = 0;
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            for (int c = 0; c < 32; ++c) {
                // The full grid has 32,768 colours. Leaving out two gives 32,766, and white and
                // grey bring it to 32,768; leaving out three gives 32,767.
                if (a == 31 && b == 31 && c >= (extra ? 30 : 29)) continue;
                p.set(i++, a, b, c);
            }
    p.set(i++, 255, 255, 255);
    while (i < p.cols * p.rows) p.set(i++, 200, 200, 200);
    return p;
}

}  // namespace

TEST(Quantiser, FewColoursComeBackExactly) {
    Picture p(30, 10);  // 300 pixels, 5 colours
    const int colours[5][3] = {{10, 20, 30}, {255, 0, 0}, {0, 255, 0}, {7, 7, 7}, {255, 255, 255}};
    for (int i = 0; i < 300; ++i) p.set(i, colours[i % 5][0], colours[i % 5][1], colours[i % 5][2]);
    Result res = quantise(p, 256);
    ASSERT_EQ(res.status, 0);
    for (int i = 0; i < 300; ++i) {
        // The order of the palette is not fixed, so each pixel is compared through its own index.
        int k = res.index[size_t(i)];
        EXPECT_EQ(std::make_tuple(res.red[k], res.green[k], res.blue[k]),
                  std::make_tuple(uint16_t(colours[i % 5][0]), uint16_t(colours[i % 5][1]),
                                  uint16_t(colours[i % 5][2])))
            << i;
    }
    std::set<int> used(res.index.begin(), res.index.end());
    EXPECT_EQ(used.size(), 5u);
    // Entries past the five colours in use are set to zero, not left at the marker.
    for (int k = 5; k < 256; ++k) EXPECT_EQ(res.red[k] + res.green[k] + res.blue[k], 0) << k;
}

TEST(Quantiser, OneColourAndPaletteEntriesBeyondN) {
    Picture p(4, 4);
    for (int i = 0; i < 16; ++i) p.set(i, 12, 34, 56);
    Result res = quantise(p, 255);
    ASSERT_EQ(res.status, 0);
    for (unsigned char v : res.index) EXPECT_EQ(v, 0);
    EXPECT_EQ(res.red[0], 12);
    EXPECT_EQ(res.green[0], 34);
    EXPECT_EQ(res.blue[0], 56);
    // Entries 1 to 254 lie within N but have no colour, so they are zeroed.
    EXPECT_EQ(res.red[1], 0);
    EXPECT_EQ(res.red[254], 0);
    EXPECT_EQ(res.red[255], 0x7777);  // N = 255 leaves the last entry alone
}

TEST(Quantiser, ManyColoursReduceThePrecision) {
    // 32,767 colours keep maxval 255; one more halves it: 200 -> 99 -> 198 in the palette,
    // 255 -> 127 -> 255.
    struct Case {
        bool extra;
        uint16_t grey200, grey255;
    };
    // The halved maxval is 127: 200 * 127 / 255 is cut to 99, and 99 * 255 / 127 is cut to 198.
    // White maps to 127 and returns to 255 without loss.
    for (const Case &c : {Case{false, 200, 255}, Case{true, 198, 255}}) {
        SCOPED_TRACE(c.extra ? "32,768 colours" : "32,767 colours");
        Picture p = many_colours(c.extra);
        Result res = quantise(p, 256);
        ASSERT_EQ(res.status, 0);
        int at200 = -1, at255 = -1;
        for (int i = 0; i < p.cols * p.rows; ++i) {
            // Red alone identifies these pixels, since the grid's values stop at 31.
            if (p.r[size_t(i)] == 200) at200 = i;
            if (p.r[size_t(i)] == 255) at255 = i;
        }
        ASSERT_GE(at200, 0);
        int k = res.index[size_t(at200)];
        EXPECT_EQ(res.red[k], c.grey200);
        EXPECT_EQ(res.green[k], c.grey200);
        EXPECT_EQ(res.blue[k], c.grey200);
        k = res.index[size_t(at255)];
        EXPECT_EQ(res.red[k], c.grey255);
        // This also shows that all 256 entries were written, as a leftover marker would be above
        // 255.
        for (int i = 0; i < 256; ++i) EXPECT_LE(res.red[i], 255);
    }
}

TEST(Quantiser, EqualDistancesChooseTheLowerIndex) {
    // Boxes {black x5} and {(2,0,0), (6,0,0)} averaging (4,0,0): the pixel (2,0,0) is 4
    // away from both entries and takes entry 0.
    Picture p(7, 1);
    for (int i = 0; i < 5; ++i) p.set(i, 0, 0, 0);
    p.set(5, 2, 0, 0);
    p.set(6, 6, 0, 0);
    Result res = quantise(p, 2);
    ASSERT_EQ(res.status, 0);
    EXPECT_EQ(res.red[0], 0);
    EXPECT_EQ(res.red[1], 4);
    EXPECT_EQ(res.index[5], 0);
    // Pixel (6,0,0) is 36 from black and 4 from (4,0,0) in squared distance, so it takes entry 1.
    EXPECT_EQ(res.index[6], 1);
}

TEST(Quantiser, SharedPlanesEntryPoint) {
    Picture p(3, 2);
    for (int i = 0; i < 6; ++i) p.set(i, i * 40, 255 - i * 40, 9);
    // This entry point takes its planes from these globals and leaves its palette in Red, Green
    // and Blue. Six distinct colours fit within 255 entries, so they come back exactly.
    imar = p.r.data();
    imag = p.g.data();
    imab = p.b.data();
    std::vector<unsigned char> out(6);
    ASSERT_EQ(ppmquantHDF(3, 2, 255, out.data()), 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Red[out[size_t(i)]], i * 40);
        EXPECT_EQ(Green[out[size_t(i)]], 255 - i * 40);
        EXPECT_EQ(Blue[out[size_t(i)]], 9);
    }
    // The globals only borrow the planes of p, which go away when the test ends.
    imar = imag = imab = nullptr;
}

TEST(Quantiser, BadArgumentsChangeNothingAndLaterCallsWork) {
    Picture p(2, 2);
    for (int i = 0; i < 4; ++i) p.set(i, 1, 2, 3);
    // Each row breaks one argument: no columns, negative rows, then N just below and just above
    // the range 1 to 256.
    for (auto [cols, rows, n] : {std::tuple{0, 2, 256}, std::tuple{2, -1, 256}, std::tuple{2, 2, 0},
                                 std::tuple{2, 2, 257}}) {
        Picture q = p;
        q.cols = cols;
        q.rows = rows;
        Result res = quantise(q, n);
        EXPECT_EQ(res.status, -1);
        // The marker is still there, so a refused call has not touched the palette's first entry.
        EXPECT_EQ(res.red[0], 0x7777);
    }
    // a failed call does not fail the next one
    Result ok = quantise(p, 256);
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.red[ok.index[0]], 1);
}
