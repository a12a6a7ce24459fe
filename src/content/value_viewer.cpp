// Value viewer of the selected data set: opening on a slice, page drawing, base, scroll
// bars, search, closing, and the selection of a block shown in the magnifier.
#include "content/value_viewer.h"
#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "content/content.h"
#include "content/content_form.h"
#include "content/content_motif.h"
#include "hdf/hdf.h"
#include "hdf/number_types.h"
#include "imageview/conversion.h"
#include "imageview/imageview.h"
#include "imageview/inspect_tools.h"

#include <Xm/ScrollBar.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "app/airs_records.h"

SelectionMarker HIREC = {0, 0, 0, 0, 0, nullptr};

namespace {

gryvane::PixelBox g_last_selection = {0, 0, 0, 0};

bool shown() { return Drawing_window[SLOT_VALUES].shown && show_values_record(); }

Widget W(int entry) {
    HDF_show_valuesContextRec *rec = show_values_record();
    return rec ? rec->entry[entry] : nullptr;
}

double calibrated_value(int32_t row, int32_t column, double value) {
    return apply_calibration_simple(PlaneNB(row, column), value);
}

void free_page_text() {
    std::free(slider.page_text);
    slider.page_text = nullptr;
}

// Value, maximum and slider size of a scroll bar, kept within what the widget accepts;
// the page state keeps its own values.
void set_scroll_bar(Widget bar, int32_t value, int32_t maximum, int32_t size) {
    if (!bar) return;
    const int max = std::max(1, maximum);
    const int slider_size = std::max(1, std::min(size, max));
    const int v = std::max(0, std::min(value, max - slider_size));
    XtVaSetValues(bar, XmNminimum, 0, XmNmaximum, max, XmNsliderSize, slider_size, XmNvalue, v,
                  nullptr);
}

void set_scroll_value(Widget bar, int32_t value) {
    if (!bar) return;
    int max = 1, size = 1;
    XtVaGetValues(bar, XmNmaximum, &max, XmNsliderSize, &size, nullptr);
    XtVaSetValues(bar, XmNvalue, std::max(0, std::min(value, max - size)), nullptr);
}

int scroll_value(Widget bar) {
    int v = 0;
    if (bar) XtVaGetValues(bar, XmNvalue, &v, nullptr);
    return v;
}

void set_search_label(const char *text) {
    if (Widget w = W(SV_label141)) hdf_setlabel(w, text);
}

// The page text into the text area, the scroll bars onto the origin.
void show_page() {
    const size_t size = size_t(std::max(0, slider.page_width)) *
                        (size_t(std::max(0, slider.page_height)) * 64 + 192);
    gryvane::write_value_page(slider, IMAGE, BINARY,
                              DO_CALIBRATION() ? calibrated_value : nullptr, slider.page_text,
                              std::max<size_t>(size, 1));
    if (Widget text = W(SV_scrolledText15)) XmTextSetString(text, slider.page_text);
    set_scroll_value(W(SV_scrollBar1), slider.first_column);
    set_scroll_value(W(SV_scrollBar2), slider.first_row);
}

void first_show(Widget) {
    if (Widget text = W(SV_scrolledText15))
        XtVaSetValues(text, XmNeditable, False, XmNeditMode, XmMULTI_LINE_EDIT, XmNwordWrap,
                      True, XmNscrollVertical, True, XmNscrollHorizontal, True,
                      XmNautoShowCursorPosition, True, nullptr);
    set_menu2(BINARY);
    set_search_label("                     ");
}

}  // namespace

void HDF_readfileselectvalues() {
    if (HDFFILE.current < 0 || runlecture) return;
    if (AIRS.is_airs && AIRS.cube_kind == 1) {
        if (!get_sizeeditors()) {
            refresh_sizeeditors();
            return;
        }
        if (INDEX.dimIndex[2] < 0) {
            hdf_message("Not allowed on all layers! (Select a layer)");
            return;
        }
    }
    runlecture = 1;
    LASTACTION = 0;
    gryvane::show_slot(SLOT_VALUES, create_HDF_show_values, first_show);
    if (!get_sizeeditors()) {
        refresh_sizeeditors();
        runlecture = 0;
        return;
    }
    gryvane::FileContentView *view = gryvane::content_view();
    set_up_IMAGE_TITLE(HDFFILE.current);
    refresh_sizeeditors();
    if (view) view->set_red(FC_pushButton1, 4, true);
    init_CONVERT();
    if (!HDFgetimage(HDFFileName, HDFFILE.current)) {
        if (view) view->set_red(FC_pushButton1, 4, false);
        runlecture = 0;
        return;
    }
    if (view) view->set_red(FC_pushButton1, 4, false);
    IMAGE.displayWidth = 0;
    clear_zoom(0);
    HDFFILE.lastShown = HDFFILE.current;
    HDFFILE.lastShownVariant = HDFFILE.viewVariant;
    if (hdf_nt::is_drawn_type(IMAGE.numberType)) {
        HDF_mask_create(IMAGE.data, IMAGE.numberType, IMAGE.width, IMAGE.height);
        if (Drawing_window[SLOT_IMAGE].shown) draw_image();
    }
    runlecture = 0;
    const long count = long(IMAGE.width) * long(IMAGE.height);
    if (IMAGE.data && count > 12 &&
        isstringascii(static_cast<const unsigned char *>(IMAGE.data), count)) {
        BINARY = 3;
        set_menu2(3);
    } else if (BINARY == 3) {
        BINARY = 0;
        set_menu2(0);
    }
    show_dump_values();
}

void show_dump_values() {
    if (!shown()) return;
    SET_titleShow();
    Dump_values_init();
    Dump_values();
}

void show_values_binary(int base) {
    BINARY = base;
    show_dump_values();
}

void SET_titleShow() {
    if (!shown() || !HDF_show_values_shell) return;
    const std::string title = std::strlen(IMAGE_TITLE) >= 2
                                  ? "HDF_show_values(" + std::string(IMAGE_TITLE) + ")"
                                  : std::string("HDF_show_values");
    XtVaSetValues(HDF_show_values_shell, XmNtitle, title.c_str(), nullptr);
}

void Dump_values_init() {
    const size_t size = gryvane::value_page_layout(slider, IMAGE.width, IMAGE.height);
    set_scroll_bar(W(SV_scrollBar1), slider.first_column, IMAGE.width, slider.page_width);
    set_scroll_bar(W(SV_scrollBar2), slider.first_row, IMAGE.height, slider.page_height);
    free_page_text();
    slider.page_text = static_cast<char *>(std::malloc(std::max<size_t>(size, 1)));
    if (!slider.page_text) hdf_message("No memory to set dump");
    else slider.page_text[0] = '\0';
}

void Dump_values() {
    if (!slider.page_text) return;
    if (slider.page_width < 2 || slider.page_height <= 1) {
        Dump_valuessimple();
        return;
    }
    show_page();
}

void Dump_valuessimple() {
    if (!slider.page_text) return;
    show_page();
}

void scrollbar1change() {
    gryvane::value_page_scroll_column(slider, scroll_value(W(SV_scrollBar1)));
    Dump_values();
}

void scrollbar2change() {
    gryvane::value_page_scroll_row(slider, scroll_value(W(SV_scrollBar2)));
    Dump_values();
}

void showsearchchange() {
    Widget field = W(SV_text65);
    std::string text = gryvane::text_of(field);
    const size_t end = text.find('\n');
    if (end == std::string::npos) return;
    text.erase(end);
    gryvane::set_text_of(field, text.c_str());
    show_values_search();
}

void show_values_search() {
    const std::string text = gryvane::text_of(W(SV_text65));
    const gryvane::SearchOutcome outcome =
        gryvane::value_page_search(slider, IMAGE, DO_CALIBRATION() != 0, text);
    if (outcome == gryvane::SearchOutcome::Skipped) return;
    if (outcome == gryvane::SearchOutcome::NotNumber) {
        hdf_message("Search value is not a number!");
        return;
    }
    char label[64];
    std::snprintf(label, sizeof label, "lin: %5d col: %5d", slider.hit_row, slider.hit_column);
    set_search_label(label);
    set_scroll_value(W(SV_scrollBar1), slider.first_column);
    set_scroll_value(W(SV_scrollBar2), slider.first_row);
    Dump_values();
}

void Zelmar_helpexit() {
    if (!Drawing_window[SLOT_VALUES].shown) return;
    gryvane::close_slot(SLOT_VALUES);
    free_page_text();
}

void Zelmar_helpdestroy() {
    gryvane::forget_slot(SLOT_VALUES);
    free_page_text();
    UxHDF_show_valuesContext = nullptr;
    HDF_show_values_shell = nullptr;
}

void ze_grab_init_cursorlocal(Window window, GC *gc) {
    if (!gc || *gc || !display || !window) return;
    XGCValues values;
    values.foreground = 255;
    values.line_width = 2;
    values.line_style = LineSolid;
    values.cap_style = CapButt;
    values.join_style = JoinMiter;
    values.function = GXxor;
    *gc = XCreateGC(display, window,
                    GCForeground | GCLineWidth | GCLineStyle | GCCapStyle | GCJoinStyle |
                        GCFunction,
                    &values);
}

void Show_valuesMotion() {
    if (INDEX.dimSize[0] <= 1 || INDEX.dimSize[1] <= 1) return;
    Widget text = W(SV_scrolledText15);
    if (!text || !slider.page_text) return;
    // A Character page carries no labels to map back.
    if (BINARY == 3 && IMAGE.numberType == hdf_nt::UINT8 && !DO_CALIBRATION()) return;
    XmTextPosition left = 0, right = 0;
    if (!XmTextGetSelectionPosition(text, &left, &right) || right <= left) return;
    char *selected = XmTextGetSelection(text);
    if (!selected) return;
    gryvane::PixelBox box{};
    const bool found = gryvane::value_page_selection(slider.page_text, selected, long(left),
                                                     long(right) - 1, IMAGE.tileWidth,
                                                     IMAGE.tileHeight, &box);
    XtFree(selected);
    if (!found) return;

    Position fx = 0, fy = 0, lx = 0, ly = 0;
    const bool marked = XtIsRealized(text) && XmTextPosToXY(text, left, &fx, &fy) &&
                        XmTextPosToXY(text, right - 1, &lx, &ly);
    if (marked) {
        HIREC.x1 = std::max(0, int(fx) - 5);
        HIREC.y1 = std::max(0, int(fy) - 10);
        HIREC.x2 = int(lx) + 5;
        HIREC.y2 = int(ly) + 5;
        HIREC.on = 1;
        ze_grab_init_cursorlocal(XtWindow(text), &HIREC.gc);
        drawmarkers(1, 1, XtWindow(text), HIREC.gc, HIREC.x1, HIREC.y1, HIREC.x2, HIREC.y2);
    }
    if (!Drawing_window[SLOT_MAGNIFIER].shown) Auto_zoom();
    g_last_selection = box;
    auto_zoom_show(box.x1, box.y1, box.x2, box.y2);
    if (marked)
        drawmarkers(1, 0, XtWindow(text), HIREC.gc, HIREC.x1, HIREC.y1, HIREC.x2, HIREC.y2);
}

gryvane::PixelBox gryvane::last_value_selection() { return g_last_selection; }
