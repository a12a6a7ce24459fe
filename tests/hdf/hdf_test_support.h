// Shared set-up of the HDF tests: a clean open-file table, content list and picture
// record for every test, stdout capture and a forked run for code that ends the process.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "content/content.h"
#include "hdf/hdf.h"
#include "support/hdf_fixtures.h"
#include "support/test_env.h"

namespace hdf_test {

class HdfTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Path of a file in the test's working directory.
    static std::string path(const std::string &name);
    // Lines of the content list, in order, until the first free position.
    static std::vector<std::string> lines();
};

// Empties the calibration record: its texts and arrays, and the apply, mode and
// attribute-type switches.
void reset_calibration();

// Builds the content list of `file` and returns the list position of the data set named
// `name`, -1 when it is not listed.
int entry_of(const std::string &file, const std::string &name);

}  // namespace hdf_test
