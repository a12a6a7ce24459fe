// The zoom window's read-out and plots without a display: plot kinds and their controls,
// the pixel spectrum, transects, histograms, scatter diagrams and footprints selected
// from the scatter plot, read back from the plot records.
#include "airs_test_support.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "modis/modis.h"

using namespace airs_test;
using namespace gryvane_test;

namespace {

class AirsPlots : public AirsState {
  protected:
    std::vector<float> lat, lon;
    SatelliteFileState savedGeo = ATMCOR;
    void SetUp() override {
        AirsState::SetUp();
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 4; ++x) {
                lat.push_back(float(airs_fixture_latitude(x, y)));
                lon.push_back(float(airs_fixture_longitude(x, y)));
            }
        ATMCOR.fileLat = lat.data();
        ATMCOR.fileLon = lon.data();
        ATMCOR.fileGeoWidth = 4;
        ATMCOR.fileGeoHeight = 6;
    }
    void TearDown() override {
        ATMCOR = savedGeo;
        AirsState::TearDown();
    }
    static std::vector<float> xs(int w, int slot) {
        return {curve(w, slot).x, curve(w, slot).x + curve(w, slot).count};
    }
    static std::vector<float> ys(int w, int slot) {
        return {curve(w, slot).y, curve(w, slot).y + curve(w, slot).count};
    }
    static double radiance(int x, int y, int k) { return AIRS.cube[(long(y) * 4 + x) * 2378 + k]; }
};

TEST_F(AirsPlots, PlotKindsShowTheirControls) {
    const std::set<std::string> all = {"bulletinBoard28", "bulletinBoard30", "bulletinBoard31",
                                       "pushButton55",    "pushButton56",    "label152",
                                       "pushButton49",    "toggleButton63"};
    const struct {
        int kind;
        std::set<std::string> shown;
    } cases[] = {
        {-1, {}},
        {0, {"pushButton49", "toggleButton63", "bulletinBoard28"}},
        {1, {"pushButton49", "toggleButton63", "pushButton55", "pushButton56"}},
        {2, {"pushButton49", "toggleButton63", "pushButton55", "pushButton56", "bulletinBoard31"}},
        {3, {"pushButton49", "toggleButton63", "pushButton55", "pushButton56", "bulletinBoard30"}},
    };
    for (const auto &c : cases) {
        Plot_AIRS(c.kind);
        EXPECT_EQ(AIRS.plot_kind, c.kind);
        EXPECT_EQ(AIRS.spectrum_on, c.kind == 0 ? 1 : 0);
        EXPECT_EQ(view.mapped, c.shown) << c.kind;
        std::set<std::string> hidden;
        for (const std::string &n : all)
            if (!c.shown.count(n)) hidden.insert(n);
        EXPECT_EQ(view.unmapped, hidden) << c.kind;
    }
    set_plotype(2);
    EXPECT_EQ(view.option, 2);
    set_plotype(9);
    EXPECT_EQ(view.option, -1);
}

TEST_F(AirsPlots, ReadOutWritesValuesAndPlotsTheSpectrum) {
    temperatures();
    Plot_AIRS(0);
    prt_value(1, 2);
    EXPECT_EQ(view.labels["label134"], "y=2 x=1");
    char expected[96];
    std::snprintf(expected, sizeof expected, "value=%.4f (262.00 K)", radiance(1, 2, 0));
    EXPECT_EQ(view.labels["label140"], expected);
    std::snprintf(expected, sizeof expected, "lat=%.3f lon=%.3f", double(lat[9]), double(lon[9]));
    EXPECT_EQ(view.labels["label138"], expected);
    EXPECT_EQ(view.labels["label151"], "pixel no: 2378 over 2378");
    ASSERT_EQ(curve(2, 0).count, 2378);
    const std::vector<float> x = xs(2, 0), y = ys(2, 0);
    for (int k = 0; k < 2378; ++k) {
        ASSERT_EQ(x[size_t(k)], AIRS_BANDS[k]) << k;
        ASSERT_NEAR(y[size_t(k)], 262.0, 0.01) << k;
    }
    EXPECT_STREQ(GRAPH[2].title, "AIRS Brightness temperature");
    EXPECT_STREQ(GRAPH[2].yUnits, "Brightness temperature");
    EXPECT_EQ(CURVE_PARAM[2].mark, 9);
    EXPECT_EQ(FIRSTPLOT, 0);

    // The same footprint again reads nothing out.
    view.labels.clear();
    prt_value(1, 2);
    EXPECT_TRUE(view.labels.empty());

    // Missing channels plot as the missing value and are not counted; without add mode
    // the new spectrum replaces the first.
    prt_value(0, 0);
    EXPECT_EQ(view.labels["label151"], "pixel no: 2377 over 2378");
    EXPECT_EQ(xs(2, 0)[99], -8421.0f);
    EXPECT_EQ(ys(2, 0)[99], -8421.0f);
    EXPECT_EQ(curve(2, 1).allocated, 0);
    // A footprint with every channel missing still sends its curve, counted 0; it is
    // shown as stored with a temperature computed from it.
    view.toggles.insert("toggleButton63");
    prt_value(3, 5);
    EXPECT_EQ(view.labels["label151"], "pixel no: 0 over 2378");
    std::snprintf(expected, sizeof expected, "value=-9999.0000 (%.2f K)",
                  double(airs_planck_temperature(AIRS_BANDS[0], -9999.0f)));
    EXPECT_EQ(view.labels["label140"], expected);
    EXPECT_EQ(AIRS_PLOT.spectrum_curve, 2);
    EXPECT_EQ(CURVE_PARAM[2].colour, 2);

    // No geolocation: dots.
    ATMCOR.fileLat = nullptr;
    prt_value(2, 2);
    EXPECT_EQ(view.labels["label138"], "..................");
}

TEST_F(AirsPlots, TransectsFollowTheLineAndKeepTheFirstAxis) {
    plot_AIRS_radial(0, AIRS_BANDS[0], 2, 5, 2, 1, 0);
    EXPECT_EQ(POSIT_CUR, 1);
    EXPECT_EQ(xs(3, 0), (std::vector<float>{5, 4, 3, 2, 1}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ys(3, 0)[size_t(i)], float(radiance(2, 5 - i, 0)));
    EXPECT_STREQ(GRAPH[3].xUnits, "Row number");
    EXPECT_STREQ(GRAPH[3].yUnits, "Radiance");
    EXPECT_STREQ(GRAPH[3].title, "[649.548 cm-1] From (x=2,y=5) to (x=2,y=1)");

    // Steep diagonal: one point a row, column (int)((y - y1) / m + x1).
    temperatures();
    plot_AIRS_radial(0, AIRS_BANDS[0], 0, 0, 3, 5, 0);
    EXPECT_EQ(xs(3, 0), (std::vector<float>{0, 1, 2, 3, 4, 5}));
    const int columns[6] = {0, 0, 1, 1, 2, 3};
    for (int y = 0; y < 6; ++y)
        EXPECT_NEAR(ys(3, 0)[size_t(y)], y == 5 ? -8421.0 : airs_fixture_temperature(columns[y], y), 0.01);
    EXPECT_STREQ(GRAPH[3].yUnits, "Brightness temperature");

    // In add mode a flat line stays on the row axis of the first, as curve 1.
    plot_AIRS_radial(1, AIRS_BANDS[0], 0, 1, 3, 1, 0);
    EXPECT_STREQ(GRAPH[3].xUnits, "Row number");
    EXPECT_EQ(curve(3, 1).count, 4);
    EXPECT_EQ(xs(3, 1), (std::vector<float>{1, 1, 1, 1}));
    // Points outside the cube are left out; short lines give their two ends.
    float x[16], y[16];
    int n = 16;
    POSIT_CUR = 0;
    fill_AIRS_xvalues(0, 2, 1, 6, 1, x, y, &n);
    EXPECT_EQ(n, 2);
    n = 16;
    fill_AIRS_xvalues(0, 1, 1, 2, 2, x, y, &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(x[0], 1.0f);
    EXPECT_EQ(x[1], 2.0f);
}

TEST_F(AirsPlots, HistogramsCountFootprintsInSharedClasses) {
    Plot_AIRS(2);
    plot_AIRS_histo(0);  // no box yet: the whole granule
    EXPECT_EQ(AIRS_PLOT.histogram_x_max, 4);
    EXPECT_EQ(AIRS_PLOT.histogram_y_max, 6);
    EXPECT_STREQ(GRAPH[4].yUnits, "% (23 pixels)");
    EXPECT_STREQ(GRAPH[4].title, "st:   0,   0, end:   4,   6");
    EXPECT_STREQ(GRAPH[4].xUnits, "Class (Radiance)");
    const std::vector<float> percent = ys(4, 0);
    EXPECT_NEAR(std::accumulate(percent.begin(), percent.end(), 0.0), 100.0, 1e-3);
    double lo, hi;
    Zel_get_AIRS_minmax_filterNC(0, 0, 0, 4, 6, &lo, &hi);
    EXPECT_EQ(AIRS_PLOT.histogram_min, lo);
    EXPECT_EQ(AIRS_PLOT.histogram_max, hi);
    EXPECT_FLOAT_EQ(float(AIRS_PLOT.histogram_last_scale), float(50.0 / (hi - lo)));
    char text[64];
    std::snprintf(text, sizeof text, "min : %.2f", lo);
    EXPECT_EQ(view.labels["label145"], text);

    // Add mode over a smaller box reuses the classes; one footprint counts 100 %.
    view.toggles.insert("toggleButton63");
    plot_AIRS_histodoit(1, AIRS_BANDS[0], 1, 1, 2, 2, 0);
    EXPECT_EQ(AIRS_PLOT.histogram_min, lo);
    EXPECT_EQ(AIRS_PLOT.histogram_max, hi);
    EXPECT_STREQ(GRAPH[4].yUnits, "% (1 pixels)");
    ASSERT_GT(curve(4, 1).count, 0);
    const std::vector<float> one = ys(4, 1);
    EXPECT_EQ(*std::max_element(one.begin(), one.end()), 100.0f);

    // Frozen bounds typed as temperatures: 50 classes between the radiances of 220 K and
    // 300 K at the current channel; footprints outside are not counted.
    temperatures();
    view.toggles.insert("toggleButton62");
    view.texts["text72"] = "220";
    view.texts["text73"] = "300";
    view.toggles.erase("toggleButton63");
    plot_AIRS_histo(0);
    EXPECT_NEAR(AIRS_PLOT.histogram_min, 47.3317, 1e-4);
    EXPECT_NEAR(AIRS_PLOT.histogram_max, 151.5562, 1e-4);
    EXPECT_NEAR(AIRS_PLOT.histogram_step, (151.556183 - 47.331703) / 50, 1e-4);
    EXPECT_STREQ(GRAPH[4].xUnits, "Class (Brightness temperature)");
    EXPECT_STREQ(GRAPH[4].yUnits, "% (23 pixels)");  // 240 K to 292 K all inside
    EXPECT_EQ(view.labels["label145"], "min : 220.00");
    EXPECT_EQ(view.labels["label146"], "max : 300.00");
    view.texts["text72"] = "250";
    plot_AIRS_histo(0);
    EXPECT_STREQ(GRAPH[4].yUnits, "% (19 pixels)");  // 240 to 246 K fall below
    const std::vector<float> frozen = ys(4, 0);
    EXPECT_NEAR(std::accumulate(frozen.begin(), frozen.end(), 0.0), 100.0, 1e-3);
}

TEST_F(AirsPlots, ScatterChannelsBoxesPixelsAndSelection) {
    Plot_AIRS(3);
    plot_AIRS_bidim(0, -1, -1);
    EXPECT_EQ(view.texts["text66"], "   1");
    EXPECT_EQ(view.texts["text67"], "   2");
    EXPECT_EQ(AIRS_PLOT.scatter_channel_x, 0);
    EXPECT_EQ(AIRS_PLOT.scatter_channel_y, 1);
    EXPECT_EQ(curve(5, 0).count, 23);
    EXPECT_STREQ(GRAPH[5].xUnits, "649.548 cm-1 (Radiance)");
    EXPECT_STREQ(GRAPH[5].title, "st:   0,   0, end:   4,   6");
    EXPECT_EQ(AIRS_PLOT.scatter_curve, 1);

    view.texts["text66"] = "0";
    view.texts["text67"] = "3000";
    plot_AIRS_bidim(0, -1, -1);
    EXPECT_EQ(view.texts["text66"], "   1");
    EXPECT_EQ(view.texts["text67"], "2378");
    EXPECT_EQ(AIRS_PLOT.scatter_channel_y, 2377);

    // By pixel: each footprint read out adds a point to the same curve.
    view.toggles.insert("toggleButton64");
    view.texts["text67"] = "2";
    AIRSPlotvaluesbidim(1, 2);
    AIRSPlotvaluesbidim(2, 2);
    AIRSPlotvaluesbidim(3, 5);  // missing: no point
    AIRSPlotvaluesbidim(1, 2);
    EXPECT_EQ(AIRS_PLOT.pixel_count, 3);
    EXPECT_STREQ(GRAPH[5].title, "By pixels");
    ASSERT_EQ(curve(5, 0).count, 3);
    EXPECT_EQ(xs(5, 0), (std::vector<float>{float(radiance(1, 2, 0)), float(radiance(2, 2, 0)),
                                            float(radiance(1, 2, 0))}));

    // Footprints whose two values fall in a box of the plot are marked.
    const float a = float(radiance(1, 2, 0)), b = float(radiance(1, 2, 1));
    ASSERT_TRUE(gryvane::airs_select_footprints(a - 0.001f, b - 0.001f, a + 0.001f, b + 0.001f));
    ASSERT_NE(AIRS_PLOT.selection_mask, nullptr);
    int marked = 0;
    for (int i = 0; i < 24; ++i) marked += AIRS_PLOT.selection_mask[i];
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(AIRS_PLOT.selection_mask[2 * 4 + 1], 1);
    AIRSClearPlots();
    EXPECT_EQ(AIRS_PLOT.selection_mask, nullptr);
    EXPECT_EQ(AIRS_PLOT.pixel_x_values, nullptr);
    EXPECT_EQ(AIRS_PLOT.pixel_count, 0);
    EXPECT_EQ(curve(5, 0).allocated, 0);
}

TEST_F(AirsPlots, BoxesDraggedOnMapsFollowTheCornersFound) {
    // Corner lookups 1 (lat1, lon1), 2 (lat1, lon2), 3 (lat2, lon2), 4 (lat2, lon1):
    // rows 10, 20, 30, 40 and columns 1, 2, 3, 4; the bounds start at -1.
    const int rows[4] = {10, 20, 30, 40}, columns[4] = {1, 2, 3, 4};
    const struct {
        int found[4];
        int yMin, yMax, xMin, xMax;
    } cases[] = {
        {{0, 0, 0, 1}, 10, 40, 4, 1},   {{0, 0, 1, 0}, 10, 30, 1, 3},
        {{0, 1, 0, 0}, 20, 30, 3, 2},   {{1, 0, 0, 0}, 10, 30, 1, 3},
        {{0, 0, 1, 1}, -1, 30, 3, 4},   {{0, 1, 1, 0}, 20, 30, -1, 3},
        {{1, 1, 0, 0}, 20, -1, 1, 2},   {{1, 0, 0, 1}, 10, 40, 1, -1},
        {{1, 1, 1, 0}, 10, 30, 1, 2},   {{1, 1, 0, 1}, 10, 40, 1, 2},
        {{1, 0, 1, 1}, 10, 40, 1, 3},   {{0, 1, 1, 1}, 20, 30, 4, 3},
        {{0, 0, 0, 0}, -1, -1, -1, -1}, {{1, 1, 1, 1}, -1, -1, -1, -1},
        {{1, 0, 1, 0}, -1, -1, -1, -1},
    };
    for (const auto &c : cases) {
        int yMin = -1, yMax = -1, xMin = -1, xMax = -1;
        gryvane::airs_corner_box(c.found, rows, columns, &yMin, &yMax, &xMin, &xMax);
        const std::string pattern = {char('0' + c.found[0]), char('0' + c.found[1]),
                                     char('0' + c.found[2]), char('0' + c.found[3])};
        EXPECT_EQ(yMin, c.yMin) << pattern;
        EXPECT_EQ(yMax, c.yMax) << pattern;
        EXPECT_EQ(xMin, c.xMin) << pattern;
        EXPECT_EQ(xMax, c.xMax) << pattern;
    }
}

}  // namespace
