// The box of the current geolocation and the output sizes derived from it.
#include "modis/modis.h"

// Stand-in: no file is taken for a projected grid.
int is_a_reprojection() { return 0; }

void get_unzoom_image_location() {
    if (is_a_reprojection()) {
        TOWOMOD.workBox[0] = GEOMETRY.lonMin, TOWOMOD.workBox[1] = GEOMETRY.lonMax;
        TOWOMOD.workBox[2] = GEOMETRY.latMin, TOWOMOD.workBox[3] = GEOMETRY.latMax;
        return;
    }
    int32_t width = 0, height = 0;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&width, &height, &lat, &lon);
    if (!lat || !lon) return;
    double *box = TOWOMOD.workBox;
    compute_correctedlatlon(&box[0], &box[1], &box[2], &box[3], lon, lat, width, height);
    if (is_CERESFORMAT() && box[1] - box[0] > 100.0) {
        box[0] = -180, box[1] = 180, box[2] = -90, box[3] = 90;
    }
}

// Stand-in: keeps the sizes and centre as they are.
void compute_ideal_size_and_shift(ProjectionParams *) {}

// Stand-in: the granule's ideal size; the record's projection is installed as the real
// computation leaves it.
void compute_ideal_sizes(double, double, double, double, int32_t *width, int32_t *height,
                         ProjectionParams settings) {
    *width = GEOMETRY.idealWidth;
    *height = GEOMETRY.idealHeight;
    init_projection(settings);
}
