// The bytes of an HDF4 file as its damage is written: big-endian fields and the file's
// descriptor blocks (a signature of 4 bytes, then blocks of a count (2 bytes), the next
// block's offset (4) and descriptors of a tag (2), a reference (2), an offset (4) and a
// length (4)).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gryvane_test {

// Big-endian integer of `width` bytes at `at`, and its writing back.
inline uint32_t word_at(const std::string &b, size_t at, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; i++) v = v << 8 | (unsigned char)b[at + size_t(i)];
    return v;
}
inline void put_word(std::string &b, size_t at, int width, uint32_t v) {
    for (int i = width - 1; i >= 0; i--, v >>= 8) b[at + size_t(i)] = char(v);
}

// Offsets of the descriptors of `tag` in the file's descriptor blocks.
inline std::vector<size_t> descriptors_of(const std::string &b, uint16_t tag) {
    std::vector<size_t> found;
    for (size_t block = 4; block != 0 && block + 6 <= b.size();) {
        const uint32_t count = word_at(b, block, 2);
        for (uint32_t i = 0; i < count && block + 6 + 12 * (i + 1) <= b.size(); i++)
            if (word_at(b, block + 6 + 12 * i, 2) == tag) found.push_back(block + 6 + 12 * i);
        const size_t next = word_at(b, block + 2, 4);
        block = next > block ? next : 0;
    }
    return found;
}

}  // namespace gryvane_test
