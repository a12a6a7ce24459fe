// The area preview raster of the pending projection and the globe and flat-map earth icons
// drawn from a synthetic land mask.
#include <cstdlib>
#include <cstring>
#include <set>

#include "photometer/photometer.h"
#include "plot/plot.h"
#include "proj_fixtures.h"

using namespace proj_test;

namespace {

// Land where the longitude is 0..90 and the latitude above 0, in the mask's own cells.
void install_quadrant_mask() {
    std::memset(LANDMAP.bits, 0, sizeof LANDMAP.bits);
    auto *bytes = reinterpret_cast<unsigned char *>(LANDMAP.bits);
    const double cw = 360.0 / (LANDMAP.width - 1), ch = 180.0 / (LANDMAP.height - 1);
    for (int row = 0; row < LANDMAP.height; row++)
        for (int col = 0; col < LANDMAP.width; col++) {
            const double lon = col * cw - 180, lat = row * ch - 90;
            if (lon >= 0 && lon < 90 && lat >= 0) {
                const long n = long(row) * LANDMAP.width + col;
                bytes[n / 8] |= static_cast<unsigned char>(0x80 >> (n % 8));
            }
        }
}

class EarthIconTest : public ProjectionTest {
protected:
    void SetUp() override {
        ProjectionTest::SetUp();
        std::memset(LANDMAP.bits, 0, sizeof LANDMAP.bits);
        SMALLICON = LocationIcon{};
        USERGEOMETRY.latMin = USERGEOMETRY.latMax = USERGEOMETRY.lonMin = USERGEOMETRY.lonMax = 0;
        TOWOMOD = ReprojectionState{};
    }
    void TearDown() override { std::memset(LANDMAP.bits, 0, sizeof LANDMAP.bits); }

    struct Icon {
        std::vector<unsigned char> codes;
        int at(int x, int y) const { return codes[size_t(y) * SMALLICON.width + x]; }
    };
    static Icon icon(bool flat, int w = 64, int h = 64) {
        SMALLICON.width = uint16_t(w), SMALLICON.height = uint16_t(h);
        unsigned char *r = nullptr;
        if (flat)
            BuildSmallIconmemNR(&r);
        else
            BuildSmallIconmem(&r);
        Icon out;
        out.codes.assign(r, r + size_t(w) * h);
        std::free(r);
        return out;
    }
};

}  // namespace

TEST_F(EarthIconTest, LandMaskLookup) {
    install_quadrant_mask();
    EXPECT_EQ(gryvane::land_at(45, 45), 1);
    EXPECT_EQ(gryvane::land_at(-45, 45), 0);
    EXPECT_EQ(gryvane::land_at(45, -45), 0);
    EXPECT_EQ(gryvane::land_at(1e300, 45), 0);  // bounded to the mask
    EXPECT_EQ(gryvane::land_at(std::nan(""), 45), -1);
}

TEST_F(EarthIconTest, PreviewSizeRule) {
    int w, h;
    gryvane::preview_size(409, 423, 20, 10, &w, &h);
    EXPECT_EQ(w, 409);
    EXPECT_EQ(h, 211);  // H times r, not W
    gryvane::preview_size(409, 423, 30, 10, &w, &h);
    EXPECT_EQ(w, 409);
    EXPECT_EQ(h, 423);
    gryvane::preview_size(409, 423, 10, 20, &w, &h);
    EXPECT_EQ(w, 204);  // W divided by r
    EXPECT_EQ(h, 423);
}

TEST_F(EarthIconTest, PreviewRasterOfTheDataArea) {
    install_quadrant_mask();
    paramsTO = record(16);
    init_projection(paramsTO);
    const ProjectionTransform inUse = TOPROJECT, inUseInverse = TOINVPROJECT;
    paramsTOBE = record(28);
    set_geometry({-20, 20, -10, 10});
    TOWOMOD.workBox[0] = -10, TOWOMOD.workBox[1] = 10;
    TOWOMOD.workBox[2] = -5, TOWOMOD.workBox[3] = 5;
    std::vector<unsigned char> raster;
    int w = 0, h = 0;
    ASSERT_TRUE(gryvane::area_preview_raster(409, 423, &raster, &w, &h));
    EXPECT_EQ(w, 409);
    EXPECT_EQ(h, 211);
    ASSERT_EQ(raster.size(), size_t(409) * 423);
    auto at = [&](int x, int y) { return int(raster[size_t(y) * 409 + x]); };
    for (int y = 211; y < 423; y++) ASSERT_EQ(at(200, y), 1) << y;
    EXPECT_EQ(at(408, 0), 0);                  // north-east, outside the area: land
    EXPECT_EQ(at(0, 210), 1);                  // south-west, outside: sea
    EXPECT_EQ(at(408 * 5 / 8, 210 * 3 / 8), 3);  // inside, north-east of 0, 0: land
    EXPECT_EQ(at(408 * 3 / 8, 210 * 5 / 8), 6);  // inside, south-west: sea
    std::set<int> codes(raster.begin(), raster.end());
    EXPECT_EQ(codes, (std::set<int>{0, 1, 3, 6}));
    // The projection in use is back.
    EXPECT_EQ(TOPROJECT, inUse);
    EXPECT_EQ(TOINVPROJECT, inUseInverse);

    // An empty box draws nothing and still restores the projection.
    set_geometry({10, 10, -10, 10});
    EXPECT_FALSE(gryvane::area_preview_raster(409, 423, &raster, &w, &h));
    EXPECT_EQ(TOPROJECT, inUse);
    // The requested box comes first, each axis on its own.
    set_geometry({-20, 20, -10, 10});
    USERGEOMETRY.lonMin = -10, USERGEOMETRY.lonMax = 50;
    ASSERT_TRUE(gryvane::area_preview_raster(409, 423, &raster, &w, &h));
    EXPECT_EQ(h, 423);  // 60 by 20 degrees: the whole area
}

// An automatic centre is the centre of the box drawn, whatever the data's centre says; a
// box across the date line keeps its part beyond 180 degrees.
TEST_F(EarthIconTest, PreviewCentresAnAutomaticCentreAndCrossesTheDateLine) {
    install_quadrant_mask();
    paramsTOBE = record(17);
    paramsTOBE.centreLat = paramsTOBE.centreLon = 8421;
    set_geometry({120, 160, 30, 70});
    GEOMETRY.centreLat = GEOMETRY.centreLon = 0;  // not worked out yet
    TOWOMOD.workBox[0] = 120, TOWOMOD.workBox[1] = 160;
    TOWOMOD.workBox[2] = 30, TOWOMOD.workBox[3] = 70;
    std::vector<unsigned char> raster;
    int w = 0, h = 0;
    ASSERT_TRUE(gryvane::area_preview_raster(409, 423, &raster, &w, &h));
    auto at = [&](int x, int y) { return int(raster[size_t(y) * 409 + x]); };
    EXPECT_EQ(at(w / 2, h / 2), 6);  // 140 E, 50 N: inside, sea
    long inside = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) inside += at(x, y) == 6;
    EXPECT_GT(inside, long(w) * h / 2);

    paramsTOBE = record(28);
    set_geometry({170, 190, -10, 10});
    TOWOMOD.workBox[0] = 170, TOWOMOD.workBox[1] = 190;
    TOWOMOD.workBox[2] = -10, TOWOMOD.workBox[3] = 10;
    ASSERT_TRUE(gryvane::area_preview_raster(409, 423, &raster, &w, &h));
    ASSERT_EQ(w, 409);
    ASSERT_EQ(h, 423);
    const int row = 422 - 316;  // 5 N
    EXPECT_EQ(at(408 * 5 / 20, row), 6);   // 175 E
    EXPECT_EQ(at(408 * 15 / 20, row), 6);  // 185 E, that is 175 W
}

TEST_F(EarthIconTest, GlobeCentredOnTheBox) {
    install_quadrant_mask();
    set_geometry({0, 60, -30, 30});
    const Icon g = icon(false);
    // Corners of the north edge from the centre (30, 0) on the unit sphere.
    EXPECT_EQ(SMALLICON.corner1[0], 18);
    EXPECT_EQ(SMALLICON.corner1[1], 15);
    EXPECT_EQ(SMALLICON.corner2[0], 45);
    EXPECT_EQ(SMALLICON.corner2[1], 15);
    EXPECT_EQ(SMALLICON.corner3[1], 47);
    EXPECT_EQ(SMALLICON.corner4[0], 18);
    // Outside the disc white; the centre east of 0 and north of the equator is land.
    EXPECT_EQ(g.at(0, 0), 1);
    EXPECT_EQ(g.at(63, 63), 1);
    EXPECT_EQ(g.at(32, 28), 3);
    EXPECT_EQ(g.at(32, 40), 6);
    EXPECT_EQ(g.at(2, 28), 6);  // west of 0 degrees
}

TEST_F(EarthIconTest, GlobeWithoutBoxAndHiddenCorners) {
    const Icon g = icon(false);  // no data box: centred on 0, 0
    EXPECT_EQ(g.at(32, 32), 6);
    EXPECT_EQ(g.at(0, 0), 1);
    // A requested box reaching the far side: hidden corners keep the place before them.
    SMALLICON.box[0] = -10, SMALLICON.box[1] = 10;
    SMALLICON.box[2] = -20, SMALLICON.box[3] = 180;
    icon(false);
    for (const int32_t *c : {SMALLICON.corner1, SMALLICON.corner2, SMALLICON.corner3,
                             SMALLICON.corner4}) {
        EXPECT_EQ(c[0], 32);
        EXPECT_EQ(c[1], 31);
    }
    // Too small: all white, no outline.
    const Icon small = icon(false, 1, 10);
    EXPECT_EQ(std::set<unsigned char>(small.codes.begin(), small.codes.end()),
              std::set<unsigned char>{1});
    EXPECT_EQ(SMALLICON.corner1[1], -8421);
}

TEST_F(EarthIconTest, FlatMapCorners) {
    install_quadrant_mask();
    set_geometry({-180, 180, -90, 90});
    const Icon f = icon(true, 73, 37);  // 5 degrees a pixel
    EXPECT_EQ(SMALLICON.corner1[0], 72);
    EXPECT_EQ(SMALLICON.corner1[1], 0);  // h - 180 sy - 1
    EXPECT_EQ(SMALLICON.corner2[0], 0);
    EXPECT_EQ(SMALLICON.corner3[1], 36);
    EXPECT_EQ(f.at(36 + 9, 18 - 9), 3);  // 45 E, 45 N
    EXPECT_EQ(f.at(36 - 9, 18 - 9), 6);
    // No box at all: no outline.
    set_geometry(kUnsetBox);
    icon(true);
    EXPECT_EQ(SMALLICON.corner1[1], -8421);
}

TEST_F(EarthIconTest, FileWindowIconChoosesGlobeOrMap) {
    struct Row {
        Box box;
        bool flat;
    };
    const Row rows[] = {{{0, 60, -30, 30}, false},
                        {{-180, 180, -90, 90}, true},
                        {{0, 10, -60, 61}, true},
                        {{-100, 100, 0, 10}, true}};
    SMALLICON.width = SMALLICON.height = 64;
    for (const Row &r : rows) {
        set_geometry(r.box);
        BuildSmallIcon();
        // The flat map puts corner 2 at the box's west edge, the globe corner 1.
        const int west = int(std::floor((r.box.west + 180) * 63 / 360.0));
        EXPECT_EQ(SMALLICON.corner2[0] == west, r.flat) << r.box.south << " " << r.box.north;
    }
}

TEST_F(EarthIconTest, GlobeLeavesTheOutputOrthographicAlone) {
    ProjectionParams p = record(17);
    p.centreLat = 45;
    paramsTO = p;
    init_projection(paramsTO);
    const XY before = forward(TOPROJECT, 10, 50);
    ASSERT_EQ(before.status, 0);
    set_geometry({0, 60, -30, 30});
    icon(false);
    const XY after = forward(TOPROJECT, 10, 50);
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
}
