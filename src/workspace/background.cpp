// Background fill of a typed buffer.
#include <algorithm>
#include <cstdint>

#include "app/numeric.h"
#include "workspace/workspace.h"

namespace {

template <typename T>
void put(void *buffer, long count, T value) {
    T *p = static_cast<T *>(buffer);
    std::fill(p, p + count, value);
}

}  // namespace

void memset_background(void *buffer, long count, int numberType, double value) {
    using gryvane::float_to_int;
    if (!buffer || count < 1) return;
    switch (numberType) {
    case 5: put<float>(buffer, count, (float)value); break;
    case 6: put<double>(buffer, count, value); break;
    case 20: put<int8_t>(buffer, count, float_to_int<int8_t>(value)); break;
    case 21: put<uint8_t>(buffer, count, float_to_int<uint8_t>(value)); break;
    case 22: put<int16_t>(buffer, count, float_to_int<int16_t>(value)); break;
    case 23: put<uint16_t>(buffer, count, float_to_int<uint16_t>(value)); break;
    case 24: put<int32_t>(buffer, count, float_to_int<int32_t>(value)); break;
    case 25: put<uint32_t>(buffer, count, float_to_int<uint32_t>(value)); break;
    default: break;
    }
}
