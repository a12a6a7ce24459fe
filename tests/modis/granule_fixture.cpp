/*
 * Returns the program's global records to a start-up state around each test and lets a test
 * install some of that state by hand. SetUp closes HDF files and empties the content list before
 * resetting the records, while TearDown resets first and closes afterwards. open_granule then
 * fills the records in a fixed order: file name, content list, global attributes, file set-up. The
 * helpers for plans, masks and attribute text replace heap buffers held by those globals, so the
 * old buffer is freed first.
 */
#include "granule_fixture.h"

#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "imageview/pixel_filter.h"
#include "plot/plot.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"

namespace modis_test {

void reset_granule_records() {
    destroy_tmp_files(1, 0);
    clear_IMAREFI();
    // Freed by hand because the fresh ReprojectionState assigned further down overwrites these
    // pointers without releasing what they point to.
    std::free(TOWOMOD.plan_first);
    std::free(TOWOMOD.plan_count);
    std::free(TOWOMOD.plan_offset);
    gryvane::PROBE_BUDGET = -1;
    release_geolocation_stages();
    destroy_tmp_atmfiles(0, 0);
    std::free(ATMCOR.viewZenith);
    std::free(ATMCOR.solarZenith);
    std::free(ATMCOR.l1bFileName);
    ATMCOR = SatelliteFileState{};
    ATMCOR.productType = -1;
    clear_geometry_structure();
    init_geometry_structure();
    GEOMETRY = startup_geometry();
    enable_adjust(0);
    paramsTO = default_projection_params();
    USERGEOMETRY = UserGeometry{};
    TOWOMOD = ReprojectionState{};
    LASTHDFFileName.clear();
    std::free(ANCIL.global_text);
    std::free(ANCIL.sds_text);
    ANCIL.global_text = ANCIL.sds_text = nullptr;
    clear_ANCILPARA();
    UNSETATTRIB = 0;
    SATELLITE[0] = '\0';
    MISCFILES.geometryFile.clear();
    // A reference to the pointer, so the null reaches the array and the next reset frees nothing
    // twice.
    for (char *&d : ASSOCDIR) {
        std::free(d);
        d = nullptr;
    }
    const int32_t positions[4] = {1, 9, 11, 12};
    std::memcpy(THERMALBANDSPOS, positions, sizeof positions);
    NONO[0] = NONO[1] = 0;
    CERES.valid_min = CERES.valid_max = 8421;
    CERES.large_footprint = 0;
    HDFFileName[0] = '\0';
    MISC_OPTIONS.halfPixel = 0;
    MISC_OPTIONS.linearNoCos = 0;
    MISC_OPTIONS.atmAccuracy = 0;
    MISC_OPTIONS.modisGeometry = MISC_OPTIONS.modisGeometrySetting = 0;
    EXTRABANDS = ExtraBands{};
    INDLA = INDLO = -1;
    CLEAR_IMAINDEX();
    BIGPREV.zoom_x0 = BIGPREV.zoom_x1 = BIGPREV.zoom_y0 = BIGPREV.zoom_y1 = 0;
    USERGEOMETRY = UserGeometry{};
}

void clear_plan() {
    ReprojectionState &t = TOWOMOD;
    std::free(t.plan_first), std::free(t.plan_count), std::free(t.plan_offset);
    t.plan_first = nullptr, t.plan_count = nullptr, t.plan_offset = nullptr;
    t.plan_total = 0;
}

// Offsets follow the order of `runs`, not of rows: {2, 5, 3} then {4, 0, 6} get offsets 0 and 3,
// total 9. Unlisted rows keep first 65535 and count 0. Each row number must be below `rows`, as it
// indexes the arrays unchecked.
void set_plan(int rows, const std::vector<std::array<int, 3>> &runs) {
    clear_plan();
    ReprojectionState &t = TOWOMOD;
    t.dataHeight = rows;
    t.plan_first = (uint16_t *)std::malloc(sizeof(uint16_t) * rows);
    t.plan_count = (int16_t *)std::calloc(rows, sizeof(int16_t));
    t.plan_offset = (int32_t *)std::calloc(rows, sizeof(int32_t));
    for (int r = 0; r < rows; r++) t.plan_first[r] = 65535;
    int32_t offset = 0;
    for (const auto &run : runs) {
        t.plan_first[run[0]] = (uint16_t)run[1];
        t.plan_count[run[0]] = (int16_t)run[2];
        t.plan_offset[run[0]] = offset;
        offset += run[2];
    }
    t.plan_total = offset;
}

void set_drop_mask(int width, int height, const std::vector<std::pair<int, int>> &pixels) {
    PixelFilter &f = PIXELFILTER;
    std::free(f.filter_mask);
    f.filter_width = width, f.filter_height = height;
    // Zeroed, so a pixel is kept until its bit is set. Bits run row by row: {1, 3} at width 10 is
    // bit 13.
    f.filter_mask = (unsigned char *)std::calloc((size_t)(height + 1) * (width + 8) / 8 + 1, 1);
    for (const auto &p : pixels) bitset((long)p.first * width + p.second, f.filter_mask);
}

void GranuleTest::SetUp() {
    SDEND_ALL();
    clear_HDFinfo();
    init_HDFFILE();
    NODISPLAY = 1;
    reset_granule_records();
}

void GranuleTest::TearDown() {
    reset_granule_records();
    SDEND_ALL();
    clear_HDFinfo();
    NODISPLAY = 0;
}

std::string GranuleTest::path(const std::string &name) {
    return gryvane_test::work_dir() + "/" + name;
}

void GranuleTest::open_granule(const std::string &file) {
    std::snprintf(HDFFileName, sizeof HDFFileName, "%s", file.c_str());
    HDFinfo(file.c_str());
    READ_GLOBALS(file.c_str());
    MODIS_file_set(file.c_str());
}

void GranuleTest::use_test_tmp_dir() {
    std::free(MISCFILES.tmpDir);
    MISCFILES.tmpDir = strdup(gryvane_test::tmp_dir().c_str());
}

void GranuleTest::set_global_text(const std::string &text) {
    std::free(ANCIL.global_text);
    ANCIL.global_text = strdup(text.c_str());
    // Old parameters are cleared before the new text is parsed, so none carry over from an earlier
    // one.
    clear_ANCILPARA();
    check_ANCILPARA(0, ANCIL.global_text);
}

}  // namespace modis_test
