// Shared state of the slice, geolocation and direct reader tests: the records those
// readers read and write, reset around every test, and stdout capture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hdf_test_support.h"

namespace hdf_test {

class ReaderTest : public HdfTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Sets CALIBR's fill value (first layer); clears it when `none`.
    static void set_fill(float value, bool none = false);
    // Installs a filter-file mask of width x height that rejects the given (row, column)s.
    static void set_filter_mask(int width, int height,
                                const std::vector<std::pair<int, int>> &rejected);
};

// Runs `body` with standard output captured and returns what it printed.
template <typename F>
std::string captured(F body) {
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    body();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

// Values of a buffer of T.
template <typename T>
std::vector<T> values_of(const void *buffer, size_t count) {
    const T *p = static_cast<const T *>(buffer);
    return std::vector<T>(p, p + count);
}

}  // namespace hdf_test
