// Mosaic planes of the workspace project: a plane filled with a background value, and
// granules merged into it where it still holds the background.
#include "export/export.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "modis/harmonisation.h"
#include "workspace/workspace.h"

#include <cstdlib>
#include <vector>

namespace {

// Rows filled per write when a plane is created; it bounds the buffer whatever the plane's height.
constexpr int BAND_ROWS = 50;

// Plane 0 is refused here, although the functions in plane_files.cpp accept it.
bool valid_plane(int p) { return p >= 1 && p < WORKSPACE_PLANES; }

// Merges a W x H array into the mosaic plane where it holds `background`; with `blend`,
// each row run goes through fill_data_mosaic2 so that granule bytes over earlier data are
// kept for the harmonisation.
void merge_mosaic(int numberType, int p, const void *data, int W, int H, int MW, int MH,
                  const char *sourceName, int bottom, int r0, int c0, float background,
                  bool blend, uint8_t *overlap) {
    if (!valid_plane(p) || !workspace::project_is_set(p)) return;
    workspace::MosaicWalk walk;
    if (!workspace::mosaic_walk(W, H, MW, MH, bottom, r0, c0, &walk)) return;
    const int t = get_dravost_deep_type(numberType);
    // This is a reference, so after check_mem_slice has grown the plane it shows the new
    // rectangle, which mosaic_row_offset also relies on.
    const PlaneRect &r = workspace::mirror.planes[p];
    // A merge that finds no mosaic plane gives the plane the data's type.
    if (r.x0 == r.x1) mirror_format.elementType[p] = uint8_t(t);
    // The plane is grown to cover the merged area before anything is read. L receives the row
    // length after that growth. The element size passed is the plane's, so its type has to be
    // settled first.
    int ow = 0, oh = 0, L = 0;
    if (!check_mem_slice(p, c0, r0, walk.n, walk.m, &ow, &oh, &L,
                         get_mem_deep(mirror_format.elementType[p])))
        return;
    if (!ze_open_mem_file(p, 1)) return;
    const int s = get_mem_deep(t);
    // One row run in the data's type t. READ and WRITE convert between t and the plane's type, so
    // the fill functions see a single type.
    std::vector<unsigned char> run(size_t(walk.n) * s);
    for (int i = 0; i < walk.m; ++i) {
        int64_t at = 0;
        const int d = walk.row(i);
        // The offset counts elements from the start of the plane file, and READ and WRITE turn it
        // into bytes. Rows without a place are skipped and the walk goes on.
        if (!workspace::mosaic_row_offset(p, d, MH, c0, L, &at)) continue;
        // The step between data rows is the full width W, even when only the first n columns fit
        // in the mosaic.
        const long dataStart = long(walk.data_row(i)) * W;
        READ(MIRRORFD, p, t, run.data(), walk.n, at);
        // The first argument is the start of row d counted from LIGHTNING.firstRow: with d 120,
        // firstRow 100 and width 500 it is 10000.
        if (blend)
            fill_data_mosaic2(long(d - LIGHTNING.firstRow) * LIGHTNING.width, c0, run.data(),
                              data, t, walk.n, dataStart, int(background), overlap);
        else
            fill_data_mosaic(run.data(), data, t, walk.n, dataStart, background);
        WRITE(MIRRORFD, p, t, run.data(), at, 0, walk.n);
    }
    // The file is closed before the write is recorded, as just one plane file may be open at a
    // time.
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
    // A plane that already covers the area is kept with its contents unless reset is non-zero.
    // Sides are exclusive at the far end: x 200 and width 300 fit a plane whose x1 is 500.
    if (r.x0 <= x && x + width <= r.x1 && r.y0 <= y && y + height <= r.y1 && reset == 0)
        return 1;
    if (width < 1 || height < 1) return 0;
    // The same filled band is written repeatedly. A height of 120 goes out as 50, 50 and 20 rows,
    // and the plane grows downward as the bands arrive.
    std::vector<unsigned char> band(size_t(width) * BAND_ROWS * get_mem_deep(t), 0);
    memset_background(band.data(), long(width) * BAND_ROWS, numberType, bg);
    for (int done = 0; done < height;) {
        const int rows = done + BAND_ROWS >= height ? height - done : BAND_ROWS;
        ze_mem_plane_write(p, x, y + done, width, rows, t, band.data(), 0, width, rows);
        done += rows;
    }
    return 1;
}

// The result is 1 whatever the merge did, so it does not tell a caller whether data was written.
// The background comes from PIXELFILTER rather than from an argument.
int dump_to_zelmar_mosaicSDS(int numberType, int plane, const void *image, int sourceWidth,
                             int sourceHeight, int width, int height, const char *description,
                             int flipRows, int firstRow, int firstColumn) {
    merge_mosaic(numberType, plane, image, sourceWidth, sourceHeight, width, height, description,
                 flipRows, firstRow, firstColumn, PIXELFILTER.background_value, false, nullptr);
    return 1;
}

void dump_to_zelmar_mosaic_image(int numberType, int plane, const void *image, int,
                                 int sourceWidth, int sourceHeight, int width, int height,
                                 int background, int flipRows, int firstRow, int firstColumn) {
    merge_mosaic(numberType, plane, image, sourceWidth, sourceHeight, width, height,
                 get_file_name(HDFFileName), flipRows, firstRow, firstColumn, float(background),
                 false, nullptr);
}

// Differs from dump_to_zelmar_mosaic_image in asking for the blend, which is what makes use of
// overlap.
void dump_to_zelmar_mosaic_image2(int numberType, int plane, const void *image, int,
                                  int sourceWidth, int sourceHeight, int width, int height,
                                  int background, int flipRows, int firstRow, int firstColumn,
                                  uint8_t *overlap) {
    merge_mosaic(numberType, plane, image, sourceWidth, sourceHeight, width, height,
                 get_file_name(HDFFileName), flipRows, firstRow, firstColumn, float(background),
                 true, overlap);
}

namespace workspace {

bool mosaic_walk(int W, int H, int MW, int MH, int bottom, int r0, int c0, MosaicWalk *walk) {
    if (c0 >= MW || r0 >= MH) return false;
    // Columns beyond the right edge are cut: start 800 and width 300 in a 1000 wide mosaic leave
    // 200.
    walk->n = c0 + W >= MW ? MW - c0 : W;
    walk->m = H;
    // Only the bottom case shortens the row count here: MH 1000, r0 950 and H 100 leave 49 rows.
    // In the other case mosaic_row_offset drops rows that fall outside.
    if (bottom && MH - r0 - H - 1 < 0) walk->m = MH - r0 - 1;
    walk->H = H, walk->MH = MH, walk->r0 = r0, walk->bottom = bottom;
    return walk->n >= 1 && walk->m >= 1;
}

// Gives the element offset of column c0 in mosaic row d. For a plane starting at (20, 100) with
// row length 500, row 103 and column 70 give 3 * 500 + 50 = 1550. On false, the offset is left
// unset.
bool mosaic_row_offset(int p, int d, int MH, int c0, int L, int64_t *at) {
    const PlaneRect &r = mirror.planes[p];
    // Rows outside the mosaic or outside the plane have no place.
    if (d < 0 || d >= MH || d < r.y0 || d >= r.y1) return false;
    *at = int64_t(d - r.y0) * L + c0 - r.x0;
    return true;
}

}  // namespace workspace
