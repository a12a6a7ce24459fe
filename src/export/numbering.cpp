// Numbered output names, and the size lines of the export panel.
#include <cctype>
#include <cstdio>
#include <strings.h>
#include <unistd.h>

#include "app/app.h"
#include "export/export.h"
#include "modis/modis.h"
#include "proj/proj.h"

// Finds a free output name by numbering its stem, and builds the size lines of the export panel.
// UNIQUE_NAME remembers the stems that earlier calls numbered, so an occupied "map1.jpg" leads to
// "map2.jpg" and not to "map11.jpg". The panel functions take their sizes from output_sizes and
// reach the panel through a view pointer that is never null.
std::string UNIQUE_NAME[UNIQUE_NAME_COUNT];

namespace {

ExportPanelView noPanel;
ExportPanelView *panel = &noPanel;

bool readable(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// An empty tail passes, so a stem equal to a stored slot matches it too.
bool all_digits(const std::string &s, size_t from) {
    for (size_t i = from; i < s.size(); i++)
        if (!std::isdigit((unsigned char)s[i])) return false;
    return true;
}

// Width and height the chosen mode produces.
void output_sizes(bool forced, int *width, int *height) {
    // The requested size counts only for the text line; set_widgetsizes passes false, so its
    // fields show the user geometry or, failing that, the source size.
    if (forced && FORCETONOPROJ) {
        *width = TOWOMOD.requestedWidth, *height = TOWOMOD.requestedHeight;
    } else if (USERGEOMETRY.width > 0 && USERGEOMETRY.height > 0) {
        *width = USERGEOMETRY.width, *height = USERGEOMETRY.height;
    } else {
        *width = GEOMETRY.sdsWidth, *height = GEOMETRY.sdsHeight;
    }
}

}  // namespace

ExportPanelView &export_panel_view() { return *panel; }
// The view is not owned here: it must outlive its registration, and null puts the default back.
void set_export_panel_view(ExportPanelView *view) { panel = view ? view : &noPanel; }

bool set_unique_name(std::string &path) {
    if (!readable(path)) return true;
    if (UNIQUE_NAME[0].empty())
        for (std::string &slot : UNIQUE_NAME) slot.clear();
    // The extension is looked for in the file name only, never in a directory name.
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A leading dot is part of the name: "/out/.cfg" has no extension and its number goes at the
    // end.
    const bool hasExt = dot != std::string::npos && dot >= nameStart && dot >= 1 && dot > nameStart;
    std::string stem = hasExt ? path.substr(0, dot) : path;
    const std::string ext = hasExt ? path.substr(dot) : std::string();
    bool matched = false;
    for (const std::string &slot : UNIQUE_NAME) {
        if (slot.empty() || slot.size() > stem.size()) continue;
        if (strncasecmp(slot.c_str(), stem.c_str(), slot.size()) != 0) continue;
        // Only a number added by an earlier call is stripped: "abc" is not "a" numbered.
        if (!all_digits(stem, slot.size())) continue;
        // The stored spelling replaces the typed one: with "map" stored, "MAP2" continues as
        // "map".
        stem = slot;
        matched = true;
        break;
    }
    if (!matched) {
        std::string *empty = nullptr;
        for (std::string &slot : UNIQUE_NAME)
            if (slot.empty()) {
                empty = &slot;
                break;
            }
        // With no slot free the table starts over, and stems it forgets are treated as new names.
        if (!empty) {
            for (int i = 0; i < 32; i++) UNIQUE_NAME[i].clear();
            empty = &UNIQUE_NAME[0];
        }
        *empty = stem;
    }
    // Counting restarts at 1 on each call, so gaps are filled; when all 99 are taken, path stays
    // unchanged.
    for (int n = 1; n <= 99; n++) {
        const std::string candidate = stem + std::to_string(n) + ext;
        if (!readable(candidate)) {
            path = candidate;
            return true;
        }
    }
    return false;
}

void set_text2(const std::string &path) {
    const size_t slash = path.rfind('/');
    export_panel_view().set_text2(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string output_size_line(int mode) {
    int width = 0, height = 0;
    output_sizes(true, &width, &height);
    const char *name = projection_name(paramsTO.code);
    char text[512] = "";
    // The width given to the empty last argument pads the line with that many trailing blanks.
    auto form = [&](const char *kind, bool named) {
        if (named)
            std::snprintf(text, sizeof text, "(%s) %s output image size: %d X %d%50s", name, kind,
                          width, height, "");
        else
            std::snprintf(text, sizeof text, "%s output image size: %d X %d%55s", kind, width,
                          height, "");
    };
    // GEOTIFF lines name the projection in any case, JPEG and HDF lines only while FORCETONOPROJ
    // is off.
    switch (mode) {
        case 1: case 8: case 101: form("JPEG", !FORCETONOPROJ); break;
        case 4: case 9: case 104: form("HDF", !FORCETONOPROJ); break;
        case 10: case 11: case 100: case 111: form("GEOTIFF", true); break;
        default: return std::string(87, ' ');
    }
    return text;
}

void set_output_files() {
    ExportPanelView &v = export_panel_view();
    if (!v.shown()) return;
    v.set_label81(output_size_line(OUTFILE.mode));
    v.set_label82("Select \"Set seprojection geometry\" to modify the output parameters" +
                  std::string(10, ' '));
}

void set_widgetsizes(int flag) {
    int width = 0, height = 0;
    output_sizes(false, &width, &height);
    export_panel_view().show_size_fields(flag == 1, width, height);
}
