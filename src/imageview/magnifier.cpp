// Magnifier of the generic image window: the per-event hook, the drawing with its cached
// picture, the outline in the image window and the generated form HDF_zoom.
#include "imageview/imageview.h"
#include "imageview/magnifier_logic.h"

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "hdf/hdf.h"

#include <Xm/ArrowB.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Widgets of one magnifier form. create_HDF_zoom allocates the record, attaches it to each child
// with UxPutContext and passes it to on.destroy with the form.
struct HDF_zoomContextRec {
    Widget UxHDF_zoom;
    Widget UxarrowButton1;
    Widget UxarrowButton2;
    Widget UxarrowButton3;
    Widget UxarrowButton4;
    Widget UxtoggleButton29;
    Widget Uxtext6;
    Widget UxdrawingArea2;
};
// Points at the new record only while create_HDF_zoom builds the form, which clears it before
// returning. Later code goes through context() and must cope with null.
HDF_zoomContextRec *UxHDF_zoomContext = nullptr;

HDF_zoomContextRec *context() {
    return gryvane::form_record<HDF_zoomContextRec, &UxHDF_zoomContext>(SLOT_MAGNIFIER);
}

const gryvane::ContextBinder on(gryvane::context_slot<HDF_zoomContextRec, &UxHDF_zoomContext>());

void exposed(Widget w, XtPointer call) { HDD_autozoomexpose(w, nullptr, call); }

// Buttons are 30 wide, so the x positions 4, 38, 72 and 106 leave a gap of 4 between neighbours.
Widget arrow(const char *name, Widget form, unsigned char direction, int x, void (*pressed)()) {
    Widget w = gryvane::create_widget(xmArrowButtonWidgetClass, name, form, x, 4, 30, 30,
                                      {{XmNarrowDirection, direction}});
    on.activate(w, gryvane::act(pressed));
    return w;
}

XImage *cached() { return static_cast<XImage *>(ZOOM.image); }

// XDestroyImage frees the pixel data along with the image. The pointer must go to null with it,
// because a null picture is what arrow_move and the expose handler take to mean that nothing has
// been drawn yet.
void drop_picture() {
    if (cached()) XDestroyImage(cached());
    ZOOM.image = nullptr;
}

// The drawing's size, the width rounded down to a multiple of 4.
void drawing_size(int *width, int *height) {
    *width = *height = 0;
    // Without a form the size stays 0 x 0, which zoomapply refuses to draw.
    HDF_zoomContextRec *ctx = context();
    if (!ctx) return;
    Dimension w = 0, h = 0;
    // Xt writes through these pointers as Dimension, so int variables would be filled wrongly. A
    // width of 317 is returned as 316, while the height is kept as it is.
    XtVaGetValues(ctx->UxdrawingArea2, XmNwidth, &w, XmNheight, &h, nullptr);
    *width = int(w) & ~3;
    *height = h;
}

// Can still be null when neither GC exists, so callers test it before drawing.
GC drawing_gc() { return INITC.imageGc ? INITC.imageGc : SCREEN_DEF.gc; }

// Copies part of the cached picture to the same place in the drawing. The size is cut to what the
// picture holds: with draw_width 316, a request for 40 columns at x 300 copies 16.
void put_picture(int x, int y, int width, int height) {
    if (!cached() || !ZOOM.window || !drawing_gc()) return;
    x = std::max(0, x);
    y = std::max(0, y);
    width = std::min(width, ZOOM.draw_width - x);
    height = std::min(height, ZOOM.draw_height - y);
    if (width <= 0 || height <= 0) return;
    XPutImage(display, ZOOM.window, drawing_gc(), cached(), x, y, x, y, unsigned(width),
              unsigned(height));
}

void centre_cross() {
    DrawCross(ZOOM.box_x + ZOOM.box_width / 2, ZOOM.box_y + ZOOM.box_height / 2);
}

void print_centre() { values_print(ZOOM.box_x + ZOOM.box_width / 2, ZOOM.box_y + ZOOM.box_height / 2); }

// Draws or removes the box outline at the stored window coordinates; cycle is 1 to put it up and 0
// to take it away.
void outline(Window window, int cycle) {
    drawmarkers(1, cycle, window, (GC)ZOOM.echo_gc, ZOOM.marker_x1, ZOOM.marker_y1,
                ZOOM.marker_x2, ZOOM.marker_y2);
}

// Does nothing until a first picture exists. The box moves first, since both the redraw and the
// printed value read its new position.
void arrow_move(int dx, int dy) {
    if (!cached()) return;
    gryvane::magnifier_arrow(dx, dy);
    zoomapply();
    print_centre();
}

// Left and right count only when the event is not a motion, so dragging with them held does not
// change the zoom again and again. Any other non-zero state counts as the middle button, which
// does follow motion.
gryvane::MagnifierButton button_of(unsigned state, bool motion) {
    if (!state) return gryvane::MAG_NO_BUTTON;
    if (ISLEFTHANDBUTTON(state)) return motion ? gryvane::MAG_NO_BUTTON : gryvane::MAG_LEFT;
    if (ISRIGHTHANDBUTTON(state)) return motion ? gryvane::MAG_NO_BUTTON : gryvane::MAG_RIGHT;
    return gryvane::MAG_MIDDLE;
}

// Pixels count from 0, so a width of 512 accepts columns 0 to 511, and an image of zero size
// accepts none.
bool inside_image(int x, int y) { return x >= 0 && y >= 0 && x < IMAGE.width && y < IMAGE.height; }

// Needs a realized form, because XtWindow gives 0 before that, and a slot already marked shown,
// because set_zoom_minmax returns at once otherwise.
void first_time() {
    HDF_zoomContextRec *ctx = context();
    if (!ctx) return;
    setwindowcolormap(0, ctx->UxHDF_zoom, ctx->UxdrawingArea2);
    gryvane::magnifier_initial_box();
    ZOOM.window = XtWindow(ctx->UxdrawingArea2);
    drawing_size(&ZOOM.draw_width, &ZOOM.draw_height);
    set_zoom_minmax();
}

}  // namespace

Widget create_HDF_zoom() {
    using namespace gryvane;
    auto *ctx = new_context_record<HDF_zoomContextRec>();
    UxHDF_zoomContext = ctx;
    ctx->UxHDF_zoom =
        create_form_top("HDF_zoom", xmFormWidgetClass, 700, 300, 320, 380, (XtPointer)ctx);
    Widget form = ctx->UxHDF_zoom;
    ctx->UxarrowButton1 = arrow("arrowButton1", form, XmARROW_UP, 4, HDF_zoomUp);
    ctx->UxarrowButton2 = arrow("arrowButton2", form, XmARROW_DOWN, 38, HDF_zoomDa);
    ctx->UxarrowButton3 = arrow("arrowButton3", form, XmARROW_LEFT, 72, HDF_zoomLe);
    ctx->UxarrowButton4 = arrow("arrowButton4", form, XmARROW_RIGHT, 106, HDF_zoomRi);
    ctx->UxtoggleButton29 =
        create_toggle("toggleButton29", form, 145, 4, 150, 30, "Freeze contrast");
    on.value_changed(ctx->UxtoggleButton29, act(HDF_zoomFRLUT));
    ctx->Uxtext6 = create_text_field("text6", form, UNPLACED, UNPLACED, UNPLACED, 32,
                                     {{XmNleftAttachment, XmATTACH_FORM},
                                      {XmNrightAttachment, XmATTACH_FORM},
                                      {XmNtopAttachment, XmATTACH_FORM},
                                      {XmNtopOffset, form_y(38)}});
    // Attached on all four sides, so the drawing follows the form when the user resizes it. That
    // is why zoomapply and the expose handler compare its size with that of the cached picture.
    ctx->UxdrawingArea2 = create_drawing_area(
        "drawingArea2", form, UNPLACED, UNPLACED, UNPLACED, UNPLACED,
        {colour(XmNbackground, "white"), {XmNleftAttachment, XmATTACH_FORM},
         {XmNrightAttachment, XmATTACH_FORM}, {XmNbottomAttachment, XmATTACH_FORM},
         {XmNtopAttachment, XmATTACH_WIDGET}, {XmNtopWidget, ctx->Uxtext6}});
    for (Widget w : {ctx->UxarrowButton1, ctx->UxarrowButton2, ctx->UxarrowButton3,
                     ctx->UxarrowButton4, ctx->UxtoggleButton29, ctx->Uxtext6, ctx->UxdrawingArea2})
        UxPutContext(w, (XtPointer)ctx);
    on.destroy(form, ctx, act(HDF_autozoomdestroy));
    on.expose(ctx->UxdrawingArea2, act(exposed));
    UxHDF_zoomContext = nullptr;
    // The slot holds the shell above the form, because XtPopup and XtPopdown work on shells.
    return XtParent(form);
}

// Creates the form on first use and afterwards pops the same one down and up again. If creation
// fails the slot stays unmarked, so the next call tries again.
void Auto_zoom() {
    WindowSlot &slot = Drawing_window[SLOT_MAGNIFIER];
    const bool first = !slot.created;
    if (first) slot.widget = create_HDF_zoom();
    if (!slot.widget) return;
    if (slot.shown) XtPopdown(slot.widget);
    XtPopup(slot.widget, XtGrabNone);
    slot.shown = 1;
    if (first) {
        slot.created = 1;
        XSync(display, False);
        first_time();
    }
    ZOOM.active = 1;
}

// The outline lives in another window and outlasts the form, so it is removed here while its
// window and GC are still recorded. Clearing ZOOM.window makes later drawing calls return early.
void HDF_autozoomdestroy() {
    gryvane::forget_slot(SLOT_MAGNIFIER);
    drop_picture();
    ZOOM.active = 0;
    if (ZOOM.marker_shown && ZOOM.marker_window && ZOOM.echo_gc) outline(ZOOM.marker_window, 0);
    ZOOM.marker_shown = 0;
    ZOOM.window = 0;
}

// Freezes the contrast at the range of the current conversion. The last False keeps the toggle
// from calling HDF_zoomFRLUT back.
void set_zoom_minmax() {
    if (!Drawing_window[SLOT_MAGNIFIER].shown) return;
    ZOOM.freeze = 1;
    if (HDF_zoomContextRec *ctx = context()) XmToggleButtonSetState(ctx->UxtoggleButton29, True, False);
    ZOOM.range_min = CONVERT.min;
    ZOOM.range_max = CONVERT.max;
}

// Only records the choice; the picture changes at the next zoomapply.
void HDF_zoomFRLUT() {
    if (HDF_zoomContextRec *ctx = context()) ZOOM.freeze = XmToggleButtonGetState(ctx->UxtoggleButton29) ? 1 : 0;
}

void HDF_zoomUp() { arrow_move(0, -1); }
void HDF_zoomDa() { arrow_move(0, 1); }
void HDF_zoomLe() { arrow_move(-1, 0); }
void HDF_zoomRi() { arrow_move(1, 0); }

// Routes an event by the kind of drawing it came from. Kind 1 only prints the value under the
// pointer and marks it with a cross; kind 0 may also move or resize the box, renew the outline and
// redraw the magnifier.
void Zel_autozoomcheck(XEvent *event) {
    if (!event || !ZOOM.active || !Drawing_window[SLOT_MAGNIFIER].shown) return;
    const Window window = event->xany.window;
    const int kind = is_the_cursor_in_a_drawing(window);
    if (kind != 0 && kind != 1) return;
    Window root, child;
    int rx, ry, x, y;
    unsigned state = 0;
    if (kind == 1) {
        QUERYPointer(window, &root, &child, &rx, &ry, &x, &y, &state, 1);
        if (!state) return;
        set_geom();
        // x and y enter as window coordinates and leave as image column and row, so the bounds
        // test has to follow.
        screen_to_image(window, &x, &y);
        if (!inside_image(x, y)) return;
        values_print(x, y);
        DrawCross(x, y);
        return;
    }
    GC gc = nullptr;
    // Done before the event type is tested, so the outline's GC is stored even when the event
    // itself is ignored.
    ze_grab_init_cursor(window, &gc);
    ZOOM.echo_gc = gc;
    if (event->type != ButtonPress && event->type != ButtonRelease && event->type != MotionNotify)
        return;
    QUERYPointer(window, &root, &child, &rx, &ry, &x, &y, &state, 1);
    const gryvane::MagnifierButton button = button_of(state, event->type == MotionNotify);
    set_geom();
    screen_to_image(window, &x, &y);
    if (!inside_image(x, y)) return;
    // On false, the picture and the existing outline stay as they are.
    if (!gryvane::magnifier_press(button, x, y)) return;
    if (button == gryvane::MAG_LEFT && XtWindow(Drawing_window[SLOT_MAGNIFIER].widget))
        XRaiseWindow(display, XtWindow(Drawing_window[SLOT_MAGNIFIER].widget));
    // An exclusive-or outline disappears only when drawn again at the same corners, so the old one
    // must go before marker_x1 to marker_y2 are overwritten.
    if (ZOOM.marker_shown && ZOOM.marker_window) outline(ZOOM.marker_window, 0);
    ZOOM.marker_window = window;
    // Copies, because image_to_screen converts in place and the box must stay in image pixels. The
    // far corner is one past the last pixel: column 100 with width 40 covers 100 to 139 and gives
    // x2 = 140, so the outline encloses whole pixels.
    int x1 = ZOOM.box_x, y1 = ZOOM.box_y;
    int x2 = ZOOM.box_x + ZOOM.box_width, y2 = ZOOM.box_y + ZOOM.box_height;
    image_to_screen(window, &x1, &y1);
    image_to_screen(window, &x2, &y2);
    ZOOM.marker_x1 = x1;
    ZOOM.marker_y1 = y1;
    ZOOM.marker_x2 = x2;
    ZOOM.marker_y2 = y2;
    outline(window, 1);
    ZOOM.marker_shown = 1;
    zoomapply();
    print_centre();
}

// Rebuilds the picture from the current box: size check, scales, extraction, enlargement, then
// drawing. Callers change the box first and call this afterwards.
void zoomapply() {
    if (!ZOOM.window) return;
    int w = 0, h = 0;
    drawing_size(&w, &h);
    if (!cached() || w != ZOOM.draw_width || h != ZOOM.draw_height) {
        drop_picture();
        ZOOM.draw_width = w;
        ZOOM.draw_height = h;
    }
    // Scales are image pixels per magnifier pixel, so they follow the update of the drawing size.
    gryvane::magnifier_scales();
    // When not frozen, the range goes in empty, with both ends equal, and by pointer so that
    // extract_subimage can fill it in. When frozen, the earlier range is passed on, which keeps
    // the contrast steady as the box moves.
    if (!ZOOM.freeze) ZOOM.range_min = ZOOM.range_max;
    uint8_t *box = nullptr;
    if (!extract_subimage(&box, ZOOM.box_width, ZOOM.box_height, ZOOM.box_x, ZOOM.box_y,
                          &ZOOM.range_min, &ZOOM.range_max))
        return;
    uint16_t *picture = gryvane::magnifier_picture(box);
    std::free(box);
    if (!picture || w <= 0 || h <= 0) {
        std::free(picture);
        return;
    }
    XImage *image = cached();
    // The image is passed by address and stored back afterwards, since the call may replace it.
    LoadDirectImage(reinterpret_cast<uint8_t *>(picture), nullptr, nullptr, w, h, COLORMAP.lutRed,
                    COLORMAP.lutGreen, COLORMAP.lutBlue, 0, COLORMAP.pixelMap, &image,
                    SCREEN_DEF.depth, SCREEN_DEF.visual, 2, 1);
    ZOOM.image = image;
    put_picture(0, 0, w, h);
    // The cross is not part of the cached picture, so it has to be drawn again after every copy.
    centre_cross();
}

// Shows the instructions while there is no picture, rebuilds when the drawing has changed size,
// and otherwise copies from the cache without extracting the pixels again.
void HDD_autozoomexpose(Widget, void *, void *call) {
    if (!ZOOM.window) return;
    if (!cached()) {
        annot_drawingArea2();
        return;
    }
    int w = 0, h = 0;
    drawing_size(&w, &h);
    if (w != ZOOM.draw_width || h != ZOOM.draw_height) {
        zoomapply();
        return;
    }
    auto *cbs = static_cast<XmDrawingAreaCallbackStruct *>(call);
    if (!cbs || !cbs->event || cbs->event->type != Expose) {
        put_picture(0, 0, w, h);
        centre_cross();
        return;
    }
    // One copy for every expose already queued on the drawing.
    int x0 = cbs->event->xexpose.x, y0 = cbs->event->xexpose.y;
    int x1 = x0 + cbs->event->xexpose.width, y1 = y0 + cbs->event->xexpose.height;
    XEvent more;
    // Takes matching events off the queue without waiting and grows one rectangle around them.
    // Areas 50 x 50 at (0, 0) and 100 x 20 at (40, 10) become a single copy of 140 x 50 at (0, 0).
    while (XCheckTypedWindowEvent(display, ZOOM.window, Expose, &more)) {
        x0 = std::min(x0, more.xexpose.x);
        y0 = std::min(y0, more.xexpose.y);
        x1 = std::max(x1, more.xexpose.x + more.xexpose.width);
        y1 = std::max(y1, more.xexpose.y + more.xexpose.height);
    }
    put_picture(x0, y0, x1 - x0, y1 - y0);
    centre_cross();
}

// Shows a range of image pixels in the magnifier. Picture and rectangle are redrawn only if
// magnifier_show_box returns true; the dots are drawn either way.
void auto_zoom_show(int x1, int y1, int x2, int y2) {
    if (gryvane::magnifier_show_box(x1, y1, x2, y2)) {
        if (Drawing_window[SLOT_IMAGE].shown && SCREEN.window) {
            int ax = ZOOM.box_x, ay = ZOOM.box_y;
            int bx = ZOOM.box_x + ZOOM.box_side, by = ZOOM.box_y + ZOOM.box_side;
            image_to_screen(SCREEN.window, &ax, &ay);
            image_to_screen(SCREEN.window, &bx, &by);
            ZOOM.marker_x1 = ax;
            ZOOM.marker_y1 = ay;
            ZOOM.marker_x2 = bx;
            ZOOM.marker_y2 = by;
            DrawRecZoom(SCREEN.window, ax, ay, bx - ax, by - ay);
        }
        zoomapply();
    }
    // Comes last because a new picture would cover the dots. Both ends are included: columns 3 to
    // 5 and rows 3 to 4 give six dots.
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) DrawDots(x, y);
}

// If no text can be made for the pixel, the field keeps its previous line.
void values_print(int x, int y) {
    std::string line;
    if (!gryvane::magnifier_value_text(x, y, &line)) return;
    if (HDF_zoomContextRec *ctx = context())
        XmTextFieldSetString(ctx->Uxtext6, const_cast<char *>(line.c_str()));
}

namespace {

// Image pixel (x, y) to the middle of its enlarged pixel in the magnifier.
void magnifier_point(int *x, int *y) {
    if (!ZOOM.window) return;
    image_to_screen(ZOOM.window, x, y);
    // One image pixel spans 1 / scale drawing pixels, so half of that reaches its middle: a scale
    // of 0.125 means 8 pixels, and 4 are added. The test avoids dividing by zero before the scales
    // are set.
    if (ZOOM.scale_x > 0) *x += int(0.5f / ZOOM.scale_x);
    if (ZOOM.scale_y > 0) *y += int(0.5f / ZOOM.scale_y);
}

// Changes the shared GC and leaves it changed, so each drawing routine sets its own pen. The mask
// keeps the colour index within 0 to 15. Callers must have checked the GC.
void set_pen(int colour, int width) {
    GC gc = drawing_gc();
    XSetForeground(display, gc, graphic_colors[colour & 15].pixel);
    XSetLineAttributes(display, gc, unsigned(width), LineSolid, CapButt, JoinMiter);
}

}  // namespace

// Two diagonals reaching 5 pixels each way: around (40, 40) they run from (35, 35) to (45, 45) and
// from (35, 45) to (45, 35). The cross stays until the picture is copied over it.
void DrawCross(int x, int y) {
    if (!ZOOM.window || !drawing_gc()) return;
    magnifier_point(&x, &y);
    ze_draw_linezoom(ZOOM.window, x - 5, y - 5, x + 5, y + 5, 2, 2);
    ze_draw_linezoom(ZOOM.window, x - 5, y + 5, x + 5, y - 5, 2, 2);
}

void DrawDots(int x, int y) {
    if (!ZOOM.window || !drawing_gc()) return;
    magnifier_point(&x, &y);
    DrawRecZoom(ZOOM.window, x - 1, y - 1, 2, 2);
}

void DrawRecZoom(unsigned long window, int x, int y, int width, int height) {
    if (!window || !drawing_gc()) return;
    set_pen(2, 2);
    // A negative size would turn into a huge unsigned number, so it is raised to 0 first.
    XDrawRectangle(display, window, drawing_gc(), x, y, unsigned(std::max(width, 0)),
                   unsigned(std::max(height, 0)));
}

void ze_draw_linezoom(unsigned long window, int x1, int y1, int x2, int y2, int colour, int width) {
    if (!window || !drawing_gc()) return;
    set_pen(colour, width);
    XDrawLine(display, window, drawing_gc(), x1, y1, x2, y2);
    XFlush(display);
}

// Instructions shown until the first picture exists. XDrawImageString also paints behind the
// letters, hence the background colour. Without a loaded font the GC keeps its current one, and
// the baselines fall at 20, 60 and 100.
void annot_drawingArea2() {
    GC gc = SCREEN_DEF.gc;
    if (!ZOOM.window || !gc) return;
    if (font_id_anno) XSetFont(display, gc, font_id_anno->fid);
    XSetForeground(display, gc, graphic_colors[0].pixel);
    XSetBackground(display, gc, graphic_colors[1].pixel);
    const char *lines[] = {"Use Middle hand button to select the area", "Use left to increase the zoom",
                           "Use right to decrease the zoom"};
    for (int i = 0; i < 3; ++i)
        XDrawImageString(display, ZOOM.window, gc, 2, 20 + 40 * i, lines[i], int(std::strlen(lines[i])));
    XFlush(display);
}

namespace gryvane {

// All members are null when there is no form. The widgets still belong to the form, so callers
// must not keep them past its destruction.
MagnifierWidgets magnifier_widgets() {
    MagnifierWidgets w{};
    HDF_zoomContextRec *ctx = context();
    if (!ctx) return w;
    w.shell = XtParent(ctx->UxHDF_zoom);
    w.up = ctx->UxarrowButton1;
    w.down = ctx->UxarrowButton2;
    w.left = ctx->UxarrowButton3;
    w.right = ctx->UxarrowButton4;
    w.freeze = ctx->UxtoggleButton29;
    w.text = ctx->Uxtext6;
    w.drawing = ctx->UxdrawingArea2;
    return w;
}

}  // namespace gryvane
