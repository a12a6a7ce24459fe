// Display decisions checked without an X server: visual choice, colour-cell fitting,
// contrast curve, intensity, dithering, pixel packing, coordinates, mask cycle.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/display_logic.h"

using namespace gryvane;

namespace {

// Screens described as the server lists them.
DepthDesc depth(int d, std::vector<std::pair<int, unsigned long>> visuals) {
    // The depth is copied into every visual, so callers give only (class, id) pairs and the two
    // levels cannot disagree.
    DepthDesc desc{d, {}};
    for (auto &v : visuals) desc.visuals.push_back(VisualDesc{v.first, d, v.second});
    return desc;
}

}  // namespace

TEST(VisualChoice, PathsForDefaultVisuals) {
    struct Case {
        std::string name;
        ScreenDesc screen;
        int onlyDefault;
        // Expected visual ids, with 0 where choose_visuals should pick none. The rows expect a
        // mono visual only where neither of the other two is chosen.
        unsigned long pseudo, trueColor, mono;
        int trueColorDepth;
    };
    const DepthDesc empty1 = depth(1, {});
    const DepthDesc staticGray1 = depth(1, {{kStaticGray, 0x90}});
    const DepthDesc eightBit = depth(8, {{kPseudoColor, 0x21}, {kGrayScale, 0x22}, {kTrueColor, 0x24}});
    const DepthDesc tc24 = depth(24, {{kTrueColor, 0x50}, {kDirectColor, 0x51}});
    // Each screen is its list of depths followed by the default visual's id. A 16-bit PseudoColor
    // default is accepted only if it is the first visual of its depth and no depth 8 with visuals
    // is listed. Clearing onlyDefault lets TrueColor 0x50 be picked beside the PseudoColor
    // default. A DirectColor default selects nothing, even though TrueColor shares its depth.
    const std::vector<Case> cases = {
        {"8-bit PseudoColor default", {{eightBit, empty1, tc24}, 0x21}, 1, 0x21, 0, 0, 24},
        {"8-bit default, not only default", {{eightBit, empty1, tc24}, 0x21}, 0, 0x21, 0x50, 0, 24},
        {"16-bit PseudoColor default, no depth 8",
         {{depth(16, {{kPseudoColor, 0x30}}), empty1}, 0x30}, 1, 0x30, 0, 0, 0},
        {"16-bit PseudoColor default, not the first listed",
         {{depth(16, {{kPseudoColor, 0x31}, {kPseudoColor, 0x30}})}, 0x30}, 1, 0, 0, 0, 0},
        {"16-bit PseudoColor default beside depth 8",
         {{depth(16, {{kPseudoColor, 0x30}}), eightBit}, 0x30}, 1, 0, 0, 0, 0},
        {"16-bit PseudoColor default beside depth 8 and a 1-bit StaticGray",
         {{depth(16, {{kPseudoColor, 0x30}}), eightBit, staticGray1}, 0x30}, 1, 0, 0, 0x90, 0},
        {"8-bit depth listed without visuals does not hide depth 16",
         {{depth(8, {}), depth(16, {{kPseudoColor, 0x30}})}, 0x30}, 1, 0x30, 0, 0, 0},
        {"GrayScale default with a 1-bit StaticGray",
         {{depth(8, {{kGrayScale, 0x22}}), staticGray1}, 0x22}, 1, 0, 0, 0x90, 0},
        {"GrayScale default without one", {{depth(8, {{kGrayScale, 0x22}}), empty1}, 0x22}, 1, 0, 0, 0, 0},
        {"24-bit TrueColor default", {{tc24, empty1, eightBit}, 0x50}, 1, 0, 0x50, 0, 24},
        {"16-bit TrueColor default", {{depth(16, {{kTrueColor, 0x60}}), eightBit}, 0x60}, 1, 0, 0x60, 0, 16},
        {"24-bit DirectColor default", {{tc24, empty1, eightBit}, 0x51}, 1, 0, 0, 0, 24},
        {"unknown default visual", {{tc24, staticGray1}, 0x77}, 1, 0, 0, 0x90, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VisualChoice v = choose_visuals(c.screen, c.onlyDefault);
        EXPECT_EQ(v.pseudo, c.pseudo);
        EXPECT_EQ(v.trueColor, c.trueColor);
        EXPECT_EQ(v.mono, c.mono);
        // The depth matters only once a TrueColor visual is chosen; in the other rows the table's
        // last number is not compared.
        if (c.trueColor) {
            EXPECT_EQ(v.trueColorDepth, c.trueColorDepth);
        }
    }
}

TEST(VisualChoice, TrueColorSearchFallsBackTo15And16Bits) {
    // Starts at a value that is no depth, so a call that leaves it unwritten shows up.
    int found = -1;
    ScreenDesc s{{depth(15, {{kTrueColor, 0x15}}), depth(16, {{kTrueColor, 0x16}})}, 0x15};
    // depth 24 absent: depth 15 is reported, but the search still prefers depth 16 visuals
    EXPECT_EQ(found_visual(s, 24, &found), 0x16u);
    EXPECT_EQ(found, 15);
    // TrueColor at depth 8 is no substitute for the depths searched: both the id and the reported
    // depth come back 0.
    ScreenDesc only8{{depth(8, {{kTrueColor, 0x08}})}, 0x08};
    EXPECT_EQ(found_visual(only8, 24, &found), 0u);
    EXPECT_EQ(found, 0);
    // The reported depth does not depend on finding a visual: depth 8 exists, so 8 is reported
    // although it holds no PseudoColor and the id is 0.
    ScreenDesc noPseudo{{depth(8, {{kGrayScale, 0x22}})}, 0x22};
    EXPECT_EQ(found_visual(noPseudo, 8, &found), 0u);
    EXPECT_EQ(found, 8);
}

TEST(ContrastCurve, GammaTableFollowsTheSpline) {
    uint8_t g[256];
    compute_gamma_table(g);
    for (int i = 0; i <= 34; ++i) EXPECT_EQ(g[i], 0) << i;
    // Sample points on the curve, which mirrors itself around 128 to within one step: 48 gives 9
    // and 208 gives 246, together 255.
    const std::vector<std::pair<int, int>> points = {{48, 9},    {64, 24},   {96, 70},  {128, 127},
                                                     {160, 184}, {192, 230}, {208, 246}};
    for (auto [x, y] : points) EXPECT_EQ(g[x], y) << x;
    for (int i = 224; i < 256; ++i) EXPECT_EQ(g[i], 255) << i;
    // The table must never fall, so a spline overshoot between the sampled points fails here even
    // if the points themselves match.
    for (int i = 1; i < 256; ++i) EXPECT_GE(g[i], g[i - 1]) << i;
}

TEST(ContrastCurve, IntensityOfColours) {
    EXPECT_EQ(INTENS(255, 0, 0), 87);
    EXPECT_EQ(INTENS(255, 255, 255), 255);
    EXPECT_EQ(INTENS(0, 255, 0), 127);
    EXPECT_EQ(INTENS(0, 0, 0), 0);
    // components are taken as 16-bit values
    EXPECT_EQ(INTENS(0x10000 + 255, 0, 0), 87);
    uint8_t g[256];
    compute_gamma_table(g);
    // Intensity is the index into the contrast table: pure red gives 87, which the curve darkens
    // to 56, between the sampled 24 at 64 and 70 at 96.
    EXPECT_EQ(g[INTENS(255, 0, 0)], 56);
}

namespace {

// Dithers with black as 0 and white as 1, then unpacks the bits into one letter per pixel, with
// '/' between rows, so patterns can be compared as text.
std::string dither(int w, int h, const std::vector<uint8_t> &in, bool msb = true) {
    // Rows are padded to whole bytes: 3 pixels take 1 byte, 10 would take 2.
    int bpl = (w + 7) / 8;
    std::vector<uint8_t> bits(size_t(bpl * h), 0);
    dither_to_bits(w, h, in.data(), bits.data(), bpl, msb, 0, 1);
    std::string s;
    for (int y = 0; y < h; ++y) {
        if (y) s += '/';
        for (int x = 0; x < w; ++x) {
            int byte = bits[size_t(y * bpl + x / 8)];
            // Pixel 0 sits in bit 7 when msb is set and in bit 0 otherwise. Reading in the order
            // used for writing makes both packings give the same text.
            int bit = msb ? (byte >> (7 - x % 8)) & 1 : (byte >> (x % 8)) & 1;
            s += bit ? 'W' : 'B';
        }
    }
    return s;
}

}  // namespace

TEST(Dithering, ErrorDiffusionRows) {
    // 128 and 127 lie on either side of the black and white cut, so the same mid-grey alternation
    // starts with white here and with black on the next line.
    EXPECT_EQ(dither(8, 1, std::vector<uint8_t>(8, 128)), "WBWBWBWB");
    EXPECT_EQ(dither(8, 1, std::vector<uint8_t>(8, 127)), "BWBWBWBW");
    // The second row starts with black because error from the first row is carried down; handled
    // separately, two equal rows would give the same pattern.
    EXPECT_EQ(dither(4, 2, std::vector<uint8_t>(8, 128)), "WBWB/BWBW");
    EXPECT_EQ(dither(4, 2, std::vector<uint8_t>(8, 128), false), "WBWB/BWBW");
    // Pure black and white leave no error to spread, so the white pixel does not disturb its
    // neighbours.
    EXPECT_EQ(dither(3, 1, {0, 255, 0}), "BWB");
}

TEST(Dithering, PartialBytesKeepTheirBitPositions) {
    std::vector<uint8_t> white(10, 255);
    std::vector<uint8_t> msb(2, 0), lsb(2, 0);
    dither_to_bits(10, 1, white.data(), msb.data(), 2, true, 0, 1);
    dither_to_bits(10, 1, white.data(), lsb.data(), 2, false, 0, 1);
    EXPECT_EQ(msb[0], 0xFF);
    // Pixels 8 and 9 fill the two highest bits of the second byte here, and its two lowest in the
    // other bit order. The padding bits stay 0.
    EXPECT_EQ(msb[1], 0xC0);
    EXPECT_EQ(lsb[0], 0xFF);
    EXPECT_EQ(lsb[1], 0x03);
    // a screen whose black pixel is 1 inverts the bits
    std::vector<uint8_t> inv(2, 0);
    dither_to_bits(10, 1, white.data(), inv.data(), 2, true, 1, 0);
    EXPECT_EQ(inv[0], 0x00);
}

TEST(ColourCube, LevelsAndHighBit) {
    uint16_t r[256], g[256], b[256];
    SetCol332(r, g, b);
    // Three bits give i * 255 / 7 rounded to nearest: level 2 is 72.86, stored as 73. Blue has
    // only two bits, hence the steps of 85 below.
    const int levels8[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    for (int i = 0; i < 8; ++i) {
        // An index holds red in its top three bits, green in the next three and blue in the low
        // two, so steps of 32, 4 and 1 each move a single component.
        EXPECT_EQ(r[i * 32], levels8[i]);
        EXPECT_EQ(g[i * 4], levels8[i]);
    }
    const int levels4[4] = {0, 85, 170, 255};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], levels4[i]);
    EXPECT_EQ(r[255], 255);
    EXPECT_EQ(g[255], 255);
    EXPECT_EQ(b[255], 255);

    EXPECT_EQ(highbit(0), -1);
    EXPECT_EQ(highbit(1), 0);
    EXPECT_EQ(highbit(0xF800), 15);
    EXPECT_EQ(highbit(0xFF0000), 23);
    EXPECT_EQ(highbit(0x80000000UL), 31);
}

TEST(PixelPacking, ChannelTablesAndBytes) {
    // 5-6-5 masks: shifts -8, -3, 3
    EXPECT_EQ(channel_bits(255, 0xF800), 0xF800u);
    EXPECT_EQ(channel_bits(255, 0x07E0), 0x07E0u);
    EXPECT_EQ(channel_bits(255, 0x001F), 0x001Fu);
    // A positive shift goes right and drops low bits: 128 >> 3 = 16.
    EXPECT_EQ(channel_bits(128, 0x001F), 0x0010u);
    EXPECT_EQ(channel_bits(255, 0xFF0000), 0xFF0000u);
    EXPECT_EQ(channel_bits(200, 0), 0u);  // empty mask: shift 8, nothing left

    uint32_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    const bool hostLsb = first == 1;
    uint8_t out[4] = {};
    // read back as the host's value of that width: what XGetPixel gives for an image in
    // the host's byte order
    auto value = [&](int n) {
        uint32_t v = 0;
        if (hostLsb)
            for (int i = n - 1; i >= 0; --i) v = (v << 8) | out[i];
        else
            for (int i = 0; i < n; ++i) v = (v << 8) | out[i];
        return v;
    };
    // The shift follows the host's byte order: 1 where the low byte comes first, otherwise 0. Each
    // pack call returns the bytes it wrote, and asserting that count first keeps value() from
    // reading bytes left in the reused buffer by an earlier call.
    const int shift = hostLsb ? 1 : 0;
    ASSERT_EQ(pack_pixel_word(out, 0x00FF0000u, 32, shift, 0), 4);
    EXPECT_EQ(value(4), 0x00FF0000u);
    ASSERT_EQ(pack_pixel_word(out, 0xF800u, 16, shift, 0), 2);
    EXPECT_EQ(value(2), 0xF800u);
    ASSERT_EQ(pack_pixel_word(out, 0x00FF00u, 24, shift, 0), 3);
    EXPECT_EQ(value(3), 0x00FF00u);
    ASSERT_EQ(pack_pixel_word(out, 0x5Au, 8, shift, 0), 1);
    EXPECT_EQ(out[0], 0x5A);
    // swapped: the other byte order
    ASSERT_EQ(pack_pixel_word(out, 0xF800u, 16, shift, 1), 2);
    EXPECT_EQ(out[0], 0xF8);
    EXPECT_EQ(out[1], 0x00);
    // A width that is not 8, 16, 24 or 32, here 12, is reported by a count of 0.
    EXPECT_EQ(pack_pixel_word(out, 1, 12, 0, 0), 0);
    if (hostLsb) {
        // without the shift a narrow pixel lands in the zero bytes: the red probe's cue
        pack_pixel_word(out, 0xF800u, 16, 0, 0);
        EXPECT_EQ(value(2), 0u);
    }
    // The four cases together fix the rule: a swap is asked for exactly when the two arguments are
    // equal.
    EXPECT_EQ(swap_for_byte_order(0, 1), 0);
    EXPECT_EQ(swap_for_byte_order(1, 1), 1);
    EXPECT_EQ(swap_for_byte_order(0, 0), 1);
    EXPECT_EQ(swap_for_byte_order(1, 0), 0);
}

namespace {

std::vector<int> fit(int count, const std::vector<int> &cells, const uint16_t *r, const uint16_t *g,
                     const uint16_t *b) {
    // Unused slots hold -7 and the map starts at -2. Neither is a cell number in these tests, so
    // reading past `count` or leaving an entry unmapped shows in the result. `cells` may hold at
    // most 256 values.
    std::vector<int> full(256, -7);
    std::copy(cells.begin(), cells.end(), full.begin());
    std::vector<int> map(256, -2);
    ColorCheckUsersFreeze(count, full.data(), map.data(), r, g, b);
    return map;
}

std::vector<int> cell_range(int first, int n) {
    std::vector<int> c;
    for (int i = 0; i < n; ++i) c.push_back(first + i);
    return c;
}

}  // namespace

TEST(CellFitting, GreyRampIntoSixtyFourCells) {
    uint16_t grey[256];
    for (int i = 0; i < 256; ++i) grey[i] = uint16_t(i);
    // Starting at 100 keeps cell numbers apart from positions in the list: entry 255 must give 100
    // + 63 = 163, not 63.
    std::vector<int> cells = cell_range(100, 64);
    std::vector<int> map = fit(64, cells, grey, grey, grey);
    // The first stage only pairs neighbours (groups of at most 3 entries, which cannot
    // reach 64 groups); the second merges those pairs into runs of four greys.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(map[size_t(i)], 100 + i / 4) << i;
}

TEST(CellFitting, FirstPassDecidesWithFewDistinctColours) {
    uint16_t r[256], g[256], b[256];
    for (int i = 0; i < 256; ++i) {
        r[i] = uint16_t((i % 10) * 20);
        g[i] = uint16_t(255 - (i % 10) * 20);
        b[i] = uint16_t(i % 10);
    }
    // Ten distinct colours need only ten of the 64 cells, handed out in order of first appearance:
    // entry 13 repeats entry 3 and also gets cell 33.
    std::vector<int> map = fit(64, cell_range(30, 64), r, g, b);
    std::set<int> used(map.begin(), map.end());
    EXPECT_EQ(used.size(), 10u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(map[size_t(i)], 30 + i % 10) << i;
}

TEST(CellFitting, CountEqualToDistinctColoursMergesIdenticalOnes) {
    uint16_t r[256], g[256], b[256];
    for (int i = 0; i < 256; ++i) r[i] = g[i] = b[i] = uint16_t((i % 8) * 30);
    std::vector<int> map = fit(8, cell_range(0, 8), r, g, b);
    std::set<int> used(map.begin(), map.end());
    EXPECT_EQ(used.size(), 8u);
    // Only the sharing is checked, not which cell each colour gets.
    for (int i = 8; i < 256; ++i) EXPECT_EQ(map[size_t(i)], map[size_t(i % 8)]) << i;
}

TEST(CellFitting, FullCellListIsCopiedAndOneCellTakesAll) {
    uint16_t same[256] = {};
    // All colours are equal, so merging would leave a single cell; getting the reversed list back
    // unchanged proves that a full list is copied in order.
    std::vector<int> cells = cell_range(0, 256);
    std::reverse(cells.begin(), cells.end());
    EXPECT_EQ(fit(256, cells, same, same, same), cells);

    uint16_t grey[256];
    for (int i = 0; i < 256; ++i) grey[i] = uint16_t(i);
    std::vector<int> one = fit(1, {42}, grey, grey, grey);
    for (int v : one) EXPECT_EQ(v, 42);
}

TEST(CellFitting, ColoursFartherApartThanSixteenBitsStillMerge) {
    // Three colours pairwise more than 65,535 apart into two cells: the merge has to
    // reach those distances (113,793 and 130,050) without wrapping them.
    const uint16_t palette[3][3] = {{0, 0, 0}, {255, 255, 0}, {0, 255, 255}};
    uint16_t r[256], g[256], b[256];
    for (int i = 0; i < 256; ++i) {
        r[i] = palette[i % 3][0];
        g[i] = palette[i % 3][1];
        b[i] = palette[i % 3][2];
    }
    // Three colours in two cells allow exactly one merge, so both cells must still be in use
    // afterwards.
    std::vector<int> map = fit(2, {5, 6}, r, g, b);
    std::set<int> used(map.begin(), map.end());
    EXPECT_EQ(used, (std::set<int>{5, 6}));
    for (int i = 3; i < 256; ++i) EXPECT_EQ(map[size_t(i)], map[size_t(i % 3)]) << i;
    // the closest pair (black and cyan, the earlier of two equal distances) shares a cell
    EXPECT_EQ(map[0], map[2]);
    EXPECT_NE(map[0], map[1]);
}

TEST(CellFitting, ClosestPairTakesTheEarlierOnTiesAndRemovesItsSecondEntry) {
    uint32_t d[5] = {9, 3, 3, 7, 4};
    // A pair is coded as first entry * 256 + second entry, and d holds its distance at the same
    // position.
    uint16_t p[5] = {0 * 256 + 1, 0 * 256 + 2, 1 * 256 + 3, 2 * 256 + 3, 2 * 256 + 4};
    uint16_t pair;
    uint32_t dist;
    GetAMin(5, d, p, &pair, &dist);
    // Positions 1 and 2 tie at 3, and the earlier one, pair (0, 2), wins.
    EXPECT_EQ(pair, 0 * 256 + 2);
    EXPECT_EQ(dist, 3u);
    // pairs holding entry 2 are gone
    EXPECT_EQ(d[1], kRemovedPair);
    EXPECT_EQ(d[3], kRemovedPair);
    EXPECT_EQ(d[4], kRemovedPair);
    EXPECT_EQ(d[0], 9u);
    // Pair (1, 3) does not hold entry 2, so it survived with distance 3 and comes next. Taking it
    // removes entry 3, which leaves only (0, 1).
    GetAMin(5, d, p, &pair, &dist);
    EXPECT_EQ(pair, 1 * 256 + 3);
    GetAMin(5, d, p, &pair, &dist);
    EXPECT_EQ(pair, 0 * 256 + 1);
    // With no pair left, the distance itself comes back as kRemovedPair; that is how a caller sees
    // that the list is exhausted.
    GetAMin(5, d, p, &pair, &dist);
    EXPECT_EQ(dist, kRemovedPair);
}

TEST(FrozenPalette, CellChoiceAndDominantColours) {
    unsigned long graphic[16];
    for (int c = 0; c < 16; ++c) graphic[c] = (unsigned long)c;  // cells 0-15
    const int screenColors[3] = {16, 20, 200};
    int cells[256];
    int n = choose_freeze_cells(graphic, screenColors, 3, cells);
    // Many more values are free, but the choice stops at 96.
    ASSERT_EQ(n, 96);
    EXPECT_EQ(cells[0], 17);
    EXPECT_EQ(cells[1], 18);
    // 20 is on the screen and is skipped, so from here on position i holds 18 + i, up to 113 at
    // position 95; 200 is never reached.
    EXPECT_EQ(cells[3], 21);
    EXPECT_EQ(cells[95], 113);

    // Few free values: the count is what was found.
    int many[200];
    for (int i = 0; i < 200; ++i) many[i] = 16 + i;
    // Graphic cells take 0 to 15 and the screen 16 to 215, which leaves 216 to 255.
    EXPECT_EQ(choose_freeze_cells(graphic, many, 200, cells), 40);

    // 40 values each covering 2.5 %: the first 32 by value are kept; graphic cells never count.
    std::vector<uint8_t> area(40 * 100);
    for (int v = 0; v < 40; ++v)
        for (int k = 0; k < 100; ++k) area[size_t(v * 100 + k)] = uint8_t(v == 0 ? 3 : 50 + v);
    // Both arrays have 32 slots, so the limit on recorded colours also keeps the writes inside
    // them.
    int colors[32], percents[32];
    int recorded = dominant_screen_colors(area.data(), 100, 40, 100, graphic, colors, percents);
    ASSERT_EQ(recorded, 32);
    EXPECT_EQ(colors[0], 51);
    // The first 100 pixels use graphic cell 3 and are left out, so the 32 kept values run from 51
    // to 82.
    EXPECT_EQ(colors[31], 82);
    // Shares are whole percents, rounded down from 2.5.
    EXPECT_EQ(percents[0], 2);

    // Sorted by decreasing share.
    std::vector<uint8_t> two(100, 40);
    for (int i = 0; i < 70; ++i) two[size_t(i)] = 90;
    recorded = dominant_screen_colors(two.data(), 10, 10, 10, graphic, colors, percents);
    ASSERT_EQ(recorded, 2);
    // 90 comes before 40 although its value is higher: share decides the order first.
    EXPECT_EQ(colors[0], 90);
    EXPECT_EQ(percents[0], 70);
    EXPECT_EQ(colors[1], 40);
    EXPECT_EQ(percents[1], 30);
}

TEST(FrozenPalette, SpreadPixelMapRunsOverTheCells) {
    int cells[256] = {};
    for (int i = 0; i < 40; ++i) cells[i] = 200 + i;
    int map[256];
    spread_pixel_map(40, cells, map);
    EXPECT_EQ(map[0], 200);
    EXPECT_EQ(map[6], 200);    // 40*6/256 = 0
    // Entry i takes cell 40 * i / 256, so runs of six or seven neighbouring entries share a cell.
    EXPECT_EQ(map[7], 201);    // 40*7/256 = 1
    EXPECT_EQ(map[255], 239);  // 40*255/256 = 39
}

TEST(Coordinates, DrawingAndImage) {
    struct Case {
        int kind, origin;
        float scale;
        // `back` is the image coordinate mapped to the drawing again. It can differ from
        // `drawing`, because both directions truncate: 7 becomes 13, which returns as 6.
        int drawing, image, back;
    };
    const Case cases[] = {
        {0, 10, 0.5f, 7, 13, 6},  // 13.9 truncated; back 6.4 -> 6
        {1, 10, 0.5f, 7, 13, 6},
        {0, 0, 0.3f, 2, 0, 0},    // first 1, which maps back to 3 > 2
        {0, 0, 2.0f, 5, 10, 5},
        {3, 99, 2.0f, 3, 6, 3},   // scale only, no correction
        {2, 10, 0.5f, 7, 7, 7},   // unchanged
        {-1, 10, 0.5f, 7, 7, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " scale " << c.scale << " x " << c.drawing);
        EXPECT_EQ(drawing_to_image(c.kind, c.drawing, c.origin, c.scale), c.image);
        // Uses the expected image value, not the result just computed, so an error in one
        // direction does not also fail the other.
        EXPECT_EQ(image_to_drawing(c.kind, c.image, c.origin, c.scale), c.back);
    }
}

TEST(RubberBand, MaskCycle) {
    // The index is a global that next_draw_mask advances before reading, so starting from 0 the
    // first mask returned is number 1.
    MASK_NO = 0;
    std::vector<unsigned long> seen;
    for (int i = 0; i < 9; ++i) seen.push_back(next_draw_mask());
    const std::vector<unsigned long> expected = {DRAW_MASK[1], DRAW_MASK[2], DRAW_MASK[3],
                                                 DRAW_MASK[4], DRAW_MASK[5], DRAW_MASK[6],
                                                 DRAW_MASK[7], DRAW_MASK[0], DRAW_MASK[1]};
    EXPECT_EQ(seen, expected);
    // Nine steps through eight masks wrap once and end at 9 - 8 = 1.
    EXPECT_EQ(MASK_NO, 1);
    EXPECT_EQ(DRAW_MASK[0], 0x01010101u);
    EXPECT_EQ(DRAW_MASK[7], 0x80808081u);
}
