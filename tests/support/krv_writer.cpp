// Writer of small vector map files for the overlay tests.
#include "support/krv_writer.h"

#include <cstdio>
#include <stdexcept>

namespace gryvane_test {

namespace {

// Writes the low 32 bits of v byte by byte, independent of the host's byte order: 258 becomes 02
// 01 00 00 in little-endian order and 00 00 01 02 otherwise.
void put32(std::string &out, int64_t v, bool little) {
    const uint32_t u = uint32_t(int32_t(v));
    for (int k = 0; k < 4; k++) {
        const int shift = little ? 8 * k : 8 * (3 - k);
        out.push_back(char((u >> shift) & 0xff));
    }
}

}  // namespace

void write_krv(const std::string &path, bool little_endian, int32_t n,
               const std::vector<int32_t> &divisors,
               const std::vector<std::vector<int32_t>> &records, char type, long cut_at,
               int64_t m_override) {
    std::string out = "KRV";
    out.push_back(type);
    out.push_back('\0');
    out.push_back(little_endian ? 1 : 0);
    put32(out, n, little_endian);
    put32(out, m_override >= 0 ? m_override : int64_t(records.size()), little_endian);
    for (int32_t d : divisors) put32(out, d, little_endian);
    // Each record takes exactly n values: with n = 3, {5,6} is written as 5, 6, 0, and values past
    // the third are dropped.
    for (const auto &r : records)
        for (int32_t k = 0; k < n; k++) put32(out, k < int32_t(r.size()) ? r[k] : 0, little_endian);
    // The fixed header takes 14 bytes, so cut_at = 14 ends the file just before the divisors.
    if (cut_at >= 0 && size_t(cut_at) < out.size()) out.resize(size_t(cut_at));
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

}  // namespace gryvane_test
