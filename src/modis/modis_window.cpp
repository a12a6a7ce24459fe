// The MODIS image window: creation, expose, resize, zoom and unzoom, the full-image pixmap
// cache, the title and the rebuild by content type.
#include "modis/modis_window.h"

#include <Xm/Xm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/display.h"
#include "app/display_logic.h"
#include "app/forms.h"
#include "app/journal.h"
#include "hdf/hdf.h"
#include "imageview/colour_tables.h"
#include "imageview/image_window.h"
#include "imageview/imageview.h"
#include "modis/composites.h"
#include "modis/hooks.h"
#include "modis/oneplane.h"
#include "modis/swath_engine.h"
#include "proj/proj.h"

using gryvane::call_hook;
using gryvane::MODIS_HOOKS;

// Runs the life of one image window whose picture depends on the content type in MAINWINDOWTYPE.
// Opening, resizing, zooming and unzooming first settle the projection and boxes in the shared
// globals, then run the builder for that type. A finished image goes through modis_store_image,
// which keeps it as a pixmap for the full or the zoomed view, and Expose_drawingM copies that
// pixmap to the screen. The full-view pixmap survives a zoom, so unzooming can often skip a
// rebuild. BLOCKCREATE is raised while the window opens, so that resize events then start no
// second build.
int BLOCKCREATE = 0;

namespace {

// Returns a reference into the shared window table, so changes made here to created, shown and
// widget are seen by modis_form_widget as well.
WindowSlot &slot() { return Drawing_window[SLOT_MODIS]; }
Widget drawing() { return modis_form_widget("drawingArea6"); }

void popdown_stretch();
void blank_modis_window();

// Pictures stored into the window since start-up, and the file the last one shows.
unsigned long stored_images = 0;
// Compared with HDFFileName when a build stores nothing, to tell whether the picture on show
// belongs to the open file.
std::string picture_file;

}  // namespace

// Entry 1 of the types array is null because the one-plane builder takes an argument;
// run_modis_builder reaches it through the separate onePlane member.
gryvane::ModisBuilders gryvane::MODIS_BUILDERS = {
    {build_RGB_MODIS_window, nullptr, HDF_MODIS_thermal_createdoit, HDF_MODIS_THERMAL_createdoit,
     HDF_MODIS_ICEWATER_createdoit, HDF_MODIS_NDVI_createdoit},
    HDF_MODIS_oneplane_createdoit};

// Type 1 is taken out before the table lookup. The range test makes -1, set on close and destroy,
// a quiet no-op, and a null entry is skipped as well.
void gryvane::run_modis_builder(int onePlane) {
    const int t = MAINWINDOWTYPE;
    if (t == 1) {
        if (MODIS_BUILDERS.onePlane) MODIS_BUILDERS.onePlane(onePlane);
    } else if (t >= 0 && t <= 5 && MODIS_BUILDERS.types[t]) {
        MODIS_BUILDERS.types[t]();
    }
}

bool gryvane::modis_window_shown() { return slot().shown != 0; }

// Calls the build functions directly, not through MODIS_BUILDERS, so builders swapped into that
// table have no effect here. Types 0 and 1 take their fast variants.
void gryvane::rebuild_shown_modis_window() {
    if (!modis_window_shown()) return;
    switch (MAINWINDOWTYPE) {
    case 0: build_RGB_MODIS_windowfast(); break;
    case 1: HDF_MODIS_oneplane_createdoitfast(0); break;
    case 2: HDF_MODIS_thermal_createdoit(); break;
    case 3: HDF_MODIS_THERMAL_createdoit(); break;
    case 4: HDF_MODIS_ICEWATER_createdoit(); break;
    case 5: HDF_MODIS_NDVI_createdoit(); break;
    default: break;
    }
}

void STR_HDF_MODIS_image_Code() {
    std::snprintf(GEOMETRY.dayNightText, sizeof GEOMETRY.dayNightText, "%s", "Day");
    std::snprintf(GEOMETRY.projName, sizeof GEOMETRY.projName, "%s", "GCTP_ISINUS");
    std::snprintf(GEOMETRY.gridName, sizeof GEOMETRY.gridName, "%s", "NoGrid");
}

// ---- Opening and closing

void Destroy_drawingM(Widget) {
    // With created and widget cleared, modis_form_widget answers null and the next
    // open_modis_window creates the form again and repeats its first-time setup.
    slot().created = 0;
    slot().shown = 0;
    slot().widget = nullptr;
    MAINWINDOWTYPE = -1;
}

// Only pops the window down. The widget and the created flag stay, so the next opening reuses the
// form and skips the first-time setup.
void close_drawingM(Widget) {
    if (!slot().shown) return;
    UxPopdownInterface(slot().widget);
    slot().shown = 0;
    MAINWINDOWTYPE = -1;
}

void HDF_read_files_createM() { HDF_read_files_create(); }

// Copies the drawing's size into BIGPREV, which sizes the pixmaps and the requested output.
// Without a drawing the earlier size stays.
void adjust_main_widget_size() {
    Widget d = drawing();
    if (!d) return;
    Dimension w = 0, h = 0;
    XtVaGetValues(d, XmNwidth, &w, XmNheight, &h, nullptr);
    BIGPREV.width = w;
    BIGPREV.height = h;
}

// Reads the geometry fields, cleans the defaults and reads again, so that the state reflects the
// cleaned fields. Returns 1 when the edited projection differs from the one in use, so it must run
// before paramsTOBE is copied to paramsTO; afterwards the answer would be 0.
int check_old_geometry() {
    get_user_reprojection_geometry();
    clean_USERDEFAULTS();
    get_user_reprojection_geometry();
    return paramsTO.code != paramsTOBE.code ? 1 : 0;
}

// Products without an RGB composite (level-2 and unknown products, AIRS and grids without
// visible bands, CERES footprints): a menu entry or a repeated double click that reaches
// the creator gets a message, no empty window, and the projection in use stays.
bool gryvane::rgb_composite_available() {
    const int type = ATMCOR.productType;
    return !(type == -1 || type == 9 || type == 98 || type == 99 || is_CERESFORMAT());
}

void HDF_MODIS_image_create() {
    if (!display) return;  // no window without a display
    if (!gryvane::rgb_composite_available()) {
        hdf_message("No RGB composite for this product!!");
        return;
    }
    gryvane::open_modis_window(0);
}

// The order matters: the popup comes before the drawing's window id is read, the projection check
// before paramsTO is overwritten, and the content type is set before the builder, which is chosen
// by it.
void gryvane::open_modis_window(int contentType) {
    if (!slot().created || !slot().widget) slot().widget = create_HDF_MODIS_image();
    // Popping up can deliver resize events; Resize_drawingM returns at once while this is set, so
    // the picture is built only by the call below.
    BLOCKCREATE = 1;
    UxPopupInterface(slot().widget, XtGrabNone);
    slot().shown = 1;
    if (!slot().created) {
        slot().created = 1;
        Widget d = drawing();
        setwindowcolormap(2, slot().widget, d);
        // XtWindow gives an id only for a realized widget, hence the reading after the popup. A
        // missing drawing leaves 0, which the drawing code tests for.
        BIGPREV.window = d ? XtWindow(d) : 0;
        if (Widget l = modis_form_widget("label68")) XtUnmapWidget(l);
        set_text62(MISC_OPTIONS.show_cities);
        if (Widget q = modis_form_widget("menu1_p12_b10")) XtSetSensitive(q, False);
        clear_modis_widget();
        adjust_main_widget_size();
    }
    // The shared screen window is filled only if still empty, so an id set earlier is kept.
    if (SCREEN.window == 0) SCREEN.window = BIGPREV.window;
    const int changed = check_old_geometry();
    MAINWINDOWTYPE = contentType;
    popdown_stretch();
    paramsTO = paramsTOBE;
    init_projection(paramsTO);
    SET_image_title();
    // Taken before the build so that an unchanged count afterwards shows that modis_store_image
    // was not reached.
    const unsigned long stored = stored_images;
    gryvane::run_modis_builder(1);
    // A build that made no picture (it said why) leaves no earlier file's picture under
    // the new title; the file's own picture stays.
    if (stored_images == stored && picture_file != HDFFileName) blank_modis_window();
    set_daynightlabel();
    BLOCKCREATE = 0;
    // User RGB windows are rebuilt only if the projection changed and the first of them exists.
    if (changed && MAINUSERWINDOW[0]) call_hook(MODIS_HOOKS.rebuild_user_rgb_windows);
}

namespace {
void popdown_stretch() { HDF_stretchexitM(); }

// Drops the picture shown and the full-image cache; the window shows its black ground.
void blank_modis_window() {
    picture_file.clear();
    CLEAR_FULLIMAGE();
    // CLEAR_FULLIMAGE has already zeroed the full handle, so this frees something only in a zoomed
    // view, where the reference names the zoom pixmap.
    unsigned long &pix = CHECK_IMAGEFULL_ZOOM();
    if (pix && display) XFreePixmap(display, pix);
    pix = 0;
    if (!display || !BIGPREV.window) return;
    GC gc = XCreateGC(display, BIGPREV.window, 0, nullptr);
    XSetForeground(display, gc, BlackPixel(display, screen));
    XFillRectangle(display, BIGPREV.window, gc, 0, 0, BIGPREV.width, BIGPREV.height);
    XFreeGC(display, gc);
    XFlush(display);
}
}  // namespace

// The work box is ordered longitude minimum, maximum, latitude minimum, maximum; modis_image_title
// relies on that order when it prints the latitudes from elements 2 and 3.
void gryvane::prepare_window_build() {
    ReprojectionState &t = TOWOMOD;
    t.requestedWidth = BIGPREV.width, t.requestedHeight = BIGPREV.height;
    t.background = 0;
    t.workBox[0] = GEOMETRY.lonMin, t.workBox[1] = GEOMETRY.lonMax;
    t.workBox[2] = GEOMETRY.latMin, t.workBox[3] = GEOMETRY.latMax;
}

// ---- View and cache

int CHECK_BIGPREV() {
    return (CHECK_FULL() ? BIGPREV.full_pixmap : BIGPREV.zoom_pixmap) != 0 ? 1 : 0;
}

// Returns the handle by reference so that callers can free and replace it in place. The choice
// follows the view at the time of the call, so ask again after the view changes.
unsigned long &CHECK_IMAGEFULL_ZOOM() {
    return CHECK_FULL() ? BIGPREV.full_pixmap : BIGPREV.zoom_pixmap;
}

// Zeroing the handle after the free prevents a second XFreePixmap on it and makes
// Unzoom_drawingM_image report that a rebuild is needed.
void CLEAR_FULLIMAGE() {
    if (BIGPREV.full_pixmap && display) XFreePixmap(display, BIGPREV.full_pixmap);
    BIGPREV.full_pixmap = 0;
}

// The cache is dropped when the edited projection no longer matches the one modis_store_image
// recorded for the last build.
void CLEAR_FULLIMAGEFROM() {
    if (paramsTOBE.code != BIGPREV.built_projection) CLEAR_FULLIMAGE();
}

// Acts only while zoomed; in the full view this pixmap is the picture on show.
void DESTROY_FULLIMAGE() {
    if (!CHECK_FULL()) CLEAR_FULLIMAGE();
}

// Takes ownership of the image. Without a display, window or image the handle ends as 0, and
// CHECK_BIGPREV then reports that there is no picture.
void gryvane::modis_store_image(XImage *image) {
    ++stored_images;
    picture_file = HDFFileName;
    unsigned long &pix = CHECK_IMAGEFULL_ZOOM();
    if (pix && display) XFreePixmap(display, pix);
    pix = 0;
    BIGPREV.built_projection = paramsTO.code;
    if (display && BIGPREV.window && image) {
        // The pixmap has the window's size, not the image's, so Expose_drawingM can copy the whole
        // window area from it.
        Pixmap p = XCreatePixmap(display, BIGPREV.window, BIGPREV.width, BIGPREV.height,
                                 DefaultDepth(display, screen));
        GC gc = XCreateGC(display, p, 0, nullptr);
        // A picture smaller than the window (aspect kept) leaves the rest black.
        XSetForeground(display, gc, BlackPixel(display, screen));
        XFillRectangle(display, p, gc, 0, 0, BIGPREV.width, BIGPREV.height);
        // The copy is limited to the smaller of the two sizes. An image 600 wide in a window 800
        // wide fills columns 0 to 599 and leaves 200 black.
        XPutImage(display, p, gc, image, 0, 0, 0, 0,
                  std::min<unsigned>(BIGPREV.width, unsigned(image->width)),
                  std::min<unsigned>(BIGPREV.height, unsigned(image->height)));
        XFreeGC(display, gc);
        pix = p;
    }
    // XDestroyImage frees the pixel data together with the structure, so the caller must not use
    // either afterwards.
    if (image) XDestroyImage(image);
    load_lut_on_window(COLORMAP.lutRed, COLORMAP.lutGreen, COLORMAP.lutBlue);
    // The window shows through its own colormap whenever that one is installed.
    load_lut_on_windowCM(SPEC.second, COLORMAP.lutRed, COLORMAP.lutGreen, COLORMAP.lutBlue);
    Expose_drawingM(nullptr, 0, 0);
}

namespace {

// Window position of a photometer site, or false when it has none.
bool spot_position(PhotometerSpot &s, int *x, int *y) {
    // The projection code picks the conversion: 28 always yields a position, 30 goes through swath
    // row and column, and the others succeed when the conversion returns 0.
    switch (paramsTO.code) {
    case 28: modimage_to_screen(s.lon, s.lat, x, y); return true;
    case 30: {
        // The row and column are looked up once and kept in the site's entry, so later exposes
        // skip the search. A failed search leaves 8421 and is tried again at the next drawing.
        if (s.row == 8421) {
            int r = 0, c = 0;
            if (!get_MODIS_indexNS(s.lat, s.lon, &r, &c)) return false;
            s.row = r, s.col = c;
        }
        return gryvane::footprint_to_modis_window(s.row, s.col, x, y);
    }
    default: return modimage_to_screen2(s.lon, s.lat, x, y) == 0;
    }
}

}  // namespace

bool gryvane::footprint_to_modis_window(int row, int col, int *x, int *y) {
    int32_t gw = 0, gh = 0;
    double px = 0, py = 0;
    set_onekm_geometry(&gw, &gh, &px, &py);
    if (gw < 1 || gh < 1) return false;
    int c0 = 0, r0 = 0;
    shift_zoom_index(&c0, &r0, nullptr, nullptr);
    // Scales a footprint to image pixels and subtracts the scaled zoom origin. With gw 1000, W
    // 500, c0 200 and col 300, x is 150 - 100 = 50. The multiplication comes before the integer
    // division to keep precision.
    const long W = TOWOMOD.imageWidth, H = TOWOMOD.imageHeight;
    *x = (int)(col * W / gw - W * c0 / gw);
    *y = (int)(row * H / gh - H * r0 / gh);
    return true;
}

// Chooses the conversion by projection as spot_position does, but searches the swath on each call
// because it has no entry to keep the result in.
bool gryvane::modis_window_position(double lat, double lon, int *x, int *y) {
    switch (paramsTO.code) {
    case 28: modimage_to_screen(lon, lat, x, y); return true;
    case 30: {
        int r = 0, c = 0;
        if (!get_MODIS_indexNS(lat, lon, &r, &c)) return false;
        return footprint_to_modis_window(r, c, x, y);
    }
    default: return modimage_to_screen2(lon, lat, x, y) == 0;
    }
}

void gryvane::draw_photometer_spots(unsigned long w) {
    GC gc = XCreateGC(display, w, 0, nullptr);
    for (int i = 0; i < 10; i++) {
        PhotometerSpot &s = ADDSPOT[i];
        // The first empty entry ends the loop, so sites must fill the table from the front without
        // gaps.
        if (s.lat == 8421) break;
        int x = 0, y = 0;
        if (!spot_position(s, &x, &y)) continue;
        const int k = 4, h = 2;
        // An octagon around the site, its ninth point closing the outline on the first. A site at
        // 100, 100 spans 96 to 104 both ways.
        XPoint p[9] = {{short(x - h), short(y + k)}, {short(x - k), short(y + h)},
                       {short(x - k), short(y - h)}, {short(x - h), short(y - k)},
                       {short(x + h), short(y - k)}, {short(x + k), short(y - h)},
                       {short(x + k), short(y + h)}, {short(x + h), short(y + k)},
                       {short(x - h), short(y + k)}};
        XSetForeground(display, gc, graphic_colors[i == LASTSPOT ? 4 : 2].pixel);
        XFillPolygon(display, w, gc, p, 9, Convex, CoordModeOrigin);
    }
    XFreeGC(display, gc);
}

void Expose_drawingM(Widget, int, int) {
    // An expose event can arrive before a picture exists or after the window was closed; nothing
    // is drawn then.
    if (!CHECK_BIGPREV() || !slot().shown || !display || !BIGPREV.window) return;
    MODIS_save_full_context();
    GC gc = XCreateGC(display, BIGPREV.window, 0, nullptr);
    XCopyArea(display, CHECK_IMAGEFULL_ZOOM(), BIGPREV.window, gc, 0, 0, BIGPREV.width,
              BIGPREV.height, 0, 0);
    XFreeGC(display, gc);
    // The sites go onto the window and not into the pixmap, so the stored picture stays free of
    // them and an expose is enough to redraw them.
    gryvane::draw_photometer_spots(BIGPREV.window);
    if (MAINWINDOWTYPE == 1) call_hook(MODIS_HOOKS.draw_colour_scale);
}

void Resize_drawingM(Widget widget) {
    if (!slot().shown || BLOCKCREATE || !CHECK_BIGPREV() || IS_CHECK_RESIZE) return;
    uint16_t w = 0, h = 0;
    CHECK_RESIZE(widget, XtWindow(widget), &w, &h);
    // A change of one pixel or less in both directions is ignored, which spares a full rebuild:
    // 800 to 801 is skipped, 800 to 802 is not.
    if (std::abs(w - BIGPREV.width) <= 1 && std::abs(h - BIGPREV.height) <= 1) return;
    BIGPREV.width = w, BIGPREV.height = h;
    TOWOMOD.requestedWidth = w, TOWOMOD.requestedHeight = h;
    TOWOMOD.background = 0;
    get_user_reprojection_geometry();
    clean_USERDEFAULTS();
    get_user_reprojection_geometry();
    // The cached full image has the old window size and could not fill the new one.
    CLEAR_FULLIMAGE();
    gryvane::run_modis_builder(0);
    Dimension sw = 0, sh = 0;
    if (HDF_MODIS_image_shell) XtVaGetValues(HDF_MODIS_image_shell, XmNwidth, &sw, XmNheight, &sh, nullptr);
    call_hook(MODIS_HOOKS.resize_user_rgb_windows, sw, sh, 0, -1);
}

void REDRAW_MAIN_WINDOWS() {
    gryvane::run_modis_builder(0);
    if (MAINUSERWINDOW[0]) call_hook(MODIS_HOOKS.rebuild_user_rgb_windows);
}

bool gryvane::ask_zoom_box(Widget drawing, int W, int H, int *x0, int *y0, int *x1, int *y1) {
    do {
        if (!ze_get_box_dir(drawing, x0, y0, x1, y1)) return false;
        // A corner beyond the window is pulled back so that a box lying outside keeps some width.
        // With W 800, corners 850 and 900 become 790 and 800; corners -20 and -5 become 0 and 10.
        auto clampLow = [](int v, int m) { return v > m ? m - 10 : v < 0 ? 0 : v; };
        auto clampHigh = [](int v, int m) { return v > m ? m : v < 0 ? 10 : v; };
        *x0 = clampLow(*x0, W), *y0 = clampLow(*y0, H);
        *x1 = clampHigh(*x1, W), *y1 = clampHigh(*y1, H);
    } while (std::abs(*x1 - *x0) < 3 || std::abs(*y1 - *y0) < 3);
    return true;
}

bool gryvane::zoom_geometry(int x0, int y0, int x1, int y1) {
    const int inUse = paramsTO.code, pending = paramsTOBE.code;
    // The picture on screen is in the projection in use, so that one must be initialised before
    // box corners are converted back from pixels.
    if (inUse != pending) init_projection(paramsTO);
    double a0 = 0, b0 = 0, a1 = 0, b1 = 0;  // x-like and y-like bounds
    UserGeometry &u = USERGEOMETRY;
    switch (inUse) {
    case 28:
        screen_to_modimage(x0, y0, &a0, &b0);
        screen_to_modimage(x1, y1, &a1, &b1);
        break;
    // Without projection the box is kept as data rows and columns and the geographic box is
    // zeroed. Returning false tells Zoom_drawingM to leave title and labels alone.
    case 30: {
        int c0, r0, c1, r1;
        screen_to_modimagenp(x0, y0, &c0, &r0);
        screen_to_modimagenp(x1, y1, &c1, &r1);
        u.zoomRow0 = std::min(r0, r1), u.zoomRow1 = std::max(r0, r1);
        u.zoomCol0 = c0, u.zoomCol1 = c1;
        u.latMin = u.latMax = u.lonMin = u.lonMax = 0;
        u.zoomWidth = TOWOMOD.dataWidth, u.zoomHeight = TOWOMOD.dataHeight;
        return false;
    }
    case 27:
        screen_to_modimagePOLDER(x0, y0, &a0, &b0);
        screen_to_modimagePOLDER(x1, y1, &a1, &b1);
        break;
    default: screen_to_modimage2(x0, y0, x1, y1, &a0, &b0, &a1, &b1); break;
    }
    // Screen rows grow downwards, so converted corners may come in falling order; the bounds
    // stored below must be minimum first.
    if (a0 > a1) std::swap(a0, a1);
    if (b0 > b1) std::swap(b0, b1);
    if (inUse == pending) {
        u.latMin = b0, u.latMax = b1, u.lonMin = a0, u.lonMax = a1;
    } else if (inUse == 27) {
        inv_get_prominmax(a0, a1, b0, b1, &u.lonMin, &u.lonMax, &u.latMin, &u.latMax,
                          TOINVPROJECT, inUse);
    } else if (pending == 27) {
        init_projection(paramsTOBE);
        get_prominmax(u.lonMin, u.lonMax, u.latMin, u.latMax, &u.lonMin, &u.lonMax,
                      &u.latMin, &u.latMax, TOPROJECT, pending);
    }
    paramsTO.code = paramsTOBE.code;
    init_projection(paramsTO);
    return true;
}

void Zoom_drawingM() {
    if (!CHECK_BIGPREV()) return;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!gryvane::ask_zoom_box(drawing(), BIGPREV.width, BIGPREV.height, &x0, &y0, &x1, &y1))
        return;
    BIGPREV.zoom_x0 = x0, BIGPREV.zoom_x1 = x1, BIGPREV.zoom_y0 = y0, BIGPREV.zoom_y1 = y1;
    // Under automatic crop only the crop box changes; the geometry fields and the title are left
    // as they are.
    if (IS_AUTOCROP()) {
        gryvane::autocrop_zoom_box(x0, y0, x1, y1);
        REDRAW_MAIN_WINDOWS();
        return;
    }
    if (gryvane::zoom_geometry(x0, y0, x1, y1)) {
        const UserGeometry &u = USERGEOMETRY;
        LASTENTRY = {u.latMin, u.latMax, u.lonMin, u.lonMax,
                     u.zoomRow0, u.zoomRow1, u.zoomCol0, u.zoomCol1};
        SET_image_title();
        set_geometry_labels(&paramsTO, 2);
    }
    REDRAW_MAIN_WINDOWS();
}

// The zoom box in output projection units, from the origin and scale of the last
// auto-cropped image; each pair in increasing order so that the zoomed view comes out upright
// (image row 0 is the northern edge).
void gryvane::autocrop_zoom_box(int x0, int y0, int x1, int y1) {
    AutoCropState &a = AUTOCROP;
    const double ox = a.window[0], oy = a.window[1], sx = a.window[4], sy = a.window[5];
    // A zero scale means that no division is possible; the stored crop box then stays unchanged.
    if (sx == 0 || sy == 0) return;
    const double H = TOWOMOD.imageHeight;
    // Row 0 is the top, hence H - y. With H 400, oy 10, sy 20 and rows 100 and 300, the values are
    // 25 and 15, swapped below to 15 and 25.
    double b[4] = {ox + x0 / sx, ox + x1 / sx, oy + (H - y0) / sy, oy + (H - y1) / sy};
    if (b[0] > b[1]) std::swap(b[0], b[1]);
    if (b[2] > b[3]) std::swap(b[2], b[3]);
    std::copy(b, b + 4, a.crop);
}

int Unzoom_drawingM_image() {
    if (!BIGPREV.full_pixmap) return 0;
    MODIS_restore_full_context();
    // Tested again because the restore can itself drop the cached image, for instance one of
    // another content type. Returning 0 makes Unzoom_drawingM run the builder.
    if (!BIGPREV.full_pixmap) return 0;
    Expose_drawingM(nullptr, 0, 0);
    return 1;
}

void gryvane::unzoom_geometry() {
    get_unzoom_image_location();
    UserGeometry &u = USERGEOMETRY;
    u.latMin = u.latMax = u.lonMin = u.lonMax = 0;
    u.zoomRow0 = u.zoomRow1 = u.zoomCol0 = u.zoomCol1 = 0;
    u.zoomWidth = u.zoomHeight = 0;
    BIGPREV.zoom_x0 = BIGPREV.zoom_x1 = BIGPREV.zoom_y0 = BIGPREV.zoom_y1 = 0;
    // The edited code is adopted before the projection is initialised and the title composed,
    // since both read paramsTO.
    paramsTO.code = paramsTOBE.code;
    init_projection(paramsTO);
    SET_image_title();
    set_geometry_labels(&paramsTO, 1);
    get_user_reprojection_geometry();
    clean_USERDEFAULT_EDITORS();
    get_user_reprojection_geometry();
}

void Unzoom_drawingM() {
    std::fill(AUTOCROP.crop, AUTOCROP.crop + 4, 0.0);
    // Puts back the origin and scale found for the uncropped image, the values autocrop_zoom_box
    // measures the next box against.
    std::copy(AUTOCROP.found, AUTOCROP.found + 6, AUTOCROP.window);
    gryvane::unzoom_geometry();
    if (MAINUSERWINDOW[0]) call_hook(MODIS_HOOKS.unzoom_user_rgb_windows);
    if (!Unzoom_drawingM_image()) gryvane::run_modis_builder(0);
}

// ---- Title

std::string gryvane::modis_image_title() {
    static const char *const kPrefix[10] = {"(1km)",      "(500m)",     "(250m)", "MOD09CSE",
                                            "MOD09(500m)", "MOD09A1",    "MOD09(1km)",
                                            "MOD09(250m)", "IDS",        "NISE"};
    const int type = ATMCOR.productType;
    const double *box = TOWOMOD.workBox;
    char text[256];
    // A product type outside 0 to 9 gets an empty prefix. The buffer size bounds the text, and the
    // loop below turns each space into an underscore, as in "_Lat(10.000,20.000)_Lon(".
    std::snprintf(text, sizeof text, "%s(%s) Lat(%.3f,%.3f) Lon(%.3f,%.3f)",
                  type >= 0 && type <= 9 ? kPrefix[type] : "", projection_name(paramsTO.code),
                  box[2], box[3], box[0], box[1]);
    for (char *p = text; *p; p++)
        if (*p == ' ') *p = '_';
    return text;
}

void SET_image_title() {
    // The title needs the shell, so calls made before the window exists do nothing.
    if (!slot().created || !HDF_MODIS_image_shell) return;
    const std::string t = gryvane::modis_image_title();
    XtVaSetValues(HDF_MODIS_image_shell, XmNtitle, t.c_str(), nullptr);
}

// ---- Colour table

void set_color_lutM(int table) {
    set_color_lut(table);
    if (MAINWINDOWTYPE == 1) HDF_MODIS_oneplane_createdoitfast(0);
}
