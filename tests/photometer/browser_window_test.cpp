// The browser window on the display against the local photometer server: the data-use
// notice, the first opening, Download from the server and from the cache, area requests,
// the result file and Cancel; the message dialog.
#include "photometer_support.h"

#include "app/forms.h"
#include "modis/modis.h"
#include "photometer/browser.h"
#include "photometer/browser_windows.h"
#include "photometer/connection.h"
#include "photometer/photometer.h"
#include "photometer/qimo_look.h"
#include "photometer/results.h"
#include "photometer/settings.h"
#include "photometer/site_map.h"
#include "photometer/sites.h"
#include "plot/plot.h"
#include "support/motif_readback.h"
#include "support/test_env.h"
#include "support/xvfb.h"
#include "support/xwindows.h"
#include "app/form_menus.h"

#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

using namespace photometer_test;
using gryvane_test::read_file;
using gryvane_test::write_file;

namespace {

const char kSites[] =
    "79 Vorlane 43.93 5.71 650 120 8 3 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 "
    "22 23 24\n"
    "12 ABC -10.5 20.25 15 30 7 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "5 Third 40 7 0 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";

int count_of(const std::vector<std::string> &lines, const std::string &prefix) {
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string &l) { return l.rfind(prefix, 0) == 0; }));
}

std::string today() {
    char t[16];
    GET_DATEJMA(t);
    return t;
}

Qimo_lookContext &look() {
    Qimo_lookContext *c = qimo_look();
    EXPECT_NE(c, nullptr);
    return *c;
}

void activate(Widget w) {
    XtCallCallbacks(w, XmNactivateCallback, nullptr);
    gryvane_test::pump_toolkit();
}

void set_toggle(Widget w, bool on) {
    XmToggleButtonSetState(w, on, True);
    gryvane_test::pump_toolkit();
}

class BrowserWindowX : public BrowserTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gryvane_test::require_display());
        ASSERT_TRUE(gryvane_test::open_shared_toolkit());
        reset_browser_state();
        GEOMETRY.year = -1;
        GEOMETRY.latMin = -8421;
        std::snprintf(OUTPUTDIR, sizeof OUTPUTDIR, "%s", gryvane_test::tmp_dir().c_str());
    }
    void TearDown() override {
        if (W_zelmarstate[0].created) XtDestroyWidget(XtParent(W_zelmarstate[0].widget));
        if (W_zelmarstate[2].created) XtDestroyWidget(XtParent(W_zelmarstate[2].widget));
        gryvane_test::pump_toolkit();
        ACCEPTATION = 0;
        ISRUNING = ISRUNINGLOC = 0;
        std::snprintf(OUTPUTDIR, sizeof OUTPUTDIR, "./");
        BrowserTest::TearDown();
    }
};

}  // namespace

TEST_F(BrowserWindowX, NoticeThenRequestsFromServerAndCache) {
    LocalServer server;
    ASSERT_TRUE(server.ok());
    write_file(server.data_dir() + "/sites_03111999", kSites);
    write_file(server.data_dir() + "/data_79", measurement_text(79, "Vorlane", "03/11/1999", 11));
    write_file(server.data_dir() + "/data_5", measurement_text(5, "Third", "03/11/1999", 11));
    write_file(server.data_dir() + "/data_12", measurement_text(12, "ABC", "03/11/1999", 11));
    start_browser(server.port());

    // No acceptance yet: the notice alone.
    create_QIMO_main_panel();
    gryvane_test::pump_toolkit();
    ASSERT_EQ(W_zelmarstate[0].created, 1);
    Qimo_lookContext &c = look();
    EXPECT_EQ(gryvane_test::title_of(XtParent(c.UxQimo_look)), "Qimo_look");
    EXPECT_EQ(ACCEPTATION, 1);
    EXPECT_EQ(gryvane_test::text_of(c.UxscrolledText2).rfind("WARNING! PLEASE READ THE FOLLOWING :", 0), 0u);
    EXPECT_TRUE(gryvane_test::is_mapped(c.UxpushButton9));
    EXPECT_FALSE(gryvane_test::is_mapped(c.UxpushButton2));
    EXPECT_FALSE(gryvane_test::is_mapped(c.UxbulletinBoard1));
    // The first opening's defaults.
    EXPECT_EQ(gryvane_test::text_of(c.Uxtext1), "79");
    EXPECT_EQ(gryvane_test::text_of(c.Uxtext2), "Vorlane");
    EXPECT_EQ(gryvane_test::text_of(c.Uxtext3), "03/11/1999");
    EXPECT_EQ(gryvane_test::text_of(c.Uxtext4), "11");
    EXPECT_EQ(gryvane_test::text_of(c.Uxtext9), "03/11/1999");
    EXPECT_EQ(gryvane_test::text_of(c.Uxtext5), "");
    EXPECT_EQ(gryvane_test::label_of(c.UxpushButton1), "Cancel");

    activate(c.UxpushButton9);
    EXPECT_EQ(ACCEPTATION, 0);
    EXPECT_EQ(read_file(gryvane_test::home_dir() + "/.Qimo/.DATE"), today());
    EXPECT_TRUE(gryvane_test::is_mapped(c.UxpushButton2));
    EXPECT_TRUE(gryvane_test::is_mapped(c.UxbulletinBoard1));
    EXPECT_FALSE(gryvane_test::is_mapped(c.UxbulletinBoard3));
    EXPECT_FALSE(gryvane_test::is_mapped(c.UxpushButton9));

    // Download asks the server for the typed site and shows the reply.
    set_toggle(c.UxtoggleButton5, true);
    EXPECT_EQ(PARAM.force_check, 1);
    activate(c.UxpushButton2);
    EXPECT_EQ(count_of(server.log_through("extract 502 "), "extract 502 10|79|Vorlane|03/11/1999|11"), 1);
    // The exchange's close reaches the server's log after its request: waited for here, so
    // that it is not counted with the area's requests below.
    EXPECT_EQ(count_of(server.log_through("extract 506"), "extract 506"), 1);
    ASSERT_NE(SCROLLEDTEXT, nullptr);
    EXPECT_NE(SCROLLEDTEXT->find("PHOTOMETER: 79 : Vorlane"), std::string::npos);
    EXPECT_NE(gryvane_test::text_of(c.UxscrolledText1).find("PHOTOMETER: 79 : Vorlane"), std::string::npos);
    EXPECT_TRUE(gryvane_test::file_exists(gryvane_test::home_dir() + "/.Qimo/last_run"));

    // With "Check DB" off the same request is answered from the cache.
    set_toggle(c.UxtoggleButton5, false);
    activate(c.UxpushButton2);
    EXPECT_EQ(gryvane_test::label_of(c.Uxlabel5),
              "  WARNING: DATA FROM LOCAL CACHE MEMORY!!                       ");
    EXPECT_EQ(count_of(server.log(), "extract 502"), 1) << "no second request";

    // Save on disk writes the whole result text to OUTPUTDIR/QimoResult.
    set_toggle(c.UxtoggleButton1, true);
    ASSERT_NE(PARAM.result_file, nullptr);
    set_toggle(c.UxtoggleButton1, false);
    EXPECT_EQ(PARAM.result_file, nullptr);
    EXPECT_EQ(read_file(gryvane_test::tmp_dir() + "/QimoResult"), *SCROLLEDTEXT);

    // Area selection: one request per site in the box, then the exchange ends.
    activate(c.Uxmenu4_p1_b6);
    EXPECT_EQ(INPUT.mode, 1);
    EXPECT_TRUE(gryvane_test::is_mapped(c.UxbulletinBoard3));
    EXPECT_FALSE(gryvane_test::is_mapped(c.UxbulletinBoard1));
    const size_t before = server.log().size();
    gryvane::set_text_of(c.Uxtext5, "35");
    gryvane::set_text_of(c.Uxtext6, "45");
    gryvane::set_text_of(c.Uxtext7, "0");
    gryvane::set_text_of(c.Uxtext8, "10");
    set_toggle(c.UxtoggleButton5, true);
    activate(c.UxpushButton2);
    std::vector<std::string> log = server.log_through("extract 506", before);
    log.erase(log.begin(), log.begin() + long(before));
    // Vorlane's reply of this hour is cached and answers even with "Check DB" on.
    const size_t shown = SCROLLEDTEXT->size();
    EXPECT_EQ(count_of(log, "extract 502 "), 1);
    EXPECT_EQ(count_of(log, "extract 502 10|5|Third"), 1);
    EXPECT_NE(SCROLLEDTEXT->find("PHOTOMETER: 5 : Third"), std::string::npos);
    EXPECT_EQ(SCROLLEDTEXT->rfind("PHOTOMETER: 79 : Vorlane") > SCROLLEDTEXT->find("PHOTOMETER: 79 : Vorlane"), true);
    EXPECT_EQ(count_of(log, "extract 506"), 1);
    EXPECT_EQ(gryvane_test::text_of(c.Uxtext5), "35.00");
    EXPECT_GE(shown, 3 * measurement_text(5, "Third", "03/11/1999", 11).size());

    // A reversed box matches nothing.
    gryvane::set_text_of(c.Uxtext5, "45");
    gryvane::set_text_of(c.Uxtext6, "35");
    activate(c.UxpushButton2);
    EXPECT_EQ(gryvane_test::label_of(c.Uxlabel15), " Warning no photometers  matching!!  ");
    EXPECT_TRUE(gryvane_test::is_mapped(c.Uxlabel15));
    EXPECT_FALSE(gryvane_test::is_mapped(c.Uxlabel6));

    // A bad date goes to the area panel's warning line and requests nothing.
    gryvane::set_text_of(c.Uxtext9, "31/2/2004");
    const size_t quiet = server.log().size();
    activate(c.UxpushButton2);
    EXPECT_EQ(gryvane_test::label_of(c.Uxlabel15), " Warning date : Day error !!             ");
    EXPECT_EQ(count_of(server.log(), "extract 502"), count_of(server.log(quiet), "extract 502"));

    // Cancel hides the window and stops the user's extract server.
    const size_t beforeCancel = server.log().size();
    activate(c.UxpushButton1);
    EXPECT_EQ(W_zelmarstate[0].shown, 0);
    EXPECT_EQ(server.log_through("extract 102", beforeCancel).back(), "extract 102");

    // The same day the notice does not come back.
    create_QIMO_main_panel();
    gryvane_test::pump_toolkit();
    EXPECT_EQ(ACCEPTATION, 0);
    EXPECT_FALSE(gryvane_test::is_mapped(look().UxpushButton9));
}

TEST_F(BrowserWindowX, StaleAcceptanceShowsTheNoticeAndServerMessagesOpenTheDialog) {
    start_browser(0);
    gryvane_test::make_dirs(gryvane_test::home_dir() + "/.Qimo");
    // The same day written day first is another date.
    const std::string t = today();
    write_file(gryvane_test::home_dir() + "/.Qimo/.DATE", t.substr(3, 2) + "/" + t.substr(0, 2) + t.substr(5));
    create_QIMO_main_panel();
    gryvane_test::pump_toolkit();
    EXPECT_EQ(ACCEPTATION, t.substr(0, 2) == t.substr(3, 2) ? 0 : 1);
    // EXIT only hides the window; nothing is recorded.
    activate(look().UxpushButton10);
    EXPECT_EQ(W_zelmarstate[0].shown, 0);

    QIMO_message("first message");
    QIMO_message("Maintenance tonight");
    gryvane_test::pump_toolkit();
    ASSERT_EQ(W_zelmarstate[2].created, 1);
    EXPECT_EQ(W_zelmarstate[2].shown, 1);
    Widget form = W_zelmarstate[2].widget;
    EXPECT_EQ(gryvane_test::title_of(XtParent(form)), "Qimo_message");
    Widget label = XtNameToWidget(form, "label153");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(gryvane_test::label_of(label), "Maintenance tonight");
    activate(XtNameToWidget(form, "pushButton96"));
    EXPECT_EQ(W_zelmarstate[2].shown, 0);
}
