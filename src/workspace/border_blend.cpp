// Seam harmonisation of RGB mosaics kept in three consecutive workspace byte planes: the
// box of earlier data an update touches, and its loads and write-backs.
#include "modis/harmonisation.h"
#include "workspace/workspace.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Plane 0 is refused, so the usable range is 1 to WORKSPACE_PLANES - 1.
bool valid_plane(int p) { return p >= 1 && p < WORKSPACE_PLANES; }

// Copies the bytes instead of casting the pointer, because a run may start at an address not
// aligned for T.
template <typename T> T load(const unsigned char *e) {
    T v;
    std::memcpy(&v, e, sizeof v);
    return v;
}

// Reads (write 0) or writes (write 1) the box of planes p, p + 1, p + 2 from or into the
// three buffers of a set.
void walk_box(uint8_t *const buffers[3], int p, bool write) {
    // A return here or on a failed open leaves the planes before it already transferred, since
    // each plane is opened, walked and closed in turn.
    const BorderLightningState &l = LIGHTNING;
    for (int c = 0; c < 3; c++) {
        const int plane = p + c;
        if (!valid_plane(plane) || !buffers[c]) return;
        if (!ze_open_mem_file(plane, 1)) return;
        const PlaneRect &r = workspace::mirror.planes[plane];
        const int64_t L = r.x1 - r.x0;
        for (int row = l.firstRow; row < l.endRow; row++) {
            uint8_t *at = buffers[c] + size_t(row - l.firstRow) * l.width;
            // The offset counts elements from the corner of the plane's own rectangle, not of the
            // mosaic. With x0 = 100, x1 = 300, y0 = 50, row 52 and firstColumn 110 it is 2 * 200 +
            // 10 = 410.
            const int64_t offset = int64_t(row - r.y0) * L + l.firstColumn - r.x0;
            // Rows or columns outside the plane's rectangle are not part of it.
            if (row < r.y0 || row >= r.y1 || l.firstColumn < r.x0 ||
                l.firstColumn + l.width > r.x1)
                continue;
            // The two calls take their last arguments in different orders: WRITE has the offset
            // before the length, READ has it after.
            if (write)
                WRITE(MIRRORFD, plane, ELEMENT_UINT8, at, offset, 0, l.width);
            else
                READ(MIRRORFD, plane, ELEMENT_UINT8, at, l.width, offset);
        }
        ze_close_mem_file(plane);
    }
}

}  // namespace

// Clears `found` before any test, so every early return also turns the later load and merge into
// no-ops.
void CHECK_OVERLAP_ZEL(int, int p, int newMosaic, int W, int H, int MW, int MH, int background,
                       int bottom, int r0, int c0) {
    BorderLightningState &l = LIGHTNING;
    l.found = 0;
    if (!l.on || newMosaic != 0 || !valid_plane(p) || !valid_plane(p + 2)) return;
    for (int k = 0; k < 3; k++)
        if (is_data_memory_empty(p + k)) return;
    workspace::MosaicWalk walk;
    if (!workspace::mosaic_walk(W, H, MW, MH, bottom, r0, c0, &walk)) return;
    int ow = 0, oh = 0, L = 0;
    if (!check_mem_slice(p, c0, r0, walk.n, walk.m, &ow, &oh, &L, 1)) return;
    if (!ze_open_mem_file(p, 1)) return;
    // These start values lie outside any mosaic, so the first hit replaces all four; endRow still
    // at -1 after the scan means that nothing was hit.
    int firstRow = 999999999, firstColumn = 999999999, endRow = -1, endColumn = -1;
    // Only plane p is scanned for earlier data: a pixel whose first band equals the background
    // counts as empty whatever the other two bands hold.
    const uint8_t bg = uint8_t(background & 0xff);
    std::vector<uint8_t> run(size_t(walk.n));
    for (int i = 0; i < walk.m; i++) {
        const int d = walk.row(i);
        int64_t at = 0;
        if (!workspace::mosaic_row_offset(p, d, MH, c0, L, &at)) continue;
        READ(MIRRORFD, p, ELEMENT_UINT8, run.data(), walk.n, at);
        for (int k = 0; k < walk.n; k++) {
            if (run[size_t(k)] == bg) continue;
            firstRow = std::min(firstRow, d);
            endRow = std::max(endRow, d);
            firstColumn = std::min(firstColumn, c0 + k);
            endColumn = std::max(endColumn, c0 + k);
        }
    }
    ze_close_mem_file(p);
    if (endRow < 0) return;  // no earlier data in the update's area
    // Only the columns are widened, and they are cut at the mosaic's edges. With borderwidth 20
    // the margin is 70, so hits in columns 500 to 899 give the box 430 to 969, if MW allows it.
    const int margin = l.borderwidth + 50;
    l.firstRow = firstRow;
    l.endRow = endRow + 1;
    l.firstColumn = std::max(0, firstColumn - margin);
    l.endColumn = std::min(MW, endColumn + margin);
    l.width = l.endColumn - l.firstColumn;
    l.height = l.endRow - l.firstRow;
    // Width and height must be set by now, and `found` is set only afterwards because it also
    // depends on before[0] being there. The load comes last, as it does nothing while `found` is
    // 0.
    CREATE_LIGHTNING_BUFFERS(background);
    l.found = l.width > 1 && l.height > 1 && l.before[0] ? 1 : 0;
    LOAD_LIGHTNING_ZEL(0, p);
}

void LOAD_LIGHTNING_ZEL(int set, int p) {
    if (!LIGHTNING.found || (set != 0 && set != 1)) return;
    walk_box(set == 0 ? LIGHTNING.before : LIGHTNING.after, p, false);
}

void MERGE_LIGHTNING_ZEL(int p) {
    if (!LIGHTNING.found) return;
    walk_box(LIGHTNING.after, p, true);
}

// Merges new data into a run already read from the plane: an element is replaced only where it
// equals the background, so earlier data wins. For byte types the new values that lose are kept in
// `overlap` for the box.
void fill_data_mosaic2(long boxRowBase, int columnOffset, void *run, const void *data, int t,
                       long n, long dataStart, int background, uint8_t *overlap) {
    unsigned char *e = static_cast<unsigned char *>(run);
    const unsigned char *src = static_cast<const unsigned char *>(data);
    const BorderLightningState &l = LIGHTNING;
    const long boxBytes = long(l.width) * l.height;
    switch (t) {
    case ELEMENT_UINT8:
    case ELEMENT_INT8:
        for (long i = 0; i < n; i++) {
            if (e[i] == uint8_t(background & 0xff)) {
                e[i] = src[dataStart + i];
            } else if (overlap) {
                // k is the column inside the box. With firstColumn 430, columnOffset 500 and i =
                // 10 it is 80; columns outside the box are dropped.
                const long k = columnOffset + i - l.firstColumn;
                if (k >= 0 && k < l.width && boxRowBase >= 0 && boxRowBase < boxBytes)
                    overlap[boxRowBase + k] = src[dataStart + i];
            }
        }
        break;
    case ELEMENT_UINT16:
    case ELEMENT_INT16:
        // The background is cut to 16 bits, so -999 matches the stored pattern 64537 for signed
        // and unsigned data alike.
        for (long i = 0; i < n; i++)
            if (load<uint16_t>(e + 2 * i) == uint16_t(background))
                std::memcpy(e + 2 * i, src + 2 * (dataStart + i), 2);
        break;
    case ELEMENT_INT32:
    case ELEMENT_UINT32:
        for (long i = 0; i < n; i++)
            if (load<int32_t>(e + 4 * i) == background)
                std::memcpy(e + 4 * i, src + 4 * (dataStart + i), 4);
        break;
    case ELEMENT_FLOAT32:
        for (long i = 0; i < n; i++)
            if (load<float>(e + 4 * i) == float(background))
                std::memcpy(e + 4 * i, src + 4 * (dataStart + i), 4);
        break;
    default:  // float64 runs are left as they are
        break;
    }
}
