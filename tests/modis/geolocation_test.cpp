// Geolocation of the selected data set and the output sizes derived from it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"

using modis_test::GranuleTest;
using namespace gryvane_test;

namespace {

// Runs on the reset granule records, with working files sent to the test's own temporary
// directory, so the caches built here land in a place the test controls.
class Geolocation : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        use_test_tmp_dir();
        // Set after the base SetUp, whose reset puts the default projection back into paramsTO and
        // would undo it.
        paramsTO.code = 28;
    }
    // Content entry of the data set named `name`.
    static int entry_of(const char *name) {
        // The list ends at the first null line. HDFitems runs parallel to it, and its null names
        // are skipped before strcmp sees them.
        for (int p = 0; p < CONTENT_LINES && HDFFILE.line[p]; p++)
            if (HDFFILE.kind[p] == KIND_SDS && HDFitems[p] && std::strcmp(HDFitems[p], name) == 0)
                return p;
        return -1;
    }
    // A null path or a failed stat gives -1, which no real file size equals, so -1 also serves as
    // the check that a file is gone.
    static off_t size_of(const char *path) {
        struct stat st;
        return path && stat(path, &st) == 0 ? st.st_size : -1;
    }
};

// The tests that use these sets need only their names and dimensions, so no values are written
// even for the 2030 x 1354 ones.
HdfDataSet blank(const std::string &name, int rows, int columns) {
    HdfDataSet s = data_set(name, 22, {rows, columns});
    s.writeValues = false;
    return s;
}

TEST_F(Geolocation, CoarseSwathBecomesTheDataGridPlusCorners) {
    const std::string f = path("swath.hdf");
    std::vector<HdfDataSet> sets = latlon_pair(4, 3, 40.0f, 1.0f, 10.0f, 1.5f);
    // 20 x 15 over 4 x 3 geolocation points is a ratio of 5 in both directions.
    sets.push_back(data_set("Data", 22, {20, 15}));
    write_sds_file(f, sets);
    open_granule(f);
    ASSERT_EQ(GRID_SWATH_NB, 1);
    const int data = entry_of("Data");
    ASSERT_GE(data, 0);
    EXPECT_EQ(ATMCOR.productType, 98);
    MISC_OPTIONS.modisGeometry = 1;  // five-fold tie points for a product of type 98
    EXPECT_EQ(build_1km_latlon_resolution(f.c_str(), 0, data), 1);
    EXPECT_EQ(GEOMETRY.selectedSds, data);
    // One column and one line more than the data, 15 + 1 and 20 + 1, because the working set holds
    // pixel corners.
    EXPECT_EQ(ATMCOR.workGeoWidth, 16);
    EXPECT_EQ(ATMCOR.workGeoHeight, 21);
    EXPECT_EQ(GEOMETRY.sdsWidth, 15);
    EXPECT_EQ(GEOMETRY.sdsHeight, 20);
    int32_t w = 0, h = 0;
    double px = 0, py = 0;
    set_onekm_geometry(&w, &h, &px, &py);
    EXPECT_EQ(w, 15);
    EXPECT_EQ(h, 20);
    paramsTO.code = 30;  // no projection: the file's own geolocation
    set_onekm_geometry(&w, &h, &px, &py);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 4);
    // The tie points sit on fine lines 2 and 7 and fine columns 2, 7, 12.
    EXPECT_FLOAT_EQ(ATMCOR.workLat[2 * 16 + 2], ATMCOR.fileLat[0]);
    EXPECT_NEAR(ATMCOR.workLon[7 * 16 + 12], ATMCOR.fileLon[1 * 3 + 2], 1e-4);
    // The box follows the working set.
    EXPECT_NEAR(GEOMETRY.latMin, TOWOMOD.workBox[2], 0);
    EXPECT_LT(GEOMETRY.latMin, 40.0);

    // The same set again only recomputes the box.
    float *before = ATMCOR.workLat;
    // The unchanged pointer below shows that the working arrays are kept when the same data set is
    // asked for again.
    EXPECT_EQ(build_1km_latlon_resolution(f.c_str(), 0, data), 1);
    EXPECT_EQ(ATMCOR.workLat, before);
}

TEST_F(Geolocation, ModeZeroTakesTheGivenIndex) {
    const std::string f = path("swath.hdf");
    std::vector<HdfDataSet> sets = latlon_pair(4, 3, 40.0f, 1.0f, 10.0f, 1.5f);
    for (int i = 0; i < 5; i++) sets.push_back(blank("D" + std::to_string(i), 20, 15));
    write_sds_file(f, sets);
    open_granule(f);
    // Differs from the 5 passed first, so that call shows the argument winning, and the -1 call
    // shows the fallback to the current entry.
    HDFFILE.current = 2;
    build_1km_latlon_resolution(f.c_str(), 0, 5);
    EXPECT_EQ(GEOMETRY.selectedSds, 5);
    build_1km_latlon_resolution(f.c_str(), 0, -1);
    EXPECT_EQ(GEOMETRY.selectedSds, 2);
    build_1km_latlon_resolution(f.c_str(), 7, 3);  // another mode selects nothing
    EXPECT_EQ(GEOMETRY.selectedSds, -1);
}

TEST_F(Geolocation, SizeOfTheMostCommonDataSet) {
    const std::string f = path("sizes.hdf");
    std::vector<HdfDataSet> sets = latlon_pair(406, 271, 40.0f, 0.01f, 10.0f, 0.01f);
    sets.push_back(blank("A", 2030, 1354));
    sets.push_back(blank("B", 1015, 677));
    sets.push_back(blank("C", 2030, 1354));
    write_sds_file(f, sets);
    open_granule(f);
    GEOMETRY.loadedGeoSet = 1;
    ATMCOR.workGeoWidth = 271, ATMCOR.workGeoHeight = 406;
    int32_t w = 0, h = 0;
    // A and C share 2030 x 1354 while B stands alone with 1015 x 677, so the pair decides the
    // size.
    get_close_data_set_size(&w, &h);
    EXPECT_EQ(w, 1354);
    EXPECT_EQ(h, 2030);
    // Every candidate smaller in both directions: the geolocation size stays.
    ATMCOR.workGeoWidth = 2000, ATMCOR.workGeoHeight = 3000;
    // w and h still hold 1354 and 2030 here, so the new values show that the call writes the
    // geolocation size itself.
    get_close_data_set_size(&w, &h);
    EXPECT_EQ(w, 2000);
    EXPECT_EQ(h, 3000);
}

TEST_F(Geolocation, CachesOfAFileWithTwoSets) {
    const std::string f = path("two.hdf");
    std::vector<HdfDataSet> sets = latlon_pair(2, 2, 40.0f, 1.0f, 10.0f, 1.0f);
    sets.push_back(blank("Data10", 20, 20));
    sets.push_back(blank("Data5", 40, 40));
    for (HdfDataSet &s : latlon_pair(20, 15, 50.0f, 0.1f, 20.0f, 0.1f)) {
        // The suffix keeps the second pair's names apart from the first, and the file then counts
        // as having two geolocation sets.
        s.name += "_1km";
        sets.push_back(s);
    }
    sets.push_back(blank("Data1", 20, 15));
    write_sds_file(f, sets);
    open_granule(f);
    ASSERT_EQ(GRID_SWATH_NB, 2);
    const int d10 = entry_of("Data10"), d1 = entry_of("Data1"), d5 = entry_of("Data5");
    ASSERT_EQ(HDFFILE.geoRecord[d10], 0);
    ASSERT_EQ(HDFFILE.geoRecord[d1], 1);
    ASSERT_EQ(HDFFILE.geoRecord[d5], 0);
    // The positions of set 0 at Data5's size, built first.
    build_1km_latlon_resolution(f.c_str(), 0, d5);
    // Copied out because later calls replace the working arrays; the copy is the reference for the
    // loop below.
    const std::vector<float> fine(ATMCOR.workLat, ATMCOR.workLat + ATMCOR.workGeoWidth * ATMCOR.workGeoHeight);
    const int fineWidth = ATMCOR.workGeoWidth;
    open_granule(f);

    build_1km_latlon_resolution(f.c_str(), 0, d10);
    // loadedGeoSet counts from 1: GRID_SWATH[0] is reported as 1 and GRID_SWATH[1] as 2.
    EXPECT_EQ(GEOMETRY.loadedGeoSet, 1);
    EXPECT_EQ(ATMCOR.workGeoWidth, 21);
    EXPECT_EQ(ATMCOR.workGeoHeight, 21);
    ASSERT_NE(GRID_SWATH[0].cacheFileName, nullptr);
    // Kept as a separate string since the name is needed after other.hdf is opened, when the
    // record no longer has to hold it.
    const std::string cache0 = GRID_SWATH[0].cacheFileName;
    EXPECT_NE(cache0.find("/GryvaneHLatitudes_01_"), std::string::npos);
    // Its header: the working width and height.
    EXPECT_EQ(size_of(cache0.c_str()), 8 + 8 * 21 * 21);
    // The last point of the 21 x 21 set, index 440, remembered for comparison with what the cache
    // gives back later.
    const float corner = ATMCOR.workLat[20 * 21 + 20];

    build_1km_latlon_resolution(f.c_str(), 0, d1);
    EXPECT_EQ(GEOMETRY.loadedGeoSet, 2);
    EXPECT_EQ(ATMCOR.workGeoWidth, 16);
    ASSERT_NE(GRID_SWATH[1].cacheFileName, nullptr);
    const std::string cache1 = GRID_SWATH[1].cacheFileName;
    EXPECT_EQ(size_of(cache1.c_str()), 8 + 8 * 16 * 21);
    // The second pair already has Data1's 20 x 15 size, so the lowest latitude stays at its first
    // value, 50.
    EXPECT_NEAR(GEOMETRY.latMin, 50.0, 1e-4);

    // Set 0 for a data set of another size: not the cache of Data10, nor Data10's
    // positions kept in memory, but those a first build gives.
    for (int round = 0; round < 2; round++) {
        // Round 0 arrives from set 1 with Data10's cache on disk; round 1 repeats the request with
        // Data5's positions already loaded.
        build_1km_latlon_resolution(f.c_str(), 0, d5);
        EXPECT_EQ(GEOMETRY.loadedGeoSet, 1);
        EXPECT_EQ(GEOMETRY.sdsWidth, 40);
        // Asserted before std::equal, which reads fine.size() floats from workLat without checking
        // its length.
        ASSERT_EQ(ATMCOR.workGeoWidth, fineWidth) << round;
        EXPECT_TRUE(std::equal(fine.begin(), fine.end(), ATMCOR.workLat)) << round;
    }
    // Makes Data10 the last size built for set 0 and then leaves set 1 loaded, so the call after
    // the unlink has to switch sets.
    build_1km_latlon_resolution(f.c_str(), 0, d10);
    EXPECT_EQ(ATMCOR.workGeoWidth, 21);
    build_1km_latlon_resolution(f.c_str(), 0, d1);

    // Back to set 0 without the HDF file: the cache serves.
    SDEND_ALL();
    ASSERT_EQ(unlink(f.c_str()), 0);
    build_1km_latlon_resolution(f.c_str(), 0, d10);
    EXPECT_EQ(GEOMETRY.loadedGeoSet, 1);
    ASSERT_NE(ATMCOR.workLat, nullptr);
    EXPECT_EQ(ATMCOR.workGeoWidth, 21);
    EXPECT_EQ(ATMCOR.workLat[20 * 21 + 20], corner);
    EXPECT_NEAR(GEOMETRY.latMax, TOWOMOD.workBox[3], 0);

    // A damaged cache is not trusted: set 1 is read again (and the file is gone).
    ASSERT_EQ(truncate(cache1.c_str(), 100), 0);
    build_1km_latlon_resolution(f.c_str(), 0, d1);
    EXPECT_EQ(ATMCOR.workLat, nullptr);

    // Opening another file removes the caches.
    const std::string g = path("other.hdf");
    write_sds_file(g, latlon_pair(4, 3, 40.0f, 1.0f, 10.0f, 1.5f));
    open_granule(g);
    EXPECT_EQ(size_of(cache0.c_str()), -1);
    EXPECT_EQ(size_of(cache1.c_str()), -1);
}

TEST_F(Geolocation, IdealSizesByProjection) {
    ATMCOR.productType = 0;
    GEOMETRY.latMin = 44, GEOMETRY.latMax = 46, GEOMETRY.lonMin = 0, GEOMETRY.lonMax = 10;
    GEOMETRY.gridParams.code = -1;
    ProjectionParams p = paramsTO;
    p.code = 28;
    int32_t w = 0, h = 0;
    // p carries the projection, yet the pixel sizes are left in paramsTO. The box is centred on 45
    // degrees: 0.00899321 * cos 45 = 0.00635916, and 10 / 0.00635916 = 1572.5 rounds to 1573.
    compute_ideal_sizes(0, 10, 44, 46, &w, &h, p);
    EXPECT_NEAR(paramsTO.pixelSizeLon, 0.00635916, 5e-9);
    EXPECT_DOUBLE_EQ(paramsTO.pixelSizeLat, 0.00899321);
    EXPECT_EQ(w, 1573);
    EXPECT_EQ(h, (int)(2 / 0.00899321 + 0.5));
    MISC_OPTIONS.linearNoCos = 1;
    compute_ideal_sizes(0, 10, 44, 46, &w, &h, p);
    // Without the cosine both directions share one pixel size: 10 / 0.00899321 = 1111.95, rounded
    // to 1112.
    EXPECT_EQ(w, 1112);
    MISC_OPTIONS.linearNoCos = 0;

    // A user pixel size in metres converts the span.
    USERGEOMETRY.pixelX = 1000;
    compute_ideal_sizes(0, 10, 44, 46, &w, &h, p);
    // Ten degrees of arc on the major axis, in metres, over 1000 m pixels; the cosine of the
    // latitude plays no part.
    EXPECT_EQ(w, (int)(10 * p.majorAxis * PI180 / 1000 + 0.5));
    USERGEOMETRY.pixelX = 0;

    // A gridded surface-reflectance file keeps its grid.
    ATMCOR.productType = 5;
    GEOMETRY.gridParams.code = 29;
    GEOMETRY.gridWidth = 2400, GEOMETRY.gridHeight = 1200;
    GEOMETRY.gridParams.centreLon = 7;
    // The file's grid has code 29 and the output code 28, so the two projections differ.
    EXPECT_EQ(is_a_reprojection(), 1);
    paramsTO.centreLon = 8421;
    compute_ideal_size_and_shift(&paramsTO);
    EXPECT_EQ(GEOMETRY.idealWidth, 2400);
    EXPECT_EQ(GEOMETRY.idealHeight, 1200);
    EXPECT_EQ(paramsTO.centreLon, 7);  // the automatic centre takes the computed one

    // LINEAR: centre 0.
    ATMCOR.productType = 0;
    GEOMETRY.gridParams.code = -1;
    compute_ideal_size_and_shift(&p);
    EXPECT_EQ(GEOMETRY.idealWidth, 1573);
    // The box runs from 0 to 10, so a centre taken from its middle would be 5.
    EXPECT_EQ(GEOMETRY.centreLon, 0);
}

TEST_F(Geolocation, ImageDimensionsWithoutProjection) {
    const std::string f = path("big.hdf");
    write_sds_file(f, {blank("Big", 2030, 1354)});
    open_granule(f);
    HDFFILE.current = entry_of("Big");
    paramsTO.code = 30;
    TOWOMOD.squarePixel = 1;
    TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 500;  // left by an earlier call
    int32_t aw = 0, ah = 0;
    ASSERT_EQ(compute_image_dimension_set_towomod(0, f.c_str(), 0, 0, &aw, &ah), 1);
    EXPECT_EQ(aw, 1354);
    EXPECT_EQ(ah, 2030);
    // The longer side comes down to 500: 2030 / 500 = 4.06, and 1354 / 4.06 = 333.5 is stored as
    // 333.
    EXPECT_NEAR(TOWOMOD.xScale, 1 / 4.06, 1e-12);
    EXPECT_EQ(TOWOMOD.imageWidth, 333);
    EXPECT_EQ(TOWOMOD.imageHeight, 500);
    EXPECT_EQ(TOWOMOD.gridWidth, 1354);
    EXPECT_EQ(TOWOMOD.gridHeight, 2030);
    EXPECT_EQ(TOWOMOD.dataWidth, 1354);
    EXPECT_EQ(TOWOMOD.fullDataHeight, 2030);

    ASSERT_EQ(compute_image_dimension_set_towomod(0, f.c_str(), 500, 500, &aw, &ah), 1);
    EXPECT_DOUBLE_EQ(TOWOMOD.xScale, 1.0);
    EXPECT_EQ(TOWOMOD.imageWidth, 500);
    EXPECT_EQ(TOWOMOD.imageHeight, 500);

    // Only a height asked: the width follows the working aspect, truncated.
    ASSERT_EQ(compute_image_dimension_set_towomod(0, f.c_str(), 0, 1000, &aw, &ah), 1);
    // 1000 * 1354 / 2030 = 666.995, so truncation gives 666 where rounding would give 667.
    EXPECT_EQ(aw, (int)(1000.0 * 1354 / 2030));
    EXPECT_EQ(ah, 1000);
    EXPECT_EQ(TOWOMOD.requestedWidth, aw);

    // No selected data set.
    HDFFILE.current = -1;
    // A marker value: it survives only if the refused call leaves the data size alone.
    TOWOMOD.dataWidth = 77;
    testing::internal::CaptureStdout();
    EXPECT_EQ(compute_image_dimension_set_towomod(0, f.c_str(), 0, 0, &aw, &ah), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No selected SDS!!\n");
    EXPECT_EQ(TOWOMOD.dataWidth, 77);
}

TEST_F(Geolocation, OversizedDataSetIsRefused) {
    const std::string f = path("huge.hdf");
    // Only the column count breaks the limit. 32767 is also the most that the reading plan's
    // int16_t run counts can hold.
    write_sds_file(f, {blank("Huge", 4, 40000)});
    open_granule(f);
    HDFFILE.current = entry_of("Huge");
    testing::internal::CaptureStdout();
    EXPECT_EQ(compute_image_dimension_set_towomod(0, f.c_str(), 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Data set too large: at most 32767 rows and columns!!\n");
}

TEST_F(Geolocation, PixelSizeFromTheGeolocationSpan) {
    // 4 x 3 working set: latitude 40 + r, longitude 10 + 2 c.
    ATMCOR.workLat = (float *)std::malloc(sizeof(float) * 12);
    ATMCOR.workLon = (float *)std::malloc(sizeof(float) * 12);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) {
            ATMCOR.workLat[r * 4 + c] = 40.f + r;
            ATMCOR.workLon[r * 4 + c] = 10.f + 2 * c;
        }
    ATMCOR.workGeoWidth = 4, ATMCOR.workGeoHeight = 3;
    GEOMETRY.gridParams.code = -1;
    float lonMin, lonMax, latMin, latMax;
    get_onelignerange(&lonMin, &lonMax, &latMin, &latMax);
    EXPECT_EQ(latMin, 40.f);
    EXPECT_EQ(latMax, 42.f);
    EXPECT_EQ(lonMin, 10.f);
    EXPECT_EQ(lonMax, 16.f);

    ATMCOR.productType = 98;
    GEOMETRY.sdsWidth = 60, GEOMETRY.sdsHeight = 20;
    GEOMETRY.latMin = GEOMETRY.latMax = 60;
    // Latitude gives 2 / 20 and longitude 6 / 60, both 0.1 degree; the box set to 60 then halves
    // the longitude size.
    set_pixel_size();
    EXPECT_FLOAT_EQ((float)paramsTO.pixelSizeLat, 0.1f);
    EXPECT_NEAR(paramsTO.pixelSizeLon, 0.1 * 0.5, 1e-7);  // cos 60
    // With no width to divide by, the default pixel size comes back.
    GEOMETRY.sdsWidth = 0;
    set_pixel_size();
    EXPECT_DOUBLE_EQ(paramsTO.pixelSizeLat, 0.00899321);

    // A CERES granule over more than 100 degrees of longitude: the whole globe.
    ATMCOR.productType = 20;
    // The last point moves from 16 to 150, which widens the span from 6 to 140 degrees.
    ATMCOR.workLon[11] = 150.f;
    get_unzoom_image_location();
    EXPECT_EQ(TOWOMOD.workBox[0], -180);
    EXPECT_EQ(TOWOMOD.workBox[3], 90);
}

}  // namespace
