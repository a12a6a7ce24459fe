// Surface entry points in real plot windows: a grid's colours read back from the window,
// its PostScript rendered by ghostscript, degree axes, accumulated extents, scattered
// points handed to the map, and the 8-bit stamp of a window holding a surface.
#include "plot_window_x_fixture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "plot/ps_render.h"
#include "support/test_env.h"

using namespace gryvane::surface;

namespace {

using plot_x_test::Pixels;
using plot_x_test::PlotWindowX;

// Drives the surface entry points against real windows on a virtual X server, then checks three
// kinds of output: window pixels, PostScript rendered back to a picture, and the 8-bit stamp.
// Pixel checks turn a colour into its position in plot table 2, so a ramp grid can be followed as
// rising indexes. Much of the state is global (GRAPH, Tria, setpointer, windownum, USER_LUT,
// gra_win_info), so the fixture resets what it can and a test sets the rest. A picture is read in
// a fixed order: show the window, send the surface, settle, then take the pixels.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb rgb_of(unsigned long p) {
    Visual *v = DefaultVisual(display, screen);
    // Each channel's mask is shifted down until its lowest bit is set, and the pixel is shifted by
    // the same count. With mask 0xff00 the shift is 8, so pixel 0x123456 gives 0x34, which is 52.
    auto part = [&](unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        // The shifted mask is also the channel's largest value, so it scales the result to 0..255:
        // with a five-bit mask, 31 gives 255 and 16 gives 131. A zero mask divides by 1 and yields
        // 0.
        return int(((p >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    return {part(v->red_mask), part(v->green_mask), part(v->blue_mask)};
}

// Plot table 2, the surfaces' default.
std::vector<Rgb> table2() {
    uint16_t r[256], g[256], b[256];
    plot_table(2, r, g, b);
    std::vector<Rgb> t;
    // Entries are widened to int but not rescaled, so they equal rgb_of's results only where the
    // table itself holds 0..255 values.
    for (int k = 0; k < 256; ++k) t.push_back({r[k], g[k], b[k]});
    return t;
}

// Matches exactly and returns the lowest index when the table repeats a colour; -1 means the
// colour is not in the table.
int index_in(const std::vector<Rgb> &t, Rgb c) {
    for (size_t k = 0; k < t.size(); ++k)
        if (t[k] == c) return int(k);
    return -1;
}

// A grid of nx x ny whose value is its column.
float *ramp(int nx, int ny) {
    // Allocated with malloc and stored row by row, so the caller must release it with std::free.
    // In ramp(50, 30), element 53 is row 1, column 3, and holds 3.
    float *g = static_cast<float *>(std::malloc(size_t(nx) * size_t(ny) * sizeof(float)));
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) g[r * nx + c] = float(c);
    return g;
}

}  // namespace

class SurfaceWindow : public PlotWindowX {
protected:
    void SetUp() override {
        server_ = std::make_unique<gryvane_test::XvfbServer>(24);
        // A fatal failure here leaves SetUp at once and Google Test skips the test body, but
        // TearDown still runs.
        ASSERT_TRUE(server_->ok());
        start(server_->name());
        init_Gfx();
        // With -1 as the start, the first scattered set takes slot 0, which is why that test can
        // index Tria with setpointer after one call.
        setpointer = -1;
        vexa_initminmax3(-1);
    }
    void TearDown() override {
        for (int s = 0; s < SLOTS; ++s) {
            // Marked in use first, so clear_DataStructure meets every slot in the same state
            // whether or not the test filled it.
            Tria[s].in_use = 1;
            clear_DataStructure(s);
        }
        setpointer = -1;
        PlotWindowX::TearDown();
    }
    // Destroyed with the fixture object, after TearDown has returned, so the base class's TearDown
    // still runs while the server object exists.
    std::unique_ptr<gryvane_test::XvfbServer> server_;
};

TEST_F(SurfaceWindow, GridRampInsideTheFrame) {
    Window win = show(10, 500, 400);
    float *g = ramp(50, 30);
    send_surface(10, &g, 50, 30, 0, 49, 0, 29, "Ramp");
    // The caller's array is gone before any pixel is read, so the picture must not depend on it
    // after the call.
    std::free(g);
    settle();
    PlotLayout *L = xplot_layout_of(win);
    ASSERT_NE(L, nullptr);
    EXPECT_STREQ(GRAPH[10].title, "Ramp");
    EXPECT_EQ(GRAPH[10].map.shown, 1);
    EXPECT_EQ(GRAPH[10].pad, 0);
    const std::vector<Rgb> t = table2();
    Pixels p(win, 500, 400);
    int row = (L->top + L->bottom) / 2, last = -1, found = 0;
    // Starts and ends a little inside the frame, visiting its width less 3 pixels.
    for (int x = L->left + 2; x < L->right - 1; ++x) {
        int k = index_in(t, rgb_of(p.at(x, row)));
        if (k < 0) continue;  // a tick or the frame
        ++found;
        // Equal neighbours are allowed: 50 columns spread over a wider frame give several pixels
        // of one colour.
        EXPECT_GE(k, last) << "colours rise with the ramp at x = " << x;
        last = k;
    }
    // Multiplied before dividing to keep integer precision: a frame 430 wide needs more than 387
    // matched pixels of the 427 visited.
    EXPECT_GT(found, (L->right - L->left) * 9 / 10);
    EXPECT_LT(index_in(t, rgb_of(p.at(L->left + 3, row))), 40);
    EXPECT_GT(index_in(t, rgb_of(p.at(L->right - 3, row))), 215);
    EXPECT_EQ(index_in(t, rgb_of(p.at(L->left / 2, row))), -1) << "nothing left of the frame";
}

TEST_F(SurfaceWindow, GridWithBarPrintedToPostScript) {
    Window win = show(10, 500, 400);
    float *g = ramp(50, 30);
    send_surface3(10, &g, 50, 30, 0, 49, 0, 29, "Ramp", "km", nullptr, 1);
    std::free(g);
    settle();
    EXPECT_STREQ(GRAPH[10].xUnits, "km");
    EXPECT_EQ(GRAPH[10].scale[0].on, 1);
    EXPECT_GT(GRAPH[10].scale[0].count, 1);
    // gra_postcript is given a window number but no layout, so the current layout is set here
    // first.
    gra_win_info = xplot_layout_of(win);
    ASSERT_NE(gra_win_info, nullptr);
    std::string path = gryvane_test::tmp_dir() + "/surface.ps";
    gra_postcript(10, 0, 19.0, path.c_str(), 2, 0);
    std::string ps = gryvane_test::read_file(path);
    size_t images = 0;
    // Resuming one character further on is what ends the loop; searching from the same position
    // would find the same word again.
    for (size_t at = ps.find("drawcolorimage"); at != std::string::npos; at = ps.find("drawcolorimage", at + 1)) ++images;
    EXPECT_GE(images, 3u) << "the procedure, the map and the bar";
    plot_test::renders_cleanly(path);
    plot_test::Raster r = plot_test::raster(path, "surface.png");
    const std::vector<Rgb> t = table2();
    std::set<int> seen;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const unsigned char *c = r.at(x, y);
            // Text, frame and blended pixels that equal no table entry give -1 and are left out.
            int k = index_in(t, {c[0], c[1], c[2]});
            if (k >= 0) seen.insert(k);
        }
    // One colour for each of the ramp's 50 columns could not reach this count; it takes the bar or
    // shades between columns as well.
    EXPECT_GT(seen.size(), 150u);
    EXPECT_GE(*seen.rbegin(), 245) << "the top colours";
}

TEST_F(SurfaceWindow, GridAxesUnitsAndAccumulatedExtent) {
    show(3, 400, 300);
    float *g = ramp(4, 3);
    // Read before anything is sent, so the next check can tell an untouched step from a changed
    // one.
    float defaultStep = GRAPH[3].axis[0].tickStep;
    // The two axes are judged separately: 179.9 falls short of the full circle and leaves x alone,
    // while -90..90 gets 30-degree ticks counted from -90.
    send_surface(3, &g, 4, 3, -180, 179.9f, -90, 90, "World");
    EXPECT_EQ(GRAPH[3].axis[0].tickStep, defaultStep);
    EXPECT_EQ(GRAPH[3].axis[1].tickStep, 30.0f);
    EXPECT_EQ(GRAPH[3].axis[1].reference, -90.0f);
    EXPECT_STREQ(GRAPH[3].axis[1].labelFormat, "%.0f");
    send_surface(3, &g, 4, 3, -180, 180, -90, 90, "World");
    EXPECT_EQ(GRAPH[3].axis[0].tickStep, 30.0f);
    EXPECT_EQ(GRAPH[3].axis[0].reference, -180.0f);

    vexa_initminmax3(4);
    send_surface(4, &g, 4, 3, 0, 10, 0, 10, "A");
    send_surface(4, &g, 4, 3, 5, 20, 5, 20, "B");
    // The accumulated extent is the union of both calls, 0..10 and 5..20, giving 0..20. The map
    // and the window limits checked below follow the last call alone, 5..20.
    EXPECT_EQ(x_min3[4], 0.0f);
    EXPECT_EQ(x_max3[4], 20.0f);
    EXPECT_EQ(y_max3[4], 20.0f);
    EXPECT_EQ(GRAPH[4].map.gfx.x_min, 5.0f);
    EXPECT_EQ(GRAPH[4].map.tenWords[5], 20.0f);
    EXPECT_EQ(GRAPH[4].limits[0], 5.0f);
    EXPECT_EQ(GRAPH[4].limits[3], 20.0f);

    send_surface3(4, &g, 4, 3, 0, 10, 0, 10, "C", nullptr, nullptr, 0);
    // Accepts an empty string as well as one of blanks, since npos means no other character was
    // found.
    EXPECT_EQ(std::string(GRAPH[4].xUnits).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(std::string(GRAPH[4].yUnits).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(GRAPH[4].map.nearestPixel, 0);
    std::free(g);

    // A plot window's table menu: the window becomes current and gets the table.
    plot_set_newlut(mainplotwindow[3].drawing, 12);
    EXPECT_EQ(windownum, 3);
    // The value passed, 12, is not the table's own number, which is 3.
    EXPECT_EQ(USER_LUT.lut_number, 3);
    EXPECT_EQ(GRAPH[3].map.red[0], 50);  // colorsp's first colour
    plot_set_newlut(mainplotwindow[4].drawing, 0);  // the table database: nothing loaded
    EXPECT_EQ(windownum, 4);
    EXPECT_EQ(USER_LUT.lut_number, 3);
}

TEST_F(SurfaceWindow, ScatteredPointsHandedToTheMap) {
    show(5, 400, 300);
    std::vector<float> x, y, z;
    for (int k = 0; k < 10; ++k) {
        x.push_back(float(k * 11 % 100));
        y.push_back(float(k % 6));
        z.push_back(float(k));
    }
    // The sequence 0, 11, .. 99 stops short of 100; this point makes the x extent exactly 0..100,
    // so its scaled value is 1.
    x[3] = 100;
    y[4] = 5;
    int before = setpointer;
    send_surface2(5, 10, x.data(), y.data(), z.data());
    const ImageMapState &m = GRAPH[5].map;
    EXPECT_EQ(setpointer, before + 1);
    EXPECT_EQ(m.surfacePresent, 1);
    EXPECT_EQ(m.shown, 1);
    EXPECT_EQ(m.pointCount, 10);
    EXPECT_EQ(m.triangleCount, 0);  // the triangulation hook does nothing
    ASSERT_NE(m.rejected, nullptr);
    EXPECT_EQ(m.gridColumns, 3);
    EXPECT_EQ(m.gfx.grid_mode, 1);
    EXPECT_FLOAT_EQ(m.tenWords[1], 200.0f);
    // The plain ratio is 100 / 5 = 20, yet 10 is expected; the second call below, with ratio 1,
    // gives 1.
    EXPECT_FLOAT_EQ(m.tenWords[2], 10.0f);  // 0..100 by 0..5
    EXPECT_FLOAT_EQ(m.tenWords[3], 0.95f * 0.95f);
    EXPECT_FLOAT_EQ(m.pointX[3], 1.0f);
    EXPECT_FLOAT_EQ(m.pointY[4], 1.0f);
    EXPECT_EQ(m.gfx.x_max, 100.0f);
    EXPECT_EQ(x_max[5], 100.0f);
    EXPECT_EQ(y_max[5], 5.0f);
    // setpointer still names the slot after the call, although the slot has already been emptied
    // and released.
    EXPECT_EQ(Tria[setpointer].x, nullptr) << "the slot keeps nothing";
    EXPECT_EQ(Tria[setpointer].in_use, 0);
    for (int i = 0; i < PLOT_CURVES; ++i) ASSERT_EQ(GRAPH[5].curves[i].allocated, 0);
    const ColorScaleBar &b = GRAPH[5].scale[0];
    EXPECT_EQ(b.count, 0);
    EXPECT_EQ(b.on, 1);
    EXPECT_STREQ(b.format, "%.3f");
    EXPECT_FLOAT_EQ(b.x1, -0.15f);
    EXPECT_FLOAT_EQ(b.y2, 1.15f);
    EXPECT_EQ(b.mode, 10);
    // The largest z, from the last of the ten points, k = 9.
    EXPECT_EQ(b.high, 9.0f);

    // send_surface4: the caller's factor, table 2, rounded ticks, grid lines, titles.
    std::vector<float> tall = x;
    for (float &v : tall) v /= 20.0f;  // 0..5 by 0..5: an extent ratio of 1
    // Set to something other than 2, so the check after the call proves that send_surface4 changed
    // it.
    USER_LUT.lut_number = 7;
    send_surface4(6, 10, tall.data(), y.data(), z.data(), "Points", "x", "y", 3.5f);
    const ImageMapState &m4 = GRAPH[6].map;
    EXPECT_FLOAT_EQ(m4.tenWords[1], 3.5f);
    EXPECT_FLOAT_EQ(m4.tenWords[2], 1.0f);
    EXPECT_EQ(USER_LUT.lut_number, 2);
    EXPECT_EQ(m4.red[15], 85);
    EXPECT_STREQ(GRAPH[6].scale[0].format, "%.2f");
    EXPECT_EQ(GRAPH[6].axis[0].gridStyle, 12);
    EXPECT_EQ(GRAPH[6].axis[1].gridStyle, 12);
    EXPECT_STREQ(GRAPH[6].title, "Points");
    EXPECT_STREQ(GRAPH[6].xUnits, "x");

    // Points on one x value: nothing is drawn and no slot is taken.
    int now = setpointer;
    // Ten equal x values give an extent of 0, which leaves no range to scale the points by.
    std::vector<float> same(10, 2.0f);
    send_surface4(7, 10, same.data(), y.data(), z.data(), "None", "", "", 1.0f);
    EXPECT_EQ(setpointer, now);
    EXPECT_EQ(GRAPH[7].map.surfacePresent, 0);
}

TEST_F(SurfaceWindow, StampOfASurfaceKeepsItsColours) {
    const int W = 400, H = 300;
    Window win = show(1, W, H);
    float *g = ramp(50, 30);
    send_surface(1, &g, 50, 30, 0, 49, 0, 29, "Ramp");
    std::free(g);
    settle();
    // These three globals must agree: window number, graph record and layout all belong to window
    // 1 before the stamp is drawn.
    windownum = 1;
    GRWIN = &GRAPH[1];
    gra_win_info = xplot_layout_of(win);
    ASSERT_NE(gra_win_info, nullptr);
    std::vector<unsigned char> raster(size_t(W) * H, 0);
    // Filled in by DrawWindowXStamps through their addresses; this test owns the three arrays
    // afterwards and frees them at its end.
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    DrawWindowXStamps(raster.data(), W, H, &red, &green, &blue, 1);
    ASSERT_NE(red, nullptr);
    Pixels p(win, W, H);
    const std::vector<Rgb> t = table2();
    // The application's table is the map's here: a map colour found among entries 16-255
    // stamps as the first such entry; the stamp's table holds the screen's colours.
    auto first16 = [&](Rgb c) {
        for (int k = 16; k < 256; ++k)
            if (t[size_t(k)] == c) return k;
        return -1;
    };
    std::set<int> used;
    long compared = 0, same = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int j = raster[size_t(y) * W + x];
            Rgb screenColour = rgb_of(p.at(x, y));
            int k = first16(screenColour);
            // Pixels whose colour is absent from entries 16-255, such as graphic colours, have no
            // expected index and are not compared.
            if (k < 0) continue;
            // Fatal on purpose: a wrong stamp stops at its first bad pixel instead of reporting up
            // to 120000 of them.
            ASSERT_EQ(j, k) << x << "," << y;
            used.insert(j);
            ++compared;
            same += Rgb{red[j], green[j], blue[j]} == screenColour;
        }
    EXPECT_GT(used.size(), 30u);  // the 50 columns of the ramp, drawn with nearest cells
    // Guards against a loop that skipped nearly everything: at least a twelfth of the 400 x 300
    // pixels must have been compared.
    EXPECT_GT(compared, 10000);
    // Darker map colours below entry 16 take the nearest entries above it, and their
    // colours: only those entries can differ.
    EXPECT_GT(same, compared * 9 / 10);
    // Graphic colours keep their indexes: the frame's black.
    PlotLayout *L = xplot_layout_of(win);
    ASSERT_NE(L, nullptr);
    EXPECT_LT(raster[size_t(L->top) * W + size_t((L->left + L->right) / 2)], 16);
    std::free(red);
    std::free(green);
    std::free(blue);
}
