// HDF mosaics of data sets: granules merged where the mosaic still holds the background
// value, and the attributes of the mosaic.
#include <hdf/mfhdf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/export.h"
#include "hdf/hdf.h"
#include "modis/modis.h"

namespace {

// The mosaic data set `name` (created, and then cleared, when missing); FAIL when it
// cannot be had or has other dimensions.
int32 mosaic_data_set(int32 sd, const char *name, int numberType, int width, int height,
                      bool *created) {
    int32 dims[2] = {height, width};
    const int32 index = SDnametoindex(sd, name);
    *created = index == FAIL;
    if (*created) return SDcreate(sd, name, numberType, 2, dims);
    const int32 sds = SDselect(sd, index);
    char found[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, type = 0, attributes = 0, got[H4_MAX_VAR_DIMS] = {0};
    if (sds == FAIL || SDgetinfo(sds, found, &rank, got, &type, &attributes) == FAIL ||
        rank != 2 || got[0] != height || got[1] != width || type != numberType) {
        if (sds != FAIL) SDendaccess(sds);
        return FAIL;
    }
    return sds;
}

}  // namespace

int overlap_mosaic_hdf_file(const char *path, const void *image, const char *sdsName,
                            int clear, int width, int height, int numberType, int firstRow,
                            int firstColumn, int sourceWidth, int sourceHeight, int flipRows) {
    int32_t valueSize = 0;
    getimagedeep(&valueSize, numberType);
    if (!path || !image || !sdsName || width < 1 || height < 1 || valueSize < 1) return 0;
    const bool existed = access(path, F_OK) == 0;
    const int32 sd = SDstart(path, existed ? DFACC_RDWR : DFACC_CREATE);
    if (sd == FAIL) {
        std::printf("Error:  in writing image %s\n", path);
        return 0;
    }
    bool created = false;
    const int32 sds = mosaic_data_set(sd, sdsName, numberType, width, height, &created);
    if (sds == FAIL) {
        SDend(sd);
        if (!existed) unlink(path);
        return 0;
    }
    const std::vector<unsigned char> bg = gryvane::mosaic_background(numberType, valueSize);
    std::vector<unsigned char> row(size_t(width) * valueSize);
    bool ok = true;
    if (clear || created) {
        for (int c = 0; c < width; c++)
            std::copy(bg.begin(), bg.end(), row.begin() + size_t(c) * valueSize);
        for (int r = 0; ok && r < height; r++) {
            int32 start[2] = {r, 0}, edges[2] = {1, width};
            ok = SDwritedata(sds, start, nullptr, edges, row.data()) != FAIL;
        }
    }
    const unsigned char *update = static_cast<const unsigned char *>(image);
    for (int i = 0; ok && i < sourceHeight; i++) {
        const int r = gryvane::mosaic_row(i, height, firstRow, sourceHeight, flipRows);
        if (r < 0) continue;
        int32 start[2] = {r, 0}, edges[2] = {1, width};
        ok = SDreaddata(sds, start, nullptr, edges, row.data()) != FAIL;
        if (!ok) break;
        gryvane::merge_mosaic_row(row.data(), update + size_t(i) * sourceWidth * valueSize,
                                  width, valueSize, firstColumn, sourceWidth, bg);
        ok = SDwritedata(sds, start, nullptr, edges, row.data()) != FAIL;
    }
    SDendaccess(sds);
    SDend(sd);
    if (!ok && !existed) unlink(path);
    return ok ? 1 : 0;
}

// Stand-in: the projection attributes and the input file name on the mosaic data set.
int insert_hdf_file_comments(const char *path, const char *sdsName, int) {
    const int32 sd = path && sdsName ? SDstart(path, DFACC_RDWR) : FAIL;
    if (sd == FAIL) {
        std::printf("Error:  in writing comments %s\n", path ? path : "");
        return 0;
    }
    const int32 index = SDnametoindex(sd, sdsName);
    const int32 sds = index == FAIL ? FAIL : SDselect(sd, index);
    if (sds != FAIL) {
        set_attr_projection_parameters(sds, 0);
        const std::string text = HDFFileName;
        SDsetattr(sds, "GryvaneInfoF", DFNT_CHAR8, int32(text.size()), text.c_str());
        SDendaccess(sds);
    }
    SDend(sd);
    return sds != FAIL ? 1 : 0;
}
