// The MODIS pixel report: the level-1B print order with the thermal-anomalies block, raw
// counts without calibration, fill values, bit strings, the cursor line, the cut-off of
// long texts, and the print lists.
#include <hdf/mfhdf.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "hdf/pixel_reads.h"
#include "modis/modis.h"
#include "modis/pixel_report.h"
#include "support/child.h"

using modis_test::GranuleTest;
using namespace gryvane_test;

namespace {

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Builds a set of bands, rows and columns in which each cell holds the same value, with one band
// per name in the comma-separated list. The attribute list is replaced here, so callers append
// their scales afterwards, one number per band.
HdfDataSet bands(const std::string &name, const std::string &names, int32_t type, int rows, int columns,
                 uint16_t value) {
    // One more than the commas, so "8,9" gives two bands and an empty list still gives one.
    int count = 1;
    for (char c : names) count += c == ',';
    HdfDataSet s = data_set(name, type, {count, rows, columns});
    std::vector<uint16_t> v(size_t(count) * rows * columns, value);
    // The raw bytes have to fit the width of the declared type. One-byte sets are narrowed here
    // and any other type is filled with two-byte words, so a four-byte type would get half of its
    // bytes.
    if (type == DFNT_UINT8) {
        std::vector<uint8_t> b(v.size(), uint8_t(value));
        s.values = bytes_of(b);
    } else {
        s.values = bytes_of(v);
    }
    s.attributes = {text_attribute("band_names", names)};
    return s;
}

// The two-dimensional counterpart of bands. A type other than DFNT_UINT8 is written as int16_t and
// so has to be two bytes wide.
HdfDataSet plane(const std::string &name, int32_t type, int rows, int columns, int16_t value) {
    HdfDataSet s = data_set(name, type, {rows, columns});
    if (type == DFNT_UINT8) s.values = bytes_of(std::vector<uint8_t>(size_t(rows) * columns, uint8_t(value)));
    else s.values = bytes_of(std::vector<int16_t>(size_t(rows) * columns, value));
    return s;
}

// Fixture for the report tests. write_one_km writes and opens a granule and builds its geometry,
// after which a test calls BUILD_GLOBAL_PIXEL before it asks for a report. The pixel table and the
// print status are globals that outlive a test, so both are cleared before the base class tidies
// up.
class PixelReport : public GranuleTest {
protected:
    void TearDown() override {
        CLEAR_GLOBAL_PIXEL();
        clear_PRINTSTATUS();
        GranuleTest::TearDown();
    }
    // A 1 km level-1B granule of 20 x 30 pixels on a lattice (latitude 40 + 0.1 row,
    // longitude 10 + 0.1 column) with the data sets a report lists, in a scrambled order.
    std::string write_one_km() {
        const std::string file = path("MOD021KM.A2004123.1030.005.2004124000000.hdf");
        const int R = 20, C = 30;
        HdfDataSet refsb = bands("EV_1KM_RefSB", "8,9,10,11,12,13lo,13hi,14lo,14hi,15,16,17,18,19,26", DFNT_UINT16, R, C, 2000);
        refsb.attributes.push_back(number_attribute("reflectance_scales", DFNT_FLOAT32, std::vector<float>(15, 0.0001f)));
        refsb.attributes.push_back(number_attribute("reflectance_offsets", DFNT_FLOAT32, std::vector<float>(15, 0.0f)));
        refsb.attributes.push_back(number_attribute("radiance_scales", DFNT_FLOAT32, std::vector<float>(15, 0.01f)));
        refsb.attributes.push_back(number_attribute("radiance_offsets", DFNT_FLOAT32, std::vector<float>(15, 100.0f)));
        HdfDataSet emissive = bands("EV_1KM_Emissive", "20,21,22,23,24,25,27,28,29,30,31,32,33,34,35,36", DFNT_UINT16, R, C, 65535);
        emissive.attributes.push_back(number_attribute("radiance_scales", DFNT_FLOAT32, std::vector<float>(16, 0.001f)));
        emissive.attributes.push_back(number_attribute("radiance_offsets", DFNT_FLOAT32, std::vector<float>(16, 1000.0f)));
        HdfDataSet b250 = bands("EV_250_Aggr1km_RefSB", "1,2", DFNT_UINT16, R, C, 3000);
        HdfDataSet b500 = bands("EV_500_Aggr1km_RefSB", "3,4,5,6,7", DFNT_UINT16, R, C, 4000);
        b500.attributes.push_back(number_attribute("reflectance_scales", DFNT_FLOAT32, std::vector<float>(5, 0.0002f)));
        b500.attributes.push_back(number_attribute("reflectance_offsets", DFNT_FLOAT32, std::vector<float>(5, 0.0f)));
        HdfDataSet zenith = plane("SensorZenith", DFNT_INT16, R, C, 1234);
        zenith.attributes = {number_attribute("scale_factor", DFNT_FLOAT32, std::vector<float>{0.01f}),
                             text_attribute("units", "degrees")};
        // The cells equal the set's own _FillValue, so the meters given here must not appear in
        // the report line.
        HdfDataSet height = plane("Height", DFNT_INT16, R, C, -999);
        height.attributes = {number_attribute("_FillValue", DFNT_INT16, std::vector<int16_t>{-999}),
                             text_attribute("units", "meters")};
        HdfDataSet flags = plane("gflags", DFNT_UINT8, R, C, 0x90);
        flags.attributes = {text_attribute("units", "bit field")};
        HdfDataSet uncert = bands("EV_1KM_RefSB_Uncert_Indexes", "8,9", DFNT_UINT8, R, C, 5);
        // The place in this list is the index of the set in the file, from 0 for uncert to 7 for
        // b250. PrintListsFollowTheFile relies on these numbers, and the latitude and longitude
        // sets follow so as not to shift them.
        std::vector<HdfDataSet> sets = {uncert, flags, emissive, zenith, b500, refsb, height, b250};
        for (HdfDataSet &s : latlon_pair(R, C, 40, 1.9f, 10, 2.9f)) sets.push_back(s);
        write_sds_file(file, sets, {text_attribute("CoreMetadata.0", ecs_metadata("2004-05-02", "10:30:00.000000", "Day"))});
        open_granule(file);
        build_1km_latlon_resolution(file.c_str(), 0, -1);
        return file;
    }
};

TEST_F(PixelReport, LevelOneKilometreOrderAndCalibration) {
    const std::string file = write_one_km();
    ASSERT_EQ(ATMCOR.productType, 0);
    ASSERT_EQ(BUILD_GLOBAL_PIXEL(file.c_str()), 1);
    // On the 0.1 degree lattice the position lies 5.2 rows and 3.1 columns from the corner, so the
    // nearest pixel is row 5, column 3. The first line prints the cursor's own position, not the
    // pixel's 40.5 and 10.3.
    const auto report = gryvane::modis_pixel_report(7, 9, 40.52, 10.31, file.c_str());
    ASSERT_TRUE(report);
    const std::string &t = *report;
    EXPECT_EQ(t.rfind("Latitude: 40.5200 Longitude 10.3100 (row 5 column 3)\n", 0), 0u) << t;
    // Data sets in the order of the print list, whatever their order in the file.
    const std::vector<std::string> order = {"\nEV_1KM_RefSB\n", "\nEV_1KM_Emissive\n", "\nEV_250_Aggr1km_RefSB\n",
                                            "\nEV_500_Aggr1km_RefSB\n", "Thermal anomalies algorithm", "Height",
                                            "SensorZenith", "gflags", "EV_1KM_RefSB_Uncert_Indexes"};
    // Each search starts at the last hit, so a name that stands too early in the report is not
    // found. The line ends around the first four names keep EV_1KM_RefSB from matching
    // EV_1KM_RefSB_Uncert_Indexes.
    size_t at = 0;
    for (const std::string &s : order) {
        const size_t next = t.find(s, at);
        ASSERT_NE(next, std::string::npos) << s << "\n" << t;
        at = next;
    }
    // Reflective band 8: count, radiance 0.01 (2000 - 100), reflectance 0.0001 x 2000.
    EXPECT_TRUE(has(t, "          Raw_data      Radiance  Reflectance_cos(teta)\n")) << t;
    EXPECT_TRUE(has(t, " 1:    8:    2000        19.000     0.200")) << t;
    // A raw 65535 prints its count and nothing else.
    EXPECT_TRUE(has(t, "    Degree K\n 1:   20:   65535\n 2:   21:   65535\n")) << t;
    EXPECT_TRUE(has(t, "\n============ Thermal anomalies algorithm =========\nInput data\n")) << t;
    // The same 9999 that compute_all_for_thermal leaves in its outputs while the angle grids are
    // not set.
    EXPECT_TRUE(has(t, "Water vapor content                         : 9999.000000\n")) << t;
    // Count 4000 times the scale 0.0002 of EV_500_Aggr1km_RefSB gives 0.8.
    EXPECT_TRUE(has(t, "Green Band 6 reflectance_cos(teta)          : 0.800000\n")) << t;
    // One-value lines: scaled with units; a fill value without calibration or units.
    EXPECT_TRUE(has(t, "SensorZenith:  1234   ax     12.340  degrees\n")) << t;
    EXPECT_TRUE(has(t, "         Height:  -999\n")) << t;
    // Quality values as bit strings, the set flags spelt out under them.
    EXPECT_TRUE(has(t, "gflags: 1001.0000\n                       invalid input data\n"
                       "                       DEM missing or of inferior quality\n")) << t;
    // In a level-1B file every multi-valued set is listed band by band.
    EXPECT_TRUE(has(t, "EV_1KM_RefSB_Uncert_Indexes\n          Raw_data\n 1:    8:       5\n 2:    9:       5\n")) << t;
}

TEST_F(PixelReport, NoSourcePixelGivesTheCursorLine) {
    const std::string file = write_one_km();
    BUILD_GLOBAL_PIXEL(file.c_str());
    // The position is far from the granule's 40 to 41.9 north and 10 to 12.9 east, so there is no
    // row and column to print and the window coordinates 17,23 take their place.
    const auto report = gryvane::modis_pixel_report(17, 23, -30.5, 100.25, file.c_str());
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, "Latitude: -30.5000 Longitude 100.2500 (cursor: 17,23)\n");
    // A file that cannot be read keeps the window's text.
    EXPECT_FALSE(gryvane::modis_pixel_report(1, 1, 40.5, 10.3, path("none.hdf").c_str()));
}

TEST_F(PixelReport, PrintListsFollowTheFile) {
    const std::string file = write_one_km();
    clear_PRINTSTATUS();
    // Fills STD_ONEKMPRINT in the fixed report order. An entry is the index of the data set in
    // this file, 8421 when the file lacks it, and -1 ends the list: the leading 5 is EV_1KM_RefSB,
    // which write_one_km puts sixth.
    set_PRINTARRAY(file.c_str());
    // File order: uncert 0, gflags 1, emissive 2, zenith 3, b500 4, refsb 5, height 6, b250 7.
    EXPECT_EQ(std::vector<int>(STD_ONEKMPRINT, STD_ONEKMPRINT + 18),
              (std::vector<int>{5, 2, 7, 4, 6, 3, 8421, 8421, 8421, 8421, 1, 0, 8421, 8421, 8421, 8421, 8421, -1}));
    EXPECT_EQ(PRINTSTATUS, 1);
}

TEST_F(PixelReport, GenericFilesListEveryDataSetAndAreCut) {
    // Data sets whose band names are long make the text pass 240,000 characters.
    const std::string file = path("many.hdf");
    // Three names of 8,000 characters make 24,000 per cube, so the twelve cubes need 288,000 and
    // the tenth carries the text past 240,000.
    const std::string longName(8000, 'x');
    std::vector<HdfDataSet> sets;
    for (int i = 0; i < 12; ++i) {
        HdfDataSet s = data_set("cube" + std::to_string(i), DFNT_INT16, {3, 6, 6});
        s.attributes = {text_attribute("band_names", longName + "," + longName + "," + longName)};
        sets.push_back(s);
    }
    HdfDataSet qa = data_set("Cloud_QA", DFNT_UINT8, {2, 6, 6});
    qa.values = bytes_of(std::vector<uint8_t>(72, 5));
    HdfDataSet scaled = data_set("scaled", DFNT_INT16, {2, 6, 6});
    scaled.values = bytes_of(std::vector<int16_t>(72, 10));
    // One scale and one offset per band. Band 1 gives 2 (10 - 3) = 14, and band 2 has a scale of
    // 1, so its count is printed alone although its offset is 3.
    scaled.attributes = {number_attribute("scale_factor", DFNT_FLOAT32, std::vector<float>{2.0f, 1.0f}),
                         number_attribute("add_offset", DFNT_FLOAT32, std::vector<float>{3.0f, 3.0f}),
                         text_attribute("long_name", "scaled one")};
    // In front of the cubes, so that both are printed as entries 1 and 2 before the text is cut.
    sets.insert(sets.begin(), {qa, scaled});
    for (HdfDataSet &s : latlon_pair(6, 6, 40, 0.5f, 10, 0.5f)) sets.push_back(s);
    write_sds_file(file, sets);
    open_granule(file);
    build_1km_latlon_resolution(file.c_str(), 0, -1);
    ASSERT_EQ(BUILD_GLOBAL_PIXEL(file.c_str()), 1);
    const auto report = gryvane::modis_pixel_report(0, 0, 40.1, 10.1, file.c_str());
    ASSERT_TRUE(report);
    const std::string &t = *report;
    // Quality sets as bit strings; a scale of exactly 1 adds no scaled value.
    EXPECT_TRUE(has(t, "  1)        Cloud_QA\n      1: 0000.0101      2: 0000.0101\n")) << t.substr(0, 400);
    EXPECT_TRUE(has(t, "  2)      scaled one\n      1:    10   a(x-b)     14.000      2:    10\n")) << t.substr(0, 400);
    const std::string cut = "\n *****  OUT OF SPACE *****\n";
    ASSERT_GT(t.size(), 240000u);
    EXPECT_EQ(t.substr(t.size() - cut.size()), cut);
    EXPECT_FALSE(has(t, "cube11"));
}

TEST(PixelReportText, BitStringsBandNamesAndPadding) {
    std::string bits;
    const struct {
        long value;
        int bytes;
        const char *text;
    } cases[] = {{5, 1, "0000.0101"}, {0x8001, 2, "1000.0000.0000.0001"}, {-1, 4, "1111.1111.1111.1111.1111.1111.1111.1111"}, {5, 3, ""}};
    // The same string goes to each call without a clear. The last case asks for 3 bytes, and its
    // empty result shows that the 32 digits of the case before it are replaced, not kept.
    for (const auto &c : cases) {
        convert_binary(c.value, bits, c.bytes);
        EXPECT_EQ(bits, c.text);
    }
    EXPECT_STREQ(get_bandname(0, "1,2,13lo"), "1");
    EXPECT_STREQ(get_bandname(2, "1,2,13lo"), "13lo");
    EXPECT_STREQ(get_bandname(3, "1,2,13lo"), "");
    std::string pad;
    // The three results agree with the second number less the larger of the first and third: 20 -
    // 15 gives 5 blanks, 20 - 18 gives 2, and 4 - 15 is negative and adds none.
    add_maxtitle(15, 20, 6, pad);
    EXPECT_EQ(pad, std::string(5, ' '));
    pad.clear();
    add_maxtitle(15, 20, 18, pad);
    EXPECT_EQ(pad, "  ");
    pad.clear();
    add_maxtitle(15, 4, 1, pad);
    EXPECT_EQ(pad, "");
}

}  // namespace

namespace {

// A sinusoidal tile of 240 x 240 cells (h18v05, 4.6 km) whose fields hold each cell's row
// and column. The index maps of the window index a coarser copy of it (120 x 120): the
// report names the cell that holds the cursor's position, found through PROJ, with that
// cell's values, as a batch dump of the printed position finds it.
TEST_F(PixelReport, GridReportNamesTheCellUnderTheCursor) {
    use_test_tmp_dir();
    const std::string file = path("tile.hdf");
    gryvane_test::ChildOptions o;
    // The tile runs from x 0, y 4447802.078667 at the upper left to x 1111950.519667, y
    // 3335851.559 at the lower right. Both sides are equally long, so one cell size, 4633.127
    // metres, serves rows and columns below.
    o.args = {file, "Tile", "SNSOID", "240", "240", "0", "4447802.078667", "1111950.519667", "3335851.559",
              "6371007.181", "row_v,col_v"};
    ASSERT_EQ(gryvane_test::run_child(GRYVANE_GRID_WRITER, o).exitStatus, 0);
    open_granule(file);
    ASSERT_EQ(build_1km_latlon_resolution(file.c_str(), 0, -1), 1);
    ASSERT_EQ(GEOMETRY.gridWidth, 240);
    ASSERT_EQ(BUILD_GLOBAL_PIXEL(file.c_str()), 1);
    // Each entry of the 10 x 10 index maps points at row 3, column 7, which is not among the
    // expected cells. A report that took its cell from the maps would therefore fail at all 20
    // positions.
    std::vector<uint16_t> rows(100, 3), columns(100, 7);
    IMAINDEX.active = 1;
    // The slot holds bare pointers into the two vectors, so the cache is emptied at the end,
    // before they go out of scope.
    IMAINDEX.full = IndexMapCacheSlot{120, 120, 10, 10, rows.data(), columns.data(), 0, 0};
    IMAINDEX.zoom = IMAINDEX.full;
    TOWOMOD.dataHeight = 240;
    const double cell = 1111950.519667 / 240;
    const int cells[][2] = {{0, 0}, {17, 201}, {120, 33}, {239, 239}, {88, 150}};
    std::string in;
    std::vector<std::pair<int, int>> want;
    // Four points per cell, away from its edges. The fractions 0.7 and 0.8 matter because rounding
    // to the nearest index instead of cutting down would give the next cell: column 201.7 belongs
    // to 201, not 202.
    for (const auto &c : cells)
        for (double fy : {0.3, 0.8})
            for (double fx : {0.2, 0.7}) {
                char line[96];
                // x grows with the column, but y falls as the row grows, since row 0 is at the
                // tile's northern edge.
                snprintf(line, sizeof line, "%.6f %.6f\n", (c[1] + fx) * cell, 4447802.078667 - (c[0] + fy) * cell);
                in += line;
                want.push_back({c[0], c[1]});
            }
    gryvane_test::ChildOptions p;
    p.args = {"-I", "-f", "%.10f", "+proj=sinu", "+R=6371007.181"};
    p.input = in;
    const gryvane_test::ChildResult r = gryvane_test::run_child("/usr/bin/proj", p);
    std::istringstream places(r.out);
    for (const auto &w : want) {
        double lon = 0, lat = 0;
        ASSERT_TRUE(places >> lon >> lat) << r.out << r.err;
        // The cursor coordinates stay at 5,5 for each position, so the cell can follow from the
        // latitude and longitude alone.
        const auto report = gryvane::modis_pixel_report(5, 5, lat, lon, file.c_str());
        ASSERT_TRUE(report);
        char head[96];
        snprintf(head, sizeof head, "(row %d column %d)\n", w.first, w.second);
        EXPECT_TRUE(has(*report, head)) << lat << "," << lon << "\n" << report->substr(0, 200);
        char values[64];
        snprintf(values, sizeof values, "row_v: %5d", w.first);
        EXPECT_TRUE(has(*report, values)) << *report;
        snprintf(values, sizeof values, "col_v: %5d", w.second);
        EXPECT_TRUE(has(*report, values)) << *report;
        int row = -1, column = -1;
        ASSERT_EQ(get_MODIS_indexNS(lat, lon, &row, &column), 1);
        EXPECT_EQ(std::make_pair(row, column), w);
    }
    IMAINDEX = IndexMapCache{};
}

}  // namespace
