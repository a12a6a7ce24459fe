// Points that GCTP cannot transform: crashes and hangs are kept out of GCTP, results
// that are not numbers or lie beyond a pole answer "no image", and the false easting and
// northing of every code that takes them shift the map as they should.
#include "proj_fixtures.h"

#include "support/child.h"

#include <limits>

using namespace proj_test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

enum class Way { Forward, Inverse };

struct Point {
    int code;
    Way way;
    double a, b;  // longitude and latitude in degrees, or x and y in metres
};

// Codes that GCTP serves for the output map, each with a record it accepts.
ProjectionParams record_for(int code) {
    for (const ReferenceCase &c : reference_cases())
        if (c.code == code) {
            init_reference_case(c);
            return paramsTO;
        }
    ProjectionParams p = default_projection_params();
    p.code = code;
    p.centreLat = 0.0;
    p.centreLon = 0.0;
    return p;
}

const int kGctpCodes[] = {1, 2, 3, 4, 5, 6, 8, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 24, 26, 31, 32};

// 0 when the transform answers "no image" for the point and its outputs are untouched.
int no_image(const Point &p) {
    paramsTO = record_for(p.code);
    set_geometry(p.code == 31 ? kUtmBox : kUnsetBox);
    init_projection(paramsTO);
    double u = 12345.0, v = 67890.0;
    const int status = p.way == Way::Forward ? TOPROJECT(rad(p.a), rad(p.b), &u, &v)
                                             : TOINVPROJECT(p.a, p.b, &u, &v);
    if (status == 0) return 1;
    return u == 12345.0 && v == 67890.0 ? 0 : 2;
}

std::string describe(const Point &p) {
    char text[160];
    std::snprintf(text, sizeof text, "code %d %s (%g, %g)", p.code,
                  p.way == Way::Forward ? "forward" : "inverse", p.a, p.b);
    return text;
}

}  // namespace

// Each of these crashed (Robinson) or never returned (interrupted Mollweide) inside GCTP.
TEST_F(ProjectionTest, CrashAndHangInputsAnswerNoImageInAChild) {
    const Point points[] = {
        {20, Way::Inverse, 0.0, 1.06e7},    // past the map's top edge
        {20, Way::Inverse, 0.0, -1.06e7},
        {20, Way::Inverse, 5e6, 3e7},
        {20, Way::Inverse, 0.0, kNaN},
        {20, Way::Forward, 10.0, kNaN},
        {20, Way::Forward, 10.0, 5e8},      // a latitude far beyond the pole
        {2, Way::Forward, 10.0, kNaN},
        {2, Way::Forward, kInf, 30.0},
        {2, Way::Forward, 10.0, 180.0},
    };
    for (const Point &p : points) {
        SCOPED_TRACE(describe(p));
        gryvane_test::ChildResult r = gryvane_test::run_function([&] { return no_image(p); }, 10);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.termSignal, 0);
        EXPECT_EQ(r.exitStatus, 0);
    }
}

TEST_F(ProjectionTest, NonFiniteInputAnswersNoImageForEveryGctpCode) {
    for (int code : kGctpCodes) {
        gryvane_test::ChildResult r = gryvane_test::run_function([&] {
            int failures = 0;
            for (Way way : {Way::Forward, Way::Inverse})
                for (double a : {kNaN, kInf, -kInf, 1.0})
                    for (double b : {kNaN, kInf, 1.0})
                        if (!(a == 1.0 && b == 1.0) && no_image({code, way, a, b}) != 0) ++failures;
            return failures;
        }, 20);
        EXPECT_FALSE(r.timedOut) << code;
        EXPECT_EQ(r.termSignal, 0) << code;
        EXPECT_EQ(r.exitStatus, 0) << code << ": points answered with an image";
    }
}

// GCTP answers status 0 with a latitude that is not a number or lies beyond a pole.
TEST_F(ProjectionTest, ResultsBeyondThePolesOrNotANumberAnswerNoImage) {
    const Point points[] = {
        {15, Way::Inverse, 0.0, 3e7},      // Miller
        {15, Way::Inverse, 1e6, -3e7},
        {18, Way::Inverse, 0.0, 1e7},      // polyconic
        {18, Way::Inverse, 3e7, 0.0},
        {4, Way::Inverse, 0.0, 3e7},       // Hammer
        {4, Way::Inverse, 3e7, 0.0},
        {2, Way::Inverse, 0.0, 1e7},       // interrupted Mollweide
        {2, Way::Inverse, 1e7, 3e7},
        {20, Way::Inverse, 1e30, 0.0},     // Robinson: a longitude GCTP cannot bring back
    };
    for (const Point &p : points) EXPECT_EQ(no_image(p), 0) << describe(p);
}

// GCTP divides 0 by 0 at the centre of these maps; the centre is (centre longitude, 0).
TEST_F(ProjectionTest, VanDerGrintenAndWagnerViiInvertTheirCentre) {
    for (int code : {24, 26}) {
        SCOPED_TRACE(code);
        ProjectionParams p = record(code);
        p.centreLon = 25.0;
        p.falseEasting = 500000.0;
        p.falseNorthing = -300000.0;
        init_projection(p);
        XY c = inverse_deg(TOINVPROJECT, 500000.0, -300000.0);
        ASSERT_EQ(c.status, 0);
        EXPECT_NEAR(c.x, 25.0, 1e-12);
        EXPECT_EQ(c.y, 0.0);
        XY f = forward(TOPROJECT, 25.0, 0.0);
        ASSERT_EQ(f.status, 0);
        EXPECT_NEAR(f.x, 500000.0, 1e-6);
        EXPECT_NEAR(f.y, -300000.0, 1e-6);
    }
}

// The poles are still in the Robinson map; a millimetre beyond them is not.
TEST_F(ProjectionTest, RobinsonInvertsUpToItsPoles) {
    ProjectionParams p = record(20);
    p.falseNorthing = 1000.0;
    init_projection(p);
    for (double pole : {90.0, -90.0}) {
        XY f = forward(TOPROJECT, 0.0, pole);
        ASSERT_EQ(f.status, 0);
        XY back = inverse_deg(TOINVPROJECT, f.x, f.y);
        ASSERT_EQ(back.status, 0);
        EXPECT_NEAR(back.y, pole, 1e-6);
        const double beyond = f.y + (pole > 0 ? 0.001 : -0.001);
        EXPECT_NE(inverse_deg(TOINVPROJECT, f.x, beyond).status, 0);
    }
}

// GCTP's Lambert azimuthal inverse leaves the central longitude wherever its atan2
// denominator comes out exactly 0, that is on the meridians 90 degrees from the centre.
TEST_F(ProjectionTest, LambertAzimuthalInverseOnTheMeridiansNinetyDegreesOff) {
    for (double lat0 : {-60.0, 10.0, 45.0, 75.0})
        for (double lon0 : {0.0, 100.0, -170.0}) {
            ProjectionParams p = record(11);
            p.centreLat = lat0;
            p.centreLon = lon0;
            p.falseEasting = 20000.0;
            init_projection(p);
            int wrong = 0;
            for (double side : {-90.0, 90.0})
                for (int lat = -89; lat <= 89; ++lat) {
                    double lon = lon0 + side;
                    if (lon > 180.0) lon -= 360.0;
                    if (lon < -180.0) lon += 360.0;
                    XY f = forward(TOPROJECT, lon, lat);
                    if (f.status != 0) continue;
                    XY back = inverse_deg(TOINVPROJECT, f.x, f.y);
                    if (back.status != 0 || std::fabs(back.x - lon) > 1e-7 ||
                        std::fabs(back.y - lat) > 1e-7)
                        ++wrong;
                }
            EXPECT_EQ(wrong, 0) << "centre " << lat0 << ", " << lon0;
            // A point a rounding step beside the central meridian lies on it, north and
            // south of the centre.
            for (double dx : {-1e-9, 1e-9, -1e-6})
                for (double y : {-400000.0, 400000.0}) {
                    XY back = inverse_deg(TOINVPROJECT, p.falseEasting + dx, y);
                    ASSERT_EQ(back.status, 0);
                    EXPECT_NEAR(std::remainder(back.x - lon0, 360.0), 0.0, 1e-7)
                        << "centre " << lat0 << ", " << lon0 << " dx " << dx << " y " << y;
                }
        }
}

// Every code that takes a false easting and northing adds the easting to x and the
// northing to y, and takes both off again in the inverse.
TEST_F(ProjectionTest, FalseEastingAndNorthingShiftEveryCodeThatTakesThem) {
    constexpr double kEast = 1234567.0, kNorth = -765432.0;
    struct Case {
        int code;
        double lon, lat;
    };
    std::vector<Case> cases;
    for (const ReferenceCase &c : reference_cases())
        if (c.code != 1 && c.code != 2 && c.code != 31) cases.push_back({c.code, c.lon, c.lat});
    cases.push_back({20, 10.0, 45.0});
    cases.push_back({26, 10.0, 45.0});
    cases.push_back({77, 10.0, 45.0});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        ReferenceCase ref{"", c.code, kR, 0, 5, 0, 0, 0, 0, 0, 0, 0, ""};
        for (const ReferenceCase &r : reference_cases())
            if (r.code == c.code) ref = r;
        init_reference_case(ref);
        XY plain = forward(TOPROJECT, c.lon, c.lat);
        ASSERT_EQ(plain.status, 0);
        init_reference_case(ref, kEast, kNorth);
        XY shifted = forward(TOPROJECT, c.lon, c.lat);
        ASSERT_EQ(shifted.status, 0);
        // The integerized grid snaps x to its columns, measured from the easting.
        const double tol = c.code == 29 || c.code == 77 ? 1e-3 : 1e-6;
        EXPECT_NEAR(shifted.x - plain.x, kEast, tol);
        EXPECT_NEAR(shifted.y - plain.y, kNorth, tol);
        XY back = inverse_deg(TOINVPROJECT, shifted.x, shifted.y);
        ASSERT_EQ(back.status, 0);
        if (c.code != 29 && c.code != 77) {
            EXPECT_NEAR(back.x, c.lon, 1e-7);
        }
        EXPECT_NEAR(back.y, c.lat, 1e-7);
    }
}
