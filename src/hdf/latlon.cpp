// Latitude and longitude discovery: the names of swath pairs and CERES footprints, the
// grid groups of the structure metadata and the whole-array readers.
#include "hdf/latlon.h"

#include <hdf/mfhdf.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/hook.h"
#include "hdf/hdf.h"
#include "hdf/hooks.h"
#include "hdf/latlon_read.h"
#include "hdf/read_memory.h"
#include "hdf/sd_calls.h"
#include "app/geometry_records.h"
namespace gryvane::latlon {

// Finds latitude and longitude arrays by data set name or by given index and hands them back as
// malloc'ed float arrays that the caller frees. Both searches read through read_whole, which
// checks the declared size, reads the rows and converts them to float; two-dimensional arrays then
// have zero-filled edges marked missing. The array pointers must be null or malloc'ed on entry,
// because an old array is freed before a new one is stored. Separate text scans cut grid groups
// and field names out of structure metadata.
const Name kLatitudeNames[5] = {
    {"Latitude", 8}, {"Coarse Resolution Latitude", 26}, {"1 km latitude", 13},
    {"PixelLatitude", 13}, {"GeodeticLatitude", 16},
};
const Name kLongitudeNames[4] = {
    {"Longitude", 9}, {"Coarse Resolution Longitude", 27}, {"1 km longitude", 14},
    {"PixelLongitude", 14},
};
const Name kCeresColatitude = {"Colatitude of CERES FOV at surface", 34};
const Name kCeresLongitude = {"Longitude of CERES FOV at surface", 33};

// The two character types are answered here and the rest by getimagedeep. The size starts at 0,
// which callers treat as a type they cannot read.
int32_t value_bytes(int32_t type) {
    if (type == DFNT_CHAR8 || type == DFNT_UCHAR8) return 1;
    int32_t bytes = 0;
    getimagedeep(&bytes, type);
    return bytes;
}

// The tag letter tells which step failed, since each caller passes its own: 'L' is a failed
// describe in the search by name, 'M' a failed latitude read there.
void read_error(char tag, int32_t index, const char *name) {
    std::printf("%c)HDF read error %d:%s\n", tag, (int)index, name);
    char message[32];
    std::snprintf(message, sizeof message, "%c)HDF read error!!", tag);
    hdf_message(message);
}

// Nulling the pointer makes a second call harmless, so failure paths can free both arrays
// whichever of them was read.
void free_floats(float **a) {
    std::free(*a);
    *a = nullptr;
}

namespace {

// Rows [first, first + rows) of a two-dimensional (or one-dimensional) array into `at`;
// further dimensions are read at their first index.
bool read_rows(int32 sds, const hdf_sd::Description &d, int32 first, int32 rows, void *at) {
    int32 start[H4_MAX_VAR_DIMS] = {}, count[H4_MAX_VAR_DIMS];
    // Dimension 1 is taken whole and later ones at one index: for dimensions 200, 100, 7 and all
    // rows, count becomes 200, 100, 1.
    for (int i = 0; i < d.rank; i++) count[i] = i == 1 ? d.dims[1] : 1;
    start[0] = first;
    count[0] = rows;
    return hdf_sd::read_in_bands(sds, d, start, nullptr, count, at) != FAIL;
}

}  // namespace

// A one-dimensional data set counts as a single column, with its length as the height.
int32_t columns_of(const hdf_sd::Description &d) { return d.rank > 1 ? d.dims[1] : 1; }

float *read_whole(int32 sds, const hdf_sd::Description &d) {
    const int32_t W = columns_of(d), H = d.dims[0], bytes = value_bytes(d.type);
    if (bytes < 1 || W < 1 || H < 1) return nullptr;
    // Sizes from a damaged record, beyond what the file holds, are never read and filled.
    if (!hdf_sd::sds_holds_values(sds, d.rank, d.dims, bytes, true)) return nullptr;
    void *raw = hdf_memory::allocate_buffer(
        hdf_memory::checked_size((size_t)W, (size_t)H, (size_t)std::max(bytes, 4)));
    if (!raw) return nullptr;
    if (!read_rows(sds, d, 0, H, raw)) {
        std::free(raw);
        return nullptr;
    }
    // The conversion may swap the buffer for a new one, or free it and leave null when memory runs
    // out, so raw must be read again afterwards.
    convert_data_to_float(sds, &raw, W, H, d.type);
    return (float *)raw;
}

// Moves a longitude by at most one turn: 350 becomes -10 and -190 becomes 170, while 180 and -180
// stay as they are.
double into_half_turn(double v) {
    if (v > 180) return v - 360;
    if (v < -180) return v + 360;
    return v;
}

}  // namespace gryvane::latlon

namespace {

using hdf_sd::calls;
using namespace gryvane::latlon;

// Written by check_extra_zeros and discounted by check_all_latlon_empty, so both must use the same
// value.
constexpr float kMissing = -999.0f;

}  // namespace

// Takes over the buffer in *values and leaves either a new float buffer there or null when none
// can be allocated. DFNT_FLOAT32 data stays in place and gets no calibration.
void convert_data_to_float(int32_t sds, void **values, int32_t width, int32_t height,
                           int32_t numberType) {
    if (!values || !*values || width < 1 || height < 1) return;
    if (numberType == DFNT_FLOAT32) return;
    float scale = 1.0f, offset = 0.0f;
    // The defaults of 1 and 0 leave values unchanged unless the calibration call sets others. With
    // scale 0.01 and offset 0, a stored 4500 becomes 45.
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
        // Doubles are scaled in double precision and narrowed last; the integer types are turned
        // into float before scaling.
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

// Treats zeros in the first row and last column as padding only when they fill more than half of
// both. For width 10 and height 20 that takes at least 6 zeros in the row and 11 in the column.
// Returns 1 when values were replaced; zeros elsewhere in the array stay.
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

// An array is empty when fewer than a third of its values are neither zero nor missing: of 100
// values, 33 usable ones pass and 32 do not. No array or no size counts as empty.
int32_t check_all_latlon_empty(const float *values, int32_t width, int32_t height) {
    if (!values || width < 1 || height < 1) return 1;
    const long n = (long)width * height;
    long valid = 0;
    for (long i = 0; i < n; i++) valid += values[i] != 0.0f && values[i] != kMissing;
    return valid < n / 3 ? 1 : 0;
}

namespace gryvane {

bool is_latitude_name(const char *name) { return is_any(name, kLatitudeNames); }
bool is_longitude_name(const char *name) { return is_any(name, kLongitudeNames); }

// Each "Projection=" is paired with a "GROUP=" before it and that group's end marker. The result
// holds offsets into text, from the start of "GROUP=" to just past the marker.
std::vector<GridGroup> grid_groups(const char *text, bool *anomaly,
                                   std::vector<std::string> *unclosed) {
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
        // The group must start beyond pos, so text already consumed is not used again. The test
        // also keeps p - 1 from wrapping when the key stands at offset 0.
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
        // The rest of the group's line makes the marker: "GROUP=GRID_1" is closed by
        // "END_GROUP=GRID_1".
        const std::string marker = "END_" + t.substr(g, std::min<size_t>(eol - g, 500));
        const size_t m = t.find(marker, pos);
        if (m == std::string::npos) {
            // Dropping the four characters of "END_" reports the group's own line. The scan then
            // goes on after this projection.
            if (unclosed) unclosed->push_back(marker.substr(4));
            pos = p + kProjection.size();
            continue;
        }
        const size_t end = m + marker.size();
        // The marker is searched from pos, not from g, so one that lies before the group can turn
        // up. The scan stops there and keeps the groups found so far.
        if (end <= g) {
            *anomaly = true;
            break;
        }
        groups.push_back({g, end});
        // Moving past both the group and the key makes every round advance.
        pos = std::max(end, p + kProjection.size());
    }
    return groups;
}

// Takes the quoted text after each key, cut to 511 characters: DataFieldName="NDVI" gives NDVI. A
// missing quote ends the scan with the names found so far.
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

int32_t get_latitude_longitude(int32_t sd, int32_t *width, int32_t *height, float **latitudes,
                               float **longitudes) {
    const int32_t count = hdf_sd::dataset_count(sd);
    int found = 0;
    // No real size equals -1, so a search that met no longitude array fails the size comparison at
    // the end.
    int32_t lonWidth = -1, lonHeight = -1;
    for (int32_t k = 0; k < count && found < 2; k++) {
        hdf_sd::Description d;
        int32 sds = hdf_sd::describe(sd, k, &d);
        // One data set that cannot be described ends the whole search, even if it is not a
        // geolocation array.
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
            // A second array of the same kind replaces the first, and both count towards found.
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
                // Colatitude is counted from the north pole, so 30 becomes latitude 60 and 180
                // becomes -90.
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
    // When only one array was found it stays in the caller's pointer, to be freed there.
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
    // CERES files are searched by name; the two given indices are not used.
    if (is_CERESFORMAT())
        return get_latitude_longitude(sd, width, height, latitudes, longitudes);
    struct Step {
        int32_t index;
        float **target;
        char describeTag, readTag;
        const char *what;
    };
    // Latitude must come first: its size becomes W and H, against which the longitudes are
    // checked.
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
        // The target was just freed and nulled, so a size mismatch takes the same error path as a
        // failed read.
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
    // The entry's box only stands in GEOMETRY for the duration of the hook call; the file's own
    // limits are kept here and put back afterwards.
    const double saved[4] = {GEOMETRY.latMin, GEOMETRY.latMax, GEOMETRY.lonMin, GEOMETRY.lonMax};
    const int16_t r = HDFFILE.geoRecord[c];
    // An entry without a record shows the file's own box.
    if (r >= 0 && r < GRID_SWATH_SIZE) {
        GEOMETRY.latMin = GRID_SWATH[r].latMin, GEOMETRY.latMax = GRID_SWATH[r].latMax;
        GEOMETRY.lonMin = GRID_SWATH[r].lonMin, GEOMETRY.lonMax = GRID_SWATH[r].lonMax;
    }
    gryvane::call_hook(gryvane::HDF_HOOKS.draw_location_icon);
    GEOMETRY.latMin = saved[0], GEOMETRY.latMax = saved[1];
    GEOMETRY.lonMin = saved[2], GEOMETRY.lonMax = saved[3];
}
