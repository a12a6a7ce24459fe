// Quick-send tests: a recording stand-in for the Export Data form, the quick-send state
// reset around each test, and image records built in memory.
#pragma once

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/forms.h"
#include "content/content.h"
#include "export/fake_panel.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "support/hook_recorder.h"
#include "workspace/quick_send.h"
#include "workspace_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace workspace_test {

// Placement fields X, Y, Width and Height of the form.
inline void place(export_test::FakePanel &form, const std::string &x, const std::string &y,
                  const std::string &w, const std::string &h) {
    // The fields take text, so a test can also pass blanks or malformed numbers.
    form.texts["text124"] = x, form.texts["text125"] = y;
    form.texts["text126"] = w, form.texts["text127"] = h;
}

// Busy colour set and taken back as often.
inline bool busy_balanced(const export_test::FakePanel &form) {
    // Two on and two off give 2 x 2 = 4 entries and pass, while a missing off gives 2 x 2 against
    // 3. A form that was not set busy at all passes too.
    return std::count(form.busy.begin(), form.busy.end(), true) * 2 == long(form.busy.size());
}

inline void reset_quick_send() {
    workspace::quicksend::reset_state();
    // The buffers are freed before the record is cleared, and clearing it nulls the pointers, so a
    // second reset frees nothing twice.
    std::free(IMAGE.data);
    std::free(IMAGE.rgbCopy);
    IMAGE = {};
    FROMIMAGE = 0;
    EXPORTCALIBR = {};
    CALIBR.apply = 0;
    CALIBR.mode = 0;
    CALIBR.no_coefficients = 0;
    CALIBR.layer_count = 0;
    // The pointers are dropped here without being freed, so an owner has to release the arrays
    // first, as TearDown does.
    CALIBR.scales = CALIBR.offsets = nullptr;
    set_up_calibration_arrays();
    HDFFILE.current = -1;
    GEOMETRY.gridParams.code = -1;
    paramsTO.code = 30;
    // Detaches the form, which is a member of the test and must not stay registered once the test
    // object is gone.
    set_export_panel_view(nullptr);
}

class QuickSendTest : public WorkspaceTest {
  public:
    void SetUp() override {
        WorkspaceTest::SetUp();
        // The reset comes before the form is registered because it sets the panel view to null.
        reset_quick_send();
        set_export_panel_view(&form);
        form.isShown = true;
        workspace::hook_tap = &hooks;
        clear_HDFinfo();
        // Entry 0 becomes the current data set once the old list has been cleared. The text is a
        // heap copy, left for clear_HDFinfo in TearDown.
        HDFFILE.line[0] = strdup("[2] temperature 300x100");
        HDFFILE.current = 0;
        std::snprintf(HDFFileName, sizeof HDFFileName, "/data/granule.hdf");
    }
    void TearDown() override {
        SDEND_ALL();
        clear_HDFinfo();
        // These arrays come from malloc in scaling. They are freed before the reset, which would
        // otherwise lose the pointers.
        std::free(CALIBR.scales);
        std::free(CALIBR.offsets);
        CALIBR.scales = CALIBR.offsets = nullptr;
        reset_quick_send();
        HDFFileName[0] = '\0';
        WorkspaceTest::TearDown();
    }
    // A width x height slice of `type` (values from f(column, row)) as the shown image.
    template <typename T, typename F>
    void show_slice(int width, int height, int type, F f) {
        // Allocated with malloc because the reset releases IMAGE.data with free. T must match the
        // number type passed in, as nothing checks this. Values are stored by row: in a slice 300
        // wide, column 2 of row 1 is element 302.
        T *v = static_cast<T *>(std::malloc(sizeof(T) * size_t(width) * height));
        for (int r = 0; r < height; r++)
            for (int c = 0; c < width; c++) v[r * width + c] = T(f(c, r));
        IMAGE.data = v;
        IMAGE.width = width, IMAGE.height = height;
        IMAGE.bytesPerValue = int(sizeof(T));
        IMAGE.numberType = type;
    }
    // Coefficients y = scale[k] x + offset[k] for each layer, chosen in the panel.
    void scaling(std::vector<float> scales, std::vector<float> offsets) {
        // The layer count comes from the scales alone, so offsets must have the same length. Both
        // lists must be in place before the export equation is switched on at the end.
        CALIBR.layer_count = int(scales.size());
        CALIBR.scales = static_cast<float *>(std::malloc(sizeof(float) * scales.size()));
        CALIBR.offsets = static_cast<float *>(std::malloc(sizeof(float) * offsets.size()));
        std::memcpy(CALIBR.scales, scales.data(), sizeof(float) * scales.size());
        std::memcpy(CALIBR.offsets, offsets.data(), sizeof(float) * offsets.size());
        EXPORTCALIBR.on = 1;
        EXPORTCALIBR.equation = 4;
    }
    // The DROP_DATA_TO_ZELMAR hand-overs: arguments as numbers, the values as bytes.
    struct Drop {
        // The order follows the arguments of the hand-over, because drops fills the struct by
        // position; moving a field here would silently mix up the numbers.
        int bytes, plane, fit, type, x, y, width, height, targetWidth, targetHeight;
        std::string values, name;
    };
    std::vector<Drop> drops() const {
        std::vector<Drop> out;
        // Calls to other hooks are skipped and the order of the hand-overs is kept, so the first
        // entry is the first plane sent.
        for (const auto &c : hooks.calls) {
            if (c.first != "DROP_DATA_TO_ZELMAR") continue;
            const auto &a = c.second;
            out.push_back({std::stoi(a[0]), std::stoi(a[1]), std::stoi(a[2]), std::stoi(a[3]),
                           std::stoi(a[4]), std::stoi(a[5]), std::stoi(a[6]), std::stoi(a[7]),
                           std::stoi(a[8]), std::stoi(a[9]), a[10], a[11]});
        }
        return out;
    }
    template <typename T>
    static std::vector<T> values_of(const std::string &bytes) {
        // The count is rounded down: 12 bytes give three floats, and a trailing part of a value is
        // left out. The bytes are copied because a string need not be aligned for T.
        std::vector<T> v(bytes.size() / sizeof(T));
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
        return v;
    }
    export_test::FakePanel form;
    gryvane_test::HookRecorder hooks;
};

}  // namespace workspace_test
