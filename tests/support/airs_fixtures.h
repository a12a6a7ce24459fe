// A synthetic AIRS level-1B radiance granule with the layout of a real one, written with
// the HDF4 library, and its expected values.
#pragma once

#include <string>

namespace gryvane_test {

constexpr int AIRS_FIXTURE_ROWS = 6, AIRS_FIXTURE_COLUMNS = 4, AIRS_FIXTURE_CHANNELS = 2378;
constexpr const char *AIRS_FIXTURE_NAME = "AIRS.2003.01.01.001.L1B.AIRS_Rad.synthetic.hdf";

// Brightness temperature of footprint (x, y) in every channel.
inline double airs_fixture_temperature(int x, int y) { return 240.0 + 10.0 * y + 2.0 * x; }
inline double airs_fixture_latitude(int x, int y) { return 40.0 + 0.25 * y - 0.05 * x; }
inline double airs_fixture_longitude(int x, int y) { return 10.0 + 0.5 * x + 0.02 * y; }
// Radiance (mW m-2 sr-1 (cm-1)-1) of a temperature at a wavenumber, from CODATA 2018 h, c
// and k, independent of the program's constants.
double reference_planck_radiance(double wavenumber, double kelvin);
double reference_planck_temperature(double wavenumber, double radiance);

// Writes dir/name with "radiances" float32 {6, 4, 2378} (Planck radiances of the fixture
// temperatures at each channel's wavenumber, -9999 for every channel of (x 3, y 5) and
// for channel index 99 of (0, 0)), "Latitude"/"Longitude" float32 {6, 4},
// "radiances_QA" uint16 {6, 4, 2378} and "radiances2d" float32 {6, 4}; returns the path.
std::string write_airs_granule(const std::string &dir, const std::string &name = AIRS_FIXTURE_NAME);

}  // namespace gryvane_test
