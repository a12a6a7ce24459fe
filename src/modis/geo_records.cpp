// The table of latitude/longitude pairs and grids of the open file, and the services
// that clear it, bound its boxes and decode its grids.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string>

#include "hdf/hdf.h"
#include "modis/modis.h"

GeoDataSet GRID_SWATH[GRID_SWATH_SIZE] = {};
int32_t GRID_SWATH_NB = 0;

void clear_geometry_files() {
    for (GeoDataSet &g : GRID_SWATH) {
        if (!g.cacheFileName) continue;
        unlink(g.cacheFileName);
        std::free(g.cacheFileName);
        g.cacheFileName = nullptr;
    }
}

void clear_geometry_structure() {
    GEOMETRY.selectedSds = -1;
    GRID_SWATH_NB = 0;
    for (GeoDataSet &g : GRID_SWATH) {
        std::free(g.projName);
        std::free(g.gridName);
        std::free(g.cacheFileName);
        const int16_t lat = g.latSds, lon = g.lonSds;
        g = GeoDataSet{};
        g.latSds = lat;
        g.lonSds = lon;
        g.gridParams = default_projection_params();
        g.gridParams.datum = 0;
        g.gridParams.scaleFactor = 0.0;
        g.gridParams.minorAxis = 6370997.0;
        g.gridParams.centreLat = g.gridParams.centreLon = 0.0;
    }
}

namespace {

bool valid_lat(float v) { return v >= -90.0f && v <= 90.0f; }
bool valid_lon(float v) { return v >= -180.0f && v <= 180.0f; }

}  // namespace

// Plain extent of the valid values; across the date line the western longitudes count
// from 180 on.
void compute_correctedlatlon(double *lonMin, double *lonMax, double *latMin, double *latMax,
                             const float *longitudes, const float *latitudes, int32_t width,
                             int32_t height) {
    const long n = (width > 0 && height > 0) ? (long)width * height : 0;
    double a = 9999, b = -9999, c = 9999, d = -9999;
    bool east = false, west = false;
    for (long i = 0; i < n; i++) {
        const float lon = longitudes[i];
        if (valid_lon(lon)) {
            if (lon > 90.0f) east = true;
            if (lon < -90.0f) west = true;
        }
    }
    const bool across = GEOMETRY.lonShifted && east && west;
    for (long i = 0; i < n; i++) {
        if (valid_lat(latitudes[i])) {
            c = std::min(c, (double)latitudes[i]);
            d = std::max(d, (double)latitudes[i]);
        }
        if (valid_lon(longitudes[i])) {
            double lon = longitudes[i];
            if (across && lon < 0) lon += 360.0;
            a = std::min(a, lon);
            b = std::max(b, lon);
        }
    }
    if (a > b) a = b = 0;
    if (c > d) c = d = 0;
    *lonMin = a, *lonMax = b, *latMin = c, *latMax = d;
}

namespace {

// Numbers after `key=(` up to the end of its line, into values[place...], at most `room`.
void read_numbers(const char *text, const char *key, double *values, int room) {
    const char *k = strcasestr(text, key);
    if (!k) return;
    const char *p = k + std::strlen(key);
    const char *end = std::strchr(p, '\n');
    if (!end) end = p + std::strlen(p);
    std::string line(p, end);
    for (char &ch : line)
        if (ch == ',' || ch == '(' || ch == ')' || ch == '=') ch = ' ';
    const char *q = line.c_str();
    for (int i = 0; i < room; i++) {
        char *next = nullptr;
        double v = std::strtod(q, &next);
        if (next == q) break;
        values[i] = v;
        q = next;
    }
}

// Value of `key=` up to a blank, quote or end of line.
void read_word(const char *text, const char *key, char out[128]) {
    const char *k = strcasestr(text, key);
    if (!k) return;
    const char *p = k + std::strlen(key);
    while (*p == ' ' || *p == '=' || *p == '"') p++;
    int n = 0;
    while (p[n] && p[n] != '"' && p[n] != '\n' && p[n] != ' ' && n < 127) n++;
    std::memcpy(out, p, n);
    out[n] = '\0';
}

}  // namespace

// Reads the group text directly: corners, parameters (radius 0 read as 6370997), names.
void get_projection_globalsds_parameters_check(double parameters[26], char projectionName[128],
                                               char gridName[128], const char *groupText) {
    if (!groupText) return;
    read_numbers(groupText, "UpperLeftPointMtrs", parameters, 2);
    read_numbers(groupText, "LowerRightMtrs", parameters + 2, 2);
    read_numbers(groupText, "ProjParams", parameters + 4, 22);
    if (strcasestr(groupText, "ProjParams") && parameters[4] == 0) parameters[4] = 6370997;
    read_word(groupText, "Projection", projectionName);
    if (std::strncmp(projectionName, "CTP_GEO", 7) == 0) {
        std::memmove(projectionName + 1, projectionName, 126);
        projectionName[0] = 'G';
        projectionName[127] = '\0';
    }
    read_word(groupText, "GridName", gridName);
}

// Takes the corners as the extents and the box, without transforms.
int set_GEOMETRY_PROJ(ProjectionParams *, double X[2], double Y[2], double *values, char *,
                      char *, int width, int height, GridForward *forward,
                      GridInverse *inverse, double *lonMin, double *lonMax, double *latMin,
                      double *latMax, double *xPixel, double *yPixel) {
    X[0] = std::min(values[0], values[2]);
    X[1] = std::max(values[0], values[2]);
    Y[0] = std::min(values[1], values[3]);
    Y[1] = std::max(values[1], values[3]);
    *xPixel = width > 1 ? (X[1] - X[0]) / (width - 1) : 0;
    *yPixel = height > 1 ? (Y[1] - Y[0]) / (height - 1) : 0;
    *forward = nullptr;
    *inverse = nullptr;
    *lonMin = X[0], *lonMax = X[1], *latMin = Y[0], *latMax = Y[1];
    return 1;
}
