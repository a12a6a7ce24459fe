// Level-2G compact storage without a file: the observation choice, the tile grid and the
// unpacking of packed observations into tiles.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "hdf/hdf.h"
#include "hdf/slices.h"

namespace {

TEST(CompactObservations, ChoiceIsSettledAgainstTheLargestCount) {
    const struct {
        int largest, observation, count;
        int tiles, observationAfter, countAfter;
    } cases[] = {
        {4, 0, 0, 4, 0, 0},  // all observations
        {2, 3, 0, 1, 1, 0},  // beyond the largest: the first
        {4, 2, 3, 1, 2, 0},  // one observation wins over a count
        {4, 0, 9, 4, 0, 4},  // count lowered to the largest
        {4, 0, 3, 3, 0, 3},
        {4, 0, 1, 1, 1, 0},  // a count of one is the first observation alone
    };
    for (const auto &c : cases) {
        int observation = c.observation, count = c.count;
        EXPECT_EQ(gryvane::settle_compact_observations(c.largest, &observation, &count), c.tiles);
        EXPECT_EQ(observation, c.observationAfter);
        EXPECT_EQ(count, c.countAfter);
    }
}

TEST(CompactTiles, GridShowingTheTilesLargest) {
    const struct {
        int tiles, rows, columns, width, height;
        int down, across;
    } cases[] = {
        {4, 100, 100, 1280, 1024, 2, 2},  // scale 5.12 against 3.2 for one row of four
        {4, 100, 400, 1600, 1600, 4, 1},  // wide tiles stack
        {4, 400, 100, 1600, 1600, 1, 4},  // tall tiles line up
        {1, 10, 10, 1280, 1024, 1, 1},
        {3, 100, 100, 1280, 1024, 2, 2},  // 5.12 against 4.27 for one row of three
        {2, 10, 10, 0, 0, 1, 2},          // no screen: the first pair that holds them
    };
    for (const auto &c : cases) {
        int32_t down = 0, across = 0;
        mosaic_tile_grid(c.tiles, c.columns, c.rows, c.width, c.height, &down, &across);
        EXPECT_EQ(down, c.down) << c.tiles << " tiles of " << c.rows << "x" << c.columns;
        EXPECT_EQ(across, c.across) << c.tiles << " tiles of " << c.rows << "x" << c.columns;
        EXPECT_GE(down * across, c.tiles);
    }
}

// One row of three cells with counts 0, 3 and 2 and a second row of cells with one
// observation each: the packed list holds 20, 21 (second cell) and 30 (third cell).
struct Granule {
    std::vector<int16_t> first{1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> counts{0, 3, 2, 1, 1, 1};
    std::vector<int16_t> rowCounts{3, 0};
    std::vector<int16_t> packed{20, 21, 30};
    gryvane::CompactPlanes planes() {
        return {first.data(), counts.data(), 21, rowCounts.data(), 22, 2, packed.data(),
                long(packed.size()), 2, 3, 2};
    }
};

std::vector<int16_t> unpack(Granule &g, int tiles, int across, int observation, int count,
                            int step = 1) {
    int tileWidth = 3 / step, tileHeight = 2 / step;
    int down = (tiles + across - 1) / across;
    std::vector<int16_t> picture(size_t(tileWidth * across * tileHeight * down), -1);
    gryvane::CompactPicture out{reinterpret_cast<unsigned char *>(picture.data()),
                                tileWidth * across, tileHeight * down, tileWidth, tileHeight,
                                across, step};
    gryvane::unpack_compact(g.planes(), out, tiles, observation, count);
    return picture;
}

TEST(CompactUnpack, AllObservationsGoToTheirTiles) {
    Granule g;
    // Three tiles side by side: each picture row is tile 0 | tile 1 | tile 2.
    std::vector<int16_t> expected = {1, 2, 3, -1, 20, 30, -1, 21, -1,
                                     4, 5, 6, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(unpack(g, 3, 3, 0, 0), expected);
}

TEST(CompactUnpack, ChosenObservationAloneInTileZero) {
    Granule g;
    EXPECT_EQ(unpack(g, 1, 1, 2, 0), (std::vector<int16_t>{-1, 20, 30, -1, -1, -1}));
    EXPECT_EQ(unpack(g, 1, 1, 3, 0), (std::vector<int16_t>{-1, 21, -1, -1, -1, -1}));
    EXPECT_EQ(unpack(g, 1, 1, 1, 0), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
}

TEST(CompactUnpack, CountLimitsTheTilesFilled) {
    Granule g;
    std::vector<int16_t> expected = {1, 2, 3, -1, 20, 30, 4, 5, 6, -1, -1, -1};
    EXPECT_EQ(unpack(g, 2, 2, 0, 2), expected);
}

TEST(CompactUnpack, PackedListShorterThanTheCountsIsNotReadPast) {
    Granule g;
    g.packed.resize(1);
    std::vector<int16_t> expected = {1, 2, 3, -1, 20, -1, -1, -1, -1,
                                     4, 5, 6, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(unpack(g, 3, 3, 0, 0), expected);
}

// Counts that no honest file holds: the offsets into the packed list stay inside it.
TEST(CompactUnpack, NegativeHugeAndNonNumericCountsStayInsideThePackedList) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char *what;
        std::vector<float> rowCounts;
        std::vector<float> counts;
    } cases[] = {
        {"negative row count", {-1000000, 0}, {0, 3, 2, 1, 1, 1}},
        {"huge row count", {3e12f, 0}, {0, 3, 2, 1, 1, 1}},
        {"NaN row count", {nan, 0}, {0, 3, 2, 1, 1, 1}},
        {"negative cell count", {3, 0}, {0, -7, 2, 1, 1, 1}},
        {"huge cell count", {3, 0}, {0, 3e12f, 2, 1, 1, 1}},
        {"NaN cell count", {3, 0}, {0, nan, 2, 1, 1, 1}},
    };
    for (const auto &c : cases) {
        std::vector<int16_t> first{1, 2, 3, 4, 5, 6};
        std::vector<int16_t> packed{20, 21, 30};
        gryvane::CompactPlanes planes{first.data(), c.counts.data(), 5, c.rowCounts.data(), 5,
                                      2, packed.data(), long(packed.size()), 2, 3, 2};
        std::vector<int16_t> picture(18, -1);
        gryvane::CompactPicture out{reinterpret_cast<unsigned char *>(picture.data()), 9, 2, 3,
                                    2, 3, 1};
        gryvane::unpack_compact(planes, out, 3, 0, 0);
        for (int16_t v : picture)
            EXPECT_TRUE(v == -1 || (v >= 1 && v <= 6) || v == 20 || v == 21 || v == 30)
                << c.what << ": " << v;
        // The first observations are always there.
        EXPECT_EQ(picture[0], 1) << c.what;
        EXPECT_EQ(picture[9], 4) << c.what;
    }
}

TEST(CompactUnpack, SampledRowsStayInsideTheirTile) {
    // Five rows of one column sampled by 2: tiles are two rows high, rows 0 and 2 are
    // written and row 4 would fall outside its tile.
    std::vector<int16_t> first{10, 11, 12, 13, 14};
    std::vector<uint8_t> counts{2, 2, 2, 2, 2};
    std::vector<int16_t> rowCounts{1, 1, 1, 1, 1};
    std::vector<int16_t> packed{50, 51, 52, 53, 54};
    gryvane::CompactPlanes planes{first.data(), counts.data(), 21, rowCounts.data(), 22, 5,
                                  packed.data(), 5, 5, 1, 2};
    std::vector<int16_t> picture(4, -1);  // two tiles side by side, 1 x 2 each
    gryvane::CompactPicture out{reinterpret_cast<unsigned char *>(picture.data()), 2, 2, 1, 2, 2,
                                2};
    gryvane::unpack_compact(planes, out, 2, 0, 0);
    EXPECT_EQ(picture, (std::vector<int16_t>{10, 50, 12, 52}));
}

TEST(CompactElements, EveryNumberTypeWithItsSignedness) {
    const int8_t s8[] = {-2};
    const uint8_t u8[] = {254};
    const int16_t s16[] = {-300};
    const uint16_t u16[] = {65000};
    const int32_t s32[] = {-70000};
    const uint32_t u32[] = {4000000000u};
    const float f32[] = {1.5f};
    const double f64[] = {-2.25};
    EXPECT_EQ(getapixelmodis(s8, 0, 20), -2);
    EXPECT_EQ(getapixelmodis(u8, 0, 21), 254);
    EXPECT_EQ(getapixelmodis(s16, 0, 22), -300);
    EXPECT_EQ(getapixelmodis(u16, 0, 23), 65000);
    EXPECT_EQ(getapixelmodis(s32, 0, 24), -70000);
    EXPECT_EQ(getapixelmodis(u32, 0, 25), 4000000000.0);
    EXPECT_EQ(getapixelmodis(f32, 0, 5), 1.5);
    EXPECT_EQ(getapixelmodis(f64, 0, 6), -2.25);
    EXPECT_EQ(getapixelmodis(u8, 0, 4), 0.0);
}

}  // namespace
