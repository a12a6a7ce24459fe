// A stand-in for the reprojection settings window: the rules' view recorded in plain maps,
// with a granule fixture (box and a 3 x 3 geolocation) and a clean model state.
#pragma once

#include <map>
#include <string>

#include "proj/reprojection_view.h"
#include "proj_fixtures.h"

namespace proj_test {

// Stores what the reprojection rules write to their view in maps keyed by entry number, so a test
// can set the inputs, run the rules and read the outcome without a window. The fixture further
// down resets the shared globals, loads the ten by twenty box, then registers the fake as the
// current view until TearDown. A test may switch on the small geolocation grid and compare the box
// left in USERGEOMETRY.
class FakeReprojectionView : public gryvane::ReprojectionView {
  public:
    bool isShown = true;
    std::map<int, std::string> texts, labels;
    std::map<int, bool> mapped, toggles;
    std::map<int, int> history;

    bool shown() override { return isShown; }
    // Indexing inserts a default entry: an editor nobody wrote reads as an empty text, and a
    // toggle as off.
    std::string text(int e) override { return texts[e]; }
    void set_text(int e, const char *v) override { texts[e] = v ? v : ""; }
    void set_label(int e, const char *l) override { labels[e] = l ? l : ""; }
    void set_mapped(int e, bool m) override { mapped[e] = m; }
    bool toggle(int e) override { return toggles[e]; }
    void set_toggle(int e, bool on) override { toggles[e] = on; }
    void set_menu_history(int menu, int item) override { history[menu] = item; }

    // Types a box: latitude minimum, maximum, longitude minimum, maximum.
    void type_box(const char *latMin, const char *latMax, const char *lonMin, const char *lonMax) {
        texts[HP_text270] = latMin;
        texts[HP_text269] = latMax;
        texts[HP_text267] = lonMin;
        texts[HP_text268] = lonMax;
    }
};

// Latitude rows 5, 15, 25 degrees; longitudes 100..122.
inline float kGeoLat[9] = {5, 5, 5, 15, 15, 15, 25, 25, 25};
// Stored row by row like kGeoLat: index 5 is row 1, column 2, so latitude 15, longitude 121.
inline float kGeoLon[9] = {100, 110, 120, 101, 111, 121, 102, 112, 122};

class ReprojectionViewTest : public ProjectionTest {
  protected:
    FakeReprojectionView view;
    void SetUp() override {
        ProjectionTest::SetUp();
        USERGEOMETRY = UserGeometry{};
        LASTPROJ = -1;
        BUILDCOM = {0, 0};
        GEOMETRY.lonShifted = GEOMETRY.autoCrop = 0;
        GEOMETRY.lonAdjust = 1;
        GEOMETRY.idealWidth = GEOMETRY.idealHeight = 0;
        set_geometry(kTenByTwenty);
        init_projection(paramsTO);
        gryvane::set_reprojection_view(&view);
    }
    void TearDown() override {
        // The view is a member of the fixture, so the global pointer to it is dropped before the
        // fixture is destroyed.
        gryvane::set_reprojection_view(nullptr);
        use_geolocation(false);
    }
    static void use_geolocation(bool on) {
        ATMCOR.workLat = on ? kGeoLat : nullptr;
        ATMCOR.workLon = on ? kGeoLon : nullptr;
        ATMCOR.workGeoWidth = on ? 3 : 0;
        ATMCOR.workGeoHeight = on ? 3 : 0;
    }
    static void expect_box(double latMin, double latMax, double lonMin, double lonMax) {
        EXPECT_DOUBLE_EQ(USERGEOMETRY.latMin, latMin);
        EXPECT_DOUBLE_EQ(USERGEOMETRY.latMax, latMax);
        EXPECT_DOUBLE_EQ(USERGEOMETRY.lonMin, lonMin);
        EXPECT_DOUBLE_EQ(USERGEOMETRY.lonMax, lonMax);
    }
};

}  // namespace proj_test
