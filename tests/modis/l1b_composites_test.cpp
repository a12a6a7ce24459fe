// Level-1B composite builders and the RGB window's dispatch and preview: product types,
// geometry messages, the preview's context, the swath window of the requested box, and on
// a granule the export image's memory and a preview whose reads fail.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/journal.h"
#include "content/content.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "l1b_scene.h"
#include "modis/composites.h"
#include "modis/l1b_read.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "support/child.h"
#include "support/sd_faults.h"
#include "support/test_env.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer by a macro and Clang through __has_feature. The second test is
// nested because a compiler without __has_feature could not parse the call in the same condition.
#define GRYVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GRYVANE_ASAN 1
#endif
#endif

using modis_test::GranuleTest;
using modis_test::stdout_of;

namespace {

// No such file exists, so the tests using it exercise refusals and messages that need no granule.
const char kFile[] = "/nonexistent/MOD021KM.A2004123.1030.005.hdf";

// The builders take their settings from global records and leave their results there, so each test
// changes shared state. TearDown puts back the RGB mode, empties the preview and user geometry,
// and drops the kept planes before the base class cleans up.
class L1BComposites : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        gryvane::clear_noted_calls();
        gryvane::record_calls(true);
        // Saved because tests switch the mode, which selects the builder and whether its messages
        // appear.
        savedMode_ = RGBSHIFT.mode;
    }
    void TearDown() override {
        gryvane::record_calls(false);
        gryvane::clear_noted_calls();
        RGBSHIFT.mode = savedMode_;
        SMALLPREV = SmallPreview{};
        USERGEOMETRY = UserGeometry{};
        // Takes care of planes that a test has placed in the record, which is why the tests do not
        // free them.
        setup_WINDOWKEEPTRACK(0, 0, 0, 0);
        GranuleTest::TearDown();
    }
    int32_t savedMode_ = 0;
};

TEST_F(L1BComposites, ProductTypesWithoutAChannelRowBuildNothing) {
    for (int type : {-1, 3, 6, 9, 98}) {
        SCOPED_TRACE(type);
        ATMCOR.productType = type;
        unsigned char *r = nullptr, *g = nullptr, *b = nullptr;
        EXPECT_EQ(build_modis_rgb1Hkm(kFile, &r, &g, &b, 10, 10), 0);
        EXPECT_EQ(build_modis_rgbRAW(kFile, &r, &g, &b, 10, 10, 1), 0);
        EXPECT_EQ(r, nullptr);
        unsigned char *image = nullptr;
        // Starting from -1 shows that a refused build leaves the sizes untouched rather than
        // setting them to 0.
        int w = -1, h = -1;
        EXPECT_EQ(build_modis_RGBSPECFORMATSTD(kFile, &image, &w, &h), 0);
        EXPECT_EQ(build_modis_RGBSPECFORMATRAW(kFile, &image, &w, &h), 0);
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(w, -1);
        int16_t *kept = nullptr;
        EXPECT_EQ(build_one_rgb_plane(0, kFile, 0, &kept), 0);
        EXPECT_EQ(kept, nullptr);
    }
}

TEST_F(L1BComposites, MissingGeometryIsSaidExceptInSimpleLog) {
    // Type 0 gets past the product-type check, so the build goes on to the geometry and fails
    // there.
    ATMCOR.productType = 0;
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        RGBSHIFT.mode = mode;
        unsigned char *r = nullptr, *g = nullptr, *b = nullptr;
        // Preset to -1 so that the expected 0 can only come from the call.
        int result = -1;
        const std::string out =
            stdout_of([&] { result = build_modis_rgb_select(kFile, 1, &r, &g, &b); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(r, nullptr);
        const bool said = out.find(std::string("Error on open satellite view geometry ") + kFile +
                                   "\n") != std::string::npos;
        // Both messages have to appear in modes 0 and 1 and both stay away in mode 2, while the
        // result is 0 in all three.
        EXPECT_EQ(said, mode != 2) << out;
        EXPECT_EQ(out.find("Satellite view geometry files unknown!!") != std::string::npos,
                  mode != 2);
    }
}

TEST_F(L1BComposites, PreviewIsOffOrLeavesTheUsersSwathWindowAndKeptPlanes) {
    ATMCOR.productType = 0;
    // Switched off: nothing happens at all.
    const std::string quiet = stdout_of([] { build_rgb_image_preview_select(); });
    EXPECT_TRUE(quiet.empty());

    SMALLPREV.on = 1, SMALLPREV.width = 150, SMALLPREV.height = 120;
    // The preview takes no arguments and finds the granule by this global name.
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", kFile);
    UserGeometry &u = USERGEOMETRY;
    // Six different values, so that a field restored into the wrong place would show.
    u.zoomRow0 = 3, u.zoomRow1 = 40, u.zoomCol0 = 5, u.zoomCol1 = 60;
    u.zoomWidth = 1354, u.zoomHeight = 2030;
    setup_WINDOWKEEPTRACK(4, 4, 22, 2);
    // 4 x 4 values of two bytes, as the record was sized above. The record holds the plane from
    // the next line on.
    int16_t *kept = static_cast<int16_t *>(std::calloc(16, sizeof(int16_t)));
    WINDOWKEEPTRACK.red = kept;
    const std::string out = stdout_of([] { build_rgb_image_preview_select(); });
    EXPECT_NE(out.find("Satellite view geometry files unknown!!"), std::string::npos);
    // The preview had already put its own size in place when the geometry failed, so the unchanged
    // values below were kept by a build that really started.
    EXPECT_EQ(RAW.width, 150);
    EXPECT_EQ(RAW.height, 120);
    EXPECT_EQ(std::vector<int32_t>({u.zoomRow0, u.zoomRow1, u.zoomCol0, u.zoomCol1,
                                    u.zoomWidth, u.zoomHeight}),
              std::vector<int32_t>({3, 40, 5, 60, 1354, 2030}));
    // Comparing the pointer shows that the plane was neither dropped nor replaced by another of
    // the same size.
    EXPECT_EQ(WINDOWKEEPTRACK.red, kept);
    EXPECT_EQ(WINDOWKEEPTRACK.width, 4);
    EXPECT_EQ(SMALLPREV.image, nullptr);
}

TEST_F(L1BComposites, UnsetBoxTakesTheDataBoxAndCapsTheOutputToTheSwath) {
    TOWOMOD.workBox[0] = 10, TOWOMOD.workBox[1] = 20;
    TOWOMOD.workBox[2] = -5, TOWOMOD.workBox[3] = 5;
    // Set to 1 so that the 0 expected after the call proves a change.
    TOWOMOD.squarePixel = 1;
    struct Case {
        int requestedW, requestedH, outW, outH;
    };
    // A size of zero or less becomes that of the swath, 5,000 columns are capped at 1,354 while
    // the 100 rows stand, and 640 x 480 fits and stays.
    for (const Case &c : {Case{0, -3, 1354, 2030}, Case{5000, 100, 1354, 100},
                          Case{640, 480, 640, 480}}) {
        // Emptied in each round, because the call fills the box and the next case needs it unset
        // again.
        USERGEOMETRY = UserGeometry{};
        TOWOMOD.requestedWidth = c.requestedW, TOWOMOD.requestedHeight = c.requestedH;
        set_user_geometry(1354, 2030);
        EXPECT_EQ(TOWOMOD.squarePixel, 0);
        EXPECT_EQ(USERGEOMETRY.lonMin, 10);
        EXPECT_EQ(USERGEOMETRY.lonMax, 20);
        EXPECT_EQ(USERGEOMETRY.latMin, -5);
        EXPECT_EQ(USERGEOMETRY.latMax, 5);
        EXPECT_EQ(TOWOMOD.dataWidth, 1354);
        EXPECT_EQ(TOWOMOD.fullDataHeight, 2030);
        EXPECT_EQ(TOWOMOD.requestedWidth, c.outW);
        EXPECT_EQ(TOWOMOD.requestedHeight, c.outH);
    }
}

TEST_F(L1BComposites, KeptPlanesAreReleasedAndTheRecordSized) {
    setup_WINDOWKEEPTRACK(2, 2, 22, 2);
    // Eight bytes hold the 2 x 2 values of two bytes announced in the setup call.
    WINDOWKEEPTRACK.red = static_cast<int16_t *>(std::malloc(8));
    WINDOWKEEPTRACK.green = static_cast<int16_t *>(std::malloc(8));
    WINDOWKEEPTRACK.display_low = 3, WINDOWKEEPTRACK.display_high = 9;
    // Resizing only describes the planes to come: the old pointers are cleared and no new plane is
    // allocated.
    setup_WINDOWKEEPTRACK(7, 5, 5, 4);
    EXPECT_EQ(WINDOWKEEPTRACK.red, nullptr);
    EXPECT_EQ(WINDOWKEEPTRACK.green, nullptr);
    EXPECT_EQ(WINDOWKEEPTRACK.width, 7);
    EXPECT_EQ(WINDOWKEEPTRACK.height, 5);
    EXPECT_EQ(WINDOWKEEPTRACK.number_type, 5);
    EXPECT_EQ(WINDOWKEEPTRACK.value_size, 4);
    EXPECT_EQ(WINDOWKEEPTRACK.display_high, 9) << "the stretch range is not the planes'";
    // Reset by hand, because the setup call leaves the stretch range alone and the values would
    // reach later tests.
    WINDOWKEEPTRACK.display_low = WINDOWKEEPTRACK.display_high = 0;
}

// Runs the builders on a granule written for the test. Previews, kept planes and RGB settings are
// global, so TearDown resets them before the base class ends the test.
class L1BGranuleComposites : public modis_test::UniformLevel1BTest {
protected:
    void TearDown() override {
        setup_WINDOWKEEPTRACK(0, 0, 0, 0);
        SMALLPREV = SmallPreview{};
        RGBSHIFT = RGBSHIFT_START;
        UniformLevel1BTest::TearDown();
    }
};

// Bytes of address space the process holds now.
long address_space_in_use() {
    // The first number in statm is the total program size in pages, hence the multiplication by
    // the page size.
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}

TEST_F(L1BGranuleComposites, ExportImageBeyondTheMemorySaysSoAndBuildsNothing) {
#ifdef GRYVANE_ASAN
    GTEST_SKIP() << "AddressSanitizer holds its shadow memory beyond any address-space limit "
                    "and aborts where an allocation fails";
#endif
    const std::string file = open_uniform_level1b(gryvane_test::work_dir());
    paramsTO.code = 30;
    // The positions are read before the fork, so the child inherits them and spends its limited
    // memory on the image.
    ASSERT_EQ(build_1km_latlon_resolution(file.c_str(), 1, 0), 1);
    // 40000 x 40000 x 3 bytes is 4.8 GB; counted in 32 bits it would be 505 MB, which the
    // limit below leaves room for.
    USERGEOMETRY.width = USERGEOMETRY.height = 40000;
    // A child takes the limit, because lowering the hard limit cannot be undone without privilege
    // and would burden the tests that follow.
    const gryvane_test::ForkResult r = gryvane_test::run_forked([&] {
        // 768 MiB above present use lies between the 505 MB of the wrapped size and the real 4.8
        // GB, so only a correctly counted request fails.
        const rlim_t limit = rlim_t(address_space_in_use()) + (rlim_t(768) << 20);
        const rlimit lim = {limit, limit};
        if (setrlimit(RLIMIT_AS, &lim) != 0) std::_Exit(3);
        unsigned char *image = nullptr;
        int w = -1, h = -1;
        const int built = build_modis_RGBSPECFORMATRAW(file.c_str(), &image, &w, &h);
        std::printf("built %d image %d size %d %d\n", built, image != nullptr, w, h);
        // Flushed by hand, so that the buffered line reaches the parent even if the child ends
        // without the usual stdio cleanup.
        std::fflush(stdout);
    });
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(image) Unable to get memory! 40000x40000x3\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("No memory space!!"), std::string::npos) << r.out;
    // The sizes are still -1, so a failed build leaves all three outputs as they were.
    EXPECT_NE(r.out.find("built 0 image 0 size -1 -1\n"), std::string::npos) << r.out;
}

TEST_F(L1BGranuleComposites, FailedPreviewRestoresTheSwathWindowAndKeepsThePlanes) {
    const std::string file = open_uniform_level1b(gryvane_test::work_dir());
    // Positions read beforehand: the preview then reads only bands.
    ASSERT_EQ(build_1km_latlon_resolution(file.c_str(), 1, -1), 1);
    // Planes kept by a window composite, a swath window and an export size of the user's.
    setup_WINDOWKEEPTRACK(2, 2, 22, 2);
    int16_t *kept = static_cast<int16_t *>(std::calloc(4, sizeof(int16_t)));
    // A mark in the last of the 2 x 2 values shows whether the contents were overwritten while the
    // pointer stayed the same.
    kept[3] = 77;
    WINDOWKEEPTRACK.red = kept;
    UserGeometry &u = USERGEOMETRY;
    u.zoomRow0 = 3, u.zoomRow1 = 20, u.zoomCol0 = 5, u.zoomCol1 = 30;
    u.zoomWidth = 40, u.zoomHeight = 30;
    // The export size is part of the same record and has to survive the preview just as the swath
    // window does.
    u.width = 640, u.height = 480;
    SMALLPREV.on = 1, SMALLPREV.width = 60, SMALLPREV.height = 60;
    // Created after the positions were read, so the read numbers below count the preview's own
    // reads.
    hdf_test::SdFaults faults;
    // Failing the second read, not the first, makes the build give up with one read already done
    // and its result to discard.
    faults.fail_read(2);
    const std::string out = modis_test::stdout_of([] { build_rgb_image_preview_select(); });
    EXPECT_EQ(faults.reads(), 2) << "the build stops at the failed read";
    EXPECT_NE(out.find("HDF read error!!"), std::string::npos) << out;
    EXPECT_EQ(std::vector<int32_t>({u.zoomRow0, u.zoomRow1, u.zoomCol0, u.zoomCol1,
                                    u.zoomWidth, u.zoomHeight, u.width, u.height}),
              std::vector<int32_t>({3, 20, 5, 30, 40, 30, 640, 480}));
    EXPECT_EQ(WINDOWKEEPTRACK.red, kept);
    // The window had no green plane, so a plane here would be one the preview left behind.
    EXPECT_EQ(WINDOWKEEPTRACK.green, nullptr);
    EXPECT_EQ(kept[3], 77);
    EXPECT_EQ(WINDOWKEEPTRACK.width, 2);
    EXPECT_EQ(SMALLPREV.image, nullptr);
}

}  // namespace
