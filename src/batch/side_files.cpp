// Side files of mosaic runs, named after the command file: the status file (one dated line
// per granule), the swath file (the corners of each granule) and the outline file written
// when the granule outlines are drawn into an RGB mosaic picture.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/staged_update.h"
#include "app/state_file.h"
#include "batch/batch.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "overlay/overlay.h"
#include "proj/proj.h"

namespace {

bool g_sideFileWarned = false;
// The swath file lists one line a granule: no run writes more than this.
constexpr size_t kSwathFileLimit = size_t(64) << 20;

std::string base_name(const char *path) {
    const std::string p = path ? path : "";
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// In the output directory a side file takes the command file's own name (its directories
// would lead out of the directory); without one it lies beside the command file.
std::string side_file(const char *suffix) {
    if (INPUTFILENAME.empty()) return "";
    if (!OUTPUTDIRECT.empty()) return OUTPUTDIRECT + "/" + base_name(INPUTFILENAME.c_str()) + suffix;
    return INPUTFILENAME + suffix;
}

// A side file that cannot be written: the first one of a run is said once, and the run
// ends in failure.
void side_file_failed(const std::string &path) {
    gryvane::note_output_failure();
    if (g_sideFileWarned) return;
    g_sideFileWarned = true;
    hdf_message(("Unable to open the side file " + path).c_str());
}

// Writes a side file through a staged copy (appended to, or `fresh` anew): it is whole or as
// it was, and a FIFO or a link at its name is refused rather than waited on or followed.
bool write_side_file(const std::string &path, bool fresh, const std::function<void(FILE *)> &write) {
    gryvane::StagedText text(path, fresh);
    if (text.file()) write(text.file());
    if (text.finish()) return true;
    side_file_failed(path);
    return false;
}

}  // namespace

namespace gryvane {
void reset_side_file_warning() { g_sideFileWarned = false; }
}  // namespace gryvane

bool companion_refused() {
    // The grid set-up has said what is wrong with the granule's metadata.
    if (!gryvane::geolocation_refusal.empty()) return true;
    if (gryvane::companion_size_refusal.empty()) return false;
    hdf_message(gryvane::companion_size_refusal.c_str());
    std::fflush(stdout);
    gryvane::note_output_failure();
    return true;
}

namespace gryvane {
namespace {

// The mosaic output the granules being added go to, and for each output the swath lines
// of its granules: a picture draws the outlines of its own granules, those of other
// mosaics of the run (data-set mosaics included) stay listed for theirs.
std::string SWATH_OUTPUT;
std::map<std::string, std::multiset<std::string>> SWATH_LINES;

// A line that a granule of another output wrote this run (lines this run did not write
// are drawn by every picture, as they were listed).
bool listed_for_another_output(const std::string &line) {
    for (const auto &entry : SWATH_LINES)
        if (entry.first != SWATH_OUTPUT && entry.second.count(line)) return true;
    return false;
}

}  // namespace

void set_swath_output(const std::string &output) { SWATH_OUTPUT = output; }

void forget_swath_lines() {
    SWATH_OUTPUT.clear();
    SWATH_LINES.clear();
}

}  // namespace gryvane

void set_status_file(const char *granulePath) {
    const std::string status = side_file("_STATUS");
    if (status.empty()) return;
    char date[20];
    GET_DATE(date);
    if (!write_side_file(status, false, [&](FILE *f) {
            std::fprintf(f, "%s :: %s\n", date, granulePath ? granulePath : "");
        }))
        return;
    if (!MISC_OPTIONS.granuleBorder) return;
    int32_t w = 0, h = 0;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&w, &h, &lat, &lon);
    double corners[8];
    if (lat && lon && w > 0 && h > 0) {
        const size_t at[4] = {0, size_t(h - 1) * w, size_t(h - 1) * w + size_t(w - 1),
                              size_t(w - 1)};
        for (int k = 0; k < 4; k++) corners[2 * k] = lat[at[k]], corners[2 * k + 1] = lon[at[k]];
    } else {
        const GranuleGeometry &g = GEOMETRY;
        const double box[8] = {g.latMin, g.lonMin, g.latMax, g.lonMin,
                               g.latMax, g.lonMax, g.latMin, g.lonMax};
        std::copy(box, box + 8, corners);
    }
    char line[1400];
    std::snprintf(line, sizeof line, "%s %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f\n",
                  base_name(granulePath).c_str(), corners[0], corners[1], corners[2], corners[3],
                  corners[4], corners[5], corners[6], corners[7]);
    if (write_side_file(side_file("_SWATHDUM"), false, [&](FILE *s) { std::fputs(line, s); }))
        gryvane::SWATH_LINES[gryvane::SWATH_OUTPUT].insert(line);
}

void quickconvert(int code, double lon, double lat, int *column, int *row) {
    if (code == 28) modimage_to_screen(lon, lat, column, row);
    else if (code != 30) modimage_to_screen2(lon, lat, column, row);
}

void convert_and_draw(int code, double lon0, double lat0, double lon1, double lat1, int colour,
                      unsigned char *buffer, int width, int height, int *column, int *row) {
    *column = *row = -1;
    if (std::fabs(lon1 - lon0) >= 100 || std::fabs(lat1 - lat0) >= 60) return;
    // Without a projection there is no position to draw at.
    if (code == 30) return;
    int x1 = -1, y1 = -1;
    quickconvert(code, lon0, lat0, column, row);
    quickconvert(code, lon1, lat1, &x1, &y1);
    auto inside = [&](int x, int y) { return x >= 0 && x < width && y >= 0 && y < height; };
    if (!inside(*column, *row) || !inside(x1, y1)) return;
    const GraphicColor &c = RGB[colour < 0 || colour > 15 ? 0 : colour];
    ze_draw_lineonmem_gryvane(*column, *row, x1, y1, 1, 0, c.red, c.green, c.blue, buffer,
                              nullptr, nullptr, width, height,
                              std::max(1, int(MISC_OPTIONS.granuleBorderWidth)));
}

void insert_granules_swath(unsigned char *buffer, int width, int height) {
    if (!MISC_OPTIONS.granuleBorder) return;
    const std::string dum = side_file("_SWATHDUM");
    if (dum.empty()) return;
    // Read only as a regular file, never through a link, without waiting on a FIFO.
    FILE *in = gryvane::open_state_file(dum.c_str(), kSwathFileLimit, O_NOFOLLOW);
    if (!in) return;
    const int code = paramsTO.code;
    std::multiset<std::string> &mine = gryvane::SWATH_LINES[gryvane::SWATH_OUTPUT];
    std::vector<std::string> others;
    char line[4096];
    const bool written = write_side_file(side_file("_SWATH"), true, [&](FILE *out) {
        while (std::fgets(line, sizeof line, in)) {
            const auto own = mine.find(line);
            if (own != mine.end()) {
                mine.erase(own);
            } else if (gryvane::listed_for_another_output(line)) {
                others.push_back(line);
                continue;
            }
            char name[1024];
            double v[8];
            if (std::sscanf(line, "%1023s%lf%lf%lf%lf%lf%lf%lf%lf", name, &v[0], &v[1], &v[2],
                            &v[3], &v[4], &v[5], &v[6], &v[7]) != 9)
                continue;
            int pos[8];
            for (int k = 0; k < 4; k++) {
                const int e = (k + 1) % 4;
                convert_and_draw(code, v[2 * k + 1], v[2 * k], v[2 * e + 1], v[2 * e],
                                 MISC_OPTIONS.granuleBorderColor, buffer, width, height, &pos[2 * k],
                                 &pos[2 * k + 1]);
            }
            std::fprintf(out, "%s", name);
            for (int k = 0; k < 4; k++)
                std::fprintf(out, "   %.4f %.4f %d %d", v[2 * k], v[2 * k + 1], pos[2 * k + 1],
                             pos[2 * k]);
            std::fprintf(out, "\n");
        }
    });
    std::fclose(in);
    if (!written) return;
    unlink(dum.c_str());
    // The lines of other outputs' granules stay for their own pictures.
    if (others.empty()) return;
    write_side_file(dum, true, [&](FILE *rest) {
        for (const std::string &l : others) std::fputs(l.c_str(), rest);
    });
}
