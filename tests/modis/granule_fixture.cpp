#include "granule_fixture.h"

#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"

namespace modis_test {

void reset_granule_records() {
    destroy_tmp_files(1, 0);
    clear_IMAREFI();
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
    clear_ANCILPARA();
    check_ANCILPARA(0, ANCIL.global_text);
}

}  // namespace modis_test
