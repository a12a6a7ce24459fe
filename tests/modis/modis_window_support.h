// Shared pieces of the MODIS window tests that run under an X server of their own.
#pragma once

#include <Xm/Text.h>

#include <string>

#include "modis/modis.h"
#include "modis/pixel_report.h"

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

}  // namespace modis_test
