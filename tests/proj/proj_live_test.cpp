// Reruns PROJ on the reference tables, so that a change of the tables or of PROJ shows.
// Skipped where the proj command is absent.
#include "proj_fixtures.h"

#include "support/child.h"

#include <sstream>
#include <unistd.h>

using namespace proj_test;

namespace {

std::string find_proj() {
    for (const char *dir : {"/usr/bin", "/usr/local/bin"}) {
        std::string path = std::string(dir) + "/proj";
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

bool run_proj(const std::string &proj, const char *args, double lon, double lat, double *x, double *y) {
    gryvane_test::ChildOptions opts;
    opts.args = {"-f", "%.4f"};
    std::istringstream words(args);
    for (std::string w; words >> w;) opts.args.push_back(w);
    std::ostringstream in;
    in.precision(17);
    in << lon << " " << lat << "\n";
    opts.input = in.str();
    gryvane_test::ChildResult r = gryvane_test::run_child(proj, opts);
    std::istringstream out(r.out);
    return r.exitStatus == 0 && (out >> *x >> *y);
}

class ProjLive : public ProjectionTest {
protected:
    void SetUp() override {
        ProjectionTest::SetUp();
        proj_ = find_proj();
        if (proj_.empty()) GTEST_SKIP() << "proj is not installed";
    }
    std::string proj_;
};

}  // namespace

TEST_F(ProjLive, OutputModelAgreesWithProj) {
    for (const ReferenceCase &c : reference_cases()) {
        SCOPED_TRACE(std::string(c.name) + ": proj " + c.projArgs);
        double px, py;
        ASSERT_TRUE(run_proj(proj_, c.projArgs, c.lon, c.lat, &px, &py));
        init_reference_case(c);
        XY r = forward(TOPROJECT, c.lon, c.lat);
        ASSERT_EQ(r.status, 0);
        EXPECT_NEAR(r.x, px, c.tolX);
        EXPECT_NEAR(r.y, py, c.tolY);
    }
}

TEST_F(ProjLive, EaseGridAgreesWithProj) {
    for (const EaseReference &c : ease_reference_cases()) {
        SCOPED_TRACE(std::string(c.grid) + ": proj " + c.projArgs);
        double px, py;
        ASSERT_TRUE(run_proj(proj_, c.projArgs, c.lon, c.lat, &px, &py));
        if (c.grid[0] == 'M')
            set_ease_global_frame();
        else
            set_ease_hemisphere_frame();
        double x, y;
        ASSERT_EQ(ezlh_convert(rad(c.lon), rad(c.lat), &x, &y, c.grid), 0);
        EXPECT_NEAR(x, px, c.tol);
        EXPECT_NEAR(y, py, c.tol);
    }
}
