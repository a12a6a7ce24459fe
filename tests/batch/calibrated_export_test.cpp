// HDF exports of calibrated values: the output data set carries no scaling coefficient of
// its source, so that the HDF4 library, GDAL and the program itself find the values
// calibrated once; every other attribute is copied as it was, and an export that does not
// scale its values keeps the coefficients.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"

#include <cmath>
#include <cstdio>
#include <functional>

using namespace gryvane_test;

namespace {

constexpr int kRows = 20, kColumns = 30;

int counts(int r, int c) { return 7 + 100 * r + c; }       // never 0, the background
int band(int layer, int r, int c) { return 50 + 3000 * layer + 100 * r + c; }

struct Attribute {
    std::string name;
    int32 type = 0;
    std::vector<unsigned char> bytes;
    bool operator==(const Attribute &o) const {
        return name == o.name && type == o.type && bytes == o.bytes;
    }
};

// Every attribute of data set `sds`, in index order, as the HDF4 library gives it.
std::vector<Attribute> attributes_of(const std::string &path, const std::string &sds) {
    std::vector<Attribute> out;
    const int32 sd = SDstart(path.c_str(), DFACC_READ);
    if (sd == FAIL) return out;
    const int32 id = SDselect(sd, SDnametoindex(sd, sds.c_str()));
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, type = 0, count = 0, dims[H4_MAX_VAR_DIMS];
    if (id != FAIL && SDgetinfo(id, name, &rank, dims, &type, &count) != FAIL)
        for (int32 i = 0; i < count; i++) {
            Attribute a;
            int32 n = 0;
            if (SDattrinfo(id, i, name, &a.type, &n) == FAIL) continue;
            a.name = name;
            a.bytes.resize(size_t(n) * size_t(DFKNTsize(a.type)));
            if (n > 0) SDreadattr(id, i, a.bytes.data());
            out.push_back(a);
        }
    if (id != FAIL) SDendaccess(id);
    SDend(sd);
    return out;
}

std::vector<Attribute> without(std::vector<Attribute> list,
                               const std::function<bool(const std::string &)> &drop) {
    std::vector<Attribute> kept;
    for (Attribute &a : list)
        if (!drop(a.name)) kept.push_back(std::move(a));
    return kept;
}

// The HDF4 library's calibration record of a data set; false when it finds none.
bool calibration_record(const std::string &path, const std::string &sds, double *scale,
                        double *offset) {
    const int32 sd = SDstart(path.c_str(), DFACC_READ);
    if (sd == FAIL) return false;
    const int32 id = SDselect(sd, SDnametoindex(sd, sds.c_str()));
    float64 cal = 0, calErr = 0, off = 0, offErr = 0;
    int32 type = 0;
    const bool found = id != FAIL && SDgetcal(id, &cal, &calErr, &off, &offErr, &type) == SUCCEED;
    if (found) *scale = cal, *offset = off;
    if (id != FAIL) SDendaccess(id);
    SDend(sd);
    return found;
}

// gdalinfo of the data set at `index`: its Offset/Scale line, "" when it reports none.
std::string gdal_scaling(const std::string &path, int index) {
    ChildOptions o;
    o.args = {"HDF4_SDS:UNKNOWN:\"" + path + "\":" + std::to_string(index)};
    const ChildResult r = run_child("/usr/bin/gdalinfo", o);
    EXPECT_NE(r.out.find("Driver: HDF4Image"), std::string::npos) << r.out << r.err;
    const size_t at = r.out.find("Offset:");
    return at == std::string::npos ? "" : r.out.substr(at, r.out.find('\n', at) - at);
}

std::string hdp_header(const std::string &path, const std::string &sds) {
    ChildOptions o;
    o.args = {"dumpsds", "-h", "-n", sds, path};
    return run_child("/usr/bin/hdp", o).out;
}

bool is_coefficient(const std::string &n) {
    for (const char *c : {"scale_factor", "scale_factor_err", "add_offset", "add_offset_err",
                          "calibrated_nt", "radiance_scales", "radiance_offsets",
                          "reflectance_scales", "reflectance_offsets"})
        if (n == c) return true;
    return false;
}
bool is_own(const std::string &n) { return n.rfind("Gryvane", 0) == 0; }

class CalibratedExport : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        input_ = test_root() + "/calibrated.hdf";
        std::vector<HdfDataSet> sets = latlon_pair(kRows, kColumns, 10, 1.9f, 20, 2.9f);
        HdfDataSet c = data_set("counts", DFNT_INT16, {kRows, kColumns});
        std::vector<int16_t> v;
        for (int r = 0; r < kRows; r++)
            for (int k = 0; k < kColumns; k++) v.push_back(int16_t(counts(r, k)));
        c.values = bytes_of(v);
        c.attributes = {text_attribute("long_name", "counts of the fixture"),
                        text_attribute("units", "W/m2/um/sr")};
        c.calibration.set = true;  // value = 2 (stored - 3)
        c.calibration.scale = 2, c.calibration.scaleError = 0.5, c.calibration.offset = 3;
        c.calibration.numberType = DFNT_FLOAT32;
        sets.push_back(c);

        HdfDataSet b = data_set("bands", DFNT_UINT16, {2, kRows, kColumns});
        std::vector<uint16_t> u;
        for (int l = 0; l < 2; l++)
            for (int r = 0; r < kRows; r++)
                for (int k = 0; k < kColumns; k++) u.push_back(uint16_t(band(l, r, k)));
        b.values = bytes_of(u);
        b.attributes = {text_attribute("band_names", "1,2"),
                        number_attribute<float>("radiance_scales", DFNT_FLOAT32, {2, 4}),
                        number_attribute<float>("radiance_offsets", DFNT_FLOAT32, {1, 2}),
                        text_attribute("radiance_units", "W/m2/um/sr"),
                        number_attribute<float>("reflectance_scales", DFNT_FLOAT32, {0.5f, 0.25f}),
                        number_attribute<float>("reflectance_offsets", DFNT_FLOAT32, {10, 20}),
                        text_attribute("reflectance_units", "none")};
        sets.push_back(b);

        HdfDataSet p = data_set("profile", DFNT_INT16, {6});
        p.values = bytes_of(std::vector<int16_t>{4, 8, 12, 16, 20, 24});
        p.attributes = {number_attribute<float>("scale_factor", DFNT_FLOAT32, {0.5f}),
                        number_attribute<float>("add_offset", DFNT_FLOAT32, {1}),
                        text_attribute("units", "m")};
        sets.push_back(p);
        write_sds_file(input_, sets);
        OUTPUTDIRECT = work_dir() + "/";
        dispatch("SET_INPUT_HDF_FILE " + input_);
    }
    void TearDown() override {
        OUTPUTDIRECT.clear();
        BatchTest::TearDown();
    }
    std::string out(const std::string &name) const { return work_dir() + "/" + name; }
    std::string input_;
};

// Value i of a float32 data set read back with the HDF4 library.
float value(const HdfArray &a, size_t i) {
    float f = 0;
    std::memcpy(&f, a.bytes.data() + 4 * i, 4);
    return f;
}

TEST_F(CalibratedExport, CalibratedValuesCarryNoCoefficientToApplyAgain) {
    // The oracles see the source's coefficients.
    double scale = 0, offset = 0;
    ASSERT_TRUE(calibration_record(input_, "counts", &scale, &offset));
    EXPECT_EQ(gdal_scaling(input_, 2), "Offset: 3,   Scale:2");
    EXPECT_NE(hdp_header(input_, "counts").find("scale_factor"), std::string::npos);

    struct Case {
        const char *what, *source, *options, *written;
        std::function<float(size_t)> expected;  // value i of the data set written
        size_t count;
    };
    const Case cases[] = {
        {"HDF calibration record, y = a (x - b)", "counts", "Scaling=Y=A(X-B)", "counts",
         [](size_t i) { return float(2.0 * (counts(int(i) / kColumns, int(i) % kColumns) - 3)); },
         size_t(kRows * kColumns)},
        {"second band in reflectance", "bands", "Index=2,h,w Scaling=REFLECTANCE", "bands_2",
         [](size_t i) {
             const double s = 0.25f;
             return float(s * band(1, int(i) / kColumns, int(i) % kColumns) - s * 20);
         },
         size_t(kRows * kColumns)},
        {"one dimension, y = a x + b", "profile", "Scaling=Y=AX+B", "profile",
         [](size_t i) { return float(0.5 * double(4 * (i + 1)) + 1); }, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = out(std::string(c.written) + ".hdf");
        dispatch(std::string("SELECT_SDS SDSName=\"") + c.source + "\"");
        dispatch(std::string("EXPORT_RAW_SDS_TO_HDF FileName=") + c.written + ".hdf " + c.options);
        const HdfArray a = read_sds(file, c.written);
        ASSERT_EQ(a.numberType, DFNT_FLOAT32);
        ASSERT_EQ(a.bytes.size(), 4 * c.count);
        for (size_t i = 0; i < c.count; i++) ASSERT_FLOAT_EQ(value(a, i), c.expected(i)) << i;

        // No reader scales them again: the HDF4 library finds no record, GDAL no
        // offset or scale, hdp lists none of the coefficients.
        EXPECT_FALSE(calibration_record(file, c.written, &scale, &offset)) << scale;
        EXPECT_EQ(gdal_scaling(file, 0), "");
        const std::string header = hdp_header(file, c.written);
        for (const char *k : {"scale_factor", "add_offset", "calibrated_nt", "_scales", "_offsets"})
            EXPECT_EQ(header.find(k), std::string::npos) << k << header;
        // Everything else is copied as it was, in its order.
        EXPECT_EQ(without(attributes_of(file, c.written), is_own),
                  without(attributes_of(input_, c.source), is_coefficient));
    }

    // The program itself, reading the export back with the same equation, finds nothing
    // to apply.
    dispatch("SET_INPUT_HDF_FILE " + out("counts.hdf"));
    dispatch("SELECT_SDS SDSName=\"counts\"");
    dispatch("EXPORT_RAW_SDS_TO_HDF FileName=again.hdf Scaling=Y=A(X-B)");
    EXPECT_EQ(read_sds(out("again.hdf"), "counts").bytes, read_sds(out("counts.hdf"), "counts").bytes);
}

// The projected road drops the same coefficients; its own projection attributes come first.
TEST_F(CalibratedExport, ProjectedCalibratedValuesCarryNoCoefficient) {
    dispatch("SELECT_SDS SDSName=\"counts\"");
    dispatch("SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=9 LatitudeMaxTo=12 "
             "LongitudeMinTo=19 LongitudeMaxTo=24 WidthTo=40 HeightTo=30");
    dispatch("EXPORT_MODIS_PROJECTED_SDS_TO_HDF FileName=p.hdf Width=40 Height=30 "
             "Scaling=Y=A(X-B)");
    const HdfArray a = read_sds(out("p.hdf"), "counts");
    ASSERT_EQ(a.numberType, DFNT_FLOAT32);
    // A cell under the granule holds a calibrated value of it.
    bool found = false;
    for (size_t i = 0; i < a.bytes.size() / 4 && !found; i++) {
        const float v = value(a, i);
        found = v > 0 && std::fmod(v, 2.0f) == 0 && v / 2 + 3 <= counts(kRows - 1, kColumns - 1);
    }
    EXPECT_TRUE(found);
    double scale = 0, offset = 0;
    EXPECT_FALSE(calibration_record(out("p.hdf"), "counts", &scale, &offset));
    EXPECT_EQ(gdal_scaling(out("p.hdf"), 0), "");
    EXPECT_EQ(without(attributes_of(out("p.hdf"), "counts"), is_own),
              without(attributes_of(input_, "counts"), is_coefficient));
}

// The valid range of a float source beside its fill value is carried over by the
// calibration, as an integer source's is: it bounds the values written, not those stored.
TEST_F(CalibratedExport, ValidRangeFollowsTheCalibratedValues) {
    std::vector<HdfDataSet> sets = latlon_pair(kRows, kColumns, 10, 1.9f, 20, 2.9f);
    HdfDataSet f = data_set("floats", DFNT_FLOAT32, {kRows, kColumns});
    f.values = bytes_of(std::vector<float>(size_t(kRows * kColumns), 40.0f));
    f.attributes = {number_attribute<float>("scale_factor", DFNT_FLOAT32, {2}),
                    number_attribute<float>("add_offset", DFNT_FLOAT32, {1}),
                    number_attribute<float>("valid_range", DFNT_FLOAT32, {2, 100}),
                    number_attribute<float>("_FillValue", DFNT_FLOAT32, {-1})};
    sets.push_back(f);
    write_sds_file(test_root() + "/floats.hdf", sets);
    dispatch("SET_INPUT_HDF_FILE " + test_root() + "/floats.hdf");
    dispatch("SELECT_SDS SDSName=\"floats\"");
    dispatch("EXPORT_RAW_SDS_TO_HDF FileName=f.hdf Scaling=Y=AX+B");
    EXPECT_EQ(value(read_sds(out("f.hdf"), "floats"), 0), 81.0f);
    std::vector<float> range;
    for (const Attribute &a : attributes_of(out("f.hdf"), "floats"))
        if (a.name == "valid_range" && a.type == DFNT_FLOAT32 && a.bytes.size() == 8) {
            range.resize(2);
            std::memcpy(range.data(), a.bytes.data(), 8);
        }
    EXPECT_EQ(range, (std::vector<float>{5, 201}));
}

// Values that are not scaled keep their coefficients: stored values exported as they are,
// and an equation whose coefficients the data set lacks (reflectance of plain counts).
TEST_F(CalibratedExport, UnscaledValuesKeepTheirCoefficients) {
    dispatch("SELECT_SDS SDSName=\"counts\"");
    for (const char *options : {"", "Scaling=REFLECTANCE"}) {
        SCOPED_TRACE(options);
        dispatch(std::string("EXPORT_RAW_SDS_TO_HDF FileName=kept.hdf OUTPUTSDSname=\"k\" ") +
                 options);
        const std::string file = out("kept.hdf");
        double scale = 0, offset = 0;
        ASSERT_TRUE(calibration_record(file, "k", &scale, &offset));
        EXPECT_EQ(scale, 2);
        EXPECT_EQ(offset, 3);
        EXPECT_EQ(without(attributes_of(file, "k"), is_own), attributes_of(input_, "counts"));
        const HdfArray a = read_sds(file, "k");
        const double first = a.numberType == DFNT_FLOAT32 ? double(value(a, 0))
                                                          : double(*reinterpret_cast<const int16_t *>(a.bytes.data()));
        EXPECT_EQ(first, counts(0, 0));
        std::remove(file.c_str());
    }
}

}  // namespace
