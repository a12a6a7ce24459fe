// Element types of the workspace planes: their sizes, the type that holds an HDF number
// type, the conversions between them and the background fill of a typed buffer.
#include "hdf/element_types.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace elements {

int type_or_byte(int t) { return t >= 0 && t <= 7 ? t : ELEMENT_UINT8; }
bool is_float(int t) { return t == ELEMENT_FLOAT32 || t == ELEMENT_FLOAT64; }

// Integer element as a 64-bit value, signed or unsigned as its type says.
int64_t load_integer(int t, const unsigned char *p) {
    switch (t) {
    case ELEMENT_UINT16: return load<uint16_t>(p);
    case ELEMENT_INT16: return load<int16_t>(p);
    case ELEMENT_INT32: return load<int32_t>(p);
    case ELEMENT_INT8: return load<int8_t>(p);
    case ELEMENT_UINT32: return load<uint32_t>(p);
    default: return load<uint8_t>(p);
    }
}
double load_real(int t, const unsigned char *p) {
    return t == ELEMENT_FLOAT32 ? double(load<float>(p)) : load<double>(p);
}
// The low-order bits of v in an integer element.
void store_bits(int t, unsigned char *p, int64_t v) {
    switch (t) {
    case ELEMENT_UINT16:
    case ELEMENT_INT16: store<uint16_t>(p, uint16_t(v)); break;
    case ELEMENT_INT32:
    case ELEMENT_UINT32: store<uint32_t>(p, uint32_t(v)); break;
    default: store<uint8_t>(p, uint8_t(v)); break;
    }
}

// Truncation toward zero to 32 bits, saturating; NaN gives the lowest value.
int32_t truncate32(double v) {
    if (std::isnan(v) || v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return int32_t(v);
}
// A value of 2^31 or more keeps its top bit; a smaller one keeps its 32 bits.
uint32_t truncate_unsigned32(double v) {
    if (v >= 2147483648.0) return uint32_t(truncate32(v - 2147483648.0)) | 0x80000000u;
    return uint32_t(truncate32(v));
}

void store_real(int t, unsigned char *p, double v) {
    if (t == ELEMENT_FLOAT32) store<float>(p, float(v));
    else if (t == ELEMENT_FLOAT64) store<double>(p, v);
    else if (t == ELEMENT_UINT32) store<uint32_t>(p, truncate_unsigned32(v));
    else store_bits(t, p, truncate32(v));
}

void convert_one(int from, const unsigned char *src, int to, unsigned char *dst) {
    if (is_float(from)) {
        store_real(to, dst, load_real(from, src));
    } else {
        const int64_t v = load_integer(from, src);
        if (to == ELEMENT_FLOAT32) store<float>(dst, float(v));
        else if (to == ELEMENT_FLOAT64) store<double>(dst, double(v));
        else store_bits(to, dst, v);
    }
}

}  // namespace elements

namespace workspace {

using elements::convert_one;
using elements::type_or_byte;

void convert_elements(int from, const void *source, int to, void *destination, long count) {
    from = type_or_byte(from), to = type_or_byte(to);
    const int sf = get_mem_deep(from), st = get_mem_deep(to);
    const unsigned char *s = static_cast<const unsigned char *>(source);
    unsigned char *d = static_cast<unsigned char *>(destination);
    if (from == to) {
        std::memmove(d, s, size_t(count) * sf);
        return;
    }
    for (long i = 0; i < count; ++i) convert_one(from, s + i * sf, to, d + i * st);
}

}  // namespace workspace

int get_mem_deep(int t) {
    static const int size[8] = {1, 2, 2, 4, 4, 1, 4, 8};
    return t >= 0 && t <= 7 ? size[t] : 1;
}

int get_dravost_deep_type(int nt) {
    switch (nt) {
    case 5: return ELEMENT_FLOAT32;
    case 6: return ELEMENT_FLOAT64;
    case 20: return ELEMENT_INT8;
    case 22: return ELEMENT_INT16;
    case 23: return ELEMENT_UINT16;
    case 24: return ELEMENT_INT32;
    case 25: return ELEMENT_UINT32;
    default: return ELEMENT_UINT8;
    }
}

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
