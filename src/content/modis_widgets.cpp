// The MODIS block of the file-content window: which MODIS entries a product allows, the
// satellite titles, and the location icon and RGB preview drawings.
#include "content/content.h"
#include "content/content_form.h"
#include "content/content_motif.h"
#include "content/hooks.h"
#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "app/geometry_records.h"
#include "hdf/hdf.h"
#include "hdf/readfiles_form.h"
#include "proj/proj.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cstdio>
#include "app/airs_records.h"

using gryvane::CONTENT_HOOKS;

// Fits the controls of the file-content window to the loaded product and paints two small
// pictures, the location icon and the RGB preview. set_modis_widget grants a full set of controls
// first and then withdraws some by product type, grid and instrument; unset_modis_widget hides the
// block again. The drawing side works from shared records: Small_icons_buildexpose has the icon in
// SMALLICON rebuilt and repaints it in the content and read-files windows, while Ze_setpreview
// stores the toggle state in SMALLPREV, which Small_prev_Expose tests before it paints.
SmallPreview SMALLPREV = {};
SmallIconRecord SMALL_ICON_DRAWN = {0, 0, 0, 0, 0};

namespace {

using gryvane::FileContentView;

void show(FileContentView *v, std::initializer_list<int> entries, bool on) {
    for (int e : entries) v->set_mapped(e, on);
}
void enable(FileContentView *v, std::initializer_list<int> entries, bool on) {
    for (int e : entries) v->set_sensitive(e, on);
}

// The icon and the file's outline in `window`.
void draw_icon(Window window) {
    const LocationIcon &icon = SMALLICON;
    if (!display || !window || !icon.image) return;
    GC gc = XCreateGC(display, window, 0, nullptr);
    // Taking the smaller of the recorded size and the image's own keeps the copy inside the pixels
    // that exist: a recorded width of 200 over an image 180 wide copies 180.
    XPutImage(display, window, SCREEN_DEF.gc ? SCREEN_DEF.gc : gc, icon.image, 0, 0, 0, 0,
              std::min(unsigned(icon.width), unsigned(icon.image->width)),
              std::min(unsigned(icon.height), unsigned(icon.image->height)));
    // Either value at -8421 leaves the icon without an outline; the picture itself has already
    // been copied.
    if (GEOMETRY.latMin != -8421.0 && icon.corner1[1] != -8421) {
        // Round the box, NW, NE, SE, SW: any other order crosses itself.
        XPoint p[5] = {{short(icon.corner1[0]), short(icon.corner1[1])},
                       {short(icon.corner2[0]), short(icon.corner2[1])},
                       {short(icon.corner3[0]), short(icon.corner3[1])},
                       {short(icon.corner4[0]), short(icon.corner4[1])},
                       {short(icon.corner1[0]), short(icon.corner1[1])}};
        // Colour and line width go into the private GC, so the shared SCREEN_DEF.gc keeps its
        // settings.
        XSetForeground(display, gc, graphic_colors[2].pixel);
        XSetLineAttributes(display, gc, 2, LineSolid, CapButt, JoinMiter);
        XDrawLines(display, window, gc, p, 5, CoordModeOrigin);
    }
    XFreeGC(display, gc);
}

// An Xt widget has no X window until it is realized; the 0 returned here makes the drawing
// routines stop before any Xlib call.
Window window_of(Widget w) { return w && XtIsRealized(w) ? XtWindow(w) : 0; }

bool content_shown() { return Drawing_window[SLOT_CONTENT].shown != 0; }

}  // namespace

void set_modis_widget() {
    FileContentView *v = gryvane::content_view();
    if (!v) return;
    show(v, {FC_menu17, FC_toggleButton48, FC_toggleButton35, FC_menu13, FC_drawingArea7,
             FC_drawingArea5, FC_menu14},
         true);
    enable(v, {FC_menu37_p1_b2, FC_menu37_p1_b6, FC_menu37_p1_b7, FC_menu37_p1_b4,
               FC_menu4_p1_b12, FC_menu4_p5_b6, FC_menu4_p6_b11, FC_menu4_p2_b5, FC_menu4_p3_b41,
               FC_menu4_p3_b42, FC_menu4_p3_b1, FC_menu4_p5_b7},
           true);
    enable(v, {FC_menu4_p3_b35}, false);
    if (Drawing_window[SLOT_READ_FILES].shown) show_small_icon9();

    // From here on the tests take entries away from the set granted above, except for
    // FC_menu4_p5_b4, which is set both ways. Several tests may hit the same entry, and since none
    // grants it back their order does not matter, but they must follow the grants.
    const int type = ATMCOR.productType;
    const bool ceres = is_CERESFORMAT() != 0;
    const bool binned = GEOMETRY.gridParams.code == 77;
    // Type 0 keeps both entries, type 1 loses only FC_menu4_p3_b1, and the other types lose both.
    if (type != 0) enable(v, {FC_menu4_p3_b1}, false);
    if (type != 0 && type != 1) enable(v, {FC_menu4_p5_b7}, false);
    const bool anomalies = type == 0 || type == 4 || type == 6 || type == 7;
    enable(v, {FC_menu4_p5_b4}, anomalies);
    if (type == 2 && ATMCOR.qkmCompanions != 2) enable(v, {FC_menu4_p1_b12}, false);

    if (type == 98) {
        show(v, {FC_menu17, FC_toggleButton48}, false);
        enable(v, {FC_menu4_p1_b12}, false);
        if (binned) enable(v, {FC_menu4_p2_b5}, false);
        enable(v, {FC_menu37_p1_b2}, false);
        show(v, {FC_toggleButton35, FC_drawingArea7}, false);
    }
    // CERES format counts here whatever the product type, so a file of type 0 in that format also
    // loses the preview toggle and its drawing area.
    if (type == 9 || type == 99 || type == -1 || ceres) {
        show(v, {FC_menu17, FC_toggleButton48}, false);
        enable(v, {FC_menu37_p1_b2, FC_menu4_p1_b12, FC_menu4_p2_b5, FC_menu4_p3_b35}, false);
        show(v, {FC_toggleButton35, FC_drawingArea7}, false);
    }
    if (type == 9 || ceres || binned) enable(v, {FC_menu4_p5_b6, FC_menu4_p6_b11}, false);
    if (AIRS.is_airs) enable(v, {FC_menu4_p2_b5}, false);
    set_BILINTOGGLE();
}

void unset_modis_widget() {
    FileContentView *v = gryvane::content_view();
    if (!v) return;
    enable(v, {FC_menu4_p5_b6}, false);
    show(v, {FC_menu17, FC_toggleButton48, FC_toggleButton35, FC_menu13, FC_drawingArea7,
             FC_drawingArea5, FC_menu14},
         false);
    enable(v, {FC_menu37_p1_b2, FC_menu37_p1_b6, FC_menu37_p1_b7, FC_menu37_p1_b4,
               FC_menu4_p2_b5, FC_menu4_p3_b35, FC_menu4_p3_b41, FC_menu4_p3_b42},
           false);
    if (Drawing_window[SLOT_READ_FILES].shown) hide_small_icon9();
    set_BILINTOGGLE();
}

void set_file_content_satellite_titles() {
    FileContentView *v = gryvane::content_view();
    if (!v || !Drawing_window[SLOT_CONTENT].created) return;
    char text[128];
    std::snprintf(text, sizeof text, " Display a %s reprojected image ", SATELLITE);
    v->set_label(FC_menu4_p5_b14, text);
    std::snprintf(text, sizeof text, "%s REPROJECTED IMAGES", SATELLITE);
    v->set_label(FC_menu4_p3_b31, text);
}

void Small_icons_buildexpose() {
    SMALL_ICON_DRAWN.drawn++;
    SMALL_ICON_DRAWN.latMin = GEOMETRY.latMin;
    SMALL_ICON_DRAWN.latMax = GEOMETRY.latMax;
    SMALL_ICON_DRAWN.lonMin = GEOMETRY.lonMin;
    SMALL_ICON_DRAWN.lonMax = GEOMETRY.lonMax;
    if (!display || SMALLICON.width == 0 || SMALLICON.height == 0) return;
    // The icon must be rebuilt before the two exposes, which copy SMALLICON as it stands.
    BuildSmallIcon();
    Small_map_Expose();
    Small_map_Expose2(nullptr);
}

void Small_map_Expose() {
    if (!content_shown()) return;
    draw_icon(window_of(file_content_widget(FC_drawingArea5)));
}

void Small_map_Expose2(void *context) {
    // Painting the read-files copy needs the content window shown as well as the read-files window
    // itself.
    if (!content_shown() || !Drawing_window[SLOT_READ_FILES].shown) return;
    // A null context, as Small_icons_buildexpose passes, falls back to the current read-files
    // form.
    auto *x = context ? static_cast<HDF_read_filesContextRec *>(context) : read_files_form();
    if (x) draw_icon(window_of(x->UxdrawingArea9));
}

void Ze_setpreview() {
    FileContentView *v = gryvane::content_view();
    if (!v) return;
    // The state goes into SMALLPREV before the hook runs, so the hook can already read the new
    // choice.
    SMALLPREV.on = v->toggle(FC_toggleButton35) ? 1 : 0;
    gryvane::call_hook(CONTENT_HOOKS.build_rgb_preview);
}

void Small_prev_Expose() {
    SmallPreview &p = SMALLPREV;
    if (!p.on || !p.image || !display || !content_shown()) return;
    const Window w = window_of(file_content_widget(FC_drawingArea7));
    if (!w) return;
    GC gc = XCreateGC(display, w, 0, nullptr);
    XPutImage(display, w, SCREEN_DEF.gc ? SCREEN_DEF.gc : gc, p.image, 0, 0, 0, 0,
              std::min(unsigned(p.width), unsigned(p.image->width)),
              std::min(unsigned(p.height), unsigned(p.image->height)));
    XFreeGC(display, gc);
}
