// Background fill of a typed buffer.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "workspace/workspace.h"

void memset_background(void *buffer, long count, int numberType, double value) {
    if (!buffer || count < 1) return;
    switch (numberType) {
    case 5: case 6: case 20: case 21: case 22: case 23: case 24: case 25: break;
    default: return;
    }
    // The value is taken in single precision, then stored as a plane element of the type.
    const float v = float(value);
    const int t = get_dravost_deep_type(numberType);
    const int size = get_mem_deep(t);
    unsigned char element[8];
    workspace::convert_elements(ELEMENT_FLOAT32, &v, t, element, 1);
    // Typed stores of the element's bytes where its size is one of a type: a copy per element
    // costs several times more.
    auto fill = [&](auto type) {
        using T = decltype(type);
        T e;
        std::memcpy(&e, element, sizeof e);
        std::fill(static_cast<T *>(buffer), static_cast<T *>(buffer) + count, e);
    };
    const bool aligned = reinterpret_cast<uintptr_t>(buffer) % size_t(size) == 0;
    switch (aligned ? size : 0) {
    case 1: std::memset(buffer, element[0], size_t(count)); return;
    case 2: fill(uint16_t()); return;
    case 4: fill(uint32_t()); return;
    case 8: fill(uint64_t()); return;
    default: break;
    }
    unsigned char *p = static_cast<unsigned char *>(buffer);
    for (long i = 0; i < count; ++i) std::memcpy(p + i * size, element, size_t(size));
}
