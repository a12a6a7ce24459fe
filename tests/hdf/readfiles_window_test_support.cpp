#include "readfiles_window_test.h"

#include "app/app.h"
#include "app/forms.h"
#include "modis/modis.h"
#include "support/motif_readback.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

#include <Xm/List.h>
#include <Xm/Text.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace hdf_test {

void WindowTest::SetUp() {
    HdfTest::SetUp();
    ASSERT_TRUE(gryvane_test::require_display());
    ASSERT_TRUE(gryvane_test::open_shared_toolkit());
    std::snprintf(dirName, sizeof dirName, "%s", dir().c_str());
    std::snprintf(dirUser, sizeof dirUser, "%s", dirName);
    std::snprintf(dirHome, sizeof dirHome, "%s/", gryvane_test::home_dir().c_str());
    fileName[0] = fileFilter[0] = HDFFileName[0] = '\0';
    // The browser's state as at start-up, also after a test of this process left a
    // directory entered in the second list or the location icon shown.
    SCROLLEDLISTNB = 0;
    DRAWINGAREA9 = 0;
    previous_cbs_position = -1;
    LASTHDFFileName.clear();
    gryvane::clear_noted_calls();
}

void WindowTest::TearDown() {
    // The next test of this process (when run together) starts without windows: the
    // ones opened along the way (file content, image) go too, and flags a test set by
    // hand are cleared. Only shells of the top level are destroyed, all found before the
    // first goes, so that no window is reached through one destroyed with its parent.
    std::vector<Widget> shells;
    for (WindowSlot &slot : Drawing_window) {
        Widget w = slot.created ? slot.widget : nullptr;
        Widget shell = w && !XtIsShell(w) ? XtParent(w) : w;
        if (shell && XtParent(shell) == UxTopLevel &&
            std::find(shells.begin(), shells.end(), shell) == shells.end())
            shells.push_back(shell);
    }
    for (Widget shell : shells) XtDestroyWidget(shell);
    for (WindowSlot &slot : Drawing_window) slot = WindowSlot{};
    HdfTest::TearDown();
}

std::string WindowTest::dir() { return gryvane_test::work_dir() + "/"; }

std::vector<std::string> WindowTest::items(Widget list) { return gryvane_test::list_items(list); }

std::string WindowTest::field(Widget text) { return gryvane_test::text_of(text); }

void WindowTest::type(Widget text, const std::string &value) {
    XmTextSetString(text, const_cast<char *>(value.c_str()));
}

void WindowTest::press(Widget button) { XtCallCallbacks(button, XmNactivateCallback, nullptr); }

void WindowTest::pick(Widget list, int position) { XmListSelectPos(list, position, True); }

void WindowTest::pick(Widget list, const std::string &item) {
    std::vector<std::string> all = items(list);
    for (size_t i = 0; i < all.size(); i++)
        if (all[i] == item) return pick(list, (int)i + 1);
    ADD_FAILURE() << "no item " << item;
}

bool WindowTest::mapped(Widget w) { return gryvane_test::is_mapped(w); }

std::vector<std::string> WindowTest::journal() {
    std::vector<std::string> out;
    for (const auto &call : gryvane::noted_calls())
        if (call != "Small_map_Expose2") out.push_back(call);
    return out;
}

std::string WindowTest::lastdir() { return gryvane_test::read_file(gryvane_test::home_dir() + "/.Gryvane/LastDir"); }

}  // namespace hdf_test
