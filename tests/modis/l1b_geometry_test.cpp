// Level-1B geometry: band scales from attribute lists, angle grids of the MOD03 companion,
// correction planes in memory or in files, and the pixel report's geometry.
#include <hdf/mfhdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"
#include "modis/l1b.h"

using modis_test::GranuleTest;
using namespace gryvane_test;

namespace {

const char kOneKm[] = "MOD021KM.A2004123.1234.005.2004125111111.hdf";
const char kHkm[] = "MOD02HKM.A2004123.1234.005.2004126000000.hdf";
const char kQkm[] = "MOD02QKM.A2004123.1234.005.2004124000000.hdf";
const char kGeo[] = "MOD03.A2004123.1234.005.2004124222222.hdf";

// Entry i holds first + step * i, so the value a test reads back tells which entry of the list it
// came from.
std::vector<float> ramp_list(int n, float first, float step) {
    std::vector<float> v((size_t)n);
    for (int i = 0; i < n; i++) v[(size_t)i] = first + step * (float)i;
    return v;
}

// Makes a uint16 cube of count x rows x columns with 1000 in each cell. The "band_names" list goes
// first and the given attributes follow in their own order, which matters to readers that walk the
// attributes one after another.
HdfDataSet bands(const std::string &name, int count, int rows, int columns,
                 const std::string &list, std::vector<HdfAttribute> attributes = {}) {
    HdfDataSet s = data_set(name, DFNT_UINT16, {count, rows, columns});
    s.values = bytes_of(std::vector<uint16_t>((size_t)count * rows * columns, 1000));
    s.attributes.push_back(text_attribute("band_names", list));
    for (HdfAttribute &a : attributes) s.attributes.push_back(a);
    return s;
}

// The scales stand before the offsets. Scales climb by 0.001 and offsets by 1, so with starts of
// 0.2 and 200, entry 3 reads 0.203 and 203.
std::vector<HdfAttribute> lists(const char *kind, int n, float scale0, float offset0) {
    return {number_attribute(std::string(kind) + "_scales", DFNT_FLOAT32,
                             ramp_list(n, scale0, 0.001f)),
            number_attribute(std::string(kind) + "_offsets", DFNT_FLOAT32,
                             ramp_list(n, offset0, 1.0f))};
}

// A 1 km granule of 20 x 15 pixels whose band data sets carry scale and offset lists.
void write_onekm(const std::string &path, bool withLists = true) {
    auto l = [&](const char *kind, int n, float s, float o) {
        return withLists ? lists(kind, n, s, o) : std::vector<HdfAttribute>{};
    };
    // Each data set starts its ramps at a different value, so a scale taken from the wrong set
    // shows up. The emissive lists hold 40 values for 16 bands, so their length does not follow
    // the band count.
    write_sds_file(path,
                   {bands("EV_1KM_RefSB", 15, 20, 15,
                          "8,9,10,11,12,13lo,13hi,14lo,14hi,15,16,17,18,19,26",
                          l("reflectance", 15, 0.3f, 300)),
                    bands("EV_250_Aggr1km_RefSB", 2, 20, 15, "1,2", l("reflectance", 2, 0.1f, 100)),
                    bands("EV_500_Aggr1km_RefSB", 5, 20, 15, "3,4,5,6,7",
                          l("reflectance", 5, 0.2f, 200)),
                    bands("EV_1KM_Emissive", 16, 20, 15,
                          "20,21,22,23,24,25,27,28,29,30,31,32,33,34,35,36",
                          l("radiance", 40, 0.4f, 400))});
}

HdfDataSet int16_grid(const std::string &name, int rows, int columns,
                      const std::function<int(int, int)> &f) {
    HdfDataSet s = data_set(name, DFNT_INT16, {rows, columns});
    std::vector<int16_t> v((size_t)rows * columns);
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) v[(size_t)r * columns + c] = (int16_t)f(r, c);
    s.values = bytes_of(v);
    return s;
}

// A MOD03 companion of rows x columns: latitudes 40..41, angles in hundredths of a degree.
void write_mod03(const std::string &path, int rows, int columns) {
    std::vector<HdfDataSet> sets = latlon_pair(rows, columns, 40.0f, 1.0f, 10.0f, 1.5f);
    // The first two pixels lie outside the range of -400 to 10000 that the height reader keeps;
    // the others pass unchanged.
    sets.push_back(int16_grid("Height", rows, columns, [](int r, int c) {
        return r == 0 && c == 0 ? -500 : r == 0 && c == 1 ? 12000 : 100;
    }));
    sets.push_back(int16_grid("SensorZenith", rows, columns,
                              [](int r, int c) { return r == 0 && c == 0 ? -50 : 3000 + c; }));
    // Column 0 has a gap of two invalid values between 100 and 131, column 1 starts with an
    // invalid value, and column 3 has no valid value at all. These are the three cases the azimuth
    // fill must tell apart.
    sets.push_back(int16_grid("SensorAzimuth", rows, columns, [](int r, int c) {
        if (c == 0) {
            const int column[6] = {700, 800, 100, -32767, -32767, 131};
            return r < 6 ? column[r] : 900;
        }
        if (c == 1) return r == 0 ? -32767 : 500;
        if (c == 3) return -32767;
        return 9000;
    }));
    // Row and column both enter the value, so a report shows which cell was sampled: 4523 is row
    // 2, column 2.
    sets.push_back(int16_grid("SolarZenith", rows, columns,
                              [](int r, int c) { return 4501 + r * 10 + c; }));
    sets.push_back(int16_grid("SolarAzimuth", rows, columns, [](int, int) { return -9000; }));
    sets.push_back(int16_grid("Range", rows, columns, [](int r, int) { return 28000 + r; }));
    write_sds_file(path, sets);
}

class L1BGeometry : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        use_test_tmp_dir();
        gryvane::remove_run_tmp_dir();  // a fresh one below this test's directory
        paramsTO.code = 28;
        // Tests swap single entries of this table for their own hooks, so the whole table is kept
        // here and put back in TearDown.
        saved = hdf_sd::calls;
        MISC_OPTIONS.atmAccuracy = 0;
        // Zero is a scale that no build in these tests yields, so even the default of 1 shows that
        // the build wrote the entry.
        for (ChannelBand *t : {RedData, GreenData, BlueData})
            for (int r = 0; r < 3; r++) t[r].scale = t[r].offset = 0;
    }
    void TearDown() override {
        // The hooks go before the base class cleans up, so its calls do not run through a test's
        // counting or failing function.
        hdf_sd::calls = saved;
        MISC_OPTIONS.atmAccuracy = 0;
        GranuleTest::TearDown();
    }
    // A 1 km granule and, unless told otherwise, its MOD03 in a directory of their own.
    std::string onekm(bool withGeo = true, bool withLists = true) {
        SDEND_ALL();
        const std::string dir = work_dir() + "/g";
        make_dirs(dir);
        write_onekm(dir + "/" + kOneKm, withLists);
        // Without the flag the write is merely skipped. A MOD03 left by an earlier call in the
        // same directory stays there, so a test that needs it missing must ask for that first.
        if (withGeo) write_mod03(dir + "/" + kGeo, 20, 15);
        return dir + "/" + kOneKm;
    }
    // Opens the granule before building, as the build relies on what the opening has set up. Gives
    // the build's own result, 1 for success and 0 for failure.
    static int build(const std::string &f) {
        open_granule(f);
        return build_MODIS1B_geometry(f.c_str());
    }
    hdf_sd::Calls saved;
};

TEST_F(L1BGeometry, ScalesComeFromTheBandEntryOfEachList) {
    const std::string f = onekm();
    ASSERT_EQ(build(f), 1);
    EXPECT_FLOAT_EQ(RedData[0].scale, 0.1f);      // band 1: entry 0
    EXPECT_FLOAT_EQ(RedData[0].offset, 100);
    // The green value is 0.2 + 1 x 0.001, which is entry 1 of "3,4,5,6,7" in EV_500_Aggr1km_RefSB.
    // Blue is entry 0 of the same list.
    EXPECT_FLOAT_EQ(GreenData[0].scale, 0.201f);  // band 2: entry 1
    EXPECT_FLOAT_EQ(GreenData[0].offset, 201);
    EXPECT_FLOAT_EQ(BlueData[0].scale, 0.2f);
    EXPECT_FLOAT_EQ(BlueData[0].offset, 200);
    // Bands 6, 7 (entries 3, 4), 18, 19 (entries 12, 13 past "13lo" and "13hi"), then the
    // emissive entries 0, 10, 11 and 8.
    const float scales[8] = {0.203f, 0.204f, 0.312f, 0.313f, 0.4f, 0.41f, 0.411f, 0.408f};
    const float offsets[8] = {203, 204, 312, 313, 400, 410, 411, 408};
    // The last four pairs belong to bands 20, 31, 32 and 29 in this order. Band 29 is entry 8, not
    // 9, because the emissive list leaves out band 26.
    for (int k = 0; k < 8; k++) {
        EXPECT_FLOAT_EQ(ATMCOR.bandScale[k], scales[k]) << k;
        EXPECT_FLOAT_EQ(ATMCOR.bandOffset[k], offsets[k]) << k;
    }
    EXPECT_EQ(ATMCOR.ATMW, 15);
    EXPECT_EQ(ATMCOR.ATMH, 20);
    EXPECT_EQ(ATMCOR.geoGridWidth, 15);
    EXPECT_EQ(ATMCOR.geoGridHeight, 20);
    // With onDisk at 0 the planes live in memory, so each correction pointer must be set.
    EXPECT_EQ(ATMCOR.onDisk, 0);
    for (int16_t *p : ATMCOR.corrections) EXPECT_NE(p, nullptr);
    EXPECT_TRUE(check_ATMCOR());
    EXPECT_STREQ(ATMCOR.l1bFileName, f.c_str());
    // The day comes from the name: "A2004123" is day 123 of 2004.
    EXPECT_EQ(ATMCOR.l1bDayOfYear, 123);
    // Cosine planes of the view and solar zeniths: -50 counts as 0 degrees.
    EXPECT_FLOAT_EQ(ATMCOR.viewZenith[0], 1.0f);
    EXPECT_NEAR(ATMCOR.solarZenith[0], std::cos(45.01 * M_PI / 180), 1e-6);
}

// Each data set is one case of how the reader walks the attributes. Entries it does not fill keep
// a scale of 1 and an offset of 0, which is how the checks see where a list stopped.
TEST_F(L1BGeometry, AttributeListsCapsAndEndMarks) {
    const std::string f = path("lists.hdf");
    std::vector<HdfAttribute> late = {
        number_attribute("reflectance_offsets", DFNT_FLOAT32, std::vector<float>{5, 6}),
        number_attribute("reflectance_scales", DFNT_FLOAT32, std::vector<float>{7, 8})};
    // The value -8421 ends a list: 2 and 3 are taken, while the mark and the 4 behind it are not.
    std::vector<HdfAttribute> stop = {number_attribute(
        "reflectance_scales", DFNT_FLOAT32, std::vector<float>{2, 3, -8421, 4})};
    write_sds_file(f, {bands("Radiances", 1, 2, 2, "1", lists("radiance", 40, 0.5f, 9)),
                       bands("Late", 1, 2, 2, "1", late), bands("Stop", 1, 2, 2, "1", stop),
                       bands("Long", 1, 2, 2, "1", lists("reflectance", 40, 1, 1)),
                       bands("Bare", 1, 2, 2, "1")});
    const int32_t sd = SDSTART(f.c_str(), DFACC_READ);
    float s[32], o[32];
    // The name is asked for in capitals although the file has "Radiances", so the match ignores
    // case. The first argument chooses the radiance lists with 1 and the reflectance lists with 0.
    ASSERT_EQ(read_anciliary_reflectance_radiance(1, sd, "RADIANCES", s, o), 1);
    EXPECT_FLOAT_EQ(s[30], 0.53f);
    EXPECT_FLOAT_EQ(o[30], 39);
    EXPECT_FLOAT_EQ(s[31], 1);  // a radiance list stops at 31 values
    EXPECT_FLOAT_EQ(o[31], 0);
    ASSERT_EQ(read_anciliary_reflectance_radiance(0, sd, "Late", s, o), 1);
    EXPECT_FLOAT_EQ(o[1], 6);
    EXPECT_FLOAT_EQ(s[0], 1);  // the offsets list ended the search
    ASSERT_EQ(read_anciliary_reflectance_radiance(0, sd, "Stop", s, o), 1);
    EXPECT_FLOAT_EQ(s[1], 3);
    EXPECT_FLOAT_EQ(s[2], 1);
    ASSERT_EQ(read_anciliary_reflectance_radiance(0, sd, "Long", s, o), 1);
    EXPECT_FLOAT_EQ(s[31], 1.031f);  // 40 values fill the 32 entries and no more
    ASSERT_EQ(read_anciliary_reflectance_radiance(0, sd, "Bare", s, o), 1);
    for (int i = 0; i < 32; i++) EXPECT_TRUE(s[i] == 1 && o[i] == 0) << i;
    // A missing data set gives 0, unlike one without lists, which gives 1 and the defaults.
    EXPECT_EQ(read_anciliary_reflectance_radiance(0, sd, "Missing", s, o), 0);
}

TEST_F(L1BGeometry, WithoutListsEveryScaleIsOne) {
    ASSERT_EQ(build(onekm(true, false)), 1);
    EXPECT_FLOAT_EQ(RedData[0].scale, 1);
    EXPECT_FLOAT_EQ(GreenData[0].offset, 0);
    for (int k = 0; k < 8; k++) EXPECT_FLOAT_EQ(ATMCOR.bandScale[k], 1) << k;
}

TEST_F(L1BGeometry, AngleGridsFillInvalidValuesAndClampHeights) {
    const std::string g = path(kGeo);
    write_mod03(g, 20, 15);
    const int32_t sd = SDSTART(g.c_str(), DFACC_READ);
    int32_t w = 0, h = 0;
    float *height = nullptr, *vz = nullptr, *sz = nullptr, *va = nullptr, *sa = nullptr;
    // The five grids are handed over to the caller, which frees them below. The zeniths arrive as
    // cosines, the azimuths as degrees.
    ASSERT_EQ(get_all_atmparam(sd, &w, &h, &height, &vz, &sz, &va, &sa), 1);
    EXPECT_EQ(w, 15);
    EXPECT_EQ(h, 20);
    EXPECT_FLOAT_EQ(height[0], -400);
    EXPECT_FLOAT_EQ(height[1], 10000);
    EXPECT_FLOAT_EQ(height[2], 100);
    // The gap is filled on a line between its valid neighbours and cut to whole hundredths: 100 +
    // 31 / 3 = 110.33 gives 110, the next 120.67 gives 120, and 131 is the real value again.
    const float column0[6] = {7, 8, 1, 1.10f, 1.20f, 1.31f};
    for (int r = 0; r < 6; r++) EXPECT_FLOAT_EQ(va[r * 15], column0[r]) << r;
    EXPECT_FLOAT_EQ(va[1], 5);  // first row takes the first valid value below it
    EXPECT_FLOAT_EQ(va[3], 0);  // a column without any valid value
    EXPECT_FLOAT_EQ(vz[0], 1);
    EXPECT_NEAR(vz[1], std::cos(30.01 * M_PI / 180), 1e-6);
    EXPECT_FLOAT_EQ(sa[0], -90);
    for (float *p : {height, vz, sz, va, sa}) std::free(p);
}

TEST_F(L1BGeometry, AccuracySwitchPrintsAndOneKilometreStaysInMemory) {
    const std::string f = onekm();
    open_granule(f);
    MISC_OPTIONS.atmAccuracy = 1;
    testing::internal::CaptureStdout();
    const int ok = build_MODIS1B_geometry(f.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(ok, 1);
    EXPECT_NE(out.find("ATMAccuracy ::: ONDISK 0 ATMCOR.ATMW 15 ATMCOR.ATMH 20 ("), std::string::npos)
        << out;
    for (int kind = 1; kind <= 5; kind++)
        EXPECT_NE(out.find("ISTORE_ATMFILES BAND: " + std::to_string(kind) + " ERRORS: 0\n"),
                  std::string::npos)
            << kind;
    // The switch alone does not move planes to files: a 1 km granule keeps them in memory and gets
    // no file name.
    EXPECT_EQ(ATMCOR.onDisk, 0);
    EXPECT_EQ(MISCFILES.atmFiles[0], nullptr);
}

// A 250 m granule of 60 x 80 pixels with 15 x 20 angle grids.
std::string quarter(const std::string &dir) {
    make_dirs(dir);
    // The data set is four times as large as the angle grids in each direction, 60 / 15 and 80 /
    // 20, so the build has to stretch the angles over the planes.
    write_sds_file(dir + "/" + kQkm, {bands("EV_250_RefSB", 2, 80, 60, "1,2",
                                            lists("reflectance", 2, 0.05f, 50))});
    write_mod03(dir + "/" + kGeo, 20, 15);
    return dir + "/" + kQkm;
}

TEST_F(L1BGeometry, QuarterKilometrePlanesAreHalvedUnlessAccuracyAsksForFiles) {
    const std::string f = quarter(work_dir() + "/q");
    ASSERT_EQ(build(f), 1);
    EXPECT_EQ(ATMCOR.productType, 2);
    // Halving takes the 60 x 80 pixels to planes of 30 x 40.
    EXPECT_EQ(ATMCOR.ATMW, 30);
    EXPECT_EQ(ATMCOR.ATMH, 40);
    EXPECT_EQ(ATMCOR.onDisk, 0);
    EXPECT_FLOAT_EQ(RedData[2].scale, 0.05f);

    // A build for the remembered file name returns without reading, so the name is dropped to
    // force a second build of the same file with the new switch.
    std::free(ATMCOR.l1bFileName);
    ATMCOR.l1bFileName = nullptr;
    MISC_OPTIONS.atmAccuracy = 1;
    testing::internal::CaptureStdout();
    const int ok = build_MODIS1B_geometry(f.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(ok, 1);
    EXPECT_NE(out.find("ATMAccuracy ::: ONDISK 1 ATMCOR.ATMW 60 ATMCOR.ATMH 80"), std::string::npos)
        << out;
    EXPECT_EQ(ATMCOR.onDisk, 1);
    EXPECT_EQ(ATMCOR.corrections[0], nullptr);
    const std::string prefix = std::string(gryvane::run_tmp_dir()) + "/GryvaneATM";
    const char *tails[3] = {"R", "G", "B"};
    for (int k = 0; k < 3; k++) {
        ASSERT_NE(MISCFILES.atmFiles[k], nullptr);
        EXPECT_EQ(std::string(MISCFILES.atmFiles[k]).rfind(prefix + tails[k], 0), 0u);
        struct stat st;
        ASSERT_EQ(stat(MISCFILES.atmFiles[k], &st), 0);
        // Each file holds two planes, A and B, of two-byte integers at full size: 60 x 80 x 2 x 2
        // = 19200 bytes.
        EXPECT_EQ(st.st_size, 60 * 80 * 2 * 2);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_TRUE(check_ATMCOR());
    float *A = nullptr, *B = nullptr;
    // Both pointers enter as null, so the call allocates the planes and this test frees them. The
    // bounds below check that the values are plausible, not exact.
    get_atmcorfile(1, &A, &B);
    ASSERT_TRUE(A && B);
    EXPECT_GT(A[0], 0.3f);
    EXPECT_LT(A[0], 1.0f);
    EXPECT_GT(B[0], 0.0f);
    EXPECT_LT(B[0], 0.2f);
    // The path is copied because destroying the files also clears the pointer that holds it.
    const std::string red = MISCFILES.atmFiles[0];
    destroy_tmp_atmfiles(0, 0);
    EXPECT_NE(access(red.c_str(), F_OK), 0);
    EXPECT_EQ(MISCFILES.atmFiles[0], nullptr);
    std::free(A);
    std::free(B);
}

TEST_F(L1BGeometry, QuarterKilometreTakesGreenAndBlueFromItsHalfKilometreCompanion) {
    const std::string dir = work_dir() + "/c";
    const std::string f = quarter(dir);
    // The value 9 is a marker: if it is still there after the build, the 500 m entries were not
    // written.
    RedData[1].scale = GreenData[1].scale = 9;
    ASSERT_EQ(build(f), 1);
    EXPECT_EQ(ATMCOR.qkmCompanions, 0);  // without both companions only red is read
    EXPECT_FLOAT_EQ(RedData[2].scale, 0.05f);
    EXPECT_FLOAT_EQ(RedData[1].scale, 9);
    EXPECT_FLOAT_EQ(GreenData[1].scale, 9);

    // The second build must find the new companions, so the open files, the last file name and the
    // name of the built granule are all forgotten first.
    SDEND_ALL();
    LASTHDFFileName.clear();
    std::free(ATMCOR.l1bFileName);
    ATMCOR.l1bFileName = nullptr;
    write_onekm(dir + "/" + kOneKm);
    write_sds_file(dir + "/" + kHkm,
                   {bands("EV_250_Aggr500_RefSB", 2, 40, 30, "1,2", lists("reflectance", 2, 0.6f, 600)),
                    bands("EV_500_RefSB", 5, 40, 30, "3,4,5,6,7", lists("reflectance", 5, 0.7f, 700))});
    ASSERT_EQ(build(f), 1);
    EXPECT_EQ(ATMCOR.qkmCompanions, 2);
    // Red comes from the aggregated 250 m set of the companion. Green is entry 1 of "3,4,5,6,7",
    // so 0.7 + 0.001 = 0.701, and blue is entry 0.
    EXPECT_FLOAT_EQ(RedData[1].scale, 0.6f);
    EXPECT_FLOAT_EQ(GreenData[1].scale, 0.701f);
    EXPECT_FLOAT_EQ(GreenData[1].offset, 701);
    EXPECT_FLOAT_EQ(BlueData[1].scale, 0.7f);
    EXPECT_EQ(ATMCOR.ATMW, 30);  // still the 250 m red data set, halved
}

TEST_F(L1BGeometry, HalfKilometrePlanesKeepTheirSize) {
    const std::string dir = work_dir() + "/h";
    make_dirs(dir);
    write_sds_file(dir + "/" + kHkm, {bands("EV_250_Aggr500_RefSB", 2, 40, 30, "1,2"),
                                      bands("EV_500_RefSB", 5, 40, 30, "3,4,5,6,7")});
    write_mod03(dir + "/" + kGeo, 20, 15);
    // Only 250 m planes are halved. The 30 x 40 pixels here stay as they are, although the angle
    // grids are just 15 x 20.
    ASSERT_EQ(build(dir + "/" + kHkm), 1);
    EXPECT_EQ(ATMCOR.productType, 1);
    EXPECT_EQ(ATMCOR.ATMW, 30);
    EXPECT_EQ(ATMCOR.ATMH, 40);
}

int reads = 0;
// Passes on through library_calls() and not through hdf_sd::calls, where this function itself is
// installed and would call itself without end.
intn counting_read(int32 sds, int32 *start, int32 *stride, int32 *count, void *data) {
    reads++;
    return hdf_sd::library_calls().readdata(sds, start, stride, count, data);
}
int32 counting_select(int32 sd, int32 index) {
    reads++;
    return hdf_sd::library_calls().select(sd, index);
}

TEST_F(L1BGeometry, SecondBuildOfTheSameFileReadsNothing) {
    const std::string f = onekm();
    ASSERT_EQ(build(f), 1);
    int16_t *red = ATMCOR.corrections[0];
    // Counting starts after the first build, which does read. The hooks cover data reads as well
    // as data set selection, both in one counter.
    reads = 0;
    hdf_sd::calls.readdata = counting_read;
    hdf_sd::calls.select = counting_select;
    EXPECT_EQ(build_MODIS1B_geometry(f.c_str()), 1);
    EXPECT_EQ(reads, 0);
    // The same pointer shows that the planes were kept and not freed and made again.
    EXPECT_EQ(ATMCOR.corrections[0], red);
}

// Fails for one data set and passes the others to the library, so the build breaks off after it
// has already read several grids. The name is asked from the library directly, as the handle does
// not tell it.
intn failing_solar_zenith(int32 sds, int32 *start, int32 *stride, int32 *count, void *data) {
    char name[256] = "";
    int32 rank = 0, dims[H4_MAX_VAR_DIMS], type = 0, attributes = 0;
    SDgetinfo(sds, name, &rank, dims, &type, &attributes);
    if (std::strcmp(name, "SolarZenith") == 0) return -1;
    return hdf_sd::library_calls().readdata(sds, start, stride, count, data);
}

TEST_F(L1BGeometry, FailuresGiveZeroWithTheirMessages) {
    // This call must come before the one that writes the MOD03, as both use the same directory.
    const std::string lone = onekm(false);
    EXPECT_EQ(build(lone), 0);
    EXPECT_EQ(ATMCOR.l1bFileName, nullptr);

    const std::string junk = path("junk.hdf");
    FILE *fp = std::fopen(junk.c_str(), "w");
    std::fputs("not hdf", fp);
    std::fclose(fp);
    ATMCOR.productType = 0;
    testing::internal::CaptureStdout();
    // Calls the build without opening the granule first, so the failing open happens inside the
    // build, and the whole output can be compared.
    EXPECT_EQ(build_MODIS1B_geometry(junk.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error on open file_id data -1 ) " + junk + "\nGeometry files unknown!!\n");

    const std::string f = onekm();
    open_granule(f);
    // Set after the granule is open, so that the failure falls into the build.
    hdf_sd::calls.readdata = failing_solar_zenith;
    testing::internal::CaptureStdout();
    EXPECT_EQ(build_MODIS1B_geometry(f.c_str()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // SolarZenith is the sixth data set of the companion (index 5).
    EXPECT_NE(out.find("10)HDF read error 5:SolarZenith\n10)HDF read error!!\n"), std::string::npos)
        << out;
    // A failed build leaves no name behind, so a later call does not take the file for built, and
    // the view plane is gone too.
    EXPECT_EQ(ATMCOR.l1bFileName, nullptr);
    EXPECT_EQ(ATMCOR.viewZenith, nullptr);
}

TEST_F(L1BGeometry, PixelGeometryIsSampledAtTheCompanionScale) {
    const std::string f = onekm();
    open_granule(f);
    release_geolocation_stages();
    // At twice the companion's size the pixel position is halved: 4 / 2 = 2, and 3 / 2 = 1.5 goes
    // up to 2. Each value below is therefore that of row 2, column 2.
    ATMCOR.fileGeoWidth = 30;
    ATMCOR.fileGeoHeight = 40;  // twice the companion's rows: r = 2
    std::string text = "Pixel";
    float g[6];
    ASSERT_EQ(extract_more_parameters(f.c_str(), 3, 4, &text, g), 1);
    EXPECT_EQ(text,
              "Pixel\n"
              "         Height:  100     meters\n"
              "   SensorZenith: 3002        30.020 degrees\n"
              "  SensorAzimuth: 9000        90.000 degrees\n"
              "    SolarZenith: 4523        45.230 degrees\n"
              "   SolarAzimuth:-9000       -90.000 degrees\n"
              "          Range:28002        700050 meters\n");
    // The numbers come in the order of the text lines. The range is 28002 counts of 25 m, which
    // makes 700050 m.
    EXPECT_FLOAT_EQ(g[0], 100);
    EXPECT_FLOAT_EQ(g[3], 45.23f);
    EXPECT_FLOAT_EQ(g[5], 700050);
    const std::string lone = path("alone/" + std::string(kOneKm));
    make_dirs(path("alone"));
    write_onekm(lone);
    EXPECT_EQ(extract_more_parameters(lone.c_str(), 3, 4, nullptr, g), -1);
}

TEST_F(L1BGeometry, OnePixelCorrectionWritesOnlyTheBandsOfItsDataSet) {
    const std::string f = onekm();
    ASSERT_EQ(build(f), 1);
    int32_t counts[16];
    float scales[16], offsets[16], out[16];
    for (int i = 0; i < 16; i++) counts[i] = 1000, scales[i] = 0.0001f, offsets[i] = 0;
    auto run = [&](const char *name) {
        // The marker 8421 is laid into each entry before the call, so an entry that differs
        // afterwards was written by it.
        for (float &v : out) v = 8421;
        float g[6];
        set_one_pixel_atm_cor(f.c_str(), 16, g, counts, name, 5, 5, 10, 40.5f, out, scales,
                              offsets);
        std::vector<int> changed;
        for (int i = 0; i < 16; i++)
            if (out[i] != 8421) changed.push_back(i);
        return changed;
    };
    // Entries 12 and 13 of this set are bands 18 and 19. The 250 m set has only its first band
    // corrected, the 500 m set its first two, and emissive bands are left alone.
    EXPECT_EQ(run("EV_1KM_RefSB"), (std::vector<int>{12, 13}));
    EXPECT_EQ(run("EV_250_Aggr1km_RefSB"), (std::vector<int>{0}));
    EXPECT_EQ(run("EV_500_Aggr1km_RefSB"), (std::vector<int>{0, 1}));
    EXPECT_TRUE(run("EV_1KM_Emissive").empty());

    // The per-pixel form agrees with the stored planes of the same pixel, at the latitude
    // the planes sampled.
    int32_t lw = 0, lh = 0;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&lw, &lh, &lat, &lon);
    // The pixel position is scaled to the size of the latitude grid, row by lh / 20 and column by
    // lw / 15, and then turned into a row-major index.
    const float latitude = lat ? lat[(long)lw * (long)(5.0f * lh / 20) + (long)(5.0f * lw / 15)] : 0;
    for (float &v : out) v = 8421;
    float g[6];
    set_one_pixel_atm_cor(f.c_str(), 16, g, counts, "EV_250_Aggr1km_RefSB", 5, 5, 10, latitude,
                          out, scales, offsets);
    float *A = nullptr, *B = nullptr;
    get_atmcorfile(1, &A, &B);
    ASSERT_TRUE(A && B);
    // A count of 1000 with a scale of 0.0001 is a reflectance of 0.1, corrected as 0.1 / A - B.
    // The stored planes are cut to steps of 0.0001, hence the tolerance.
    const float planes = 0.1f / A[5 * 15 + 5] - B[5 * 15 + 5];
    EXPECT_NEAR(out[0], planes, 5e-4);
    std::free(A);
    std::free(B);
}

// Shrinks the planes to 2 x 1 pixels after the common setup, so that tests can hand in short
// arrays and work out each pixel by hand.
class AtmPlanes : public L1BGeometry {
protected:
    void SetUp() override {
        L1BGeometry::SetUp();
        ATMCOR.ATMW = 2;
        ATMCOR.ATMH = 1;
    }
};

TEST_F(AtmPlanes, RelativeAzimuthAndPolarPlanes) {
    EXTRABANDS.polarMode = 1;
    create_tmp_atmfiles(1);
    ASSERT_EQ(ATMCOR.onDisk, 0);
    float h[2] = {0, 0}, muv[2] = {1, 0.8f}, mus[2] = {1, 0.6f}, A[2] = {0, 0}, B[2] = {0, 0};
    // The relative azimuth is solar minus view, plus 360 when negative: -170 - 170 + 360 = 20 and
    // 10 - 20 + 360 = 350. It replaces the solar values in place.
    float solar[2] = {-170, 10}, view[2] = {170, 20};
    gryvane::compute_correction_planes(h, view, solar, muv, mus, A, B, 1);
    EXPECT_FLOAT_EQ(solar[0], 20);
    EXPECT_FLOAT_EQ(solar[1], 350);
    int16_t *phis = nullptr, *phiv = nullptr;
    get_atmcorfile(6, &phis);
    get_atmcorfile(7, &phiv);
    ASSERT_TRUE(phis && phiv);
    // The stored planes keep the azimuths from before that replacement, in hundredths of a degree:
    // -170 gives -17000 and 20 gives 2000.
    EXPECT_EQ(phis[0], -17000);
    EXPECT_EQ(phiv[1], 2000);
    std::free(phis);
    std::free(phiv);
    // Band 18 and 19 planes are only made for 1 km granules.
    float *a = nullptr, *b = nullptr;
    get_atmcorfile(4, &a, &b);
    EXPECT_FLOAT_EQ(a[0], 0);
    std::free(a);
    std::free(b);
}

TEST_F(AtmPlanes, KindOneTwiceReusesTheCallersPlanes) {
    create_tmp_atmfiles(0);
    // Stored as integers of 1/10000, 3.2 would be 32000 and is held at 31000, which reads back as
    // 3.1. The -0.00005 becomes -0.5 and is cut to 0.
    const float A[2] = {3.2f, 0.5f}, B[2] = {-0.00005f, 0.1f};
    store_atmfiles(1, A, B, 0);
    float *a = nullptr, *b = nullptr;
    get_atmcorfile(1, &a, &b);
    float *firstA = a, *firstB = b;
    // The pointers are no longer null, so the call fills the planes they point to instead of
    // allocating new ones.
    get_atmcorfile(1, &a, &b);
    EXPECT_EQ(a, firstA);
    EXPECT_EQ(b, firstB);
    EXPECT_FLOAT_EQ(a[0], 3.1f);
    EXPECT_FLOAT_EQ(a[1], 0.5f);
    EXPECT_FLOAT_EQ(b[0], 0);
    EXPECT_FLOAT_EQ(b[1], 0.1f);
    std::free(a);
    std::free(b);
}

TEST_F(AtmPlanes, FilesThatCannotBeHadGiveNeutralPlanes) {
    MISC_OPTIONS.atmAccuracy = 1;
    testing::internal::CaptureStdout();
    create_tmp_atmfiles(1);
    // A directory in the way of the green file: it can be neither written nor read.
    const int made = MISCFILES.atmFiles[1] ? mkdir(MISCFILES.atmFiles[1], 0700) : -1;
    const float A[2] = {0.9f, 0.8f}, B[2] = {0.01f, 0.02f};
    store_atmfiles(1, A, B, 0);
    store_atmfiles(2, A, B, 0);
    store_atmfiles(3, A, B, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // These checks wait until the capture has ended, because a failed ASSERT leaves the function
    // and would leave the output captured.
    ASSERT_EQ(ATMCOR.onDisk, 1);
    ASSERT_EQ(made, 0);
    EXPECT_NE(out.find("Unable to open temporary files!! (" + std::string(MISCFILES.atmFiles[1]) +
                       ")\n"),
              std::string::npos)
        << out;
    // Searches on from just behind the first hit, so the message must stand there once: the red
    // and blue files were written.
    EXPECT_EQ(out.find("Unable to open temporary files", out.find("Unable") + 1), std::string::npos);
    float *a = nullptr, *b = nullptr;
    get_atmcorfile(1, &a, &b);
    EXPECT_FLOAT_EQ(a[1], 0.8f);
    // The caller's planes still hold the red values. The failed read must overwrite them with A =
    // 1 and B = 0, which leave a reflectance as it is.
    get_atmcorfile(2, &a, &b);
    EXPECT_FLOAT_EQ(a[0], 1);
    EXPECT_FLOAT_EQ(b[1], 0);
    std::free(a);
    std::free(b);
    rmdir(MISCFILES.atmFiles[1]);
}

}  // namespace
