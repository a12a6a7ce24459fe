// Projected data-set exports and the index-map file of command files: the maps against the
// fixture's own latitude/longitude lattice, the file's header and length, the projected
// plane against the maps, default names and the refusals.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"

#include <cmath>
#include <sys/stat.h>

using namespace gryvane_test;

namespace {

// lat = 10 + 0.1 row, lon = 20 + 0.1 column; "small" = 100 row + column.
constexpr int kRows = 20, kColumns = 30;
// Output grid: 40 x 30 LINEAR cells over 9..12 N, 19..24 E, wider than the granule.
constexpr int kW = 40, kH = 30;
constexpr double kLatMin = 9, kLatMax = 12, kLonMin = 19, kLonMax = 24;

void write_swath(const std::string &path) {
    std::vector<HdfDataSet> sets = latlon_pair(kRows, kColumns, 10, 1.9f, 20, 2.9f);
    HdfDataSet small = data_set("small", DFNT_INT16, {kRows, kColumns});
    std::vector<int16_t> v;
    for (int r = 0; r < kRows; r++)
        for (int c = 0; c < kColumns; c++) v.push_back(int16_t(100 * r + c));
    small.values = bytes_of(v);
    sets.push_back(small);
    write_sds_file(path, sets);
}

uint32_t be32(const std::string &b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint8_t(b[at + 3]);
}
uint16_t be16(const std::string &b, size_t at) {
    return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1]));
}

struct IndexMaps {
    int width = 0, height = 0;
    std::vector<uint16_t> columns, lines;  // row by row, as stored
};
IndexMaps read_maps(const std::string &bytes) {
    IndexMaps m;
    if (bytes.size() < 60) return m;
    m.width = int(be32(bytes, 0)), m.height = int(be32(bytes, 4));
    const size_t w = size_t(m.width);
    for (size_t row = 0; row < size_t(m.height); row++) {
        const size_t at = 60 + row * w * 4;
        for (size_t i = 0; i < w; i++) m.columns.push_back(be16(bytes, at + 2 * i));
        for (size_t i = 0; i < w; i++) m.lines.push_back(be16(bytes, at + 2 * w + 2 * i));
    }
    return m;
}

class ProjectedExport : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        write_swath(test_root() + "/swath.hdf");
        OUTPUTDIRECT = work_dir() + "/";
        dispatch("SET_INPUT_HDF_FILE " + test_root() + "/swath.hdf");
        dispatch("SELECT_SDS SDSName=\"small\"");
        dispatch("SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=9 LatitudeMaxTo=12 "
                 "LongitudeMinTo=19 LongitudeMaxTo=24 WidthTo=40 HeightTo=30");
    }
    void TearDown() override {
        OUTPUTDIRECT.clear();
        BatchTest::TearDown();
    }
    std::string out(const std::string &name) const { return work_dir() + "/" + name; }
};

// The full output grid's cell of map cell (row, column): the header's placement gives the
// map's first column and first line (counted from the south) in the grid.
struct Placement {
    int firstColumn = 0, firstLine = 0;
};

TEST_F(ProjectedExport, IndexMapsPointAtTheSourceCellUnderEachOutputCell) {
    dispatch("VERBOSE");
    const std::string echo = dispatch("EXPORT_PROJECTION FileName=maps.bin Width=40 Height=30");
    EXPECT_EQ(echo.rfind("export_projection    Filename=\"maps.bin\"\n", 0), 0u) << echo;
    const std::string bytes = read_file(out("maps.bin"));
    const IndexMaps m = read_maps(bytes);
    // The maps cover the granule's part of the 40 x 30 grid.
    ASSERT_GT(m.width, 10);
    ASSERT_GT(m.height, 10);
    EXPECT_LE(m.width, kW);
    EXPECT_LE(m.height, kH);
    ASSERT_EQ(bytes.size(), size_t(60 + 4 * m.width * m.height));
    EXPECT_EQ(be32(bytes, 8), uint32_t(kColumns));  // source slice
    EXPECT_EQ(be32(bytes, 12), uint32_t(kRows));
    EXPECT_EQ(be32(bytes, 24), uint32_t(kW));  // requested size
    EXPECT_EQ(be32(bytes, 28), uint32_t(kH));
    EXPECT_EQ(be32(bytes, 56), 28u);
    struct stat st {};
    ASSERT_EQ(stat(out("maps.bin").c_str(), &st), 0);
    // An index map is a product like any other: its mode follows the file-creation mask.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);

    const Placement p{int(be32(bytes, 40)), int(be32(bytes, 48))};
    const double lonCell = (kLonMax - kLonMin) / kW, latCell = (kLatMax - kLatMin) / kH;
    int on = 0;
    for (int row = 0; row < m.height; row++)
        for (int col = 0; col < m.width; col++) {
            const double lat = kLatMin + (p.firstLine + row + 0.5) * latCell;
            const double lon = kLonMin + (p.firstColumn + col + 0.5) * lonCell;
            const size_t k = size_t(row * m.width + col);
            const double r = (lat - 10) / 0.1, c = (lon - 20) / 0.1;
            if (r > 0.5 && r < kRows - 1.5 && c > 0.5 && c < kColumns - 1.5) {
                on++;
                // Within a source cell and half an output cell (1.25 source cells wide).
                EXPECT_NEAR(m.lines[k], r, 1.5) << row << "," << col;
                EXPECT_NEAR(m.columns[k], c, 1.5) << row << "," << col;
            } else if (r < -1.5 || r > kRows + 0.5 || c < -1.5 || c > kColumns + 0.5) {
                EXPECT_EQ(m.lines[k], 65535) << row << "," << col;
                EXPECT_EQ(m.columns[k], 65535) << row << "," << col;
            }
        }
    EXPECT_GT(on, m.width * m.height / 2);

    // A smaller export over the same name leaves exactly its own length.
    dispatch("EXPORT_PROJECTION FileName=maps.bin Width=20 Height=15");
    const IndexMaps smaller = read_maps(read_file(out("maps.bin")));
    EXPECT_LT(smaller.width, m.width);
    EXPECT_EQ(read_file(out("maps.bin")).size(), size_t(60 + 4 * smaller.width * smaller.height));
}

TEST_F(ProjectedExport, ProjectedPlaneTakesTheValuesTheMapsPointAt) {
    dispatch("EXPORT_PROJECTION FileName=maps.bin Width=40 Height=30");
    const std::string bytes = read_file(out("maps.bin"));
    const IndexMaps m = read_maps(bytes);
    const Placement p{int(be32(bytes, 40)), int(be32(bytes, 48))};
    dispatch("VERBOSE");
    STRINGS.FileName.reset();  // no name given yet: the default one
    const std::string said = dispatch("EXPORT_MODIS_PROJECTED_SDS Width=40 Height=30");
    EXPECT_EQ(said.rfind("export_MODIS_projected_SDS     FileName=PROJECTEDSDS Index= -1 Scaling=\\\n"
                         "                      width= 40 height= 30 \\ \n",
                         0),
              0u)
        << said;
    const std::string plane = read_file(out("PROJECTEDSDS"));
    ASSERT_EQ(plane.size(), size_t(kW * kH * 2));
    EXPECT_TRUE(file_exists(out("PROJECTEDSDS_40X30.met")));
    int checked = 0;
    for (int row = 0; row < m.height; row++)
        for (int col = 0; col < m.width; col++) {
            const size_t k = size_t(row * m.width + col);
            if (m.lines[k] >= kRows || m.columns[k] >= kColumns) continue;
            // The plane's first line is the northern one.
            const int line = kH - 1 - (p.firstLine + row), column = p.firstColumn + col;
            ASSERT_TRUE(line >= 0 && line < kH && column >= 0 && column < kW) << row << "," << col;
            const int16_t v = int16_t(be16(plane, size_t((line * kW + column) * 2)));
            EXPECT_EQ(v, 100 * m.lines[k] + m.columns[k]) << row << "," << col;
            checked++;
        }
    EXPECT_GT(checked, 100);

    STRINGS.FileName.reset();
    dispatch("EXPORT_MODIS_PROJECTED_SDS_TO_HDF Width=40 Height=30 OUTPUTSDSname=\"proj\"");
    const HdfArray a = read_sds(out("PROJECTEDSDS.hdf"), "proj");
    ASSERT_EQ(a.dims, (std::vector<int32_t>{kH, kW}));
    // The HDF form holds the plane's lines in the plane's order: the northern one first.
    int same = 0;
    for (int line = 0; line < kH; line++)
        for (int column = 0; column < kW; column++) {
            int16_t v = 0;
            std::memcpy(&v, a.at({line, column}), 2);
            same += v == int16_t(be16(plane, size_t((line * kW + column) * 2)));
        }
    EXPECT_EQ(same, kW * kH);
}

// Cells without data hold the background value; the copied fill value names that value,
// not the input's.
TEST_F(ProjectedExport, CopiedFillValueNamesTheValueWrittenForMissingCells) {
    std::vector<HdfDataSet> sets = latlon_pair(kRows, kColumns, 10, 1.9f, 20, 2.9f);
    HdfDataSet filled = data_set("filled", DFNT_INT16, {kRows, kColumns});
    std::vector<int16_t> v(size_t(kRows * kColumns), 5);
    for (int c = 0; c < kColumns; c++) v[size_t(c)] = -999;  // the southern row is fill
    filled.values = bytes_of(v);
    filled.attributes = {number_attribute<int16_t>("_FillValue", DFNT_INT16, {-999})};
    sets.push_back(filled);
    write_sds_file(test_root() + "/filled.hdf", sets);
    dispatch("SET_INPUT_HDF_FILE " + test_root() + "/filled.hdf");
    dispatch("SELECT_SDS SDSName=\"filled\"");
    dispatch("SET_PIXEL_BACKGROUND Value=-7");
    dispatch("EXPORT_MODIS_PROJECTED_SDS_TO_HDF FileName=f.hdf Width=40 Height=30 OUTPUTSDSname=\"f\"");
    const HdfArray a = read_sds(out("f.hdf"), "f");
    ASSERT_EQ(a.dims, (std::vector<int32_t>{kH, kW}));
    int16_t corner = 0;  // 12 N 19 E: beyond the granule
    std::memcpy(&corner, a.at({0, 0}), 2);
    EXPECT_EQ(corner, -7);
    int fills = 0, data = 0;
    for (int r = 0; r < kH; r++)
        for (int c = 0; c < kW; c++) {
            int16_t x = 0;
            std::memcpy(&x, a.at({r, c}), 2);
            fills += x == -999, data += x == 5;
        }
    EXPECT_EQ(fills, 0) << "fill cells are written as the background";
    EXPECT_GT(data, 100);
    const int32 sd = SDstart(out("f.hdf").c_str(), DFACC_READ);
    const int32 sds = SDselect(sd, SDnametoindex(sd, "f"));
    int16_t fill = 0;
    EXPECT_NE(SDgetfillvalue(sds, &fill), FAIL);
    EXPECT_EQ(fill, -7);
    SDendaccess(sds);
    SDend(sd);
}

// A copied valid range that left out the source's fill leaves out the value written for
// missing cells too, as far as every valid value written stays inside; a range that held
// the source's fill, or a written fill already outside it, is copied as it is. Read back
// with the HDF4 library and with hdp. The data: fill (-999) in the southern row, 5 elsewhere.
TEST_F(ProjectedExport, CopiedValidRangeLeavesOutTheFillWritten) {
    struct Case {
        int16_t low, high, background, wantLow, wantHigh;
    };
    const Case cases[] = {
        {0, 10000, 0, 1, 10000},       // the fill below every value written
        {0, 10000, 10000, 0, 9999},    // above every value written
        {0, 10000, -7, 0, 10000},      // already outside
        {-1000, 10000, 0, -1000, 10000},  // the source's range held its own fill
        {0, 10000, 20, 0, 10000},      // among the values written: no range leaves it out
    };
    int n = 0;
    for (const Case &c : cases) {
        std::vector<HdfDataSet> sets = latlon_pair(kRows, kColumns, 10, 1.9f, 20, 2.9f);
        HdfDataSet filled = data_set("filled", DFNT_INT16, {kRows, kColumns});
        std::vector<int16_t> v;
        for (int r = 0; r < kRows; r++)
            for (int col = 0; col < kColumns; col++) v.push_back(int16_t(r ? 10 + r : -999));
        filled.values = bytes_of(v);
        filled.attributes = {number_attribute<int16_t>("_FillValue", DFNT_INT16, {-999}),
                             number_attribute<int16_t>("valid_range", DFNT_INT16, {c.low, c.high})};
        sets.push_back(filled);
        const std::string input = test_root() + "/range" + std::to_string(n) + ".hdf";
        const std::string file = "r" + std::to_string(n++) + ".hdf";
        write_sds_file(input, sets);
        dispatch("SET_INPUT_HDF_FILE " + input);
        dispatch("SELECT_SDS SDSName=\"filled\"");
        dispatch("SET_PIXEL_BACKGROUND Value=" + std::to_string(c.background));
        dispatch("EXPORT_MODIS_PROJECTED_SDS_TO_HDF FileName=" + file +
                 " Width=40 Height=30 OUTPUTSDSname=\"f\"");
        const std::string what = "range " + std::to_string(c.low) + ".." + std::to_string(c.high) +
                                 " background " + std::to_string(c.background);
        const int32 sd = SDstart(out(file).c_str(), DFACC_READ);
        ASSERT_NE(sd, FAIL) << what;
        const int32 sds = SDselect(sd, SDnametoindex(sd, "f"));
        int16_t fill = 0, range[2] = {0, 0};
        EXPECT_NE(SDgetfillvalue(sds, &fill), FAIL) << what;
        EXPECT_EQ(fill, c.background) << what;
        EXPECT_NE(SDgetrange(sds, &range[1], &range[0]), FAIL) << what;
        EXPECT_EQ(range[0], c.wantLow) << what;
        EXPECT_EQ(range[1], c.wantHigh) << what;
        // Cells beyond the granule hold the fill, the others the data.
        int fills = 0, data = 0;
        std::vector<int16_t> values(size_t(kW * kH));
        int32 start[2] = {0, 0}, edges[2] = {kH, kW};
        ASSERT_NE(SDreaddata(sds, start, nullptr, edges, values.data()), FAIL) << what;
        for (int16_t x : values) fills += x == c.background, data += x > 10 && x < 30;
        EXPECT_GT(fills, 100) << what;
        EXPECT_GT(data, 100) << what;
        SDendaccess(sds);
        SDend(sd);
        ChildOptions o;
        o.args = {"dumpsds", "-h", out(file)};
        const std::string dump = run_child("/usr/bin/hdp", o).out;
        const std::string shown = "Name = valid_range\n\t\t Type = 16-bit signed integer \n\t\t Count= 2\n\t\t Value = " +
                                  std::to_string(c.wantLow) + " " + std::to_string(c.wantHigh) + " \n";
        EXPECT_NE(dump.find(shown), std::string::npos) << what << dump;
    }
    dispatch("SET_PIXEL_BACKGROUND Value=0");
}

TEST_F(ProjectedExport, NoProjectionWritesNoMaps) {
    dispatch("SET_PROJECTION_TO_GEOMETRY ProjectionTo=NOPROJECTION");
    const std::string said = dispatch("EXPORT_PROJECTION FileName=none.bin");
    EXPECT_NE(said.find("export_projection (No projection!!)  \n"), std::string::npos) << said;
    EXPECT_FALSE(file_exists(out("none.bin")));
}

TEST_F(BatchChild, IndexMapExportWithoutNameEndsTheRun) {
    write_swath(test_root() + "/swath.hdf");
    ChildResult r = run_file("SET_INPUT_HDF_FILE " + test_root() +
                             "/swath.hdf\nEXPORT_PROJECTION Width=4\nSET_OUTPUT_DIRECTORY /\n");
    EXPECT_EQ(r.out, "export_projection(1) filename error !!\n");
    EXPECT_EQ(r.exitStatus, 255);
}

}  // namespace
