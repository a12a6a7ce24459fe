// Windowed reads of one pixel's values: which windows are read, their layout for every
// rank against a plain read of the whole data set, signedness, and a failed block read.
#include <hdf/mfhdf.h>

#include <cstring>
#include <string>
#include <vector>

#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "modis/pixel_dump.h"
#include "support/sd_faults.h"

using modis_test::GranuleTest;
using namespace gryvane_test;

namespace {

// Loads single pixels through DIRECT_LOAD_DATA and compares them with a plain read of the whole
// data set, while SdFaults counts the block reads or makes one fail. Each test writes a small HDF
// file, opens a data set with select and passes the result to load. The windows live in the global
// DATASDS, indexed by data set, so the cache is cleared before and after each test. Files opened
// by select stay open until the cache has been cleared at the end, which keeps the data set
// handles usable throughout a test.
class PixelCache : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        clear_extract_cache();
    }
    void TearDown() override {
        clear_extract_cache();
        for (int32_t sd : open_) SDend(sd);
        GranuleTest::TearDown();
    }
    struct Set {
        int32_t sds = -1, index = -1, rank = 0, type = 0, nsets = 0;
        int32_t dims[H4_MAX_VAR_DIMS] = {0};
    };
    // Opens the file anew on each call and records the handle for TearDown, so sets from several
    // files can be used side by side in one test.
    Set select(const std::string &file, const std::string &name) {
        const int32_t sd = SDstart(file.c_str(), DFACC_READ);
        open_.push_back(sd);
        Set s;
        int32 globals = 0, attributes = 0;
        SDfileinfo(sd, &s.nsets, &globals);
        std::vector<char> n(name.begin(), name.end());
        n.push_back('\0');
        s.index = SDnametoindex(sd, n.data());
        s.sds = SDselect(sd, s.index);
        char got[H4_MAX_NC_NAME + 1];
        SDgetinfo(s.sds, got, &s.rank, s.dims, &s.type, &attributes);
        return s;
    }
    std::vector<double> load(const std::string &file, const Set &s, int row, int col,
                             int16_t layer = -1, int width = 0, int height = 0) {
        // An empty result is how a refused or failed load shows. The count and the layer dimension
        // are passed as local copies, so whatever the callee stores there does not reach the
        // caller.
        std::vector<double> v;
        int16_t count = 0, layerDim = layer;
        DIRECT_LOAD_DATA(file.c_str(), s.nsets, s.index, s.rank, s.sds, 0, s.type, row, col,
                         s.dims, v, &count, &layerDim, width, height);
        return v;
    }
    std::vector<int32_t> open_;
};

// Value of a reference read at a full index, as a double.
double ref_value(const HdfArray &a, const std::vector<int32_t> &index) {
    // The multi-byte types are copied out with memcpy because the pointer into the byte buffer
    // need not be aligned for them.
    const unsigned char *p = a.at(index);
    switch (a.numberType) {
        case DFNT_INT8: return double(*reinterpret_cast<const int8_t *>(p));
        case DFNT_INT16: { int16_t x; std::memcpy(&x, p, 2); return x; }
        case DFNT_UINT16: { uint16_t x; std::memcpy(&x, p, 2); return x; }
        case DFNT_FLOAT32: { float x; std::memcpy(&x, p, 4); return x; }
        default: return 0;
    }
}

TEST_F(PixelCache, WindowsMoveWithTheRequests) {
    const std::string file = path("big.hdf");
    write_sds_file(file, {data_set("Big", DFNT_INT16, {1000, 1000})});
    const HdfArray ref = read_sds(file, "Big");
    const Set s = select(file, "Big");
    hdf_test::SdFaults counter;
    // A window starts 10 cells before the pixel, spans 100 and excludes its end: column 50 gives
    // 40 to 140, so 139 is a hit and 140 a miss. It is cut at the borders and not shifted, so row
    // 5 gives 0 to 95 and row 995 gives 985 to 1000. The read counts are running totals.
    const struct {
        int row, col, reads, firstRow, rowEnd, firstCol, colEnd;
    } steps[] = {
        {50, 50, 1, 40, 140, 40, 140},
        {55, 139, 1, 40, 140, 40, 140},   // inside the first window
        {55, 140, 2, 45, 145, 130, 230},  // one column too far
        {60, 60, 3, 50, 150, 50, 150},    // the second window no longer holds it
        {5, 60, 4, 0, 95, 50, 150},
        {995, 999, 5, 985, 1000, 989, 1000},
    };
    for (const auto &st : steps) {
        const std::vector<double> v = load(file, s, st.row, st.col);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0], ref_value(ref, {st.row, st.col})) << st.row << "," << st.col;
        EXPECT_EQ(counter.reads(), st.reads) << st.row << "," << st.col;
        const DataSetWindow &w = DATASDS[size_t(s.index)];
        EXPECT_EQ((std::vector<int>{w.first_row, w.row_end, w.first_column, w.column_end}),
                  (std::vector<int>{st.firstRow, st.rowEnd, st.firstCol, st.colEnd}));
    }
    // Outside the data set: no values and no read.
    EXPECT_TRUE(load(file, s, 1000, 5).empty());
    EXPECT_TRUE(load(file, s, 5, -1).empty());
    EXPECT_EQ(counter.reads(), 5);
    // Another file drops every window; coming back reads again.
    const std::string other = path("other.hdf");
    write_sds_file(other, {data_set("Big", DFNT_INT16, {20, 20})});
    // The second file has a data set with the same name and index, so only a check on the file
    // itself can keep the old window from being used.
    const Set o = select(other, "Big");
    EXPECT_EQ(load(other, o, 1, 1).size(), 1u);
    EXPECT_EQ(counter.reads(), 6);
    EXPECT_EQ(load(file, s, 995, 999)[0], ref_value(ref, {995, 999}));
    EXPECT_EQ(counter.reads(), 7);
}

TEST_F(PixelCache, EveryRankAgainstAPlainRead) {
    const std::string file = path("ranks.hdf");
    write_sds_file(file, {data_set("Line", DFNT_FLOAT32, {150}), data_set("LayersFirst", DFNT_UINT16, {4, 120, 110}),
                          data_set("LayersLast", DFNT_INT16, {30, 20, 3}),
                          data_set("Four", DFNT_INT16, {2, 30, 3, 20})});
    // The layer field is the position of the layer dimension in the three-dimensional sets, and -1
    // where it is not used.
    const struct {
        const char *name;
        int16_t layer;
        int height, width;
        std::vector<int> other;  // non-spatial dimensions, outer first
    } sets[] = {
        {"LayersFirst", 0, 1, 2, {0}},
        {"LayersLast", 2, 0, 1, {2}},
        {"Four", -1, 1, 3, {0, 2}},
    };
    // The pixels fit the smallest sets, 30 rows by 20 columns, and {29, 19} is their last cell,
    // where a wrong stride or border would show.
    const int pixels[][2] = {{0, 0}, {7, 13}, {29, 19}, {25, 2}};
    for (const auto &c : sets) {
        const HdfArray ref = read_sds(file, c.name);
        const Set s = select(file, c.name);
        for (const auto &p : pixels) {
            const std::vector<double> v = load(file, s, p[0], p[1], c.layer, c.width, c.height);
            std::vector<double> want;
            std::vector<int32_t> at(size_t(s.rank), 0);
            at[size_t(c.height)] = p[0];
            at[size_t(c.width)] = p[1];
            // A missing second dimension counts as length 1, so one pair of loops serves both
            // ranks. The inner dimension varies fastest: for "Four" there are 2 * 3 = 6 values,
            // and k1 = 1, k2 = 0 is at position 3.
            const int n1 = s.dims[c.other[0]], n2 = c.other.size() > 1 ? s.dims[c.other[1]] : 1;
            for (int k1 = 0; k1 < n1; ++k1)
                for (int k2 = 0; k2 < n2; ++k2) {
                    at[size_t(c.other[0])] = k1;
                    if (c.other.size() > 1) at[size_t(c.other[1])] = k2;
                    want.push_back(ref_value(ref, at));
                }
            EXPECT_EQ(v, want) << c.name << " " << p[0] << "," << p[1];
        }
    }
    const HdfArray line = read_sds(file, "Line");
    const Set l = select(file, "Line");
    // With one dimension the row argument is the index. The order makes the window start at the
    // border, reach the last element and then move back.
    for (int i : {0, 5, 149, 60}) EXPECT_EQ(load(file, l, i, 0), std::vector<double>{ref_value(line, {i})}) << i;
    EXPECT_TRUE(load(file, l, 150, 0).empty());
}

TEST_F(PixelCache, SignedBytesAndCeresRows) {
    const std::string file = path("bytes.hdf");
    HdfDataSet one = data_set("One", DFNT_INT8, {10});
    HdfDataSet two = data_set("Two", DFNT_INT8, {10, 10});
    HdfDataSet three = data_set("Three", DFNT_INT8, {2, 10, 10});
    HdfDataSet four = data_set("Four", DFNT_INT8, {2, 10, 2, 10});
    for (HdfDataSet *d : {&one, &two, &three, &four}) {
        size_t n = 1;
        for (int32_t x : d->dims) n *= size_t(x);
        // The byte 0xff is -1 when signed and 255 when unsigned, so a rank that forgets the sign
        // is caught at once.
        d->values.assign(n, 0xff);
    }
    write_sds_file(file, {one, two, three, four});
    const struct {
        const char *name;
        int16_t layer;
        int width, height;
    } cases[] = {{"One", -1, 0, 0}, {"Two", -1, 0, 0}, {"Three", 0, 2, 1}, {"Four", -1, 3, 1}};
    for (const auto &c : cases) {
        const std::vector<double> v = load(file, select(file, c.name), 3, 4, c.layer, c.width, c.height);
        ASSERT_FALSE(v.empty()) << c.name;
        for (double x : v) EXPECT_EQ(x, -1.0) << c.name;
    }
    // A CERES row is read whole, without the window, bytes unsigned.
    ATMCOR.productType = 20;
    std::vector<double> row;
    const Set two2 = select(file, "Two");
    EXPECT_TRUE(direct_load_data1d(two2.sds, two2.type, 3, 4, two2.dims, row));
    EXPECT_EQ(row, std::vector<double>(10, 255.0));
    EXPECT_EQ(load(file, two2, 3, 4), std::vector<double>(10, 255.0));
    // The product type is global and is put back so that later loads use the window again.
    ATMCOR.productType = -1;
}

TEST_F(PixelCache, FailedBlockReadLeavesTheWindowEmpty) {
    const std::string file = path("fail.hdf");
    write_sds_file(file, {data_set("Two", DFNT_INT16, {50, 50})});
    const Set s = select(file, "Two");
    hdf_test::SdFaults faults;
    // Makes the first block read fail; the failed read still counts, hence the total of 2 at the
    // end.
    faults.fail_read(1);
    EXPECT_TRUE(load(file, s, 10, 10).empty());
    // A first row of -1 marks an empty window. Had the bounds been kept, pixel (11, 10) would
    // count as inside them and be answered from a block that was never filled.
    EXPECT_EQ(DATASDS[size_t(s.index)].first_row, -1);
    // The next request reads the window again.
    EXPECT_EQ(load(file, s, 11, 10).size(), 1u);
    EXPECT_EQ(faults.reads(), 2);
}

}  // namespace
