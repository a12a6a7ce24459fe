// Shared pieces of the MODIS window tests that run under an X server of their own.
#pragma once

#include <hdf/mfhdf.h>

#include <Xm/Text.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/forms.h"
#include "modis/modis.h"
#include "granule_fixture.h"
#include "hdf/pixel_reads.h"
#include "modis/modis_window.h"
#include "modis/pixel_report.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

namespace modis_test {

// No MODIS window shown yet, as after start-up.
inline void forget_modis_window() {
    BIGPREV = ModisWindowView{0, 0, 0, 0, 0, 0, 0, 0, 0, -1};
    MAINWINDOWTYPE = -1;
}

// The pixel report's text as a person reads it; `none` while no report was ever made.
inline std::string pixel_report_text(const std::string &none) {
    Widget t = gryvane::modis_pixel_value_text();
    if (!t) return none;
    char *s = XmTextGetString(t);
    std::string out(s ? s : "");
    XtFree(s);
    return out;
}

// The main loop's handling of whatever events arrived, for a while.
inline void run_events(double seconds) {
    for (int i = 0; i < int(seconds * 50); ++i) {
        XSync(display, False);
        while (const XtInputMask pending = XtAppPending(UxAppContext)) {
            // Timers (a text's blinking cursor) run on their own: waiting for the next X
            // event with only a timer due would wait for the next X event.
            if (!(pending & XtIMXEvent)) {
                XtAppProcessEvent(UxAppContext, pending);
                continue;
            }
            XEvent ev;
            XtAppNextEvent(UxAppContext, &ev);
            XtDispatchEvent(&ev);
            gryvane::after_event(&ev, gryvane::default_event_loop_steps());
        }
        usleep(20000);
    }
}

// A shell moved to (x, y) of the screen, waiting until it stands there.
inline void place_shell(Widget shell, int x, int y) {
    XtVaSetValues(shell, XmNx, x, XmNy, y, nullptr);
    for (int i = 0; i < 150; i++) {
        run_events(0.02);
        int rx = -1, ry = -1;
        Window child;
        XTranslateCoordinates(display, XtWindow(shell), DefaultRootWindow(display), 0, 0, &rx, &ry, &child);
        if (std::abs(rx - x) < 20 && std::abs(ry - y) < 40) break;
    }
    run_events(0.1);
}

// No MODIS window and no cursor-values window yet, as after start-up.
inline void forget_report_windows() {
    forget_modis_window();
    Drawing_window[SLOT_MODIS_VALUES] = WindowSlot{};
}

// The MODIS window of a test destroyed, both windows forgotten and the pixel table freed.
inline void close_report_windows() {
    if (Drawing_window[SLOT_MODIS].created && HDF_MODIS_image_shell) {
        XtDestroyWidget(HDF_MODIS_image_shell);
        gryvane_test::pump_toolkit();
    }
    Drawing_window[SLOT_MODIS] = WindowSlot{};
    Drawing_window[SLOT_MODIS_VALUES] = WindowSlot{};
    CLEAR_GLOBAL_PIXEL();
}

// "Cursor values..." of the MODIS window's Window menu, its window set at (x, y) of the
// screen; its text.
inline Widget open_cursor_values(int x, int y) {
    XtCallCallbacks(modis_form_widget("menu1_p2_b9"), XmNactivateCallback, nullptr);
    run_events(0.2);
    Widget text = gryvane::modis_pixel_value_text();
    Widget shell = text;
    while (shell && !XtIsShell(shell)) shell = XtParent(shell);
    if (shell) place_shell(shell, x, y);
    return text;
}

// The report that a click at (x, y) of the MODIS window's drawing leaves in `text`.
inline std::string click_report(Widget text, int x, int y) {
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(display, XtWindow(modis_form_widget("drawingArea6")), DefaultRootWindow(display), x, y,
                          &rx, &ry, &child);
    XmTextSetString(text, const_cast<char *>(""));
    gryvane_test::xtest_click(display, rx, ry);
    for (int i = 0; i < 100 && pixel_report_text("").empty(); ++i) run_events(0.02);
    return pixel_report_text("");
}

// A float data set of rank 2, row by row, and its size; empty when it cannot be read.
inline std::vector<float> read_floats(const std::string &file, const char *name, int *width, int *height) {
    std::vector<float> out;
    const int32 sd = SDstart(file.c_str(), DFACC_READ);
    const int32 sds = sd == -1 ? -1 : SDselect(sd, SDnametoindex(sd, name));
    char n[H4_MAX_NC_NAME + 1];
    int32 rank = 0, dims[H4_MAX_VAR_DIMS], type = 0, attributes = 0;
    if (sds != -1 && SDgetinfo(sds, n, &rank, dims, &type, &attributes) != -1 && rank == 2 &&
        type == DFNT_FLOAT32) {
        *height = dims[0], *width = dims[1];
        out.resize(size_t(dims[0]) * dims[1]);
        int32 start[2] = {0, 0};
        if (SDreaddata(sds, start, nullptr, dims, out.data()) == -1) out.clear();
    }
    if (sds != -1) SDendaccess(sds);
    if (sd != -1) SDend(sd);
    return out;
}

// A position as a unit vector from the earth's centre (a sphere).
struct Unit {
    double x, y, z;
};
inline Unit unit(double lat, double lon) {
    const double r = M_PI / 180;
    return {std::cos(lat * r) * std::cos(lon * r), std::cos(lat * r) * std::sin(lon * r), std::sin(lat * r)};
}

// A granule test whose windows live on an X server of its own: windows of tests running
// beside it cannot cover the pixels read back.
class OwnServerGranuleTest : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        server_ = gryvane_test::open_own_display();
        ASSERT_TRUE(server_);
        gryvane_test::start_windows();
    }
    std::unique_ptr<gryvane_test::XvfbServer> server_;
};

// A granule test of the MODIS window and its cursor values on a server of its own, no
// window shown at the start; both windows are destroyed at the end.
class ReportWindowTest : public OwnServerGranuleTest {
protected:
    void SetUp() override {
        OwnServerGranuleTest::SetUp();
        if (HasFatalFailure()) return;
        NODISPLAY = 0;
        gryvane_test::make_read_files_shell();
        forget_report_windows();
    }
    void TearDown() override {
        close_report_windows();
        OwnServerGranuleTest::TearDown();
    }
};

}  // namespace modis_test
