// The synthetic AIRS granule of the tests.
#include "support/airs_fixtures.h"

#include <cmath>
#include <vector>

#include <hdf/mfhdf.h>

#include "airs/airs.h"
#include "support/hdf_fixtures.h"

namespace gryvane_test {

namespace {
// Builds the synthetic granule from Planck's law with its own physical constants, so expected
// values do not lean on the program's. The two reference functions are inverses of each other and
// use the same units. The writer computes each footprint's temperature, turns it into a radiance
// per channel, overwrites chosen samples with the fill value and stores five data sets in one HDF
// file.
constexpr double kPlanck = 6.62607015e-34;   // J s
constexpr double kLight = 299792458.0;       // m s-1
constexpr double kBoltzmann = 1.380649e-23;  // J K-1
}  // namespace

double reference_planck_radiance(double wavenumber, double kelvin) {
    // B(nu) in W m-2 sr-1 (m-1)-1 with nu in m-1, then per cm-1 and in mW.
    const double nu = wavenumber * 100.0;
    // expm1 keeps its precision when the exponent is small, where exp(x) - 1 would lose digits;
    // log1p does the same in the inverse.
    const double b = 2.0 * kPlanck * kLight * kLight * nu * nu * nu /
                     std::expm1(kPlanck * kLight * nu / (kBoltzmann * kelvin));
    return b * 100.0 * 1000.0;
}

double reference_planck_temperature(double wavenumber, double radiance) {
    const double nu = wavenumber * 100.0;
    const double b = radiance / 1000.0 / 100.0;
    return kPlanck * kLight * nu /
           (kBoltzmann * std::log1p(2.0 * kPlanck * kLight * kLight * nu * nu * nu / b));
}

std::string write_airs_granule(const std::string &dir, const std::string &name) {
    const int R = AIRS_FIXTURE_ROWS, C = AIRS_FIXTURE_COLUMNS, K = AIRS_FIXTURE_CHANNELS;
    std::vector<float> cube(size_t(R) * C * K), lat(size_t(R) * C), lon(size_t(R) * C),
        plane(size_t(R) * C);
    std::vector<uint16_t> qa(size_t(R) * C * K);
    for (int y = 0; y < R; ++y)
        for (int x = 0; x < C; ++x) {
            const size_t p = size_t(y) * C + size_t(x);
            lat[p] = float(airs_fixture_latitude(x, y));
            lon[p] = float(airs_fixture_longitude(x, y));
            plane[p] = float(p);
            for (int k = 0; k < K; ++k) {
                // The channel varies fastest: footprint (x 3, y 5) has p = 5 * 4 + 3 = 23, and its
                // samples start at 23 * 2378 = 54694.
                const size_t i = p * K + size_t(k);
                cube[i] = float(reference_planck_radiance(AIRS_BANDS[k], airs_fixture_temperature(x, y)));
                qa[i] = uint16_t(k % 3);
            }
        }
    // Done after the loop, which would otherwise overwrite the fill values with radiances.
    for (int k = 0; k < K; ++k) cube[(size_t(5) * C + 3) * K + size_t(k)] = -9999.0f;
    cube[99] = -9999.0f;
    HdfDataSet radiances = data_set("radiances", DFNT_FLOAT32, {R, C, K});
    radiances.values = bytes_of(cube);
    HdfDataSet latitude = data_set("Latitude", DFNT_FLOAT32, {R, C});
    latitude.values = bytes_of(lat);
    HdfDataSet longitude = data_set("Longitude", DFNT_FLOAT32, {R, C});
    longitude.values = bytes_of(lon);
    HdfDataSet quality = data_set("radiances_QA", DFNT_UINT16, {R, C, K});
    quality.values = bytes_of(qa);
    HdfDataSet flat = data_set("radiances2d", DFNT_FLOAT32, {R, C});
    flat.values = bytes_of(plane);
    const std::string path = dir + "/" + name;
    write_sds_file(path, {radiances, latitude, longitude, quality, flat});
    return path;
}

}  // namespace gryvane_test
