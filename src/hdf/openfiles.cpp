// The open-file table through which every SD reader gets its file identifier, and the
// small shared services of the readers: failure close, data-set count, layer under a pixel.
#include <hdf/mfhdf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "app/app.h"
#include "hdf/hdf.h"
#include "hdf/input_probe.h"
#include "app/airs_records.h"
#include "hdf/slice_read.h"

OpenFileEntry OPENFILE[20] = {
    {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr},
    {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr},
    {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr},
    {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr},
};

int32_t SDSTART(const char *path, int32_t mode) {
    if (!path) return -1;
    wait_for_reads_ahead();
    for (auto &entry : OPENFILE) {
        if (!entry.path) {
            // The first open of a file in the run: a file on which the library crashes or
            // loops (a damaged companion) is refused before it is handed to the library.
            if (mode == DFACC_READ && !gryvane::open_probe_passes(path, false)) return -1;
            entry.path = strdup(path);
            entry.id = SDstart(path, mode);
            return entry.id;
        }
        // Exact comparison: names differing in letter case are different files here.
        if (std::strcmp(entry.path, path) == 0) return entry.id;
    }
    std::printf("*************** OPEN FILE LIST ERROR *****************\n");
    for (int j = 0; j < 20; j++)
        std::printf("%2d: %d : %s\n", j, (int)OPENFILE[j].id,
                    OPENFILE[j].path ? OPENFILE[j].path : "(null)");
    return -1;
}

void SDEND(int32_t) {}

void SDEND_ALL() {
    // A cached data set belongs to the files being closed.
    HDFgetSDSdirectimageClear();
    for (auto &entry : OPENFILE) {
        if (!entry.path) continue;
        std::free(entry.path);
        entry.path = nullptr;
        if (entry.id != -1) SDend(entry.id);
        entry.id = -1;
    }
}

void closesdf(int32_t id, int32_t sds, const char *message) {
    if (sds != -1) SDendaccess(sds);
    SDEND(id);
    if (message) hdf_message(message);
}

int32_t DFSDNDATASETS(const char *path) {
    std::vector<char> name(path, path + std::strlen(path) + 1);
    // The old single-file count fails (-1) on files it cannot follow, coordinate variables
    // before a data set among them: the SD interface's count decides then.
    int32_t count = DFSDndatasets(name.data());
    if (count < 0) count = 0;
    int32_t sd = SDSTART(path, DFACC_READ);
    int32_t datasets = 0, globals = 0;
    if (sd != -1 && SDfileinfo(sd, &datasets, &globals) == FAIL) datasets = 0;
    SDEND(sd);
    return datasets > count ? datasets : count;
}

int32_t PlaneNB(int32_t row, int32_t col) {
    if (!ANNOT[0].label) return 0;
    if (!ANNOT[1].label) return ANNOT[0].layer;
    if (!IMAGE.magnified) {
        if (IMAGE.tileWidth < 1 || IMAGE.tileHeight < 1 || row < 0 || col < 0) return 0;
        int32_t perRow = IMAGE.width / IMAGE.tileWidth;
        int32_t tileCol = col / IMAGE.tileWidth;
        // A pixel beyond the tile grid belongs to no tile.
        if (perRow < 1 || tileCol >= perRow) return 0;
        long k = (long)perRow * (row / IMAGE.tileHeight) + tileCol;
        if (k >= 256 || !ANNOT[k].label) return 0;
        return ANNOT[k].layer;
    }
    for (const auto &a : ANNOT) {
        if (!a.label) return 0;
        if (a.x0 <= col && col < a.x1 && a.y0 <= row && row < a.y1) return a.layer;
    }
    return 0;
}

int32_t PlaneNB2(int32_t index) {
    if (IMAGE.width <= 0) return 0;
    int32_t layer = PlaneNB(index / IMAGE.width, index % IMAGE.width);
    return layer >= CALIBR.layer_count ? 0 : layer;
}

int32_t get_calibration_coef(int32_t row, int32_t col, int32_t *layer, double *slope,
                             double *intercept, int32_t *mode) {
    if (AIRS.is_airs) return 0;
    int32_t k = PlaneNB(row, col);
    *layer = k;
    // Coefficients exist for layer_count + 1 entries; outside them the identity applies.
    bool known = k >= 0 && k <= CALIBR.layer_count && CALIBR.slopes && CALIBR.intercepts;
    *slope = known ? CALIBR.slopes[k] : 1.0;
    *intercept = known ? CALIBR.intercepts[k] : 0.0;
    *mode = CALIBR.apply ? CALIBR.mode : 0;
    return 1;
}
