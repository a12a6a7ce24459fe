// Background fill of a typed buffer.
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
    unsigned char *p = static_cast<unsigned char *>(buffer);
    for (long i = 0; i < count; ++i) std::memcpy(p + i * size, element, size_t(size));
}
