// Steps shared by the file-content window tests: open a file into the window as the
// read-files window does, and pick a line of its entry list.
#pragma once

#include <gtest/gtest.h>

#include "content/content.h"
#include "content/content_motif.h"
#include "hdf/hdf.h"
#include "imageview/imageview.h"
#include "support/xvfb.h"

#include <Xm/List.h>
#include <cstdio>
#include <string>

namespace gryvane_test {

// Opens `path` as the current file and lists it in the file-content window.
inline void open_content_file(const std::string &path) {
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
    SDEND_ALL();
    ASSERT_TRUE(HDFinfo(path.c_str()));
    clear_zoom(1);
    Hdf_load_listeOther();
    SET_content_title(path.c_str());
    pump_toolkit();
}

// Selects list position `position` (1-based) with its selection callback.
inline void select_content_line(int position) {
    XmListSelectPos(file_content_widget(FC_scrolledList1), position, True);
    pump_toolkit();
}

}  // namespace gryvane_test
