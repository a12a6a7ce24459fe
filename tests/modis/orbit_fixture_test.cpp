// The orbit-geometry granules that the date-line, pole and mosaic tests write: checked
// against known figures of a 705 km, +-55 degree whisk-broom scanner (a 2330 km swath,
// 1 km pixels at nadir growing to about 4.8 km across and 2 km along at the edges,
// neighbouring scans overlapping there) and against the places they are asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/orbit_granules.h"

using namespace gryvane_test;

namespace {

double spacing(const OrbitGranule &g, double r1, double c1, double r2, double c2) {
    double a, b, x, y;
    g.at(r1, c1, &a, &b), g.at(r2, c2, &x, &y);
    return distance_km(a, b, x, y);
}

TEST(OrbitFixture, FullSizeGranuleHasTheScannerGeometry) {
    const OrbitGranule g = orbit_granule(40, 10, false, 1);
    ASSERT_EQ(g.columns(), 1354);
    ASSERT_EQ(g.rows(), 2030);
    const int mid = 1005, last = g.columns() - 1;
    EXPECT_NEAR(spacing(g, mid, 0, mid, last), 2330, 30);
    EXPECT_NEAR(spacing(g, mid, 676, mid, 677), 1.0, 0.05);   // across, nadir
    EXPECT_NEAR(spacing(g, mid, 676, mid + 1, 676), 1.0, 0.05);  // along, nadir
    EXPECT_NEAR(spacing(g, mid, last - 1, mid, last), 4.8, 0.4);  // across, edge
    EXPECT_NEAR(spacing(g, mid, last, mid + 1, last), 2.0, 0.2);  // along, edge
    // The bow tie: at the edge, the next scan's first detector lies behind this scan's
    // last one; at nadir it follows it by one line.
    double a, b, c, d, e, f;
    g.at(1009, last, &a, &b), g.at(1010, last, &c, &d), g.at(1000, last, &e, &f);
    EXPECT_LT(distance_km(e, f, c, d), distance_km(e, f, a, b));
    // (The track drifts from the orbit plane as the Earth turns below it: a few tenths of
    // a km between scans.)
    EXPECT_NEAR(spacing(g, 1009, 676, 1010, 676), 1.0, 0.2);
    // Nadir of the middle scan where asked.
    g.at(1014.5, 676, &a, &b);
    EXPECT_LT(distance_km(a, b, 40, 10), 1.0);
}

TEST(OrbitFixture, GranulesLieWhereTheyAreAsked) {
    struct Case {
        double lat, lon;
        bool ascending;
        bool pole, dateLine;
    };
    for (const Case k : {Case{90, 0, false, true, true}, Case{-90, 100, false, true, true},
                         Case{60, 180, false, false, true}, Case{60, 180, true, false, true},
                         Case{0, 180, true, false, true}, Case{0, -180, false, false, true}}) {
        SCOPED_TRACE(std::to_string(k.lat) + " " + std::to_string(k.lon));
        const OrbitGranule g = orbit_granule(k.lat, k.lon, k.ascending);
        std::vector<float> lat, lon;
        g.fill(&lat, &lon);
        ASSERT_EQ(lat.size(), size_t(135 * 200));
        double nearestPole = 1e9;
        bool west = false, east = false;
        for (size_t i = 0; i < lat.size(); i++) {
            nearestPole = std::min(nearestPole, distance_km(lat[i], lon[i], k.lat > 0 ? 90 : -90, 0));
            west |= lon[i] > 170, east |= lon[i] < -170;
        }
        if (k.pole) {
            EXPECT_LT(nearestPole, 10);  // a reduced pixel is 10 km
        }
        EXPECT_EQ(west && east, k.dateLine);
        // Northbound or southbound as asked.
        if (!k.pole) {
            EXPECT_EQ(lat[(size_t)199 * 135 + 67] > lat[67], k.ascending);
        }
    }
}

TEST(OrbitFixture, ConsecutiveGranulesContinueThePass) {
    const std::vector<OrbitGranule> pass = pass_granules(orbit_granule(70, 180, false), -1, 3);
    ASSERT_EQ(pass.size(), 3u);
    for (int k = 0; k + 1 < 3; k++) {
        // The next granule's first line follows this one's last by one line at nadir.
        double a, b, c, d, e, f;
        pass[k].at(pass[k].rows() - 1, 67, &a, &b);
        pass[k].at(pass[k].rows() - 2, 67, &e, &f);
        pass[k + 1].at(0, 67, &c, &d);
        EXPECT_NEAR(distance_km(a, b, c, d), distance_km(a, b, e, f), 0.5);
    }
}

}  // namespace
