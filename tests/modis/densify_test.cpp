// Densified geolocation: the spline files and their names, reuse and removal, and the
// in-memory variant.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "modis/swath_parallel.h"

using modis_test::GranuleTest;
using namespace gryvane_test;

namespace {

long fixed_clock() { return 1234567; }

class Densify : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        use_test_tmp_dir();
        saved_ = gryvane::FILENAME_CLOCK;
    }
    void TearDown() override {
        gryvane::FILENAME_CLOCK = saved_;
        GranuleTest::TearDown();
    }
    static std::vector<float> read_floats(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<float> v;
        float x;
        while (in.read(reinterpret_cast<char *>(&x), sizeof x)) v.push_back(x);
        return v;
    }
    static int count_files(const char *prefix) {
        int n = 0;
        DIR *d = opendir(gryvane::run_tmp_dir());
        while (dirent *e = d ? readdir(d) : nullptr)
            if (std::strncmp(e->d_name, prefix, std::strlen(prefix)) == 0) n++;
        if (d) closedir(d);
        return n;
    }
    long (*saved_)();
};

// Latitude a + 0.1 r + 0.01 c over w x h: linear, so the splines reproduce it exactly.
std::vector<float> linear_field(int w, int h, float base) {
    std::vector<float> v((size_t)w * h);
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) v[(size_t)r * w + c] = base + 0.1f * r + 0.01f * c;
    return v;
}

TEST_F(Densify, FileNamesCarryTheTime) {
    gryvane::FILENAME_CLOCK = fixed_clock;
    char out[64];
    get_filename("/x/GryvaneREFI", out, sizeof out);
    EXPECT_STREQ(out, "/x/GryvaneREFI1234567");
    get_filename("/a/very/long/prefix", out, 12);
    EXPECT_STREQ(out, "/a/very/lon");
}

TEST_F(Densify, LinearFieldIsReproducedOnTheFineGrid) {
    const int w = 15, h = 20, a = 4;
    const std::vector<float> lat = linear_field(w, h, 40), lon = linear_field(w, h, 10);
    std::strcpy(HDFFileName, "/data/one.hdf");
    ASSERT_EQ(create_tmp_files(2), 1);
    ASSERT_NE(MISCFILES.curLatFile, nullptr);
    EXPECT_EQ(MISCFILES.curLatFile, MISCFILES.quarterLatFile);
    ASSERT_EQ(compute_geometry_interpolation(MISCFILES.curLatFile, MISCFILES.curLonFile, a, w, h,
                                             lat.data(), lon.data()),
              1);
    const std::vector<float> fine = read_floats(MISCFILES.curLatFile);
    const int W = a * w + 1;
    ASSERT_EQ(fine.size(), (size_t)W * (a * h + 1));  // 81 rows of 61 values
    EXPECT_EQ(read_floats(MISCFILES.curLonFile).size(), fine.size());
    struct stat st;
    ASSERT_EQ(stat(MISCFILES.curLatFile, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Fine row m of block b lies at coarse row 10b + (m + 0.5) / a - 0.5; fine column x at
    // coarse column x / a (so column a k lies on coarse column k).
    for (int m : {0, 3, 17, 40, 79})
        for (int x : {0, 4, 8, 33, 59}) {
            const double r = (m / 40) * 10 + (m % 40 + 0.5) / a - 0.5, c = (double)x / a;
            EXPECT_NEAR(fine[(size_t)m * W + x], 40 + 0.1 * r + 0.01 * c, 2e-5) << m << "," << x;
        }
    // The extra column and row continue the last ones.
    EXPECT_NEAR(fine[60], 2 * fine[59] - fine[58], 1e-5);
    EXPECT_NEAR(fine[80L * W + 5], 2 * fine[79L * W + 5] - fine[78L * W + 5], 1e-4);
}

// With the shift on, the 1 km corners become centres for the splines and each 500 m
// pixel gets its own upper-left corner again, also where the rows run east-west near the
// top of a polar orbit.
TEST_F(Densify, DensifiedPointsAreTheCornersOfTheFinePixels) {
    MISC_OPTIONS.halfPixel = 1;
    const GreatCircleSwath model = {81, 100, 90, 1, 30, 20};
    const int w = 30, h = 20, a = 2;
    std::vector<float> lat, lon;
    model.fill(w, h, &lat, &lon);
    shift_all_halfpixel(lat.data(), lon.data(), w, h);
    std::strcpy(HDFFileName, "/data/polar.hdf");
    ASSERT_EQ(create_tmp_files(1), 1);
    ASSERT_EQ(compute_geometry_interpolation(MISCFILES.curLatFile, MISCFILES.curLonFile, a, w, h,
                                             lat.data(), lon.data()),
              1);
    const std::vector<float> fl = read_floats(MISCFILES.curLatFile), fo = read_floats(MISCFILES.curLonFile);
    const int W = a * w + 1;
    ASSERT_EQ(fl.size(), (size_t)W * (a * h + 1));
    double worst = 0;
    for (int m = 2; m < a * h - 2; m++)
        for (int x = 2; x < a * (w - 1); x++) {
            // Fine pixel (m, x) has its centre at coarse row 10b + (m' + 0.5) / a - 0.5 and
            // coarse column x / a; its corner lies half a fine pixel before both.
            const double r = (m / 20) * 10 + (m % 20 + 0.5) / a - 0.5 - 0.5 / a, c = (double)x / a - 0.5 / a;
            double la, lo;
            model.at(r, c, &la, &lo);
            const size_t i = (size_t)m * W + x;
            worst = std::max(worst, distance_km(la, lo, fl[i], fo[i]));
        }
    EXPECT_LT(worst, 0.05 * model.km / a);
}

// Over a pole and across the date line the fine corners lie where the pixels are, the row
// past the last one included: latitudes and longitudes there are no smooth functions of the
// lattice (the positions come continued by quadrant, longitudes past 180, as the fills hand
// them over).
TEST_F(Densify, FinePointsHoldOverThePoleAndAcross180) {
    MISC_OPTIONS.halfPixel = 1;
    const GreatCircleSwath models[] = {{89.9, 30, 0, 1, 30, 40}, {-89.95, -150, 170, 1, 30, 40}, {20, 179.99, 10, 1, 30, 40}};
    const int w = 30, h = 40;
    int file = 0;
    for (int a : {2, 4}) {
        for (const GreatCircleSwath &model : models) {
            std::vector<float> lat, lon;
            model.fill(w, h, &lat, &lon);
            shift_all_halfpixel(lat.data(), lon.data(), w, h);
            std::snprintf(HDFFileName, 64, "/data/granule%d.hdf", file++);
            MISCFILES.renewTmpFiles = 1;
            ASSERT_EQ(create_tmp_files(a == 2 ? 1 : 2), 1);
            ASSERT_EQ(COMPUTE_GEOMETRY_INTERPOLATION(a, lat.data(), lon.data(), w, h), 1);
            const std::vector<float> fl = read_floats(MISCFILES.curLatFile), fo = read_floats(MISCFILES.curLonFile);
            const int W = a * w + 1;
            ASSERT_EQ(fl.size(), (size_t)W * (a * h + 1));
            double worst = 0;
            int at = -1;
            for (int m = 2; m <= a * h; m++)
                for (int x = 2; x < a * (w - 1); x++) {
                    // The corner of fine pixel (m, x): half a fine pixel before its centre.
                    double la, lo;
                    model.at((double)m / a - 0.5, (double)x / a - 0.5 / a, &la, &lo);
                    const size_t i = (size_t)m * W + x;
                    const double d = distance_km(la, lo, fl[i], fo[i]);
                    if (d > worst) worst = d, at = m;
                }
            EXPECT_LT(worst, 0.05 * model.km / a) << model.lat << " " << model.lon << " by " << a << ": fine row " << at;
        }
    }
}

// A fill densifies the pixels' own centres: the last fine columns lie past the last 1 km
// centre, toward the lattice's continuation. A scan running toward a pole bends there in
// latitude and longitude: continued as numbers, the continuation left the scan, and the
// fine pixels' corners beside it lay a tenth of a pixel off at 87 N (10 km pixels; a
// third where the pixels grow toward the swath's edge).
TEST_F(Densify, LastFineColumnsTowardAPoleStayOnTheScan) {
    MISC_OPTIONS.halfPixel = 1;
    const int w = 30, h = 20;
    int file = 0;
    for (int a : {2, 4})
        for (const GreatCircleSwath &model : {GreatCircleSwath{86, 40, 0, 10, w, h}, GreatCircleSwath{86, 40, -30, 10, w, h},
                                              GreatCircleSwath{-86, -120, 180, 10, w, h}}) {
            std::vector<float> lat, lon;
            model.fill(w, h, &lat, &lon);
            float *la = nullptr, *lo = nullptr;
            int32_t W = 0, H = 0;
            ASSERT_TRUE(corner_lattice(lat.data(), lon.data(), w, h, &la, &lo, &W, &H));
            ATMCOR.workLat = la, ATMCOR.workLon = lo;
            ATMCOR.srcLat = lat.data(), ATMCOR.srcLon = lon.data();
            ATMCOR.srcGeoWidth = w, ATMCOR.srcGeoHeight = h;
            std::snprintf(HDFFileName, 64, "/data/toward%d.hdf", file++);
            MISCFILES.renewTmpFiles = 1;
            ASSERT_EQ(create_tmp_files(a == 2 ? 1 : 2), 1);
            EXPECT_EQ(COMPUTE_GEOMETRY_INTERPOLATION(a, la, lo, W, H), 1);
            ATMCOR.workLat = ATMCOR.workLon = ATMCOR.srcLat = ATMCOR.srcLon = nullptr;
            std::free(la), std::free(lo);
            const std::vector<float> fl = read_floats(MISCFILES.curLatFile), fo = read_floats(MISCFILES.curLonFile);
            const int FW = a * (w + 1) + 1;
            ASSERT_EQ(fl.size(), (size_t)FW * (a * (h + 1) + 1));
            double worst = 0;
            for (int m = 2; m <= a * h - 2; m++)
                for (int x = a * (w - 1); x <= a * w; x++) {
                    double pla, plo;
                    model.at((double)m / a - 0.5, (double)x / a - 0.5 / a, &pla, &plo);
                    const size_t i = (size_t)m * FW + x;
                    worst = std::max(worst, distance_km(pla, plo, fl[i], fo[i]));
                }
            EXPECT_LT(worst, 0.01 * model.km / a) << model.lat << " heading " << model.heading << " by " << a;
        }
}

// The workers make groups of scans at once: the files are those of the plain path, byte
// for byte, over several groups and a short last scan, with the shift on.
TEST_F(Densify, FastPathWritesThePlainFiles) {
    MISC_OPTIONS.halfPixel = 1;
    const int w = 30, h = 10 * 70 + 5;
    // Scans of 10 rows that widen toward the edges overlap there (bow-tie).
    const GreatCircleSwath model = {70, 20, 40, 1, w, h, 10, 0.6};
    std::vector<float> lat, lon;
    model.fill(w, h, &lat, &lon);
    const std::string dir = gryvane::run_tmp_dir();
    for (int a : {2, 4}) {
        std::vector<float> files[2][2];
        for (int fast = 0; fast < 2; fast++) {
            gryvane::set_swath_fast(fast != 0);
            const std::string la = dir + "/la" + std::to_string(fast), lo = dir + "/lo" + std::to_string(fast);
            ASSERT_EQ(compute_geometry_interpolation(la.c_str(), lo.c_str(), a, w, h, lat.data(), lon.data()), 1);
            files[fast][0] = read_floats(la), files[fast][1] = read_floats(lo);
        }
        gryvane::set_swath_fast(true);
        ASSERT_EQ(files[0][0].size(), (size_t)(a * w + 1) * (a * h + 1)) << a;
        for (int k = 0; k < 2; k++)
            EXPECT_EQ(std::memcmp(files[0][k].data(), files[1][k].data(), files[0][k].size() * 4), 0) << a << k;
    }
}

// The expansion export densifies one array in memory by any factor: the workers' values are
// the plain path's, bit for bit, for the factors that take the fast spline rows (1, 2, 4)
// and for those that do not (3, 5).
TEST_F(Densify, InMemoryVariantGivesThePlainValuesForEveryFactor) {
    const int w = 200, h = 10 * 6 + 3;
    const GreatCircleSwath model = {52, -40, 20, 1, w, h, 10, 0.6};
    std::vector<float> lat, lon;
    model.fill(w, h, &lat, &lon);
    for (int a = 1; a <= 5; a++)
        for (const std::vector<float> *v : {&lat, &lon}) {
            std::vector<float> values[2];
            for (int fast = 0; fast < 2; fast++) {
                gryvane::set_swath_fast(fast != 0);
                float *array = nullptr;
                int32_t aw = 0, ah = 0;
                compute_geometry_interpolation_latitude(v->data(), &array, a, w, h, &aw, &ah);
                ASSERT_NE(array, nullptr) << a;
                ASSERT_EQ((long)aw * ah, (long)a * w * a * h) << a;
                values[fast].assign(array, array + (size_t)aw * ah);
                std::free(array);
            }
            gryvane::set_swath_fast(true);
            EXPECT_EQ(std::memcmp(values[0].data(), values[1].data(), values[0].size() * 4), 0)
                << "factor " << a << (v == &lat ? " latitude" : " longitude");
        }
}

TEST_F(Densify, PairsAreMadeOncePerGranuleAndResolution) {
    const std::vector<float> lat = linear_field(4, 10, 40), lon = linear_field(4, 10, 10);
    std::strcpy(HDFFileName, "/data/one.hdf");
    ASSERT_EQ(create_tmp_files(2), 1);
    const std::string quarter = MISCFILES.quarterLatFile;
    EXPECT_EQ(quarter.rfind(std::string(gryvane::run_tmp_dir()) + "/GryvaneQLatitudes", 0), 0u);
    compute_geometry_interpolation(MISCFILES.curLatFile, MISCFILES.curLonFile, 4, 4, 10,
                                   lat.data(), lon.data());
    EXPECT_EQ(create_tmp_files(7), 0);  // same granule and resolution: ready
    EXPECT_EQ(std::string(MISCFILES.curLatFile), quarter);
    ASSERT_EQ(create_tmp_files(4), 1);  // 500 m: its own pair
    EXPECT_EQ(std::string(MISCFILES.halfLatFile).find("/GryvaneHLatitudes"), std::string(gryvane::run_tmp_dir()).size());
    EXPECT_EQ(count_files("GryvaneQ"), 2);
    EXPECT_EQ(count_files("GryvaneH"), 1);  // the latitude file proves the directory

    // Another granule: its first 250 m run removes the old 250 m pair.
    std::strcpy(HDFFileName, "/data/two.hdf");
    MISCFILES.renewTmpFiles = 1;
    ASSERT_EQ(create_tmp_files(2), 1);
    EXPECT_EQ(count_files("GryvaneQ"), 1);
    EXPECT_STREQ(MISCFILES.quarterForFile, "/data/two.hdf");
    // ... and its 500 m run removes the old 500 m pair instead of using it.
    ASSERT_EQ(create_tmp_files(1), 1);
    EXPECT_STREQ(MISCFILES.halfForFile, "/data/two.hdf");
    destroy_tmp_files(1, 0);
    EXPECT_EQ(count_files("Gryvane"), 0);
    EXPECT_EQ(MISCFILES.curLatFile, nullptr);
    EXPECT_EQ(MISCFILES.halfForFile, nullptr);
}

TEST_F(Densify, ShortLastBlocksAndTheInMemoryVariant) {
    // 12 rows: one full block and a block of 2 rows; 11 rows: a single last row skipped.
    for (int h : {12, 11}) {
        const std::vector<float> lat = linear_field(5, h, 40), lon = linear_field(5, h, 10);
        const std::string dir = gryvane::run_tmp_dir();
        const std::string fa = dir + "/a" + std::to_string(h), fb = dir + "/b" + std::to_string(h);
        ASSERT_EQ(compute_geometry_interpolation(fa.c_str(), fb.c_str(), 2, 5, h, lat.data(),
                                                 lon.data()),
                  1);
        const std::vector<float> fine = read_floats(fa);
        ASSERT_EQ(fine.size(), (size_t)11 * (2 * h + 1)) << h;
        const double r = 10 + (1 + 0.5) / 2 - 0.5;  // fine row 21, in the second block
        if (h == 12) {
            EXPECT_NEAR(fine[21 * 11 + 2], 40 + 0.1 * r + 0.01 * 1, 2e-5);
        }
    }
    const std::vector<float> lat = linear_field(5, 11, 40);
    float *array = nullptr;
    int32_t aw = 0, ah = 0;
    compute_geometry_interpolation_latitude(lat.data(), &array, 2, 5, 11, &aw, &ah);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(aw, 10);
    EXPECT_EQ(ah, 22);
    EXPECT_NEAR(array[(size_t)5 * 10 + 3], 40 + 0.1 * ((5 + 0.5) / 2 - 0.5) + 0.01 * 1.5, 2e-5);
    std::free(array);
}

TEST_F(Densify, UnwritableDirectoryFails) {
    std::strcpy(HDFFileName, "/data/one.hdf");
    const std::string dir = gryvane::run_tmp_dir();
    const std::vector<float> lat = linear_field(4, 10, 40);
    testing::internal::CaptureStdout();
    const int result = compute_geometry_interpolation((dir + "/no/such/a").c_str(),
                                                      (dir + "/b").c_str(), 2, 4, 10,
                                                      lat.data(), lat.data());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "Unable to open temporary files!! (" + dir + "/no/such/a)\n");
}

}  // namespace
