// SHA-256, to check the embedded update program against the digest taken at build time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gryvane {

class Sha256 {
  public:
    Sha256();
    void update(const void *data, size_t length);
    // Lower-case hexadecimal digest; the object is spent afterwards.
    std::string hex_digest();

  private:
    void block(const unsigned char *p);
    uint32_t h_[8];
    unsigned char buffer_[64];
    size_t used_ = 0;
    uint64_t total_ = 0;
};

}  // namespace gryvane
