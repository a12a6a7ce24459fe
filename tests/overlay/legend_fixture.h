// Shared state of the legend, annotation and grid-label tests: a maps directory with the
// test font, the legend records, annotation and label tables reset, a fake legend dialog.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "imageview/typed_buffers.h"
#include "modis/modis.h"
#include "overlay/legend.h"
#include "overlay/overlay.h"
#include "proj/proj.h"
#include "support/test_env.h"

namespace legend_test {

// The legend dialog and the MODIS window's box request, recorded.
class FakeLegendView : public LegendDialogView {
public:
    // Reading through operator[] adds a missing key, so a field that no test has set reads as an
    // empty string, and a toggle as false.
    std::map<LegendField, std::string> fields;
    std::map<LegendToggle, bool> toggles;
    // Stays -1 until set_color_entry is called, so a test can tell "never set" from entry 0.
    int colorEntry = -1;
    struct Box {
        bool ok;
        int x1, y1, x2, y2;
    };
    // Answers for select_box, queued by the test and used up front first, one per request.
    std::deque<Box> boxes;
    int boxRequests = 0;
    std::string field_text(LegendField f) override { return fields[f]; }
    void set_field_text(LegendField f, const std::string &text) override { fields[f] = text; }
    bool toggle_state(LegendToggle t) override { return toggles[t]; }
    void set_toggle(LegendToggle t, bool on) override { toggles[t] = on; }
    void set_color_entry(int entry) override { colorEntry = entry; }
    // Every request is counted, even one that finds the queue empty and fails. On failure the four
    // outputs are not written, so the caller keeps whatever they held.
    bool select_box(int *x1, int *y1, int *x2, int *y2) override {
        boxRequests++;
        if (boxes.empty()) return false;
        const Box b = boxes.front();
        boxes.pop_front();
        if (b.ok) *x1 = b.x1, *y1 = b.y1, *x2 = b.x2, *y2 = b.y2;
        return b.ok;
    }
};

class LegendTest : public ::testing::Test {
protected:
    std::string maps;
    FakeLegendView view;

    // reset() has to come before the last three steps: it frees MAPDIRECT, unregisters the view
    // and clears the dialog's slot, which would undo them.
    void SetUp() override {
        gryvane::set_home_directory();
        maps = gryvane_test::work_dir() + "/maps";
        gryvane_test::make_dirs(maps + "/Fonts");
        // The directory must exist by now, as copy_file creates none. Overwriting lets a second
        // test reuse the same directory; a missing source font throws and fails the test.
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
                                   maps + "/Fonts/Courb.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        reset();
        // Must be a malloc copy, because reset() releases it with std::free.
        MAPDIRECT = strdup(maps.c_str());
        gryvane::set_legend_dialog_view(&view);
        // get_color_scale_options reads the view only while this slot is shown; otherwise the
        // record keeps its settings.
        Drawing_window[SLOT_COLORSCALE].shown = 1;
    }
    // Unregisters the view while it still exists, since it is a member of the fixture.
    void TearDown() override { reset(); }

    // Runs before and after each test because this state is global. MAPDIRECT must be null or
    // malloc memory on entry.
    static void reset() {
        std::free(MAPDIRECT);
        MAPDIRECT = nullptr;
        FONTNAME[0] = '\0';
        init_colorscale_structure();
        gryvane::legend::clear_text_addings();
        gryvane::legend::clear_grid_label_addings();
        gryvane::set_legend_dialog_view(nullptr);
        Drawing_window[SLOT_COLORSCALE] = WindowSlot{};
        Drawing_window[SLOT_MODIS] = WindowSlot{};
        WINDOWKEEPTRACK.display_low = WINDOWKEEPTRACK.display_high = 0;
        PIXELFILTER.enhance_min = PIXELFILTER.enhance_max = 0;
        HDFFILE.current = -1;
        BIGPREV = ModisWindowView{};
        MAINWINDOWTYPE = -1;
        TOWOMOD = ReprojectionState{};
        GEOMETRY = startup_geometry();
        USERGEOMETRY.latMin = USERGEOMETRY.latMax = USERGEOMETRY.lonMin = USERGEOMETRY.lonMax = 0;
        paramsTO.code = 28;
        for (int i = 0; i < 256; i++)
            COLORMAP.lutRed[i] = COLORMAP.lutGreen[i] = COLORMAP.lutBlue[i] = uint16_t(i);
    }

    // The calibrated range that get_minmax gives.
    static void set_range(float lo, float hi) {
        WINDOWKEEPTRACK.display_low = lo;
        WINDOWKEEPTRACK.display_high = hi;
        // Exact comparison works because a float widens to double without loss. A failed ASSERT
        // leaves only this helper, and the calling test runs on.
        double a, b;
        get_minmax(&a, &b);
        ASSERT_EQ(a, lo);
        ASSERT_EQ(b, hi);
    }
};

// An 8-bit RGB image pre-filled with 7, so that every written byte shows.
struct Rgb {
    int width, height;
    std::vector<unsigned char> data;
    Rgb(int w, int h) : width(w), height(h), data(size_t(w) * h * 3, 7) {}
    unsigned char *buf() { return data.data(); }
    // Interleaved and unchecked: at width 10, pixel (2, 1) has its bytes at 36, 37 and 38.
    int r(int x, int y) const { return data[3 * (size_t(y) * width + x)]; }
    int g(int x, int y) const { return data[3 * (size_t(y) * width + x) + 1]; }
    int b(int x, int y) const { return data[3 * (size_t(y) * width + x) + 2]; }
    bool is(int x, int y, int red, int green, int blue) const {
        return r(x, y) == red && g(x, y) == green && b(x, y) == blue;
    }
    // A pixel drawn in exactly (7, 7, 7) also counts as untouched.
    bool untouched(int x, int y) const { return is(x, y, 7, 7, 7); }
    // Bounding box of the pixels of one colour: x0, y0, x1, y1 (x0 = -1 when none).
    std::vector<int> extent(int red, int green, int blue) const {
        int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (is(x, y, red, green, blue)) {
                    if (x0 < 0 || x < x0) x0 = x;
                    // Rows are scanned downwards, so the first match fixes y0 and the latest gives
                    // y1, while x needs a real minimum and maximum. Matches at (5, 2) and (3, 4)
                    // give {3, 2, 5, 4}.
                    if (y0 < 0) y0 = y;
                    x1 = std::max(x1, x);
                    y1 = y;
                }
        return {x0, y0, x1, y1};
    }
};

}  // namespace legend_test
