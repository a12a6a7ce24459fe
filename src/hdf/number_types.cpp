// Keeps hdf/number_types.h equal to the HDF4 header: every code is the DFNT_ code and
// every size the size of HDF4's own type. Nothing here runs.
#include "hdf/number_types.h"

#include <hdf/mfhdf.h>

namespace hdf_nt {
namespace {

static_assert(NONE == DFNT_NONE);
static_assert(UCHAR8 == DFNT_UCHAR8);
static_assert(CHAR8 == DFNT_CHAR8);
static_assert(FLOAT32 == DFNT_FLOAT32);
static_assert(FLOAT64 == DFNT_FLOAT64);
static_assert(INT8 == DFNT_INT8);
static_assert(UINT8 == DFNT_UINT8);
static_assert(INT16 == DFNT_INT16);
static_assert(UINT16 == DFNT_UINT16);
static_assert(INT32 == DFNT_INT32);
static_assert(UINT32 == DFNT_UINT32);
static_assert(INT64 == DFNT_INT64);
static_assert(UINT64 == DFNT_UINT64);

static_assert(value_bytes(DFNT_UCHAR8) == sizeof(uchar8));
static_assert(value_bytes(DFNT_CHAR8) == sizeof(char8));
static_assert(value_bytes(DFNT_FLOAT32) == sizeof(float32));
static_assert(value_bytes(DFNT_FLOAT64) == sizeof(float64));
static_assert(value_bytes(DFNT_INT8) == sizeof(int8));
static_assert(value_bytes(DFNT_UINT8) == sizeof(uint8));
static_assert(value_bytes(DFNT_INT16) == sizeof(int16));
static_assert(value_bytes(DFNT_UINT16) == sizeof(uint16));
static_assert(value_bytes(DFNT_INT32) == sizeof(int32));
static_assert(value_bytes(DFNT_UINT32) == sizeof(uint32));
static_assert(value_bytes(DFNT_INT64) == sizeof(int64_t));
static_assert(value_bytes(DFNT_UINT64) == sizeof(uint64_t));

}  // namespace
}  // namespace hdf_nt
