// Surface display without a screen: the plot colour tables and colour-label bars, the
// display engine's slots, clearing, levels, stretch and formats, the drawing of a traced
// level, the eight even levels and the colour-scale ticks read from level texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/display.h"
#include "plot/plot.h"
#include "plot_fixture.h"

using namespace gryvane::surface;

namespace {

// The value depends on the column alone, rows being stored one after another. Level lines are
// therefore vertical, and the place where a level crosses can be worked out by hand.
std::vector<float> ramp_grid(int nx, int ny, float scale = 1.0f) {
    std::vector<float> g;
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) g.push_back(float(c) * scale);
    return g;
}

}  // namespace

// The engine keeps its slots, the current slot number and a run flag in globals that outlast a
// test, so the fixture puts them back on both sides. show() drives the whole engine for one
// window, while the tests of single steps fill slot 0 by hand and call the step directly.
class SurfaceDisplayRecords : public PlotRecords {
protected:
    void SetUp() override {
        PlotRecords::SetUp();
        init_Gfx();
        setpointer = -1;
        USER_LUT.lut_number = 2;
    }
    void TearDown() override {
        for (int s = 0; s < SLOTS; ++s) {
            // A test may fill a slot without marking it, as the one that puts malloc'ed points
            // into Tria[0] does, so the mark is set here before each slot is cleared.
            Tria[s].in_use = 1;
            clear_DataStructure(s);
        }
        setpointer = -1;
        // A run flag left at 1 would make the engine ignore the calls of the next test.
        Plot_Contour_ValuesnetRUN = 0;
        PlotRecords::TearDown();
    }
    // The engine on window `w` with a 4 x 3 ramp over 0..30 x 0..20.
    void show(int w, int levels = 0, const float *values = nullptr, int keep_extent = 0,
              float map_factor = 10.0f, char *format = nullptr, const float *stretch = nullptr,
              int keep_curves = 0) {
        // The engine call below is given no window number; it works on the current window, so
        // windownum and GRWIN must both be set first.
        windownum = w;
        GRWIN = &GRAPH[w];
        // The columns hold 0, 10, 20 and 30 over an x extent of 0 to 30, so the value at a point
        // equals its x coordinate.
        std::vector<float> grid = ramp_grid(4, 3, 10.0f);
        float *data = grid.data();
        static const int32_t on[5] = {1, 0, 0, 0, 0};
        // There is one entry per level. With no levels the vectors are empty and their data() must
        // not be read.
        std::vector<int32_t> colours(size_t(levels), 3), styles(size_t(levels), 0),
            widths(size_t(levels), 1), labels(size_t(levels), 1);
        // Value range first, colour range second: 0 to 30 is spread over colours 0 to 255.
        const float plain[4] = {0, 30, 0, 255};
        char *fmt = format;
        Plot_Contour_Valuesnet(&data, 4, 3, PLOT_MISSING, map_factor, levels, 0, 30, 0, 20, values,
                               colours.data(), styles.data(), widths.data(), labels.data(), on,
                               stretch ? stretch : plain, 2, nullptr, nullptr, nullptr,
                               keep_extent, 1, &fmt, keep_curves);
    }
    static int curves(int w) {
        int n = 0;
        // Counts the allocated entries wherever they stand, so gaps in the curve table do no harm.
        for (int i = 0; i < PLOT_CURVES; ++i) n += GRAPH[w].curves[i].allocated != 0;
        return n;
    }
};

TEST_F(SurfaceDisplayRecords, PlotTablesAndTheirNumbers) {
    uint16_t r[256], g[256], b[256];
    ASSERT_TRUE(plot_table(2, r, g, b));
    // Control colour k sits at entry 16k + 15 and the entries before it lead up to it. Entry 15 is
    // 85, and entry 0 is one sixteenth of the way from black: 85 / 16 = 5.3, stored as 5.
    EXPECT_EQ(r[0], 5);
    EXPECT_EQ(g[0], 5);
    EXPECT_EQ(b[0], 5);
    EXPECT_EQ(r[15], 85);
    EXPECT_EQ(g[15], 85);
    EXPECT_EQ(b[15], 85);
    EXPECT_EQ(r[255], 255);  // last control colour of color1: 15, 0, 0
    EXPECT_EQ(g[255], 0);
    ASSERT_TRUE(plot_table(9, r, g, b));
    // This table has flat steps of 16 entries, probed inside each step: step 1 gives 255 / 16 =
    // 15.9, stored as 15, and step 15 gives 239.
    for (int s = 0; s < 16; ++s) EXPECT_EQ(r[16 * s + 7], s == 15 ? 239 : int(s / 16.0 * 255)) << s;
    ASSERT_TRUE(plot_table(4, r, g, b));
    EXPECT_EQ(r[15], 255);  // first control colour of colorunigeo: 255, 255, 191
    EXPECT_EQ(b[15], 191);
    ASSERT_TRUE(plot_table(10, r, g, b));
    // Here each control colour fills a block of 16 entries, so the second one covers 16 to 31.
    // Components of 0 to 15 are multiplied by 17, which takes 15 to 255.
    EXPECT_EQ(r[16], 6 * 17);  // second colour of color1: 6, 0, 7
    EXPECT_EQ(b[31], 7 * 17);
    EXPECT_FALSE(plot_table(0, r, g, b));
    EXPECT_FALSE(plot_table(15, r, g, b));

    // Image-window number 12 ("X11 (64 colors)") is plot table 3: colorsp in blocks of 4.
    std::memset(COLORMAP.lutRed, 0, sizeof COLORMAP.lutRed);
    conv_drop_lut(12);
    // The current table is remembered under its plot number, 3, and not under the image-window
    // number 12 that was passed in.
    EXPECT_EQ(USER_LUT.lut_number, 3);
    const int first[3] = {50, 191, 193}, second[3] = {0, 147, 143};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(COLORMAP.lutRed[k], first[0]);
        EXPECT_EQ(COLORMAP.lutGreen[k], first[1]);
        EXPECT_EQ(COLORMAP.lutBlue[k], first[2]);
    }
    EXPECT_EQ(COLORMAP.lutGreen[4], second[1]);
    // X colour components have 16 bits, so the table value is multiplied by 256: 147 becomes
    // 37632.
    EXPECT_EQ(COLORMAP.tableColors[4].green, second[1] * 256);
    EXPECT_EQ(COLORMAP.tableColors[4].flags, DoRed | DoGreen | DoBlue);
    EXPECT_EQ(GRAPH[1].map.red[0], first[0]) << "the current window's map table";
    // 0, 15 and a database number load nothing; 8421 reloads the current table.
    for (int n : {0, 15, -1}) {
        conv_drop_lut(n);
        EXPECT_EQ(USER_LUT.lut_number, 3) << n;
        EXPECT_EQ(COLORMAP.lutRed[0], first[0]) << n;
    }
    // The window's table is wiped first, so that the value checked afterwards can only come from
    // the reload.
    std::memset(GRAPH[1].map.red, 0, sizeof GRAPH[1].map.red);
    drop_plot_lut(8421);
    EXPECT_EQ(GRAPH[1].map.red[3], first[0]);
    EXPECT_EQ(USER_LUT.lut_number, 3);
    Set_rainbow(2);
    EXPECT_EQ(USER_LUT.lut_number, 12);
}

TEST_F(SurfaceDisplayRecords, ColourLabelBars) {
    struct {
        float low, high;
        int init;
        std::vector<float> labels;
        const char *format;
    } rows[] = {
        {0, 0, 3, {0, 100, 200}, "%.0f"},
        {0, 0, 4, {0, 100, 200}, "%.2f"},
        {0.2f, 0.7f, 3, {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}, "%.3f"},
        {-3, 12, 3, {0, 4, 8, 12}, "%.1f"},
        {-500, -120, 3, {-500, -400, -300, -200}, "%.0f"},
    };
    // Ticks are the multiples of a round step that lie inside the range. From -3 to 12 the step is
    // 4 and the first tick is 0; from -500 to -120 the step is 100 and -200 is the last. The first
    // two rows show that the two initialisers agree on the ticks but not on the format.
    for (auto &row : rows) {
        set_mapping_strech(1, row.low, row.high, 0, 255);
        if (row.init == 3) color_label_init3(1);
        else color_label_init4(1);
        const ColorScaleBar &b = GRAPH[1].scale[0];
        ASSERT_EQ(b.count, int(row.labels.size())) << row.low << ".." << row.high;
        // A step such as 0.1 has no exact float form, hence the tolerance.
        for (size_t k = 0; k < row.labels.size(); ++k) EXPECT_NEAR(b.positions[k], row.labels[k], 1e-5);
        EXPECT_STREQ(b.format, row.format);
        EXPECT_EQ(b.on, 1);
        EXPECT_EQ(b.side, 1);
        EXPECT_EQ(b.mode, 10);
    }
    const ColorScaleBar &b = GRAPH[1].scale[0];
    EXPECT_FLOAT_EQ(b.x1, -0.14f);
    EXPECT_FLOAT_EQ(b.y2, 1.18f);
    // The second initialiser also places the bar differently. b refers to the live record, so it
    // shows the new place without being fetched again.
    color_label_init4(1);
    EXPECT_FLOAT_EQ(b.x1, -0.148f);
    EXPECT_FLOAT_EQ(b.x2, 0.187f);
    // Without a stretch the current slot's level range serves.
    clear_pmima(1);
    setpointer = 2;
    Gfx[2].value_min = 10;
    Gfx[2].value_max = 30;
    color_label_init3(1);  // span 20, step 4 from 8
    // The multiples of 4 between 10 and 30 are 12, 16, 20, 24 and 28.
    EXPECT_EQ(b.count, 5);
    EXPECT_FLOAT_EQ(b.positions[0], 12);
    EXPECT_FLOAT_EQ(b.positions[4], 28);
    // Ticks of level texts do not survive into a bar of rounded values.
    char text[] = " 12 12 ";
    Plot_annalzlvalues(text);
    ASSERT_NE(b.texts[0], nullptr);
    color_label_init3(1);
    EXPECT_EQ(b.texts[0], nullptr);
}

TEST_F(SurfaceDisplayRecords, EngineSlotRingAndReuse) {
    // Each new window takes the next slot, so windows 1 to 5 fill slots 0 to 4 and the sixth wraps
    // round to slot 0.
    for (int w = 1; w <= 5; ++w) {
        show(w);
        EXPECT_EQ(setpointer, w - 1) << w;
        EXPECT_EQ(Tria[w - 1].in_use, 1);
        EXPECT_EQ(Gfx[w - 1].window, w);
    }
    show(6);
    EXPECT_EQ(setpointer, 0);
    show(6);  // the window shows a map: the slot is reused
    EXPECT_EQ(setpointer, 0);
    // The flag has to be down again after a finished run, otherwise later displays would be
    // ignored.
    EXPECT_EQ(Plot_Contour_ValuesnetRUN, 0);
    // A call during a run changes nothing.
    Plot_Contour_ValuesnetRUN = 1;
    show(7);
    EXPECT_EQ(setpointer, 0);
    EXPECT_EQ(GRAPH[7].map.surfacePresent, 0);
}

TEST_F(SurfaceDisplayRecords, EngineMapExtentStretchAndFormat) {
    show(1);
    const ImageMapState &m = GRAPH[1].map;
    EXPECT_EQ(m.surfacePresent, 1);
    EXPECT_EQ(m.shown, 1);
    EXPECT_EQ(m.gridColumns, 4);
    EXPECT_EQ(m.gridRows, 3);
    EXPECT_EQ(m.pointCount, 12);
    // A grid of 4 x 3 points has 3 x 2 cells of two triangles each, which gives 12 and happens to
    // equal the point count.
    EXPECT_EQ(m.triangleCount, 12);
    // Point 1 is the second column of the first row, so the column runs fastest.
    EXPECT_EQ(m.pointValue[1], 10.0f);
    EXPECT_EQ(m.tenWords[4], 0.0f);
    EXPECT_EQ(m.tenWords[5], 30.0f);
    EXPECT_EQ(m.tenWords[7], 20.0f);
    EXPECT_EQ(m.tenWords[9], 30.0f);  // value range
    EXPECT_EQ(m.gfx.x_max, 30.0f);
    EXPECT_EQ(m.gfx.value_max, 30.0f);
    EXPECT_EQ(GRAPH[1].limits[3], 30.0f);
    EXPECT_EQ(curves(1), 0);
    // -1 stands for a level without a curve; 0 would not do, as it is a valid curve number.
    for (int32_t c : Gfx[0].level_curves) ASSERT_EQ(c, -1);
    EXPECT_EQ(SEND_DONE[0], 1);
    EXPECT_EQ(contour_adding[1][1], 1);
    EXPECT_EQ(NEAR_PIXEL[0], 1);
    EXPECT_EQ(m.nearestPixel, 1);
    EXPECT_EQ(GRAPH[1].sampling[0], 10.0f);

    struct {
        float factor, want;
    } factors[] = {{0.1f, 1.0f}, {0.11f, 0.11f}, {-3, 1.0f}};
    // A factor of 0.1 or less is replaced by 1, negative ones included, while 0.11 is just large
    // enough to be kept.
    for (auto &f : factors) {
        show(1, 0, nullptr, 0, f.factor);
        EXPECT_EQ(GRAPH[1].sampling[0], f.want) << f.factor;
    }
    const float stretch[4] = {1, 2, 254.6f, 0.4f};
    show(1, 0, nullptr, 0, 10, nullptr, stretch);
    // The colour ends are rounded to whole numbers: 254.6 gives 255 and 0.4 gives 0. A first
    // colour above the last is kept in that order, which reverses the scale.
    EXPECT_EQ(m.stretchFirst, 255);
    EXPECT_EQ(m.stretchLast, 0);
    const float below[4] = {1, 2, -0.7f, 3.5f};
    show(1, 0, nullptr, 0, 10, nullptr, below);
    // -0.7 ends at 0 and not at -1, so the colour number stays in range; 3.5 goes up to 4.
    EXPECT_EQ(m.stretchFirst, 0);
    EXPECT_EQ(m.stretchLast, 4);

    char text[] = "levels";
    show(1, 0, nullptr, 0, 10, text);
    // A text without a number conversion cannot serve as a label format, so the default takes its
    // place; the valid one further down is kept unchanged.
    EXPECT_STREQ(GRAPH[1].contourLabelFormat, "%.3g");
    char good[] = "%.1f";
    show(1, 0, nullptr, 0, 10, good);
    EXPECT_STREQ(GRAPH[1].contourLabelFormat, "%.1f");
}

TEST_F(SurfaceDisplayRecords, EngineLevelsBecomeCurvesInWorldUnits) {
    const float levels[3] = {5, 15, 99};  // the last crosses nothing
    show(1, 3, levels);
    const SurfaceDisplay &g = Gfx[0];
    // The count includes the level 99 that lies above the highest value, 30. Its curve number
    // stays -1, so code that walks the levels must test for that.
    EXPECT_EQ(g.nb_levels, 3);
    EXPECT_EQ(NbContours, 3);
    ASSERT_EQ(g.level_curves[0], 0);
    ASSERT_EQ(g.level_curves[1], 1);
    EXPECT_EQ(g.level_curves[2], -1);
    EXPECT_EQ(curves(1), 2);
    const CurveData &c = GRAPH[1].curves[1];
    ASSERT_EQ(c.count, 6);  // 3 rows and 2 cell diagonals down x = 15, then the pen lift
    for (int k = 0; k < 5; ++k) {
        // Value equals x here, so level 15 runs down x = 15. The grid rows give y = 20, 10 and 0,
        // and the cell diagonals add 15 and 5 between them.
        EXPECT_NEAR(c.x[k], 15.0, 1e-4) << k;
        EXPECT_NEAR(c.y[k], 20.0 - 5.0 * k, 1e-4) << k;
    }
    EXPECT_EQ(c.x[5], PLOT_MISSING);
    EXPECT_EQ(c.y[5], PLOT_MISSING);
    EXPECT_EQ(GRAPH[1].kind[1], 1);
    EXPECT_EQ(GRAPH[1].contourLabelDraw, 1);
    EXPECT_EQ(Tria[0].contour_x, nullptr) << "a drawn level releases its points";

    // keep_curves keeps them; a second display without it clears them.
    show(1, 0, nullptr, 0, 10, nullptr, nullptr, 1);
    EXPECT_EQ(curves(1), 2);
    show(1);
    EXPECT_EQ(curves(1), 0);
}

TEST_F(SurfaceDisplayRecords, KeepExtentOnlyForAWindowShowingAMap) {
    // The keep flag is set although there is no map whose extent could be kept, so the engine must
    // fall back on the grid's own 0 to 30.
    show(2, 0, nullptr, 1);  // fresh window: the grid's extent
    EXPECT_EQ(GRAPH[2].map.gfx.x_max, 30.0f);
    xplot_limit_map(2, 5, 25, 2, 18);
    show(2, 0, nullptr, 1);
    EXPECT_EQ(GRAPH[2].map.gfx.x_min, 5.0f);
    EXPECT_EQ(GRAPH[2].map.gfx.x_max, 25.0f);
    EXPECT_EQ(GRAPH[2].map.tenWords[7], 18.0f);
    // The kept extent has to reach the engine's slot as well as the window record, since the
    // traced points are scaled with the limits in the slot.
    EXPECT_EQ(Gfx[setpointer].x_max, 25.0f);
}

TEST_F(SurfaceDisplayRecords, DrawingALevelLiftsThePenOnlyOnBothCoordinates) {
    setpointer = 0;
    Gfx[0].x_min = 10;
    Gfx[0].x_max = 20;
    Gfx[0].y_min = 0;
    Gfx[0].y_max = 100;
    SurfaceMesh &m = Tria[0];
    // Traced points are fractions of the extent. The second point has the separator in both
    // coordinates and lifts the pen; the third has it in x alone and is an ordinary point.
    const float xs[4] = {0, SEPARATOR, SEPARATOR, 1}, ys[4] = {0, SEPARATOR, 0.5f, 1};
    // The points come from malloc because the drawing call takes them over and releases them, as
    // the null pointer checked further down shows.
    m.contour_x = static_cast<float *>(std::malloc(sizeof xs));
    m.contour_y = static_cast<float *>(std::malloc(sizeof ys));
    std::memcpy(m.contour_x, xs, sizeof xs);
    std::memcpy(m.contour_y, ys, sizeof ys);
    m.nb_contour_points = 4;
    // The start value -5 is neither a curve number nor the failure value -1, so an answer the call
    // forgot to write would be noticed.
    int32_t curve = -5;
    Contour_Draw_data(&m, 2, 0, 1, 0, &curve);
    ASSERT_EQ(curve, 0);
    const CurveData &c = GRAPH[1].curves[0];
    ASSERT_EQ(c.count, 4);
    EXPECT_EQ(c.x[1], PLOT_MISSING);
    EXPECT_EQ(c.y[1], PLOT_MISSING);
    EXPECT_FLOAT_EQ(c.x[2], SEPARATOR * 10 + 10);  // scaled like any point
    // With y from 0 to 100 the fraction 0.5 lands on 50, and with x from 10 to 20 the fraction 1
    // lands on 20.
    EXPECT_FLOAT_EQ(c.y[2], 50);
    EXPECT_FLOAT_EQ(c.x[3], 20);
    EXPECT_EQ(m.contour_x, nullptr);
    EXPECT_EQ(m.nb_contour_points, 0);
    // A full curve store draws nothing and leaves the curve number at -1.
    for (int i = 0; i < PLOT_CURVES; ++i) add_curve(1, i);
    // The first call released its arrays, so the second needs new ones. They must be released even
    // when no curve is free, or each refused level would leak its points.
    m.contour_x = static_cast<float *>(std::malloc(sizeof xs));
    m.contour_y = static_cast<float *>(std::malloc(sizeof ys));
    std::memcpy(m.contour_x, xs, sizeof xs);
    std::memcpy(m.contour_y, ys, sizeof ys);
    m.nb_contour_points = 4;
    Contour_Draw_data(&m, 2, 0, 1, 0, &curve);
    EXPECT_EQ(curve, -1);
    EXPECT_EQ(m.contour_x, nullptr);
}

TEST_F(SurfaceDisplayRecords, EightEvenLevelsAndTheirTicks) {
    setpointer = 0;
    clear_contour_structures(0);
    std::vector<float> grid = ramp_grid(8, 3, 1.0f);  // 0..7 along x
    float *data = static_cast<float *>(std::malloc(grid.size() * sizeof(float)));
    // The grid goes into a block of its own that is freed straight after reading, so the mesh must
    // not depend on it when the levels are drawn.
    std::memcpy(data, grid.data(), grid.size() * sizeof(float));
    read_cont_from_net(&data, 8, 3, PLOT_MISSING, 0, 7, 0, 2);
    std::free(data);
    Gfx[0].value_min = 0;
    Gfx[0].value_max = 7;
    Gfx[0].x_min = 0;
    Gfx[0].x_max = 7;
    Gfx[0].y_max = 2;
    char text[400] = "";
    draw_isocontours(1, text, sizeof text);
    // Levels 0 and 7 lie on the border columns: their edges lie on the level.
    EXPECT_EQ(Gfx[0].nb_levels, 8);
    // Eight levels spread evenly over 0 to 7 are one apart, so level 3 starts at 3.
    EXPECT_EQ(Gfx[0].levels[3].from, 3.0f);
    EXPECT_EQ(Gfx[0].levels[5].colour, 5);
    int drawn = 0;
    for (int k = 0; k < 8; ++k) drawn += Gfx[0].level_curves[k] >= 0;
    // The six inner levels must each give a curve. The two on the border may or may not, so the
    // exact number is left open and used again for the tick count.
    EXPECT_GE(drawn, 6);
    // Each drawn level is written as a pair of position and label, the form in which
    // Plot_annalzlvalues reads it back as a tick.
    EXPECT_NE(std::string(text).find(" 3 3 "), std::string::npos) << text;
    EXPECT_EQ(GRAPH[1].map.gfx.nb_levels, 8);
    Plot_annalzlvalues(text);
    const ColorScaleBar &b = GRAPH[1].scale[0];
    EXPECT_EQ(b.count, drawn);
    // A small buffer is never overrun.
    char small[8] = "";
    // The level count is reset so that the second call builds its levels and text afresh, this
    // time for a buffer of 8 that cannot hold them all.
    Gfx[0].nb_levels = 0;
    draw_isocontours(1, small, sizeof small);
    // Strictly less, so that the closing zero fits too: at most 7 characters.
    EXPECT_LT(std::strlen(small), sizeof small);
}

// The text is read as pairs of words, the first giving the tick's position and the second its
// label, which is printed with three decimals. In 1 2 x 3 5 the stray word falls between two pairs
// and both survive; in 1 x 3 4 it spoils the first pair only.
TEST_F(SurfaceDisplayRecords, ColourScaleTicksFromLevelTexts) {
    const ColorScaleBar &b = GRAPH[1].scale[0];
    struct {
        const char *text;
        std::vector<float> ticks;
        std::vector<std::string> labels;
    } rows[] = {
        {"1 1 2 2", {1, 2}, {"1.000", "2.000"}},
        {"", {}, {}},
        {"level 3 4.5", {3}, {"4.500"}},
        {"1 2 x 3 5", {1, 3}, {"2.000", "5.000"}},  // a word that is no number is skipped
        {"1 x 3 4", {3}, {"4.000"}},                // a pair whose second word is no number is dropped
        {"7 8 9", {7}, {"8.000"}},                     // a last number without partner
        {"\t1\n1\r\n", {1}, {"1.000"}},
    };
    for (auto &row : rows) {
        // The parser takes a writable text, so each row is copied together with its closing zero.
        std::vector<char> t(row.text, row.text + std::strlen(row.text) + 1);
        Plot_annalzlvalues(t.data());
        ASSERT_EQ(b.count, int(row.ticks.size())) << row.text;
        for (size_t k = 0; k < row.ticks.size(); ++k) {
            EXPECT_EQ(b.positions[k], row.ticks[k]) << row.text;
            EXPECT_STREQ(b.texts[k], row.labels[k].c_str()) << row.text;
        }
    }
    Plot_annalzlvalues(nullptr);
    // The row before left one tick, so a null text must clear the bar and not merely return.
    EXPECT_EQ(b.count, 0);
    std::string longWord = std::string(70, '1') + " 5 5";
    Plot_annalzlvalues(longWord.data());
    // A word of 70 digits must not upset the reading of what follows; one tick comes out of the
    // three words.
    EXPECT_EQ(b.count, 1);
    std::string many;
    for (int k = 0; k < 300; ++k) many += " 1 1";
    Plot_annalzlvalues(many.data());
    // 300 pairs are offered and the bar stops at 256; the rest are dropped.
    EXPECT_EQ(b.count, 256);
}
