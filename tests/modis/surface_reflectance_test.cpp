// Surface-reflectance composites of the gridded products: window, preview and export
// builders, and their mosaic files (plane files with their log, 16-bit planes, HDF).
#include <hdf/mfhdf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "support/test_env.h"

using modis_test::GranuleTest;
using modis_test::stdout_of;

namespace {

// `type` is the product type expected once the file has been opened. The band order 1, 4, 3 gives
// red, green and blue, and write_grid uses the same index as the channel passed to the scene's
// value function.
struct GridKind {
    int type;
    const char *file;
    const char *bands[3];  // red, green, blue
};
const GridKind kCoarse = {3,
                          "coarse.hdf",
                          {"Coarse Resolution Surface Reflectance Band 1",
                           "Coarse Resolution Surface Reflectance Band 4",
                           "Coarse Resolution Surface Reflectance Band 3"}};
const GridKind kIds = {8,
                       "ids.hdf",
                       {"IDS Surface Reflectance Band 1", "IDS Surface Reflectance Band 4",
                        "IDS Surface Reflectance Band 3"}};
const GridKind kTile = {5, "tile.hdf", {"sur_refl_b01", "sur_refl_b04", "sur_refl_b03"}};

// A gridded granule W x H on a regular latitude/longitude lattice starting at lon0, lat0
// (row 0 north) with `step` degrees; band values from `value(channel, row, column)`.
struct GridScene {
    int W = 40, H = 30;
    // With 40 columns and 30 rows the default lattice runs from 10 to 11.95 east and from 41.5
    // down to 40.05 north. The mosaic tests choose their probe cells from these limits.
    double lon0 = 10, lat0 = 41.5, step = 0.05;
    bool withBlue = true;
    std::function<int16_t(int, int, int)> value = [](int c, int, int) {
        return int16_t(c == 0 ? 2000 : c == 1 ? 1000 : 500);
    };
    double lon(int c) const { return lon0 + c * step; }
    double lat(int r) const { return lat0 - r * step; }
};

// Writes the bands and a full latitude and longitude array, and returns the path. Without `name`
// the file takes the kind's own name, so two scenes of one kind that must exist together need
// different names.
std::string write_grid(const GridKind &k, const GridScene &s, const std::string &name = "") {
    using namespace gryvane_test;
    const std::string file = work_dir() + "/" + (name.empty() ? k.file : name);
    std::vector<HdfDataSet> sets;
    for (int c = 0; c < 3; c++) {
        // Leaves out the whole data set rather than writing zeros, so the builders meet a band
        // that cannot be found.
        if (c == 2 && !s.withBlue) continue;
        std::vector<int16_t> v(size_t(s.W) * s.H);
        for (int r = 0; r < s.H; r++)
            for (int j = 0; j < s.W; j++) v[size_t(r) * s.W + j] = s.value(c, r, j);
        HdfDataSet d = data_set(k.bands[c], DFNT_INT16, {s.H, s.W});
        d.values = bytes_of(v);
        sets.push_back(d);
    }
    std::vector<float> lat(size_t(s.W) * s.H), lon(lat.size());
    for (int r = 0; r < s.H; r++)
        for (int j = 0; j < s.W; j++) {
            lat[size_t(r) * s.W + j] = float(s.lat(r));
            lon[size_t(r) * s.W + j] = float(s.lon(j));
        }
    HdfDataSet la = data_set("Coarse Resolution Latitude", DFNT_FLOAT32, {s.H, s.W});
    la.values = bytes_of(lat);
    HdfDataSet lo = data_set("Coarse Resolution Longitude", DFNT_FLOAT32, {s.H, s.W});
    lo.values = bytes_of(lon);
    sets.push_back(la);
    sets.push_back(lo);
    write_sds_file(file, sets);
    return file;
}

// A file that cannot be opened gives an empty vector, so callers check the size before they look
// at cells.
std::vector<uint8_t> file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

std::string file_text(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The composites are driven through global records, so the fixture fixes the display settings each
// test depends on and releases kept planes, the output buffer and the zoom box afterwards. Tests
// that loop over products have to do part of this themselves between rounds.
class SurfaceReflectance : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        use_test_tmp_dir();
        RGBSHIFT = RGBSHIFT_START;
        savedFiller_ = MISC_OPTIONS.bottom_pixel_filler;
        // Filler 0 still widens data by one cell up and one down, unlike a negative value, which
        // turns filling off. Cells just outside a granule may therefore hold its values.
        MISC_OPTIONS.bottom_pixel_filler = 0;
        MISC_OPTIONS.brightness = 0;
        AUTOCOLORSTR.automatic = 0;
        addings = 0;
    }
    void TearDown() override {
        setup_WINDOWKEEPTRACK(0, 0, 0, 0);
        MISC_OPTIONS.bottom_pixel_filler = savedFiller_;
        std::free(TOWOMOD.outputBuffer);
        TOWOMOD.outputBuffer = nullptr;
        TOWOMOD.outputBytes = 0;
        BIGPREV.zoom_x0 = BIGPREV.zoom_x1 = BIGPREV.zoom_y0 = BIGPREV.zoom_y1 = 0;
        GranuleTest::TearDown();
    }
    // Opens the file as the program does and builds its geolocation.
    void open(const std::string &file, int code) {
        // The file has to be open before its geolocation is built. A failed ASSERT in this helper
        // returns only to the test, which then carries on.
        open_granule(file);
        paramsTO.code = code;
        ASSERT_EQ(build_1km_latlon_resolution(file.c_str(), 1, 0), 1);
    }
    int savedFiller_ = 0;
};

using ExportBuilder = int (*)(const char *, unsigned char **, int *, int *);
using WindowBuilder = int (*)(const char *, unsigned char **, unsigned char **,
                              unsigned char **, int, int);
using PreviewBuilder = int (*)(const char *, unsigned char **, unsigned char **,
                               unsigned char **, int, int, int);
// Ties a product to its export, window and preview builders, so that one test body can run the
// same checks on all three products.
struct Members {
    const GridKind *kind;
    ExportBuilder exporter;
    WindowBuilder window;
    PreviewBuilder preview;
};
const Members kMembers[] = {
    {&kCoarse, build_modis_RGBSPECFORMATCOARSE, build_modis_rgbCOARSE, build_modis_rgbRAWCOARSE},
    {&kIds, build_modis_RGBSPECFORMATIDS, build_modis_rgbIDS, build_modis_rgbRAWIDS},
    {&kTile, build_modis_RGBSPECFORMATMOD09A1, build_modis_rgbMOD09A1,
     build_modis_rgbRAWMOD09A1},
};

// Standard ranges 0-2000: 2000 -> 255, 1000 -> 128, 500 -> 64; band 1 = 0 gives the
// dummy 1 in red, in the first pixel of each row only.
TEST_F(SurfaceReflectance, ExportOnTheGridHoldsRedGreenBlueInPixelOrder) {
    for (const Members &m : kMembers) {
        SCOPED_TRACE(m.kind->type);
        GridScene s;
        s.value = [](int c, int, int j) {
            if (c == 0) return int16_t(j == 0 ? 0 : 2000);
            return int16_t(c == 1 ? 1000 : 500);
        };
        const std::string file = write_grid(*m.kind, s);
        open(file, 30);
        EXPECT_EQ(ATMCOR.productType, m.kind->type);
        // The same size as the scene, so each output pixel stands for one source pixel and the
        // column-0 case stays in column 0.
        USERGEOMETRY.width = 40, USERGEOMETRY.height = 30;
        unsigned char *image = nullptr;
        // Starting at -1 shows that the builder itself reports the size.
        int w = -1, h = -1;
        ASSERT_EQ(m.exporter(file.c_str(), &image, &w, &h), 1);
        ASSERT_EQ(w, 40);
        ASSERT_EQ(h, 30);
        int wrong = 0;
        for (int r = 0; r < h; r++)
            for (int j = 0; j < w; j++) {
                const unsigned char *p = image + (size_t(r) * w + j) * 3;
                const int red = j == 0 ? 1 : 255;
                if (p[0] != red || p[1] != 128 || p[2] != 64) wrong++;
            }
        EXPECT_EQ(wrong, 0);
        std::free(image);
        SDEND_ALL();
    }
}

TEST_F(SurfaceReflectance, AFileWithoutItsBlueBandBuildsAndKeepsNothing) {
    for (const Members &m : kMembers) {
        SCOPED_TRACE(m.kind->type);
        GridScene s;
        s.withBlue = false;
        const std::string file = write_grid(*m.kind, s);
        open(file, 28);
        // The type is set by hand, so the test does not depend on what opening an incomplete file
        // made of it.
        ATMCOR.productType = m.kind->type;
        // Any planes kept earlier are dropped first; the null checks below then speak only about
        // these failed builds.
        setup_WINDOWKEEPTRACK(0, 0, 0, 0);
        unsigned char *r = nullptr, *g = nullptr, *b = nullptr;
        EXPECT_EQ(m.window(file.c_str(), &r, &g, &b, 0, 0), 0);
        paramsTO.code = 30;
        EXPECT_EQ(m.preview(file.c_str(), &r, &g, &b, 20, 20, 1), 0);
        // Checked after both calls: neither a failed window nor a failed preview may hand out a
        // plane, even though red and green could be read.
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(WINDOWKEEPTRACK.red, nullptr);
        EXPECT_EQ(WINDOWKEEPTRACK.blue, nullptr);
        USERGEOMETRY.width = 40, USERGEOMETRY.height = 30;
        unsigned char *image = nullptr;
        int w = -1, h = -1;
        EXPECT_EQ(m.exporter(file.c_str(), &image, &w, &h), 0);
        // The size still holds its starting value, so a failed export does not report dimensions
        // for an image it did not make.
        EXPECT_EQ(w, -1);
        std::free(image);
        SDEND_ALL();
    }
}

// The reprojected window: pixel size, kept planes and each output pixel against the
// nearest source pixel of the geolocation.
TEST_F(SurfaceReflectance, WindowKeepsItsPlanesAndPlacesEachPixelAtTheNearestSource) {
    for (const Members &m : kMembers) {
        SCOPED_TRACE(m.kind->type);
        GridScene s;
        // Each value names its own source: row 3, column 7 of red is 157, and the same cell is
        // 3157 in green and 6157 in blue. The largest red value is 29 x 50 + 39 = 1489, so
        // channels never overlap.
        s.value = [](int c, int r, int j) { return int16_t(c * 3000 + r * 50 + j); };
        const std::string file = write_grid(*m.kind, s);
        open(file, 28);
        // Starts from a different pixel size to prove that the build replaces it. The expected
        // 0.04496605 is five times this value.
        paramsTO.pixelSizeLon = paramsTO.pixelSizeLat = 0.00899321;
        unsigned char *r = nullptr, *g = nullptr, *b = nullptr;
        ASSERT_EQ(m.window(file.c_str(), &r, &g, &b, 0, 0), 1);
        EXPECT_DOUBLE_EQ(paramsTO.pixelSizeLon, 0.04496605);
        EXPECT_DOUBLE_EQ(paramsTO.pixelSizeLat, 0.04496605);
        const int W = TOWOMOD.requestedWidth, H = TOWOMOD.requestedHeight;
        const WindowRangeTrack &k = WINDOWKEEPTRACK;
        ASSERT_NE(k.red, nullptr);
        ASSERT_NE(k.green, nullptr);
        ASSERT_NE(k.blue, nullptr);
        EXPECT_EQ(k.width, W);
        EXPECT_EQ(k.height, H);
        EXPECT_EQ(k.number_type, 22);
        // The working buffer must be gone after the build. The results live on in the caller's
        // byte planes and in the kept 16-bit planes.
        EXPECT_EQ(TOWOMOD.outputBuffer, nullptr);
        // Output pixel centres on the LINEAR grid, row 0 north; the value must come from
        // the nearest source pixel or one next to it (the fill's edge rule decides which).
        const double *box = TOWOMOD.requestedBox;
        const double dx = (box[1] - box[0]) / W, dy = (box[3] - box[2]) / H;
        int compared = 0, near = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const double lon = box[0] + (x + 0.5) * dx, lat = box[3] - (y + 0.5) * dy;
                const int col = int(std::lround((lon - s.lon0) / s.step));
                const int row = int(std::lround((s.lat0 - lat) / s.step));
                // Leaves out the outermost source rows and columns and all points beyond them, so
                // that each compared pixel has a full 3 x 3 neighbourhood inside the scene.
                if (col < 1 || col >= s.W - 1 || row < 1 || row >= s.H - 1) continue;
                compared++;
                const int16_t v = k.red[size_t(y) * W + x];
                bool found = false;
                for (int dr = -1; dr <= 1; dr++)
                    for (int dc = -1; dc <= 1; dc++)
                        found = found || v == s.value(0, row + dr, col + dc);
                if (found) near++;
                // Red values end in a column number from 0 to 39 once multiples of 50 are taken
                // off, so a remainder of 40 or more cannot be a source value. The type 5 product
                // is not held to this.
                if (m.kind->type != 5) {
                    // Nearest resampling only ever gives source values.
                    EXPECT_EQ((v - 0) % 50 < 40 && v >= 0 && v < 1500, true) << v;
                }
                // Taking off the channel offset must give the red value again, which shows that
                // all three planes took this pixel from the same source cell.
                EXPECT_EQ(k.green[size_t(y) * W + x] - 3000, v);
                EXPECT_EQ(k.blue[size_t(y) * W + x] - 6000, v);
            }
        // Guards against an empty comparison: without it, a window that misses the granule would
        // pass with `near` and `compared` both 0.
        EXPECT_GT(compared, W * H / 2);
        EXPECT_EQ(near, compared);
        // The byte planes belong to the caller and are freed here. The kept planes belong to the
        // global record and go with the reset that follows.
        std::free(r), std::free(g), std::free(b);
        setup_WINDOWKEEPTRACK(0, 0, 0, 0);
        SDEND_ALL();
    }
}

TEST_F(SurfaceReflectance, PreviewFitsTheGridAndKeepsPlanesOnlyWhenAsked) {
    GridScene s;
    s.W = 40, s.H = 20;
    const std::string file = write_grid(kCoarse, s);
    open(file, 30);
    struct Case {
        int squarePixel;
        int keep;
        // A 40 x 20 grid in a 20 x 20 picture fills 10 rows when pixels stay square and all 20
        // when they may stretch. The rows left over hold 0. The -1 is a placeholder, as no planes
        // are compared when none are kept.
        int filledRows;
    } cases[] = {{1, 1, 10}, {0, 1, 20}, {1, 0, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.squarePixel * 10 + c.keep);
        setup_WINDOWKEEPTRACK(0, 0, 0, 0);
        TOWOMOD.squarePixel = c.squarePixel;
        unsigned char *r = nullptr, *g = nullptr, *b = nullptr;
        ASSERT_EQ(build_modis_rgbRAWCOARSE(file.c_str(), &r, &g, &b, 20, 20, c.keep), 1);
        ASSERT_NE(r, nullptr);
        if (!c.keep) {
            EXPECT_EQ(WINDOWKEEPTRACK.red, nullptr);
        } else {
            ASSERT_NE(WINDOWKEEPTRACK.red, nullptr);
            for (int y = 0; y < 20; y++) {
                const int16_t want = y < c.filledRows ? 2000 : 0;
                EXPECT_EQ(WINDOWKEEPTRACK.red[size_t(y) * 20 + 5], want) << y;
                EXPECT_EQ(WINDOWKEEPTRACK.blue[size_t(y) * 20 + 19], y < c.filledRows ? 500 : 0);
            }
            EXPECT_EQ(r[0], 255);
            EXPECT_EQ(g[0], 128);
            EXPECT_EQ(b[0], 64);
        }
        std::free(r), std::free(g), std::free(b);
    }
}

// ---- mosaics

class SurfaceReflectanceMosaic : public SurfaceReflectance {
protected:
    // A common stem: the plane files add .R, .G and .B to it and the log adds .met.
    std::string base() const { return path("sr"); }
    void TearDown() override {
        // Put back here because the 16-bit test paints on white, and the background is global.
        TOWOMOD.background = 0;
        SurfaceReflectance::TearDown();
    }
};

TEST_F(SurfaceReflectanceMosaic, ByteWorkerCreatesClearedPlanesAndLogsTheUpdate) {
    GridScene s;
    const std::string file = write_grid(kCoarse, s);
    open(file, 30);
    // Twice the grid in both directions, so the 1200 source cells have to cover 80 x 60 = 4800
    // output cells with no gaps.
    USERGEOMETRY.width = 80, USERGEOMETRY.height = 60;
    // New files get their mode through the process mask. With 0022 a request for 0666 ends as the
    // 0644 checked below, whatever mask the test was started with.
    const mode_t mask = umask(0022);
    ASSERT_EQ(build_modis_RGBSPECFORMATONFILECOARSE(file.c_str(), base().c_str(), 0, 1, -1, 0,
                                                    0, 0, nullptr),
              1);
    umask(mask);
    const uint8_t want[3] = {255, 128, 64};
    for (int k = 0; k < 3; k++) {
        const std::string name = base() + (k == 0 ? ".R" : k == 1 ? ".G" : ".B");
        struct stat st {};
        ASSERT_EQ(stat(name.c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        const std::vector<uint8_t> bytes = file_bytes(name);
        ASSERT_EQ(bytes.size(), 4800u);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), want[k]), 4800) << k;
    }
    const std::string rule(58, '=');
    char line4[128];
    // The limits are printed from the box the build really used, in the log's own %f format, so
    // the text can be compared exactly.
    std::snprintf(line4, sizeof line4, "Full geometry : Latitudes: %f %f \n",
                  TOWOMOD.requestedBox[2], TOWOMOD.requestedBox[3]);
    const std::string met = file_text(base() + ".met");
    EXPECT_EQ(met.rfind(rule + "\nCreate/Update RGB file:" + base() + ".met\n" +
                            "Full area size: 60 lines 80 columns\n" + line4,
                        0),
              0u)
        << met;
    EXPECT_NE(met.find("       Image update size width: 80 height: 60\n"), std::string::npos);
    // The log names the projection in use: none here, the planes keep the source grid.
    EXPECT_NE(met.find("\nProjection: No Projection\n" + rule + "\n"), std::string::npos) << met;
    EXPECT_EQ(std::count(met.begin(), met.end(), '\n'), 10);
}

// Two granules on the LINEAR grid: the first keeps the overlap; rows land bottom-up.
TEST_F(SurfaceReflectanceMosaic, ASecondGranuleFillsOnlyBackgroundCells) {
    GridScene a, b;
    a.lon0 = 10.0;
    b.lon0 = 11.0;
    // The second granule has red 1000 where the first has 2000, so bytes 128 and 255 tell which of
    // them owns a cell. They overlap between 11 and 11.95 degrees.
    b.value = [](int c, int, int) { return int16_t(c == 0 ? 1000 : c == 1 ? 500 : 2000); };
    const std::string fa = write_grid(kCoarse, a, "a_coarse.hdf");
    const std::string fb = write_grid(kCoarse, b, "b_coarse.hdf");
    for (const std::string &f : {fa, fb}) {
        SCOPED_TRACE(f);
        open(f, 28);
        UserGeometry &u = USERGEOMETRY;
        // 3.5 degrees over 70 columns and 2 degrees over 40 rows make cells of 0.05 degrees, the
        // step of the scenes.
        u.lonMin = 10, u.lonMax = 13.5, u.latMin = 40, u.latMax = 42;
        u.width = 70, u.height = 40;
        // The first argument after the stem is 1 for the first granule and 0 for the second, which
        // has to add to the planes already there rather than start new ones.
        ASSERT_EQ(build_modis_RGBSPECFORMATONFILECOARSE(f.c_str(), base().c_str(),
                                                        f == fa ? 1 : 0, 1, -1, 0, 0, 0,
                                                        nullptr),
                  1);
        SDEND_ALL();
        // The second granule must be opened as if it were the first, without records left from the
        // one before. The plane files on disk are all that links the two rounds.
        modis_test::reset_granule_records();
    }
    const std::vector<uint8_t> red = file_bytes(base() + ".R");
    ASSERT_EQ(red.size(), 70u * 40u);
    // Column centres every 0.05 degrees from 10: granule a covers 10..11.95, b 11..12.95.
    auto cell = [&](double lon, double lat) {
        // Row 0 is the northern edge at 42. Longitude 11.5 and latitude 41.2 fall near column 30,
        // row 16. Truncation can move a probe by one cell, which does no harm because the probes
        // lie several cells from any granule edge.
        const int x = int((lon - 10) / 0.05), y = int((42 - lat) / 0.05);
        return red[size_t(y) * 70 + x];
    };
    for (double lat : {41.2, 40.5}) {
        EXPECT_EQ(cell(10.5, lat), 255);
        EXPECT_EQ(cell(11.5, lat), 255);  // both: the first stays
        EXPECT_EQ(cell(12.5, lat), 128);
        EXPECT_EQ(cell(13.3, lat), 0);
    }
    EXPECT_EQ(cell(10.5, 41.9), 0);  // north of both granules
    const std::string met = file_text(base() + ".met");
    // The log is extended, not replaced: two updates of ten lines each.
    EXPECT_EQ(std::count(met.begin(), met.end(), '\n'), 20);
}

TEST_F(SurfaceReflectanceMosaic, ShortWorkerWritesBigEndianValuesOnItsBackground) {
    GridScene s;
    const std::string file = write_grid(kIds, s);
    open(file, 28);
    TOWOMOD.background = 255;  // WHITE
    UserGeometry &u = USERGEOMETRY;
    u.lonMin = 10, u.lonMax = 12.5, u.latMin = 40, u.latMax = 42;
    u.width = 50, u.height = 40;
    // The 0 after the first flag selects 16-bit planes. They hold the band values as they are, so
    // green is 1000 here and not the stretched 128.
    ASSERT_EQ(build_modis_RGBSPECFORMATONFILEIDS(file.c_str(), base().c_str(), 1, 0, -1, 0, 0,
                                                 0, nullptr),
              1);
    const std::vector<uint8_t> green = file_bytes(base() + ".G");
    ASSERT_EQ(green.size(), 50u * 40u * 2);
    // Points at the first of a cell's two bytes, the high one. Column 10, row 20 is about 10.5
    // east and 41 north, inside the granule; column 45 lies east of it and row 2 north of it.
    auto at = [&](int x, int y) { return &green[(size_t(y) * 50 + x) * 2]; };
    // 1000 = 0x03E8 inside the granule (10..11.95, 40.05..41.5), 255 = 0x00FF outside.
    EXPECT_EQ(at(10, 20)[0], 0x03);
    EXPECT_EQ(at(10, 20)[1], 0xE8);
    EXPECT_EQ(at(45, 20)[0], 0x00);
    EXPECT_EQ(at(45, 20)[1], 0xFF);
    EXPECT_EQ(at(10, 2)[0], 0x00);
    EXPECT_EQ(at(10, 2)[1], 0xFF);
    const std::string met = file_text(base() + ".met");
    EXPECT_EQ(met.rfind(std::string(58, '=') + "\n" + file + "\nCreate/Update RGB file:", 0), 0u)
        << met;

    // An existing plane of another size is refused untouched; a 16-bit HDF mosaic too.
    SDEND_ALL();
    open(file, 28);
    // The planes on disk are 50 columns wide, so this update no longer fits them.
    u.width = 60;
    std::string out = stdout_of([&] {
        EXPECT_EQ(build_modis_RGBSPECFORMATONFILEIDS(file.c_str(), base().c_str(), 0, 0, -1, 0,
                                                     0, 0, nullptr),
                  0);
    });
    EXPECT_NE(out.find("bad dimensions"), std::string::npos) << out;
    // The earlier bytes must be unchanged, so the size has to be checked before anything is
    // written.
    EXPECT_EQ(file_bytes(base() + ".G"), green);
    const std::string hdf = path("short.hdf");
    out = stdout_of([&] {
        EXPECT_EQ(build_modis_RGBSPECFORMATONFILEIDS(file.c_str(), hdf.c_str(), 1, 0, -1, 0, 0,
                                                     1, "sr"),
                  0);
    });
    // The refusal must also leave no file behind, not even an empty one.
    EXPECT_NE(access(hdf.c_str(), F_OK), 0);
}

TEST_F(SurfaceReflectanceMosaic, HdfMosaicHoldsTheThreeColours) {
    GridScene s;
    const std::string file = write_grid(kTile, s);
    open(file, 30);
    USERGEOMETRY.width = 40, USERGEOMETRY.height = 30;
    const std::string hdf = path("mosaic.hdf");
    // The 1 before the name asks for an HDF file in place of plane files. The name then becomes
    // part of each data set's name.
    ASSERT_EQ(build_modis_RGBSPECFORMATONFILEMOD09A1(file.c_str(), hdf.c_str(), 1, -1, 0, 0, 1,
                                                     "true colour"),
              1);
    const int32 sd = SDstart(hdf.c_str(), DFACC_READ);
    ASSERT_NE(sd, -1);
    // The blank in "true colour" turns into an underscore, and the channel is put in front in
    // brackets.
    const char *names[3] = {"(Red)_true_colour", "(Green)_true_colour", "(Blue)_true_colour"};
    const uint8_t want[3] = {255, 128, 64};
    for (int k = 0; k < 3; k++) {
        const int32 index = SDnametoindex(sd, names[k]);
        ASSERT_GE(index, 0) << names[k];
        const int32 sds = SDselect(sd, index);
        std::vector<uint8_t> v(40 * 30);
        // HDF counts rows first, so the edges are 30, then 40. The null stride reads every cell.
        int32 start[2] = {0, 0}, edges[2] = {30, 40};
        ASSERT_NE(SDreaddata(sds, start, nullptr, edges, v.data()), -1);
        EXPECT_EQ(std::count(v.begin(), v.end(), want[k]), 1200) << k;
        SDendaccess(sds);
    }
    SDend(sd);
}

// The hole filler on one column [bg, bg, 5, 6, bg, bg] of byte and 16-bit planes.
TEST_F(SurfaceReflectance, HoleFillerWidensEachColumn) {
    // Each result starts from the column 9, empty, 5, 6, 9, 9. Upwards only one cell is ever
    // filled; downwards it is one more than the filler, so 0 gives one 6 and 1 gives two. A
    // negative filler changes nothing, and 80 is stored back as 50.
    struct Case {
        int filler;
        std::vector<int> want;
        int storedBack;
    } cases[] = {
        {0, {9, 5, 5, 6, 6, 9}, 0},
        {1, {9, 5, 5, 6, 6, 6}, 1},
        {-1, {9, 9, 5, 6, 9, 9}, -1},
        {80, {9, 5, 5, 6, 6, 6}, 50},
    };
    for (bool bytes : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.filler);
            ReprojectionState &t = TOWOMOD;
            t.requestedWidth = 1, t.requestedHeight = 6;
            t.background = 9;
            // The second cell uses 8421 in the 16-bit plane, so both empty marks, that one and the
            // background 9, are tried in one column.
            const int column[6] = {9, bytes ? 9 : 8421, 5, 6, 9, 9};
            std::free(t.outputBuffer);
            t.outputBytes = bytes ? 6 : 12;
            // Allocated with malloc because the buffer passes to the global record, which is
            // released with free in the next round and in TearDown.
            t.outputBuffer = std::malloc(t.outputBytes);
            for (int i = 0; i < 6; i++) {
                if (bytes) static_cast<uint8_t *>(t.outputBuffer)[i] = uint8_t(column[i]);
                else static_cast<int16_t *>(t.outputBuffer)[i] = int16_t(column[i]);
            }
            MISC_OPTIONS.bottom_pixel_filler = c.filler;
            EXPECT_EQ(fill_one_extra_pixel(bytes ? 1 : 0), bytes ? 1 : 0);
            std::vector<int> got(6);
            for (int i = 0; i < 6; i++)
                got[i] = bytes ? static_cast<uint8_t *>(t.outputBuffer)[i]
                               : static_cast<int16_t *>(t.outputBuffer)[i];
            std::vector<int> want = c.want;
            // With filling off the empty cell keeps its own mark, so the 16-bit plane still shows
            // 8421 where the byte plane shows 9.
            if (!bytes && c.filler < 0) want[1] = 8421;
            EXPECT_EQ(got, want);
            EXPECT_EQ(MISC_OPTIONS.bottom_pixel_filler, c.storedBack);
            t.background = 0;
        }
    }
}

// The hole filler on a plane of columns (background 9; 8421 is empty too in 16-bit planes,
// written E): it writes only into empty cells, so data at either end of a column stay.
TEST_F(SurfaceReflectance, HoleFillerKeepsDataAtTheColumnEnds) {
    constexpr int E = -1;
    // In order: data at the top, data at the bottom, a full column, single holes between data, and
    // an empty column. The full one must come back unchanged and the empty one must stay empty.
    const std::vector<std::vector<int>> columns = {
        {5, 6, 9, 9, 9}, {9, 9, 9, 5, 6}, {1, 2, 3, 4, 5}, {5, E, 6, E, 7}, {9, 9, 9, 9, 9}};
    const struct {
        int filler;
        // In the fourth column both holes become 6: the upper one takes the value below it and the
        // lower one the value above it. In the second column only one cell above the data is
        // filled, whatever the filler.
        std::vector<std::vector<int>> want;
    } cases[] = {
        {0, {{5, 6, 6, 9, 9}, {9, 9, 5, 5, 6}, {1, 2, 3, 4, 5}, {5, 6, 6, 6, 7}, {9, 9, 9, 9, 9}}},
        {3, {{5, 6, 6, 6, 6}, {9, 9, 5, 5, 6}, {1, 2, 3, 4, 5}, {5, 6, 6, 6, 7}, {9, 9, 9, 9, 9}}},
        {60, {{5, 6, 6, 6, 6}, {9, 9, 5, 5, 6}, {1, 2, 3, 4, 5}, {5, 6, 6, 6, 7}, {9, 9, 9, 9, 9}}},
    };
    const long w = long(columns.size()), h = 5;
    for (bool bytes : {true, false}) {
        const int empty = bytes ? 9 : 8421;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(c.filler) + (bytes ? " bytes" : " 16-bit"));
            ReprojectionState &t = TOWOMOD;
            t.requestedWidth = int(w), t.requestedHeight = int(h);
            t.background = 9;
            std::free(t.outputBuffer);
            // A 16-bit plane needs two bytes a cell, so 5 x 5 cells take 25 or 50 bytes.
            t.outputBytes = size_t(w * h) * (bytes ? 1 : 2);
            t.outputBuffer = std::malloc(t.outputBytes);
            auto at = [&](long r, long col) -> int {
                // Cells are stored row by row, so going down a column means steps of `w`.
                // Neighbouring columns here hold different cases, and a filler that strayed
                // sideways would break their expected values.
                return bytes ? static_cast<uint8_t *>(t.outputBuffer)[r * w + col]
                             : static_cast<int16_t *>(t.outputBuffer)[r * w + col];
            };
            for (long col = 0; col < w; col++)
                for (long r = 0; r < h; r++) {
                    int v = columns[size_t(col)][size_t(r)];
                    // The placeholder becomes the plane's own empty mark: 9 for bytes, where it
                    // equals the background, and 8421 for 16-bit cells.
                    if (v == E) v = empty;
                    if (bytes) static_cast<uint8_t *>(t.outputBuffer)[r * w + col] = uint8_t(v);
                    else static_cast<int16_t *>(t.outputBuffer)[r * w + col] = int16_t(v);
                }
            MISC_OPTIONS.bottom_pixel_filler = c.filler;
            fill_one_extra_pixel(bytes ? 1 : 0);
            // The filler is limited to 50 and written back to the option, so 60 changes while 0
            // and 3 stay.
            EXPECT_EQ(MISC_OPTIONS.bottom_pixel_filler, std::min(c.filler, 50));
            for (long col = 0; col < w; col++) {
                std::vector<int> got(static_cast<size_t>(h));
                for (long r = 0; r < h; r++) got[size_t(r)] = at(r, col);
                EXPECT_EQ(got, c.want[size_t(col)]) << "column " << col;
            }
        }
    }
}

}  // namespace
