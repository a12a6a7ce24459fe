// HDF number types: for every DFNT code the size, name and the two predicates (the sizes
// also against the HDF4 library's own), and the typed element read.
#include <gtest/gtest.h>

#include <hdf/mfhdf.h>

#include <string>

#include "hdf/number_types.h"

namespace {

struct Row {
    int32_t code;
    int32_t bytes;
    const char *name;
    bool drawn;
    bool integer;
};

const Row KNOWN[] = {
    {DFNT_UCHAR8, 1, "8-bit unsigned character", false, false},
    {DFNT_CHAR8, 1, "8-bit character", false, false},
    {DFNT_FLOAT32, 4, "32-bit floating point", true, false},
    {DFNT_FLOAT64, 8, "64-bit floating point", true, false},
    {DFNT_INT8, 1, "8-bit integer", true, true},
    {DFNT_UINT8, 1, "8-bit unsigned integer", true, true},
    {DFNT_INT16, 2, "16-bit integer", true, true},
    {DFNT_UINT16, 2, "16-bit unsigned integer", true, true},
    {DFNT_INT32, 4, "32-bit integer", true, true},
    {DFNT_UINT32, 4, "32-bit unsigned integer", true, true},
    {DFNT_INT64, 8, "64-bit integer", false, false},
    {DFNT_UINT64, 8, "64-bit unsigned integer", false, false},
};

TEST(NumberTypes, EveryKnownCodeHasItsSizeNameAndKind) {
    for (const Row &r : KNOWN) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(hdf_nt::value_bytes(r.code), r.bytes);
        // This HDF4 build sizes no 64-bit integers (-1); it never stores them for us.
        if (DFKNTsize(r.code) > 0) {
            EXPECT_EQ(hdf_nt::value_bytes(r.code), DFKNTsize(r.code));
        }
        EXPECT_EQ(std::string(hdf_nt::type_name(r.code)), r.name);
        EXPECT_EQ(hdf_nt::is_drawn_type(r.code), r.drawn);
        EXPECT_EQ(hdf_nt::is_integer_type(r.code), r.integer);
    }
    EXPECT_EQ(std::size(hdf_nt::NUMBER_TYPES), std::size(KNOWN));
}

// Codes the readers do not take: unset, types HDF4 names but never stores for us,
// and the native / little-endian variants.
TEST(NumberTypes, UnknownCodesHaveNoSizeNoNameAndNoKind) {
    const int32_t unknown[] = {DFNT_NONE,        1,  2,  DFNT_FLOAT128,      19,
                               DFNT_INT128,      DFNT_UINT128, DFNT_CHAR16, DFNT_UCHAR16,
                               DFNT_NINT16,      DFNT_LFLOAT32, -1, 0x7fffffff};
    const double raw[2] = {1.5, 2.5};
    for (int32_t code : unknown) {
        SCOPED_TRACE(code);
        EXPECT_EQ(hdf_nt::value_bytes(code), 0);
        EXPECT_STREQ(hdf_nt::type_name(code), "");
        EXPECT_FALSE(hdf_nt::is_drawn_type(code));
        EXPECT_FALSE(hdf_nt::is_integer_type(code));
        EXPECT_EQ(hdf_nt::stored_value(raw, 1, code), 0.0);
    }
}

// The second element of an array of each drawn type, with the sign and width kept.
TEST(NumberTypes, StoredValueReadsTheElementInItsOwnType) {
    const int8_t i8[] = {0, -5};
    const uint8_t u8[] = {0, 250};
    const int16_t i16[] = {0, -30000};
    const uint16_t u16[] = {0, 65000};
    const int32_t i32[] = {0, -2000000000};
    const uint32_t u32[] = {0, 4000000000u};
    const float f32[] = {0, 0.1f};
    const double f64[] = {0, 0.1};
    const struct {
        int32_t type;
        const void *values;
        double expected;
    } cases[] = {
        {DFNT_INT8, i8, -5},           {DFNT_UINT8, u8, 250},
        {DFNT_INT16, i16, -30000},     {DFNT_UINT16, u16, 65000},
        {DFNT_INT32, i32, -2000000000}, {DFNT_UINT32, u32, 4000000000.0},
        {DFNT_FLOAT32, f32, double(0.1f)}, {DFNT_FLOAT64, f64, 0.1},
        {DFNT_CHAR8, u8, 0},           {DFNT_UCHAR8, u8, 0},  // text: no value
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(hdf_nt::stored_value(c.values, 1, c.type), c.expected);
    }
}

}  // namespace
