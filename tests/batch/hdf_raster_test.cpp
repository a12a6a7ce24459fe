// HDF raster image commands: one more raster per line in the named file, its label, the
// JPEG compression rule, the per-line quality and the centre left at "from the data".
#include "batch_fixture.h"

#include <algorithm>
#include "support/modis_fixtures.h"

#include "modis/modis.h"
#include "support/tiff_pixels.h"

#include <hdf/hdf.h>

using namespace gryvane_test;

namespace {

// Returns only the child's standard output. Exit status and error output are dropped, so a tool
// that fails shows up as missing text in the counts below.
std::string tool(const std::string &exe, const std::vector<std::string> &args) {
    ChildOptions o;
    o.args = args;
    return run_child(exe, o).out;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t count_of(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

class HdfRaster : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        // The base name has 29 characters without its extension, more than the 22 a label keeps,
        // so the cut shows in the file.
        input_ = test_root() + "/granule_with_a_long_name_0123.hdf";
        std::vector<HdfDataSet> sets = latlon_pair(20, 30, 10, 1.9f, 20, 2.9f);
        // The cells hold r * 30 + c, which gives 600 different values from 0 to 599.
        sets.push_back(float_grid("field", 20, 30, [](int r, int c) { return float(r * 30 + c); }));
        write_sds_file(input_, sets);
        OUTPUTDIRECT = work_dir() + "/";
        dispatch("SET_INPUT_HDF_FILE " + input_);
        dispatch("SELECT_SDS SDSName=\"field\"");
    }
    void TearDown() override {
        // The output directory is a global of the program under test. Left set, it would send the
        // output of later tests in this process to this test's directory.
        OUTPUTDIRECT.clear();
        BatchTest::TearDown();
    }
    std::string input_;
};

TEST_F(HdfRaster, EachLineAddsOneLabelledRaster) {
    dispatch("VERBOSE");
    const std::string said = dispatch(
        "CREATE_MODIS_SDS_HDF_IMAGE FileName=r.hdf Width=60 Height=40 CompressMode=jpeg Quality=80");
    // Searching backwards from position 0 can only match at the very start, so this checks how the
    // echo begins and not just that it contains the text.
    EXPECT_EQ(said.rfind("create_MODIS_SDS_HDF_image    Filename=\"r.hdf\" Index=-1 width= 60 height= 40 \\ \n", 0),
              0u)
        << said;
    EXPECT_NE(said.find("\n                     CompressMode=JPEG Quality=80 LUTMode=Linear"),
              std::string::npos)
        << said;
    EXPECT_EQ(MISC_OPTIONS.quality, 80.0f);
    EXPECT_EQ(MISC_OPTIONS.hdfCompress, 1);
    // The command line gave no centre, and both words then read 8421.
    EXPECT_EQ(Get_Word("CenterLatitudeTo="), 8421);
    EXPECT_EQ(Get_Word("CenterLongitudeTo="), 8421);

    // The second line names the same file but no Quality=. The 96 below therefore shows the
    // default coming back in place of the 80 from the first line.
    dispatch("CREATE_MODIS_SDS_HDF_IMAGE FileName=r.hdf Width=60 Height=40 CompressMode=NONE");
    EXPECT_EQ(MISC_OPTIONS.quality, 96.0f);  // reset on every line
    EXPECT_EQ(MISC_OPTIONS.hdfCompress, 0);

    const std::string path = work_dir() + "/r.hdf";
    const std::string list = tool("/usr/bin/hdp", {"dumprig", "-h", path});
    EXPECT_EQ(count_of(list, "24-bit raster image"), 2u) << list;
    // The base name, cut to 22 characters, labels each raster.
    const std::string labels = tool("/usr/bin/hdp", {"list", "-n", path});
    EXPECT_EQ(count_of(labels, "granule_with_a_long_na"), 2u) << labels;
    // The 22-character text must occur twice and the 23-character one not at all, which pins the
    // cut to exactly 22. An empty listing would pass this check, but it fails the one before.
    EXPECT_EQ(count_of(labels, "granule_with_a_long_nam"), 0u) << labels;
    // Only the first was compressed.
    EXPECT_EQ(count_of(list, "compressed with JPEG"), 1u) << list;
}

// The composite form stores the level-1B true colour that the GeoTIFF command draws, pixel
// for pixel (both uncompressed, same output grid).
TEST_F(BatchChild, CompositeRasterHoldsTheTrueColourImage) {
    const std::string t = test_root();
    make_dirs(t + "/in");
    make_dirs(t + "/out");
    write_lattice_granule(t + "/in");
    ChildResult r = run_file("SET_OUTPUT_DIRECTORY " + t + "/out\nSET_INPUT_HDF_FILE " + t +
                             "/in/MOD021KM.A2003001.1200.005.hdf\nSET_PROJECTION_TO_GEOMETRY "
                             "ProjectionTo=LINEAR LatitudeMinTo=41 LatitudeMaxTo=43 LongitudeMinTo=3 "
                             "LongitudeMaxTo=5 WidthTo=60 HeightTo=50\n"
                             "CREATE_MODIS_GEOTIFF_IMAGE FileName=a.tif\n"
                             "CREATE_MODIS_HDF_IMAGE FileName=c.hdf\n");
    // A failed run leaves no images to read, so the test stops here and prints the child's output.
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const RgbPixels tif = read_tiff_rgb(t + "/out/a.tif");
    ASSERT_EQ(tif.width, 60) << r.out;
    ASSERT_EQ(tif.height, 50);
    const std::string path = t + "/out/c.hdf";
    int32 w = 0, h = 0;
    intn interlace = 0;
    // This call finds the first raster in the file, and DF24getimage below then reads that same
    // one.
    ASSERT_EQ(DF24getdims(path.c_str(), &w, &h, &interlace), SUCCEED);
    ASSERT_EQ(w, 60);
    ASSERT_EQ(h, 50);
    // Interlace 0 asks for the three colour bytes of each pixel side by side, the layout needed to
    // compare with the TIFF pixels as one flat array. It has to be requested before the image is
    // read.
    ASSERT_EQ(DF24reqil(0), SUCCEED);
    // The buffer is sized from the dimensions just checked: 60 * 50 * 3 = 9000 bytes.
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    ASSERT_EQ(DF24getimage(path.c_str(), rgb.data(), w, h), SUCCEED);
    EXPECT_EQ(rgb, tif.rgb);
    // Not a blank picture: the granule covers part of the box.
    EXPECT_NE(std::count(rgb.begin(), rgb.end(), rgb[0]), std::ptrdiff_t(rgb.size()));
}

TEST_F(BatchChild, HdfRasterCommandsWithoutFileNameEndTheRun) {
    const std::string input = test_root() + "/sel.hdf";
    write_selection_fixture(input);
    // The first element spells out its pair type because auto cannot deduce one from bare braces.
    // The cases cover a line with no FileName= and one where its value is empty.
    for (const auto &c : {std::pair<const char *, const char *>{
                              "CREATE_MODIS_SDS_HDF_IMAGE Width=3 Height=3",
                              "create_MODIS_SDS_HDF_image filename error !!\n"},
                          {"CREATE_MODIS_HDF_IMAGE FileName=", "create_MODIS_HDF_image filename error !!\n"}}) {
        ChildResult r = run_file("SET_INPUT_HDF_FILE " + input + "\n" + c.first + "\n");
        // The whole output is compared, so a run that printed anything besides the message would
        // fail.
        EXPECT_EQ(r.out, c.second) << c.first;
        EXPECT_EQ(r.exitStatus, 255) << c.first;
    }
}

}  // namespace
