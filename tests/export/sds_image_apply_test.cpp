// The export window's colour images of the selected data set ("Jpeg:" and "HDF: Create the
// selected SDS image") on a map: the picture fills the box its header declares, read back
// by other readers (ImageMagick for the JPEG, the HDF library's 24-bit raster reader) and
// compared with the pictures of the command-file form of the same exports.
#include <hdf/hdf.h>
#include <hdf/mfhdf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "export/export_fixture.h"
#include "export/picture_compare.h"
#include "export/panel_fixture.h"
#include "support/modis_fixtures.h"

#include "app/display.h"
#include "imageview/colour_tables.h"

using namespace export_test;

namespace {

class SdsImageApply : public PanelTest {};

// A level-1B granule at 72-75 N, its first reflective band shown on an output projection:
// the export window's "Jpeg:" and "HDF: Create the selected SDS image" write the pictures
// that the command-file form of the same exports writes (same size, same declared box, same
// pixels), and the swath fills the width of the declared box. On LINEAR both modes filled
// 0.28 of the width (about the cosine of the latitude), sized for one box and drawn at the
// scale of another, while the command file filled it whole.
TEST_F(SdsImageApply, PictureFillsTheDeclaredBoxOnAMap) {
    const gryvane_test::Level1BSet set = write_high_latitude_granule();
    const char *const sds = "EV_250_Aggr1km_RefSB";
    struct Case {
        const char *name;
        int code;
        double centreLat, centreLon;
        const char *projection;  // the command file's
    };
    const Case cases[] = {
        {"LINEAR", 28, 8421, 8421, "ProjectionTo=LINEAR"},
        {"LAMBERT centred on the granule", 11, 73.5, 20, "ProjectionTo=LAMBERT CenterLatitudeTo=73.5 CenterLongitudeTo=20"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string panelDir = gryvane_test::work_dir() + "/panel_" + std::to_string(c.code);
        const std::string batchDir = gryvane_test::work_dir() + "/batch_" + std::to_string(c.code) + "/";
        gryvane_test::make_dirs(panelDir);
        gryvane_test::make_dirs(batchDir);

        // The export window, after the file is opened and the projection set.
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", set.oneKm.c_str());
        ASSERT_EQ(HDFinfo(set.oneKm.c_str()), 1);
        READ_GLOBALS(set.oneKm.c_str());
        MODIS_file_set(set.oneKm.c_str());
        select(sds);
        ASSERT_GE(HDFFILE.current, 0);
        // The data set's own slice, its first band (the fixture's selection is of its own
        // small granule).
        INIT_ALL_INDEX(HDFFILE.current, "0");
        paramsTO = paramsTOBE = default_projection_params();
        paramsTO.code = paramsTOBE.code = c.code;
        paramsTO.centreLat = paramsTOBE.centreLat = c.centreLat;
        paramsTO.centreLon = paramsTOBE.centreLon = c.centreLon;
        // The colour table of the program's start-up.
        create_cmaps();
        set_color_lut(1);
        HDF_readfileSDSjpeg();
        panel.set_text("text32", panelDir);
        stdout_of(HDF_readfiledumpvalues);
        HDF_readfileSDSHDFjpeg();
        panel.set_text("text32", panelDir);
        stdout_of(HDF_readfiledumpvalues);

        // The same exports from a command file.
        const gryvane_test::ChildResult r = command_file_pictures(set.oneKm, sds, c.projection, batchDir);
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;

        int width = 0, height = 0;
        EXPECT_EQ(jpeg_differences(panelDir + "/DefaultName.jpg", batchDir + "DefaultName.jpg", &width, &height), "");
        if (c.code == 28) {
            const std::string met = gryvane_test::read_file(panelDir + "/DefaultName.jpg.met");
            EXPECT_NE(met.find("Latitudes: 71.9"), std::string::npos) << met;
        }

        int w = 0, h = 0, bw = 0, bh = 0;
        const std::vector<unsigned char> rgb = hdf_raster(panelDir + "/DefaultName.hdf", &w, &h);
        const std::vector<unsigned char> batchRgb = hdf_raster(batchDir + "DefaultName.hdf", &bw, &bh);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(width, height));
        EXPECT_EQ(std::make_pair(bw, bh), std::make_pair(width, height));
        EXPECT_GT(filled_share(rgb, w, h), 0.95);
        EXPECT_EQ(pixel_differences(rgb, batchRgb, w), "");
        SDEND_ALL();
    }
}

}  // namespace
