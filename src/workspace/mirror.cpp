// In-memory mirror of the open workspace project: its header, plane rectangles and
// formats, and the display table with its cells.
#include "workspace/workspace.h"

#include "content/content.h"

#include <algorithm>
#include <cstdlib>

namespace workspace {
MirrorMemory mirror = {};
std::string filename;
}  // namespace workspace

MirrorFormat mirror_format = {};
// nb_displ is the index of the last display, not a count: -1 means no display and 0 means one.
// Loops over the table therefore run up to and including it.
WorkspaceDisplayTable DisplayBase = {nullptr, -1, -1, -1};
DisplayWindowOptions RESIZE_WIN = {};
int CURRENTDISPL = 0;

using workspace::mirror;

// The name pointers are set to null without being freed. Once planes have names,
// Zelmar_clear_mirror_memory has to run first or their memory is lost.
void Zelmar_init_mirror_memory() {
    mirror.displayOnDisk = 1;
    mirror.headerCode = 2;
    mirror.red = 1, mirror.green = 2, mirror.blue = 3;
    mirror.workspaceWidth = mirror.workspaceHeight = 1024;
    mirror.displayFlag = 0;
    mirror.workspaceArea = mirror.workspaceWidth * mirror.workspaceHeight;
    // Equal x0 and x1 mark an empty plane, and ze_create_data_memory takes a negative side as not
    // yet set.
    for (PlaneRect &r : mirror.planes) r = {-1, -1, -1, -1};
    for (PlaneRect &r : mirror.views) r = {-1, -1, -1, -1};
    for (int p = 0; p < WORKSPACE_PLANES; ++p) {
        mirror_format.aux[p] = 0;
        mirror_format.dataWidth[p] = mirror_format.dataHeight[p] = -1;
        mirror_format.elementType[p] = 0;
        mirror_format.sourceName[p] = nullptr;
    }
}

namespace {
// The records hold their reset values from program start, before start-up resets them.
struct InitialMirror {
    // This object stays below mirror and mirror_format because globals of one source file are set
    // up in order of definition.
    InitialMirror() { Zelmar_init_mirror_memory(); }
} initialMirror;
}  // namespace

// The names must come from malloc or a relative such as strdup, since free releases them. Setting
// them to null makes a second call harmless.
void Zelmar_clear_mirror_memory() {
    for (char *&name : mirror_format.sourceName) {
        std::free(name);
        name = nullptr;
    }
}

void Zel_cleardisplaybase() {
    if (DisplayBase.nb_displ < 0) return;
    // The cell arrays belong to the displays, so they go before the table that holds their
    // pointers.
    if (DisplayBase.displays)
        for (int i = 0; i <= DisplayBase.nb_displ; ++i) delete[] DisplayBase.displays[i].cells;
    delete[] DisplayBase.displays;
    DisplayBase.displays = nullptr;
    DisplayBase.nb_displ = -1;
}

void init_gridsettingfinal(int d, int cw, int ch, int dw, int dh, int flag) {
    WorkspaceDisplayTable &t = DisplayBase;
    if (!t.displays) {
        // The empty parentheses zero the new display, so its cells pointer is null and the
        // delete[] further down has nothing to release.
        t.displays = new WorkspaceDisplay[1]();
        t.nb_displ = 0;
    }
    if (d < 0 || d > t.nb_displ) return;
    t.currentDisplay = t.secondDisplay = int16_t(d);
    WorkspaceDisplay &w = t.displays[d];
    w.currentCell = 0;
    w.width = dw, w.height = dh;
    w.displayFlag = int16_t(flag);
    // A cell size below 1 means one cell across the whole display on that axis.
    if (cw < 1) cw = std::max(dw, 1);
    if (ch < 1) ch = std::max(dh, 1);
    // Whole cells only: a 1300 by 1024 display with 512 cells gets 2 by 2, and the 276 columns at
    // the right belong to no cell. A display smaller than a cell still gets one.
    int nx = std::max(dw / cw, 1), ny = std::max(dh / ch, 1);
    // The cell index is 16-bit in the table and the files.
    nx = std::min(nx, 1000);
    // With nx at 1000 this allows 32 rows, so the last index is 31999.
    ny = std::min(ny, 32767 / nx);
    w.nb_cell = int16_t(nx * ny - 1);
    delete[] w.cells;
    w.cells = new WorkspaceCell[nx * ny];
    int k = 0;
    // Cells are numbered row by row, k = j * nx + i. In a 2 by 2 grid of 512 cells, cell 2 starts
    // at (0, 512).
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) w.cells[k++] = {i * cw, j * ch, cw, ch};
}

namespace workspace {

void init_gridsetting(int d) {
    int width = 0, height = 0;
    if (INDEX.widthDim >= 0 && INDEX.widthDim < 16 && INDEX.heightDim >= 0 &&
        INDEX.heightDim < 16) {
        width = INDEX.dimSize[INDEX.widthDim];
        height = INDEX.dimSize[INDEX.heightDim];
    }
    // Known data dimensions give a single cell of that size. Otherwise 512 cells are laid over the
    // current workspace, four of them at 1024 by 1024.
    if (width > 0 && height > 0) {
        mirror.workspaceWidth = width, mirror.workspaceHeight = height;
        init_gridsettingfinal(d, width, height, width, height, 0);
    } else {
        init_gridsettingfinal(d, 512, 512, mirror.workspaceWidth, mirror.workspaceHeight, 0);
    }
}

}  // namespace workspace

// The workspace only grows here. Since x1 is exclusive it serves directly as a width: a plane
// ending at 1500 in a 1024 workspace gives width 1500 and end_X 1499.
void compute_mirror_size2() {
    CURRENTDISPL = DisplayBase.currentDisplay;
    int maxX = -1, maxY = -1;
    for (const PlaneRect &r : mirror.planes)
        if (r.x0 != r.x1) maxX = std::max(maxX, r.x1), maxY = std::max(maxY, r.y1);
    WorkspaceDisplay *d = nullptr;
    if (DisplayBase.displays && DisplayBase.currentDisplay >= 0 &&
        DisplayBase.currentDisplay <= DisplayBase.nb_displ)
        d = &DisplayBase.displays[DisplayBase.currentDisplay];
    if (maxX > mirror.workspaceWidth) {
        mirror.workspaceWidth = maxX;
        RESIZE_WIN.start_X = 0;
        RESIZE_WIN.end_X = maxX - 1;
        if (d) d->width = maxX;
    }
    if (maxY > mirror.workspaceHeight) {
        mirror.workspaceHeight = maxY;
        RESIZE_WIN.start_Y = 0;
        RESIZE_WIN.end_Y = maxY - 1;
        if (d) d->height = maxY;
    }
}

// The range is clamped to existing planes, and a range with first above last gives 0. The
// rectangles decide, not the plane files.
int dravost_not_empty(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, WORKSPACE_PLANES - 1);
    for (int p = first; p <= last; ++p)
        if (mirror.planes[p].x0 != mirror.planes[p].x1) return 1;
    return 0;
}
