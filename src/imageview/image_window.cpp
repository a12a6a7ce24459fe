// The generic image window: creation and closing, drawing and redrawing at the drawing
// area's size, exposes, the zoom box and the window titles.
#include "imageview/imageview.h"

#include "app/display.h"
#include "app/forms.h"
#include "app/journal.h"
#include "hdf/hdf.h"

#include <Xm/Xm.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

MagnifierState ZOOM = {};

namespace {

// 19 characters; sizeof also counts the terminating zero, which the room computed in
// update_banner_marker relies on.
constexpr char kMarker[] = "[mask_detection_on]";

// Image size for which the zoom box was last reset to the whole image.
int reset_width = -1, reset_height = 0;

WindowSlot &slot() { return Drawing_window[SLOT_IMAGE]; }

// Null until the slot is marked created, so code that uses the result has to accept null.
Widget drawing_area() {
    if (!slot().created || !slot().widget) return nullptr;
    return XtNameToWidget(slot().widget, "drawingArea1");
}

// The slot holds the main window returned by create_HDF_image; the shell is its parent.
Widget image_shell() { return slot().widget ? XtParent(slot().widget) : nullptr; }

void set_shell_title(const std::string &title) {
    // A title set while the window is hidden has no effect.
    if (!slot().shown || !image_shell()) return;
    XtVaSetValues(image_shell(), XmNtitle, title.c_str(), nullptr);
}

// The image context, or the screen's default before the display engine made it.
GC image_gc() { return INITC.imageGc ? INITC.imageGc : DefaultGC(display, screen); }

// Puts an index picture (handed over) into the pixmap and shows it.
void show_picture(uint16_t *picture) {
    // The pixmap must already have the size in SCREEN, because the whole width and height are
    // copied.
    const int W = SCREEN.width, H = SCREEN.height;
    XImage *image = nullptr;
    LoadDirectImage(reinterpret_cast<uint8_t *>(picture), nullptr, nullptr, W, H, COLORMAP.lutRed,
                    COLORMAP.lutGreen, COLORMAP.lutBlue, 0, COLORMAP.pixelMap, &image,
                    SCREEN_DEF.depth > 0 ? SCREEN_DEF.depth : DefaultDepth(display, screen),
                    SCREEN_DEF.visual ? SCREEN_DEF.visual : DefaultVisual(display, screen), 2, 1);
    if (!image) return;
    XPutImage(display, SCREEN.pixmap, image_gc(), image, 0, 0, 0, 0, unsigned(W), unsigned(H));
    // Frees the pixel data together with the image structure.
    XDestroyImage(image);
    // Without a window only the pixmap is filled; Expose_drawing can copy it later.
    if (SCREEN.window)
        XCopyArea(display, SCREEN.pixmap, SCREEN.window, image_gc(), 0, 0, unsigned(W),
                  unsigned(H), 0, 0);
    XFlush(display);
}

// One zeroed 16-bit index for each pixel of the drawing area, or null when memory runs out. The
// caller owns it until show_picture takes it over.
uint16_t *new_picture() {
    return static_cast<uint16_t *>(
        std::calloc(size_t(SCREEN.width) * size_t(SCREEN.height), sizeof(uint16_t)));
}

// The box and the remembered size change together, so clear_zoom(0) leaves a later zoom alone
// while the image size stays the same.
void whole_image_box() {
    IMAGE.zoomX0 = 0;
    IMAGE.zoomY0 = 0;
    IMAGE.zoomX1 = IMAGE.width;
    IMAGE.zoomY1 = IMAGE.height;
    reset_width = IMAGE.width;
    reset_height = IMAGE.height;
}

}  // namespace

namespace gryvane {

// Moves the corners into the image and tells whether the box still spans 3 pixels each way. The
// corners may come in either order. With width 100, x0 = 120 becomes 90 and x1 = -5 becomes 10.
bool clamp_zoom_box(int *x0, int *y0, int *x1, int *y1, int width, int height) {
    // The upper limit goes first: with width 6, x0 = 8 becomes -4, which the next line raises to
    // 0.
    if (*x0 > width) *x0 = width - 10;
    if (*x0 < 0) *x0 = 0;
    if (*x1 > width) *x1 = width;
    if (*x1 < 0) *x1 = 10;
    if (*y0 > height) *y0 = height - 10;
    if (*y0 < 0) *y0 = 0;
    if (*y1 > height) *y1 = height;
    if (*y1 < 0) *y1 = 10;
    return std::abs(*x1 - *x0) >= 3 && std::abs(*y1 - *y0) >= 3;
}

void update_banner_marker(char *banner, size_t size, int detection) {
    if (!banner || size == 0) return;
    // Guarantees an end to the string before strlen reads it.
    banner[size - 1] = 0;
    if (std::strlen(banner) >= 20) {
        for (char *p = banner; *p; ++p)
            if (strncasecmp(p, kMarker, sizeof kMarker - 1) == 0) {
                *p = 0;
                break;
            }
    }
    if (!detection) return;
    // The marker always fits: the text before it is cut when needed.
    const size_t room = size - sizeof kMarker;
    if (std::strlen(banner) > room) banner[room] = 0;
    std::strcat(banner, kMarker);
}

std::string levels_title() {
    char title[512] = "";
    set_zoom_text(title, sizeof title);
    // The zoom text comes first, if there is one, and the rest is written behind it. An image
    // title shorter than 2 characters counts as none.
    const size_t n = std::strlen(title);
    if (std::strlen(IMAGE_TITLE) < 2)
        std::snprintf(title + n, sizeof title - n, "HDF_image (%d levels)", COLORMAP.cellsInUse);
    else
        std::snprintf(title + n, sizeof title - n, "%s (%d levels)", IMAGE_TITLE,
                      COLORMAP.cellsInUse);
    return title;
}

// Same layout as levels_title, with the banner in place of the number of levels.
std::string banner_title() {
    char title[512] = "";
    set_zoom_text(title, sizeof title);
    const size_t n = std::strlen(title);
    if (std::strlen(IMAGE_TITLE) < 2) std::snprintf(title + n, sizeof title - n, "%s", BANDEAU);
    else std::snprintf(title + n, sizeof title - n, "%s %s", IMAGE_TITLE, BANDEAU);
    return title;
}

}  // namespace gryvane

// Appends to title, which must therefore hold a terminated string already, and adds nothing when
// the box covers the whole image.
void set_zoom_text(char *title, size_t size) {
    if (IMAGE.zoomX0 == 0 && IMAGE.zoomY0 == 0 && IMAGE.zoomX1 == IMAGE.width &&
        IMAGE.zoomY1 == IMAGE.height)
        return;
    // The fallbacks keep the divisors of the remainders below above 0.
    const int tw = IMAGE.tileWidth > 0 ? IMAGE.tileWidth : (IMAGE.width > 0 ? IMAGE.width : 1);
    const int th = IMAGE.tileHeight > 0 ? IMAGE.tileHeight : (IMAGE.height > 0 ? IMAGE.height : 1);
    const size_t n = std::strlen(title);
    if (n >= size) return;
    // The position is given within its tile: with tiles 500 wide, zoomX0 = 1200 is shown as x:200.
    std::snprintf(title + n, size - n, "Z[x:%d y:%d w:%d h:%d]", IMAGE.zoomX0 % tw,
                  IMAGE.zoomY0 % th, IMAGE.zoomX1 - IMAGE.zoomX0, IMAGE.zoomY1 - IMAGE.zoomY0);
}

void SET_title() { set_shell_title(gryvane::levels_title()); }

void SET_titleBANDEAU() { set_shell_title(gryvane::banner_title()); }

void change_BANDEAU() {
    // The marker is updated first because the title is composed from BANDEAU.
    gryvane::update_banner_marker(BANDEAU, sizeof BANDEAU, CONVERT.mask_detection);
    SET_titleBANDEAU();
}

// Only hides the window. The widgets and the created mark stay, so HDF_image_create can show it
// again without a new build.
void close_drawing(Widget) {
    if (!slot().shown) return;
    UxPopdownInterface(slot().widget);
    slot().shown = 0;
}

// Runs as a callback of the form. The pixmap is not part of the widget tree and is freed here;
// clearing created makes the next HDF_image_create build a new form.
void Destroy_drawing() {
    slot().created = 0;
    slot().shown = 0;
    SCREEN.window = 0;
    if (SCREEN.pixmap && display) XFreePixmap(display, SCREEN.pixmap);
    SCREEN.pixmap = 0;
}

void Set_drawingwindow() {
    Widget drawing = drawing_area();
    if (!drawing || !display) return;
    // Zero until the widget is realised, which is why HDF_image_create pops the window up first.
    Window w = XtWindow(drawing);
    SCREEN.window = w;
    if (w) {
        if (defaultCursor) XDefineCursor(display, w, defaultCursor);
        // XSelectInput replaces the whole mask this program had on the window, so every event
        // wanted must be listed.
        XSelectInput(display, w, ButtonPressMask | ButtonReleaseMask | ButtonMotionMask |
                                     ExposureMask);
        XSetWindowBackground(display, w, BlackPixel(display, screen));
        XSetWindowBorder(display, w, WhitePixel(display, screen));
    }
    Dimension width = 0, height = 0;
    XtVaGetValues(drawing, XmNwidth, &width, XmNheight, &height, nullptr);
    SCREEN.width = width;
    SCREEN.height = height;
    // Leaves 12 pixels for the colour bar: a width of 820 gives 808.
    SCREEN.image_area_width = int(width) - 12;
}

// Builds the form on the first call only; each later call shows it again and brings the quality
// entry up to date.
void HDF_image_create() {
    gryvane::note_call("HDF_image_create");
    WindowSlot &s = slot();
    const bool first = !s.created;
    if (first) s.widget = create_HDF_image();
    if (!s.widget) return;
    UxPopupInterface(s.widget, XtGrabNone);
    s.shown = 1;
    if (first) {
        // Has to precede the next two calls, since drawing_area() returns null before it.
        s.created = 1;
        setwindowcolormap(0, XtParent(s.widget), drawing_area());
        Set_drawingwindow();
        const char *const insensitive[] = {"*menu1_p8", "*menu1_p9_b1", "*menu1_p12_b5"};
        for (const char *name : insensitive)
            if (Widget w = XtNameToWidget(s.widget, name)) XtSetSensitive(w, False);
    }
    IMAGE_QUALITY_CONTROL = QUALITY_CONTROL;
    Widget qa = XtNameToWidget(s.widget, "*menu1_p2_b5");
    if (IMAGE_QUALITY_CONTROL) {
        if (qa) XtSetSensitive(qa, True);
    } else {
        // Without quality control the chosen bits are cleared as well, so none stay in force
        // behind a disabled entry.
        clear_qualitybits();
        if (qa) XtSetSensitive(qa, False);
    }
}

// The full redraw, shared by drawing, zooming and resizing. A non-zero now takes the size from the
// widget at once; 0, used by the resize callback, gets it from CHECK_RESIZE.
void Resize_drawingForce(Widget drawing, int now) {
    if (!slot().created || !drawing) return;
    change_BANDEAU();
    uint16_t width = 0, height = 0;
    if (now) {
        Dimension w = 0, h = 0;
        XtVaGetValues(drawing, XmNwidth, &w, XmNheight, &h, nullptr);
        width = w;
        height = h;
    } else {
        if (IS_CHECK_RESIZE) return;
        CHECK_RESIZE(drawing, XtWindow(drawing), &width, &height);
    }
    SCREEN.width = width;
    SCREEN.height = height;
    SCREEN.image_area_width = int(width) - 12;
    if (!IMAGE.data) return;
    // No image area left beside the colour bar: nothing to fit.
    if (SCREEN.image_area_width <= 0 || SCREEN.height <= 0) return;
    // show_picture copies the full drawing size, so the pixmap is replaced by one of the new size.
    if (SCREEN.pixmap) XFreePixmap(display, SCREEN.pixmap);
    const int depth = SCREEN_DEF.depth > 0 ? SCREEN_DEF.depth : DefaultDepth(display, screen);
    SCREEN.pixmap = XCreatePixmap(display, RootWindow(display, screen), width, height,
                                  unsigned(depth));
    uint16_t *picture = new_picture();
    if (!picture) return;
    int dw = 0, dh = 0;
    // set_geometry supplies the size for the sampling. The image and then the colour bar go into
    // the picture before show_picture, after which it must not be used again.
    set_geometry(&dw, &dh);
    gryvane::sample_if_needed(dw, dh);
    Draw_mmz();
    load_ximage(picture);
    add_lut_to_image(picture);
    show_picture(picture);
}

void draw_image() {
    gryvane::note_call("draw_image");
    if (!slot().created) return;
    HISTO.converted = 1;
    Resize_drawingForce(drawing_area(), 1);
}

void draw_imagenocomp() {
    gryvane::note_call("draw_imagenocomp");
    // The stretch window is hidden before the image's own palette is loaded again.
    WindowSlot &stretch = Drawing_window[SLOT_STRETCH];
    if (stretch.shown) {
        UxPopdownInterface(stretch.widget);
        stretch.shown = 0;
    }
    HISTO.converted = 0;
    load_lut_on_window2(IMAGE.paletteRed, IMAGE.paletteGreen, IMAGE.paletteBlue);
    Resize_drawingForce(drawing_area(), 1);
}

void Resize_drawing_fromcontent() {
    if (slot().created) Resize_drawingForce(drawing_area(), 1);
}

// Repaints at the present size, without new geometry, sampling or pixmap, so a full redraw must
// have made the pixmap before.
void redraw_image() {
    if (!slot().shown || !SCREEN.pixmap || SCREEN.width <= 12 || SCREEN.height <= 0) return;
    uint16_t *picture = new_picture();
    if (!picture) return;
    load_ximage(picture);
    add_lut_to_image(picture);
    show_picture(picture);
}

void Resize_drawing(Widget drawing) { Resize_drawingForce(drawing, 0); }

void Expose_drawing(Widget drawing, void *, void *call) {
    if (!drawing || !display) return;
    Region region = XCreateRegion();
    auto *cbs = static_cast<XmDrawingAreaCallbackStruct *>(call);
    if (cbs && cbs->event && cbs->event->type == Expose) {
        XRectangle r = {short(cbs->event->xexpose.x), short(cbs->event->xexpose.y),
                        (unsigned short)cbs->event->xexpose.width,
                        (unsigned short)cbs->event->xexpose.height};
        XUnionRectWithRegion(&r, region, region);
    }
    Window w = XtWindow(drawing);
    XEvent ev;
    // Expose events still waiting for the window are merged into the same region, so that one copy
    // answers them together.
    while (w && XCheckTypedWindowEvent(display, w, Expose, &ev)) {
        XRectangle r = {short(ev.xexpose.x), short(ev.xexpose.y),
                        (unsigned short)ev.xexpose.width, (unsigned short)ev.xexpose.height};
        XUnionRectWithRegion(&r, region, region);
    }
    if (SCREEN.pixmap && w) {
        XSetRegion(display, image_gc(), region);
        XCopyArea(display, SCREEN.pixmap, w, image_gc(), 0, 0, unsigned(SCREEN.width),
                  unsigned(SCREEN.height), 0, 0);
        // show_picture draws with the same context; a clip left in place would confine it to this
        // region.
        XSetClipMask(display, image_gc(), None);
    }
    XDestroyRegion(region);
}

void clear_zoom(int force) {
    gryvane::note_call("clear_zoom", std::to_string(force));
    if (force) {
        // Forgets the size without touching the box. No image is -1 wide, so the next
        // clear_zoom(0) resets the zoom.
        reset_width = -1;
        return;
    }
    // The zoom is kept as long as the image has the size of the last reset.
    if (reset_width == IMAGE.width && reset_height == IMAGE.height) return;
    whole_image_box();
    SET_title();
    init_HISTO_STR();
}

// Resets the box even when the image size is unchanged, and redraws, which clear_zoom does not do.
void Unzoom_drawing() {
    whole_image_box();
    SET_title();
    init_HISTO_STR();
    Resize_drawingForce(drawing_area(), 1);
}

void Zoom_drawing() {
    if (!slot().created || !IMAGE.data) return;
    // No 3 x 3 box fits an image this small.
    if (IMAGE.width < 3 || IMAGE.height < 3) return;
    int x0, y0, x1, y1;
    for (;;) {
        Window w = SCREEN.window;
        ze_get_box(&w, &x0, &y0, &x1, &y1);
        // A box that is too small after clamping is asked for again; IMAGE keeps its old zoom
        // until one is accepted.
        if (gryvane::clamp_zoom_box(&x0, &y0, &x1, &y1, IMAGE.width, IMAGE.height)) break;
    }
    IMAGE.zoomX0 = x0;
    IMAGE.zoomY0 = y0;
    IMAGE.zoomX1 = x1;
    IMAGE.zoomY1 = y1;
    Resize_drawingForce(drawing_area(), 1);
    SET_title();
    init_HISTO_STR();
}
