// Shared pieces of the MODIS window tests that run under an X server of their own.
#pragma once

#include <Xm/Text.h>

#include <memory>
#include <string>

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
