// Plot error box of the plotting engine.
#include <cstdio>

#include "plot/plot.h"

namespace gryvane {
void (*plot_error_sink)(const char *message) = nullptr;
}

// Stand-in: the message goes to standard error (or to the sink a test installs).
void do_error(const char *message) {
    if (gryvane::plot_error_sink) {
        gryvane::plot_error_sink(message);
        return;
    }
    std::fputs(message, stderr);
}
