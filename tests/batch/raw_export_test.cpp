// Raw data-set exports from command files: the latitude/longitude box turned into a window
// of the swath, sampling, default names, the HDF variants and the 250 m geolocation
// expansion.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"
#include "support/tiff_pixels.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <tuple>

#include "export/export.h"

using namespace gryvane_test;

namespace {

constexpr int kGeoRows = 20, kGeoColumns = 30;  // lat = 10 + 0.1 row, lon = 20 + 0.1 column
constexpr int kRows = 40, kColumns = 60;        // "temperature" = 100 row + column
// "small" holds the same code on the geolocation's own grid.

int16_t temperature(int row, int column) { return int16_t(100 * row + column); }

void write_swath(const std::string &path) {
    std::vector<HdfDataSet> sets = latlon_pair(kGeoRows, kGeoColumns, 10, 1.9f, 20, 2.9f);
    HdfDataSet t = data_set("temperature", DFNT_INT16, {kRows, kColumns});
    std::vector<int16_t> v;
    for (int r = 0; r < kRows; r++)
        for (int c = 0; c < kColumns; c++) v.push_back(temperature(r, c));
    t.values = bytes_of(v);
    sets.push_back(t);
    HdfDataSet small = data_set("small", DFNT_INT16, {kGeoRows, kGeoColumns});
    v.clear();
    for (int r = 0; r < kGeoRows; r++)
        for (int c = 0; c < kGeoColumns; c++) v.push_back(temperature(r, c));
    small.values = bytes_of(v);
    sets.push_back(small);
    write_sds_file(path, sets);
}

// First and last geolocation rows and columns (0-based) of the fixture's lattice whose
// positions lie inside a box.
void inside_cells(double latMin, double latMax, double lonMin, double lonMax, int *r0, int *r1, int *c0, int *c1) {
    *r0 = *c0 = 1 << 30, *r1 = *c1 = -1;
    for (int r = 0; r < kGeoRows; r++)
        for (int c = 0; c < kGeoColumns; c++) {
            const double lat = 10 + 0.1 * r, lon = 20 + 0.1 * c;
            if (lat < latMin || lat > latMax || lon < lonMin || lon > lonMax) continue;
            *r0 = std::min(*r0, r), *r1 = std::max(*r1, r), *c0 = std::min(*c0, c), *c1 = std::max(*c1, c);
        }
}

std::vector<int16_t> big_endian_int16(const std::string &bytes) {
    std::vector<int16_t> v(bytes.size() / 2);
    for (size_t i = 0; i < v.size(); i++)
        v[i] = int16_t((uint8_t(bytes[2 * i]) << 8) | uint8_t(bytes[2 * i + 1]));
    return v;
}

std::vector<float> big_endian_float(const std::string &bytes) {
    std::vector<float> v(bytes.size() / 4);
    for (size_t i = 0; i < v.size(); i++) {
        uint32_t u = 0;
        for (int k = 0; k < 4; k++) u = (u << 8) | uint8_t(bytes[4 * i + size_t(k)]);
        std::memcpy(&v[i], &u, 4);
    }
    return v;
}

class RawExport : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        input_ = test_root() + "/swath.hdf";
        write_swath(input_);
        OUTPUTDIRECT = work_dir() + "/";
        dispatch("SET_INPUT_HDF_FILE " + input_);
        dispatch("SELECT_SDS SDSName=\"temperature\"");
        dispatch("VERBOSE");
    }
    void TearDown() override {
        OUTPUTDIRECT.clear();
        BatchTest::TearDown();
    }
    std::string out(const std::string &name) const { return work_dir() + "/" + name; }
    std::string input_;
};

// The window of the box as the echo gives it.
struct Window {
    int firstLine = 0, lastLine = 0, firstColumn = 0, lastColumn = 0;
    int width() const { return lastColumn - firstColumn + 1; }
    int height() const { return lastLine - firstLine + 1; }
};
Window echoed_window(const std::string &said) {
    Window w;
    const size_t at = said.find(" ( line: (start ");
    if (at != std::string::npos)
        std::sscanf(said.c_str() + at, " ( line: (start %d end %d) column: (start %d end %d)",
                    &w.firstLine, &w.lastLine, &w.firstColumn, &w.lastColumn);
    return w;
}

// The plane holds the source values of the window, row by row.
void expect_window_values(const std::string &path, const Window &w, int columns) {
    const std::vector<int16_t> v = big_endian_int16(read_file(path));
    ASSERT_EQ(v.size(), size_t(w.width() * w.height())) << path;
    for (int i = 0; i < w.height(); i++)
        for (int j = 0; j < w.width(); j++)
            ASSERT_EQ(v[size_t(i * w.width() + j)],
                      int16_t(100 * (w.firstLine - 1 + i) + (w.firstColumn - 1 + j)))
                << path << " " << i << "," << j << " of " << columns;
}

// The window holds every line and column with a pixel inside the box, and no more.
TEST_F(RawExport, BoxBecomesTheWindowOfItsGeolocationCells) {
    dispatch("SELECT_SDS SDSName=\"small\"");
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    inside_cells(10.51, 11.01, 21.01, 22.01, &r1, &r2, &c1, &c2);
    // The same box in both orders gives the same window, 1-based.
    for (const char *options :
         {"LatitudeMin=10.51 LatitudeMax=11.01 LongitudeMin=21.01 LongitudeMax=22.01",
          "LatitudeMin=11.01 LatitudeMax=10.51 LongitudeMin=22.01 LongitudeMax=21.01"}) {
        const std::string said = dispatch(std::string("EXPORT_MODIS_RAW_SDS ") + options);
        EXPECT_EQ(said.find("export_MODIS_raw_SDS     FileName=RAWSDS Index= -1 Scaling=\\\n"
                            "             LatitudeMin="),
                  0u)
            << said;
        const Window w = echoed_window(said);
        EXPECT_EQ(w.firstLine, r1 + 1) << said;
        EXPECT_EQ(w.lastLine, r2 + 1) << said;
        EXPECT_EQ(w.firstColumn, c1 + 1) << said;
        EXPECT_EQ(w.lastColumn, c2 + 1) << said;
        expect_window_values(out("RAWSDS"), w, kGeoColumns);
        EXPECT_TRUE(file_exists(out("RAWSDS_" + std::to_string(w.width()) + "X" +
                                    std::to_string(w.height()) + ".met")));
        EXPECT_EQ(EXPORT_SELECT.fullWidth, kGeoColumns);
        EXPECT_EQ(EXPORT_SELECT.fullHeight, kGeoRows);
        EXPECT_EQ(EXPORT_GEOLOCATION.flag, 0);
        EXPECT_EQ(EXPORT_GEOLOCATION.firstLine, w.firstLine);
        EXPECT_EQ(EXPORT_GEOLOCATION.lastColumn, w.lastColumn);
        EXPECT_EQ(EXPORT_GEOLOCATION.latMin, Get_Word("LatitudeMin="));
    }
}

// On the data set of twice the geolocation's size the window covers the same box in its
// own lines and columns, and stops at the data set's edge.
TEST_F(RawExport, BoxOnAFinerDataSetCoversTheSameGroundAndIsClipped) {
    Window w = echoed_window(dispatch(
        "EXPORT_MODIS_RAW_SDS FileName=fine LatitudeMin=10.51 LatitudeMax=11.01 "
        "LongitudeMin=21.01 LongitudeMax=22.01"));
    // Geolocation cells 5..10 and 10..20 are data lines about 10..21 and columns 20..41.
    EXPECT_NEAR(w.firstLine, 11, 2);
    EXPECT_NEAR(w.lastLine, 22, 2);
    EXPECT_NEAR(w.firstColumn, 21, 2);
    EXPECT_NEAR(w.lastColumn, 42, 2);
    expect_window_values(out("fine"), w, kColumns);

    const std::string said = dispatch("EXPORT_RAW_SDS FileName=edge LatitudeMin=11.51 "
                                      "LatitudeMax=13 LongitudeMin=22.51 LongitudeMax=23");
    EXPECT_EQ(said.find("export_raw_SDS     FileName=edge "), 0u) << said;
    w = echoed_window(said);
    EXPECT_EQ(w.lastLine, kRows) << said;
    EXPECT_EQ(w.lastColumn, kColumns) << said;
    // Its first pixels inside: geolocation line 17 (11.6) and column 27 (22.6).
    EXPECT_NEAR(w.firstLine, 34, 1);
    EXPECT_NEAR(w.firstColumn, 54, 1);
    expect_window_values(out("edge"), w, kColumns);
}

// A data set twenty times finer than its geolocation, and eight columns more (as a 500 m
// set over 10 km positions), beside one on the geolocation's own grid: the window of a box
// lies on the same ground whatever data set of the file was exported before it, in either
// order, as in a run that exports it first.
TEST_F(BatchTest, BoxWindowOfAFineDataSetDoesNotDependOnTheExportBefore) {
    constexpr int kFactor = 20, kFineRows = kGeoRows * kFactor, kFineColumns = kGeoColumns * kFactor + 8;
    const std::string input = test_root() + "/fine.hdf", fresh = test_root() + "/fresh.hdf";
    std::vector<HdfDataSet> sets = latlon_pair(kGeoRows, kGeoColumns, 10, 1.9f, 20, 2.9f);
    HdfDataSet fine = data_set("fine", DFNT_INT32, {kFineRows, kFineColumns});
    std::vector<int32_t> v;
    for (int r = 0; r < kFineRows; r++)
        for (int c = 0; c < kFineColumns; c++) v.push_back(1000 * r + c);
    fine.values = bytes_of(v);
    sets.push_back(fine);
    HdfDataSet coarse = data_set("coarse", DFNT_INT32, {kGeoRows, kGeoColumns});
    v.clear();
    for (int r = 0; r < kGeoRows; r++)
        for (int c = 0; c < kGeoColumns; c++) v.push_back(1000 * r + c);
    coarse.values = bytes_of(v);
    sets.push_back(coarse);
    write_sds_file(input, sets);
    std::filesystem::copy_file(input, fresh);
    OUTPUTDIRECT = work_dir() + "/";
    dispatch("VERBOSE");
    const std::string box = " LatitudeMin=11.21 LatitudeMax=11.69 LongitudeMin=22.21 LongitudeMax=22.69";
    // Each data set first after its file is opened.
    auto first = [&](const std::string &set, const std::string &name) {
        dispatch("SET_INPUT_HDF_FILE " + (set == "fine" ? fresh : input));
        dispatch("SELECT_SDS SDSName=\"" + set + "\"");
        return echoed_window(dispatch("EXPORT_MODIS_RAW_SDS FileName=" + name + box));
    };
    const Window alone = first("fine", "alone"), coarseAlone = first("coarse", "coarseAlone");
    dispatch("SELECT_SDS SDSName=\"fine\"");
    const Window after = echoed_window(dispatch("EXPORT_MODIS_RAW_SDS FileName=after" + box));
    dispatch("SELECT_SDS SDSName=\"coarse\"");
    const Window coarseAfter = echoed_window(dispatch("EXPORT_MODIS_RAW_SDS FileName=coarseAfter" + box));
    for (const auto &[w, a, name] : {std::make_tuple(after, alone, "after"),
                                     std::make_tuple(coarseAfter, coarseAlone, "coarseAfter")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(w.firstColumn, a.firstColumn);
        EXPECT_EQ(w.lastColumn, a.lastColumn);
        EXPECT_EQ(w.firstLine, a.firstLine);
        EXPECT_EQ(w.lastLine, a.lastLine);
    }
    EXPECT_TRUE(read_file(work_dir() + "/after") == read_file(work_dir() + "/alone"));
    EXPECT_TRUE(read_file(work_dir() + "/coarseAfter") == read_file(work_dir() + "/coarseAlone"));
    // Fine column j is centred on geolocation column (j + 0.5) / 20 - 0.5: each edge of the
    // window lies within one geolocation cell of the box's edge; the coarse window is the
    // geolocation cells of the box.
    for (const int factor : {kFactor, 1}) {
        auto column_of = [&](double lon) { return ((lon - 20) / 0.1 + 0.5) * factor - 0.5 + 1; };
        auto line_of = [&](double lat) { return ((lat - 10) / 0.1 + 0.5) * factor - 0.5 + 1; };
        for (const Window &w : factor == 1 ? std::vector<Window>{coarseAlone, coarseAfter}
                                           : std::vector<Window>{alone, after}) {
            SCOPED_TRACE(factor);
            EXPECT_NEAR(w.firstColumn, column_of(22.21), factor);
            EXPECT_NEAR(w.lastColumn, column_of(22.69), factor);
            EXPECT_NEAR(w.firstLine, line_of(11.21), factor);
            EXPECT_NEAR(w.lastLine, line_of(11.69), factor);
        }
    }
    OUTPUTDIRECT.clear();
}

// The box of a raw export is named in its own header only: a projected export after it
// describes the whole input.
TEST_F(RawExport, BoxIsNamedInTheHeaderOfItsOwnExportOnly) {
    dispatch("SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR");
    dispatch("EXPORT_MODIS_RAW_SDS FileName=cut LatitudeMin=10.5 LatitudeMax=11 LongitudeMin=21 "
             "LongitudeMax=22");
    dispatch("EXPORT_MODIS_PROJECTED_SDS FileName=proj Width=40 Height=30");
    std::string cut, proj;
    for (const auto &f : std::filesystem::directory_iterator(work_dir())) {
        const std::string name = f.path().filename().string();
        if (name.size() < 4 || name.substr(name.size() - 4) != ".met") continue;
        if (name.rfind("cut_", 0) == 0) cut = read_file(f.path().string());
        if (name.rfind("proj_", 0) == 0) proj = read_file(f.path().string());
    }
    EXPECT_NE(cut.find("(Selection) Latitude range"), std::string::npos) << cut;
    ASSERT_NE(proj.find("(Input SDS) Latitude range"), std::string::npos) << proj;
    EXPECT_EQ(proj.find("(Selection)"), std::string::npos) << proj;
}

TEST_F(RawExport, SamplingAndWholeDataSet) {
    // No options: the whole data set, and the plain command leaves the selection alone.
    EXPORT_SELECT.fullWidth = 77;
    std::string said = dispatch("EXPORT_RAW_SDS FileName=whole");
    EXPECT_EQ(said.rfind("export_raw_SDS     FileName=whole Index= -1 Scaling=\n", 0), 0u) << said;
    std::vector<int16_t> v = big_endian_int16(read_file(out("whole")));
    ASSERT_EQ(v.size(), size_t(kRows * kColumns));
    EXPECT_EQ(v[size_t(kColumns * 39 + 59)], temperature(39, 59));
    EXPECT_EQ(EXPORT_SELECT.fullWidth, 77);

    said = dispatch("EXPORT_MODIS_RAW_SDS FileName=half LineStart=1 LineStep=2 ColumnStart=1 "
                    "ColumnStep=2");
    EXPECT_NE(said.find("Scaling=\\\n             LineStart=1 LineStep=2  ColumnStart=1  ColumnStep=2\n"),
              std::string::npos)
        << said;
    v = big_endian_int16(read_file(out("half")));
    ASSERT_EQ(v.size(), size_t(kRows / 2 * kColumns / 2));
    for (int i = 0; i < kRows / 2; i++)
        for (int j = 0; j < kColumns / 2; j++)
            ASSERT_EQ(v[size_t(i * kColumns / 2 + j)], temperature(2 * i, 2 * j));
    EXPECT_EQ(EXPORT_GEOLOCATION.lastColumn, (kColumns - 1 + 1) / 2 + 1);
    EXPECT_EQ(EXPORT_GEOLOCATION.lastLine, (kRows - 1 + 1) / 2 + 1);
    EXPECT_EQ(EXPORT_SELECT.columnStep, 2);
    EXPECT_EQ(EXPORT_SELECT.fullWidth, kColumns);
    // The steps do not carry over to the next line.
    dispatch("EXPORT_RAW_SDS FileName=again");
    EXPECT_EQ(read_file(out("again")).size(), size_t(kRows * kColumns * 2));
}

TEST_F(RawExport, DefaultNamesStayForLaterLines) {
    const std::string said = dispatch("EXPORT_RAW_SDS_TO_HDF");
    EXPECT_EQ(said, "export_raw_SDS_to_HDF     FileName=RAWSDS.hdf OUTPUTSDSname=\"\" Index= -1 "
                    "SplitSDS=NO Scaling=\n");
    const HdfArray a = read_sds(out("RAWSDS.hdf"), "temperature");
    ASSERT_EQ(a.dims, (std::vector<int32_t>{kRows, kColumns}));
    EXPECT_EQ(STRINGS.FileName.value_or(""), "RAWSDS.hdf");
    // The HDF name is not taken over by the raw command, which has its own default only
    // when no name is left.
    STRINGS.FileName.reset();
    dispatch("EXPORT_MODIS_RAW_SDS");
    EXPECT_EQ(read_file(out("RAWSDS")).size(), size_t(kRows * kColumns * 2));
    // OUTPUTSDSname= names the data set of that line only.
    dispatch("EXPORT_MODIS_RAW_SDS_TO_HDF FileName=named.hdf OUTPUTSDSname=\"t box\" "
             "LineStart=1 LineStep=4 ColumnStart=1 ColumnStep=4");
    EXPECT_EQ(read_sds(out("named.hdf"), "t box").dims, (std::vector<int32_t>{10, 15}));
    const std::string second = dispatch("EXPORT_RAW_SDS_TO_HDF FileName=plain.hdf");
    EXPECT_NE(second.find("OUTPUTSDSname=\"\""), std::string::npos) << second;
    EXPECT_EQ(read_sds(out("plain.hdf"), "temperature").dims.size(), 2u);
}

// Stored values are written as stored: fill stays the source's fill, and the copied fill
// value and valid range stay as they were, whatever the background. Calibrated exports
// write 32-bit floats with fill as the background value: the copied fill value names it,
// and the range, carried over by the calibration, leaves it out while holding every other
// value written. Whole and sub-area exports, a background inside and outside the range.
// The data: fill in the southern row, 100 to 1929 elsewhere, scale 0.01, valid range 0 to
// 5000.
TEST_F(RawExport, HdfExportFillAndValidRangeSayWhatWasWritten) {
    HdfDataSet sc = data_set("scaled", DFNT_INT16, {kGeoRows, kGeoColumns});
    std::vector<int16_t> v;
    for (int r = 0; r < kGeoRows; r++)
        for (int c = 0; c < kGeoColumns; c++) v.push_back(int16_t(r == 0 ? -999 : 100 * r + c));
    sc.values = bytes_of(v);
    sc.attributes = {number_attribute<double>("scale_factor", DFNT_FLOAT64, {0.01}),
                     number_attribute<double>("add_offset", DFNT_FLOAT64, {0.0}),
                     number_attribute<int16_t>("_FillValue", DFNT_INT16, {-999}),
                     number_attribute<int16_t>("valid_range", DFNT_INT16, {0, 5000})};
    const std::string input = test_root() + "/scaled.hdf";
    write_sds_file(input, {sc});
    dispatch("SET_INPUT_HDF_FILE " + input);
    dispatch("SELECT_SDS SDSName=\"scaled\"");
    struct Case {
        const char *options;
        int background;
        int32 type;
        double fill;       // the fill value expected
        double low, high;  // the range expected
        int firstLine;     // of the source, 0-based
    };
    const double aboveZero = std::nextafter(0.0f, 1.0f);
    const Case cases[] = {
        {"", 0, DFNT_INT16, -999, 0, 5000, 0},
        {"LineStart=1 LineStep=1 ColumnStart=3 ColumnStep=2", 0, DFNT_INT16, -999, 0, 5000, 0},
        {"", -1, DFNT_INT16, -999, 0, 5000, 0},
        {"Scaling=Y=AX", 0, DFNT_FLOAT32, 0, aboveZero, 50, 0},
        {"Scaling=Y=AX", -1, DFNT_FLOAT32, -1, 0, 50, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string file = "fill" + std::to_string(n++) + ".hdf";
        const std::string what = std::string(c.options) + " background " + std::to_string(c.background);
        dispatch("SET_PIXEL_BACKGROUND Value=" + std::to_string(c.background));
        dispatch("EXPORT_RAW_SDS_TO_HDF FileName=" + file + " " + c.options);
        const int32 sd = SDstart(out(file).c_str(), DFACC_READ);
        ASSERT_NE(sd, FAIL) << what;
        const int32 sds = SDselect(sd, SDnametoindex(sd, "scaled"));
        char name[H4_MAX_NC_NAME + 1];
        int32 rank = 0, type = 0, attrs = 0, dims[H4_MAX_VAR_DIMS];
        ASSERT_NE(SDgetinfo(sds, name, &rank, dims, &type, &attrs), FAIL) << what;
        ASSERT_EQ(type, c.type) << what;
        const size_t count = size_t(dims[0]) * size_t(dims[1]);
        std::vector<unsigned char> bytes(count * 4 + 8), fill(8), range(16);
        int32 start[2] = {0, 0};
        ASSERT_NE(SDreaddata(sds, start, nullptr, dims, bytes.data()), FAIL) << what;
        ASSERT_NE(SDgetfillvalue(sds, fill.data()), FAIL) << what;
        ASSERT_NE(SDgetrange(sds, range.data() + (type == DFNT_INT16 ? 2 : 4), range.data()), FAIL)
            << what;
        auto value = [&](const unsigned char *p, size_t i) {
            if (type == DFNT_INT16) {
                int16_t x;
                std::memcpy(&x, p + 2 * i, 2);
                return double(x);
            }
            float x;
            std::memcpy(&x, p + 4 * i, 4);
            return double(x);
        };
        const double f = value(fill.data(), 0), low = value(range.data(), 0), high = value(range.data(), 1);
        EXPECT_EQ(f, c.fill) << what;
        EXPECT_EQ(low, c.low) << what;
        EXPECT_EQ(high, c.high) << what;
        int fills = 0;
        for (size_t i = 0; i < count; i++) {
            const double x = value(bytes.data(), i);
            if (i < size_t(dims[1])) {
                EXPECT_EQ(x, f) << what << " " << i;
                fills++;
            } else {
                EXPECT_TRUE(x >= low && x <= high) << what << " " << x;
            }
        }
        EXPECT_GT(fills, 0) << what;
        SDendaccess(sds);
        SDend(sd);
    }
    dispatch("SET_PIXEL_BACKGROUND Value=0");
}

// A zero step, a first line or column below 1 or beyond the data set: each wrote the whole
// data set, or nothing while the run went on. The line is refused, naming it, and nothing is
// written.
TEST_F(BatchChild, RawExportSamplingOutsideTheDataSetIsRefused) {
    const std::string input = test_root() + "/swath.hdf";
    write_swath(input);
    const struct {
        const char *sampling, *said;
    } cases[] = {
        {"ColumnStart=1 ColumnStep=0 LineStart=1 LineStep=1", "ColumnStep=0 is below 1!!"},
        {"LineStep=0", "LineStep=0 is below 1!!"},
        {"LineStart=-5", "LineStart=-5 is below 1!!"},
        {"LineStart=999999 LineStep=1", "LineStart=999999 is beyond the 40 lines of the data set!!"},
        {"ColumnStart=61 ColumnStep=2", "ColumnStart=61 is beyond the 60 columns of the data set!!"},
    };
    for (const char *command : {"EXPORT_MODIS_RAW_SDS FileName=zero", "EXPORT_RAW_SDS_TO_HDF FileName=zero.hdf"}) {
        for (const auto &c : cases) {
            ChildResult r = run_file("SET_OUTPUT_DIRECTORY " + work_dir() + "\nSET_INPUT_HDF_FILE " +
                                     input + "\nSELECT_SDS SDSName=\"temperature\"\n" + command + " " +
                                     c.sampling + "\nEXPORT_RAW_SDS FileName=next\n");
            const std::string keyword = std::string(command).substr(0, std::string(command).find(' '));
            EXPECT_EQ(r.exitStatus, 1) << command << " " << c.sampling << r.out;
            EXPECT_NE(r.out.find("Line 4: " + keyword + ": " + c.said), std::string::npos) << r.out;
            EXPECT_FALSE(file_exists(work_dir() + "/next")) << c.sampling;
            EXPECT_FALSE(file_exists(work_dir() + "/zero")) << c.sampling;
            EXPECT_FALSE(file_exists(work_dir() + "/zero_60X40.met")) << c.sampling;
            EXPECT_FALSE(file_exists(work_dir() + "/zero.hdf")) << r.out;
        }
    }
    // The last line and column of the data set still start a sampling.
    ChildResult r = run_file("SET_OUTPUT_DIRECTORY " + work_dir() + "\nSET_INPUT_HDF_FILE " + input +
                             "\nSELECT_SDS SDSName=\"temperature\"\nEXPORT_RAW_SDS FileName=last "
                             "LineStart=40 LineStep=1 ColumnStart=60 ColumnStep=1\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
}

// A box beside the data writes nothing, says which box and where the data lie, and the run
// ends with status 1; a box across the data's edge exports the cells inside it. On a swath
// and on a sinusoidal tile (cells of 2 km from 0 m east, 3400 km north).
TEST_F(BatchChild, BoxBesideTheDataWritesNothingAndABoxAcrossItsEdgeItsPartInside) {
    const std::string swath = test_root() + "/swath.hdf", tile = test_root() + "/tile.hdf";
    write_swath(swath);
    constexpr int kCells = 60;
    constexpr double kR = 6371007.181, kCell = 2000, kNorth = 3400000;
    ChildOptions w;
    w.args = {tile, "Sin", "SNSOID", std::to_string(kCells), std::to_string(kCells), "0",
              std::to_string(kNorth), std::to_string(kCells * kCell), std::to_string(kNorth - kCells * kCell),
              "6371007.181", "row_s,col_s"};
    ASSERT_EQ(run_child(GRYVANE_GRID_WRITER, w).exitStatus, 0);
    // The tile's cells whose centres lie in a box, by the sinusoidal inverse itself.
    auto tile_window = [&](double latMin, double latMax, double lonMin, double lonMax) {
        Window win{1 << 30, -1, 1 << 30, -1};
        for (int r = 0; r < kCells; r++)
            for (int c = 0; c < kCells; c++) {
                const double lat = (kNorth - (r + 0.5) * kCell) / kR;
                const double lon = (c + 0.5) * kCell / (kR * std::cos(lat)) * 180 / M_PI;
                if (lat * 180 / M_PI < latMin || lat * 180 / M_PI > latMax || lon < lonMin || lon > lonMax) continue;
                win.firstLine = std::min(win.firstLine, r + 1), win.lastLine = std::max(win.lastLine, r + 1);
                win.firstColumn = std::min(win.firstColumn, c + 1), win.lastColumn = std::max(win.lastColumn, c + 1);
            }
        return win;
    };
    const std::string out = work_dir() + "/";
    const ChildResult r = run_file(
        "VERBOSE\nSET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + swath +
        "\nSELECT_SDS SDSName=\"small\"\n"
        "EXPORT_MODIS_RAW_SDS FileName=swathout LatitudeMin=30 LatitudeMax=31 LongitudeMin=40 LongitudeMax=41\n"
        "EXPORT_MODIS_RAW_SDS FileName=swathpart LatitudeMin=11.57 LatitudeMax=13 LongitudeMin=22.47 "
        "LongitudeMax=25\nSET_INPUT_HDF_FILE " + tile + "\nSELECT_SDS SDSName=\"col_s\"\n"
        "EXPORT_MODIS_RAW_SDS FileName=tileout LatitudeMin=40 LatitudeMax=41 LongitudeMin=10 LongitudeMax=11\n"
        "EXPORT_MODIS_RAW_SDS FileName=tilecols LatitudeMin=30.2 LatitudeMax=31 LongitudeMin=0.6 LongitudeMax=2\n"
        "SELECT_SDS SDSName=\"row_s\"\n"
        "EXPORT_MODIS_RAW_SDS FileName=tilerows LatitudeMin=30.2 LatitudeMax=31 LongitudeMin=0.6 LongitudeMax=2\n");
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    for (const char *box : {"The box latitude 30 to 31, longitude 40 to 41 holds no data of " ,
                            "The box latitude 40 to 41, longitude 10 to 11 holds no data of "})
        EXPECT_NE(r.out.find(box), std::string::npos) << box << r.out;
    // The data's box, its cells' outer edges included.
    EXPECT_NE(r.out.find("its data lie within latitude 9.9"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("longitude 0 to 1.25"), std::string::npos) << r.out;
    for (const char *name : {"swathout", "tileout"}) {
        EXPECT_FALSE(file_exists(out + name)) << name;
        for (const auto &f : std::filesystem::directory_iterator(work_dir()))
            EXPECT_NE(f.path().filename().string().rfind(name, 0), 0u) << f.path();
    }

    // The swath's cells inside: latitude 11.6 .. 11.9 (rows 16 .. 19), longitude 22.5 .. 22.9
    // (columns 25 .. 29).
    expect_window_values(out + "swathpart", Window{17, 20, 26, 30}, kGeoColumns);
    // The cells whose centres lie inside, and the cell of the box's corner on the tile.
    Window t = tile_window(30.2, 31, 0.6, 2);
    const double cornerLat = 30.2 * M_PI / 180;
    const int cornerRow = int((kNorth - kR * cornerLat) / kCell) + 1;
    const int cornerColumn = int(kR * 0.6 * M_PI / 180 * std::cos(cornerLat) / kCell) + 1;
    t.firstLine = std::min(t.firstLine, cornerRow), t.lastLine = std::max(t.lastLine, cornerRow);
    t.firstColumn = std::min(t.firstColumn, cornerColumn), t.lastColumn = std::max(t.lastColumn, cornerColumn);
    ASSERT_GT(t.lastLine, 0);
    ASSERT_LT(t.lastLine - t.firstLine, kCells / 2);
    for (const char *name : {"tilecols", "tilerows"}) {
        const std::vector<int16_t> v = big_endian_int16(read_file(out + name));
        ASSERT_EQ(v.size(), size_t(t.width() * t.height())) << name << r.out;
        const bool rows = name[4] == 'r';
        for (int i = 0; i < t.height(); i++)
            for (int j = 0; j < t.width(); j++)
                ASSERT_EQ(v[size_t(i * t.width() + j)], rows ? t.firstLine - 1 + i : t.firstColumn - 1 + j)
                    << name << " " << i << "," << j;
    }
}

// A box beside the data is refused alike by every command that reprojects or pictures the
// data set, on the linear grid and on a map: the box and the data's extent said, no product
// file, status 1. A mosaic passes a granule beside its box by and fails only when no granule
// of the command lies in it.
TEST_F(BatchChild, EveryCommandRefusesABoxBesideTheData) {
    const std::string in = test_root() + "/in/", swath = in + "MOD04_L2.A2000001.0100.hdf";
    make_dirs(in);
    write_swath(swath);
    const std::string beside = "LatitudeMin=30 LatitudeMax=31 LongitudeMin=40 LongitudeMax=41";
    const std::string besideTo = "LatitudeMinTo=30 LatitudeMaxTo=31 LongitudeMinTo=40 LongitudeMaxTo=41";
    struct Case {
        const char *name, *command;
        const std::string box;
    };
    const Case cases[] = {
        {"values.tif", "EXPORT_MODIS_GEOTIFF_SDS", beside},
        {"picture.tif", "CREATE_MODIS_SDS_GEOTIFF_IMAGE", beside},
        {"picture.jpg", "CREATE_MODIS_SDS_JPEG_IMAGE", beside},
        {"projected", "EXPORT_MODIS_PROJECTED_SDS", beside},
        {"projected.hdf", "EXPORT_MODIS_PROJECTED_SDS_TO_HDF", beside},
        {"mosaic", "CREATE_MODIS_SDS_MOSAIC ClearFile=YES CreateGEOTIFF=YES", besideTo},
        {"mosaic.hdf", "CREATE_MODIS_SDS_HDF_MOSAIC ClearFile=YES CreateGEOTIFF=YES", besideTo},
    };
    for (const char *projection : {"LINEAR", "LAMBERT"})
        for (const Case &c : cases) {
            const std::string what = std::string(projection) + " " + c.command;
            const std::string out = work_dir() + "/" + projection + "_" + c.name + "/";
            make_dirs(out);
            const ChildResult r = run_file(
                "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + swath +
                "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=" + projection +
                "\nSELECT_SDS SDSName=\"small\"\n" + c.command + " FileName=" + c.name +
                " SDSName=\"small\" " + c.box + "\n");
            EXPECT_EQ(r.exitStatus, 1) << what << r.out << r.err;
            const std::string said = "The box latitude 30 to 31, longitude 40 to 41 holds no data of " +
                                     swath + " (its data lie within latitude 9.9";
            EXPECT_NE(r.out.find(said), std::string::npos) << what << r.out;
            EXPECT_NE(r.out.find("): nothing written!!"), std::string::npos) << what << r.out;
            for (const auto &f : std::filesystem::directory_iterator(out))
                ADD_FAILURE() << what << " wrote " << f.path();
        }

    // Two granules, one of them beside the box: the other is added, the run succeeds.
    std::vector<HdfDataSet> far = latlon_pair(kGeoRows, kGeoColumns, 50, 1.9f, 60, 2.9f);
    far.push_back(data_set("small", DFNT_INT16, {kGeoRows, kGeoColumns}));
    far.back().values = bytes_of(std::vector<int16_t>(kGeoRows * kGeoColumns, 7));
    write_sds_file(in + "MOD04_L2.A2000001.0200.hdf", far);
    const std::string out = work_dir() + "/pair/";
    make_dirs(out);
    const std::string head = "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + in +
                             "MOD04_L2.A2000001.*.hdf\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR\n"
                             "SELECT_SDS SDSName=\"small\"\n";
    ChildResult r = run_file(head + "CREATE_MODIS_SDS_MOSAIC FileName=pair ClearFile=YES WidthTo=40 HeightTo=40 "
                             "SDSName=\"small\" LatitudeMinTo=10 LatitudeMaxTo=12 LongitudeMinTo=20 LongitudeMaxTo=23\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("holds no data"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(out + "pair").size(), 40u * 40u * 2u);
    // Both beside the box: said once, with both granules' extent.
    r = run_file(head + "CREATE_MODIS_SDS_MOSAIC FileName=none ClearFile=YES WidthTo=40 HeightTo=40 "
                 "SDSName=\"small\" " + besideTo + "\n");
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("holds no data of 2 granules (their data lie within latitude 9.9"), std::string::npos)
        << r.out;
    EXPECT_FALSE(file_exists(out + "none"));
}

// A 250 m granule placed by its geolocation companion: its first fill renews the working
// files, and the box of a later line is still judged by the granule's positions. A box
// beside it is refused as on a fresh run (the later line found the positions unknown: on
// UTM it wrote an empty product with status 0, on LINEAR it said the projection could not
// be set up).
TEST_F(BatchChild, ABoxBesideAGranuleIsRefusedAfterAProductOfIt) {
    const std::string in = test_root() + "/in";
    make_dirs(in);
    LatticeGranuleOptions o;
    o.withQuarterKm = true;
    const LatticeGranule g = write_lattice_granule(in, o);
    const std::string inside = "LatitudeMin=42 LatitudeMax=42.5 LongitudeMin=3.5 LongitudeMax=4";
    const std::string insideTo = "LatitudeMinTo=42 LatitudeMaxTo=42.5 LongitudeMinTo=3.5 LongitudeMaxTo=4";
    const char *befores[] = {"", "EXPORT_MODIS_PROJECTED_SDS FileName=first Index=1,h,w ",
                             "CREATE_MODIS_SDS_MOSAIC FileName=first ClearFile=YES SDSName=\"EV_250_RefSB\" Index=1,h,w "};
    for (const char *projection : {"LINEAR", "UTM"})
        for (const char *before : befores) {
            const std::string what = std::string(projection) + " after \"" + before + "\"";
            const std::string out = work_dir() + "/out/", firstOut = work_dir() + "/first/";
            std::filesystem::remove_all(out), std::filesystem::remove_all(firstOut);
            make_dirs(out), make_dirs(firstOut);
            std::string cmd = "SET_INPUT_HDF_FILE " + g.quarterKm + "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=" +
                              projection + "\nSELECT_SDS SDSName=\"EV_250_RefSB\"\n";
            if (*before)
                cmd += "SET_OUTPUT_DIRECTORY " + firstOut + "\n" + before +
                       (before[0] == 'C' ? insideTo : inside) + "\n";
            cmd += "SET_OUTPUT_DIRECTORY " + out + "\nSELECT_SDS SDSName=\"EV_250_RefSB\"\n"
                   "EXPORT_MODIS_PROJECTED_SDS FileName=beside Index=1,h,w LatitudeMin=30 LatitudeMax=31 "
                   "LongitudeMin=40 LongitudeMax=41\n";
            const ChildResult r = run_file(cmd);
            EXPECT_EQ(r.exitStatus, 1) << what << r.out << r.err;
            EXPECT_NE(r.out.find("The box latitude 30 to 31, longitude 40 to 41 holds no data of " + g.quarterKm),
                      std::string::npos)
                << what << r.out;
            if (*before) {
                EXPECT_FALSE(std::filesystem::is_empty(firstOut)) << what << r.out;
            }
            for (const auto &f : std::filesystem::directory_iterator(out))
                ADD_FAILURE() << what << " wrote " << f.path();
        }
}

// A box smaller than a 1 km pixel, between four of its centres, lies in their footprints:
// its cells are written, at 1 km and at 250 m, in an export and in a mosaic. At 250 m,
// whose box was judged on the 1 km centres four of its pixels apart, it was refused as
// holding no data, with status 1.
TEST_F(BatchChild, ABoxBetweenPixelCentresIsWritten) {
    const std::string in = test_root() + "/in";
    make_dirs(in);
    LatticeGranuleOptions o;
    o.withQuarterKm = true;
    const LatticeGranule g = write_lattice_granule(in, o);
    // Centres at 42.99 - 0.01 r, 3 + 0.01 c: the box lies between rows 50, 51 and columns 100, 101.
    const std::string box = "LatitudeMin=42.483 LatitudeMax=42.487 LongitudeMin=4.003 LongitudeMax=4.007";
    const std::string boxTo =
        "LatitudeMinTo=42.483 LatitudeMaxTo=42.487 LongitudeMinTo=4.003 LongitudeMaxTo=4.007 WidthTo=8 HeightTo=8";
    struct Case {
        const std::string *file;
        const char *set;
    };
    for (const Case &c : {Case{&g.oneKm, "EV_250_Aggr1km_RefSB"}, Case{&g.quarterKm, "EV_250_RefSB"}})
        for (const char *projection : {"LINEAR", "UTM"})
            for (const bool mosaic : {false, true}) {
                const std::string what = std::string(c.set) + " on " + projection + (mosaic ? " mosaic" : " export");
                const std::string out = work_dir() + "/between/";
                std::filesystem::remove_all(out);
                make_dirs(out);
                std::string cmd = "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + *c.file +
                                  "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=" + projection + "\nSELECT_SDS SDSName=\"" +
                                  c.set + "\"\n";
                cmd += mosaic ? "CREATE_MODIS_SDS_MOSAIC FileName=m ClearFile=YES SDSName=\"" + std::string(c.set) +
                                    "\" Index=1,h,w " + boxTo + "\n"
                              : "EXPORT_MODIS_PROJECTED_SDS FileName=e Index=1,h,w " + box + "\n";
                const ChildResult r = run_file(cmd);
                EXPECT_EQ(r.exitStatus, 0) << what << r.out << r.err;
                EXPECT_EQ(r.out.find("holds no data"), std::string::npos) << what << r.out;
                EXPECT_FALSE(std::filesystem::is_empty(out)) << what << r.out;
            }
}

// On a map the image is the rectangle round the box, whose cells beyond the box are filled
// where the data continue: a granule beside the box that the rectangle shows (here just
// poleward of a box on a polar azimuthal map, under the chord of the box's inner edge) is
// placed there before a later granule, and not left out as beside the box (its cells stayed
// empty).
TEST_F(BatchChild, AMosaicOnAMapPlacesAGranuleItsRectangleShowsBesideTheBox) {
    const std::string in = test_root() + "/in/", out = work_dir() + "/rect/";
    make_dirs(in), make_dirs(out);
    struct Granule {
        const char *time;
        float lat0, dlat, lon0, dlon;
        int16_t value;
    };
    for (const Granule &g : {Granule{"0100", 62.3f, 1, 19, 2, 7}, Granule{"0200", 60.2f, 1.6f, 5, 30, 9}}) {
        std::vector<HdfDataSet> sets = latlon_pair(kGeoRows, kGeoColumns, g.lat0, g.dlat, g.lon0, g.dlon);
        sets.push_back(data_set("small", DFNT_INT16, {kGeoRows, kGeoColumns}));
        sets.back().values = bytes_of(std::vector<int16_t>(kGeoRows * kGeoColumns, g.value));
        write_sds_file(in + "MOD04_L2.A2000001." + g.time + ".hdf", sets);
    }
    const ChildResult r = run_file(
        "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + in +
        "MOD04_L2.A2000001.*.hdf\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=AZIMUTHAL CenterLatitudeTo=90 "
        "CenterLongitudeTo=20\nSELECT_SDS SDSName=\"small\"\nCREATE_MODIS_SDS_MOSAIC FileName=rect ClearFile=YES "
        "WidthTo=200 HeightTo=40 SDSName=\"small\" LatitudeMinTo=60 LatitudeMaxTo=62 LongitudeMinTo=0 "
        "LongitudeMaxTo=40\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string plane = read_file(out + "rect");
    ASSERT_EQ(plane.size(), 200u * 40u * 2u) << r.out;
    std::map<int16_t, int> cells;
    for (size_t k = 0; k + 1 < plane.size(); k += 2) cells[int16_t(uint8_t(plane[k]) | uint8_t(plane[k + 1]) << 8)]++;
    EXPECT_GT(cells[9], 1000) << r.out;
    EXPECT_GT(cells[7], 20) << r.out;
}

// The fixture's swath with "patchy": fill (-999) on rows 0 to 9 but for the value 1234 at
// row 4, column 15, and 6000 (beyond the valid range 0 to 5000) on columns 20 to 29 of those
// rows; rows 10 to 19 hold 100 row + column.
void write_patchy_swath(const std::string &path) {
    std::vector<HdfDataSet> sets = latlon_pair(kGeoRows, kGeoColumns, 10, 1.9f, 20, 2.9f);
    HdfDataSet patchy = data_set("patchy", DFNT_INT16, {kGeoRows, kGeoColumns});
    std::vector<int16_t> v;
    for (int r = 0; r < kGeoRows; r++)
        for (int c = 0; c < kGeoColumns; c++)
            v.push_back(r >= 10 ? temperature(r, c) : r == 4 && c == 15 ? 1234 : c >= 20 ? 6000 : -999);
    patchy.values = bytes_of(v);
    patchy.attributes = {number_attribute<int16_t>("_FillValue", DFNT_INT16, {-999}),
                         number_attribute<int16_t>("valid_range", DFNT_INT16, {0, 5000})};
    sets.push_back(patchy);
    write_sds_file(path, sets);
}

// A box inside the data that holds only the data set's fill is refused by every export of
// the data set as a mosaic refuses a granule of only fill: "no valid data in FILE", no
// product, not even a hidden copy, status 1; the lines after it still run. A box holding
// one valid value exports, status 0, even where a pixel filter masks that value, and so
// does one of values beyond the valid range, which a mosaic takes as data too.
TEST_F(BatchChild, EveryExportRefusesABoxOfOnlyFill) {
    const std::string in = test_root() + "/in/", swath = in + "MOD04_L2.A2000001.0100.hdf";
    make_dirs(in);
    write_patchy_swath(swath);
    const std::string fillOnly = "LatitudeMin=10.05 LatitudeMax=10.3 LongitudeMin=20.1 LongitudeMax=20.8";
    const std::string beyondRange = "LatitudeMin=10.05 LatitudeMax=10.3 LongitudeMin=22.15 LongitudeMax=22.75";
    const std::string oneValid = "LatitudeMin=10.25 LatitudeMax=10.55 LongitudeMin=21.25 LongitudeMax=21.75";
    struct Case {
        const char *name, *command;
    };
    const Case cases[] = {
        {"values.tif", "EXPORT_MODIS_GEOTIFF_SDS"},
        {"picture.tif", "CREATE_MODIS_SDS_GEOTIFF_IMAGE"},
        {"picture.jpg", "CREATE_MODIS_SDS_JPEG_IMAGE"},
        {"picture.hdf", "CREATE_MODIS_SDS_HDF_IMAGE"},
        {"projected", "EXPORT_MODIS_PROJECTED_SDS"},
        {"projected.hdf", "EXPORT_MODIS_PROJECTED_SDS_TO_HDF"},
        {"raw", "EXPORT_MODIS_RAW_SDS"},
        {"raw.hdf", "EXPORT_MODIS_RAW_SDS_TO_HDF"},
        {"plain", "EXPORT_RAW_SDS"},
        {"plain.hdf", "EXPORT_RAW_SDS_TO_HDF"},
    };
    const std::string said = "no valid data in " + swath + "\n";
    for (const char *projection : {"LINEAR", "LAMBERT"})
        for (const Case &c : cases) {
            const std::string what = std::string(projection) + " " + c.command;
            const std::string head = "SET_INPUT_HDF_FILE " + swath + "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=" +
                                     projection + "\nSELECT_SDS SDSName=\"patchy\"\n";
            const std::string one = std::string(c.command) + " FileName=one" + c.name + " " + oneValid + "\n";
            const std::string out = work_dir() + "/" + projection + "_" + c.name + "/";
            make_dirs(out);
            ChildResult r = run_file("SET_OUTPUT_DIRECTORY " + out + "\n" + head + c.command + " FileName=only" +
                                     c.name + " " + fillOnly + "\n" + one);
            EXPECT_EQ(r.exitStatus, 1) << what << "\n" << r.out << r.err;
            EXPECT_NE(r.out.find(said), std::string::npos) << what << "\n" << r.out;
            // Only the next line's product.
            bool next = false;
            for (const auto &f : std::filesystem::directory_iterator(out)) {
                const std::string file = f.path().filename().string();
                if (file.rfind("one", 0) == 0) next = true;
                else ADD_FAILURE() << what << " wrote " << file;
            }
            EXPECT_TRUE(next) << what << "\n" << r.out;
            // A pixel filter over the valid value leaves it the data set's own: the box is written.
            const std::string filter = "SET_PIXEL_FILTER MaskSDSName=\"patchy\" FilterValue==1234\n";
            for (const std::string &box : {oneValid, beyondRange, filter + oneValid}) {
                std::filesystem::remove_all(out);
                make_dirs(out);
                const size_t cut = box.rfind('\n') + 1;
                r = run_file("SET_OUTPUT_DIRECTORY " + out + "\n" + box.substr(0, cut) + head + c.command +
                             " FileName=one" + c.name + " " + box.substr(cut) + "\n");
                EXPECT_EQ(r.exitStatus, 0) << what << " " << box << "\n" << r.out << r.err;
                EXPECT_EQ(r.out.find("no valid data"), std::string::npos) << what << " " << box << "\n" << r.out;
                EXPECT_FALSE(std::filesystem::is_empty(out)) << what << " " << box;
            }
            std::filesystem::remove_all(out);
        }
}

// On a grid the cells whose centres lie in the box decide alike: a sinusoidal tile (60 x 60
// cells of 2 km from 0 m east, 3400 km north) whose "col_s" holds its fill 65535 from column
// 30 on. A box over columns 43 to 53 holds only fill; one over columns 24 to 33 does not.
TEST_F(BatchChild, AGridBoxOfOnlyFillIsRefused) {
    const std::string tile = test_root() + "/tile.hdf";
    write_half_fill_tile(tile, {"Sin", "SNSOID", "60", "60", "0", "3400000", "120000", "3280000", "6371007.181", "col_s"});
    if (HasFatalFailure()) return;
    const std::string beyond = "LatitudeMin=29.8 LatitudeMax=30.3 LongitudeMin=0.9 LongitudeMax=1.1";
    const std::string valid = "LatitudeMin=29.8 LatitudeMax=30.3 LongitudeMin=0.5 LongitudeMax=0.7";
    for (const char *command : {"EXPORT_MODIS_GEOTIFF_SDS FileName=v.tif", "EXPORT_MODIS_PROJECTED_SDS FileName=p",
                                "EXPORT_MODIS_RAW_SDS FileName=r"})
        for (const std::string &box : {beyond, valid}) {
            const std::string what = std::string(command) + " " + box;
            const std::string out = work_dir() + "/out/";
            std::filesystem::remove_all(out);
            make_dirs(out);
            const ChildResult r = run_file("SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + tile +
                                           "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR\n"
                                           "SELECT_SDS SDSName=\"col_s\"\n" + command + " " + box + "\n");
            const bool refused = box == beyond;
            EXPECT_EQ(r.exitStatus, refused ? 1 : 0) << what << "\n" << r.out << r.err;
            EXPECT_EQ(r.out.find("no valid data in " + tile + "\n") != std::string::npos, refused) << what << r.out;
            EXPECT_EQ(std::filesystem::is_empty(out), refused) << what << r.out;
        }
}

// HDF exports of a grid field are grids of their own: gdalinfo reads from their HDF-EOS
// metadata the exported size and the origin and cell size of the cells exported (sampled
// cells keep their centres and grow by the step), on a sinusoidal grid of 2 km cells and a
// geographic grid of 0.1 degree cells; a whole export declares the source's own grid.
TEST_F(BatchChild, HdfExportOfAGridFieldIsPlacedWhereItsCellsLie) {
    struct Grid {
        const char *name, *projection, *corners[4], *params, *box;
    };
    const Grid grids[] = {
        {"Sin", "SNSOID", {"0", "3400000", "400000", "3000000"}, "6371007.181",
         "LatitudeMin=28 LatitudeMax=29 LongitudeMin=1 LongitudeMax=2"},
        {"Geo", "GEO", {"10000000", "50000000", "30000000", "30000000"}, "-",
         "LatitudeMin=46.05 LatitudeMax=47.95 LongitudeMin=12.05 LongitudeMax=13.95"},
    };
    for (const Grid &g : grids) {
        const std::string input = test_root() + "/" + g.name + ".hdf";
        const std::string out = work_dir() + "/" + g.name + "/";
        make_dirs(out);
        ChildOptions w;
        w.args = {input, g.name, g.projection, "200", "200", g.corners[0], g.corners[1],
                  g.corners[2], g.corners[3], g.params, "row_s,col_s"};
        ASSERT_EQ(run_child(GRYVANE_GRID_WRITER, w).exitStatus, 0);
        const std::string box = std::string(" ") + g.box + "\n";
        const ChildResult r = run_file(
            "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + input +
            "\nSELECT_SDS SDSName=\"col_s\"\n"
            "EXPORT_MODIS_RAW_SDS_TO_HDF FileName=boxc.hdf" + box +
            "EXPORT_MODIS_RAW_SDS_TO_HDF FileName=step.hdf LineStart=11 LineStep=2 "
            "ColumnStart=21 ColumnStep=3\n"
            "EXPORT_MODIS_RAW_SDS_TO_HDF FileName=whole.hdf\n"
            "EXPORT_MODIS_RAW_SDS_TO_HDF FileName=named.hdf OUTPUTSDSname=\"cut\"" + box +
            "SELECT_SDS SDSName=\"row_s\"\nEXPORT_MODIS_RAW_SDS_TO_HDF FileName=boxr.hdf" + box);
        ASSERT_EQ(r.exitStatus, 0) << g.name << r.out << r.err;
        auto grid_of = [&](const std::string &file) {
            return declared_grid("HDF4_EOS:EOS_GRID:\"" + file + "\":" + g.name + ":col_s");
        };
        const DeclaredGrid source = grid_of(input);
        ASSERT_TRUE(source.read) << source.info;
        auto first = [](const std::string &file, const char *field) {
            const HdfArray a = read_sds(file, field);
            return a.bytes.size() < 2 ? -1 : int(*reinterpret_cast<const uint16_t *>(a.bytes.data()));
        };
        struct Export {
            std::string file;
            int column, line, columnStep, lineStep, columns, lines;
        };
        const HdfArray cut = read_sds(out + "boxc.hdf", "col_s");
        ASSERT_EQ(cut.dims.size(), 2u) << g.name;
        const Export exports[] = {
            {"boxc.hdf", first(out + "boxc.hdf", "col_s"), first(out + "boxr.hdf", "row_s"), 1, 1,
             cut.dims[1], cut.dims[0]},
            {"step.hdf", 20, 10, 3, 2, 60, 95},
            {"whole.hdf", 0, 0, 1, 1, 200, 200},
        };
        ASSERT_GT(exports[0].column, 0) << g.name;
        ASSERT_LT(exports[0].columns, 100) << g.name;
        for (const Export &e : exports) {
            DeclaredGrid want = source;
            want.pixelX *= e.columnStep, want.pixelY *= e.lineStep;
            want.originX += (e.column + 0.5 - e.columnStep / 2.0) * source.pixelX;
            want.originY += (e.line + 0.5 - e.lineStep / 2.0) * source.pixelY;
            const DeclaredGrid got = grid_of(out + e.file);
            EXPECT_EQ(grid_difference(got, want), "") << g.name << " " << e.file;
            EXPECT_NEAR(got.originX, want.originX, 1e-6 * std::fabs(source.pixelX)) << g.name << e.file;
            EXPECT_NEAR(got.originY, want.originY, 1e-6 * std::fabs(source.pixelY)) << g.name << e.file;
            const std::string size = "Size is " + std::to_string(e.columns) + ", " + std::to_string(e.lines) + "\n";
            EXPECT_NE(got.info.find(size), std::string::npos) << g.name << " " << e.file << got.info;
        }
        // The exported cells themselves.
        EXPECT_EQ(first(out + "step.hdf", "col_s"), 20);
        // The grid lists the fields the file holds, under the names written: its one field
        // is what the file opens as, placed.
        ChildOptions o;
        o.args = {out + "boxc.hdf"};
        const std::string listing = run_child("/usr/bin/gdalinfo", o).out;
        EXPECT_EQ(listing.find("row_s"), std::string::npos) << listing;
        EXPECT_NE(listing.find("Origin = ("), std::string::npos) << listing;
        const DeclaredGrid named =
            declared_grid("HDF4_EOS:EOS_GRID:\"" + out + "named.hdf\":" + g.name + ":cut");
        EXPECT_EQ(grid_difference(named, grid_of(out + "boxc.hdf")), "") << g.name;
    }
}

// The box of a command-file export is that command's alone: a whole export made after it,
// by a command, by the worker the commands call or from the Export Data panel, copies the
// extent metadata as the same export made alone does.
TEST_F(RawExport, ABoxExportLeavesNoBoxToALaterWholeExport) {
    const std::string grid = test_root() + "/Geo.hdf";
    ChildOptions w;
    w.args = {grid, "Geo", "GEO", "200", "200", "10000000", "50000000", "30000000", "30000000",
              "-", "col_s"};
    ASSERT_EQ(run_child(GRYVANE_GRID_WRITER, w).exitStatus, 0);
    {
        const int32 sd = SDstart(grid.c_str(), DFACC_WRITE);
        ASSERT_NE(sd, FAIL);
        const std::string core =
            "OBJECT=EASTBOUNDINGCOORDINATE\n  VALUE = 30.0\nEND_OBJECT\n"
            "OBJECT=NORTHBOUNDINGCOORDINATE\n  VALUE = 50.0\nEND_OBJECT\n";
        const float north = 50;
        ASSERT_NE(SDsetattr(sd, "CoreMetadata.0", DFNT_CHAR8, int32(core.size()), core.data()), FAIL);
        ASSERT_NE(SDsetattr(sd, "Northernmost Latitude", DFNT_FLOAT32, 1, &north), FAIL);
        SDend(sd);
    }
    // The extent attributes of a file as hdp lists them.
    auto metadata = [](const std::string &file) {
        ChildOptions o;
        o.args = {"dumpsds", "-h", file};
        const std::string text = run_child("/usr/bin/hdp", o).out;
        const size_t from = text.find("Name = CoreMetadata.0");
        return from == std::string::npos ? text : text.substr(from, text.find("Variable") - from);
    };
    dispatch("SET_INPUT_HDF_FILE " + grid);
    dispatch("SELECT_SDS SDSName=\"col_s\"");
    const std::string box =
        " LatitudeMin=46.05 LatitudeMax=47.95 LongitudeMin=12.05 LongitudeMax=13.95";
    const std::function<void(const std::string &)> roads[] = {
        [&](const std::string &tag) {
            dispatch("EXPORT_MODIS_RAW_SDS_TO_HDF FileName=command" + tag + ".hdf");
        },
        [&](const std::string &tag) {
            HDF_readfiledumpRAWvaluesHDFdoit(out("worker" + tag + ".hdf"), 1, -1, 1, 1, -1, 1,
                                             0, nullptr);
        },
        [&](const std::string &tag) { HDF_readfiledumpRAWvaluesHDF(out("panel" + tag + ".hdf")); },
    };
    for (const auto &road : roads) road("_alone");
    for (const auto &road : roads) {
        dispatch("EXPORT_MODIS_RAW_SDS_TO_HDF FileName=box.hdf" + box);
        road("_after");
    }

    // The extent texts and latitude of a file, read with the HDF4 library.
    auto extent = [](const std::string &file) {
        std::string text;
        const int32 sd = SDstart(file.c_str(), DFACC_READ);
        const int32 core = sd == FAIL ? FAIL : SDfindattr(sd, "CoreMetadata.0");
        const int32 north = sd == FAIL ? FAIL : SDfindattr(sd, "Northernmost Latitude");
        char name[H4_MAX_NC_NAME + 1];
        int32 type = 0, count = 0;
        if (core != FAIL && SDattrinfo(sd, core, name, &type, &count) != FAIL && count > 0) {
            text.resize(size_t(count));
            SDreadattr(sd, core, &text[0]);
        }
        float v = 0;
        if (north != FAIL && SDreadattr(sd, north, &v) != FAIL) text += "north " + std::to_string(v);
        if (sd != FAIL) SDend(sd);
        return text;
    };
    // The box rewrites the extent of its own export.
    const std::string boxed = extent(out("box.hdf"));
    EXPECT_NE(boxed.find("VALUE = 13.950000"), std::string::npos) << boxed;
    EXPECT_NE(boxed.find("north 47.95"), std::string::npos) << boxed;
    for (const char *road : {"command", "worker", "panel"}) {
        const std::string alone = out(std::string(road) + "_alone.hdf");
        const std::string after = out(std::string(road) + "_after.hdf");
        EXPECT_NE(extent(alone).find("VALUE = 30.0"), std::string::npos) << road << extent(alone);
        EXPECT_NE(extent(alone).find("north 50.0"), std::string::npos) << road << extent(alone);
        EXPECT_EQ(extent(after), extent(alone)) << road;
        EXPECT_EQ(metadata(after), metadata(alone)) << road;
    }
}

// A 250 m level-1B granule: its latitude or longitude expanded four times; other sets not.
class RawExpansion : public RawExport {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        input_ = test_root() + "/MOD02QKM.A2004123.1030.005.hdf";
        std::vector<HdfDataSet> sets = latlon_pair(kGeoRows, kGeoColumns, 10, 1.9f, 20, 2.9f);
        HdfDataSet bands = data_set("EV_250_RefSB", DFNT_UINT16, {2, kGeoRows, kGeoColumns});
        bands.attributes.push_back(text_attribute("band_names", "1,2"));
        sets.insert(sets.begin(), bands);
        write_sds_file(input_, sets);
        OUTPUTDIRECT = work_dir() + "/";
        dispatch("SET_INPUT_HDF_FILE " + input_);
    }
};

TEST_F(RawExpansion, LatitudeAndLongitudeAreExpandedFourTimes) {
    struct Case {
        const char *set;
        bool longitude;
    };
    for (const Case c : {Case{"Longitude", true}, Case{"Latitude", false}}) {
        dispatch(std::string("SELECT_SDS SDSName=\"") + c.set + "\"");
        dispatch(std::string("EXPORT_MODIS_RAW_SDS FileName=") + c.set + " ExpandGeolocation=YES");
        EXPECT_EQ(OUTFILE.expansionKind, 2) << c.set;
        EXPECT_EQ(OUTFILE.longitudePlane, c.longitude ? 1 : 0);
        const std::vector<float> v = big_endian_float(read_file(out(c.set)));
        const int w = kGeoColumns * 4, h = kGeoRows * 4;
        ASSERT_EQ(v.size(), size_t(w * h)) << c.set;
        EXPECT_TRUE(file_exists(out(std::string(c.set) + "_120X80.met")));
        // The axis varies along its own direction only.
        const float first = v[0], along = c.longitude ? v[size_t(w - 1)] : v[size_t((h - 1) * w)];
        const float across = c.longitude ? v[size_t((h - 1) * w)] : v[size_t(w - 1)];
        EXPECT_NEAR(first, c.longitude ? 20 : 10, 0.1) << c.set;
        EXPECT_NEAR(along, c.longitude ? 22.9 : 11.9, 0.2) << c.set;
        EXPECT_NEAR(across, first, 1e-4) << c.set;
    }
    // Another data set, or the option left off, is written as it is stored.
    dispatch("SELECT_SDS SDSName=\"EV_250_RefSB\"");
    dispatch("EXPORT_MODIS_RAW_SDS FileName=bands Index=1,h,w");
    EXPECT_EQ(OUTFILE.expansionKind, 0);
    EXPECT_EQ(read_file(out("bands_1")).size(), size_t(kGeoRows * kGeoColumns * 2));
    dispatch("SELECT_SDS SDSName=\"Latitude\"");
    dispatch("EXPORT_MODIS_RAW_SDS FileName=flat ExpandGeolocation=NO");
    EXPECT_EQ(read_file(out("flat")).size(), size_t(kGeoRows * kGeoColumns * 4));
}

}  // namespace
