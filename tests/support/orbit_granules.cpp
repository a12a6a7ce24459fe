/*
 * Models a scanning satellite on a circular orbit over a sphere and writes the resulting pixel
 * positions as test data. A time along the pass gives the point below the satellite and its
 * heading; at() tilts a line of sight from there by detector and sample, then intersects it with
 * the sphere. The swath files and the level-1B position callback both get their geolocation from
 * at(), so they agree for the same granule. Granules of one pass differ only in `start` and share
 * the orbit fixed at time 0.
 */
#include "support/orbit_granules.h"

#include <hdf/mfhdf.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "support/hdf_fixtures.h"

namespace gryvane_test {

namespace {

constexpr double kRad = M_PI / 180;
constexpr double kEarthKm = 6371.0;
constexpr double kAltitudeKm = 705.0;
constexpr double kInclination = 98.2 * kRad;
constexpr double kScanSeconds = 1.4771;        // one scan of 10 detectors
constexpr double kEarthTurn = 2 * M_PI / 86164.1;  // radians per second
constexpr int kFullSamples = 1354, kFullScans = 203;
constexpr double kHalfScan = 55 * kRad;

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(double k, V3 v) { return {k * v.x, k * v.y, k * v.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 normal(V3 v) { return (1 / std::sqrt(dot(v, v))) * v; }
V3 turned(V3 v, double angle) {  // about the polar axis
    return {v.x * std::cos(angle) - v.y * std::sin(angle), v.x * std::sin(angle) + v.y * std::cos(angle), v.z};
}

double period_seconds() {
    // Kepler's period of a circular orbit, about 5933 s. The radius here is 7083.137 km, while
    // at() puts the satellite 705 km above the 6371 km sphere.
    const double a = 6378.137 + kAltitudeKm;
    return 2 * M_PI * std::sqrt(a * a * a / 398600.4418);
}

// Argument of latitude of the granule's middle at time 0.
double middle_argument(const OrbitGranule &g) {
    // Near the poles the quotient passes 1: latitude 90 gives 1 / 0.98978 = 1.0103, for which asin
    // returns NaN. Clamped, it gives u = pi / 2, the turning point. The southbound half meets the
    // same latitude at pi - u.
    const double s = std::clamp(std::sin(g.latitude * kRad) / std::sin(kInclination), -1.0, 1.0);
    const double u = std::asin(s);
    return g.ascending ? u : M_PI - u;
}

// Unit nadir and unit along-track direction, Earth-fixed, at time t.
void nadir(const OrbitGranule &g, double t, V3 *p, V3 *along) {
    const double u0 = middle_argument(g), u = u0 + 2 * M_PI * t / period_seconds();
    auto inertial = [](double w) {
        return V3{std::cos(w), std::sin(w) * std::cos(kInclination), std::sin(w) * std::sin(kInclination)};
    };
    const V3 p0 = inertial(u0);
    // Turns the orbit so that the nadir at t = 0 has longitude g.longitude, then drifts it west as
    // the Earth rotates, 1.25 degrees in 300 s. The offset comes from p0, not from the point at t,
    // or the satellite's own motion in longitude would be lost.
    const double shift = g.longitude * kRad - std::atan2(p0.y, p0.x) - kEarthTurn * t;
    *p = turned(inertial(u), shift);
    *along = turned(V3{-std::sin(u), std::cos(u) * std::cos(kInclination), std::cos(u) * std::sin(kInclination)},
                    shift);
}

}  // namespace

int OrbitGranule::scans() const {
    return scanCount > 0 ? scanCount : std::max(1, int(std::lround(double(kFullScans) / reduce)));
}
int OrbitGranule::samples() const { return std::max(2, int(std::lround(double(kFullSamples) / reduce))); }

void OrbitGranule::at(double row, double column, double *lat, double *lon) const {
    column += firstSample;
    const double period = kScanSeconds * reduce;
    const double scan = std::floor((row + 0.5) / 10), detector = row - 10 * scan;  // -0.5 .. 9.5
    const double t = start + (scan + 0.5) * period;
    V3 p, a, before, after, ignored;
    nadir(*this, t, &p, &a);
    const V3 c = cross(a, p);
    // Detectors split the ground advance of one scan at nadir.
    nadir(*this, t - period / 2, &before, &ignored), nadir(*this, t + period / 2, &after, &ignored);
    const double advance = kEarthKm * std::acos(std::min(1.0, dot(before, after)));
    const double delta = (detector - 4.5) * advance / 10 / kAltitudeKm;
    // Uses samples(), not columns(), so a granule cut by firstSample keeps the angles of the whole
    // scan. With 1354 samples, sample 0 looks at -676.5 * 110 / 1354 = -54.96 degrees.
    const double theta = (column - (samples() - 1) / 2.0) * (2 * kHalfScan / samples());
    // The mirror turns the detector row's lines of sight about the along-track axis.
    const V3 look = normal(std::cos(delta) * (std::cos(theta) * (-1 * p) + std::sin(theta) * c) + std::sin(delta) * a);
    const V3 s = (kEarthKm + kAltitudeKm) * p;
    // Solves |s + k * look| = kEarthKm for k. As look points down, b is negative, and the smaller
    // root -b - sqrt(disc) is the near side of the sphere.
    const double b = dot(s, look), disc = b * b - dot(s, s) + kEarthKm * kEarthKm;
    const V3 q = normal(s + (-b - std::sqrt(std::max(disc, 0.0))) * look);
    *lat = std::atan2(q.z, std::hypot(q.x, q.y)) / kRad;
    *lon = std::atan2(q.y, q.x) / kRad;
    if (turn != 0) {
        *lon = std::remainder(*lon + turn, 360.0);
        if (std::fabs(std::fabs(*lon) - 180) < 1e-9) *lon = seam;
    }
}

void OrbitGranule::fill(std::vector<float> *latitude, std::vector<float> *longitude, int a) const {
    const int w = a * columns(), h = a * rows();
    latitude->assign((size_t)w * h, 0), longitude->assign((size_t)w * h, 0);
    for (int m = 0; m < h; m++)
        for (int x = 0; x < w; x++) {
            double la, lo;
            at((m + 0.5) / a - 0.5, double(x) / a, &la, &lo);
            (*latitude)[(size_t)m * w + x] = float(la), (*longitude)[(size_t)m * w + x] = float(lo);
        }
}

OrbitGranule orbit_granule(double latitude, double longitude, bool ascending, int reduce, int scans) {
    OrbitGranule g;
    g.latitude = latitude, g.longitude = longitude, g.ascending = ascending, g.reduce = reduce;
    g.scanCount = scans;
    // Puts the granule's middle at time 0: 20 scans of 14.771 s start at -147.71. scans() reads
    // reduce and scanCount, so both must be set before this.
    g.start = -g.scans() * kScanSeconds * reduce / 2;
    return g;
}

std::vector<OrbitGranule> pass_granules(const OrbitGranule &g, int first, int count) {
    std::vector<OrbitGranule> out;
    const double length = g.scans() * kScanSeconds * g.reduce;
    for (int k = first; k < first + count; k++) {
        OrbitGranule n = g;
        n.start = g.start + k * length;
        out.push_back(n);
    }
    return out;
}

OrbitSwathFiles write_orbit_swath(const std::string &dir, const std::string &name, const OrbitGranule &g,
                                  int fillRows, int firstRow) {
    OrbitSwathFiles f{dir + "/" + name + ".hdf", dir + "/" + name + "_lat.raw", dir + "/" + name + "_lon.raw",
                      g.columns(), g.rows()};
    std::vector<float> lat, lon;
    g.fill(&lat, &lon);
    // Done before the raw files are written, so these carry -999 in the same pixels as the HDF
    // grids.
    for (int r = 0; r < fillRows && r < f.rows; r++)
        for (int c = 0; c < f.columns / 4; c++) lat[(size_t)r * f.columns + c] = lon[(size_t)r * f.columns + c] = -999;
    auto raw = [](const std::string &path, const std::vector<float> &v) {
        std::ofstream(path, std::ios::binary).write((const char *)v.data(), std::streamsize(v.size() * 4));
    };
    raw(f.latRaw, lat), raw(f.lonRaw, lon);
    auto plane = [&](const char *set, const std::vector<float> &v) {
        HdfDataSet d = float_grid(set, f.rows, f.columns, [&](int r, int c) { return v[(size_t)r * f.columns + c]; });
        d.attributes.push_back(number_attribute<float>("_FillValue", DFNT_FLOAT32, {-999.0f}));
        return d;
    };
    auto index = [&](const char *set, bool row) {
        HdfDataSet d = data_set(set, DFNT_INT16, {f.rows, f.columns});
        std::vector<int16_t> v((size_t)f.rows * f.columns);
        for (int r = 0; r < f.rows; r++)
            for (int c = 0; c < f.columns; c++) v[(size_t)r * f.columns + c] = int16_t(row ? firstRow + r + 1 : c + 1);
        d.values = bytes_of(v);
        return d;
    };
    write_sds_file(f.hdf, {plane("Latitude", lat), plane("Longitude", lon), index("Column", false), index("Row", true)});
    return f;
}

LatticeGranuleOptions orbit_level1b_options(const OrbitGranule &g, const std::string &name) {
    LatticeGranuleOptions o;
    o.name = name;
    o.rows = g.rows(), o.columns = g.columns();
    o.withAngleGrids = false;
    // Captures the granule by copy, because the callback outlives this call and the caller's `g`
    // may be gone by then.
    o.position = [g](int r, int c, float *la, float *lo) {
        double x, y;
        g.at(r, c, &x, &y);
        *la = float(x), *lo = float(y);
    };
    o.fineValue = [](int band, int r, int c) { return uint16_t(band == 0 ? c + 1 : r + 1); };
    return o;
}

std::vector<std::string> ease_grid_args(const std::string &path, bool south, int cells, double cellScale) {
    // Half the side of the square, which centres the grid on the pole: 10 cells at scale 1 reach
    // 125337.625 m each way.
    const double cell = 25067.525 * cellScale, half = cell * cells / 2;
    auto text = [](double v) {
        char b[64];
        std::snprintf(b, sizeof b, "%.6f", v);
        return std::string(b);
    };
    return {path, south ? "South" : "North", "LAMAZ", std::to_string(cells), std::to_string(cells), text(-half),
            text(half), text(half), text(-half), south ? "6371228,0,0,0,0,-90000000" : "6371228,0,0,0,0,90000000",
            "column_f,row_f"};
}

}  // namespace gryvane_test
