// The box of the current geolocation, the output pixel size of the open product, the
// ideal output size in any projection and the image dimensions of the reprojection state.
#include "modis/modis.h"

#include <hdf/mfhdf.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "hdf/hdf.h"
#include "modis/swath_walk.h"

namespace {

using gryvane::float_to_int;

constexpr double kOneKm = 0.00899321;
// Latitude beyond which a pixel may go round a pole.
constexpr double kNearPole = 80.0;

// Native pixel size of a product type; 0 for the types that derive it.
double native_pixel(int type) {
    switch (type) {
    case 0: case 5: case 6: return kOneKm;
    case 1: case 4: return 0.004496605;
    case 2: case 7: return 0.0022483025;
    case 3: return 0.04496605;
    case 20: return 0.0899321;
    default: return 0;
    }
}

int32_t size_of(double v) { return std::max(float_to_int<int32_t>(v), 0); }

bool valid_position(float lat, float lon) { return std::fabs(lat) <= 90 && std::fabs(lon) <= 180; }

// Great-circle distance of two positions, in degrees of arc.
double arc_between(float lat0, float lon0, float lat1, float lon1) {
    const double p0 = lat0 * PI180, p1 = lat1 * PI180, dl = (lon1 - lon0) * PI180;
    const double a = std::sin((p1 - p0) / 2), b = std::sin(dl / 2);
    const double h = a * a + std::cos(p0) * std::cos(p1) * b * b;
    return 2 * std::asin(std::sqrt(std::min(h, 1.0))) / PI180;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Spacing of neighbouring positions along the row (`across`) or the column nearest the
// middle that holds any, in degrees of arc; 0 when none does. Across a scan only its middle
// fifth counts: the pixels there are the instrument's own, those toward its edges grow.
double geolocation_spacing(const float *lat, const float *lon, long w, long h, bool across) {
    const long lines = across ? h : w, along = across ? w : h;
    const long first = across ? along * 2 / 5 : 0, last = across ? along - along * 2 / 5 : along;
    for (long k = 0; k < lines; k++) {
        // The middle line first, then outward.
        const long line = lines / 2 + (k % 2 ? (k + 1) / 2 : -(k / 2));
        if (line < 0 || line >= lines) continue;
        std::vector<double> steps;
        for (long i = std::max(first, 1L); i < last; i++) {
            const long a = across ? line * w + i - 1 : (i - 1) * w + line;
            const long b = across ? a + 1 : a + w;
            if (!valid_position(lat[a], lon[a]) || !valid_position(lat[b], lon[b])) continue;
            const double d = arc_between(lat[a], lon[a], lat[b], lon[b]);
            if (d > 0) steps.push_back(d);
        }
        if (!steps.empty()) return median(steps);
    }
    return 0;
}

// Native pixel of the data set in force, in degrees of a great circle (0.00899321 is 1 km
// on the sphere), across (x) and along (y); a geographic grid gives its degrees of longitude.
void native_pixel_arc(double *x, double *y) {
    const GranuleGeometry &g = GEOMETRY;
    // A grid of the data set in force gives its own cells; a geographic grid's are degrees
    // of longitude, which its caller turns into arc at the latitude it needs.
    if (g.gridParams.code != -1 && g.gridParams.pixelSizeLon > 0 && g.gridParams.pixelSizeLat > 0) {
        *x = g.gridParams.pixelSizeLon, *y = g.gridParams.pixelSizeLat;
        return;
    }
    *x = *y = native_pixel(ATMCOR.productType);
    if (*x != 0) return;
    int32_t w = 0, h = 0;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&w, &h, &lat, &lon);
    if (lat && lon && w > 1 && h > 1 && g.sdsWidth > 0 && g.sdsHeight > 0) {
        // The positions' spacing, shared among the data set's pixels they hold.
        *x = geolocation_spacing(lat, lon, w, h, true) * w / g.sdsWidth;
        *y = geolocation_spacing(lat, lon, w, h, false) * h / g.sdsHeight;
    }
    if (!(*x > 0)) *x = *y > 0 ? *y : kOneKm;
    if (!(*y > 0)) *y = *x;
}

// Widens a box of the 1 km corner lattice (w x h corners) to the footprints of a 500 m or
// 250 m field densified from it, `a` fine pixels to a 1 km one. The densification works one
// scan of ten 1 km rows at a time: a scan's first and last fine rows reach half their own
// 1 km row step past the scan, where the lattice's corners between two scans lie halfway
// to the other one (inside the bow-tie at the swath's edge, where the scans overlap), and
// the last fine column reaches 1 - 1/(2a) of a 1 km step past the last column's centre, the
// lattice's corner half a step: from the pixels' own centres on the sphere, as the
// densification continues them, where the lattice was made from them. Longitudes of a box
// of the whole turn, and the lattice's corners near a pole, where lines of latitude and
// longitude bend, stay as the lattice gives them.
void widen_to_fine_footprints(double box[4], const float *lat, const float *lon, long w, long h, int a) {
    constexpr long kScan = 10;
    if (a < 2 || w < 3 || h < 3 || !lat || !lon) return;
    const bool lonsToo = box[1] - box[0] < 359.9;
    auto usable = [&](long k) { return std::fabs(lat[k]) <= kNearPole && std::fabs(lon[k]) <= 360; };
    auto widen = [&](double la, double lo) {
        box[2] = std::min(box[2], std::max(la, -90.0)), box[3] = std::max(box[3], std::min(la, 90.0));
        if (lonsToo) box[0] = std::min(box[0], lo), box[1] = std::max(box[1], lo);
    };
    // The position t steps on from corner `from` past corner `to` (t = 1: one more step).
    auto take = [&](long to, long from, double t) {
        if (!usable(to) || !usable(from) || std::fabs(lon[to] - lon[from]) > 90) return;
        widen(lat[to] + t * (lat[to] - lat[from]), lon[to] + t * (lon[to] - lon[from]));
    };
    const double pastColumn = 0.5 - 1.0 / (2 * a);
    const float *cla = nullptr, *clo = nullptr;
    const bool centres = own_pixel_positions(lat, (int32_t)w, (int32_t)h, &cla, &clo);
    if (centres) {
        // The last fine column's outer corners from the centres, continued on the sphere as
        // the densification continues them: the lattice's corners there were continued as
        // numbers, which near a pole fall short of the fine pixels' reach.
        const long n = w - 1, m = h - 1;
        // Each row's reach (missing: beyond any latitude), then a scan's first and last rows'
        // half a row step further.
        std::vector<float> reachLat((size_t)m, 999), reachLon((size_t)m, 999);
        for (long r = 0; r < m; r++) {
            const long last = r * n + n - 1;
            float la = 0, lo = 0;
            if (!gryvane::continued_on_the_sphere(cla + last, clo + last, 1, (int)n, 1 - 1.0 / (2 * a), &la, &lo) ||
                std::fabs(lo - clo[last]) > 90)
                continue;
            widen(la, lo);
            reachLat[(size_t)r] = la, reachLon[(size_t)r] = lo;
        }
        for (long s0 = 0; s0 < m; s0 += kScan) {
            const long s1 = std::min(s0 + kScan, m) - 1;
            if (s1 <= s0) continue;
            // From the second row to the first (step -1), from the one before the last to it.
            for (const long e : {s0, s1}) {
                const long step = e == s0 ? -1 : 1;
                float la = 0, lo = 0;
                if (gryvane::continued_on_the_sphere(&reachLat[(size_t)e], &reachLon[(size_t)e], step, 2, 0.5, &la, &lo) &&
                    std::fabs(lo - reachLon[(size_t)e]) <= 90)
                    widen(la, lo);
            }
        }
    } else {
        for (long r = 0; r < h; r++) take(r * w + w - 1, r * w + w - 2, pastColumn);
    }
    // Corner row k lies half a 1 km row before row k: a scan's corner rows are s0 .. s0 + 10.
    for (long s0 = 0; s0 + kScan < h; s0 += kScan) {
        const long rows[2][2] = {{s0 + 1, s0 + 2}, {s0 + kScan - 1, s0 + kScan - 2}};
        for (const auto &rr : rows) {
            if (rr[1] < 0 || rr[1] >= h) continue;
            for (long c = 0; c < w; c++) take(rr[0] * w + c, rr[1] * w + c, 1.0);
            // The continued row's last corner, past the last column too.
            const long e = rr[0] * w + w - 1, f = rr[1] * w + w - 1;
            if (!centres && usable(e) && usable(f) && usable(e - 1) && usable(f - 1)) {
                const double la = 2.0 * lat[e] - lat[f], lo = 2.0 * lon[e] - lon[f];
                const double la1 = 2.0 * lat[e - 1] - lat[f - 1], lo1 = 2.0 * lon[e - 1] - lon[f - 1];
                if (std::fabs(lo - lo1) <= 90 && std::fabs(lon[e] - lon[f]) <= 90)
                    widen(la + pastColumn * (la - la1), lo + pastColumn * (lo - lo1));
            }
        }
    }
}

// The fine pixels to a 1 km one of the data set in force when it is a 500 m or 250 m field
// whose box comes from the 1 km corner lattice (w x h corners); 0 otherwise.
int fine_lattice_ratio(const float *lat, long w, long h) {
    const SatelliteFileState &s = ATMCOR;
    if (lat != s.workLat || !s.srcLat || s.srcLat == s.workLat || w != s.srcGeoWidth + 1L || h != s.srcGeoHeight + 1L)
        return 0;
    return gryvane::fine_on_1km(s.productType, s.srcGeoWidth, s.srcGeoHeight, GEOMETRY.sdsWidth, GEOMETRY.sdsHeight);
}

}  // namespace

const char *gryvane::default_data_set(int type) {
    switch (type) {
    case 0: return RedData[0].name;
    case 1: return RedData[1].name;
    case 2: return "EV_250_RefSB";
    case 3: return "Coarse Resolution Surface Reflectance Band 1";
    case 4: return "500m Surface Reflectance Band 1";
    case 5: return "sur_refl_b01";
    case 6: return "1km Surface Reflectance Band 1";
    case 7: return "250m Surface Reflectance Band 1";
    case 8: return "IDS Surface Reflectance Band 1";
    default: return nullptr;
    }
}

void gryvane::user_box_or_data_box() {
    UserGeometry &u = USERGEOMETRY;
    if (u.latMin != u.latMax) return;
    const double *b = TOWOMOD.workBox;
    u.lonMin = b[0], u.lonMax = b[1], u.latMin = b[2], u.latMax = b[3];
}

void gryvane::request_user_box() {
    user_box_or_data_box();
    const UserGeometry &u = USERGEOMETRY;
    double *r = TOWOMOD.requestedBox;
    r[0] = u.lonMin, r[1] = u.lonMax, r[2] = u.latMin, r[3] = u.latMax;
}

bool gryvane::fits_index_maps(int32_t w, int32_t h) {
    if (w <= 32767 && h <= 32767) return true;
    hdf_message("Data set too large: at most 32767 rows and columns!!");
    return false;
}

int is_a_reprojection() {
    const int type = ATMCOR.productType;
    return GEOMETRY.gridParams.code != -1 && (type == 5 || type == 9 || type == 98) ? 1 : 0;
}

namespace {

// Some two neighbouring positions (in a row or a column) lie more than half a turn apart:
// the pixel between them crosses the date line.
bool neighbours_across_date_line(const float *lon, const float *lat, long width, long height) {
    auto valid = [&](long i) { return std::fabs(lat[i]) <= 90 && std::fabs(lon[i]) <= 180; };
    auto across = [&](long i, long j) { return valid(i) && valid(j) && std::fabs(lon[i] - lon[j]) > 180; };
    for (long r = 0; r < height; r++)
        for (long k = 0; k < width; k++) {
            const long i = r * width + k;
            if ((k + 1 < width && across(i, i + 1)) || (r + 1 < height && across(i, i + width))) return true;
        }
    return false;
}

}  // namespace

// Clamped extremes; a colatitude array (maximum above 90) is brought back by 90.
void compute_correctedlatlon(double *lonMin, double *lonMax, double *latMin, double *latMax,
                             const float *longitudes, const float *latitudes, int32_t width,
                             int32_t height) {
    const long n = (width > 0 && height > 0) ? (long)width * height : 0;
    if (n == 0 || !longitudes || !latitudes) return;
    const bool wide = GEOMETRY.lonShifted != 0;
    const double latLimit = wide ? 180.0 : 90.0, lonLimit = wide ? 360.0 : 180.0;
    // The first values start the extremes, clamped like every other (a fill value there
    // would otherwise become the box).
    double a = std::clamp((double)longitudes[0], -lonLimit, lonLimit), b = a;
    double c = std::clamp((double)latitudes[0], -latLimit, latLimit), d = c;
    for (long i = 0; i < n; i++) {
        const double lat = std::clamp((double)latitudes[i], -latLimit, latLimit);
        const double lon = std::clamp((double)longitudes[i], -lonLimit, lonLimit);
        c = std::min(c, lat);
        d = std::max(d, lat);
        a = std::min(a, lon);
        b = std::max(b, lon);
    }
    if (d > 90.0) {
        c -= 90.0;
        d -= 90.0;
    } else if (!wide && (d > kNearPole || c < -kNearPole) && width > 1 && height > 1) {
        // A swath over a pole holds every longitude up to it, though no point lies on it.
        for (long r = 0; r + 1 < height; r++)
            for (long k = 0; k + 1 < width; k++) {
                const long i = r * width + k, q[4] = {i, i + 1, i + width + 1, i + width};
                if (!(std::fabs(latitudes[i]) > kNearPole)) continue;
                bool usable = true;
                for (long j : q)
                    usable = usable && std::fabs(latitudes[j]) <= 90 && std::fabs(longitudes[j]) <= 180 &&
                             (latitudes[j] > 0) == (latitudes[i] > 0);
                const float lo[4] = {longitudes[q[0]], longitudes[q[1]], longitudes[q[2]], longitudes[q[3]]};
                if (!usable || !gryvane::around_pole(lo)) continue;
                if (latitudes[i] > 0) d = 90.0;
                else c = -90.0;
                a = -180.0, b = 180.0;
            }
    }
    // A swath that crosses the date line as read reaches 180 on both sides, though no point
    // lies on it: the pixels across it cover the cells by 180 that the points' extremes leave
    // out.
    if (!wide && b - a > 180 && (a > -180 || b < 180) &&
        neighbours_across_date_line(longitudes, latitudes, width, height))
        a = -180.0, b = 180.0;
    *lonMin = a, *lonMax = b, *latMin = c, *latMax = d;
}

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
    widen_to_fine_footprints(box, lat, lon, width, height, fine_lattice_ratio(lat, width, height));
    if (is_CERESFORMAT() && box[1] - box[0] > 100.0) {
        box[0] = -180, box[1] = 180, box[2] = -90, box[3] = 90;
    }
}

void set_pixel_size() {
    double x = native_pixel(ATMCOR.productType), y = x;
    if (x == 0) {
        if (is_a_reprojection()) {
            x = GEOMETRY.gridParams.pixelSizeLon;
            y = GEOMETRY.gridParams.pixelSizeLat;
        } else if (GEOMETRY.sdsWidth != 0 && GEOMETRY.sdsHeight != 0) {
            float lonMin, lonMax, latMin, latMax;
            get_onelignerange(&lonMin, &lonMax, &latMin, &latMax);
            x = (float)((lonMax - lonMin) / (float)GEOMETRY.sdsWidth);
            y = (float)((latMax - latMin) / (float)GEOMETRY.sdsHeight);
        } else {
            x = y = kOneKm;
        }
    }
    if (!is_a_reprojection() && !MISC_OPTIONS.linearNoCos)
        x = std::fabs(x * std::cos((GEOMETRY.latMin + GEOMETRY.latMax) / 2 * PI180));
    paramsTO.pixelSizeLon = x;
    paramsTO.pixelSizeLat = y;
}

void compute_ideal_sizes(double lonMin, double lonMax, double latMin, double latMax,
                         int32_t *width, int32_t *height, ProjectionParams params) {
    const bool measure = width && height;
    set_pixel_size();
    const UserGeometry &u = USERGEOMETRY;
    const double px = u.pixelX != 0 ? u.pixelX : paramsTO.pixelSizeLon;
    const double py = u.pixelY != 0 ? u.pixelY : paramsTO.pixelSizeLat;
    const int code = params.code;
    // The native pixel of the data set in force; its width narrowed by the cosine of the
    // granule's middle latitude as set_pixel_size narrows it (not on grids, nor with
    // "LinearNoCos=").
    double ax = 0, ay = 0;
    native_pixel_arc(&ax, &ay);
    const bool degreeGrid = GEOMETRY.gridParams.code == 28;
    const double narrow = is_a_reprojection() || MISC_OPTIONS.linearNoCos
                              ? 1.0
                              : std::fabs(std::cos((GEOMETRY.latMin + GEOMETRY.latMax) / 2 * PI180));
    if (!degreeGrid) ax *= narrow;
    if (code == 28) {
        double sx = std::fabs(lonMax - lonMin), sy = std::fabs(latMax - latMin);
        double cx = ax, cy = ay;
        if (u.pixelX != 0) sx *= params.majorAxis * PI180, cx = u.pixelX;
        if (u.pixelY != 0) sy *= params.majorAxis * PI180, cy = u.pixelY;
        if (measure) *width = size_of(sx / cx + 0.5), *height = size_of(sy / cy + 0.5);
        return;
    }
    if (code == 29 || code == 30) {
        double sx = std::fabs(lonMax - lonMin), sy = std::fabs(latMax - latMin);
        if (u.pixelX != 0) sx *= params.majorAxis * PI180;
        if (u.pixelY != 0) sy *= params.majorAxis * PI180;
        if (measure) *width = size_of(sx / px + 0.5), *height = size_of(sy / py + 0.5);
        return;
    }
    double xMin, xMax, yMin, yMax;
    if (code == 27) {
        if (is_spec_projection(lonMin, lonMax, latMin, latMax)) {
            xMin = lonMin, xMax = lonMax, yMin = latMin, yMax = latMax;
        } else {
            xMin = 1, xMax = 6480, yMin = 1, yMax = 3240;
            if (measure)
                get_prominmax(lonMin, lonMax, latMin, latMax, &xMin, &xMax, &yMin, &yMax,
                              TOPROJECT, code);
        }
        if (measure) *width = size_of(xMax - xMin + 1.0), *height = size_of(yMax - yMin + 1.0);
        return;
    }
    GranuleGeometry &g = GEOMETRY;
    g.centreLat = (latMin + latMax) / 2;
    g.centreLon = (lonMin + lonMax) / 2;
    if (lonMin == g.lonMin && lonMax == g.lonMax && latMin == g.latMin && latMax == g.latMax)
        compute_best_latlon_shift(1, &g.centreLat, &g.centreLon, nullptr, nullptr);
    const double savedLat = params.centreLat, savedLon = params.centreLon;
    params.centreLat = g.centreLat;
    params.centreLon = g.centreLon;
    init_projection(params);
    // The box's lattice of forward transforms is most of the cost.
    if (measure)
        get_prominmax(lonMin, lonMax, latMin, latMax, &xMin, &xMax, &yMin, &yMax, TOPROJECT, code);
    params.centreLat = savedLat;
    params.centreLon = savedLon;
    init_projection(params);
    if (!measure) return;
    const double mx = u.pixelX != 0 ? u.pixelX : params.majorAxis * ax * PI180;
    const double my = u.pixelY != 0 ? u.pixelY : params.majorAxis * ay * PI180;
    *width = size_of((xMax - xMin) / mx + 0.5);
    *height = size_of((yMax - yMin) / my + 0.5);
}

void compute_ideal_size_and_shift(ProjectionParams *params) {
    GranuleGeometry &g = GEOMETRY;
    if (is_a_reprojection()) {
        g.idealWidth = g.gridWidth;
        g.idealHeight = g.gridHeight;
        g.centreLat = g.gridParams.centreLat;
        g.centreLon = g.gridParams.centreLon;
    } else {
        compute_ideal_sizes(g.lonMin, g.lonMax, g.latMin, g.latMax, &g.idealWidth,
                            &g.idealHeight, *params);
        if (params->code == 27 || params->code == 28 || params->code == 30)
            g.centreLat = g.centreLon = 0;
        else
            compute_best_latlon_shift(1, &g.centreLat, &g.centreLon, nullptr, nullptr);
    }
    if (params->centreLon == 8421) params->centreLon = g.centreLon;
}

int compute_image_dimension_set_towomod(int productBand, const char *fileName, int width,
                                        int height, int32_t *askedWidth,
                                        int32_t *askedHeight) {
    ReprojectionState &t = TOWOMOD;
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    int flag = 0;
    set_1km500mMOD09(sd, &flag);
    int32_t sw = 0, sh = 0;
    bool found = false;
    const int type = ATMCOR.productType;
    const char *name = productBand == 1 && type >= 0 && type <= 8 ? gryvane::default_data_set(type) : nullptr;
    if (name) found = get_sdsslicesize(sd, name, &sw, &sh) == 1;
    if (!found) {
        const int32_t entry = HDFFILE.current;
        if (entry < 0 || entry >= CONTENT_SLOTS) {
            hdf_message("No selected SDS!!");
            return 0;
        }
        if (!get_sdsslicesizebyindex(fileName, entry, sd, HDFFILE.index[entry], &sw, &sh))
            sw = sh = 0;
    }
    if (!gryvane::fits_index_maps(sw, sh)) return 0;
    t.dataWidth = t.fullDataWidth = sw;
    t.dataHeight = t.fullDataHeight = sh;

    int32_t ww = sw, wh = sh;
    if (paramsTO.code != 30) {
        double *box = t.workBox;
        UserGeometry &u = USERGEOMETRY;
        if (box[0] == box[1]) box[0] = GEOMETRY.lonMin, box[1] = GEOMETRY.lonMax;
        if (box[2] == box[3]) box[2] = GEOMETRY.latMin, box[3] = GEOMETRY.latMax;
        if (u.lonMin == u.lonMax) u.lonMin = box[0], u.lonMax = box[1];
        if (u.latMin == u.latMax) u.latMin = box[2], u.latMax = box[3];
        if (u.latMin != u.latMax) t.requestedBox[2] = u.latMin, t.requestedBox[3] = u.latMax;
        if (u.lonMin != u.lonMax) t.requestedBox[0] = u.lonMin, t.requestedBox[1] = u.lonMax;
        // A full size asked (more than one pixel) is the size: the box need not be measured.
        const bool sized = width > 0 && height > 0 && (width > 1 || height > 1);
        compute_ideal_sizes(u.lonMin, u.lonMax, u.latMin, u.latMax, sized ? nullptr : &ww,
                            sized ? nullptr : &wh, paramsTO);
    }

    int32_t aw = width, ah = height;
    if (width > 0 && height <= 0)
        ah = ww != 0 ? float_to_int<int32_t>((double)width * wh / ww) : 0;
    else if (height > 0 && width <= 0)
        aw = wh != 0 ? float_to_int<int32_t>((double)height * ww / wh) : 0;
    // Without a size, or one that cannot be derived, the working size is asked.
    if (aw <= 0 || ah <= 0) aw = ww, ah = wh;

    if (width > 1 || height > 1) t.requestedWidth = aw, t.requestedHeight = ah;
    t.imageWidth = t.requestedWidth;
    t.imageHeight = t.requestedHeight;

    if (paramsTO.code == 30) {
        if (t.requestedWidth == 0) {
            t.requestedWidth = t.imageWidth = aw;
            t.requestedHeight = t.imageHeight = ah;
        }
        double srcW = aw, srcH = ah;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        shift_zoom_index(&x0, &y0, &x1, &y1);
        if (y0 != y1) srcW = x1 - x0, srcH = y1 - y0;
        const double reqW = t.requestedWidth, reqH = t.requestedHeight;
        if (t.squarePixel && reqW > 0 && reqH > 0 && srcW > 0 && srcH > 0) {
            const double ry = srcH / reqH, rx = srcW / reqW;
            double scale;
            if (ry > rx) scale = srcW / ry > reqW ? rx : ry;
            else scale = srcH / rx > reqH ? ry : rx;
            t.xScale = t.yScale = 1 / scale;
            t.imageHeight = float_to_int<int32_t>(srcH / scale + 0.5);
            t.imageWidth = float_to_int<int32_t>(srcW / scale + 0.5);
        } else if (!t.squarePixel && srcW > 0 && srcH > 0) {
            t.xScale = reqW / srcW;
            t.yScale = reqH / srcH;
        }
        t.gridWidth = aw;
        t.gridHeight = ah;
    }
    if (askedWidth) *askedWidth = aw;
    if (askedHeight) *askedHeight = ah;
    USERGEOMETRY.width = aw;
    USERGEOMETRY.height = ah;
    if (t.requestedWidth == 0 || t.requestedHeight == 0) {
        t.requestedWidth = t.imageWidth = ww;
        t.requestedHeight = t.imageHeight = wh;
    }
    return 1;
}

namespace gryvane {
namespace {

// Range and centre given when every latitude band still wraps around the globe.
void date_line_fallback(double *centreLon, double *lonMin, double *lonMax) {
    if (lonMin) *lonMin = -180;
    if (lonMax) *lonMax = -170;
    *centreLon = -170;
}

}  // namespace
}  // namespace gryvane

void compute_best_latlon_shift(int, double *centreLat, double *centreLon, double *lonMin,
                               double *lonMax) {
    const GranuleGeometry &g = GEOMETRY;
    *centreLat = (g.latMin + g.latMax) / 2;
    *centreLon = (g.lonMin + g.lonMax) / 2;
    const bool range = lonMin && lonMax;
    if (range) {
        *lonMin = g.lonMin;
        *lonMax = g.lonMax;
    }
    if (!(std::fabs(g.lonMax - g.lonMin) >= 160)) return;
    const float step = range ? 2.0f : 0.5f;
    if (!range) *centreLat = g.latMax > 0 ? 30 : -30;

    int32_t width = 0, height = 0;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&width, &height, &lat, &lon);
    if (!lat || !lon || width <= 0 || height <= 0) return;
    const long count = long(width) * long(height);

    const bool northern = g.latMax > 0;
    float threshold = gryvane::as_float(northern ? g.latMax : g.latMin);
    float low = 99999.0f, high = -99999.0f;
    // Every band is tried at most once, whatever the box holds.
    const int bands = int(360.0f / step) + 2;
    for (int band = 0;; ++band) {
        low = 99999.0f;
        high = -99999.0f;
        if (northern) {
            threshold = threshold - step;
            if (threshold <= g.latMin || band >= bands) return gryvane::date_line_fallback(centreLon, lonMin, lonMax);
        } else {
            threshold = threshold + step;
            if (g.latMax <= threshold || band >= bands) return gryvane::date_line_fallback(centreLon, lonMin, lonMax);
        }
        for (long i = 0; i < count; ++i) {
            // A NaN latitude is in no band.
            if (!(northern ? lat[i] < threshold : lat[i] > threshold)) continue;
            if (lon[i] < low) low = lon[i];
            if (lon[i] > high) high = lon[i];
        }
        if (std::fabs(high - low) < 300.0f) break;
    }
    if (range) {
        *lonMin = low;
        *lonMax = high;
    }
    *centreLon = gryvane::as_float((low + high) / 2.0f);
}
