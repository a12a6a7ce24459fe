// Transect and histogram of the generic image: points, titles and class layouts of the
// curves sent to plot window 1, read back from its record.
#include "fixtures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/forms.h"
#include "content/content.h"
#include "imageview/image_plots.h"
#include "plot/plot.h"

namespace {

using namespace imageview_test;

class ImagePlots : public ConversionState {
  protected:
    std::vector<int16_t> pixels;
    void SetUp() override {
        ConversionState::SetUp();
        for (int n = 0; n < PLOT_WINDOWS; ++n) clear_all_all(n);
        windownum = 1;
        GRWIN = &GRAPH[1];
        xplotsets_records(24);
        vexa_init_plot_stack();
        gryvane::reset_plot_param();
        Draw_Image_addmod(0);
        Drawing_window[SLOT_PLOT_SETTINGS] = WindowSlot{};
        HDFUNDEF = 3.4028235e38f;
        CONVERT.mask_detection = 0;
        ANNOT[0] = TileLabel{};
        image(40, 30, [](int r, int c) { return r * 100 + c; });
    }
    void TearDown() override {
        IMAGE.data = nullptr;
        for (int n = 0; n < PLOT_WINDOWS; ++n) clear_all_all(n);
    }
    template <typename F>
    void image(int width, int height, F value) {
        pixels.assign(size_t(width) * size_t(height), 0);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) pixels[size_t(r * width + c)] = int16_t(value(r, c));
        IMAGE.width = width;
        IMAGE.height = height;
        IMAGE.numberType = 22;
        IMAGE.data = pixels.data();
    }
    void transect(int x1, int y1, int x2, int y2) {
        IMAGE_PLOTS.line[0] = x1;
        IMAGE_PLOTS.line[1] = y1;
        IMAGE_PLOTS.line[2] = x2;
        IMAGE_PLOTS.line[3] = y2;
        plot_radial(3);
    }
    void histogram(int x1, int y1, int x2, int y2) {
        IMAGE_PLOTS.box[0] = x1;
        IMAGE_PLOTS.box[1] = y1;
        IMAGE_PLOTS.box[2] = x2;
        IMAGE_PLOTS.box[3] = y2;
        Draw_image_histogramdoit(0);
    }
    static const CurveData &curve(int slot) { return GRAPH[1].curves[slot]; }
    static std::vector<float> xs(int slot) {
        return std::vector<float>(curve(slot).x, curve(slot).x + curve(slot).count);
    }
    static std::vector<float> ys(int slot) {
        return std::vector<float>(curve(slot).y, curve(slot).y + curve(slot).count);
    }
};

TEST_F(ImagePlots, TransectPointsAndTitles) {
    transect(10, 5, 20, 5);
    ASSERT_EQ(get_plotwin_no(1), 1);
    std::vector<float> x, y;
    for (int c = 10; c <= 20; ++c) {
        x.push_back(float(c));
        y.push_back(float(500 + c));
    }
    EXPECT_EQ(xs(0), x);
    EXPECT_EQ(ys(0), y);
    EXPECT_STREQ(GRAPH[1].title, "From (x=10,y=5) to (x=20,y=5)");
    EXPECT_STREQ(GRAPH[1].xUnits, "Column number");
    EXPECT_STREQ(GRAPH[1].yUnits, "Pixel value");
    EXPECT_STREQ(GRAPH[1].axis[0].labelFormat, "%.0f");
    EXPECT_STREQ(GRAPH[1].axis[1].labelFormat, "%.0f");
    EXPECT_EQ(POSIT_CUR, 0);

    // Steep: plotted against the rows 5 to 20, columns from the inverse slope.
    transect(10, 5, 12, 20);
    ASSERT_EQ(curve(0).count, 16);
    EXPECT_EQ(xs(0).front(), 5.0f);
    EXPECT_EQ(xs(0).back(), 20.0f);
    EXPECT_EQ(ys(0)[8], float(13 * 100 + 11)) << "row 13: column trunc(8 / 7.5 + 10)";
    EXPECT_STREQ(GRAPH[1].xUnits, "Row number");

    // 45 degrees: sampled along the columns, plotted against the rows.
    transect(0, 0, 10, 10);
    ASSERT_EQ(curve(0).count, 11);
    EXPECT_EQ(xs(0)[3], 3.0f);
    EXPECT_EQ(ys(0)[3], 303.0f);
    EXPECT_EQ(POSIT_CUR, 1);

    // An end stored at the image width stops at the last column; a start left of the
    // image drops the columns below 0.
    transect(30, 5, 40, 5);
    EXPECT_EQ(curve(0).count, 10);
    EXPECT_EQ(xs(0).back(), 39.0f);
    transect(-5, 2, 5, 2);
    EXPECT_EQ(curve(0).count, 6);
    EXPECT_EQ(xs(0).front(), 0.0f);
}

TEST_F(ImagePlots, TransectPointCounts) {
    struct Case {
        int x1, y1, x2, y2, n;
    } cases[] = {{0, 0, 1, 1, 2}, {3, 3, 3, 9, 7}, {3, 9, 3, 3, 7}, {0, 0, 10, 4, 11}, {0, 0, 4, 10, 11},
                 {5, 5, 6, 5, 2}};
    for (const Case &c : cases) {
        int n = 0;
        EXPECT_EQ(radial_nbp(c.x1, c.y1, c.x2, c.y2, &n), c.n);
        EXPECT_EQ(n, c.n);
    }
    // Upward along a column, rows counted down.
    transect(4, 9, 4, 3);
    ASSERT_EQ(curve(0).count, 7);
    EXPECT_EQ(xs(0).front(), 9.0f);
    EXPECT_EQ(ys(0).back(), 304.0f);
}

TEST_F(ImagePlots, AddModeKeepsTheFirstAxisAndCyclesColours) {
    CURVE_PARAM[1].colour = -1;  // "Default"
    transect(10, 5, 20, 5);
    EXPECT_EQ(plot_rad, 0);
    PLOT_PARAM.addMode = 1;
    Draw_Image_addmod(1);
    transect(10, 5, 12, 20);
    ASSERT_EQ(get_plotwin_no(1), 2);
    EXPECT_EQ(POSIT_CUR, 0);
    EXPECT_STREQ(GRAPH[1].xUnits, "Column number");
    EXPECT_EQ(xs(1).front(), 10.0f) << "columns on the X axis";
    EXPECT_EQ(plot_rad, 1);
    EXPECT_EQ(GRAPH[1].color[1], 1);
    // A fixed colour wins over the counter, which still advances.
    CURVE_PARAM[1].colour = 7;
    transect(0, 0, 5, 0);
    EXPECT_EQ(plot_rad, 7);
    EXPECT_EQ(COLOR_PLOT, 2);
    for (int i = 0; i < 14; ++i) SET_color();
    CURVE_PARAM[1].colour = -1;
    EXPECT_EQ(SET_color(), 1) << "past 15 the counter starts again at 0";
    // Leaving add mode resets the series.
    PLOT_PARAM.addMode = 0;
    Draw_Image_addmod(0);
    EXPECT_EQ(POSIT_CUR, -1);
    EXPECT_EQ(COLOR_PLOT, -1);
    EXPECT_EQ(plot_rad, -1);
}

TEST_F(ImagePlots, ZeroTransectAndMaskFilter) {
    image(40, 30, [](int, int c) { return c < 15 ? 0 : (c == 17 ? -999 : 4); });
    transect(0, 3, 10, 3);
    EXPECT_EQ(get_plotwin_no(1), 0) << "all values 0";
    HDFUNDEF = -999.0f;
    PLOT_PARAM.maskFilter = 1;
    transect(15, 3, 25, 3);
    ASSERT_EQ(curve(0).count, 10);
    for (float v : ys(0)) EXPECT_EQ(v, 4.0f);
}

TEST_F(ImagePlots, HistogramClassLayouts) {
    image(200, 200, [](int r, int c) { return (r * 7 + c * 3) % 1000; });
    histogram(0, 0, 29, 29);
    ASSERT_EQ(get_plotwin_no(1), 1);
    EXPECT_STREQ(GRAPH[1].title, "st:   0,   0, end:  29,  29");
    EXPECT_STREQ(GRAPH[1].xUnits, "Class");
    EXPECT_STREQ(GRAPH[1].yUnits, "%");
    EXPECT_STREQ(GRAPH[1].axis[0].labelFormat, "%.0f");
    EXPECT_STREQ(GRAPH[1].axis[1].labelFormat, "%.2f");
    // Columns and rows 0 to 28: values 0 to 7*28+3*28 = 280; 900 pixels give 90 classes.
    EXPECT_EQ(IMAGE_PLOTS.minimum, 0.0f);
    EXPECT_EQ(IMAGE_PLOTS.maximum, 280.0f);
    EXPECT_EQ(IMAGE_PLOTS.scale, 90.0f / 280.0f);
    EXPECT_EQ(PLOT_PARAM.classSize, 1.0f / (90.0f / 280.0f));
    EXPECT_EQ(PLOT_PARAM.maximum, 280.0f);
    float total = 0.0f;
    for (float y : ys(0)) total += y;
    EXPECT_NEAR(total, 100.0f, 0.5f) << "all but the maximum's class, which may fall past the top";
    EXPECT_LE(xs(0).back(), 280.0f);

    histogram(0, 0, 199, 199);
    EXPECT_EQ(IMAGE_PLOTS.scale, 2048.0f / (IMAGE_PLOTS.maximum - IMAGE_PLOTS.minimum));

    // Frozen classes: the dialog's layout, the record left as it is.
    PLOT_PARAM.freeze = 1;
    PLOT_PARAM.classSize = 10.0f;
    PLOT_PARAM.minimum = 100.0f;
    PLOT_PARAM.maximum = 200.0f;
    histogram(0, 0, 29, 29);
    EXPECT_EQ(IMAGE_PLOTS.scale, 0.1f);
    EXPECT_EQ(xs(0).front(), 100.0f);
    EXPECT_LE(xs(0).back(), 200.0f);
    EXPECT_EQ(PLOT_PARAM.maximum, 200.0f);
    // Equal frozen bounds take the box's.
    PLOT_PARAM.minimum = PLOT_PARAM.maximum = 5.0f;
    histogram(0, 0, 29, 29);
    EXPECT_EQ(IMAGE_PLOTS.maximum, 280.0f);
    EXPECT_EQ(IMAGE_PLOTS.scale, 0.1f);
    EXPECT_EQ(PLOT_PARAM.maximum, 5.0f);
}

TEST_F(ImagePlots, HistogramSeriesInAddMode) {
    PLOT_PARAM.addMode = 1;
    histogram(0, 0, 10, 10);
    const float scale = IMAGE_PLOTS.scale, low = IMAGE_PLOTS.minimum;
    histogram(5, 2, 20, 8);
    EXPECT_EQ(IMAGE_PLOTS.scale, scale) << "later histograms keep the first layout";
    EXPECT_EQ(IMAGE_PLOTS.minimum, low);
    EXPECT_EQ(get_plotwin_no(1), 2);
    EXPECT_EQ(IMAGE_PLOTS.series, 1);
}

TEST_F(ImagePlots, HistogramEdgeCases) {
    // One value everywhere: one class, one point, no curve.
    image(40, 30, [](int, int) { return 7; });
    histogram(0, 0, 20, 20);
    EXPECT_EQ(IMAGE_PLOTS.scale, 1.0f);
    EXPECT_EQ(get_plotwin_no(1), 0);
    EXPECT_EQ(PLOT_PARAM.minimum, 7.0f);

    // A fill block: with the filter it neither widens the range nor counts.
    image(40, 30, [](int r, int c) { return r < 5 && c < 5 ? -999 : 10 + (r + c) % 20; });
    HDFUNDEF = -999.0f;
    histogram(0, 0, 20, 20);
    EXPECT_EQ(PLOT_PARAM.minimum, -999.0f);
    PLOT_PARAM.maskFilter = 1;
    histogram(0, 0, 20, 20);
    EXPECT_EQ(PLOT_PARAM.minimum, 10.0f);
    EXPECT_EQ(xs(0).front(), 10.0f);

    // Nothing passes the filter: nothing plotted, nothing changed.
    clear_all_all(1);
    const PlotParameters before = PLOT_PARAM;
    histogram(0, 0, 4, 4);
    EXPECT_EQ(get_plotwin_no(1), 0);
    EXPECT_EQ(PLOT_PARAM.minimum, before.minimum);
    EXPECT_EQ(PLOT_PARAM.classSize, before.classSize);
    EXPECT_EQ(IMAGE_PLOTS.series, -1);

    // Too small, or starting outside: not plotted.
    histogram(0, 0, 2, 20);
    histogram(40, 0, 45, 20);
    EXPECT_EQ(get_plotwin_no(1), 0);
    // An end past the image is lowered to its size.
    histogram(30, 20, 90, 90);
    EXPECT_EQ(IMAGE_PLOTS.box[2], 40);
    EXPECT_EQ(IMAGE_PLOTS.box[3], 30);
}

// Infinities among finite floats: the classes span the finite values and count each of
// them once (they once took the range to infinity and left the plot empty).
TEST_F(ImagePlots, HistogramOfFloatsWithInfinitiesCountsTheFiniteValues) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values(40 * 30);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c)
            values[size_t(r * 40 + c)] = float(10.0 * std::sin(r * 1.3 + c * 0.7));
    values[5 * 40 + 6] = inf;
    values[7 * 40 + 9] = -inf;
    values[12 * 40 + 20] = inf;
    IMAGE.numberType = 5;  // 32-bit float
    IMAGE.data = values.data();
    for (const auto &box : {std::vector<int>{0, 0, 39, 29}, std::vector<int>{4, 4, 12, 10}}) {
        clear_all_all(1);
        IMAGE_PLOTS.series = -1;
        histogram(box[0], box[1], box[2], box[3]);
        ASSERT_EQ(get_plotwin_no(1), 1) << "box from column " << box[0];
        // The finite values of the box, counted here from the data.
        std::vector<float> finite;
        for (int r = box[1]; r < box[3]; ++r)
            for (int c = box[0]; c < box[2]; ++c)
                if (std::isfinite(values[size_t(r * 40 + c)])) finite.push_back(values[size_t(r * 40 + c)]);
        const float lo = *std::min_element(finite.begin(), finite.end());
        const float hi = *std::max_element(finite.begin(), finite.end());
        EXPECT_EQ(IMAGE_PLOTS.minimum, lo);
        EXPECT_EQ(IMAGE_PLOTS.maximum, hi);
        const std::vector<float> x = xs(0), y = ys(0);
        ASSERT_FALSE(x.empty());
        const double width = 1.0 / double(IMAGE_PLOTS.scale);
        for (size_t k = 0; k < x.size(); ++k) {
            int n = 0;
            for (float v : finite) n += v >= x[k] && v < double(x[k]) + width;
            EXPECT_NEAR(y[k], 100.0 * n / double(finite.size()), 1e-3) << "class at " << x[k];
        }
    }
}

TEST_F(ImagePlots, ClassCountingAndBounds) {
    EXPECT_EQ([] { float s; compute_sca(900, 0, 90, &s); return s; }(), 1.0f);
    EXPECT_EQ([] { float s; compute_sca(5, 3, 3, &s); return s; }(), 1.0f);
    EXPECT_EQ([] { float s; compute_sca(100000, 0, 1024, &s); return s; }(), 2.0f);
    // A value equal to the maximum falls one class past the n classes.
    image(10, 10, [](int r, int c) { return r == 0 && c == 0 ? 100 : 0; });
    std::vector<float> counts(HISTOGRAM_CLASSES, 0.0f);
    long n = fill_plot_histo(22, 0, 0, 9, 9, counts.data(), HISTOGRAM_CLASSES, 0, 0.0f, 100.0f,
                             0.1f);
    EXPECT_EQ(n, 81);
    EXPECT_EQ(counts[10], 1.0f);
    EXPECT_EQ(counts[0], 80.0f);
    int first = -1, last = -1;
    plot_histo_bound(counts.data(), &first, &last, HISTOGRAM_CLASSES);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 11);
    std::vector<float> one(16, 0.0f);
    one[4] = 3;
    plot_histo_bound(one.data(), &first, &last, 16);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 16);
}

}  // namespace
