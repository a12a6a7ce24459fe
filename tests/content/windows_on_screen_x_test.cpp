// "Show SDS as an image" clicked as a person does, on a display of the test's own: the
// image window and its stretch dialog open inside the screen and neither hides the other.
#include <gtest/gtest.h>
#include <hdf/mfhdf.h>

#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/app.h"
#include "app/forms.h"
#include "content/content.h"
#include "content/content_fixture.h"
#include "content/content_motif.h"
#include "hdf/hdf.h"
#include "hdf/readfiles_form.h"
#include "imageview/imageview.h"
#include "plot/plot.h"
#include "plot/xplot.h"
#include "support/child.h"
#include "support/hdf_fixtures.h"
#include "support/motif_readback.h"
#include "support/on_screen.h"
#include "startup/startup.h"
#include "support/test_env.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

using namespace gryvane_test;

namespace {

class WindowsOnScreenX : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        start_windows();
    }
    std::unique_ptr<XvfbServer> server_;
};

void settle(Widget w) {
    for (int quiet = 0; quiet < 5;) {
        XSync(XtDisplay(w), False);
        if (XtAppPending(XtWidgetToApplicationContext(w))) {
            XtAppProcessEvent(XtWidgetToApplicationContext(w), XtIMAll);
            quiet = 0;
        } else {
            ++quiet;
            usleep(20000);
        }
    }
}

}  // namespace

TEST_F(WindowsOnScreenX, ShowSdsAsAnImageOpensBothWindowsInsideTheScreen) {
    const std::string path = work_dir() + "/ramp.hdf";
    std::vector<uint16_t> plane(200 * 300);
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 300; ++c) plane[size_t(r) * 300 + c] = uint16_t(100 + r + c);
    HdfDataSet ramp = data_set("ramp", DFNT_UINT16, {200, 300});
    ramp.values = bytes_of(plane);
    write_sds_file(path, {ramp});
    open_content_file(path);
    select_content_line(1);
    EXPECT_EQ(hidden_reason(file_content_widget(FC_pushButton3)), "");
    click_widget(file_content_widget(FC_pushButton3));  // "Show SDS as an image"
    ASSERT_TRUE(Drawing_window[SLOT_IMAGE].shown);
    ASSERT_TRUE(Drawing_window[SLOT_STRETCH].shown);
    EXPECT_EQ(hidden_reason(XtNameToWidget(Drawing_window[SLOT_IMAGE].widget, "*drawingArea1")),
              "");
    EXPECT_EQ(hidden_reason(Drawing_window[SLOT_STRETCH].widget), "");
    EXPECT_GT(ink_pixels(XtNameToWidget(Drawing_window[SLOT_IMAGE].widget, "*drawingArea1")),
              1000);
}

namespace {

std::string write_ramp(const std::string &path, int offset) {
    std::vector<uint16_t> plane(200 * 300);
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 300; ++c) plane[size_t(r) * 300 + c] = uint16_t(offset + r + c);
    HdfDataSet ramp = data_set("ramp", DFNT_UINT16, {200, 300});
    ramp.values = bytes_of(plane);
    write_sds_file(path, {ramp});
    return path;
}

Widget shell_of(Widget w) { return XtIsShell(w) ? w : XtParent(w); }

// The pixels of `w`'s window as the screen shows them, by value.
std::map<unsigned long, int> screen_colours(Widget w) {
    std::map<unsigned long, int> out;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    XImage *image = XGetImage(XtDisplay(w), XtWindow(w), 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ++out[XGetPixel(image, x, y)];
    XDestroyImage(image);
    return out;
}

}  // namespace

// The stretch dialog closed by the window manager, then another file picked in the
// read-files window: no crash, and the next "Show SDS as an image" opens a new dialog
// whose histogram is drawn.
TEST_F(WindowsOnScreenX, StretchDialogClosedByTheWindowManagerThenAnotherFile) {
    write_ramp(work_dir() + "/first.hdf", 100);
    write_ramp(work_dir() + "/second.hdf", 2000);
    std::snprintf(dirName, sizeof dirName, "%s/", work_dir().c_str());
    ASSERT_EQ(HDF_read_files_create(), 0);
    HDF_read_filesContextRec *files = read_files_form();
    ASSERT_NE(files, nullptr);
    for (const char *name : {"first.hdf", "second.hdf"}) {
        SCOPED_TRACE(name);
        // The file's name typed and Enter pressed in the read-files window.
        XmTextSetString(files->Uxtext112, const_cast<char *>((std::string(name) + "\n").c_str()));
        pump_toolkit();
        ASSERT_EQ(std::string(HDFFileName), work_dir() + "/" + name);
        EXPECT_FALSE(Drawing_window[SLOT_STRETCH].created);
        select_content_line(1);
        click_widget(file_content_widget(FC_pushButton3));  // "Show SDS as an image"
        ASSERT_TRUE(Drawing_window[SLOT_STRETCH].shown);
        Widget stretch = Drawing_window[SLOT_STRETCH].widget;
        Widget histogram = XtNameToWidget(stretch, "*drawingArea4");
        ASSERT_NE(histogram, nullptr);
        XRaiseWindow(XtDisplay(stretch), XtWindow(shell_of(stretch)));
        settle(stretch);
        EXPECT_EQ(hidden_reason(histogram), "");
        // Bars and scale labels, not a black box: several colours, black the lesser part.
        const std::map<unsigned long, int> colours = screen_colours(histogram);
        const unsigned long black = BlackPixel(XtDisplay(stretch), DefaultScreen(XtDisplay(stretch)));
        int all = 0;
        for (const auto &c : colours) all += c.second;
        EXPECT_GE(colours.size(), 3u);
        EXPECT_LT(colours.count(black) ? colours.at(black) : 0, all / 2);
        send_window_manager_close(XtDisplay(stretch), XtWindow(shell_of(stretch)));
        settle(Drawing_window[SLOT_IMAGE].widget);
        // Gone as after its Close: the slot holds no widget, and closing again is harmless.
        EXPECT_FALSE(Drawing_window[SLOT_STRETCH].created);
        EXPECT_FALSE(Drawing_window[SLOT_STRETCH].shown);
        EXPECT_EQ(Drawing_window[SLOT_STRETCH].widget, nullptr);
        HDF_stretchexit();
    }
}

namespace {

// The plot window that "Show SDS as a plot" opens for values near -2.1e9, in front of the
// index dialog that opens beside it.
Widget open_big_values_plot(const std::string &dir) {
    const std::string path = dir + "/big.hdf";
    std::vector<int32_t> v(40);
    for (int i = 0; i < 40; ++i) v[size_t(i)] = -2100000000 + i * 1000000;
    HdfDataSet big = data_set("big", DFNT_INT32, {40});
    big.values = bytes_of(v);
    write_sds_file(path, {big});
    init_plot_routines();
    open_content_file(path);
    select_content_line(1);
    click_widget(file_content_widget(FC_pushButton6));  // "Show SDS as a plot"
    if (get_plotwin_no(1) != 1) return nullptr;
    Widget area = mainplotwindow[1].drawing;
    if (!area) return nullptr;
    XRaiseWindow(XtDisplay(area), XtWindow(XtParent(mainplotwindow[1].form)));
    settle(area);
    return area;
}

// Types `text` into the window that has the keyboard focus, as a person does.
void type_keys(const XvfbServer &server, const std::vector<std::string> &args) {
    ChildOptions o;
    o.args = args;
    o.setEnv["DISPLAY"] = server.name();
    const ChildResult r = run_child("/usr/bin/xdotool", o);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
}

}  // namespace

// Values near -2.1e9 leave a factor of 10^6 out of the tick labels: the Y title with that
// factor stands left of the labels, inside the plot window the button opens.
TEST_F(WindowsOnScreenX, ShowSdsAsAPlotDrawsTheYTitleLeftOfTheLabels) {
    Widget area = open_big_values_plot(work_dir());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(hidden_reason(area), "");
    // Left of the frame, along its height: the upright title, a clear gap, then the labels
    // (long ones: "-2060.00"), none of it cut by the window's edge.
    const PlotLayout *L = xplot_layout_of(XtWindow(area));
    ASSERT_NE(L, nullptr);
    const int top = L->top, rows = L->bottom - L->top;
    std::string columns;
    for (int x = 0; x < L->left - 2; ++x) columns += ink_pixels(area, x, top, 1, rows) > 0 ? '#' : '.';
    const size_t title = columns.find('#'), gap = columns.find("....", title);
    ASSERT_NE(title, std::string::npos) << columns;
    EXPECT_GT(title, 0u) << columns;
    ASSERT_NE(gap, std::string::npos) << "the title runs into the labels: " << columns;
    const size_t labels = columns.find('#', gap);
    ASSERT_NE(labels, std::string::npos) << columns;
    EXPECT_GE(gap - title, 10u) << columns;  // the title's own width
    // Eight characters of "-2060.00", whole.
    EXPECT_GE(columns.rfind('#') - labels, 8u * 5) << columns;
}

// "Settings", "Title...", a title typed in the dialog, "Apply", "Close": the title stands
// centred above the plot, as wide as its text.
TEST_F(WindowsOnScreenX, TitleTypedInTheTitleDialogAppearsAboveThePlot) {
    Widget area = open_big_values_plot(work_dir());
    ASSERT_NE(area, nullptr);
    Widget shell = XtParent(mainplotwindow[1].form);
    Widget menu = XtNameToWidget(shell, "*menu2_top_b3"), entry = XtNameToWidget(shell, "*menu2_p3_b1");
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(entry, nullptr);
    click_widget(menu);
    EXPECT_EQ(hidden_reason(XtIsWidget(entry) ? entry : XtParent(entry)), "");  // the pane is posted
    click_widget(entry);
    Widget dialog = W_vexatateplot[0].top;
    ASSERT_NE(dialog, nullptr);
    Widget title = XtNameToWidget(dialog, "text4");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(hidden_reason(title), "");
    click_widget(title);
    type_keys(*server_, {"key", "--delay", "5", "End"});
    type_keys(*server_, {"key", "--repeat", "80", "--delay", "5", "BackSpace"});
    type_keys(*server_, {"type", "--delay", "5", "Heat content of the upper ocean layer"});
    settle(area);
    click_widget(XtNameToWidget(dialog, "pushButton3"));  // "Apply"
    click_widget(XtNameToWidget(dialog, "pushButton2"));  // "Close"
    XRaiseWindow(XtDisplay(area), XtWindow(shell));
    settle(area);
    EXPECT_STREQ(GRAPH[1].title, "Heat content of the upper ocean layer");
    EXPECT_EQ(hidden_reason(area), "");
    Dimension w = 0;
    XtVaGetValues(area, XmNwidth, &w, nullptr);
    // The strip above the plot frame: ink centred on the frame, about 37 characters wide.
    const PlotLayout *L = xplot_layout_of(XtWindow(area));
    ASSERT_NE(L, nullptr);
    const int strip = L->top;
    ASSERT_GT(strip, 8);
    int left = -1, right = -1;
    for (int x = 0; x < w; ++x)
        if (ink_pixels(area, x, 0, 1, strip - 2) > 0) {
            if (left < 0) left = x;
            right = x;
        }
    ASSERT_GE(left, 0) << "no ink above the plot";
    EXPECT_GE(right - left, 37 * 5) << left << ".." << right;
    EXPECT_LE(std::abs((left + right) / 2 - (L->left + L->right) / 2), 10) << left << ".." << right;
    EXPECT_GT(left, 0);
    EXPECT_LT(right, int(w) - 1);
}

// Ctrl+A in a text field selects its text, as people expect: what is typed next replaces
// it, no control character enters, and Apply takes the value.
TEST_F(WindowsOnScreenX, CtrlASelectsTheFieldAndTheTypedValueIsTaken) {
    write_ramp(work_dir() + "/ramp.hdf", 100);
    open_content_file(work_dir() + "/ramp.hdf");
    select_content_line(1);
    click_widget(file_content_widget(FC_pushButton3));  // "Show SDS as an image"
    ASSERT_TRUE(Drawing_window[SLOT_STRETCH].shown);
    Widget stretch = Drawing_window[SLOT_STRETCH].widget;
    XRaiseWindow(XtDisplay(stretch), XtWindow(shell_of(stretch)));
    settle(stretch);
    const struct {
        const char *field, *typed;
    } entries[] = {{"*text5", "150"}, {"*text3", "300"}};  // low and high cut-offs
    for (const auto &e : entries) {
        Widget field = XtNameToWidget(stretch, e.field);
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(hidden_reason(field), "");
        click_widget(field);
        type_keys(*server_, {"key", "--delay", "5", "ctrl+a"});
        type_keys(*server_, {"type", "--delay", "5", e.typed});
        type_keys(*server_, {"key", "--delay", "5", "ctrl+b"});  // no binding: nothing enters
        settle(stretch);
        EXPECT_EQ(text_of(field), e.typed);
    }
    Widget apply = XtNameToWidget(stretch, "*pushButton9");
    EXPECT_EQ(hidden_reason(apply), "");
    click_widget(apply);  // "Apply"
    EXPECT_EQ(CONVERT.user_min, 150.0);
    EXPECT_EQ(CONVERT.user_max, 300.0);
}

// -zoom 150 on a 1280 x 1024 screen: the zoom is lowered until the file-content window fits,
// and its lowest buttons ("Show SDS as an image", "Close") are on the screen.
TEST_F(WindowsOnScreenX, LargeZoomStillShowsTheLowestButtons) {
    const int saved = WIDGET_ZOOM;
    gryvane::set_widget_zoom(150);
    EXPECT_LT(gryvane::fit_widget_zoom_to_screen(1280, 1024), 150);
    write_ramp(work_dir() + "/ramp.hdf", 100);
    open_content_file(work_dir() + "/ramp.hdf");
    Widget show = file_content_widget(FC_pushButton3), close = file_content_widget(FC_pushButton2);
    XRaiseWindow(XtDisplay(show), XtWindow(HDF_file_content_shell));
    settle(show);
    EXPECT_EQ(hidden_reason(show), "");
    EXPECT_EQ(hidden_reason(close), "");
    gryvane::set_widget_zoom(saved);
}
