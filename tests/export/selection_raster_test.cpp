// The panel's sub-area fields and the plane cuts, the densified geolocation export and
// the HDF 24-bit raster store.
#include <cmath>

#include "export/data_fixture.h"
#include "export/fake_panel.h"
#include "proj/proj.h"

using export_test::contains;
using export_test::DataExportTest;
using export_test::FakePanel;
using export_test::read_big_endian;

namespace {

// Tests how an export's sub-area is chosen, cut out of a plane and stored. read_panel turns the
// text fields of a fake panel into 1-based starts, ends and steps, with -1 for a value that is not
// given. The simple_image functions cut a plane in place by such numbers, the MOD250 exports take
// them for a longitude plane made four times as dense, and WRITE_HDF_IMAGE appends colour images
// to a file. Units, selection, geolocation and options are globals shared by all of these, so a
// test sets them before the call that reads them.
struct Sub {
    int x1 = 0, x2 = 0, xs = 0, y1 = 0, y2 = 0, ys = 0, split = 0;
    // split takes no part in the comparison, so a test that depends on it has to check it
    // separately.
    bool operator==(const Sub &o) const {
        return x1 == o.x1 && x2 == o.x2 && xs == o.xs && y1 == o.y1 && y2 == o.y2 &&
               ys == o.ys;
    }
};
// Lets a failed comparison print its values: {4, -1, 5, 3, -1, 2} appears as "4..-1/5 3..-1/2".
std::ostream &operator<<(std::ostream &s, const Sub &v) {
    return s << v.x1 << ".." << v.x2 << "/" << v.xs << " " << v.y1 << ".." << v.y2 << "/" << v.ys;
}
// With the default factor of -1 a box is limited to the size of the selected data set; a factor of
// 4 limits it to four times the geolocation size instead.
Sub read_panel(int factor = -1) {
    Sub s;
    get_split_sds_values(&s.x1, &s.x2, &s.xs, &s.y1, &s.y2, &s.ys, &s.split, factor);
    return s;
}
// In line and column units the four texts are line start, line step, column start and column step.
// In degrees they are latitude minimum and maximum, then longitude minimum and maximum.
void fields(FakePanel &p, const char *a, const char *b, const char *c, const char *d) {
    p.texts["text43"] = a, p.texts["text44"] = b, p.texts["text47"] = c, p.texts["text48"] = d;
}

TEST_F(DataExportTest, PanelFieldsInLinesAndColumns) {
    FakePanel panel;
    select("Refl");
    ExportEditUnits(0);
    EXPECT_EQ(panel.label("label98"), "Line start");
    fields(panel, "1", "1", "1", "1");
    // Line and column units offer only a start and a step, so both ends stay at -1.
    EXPECT_EQ(read_panel(), (Sub{1, -1, 1, 1, -1, 1}));
    // Reading the fields also records the full size of the selected data set, 30 columns by 20
    // lines.
    EXPECT_EQ(EXPORT_SELECT.fullWidth, 30);
    EXPECT_EQ(EXPORT_SELECT.fullHeight, 20);
    // The line fields come first but the result lists columns first: line start 3 and step 2
    // become y1 and ys, column start 4 and step 5 become x1 and xs. The leading blank is accepted,
    // and the field is rewritten without it.
    fields(panel, " 3", "2", "4", "5");
    panel.toggles["toggleButton3"] = true;
    const Sub s = read_panel();
    EXPECT_EQ(s, (Sub{4, -1, 5, 3, -1, 2}));
    EXPECT_EQ(s.split, 1);
    EXPECT_EQ(panel.text("text43"), "3");
    // Starts and steps must be whole numbers from 1 up. A single bad field, here the line step,
    // voids the whole selection and empties all four fields, including the three that were
    // readable.
    for (const char *bad : {"0", "", "x", "-2", "2.5"}) {
        fields(panel, "1", bad, "1", "1");
        EXPECT_EQ(read_panel(), (Sub{-1, -1, -1, -1, -1, -1})) << bad;
        for (const char *f : {"text43", "text44", "text47", "text48"})
            EXPECT_EQ(panel.text(f), "") << bad;
    }
    ExportEditUnits(1);
    EXPECT_EQ(panel.label("label98"), "Lat. min  ");
    EXPECT_EQ(panel.label("label99"), "Lat. max ");
    EXPECT_EQ(panel.label("label100"), "Long. min   ");
    EXPECT_EQ(panel.label("label101"), "Long. max  ");
    // A unit number other than 0 and 1 is stored as given, and the label stays in degrees.
    ExportEditUnits(7);
    EXPECT_EQ(EXPORTEDITUNITS, 7);
    EXPECT_EQ(panel.label("label98"), "Lat. min  ");
    // The units are global and would otherwise change how the next test's fields are read.
    EXPORTEDITUNITS = 0;
}

TEST(PlaneCuts, StepAndWindowInPlace) {
    const int w = 1354, h = 3;
    struct Case {
        int x1, xs, y1, ys;
        int width, height;
    };
    // A cut size is (size - start) / step + 1 in whole numbers: 1354 columns from 3 in steps of 5
    // give 1351 / 5 + 1 = 271. A start outside the plane, a step of 0 or a step larger than the
    // plane gives 0 x 0, even though a first value would exist for the oversized step.
    for (const Case &c : {Case{1, 5, 1, 1, 271, 3}, Case{3, 5, 2, 2, 271, 1},
                          Case{1354, 1, 3, 1, 1, 1}, Case{1355, 1, 1, 1, 0, 0},
                          Case{1, 1355, 1, 1, 0, 0}, Case{1, 0, 1, 1, 0, 0},
                          Case{1, 1, 1, 0, 0, 0}, Case{0, 1, 1, 1, 0, 0}}) {
        std::vector<uint32_t> v(size_t(w) * h);
        // Each element holds its own index, so a value found after the cut tells which source
        // position it came from.
        for (size_t i = 0; i < v.size(); i++) v[i] = uint32_t(i);
        int ow = -1, oh = -1;
        simple_image_sample(v.data(), 4, w, h, c.x1, c.xs, c.y1, c.ys, &ow, &oh);
        EXPECT_EQ(ow, c.width) << c.x1 << " " << c.xs;
        EXPECT_EQ(oh, c.height) << c.x1 << " " << c.xs;
        if (oh > 0) {
            // For the case {3, 5, 2, 2} the last value must be 1 * 1354 + 2 + 270 * 5 = 2706, the
            // 1353rd column of the second line.
            const size_t last = size_t(ow) * oh - 1;
            EXPECT_EQ(v[last], uint32_t((c.y1 - 1 + (oh - 1) * c.ys) * w + c.x1 - 1 +
                                        (ow - 1) * c.xs));
        }
    }
    std::vector<uint16_t> v(size_t(w) * h);
    // The plane has 3 * 1354 = 4062 values, so the indices fit in 16 bits.
    for (size_t i = 0; i < v.size(); i++) v[i] = uint16_t(i);
    int ow = 0, oh = 0;
    simple_image_x1tox2(v.data(), 2, w, h, 100, 5000, 2, 9, &ow, &oh);
    EXPECT_EQ(ow, 1255);
    EXPECT_EQ(oh, 2);
    EXPECT_EQ(v[0], w + 99);
    // The cut lines are packed without gaps, so the second one starts right after the 1255 values
    // of the first.
    EXPECT_EQ(v[1255], 2 * w + 99);
    simple_image_x1tox2(v.data(), 2, w, h, 9, 3, 1, 1, &ow, &oh);  // reversed
    EXPECT_LT(ow, 1);
    EXPECT_EQ(oh, 0);
    std::vector<unsigned char> eight(24);
    simple_image_sample(eight.data(), 8, 3, 1, 1, 1, 1, 1, &ow, &oh);
    EXPECT_EQ(oh, 0);  // 8-byte values are not cut
}

// A swath geolocation of 15 x 10 points: latitude 50 - row, longitude column.
class SwathGeolocation : public DataExportTest {
protected:
    // These vectors own the geolocation, and ATMCOR only borrows their pointers, so they must not
    // be resized after SetUp.
    std::vector<float> lat, lon;
    int32_t gw = 15, gh = 10;
    void SetUp() override {
        DataExportTest::SetUp();
        lat.resize(size_t(gw) * gh);
        lon.resize(lat.size());
        for (int r = 0; r < gh; r++)
            for (int c = 0; c < gw; c++) {
                // Latitude runs from 50 in the first row down to 41 in the last, longitude from 0
                // to 14, so a cell number can be read straight off a degree value.
                lat[size_t(r) * gw + c] = 50.0f - float(r);
                lon[size_t(r) * gw + c] = float(c);
            }
        SatelliteFileState &a = ATMCOR;
        // With the other geolocation pointers cleared, the file arrays set next are the only ones
        // a lookup can find.
        a.workLat = a.workLon = a.srcLat = a.srcLon = nullptr;
        a.fileLat = lat.data(), a.fileLon = lon.data();
        a.fileGeoWidth = gw, a.fileGeoHeight = gh;
        GEOMETRY.gridParams.code = -1;
    }
    void TearDown() override {
        // The borrowed pointers are dropped here, before the vectors they point into are destroyed
        // with the fixture.
        ATMCOR.fileLat = ATMCOR.fileLon = nullptr;
        DataExportTest::TearDown();
    }
};

TEST_F(SwathGeolocation, BoxIsLookedUpAndBroughtToTheDataResolution) {
    FakePanel panel;
    select("Refl");  // 30 x 20: twice the geolocation
    EXPORTEDITUNITS = 1;
    // Latitudes 46.8 and 43.2 lie at rows 3.2 and 6.8; dropping the fraction leaves 3 and 6, and
    // (3 + 1) * 2 = 8 and (6 + 1) * 2 = 14 are the lines expected below.
    fields(panel, "43.2", "46.8", "2.2", "5.8");
    const Sub s = read_panel();
    // The cells holding the corners, rows 3..6 and columns 2..5, 1-based and doubled.
    EXPECT_EQ(s, (Sub{6, 12, -1, 8, 14, -1}));
    EXPECT_EQ(EXPORT_SELECT.latMin, 43.2);
    EXPECT_EQ(EXPORT_SELECT.lonMax, 5.8);
    EXPECT_EQ(panel.text("text43"), "43.2");
    // The same box entered the other way round.
    fields(panel, "46.8", "43.2", "5.8", "2.2");
    EXPECT_EQ(read_panel(), s);
    // A box from the first row and column keeps its start; the end is limited.
    fields(panel, "41", "50", "0", "14");
    EXPECT_EQ(read_panel(), (Sub{1, 30, -1, 1, 20, -1}));
    // A given factor limits to the densified plane.
    EXPECT_EQ(read_panel(4), (Sub{1, 60, -1, 1, 40, -1}));
    // An unreadable degree field: no box, the whole plane.
    fields(panel, "47", "nan", "6", "2");
    EXPECT_EQ(read_panel(), (Sub{-1, -1, -1, -1, -1, -1}));
    // The unreadable field is text44, yet text48, which held a valid 2, is emptied too.
    EXPECT_EQ(panel.text("text48"), "");
    EXPORTEDITUNITS = 0;
}

TEST_F(SwathGeolocation, ExpandedLongitudesToPlanesAndToHdf) {
    OUTFILE.expansionKind = 2;
    OUTFILE.longitudePlane = 1;
    float *expected = nullptr;
    int32_t ew = 0, eh = 0;
    // The direct interpolation is the reference for both exports: the test shows that they store
    // its result unchanged, not that the interpolation itself is right. The call allocates the
    // array, which is released with free near the end.
    compute_geometry_interpolation_longitude(lon.data(), &expected, 4, gw, gh, &ew, &eh);
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(ew, 60);
    ASSERT_EQ(eh, 40);
    const std::string P = path("P");
    // Six times -1 means no start, end or step, so the whole plane is written.
    HDF_readfiledumpRAWvaluesMOD250(P, -1, -1, -1, -1, -1, -1, 0);
    const std::vector<float> v = read_big_endian<float>(P);
    ASSERT_EQ(v.size(), size_t(60 * 40));
    for (size_t i = 0; i < v.size(); i++) ASSERT_EQ(v[i], expected[i]) << i;
    // The header's name carries the size of the written plane, columns before lines.
    const std::string header = gryvane_test::read_file(P + "_60X40.met");
    EXPECT_TRUE(contains(header, "\tImage data type:  32 bit float\n"));
    EXPECT_TRUE(contains(header, "\tFILE:" + P + "\n"));

    // Sampled: every second value of every third row from the densified plane.
    const std::string S = path("S");
    HDF_readfiledumpRAWvaluesMOD250(S, 1, -1, 2, 1, -1, 3, 0);
    const std::vector<float> s = read_big_endian<float>(S);
    ASSERT_EQ(s.size(), size_t(30 * 14));
    EXPECT_EQ(s[31], expected[3 * 60 + 2]);

    // Into an HDF file that already holds a data set of the same name.
    const std::string in = path("geo.hdf");
    gryvane_test::write_sds_file(in, {gryvane_test::data_set("Latitude", DFNT_FLOAT32, {10, 15}),
                                      gryvane_test::data_set("Longitude", DFNT_FLOAT32, {10, 15})});
    open_input(in);
    select("Longitude");
    const std::string out = path("o.hdf");
    // The existing set is 2 x 2, so its shape tells it apart from the new 40 x 60 one.
    gryvane_test::write_sds_file(out, {gryvane_test::data_set("Longitude", DFNT_FLOAT32, {2, 2})});
    HDF_readfiledumpRAWvaluesHDFMOD250(out, -1, -1, -1, -1, -1, -1, 0, nullptr);
    // Closes the open HDF files before the dump tool reads the output.
    SDEND_ALL();
    const std::string dump = export_test::hdp({"dumpsds", "-h", out});
    // The lookup by name still finds the old set with its old shape: the export added a second set
    // and did not replace the first.
    EXPECT_EQ(gryvane_test::read_sds(out, "Longitude").dims, (std::vector<int32_t>{2, 2}));
    EXPECT_TRUE(contains(dump, "Size = 40")) << dump;
    EXPECT_TRUE(contains(dump, "Size = 60"));
    EXPECT_EQ(EXPORT_GEOLOCATION.outColumns, 60);
    EXPECT_EQ(EXPORT_GEOLOCATION.outLines, 40);
    std::free(expected);

    // No geolocation: nothing is written.
    ATMCOR.fileLat = ATMCOR.fileLon = nullptr;
    testing::internal::CaptureStdout();
    HDF_readfiledumpRAWvaluesMOD250(path("N"), -1, -1, -1, -1, -1, -1, 0);
    EXPECT_TRUE(contains(testing::internal::GetCapturedStdout(),
                         "Unable to expand data (memory)!!"));
    EXPECT_FALSE(gryvane_test::file_exists(path("N")));
}

TEST_F(DataExportTest, RasterImagesStackInOneFile) {
    const std::string base = std::string(30, 'g') + "_40chars.h";  // 40 characters
    // The base name has to be longer than the 22 characters a label keeps, or the cut would not
    // show.
    ASSERT_EQ(base.size(), 40u);
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s/%s", dir.c_str(), base.c_str());
    std::vector<unsigned char> rgb(200 * 100 * 3);
    for (size_t i = 0; i < rgb.size(); i++) rgb[i] = uint8_t(i % 251);
    const std::string out = path("r.hdf");
    MISC_OPTIONS.hdfCompress = 1;
    MISC_OPTIONS.quality = 80;
    paramsTO.code = 0;
    EXPECT_TRUE(WRITE_HDF_IMAGE(out, 200, 100, rgb.data()));
    MISC_OPTIONS.hdfCompress = 0;
    EXPECT_TRUE(WRITE_HDF_IMAGE(out, 200, 100, rgb.data()));
    const std::string dump = export_test::hdp({"dumprig", "-h", out});
    const size_t first = dump.find("width=200;  height=100");
    ASSERT_NE(first, std::string::npos) << dump;
    const size_t second = dump.find("width=200;  height=100", first + 1);
    ASSERT_NE(second, std::string::npos) << dump;
    // There are exactly two images: the second call appended to the file and did not start it
    // anew.
    EXPECT_EQ(dump.find("width=", second + 1), std::string::npos);
    // Compressed while the switch is on, and not after it is turned off.
    EXPECT_TRUE(contains(dump.substr(first, second - first), "compressed with JPEG")) << dump;
    EXPECT_TRUE(contains(dump.substr(second), "data is not compressed")) << dump;
    // Each image carries the first 22 characters of the input's base name.
    uint16 refs[4] = {};
    char labels[4 * 64] = "";
    ASSERT_EQ(DFANlablist(out.c_str(), DFTAG_RIG, refs, labels, 4, 64, 0), 2);
    // Labels sit in slots of 64 bytes, and strnlen keeps the read inside the first slot.
    EXPECT_EQ(std::string(labels, strnlen(labels, 64)), base.substr(0, 22));

    // The MODIS grid projection prints its corner block without VERBOSE.
    paramsTO.code = 29;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(WRITE_HDF_IMAGE(out, 200, 100, rgb.data()));
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(contains(report, "UpperLeftPointMtrs=(")) << report;
    EXPECT_FALSE(contains(report, "Create HDF file"));

    // A file that is not HDF refuses the image.
    const std::string text = path("t.hdf");
    gryvane_test::write_file(text, "text\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(WRITE_HDF_IMAGE(text, 200, 100, rgb.data()));
    EXPECT_TRUE(contains(testing::internal::GetCapturedStdout(),
                         "Unable to create the image file!!"));
    // The refusal is also remembered in a flag, beyond the return value and the printed message.
    EXPECT_TRUE(gryvane::output_failure_seen());

    // The panel action raises a low quality before anything else.
    MISC_OPTIONS.quality = 5;
    OUTFILE.mode = 9;
    // No data set is selected, so the raised quality is the effect left to check.
    HDFFILE.current = -1;
    HDF_filewritejpegHDF(path("q.hdf"));
    EXPECT_EQ(MISC_OPTIONS.quality, 75);
}

}  // namespace
