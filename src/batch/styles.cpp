// Colour, colour-table, paper and image-kind names of command lines, and colour tables read
// from text files.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <strings.h>

#include "app/app.h"
#include "batch/batch.h"
#include "modis/modis.h"

namespace {

struct StyleName {
    const char *name;
    int code;
};

// Try order at each position: a name that begins another ("GREY", "RAINBOW1") comes after it.
const StyleName kColors[] = {{"RED", 2},      {"BLUE", 6},    {"MAGENTA", 4},     {"BLACK", 0},
                             {"GREEN", 3},    {"FOREST", 8},  {"SIENNA", 9},      {"YELLOW", 10},
                             {"CORAL", 11},   {"VIOLET", 12}, {"PLUM", 13},       {"CYAN", 14},
                             {"TURQUOISE", 15}, {"WHITE", 1}, {"TRANSPARENT", 5}, {"CURRENT", 16}};
const StyleName kLuts[] = {{"Grey16", 13},     {"Rainbow16", 14},  {"Grey", 1},      {"Rainbow0", 2},
                           {"Rainbow1", 3},    {"Rainbow2", 4},    {"Rainbow3", 5},  {"Rainbow4", 6},
                           {"Geodesic", 7},    {"Seismic", 8},     {"Topographic", 9},
                           {"Additive", 10},   {"Cee", 11},        {"X11", 12}};
const StyleName kPapers[] = {{"A4", 1}, {"A3", 2}, {"B5", 3}, {"USLETTER", 4}, {"USLEGAL", 5}};
const StyleName kImageKinds[] = {{"SDS", 1}, {"RGB", -1}};  // -1: the current composite type

// Scans every position of the text; at each one the names are tried in table order. With
// `last` the last name found wins, otherwise the first one at the earliest position.
template <size_t N>
int scan_names(const char *text, const StyleName (&names)[N], bool last, int none) {
    if (!text) return none;
    int found = none;
    for (const char *p = text; *p; p++) {
        for (const StyleName &n : names) {
            if (strncasecmp(p, n.name, strlen(n.name)) != 0) continue;
            if (!last) return n.code;
            found = n.code;
        }
    }
    return found;
}

// Parses one integer of a colour-table line; false when there is none.
bool next_number(const char *&p, long &value) {
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p) return false;
    value = errno == ERANGE ? (v < 0 ? -1 : 256) : v;  // out of range either way
    p = end;
    return true;
}

uint16_t component(long v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

int Ftrdec_colorstyle(const char *text) { return scan_names(text, kColors, false, 1); }

int Ftrdec_lutstyle(const char *text) { return scan_names(text, kLuts, false, -1); }

int Ftrdec_paperformat(const char *text) { return scan_names(text, kPapers, true, 1); }

bool gryvane::names_colour(const char *text) { return scan_names(text, kColors, false, -1) >= 0; }

namespace {
template <size_t N>
std::string listed(const StyleName (&names)[N]) {
    std::string list;
    for (const StyleName &n : names) list += (list.empty() ? "" : ", ") + std::string(n.name);
    return list;
}
}  // namespace

std::string gryvane::colour_names() { return listed(kColors); }

std::string gryvane::colour_table_names() { return listed(kLuts); }

int Ftrdec_imagestyle(const char *text) {
    const int kind = scan_names(text, kImageKinds, true, -1);
    return kind == 1 ? 1 : MAINWINDOWTYPE;
}

int check_and_read_lut(const char *name, uint16_t *red, uint16_t *green, uint16_t *blue) {
    for (int i = 0; i < 256; i++) red[i] = green[i] = blue[i] = 0;
    if (!name || !*name) return 0;
    std::ifstream in(name);
    if (!in && MAPDIRECT && *MAPDIRECT) {
        const std::string maps = MAPDIRECT;
        in.open(maps + "/Luts/" + name);
        if (!in) {
            std::string parent = maps;
            while (!parent.empty() && parent.back() == '/') parent.pop_back();
            const size_t cut = parent.rfind('/');
            parent = cut == std::string::npos ? std::string() : parent.substr(0, cut);
            in.clear();
            in.open(parent + "/Luts/" + name);
        }
    }
    if (!in) return 0;
    std::string line;
    while (std::getline(in, line)) {
        const char *p = line.c_str();
        long v[4];
        bool complete = true;
        for (long &x : v)
            if (!next_number(p, x)) complete = false;
        if (!complete) break;
        if (v[0] < 0 || v[0] > 255) continue;
        red[v[0]] = component(v[1]);
        green[v[0]] = component(v[2]);
        blue[v[0]] = component(v[3]);
    }
    return 1;
}
