// Shared state of the overlay tests: a maps directory and HOME per test, ADDINGS, the
// geolocation cache and the output grid reset, and images pre-filled with 7 (a byte no
// colour uses) so that every byte written shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "overlay/overlay.h"
#include "proj/proj.h"
#include "support/krv_writer.h"
#include "support/test_env.h"

namespace overlay_test {

using Pixel = std::pair<int, int>;  // x, y

class OverlayTest : public ::testing::Test {
protected:
    std::string maps;

    void SetUp() override {
        gryvane::set_home_directory();
        gryvane_test::make_dirs(gryvane_test::home_dir() + "/.Gryvane");
        maps = gryvane_test::work_dir() + "/maps";
        gryvane_test::make_dirs(maps);
        reset_globals();
        MAPDIRECT = strdup(maps.c_str());
        // The linear grid: lon 0..10, lat 0..10 on 100 x 100 pixels, 0.1 degree a pixel.
        paramsTO.code = 28;
        set_output_box(0, 10, 0, 10, 100, 100);
    }
    void TearDown() override { reset_globals(); }

    static void reset_globals() {
        std::free(MAPDIRECT);
        MAPDIRECT = nullptr;
        ADDINGS = default_map_addings();
        clear_ATMCOR2();
        ATMCOR.workLat = ATMCOR.workLon = ATMCOR.srcLat = ATMCOR.srcLon = nullptr;
        ATMCOR.workGeoWidth = ATMCOR.workGeoHeight = ATMCOR.srcGeoWidth = ATMCOR.srcGeoHeight = 0;
        TOWOMOD = ReprojectionState{};
        GEOMETRY = startup_geometry();
        USERGEOMETRY.latMin = USERGEOMETRY.latMax = USERGEOMETRY.lonMin = USERGEOMETRY.lonMax = 0;
        MISC_OPTIONS.noProjectionMaps = 0;
        paramsTO.code = 28;
        HDFFileName[0] = '\0';
        gryvane::set_overlay_panel_view(nullptr);
        unsetenv("GRYVANEMAPS");
    }

    static void set_output_box(double lon0, double lon1, double lat0, double lat1, int width,
                               int height) {
        TOWOMOD.requestedBox[0] = lon0, TOWOMOD.requestedBox[1] = lon1;
        TOWOMOD.requestedBox[2] = lat0, TOWOMOD.requestedBox[3] = lat1;
        TOWOMOD.imageWidth = width, TOWOMOD.imageHeight = height;
        TOWOMOD.xScale = (lon1 - lon0) / width;
        TOWOMOD.yScale = (lat1 - lat0) / height;
    }

    std::string map_path(const char *name) const { return maps + "/" + name; }

    // Writes a map file of millidegree points in the given byte order.
    void write_map(const char *name, const std::vector<std::vector<int32_t>> &records,
                   bool little = true) const {
        gryvane_test::write_krv(map_path(name), little, 2, {1000, 1000}, records);
    }

    static std::vector<unsigned char> image(int width, int height, int bytesPerPixel = 1) {
        return std::vector<unsigned char>(size_t(width) * height * bytesPerPixel, 7);
    }

    // Pixels whose byte is not 7, with their values.
    static std::map<Pixel, int> written(const std::vector<unsigned char> &plane, int width) {
        std::map<Pixel, int> out;
        for (size_t i = 0; i < plane.size(); i++)
            if (plane[i] != 7) out[{int(i % width), int(i / width)}] = plane[i];
        return out;
    }

    static Pixel screen(double lon, double lat) {
        Pixel p;
        modimage_to_screen(lon, lat, &p.first, &p.second);
        return p;
    }
};

// Records what the setting operations do to the panel.
class FakePanel : public OverlayPanelView {
public:
    std::map<OverlayToggle, bool> toggles;
    std::map<OverlayField, std::string> fields;
    std::vector<std::pair<OverlayToggle, bool>> busy;
    bool toggle_state(OverlayToggle t) override { return toggles[t]; }
    void set_toggle(OverlayToggle t, bool on) override { toggles[t] = on; }
    std::string field_text(OverlayField f) override { return fields[f]; }
    void set_field_text(OverlayField f, const std::string &text) override { fields[f] = text; }
    void mark_busy(OverlayToggle t, bool on) override { busy.push_back({t, on}); }
};

}  // namespace overlay_test
