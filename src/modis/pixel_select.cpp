// Which pixels a PIXEL_DUMP command writes: a line/column rectangle, the cells of a swath
// (densified at 250 m and 500 m) that meet the chosen area, footprints, bins or grid cells.
#include "modis/pixel_dump.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "app/app.h"
#include "app/numeric.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "modis/swath_engine.h"
#include "proj/proj.h"

size_t gryvane::dump_plane_budget = SIZE_MAX;

namespace {

bool fine_type(int type) { return type == 1 || type == 2 || type == 4 || type == 7; }

int fine_factor(int type) {
    if (type == 1 || type == 4) return 2;
    if (type == 2 || type == 7) return 4;
    return 0;
}

// The 1 km geolocation that the fine grid is densified from is a lattice of pixel corners:
// the work lattice, or without one the granule's own pixel centres, whose lattice has one
// more line and column. Size of that lattice; 0 x 0 without either.
void dense_lattice_size(int32_t *W, int32_t *H) {
    const SatelliteFileState &a = ATMCOR;
    if (a.workGeoHeight) {
        *W = a.workGeoWidth, *H = a.workGeoHeight;
    } else if (a.fileLat && a.fileGeoWidth > 0 && a.fileGeoHeight > 0) {
        *W = a.fileGeoWidth + 1, *H = a.fileGeoHeight + 1;
    } else {
        *W = *H = 0;
    }
}

// Densifies the granule's own pixel centres as the work lattice is densified: moved onto
// their corners first, since the densification takes half a 1 km pixel off before it
// samples the finer pixels.
int densify_own_centres(int f) {
    const SatelliteFileState &a = ATMCOR;
    float *lat = nullptr, *lon = nullptr;
    int32_t W = 0, H = 0;
    if (!corner_lattice(a.fileLat, a.fileLon, a.fileGeoWidth, a.fileGeoHeight, &lat, &lon, &W, &H))
        return 0;
    const int done = COMPUTE_GEOMETRY_INTERPOLATION(f, lat, lon, W, H);
    std::free(lat);
    std::free(lon);
    return done;
}

// Point inside the selected quadrilateral (corners 1 to 4).
bool in_area(double lat, double lon) {
    const PixelDumpRequest &q = PIXEL_DUMP;
    return is_quadri(lon, lat, q.lat1, q.lat2, q.lat3, q.lat4, q.lon1, q.lon2, q.lon3, q.lon4) != 0;
}

// Geolocation grid of the dump lines. The working geolocation of a swath whose data have
// the size of its geolocation is the grid of the pixels' corners, one row and column
// larger: its cells are the pixels themselves.
struct DumpGrid {
    const float *lat = nullptr, *lon = nullptr;
    int32_t columns = 0, rows = 0;  // of the arrays
    bool corners = false;
    int32_t width() const { return corners ? columns - 1 : columns; }
    int32_t height() const { return corners ? rows - 1 : rows; }
};

DumpGrid dump_grid() {
    DumpGrid g;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&g.columns, &g.rows, &lat, &lon);
    g.lat = lat, g.lon = lon;
    const SatelliteFileState &a = ATMCOR;
    g.corners = lat && lat == a.workLat && a.srcGeoWidth > 0 && a.workGeoWidth == a.srcGeoWidth + 1 &&
                a.workGeoHeight == a.srcGeoHeight + 1;
    return g;
}

struct Cell {
    double lat[4], lon[4];  // P, Q, R, S
};

// Middle of a cell, longitudes taken on the side of P.
void cell_centre(const Cell &c, double *lat, double *lon) {
    double la = 0, lo = 0;
    for (int k = 0; k < 4; ++k) {
        la += c.lat[k];
        lo += c.lon[0] + std::remainder(c.lon[k] - c.lon[0], 360.0);
    }
    *lat = la / 4, *lon = lo / 4;
}

// Visits cell (i, j) of a swath grid: writes the line of pixel (i, j) when selected, at
// the pixel's position (the cell's middle on a grid of corners).
void visit_cell(FILE *dump, const char *fileName, int i, int j, const Cell &c, int width,
                int height, bool corners) {
    PixelDumpRequest &q = PIXEL_DUMP;
    double lat = c.lat[0], lon = c.lon[0];
    if (corners) cell_centre(c, &lat, &lon);
    if (q.polder_grid) {
        double column = -1, line = -1;
        if (latlon_to_ij(lon * PI180, lat * PI180, &column, &line) != 0)
            column = line = -1;  // off the grid
        q.polder_line = gryvane::float_to_int<int>(line);
        q.polder_column = gryvane::float_to_int<int>(column);
    } else if (!test_in_box(i, j, c.lat[0], c.lat[1], c.lat[2], c.lat[3], c.lon[0], c.lon[1],
                            c.lon[2], c.lon[3])) {
        return;
    }
    direct_pixel_dump(dump, fileName, i, j, width, height, lat, lon);
}

// Cells between two geolocation lines of `columns` values.
void visit_line(FILE *dump, const char *fileName, int i, const float *lat0, const float *lon0,
                const float *lat1, const float *lon1, int columns, int width, int height,
                bool corners) {
    for (int j = 0; j + 1 < columns; ++j) {
        Cell c{{lat0[j], lat0[j + 1], lat1[j + 1], lat1[j]}, {lon0[j], lon0[j + 1], lon1[j + 1], lon1[j]}};
        visit_cell(dump, fileName, i, j, c, width, height, corners);
    }
}

// Swath cells of a plane of `stride` values a line, `columns` x `rows` of them used.
void visit_plane(FILE *dump, const char *fileName, const float *lat, const float *lon, long stride,
                 int columns, int rows, int width, int height, bool corners) {
    for (int i = 0; i + 1 < rows; ++i) {
        const size_t a = size_t(i) * size_t(stride), b = a + size_t(stride);
        visit_line(dump, fileName, i, lat + a, lon + a, lat + b, lon + b, columns, width, height,
                   corners);
    }
}

bool grid_position(int i, int j, double *lat, double *lon) {
    const GranuleGeometry &g = GEOMETRY;
    if (!g.gridInverse) return false;
    double lo = 0, la = 0;
    if (g.gridInverse(g.gridXMin + j * g.gridXPixel, g.gridYMax - i * g.gridYPixel, &lo, &la, 1,
                      g.gridName) != 0)
        return false;
    *lat = la / PI180;
    *lon = lo / PI180;
    return true;
}

void select_binned(FILE *dump, const char *fileName) {
    const PixelDumpRequest &q = PIXEL_DUMP;
    int32_t W = 0, H = 0;
    set_geometry_arrays(&W, &H, nullptr, nullptr);
    if (q.lat1 == q.lat2 || q.lon1 == q.lon3) {
        for (int i = 0; i + 1 < H; ++i)
            for (int j = 0; j + 1 < W; ++j) {
                Cell c;
                const int at[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
                bool ok = true;
                for (int k = 0; k < 4 && ok; ++k)
                    ok = grid_position(at[k][0], at[k][1], &c.lat[k], &c.lon[k]);
                if (!ok || !test_in_box(i, j, c.lat[0], c.lat[1], c.lat[2], c.lat[3], c.lon[0],
                                        c.lon[1], c.lon[2], c.lon[3]))
                    continue;
                int row = 0, col = 0;
                if (get_MODIS_indexNSBINNED(0, 0, q.lat1, q.lon1, &row, &col))
                    direct_pixel_dump(dump, fileName, row, col, W, H, c.lat[0], c.lon[0]);
                return;
            }
        return;
    }
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            double lat = 0, lon = 0;
            if (!grid_position(i, j, &lat, &lon) || !in_area(lat, lon)) continue;
            int row = 0, col = 0;
            if (get_MODIS_indexNSBINNED(0, 0, lat, lon, &row, &col))
                direct_pixel_dump(dump, fileName, row, col, W, H, lat, lon);
        }
}

void select_grid(FILE *dump, const char *fileName) {
    const PixelDumpRequest &q = PIXEL_DUMP;
    const GranuleGeometry &g = GEOMETRY;
    if (!g.gridForward || g.gridXPixel == 0 || g.gridYPixel == 0) return;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (g.gridForward(q.lon1 * PI180, q.lat1 * PI180, &x1, &y1, g.gridName) != 0 ||
        g.gridForward(q.lon3 * PI180, q.lat2 * PI180, &x2, &y2, g.gridName) != 0)
        return;
    using gryvane::float_to_int;
    int c1 = float_to_int<int>((x1 - g.gridXMin) / g.gridXPixel + 0.5);
    int l1 = float_to_int<int>((g.gridYMax - y1) / g.gridYPixel + 0.5);
    int c2 = float_to_int<int>((x2 - g.gridXMin) / g.gridXPixel + 0.5);
    int l2 = float_to_int<int>((g.gridYMax - y2) / g.gridYPixel + 0.5);
    if (l1 > l2) std::swap(l1, l2);
    if (c1 > c2) std::swap(c1, c2);
    l1 = std::max(l1, 0);
    c1 = std::max(c1, 0);
    if (l2 < 0 || c2 < 0) return;
    int32_t W = 0, H = 0;
    set_geometry_arrays(&W, &H, nullptr, nullptr);
    if (W < 1 || H < 1) W = g.gridWidth, H = g.gridHeight;
    // A corner projected far outside would otherwise ask for an endless rectangle.
    l2 = std::min(l2, H - 1);
    c2 = std::min(c2, W - 1);
    for (int i = l1; i <= l2; ++i)
        for (int j = c1; j <= c2; ++j) {
            double lat = 0, lon = 0;
            grid_position(i, j, &lat, &lon);
            direct_pixel_dump(dump, fileName, i, j, W, H, lat, lon);
        }
}

void select_ceres(FILE *dump, const char *fileName) {
    const PixelDumpRequest &q = PIXEL_DUMP;
    int32_t W = 0, H = 0;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&W, &H, &lat, &lon);
    if (!lat || !lon) return;
    const double la0 = std::min(q.lat1, q.lat2), la1 = std::max(q.lat1, q.lat2);
    const double lo0 = std::min(q.lon1, q.lon3), lo1 = std::max(q.lon1, q.lon3);
    const long n = long(W) * long(H);
    for (long k = 0; k < n; ++k)
        if (lat[k] >= la0 && lat[k] <= la1 && lon[k] >= lo0 && lon[k] <= lo1)
            direct_pixel_dump(dump, fileName, int(k), 0, W, H, lat[k], lon[k]);
}

}  // namespace

int check_global_box() {
    const GranuleGeometry &g = GEOMETRY;
    const PixelDumpRequest &q = PIXEL_DUMP;
    const double p1 = g.latMin, p2 = g.latMax, l1 = g.lonMin, l2 = g.lonMax;
    if (p1 == 8421 || p1 == -8421 || p1 == p2) return 1;
    const double corners[4][2] = {{p1, l1}, {p2, l1}, {p2, l2}, {p1, l2}};
    for (const auto &c : corners)
        if (in_area(c[0], c[1])) return 1;
    const double points[4][2] = {{q.lat1, q.lon1}, {q.lat2, q.lon2}, {q.lat3, q.lon3}, {q.lat4, q.lon4}};
    for (const auto &p : points)
        if (is_quadri(p[1], p[0], p1, p2, p2, p1, l1, l1, l2, l2)) return 1;
    return 0;
}

int test_in_box(int, int, double latP, double latQ, double latR, double latS, double lonP,
                double lonQ, double lonR, double lonS) {
    const PixelDumpRequest &q = PIXEL_DUMP;
    const double lats[4] = {latP, latQ, latR, latS}, lons[4] = {lonP, lonQ, lonR, lonS};
    const double tests[4][2] = {{q.lat1, q.lon1}, {q.lat2, q.lon1}, {q.lat2, q.lon2}, {q.lat1, q.lon2}};
    const bool narrow = std::fabs(latP - latQ) < 45 && std::fabs(latR - latS) < 45 &&
                        std::fabs(lonS - lonP) < 45 && std::fabs(lonR - lonQ) < 45;
    for (const auto &t : tests) {
        for (int k = 0; k < 4; ++k)
            if (t[0] == lats[k] && t[1] == lons[k]) return 1;
        if (narrow && is_quadri(t[1], t[0], latP, latQ, latR, latS, lonP, lonQ, lonR, lonS))
            return 1;
    }
    for (int k = 0; k < 4; ++k)
        if (in_area(lats[k], lons[k])) return 1;
    return 0;
}

void compute250mgeometry() {
    PixelDumpRequest &q = PIXEL_DUMP;
    const int f = fine_factor(ATMCOR.productType);
    if (!f) return;
    const SatelliteFileState &a = ATMCOR;
    int32_t W = 0, H = 0;
    dense_lattice_size(&W, &H);
    q.factor = f;
    q.fine_lat.clear();
    q.fine_lon.clear();
    const int made = create_tmp_files(ATMCOR.productType);
    if (made < 0) return;
    if (made == 1) {
        const int done = a.workGeoHeight
                             ? COMPUTE_GEOMETRY_INTERPOLATION(f, a.workLat, a.workLon, W, H)
                             : densify_own_centres(f);
        if (!done) return;
    }
    if (W < 1 || H < 1) return;
    const size_t n = size_t(f) * size_t(H) * (size_t(f) * size_t(W) + 1);
    if (n > gryvane::dump_plane_budget / sizeof(float)) return;
    try {
        q.fine_lat.resize(n);
        q.fine_lon.resize(n);
    } catch (const std::bad_alloc &) {
        q.fine_lat = std::vector<float>();
        q.fine_lon = std::vector<float>();
        return;
    }
    const TempFileNames &m = MISCFILES;
    const char *names[2] = {m.curLatFile, m.curLonFile};
    std::vector<float> *planes[2] = {&q.fine_lat, &q.fine_lon};
    for (int k = 0; k < 2; ++k) {
        const int fd = names[k] ? open(names[k], O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
        const bool ok = fd >= 0 && gryvane::pread_fully(fd, planes[k]->data(), n * sizeof(float), 0);
        if (fd >= 0) close(fd);
        if (!ok) {
            q.fine_lat = std::vector<float>();
            q.fine_lon = std::vector<float>();
            return;
        }
    }
}

void direct_pixel_dump_box250(FILE *dump, const char *fileName) {
    const PixelDumpRequest &q = PIXEL_DUMP;
    int32_t W = 0, H = 0;
    dense_lattice_size(&W, &H);
    const int f = q.factor;
    const long stride = long(f) * W + 1;
    if (size_t(stride) * size_t(f) * size_t(H) > q.fine_lat.size()) return;
    visit_plane(dump, fileName, q.fine_lat.data(), q.fine_lon.data(), stride, f * W, f * H, f * W,
                f * H, true);
}

void direct_pixel_dump_box250Read(FILE *dump, const char *fileName) {
    const PixelDumpRequest &q = PIXEL_DUMP;
    int32_t W = 0, H = 0;
    dense_lattice_size(&W, &H);
    const int f = q.factor;
    if (f < 1 || W < 1 || H < 1) return;
    const long stride = long(f) * W + 1;
    const int width = f * W, height = f * H;
    const TempFileNames &m = MISCFILES;
    const int fdLat = m.curLatFile ? open(m.curLatFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    const int fdLon = m.curLonFile ? open(m.curLonFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    std::vector<float> lat(size_t(2 * stride)), lon(size_t(2 * stride));
    const size_t bytes = 2 * size_t(stride) * sizeof(float);
    bool ok = fdLat >= 0 && fdLon >= 0;
    for (int i = 0; ok && i + 1 < height; ++i) {
        const off_t at = off_t(i) * off_t(stride) * off_t(sizeof(float));
        ok = gryvane::pread_fully(fdLat, lat.data(), bytes, at) &&
             gryvane::pread_fully(fdLon, lon.data(), bytes, at);
        if (ok)
            visit_line(dump, fileName, i, lat.data(), lon.data(), lat.data() + stride,
                       lon.data() + stride, width, width, height, true);
    }
    // An unreadable densified geolocation selects nothing more for this granule.
    if (!ok) gryvane::report_tmp_failure(fdLat < 0 || !m.curLonFile ? m.curLatFile : m.curLonFile);
    if (fdLat >= 0) close(fdLat);
    if (fdLon >= 0) close(fdLon);
}

int direct_pixel_dump_box(const char *fileName) {
    PixelDumpRequest &q = PIXEL_DUMP;
    const bool rectangle = q.line_min != DUMP_NONE;
    if (!rectangle && !check_global_box()) return 0;
    FILE *dump = fopen(q.dump_file.c_str(), "a");
    if (!dump) {
        gryvane::report_output_failure(q.dump_file, strerror(errno));
        return 0;
    }
    if (q.print_file_name) fprintf(dump, "%s\n", fileName);
    if (rectangle) {
        const int lastLine = q.line_max == DUMP_NONE ? q.line_min : q.line_max;
        const int lastColumn = q.column_max == DUMP_NONE ? q.column_min : q.column_max;
        const DumpGrid g = dump_grid();
        const int W = g.width(), H = g.height();
        for (int i = q.line_min; i <= lastLine; ++i)
            for (int j = q.column_min; j <= lastColumn; ++j) {
                if (g.lat && g.lon && i >= 0 && i < H && j >= 0 && j < W) {
                    const size_t k = size_t(i) * size_t(g.columns) + size_t(j);
                    double lat = g.lat[k], lon = g.lon[k];
                    if (g.corners) {
                        const size_t n = k + size_t(g.columns);
                        cell_centre({{g.lat[k], g.lat[k + 1], g.lat[n + 1], g.lat[n]},
                                     {g.lon[k], g.lon[k + 1], g.lon[n + 1], g.lon[n]}},
                                    &lat, &lon);
                    }
                    direct_pixel_dump(dump, fileName, i, j, W, H, lat, lon);
                } else {
                    direct_pixel_dump(dump, fileName, i, j, W, H, DUMP_NONE, DUMP_NONE);
                }
            }
    } else if (get_onlyVData()) {
        direct_pixel_dump(dump, fileName, 0, 0, 0, 0, DUMP_NONE, 0);
    } else if (is_CERESFORMAT()) {
        select_ceres(dump, fileName);
    } else if (GEOMETRY.gridParams.code == -1) {
        if (fine_type(ATMCOR.productType) && q.factor) {
            if (!q.fine_lat.empty())
                direct_pixel_dump_box250(dump, fileName);
            else
                direct_pixel_dump_box250Read(dump, fileName);
        } else {
            const DumpGrid g = dump_grid();
            if (g.lat && g.lon)
                visit_plane(dump, fileName, g.lat, g.lon, g.columns, g.columns, g.rows, g.width(),
                            g.height(), g.corners);
        }
    } else if (GEOMETRY.gridParams.code == 77) {
        select_binned(dump, fileName);
    } else {
        select_grid(dump, fileName);
    }
    const bool failed = ferror(dump) != 0;
    if (fclose(dump) != 0 || failed) gryvane::report_output_failure(q.dump_file, strerror(errno ? errno : EIO));
    return 1;
}
