// A projector preset in place of the index maps, for the reprojected exports and the
// mosaics: the preparing call gives the map size (and the granule box inside it), each
// slice becomes a known plane: output cell (r, c) holds slice value (r mod h, c mod w),
// rows from the top of the map as the real projector gives them.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "export/data_fixture.h"
#include "modis/modis.h"
#include "modis/slice_projector.h"

namespace export_test {

struct PresetProjector {
    int W = 1000, H = 800;        // the output map
    int boxW = 0, boxH = 0;       // granule box; 0: the whole map
    int cx = 0, ry = 0;           // its offsets, rows from the top
    bool refusePrepare = false;
    int failSlice = -1;           // projecting call (0-based) that gives nothing
    int calls = 0;
    std::vector<std::string> sizes;  // "w x h" of each slice projected
};
inline PresetProjector PROJECTOR;

inline int preset_projection(int prepare, int, void **slice, int width, int height,
                             int valueSize, void **output, int *outWidth, int *outHeight, int) {
    PresetProjector &p = PROJECTOR;
    ReprojectionState &t = TOWOMOD;
    if (prepare) {
        if (p.refusePrepare) return 0;
        t.requestedWidth = t.imageWidth = p.W;
        t.requestedHeight = t.imageHeight = p.H;
        t.gridWidth = p.boxW > 0 ? p.boxW : p.W;
        t.gridHeight = p.boxH > 0 ? p.boxH : p.H;
        t.placement[0] = p.cx;
        t.placement[2] = paramsTO.code == 27 ? p.ry : p.H - p.ry - t.gridHeight;
        t.dataWidth = width, t.dataHeight = height;
        if (outWidth) *outWidth = p.W;
        if (outHeight) *outHeight = p.H;
        return 1;
    }
    *output = nullptr;
    const int call = p.calls++;
    p.sizes.push_back(std::to_string(width) + "x" + std::to_string(height));
    if (call == p.failSlice || !slice || !*slice) return 0;
    const int ow = t.requestedWidth, oh = t.requestedHeight;
    unsigned char *out = static_cast<unsigned char *>(std::malloc(size_t(ow) * oh * valueSize));
    const unsigned char *in = static_cast<const unsigned char *>(*slice);
    for (int r = 0; r < oh; r++)
        for (int c = 0; c < ow; c++)
            std::memcpy(out + (size_t(r) * ow + c) * valueSize,
                        in + (size_t(r % height) * width + c % width) * valueSize,
                        size_t(valueSize));
    *output = out;
    if (outWidth) *outWidth = ow;
    if (outHeight) *outHeight = oh;
    return 1;
}

// The data-export fixture with the preset projector on a LINEAR map of 40-50 N, 0-10 E.
class ProjectedExportTest : public DataExportTest {
protected:
    void SetUp() override {
        DataExportTest::SetUp();
        PROJECTOR = PresetProjector{};
        gryvane::SLICE_PROJECTOR = preset_projection;
        paramsTO.code = 28;
        double *box = TOWOMOD.requestedBox;
        box[0] = 0, box[1] = 10, box[2] = 40, box[3] = 50;
    }
    void TearDown() override {
        gryvane::SLICE_PROJECTOR = nullptr;
        DataExportTest::TearDown();
    }
};

}  // namespace export_test
