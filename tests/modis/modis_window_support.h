// Shared pieces of the MODIS window tests that run under an X server of their own.
#pragma once

#include <Xm/Text.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/forms.h"
#include "modis/modis.h"
#include "granule_fixture.h"
#include "modis/pixel_report.h"
#include "support/xvfb.h"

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

}  // namespace modis_test
