// Projected quick sends: reprojected slices and reprojected RGB composites at the size of
// the target rectangle, with the stretch, projection and overlay requests that go along.
#include "workspace/quick_send.h"

#include "app/app.h"
#include "app/forms.h"
#include "content/content.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "imageview/conversion.h"
#include "imageview/imageview.h"
#include "modis/ceres.h"
#include "modis/composites.h"
#include "modis/export_rebuild.h"
#include "modis/modis.h"
#include "modis/rgb.h"
#include "overlay/overlay.h"
#include "proj/proj.h"
#include "userrgb/userrgb.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace workspace {
namespace quicksend {


namespace {

// Sends data reprojected to a target rectangle, as layers of a slice or as the three planes of an
// RGB picture. projected_run chooses by WHATTOSEND: 1 leads to HDF_sendRAWprojection, 2 and 102 to
// HDF_sendRGBprojection. Either way the target is read from the editors, planes are built,
// hand_over_owned sends and releases them, and stretch and map requests follow. Settings travel
// between these steps in globals such as Send, IMAGE, TOWOMOD and USERGEOMETRY, so the order of
// the calls matters.
struct Rect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// Target of a projected send: x, y and the size the data is reprojected to.
Rect projected_target() {
    Rect r;
    Zel_geteditor3(Send.placement, Send.cell, &r.x, &r.y, &r.width, &r.height, "text124",
                   "text125", "text126", "text127");
    // hand_over_owned later overwrites the size in Send with that of the plane, so callers keep
    // the returned rectangle for the stretch and map requests.
    Send.targetX = r.x, Send.targetY = r.y;
    Send.width = r.width, Send.height = r.height;
    return r;
}

std::string content_line() {
    // The current index may be out of range or its line null; both give an empty text.
    const int k = HDFFILE.current;
    return k >= 0 && k < CONTENT_SLOTS && HDFFILE.line[k] ? HDFFILE.line[k] : "";
}

std::string layer_name(int n) {
    char number[16];
    // Layer 7 gives "(  7)" in front of the content line.
    std::snprintf(number, sizeof number, "(%3d)", n);
    return number + content_line() + " " + get_file_name(HDFFileName);
}

struct SliceInfo {
    // A width still at 0 tells the caller that no description was obtained.
    int32_t width = 0, height = 0, numberType = 0, bytes = 0, rank = 0;
};

// Steps shared by both projected-slice sends; the target and the slice's description.
SliceInfo projected_slice_start(Rect *target) {
    // The old image is released first and its pointer cleared, so later code cannot use or free it
    // twice.
    std::free(IMAGE.data);
    IMAGE.data = nullptr;
    clear_zoom(0);
    IMAGE.displayWidth = 0;
    init_CONVERT();
    WindowSlot &image = Drawing_window[SLOT_IMAGE];
    if (image.shown && image.widget) {
        UxPopdownInterface(image.widget);
        image.shown = 0;
    }
    Zelmar_helpexit();
    *target = projected_target();
    paramsTO.centreLat = paramsTO.centreLon = 8421;
    gryvane::user_box_or_data_box();
    // A target of 0 or 1 in either direction does not replace the size already in USERGEOMETRY.
    if (Send.width > 1 && Send.height > 1) {
        USERGEOMETRY.width = Send.width;
        USERGEOMETRY.height = Send.height;
    }
    SliceInfo s;
    const int k = HDFFILE.current;
    if (k >= 0 && k < CONTENT_SLOTS) {
        char name[256] = "";
        get_sdssliceinfo(HDFFileName, HDFFILE.index[k], &s.width, &s.height, &s.numberType,
                         &s.bytes, &s.rank, name);
    }
    HDFFILE.lastShown = -1;
    return s;
}

void stretch_requests(const ViewFlags &view, const Rect &r, double high) {
    const int shown[3] = {view.red, view.green, view.blue};
    // Planes are numbered from 1, and only those flagged in view get a stretch request.
    for (int k = 0; k < 3; k++)
        if (shown[k]) send_enhance(k + 1, r.x, r.y, r.width, r.height, 0, 0, 0, 0, high);
}

void hand_over_owned(void *plane, int width, int height, int bytes, int type, int layer,
                     int fit, const std::string &name, ViewFlags *view) {
    // Takes ownership of the plane, so callers must not use it afterwards.
    Send.data = plane;
    Send.width = width, Send.height = height;
    Send.bytesPerValue = bytes, Send.numberType = type;
    send_data_to(0, layer, fit, name.c_str(), view);
    // Memory that is also IMAGE.data belongs to IMAGE and is not freed here. Clearing Send.data
    // then leaves no pointer to released memory.
    if (Send.data != IMAGE.data) std::free(Send.data);
    Send.data = nullptr;
}

// Window kind, user RGB state and calibration switch of a projected RGB run, restored on
// every way out.
struct RgbRunState {
    // The initializers take the values at construction, so the object must exist before the first
    // change to any of them.
    int windowType = MAINWINDOWTYPE;
    int32_t userWindow[2] = {MAINUSERWINDOW[0], MAINUSERWINDOW[1]};
    int32_t slot = URGBWIND;
    int apply = CALIBR.apply;
    ~RgbRunState() {
        MAINWINDOWTYPE = windowType;
        MAINUSERWINDOW[0] = userWindow[0], MAINUSERWINDOW[1] = userWindow[1];
        URGBWIND = slot;
        CALIBR.apply = apply;
    }
};

}  // namespace

void projected_run(int fit) {
    if (WHATTOSEND == 1) {
        // The projection is set up before the size editors are read, and nothing is sent unless
        // get_sizeeditors succeeds. The editors are refreshed in both cases.
        set_up_projection();
        if (get_sizeeditors()) {
            set_sds_label_size_send_zelmar();
            refresh_sizeeditors();
            HDF_sendRAWprojection(fit);
            clear_IMAREFI();
        } else {
            refresh_sizeeditors();
        }
        return;
    }
    if (WHATTOSEND != 2 && WHATTOSEND != 102) return;
    RgbRunState saved;
    // HDF_sendRGBprojection turns -1 into window kind 0; the kind in use before comes back when
    // saved is destroyed.
    if (WHATTOSEND == 102) MAINWINDOWTYPE = -1;
    if (paramsTO.code != 30) {
        set_up_projection();
        set_sds_label_size_send_zelmar();
        refresh_sizeeditors();
    }
    HDF_sendRGBprojection();
}

}  // namespace quicksend
}  // namespace workspace

using namespace workspace::quicksend;

void HDF_sendRAWprojection(int) {
    // CERES data has its own plane builder; other formats are read and reprojected layer by layer.
    if (is_CERESFORMAT())
        HDF_sendRAWprojectiondoitCERES();
    else
        HDF_sendRAWprojectiondoit();
}

void HDF_sendRAWprojectiondoit() {
    Rect target;
    const SliceInfo info = projected_slice_start(&target);
    if (info.width <= 0) {
        hdf_message("(4) Unable to build an image with this SDS!!");
        return;
    }
    // This first call carries no data and only prepares the projection; the calls in the loop pass
    // 0 and a slice to be reprojected.
    if (!MODISliceProjection(1, info.numberType, nullptr, info.width, info.height, info.bytes,
                             nullptr, nullptr, nullptr, -1)) {
        hdf_message("(5) Unable to initialize the projection parameters!!");
        return;
    }
    const SliceSelection &ix = INDEX;
    const int rank = ix.rank;
    int layers = 1;
    int32_t starts[16] = {0};
    // A layer dimension exists only above rank 2, and its index must fit the 16 entries of starts.
    const int layerDim = rank > 2 && ix.layerDim >= 0 && ix.layerDim < 16 ? ix.layerDim : -1;
    if (layerDim >= 0) {
        // A negative index asks for all layers: a size of 7 gives starts 0 to 6. Otherwise the
        // index counts from 1, so 5 reads from start 4, and 0 is held at 0.
        if (ix.dimIndex[layerDim] < 0)
            layers = std::max(1, int(ix.dimSize[layerDim]));
        else
            starts[layerDim] = std::max(0, int(ix.dimIndex[layerDim]) - 1);
    }
    ViewFlags view = {0, 0, 0};
    bool failed = false;
    // A stop request takes effect between layers; those already sent remain sent.
    for (int i = 0; i < layers && !stop_run; i++) {
        if (layers > 1) starts[layerDim] = i;
        const std::string name = layer_name(i + 1);
        int32_t w = 0, h = 0, type = 0, bytes = 0;
        void *slice = nullptr;
        if (!HDFgetSDSdirectimage(HDFFileName, &w, &h, &type, &bytes, &slice, HDFFILE.current,
                                  starts, ix.widthDim, ix.heightDim, 0, -1)) {
            hdf_message("Wrong read!");
            failed = true;
            break;
        }
        // The mask works on the slice as read, so it has to come before the reprojection.
        apply_pixel_filter_mask(slice, type, w, h);
        void *out = nullptr;
        int ow = 0, oh = 0;
        MODISliceProjection(0, type, &slice, w, h, bytes, &out, &ow, &oh, -1);
        std::free(slice);
        // A layer without output is skipped and the loop goes on, whereas a failed read ends the
        // whole send.
        if (!out) {
            hdf_message("Unable to get memory!!");
            continue;
        }
        IMAGE.width = ow;
        hand_over_owned(out, ow, oh, bytes, type, i, 0, name, &view);
        // Only plane choice 5 goes on to further layers; any other choice ends after the first one
        // sent.
        if (Send.planeChoice != 5) break;
    }
    IMAGE.data = nullptr;
    // Runs before the failure return so that the reader is cleared on that way out as well.
    HDFgetSDSdirectimageClear();
    if (failed) return;
    stretch_requests(view, target, 0);
    draw_map_addings_direct_send(target.x, target.y, target.width, target.height);
}

void HDF_sendRAWprojectiondoitCERES() {
    Rect target;
    const SliceInfo info = projected_slice_start(&target);
    ViewFlags view = {0, 0, 0};
    unsigned char *plane = nullptr;
    HDF_CERES_oneplane_createstddoitRAW(1, &plane);
    if (plane) {
        // With this pointer null, the comparison in hand_over_owned does not take the plane for
        // IMAGE's own memory, and the plane is freed after the send.
        IMAGE.data = nullptr;
        IMAGE.width = TOWOMOD.requestedWidth;
        hand_over_owned(plane, TOWOMOD.requestedWidth, TOWOMOD.requestedHeight, info.bytes,
                        info.numberType, 0, 0, layer_name(1), &view);
    } else {
        hdf_message("Unable to get memory!!");
    }
    // Without a plane the view flags are still 0, so no stretch is requested, but the map request
    // is still made.
    stretch_requests(view, target, 0);
    draw_map_addings_direct_send(target.x, target.y, target.width, target.height);
}

void HDF_sendRGBprojection() {
    if (URGBWIND != 0 && !check_SDS_integrity()) return;
    if (MAINWINDOWTYPE == -1) MAINWINDOWTYPE = 0;
    const Rect target = projected_target();
    gryvane::request_user_box();
    ReprojectionState &t = TOWOMOD;
    const UserGeometry &u = USERGEOMETRY;
    t.squarePixel = 0;
    t.xScale = t.yScale = 0;
    // The target wins if both sides are at least 2, then a positive user size, then the size of
    // the SDS. A 1 x 1 target with a user size of 800 x 600 gives 800 x 600.
    if (target.width >= 2 && target.height >= 2) {
        t.requestedWidth = target.width, t.requestedHeight = target.height;
    } else if (u.width > 0 && u.height > 0) {
        t.requestedWidth = u.width, t.requestedHeight = u.height;
    } else {
        t.requestedWidth = GEOMETRY.sdsWidth, t.requestedHeight = GEOMETRY.sdsHeight;
    }
    t.background = 0;
    const int ow = t.requestedWidth, oh = t.requestedHeight;
    const std::string name = std::string("(RGB) ") + get_file_name(HDFFileName);
    const int type = ATMCOR.productType;
    // prepare_bytes switches calibration off, and this value is put back after the sends. The
    // early returns below all come before that switch.
    const int apply = CALIBR.apply;
    bool built[3] = {false, false, false};

    auto hand_over = [&](int k, unsigned char *plane, int width, int height) {
        // A null plane leaves built false, so that channel gets no stretch request.
        if (!plane) return;
        built[k] = true;
        hand_over_owned(plane, width, height, 1, 21, -1, 1, name, nullptr);
    };
    auto prepare_bytes = [&](int width) {
        CALIBR.apply = 0;
        IMAGE.width = width;
        Send.bytesPerValue = 1;
        Send.numberType = 21;
        // Done after the planes are built or opened and before any is sent, so that no old image
        // is left to be compared with them.
        std::free(IMAGE.data);
        IMAGE.data = nullptr;
    };

    if ((MAINWINDOWTYPE == 0 || MAINWINDOWTYPE == 1) && paramsTO.code != 30 && type <= 2) {
        int32_t sd = -1;
        if (!build_modis_rgb1Hkm_open(&sd, HDFFileName, ow, oh)) return;
        prepare_bytes(ow);
        clear_SPEC_FILTER();
        build_one_rgb_plane(2, HDFFileName, sd, nullptr);
        build_one_rgb_plane(0, HDFFileName, sd, nullptr);
        build_one_rgb_plane(1, HDFFileName, sd, nullptr);
        const int choose[3] = {1, 0, 0};
        for (int k = 0; k < 3; k++) {
            uint8_t *plane = nullptr;
            COMPUTE_FINAL_BAND(choose[k], k + 1, &plane);
            hand_over(k, plane, ow, oh);
        }
        clear_IMAREFI();
        // -1 means that no file was left open to close.
        if (sd != -1) SDEND(sd);
    } else {
        unsigned char *r = nullptr, *g = nullptr, *b = nullptr;
        int bw = ow, bh = oh;
        int ok = 0;
        bool attempted = true;
        const char *file = HDFFileName;
        // A user composite comes before the window kind. The builder gets bw and bh by address, so
        // the steps after it use those and not ow and oh.
        if (MAINUSERWINDOW[0]) {
            USERGEOMETRY.width = ow, USERGEOMETRY.height = oh;
            // The slot is put back after the build, whatever the builder does to it.
            const int32_t slot = URGBWIND;
            ok = build_USER_RGB_select(file, &r, &g, &b, &bw, &bh, ow, oh);
            URGBWIND = slot;
        } else {
            switch (MAINWINDOWTYPE) {
                case 2:
                case 3:
                    // An unsuitable product type leaves ok at 0, which ends the send without a map
                    // request; an unknown window kind still makes one.
                    if (type == 0 || type == 4 || type == 6 || type == 7)
                        ok = MAINWINDOWTYPE == 2
                                 ? build_modis_rgb_thermal_select(file, 1, &r, &g, &b)
                                 : build_modis_rgb_THERMAL_select(file, 1, &r, &g, &b);
                    break;
                case 4:
                case 5:
                    if (type == 0 || type == 1)
                        ok = MAINWINDOWTYPE == 4
                                 ? build_modis_rgb_ICEWATER_select(file, 1, &r, &g, &b)
                                 : build_modis_rgb_NDVI_select(file, 1, &r, &g, &b);
                    break;
                case 0:
                case 1: ok = build_modis_rgb_select(file, 1, &r, &g, &b); break;
                default: attempted = false; break;
            }
        }
        if (!attempted) {
            // Nothing to build for this window kind: only the overlay request follows.
        } else if (!ok || !r) {
            // Some planes may exist after a failed build; free accepts null for the others.
            std::free(r);
            std::free(g);
            std::free(b);
            return;
        } else {
            // The map has to be drawn into the planes before hand_over, which releases them.
            insert_map_drawings(0, r, g, b, bw, bh);
            prepare_bytes(bw);
            hand_over(0, r, bw, bh);
            hand_over(1, g, bw, bh);
            hand_over(2, b, bw, bh);
        }
    }
    CALIBR.apply = apply;
    // The stretch covers the target rectangle and reaches up to 255, the top of the one-byte
    // planes.
    for (int k = 0; k < 3; k++)
        if (built[k])
            send_enhance(k + 1, target.x, target.y, target.width, target.height, 0, 0, 0, 0, 255);
    draw_map_addings_direct_send(target.x, target.y, target.width, target.height);
}

void draw_map_addings_direct_send(int x, int y, int width, int height) {
    if (GEOMETRY.gridParams.code == 29 && paramsTO.code == 30) return;
    const ProjectExportSettings &s = INDEXIMA;
    if (s.coastlines || is_INDEXIMAriver() || s.boundaries) {
        if (paramsTO.code == 30) return;
        // The geometry goes out before the area is cleared and the map requested; with no overlay
        // chosen it is the only request.
        send_projection_geometry(x, y, width, height);
        send_clear_area(0, x, y, width, height, 3);
        send_world_map2(0, s.coastlines, s.boundaries, s.riverRanks, s.coastlineColor,
                        s.boundaryColor, s.riverColors);
        return;
    }
    send_projection_geometry(x, y, width, height);
}
