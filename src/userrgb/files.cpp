// User RGB composites written to files: raw mosaic planes with their ".met" log, HDF
// mosaics and workspace planes, one granule update at a time.
#include <hdf/mfhdf.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/hook.h"
#include "hdf/hdf.h"
#include "modis/export_rebuild.h"
#include "modis/hooks.h"
#include "modis/modis.h"
#include "modis/mosaic.h"
#include "overlay/overlay.h"
#include "proj/proj.h"
#include "userrgb/build_steps.h"
#include "userrgb/userrgb.h"

// Computes the index maps for file output; channel_maps calls it when maps are needed and takes
// non-zero as ready.
int compute_projection_indexesONFILE(int width, int height) {
    if (URGBWIND < 0 || URGBWIND >= 10) URGBWIND = 0;
    UserRgbRecord &s = UserRGB[URGBWIND];
    ReprojectionState &t = TOWOMOD;
    // The slice size goes into the slot and TOWOMOD first, because the calls below do not receive
    // it as arguments.
    s.maps_width = width;
    s.maps_height = height;
    t.dataWidth = t.fullDataWidth = width;
    t.dataHeight = t.fullDataHeight = height;
    compute_image_dimension_set_towomod(0, HDFFileName, USERGEOMETRY.width, USERGEOMETRY.height,
                                        nullptr, nullptr);
    switch (paramsTO.code) {
    case 28: return coarselinearprojection(0, ATMCOR.productType);
    // Code 30 counts as ready without any maps; build_USER_RGB_selectONFILE turns it away before
    // getting here.
    case 30: return 1;
    default: return coarsestdprojection(0, ATMCOR.productType);
    }
}

namespace {

constexpr const char *kSuffix[3] = {".R", ".G", ".B"};

// Where the channels go and what they share between channels.
struct Target {
    std::string base;
    // Non-zero starts the output afresh. When the red plane turns out to be missing,
    // output_channel sets it for the later channels as well, so the three planes restart together.
    int clear;
    // A plane of 1 or more selects workspace planes and takes precedence over both kinds of file.
    int plane, x, y;
    bool hdf;
    const char *label;
    uint8_t bg;
};

// One channel's full-area plane merged into its output; false when it was not written.
bool output_channel(Target &o, int channel, const uint8_t *full, const MosaicUpdate &u) {
    const std::vector<uint8_t> update = gryvane::crop_update(full, u);
    // An update as large as the full area replaces the plane outright and needs no merging.
    const bool whole = u.w == u.W && u.h == u.H;
    if (o.plane >= 1) {
        // The channels take consecutive planes: a first plane of 4 puts red, green and blue in 4,
        // 5 and 6.
        const int p = o.plane + channel;
        if (whole) {
            gryvane::call_hook(gryvane::MODIS_HOOKS.send_plane, DFNT_UINT8, p, o.x, o.y, full,
                               u.W, u.H, HDFFileName);
        } else {
            // The mosaic plane is requested before the cropped granule is sent to be placed in it.
            gryvane::call_hook(gryvane::MODIS_HOOKS.create_mosaic_plane, p, DFNT_UINT8, o.x, o.y,
                               u.W, u.H, o.clear, o.bg);
            gryvane::call_hook(gryvane::MODIS_HOOKS.send_mosaic_image, DFNT_UINT8, p,
                               update.data(), 0, u.w, u.h, u.W, u.H, o.bg, u.bottomUp, u.ry, u.cx);
        }
        return true;
    }
    // All three channels go into the one ".R" file, told apart by the channel number, whereas raw
    // output has a file per channel.
    if (o.hdf)
        return write_on_hdf_file((o.base + ".R").c_str(), channel, o.label, update.data(), o.clear,
                                 o.bg, u) != 0;
    const std::string path = o.base + kSuffix[channel];
    // A mosaic whose red plane is missing starts afresh with this granule.
    if (channel == 0 && !o.clear && access(path.c_str(), R_OK) != 0) o.clear = 1;
    return write_on_fileSTD(path.c_str(), update.data(), o.clear, o.bg, u, nullptr) != 0;
}

// Runs once, after all three channels are written, since the log, comments and icon describe the
// composite as a whole.
void finish_files(const Target &o, const MosaicUpdate &u) {
    if (o.plane >= 1) {
        gryvane::call_hook(gryvane::MODIS_HOOKS.send_rgb_project, o.plane, o.plane + 2, o.x,
                           o.y, u.W, u.H);
        return;
    }
    if (o.hdf) {
        const std::string name = o.base + ".R";
        insert_hdf_file_comments(name.c_str(), o.label, 1);
        if (addings) insert_hearth_hdf_iconfile(name.c_str(), o.label, int(name.size()), u.W, u.H);
        return;
    }
    const std::string met = o.base + ".met";
    append_mosaic_log(o.base, mosaic_log_block(nullptr, met.c_str(), u.W, u.H, u.w, u.h));
    if (addings) {
        std::vector<char> name(o.base.begin(), o.base.end());
        // The copy gets eight zero bytes after the name, which also end it as a C string; the
        // length passed leaves them out.
        name.resize(o.base.size() + 8, '\0');
        insert_hearth_iconfile(name.data(), int(o.base.size()), u.W, u.H);
    }
}

}  // namespace

// Writes one granule, a channel at a time: read, map, stretch, resample, output. Returns 1 only
// when all three were written; channels written before a failure stay in the output.
int build_USER_RGB_selectONFILE(const char *fileName, const char *baseName, int clearFile,
                                int, int plane, int x, int y, int hdfMode, const char *label) {
    namespace ur = gryvane::userrgb;
    // Without a projection there are no index maps to place a granule in a mosaic.
    if (paramsTO.code == 30) {
        hdf_message("User RGB files need a projection!!");
        return 0;
    }
    if (!fileName || !baseName || !check_SDS_integrity()) return 0;
    if (URGBWIND < 0 || URGBWIND >= 10) URGBWIND = 0;
    UserRgbRecord &slot = UserRGB[URGBWIND];
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1) return 0;
    Target o{baseName, clearFile, plane, x, y, hdfMode != 0, label, 0};
    MosaicUpdate u{};
    int32_t geometryId = 0;
    for (int c = 0; c < 3; c++) {
        save_restore_set_INDEX(c + 1);
        ur::Slice s;
        if (!ur::read_channel(sd, c, &s)) return 0;
        // The number type is known only once a slice has been read, so the values shared by the
        // channels are set during the red pass.
        if (c == 0) {
            slot.number_type = s.numberType;
            TOWOMOD.squarePixel = 0;
            o.bg = uint8_t(TOWOMOD.background & 0xff);
        }
        build_1km_latlon_resolution(fileName, 0, slot.list_line[c]);
        // The geometry id lives outside the loop, so green and blue can reuse the maps of the
        // channel before them.
        if (!ur::channel_maps(c, s, &geometryId, compute_projection_indexesONFILE)) return 0;
        // Taken after the maps are ready, because they decide where the granule lies in the full
        // area.
        u = gryvane::current_update();
        if (!ur::stretch_channel(c, &s)) return 0;
        unsigned char *full = ur::resample_channel(s);
        if (!full) return 0;
        const bool written = output_channel(o, c, full, u);
        // Freed before the result is tested, so a failed write does not leak the plane.
        std::free(full);
        if (!written) return 0;
    }
    SDEND(sd);
    finish_files(o, u);
    return 1;
}
