// Operations of the colour-scale legend dialog on record 0 and its preview on the MODIS
// window.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "app/numeric.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "overlay/hooks.h"
#include "overlay/legend.h"
#include "overlay/legend_form.h"
#include "plot/plot.h"
#include "imageview/modis_window_records.h"

using gryvane::call_hook;
using gryvane::OVERLAY_HOOKS;

const int COLOR_MENU48_CODES[14] = {2, 6, 4, 1, 0, 3, 8, 9, 10, 11, 12, 13, 14, 15};

namespace {

// Borrowed pointer, null while no dialog is bound; this file does not delete it. The operations
// test it before use, as some also run without the dialog.
LegendDialogView *dialogView = nullptr;

constexpr size_t kListMax = 8191;

std::string float_text(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", double(v));
    return buf;
}

// Equal sides, such as both zero, count as "no box chosen yet".
bool placed(const ColorScaleLegend &r) { return r.width != r.height; }

bool has_label_arrays(const ColorScaleLegend &r) {
    return !r.label_texts.empty() && !r.label_levels.empty() && !r.label_values.empty();
}

bool dialog_shown() { return Drawing_window[SLOT_COLORSCALE].shown != 0; }

// Steps shared by "Create scale" and "Apply change": a selected data set and the MODIS
// window on one plane.
bool prepare_modis_plane() {
    if (HDFFILE.current < 0) {
        hdf_message("Select a SDS  first!!");
        return false;
    }
    // The window is also created again when it is visible but MAINWINDOWTYPE is not 1. The result
    // is not checked here, so callers still test the widget or the window size.
    if (!Drawing_window[SLOT_MODIS].shown || MAINWINDOWTYPE != 1) HDF_MODIS_oneplane_createCom();
    return true;
}

}  // namespace

namespace gryvane {
LegendDialogView *legend_dialog_view() { return dialogView; }
void set_legend_dialog_view(LegendDialogView *view) { dialogView = view; }
}  // namespace gryvane

// Does nothing while the dialog is hidden, so a record keeps its earlier options. Unusable input
// is replaced by a default, and the values really used are written back to the fields.
void get_color_scale_options(int k) {
    if (k < 0 || k >= COLORSCALE_COUNT || !dialog_shown() || !dialogView) return;
    ColorScaleLegend &r = COLORSCALE[k];
    r.text_color = 0;
    r.text_background = 1;
    r.labels_up_left = dialogView->toggle_state(LegendToggle::UpLeft) ? 1 : 0;
    r.no_ticks = dialogView->toggle_state(LegendToggle::NoTicks) ? 1 : 0;
    float size = -1;
    const std::string sizeText = dialogView->field_text(LegendField::SizeFactor);
    // "1.5x" is read as 1.5, while "abc", a negative number or an infinity gives 1. A size of 0 is
    // accepted, and point_size() raises it to its minimum.
    if (std::sscanf(sizeText.c_str(), "%f", &size) != 1 || !(size >= 0) || !std::isfinite(size))
        size = 1.0f;
    r.size_factor = size;
    char word[64] = "";
    const std::string formatText = dialogView->field_text(LegendField::LabelFormat);
    // The width 63 leaves room for the terminator in word. Text after the first blank is ignored.
    if (std::sscanf(formatText.c_str(), "%63s", word) != 1 || !Format_valid(word))
        r.label_format = "%.2f";
    else
        r.label_format = word;
    dialogView->set_field_text(LegendField::SizeFactor, float_text(r.size_factor));
    dialogView->set_field_text(LegendField::LabelFormat, r.label_format);
}

void draw_labels_panel() {
    if (!dialogView) return;
    ColorScaleLegend &r = COLORSCALE[0];
    dialogView->set_field_text(LegendField::SizeFactor, float_text(r.size_factor));
    dialogView->set_field_text(LegendField::LabelFormat, r.label_format);
    // Must come before the parser, which writes up to COLORSCALE_LABELS entries straight into
    // these arrays.
    gryvane::legend::create_label_arrays(r);
    std::string list = dialogView->field_text(LegendField::LabelList);
    if (list.size() > kListMax) list.resize(kListMax);
    // A text shorter than 10 characters counts as no list, and the labels are computed afresh.
    // Plot_acomputelabellist() relies on this by emptying the field.
    if (list.size() >= 10) {
        anal_label_list_values(list, r.label_levels.data(), r.label_values.data(), r.label_texts,
                               r.level_tokens, &r.label_count, COLORSCALE_LABELS);
        r.level_min = 0;
        r.level_max = 255;
    } else {
        r.label_count = 0;
        fill_scale_labels(0);
    }
    if (!Format_valid(r.label_format.c_str())) r.label_format = "%.2f";
    // Writes the list back in normal form, so the field shows what was understood and not what was
    // typed.
    dialogView->set_field_text(LegendField::LabelList, gryvane::legend::label_list_text(r));
    dialogView->set_toggle(LegendToggle::UpLeft, r.labels_up_left != 0);
    dialogView->set_toggle(LegendToggle::NoTicks, r.no_ticks != 0);
}

namespace gryvane::legend {

// Follows the geometry of legend_box() and draw_line_scale(), but at the window's size and without
// drawing. Changes to box, tick length or tick place must be made in both, or preview and image
// will differ.
Preview color_box_preview(int windowWidth, int windowHeight) {
    Preview p;
    const ColorScaleLegend &r = COLORSCALE[0];
    if (!r.on) return p;
    int x, y, w, h;
    if (r.width < 1) {
        x = float_to_int<int>(as_float(r.x * float(windowWidth)));
        y = float_to_int<int>(as_float(r.y * float(windowHeight)));
        w = float_to_int<int>(as_float(r.width * float(windowWidth)));
        h = float_to_int<int>(as_float(r.height * float(windowHeight)));
    } else {
        x = float_to_int<int>(r.x), y = float_to_int<int>(r.y);
        w = float_to_int<int>(r.width), h = float_to_int<int>(r.height);
    }
    p.drawn = true;
    p.frame = {x, y, x + w, y + h};
    if (r.no_ticks || !has_label_arrays(r)) return p;
    const bool vertical = w < h;
    const int length = std::max(4, vertical ? w / 4 : h / 4);
    const int n = std::min<int>(r.label_count, int(r.label_levels.size()));
    for (int i = 0; i < n; i++) {
        const float level = float(get_value_COLORSCALE(i));
        if (!std::isfinite(level)) continue;
        const float span = r.level_max - r.level_min;
        if (vertical) {
            const float at = float(y) + (r.level_max - level) / (span / float(h)) + 1;
            // Equal level limits make the span 0 and the place infinite or NaN; such a tick is
            // left out before the conversion to int.
            if (!std::isfinite(at)) continue;
            const int row = float_to_int<int>(at);
            if (r.labels_up_left)
                p.ticks.push_back({x, row, x + length, row});
            else
                p.ticks.push_back({x + w, row, x + w - length, row});
        } else {
            const float at = float(x) + (level - r.level_min) / (span / float(w)) + 1;
            if (!std::isfinite(at)) continue;
            const int column = float_to_int<int>(at);
            if (r.labels_up_left)
                p.ticks.push_back({column, y, column, y + length});
            else
                p.ticks.push_back({column, y + h, column, y + h - length});
        }
    }
    return p;
}

}  // namespace gryvane::legend

// Draws over what the window already shows and erases nothing, so a moved box needs a full redraw
// to remove the old one.
void draw_color_box() {
    if (!display || !BIGPREV.window) return;
    const auto p = gryvane::legend::color_box_preview(BIGPREV.width, BIGPREV.height);
    if (!p.drawn) return;
    const Window window = BIGPREV.window;
    const int color = COLORSCALE[0].tick_color;
    ze_draw_box_dir(window, p.frame.x1, p.frame.y1, p.frame.x2, p.frame.y2, color, 2);
    for (const auto &t : p.ticks) ze_draw_line_dir(window, t.x1, t.y1, t.x2, t.y2, color, 2);
}

void Plot_applycollab() {
    if (!prepare_modis_plane()) return;
    const Widget modis = Drawing_window[SLOT_MODIS].widget;
    if (modis) {
        UxPopdownInterface(modis);
        UxPopupInterface(modis, XtGrabNone);
    }
    if (!dialogView) return;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!dialogView->select_box(&x1, &y1, &x2, &y2)) {
        // The pointer grab can be refused, so one more try follows after a second, during which
        // the program is blocked.
        sleep(1);
        // A second refusal leaves the legend as it was.
        if (!dialogView->select_box(&x1, &y1, &x2, &y2)) return;
    }
    // Without a window size the fractions below would divide by zero.
    if (BIGPREV.width == 0 || BIGPREV.height == 0) return;
    ColorScaleLegend &r = COLORSCALE[0];
    const float w = BIGPREV.width, h = BIGPREV.height;
    // Kept as fractions so that the legend scales with the exported image: a drag from 80 to 240
    // on an 800-pixel window gives x = 0.1 and width = 0.2.
    r.x = float(x1) / w;
    r.y = float(y1) / h;
    r.width = float(x2 - x1) / w;
    r.height = float(y2 - y1) / h;
    // Must be set before draw_color_box(), whose preview is empty for a legend that is off.
    r.on = 1;
    get_color_scale_options(0);
    draw_labels_panel();
    draw_color_box();
}

void Plot_applycollabrep() {
    if (!prepare_modis_plane()) return;
    // Without a placed box the user is asked to drag one first. The steps below run even if that
    // is refused.
    if (!COLORSCALE[0].on || !placed(COLORSCALE[0])) Plot_applycollab();
    get_color_scale_options(0);
    draw_labels_panel();
    call_hook(OVERLAY_HOOKS.expose_modis_window);
}

void Plot_acomputelabellist() {
    ColorScaleLegend &r = COLORSCALE[0];
    gryvane::legend::create_label_arrays(r);
    // The old list must be cleared first, or draw_labels_panel() would parse it again and undo the
    // new labels.
    if (dialogView) dialogView->set_field_text(LegendField::LabelList, "");
    r.label_count = 0;
    fill_scale_labels(0);
    draw_labels_panel();
}

void Plot_colorcontourlab(int code) {
    COLORSCALE[0].tick_color = code;
    draw_color_box();
}

void Plot_quitcollab() {
    if (dialog_shown()) gryvane::close_slot(SLOT_COLORSCALE);
}

void Plot_compcollabdestroy() { gryvane::forget_slot(SLOT_COLORSCALE); }

// Turns a colour code into its menu position: code 4 is entry 2. An unknown code leaves the menu
// as it is.
void Set_colorflagmenu48(int code) {
    if (!dialogView) return;
    for (int i = 0; i < 14; i++)
        if (COLOR_MENU48_CODES[i] == code) {
            dialogView->set_color_entry(i);
            return;
        }
}

void HDF_addcolorscale(int set) {
    ColorScaleLegend &r = COLORSCALE[0];
    if (!set) {
        Plot_quitcollab();
        // Box and labels are kept, so switching the legend on again brings back the same one.
        r.on = 0;
        return;
    }
    // The dialog is shown first because the menu and panel updates below need its view.
    gryvane::show_slot(SLOT_COLORSCALE, create_HDF_color_scale_label,
                       HDF_color_scale_label_first_shown);
    Set_colorflagmenu48(r.tick_color);
    // A legend without a chosen box is not switched on here; Plot_applycollab() does that once a
    // box is dragged.
    if (has_label_arrays(r) && placed(r)) {
        r.on = 1;
        draw_labels_panel();
    }
}
