// Latitude and longitude discovery: swath pairs and CERES footprints found by data-set
// name, grids found in the structure metadata, the geolocation record of every data set
// and the whole-array readers.
#include "hdf/latlon.h"

#include <hdf/mfhdf.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "hdf/read_memory.h"
#include "hdf/sd_calls.h"
#include "modis/modis.h"

namespace {

using hdf_sd::calls;

constexpr float kMissing = -999.0f;

struct Name {
    const char *text;
    size_t length;
};
const Name kLatitudeNames[] = {
    {"Latitude", 8}, {"Coarse Resolution Latitude", 26}, {"1 km latitude", 13},
    {"PixelLatitude", 13}, {"GeodeticLatitude", 16},
};
const Name kLongitudeNames[] = {
    {"Longitude", 9}, {"Coarse Resolution Longitude", 27}, {"1 km longitude", 14},
    {"PixelLongitude", 14},
};
const Name kCeresColatitude = {"Colatitude of CERES FOV at surface", 34};
const Name kCeresLongitude = {"Longitude of CERES FOV at surface", 33};

bool is_named(const char *name, const Name &n) {
    return strncasecmp(name, n.text, n.length) == 0;
}
template <size_t N>
bool is_any(const char *name, const Name (&table)[N]) {
    for (const Name &n : table)
        if (is_named(name, n)) return true;
    return false;
}

// Bytes of one stored value of a geolocation array; 0 for types not read as numbers.
int32_t value_bytes(int32_t type) {
    if (type == DFNT_CHAR8 || type == DFNT_UCHAR8) return 1;
    int32_t bytes = 0;
    getimagedeep(&bytes, type);
    return bytes;
}

void read_error(char tag, int32_t index, const char *name) {
    std::printf("%c)HDF read error %d:%s\n", tag, (int)index, name);
    char message[32];
    std::snprintf(message, sizeof message, "%c)HDF read error!!", tag);
    hdf_message(message);
}

void free_floats(float **a) {
    std::free(*a);
    *a = nullptr;
}

// Rows [first, first + rows) of a two-dimensional (or one-dimensional) array into `at`;
// further dimensions are read at their first index.
bool read_rows(int32 sds, const hdf_sd::Description &d, int32 first, int32 rows, void *at) {
    int32 start[H4_MAX_VAR_DIMS] = {}, count[H4_MAX_VAR_DIMS];
    for (int i = 0; i < d.rank; i++) count[i] = i == 1 ? d.dims[1] : 1;
    start[0] = first;
    count[0] = rows;
    return calls.readdata(sds, start, nullptr, count, at) != FAIL;
}

int32_t columns_of(const hdf_sd::Description &d) { return d.rank > 1 ? d.dims[1] : 1; }

// The whole array (its first plane beyond rank 2) as floats; null on failure.
float *read_whole(int32 sds, const hdf_sd::Description &d) {
    const int32_t W = columns_of(d), H = d.dims[0], bytes = value_bytes(d.type);
    if (bytes < 1 || W < 1 || H < 1) return nullptr;
    void *raw = hdf_memory::allocate_buffer(
        hdf_memory::checked_size((size_t)W, (size_t)H, (size_t)std::max(bytes, 4)));
    if (!raw) return nullptr;
    if (!read_rows(sds, d, 0, H, raw)) {
        std::free(raw);
        return nullptr;
    }
    convert_data_to_float(sds, &raw, W, H, d.type);
    return (float *)raw;
}

GeoDataSet &current_record() { return GRID_SWATH[GRID_SWATH_NB]; }

void next_record() { GRID_SWATH_NB = std::min(GRID_SWATH_NB + 1, GRID_SWATH_MAX); }

bool box_set(double a, double b) { return a != b; }

double into_half_turn(double v) {
    if (v > 180) return v - 360;
    if (v < -180) return v + 360;
    return v;
}

// Latitude or longitude array held by the swath analysis.
struct Held {
    float *values = nullptr;
    int32_t width = 0, rows = 0;
};

// The whole of one swath array: the box must hold every position, and a swath over a
// pole reaches its highest latitudes in its middle rows, not in its first or last ones.
bool read_swath_array(int32 sds, const hdf_sd::Description &d, int32_t k, char readTag,
                      const char *what, Held *held) {
    free_floats(&held->values);
    held->values = read_whole(sds, d);
    if (!held->values) {
        read_error(readTag, k, what);
        return false;
    }
    held->width = columns_of(d);
    held->rows = d.dims[0];
    check_extra_zeros(held->values, held->width, held->rows);
    return true;
}

// Box of the current record from the two arrays; both are then released.
void box_from_pair(Held *lat, Held *lon) {
    // Arrays of different widths cannot be taken as one grid of positions.
    if (lat->width == lon->width) {
        const int32_t W = lat->width, n = std::min(lat->rows, lon->rows);
        clear_bad_lines(W, n, lat->values, lon->values);
        const int32_t saved = GEOMETRY.lonShifted;
        GEOMETRY.lonShifted = 1;
        latitude_longitude_shiftsimple(lat->values, lon->values, W, n);
        GeoDataSet &g = current_record();
        compute_correctedlatlon(&g.lonMin, &g.lonMax, &g.latMin, &g.latMax, lon->values,
                                lat->values, W, n);
        GEOMETRY.lonShifted = saved;
    }
    free_floats(&lat->values);
    free_floats(&lon->values);
}

// A CERES footprint array widened into the current record's box.
bool ceres_box(int32 sds, const hdf_sd::Description &d, bool latitude) {
    float *v = read_whole(sds, d);
    if (!v) return false;
    GeoDataSet &g = current_record();
    double &lo = latitude ? g.latMin : g.lonMin, &hi = latitude ? g.latMax : g.lonMax;
    lo = 9999;
    hi = -9999;
    for (int32_t i = 0; i < d.dims[0]; i++) {
        const double x = latitude ? 90.0 - v[i] : into_half_turn(v[i]);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    std::free(v);
    return true;
}

int swath_failure(int32_t sd, Held *lat, Held *lon) {
    free_floats(&lat->values);
    free_floats(&lon->values);
    SDEND(sd);
    return 0;
}

// Whether entry `p` is a listed data set.
bool is_dataset_entry(int p) { return HDFFILE.line[p] && HDFFILE.kind[p] == KIND_SDS; }

// Whether record j's array size fits an entry's sizes; `multiple` accepts whole multiples.
bool size_fits(int32_t a, int32_t b, bool multiple) {
    if (!multiple) return a == b;
    if (a <= 0 || b <= 0) return false;
    return std::max(a, b) % std::min(a, b) == 0;
}

bool record_fits(const GeoDataSet &g, int32_t rank, const int32_t dims[6], int32_t width,
                 int32_t height, bool multiple) {
    if (rank == 2)
        return size_fits(width, g.setWidth, multiple) &&
               size_fits(height, g.setHeight, multiple);
    const int32_t used = std::min<int32_t>(rank, 6);
    for (int32_t i = 0; i + 1 < used; i++)
        if (size_fits(dims[i], g.setHeight, multiple) &&
            size_fits(dims[i + 1], g.setWidth, multiple))
            return true;
    return false;
}

// The size pass: an entry moves to the first record whose sizes fit.
void size_pass(bool multiple) {
    const int32_t N = GRID_SWATH_NB;
    for (int p = 0; p < CONTENT_LINES && HDFFILE.line[p]; p++) {
        if (HDFFILE.kind[p] != KIND_SDS) continue;
        int16_t &record = HDFFILE.geoRecord[p];
        if (multiple && record != -1) continue;
        int32_t rank = 0, dims[6], width = 0, height = 0;
        extract_hdffile_size(HDFFILE.rank[p], HDFFILE.line[p], &rank, dims, &width, &height);
        if (rank <= 1) continue;
        if (!multiple && record >= 0 && record < GRID_SWATH_SIZE &&
            GRID_SWATH[record].setWidth == width && GRID_SWATH[record].setHeight == height)
            continue;
        for (int32_t j = 0; j < N; j++)
            if (record_fits(GRID_SWATH[j], rank, dims, width, height, multiple)) {
                record = (int16_t)j;
                break;
            }
    }
}

// Data-set name of a list line: the text after its first ")" and one blank.
const char *line_name(const char *line) {
    const char *close = std::strchr(line, ')');
    if (!close) return "";
    return close[1] ? close + 2 : close + 1;
}

bool exact_name(const char *line, const char *name) {
    const char *listed = line_name(line);
    if (std::strlen(name) < 64) return std::strcmp(listed, name) == 0;
    return std::strncmp(listed, name, 63) == 0;
}

bool name_in_line(const char *line, const char *name) { return strcasestr(line, name) != nullptr; }

}  // namespace

void convert_data_to_float(int32_t sds, void **values, int32_t width, int32_t height,
                           int32_t numberType) {
    if (!values || !*values || width < 1 || height < 1) return;
    if (numberType == DFNT_FLOAT32) return;
    float scale = 1.0f, offset = 0.0f;
    fast_extract_calibration(sds, &scale, &offset);
    const size_t n = (size_t)width * height;
    float *out = (float *)std::malloc(n * sizeof(float));
    if (!out) {
        std::free(*values);
        *values = nullptr;
        return;
    }
    const void *in = *values;
    for (size_t i = 0; i < n; i++) {
        switch (numberType) {
        case DFNT_FLOAT64: out[i] = (float)(((const double *)in)[i] * scale + offset); break;
        case DFNT_INT16: out[i] = (float)((const int16_t *)in)[i] * scale + offset; break;
        case DFNT_UINT16: out[i] = (float)((const uint16_t *)in)[i] * scale + offset; break;
        case DFNT_INT32: out[i] = (float)((const int32_t *)in)[i] * scale + offset; break;
        case DFNT_UINT32: out[i] = (float)((const uint32_t *)in)[i] * scale + offset; break;
        case DFNT_INT8: out[i] = (float)((const int8_t *)in)[i] * scale + offset; break;
        default: out[i] = (float)((const uint8_t *)in)[i] * scale + offset; break;
        }
    }
    std::free(*values);
    *values = out;
}

int32_t check_extra_zeros(float *values, int32_t width, int32_t height) {
    if (!values || width < 1 || height < 1) return 0;
    long rowZeros = 0, columnZeros = 0;
    for (int32_t c = 0; c < width; c++) rowZeros += values[c] == 0.0f;
    for (int32_t r = 0; r < height; r++) columnZeros += values[(long)r * width + width - 1] == 0.0f;
    if (rowZeros * 2 <= width || columnZeros * 2 <= height) return 0;
    for (int32_t c = 0; c < width; c++)
        if (values[c] == 0.0f) values[c] = kMissing;
    for (int32_t r = 0; r < height; r++) {
        float &v = values[(long)r * width + width - 1];
        if (v == 0.0f) v = kMissing;
    }
    return 1;
}

int32_t check_all_latlon_empty(const float *values, int32_t width, int32_t height) {
    if (!values || width < 1 || height < 1) return 1;
    const long n = (long)width * height;
    long valid = 0;
    for (long i = 0; i < n; i++) valid += values[i] != 0.0f && values[i] != kMissing;
    return valid < n / 3 ? 1 : 0;
}

int32_t analyze_latitude_longitude_swath(const char *path) {
    clear_geometry_files();
    clear_geometry_structure();
    int32_t sd = get_file_ASSDIR(0, path, 2);
    if (sd == -1) sd = SDSTART(path, 1);
    const int32_t count = hdf_sd::dataset_count(sd);
    int found = 0;
    Held lat, lon;
    for (int32_t k = 0; k < count; k++) {
        hdf_sd::Description d;
        int32 sds = hdf_sd::describe(sd, k, &d);
        if (sds == FAIL) {
            read_error('E', k, HDFFileName);
            return swath_failure(sd, &lat, &lon);
        }
        const bool readable = value_bytes(d.type) >= 1;
        if (d.rank == 2 && readable && is_any(d.name, kLatitudeNames)) {
            found++;
            if (box_set(current_record().latMin, current_record().latMax)) next_record();
            if (!read_swath_array(sds, d, k, 'F', "Latitude", &lat)) {
                calls.endaccess(sds);
                return swath_failure(sd, &lat, &lon);
            }
            current_record().latSds = (int16_t)k;
            current_record().setWidth = (int16_t)d.dims[1];
            current_record().setHeight = (int16_t)d.dims[0];
        } else if (d.rank == 2 && readable && is_any(d.name, kLongitudeNames)) {
            found++;
            if (box_set(current_record().lonMin, current_record().lonMax)) next_record();
            if (!read_swath_array(sds, d, k, 'H', "Longitude", &lon)) {
                calls.endaccess(sds);
                return swath_failure(sd, &lat, &lon);
            }
            current_record().lonSds = (int16_t)k;
            current_record().setWidth = (int16_t)d.dims[1];
            current_record().setHeight = (int16_t)d.dims[0];
        } else if (d.rank == 1 && readable &&
                   (is_named(d.name, kCeresColatitude) || is_named(d.name, kCeresLongitude))) {
            const bool latitude = is_named(d.name, kCeresColatitude);
            found++;
            if (!ceres_box(sds, d, latitude)) {
                read_error(latitude ? 'J' : 'K', k, d.name);
                calls.endaccess(sds);
                return swath_failure(sd, &lat, &lon);
            }
        }
        if (lat.values && lon.values) box_from_pair(&lat, &lon);
        calls.endaccess(sds);
    }
    free_floats(&lat.values);
    free_floats(&lon.values);
    if (found) next_record();
    SDEND(sd);
    set_geometry_to_sds_swath();
    if (GRID_SWATH_NB >= 1) {
        const GeoDataSet &g = GRID_SWATH[0];
        GEOMETRY.latMin = g.latMin, GEOMETRY.latMax = g.latMax;
        GEOMETRY.lonMin = g.lonMin, GEOMETRY.lonMax = g.lonMax;
        TOWOMOD.workBox[0] = g.lonMin, TOWOMOD.workBox[1] = g.lonMax;
        TOWOMOD.workBox[2] = g.latMin, TOWOMOD.workBox[3] = g.latMax;
    }
    return 1;
}

void set_geometry_to_sds_swath() {
    const int32_t N = GRID_SWATH_NB;
    for (int p = 0; p < CONTENT_LINES && HDFFILE.line[p]; p++) {
        if (HDFFILE.kind[p] != KIND_SDS) continue;
        int16_t &record = HDFFILE.geoRecord[p];
        record = -1;
        if (N == 1) record = 0;
        if (N < 2) continue;
        record = (int16_t)(N - 1);
        for (int32_t j = 0; j < N; j++) {
            const int32_t first = std::min(GRID_SWATH[j].latSds, GRID_SWATH[j].lonSds);
            if (first > HDFFILE.index[p]) {
                record = (int16_t)(j - 1);
                break;
            }
        }
    }
    if (N < 2) return;
    size_pass(false);
    size_pass(true);
}

void set_geometry_to_sds_grid(int32_t *start, int32_t record, int32_t count,
                              char *const *names, int32_t *width, int32_t *height) {
    int32_t last = -1;
    bool sized = false;
    for (int pass = 0; pass < 2 && !sized; pass++) {
        for (int32_t n = 0; n < count; n++) {
            for (int p = std::max(*start, 0); p < CONTENT_SLOTS && HDFFILE.line[p]; p++) {
                if (!is_dataset_entry(p)) continue;
                const bool match = pass == 0 ? exact_name(HDFFILE.line[p], names[n])
                                             : name_in_line(HDFFILE.line[p], names[n]);
                if (!match) continue;
                HDFFILE.geoRecord[p] = (int16_t)record;
                last = p;
                if (!sized && HDFFILE.rank[p] > 1) {
                    int32_t rank = 0, dims[6];
                    extract_hdffile_size(HDFFILE.rank[p], HDFFILE.line[p], &rank, dims, width,
                                         height);
                    sized = true;
                }
                break;
            }
        }
    }
    *start = last + 1 > 0 ? last + 1 : 1;
}

namespace gryvane {

bool is_latitude_name(const char *name) { return is_any(name, kLatitudeNames); }
bool is_longitude_name(const char *name) { return is_any(name, kLongitudeNames); }

std::vector<GridGroup> grid_groups(const char *text, bool *anomaly) {
    std::vector<GridGroup> groups;
    *anomaly = false;
    if (!text) return groups;
    const std::string t(text);
    static const std::string kProjection = "Projection=", kGroup = "GROUP=";
    size_t pos = 0;
    while (pos < t.size()) {
        const size_t p = t.find(kProjection, pos);
        if (p == std::string::npos) break;
        // The nearest "GROUP=" before it, inside the remaining text.
        size_t g = std::string::npos;
        if (p > pos + 1) {
            size_t r = t.rfind(kGroup, p - 1);
            if (r != std::string::npos && r >= pos + 1) g = r;
        }
        if (g == std::string::npos) {
            pos = p + kProjection.size();
            continue;
        }
        size_t eol = t.find('\n', g);
        if (eol == std::string::npos) eol = t.size();
        const std::string marker = "END_" + t.substr(g, std::min<size_t>(eol - g, 500));
        const size_t m = t.find(marker, pos);
        if (m == std::string::npos) {
            pos = p + kProjection.size();
            continue;
        }
        const size_t end = m + marker.size();
        if (end <= g) {
            *anomaly = true;
            break;
        }
        groups.push_back({g, end});
        pos = std::max(end, p + kProjection.size());
    }
    return groups;
}

std::vector<std::string> grid_field_names(const std::string &group) {
    std::vector<std::string> names;
    static const std::string kKey = "DataFieldName=";
    size_t pos = 0;
    while ((pos = group.find(kKey, pos)) != std::string::npos) {
        pos += kKey.size();
        const size_t open = group.find('"', pos);
        if (open == std::string::npos) break;
        const size_t close = group.find('"', open + 1);
        if (close == std::string::npos) break;
        names.push_back(group.substr(open + 1, std::min<size_t>(close - open - 1, 511)));
        pos = close + 1;
    }
    return names;
}

}  // namespace gryvane

void analyze_latitude_longitude_grid(const char *path) {
    if (!ANCIL.global_text) {
        const int saved = UNSETATTRIB;
        UNSETATTRIB = 0;
        READ_GLOBALS(path);
        UNSETATTRIB = saved;
    }
    const char *text = ANCIL.global_text;
    if (!text) return;
    bool anomaly = false;
    const std::vector<gryvane::GridGroup> groups = gryvane::grid_groups(text, &anomaly);
    int found = 0;
    int32_t start = 0, width = 0, height = 0;
    for (const gryvane::GridGroup &group : groups) {
        const std::string block(text + group.begin, group.end - group.begin);
        // Key positions within the block, which the grid reader searches.
        clear_ANCILPARA();
        check_ANCILPARA(0, block.c_str());
        double parameters[26] = {};
        char projection[128] = "", grid[128] = "";
        get_projection_globalsds_parameters_check(parameters, projection, grid, block.c_str());
        if (box_set(current_record().lonMin, current_record().lonMax)) next_record();
        std::vector<std::string> names = gryvane::grid_field_names(block);
        if (names.empty()) {
            width = height = 1024;
        } else {
            std::vector<char *> pointers;
            for (std::string &n : names) pointers.push_back(&n[0]);
            set_geometry_to_sds_grid(&start, GRID_SWATH_NB, (int32_t)pointers.size(),
                                     pointers.data(), &width, &height);
        }
        GeoDataSet &g = current_record();
        double X[2], Y[2];
        set_GEOMETRY_PROJ(&g.gridParams, X, Y, parameters, projection, grid, width, height,
                          &g.gridForward, &g.gridInverse, &g.lonMin, &g.lonMax, &g.latMin,
                          &g.latMax, &g.gridXPixel, &g.gridYPixel);
        g.gridXMin = X[0], g.gridXMax = X[1], g.gridYMin = Y[0], g.gridYMax = Y[1];
        g.setWidth = (int16_t)width;
        g.setHeight = (int16_t)height;
        std::free(g.projName);
        std::free(g.gridName);
        g.projName = strdup(projection);
        g.gridName = strdup(grid);
        found++;
    }
    if (anomaly) std::printf("Global decoder anomaly\n");
    if (found) next_record();
    clear_ANCILPARA();
    check_ANCILPARA(0, text);
}

int32_t get_latitude_longitude(int32_t sd, int32_t *width, int32_t *height, float **latitudes,
                               float **longitudes) {
    const int32_t count = hdf_sd::dataset_count(sd);
    int found = 0;
    int32_t lonWidth = -1, lonHeight = -1;
    for (int32_t k = 0; k < count && found < 2; k++) {
        hdf_sd::Description d;
        int32 sds = hdf_sd::describe(sd, k, &d);
        if (sds == FAIL) {
            read_error('L', k, HDFFileName);
            free_floats(latitudes);
            free_floats(longitudes);
            return 0;
        }
        const bool readable = value_bytes(d.type) >= 1;
        float **target = nullptr;
        char tag = 0;
        const char *what = d.name;
        bool ceres = false;
        if (d.rank == 2 && readable && is_any(d.name, kLatitudeNames)) {
            target = latitudes, tag = 'M', what = "Latitude";
        } else if (d.rank == 2 && readable && is_any(d.name, kLongitudeNames)) {
            target = longitudes, tag = 'N', what = "Longitude";
        } else if (d.rank == 1 && readable && is_named(d.name, kCeresColatitude)) {
            target = latitudes, tag = 'O', ceres = true;
        } else if (d.rank == 1 && readable && is_named(d.name, kCeresLongitude)) {
            target = longitudes, tag = 'P', ceres = true;
        }
        if (target) {
            found++;
            free_floats(target);
            *target = read_whole(sds, d);
            if (!*target) {
                read_error(tag, k, what);
                calls.endaccess(sds);
                free_floats(latitudes);
                free_floats(longitudes);
                return 0;
            }
            if (ceres) {
                for (int32_t i = 0; i < d.dims[0]; i++)
                    (*target)[i] = target == latitudes ? (float)(90.0 - (*target)[i])
                                                       : (float)into_half_turn((*target)[i]);
                if (target == latitudes) *width = 1, *height = d.dims[0];
                else lonWidth = 1, lonHeight = d.dims[0];
            } else {
                check_extra_zeros(*target, d.dims[1], d.dims[0]);
                if (target == latitudes) *width = d.dims[1], *height = d.dims[0];
                else lonWidth = d.dims[1], lonHeight = d.dims[0];
            }
        }
        calls.endaccess(sds);
    }
    if (found < 2) return 0;
    // Callers index both arrays with the latitude size: two latitude arrays, or a longitude
    // array of another size, are no geolocation.
    if (!*latitudes || !*longitudes || lonWidth != *width || lonHeight != *height) {
        free_floats(latitudes);
        free_floats(longitudes);
        return 0;
    }
    return 1;
}

int32_t get_latitude_longitude_dir(int32_t sd, int32_t latSds, int32_t lonSds, int32_t *width,
                                   int32_t *height, float **latitudes, float **longitudes) {
    if (is_CERESFORMAT()) return get_latitude_longitude(sd, width, height, latitudes, longitudes);
    struct Step {
        int32_t index;
        float **target;
        char describeTag, readTag;
        const char *what;
    };
    const Step steps[2] = {{latSds, latitudes, 'Q', 'R', "Latitude"},
                           {lonSds, longitudes, 'S', 'T', "Longitude"}};
    int32_t W = 0, H = 0;
    for (const Step &s : steps) {
        hdf_sd::Description d;
        int32 sds = hdf_sd::describe(sd, s.index, &d);
        if (sds == FAIL) {
            read_error(s.describeTag, s.index, HDFFileName);
            free_floats(latitudes);
            free_floats(longitudes);
            return 0;
        }
        free_floats(s.target);
        const int32_t w = columns_of(d), h = d.dims[0];
        // The longitudes must cover the latitudes' grid, value for value.
        if (s.target == latitudes) W = w, H = h;
        if (w == W && h == H) *s.target = read_whole(sds, d);
        calls.endaccess(sds);
        if (!*s.target) {
            read_error(s.readTag, s.index, s.what);
            free_floats(latitudes);
            free_floats(longitudes);
            return 0;
        }
        check_extra_zeros(*s.target, W, H);
    }
    *width = W;
    *height = H;
    return 1;
}

void Small_icons_buildexposecheck() {
    const int32_t c = HDFFILE.current;
    if (c < 0 || c >= CONTENT_SLOTS || !HDFFILE.line[c]) return;
    const double saved[4] = {GEOMETRY.latMin, GEOMETRY.latMax, GEOMETRY.lonMin, GEOMETRY.lonMax};
    const int16_t r = HDFFILE.geoRecord[c];
    // An entry without a record shows the file's own box.
    if (r >= 0 && r < GRID_SWATH_SIZE) {
        GEOMETRY.latMin = GRID_SWATH[r].latMin, GEOMETRY.latMax = GRID_SWATH[r].latMax;
        GEOMETRY.lonMin = GRID_SWATH[r].lonMin, GEOMETRY.lonMax = GRID_SWATH[r].lonMax;
    }
    Small_icons_buildexpose();
    GEOMETRY.latMin = saved[0], GEOMETRY.latMax = saved[1];
    GEOMETRY.lonMin = saved[2], GEOMETRY.lonMax = saved[3];
}
