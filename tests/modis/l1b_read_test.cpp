// Level-1B band readers: the per-pixel rule along the reading plan and the bilinear box,
// 250 m sharpening, the swath-grid readers, and the four-at-a-time runs against the
// one-pixel rule.
#include <hdf/mfhdf.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"
#include "imageview/pixel_filter.h"
#include "modis/l1b.h"
#include "modis/l1b_kernels.h"
#include "modis/l1b_read.h"
#include "modis/l1b_walk.h"
#include "modis/modis.h"
#include "plot/plot.h"
#include "proj/proj.h"

using modis_test::GranuleTest;
using modis_test::clear_plan;
using modis_test::set_drop_mask;
using modis_test::set_plan;
using modis_test::stdout_of;
using namespace gryvane_test;

namespace {

// This is exactly 2^-14, so float products with it lose nothing to the scale: digital number 16384
// is reflectance 1.0, stored as 10000.
constexpr float kScale = 1.0f / 16384;

// Every data-set read of the test: data set and the row range it covered.
struct ReadLog {
    struct Entry {
        int32 sds;
        int32 firstRow, rows;
    };
    // Requests in call order. A read that is made to fail is logged too, because the entry is
    // added before the failure is decided.
    std::vector<Entry> reads;
    int failAt = 0;  // fail this read (1-based); 0 never
    // Fails this describe call, counted from 1. The counter is raised before the comparison, so 0
    // never matches.
    int failDescribeAt = 0;
    int describes = 0;
};
// The hooks are plain function pointers without a context argument, so they find the running
// test's log through this global. It is set in SetUp and null again after TearDown.
ReadLog *gLog = nullptr;

// Stands in for the library's data read: it logs the row range, then fails or forwards the
// unchanged request. It asks SDgetinfo directly instead of going through the call table, so its
// own query does not disturb the describe count.
intn logged_read(int32 sds, int32 *start, int32 *stride, int32 *count, void *data) {
    char name[256] = "";
    int32 rank = 0, dims[H4_MAX_VAR_DIMS], type = 0, attrs = 0;
    SDgetinfo(sds, name, &rank, dims, &type, &attrs);
    // With three or more dimensions the band comes first and the row is index 1; a two-dimensional
    // set has its rows at index 0. The wrong index would log bands as rows and mislead row_read.
    const int row = rank >= 3 ? 1 : 0;
    gLog->reads.push_back({sds, start[row], count[row]});
    // The size already includes this request, so failAt = 2 lets the first read through and
    // refuses the second before any data is written.
    if ((int)gLog->reads.size() == gLog->failAt) return -1;
    return hdf_sd::library_calls().readdata(sds, start, stride, count, data);
}

intn logged_getinfo(int32 sds, char *name, int32 *rank, int32 *dims, int32 *type,
                    int32 *attributes) {
    if (++gLog->describes == gLog->failDescribeAt) return -1;
    return hdf_sd::library_calls().getinfo(sds, name, rank, dims, type, attributes);
}

// Fixture that puts the counting hooks into the HDF call table and gives the global reader state a
// known start: overflow off, no bilinear box, no zoom window and square pixels. Tests then switch
// on just the piece they examine. The readers work on globals, so whatever a test sets has to be
// undone in TearDown.
class L1BRead : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        // The table is copied before the hooks go in; copying it later would save the hooks
        // themselves and leave them installed after the test.
        saved = hdf_sd::calls;
        gLog = &log;
        hdf_sd::calls.readdata = logged_read;
        hdf_sd::calls.getinfo = logged_getinfo;
        PIXELFILTER.overflow_on = 0;
        BILINPIXEL.active = 0;
        MAINWINDOWTYPE = 0;
        // The correction grid is 4 cells wide and 3 high, which is why the term vectors of these
        // tests hold 12 floats.
        ATMCOR.ATMW = 4, ATMCOR.ATMH = 3;
        for (ChannelBand *t : {RedData, GreenData, BlueData})
            for (int r = 0; r < 3; r++) t[r].scale = kScale, t[r].offset = 0;
        USERGEOMETRY.zoomRow0 = USERGEOMETRY.zoomRow1 = 0;
        USERGEOMETRY.zoomCol0 = USERGEOMETRY.zoomCol1 = 0;
        USERGEOMETRY.zoomWidth = USERGEOMETRY.zoomHeight = 0;
        TOWOMOD.squarePixel = 1;
    }
    void TearDown() override {
        // The original calls return before gLog becomes null, so the closing calls further down
        // cannot enter a hook that would dereference a null log.
        hdf_sd::calls = saved;
        gLog = nullptr;
        clear_plan();
        std::free(RAW.plane);
        // Pointer and capacity are reset together: a remaining capacity would make a later reader
        // believe that the freed plane still has room.
        RAW.plane = nullptr, RAW.capacity = 0;
        std::free(PIXELFILTER.over_mask);
        std::free(PIXELFILTER.filter_mask);
        PIXELFILTER.over_mask = PIXELFILTER.filter_mask = nullptr;
        PIXELFILTER.overflow_on = 0;
        BILINPIXEL.active = 0;
        ATMCOR.ATMW = ATMCOR.ATMH = 0;
        SDEND_ALL();
        GranuleTest::TearDown();
    }
    // Overflow mask over a swath of width x height marking the given pixels.
    static void set_overflow_mask(int width, int height,
                                  const std::vector<std::pair<int, int>> &pixels) {
        PixelFilter &f = PIXELFILTER;
        f.overflow_on = 1;
        f.over_width = width, f.over_height = height;
        // One bit per pixel, rounded up generously: 40 x 30 needs 1200 bits or 150 bytes and gets
        // 31 * 48 / 8 + 1 = 187. It comes from calloc because TearDown releases it with free, and
        // the zeros mean that no pixel is marked yet.
        f.over_mask = (unsigned char *)std::calloc((size_t)(height + 1) * (width + 8) / 8 + 1, 1);
        // Pairs are (row, column) and bits run along the rows, so (2, 5) in a swath 40 wide is bit
        // 85. The width must therefore be that of the swath the reader works on.
        for (const auto &p : pixels) bitset((long)p.first * width + p.second, f.over_mask);
    }
    std::string dir() {
        const std::string d = work_dir() + "/l1b";
        make_dirs(d);
        return d;
    }
    // Tells whether a logged request covered the row, taking each range as half open: first row 2
    // with 3 rows covers 2, 3 and 4. The data set is not compared, so a test that reads several
    // sets gets one answer for them all.
    bool row_read(int row) const {
        for (const auto &e : log.reads)
            if (row >= e.firstRow && row < e.firstRow + e.rows) return true;
        return false;
    }
    hdf_sd::Calls saved;
    // The test framework builds a new fixture object for each test, so the log starts empty and
    // with no failure planned.
    ReadLog log;
};

// Correction terms on the 4 x 3 grid of the 1 km fixture: A 0.5 and B 0.125, except
// A 8 in cell column 1 and B 4 in cell column 3.
struct Terms {
    std::vector<float> a = std::vector<float>(12, 0.5f), b = std::vector<float>(12, 0.125f);
    Terms() {
        // Cells are stored row by row, so column 1 is entries 1, 5 and 9 and column 3 is entries
        // 3, 7 and 11. Over a swath of 40 columns a cell spans ten: pixel column 15 meets A 8,
        // column 35 meets B 4, and columns 0 to 9 have the plain terms.
        for (int r = 0; r < 3; r++) a[(size_t)r * 4 + 1] = 8.0f, b[(size_t)r * 4 + 3] = 4.0f;
    }
};

// Digital numbers with the special cases at known places: row 0 has zeros, full scale, fill,
// overflow and a value that exceeds the storage limit, and row 2 has one overflow and a dark right
// edge. Elsewhere 2000 + r * 40 + c differs for every pixel of a 40-column swath, so a read
// shifted by a row or column shows up.
uint16_t band4_dn(int r, int c) {
    if (r == 0) {
        static const uint16_t row0[8] = {0, 0, 0, 16384, 65535, 65001, 30000, 100};
        return c < 8 ? row0[c] : 0;
    }
    if (r == 2 && c == 15) return 65001;
    if (r == 2 && c >= 30) return 100;
    return (uint16_t)(2000 + r * 40 + c);
}

Level1BSetOptions band4_options() {
    Level1BSetOptions o;
    o.dn = [](const std::string &set, int band, int r, int c) -> uint16_t {
        // The generator counts bands from 0 while the readers are asked for band 2, so index 1
        // here is the band they fetch. The other bands and sets get a different pattern, which
        // exposes a wrong band.
        if (set == "EV_500_Aggr1km_RefSB" && band == 1) return band4_dn(r, c);
        return (uint16_t)(1000 + r + c);
    };
    return o;
}

// Checks one pixel per case through the whole chain: data set lookup, planned rows, fill test,
// correction and limits. A plan run is row, first column and count, and the runs are packed end to
// end, so the plane holds 5 + 40 = 45 pixels. The lower-case, shortened set name also shows that
// this lookup ignores case and accepts a prefix.
TEST_F(L1BRead, PlanReaderAppliesThePerPixelRuleAlongThePlan) {
    const Level1BSet set = write_level1b_set(dir(), band4_options());
    const int32_t sd = SDSTART(set.oneKm.c_str(), DFACC_READ);
    set_plan(30, {{0, 3, 5}, {2, 0, 40}});
    const Terms t;
    struct Case {
        int overflowOn;
        size_t position;
        int16_t expected;
    };
    // Position 0..4: row 0 columns 3..7; from 5: row 2 columns 0..39.
    const Case cases[] = {
        {0, 0, 18750},           // 16384 x 2^-14 / 0.5 - 0.125
        {0, 1, 8421},            // 65535
        {0, 2, 8421},            // 65001 is fill without the overflow switch
        {0, 3, 32700},           // 3.54 held at the limit
        {0, 5 + 15, 8421},
        {1, 5 + 15, 3709},       // 65001 / 16384 / 8 - 0.125, calibrated with the switch on
        {1, 1, 8421},            // 65535 stays fill
        {0, 5 + 35, -32700},     // 100 / 16384 / 0.5 - 4
        {0, 5 + 1, (int16_t)((((2000 + 80 + 1) * kScale) / 0.5f - 0.125f) * 10000.0f)},
    };
    // Every case reads anew from a null plane, which makes the reader allocate one that the test
    // must free. The last case works out as 2081 / 16384 / 0.5 - 0.125 = 0.12903, stored as 1290.
    for (const Case &c : cases) {
        PIXELFILTER.overflow_on = c.overflowOn;
        int16_t *plane = nullptr;
        int32_t w = 0, h = 0, type = 0;
        // Emptied for each case, so the row checks below speak of this read alone.
        log.reads.clear();
        get_szacorslice16bcrop(1, sd, "ev_500_aggr1km", 2, &plane, &w, &h, kScale, 0,
                               t.a.data(), t.b.data(), &type);
        ASSERT_NE(plane, nullptr);
        EXPECT_EQ(plane[c.position], c.expected) << "position " << c.position;
        // The reported size is that of the swath, 40 x 30, and not the 45 pixels of the packed
        // plane.
        EXPECT_EQ(w, 40);
        EXPECT_EQ(h, 30);
        EXPECT_EQ(type, DFNT_UINT16);
        // Row 1 lies between the two planned rows and has no planned pixel. Reading rows 0 to 2 in
        // one block would give the same values but fail here.
        EXPECT_FALSE(row_read(1));
        EXPECT_TRUE(row_read(0) && row_read(2));
        std::free(plane);
    }
}

// Marks the one planned pixel, whose own number is 16384, and reads it under four plane codes.
// Code 0 keeps that number, codes 1 and 2 take s1 and s2, and code 99 takes 26000. The substitute
// still passes through the correction: with A 1 and B 0, 907 becomes about 0.0554, or 553 as
// stored.
TEST_F(L1BRead, OverflowMaskSubstitutesByPlaneCode) {
    const Level1BSet set = write_level1b_set(dir(), band4_options());
    const int32_t sd = SDSTART(set.oneKm.c_str(), DFACC_READ);
    set_plan(30, {{0, 3, 1}});
    set_overflow_mask(40, 30, {{0, 3}});
    const std::vector<float> a(12, 1.0f), b(12, 0.0f);
    // No substitute plane: s1 = 1628, s2 = 907.
    const struct {
        int code;
        uint16_t dn;
    } cases[] = {{0, 16384}, {1, 1628}, {2, 907}, {99, 26000}};
    for (const auto &c : cases) {
        int16_t *plane = nullptr;
        int32_t w, h, type;
        get_szacorslice16bcrop(c.code, sd, "EV_500_Aggr1km_RefSB", 2, &plane, &w, &h, kScale, 0,
                               a.data(), b.data(), &type);
        ASSERT_NE(plane, nullptr);
        EXPECT_EQ(plane[0], gryvane::l1b::corrected_value(c.dn, kScale, 0, 1, 0)) << c.code;
        std::free(plane);
    }
}

// The box starts at row 28 and column 36 and is 4 x 6, so it reaches past the 30 x 40 swath on two
// sides. Rows 28 and 29 with columns 36 to 39 give 8 real pixels; the other 16 must be zero.
TEST_F(L1BRead, BoxReaderClipsToTheSwathAndReusesTheCallersPlane) {
    const Level1BSet set = write_level1b_set(dir(), band4_options());
    const int32_t sd = SDSTART(set.oneKm.c_str(), DFACC_READ);
    BILINPIXEL.active = 1;
    BILINPIXEL.winFirstRow = 28, BILINPIXEL.winRows = 4;
    BILINPIXEL.winFirstCol = 36, BILINPIXEL.winColumns = 6;
    const std::vector<float> a(12, 1.0f), b(12, 0.0f);
    // The preset 77 is neither a valid result nor zero, so it reveals outside pixels that the
    // reader skipped instead of clearing.
    std::vector<int16_t> mine(24, 77);
    int16_t *plane = mine.data();
    int32_t w, h, type;
    get_szacorslice16bcrop(1, sd, "EV_500_Aggr1km_RefSB", 2, &plane, &w, &h, kScale, 0, a.data(),
                           b.data(), &type);
    // A non-null plane is filled in place and the pointer stays the same, so the caller must
    // supply room for the whole box.
    EXPECT_EQ(plane, mine.data());
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 6; c++) {
            const int16_t v = mine[(size_t)r * 6 + c];
            if (r < 2 && c < 4)
                EXPECT_EQ(v, gryvane::l1b::corrected_value(band4_dn(28 + r, 36 + c), kScale, 0, 1, 0));
            else
                EXPECT_EQ(v, 0) << r << "," << c;
        }
}

// Without correction the stored bits are those of the 16-bit number: 65535 reads back as -1 and
// 65001 as 65001 - 65536 = -535. Column 6 would have been 30000, but the drop mask turns it into
// 8421. That is the fourth pixel, since the run starts at column 3.
TEST_F(L1BRead, RawPlanReaderKeepsDigitalNumbersAndDropsMaskedPixels) {
    const Level1BSet set = write_level1b_set(dir(), band4_options());
    const int32_t sd = SDSTART(set.oneKm.c_str(), DFACC_READ);
    set_plan(30, {{0, 3, 5}});
    set_drop_mask(40, 30, {{0, 6}});
    int16_t *plane = nullptr;
    int32_t w, h;
    ASSERT_EQ(get_slice16bcrop_nearpix(sd, "EV_500_Aggr1km_RefSB", 2, &plane, &w, &h, 1, 0, 1, 0),
              1);
    const int16_t expected[5] = {16384, -1, (int16_t)65001, 8421, 100};
    for (int i = 0; i < 5; i++) EXPECT_EQ(plane[i], expected[i]) << i;
    std::free(plane);
}

TEST_F(L1BRead, FailuresReportAndLeaveThePlaneAlone) {
    const Level1BSet set = write_level1b_set(dir(), band4_options());
    const int32_t sd = SDSTART(set.oneKm.c_str(), DFACC_READ);
    // A failed describe call is reported with the file name and a failed read with the data set
    // name, so this global needs a known value before the messages are compared.
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", "granule.hdf");
    set_plan(30, {{0, 3, 5}, {2, 0, 40}});
    const std::vector<float> a(12, 1.0f), b(12, 0.0f);
    int16_t *plane = nullptr;
    int32_t w = 0, h = 0, type = 0;
    // Captures by reference, so both failures act on the same plane pointer and the checks see
    // whether either left something in it.
    auto read = [&]() {
        return get_szacorslice16bcrop_nearpix(1, sd, "EV_500_Aggr1km", 2, &plane, &w, &h, kScale,
                                              0, a.data(), b.data(), &type);
    };
    // The two planned rows are not adjacent and are fetched separately. The first read succeeds
    // and the second fails, so a partly filled plane must not reach the caller.
    log.failAt = 2;
    std::string out = stdout_of([&] { EXPECT_EQ(read(), 0); });
    EXPECT_NE(out.find("HDF read error 1:EV_500_Aggr1km\n"), std::string::npos) << out;
    EXPECT_NE(out.find("HDF read error!!"), std::string::npos);
    EXPECT_EQ(plane, nullptr);
    log.failAt = 0;
    // The counter has already moved during the read above, so the target is relative: the very
    // next describe call fails. Once passed, the number cannot match again, and the last call of
    // this test is not affected.
    log.failDescribeAt = log.describes + 1;
    out = stdout_of([&] { EXPECT_EQ(read(), 0); });
    EXPECT_NE(out.find("HDF read error 0:granule.hdf\n"), std::string::npos) << out;
    EXPECT_EQ(plane, nullptr);
    out = stdout_of([&] {
        EXPECT_EQ(get_szacorslice16bcrop_nearpix(1, sd, "EV_1KM_RefSB", 2, &plane, &w, &h, kScale,
                                                 0, a.data(), b.data(), &type),
                  0);
    });
    // This request ends with result 0 as well but prints nothing, unlike the two library failures
    // above.
    EXPECT_EQ(out, "");
    EXPECT_EQ(plane, nullptr);
}

// Compares the run kernels with the single-pixel functions on the same input, pixel by pixel and
// for exact equality. The offset of 256 and terms that may be negative take the arithmetic to both
// limits.
TEST(L1BKernels, RunsMatchTheOnePixelRule) {
    // The fixed seed gives the same numbers on every run with a given library, so a mismatch can
    // be reproduced.
    std::mt19937 rng(7);
    // 203 is 50 groups of four and 3 pixels over, so the remainder after the last full group is
    // tested too.
    const int n = 203;
    std::vector<uint16_t> dn(n), agg(n), colour(n);
    std::vector<float> a(n), b(n), ax(n), bx(n);
    std::uniform_int_distribution<int> any(0, 65535);
    std::uniform_real_distribution<float> term(-0.5f, 2.0f);
    for (int i = 0; i < n; i++) {
        dn[i] = (uint16_t)any(rng), agg[i] = (uint16_t)any(rng), colour[i] = (uint16_t)any(rng);
        a[i] = term(rng), b[i] = term(rng), ax[i] = term(rng), bx[i] = term(rng);
    }
    // Zero divisors, zero values and boundaries of the fill test.
    a[3] = 0, dn[4] = 0, agg[5] = 0, dn[6] = 65000, dn[7] = 65001, dn[8] = 65534, dn[9] = 65535;
    // These make 0 / 0 in both kernels: equal zeros in the two band-1 values at index 10, and a
    // zero number over a zero A at index 11.
    dn[10] = 0, agg[10] = 0, a[11] = 0, dn[11] = 0;
    // Both limits are tried because the comparison is strict: with 65000 the numbers 65001, 65534
    // and 65535 are fill, with 65534 just 65535 is. An inclusive test would differ at indices 6
    // and 8.
    for (uint16_t fill : {(uint16_t)65000, (uint16_t)65534}) {
        std::vector<int16_t> run(n), sharp(n);
        gryvane::l1b::correct_run(dn.data(), a.data(), b.data(), n, kScale, 256, fill, run.data());
        gryvane::l1b::sharpen_run(agg.data(), dn.data(), colour.data(), a.data(), b.data(),
                                  ax.data(), bx.data(), n, kScale, 256, 2 * kScale, 3, fill,
                                  sharp.data());
        for (int i = 0; i < n; i++) {
            // corrected_value is called only for numbers within the limit; the run kernel makes
            // the fill decision itself, so the comparison has to add it here.
            const int16_t one = dn[i] > fill ? 8421
                                             : gryvane::l1b::corrected_value(dn[i], kScale, 256,
                                                                             a[i], b[i]);
            EXPECT_EQ(run[i], one) << i;
            // The 250 m number alone decides about fill. The aggregated and colour numbers are
            // random over the full range and enter the formula even above the limit.
            const int16_t s = dn[i] > fill ? 8421
                                           : gryvane::l1b::sharpened(agg[i], dn[i], colour[i],
                                                                     kScale, 256, 2 * kScale, 3,
                                                                     a[i], b[i], ax[i], bx[i]);
            EXPECT_EQ(sharp[i], s) << i;
        }
    }
}

// The results fit the colour reflectance X divided by the ratio R500 / R250. That quotient can be
// infinite or not a number, and each such outcome has a fixed stored value.
TEST(L1BKernels, SharpenedValuesAtTheEdges) {
    using gryvane::l1b::sharpened;
    // R250 = 0: the ratio is infinite and the value 0.
    EXPECT_EQ(sharpened(1000, 0, 3000, kScale, 0, kScale, 0, 1, 0, 1, 0), 0);
    // R500 = 0 with X non-zero: held at the limits.
    EXPECT_EQ(sharpened(0, 1000, 3000, kScale, 0, kScale, 0, 1, 0, 1, 0), 32700);
    // The last term, B of the colour band, is 1 here: X = 3000 / 16384 - 1 = -0.817. Its sign
    // selects the lower limit.
    EXPECT_EQ(sharpened(0, 1000, 3000, kScale, 0, kScale, 0, 1, 0, 1, 1), -32700);
    // Not a number: both band-1 values 0.
    EXPECT_EQ(sharpened(0, 0, 3000, kScale, 0, kScale, 0, 1, 0, 1, 0), 0);
    // Converting a NaN to an integer is undefined in C++, so it has to be caught before the cast.
    EXPECT_EQ(gryvane::l1b::store_value(NAN), 0);
}

// The 250 m set: band 1 at 250 m twice its aggregated value; band 4 (and band 3) by column.
Level1BSetOptions sharpening_options() {
    Level1BSetOptions o;
    o.dn = [](const std::string &set, int band, int r, int c) -> uint16_t {
        if (set == "EV_250_RefSB") return band == 0 ? 2000 : 5;
        if (set == "EV_250_Aggr500_RefSB") return band == 0 ? 1000 : 5;
        // Band index 1 changes with the column and the others with the row, so one value tells
        // which 500 m column (green) or row (blue) was used.
        if (set == "EV_500_RefSB") return (uint16_t)(band == 1 ? 3000 + 10 * c : 1500 + r);
        return 1;
    };
    return o;
}

// Follows the sharpening through a plan: band 1 gives the factor 2000 / 1000 = 2 and the 500 m
// band gives the colour. For 500 m column 1 that is 2 * 3010 / 16384, stored as 3674. The reader
// takes a file name instead of an open handle, as the colour comes from a companion file.
TEST_F(L1BRead, QuarterKilometreGreenIsSharpenedAlongThePlan) {
    const Level1BSet set = write_level1b_set(dir(), sharpening_options());
    set_plan(120, {{0, 3, 4}, {1, 0, 2}});
    int16_t *plane = nullptr;
    int32_t w = 0, h = 0, type = 0;
    get_szacorslice16b250mcrop(1, set.quarterKm.c_str(), &plane, &w, &h, &type);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(type, DFNT_UINT16);
    // Twice the corrected band 4 of the 500 m pixel; a run from column 3 pairs its first
    // two pixels with 500 m column 1.
    auto twice = [](int column500) {
        return (int16_t)(2.0f * (float)(3000 + 10 * column500) * kScale * 10000.0f);
    };
    // Pairs count from the start of the run: columns 3 and 4 use 3 / 2 = 1, and columns 5 and 6
    // use 2. The swath-grid readers pair by absolute column instead, so the two kinds can differ
    // at column 4.
    const int16_t expected[6] = {twice(1), twice(1), twice(2), twice(2), twice(0), twice(0)};
    for (int i = 0; i < 6; i++) EXPECT_EQ(plane[i], expected[i]) << i;
    // Red: band 1 at 250 m corrected (neutral terms).
    int16_t *red = nullptr;
    get_szacorslice16b250mcrop(0, set.quarterKm.c_str(), &red, &w, &h, &type);
    ASSERT_NE(red, nullptr);
    // Red needs no sharpening: 2000 / 16384 is 0.12207, and the cast cuts 1220.7 to 1220.
    EXPECT_EQ(red[0], (int16_t)(2000 * kScale * 10000.0f));
    std::free(red);
    // Plane code 3: zeros, result 1.
    EXPECT_EQ(get_szacorslice16b250mcrop_nearpix(3, set.quarterKm.c_str(), &plane, &w, &h, &type),
              1);
    // The plane still held the green values from the first call, so zeros show that code 3
    // overwrites it.
    for (int i = 0; i < 6; i++) EXPECT_EQ(plane[i], 0);
    std::free(plane);
}

// Rows 0 and 1 at 250 m share 500 m row 0, but just row 0 has a marked pixel. The plain value in
// row 1 shows that the substitute does not carry over in the extract: 1107 for 907 against 3662
// for 3000.
TEST_F(L1BRead, QuarterKilometreOverflowSubstituteLastsForTheRowOnly) {
    const Level1BSet set = write_level1b_set(dir(), sharpening_options());
    set_plan(120, {{0, 0, 4}, {1, 0, 4}});
    set_overflow_mask(160, 120, {{0, 0}});
    int16_t *plane = nullptr;
    int32_t w, h, type;
    get_szacorslice16b250mcrop(1, set.quarterKm.c_str(), &plane, &w, &h, &type);
    ASSERT_NE(plane, nullptr);
    // Green takes s2 (907) in the 500 m extract: pixels 0 and 1 of row 0 share it.
    const int16_t substituted = (int16_t)(2.0f * 907.0f * kScale * 10000.0f);
    const int16_t plain = (int16_t)(2.0f * 3000.0f * kScale * 10000.0f);
    EXPECT_EQ(plane[0], substituted);
    EXPECT_EQ(plane[1], substituted);
    // Pixel 2 belongs to 500 m column 1, which is not marked and keeps its own number 3010.
    EXPECT_NE(plane[2], substituted);
    EXPECT_EQ(plane[4], plain);  // row 1, same 500 m pixel
    std::free(plane);
}

// Green needs the 500 m bands, which this set lacks. The reader must return 0, print nothing and
// leave the pointer null.
TEST_F(L1BRead, QuarterKilometreWithoutCompanionFails) {
    Level1BSetOptions o = sharpening_options();
    o.withHalfKm = false;
    const Level1BSet set = write_level1b_set(dir(), o);
    set_plan(120, {{0, 0, 4}});
    int16_t *plane = nullptr;
    int32_t w, h, type;
    const std::string out = stdout_of([&] {
        EXPECT_EQ(get_szacorslice16b250mcrop_nearpix(1, set.quarterKm.c_str(), &plane, &w, &h,
                                                     &type),
                  0);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(plane, nullptr);
}

// A generic file with one 200 x 300 data set whose value at (r, c) is r * 300 + c.
std::string swath_file(const std::string &dir) {
    HdfDataSet s = data_set("EV_TEST_SET", DFNT_UINT16, {200, 300});
    std::vector<uint16_t> v(200 * 300);
    // The largest index is 59999, so a value identifies its pixel without wrapping in 16 bits.
    // Above 32767 it turns negative in the signed plane, hence the double casts in the
    // expectations.
    for (size_t i = 0; i < v.size(); i++) v[i] = (uint16_t)i;
    // Puts one fill number at the origin, where the raw and corrected readers must differ.
    v[0] = 65535;
    s.values = bytes_of(v);
    const std::string path = dir + "/swath.hdf";
    write_sds_file(path, {s});
    return path;
}

// The window is 100 columns by 50 rows and the output 400 x 400, so the natural factors are 4
// across and 8 down. Sizing mode 1 uses the smaller for both directions, mode 0 keeps them apart.
// The image size is the whole swath at these factors, for instance 300 * 4 = 1200 wide.
TEST_F(L1BRead, SwathGridGeometryFollowsTheWindowAndSizingMode) {
    const int32_t sd = SDSTART(swath_file(dir()).c_str(), DFACC_READ);
    UserGeometry &u = USERGEOMETRY;
    u.zoomCol0 = 10, u.zoomCol1 = 110, u.zoomRow0 = 120, u.zoomRow1 = 170;
    struct Case {
        int sizing;
        double fx, fy;
    } cases[] = {{1, 4, 4}, {0, 4, 8}};
    for (const Case &c : cases) {
        TOWOMOD.squarePixel = c.sizing;
        ASSERT_EQ(get_RAW16b(sd, "EV_TEST", 1, 400, 400), 1);
        EXPECT_DOUBLE_EQ(TOWOMOD.xScale, c.fx);
        EXPECT_DOUBLE_EQ(TOWOMOD.yScale, c.fy);
        EXPECT_EQ(TOWOMOD.imageWidth, (int)(300 * c.fx));
        EXPECT_EQ(TOWOMOD.imageHeight, (int)(200 * c.fy));
        EXPECT_EQ(TOWOMOD.dataWidth, 300);
        EXPECT_EQ(TOWOMOD.dataHeight, 200);
        for (int i : {0, 100, 199, 200, 399})
            for (int j : {0, 3, 4, 399}) {
                // An output pixel maps back by truncation: columns 0 to 3 all sample swath column
                // 10, and 4 is the first to sample 11. In mode 1, output row 399 gives 120 + 99 =
                // 219, beyond the 200 rows of the swath, and must be zero.
                const int r = (int)(120 + i / c.fy), k = (int)(10 + j / c.fx);
                const int16_t expected = r < 200 ? (int16_t)(uint16_t)(r * 300 + k) : 0;
                EXPECT_EQ(RAW.plane[i * 400 + j], expected) << c.sizing << ": " << i << "," << j;
            }
    }
    // Sizing mode 0, output row 399 samples the window's last row.
    EXPECT_EQ(RAW.plane[399 * 400], (int16_t)(uint16_t)((120 + 49) * 300 + 10));
}

// With all zoom fields at zero the window is the full swath, and an output of 300 x 200 gives the
// factor 1. The raw reader accepts the shortened name in any case; the corrected one ignores case
// too but refuses a prefix.
TEST_F(L1BRead, SwathGridWithoutWindowIsTheSwathAndNamesMatchAsSpecified) {
    const int32_t sd = SDSTART(swath_file(dir()).c_str(), DFACC_READ);
    TOWOMOD.squarePixel = 0;
    // A plane too small for the output is replaced.
    RAW.plane = (int16_t *)std::calloc(10, sizeof(int16_t));
    // Capacity counts pixels, not bytes. The reader has to notice that 10 is less than 60000 and
    // replace the plane, which TearDown then frees.
    RAW.capacity = 10;
    ASSERT_EQ(get_RAW16b(sd, "ev_test", 1, 300, 200), 1);
    EXPECT_GE(RAW.capacity, (size_t)60000);
    EXPECT_EQ(RAW.plane[0], -1);  // 65535 as stored
    for (int i = 1; i < 60000; i += 997) EXPECT_EQ(RAW.plane[i], (int16_t)(uint16_t)i);
    EXPECT_DOUBLE_EQ(TOWOMOD.xScale, 1.0);
    EXPECT_EQ(TOWOMOD.imageWidth, 300);
    // The corrected reader wants the whole name.
    const std::vector<float> a(12, 1.0f), b(12, 0.0f);
    EXPECT_EQ(get_szacorsliceRAW16b(0, sd, "EV_TEST", 1, kScale, 0, a.data(), b.data(), 300, 200),
              0);
    ASSERT_EQ(get_szacorsliceRAW16b(0, sd, "ev_test_set", 1, kScale, 0, a.data(), b.data(), 300,
                                    200),
              1);
    // The same 65535 that the raw reader kept as -1 becomes 8421 once the fill test applies.
    EXPECT_EQ(RAW.plane[0], 8421);
    EXPECT_EQ(RAW.plane[301], gryvane::l1b::corrected_value(301, kScale, 0, 1, 0));
}

// Reads the 250 m file on the regular swath grid, where each output pixel has a fixed place and no
// plan is involved. A dropped pixel depends on both plane code and reader:
// get_szacorsliceRAW16b250m stores 0 for code 2, while get_sdsslicebyname250m gives 8421 for that
// code.
TEST_F(L1BRead, QuarterKilometreSwathGridReaders) {
    const Level1BSet set = write_level1b_set(dir(), sharpening_options());
    TOWOMOD.squarePixel = 0;
    set_drop_mask(160, 120, {{0, 5}});
    struct Case {
        int code;
        int16_t dropped;
    } cases[] = {{0, 8421}, {1, 8421}, {2, 0}};
    for (const Case &c : cases) {
        int16_t *plane = nullptr;
        ASSERT_EQ(get_szacorsliceRAW16b250m(c.code, set.quarterKm.c_str(), &plane, 160, 120), 1);
        EXPECT_EQ(plane[5], c.dropped) << c.code;
        std::free(plane);
    }
    // The 500 m column counts from column 0 at 250 m on the swath grid.
    int16_t *plane = nullptr;
    ASSERT_EQ(get_RAW16b250m(1, set.quarterKm.c_str(), &plane, 160, 120), 1);
    EXPECT_EQ(plane[3], (int16_t)(2.0f * (float)(3000 + 10) * kScale * 10000.0f));
    EXPECT_EQ(plane[4], (int16_t)(2.0f * (float)(3000 + 20) * kScale * 10000.0f));
    std::free(plane);
    // The whole swath, without window: sizes and type reported.
    int32_t w = 0, h = 0, type = 0, bytes = 0;
    plane = nullptr;
    ASSERT_EQ(get_sdsslicebyname250m(2, set.quarterKm.c_str(), &w, &h, &type, &bytes, &plane), 1);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(type, DFNT_UINT16);
    EXPECT_EQ(bytes, 2);
    EXPECT_EQ(plane[5], 8421);
    // The last pixel checks the far corner: row 119 falls in 500 m row 59, so blue is 1559 and the
    // result 2 * 1559 / 16384, stored as 1903.
    EXPECT_EQ(plane[160 * 119 + 159], (int16_t)(2.0f * (float)(1500 + 59) * kScale * 10000.0f));
    std::free(plane);
}

// On the swath grid the 500 m row stays in memory while output rows sample it, so a substitute
// written for row 0 is still there in row 1. This differs from the plan reader, where it ends with
// the row. Plane index 160 is the start of row 1 and 320 the start of row 2.
TEST_F(L1BRead, SwathGridOverflowSubstituteLastsUntilTheNextHalfKilometreRow) {
    const Level1BSet set = write_level1b_set(dir(), sharpening_options());
    TOWOMOD.squarePixel = 0;
    set_overflow_mask(160, 120, {{0, 0}});
    int16_t *plane = nullptr;
    ASSERT_EQ(get_RAW16b250m(1, set.quarterKm.c_str(), &plane, 160, 120), 1);
    const int16_t substituted = (int16_t)(2.0f * 907.0f * kScale * 10000.0f);
    EXPECT_EQ(plane[0], substituted);
    EXPECT_EQ(plane[1], substituted);
    EXPECT_EQ(plane[160], substituted);  // row 1 samples the same 500 m row
    EXPECT_NE(plane[320], substituted);  // row 2: the next 500 m row was read
    std::free(plane);
}

}  // namespace
