// Plot front end: the annotation-list parser of the axis settings and the start-up reset.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "plot/plot.h"

#include "app/journal.h"

namespace {

bool separator(char c) { return c == ' ' || c == ',' || c == ';'; }

// Parses one entry at *p: a value, then a number or a quoted text. False when none.
bool parse_entry(const char *&p, float *axis, float *label, char **labelText) {
    while (*p && separator(*p)) ++p;
    if (!*p) return false;
    char *end = nullptr;
    double v = std::strtod(p, &end);
    if (end == p) return false;
    p = end;
    while (*p && separator(*p)) ++p;
    if (*p == '"') {
        const char *start = ++p;
        while (*p && *p != '"') ++p;
        if (labelText) {
            size_t n = size_t(p - start);
            *labelText = static_cast<char *>(std::malloc(n + 1));
            if (*labelText) {
                std::memcpy(*labelText, start, n);
                (*labelText)[n] = '\0';
            }
        }
        if (*p == '"') ++p;
        if (label) *label = float(v);
    } else {
        double w = std::strtod(p, &end);
        if (end == p) return false;
        p = end;
        if (label) *label = float(w);
    }
    if (axis) *axis = float(v);
    return true;
}

}  // namespace

int frst_anal_list_values(char *text, int *count) {
    int n = 0;
    if (text) {
        for (char *c = text; *c; ++c)
            if ((unsigned char)*c < 32) *c = ' ';
        const char *p = text;
        while (parse_entry(p, nullptr, nullptr, nullptr)) ++n;
    }
    if (count) *count = n;
    return n;
}

int anal_list_values(char *text, float *axisValues, float *labelValues, char **labelTexts,
                     int *count, int capacity) {
    int n = 0;
    if (text && axisValues && labelValues) {
        const char *p = text;
        while (n < capacity) {
            char *label = nullptr;
            if (!parse_entry(p, &axisValues[n], &labelValues[n], &label)) break;
            if (labelTexts) labelTexts[n] = label;
            else std::free(label);
            ++n;
        }
    }
    if (count) *count = n;
    return n;
}

// Stand-in: resets the contour-label settings of every window.
void vexa_init_plot_stack() { init_Gfx(); }

// Stand-in: no plot window is shown.
int is_any_plot_window() { return 0; }

// Stand-ins: the curve settings are not stored yet; the choices are recorded.
void set_color(int code) { gryvane::note_call("set_color", std::to_string(code)); }
void Plot_typecurve(int n) { gryvane::note_call("Plot_typecurve", std::to_string(n)); }
void Plot_symbcurve(int n) { gryvane::note_call("Plot_symbcurve", std::to_string(n)); }
