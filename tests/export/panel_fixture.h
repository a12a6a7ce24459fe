// Shared set-up of the export panel tests: the fake form, a small granule with a few data
// sets selected through the content list, and a private settings directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "batch/batch.h"
#include "content/content.h"
#include "export/calib_fixture.h"
#include "export/export.h"
#include "export/fake_panel.h"
#include "hdf/hdf.h"
#include "imageview/conversion.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "support/hdf_fixtures.h"
#include "support/test_env.h"
#include "userrgb/userrgb.h"

namespace export_test {

class PanelTest : public ::testing::Test {
protected:
    FakePanel panel;
    std::string granule;

    void SetUp() override {
        NODISPLAY = 1;
        std::snprintf(dirHome, sizeof dirHome, "%s/", gryvane_test::home_dir().c_str());
        gryvane_test::make_dirs(gryvane_test::home_dir() + "/.Gryvane");
        std::snprintf(dirUser, sizeof dirUser, "%s/", gryvane_test::work_dir().c_str());
        STR_HDF_export_Code();
        OUTFILE = ExportRequest{};
        OUTFILE.name = "HDFDump";
        EXPORTCALIBR = ExportCalibration{};
        RUNLECTURE = 0;
        FORCETONOPROJ = 0;
        OUTPUTDIRECT.clear();
        savedProduct = ATMCOR.productType;
        ATMCOR.productType = -1;
        MAINUSERWINDOW[0] = 0;
        GEOMETRY.lonShifted = GEOMETRY.autoCrop = 0;
        paramsTO = paramsTOBE = default_projection_params();
        CalibrationBuilder none;
        none.none = true;
        none.install();

        granule = gryvane_test::work_dir() + "/granule.hdf";
        using gryvane_test::data_set;
        gryvane_test::write_sds_file(granule, {data_set("EV_1KM_RefSB", 22, {4, 6}),
                                               data_set("Longitude", 5, {4, 6}),
                                               data_set("Latitude", 5, {4, 6})});
        ASSERT_EQ(HDFinfo(granule.c_str()), 1);
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", granule.c_str());
        select("EV_1KM_RefSB");
    }
    void TearDown() override {
        gryvane::clear_calibration_record();
        ATMCOR.productType = savedProduct;
        HDFFILE.current = -1;
        SDEND_ALL();
        NODISPLAY = 0;
    }

    // Makes the named data set the content list's current entry.
    void select(const std::string &name) {
        HDFFILE.current = -1;
        for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++) {
            if (HDFFILE.kind[i] != KIND_SDS) continue;
            const std::string line = HDFFILE.line[i];
            const size_t close = line.find(") ");
            if (close != std::string::npos && line.substr(close + 2) == name)
                HDFFILE.current = i;
        }
        ASSERT_GE(HDFFILE.current, 0) << name;
        // Every data set of the granule is 4 lines of 6 columns.
        INDEX = SliceSelection{};
        INDEX.rank = 2, INDEX.widthDim = 1, INDEX.heightDim = 0;
        INDEX.dimSize[0] = 4, INDEX.dimSize[1] = 6;
    }

    int32_t savedProduct = -1;
};

// Runs `body` with standard output captured and returns what it printed.
template <typename F>
std::string stdout_of(F body) {
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    body();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace export_test
