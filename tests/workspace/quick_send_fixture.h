// Quick-send tests: a recording stand-in for the Export Data form, the quick-send state
// reset around each test, and image records built in memory.
#pragma once

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/forms.h"
#include "content/content.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "support/hook_recorder.h"
#include "workspace/quick_send.h"
#include "workspace_fixture.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace workspace_test {

// The form's widgets by name: texts, labels, mapped and sensitive states, toggles and the
// current entry of each option menu.
struct FakeSendForm : ExportPanelView {
    bool isShown = true, isCreated = false;
    std::map<std::string, std::string> texts, labels, history;
    std::map<std::string, bool> mapped, sensitive, toggles;
    std::vector<std::string> opened;
    int busy = 0;
    bool shown() const override { return isShown; }
    void set_text(const std::string &n, const std::string &v) override { texts[n] = v; }
    std::string text(const std::string &n) const override {
        auto it = texts.find(n);
        return it == texts.end() ? "" : it->second;
    }
    void set_label(const std::string &n, const std::string &v) override { labels[n] = v; }
    void set_mapped(const std::string &n, bool on) override { mapped[n] = on; }
    void set_sensitive(const std::string &n, bool on) override { sensitive[n] = on; }
    void set_toggle(const std::string &n, bool on) override { toggles[n] = on; }
    bool toggle(const std::string &n) const override {
        auto it = toggles.find(n);
        return it != toggles.end() && it->second;
    }
    void set_menu_history(const std::string &m, const std::string &i) override { history[m] = i; }
    void open_panel(const std::string &n) override {
        opened.push_back(n);
        isCreated = isShown = true;
    }
    void set_busy(const std::string &, bool on) override { busy += on ? 1 : -1; }
    bool created() const override { return isCreated; }
    void close() override { isShown = false; }
    bool is_mapped(const std::string &n) const {
        auto it = mapped.find(n);
        return it == mapped.end() || it->second;
    }
    // Placement fields X, Y, Width, Height.
    void place(const std::string &x, const std::string &y, const std::string &w,
               const std::string &h) {
        texts["text124"] = x, texts["text125"] = y, texts["text126"] = w, texts["text127"] = h;
    }
};

inline void reset_quick_send() {
    workspace::quicksend::reset_state();
    std::free(IMAGE.data);
    std::free(IMAGE.rgbCopy);
    IMAGE = {};
    FROMIMAGE = 0;
    EXPORTCALIBR = {};
    CALIBR.apply = 0;
    CALIBR.mode = 0;
    CALIBR.no_coefficients = 0;
    CALIBR.layer_count = 0;
    CALIBR.scales = CALIBR.offsets = nullptr;
    set_up_calibration_arrays();
    HDFFILE.current = -1;
    GEOMETRY.gridParams.code = -1;
    paramsTO.code = 30;
    set_export_panel_view(nullptr);
}

class QuickSendTest : public WorkspaceTest {
  public:
    void SetUp() override {
        WorkspaceTest::SetUp();
        reset_quick_send();
        set_export_panel_view(&form);
        workspace::hook_tap = &hooks;
        clear_HDFinfo();
        HDFFILE.line[0] = strdup("[2] temperature 300x100");
        HDFFILE.current = 0;
        std::snprintf(HDFFileName, sizeof HDFFileName, "/data/granule.hdf");
    }
    void TearDown() override {
        SDEND_ALL();
        clear_HDFinfo();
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
        int bytes, plane, fit, type, x, y, width, height, targetWidth, targetHeight;
        std::string values, name;
    };
    std::vector<Drop> drops() const {
        std::vector<Drop> out;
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
        std::vector<T> v(bytes.size() / sizeof(T));
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
        return v;
    }
    FakeSendForm form;
    gryvane_test::HookRecorder hooks;
};

}  // namespace workspace_test
