// Building user RGB composites for their windows: Apply of the composition dialog, the
// rebuild of every composed window, and the drawing of one slot's composite.
#include <Xm/Xm.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/display.h"
#include "app/forms.h"
#include "content/content_form.h"
#include "content/content_motif.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "overlay/overlay.h"
#include "proj/proj.h"
#include "userrgb/userrgb.h"
#include "userrgb/windows.h"

namespace {

namespace ur = gryvane::userrgb;

// Each button is set only if its widget exists. build_and_draw_window pairs busy(1) with busy(0)
// on both of its ways out.
void busy(int on) {
    if (Widget w = file_content_widget(FC_menu14)) set_red_button(w, 9, on);
    if (Widget w = build_rgb_widget("pushButton185")) set_red_button(w, 41, on);
}

Visual *visual_in_use() {
    return SCREEN_DEF.visual ? SCREEN_DEF.visual : DefaultVisual(display, screen);
}
int depth_in_use() { return SCREEN_DEF.depth > 0 ? SCREEN_DEF.depth : DefaultDepth(display, screen); }

// The dialog's settings of one channel into the current slot.
void take_channel(int c) {
    ur::DialogView &v = ur::dialog_view();
    const ur::ChannelWidgets &w = ur::CHANNEL_WIDGETS[c];
    UserRgbRecord &s = UserRGB[URGBWIND];
    s.complement[c] = v.toggle(w.complement) ? 1 : 0;
    const std::string slice = v.text(w.slice);
    free(s.slice_text[c]);
    // The slot owns this copy, which clear_rgb_structures frees later, so it must come from the C
    // allocator.
    s.slice_text[c] = strdup(slice.c_str());
    if (user_slice_detection(c, slice.c_str()) == 1) {
        int k = s.slice[c];
        // Without a number the slice stays as it was, counted from 1 like a typed one.
        if (std::sscanf(slice.c_str(), "%d", &k) != 1) k = s.slice[c] + 1;
        // Typed numbers count from 1 and are held within the layers: with 7 layers, "9" becomes 7
        // and "0" becomes 1.
        if (k < 1) k = 1;
        if (k > s.layer_count[c]) k = s.layer_count[c];
        s.slice[c] = k;
    }
}

void take_range(int c) {
    ur::DialogView &v = ur::dialog_view();
    const ur::ChannelWidgets &w = ur::CHANNEL_WIDGETS[c];
    UserRgbRecord &s = UserRGB[URGBWIND];
    double lo = 0, hi = 0;
    // Text that holds no number leaves the bound at 0, so two empty fields give the pair 0, 0.
    std::sscanf(v.text(w.userMin).c_str(), "%lg", &lo);
    std::sscanf(v.text(w.userMax).c_str(), "%lg", &hi);
    // With linear at 0 the typed bounds are natural logarithms: 0 and 2.302585 are stored as 1 and
    // about 10. An equal pair is stored as typed, so 0, 0 does not turn into 1, 1.
    if (lo != hi && s.linear == 0) lo = std::exp(lo), hi = std::exp(hi);
    s.user[c][0] = lo, s.user[c][1] = hi;
}

}  // namespace

// Applies the dialog to the current slot. The window comes first because its creation records the
// X window that build_and_draw_window draws into; nothing changes in the slot's settings if the
// selection fails.
void HDF_USR_RGB_build_image() {
    if (URGBWIND < 0 || URGBWIND >= 10) URGBWIND = 0;
    if (!set_SDS_selection()) return;
    MAINUSERWINDOW[0] = 1;
    WindowSlot &e = Drawing_window[SLOT_USER_RGB_WINDOWS + URGBWIND];
    if (e.shown && e.widget) {
        UxPopdownInterface(e.widget);
        UxPopupInterface(e.widget, XtGrabNone);
    } else {
        HDF_MODIS_USER_RGB_create();
    }
    for (int c = 0; c < 3; c++) take_channel(c);
    UserRgbRecord &s = UserRGB[URGBWIND];
    // From here the slice counts from 0, as the title code expects when it adds 1. This must run
    // once per Apply, after take_channel and before the build.
    for (int c = 0; c < 3; c++) s.slice[c]--;
    for (int c = 0; c < 3; c++) take_range(c);
    fill_panel_editors();
    build_and_draw_window();
    SET_imageRGB_title();
    for (int c = 0; c < 3; c++)
        draw_stretch_histo(build_rgb_widget(ur::CHANNEL_WIDGETS[c].histogram), &s.histo_pixmap[c],
                           s.used[c][0], s.used[c][1], s.user[c][0], s.user[c][1], s.histogram[c]);
    // The histograms so far exist only as pixmaps; this copies them to the dialog.
    enhanceexpose();
}

void HDF_USR_RGB_build_imageLoop() {
    const int32_t saved = URGBWIND;
    for (int i = 0; i < 10; i++) {
        if (!check_good_shell(i)) continue;
        // The build works on URGBWIND, so the loop moves it and puts it back at the end.
        URGBWIND = i;
        build_and_draw_window();
    }
    URGBWIND = saved;
}

// Recomputes the shared geometry, builds the current slot's three planes, draws the overlays into
// them and caches the result as a pixmap. Returns 0 if no planes were built, and the earlier
// pixmap then stays.
int build_and_draw_window() {
    if (URGBWIND < 0 || URGBWIND >= 10) URGBWIND = 0;
    const int n = URGBWIND;
    busy(1);
    get_user_reprojection_geometry();
    clean_USERDEFAULTS();
    get_user_reprojection_geometry();
    paramsTO = paramsTOBE;
    init_projection(paramsTO);
    compute_propor_at_pole(0);
    ReprojectionState &t = TOWOMOD;
    t.background = 0;
    t.workBox[0] = GEOMETRY.lonMin, t.workBox[1] = GEOMETRY.lonMax;
    t.workBox[2] = GEOMETRY.latMin, t.workBox[3] = GEOMETRY.latMax;
    // Saves the content list position before pointing it at the red channel; mode 0 restores it on
    // both ways out.
    save_restore_set_INDEX(-1);
    save_restore_set_INDEX(1);
    UserRgbView &v = RGBPREV[n];
    unsigned char *r = nullptr, *g = nullptr, *b = nullptr;
    if (!build_USER_RGB_select(HDFFileName, &r, &g, &b, nullptr, nullptr, v.width, v.height) ||
        !r) {
        busy(0);
        save_restore_set_INDEX(0);
        return 0;
    }
    // The size is read back from the reprojection state, since the view's size was only a request.
    // Expose_drawingUSR copies the area stored here.
    const int W = t.requestedWidth, H = t.requestedHeight;
    v.width = uint16_t(W), v.height = uint16_t(H);
    // Maps and cities go into the planes before the image is made, so a later expose gets them
    // from the pixmap without redrawing.
    insert_map_drawings(0, r, g, b, W, H);
    insert_citiesRGB(r, g, b, W, H);
    if (display && v.window) {
        uint16_t red[256], green[256], blue[256];
        std::memcpy(red, COLORMAP.lutRed, sizeof red);
        std::memcpy(green, COLORMAP.lutGreen, sizeof green);
        std::memcpy(blue, COLORMAP.lutBlue, sizeof blue);
        XImage *image = nullptr;
        LoadDirectImage(r, g, b, W, H, red, green, blue, IsDefaultPseudo(), COLORMAP.pixelMap,
                        &image, depth_in_use(), visual_in_use(), 0, 0);
        // A reference to the full or zoom handle in RGBPREV. It is zeroed after the free, so if no
        // image results, Expose_drawingUSR finds nothing to copy.
        unsigned long &cell = CHECK_IMAGEFULL_ZOOMRGB();
        if (cell) XFreePixmap(display, cell);
        cell = 0;
        BIGPREV.built_projection = paramsTO.code;
        if (image) {
            // Pixmap and image use the same depth, which XPutImage requires.
            Pixmap p = XCreatePixmap(display, v.window, unsigned(W), unsigned(H),
                                     unsigned(depth_in_use()));
            GC gc = XCreateGC(display, p, 0, nullptr);
            XPutImage(display, p, gc, image, 0, 0, 0, 0, unsigned(W), unsigned(H));
            XFreeGC(display, gc);
            XDestroyImage(image);
            cell = p;
        }
        load_lut_on_window(red, green, blue);
        // A null widget keeps the current slot.
        Expose_drawingUSR(nullptr);
    }
    free(r);
    free(g);
    free(b);
    busy(0);
    save_restore_set_INDEX(0);
    return 1;
}
