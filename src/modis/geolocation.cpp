// Geolocation of the selected data set: the accessor of the current arrays.
#include "modis/modis.h"

void set_geometry_arrays(int32_t *width, int32_t *height, float **lat, float **lon) {
    if (GEOMETRY.gridParams.code == 77) {
        *width = GEOMETRY.gridWidth;
        *height = GEOMETRY.gridHeight;
        return;
    }
    const SatelliteFileState &a = ATMCOR;
    struct Stage {
        float *lat, *lon;
        int32_t w, h;
    };
    const Stage stages[3] = {{a.workLat, a.workLon, a.workGeoWidth, a.workGeoHeight},
                             {a.srcLat, a.srcLon, a.srcGeoWidth, a.srcGeoHeight},
                             {a.fileLat, a.fileLon, a.fileGeoWidth, a.fileGeoHeight}};
    *width = *height = 0;
    for (const Stage &s : stages) {
        if (!s.lat) continue;
        *width = s.w;
        *height = s.h;
        if (lat) {
            *lat = s.lat;
            *lon = s.lon;
        }
        return;
    }
}
