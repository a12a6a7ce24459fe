// The plot-setting dialog of the plot windows: the window's display switches (labels,
// grids, frame, legend, background map) and the style of all its curves or of one, with
// the overlap and single-curve modes, and the "CurveSettings" record of applied styles.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "plot/axis_dialog.h"
#include "plot/plot.h"
#include "plot/plot_dialog_view.h"
#include "plot/plot_setting_dialog.h"
#include "plot/xplot.h"

// Passes the dialog's widget events into GRWIN, the record of the current plot window, and copies
// that record back into the widgets. In overlap mode currentCurve is -1 and Apply walks the
// window's curves; in single-curve mode one slot is displayed while the real visibility flags wait
// in savedShown. Style menu picks only change color_def, line_def and mark_def, and
// Plot_redrawoverDO later reads these together with the text fields. Plot_overlap has to fill
// savedShown before the stepping, masking and resetting code can rely on it.
int color_def = 98, line_def = 98, mark_def = 98;
int RUNNEXT = 0;
CurveTypeEntry CURVE_TYPE[PLOT_CURVES] = {};

namespace {

constexpr int PLOT_SETTING_DIALOG = 4;
constexpr int AXIS_DIALOG = 5;
// Lies outside the ranges the three entry tables accept, so a lookup with it falls through to the
// Current entry.
constexpr int CURRENT = 98;
// What float_field returns when nothing parses; Plot_redrawoverDO then leaves that arrow value
// alone.
constexpr float NO_NUMBER = -8421.0f;

gryvane::PlotFormView *view() { return gryvane::plot_form_view(PLOT_SETTING_DIALOG); }
// Unlike view(), gives null while the dialog is popped down, so code that only mirrors a state
// into a dialog skips a hidden one.
gryvane::PlotFormView *shown(int dialog) {
    return W_vexatateplot[dialog].shown ? gryvane::plot_form_view(dialog) : nullptr;
}

// Also turns away the -1 that selected() gives in overlap mode or without a window, so it must
// come before a slot is used as an index.
bool slot_ok(int s) { return s >= 0 && s < PLOT_CURVES; }
int selected() { return GRWIN ? GRWIN->currentCurve : -1; }
bool overlap_set(gryvane::PlotFormView &v) { return v.toggle("toggleButton3"); }

// Menu entries by engine code; "Current" for 98 and for codes without an entry.
const char *mark_entry(int code) {
    // The index is the engine code, which is one less than the number in the form's kMarks row of
    // the same name. Names b19, b20 and b21 are missing because they belong to the heading, the
    // Current entry and the separator.
    static const char *const names[15] = {
        "menu5_p1_b1", "menu5_p1_b2", "menu5_p1_b3",  "menu5_p1_b4",  "menu5_p1_b5",
        "menu5_p1_b6", "menu5_p1_b7", "menu5_p1_b8",  "menu5_p1_b9",  "menu5_p1_b28",
        "menu5_p1_b29", "menu5_p1_b30", "menu5_p1_b31", "menu5_p1_b32", "menu5_p1_b33"};
    return code >= 0 && code < 15 ? names[code] : "menu5_p1_b20";
}
const char *line_entry(int code) {
    // The order follows the engine codes, not the widget names: code 4 gives b6 and code 6 gives
    // b5, matching the 5 and 7 that those rows pass in the form.
    static const char *const names[8] = {"menu4_p1_b1", "menu4_p1_b2", "menu4_p1_b3", "menu4_p1_b4",
                                         "menu4_p1_b6", "menu4_p1_b7", "menu4_p1_b5", "menu4_p1_b8"};
    return code >= 0 && code < 8 ? names[code] : "menu4_p1_b9";
}
const char *colour_entry(int code) {
    static const char *const names[13] = {
        "menu6_p1_b1",  "menu6_p1_b2",  "menu6_p1_b3",  "menu6_p1_b49", "menu6_p1_b5",
        "menu6_p1_b28", "menu6_p1_b29", "menu6_p1_b30", "menu6_p1_b31", "menu6_p1_b32",
        "menu6_p1_b33", "menu6_p1_b34", "menu6_p1_b35"};
    // White lies apart from the table: its row passes 17, the handler takes off one, and codes 13
    // to 15 in between have no entry.
    if (code == 16) return "menu6_p1_b4";
    return code >= 0 && code < 13 ? names[code] : "menu6_p1_b16";
}

// "%d" formatted input: the leading integer, saturated; -1 when the field holds none.
int int_field(gryvane::PlotFormView &v, const char *name) {
    std::string text = v.text(name);
    char *end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // Digits followed by other text still count, so "12abc" gives 12. Since -1 stands for an empty
    // field, a typed -1 is treated as one too.
    if (end == text.c_str()) return -1;
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}
float float_field(gryvane::PlotFormView &v, const char *name) {
    float value = 0.0f;
    return std::sscanf(v.text(name).c_str(), "%g", &value) == 1 ? value : NO_NUMBER;
}
// Clamps before narrowing, so that 40000 is recorded as 32767 and does not wrap to a negative
// number.
int16_t short_of(int v) { return int16_t(v > SHRT_MAX ? SHRT_MAX : v < SHRT_MIN ? SHRT_MIN : v); }

std::string number(const char *format, double value) {
    // Large enough for any finite float under "%f": a sign, 39 digits, the point and six decimals
    // make 47 characters.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
std::string integer(int value) { return std::to_string(value); }

const char *const kFields[5] = {"text32", "text31", "text44", "text61", "text62"};
// The board carries the Mask toggle and the Delete button, so mapping or unmapping it takes both
// along with the two arrows.
const char *const kSingleCurveControls[3] = {"arrowButton3", "arrowButton4", "bulletinBoard32"};

void show_single_curve_controls(gryvane::PlotFormView &v, bool on) {
    for (const char *w : kSingleCurveControls) v.set_mapped(w, on);
}

void set_pending_current(gryvane::PlotFormView &v) {
    // The codes have to change together with the menus, because Plot_redrawoverDO looks at the
    // codes and not at what the menus display.
    color_def = line_def = mark_def = CURRENT;
    v.set_menu("menu6", colour_entry(CURRENT));
    v.set_menu("menu4", line_entry(CURRENT));
    v.set_menu("menu5", mark_entry(CURRENT));
}

// Toggles of the window's display switches, without their handlers.
void set_mode_toggles(gryvane::PlotFormView &v) {
    const PlotWindowRecord &g = *GRWIN;
    v.set_toggle("toggleButton7", g.legend.shown != 0);
    // The toggle is labelled "No X grid", so it is on for style 12, the value set_grid stores for
    // a pressed toggle; a released one stores 10.
    v.set_toggle("toggleButton41", g.axis[0].gridStyle == 12);
    v.set_toggle("toggleButton42", g.axis[1].gridStyle == 12);
    v.set_toggle("toggleButton4", g.axis[0].noLabel != 0);
    v.set_toggle("toggleButton15", g.axis[1].noLabel != 0);
}

void title_size_at_least_one() {
    if (GRWIN && GRWIN->textSize[0] <= 0.0f) GRWIN->textSize[0] = 1.0f;
}

// Gives -1 when no curve is found, also for a start at PLOT_CURVES, where the loop does not run.
// Plot_nextcurve depends on that to wrap round.
int lowest_present(int from) {
    for (int i = from; i < PLOT_CURVES; ++i)
        if (is_just_a_curve(i, windownum)) return i;
    return -1;
}
// The bound is exclusive: passing the current slot skips it, and passing PLOT_CURVES starts at the
// last slot.
int highest_present(int below) {
    for (int i = below - 1; i >= 0; --i)
        if (is_just_a_curve(i, windownum)) return i;
    return -1;
}

void set_nolabel(int axis, const char *toggle) {
    gryvane::PlotFormView *v = view();
    if (!v || !GRWIN) return;
    int state = v->toggle(toggle) ? 1 : 0;
    AxisRecord &a = GRWIN->axis[axis];
    // An unchanged state ends here, before the window is cleared and the other dialog is touched.
    if (a.noLabel == state) return;
    a.noLabel = int8_t(state);
    xplot_clear(windownum);
    // The axis dialog has one label toggle for whichever axis AXIS_TYPE names, so it is updated
    // only when it stands on the axis changed here.
    if (gryvane::PlotFormView *axisView = shown(AXIS_DIALOG))
        if (AXIS_TYPE == axis) axisView->set_toggle("toggleButton30", state != 0);
}

void set_grid(int axis, const char *toggle) {
    gryvane::PlotFormView *v = view();
    if (!v || !GRWIN) return;
    GRWIN->axis[axis].gridStyle = v->toggle(toggle) ? 12 : 10;
    Plot_redrawticktog(axis);
    Set_tickflag();
    xplot_clear(windownum);
}

}  // namespace

void Plot_redrawticktog(int axis) {
    gryvane::PlotFormView *v = shown(PLOT_SETTING_DIALOG);
    if (!v || !GRWIN) return;
    int a = axis == 0 ? 0 : 1;
    v->set_toggle(a == 0 ? "toggleButton41" : "toggleButton42", GRWIN->axis[a].gridStyle == 12);
}

// The reverse of set_nolabel: the axis dialog's toggle is the source and this dialog, if shown, is
// the mirror. AXIS_TYPE is checked first because only axes 0 and 1 have a toggle here.
void Plot_nolabx(Widget) {
    gryvane::PlotFormView *axisView = gryvane::plot_form_view(AXIS_DIALOG);
    if (!axisView || !GRWIN || (AXIS_TYPE != 0 && AXIS_TYPE != 1)) return;
    int state = axisView->toggle("toggleButton30") ? 1 : 0;
    AxisRecord &axis = GRWIN->axis[AXIS_TYPE];
    if (axis.noLabel == state) return;
    axis.noLabel = int8_t(state);
    xplot_clear(windownum);
    if (gryvane::PlotFormView *v = shown(PLOT_SETTING_DIALOG))
        v->set_toggle(AXIS_TYPE == 0 ? "toggleButton4" : "toggleButton15", state != 0);
}

void Plot_settings(Widget w) {
    // Selects the window of the calling widget before windownum and GRWIN are read below.
    if (w && XtWindow(w)) set_windownum(XtWindow(w));
    if (get_plotwin_no(windownum) == 0 || !GRWIN) return;
    PlotDialogState &s = W_vexatateplot[PLOT_SETTING_DIALOG];
    // Later openings reuse the widgets. A curve still selected in the window's record is displayed
    // again; otherwise the dialog goes back to overlap mode.
    if (s.created) {
        if (s.shown) UxPopdownInterface(s.top);
        UxPopupInterface(s.top, XtGrabNone);
        s.shown = 1;
        gryvane::PlotFormView *v = view();
        if (!v) return;
        if (selected() == -1) {
            Plot_reset_over(0);
        } else {
            v->set_toggle("toggleButton3", false);
            show_single_curve_controls(*v, true);
            v->set_mapped("label27", true);
            Plot_drawnextcurve();
        }
        set_mode_toggles(*v);
        title_size_at_least_one();
        return;
    }
    s.top = create_drawing_plot_setting();
    if (!s.top) return;
    UxPopupInterface(s.top, XtGrabNone);
    // Must be set before set_toggles_plotset, which goes through shown() and would return at once
    // while the flag is 0.
    s.created = s.shown = 1;
    setwindowcolormap(0, XtParent(s.top), nullptr);
    set_toggles_plotset();
    gryvane::PlotFormView *v = view();
    if (!v) return;
    v->set_mapped("toggleButton7", false);
    show_single_curve_controls(*v, false);
    title_size_at_least_one();
    set_pending_current(*v);
    GRWIN->currentCurve = -1;
    for (const char *f : kFields) v->set_text(f, "");
}

void set_toggles_plotset() {
    gryvane::PlotFormView *v = shown(PLOT_SETTING_DIALOG);
    if (!v || !GRWIN) return;
    set_mode_toggles(*v);
    // The toggle reads "No Frame", so it is the inverse of the record.
    v->set_toggle("toggleButton17", GRWIN->frame == 0);
    Plot_reset_over(0);
}

void Plot_reset_over(int redraw) {
    gryvane::PlotFormView *v = view();
    if (v) {
        v->set_toggle("toggleButton3", true);
        for (const char *f : kFields) v->set_text(f, "");
        set_pending_current(*v);
        show_single_curve_controls(*v, false);
        Plot_drawoverlap();
    }
    // Flags are restored only when leaving single-curve mode. With currentCurve already at -1,
    // savedShown may be out of date, and copying it would overwrite the live flags; the test also
    // makes a repeated call harmless to them.
    if (GRWIN && selected() != -1) {
        for (int i = 0; i < PLOT_CURVES; ++i) GRWIN->shown[i] = GRWIN->savedShown[i];
        GRWIN->currentCurve = -1;
    }
    if (redraw) xplot_redrawindow(windownum);
}

void Plot_drawoverlap() {
    gryvane::PlotFormView *v = view();
    if (!v) return;
    char text[64];
    std::snprintf(text, sizeof text, "Curve(s): %3d         ", get_plotwin_no(windownum));
    v->set_label("label27", text);
    v->set_mapped("label27", true);
}

// Turns a slot into its position among the curves present, counted from 1. With curves in slots 0,
// 2 and 5, slot 5 gives 3, while slot 3 gives -1.
int get_noal(int slot) {
    if (!slot_ok(slot) || !is_just_a_curve(slot, windownum)) return -1;
    int position = 0;
    for (int i = 0; i <= slot; ++i) position += is_just_a_curve(i, windownum);
    return position;
}

void Plot_drawnextcurve() {
    gryvane::PlotFormView *v = view();
    int s = selected();
    if (!v || !slot_ok(s)) return;
    const PlotWindowRecord &g = *GRWIN;
    // Mask is taken from savedShown, because shown[s] is 1 for the displayed curve whatever its
    // state in overlap mode.
    v->set_toggle("toggleButton5", g.savedShown[s] == 0);
    char text[64];
    std::snprintf(text, sizeof text, "Curve nb:%3d Total %3d", get_noal(s), get_plotwin_no(windownum));
    v->set_label("label27", text);
    v->set_text("text31", integer(g.lineWidth[s]));
    v->set_text("text32", integer(g.step[s]));
    v->set_text("text44", integer(g.markerSize[s]));
    const CurveData &c = g.curves[s];
    // Curves of kind 4 keep their arrow values in the first point, y[0] for text61 and x[0] for
    // text62, so the point must exist before it is read.
    if (g.kind[s] == 4 && c.count > 0 && c.x && c.y) {
        v->set_text("text61", number("%f", double(c.y[0])));
        v->set_text("text62", number("%f", double(c.x[0])));
    } else {
        v->set_text("text61", "");
        v->set_text("text62", "");
    }
    // The record keeps "off" as separate flags, while the menus have entries for it: lineOff
    // becomes code 1, "No line", and a zero marker becomes code 0, "No mark".
    line_def = g.lineOff[s] ? 1 : g.lineStyle[s];
    v->set_menu("menu4", line_entry(line_def));
    mark_def = g.marker[s] == 0 ? 0 : g.markerStyle[s];
    v->set_menu("menu5", mark_entry(mark_def));
    // Colours without a menu entry show "Current" and are left as they are.
    color_def = (g.color[s] >= 0 && g.color[s] <= 12) || g.color[s] == 16 ? g.color[s] : CURRENT;
    v->set_menu("menu6", colour_entry(color_def));
}

void Plot_overlap() {
    gryvane::PlotFormView *v = view();
    if (!v || !GRWIN) return;
    // Without curves there is nothing to step through, so the toggle is pushed back to overlap.
    if (get_plotwin_no(windownum) == 0) {
        v->set_toggle("toggleButton3", true);
        return;
    }
    if (overlap_set(*v)) {
        Plot_reset_over(1);
        return;
    }
    // A second pass would copy the zeros written by the loop below into savedShown and lose the
    // real visibility flags.
    if (selected() != -1) return;
    show_single_curve_controls(*v, true);
    PlotWindowRecord &g = *GRWIN;
    for (int i = 0; i < PLOT_CURVES; ++i) {
        g.savedShown[i] = g.shown[i];
        g.shown[i] = 0;
    }
    int first = lowest_present(0);
    if (!slot_ok(first)) return;
    g.currentCurve = int16_t(first);
    g.shown[first] = 1;
    Plot_drawnextcurve();
    xplot_redrawindow(windownum);
}

void Plot_nextcurve(int direction) {
    if (RUNNEXT == 1) return;
    int s = selected();
    if (!GRWIN || !slot_ok(s)) return;
    // Turns away a nested call until the step is complete. A return added between here and the
    // reset at the end would leave the arrows dead.
    RUNNEXT = 1;
    PlotWindowRecord &g = *GRWIN;
    g.shown[s] = 0;
    int next;
    // With curves in slots 0, 2 and 5, a step right from 5 finds nothing from 6 on and wraps to 0;
    // a step left from 0 starts at the top and gives 5.
    if (direction == 1) {
        next = lowest_present(s + 1);
        if (next < 0) next = lowest_present(0);
    } else {
        next = highest_present(s <= 0 ? PLOT_CURVES : s);
        if (next < 0) next = highest_present(PLOT_CURVES);
    }
    // If no curve is left, currentCurve keeps its old slot, so the index below stays valid; after
    // a deletion Plot_destroy then returns to overlap mode.
    if (next >= 0) g.currentCurve = int16_t(next);
    g.shown[g.currentCurve] = 1;
    Plot_drawnextcurve();
    xplot_redrawindow(windownum);
    RUNNEXT = 0;
}

void Plot_setmask() {
    gryvane::PlotFormView *v = view();
    int s = selected();
    if (!v || overlap_set(*v) || !slot_ok(s)) return;
    // Only the saved flag changes, so the curve stays visible while it is selected and the mask
    // takes effect when Plot_reset_over restores the flags.
    GRWIN->savedShown[s] = v->toggle("toggleButton5") ? 0 : 1;
}

void Plot_destroy() {
    gryvane::PlotFormView *v = view();
    int s = selected();
    if (!v || overlap_set(*v) || !slot_ok(s)) return;
    if (is_just_a_curve(s, windownum)) {
        clear_this_curve(s);
        // Fit entries that name the slot are dropped, or they would refer to whatever curve is
        // placed there later.
        for (int16_t &f : fit_curves[windownum])
            if (f == s) f = -1;
        Plot_nextcurve(1);
    }
    if (get_plotwin_no(windownum) == 0) {
        v->set_toggle("toggleButton3", true);
        Plot_reset_over(1);
    }
}

// The menus pass the engine code plus one, so 1 means code 0 and the 99 of "Current" becomes 98.
// The two handlers below work the same way.
void Plot_colorcurve(int code) { color_def = code - 1; }
void Plot_typecurvedrawing(int code) { line_def = code - 1; }
void Plot_symbcurvedrawing(int code) { mark_def = code - 1; }

void Plot_redrawover() { Plot_redrawoverDO(); }

void Plot_redrawoverDO() {
    gryvane::PlotFormView *v = view();
    if (!v || !GRWIN) return;
    const int n = windownum;
    PlotWindowRecord &g = *GRWIN;
    int width = int_field(*v, "text31"), step = int_field(*v, "text32"), size = int_field(*v, "text44");
    float head = float_field(*v, "text61"), length = float_field(*v, "text62");
    const int s = selected();
    // Both conditions count: with the overlap toggle on or no valid slot, the loop below goes over
    // all slots and skips those without a curve.
    const bool single = !overlap_set(*v) && slot_ok(s);
    for (int i = single ? s : 0; i < (single ? s + 1 : PLOT_CURVES); ++i) {
        if (!single && !is_a_curve(i, n)) continue;
        // Indexed by slot alone, so applying styles in another window overwrites the entries of
        // the same slots.
        CurveTypeEntry &e = CURVE_TYPE[i];
        if (color_def != CURRENT) {
            xplot_color(n, i, color_def);
            e.colour = short_of(color_def);
        }
        if (line_def != CURRENT) {
            e.lineStyle = short_of(line_def);
            // "No line" is sent as an off flag instead of a style; code 4, for instance, goes out
            // as on with style 4.
            if (line_def == 1) xplot_line(n, i, 0, 0, 0);
            else xplot_line(n, i, 1, line_def, width);
        }
        if (mark_def != CURRENT) {
            // An empty size field keeps the curve's own size while the mark type changes.
            int applied = size == -1 ? g.markerSize[i] : size;
            e.markSize = short_of(applied);
            if (mark_def == 0) {
                xplot_marker(n, i, 0, 0, 0);
                e.mark = -1;
            } else {
                xplot_marker(n, i, 1, mark_def, applied);
                e.mark = short_of(mark_def);
            }
        }
        if (size != -1) {
            e.markSize = short_of(size);
            if (!single) xplot_markerwidth(n, i, size);
        }
        if (width != -1) {
            e.lineWidth = short_of(width);
            // A displayed curve normally gets its width through xplot_line above, since
            // Plot_drawnextcurve loaded line_def from it. In overlap mode line_def may be
            // "Current", so the width needs a call of its own.
            if (!single) xplot_linewidth(n, i, width);
        }
        if (step != -1) xplot_step(n, i, step);
        // Held between 1 and 65535 to fit the unsigned field: an empty field is recorded as 1, and
        // 70000 as 65535, where a plain cast would give 4464.
        e.step = uint16_t(step <= 0 ? 1 : step > 65534 ? 65535 : step);
        CurveData &c = g.curves[i];
        if (g.kind[i] == 4 && c.count > 0 && c.x && c.y) {
            // The arrow values are ordinary point data, so they are written straight into the
            // curve, each only if its field held a number.
            if (length != NO_NUMBER) c.x[0] = length;
            if (head != NO_NUMBER) c.y[0] = head;
        }
    }
    write_curve_type_base();
    xplot_redrawindow(n);
}

// Writes one line for each slot, styled or not, so the position of a line identifies its slot. The
// text is collected first and handed over in a single call.
void write_curve_type_base() {
    std::string content;
    for (const CurveTypeEntry &e : CURVE_TYPE) {
        char line[96];
        std::snprintf(line, sizeof line, "%d %d %d %d %d %d\n", int(e.step), e.colour, e.lineStyle,
                      e.lineWidth, e.mark, e.markSize);
        content += line;
    }
    gryvane::write_settings_file("CurveSettings", content.data(), content.size());
}

// Takes the engine code itself, without the added one that Plot_typecurvedrawing expects, and
// leaves the pending code alone. The next two do the same for marks and colours.
void Plot_widget_create_solid(Widget, int code) {
    if (gryvane::PlotFormView *v = view()) v->set_menu("menu4", line_entry(code));
}
void Plot_widget_create_mark(Widget, int code) {
    if (gryvane::PlotFormView *v = view()) v->set_menu("menu5", mark_entry(code));
}
void Plot_widget_create_color(Widget, int code) {
    if (gryvane::PlotFormView *v = view()) v->set_menu("menu6", colour_entry(code));
}

void Plot_nolabxsetting(Widget) { set_nolabel(0, "toggleButton4"); }
void Plot_nolabysetting(Widget) { set_nolabel(1, "toggleButton15"); }
void Plot_gridx(Widget) { set_grid(0, "toggleButton41"); }
void Plot_gridy(Widget) { set_grid(1, "toggleButton42"); }

void Plot_showlegend() {
    gryvane::PlotFormView *v = view();
    if (!v || !GRWIN) return;
    GRWIN->legend.shown = v->toggle("toggleButton7") ? 1 : 0;
    xplot_clear(windownum);
}

void Plot_noFRAME(Widget) {
    gryvane::PlotFormView *v = view();
    if (!v) return;
    xplot_box(windownum, v->toggle("toggleButton17") ? 0 : 1);
    xplot_clear(windownum);
}

void Plot_noimageback() {
    gryvane::PlotFormView *v = view();
    if (!v) return;
    xplot_do_mapping(windownum, v->toggle("toggleButton16") ? 0 : 1);
}

// Only hides the dialog: the widgets, the created flag and the view remain, so the next
// Plot_settings takes the reuse path.
void Plot_plotsetexit() {
    PlotDialogState &s = W_vexatateplot[PLOT_SETTING_DIALOG];
    if (s.top) UxPopdownInterface(s.top);
    s.shown = 0;
}

void Plot_plotsetdestroy() {
    PlotDialogState &s = W_vexatateplot[PLOT_SETTING_DIALOG];
    s.created = s.shown = 0;
    s.top = nullptr;
    // Fetched before the registration is cleared, since the lookup could not find it afterwards,
    // and deleted last so that no lookup returns a freed view. A view of another class casts to
    // null and is not deleted.
    gryvane::PlotFormView *v = view();
    gryvane::set_plot_form_view(PLOT_SETTING_DIALOG, nullptr);
    delete dynamic_cast<gryvane::MotifPlotFormView *>(v);
}
