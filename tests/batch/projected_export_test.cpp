// Projected data-set exports and the index-map file of command files: the maps against the
// fixture's own latitude/longitude lattice, the file's header and length, the projected
// plane against the maps, default names and the refusals.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"

#include "export/data_output.h"

#include <cmath>
#include <utility>
#include <dirent.h>
#include <sys/resource.h>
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

// Cells without data hold a value the data set cannot hold, in the HDF and the raw export
// alike: its own fill value, else a value beyond its valid range (the background when that
// lies beyond it already); the fill value and valid range declared are the data set's, so
// valid zeros stay data. Without either, the background, declared as nothing. Read back with
// the HDF4 library and the valid range with hdp. Data: the southern row fill (when there is
// a fill value), 0 and 1 in turn elsewhere.
TEST_F(ProjectedExport, MissingCellsHoldAValueTheDataSetCannotHold) {
    struct Case {
        int32_t type;
        bool hasFill, hasRange;
        double fill, low, high, background, written;
        bool declared;  // the output declares `written` as its fill value
    };
    const Case cases[] = {
        {DFNT_INT16, true, true, -999, 0, 10000, -7, -999, true},
        {DFNT_INT16, true, false, -999, 0, 0, 0, -999, true},
        {DFNT_UINT8, false, true, 0, 0, 1, 0, 2, true},        // a land/sea flag
        {DFNT_INT16, false, true, 0, 0, 32767, 0, -1, true},   // no room above the range
        {DFNT_INT16, false, true, 0, 0, 10000, -7, -7, true},  // the background lies beyond
        {DFNT_INT16, false, false, 0, 0, 0, 5, 5, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        const int size = DFKNTsize(c.type);
        std::vector<HdfDataSet> sets = latlon_pair(kRows, kColumns, 10, 1.9f, 20, 2.9f);
        HdfDataSet d = data_set("flag", c.type, {kRows, kColumns});
        std::vector<double> v;
        for (int r = 0; r < kRows; r++)
            for (int col = 0; col < kColumns; col++) v.push_back(r == 0 && c.hasFill ? c.fill : (r + col) % 2);
        std::vector<unsigned char> bytes(v.size() * size_t(size));
        for (size_t i = 0; i < v.size(); i++) gryvane::exportio::put_typed(c.type, v[i], bytes.data(), i);
        d.values.assign(bytes.begin(), bytes.end());
        auto attribute = [&](const char *name, std::vector<double> values) {
            HdfAttribute a{name, c.type, int32_t(values.size()), std::vector<unsigned char>(values.size() * size_t(size))};
            for (size_t i = 0; i < values.size(); i++)
                gryvane::exportio::put_typed(c.type, values[i], a.bytes.data(), i);
            return a;
        };
        if (c.hasFill) d.attributes.push_back(attribute("_FillValue", {c.fill}));
        if (c.hasRange) d.attributes.push_back(attribute("valid_range", {c.low, c.high}));
        sets.push_back(d);
        const std::string input = test_root() + "/flag" + std::to_string(n) + ".hdf";
        const std::string file = "f" + std::to_string(n++);
        write_sds_file(input, sets);
        dispatch("SET_INPUT_HDF_FILE " + input);
        dispatch("SELECT_SDS SDSName=\"flag\"");
        dispatch("SET_PIXEL_BACKGROUND Value=" + std::to_string(int(c.background)));
        dispatch("EXPORT_MODIS_PROJECTED_SDS_TO_HDF FileName=" + file + ".hdf Width=40 Height=30 OUTPUTSDSname=\"f\"");
        dispatch("EXPORT_MODIS_PROJECTED_SDS FileName=" + file + " Width=40 Height=30");
        const std::string what = "case " + std::to_string(n);

        const int32 sd = SDstart(out(file + ".hdf").c_str(), DFACC_READ);
        ASSERT_NE(sd, FAIL) << what;
        const int32 sds = SDselect(sd, SDnametoindex(sd, "f"));
        std::vector<unsigned char> values(size_t(kW * kH * size)), attr(16);
        int32 start[2] = {0, 0}, edges[2] = {kH, kW};
        ASSERT_NE(SDreaddata(sds, start, nullptr, edges, values.data()), FAIL) << what;
        const int32 fillAt = SDfindattr(sds, "_FillValue");
        EXPECT_EQ(fillAt != FAIL, c.declared) << what;
        if (fillAt != FAIL && c.declared) {
            ASSERT_NE(SDreadattr(sds, fillAt, attr.data()), FAIL) << what;
            double declared = 0;
            gryvane::exportio::typed_value(c.type, attr.data(), 0, &declared);
            EXPECT_EQ(declared, c.written) << what;
        }
        const int32 rangeAt = SDfindattr(sds, "valid_range");
        EXPECT_EQ(rangeAt != FAIL, c.hasRange) << what;
        if (rangeAt != FAIL) {
            ASSERT_NE(SDreadattr(sds, rangeAt, attr.data()), FAIL) << what;
            double low = 0, high = 0;
            gryvane::exportio::typed_value(c.type, attr.data(), 0, &low);
            gryvane::exportio::typed_value(c.type, attr.data(), 1, &high);
            EXPECT_EQ(low, c.low) << what;
            EXPECT_EQ(high, c.high) << what;
        }
        SDendaccess(sds);
        SDend(sd);
        // The raw planes hold the same values, big-endian.
        const std::string raw = read_file(out(file));
        ASSERT_EQ(raw.size(), values.size()) << what;
        for (const auto &[plane, bigEndian] : {std::pair{std::string(values.begin(), values.end()), false},
                                               std::pair{raw, true}}) {
            int written = 0, zeros = 0, ones = 0;
            for (size_t i = 0; i < size_t(kW * kH); i++) {
                unsigned char cell[8] = {0};
                for (int k = 0; k < size; k++)
                    cell[k] = uint8_t(plane[i * size_t(size) + size_t(bigEndian ? size - 1 - k : k)]);
                double x = 0;
                gryvane::exportio::typed_value(c.type, cell, 0, &x);
                written += x == c.written, zeros += x == 0, ones += x == 1;
            }
            EXPECT_GT(written, 100) << what << (bigEndian ? " raw" : " hdf");
            EXPECT_GT(zeros, 100) << what << (bigEndian ? " raw" : " hdf");
            EXPECT_GT(ones, 100) << what << (bigEndian ? " raw" : " hdf");
            // Nothing else: neither the background nor a narrowed fill.
            EXPECT_EQ(written + zeros + ones, kW * kH) << what << (bigEndian ? " raw" : " hdf");
        }
        if (c.type == DFNT_UINT8) {
            ChildOptions o;
            o.args = {"dumpsds", "-h", out(file + ".hdf")};
            const std::string dump = run_child("/usr/bin/hdp", o).out;
            EXPECT_NE(dump.find("Name = valid_range\n\t\t Type = 8-bit unsigned integer \n\t\t Count= 2\n\t\t Value = 0 1"),
                      std::string::npos) << dump;
            EXPECT_NE(dump.find("Name = _FillValue\n\t\t Type = 8-bit unsigned integer \n\t\t Count= 1\n\t\t Value = 2"),
                      std::string::npos) << dump;
        }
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
                             "/swath.hdf\nEXPORT_PROJECTION Width=4 Height=4\nSET_OUTPUT_DIRECTORY /\n");
    EXPECT_EQ(r.out, "export_projection(1) filename error !!\n");
    EXPECT_EQ(r.exitStatus, 255);
}

// Runs the working directory's run.cmd in a child held to 1 GB of address space; the
// child prints "status=S", "rss=KB" (the run's peak memory), then what the run wrote.
ForkResult run_bounded_to_one_gigabyte() {
    return run_forked(
        [] {
            limit_address_space(size_t(1) << 30);
            ChildOptions o;
            o.args = {"run.cmd"};
            o.unsetEnv = {"DISPLAY"};
            const ChildResult r = run_gryvane(o);
            struct rusage u = {};
            getrusage(RUSAGE_CHILDREN, &u);
            std::printf("status=%d\nrss=%ld\n%s%s", r.exitStatus, long(u.ru_maxrss), r.out.c_str(), r.err.c_str());
        },
        120);
}

}  // namespace

// The POLDER grid output of the real polar granule without a size: the rectangle of grid
// cells its positions reach (from the pole, which the granule passes over, down to the row
// of its southernmost position, and every column of that row, from the grid's own formula),
// made under a 1 GB bound of address space and within a peak memory that follows that size;
// under the same bound a size whose maps cannot fit is refused.
TEST_F(BatchChild, PolderOutputOfAPolarSwathIsItsGridInBoundedMemory) {
    const std::string real = GRYVANE_SOURCE_DIR "/tests/data/real/MOD04_L2.A2021213.0005.061.2021269031524.hdf";
    const std::string out = work_dir() + "/polder/";
    make_dirs(out);
    write_file(work_dir() + "/run.cmd", "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + real +
                                            "\nSELECT_SDS SDSName=\"Land_sea_Flag\"\nSET_PROJECTION_TO_GEOMETRY "
                                            "ProjectionTo=POLDER\nEXPORT_MODIS_PROJECTED_SDS FileName=flag "
                                            "SDSName=\"Land_sea_Flag\"\n");
    const ForkResult f = run_bounded_to_one_gigabyte();
    int status = -1;
    long rssKb = 0;
    ASSERT_EQ(std::sscanf(f.out.c_str(), "status=%d rss=%ld", &status, &rssKb), 2) << f.out;
    ASSERT_EQ(status, 0) << f.out;

    // The southernmost position and its grid row.
    std::vector<float> lat(203 * 135);
    const int32 sd = SDstart(real.c_str(), DFACC_READ);
    ASSERT_NE(sd, -1);
    const int32 sds = SDselect(sd, SDnametoindex(sd, "Latitude"));
    int32 start[2] = {0, 0}, edge[2] = {203, 135};
    ASSERT_EQ(SDreaddata(sds, start, nullptr, edge, lat.data()), 0);
    SDendaccess(sds);
    SDend(sd);
    float south = 90;
    for (float v : lat)
        if (std::fabs(v) <= 90) south = std::min(south, v);
    const long southRow = std::lround((90 - south) * 18 + 0.5) - 1;
    // The header is named after the output's size.
    int W = 0, H = 0;
    if (DIR *d = opendir(out.c_str())) {
        while (const dirent *e = readdir(d)) std::sscanf(e->d_name, "flag_%dX%d.met", &W, &H);
        closedir(d);
    }
    ASSERT_GT(W, 0) << f.out;
    // Rows from the pole down to the southernmost footprint, a pixel (1.6 rows) or two
    // beyond the southernmost centre; every column of the widest of them.
    EXPECT_GE(H - 1, southRow);
    EXPECT_LE(H - 1, southRow + 4);
    const long ni = std::lround(3240 * std::cos((90 - (H - 0.5) / 18) * M_PI / 180));
    EXPECT_GE(W, 2 * ni);
    EXPECT_LE(W, 2 * ni + 1);
    struct stat st = {};
    ASSERT_EQ(stat((out + "flag").c_str(), &st), 0) << f.out;
    EXPECT_EQ(st.st_size, long(W) * H * 2);
#if !defined(__SANITIZE_ADDRESS__)
    // Planes of some 900,000 cells: tens of megabytes, not gigabytes.
    EXPECT_LT(rssKb, 300L * 1024) << f.out;
#endif
    std::printf("POLDER output %d x %d: peak RSS %ld kB\n", W, H, rssKb);
#if !defined(__SANITIZE_ADDRESS__)
    // A size whose maps do not fit in the bound is refused: status 1, no plane, no header.
    write_file(work_dir() + "/run.cmd", "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + real +
                                            "\nSELECT_SDS SDSName=\"Land_sea_Flag\"\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=POLDER WidthTo=40000 "
                                            "HeightTo=20000 LatitudeMinTo=69 LatitudeMaxTo=90 LongitudeMinTo=-180 "
                                            "LongitudeMaxTo=180\nEXPORT_MODIS_PROJECTED_SDS FileName=large "
                                            "SDSName=\"Land_sea_Flag\"\n");
    const ForkResult large = run_bounded_to_one_gigabyte();
    EXPECT_EQ(large.out.rfind("status=1\n", 0), 0u) << large.out;
    EXPECT_NE(large.out.find("EXPORT_MODIS_PROJECTED_SDS: an output of 40000 x 20000 pixels needs about "),
              std::string::npos)
        << large.out;
    if (DIR *d = opendir(out.c_str())) {
        while (const dirent *e = readdir(d)) EXPECT_NE(std::string(e->d_name).rfind("large", 0), 0u) << e->d_name;
        closedir(d);
    }
#endif
}
