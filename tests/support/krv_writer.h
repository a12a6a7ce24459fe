// Writer of small vector map files ("KRV") for the overlay tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gryvane_test {

// Writes a map file: header "KRV", type, byte-order byte, N, M; N divisors; the records
// (each of N values; a first value of -8421 lifts the pen), all in the chosen byte order.
// `records` of size M. cut_at >= 0 truncates the file to that many bytes. `m_override`
// >= 0 announces that many records whatever `records` holds.
void write_krv(const std::string &path, bool little_endian, int32_t n,
               const std::vector<int32_t> &divisors,
               const std::vector<std::vector<int32_t>> &records, char type = '0',
               long cut_at = -1, int64_t m_override = -1);

// A record of longitude and latitude in millidegrees (divisors 1000).
inline std::vector<int32_t> krv_point(double lon, double lat) {
    return {int32_t(lon * 1000 + (lon < 0 ? -0.5 : 0.5)), int32_t(lat * 1000 + (lat < 0 ? -0.5 : 0.5))};
}
inline std::vector<int32_t> krv_lift() { return {-8421, 0}; }

}  // namespace gryvane_test
