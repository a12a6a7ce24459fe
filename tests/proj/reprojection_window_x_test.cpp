// The reprojection settings window on a real X server: the form's geometry and widgets,
// opening and closing through its slot, the developer gate, and the two option menus
// and the editors driven through their Motif callbacks.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "imageview/imageview.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "proj/reprojection_form.h"
#include "proj_fixtures.h"
#include "support/motif_readback.h"
#include "support/test_env.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

#include <X11/Xutil.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

using namespace gryvane_test;

namespace {

// Drives the real form on a private X server and checks both the widgets and the globals behind
// them. Each test opens the form through its slot, fires Motif callbacks or calls the handlers
// directly, pumps the toolkit, and then reads back widget resources, USERGEOMETRY, paramsTOBE,
// DRAWING or window pixels. The form is kept between openings and rebuilt only after its shell is
// destroyed, so several tests depend on which state survives a second opening. SetUp has to open
// the server before any widget, colour map or geometry is set up.
const char kTitle[] = "Output image geometry and reprojection selection\n For %s HDF data files format";

std::string title_for(const char *satellite) {
    char t[256];
    // The format has a single %s, which takes the satellite name; snprintf cuts a result longer
    // than the 256 byte buffer.
    std::snprintf(t, sizeof t, kTitle, satellite);
    return t;
}

// The whole label text, its lines joined by newlines (label_of stops at the first line).
std::string label_lines(Widget w) {
    XmString s = nullptr;
    // XmNlabelString hands out a copy of the compound string, which is why it is freed at the end.
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    std::string out;
    XmStringContext context;
    if (XmStringInitContext(&context, s)) {
        char *segment = nullptr;
        XmStringCharSet charset = nullptr;
        XmStringDirection direction;
        Boolean separator = False;
        // Each call yields one run of text and says whether a line separator follows it, so "a",
        // separator, "b" becomes "a\nb". The text and the character set are allocated by Motif for
        // each segment and are released inside the loop.
        while (XmStringGetNextSegment(context, &segment, &charset, &direction, &separator)) {
            out += segment;
            if (separator) out += "\n";
            XtFree(segment);
            XtFree(charset);
        }
        XmStringFreeContext(context);
    }
    XmStringFree(s);
    return out;
}

class ReprojectionWindowX : public proj_test::ProjectionTest {
  protected:
    // A server of its own: two tests read back window pixels, which windows of tests
    // running beside them on a shared display could cover.
    void SetUp() override {
        // The server is held by the fixture, so it stays up for the whole test. Without it nothing
        // below can run, hence the assertion right after.
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        proj_test::ProjectionTest::SetUp();
        StackWindowInit(1);
        create_SPEC();
        create_cmaps();
        proj_test::set_geometry(proj_test::kTenByTwenty);
        // These globals outlive a test; clearing them here keeps an earlier test's box and
        // projection from deciding what the first opening shows.
        USERGEOMETRY = UserGeometry{};
        LASTPROJ = -1;
        std::snprintf(SATELLITE, sizeof SATELLITE, "MODIS");
        // LOGINNAME points into this fixture object, so a test can change the name by writing to
        // login. TearDown sets the pointer to null because the array goes away with the fixture.
        LOGINNAME = login;
    }
    void TearDown() override { LOGINNAME = nullptr; }
    std::unique_ptr<XvfbServer> server_;

    Widget w(int entry) { return reprojection_widget(entry); }
    // The slot stores the form itself; the top-level shell that carries the title and icon name is
    // its parent.
    Widget shell() { return XtParent(Drawing_window[SLOT_REPROJECTION].widget); }
    // Reads the resource that decides whether a managed widget gets mapped. It tells what the
    // form's rules chose, not whether the window is visible on the server at this moment.
    static bool mapped_when_managed(Widget widget) {
        Boolean m = False;
        XtVaGetValues(widget, XmNmappedWhenManaged, &m, nullptr);
        return m;
    }
    void open() {
        Ze_setreprojection();
        pump_toolkit();
    }
    void activate(int entry) {
        // Runs the activate callbacks directly, with null call data, so no pointer event or posted
        // menu is needed.
        XtCallCallbacks(w(entry), XmNactivateCallback, nullptr);
        pump_toolkit();
    }
    void type(int entry, const char *value) { XmTextSetString(w(entry), const_cast<char *>(value)); }
    std::string text(int entry) { return text_of(w(entry)); }
    // Gives the entry an option menu currently shows as chosen; comparing it with w(entry) checks
    // the selection without reading labels.
    Widget history(int menu) {
        Widget h = nullptr;
        XtVaGetValues(w(menu), XmNmenuHistory, &h, nullptr);
        return h;
    }

    char login[32] = "nobody";
};

TEST_F(ReprojectionWindowX, FormGeometryTitleAndWidgets) {
    open();
    MappedWindow found;
    ASSERT_TRUE(wait_for_mapped_window("HDF_projections", getpid(), &found));
    EXPECT_EQ(found.width, 431);
    EXPECT_EQ(found.height, 578);
    EXPECT_EQ(found.x, 539);
    EXPECT_EQ(found.y, 138);
    char *iconName = nullptr;
    XtVaGetValues(shell(), XmNiconName, &iconName, nullptr);
    EXPECT_STREQ(iconName, "HDF_projections");
    EXPECT_STREQ(XtName(shell()), "HDF_projections_shell");

    // Every position of the record holds the widget of that name, once.
    HDFProjectionsContext *record = static_cast<HDFProjectionsContext *>(
        UxGetContext(Drawing_window[SLOT_REPROJECTION].widget));
    ASSERT_NE(record, nullptr);
    // Checks the widget name at each index against REPROJECTION_NAMES, since w(entry) in the other
    // tests relies on the enum, the name table and the record having the same order.
    for (int e = 0; e < HP_ENTRY_COUNT; e++) {
        ASSERT_NE(record->entry[e], nullptr) << REPROJECTION_NAMES[e];
        EXPECT_STREQ(XtName(record->entry[e]), REPROJECTION_NAMES[e]);
    }
    EXPECT_EQ(label_lines(w(HP_label64)), title_for("MODIS"));
    EXPECT_EQ(label_of(w(HP_menu1_p83_b26)), "Universal Transverse Mercator (UTM)");
    EXPECT_EQ(label_of(w(HP_menu1_p126_b41)), "Sphere of Radius 6370997m");
    EXPECT_EQ(label_of(w(HP_menu1_p126_b20)), "SUPPORTED DATUMS");
    EXPECT_EQ(label_of(w(HP_label603)), "Center lattitude");
    EXPECT_EQ(label_of(w(HP_pushButton57)), "Create .com file");

    // The first opening shows the projection in use (LINEAR): no parameter group.
    EXPECT_EQ(history(HP_menu100), w(HP_menu1_p50_b2));
    EXPECT_FALSE(mapped_when_managed(w(HP_bulletinBoard173)));
    EXPECT_FALSE(mapped_when_managed(w(HP_drawingArea65)));
    EXPECT_FALSE(mapped_when_managed(w(HP_toggleButton70)));
    EXPECT_EQ(label_of(w(HP_label73)), "50.00000");

    // The title follows the satellite name.
    std::snprintf(SATELLITE, sizeof SATELLITE, "AQUA");
    // The title is not tied to SATELLITE by itself: after the name changes, this call has to write
    // it into the form again.
    set_reprojection_satellite_titles();
    EXPECT_EQ(label_lines(w(HP_label64)), title_for("AQUA"));
}

TEST_F(ReprojectionWindowX, HalfZoomScalesTheForm) {
    WIDGET_ZOOM_X = WIDGET_ZOOM_Y = 0.5f;
    open();
    MappedWindow found;
    ASSERT_TRUE(wait_for_mapped_window("HDF_projections", getpid(), &found));
    // Halves are cut, not rounded: 431 * 0.5 = 215.5 gives 215, and 539 * 0.5 = 269.5 gives 269.
    // The even sizes 578 and 138 give exactly 289 and 69.
    EXPECT_EQ(found.width, 215);
    EXPECT_EQ(found.height, 289);
    EXPECT_EQ(found.x, 269);
    EXPECT_EQ(found.y, 69);
    // The zoom factors are global, so full size is put back for the tests that follow in this
    // process.
    WIDGET_ZOOM_X = WIDGET_ZOOM_Y = 1.0f;
}

TEST_F(ReprojectionWindowX, OpeningTwiceCloseAndDestroy) {
    open();
    // The last argument False changes the toggle without running its callback. Together with the
    // mapped drawing area it leaves a state that the second opening must reset, while the typed
    // "640" must stay.
    XmToggleButtonSetState(w(HP_toggleButton34), True, False);
    XtSetMappedWhenManaged(w(HP_drawingArea65), True);
    type(HP_text218, "640");
    open();
    EXPECT_EQ(Drawing_window[SLOT_REPROJECTION].shown, 1);
    EXPECT_FALSE(XmToggleButtonGetState(w(HP_toggleButton34)));
    EXPECT_FALSE(mapped_when_managed(w(HP_drawingArea65)));
    EXPECT_EQ(text(HP_text218), "640");  // the editors keep their text
    EXPECT_TRUE(window_is_mapped("HDF_projections", getpid()));

    activate(HP_pushButton139);  // "Close"
    EXPECT_EQ(Drawing_window[SLOT_REPROJECTION].shown, 0);
    // Closing only hides the window: created stays 1, and the same widgets serve the next opening.
    EXPECT_EQ(Drawing_window[SLOT_REPROJECTION].created, 1);
    Zel_projectionexit();  // closing a closed window does nothing
    clear_reprojectiondrawingImage();
    EXPECT_EQ(Drawing_window[SLOT_REPROJECTION].shown, 0);

    // Destroyed, the form is built anew at the next opening.
    XtDestroyWidget(shell());
    pump_toolkit();
    // Destroying the shell must clear the slot and unregister the view, or the rules would go on
    // calling into widgets that no longer exist. The next opening then starts with empty editors
    // and the current satellite name.
    EXPECT_EQ(Drawing_window[SLOT_REPROJECTION].created, 0);
    EXPECT_EQ(gryvane::reprojection_view(), nullptr);
    std::snprintf(SATELLITE, sizeof SATELLITE, "TERRA");
    open();
    EXPECT_EQ(Drawing_window[SLOT_REPROJECTION].created, 1);
    EXPECT_EQ(text(HP_text218), "");
    EXPECT_EQ(label_lines(w(HP_label64)), title_for("TERRA"));
}

TEST_F(ReprojectionWindowX, CreateCommandFileIsForTheDeveloperOnly) {
    struct Case {
        const char *login;
        bool mapped;
    };
    // The expected results show the rule: letter case is ignored and a longer name such as
    // "develop" passes, but "dev" is too short. A null login name also shows the button.
    const Case cases[] = {{"DEVEL", true}, {"develop", true}, {nullptr, true},
                          {"dev", false},  {"root", false},   {"Devel", true}};
    for (const Case &c : cases) {
        if (c.login) {
            std::snprintf(login, sizeof login, "%s", c.login);
            LOGINNAME = login;
        } else {
            LOGINNAME = nullptr;
        }
        open();
        EXPECT_EQ(mapped_when_managed(w(HP_pushButton57)), c.mapped) << (c.login ? c.login : "null");
        // Applied once per built form: destroy it for the next login name.
        XtDestroyWidget(shell());
        pump_toolkit();
    }
}

TEST_F(ReprojectionWindowX, ProjectionMenuLaysOutTheGroupAndSavesTheChoice) {
    open();
    const std::string saved = settings_dir() + "/LastProjection";
    activate(HP_menu1_p83_b23);  // POLDER
    EXPECT_FALSE(mapped_when_managed(w(HP_bulletinBoard173)));
    // Choosing an entry writes the projection's code to LastProjection as plain text at once, and
    // the same code goes into paramsTOBE.
    EXPECT_EQ(read_file(saved), "27");
    EXPECT_EQ(paramsTOBE.code, 27);

    activate(HP_menu1_p83_b6);  // HAMMER
    EXPECT_TRUE(mapped_when_managed(w(HP_bulletinBoard173)));
    // HAMMER shows the parameter group but only some of its editors: HP_text398 is mapped while
    // HP_text397 stays hidden.
    EXPECT_TRUE(mapped_when_managed(w(HP_text398)));
    EXPECT_FALSE(mapped_when_managed(w(HP_text397)));
    EXPECT_EQ(read_file(saved), "4");

    activate(HP_menu1_p83_b41);  // MODIS(IntegerizedSinusoidal)
    EXPECT_EQ(label_of(w(HP_label428)), "Rows      ");
    EXPECT_EQ(label_of(w(HP_label603)), "Sphere radius   ");
    EXPECT_TRUE(mapped_when_managed(w(HP_label129)));

    // The box is set before UTM is chosen because the zone label is computed from the geometry in
    // use; here it comes out as -18.
    proj_test::set_geometry(proj_test::kUtmBox);
    activate(HP_menu1_p83_b26);  // UTM
    EXPECT_TRUE(mapped_when_managed(w(HP_menu162)));
    EXPECT_EQ(history(HP_menu162), w(HP_menu1_p126_b24));  // "WGS 72"
    EXPECT_EQ(label_of(w(HP_label604)), "zone            ");
    EXPECT_EQ(label_of(w(HP_label131)), "-18 (Computed)");

    // A datum entry fills the axis editors.
    activate(HP_menu1_p126_b41);
    EXPECT_EQ(text(HP_text271), "6370997.00");
    EXPECT_EQ(text(HP_text299), "6370997.00");
    EXPECT_EQ(paramsTOBE.datum, 19);

    // The window's editors are what the settings read.
    proj_test::set_geometry(proj_test::kTenByTwenty);
    // The two latitudes are typed the wrong way round on purpose. Reading the editors sorts them
    // to 41 and 45 and writes the minimum back as "41.00000".
    type(HP_text270, "45");
    type(HP_text269, "41");
    type(HP_text267, "12");
    type(HP_text268, "18");
    type(HP_text218, "1000");
    get_user_reprojection_geometry();
    EXPECT_EQ(USERGEOMETRY.latMin, 41);
    EXPECT_EQ(USERGEOMETRY.latMax, 45);
    EXPECT_EQ(USERGEOMETRY.width, 1000);
    // Only the width was typed; the height follows from the shape of the box: 1000 * (45 - 41) /
    // (18 - 12) = 666.67, rounded to 667.
    EXPECT_EQ(USERGEOMETRY.height, 667);
    EXPECT_EQ(text(HP_text270), "41.00000");
}

TEST_F(ReprojectionWindowX, AutoCropToggleSetsTheFileUpAgain) {
    open();
    // The longitudes span 340 degrees, from -170 to 170. For this box the labels offer the crop
    // toggle and hide HP_label426.
    proj_test::set_geometry({-170, 170, 0, 10});
    GEOMETRY.lonAdjust = 1;
    set_geometry_labels(&paramsTO, 0);
    EXPECT_TRUE(mapped_when_managed(w(HP_toggleButton70)));
    EXPECT_FALSE(mapped_when_managed(w(HP_label426)));
    // Here the last argument is True, so the value-changed callback runs as it does for a click.
    // The toggle works inversely on the setting: on gives lonAdjust 0, off gives 1 again.
    XmToggleButtonSetState(w(HP_toggleButton70), True, True);
    pump_toolkit();
    EXPECT_EQ(GEOMETRY.lonAdjust, 0);
    XmToggleButtonSetState(w(HP_toggleButton70), False, True);
    EXPECT_EQ(GEOMETRY.lonAdjust, 1);
}

TEST_F(ReprojectionWindowX, ExposePaintsThePreviewImage) {
    open();
    Widget area = w(HP_drawingArea65);
    XtSetMappedWhenManaged(area, True);
    pump_toolkit();
    XRaiseWindow(display, XtWindow(area));
    XWindowAttributes attributes;
    // Waits at least 10 ms between tries, up to 100 of them, so roughly a second before the
    // assertion below reports an area that never became viewable.
    for (int i = 0; i < 100; i++) {  // the map reaches the server asynchronously
        XGetWindowAttributes(display, XtWindow(area), &attributes);
        if (attributes.map_state == IsViewable) break;
        pump_toolkit();
        usleep(10000);
    }
    ASSERT_EQ(attributes.map_state, IsViewable);
    const int width = 40, height = 30;
    // The pixels must come from the malloc family because destroying an XImage also frees its
    // data. Four bytes per pixel make 40 * 30 * 4 = 4800 bytes, and the 0 passed as bytes per line
    // lets Xlib work out the row length.
    char *data = static_cast<char *>(std::calloc(size_t(width) * height, 4));
    XImage *image = XCreateImage(display, attributes.visual, unsigned(attributes.depth), ZPixmap, 0,
                                 data, width, height, 32, 0);
    ASSERT_NE(image, nullptr);
    // On a visual with colour masks, the full red mask is itself the pixel value of pure red, so
    // no colour needs to be allocated.
    const unsigned long red = attributes.visual->red_mask;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) XPutPixel(image, x, y, red);
    // From here DRAWING holds the image and clear_reprojectiondrawingImage releases it, so the
    // test must not destroy it as well.
    DRAWING.image = image;
    DRAWING.width = width;
    DRAWING.height = height;
    Expose_drawing65();
    XSync(display, False);
    // Point (5, 5) lies well inside the 40 by 30 image, so it must have the painted colour.
    XImage *back = XGetImage(display, XtWindow(area), 5, 5, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(XGetPixel(back, 0, 0), red);
    XDestroyImage(back);

    // Clearing releases the image and hides the area.
    clear_reprojectiondrawingImage();
    EXPECT_EQ(DRAWING.image, nullptr);
    EXPECT_FALSE(mapped_when_managed(area));
    Expose_drawing65();  // nothing to paint
}

}  // namespace

TEST_F(ReprojectionWindowX, PreviewToggleDrawsTheAreaAndOffClearsIt) {
    open();
    // The box spans 10 to 30 and 40 to 50, twice as wide as it is high, which is why the data
    // fills about half of the 423 preview rows.
    TOWOMOD.workBox[0] = 10, TOWOMOD.workBox[1] = 30;
    TOWOMOD.workBox[2] = 40, TOWOMOD.workBox[3] = 50;
    // Kept to check that drawing the preview leaves the projection in use as it was.
    const ProjectionTransform inUse = TOPROJECT;
    ASSERT_NE(inUse, nullptr);
    Widget area = w(HP_drawingArea65);
    // Set without notification, so that the handler called on the next line runs just once.
    XmToggleButtonSetState(w(HP_toggleButton34), True, False);
    Zel_projectionShowT();
    pump_toolkit();
    ASSERT_NE(DRAWING.image, nullptr);
    EXPECT_EQ(DRAWING.width, 409);
    EXPECT_EQ(DRAWING.height, 423);
    EXPECT_TRUE(mapped_when_managed(area));
    EXPECT_EQ(TOPROJECT, inUse);
    Expose_drawing65();
    XSync(display, False);
    // 10 by 20 degrees: the upper 211 rows hold the data area (sea inside it), the rest is
    // white.
    auto pixel = [&](int x, int y) {
        XImage *back = XGetImage(display, XtWindow(area), x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = back ? XGetPixel(back, 0, 0) : 0;
        if (back) XDestroyImage(back);
        return p;
    };
    // Row 100 is inside the data area; rows 300 and 420 are both below row 211 and must share the
    // background colour.
    EXPECT_NE(pixel(200, 100), pixel(200, 300));
    EXPECT_EQ(pixel(200, 300), pixel(200, 420));

    XmToggleButtonSetState(w(HP_toggleButton34), False, False);
    Zel_projectionShowT();
    EXPECT_EQ(DRAWING.image, nullptr);
    EXPECT_FALSE(mapped_when_managed(area));
}
