// The stroke font and its line rule on 16-bit pictures.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "overlay/overlay.h"

namespace {

using Pixel = std::pair<int, int>;

std::set<Pixel> set_pixels(const std::vector<uint16_t> &p, int width, uint16_t value) {
    std::set<Pixel> out;
    for (size_t i = 0; i < p.size(); i++)
        if (p[i] == value) out.insert({int(i % width), int(i / width)});
    return out;
}

TEST(StrokeText, LineRule) {
    struct Case {
        int x1, y1, x2, y2;
        std::set<Pixel> want;
    };
    const Case cases[] = {
        {-5, 3, 5, 3, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},  // end point not drawn
        {9, 9, 20, 0, {{9, 0}, {9, 1}, {9, 2}, {9, 3}, {9, 4}, {9, 5}, {9, 6}, {9, 7}, {9, 8}}},
        {4, 4, 4, 4, {{4, 4}}},
        // Both passes: (0,0)-(2,5) by x gives rows 0, 2, 5; by y fills the rows between.
        {2, 5, 0, 0, {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 3}, {1, 4}, {2, 5}}},
    };
    for (const Case &c : cases) {
        std::vector<uint16_t> p(100, 0);
        bytvec_short(c.x1, c.y1, c.x2, c.y2, p.data(), 10, 10, 257, 258, 0);
        EXPECT_EQ(set_pixels(p, 10, 257), c.want) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_TRUE(set_pixels(p, 10, 258).empty());
    }
    // Double width writes the second value into the next value, never past the last one.
    std::vector<uint16_t> p(100, 0);
    bytvec_short(7, 9, 9, 9, p.data(), 10, 10, 257, 258, 1);
    EXPECT_EQ(set_pixels(p, 10, 257), (std::set<Pixel>{{7, 9}, {8, 9}}));
    EXPECT_EQ(set_pixels(p, 10, 258), (std::set<Pixel>{{9, 9}}));
    bytvec_short(9, 9, 9, 9, p.data(), 10, 10, 5, 6, 1);
    EXPECT_EQ(p[99], 5);
    bytvec_short(9, 2, 9, 2, p.data(), 10, 10, 5, 6, 1);
    EXPECT_EQ(p[30], 6);  // the first pixel of the next row
}

TEST(StrokeText, TextAdvancesAndStaysAboveTheBaseline) {
    const int w = 40, h = 16;
    std::vector<uint16_t> p(size_t(w) * h, 0);
    bytcara_short("ABC", 0, 2, 12, 0.6, p.data(), w, h, 1, 2);
    const auto drawn = set_pixels(p, w, 1);
    ASSERT_FALSE(drawn.empty());
    int maxRow = 0;
    std::set<int> starts;
    for (const Pixel &q : drawn) maxRow = std::max(maxRow, q.second);
    EXPECT_LE(maxRow, 12);
    // Each letter's left stroke: x 2 + 1 unit (1 pixel at 0.6), then 8-pixel advances.
    for (int x0 : {2, 10, 18}) {
        bool any = false;
        for (int x = x0; x < x0 + 8; x++)
            for (int y = 0; y <= 12; y++) any = any || p[size_t(y) * w + x] == 1;
        EXPECT_TRUE(any) << x0;
    }
    for (int x = 0; x < 2; x++)
        for (int y = 0; y < h; y++) EXPECT_EQ(p[size_t(y) * w + x], 0);
    // Pen position after one symbol: 8 pixels on at size 0.6.
    int x = 2, y = 12;
    bytsigne_short('A' - 'A' + 1 + 63, 1, 0, 2, 2, &x, &y, 0.6, p.data(), w, h, 1, 2, 1);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 12);
    // Lower case is not in the alphabet: nothing drawn, the pen still advances.
    std::vector<uint16_t> q(size_t(w) * h, 0);
    bytcara_short("abc", 0, 2, 12, 0.6, q.data(), w, h, 1, 2);
    EXPECT_TRUE(set_pixels(q, w, 1).empty());
    bytcara_short(nullptr, 0, 2, 12, 0.6, q.data(), w, h, 1, 2);
}

TEST(StrokeText, DigitsDrawAtAnyAngleWithoutLeavingThePicture) {
    for (double angle : {0.0, 90.0, 180.0, 270.0, 33.0}) {
        const int w = 30, h = 30;
        std::vector<uint16_t> p(size_t(w) * h + 2, 0xBEEF);
        bytcara_short("0123456789:.,;'=<>*()+-/&", angle, 15, 15, 1.0, p.data(), w, h, 3, 4);
        EXPECT_EQ(p[size_t(w) * h], 0xBEEF) << angle;
        EXPECT_EQ(p[size_t(w) * h + 1], 0xBEEF) << angle;
        EXPECT_FALSE(set_pixels(p, w, 3).empty()) << angle;
    }
    // At 90 degrees "1" runs upward from the pen: its strokes lie above and right of it.
    std::vector<uint16_t> p(size_t(40) * 40, 0);
    bytcara_short("1", 90, 20, 30, 1.0, p.data(), 40, 40, 3, 4);
    for (const Pixel &q : set_pixels(p, 40, 3)) {
        EXPECT_LE(q.first, 20);
        EXPECT_LE(q.second, 30);
    }
}

}  // namespace
