// Shared state of the AIRS tests: a cube in memory built like the synthetic granule, a
// fake zoom-window view, and fresh plot records.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "airs/airs.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "plot/plot.h"
#include "support/airs_fixtures.h"

namespace airs_test {

// The zoom window's controls as plain data.
class FakeZoomView : public AirsZoomView {
  public:
    // Looking up a name that was never set goes through operator[], so it adds an empty entry and
    // returns "" instead of failing. The returned pointer holds only until that entry is assigned
    // again.
    std::map<std::string, std::string> labels, texts;
    std::set<std::string> toggles, unmapped, mapped;
    // Stays at -2 until set_option is called.
    int option = -2;
    void set_label(const char *name, const char *text) override { labels[name] = text; }
    const char *label(const char *name) override { return labels[name].c_str(); }
    const char *text(const char *name) override { return texts[name].c_str(); }
    void set_text(const char *name, const char *text) override { texts[name] = text; }
    bool toggle(const char *name) override { return toggles.count(name) != 0; }
    // A name sits in at most one of the two sets, the one for its latest call; a name in neither
    // was never passed here.
    void set_mapped(const char *name, bool on) override {
        (on ? mapped : unmapped).insert(name);
        (on ? unmapped : mapped).erase(name);
    }
    void set_option(int kind) override { option = kind; }
};

// The synthetic granule's cube, put into AIRS as load_airs_data leaves it.
inline void load_fixture_cube(int rows = gryvane_test::AIRS_FIXTURE_ROWS,
                              int columns = gryvane_test::AIRS_FIXTURE_COLUMNS,
                              int channels = gryvane_test::AIRS_FIXTURE_CHANNELS) {
    // The cube must be malloc memory or null, since a second call within a test frees the former
    // one here.
    std::free(AIRS.cube);
    AIRS.rows = rows;
    AIRS.columns = columns;
    AIRS.channels = channels;
    AIRS.cube = static_cast<float *>(std::malloc(sizeof(float) * size_t(rows) * columns * channels));
    // Channels vary fastest, then columns, then rows. With 4 columns and 2378 channels, footprint
    // x = 1, y = 2 starts at (2 * 4 + 1) * 2378 = 21402. A channel without a wavenumber is
    // computed at 900 so that it still gets a radiance.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            for (int k = 0; k < channels; ++k)
                AIRS.cube[(size_t(y) * columns + x) * channels + k] = float(gryvane_test::reference_planck_radiance(
                    airs_wavenumber(k) > 0 ? airs_wavenumber(k) : 900.0,
                    gryvane_test::airs_fixture_temperature(x, y)));
    // Footprint (3, 5) is missing in every channel; the size check keeps small cubes from being
    // written out of bounds.
    if (rows > 5 && columns > 3)
        for (int k = 0; k < channels; ++k) AIRS.cube[(size_t(5) * columns + 3) * channels + k] = -9999.0f;
    // Index 99 is channel 99 of footprint (0, 0), the only value missing there.
    if (channels > 99) AIRS.cube[99] = -9999.0f;
}

class AirsState : public ::testing::Test {
  protected:
    FakeZoomView view;
    // Copied when the fixture is constructed, before SetUp clears CALIBR, so TearDown can put the
    // earlier state back.
    CalibrationState savedCalibration = CALIBR;
    void SetUp() override {
        gryvane::airs_reset();
        gryvane::set_airs_zoom_view(&view);
        for (int n = 0; n < PLOT_WINDOWS; ++n) {
            clear_all_all(n);
            CURVE_PARAM[n] = CurveParamRecord{};
        }
        // windownum and GRWIN have to name the same window; the tests start with window 1 current.
        windownum = 1;
        GRWIN = &GRAPH[1];
        xplotsets_records(24);
        vexa_init_plot_stack();
        vexa_initminmax();
        vexa_initminmax3(-1);
        CALIBR = CalibrationState{};
        AIRS.channel = 0;
        AIRS.cell_row = 0;
        AIRS.cell_column = 0;
        load_fixture_cube();
    }
    void TearDown() override {
        // The registered pointer refers to a member of this fixture, so it is withdrawn before the
        // object is destroyed.
        gryvane::set_airs_zoom_view(nullptr);
        gryvane::airs_reset();
        for (int n = 0; n < PLOT_WINDOWS; ++n) clear_all_all(n);
        CALIBR = savedCalibration;
    }
    // Shows brightness temperatures, as the scaling toggle of an AIRS radiance set does.
    static void temperatures() {
        CALIBR.apply = 1;
        CALIBR.no_coefficients = 1;
        AIRS.is_airs = 1;
        AIRS.radiance_calibration = 1;
    }
    static const CurveData &curve(int window, int slot) { return GRAPH[window].curves[slot]; }
};

}  // namespace airs_test
