// Contrast-stretch dialog of the generic image window: the form HDF_set_stretch, its
// refresh, Apply, the mask reset, the area and mouse cut-off selections and the histogram.
#include "imageview/imageview.h"
#include "imageview/stretch_logic.h"

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "hdf/hdf.h"

#include <Xm/BulletinB.h>
#include <Xm/DrawingA.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <cstdlib>
#include <cstring>
#include <string>

// Lets the user set the low and high cut-offs and the mask values of the image in IMAGE, and shows
// its histogram as a pixmap. Set_mmz opens the form through its window slot, and Draw_mmz then
// refills it from CONVERT and HISTO and has the histogram rebuilt, which the expose handler merely
// copies to the screen. Edits stay text in the form until HDF_apply_stretch hands them to
// stretch_apply_values and has the image rebuilt. The handlers take no arguments and find their
// widgets through context(), which they test for null. APPLYLECTURE is 1 while Apply takes over
// the values, so that a nested call returns at once.
int APPLYLECTURE = 0;

namespace {

struct HDF_set_stretchContextRec {
    Widget UxHDF_set_stretch;
    Widget UxpushButton9;
    Widget UxpushButton10;
    Widget UxbulletinBoard3;
    Widget Uxtext5;
    Widget Uxlabel9;
    Widget Uxtext3;
    Widget Uxlabel6;
    Widget Uxlabel7;
    Widget UxscrolledWindow3;
    Widget UxscrolledText2;
    Widget Uxlabel26;
    Widget Uxlabel27;
    Widget UxpushButton8;
    Widget Uxlabel5;
    Widget Uxlabel10;
    Widget UxdrawingArea4;
    Widget UxpushButton26;
    Widget UxpushButton23;
    Widget Uxlabel60;
};
// Holds the new record only while create_HDF_set_stretch builds the form, which sets it back to
// null before returning. Code that runs later has to ask context() and not read this pointer
// directly.
HDF_set_stretchContextRec *UxHDF_set_stretchContext = nullptr;

HDF_set_stretchContextRec *context() {
    return gryvane::form_record<HDF_set_stretchContextRec, &UxHDF_set_stretchContext>(SLOT_STRETCH);
}

const gryvane::ContextBinder on(
    gryvane::context_slot<HDF_set_stretchContextRec, &UxHDF_set_stretchContext>());

Widget label(const char *name, Widget parent, const char *text, int x, int y, int w, int h) {
    return gryvane::create_label(name, parent, x, y, w, h, text,
                                 {{XmNalignment, XmALIGNMENT_BEGINNING}});
}

// Takes a handler without arguments; act adapts it to the callback form that the binder registers.
Widget button(const char *name, Widget parent, const char *text, int x, int y, int w, int h,
              void (*pressed)()) {
    Widget b = gryvane::create_push_button(name, parent, x, y, w, h, text);
    on.activate(b, gryvane::act(pressed));
    return b;
}

Widget field(const char *name, Widget parent, int x, int y) {
    return gryvane::create_text_field(name, parent, x, y, 140, 32);
}

void set_field(Widget w, const std::string &text) { gryvane::set_text_of(w, text.c_str()); }

void set_data_labels(HDF_set_stretchContextRec *ctx) {
    hdf_setlabel(ctx->Uxlabel26, gryvane::stretch_value_text(CONVERT.min).c_str());
    hdf_setlabel(ctx->Uxlabel27, gryvane::stretch_value_text(CONVERT.max).c_str());
}

}  // namespace

// Builds the whole widget tree and returns the form without filling in any data: the label texts
// given here are placeholders that Draw_mmz overwrites. Set_mmz passes this function to show_slot
// as the creator.
Widget create_HDF_set_stretch() {
    using namespace gryvane;
    auto *ctx = new_context_record<HDF_set_stretchContextRec>();
    UxHDF_set_stretchContext = ctx;
    Widget top = create_form_top("HDF_set_stretch", xmBulletinBoardWidgetClass, 420, 200, 567, 460,
                                 (XtPointer)ctx);
    // A bulletin board keeps its children out of its margins, 10 pixels wide by default. Children
    // here start at x 8 and y 6, so without the zero margins they would be shifted.
    XtVaSetValues(top, XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
    ctx->UxHDF_set_stretch = top;
    ctx->Uxlabel26 = label("label26", top, "Minumun data value.......", 8, 6, 275, 22);
    ctx->Uxlabel27 = label("label27", top, "Maximum data value.........", 8, 30, 275, 22);
    ctx->Uxlabel60 = label("label60", top, "Minumun data value.......", 8, 54, 275, 22);
    ctx->UxbulletinBoard3 =
        create_bulletin_board("bulletinBoard3", top, 8, 80, 275, 80,
                              {{XmNshadowThickness, 1}, {XmNshadowType, XmSHADOW_ETCHED_IN}});
    ctx->Uxlabel9 = label("label9", ctx->UxbulletinBoard3, "Low cut-off", 6, 6, 110, 28);
    ctx->Uxtext5 = field("text5", ctx->UxbulletinBoard3, 124, 4);
    ctx->Uxlabel6 = label("label6", ctx->UxbulletinBoard3, "High cut-off", 6, 44, 110, 28);
    ctx->Uxtext3 = field("text3", ctx->UxbulletinBoard3, 124, 42);
    ctx->Uxlabel7 = label("label7", top, "Mask values", 8, 164, 275, 20);
    ctx->UxscrolledText2 =
        create_scrolled_text("scrolledWindow3", "scrolledText2", top, 8, 186, 275, 120, 255, 116);
    // A Motif scrolled text is a child of the scrolled window made along with it, so the parent is
    // kept too: Draw_mmz must unmap the window to hide the scroll bar together with the text.
    ctx->UxscrolledWindow3 = XtParent(ctx->UxscrolledText2);
    ctx->UxpushButton8 = button("pushButton8", top, "Reset mask", 8, 310, 275, 28,
                                HDF_resetma_stretch);
    ctx->Uxlabel5 = label("label5", top, "Color name list", 8, 342, 275, 20);
    ctx->Uxlabel10 = label("label10", top,
                           "Magenta Yellow Green Red White\nCoral Forest Plum Cyan Turquoise\n"
                           "Blue Sienna Violet Black",
                           8, 362, 275, 56);
    // Apply and Close share the 275-pixel left column: 8 + 134 = 142, a gap of 7, then 149 + 134 =
    // 283, which equals 8 + 275.
    ctx->UxpushButton9 = button("pushButton9", top, "Apply", 8, 424, 134, 30, HDF_apply_stretch);
    ctx->UxpushButton10 = button("pushButton10", top, "Close", 149, 424, 134, 30, HDF_stretchexit);
    ctx->UxdrawingArea4 = create_drawing_area("drawingArea4", top, 289, 6, 274, 362,
                                              {{XmNmarginWidth, 0}, {XmNmarginHeight, 0}});
    on.expose(ctx->UxdrawingArea4, act(stretch_histo_expose));
    ctx->UxpushButton26 = button("pushButton26", top, "Mouse cut-off selection", 289, 374, 274, 28,
                                 HDF_histo_stretch);
    ctx->UxpushButton23 = button("pushButton23", top, "Select image area", 289, 406, 274, 28,
                                 HDF_histo_stretcharea);
    // Ties every child to the record; the form itself got it in create_form_top. A widget added to
    // the form belongs in this list as well.
    for (Widget w : {ctx->UxpushButton9, ctx->UxpushButton10, ctx->UxbulletinBoard3, ctx->Uxtext5,
                     ctx->Uxlabel9, ctx->Uxtext3, ctx->Uxlabel6, ctx->Uxlabel7, ctx->UxscrolledWindow3,
                     ctx->UxscrolledText2, ctx->Uxlabel26, ctx->Uxlabel27, ctx->UxpushButton8,
                     ctx->Uxlabel5, ctx->Uxlabel10, ctx->UxdrawingArea4, ctx->UxpushButton26,
                     ctx->UxpushButton23, ctx->Uxlabel60})
        UxPutContext(w, (XtPointer)ctx);
    on.destroy(top, ctx, act(HDF_destroysetstretch));
    UxHDF_set_stretchContext = nullptr;
    return top;
}

// Opens the dialog or brings it up to date, but only once HISTO.converted is 1. The colormap, the
// placement and the text resources are set just for a newly created form, so a later call leaves
// the window where the user put it.
void Set_mmz() {
    if (HISTO.converted != 1) return;
    WindowSlot &slot = Drawing_window[SLOT_STRETCH];
    // Has to be read before show_slot, which may create the form and so change slot.created.
    const bool first = !slot.created;
    gryvane::show_slot(SLOT_STRETCH, create_HDF_set_stretch);
    if (first && slot.created) {
        HDF_set_stretchContextRec *ctx = context();
        setwindowcolormap(0, ctx->UxHDF_set_stretch, ctx->UxdrawingArea4);
        // Beside the image window it stretches, not over it.
        const WindowSlot &image = Drawing_window[SLOT_IMAGE];
        if (image.shown) gryvane::place_beside(ctx->UxHDF_set_stretch, image.widget);
        XtVaSetValues(ctx->UxscrolledText2, XmNeditable, True, XmNeditMode, XmMULTI_LINE_EDIT,
                      XmNwordWrap, True, XmNscrollVertical, True, XmNscrollHorizontal, False,
                      XmNautoShowCursorPosition, True, nullptr);
    }
    Draw_mmz();
}

// Copies the current state into the form and overwrites whatever the user has typed but not
// applied. It does nothing while the dialog is hidden, so other code can call it after any change
// of CONVERT.
void Draw_mmz() {
    if (!Drawing_window[SLOT_STRETCH].shown) return;
    HDF_set_stretchContextRec *ctx = context();
    if (!ctx) return;
    hdf_setlabel(ctx->Uxlabel60, gryvane::stretch_area_text().c_str());
    set_data_labels(ctx);
    set_field(ctx->Uxtext5, gryvane::stretch_value_text(CONVERT.user_min));
    set_field(ctx->Uxtext3, gryvane::stretch_value_text(CONVERT.user_max));
    if (!CONVERT.mask_detection) {
        // Unmapping hides the mask list and its reset button but leaves them managed, so they keep
        // their place in the form and can be mapped again without a new layout.
        XtUnmapWidget(ctx->UxscrolledWindow3);
        XtUnmapWidget(ctx->UxpushButton8);
    } else {
        XtMapWidget(ctx->UxscrolledWindow3);
        XtMapWidget(ctx->UxpushButton8);
        const std::string list = gryvane::stretch_mask_list_text();
        XmTextSetString(ctx->UxscrolledText2, const_cast<char *>(list.c_str()));
    }
    Draw_stretch_histo();
}

// Rebuilds the histogram pixmap at the present size of the drawing area, then shows it. The area
// needs an X window first, because the pixmap is created from it.
void Draw_stretch_histo() {
    if (!Drawing_window[SLOT_STRETCH].shown) return;
    HDF_set_stretchContextRec *ctx = context();
    if (!ctx || !XtWindow(ctx->UxdrawingArea4)) return;
    Dimension w = 0, h = 0;
    XtVaGetValues(ctx->UxdrawingArea4, XmNwidth, &w, XmNheight, &h, nullptr);
    if (HISTO.pixmap) XFreePixmap(display, HISTO.pixmap);
    // Cleared right after the free, since the next line may yield an empty picture and return. The
    // expose handler then sees 0 and does not copy from a freed pixmap.
    HISTO.pixmap = 0;
    std::vector<uint16_t> picture = gryvane::stretch_histogram_picture(w, h);
    if (picture.empty()) return;
    HISTO.pixmap = gryvane::histogram_pixmap(ctx->UxdrawingArea4, picture, w, h,
                                             gryvane::stretch_scale_labels());
    stretch_histo_expose();
}

// Repaints from the finished pixmap without computing anything, so it is cheap enough for each
// expose event. Draw_stretch_histo calls it too, to show a new pixmap at once.
void stretch_histo_expose() {
    HDF_set_stretchContextRec *ctx = context();
    if (!ctx || !HISTO.pixmap || !XtWindow(ctx->UxdrawingArea4) || !SCREEN_DEF.gc) return;
    XCopyArea(display, HISTO.pixmap, XtWindow(ctx->UxdrawingArea4), SCREEN_DEF.gc, 0, 0,
              unsigned(HISTO.width), unsigned(HISTO.height), 0, 0);
    XFlush(display);
}

// Takes the cut-offs and masks from the form, rebuilds the image and draws it. The order matters:
// the values must be in CONVERT before HDF_image_create runs, and the data range saved at the
// start is put back only after the drawing.
void HDF_apply_stretch() {
    if (APPLYLECTURE) return;
    HDF_set_stretchContextRec *ctx = context();
    if (!ctx) return;
    const double saved_min = CONVERT.min, saved_max = CONVERT.max;
    // The cut-offs belong to the image last shown. If another entry or view variant has been
    // selected since, the dialog closes instead of applying them to different data; APPLYLECTURE
    // is still 0 here, so this return leaves nothing locked.
    if (HDFFILE.current != HDFFILE.lastShown || HDFFILE.viewVariant != HDFFILE.lastShownVariant) {
        hdf_message("Image display doesn't match the image read selection");
        HDF_stretchexit();
        return;
    }
    APPLYLECTURE = 1;
    gryvane::stretch_apply_values(gryvane::text_of(ctx->Uxtext5).c_str(),
                                  gryvane::text_of(ctx->Uxtext3).c_str(),
                                  gryvane::text_of(ctx->UxscrolledText2).c_str());
    Draw_mmz();
    just_a_look();
    IMAGE.displayWidth = 0;
    APPLYLECTURE = 0;
    HDF_image_create();
    CONVERT.user_masks = 1;
    draw_image();
    // Equal values mean there was no range to keep, as with 0 and 0, and those now in CONVERT
    // stay. With 10 and 250 both are put back, and the labels are rewritten here because Draw_mmz
    // ran before this point. CONVERT keeps the uncalibrated numbers; only the label text goes
    // through apply_calibration2.
    if (saved_min != saved_max) {
        CONVERT.min = saved_min;
        CONVERT.max = saved_max;
        char text[96];
        std::snprintf(text, sizeof text, "%g", apply_calibration2(saved_min));
        hdf_setlabel(ctx->Uxlabel26, text);
        std::snprintf(text, sizeof text, "%g", apply_calibration2(saved_max));
        hdf_setlabel(ctx->Uxlabel27, text);
    }
    set_zoom_minmax();
}

void HDF_stretchexit() { gryvane::close_slot(SLOT_STRETCH); }

void HDF_destroysetstretch() { gryvane::forget_slot(SLOT_STRETCH); }

void HDF_resetma_stretch() {
    // Cleared before HDF_mask_create so that the masks count as not yet done. Draw_mmz at the end
    // then replaces the user's mask text with the new list.
    CONVERT.masks_done = 0;
    HDF_mask_create(IMAGE.data, IMAGE.numberType, IMAGE.width, IMAGE.height);
    if (Drawing_window[SLOT_IMAGE].shown) draw_image();
    Draw_mmz();
}

// Lets the user draw a box on the image and rebuilds the histogram for that area. The box goes
// into HISTO, while the cut-offs are the same afterwards as before.
void HDF_histo_stretcharea() {
    if (!Drawing_window[SLOT_IMAGE].created) return;
    Widget image = Drawing_window[SLOT_IMAGE].widget;
    if (image && XtWindow(image)) XRaiseWindow(display, XtWindow(XtIsShell(image) ? image : XtParent(image)));
    Window drawing = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ze_get_box(&drawing, &x0, &y0, &x1, &y1);
    const int w = IMAGE.width, h = IMAGE.height;
    // Pulls corners outside the image back in, with a different result for each end. For a size of
    // 500, a start of 620 becomes 490 and -5 becomes 0, while an end of 620 becomes 500 and -5
    // becomes 10, so a stray corner still leaves a strip of 10 pixels at the border.
    auto clamp_start = [](int v, int size) { return v > size ? size - 10 : v < 0 ? 0 : v; };
    auto clamp_end = [](int v, int size) { return v > size ? size : v < 0 ? 10 : v; };
    HISTO.x0 = clamp_start(x0, w);
    HISTO.x1 = clamp_end(x1, w);
    HISTO.y0 = clamp_start(y0, h);
    HISTO.y1 = clamp_end(y1, h);
    if (HDF_set_stretchContextRec *ctx = context())
        hdf_setlabel(ctx->Uxlabel60, gryvane::stretch_area_text().c_str());
    // Saved because the drawing code reads the cut-offs from CONVERT: they are replaced for this
    // one drawing and restored right after it.
    const double user_min = CONVERT.user_min, user_max = CONVERT.user_max;
    CONVERT.user_min = CONVERT.user_max = -1.0;  // the histogram spans min to max
    Draw_stretch_histo();
    CONVERT.user_min = user_min;
    CONVERT.user_max = user_max;
}

// Turns a line drawn over the histogram into the two cut-offs. It fills CONVERT and the fields but
// does not rebuild the image; that waits for Apply.
void HDF_histo_stretch() {
    HDF_set_stretchContextRec *ctx = context();
    if (!ctx) return;
    // The rows start at -1 so that a row left unset fails the test below and the cut-offs stay as
    // they were.
    int x0 = 0, y0 = -1, x1 = 0, y1 = -1;
    if (!ze_get_line_dir(ctx->UxdrawingArea4, &x0, &y0, &x1, &y1) || y0 < 0 || y1 < 0) return;
    // Rows count downwards, and the larger one gives the low cut-off whichever way the line was
    // drawn: rows 40 and 300 give low from 300 and high from 40.
    const double low = gryvane::stretch_row_value(y0 > y1 ? y0 : y1);
    const double high = gryvane::stretch_row_value(y0 > y1 ? y1 : y0);
    CONVERT.user_min = low;
    CONVERT.user_max = high;
    char text[64];
    // %g keeps six significant digits, so 0.1234567 reads 0.123457. Apply works from this text,
    // not from the value stored in CONVERT above.
    std::snprintf(text, sizeof text, "%g", double(float(apply_calibration2(low))));
    set_field(ctx->Uxtext5, text);
    std::snprintf(text, sizeof text, "%g", double(float(apply_calibration2(high))));
    set_field(ctx->Uxtext3, text);
}

namespace gryvane {

// Turns 16-bit pixels into a server pixmap with the scale labels on top, for this dialog and the
// MODIS one. The caller owns the result and must free it with XFreePixmap; 0 means that nothing
// was created.
unsigned long histogram_pixmap(Widget drawing, const std::vector<uint16_t> &picture, int w,
                               int h, const std::vector<ScaleLabel> &labels) {
    if (picture.empty() || !display || !XtWindow(drawing)) return 0;
    const Pixmap pixmap = XCreatePixmap(display, XtWindow(drawing), unsigned(w), unsigned(h),
                                        unsigned(SCREEN_DEF.depth));
    // XDestroyImage frees the pixel data of an image along with it, so the buffer has to come from
    // malloc; the vector's own memory must not be handed over.
    auto *copy = static_cast<uint16_t *>(std::malloc(picture.size() * sizeof(uint16_t)));
    if (!copy) return pixmap;
    std::memcpy(copy, picture.data(), picture.size() * sizeof(uint16_t));
    XImage *image = nullptr;
    LoadDirectImage(reinterpret_cast<uint8_t *>(copy), nullptr, nullptr, w, h, COLORMAP.lutRed,
                    COLORMAP.lutGreen, COLORMAP.lutBlue, 0, COLORMAP.pixelMap, &image,
                    SCREEN_DEF.depth, SCREEN_DEF.visual, 2, 1);
    GC gc = SCREEN_DEF.gc;
    if (image && gc) XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h));
    if (image) XDestroyImage(image);
    if (gc) {
        // These settings stay on the shared GC after the return, so other drawing code must set
        // its own colours and font. XDrawImageString also fills the text background, which keeps
        // the labels readable over the bars.
        XSetBackground(display, gc, graphic_colors[1].pixel);
        XSetForeground(display, gc, graphic_colors[6].pixel);
        if (font_id_anno) XSetFont(display, gc, font_id_anno->fid);
        for (const ScaleLabel &l : labels)
            XDrawImageString(display, pixmap, gc, 5, l.y, l.text.c_str(), int(l.text.size()));
    }
    return pixmap;
}

// Gives code outside this file access to the widgets without exposing the record. All members are
// null if there is no form, so callers must test them.
StretchWidgets stretch_widgets() {
    StretchWidgets w{};
    HDF_set_stretchContextRec *ctx = context();
    if (!ctx) return w;
    w.shell = XtParent(ctx->UxHDF_set_stretch);
    w.apply = ctx->UxpushButton9;
    w.close = ctx->UxpushButton10;
    w.low = ctx->Uxtext5;
    w.high = ctx->Uxtext3;
    w.mask_list = ctx->UxscrolledText2;
    w.mask_window = ctx->UxscrolledWindow3;
    w.min_label = ctx->Uxlabel26;
    w.max_label = ctx->Uxlabel27;
    w.area_label = ctx->Uxlabel60;
    w.reset_mask = ctx->UxpushButton8;
    w.drawing = ctx->UxdrawingArea4;
    w.mouse_cutoff = ctx->UxpushButton26;
    w.select_area = ctx->UxpushButton23;
    return w;
}

}  // namespace gryvane
