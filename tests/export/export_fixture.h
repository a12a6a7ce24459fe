// Shared state of the image writer tests: a fresh output directory, a colour table whose
// entry i is (i, 255 - i, i / 2) except a few named colours, and presets of the output grid.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "export/export.h"
#include "imageview/pixel_filter.h"
#include "modis/modis.h"
#include "overlay/legend.h"
#include "proj/proj.h"
#include "support/child.h"
#include "support/test_env.h"

namespace export_test {

inline std::string run_tool(const std::vector<std::string> &argv) {
    gryvane_test::ChildOptions o;
    o.args.assign(argv.begin() + 1, argv.end());
    return gryvane_test::run_child(argv[0], o).out;
}

class ExportTest : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        dir = gryvane_test::work_dir() + "/out";
        gryvane_test::make_dirs(dir);
        NODISPLAY = 1;
        for (int i = 0; i < 256; i++) {
            COLORMAP.lutRed[i] = uint16_t(i);
            COLORMAP.lutGreen[i] = uint16_t(255 - i);
            COLORMAP.lutBlue[i] = uint16_t(i / 2);
        }
        COLORMAP.lutRed[10] = 255, COLORMAP.lutGreen[10] = 0, COLORMAP.lutBlue[10] = 0;
        TOWOMOD = ReprojectionState{};
        TOWOMOD.background = 0;
        TOWOMOD.backgroundSettings[0] = 180;  // fill grey
        TOWOMOD.backgroundSettings[1] = 128;  // mask grey
        PIXELFILTER.background_value = -1;
        PIXELFILTER.lut_on = 0;
        COLORSCALE[0].on = 0;
        ADDFRAMETOFILE = ImageFrameAdding{};
        FORCETONOPROJ = 0;
        MISC_OPTIONS.quality = 0;
        paramsTO = default_projection_params();
        GEOMETRY.centreLat = GEOMETRY.centreLon = 0;
        for (std::string &s : UNIQUE_NAME) s.clear();
    }
    void TearDown() override { NODISPLAY = 0; }

    // LINEAR grid: 0..10 E, 40..50 N.
    void linear_box(double lonMin, double lonMax, double latMin, double latMax) {
        paramsTO.code = 28;
        TOWOMOD.workBox[0] = lonMin, TOWOMOD.workBox[1] = lonMax;
        TOWOMOD.workBox[2] = latMin, TOWOMOD.workBox[3] = latMax;
    }
    // A map projection's extent in metres and its scale in pixels per metre.
    void map_extent(int code, double west, double east, double south, double north,
                    double pixelsPerMetre) {
        paramsTO.code = code;
        double *e = TOWOMOD.extents;
        e[0] = e[4] = south, e[1] = e[5] = north, e[2] = e[6] = west, e[3] = e[7] = east;
        TOWOMOD.xScale = TOWOMOD.yScale = pixelsPerMetre;
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }
};

// Decoded RGB bytes of an image file (ImageMagick).
inline std::string decoded_rgb(const std::string &file) {
    return run_tool({"/usr/bin/convert", file, "-depth", "8", "rgb:-"});
}

}  // namespace export_test
