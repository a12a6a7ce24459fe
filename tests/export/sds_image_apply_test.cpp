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
#include "export/panel_fixture.h"
#include "support/modis_fixtures.h"

#include "app/display.h"
#include "imageview/colour_tables.h"

using namespace export_test;

namespace {

class SdsImageApply : public PanelTest {};

// Share of the width from the first to the last coloured pixel, in the row where it is
// widest.
double filled_share(const std::vector<unsigned char> &rgb, int width, int height) {
    if (width < 1 || height < 1 || rgb.size() < size_t(width) * height * 3) return -1;
    double widest = 0;
    for (int y = 0; y < height; y++) {
        int first = -1, last = -1;
        const size_t row = size_t(y) * width * 3;
        for (int x = 0; x < width; x++) {
            const unsigned char *p = &rgb[row + size_t(x) * 3];
            if (p[0] + p[1] + p[2] <= 30) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first >= 0) widest = std::max(widest, double(last - first + 1) / width);
    }
    return widest;
}

int met_number(const std::string &met, const char *key) {
    int v = -1;
    const size_t at = met.find(key);
    if (at != std::string::npos) std::sscanf(met.c_str() + at + std::strlen(key), "%d", &v);
    return v;
}

// Decoded pixels of two pictures of one size: how many differ, and the first that does.
std::string pixel_differences(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b, int width) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    long differ = 0, first = -1;
    for (size_t k = 0; k < a.size(); k += 3)
        if (a[k] != b[k] || a[k + 1] != b[k + 1] || a[k + 2] != b[k + 2]) {
            if (first < 0) first = long(k / 3);
            differ++;
        }
    if (!differ) return "";
    return std::to_string(differ) + " pixels differ, the first at column " + std::to_string(first % width) +
           " row " + std::to_string(first / width);
}

// The .met text without its first line, which names the file.
std::string met_geometry(const std::string &met) {
    const size_t rule = met.find('\n'), named = met.find('\n', rule + 1);
    return named == std::string::npos ? met : met.substr(0, rule + 1) + met.substr(named + 1);
}

// The 24-bit raster of an HDF file, empty when it cannot be read.
std::vector<unsigned char> hdf_raster(const std::string &file, int *width, int *height) {
    int32 w = 0, h = 0;
    intn interlace = 0;
    *width = *height = 0;
    if (DF24restart() != 0 || DF24getdims(file.c_str(), &w, &h, &interlace) != 0 || w < 1 || h < 1) return {};
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    if (DF24getimage(file.c_str(), rgb.data(), w, h) != 0) return {};
    *width = int(w), *height = int(h);
    return rgb;
}

// A level-1B granule at 72-75 N, its first reflective band shown on an output projection:
// the export window's "Jpeg:" and "HDF: Create the selected SDS image" write the pictures
// that the command-file form of the same exports writes (same size, same declared box, same
// pixels), and the swath fills the width of the declared box. On LINEAR both modes filled
// 0.28 of the width (about the cosine of the latitude), sized for one box and drawn at the
// scale of another, while the command file filled it whole.
TEST_F(SdsImageApply, PictureFillsTheDeclaredBoxOnAMap) {
    gryvane_test::Level1BSetOptions o;
    o.lat0 = 72, o.dlat = 3, o.lon0 = 10, o.dlon = 20;
    o.withHalfKm = false;
    // Counts that differ from pixel to pixel (the picture is coloured by their range), the
    // least away from the middle row read back.
    o.dn = [](const std::string &, int, int r, int c) -> uint16_t { return uint16_t(2000 + 97 * std::abs(15 - r) + 13 * c); };
    const gryvane_test::Level1BSet set = gryvane_test::write_level1b_set(gryvane_test::work_dir(), o);
    std::remove(set.quarterKm.c_str());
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

        // The same exports from a command file, at the export window's JPEG quality.
        const std::string head = "SET_OUTPUT_DIRECTORY " + batchDir + "\nSET_INPUT_HDF_FILE " + set.oneKm +
                                 "\nSET_PROJECTION_TO_GEOMETRY " + c.projection + "\nSELECT_SDS SDSName=\"" +
                                 sds + "\"\n";
        const std::string options = std::string(" SDSName=\"") + sds + "\" Index=0";
        gryvane_test::write_file(batchDir + "run.cmd", head + "CREATE_MODIS_SDS_JPEG_IMAGE FileName=DefaultName.jpg" +
                                                           options + " Quality=75\nCREATE_MODIS_SDS_HDF_IMAGE FileName=DefaultName.hdf" +
                                                           options + "\n");
        gryvane_test::ChildOptions run;
        run.args = {batchDir + "run.cmd"};
        run.unsetEnv = {"DISPLAY"};
        const gryvane_test::ChildResult r = gryvane_test::run_gryvane(run);
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;

        const std::string met = gryvane_test::read_file(panelDir + "/DefaultName.jpg.met");
        const std::string batchMet = gryvane_test::read_file(batchDir + "DefaultName.jpg.met");
        EXPECT_EQ(met_geometry(met), met_geometry(batchMet));
        const int width = met_number(met, "Sizes width: "), height = met_number(met, "height: ");
        ASSERT_GT(width, 100) << met;
        ASSERT_GT(height, 10) << met;
        if (c.code == 28) {
            EXPECT_NE(met.find("Latitudes: 71.9"), std::string::npos) << met;
        }
        const std::string decoded = decoded_rgb(panelDir + "/DefaultName.jpg");
        const std::string batchDecoded = decoded_rgb(batchDir + "DefaultName.jpg");
        const std::vector<unsigned char> jpeg(decoded.begin(), decoded.end());
        ASSERT_EQ(jpeg.size(), size_t(width) * height * 3);
        EXPECT_GT(filled_share(jpeg, width, height), 0.95);
        EXPECT_EQ(pixel_differences(jpeg, std::vector<unsigned char>(batchDecoded.begin(), batchDecoded.end()), width), "");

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
