// Contrast-stretch dialog of the MODIS image window: the form HDF_set_stretch_MODIS over
// the one-plane window's cut-offs and the histogram HISTOM, and its area selection on the
// reprojected view.
#include "imageview/hooks.h"
#include "imageview/imageview.h"
#include "imageview/stretch_logic.h"
#include "imageview/typed_buffers.h"

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "app/numeric.h"
#include "hdf/hdf.h"
#include "hdf/slice_read.h"
#include "proj/proj.h"

#include <hdf/mfhdf.h>
#include <Xm/BulletinB.h>
#include <Xm/DrawingA.h>
#include <Xm/Xm.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "imageview/modis_window_records.h"

namespace {

// Sets the display cut-offs of the one-plane MODIS window from typed values or a line drawn on the
// histogram, and computes that histogram for a chosen part of the image. The cut-offs live in
// WINDOWKEEPTRACK and the histogram in HISTOM, and Draw_mmzM copies both into the form. The image
// itself is reached through IMAGEVIEW_HOOKS: Apply has it rebuilt, and the area selection uses the
// hooks to turn screen corners into data rows and columns. Those rows are then read again from the
// HDF file, so an area selection needs the file to open.
struct HDF_set_stretch_MODISContextRec {
    Widget UxHDF_set_stretch_MODIS;
    Widget UxpushButton11;
    Widget UxpushButton34;
    Widget UxbulletinBoard21;
    Widget Uxtext40;
    Widget Uxlabel83;
    Widget Uxtext41;
    Widget Uxlabel84;
    Widget Uxlabel85;
    Widget Uxlabel86;
    Widget Uxlabel87;
    Widget UxdrawingArea8;
    Widget UxpushButton37;
    Widget UxpushButton38;
    Widget Uxlabel90;
};
// Set only while the form is being built and null again when the creator returns; use context()
// everywhere else.
HDF_set_stretch_MODISContextRec *UxHDF_set_stretch_MODISContext = nullptr;

HDF_set_stretch_MODISContextRec *context() {
    return gryvane::form_record<HDF_set_stretch_MODISContextRec, &UxHDF_set_stretch_MODISContext>(
        SLOT_MODIS_STRETCH);
}

const gryvane::ContextBinder on(
    gryvane::context_slot<HDF_set_stretch_MODISContextRec, &UxHDF_set_stretch_MODISContext>());

bool dialog_shown() { return Drawing_window[SLOT_MODIS_STRETCH].shown != 0; }

// With XmNrecomputeSize off a label keeps its given size when its text changes, so a long area
// text or a line of blanks does not resize it.
Widget label(const char *name, Widget parent, const char *text, int x, int y, int w, int h) {
    return gryvane::create_label(name, parent, x, y, w, h, text,
                                 {{XmNalignment, XmALIGNMENT_BEGINNING}, {XmNrecomputeSize, False}});
}

Widget button(const char *name, Widget parent, const char *text, int x, int y, int w, int h) {
    return gryvane::create_push_button(name, parent, x, y, w, h, text);
}

void set_cutoff_fields(HDF_set_stretch_MODISContextRec *ctx, const char *low, const char *high) {
    gryvane::set_text_of(ctx->Uxtext40, low);
    gryvane::set_text_of(ctx->Uxtext41, high);
}

}  // namespace

// Builds the form with placeholder texts, which Draw_mmzM replaces. Returns null without a
// top-level widget, so code that follows show_slot has to check slot.created or context().
Widget create_HDF_set_stretch_MODIS() {
    using namespace gryvane;
    if (!UxTopLevel) return nullptr;  // no toolkit: no window
    auto *ctx = new_context_record<HDF_set_stretch_MODISContextRec>();
    UxHDF_set_stretch_MODISContext = ctx;
    Widget top = create_form_top("HDF_set_stretch_MODIS", xmBulletinBoardWidgetClass, 420, 200,
                                 566, 362, (XtPointer)ctx);
    XtVaSetValues(top, XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
    ctx->UxHDF_set_stretch_MODIS = top;
    ctx->UxpushButton11 = button("pushButton11", top, "Apply", 8, 326, 134, 30);
    ctx->UxpushButton34 = button("pushButton34", top, "Close", 149, 326, 134, 30);
    ctx->UxbulletinBoard21 =
        create_bulletin_board("bulletinBoard21", top, 8, 80, 275, 80,
                              {{XmNshadowThickness, 1}, {XmNshadowType, XmSHADOW_ETCHED_IN}});
    ctx->Uxtext40 = create_text_field("text40", ctx->UxbulletinBoard21, 124, 4, 140, 32);
    ctx->Uxlabel83 = label("label83", ctx->UxbulletinBoard21, "Low cut-off", 6, 6, 110, 28);
    ctx->Uxtext41 = create_text_field("text41", ctx->UxbulletinBoard21, 124, 42, 140, 32);
    ctx->Uxlabel84 = label("label84", ctx->UxbulletinBoard21, "High cut-off", 6, 44, 110, 28);
    ctx->Uxlabel85 = label("label85", top, "Mask values", 8, 164, 275, 20);
    ctx->Uxlabel86 = label("label86", top, "Minumun data value.......", 8, 6, 275, 22);
    ctx->Uxlabel87 = label("label87", top, "Maximum data value.........", 8, 30, 275, 22);
    ctx->UxdrawingArea8 = create_drawing_area("drawingArea8", top, 289, 6, 274, 258,
                                              {{XmNmarginWidth, 0}, {XmNmarginHeight, 0}});
    ctx->UxpushButton37 = button("pushButton37", top, "Mouse cut-off selection", 289, 268, 274, 28);
    ctx->UxpushButton38 = button("pushButton38", top, "Select image area", 289, 300, 274, 28);
    ctx->Uxlabel90 = label("label90", top, "Minumun data value.......", 8, 54, 275, 22);
    // Every child gets the record before the callbacks are attached below. A new widget has to be
    // added to this list too.
    for (Widget w : {ctx->UxpushButton11, ctx->UxpushButton34, ctx->UxbulletinBoard21,
                     ctx->Uxtext40, ctx->Uxlabel83, ctx->Uxtext41, ctx->Uxlabel84, ctx->Uxlabel85,
                     ctx->Uxlabel86, ctx->Uxlabel87, ctx->UxdrawingArea8, ctx->UxpushButton37,
                     ctx->UxpushButton38, ctx->Uxlabel90})
        UxPutContext(w, (XtPointer)ctx);
    on.destroy(top, ctx, act(HDF_destroysetstretchM));
    on.activate(ctx->UxpushButton11, act(HDF_apply_stretchM));
    on.activate(ctx->UxpushButton34, act(HDF_stretchexitM));
    on.expose(ctx->UxdrawingArea8, act(stretch_histo_exposeM));
    on.activate(ctx->UxpushButton37, act(HDF_histo_stretchM));
    on.activate(ctx->UxpushButton38, act(HDF_histo_stretchareaM));
    UxHDF_set_stretch_MODISContext = nullptr;
    return top;
}

// Returns 1 and the size of the drawing area if the dialog is on screen. On 0 neither output is
// written, so the caller must not read them.
int modis_stretch_dialog_shown(int *drawing_width, int *drawing_height) {
    if (!dialog_shown()) return 0;
    HDF_set_stretch_MODISContextRec *ctx = context();
    if (!ctx) return 0;
    // XtVaGetValues stores a Dimension, which is narrower than int, so the sizes go through locals
    // and not straight into the caller's integers.
    Dimension w = 0, h = 0;
    XtVaGetValues(ctx->UxdrawingArea8, XmNwidth, &w, XmNheight, &h, nullptr);
    *drawing_width = w;
    *drawing_height = h;
    return 1;
}

// Opens or refreshes the dialog, but only while MAINWINDOWTYPE is 1. Colormap and placement are
// done once, when the form is new.
void Set_mmzM() {
    if (MAINWINDOWTYPE != 1) return;
    WindowSlot &slot = Drawing_window[SLOT_MODIS_STRETCH];
    // Must be read before show_slot, which can create the form.
    const bool first = !slot.created;
    gryvane::show_slot(SLOT_MODIS_STRETCH, create_HDF_set_stretch_MODIS);
    if (first && slot.created)
        if (HDF_set_stretch_MODISContextRec *ctx = context()) {
            setwindowcolormap(0, ctx->UxHDF_set_stretch_MODIS, ctx->UxdrawingArea8);
            // Beside the MODIS window it stretches, not over it.
            const WindowSlot &image = Drawing_window[SLOT_MODIS];
            if (image.shown) gryvane::place_beside(ctx->UxHDF_set_stretch_MODIS, image.widget);
        }
    Draw_mmzM();
}

// Refills the form from HISTOM and WINDOWKEEPTRACK, discarding typed text that was not applied.
void Draw_mmzM() {
    if (!dialog_shown()) return;
    HDF_set_stretch_MODISContextRec *ctx = context();
    if (!ctx) return;
    hdf_setlabel(ctx->Uxlabel86, gryvane::modis_stretch_value_text(HISTOM.min).c_str());
    hdf_setlabel(ctx->Uxlabel87, gryvane::modis_stretch_value_text(HISTOM.max).c_str());
    const WindowRangeTrack &cut = WINDOWKEEPTRACK;
    // Equal cut-offs count as none set: 0 and 0 leave both fields blank, while 0.1 and 0.4 are
    // written out.
    if (cut.display_low == cut.display_high)
        set_cutoff_fields(ctx, "", "");
    else
        set_cutoff_fields(ctx, gryvane::modis_stretch_value_text(cut.display_low).c_str(),
                          gryvane::modis_stretch_value_text(cut.display_high).c_str());
    // Blanks the area text, so the description of an earlier box does not outlive a refresh.
    // HDF_histo_stretchareaM writes it again after each new selection.
    hdf_setlabel(ctx->Uxlabel90, std::string(50, ' ').c_str());
    Draw_stretch_histoM();
}

// Rebuilds the pixmap from the bins in HISTOM. Without bins it returns before the old pixmap is
// freed, so that one can still be repainted.
void Draw_stretch_histoM() {
    if (!dialog_shown() || !HISTOM.bins) return;
    HDF_set_stretch_MODISContextRec *ctx = context();
    if (!ctx || !display || !XtWindow(ctx->UxdrawingArea8)) return;
    Dimension w = 0, h = 0;
    XtVaGetValues(ctx->UxdrawingArea8, XmNwidth, &w, XmNheight, &h, nullptr);
    if (HISTOM.pixmap) XFreePixmap(display, HISTOM.pixmap);
    // Reset before the picture is computed: if that comes back empty, the expose handler finds 0
    // and not a freed pixmap.
    HISTOM.pixmap = 0;
    float low = 0, high = 0;
    std::vector<uint16_t> picture = gryvane::modis_stretch_histogram_picture(w, h, &low, &high);
    if (picture.empty()) return;
    HISTOM.pixmap = gryvane::histogram_pixmap(
        ctx->UxdrawingArea8, picture, w, h,
        low != high ? gryvane::modis_stretch_scale_labels(low, high, h)
                    : std::vector<gryvane::ScaleLabel>());
    stretch_histo_exposeM();
}

void stretch_histo_exposeM() {
    HDF_set_stretch_MODISContextRec *ctx = context();
    if (!ctx || !display || !HISTOM.pixmap || !XtWindow(ctx->UxdrawingArea8) || !SCREEN_DEF.gc)
        return;
    XCopyArea(display, HISTOM.pixmap, XtWindow(ctx->UxdrawingArea8), SCREEN_DEF.gc, 0, 0,
              unsigned(HISTOM.width), unsigned(HISTOM.height), 0, 0);
    XFlush(display);
}

// The hooks frame the change: drop_full_image runs while the old cut-offs still hold,
// rebuild_one_plane_image once the new ones are stored. Swapping the last two steps would rebuild
// the image with the old values.
void HDF_apply_stretchM() {
    HDF_set_stretch_MODISContextRec *ctx = context();
    if (!ctx) return;
    gryvane::call_hook(gryvane::IMAGEVIEW_HOOKS.drop_full_image);
    gryvane::modis_stretch_apply_values(gryvane::text_of(ctx->Uxtext40).c_str(),
                                        gryvane::text_of(ctx->Uxtext41).c_str());
    gryvane::call_hook(gryvane::IMAGEVIEW_HOOKS.rebuild_one_plane_image, 1);
    Draw_stretch_histoM();
}

// Tests for a created form first, so it can also be called when the dialog was never opened.
void HDF_stretchexitM() {
    if (Drawing_window[SLOT_MODIS_STRETCH].created) gryvane::close_slot(SLOT_MODIS_STRETCH);
}

void HDF_destroysetstretchM() { gryvane::forget_slot(SLOT_MODIS_STRETCH); }

void HDF_histo_stretchM() {
    HDF_set_stretch_MODISContextRec *ctx = context();
    if (!ctx) return;
    int x0 = 0, y0 = -1, x1 = 0, y1 = -1;
    // Both rows start at -1, so a cancelled or incomplete line returns here and leaves the
    // cut-offs alone.
    if (!ze_get_line_dir(ctx->UxdrawingArea8, &x0, &y0, &x1, &y1) || y0 < 0 || y1 < 0) return;
    gryvane::modis_stretch_mouse_cutoffs(y0, y1);
    char low[64], high[64];
    // The fields are filled from WINDOWKEEPTRACK after modis_stretch_mouse_cutoffs has run, and
    // show calibrated values, while the stored ones stay uncalibrated.
    std::snprintf(low, sizeof low, "%g", apply_calibration2(WINDOWKEEPTRACK.display_low));
    std::snprintf(high, sizeof high, "%g", apply_calibration2(WINDOWKEEPTRACK.display_high));
    set_cutoff_fields(ctx, low, high);
}

namespace gryvane {

// Describes a screen box as text and, if the data can be read, recomputes HISTOM for it and
// redraws the histogram. The corners go from screen to map position, then to source pixel, then to
// rows and columns of the data set. The text is returned even if the file does not open.
std::string modis_stretch_area(int x0, int y0, int x1, int y1) {
    // init_projection is run on the shared paramsTO for the conversions below, so a copy is kept
    // and put back after the switch. Any new return in between would have to restore it as well.
    ProjectionParams saved = paramsTO;
    if (paramsTO.code != paramsTOBE.code) init_projection(paramsTO);
    int code = paramsTO.code;
    // Only the local code changes: an unprojected view takes the branch that yields rows and
    // columns directly and skips the way through latitude and longitude.
    if (call_hook(IMAGEVIEW_HOOKS.unprojected_view)) code = 30;
    double latLow = 0, latHigh = 0, lonLeft = 0, lonRight = 0;
    int row0 = 0, row1 = 0, col0 = 0, col1 = 0;
    switch (code) {
    case 28:
        call_hook(IMAGEVIEW_HOOKS.screen_to_lonlat, x0, y0, &lonLeft, &latHigh);
        call_hook(IMAGEVIEW_HOOKS.screen_to_lonlat, x1, y1, &lonRight, &latLow);
        break;
    case 30:
        call_hook(IMAGEVIEW_HOOKS.screen_to_source_pixel, x0, y0, &col0, &row0);
        call_hook(IMAGEVIEW_HOOKS.screen_to_source_pixel, x1, y1, &col1, &row1);
        break;
    case 27:
        call_hook(IMAGEVIEW_HOOKS.screen_to_grid_cell, x0, y0, &lonLeft, &latHigh);
        call_hook(IMAGEVIEW_HOOKS.screen_to_grid_cell, x1, y1, &lonRight, &latLow);
        break;
    default:
        call_hook(IMAGEVIEW_HOOKS.screen_to_lonlat_box, x0, y0, x1, y1, &lonLeft, &latLow,
                  &lonRight, &latHigh);
        break;
    }
    paramsTO = saved;
    if (code != 30) {
        call_hook(IMAGEVIEW_HOOKS.source_pixel_of, latLow, lonLeft, &row0, &col0);
        call_hook(IMAGEVIEW_HOOKS.source_pixel_of, latHigh, lonRight, &row1, &col1);
    }
    // The first row comes from the low latitude, which often lies further down the image. If
    // latLow falls on row 400 and latHigh on row 100, the swap gives 100 to 400; the latitudes for
    // the text are untouched.
    if (row0 > row1) std::swap(row0, row1);
    if (col0 > col1) std::swap(col0, col1);

    const int e = HDFFILE.current;
    // The range test comes first, so that an index such as -1 for no selection never reaches
    // kind[e].
    const bool sds = e >= 0 && e < CONTENT_SLOTS && HDFFILE.kind[e] == KIND_SDS;
    row0 = std::max(row0, 0);
    col0 = std::max(col0, 0);
    const int32_t sd = SDSTART(HDFFileName, DFACC_READ);
    if (sd != -1) {
        int32_t gridW = 0, gridH = 0, dataW = 0, dataH = 0;
        double px = 0, py = 0;
        call_hook(IMAGEVIEW_HOOKS.one_km_geometry, &gridW, &gridH, &px, &py);
        if (sds) get_sdsslicesizebyindex(HDFFileName, e, sd, HDFFILE.index[e], &dataW, &dataH);
        auto scaled = [](int v, double factor) { return float_to_int<int>(v * factor + 0.5); };
        // Converts from the grid reported by one_km_geometry to the size of the data set; the test
        // avoids a division by zero. With 1000 grid rows and 2000 data rows the factor is 2, and
        // row 150 gives 300.5 before the conversion to int, the 0.5 being there for rounding.
        if (gridH > 0 && gridW > 0) {
            const double fy = double(dataH) / gridH, fx = double(dataW) / gridW;
            row0 = scaled(row0, fy), row1 = scaled(row1, fy);
            col0 = scaled(col0, fx), col1 = scaled(col1, fx);
        }
    }
    char text[128];
    // Rows and columns are printed after the scaling, so they normally refer to the data set and
    // not to the screen.
    if (code == 30)
        std::snprintf(text, sizeof text, "(line: %2d to %2d Column: %2d to %2d)", row0, row1, col0,
                      col1);
    else
        std::snprintf(text, sizeof text, "lat:(%.2f,%.2f) lon:(%.2f,%.2f)", latLow, latHigh,
                      lonLeft, lonRight);
    if (sd == -1) return text;
    int32_t index[6];
    if (sds && call_hook(IMAGEVIEW_HOOKS.slice_index, index)) {
        int32_t w = 0, h = 0, type = 0, size = 0;
        void *data = nullptr;
        // Reads just rows row0 to row1 but gives back a buffer that this function must free. Since
        // the rows are already cut, compute_HISTOM gets 0 to h for them, while col0 and col1 still
        // select the columns.
        const int ok = get_sdsslicebynofromto(sd, HDFFILE.index[e], index, &w, &h, &type, &size,
                                              &data, row0, row1);
        SDEND(sd);
        if (ok && data && w > 0 && h > 0) {
            compute_HISTOM(data, w, h, type, 0, h, col0, col1);
            std::free(data);
            Draw_stretch_histoM();
        } else {
            std::free(data);
        }
    } else {
        SDEND(sd);
    }
    return text;
}

}  // namespace gryvane

// Asks for a box on the MODIS view until one is large enough, then shows its histogram and its
// position. Cancelling the box leaves HISTOM and the label as they are.
void HDF_histo_stretchareaM() {
    WindowSlot &modis = Drawing_window[SLOT_MODIS];
    if (!gryvane::call_hook(gryvane::IMAGEVIEW_HOOKS.modis_view_shown) || !modis.created) return;
    // Without this test the loop below could end only by cancelling: in a view 2 pixels wide no
    // clamped box reaches a width of 3.
    if (BIGPREV.width < 3 || BIGPREV.height < 3) return;  // no box of 3 x 3 fits
    if (modis.widget && XtWindow(modis.widget))
        XRaiseWindow(display, XtWindow(XtIsShell(modis.widget) ? modis.widget : XtParent(modis.widget)));
    Widget drawing = gryvane::call_hook(gryvane::IMAGEVIEW_HOOKS.modis_form_widget, "drawingArea6");
    if (!drawing) return;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    do {
        if (!ze_get_box_dir(drawing, &x0, &y0, &x1, &y1)) return;
        // Clamped before the size test, since a box partly outside the view may shrink. Columns 10
        // to 12 differ by 2 and the user is asked again; 10 to 13 pass.
        gryvane::modis_stretch_clamp_box(&x0, &y0, &x1, &y1, BIGPREV.width, BIGPREV.height);
    } while (x1 - x0 < 3 || y1 - y0 < 3);
    const std::string text = gryvane::modis_stretch_area(x0, y0, x1, y1);
    // The record is looked up only now because this function does not need the dialog before;
    // without a form just the label is skipped.
    if (HDF_set_stretch_MODISContextRec *ctx = context())
        if (!text.empty()) hdf_setlabel(ctx->Uxlabel90, text.c_str());
}
