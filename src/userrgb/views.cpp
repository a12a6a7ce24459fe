// What a user RGB window shows and how its view changes: the cached composite with the
// photometer sites, resizes passed on to the other windows, zoom and full image, all on
// the output geometry that the windows share with the MODIS window.
#include <Xm/Xm.h>

#include <cstdlib>

#include "app/display.h"
#include "app/forms.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "proj/proj.h"
#include "userrgb/userrgb.h"
#include "userrgb/windows.h"

UserRgbView RGBPREV[10] = {};

namespace {

WindowSlot &entry(int slot) { return Drawing_window[SLOT_USER_RGB_WINDOWS + slot]; }

struct SlotScope {
    int32_t saved = URGBWIND;
    explicit SlotScope(Widget w) {
        if (w) set_URGBWIND(w);
        if (URGBWIND < 0 || URGBWIND >= 10) URGBWIND = 0;
    }
    ~SlotScope() { URGBWIND = saved; }
};

void resize_shell(Widget shell, int width, int height, int border) {
    XtVaSetValues(shell, XmNwidth, Dimension(width), XmNheight, Dimension(height),
                  XmNborderWidth, Dimension(border), nullptr);
}

// Slots other than `excluded` that are composed and whose image is not width x height.
template <typename F>
void for_each_other_size(int width, int height, int excluded, F f) {
    for (int i = 0; i < 10; i++) {
        if (i == excluded || !check_good_shell(i)) continue;
        if (RGBPREV[i].width == width && RGBPREV[i].height == height) continue;
        if (!f(i)) return;
    }
}

}  // namespace

void Expose_drawingUSR(Widget widget) {
    SlotScope scope(widget);
    const int n = URGBWIND;
    const UserRgbView &v = RGBPREV[n];
    if (!CHECK_RGBPREV() || !entry(n).shown || !display || !v.window) return;
    MODIS_save_full_context();
    XCopyArea(display, CHECK_IMAGEFULL_ZOOMRGB(), v.window,
              SCREEN_DEF.gc ? SCREEN_DEF.gc : DefaultGC(display, screen), 0, 0, v.width,
              v.height, 0, 0);
    gryvane::draw_photometer_spots(v.window);
}

void Resize_drawingUSR(Widget widget) {
    if (BLOCKRGBCREATE) return;
    SlotScope scope(widget);
    const int n = URGBWIND;
    UserRgbRecord &s = UserRGB[n];
    if (!entry(n).shown || IS_CHECK_RESIZE || !s.shell || !s.drawing) return;
    uint16_t sw = 0, sh = 0;
    CHECK_RESIZE(s.shell, 0, &sw, &sh);
    if (std::abs(sw - ORIWIDTH) <= 1 && std::abs(sh - ORIHEIGHT) <= 1) return;
    UserRgbView &v = RGBPREV[n];
    Dimension w = 0, h = 0;
    XtVaGetValues(s.drawing, XmNwidth, &w, XmNheight, &h, nullptr);
    if (!CHECK_RGBPREV()) {
        v.width = w, v.height = h;
        return;
    }
    if (w == v.width && h == v.height) return;
    v.width = w, v.height = h;
    TOWOMOD.requestedWidth = w, TOWOMOD.requestedHeight = h;
    TOWOMOD.background = 0;
    USERGEOMETRY.width = USERGEOMETRY.height = 0;
    get_user_reprojection_geometry();
    clean_USERDEFAULTS();
    get_user_reprojection_geometry();
    CLEAR_FULLIMAGERGB(n);
    build_and_draw_window();
    Dimension shellW = 0, shellH = 0;
    XtVaGetValues(s.shell, XmNwidth, &shellW, XmNheight, &shellH, nullptr);
    Resize_USRRGB_full_loop(shellW, shellH, 0, n);
    if (gryvane::modis_window_shown() && HDF_MODIS_image_shell)
        resize_shell(HDF_MODIS_image_shell, shellW, shellH, 0);
}

void Resize_USRRGB_full_loop(int width, int height, int border, int excluded) {
    for_each_other_size(width, height, excluded, [&](int i) {
        resize_shell(UserRGB[i].shell, width, height, border);
        return true;
    });
}

void Resize_USRRGB_loop(int width, int height, int border, int excluded) {
    // The resized window's own handler passes the size on to the rest.
    for_each_other_size(width, height, excluded, [&](int i) {
        resize_shell(UserRGB[i].shell, width, height, border);
        return false;
    });
}

void Zoom_drawingUSR(Widget widget) {
    SlotScope scope(widget);
    const int n = URGBWIND;
    if (!CHECK_RGBPREV()) return;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Without a box (no grab) the zoom is given up and nothing changes.
    if (!gryvane::ask_zoom_box(UserRGB[n].drawing, RGBPREV[n].width, RGBPREV[n].height, &x0, &y0,
                               &x1, &y1))
        return;
    BIGPREV.zoom_x0 = x0, BIGPREV.zoom_x1 = x1, BIGPREV.zoom_y0 = y0, BIGPREV.zoom_y1 = y1;
    if (gryvane::zoom_geometry(x0, y0, x1, y1)) {
        SET_imageRGB_title();
        set_geometry_labels(&paramsTO, 2);
    }
    REDRAW_MAIN_WINDOWS();
}

void Unzoom_drawingUSR(Widget widget) {
    SlotScope scope(widget);
    gryvane::unzoom_geometry();
    Unzoom_drawingUSR_loop();
    if (!Unzoom_drawingM_image()) REDRAW_MAIN_WINDOWS();
}

void Unzoom_drawingUSR_loop() {
    MODIS_restore_full_context();
    const int32_t saved = URGBWIND;
    for (int i = 0; i < 10; i++) {
        URGBWIND = i;
        if (RGBPREV[i].full_pixmap) {
            Expose_drawingUSR(UserRGB[i].drawing);
        } else if (check_good_shell(i)) {
            // Resized while zoomed: its full image went with the resize.
            build_and_draw_window();
        }
    }
    URGBWIND = saved;
}
