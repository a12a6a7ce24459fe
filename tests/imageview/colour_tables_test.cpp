#include <gtest/gtest.h>

#include <array>
#include <string>
#include <sys/stat.h>

#include "app/app.h"
#include "imageview/imageview.h"
#include "support/test_env.h"

namespace {

struct Table {
    std::array<uint16_t, 256> r{}, g{}, b{};
    explicit Table(int number) { load_color_lut(number, r.data(), g.data(), b.data()); }
    std::array<int, 3> at(int i) const { return {r[i], g[i], b[i]}; }
};

using Rgb = std::array<int, 3>;

struct EntryCase {
    int table;
    int entry;
    Rgb rgb;
};

TEST(ColourTable, EntriesOfEveryKindOfTable) {
    const EntryCase cases[] = {
        {1, 0, {0, 0, 0}},        {1, 200, {200, 200, 200}},
        // interpolated from 4-bit control colours, rising from black
        {2, 0, {5, 5, 5}},        {2, 15, {85, 85, 85}},     {2, 255, {255, 0, 0}},
        // stored tables at their given rows
        {3, 0, {124, 0, 255}},    {3, 128, {0, 255, 62}},    {3, 255, {255, 5, 0}},
        {5, 144, {200, 0, 0}},    {6, 255, {131, 0, 0}},     {10, 0, {176, 0, 158}},
        {11, 240, {117, 0, 0}},
        // interpolated from 8-bit control colours
        {7, 0, {15, 15, 11}},     {7, 15, {255, 255, 191}},  {7, 16, {255, 255, 187}},
        {9, 16, {42, 172, 3}},    {8, 127, {126, 255, 0}},   {4, 127, {127, 255, 0}},
        // each of 64 colours on four entries; the last X11 colour is not black
        {12, 0, {50, 191, 193}},  {12, 3, {50, 191, 193}},   {12, 220, {0, 0, 1}},
        {12, 255, {173, 255, 47}},
        // sixteen grey levels, the lightest 239
        {13, 15, {0, 0, 0}},      {13, 16, {15, 15, 15}},    {13, 240, {239, 239, 239}},
        {13, 255, {239, 239, 239}},
        // 4-bit colours times 17, sixteen entries each
        {14, 0, {85, 85, 85}},    {14, 15, {85, 85, 85}},    {14, 255, {255, 0, 0}},
    };
    for (const EntryCase &c : cases) {
        SCOPED_TRACE("table " + std::to_string(c.table) + " entry " + std::to_string(c.entry));
        EXPECT_EQ(Table(c.table).at(c.entry), c.rgb);
    }
}

// The Seismic table is the single-precision blend of the same control colours whose
// exact blend is Rainbow2; the rounding costs one level in exactly 21 entries.
TEST(ColourTable, SeismicDiffersFromRainbow2ByRoundingOnly) {
    const Table seismic(8), rainbow2(4);
    int differing = 0;
    for (int i = 0; i < 256; ++i) {
        bool differs = false;
        for (int c = 0; c < 3; ++c) {
            const int d = rainbow2.at(i)[c] - seismic.at(i)[c];
            EXPECT_TRUE(d == 0 || d == 1) << "entry " << i;
            differs = differs || d != 0;
        }
        differing += differs;
    }
    EXPECT_EQ(differing, 21);
    for (int i : {75, 76, 77, 78, 127, 224, 230, 239})
        EXPECT_NE(seismic.at(i), rainbow2.at(i)) << "entry " << i;
}

TEST(ColourTable, ControlColoursEndEachBlockOfSixteen) {
    // Block ends of the Geodesic table are its control colours.
    const Rgb geodesic[] = {{255, 255, 191}, {255, 255, 127}, {255, 255, 63}, {255, 212, 0}};
    const Table t(7);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(t.at(16 * k + 15), geodesic[k]);
}

TEST(ColourTable, UnknownNumberLeavesCallerArraysAlone) {
    std::array<uint16_t, 256> r0, g0, b0;
    for (int i = 0; i < 256; ++i) {
        r0[size_t(i)] = uint16_t(7 + i);
        g0[size_t(i)] = uint16_t(3000 + i);
        b0[size_t(i)] = uint16_t(65535 - i);
    }
    for (int number : {0, 15, -3, 1000}) {
        std::array<uint16_t, 256> r = r0, g = g0, b = b0;
        load_color_lut(number, r.data(), g.data(), b.data());
        EXPECT_EQ(r, r0) << number;  // every entry of every array as it was
        EXPECT_EQ(g, g0) << number;
        EXPECT_EQ(b, b0) << number;
    }
    // Every known number does write.
    for (int number = 1; number <= 14; ++number) {
        std::array<uint16_t, 256> r = r0;
        std::array<uint16_t, 256> g = g0, b = b0;
        load_color_lut(number, r.data(), g.data(), b.data());
        EXPECT_TRUE(r != r0 || g != g0 || b != b0) << number;
    }
}

std::string remembered_table() {
    return gryvane_test::read_file(gryvane_test::home_dir() + "/.Gryvane/LastColorLut");
}

TEST(ColourTable, SetColorLutRemembersEveryNumber) {
    snprintf(dirHome, sizeof dirHome, "%s", gryvane_test::home_dir().c_str());
    mkdir((gryvane_test::home_dir() + "/.Gryvane").c_str(), 0755);
    set_color_lut(4);
    EXPECT_EQ(remembered_table(), "4");
    set_color_lut(15);
    EXPECT_EQ(remembered_table(), "15");
    set_color_lut(0);
    EXPECT_EQ(remembered_table(), "0");
}

}  // namespace
