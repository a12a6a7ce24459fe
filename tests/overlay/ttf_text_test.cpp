// TrueType text rendered through the FreeType layer: lookup, crop and frame, rotation,
// stipple and measurement. FreeType 2 hints differently from the old engine, so the checks
// are invariants, never a stored glyph bitmap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "app/app.h"
#include "overlay/overlay.h"
#include "overlay/ttf_text.h"
#include "support/test_env.h"

using namespace gryvane_test;

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

class TextRaster : public ::testing::Test {
protected:
    std::string maps;
    unsigned char *r = nullptr;
    int w = 0, h = 0;
    void SetUp() override {
        maps = work_dir() + "/maps";
        make_dirs(maps + "/Fonts");
        std::filesystem::copy_file(kDejaVu, maps + "/Fonts/Courb.ttf");
        std::free(MAPDIRECT);
        MAPDIRECT = strdup(maps.c_str());
        FONTNAME[0] = '\0';
    }
    void TearDown() override {
        std::free(r);
        std::free(MAPDIRECT);
        MAPDIRECT = nullptr;
        FONTNAME[0] = '\0';
    }
    int render(const char *text, double angle, int border, int stipple = 0) {
        std::free(r);
        r = nullptr;
        return string_convert(text, "Courb.ttf", 36, angle, border, &r, &w, &h, 1, 0, stipple);
    }
    unsigned char at(int x, int y) const { return r[size_t(y) * w + x]; }
    bool column_has(int x, unsigned char v) const {
        for (int y = 0; y < h; y++)
            if (at(x, y) == v) return true;
        return false;
    }
    bool row_has(int y, unsigned char v) const {
        for (int x = 0; x < w; x++)
            if (at(x, y) == v) return true;
        return false;
    }
    // First or last column (row) holding v; -1 when none.
    template <typename Has>
    static int scan(int n, bool last, Has has) {
        for (int k = 0; k < n; k++)
            if (has(last ? n - 1 - k : k)) return last ? n - 1 - k : k;
        return -1;
    }
    int first_column(unsigned char v) const {
        return scan(w, false, [&](int x) { return column_has(x, v); });
    }
    int last_column(unsigned char v) const {
        return scan(w, true, [&](int x) { return column_has(x, v); });
    }
    int first_row(unsigned char v) const {
        return scan(h, false, [&](int y) { return row_has(y, v); });
    }
    int last_row(unsigned char v) const {
        return scan(h, true, [&](int y) { return row_has(y, v); });
    }
    std::set<int> values() const {
        std::set<int> out;
        for (int i = 0; i < w * h; i++) out.insert(r[i]);
        return out;
    }
};

TEST_F(TextRaster, UnrotatedTextKeepsTwoPixelsBeforeAndOneAfter) {
    ASSERT_EQ(render("T", 0, 0), 1);
    // Upright: the bar of the T is on top.
    auto ink = [&](int y) {
        int n = 0;
        for (int x = 0; x < w; x++) n += at(x, y) == 0;
        return n;
    };
    EXPECT_GT(ink(first_row(0)), 3 * ink(last_row(0)));
    ASSERT_EQ(render("Hi", 0, 0), 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(values(), (std::set<int>{0, 1}));
    EXPECT_EQ(first_column(0), 2);
    EXPECT_EQ(last_column(0), w - 2);
    // Rows: the render raster is placed by the measured box, so ink without a descender
    // reaches its top row; with one ("Hg") the rows keep the same margins as the columns.
    EXPECT_EQ(first_row(0), 0);
    EXPECT_EQ(last_row(0), h - 2);
    ASSERT_EQ(render("Hg", 0, 0), 1);
    EXPECT_EQ(first_row(0), 2);
    EXPECT_EQ(last_row(0), h - 2);
    EXPECT_EQ(first_column(0), 2);
    EXPECT_EQ(last_column(0), w - 2);
    EXPECT_GT(h, 20);
}

TEST_F(TextRaster, BorderFramesTheText) {
    ASSERT_EQ(render("Hi", 0, 2), 1);
    for (int y = 0; y < h; y++)
        for (int x : {0, 1, w - 2, w - 1}) EXPECT_EQ(at(x, y), 0) << x << "," << y;
    for (int x = 0; x < w; x++)
        for (int y : {0, 1, h - 2, h - 1}) EXPECT_EQ(at(x, y), 0) << x << "," << y;
    // Inside the frame the text runs from column 4 to w - 4.
    auto inner_has = [&](int x) {
        for (int y = 2; y < h - 2; y++)
            if (at(x, y) == 0) return true;
        return false;
    };
    int first = -1, last = -1;
    for (int x = 2; x < w - 2; x++)
        if (inner_has(x)) {
            if (first < 0) first = x;
            last = x;
        }
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, w - 4);
}

TEST_F(TextRaster, RotationSwapsTheSidesAndLeavesTransparentCorners) {
    ASSERT_EQ(render("Hi", 0, 0), 1);
    const int w0 = w, h0 = h;
    ASSERT_EQ(render("Hi", 90, 0), 1);
    EXPECT_NEAR(w, h0, 1);
    EXPECT_NEAR(h, w0, 1);
    for (int x = 0; x < w; x++) EXPECT_EQ(at(x, 0), 5) << x;  // the index rule leaves it unset
    ASSERT_EQ(render("Hi", 30, 0), 1);
    EXPECT_EQ(at(0, 0), 5);
    EXPECT_EQ(at(w - 1, 0), 5);
    EXPECT_EQ(at(0, h - 1), 5);
    EXPECT_EQ(at(w - 1, h - 1), 5);
    EXPECT_TRUE(values().count(0));
}

TEST_F(TextRaster, QuarterTurnsReadUpAndDown) {
    // "l." : the tall l first, the dot after it. At 90 degrees the text reads bottom to
    // top, so the tall stroke lies low; at -90 it reads top to bottom.
    auto ink_centre_row = [&](int x0, int x1) {
        long sum = 0, n = 0;
        for (int y = 0; y < h; y++)
            for (int x = x0; x < x1; x++)
                if (at(x, y) == 0) sum += y, n++;
        return n ? double(sum) / n : -1.0;
    };
    ASSERT_EQ(render("l...", 90, 0), 1);
    const double up = ink_centre_row(0, w);
    EXPECT_GT(up, h / 2.0);
    ASSERT_EQ(render("l...", -90, 0), 1);
    const double down = ink_centre_row(0, w);
    EXPECT_LT(down, h / 2.0);
}

TEST_F(TextRaster, StippleTurnsAboutHalfTheBackgroundTransparent) {
    srand(1);
    ASSERT_EQ(render("Hi", 0, 0, 1), 1);
    long background = 0, transparent = 0;
    for (int i = 0; i < w * h; i++) background += r[i] == 1, transparent += r[i] == 5;
    const double share = double(transparent) / double(transparent + background);
    EXPECT_GT(share, 0.4);
    EXPECT_LT(share, 0.6);
}

TEST_F(TextRaster, HighBytesAreGlyphIndexes) {
    const char text[] = {char(0xC8), 0};
    ASSERT_EQ(render(text, 0, 0), 1);
    EXPECT_TRUE(values().count(0));
}

TEST_F(TextRaster, FontLookupOrder) {
    // Only beside the maps directory ("<tmp>/maps/" with a trailing slash).
    std::filesystem::remove_all(maps + "/Fonts");
    make_dirs(work_dir() + "/Fonts");
    std::filesystem::copy_file(kDejaVu, work_dir() + "/Fonts/Courb.ttf");
    std::free(MAPDIRECT);
    MAPDIRECT = strdup((maps + "/").c_str());
    set_fontname("Courb.ttf");
    EXPECT_EQ(std::string(FONTNAME), work_dir() + "/Fonts/Courb.ttf");
    // Only in the maps directory itself.
    std::filesystem::remove_all(work_dir() + "/Fonts");
    std::filesystem::copy_file(kDejaVu, maps + "/Courb.ttf");
    set_fontname("Courb.ttf");
    EXPECT_EQ(std::string(FONTNAME), maps + "//Courb.ttf");
    // Nowhere.
    testing::internal::CaptureStdout();
    EXPECT_EQ(string_convert("Hi", "Nope.ttf", 36, 0, 0, &r, &w, &h, 1, 0, 0), 0);
    // The message names the file and every directory searched, once per run.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to find font file! (Nope.ttf not in " + maps + "/Fonts, " + work_dir() +
                  "/Fonts, " + maps + ")\n");
    EXPECT_EQ(r, nullptr);
    int bw = -1, bh = -1;
    testing::internal::CaptureStdout();
    string_bounding_box("Hi", "Nope.ttf", 36, &bw, &bh);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(bw, 0);
    EXPECT_EQ(bh, 0);
    // No maps directory: FONTNAME is left as it was, and a font that cannot be opened is
    // reported with the reason.
    std::free(MAPDIRECT);
    MAPDIRECT = nullptr;
    std::strcpy(FONTNAME, "kept");
    testing::internal::CaptureStdout();
    set_fontname("Courb.ttf");
    set_fontname("Courb.ttf");
    EXPECT_STREQ(FONTNAME, "kept");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to find font file! (Courb.ttf: no maps directory, set GRYVANEMAPS)\n");
}

TEST_F(TextRaster, MeasurementAndEmptyTexts) {
    int bw = 0, bh = 0;
    string_bounding_box("Hi", "Courb.ttf", 36, &bw, &bh);
    EXPECT_GT(bw, 20);
    EXPECT_GT(bh, 20);
    int lw = 0, lh = 0;
    string_bounding_box("HiHi", "Courb.ttf", 36, &lw, &lh);
    EXPECT_GT(lw, bw);
    EXPECT_EQ(lh, bh);
    EXPECT_EQ(render("", 0, 0), 0);
    EXPECT_EQ(r, nullptr);
}

TEST_F(TextRaster, HugeBorderAndSizeStayInsideTheirBuffers) {
    // Border 500 on a small text: the frame is cut to the raster (checked under ASan).
    ASSERT_EQ(render("i", 0, 500), 1);
    EXPECT_GT(w, 0);
    // A size factor of 1e6 asks for a raster far above the limit: refused.
    std::free(r);
    r = nullptr;
    EXPECT_EQ(string_convert("Hi", "Courb.ttf", 18000000, 0, 0, &r, &w, &h, 1, 0, 0), 0);
    EXPECT_EQ(r, nullptr);
}

}  // namespace
