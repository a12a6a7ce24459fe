/*
 * Resets the global tables the HDF tests share, so that a test does not start from what an earlier
 * one left, and reads the content list back. SetUp and TearDown both reset, and entry_of rebuilds
 * the list through HDFinfo, so a position found for one file no longer holds once another file is
 * listed.
 */
#include "hdf_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "imageview/imageview.h"

namespace hdf_test {

void HdfTest::SetUp() {
    SDEND_ALL();
    clear_HDFinfo();
    init_HDFFILE();
    INDEX = SliceSelection{};
    HDF_MEMORY_LIMITS = {0, 0};
    CONVERT.mask_detection = 0;
    JUSTALIST = 0;
    NODISPLAY = 0;
}

void HdfTest::TearDown() {
    SDEND_ALL();
    clear_HDFinfo();
    clear_annot();
    HDF_MEMORY_LIMITS = {0, 0};
}

std::string HdfTest::path(const std::string &name) { return gryvane_test::work_dir() + "/" + name; }

std::vector<std::string> HdfTest::lines() {
    std::vector<std::string> out;
    for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++) out.push_back(HDFFILE.line[i]);
    return out;
}

void reset_calibration() {
    gryvane::clear_calibration_record();
    free(CALIBR.slopes);
    free(CALIBR.intercepts);
    CALIBR.slopes = CALIBR.intercepts = nullptr;
    CALIBR.apply = CALIBR.mode = 0;
    CALIBR.use_attribute_type = 0;
}

int entry_of(const std::string &file, const std::string &name) {
    if (HDFinfo(file.c_str()) != 1) return -1;
    for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++) {
        if (HDFFILE.kind[i] != KIND_SDS) continue;
        std::string line = HDFFILE.line[i];
        // The name starts two characters after the first ") " and is compared whole, so "b1" does
        // not find a line for "b10".
        size_t close = line.find(") ");
        if (close != std::string::npos && line.substr(close + 2) == name) return i;
    }
    return -1;
}

}  // namespace hdf_test
