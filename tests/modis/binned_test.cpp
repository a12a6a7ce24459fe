// Binned grids: the ring layout, the set-up of a binned file, the record table, the
// lookup and the unpacking readers, on small binned files written here.
#include <hdf/mfhdf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "app/app.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/binned.h"
#include "modis/modis.h"

using namespace gryvane_test;
using modis_test::GranuleTest;
using modis_test::stdout_of;

namespace {

constexpr int32_t kRows = 2160;
constexpr int32_t kTotal = 5940422;


// First bin number of ring m of the 2160-ring layout.
int32_t first_bin(int32_t m) {
    int32_t b = 1;
    for (int32_t i = 0; i < m; i++) b += gryvane::binned_ring_bins(kRows, i);
    return b;
}

// Content-list entry of a data set of the open file; -1 none.
int content_entry(const std::string &file, const char *name) {
    const int32_t sd = SDSTART(file.c_str(), DFACC_READ);
    const int32_t index = SDnametoindex(sd, name);
    SDEND(sd);
    for (int e = 0; e < CONTENT_SLOTS && HDFFILE.line[e]; e++)
        if (HDFFILE.kind[e] == 2 && HDFFILE.index[e] == index) return e;
    return -1;
}

class Binned : public GranuleTest {
protected:
    void TearDown() override {
        clear_binned();
        BINNED = BinnedGrid{};
        GranuleTest::TearDown();
    }
    // "bin_number" [2][5] with the given bins and type and a bin-total attribute, plus
    // value data sets whose record k holds 10 + k.
    static std::string write_binned(std::vector<int32_t> bins, int32_t total = kTotal,
                                    int32_t binType = DFNT_INT32) {
        const std::string f = path("binned.hdf");
        HdfDataSet b = data_set("bin_number", binType, {2, 5});
        if (binType == DFNT_INT32)
            b.values = bytes_of(bins);
        else
            b.values = bytes_of(std::vector<int16_t>(bins.begin(), bins.end()));
        b.attributes = {text_attribute(
            "long_name", "Equal area bin number, first = 1, total = " + std::to_string(total))};
        HdfDataSet s16 = data_set("sst", DFNT_INT16, {2, 5});
        s16.values = bytes_of(ramp<int16_t>(10, 10));
        HdfDataSet u8 = data_set("flags", DFNT_UINT8, {2, 5});
        u8.values = bytes_of(ramp<uint8_t>(10, 10));
        HdfDataSet c8 = data_set("chars", DFNT_CHAR8, {2, 5});
        c8.values = bytes_of(ramp<char>(10, 'a'));
        HdfDataSet cube = data_set("layers", DFNT_INT16, {3, 2, 5});
        cube.values = bytes_of(ramp<int16_t>(30, 100));
        write_sds_file(f, {b, s16, u8, c8, cube});
        return f;
    }
    // Records in both caps, at the ends of an equatorial ring, and bins to ignore (0,
    // above the total).
    static std::string write_spread() {
        const int32_t equator = first_bin(1070);
        return write_binned({1, 3, 0, kTotal + 1, 4, equator, kTotal, first_bin(499),
                             first_bin(100), equator + 4319});
    }
};

TEST(BinnedLayout, RingsOfTheTwoThousandOneHundredAndSixtyRowLayout) {
    EXPECT_EQ(gryvane::binned_total(kRows), kTotal);
    EXPECT_EQ(gryvane::binned_ring_bins(kRows, 0), 3);
    EXPECT_EQ(gryvane::binned_ring_bins(kRows, 2159), 3);
    for (int32_t m : {1070, 1079, 1089}) EXPECT_EQ(gryvane::binned_ring_bins(kRows, m), 4320);
    EXPECT_LT(gryvane::binned_ring_bins(kRows, 1069), 4320);
}

TEST_F(Binned, SetUpModelsTheFileAsAGlobalGrid) {
    const std::string f = write_binned({1, 2, 3, 4, 0, 5, 6, 7, 8, 9});
    open_granule(f);
    EXPECT_EQ(ATMCOR.productType, 98);
    EXPECT_EQ(GEOMETRY.gridParams.code, 77);
    EXPECT_EQ(BINNED.binRows, kRows);
    EXPECT_EQ(BINNED.binImageWidth, 2 * kRows);
    EXPECT_EQ(BINNED.binTotal, kTotal);
    EXPECT_EQ(BINNED.binFirst, 1);
    EXPECT_EQ(GEOMETRY.gridParams.rowsJustify, 21600);
    EXPECT_EQ(GEOMETRY.idealHeight, kRows);
    EXPECT_EQ(GEOMETRY.idealWidth, 2 * kRows);
    EXPECT_EQ(GEOMETRY.gridHeight, kRows);
    EXPECT_DOUBLE_EQ(GEOMETRY.latMin, -90);
    EXPECT_DOUBLE_EQ(GEOMETRY.lonMax, 180);
    EXPECT_DOUBLE_EQ(GEOMETRY.gridParams.majorAxis, 6370997);
    EXPECT_DOUBLE_EQ(GEOMETRY.gridParams.pixelSizeLat, 180.0 / 2159);
    EXPECT_NEAR(GEOMETRY.gridXMax, 180 * 6370997 * PI180, 1e-6);
    EXPECT_TRUE(GEOMETRY.gridForward == Isin_fwdFR);
}

TEST_F(Binned, UnknownLayoutsAreRefused) {
    struct Case {
        int32_t total;
        int32_t binType;
    } cases[] = {
        {12345, DFNT_INT32},        // no row count gives this total
        {kTotal + 1, DFNT_INT32},   // between two layouts
        {kTotal, DFNT_INT16},       // bin numbers not 32-bit
    };
    for (const Case &c : cases) {
        SDEND_ALL();
        std::remove(path("binned.hdf").c_str());
        const std::string f = write_binned({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, c.total, c.binType);
        LASTHDFFileName.clear();
        const std::string out = stdout_of([&] { open_granule(f); });
        EXPECT_NE(out.find("Binned geometry unknown!!"), std::string::npos) << c.total;
        EXPECT_EQ(ATMCOR.productType, -1) << c.total;
        EXPECT_EQ(GEOMETRY.gridParams.code, 77);
        EXPECT_EQ(GEOMETRY.idealHeight, 0);
        stdout_of([&] { EXPECT_EQ(build_binned_latlon_geometry(f.c_str()), 0); });
        EXPECT_EQ(BINNED.binsPerRow, nullptr);
    }
}

TEST_F(Binned, NineThousandRingsIsTheOneLayoutBeyondTheSearch) {
    const std::string f =
        write_binned({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, int32_t(gryvane::binned_total(9000)));
    ASSERT_EQ(compute_BINNEDSIZE(f.c_str()), 1);
    EXPECT_EQ(BINNED.binRows, 9000);
    EXPECT_EQ(BINNED.binImageWidth, 18000);
}

TEST_F(Binned, TablePlacesRecordsInTheirBins) {
    const std::string f = write_spread();
    open_granule(f);
    ASSERT_EQ(build_binned_latlon_geometry(f.c_str()), 1);
    ASSERT_NE(BINNED.binsPerRow, nullptr);
    EXPECT_EQ(BINNED.binSdsRows, 2);
    EXPECT_EQ(BINNED.binSdsColumns, 5);
    EXPECT_EQ(BINNED.rowStart[0], 2158);
    EXPECT_EQ(BINNED.rowStart[2159], 2158);
    EXPECT_EQ(BINNED.rowStart[1070], 0);  // rings of 2R bins start at column 0
    EXPECT_EQ(BINNED.binRecord[0][0], 1);
    EXPECT_EQ(BINNED.binRecord[0][1], 0);
    EXPECT_EQ(BINNED.binRecord[0][2], 2);
    EXPECT_EQ(BINNED.binRecord[1][0], 5);
    EXPECT_EQ(BINNED.binRecord[1070][0], 6);
    EXPECT_EQ(BINNED.binRecord[1070][4319], 10);
    EXPECT_EQ(BINNED.binRecord[2159][2], 7);
    // Built once: a second call keeps the table.
    int32_t *table = BINNED.binsPerRow;
    EXPECT_EQ(build_binned_latlon_geometry(f.c_str()), 1);
    EXPECT_EQ(BINNED.binsPerRow, table);
    clear_binned();
    EXPECT_EQ(BINNED.binsPerRow, nullptr);
    EXPECT_EQ(BINNED.binRecord, nullptr);
}

TEST_F(Binned, WholeImageIsNorthUp) {
    const std::string f = write_spread();
    open_granule(f);
    ASSERT_EQ(build_binned_latlon_geometry(f.c_str()), 1);
    const int W = 2 * kRows;
    struct Case {
        const char *name;
        int32_t type;
        int32_t size;
    } cases[] = {{"sst", DFNT_INT16, 2}, {"flags", DFNT_UINT8, 1}, {"chars", DFNT_UINT8, 1}};
    for (const Case &c : cases) {
        const int entry = content_entry(f, c.name);
        ASSERT_GE(entry, 0) << c.name;
        int32_t type = 0, size = 0;
        void *image = nullptr;
        ASSERT_EQ(get_sdsbinnedsimple2(f.c_str(), &type, &size, &image, entry, nullptr, 1, 0),
                  1)
            << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
        auto at = [&](int row, int col) {
            const unsigned char *p = static_cast<unsigned char *>(image) + (size_t(row) * W + col) * size;
            return size == 2 ? int(*reinterpret_cast<const int16_t *>(p)) : int(*p);
        };
        const int base = std::strcmp(c.name, "chars") == 0 ? 'a' : 10;
        EXPECT_EQ(at(kRows - 1, 2158), base + 0) << c.name;  // bin 1, southern ring
        EXPECT_EQ(at(kRows - 1, 2159), 0) << c.name;
        EXPECT_EQ(at(kRows - 1, 2160), base + 1) << c.name;
        EXPECT_EQ(at(0, 2160), base + 6) << c.name;          // last bin, northern ring
        EXPECT_EQ(at(kRows - 1 - 1070, 0), base + 5) << c.name;
        EXPECT_EQ(at(kRows - 1 - 1070, W - 1), base + 9) << c.name;
        std::free(image);
    }
    // Dimensions that are not those of "bin_number" are refused.
    int32_t type = 0, size = 0;
    void *image = nullptr;
    const int sst = content_entry(f, "sst");
    EXPECT_EQ(get_sdsbinnedsimple2(f.c_str(), &type, &size, &image, sst, nullptr, 0, 1), 0);
    EXPECT_EQ(image, nullptr);
}

TEST_F(Binned, RowRangeAndLayers) {
    const std::string f =
        write_binned({first_bin(499), first_bin(100) + 1, first_bin(99), 0, 0, 0, 0, 0, 0, 0});
    open_granule(f);
    ASSERT_EQ(build_binned_latlon_geometry(f.c_str()), 1);
    const int32_t sd = SDSTART(f.c_str(), DFACC_READ);
    const int32_t sst = SDnametoindex(sd, "sst"), layers = SDnametoindex(sd, "layers");
    int32_t w = 0, h = 0, type = 0, size = 0;
    void *image = nullptr;
    ASSERT_EQ(get_sdsbinnedslicebynofromto(sd, sst, nullptr, &w, &h, &type, &size, &image, 500,
                                           100),
              1);
    EXPECT_EQ(w, 2 * kRows);
    EXPECT_EQ(h, 400);
    const int16_t *v = static_cast<int16_t *>(image);
    EXPECT_EQ(v[BINNED.rowStart[499]], 10);                         // ring 499 on top
    EXPECT_EQ(v[size_t(399) * w + BINNED.rowStart[100] + 1], 11);   // ring 100 at the bottom
    for (size_t i = 0; i < size_t(w) * h; i++)
        if (v[i] == 12) ADD_FAILURE() << "ring 99 is outside the range";
    std::free(image);
    image = nullptr;

    // A layer of a three-dimensional data set: the second layer's records.
    const int32_t start[3] = {2, 0, 0};
    ASSERT_EQ(get_sdsbinnedslicebynofromto(sd, layers, start, &w, &h, &type, &size, &image, 0,
                                           0),
              1);
    EXPECT_EQ(h, kRows);
    v = static_cast<int16_t *>(image);
    EXPECT_EQ(v[size_t(kRows - 1 - 499) * w + BINNED.rowStart[499]], 110);
    std::free(image);
    SDEND(sd);
}

TEST_F(Binned, LookupFindsTheRecordOfAPoint) {
    // Every bin of rings 0 and 1079 holds a record: ring 0 by bins 1..3.
    const int32_t equator = first_bin(1079);
    const std::string f =
        write_binned({1, 2, 3, equator, equator + 2159, equator + 2160, 0, 0, 0, 0});
    open_granule(f);
    int row = -1, col = -1;
    EXPECT_EQ(get_MODIS_indexNSBINNED(0, 0, 0, 0, &row, &col), 0);  // no table yet
    ASSERT_EQ(build_binned_latlon_geometry(f.c_str()), 1);
    paramsTO.code = 28;
    // Southern cap: one of the three bins of ring 0.
    ASSERT_EQ(get_MODIS_indexNSBINNED(0, 0, -89.99, 1.0, &row, &col), 1);
    EXPECT_EQ(row, 0);
    EXPECT_LE(col, 2);
    // Just south of the equator at longitude 0: bin 2160 of ring 1079, the sixth record.
    ASSERT_EQ(get_MODIS_indexNSBINNED(0, 0, -0.01, 0.01, &row, &col), 1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 0);
    // A bin without a record, and a point of a ring with none.
    EXPECT_EQ(get_MODIS_indexNSBINNED(0, 0, -0.01, 90.0, &row, &col), 0);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(get_MODIS_indexNSBINNED(0, 0, 45.0, 10.0, &row, &col), 0);
}

}  // namespace
