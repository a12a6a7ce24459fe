// Shared fixtures of the conversion tests: typed buffers and a clean conversion state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hdf/hdf.h"
#include "imageview/imageview.h"
#include "modis/modis.h"

namespace imageview_test {

// A malloc'd copy of typed values, as the converters free and replace their buffer.
template <typename T>
void *heap_buffer(const std::vector<T> &values) {
    void *p = std::malloc(values.size() * sizeof(T) + 1);
    if (!values.empty()) std::memcpy(p, values.data(), values.size() * sizeof(T));
    return p;
}

// Values lo..hi once each, then `extra` copies of `filler`.
template <typename T>
std::vector<T> ramp_plus(int lo, int hi, int extra, T filler) {
    std::vector<T> v;
    for (int i = lo; i <= hi; ++i) v.push_back(static_cast<T>(i));
    v.insert(v.end(), extra, filler);
    return v;
}

inline std::vector<uint8_t> take_bytes(void *buffer, size_t n) {
    std::vector<uint8_t> out(static_cast<uint8_t *>(buffer), static_cast<uint8_t *>(buffer) + n);
    std::free(buffer);
    return out;
}

// Every test starts from the program's start-up state of the records it touches.
class ConversionState : public ::testing::Test {
protected:
    void SetUp() override {
        init_CONVERT();
        CONVERT.user_min = CONVERT.user_max = -1.0;
        CONVERT.mask_detection = 1;
        HDFUNDEF = 3.4028235e38f;
        MISC_OPTIONS = MiscellaneousOptions{};
        PIXELFILTER.lut_on = 0;
        PIXELFILTER.enhance_min = PIXELFILTER.enhance_max = 0.0f;
        PIXELFILTER.enhance_log = 0;
        PIXELFILTER.pixel_flags = nullptr;
        PIXELFILTER.background_value = 0.0f;
        SUBSET = TileSubset{nullptr, nullptr};
        CALIBR.apply = 0;
        CALIBR.no_coefficients = 1;
        CALIBR.fill_values = nullptr;
        CERES.range_min = CERES.range_max = 8421.0;
        WINDOWKEEPTRACK.display_low = WINDOWKEEPTRACK.display_high = 0.0f;
        MAINWINDOWTYPE = -1;
    }

    // Puts values into the first mask slots, in order.
    static void set_masks(std::initializer_list<double> values) {
        int i = 0;
        for (double v : values) {
            CONVERT.mask_on[i] = 1;
            CONVERT.mask_value[i] = v;
            ++i;
        }
    }
};

}  // namespace imageview_test
