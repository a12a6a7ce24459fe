// Geolocation records of a file: swath pairs and CERES footprints found by data-set name,
// grids found in the structure metadata, and the geolocation record of every data set.
#include "modis/latlon_analysis.h"

#include <hdf/mfhdf.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "hdf/hdf.h"
#include "hdf/latlon_read.h"
#include "hdf/sd_calls.h"
#include "modis/modis.h"
#include "modis/grid_projection.h"
#include "hdf/product_recognition.h"

namespace {

using hdf_sd::calls;
using namespace gryvane::latlon;

GeoDataSet &current_record() { return GRID_SWATH[GRID_SWATH_NB]; }

void next_record() { GRID_SWATH_FOUND = GRID_SWATH_NB = std::min(GRID_SWATH_NB + 1, GRID_SWATH_MAX); }

bool box_set(double a, double b) { return a != b; }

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

// A latitude or longitude whose dimensions contradict what its file holds of it is refused
// before it is read: the read would fill every value the damaged record declares.
bool geolocation_contradicted(int32_t sd, int32 sds, const hdf_sd::Description &d,
                              const char *path) {
    const std::string fault =
        hdf_sd::held_values_fault(sds, d.rank, d.dims, value_bytes(d.type));
    if (fault.empty()) return false;
    // The arrays may come from a geolocation companion: the file named is the one at fault.
    char holder[4096] = "";
    if (SDgetfilename(sd, holder) == FAIL || !holder[0])
        std::snprintf(holder, sizeof holder, "%s", path);
    if (gryvane::geolocation_refusal.empty())
        gryvane::geolocation_refusal = std::string("Damaged geolocation in ") + holder +
                                       ": the dimensions of its " + d.name + " data set " + fault;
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
        if (d.rank == 2 && !readable &&
            (is_any(d.name, kLatitudeNames) || is_any(d.name, kLongitudeNames)) &&
            gryvane::geolocation_refusal.empty())
            // A damaged number type: the pair's other half alone places nothing.
            gryvane::geolocation_refusal = std::string("Unreadable geolocation in ") + path +
                                           ": its " + d.name + " data set has the number type " +
                                           std::to_string(d.type) + ", which cannot be read";
        if (d.rank == 2 && readable && is_any(d.name, kLatitudeNames)) {
            found++;
            if (box_set(current_record().latMin, current_record().latMax)) next_record();
            if (geolocation_contradicted(sd, sds, d, path) ||
                !read_swath_array(sds, d, k, 'F', "Latitude", &lat)) {
                calls.endaccess(sds);
                return swath_failure(sd, &lat, &lon);
            }
            current_record().latSds = (int16_t)k;
            current_record().setWidth = (int16_t)d.dims[1];
            current_record().setHeight = (int16_t)d.dims[0];
        } else if (d.rank == 2 && readable && is_any(d.name, kLongitudeNames)) {
            found++;
            if (box_set(current_record().lonMin, current_record().lonMax)) next_record();
            if (geolocation_contradicted(sd, sds, d, path) ||
                !read_swath_array(sds, d, k, 'H', "Longitude", &lon)) {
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

namespace {

// The entry of the first listed data set of rank 2 or more that a grid names and its size,
// found as set_geometry_to_sds_grid finds it, without giving the entries a record; -1 for
// none.
int grid_data_entry(const std::vector<std::string> &names, int32_t *width, int32_t *height) {
    for (int pass = 0; pass < 2; pass++)
        for (const std::string &n : names)
            for (int p = 0; p < CONTENT_SLOTS && HDFFILE.line[p]; p++) {
                if (!is_dataset_entry(p)) continue;
                if (!(pass == 0 ? exact_name(HDFFILE.line[p], n.c_str())
                                : name_in_line(HDFFILE.line[p], n.c_str())))
                    continue;
                if (HDFFILE.rank[p] <= 1) break;
                int32_t rank = 0, dims[6];
                extract_hdffile_size(HDFFILE.rank[p], HDFFILE.line[p], &rank, dims, width, height);
                return p;
            }
    return -1;
}

// A grid whose metadata gives no size takes the size of its data set, believed only where
// the file holds the values it declares: the corner walk and the reads go over every cell.
std::string unsized_grid_fault(const char *path, int entry) {
    const std::string fault = hdf_sd::data_set_size_fault(path, HDFFILE.index[entry], true, true);
    return fault.empty() ? fault : "its metadata gives no XDim or YDim, and " + fault;
}

// The corners, projection parameters and sizes of a grid block as text: each value a
// finite number, a corner of two, the parameters the projection reads all given, the
// sizes whole numbers. The block reader skips what it cannot read and leaves the place
// at 0, which places the grid elsewhere.
std::string grid_text_fault(const std::string &block, const char *projection, bool ease) {
    for (const char *key : {"UpperLeftPointMtrs", "LowerRightMtrs"}) {
        const gryvane::GridBlockNumbers n = gryvane::grid_block_numbers(block.c_str(), key, 500);
        if (!n.present) return std::string("its metadata has no ") + key;
        if (!n.fault.empty()) return n.fault;
        if (n.values.size() != 2)
            return std::string("its ") + key + " holds " + std::to_string(n.values.size()) +
                   " values, not the 2 of a corner";
    }
    const gryvane::GridBlockNumbers p = gryvane::grid_block_numbers(block.c_str(), "ProjParams", 1000);
    const size_t used = (size_t)gryvane::projection_parameters_used(projection, ease);
    if (!p.present && used > 0) return "its metadata has no ProjParams";
    if (!p.fault.empty()) return p.fault;
    if (p.present && p.values.size() < used)
        return "its ProjParams holds " + std::to_string(p.values.size()) +
               " values, fewer than the " + std::to_string(used) + " its projection reads";
    for (const char *key : {"XDim", "YDim"}) {
        const gryvane::GridBlockCount c = gryvane::grid_block_count(block, key);
        if (!c.fault.empty()) return c.fault;
    }
    return "";
}

// Each field of a grid block with the dimension names of its DimList.
std::vector<std::pair<std::string, std::vector<std::string>>> field_dimensions(
    const std::string &block) {
    std::vector<std::pair<std::string, std::vector<std::string>>> fields;
    static const std::string kName = "DataFieldName=\"", kList = "DimList=(";
    for (size_t at = block.find(kName); at != std::string::npos; at = block.find(kName, at + 1)) {
        const size_t close = block.find('"', at + kName.size());
        const size_t end = std::min(block.find("END_OBJECT", at), block.find(kName, at + 1));
        const size_t list = block.find(kList, at);
        if (close == std::string::npos || list == std::string::npos || list > end) continue;
        const size_t listEnd = block.find(')', list);
        if (listEnd == std::string::npos || listEnd > end) continue;
        std::vector<std::string> names;
        for (size_t q = block.find('"', list); q != std::string::npos && q < listEnd;) {
            const size_t e = block.find('"', q + 1);
            if (e == std::string::npos || e > listEnd) break;
            names.push_back(block.substr(q + 1, e - q - 1));
            q = block.find('"', e + 1);
        }
        fields.emplace_back(block.substr(at + kName.size(), close - at - kName.size()), names);
    }
    return fields;
}

// A field whose data set is not the XDim x YDim of its grid along the dimensions its
// DimList names so: the metadata describes another grid than the file holds.
std::string field_size_fault(const std::string &block, long xdim, long ydim) {
    for (const auto &field : field_dimensions(block)) {
        int entry = -1;
        for (int p = 0; p < CONTENT_SLOTS && HDFFILE.line[p] && entry < 0; p++)
            if (is_dataset_entry(p) && exact_name(HDFFILE.line[p], field.first.c_str())) entry = p;
        if (entry < 0 || (size_t)HDFFILE.rank[entry] != field.second.size()) continue;
        int32_t rank = 0, dims[6], width = 0, height = 0;
        extract_hdffile_size(HDFFILE.rank[entry], HDFFILE.line[entry], &rank, dims, &width, &height);
        long columns = xdim, rows = ydim;
        for (size_t i = 0; i < field.second.size() && i < 6; i++) {
            if (field.second[i] == "XDim") columns = dims[i];
            if (field.second[i] == "YDim") rows = dims[i];
        }
        if (columns != xdim || rows != ydim)
            return "its data set " + field.first + " is " + std::to_string(columns) + " x " +
                   std::to_string(rows) + ", not the XDim x YDim of its metadata, " +
                   std::to_string(xdim) + " x " + std::to_string(ydim);
    }
    return "";
}

// What makes one grid of the metadata unusable, "" when nothing.
std::string grid_fault(const char *path, const std::string &block, bool ease) {
    clear_ANCILPARA();
    check_ANCILPARA(0, block.c_str());
    double parameters[26] = {};
    char projection[128] = "", grid[128] = "";
    get_projection_globalsds_parameters_check(parameters, projection, grid, block.c_str());
    std::string fault = grid_text_fault(block, projection, ease);
    if (fault.empty()) fault = gryvane::grid_projection_fault(parameters, projection, ease);
    const long xdim = gryvane::grid_block_count(block, "XDim").value;
    const long ydim = gryvane::grid_block_count(block, "YDim").value;
    const bool sized = xdim > 0 && ydim > 0;
    if (fault.empty() && sized) fault = field_size_fault(block, xdim, ydim);
    int32_t width = 0, height = 0;
    const int entry =
        fault.empty() ? grid_data_entry(gryvane::grid_field_names(block), &width, &height) : -1;
    if (entry >= 0 && !sized)
        fault = unsized_grid_fault(path, entry);
    else if (entry >= 0 && (width > xdim || height > ydim))
        // Data sets larger than their grid: a damaged dimension record (the walk over the
        // grid's cells and the reads would believe it).
        fault = "its data sets are " + std::to_string(width) + " x " + std::to_string(height) +
                ", larger than the " + std::to_string(xdim) + " x " + std::to_string(ydim) +
                " of its metadata";
    return fault.empty() ? fault : std::string("grid ") + (grid[0] ? grid : "?") + ": " + fault;
}

// The value of `key` in a group's text between its double quotes; "?" without one.
std::string quoted_value(const std::string &block, const std::string &key) {
    const size_t at = block.find(key + "=\"");
    if (at == std::string::npos) return "?";
    const size_t from = at + key.size() + 2, close = block.find('"', from);
    return close == std::string::npos ? "?" : block.substr(from, close - from);
}

size_t count_of(const std::string &text, const std::string &word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) n++;
    return n;
}

// The grids of the metadata together: a grid group whose Projection line is lost is no
// grid, one whose GROUP line is lost joins the next, a grid whose fields name no data set
// has no size, and a data set that no grid names would be placed on the first grid.
std::string structure_fault(const std::string &text, const std::vector<gryvane::GridGroup> &groups) {
    for (const gryvane::GridGroup &g : groups) {
        const std::string block = text.substr(g.begin, g.end - g.begin);
        const size_t grids = count_of(block, "Projection=");
        if (grids > 1)
            return "the metadata group " + block.substr(0, block.find('\n')) + " holds the " +
                   "Projection of " + std::to_string(grids) + " grids";
    }
    const size_t from = text.find("GROUP=GridStructure");
    const size_t to = from == std::string::npos ? from : text.find("END_GROUP=GridStructure", from);
    for (size_t at = from == std::string::npos ? from : text.find("GridName=", from);
         at != std::string::npos && at < to; at = text.find("GridName=", at + 1)) {
        bool inside = false;
        for (const gryvane::GridGroup &g : groups) inside |= at >= g.begin && at < g.end;
        if (!inside)
            return "grid " + quoted_value(text.substr(at), "GridName") +
                   ": its metadata has no Projection";
    }
    std::vector<bool> claimed(CONTENT_SLOTS, false);
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (const gryvane::GridGroup &g : groups) {
        const std::string block = text.substr(g.begin, g.end - g.begin);
        const std::vector<std::string> names = gryvane::grid_field_names(block);
        int32_t width = (int32_t)gryvane::grid_block_count(block, "XDim").value;
        int32_t height = (int32_t)gryvane::grid_block_count(block, "YDim").value;
        bool matched = false;
        for (const std::string &n : names)
            for (int p = 0; p < CONTENT_SLOTS && HDFFILE.line[p] && !n.empty(); p++) {
                if (!is_dataset_entry(p) ||
                    !(exact_name(HDFFILE.line[p], n.c_str()) || name_in_line(HDFFILE.line[p], n.c_str())))
                    continue;
                claimed[(size_t)p] = true;
                if (!matched && HDFFILE.rank[p] > 1 && (width < 1 || height < 1)) {
                    int32_t rank = 0, dims[6];
                    extract_hdffile_size(HDFFILE.rank[p], HDFFILE.line[p], &rank, dims, &width, &height);
                }
                matched = true;
            }
        if (!names.empty() && !matched)
            return "grid " + quoted_value(block, "GridName") + ": none of its DataFieldName "
                   "values names a data set of the file (\"" + names[0] + "\" ...)";
        sizes.emplace_back(width, height);
    }
    if (groups.size() < 2) return "";
    for (int p = 0; p < CONTENT_SLOTS && HDFFILE.line[p]; p++) {
        if (!is_dataset_entry(p) || claimed[(size_t)p] || HDFFILE.rank[p] < 2) continue;
        int32_t rank = 0, dims[6], width = 0, height = 0;
        extract_hdffile_size(HDFFILE.rank[p], HDFFILE.line[p], &rank, dims, &width, &height);
        for (size_t i = 1; i < sizes.size(); i++)
            if (sizes[i] == std::make_pair(width, height))
                return std::string("no DataFieldName of its grids names its data set ") +
                       line_name(HDFFILE.line[p]) + ", which the first grid would place";
    }
    return "";
}

}  // namespace

std::string gryvane::geolocation_refusal;

std::string gryvane::grid_metadata_fault(const char *path) {
    if (!ANCIL.global_text) {
        const int saved = UNSETATTRIB;
        UNSETATTRIB = 0;
        READ_GLOBALS(path);
        UNSETATTRIB = saved;
    }
    const char *text = ANCIL.global_text;
    if (!text) return "";
    bool anomaly = false;
    std::vector<std::string> unclosed;
    const std::vector<gryvane::GridGroup> groups = gryvane::grid_groups(text, &anomaly, &unclosed);
    const bool ease = get_modis_file_type(path) == 9;
    std::string fault;
    if (!unclosed.empty()) fault = "the metadata group " + unclosed[0] + " does not close";
    for (size_t i = 0; fault.empty() && i < groups.size(); i++)
        fault = grid_fault(path,
                           std::string(text + groups[i].begin, groups[i].end - groups[i].begin),
                           ease);
    if (fault.empty()) fault = structure_fault(text, groups);
    clear_ANCILPARA();
    check_ANCILPARA(0, text);
    return fault.empty() ? fault : std::string("Damaged grid metadata in ") + path + ": " + fault;
}

void analyze_latitude_longitude_grid(const char *path) {
    // A grid whose metadata cannot describe it gives no record: the file is refused.
    const std::string fault = gryvane::grid_metadata_fault(path);
    if (!fault.empty()) {
        if (gryvane::geolocation_refusal.empty()) gryvane::geolocation_refusal = fault;
        return;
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
            // A grid that lists no field has the size its metadata gives, 1024 x 1024 without.
            const long xdim = gryvane::grid_block_count(block, "XDim").value;
            const long ydim = gryvane::grid_block_count(block, "YDim").value;
            width = xdim > 0 && ydim > 0 ? (int32_t)xdim : 1024;
            height = xdim > 0 && ydim > 0 ? (int32_t)ydim : 1024;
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
