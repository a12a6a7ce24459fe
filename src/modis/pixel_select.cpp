// Which pixels a PIXEL_DUMP command writes: a line/column rectangle, the cells of a swath
// (densified at 250 m and 500 m) that meet the chosen area, footprints, bins or grid cells.
#include "modis/pixel_dump.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

#include <hdf/mfhdf.h>

#include "app/app.h"
#include "app/numeric.h"
#include "app/staged_update.h"
#include "hdf/hdf.h"
#include "hdf/latlon.h"
#include "modis/modis.h"
#include "modis/swath_engine.h"
#include "proj/proj.h"

size_t gryvane::dump_plane_budget = SIZE_MAX;

using gryvane::kMissingPosition;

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

// A geolocation value that is a place (fill values such as -999 are not).
bool is_position(double lat, double lon) {
    return std::isfinite(lat) && std::isfinite(lon) && lat >= -90 && lat <= 90 && lon >= -360 &&
           lon <= 360;
}

struct Vec3 {
    double x, y, z;
};

Vec3 unit(double lat, double lon) {
    double v[3];
    gryvane::unit_vector(lat, lon, v);
    return {v[0], v[1], v[2]};
}

double dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 cross(const Vec3 &a, const Vec3 &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Inclusive test of a longitude against [lo0, lo1], the longitude taken in whichever turn
// of the earth the interval lies (lo1 may reach 360, or lie a turn past lo0).
bool in_longitudes(double lon, double lo0, double lo1) {
    for (int k = -1; k <= 1; ++k) {
        const double l = lon + 360.0 * k;
        if (l >= lo0 && l <= lo1) return true;
    }
    return false;
}

// Point inside the quadrilateral of corners (cy, cx), edges included, whichever turn of
// the earth its longitudes are written in. A latitude/longitude box is tested as one.
bool in_quadrilateral(double lat, double lon, const double cy[4], const double cx[4]) {
    for (int k = 0; k < 4; ++k)
        if (lat == cy[k] && lon == cx[k]) return true;
    if (cy[0] == cy[3] && cy[1] == cy[2] && cx[0] == cx[1] && cx[2] == cx[3]) {
        const double la0 = std::min(cy[0], cy[1]), la1 = std::max(cy[0], cy[1]);
        double lo0 = cx[0], lo1 = cx[2];
        if (lo1 < lo0) lo1 += 360;  // written across the date line
        return lat >= la0 && lat <= la1 && in_longitudes(lon, lo0, lo1);
    }
    for (int k = -1; k <= 1; ++k)
        if (is_quadri(lon + 360.0 * k, lat, cy[0], cy[1], cy[2], cy[3], cx[0], cx[1], cx[2], cx[3]))
            return true;
    return false;
}

// Point inside the selected quadrilateral (corners 1 to 4).
bool in_area(double lat, double lon) {
    const PixelDumpRequest &q = PIXEL_DUMP;
    const double cy[4] = {q.lat1, q.lat2, q.lat3, q.lat4}, cx[4] = {q.lon1, q.lon2, q.lon3, q.lon4};
    return in_quadrilateral(lat, lon, cy, cx);
}

// Pixels of the input file whose own geolocation is fill: the granule model fills them in,
// so their positions are made up. Width x height of the file's own geolocation.
struct FillMask {
    std::vector<bool> fill;
    int32_t width = 0, height = 0;
    bool at(int i, int j, int32_t w, int32_t h) const {
        return w == width && h == height && i >= 0 && j >= 0 && i < h && j < w &&
               fill[size_t(i) * size_t(w) + size_t(j)];
    }
} fillMask;

double normal_longitude(double lon) {
    if (lon > 180) return lon - 360;
    if (lon < -180) return lon + 360;
    return lon;
}

bool single_point() {
    const PixelDumpRequest &q = PIXEL_DUMP;
    return q.lat1 == q.lat2 && q.lat1 == q.lat3 && q.lat1 == q.lat4 && q.lon1 == q.lon2 &&
           q.lon1 == q.lon3 && q.lon1 == q.lon4;
}

// Geolocation grid of the dump lines. The working geolocation of a swath whose data have
// the size of its geolocation is the grid of the pixels' corners, one row and column
// larger: its cells are the pixels themselves, and the pixels' own positions are the
// geolocation as read.
struct DumpGrid {
    const float *lat = nullptr, *lon = nullptr;
    int32_t columns = 0, rows = 0;  // of the arrays
    bool corners = false;
    const float *ownLat = nullptr, *ownLon = nullptr;  // grid of corners: positions as read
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
    if (g.corners) own_pixel_positions(lat, a.workGeoWidth, a.workGeoHeight, &g.ownLat, &g.ownLon);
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
    *lat = la / 4, *lon = normal_longitude(lo / 4);
}

// Largest angle between neighbouring corners of a cell, as a cosine: the pixel spacing
// there. -2 when a corner is no position.
double cell_spacing(const Cell &c) {
    double least = 1;
    for (int k = 0; k < 4; ++k) {
        if (!is_position(c.lat[k], c.lon[k])) return -2;
        least = std::min(least, dot(unit(c.lat[k], c.lon[k]), unit(c.lat[(k + 1) % 4], c.lon[(k + 1) % 4])));
    }
    return least;
}

}  // namespace

// Point inside a cell, decided on the sphere, so that neither the date line nor a pole
// changes the cell's shape; edges included. A corner that is no position, or two
// neighbouring corners a quarter of the earth apart, make no cell.
int gryvane::cell_holds(const double cellLat[4], const double cellLon[4], double lat, double lon) {
    Vec3 v[4], centre{0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        if (!is_position(cellLat[k], cellLon[k])) return 0;
        v[k] = unit(cellLat[k], cellLon[k]);
        centre.x += v[k].x, centre.y += v[k].y, centre.z += v[k].z;
    }
    if (!std::isfinite(lat) || !std::isfinite(lon)) return 0;
    const Vec3 p = unit(lat, lon);
    if (!(dot(p, centre) > 0)) return 0;
    // Inside: on the same side of every edge (or on one), whichever way round the corners
    // go. Sides taken from the centre instead would let a cell twisted across itself (where
    // the scans of a bow tie meet) hold points far beyond its corners.
    int edges = 0;
    bool left = false, right = false;
    for (int k = 0; k < 4; ++k) {
        const Vec3 &a = v[k], &b = v[(k + 1) % 4];
        if (dot(a, b) < std::cos(45 * PI180)) return 0;
        const Vec3 n = cross(a, b);
        if (dot(n, n) < 1e-24) continue;  // corners that coincide, as at a pole
        edges++;
        const double at = dot(n, p);
        left |= at > 1e-13, right |= at < -1e-13;
    }
    if (left && right) return 0;
    return edges >= 3 ? 1 : 0;  // a cell shrunk to a line or a point holds nothing
}

namespace {

// The one pixel of a Point= selection: the nearest pixel by great-circle distance, kept
// when the point lies within the pixel spacing there.
struct PointSearch {
    Vec3 p{0, 0, 0};
    double best = -2, reach = 2;
    int i = -1, j = -1;
    double lat = 0, lon = 0;
    bool offer(int row, int column, double la, double lo) {
        if (!is_position(la, lo)) return false;
        const double d = dot(p, unit(la, lo));
        if (d <= best) return false;
        best = d, i = row, j = column, lat = la, lon = lo;
        return true;
    }
    bool found() const { return i >= 0 && best >= reach - 1e-12; }
};

// One walk over the cells of a swath grid.
struct Walk {
    FILE *dump;
    const char *fileName;
    int width, height;  // of the pixel grid
    bool corners;
    const float *ownLat = nullptr, *ownLon = nullptr;
    PointSearch *search = nullptr;
};

// Position of pixel (i, j) of a cell walk: as read where the file has it (-999 where that
// is fill), else the cell's middle on a grid of corners, else corner P.
void pixel_position(const Walk &w, int i, int j, const Cell &c, double *lat, double *lon) {
    *lat = c.lat[0], *lon = c.lon[0];
    if (w.ownLat) {
        const size_t k = size_t(i) * size_t(w.width) + size_t(j);
        *lat = w.ownLat[k], *lon = w.ownLon[k];
    } else if (w.corners) {
        cell_centre(c, lat, lon);
    }
    if (!is_position(*lat, *lon) || fillMask.at(i, j, w.width, w.height))
        *lat = *lon = kMissingPosition;
    else
        *lon = normal_longitude(*lon);
}

// Pixel spacing at pixel (i, j) of the positions as read, as a cosine: the farthest of
// its neighbours that have a position; the cell's own spacing when none has.
double own_spacing(const Walk &w, int i, int j, const Cell &c) {
    const Vec3 p = unit(w.ownLat[size_t(i) * size_t(w.width) + size_t(j)],
                        w.ownLon[size_t(i) * size_t(w.width) + size_t(j)]);
    double least = 2;
    const int step[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto &s : step) {
        const int r = i + s[0], k = j + s[1];
        if (r < 0 || k < 0 || r >= w.height || k >= w.width) continue;
        const size_t at = size_t(r) * size_t(w.width) + size_t(k);
        if (is_position(w.ownLat[at], w.ownLon[at]))
            least = std::min(least, dot(p, unit(w.ownLat[at], w.ownLon[at])));
    }
    return least <= 1 ? least : cell_spacing(c);
}

// Visits cell (i, j) of a swath grid: writes the line of pixel (i, j) when selected, at
// the pixel's position; a Point= search only weighs the cell's pixels.
void visit_cell(const Walk &w, int i, int j, const Cell &c) {
    PixelDumpRequest &q = PIXEL_DUMP;
    double lat = 0, lon = 0;
    pixel_position(w, i, j, c, &lat, &lon);
    if (w.search) {
        if (w.search->offer(i, j, lat, lon))
            w.search->reach = w.ownLat ? own_spacing(w, i, j, c) : cell_spacing(c);
        if (w.corners) return;
        // On a grid of pixel centres the last line and column are corners of cells only.
        const bool lastColumn = j + 2 == w.width, lastLine = i + 2 == w.height;
        const int more[3][3] = {{lastColumn, 0, 1}, {lastLine, 1, 0}, {lastColumn && lastLine, 1, 1}};
        const int corner[2][2] = {{0, 1}, {3, 2}};
        for (const auto &m : more)
            if (m[0] && w.search->offer(i + m[1], j + m[2], c.lat[corner[m[1]][m[2]]],
                                        c.lon[corner[m[1]][m[2]]]))
                w.search->reach = cell_spacing(c);
        return;
    }
    if (q.polder_grid) {
        double column = -1, line = -1;
        if (latlon_to_ij(lon * PI180, lat * PI180, &column, &line) != 0)
            column = line = -1;  // off the grid
        q.polder_line = gryvane::float_to_int<int>(line);
        q.polder_column = gryvane::float_to_int<int>(column);
    } else if (lat == kMissingPosition ||
               !test_in_box(i, j, c.lat[0], c.lat[1], c.lat[2], c.lat[3], c.lon[0], c.lon[1],
                            c.lon[2], c.lon[3])) {
        // A pixel without a position of its own lies in no box, whatever its cell's made-up
        // corners say.
        return;
    }
    direct_pixel_dump(w.dump, w.fileName, i, j, w.width, w.height, lat, lon);
}

// Cells between two geolocation lines of `columns` values.
void visit_line(const Walk &w, int i, const float *lat0, const float *lon0, const float *lat1,
                const float *lon1, int columns) {
    for (int j = 0; j + 1 < columns; ++j) {
        Cell c{{lat0[j], lat0[j + 1], lat1[j + 1], lat1[j]}, {lon0[j], lon0[j + 1], lon1[j + 1], lon1[j]}};
        visit_cell(w, i, j, c);
    }
}

// Swath cells of a plane of `stride` values a line, `columns` x `rows` of them used.
void visit_plane(const Walk &w, const float *lat, const float *lon, long stride, int columns, int rows) {
    for (int i = 0; i + 1 < rows; ++i) {
        const size_t a = size_t(i) * size_t(stride), b = a + size_t(stride);
        visit_line(w, i, lat + a, lon + a, lat + b, lon + b, columns);
    }
}

// The search of a Point= selection, when the request is one point.
std::optional<PointSearch> point_search() {
    if (!single_point() || PIXEL_DUMP.polder_grid) return std::nullopt;
    PointSearch s;
    s.p = unit(PIXEL_DUMP.lat1, PIXEL_DUMP.lon1);
    return s;
}

void write_found(const Walk &w) {
    if (w.search && w.search->found())
        direct_pixel_dump(w.dump, w.fileName, w.search->i, w.search->j, w.width, w.height,
                          w.search->lat, w.search->lon);
}

// Longitude and latitude of grid position (i, j) in cells from the upper-left corner
// (fractions allowed: i + 0.5, j + 0.5 is a cell's centre).
bool grid_point(double i, double j, double *lat, double *lon) {
    const GranuleGeometry &g = GEOMETRY;
    if (!g.gridInverse) return false;
    double lo = 0, la = 0;
    if (g.gridInverse(g.gridXMin + j * g.gridXPixel, g.gridYMax - i * g.gridYPixel, &lo, &la, 1,
                      g.gridName) != 0)
        return false;
    *lat = la / PI180;
    *lon = lo / PI180;
    return is_position(*lat, *lon);
}

bool grid_position(int i, int j, double *lat, double *lon) { return grid_point(i, j, lat, lon); }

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

// Grid cells: a point dumps the cell that holds it (the lookup of the pixel report); an
// area every cell whose centre lies inside it, lines outer. Each line prints the cell's
// upper-left corner, with the grid's own size.
void select_grid(FILE *dump, const char *fileName) {
    const PixelDumpRequest &q = PIXEL_DUMP;
    const GranuleGeometry &g = GEOMETRY;
    if (!g.gridForward || g.gridXPixel == 0 || g.gridYPixel == 0) return;
    int columns = g.gridWidth, lines = g.gridHeight;
    if (columns < 1 || lines < 1) set_geometry_arrays(&columns, &lines, nullptr, nullptr);
    auto write = [&](int i, int j) {
        double lat = kMissingPosition, lon = kMissingPosition;
        if (!grid_position(i, j, &lat, &lon)) lat = lon = kMissingPosition;
        direct_pixel_dump(dump, fileName, i, j, columns, lines, lat, lon);
    };
    if (single_point()) {
        int line = 0, column = 0;
        if (get_MODIS_indexNS(q.lat1, q.lon1, &line, &column) && line < lines && column < columns)
            write(line, column);
        return;
    }
    for (int i = 0; i < lines; ++i)
        for (int j = 0; j < columns; ++j) {
            double lat = 0, lon = 0;
            if (grid_point(i + 0.5, j + 0.5, &lat, &lon) && in_area(lat, lon)) write(i, j);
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
    const double by[4] = {p1, p2, p2, p1}, bx[4] = {l1, l1, l2, l2};
    const double points[4][2] = {{q.lat1, q.lon1}, {q.lat2, q.lon2}, {q.lat3, q.lon3}, {q.lat4, q.lon4}};
    for (const auto &p : points)
        if (in_quadrilateral(p[0], p[1], by, bx)) return 1;
    return 0;
}

int test_in_box(int, int, double latP, double latQ, double latR, double latS, double lonP,
                double lonQ, double lonR, double lonS) {
    const PixelDumpRequest &q = PIXEL_DUMP;
    const double lats[4] = {latP, latQ, latR, latS}, lons[4] = {lonP, lonQ, lonR, lonS};
    const double tests[4][2] = {{q.lat1, q.lon1}, {q.lat2, q.lon1}, {q.lat2, q.lon2}, {q.lat1, q.lon2}};
    for (const auto &t : tests) {
        for (int k = 0; k < 4; ++k)
            if (t[0] == lats[k] && t[1] == lons[k]) return 1;
        if (gryvane::cell_holds(lats, lons, t[0], t[1])) return 1;
    }
    for (int k = 0; k < 4; ++k)
        if (is_position(lats[k], lons[k]) && in_area(lats[k], lons[k])) return 1;
    return 0;
}

bool gryvane::fill_geolocation_at(int row, int column, int32_t width, int32_t height) {
    return fillMask.at(row, column, width, height);
}

void gryvane::read_fill_geolocation(const char *fileName) {
    fillMask = FillMask{};
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1) return;
    float *lat = nullptr, *lon = nullptr;
    int32_t w = 0, h = 0;
    if (get_latitude_longitude(sd, &w, &h, &lat, &lon) && lat && lon && w > 0 && h > 0) {
        fillMask.width = w, fillMask.height = h;
        fillMask.fill.assign(size_t(w) * size_t(h), false);
        for (size_t k = 0; k < fillMask.fill.size(); ++k)
            fillMask.fill[k] = !is_position(lat[k], lon[k]);
    }
    std::free(lat);
    std::free(lon);
    SDEND(sd);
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
    std::optional<PointSearch> search = point_search();
    Walk w{dump, fileName, f * W, f * H, true};
    w.search = search ? &*search : nullptr;
    visit_plane(w, q.fine_lat.data(), q.fine_lon.data(), stride, f * W, f * H);
    write_found(w);
}

void direct_pixel_dump_box250Read(FILE *dump, const char *fileName) {
    const PixelDumpRequest &q = PIXEL_DUMP;
    int32_t W = 0, H = 0;
    dense_lattice_size(&W, &H);
    const int f = q.factor;
    if (f < 1 || W < 1 || H < 1) return;
    const long stride = long(f) * W + 1;
    const int width = f * W, height = f * H;
    std::optional<PointSearch> search = point_search();
    Walk w{dump, fileName, width, height, true};
    w.search = search ? &*search : nullptr;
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
        if (ok) visit_line(w, i, lat.data(), lon.data(), lat.data() + stride, lon.data() + stride, width);
    }
    // An unreadable densified geolocation selects nothing more for this granule.
    if (!ok) gryvane::report_tmp_failure(fdLat < 0 || !m.curLonFile ? m.curLatFile : m.curLonFile);
    else write_found(w);
    if (fdLat >= 0) close(fdLat);
    if (fdLon >= 0) close(fdLon);
}

namespace {

// A line/column rectangle: the pixels of the geolocation grid inside it, each at its
// position (missing where the geolocation is fill, or where the file has no positions,
// whose grid is then the dumped data set's own); the part outside the grid is only
// counted, in one message. False when no point of it lies on the grid.
bool select_rectangle(FILE *dump, const char *fileName) {
    const PixelDumpRequest &q = PIXEL_DUMP;
    const long long firstLine = q.line_min, firstColumn = q.column_min;
    const long long lastLine = q.line_max == DUMP_NONE ? firstLine : q.line_max;
    const long long lastColumn = q.column_max == DUMP_NONE ? firstColumn : q.column_max;
    const DumpGrid g = dump_grid();
    int W = g.width(), H = g.height();
    const bool arrays = g.lat && g.lon;
    const bool positionless = !arrays && GEOMETRY.gridParams.code == -1;
    if (!arrays && GEOMETRY.gridParams.code != -1 && GEOMETRY.gridParams.code != 77)
        W = GEOMETRY.gridWidth, H = GEOMETRY.gridHeight;
    if (positionless) gryvane::largest_dumped_data_set(fileName, &W, &H, 1);
    if (W < 0) W = 0;
    if (H < 0) H = 0;
    const long long i0 = std::max(firstLine, 0LL), i1 = std::min(lastLine, (long long)H - 1);
    const long long j0 = std::max(firstColumn, 0LL), j1 = std::min(lastColumn, (long long)W - 1);
    const long long all = (lastLine - firstLine + 1) * (lastColumn - firstColumn + 1);
    const long long inside = i1 < i0 || j1 < j0 ? 0 : (i1 - i0 + 1) * (j1 - j0 + 1);
    if (inside < all)
        printf("PIXEL_DUMP: %lld of the %lld line/column points lie outside the %d x %d grid: "
               "not written\n",
               all - inside, all, W, H);
    for (long long i = i0; i <= i1 && inside; ++i)
        for (long long j = j0; j <= j1; ++j) {
            double lat = kMissingPosition, lon = kMissingPosition;
            if (arrays) {
                const size_t k = size_t(i) * size_t(g.columns) + size_t(j);
                if (g.ownLat) {
                    lat = g.ownLat[size_t(i) * size_t(W) + size_t(j)];
                    lon = g.ownLon[size_t(i) * size_t(W) + size_t(j)];
                } else if (g.corners) {
                    const size_t n = k + size_t(g.columns);
                    cell_centre({{g.lat[k], g.lat[k + 1], g.lat[n + 1], g.lat[n]},
                                 {g.lon[k], g.lon[k + 1], g.lon[n + 1], g.lon[n]}},
                                &lat, &lon);
                } else {
                    lat = g.lat[k], lon = g.lon[k];
                }
                if (!is_position(lat, lon) || fillMask.at(int(i), int(j), W, H))
                    lat = lon = kMissingPosition;
                else
                    lon = normal_longitude(lon);
            } else if (!positionless && !grid_position(int(i), int(j), &lat, &lon)) {
                lat = DUMP_NONE;  // no position known
            }
            direct_pixel_dump(dump, fileName, int(i), int(j), W, H, lat, lon);
        }
    return inside > 0;
}

}  // namespace

int direct_pixel_dump_box(const char *fileName) {
    PixelDumpRequest &q = PIXEL_DUMP;
    const bool rectangle = q.line_min != DUMP_NONE;
    if (!rectangle && !check_global_box()) return 0;
    FILE *dump = fopen(gryvane::staged_name(q.dump_file).c_str(), "a");
    if (!dump) {
        gryvane::report_output_failure(q.dump_file, strerror(errno));
        return -1;
    }
    if (q.print_file_name) fprintf(dump, "%s\n", fileName);
    bool onGrid = true;
    if (rectangle) {
        onGrid = select_rectangle(dump, fileName);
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
            if (g.lat && g.lon) {
                std::optional<PointSearch> search = point_search();
                Walk w{dump, fileName, g.width(), g.height(), g.corners, g.ownLat, g.ownLon};
                w.search = search ? &*search : nullptr;
                visit_plane(w, g.lat, g.lon, g.columns, g.columns, g.rows);
                write_found(w);
            }
        }
    } else if (GEOMETRY.gridParams.code == 77) {
        select_binned(dump, fileName);
    } else {
        select_grid(dump, fileName);
    }
    const bool failed = ferror(dump) != 0;
    if (fclose(dump) != 0 || failed) {
        gryvane::report_output_failure(q.dump_file, strerror(errno ? errno : EIO));
        return -1;
    }
    // A rectangle wholly off the grid holds no pixel: nothing is written, and the run fails.
    if (!onGrid) {
        gryvane::note_output_failure();
        return -1;
    }
    return 1;
}
