// Coastline, river and boundary files drawn into image memory on the linear grid; the
// reader's refusals, the pen, the line drawer and the merge layer.
#include <cstdio>
#include <functional>

#include "overlay/map_drawing.h"
#include "overlay_fixture.h"

using namespace gryvane_test;
using namespace overlay_test;
using gryvane::overlay::DRAWING;

namespace {

class OverlayMaps : public OverlayTest {
protected:
    // The coastline of the pixel tests: (1,1) (2,1) (3,1), a pen lift, (5,5) (5,6).
    void write_coast(bool little = true) const {
        write_map("KVWORLD_MAP",
                  {krv_point(1, 1), krv_point(2, 1), krv_point(3, 1), krv_lift(), krv_point(5, 5),
                   krv_point(5, 6)},
                  little);
    }
    // Its pixels, found through the conversion in force.
    static std::set<Pixel> coast_pixels() {
        std::set<Pixel> out;
        const Pixel a = screen(1, 1), b = screen(3, 1), c = screen(5, 5), d = screen(5, 6);
        for (int x = a.first; x <= b.first; x++) out.insert({x, a.second});
        for (int y = d.second; y <= c.second; y++) out.insert({c.first, y});
        return out;
    }
    static std::set<Pixel> keys(const std::map<Pixel, int> &m) {
        std::set<Pixel> out;
        for (const auto &e : m) out.insert(e.first);
        return out;
    }
};

TEST_F(OverlayMaps, CoastlineLandsOnTheConvertedPixelsInEveryLayout) {
    ADDINGS.coast_on = 1;  // Green
    // Node convention: 1 N is row 89, columns 10 to 30; 5 E is column 50.
    EXPECT_EQ(screen(1, 1), Pixel(10, 89));
    EXPECT_EQ(screen(5, 6).first, 50);
    for (bool little : {true, false}) {
        write_coast(little);
        auto r = image(100, 100), g = image(100, 100), b = image(100, 100);
        insert_map_drawings(0, r.data(), g.data(), b.data(), 100, 100);
        EXPECT_EQ(keys(written(r, 100)), coast_pixels()) << little;
        for (const auto &[p, v] : written(r, 100)) EXPECT_EQ(v, 0);
        for (const auto &[p, v] : written(g, 100)) EXPECT_EQ(v, 255);
        EXPECT_EQ(keys(written(g, 100)), coast_pixels());
        EXPECT_EQ(keys(written(b, 100)), coast_pixels());

        auto rgb = image(100, 100, 3);
        insert_map_drawings(1, rgb.data(), nullptr, nullptr, 100, 100);
        for (const Pixel &p : coast_pixels()) {
            const size_t i = 3 * (size_t(p.second) * 100 + p.first);
            EXPECT_EQ(rgb[i], 0);
            EXPECT_EQ(rgb[i + 1], 255);
            EXPECT_EQ(rgb[i + 2], 0);
        }
        EXPECT_EQ(written(rgb, 300).size(), 3 * coast_pixels().size());

        auto index = image(100, 100);
        insert_map_drawings(0, index.data(), nullptr, nullptr, 100, 100);
        EXPECT_EQ(keys(written(index, 100)), coast_pixels());
        for (const auto &[p, v] : written(index, 100)) EXPECT_EQ(v, 4);  // code + 1
    }
}

TEST_F(OverlayMaps, OverlaysAreDrawnInTableOrderAndColoursOutsideTheTableAreBlack) {
    // Steps of 15 pixels, below the limit of 20 (2 degrees).
    write_map("KVWORLD_MAP", {krv_point(1, 1), krv_point(2.5, 1)});
    write_map("KVRIVERS_MAP_RANK8", {krv_point(2, 1), krv_point(3.5, 1)});
    write_map("KVBOUNDARIES_MAP", {krv_point(3, 1), krv_point(4.5, 1)});
    ADDINGS.coast_on = 1;
    ADDINGS.river_on[5] = 1, ADDINGS.river_color[5] = 14;  // Cyan
    ADDINGS.boundaries_on = 1, ADDINGS.boundaries_color = 16;  // "CURRENT": drawn as Black
    auto index = image(100, 100);
    insert_map_drawings(0, index.data(), nullptr, nullptr, 100, 100);
    const auto w = written(index, 100);
    EXPECT_EQ(w.at(screen(1, 1)), 4);
    EXPECT_EQ(w.at(screen(2, 1)), 15);    // rivers cover the coast
    EXPECT_EQ(w.at(screen(3.2, 1)), 1);   // boundaries cover rivers; Black + 1
    EXPECT_EQ(w.at(screen(4.5, 1)), 1);
    EXPECT_EQ(w.size(), size_t(screen(4.5, 1).first - screen(1, 1).first + 1));
    auto rgb = image(100, 100, 3);
    insert_map_drawings(1, rgb.data(), nullptr, nullptr, 100, 100);
    const size_t i = 3 * (size_t(screen(4.5, 1).second) * 100 + screen(4.5, 1).first);
    EXPECT_EQ(rgb[i] + rgb[i + 1] + rgb[i + 2], 0);
}

TEST_F(OverlayMaps, TransparentDrawsBlackLines) {
    // Code 5 gets no special treatment: its components 0, 0, 0 are written.
    write_map("KVWORLD_MAP", {krv_point(1, 1), krv_point(2, 1)});
    ADDINGS.coast_on = 1, ADDINGS.coast_color = 5;
    auto r = image(100, 100), g = image(100, 100), b = image(100, 100);
    insert_map_drawings(0, r.data(), g.data(), b.data(), 100, 100);
    ASSERT_FALSE(written(g, 100).empty());
    for (const auto &[p, v] : written(g, 100)) EXPECT_EQ(v, 0);
}

TEST_F(OverlayMaps, ReaderRefusals) {
    auto header_only = [&](const char *magic, char type, int32_t n, int64_t m, long cut) {
        const std::string p = map_path("KVWORLD_MAP");
        write_krv(p, true, n, std::vector<int32_t>(size_t(std::max(n, 0)), 1000),
                  {krv_point(1, 1), krv_point(3, 1)}, type, cut, m);
        if (std::string(magic) != "KRV") {
            std::string s = read_file(p);
            s.replace(0, 3, magic);
            write_file(p, s);
        }
    };
    struct Case {
        const char *name;
        std::function<void()> make;
        int result;
        const char *message;
    };
    const Case cases[] = {
        {"missing", [] {}, 0, ""},
        {"no magic", [&] { header_only("KRW", '0', 2, -1, -1); }, 0, ""},
        {"13 bytes", [&] { header_only("KRV", '0', 2, -1, 13); }, 0, ""},
        {"type 1", [&] { header_only("KRV", '1', 2, -1, -1); }, 1, ""},
        {"no records", [&] { header_only("KRV", '0', 2, 0, -1); }, 1, ""},
        {"N below 2", [&] { header_only("KRV", '0', 1, -1, -1); }, 0, ""},
        {"divisor 0",
         [&] { write_krv(map_path("KVWORLD_MAP"), true, 2, {1000, 0}, {krv_point(1, 1)}); }, 0,
         ""},
        {"cut in divisors", [&] { header_only("KRV", '0', 2, -1, 16); }, 0,
         "KVWORLD_MAP: Corrupted file!!!!\n"},
        {"cut in records", [&] { header_only("KRV", '0', 2, -1, 27); }, 0,
         "KVWORLD_MAP: Corrupted file!!!!\n"},
        // 2^30 records announced in a 38-byte file: refused before any allocation.
        {"huge count", [&] { header_only("KRV", '0', 2, int64_t(1) << 30, -1); }, 0,
         "KVWORLD_MAP: Corrupted file!!!!\n"},
    };
    for (const Case &c : cases) {
        std::remove(map_path("KVWORLD_MAP").c_str());
        c.make();
        auto index = image(100, 100);
        testing::internal::CaptureStdout();
        const int result = Zel_drop_world_map_accur(0, "KVWORLD_MAP", 3, index.data(), nullptr,
                                                    nullptr, 100, 100, 4);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_TRUE(written(index, 100).empty()) << c.name;
    }
}

TEST_F(OverlayMaps, DamagedRiverFileIsLeftOutAndTheCoastStillDrawn) {
    write_coast();
    write_krv(map_path("KVRIVERS_MAP_RANK1"), true, 2, {1000, 1000},
              {krv_point(1, 2), krv_point(3, 2), krv_point(4, 2)}, '0', 30);
    ADDINGS.coast_on = 1, ADDINGS.river_on[0] = 1;
    auto index = image(100, 100);
    testing::internal::CaptureStdout();
    insert_map_drawings(0, index.data(), nullptr, nullptr, 100, 100);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "KVRIVERS_MAP_RANK1: Corrupted file!!!!\n");
    EXPECT_EQ(keys(written(index, 100)), coast_pixels());
}

TEST_F(OverlayMaps, PenKeepsSamePixelPointsAndReentersWithoutDrawing) {
    ADDINGS.coast_on = 1;
    // (1,1) and (1.02,1) share a pixel: the third point joins the first.
    write_map("KVWORLD_MAP", {krv_point(1, 1), krv_point(1.02, 1), krv_point(2, 1),
                              // leaves the image west, comes back: (0.5,3) only sets the pen
                              krv_point(-1, 3), krv_point(0.5, 3), krv_point(1.5, 3)});
    auto index = image(100, 100);
    insert_map_drawings(0, index.data(), nullptr, nullptr, 100, 100);
    std::set<Pixel> want;
    for (int x = screen(1, 1).first; x <= screen(2, 1).first; x++) want.insert({x, screen(1, 1).second});
    for (int x = screen(0.5, 3).first; x <= screen(1.5, 3).first; x++) want.insert({x, screen(0.5, 3).second});
    EXPECT_EQ(keys(written(index, 100)), want);
}

TEST_F(OverlayMaps, LongJumpsAreNotDrawn) {
    // 1000 pixels over 360 degrees: the column limit is trunc(2 x 1000 / 360) = 5.
    set_output_box(-180, 180, -90, 90, 1000, 500);
    ADDINGS.coast_on = 1;
    const double px = 0.36;  // degrees per pixel
    write_map("KVWORLD_MAP", {krv_point(0, 0), krv_point(4 * px, 0),  // 4 pixels: drawn
                              krv_point(9 * px, 0),   // 5 more: pen lifted, point dropped
                              krv_point(10 * px, 0),  // only sets the pen
                              krv_point(11 * px, 0)});
    auto index = image(1000, 500);
    insert_map_drawings(0, index.data(), nullptr, nullptr, 1000, 500);
    std::set<Pixel> want;
    const Pixel a = screen(0, 0), b = screen(4 * px, 0), c = screen(9 * px, 0);
    const Pixel d = screen(10 * px, 0), e = screen(11 * px, 0);
    ASSERT_EQ(b.first - a.first, 4);
    ASSERT_EQ(c.first - b.first, 5);
    for (int x = a.first; x <= b.first; x++) want.insert({x, a.second});
    for (int x = d.first; x <= e.first; x++) want.insert({x, a.second});
    EXPECT_EQ(keys(written(index, 1000)), want);
}

TEST_F(OverlayMaps, PolderLimitsFallBackToAFifth) {
    paramsTO.code = 27;
    set_output_box(-180, 180, -90, 90, 30, 30);
    int col, row;
    gryvane::overlay::long_jump_limits(30, 30, true, &col, &row);
    EXPECT_EQ(col, 6);  // 36 x 30 / 360 = 3, set back to 30 / 5
    EXPECT_EQ(row, 6);
    gryvane::overlay::long_jump_limits(30, 30, false, &col, &row);  // the grid keeps it
    EXPECT_EQ(col, 3);
    EXPECT_EQ(row, 3);
    paramsTO.code = 28;
}

TEST_F(OverlayMaps, DateLinePointsMoveIntoTheDataBox) {
    GEOMETRY.lonShifted = 1;
    TOWOMOD.workBox[0] = 170, TOWOMOD.workBox[1] = 200;
    TOWOMOD.workBox[2] = 0, TOWOMOD.workBox[3] = 10;
    set_output_box(170, 200, 0, 10, 300, 100);
    double lon = -170, lat = 5;
    auto_adjust(&lon, &lat);
    EXPECT_EQ(lon, 190);
    EXPECT_EQ(lat, 5);
    lon = -100;  // 260 is outside the data box
    auto_adjust(&lon, &lat);
    EXPECT_EQ(lon, -100);
    // Within the normal ranges nothing moves.
    TOWOMOD.workBox[1] = 180;
    lon = -170;
    auto_adjust(&lon, &lat);
    EXPECT_EQ(lon, -170);
    TOWOMOD.workBox[1] = 200;
    ADDINGS.coast_on = 1;
    write_map("KVWORLD_MAP", {krv_point(-171, 5), krv_point(-170, 5)});
    auto index = image(300, 100);
    insert_map_drawings(0, index.data(), nullptr, nullptr, 300, 100);
    EXPECT_EQ(written(index, 300).count(screen(190, 5)), 1u);
    EXPECT_EQ(written(index, 300).count(screen(189, 5)), 1u);
}

TEST_F(OverlayMaps, WithoutMapsDirectoryTheUserIsToldAtEveryCall) {
    std::free(MAPDIRECT);
    MAPDIRECT = nullptr;
    write_coast();
    ADDINGS.coast_on = 1;
    auto index = image(100, 100);
    testing::internal::CaptureStdout();
    insert_map_drawings(0, index.data(), nullptr, nullptr, 100, 100);
    insert_map_drawings(0, index.data(), nullptr, nullptr, 100, 100);
    const char line[] = "set the environment parameter GRYVANEMAPS with the maps directory PATH\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(line) + line);
    EXPECT_TRUE(written(index, 100).empty());
    setenv("GRYVANEMAPS", maps.c_str(), 1);
    testing::internal::CaptureStdout();
    insert_map_drawings(0, index.data(), nullptr, nullptr, 100, 100);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(keys(written(index, 100)), coast_pixels());
    // Nothing switched on: nothing at all, no message.
    ADDINGS.coast_on = 0;
    std::free(MAPDIRECT);
    MAPDIRECT = nullptr;
    unsetenv("GRYVANEMAPS");
    testing::internal::CaptureStdout();
    insert_map_drawings(0, index.data(), nullptr, nullptr, 100, 100);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A grid needs no map file: without a maps directory it is drawn all the same, and the
// message comes only when a map overlay asks for the directory.
TEST_F(OverlayMaps, GridIsDrawnWithoutMapsDirectory) {
    std::free(MAPDIRECT);
    MAPDIRECT = nullptr;
    GEOMETRY.latMin = 1, GEOMETRY.latMax = 9, GEOMETRY.lonMin = 1, GEOMETRY.lonMax = 9;
    ADDINGS.grid_on = 1;
    ADDINGS.grid_color = 2;  // index 3: not the test images' byte 7
    const int gridIndex = ADDINGS.grid_color + 1;
    const char line[] = "set the environment parameter GRYVANEMAPS with the maps directory PATH\n";
    for (const bool coast : {false, true}) {
        SCOPED_TRACE(coast);
        ADDINGS.coast_on = coast;
        auto index = image(100, 100);
        testing::internal::CaptureStdout();
        insert_map_drawings(0, index.data(), nullptr, nullptr, 100, 100);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), coast ? line : "");
        const std::map<Pixel, int> drawn = written(index, 100);
        EXPECT_GT(drawn.size(), 100u);
        for (const auto &p : drawn) EXPECT_EQ(p.second, gridIndex);
        // The mosaic writers' merge layer alike.
        std::vector<unsigned char> plane(100 * 100, 7);
        testing::internal::CaptureStdout();
        for (int k = 0; k < 3; k++) build_merge_map_addings(k, plane.data(), 100, 100);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(written(plane, 100).size(), drawn.size());
    }
}

// The map files the build writes load in the reader: every one draws its lines, and the
// coastline passes through Cape Agulhas and the Cape of Good Hope on a world map.
TEST_F(OverlayMaps, BuiltMapFilesLoadAndDrawWhereTheCoastIs) {
    std::free(MAPDIRECT);
    MAPDIRECT = strdup(GRYVANE_MAPS_DIR);
    set_output_box(-180, 180, -90, 90, 3600, 1800);
    for (const char *name : {"KVWORLD_MAP", "KVRIVERS_MAP_RANK1", "KVRIVERS_MAP_RANK2", "KVRIVERS_MAP_RANK3",
                             "KVRIVERS_MAP_RANK4", "KVRIVERS_MAP_RANK567", "KVRIVERS_MAP_RANK8",
                             "KVBOUNDARIES_MAP"}) {
        SCOPED_TRACE(name);
        auto index = image(3600, 1800);
        testing::internal::CaptureStdout();
        EXPECT_EQ(Zel_drop_world_map_accur(0, name, 3, index.data(), nullptr, nullptr, 3600, 1800, 9), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        const std::map<Pixel, int> drawn = written(index, 3600);
        EXPECT_GT(drawn.size(), 1000u);
        if (std::string(name) != "KVWORLD_MAP") continue;
        for (const auto &cape : {std::pair<double, double>{20.0094, -34.8335}, {18.4735, -34.3568}}) {
            const Pixel p = screen(cape.first, cape.second);
            int near = 0;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) near += drawn.count({p.first + dx, p.second + dy});
            EXPECT_GT(near, 0) << cape.first << "," << cape.second;
        }
    }
}

// Straight borders that the source keeps as two far-apart points draw whole: the
// Alaska-Yukon border along 141 W, from Mount Saint Elias (60.3 N) to the Arctic coast
// (69.6 N), and the Egypt-Libya border along 25 E (22 N towards the coast).
TEST_F(OverlayMaps, StraightBordersDrawWhole) {
    std::free(MAPDIRECT);
    MAPDIRECT = strdup(GRYVANE_MAPS_DIR);
    struct Case {
        const char *what;
        double lon, lat0, lat1;  // the border's meridian and the stretch checked
    } cases[] = {{"141 W", -141.0, 61.0, 69.3}, {"25 E", 25.0, 22.5, 29.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_output_box(c.lon - 4, c.lon + 4, c.lat0 - 2, c.lat1 + 2, 400, 600);
        auto index = image(400, 600);
        EXPECT_EQ(Zel_drop_world_map_accur(0, "KVBOUNDARIES_MAP", 3, index.data(), nullptr, nullptr,
                                           400, 600, 9),
                  1);
        const std::map<Pixel, int> drawn = written(index, 400);
        // Every row of the stretch has border ink within a pixel of the meridian.
        const int top = screen(c.lon, c.lat1).second, bottom = screen(c.lon, c.lat0).second;
        ASSERT_LT(top, bottom);
        int missing = 0;
        for (int y = top; y <= bottom; ++y) {
            const int x = screen(c.lon, 0.5 * (c.lat0 + c.lat1)).first;
            missing += drawn.count({x - 1, y}) + drawn.count({x, y}) + drawn.count({x + 1, y}) == 0;
        }
        EXPECT_EQ(missing, 0) << "of " << bottom - top + 1 << " rows";
    }
}

TEST_F(OverlayMaps, LineDrawerThicknessAndEdges) {
    struct Case {
        int x0, y0, x1, y1, thickness;
        std::set<Pixel> want;
    };
    const Case cases[] = {
        {2, 5, 4, 5, 1, {{2, 5}, {3, 5}, {4, 5}}},
        {2, 5, 4, 5, 2, {{2, 4}, {3, 4}, {4, 4}, {2, 5}, {3, 5}, {4, 5}}},
        {2, 5, 4, 5, 3, {{2, 4}, {3, 4}, {4, 4}, {2, 5}, {3, 5}, {4, 5}, {2, 6}, {3, 6}, {4, 6}}},
        {5, 2, 5, 3, 2, {{4, 2}, {5, 2}, {4, 3}, {5, 3}}},
        {5, 3, 5, 3, 3, {{4, 3}, {5, 3}, {6, 3}}},  // one point
        {-10, 5, 2, 5, 1, {{0, 5}, {1, 5}, {2, 5}}},
        // Mostly vertical: x = trunc(x0 + (y - y0) / s).
        {0, 0, 2, 5, 1, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {2, 5}}},
        // Mostly horizontal, backwards.
        {5, 2, 0, 0, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}}},
        // Thick runs past the edge are cut.
        {0, 0, 2, 0, 3, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {8, 9, 12, 9, 4, {{8, 7}, {9, 7}, {8, 8}, {9, 8}, {8, 9}, {9, 9}}},
    };
    for (const Case &c : cases) {
        auto plane = image(10, 10);
        ze_draw_lineonmem_gryvane(c.x0, c.y0, c.x1, c.y1, 0, 9, 0, 0, 0, plane.data(), nullptr,
                                  nullptr, 10, 10, c.thickness);
        EXPECT_EQ(keys(written(plane, 10)), c.want)
            << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " t" << c.thickness;
    }
    // Far outside and very thick: nothing outside the buffer (checked under ASan too).
    std::vector<unsigned char> exact(3 * 16, 7);
    ze_draw_lineonmem_gryvane(-5, 100000, 2000000000, -7, 1, 0, 1, 2, 3, exact.data(), nullptr,
                              nullptr, 4, 4, 1000001);
    ze_draw_lineonmem_gryvane(3, 0, 3, 3, 1, 0, 1, 2, 3, exact.data(), nullptr, nullptr, 4, 4, 9);
    EXPECT_EQ(exact[3 * 15 + 2], 3);
}

TEST_F(OverlayMaps, MergeLayerWritesTheColourIntoEachPlane) {
    write_coast();
    ADDINGS.coast_on = 1, ADDINGS.coast_color = 8;  // Forest: 80, 159, 105
    const int want[3] = {80, 159, 105};
    for (int k = 0; k < 3; k++) {
        auto plane = image(100, 100);
        build_merge_map_addings(k, plane.data(), 100, 100);
        EXPECT_EQ(keys(written(plane, 100)), coast_pixels()) << k;
        for (const auto &[p, v] : written(plane, 100)) EXPECT_EQ(v, want[k]);
        if (k < 2) {
            ASSERT_NE(DRAWING, nullptr);
            EXPECT_EQ(DRAWING[size_t(screen(1, 1).second) * 100 + screen(1, 1).first], 8);
        }
    }
    EXPECT_EQ(DRAWING, nullptr);
    // A plane of another size merges nothing.
    auto plane = image(100, 100), other = image(50, 50);
    build_merge_map_addings(0, plane.data(), 100, 100);
    build_merge_map_addings(1, other.data(), 50, 50);
    EXPECT_TRUE(written(other, 50).empty());
    build_merge_map_addings(2, plane.data(), 100, 100);
    EXPECT_EQ(DRAWING, nullptr);
    // No projection: nothing, and no word about the maps directory.
    std::free(MAPDIRECT);
    MAPDIRECT = nullptr;
    paramsTO.code = 30;
    testing::internal::CaptureStdout();
    build_merge_map_addings(0, other.data(), 50, 50);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(written(other, 50).empty());
    EXPECT_EQ(DRAWING, nullptr);
}

TEST_F(OverlayMaps, ByteOrderHelpers) {
    const uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    EXPECT_EQ(test_my_computer_data_type2(), first == 1 ? 1 : 0);
    unsigned char w[4] = {1, 2, 3, 4};
    swap_integer(w);
    EXPECT_EQ(std::vector<unsigned char>(w, w + 4), (std::vector<unsigned char>{4, 3, 2, 1}));
    swap_short(w);
    EXPECT_EQ(std::vector<unsigned char>(w, w + 2), (std::vector<unsigned char>{3, 4}));
}

}  // namespace

namespace {

// A map projection whose units are thousandths of a radian; it refuses the south.
int milliradians(double lon, double lat, double *x, double *y) {
    if (lat < 0) return 3;
    *x = lon * 1000, *y = lat * 1000;
    return 0;
}

TEST_F(OverlayMaps, MapProjectionPlacesPointsThroughTheForwardTransform) {
    const ProjectionTransform saved = TOPROJECT;
    TOPROJECT = milliradians;
    paramsTO.code = 29;
    TOWOMOD.extents[0] = 0, TOWOMOD.extents[2] = 0;  // image y min, x min
    TOWOMOD.xScale = TOWOMOD.yScale = 0.5;           // pixels per unit
    TOWOMOD.imageWidth = TOWOMOD.imageHeight = 100;
    int x, y;
    EXPECT_EQ(modimage_to_screen2(5, 5, &x, &y), 0);
    const int unit = int(5 * PI180 * 1000 * 0.5 + 0.4);
    EXPECT_EQ(x, unit);
    EXPECT_EQ(y, int(100 - 1 - 5 * PI180 * 1000 * 0.5 + 0.4));
    const int x5 = x;
    EXPECT_EQ(modimage_to_screen2(5, -5, &x, &y), 3);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    // Overlays follow: a coastline from 5 E to 6 E along 5 N, and a southern point that
    // lifts the pen.
    ADDINGS.coast_on = 1;
    write_map("KVWORLD_MAP", {krv_point(5, 5), krv_point(6, 5), krv_point(6, -1), krv_point(7, 5)});
    auto index = image(100, 100);
    insert_map_drawings(0, index.data(), nullptr, nullptr, 100, 100);
    int x6, y6;
    modimage_to_screen2(6, 5, &x6, &y6);
    std::set<Pixel> want;
    for (int k = x5; k <= x6; k++) want.insert({k, y6});
    EXPECT_EQ(keys(written(index, 100)), want);
    paramsTO.code = 28;
    TOPROJECT = saved;
}

}  // namespace
