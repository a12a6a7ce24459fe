// A 1 km level-1B granule opened as the program opens it, whose true-colour bands come out
// at one corrected reflectance everywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "granule_fixture.h"

namespace modis_test {

// Corrected reflectance x 10000 of every pixel of the uniform granule: digital number 3277
// (0.2 at the scale 2^-14) over the correction terms A 2 and B 0.
constexpr int16_t kUniformReflectance = 1000;

struct SceneOptions {
    float termA[3] = {2, 2, 2};  // correction term A of red, green and blue (B is 0)
    float dlat = 3, dlon = 4;    // extent of the geolocation from 40 N, 10 E
    // Digital numbers by data set, band, row and column instead of the uniform 3277.
    std::function<uint16_t(const std::string &, int, int, int)> dn;
};

class UniformLevel1BTest : public GranuleTest {
protected:
    // Writes the level-1B set into `dir`, opens its 1 km file and puts the correction terms
    // in place as the view geometry would leave them; the 1 km file's name.
    static std::string open_uniform_level1b(const std::string &dir,
                                            const SceneOptions &scene = {});
};

}  // namespace modis_test
