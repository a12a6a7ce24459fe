// Plot front end: the annotation-list parser of the axis settings and the start-up reset.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plot/plot.h"

#include "app/journal.h"

namespace {

struct Keyword {
    const char *name;
    int code;
};

// Colour codes of the curve and object colours; 13-15 have no keyword.
const Keyword kColors[] = {
    {"RED", 0},     {"BLUE", 1},   {"MAGENTA", 2}, {"BLACK", 3},     {"GREEN", 4},
    {"FOREST", 5},  {"SIENNA", 6}, {"YELLOW", 7},  {"CORAL", 8},     {"VIOLET", 9},
    {"PLUM", 10},   {"CYAN", 11},  {"TURQUOISE", 12}, {"WHITE", 16}, {"TRANSP", 17},
    {"UNDEF", 99},
};
// Line styles; to the plotting calls 1 means no line.
const Keyword kLines[] = {
    {"SOLID", 0}, {"NOLINE", 1},   {"MICRODASH", 2}, {"SMALLDASH", 3},
    {"DASH", 4},  {"LONGDASH", 5}, {"DASHDOT", 6},   {"LINEDOT", 7},
};
// Marks; the names beginning with F are the filled shapes.
const Keyword kMarks[] = {
    {"NOMARK", 0},   {"BIGDOT", 1},        {"SMALLDOT", 2},       {"CROSS", 3},
    {"X", 4},        {"SQUARE", 5},        {"DIAMOND", 6},        {"TRIANGLEUP", 7},
    {"TRIANGLEDOWN", 8}, {"CIRCLE", 9},    {"FSQUARE", 10},       {"FDIAMOND", 11},
    {"FTRIANGLEUP", 12}, {"FTRIANGLEDOWN", 13}, {"FCIRCLE", 14},
};

template <size_t N>
int lookup(const Keyword (&table)[N], const char *name) {
    int code = -1;
    if (!name) return code;
    for (const Keyword &k : table)
        if (strcasecmp(name, k.name) == 0) code = k.code;
    return code;
}

constexpr float kUnset = 8421.0f;
constexpr size_t kWord = 64;  // working buffer: 63 characters and the end

// One entry of an annotation list: the position, a number label or a text label.
struct Entry {
    float position;
    float number;
    std::string text;
    bool quoted;
};

// Reads the word at *p (up to a blank or the end, cut to 63 characters) and moves past
// it and one more character, never beyond the end.
float read_word(const char *text, size_t length, size_t *p) {
    size_t start = *p;
    while (*p < length && text[*p] != ' ') ++*p;
    std::string word(text + start, std::min(*p - start, kWord - 1));
    if (*p < length) ++*p;
    float v = kUnset;
    std::sscanf(word.c_str(), "%g", &v);
    return v;
}

// The scan of both passes; `store` receives each entry and says whether to go on.
template <typename F>
int scan(char *text, F store) {
    if (!text) return 0;
    for (char *c = text; *c; ++c)
        if (static_cast<signed char>(*c) < 32) *c = ' ';
    size_t length = std::strlen(text), p = 0;
    int count = 0;
    for (;;) {
        while (p < length && text[p] == ' ') ++p;
        if (p >= length) break;
        float position = read_word(text, length, &p);
        if (position == kUnset) continue;
        while (p < length && text[p] == ' ') ++p;
        Entry e{position, position, std::string(), false};
        if (p >= length) {
            // The last word of the list is its own label.
        } else if (text[p] == '"') {
            size_t start = ++p;
            while (p < length && text[p] != '"') ++p;
            e.text.assign(text + start, std::min(p - start, kWord - 1));
            e.quoted = true;
            e.number = 0.0f;
        } else {
            e.number = read_word(text, length, &p);
        }
        ++count;
        if (!store(e, count)) break;
    }
    return count;
}

}  // namespace

int colorstyle(const char *name) { return lookup(kColors, name); }
int linestyle(const char *name) { return lookup(kLines, name); }
int symbstyle(const char *name) { return lookup(kMarks, name); }

int frst_anal_list_values(char *text, int *count) {
    int n = scan(text, [](const Entry &, int) { return true; });
    if (count) *count = n;
    return n;
}

int anal_list_values(char *text, float *positions, float *numbers, char **texts, int *count,
                     int max) {
    int n = 0;
    if (max > 0 && positions && numbers) {
        n = scan(text, [&](const Entry &e, int k) {
            int i = k - 1;
            positions[i] = e.position;
            numbers[i] = e.number;
            if (texts) {
                std::free(texts[i]);
                texts[i] = e.quoted ? strdup(e.text.c_str()) : nullptr;
            }
            return k < max;
        });
    }
    if (count) *count = n;
    return n;
}

int vexa_no_blk(int *first, const char *text) {
    if (!text || !text[0] || text[0] == '#') return 0;
    int k = 0;
    while (text[k] == ' ') ++k;
    *first = k;
    return text[k] ? 1 : 0;
}

void vexa_dec_string(const char *text, char *out) {
    int first = 0;
    if (!vexa_no_blk(&first, text)) {
        out[0] = '\0';
        return;
    }
    std::memmove(out, text + first, std::strlen(text + first) + 1);
}

void vexa_dec_1_data(const char *text, int *out) {
    int v = 0;
    if (!text || std::sscanf(text, "%d", &v) != 1) v = 0;
    *out = v;
}

// Start-up reset of the plot front end, before the engine's own defaults.
void vexa_init_plot_stack() {
    std::string extract = std::string(OUTPUTDIR) + "ExtractDATA";
    std::snprintf(Extract_Name, sizeof Extract_Name, "%s", extract.c_str());
    vexa_initminmax();
    vexa_initminmax3(-1);
    read_papercustomfile();
    hdf_printers_read();
    for (int n = 0; n < PLOT_WINDOWS; ++n) {
        for (int i = 0; i < PLOT_CURVES; ++i) fit_curves[n][i] = -1;
        CURVE_PARAM[n] = CurveParamRecord{};
        CURVE_PARAM[n].lineType = 2;
        CURVE_PARAM[n].mark = 1;
    }
    SETTING_PREF.xLabelRotation = 0.0f;
    SETTING_PREF.yLabelRotation = 0.0f;
    init_Gfx();
}
