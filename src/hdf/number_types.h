// HDF number types: the codes that HDF4 files store for a value's type, named once,
// with what the program asks of a type (drawn as a picture? an integer? how many bytes?
// its name in the attribute texts) and the read of one element as a double. Free of HDF
// and X headers, so that logic and tests can use it; hdf/number_types.cpp checks the
// codes against the HDF4 header.
#pragma once

#include <cstdint>

namespace hdf_nt {

// The values are the HDF4 DFNT_ codes.
enum NumberType : int32_t {
    NONE = 0,      // not set, or a code the program does not know
    UCHAR8 = 3,    // unsigned character: text; the readers hold it as UINT8
    CHAR8 = 4,     // character: text; the readers hold it as UINT8
    FLOAT32 = 5,   // 32-bit floating point
    FLOAT64 = 6,   // 64-bit floating point
    INT8 = 20,     // 8-bit signed integer
    UINT8 = 21,    // 8-bit unsigned integer
    INT16 = 22,    // 16-bit signed integer
    UINT16 = 23,   // 16-bit unsigned integer
    INT32 = 24,    // 32-bit signed integer
    UINT32 = 25,   // 32-bit unsigned integer
    INT64 = 26,    // 64-bit signed integer: named in texts, never read as numbers
    UINT64 = 27,   // 64-bit unsigned integer: named in texts, never read as numbers
};

struct NumberTypeInfo {
    NumberType code;
    int32_t bytes;     // size of one stored value
    bool drawn;        // a picture can be made of it (the readers take it as numbers)
    bool integer;      // one of the integers a picture can hold (8 to 32 bits)
    const char *name;  // as the attribute texts write it
};

// One line per known code; a code not listed is unknown (0 bytes, no name).
inline constexpr NumberTypeInfo NUMBER_TYPES[] = {
    {UCHAR8, 1, false, false, "8-bit unsigned character"},
    {CHAR8, 1, false, false, "8-bit character"},
    {FLOAT32, 4, true, false, "32-bit floating point"},
    {FLOAT64, 8, true, false, "64-bit floating point"},
    {INT8, 1, true, true, "8-bit integer"},
    {UINT8, 1, true, true, "8-bit unsigned integer"},
    {INT16, 2, true, true, "16-bit integer"},
    {UINT16, 2, true, true, "16-bit unsigned integer"},
    {INT32, 4, true, true, "32-bit integer"},
    {UINT32, 4, true, true, "32-bit unsigned integer"},
    {INT64, 8, false, false, "64-bit integer"},
    {UINT64, 8, false, false, "64-bit unsigned integer"},
};

// Line of a code in the table, -1 for an unknown code. An index, not a pointer: GCC
// cannot compare the address of a table line in a constant expression once the
// sanitizers instrument the table.
constexpr int number_type_line(int32_t type) {
    for (int i = 0; i < (int)(sizeof NUMBER_TYPES / sizeof NUMBER_TYPES[0]); i++)
        if (NUMBER_TYPES[i].code == type) return i;
    return -1;
}

// The table line of a code, or null for an unknown code.
constexpr const NumberTypeInfo *number_type_info(int32_t type) {
    const int i = number_type_line(type);
    return i < 0 ? nullptr : &NUMBER_TYPES[i];
}

// True for the types that the picture readers take as numbers: the two floats and
// the 8- to 32-bit integers.
constexpr bool is_drawn_type(int32_t type) {
    const int i = number_type_line(type);
    return i >= 0 && NUMBER_TYPES[i].drawn;
}

// True for the 8- to 32-bit integers (signed or not).
constexpr bool is_integer_type(int32_t type) {
    const int i = number_type_line(type);
    return i >= 0 && NUMBER_TYPES[i].integer;
}

// Bytes of one stored value; 0 for an unknown code.
constexpr int32_t value_bytes(int32_t type) {
    const int i = number_type_line(type);
    return i < 0 ? 0 : NUMBER_TYPES[i].bytes;
}

// The type's name in the attribute texts ("16-bit integer"); "" for an unknown code.
constexpr const char *type_name(int32_t type) {
    const int i = number_type_line(type);
    return i < 0 ? "" : NUMBER_TYPES[i].name;
}

// Element `index` of an array of `type` as a double; 0 for a type that is not drawn.
inline double stored_value(const void *values, long index, int32_t type) {
    switch (type) {
    case FLOAT32: return static_cast<const float *>(values)[index];
    case FLOAT64: return static_cast<const double *>(values)[index];
    case INT8: return static_cast<const int8_t *>(values)[index];
    case UINT8: return static_cast<const uint8_t *>(values)[index];
    case INT16: return static_cast<const int16_t *>(values)[index];
    case UINT16: return static_cast<const uint16_t *>(values)[index];
    case INT32: return static_cast<const int32_t *>(values)[index];
    case UINT32: return static_cast<const uint32_t *>(values)[index];
    default: return 0.0;
    }
}

}  // namespace hdf_nt
