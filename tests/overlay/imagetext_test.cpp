// Legends, annotations, pasted texts and thick lines drawn into RGB image buffers.
#include <climits>
#include <cmath>

#include "legend_fixture.h"

using namespace legend_test;

namespace {

class ImageTextTest : public LegendTest {
protected:
    void SetUp() override {
        LegendTest::SetUp();
        Drawing_window[SLOT_COLORSCALE].shown = 0;  // the records are the truth
    }
    static ColorScaleLegend &legend(float x, float y, float w, float h) {
        ColorScaleLegend &r = COLORSCALE[0];
        r.on = 1;
        r.x = x, r.y = y, r.width = w, r.height = h;
        return r;
    }
    static int tick_row(float n) { return int(10 + (255 - n) / (255.0f / 128) + 1); }
};

bool is_red(const Rgb &im, int x, int y) { return im.is(x, y, 255, 0, 0); }

}  // namespace

TEST_F(ImageTextTest, VerticalLegendBarFrameTicksAndLabels) {
    legend(10, 10, 40, 128);
    Rgb im(200, 300);
    insert_color_scale(1, im.buf(), nullptr, nullptr, im.width, im.height);
    for (int i = 1; i < 128; i++) {
        const int v = 255 - int(2 * i);
        ASSERT_TRUE(im.is(20, 10 + i, v, v, v)) << i;
    }
    for (int x = 10; x <= 50; x++) {
        EXPECT_TRUE(is_red(im, x, 10)) << x;
        EXPECT_TRUE(is_red(im, x, 138)) << x;
    }
    for (int y = 10; y <= 138; y++) {
        EXPECT_TRUE(is_red(im, 10, y)) << y;
        EXPECT_TRUE(is_red(im, 50, y)) << y;
    }
    EXPECT_TRUE(im.untouched(9, 50));
    EXPECT_TRUE(im.untouched(51, 50));
    // Six default labels, ticks of 10 pixels on the right side.
    ASSERT_EQ(COLORSCALE[0].label_count, 6);
    for (float n : {0.0f, 51.2f, 102.4f, 153.6f, 204.8f, 256.0f}) {
        const int row = tick_row(n);
        EXPECT_TRUE(is_red(im, 40, row)) << n;
        EXPECT_TRUE(is_red(im, 45, row)) << n;
        if (row > 10 && row < 138) {
            EXPECT_FALSE(is_red(im, 39, row)) << n;
        }
    }
    const std::vector<int> black = im.extent(0, 0, 0);
    ASSERT_GE(black[0], 0);
    EXPECT_GE(black[0], 55);
    const std::vector<int> white = im.extent(255, 255, 255);
    EXPECT_EQ(white[0], 55);  // the label boxes start 5 pixels right of the bar
}

TEST_F(ImageTextTest, FrameThicknessTicksAndSides) {
    {
        legend(10, 10, 40, 128);
        Rgb wide(2000, 300);
        insert_color_scale(1, wide.buf(), nullptr, nullptr, wide.width, wide.height);
        EXPECT_TRUE(is_red(wide, 9, 50));
        EXPECT_TRUE(is_red(wide, 10, 50));
        EXPECT_TRUE(is_red(wide, 30, 9));
        EXPECT_FALSE(is_red(wide, 11, 50));
    }
    {
        legend(10, 10, 40, 128).no_ticks = 1;
        Rgb im(1200, 300);
        insert_color_scale(1, im.buf(), nullptr, nullptr, im.width, im.height);
        EXPECT_TRUE(im.untouched(9, 50));
        EXPECT_FALSE(is_red(im, 45, tick_row(0)));
        EXPECT_TRUE(is_red(im, 50, 60));
    }
    {
        // Labels on the left: ticks from the left edge, label boxes ending 10 pixels left.
        ColorScaleLegend &r = legend(100, 10, 40, 128);
        r.no_ticks = 0;
        r.labels_up_left = 1;
        Rgb im(300, 300);
        insert_color_scale(1, im.buf(), nullptr, nullptr, im.width, im.height);
        EXPECT_TRUE(is_red(im, 105, tick_row(0)));
        EXPECT_FALSE(is_red(im, 135, tick_row(0)));
        EXPECT_EQ(im.extent(255, 255, 255)[2], 89);
    }
}

TEST_F(ImageTextTest, HorizontalLegendAndOwnColourTable) {
    ColorScaleLegend &r = legend(10, 50, 128, 20);
    r.lut_red.assign(256, 0);
    r.lut_green.assign(256, 0);
    r.lut_blue.assign(256, 0);
    for (int i = 0; i < 256; i++) r.lut_green[size_t(i)] = uint16_t(0x100 | i);  // low byte kept
    Rgb im(200, 120);
    insert_color_scale(0 + 1, im.buf(), nullptr, nullptr, im.width, im.height);
    for (int j = 1; j < 128; j++) ASSERT_TRUE(im.is(10 + j, 60, 0, 2 * j, 0)) << j;
    // Bottom ticks of 5 pixels; label boxes start 5 pixels below the bar.
    EXPECT_TRUE(is_red(im, 11, 66));
    EXPECT_EQ(im.extent(255, 255, 255)[1], 75);
}

TEST_F(ImageTextTest, FractionLegendKeepsItsPlaceAndPlanesWork) {
    for (int size : {100, 400}) {
        SCOPED_TRACE(size);
        init_colorscale_structure();
        legend(0.1f, 0.1f, 0.2f, 0.4f).no_ticks = 1;
        COLORSCALE[0].font_name = "Nope.ttf";  // no labels: only the bar and frame
        std::vector<unsigned char> red(size_t(size) * size, 7), green = red, blue = red;
        testing::internal::CaptureStdout();
        insert_color_scale(0, red.data(), green.data(), blue.data(), size, size);
        testing::internal::GetCapturedStdout();
        int x0 = size, y0 = size, x1 = -1, y1 = -1;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                const size_t p = size_t(y) * size + x;
                if (red[p] == 255 && green[p] == 0 && blue[p] == 0) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
            }
        EXPECT_EQ(x0, size / 10);
        EXPECT_EQ(y0, size / 10);
        EXPECT_EQ(x1, size * 3 / 10);
        EXPECT_EQ(y1, size / 2);
    }
}

TEST_F(ImageTextTest, AnnotationsAtTheirCorners) {
    auto add = [](float x, float y, const char *text) {
        TextAdding *t = gryvane::legend::next_text_adding();
        t->x = x, t->y = y;
        t->text_color = 0;
        t->text_background = 1;
        t->size_factor = 1;
        t->font_name = "Courb.ttf";
        t->annotation_text = text;
    };
    add(0.5f, 0.5f, "Hi");
    Rgb im(1000, 800);
    insert_annots(1, im.buf(), nullptr, nullptr, im.width, im.height);
    std::vector<int> white = im.extent(255, 255, 255);
    EXPECT_EQ(white[0], 500);
    EXPECT_EQ(white[1], 400);

    gryvane::legend::clear_text_addings();
    add(1, 0.5f, "Hi");  // x is not a fraction: pixels (1, 0)
    Rgb im2(1000, 800);
    insert_annots(1, im2.buf(), nullptr, nullptr, im2.width, im2.height);
    white = im2.extent(255, 255, 255);
    EXPECT_EQ(white[0], 1);
    EXPECT_EQ(white[1], 0);
    // The table holds 512 records; the records in use come first.
    for (int i = 1; i < 512; i++) add(0, 0, "x");
    EXPECT_EQ(gryvane::legend::next_text_adding(), nullptr);
}

TEST_F(ImageTextTest, AnglesAreReducedAndCornersPlaced) {
    auto draw = [](double angle, int background, int x = 300, int y = 300) {
        Rgb im(600, 600);
        EXPECT_EQ(draw_text_onrgbarray(1, x, y, background, 0, 0, "Courb.ttf", 1.0, angle, 0, "Hq",
                                       im.width, im.height, im.buf(), nullptr, nullptr, -1, 0),
                  1);
        return im;
    };
    EXPECT_EQ(draw(450, 1).data, draw(90, 1).data);
    EXPECT_EQ(draw(270, 1).data, draw(-90, 1).data);
    EXPECT_EQ(draw(1170, 1).data, draw(90, 1).data);
    // Reference corners: top-left at 0, bottom-left up to 90, bottom-right above 90,
    // top-right below -90.
    struct Row {
        double angle;
        bool left, top;
    };
    for (const Row &row : {Row{0, true, true}, Row{30, true, false}, Row{120, false, false},
                           Row{-120, false, true}, Row{-270, false, true}}) {
        SCOPED_TRACE(row.angle);
        const Rgb im = draw(row.angle, 1);
        const std::vector<int> box = im.extent(255, 255, 255);
        EXPECT_EQ(row.left ? box[0] : box[2] + 1, 300);
        EXPECT_EQ(row.top ? box[1] : box[3] + 1, 300);
        // Background 1 covers the whole raster, rotated corners included.
        for (int y = box[1]; y <= box[3]; y++)
            for (int x = box[0]; x <= box[2]; x++)
                ASSERT_TRUE(im.is(x, y, 255, 255, 255) || im.is(x, y, 0, 0, 0)) << x << "," << y;
    }
    // Background 5 leaves the image around the letters.
    const Rgb clear = draw(30, 5);
    EXPECT_EQ(clear.extent(255, 255, 255)[0], -1);
    const std::vector<int> ink = clear.extent(0, 0, 0);
    ASSERT_GE(ink[0], 0);
    EXPECT_TRUE(clear.untouched(ink[0], ink[1]) || clear.untouched(ink[2], ink[1]));
    // A missing font draws nothing.
    Rgb none(50, 50);
    testing::internal::CaptureStdout();
    EXPECT_EQ(draw_text_onrgbarray(1, 5, 5, 1, 0, 0, "Nope.ttf", 1, 0, 0, "x", 50, 50, none.buf(),
                                   nullptr, nullptr, -1, 0),
              0);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Unable to find font file! (Nope.ttf not in ", 0), 0u);
    EXPECT_EQ(none.extent(7, 7, 7), std::vector<int>({0, 0, 49, 49}));
    // Texts reaching past every edge are cut.
    Rgb small(20, 20);
    EXPECT_EQ(draw_text_onrgbarray(1, -30, -30, 1, 0, 4, "Courb.ttf", 5, 10, 0, "WWW", 20, 20,
                                   small.buf(), nullptr, nullptr, 1, 1),
              1);
}

TEST_F(ImageTextTest, BoundingBoxOfTitles) {
    int w = -1, h = -1;
    bounding_box("Title", nullptr, 1, &w, &h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    bounding_box("Title", "Courb.ttf", 1, &w, &h);
    EXPECT_GT(w, h);
    EXPECT_GT(h, 8);
    int w2, h2;
    bounding_box("Title", "Courb.ttf", 0.1, &w2, &h2);  // 8 points at least
    int w8, h8;
    string_bounding_box("Title", "Courb.ttf", 8, &w8, &h8);
    EXPECT_EQ(w2, w8);
    EXPECT_EQ(h2, h8);
}

TEST_F(ImageTextTest, ThickLines) {
    auto pixels = [](int x1, int y1, int x2, int y2, int t) {
        Rgb im(12, 12);
        ze_draw_rgb_lineonmem(1, x1, y1, x2, y2, t, 1, 2, 3, im.buf(), nullptr, nullptr, 12, 12);
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < 12; y++)
            for (int x = 0; x < 12; x++)
                if (im.is(x, y, 1, 2, 3)) out.push_back({x, y});
        return out;
    };
    using P = std::vector<std::pair<int, int>>;
    EXPECT_EQ(pixels(-10, 5, 3, 5, 1), (P{{0, 5}, {1, 5}, {2, 5}, {3, 5}}));  // clamped to 0
    EXPECT_EQ(pixels(3, 5, 0, 5, 1), (P{{0, 5}, {1, 5}, {2, 5}, {3, 5}}));
    EXPECT_EQ(pixels(2, 0, 2, 2, 3), (P{{1, 0}, {2, 0}, {3, 0}, {1, 1}, {2, 1}, {3, 1},
                                        {1, 2}, {2, 2}, {3, 2}}));
    EXPECT_EQ(pixels(2, 0, 2, 1, 2), (P{{1, 0}, {2, 0}, {1, 1}, {2, 1}}));
    EXPECT_EQ(pixels(0, 0, 2, 10, 1).size(), 11u);  // steep: one pixel per row
    EXPECT_EQ(pixels(0, 0, 2, 10, 1)[5], (std::pair<int, int>{1, 5}));
    EXPECT_EQ(pixels(0, 1, 4, 3, 2),
              (P{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {2, 2}, {3, 2}, {4, 2}, {4, 3}}));
    EXPECT_EQ(pixels(11, 11, 13, 11, 1), (P{{11, 11}}));  // nothing beyond the image
    EXPECT_EQ(pixels(0, 4, INT_MAX, 4, 1).size(), 12u);    // only the inside is walked
    EXPECT_EQ(pixels(3, INT_MAX, 3, 0, 2).size(), 24u);
    // Planar buffers take one component each.
    std::vector<unsigned char> r(4, 0), g(4, 0), b(4, 0);
    ze_draw_rgb_lineonmem(0, 0, 1, 1, 1, 1, 9, 8, 7, r.data(), g.data(), b.data(), 2, 2);
    EXPECT_EQ(r, (std::vector<unsigned char>{0, 0, 9, 9}));
    EXPECT_EQ(g, (std::vector<unsigned char>{0, 0, 8, 8}));
    EXPECT_EQ(b, (std::vector<unsigned char>{0, 0, 7, 7}));
}

TEST_F(ImageTextTest, AbsentBuffersAndRecordsDrawNothing) {
    legend(10, 10, 40, 128);
    insert_color_scale(1, nullptr, nullptr, nullptr, 100, 100);
    insert_annots(1, nullptr, nullptr, nullptr, 100, 100);
    Rgb im(100, 100);
    insert_annots(1, im.buf(), nullptr, nullptr, 100, 100);  // empty table
    EXPECT_EQ(im.extent(7, 7, 7), std::vector<int>({0, 0, 99, 99}));
    // A legend of no size draws only its frame lines.
    ColorScaleLegend &r = legend(0.2f, 0.2f, -0.05f, 0);
    r.label_count = 0;
    insert_color_scale(1, im.buf(), nullptr, nullptr, 100, 100);
    EXPECT_TRUE(is_red(im, 20, 20));
    EXPECT_TRUE(is_red(im, 15, 20));
    EXPECT_EQ(im.extent(0, 0, 0)[0], -1);
}

// Sizes and places at the ends of int (as a command file may give them) draw the part of
// the box inside the image, with no overflow in its corners (the sanitizer build checks).
TEST_F(ImageTextTest, HugeLegendSizesAreBoundedNotOverflowed) {
    const float big = float(INT_MAX), small = -float(INT_MAX);
    const float cases[][4] = {
        {10, 10, 40, big}, {10, 10, big, 40}, {big, big, big, big}, {small, small, big, big},
        {10, 10, small, small},
    };
    for (const auto &c : cases) {
        legend(c[0], c[1], c[2], c[3]);
        Rgb im(120, 80);
        insert_color_scale(1, im.buf(), nullptr, nullptr, im.width, im.height);
        const gryvane::legend::LegendBox b =
            gryvane::legend::legend_box(COLORSCALE[0], im.width, im.height);
        EXPECT_LE(std::abs(double(b.x) + b.w), 2.0 * (1 << 20)) << c[0] << " " << c[2];
        EXPECT_LE(std::abs(double(b.y) + b.h), 2.0 * (1 << 20)) << c[1] << " " << c[3];
    }
    // A tall box from (10, 10): its left frame line runs down the whole image.
    legend(10, 10, 40, big);
    Rgb im(120, 80);
    insert_color_scale(1, im.buf(), nullptr, nullptr, im.width, im.height);
    for (int y = 10; y < 80; y++) EXPECT_TRUE(is_red(im, 10, y)) << y;
}

namespace {

// Labels of a legend given by level and own text.
void own_labels(ColorScaleLegend &r, const std::vector<std::pair<float, const char *>> &labels) {
    r.label_texts.assign(COLORSCALE_LABELS, std::nullopt);
    r.level_tokens.assign(COLORSCALE_LABELS, std::nullopt);
    r.label_levels.assign(COLORSCALE_LABELS, 0.0f);
    r.label_values.assign(COLORSCALE_LABELS, 0.0f);
    for (size_t i = 0; i < labels.size(); i++) {
        r.label_levels[i] = labels[i].first;
        r.label_texts[i] = labels[i].second;
    }
    r.label_count = int(labels.size());
}

// The black pixels of the image inside x0..x1, y0..y1 as rows of '#' and '.', cut to their
// own bounding box.
std::vector<std::string> glyph(const Rgb &im, int x0, int y0, int x1, int y1) {
    int gx0 = x1, gy0 = y1, gx1 = x0 - 1, gy1 = y0 - 1;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (im.is(x, y, 0, 0, 0))
                gx0 = std::min(gx0, x), gy0 = std::min(gy0, y), gx1 = std::max(gx1, x), gy1 = std::max(gy1, y);
    std::vector<std::string> rows;
    for (int y = gy0; y <= gy1; y++) {
        std::string row;
        for (int x = gx0; x <= gx1; x++) row += im.is(x, y, 0, 0, 0) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Runs of columns holding label pixels (the white label boxes) in rows y0..y1.
std::vector<std::pair<int, int>> label_runs(const Rgb &im, int y0, int y1) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < im.width; x++) {
        bool label = false;
        for (int y = y0; y <= y1 && !label; y++) label = im.is(x, y, 255, 255, 255);
        if (!label) continue;
        if (!runs.empty() && runs.back().second == x - 1) runs.back().second = x;
        else runs.push_back({x, x});
    }
    return runs;
}

}  // namespace

// SizeFactor=0.5 asks for 9-point labels, whose digits come out 6 pixels tall with 0 and 8
// alike: the labels are drawn at the smallest legible size instead, with a line saying so.
TEST_F(ImageTextTest, SmallLegendLabelsAreDrawnAtALegibleSize) {
    ColorScaleLegend &r = legend(20, 20, 360, 20);
    r.size_factor = 0.5f;
    own_labels(r, {{40, "0"}, {200, "8"}});
    Rgb im(400, 100);
    testing::internal::CaptureStdout();
    insert_color_scale(1, im.buf(), nullptr, nullptr, im.width, im.height);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("Legend 0: labels drawn at 12 points, the smallest that stays legible "
                        "(SizeFactor=0.5 gives 9)"),
              std::string::npos)
        << said;
    const std::vector<std::string> zero = glyph(im, 0, 42, 199, 99), eight = glyph(im, 200, 42, 399, 99);
    // Digits 8 pixels tall (6 at the size asked), 0 and 8 told apart.
    EXPECT_GE(zero.size(), 8u);
    EXPECT_GE(eight.size(), 8u);
    EXPECT_NE(zero, eight);
    // Labels asked at a legible size are drawn at it, without a word.
    r.size_factor = 1;
    testing::internal::CaptureStdout();
    insert_color_scale(1, im.buf(), nullptr, nullptr, im.width, im.height);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A 169-pixel image with a legend across it at SizeFactor=1: the six default labels would
// run into one another and the end ones be cut at the image's edges. Every label drawn lies
// whole inside the image with a gap to the next; those left out are counted in a line.
TEST_F(ImageTextTest, CrowdedLegendLabelsAreNotCutAndDoNotTouch) {
    set_range(0, 1000);
    ColorScaleLegend &r = legend(0.05f, 0.1f, 0.9f, 0.15f);
    r.size_factor = 1;
    Rgb im(169, 120);
    testing::internal::CaptureStdout();
    insert_color_scale(1, im.buf(), nullptr, nullptr, im.width, im.height);
    const std::string said = testing::internal::GetCapturedStdout();
    const gryvane::legend::LegendBox b = gryvane::legend::legend_box(r, im.width, im.height);
    const std::vector<std::pair<int, int>> runs = label_runs(im, b.y + b.h + 2, im.height - 1);
    ASSERT_GE(runs.size(), 2u);
    // Each run is one whole label: as wide as one of the label texts rendered alone.
    std::vector<int> widths;
    for (int i = 0; i < r.label_count; i++) {
        const std::string text = gryvane::legend::format_value(r.label_format.c_str(), r.label_values[size_t(i)]);
        unsigned char *raster = nullptr;
        int w = 0, h = 0;
        ASSERT_EQ(string_convert(text.c_str(), "Courb.ttf", 18, 0, 0, &raster, &w, &h, 1, 0, 0), 1);
        std::free(raster);
        widths.push_back(w);
    }
    for (size_t k = 0; k < runs.size(); k++) {
        SCOPED_TRACE(k);
        const int w = runs[k].second - runs[k].first + 1;
        EXPECT_NE(std::find(widths.begin(), widths.end(), w), widths.end()) << w;
        if (k) {
            EXPECT_GT(runs[k].first, runs[k - 1].second + 1);
        }
    }
    const int left = r.label_count - int(runs.size());
    ASSERT_GT(left, 0);
    EXPECT_NE(said.find("Legend 0: " + std::to_string(left) + " of 6 labels left out: at 18 points "
                        "they would overlap the labels beside them"),
              std::string::npos)
        << said;
}
