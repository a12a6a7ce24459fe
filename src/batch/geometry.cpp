// Where a batch image lies on the output map and how large its pixels are.
#include "batch/batch.h"
#include "batch/hooks.h"

#include "app/app.h"
#include "app/file_records.h"
#include "app/hook.h"
#include "app/numeric.h"
#include "export/data_output.h"
#include "export/export.h"
#include "modis/modis.h"
#include "proj/proj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

// Works out the box, pixel size and scale of a batch image, and refuses outputs that are too large
// or hold no data. Sizes and boxes come from the option words through Get_Word and go into shared
// records such as USERGEOMETRY and TOWOMOD, so the options must be parsed and set_user_geometry
// run before the box tests. Size faults end the run, while an empty box only prints a message,
// notes a failure and returns false. Mosaic granules beside the box are gathered between
// begin_mosaic_box and end_mosaic_box, so one message can cover them.
LastWorkspaceGeometry LASTDRXGEOMETRY = {0, 0, 0, 0, 0, 0};

namespace gryvane {
namespace {

// A centre option holding this value leaves the centre in paramsTO as it is.
constexpr double kAutomatic = 8421;

}  // namespace
}  // namespace gryvane

// An empty result means the size is accepted. The product is taken in double, so two large sides
// cannot overflow an integer before the test.
std::string gryvane::sizes_too_large(double width, double height) {
    if (width <= kMaxOutputSide && height <= kMaxOutputSide && width * height <= kMaxOutputCells)
        return "";
    char text[200];
    std::snprintf(text, sizeof text,
                  "an output of %.0f x %.0f pixels is larger than %.0f pixels a side or %.0f pixels",
                  width, height, kMaxOutputSide, kMaxOutputCells);
    return text;
}

namespace gryvane {
namespace {

[[noreturn]] void refuse_size(const std::string &why) {
    printf("%s%s!!\n", command_label().c_str(), why.c_str());
    refuse_command_line();
}

// Kilobytes of the first "<key> <n> kB" line of a /proc text; -1 when there is none.
double proc_kilobytes(const char *path, const char *key) {
    FILE *f = std::fopen(path, "r");
    if (!f) return -1;
    char line[256];
    double kb = -1;
    const size_t n = std::strlen(key);
    // The key includes its colon and must start the line; strtod then skips the blanks before the
    // number.
    while (kb < 0 && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0) kb = std::strtod(line + n, nullptr);
    std::fclose(f);
    return kb;
}

std::string gigabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GB", bytes / (1024.0 * 1024 * 1024));
    return text;
}

}  // namespace
}  // namespace gryvane

double gryvane::available_memory() {
    double bytes = proc_kilobytes("/proc/meminfo", "MemAvailable:") * 1024;
    // A missing line gives -1 * 1024, still negative, so the test for an unknown amount holds
    // after the scaling.
    if (bytes < 0) {
        const long pages = sysconf(_SC_AVPHYS_PAGES), page = sysconf(_SC_PAGESIZE);
        bytes = pages > 0 && page > 0 ? double(pages) * double(page) : -1;
    }
    // A bound on the address space is memory the run cannot have either.
    struct rlimit as {};
    if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) {
        const double used = proc_kilobytes("/proc/self/status", "VmSize:") * 1024;
        // An unreadable VmSize counts as nothing used, and a process already over its limit gets a
        // room of 0, not a negative one.
        const double room = std::max(0.0, double(as.rlim_cur) - std::max(0.0, used));
        bytes = bytes < 0 ? room : std::min(bytes, room);
    }
    return bytes;
}

// An empty result means the output may go on. That includes a side below 1, where no size has been
// set yet, and an amount of available memory that could not be found.
std::string gryvane::memory_too_small(double width, double height) {
    if (width < 1 || height < 1) return "";
    const double needed = width * height * kBytesPerOutputCell;
    const double available = available_memory();
    if (available < 0 || needed <= available) return "";
    char text[200];
    std::snprintf(text, sizeof text, "an output of %.0f x %.0f pixels needs about %s of memory, more than the %s available",
                  width, height, gigabytes(needed).c_str(), gigabytes(available).c_str());
    return text;
}

void gryvane::refuse_without_memory(double width, double height) {
    const std::string small = memory_too_small(width, height);
    if (!small.empty()) refuse_size(small);
}

void gryvane::refuse_large_size_options() {
    const struct {
        const char *width, *height;
    } pairs[] = {{"Width=", "Height="}, {"WidthTo=", "HeightTo="}};
    for (const auto &pair : pairs) {
        const double width = Get_Word(pair.width), height = Get_Word(pair.height);
        for (const char *key : {pair.width, pair.height}) {
            // Negative sides have to be caught here, since they would pass the upper limits of
            // sizes_too_large. A zero passes and stands for a size not given.
            const double v = Get_Word(key);
            if (std::isnan(v) || v < 0) refuse_size(option_text(key, v) + " is not a size");
        }
        const std::string large = sizes_too_large(width, height);
        if (!large.empty()) refuse_size(large);
    }
}

void gryvane::command_output_size(int *width, int *height) {
    refuse_large_size_options();
    // One nonzero side selects the whole pair: Width=500 with no Height= gives 500 x 0, and
    // HeightTo= is not consulted.
    const bool own = Get_Word("Width=") != 0 || Get_Word("Height=") != 0;
    *width = float_to_int<int>(Get_Word(own ? "Width=" : "WidthTo="));
    *height = float_to_int<int>(Get_Word(own ? "Height=" : "HeightTo="));
    // The memory test comes last because it needs the chosen pair; the limits on both pairs were
    // tested above, before the conversion to int.
    refuse_without_memory(*width, *height);
}

void gryvane::refuse_large_grid() {
    const ReprojectionState &t = TOWOMOD;
    // Takes the larger of the requested and the actual side, so the test covers whichever grid is
    // bigger.
    const double width = std::max(t.requestedWidth, t.imageWidth), height = std::max(t.requestedHeight, t.imageHeight);
    const std::string large = sizes_too_large(width, height);
    if (!large.empty()) refuse_size(large);
    refuse_without_memory(width, height);
}

void set_user_geometry() {
    if (Get_Word("CenterLatitudeTo=") != gryvane::kAutomatic) paramsTO.centreLat = Get_Word("CenterLatitudeTo=");
    if (Get_Word("CenterLongitudeTo=") != gryvane::kAutomatic) paramsTO.centreLon = Get_Word("CenterLongitudeTo=");
    UserGeometry &u = USERGEOMETRY;
    u.lonMin = Get_Word("LongitudeMin=");
    u.lonMax = Get_Word("LongitudeMax=");
    u.latMin = Get_Word("LatitudeMin=");
    u.latMax = Get_Word("LatitudeMax=");
    // Equal ends mean that the projection gives no range. Each axis is decided by itself, so the
    // projection's latitudes can be combined with the line's own longitudes.
    if (Get_Word("LatitudeMinTo=") != Get_Word("LatitudeMaxTo=")) {
        u.latMin = Get_Word("LatitudeMinTo=");
        u.latMax = Get_Word("LatitudeMaxTo=");
    }
    if (Get_Word("LongitudeMinTo=") != Get_Word("LongitudeMaxTo=")) {
        u.lonMin = Get_Word("LongitudeMinTo=");
        u.lonMax = Get_Word("LongitudeMaxTo=");
    }
    // Must come after both replacements, so that it works on the box that will be used. Longitudes
    // are passed before latitudes.
    check_input_user_geometry(&u.lonMin, &u.lonMax, &u.latMin, &u.latMax);
}

namespace {

struct LatLonBox {
    double latMin = 0, latMax = 0, lonMin = 0, lonMax = 0;
};

void say_box_holds_nothing(const LatLonBox &box, const std::string &what, const char *whose,
                           const LatLonBox &data) {
    std::printf("The box latitude %g to %g, longitude %g to %g holds no data of %s (%s data lie "
                "within latitude %g to %g, longitude %g to %g): nothing written!!\n",
                box.latMin, box.latMax, box.lonMin, box.lonMax, what.c_str(), whose, data.latMin,
                data.latMax, data.lonMin, data.lonMax);
    gryvane::note_output_failure();
}

LatLonBox granule_extent() {
    const GranuleGeometry &g = GEOMETRY;
    return {g.latMin, g.latMax, g.lonMin, g.lonMax};
}

LatLonBox user_box() {
    const UserGeometry &u = USERGEOMETRY;
    return {u.latMin, u.latMax, u.lonMin, u.lonMax};
}

// Granules of the running mosaic command that lay beside its box, and their extent.
struct BoxMisses {
    int granules = 0;
    std::string name;
    LatLonBox box, extent;
} MOSAIC_MISSES;

// The positions of the granule in force lie beside the box (false when unknown).
bool beside_box(const LatLonBox &b) {
    // Equal ends on either axis mean that no box was set, and then no granule counts as beside it.
    if (b.latMin == b.latMax || b.lonMin == b.lonMax) return false;
    // Only positions that are known can say the box is empty.
    if (!gryvane::granule_positions_known()) return false;
    return !gryvane::box_holds_cells(b.latMin, b.latMax, b.lonMin, b.lonMax);
}

bool beside_user_box() { return beside_box(user_box()); }

}  // namespace

bool gryvane::granule_positions_known() {
    const GranuleGeometry &g = GEOMETRY;
    if (is_CERESFORMAT()) return false;
    // A swath without a latitude/longitude pair of its own or of a companion has only the
    // positions made up for it.
    if (g.gridParams.code == -1 && GRID_SWATH_FOUND == 0) return false;
    // These two codes need latitude and longitude arrays with at least one cell; other codes need
    // a grid with an inverse transform.
    if (g.gridParams.code == -1 || g.gridParams.code == 77) {
        int32_t w = 0, h = 0;
        float *lat = nullptr, *lon = nullptr;
        set_geometry_arrays(&w, &h, &lat, &lon);
        return lat && lon && w >= 1 && h >= 1;
    }
    return g.gridInverse && g.gridWidth >= 1 && g.gridHeight >= 1;
}

bool gryvane::box_beside_granule(double latMin, double latMax, double lonMin, double lonMax) {
    return beside_box({latMin, latMax, lonMin, lonMax});
}

void gryvane::say_box_without_data(double latMin, double latMax, double lonMin, double lonMax) {
    say_box_holds_nothing({latMin, latMax, lonMin, lonMax}, HDFFileName, "its", granule_extent());
}

// False tells the caller to write nothing, and the failure has then already been noted. Unknown
// positions without a recorded refusal let the output go on.
bool gryvane::user_box_holds_data() {
    // Unknown positions hold nothing: the set-up has said what is wrong with the file.
    if (!gryvane::geolocation_refusal.empty()) {
        gryvane::note_output_failure();
        return false;
    }
    if (!beside_user_box()) return true;
    say_box_holds_nothing(user_box(), HDFFileName, "its", granule_extent());
    return false;
}

namespace {

bool refuse_only_fill(bool holds) {
    if (holds) return true;
    gryvane::say_no_valid_data();
    gryvane::note_output_failure();
    return false;
}

}  // namespace

// Goes further than user_box_holds_data: cells may lie in the box and still hold only fill values.
// Without a box or known positions there is nothing to test, and the answer is true.
bool gryvane::user_box_holds_valid_data() {
    const LatLonBox b = user_box();
    if (b.latMin == b.latMax || b.lonMin == b.lonMax || !granule_positions_known()) return true;
    return refuse_only_fill(exportio::box_holds_valid_values(b.latMin, b.latMax, b.lonMin, b.lonMax));
}

bool gryvane::window_holds_valid_data(int firstColumn, int lastColumn, int firstLine, int lastLine) {
    return refuse_only_fill(exportio::window_holds_valid_values(firstColumn, lastColumn, firstLine, lastLine));
}

void gryvane::begin_mosaic_box() { MOSAIC_MISSES = BoxMisses{}; }

// True means the granule is to be added. False records a miss without printing, since a later
// granule may still fill the box.
bool gryvane::mosaic_granule_in_box() {
    if (!beside_user_box()) return true;
    // A granule beside the box whose pixels the map's image shows beyond it takes its
    // cells there before a later granule does.
    const LatLonBox b = user_box();
    if (granule_in_map_of_box(b.latMin, b.latMax, b.lonMin, b.lonMax)) return true;
    BoxMisses &m = MOSAIC_MISSES;
    const LatLonBox g = granule_extent();
    // The first miss sets the name and extent, and later ones widen the extent: latitudes 10 to 20
    // and then 30 to 40 give 10 to 40, although nothing lies between 20 and 30.
    if (m.granules++ == 0) {
        m.name = HDFFileName;
        m.extent = g;
    } else {
        m.extent.latMin = std::min(m.extent.latMin, g.latMin);
        m.extent.latMax = std::max(m.extent.latMax, g.latMax);
        m.extent.lonMin = std::min(m.extent.lonMin, g.lonMin);
        m.extent.lonMax = std::max(m.extent.lonMax, g.lonMax);
    }
    m.box = user_box();
    return false;
}

// Misses are reported only when no granule was added. One miss is named by its file, several by
// their number.
void gryvane::end_mosaic_box(bool added) {
    const BoxMisses &m = MOSAIC_MISSES;
    if (added || m.granules == 0) return;
    if (m.granules == 1) say_box_holds_nothing(m.box, m.name, "its", m.extent);
    else say_box_holds_nothing(m.box, std::to_string(m.granules) + " granules", "their", m.extent);
}

namespace gryvane {
namespace {

// Pixels per unit (or units per pixel, `inverse`) of `pixels` over an extent; false, and
// nothing written, when there is no usable scale.
bool scale_of(int pixels, double low, double high, bool inverse, double *scale) {
    const double extent = high - low;
    // The first and last pixels lie on the ends of the extent, so n pixels span n - 1 steps: 101
    // pixels over 10 units give 10 pixels per unit, or 0.1 units per pixel when inverse. Fewer
    // than two pixels have no step to divide by.
    if (pixels < 2 || extent == 0 || !std::isfinite(extent)) return false;
    *scale = inverse ? extent / (pixels - 1) : (pixels - 1) / extent;
    return true;
}

}  // namespace
}  // namespace gryvane

// Returns 0 when no scale can be made. The sizes and the box in TOWOMOD have been changed by then,
// but the scales keep their earlier values.
int set_toscaxtoscay(int width, int height) {
    ReprojectionState &t = TOWOMOD;
    t.imageWidth = t.requestedWidth = width;
    t.imageHeight = t.requestedHeight = height;
    double *box = t.requestedBox;  // longitude min, max, latitude min, max
    // Equal longitudes mark the stored box as unset. Once filled it stays in TOWOMOD, so a later
    // call uses it instead of the options until its longitudes are made equal again.
    if (box[1] == box[0]) {
        box[0] = Get_Word("LongitudeMinTo=");
        box[1] = Get_Word("LongitudeMaxTo=");
        box[2] = Get_Word("LatitudeMinTo=");
        box[3] = Get_Word("LatitudeMaxTo=");
    }
    double xLow = box[0], xHigh = box[1], yLow = box[2], yHigh = box[3];
    bool inverse = false;
    switch (paramsTO.code) {
    // This code needs no scale from here, so success is returned with only the sizes and box set.
    case 30: return 1;
    // Codes 28 and 27 scale the box directly in its own degrees, 28 as units per pixel and 27 as
    // pixels per unit. Other codes first turn the box into map coordinates.
    case 28: inverse = true; break;
    case 27: break;
    default:
        get_prominmax(box[0], box[1], box[2], box[3], &xLow, &xHigh, &yLow, &yHigh, TOPROJECT,
                      paramsTO.code);
        // Not one point of the box reached the map.
        if (xLow > xHigh || yLow > yHigh) return 0;
        break;
    }
    // Both scales are worked out in locals first, so a failure on one axis does not leave a new x
    // scale beside an old y scale.
    double x = 0, y = 0;
    if (!gryvane::scale_of(width, xLow, xHigh, inverse, &x) ||
        !gryvane::scale_of(height, yLow, yHigh, inverse, &y))
        return 0;
    t.xScale = x;
    t.yScale = y;
    return 1;
}

// With end 0, records the workspace placement of the current image; with another value, closes the
// last one. The hook runs when a placement is left, not when it is entered.
void set_last_dravost_geometry(int end, int singlePlane) {
    if (!NODISPLAYFROMNET && Get_Word("Plane=") > 0) {
        printf("Plane option has to be used inside a Gryvane block << >> into a Dravost command file!!\n");
        HDF_exitquitNetERR();
    }
    LastWorkspaceGeometry &last = LASTDRXGEOMETRY;
    if (end == 0) {
        const int plane = gryvane::float_to_int<int>(Get_Word("Plane="));
        const int x = gryvane::float_to_int<int>(Get_Word("X="));
        const int y = gryvane::float_to_int<int>(Get_Word("Y="));
        const int width = gryvane::float_to_int<int>(Get_Word("WidthTo="));
        const int height = gryvane::float_to_int<int>(Get_Word("HeightTo="));
        // A width of 0 means that no placement is pending. Repeating the same plane, position and
        // size sends nothing; a change in one of them sends the hook before the record is
        // overwritten.
        if (last.width != 0 && (last.plane != plane || last.x != x || last.y != y ||
                                last.width != width || last.height != height))
            gryvane::call_hook(gryvane::BATCH_HOOKS.send_last_enhancement);
        last = {plane, x, y, width, height, singlePlane};
    } else if (last.width != 0) {
        gryvane::call_hook(gryvane::BATCH_HOOKS.send_last_enhancement);
        // Clearing the width keeps a second closing call from sending the hook again.
        last.width = 0;
    }
}
