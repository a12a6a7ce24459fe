// Photometer site map: the land picture of the view, the sites, the area box and the
// granule outline, the pointer read-out and pick, the area drag and the zoom box.
#include "photometer/site_map.h"

#include "photometer/browser.h"
#include "photometer/browser_windows.h"
#include "photometer/connection.h"
#include "photometer/photometer.h"
#include "photometer/qimo_look.h"
#include "photometer/settings.h"
#include "photometer/sites.h"

#include "app/display.h"
#include "app/forms.h"
#include "modis/modis.h"
#include "plot/plot.h"
#include "plot/xplot.h"

#include <X11/cursorfont.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Shows the photometer sites on a land map and turns pointer actions into site picks, a search
// area or a zoom. The state shared by nearly everything here is DRAWING: the limits of the view,
// the picture size, the image and whether the map is shown. QIMO_MapAction2 obtains the site list
// and shows the map; Resize_drawing1 rebuilds the picture for the current view and Expose_drawing1
// paints it with the overlays. Zooming only changes the limits and then calls Resize_drawing1. The
// coordinate conversions need the size that site_picture stores, so the picture comes first.
SiteMapState photometer::DRAWING = {0, 0, 0, -180, 180, -90, 90, 360, 180, nullptr, 0, 0};
GC photometer::echoGC = nullptr;

using photometer::DRAWING;

namespace {

const char kCacheWarning[] = "  WARNING: DATA FROM LOCAL CACHE MEMORY!!                       ";
const char kServerDown[] = "    Server is down!! Try later...                            ";

// Looks up a widget of the window context through a member pointer, giving null when there is no
// context, so callers need to test only the widget.
Widget member(Widget Qimo_lookContext::*m) {
    Qimo_lookContext *c = qimo_look();
    return c ? c->*m : nullptr;
}

// Gives 0 until the drawing area is realized, because a widget has no X window before that.
Window map_window() {
    Widget w = member(&Qimo_lookContext::UxdrawingArea1);
    return w && XtIsRealized(w) ? XtWindow(w) : 0;
}

bool window_shown() { return W_zelmarstate[0].shown && map_window(); }

unsigned long pixel_of(int code) { return RGB[code].pixel; }

// Mask window of one axis: first cell and cell count, at least 20 cells inside the mask.
void mask_window(int cells, float from, float to, float offset, float span, int *first, int *count) {
    *first = int(double(float(cells) * (from + offset)) / double(span));
    *count = int(double(float(cells) * (to + offset)) / double(span)) - *first;
    // With a mask 3600 cells wide, longitudes 10 to 11 give cells 1900 to 1910, a count of 10 that
    // is raised to 20. The minimum also keeps the divisors count - 1 in site_picture above zero.
    if (*count <= 19) {
        *count = 20;
        // Moves a widened window back inside the mask: from 179.5 to 180 degrees on 3600 cells,
        // first is 3595, and 3615 would pass the end, so first becomes 3579.
        if (*first + 20 > cells) *first = cells - 21;
    }
}

// Mapping and unmapping act on an existing window, hence the test for a realized widget.
void put_window_mapped(Widget w, bool on) {
    if (!w || !XtIsRealized(w)) return;
    if (on) XtMapWidget(w);
    else XtUnmapWidget(w);
}

}  // namespace

// XDestroyImage frees the pixel data along with the image, and must run before the assignment
// overwrites the only pointer to it.
void photometer::reset_site_map() {
    if (DRAWING.image) XDestroyImage(DRAWING.image);
    DRAWING = {0, 0, 0, -180, 180, -90, 90, 360, 180, nullptr, 0, 0};
}

// Fits a picture twice as wide as high into w by h, matching 360 by 180 degrees. A 600 by 200
// window gives 400 by 200, a 400 by 300 window also 400 by 200. The size is stored in s even when
// the returned picture is empty.
std::vector<uint8_t> photometer::site_picture(SiteMapState &s, int w, int h) {
    int height = int(w * 0.5), width = w;
    if (h < height) {
        height = h;
        width = 2 * h;
    }
    s.width = uint16_t(width > 0 ? width : 0);
    s.height = uint16_t(height > 0 ? height : 0);
    // Below two pixels a side there is no picture (the scales would divide by zero).
    if (width < 2 || height < 2) return {};
    swap_LANDMAP();
    const int MW = LANDMAP.width, MH = LANDMAP.height;
    int m, o, t, u;
    mask_window(MW, s.lon_min, s.lon_max, 180, 360, &m, &o);
    mask_window(MH, s.lat_min, s.lat_max, 90, 180, &t, &u);
    // Picture pixels per mask cell, with 1 taken off both counts so that the first and last pixels
    // fall on the first and last cells of the mask window.
    s.x_scale = double(width - 1) / double(o - 1);
    s.y_scale = double(height - 1) / double(u - 1);
    // Pixels that no mask cell covers keep the value 1.
    std::vector<uint8_t> picture(size_t(width) * size_t(height), 1);
    // Size of the bit array in 32-bit words, used below to stop a cell number from reading past
    // its end.
    const long words = long(sizeof LANDMAP.bits / 4);
    const auto *bytes = reinterpret_cast<const unsigned char *>(LANDMAP.bits);
    for (int i = 0; i < height; ++i) {
        const int A = int(t + i / s.y_scale);
        if (A < 0 || A >= MH) continue;
        // Mask rows count from the south and picture rows from the top, so row i is written
        // upwards from the bottom.
        uint8_t *row = &picture[size_t(height - 1 - i) * size_t(width)];
        for (int j = 0; j < width; ++j) {
            const int B = int(m + j / s.x_scale);
            if (B < 0 || B >= MW) continue;
            const long n = long(A) * MW + B;
            if (n / 32 >= words) continue;
            // A set mask bit becomes picture value 3, a clear one 6.
            row[j] = bitread(n, bytes) ? 3 : 6;
        }
    }
    return picture;
}

// Pixels from the left edge of the view. With the whole world 400 pixels wide, longitude 0 gives
// 400 * 180 / 360 = 200.
int photometer::map_x(float lon) { return int(float(DRAWING.width) * (lon - DRAWING.lon_min) / DRAWING.lon_span); }
// Counts upwards from the southern edge, so callers subtract the result from DRAWING.height to get
// a window y. At height 200, latitude 45 gives 150 and is drawn at y 50.
int photometer::map_y(float lat) { return int(float(DRAWING.height) * (lat - DRAWING.lat_min) / DRAWING.lat_span); }
float photometer::map_lon(int x) { return DRAWING.lon_span * float(x) / float(DRAWING.width) + DRAWING.lon_min; }
// Takes a window y, counted from the top, and does the flip itself: at height 200 in the
// whole-world view, y 50 gives 180 * 150 / 200 - 90 = 45.
float photometer::map_lat(int y) {
    return DRAWING.lat_span * float(DRAWING.height - y) / float(DRAWING.height) + DRAWING.lat_min;
}

// Returns the index in photometers of the site under a window position, or -1. A zero picture size
// is refused first because the conversions divide by it.
int photometer::pick_site(int x, int y) {
    if (!DRAWING.width || !DRAWING.height) return -1;
    const float lon = map_lon(x), lat = map_lat(y);
    float bestLon = 9999, bestLat = 9999;
    int best = -1;
    for (int k = 0; k < PHOTOMETER_SITES && photometers[k].name; ++k) {
        const float dlat = std::fabs(lat - photometers[k].latitude);
        const float dlon = std::fabs(lon - photometers[k].longitude);
        // A site replaces the current choice only when it is nearer in both longitude and
        // latitude; on a tie the earlier entry stays.
        if (dlon < bestLon && dlat < bestLat) {
            bestLon = dlon;
            bestLat = dlat;
            best = k;
        }
    }
    if (best < 0) return -1;
    // The limit is 5 pixels on each axis, not a fixed angle. At 400 pixels wide it is 4.5 degrees
    // for the whole world but 0.45 degrees in a view of 36 degrees.
    if (float(DRAWING.width) * bestLon / DRAWING.lon_span > 5 ||
        float(DRAWING.height) * bestLat / DRAWING.lat_span > 5)
        return -1;
    return best;
}

void QIMO_MapAction() {
    Widget t = member(&Qimo_lookContext::UxtoggleButton2);
    QIMO_MapAction2(t && XmToggleButtonGetState(t));
}

// Switches between the text list and the map, which occupy the same window. Switching on takes the
// site list from the cache unless force_check is set, and otherwise asks the server; if the
// connection or the date fails, it returns before the widgets are swapped and the text list stays.
void QIMO_MapAction2(int state) {
    Widget area = member(&Qimo_lookContext::UxdrawingArea1);
    Widget text = member(&Qimo_lookContext::UxscrolledWindow1);
    if (!state) {
        if (!DRAWING.shown) return;
        put_window_mapped(area, false);
        put_window_mapped(text, true);
        DRAWING.shown = 0;
        return;
    }
    const bool cached = !PARAM.force_check && get_cache_Photometers(-1, -1, -1);
    gryvane::qimo_status(cached ? kCacheWarning : std::string(64, ' ').c_str());
    if (!cached) {
        // A negative value means there is no connection yet, so one is opened only then.
        if (SERVER.connected < 0 && connect_to_daemon(109) != 1) {
            gryvane::qimo_status(kServerDown);
            return;
        }
        int day, month, year;
        read_date(INPUT.mode == 1 ? BrowserField::text9 : BrowserField::text3, &day, &month, &year);
        if (!load_date(INPUT.mode, day, month, year)) return;
        Widget toggle = member(&Qimo_lookContext::UxtoggleButton2);
        if (toggle) set_red_button(toggle, 3, 1);
        get_photometer_list_network(day, month, year);
        if (toggle) set_red_button(toggle, 3, 0);
        send_close_extract();
    }
    create_photometer_list();
    put_window_mapped(text, false);
    put_window_mapped(area, true);
    // Must be set before Resize_drawing1, which returns at once while the map is not marked as
    // shown.
    DRAWING.shown = 1;
    Resize_drawing1();
}

// Rebuilds the picture for the present window size and view, then paints it. The window is cleared
// first because the 2 to 1 picture may cover only part of it.
void Resize_drawing1() {
    if (!window_shown() || !DRAWING.shown || IS_CHECK_RESIZE) return;
    Widget area = member(&Qimo_lookContext::UxdrawingArea1);
    uint16_t w = 0, h = 0;
    CHECK_RESIZE(area, XtWindow(area), &w, &h);
    XClearWindow(display, XtWindow(area));
    std::vector<uint8_t> picture = photometer::site_picture(DRAWING, w, h);
    // The old image goes before any early return below; with a null image Expose_drawing1 paints
    // nothing rather than a picture of the former size.
    if (DRAWING.image) {
        XDestroyImage(DRAWING.image);
        DRAWING.image = nullptr;
    }
    if (picture.empty()) return;
    // LoadDirectImage frees its input: hand it a malloc'ed copy.
    auto *copy = static_cast<uint8_t *>(std::malloc(picture.size()));
    if (!copy) return;
    std::memcpy(copy, picture.data(), picture.size());
    const int depth = SCREEN_DEF.depth > 0 ? SCREEN_DEF.depth : DefaultDepth(display, DefaultScreen(display));
    Visual *visual = SCREEN_DEF.visual ? SCREEN_DEF.visual : DefaultVisual(display, DefaultScreen(display));
    // site_picture has just set DRAWING.width and height to the dimensions of this buffer, so the
    // two agree.
    LoadDirectImage(copy, nullptr, nullptr, DRAWING.width, DRAWING.height, COLORMAP.lutRed,
                    COLORMAP.lutGreen, COLORMAP.lutBlue, 0, COLORMAP.pixelMap, &DRAWING.image,
                    depth, visual, 0, 1);
    Expose_drawing1();
}

// Paints from the stored image without rebuilding it. The order decides what covers what: land,
// sites, area box, then the granule outline.
void Expose_drawing1() {
    if (!window_shown() || !DRAWING.shown || !DRAWING.image) return;
    const Window win = map_window();
    GC gc = SCREEN_DEF.gc ? SCREEN_DEF.gc : DefaultGC(display, DefaultScreen(display));
    XPutImage(display, win, gc, DRAWING.image, 0, 0, 0, 0, DRAWING.width, DRAWING.height);
    draw_photometers();
    XEvent skipped;
    // The whole map has just been drawn, so Expose events still queued for this window would only
    // repeat the work.
    while (XCheckTypedWindowEvent(display, win, Expose, &skipped)) {
    }
    // The outline is left out while latMin holds -8421.
    if (GEOMETRY.latMin != -8421) {
        using photometer::map_x;
        using photometer::map_y;
        const int H = DRAWING.height;
        XPoint p[5];
        auto at = [&](double lon, double lat) {
            return XPoint{short(map_x(float(lon))), short(H - map_y(float(lat)))};
        };
        p[0] = at(GEOMETRY.lonMax, GEOMETRY.latMax);
        p[1] = at(GEOMETRY.lonMin, GEOMETRY.latMax);
        p[2] = at(GEOMETRY.lonMin, GEOMETRY.latMin);
        p[3] = at(GEOMETRY.lonMax, GEOMETRY.latMin);
        // The fifth point repeats the first to close the outline, as XDrawLines does not join the
        // ends.
        p[4] = p[0];
        XSetForeground(display, gc, graphic_colors[2].pixel);
        XSetLineAttributes(display, gc, 2, LineSolid, CapButt, JoinMiter);
        XDrawLines(display, win, gc, p, 5, CoordModeOrigin);
    }
    XFlush(display);
}

// Writes nine points, so p needs room for them: an octagon reaching 4 pixels from the centre, with
// the first corner repeated to close it. Around (100, 100) it spans 96 to 104 on both axes.
void fill_point(XPoint *p, int16_t x, int16_t y) {
    const int16_t d[9][2] = {{-2, 4}, {-4, 2}, {-4, -2}, {-2, -4}, {2, -4}, {4, -2}, {4, 2}, {2, 4}, {-2, 4}};
    for (int k = 0; k < 9; ++k) p[k] = XPoint{short(x + d[k][0]), short(y + d[k][1])};
}

void draw_photometers() {
    if (!DRAWING.shown || !photometers[0].name) return;
    const Window win = map_window();
    if (!win) return;
    GC gc = SCREEN_DEF.gc ? SCREEN_DEF.gc : DefaultGC(display, DefaultScreen(display));
    auto site = [&](const PhotometerSite &s, unsigned long pixel) {
        XPoint p[9];
        fill_point(p, int16_t(photometer::map_x(s.longitude)),
                   int16_t(DRAWING.height - photometer::map_y(s.latitude)));
        XSetForeground(display, gc, pixel);
        XDrawLines(display, win, gc, p, 9, CoordModeOrigin);
        // X leaves the right and bottom boundary pixels out of a filled polygon; the outline in
        // the same colour supplies them.
        XFillPolygon(display, win, gc, p, 9, Convex, CoordModeOrigin);
    };
    auto isRequest = [](const PhotometerSite &s) {
        // Number and name must both match the request, and with no site name set there is no
        // requested site.
        return INPUT.site_name && s.no == INPUT.site_number && std::strcmp(s.name, INPUT.site_name) == 0;
    };
    // The requested site is left out of this pass and drawn in the next, so that neighbouring
    // markers cannot cover it.
    for (int k = 0; k < PHOTOMETER_SITES && photometers[k].name; ++k)
        if (!isRequest(photometers[k])) site(photometers[k], pixel_of(photometers[k].polar_nb ? 4 : 10));
    for (int k = 0; k < PHOTOMETER_SITES && photometers[k].name; ++k)
        if (isRequest(photometers[k])) site(photometers[k], pixel_of(1));
    draw_area();
}

void draw_area() {
    // Equal latitudes stand for no area.
    if (INPUT.lat_from == INPUT.lat_to) return;
    const Window win = map_window();
    if (!win || !DRAWING.shown || !DRAWING.width) return;
    using photometer::map_x;
    using photometer::map_y;
    GC gc = SCREEN_DEF.gc ? SCREEN_DEF.gc : DefaultGC(display, DefaultScreen(display));
    XSetForeground(display, gc, pixel_of(1));
    const int w = map_x(INPUT.lon_to) - map_x(INPUT.lon_from);
    const int h = map_y(INPUT.lat_to) - map_y(INPUT.lat_from);
    // A reversed box is dropped here, since a negative size would turn into a huge unsigned one in
    // the call below.
    if (w < 0 || h < 0) return;
    XDrawRectangle(display, win, gc, map_x(INPUT.lon_from), DRAWING.height - map_y(INPUT.lat_to),
                   unsigned(w), unsigned(h));
    XFlush(display);
}

// Handles events of the map window only. In mode 0 a button loads the site under the pointer; in
// the other modes a press starts an area drag. Plain movement updates the read-out in every mode.
void CheckMapArea(XEvent *event) {
    if (!event || !DRAWING.shown || !W_zelmarstate[0].shown) return;
    const Window win = map_window();
    if (!win || event->xany.window != win) return;
    const int type = event->type;
    if (INPUT.mode == 0) {
        if (type == ButtonPress || type == ButtonRelease) ze_set_photometer(win, 1);
        else if (type == MotionNotify) ze_set_photometer(win, 0);
        return;
    }
    if (type == MotionNotify) {
        ze_set_photometer(win, 0);
    } else if (type == ButtonPress) {
        int x1, y1, x2, y2;
        // Does not return until the button is released, and consumes that release, so the whole
        // drag is handled within this one press event.
        ze_get_box_QIMO(win, &x1, &y1, &x2, &y2);
        // A box without width or height leaves the previous area as it was.
        if (x2 != x1 && y2 != y1) {
            using photometer::map_lat;
            using photometer::map_lon;
            // y grows downwards, so the larger y2 is the southern limit and y1 the northern one.
            INPUT.lat_from = map_lat(y2);
            INPUT.lat_to = map_lat(y1);
            INPUT.lon_from = map_lon(x1);
            INPUT.lon_to = map_lon(x2);
            const float values[4] = {INPUT.lat_from, INPUT.lat_to, INPUT.lon_from, INPUT.lon_to};
            const BrowserField fields[4] = {BrowserField::text5, BrowserField::text6, BrowserField::text7,
                                            BrowserField::text8};
            for (int k = 0; k < 4; ++k) {
                char text[64];
                std::snprintf(text, sizeof text, "%.2f", double(values[k]));
                gryvane::browser_fields().set(fields[k], text);
            }
            draw_area();
        }
        // Runs after a drag and after a plain click alike, so a click on a site still picks it in
        // these modes.
        ze_set_photometer(win, 1);
    }
}

// Asks for the current pointer position instead of using the one in the event. LASTPHO holds the
// site last written to the label, so moving about on one marker does not rewrite it; leaving all
// sites resets it, and the next site is shown afresh.
void ze_set_photometer(Window window, int click) {
    Window root, child;
    int rx, ry, x, y;
    unsigned mask;
    QUERYPointer(window, &root, &child, &rx, &ry, &x, &y, &mask, 0);
    const int best = photometer::pick_site(x, y);
    if (best < 0) {
        LASTPHO = -1;
        return;
    }
    const PhotometerSite &s = photometers[best];
    if (best != LASTPHO) {
        LASTPHO = best;
        char text[256];
        int n;
        if (s.polar_nb)
            n = std::snprintf(text, sizeof text, "%3d %17s (%7.2f,%7.2f,%4.0fm) [%2d %2d %2d %2d (Polarized)]",
                              s.no, s.name, double(s.latitude), double(s.longitude), double(s.altitude),
                              s.waves_nb, s.measures_nb, s.alm_nb, s.polar_nb);
        else
            n = std::snprintf(text, sizeof text, "%3d %17s (%7.2f,%7.2f,%4.0fm) [%2d %2d %2d]", s.no, s.name,
                              double(s.latitude), double(s.longitude), double(s.altitude), s.waves_nb,
                              s.measures_nb, s.alm_nb);
        // snprintf returns the length it wanted, which can exceed the buffer; in that case the
        // length actually stored is used.
        std::string line(text, size_t(n > 0 && size_t(n) < sizeof text ? n : std::strlen(text)));
        line += " [";
        for (int k = 0; k < 24; ++k) {
            char v[16];
            std::snprintf(v, sizeof v, "%2d", int(s.values24[k]));
            line += v;
        }
        line += "]";
        if (line.size() > 255) line.resize(255);
        zel_set_label(member(&Qimo_lookContext::Uxlabel18), line.c_str());
    }
    // Outside the label test, so a click loads the site even when its read-out is already showing.
    if (click) load_photo_editors(s.no, s.name);
}

// Creates the drag GC and the cursor on first use and keeps them. The GC inverts all bits through
// GXxor, so drawing the same box twice restores what was underneath.
void init_cursorsQIMO() {
    if (!display) return;
    if (!photometer::echoGC) {
        XGCValues v;
        v.foreground = ~0UL;
        v.line_width = 2;
        v.line_style = LineSolid;
        v.cap_style = CapButt;
        v.join_style = JoinMiter;
        v.function = GXxor;
        photometer::echoGC = XCreateGC(display, RootWindow(display, DefaultScreen(display)),
                                       GCForeground | GCLineWidth | GCLineStyle | GCCapStyle |
                                           GCJoinStyle | GCFunction,
                                       &v);
    }
    if (!zoomCursor) zoomCursor = XCreateFontCursor(display, XC_crosshair);
}

// Follows a drag whose button is already down and returns its corners sorted, so x1 <= x2 and y1
// <= y2. Each box drawn must be erased by an identical second draw before the corner moves.
void ze_get_box_QIMO(Window window, int *x1, int *y1, int *x2, int *y2) {
    init_cursorsQIMO();
    Window root, child;
    int rx, ry, x, y;
    unsigned mask;
    QUERYPointer(window, &root, &child, &rx, &ry, &x, &y, &mask, 1);
    int sx = x, sy = y, ex = x, ey = y;
    drawmarkers(1, 0, window, photometer::echoGC, sx, sy, ex, ey);
    // Events that are not part of the drag wait aside and go back, in order, at its end.
    std::vector<XEvent> aside;
    for (;;) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == ButtonRelease) break;
        if (e.type == MotionNotify) {
            QUERYPointer(window, &root, &child, &rx, &ry, &x, &y, &mask, 1);
            if (x != ex || y != ey) {
                drawmarkers(1, 0, window, photometer::echoGC, sx, sy, ex, ey);
                ex = x;
                ey = y;
                drawmarkers(1, 0, window, photometer::echoGC, sx, sy, ex, ey);
            }
            continue;
        }
        aside.push_back(e);
    }
    drawmarkers(1, 0, window, photometer::echoGC, sx, sy, ex, ey);
    // XPutBackEvent puts an event at the head of the queue, so they are pushed last first: for A
    // then B, pushing B and then A leaves A in front.
    for (auto it = aside.rbegin(); it != aside.rend(); ++it) XPutBackEvent(display, &*it);
    *x1 = std::min(sx, ex);
    *x2 = std::max(sx, ex);
    *y1 = std::min(sy, ey);
    *y2 = std::max(sy, ey);
}

// Grabs the pointer and lets the user draw a box with a fresh press. Returns 0 if the grab is
// refused or, when check is set, if the box has no width or height; the outputs are set only after
// a successful grab.
int ze_get_box_QIMO2(Window window, int *x1, int *y1, int *x2, int *y2, int check) {
    init_cursorsQIMO();
    // With PointerMotionHintMask the server may hold back further motion events until the pointer
    // is queried, so the queries in the loops below also keep motion events coming.
    if (XGrabPointer(display, window, True,
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask | PointerMotionHintMask,
                     GrabModeAsync, GrabModeAsync, window, zoomCursor, CurrentTime) != GrabSuccess) {
        XBell(display, 0);
        return 0;
    }
    Window root, child;
    int rx, ry, x = 0, y = 0;
    unsigned mask = 0;
    const unsigned buttons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    QUERYPointer(window, &root, &child, &rx, &ry, &x, &y, &mask, 1);
    // Waits for a button still held from the action that started this call, so it is not taken for
    // the start of the box.
    while (mask & buttons) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == ButtonPress || e.type == ButtonRelease || e.type == MotionNotify) {
            QUERYPointer(window, &root, &child, &rx, &ry, &x, &y, &mask, 1);
        } else {
            // Other events return to the queue and go through Xt, so windows are still repainted
            // during this wait.
            XPutBackEvent(display, &e);
            just_a_look_oneQIMO();
        }
    }
    while (!(mask & buttons)) {
        XEvent e;
        XNextEvent(display, &e);
        QUERYPointer(window, &root, &child, &rx, &ry, &x, &y, &mask, 1);
    }
    const int sx = x, sy = y;
    int ex = x, ey = y;
    drawmarkers(1, 0, window, photometer::echoGC, sx, sy, ex, ey);
    for (;;) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == ButtonRelease) break;
        if (e.type != MotionNotify) continue;
        QUERYPointer(window, &root, &child, &rx, &ry, &x, &y, &mask, 1);
        drawmarkers(1, 0, window, photometer::echoGC, sx, sy, ex, ey);
        ex = x;
        ey = y;
        drawmarkers(1, 0, window, photometer::echoGC, sx, sy, ex, ey);
        // Also ends the drag when the query finds every button up before the release event has
        // been read.
        if (!(mask & buttons)) break;
    }
    drawmarkers(1, 0, window, photometer::echoGC, sx, sy, ex, ey);
    XUngrabPointer(display, CurrentTime);
    XFlush(display);
    *x1 = std::min(sx, ex);
    *x2 = std::max(sx, ex);
    *y1 = std::min(sy, ey);
    *y2 = std::max(sy, ey);
    if (check && (*x1 == *x2 || *y1 == *y2)) return 0;
    return 1;
}

void Qimo_area_zoom() {
    if (!DRAWING.shown || !window_shown()) return;
    int x1, y1, x2, y2;
    if (!ze_get_box_QIMO2(map_window(), &x1, &y1, &x2, &y2, 0)) return;
    // A click without a drag would give the view no extent: it stays as it is.
    if (x1 == x2 || y1 == y2) return;
    using photometer::map_lat;
    using photometer::map_lon;
    // All four corners are converted before any limit changes, because the conversions read
    // DRAWING. In a whole-world view of 400 by 200, a box from (100, 50) to (200, 100) gives
    // longitudes -90 to 0 and latitudes 45 to 0, which the swap below turns into 0 to 45.
    float lonA = map_lon(x1), lonB = map_lon(x2), latA = map_lat(y1), latB = map_lat(y2);
    if (lonA > lonB) std::swap(lonA, lonB);
    if (latA > latB) std::swap(latA, latB);
    DRAWING.lon_min = lonA;
    DRAWING.lon_max = lonB;
    DRAWING.lat_min = latA;
    DRAWING.lat_max = latB;
    // The spans must change together with the limits, as the conversions use both.
    DRAWING.lon_span = lonB - lonA;
    DRAWING.lat_span = latB - latA;
    Resize_drawing1();
}

void Qimo_area_unzoom() {
    if (!DRAWING.shown || !window_shown()) return;
    DRAWING.lon_min = -180;
    DRAWING.lon_max = 180;
    DRAWING.lat_min = -90;
    DRAWING.lat_max = 90;
    DRAWING.lon_span = 360;
    DRAWING.lat_span = 180;
    Resize_drawing1();
}

// Works through the X events already waiting and returns without blocking; timers and other inputs
// do not keep the loop going. Each event is also offered to CheckMapArea after its normal
// dispatch.
void just_a_lookQIMO() {
    if (qimo::NODISPLAY || !display) return;
    while (XtAppPending(UxAppContext) & XtIMXEvent) {
        XEvent e;
        XtAppNextEvent(UxAppContext, &e);
        XtDispatchEvent(&e);
        CheckMapArea(&e);
    }
}

// Blocks until an event is there, and does not pass it to CheckMapArea, so a wait inside a box
// selection cannot start a second drag.
void just_a_look_oneQIMO() {
    if (!display) return;
    XEvent e;
    XtAppNextEvent(UxAppContext, &e);
    XtDispatchEvent(&e);
}
