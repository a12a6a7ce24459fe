// Shared state of the application-shell tests: resets the globals that a test changes and,
// for tests that need it, starts the toolkit once in this process on $DISPLAY.
#pragma once

#include <gtest/gtest.h>

#include "app/app.h"
#include "hdf/hdf.h"

#include <cstdlib>
#include <cstring>

namespace app_test {

inline void reset_app_globals() {
    WIDGET_ZOOM_X = WIDGET_ZOOM_Y = 1.0f;
    WIDGET_ZOOM = 100;
    WIDGET_MARGIN = 2;
    NODISPLAY = NODISPLAYFROMNET = JUSTALIST = 0;
    dirHome[0] = DRAVOSTHome[0] = '\0';
    gryvane::reset_setting("MAPPATH");
    gryvane::reset_setting("MANPATH");
    dirName[0] = fileName[0] = fileFilter[0] = dirUser[0] = '\0';
    frenchmanual = 0;
    strcpy(SIGNATURE, "(V.X.N. Computer Team)");
    helpointer = 0;
}

// dirHome of the test's own HOME, as start-up sets it.
inline void use_test_home() {
    snprintf(dirHome, sizeof dirHome, "%s/", getenv("HOME"));
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_app_globals();
        use_test_home();
    }
};

// Starts the toolkit once per process; false (after a test failure) without a display.
bool start_toolkit();
// Dispatches X events until `done` holds or about ten seconds pass.
bool process_events_until(bool (*done)());

}  // namespace app_test
