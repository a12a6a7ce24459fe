// The export window's colour images of the selected data set ("Jpeg:" and "HDF: Create the
// selected SDS image") on a map: the picture fills the box its header declares, read back
// by other readers (ImageMagick for the JPEG, the HDF library's 24-bit raster reader).
#include <hdf/hdf.h>
#include <hdf/mfhdf.h>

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

// Share of the width of the middle row from its first to its last coloured pixel.
double filled_share(const std::vector<unsigned char> &rgb, int width, int height) {
    if (width < 1 || height < 1 || rgb.size() < size_t(width) * height * 3) return -1;
    int first = -1, last = -1;
    const size_t row = size_t(height / 2) * width * 3;
    for (int x = 0; x < width; x++) {
        const unsigned char *p = &rgb[row + size_t(x) * 3];
        if (p[0] + p[1] + p[2] <= 30) continue;
        if (first < 0) first = x;
        last = x;
    }
    return first < 0 ? 0 : double(last - first + 1) / width;
}

int met_number(const std::string &met, const char *key) {
    int v = -1;
    const size_t at = met.find(key);
    if (at != std::string::npos) std::sscanf(met.c_str() + at + std::strlen(key), "%d", &v);
    return v;
}

// A level-1B granule at 72-75 N shown on LINEAR: each mode's Apply works the size out for
// the box it declares, and the swath fills its width (it filled 0.3 of it, about the
// cosine of the latitude, while the data-set GeoTIFF filled it whole).
TEST_F(SdsImageApply, PictureFillsTheDeclaredBoxOnAMap) {
    gryvane_test::Level1BSetOptions o;
    o.lat0 = 72, o.dlat = 3, o.lon0 = 10, o.dlon = 20;
    o.withHalfKm = false;
    // Counts that differ from pixel to pixel (the picture is coloured by their range), the
    // least away from the middle row read back.
    o.dn = [](const std::string &, int, int r, int c) -> uint16_t { return uint16_t(2000 + 97 * std::abs(15 - r) + 13 * c); };
    const gryvane_test::Level1BSet set = gryvane_test::write_level1b_set(gryvane_test::work_dir(), o);
    std::remove(set.quarterKm.c_str());
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", set.oneKm.c_str());
    ASSERT_EQ(HDFinfo(set.oneKm.c_str()), 1);
    READ_GLOBALS(set.oneKm.c_str());
    MODIS_file_set(set.oneKm.c_str());
    select("EV_250_Aggr1km_RefSB");
    ASSERT_GE(HDFFILE.current, 0);
    paramsTO = paramsTOBE = default_projection_params();
    paramsTO.code = paramsTOBE.code = 28;
    // The colour table of the program's start-up.
    create_cmaps();
    set_color_lut(1);

    // "Jpeg:"
    HDF_readfileSDSjpeg();
    panel.set_text("text32", gryvane_test::work_dir());
    stdout_of(HDF_readfiledumpvalues);
    const std::string jpeg = gryvane_test::work_dir() + "/DefaultName.jpg";
    const std::string met = gryvane_test::read_file(jpeg + ".met");
    const int width = met_number(met, "Sizes width: "), height = met_number(met, "height: ");
    ASSERT_GT(width, 100) << met;
    ASSERT_GT(height, 10) << met;
    EXPECT_NE(met.find("Latitudes: 71.2"), std::string::npos) << met;
    const std::string decoded = decoded_rgb(jpeg);
    ASSERT_EQ(decoded.size(), size_t(width) * height * 3);
    EXPECT_GT(filled_share(std::vector<unsigned char>(decoded.begin(), decoded.end()), width, height), 0.95);

    // "HDF: Create the selected SDS image", at the same size.
    HDF_readfileSDSHDFjpeg();
    panel.set_text("text32", gryvane_test::work_dir());
    stdout_of(HDF_readfiledumpvalues);
    const std::string hdf = gryvane_test::work_dir() + "/DefaultName.hdf";
    int32 w = 0, h = 0;
    intn interlace = 0;
    ASSERT_EQ(DF24getdims(hdf.c_str(), &w, &h, &interlace), 0);
    EXPECT_EQ(std::make_pair(int(w), int(h)), std::make_pair(width, height));
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    ASSERT_EQ(DF24getimage(hdf.c_str(), rgb.data(), w, h), 0);
    EXPECT_GT(filled_share(rgb, w, h), 0.95);
}

}  // namespace
