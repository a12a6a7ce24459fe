// Mosaic planes of the workspace project: a plane filled with a background value, and
// granules merged into it where it still holds the background.
#include "app/journal.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "workspace/workspace.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr int BAND_ROWS = 50;

bool valid_plane(int p) { return p >= 1 && p < WORKSPACE_PLANES; }

// Merges a W x H array into the mosaic plane where it holds `background`.
void merge_mosaic(int numberType, int p, const void *data, int W, int H, int MW, int MH,
                  const char *sourceName, int bottom, int r0, int c0, float background) {
    if (!valid_plane(p) || !workspace::project_is_set(p)) return;
    if (c0 >= MW || r0 >= MH) return;
    const int n = c0 + W >= MW ? MW - c0 : W;
    int m = H;
    if (bottom && MH - r0 - H - 1 < 0) m = MH - r0 - 1;
    if (n < 1 || m < 1) return;
    const int t = get_dravost_deep_type(numberType);
    const PlaneRect &r = workspace::mirror.planes[p];
    // A merge that finds no mosaic plane gives the plane the data's type.
    if (r.x0 == r.x1) mirror_format.elementType[p] = uint8_t(t);
    int ow = 0, oh = 0, L = 0;
    if (!check_mem_slice(p, c0, r0, n, m, &ow, &oh, &L,
                         get_mem_deep(mirror_format.elementType[p])))
        return;
    if (!ze_open_mem_file(p, 1)) return;
    const int s = get_mem_deep(t);
    std::vector<unsigned char> run(size_t(n) * s);
    for (int i = 0; i < m; ++i) {
        const int d = bottom ? MH - r0 - 1 - i : r0 + i;
        // Rows outside the mosaic or outside the plane have no place.
        if (d < 0 || d >= MH || d < r.y0 || d >= r.y1) continue;
        const int dataRow = bottom ? H - 1 - i : i;
        const int64_t at = int64_t(d - r.y0) * L + c0 - r.x0;
        READ(MIRRORFD, p, t, run.data(), n, at);
        fill_data_mosaic(run.data(), data, t, n, long(dataRow) * W, background);
        WRITE(MIRRORFD, p, t, run.data(), at, 0, n);
    }
    ze_close_mem_file(p);
    workspace::record_plane_write(p, sourceName);
}

}  // namespace

int create_dravost_mosaic_plane(int p, int numberType, int x, int y, int width, int height,
                                int reset, double background) {
    if (!valid_plane(p) || !workspace::project_is_set(p)) return 0;
    const int t = get_dravost_deep_type(numberType);
    if (!workspace::prepare_plane_type(p, t)) return 0;
    const float bg = float(background);
    const PlaneRect &r = workspace::mirror.planes[p];
    if (r.x0 <= x && x + width <= r.x1 && r.y0 <= y && y + height <= r.y1 && reset == 0)
        return 1;
    if (width < 1 || height < 1) return 0;
    std::vector<unsigned char> band(size_t(width) * BAND_ROWS * get_mem_deep(t), 0);
    memset_background(band.data(), long(width) * BAND_ROWS, numberType, bg);
    for (int done = 0; done < height;) {
        const int rows = done + BAND_ROWS >= height ? height - done : BAND_ROWS;
        ze_mem_plane_write(p, x, y + done, width, rows, t, band.data(), 0, width, rows);
        done += rows;
    }
    return 1;
}

int dump_to_zelmar_mosaicSDS(int numberType, int plane, const void *image, int sourceWidth,
                             int sourceHeight, int width, int height, const char *description,
                             int flipRows, int firstRow, int firstColumn) {
    merge_mosaic(numberType, plane, image, sourceWidth, sourceHeight, width, height, description,
                 flipRows, firstRow, firstColumn, PIXELFILTER.background_value);
    return 1;
}

void dump_to_zelmar_mosaic_image(int numberType, int plane, const void *image, int,
                                 int sourceWidth, int sourceHeight, int width, int height,
                                 int background, int flipRows, int firstRow, int firstColumn) {
    merge_mosaic(numberType, plane, image, sourceWidth, sourceHeight, width, height,
                 get_file_name(HDFFileName), flipRows, firstRow, firstColumn, float(background));
}

// Stand-in: the call goes to the call journal, the project is not linked.
int dump_zelmarproject2(int firstPlane, int lastPlane, int x, int y, int width, int height) {
    gryvane::note_call("dump_zelmarproject2",
                       gryvane::call_args("%d,%d,%d,%d,%d,%d", firstPlane, lastPlane, x, y,
                                          width, height));
    return 1;
}

// Stand-in: the call goes to the call journal, the project is not linked.
int dump_zelmarproject(int firstPlane, int lastPlane, int x, int y, int width, int height) {
    gryvane::note_call("dump_zelmarproject",
                       gryvane::call_args("%d,%d,%d,%d,%d,%d", firstPlane, lastPlane, x, y,
                                          width, height));
    return 1;
}
