// What the raw exports write is what the file stores and what their headers say: plane
// files and HDF data sets hold the stored values with fill where the file has fill, the
// HDF output keeps the data set's own fill value and valid range, and a file without
// geolocation gets no latitude/longitude box in its header.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>

using namespace gryvane_test;

namespace {

const std::string kRealSwath =
    GRYVANE_SOURCE_DIR "/tests/data/real/MOD04_L2.A2021213.0005.061.2021269031524.hdf";

// The "Value =" text of one attribute of a data set, as hdp prints it ("" when absent).
std::string hdp_attribute(const std::string &path, const std::string &sds, const std::string &attr) {
    ChildOptions o;
    o.args = {"dumpsds", "-h", "-n", sds, path};
    const std::string out = run_child("/usr/bin/hdp", o).out;
    const size_t at = out.find("Name = " + attr + "\n");
    if (at == std::string::npos) return "";
    const size_t value = out.find("Value = ", at);
    if (value == std::string::npos) return "";
    const size_t end = out.find('\n', value);
    std::string v = out.substr(value + 8, end - value - 8);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}

// A big-endian plane against the stored values (native order): the first value that
// differs, or -1.
long first_difference(const std::string &plane, const HdfArray &stored) {
    const size_t size = size_t(stored.valueSize());
    if (plane.size() != stored.bytes.size()) return 0;
    for (size_t i = 0; i < plane.size() / size; i++)
        for (size_t b = 0; b < size; b++)
            if (uint8_t(plane[i * size + b]) != stored.bytes[i * size + (size - 1 - b)]) return long(i);
    return -1;
}

class StoredValues : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        OUTPUTDIRECT = work_dir() + "/";
    }
    void TearDown() override {
        OUTPUTDIRECT.clear();
        BatchTest::TearDown();
    }
    std::string out(const std::string &name) const { return work_dir() + "/" + name; }

    // The three raw exports of data set `sds` of `input`; every one must hold the stored
    // values, and the HDF output the data set's own fill value and valid range.
    void expect_stored(const std::string &input, const std::string &sds, const std::string &trace) {
        dispatch("SET_INPUT_HDF_FILE " + input);
        dispatch("SELECT_SDS SDSName=\"" + sds + "\"");
        dispatch("EXPORT_MODIS_RAW_SDS FileName=modis");
        dispatch("EXPORT_RAW_SDS FileName=plain");
        dispatch("EXPORT_MODIS_RAW_SDS_TO_HDF FileName=out.hdf OUTPUTSDSname=\"written\"");
        const HdfArray stored = read_sds(input, sds);
        for (const char *plane : {"modis", "plain"}) {
            const long at = first_difference(read_file(out(plane)), stored);
            EXPECT_EQ(at, -1) << trace << ": " << plane << " differs at value " << at;
        }
        const HdfArray written = read_sds(out("out.hdf"), "written");
        EXPECT_EQ(written.numberType, stored.numberType) << trace;
        EXPECT_TRUE(written.bytes == stored.bytes) << trace << ": the HDF data set";
        for (const char *attr : {"_FillValue", "valid_range"})
            EXPECT_EQ(hdp_attribute(out("out.hdf"), "written", attr), hdp_attribute(input, sds, attr))
                << trace << ": " << attr;
        std::remove(out("out.hdf").c_str());
    }
};

// The real swath's solar zenith angles: 4,050 fill pixels (-9999) among angles of 0 to
// 180 degrees (scaled by 0.01).
TEST_F(StoredValues, RealSwathFillIsWrittenAsStored) {
    const HdfArray stored = read_sds(kRealSwath, "Solar_Zenith");
    long fills = 0;
    for (size_t i = 0; i < stored.bytes.size() / 2; i++) {
        int16_t v;
        std::memcpy(&v, &stored.bytes[2 * i], 2);
        fills += v == -9999;
    }
    ASSERT_EQ(fills, 4050);
    expect_stored(kRealSwath, "Solar_Zenith", "Solar_Zenith");
    EXPECT_EQ(hdp_attribute(kRealSwath, "Solar_Zenith", "_FillValue"), "-9999");
}

// A quality data set whose valid zeros are its best quality (fill 255, valid 0 to 254),
// fills of -1 and -9999 in integers and floats, and a data set never written (all fill).
TEST_F(StoredValues, FillAndValidRangeOfTheSourceAreKept) {
    const std::string input = test_root() + "/fills.hdf";
    std::vector<HdfDataSet> sets = latlon_pair(8, 16, 10, 0.1f, 20, 0.1f);
    HdfDataSet qc = data_set("QC", DFNT_UINT8, {8, 16});
    std::vector<uint8_t> q(8 * 16);
    for (size_t i = 0; i < q.size(); i++) q[i] = i % 8 == 0 ? 0 : i % 3 == 0 ? 255 : uint8_t(i);
    qc.values = bytes_of(q);
    qc.attributes = {number_attribute<uint8_t>("_FillValue", DFNT_UINT8, {255}),
                     number_attribute<uint8_t>("valid_range", DFNT_UINT8, {0, 254})};
    HdfDataSet minus = data_set("minus_one", DFNT_INT16, {8, 16});
    std::vector<int16_t> m(8 * 16);
    for (size_t i = 0; i < m.size(); i++) m[i] = i % 5 == 0 ? -1 : int16_t(i);
    minus.values = bytes_of(m);
    minus.attributes = {number_attribute<int16_t>("_FillValue", DFNT_INT16, {-1}),
                        number_attribute<int16_t>("valid_range", DFNT_INT16, {0, 1000})};
    HdfDataSet floats = data_set("floats", DFNT_FLOAT32, {8, 16});
    std::vector<float> f(8 * 16);
    for (size_t i = 0; i < f.size(); i++) f[i] = i % 4 == 1 ? -9999.0f : float(i) * 0.5f;
    floats.values = bytes_of(f);
    floats.attributes = {number_attribute<float>("_FillValue", DFNT_FLOAT32, {-9999.0f})};
    HdfDataSet empty = data_set("never_written", DFNT_INT16, {8, 16});
    empty.writeValues = false;
    empty.attributes = {number_attribute<int16_t>("_FillValue", DFNT_INT16, {-9999})};
    for (const HdfDataSet &s : {qc, minus, floats, empty}) sets.push_back(s);
    write_sds_file(input, sets);
    for (const char *sds : {"QC", "minus_one", "floats", "never_written"}) expect_stored(input, sds, sds);
    // The quality data set: its zeros stay valid.
    dispatch("SELECT_SDS SDSName=\"QC\"");
    dispatch("EXPORT_MODIS_RAW_SDS_TO_HDF FileName=qc.hdf");
    EXPECT_EQ(hdp_attribute(out("qc.hdf"), "QC", "_FillValue"), "255");
    EXPECT_EQ(hdp_attribute(out("qc.hdf"), "QC", "valid_range"), "0 254");
}

// Random data sets of every integer and float type, random fill values at random places
// (some never written), through the three exports. GRYVANE_STORED_SEEDS="first count" runs
// more seeds.
TEST_F(StoredValues, RandomFillPlacesAreWrittenAsStored) {
    long first = 1, count = 6;
    if (const char *s = std::getenv("GRYVANE_STORED_SEEDS")) std::istringstream(s) >> first >> count;
    const int32_t types[] = {DFNT_INT8, DFNT_UINT8, DFNT_INT16, DFNT_UINT16,
                             DFNT_INT32, DFNT_UINT32, DFNT_FLOAT32, DFNT_FLOAT64};
    for (long seed = first; seed < first + count; seed++) {
        std::mt19937 rng{uint32_t(seed)};
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const int rows = pick(1, 30), columns = pick(1, 40);
        const int32_t type = types[pick(0, 7)];
        const size_t cells = size_t(rows) * size_t(columns), size = size_t(hdf_type_size(type));
        HdfDataSet s = data_set("random", type, {rows, columns});
        s.values = pattern_bytes(type, cells);
        std::vector<unsigned char> fill(size);
        // The fill: a pattern value, placed at random; sometimes nothing is ever written.
        const std::vector<unsigned char> pool = pattern_bytes(type, 64);
        std::memcpy(fill.data(), &pool[size * size_t(pick(0, 63))], size);
        const double share = pick(0, 4) / 4.0;
        for (size_t i = 0; i < cells; i++)
            if (std::bernoulli_distribution(share)(rng)) std::memcpy(&s.values[i * size], fill.data(), size);
        s.writeValues = pick(0, 5) != 0;
        s.attributes = {{"_FillValue", type, 1, fill}};
        std::vector<HdfDataSet> sets = latlon_pair(4, 4, 10, 0.1f, 20, 0.1f);
        sets.push_back(s);
        const std::string input = test_root() + "/random" + std::to_string(seed) + ".hdf";
        write_sds_file(input, sets);
        std::ostringstream trace;
        trace << "seed " << seed << ": type " << type << ", " << rows << " x " << columns << ", fill share "
              << share << (s.writeValues ? "" : ", never written");
        expect_stored(input, "random", trace.str());
        if (HasFailure()) break;
    }
}

// A file without geolocation has no latitude/longitude range in the header of its raw
// export, alone and after a swath's export.
TEST_F(StoredValues, FileWithoutGeolocationHeaderHasNoBox) {
    const std::string plain = test_root() + "/plain.hdf";
    write_sds_file(plain, {data_set("values", DFNT_INT16, {20, 30})});
    std::vector<HdfDataSet> swath = latlon_pair(20, 30, 10, 0.1f, 20, 0.1f);
    swath.push_back(data_set("t", DFNT_INT16, {20, 30}));
    write_sds_file(test_root() + "/swath.hdf", swath);
    for (bool afterSwath : {false, true}) {
        if (afterSwath) {
            dispatch("SET_INPUT_HDF_FILE " + test_root() + "/swath.hdf");
            dispatch("SELECT_SDS SDSName=\"t\"");
            dispatch("EXPORT_RAW_SDS FileName=swath");
            EXPECT_NE(read_file(out("swath_30X20.met")).find("Latitude range"), std::string::npos);
        }
        dispatch("SET_INPUT_HDF_FILE " + plain);
        dispatch("SELECT_SDS SDSName=\"values\"");
        dispatch("EXPORT_RAW_SDS FileName=plain");
        const std::string met = read_file(out("plain_30X20.met"));
        EXPECT_NE(met.find("Image Height 20 Width: 30"), std::string::npos) << met;
        EXPECT_EQ(met.find("Latitude range"), std::string::npos) << afterSwath << "\n" << met;
        EXPECT_EQ(met.find("Longitude range"), std::string::npos) << afterSwath;
    }
}

// A one-letter data-set name selects that data set (a name it begins, when none is equal).
TEST_F(BatchChild, OneLetterDataSetNamesAreSelected) {
    const std::string input = test_root() + "/letters.hdf";
    HdfDataSet a = data_set("a", DFNT_INT16, {2, 3}), b = data_set("b", DFNT_INT16, {2, 3});
    HdfDataSet band = data_set("Cloud", DFNT_INT16, {2, 3});
    a.values = bytes_of(std::vector<int16_t>(6, 1));
    b.values = bytes_of(std::vector<int16_t>(6, 2));
    band.values = bytes_of(std::vector<int16_t>(6, 3));
    write_sds_file(input, {a, b, band});
    const ChildResult r = run_file("SET_OUTPUT_DIRECTORY " + work_dir() + "\nSET_INPUT_HDF_FILE " + input +
                                   "\nSELECT_SDS SDSName=\"b\"\nEXPORT_RAW_SDS FileName=b.raw\n"
                                   "SELECT_SDS SDSName=\"c\"\nEXPORT_RAW_SDS FileName=c.raw\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("select_sds_no error"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(work_dir() + "/b.raw"), std::string("\0\2\0\2\0\2\0\2\0\2\0\2", 12));
    EXPECT_EQ(read_file(work_dir() + "/c.raw"), std::string("\0\3\0\3\0\3\0\3\0\3\0\3", 12));
}

}  // namespace
