// The overlay option panel on real Motif widgets: its record, its three pages loaded from
// the settings, the 135 colour entries, the grid fields, the towns check, closing and a
// window-manager close, at another widget scale, and a real click.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "imageview/pixel_filter.h"
#include "modis/modis.h"
#include "overlay/overlay.h"
#include "support/child.h"
#include "support/motif_readback.h"
#include "support/test_env.h"
#include "support/xvfb.h"

#include <X11/Xatom.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace gryvane_test;

namespace {

// Xt hands a warning handler only the message text, with no user data, so the count has to live in
// a global.
int motif_warnings = 0;
void count_warning(String) { ++motif_warnings; }

// Each test gets its own X server and a fresh set of windows, then opens the panel through the
// plot_set... calls. Widgets are found by name in the slot's record, so the tests hold no pointers
// into the panel unless they want to compare them.
class OptionPanelX : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        start_windows();
        // The handler needs the application context, so it can be set only after start_windows.
        // Zeroing the count next keeps warnings from an earlier test in the same process out of
        // this one.
        XtAppSetWarningHandler(XtWidgetToApplicationContext(UxTopLevel), count_warning);
        motif_warnings = 0;
        // The settings are globals that outlive a test. They go back to their defaults here,
        // before the panel is first opened and shows them.
        ADDINGS = default_map_addings();
        MISC_OPTIONS.show_cities = 0;
        SPEC_FILTER.cloudsEnhance = 0;
    }
    // Turns any toolkit warning during the test into a failure, even when all the checks in its
    // body passed.
    void TearDown() override { EXPECT_EQ(motif_warnings, 0); }
    static Widget *record() { return static_cast<Widget *>(gryvane::slot_record(SLOT_OVERLAY)); }
    // Searches the 188 record slots, skipping null ones; the first match wins. The record is
    // fetched anew at each call because a window-manager close replaces the panel. An unknown name
    // is a non-fatal failure and gives null.
    static Widget named(const char *name) {
        Widget *r = record();
        for (int i = 0; i < 188; ++i)
            if (r[i] && std::strcmp(XtName(r[i]), name) == 0) return r[i];
        ADD_FAILURE() << "no " << name;
        return nullptr;
    }
    // IsViewable needs the window and all its ancestors mapped, so a toggle on a hidden page
    // counts as not viewable. The realized test comes before the query because an unrealized
    // widget has no window to ask about.
    static bool viewable(Widget w) {
        XSync(display, False);
        XWindowAttributes a;
        return w && XtIsRealized(w) && XGetWindowAttributes(display, XtWindow(w), &a) &&
               a.map_state == IsViewable;
    }
    static bool state(const char *toggle) { return XmToggleButtonGetState(named(toggle)); }
    static Widget shell() { return XtParent(Drawing_window[SLOT_OVERLAY].widget); }
    static std::string addings() { return read_file(home_dir() + "/.Gryvane/Addings"); }
    // Without a newline, find gives npos and the whole text is returned.
    static std::string first_line(const std::string &text) { return text.substr(0, text.find('\n')); }
    // The menu history is the entry an option menu currently shows as chosen.
    static Widget history(const char *menu) {
        Widget h = nullptr;
        XtVaGetValues(named(menu), XmNmenuHistory, &h, nullptr);
        return h;
    }
    std::unique_ptr<XvfbServer> server_;
};

// The file is written before the first opening, which reads it. Its third line holds six on/colour
// pairs for the river slots: "1 11" switches on slot 0 in Coral and the fourth pair, "1 14", slot
// 3 in Cyan.
TEST_F(OptionPanelX, MapPageShowsTheAddingsFile) {
    // Coast on in code 7 (not offered), boundaries on in Forest, river slots 0 and 3 on.
    write_file(home_dir() + "/.Gryvane/Addings",
               "1 7\n1 8\n1 11 0 2 0 2 1 14 0 2 0 2\n0 6\n0 0 0\n0 0 0\n");
    plot_setmapadding();
    pump_toolkit();
    Widget *r = record();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(XtName(r[0]), "HDF_set_pixel_filters");
    EXPECT_STREQ(XtName(r[1]), "pushButton39");
    EXPECT_STREQ(XtName(r[11]), "menu4_p12");
    EXPECT_STREQ(XtName(r[15]), "menu4_p12_b5");
    EXPECT_STREQ(XtName(r[155]), "bulletinBoard26");
    EXPECT_STREQ(XtName(r[187]), "menu27");
    EXPECT_EQ(title_of(shell()), "Set_map_addings");
    // The three bulletin boards are the pages for pixel filters, maps and the grid. They share one
    // shell, and just the requested one may be viewable.
    EXPECT_FALSE(viewable(named("bulletinBoard24")));
    EXPECT_TRUE(viewable(named("bulletinBoard25")));
    EXPECT_FALSE(viewable(named("bulletinBoard26")));
    EXPECT_TRUE(state("toggleButton44"));
    EXPECT_TRUE(state("toggleButton46"));
    EXPECT_TRUE(state("toggleButton45"));   // "Permanent major", slot 0
    EXPECT_TRUE(state("toggleButton50"));   // "Minor rivers", slot 3
    EXPECT_FALSE(state("toggleButton51"));
    EXPECT_EQ(label_of(history("menu24")), "Black");  // code 7 is not offered
    // Only the menu falls back to another entry; the setting keeps the 7 that was read.
    EXPECT_EQ(ADDINGS.coast_color, 7);
    EXPECT_EQ(label_of(history("menu26")), "Forest");
    EXPECT_EQ(label_of(history("menu25")), "Coral");
    EXPECT_EQ(label_of(history("menu29")), "Cyan");
    EXPECT_EQ(label_of(history("menu27")), "Red       ");  // not loaded on this page
}

TEST_F(OptionPanelX, EveryColourEntrySetsItsFieldAndRewritesAddings) {
    plot_setmapadding();
    pump_toolkit();
    // Entry m here belongs to fields[m]. The menu numbers do not follow the river slots: menu25
    // sets slot 0 and menu23 slot 1.
    const char *menus[9] = {"menu24", "menu25", "menu26", "menu23", "menu28",
                            "menu29", "menu30", "menu31", "menu27"};
    int32_t *fields[9] = {&ADDINGS.coast_color,    &ADDINGS.river_color[0], &ADDINGS.boundaries_color,
                          &ADDINGS.river_color[1], &ADDINGS.river_color[2], &ADDINGS.river_color[3],
                          &ADDINGS.river_color[4], &ADDINGS.river_color[5], &ADDINGS.grid_color};
    // Entries in menu order with the code each must store. Position and code differ: the fourth
    // entry, Black, stores 0. The codes run from 0 to 15 without 7, and the trailing blanks of the
    // first label are part of the comparison.
    const std::pair<const char *, int> expected[15] = {
        {"Red       ", 2}, {"Green", 3}, {"Blue", 6},    {"Black", 0},  {"White", 1},
        {"Transparent", 5}, {"Magenta", 4}, {"Forest", 8}, {"Sienna", 9}, {"Yellow", 10},
        {"Coral", 11},     {"Violet", 12}, {"Plum", 13},  {"Cyan", 14},  {"Turquoise", 15}};
    for (int m = 0; m < 9; ++m) {
        Widget pane = nullptr;
        XtVaGetValues(named(menus[m]), XmNsubMenuId, &pane, nullptr);
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(pane, XmNchildren, &children, XmNnumChildren, &count, nullptr);
        // Fatal on purpose: the loop below indexes expected, which has 15 elements, by the child's
        // position.
        ASSERT_EQ(count, 15u) << menus[m];
        for (Cardinal i = 0; i < count; ++i) {
            SCOPED_TRACE(std::string(menus[m]) + " " + XtName(children[i]));
            EXPECT_EQ(label_of(children[i]), expected[i].first);
            *fields[m] = -1;
            // With the field at -1 and the file gone, a value or file left by the previous entry
            // cannot satisfy the checks.
            std::remove((home_dir() + "/.Gryvane/Addings").c_str());
            XtCallCallbacks(children[i], XmNactivateCallback, nullptr);
            EXPECT_EQ(*fields[m], expected[i].second);
            EXPECT_NE(*fields[m], 7);
            EXPECT_TRUE(file_exists(home_dir() + "/.Gryvane/Addings"));
        }
    }
}

TEST_F(OptionPanelX, GridPageFieldsFollowTheBounds) {
    plot_setgridadding();
    pump_toolkit();
    EXPECT_EQ(title_of(shell()), "Set_grid_addings");
    EXPECT_TRUE(viewable(named("bulletinBoard26")));
    for (const char *t : {"text54", "text55", "text56", "text57", "text58", "text59"})
        EXPECT_EQ(gryvane::text_of(named(t)), "") << t;

    // Only the latitude bounds are set, so text57 to text59 fill while text54 stays empty.
    ADDINGS.lat_min = 10, ADDINGS.lat_max = 50, ADDINGS.lat_step = 5;
    plot_setgridadding();
    pump_toolkit();
    EXPECT_EQ(gryvane::text_of(named("text57")), "10.00000");
    EXPECT_EQ(gryvane::text_of(named("text58")), "50.00000");
    EXPECT_EQ(gryvane::text_of(named("text59")), "5.00000");
    EXPECT_EQ(gryvane::text_of(named("text54")), "");

    // Typed text is taken only when "Draw grids" changes.
    gryvane::set_text_of(named("text57"), "12.3456789");
    EXPECT_EQ(ADDINGS.lat_min, 10);
    // The last True asks Motif to run the value-changed callbacks; without it the toggle would
    // change but the typed text would not be taken.
    XmToggleButtonSetState(named("toggleButton47"), True, True);
    pump_toolkit();
    EXPECT_EQ(ADDINGS.grid_on, 1);
    // The field shows five decimals, 12.34568, while the file keeps six significant digits,
    // 12.3457.
    EXPECT_EQ(gryvane::text_of(named("text57")), "12.34568");
    EXPECT_NE(addings().find("12.3457 50 5"), std::string::npos) << addings();
}

TEST_F(OptionPanelX, PixelFilterPageHidesTheOverflowAndCloudToggles) {
    // Solar filtering on without dropping the night side must show as toggleButton68 set and
    // toggleButton67 clear.
    PIXELFILTER.solar_on = 1;
    PIXELFILTER.solar_drop_night = 0;
    MISC_OPTIONS.show_cities = 1;
    plot_setpixfiters();
    pump_toolkit();
    EXPECT_EQ(title_of(shell()), "Set_pixel_filters");
    EXPECT_TRUE(viewable(named("bulletinBoard24")));
    EXPECT_FALSE(viewable(named("toggleButton69")));
    EXPECT_FALSE(viewable(named("toggleButton60")));
    EXPECT_TRUE(viewable(named("toggleButton36")));  // no maps directory: kept
    EXPECT_TRUE(state("toggleButton36"));
    EXPECT_FALSE(state("toggleButton67"));
    EXPECT_TRUE(state("toggleButton68"));
    // Choosing the other side clears the first.
    XmToggleButtonSetState(named("toggleButton67"), True, True);
    EXPECT_TRUE(state("toggleButton67"));
    EXPECT_FALSE(state("toggleButton68"));
    // Another page keeps both hidden.
    plot_setmapadding();
    plot_setpixfiters();
    pump_toolkit();
    EXPECT_FALSE(viewable(named("toggleButton69")));
    EXPECT_FALSE(viewable(named("toggleButton60")));
}

TEST_F(OptionPanelX, TownsToggleNeedsTheTownsFile) {
    const std::string maps = work_dir() + "/maps";
    make_dirs(maps);
    // Allocated with strdup because the test releases it with free at the end.
    MAPDIRECT = strdup(maps.c_str());
    MISC_OPTIONS.show_cities = 1;
    plot_setpixfiters();
    pump_toolkit();
    EXPECT_FALSE(viewable(named("toggleButton36")));
    EXPECT_EQ(MISC_OPTIONS.show_cities, 0);
    // Destroying the shell makes the next opening build a new panel, this time with the towns file
    // present.
    XtDestroyWidget(shell());
    pump_toolkit();

    // One byte of content is enough for the toggle to appear.
    write_file(maps + "/HUMAN_INDEXV2", "x");
    plot_setpixfiters();
    pump_toolkit();
    EXPECT_TRUE(viewable(named("toggleButton36")));
    std::free(MAPDIRECT);
    MAPDIRECT = nullptr;
}

TEST_F(OptionPanelX, CloseKeepsThePanelAndAWindowManagerCloseRebuildsIt) {
    plot_setmapadding();
    pump_toolkit();
    const Widget first = Drawing_window[SLOT_OVERLAY].widget;
    // This button only hides the panel: the widget survives, so first can still be queried and
    // compared below.
    XtCallCallbacks(named("pushButton39"), XmNactivateCallback, nullptr);
    pump_toolkit();
    EXPECT_EQ(Drawing_window[SLOT_OVERLAY].shown, 0);
    EXPECT_FALSE(viewable(first));

    // Reopening shows the same panel without reading Addings again.
    write_file(home_dir() + "/.Gryvane/Addings", "1 3\n");
    plot_setgridadding();
    pump_toolkit();
    EXPECT_EQ(Drawing_window[SLOT_OVERLAY].widget, first);
    // Still 0 although the file now says "1 3", which shows that reopening did not read it.
    EXPECT_EQ(ADDINGS.coast_on, 0);

    // WM_DELETE_WINDOW destroys it; the next opening builds a new one and reads the file.
    XClientMessageEvent m{};
    m.type = ClientMessage;
    m.window = XtWindow(shell());
    m.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    m.format = 32;
    m.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    m.data.l[1] = CurrentTime;
    // With no event mask the server delivers the event to the client that created the window, as a
    // window manager's close request would be.
    XSendEvent(display, m.window, False, NoEventMask, reinterpret_cast<XEvent *>(&m));
    for (int i = 0; i < 5; ++i) pump_toolkit();
    EXPECT_EQ(Drawing_window[SLOT_OVERLAY].created, 0);
    EXPECT_EQ(Drawing_window[SLOT_OVERLAY].shown, 0);
    // The view must be gone with the widgets, or later setting changes would reach destroyed ones.
    EXPECT_EQ(gryvane::overlay_panel_view(), nullptr);
    plot_setmapadding();
    pump_toolkit();
    EXPECT_EQ(Drawing_window[SLOT_OVERLAY].created, 1);
    EXPECT_EQ(ADDINGS.coast_on, 1);
    EXPECT_TRUE(state("toggleButton44"));
}

TEST_F(OptionPanelX, HalfScaleKeepsTheMenuShellsOnePixel) {
    WIDGET_ZOOM_X = 0.5f;
    plot_setmapadding();
    pump_toolkit();
    // The scale matters only while the panel is built; it is restored before any check can end the
    // test.
    WIDGET_ZOOM_X = 1.0f;
    Widget pane = nullptr;
    XtVaGetValues(named("menu24"), XmNsubMenuId, &pane, nullptr);
    Dimension w = 0, h = 0;
    XtVaGetValues(XtParent(pane), XmNwidth, &w, XmNheight, &h, nullptr);
    // Half of one pixel truncates to 0, a size X does not accept for a window, so the shell has to
    // stay at 1.
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    Dimension panelWidth = 0;
    XtVaGetValues(Drawing_window[SLOT_OVERLAY].widget, XmNwidth, &panelWidth, nullptr);
    EXPECT_EQ(panelWidth, 168);  // 337 x 0.5, truncated
}

TEST_F(OptionPanelX, ClickOnDrawCoastsSavesIt) {
    plot_setmapadding();
    for (int i = 0; i < 5; ++i) pump_toolkit();
    MAPDIRECT = strdup(work_dir().c_str());  // switches are saved with a maps directory
    Widget coasts = named("toggleButton44");
    int x = 0, y = 0;
    Window child;
    // xdotool moves the pointer in root coordinates, so a point inside the toggle, 20 across and
    // 11 down, is translated first.
    XTranslateCoordinates(display, XtWindow(coasts), RootWindow(display, screen), 20, 11, &x, &y,
                          &child);
    ChildOptions options;
    options.args = {"mousemove", std::to_string(x), std::to_string(y), "click", "1"};
    options.setEnv["DISPLAY"] = server_->name();
    const ChildResult r = run_child("/usr/bin/xdotool", options);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The click arrives asynchronously. The loop handles events until the setting changes, giving
    // up after 50 rounds of at least 20 ms, about a second.
    for (int i = 0; i < 50 && !ADDINGS.coast_on; ++i) {
        pump_toolkit();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ADDINGS.coast_on, 1);
    // Coast on, in the default colour code 3.
    EXPECT_EQ(first_line(addings()), "1 3");
    std::free(MAPDIRECT);
    MAPDIRECT = nullptr;
}

}  // namespace
