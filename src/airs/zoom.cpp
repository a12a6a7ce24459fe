// AIRS zoom window: the current channel over the whole granule with its colour bar, and
// the read-out of footprints clicked there or on the map and image windows.
#include "airs/airs.h"
#include "airs/airs_forms.h"

#include <Xm/DrawingA.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "hdf/hdf.h"
#include "imageview/conversion.h"
#include "imageview/image_window.h"
#include "imageview/inspect_tools.h"
#include "modis/modis.h"

// Builds a scaled picture of the current channel from the shared AIRS record, keeps it in
// AIRS.zoom_pixmap and repaints from there, so an expose needs no new conversion. create_zom_image
// opens the window if it is not shown, and a resize runs it again with the new size. Pointer
// events take another path: Zel_pixelAIRScheckzoom turns a position into a column and row, and
// prt_value fills the labels and passes the footprint on to the plots. The pair declared here
// holds the last footprint reported, -1 before the first.
int ZLASTROW = -1, ZLASTCOLUMN = -1;

namespace {

WindowSlot &slot() { return Drawing_window[SLOT_AIRS_ZOOM]; }
Widget drawing() { return gryvane::airs_zoom_widget("drawingArea11"); }

void set_label(const char *name, const char *text) {
    if (AirsZoomView *v = gryvane::airs_zoom_view()) v->set_label(name, text);
}

// Clearing the handle matters as much as freeing it: the expose, resize and pointer handlers take
// a zero pixmap to mean there is no picture and return.
void release_zoom_pixmap() {
    if (AIRS.zoom_pixmap && display) XFreePixmap(display, AIRS.zoom_pixmap);
    AIRS.zoom_pixmap = 0;
}

// A stretch bound typed in a field; -8421 when empty or unreadable.
double typed_bound(const char *name) {
    double v = AIRS_MISSING_READ;
    AirsZoomView *view = gryvane::airs_zoom_view();
    // A leading number is enough for sscanf, so "12abc" gives 12. A typed -8421 cannot be told
    // from an empty field.
    if (!view || std::sscanf(view->text(name), "%lg", &v) != 1) return AIRS_MISSING_READ;
    return v;
}

void cross_at_pointer(Window window, int x, int y) {
    ze_draw_line_dir(window, x - 5, y - 5, x + 5, y + 5, 1, 1);
    ze_draw_line_dir(window, x - 5, y + 5, x + 5, y - 5, 1, 1);
}

}  // namespace

void HDF_AIRS_zoom_create() {
    if (!display) return;  // no window without a display
    if (!slot().created || !slot().widget) slot().widget = create_AIRS_zoom();
    UxPopupInterface(slot().widget, XtGrabNone);
    slot().shown = 1;
    if (slot().created) return;
    // airs_zoom_view hands out the form once this flag is set; label writes made through the form
    // before that would be dropped.
    slot().created = 1;
    Widget d = drawing();
    setwindowcolormap(2, slot().widget, d);
    if (d) {
        // XtVaGetValues writes a Dimension through these pointers, so the sizes go into locals of
        // that type first. XtWindow below needs a realized widget, hence the earlier pop-up.
        Dimension w = 0, h = 0;
        XtVaGetValues(d, XmNwidth, &w, XmNheight, &h, nullptr);
        AIRS.zoom_width = w;
        AIRS.zoom_height = h;
        AIRS.zoom_window = XtWindow(d);
    }
    set_plotype(AIRS.plot_kind);
    Plot_AIRS(AIRS.plot_kind);
    AIRS.spectrum_on = 0;
    AIRS_PLOT.histogram_freeze = 0;
}

void create_zom_image() {
    // A negative cell_row stops everything, while a missing cube is tested after the window is
    // opened, so the window can come up without a picture.
    if (AIRS.cell_row < 0) return;
    if (!slot().shown) HDF_AIRS_zoom_create();
    if (!AIRS.cube) return;
    gryvane::AirsZoomLayout l;
    if (!gryvane::airs_zoom_layout(AIRS.zoom_width, AIRS.zoom_height, AIRS.columns, AIRS.rows, &l))
        return;
    float *values = gryvane::airs_zoom_values(l, AIRS.channel);
    if (!values) return;
    // Footprints per picture pixel, the same on both axes. At 0.25, column 40 starts at pixel 160,
    // which is how prt_value places its cross.
    AIRS.zoom_scale_x = AIRS.zoom_scale_y = l.scale;
    AIRS.zoom_pixmap_width = l.W;
    AIRS.zoom_pixmap_height = l.H;
    double low = typed_bound("text63"), high = typed_bound("text64");
    double autoLow, autoHigh;
    computeAIRSminmax(values, long(l.W) * l.H, &autoLow, &autoHigh);
    // The bounds fall back separately: with an empty low field and 300 typed as high, the stretch
    // runs from the data minimum to 300. The two labels below show the computed limits even when
    // typed ones are used.
    if (low == AIRS_MISSING_READ) low = autoLow;
    if (high == AIRS_MISSING_READ) high = autoHigh;
    char text[64];
    std::snprintf(text, sizeof text, "%f", autoLow);
    set_label("label136", text);
    std::snprintf(text, sizeof text, "%f", autoHigh);
    set_label("label137", text);
    // The conversion receives the address of the pointer and may change it, so from here on the
    // buffer is reached and freed through bytes, not values.
    void *bytes = values;
    conv_gener3(&bytes, CONV_FLOAT32, l.W, l.H, &low, &high);
    uint16_t *picture = bytes ? gryvane::airs_zoom_picture(static_cast<uint8_t *>(bytes), l) : nullptr;
    std::free(bytes);
    if (!picture) return;
    // Works on a copy of the handle, so AIRS.zoom_pixmap takes a new value only when the upload
    // succeeds.
    Pixmap pixmap = AIRS.zoom_pixmap;
    if (gryvane::airs_put_picture(AIRS.zoom_window, picture, l.W, l.H, 2, &pixmap))
        AIRS.zoom_pixmap = pixmap;
    std::free(picture);
    std::snprintf(text, sizeof text, "band: %4d: %.3f cm-1", AIRS.channel + 1,
                  double(airs_wavenumber(AIRS.channel)));
    set_label("label132", text);
    gryvane::airs_copy_exposed(AIRS.zoom_window, AIRS.zoom_pixmap, l.W, l.H, 0, 0, nullptr);
}

void AIRSredrawzoom() { create_zom_image(); }

void AIRS_zoomexpose(Widget widget, void *, void *callData) {
    if (!slot().shown || !AIRS.zoom_pixmap) return;
    XEvent *event = nullptr;
    if (widget && callData) event = static_cast<XmDrawingAreaCallbackStruct *>(callData)->event;
    gryvane::airs_copy_exposed(AIRS.zoom_window, AIRS.zoom_pixmap, AIRS.zoom_pixmap_width,
                               AIRS.zoom_pixmap_height, 0, 0, event);
}

void AIRS_zoomresize() {
    if (!slot().shown || !AIRS.zoom_pixmap || IS_CHECK_RESIZE) return;
    // The new size must be stored before create_zom_image, which computes its layout from it. The
    // window is cleared in between because the new picture may cover less of it than the old one.
    if (!gryvane::airs_take_new_size(drawing(), &AIRS.zoom_width, &AIRS.zoom_height)) return;
    XClearWindow(display, AIRS.zoom_window);
    create_zom_image();
}

// Hides the form but keeps its widgets, so the next opening pops up the same one.
// HDF_AIRS_zoom_create then returns before any plotting, and the picture comes back through
// create_zom_image.
void AIRS_zoomcancel() {
    if (!slot().shown) return;
    UxPopdownInterface(slot().widget);
    slot().shown = 0;
    release_zoom_pixmap();
}

// Runs from the form's destroy callback. Clearing created makes the next opening build a new form,
// and the zero window stops prt_value from drawing its cross.
void AIRS_zoomdestroy() {
    slot().created = 0;
    slot().shown = 0;
    slot().widget = nullptr;
    AIRS.zoom_window = 0;
    release_zoom_pixmap();
}

void DrawCross(unsigned long window, int x, int y) { cross_at_pointer(window, x, y); }

void prt_value(int x, int y) {
    // Dragging inside one footprint produces many events; this test keeps them from repeating the
    // read-out and the plots.
    if (x == ZLASTCOLUMN && y == ZLASTROW) return;
    ZLASTCOLUMN = x;
    ZLASTROW = y;
    char text[128];
    std::snprintf(text, sizeof text, "y=%d x=%d", y, x);
    set_label("label134", text);
    const int k = AIRS.channel;
    float v = AIRS_MISSING;
    // The channels of a footprint lie side by side in the cube. With 90 columns and 10 channels,
    // y=2, x=5, k=3 gives (2*90+5)*10+3 = 1853. Outside the cube the value stays AIRS_MISSING.
    if (AIRS.cube && k >= 0 && k < AIRS.channels && x >= 0 && x < AIRS.columns && y >= 0 &&
        y < AIRS.rows)
        v = AIRS.cube[(long(y) * AIRS.columns + x) * AIRS.channels + k];
    const float t = airs_planck_temperature(airs_wavenumber(k), v);
    std::snprintf(text, sizeof text, "value=%.4f (%.2f K)", double(v), double(t));
    set_label("label140", text);
    // The latitude and longitude arrays have their own width, so this index is separate from the
    // cube's.
    const long at = long(y) * ATMCOR.fileGeoWidth + x;
    if (ATMCOR.fileLat && ATMCOR.fileLon && x >= 0 && y >= 0 && at >= 0 &&
        at < long(ATMCOR.fileGeoWidth) * ATMCOR.fileGeoHeight) {
        std::snprintf(text, sizeof text, "lat=%.3f lon=%.3f", double(ATMCOR.fileLat[at]),
                      double(ATMCOR.fileLon[at]));
        set_label("label138", text);
    } else {
        set_label("label138", "..................");
    }
    if (AIRS.zoom_window && AIRS.zoom_scale_x > 0.0f && AIRS.zoom_scale_y > 0.0f)
        DrawCross(AIRS.zoom_window, int(float(x) / AIRS.zoom_scale_x),
                  int(float(y) / AIRS.zoom_scale_y));
    int count = 0;
    AIRSPlotvaluessendplot(x, y, &count);
    AIRSPlotvaluesbidim(x, y);
    std::snprintf(text, sizeof text, "pixel no: %d over %d", count, AIRS.channels);
    set_label("label151", text);
}

void Zel_pixelAIRScheckzoom(XEvent *event) {
    if (!event || !slot().shown || !AIRS.zoom_pixmap) return;
    const int type = event->type;
    const unsigned buttons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    const Window window = event->xany.window;
    Window root, child;
    int rx, ry, px, py;
    unsigned mask;
    if (window == AIRS.zoom_window) {
        // In the zoom window a drag with a button held reads out continuously; the other windows
        // react to a release only.
        if (type != ButtonRelease && !(type == MotionNotify && (event->xmotion.state & buttons)))
            return;
        QUERYPointer(window, &root, &child, &rx, &ry, &px, &py, &mask, 0);
        // The footprint drawn under the pointer: the picture's own sampling rule.
        if (px < 0 || py < 0) return;
        const int x = gryvane::airs_zoom_source(px, AIRS.zoom_scale_x);
        const int y = gryvane::airs_zoom_source(py, AIRS.zoom_scale_y);
        if (x < AIRS.columns && y < AIRS.rows) prt_value(x, y);
        return;
    }
    if (type != ButtonRelease) return;
    const int kind = is_the_cursor_in_a_drawing(window);
    if (kind == 2) {
        QUERYPointer(window, &root, &child, &rx, &ry, &px, &py, &mask, 0);
        double lon = 0, lat = 0;
        screen_to_image_latlon(px, py, &lon, &lat);
        int row = 0, col = 0;
        // Latitude comes first here but second in screen_to_image_latlon, and the result is row
        // then column while prt_value takes column then row.
        if (get_MODIS_indexNS(lat, lon, &row, &col) && col >= 0 && col < AIRS.columns &&
            row >= 0 && row < AIRS.rows) {
            prt_value(col, row);
            cross_at_pointer(window, px, py);
        }
    } else if ((kind == 0 || kind == 1) && Drawing_window[SLOT_IMAGE].shown && IMAGE.data) {
        QUERYPointer(window, &root, &child, &rx, &ry, &px, &py, &mask, 0);
        // screen_to_image converts x and y in place; px and py keep the window position for the
        // cross.
        int x = px, y = py;
        screen_to_image(window, &x, &y);
        if (x >= 0 && x < AIRS.columns && y >= 0 && y < AIRS.rows) {
            prt_value(x, y);
            cross_at_pointer(window, px, py);
        }
    }
}
