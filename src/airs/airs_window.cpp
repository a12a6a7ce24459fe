// AIRS mosaic window: every channel of the cube in a 50 by 50 grid of cells, its colour
// tables, repaint, resize and the per-event check that picks a channel.
#include "airs/airs.h"
#include "airs/airs_forms.h"

#include <Xm/Xm.h>

#include <cstdlib>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "content/content_form.h"
#include "content/content_motif.h"
#include "imageview/colour_tables.h"
#include "imageview/conversion.h"
#include "modis/modis_window.h"
#include "plot/plot.h"

// Opens the mosaic window, has the cube loaded, and turns its sampled values into a pixmap from
// which exposures are repainted. Opening, resizing and changing the palette all go through
// load_airs_image, which replaces the pixmap only after a new picture has been made. Pointer
// events are matched to a grid cell: a release selects the channel and renews the zoom picture,
// while a press or drag only moves the outline and the read-out. Closing and destroying both
// release the picture and the cube, so the next opening loads them again.
int NORESIZE = 0;
// These are pixel offsets of the last cell visited, not cell numbers: row 2 with cells 15 high is
// held as 30. No cell has the offset -1, so the first press is seen as a new cell.
int LASTROW = -1, LASTCOLUMN = -1;

namespace {

WindowSlot &slot() { return Drawing_window[SLOT_AIRS]; }
Widget drawing() { return gryvane::airs_mosaic_widget("drawingArea10"); }

void busy(int on) {
    if (Widget w = file_content_widget(FC_menu14)) set_red_button(w, 9, on);
}

void release_mosaic_pixmap() {
    if (AIRS.mosaic_pixmap && display) XFreePixmap(display, AIRS.mosaic_pixmap);
    // Cleared even without a display, because repaint and resize take a zero pixmap to mean that
    // there is no picture.
    AIRS.mosaic_pixmap = 0;
}

void draw_cell_outline(int r, int q) {
    const int x = q * AIRS.cell_width, y = r * AIRS.cell_height + gryvane::AIRS_TOP_MARGIN;
    ze_draw_box_dir(AIRS.mosaic_window, x, y, x + AIRS.cell_width, y + AIRS.cell_height, 4, 1);
}

void release_all() {
    release_mosaic_pixmap();
    free_airs_data();
    AIRS_zoomcancel();
}

}  // namespace

bool gryvane::airs_put_picture(Window window, void *picture, int W, int H, int type,
                               Pixmap *pixmap) {
    if (!display || !window || !picture) return false;
    // A depth or visual not yet recorded is taken from the default screen.
    const int depth = SCREEN_DEF.depth > 0 ? SCREEN_DEF.depth : DefaultDepth(display, screen);
    Visual *visual = SCREEN_DEF.visual ? SCREEN_DEF.visual : DefaultVisual(display, screen);
    XImage *image = nullptr;
    LoadDirectImage(static_cast<uint8_t *>(picture), nullptr, nullptr, W, H, COLORMAP.lutRed,
                    COLORMAP.lutGreen, COLORMAP.lutBlue, 0, COLORMAP.pixelMap, &image, depth,
                    visual, type, 0);
    if (!image) return false;
    // The old pixmap goes only after the conversion has succeeded, so a failure leaves the
    // caller's picture usable.
    if (*pixmap) XFreePixmap(display, *pixmap);
    *pixmap = XCreatePixmap(display, window, unsigned(W), unsigned(H), unsigned(depth));
    GC gc = XCreateGC(display, *pixmap, 0, nullptr);
    XPutImage(display, *pixmap, gc, image, 0, 0, 0, 0, unsigned(W), unsigned(H));
    XFreeGC(display, gc);
    XDestroyImage(image);
    if (SPEC.second) load_lut_on_windowCM(SPEC.second, COLORMAP.lutRed, COLORMAP.lutGreen, COLORMAP.lutBlue);
    return true;
}

void gryvane::airs_copy_exposed(Window window, Pixmap pixmap, int W, int H, int dx, int dy,
                                XEvent *event) {
    if (!display || !window || !pixmap) return;
    GC gc = XCreateGC(display, window, 0, nullptr);
    Region region = nullptr;
    if (event && event->type == Expose) {
        region = XCreateRegion();
        // The loop overwrites the event with those taken off the queue, so it works on a copy and
        // the caller's event stays as it was.
        XEvent ev = *event;
        do {
            XRectangle r{short(ev.xexpose.x), short(ev.xexpose.y),
                         (unsigned short)ev.xexpose.width, (unsigned short)ev.xexpose.height};
            // Joining the rectangles lets one copy serve all queued exposures instead of one copy
            // for each.
            XUnionRectWithRegion(&r, region, region);
        } while (XCheckTypedWindowEvent(display, window, Expose, &ev));
        XSetRegion(display, gc, region);
    }
    XCopyArea(display, pixmap, window, gc, 0, 0, unsigned(W), unsigned(H), dx, dy);
    XSetClipMask(display, gc, None);
    if (region) XDestroyRegion(region);
    XFreeGC(display, gc);
}

bool gryvane::airs_take_new_size(Widget drawing, uint16_t *width, uint16_t *height) {
    if (!drawing) return false;
    uint16_t w = 0, h = 0;
    CHECK_RESIZE(drawing, XtWindow(drawing), &w, &h);
    // With 516 by 803 held, 517 by 804 is ignored and 518 by 803 goes on to the minimum test. The
    // held size stays unchanged on each false return.
    if (std::abs(w - *width) < 2 && std::abs(h - *height) < 2) return false;
    if (w <= 9 || h <= 9) return false;
    *width = w;
    *height = h;
    return true;
}

void gryvane::airs_mosaic_readout(const char *text) {
    if (Widget l = airs_mosaic_widget("label133")) hdf_setlabel(l, text);
}

void computeAIRSminmax(const float *values, long n, double *min, double *max) {
    *min = 1e99;
    *max = -1e99;
    for (long i = 0; i < n; ++i) {
        const float v = values[i];
        // Zero is what airs_mosaic_values puts in cells without a channel, so it must not stretch
        // the colour range. If nothing remains, min stays at 1e99 and max at -1e99.
        if (v == 0.0f || v == AIRS_MISSING) continue;
        if (v < *min) *min = v;
        if (v > *max) *max = v;
    }
}

void HDF_AIRS_image_create() {
    if (!display) return;  // no window without a display
    if (!slot().created || !slot().widget) slot().widget = create_HDF_AIRS_image();
    // Popping up and sizing the shell can raise resize callbacks; the flag keeps Resize_drawingA
    // from loading the picture in the middle of the set-up and is cleared at the end.
    NORESIZE = 1;
    UxPopupInterface(slot().widget, XtGrabNone);
    slot().shown = 1;
    // This set-up follows the pop-up because XtWindow gives an id only for a realized widget. It
    // runs once for each form built, as closing leaves created set.
    if (!slot().created) {
        slot().created = 1;
        Widget d = drawing();
        setwindowcolormap(2, HDF_AIRS_image_shell, d);
        AIRS.mosaic_window = d ? XtWindow(d) : 0;
        XtVaSetValues(HDF_AIRS_image_shell, XmNwidth, 516, XmNheight, 803, nullptr);
        if (AIRS.mosaic_window) {
            XWindowAttributes a;
            XGetWindowAttributes(display, AIRS.mosaic_window, &a);
            // XSelectInput replaces this client's whole event mask, so the mask already selected
            // is merged in to keep the toolkit's own events arriving.
            XSelectInput(display, AIRS.mosaic_window,
                         a.your_event_mask | ButtonPressMask | ButtonReleaseMask |
                             ButtonMotionMask | ExposureMask);
        }
        AIRS.mosaic_width = 516;
        AIRS.mosaic_height = 803;
        CURVE_PARAM[5].lineType = 0;
        XtVaSetValues(HDF_AIRS_image_shell, XmNtitle, "(AIRS) SDS Radiances (All bands Mosaic)",
                      nullptr);
    }
    busy(1);
    load_airs_data();
    load_airs_image();
    // The first opening selects channel 0 in the top left cell; a channel chosen earlier is kept.
    // The zoom picture shows this channel, so it has to be settled first.
    if (AIRS.channel < 0) {
        AIRS.channel = 0;
        AIRS.cell_row = 0;
        AIRS.cell_column = 0;
    }
    create_zom_image();
    busy(0);
    NORESIZE = 0;
}

void load_airs_image() {
    if (!AIRS.cube) return;
    const gryvane::AirsCells c =
        gryvane::airs_mosaic_cells(AIRS.mosaic_width, AIRS.mosaic_height, AIRS.columns, AIRS.rows);
    float *values = gryvane::airs_mosaic_values(c);
    if (!values) return;
    AIRS.cell_width = c.cell_width;
    AIRS.cell_height = c.cell_height;
    const int W = gryvane::AIRS_GRID * c.cell_width, H = gryvane::AIRS_GRID * c.cell_height;
    AIRS.mosaic_pixmap_width = W;
    AIRS.mosaic_pixmap_height = H;
    double low, high;
    computeAIRSminmax(values, long(W) * H, &low, &high);
    // The buffer is passed by its address, so from here on bytes, not values, is the pointer to
    // read and to free.
    void *bytes = values;
    conv_gener3(&bytes, CONV_FLOAT32, W, H, &low, &high);
    Pixmap pixmap = AIRS.mosaic_pixmap;
    if (gryvane::airs_put_picture(AIRS.mosaic_window, bytes, W, H, 1, &pixmap)) {
        AIRS.mosaic_pixmap = pixmap;
        // A null event means no clipping, so the whole new picture is copied to the window.
        Expose_drawingA(nullptr, nullptr, nullptr);
    }
    std::free(bytes);
}

void Expose_drawingA(Widget widget, void *, void *callData) {
    if (!slot().shown || !AIRS.mosaic_pixmap) return;
    XEvent *event = nullptr;
    if (widget && callData) event = static_cast<XmDrawingAreaCallbackStruct *>(callData)->event;
    gryvane::airs_copy_exposed(AIRS.mosaic_window, AIRS.mosaic_pixmap, AIRS.mosaic_pixmap_width,
                               AIRS.mosaic_pixmap_height, 0, gryvane::AIRS_TOP_MARGIN, event);
}

void Resize_drawingA(Widget, void *, void *) {
    if (NORESIZE || !slot().shown || !AIRS.mosaic_pixmap || IS_CHECK_RESIZE) return;
    if (!gryvane::airs_take_new_size(drawing(), &AIRS.mosaic_width, &AIRS.mosaic_height)) return;
    // The new grid may be smaller than the old one, and the copy covers only the grid, so old
    // pixels beyond it have to be cleared.
    XClearWindow(display, AIRS.mosaic_window);
    load_airs_image();
}

void set_color_lutA(int n) {
    set_color_lutM(n);
    // The colours are fixed in the pixmaps when these are made, so both pictures must be built
    // again to show another table.
    load_airs_image();
    create_zom_image();
}

void Exit_drawingCloseA() {
    if (!slot().shown) return;
    UxPopdownInterface(slot().widget);
    // Only shown is cleared; the widget and created stay, so that the next opening reuses the
    // form.
    slot().shown = 0;
    release_all();
}

void Destroy_drawingA() {
    slot().created = 0;
    slot().shown = 0;
    // The widget no longer exists, and with created cleared too the next opening builds a new form
    // and repeats its set-up.
    slot().widget = nullptr;
    AIRS.mosaic_window = 0;
    release_all();
}

void HDF_read_files_createA() { HDF_read_files_createM(); }

void Zel_pixelAIRScheck(XEvent *event) {
    if (!event || !slot().shown || !AIRS.mosaic_window || event->xany.window != AIRS.mosaic_window)
        return;
    Window root, child;
    int rx, ry, x, y;
    unsigned mask;
    // The cell is found from the pointer's present position, not from the coordinates carried by
    // the event.
    QUERYPointer(AIRS.mosaic_window, &root, &child, &rx, &ry, &x, &y, &mask, 0);
    int r, q;
    const int k = gryvane::airs_mosaic_cell_at(x, y, &r, &q);
    if (k < 0) return;
    const unsigned buttons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    if (event->type == ButtonRelease) {
        // A release on the cell already selected changes nothing and avoids building the zoom
        // picture again.
        if (r != AIRS.cell_row || q != AIRS.cell_column) {
            AIRS.channel = k;
            AIRS.cell_row = r;
            AIRS.cell_column = q;
            draw_cell_outline(r, q);
            gryvane::airs_mosaic_readout(gryvane::airs_mosaic_readout_text(k).c_str());
            create_zom_image();
        }
    } else if (event->type == ButtonPress ||
               (event->type == MotionNotify && (event->xmotion.state & buttons))) {
        // Motion events come in quick succession; comparing with the last offsets redraws the
        // outline and read-out only when the pointer enters another cell.
        if (r * AIRS.cell_height != LASTROW || q * AIRS.cell_width != LASTCOLUMN) {
            gryvane::airs_mosaic_readout(gryvane::airs_mosaic_readout_text(k).c_str());
            draw_cell_outline(r, q);
        }
    }
    LASTROW = r * AIRS.cell_height;
    LASTCOLUMN = q * AIRS.cell_width;
}
