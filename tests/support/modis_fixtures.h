// Small MODIS-like granules written with the HDF4 library: a level-1B 1 km file with its
// channel band lists, ECS metadata and coarse geolocation, geolocation companions, and
// swaths with chosen latitude/longitude fields.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <hdf/hntdefs.h>

#include "support/hdf_fixtures.h"

namespace gryvane_test {

// A float32 data set of rows x columns whose value at (r, c) is f(r, c).
HdfDataSet float_grid(const std::string &name, int rows, int columns,
                      const std::function<float(int, int)> &f);

// Latitude/Longitude pair filling lat0..lat0+dlat, lon0..lon0+dlon over rows x columns.
std::vector<HdfDataSet> latlon_pair(int rows, int columns, float lat0, float dlat, float lon0,
                                    float dlon);

// ECS core metadata with the given values; an empty value leaves its object out.
std::string ecs_metadata(const std::string &date, const std::string &time,
                         const std::string &dayNight);

// A level-2 aerosol-like granule of 21 x 21 points, 0.5 degree apart from (lat0, lon0), whose
// data set "AOD" holds `value` everywhere (int16, or int32 when `type` says so).
void write_aod_granule(const std::string &path, float lat0, float lon0, int32_t value,
                       const std::string &dayNight = "Day", int32_t type = DFNT_INT16);

// A 40 x 30 gridded coarse surface-reflectance file on a regular lattice of 0.05 degree from
// (41.5, 10) southward and eastward: bands 1, 4 and 3 at 2000, 1000 and 500.
void write_coarse_reflectance_grid(const std::string &path);

struct Level1BOptions {
    std::string refsb250 = "1,2";          // band_names of EV_250_Aggr1km_RefSB
    std::string refsb500 = "3,4,5,6,7";    // of EV_500_Aggr1km_RefSB
    std::string emissive = "20,21,22,23,24,25,27,28,29,30,31,32,33,34,35,36";
    bool withGeolocation = true;           // 5 km Latitude/Longitude
    std::string metadata = ecs_metadata("2004-05-02", "12:34:00.000000", "Day");
};

// A 1 km level-1B file of 20 rows x 15 columns.
void write_level1b_1km(const std::string &path, const Level1BOptions &options = {});
// A 250 m level-1B file: EV_250_RefSB with bands "1,2".
void write_level1b_250m(const std::string &path);
// A geolocation companion with a 1 km Latitude/Longitude pair of 20 x 15.
void write_geolocation_companion(const std::string &path);
// A file with one small data set of the given name.
void write_named_set(const std::string &path, const std::string &setName,
                     const std::vector<int32_t> &dims = {4, 4});

// A level-1B set of one acquisition named like real granules (".A2004123.1030.005..."):
// MOD021KM (40 x 30), MOD02HKM (80 x 60), MOD02QKM (160 x 120) and MOD03 (40 x 30 with
// 8 x 6 tie points of latitude/longitude). The reflective data sets carry band_names,
// reflectance_scales (2^-14) and reflectance_offsets; their digital numbers come from
// `dn(set name, band index, row, column)`.
struct Level1BSet {
    std::string oneKm, halfKm, quarterKm, geolocation;
};
struct Level1BSetOptions {
    std::function<uint16_t(const std::string &, int, int, int)> dn;  // empty: a pattern
    float offset = 0;                  // reflectance_offsets of every band (0 or 256)
    float lat0 = 40, dlat = 3, lon0 = 10, dlon = 4;  // geolocation box of the tie points
    bool withHalfKm = true;
    bool withGeolocation = true;
    // The 1 km file also holds EV_1KM_RefSB (bands 8-19, 26) and EV_1KM_Emissive (bands
    // 20-36 but 26) with radiance_scales 2^-10 and radiance_offsets 0.
    bool withEmissive = false;
};
Level1BSet write_level1b_set(const std::string &dir, const Level1BSetOptions &options = {});

}  // namespace gryvane_test

namespace gryvane_test {

// A level-1B 1 km granule of whole 10-line scans and its MOD03 companion on a regular
// latitude/longitude lattice: pixel (r, c) lies at latitude lat0 - step * r and longitude
// lon0 + step * c (the first row is the northern one, as in a descending daytime
// granule). Every reflective band holds `dn`, except for a block of 2 * half + 1 pixels
// around (brightRow, brightColumn) holding `brightDn`. The companion carries the angle
// and height grids that the corrections read.
struct LatticeGranuleOptions {
    std::string name = "A2003001.1200.005";   // acquisition part of both file names
    int rows = 200, columns = 200;            // rows a multiple of 10
    float lat0 = 42.99f, lon0 = 3.0f, step = 0.01f;
    uint16_t dn = 1600, brightDn = 14000;     // of reflectance scale 2^-14
    int brightRow = 99, brightColumn = 100, half = 1;
    std::string dayNight = "Day";             // DAYNIGHTFLAG of both files' metadata
    // EV_1KM_RefSB and EV_1KM_Emissive too: bands 20, 29, 31, 32 at radiances 0.5, 7, 8
    // and 7.5 (scale 2^-10) everywhere.
    bool withEmissive = false;
    // A MOD02HKM companion of 2 rows x 2 columns per 1 km pixel: EV_250_Aggr500_RefSB
    // like the 1 km bands, EV_500_RefSB holding `halfKmDn[band]` for bands 3 to 7.
    bool withHalfKm = false;
    uint16_t halfKmDn[5] = {1600, 10000, 3000, 6000, 4000};
    // A MOD02QKM companion of 4 rows x 4 columns per 1 km pixel: EV_250_RefSB (bands 1, 2).
    bool withQuarterKm = false;
    // When set: band b of EV_500_RefSB and of EV_250_RefSB holds fineValue(b, row, column)
    // instead, and the centre of 1 km pixel (r, c) lies at position(r, c) instead of on the
    // lattice.
    std::function<uint16_t(int, int, int)> fineValue;
    std::function<void(int, int, float *, float *)> position;
    // Angle grids of the companion in hundredths of a degree; empty: solar zenith 3000,
    // solar azimuth 15000, sensor zenith and azimuth 0. Without them the companion holds
    // only the positions and heights.
    bool withAngleGrids = true;
    std::function<int16_t(int, int)> solarZenith, sensorZenith, solarAzimuth, sensorAzimuth;
};
struct LatticeGranule {
    std::string oneKm, geolocation, halfKm, quarterKm;
};
LatticeGranule write_lattice_granule(const std::string &dir,
                                     const LatticeGranuleOptions &options = {});
// The default day granule and, in the same directory, a night one just north of it
// (A2003001.1205.005): a list of both that mosaics take or eject by day and night. Gives
// the day granule.
LatticeGranule write_day_and_night_granules(const std::string &dir);

}  // namespace gryvane_test

namespace gryvane_test {

// A swath along a great circle on the sphere: pixel (rows/2, columns/2) lies at (lat, lon),
// the track leaves it at `heading` degrees east of north, and pixels are `km` apart along
// and across. Rows and columns may be fractional (pixel corners). With `scanRows`, the rows
// come in scans of that many whose along-track extent grows by `bowTie` times the square
// of the distance from the middle column (1 at the edges), so that neighbouring scans
// overlap there.
struct GreatCircleSwath {
    double lat, lon, heading, km;
    int columns, rows;
    int scanRows = 0;
    double bowTie = 0;
    void at(double row, double column, double *latitude, double *longitude) const;
    // Positions of a width x height lattice of pixels, row-major, as float arrays.
    void fill(int width, int height, std::vector<float> *latitude, std::vector<float> *longitude) const;
};

// "Latitude"/"Longitude" 20 x 30 on a 0.1 degree lattice (row 0 at 41.9 N, column 0 at
// 10 E), "Bands" uint8 3 x 20 x 30 with layer 1 = 2 x column, layer 2 = row, layer 3 =
// 2 x (29 - column), and "Flat" uint8 20 x 30 of 7: the sources of a user RGB composite.
void write_user_rgb_fixture(const std::string &path);

// Great-circle distance in km between two positions in degrees.
double distance_km(double lat1, double lon1, double lat2, double lon2);

}  // namespace gryvane_test
