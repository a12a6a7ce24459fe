// Plotting calls: how the rest of the program clears plot windows, adds curves with their
// style and limits, sets axis labels, titles and formats, adds graphic objects, redraws,
// and hands out the fit slots of the curve fits.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "app/quotes.h"
#include "plot/plot.h"
#include "plot/xplot.h"

// Turns plotting requests into entries of the per-window tables and calls to the drawing routines.
// A curve call makes its window current, picks a slot, updates the window's limits, stores the
// points and then sets the style. Label, title and format calls write the axis records in GRAPH,
// where a non-empty text in CURVE_PARAM wins over the caller's. Object calls translate colour,
// line and mark keywords into codes first. The curve, label and object calls change the current
// window as a side effect, while send_format and send_draw work on the number given.
CurveParamRecord CURVE_PARAM[PLOT_WINDOWS];
// An entry of -1 marks a free fit slot; clearing a window sets its whole row back to -1.
int16_t fit_curves[PLOT_WINDOWS][PLOT_CURVES];

namespace {

// Number 0 is refused although the tables have an entry for it, because 0 or less stands for the
// current window in many calls.
bool window_ok(int w) { return w >= 1 && w < PLOT_WINDOWS; }
// A negative curve passes on purpose: it asks curve_slot for a slot from get_plot_stack.
bool slot_ok(int curve) { return curve < PLOT_CURVES; }

// The pair starts reversed, so the first usable value becomes both ends. If none follows, lo stays
// above hi.
void empty_pair(float &lo, float &hi) {
    lo = PLOT_FLT_MAX;
    hi = -PLOT_FLT_MAX;
}

bool all_zero(const float *v, int n) {
    for (int i = 0; i < n; ++i)
        if (v[i] != 0.0f) return false;
    return true;
}

// A negative step asks for thinning to roughly 1000 points: 2600 points give int(2.6 + 0.5) = 3
// and 1400 give 1. A step of 0 or more is passed on as it stands.
int automatic_step(int n, int step) {
    if (step >= 0) return step;
    if (n <= 1000) return 1;
    return int(double(n) / 1000.0 + 0.5);
}

// Style of a stored curve: line type 0 draws markers only.
void style_curve(int w, int slot, int lineType, int mark, int markSize, int lineStyle, int width) {
    if (lineType == 0) {
        xplot_marker(w, slot, 1, mark, markSize);
        xplot_line(w, slot, 0, 0, 0);
    } else {
        // With a line drawn, mark 0 switches the marker flag off directly, so that a slot used
        // before does not keep its old marks.
        if (mark != 0) xplot_marker(w, slot, 1, mark, markSize);
        else GRAPH[w].marker[slot] = 0;
        xplot_line(w, slot, 1, lineStyle, width);
    }
}

bool holds_curve(int w) { return get_plotwin_no(w) > 0; }

// The window a call names, made current (created first when it has no form); 0 or less
// means the current window; -1 for a number above the table.
int make_current(int w) {
    // Tested before set_windownum_local, so a number above the table leaves the current window as
    // it was.
    if (w >= PLOT_WINDOWS) return -1;
    set_windownum_local(w);
    // The answer is read back from windownum because w may be 0 or negative. Callers must go on
    // with this result, not with their own w.
    return window_ok(windownum) ? windownum : -1;
}

void free_fit_slots(int w) {
    for (int i = 0; i < PLOT_CURVES; ++i) fit_curves[w][i] = -1;
}

// The window made current and the slot a curve call fills; -1 when there is none.
int curve_slot(int *w, int curve, const float *x, const float *y, int n) {
    // A curve number that is too high is refused before the window changes. Empty or null data is
    // refused further down, when the window is already current.
    if (!slot_ok(curve)) return -1;
    *w = make_current(*w);
    if (*w < 0 || n <= 0 || !x || !y) return -1;
    return curve >= 0 ? curve : get_plot_stack();
}

void store_curve(int w, int slot, const float *x, const float *y, int n, int colour, int step) {
    fill_data(w, x, y, n, slot, 0);
    xplot_color(w, slot, colour);
    xplot_step(w, slot, automatic_step(n, step));
}

int object_mode(int mode) { return mode == 1 || mode == 2 ? mode : 0; }

}  // namespace

// Widens the given pair and does not reset it, so limits can grow over several calls. Missing, NaN
// and infinite values are skipped.
void minmax(float *min, float *max, const float *values, int n) {
    for (int i = 0; i < n; ++i) {
        float v = values[i];
        if (v == PLOT_MISSING || !std::isfinite(v)) continue;
        // Both tests run for each value. With an else between them, a single value entering a
        // reversed pair would set one end and leave the other at its start value.
        if (v < *min) *min = v;
        if (v > *max) *max = v;
    }
}

// Needs a window with a form, and leaves the stored limits alone.
void send_clear(int w) {
    if (!window_ok(w) || !mainplotwindow[w].form) return;
    clear_all_all(w);
    free_fit_slots(w);
}

// Works without a form too, and first calls vexa_initminmax, which is given no window number.
void send_clear_all(int w) {
    if (!window_ok(w)) return;
    vexa_initminmax();
    clear_all_all(w);
    free_fit_slots(w);
}

// Takes the limits from the data. A curve of 0 or more starts them afresh, a negative one widens
// them: with x limits 0 to 10, values from 5 to 20 give 5 to 20 for curve 0 but 0 to 20 for curve
// -1.
void send_plot2(int w, int curve, float *x, float *y, int n, int colour, int line_type, int mark,
                int step) {
    int slot = curve_slot(&w, curve, x, y, n);
    if (slot < 0) return;
    // A column of zeros in either direction drops the curve before the limits are touched.
    if (all_zero(x, n) || all_zero(y, n)) return;
    if (curve >= 0) {
        empty_pair(x_min[w], x_max[w]);
        empty_pair(y_min[w], y_max[w]);
    }
    minmax(&x_min[w], &x_max[w], x, n);
    minmax(&y_min[w], &y_max[w], y, n);
    xplot_limit(w, x_min[w], x_max[w], y_min[w], y_max[w]);
    // Refused only when both ranges are a single value, so horizontal and vertical lines still
    // pass. The limits have already been handed on by then.
    if (x_min[w] == x_max[w] && y_min[w] == y_max[w]) return;
    store_curve(w, slot, x, y, n, colour, step);
    // Line types count from 1 and style codes from 0, so type 1 becomes style 0, the code of
    // SOLID.
    style_curve(w, slot, line_type, mark, 2, line_type - 1, 2);
}

// Keeps running limits of its own in the arrays ending in 3. Curve 0 restarts them, and the other
// curves, negative ones included, widen them.
void send_plot3(int w, int curve, float *x, float *y, int n, int colour, int line_type, int mark,
                int step) {
    int slot = curve_slot(&w, curve, x, y, n);
    if (slot < 0) return;
    if (curve == 0) vexa_initminmax3(w);
    float cx0, cx1, cy0, cy1;
    // The curve's own range is measured in local pairs first, so that a curve refused as a single
    // point does not widen the stored limits.
    empty_pair(cx0, cx1);
    empty_pair(cy0, cy1);
    minmax(&cx0, &cx1, x, n);
    minmax(&cy0, &cy1, y, n);
    if (cx0 == cx1 && cy0 == cy1) return;
    // A column without a usable value still has its pair reversed here, and min and max then leave
    // the stored limits as they are.
    x_min3[w] = std::min(x_min3[w], cx0);
    x_max3[w] = std::max(x_max3[w], cx1);
    y_min3[w] = std::min(y_min3[w], cy0);
    y_max3[w] = std::max(y_max3[w], cy1);
    xplot_limit(w, x_min3[w], x_max3[w], y_min3[w], y_max3[w]);
    store_curve(w, slot, x, y, n, colour, step);
    style_curve(w, slot, line_type, mark, 2, line_type - 1, 2);
}

// Takes its limits from the caller and its style as keywords. The given limits replace the stored
// ones, so they do not grow with the data.
void send_plot(int w, int curve, int n, float *x, float *y, const char *colour, const char *line,
               int width, const char *mark, int mark_size, int step, double xmin, double xmax,
               double ymin, double ymax) {
    int slot = curve_slot(&w, curve, x, y, n);
    if (slot < 0) return;
    if (all_zero(x, n) || all_zero(y, n)) return;
    x_min[w] = float(xmin);
    x_max[w] = float(xmax);
    y_min[w] = float(ymin);
    y_max[w] = float(ymax);
    xplot_limit(w, xmin, xmax, ymin, ymax);
    // Here one empty range is enough to refuse the curve, unlike in send_plot2. The test uses the
    // float copies, so two doubles that round to the same float count as equal.
    if (x_min[w] == x_max[w] || y_min[w] == y_max[w]) return;
    int colourCode = colorstyle(colour), lineCode = linestyle(line), markCode = symbstyle(mark);
    store_curve(w, slot, x, y, n, colourCode, step);
    // The line keyword "NOLINE" (code 1) draws markers only.
    style_curve(w, slot, lineCode == 1 ? 0 : 1, markCode, mark_size, lineCode, width);
}

namespace {

void set_axis_labels(int w, int axis, int label_step, double tick_step, double reference,
                     double label_size, double rotation, char *format, char *list) {
    w = make_current(w);
    if (w < 0) return;
    AxisRecord &a = GRAPH[w].axis[axis];
    // Labels are switched on first. A positive label_step then sets the step, -1 keeps the present
    // one, and 0 or another negative number switches the labels off.
    a.noLabel = 0;
    if (label_step > 0) a.labelStep = label_step;
    else if (label_step != -1) a.noLabel = 1;
    a.tickStep = float(tick_step);
    a.reference = float(reference);
    // Entries 4 and 5 of textSize belong to the x and y axis labels; a size of 0 keeps the present
    // one.
    if (label_size != 0.0) GRAPH[w].textSize[4 + axis] = float(label_size);
    a.labelAngle = float(rotation);
    if (format) {
        // Runs before the length test, so that the test and the copy see the text as this call
        // leaves it.
        Ftr_flitG(format);
        // A format longer than the record holds is refused; the axis keeps its own.
        if (std::strlen(format) < sizeof a.labelFormat)
            std::snprintf(a.labelFormat, sizeof a.labelFormat, "%s", format);
    }
    // Done on each call, also when no list follows; fillaxis comes after it so that the new
    // entries are not cleared again.
    clearaxis(&a);
    if (list) fillaxis(&a, list);
}

// The override of CURVE_PARAM when it is not empty, else the given text.
const char *pick(const char *over, const char *given) { return over[0] ? over : given; }

void set_format(char (&field)[50], const char *format) {
    // The field holds 49 characters and the end. A null, invalid or longer format leaves the old
    // one in place instead of being cut, since a cut format could be broken.
    if (format && Format_valid(format) && std::strlen(format) < sizeof field)
        std::snprintf(field, sizeof field, "%s", format);
}

}  // namespace

void send_xlabel(int w, int label_step, double tick_step, double reference, double label_size,
                 double rotation, char *format, char *list) {
    set_axis_labels(w, 0, label_step, tick_step, reference, label_size, rotation, format, list);
}

void send_ylabel(int w, int label_step, double tick_step, double reference, double label_size,
                 double rotation, char *format, char *list) {
    set_axis_labels(w, 1, label_step, tick_step, reference, label_size, rotation, format, list);
}

// Works on the current window and redraws at once. send_format_titles stores 1 here when its log_x
// is set and 0 otherwise.
void setLinear_drawingX(int type) {
    if (!window_ok(windownum)) return;
    GRAPH[windownum].axis[0].type = type;
    xplot_redrawindow(windownum);
}

void setLinear_drawingY(int type) {
    if (!window_ok(windownum)) return;
    GRAPH[windownum].axis[1].type = type;
    xplot_redrawindow(windownum);
}

// Does nothing for a window without a curve. A null title or unit text clears the old one, while a
// null format keeps it.
void send_format(int w, const char *title, const char *x_title, const char *y_title,
                 const char *x_format, const char *y_format, int grid_flag) {
    if (!window_ok(w) || !holds_curve(w)) return;
    xplot_title(w, title ? title : "");
    xplot_xunits(w, x_title ? x_title : "");
    xplot_yunits(w, y_title ? y_title : "");
    set_format(GRAPH[w].axis[0].labelFormat, x_format);
    set_format(GRAPH[w].axis[1].labelFormat, y_format);
    // The flag is inverted: 0 selects grid style 12 and any other value style 0.
    int grid = grid_flag == 0 ? 12 : 0;
    GRAPH[w].axis[0].gridStyle = grid;
    GRAPH[w].axis[1].gridStyle = grid;
}

void send_format_titles(int w, const char *title, const char *x_title, const char *y_title,
                        const char *x_format, const char *y_format, int grid_flag, int log_x,
                        int log_y) {
    w = make_current(w);
    if (w < 0) return;
    const CurveParamRecord &p = CURVE_PARAM[w];
    // The axis types are set even when the window holds no curve; send_format then returns without
    // writing the texts.
    GRAPH[w].axis[0].type = log_x ? 1 : 0;
    GRAPH[w].axis[1].type = log_y ? 1 : 0;
    send_format(w, pick(p.title, title), pick(p.xTitle, x_title), pick(p.yTitle, y_title),
                pick(p.xFormat, x_format), pick(p.yFormat, y_format), grid_flag);
}

// Applies the current window's CURVE_PARAM to its texts and to one curve, then redraws. Texts
// without an override are written back unchanged.
void draw_plot_format() {
    int c = windownum;
    if (!window_ok(c) || !holds_curve(c)) return;
    const CurveParamRecord &p = CURVE_PARAM[c];
    PlotWindowRecord &g = GRAPH[c];
    // Copies: send_format writes into the same record fields.
    std::string xf = pick(p.xFormat, g.axis[0].labelFormat), yf = pick(p.yFormat, g.axis[1].labelFormat);
    std::string xt = pick(p.xTitle, g.xUnits), yt = pick(p.yTitle, g.yUnits), t = pick(p.title, g.title);
    send_format(c, t.c_str(), xt.c_str(), yt.c_str(), xf.c_str(), yf.c_str(), 0);
    int last = -1;
    // Searches downwards, so the style goes to the highest slot that is present and has data.
    for (int i = PLOT_CURVES - 1; i >= 0 && last < 0; --i)
        if (g.present[i] && g.curves[i].allocated != 0) last = i;
    if (last >= 0) {
        if (p.colour >= 0) xplot_color(c, last, p.colour);
        if (p.lineType == 0) {
            xplot_marker(c, last, 1, p.mark, 2);
            xplot_line(c, last, 0, 0, 0);
            // This is why style_curve is not used for line type 0: it would leave the marker flag
            // on for mark 0.
            if (p.mark == 0) g.marker[last] = 0;
        } else {
            style_curve(c, last, p.lineType, p.mark, 2, p.lineType - 1, 2);
        }
    }
    xplot_redrawindow(c);
}

// An override counts from two characters on, whereas pick accepts a single one. On false the two
// strings are left untouched.
bool plot_label_formats(std::string *x, std::string *y) {
    int c = windownum;
    if (!window_ok(c)) return false;
    const CurveParamRecord &p = CURVE_PARAM[c];
    *x = std::strlen(p.xFormat) >= 2 ? p.xFormat : GRAPH[c].axis[0].labelFormat;
    *y = std::strlen(p.yFormat) >= 2 ? p.yFormat : GRAPH[c].axis[1].labelFormat;
    return true;
}

void set_widform(Widget x_field, Widget y_field) {
    std::string x, y;
    if (!plot_label_formats(&x, &y)) return;
    gryvane::set_text_of(x_field, x.c_str());
    gryvane::set_text_of(y_field, y.c_str());
}

// Like the other object calls, draws on windownum after make_current, because w itself may be 0 or
// negative.
void send_symb(int w, double x, double y, const char *colour, const char *symbol, int size, int mode) {
    if (make_current(w) < 0) return;
    gra_draw_symb(windownum, float(x), float(y), colorstyle(colour), symbstyle(symbol), size,
                  object_mode(mode));
}

void send_text(int w, double x, double y, double angle, double size, const char *colour, int title_font,
               const char *text, int mode) {
    if (make_current(w) < 0) return;
    gra_draw_text(windownum, float(x), float(y), float(angle), size > 0.0 ? float(size) : 1.0f,
                  colorstyle(colour), title_font == 1 ? 1 : 0, text ? text : "", object_mode(mode));
}

void send_line(int w, double x1, double y1, double x2, double y2, int width, const char *colour,
               const char *line, int mode) {
    if (make_current(w) < 0) return;
    gra_draw_line(windownum, colorstyle(colour), width, linestyle(line), 0, 0, float(x1), float(y1),
                  float(x2), float(y2), object_mode(mode));
}

void send_box(int w, double x1, double y1, double x2, double y2, int width, const char *colour,
              const char *line, int mode) {
    if (make_current(w) < 0) return;
    gra_draw_box(windownum, colorstyle(colour), width, linestyle(line), 0, 0, float(x1), float(y1),
                 float(x2), float(y2), object_mode(mode));
}

// A window without a curve is neither popped up nor redrawn. XtGrabNone leaves the other windows
// open to input.
void send_draw(int w) {
    if (!window_ok(w) || !holds_curve(w)) return;
    if (mainplotwindow[w].form) UxPopupInterface(mainplotwindow[w].form, XtGrabNone);
    xplot_redrawindow(w);
}

// Returns 1 once the window has a form, even if it holds no curve and send_draw therefore does
// nothing.
int pop_up_plot(int w) {
    if (!window_ok(w) || !mainplotwindow[w].form) return 0;
    set_windownum_local(w);
    just_a_look();
    send_draw(w);
    just_a_look();
    send_draw(w);
    return 1;
}

// Changes fractions of the plot area into data coordinates in place. Without a window or layout
// the four values stay as they were.
void convert_box_coordinates(int w, float *x1, float *y1, float *x2, float *y2) {
    w = make_current(w);
    if (w < 0 || !xplot_windows[w]) return;
    const PlotLayout *L = xplot_layout_of(Window(xplot_windows[w]));
    if (!L) return;
    float width = float(L->right - L->left), height = float(L->bottom - L->top);
    auto convert = [&](float *x, float *y) {
        // With left 100, right 300, xLow 0 and xStep 0.1, a fraction of 0.25 gives pixel 150 and x
        // = 5. Pixels count downwards from the top, so y is subtracted from yHigh.
        float px = float(L->left) + *x * width, py = float(L->top) + *y * height;
        *x = L->xLow + (px - float(L->left)) * L->xStep;
        *y = L->yHigh - (py - float(L->top)) * L->yStep;
    };
    convert(x1, y1);
    convert(x2, y2);
}

// Returns the lowest free slot without marking it: the same number comes back until the caller
// writes an entry other than -1.
int get_fit_stack() {
    int c = windownum;
    if (window_ok(c))
        for (int i = 0; i < PLOT_CURVES; ++i)
            if (fit_curves[c][i] == -1) return i;
    // Also reached when the current window number is out of range, not only when the row is full.
    XXX_message("No more fit stack space");
    XXX_exitquit();
    return -1;
}

// Removes blanks in place, so "a b c" becomes "abc"; tabs stay. The write position never passes
// the read position, so no unread character is overwritten.
void Plot_blk_name(char *text) {
    if (!text) return;
    char *out = text;
    for (char *p = text; *p; ++p)
        if (*p != ' ') *out++ = *p;
    *out = '\0';
}
