// Granule set-up of a newly opened file: reset of the per-file state, recognition, the
// registration of its geolocation sets, the date, the loading of one set, the calendar
// and the stopwatch.
#include "modis/modis.h"

#include <hdf/mfhdf.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/app.h"
#include "app/forms.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"
#include "imageview/pixel_filter.h"
#include "modis/grid_projection.h"
#include "modis/hooks.h"

using gryvane::call_hook;
using gryvane::MODIS_HOOKS;

// The name MODIS_file_set last took up. Giving it the same name again skips the whole set-up, so
// code that needs a fresh one clears this string first, as set_autoadjust does.
std::string LASTHDFFileName;

namespace {

// Frees `p` unless it is one of the arrays already freed.
void free_once(float *p, std::vector<float *> &freed) {
    if (!p || std::find(freed.begin(), freed.end(), p) != freed.end()) return;
    freed.push_back(p);
    std::free(p);
}

// Testing the latitude alone is enough in MOREREADS, because drop_lone_array has already removed
// any pair with one array missing.
bool any_geolocation() {
    int32_t w = 0, h = 0;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&w, &h, &lat, &lon);
    return lat != nullptr;
}

// workBox holds longitudes first, then latitudes: west, east, south, north.
void set_box_from_towomod() {
    GEOMETRY.lonMin = TOWOMOD.workBox[0];
    GEOMETRY.lonMax = TOWOMOD.workBox[1];
    GEOMETRY.latMin = TOWOMOD.workBox[2];
    GEOMETRY.latMax = TOWOMOD.workBox[3];
}

void clear_requested_box() {
    USERGEOMETRY.latMin = USERGEOMETRY.latMax = 0;
    USERGEOMETRY.lonMin = USERGEOMETRY.lonMax = 0;
    USERGEOMETRY.width = USERGEOMETRY.height = 0;
}

void clear_zoom_settings() {
    UserGeometry &u = USERGEOMETRY;
    u.zoomRow0 = u.zoomRow1 = u.zoomCol0 = u.zoomCol1 = u.zoomWidth = u.zoomHeight = 0;
}

bool is_leap(int year) {
    // Year 0 would pass the test for 400, so it is turned away first; the unknown year -1 fails by
    // itself, since -1 % 4 is -1.
    if (year == 0) return false;
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days of a common year up to the end of month m. Entry 0 lets January look up the month before
// it; callers add the leap day from February's end on.
const int kMonthDays[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Year, day of the year and time from the 30 characters before the end of the name.
void date_from_name(const char *name) {
    const long length = (long)std::strlen(name);
    long end = length - 1;
    if (length >= 4 && strcasecmp(name + length - 4, ".HDF") == 0) end = length - 4;
    const long start = end - 30;
    if (start < 0) return;
    int year = 0, day = 0, hhmm = 0;
    // For a name ending in A2004123.1530.005.2010123123456.hdf the 30 characters start after the
    // A: year 2004, day 123, one character skipped, then 1530, split below into hour 15 and minute
    // 30. Fields past the first mismatch keep the values set before.
    const int n = std::sscanf(name + start, "%4d%3d%*c%4d", &year, &day, &hhmm);
    if (n >= 1) GEOMETRY.year = year;
    if (n >= 2) GEOMETRY.dayOfYear = day;
    if (n >= 3) {
        GEOMETRY.hour = hhmm / 100;
        GEOMETRY.minute = hhmm % 100;
    }
}

// A pair of arrays with one of the two missing holds nothing.
void drop_lone_array(float *&lat, float *&lon, float *&aliasLat, float *&aliasLon) {
    if ((lat == nullptr) == (lon == nullptr)) return;
    // A reference to the caller's own pointer, so that clearing it at the end clears the caller's
    // field too.
    float *&lone = lat ? lat : lon;
    // The aliases are cleared before the array is freed; otherwise the later call for the other
    // stage would find a dangling pointer and free it again.
    if (aliasLat == lone) aliasLat = nullptr;
    if (aliasLon == lone) aliasLon = nullptr;
    std::free(lone);
    lone = nullptr;
}

// Copies of the arrays of one stage, so that a failed shift can be undone.
struct StageCopy {
    // Addresses of the state's pointers, not of the arrays. A null lat marks a stage that was
    // never saved, which restore passes over.
    float **lat = nullptr, **lon = nullptr;
    std::vector<float> savedLat, savedLon;
};

void save_and_shift(StageCopy &c, float **lat, float **lon, int32_t w, int32_t h) {
    c.lat = lat;
    c.lon = lon;
    // A negative size counts as 0, as it would turn into a huge count in size_t. The copies must
    // be taken before the shift, which works on the arrays in place.
    const size_t n = (size_t)std::max(w, 0) * (size_t)std::max(h, 0);
    c.savedLat.assign(*lat, *lat + n);
    c.savedLon.assign(*lon, *lon + n);
    latitude_longitude_shiftsimple(*lat, *lon, w, h);
}

void restore(StageCopy &c) {
    if (!c.lat) return;
    // The values are written back into the same arrays, so pointers shared between stages stay
    // valid.
    std::copy(c.savedLat.begin(), c.savedLat.end(), *c.lat);
    std::copy(c.savedLon.begin(), c.savedLon.end(), *c.lon);
}

double lon_span() { return std::fabs(TOWOMOD.workBox[1] - TOWOMOD.workBox[0]); }

// Longitudes across the date line run on when that brings the span under 180 degrees
// (without it the part of the granule beyond 180 degrees could not be placed); otherwise
// the arrays stay as read and, when the adjustment is allowed, the granule is cropped
// automatically.
void shift_longitudes() {
    // A continuation recorded over other arrays (the content list's box) does not hold for
    // these.
    GEOMETRY.lonShift = 0;
    INDLA = INDLO = -1;
    // Positions at 175 and -175 span 350 degrees as read, but 10 once the second is written as
    // 185. A span of 180 or less needs no shift.
    if (lon_span() <= 180.0) return;
    SatelliteFileState &a = ATMCOR;
    GEOMETRY.lonShifted = 1;
    StageCopy file, src, work;
    if (a.fileLat && a.fileLon)
        save_and_shift(file, &a.fileLat, &a.fileLon, a.fileGeoWidth, a.fileGeoHeight);
    // Stages may share their arrays. Each array is shifted once only: a second pass would work on
    // shifted values, and its saved copy would hold those instead of the ones read.
    if (a.srcLat && a.srcLon && a.srcLat != a.fileLat)
        save_and_shift(src, &a.srcLat, &a.srcLon, a.srcGeoWidth, a.srcGeoHeight);
    if (a.workLat && a.workLon && a.workLat != a.srcLat && a.workLat != a.fileLat)
        save_and_shift(work, &a.workLat, &a.workLon, a.workGeoWidth, a.workGeoHeight);
    // The box is measured again from the shifted arrays, and the new span decides whether the
    // shift is kept.
    get_unzoom_image_location();
    if (lon_span() > 180.0) {
        GEOMETRY.autoCrop = GEOMETRY.lonAdjust == 1 ? 1 : 0;
        GEOMETRY.lonShifted = 0;
        GEOMETRY.lonShift = 0;
        INDLA = INDLO = -1;
        // Only the arrays are put back here; the box still describes the shifted ones until
        // MOREREADS measures it again straight after this call.
        restore(file);
        restore(src);
        restore(work);
    }
}

void read_own_geolocation(const char *name) {
    SatelliteFileState &a = ATMCOR;
    const int32_t own = SDSTART(name, DFACC_READ);
    // When the file cannot be opened the file stage stays as it was, which is empty after
    // MOREREADS_CLEAR.
    if (own == -1) return;
    get_latitude_longitude(own, &a.fileGeoWidth, &a.fileGeoHeight, &a.fileLat, &a.fileLon);
    clear_bad_lines(a.fileGeoWidth, a.fileGeoHeight, a.fileLat, a.fileLon);
    SDEND(own);
}

int (*default_clock())() {
    // Seconds since local midnight, so 01:02:03 gives 3723. The lambda captures nothing and
    // therefore converts to the plain function pointer GET_TIME_clock holds.
    return [] {
        const std::time_t now = std::time(nullptr);
        std::tm local;
        localtime_r(&now, &local);
        return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    };
}

}  // namespace

// Stages can point at the same arrays, as when MOREREADS makes srcLat an alias of fileLat. The
// list of freed pointers keeps each from being freed twice, and all six are cleared together so
// that no alias outlives its array.
void release_geolocation_stages() {
    SatelliteFileState &a = ATMCOR;
    std::vector<float *> freed;
    free_once(a.workLat, freed);
    free_once(a.workLon, freed);
    free_once(a.fileLat, freed);
    free_once(a.fileLon, freed);
    free_once(a.srcLat, freed);
    free_once(a.srcLon, freed);
    a.workLat = a.workLon = a.fileLat = a.fileLon = a.srcLat = a.srcLon = nullptr;
    a.fileGeoWidth = a.fileGeoHeight = 0;
    a.workGeoWidth = a.workGeoHeight = 0;
}

// Opens the file named by the global HDFFileName, which must therefore be set before the call. A
// file that does not open counts as one without data sets.
int is_any_SDS(const char *) {
    const int32_t sd = SDSTART(HDFFileName, DFACC_READ);
    if (sd == -1) return 0;
    const int32_t count = hdf_sd::dataset_count(sd);
    SDEND(sd);
    return count > 0 ? 1 : 0;
}

// Resets the state of the previous file, recognises the new one, registers its geolocation sets
// and works out its date. It returns 0 on every path, so callers learn the outcome from the
// globals, such as productType, which stays -1 for a file without data sets.
int MODIS_file_set(const char *name) {
    if (!name) return 0;
    if (LASTHDFFileName == name) {
        get_unzoom_image_location();
        return 0;
    }
    // Recorded before anything is read, so a file that turns out to hold nothing is not set up
    // again until another name comes or this one is cleared.
    LASTHDFFileName = name;
    gryvane::geolocation_refusal.clear();
    if (!TOPROJECT) init_projection(paramsTO);

    clean_USERDEFAULTS();
    clear_PRINTSTATUS();
    clear_all_cities();
    DESTROY_FULLIMAGE();
    clear_CERES();
    CLEAR_IMAINDEX();
    clear_AUTOCROP();
    clear_BILINPIXEL();
    clear_FOV();
    if (!Drawing_window[SLOT_REPROJECTION].shown) clear_requested_box();

    ATMCOR.productType = -1;
    ATMCOR.qkmCompanions = 0;
    // 0 means that no set is loaded; MOREREADS stores the set's index plus one.
    GEOMETRY.loadedGeoSet = 0;
    GEOMETRY.gridParams.code = -1;
    // This value marks an unknown box; clear_modis_widget compares latMin with it to hide the
    // labels.
    GEOMETRY.latMin = GEOMETRY.latMax = GEOMETRY.lonMin = GEOMETRY.lonMax = -8421.0;
    clear_zoom_settings();
    std::fill(std::begin(TOWOMOD.requestedBox), std::end(TOWOMOD.requestedBox), 0.0);
    std::fill(std::begin(TOWOMOD.workBox), std::end(TOWOMOD.workBox), 0.0);
    // These values mean "unknown" to the date steps further down, which fill the day and month or
    // the day of the year only where it is still missing.
    GEOMETRY.day = GEOMETRY.month = 0;
    GEOMETRY.year = GEOMETRY.dayOfYear = GEOMETRY.hour = GEOMETRY.minute = -1;

    clear_binned();
    std::free(ATMCOR.l1bFileName);
    ATMCOR.l1bFileName = nullptr;
    MISCFILES.renewTmpFiles = 1;
    release_geolocation_stages();

    std::free(PIXELFILTER.filter_mask);
    PIXELFILTER.filter_mask = nullptr;
    CLEAR_GLOBAL_PIXEL();
    CLEAR_PIXELFILTER();
    call_hook(MODIS_HOOKS.set_up_pixel_masks);

    if (!is_any_SDS(name)) {
        clear_geometry_files();
        clear_geometry_structure();
        clear_modis_widget();
        return 0;
    }

    ATMCOR.productType = get_modis_file_type(name);
    set_satellite_name(ATMCOR.productType);
    const int type = ATMCOR.productType;
    if (type >= 0 && type <= 2) {
        if (!check_visible_bands(name)) ATMCOR.productType = 98;
        // Tests the type as it stands now, since the line above may have changed it to 98; such a
        // file gets no search for companions.
        if (ATMCOR.productType == 2) {
            for (int kind = 1; kind <= 2; kind++)
                if (check_file_for250m(kind, name) != -1) ATMCOR.qkmCompanions++;
            // Both companions or none: a single one found counts as 0.
            if (ATMCOR.qkmCompanions != 2) ATMCOR.qkmCompanions = 0;
        }
    }
    if (ATMCOR.productType == 0) check_thermal_bands(name);

    // CERES files take a path of their own and return before the swath and grid registration and
    // the date from the name.
    if (is_CERESFORMAT()) {
        if (paramsTO.code == 30) {
            static const char kRefusal[] = "(CERES) Switch NOPROJECTION TO ANY PROJECTION!!!";
            if (NODISPLAY) {
                std::printf("%s\n", kRefusal);
                std::fflush(stdout);
                HDF_exitquit();
            }
            hdf_message(kRefusal);
        }
        set_CERES_FOV(get_extra_global_parameters(name));
        const int32_t sd = SDSTART(name, DFACC_READ);
        if (sd != -1) {
            get_latitude_longitude(sd, &ATMCOR.fileGeoWidth, &ATMCOR.fileGeoHeight,
                                   &ATMCOR.fileLat, &ATMCOR.fileLon);
            SDEND(sd);
        }
        // The order matters: the box is measured from the arrays just read, then copied to
        // GEOMETRY, and only then used for the output size.
        get_unzoom_image_location();
        set_box_from_towomod();
        set_BILINTOGGLE();
        if (!NODISPLAY) {
            clear_modis_widget();
            set_daynightlabel();
        }
        compute_ideal_size_and_shift(&paramsTO);
        return 0;
    }

    // The read error is reported; the positions are then unknown, and no command may fill
    // an output from them.
    if (!analyze_latitude_longitude_swath(name) && gryvane::geolocation_refusal.empty())
        gryvane::geolocation_refusal = std::string("Unreadable geolocation in ") + name +
                                       ": its latitude or longitude cannot be read";
    analyze_latitude_longitude_grid(name);
    if (!gryvane::geolocation_refusal.empty()) {
        hdf_message(gryvane::geolocation_refusal.c_str());
        std::fflush(stdout);
        if (NODISPLAY) gryvane::note_output_failure();
    }
    // The date from the name goes in first, so whatever the file's own parameters store in the
    // same fields prevails. The two steps after that derive the missing form of the date from the
    // other.
    date_from_name(name);
    get_extra_global_parameters(name);
    if (GEOMETRY.day <= 0 && GEOMETRY.dayOfYear >= 1)
        date_number(&GEOMETRY.day, &GEOMETRY.month, GEOMETRY.year, GEOMETRY.dayOfYear);
    if (GEOMETRY.dayOfYear <= 0)
        day_number(GEOMETRY.day, GEOMETRY.month, GEOMETRY.year, &GEOMETRY.dayOfYear);
    if (check_BINNED_DATA(name)) return 0;
    // Until MOREREADS loads a set, the box is that of the first one registered.
    if (GRID_SWATH_NB >= 1) {
        const GeoDataSet &g = GRID_SWATH[0];
        GEOMETRY.latMin = g.latMin, GEOMETRY.latMax = g.latMax;
        GEOMETRY.lonMin = g.lonMin, GEOMETRY.lonMax = g.lonMax;
    }
    if (!NODISPLAY) {
        set_geometry_labels(&paramsTO, 0);
        clear_modis_widget();
        Small_icons_buildexpose();
        build_rgb_image_preview_select();
        set_daynightlabel();
    }
    return 0;
}

void MOREREADS_CLEAR() {
    DESTROY_FULLIMAGE();
    CLEAR_IMAINDEX();
    clear_BILINPIXEL();
    clear_FOV();
    GEOMETRY.gridParams.code = -1;
    release_geolocation_stages();
    const UserGeometry &u = USERGEOMETRY;
    // A requested box equal to the current set's box goes with that set; a different one is kept
    // for the next. MOREREADS must therefore call this before it writes the new set's box.
    if (u.latMin == GEOMETRY.latMin && u.latMax == GEOMETRY.latMax &&
        u.lonMin == GEOMETRY.lonMin && u.lonMax == GEOMETRY.lonMax)
        clear_requested_box();
    clear_zoom_settings();
    std::fill(std::begin(TOWOMOD.requestedBox), std::end(TOWOMOD.requestedBox), 0.0);
}

void MOREREADS(int n, const char *name) {
    // An index out of range leaves the loaded set untouched.
    if (n < 0 || n >= GRID_SWATH_SIZE || !name) return;
    GEOMETRY.loadedGeoSet = n + 1;
    MOREREADS_CLEAR();
    GeoDataSet &g = GRID_SWATH[n];
    // A projection name marks a grid. Its box and transforms come from the registered entry, so no
    // position arrays are read and the function returns early.
    if (g.projName) {
        GEOMETRY.gridParams = g.gridParams;
        GEOMETRY.gridXMin = g.gridXMin, GEOMETRY.gridXMax = g.gridXMax;
        GEOMETRY.gridYMin = g.gridYMin, GEOMETRY.gridYMax = g.gridYMax;
        std::snprintf(GEOMETRY.projName, sizeof GEOMETRY.projName, "%s", g.projName);
        std::snprintf(GEOMETRY.gridName, sizeof GEOMETRY.gridName, "%s",
                      g.gridName ? g.gridName : "");
        GEOMETRY.gridForward = g.gridForward;
        GEOMETRY.gridInverse = g.gridInverse;
        // The grids of one file share the input projection state: this one's own.
        gryvane::init_grid_transforms(g.gridParams, &GEOMETRY.gridForward,
                                      &GEOMETRY.gridInverse);
        GEOMETRY.latMin = g.latMin, GEOMETRY.latMax = g.latMax;
        GEOMETRY.lonMin = g.lonMin, GEOMETRY.lonMax = g.lonMax;
        GEOMETRY.gridXPixel = g.gridXPixel;
        GEOMETRY.gridYPixel = g.gridYPixel;
        // The lookup and the fills bound their indexes by the grid's own size.
        GEOMETRY.gridWidth = g.setWidth;
        GEOMETRY.gridHeight = g.setHeight;
        TOWOMOD.workBox[0] = g.lonMin, TOWOMOD.workBox[1] = g.lonMax;
        TOWOMOD.workBox[2] = g.latMin, TOWOMOD.workBox[3] = g.latMax;
        set_DEFAULT_SATEL();
        if (!NODISPLAY) {
            // A copy, so that whatever the sizing changes does not reach the grid's own
            // parameters.
            ProjectionParams gridSettings = GEOMETRY.gridParams;
            compute_ideal_size_and_shift(&gridSettings);
            clear_modis_widget();
            Small_icons_buildexpose();
            set_daynightlabel();
        }
        return;
    }

    SatelliteFileState &a = ATMCOR;
    int32_t sd = -1;
    const int type = a.productType;
    // These types are not looked up for an associated file; sd stays -1 and their own geolocation
    // serves both stages.
    if (type != 4 && type != 6 && type != 7) sd = get_file_ASSDIR(0, name, 0);
    gryvane::geolocation_companion.clear();
    gryvane::companion_size_refusal.clear();
    if (sd != -1) {
        char found[4096] = "";
        // The companion's name is kept only when the positions come from a file other than the
        // granule itself.
        if (SDgetfilename(sd, found) != FAIL && std::strcmp(found, name) != 0)
            gryvane::geolocation_companion = found;
        get_latitude_longitude_dir(sd, g.latSds, g.lonSds, &a.srcGeoWidth, &a.srcGeoHeight,
                                   &a.srcLat, &a.srcLon);
        clear_bad_lines(a.srcGeoWidth, a.srcGeoHeight, a.srcLat, a.srcLon);
        SDEND(sd);
        read_own_geolocation(name);
    } else {
        read_own_geolocation(name);
        a.srcLat = a.fileLat;
        a.srcLon = a.fileLon;
        a.srcGeoWidth = a.fileGeoWidth;
        a.srcGeoHeight = a.fileGeoHeight;
    }
    float *none = nullptr, *none2 = nullptr;
    // The file pair goes first, with the src pointers as its aliases: a lone array shared by both
    // is freed here, and the second call then finds nothing left.
    drop_lone_array(a.fileLat, a.fileLon, a.srcLat, a.srcLon);
    drop_lone_array(a.srcLat, a.srcLon, none, none2);

    // Without any geolocation the box stays as the set-up left it.
    if (!any_geolocation()) return;
    // This first measurement gives shift_longitudes the span it tests; the one after it takes up
    // the shift or its undoing.
    get_unzoom_image_location();
    GEOMETRY.latMin = TOWOMOD.workBox[2];
    GEOMETRY.latMax = TOWOMOD.workBox[3];
    GEOMETRY.lonShifted = 0;
    GEOMETRY.autoCrop = 0;
    shift_longitudes();

    get_unzoom_image_location();
    UserGeometry &u = USERGEOMETRY;
    // A requested box that matches the registered longitudes follows the set to its measured box.
    // This has to come before g is overwritten below, or the match would be lost.
    if (u.lonMin == g.lonMin && u.lonMax == g.lonMax) {
        u.lonMin = TOWOMOD.workBox[0], u.lonMax = TOWOMOD.workBox[1];
        u.latMin = TOWOMOD.workBox[2], u.latMax = TOWOMOD.workBox[3];
        if (!NODISPLAY) set_geometry_labels(&paramsTO, 0);
    }
    set_box_from_towomod();
    g.lonMin = TOWOMOD.workBox[0], g.lonMax = TOWOMOD.workBox[1];
    g.latMin = TOWOMOD.workBox[2], g.latMax = TOWOMOD.workBox[3];
    set_DEFAULT_SATEL();
}

void set_autoadjust(int toggleOn) {
    // The flag is stored inverted: a toggle that is on gives 0, and off gives 1, which allows the
    // automatic crop.
    GEOMETRY.lonAdjust = toggleOn ? 0 : 1;
    LASTHDFFileName.clear();
    MODIS_file_set(HDFFileName);
}

// Finds the first month whose last day reaches dayOfYear and subtracts the days before it. Day 61
// of 2004: February ends at 60, March at 91, so the result is 1 March. Callers pass 1 or more.
void date_number(int *day, int *month, int year, int dayOfYear) {
    if (dayOfYear > 365) {
        *day = 31;
        *month = 12;
        return;
    }
    const int leap = is_leap(year) ? 1 : 0;
    for (int m = 1; m <= 12; m++) {
        const int upTo = kMonthDays[m] + (m >= 2 ? leap : 0);
        if (upTo >= dayOfYear) {
            const int before = kMonthDays[m - 1] + (m - 1 >= 2 ? leap : 0);
            *month = m;
            *day = dayOfYear - before;
            return;
        }
    }
}

// Without a month (0 when the date is unknown) the day of the year is left as it is.
void day_number(int day, int month, int year, int *dayOfYear) {
    if (month < 1 || month > 12) return;
    // The leap day counts only after February: 1 March 2004 is 1 + 59 + 1 = 61.
    const int leap = (month > 2 && is_leap(year)) ? 1 : 0;
    *dayOfYear = (int16_t)(day + kMonthDays[month - 1] + leap);
}

int (*GET_TIME_clock)() = default_clock();

// Mode 0 gives the seconds since the previous call, any other mode those since the start, which it
// then moves to now; -1 also begins afresh with 0. Calls at 100 (mode -1), 107 and 112 (mode 0)
// and 115 (mode 1) return 0, 7, 5 and 15.
int GET_TIME(int mode) {
    // Shared by all callers, so a timing started inside another one disturbs it.
    static int start = -1, last = -1;
    if (mode == -1) last = -1;
    const int now = GET_TIME_clock();
    int result;
    if (last < 0) {
        start = now;
        result = 0;
    } else {
        result = now - last;
    }
    last = now;
    if (mode != 0) {
        result = now - start;
        start = now;
    }
    return result;
}

