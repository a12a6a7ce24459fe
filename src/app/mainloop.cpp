// The main event loop and its nine per-event checks.
#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "app/hook.h"
#include "app/hooks.h"

namespace gryvane {

namespace {

bool main_colours_set() { return INITC.mainColorsSet != 0; }

void set_up_main_colours() {
    create_cmaps();
    Set_mainwindow_colors();
}

// Takes the address of the hook array, not its contents, so checks wired after static
// initialisation are still seen.
const EventLoopSteps kDefaultSteps = {APP_HOOKS.event_checks, kEventCheckCount, main_colours_set,
                                      set_up_main_colours};

void signal_input(XtPointer, int *, XtInputId *) { handle_signal_wake(); }

}  // namespace

const EventLoopSteps &default_event_loop_steps() { return kDefaultSteps; }

void after_event(XEvent *event, const EventLoopSteps &steps) {
    for (int i = 0; i < steps.count; ++i) {
        XEvent copy = *event;  // no check may alter what the next one sees
        call_hook(steps.checks[i], &copy);
    }
    // Asked again after each event, so the colours are set up once the first event has been
    // handled, and not again while mainColorsSet stays non-zero.
    if (!steps.coloursReady()) steps.setUpColours();
}

void main_loop() {
    // A negative descriptor means there is nothing to watch. Otherwise Xt calls signal_input from
    // inside XtAppNextEvent, so a signal is handled in the loop even when no X event arrives.
    if (signal_wake_fd() >= 0)
        XtAppAddInput(UxAppContext, signal_wake_fd(), (XtPointer)XtInputReadMask, signal_input, nullptr);
    for (;;) {
        XEvent event;
        XtAppNextEvent(UxAppContext, &event);
        XtDispatchEvent(&event);
        after_event(&event, kDefaultSteps);
    }
}

}  // namespace gryvane
