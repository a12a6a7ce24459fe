// Element types of the workspace planes and what the writers of every floor ask of them:
// the size of an element, the type that holds an HDF number type, conversions between
// types and the background fill of a typed buffer.
#pragma once

#include <cstdint>
#include <cstring>

enum ElementType {
    ELEMENT_UINT8 = 0,
    ELEMENT_UINT16 = 1,
    ELEMENT_INT16 = 2,
    ELEMENT_INT32 = 3,
    ELEMENT_FLOAT32 = 4,
    ELEMENT_INT8 = 5,
    ELEMENT_UINT32 = 6,
    ELEMENT_FLOAT64 = 7
};

int get_mem_deep(int elementType);
int get_dravost_deep_type(int numberType);

namespace workspace {
// Converts `count` elements of one element type into another (every pair of 0 to 7).
void convert_elements(int fromType, const void *source, int toType, void *destination,
                      long count);
}  // namespace workspace

// Stores `value`, converted to the HDF number type (5, 6, 20-25), in each of the first
// `count` values of the buffer; other types leave it unchanged.
void memset_background(void *buffer, long count, int numberType, double value);

// Single elements, shared with the merges of the plane files.
namespace elements {
// The type itself when it is one of 0 to 7, else 8-bit unsigned.
int type_or_byte(int t);
template <typename T> T load(const unsigned char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T> void store(unsigned char *p, T v) { std::memcpy(p, &v, sizeof v); }
// The low-order bits of v in an integer element.
void store_bits(int t, unsigned char *p, int64_t v);
// Truncation toward zero to 32 bits, saturating; NaN gives the lowest value.
int32_t truncate32(double v);
// v as an element of type t: floats as they are, integers truncated toward zero.
void store_real(int t, unsigned char *p, double v);
}  // namespace elements
