// Shared set-up of the read-files and attribute window tests: the toolkit opened in this
// process on the test display, the browser pointed at the test's working directory, and
// helpers that read lists, fields and map states. Picks and presses go through the
// widgets' own callbacks (XmListSelectPos with notify, activate callbacks), so no test
// here moves the shared pointer.
#pragma once

#include "hdf_test_support.h"

#include "app/journal.h"
#include "hdf/readfiles_form.h"

#include <string>
#include <vector>

namespace hdf_test {

class WindowTest : public HdfTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The working directory with a trailing "/".
    static std::string dir();
    static HDF_read_filesContextRec *form() { return read_files_form(); }
    static std::vector<std::string> items(Widget list);
    static std::string field(Widget text);
    // Sets a field's text (its value-changed routine runs as when typed).
    static void type(Widget text, const std::string &value);
    static void press(Widget button);
    // Picks the item at a 1-based position, running the list's selection routine.
    static void pick(Widget list, int position);
    static void pick(Widget list, const std::string &item);
    static bool mapped(Widget w);
    static std::string lastdir();
    // The recorded calls, without the expose routine of the location icon, which runs
    // whenever pending events are dispatched.
    static std::vector<std::string> journal();
};

}  // namespace hdf_test
