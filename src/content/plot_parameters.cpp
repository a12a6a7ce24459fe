// Plot settings: the PLOT_PARAM record, the plot-parameter dialog's rules (curve style of
// a plot window, add mode, mask filter, log axes, label formats, histogram classes) and the
// per-user PLOT_PARAMETERS file.
#include "content/content.h"
#include "content/plot_dialogs.h"
#include "content/content_motif.h"
#include "content/hooks.h"
#include "app/app.h"
#include "app/forms.h"
#include "app/numeric.h"
#include "imageview/image_plots.h"
#include "plot/plot.h"

#include <cstdio>
#include <cstring>
#include <string>
#include "content/airs_plot_records.h"

using gryvane::CONTENT_HOOKS;

// Edits the curve style of one plot window at a time and keeps the styles on disk.
// Draw_set_plot_param picks the window in WINDOWNUM, pops the dialog up and fills it from
// CURVE_PARAM and PLOT_PARAM; the menu routines then write straight into CURVE_PARAM[WINDOWNUM].
// Label formats wait for HDF_plotparamset, which checks them, saves and redraws. Histogram classes
// take their own path through Get_freezeXstepnew, into PLOT_PARAM or, for window 4, AIRS_PLOT.
// load_plot_parameters and save_plot_parameters share one layout of three lines per window and
// must change together.
int WINDOWNUM = 1;

// Codes the menu items pass, in menu order.
const int PLOT_COLOUR_CODES[PLOT_COLOUR_ITEMS] = {-1, 0, 4, 1, 3, 16, 2, 5, 6, 7, 8, 9, 10, 11, 12};
// Codes are one above the recorded line type, and the first two are swapped: the first item passes
// 2 and records 1, the second passes 1 and records 0.
const int PLOT_LINE_CODES[PLOT_LINE_ITEMS] = {2, 1, 3, 4, 5, 6, 7, 8};
const int PLOT_MARK_CODES[PLOT_MARK_ITEMS] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

namespace {

constexpr size_t kFormatSize = sizeof(CurveParamRecord{}.xFormat);  // 63 characters and the end

// The item whose code is `code`; `fallback` when none.
int item_of(const int *codes, int count, int code, int fallback) {
    for (int i = 0; i < count; ++i)
        if (codes[i] == code) return i;
    return fallback;
}

bool window_ok(int w) { return w >= 0 && w < PLOT_WINDOWS; }

bool dialog_shown() { return Drawing_window[SLOT_PLOT_SETTINGS].shown != 0; }

gryvane::DialogView *view() { return gryvane::plot_parameters_view(); }

void copy_format(char *to, const std::string &from) {
    std::snprintf(to, kFormatSize, "%s", from.c_str());
}

// A label format is kept only when it has one numeric conversion; `typed` tells whether the
// user typed it (then a refusal is shown).
void check_format(char *format, bool typed) {
    int first = 0;
    // A format for which vexa_no_blk returns 0 is emptied without a message, typed or not.
    if (!vexa_no_blk(&first, format)) {
        format[0] = 0;
        return;
    }
    if (Format_valid(format)) return;
    if (typed) {
        char message[128];
        std::snprintf(message, sizeof message, "Invalid label format: %s", format);
        hdf_message(message);
    }
    format[0] = 0;
}

// One line of a file without its newline; false at the end of the file. Long lines are
// read to their end and cut.
bool read_line(FILE *f, std::string *line) {
    line->clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        // An empty line counts as a line, which matters because an empty label format is saved as
        // one; a last line without a newline is also returned.
        if (c == '\n') return true;
        // Characters past 256 are dropped but still consumed, so the next call starts on the next
        // line.
        if (line->size() < 256) line->push_back(char(c));
    }
    return any;
}

// Reads a "%g" field into *value; false (value kept) when it holds no number.
bool read_float(int entry, float *value) {
    float v;
    if (std::sscanf(view()->text(entry).c_str(), "%g", &v) != 1) return false;
    *value = v;
    return true;
}

bool read_double(int entry, double *value) {
    double v;
    if (std::sscanf(view()->text(entry).c_str(), "%lg", &v) != 1) return false;
    *value = v;
    return true;
}

// A class size of 0 splits the range into `classes`; an empty range gives classes of 1
// from 0 to 0.
template <typename T>
void default_classes(T *size, T *low, T *high, T classes) {
    if (*size != T(0)) return;
    // A range of 0 to 4096 in 8192 classes gives a size of 0.5. A size other than 0 never gets
    // here and is kept, whatever the range.
    if (*low < *high) {
        *size = (*high - *low) / classes;
    } else {
        *size = T(1);
        *low = *high = T(0);
    }
}

}  // namespace

int plot_colour_item(int colour) {
    return PP_COLOUR_ITEMS + item_of(PLOT_COLOUR_CODES, PLOT_COLOUR_ITEMS, colour, 0);
}

int plot_line_item(int lineType) {
    // Line type 1 becomes code 2, found at index 0, so position 33; a type that no item carries
    // falls back to index 1, position 34, which stands for line type 0.
    return PP_LINE_ITEMS + item_of(PLOT_LINE_CODES, PLOT_LINE_ITEMS, lineType + 1, 1);
}

int plot_mark_item(int mark) {
    const int i = item_of(PLOT_MARK_CODES, PLOT_MARK_ITEMS, mark + 1, 0);
    // The "--Filled--" label stands between the open and the filled marks.
    return PP_MARK_ITEMS + (i < 10 ? i : i + 1);
}

std::string gryvane::plot_parameters_path() {
    char path[512];
    gryvane::settings_path("PLOT_PARAMETERS", path, sizeof path);
    return path;
}

const char *gryvane::plot_parameters_title(int kind) {
    switch (kind) {
    case 2: return "Global plot parameters (AIRS Pixel spectrum)  ";
    case 3: return "Global plot parameters (AIRS transect)        ";
    case 4: return "Global plot parameters (AIRS histogram)       ";
    case 5: return "Global plot parameters (AIRS scatter diagram)   ";
    default: return "Global plot parameters (Standard image window)";
    }
}

void load_plot_parameters() {
    FILE *f = std::fopen(gryvane::plot_parameters_path().c_str(), "r");
    if (!f) return;
    std::string line;
    for (int w = 0; w < PLOT_WINDOWS; ++w) {
        if (!read_line(f, &line)) break;
        CurveParamRecord &p = CURVE_PARAM[w];
        // Starting from the present values lets a short or damaged line change just the numbers
        // that could be read.
        int v[4] = {p.lineType, p.mark, p.colour, p.fourth};
        std::sscanf(line.c_str(), "%d%d%d%d", &v[0], &v[1], &v[2], &v[3]);
        p.lineType = v[0];
        p.mark = v[1];
        p.colour = v[2];
        p.fourth = v[3];
        const bool hasX = read_line(f, &line);
        // A file ending here still clears this window's X format before the loop stops; its Y
        // format and the later windows stay untouched.
        copy_format(p.xFormat, hasX ? line : std::string());
        check_format(p.xFormat, false);
        if (!hasX || !read_line(f, &line)) break;
        copy_format(p.yFormat, line);
        check_format(p.yFormat, false);
    }
    std::fclose(f);
}

void save_plot_parameters() {
    std::string content;
    char buffer[96];
    for (int w = 0; w < PLOT_WINDOWS; ++w) {
        const CurveParamRecord &p = CURVE_PARAM[w];
        std::snprintf(buffer, sizeof buffer, " %d %d %d %d     \n", p.lineType, p.mark, p.colour,
                      p.fourth);
        content += buffer;
        content += p.xFormat;
        content += '\n';
        content += p.yFormat;
        content += '\n';
    }
    gryvane::write_settings_file(gryvane::plot_parameters_path().c_str(), content.data(),
                                 content.size());
}

void set_color(int code) {
    // The code is stored as passed, without the shift used for line type and mark, so -1 from the
    // first item is recorded as -1.
    if (window_ok(WINDOWNUM)) CURVE_PARAM[WINDOWNUM].colour = code;
}

void Plot_typecurve(int n) {
    if (window_ok(WINDOWNUM)) CURVE_PARAM[WINDOWNUM].lineType = n - 1;
}

void Plot_symbcurve(int n) {
    if (window_ok(WINDOWNUM)) CURVE_PARAM[WINDOWNUM].mark = n - 1;
}

void SET_widcolor(int colour) { view()->set_menu_history(PP_menu5, plot_colour_item(colour)); }
void SET_widstyle(int lineType) { view()->set_menu_history(PP_menu4, plot_line_item(lineType)); }
void SET_widmark(int mark) { view()->set_menu_history(PP_menu6, plot_mark_item(mark)); }

void SET_label19(int kind) { view()->set_label(PP_label19, gryvane::plot_parameters_title(kind)); }

void SET_text7(float classSize, float minimum, float maximum) {
    // load_plot_indexes calls this too, possibly while the plot-parameter dialog is down; nothing
    // is written then.
    if (!dialog_shown()) return;
    char text[64];
    std::snprintf(text, sizeof text, "%g", double(classSize));
    view()->set_text(PP_text7, text);
    std::snprintf(text, sizeof text, "%g", double(minimum));
    view()->set_text(PP_text30, text);
    std::snprintf(text, sizeof text, "%g", double(maximum));
    view()->set_text(PP_text31, text);
}

void gryvane::load_plot_parameters_dialog(int kind) {
    DialogView *v = view();
    SET_text7(PLOT_PARAM.classSize, PLOT_PARAM.minimum, PLOT_PARAM.maximum);
    v->set_toggle(PP_toggleButton4, PLOT_PARAM.addMode != 0);
    v->set_toggle(PP_toggleButton5, PLOT_PARAM.freeze != 0);
    v->set_toggle(PP_toggleButton7, PLOT_PARAM.maskFilter != 0);
    if (window_ok(WINDOWNUM)) {
        const CurveParamRecord &p = CURVE_PARAM[WINDOWNUM];
        SET_widcolor(p.colour);
        SET_widstyle(p.lineType);
        SET_widmark(p.mark);
    }
    std::string x, y;
    // The two format fields keep their text when plot_label_formats returns false.
    if (plot_label_formats(&x, &y)) {
        v->set_text(PP_text12, x.c_str());
        v->set_text(PP_text13, y.c_str());
    }
    SET_label19(kind);
    v->set_mapped(PP_pushButton52, WINDOWNUM == 1);
}

void Draw_set_plot_param(int kind) {
    // Set before the dialog is loaded, which reads it, and even without a display. Kinds 0 and 1
    // both edit window 1; other kinds go in unchecked, which is why the style routines test
    // window_ok.
    WINDOWNUM = kind == 0 ? 1 : kind;
    if (!display) return;
    if (!gryvane::show_slot(SLOT_PLOT_SETTINGS, create_HDF_plot_parameters)) return;
    gryvane::load_plot_parameters_dialog(kind);
}

void HDF_plotcurvesettings() { Draw_set_plot_param(0); }

void HDF_plotparamexit() { gryvane::close_slot(SLOT_PLOT_SETTINGS); }

void HDF_plotparamdestroy() { gryvane::forget_slot(SLOT_PLOT_SETTINGS); }

void Draw_addmod() {
    PLOT_PARAM.addMode = view()->toggle(PP_toggleButton4) ? 1 : 0;
    Draw_Image_addmod(PLOT_PARAM.addMode);
}

void Draw_maskfilter() { PLOT_PARAM.maskFilter = view()->toggle(PP_toggleButton7) ? 1 : 0; }

void HDF_X_logar() { setLinear_drawingX(view()->toggle(PP_toggleButton41) ? 1 : 0); }
void HDF_Y_logar() { setLinear_drawingY(view()->toggle(PP_toggleButton6) ? 1 : 0); }

void HDF_plotparamset() {
    if (!window_ok(WINDOWNUM)) return;
    CurveParamRecord &p = CURVE_PARAM[WINDOWNUM];
    copy_format(p.xFormat, view()->text(PP_text12));
    copy_format(p.yFormat, view()->text(PP_text13));
    // A refused format becomes an empty string, and that is what gets saved; this routine leaves
    // the typed text in the field.
    check_format(p.xFormat, true);
    check_format(p.yFormat, true);
    save_plot_parameters();
    draw_plot_format();
}

void Get_freezeXstepnew() {
    if (!dialog_shown()) return;
    const bool on = view()->toggle(PP_toggleButton5);
    if (WINDOWNUM == 4) {
        AIRS_PLOT.histogram_freeze = on ? 1 : 0;
        if (!on) return;
        double size = 0.0, low = AIRS_PLOT.histogram_min, high = AIRS_PLOT.histogram_max;
        // A size that cannot be read counts as 0, while unreadable limits keep their present
        // values.
        if (!read_double(PP_text7, &size)) size = 0.0;
        read_double(PP_text30, &low);
        read_double(PP_text31, &high);
        // The hook receives addresses and may adjust the three values, so they are stored after it
        // returns.
        gryvane::call_hook(CONTENT_HOOKS.frozen_histogram_classes, &size, &low, &high);
        AIRS_PLOT.histogram_step = size;
        AIRS_PLOT.histogram_min = low;
        AIRS_PLOT.histogram_max = high;
        return;
    }
    PLOT_PARAM.freeze = on ? 1 : 0;
    // Releasing the freeze leaves the class size and limits as they were.
    if (!on) return;
    float size = 0.0f, low = PLOT_PARAM.minimum, high = PLOT_PARAM.maximum;
    if (!read_float(PP_text7, &size)) size = 0.0f;
    read_float(PP_text30, &low);
    read_float(PP_text31, &high);
    default_classes(&size, &low, &high, 8192.0f);
    PLOT_PARAM.classSize = size;
    PLOT_PARAM.minimum = low;
    PLOT_PARAM.maximum = high;
}

void Get_freezeXstep(int redraw) {
    if (!dialog_shown()) return;
    // A nonzero redraw switches freezing on first; the call below reads the toggle back, so the
    // order matters.
    if (redraw) view()->set_toggle(PP_toggleButton5, true);
    Get_freezeXstepnew();
    if (PLOT_PARAM.freeze) Draw_image_histogramdoit(0);
}
