/*
 * Writes small HDF4 granules with known contents, and works out positions and distances on a
 * sphere for simulated swaths. The writers build HdfDataSet values in memory, gather them in a
 * vector with any global attributes, and hand everything to write_sds_file in one call per file.
 * The level-1B set and lattice writers share reflective_set and emissive_set, where a
 * digital-number function chooses the value by data set name, band, row and column. Arrays are
 * row-major with the band as the slowest index, so loop order and the dimensions given to data_set
 * must agree. The great-circle code keeps no state and writes no file.
 */
#include "support/modis_fixtures.h"

#include <hdf/mfhdf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gryvane_test {

HdfDataSet float_grid(const std::string &name, int rows, int columns,
                      const std::function<float(int, int)> &f) {
    HdfDataSet s = data_set(name, DFNT_FLOAT32, {rows, columns});
    // The product is taken in size_t, so a large grid does not overflow int. The values go in row
    // by row, to match the {rows, columns} dimensions.
    std::vector<float> v((size_t)rows * columns);
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) v[(size_t)r * columns + c] = f(r, c);
    s.values = bytes_of(v);
    return s;
}

std::vector<HdfDataSet> latlon_pair(int rows, int columns, float lat0, float dlat, float lon0,
                                    float dlon) {
    // The divisors are rows - 1 and columns - 1, so that the last row or column reaches the far
    // edge of the box; both counts must therefore be at least 2. With lat0 40 and dlat 1 over 4
    // rows, the latitudes are 40, 40.33, 40.67 and 41. A negative dlat runs southward.
    return {float_grid("Latitude", rows, columns,
                       [=](int r, int) { return lat0 + dlat * r / (rows - 1); }),
            float_grid("Longitude", rows, columns,
                       [=](int, int c) { return lon0 + dlon * c / (columns - 1); })};
}

namespace {

// The value goes between quotes without escaping, so it must hold no quote of its own. The name
// appears twice, at the start and the end of the object.
std::string ecs_object(const std::string &name, const std::string &value) {
    return "    OBJECT                 = " + name +
           "\n      NUM_VAL              = 1\n      VALUE                = \"" + value +
           "\"\n    END_OBJECT             = " + name + "\n";
}

// Sets only the shape and the band_names; no pixel values are filled in here. `bands` has to equal
// the number of names in `list`.
HdfDataSet band_set(const std::string &name, int bands, const std::string &list) {
    HdfDataSet s = data_set(name, DFNT_UINT16, {bands, 20, 15});
    s.attributes.push_back(text_attribute("band_names", list));
    return s;
}

// Counts commas, not numbers: "13lo,13hi" makes two bands. An empty list still gives 1, so the
// data set keeps a band dimension above zero while its band_names text is empty.
int band_count(const std::string &list) {
    return list.empty() ? 1 : 1 + (int)std::count(list.begin(), list.end(), ',');
}

}  // namespace

std::string ecs_metadata(const std::string &date, const std::string &time,
                         const std::string &dayNight) {
    // The enclosing group is written even when all three values are empty, so the result is never
    // an empty string.
    std::string t = "\nGROUP                  = INVENTORYMETADATA\n  GROUPTYPE            = MASTERGROUP\n";
    if (!date.empty()) t += ecs_object("RANGEBEGINNINGDATE", date);
    if (!time.empty()) t += ecs_object("RANGEBEGINNINGTIME", time);
    if (!dayNight.empty()) t += ecs_object("DAYNIGHTFLAG", dayNight);
    t += "END_GROUP              = INVENTORYMETADATA\n\nEND\n";
    return t;
}

void write_level1b_1km(const std::string &path, const Level1BOptions &o) {
    std::vector<HdfDataSet> sets = {
        band_set("EV_1KM_RefSB", 15, "8,9,10,11,12,13lo,13hi,14lo,14hi,15,16,17,18,19,26"),
        band_set("EV_250_Aggr1km_RefSB", band_count(o.refsb250), o.refsb250),
        band_set("EV_500_Aggr1km_RefSB", band_count(o.refsb500), o.refsb500),
        band_set("EV_1KM_Emissive", band_count(o.emissive), o.emissive),
    };
    // The 4 x 3 points stand for 20 x 15 pixels, one per five in each direction. The loop keeps
    // the temporary vector alive until its last element is copied.
    if (o.withGeolocation)
        for (HdfDataSet &s : latlon_pair(4, 3, 40.0f, 1.0f, 10.0f, 1.5f)) sets.push_back(s);
    std::vector<HdfAttribute> globals;
    // An empty text leaves the attribute out of the file, rather than writing one with no content.
    if (!o.metadata.empty()) globals.push_back(text_attribute("CoreMetadata.0", o.metadata));
    write_sds_file(path, sets, globals);
}

void write_level1b_250m(const std::string &path) {
    write_sds_file(path, {band_set("EV_250_RefSB", 2, "1,2")});
}

void write_geolocation_companion(const std::string &path) {
    write_sds_file(path, latlon_pair(20, 15, 40.0f, 1.0f, 10.0f, 1.5f));
}

void write_named_set(const std::string &path, const std::string &setName,
                     const std::vector<int32_t> &dims) {
    write_sds_file(path, {data_set(setName, DFNT_INT16, dims)});
}

namespace {

// Builds a filled reflective data set whose band count comes from the names in `bands`. Without
// o.dn the pattern makes neighbouring bands, rows and columns differ: band 1, row 2, column 3
// holds 1000 + 100 + 14 + 3 = 1117. With o.dn the data set name is passed along, so one function
// can serve several data sets. band_names must stay the first attribute, because emissive_set
// keeps only that one.
HdfDataSet reflective_set(const std::string &name, const std::string &bands, int rows,
                          int columns, const Level1BSetOptions &o) {
    const int count = band_count(bands);
    HdfDataSet s = data_set(name, DFNT_UINT16, {count, rows, columns});
    std::vector<uint16_t> v((size_t)count * rows * columns);
    for (int b = 0; b < count; b++)
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < columns; c++)
                v[((size_t)b * rows + r) * columns + c] =
                    o.dn ? o.dn(name, b, r, c) : (uint16_t)(1000 + 100 * b + 7 * r + c);
    s.values = bytes_of(v);
    s.attributes.push_back(text_attribute("band_names", bands));
    // Scales and offsets hold one number per band, in the order of band_names. At 2^-14 and offset
    // 0, a digital number of 1600 stands for a reflectance of about 0.098.
    s.attributes.push_back(number_attribute("reflectance_scales", DFNT_FLOAT32,
                                            std::vector<float>((size_t)count, 1.0f / 16384)));
    s.attributes.push_back(number_attribute("reflectance_offsets", DFNT_FLOAT32,
                                            std::vector<float>((size_t)count, o.offset)));
    return s;
}

// The emissive data set with radiance scales 2^-10 and offsets 0.
HdfDataSet emissive_set(int rows, int columns, const Level1BSetOptions &o) {
    HdfDataSet e = reflective_set("EV_1KM_Emissive",
                                  "20,21,22,23,24,25,27,28,29,30,31,32,33,34,35,36", rows, columns, o);
    // Drops the reflectance scales and offsets and keeps band_names, the first attribute, before
    // the radiance pair is added. The 16 entries in each of the new lists match the 16 names
    // above.
    e.attributes.resize(1);
    e.attributes.push_back(number_attribute("radiance_scales", DFNT_FLOAT32,
                                            std::vector<float>(16, 1.0f / 1024)));
    e.attributes.push_back(number_attribute("radiance_offsets", DFNT_FLOAT32,
                                            std::vector<float>(16, 0.0f)));
    return e;
}

}  // namespace

// Writes up to four files that share one name tail and one metadata text. All four paths are
// filled in even when withHalfKm or withGeolocation is off, so a path in the result does not prove
// that its file was written.
Level1BSet write_level1b_set(const std::string &dir, const Level1BSetOptions &o) {
    const std::string tail = ".A2004123.1030.005.2004124000000.hdf";
    Level1BSet set{dir + "/MOD021KM" + tail, dir + "/MOD02HKM" + tail, dir + "/MOD02QKM" + tail,
                   dir + "/MOD03" + tail};
    // The date agrees with the file names: day 123 of the leap year 2004 is 2 May, at 10:30.
    const std::vector<HdfAttribute> meta = {
        text_attribute("CoreMetadata.0", ecs_metadata("2004-05-02", "10:30:00.000000", "Day"))};
    std::vector<HdfDataSet> km = {
        reflective_set("EV_250_Aggr1km_RefSB", "1,2", 30, 40, o),
        reflective_set("EV_500_Aggr1km_RefSB", "3,4,5,6,7", 30, 40, o),
    };
    if (o.withEmissive) {
        km.push_back(reflective_set("EV_1KM_RefSB",
                                    "8,9,10,11,12,13lo,13hi,14lo,14hi,15,16,17,18,19,26", 30,
                                    40, o));
        km.push_back(emissive_set(30, 40, o));
    }
    // These 6 x 8 tie points cover the same box as the 30 x 40 positions of the geolocation file,
    // so the corner values of both grids agree.
    for (HdfDataSet &s : latlon_pair(6, 8, o.lat0, o.dlat, o.lon0, o.dlon)) km.push_back(s);
    write_sds_file(set.oneKm, km, meta);
    if (o.withHalfKm)
        write_sds_file(set.halfKm,
                       {reflective_set("EV_250_Aggr500_RefSB", "1,2", 60, 80, o),
                        reflective_set("EV_500_RefSB", "3,4,5,6,7", 60, 80, o)},
                       meta);
    write_sds_file(set.quarterKm, {reflective_set("EV_250_RefSB", "1,2", 120, 160, o)}, meta);
    if (o.withGeolocation)
        write_sds_file(set.geolocation, latlon_pair(30, 40, o.lat0, o.dlat, o.lon0, o.dlon),
                       meta);
    return set;
}

}  // namespace gryvane_test

namespace gryvane_test {

namespace {

// Without `f`, every cell keeps `value`; with it, every cell is overwritten and `value` no longer
// matters.
HdfDataSet int16_grid(const std::string &name, int rows, int columns,
                      const std::function<int16_t(int, int)> &f, int16_t value) {
    HdfDataSet s = data_set(name, DFNT_INT16, {rows, columns});
    std::vector<int16_t> v((size_t)rows * columns, value);
    if (f)
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < columns; c++) v[(size_t)r * columns + c] = f(r, c);
    s.values = bytes_of(v);
    return s;
}

}  // namespace

// Writes the 1 km file and its geolocation file, plus the finer companions asked for. A companion
// that is not written has an empty path in the result. The path list is positional and has the
// geolocation second, unlike Level1BSet, where it comes last.
LatticeGranule write_lattice_granule(const std::string &dir, const LatticeGranuleOptions &o) {
    LatticeGranule g{dir + "/MOD021KM." + o.name + ".hdf", dir + "/MOD03." + o.name + ".hdf",
                     o.withHalfKm ? dir + "/MOD02HKM." + o.name + ".hdf" : "",
                     o.withQuarterKm ? dir + "/MOD02QKM." + o.name + ".hdf" : ""};
    const std::vector<HdfAttribute> meta = {
        text_attribute("CoreMetadata.0", ecs_metadata("2003-01-01", "12:00:00.000000", o.dayNight))};
    Level1BSetOptions levels;
    // The order of the tests matters: emissive values come first, then fineValue, which overrides
    // halfKmDn for EV_500_RefSB, and last the bright block. The lambda holds `o` by reference, so
    // it must not outlive this call.
    levels.dn = [&](const std::string &set, int band, int r, int c) -> uint16_t {
        // The number is a place in the emissive band list, not a band name: 0, 8 and 10 are bands
        // 20, 29 and 31. With scale 2^-10, 512 gives 0.5, 7168 gives 7, 8192 gives 8, and the 7680
        // of all other bands gives 7.5.
        if (set == "EV_1KM_Emissive")
            return band == 0 ? 512 : band == 8 ? 7168 : band == 10 ? 8192 : 7680;
        if (o.fineValue && (set == "EV_500_RefSB" || set == "EV_250_RefSB")) return o.fineValue(band, r, c);
        if (set == "EV_500_RefSB") return o.halfKmDn[band];
        // Row and column are those of the data set being filled, whatever its resolution. With the
        // default half of 1, the block covers rows 98 to 100 and columns 99 to 101.
        const bool bright = std::abs(r - o.brightRow) <= o.half && std::abs(c - o.brightColumn) <= o.half;
        return bright ? o.brightDn : o.dn;
    };
    // o.position delivers both coordinates at once, so this lambda and the next each call it and
    // keep one of them. Only the returned coordinate is preset from the lattice; the other starts
    // at 0, so position should not rely on its incoming values.
    auto latitude = [&](int r, int c) {
        float la = o.lat0 - o.step * r, lo = 0;
        if (o.position) o.position(r, c, &la, &lo);
        return la;
    };
    auto longitude = [&](int r, int c) {
        float la = 0, lo = o.lon0 + o.step * c;
        if (o.position) o.position(r, c, &la, &lo);
        return lo;
    };
    // The granule's own geolocation every fifth pixel from the third, as in real files.
    const int rows5 = o.rows / 5, columns5 = o.columns / 5;
    // With 200 rows, r runs from 0 to 39 and picks pixel rows 2, 7 and so on up to 197, the middle
    // of each group of five.
    std::vector<HdfDataSet> km = {
        reflective_set("EV_250_Aggr1km_RefSB", "1,2", o.rows, o.columns, levels),
        reflective_set("EV_500_Aggr1km_RefSB", "3,4,5,6,7", o.rows, o.columns, levels),
        float_grid("Latitude", rows5, columns5, [&](int r, int c) { return latitude(5 * r + 2, 5 * c + 2); }),
        float_grid("Longitude", rows5, columns5, [&](int r, int c) { return longitude(5 * r + 2, 5 * c + 2); }),
    };
    if (o.withEmissive) {
        km.push_back(reflective_set("EV_1KM_RefSB",
                                    "8,9,10,11,12,13lo,13hi,14lo,14hi,15,16,17,18,19,26", o.rows,
                                    o.columns, levels));
        km.push_back(emissive_set(o.rows, o.columns, levels));
    }
    write_sds_file(g.oneKm, km, meta);
    std::vector<HdfDataSet> geo = {float_grid("Latitude", o.rows, o.columns, latitude),
                                   float_grid("Longitude", o.rows, o.columns, longitude),
                                   int16_grid("Height", o.rows, o.columns, nullptr, 0)};
    // The last argument is the constant used when the option holds no function: 3000 is a solar
    // zenith of 30 degrees. Elements of a braced list are const, hence the copy in `s`.
    if (o.withAngleGrids)
        for (HdfDataSet s : {int16_grid("SensorZenith", o.rows, o.columns, o.sensorZenith, 0),
                             int16_grid("SensorAzimuth", o.rows, o.columns, o.sensorAzimuth, 0),
                             int16_grid("SolarZenith", o.rows, o.columns, o.solarZenith, 3000),
                             int16_grid("SolarAzimuth", o.rows, o.columns, o.solarAzimuth, 15000)})
            geo.push_back(s);
    write_sds_file(g.geolocation, geo, meta);
    // The bands double in both directions, but Latitude and Longitude stay at the 1 km size, one
    // position per 2 x 2 pixels.
    if (o.withHalfKm)
        write_sds_file(g.halfKm,
                       {reflective_set("EV_250_Aggr500_RefSB", "1,2", 2 * o.rows, 2 * o.columns, levels),
                        reflective_set("EV_500_RefSB", "3,4,5,6,7", 2 * o.rows, 2 * o.columns, levels),
                        float_grid("Latitude", o.rows, o.columns, latitude),
                        float_grid("Longitude", o.rows, o.columns, longitude)},
                       meta);
    if (o.withQuarterKm)
        write_sds_file(g.quarterKm, {reflective_set("EV_250_RefSB", "1,2", 4 * o.rows, 4 * o.columns, levels)},
                       meta);
    return g;
}

// The night granule needs its own name, or it would overwrite the day files. It starts one degree
// further north, so its rows 100 to 199 (42.99 down to 42.00) cover the same ground as day rows 0
// to 99.
LatticeGranule write_day_and_night_granules(const std::string &dir) {
    const LatticeGranule day = write_lattice_granule(dir);
    LatticeGranuleOptions night;
    night.name = "A2003001.1205.005";
    night.lat0 = 43.99f;
    night.dayNight = "Night";
    write_lattice_granule(dir, night);
    return day;
}

}  // namespace gryvane_test

namespace gryvane_test {

namespace {

constexpr double kEarthKm = 6371.0;
constexpr double kRad = M_PI / 180;

struct Vec3 {
    double x, y, z;
};
Vec3 scaled(double k, Vec3 v) { return {k * v.x, k * v.y, k * v.z}; }
Vec3 sum(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Longitude 0 on the equator is the x axis and the north pole is the z axis; arguments are in
// degrees.
Vec3 unit_of(double lat, double lon) {
    return {std::cos(lat * kRad) * std::cos(lon * kRad), std::cos(lat * kRad) * std::sin(lon * kRad),
            std::sin(lat * kRad)};
}

}  // namespace

// Builds three perpendicular unit vectors at the centre: p outward, `along` in the heading and
// `across` to the right of it, so columns grow to the right of the track. East depends on the
// longitude alone, which keeps it a unit vector even at a pole.
void GreatCircleSwath::at(double row, double column, double *latitude, double *longitude) const {
    const Vec3 p = unit_of(lat, lon);
    const Vec3 east = {-std::sin(lon * kRad), std::cos(lon * kRad), 0};
    const Vec3 north = cross(p, east);
    const double h = heading * kRad;
    const Vec3 along = sum(scaled(std::cos(h), north), scaled(std::sin(h), east));
    const Vec3 across = cross(along, p);
    // Stretches the row about the middle of its scan. With scanRows 10 and bowTie 0.5, row 12 lies
    // in the scan from 10, whose middle is 14.5; at column 0, x is -1 and the row becomes 14.5 -
    // 2.5 * 1.5 = 10.75. Adding 0.5 puts the corner row 9.5 into the scan that starts at 10. The
    // middle column is not moved.
    if (scanRows > 0) {
        const double x = (column - columns / 2.0) / (columns / 2.0);
        const double first = std::floor((row + 0.5) / scanRows) * scanRows, middle = first + (scanRows - 1) / 2.0;
        row = middle + (row - middle) * (1 + bowTie * x * x);
    }
    // Distances become angles in radians: first p turns by `a` along the track, then the result
    // turns by `b` towards `across`. As the vectors are perpendicular, q stays on the unit sphere.
    const double a = (row - rows / 2) * km / kEarthKm, b = (column - columns / 2) * km / kEarthKm;
    const Vec3 q = sum(scaled(std::cos(b), sum(scaled(std::cos(a), p), scaled(std::sin(a), along))),
                       scaled(std::sin(b), across));
    *latitude = std::atan2(q.z, std::hypot(q.x, q.y)) / kRad;
    *longitude = std::atan2(q.y, q.x) / kRad;
}

// Rows and columns count from 0 here, while the swath's own `rows` and `columns` still fix which
// pixel is the centre, even when width and height differ from them. Earlier contents of both
// vectors are replaced.
void GreatCircleSwath::fill(int width, int height, std::vector<float> *latitude,
                            std::vector<float> *longitude) const {
    latitude->assign((size_t)width * height, 0.0f);
    // Takes its size from `latitude`, so that vector has to be sized first.
    longitude->assign(latitude->size(), 0.0f);
    for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++) {
            double la, lo;
            at(r, c, &la, &lo);
            (*latitude)[(size_t)r * width + c] = float(la);
            (*longitude)[(size_t)r * width + c] = float(lo);
        }
}

// The arc tangent of cross product length over dot product stays accurate for very near and nearly
// opposite points, where an arc cosine loses digits. One degree along a meridian gives about
// 111.19 km.
double distance_km(double lat1, double lon1, double lat2, double lon2) {
    const Vec3 a = unit_of(lat1, lon1), b = unit_of(lat2, lon2);
    const Vec3 c = cross(a, b);
    return std::atan2(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z), a.x * b.x + a.y * b.y + a.z * b.z) *
           kEarthKm;
}

void write_user_rgb_fixture(const std::string &path) {
    std::vector<HdfDataSet> sets = latlon_pair(20, 30, 41.9f, -1.9f, 10.0f, 2.9f);
    HdfDataSet bands = data_set("Bands", DFNT_UINT8, {3, 20, 30});
    std::vector<uint8_t> v(3 * 600);
    // Each layer takes 600 values, so layers start at 0, 600 and 1200. Row 5, column 10 has index
    // 160 and holds 20, 5 and 38. The largest value, 58, fits a byte.
    for (int r = 0; r < 20; r++)
        for (int c = 0; c < 30; c++) {
            v[size_t(r) * 30 + c] = uint8_t(2 * c);
            v[600 + size_t(r) * 30 + c] = uint8_t(r);
            v[1200 + size_t(r) * 30 + c] = uint8_t(2 * (29 - c));
        }
    bands.values = bytes_of(v);
    sets.push_back(bands);
    HdfDataSet flat = data_set("Flat", DFNT_UINT8, {20, 30});
    flat.values = bytes_of(std::vector<uint8_t>(600, 7));
    sets.push_back(flat);
    write_sds_file(path, sets);
}


void write_coarse_reflectance_grid(const std::string &path) {
    const int W = 40, H = 30;
    std::vector<HdfDataSet> sets;
    // Names and values are paired by index, so both arrays must keep the order 1, 4, 3.
    const char *names[3] = {"Coarse Resolution Surface Reflectance Band 1",
                            "Coarse Resolution Surface Reflectance Band 4",
                            "Coarse Resolution Surface Reflectance Band 3"};
    const int16_t values[3] = {2000, 1000, 500};
    for (int c = 0; c < 3; c++) {
        HdfDataSet d = data_set(names[c], DFNT_INT16, {H, W});
        d.values = bytes_of(std::vector<int16_t>(size_t(W) * H, values[c]));
        sets.push_back(d);
    }
    // latlon_pair cannot serve here, because its data set names are fixed. Latitudes run from 41.5
    // down to 40.05, longitudes from 10 up to 11.95.
    std::vector<float> lat(size_t(W) * H), lon(lat.size());
    for (int r = 0; r < H; r++)
        for (int j = 0; j < W; j++) {
            lat[size_t(r) * W + j] = 41.5f - 0.05f * r;
            lon[size_t(r) * W + j] = 10.0f + 0.05f * j;
        }
    HdfDataSet la = data_set("Coarse Resolution Latitude", DFNT_FLOAT32, {H, W});
    la.values = bytes_of(lat);
    HdfDataSet lo = data_set("Coarse Resolution Longitude", DFNT_FLOAT32, {H, W});
    lo.values = bytes_of(lon);
    sets.push_back(la);
    sets.push_back(lo);
    write_sds_file(path, sets);
}

// The span of 10 over 21 points gives 20 steps of 0.5 degree; latitude grows with the row, so row
// 0 is the southern edge.
void write_aod_granule(const std::string &path, float lat0, float lon0, int32_t value,
                       const std::string &dayNight, int32_t type) {
    std::vector<HdfDataSet> sets = latlon_pair(21, 21, lat0, 10, lon0, 10);
    HdfDataSet aod = data_set("AOD", type, {21, 21});
    // The element size must match the declared type. Any type other than DFNT_INT32 gets 16-bit
    // values, with `value` narrowed to fit.
    if (type == DFNT_INT32) aod.values = bytes_of(std::vector<int32_t>(21 * 21, value));
    else aod.values = bytes_of(std::vector<int16_t>(21 * 21, (int16_t)value));
    sets.push_back(aod);
    write_sds_file(path, sets,
                   {text_attribute("CoreMetadata.0", ecs_metadata("2000-01-01", "01:00:00.000000", dayNight))});
}

}  // namespace gryvane_test
