// Storage of the two index maps: kept in memory or moved to two working files (a grid
// whose middle columns were cut is widened back on the way), then served one row at a
// time after a rewind.
#include "modis/modis.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/app.h"

namespace {

constexpr int64_t kMemoryLimit = 100999999;  // bytes of one map kept in memory
bool rowsOwned = false;                      // current rows are file-mode buffers

void free_maps() {
    std::free(TOWOMOD.REFI);
    std::free(TOWOMOD.REFJ);
    TOWOMOD.REFI = TOWOMOD.REFJ = nullptr;
}

// Writes one map to its file: whole, or row by row widened by `extra` empty columns
// inserted after the left half.
bool save_map(const char *name, const uint16_t *map, int32_t w, int32_t h, int32_t extra,
              bool widened, int *fd) {
    *fd = gryvane::open_work_file(name);
    if (*fd < 0 || lseek(*fd, 0, SEEK_SET) != 0) return false;
    if (!widened) return gryvane::write_fully(*fd, map, sizeof(uint16_t) * (size_t)w * h);
    const int32_t wide = w + extra, half = w / 2;
    std::vector<uint16_t> row((size_t)wide);
    for (long r = 0; r < h; r++) {
        std::fill(row.begin(), row.end(), 65535);
        const uint16_t *src = map + r * w;
        std::copy(src, src + half, row.begin());
        std::copy(src + half, src + w, row.begin() + half + extra);
        if (!gryvane::write_fully(*fd, row.data(), sizeof(uint16_t) * row.size())) return false;
    }
    return true;
}

// Leaves no maps: files closed, names kept for the next save.
int fail_save(const char *name) {
    gryvane::report_tmp_failure(name);
    destroy_REFIJ();
    free_maps();
    return 0;
}

}  // namespace

bool gryvane::maps_stay_in_memory(int widened, int32_t w, int32_t h) {
    return !widened && 2 * (int64_t)w * h <= kMemoryLimit;
}

void destroy_REFIJ() {
    ReprojectionState &t = TOWOMOD;
    if (t.fdREFI >= 0) close(t.fdREFI);
    if (t.fdREFJ >= 0) close(t.fdREFJ);
    t.fdREFI = t.fdREFJ = -1;
    if (rowsOwned) {
        std::free(t.curREFI);
        std::free(t.curREFJ);
        rowsOwned = false;
    }
    t.curREFI = t.curREFJ = nullptr;
}

void clear_IMAREFI() {
    free_maps();
    // In memory the current rows point into the maps just freed.
    if (!rowsOwned) TOWOMOD.curREFI = TOWOMOD.curREFJ = nullptr;
}

int create_and_save_REFIJ(int widened) {
    destroy_REFIJ();
    ReprojectionState &t = TOWOMOD;
    const int32_t w = t.gridWidth, h = t.gridHeight;
    if (!t.REFI || !t.REFJ || w < 1 || h < 1) return 0;
    if (gryvane::maps_stay_in_memory(widened, w, h)) return 1;
    TempFileNames &m = MISCFILES;
    if (!m.refiFile) {
        m.refiFile = gryvane::work_file_name("%s/GryvaneREFI");
        m.refjFile = gryvane::work_file_name("%s/GryvaneREFJ");
        if (!m.refiFile || !m.refjFile) {
            std::free(m.refiFile);
            std::free(m.refjFile);
            m.refiFile = m.refjFile = nullptr;
            return fail_save(gryvane::run_tmp_dir());
        }
    }
    const int32_t extra = widened ? std::max(INDEXCOMP.cutColumns, 0) : 0;
    int fd = -1;
    const bool iOk = save_map(m.refiFile, t.REFI, w, h, extra, widened, &fd);
    t.fdREFI = fd;
    if (!iOk) return fail_save(m.refiFile);
    const bool jOk = save_map(m.refjFile, t.REFJ, w, h, extra, widened, &fd);
    t.fdREFJ = fd;
    if (!jOk) return fail_save(m.refjFile);
    free_maps();
    if (widened) t.gridWidth = w + extra;
    t.curREFI = (uint16_t *)std::malloc(sizeof(uint16_t) * (size_t)t.gridWidth);
    t.curREFJ = (uint16_t *)std::malloc(sizeof(uint16_t) * (size_t)t.gridWidth);
    rowsOwned = true;
    if (!t.curREFI || !t.curREFJ) return fail_save(m.refiFile);
    return 1;
}

int get_IMAGEREFI(int next, int row) {
    ReprojectionState &t = TOWOMOD;
    const size_t bytes = sizeof(uint16_t) * (size_t)std::max(t.gridWidth, 0);
    if (t.fdREFI >= 0) {
        if (!next) {
            const bool ok = lseek(t.fdREFI, 0, SEEK_SET) == 0 && lseek(t.fdREFJ, 0, SEEK_SET) == 0;
            if (!ok) gryvane::report_tmp_failure(MISCFILES.refiFile);
            return ok ? 1 : 0;
        }
        if (!t.curREFI || !t.curREFJ) return 0;
        if (gryvane::read_fully(t.fdREFI, t.curREFI, bytes) &&
            gryvane::read_fully(t.fdREFJ, t.curREFJ, bytes))
            return 1;
        gryvane::report_tmp_failure(MISCFILES.refiFile);
        return 0;
    }
    if (!next) return t.REFI ? 1 : 0;
    if (!t.REFI || !t.REFJ || row < 0 || row >= t.gridHeight) return 0;
    t.curREFI = t.REFI + (size_t)row * t.gridWidth;
    t.curREFJ = t.REFJ + (size_t)row * t.gridWidth;
    return 1;
}
