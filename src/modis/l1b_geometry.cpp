// Level-1B geometry and channel bands: band scales and offsets from the granule's
// attributes, the angle and height grids of its geolocation companion, and the build of
// the correction planes.
#include <X11/Xlib.h>
#include <hdf/mfhdf.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/forms.h"
#include "app/numeric.h"
#include "hdf/attributes.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"
#include "imageview/pixel_masks.h"
#include "modis/l1b.h"

// Indexed by product type: 1 km, 500 m, 250 m. The band counts from 1 inside the named data set,
// not by MODIS number; scale and offset start at 0 and are filled by read_band_calibration.
ChannelBand RedData[3] = {{1, 0, 0, "EV_250_Aggr1km_RefSB"},
                          {1, 0, 0, "EV_250_Aggr500_RefSB"},
                          {1, 0, 0, "EV_250_RefSB"}};
// In the EV_500 sets entry 1 is MODIS band 3 (blue) and entry 2 is band 4 (green), because those
// sets start at band 3. The rows named * are not read: at 250 m both colours come from row 1.
ChannelBand GreenData[3] = {{2, 0, 0, "EV_500_Aggr1km_RefSB"}, {2, 0, 0, "EV_500_RefSB"},
                            {2, 0, 0, "*"}};
ChannelBand BlueData[3] = {{1, 0, 0, "EV_500_Aggr1km_RefSB"}, {1, 0, 0, "EV_500_RefSB"},
                           {1, 0, 0, "*"}};

// The order is part of the interface: read_band_constants uses the index as its set number and
// takes radiances for index 2, the emissive set.
const char *const L1BDATASETTHERMALNAMES[4] = {"EV_500_Aggr1km_RefSB", "EV_1KM_RefSB",
                                               "EV_1KM_Emissive", "EV_500_RefSB"};

namespace {

constexpr int kLists = 32;
constexpr int32_t kMaxGridSide = 32767;
constexpr double kRad = M_PI / 180.0;

bool valid_band(int32_t band) { return band >= 1 && band <= kLists; }

void take_entry(ChannelBand &row, const float *scales, const float *offsets) {
    if (!valid_band(row.band)) return;
    row.scale = scales[row.band - 1];
    row.offset = offsets[row.band - 1];
}

// Red, green and blue of one resolution row; one read of green's data set serves blue.
void read_colour_rows(int32_t sd, int r) {
    // A failed read still leaves 1 and 0 in the lists, so the rows then take those values instead
    // of keeping the calibration of an earlier granule.
    float scales[kLists], offsets[kLists];
    read_anciliary_reflectance_radiance(0, sd, RedData[r].name, scales, offsets);
    take_entry(RedData[r], scales, offsets);
    read_anciliary_reflectance_radiance(0, sd, GreenData[r].name, scales, offsets);
    take_entry(GreenData[r], scales, offsets);
    take_entry(BlueData[r], scales, offsets);
}

// Slots 1-8 of the band constants of a 1 km granule.
void read_band_constants(int32_t sd) {
    struct Slot {
        int set, mode, entry;
    };
    // Entries count from 0 in the band order of each set. Slots 1 to 8 are therefore MODIS bands
    // 6, 7, 18, 19, 20, 31, 32 and 29; entry 12 of the 1 km reflective set is band 18 because
    // bands 13 and 14 take two entries each there.
    static const Slot slots[8] = {{0, 0, 3},  {0, 0, 4},  {1, 0, 12}, {1, 0, 13},
                                  {2, 1, 0},  {2, 1, 10}, {2, 1, 11}, {2, 1, 8}};
    float scales[3][kLists], offsets[3][kLists];
    // Each set is read once and then serves several slots. Only the emissive one is read as
    // radiance, since thermal bands have no reflectance scale.
    for (int set = 0; set < 3; set++)
        read_anciliary_reflectance_radiance(set == 2 ? 1 : 0, sd, L1BDATASETTHERMALNAMES[set],
                                            scales[set], offsets[set]);
    for (int k = 0; k < 8; k++) {
        ATMCOR.bandScale[k] = scales[slots[k].set][slots[k].entry];
        ATMCOR.bandOffset[k] = offsets[slots[k].set][slots[k].entry];
    }
}

// Columns and rows of the last two dimensions of the data set named `name`.
bool data_set_size(int32_t sd, const char *name, int32_t *w, int32_t *h) {
    const int32_t count = hdf_sd::dataset_count(sd);
    for (int32_t k = 0; k < count; k++) {
        hdf_sd::Description d;
        const int32 sds = hdf_sd::describe(sd, k, &d);
        if (sds == FAIL) return false;
        // The handle can go at once, since name, rank and dimensions are already in d. For a
        // three-dimensional band set of 5 x 2030 x 1354 the result is w = 1354 and h = 2030.
        hdf_sd::calls.endaccess(sds);
        if (strcasecmp(d.name, name) != 0 || d.rank < 2) continue;
        *w = d.dims[d.rank - 1];
        *h = d.dims[d.rank - 2];
        return true;
    }
    return false;
}

// Band calibration of the product type, and the size of the correction planes: the red
// data set at the granule's resolution, else the latitude array.
void read_band_calibration(int32_t sd, const char *fileName, int type) {
    SatelliteFileState &a = ATMCOR;
    if (type != 2) read_colour_rows(sd, type);
    if (type == 0) read_band_constants(sd);
    if (type == 2) {
        float scales[kLists], offsets[kLists];
        read_anciliary_reflectance_radiance(0, sd, RedData[2].name, scales, offsets);
        take_entry(RedData[2], scales, offsets);
        // A 250 m file calibrates red alone. Green and blue need the 500 m companion, which is
        // opened and closed here; without it row 1 is left untouched.
        if (a.qkmCompanions != 0) {
            const int32_t half = check_file_for250m(2, fileName);
            if (half != -1) {
                read_colour_rows(half, 1);
                SDEND(half);
            }
        }
    }
    int32_t w = 0, h = 0;
    if (!data_set_size(sd, RedData[type].name, &w, &h)) {
        set_geometry_arrays(&w, &h, nullptr, nullptr);
    }
    a.ATMW = w;
    a.ATMH = h;
}

void free_planes(std::initializer_list<float **> planes) {
    for (float **p : planes) {
        std::free(*p);
        *p = nullptr;
    }
}

// Drops the MODIS window's picture of the current view.
void discard_view_pixmap() {
    // A reference to the stored id, so the reset below clears the original. XFreePixmap makes the
    // id invalid and it must not be used again; without a display only the id is dropped.
    unsigned long &pixmap = CHECK_IMAGEFULL_ZOOM();
    if (pixmap && display) XFreePixmap(display, (Pixmap)pixmap);
    pixmap = 0;
}

// A resampled copy of a grid, or null when no memory is left; the grid is freed either way.
float *resampled(float *&grid, int32_t gw, int32_t gh, bool nearest) {
    // Works to the size in ATMW and ATMH, so that must be final before the first call. Nearest is
    // for azimuths: halfway between 179 and -179 degrees interpolation would give 0, the opposite
    // direction.
    const SatelliteFileState &a = ATMCOR;
    float *out = (float *)std::malloc(sizeof(float) * (size_t)a.ATMW * (size_t)a.ATMH);
    if (out && grid) {
        if (nearest)
            resizefltnp(grid, out, gw, gh, a.ATMW, a.ATMH);
        else
            resizeflt(grid, out, gw, gh, a.ATMW, a.ATMH);
    }
    std::free(grid);
    grid = nullptr;
    return out;
}

// ---- angle and height grids

enum Grid { kHeight, kSensorAzimuth, kSolarAzimuth, kSensorZenith, kSolarZenith, kGrids };
struct GridName {
    const char *name;
    size_t length;
    const char *tag;
};
// Kept in the order of enum Grid, which indexes this table and the planes array of
// get_all_atmparam. No entry is the beginning of another, so the order of the comparisons does not
// matter.
const GridName kGridNames[kGrids] = {{"Height", 6, "6)"},
                                     {"SensorAzimuth", 13, "7)"},
                                     {"SolarAzimuth", 12, "8)"},
                                     {"SensorZenith", 12, "9)"},
                                     {"SolarZenith", 11, "10)"}};

int grid_of(const char *name) {
    for (int g = 0; g < kGrids; g++)
        if (strncasecmp(name, kGridNames[g].name, kGridNames[g].length) == 0) return g;
    return -1;
}

// Angles are hundredths of a degree, so the limits are -180 and 180 degrees; the MOD03 fill value
// -32767 falls outside.
bool is_angle(int16_t v) { return v >= -18000 && v <= 18000; }

// Invalid angles of one column replaced from the nearest valid ones above and below, as
// read; a column with none takes 0.
void fill_column(const int16_t *in, int32_t *out, int32_t w, int32_t h, int32_t c) {
    // Two passes note for each row the nearest valid row before and after it, -1 for none. A row
    // becomes a candidate only after its own slot is written, so it never counts as its own
    // neighbour.
    std::vector<int32_t> above((size_t)h, -1), below((size_t)h, -1);
    for (int32_t r = 0, last = -1; r < h; r++) {
        above[(size_t)r] = last;
        if (is_angle(in[(long)r * w + c])) last = r;
    }
    for (int32_t r = h - 1, next = -1; r >= 0; r--) {
        below[(size_t)r] = next;
        if (is_angle(in[(long)r * w + c])) next = r;
    }
    for (int32_t k = 0; k < h; k++) {
        const int16_t v = in[(long)k * w + c];
        if (is_angle(v)) {
            out[(long)k * w + c] = v;
            continue;
        }
        const int32_t i = above[(size_t)k], j = below[(size_t)k];
        int32_t value = 0;
        if (i >= 0 && j >= 0) {
            const int32_t p = in[(long)i * w + c], q = in[(long)j * w + c];
            // Linear by row in whole hundredths: with 1000 at row 10 and 1400 at row 14, row 11
            // gets 1000 + 1 * 400 / 4 = 1100. The product stays below 32767 * 36000 =
            // 1,179,612,000 and fits 32 bits.
            value = p + ((k - i) * (q - p)) / (j - i);
        } else if (j >= 0) {
            value = in[(long)j * w + c];
        } else if (i >= 0) {
            value = in[(long)i * w + c];
        }
        out[(long)k * w + c] = value;
    }
}

// Zenith planes come out as cosines, which is what compute_correction_planes takes as muv and mus;
// azimuths stay in degrees.
void to_plane(int grid, const std::vector<unsigned char> &raw, int32_t type, int32_t w,
              int32_t h, float *plane) {
    const long n = (long)w * h;
    const bool zenith = grid == kSensorZenith || grid == kSolarZenith;
    if (grid == kHeight) {
        for (long i = 0; i < n; i++) {
            float v = type == DFNT_INT16 ? (float)((const int16_t *)raw.data())[i]
                                         : ((const float *)raw.data())[i];
            // NaN has to be caught before the limits: std::max(-400, NaN) returns -400, which
            // would pass as a real height.
            if (std::isnan(v)) v = 0;
            plane[i] = std::min(10000.0f, std::max(-400.0f, v));
        }
        return;
    }
    if (type == DFNT_FLOAT32) {
        const float *v = (const float *)raw.data();
        for (long i = 0; i < n; i++)
            plane[i] = zenith ? gryvane::as_float(std::cos(v[i] * kRad)) : v[i];
        return;
    }
    std::vector<int32_t> filled((size_t)n);
    for (int32_t c = 0; c < w; c++) fill_column((const int16_t *)raw.data(), filled.data(), w, h, c);
    for (long i = 0; i < n; i++) {
        int32_t v = filled[(size_t)i];
        if (zenith) {
            // A negative zenith counts as 0, cosine 1. A stored 6000 is 60 degrees and gives 0.5.
            if (v < 0) v = 0;
            plane[i] = gryvane::as_float(std::cos(v * 0.01f * kRad));
        } else {
            plane[i] = v * 0.01f;
        }
    }
}

void read_error(const char *tag, int32_t index, const char *name) {
    std::printf("%sHDF read error %d:%s\n", tag, (int)index, name);
    std::fflush(stdout);
    char message[32];
    std::snprintf(message, sizeof message, "%sHDF read error!!", tag);
    hdf_message(message);
}

// True when the file holds the five grids, or cannot be asked (its reader reports why).
bool holds_angle_grids(int32_t sd) {
    bool seen[kGrids] = {false, false, false, false, false};
    int found = 0;
    const int32_t count = hdf_sd::dataset_count(sd);
    for (int32_t k = 0; k < count && found < kGrids; k++) {
        hdf_sd::Description d;
        const int32 sds = hdf_sd::describe(sd, k, &d);
        if (sds == FAIL) return true;
        hdf_sd::calls.endaccess(sds);
        const int g = grid_of(d.name);
        if (g >= 0 && !seen[g]) seen[g] = true, found++;
    }
    return found == kGrids;
}

}  // namespace

int32_t gryvane::open_angle_companion(const char *fileName) {
    const int32_t sd = get_file_ASSDIR(0, fileName, 0);
    // A geolocation file set in MISCFILES is taken as it is, without asking whether it holds the
    // grids.
    if (sd == -1 || !MISCFILES.geometryFile.empty() || holds_angle_grids(sd)) return sd;
    const int32_t angles = get_angle_file_id(fileName);
    return angles != -1 ? angles : sd;
}

int get_all_atmparam(int32_t sd, int32_t *width, int32_t *height, float **heightPlane,
                     float **viewZenith, float **solarZenith, float **viewAzimuth,
                     float **solarAzimuth) {
    float **planes[kGrids] = {heightPlane, viewAzimuth, solarAzimuth, viewZenith, solarZenith};
    bool seen[kGrids] = {false, false, false, false, false};
    int32_t gw = 0, gh = 0;
    int found = 0;
    const int32_t count = hdf_sd::dataset_count(sd);
    for (int32_t k = 0; k < count && found < kGrids; k++) {
        hdf_sd::Description d;
        const int32 sds = hdf_sd::describe(sd, k, &d);
        if (sds == FAIL) {
            read_error("5)", k, HDFFileName);
            return 0;
        }
        const int g = grid_of(d.name);
        if (g < 0 || seen[g]) {
            hdf_sd::calls.endaccess(sds);
            continue;
        }
        // Grids of int16 or float32 values, all of one 2-D size.
        const int32_t w = d.rank == 2 ? d.dims[1] : 0, h = d.rank == 2 ? d.dims[0] : 0;
        const bool typeOk = d.type == DFNT_INT16 || d.type == DFNT_FLOAT32;
        // The first accepted grid fixes the size for the others, so one width and height describe
        // all five planes.
        const bool sizeOk = w >= 1 && h >= 1 && w <= kMaxGridSide && h <= kMaxGridSide &&
                            (found == 0 || (w == gw && h == gh));
        if (!typeOk || !sizeOk) {
            hdf_sd::calls.endaccess(sds);
            // Planes filled so far stay with the caller after a failure; build_MODIS1B_geometry
            // frees them.
            return 0;
        }
        gw = w, gh = h;
        int32_t bytes = 0;
        getimagedeep(&bytes, d.type);
        std::vector<unsigned char> raw;
        int32 start[2] = {0, 0}, stride[2] = {1, 1}, edges[2] = {h, w};
        bool ok = true;
        try {
            raw.resize((size_t)w * (size_t)h * (size_t)bytes);
        } catch (...) {
            ok = false;
        }
        if (ok) ok = hdf_sd::calls.readdata(sds, start, stride, edges, raw.data()) != FAIL;
        hdf_sd::calls.endaccess(sds);
        if (!ok) {
            read_error(kGridNames[g].tag, k, d.name);
            return 0;
        }
        float **plane = planes[g];
        if (!*plane) *plane = (float *)std::malloc(sizeof(float) * (size_t)w * (size_t)h);
        if (!*plane) return 0;
        to_plane(g, raw, d.type, w, h, *plane);
        if (g == kHeight) {
            *width = w;
            *height = h;
        }
        seen[g] = true;
        found++;
    }
    return found == kGrids ? 1 : 0;
}

int read_anciliary_reflectance_radiance(int mode, int32_t sd, const char *name,
                                        float scales[32], float offsets[32]) {
    for (int i = 0; i < kLists; i++) scales[i] = 1, offsets[i] = 0;
    size_t size = 100000;
    char *text = (char *)std::calloc(size, 1);
    if (!text) {
        std::printf("Unable to open memory to store the ancilliary data\n");
        std::fflush(stdout);
        hdf_message("No memory space!!");
        return 0;
    }
    const size_t nameLength = std::strlen(name);
    bool matched = false;
    const int32_t count = hdf_sd::dataset_count(sd);
    for (int32_t k = 0; k < count && !matched; k++) {
        hdf_sd::Description d;
        const int32 sds = hdf_sd::describe(sd, k, &d);
        if (sds == FAIL) {
            read_error("11)", k, HDFFileName);
            std::free(text);
            return 0;
        }
        if (strncasecmp(d.name, name, nameLength) == 0) {
            matched = true;
            // The buffer and its size go in by address and may both be changed by the call, hence
            // the null test on text after the loop.
            gryvane::append_attributes(sds, d.attributes, 2, &text, &size);
        }
        hdf_sd::calls.endaccess(sds);
    }
    if (!matched || !text) {
        std::free(text);
        return 0;
    }
    const char *scaleKey = mode == 0 ? "reflectance_scales" : "radiance_scales";
    const char *offsetKey = mode == 0 ? "reflectance_offsets" : "radiance_offsets";
    const int cap = mode == 1 ? 31 : kLists;
    for (char *p = text; *p; p++) {
        const bool isScale = strncasecmp(p, scaleKey, std::strlen(scaleKey)) == 0;
        const bool isOffset = !isScale && strncasecmp(p, offsetKey, std::strlen(offsetKey)) == 0;
        if (!isScale && !isOffset) continue;
        char *end = std::strchr(p, '\n');
        if (!end) end = p + std::strlen(p);
        for (char *c = p; c < end; c++)
            if (*c == ',') *c = ' ';
        char *q = p + std::strlen(isScale ? scaleKey : offsetKey);
        if (*q == ':') q++;
        float *target = isScale ? scales : offsets;
        for (int n = 0; n < cap && q < end; n++) {
            while (q < end && (*q == ' ' || *q == '\t')) q++;
            float v = 0;
            // -8421 marks the end of the list; entries from there on keep their presets.
            if (q >= end || std::sscanf(q, "%g", &v) != 1 || v == -8421.0f) break;
            target[n] = v;
            while (q < end && *q != ' ' && *q != '\t') q++;
        }
        // The offsets close the search, so scales are found only when they stand earlier in the
        // text.
        if (isOffset) break;
        // One before the line end, because the loop's p++ then lands on the newline, or on the
        // terminator if this was the last line.
        p = end - 1;
    }
    std::free(text);
    return 1;
}

int build_MODIS1B_geometry(const char *fileName) {
    SatelliteFileState &a = ATMCOR;
    // Day of year and pixel size are refreshed before the shortcut, which skips the rest when the
    // granule is already built.
    a.l1bDayOfYear = GEOMETRY.dayOfYear;
    set_pixel_size();
    if (is_same_MODIS(fileName)) return 1;
    load_over_mask();
    load_solar_mask();
    const int type = a.productType;
    if (!fileName || type < 0 || type > 2) return 0;
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1) {
        std::printf("Error on open file_id data %d ) %s\n", -1, fileName);
        std::fflush(stdout);
        hdf_message("Geometry files unknown!!");
        return 0;
    }
    read_band_calibration(sd, fileName, type);
    SDEND(sd);

    // The old name goes together with the old planes, so a failure further down cannot leave the
    // name of a granule whose planes are gone.
    std::free(a.l1bFileName);
    a.l1bFileName = nullptr;
    free_planes({&a.viewZenith, &a.solarZenith});
    discard_view_pixmap();
    BIGPREV.built_projection = paramsTO.code;

    const int32_t geo = gryvane::open_angle_companion(fileName);
    if (geo == -1) return 0;
    float *height = nullptr, *vz = nullptr, *sz = nullptr, *va = nullptr, *sa = nullptr;
    const int got = get_all_atmparam(geo, &a.geoGridWidth, &a.geoGridHeight, &height, &vz, &sz,
                                     &va, &sa);
    SDEND(geo);
    const int32_t gw = a.geoGridWidth, gh = a.geoGridHeight;
    if (!got || a.ATMW < 1 || a.ATMH < 1 || a.ATMW > kMaxGridSide || a.ATMH > kMaxGridSide) {
        free_planes({&height, &vz, &sz, &va, &sa});
        return 0;
    }
    // Whole-number division: 5416 columns over a 1354-column grid give 4, so the planes shrink to
    // 2708; 2708 over 1354 gives 2 and stays. This has to precede the allocations and resampling
    // below, which take their size from ATMW and ATMH.
    if (!MISC_OPTIONS.atmAccuracy && gw > 0 && a.ATMW / gw > 2) {
        a.ATMW /= 2;
        a.ATMH /= 2;
    }
    create_tmp_atmfiles(type);

    const size_t n = (size_t)a.ATMW * (size_t)a.ATMH;
    float *A = (float *)std::calloc(n, sizeof(float));
    float *B = (float *)std::calloc(n, sizeof(float));
    float *h2 = resampled(height, gw, gh, false);
    float *vz2 = resampled(vz, gw, gh, false);
    float *sz2 = resampled(sz, gw, gh, false);
    float *va2 = resampled(va, gw, gh, true);
    float *sa2 = resampled(sa, gw, gh, true);
    if (!A || !B || !h2 || !vz2 || !sz2 || !va2 || !sa2) {
        std::printf("No memory space\n");
        std::fflush(stdout);
        hdf_message("No memory space!!");
        free_planes({&A, &B, &h2, &vz2, &sz2, &va2, &sa2});
        return 0;
    }
    // ATMCOR owns these two cosine planes from here on, so the list freed at the end leaves them
    // out; the next build releases them.
    a.viewZenith = vz2;
    a.solarZenith = sz2;
    gryvane::compute_correction_planes(h2, va2, sa2, vz2, sz2, A, B, type);
    free_planes({&h2, &va2, &sa2, &A, &B});
    // Last of all, so only a complete build is recorded as the current granule.
    set_same_MODIS(fileName);
    return 1;
}
