// CERES footprints: footprint size, Julian times, linear and map-projected placement,
// and the raw, HDF and mosaic writers on a small footprint file written here.
#include "support/hook_recorder.h"
#include <hdf/mfhdf.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/app.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "imageview/conversion.h"
#include "modis/ceres.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "support/child.h"
#include "support/workspace_home.h"
#include "workspace/workspace.h"
#include "app/journal.h"

using namespace gryvane_test;
using modis_test::GranuleTest;
using modis_test::stdout_of;

namespace {


// Reads in binary mode, so the size checks below count exact bytes. A file that cannot be opened
// gives an empty string instead of an error, so a missing output shows up as a failed size or
// content check.
std::string file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Fixture for tests that drive the projection code through its globals: ATMCOR holds the footprint
// positions, TOWOMOD the request and resulting image size, CERES the product state. A test places
// its footprints, fills in a request, calls a projection and inspects the image it gets back,
// which the test must free.
class Ceres : public GranuleTest {
protected:
    void TearDown() override {
        std::free(ATMCOR.fileLat);
        std::free(ATMCOR.fileLon);
        // The pointers are cleared as soon as they are freed, so neither the base tear-down nor a
        // later test can reach the released arrays. Tests that place no footprints leave them
        // null, which free accepts.
        ATMCOR.fileLat = ATMCOR.fileLon = nullptr;
        clear_CERES();
        GranuleTest::TearDown();
    }
    // Footprints at the given latitudes and longitudes as the file set-up leaves them.
    static void footprints(const std::vector<float> &lat, const std::vector<float> &lon) {
        // Allocated with malloc because TearDown releases them with free. The old pointers are
        // overwritten without being freed, so call this once per test.
        ATMCOR.fileLat = static_cast<float *>(std::malloc(lat.size() * sizeof(float)));
        ATMCOR.fileLon = static_cast<float *>(std::malloc(lon.size() * sizeof(float)));
        std::memcpy(ATMCOR.fileLat, lat.data(), lat.size() * sizeof(float));
        std::memcpy(ATMCOR.fileLon, lon.data(), lon.size() * sizeof(float));
        // The geolocation is one column wide with a row per footprint, so the footprint count is
        // carried by the height.
        ATMCOR.fileGeoWidth = 1;
        ATMCOR.fileGeoHeight = int32_t(lat.size());
    }
    // A linear request over lon 0..10, lat 0..10.
    static void linear_request(int width, int height, int proportional) {
        // Boxes are ordered longitude minimum, longitude maximum, latitude minimum, latitude
        // maximum.
        TOWOMOD.workBox[0] = 0, TOWOMOD.workBox[1] = 10;
        TOWOMOD.workBox[2] = 0, TOWOMOD.workBox[3] = 10;
        // An all-zero requested box stands for no box of its own: the projection then takes over
        // workBox, as the block-size test checks at its end. Tests that want a smaller box must
        // set it after this call.
        std::fill(std::begin(TOWOMOD.requestedBox), std::end(TOWOMOD.requestedBox), 0.0);
        TOWOMOD.requestedWidth = width, TOWOMOD.requestedHeight = height;
        TOWOMOD.squarePixel = proportional;
    }
    // Sets the flag and the footprint size together, so that code reading either one sees large
    // footprints.
    static void large_footprints() {
        CERES.large_footprint = 1;
        set_CERES_FOV(1);
    }
};

TEST_F(Ceres, FootprintSizeFollowsThePlatform) {
    clear_CERES();
    EXPECT_EQ(CERES.valid_min, 8421);
    EXPECT_EQ(CERES.range_max, 8421);
    set_CERES_FOV(0);
    EXPECT_DOUBLE_EQ(CRESPIXEL[0], 0.094428705);
    EXPECT_DOUBLE_EQ(CRESPIXEL[1], 10000);
    large_footprints();
    EXPECT_DOUBLE_EQ(CRESPIXEL[0], 0.18885741);
    EXPECT_DOUBLE_EQ(CRESPIXEL[1], 20000);
    clear_CERES();
    EXPECT_EQ(CERES.large_footprint, 0);
}

TEST(CeresDate, JulianTimes) {
    struct Case {
        // Julian days change at noon, so a fraction of .5 is midnight. For example 2432552.25 is
        // 0.75 day after 2432551.5, which gives 18 hours on the same 1 January. In the last case
        // 60.75 - 1.5 = 59.25 days after 1 January 1952 is 29 February, 6 hours.
        double julian;
        int year, month, day;
        float hour;
    } cases[] = {
        {2432551.5, 1948, 1, 1, 0},     // the count starts at noon
        {2432552.25, 1948, 1, 1, 18},
        {2432550 + 366.5, 1948, 12, 31, 0},
        {2432550 + 367.5, 1949, 1, 1, 0},  // 1948 is a leap year
        {2432550 + 366 + 365 * 3 + 1.5, 1952, 1, 1, 0},
        {2432550 + 366 + 365 * 3 + 60.75, 1952, 2, 29, 6},
    };
    for (const Case &c : cases) {
        int y = 0, m = 0, d = 0;
        // Starts at -1 because 0 is a correct answer for several cases; an hour that was left
        // unset would otherwise pass.
        float h = -1;
        CERES_date(c.julian, &y, &m, &d, &h);
        EXPECT_EQ(y, c.year) << c.julian;
        EXPECT_EQ(m, c.month) << c.julian;
        EXPECT_EQ(d, c.day) << c.julian;
        EXPECT_NEAR(h, c.hour, 1e-3) << c.julian;
    }
}

// Columns and rows of an 8-bit image that hold `value`.
struct Extent {
    // The counts are of distinct columns and rows holding the value, not of the span between the
    // outermost ones. The first positions stay -1 when the value does not occur.
    int cols = 0, rows = 0, firstCol = -1, firstRow = -1;
};
// Marks each column and row that has a hit, then adds up the marks. Two lone pixels at (0, 0) and
// (5, 5) therefore give 2 columns and 2 rows, while a solid block gives its width and height.
Extent extent_of(const unsigned char *image, int width, int height, unsigned char value) {
    Extent e;
    std::vector<bool> col(width), row(height);
    for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++)
            if (image[size_t(r) * width + c] == value) {
                // Rows are scanned from the top, so the first hit settles the first row. The first
                // column needs the comparison on the next line, since a lower row may start
                // further left.
                if (e.firstRow < 0) e.firstRow = r;
                if (e.firstCol < 0 || c < e.firstCol) e.firstCol = c;
                col[c] = row[r] = true;
            }
    for (bool b : col) e.cols += b;
    for (bool b : row) e.rows += b;
    return e;
}

TEST_F(Ceres, LinearBlocksFollowTheFootprintSize) {
    large_footprints();
    footprints({5, 5.05f}, {5, 5.05f});
    const unsigned char values[2] = {3, 7};
    struct Case {
        int width, height;
        int sourceWidth, cols, rows;
    } cases[] = {
        {1000, 1000, 52, 19, 19},  // 19 output pixels per footprint
        {40, 80, 52, 3, 3},        // nx 1, ny 2: both half sizes 1
        {20, 20, 52, 1, 1},        // single pixels
    };
    for (const Case &c : cases) {
        // The request is made again for each case because the projection writes its result into
        // the requested box, and a leftover box would no longer count as empty.
        linear_request(c.width, c.height, 0);
        unsigned char *image = nullptr;
        CERESlinearprojection((void *)values, &image, 2, 1);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(TOWOMOD.dataWidth, c.sourceWidth);
        // The two footprints are 0.05 degrees apart, 5 pixels at the largest size, so their blocks
        // overlap. The second must come out whole, which shows that a later footprint paints over
        // an earlier one.
        const Extent later = extent_of(image, c.width, c.height, 7);
        EXPECT_EQ(later.cols, c.cols) << c.width;
        EXPECT_EQ(later.rows, c.rows) << c.width;
        std::free(image);
    }
    // The requested box became the data box.
    EXPECT_DOUBLE_EQ(TOWOMOD.requestedBox[1], 10);
}

TEST_F(Ceres, LinearEdgesAndClipping) {
    // Three footprints sit exactly on corners of the box, one in its centre and the last at
    // latitude 20, beyond the upper bound. At two pixels per degree a footprint on a maximum
    // longitude or minimum latitude computes to index 20, one past the end, and has to be pulled
    // back to 19.
    footprints({10, 0, 10, 5, 20}, {10, 0, 0, 5, 5});
    const unsigned char values[5] = {1, 2, 3, 4, 5};
    linear_request(20, 20, 0);
    unsigned char *image = nullptr;
    CERESlinearprojection((void *)values, &image, 5, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image[0 * 20 + 19], 1);   // lon and lat maxima: last column, row 0
    EXPECT_EQ(image[19 * 20 + 0], 2);   // minima: bottom row, first column
    // Longitude minimum with latitude maximum: the top left corner, which confirms that row 0 is
    // the north edge.
    EXPECT_EQ(image[0 * 20 + 0], 3);
    EXPECT_EQ(extent_of(image, 20, 20, 5).cols, 0);  // outside the box
    std::free(image);

    // A box narrower than a footprint and a requested dimension of 1.
    linear_request(1, 1, 0);
    // The box is 0.02 degrees wide, less than even a small footprint, so the division that gives
    // the source width falls below one and has to be raised to 1. It is set after linear_request,
    // which zeroes it.
    TOWOMOD.requestedBox[0] = 4.99, TOWOMOD.requestedBox[1] = 5.01;
    TOWOMOD.requestedBox[2] = 4.99, TOWOMOD.requestedBox[3] = 5.01;
    image = nullptr;
    CERESlinearprojection((void *)values, &image, 5, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(TOWOMOD.dataWidth, 1);
    // Value 4 belongs to the footprint at (5, 5), the one footprint inside this tiny box.
    EXPECT_EQ(image[0], 4);
    std::free(image);

    // Proportional: the whole box fits, the image keeps the box's shape.
    linear_request(40, 20, 1);
    // Widening the box to 20 by 10 degrees gives it the same 2:1 shape as the 40 by 20 request, so
    // keeping the proportions costs no pixels in either direction.
    TOWOMOD.workBox[1] = 20;
    image = nullptr;
    CERESlinearprojection((void *)values, &image, 5, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(TOWOMOD.imageWidth, 40);
    EXPECT_EQ(TOWOMOD.imageHeight, 20);
    std::free(image);
}

// Places one footprint on an edge row of the image and checks at which end it lands. With code 21
// its latitude 2 is the lower bound of the box, so it belongs in the last row. On the POLDER grid,
// code 27, row numbers already grow downwards, and a box starting at its row puts it in row 0.
TEST_F(Ceres, MapProjectionRowsAreFlippedExceptOnThePolderGrid) {
    footprints({2, 40}, {3, 40});
    const unsigned char values[2] = {9, 8};
    for (int code : {21, 27}) {
        paramsTO = default_projection_params();
        paramsTO.code = code;
        paramsTO.centreLon = paramsTO.centreLat = 0;
        // The parameters must be complete before this call, which sets up the TOPROJECT function
        // used below.
        init_projection(paramsTO);
        ASSERT_NE(TOPROJECT, nullptr) << code;
        double x = 0, y = 0;
        // The projection takes radians, longitude first, and returns 0 on success. The resulting x
        // and y are used to place the grid box for code 27.
        ASSERT_EQ(TOPROJECT(3 * PI180, 2 * PI180, &x, &y), 0) << code;
        // The data box takes in both footprints, so the one at (40, 40) passes it and has to be
        // rejected by the image bounds instead.
        TOWOMOD.workBox[0] = -10, TOWOMOD.workBox[1] = 50;
        TOWOMOD.workBox[2] = -10, TOWOMOD.workBox[3] = 50;
        if (code == 27) {
            // Box in grid columns and rows, its first row on the footprint.
            TOWOMOD.requestedBox[0] = x - 5, TOWOMOD.requestedBox[1] = x + 5;
            TOWOMOD.requestedBox[2] = y, TOWOMOD.requestedBox[3] = y + 10;
        } else {
            TOWOMOD.requestedBox[0] = -2, TOWOMOD.requestedBox[1] = 8;
            TOWOMOD.requestedBox[2] = 2, TOWOMOD.requestedBox[3] = 12;
        }
        TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 20;
        TOWOMOD.squarePixel = 0;
        unsigned char *image = nullptr;
        CERESstdprojection((void *)values, &image, 2, 1);
        ASSERT_NE(image, nullptr) << code;
        const Extent e = extent_of(image, 20, 20, 9);
        EXPECT_EQ(e.firstRow, code == 27 ? 0 : TOWOMOD.imageHeight - 1) << code;
        EXPECT_EQ(extent_of(image, 20, 20, 8).cols, 0) << code;  // outside the image
        std::free(image);
    }
}

// A CERES granule: five footprints, a float32 value data set with a valid range and an
// int16 one; the content list's current entry on `current`.
class CeresFile : public Ceres {
protected:
    std::string file;
    // The order matters: the granule must be on disk before it is opened, and opened before select
    // can search its content list. The request is 20 by 20 pixels over 10 by 10 degrees, so the
    // footprints lie four columns apart and each value can be looked up at a known pixel.
    void SetUp() override {
        Ceres::SetUp();
        file = path("CER_SSF_Terra.hdf");
        HdfDataSet colat = data_set("COLATITUDE OF CERES FOV AT SURFACE", DFNT_FLOAT64, {5});
        // Colatitude is measured from the pole, so latitude is 90 minus the value: 80 becomes 10
        // and 88 becomes 2.
        colat.values = bytes_of(std::vector<double>{80, 82, 84, 86, 88});  // lat 10..2
        HdfDataSet lon = data_set("LONGITUDE OF CERES FOV AT SURFACE", DFNT_FLOAT64, {5});
        lon.values = bytes_of(std::vector<double>{2, 4, 6, 8, 10});
        HdfDataSet flux = data_set("Flux", DFNT_FLOAT32, {5});
        flux.values = bytes_of(std::vector<float>{100, 200, 300, 400, 500});
        flux.attributes = {number_attribute("VALID_RANGE", DFNT_FLOAT32,
                                            std::vector<float>{0, 1000})};
        HdfDataSet count = data_set("Count", DFNT_INT16, {5});
        count.values = bytes_of(std::vector<int16_t>{1, 2, 3, 4, 5});
        HdfDataSet count2 = data_set("Count2", DFNT_INT16, {5});
        // Same positions as Count but values raised by 10, so a pixel in a mosaic tells which of
        // the two data sets it came from.
        count2.values = bytes_of(std::vector<int16_t>{11, 12, 13, 14, 15});
        write_sds_file(file, {colat, lon, flux, count, count2},
                       {text_attribute("CoreMetadata.0", "PLATFORM TERRA")});
        paramsTO = default_projection_params();
        paramsTO.code = 28;
        init_projection(paramsTO);
        open_granule(file);
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", file.c_str());
        USERGEOMETRY.width = 20, USERGEOMETRY.height = 20;
        USERGEOMETRY.lonMin = 0, USERGEOMETRY.lonMax = 10;
        USERGEOMETRY.latMin = 0, USERGEOMETRY.latMax = 10;
        select("Count");
    }
    // Makes the named data set the current entry by looking up its index in the file and finding
    // the content line of kind 2 with that index. The kind must be checked too, because the index
    // alone need not identify a line. If no line matches, the current entry stays as it was.
    void select(const char *name) {
        const int32_t sd = SDSTART(file.c_str(), DFACC_READ);
        const int32_t index = SDnametoindex(sd, name);
        for (int e = 0; e < CONTENT_SLOTS && HDFFILE.line[e]; e++)
            if (HDFFILE.kind[e] == 2 && HDFFILE.index[e] == index) HDFFILE.current = e;
    }
};

TEST_F(CeresFile, BuildersPaintTheSelectedDataSet) {
    // The product type is worked out when the granule is opened. The rest of the test depends on
    // it, so a mismatch ends the test here.
    ASSERT_EQ(ATMCOR.productType, 20);
    unsigned char *image = nullptr;
    int size = 0, type = 0;
    EXPECT_EQ(HDF_CERES_oneplane_createstdSDSdoit(&image, &size, &type), 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(type, DFNT_INT16);
    EXPECT_EQ(TOWOMOD.squarePixel, 1);
    const int16_t *v = reinterpret_cast<int16_t *>(image);
    EXPECT_EQ(v[0 * 20 + 4], 1);    // lat 10, lon 2
    // Zero is the background. The lowest footprint, at latitude 2, lies four fifths of the way
    // down the box, so none reaches this corner.
    EXPECT_EQ(v[19 * 20 + 19], 0);  // lat 2 lon 10 is the last row, last column
    std::free(image);

    // The window builder paints display values over the valid range of the data set.
    select("Flux");
    // Loads the attributes of the newly selected data set, whose valid range of 0 to 1000 is
    // checked after the build.
    READ_ANCILIARY(file.c_str(), HDFFILE.current, 0);
    image = nullptr;
    // With both display limits at zero the range is taken from the data: it comes out as 100 to
    // 500, the smallest and largest flux, and not as the valid range.
    WINDOWKEEPTRACK.display_low = WINDOWKEEPTRACK.display_high = 0;
    EXPECT_EQ(HDF_CERES_oneplane_createstddoit(0, &image), 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CERES.range_min, 0);
    EXPECT_EQ(CERES.range_max, 1000);
    EXPECT_EQ(CONVERT.min, 100);
    EXPECT_EQ(CONVERT.max, 500);
    int painted = 0;
    for (int i = 0; i < 400; i++) painted += image[i] != 0;
    // All five footprints fall on separate pixels, but the one at the bottom of the range is
    // scaled to 0 and looks like background.
    EXPECT_EQ(painted, 4);  // 100 is the bottom of the display range
    std::free(image);

    // A slice read by the caller.
    float slice[5] = {1, 2, 3, 4, 5};
    // The function takes an array of data pointers, hence the address of this single one. The
    // values live on the stack and stay the caller's.
    void *values = slice;
    image = nullptr;
    int w = 0, h = 0;
    MODISliceProjectionCERES(0, &values, 1, 5, 4, &image, &w, &h);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(TOWOMOD.squarePixel, 0);
    std::free(image);

    // Nothing selected.
    HDFFILE.current = -1;
    image = nullptr;
    const std::string out = stdout_of([&] { HDF_CERES_oneplane_createstddoitRAW(0, &image); });
    EXPECT_NE(out.find("Select a sds to show!!"), std::string::npos);
    EXPECT_EQ(image, nullptr);
}

TEST_F(CeresFile, RawWriterWritesTheRequestedSizeAndAHeader) {
    const std::string out = path("count.raw");
    char name[1200];
    std::snprintf(name, sizeof name, "%s", out.c_str());
    char header[1200] = "";
    // Passing -1 as the plane writes a plain file rather than a workspace plane. The output name
    // comes back in the second argument, and the text header goes into a separate file whose name
    // adds the width and height.
    HDF_filewriteRAWprojectionFILEdoitCERES(name, header, -1, 0, 0);
    EXPECT_STREQ(header, name);
    // 400 pixels of two bytes each, with no header inside the raw file itself.
    EXPECT_EQ(file_text(out).size(), 20u * 20u * 2u);
    const std::string met = file_text(out + "_20X20.met");
    // Searching backwards from position 0 can match just at the start, so this tests that the
    // header begins with the text.
    EXPECT_EQ(met.rfind("\tProjection: LINEAR\n\tLatitudes: from 0.000000 to 10.000000 \n"
                        "\tLongitudes: from 0.000000 to 10.000000\n",
                        0),
              0u)
        << met;
    EXPECT_NE(met.find("\tFILE:" + out + "\n"), std::string::npos);

    // A file that cannot be created is reported and gets no header.
    const std::string bad = path("missing/count.raw");
    std::snprintf(name, sizeof name, "%s", bad.c_str());
    const std::string said =
        stdout_of([&] { HDF_filewriteRAWprojectionFILEdoitCERES(name, header, -1, 0, 0); });
    EXPECT_NE(said.find(bad), std::string::npos);
    struct stat st;
    EXPECT_NE(stat((bad + "_20X20.met").c_str(), &st), 0);
}

TEST_F(CeresFile, HdfWriterAddsADataSetWithItsAttributes) {
    const std::string out = path("out.hdf");
    char name[1200], sdsName[256] = "", outputName[64] = "";
    std::snprintf(name, sizeof name, "%s", out.c_str());
    // Both names are empty on entry, so the data set takes the name of the selected one, which is
    // also handed back in sdsName.
    HDF_filewriteRAWprojectionFILEdoitHDFCERES(name, sdsName, 1, outputName);
    EXPECT_STREQ(sdsName, "Count");
    HdfArray a = read_sds(out, "Count");
    ASSERT_EQ(a.dims, (std::vector<int32_t>{20, 20}));
    EXPECT_EQ(a.numberType, DFNT_INT16);
    const int16_t *v = reinterpret_cast<const int16_t *>(a.bytes.data());
    EXPECT_EQ(v[4], 1);

    // A second data set under another name joins the same file.
    std::snprintf(outputName, sizeof outputName, "CountAgain");
    // With outputName filled in, the new data set takes that name and the existing file is
    // extended, not replaced; the listing below must show both.
    HDF_filewriteRAWprojectionFILEdoitHDFCERES(name, sdsName, 1, outputName);
    ChildOptions o;
    // The -h option prints headers without the data, which is enough to find the names.
    // CoreMetadata.0 comes from the source granule, so it shows that global attributes are carried
    // over.
    o.args = {"dumpsds", "-h", out};
    const ChildResult r = run_child("/usr/bin/hdp", o);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    for (const char *s : {"Count", "CountAgain", "GryvaneInfoA", "GryvaneInfoB", "GryvaneInfoC",
                          "GryvaneInfoD", "CoreMetadata.0"})
        EXPECT_NE(r.out.find(s), std::string::npos) << s;

    // An output that cannot be made leaves nothing behind.
    const std::string bad = path("missing/out.hdf");
    std::snprintf(name, sizeof name, "%s", bad.c_str());
    const std::string said =
        stdout_of([&] { HDF_filewriteRAWprojectionFILEdoitHDFCERES(name, sdsName, 1, outputName); });
    EXPECT_NE(said.find("Unable to create the HDF file!!"), std::string::npos);
}

TEST_F(CeresFile, MosaicsKeepTheFirstGranule) {
    const std::string raw = path("mosaic.raw");
    char name[1200];
    std::snprintf(name, sizeof name, "%s", raw.c_str());
    // The second argument, 1, starts a new mosaic; 0 adds to the one on disk. The sixth chooses
    // between raw (0) and HDF (1), and the last names the HDF data set.
    HDF_filewriteRAWprojectionFILEMOSAICdoitCERES(name, 1, -1, 0, 0, 0, nullptr);
    std::string bytes = file_text(raw);
    ASSERT_EQ(bytes.size(), 20u * 20u * 2u);
    const int16_t *v = reinterpret_cast<const int16_t *>(bytes.data());
    EXPECT_EQ(v[0 * 20 + 4], 1);
    // A second granule, two degrees further west, fills only background pixels.
    select("Count2");
    // Moving the box two degrees west shifts each footprint four columns to the right: longitude 2
    // goes from column 4 to (2 + 2) * 2 = 8. Column 4 of the top row now has no footprint, so the
    // value 1 already there must survive the second pass.
    USERGEOMETRY.lonMin = -2, USERGEOMETRY.lonMax = 8;
    HDF_filewriteRAWprojectionFILEMOSAICdoitCERES(name, 0, -1, 0, 0, 0, nullptr);
    bytes = file_text(raw);
    // The pointer is taken again because assigning to the string may have moved its buffer.
    v = reinterpret_cast<const int16_t *>(bytes.data());
    EXPECT_EQ(v[0 * 20 + 4], 1);
    EXPECT_EQ(v[0 * 20 + 8], 11);
    USERGEOMETRY.lonMin = 0, USERGEOMETRY.lonMax = 10;

    // HDF mosaic.
    select("Count");
    const std::string hdf = path("mosaic.hdf");
    std::snprintf(name, sizeof name, "%s", hdf.c_str());
    char sds[] = "Mosaic";
    HDF_filewriteRAWprojectionFILEMOSAICdoitCERES(name, 1, -1, 0, 0, 1, sds);
    HdfArray a = read_sds(hdf, "Mosaic");
    ASSERT_EQ(a.dims, (std::vector<int32_t>{20, 20}));
    EXPECT_EQ(reinterpret_cast<const int16_t *>(a.bytes.data())[4], 1);

    // Workspace plane 3 of a project, then the project records plane 4.
    const std::string project = path("w.prj");
    // The project is a directory, and its plane folder has to exist before the writer stores
    // anything in it.
    make_dirs(project + "/DATA_PLANES");
    PRO_filename = project;
    gryvane::clear_noted_calls();
    gryvane::record_calls(true);
    std::vector<std::string> announced;
    {
        // The recorder lives just for this block, so the hook is tapped during the one call. The
        // list is declared outside so that it outlives it.
        HookRecorder tap;
        HDF_filewriteRAWprojectionFILEMOSAICdoitCERES(name, 1, 3, 5, 6, 0, nullptr);
        announced = tap.of("send_new_project");
    }
    gryvane::record_calls(false);
    // Copied out before the log is cleared, and after recording has stopped, so it holds just the
    // calls made by the writer.
    const std::vector<std::string> calls = gryvane::noted_calls();
    gryvane::clear_noted_calls();
    EXPECT_EQ(calls, std::vector<std::string>{"clear_zoom(0)"});
    // Plane index 3 is announced as 4. The 5 and 6 are passed through from the call, followed by
    // the image width and height.
    EXPECT_EQ(announced, std::vector<std::string>{"send_new_project(w.prj,4,4,5,6,20,20)"});
    const std::vector<StoredPlane> planes = read_data_format(project);
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(planes[0].plane, 3);
    EXPECT_EQ(planes[0].type, 2) << "int16 counts";
    EXPECT_EQ(read_file_list(project)[3], "(1) Count CER_SSF_Terra.hdf\n");
    // A plane is stored as a rectangle, with its end coordinates exclusive, so the number of
    // values is width times height of that rectangle and need not be the full 400.
    EXPECT_EQ(read_plane_values<int16_t>(project, 3).size(),
              size_t(planes[0].x1 - planes[0].x0) * (planes[0].y1 - planes[0].y0));
    // The workspace mirror and display are shared by the whole process. They are emptied and set
    // up again, and the project name is dropped, so later tests do not see this project.
    Zelmar_clear_mirror_memory();
    Zel_cleardisplaybase();
    Zelmar_init_mirror_memory();
    PRO_filename.clear();
}

}  // namespace
