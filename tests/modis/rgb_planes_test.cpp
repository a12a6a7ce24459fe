// Stored colour planes, their conversion by RGB mode, the automatic stretch and the
// colour-histogram dump.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/journal.h"
#include "granule_fixture.h"
#include "content/fake_view.h"
#include "modis/modis.h"
#include "modis/rgb.h"

using modis_test::GranuleTest;

namespace {

// Follows a 16-bit colour plane from storing to its final bytes. The STORE calls keep a channel's
// plane, in memory or in a file, and its histogram; the LOAD and COMPUTE calls turn planes into
// bytes by the mode and ranges in RGBSHIFT. For the automatic stretch the image histograms are
// compared with a coded reference table, which code_table builds and set_color_corel installs. The
// value 8421 stands for no data throughout. AUTOCOLORSTR, RGBSHIFT and the background are shared
// globals, so the fixture clears stored planes and options around a test.
constexpr int kBins = 2048;

class RgbPlanes : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        use_test_tmp_dir();
        gryvane::reset_rgb_planes();
        // A null table puts the built-in one back; the test of the built-in table relies on this
        // call.
        gryvane::set_color_corel(nullptr, 0);
        MISC_OPTIONS.brightness = 0;
        TOWOMOD.background = 0;
    }
    void TearDown() override {
        gryvane::reset_rgb_planes();
        gryvane::set_color_corel(nullptr, 0);
        MISC_OPTIONS.brightness = 0;
        GranuleTest::TearDown();
    }
    // Byte of one value converted alone through channel 1.
    static int convert(int16_t v, float scale = 1) {
        // The conversion allocates the output and the caller frees it. -1 is no byte value, so a
        // conversion that gave no buffer cannot pass for a result.
        uint8_t *out = nullptr;
        build_final_image(1, 1, 1, &v, &out, scale);
        const int b = out ? out[0] : -1;
        std::free(out);
        return b;
    }
    static std::string plane_file(int channel) {
        return std::string(gryvane::run_tmp_dir()) + "/Gryvane" + std::to_string(channel) +
               "Auto" + std::to_string(AUTOCOLORSTR.pid);
    }
};

// Coded reference table: entries of bounds and three histograms, values coded one by
// one (long literals above 253).
struct Entry {
    int lo, hi;
    std::vector<uint16_t> h[3];
};
// Layout in 32-bit words: the entry count, one offset per entry counted from the end of the index,
// then the entries. An entry is six bound words (low and high for three channels), then for each
// channel a word count and its data. With leadRun the first value of a histogram must be below
// 254, since it is stored as a single byte.
std::vector<uint32_t> code_table(const std::vector<Entry> &entries, bool leadRun = true) {
    std::vector<uint32_t> body, index;
    for (const Entry &e : entries) {
        index.push_back((uint32_t)body.size());
        for (int k = 0; k < 3; k++) body.push_back(e.lo), body.push_back(e.hi);
        for (int c = 0; c < 3; c++) {
            std::vector<uint8_t> bytes;
            size_t i = 0;
            if (leadRun) {  // the byte-order check reads a leading run
                size_t n = 0;
                while (n < 255 && e.h[c][n] == e.h[c][0]) n++;
                // 255 starts a run: a count, then the value. The count is a byte too, so a run
                // covers at most 255 bins.
                bytes.push_back(255), bytes.push_back((uint8_t)n);
                bytes.push_back((uint8_t)e.h[c][0]);
                i = n;
            }
            for (; i < kBins; i++) {
                const uint16_t v = e.h[c][i];
                // 254 and 255 are codes, so larger values take three bytes: 60000 becomes 254,
                // 234, 96.
                if (v < 254) bytes.push_back((uint8_t)v);
                else bytes.push_back(254), bytes.push_back(v >> 8), bytes.push_back(v & 255);
            }
            // The stored count rounds up to whole words and leaves out the extra zero word that
            // follows. Five bytes give a count of 2 and three words of data, so a reader has to
            // step over count + 1 words.
            const size_t words = (bytes.size() + 3) / 4;
            bytes.resize(4 * (words + 1), 0);
            body.push_back((uint32_t)words);
            for (size_t w = 0; w <= words; w++) {
                uint32_t x;
                std::memcpy(&x, &bytes[4 * w], 4);  // the stream's bytes as they lie in memory
                body.push_back(x);
            }
        }
    }
    std::vector<uint32_t> t{(uint32_t)entries.size()};
    t.insert(t.end(), index.begin(), index.end());
    t.insert(t.end(), body.begin(), body.end());
    return t;
}

std::vector<uint16_t> spike(int bin, uint16_t height) {
    std::vector<uint16_t> h(kBins, 0);
    h[bin] = height;
    return h;
}

// In mode 0 the range is 0 to 2000, so 1000 gives 127.5, rounded to 128. A data byte equal to the
// background moves by one, 0 to 1 or 255 to 254, so that a pixel with data does not look empty.
TEST_F(RgbPlanes, ConversionTable) {
    struct Case {
        int mode;
        int background;
        float enhance;
        int16_t value;
        float scale;
        int byte;
    } cases[] = {
        {0, 7, 0, 2000, 1, 255},   // linear, Standard ranges
        {0, 7, 0, 1000, 1, 128},
        {0, 7, 0, 0, 1, 0},
        {0, 7, 0, -50, 1, 0},
        {0, 0, 0, 0, 1, 1},        // the background becomes the dummy background
        {0, 255, 0, 2000, 1, 254},
        {0, 7, 20, 1000, 1, 153},  // "Enhance=" 20: 1200
        {0, 7, -100, 1500, 1, 0},  // b = 0: -minimum x slope
        {1, 7, 0, 4914, 1, 255},   // natural log 5.0 .. 8.5
        {1, 7, 0, 0, 1, 0},
        {1, 7, 0, -3, 1, 0},
        {1, 7, -100, 3000, 1, 0},
        {2, 7, 0, 100, 0.0001f, 0},  // simple log: reflectance 0.01
        {2, 7, 0, 200, 0.0001f, 0},  // 0.02
        {2, 7, 0, 4500, 0.0001f, 255},
        {2, 7, -100, 4500, 0.0001f, 0},
        {3, 7, 0, 300, 1, 255},    // thermal-band ranges: 260 .. 300
        {3, 7, 0, 280, 1, 128},
        {9, 7, 0, 1000, 1, 128},   // a mode outside 0-4 converts as mode 0
        {0, 7, 0, 8421, 1, 7},     // no data keeps the background
        {1, 7, 0, 8421, 1, 7},
        {4, 7, 0, 8421, 1, 7},
    };
    for (const Case &c : cases) {
        // Mode and ranges live in a global, so they go back to the start values before a row sets
        // its own.
        RGBSHIFT = RGBSHIFT_START;
        RGBSHIFT.mode = c.mode;
        TOWOMOD.background = c.background;
        MISC_OPTIONS.brightness = c.enhance;
        EXPECT_EQ(convert(c.value, c.scale), c.byte)
            << "mode " << c.mode << " value " << c.value << " enhance " << c.enhance;
    }
}

TEST_F(RgbPlanes, BrowseModeAndEqualBounds) {
    RGBSHIFT.mode = 4;
    TOWOMOD.background = 7;
    EXPECT_EQ(convert(-3000), convert(3000));
    EXPECT_GT(convert(3000), 100);
    RGBSHIFT.mode = 0;
    // Equal bounds leave no width to divide by. The conversion becomes a step: values above the
    // bound give 255, the bound itself and values below it give 0.
    RGBSHIFT.linear[0] = RGBSHIFT.linear[1] = 1000;
    EXPECT_EQ(convert(1001), 255);
    EXPECT_EQ(convert(1000), 0);
    EXPECT_EQ(convert(999), 0);
}

TEST_F(RgbPlanes, PolarModeCopiesTheLowByte) {
    EXTRABANDS.polarMode = 1;
    // 8421 is 0x20E5 and its low byte 0xE5 is 229, so in this mode the no-data value is copied
    // like any other.
    EXPECT_EQ(convert(8421), 229);
    EXPECT_EQ(convert(0x1234), 0x34);
}

// The table path of large planes gives the bytes of the formula, for every 16-bit value.
TEST_F(RgbPlanes, TablePathEqualsTheFormulaForEveryValue) {
    std::vector<int16_t> plane(65536);
    // The cast keeps the bit pattern, so index u holds the signed value with those bits and the
    // 256 x 256 plane covers the full 16-bit range.
    for (int u = 0; u < 65536; u++) plane[u] = (int16_t)(uint16_t)u;
    TOWOMOD.background = 0;
    MISC_OPTIONS.brightness = 20;
    for (int mode = 0; mode <= 4; mode++) {
        RGBSHIFT.mode = mode;
        uint8_t *out = nullptr;
        build_final_image(2, 256, 256, plane.data(), &out, 0.0001f);
        ASSERT_NE(out, nullptr);
        const gryvane::RgbConversion c = gryvane::rgb_conversion(2, 0.0001f);
        int diffs = 0;
        for (int u = 0; u < 65536; u++) {
            // The test handles no data itself, because the comparison takes the formula for data
            // values alone; the expected byte is the background set above.
            const uint8_t want = plane[u] == 8421 ? 0 : gryvane::rgb_formula_byte(c, plane[u]);
            diffs += out[u] != want;
        }
        EXPECT_EQ(diffs, 0) << "mode " << mode;
        std::free(out);
    }
}

TEST_F(RgbPlanes, LargePlanesGoThroughAFileThatTheConversionRemoves) {
    std::vector<int16_t> plane((size_t)2001 * 2000, 1000);
    // 2000 x 2000 values still stay in memory, while one more column of 2000 sends the plane to a
    // file and leaves the memory slot null.
    STORE_FINAL_IMAGE(1, 2000, 2000, plane.data(), 1);
    EXPECT_EQ(AUTOCOLORSTR.fileMode, 0);
    EXPECT_NE(AUTOCOLORSTR.planes[0], nullptr);
    STORE_FINAL_IMAGE(1, 2001, 2000, plane.data(), 1);
    EXPECT_EQ(AUTOCOLORSTR.fileMode, 1);
    EXPECT_EQ(AUTOCOLORSTR.planes[0], nullptr);
    const std::string file = plane_file(1);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Two bytes a value, 8004000 in all, with no header. The mode check below wants the file
    // readable and writable by its owner alone.
    EXPECT_EQ(st.st_size, 2L * 2001 * 2000);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    uint8_t *out = nullptr;
    LOAD_CONVERT_RGB_BAND(1, &out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[2001L * 2000 - 1], 128);
    EXPECT_FALSE(gryvane_test::file_exists(file));
    // Converted once: the channel holds no plane any more and its slot stays empty.
    uint8_t *again = nullptr;
    LOAD_CONVERT_RGB_BAND(1, &again);
    EXPECT_EQ(again, nullptr);
    std::free(out);
}

TEST_F(RgbPlanes, NormalisedHistogram) {
    std::vector<int16_t> plane = {8421, 0, 20480, -5, 15, 15, 25, 8421};
    STORE_BAND(2, 4, 2, plane.data(), 1);
    const uint16_t *h = AUTOCOLORSTR.histograms[1];
    ASSERT_NE(h, nullptr);
    // 8421, 0, -5 and 20480, the first value past the last bin, are not counted. Bins are 10 wide,
    // so the two 15s fall in bin 1 and the 25 in bin 2. Scaling the three counts to a total of
    // 60000 gives 40000 and 20000.
    EXPECT_EQ(h[1], 40000);
    EXPECT_EQ(h[2], 20000);
    std::vector<int16_t> none(16, 8421);
    // With no value to count, the scaling has a total of zero; the histogram must come out empty.
    STORE_BAND(2, 4, 4, none.data(), 1);
    h = AUTOCOLORSTR.histograms[1];
    int sum = 0;
    for (int i = 0; i < kBins; i++) sum += h[i];
    EXPECT_EQ(sum, 0);
}

TEST_F(RgbPlanes, AutomaticStretchWithoutAPassingEntryUsesFiveToNine) {
    AUTOCOLORSTR.automatic = 1;
    RGBSHIFT.mode = 0;
    std::vector<int16_t> plane = {8421, 8421, 8421, 8421};  // all-zero histograms
    for (int c = 1; c <= 3; c++) STORE_FINAL_IMAGE(c, 2, 2, plane.data(), 1);
    std::vector<int16_t> value = {1100, 8103, 148, 2000};  // ln 7.0, 9.0, 5.0
    for (int c = 1; c <= 3; c++) STORE_BAND(c, 2, 2, value.data(), 1);
    // STORE_BAND counts the new values too, so the histograms are emptied by hand. No table entry
    // can then pass, and the stretch falls back to 5 to 9.
    for (int c = 0; c < 3; c++) std::fill(AUTOCOLORSTR.histograms[c], AUTOCOLORSTR.histograms[c] + kBins, 0);
    uint8_t *r = nullptr, *g = nullptr, *b = nullptr;
    content_test::FakeView editors;
    // The view is a local object, so it is taken out again right after the computation that writes
    // to it.
    gryvane::set_content_view(&editors);
    COMPUTE_FINAL_BANDS(&r, &g, &b);
    gryvane::set_content_view(nullptr);
    for (int k = 0; k < 3; k++) {
        EXPECT_FLOAT_EQ(AUTOCOLORSTR.values[2 * k], 5.0f);
        EXPECT_FLOAT_EQ(AUTOCOLORSTR.values[2 * k + 1], 9.0f);
        EXPECT_FLOAT_EQ(RGBSHIFT.log[2 * k], 5.0f);
        EXPECT_FLOAT_EQ(RGBSHIFT.log[2 * k + 1], 9.0f);
    }
    // The chosen ranges are logarithmic, yet the user's mode stays as it was.
    EXPECT_EQ(RGBSHIFT.mode, 0);
    ASSERT_TRUE(r && g && b);
    EXPECT_EQ(r[0], 128);  // ln 1100 = 7.003: the middle of 5 .. 9
    EXPECT_EQ(g[1], 255);
    EXPECT_EQ(b[2], 1);    // 0 is the background: the dummy background
    EXPECT_EQ(r[0], g[0]);
    // The chosen ranges are shown in the enhancement panel's editors.
    EXPECT_EQ(editors.texts[FC_text51], "5.0");
    EXPECT_EQ(editors.texts[FC_text39], "9.0");
    EXPECT_EQ(editors.texts[FC_text50], "9.0");
    std::free(r), std::free(g), std::free(b);
}

TEST_F(RgbPlanes, SelectionPicksTheCloserPassingEntry) {
    // Image: spikes of 1000 at bin 100 in every channel.
    std::vector<int16_t> plane(1000, 1005);
    for (int c = 1; c <= 3; c++) STORE_BAND(c, 1000, 1, plane.data(), 1);
    ASSERT_EQ(AUTOCOLORSTR.histograms[0][100], 60000);
    Entry far{600, 900, {spike(300, 60000), spike(300, 60000), spike(300, 60000)}};
    Entry near{550, 1000, {spike(110, 60000), spike(110, 60000), spike(110, 60000)}};
    // The near entry stands second, so taking the first that passes would fail. Heights are equal
    // in both; the peaks lie 200 and 10 bins from the image's bin 100.
    std::vector<uint32_t> t = code_table({far, near});
    gryvane::set_color_corel(t.data(), (uint32_t)t.size());
    int bounds[2] = {0, 0};
    COMPUTE_FINAL_BANDS_ALG1(nullptr, nullptr, nullptr, bounds);
    EXPECT_EQ(bounds[0], 550);
    EXPECT_EQ(bounds[1], 1000);
}

TEST_F(RgbPlanes, HeightTestPassesAtExactlyFourTimes) {
    std::vector<uint16_t> img = spike(5, 100), ok = spike(7, 400), high = spike(7, 401);
    int m[3] = {-1, -1, -1};
    // Peaks are compared by height, not by bin: 400 is exactly 4 x 100 and passes. In the second
    // call 401 in the middle channel alone is enough to refuse the entry.
    EXPECT_EQ(CHECK_MAX(kBins, img.data(), img.data(), img.data(), ok.data(), ok.data(), ok.data(), &m[0], &m[1], &m[2]), 1);
    EXPECT_EQ(m[0], 400);
    EXPECT_EQ(CHECK_MAX(kBins, img.data(), img.data(), img.data(), ok.data(), high.data(), ok.data(), &m[0], &m[1], &m[2]), 0);
}

TEST_F(RgbPlanes, DecodingRunsLiteralsAndBounds) {
    // A run of 200 copies starting at value 1900 is cut at 2048.
    std::vector<uint8_t> bytes(1900 + 16, 0);
    size_t n = 0;
    for (int i = 0; i < 7; i++) bytes[n++] = 255, bytes[n++] = 255, bytes[n++] = 3;  // 1785
    bytes[n++] = 255, bytes[n++] = 115, bytes[n++] = 4;                              // 1900
    // A run's value may itself be a three-byte literal: 254, 1, 2 is 1 * 256 + 2 = 258. Of its 200
    // copies 148 fit between bin 1900 and the end.
    bytes[n++] = 255, bytes[n++] = 200, bytes[n++] = 254, bytes[n++] = 1, bytes[n++] = 2;
    std::vector<uint16_t> v(kBins, 77);
    color_decode(kBins, (int)n, bytes.data(), v.data());
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[1899], 4);
    EXPECT_EQ(v[1900], 258);
    EXPECT_EQ(v[2047], 258);
    // Codes that begin at or after the length are not read.
    const uint8_t three[] = {5, 6, 7, 8};
    color_decode(kBins, 2, three, v.data());
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(v[1], 6);
    // The array still held 3 here from the first decoding, so bins after the last code are set to
    // zero, not left alone.
    EXPECT_EQ(v[2], 0);
}

TEST_F(RgbPlanes, ExtractionChecksTheIndexAndTheByteOrder) {
    std::vector<uint16_t> h(kBins, 0);
    for (int i = 300; i < 320; i++) h[i] = (uint16_t)(i * 3);
    Entry e{600, 900, {h, h, h}};
    std::vector<uint32_t> t = code_table({e, e});
    gryvane::set_color_corel(t.data(), (uint32_t)t.size());
    std::vector<uint16_t> r(kBins), g(kBins), b(kBins);
    int rb[2], gb[2], bb[2];
    color_extract_str(1, r.data(), g.data(), b.data(), rb, gb, bb);
    EXPECT_EQ(r, h);
    EXPECT_EQ(b, h);
    EXPECT_EQ(rb[0], 600);
    EXPECT_EQ(bb[1], 900);
    std::vector<uint16_t> untouched(kBins, 9);
    std::vector<uint16_t> r2 = untouched, g2 = untouched, b2 = untouched;
    // The installed table has two entries, so this index is out of range and the output arrays
    // must keep their fill.
    color_extract_str(227, r2.data(), g2.data(), b2.data(), rb, gb, bb);
    EXPECT_EQ(r2, untouched);

    // The same table with every data word byte-reversed decodes the same.
    std::vector<uint32_t> s = code_table({e, e});
    const uint32_t N = s[0];
    for (uint32_t i = 0; i < N; i++) {
        // Skips the count and the index, then the entry's six bound words, to reach the word count
        // of the first channel.
        uint32_t p = N + 1 + s[i + 1] + 6;
        for (int c = 0; c < 3; c++) {
            const uint32_t L = s[p];
            // Swaps the L data words and the padding word, but not the count. The first word,
            // bytes 255, 255, 0, 0, becomes 0, 0, 255, 255 and no longer begins with a run code,
            // which is how the reversed order shows.
            for (uint32_t w = p + 1; w <= p + 1 + L; w++) s[w] = __builtin_bswap32(s[w]);
            p += L + 2;
        }
    }
    gryvane::set_color_corel(s.data(), (uint32_t)s.size());
    std::fill(r.begin(), r.end(), 0);
    color_extract_str(0, r.data(), g.data(), b.data(), rb, gb, bb);
    EXPECT_EQ(r, h);
    EXPECT_EQ(g, h);
}

TEST_F(RgbPlanes, BuiltInTableHoldsTwoHundredTwentySevenEntriesInRange) {
    std::vector<uint16_t> r(kBins), g(kBins), b(kBins);
    int rb[2], gb[2], bb[2];
    ASSERT_EQ(COLOR_COREL[0], 227u);
    // The first entry, one between and the last valid index.
    for (int i : {0, 100, 226}) {
        color_extract_str(i, r.data(), g.data(), b.data(), rb, gb, bb);
        EXPECT_GE(rb[0], 500);
        EXPECT_LE(rb[0], 800);
        EXPECT_GE(rb[1], 810);
        EXPECT_LE(rb[1], 1050);
        EXPECT_EQ(rb[0], bb[0]);
        long sum = 0;
        for (uint16_t v : r) sum += v;
        EXPECT_GT(sum, 55000);
        EXPECT_LE(sum, 60000);
    }
}

// The dump counts no data too: 8421 falls in bin 842 of the first channel, although the normalised
// histogram leaves it out. The file is written with the third channel, and its histograms are
// released afterwards.
TEST_F(RgbPlanes, HistogramDumpAfterTheThirdChannel) {
    AUTOCOLORSTR.dump = 1;
    std::vector<int16_t> nodata(50, 8421), plane(50, 15);
    STORE_FINAL_IMAGE(1, 10, 5, nodata.data(), 1);
    STORE_FINAL_IMAGE(2, 10, 5, plane.data(), 1);
    EXPECT_FALSE(gryvane_test::file_exists("ComputeColorHistograms"));
    STORE_FINAL_IMAGE(3, 10, 5, plane.data(), 1);
    const std::string dump = gryvane_test::read_file("ComputeColorHistograms");
    // Three 4-byte pixel counts, then three histograms of 2048 4-byte bins: 12 + 3 * 8192. The
    // second histogram therefore starts at 12 + 8192 = 8204.
    ASSERT_EQ(dump.size(), 24588u);
    int32_t counts[3];
    std::memcpy(counts, dump.data(), sizeof counts);
    EXPECT_EQ(counts[0], 50);
    EXPECT_EQ(counts[1], 50);
    int32_t bin842 = 0, bin1 = 0;
    std::memcpy(&bin842, dump.data() + 12 + 4 * 842, 4);
    std::memcpy(&bin1, dump.data() + 8204 + 4, 4);
    EXPECT_EQ(bin842, 50);
    EXPECT_EQ(bin1, 50);
    EXPECT_EQ(AUTOCOLORSTR.dumpHistogram[0], nullptr);
}

TEST_F(RgbPlanes, ExtraBandFilesAndTheirNames) {
    std::vector<int16_t> plane = {1, 2, 3, 4, 5, 6};
    STORE_EXTRA_BAND(3, 3, 2, plane.data());
    int w = 0, h = 0;
    char name[512];
    const int n = GET_EXTRA_BAND_NAME(3, &w, &h, name, sizeof name);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ((size_t)n, std::strlen(name));
    EXPECT_NE(std::string(name).find("/Gryvane03Extra" + std::to_string(getpid())), std::string::npos);
    EXPECT_EQ(gryvane_test::read_file(name).size(), 12u);
    char small[8];
    // Like snprintf, the call returns the full length even when the buffer is too small, and it
    // still ends the cut name with a zero: 7 characters in 8 bytes.
    EXPECT_EQ(GET_EXTRA_BAND_NAME(3, &w, &h, small, sizeof small), n);
    EXPECT_EQ(std::strlen(small), 7u);
    // Clearing deletes the file on disk as well as forgetting its name.
    CLEAR_EXTRA_BAND_NAME();
    EXPECT_FALSE(gryvane_test::file_exists(name));
}

}  // namespace
