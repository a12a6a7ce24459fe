// Reruns PROJ on the reference tables, so that a change of the tables or of PROJ shows.
// Skipped where the proj command is absent.
#include "proj_fixtures.h"

#include "support/child.h"

#include <cmath>
#include <sstream>
#include <unistd.h>

using namespace proj_test;

namespace {

// Checks the projection code against the installed proj command. SetUp finds the binary,
// run_proj_points hands it a list of points as text and parses one pair of numbers per point, and
// the tests compare those answers with TOPROJECT, TOINVPROJECT and ezlh_convert. The installed
// pair and GEOMETRY are global state, so each case installs its record or grid frame before it
// transforms a point. The sweeps send proj's own forward output to both inverses, so that both
// start from identical coordinates.
std::string find_proj() {
    for (const char *dir : {"/usr/bin", "/usr/local/bin"}) {
        std::string path = std::string(dir) + "/proj";
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

// Holds degrees or metres depending on the direction: a forward run takes longitude and latitude
// and returns x and y, an inverse run the reverse.
struct LonLat {
    double a, b;
};

// Runs proj (inverse with -I) on the points; empty when it fails or answers fewer points.
std::vector<LonLat> run_proj_points(const std::string &proj, const std::string &args, bool inverse,
                                    const std::vector<LonLat> &points) {
    gryvane_test::ChildOptions opts;
    if (inverse) opts.args.push_back("-I");
    opts.args.push_back("-f");
    // Four decimals of a metre round by at most 0.05 mm, and ten decimals of a degree by far less
    // than the 1e-7 the tests allow, so printing does not use up the tolerances.
    opts.args.push_back(inverse ? "%.10f" : "%.4f");
    std::istringstream words(args);
    // Each +key=value must be an argument of its own; splitting at blanks means that no value may
    // contain one.
    for (std::string w; words >> w;) opts.args.push_back(w);
    std::ostringstream in;
    // 17 significant digits carry a double through text unchanged.
    in.precision(17);
    for (const LonLat &p : points) in << p.a << " " << p.b << "\n";
    opts.input = in.str();
    gryvane_test::ChildResult r = gryvane_test::run_child(proj, opts);
    std::vector<LonLat> out;
    std::istringstream text(r.out);
    // The size test comes first, so surplus output is not read. A point that proj answers with
    // asterisks stops the parsing and leaves the list short.
    for (LonLat p; out.size() < points.size() && (text >> p.a >> p.b);) out.push_back(p);
    // All or nothing: callers index the result by the input point, so a partial list would pair
    // answers with the wrong points.
    if (r.exitStatus != 0 || out.size() != points.size()) out.clear();
    return out;
}

bool run_proj(const std::string &proj, const char *args, double lon, double lat, double *x, double *y) {
    std::vector<LonLat> out = run_proj_points(proj, args, false, {{lon, lat}});
    if (out.empty()) return false;
    *x = out[0].a;
    *y = out[0].b;
    return true;
}

double lon_difference(double a, double b) {
    // fmod keeps the sign of a - b, so one correction by 360 is enough. For 179 and -179 the
    // difference 358 becomes -2.
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

class ProjLive : public ProjectionTest {
protected:
    void SetUp() override {
        ProjectionTest::SetUp();
        proj_ = find_proj();
        // A skip raised in SetUp also keeps the test body from running, so the tests can rely on
        // proj_ being set.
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
        // ezlh_convert takes no frame argument, so the frame in GEOMETRY has to match the grid
        // before the call.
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

// Forward and inverse of a 3 x 3 sweep around each case's point, with a false easting and
// northing, against PROJ's +x_0 and +y_0.
TEST_F(ProjLive, SweepsWithFalseEastingAndNorthingAgreeWithProj) {
    constexpr double kEast = 350000.0, kNorth = -1200000.0;
    for (const char *name : {"Sinusoidal", "Hammer", "LambertAzimuthal", "Orthographic", "Albers",
                             "Polyconic", "Mercator", "LambertConic", "Stereographic"}) {
        const ReferenceCase *c = nullptr;
        for (const ReferenceCase &r : reference_cases())
            if (std::string(r.name) == name) c = &r;
        // Stops at a name missing from the table before the pointer is used.
        ASSERT_NE(c, nullptr) << name;
        // The offsets are repeated here as text and must stay equal to kEast and kNorth.
        const std::string args = std::string(c->projArgs) + " +x_0=350000 +y_0=-1200000";
        SCOPED_TRACE(std::string(name) + ": proj " + args);
        std::vector<LonLat> points;
        for (double dlon : {-10.0, 0.0, 10.0})
            for (double dlat : {-10.0, 0.0, 10.0}) points.push_back({c->lon + dlon, c->lat + dlat});
        std::vector<LonLat> xy = run_proj_points(proj_, args, false, points);
        ASSERT_EQ(xy.size(), points.size());
        // The coordinates fed back are already rounded to four decimals, so our inverse is
        // compared with proj's answer for them and not with the original points.
        std::vector<LonLat> back = run_proj_points(proj_, args, true, xy);
        ASSERT_EQ(back.size(), points.size());
        init_reference_case(*c, kEast, kNorth);
        for (size_t k = 0; k < points.size(); ++k) {
            SCOPED_TRACE(k);
            XY r = forward(TOPROJECT, points[k].a, points[k].b);
            ASSERT_EQ(r.status, 0);
            EXPECT_NEAR(r.x, xy[k].a, c->tolX);
            EXPECT_NEAR(r.y, xy[k].b, c->tolY);
            XY i = inverse_deg(TOINVPROJECT, xy[k].a, xy[k].b);
            ASSERT_EQ(i.status, 0);
            // Longitudes that differ by a full turn count as equal.
            EXPECT_NEAR(lon_difference(i.x, back[k].a), 0.0, 1e-7);
            EXPECT_NEAR(i.y, back[k].b, 1e-7);
        }
    }
}

// The inverse of the Lambert azimuthal map on the meridians 90 degrees from its centre.
// proj -I answers the central longitude at some of these points, as GCTP does: the check
// is that PROJ's forward of our inverse lands on the point again.
TEST_F(ProjLive, LambertAzimuthalInverseOnTheSideMeridiansAgreesWithProj) {
    for (double lat0 : {-45.0, 30.0, 60.0}) {
        const double lon0 = 20.0;
        char args[160];
        std::snprintf(args, sizeof args, "+proj=laea +R=6370997 +lat_0=%g +lon_0=%g +x_0=20000", lat0, lon0);
        SCOPED_TRACE(std::string("proj ") + args);
        ProjectionParams p = default_projection_params();
        p.code = 11;
        p.centreLat = lat0;
        p.centreLon = lon0;
        p.falseEasting = 20000.0;
        init_projection(p);
        std::vector<LonLat> points;
        // Two meridians with 35 latitudes each give 70 points. The poles are left out because
        // longitude has no meaning there.
        for (double side : {-90.0, 90.0})
            for (int lat = -85; lat <= 85; lat += 5) points.push_back({lon0 + side, double(lat)});
        std::vector<LonLat> xy = run_proj_points(proj_, args, false, points);
        ASSERT_EQ(xy.size(), points.size());
        std::vector<LonLat> ours;
        for (size_t k = 0; k < xy.size(); ++k) {
            SCOPED_TRACE(k);
            XY i = inverse_deg(TOINVPROJECT, xy[k].a, xy[k].b);
            ASSERT_EQ(i.status, 0);
            // Compared with the points we started from, since proj's own inverse is no reference
            // on these meridians.
            EXPECT_NEAR(lon_difference(i.x, points[k].a), 0.0, 1e-7);
            EXPECT_NEAR(i.y, points[k].b, 1e-7);
            ours.push_back({i.x, i.y});
        }
        std::vector<LonLat> again = run_proj_points(proj_, args, false, ours);
        ASSERT_EQ(again.size(), xy.size());
        for (size_t k = 0; k < xy.size(); ++k) {
            EXPECT_NEAR(again[k].a, xy[k].a, kCm) << k;
            EXPECT_NEAR(again[k].b, xy[k].b, kCm) << k;
        }
    }
}
