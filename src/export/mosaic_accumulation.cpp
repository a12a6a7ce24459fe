// Raw mosaic files: granules merged where the mosaic still holds the background value.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "export/export.h"
#include "imageview/pixel_filter.h"
#include "modis/modis.h"
#include "workspace/workspace.h"

namespace gryvane {

std::vector<unsigned char> mosaic_background(int numberType, int valueSize) {
    std::vector<unsigned char> bg(size_t(valueSize > 0 ? valueSize : 1), 0);
    memset_background(bg.data(), 1, numberType, PIXELFILTER.background_value);
    return bg;
}

int mosaic_row(int i, int height, int firstRow, int sourceHeight, int flipRows) {
    const int row = flipRows ? height - firstRow - sourceHeight + i : firstRow + i;
    return row >= 0 && row < height ? row : -1;
}

void merge_mosaic_row(unsigned char *fileRow, const unsigned char *update, int width,
                      int valueSize, int firstColumn, int sourceWidth,
                      const std::vector<unsigned char> &background) {
    for (int j = 0; j < sourceWidth; j++) {
        const int c = firstColumn + j;
        if (c < 0 || c >= width) continue;
        unsigned char *at = fileRow + size_t(c) * valueSize;
        if (std::memcmp(at, background.data(), valueSize) == 0)
            std::memcpy(at, update + size_t(j) * valueSize, valueSize);
    }
}

}  // namespace gryvane

namespace {

// A mosaic of `height` rows of background values, made under a temporary name.
bool create_background_file(const char *path, int width, int height,
                            const std::vector<unsigned char> &bg) {
    std::string temp = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd == -1) return false;
    std::vector<unsigned char> row(size_t(width) * bg.size());
    for (size_t c = 0; c < size_t(width); c++)
        std::memcpy(&row[c * bg.size()], bg.data(), bg.size());
    bool ok = true;
    for (int r = 0; ok && r < height; r++) ok = gryvane::write_fully(fd, row.data(), row.size());
    ok = close(fd) == 0 && ok;
    const mode_t mask = umask(0);
    umask(mask);
    ok = ok && chmod(temp.c_str(), 0666 & ~mask) == 0 && rename(temp.c_str(), path) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace

int overlap_mosaic_file(const char *path, const void *image, int clear, int width, int height,
                        int numberType, int valueSize, int firstRow, int firstColumn,
                        int sourceWidth, int sourceHeight, int flipRows) {
    if (!path || !image || width < 1 || height < 1 || valueSize < 1) return 0;
    const std::vector<unsigned char> bg = gryvane::mosaic_background(numberType, valueSize);
    if ((clear || access(path, F_OK) != 0) && !create_background_file(path, width, height, bg))
        return 0;
    const int fd = open(path, O_RDWR | O_NOFOLLOW);
    if (fd == -1) return 0;
    const size_t rowBytes = size_t(width) * valueSize;
    std::vector<unsigned char> row(rowBytes);
    const unsigned char *update = static_cast<const unsigned char *>(image);
    bool ok = true;
    for (int i = 0; ok && i < sourceHeight; i++) {
        const int r = gryvane::mosaic_row(i, height, firstRow, sourceHeight, flipRows);
        if (r < 0) continue;
        const off_t at = off_t(r) * off_t(rowBytes);
        ok = gryvane::pread_fully(fd, row.data(), rowBytes, at);
        if (!ok) break;
        gryvane::merge_mosaic_row(row.data(), update + size_t(i) * sourceWidth * valueSize,
                                  width, valueSize, firstColumn, sourceWidth, bg);
        ok = pwrite(fd, row.data(), rowBytes, at) == ssize_t(rowBytes);
    }
    ok = close(fd) == 0 && ok;
    return ok ? 1 : 0;
}
