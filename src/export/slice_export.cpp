// Description of a data-set slice for the writers, and the base name of a path.
#include <hdf/mfhdf.h>

#include <cstring>

#include "export/export.h"
#include "hdf/hdf.h"
#include "modis/binned.h"
#include "modis/modis.h"

int get_sdssliceinfo(const char *file, int32_t sdsIndex, int32_t *width, int32_t *height,
                     int32_t *numberType, int32_t *valueSize, int32_t *, char *name) {
    *width = *height = *numberType = *valueSize = 0;
    const int32_t sd = SDSTART(file, DFACC_READ);
    if (sd == -1) return 0;
    const int32 sds = SDselect(sd, sdsIndex);
    if (sds == FAIL) return 0;
    char found[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
    const bool ok = SDgetinfo(sds, found, &rank, dims, &type, &attributes) != FAIL;
    SDendaccess(sds);
    if (!ok) return 0;
    if (name) std::strcpy(name, found);
    *numberType = type;
    getimagedeep(valueSize, type);
    if (GEOMETRY.gridParams.code == 77) {
        *width = BINNED.binImageWidth, *height = BINNED.binRows;
    } else if (rank >= 2) {
        int16_t layers = 0, layerDim = 0, widthDim = 0, heightDim = 0;
        get_slice_index_position(sdsIndex, rank, dims, &layers, &layerDim, &widthDim,
                                 &heightDim);
        if (widthDim >= 0 && widthDim < rank) *width = dims[widthDim];
        if (heightDim >= 0 && heightDim < rank) *height = dims[heightDim];
    }
    return 1;
}

const char *get_file_name(const char *path) {
    if (!path) return "";
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}
