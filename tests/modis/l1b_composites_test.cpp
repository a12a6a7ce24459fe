// Level-1B composite builders and the RGB window's dispatch and preview, as far as they
// decide without band data: product types, geometry messages, the preview's context and
// the swath window of the requested box.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/journal.h"
#include "content/content.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/composites.h"
#include "modis/l1b_read.h"
#include "modis/modis.h"
#include "proj/proj.h"

using modis_test::GranuleTest;
using modis_test::stdout_of;

namespace {

const char kFile[] = "/nonexistent/MOD021KM.A2004123.1030.005.hdf";

class L1BComposites : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        gryvane::clear_noted_calls();
        gryvane::record_calls(true);
        savedMode_ = RGBSHIFT.mode;
    }
    void TearDown() override {
        gryvane::record_calls(false);
        gryvane::clear_noted_calls();
        RGBSHIFT.mode = savedMode_;
        SMALLPREV = SmallPreview{};
        USERGEOMETRY = UserGeometry{};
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
    ATMCOR.productType = 0;
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        RGBSHIFT.mode = mode;
        unsigned char *r = nullptr, *g = nullptr, *b = nullptr;
        int result = -1;
        const std::string out =
            stdout_of([&] { result = build_modis_rgb_select(kFile, 1, &r, &g, &b); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(r, nullptr);
        const bool said = out.find(std::string("Error on open satellite view geometry ") + kFile +
                                   "\n") != std::string::npos;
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
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", kFile);
    UserGeometry &u = USERGEOMETRY;
    u.zoomRow0 = 3, u.zoomRow1 = 40, u.zoomCol0 = 5, u.zoomCol1 = 60;
    u.zoomWidth = 1354, u.zoomHeight = 2030;
    setup_WINDOWKEEPTRACK(4, 4, 22, 2);
    int16_t *kept = static_cast<int16_t *>(std::calloc(16, sizeof(int16_t)));
    WINDOWKEEPTRACK.red = kept;
    const std::string out = stdout_of([] { build_rgb_image_preview_select(); });
    EXPECT_NE(out.find("Satellite view geometry files unknown!!"), std::string::npos);
    EXPECT_EQ(RAW.width, 150);
    EXPECT_EQ(RAW.height, 120);
    EXPECT_EQ(std::vector<int32_t>({u.zoomRow0, u.zoomRow1, u.zoomCol0, u.zoomCol1,
                                    u.zoomWidth, u.zoomHeight}),
              std::vector<int32_t>({3, 40, 5, 60, 1354, 2030}));
    EXPECT_EQ(WINDOWKEEPTRACK.red, kept);
    EXPECT_EQ(WINDOWKEEPTRACK.width, 4);
    EXPECT_EQ(SMALLPREV.image, nullptr);
}

TEST_F(L1BComposites, UnsetBoxTakesTheDataBoxAndCapsTheOutputToTheSwath) {
    TOWOMOD.workBox[0] = 10, TOWOMOD.workBox[1] = 20;
    TOWOMOD.workBox[2] = -5, TOWOMOD.workBox[3] = 5;
    TOWOMOD.squarePixel = 1;
    struct Case {
        int requestedW, requestedH, outW, outH;
    };
    for (const Case &c : {Case{0, -3, 1354, 2030}, Case{5000, 100, 1354, 100},
                          Case{640, 480, 640, 480}}) {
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
    WINDOWKEEPTRACK.red = static_cast<int16_t *>(std::malloc(8));
    WINDOWKEEPTRACK.green = static_cast<int16_t *>(std::malloc(8));
    WINDOWKEEPTRACK.display_low = 3, WINDOWKEEPTRACK.display_high = 9;
    setup_WINDOWKEEPTRACK(7, 5, 5, 4);
    EXPECT_EQ(WINDOWKEEPTRACK.red, nullptr);
    EXPECT_EQ(WINDOWKEEPTRACK.green, nullptr);
    EXPECT_EQ(WINDOWKEEPTRACK.width, 7);
    EXPECT_EQ(WINDOWKEEPTRACK.height, 5);
    EXPECT_EQ(WINDOWKEEPTRACK.number_type, 5);
    EXPECT_EQ(WINDOWKEEPTRACK.value_size, 4);
    EXPECT_EQ(WINDOWKEEPTRACK.display_high, 9) << "the stretch range is not the planes'";
    WINDOWKEEPTRACK.display_low = WINDOWKEEPTRACK.display_high = 0;
}

}  // namespace
