// The hardcopy dialog: its checks and the device table it keeps, and the dialog itself
// on a server of its own, driven with synthetic clicks; the stamp raster of a plot.
#include "plot_window_x_fixture.h"

#include <X11/keysym.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plot/xtb.h"
#include "support/test_env.h"

namespace {

using gryvane::HardcopyForm;
using gryvane::HardcopyRun;

// A form that passes the checks, with its numbers as text, as typed. Each case below spoils one or
// two fields of a fresh copy, so a message can be traced to its cause.
HardcopyForm good_form() {
    HardcopyForm f;
    f.device = 1;
    f.disposition = gryvane::HARDCOPY_TO_FILE;
    f.name = "plot.ps";
    f.dimension = "19";
    f.titleFamily = "Times-Bold-iso";
    f.titleSize = "17.1";
    f.axisFamily = "Times-Roman-iso";
    f.axisSize = "10.2";
    return f;
}

TEST(HardcopyForm, ChecksComeInOrderAndTheFirstFailureIsShown) {
    // The device table is global and the tests below write into it, so it is set up before it is
    // read.
    STR_hard_devices();
    struct Case {
        void (*change)(HardcopyForm &);
        const char *expected;
    };
    // Cases with two bad fields prove the order: a missing device or disposition is reported
    // before the dimension, and the dimension before the title size. Text, zero, an empty field
    // and a negative number are all refused as sizes.
    const Case cases[] = {
        {[](HardcopyForm &) {}, nullptr},
        {[](HardcopyForm &f) { f.device = -1, f.dimension = "x"; }, "Must specify an output device\n"},
        {[](HardcopyForm &f) { f.device = 2; }, "Must specify an output device\n"},
        {[](HardcopyForm &f) { f.disposition = -1, f.dimension = "x"; },
         "Must specify `To File' or `To Device'\n"},
        {[](HardcopyForm &f) { f.dimension = "cm", f.titleSize = "x"; }, "Bad maximum dimension\n"},
        {[](HardcopyForm &f) { f.dimension = "0"; }, "Bad maximum dimension\n"},
        {[](HardcopyForm &f) { f.titleSize = ""; }, "Bad title font size\n"},
        {[](HardcopyForm &f) { f.axisSize = "-3"; }, "Bad axis font size\n"},
    };
    for (const Case &c : cases) {
        HardcopyForm f = good_form();
        c.change(f);
        HardcopyRun run{};
        const char *got = gryvane::hardcopy_form_check(f, &run);
        if (!c.expected) {
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(run.dimension, 19.0);
            EXPECT_EQ(run.init, hard_devices[1].init);
            EXPECT_EQ(run.spooler, nullptr) << "to a file runs no spooler";
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, c.expected);
        }
    }
    HardcopyForm f = good_form();
    // The same form sent to the device now yields a spooler command. It is still a template: the
    // %s for the printer name is not filled in by the check.
    f.disposition = gryvane::HARDCOPY_TO_DEVICE;
    HardcopyRun run{};
    ASSERT_EQ(gryvane::hardcopy_form_check(f, &run), nullptr);
    EXPECT_STREQ(run.spooler, "lpr -P%s");
}

// Global, so that the warning callback can be a lambda without captures.
std::vector<std::string> g_warnings;

TEST(HardcopyForm, DeviceChangeSavesTheInputsAndShowsTheNewDevice) {
    STR_hard_devices();
    HardcopyForm f = good_form();
    f.name = "a-very-long-file-name-of-more-than-24.ps";
    f.dimension = "12.5";
    f.titleSize = "big";
    f.axisSize = "9";
    g_warnings.clear();
    // Saves under device 1. The 40-character name is cut to 24, and the unreadable title size
    // gives one warning without stopping the save: the axis size after it is still stored.
    gryvane::hardcopy_form_save(f, 1, [](const char *w) { g_warnings.push_back(w); });
    EXPECT_STREQ(hard_devices[1].defaultFile, "a-very-long-file-name-of");
    EXPECT_STREQ(hard_devices[1].defaultPrinter, "lps40") << "the other disposition's name stays";
    EXPECT_EQ(hard_devices[1].maxDimension, 12.5f);
    EXPECT_EQ(hard_devices[1].titleSize, 17.1f) << "an unreadable number keeps the old value";
    EXPECT_EQ(hard_devices[1].axisSize, 9.0f);
    EXPECT_EQ(g_warnings, (std::vector<std::string>{"Warning: can't read title font size"}));

    // Showing device 0 overwrites the form's fields from the table, so what was typed for device 1
    // survives only because it was saved first.
    gryvane::hardcopy_form_show(f, 0);
    EXPECT_EQ(f.device, 0);
    EXPECT_EQ(f.name, "zentil.hpgl");
    EXPECT_EQ(f.dimension, "27.5");
    EXPECT_EQ(f.titleFamily, "1");
    EXPECT_EQ(f.titleSize, "14");

    // Disposition: the typed name is kept under the old one, the new one's name shown.
    f.name = "myfile.hpgl";
    gryvane::hardcopy_form_disposition(f, gryvane::HARDCOPY_TO_DEVICE);
    EXPECT_EQ(f.name, "paper");
    // Switching back shows that the typed name was stored in the device's entry, since the form
    // itself held "paper" in between.
    gryvane::hardcopy_form_disposition(f, gryvane::HARDCOPY_TO_FILE);
    EXPECT_EQ(f.name, "myfile.hpgl");
}

using plot_x_test::PlotWindowX;

// Gives each test its own 24-bit virtual X server and one drawn 500 x 300 plot window. The plot is
// redrawn and settled before a test opens the dialog on it.
class HardcopyDialogX : public PlotWindowX {
protected:
    void SetUp() override {
        server_ = std::make_unique<gryvane_test::XvfbServer>(24);
        ASSERT_TRUE(server_->ok());
        start(server_->name());
        win_ = show(1, 500, 300);
        limits(1, 0, 10, 0, 5);
        line_curve(1, 0);
        xplot_redrawindow(1);
        settle();
    }
    void TearDown() override {
        // Both hooks are globals that outlive the test; they are cleared so that a later test does
        // not run this one's lambdas.
        gryvane::ho_dialog_mapped = nullptr;
        gryvane::plot_error_sink = nullptr;
        PlotWindowX::TearDown();
    }
    // Destroyed with the fixture object, after TearDown has run, so the base class can still talk
    // to the server while it cleans up.
    std::unique_ptr<gryvane_test::XvfbServer> server_;
    Window win_ = 0;
};

// Sends only the release of button 1, without a press. The event is merely queued here; the
// dialog's own loop handles it later. It reaches clients that selected button releases on that
// window and does not propagate to its parents.
void release_on(Window w) {
    XEvent ev{};
    ev.type = ButtonRelease;
    ev.xbutton.window = w;
    ev.xbutton.button = 1;
    XSendEvent(display, w, False, ButtonReleaseMask, &ev);
}

std::vector<std::string> g_errors;

TEST_F(HardcopyDialogX, OkWritesThePlotToTheFileAndBadInputKeepsTheDialogOpen) {
    // The name input holds 34 characters: a name in the working directory.
    std::string path = gryvane_test::work_dir() + "/dialog.ps";
    Odevice = "Postscript";
    Odisp = "To File";
    OfileDev = "dialog.ps";
    g_errors.clear();
    gryvane::plot_error_sink = [](const char *m) { g_errors.push_back(m); };
    // First round: a bad dimension, then Cancel; the dialog shows the error and stays.
    gryvane::ho_dialog_mapped = [](const gryvane::HoDialogWindows &d) {
        xtb_ti_set(d.dimension, "abc", nullptr);
        release_on(d.ok);
        // Queued behind Ok. The refused dimension keeps the dialog open, so this click is what
        // ends the call.
        release_on(d.cancel);
    };
    // One capture spans both rounds, so the creation message can be counted over the two openings.
    gryvane_test::StdoutCapture out;
    ho_dialog(win_, "Kurvex", xplot_layout_of(win_));
    EXPECT_EQ(g_errors, (std::vector<std::string>{"Bad maximum dimension\n"}));
    EXPECT_FALSE(gryvane_test::file_exists(path));
    // Second round: the dialog is reused, with a good dimension Ok writes the file.
    gryvane::ho_dialog_mapped = [](const gryvane::HoDialogWindows &d) {
        xtb_ti_set(d.dimension, "10", nullptr);
        release_on(d.ok);
    };
    ho_dialog(win_, "Kurvex", xplot_layout_of(win_));
    std::string printed = out.finish();
    EXPECT_EQ(g_errors.size(), 1u);
    ASSERT_TRUE(gryvane_test::file_exists(path));
    EXPECT_EQ(gryvane_test::read_file(path).compare(0, 2, "%!"), 0);
    size_t first = printed.find("XCreate window from graphlib (make_dialog)");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(printed.find("XCreate window from graphlib (make_dialog)", first + 1), std::string::npos)
        << "built once";
    // After closing, the record of the shown dialog holds no window, although the dialog itself is
    // kept for reuse.
    EXPECT_EQ(gryvane::ho_dialog_shown.dialog, 0UL);
}

TEST_F(HardcopyDialogX, KeysEditTheInputAndTheDispositionRowSwapsTheName) {
    Odevice = "Postscript";
    Odisp = "To File";
    OfileDev = "";
    gryvane::ho_dialog_mapped = [](const gryvane::HoDialogWindows &d) {
        char text[64] = "";
        xtb_ti_get(d.name, text, nullptr);
        EXPECT_STREQ(text, "zentil.ps") << "the device's default file";
        // Control-U clears, printable keys append, backspace removes the last one.
        auto key = [&](KeySym sym, unsigned state) {
            XEvent ev{};
            ev.type = KeyPress;
            ev.xkey.window = d.name;
            ev.xkey.display = display;
            ev.xkey.keycode = XKeysymToKeycode(display, sym);
            ev.xkey.state = state;
            XSendEvent(display, d.name, False, KeyPressMask, &ev);
        };
        key(XK_u, ControlMask);
        key(XK_a, 0);
        key(XK_b, 0);
        key(XK_BackSpace, 0);
        key(XK_c, 0);
        // "To Device" (the first button of the row) then Cancel.
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        XQueryTree(display, d.dispositions, &root, &parent, &children, &n);
        ASSERT_EQ(n, 2u);
        // Children come bottom to top in creation order: the first is "To Device".
        release_on(children[0]);
        // XQueryTree allocates the child list and the caller must release it, which is done only
        // after the first button's window has been used.
        XFree(children);
        release_on(d.cancel);
    };
    gryvane_test::StdoutCapture out;
    ho_dialog(win_, "Kurvex", xplot_layout_of(win_));
    out.finish();
    // The disposition click stored the name in device 1's entry, and the Cancel that follows does
    // not take it back.
    EXPECT_STREQ(hard_devices[1].defaultFile, "ac") << "the typed name kept for the file disposition";
}

}  // namespace

namespace {

// The stamp raster of the same window: graphic-colour indexes, 1 where nothing is drawn.
TEST_F(HardcopyDialogX, StampsHoldTheGraphicColourIndexesOfThePlot) {
    // One byte per cell, filled beforehand with 7, an index this plot does not use: a 7 left over
    // afterwards marks a cell the call skipped.
    std::vector<unsigned char> raster(500 * 300, 7);
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    // The call allocates the three colour arrays and hands them to the caller, hence the free
    // calls at the end. Raster values index them, so entry 2 must match the red part of RGB[2].
    DrawWindowXStamps(raster.data(), 500, 300, &red, &green, &blue, 0);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red[2], RGB[2].red);
    int counts[256] = {};
    for (unsigned char v : raster) ++counts[v];
    EXPECT_EQ(counts[7], 0) << "every cell written";
    EXPECT_GT(counts[2], 50) << "the red curve";
    EXPECT_GT(counts[1], 500 * 300 / 2) << "the blank area";
    EXPECT_GT(counts[0], 500) << "the black frame and labels";
    std::free(red);
    std::free(green);
    std::free(blue);
}

}  // namespace
