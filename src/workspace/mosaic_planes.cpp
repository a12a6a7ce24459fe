// Workspace mosaic planes. Stand-ins: the calls go to the call journal, no project is
// written.
#include "app/journal.h"
#include "workspace/workspace.h"

int create_dravost_mosaic_plane(int plane, int numberType, int x, int y, int width, int height,
                                int clear, double background) {
    gryvane::note_call("create_dravost_mosaic_plane",
                       gryvane::call_args("%d,%d,%d,%d,%d,%d,%d,%g", plane, numberType, x, y,
                                          width, height, clear, background));
    return 1;
}

int dump_to_zelmar_mosaicSDS(int numberType, int plane, const void *, int sourceWidth,
                             int sourceHeight, int width, int height, const char *description,
                             int flipRows, int firstRow, int firstColumn) {
    gryvane::note_call("dump_to_zelmar_mosaicSDS",
                       gryvane::call_args("%d,%d,%d,%d,%d,%d,%s,%d,%d,%d", numberType, plane,
                                          sourceWidth, sourceHeight, width, height,
                                          description ? description : "", flipRows, firstRow,
                                          firstColumn));
    return 1;
}

int dump_zelmarproject2(int firstPlane, int lastPlane, int x, int y, int width, int height) {
    gryvane::note_call("dump_zelmarproject2",
                       gryvane::call_args("%d,%d,%d,%d,%d,%d", firstPlane, lastPlane, x, y,
                                          width, height));
    return 1;
}
