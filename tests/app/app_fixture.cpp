/*
 * Connects the tests to the X display through one shared Xt application context, created on the
 * first call and reused after that, and pumps its events until a caller's condition holds or time
 * runs out.
 */
#include "app_fixture.h"

#include "app/forms.h"
#include "support/xwindows.h"

#include <chrono>
#include <thread>

namespace app_test {

bool start_toolkit() {
    if (UxTopLevel) return true;
    if (!gryvane_test::require_display()) return false;
    static char name[] = "gryvane";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    UxTopLevel = XtAppInitialize(&UxAppContext, const_cast<char *>("Gryvane.ad"), nullptr, 0,
                                 &argc, argv, nullptr, nullptr, 0);
    display = XtDisplay(UxTopLevel);
    screen = DefaultScreen(display);
    return true;
}

bool process_events_until(bool (*done)()) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // The round trip lets the server handle requests already sent, so events they cause are
        // queued before XtAppPending looks.
        XSync(display, False);
        while (XtAppPending(UxAppContext)) XtAppProcessEvent(UxAppContext, XtIMAll);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace app_test
