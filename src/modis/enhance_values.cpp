// The enhancement ranges of what the MODIS window shows, and the per-user file that keeps
// them from one run to the next ("LastEnhance").
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "modis/modis.h"
#include "modis/modis_window.h"

namespace {

// Up to `max` numbers that a float holds, at the start of `line`, separated by blanks; the count read.
int read_numbers(const char *line, double *out, int max) {
    int n = 0;
    const char *p = line;
    while (n < max) {
        char *end = nullptr;
        errno = 0;
        const double v = std::strtod(p, &end);
        if (end == p || !std::isfinite(v) || std::fabs(v) > 3.4e38) break;
        out[n++] = v;
        p = end;
    }
    return n;
}

// A group line: all six numbers, or the group is left as it was.
bool read_group(const char *line, float *group) {
    double v[6];
    if (read_numbers(line, v, 6) < 6) return false;
    for (int i = 0; i < 6; ++i) group[i] = float(v[i]);
    return true;
}

std::string group_line(const float *g) {
    char line[256];
    std::snprintf(line, sizeof line, "%g %g %g %g %g %g\n", double(g[0]), double(g[1]),
                  double(g[2]), double(g[3]), double(g[4]), double(g[5]));
    return line;
}

// The group that the window's content (or, for an RGB composite and a plane, the RGB mode)
// uses; null in simple-log mode.
float *enhanced_group() {
    RgbEnhancement &e = RGBSHIFT;
    switch (MAINWINDOWTYPE) {
    case 2: return e.thermal_anomalies;
    case 3: return e.thermal_bands;
    case 4: return e.ice_water;
    case 5: return e.vegetation;
    default: break;
    }
    switch (e.mode) {
    case 0: return e.linear;
    case 1: return e.log;
    case 4: return e.browse;
    default: return nullptr;
    }
}

}  // namespace

void do_MODIS_image_enhance(double redMin, double redMax, double greenMin, double greenMax,
                            double blueMin, double blueMax) {
    if (float *g = enhanced_group()) {
        const double v[6] = {redMin, redMax, greenMin, greenMax, blueMin, blueMax};
        for (int i = 0; i < 6; ++i) g[i] = float(v[i]);
    }
    build_rgb_image_preview_select();
    gryvane::rebuild_shown_modis_window();
}

void save_user_enhance_values() {
    const RgbEnhancement &e = RGBSHIFT;
    const AutoColorStretch &a = AUTOCOLORSTR;
    char line[512];
    std::snprintf(line, sizeof line, "%d\n", int(e.mode));
    std::string text = line;
    text += group_line(e.linear);
    text += group_line(e.log);
    text += group_line(e.thermal_anomalies);
    text += group_line(e.thermal_bands);
    std::snprintf(line, sizeof line, "%d %f %f %f %f %f %f\n", a.automatic,
                  double(a.values[0]), double(a.values[1]), double(a.values[2]),
                  double(a.values[3]), double(a.values[4]), double(a.values[5]));
    text += line;
    text += group_line(e.ice_water);
    text += group_line(e.vegetation);
    text += group_line(e.browse);
    char path[1024];
    gryvane::settings_path("LastEnhance", path, sizeof path);
    gryvane::write_settings_file(path, text.data(), text.size());
}

void load_user_enhance_values() {
    RgbEnhancement &e = RGBSHIFT;
    AutoColorStretch &a = AUTOCOLORSTR;
    a.automatic = 8421;
    char path[1024];
    gryvane::settings_path("LastEnhance", path, sizeof path);
    FILE *f = std::fopen(path, "r");
    if (!f) return;  // no file: the automatic stretch stays on
    char lines[9][512] = {};
    int count = 0;
    while (count < 9 && std::fgets(lines[count], sizeof lines[count], f)) {
        // A line longer than the buffer is cut; its rest is skipped.
        const std::string got = lines[count];
        if (!got.empty() && got.back() != '\n') {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
        ++count;
    }
    std::fclose(f);
    double v[7];
    if (count > 0 && read_numbers(lines[0], v, 1) == 1) {
        const double mode = v[0];
        e.mode = mode >= 0 && mode <= 4 && mode == std::floor(mode) ? int32_t(mode) : 0;
    }
    float *groups[4] = {e.linear, e.log, e.thermal_anomalies, e.thermal_bands};
    for (int i = 0; i < 4; ++i)
        if (count > i + 1) read_group(lines[i + 1], groups[i]);
    if (count > 5) {
        const int n = read_numbers(lines[5], v, 7);
        if (n >= 1 && std::fabs(v[0]) < 2147483647.0) a.automatic = int(v[0]);
        if (n == 7)
            for (int i = 0; i < 6; ++i) a.values[i] = float(v[i + 1]);
    }
    if (count > 6) read_group(lines[6], e.ice_water);
    if (count > 7) read_group(lines[7], e.vegetation);
    const int browseRead = count > 8 ? read_numbers(lines[8], v, 6) : 0;
    if (browseRead < 4) {
        static const float reset[6] = {0, 1, 0, 1, 0, 1};
        for (int i = 0; i < 6; ++i) e.browse[i] = reset[i];
    } else if (browseRead == 6) {
        for (int i = 0; i < 6; ++i) e.browse[i] = float(v[i]);
    }
    if (a.automatic == 8421) a.automatic = 0;
}
