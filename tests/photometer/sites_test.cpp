// The site table: parsing of site lists, the list lines of the site-list window (on the
// display), the order by distance from the granule, and choosing a site.
#include "photometer_support.h"

#include "app/forms.h"
#include "app/journal.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "photometer/browser.h"
#include "photometer/browser_windows.h"
#include "photometer/sites.h"
#include "photometer/sites_form.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

#include <Xm/List.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace photometer_test;

namespace {

// Loads site lists as text, then checks the global site table, the request in INPUT, the waiting
// choice in PENDING and the browser's fields. site_line builds one list line: number, name,
// position, four counts and 24 values, of which the first 23 are 0 to 22 and the last is the
// caller's. Each test loads its table before it sorts, lists or chooses, because those steps work
// on the loaded entries. The fixtures put the shared globals back before and after each test, and
// the window fixture also opens the toolkit and destroys the list window.
std::string site_line(int no, const char *name, float lat, float lon, float alt, int measures,
                      int waves, int alm, int polar, int last) {
    char b[512];
    std::snprintf(b, sizeof b, " %g %g %g %d %d %d %d", double(lat), double(lon), double(alt),
                  measures, waves, alm, polar);
    // The name is joined outside the 512-byte buffer, so the 5000-character name used below
    // reaches the parser uncut.
    std::string line = std::to_string(no) + " " + name + b;
    for (int k = 0; k < 23; ++k) line += " " + std::to_string(k);
    return line + " " + std::to_string(last);
}

class Sites : public ::testing::Test {
  protected:
    // The startup geometry has no granule box. The distance test relies on this for its first
    // sort, which must move nothing.
    void SetUp() override {
        reset_browser_state();
        GEOMETRY = startup_geometry();
    }
    // Tests set the shown flag by hand. Left at 1, it would let a later test's choices reach the
    // request when they should not.
    void TearDown() override {
        W_zelmarstate[0].shown = 0;
        GEOMETRY = startup_geometry();
        reset_browser_state();
    }
};

}  // namespace

TEST_F(Sites, SiteListsFillTheTableAsScanfReadsThem) {
    const std::string three = site_line(79, "Vorlane", 43.9f, 5.7f, 650, 1, 2, 3, 0, 300) + "\n" +
                              site_line(12, "ABC", -10.5f, 20.25f, 15, 4, 5, 6, 1, 200) + "\n" +
                              site_line(5, "Third", 0, 0, 0, 7, 8, 9, 0, -1);  // no last newline
    // The result is the number of characters read, and the last line counts in full although no
    // newline ends it.
    EXPECT_EQ(load_location(three.c_str()), int(three.size()));
    EXPECT_EQ(gryvane::photometer_count(), 3);
    // The entry after the last one loaded has a null name.
    EXPECT_EQ(photometers[3].name, nullptr);
    EXPECT_EQ(photometers[0].no, 79);
    EXPECT_STREQ(photometers[0].name, "Vorlane");
    EXPECT_FLOAT_EQ(photometers[1].longitude, 20.25f);
    EXPECT_EQ(photometers[1].measures_nb, 4);
    EXPECT_EQ(photometers[1].waves_nb, 5);
    EXPECT_EQ(photometers[1].polar_nb, 1);
    // The values are kept as signed bytes: 300 - 256 = 44 and 200 - 256 = -56, while -1 fits as it
    // is.
    EXPECT_EQ(photometers[0].values24[23], 44);   // 300: its low 8 bits
    EXPECT_EQ(photometers[1].values24[23], -56);  // 200
    EXPECT_EQ(photometers[2].values24[23], -1);

    // An empty line reads on into the next line, which is then read again.
    const std::string gap = site_line(1, "A", 1, 1, 1, 0, 0, 0, 0, 0) + "\n\n" +
                            site_line(2, "B", 2, 2, 2, 0, 0, 0, 0, 0) + "\n";
    // Each load replaces the table: the count below is 3 again, not 3 added to the earlier 3.
    load_location(gap.c_str());
    EXPECT_EQ(gryvane::photometer_count(), 3);
    EXPECT_STREQ(photometers[1].name, "B");
    EXPECT_STREQ(photometers[2].name, "B");

    // A short line: number -1, values 0.
    load_location("7 Short 1.5\n");
    // A short line still takes an entry and keeps its name, but the 7 it began with is given up
    // for -1.
    EXPECT_EQ(gryvane::photometer_count(), 1);
    EXPECT_EQ(photometers[0].no, -1);
    EXPECT_STREQ(photometers[0].name, "Short");

    // More lines than the table holds: the first 512 are kept.
    std::string many;
    for (int k = 0; k < 600; ++k) many += site_line(k, "S", 0, 0, 0, 0, 0, 0, 0, 0) + "\n";
    load_location(many.c_str());
    EXPECT_EQ(gryvane::photometer_count(), 512);
    // Each line's number equals its index, so number 511 in the last entry shows that the surplus
    // was dropped from the end.
    EXPECT_EQ(photometers[511].no, 511);

    // An overlong name is taken up to its bound and the table stays whole.
    std::string longName(5000, 'n');
    load_location((site_line(3, longName.c_str(), 0, 0, 0, 0, 0, 0, 0, 0) + "\n").c_str());
    EXPECT_EQ(std::strlen(photometers[0].name), 4095u);
    // An empty text is a valid list and leaves an empty table.
    load_location("");
    EXPECT_EQ(gryvane::photometer_count(), 0);
}

TEST_F(Sites, OrderByDistanceFromTheGranuleAndTheNearestBecomesTheRequest) {
    // Distances 2, 2, 1 from the centre (10, 20) in squared degrees.
    const std::string text = site_line(1, "First", 11, 21, 0, 0, 0, 0, 0, 0) + "\n" +
                             site_line(2, "Second", 9, 19, 0, 0, 0, 0, 0, 0) + "\n" +
                             site_line(3, "Nearest", 10, 19, 0, 0, 0, 0, 0, 0) + "\n";
    load_location(text.c_str());
    MODIS_sort_photometers();  // no granule box: nothing moves
    EXPECT_STREQ(photometers[0].name, "First");
    EXPECT_EQ(INPUT.site_number, 79);

    // The box's middle is the centre used for the distances: (8 + 12) / 2 = 10 and (18 + 22) / 2 =
    // 20. Nearest then lies at 0 + 1 = 1, the other two at 1 + 1 = 2.
    GEOMETRY.latMin = 8;
    GEOMETRY.latMax = 12;
    GEOMETRY.lonMin = 18;
    GEOMETRY.lonMax = 22;
    GEOMETRY.day = 5;
    GEOMETRY.month = 6;
    GEOMETRY.year = 2004;
    GEOMETRY.hour = 10;
    MODIS_sort_photometers();
    EXPECT_STREQ(photometers[0].name, "Nearest");
    // Second and First are equally far, yet come out in the reverse of their list order. Ties do
    // not keep the order of loading, and a change of sort method would show here.
    EXPECT_STREQ(photometers[1].name, "Second");
    EXPECT_STREQ(photometers[2].name, "First");
    EXPECT_EQ(INPUT.site_number, 3);
    EXPECT_STREQ(INPUT.site_name, "Nearest");
    EXPECT_STREQ(INPUT.date, "05/06/2004");
    EXPECT_EQ(INPUT.hour, 10);
    // The sort writes the bare number, while a choice from the list writes it with a blank after
    // it ("45 ").
    EXPECT_EQ(gryvane::browser_fields().get(BrowserField::text1), "3");
    EXPECT_EQ(ADDSPOT[LASTSPOT].lat, 10);
    EXPECT_EQ(ADDSPOT[LASTSPOT].lon, 19);

    // A granule date that is no day leaves the request alone.
    GEOMETRY.month = 13;
    // The number is set back first. Nearest still heads the table, so a request wrongly taken from
    // it would show as 3.
    INPUT.site_number = 79;
    MODIS_sort_photometers();
    EXPECT_EQ(INPUT.site_number, 79);
}

TEST_F(Sites, ChoosingAListPositionTakesThatSite) {
    load_location((site_line(44, "Lille", 50.6f, 3.1f, 60, 0, 0, 0, 0, 0) + "\n" +
                   site_line(45, "Paris", 48.8f, 2.3f, 50, 0, 0, 0, 0, 0) + "\n")
                      .c_str());
    W_zelmarstate[0].shown = 1;
    // Positions count from 1 and the header takes the first, so position p stands for entry p - 2:
    // position 3 is entry 1, Paris. With two sites, position 4 is the first unused one.
    gryvane::choose_listed_photometer(1);  // the header
    EXPECT_EQ(INPUT.site_number, 79);
    gryvane::choose_listed_photometer(4);  // past the used entries
    EXPECT_EQ(INPUT.site_number, 79);
    gryvane::choose_listed_photometer(3);
    EXPECT_EQ(INPUT.site_number, 45);
    EXPECT_STREQ(INPUT.site_name, "Paris");
    EXPECT_EQ(gryvane::browser_fields().get(BrowserField::text1), "45 ");
    EXPECT_EQ(gryvane::browser_fields().get(BrowserField::text2), "Paris");
    // While the browser window is not shown the request keeps its site.
    W_zelmarstate[0].shown = 0;
    // Position 2 is Lille, so a request that followed the choice would read 44.
    gryvane::choose_listed_photometer(2);
    EXPECT_EQ(INPUT.site_number, 45);
}

TEST_F(Sites, ListLines) {
    PhotometerSite s = {79, const_cast<char *>("Vorlane"), 43.9f, 5.7f, 650, 120, 8, 3, 0, {}};
    for (int k = 0; k < 24; ++k) s.values24[k] = int8_t(k % 3 == 0 ? -k : k);
    char line[4096];
    gryvane::photometer_list_line(s, line, sizeof line);
    std::string values;
    for (int k = 0; k < 24; ++k) {
        char v[8];
        // The width of 2 is a minimum: 3 gives "-3", but 12 gives "-12" in three characters.
        // Values therefore run together with no blank between them.
        std::snprintf(v, sizeof v, "%2d", k % 3 == 0 ? -k : k);
        values += v;
    }
    // The wave count (8) is printed before the measure count (120), the reverse of their order in
    // the structure. A polar count of 0 leaves its column blank.
    EXPECT_EQ(std::string(line), "  79            Vorlane   (  43.900 ,    5.700,  650m)     [       8 "
                                 "        120      3]          [" +
                                     values + "]");
    s.polar_nb = 2;
    gryvane::photometer_list_line(s, line, sizeof line);
    // The polar count fills 9 characters before "] ", 11 in all, as many as the "]" and 10 blanks
    // above. The values start in the same column either way.
    EXPECT_EQ(std::string(line), "  79            Vorlane   (  43.900 ,    5.700,  650m)     [       8 "
                                 "        120      3        2] [" +
                                     values + "]");
}

class SitesWindowX : public Sites {
  protected:
    void SetUp() override {
        // A fatal failure here makes the test framework skip the test body, so the body can count
        // on a display and a toolkit.
        ASSERT_TRUE(gryvane_test::require_display());
        ASSERT_TRUE(gryvane_test::open_shared_toolkit());
        Sites::SetUp();
    }
    void TearDown() override {
        // Destroying the parent shell takes the list window with it. This comes before the base
        // class resets the state that holds the widget, and the check covers a test that failed
        // before creating it.
        if (W_zelmarstate[1].created) XtDestroyWidget(XtParent(W_zelmarstate[1].widget));
        gryvane_test::pump_toolkit();
        Sites::TearDown();
    }
};

TEST_F(SitesWindowX, TheWindowListsTheSitesAndTakesAChoice) {
    load_location((site_line(44, "Lille", 50.6f, 3.1f, 60, 1, 2, 3, 0, 0) + "\n" +
                   site_line(45, "Paris", 48.8f, 2.3f, 50, 4, 5, 6, 0, 0) + "\n")
                      .c_str());
    create_photometer_list();
    gryvane_test::pump_toolkit();
    ASSERT_EQ(W_zelmarstate[1].created, 1);
    EXPECT_EQ(W_zelmarstate[1].shown, 1);
    Widget list = photometer_list_widget();
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(XtName(XtParent(XtParent(XtParent(list)))), "Photometers_list_shell");
    XmStringTable items = nullptr;
    int count = 0;
    // The item table belongs to the list widget and must not be freed here. The text that
    // XmStringGetLtoR allocates below is the caller's, hence the XtFree.
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
    ASSERT_EQ(count, 3);
    auto item = [&](int k) {
        char *t = nullptr;
        XmStringGetLtoR(items[k], const_cast<char *>(XmFONTLIST_DEFAULT_TAG), &t);
        std::string s = t ? t : "";
        XtFree(t);
        return s;
    };
    EXPECT_EQ(item(0), gryvane::kPhotometerListHeader);
    char line[4096];
    gryvane::photometer_list_line(photometers[1], line, sizeof line);
    EXPECT_EQ(item(2), line);
    // The number takes 4 characters and the name 19, both right-aligned; with the blank after them
    // that makes 24.
    EXPECT_EQ(item(1).substr(0, 24), "  44              Lille ");

    // A browse selection of position 3 chooses Paris.
    W_zelmarstate[0].shown = 1;
    // True makes Motif call the selection callback, so this takes the path of a user's pick.
    XmListSelectPos(list, 3, True);
    EXPECT_EQ(INPUT.site_number, 45);
    EXPECT_EQ(gryvane::browser_fields().get(BrowserField::text1), "45 ");

    // With a choice pending the list is refreshed, not popped up, and the choice applied.
    QIMO_Photexit();
    EXPECT_EQ(W_zelmarstate[1].shown, 0);
    // The request holds 45 from the pick above, so 44 below can only come from the waiting choice.
    // A name that is not null marks a choice as waiting, and applying it sets the name back to
    // null.
    PENDING.site_number = 44;
    PENDING.name = strdup("Lille");
    create_photometer_list();
    EXPECT_EQ(W_zelmarstate[1].shown, 0);
    EXPECT_EQ(PENDING.name, nullptr);
    EXPECT_EQ(INPUT.site_number, 44);
    EXPECT_EQ(gryvane::browser_fields().get(BrowserField::text2), "Lille");
}

TEST_F(Sites, AChoiceForAnotherDateWaitsForTheGranulesDate) {
    W_zelmarstate[0].shown = 1;
    GEOMETRY.day = 5;
    GEOMETRY.month = 6;
    GEOMETRY.year = 2004;
    std::snprintf(INPUT.date, sizeof INPUT.date, "05/06/2004");
    load_photo_editors2(12, "ABC");  // the request's date is the granule's: taken at once
    EXPECT_EQ(INPUT.site_number, 12);
    EXPECT_EQ(PENDING.name, nullptr);

    gryvane::record_calls(true);
    // This date differs from the granule's 5 June 2004, so the choice of 44 must wait and the
    // request keeps site 12.
    std::snprintf(INPUT.date, sizeof INPUT.date, "03/11/1999");
    load_photo_editors2(44, "Lille");
    EXPECT_EQ(INPUT.site_number, 12);
    ASSERT_NE(PENDING.name, nullptr);
    EXPECT_STREQ(PENDING.name, "Lille");
    // The browser turned to the granule's date to list its sites.
    EXPECT_EQ(gryvane::browser_fields().get(BrowserField::text3), " 5/ 6/2004");
    // The later choice is dropped and does not replace the first, so applying gives 44 and not 45.
    load_photo_editors2(45, "Paris");  // one choice waits at a time
    EXPECT_STREQ(PENDING.name, "Lille");
    EXPECT_TRUE(gryvane::apply_pending_site());
    EXPECT_EQ(INPUT.site_number, 44);
    EXPECT_EQ(gryvane::browser_fields().get(BrowserField::text1), "44 ");
    EXPECT_EQ(PENDING.name, nullptr);
    gryvane::record_calls(false);
    gryvane::clear_noted_calls();
}
