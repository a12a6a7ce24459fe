// Seam harmonisation of RGB mosaics kept in workspace planes.
#include "app/journal.h"
#include "modis/harmonisation.h"
#include "workspace/workspace.h"

// Stand-in: no overlap box is found for workspace mosaics.
void CHECK_OVERLAP_ZEL(int plane, int x, int y, int clear, int background, int W, int H) {
    gryvane::note_call("CHECK_OVERLAP_ZEL", gryvane::call_args("%d,%d,%d,%d,%d,%d,%d", plane, x,
                                                               y, clear, background, W, H));
    LIGHTNING.found = 0;
}

// Stand-ins: the call is recorded and nothing is read or written.
void LOAD_LIGHTNING_ZEL(int set, int plane, int x, int y, int W, int H) {
    gryvane::note_call("LOAD_LIGHTNING_ZEL",
                       gryvane::call_args("%d,%d,%d,%d,%d,%d", set, plane, x, y, W, H));
}

void MERGE_LIGHTNING_ZEL(int plane, int x, int y, int W, int H) {
    gryvane::note_call("MERGE_LIGHTNING_ZEL",
                       gryvane::call_args("%d,%d,%d,%d,%d", plane, x, y, W, H));
}

// Stand-in: the plane is merged without filling the blend buffer.
void dump_to_zelmar_mosaic_image2(int plane, const uint8_t *image, int w, int h, int W, int H,
                                  int background, int bottomUp, int ry, int cx, uint8_t *) {
    gryvane::note_call("dump_to_zelmar_mosaic_image2",
                       gryvane::call_args("%d,%d,%d,%d,%d,%d,%d,%d,%d", plane, w, h, W, H,
                                          background, bottomUp, ry, cx));
    dump_to_zelmar_mosaic_image(21, plane, image, 0, w, h, W, H, background, bottomUp, ry, cx);
}
