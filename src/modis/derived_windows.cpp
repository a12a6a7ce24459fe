// The derived-product contents of the MODIS image window (thermal anomalies, thermal
// bands, ice and water, vegetation): creators, window builders and product selectors.
#include <X11/Intrinsic.h>

#include <cstdlib>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "app/journal.h"
#include "hdf/hdf.h"
#include "modis/composites.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "proj/proj.h"

namespace {

bool thermal_types(int type) { return type == 0 || type == 4 || type == 6 || type == 7; }
bool reflective_types(int type) { return type == 0 || type == 1; }

using Selector = int (*)(const char *, int, unsigned char **, unsigned char **,
                         unsigned char **);

// One member of the family: content type, the product types its window accepts, its
// selector and whether city marks are drawn.
struct DerivedWindow {
    int contentType;
    bool (*accepts)(int);
    Selector select;
    bool cities;
};

const DerivedWindow kThermalAnomalies{2, thermal_types, build_modis_rgb_thermal_select, true};
const DerivedWindow kThermalBands{3, thermal_types, build_modis_rgb_THERMAL_select, false};
const DerivedWindow kIceWater{4, reflective_types, build_modis_rgb_ICEWATER_select, false};
const DerivedWindow kVegetation{5, reflective_types, build_modis_rgb_NDVI_select, false};

void open_derived(const DerivedWindow &w) {
    if (!display) return;
    gryvane::open_modis_window(w.contentType);
    set_text62(w.cities ? MISC_OPTIONS.show_cities : 0);
}

void build_derived(const DerivedWindow &w) {
    if (!w.accepts(ATMCOR.productType)) return;
    gryvane::modis_busy_menu(1);
    GET_TIME(0);
    ReprojectionState &t = TOWOMOD;
    // The output box is the user's; an empty one takes the data box and keeps it.
    gryvane::request_user_box();
    compute_propor_at_pole(0);
    t.requestedWidth = BIGPREV.width, t.requestedHeight = BIGPREV.height;
    t.background = 0;
    SET_IMAINDEX();
    unsigned char *red = nullptr, *green = nullptr, *blue = nullptr;
    if (w.select(HDFFileName, 1, &red, &green, &blue) && red && green && blue)
        gryvane::show_modis_planes(red, green, blue, t.requestedWidth, t.requestedHeight,
                                   w.cities);
    std::free(red);
    std::free(green);
    std::free(blue);
    gryvane::modis_busy_menu(0);
}

// The product builder of the content for the open product type, reprojected or on the
// swath grid by the projection in use; 0 when there is none.
int select_product(int contentType, const char *fileName, unsigned char **red,
                   unsigned char **green, unsigned char **blue) {
    if (!build_1km_latlon_resolution(fileName, 1, -1)) return 0;
    const int type = ATMCOR.productType;
    const bool raw = paramsTO.code == 30;
    const ProductBuilder b = gryvane::derived_product_builder(contentType, type, raw);
    if (!b) return 0;
    int W = TOWOMOD.requestedWidth, H = TOWOMOD.requestedHeight;
    // The reprojected surface-reflectance builder keeps the size already in TOWOMOD.
    if (!raw && type != 0 && type != 1) W = H = 0;
    return b(fileName, red, green, blue, nullptr, nullptr, W, H);
}

}  // namespace

void HDF_MODIS_thermal_create() {
    gryvane::note_call("HDF_MODIS_thermal_create");
    open_derived(kThermalAnomalies);
}
void HDF_MODIS_THERMAL_create() {
    gryvane::note_call("HDF_MODIS_THERMAL_create");
    open_derived(kThermalBands);
}
void HDF_MODIS_ICEWATER_create() {
    gryvane::note_call("HDF_MODIS_ICEWATER_create");
    open_derived(kIceWater);
}
void HDF_MODIS_NDVI_create() {
    gryvane::note_call("HDF_MODIS_NDVI_create");
    open_derived(kVegetation);
}

void HDF_MODIS_thermal_createdoit() {
    gryvane::note_call("HDF_MODIS_thermal_createdoit");
    build_derived(kThermalAnomalies);
}
void HDF_MODIS_THERMAL_createdoit() {
    gryvane::note_call("HDF_MODIS_THERMAL_createdoit");
    build_derived(kThermalBands);
}
void HDF_MODIS_ICEWATER_createdoit() {
    gryvane::note_call("HDF_MODIS_ICEWATER_createdoit");
    build_derived(kIceWater);
}
void HDF_MODIS_NDVI_createdoit() {
    gryvane::note_call("HDF_MODIS_NDVI_createdoit");
    build_derived(kVegetation);
}

int build_modis_rgb_thermal_select(const char *fileName, int, unsigned char **red,
                                   unsigned char **green, unsigned char **blue) {
    return select_product(2, fileName, red, green, blue);
}
int build_modis_rgb_THERMAL_select(const char *fileName, int, unsigned char **red,
                                   unsigned char **green, unsigned char **blue) {
    return select_product(3, fileName, red, green, blue);
}
int build_modis_rgb_ICEWATER_select(const char *fileName, int, unsigned char **red,
                                    unsigned char **green, unsigned char **blue) {
    return select_product(4, fileName, red, green, blue);
}
int build_modis_rgb_NDVI_select(const char *fileName, int, unsigned char **red,
                                unsigned char **green, unsigned char **blue) {
    return select_product(5, fileName, red, green, blue);
}
