// Building user RGB composites: slice texts, the composite on the output grid (in a batch
// run and through the build itself), and composites written to mosaic files.
#include "support/hook_recorder.h"
#include "batch/batch_fixture.h"
#include "support/modis_fixtures.h"
#include "support/tiff_pixels.h"

#include <hdf/mfhdf.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "modis/modis.h"
#include "userrgb/userrgb.h"

using namespace gryvane_test;

namespace {

// The linear stretch of v over lo..hi to a byte, as the display conversion defines it.
int stretch(double v, double lo, double hi) {
    // Cut off, not rounded: 7 over 0..10 gives 178.5 and so 178. Values outside the range are
    // clamped to 0 or 255. lo and hi must differ, as their difference is the divisor.
    const double y = (v - lo) * 255.0 / (hi - lo);
    return y < 0 ? 0 : y > 255 ? 255 : int(y);
}

// The expected composite pixel at swath row r, column c.
std::vector<int> expected_pixel(int r, int c, bool complementRed) {
    // The three layers hold 2 x column, the row, and 2 x (29 - column), so a swapped channel or
    // axis shows up in the values. The complement is taken of the finished byte: column 10 gives
    // red 87, complemented 168.
    const int red = stretch(2 * c, 0, 58);
    return {complementRed ? 255 - red : red, stretch(r, 0, 19), stretch(2 * (29 - c), 0, 58)};
}

// 3 degrees over 30 columns and 2 degrees over 20 rows make 0.1 degree a pixel, so the tests can
// compare output pixel (x, y) with swath column x and row y directly.
const char *kBox =
    "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=39.95 LatitudeMaxTo=41.95 "
    "LongitudeMinTo=9.95 LongitudeMaxTo=12.95 WidthTo=30 HeightTo=20\n";
// One data set feeds all three channels, each from its own layer. The text has no newline, so a
// test can append further arguments such as ComplementR.
const char *kChannels = "SDSNameR=\"Bands\" SDSNameG=\"Bands\" SDSNameB=\"Bands\" IndexR=1,h,w IndexG=2,h,w IndexB=3,h,w";

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

}  // namespace

// ---- slice texts

class SliceText : public ::testing::Test {
protected:
    // These tests work on record 4 of the global UserRGB table. It is cleared before and after,
    // and the current record number is put back, so nothing carries over to other tests.
    void SetUp() override {
        saved_ = URGBWIND;
        URGBWIND = 4;
        clear_rgb_structures(4);
    }
    void TearDown() override {
        clear_rgb_structures(4);
        URGBWIND = saved_;
    }
    int32_t saved_ = 0;
};

TEST_F(SliceText, IndexListsSetTheChannelsDimensions) {
    UserRgbRecord &s = UserRGB[4];
    struct Case {
        const char *text;
        // The dimension numbers count from 0 in the order of the text, and count is the size of
        // the layer dimension. With sizes 7, 6, 5 the text "h,2,W" has its layer in dimension 1,
        // hence count 6. A "*" gives slice -1. In "1,2,h" no dimension is the width (-1), and the
        // first of the two numbers becomes the layer.
        int width, height, layer, slice, count;
    } cases[] = {
        {"w,h,3", 0, 1, 2, 3, 5},
        {"5,w,h", 1, 2, 0, 5, 7},
        {"h,2,W", 2, 0, 1, 2, 6},
        {"*,h,w", 2, 1, 0, -1, 7},
        {"1,2,h", -1, 2, 0, 1, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Just after a pick the list holds the dimension sizes.
        const int32_t sizes[6] = {7, 6, 5, 0, 0, 0};
        // Needed for each case, because the call overwrites this same list: afterwards its unused
        // positions hold -1 instead of sizes.
        std::memcpy(s.dim_index[1], sizes, sizeof sizes);
        EXPECT_EQ(user_slice_detection(1, c.text), 0);
        EXPECT_EQ(s.width_dim[1], c.width);
        EXPECT_EQ(s.height_dim[1], c.height);
        EXPECT_EQ(s.layer_dim[1], c.layer);
        EXPECT_EQ(s.slice[1], c.slice);
        EXPECT_EQ(s.layer_count[1], c.count);
        EXPECT_EQ(s.dim_index[1][3], -1);  // positions not given
    }
    // A plain number is left to the caller and changes nothing.
    s.slice[0] = 2;
    EXPECT_EQ(user_slice_detection(0, "9"), 1);
    EXPECT_EQ(user_slice_detection(0, "abc"), 1);
    EXPECT_EQ(s.slice[0], 2);
}

TEST(UserRgbHistogram, CountsEveryByteValue) {
    const unsigned char bytes[] = {0, 255, 3, 3, 255, 3};
    int32_t counts[256];
    // Filled with a wrong value first, so the test fails if the function adds to old counts
    // instead of starting from 0. Value 1 does not occur in the bytes and must come back as 0.
    std::fill(counts, counts + 256, 99);
    compute_simple_histo(bytes, 6, counts);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[3], 3);
    EXPECT_EQ(counts[255], 2);
    EXPECT_EQ(counts[1], 0);
}

// 0 means a match and 1 a difference. Letter case is ignored, and the comparison is not symmetric:
// "Band_10" against "band_1" matches, the same names the other way round do not. Swapping the
// arguments of a call can therefore change its result.
TEST(UserRgbIntegrity, StoredLinesMatchByWhatFollowsTheDimensions) {
    struct Case {
        const char *a, *b;
        int result;
    } cases[] = {
        {"(3) Band_10", "(9) band_1", 0},  // a tail beginning with b's counts as equal
        {"(3) Band_1", "(9) Band_10", 1},
        {" 2: (    3 x   20) Bands", " 5: (   20 x   30) BANDS", 0},
        {"Bands", "(4) Bands", 0},
        {"x)", "x)", 0},  // nothing after ")": whole texts
        {"(3) Cube", "(3) Bands", 1},
    };
    for (const Case &c : cases) EXPECT_EQ(CHECKSTR(c.a, c.b), c.result) << c.a << " / " << c.b;
}

// ---- a batch run

using UserRgbBatch = BatchChild;

TEST_F(UserRgbBatch, GeoTiffTakesTheUserComposite) {
    write_user_rgb_fixture(work_dir() + "/rgb.hdf");
    make_dirs(work_dir() + "/out");
    const std::string head = "SET_OUTPUT_DIRECTORY out\nSET_INPUT_HDF_FILE rgb.hdf\n" + std::string(kBox);
    // Both composites come from one run, the plain one first, so the second also shows that
    // ComplementR takes effect on a composite already set up.
    ChildResult r = run_file(head + "SET_IMAGE_RGB_COMPOSITE USERRGB " + kChannels +
                             "\nCREATE_MODIS_GEOTIFF_IMAGE FileName=u.tif\n"
                             "SET_IMAGE_RGB_COMPOSITE USERRGB " + kChannels +
                             " ComplementR=YES\nCREATE_MODIS_GEOTIFF_IMAGE FileName=c.tif\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    ChildOptions o;
    o.args = {work_dir() + "/out/u.tif"};
    const std::string info = run_child("/usr/bin/gdalinfo", o).out;
    // Band 3 present and band 4 absent means exactly three bands, with no alpha band added.
    EXPECT_TRUE(has(info, "Band 3 Block=")) << info;
    EXPECT_FALSE(has(info, "Band 4 ")) << info;
    EXPECT_TRUE(has(info, "Type=Byte")) << info;
    for (const char *name : {"u.tif", "c.tif"}) {
        const bool complement = name[0] == 'c';
        const RgbPixels p = read_tiff_rgb(work_dir() + "/out/" + name);
        ASSERT_EQ(p.width, 30) << name;
        ASSERT_EQ(p.height, 20) << name;
        // Counts each channel value that is off by more than 1; the `&&` further down lets only
        // the first five print a message, so a wholly wrong image does not flood the log. The
        // slack of 1 allows for a different rounding in the conversion.
        int wrong = 0;
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 30; x++) {
                const std::vector<int> want = expected_pixel(y, x, complement), got = p.at(x, y);
                for (int k = 0; k < 3; k++)
                    if (std::abs(want[k] - got[k]) > 1 && wrong++ < 5)
                        ADD_FAILURE() << name << " pixel " << x << "," << y << " channel " << k << ": "
                                      << got[k] << " wanted " << want[k];
            }
        EXPECT_EQ(wrong, 0) << name;
    }
}

// The composite's GeoTIFF declares the grid a data-set GeoTIFF of the same box and size
// declares (gdalinfo reads both): its three channels share one set of index maps.
TEST_F(UserRgbBatch, GeoTiffDeclaresTheGridOfADataSetExport) {
    write_user_rgb_fixture(work_dir() + "/rgb.hdf");
    make_dirs(work_dir() + "/out");
    struct Case {
        const char *what, *projection;
    } cases[] = {
        {"linear", "LINEAR"},
        {"sinusoidal", "SINUSOIDAL"},
    };
    for (const Case &c : cases) {
        // The box is 1.4 degrees over 28 columns and 1 degree over 20 rows, so 0.05 degree a pixel
        // both ways. The same box line stands before each of the two outputs, so both are asked
        // for the same grid.
        SCOPED_TRACE(c.what);
        // A box inside the granule, away from its corner.
        const std::string box = std::string("SET_PROJECTION_TO_GEOMETRY ProjectionTo=") + c.projection +
                                " LatitudeMinTo=40.5 LatitudeMaxTo=41.5 LongitudeMinTo=11 "
                                "LongitudeMaxTo=12.4 WidthTo=28 HeightTo=20\n";
        const ChildResult r =
            run_file("SET_OUTPUT_DIRECTORY out\nSET_INPUT_HDF_FILE rgb.hdf\n" + box +
                     "SET_IMAGE_RGB_COMPOSITE USERRGB " + kChannels +
                     "\nCREATE_MODIS_GEOTIFF_IMAGE FileName=u.tif\n"
                     "SET_IMAGE_RGB_COMPOSITE VISIBLE\nSELECT_SDS SDSName=\"Bands\"\n" + box +
                     "EXPORT_MODIS_GEOTIFF_SDS FileName=d.tif Index=1,h,w IntScale=1 Scaling=NONE\n");
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        // grid_difference returns a text, empty when the grids agree; a failure then prints what
        // differs.
        EXPECT_EQ(grid_difference(declared_grid(work_dir() + "/out/u.tif"),
                                  declared_grid(work_dir() + "/out/d.tif")),
                  "");
        // Removed so that the next projection cannot pass by reading the files of this one.
        unlink((work_dir() + "/out/u.tif").c_str());
        unlink((work_dir() + "/out/d.tif").c_str());
    }
}

// A flat channel is drawn flat, as a one-data-set image draws a constant slice, and the
// other two channels are what they are in any composite: "Flat" (the byte 7 everywhere)
// at its own value with an automatic range, stretched over a user range; and, of a
// level-1B granule, the emissive band, constant over a box around the reflective bands'
// bright block, at 0 beside them.
TEST_F(UserRgbBatch, AFlatChannelIsDrawnFlat) {
    write_user_rgb_fixture(work_dir() + "/rgb.hdf");
    make_dirs(work_dir() + "/out");
    const std::string head = "SET_OUTPUT_DIRECTORY out\nSET_INPUT_HDF_FILE rgb.hdf\n" + std::string(kBox) +
                             "SET_IMAGE_RGB_COMPOSITE USERRGB SDSNameR=\"Flat\" SDSNameG=\"Bands\" SDSNameB=\"Bands\" "
                             "IndexG=2,h,w IndexB=3,h,w ";
    struct Case {
        // An empty text leaves the range automatic. A range of no width, 5 to 5, gives the same
        // result as the automatic one, the value 7 itself. Only 0 to 10 stretches it, to 178.
        const char *range;
        int red;
    } cases[] = {{"", 7}, {"minR=5 maxR=5", 7}, {"minR=0 maxR=10", stretch(7, 0, 10)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range);
        ChildResult r = run_file(head + c.range + "\nCREATE_MODIS_GEOTIFF_IMAGE FileName=f.tif\n");
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        const RgbPixels p = read_tiff_rgb(work_dir() + "/out/f.tif");
        ASSERT_EQ(p.width, 30);
        ASSERT_EQ(p.height, 20);
        int wrong = 0;
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 30; x++) {
                const std::vector<int> want = expected_pixel(y, x, false);
                const std::vector<int> got = p.at(x, y);
                // Counts pixels, not channels. The flat channel has to be exact, while its two
                // neighbours are allowed the usual difference of 1.
                wrong += got[0] != c.red || std::abs(got[1] - want[1]) > 1 || std::abs(got[2] - want[2]) > 1;
            }
        EXPECT_EQ(wrong, 0);
        unlink((work_dir() + "/out/f.tif").c_str());
    }

    make_dirs(work_dir() + "/l1b");
    LatticeGranuleOptions o;
    o.withEmissive = true;
    const LatticeGranule g = write_lattice_granule(work_dir() + "/l1b", o);
    const std::string granule =
        "SET_OUTPUT_DIRECTORY out\nSET_INPUT_HDF_FILE " + g.oneKm +
        "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=41.9 LatitudeMaxTo=42.1 "
        "LongitudeMinTo=3.9 LongitudeMaxTo=4.1 WidthTo=40 HeightTo=40\n"
        "SET_IMAGE_RGB_COMPOSITE USERRGB SDSNameR=\"EV_250_Aggr1km_RefSB\" IndexR=1,h,w "
        "SDSNameG=\"EV_500_Aggr1km_RefSB\" IndexG=2,h,w ";
    // The two runs differ only in the data set of the blue channel. Red and green must therefore
    // be equal byte for byte, with no slack, whether blue is flat or not.
    const ChildResult flat = run_file(granule + "SDSNameB=\"EV_1KM_Emissive\" IndexB=1,h,w\n"
                                                "CREATE_MODIS_GEOTIFF_IMAGE FileName=flat.tif\n");
    ASSERT_EQ(flat.exitStatus, 0) << flat.out << flat.err;
    const ChildResult varying = run_file(granule + "SDSNameB=\"EV_250_Aggr1km_RefSB\" IndexB=2,h,w\n"
                                                   "CREATE_MODIS_GEOTIFF_IMAGE FileName=varying.tif\n");
    ASSERT_EQ(varying.exitStatus, 0) << varying.out << varying.err;
    const RgbPixels f = read_tiff_rgb(work_dir() + "/out/flat.tif"), v = read_tiff_rgb(work_dir() + "/out/varying.tif");
    ASSERT_EQ(f.width, 40);
    ASSERT_EQ(v.width, 40);
    int notFlat = 0, otherChannels = 0, bright = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) {
            notFlat += f.at(x, y)[2] != 0;
            otherChannels += f.at(x, y)[0] != v.at(x, y)[0] || f.at(x, y)[1] != v.at(x, y)[1];
            // Guards against a test that passes on nothing: two wholly black images would also
            // give 0 for both other counters. At least one red pixel at 255 proves that the box
            // really covers the bright block.
            bright += f.at(x, y)[0] == 255;
        }
    EXPECT_EQ(notFlat, 0);
    EXPECT_EQ(otherChannels, 0);
    EXPECT_GT(bright, 0) << "the red channel shows the bright block";
}

// A pixel filter marks column 10 of the swath (red's slice holds 2 x column): those pixels
// take the filter's colour, complemented channel or not, or the mask grey without one; the
// other pixels keep the composite.
TEST_F(UserRgbBatch, FilteredPixelsTakeTheFilterColour) {
    write_user_rgb_fixture(work_dir() + "/rgb.hdf");
    make_dirs(work_dir() + "/out");
    struct Case {
        // `filter` goes on the filter line and `extra` on the composite line. Column 10 holds 2 x
        // 10 = 20, the value filtered. Its composite red would be 87, or 168 complemented, so an
        // expected red of 10 in the second case shows that the complement leaves the filter's
        // colour alone. The last case names no colour and gets 128 in each channel, from the GREY0
        // mask.
        const char *filter, *extra;
        std::vector<int> colour;
        bool complement;
    } cases[] = {
        {"LookUpTable=YES Red=255 Green=0 Blue=0", "", {255, 0, 0}, false},
        {"LookUpTable=YES Red=10 Green=200 Blue=30", " ComplementR=YES", {10, 200, 30}, true},
        {"", "", {128, 128, 128}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.filter) + c.extra);
        const ChildResult r = run_file(
            std::string("SET_OUTPUT_DIRECTORY out\nSET_IMAGE_BACKGROUND MaskColor=GREY0\n"
                        "SET_PIXEL_FILTER MaskSDSName=\"Bands\" Index=1,h,w FilterValue==20 ") +
            c.filter + "\nSET_INPUT_HDF_FILE rgb.hdf\n" + kBox + "SET_IMAGE_RGB_COMPOSITE USERRGB " +
            kChannels + c.extra + "\nCREATE_MODIS_GEOTIFF_IMAGE FileName=f.tif\n");
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        // The run must not print this notice, even where the pixels would come out right.
        EXPECT_FALSE(has(r.out, "colour is not applied")) << r.out;
        const RgbPixels p = read_tiff_rgb(work_dir() + "/out/f.tif");
        ASSERT_EQ(p.width, 30);
        ASSERT_EQ(p.height, 20);
        int wrong = 0;
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 30; x++) {
                // Column 10 is checked in all 20 rows, and the columns beside it show that the
                // filter does not spread to neighbours.
                const std::vector<int> want = x == 10 ? c.colour : expected_pixel(y, x, c.complement);
                const std::vector<int> got = p.at(x, y);
                for (int k = 0; k < 3; k++)
                    if (std::abs(want[k] - got[k]) > 1 && wrong++ < 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << got[k]
                                      << " wanted " << want[k];
            }
        EXPECT_EQ(wrong, 0);
        unlink((work_dir() + "/out/f.tif").c_str());
    }
}

// ---- the build and the file writer in the process

class UserRgbBuild : public BatchTest {
protected:
    // The build runs inside the test process and works on program globals, so the ones changed
    // here are saved first. HDFFileName is set to the fixture, which must already be written when
    // a test composes channels from it.
    void SetUp() override {
        BatchTest::SetUp();
        path_ = test_root() + "/rgb.hdf";
        write_user_rgb_fixture(path_);
        snprintf(HDFFileName, sizeof HDFFileName, "%s", path_.c_str());
        saved_ = URGBWIND;
        URGBWIND = 0;
        clear_rgb_structures(0);
        savedGeometry_ = USERGEOMETRY;
        savedBackground_ = TOWOMOD.background;
        savedSquare_ = TOWOMOD.squarePixel;
        gryvane::clear_noted_calls();
    }
    // Undoes SetUp, with the base class last. MAINUSERWINDOW has no saved value and is simply set
    // to 0.
    void TearDown() override {
        clear_rgb_structures(0);
        URGBWIND = saved_;
        MAINUSERWINDOW[0] = 0;
        USERGEOMETRY = savedGeometry_;
        TOWOMOD.background = savedBackground_;
        TOWOMOD.squarePixel = savedSquare_;
        SDEND_ALL();
        HDFFileName[0] = '\0';
        BatchTest::TearDown();
    }
    // The box goes first, then the composite, into record 0, which SetUp made current. Text in
    // `extra` lands on the composite line after the channels.
    void compose(const std::string &box, const std::string &extra = "") {
        dispatch(box);
        dispatch(std::string("SET_IMAGE_RGB_COMPOSITE USERRGB ") + kChannels + " " + extra);
    }
    // The output box of the last projection line, as the mosaic commands take it.
    void take_box(int width, int height) {
        // Must come before the two sizes: written afterwards, they hold whatever this call put
        // there.
        set_user_geometry();
        USERGEOMETRY.width = width;
        USERGEOMETRY.height = height;
    }
    std::string path_;
    UserGeometry savedGeometry_{};
    int32_t saved_ = 0, savedBackground_ = 0, savedSquare_ = 0;
};

// Without a projection the slice is sampled directly; pixels beyond it stay black, and
// both output layouts carry the same bytes.
TEST_F(UserRgbBuild, UnprojectedPlanesAndInterleavedAgree) {
    compose("SET_PROJECTION_TO_GEOMETRY ProjectionTo=NOPROJECTION LatitudeMinTo=39.95 LatitudeMaxTo=41.95 "
            "LongitudeMinTo=9.95 LongitudeMaxTo=12.95 WidthTo=40 HeightTo=25");
    USERGEOMETRY.width = 40;
    USERGEOMETRY.height = 25;
    // One scale for both directions: the smaller of 40/30 and 25/20, which is 1.25. The 20 rows
    // then fill the height exactly, while the 30 columns end at 37.5.
    TOWOMOD.squarePixel = 1;
    unsigned char *r = nullptr, *g = nullptr, *b = nullptr, *rgb = nullptr;
    int w = 0, h = 0;
    // Three plane pointers ask for separate planes. The call below passes null for green and blue
    // and gets one buffer with three bytes a pixel; the size pointers may be null as well.
    ASSERT_EQ(build_USER_RGB_select(HDFFileName, &r, &g, &b, &w, &h, 0, 0), 1);
    ASSERT_EQ(w, 40);
    ASSERT_EQ(h, 25);
    ASSERT_EQ(build_USER_RGB_select(HDFFileName, &rgb, nullptr, nullptr, nullptr, nullptr, 0, 0), 1);
    // Scale 1.25 output pixels per swath pixel: columns from 38 on lie beyond the slice.
    for (int i = 0; i < 25; i++)
        for (int j = 0; j < 40; j++) {
            const size_t at = size_t(i) * 40 + j;
            // Column 37 falls on swath column 29 (29.6 cut off) and column 38 on 30, the first one
            // outside.
            const int sy = int(i / 1.25), sx = int(j / 1.25);
            const std::vector<int> want =
                sx < 30 && sy < 20 ? expected_pixel(sy, sx, false) : std::vector<int>{0, 0, 0};
            for (int k = 0; k < 3; k++) {
                const unsigned char plane = (k == 0 ? r : k == 1 ? g : b)[at];
                ASSERT_LE(std::abs(plane - want[size_t(k)]), 1) << j << "," << i << " channel " << k;
                ASSERT_EQ(rgb[at * 3 + k], plane) << j << "," << i;
            }
        }
    // The upper end of green's range is the highest row number, 19.
    EXPECT_EQ(UserRGB[0].used[1][1], 19);
    EXPECT_EQ(UserRGB[0].number_type, DFNT_UINT8);
    // Red is 0 only in column 0, once for each of the 20 swath rows. Counting output pixels would
    // give more, as column 0 is drawn 25 times there and the black margin would come on top.
    EXPECT_EQ(UserRGB[0].histogram[0][0], 20);  // column 0 of every row
    // The buffers belong to the caller and are released with free.
    for (unsigned char *p : {r, g, b, rgb}) free(p);
}

TEST_F(UserRgbBuild, RefusedBuildsLeaveNoBuffers) {
    compose(kBox);
    UserRgbRecord &s = UserRGB[0];
    struct Case {
        // Each action damages the composed record in one way before the build. Layer 7 is beyond
        // the three that exist. The second changes the last character of green's stored text. The
        // third frees red's text and also sets it to null, since a pointer left behind would be
        // freed again by the next compose or clear.
        const char *what;
        std::function<void()> spoil;
    } cases[] = {
        {"slice beyond the layers", [&] { s.slice[2] = 7; }},
        {"data set of another file", [&] { s.sds_text[1][std::strlen(s.sds_text[1]) - 1] = 'X'; }},
        {"channel without data set", [&] {
             free(s.sds_text[0]);
             s.sds_text[0] = nullptr;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Composing again repairs what the previous case spoilt, so each case has one fault only.
        compose(kBox);
        c.spoil();
        // Starts from a non-null marker that is no real address: a null found afterwards must have
        // been written by the build.
        unsigned char *r = reinterpret_cast<unsigned char *>(1), *g = r, *b = r;
        EXPECT_EQ(build_USER_RGB_select(HDFFileName, &r, &g, &b, nullptr, nullptr, 0, 0), 0);
        // Blue, the last channel, is the spoilt one here, and the pointers of the two good
        // channels before it must come back as null.
        if (std::strcmp(c.what, "slice beyond the layers") == 0) {
            EXPECT_EQ(r, nullptr);
            EXPECT_EQ(g, nullptr);
        }
    }
}

TEST_F(UserRgbBuild, RawMosaicPlacesTheGranuleAndKeepsEarlierPixels) {
    // A full area twice the granule each way: the granule is its south-west quarter.
    compose("SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=39.95 LatitudeMaxTo=43.95 "
            "LongitudeMinTo=9.95 LongitudeMaxTo=15.95 WidthTo=60 HeightTo=40");
    take_box(60, 40);
    // The background value marks a pixel as still free, so it decides which pixels a later granule
    // may fill.
    TOWOMOD.background = 0;
    const std::string base = test_root() + "/um";
    ASSERT_EQ(build_USER_RGB_selectONFILE(HDFFileName, base.c_str(), 0, 0, 0, 0, 0, 0, "label"), 1);
    // Each channel has a file of its own, without a header, one byte a pixel: 60 x 40 = 2400.
    const std::string planes[3] = {read_file(base + ".R"), read_file(base + ".G"), read_file(base + ".B")};
    for (const std::string &p : planes) ASSERT_EQ(p.size(), 2400u);
    auto pixel = [&](const std::string *files, int row, int col) {
        const size_t at = size_t(row) * 60 + col;
        // Read as unsigned, because a plain char may be signed and would turn 200 into -56.
        return std::vector<int>{uint8_t(files[0][at]), uint8_t(files[1][at]), uint8_t(files[2][at])};
    };
    int wrong = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 60; x++) {
            // North is up, so the southern half is rows 20 to 39; the western half is columns 0 to
            // 29.
            const bool inside = y >= 20 && x < 30;
            const std::vector<int> want = inside ? expected_pixel(y - 20, x, false) : std::vector<int>{0, 0, 0};
            const std::vector<int> got = pixel(planes, y, x);
            for (int k = 0; k < 3; k++)
                if (std::abs(want[k] - got[k]) > 1 && wrong++ < 5)
                    ADD_FAILURE() << x << "," << y << " channel " << k << ": " << got[k] << " wanted " << want[k];
        }
    EXPECT_EQ(wrong, 0);
    const std::string rule(58, '=');
    // The whole text is compared, so a changed blank or number of decimals fails too.
    EXPECT_EQ(read_file(base + ".met"),
              rule + "\nCreate/Update RGB file:" + base + ".met\nFull area size: 40 lines 60 columns\n" +
                  "Full geometry : Latitudes: 39.950000 43.950000 \n" +
                  "                 Longitudes: 9.9500 15.9500\n" +
                  "       Image update size width: 30 height: 20\n" +
                  "       Update geometry: Latitudes: " +
                  [] {
                      // Taken from workBox after the build has run. It holds the longitudes in 0
                      // and 1 and the latitudes in 2 and 3, while the file names latitudes first.
                      char t[128];
                      snprintf(t, sizeof t, "%.4f %.4f \n                        Longitudes: %.4f %.4f\n",
                               TOWOMOD.workBox[2], TOWOMOD.workBox[3], TOWOMOD.workBox[0], TOWOMOD.workBox[1]);
                      return std::string(t);
                  }() +
                  "Projection: LINEAR\n" + rule + "\n");

    // A second granule over the same area: only background pixels take its values.
    std::string red = planes[0];
    red[size_t(30) * 60 + 5] = char(77);  // inside the granule, not background
    red[size_t(30) * 60 + 6] = 0;          // inside, background again
    write_file(base + ".R", red);
    // Makes the second build's red differ from the first, so an overwritten pixel can be told from
    // a kept one: column 5 would change from 43 to 212.
    UserRGB[0].complement[0] = 1;
    ASSERT_EQ(build_USER_RGB_selectONFILE(HDFFileName, base.c_str(), 0, 0, 0, 0, 0, 0, "label"), 1);
    const std::string after = read_file(base + ".R");
    EXPECT_EQ(uint8_t(after[size_t(30) * 60 + 5]), 77);
    // Column 6 holds 12, which stretches to 52 and is complemented to 203. It was set to the
    // background value, so it is filled again.
    EXPECT_EQ(uint8_t(after[size_t(30) * 60 + 6]), 255 - stretch(12, 0, 58));
    // The first 600 bytes are rows 0 to 9, north of the granule, where nothing may change.
    EXPECT_EQ(after.substr(0, 600), red.substr(0, 600));
    EXPECT_EQ(uint8_t(after[size_t(30) * 60 + 7]), uint8_t(red[size_t(30) * 60 + 7]));
    // clear starts afresh.
    ASSERT_EQ(build_USER_RGB_selectONFILE(HDFFileName, base.c_str(), 1, 0, 0, 0, 0, 0, "label"), 1);
    // The same build with the clear argument at 1: the 77 kept before gives way to 255 - 43 = 212.
    EXPECT_EQ(uint8_t(read_file(base + ".R")[size_t(30) * 60 + 5]), 255 - stretch(10, 0, 58));
}

TEST_F(UserRgbBuild, HdfWorkspaceAndUnprojectedOutputs) {
    compose(kBox);
    take_box(30, 20);
    const std::string base = test_root() + "/hm";
    // With the last number at 1 the three channels go as data sets into one HDF file, which still
    // carries the .R ending. No .G file and no .met text are written.
    ASSERT_EQ(build_USER_RGB_selectONFILE(HDFFileName, base.c_str(), 1, 0, 0, 0, 0, 1, "label"), 1);
    EXPECT_FALSE(file_exists(base + ".met"));
    EXPECT_FALSE(file_exists(base + ".G"));
    const int32_t sd = SDstart((base + ".R").c_str(), DFACC_READ);
    ASSERT_NE(sd, -1);
    int32_t sets = 0, attrs = 0;
    SDfileinfo(sd, &sets, &attrs);
    EXPECT_EQ(sets, 3);
    char name[256] = "";
    int32_t rank = 0, dims[8] = {}, type = 0, n = 0;
    SDgetinfo(SDselect(sd, 0), name, &rank, dims, &type, &n);
    EXPECT_EQ(std::string(name), "(Red)_label");
    // HDF lists the rows first, so 20 is the height and 30 the width.
    EXPECT_EQ(dims[0], 20);
    EXPECT_EQ(dims[1], 30);
    SDend(sd);
    SDEND_ALL();

    gryvane::record_calls(true);
    gryvane::clear_noted_calls();
    {
        // The recorder lives only in this block and so covers this one build.
        HookRecorder tap;
        // With 5, 3 and 4 in place of zeros the result is announced through send_new_project, and
        // no file is written.
        ASSERT_EQ(build_USER_RGB_selectONFILE(HDFFileName, (test_root() + "/ws").c_str(), 1, 0, 5, 3, 4, 0, "l"), 1);
        const std::vector<std::string> announced = tap.of("send_new_project");
        ASSERT_EQ(announced.size(), 1u);
        // Compared from the first comma on, which leaves the first argument out. The last two
        // figures are the width and the height.
        EXPECT_EQ(announced[0].substr(announced[0].find(',')), ",5,7,3,4,30,20)");
    }
    EXPECT_FALSE(file_exists(test_root() + "/ws.R"));

    dispatch("SET_PROJECTION_TO_GEOMETRY ProjectionTo=NOPROJECTION LatitudeMinTo=39.95 LatitudeMaxTo=41.95 "
             "LongitudeMinTo=9.95 LongitudeMaxTo=12.95 WidthTo=30 HeightTo=20");
    // Without a projection the build returns 0 and prints one line, before any output file exists.
    const std::string said = output_of([&] {
        EXPECT_EQ(build_USER_RGB_selectONFILE(HDFFileName, (test_root() + "/np").c_str(), 1, 0, 0, 0, 0, 0, "l"), 0);
    });
    EXPECT_EQ(said, "User RGB files need a projection!!\n");
    EXPECT_FALSE(file_exists(test_root() + "/np.R"));
    gryvane::record_calls(false);
}

// A surface-reflectance tile in small: a 1 km grid and a 500 m grid over the same corners.
// Every channel is read through its own grid, in any order: each pixel of the GeoTIFF holds
// the column of the sinusoidal cell under its centre (the grid writer's fields hold their
// column, or their row for "row…" names), on the grid the GeoTIFF declares.
TEST_F(UserRgbBatch, ChannelsOfTwoGridsAreEachReadThroughTheirOwnGrid) {
    const std::string tile = work_dir() + "/MOD09GA.A2005001.h18v05.005.hdf";
    {
        ChildOptions o;
        // Each grid gives its name and projection, its columns and rows, then left, top, right and
        // bottom in metres, the sphere's radius and its fields. Both span the same 111195 m, so a
        // cell is about 927 m in the first and 463 m in the second.
        o.args = {tile,
                  "MODIS_Grid_1km_2D", "SNSOID", "120", "120", "0", "4447802.078667",
                  "111195.0519667", "4336607.0267003", "6371007.181", "num_observations_1km,row_1km",
                  "MODIS_Grid_500m_2D", "SNSOID", "240", "240", "0", "4447802.078667",
                  "111195.0519667", "4336607.0267003", "6371007.181", "sur_refl_b01_1,row_500m"};
        const ChildResult w = run_child(GRYVANE_GRID_WRITER, o);
        ASSERT_EQ(w.exitStatus, 0) << w.err;
    }
    make_dirs(work_dir() + "/out");
    struct Channel {
        const char *name;
        int cells;  // across the tile
        bool rows;
    };
    const Channel fine{"sur_refl_b01_1", 240, false}, coarse{"num_observations_1km", 120, false},
                  coarseRows{"row_1km", 120, true}, fineRows{"row_500m", 240, true};
    // Fine and coarse grids each take the first place, so a build that read all channels through
    // the grid of the first one would fail in at least one order.
    const Channel orders[][3] = {{fine, coarse, fineRows},
                                 {coarse, fine, fineRows},
                                 {fine, fineRows, coarseRows},
                                 {coarseRows, fine, coarse}};
    const double tileWidth = 111195.0519667, top = 4447802.078667;
    for (const auto &order : orders) {
        std::string channels;
        for (int k = 0; k < 3; k++) {
            const std::string c(1, "RGB"[k]);
            // A fixed range of 0 to cells - 1 instead of an automatic one, so the expected byte
            // does not depend on which cells the box happens to cover.
            channels += " SDSName" + c + "=\"" + order[k].name + "\" min" + c + "=0 max" + c + "=" +
                        std::to_string(order[k].cells - 1);
        }
        SCOPED_TRACE(channels);
        const ChildResult r = run_file(
            "SET_OUTPUT_DIRECTORY out\nSET_INPUT_HDF_FILE " + tile +
            "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=39.2 "
            "LatitudeMaxTo=39.9 LongitudeMinTo=0.1 LongitudeMaxTo=1.1 WidthTo=60 HeightTo=50\n"
            "SET_IMAGE_RGB_COMPOSITE USERRGB" + channels + "\nCREATE_MODIS_GEOTIFF_IMAGE FileName=u.tif\n");
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        const std::string out = work_dir() + "/out/u.tif";
        const RgbPixels p = read_tiff_rgb(out);
        ASSERT_EQ(p.width, 60);
        ASSERT_EQ(p.height, 50);
        // Sinusoidal coordinates of every pixel centre, by GDAL from the GeoTIFF's own grid.
        ChildOptions t;
        t.args = {"-t_srs", "+proj=sinu +R=6371007.181 +lon_0=0", out};
        // One line for each pixel centre, row by row; the loop that reads the answers must go in
        // the same order.
        for (int y = 0; y < p.height; y++)
            for (int x = 0; x < p.width; x++)
                t.input += std::to_string(x + 0.5) + " " + std::to_string(y + 0.5) + "\n";
        const ChildResult where = run_child("/usr/bin/gdaltransform", t);
        ASSERT_EQ(where.exitStatus, 0) << where.err;
        std::istringstream points(where.out);
        int wrong = 0;
        for (int y = 0; y < p.height; y++)
            for (int x = 0; x < p.width; x++) {
                double east = 0, north = 0, z = 0;
                ASSERT_TRUE(points >> east >> north >> z) << where.out.substr(0, 200);
                for (int k = 0; k < 3; k++) {
                    const Channel &c = order[k];
                    const double cell = tileWidth / c.cells;
                    // Rows count down from the top edge, columns from the left edge at 0. A point
                    // 47802 m below the top is in row 51 of the coarse grid and row 103 of the
                    // fine one; both stretch to 109.
                    const double at = c.rows ? (top - north) / cell : east / cell;
                    const int want = stretch(std::floor(at), 0, c.cells - 1);
                    // The slack is 255 / 119 + 2 = 4 for the coarse grid and 255 / 239 + 2 = 3 for
                    // the fine one, in whole numbers.
                    const int got = p.at(x, y)[k];
                    // A cell's worth of slack at a cell edge.
                    if (std::abs(got - want) > 255 / (c.cells - 1) + 2 && wrong++ < 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << got
                                      << " wanted " << want;
                }
            }
        EXPECT_EQ(wrong, 0);
        unlink(out.c_str());
    }
}
