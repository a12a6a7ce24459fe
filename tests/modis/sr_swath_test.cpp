// Swath surface-reflectance composites: the resolution rule, the true colour at 1 km and
// 250 m (window, preview, export, mosaic) and the thermal-anomaly composite.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "batch/batch.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/composites.h"
#include "modis/modis.h"
#include "modis/rgb.h"
#include "proj/proj.h"
#include "support/child.h"
#include "support/test_env.h"
#include "support/tiff_pixels.h"

using modis_test::GranuleTest;

namespace {

using gryvane_test::HdfDataSet;

// Builds a 16-bit band by repeating `pattern` in row-major order across row ends. A column keeps
// one value down the band only when the width is a multiple of the pattern length, as with five
// values on 20 columns. `pattern` must not be empty, because its size is the divisor.
HdfDataSet filled(const std::string &name, int w, int h, const std::vector<int16_t> &pattern) {
    std::vector<int16_t> v(size_t(w) * h);
    for (size_t i = 0; i < v.size(); i++) v[i] = pattern[i % pattern.size()];
    // The extent goes in as rows, then columns. Type code 22 is HDF's DFNT_INT16, so the bytes set
    // next must be two per cell.
    HdfDataSet d = gryvane_test::data_set(name, 22, {h, w});
    d.values = gryvane_test::bytes_of(v);
    return d;
}

// A swath granule: 1 km 20 x 16, 500 m 40 x 32, 250 m 80 x 64, geolocation at 1 km on a
// 0.01 degree lattice from 10 E, 41.5 N.
std::string write_swath(const std::string &file) {
    std::vector<HdfDataSet> sets;
    sets.push_back(filled("1km Atmospheric Optical Depth Band 1", 20, 16, {0}));
    const char *bands[3] = {"Band 1", "Band 4", "Band 3"};
    // Over the 0-2000 range these give bytes 255, 128 and 64. Three different values let a swapped
    // channel show up in every colour check.
    const int16_t values[3] = {2000, 1000, 500};
    for (int c = 0; c < 3; c++) {
        sets.push_back(filled(std::string("1km Surface Reflectance ") + bands[c], 20, 16, {values[c]}));
        sets.push_back(filled(std::string("500m Surface Reflectance ") + bands[c], 40, 32, {values[c]}));
    }
    // Half of the 500 m band 1, so the sharpening ratio is 1000 / 2000 = 0.5. Green 1000 then
    // becomes 500 and blue 500 becomes 250, or bytes 64 and 32.
    sets.push_back(filled("250m Surface Reflectance Band 1", 80, 64, {1000}));
    // Covers the middle, both sides of the upper limit, zero and a negative value of the 0-3000
    // stretch. Five values divide the 20 columns evenly, so the thermal test can predict a cell
    // from its index modulo 5.
    sets.push_back(filled("BAND20ALBEDO", 20, 16, {1500, 2999, 3000, 0, -20}));
    // Bands 6 and 7 hold different values, yet the thermal test expects 128 from both, so the two
    // must be stretched over different ranges.
    sets.push_back(filled("1km Surface Reflectance Band 6", 20, 16, {3000}));
    sets.push_back(filled("1km Surface Reflectance Band 7", 20, 16, {2500}));
    std::vector<float> lat(20 * 16), lon(lat.size());
    for (int r = 0; r < 16; r++)
        for (int j = 0; j < 20; j++) {
            // Latitude falls with the row, so row 0 is north. The last row lies at 41.35 and the
            // last column at 10.19, which are the limits the "equal" box of the command-file test
            // repeats.
            lat[size_t(r) * 20 + j] = 41.5f - 0.01f * r;
            lon[size_t(r) * 20 + j] = 10.0f + 0.01f * j;
        }
    HdfDataSet la = gryvane_test::data_set("Latitude", 5, {16, 20});
    la.values = gryvane_test::bytes_of(lat);
    HdfDataSet lo = gryvane_test::data_set("Longitude", 5, {16, 20});
    lo.values = gryvane_test::bytes_of(lon);
    sets.push_back(la);
    sets.push_back(lo);
    // Selecting this empty data set of 250 m size makes the rule choose 250 m.
    HdfDataSet big = gryvane_test::data_set("Selector", 22, {8120, 5416});
    // Only the dimensions matter to the resolution rule. Values for 8120 x 5416 16-bit cells would
    // take about 88 MB.
    big.writeValues = false;
    sets.push_back(big);
    gryvane_test::write_sds_file(file, sets);
    return file;
}

// Each test gets a freshly written granule and known display settings. The builders work through
// global records that outlive a test, so whatever is changed here has to be put back or released
// in TearDown.
class SrSwath : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        use_test_tmp_dir();
        RGBSHIFT = RGBSHIFT_START;
        MISC_OPTIONS.brightness = 0;
        AUTOCOLORSTR.automatic = 0;
        savedFiller_ = MISC_OPTIONS.bottom_pixel_filler;
        // A negative filler switches the hole filler off, so empty cells next to the granule stay
        // empty instead of taking a neighbour's value.
        MISC_OPTIONS.bottom_pixel_filler = -1;
        addings = 0;
        file_ = write_swath(path("MOD09.A2004123.1030.hdf"));
    }
    void TearDown() override {
        setup_WINDOWKEEPTRACK(0, 0, 0, 0);
        MISC_OPTIONS.bottom_pixel_filler = savedFiller_;
        std::free(TOWOMOD.outputBuffer);
        // The pointer and the byte count are cleared along with the free, since the record is
        // global and the next build would otherwise find a dangling buffer.
        TOWOMOD.outputBuffer = nullptr;
        TOWOMOD.outputBytes = 0;
        GranuleTest::TearDown();
    }
    // Opens the granule with the data set `selected` chosen in the content list.
    void open(const std::string &selected, int code) {
        // The order matters: entry_of searches the content list, so the granule is opened first,
        // and the selection is in place before the geolocation is built. A failed ASSERT here
        // leaves only this helper, not the test that called it.
        open_granule(file_);
        paramsTO.code = code;
        HDFFILE.current = entry_of(selected);
        ASSERT_GE(HDFFILE.current, 0) << selected;
        ASSERT_EQ(build_1km_latlon_resolution(file_.c_str(), 1, 0), 1);
    }
    // Finds a data set by the end of its content line, looking only at entries of kind 2. The
    // first match wins, so a short name such as "Band 1" could hit another resolution. Returns -1
    // when nothing matches.
    static int entry_of(const std::string &name) {
        for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++) {
            if (HDFFILE.kind[i] != 2) continue;
            const std::string line = HDFFILE.line[i];
            // The length test comes first because the subtraction is unsigned: a line shorter than
            // the name would wrap to a huge start position and make compare throw.
            if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
                return i;
        }
        return -1;
    }
    std::string file_;
    int savedFiller_ = 0;
};

TEST_F(SrSwath, ResolutionFollowsTheSelectedDataSet) {
    const std::string sizes = path("sizes.hdf");
    // The last three cases probe the edges. 2000 x 2030 and 1999 x 3000 both leave the 1 km class,
    // so either side can be enough for that, while 5001 x 5000 is still 500 m, so a width just
    // over 5000 does not by itself select 250 m.
    struct Size {
        int w, h, type, code;
    } cases[] = {{1354, 2030, 6, 3}, {2708, 4060, 4, 0}, {5416, 8120, 7, 250},
                 {2000, 2030, 4, 0}, {1999, 3000, 4, 0}, {5001, 5000, 4, 0}};
    std::vector<HdfDataSet> sets;
    for (const Size &s : cases) {
        HdfDataSet d = gryvane_test::data_set("set " + std::to_string(s.w) + "x" +
                                                  std::to_string(s.h),
                                              22, {s.h, s.w});
        d.writeValues = false;
        sets.push_back(d);
    }
    gryvane_test::write_sds_file(sizes, sets);
    open_granule(sizes);
    const int32_t sd = SDSTART(sizes.c_str(), 1);
    for (const Size &s : cases) {
        // Packs both sizes into one readable number: 1354 x 2030 shows as 13542030.
        SCOPED_TRACE(s.w * 10000 + s.h);
        HDFFILE.current = entry_of("set " + std::to_string(s.w) + "x" + std::to_string(s.h));
        ASSERT_GE(HDFFILE.current, 0);
        // Type and code are set again for each size so that no result carries over. Starting the
        // code at -1, which is no expected answer, proves that it was written even where the type
        // stays 4.
        ATMCOR.productType = 4;
        int code = -1;
        set_1km500mMOD09(sd, &code);
        EXPECT_EQ(ATMCOR.productType, s.type);
        EXPECT_EQ(code, s.code);
    }
    HDFFILE.current = -1;
    // With nothing selected the type is left alone and the code falls back to 3. The 250 m tests
    // rely on this to keep type 7 after clearing the selection.
    ATMCOR.productType = 7;
    int code = -1;
    set_1km500mMOD09(sd, &code);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(ATMCOR.productType, 7);
    HDFFILE.current = entry_of("set 5416x8120");
    // A product of type 3 is outside the rule: even with a 250 m sized entry selected, neither the
    // type nor the code changes.
    ATMCOR.productType = 3;
    code = 0;
    set_1km500mMOD09(sd, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ATMCOR.productType, 3);
}

TEST_F(SrSwath, WindowAtOneKilometreKeepsTheBandsWithNoDataAround) {
    open("1km Surface Reflectance Band 4", 28);
    EXPECT_EQ(ATMCOR.productType, 6);
    unsigned char *r = nullptr, *g = nullptr, *b = nullptr;
    // No size is passed, so the dimensions for the loop are read from TOWOMOD after the build.
    ASSERT_EQ(build_modis_rgbMOD09VRIK(file_.c_str(), &r, &g, &b, 0, 0), 1);
    EXPECT_DOUBLE_EQ(paramsTO.pixelSizeLon, 0.004496605);
    EXPECT_DOUBLE_EQ(paramsTO.pixelSizeLat, 0.004496605);
    const WindowRangeTrack &k = WINDOWKEEPTRACK;
    const int W = TOWOMOD.requestedWidth, H = TOWOMOD.requestedHeight;
    ASSERT_NE(k.red, nullptr);
    ASSERT_NE(k.blue, nullptr);
    EXPECT_EQ(k.number_type, 22);
    int data = 0, other = 0;
    for (int i = 0; i < W * H; i++) {
        // A cell must hold all three bands or be empty in all three, 8421 being the empty mark of
        // the 16-bit planes. Anything else, such as red without blue, is counted in `other`, which
        // has to stay 0.
        if (k.red[i] == 2000 && k.green[i] == 1000 && k.blue[i] == 500) {
            data++;
            EXPECT_EQ(r[i], 255);
            EXPECT_EQ(g[i], 128);
            EXPECT_EQ(b[i], 64);
        } else if (!(k.red[i] == 8421 && k.green[i] == 8421 && k.blue[i] == 8421)) {
            other++;
        }
    }
    EXPECT_GT(data, W * H / 2);
    EXPECT_EQ(other, 0);
    std::free(r), std::free(g), std::free(b);
}

// At 250 m red is band 1 itself and green and blue the 500 m bands scaled by band 1's
// ratio (1000 at 250 m over 2000 at 500 m). The fixture's sizes all fall in the 1 km class
// of the resolution rule, so the 250 m twins are called with no entry selected.
TEST_F(SrSwath, TwoHundredFiftyMetreBuildsSharpenGreenAndBlue) {
    open("250m Surface Reflectance Band 1", 28);
    HDFFILE.current = -1;
    ATMCOR.productType = 7;
    unsigned char *r = nullptr, *g = nullptr, *b = nullptr;
    ASSERT_EQ(build_modis_rgbMOD09VRIK250(file_.c_str(), &r, &g, &b, 0, 0), 1);
    EXPECT_EQ(ATMCOR.productType, 7);
    EXPECT_EQ(TOWOMOD.dataWidth, 80);
    // Half the pixel size of the 1 km window, 0.004496605 / 2.
    EXPECT_DOUBLE_EQ(paramsTO.pixelSizeLon, 0.0022483025);
    const WindowRangeTrack &k = WINDOWKEEPTRACK;
    const int W = TOWOMOD.requestedWidth, H = TOWOMOD.requestedHeight;
    int data = 0;
    for (int i = 0; i < W * H; i++)
        if (k.red[i] == 1000) {
            data++;
            // The kept planes hold the sharpened 16-bit values, while r, g and b hold the same
            // cells after the 0-2000 stretch: 1000, 500 and 250 become 128, 64 and 32.
            EXPECT_EQ(k.green[i], 500);
            EXPECT_EQ(k.blue[i], 250);
            EXPECT_EQ(r[i], 128);
            EXPECT_EQ(g[i], 64);
            EXPECT_EQ(b[i], 32);
        }
    EXPECT_GT(data, W * H / 2);
    std::free(r), std::free(g), std::free(b);

    // The preview at 250 m: the same values, unprojected.
    paramsTO.code = 30;
    // Drops the planes kept by the window build, so that finding them again after the preview
    // proves the preview stored its own.
    setup_WINDOWKEEPTRACK(0, 0, 0, 0);
    TOWOMOD.squarePixel = 0;
    r = g = b = nullptr;
    ASSERT_EQ(build_modis_rgbRAWMOD09VRIK250(file_.c_str(), &r, &g, &b, 40, 32, 1), 1);
    ASSERT_NE(WINDOWKEEPTRACK.green, nullptr);
    EXPECT_EQ(WINDOWKEEPTRACK.red[0], 1000);
    EXPECT_EQ(WINDOWKEEPTRACK.green[40 * 32 - 1], 500);
    EXPECT_EQ(b[0], 32);
    std::free(r), std::free(g), std::free(b);

}

TEST_F(SrSwath, TwoHundredFiftyMetreSelectionReachesTheTwinsEverywhere) {
    // Goes through the general builders rather than the 250 m ones: the selected size alone has to
    // turn the type to 7 and lead the window, the export and the plane files to the sharpened
    // values.
    open("Selector", 28);
    unsigned char *r = nullptr, *g = nullptr, *b = nullptr;
    ASSERT_EQ(build_modis_rgbMOD09VRIK(file_.c_str(), &r, &g, &b, 0, 0), 1);
    EXPECT_EQ(ATMCOR.productType, 7);
    EXPECT_DOUBLE_EQ(paramsTO.pixelSizeLon, 0.0022483025);
    std::free(r), std::free(g), std::free(b);

    paramsTO.code = 30;
    // Half the 80 x 64 size of the 250 m band. The bands are constant, so the expected colour does
    // not depend on which source cells are picked.
    USERGEOMETRY.width = 40, USERGEOMETRY.height = 32;
    unsigned char *image = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(build_modis_RGBSPECFORMATMOD09VRIK(file_.c_str(), &image, &w, &h), 1);
    ASSERT_EQ(w, 40);
    ASSERT_EQ(h, 32);
    int wrong = 0;
    for (int i = 0; i < w * h; i++)
        if (image[3 * i] != 128 || image[3 * i + 1] != 64 || image[3 * i + 2] != 32) wrong++;
    EXPECT_EQ(wrong, 0);
    std::free(image);

    const std::string base = path("quarter");
    ASSERT_EQ(build_modis_RGBSPECFORMATONFILEMOD09VRIK(file_.c_str(), base.c_str(), 1, -1, 0, 0,
                                                       0, nullptr),
              1);
    std::ifstream green(base + ".G", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(green)), std::istreambuf_iterator<char>());
    // Comparing whole strings checks the size and the content together: one byte for each of the
    // 40 x 32 cells, all holding the sharpened green.
    EXPECT_EQ(bytes, std::string(40 * 32, char(64)));
}

TEST_F(SrSwath, ExportAndMosaicOnTheSwathGrid) {
    open("1km Surface Reflectance Band 1", 30);
    USERGEOMETRY.width = 20, USERGEOMETRY.height = 16;
    unsigned char *image = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(build_modis_RGBSPECFORMATMOD09VRIK(file_.c_str(), &image, &w, &h), 1);
    ASSERT_EQ(w, 20);
    ASSERT_EQ(h, 16);
    int wrong = 0;
    for (int i = 0; i < w * h; i++)
        if (image[3 * i] != 255 || image[3 * i + 1] != 128 || image[3 * i + 2] != 64) wrong++;
    EXPECT_EQ(wrong, 0);
    std::free(image);

    const std::string base = path("swath");
    ASSERT_EQ(build_modis_RGBSPECFORMATONFILEMOD09VRIK(file_.c_str(), base.c_str(), 1, -1, 0, 0,
                                                       0, nullptr),
              1);
    std::ifstream blue(base + ".B", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(blue)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string(20 * 16, char(64)));
    std::ifstream met(base + ".met");
    std::stringstream text;
    text << met.rdbuf();
    // rfind with start position 0 can match only at the beginning, so this checks how the log
    // starts and leaves the rest of it open.
    EXPECT_EQ(text.str().rfind(std::string(58, '=') + "\n" + file_ + "\nCreate/Update RGB file:" +
                                   base + ".met\nFull area size: 16 lines 20 columns\n",
                               0),
              0u)
        << text.str();
}

TEST_F(SrSwath, ThermalAnomaliesStretchEachChannelOverItsRange) {
    open("500m Surface Reflectance Band 1", 30);
    // The 1 km bands whatever the type.
    HDFFILE.current = -1;
    // Type 4 stands for a 500 m selection. The build must still deliver the 1 km bands and leave
    // the type as it was.
    ATMCOR.productType = 4;
    unsigned char *r = nullptr, *g = nullptr, *b = nullptr, *image = nullptr;
    int w = 0, h = 0;
    TOWOMOD.squarePixel = 0;
    ASSERT_EQ(build_modis_rgbRAWMOD09THERMALVRIK(file_.c_str(), &r, &g, &b, &w, &h, 20, 16), 1);
    EXPECT_EQ(ATMCOR.productType, 4);
    ASSERT_EQ(w, 20);
    ASSERT_EQ(h, 16);
    // With null green and blue pointers the same builder returns one interleaved image through the
    // first pointer. It is compared with the separate planes below.
    ASSERT_EQ(build_modis_rgbRAWMOD09THERMALVRIK(file_.c_str(), &image, nullptr, nullptr, &w, &h,
                                                 20, 16),
              1);
    // 1500 x 256 / 3000 is 128, 2999 gives 255.9 and is cut to 255, 3000 would give 256 and is
    // limited to 255, and both 0 and -20 end at 0.
    const int red[5] = {128, 255, 255, 0, 0};
    for (int i = 0; i < 20 * 16; i++) {
        EXPECT_EQ(r[i], red[i % 5]) << i;
        EXPECT_EQ(g[i], 128);
        EXPECT_EQ(b[i], 128);
        EXPECT_EQ(image[3 * i], r[i]);
        EXPECT_EQ(image[3 * i + 1], g[i]);
        EXPECT_EQ(image[3 * i + 2], b[i]);
    }
    std::free(r), std::free(g), std::free(b), std::free(image);

    // Reprojected: nearest pixels only, planes and image alike.
    SDEND_ALL();
    open("1km Surface Reflectance Band 1", 28);
    r = g = b = image = nullptr;
    // Drops any size left by the unprojected build before 30 x 24 is asked for.
    TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 0;
    ASSERT_EQ(build_modis_rgbMOD09THERMALVRIK(file_.c_str(), &r, &g, &b, &w, &h, 30, 24), 1);
    ASSERT_EQ(build_modis_rgbMOD09THERMALVRIK(file_.c_str(), &image, nullptr, nullptr, &w, &h,
                                              30, 24),
              1);
    EXPECT_DOUBLE_EQ(paramsTO.pixelSizeLon, 0.004496605);
    int data = 0;
    for (int i = 0; i < w * h; i++) {
        // Averaging neighbours would produce values between 0, 128 and 255, so this set of three
        // shows that source pixels were copied whole.
        EXPECT_TRUE(r[i] == 0 || r[i] == 128 || r[i] == 255) << int(r[i]);
        // Green marks the cells inside the granule, since red may be 0 there as well as in the
        // background.
        if (g[i] == 128) data++;
        EXPECT_EQ(image[3 * i], r[i]);
        EXPECT_EQ(image[3 * i + 2], b[i]);
    }
    EXPECT_GT(data, w * h / 2);
    std::free(r), std::free(g), std::free(b), std::free(image);
}

// The thermal-anomaly composite of a command file on LINEAR boxes inside, around and equal
// to the granule, after a 500 m band was selected: every box builds, the bands' colour
// inside the granule, the background around it.
TEST_F(SrSwath, ThermalAnomaliesOnLinearBoxesFromACommandFile) {
    const std::string dir = gryvane_test::tmp_dir();
    const struct {
        const char *what;
        double box[4];  // lat min, lat max, lon min, lon max
    } boxes[] = {{"inside", {41.38, 41.47, 10.03, 10.16}},
                 {"around", {41.3, 41.6, 9.9, 10.3}},
                 {"equal", {41.35, 41.5, 10.0, 10.19}}};
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.what);
        char geometry[256];
        std::snprintf(geometry, sizeof geometry,
                      "ProjectionTo=LINEAR LatitudeMinTo=%g LatitudeMaxTo=%g LongitudeMinTo=%g "
                      "LongitudeMaxTo=%g WidthTo=60 HeightTo=50",
                      b.box[0], b.box[1], b.box[2], b.box[3]);
        const std::string out = std::string(b.what) + ".tif";
        // The commands run in order: the data set is selected from the input file named before it,
        // and the image is created last, once composite and geometry are set.
        gryvane_test::write_file(
            dir + "/thermal.cmd",
            "SET_OUTPUT_DIRECTORY " + dir + "\nSET_INPUT_HDF_FILE " + file_ +
                "\nSELECT_SDS SDSName=\"500m Surface Reflectance Band 1\"\n"
                "SET_IMAGE_RGB_COMPOSITE THERMALANOMALIES\nSET_PROJECTION_TO_GEOMETRY " +
                geometry + "\nCREATE_MODIS_GEOTIFF_IMAGE FileName=" + out + "\n");
        gryvane_test::ChildOptions o;
        o.args = {dir + "/thermal.cmd"};
        // The program runs in a child process without a display, so the command file has to work
        // in batch use.
        o.unsetEnv = {"DISPLAY"};
        o.timeoutSeconds = 120;
        const gryvane_test::ChildResult r = gryvane_test::run_gryvane(o);
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        const gryvane_test::RgbPixels image = gryvane_test::read_tiff_rgb(dir + "/" + out);
        ASSERT_FALSE(image.rgb.empty()) << r.out;
        int granule = 0, background = 0;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                const std::vector<int> p = image.at(x, y);
                // Green and blue are constant inside the granule, so they identify it even where
                // red is 0, which a test on red alone would take for background.
                if (p[1] == 128 && p[2] == 128) {
                    granule++;
                    EXPECT_TRUE(p[0] == 0 || p[0] == 128 || p[0] == 255) << p[0];
                } else if (p == std::vector<int>{0, 0, 0}) {
                    background++;
                } else {
                    ADD_FAILURE() << x << " " << y << ": " << p[0] << " " << p[1] << " " << p[2];
                    // Stops at the first unexpected colour, as one wrong build could otherwise
                    // report thousands of pixels.
                    return;
                }
            }
        // The "around" box covers 0.3 x 0.4 degrees and the granule about 0.15 x 0.19 of it,
        // roughly a quarter, so a fifth is asked for there. The other boxes lie within the granule
        // and must be more than half filled.
        EXPECT_GT(granule, image.width * image.height / (b.what[0] == 'a' ? 5 : 2));
        if (b.what[0] == 'a') {
            EXPECT_GT(background, image.width * image.height / 3);
        }
    }
}

}  // namespace
