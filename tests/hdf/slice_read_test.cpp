/*
 * Checks the slice readers against small HDF files written by the tests: by name, by index, by row
 * range, by chosen rows, read ahead on a thread, and as a scaled subset. Fill and mask marking and
 * resizing are also called directly on arrays. Much of the input travels through globals:
 * PIXELFILTER holds the background, mask and flags, TOWOMOD the output size and colour,
 * USERGEOMETRY the zoom box, so they are set before the call they steer. A reader given a null
 * buffer allocates one, which the test frees. Expected values mostly come from ramps, where a
 * sample's value tells its position.
 */
#include <hdf/mfhdf.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <thread>
#include <type_traits>

#include "app/app.h"
#include "imageview/imageview.h"
#include "modis/modis.h"
#include "reader_fixture.h"
#include "support/sd_faults.h"

using namespace gryvane_test;
using hdf_test::captured;
using hdf_test::ReaderTest;
using hdf_test::SdFaults;
using hdf_test::values_of;

namespace {

// Adds raw samples to what data_set describes, row after row. T has to be the C type that belongs
// to the DFNT type, since nothing here converts or checks it, and values has to hold as many
// samples as the product of dims.
template <typename T>
HdfDataSet filled(const std::string &name, int32_t type, const std::vector<int32_t> &dims,
                  const std::vector<T> &values) {
    HdfDataSet s = data_set(name, type, dims);
    s.values = bytes_of(values);
    return s;
}

class SliceRead : public ReaderTest {
protected:
    // slices.hdf: an upper-case name that begins with the asked one before the exact one,
    // a cube with its layers first and a byte set with fill values.
    std::string slices() {
        std::string f = path("slices.hdf");
        // The order is part of the tests: reads by index use 2 for Cube, 3 for Bytes and 4 for
        // Rows, and the name search needs set 0 to stand before set 1. A ramp without a start
        // begins at 0, so Rows holds 3 * row + column.
        write_sds_file(f, {
            filled("SUR_REFL_B01_X", DFNT_INT16, {4, 5}, ramp<int16_t>(20, 100)),
            filled("sur_refl_b01", DFNT_INT16, {4, 5}, ramp<int16_t>(20, 500)),
            filled("Cube", DFNT_INT16, {3, 4, 5}, ramp<int16_t>(60)),
            filled("Bytes", DFNT_UINT8, {2, 3},
                   std::vector<uint8_t>{255, 1, 255, 7, 255, 9}),
            filled("Rows", DFNT_INT32, {8, 3}, ramp<int32_t>(24)),
        });
        return f;
    }
    int32_t open(const std::string &f) {
        // The path also stays in the global, cut to its size if too long. Access mode 1 below is
        // DFACC_READ, so a test finishes writing the file before it opens it.
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", f.c_str());
        return SDSTART(f.c_str(), 1);
    }
};

TEST_F(SliceRead, ByNameTakesTheFirstPrefixWhileSizePrefersTheExactName) {
    int32_t sd = open(slices());
    int32_t w = 0, h = 0, type = 0, bytes = 0;
    void *buffer = nullptr;
    // The exact name is set 1, but set 0 begins with the same letters in another case and comes
    // first, so this reader stops there. The two ramps start at 100 and 500, which shows which set
    // was read.
    ASSERT_EQ(get_sdsslicebyname(sd, "sur_refl_b01", nullptr, &w, &h, &type, &bytes, &buffer, 0), 1);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(type, DFNT_INT16);
    EXPECT_EQ(bytes, 2);
    EXPECT_EQ(values_of<int16_t>(buffer, 20), ramp<int16_t>(20, 100));  // SUR_REFL_B01_X
    std::free(buffer);

    struct Case {
        const char *name;
        int found;
        int32_t selected;
    } cases[] = {
        {"sur_refl_b01", 1, 1},  // exact match anywhere wins
        {"SUR_REFL", 1, 0},      // otherwise the first that begins with it
        {"cube", 1, 2},
        {"Nothing", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 77 is the index of no set in the file, so the check below proves that each search writes
        // the global, with -1 when nothing is found.
        GEOMETRY.selectedSds = 77;
        w = h = -1;
        EXPECT_EQ(get_sdsslicesize(sd, c.name, &w, &h), c.found);
        EXPECT_EQ(GEOMETRY.selectedSds, c.selected);
    }
    ASSERT_EQ(get_sdsslicesize(sd, "Cube", &w, &h), 1);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 4);
    // Cleared after the free above, so the null check after the failed search shows that no buffer
    // was allocated for it.
    buffer = nullptr;
    EXPECT_EQ(get_sdsslicebyname(sd, "Missing", nullptr, &w, &h, &type, &bytes, &buffer, 0), 0);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(SliceRead, ByIndexReadsTheChosenLayerAndMarksFillValues) {
    int32_t sd = open(slices());
    set_fill(47);  // in layer 2 (0-based) of the cube: values 40..59
    PIXELFILTER.background_value = -3;
    // Chosen indexes are 1-based, one for each dimension. The cube's layer is its first dimension
    // (3 is the smallest of 3, 4, 5), so a 3 there skips two layers of 20 samples and the slice
    // starts at value 40. The zeros stand at the image axes, which are read in full.
    int32_t chosen[3] = {3, 0, 0};
    int32_t w = 0, h = 0, type = 0, bytes = 0;
    void *buffer = nullptr;
    ASSERT_EQ(get_sdsslicebyno(sd, 2, chosen, &w, &h, &type, &bytes, &buffer), 1);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 4);
    std::vector<int16_t> expected = ramp<int16_t>(20, 40);
    // The fill value 47 sits at 47 - 40 = 7, that is row 1, column 2 of the slice.
    expected[7] = -3;
    EXPECT_EQ(values_of<int16_t>(buffer, 20), expected);
    ASSERT_NE(PIXELFILTER.pixel_flags, nullptr);
    EXPECT_EQ(PIXELFILTER.flags_width, 5);
    EXPECT_EQ(PIXELFILTER.flags_height, 4);
    for (int i = 0; i < 20; i++) EXPECT_EQ(PIXELFILTER.pixel_flags[i], i == 7 ? 2 : 0) << i;
    // Without chosen indexes the first layer is read; a caller's buffer is used as given.
    void *given = std::calloc(20, sizeof(int16_t));
    // Keeps the address, because the reader receives a pointer to the pointer and could put
    // another buffer in its place.
    void *mine = given;
    // The second argument means that there is no fill value. The layer starts with a real 0, which
    // has to stay 0 and not turn into the background of -3.
    set_fill(0, true);
    ASSERT_EQ(get_sdsslicebyno_mask(sd, 2, nullptr, &w, &h, &type, &bytes, &given), 1);
    EXPECT_EQ(given, mine);
    EXPECT_EQ(values_of<int16_t>(given, 20), ramp<int16_t>(20));
    std::free(given);
    std::free(buffer);
}

TEST_F(SliceRead, UnsignedByteFillBecomesTheBackgroundWithFlagTwo) {
    int32_t sd = open(slices());
    set_fill(255);
    // The background 0 differs from every sample in the set, so a zero in the result can only come
    // from the marking.
    PIXELFILTER.background_value = 0;
    int32_t w = 0, h = 0, type = 0, bytes = 0;
    void *buffer = nullptr;
    ASSERT_EQ(get_sdsslicebyno(sd, 3, nullptr, &w, &h, &type, &bytes, &buffer), 1);
    EXPECT_EQ(values_of<uint8_t>(buffer, 6), (std::vector<uint8_t>{0, 1, 0, 7, 0, 9}));
    EXPECT_EQ(values_of<uint8_t>(PIXELFILTER.pixel_flags, 6),
              (std::vector<uint8_t>{2, 0, 2, 0, 2, 0}));
    std::free(buffer);
}

// Fill-value comparison in each handled type: the fill and the background pass through
// the type's own integer width.
TEST_F(SliceRead, FillValuesCompareInTheTypeOfTheData) {
    // Holds for all the blocks below. Each block sets its own fill and calls the marking directly
    // on an array 1 row high, so no file is needed.
    PIXELFILTER.background_value = 5;
    {
        SCOPED_TRACE("signed byte: 255 is -1");
        std::vector<int8_t> v = {-1, 1, -1};
        // Narrowed to a signed byte, 255 becomes -1, the same bits as the samples. Compared as
        // plain integers, 255 and -1 would differ and nothing would be marked.
        set_fill(255);
        apply_pixel_filter_mask(v.data(), DFNT_INT8, 3, 1);
        EXPECT_EQ(v, (std::vector<int8_t>{5, 1, 5}));
    }
    {
        SCOPED_TRACE("the no-fill marker marks no byte (its low byte is 27)");
        std::vector<uint8_t> v = {27, 1, 27};
        // -8421 + 33 * 256 = 27, so narrowing the marker to a byte would wrongly match real
        // samples of 27. A 16-bit sample can hold -8421 itself, so there it is marked like any
        // other fill.
        set_fill(-8421);
        apply_pixel_filter_mask(v.data(), DFNT_UINT8, 3, 1);
        EXPECT_EQ(v, (std::vector<uint8_t>{27, 1, 27}));
        std::vector<int16_t> w = {-8421, 1};
        apply_pixel_filter_mask(w.data(), DFNT_INT16, 2, 1);
        EXPECT_EQ(w, (std::vector<int16_t>{5, 1}));
    }
    {
        SCOPED_TRACE("unsigned 16-bit through a signed 16-bit integer");
        std::vector<uint16_t> v = {65535, 3, 65535};
        // Both the fill and the samples become -1 when seen as signed 16-bit, so they still match.
        // The sample of 3 keeps its value.
        set_fill(65535);
        apply_pixel_filter_mask(v.data(), DFNT_UINT16, 3, 1);
        EXPECT_EQ(v, (std::vector<uint16_t>{5, 3, 5}));
    }
    {
        SCOPED_TRACE("signed 32-bit, fill truncated");
        std::vector<int32_t> v = {-9, 2, -9};
        // The cast to an integer drops the fraction towards zero, so -9.7 gives -9; rounding would
        // give -10 and match nothing.
        set_fill(-9.7f);
        apply_pixel_filter_mask(v.data(), DFNT_INT32, 3, 1);
        EXPECT_EQ(v, (std::vector<int32_t>{5, 2, 5}));
    }
    {
        SCOPED_TRACE("unsigned 32-bit above 2^31");
        std::vector<uint32_t> v = {3000000000u, 4, 3000000000u};
        // A float holds 3000000000 exactly (it is a multiple of 256, the step between floats of
        // that size), so the comparison has no rounding to allow for. A conversion through a
        // signed 32-bit integer could not represent it.
        set_fill(3000000000.0f);
        apply_pixel_filter_mask(v.data(), DFNT_UINT32, 3, 1);
        EXPECT_EQ(v, (std::vector<uint32_t>{5, 4, 5}));
    }
    {
        SCOPED_TRACE("float32 and float64");
        std::vector<float> f = {-9999.5f, 1.5f};
        std::vector<double> d = {-9999.5, 1.5};
        // -9999.5 is exact in both widths, so one fill value, given as a float, matches the float
        // and the double samples alike.
        set_fill(-9999.5f);
        apply_pixel_filter_mask(f.data(), DFNT_FLOAT32, 2, 1);
        apply_pixel_filter_mask(d.data(), DFNT_FLOAT64, 2, 1);
        EXPECT_EQ(f, (std::vector<float>{5.0f, 1.5f}));
        EXPECT_EQ(d, (std::vector<double>{5.0, 1.5}));
    }
    {
        SCOPED_TRACE("64-bit integers are left alone");
        std::vector<int64_t> v = {7, 7};
        set_fill(7);
        apply_pixel_filter_mask(v.data(), DFNT_INT64, 2, 1);
        EXPECT_EQ(v, (std::vector<int64_t>{7, 7}));
        // The call before this one left flag 2 on its first sample, so two zeros show that the
        // flags are written anew even for a type whose values are not compared.
        EXPECT_EQ(values_of<uint8_t>(PIXELFILTER.pixel_flags, 2), (std::vector<uint8_t>{0, 0}));
    }
}

TEST_F(SliceRead, FilterMaskAddsFlagFourAndFilterSimpleImageOverwrites) {
    // A 4 x 2 mask over a 4 x 2 slice rejects (0, 1) and (1, 3).
    set_filter_mask(4, 2, {{0, 1}, {1, 3}});
    PIXELFILTER.background_value = 0;
    std::vector<uint8_t> bytes = {9, 9, 1, 2, 3, 4, 5, 6};
    set_fill(9);
    // Sample 1 is both a fill value and rejected by the mask, so its flags add up to 2 + 4 = 6.
    // Sample 7, at row 1, column 3, is only rejected and gets 4. Marking changes the values of
    // fills alone: the 6 at sample 7 is still there until the next call.
    apply_pixel_filter_mask(bytes.data(), DFNT_UINT8, 4, 2);
    EXPECT_EQ(values_of<uint8_t>(PIXELFILTER.pixel_flags, 8),
              (std::vector<uint8_t>{2, 6, 0, 0, 0, 0, 0, 4}));
    // Writes the colour over the rejected pixels, whatever they hold: sample 1 had already become
    // the background 0 and is now 200. The colour is cut to the sample type, 200.7 to 200 here and
    // -7.9 to -7 below.
    filter_simple_image(bytes.data(), DFNT_UINT8, 4, 2, 200.7);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 200, 1, 2, 3, 4, 5, 200}));

    // No fill value: only rejected pixels are flagged, values unchanged.
    set_fill(0, true);
    std::vector<int16_t> shorts = {1, 2, 3, 4, 5, 6, 7, 8};
    apply_pixel_filter_mask(shorts.data(), DFNT_INT16, 4, 2);
    EXPECT_EQ(shorts, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(values_of<uint8_t>(PIXELFILTER.pixel_flags, 8),
              (std::vector<uint8_t>{0, 4, 0, 0, 0, 0, 0, 4}));
    filter_simple_image(shorts.data(), DFNT_INT16, 4, 2, -7.9);
    EXPECT_EQ(shorts, (std::vector<int16_t>{1, -7, 3, 4, 5, 6, 7, -7}));

    // Without a mask and without a fill value nothing changes and every flag is 0.
    std::free(PIXELFILTER.filter_mask);
    // The pointer itself tells whether there is a mask, so it must not keep the freed address for
    // the calls below.
    PIXELFILTER.filter_mask = nullptr;
    std::vector<float> floats = {1, 2};
    apply_pixel_filter_mask(floats.data(), DFNT_FLOAT32, 2, 1);
    filter_simple_image(floats.data(), DFNT_FLOAT32, 2, 1, 0);
    EXPECT_EQ(floats, (std::vector<float>{1, 2}));
    EXPECT_EQ(values_of<uint8_t>(PIXELFILTER.pixel_flags, 2), (std::vector<uint8_t>{0, 0}));
}

// Rows wider than the blocks in which fill values are looked for: a fill value in the
// first block, a later block or the rest after the last whole block is found, a row
// without one is left as it is, and a rejected pixel holding the fill value is flagged 6.
TEST_F(SliceRead, FillValuesAreFoundAnywhereInWideRows) {
    const int W = 75, H = 4;  // two blocks of 32 and 11 more
    // Column 0 lies in the first block (0 to 31), column 40 in the second (32 to 63) and column 74
    // is the last of the 11 left over (64 to 74). Row 3 has no fill at all.
    const std::vector<std::pair<int, int>> fills = {{0, 0}, {1, 40}, {2, 74}};
    // Both rejected pixels are in row 2: column 74 also holds the fill and ends with flag 6,
    // column 5 holds a plain 1 and ends with flag 4.
    set_filter_mask(W, H, {{2, 74}, {2, 5}});
    PIXELFILTER.background_value = -3;
    // Runs the same picture for the type of the argument, whose value is not used. Just int16_t
    // and float fit: anything other than float is passed on as DFNT_INT16, so a further type needs
    // its own constant below.
    auto check = [&](auto sample) {
        using T = decltype(sample);
        std::vector<T> v(W * H, T(1));
        for (const auto &[r, c] : fills) v[r * W + c] = T(9);
        set_fill(9);
        apply_pixel_filter_mask(v.data(), std::is_same<T, float>::value ? DFNT_FLOAT32 : DFNT_INT16, W, H);
        for (int r = 0; r < H; r++)
            for (int c = 0; c < W; c++) {
                const bool fill = std::count(fills.begin(), fills.end(), std::make_pair(r, c)) > 0;
                const bool rejected = r == 2 && (c == 74 || c == 5);
                // A rejected pixel keeps its value at this stage; only a fill takes the
                // background, so (2, 5) stays 1.
                EXPECT_EQ(v[r * W + c], fill ? T(-3) : T(1)) << r << " " << c;
                EXPECT_EQ(PIXELFILTER.pixel_flags[r * W + c], (fill ? 2 : 0) + (rejected ? 4 : 0))
                    << r << " " << c;
            }
    };
    check(int16_t());
    check(float());
}

TEST_F(SliceRead, ByNameWithTheFilterSwitchWritesTheMaskColour) {
    int32_t sd = open(slices());
    set_filter_mask(5, 4, {{2, 2}});
    // With the last argument of the read set to 1, rejected pixels take this colour and not
    // PIXELFILTER.background_value, which serves the fill values.
    TOWOMOD.background = 77;
    int32_t w = 0, h = 0, type = 0, bytes = 0;
    void *buffer = nullptr;
    ASSERT_EQ(get_sdsslicebyname(sd, "SUR_REFL_B01_X", nullptr, &w, &h, &type, &bytes, &buffer, 1), 1);
    std::vector<int16_t> expected = ramp<int16_t>(20, 100);
    // The mask rejects row 2, column 2, which is sample 2 * 5 + 2 = 12. It was made 5 wide and 4
    // high to match the slice.
    expected[12] = 77;
    EXPECT_EQ(values_of<int16_t>(buffer, 20), expected);
    std::free(buffer);
}

TEST_F(SliceRead, RowRangesAreClampedAndAnEmptyRangeReadsNothing) {
    int32_t sd = open(slices());
    // Rows are 0-based and end is not included: {2, 5} reads rows 2, 3 and 4, so the height is 3
    // and the first value 2 * 3 = 6. For {6, 100} the end is clamped to 8, which leaves 2 rows
    // starting at 18. The -1 entries of the refused ranges are not compared.
    struct Case {
        int32_t first, end;
        int result;
        int32_t height;
        int32_t firstValue;
    } cases[] = {
        {-5, 99, 1, 8, 0},  // clamped to every row
        {2, 2, 1, 8, 0},    // equal ends read the whole slice
        {2, 5, 1, 3, 6},
        {6, 100, 1, 2, 18},
        {5, 3, 0, -1, -1},  // end before first
        {9, 20, 0, -1, -1}, // past the last row after clamping
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.end);
        int32_t w = -1, h = -1, type = 0, bytes = 0;
        void *buffer = nullptr;
        set_fill(0);  // never marked by this reader
        ASSERT_EQ(get_sdsslicebynofromto(sd, 4, nullptr, &w, &h, &type, &bytes, &buffer,
                                         c.first, c.end),
                  c.result);
        if (!c.result) {
            EXPECT_EQ(buffer, nullptr);
            continue;
        }
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, c.height);
        // The buffer holds just the rows of the range, starting at its first row, unlike the read
        // of chosen rows, which returns the full height.
        EXPECT_EQ(values_of<int32_t>(buffer, 3 * h), ramp<int32_t>(3 * h, c.firstValue));
        std::free(buffer);
    }
}

// Only the wanted rows are read and marked: fill values in them take the background with
// flag 2, the other rows stay zero, even where zero is the fill value.
TEST_F(SliceRead, ChosenRowsAreReadAndMarkedTheOthersStayZero) {
    int32_t sd = open(slices());
    // Rows 1, 2 and 6 are wanted. Fill 4 is in row 1 and gets marked; fill 0 is in row 0, which is
    // not read, so its zero has to keep flag 0.
    const uint8_t wanted[8] = {0, 1, 1, 0, 0, 0, 1, 0};
    for (const int fill : {4, 0}) {
        SCOPED_TRACE(fill);
        set_fill(fill);
        PIXELFILTER.background_value = -1;
        int32_t w = 0, h = 0, type = 0, bytes = 0;
        void *buffer = nullptr;
        ASSERT_EQ(get_sdsslicebynorows(sd, 4, nullptr, &w, &h, &type, &bytes, &buffer, wanted, 8), 1);
        ASSERT_EQ(w, 3);
        ASSERT_EQ(h, 8);
        EXPECT_EQ(type, DFNT_INT32);
        const std::vector<int32_t> v = values_of<int32_t>(buffer, 24);
        for (int i = 0; i < 24; i++) {
            const bool read = wanted[i / 3] != 0;
            // In Rows the value equals the sample number, so i serves both as the value and as the
            // position of the fill.
            const int32_t expected = !read ? 0 : i == fill ? -1 : i;
            EXPECT_EQ(v[i], expected) << i;
            ASSERT_NE(PIXELFILTER.pixel_flags, nullptr);
            EXPECT_EQ(PIXELFILTER.pixel_flags[i], read && i == fill ? 2 : 0) << i;
        }
        std::free(buffer);
        // A wrong row count or a caller's buffer reads nothing.
        void *given = std::malloc(4);
        EXPECT_EQ(get_sdsslicebynorows(sd, 4, nullptr, &w, &h, &type, &bytes, &given, wanted, 7), 0);
        EXPECT_EQ(get_sdsslicebynorows(sd, 4, nullptr, &w, &h, &type, &bytes, &given, wanted, 8), 0);
        // The refused calls leave the caller's buffer alone, so it is still the test's to free.
        std::free(given);
    }
}

// Rows read ahead on their own thread, taken at once or after the reads have run to the
// end, give what the read of the wanted rows gives: the same values and flags, the rows
// read but not wanted zero. The slices span several bands of reads; one is a layer of a
// cube.
TEST_F(SliceRead, RowsReadAheadAreTheWantedRowsRead) {
    std::string f = path("ahead.hdf");
    // The deflated sets: a whole 2-D one is inflated in one call, a layer read in bands.
    HdfDataSet deflated = data_set("Deflated", DFNT_UINT16, {600, 500});
    HdfDataSet deflatedLayers = data_set("Deflated layers", DFNT_INT16, {2, 300, 200});
    deflated.compression = deflatedLayers.compression = COMP_CODE_DEFLATE;
    write_sds_file(f, {filled("Wide", DFNT_INT32, {700, 300}, ramp<int32_t>(210000)),
                       filled("Layers", DFNT_INT16, {3, 600, 500}, ramp<int16_t>(900000)),
                       deflated, deflatedLayers});
    int32_t sd = open(f);
    // In chosen, 2 for the first dimension means the second layer, and the zeros leave the choice
    // at the default. The function wanted answers for each row, and rows has to equal the height
    // of the slice or the read is refused.
    struct Case {
        const char *what;
        int32_t sds;
        int32_t chosen[3];
        int rows;
        std::function<bool(int)> wanted;
    };
    const Case cases[] = {
        {"every row", 0, {0, 0, 0}, 700, [](int) { return true; }},
        {"the last rows", 0, {0, 0, 0}, 700, [](int r) { return r >= 650; }},
        {"every third row", 0, {0, 0, 0}, 700, [](int r) { return r % 3 == 0; }},
        {"a middle run of a layer", 1, {2, 0, 0}, 600, [](int r) { return r > 100 && r < 450; }},
        {"no row", 1, {3, 0, 0}, 600, [](int) { return false; }},
        {"every row of a deflated set", 2, {0, 0, 0}, 600, [](int) { return true; }},
        {"every third row of a deflated set", 2, {0, 0, 0}, 600, [](int r) { return r % 3 == 0; }},
        {"no row of a deflated set", 2, {0, 0, 0}, 600, [](int) { return false; }},
        {"a deflated layer, read in bands", 3, {2, 0, 0}, 300, [](int r) { return r > 40; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> wanted(c.rows);
        for (int r = 0; r < c.rows; r++) wanted[r] = c.wanted(r);
        // In the first set, 300 wide, the value 3003 is at row 10, column 3. Row 10 is wanted in
        // "every row" but not in "every third row" or "the last rows", so its flag is tested both
        // ways.
        set_fill(c.sds == 0 ? 3003 : 7);
        // Copies the flags, because the next read writes to the same global array and would change
        // what is to be compared.
        auto flags = [&](int n) { return std::vector<uint8_t>(PIXELFILTER.pixel_flags, PIXELFILTER.pixel_flags + n); };
        int32_t w = 0, h = 0, type = 0, bytes = 0;
        void *plain = nullptr;
        // The read without a thread gives the reference, and it is finished before any read ahead
        // of this case starts.
        ASSERT_EQ(get_sdsslicebynorows(sd, c.sds, c.chosen, &w, &h, &type, &bytes, &plain,
                                       wanted.data(), c.rows),
                  1);
        const size_t n = (size_t)w * h;
        const std::vector<uint8_t> plainFlags = flags((int)n);
        for (const bool late : {false, true}) {
            SCOPED_TRACE(late ? "taken after the reads" : "taken at once");
            // Made anew for each pass, so its thread and buffer end with the pass and the next one
            // starts from nothing.
            RowsAhead ahead(sd, c.sds, c.chosen);
            ASSERT_TRUE(ahead.started());
            // The pause gives the thread time to finish, so that take finds the rows there;
            // without it, take may come while the reads are still running. The result has to be
            // the same in both.
            if (late) std::this_thread::sleep_for(std::chrono::milliseconds(300));
            int32_t w2 = 0, h2 = 0, type2 = 0, bytes2 = 0;
            void *early = nullptr;
            ASSERT_EQ(ahead.take(wanted.data(), c.rows, &w2, &h2, &type2, &bytes2, &early), 1);
            EXPECT_EQ(w2, w);
            EXPECT_EQ(h2, h);
            EXPECT_EQ(type2, type);
            EXPECT_EQ(bytes2, bytes);
            // Compares the full slice, so it also shows that rows read ahead but not wanted were
            // set back to zero.
            EXPECT_EQ(std::memcmp(early, plain, n * bytes), 0);
            EXPECT_TRUE(flags((int)n) == plainFlags);
            std::free(early);
        }
        std::free(plain);
    }
    // A read ahead that fails (a row no one may want) gives way to the wanted rows alone.
    {
        std::vector<uint8_t> wanted(700, 0);
        std::fill(wanted.begin() + 400, wanted.end(), 1);
        int32_t w = 0, h = 0, type = 0, bytes = 0;
        void *plain = nullptr, *early = nullptr;
        ASSERT_EQ(get_sdsslicebynorows(sd, 0, nullptr, &w, &h, &type, &bytes, &plain, wanted.data(), 700), 1);
        // Set up after the reference read, which must not fail, and declared before the read
        // ahead, so that it is still in place when the latter is destroyed.
        SdFaults faults;
        faults.fail_read(1);
        RowsAhead ahead(sd, 0, nullptr);
        ASSERT_TRUE(ahead.started());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // its first read fails
        ASSERT_EQ(ahead.take(wanted.data(), 700, &w, &h, &type, &bytes, &early), 1);
        // One read is the failed one of the thread; at least one more has to follow for the wanted
        // rows, 400 to 699.
        EXPECT_GE(faults.reads(), 2);
        EXPECT_EQ(std::memcmp(early, plain, (size_t)w * h * bytes), 0);
        std::free(early);
        std::free(plain);
    }
    // A wrong row count gives nothing, and a read ahead never taken lets its buffer go.
    const uint8_t one[1] = {1};
    RowsAhead wrong(sd, 0, nullptr);
    int32_t w = 0, h = 0, type = 0, bytes = 0;
    void *buffer = nullptr;
    // The set has 700 rows and the list covers 1, so take refuses before it hands over a buffer.
    EXPECT_EQ(wrong.take(one, 1, &w, &h, &type, &bytes, &buffer), 0);
    EXPECT_EQ(buffer, nullptr);
    RowsAhead dropped(sd, 1, nullptr);
    EXPECT_TRUE(dropped.started());
}

TEST_F(SliceRead, SubsetReadsOneRowPerOutputRowInsideTheData) {
    std::string f = path("big.hdf");
    write_sds_file(f, {filled("Band", DFNT_INT16, {8, 10}, ramp<int16_t>(80, 1))});
    int32_t sd = open(f);
    TOWOMOD.requestedWidth = 4;
    TOWOMOD.requestedHeight = 3;
    USERGEOMETRY.zoomCol0 = 2;
    USERGEOMETRY.zoomRow0 = 5;
    // Rejects row 7, column 4 of the source, not of the output. Its value 7 * 10 + 4 + 1 = 75 is
    // missing from the expected output, where a 0 stands in its place.
    set_filter_mask(10, 8, {{7, 4}});
    int32_t w = 0, h = 0, type = 0, bytes = 0;
    void *buffer = nullptr;
    // No failure is asked for; it is here to count the reads.
    SdFaults counter;
    // Steps of 0.5: output pixel (j, k) is source (5 + j/0.5, 2 + k/0.5); row 9 is outside.
    ASSERT_EQ(get_sdsslicesubsetbyname(sd, "band", nullptr, &w, &h, &type, &bytes, &buffer, 0.5, 0.5), 1);
    // The sizes reported are those of the whole data set, while the buffer has the requested 4 x 3
    // values.
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(counter.reads(), 2);  // rows 5 and 7
    std::vector<int16_t> out = values_of<int16_t>(buffer, 12);
    // The value at row r, column c is 10r + c + 1. Columns 2, 4, 6 and 8 of row 5 give 53, 55, 57
    // and 59, and those of row 7 give 73 to 79. The third output row would be source row 9, past
    // the last row 7, so it stays zero.
    EXPECT_EQ(out, (std::vector<int16_t>{53, 55, 57, 59, 73, 0, 77, 79, 0, 0, 0, 0}));
    std::free(buffer);
}

TEST_F(SliceRead, SubsetOfAZoomBoxOutsideTheDataIsAllZeros) {
    int32_t sd = open(slices());
    TOWOMOD.requestedWidth = 3;
    TOWOMOD.requestedHeight = 2;
    USERGEOMETRY.zoomCol0 = 50;
    USERGEOMETRY.zoomRow0 = 60;
    void *buffer = std::malloc(6 * sizeof(int16_t));
    // Filled with a pattern that is not zero, so the zeros expected below must have been written
    // by the reader. The call still returns 1 though the box has no pixel in common with the data.
    std::memset(buffer, 0x7b, 6 * sizeof(int16_t));
    int32_t w = 0, h = 0, type = 0, bytes = 0;
    ASSERT_EQ(get_sdsslicesubsetbyname(sd, "Cube", nullptr, &w, &h, &type, &bytes, &buffer, 1, 1), 1);
    EXPECT_EQ(values_of<int16_t>(buffer, 6), std::vector<int16_t>(6, 0));
    std::free(buffer);
}

TEST_F(SliceRead, ResizeKeepsTheAspectWithStepsOfAQuarter) {
    std::vector<uint8_t> source(2000 * 1000);
    // The samples run from 1 to 251 and are never 0, so a 0 in the output can only be the empty
    // part under the image.
    for (size_t i = 0; i < source.size(); i++) source[i] = (uint8_t)(1 + (i % 251));
    TOWOMOD.requestedWidth = 500;
    TOWOMOD.requestedHeight = 500;
    TOWOMOD.squarePixel = 1;
    void *out = nullptr;
    // The width needs 500 / 2000 = 0.25 and the height 500 / 1000 = 0.5. With square pixels the
    // smaller one serves both, so the image fills 1000 * 0.25 = 250 rows and the other 250 are
    // zero.
    resize_raw_slice(1, source.data(), &out, 2000, 1000);
    EXPECT_DOUBLE_EQ(TOWOMOD.xScale, 0.25);
    EXPECT_DOUBLE_EQ(TOWOMOD.yScale, 0.25);
    const uint8_t *o = (const uint8_t *)out;
    for (int i = 0; i < 500; i++)
        for (int j = 0; j < 500; j++) {
            const uint8_t expected = i < 250 ? source[(size_t)4 * i * 2000 + 4 * j] : 0;
            ASSERT_EQ(o[i * 500 + j], expected) << i << "," << j;
        }
    std::free(out);

    // Stretched to the output size, and through a zoom box, two bytes a value.
    std::vector<uint16_t> shorts = ramp<uint16_t>(8 * 6, 1);
    TOWOMOD.squarePixel = 0;
    TOWOMOD.requestedWidth = 2;
    TOWOMOD.requestedHeight = 2;
    // A box 4 wide and 4 high, the end column and row not included, goes into 2 x 2 values, hence
    // the scales of 0.5. The value at row r, column c is 8r + c + 1, so rows 1 and 3 with columns
    // 2 and 4 give 11, 13, 27 and 29.
    USERGEOMETRY.zoomCol0 = 2, USERGEOMETRY.zoomCol1 = 6;
    USERGEOMETRY.zoomRow0 = 1, USERGEOMETRY.zoomRow1 = 5;
    out = nullptr;
    resize_raw_slice(0, shorts.data(), &out, 8, 6);
    EXPECT_DOUBLE_EQ(TOWOMOD.xScale, 0.5);
    EXPECT_DOUBLE_EQ(TOWOMOD.yScale, 0.5);
    EXPECT_EQ(values_of<uint16_t>(out, 4), (std::vector<uint16_t>{11, 13, 27, 29}));
    std::free(out);
}

TEST_F(SliceRead, SizeQueriesReportTheirTaggedReadErrors) {
    std::string f = slices();
    int32_t sd = open(f);
    int32_t w = 0, h = 0;
    struct Case {
        int failCall;
        const char *name;
        std::string out;
    } cases[] = {
        {2, "Cube", "A)HDF read error 1:" + f + "\nA)HDF read error!!\n"},
        {7, "Row", "B)HDF read error 1:" + f + "\nC)HDF read error!!\n"},
    };
    // The search goes through the sets twice, for the exact name and then for a name that begins
    // with it. Call 2 is set 1 of the first pass. "Row" has no exact match, so five calls go by
    // and call 7 is set 1 of the second pass. Both messages therefore name set 1, under different
    // letters.
    for (const Case &c : cases) {
        // A new object for each case starts the count again; failCall counts from here.
        SdFaults faults;
        faults.fail_describe(c.failCall);
        std::string out = captured([&] { EXPECT_EQ(get_sdsslicesize(sd, c.name, &w, &h), 0); });
        EXPECT_EQ(out, c.out);
    }
    SdFaults faults;
    faults.fail_describe(1);
    // Asks for set 3 directly, with no search, so the first describing call is the one that fails
    // and the message carries a 3.
    std::string out = captured([&] { EXPECT_EQ(get_sdsslicesizebyindex(nullptr, -1, sd, 3, &w, &h), 0); });
    EXPECT_EQ(out, "D)HDF read error 3:" + f + "\nD)HDF read error!!\n");
}

TEST_F(SliceRead, FailedReadsReleaseTheBufferQuietly) {
    int32_t sd = open(slices());
    int32_t w = 0, h = 0, type = 0, bytes = 0;
    // Room for the 4 x 5 values of two bytes. After the failed read the reader has freed it and
    // set the pointer to null, so the test must not free it again.
    void *buffer = std::malloc(40);
    SdFaults faults;
    faults.fail_read(1);
    std::string out = captured([&] {
        EXPECT_EQ(get_sdsslicebyno(sd, 0, nullptr, &w, &h, &type, &bytes, &buffer), 0);
    });
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(out, "");
    // Counts from the calls made so far, so the next describing call fails however many the read
    // above needed.
    faults.fail_describe(faults.describes() + 1);
    EXPECT_EQ(get_sdsslicebyname(sd, "Rows", nullptr, &w, &h, &type, &bytes, &buffer, 0), 0);
}

TEST_F(SliceRead, SizeByIndexOfVdataAndDataSets) {
    std::string f = slices();
    // The table has one field of 3 values and 7 records. It is added before HDFinfo, which fills
    // the HDFFILE list searched below, and before the file is opened for reading.
    append_vdata(f, vdata_table("Table", "Class", {{"Field", DFNT_FLOAT32, 3}}, 7));
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    int32_t sd = open(f);
    int vdata = -1;
    // The list ends at a null line. The place of the table is looked up, because it comes after
    // entries whose number this test does not fix.
    for (int i = 0; HDFFILE.line[i]; i++)
        if (HDFFILE.kind[i] == KIND_VDATA) vdata = i;
    ASSERT_GE(vdata, 0);
    int32_t w = 0, h = 0;
    // For a table the width is the number of values in a record, 3, and the height the number of
    // records, 7; the data set index 0 plays no part.
    get_sdsslicesizebyindex(f.c_str(), vdata, sd, 0, &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 7);
    // List entry 0 is not a table, so the data set index decides: 2 is Cube, whose image is 5 x 4.
    // That index is also left in the global.
    EXPECT_EQ(get_sdsslicesizebyindex(f.c_str(), 0, sd, 2, &w, &h), 1);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(GEOMETRY.selectedSds, 2);
}

}  // namespace
