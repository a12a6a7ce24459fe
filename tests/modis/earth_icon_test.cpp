// The earth locator icon: thick lines, the icon stamped into interleaved images and into
// mosaic plane files, clipped at every edge.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch.h"
#include "granule_fixture.h"
#include "modis/modis.h"
#include "proj/proj.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;  // (row, column)

// Pixels of value 9 in a rows x cols raster after one line.
Pixels line_pixels(int x1, int y1, int x2, int y2, int width, int cols = 10, int rows = 10) {
    std::vector<unsigned char> b(size_t(cols) * rows, 0);
    drawgraphline(x1, y1, x2, y2, 9, width, cols, rows, b.data());
    Pixels p;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++)
            if (b[size_t(r) * cols + c] == 9) p.insert({r, c});
            else EXPECT_EQ(b[size_t(r) * cols + c], 0);
    return p;
}

Pixels span(int r0, int r1, int c0, int c1) {
    Pixels p;
    for (int r = r0; r <= r1; r++)
        for (int c = c0; c <= c1; c++) p.insert({r, c});
    return p;
}

TEST(DrawGraphLine, ThicknessDirectionsAndWholeBufferBound) {
    struct Case {
        const char *what;
        int x1, y1, x2, y2, width;
        Pixels expected;
    };
    const std::vector<Case> cases = {
        {"width-2 horizontal covers the row above", 2, 5, 6, 5, 2, span(4, 5, 2, 6)},
        {"width-2 vertical covers the column to the left", 5, 6, 5, 2, 2, span(2, 6, 4, 5)},
        {"width 3 is centred", 3, 4, 6, 4, 3, span(3, 5, 3, 6)},
        {"equal ends draw one pixel", 3, 3, 3, 3, 1, span(3, 3, 3, 3)},
        {"equal ends with their thickness", 3, 3, 3, 3, 3, span(3, 3, 2, 4)},
        {"steep line steps columns in single precision",
         0, 0, 2, 8, 1,
         Pixels{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}}},
        {"flat line steps rows", 8, 2, 0, 0, 1,
         Pixels{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 8}}},
        // The bound is the whole buffer: the left thickness pixel falls on the end of the
        // row before, and the first row's one is dropped.
        {"thick line at the left edge continues on the previous row", 0, 0, 0, 2, 2,
         Pixels{{0, 0}, {1, 0}, {2, 0}, {0, 9}, {1, 9}}},
        {"points outside the buffer are skipped", -4, -4, 3, 3, 1,
         Pixels{{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(line_pixels(c.x1, c.y1, c.x2, c.y2, c.width), c.expected);
    }
    drawgraphline(0, 0, 5, 5, 9, 2, 10, 10, nullptr);  // no buffer: nothing
}

constexpr int kIconW = 8, kIconH = 6;

// Fixed icon: column 0 outside the globe, then land and sea alternating; all four corners
// at (6, 4), so the width-2 outline covers row 4, columns 5 and 6.
void fixed_icon(unsigned char **raster) {
    *raster = (unsigned char *)std::malloc(kIconW * kIconH);
    for (int i = 0; i < kIconH; i++)
        for (int j = 0; j < kIconW; j++)
            (*raster)[i * kIconW + j] = j == 0 ? 1 : ((i + j) % 2 ? 3 : 6);
    for (int32_t *c : {SMALLICON.corner1, SMALLICON.corner2, SMALLICON.corner3, SMALLICON.corner4})
        c[0] = 6, c[1] = 4;
}

int icon_code(int i, int j) {
    if (i == 4 && (j == 5 || j == 6)) return 2;
    return j == 0 ? 1 : ((i + j) % 2 ? 3 : 6);
}

// Colour of an icon code in plane p; -1 where the image shows through.
int colour(int code, int p) {
    switch (code) {
    case 2: return p == 0 ? 255 : 0;
    case 3: return p == 1 ? 255 : 0;
    case 6: return p == 2 ? 255 : 0;
    default: return -1;
    }
}

class EarthIcon : public modis_test::GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        saved_ = SMALLICON;
        SMALLICON.width = kIconW, SMALLICON.height = kIconH;
        gryvane::SMALL_ICON_RENDERER = fixed_icon;
    }
    void TearDown() override {
        gryvane::SMALL_ICON_RENDERER = BuildSmallIconmem;
        SMALLICON = saved_;
        GranuleTest::TearDown();
    }
    // Expected plane byte at (r, c) of a picture whose own byte is `own`.
    static int expected(int r, int c, int plane, int own) {
        const int i = r - SMALLICON.row, j = c - SMALLICON.column;
        if (i < 0 || j < 0 || i >= kIconH || j >= kIconW) return own;
        const int v = colour(icon_code(i, j), plane);
        return v < 0 ? own : v;
    }
    LocationIcon saved_{};
};

TEST_F(EarthIcon, StampedIntoInterleavedImagesClippedAtEveryEdge) {
    constexpr int W = 20, H = 10;
    TOWOMOD.requestedWidth = W, TOWOMOD.requestedHeight = H;
    const std::pair<int, int> places[] = {{2, 3}, {15, 7}, {-3, -2}, {30, 2}, {0, -6}};
    for (auto [column, row] : places) {
        SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
        SMALLICON.column = column, SMALLICON.row = row;
        // A guard byte on each side catches writes beyond the image.
        std::vector<unsigned char> image(W * H * 3 + 2, 77);
        insert_hearth_icon(image.data() + 1);
        EXPECT_EQ(image.front(), 77);
        EXPECT_EQ(image.back(), 77);
        for (int r = 0; r < H; r++)
            for (int c = 0; c < W; c++)
                for (int p = 0; p < 3; p++)
                    ASSERT_EQ(image[1 + (r * W + c) * 3 + p], expected(r, c, p, 77))
                        << r << "," << c << " plane " << p;
    }
    insert_hearth_icon(nullptr);  // no image: nothing
}

TEST_F(EarthIcon, PlaneFilesTakeTheirColourRowByRow) {
    use_test_tmp_dir();
    constexpr int W = 20, H = 10;
    const std::string base = path("mosaic");
    auto own = [](int plane, int r, int c) { return (r * 20 + c + plane * 7) & 0xff; };
    const char *suffix[3] = {".R", ".G", ".B"};
    auto write_planes = [&](int rows) {
        for (int p = 0; p < 3; p++) {
            std::ofstream f(base + suffix[p], std::ios::binary);
            for (int r = 0; r < rows; r++)
                for (int c = 0; c < W; c++) f.put(char(own(p, r, c)));
        }
    };
    auto read_plane = [&](int p) {
        std::ifstream f(base + suffix[p], std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
    };
    std::vector<char> name(base.size() + 3, '\0');
    std::memcpy(name.data(), base.data(), base.size());

    for (auto [column, row] : {std::pair<int, int>{15, 7}, {-2, -3}, {4, 1}}) {
        SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
        write_planes(H);
        SMALLICON.column = column, SMALLICON.row = row;
        insert_hearth_iconfile(name.data(), int(base.size()), W, H);
        for (int p = 0; p < 3; p++) {
            const auto bytes = read_plane(p);
            ASSERT_EQ(bytes.size(), size_t(W * H));
            for (int r = 0; r < H; r++)
                for (int c = 0; c < W; c++)
                    ASSERT_EQ(bytes[r * W + c], expected(r, c, p, own(p, r, c)))
                        << suffix[p] << " " << r << "," << c;
        }
    }

    // A missing plane and one too short for the icon's rows are left as they are, each
    // reported once; the third is stamped.
    write_planes(H);
    std::remove((base + ".G").c_str());
    {
        std::ofstream f(base + ".B", std::ios::binary | std::ios::trunc);
        for (int c = 0; c < W * 3; c++) f.put(char(5));
    }
    SMALLICON.column = 2, SMALLICON.row = 3;
    testing::internal::CaptureStdout();
    insert_hearth_iconfile(name.data(), int(base.size()), W, H);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Unable to draw the earth icon into " + base + ".G\n" +
                       "Unable to draw the earth icon into " + base + ".B\n");
    std::FILE *g = std::fopen((base + ".G").c_str(), "rb");
    EXPECT_EQ(g, nullptr);
    if (g) std::fclose(g);
    EXPECT_EQ(read_plane(2), std::vector<unsigned char>(W * 3, 5));
    const auto red = read_plane(0);
    ASSERT_EQ(red.size(), size_t(W * H));
    for (int r = 0; r < H; r++)
        for (int c = 0; c < W; c++) ASSERT_EQ(red[r * W + c], expected(r, c, 0, own(0, r, c)));
}

TEST_F(EarthIcon, AddingsStampTheIconIntoInterleavedImagesOnlyWhileAsked) {
    constexpr int W = 20, H = 10;
    // The image's own size rules, not the last requested one.
    TOWOMOD.requestedWidth = 500, TOWOMOD.requestedHeight = 400;
    SMALLICON.column = 15, SMALLICON.row = 7;
    std::vector<unsigned char> image(W * H * 3 + 2, 77);
    unsigned char *p = image.data() + 1;
    addings = 0;
    insert_all_addings(&p, nullptr, nullptr, W, H);
    EXPECT_EQ(image, std::vector<unsigned char>(W * H * 3 + 2, 77));
    addings = 1;
    insert_all_addings(&p, nullptr, nullptr, W, H);
    EXPECT_EQ(image.front(), 77);
    EXPECT_EQ(image.back(), 77);
    for (int r = 0; r < H; r++)
        for (int c = 0; c < W; c++)
            for (int k = 0; k < 3; k++)
                ASSERT_EQ(image[1 + (r * W + c) * 3 + k], expected(r, c, k, 77)) << r << "," << c;

    // Separate planes get no icon; an absent image gets nothing.
    std::vector<unsigned char> planes[3];
    for (auto &v : planes) v.assign(W * H, 77);
    unsigned char *red = planes[0].data(), *green = planes[1].data(), *blue = planes[2].data();
    insert_all_addings(&red, &green, &blue, W, H);
    for (auto &v : planes) EXPECT_EQ(v, std::vector<unsigned char>(W * H, 77));
    unsigned char *none = nullptr;
    insert_all_addings(&none, nullptr, nullptr, W, H);
    insert_all_addings(nullptr, nullptr, nullptr, W, H);
    addings = 0;
}

}  // namespace
