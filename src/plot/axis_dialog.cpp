// The axis-setting dialog of the plot windows: one axis of the current window at a time
// (title, limits, labels, ticks, sizes, line, scale, grid and the window's margin).
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/display.h"
#include "app/forms.h"
#include "plot/axis_dialog.h"
#include "plot/plot.h"
#include "plot/plot_dialog_view.h"
#include "plot/xplot.h"

// Moves the settings of one axis between the current window's record and the dialog's widgets,
// with AXIS_TYPE (0 X, 1 Y, 2 Z) choosing the axis. Plot_axesettinginit fills the widgets from
// GRWIN, Plot_axesapplyread stores them back, and Plot_axesapplyX does that and then refreshes the
// plot. Scale, grid style, colour, axis visibility and margin skip Apply and go into the record at
// once. Because the widgets are shared by the three axes, Plot_gridaxix has to store the old axis
// before it switches and refills them. The dialog's state lives in W_vexatateplot and its view is
// looked up anew by each handler.
int AXIS_TYPE = 0;

namespace {

constexpr int AXIS_DIALOG = 5;
constexpr size_t TITLE_ROOM = 512;   // an axis title field
constexpr size_t FORMAT_ROOM = 50;   // a label format field
constexpr size_t ANNOTATION_ROOM = 10000;

// Null while the dialog is popped down, so functions that refresh through it do nothing then.
// Those that must also work on a hidden dialog call plot_form_view directly.
gryvane::PlotFormView *shown_view() {
    return W_vexatateplot[AXIS_DIALOG].shown ? gryvane::plot_form_view(AXIS_DIALOG) : nullptr;
}

// A zero from get_emptywin is what counts as empty here.
bool window_empty() { return get_emptywin(windownum) == 0; }

// The range check comes first because windownum indexes VIEW3D.
bool view3d() { return windownum >= 0 && windownum < PLOT_WINDOWS && VIEW3D[windownum].on; }

const char *const kAxisEntries[3] = {"menu10_p1_b44", "menu10_p18_b4", "menu10_p18_b5"};
const char *const kAxisTitles[3] = {"drawing_X_axis", "drawing_Y_axis", "drawing_Z_axis"};
// Indexed by the colour number 0 to 4, which is the menu position less one; see Plot_coloraxis.
const char *const kColourEntries[5] = {"menu6_p1_b109", "menu6_p1_b110", "menu6_p1_b111",
                                       "menu6_p1_b112", "menu6_p1_b113"};
const char *const kGridEntries[3] = {"menu10_p1_b27", "menu10_p1_b28", "menu10_p7_b1"};
// Default label step, tick step, reference, thickness, title and label height by axis.
struct AxisDefaults {
    int labelStep;
    float tickStep, reference;
    int thickness;
    float titleHeight, labelHeight;
};
// X and Y rows only, so callers must rule out the Z axis before indexing.
const AxisDefaults kDefaults[2] = {{-1, -1.0f, -1.0f, 1, 1.0f, 1.0f}, {-1, -1.0f, -1.0f, 1, 1.0f, 0.0f}};

std::string format(const char *f, double v) {
    // Large enough for the longest number used here: FLT_MAX as "%.2f" takes 42 characters.
    char text[64];
    std::snprintf(text, sizeof text, f, v);
    return text;
}
std::string format_int(const char *f, int v) {
    char text[64];
    std::snprintf(text, sizeof text, f, v);
    return text;
}

// Formatted input of one number: leading blanks skipped, the leading number counts.
bool read_double(const std::string &text, float *out) {
    float v = 0.0f;
    // On failure the target is left alone, which lets callers keep the old setting when a field is
    // blank or unreadable. "12abc" reads as 12.
    if (std::sscanf(text.c_str(), "%g", &v) != 1) return false;
    *out = v;
    return true;
}

// A value for an editor whose text Apply stores back: `digits` significant digits when
// they read back as the same value, more when not, or an axis set to 901900000 ..
// 901905000 would show 9.019e+08 twice and lose its range at the next Apply. The unset
// limits (+-FLT_MAX) keep their short text.
std::string editor_text(float v, int digits) {
    if (std::fabs(v) == FLT_MAX) return format("%.4g", double(v));
    std::string text;
    // Nine significant digits are enough to restore any float, so the loop needs no further step.
    // Starting at 4 digits, 901900000 stops at once with 9.019e+08, while 901905000 goes on to 6
    // digits and shows 9.01905e+08.
    for (int p = digits; p <= 9; ++p) {
        text = format(("%." + std::to_string(p) + "g").c_str(), double(v));
        float back = 0.0f;
        if (read_double(text, &back) && back == v) break;
    }
    return text;
}
bool read_int(const std::string &text, int *out) {
    const char *p = text.c_str();
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(p, &end, 10);
    // No digits at all means failure with the target untouched. "4.7" gives 4, and values beyond
    // the int range are clamped to its ends.
    if (end == p) return false;
    *out = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
    return true;
}

// Returns the record's own buffer, so writing through it changes the title directly; such text
// must fit TITLE_ROOM with its terminator.
char *axis_title(int a) {
    PlotWindowRecord &g = *GRWIN;
    return a == 0 ? g.xUnits : a == 1 ? g.yUnits : g.zUnits;
}

// The length test guarantees that the format and its terminator fit the record's field when Apply
// copies it.
bool format_ok(const char *f) { return std::strlen(f) < FORMAT_ROOM && Format_valid(f); }

}  // namespace

namespace gryvane {

std::string flit_lf(const std::string &text, size_t room) {
    std::string out;
    for (char c : text) {
        std::string piece = c == '\n' ? std::string("\\n") : std::string(1, c);
        // room includes the terminator. A newline grows to two characters and is added whole or
        // not at all: with room 4, "ab" plus a newline stops at "ab" rather than ending in half an
        // escape.
        if (out.size() + piece.size() + 1 > room) break;
        out += piece;
    }
    return out;
}

std::string axis_annotation_text(const AxisRecord &axis) {
    std::string out;
    bool valid = format_ok(axis.labelFormat);
    for (int k = 0; k < axis.annotCount; ++k) {
        char line[512];
        // One line per entry: its own label in quotes if it has one, else its value in the axis's
        // label format, else the value with one decimal. Absent arrays read as no label and 0.
        const char *label = axis.annotTexts ? axis.annotTexts[k] : nullptr;
        double position = axis.annotAxis ? axis.annotAxis[k] : 0.0;
        double value = axis.annotValues ? axis.annotValues[k] : 0.0;
        if (label && label[0]) {
            std::snprintf(line, sizeof line, "%g \t \"%s\"\n", position, label);
        } else if (valid) {
            char number[256];
            format_label_value(number, sizeof number, axis.labelFormat, value);
            std::snprintf(line, sizeof line, "%g \t %s\n", position, number);
        } else {
            std::snprintf(line, sizeof line, "%g %.1f\n", position, value);
        }
        // Stops before the line that would overfill the text field, so the list ends on a whole
        // entry.
        if (out.size() + std::strlen(line) >= ANNOTATION_ROOM) break;
        out += line;
    }
    return out;
}

}  // namespace gryvane

void Plot_flitLF(char *text) {
    if (!text || !text[0]) return;
    // Works in place and may lengthen the text by one byte per newline, so the caller's buffer
    // must hold TITLE_ROOM bytes whatever the length of the input.
    std::string out = gryvane::flit_lf(text, TITLE_ROOM);
    std::memcpy(text, out.c_str(), out.size() + 1);
}

void Plot_axis_settings(Widget w) {
    // Selects the window first, since the emptiness test and the filling below depend on
    // windownum.
    if (w && XtWindow(w)) set_windownum(XtWindow(w));
    if (window_empty()) return;
    PlotDialogState &s = W_vexatateplot[AXIS_DIALOG];
    bool first = !s.created;
    if (first) {
        s.top = create_drawing_X_axis();
        if (!s.top) return;
    }
    if (s.shown) UxPopdownInterface(s.top);
    UxPopupInterface(s.top, XtGrabNone);
    // Must be set before the three calls below, because shown_view returns null until then and the
    // dialog would open unfilled.
    s.shown = 1;
    Plot_widget_axis_title();
    Plot_axesettingsensitive();
    Plot_axesettinginit();
    if (first) {
        setwindowcolormap(0, XtParent(s.top), nullptr);
        s.created = 1;
    }
}

void Plot_widget_axis_title() {
    gryvane::PlotFormView *v = shown_view();
    if (!v || AXIS_TYPE < 0 || AXIS_TYPE > 2) return;
    v->set_title(kAxisTitles[AXIS_TYPE]);
    v->set_menu("menu55", kAxisEntries[AXIS_TYPE]);
}

void Plot_axesettingmap() {
    gryvane::PlotFormView *v = gryvane::plot_form_view(AXIS_DIALOG);
    if (!v) return;
    bool flat = !view3d();
    // The margin toggle applies to flat plots, and the scale menu to their X and Y axes; both
    // disappear in a 3-D view.
    v->set_mapped("toggleButton32", flat);
    v->set_mapped("menu22", flat && AXIS_TYPE < 2);
}

void Plot_axesettingsensitive() {
    gryvane::PlotFormView *v = shown_view();
    if (!v) return;
    Plot_axesettingmap();
    bool flat = !view3d();
    v->set_sensitive(kAxisEntries[2], !flat);
    v->set_sensitive("menu27", flat);
    // The Z axis cannot stay selected in a flat plot. Plot_gridaxix calls back into this function,
    // but with AXIS_TYPE already 0, so the recursion ends after one round.
    if (flat && AXIS_TYPE == 2) Plot_gridaxix(0);
}

void Set_tickflag() {
    gryvane::PlotFormView *v = shown_view();
    if (!v || !GRWIN || AXIS_TYPE < 0 || AXIS_TYPE > 2) return;
    int style = GRWIN->axis[AXIS_TYPE].gridStyle;
    // Styles 11 and 12, stored by Plot_gridstyX, select the same entries as 1 and 2.
    int entry = style == 1 || style == 11 ? 1 : style == 2 || style == 12 ? 2 : 0;
    v->set_menu("menu27", kGridEntries[entry]);
}

void Plot_widget_axis() {
    gryvane::PlotFormView *v = shown_view();
    if (!v || !GRWIN || AXIS_TYPE < 0 || AXIS_TYPE > 2) return;
    int type = GRWIN->axis[AXIS_TYPE].type;
    v->set_menu("menu22", type == 1 ? "menu10_p1_b19" : "menu10_p1_b18");
}

void Plot_widget_menu30() {
    gryvane::PlotFormView *v = gryvane::plot_form_view(AXIS_DIALOG);
    if (!v || !GRWIN || AXIS_TYPE < 0 || AXIS_TYPE > 2) return;
    int colour = GRWIN->axis[AXIS_TYPE].color;
    // A colour outside the five entries leaves the menu as it was.
    if (colour >= 0 && colour < 5) v->set_menu("menu30", kColourEntries[colour]);
}

void Plot_axesettinginit() {
    gryvane::PlotFormView *v = shown_view();
    if (!v || !GRWIN || AXIS_TYPE < 0 || AXIS_TYPE > 2) return;
    const int a = AXIS_TYPE;
    PlotWindowRecord &g = *GRWIN;
    AxisRecord &axis = g.axis[a];
    // textSize holds the title heights at 1 to 3 and the label heights at 4 to 6. The references
    // make the correction of non-positive heights below reach the record, not just the fields.
    float &titleHeight = g.textSize[1 + a];
    float &labelHeight = g.textSize[4 + a];
    if (titleHeight <= 0.0f) titleHeight = 1.0f;
    if (labelHeight <= 0.0f) labelHeight = 1.0f;
    v->set_text("text64", format("%g", double(axis.tickStep)));
    v->set_text("text63", format_int("%d", axis.labelStep));
    v->set_text("text67", editor_text(axis.reference, 3));
    v->set_text("text17", format_int("%d", axis.thickness));
    v->set_text("text22", format("%.2f", double(axis.labelAngle)));
    v->set_text("text78", format("%.2f", double(titleHeight)));
    v->set_text("text83", format("%.2f", double(labelHeight)));
    // limits keeps the three lower ends first and the upper ends three places later: for Y these
    // are 1 and 4.
    v->set_text("text59", editor_text(g.limits[a], 4));
    v->set_text("text60", editor_text(g.limits[3 + a], 4));
    v->set_text("text66", axis_title(a));
    v->set_text("text65", axis.labelFormat);
    Plot_widget_axis();
    Plot_widget_menu30();
    // The same field and labelStep value serve both scales, so the caption has to follow the type.
    v->set_label("label98", axis.type == 1 ? "Minor tick number" : "Label step (ticks)");
    v->set_toggle("toggleButton32", g.pad == 0);
    v->set_toggle("toggleButton30", axis.noLabel != 0);
    v->set_toggle("toggleButton28", axis.noAxis != 0);
    Set_tickflag();
    v->set_text("scrolledText22", gryvane::axis_annotation_text(axis));
}

void Plot_axesapplyread() {
    gryvane::PlotFormView *v = gryvane::plot_form_view(AXIS_DIALOG);
    if (!v || !GRWIN || window_empty()) return;
    const int a = AXIS_TYPE;
    if (a != 0 && a != 1) return;  // the Z axis keeps its settings
    v->set_busy("pushButton71", true);
    PlotWindowRecord &g = *GRWIN;
    AxisRecord &axis = g.axis[a];
    // Unreadable text in these fields keeps the stored value. Thickness and rotation behave
    // differently: a thickness of 0 or 31, or a rotation of 400, falls back to 1 or 0.
    read_double(v->text("text64"), &axis.tickStep);
    read_int(v->text("text63"), &axis.labelStep);
    read_double(v->text("text59"), &g.limits[a]);
    read_double(v->text("text60"), &g.limits[3 + a]);
    read_double(v->text("text67"), &axis.reference);
    int thickness = 0;
    axis.thickness = read_int(v->text("text17"), &thickness) && thickness >= 1 && thickness <= 30 ? thickness : 1;
    float rotation = 0.0f;
    axis.labelAngle = read_double(v->text("text22"), &rotation) && rotation >= -360.0f && rotation <= 360.0f
                          ? rotation : 0.0f;
    for (int k : {1 + a, 4 + a}) {
        // Done before reading, so that unreadable text leaves a height of 1 instead of a
        // non-positive one.
        if (g.textSize[k] <= 0.0f) g.textSize[k] = 1.0f;
        read_double(v->text(k == 1 + a ? "text78" : "text83"), &g.textSize[k]);
    }
    std::string title = gryvane::flit_lf(v->text("text66"), TITLE_ROOM);
    // A cleared field is stored as one blank, so the record's title does not become an empty
    // string.
    if (title.empty()) title = " ";
    std::memcpy(axis_title(a), title.c_str(), title.size() + 1);
    std::string labelFormat = v->text("text65");
    if (!format_ok(labelFormat.c_str())) {
        // A rejected format is cleared in the record and in the field, so the two keep showing the
        // same thing.
        axis.labelFormat[0] = '\0';
        v->set_text("text65", axis.labelFormat);
    } else {
        std::memcpy(axis.labelFormat, labelFormat.c_str(), labelFormat.size() + 1);
    }
    v->set_busy("pushButton71", false);
}

void Plot_gridaxix(int axis) {
    // The fields still belong to the old axis at this point; changing AXIS_TYPE first would store
    // its values in the new axis.
    Plot_axesapplyread();
    AXIS_TYPE = axis;
    Plot_widget_axis_title();
    Plot_axesettingsensitive();
    Plot_axesettinginit();
}

void Plot_axesapplyX() {
    if (window_empty()) return;
    Plot_axesapplyread();
    if (view3d()) xplot_clear(windownum);
    else xplot_redrawindow(windownum);
    if (gryvane::PlotFormView *v = gryvane::plot_form_view(AXIS_DIALOG)) v->set_busy("pushButton71", false);
}

void Plot_axedefX2() {
    const int a = AXIS_TYPE;
    if ((a != 0 && a != 1) || !GRWIN) return;
    int n = windownum;
    PlotWindowRecord &g = *GRWIN;
    float lo = a == 0 ? xmiDef[n] : ymiDef[n], hi = a == 0 ? xmaDef[n] : ymaDef[n];
    // Equal defaults mean no default range for this window, so the bounding box is used. It holds
    // both lower ends first, which puts Y at 1 and 3.
    if (lo == hi) {
        lo = Bound_box[a];
        hi = Bound_box[2 + a];
    }
    g.limits[a] = lo;
    g.limits[3 + a] = hi;
    if (g.axis[a].type == 3 || g.axis[a].type == 4) {
        int d, m, s;
        // The limits are passed by address, so the fields are filled after these calls; the three
        // parts returned are not needed.
        plot_axis_deg(&g.limits[a], &d, &m, &s);
        plot_axis_deg(&g.limits[3 + a], &d, &m, &s);
    }
    if (gryvane::PlotFormView *v = shown_view()) {
        // The limits are already in the record, but the values below go into the fields alone and
        // reach the axis with the next Apply.
        const AxisDefaults &def = kDefaults[a];
        const CurveParamRecord &p = CURVE_PARAM[n];
        float rotation = a == 0 ? SETTING_PREF.xLabelRotation : SETTING_PREF.yLabelRotation;
        v->set_text("text59", editor_text(g.limits[a], 4));
        v->set_text("text60", editor_text(g.limits[3 + a], 4));
        v->set_text("text63", format_int("%d", def.labelStep));
        v->set_text("text64", format("%g", double(def.tickStep)));
        v->set_text("text67", editor_text(def.reference, 3));
        v->set_text("text17", format_int("%.d", def.thickness));
        v->set_text("text22", format("%.2f", double(rotation)));
        v->set_text("text78", format("%.2f", double(def.titleHeight)));
        v->set_text("text83", format("%.2f", double(def.labelHeight)));
        v->set_text("text65", a == 0 ? p.xFormat : p.yFormat);
        v->set_text("text66", a == 0 ? p.xTitle : p.yTitle);
    }
    xplot_redrawindow(n);
}

void Plot_linearX(Widget) {
    if ((AXIS_TYPE != 0 && AXIS_TYPE != 1) || !GRWIN) return;
    if (gryvane::PlotFormView *v = gryvane::plot_form_view(AXIS_DIALOG))
        v->set_label("label98", "Label step (ticks)");
    GRWIN->axis[AXIS_TYPE].type = 0;
    xplot_redrawindow(windownum);
}

void Plot_logarX(Widget) {
    const int a = AXIS_TYPE;
    if ((a != 0 && a != 1) || !GRWIN) return;
    PlotWindowRecord &g = *GRWIN;
    // A logarithmic axis needs positive limits. The lower one is corrected first because the upper
    // may be built on it: -5 to -1 becomes 0.1 to 0.2, and -5 to 10 becomes 0.1 to 10.
    if (g.limits[a] <= 0.0f) g.limits[a] = 0.1f;
    if (g.limits[3 + a] <= 0.0f) g.limits[3 + a] = g.limits[a] + 0.1f;
    if (g.axis[a].type != 1) {
        g.axis[a].type = 1;
        if (gryvane::PlotFormView *v = gryvane::plot_form_view(AXIS_DIALOG))
            v->set_label("label98", "Minor tick number");
    }
    xplot_redrawindow(windownum);
}

void Plot_gridstyX(int style) {
    if (!GRWIN || AXIS_TYPE < 0 || AXIS_TYPE > 2) return;
    // Adding 10 turns menu styles 1 and 2 into 11 and 12, which Set_tickflag maps back to their
    // entries.
    GRWIN->axis[AXIS_TYPE].gridStyle = style + 10;
    xplot_clear(windownum);
    Plot_redrawticktog(AXIS_TYPE == 0 ? 0 : 1);
}

void Plot_coloraxis(int entry) {
    if (!GRWIN || AXIS_TYPE < 0 || AXIS_TYPE > 2) return;
    // Menu entries count from 1 and colours from 0, so entry 1 stores colour 0.
    GRWIN->axis[AXIS_TYPE].color = entry - 1;
}

void Plot_noaxisx(Widget) {
    gryvane::PlotFormView *v = gryvane::plot_form_view(AXIS_DIALOG);
    if (!v || !GRWIN || AXIS_TYPE < 0 || AXIS_TYPE > 2) return;
    GRWIN->axis[AXIS_TYPE].noAxis = v->toggle("toggleButton28") ? 1 : 0;
    xplot_clear(windownum);
}

void Plot_unpad(Widget) {
    gryvane::PlotFormView *v = gryvane::plot_form_view(AXIS_DIALOG);
    if (!v || !GRWIN) return;
    bool state = v->toggle("toggleButton32");
    // The toggle is on when pad is 0. If it already agrees with the record there is nothing to
    // store and no redraw is needed.
    if (int(state) == int(!GRWIN->pad)) return;
    v->set_busy("toggleButton32", true);
    GRWIN->pad = state ? 0 : 1;
    if (gryvane::PlotFormView *s = shown_view()) s->set_toggle("toggleButton32", GRWIN->pad == 0);
    xplot_redrawindow(windownum);
    v->set_busy("toggleButton32", false);
}

void Plot_axesexitX() {
    PlotDialogState &s = W_vexatateplot[AXIS_DIALOG];
    if (s.top) UxPopdownInterface(s.top);
    // The widgets and the created flag stay, so the next opening reuses the dialog instead of
    // building it again.
    s.shown = 0;
}

void Plot_destroyaxesX() {
    PlotDialogState &s = W_vexatateplot[AXIS_DIALOG];
    s.created = s.shown = 0;
    s.top = nullptr;
    gryvane::PlotFormView *v = gryvane::plot_form_view(AXIS_DIALOG);
    // The view is fetched before it is unregistered, and unregistered before it is deleted, so no
    // later lookup can return a freed object. A view that is not a MotifPlotFormView casts to null
    // and is not deleted here.
    gryvane::set_plot_form_view(AXIS_DIALOG, nullptr);
    delete dynamic_cast<gryvane::MotifPlotFormView *>(v);
}
