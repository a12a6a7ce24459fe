// Border blending of RGB mosaics kept in three workspace byte planes: the box of earlier
// data, the overlap set of a merge, and the box loads and write-back.
#include "workspace_fixture.h"

#include <hdf/mfhdf.h>
#include "modis/harmonisation.h"

using namespace gryvane_test;

namespace {

constexpr int MW = 320, MH = 40;

class BorderBlend : public workspace_test::WorkspaceTest {
  protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        project_ = new_project();
        reset();
        LIGHTNING.on = 1;
        LIGHTNING.borderwidth = 50;
    }
    void TearDown() override {
        reset();
        WorkspaceTest::TearDown();
    }
    static void reset() {
        CLEAR_LIGHTNING();
        LIGHTNING = BorderLightningState{};
        LIGHTNING.borderwidth = 50;
    }
    // Planes 1, 2, 3: a MW x MH mosaic of background 0 with `value` in rows r0..r1 - 1,
    // columns c0..c1 - 1 (red gets `hole` at one place inside when it is set).
    void existing(int r0, int r1, int c0, int c1, uint8_t value, bool hole = false) {
        for (int p = 1; p <= 3; p++) {
            std::vector<uint8_t> plane(size_t(MW) * MH, 0);
            for (int r = r0; r < r1; r++)
                for (int c = c0; c < c1; c++) plane[size_t(r) * MW + c] = uint8_t(value + p);
            if (hole && p == 1) plane[size_t(r1 - 1) * MW + c1 - 1] = 0;
            dump_to_zelmar(DFNT_UINT8, p, 0, 0, plane.data(), MW, MH, "old");
        }
    }
    uint8_t at(int p, int r, int c) { return read_plane_bytes(project_, p)[size_t(r) * MW + c]; }
    std::string project_;
};

TEST_F(BorderBlend, BoxCoversEarlierRowsWidenedByTheBorderWithinTheMosaic) {
    // Earlier data ten rows deep (5..14), columns 150..299; the red corner byte at
    // (14, 299) equals the background and does not count.
    existing(5, 15, 150, 300, 80, true);
    CHECK_OVERLAP_ZEL(DFNT_UINT8, 1, 0, MW, 30, MW, MH, 0, 0, 0, 0);
    EXPECT_EQ(LIGHTNING.found, 1);
    EXPECT_EQ(LIGHTNING.firstRow, 5);
    EXPECT_EQ(LIGHTNING.endRow, 15);
    EXPECT_EQ(LIGHTNING.firstColumn, 50) << "150 - (50 + 50)";
    EXPECT_EQ(LIGHTNING.endColumn, MW) << "299 + 100 lowered to the mosaic width";
    ASSERT_EQ(LIGHTNING.width, 270);
    ASSERT_EQ(LIGHTNING.height, 10);
    // The before set holds the three planes over the box.
    for (int c = 0; c < 3; c++)
        for (int r = 5; r < 15; r++)
            for (int k : {0, 99, 100, 249, 269})
                ASSERT_EQ(LIGHTNING.before[c][size_t(r - 5) * 270 + k], at(c + 1, r, 50 + k))
                    << c << " " << r << " " << k;

    // A granule of 200s over the whole update area: earlier bytes stay, new ones fill the
    // background, and the granule's bytes over earlier data land in the overlap set.
    std::vector<uint8_t> granule(size_t(MW) * 30, 200);
    for (int c = 0; c < 3; c++)
        dump_to_zelmar_mosaic_image2(DFNT_UINT8, 1 + c, granule.data(), 0, MW, 30, MW, MH, 0, 0,
                                     0, 0, LIGHTNING.newValues[c]);
    EXPECT_EQ(at(1, 5, 150), 81);
    EXPECT_EQ(at(2, 14, 298), 82);
    EXPECT_EQ(at(1, 14, 299), 200) << "the background byte took the granule";
    EXPECT_EQ(at(1, 4, 150), 200);
    EXPECT_EQ(at(1, 35, 150), 0) << "below the update";
    for (int r = 5; r < 15; r++)
        for (int k = 0; k < 270; k++) {
            const int col = 50 + k;
            const bool earlier = col >= 150 && col < 300 && !(r == 14 && col == 299);
            ASSERT_EQ(LIGHTNING.newValues[0][size_t(r - 5) * 270 + k], earlier ? 200 : 0)
                << r << " " << col;
        }

    // The after set, changed by the harmonisation, goes back into the three planes' box.
    LOAD_LIGHTNING_ZEL(1, 1);
    EXPECT_EQ(LIGHTNING.after[0][0], at(1, 5, 50));
    EXPECT_EQ(LIGHTNING.after[0][100], 81);
    for (int c = 0; c < 3; c++)
        std::memset(LIGHTNING.after[c], 10 + c, size_t(270) * 10);
    MERGE_LIGHTNING_ZEL(1);
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(at(c + 1, 5, 50), 10 + c);
        EXPECT_EQ(at(c + 1, 14, MW - 1), 10 + c);
        EXPECT_EQ(at(c + 1, 4, 50), 200) << "above the box";
        EXPECT_EQ(at(c + 1, 5, 49), 200) << "left of the box";
    }
}

TEST_F(BorderBlend, NoBoxForANewMosaicOneRowOfDataOrNoData) {
    struct Case {
        const char *what;
        int rows;       // rows of earlier data from row 5
        int newMosaic;
        int on;
        int plane;
    };
    const Case cases[] = {{"new mosaic", 10, 1, 1, 1},
                          {"one row", 1, 0, 1, 1},
                          {"no earlier data", 0, 0, 1, 1},
                          {"switched off", 10, 0, 0, 1},
                          {"planes past the table", 10, 0, 1, 4094}};
    for (const Case &c : cases) {
        reset();
        LIGHTNING.on = c.on;
        existing(5, 5 + c.rows, 150, 300, 80);
        CHECK_OVERLAP_ZEL(DFNT_UINT8, c.plane, c.newMosaic, MW, 30, MW, MH, 0, 0, 0, 0);
        EXPECT_EQ(LIGHTNING.found, 0) << c.what;
        // Nothing is loaded or written back while no box is active.
        const std::vector<unsigned char> before = read_plane_bytes(project_, 1);
        LOAD_LIGHTNING_ZEL(0, 1);
        MERGE_LIGHTNING_ZEL(1);
        EXPECT_EQ(read_plane_bytes(project_, 1), before) << c.what;
        if (c.rows == 0) {
            EXPECT_EQ(LIGHTNING.before[0], nullptr) << "no buffers made";
        }
    }
}

TEST_F(BorderBlend, BottomFlagCountsRowsFromTheMosaicsLowerEdge) {
    // Update of 20 rows, row offset 0, bottom flag: update row i lands on mosaic row
    // MH - 1 - i, i.e. rows 20..39. Earlier data in rows 30..33 only.
    existing(30, 34, 0, 10, 50);
    CHECK_OVERLAP_ZEL(DFNT_UINT8, 1, 0, MW, 20, MW, MH, 0, 1, 0, 0);
    EXPECT_EQ(LIGHTNING.found, 1);
    EXPECT_EQ(LIGHTNING.firstRow, 30);
    EXPECT_EQ(LIGHTNING.endRow, 34);
    EXPECT_EQ(LIGHTNING.firstColumn, 0);
    EXPECT_EQ(LIGHTNING.endColumn, 109);
}

}  // namespace
