// Shared set-up of the granule-model tests: the granule records, the projection settings,
// the open-file table and the attribute texts reset around every test, and the opening
// of a file as the program does it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/hdf_fixtures.h"
#include "support/modis_fixtures.h"
#include "support/test_env.h"

namespace modis_test {

void reset_granule_records();

class GranuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Path of a file in the test's working directory.
    static std::string path(const std::string &name);
    // Opens the file as the read-files window does: content list, globals, set-up.
    static void open_granule(const std::string &file);
    // Working files of the run go below this test's temporary directory.
    static void use_test_tmp_dir();
    // Global attribute text installed as READ_GLOBALS would leave it.
    static void set_global_text(const std::string &text);
};

// A hand-made reading plan in TOWOMOD over `rows` swath rows: {row, first, count} runs
// packed in order, the other rows unused; clear_plan releases it.
void set_plan(int rows, const std::vector<std::array<int, 3>> &runs);
void clear_plan();
// A filter-file pixel mask of width x height dropping the given {row, column} pixels.
void set_drop_mask(int width, int height, const std::vector<std::pair<int, int>> &pixels);

// What `body` prints on standard output.
inline std::string stdout_of(const std::function<void()> &body) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    body();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

}  // namespace modis_test
