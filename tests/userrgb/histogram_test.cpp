// Stretch histograms: bars over the ramp and the value labels.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "app/app.h"
#include "app/forms.h"
#include "support/xvfb.h"
#include "userrgb/histogram_picture.h"
#include "userrgb/userrgb.h"

using gryvane::userrgb::histogram_labels;
using gryvane::userrgb::histogram_picture;

TEST(StretchHistogram, BarsGrowFromTheRightMarginAndEndBinsDoNotScale) {
    int32_t counts[256] = {};
    counts[0] = 100000;  // clipped values pile up at the ends
    counts[255] = 5;
    counts[100] = 40;
    counts[200] = 10;
    const int W = 42, H = 256;
    const std::vector<uint16_t> p = histogram_picture(counts, 256, W, H);
    auto row_of_bin = [&](int bin) { return H - 1 - bin; };  // one row per bin here
    auto bar = [&](int bin) {
        int n = 0;
        for (int c = 0; c < W; c++) n += p[size_t(row_of_bin(bin)) * W + c] == 257;
        return n;
    };
    EXPECT_EQ(bar(100), 40);       // the largest bin reaches column 0
    EXPECT_EQ(bar(200), 10);       // a quarter of it
    EXPECT_EQ(bar(0), 40);         // cut at column 0
    EXPECT_EQ(bar(50), 1);         // an empty bin marks the margin pixel
    EXPECT_EQ(p[size_t(row_of_bin(50)) * W + W - 2], 257);
    EXPECT_EQ(p[size_t(row_of_bin(50)) * W + W - 1], uint16_t(255.0 - 255.0 * row_of_bin(50) / H));
    EXPECT_EQ(p[0], 255);          // ramp: the top row shows the last entry
    // Nothing but end bins: ramp only.
    int32_t ends[256] = {};
    ends[0] = ends[255] = 9;
    for (uint16_t v : histogram_picture(ends, 256, W, 100)) EXPECT_LT(v, 256);
}

TEST(StretchHistogram, LabelsAreTenthsOfTheRange) {
    struct Case {
        double lo, hi;
        bool real;
        const char *first, *second, *last;
    } cases[] = {
        {12.5, 300.0, true, "12", "41", "300"},  // 28.75 apart
        {0, 1.5, true, "0.000", "0.150", "1.500"},
        {0, 65535, false, "    0", " 6553", "65535"},
        {0, 5.0, true, "0.00", "0.50", "5.00"},
        {0, 50.0, true, "0.0", "5.0", "50.0"},
        {-3, 200000, false, "      -3", "   19997", "  200000"},
        {10, 90, false, "  10", "  18", "  90"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hi);
        const auto labels = histogram_labels(c.lo, c.hi, 200, c.real);
        ASSERT_EQ(labels.size(), 11u);
        EXPECT_EQ(labels[0].text, c.first);
        EXPECT_EQ(labels[1].text, c.second);
        EXPECT_EQ(labels[10].text, c.last);
        EXPECT_EQ(labels[0].y, 199);
        EXPECT_EQ(labels[1].y, 179);
        EXPECT_EQ(labels[10].y, -1);
    }
    EXPECT_TRUE(histogram_labels(4, 4, 200, true).empty());
}

// The drawing replaces the channel's pixmap by one of the slot's histogram size.
TEST(StretchHistogram, DrawingMakesANewPixmap) {
    ASSERT_TRUE(gryvane_test::open_shared_toolkit());
    gryvane_test::start_windows();
    const int32_t saved = URGBWIND;
    URGBWIND = 3;
    UserRgbRecord &s = UserRGB[3];
    s.histo_width = 60;
    s.histo_height = 80;
    int32_t counts[256] = {};
    counts[10] = 3;
    draw_stretch_histo(nullptr, &s.histo_pixmap[0], 0, 20, 0, 0, counts);
    const unsigned long first = s.histo_pixmap[0];
    ASSERT_NE(first, 0u);
    Window root;
    int px, py;
    unsigned w, h, border, depth;
    ASSERT_TRUE(XGetGeometry(display, first, &root, &px, &py, &w, &h, &border, &depth));
    EXPECT_EQ(w, 60u);
    EXPECT_EQ(h, 80u);
    draw_stretch_histo(nullptr, &s.histo_pixmap[0], 0, 20, 0, 0, counts);
    EXPECT_NE(s.histo_pixmap[0], 0u);
    clear_rgb_structures(3);
    EXPECT_EQ(s.histo_pixmap[0], 0u);
    s.histo_width = s.histo_height = 0;
    URGBWIND = saved;
}
