// Start-up puts the shared records of the other subsystems into their starting state.
#include "app_fixture.h"

#include "content/content.h"
#include "startup/startup.h"
#include "support/test_env.h"
#include "userrgb/userrgb.h"

using namespace gryvane_test;
using app_test::AppTest;

namespace {

TEST_F(AppTest, MainInitClearsTheUserRgbViewsButTheirWidths) {
    make_dirs(home_dir() + "/.Gryvane");
    // Five distinct non-zero values mark each record, so a field that main_init leaves alone keeps
    // its number and is easily told from a cleared one. That is how the 5 in width is recognised
    // afterwards.
    for (UserRgbView &v : RGBPREV) v = UserRgbView{77, 5, 6, 88, 99};
    main_init();
    for (const UserRgbView &v : RGBPREV) {
        EXPECT_EQ(v.window, 0u);
        EXPECT_EQ(v.full_pixmap, 0u);
        EXPECT_EQ(v.zoom_pixmap, 0u);
        EXPECT_EQ(v.width, 5);  // the second field is left as it is
    }
}

TEST_F(AppTest, PlotRoutinesResetThePlotParameterSelection) {
    // Without a toolkit the test returns early and counts as passed, with nothing checked.
    if (!app_test::start_toolkit()) return;
    // The starting values differ from those expected after the reset. Both flag values are turned
    // round: xFromData goes to 0 and yFromData to 1.
    PLOT_PARAM = PlotParameters{1, 1, 1, 2.5f, -3.0f, 9.0f, 4, 1, 0, {1, 2, 3, 4, 5, 6},
                                {6, 5, 4, 3, 2, 1}, {1, 1, 1, 1, 1, 1}};
    init_plot_routines();
    const PlotParameters &p = PLOT_PARAM;
    EXPECT_EQ(p.addMode, 0);
    EXPECT_EQ(p.freeze, 0);
    EXPECT_EQ(p.maskFilter, 0);
    EXPECT_EQ(p.classSize, 0.0f);
    EXPECT_EQ(p.minimum, 0.0f);
    EXPECT_EQ(p.maximum, 0.0f);
    EXPECT_EQ(p.dataDim, 0);
    EXPECT_EQ(p.xFromData, 0);
    EXPECT_EQ(p.yFromData, 1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(p.xIndex[i], 0) << i;
        EXPECT_EQ(p.yIndex[i], 0) << i;
        EXPECT_EQ(p.dataFlag[i], 0) << i;
    }
}

}  // namespace
