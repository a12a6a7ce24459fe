// Copies of input attributes onto written HDF files and data sets.
#include <hdf/mfhdf.h>
#include <strings.h>

#include <cstdlib>

#include "export/export.h"
#include "hdf/hdf.h"

namespace {

// Largest attribute copied; larger ones (or corrupt sizes) are left out.
constexpr long kMaxAttributeBytes = 64L << 20;

// Copies every attribute of `from` onto `to`; with skipOwn, not the program's own.
void copy_attributes(int32_t from, int32_t to, int32_t count, bool skipOwn) {
    for (int32 i = 0; i < count; i++) {
        char name[H4_MAX_NC_NAME + 1] = "";
        int32 type = 0, n = 0;
        if (SDattrinfo(from, i, name, &type, &n) == FAIL) continue;
        if (skipOwn && strncasecmp(name, "GryvaneInfo", 11) == 0) continue;
        const int32 size = DFKNTsize(type);
        if (size <= 0 || n <= 0 || long(n) * size > kMaxAttributeBytes) continue;
        void *values = std::malloc(size_t(n) * size);
        if (values && SDreadattr(from, i, values) != FAIL) SDsetattr(to, name, type, n, values);
        std::free(values);
    }
}

}  // namespace

void CopyGlobalAttr(int32_t id, const char *inputFile, const char *) {
    const int32_t sd = SDSTART(inputFile, DFACC_READ);
    if (sd == -1 || id == -1) return;
    int32 datasets = 0, globals = 0;
    if (SDfileinfo(sd, &datasets, &globals) != FAIL) copy_attributes(sd, id, globals, false);
}

void CopyLocalAttrNotAll(int32_t, int32_t sds, const char *inputFile, int32_t sdsIndex) {
    const int32_t sd = SDSTART(inputFile, DFACC_READ);
    if (sd == -1 || sds == -1) return;
    const int32 in = SDselect(sd, sdsIndex);
    if (in == FAIL) return;
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
    if (SDgetinfo(in, name, &rank, dims, &type, &attributes) != FAIL)
        copy_attributes(in, sds, attributes, true);
    SDendaccess(in);
}
