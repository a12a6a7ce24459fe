// The contrast-stretch dialog of the MODIS one-plane window: its histogram drawing from
// HISTOM with and without cut-offs, Apply's and the mouse's cut-offs, the area box, and
// the form on real widgets.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "imageview/imageview.h"
#include "imageview/stretch_logic.h"
#include "imageview/typed_buffers.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "support/motif_readback.h"
#include "support/xvfb.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace gryvane_test;

namespace {

class ModisStretch : public ::testing::Test {
  protected:
    void SetUp() override {
        std::free(HISTOM.bins);
        HISTOM = ModisStretchHistogram{};
        WINDOWKEEPTRACK.display_low = WINDOWKEEPTRACK.display_high = 0;
        WINDOWKEEPTRACK.number_type = 22;  // int16
        CONVERT.min = 0;
        CONVERT.max = 1000;
    }
    void TearDown() override {
        std::free(HISTOM.bins);
        HISTOM.bins = nullptr;
    }
    // HISTOM as a build leaves it: `count` bins over min..max, bin b holding counts(b).
    static void fill(int count, double min, double max, int (*counts)(int)) {
        HISTOM.bin_count = count;
        HISTOM.min = min;
        HISTOM.max = max;
        HISTOM.class_width = (max - min) / count;
        HISTOM.bins = static_cast<int *>(std::calloc(size_t(count) + 2, sizeof(int)));
        for (int b = 0; b < count; ++b) HISTOM.bins[b] = counts(b);
    }
    // Column where the bar of a picture row starts; -1 without a bar.
    static int bar_start(const std::vector<uint16_t> &p, int width, int row) {
        for (int x = 0; x < width; ++x)
            if (p[size_t(row) * width + x] == 257) return x;
        return -1;
    }
};

TEST_F(ModisStretch, RowsMapToBinsWithoutCutOffs) {
    fill(250, 0, 1000, [](int b) { return b + 1; });
    const int W = 274, H = 258;
    float lo = 0, hi = 0;
    const std::vector<uint16_t> p = gryvane::modis_stretch_histogram_picture(W, H, &lo, &hi);
    ASSERT_EQ(p.size(), size_t(W) * H);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 1000.0f);
    EXPECT_EQ(HISTOM.width, W);
    EXPECT_EQ(HISTOM.height, H);
    // Background ramp right of the bars: 255 on the top row, 0 on the bottom one.
    EXPECT_EQ(p[W - 1], 255);
    EXPECT_EQ(p[size_t(H - 1) * W + W - 1], 0);
    for (int u : {0, 1, 100, 129, 257}) {
        const int bin = int(float(u) * (250.0f / float(H)));
        const double expected = (W - 16) - double(bin + 1) * (W - 16) / 250.0;
        EXPECT_EQ(bar_start(p, W, H - 1 - u), int(expected)) << u;
    }
    // The longest bar reaches column 0.
    EXPECT_EQ(bar_start(p, W, 0), 0);
}

TEST_F(ModisStretch, CutOffsShowTheirPartAndDegenerateCasesDrawCleanly) {
    fill(250, 0, 1000, [](int b) { return b; });
    WINDOWKEEPTRACK.display_low = 500;
    WINDOWKEEPTRACK.display_high = 750;
    const int W = 100, H = 250;
    float lo = 0, hi = 0;
    std::vector<uint16_t> p = gryvane::modis_stretch_histogram_picture(W, H, &lo, &hi);
    EXPECT_EQ(lo, 500.0f);
    EXPECT_EQ(hi, 750.0f);
    // Row u shows the bin of the value u + 500 (bin 125 + u / 4); the largest count among
    // the bins between the cut-offs is bin 187's.
    EXPECT_EQ(bar_start(p, W, H - 1), int(84 - 125.0 * 84 / 187));
    EXPECT_EQ(bar_start(p, W, 0), 0);
    // Rows whose value lies past the last bin show nothing.
    WINDOWKEEPTRACK.display_low = 900;
    WINDOWKEEPTRACK.display_high = 1100;
    p = gryvane::modis_stretch_histogram_picture(W, H, &lo, &hi);
    EXPECT_EQ(bar_start(p, W, H - 1), int(84 - 225.0 * 84 / 249));
    EXPECT_EQ(bar_start(p, W, 0), -1);

    // Cut-offs beyond the data range are dropped.
    WINDOWKEEPTRACK.display_low = 2000;
    WINDOWKEEPTRACK.display_high = 3000;
    p = gryvane::modis_stretch_histogram_picture(W, H, &lo, &hi);
    EXPECT_EQ(WINDOWKEEPTRACK.display_low, -1.0f);
    EXPECT_EQ(WINDOWKEEPTRACK.display_high, -1.0f);

    struct Case {
        const char *name;
        int width, height, bins;
        double min, max;
        float low, high;
    };
    const Case cases[] = {
        {"constant plane", 274, 258, 250, 7, 7, 0, 0},
        {"constant plane with cut-offs", 274, 258, 250, 7, 7, 5, 9},
        {"ten pixels wide", 10, 258, 250, 0, 100, 0, 0},
        {"sixteen pixels wide", 16, 40, 250, 0, 100, 0, 0},
        {"one row", 274, 1, 250, 0, 100, 0, 0},
        {"one bin", 274, 258, 1, 0, 100, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::free(HISTOM.bins);
        CONVERT.min = c.min;
        CONVERT.max = c.max;
        fill(c.bins, c.min, c.max, [](int) { return 3; });
        WINDOWKEEPTRACK.display_low = c.low;
        WINDOWKEEPTRACK.display_high = c.high;
        p = gryvane::modis_stretch_histogram_picture(c.width, c.height, &lo, &hi);
        ASSERT_EQ(p.size(), size_t(c.width) * c.height);
        if (c.width <= 16) {
            for (int r = 0; r < c.height; ++r) EXPECT_EQ(bar_start(p, c.width, r), -1);
        }
    }
}

TEST_F(ModisStretch, ApplyMouseAndBoxRules) {
    gryvane::modis_stretch_apply_values("100", "300");
    EXPECT_EQ(WINDOWKEEPTRACK.display_low, 100.0f);
    EXPECT_EQ(WINDOWKEEPTRACK.display_high, 300.0f);
    gryvane::modis_stretch_apply_values("5", "5");
    EXPECT_EQ(WINDOWKEEPTRACK.display_low, 0.0f);
    EXPECT_EQ(WINDOWKEEPTRACK.display_high, 0.0f);
    gryvane::modis_stretch_apply_values("", "abc");  // both -1: none
    EXPECT_EQ(WINDOWKEEPTRACK.display_low, 0.0f);
    gryvane::modis_stretch_apply_values("x", "40");
    EXPECT_EQ(WINDOWKEEPTRACK.display_low, -1.0f);
    EXPECT_EQ(WINDOWKEEPTRACK.display_high, 40.0f);

    // Rows convert with the bin count, whatever the drawing's height.
    fill(250, 0, 1000, [](int) { return 1; });
    gryvane::modis_stretch_mouse_cutoffs(50, 200);
    EXPECT_EQ(WINDOWKEEPTRACK.display_low, float((250 - 200) * 4.0));
    EXPECT_EQ(WINDOWKEEPTRACK.display_high, float((250 - 50) * 4.0));

    struct Box {
        int x0, y0, x1, y1, e0, f0, e1, f1;
    };
    const Box boxes[] = {
        {10, 20, 50, 60, 10, 20, 50, 60},
        {50, 60, 10, 20, 10, 20, 50, 60},      // corners sorted
        {-5, -5, 500, 400, 0, 0, 200, 100},    // clamped to the view
        {300, 300, 400, 400, 190, 90, 200, 100},
        {-30, -30, -10, -10, 0, 0, 10, 10},
    };
    for (const Box &b : boxes) {
        int x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1;
        gryvane::modis_stretch_clamp_box(&x0, &y0, &x1, &y1, 200, 100);
        EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{b.e0, b.f0, b.e1, b.f1}));
    }

    // Values follow the plane's number type; calibrated types as reals.
    WINDOWKEEPTRACK.number_type = 25;
    EXPECT_EQ(gryvane::modis_stretch_value_text(4000000000.0), "4000000000");
    WINDOWKEEPTRACK.number_type = 22;
    EXPECT_EQ(gryvane::modis_stretch_value_text(12.7), "12");
}

TEST_F(ModisStretch, AreaLabelByTheViewsProjection) {
    // A linear view of 0.1 degree pixels from 10 E, 40 N, 100 rows; a no-projection view of
    // one source pixel per window pixel. No file is open: the histogram stays.
    HDFFileName[0] = '\0';
    TOWOMOD.requestedBox[0] = 10, TOWOMOD.requestedBox[2] = 40;
    TOWOMOD.xScale = TOWOMOD.yScale = 0.1;
    TOWOMOD.imageHeight = 100;
    paramsTO.code = paramsTOBE.code = 28;
    EXPECT_EQ(gryvane::modis_stretch_area(10, 20, 50, 60), "lat:(43.90,47.90) lon:(11.00,15.00)");
    EXPECT_EQ(paramsTO.code, 28);
    TOWOMOD.xScale = TOWOMOD.yScale = 1;
    paramsTO.code = paramsTOBE.code = 30;
    EXPECT_EQ(gryvane::modis_stretch_area(10, 20, 50, 60), "(line: 20 to 60 Column: 10 to 50)");
    EXPECT_EQ(HISTOM.bins, nullptr);
}

TEST_F(ModisStretch, DialogShowsEmptyCutOffsAndTheHistogramRange) {
    auto server = open_own_display();
    ASSERT_TRUE(server);
    start_windows();
    MAINWINDOWTYPE = 0;
    Set_mmzM();
    EXPECT_EQ(Drawing_window[SLOT_MODIS_STRETCH].created, 0);  // only for one plane

    MAINWINDOWTYPE = 1;
    fill(250, 3, 903, [](int b) { return b % 7; });
    for (int type : {22, 25, 5}) {
        WINDOWKEEPTRACK.number_type = type;
        Set_mmzM();
        pump_toolkit();
        Widget top = Drawing_window[SLOT_MODIS_STRETCH].widget;
        ASSERT_TRUE(top);
        EXPECT_EQ(title_of(XtParent(top)), "HDF_set_stretch_MODIS");
        EXPECT_EQ(gryvane::text_of(XtNameToWidget(top, "*text40")), "") << type;
        EXPECT_EQ(gryvane::text_of(XtNameToWidget(top, "*text41")), "") << type;
        EXPECT_EQ(label_string(XtNameToWidget(top, "label86")), "3");
        EXPECT_EQ(label_string(XtNameToWidget(top, "label87")), "903");
    }
    // The drawing is shown with its own bin count when a build counts again.
    int w = 0, h = 0;
    ASSERT_EQ(modis_stretch_dialog_shown(&w, &h), 1);
    EXPECT_EQ(h, 258);
    EXPECT_NE(HISTOM.pixmap, 0u);

    WINDOWKEEPTRACK.display_low = 10;
    WINDOWKEEPTRACK.display_high = 20;
    WINDOWKEEPTRACK.number_type = 22;
    Draw_mmzM();
    Widget top = Drawing_window[SLOT_MODIS_STRETCH].widget;
    EXPECT_EQ(gryvane::text_of(XtNameToWidget(top, "*text40")), "10");
    EXPECT_EQ(gryvane::text_of(XtNameToWidget(top, "*text41")), "20");

    XtCallCallbacks(XtNameToWidget(top, "pushButton34"), XmNactivateCallback, nullptr);
    EXPECT_EQ(Drawing_window[SLOT_MODIS_STRETCH].shown, 0);
    EXPECT_EQ(modis_stretch_dialog_shown(&w, &h), 0);
    XtDestroyWidget(XtParent(top));
    pump_toolkit();
    EXPECT_EQ(Drawing_window[SLOT_MODIS_STRETCH].created, 0);
}

}  // namespace
