// Shared state of the workspace tests: every record of the open project, the current
// project and the workspace home are reset around each test; messages go to stdout.
#pragma once

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/forms.h"
#include "content/content.h"
#include "export/export.h"
#include "support/test_env.h"
#include "support/workspace_home.h"
#include "support/xvfb.h"
#include "workspace/HDF_Export_Data.h"
#include "workspace/workspace.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace workspace_test {

// Runs both before and after a test, so it has to work on untouched records as well as on used
// ones.
inline void reset_workspace_globals() {
    ze_close_mem_file(0);
    Zelmar_clear_mirror_memory();
    Zel_cleardisplaybase();
    Zelmar_init_mirror_memory();
    DisplayBase.currentDisplay = DisplayBase.secondDisplay = -1;
    workspace::mirror.overlap = 0;
    std::memset(workspace::mirror.viewMarks, 0, sizeof workspace::mirror.viewMarks);
    RESIZE_WIN = {};
    CURRENTDISPL = 0;
    PRO_filename.clear();
    workspace::pro_filename_allocated = false;
    workspace::filename.clear();
    PROJECTTYPE = 0;
    workspace::hook_tap = nullptr;
    set_project_page_view(nullptr);
    INDEX = {};
    // Zero is a valid dimension number, so clearing the record is not enough: -1 marks that no
    // dimension is selected.
    INDEX.widthDim = INDEX.heightDim = INDEX.layerDim = -1;
    DRAVOSTHome[0] = '\0';
    for (SendListEntry &e : LISTTOSEND) {
        // The entry owns both strings; they are freed before the assignment below drops the
        // pointers, and a null pointer is harmless to free.
        std::free(e.name);
        std::free(e.dims);
        e = SendListEntry{};
    }
    INDEXIMA = default_project_export_settings();
    PRWHATTOSEND = -1;
    CURRENTPLANE = FIRSTCURRENTPLANE = 1;
    REF_WIDTH = REF_HEIGHT = 0;
    EXPORTCALIBRADD[0] = EXPORTCALIBRADD[1] = 0;
    workspace::projexport::APPLYRUN = 0;
    workspace::PROPOSEDCELL = {false, {0, 0, 0, 0}, -1};
}

class WorkspaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come first, because it empties DRAVOSTHome, which is filled again below.
        reset_workspace_globals();
        NODISPLAY = 1;
        home_ = gryvane_test::make_workspace_home(gryvane_test::test_root());
        std::snprintf(DRAVOSTHome, sizeof DRAVOSTHome, "%s", home_.home.c_str());
    }
    void TearDown() override {
        reset_workspace_globals();
        NODISPLAY = 0;
    }
    // A new empty project directory with DATA_PLANES, made current.
    std::string new_project(const std::string &name = "p.prj") {
        const std::string dir = gryvane_test::test_root() + "/" + name;
        gryvane_test::make_dirs(dir + "/DATA_PLANES");
        // Only the current project name changes; planes and displays already in memory stay as
        // they were.
        PRO_filename = dir;
        return dir;
    }
    std::string state(const std::string &project, const std::string &name) {
        return gryvane_test::read_file(project + "/DATA_PLANES/" + name);
    }
    gryvane_test::WorkspaceHome home_;
};

// The Export Data form on a display of the test's own, its pages bound to the logic.
class WorkspaceFormTest : public WorkspaceTest {
  protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        // The base class has just set this to 1, so it can only be cleared after its SetUp.
        NODISPLAY = 0;
        server_ = gryvane_test::open_own_display();
        // A failure returns from here before the pages are bound; the test body is then skipped,
        // but TearDown still runs.
        ASSERT_TRUE(server_);
        workspace::bind_project_page_view();
        gryvane::bind_export_panel_view();
    }
    void TearDown() override {
        // The form exists only if the test opened it. It is destroyed while server_ is still
        // running, since that member outlives TearDown.
        if (Drawing_window[SLOT_EXPORT].created && HDF_Export_Data_shell) {
            XtDestroyWidget(HDF_Export_Data_shell);
            gryvane_test::pump_toolkit();
        }
        // The project page view is unbound by the base class, through reset_workspace_globals;
        // this one is not.
        set_export_panel_view(nullptr);
        WorkspaceTest::TearDown();
    }
    std::unique_ptr<gryvane_test::XvfbServer> server_;
};

}  // namespace workspace_test
