// Readers of whole geolocation arrays and the data-set names of latitude and longitude,
// shared by the latitude/longitude discovery and the granule model's geolocation records.
#pragma once

#include <hdf/mfhdf.h>

#include <strings.h>

#include <cstddef>
#include <cstdint>

#include "hdf/sd_calls.h"

namespace gryvane::latlon {

struct Name {
    const char *text;
    size_t length;
};
extern const Name kLatitudeNames[5];
extern const Name kLongitudeNames[4];
extern const Name kCeresColatitude;
extern const Name kCeresLongitude;

inline bool is_named(const char *name, const Name &n) {
    return strncasecmp(name, n.text, n.length) == 0;
}
template <size_t N>
bool is_any(const char *name, const Name (&table)[N]) {
    for (const Name &n : table)
        if (is_named(name, n)) return true;
    return false;
}

// Bytes of one stored value of a geolocation array; 0 for types not read as numbers.
int32_t value_bytes(int32_t type);

void read_error(char tag, int32_t index, const char *name);

void free_floats(float **a);

int32_t columns_of(const hdf_sd::Description &d);

// The whole array (its first plane beyond rank 2) as floats; null on failure.
float *read_whole(int32 sds, const hdf_sd::Description &d);

double into_half_turn(double v);

}  // namespace gryvane::latlon
