// Companion files of a granule: the same granule under another product prefix, beside the
// data file or in the associated directories, or an explicit geolocation file.
#include "modis/modis.h"

#include <dirent.h>
#include <hdf/mfhdf.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "hdf/hdf.h"
#include "hdf/regular_file.h"
#include "hdf/sd_calls.h"

char *LDIRITEMS[LDIRITEMS_SIZE] = {};

namespace {

using PrefixList = const char *const[];
// Prefix lists, searched in order; "*" ends each.
PrefixList GEOMETRY_STR = {"MOD021KM", "MYD021KM", "MOD021SS", "MYD021SS", "MOD03", "MYD03",
                           "*"};
PrefixList LATLON_STR = {"MOD02HKM", "MYD02HKM", "MOD02QKM", "MYD02QKM", "MOD03",    "MYD03",
                         "MODOCQC",  "MYDOCQC",  "GSUB1",    "MOD021SS", "MYD021SS", "*"};
PrefixList M250_STR_1 = {"MOD021KM", "MYD021KM", "GSUB1", "MOD021SS", "MYD021SS", "*"};
PrefixList M250_STR_2 = {"MOD02HKM", "MYD02HKM", "*"};
// Level-1B prefixes that allow a viewing-geometry lookup.
PrefixList LEVEL1B_PREFIXES = {"MOD021", "MOD02H", "MOD02Q", "MYD021", "MYD02H", "MYD02Q", "*"};

const char kDirNotFound[] = "Directory Not Found";
const char kTooMany[] = "*****  Too many files   *****";

bool is_end(const char *prefix) { return std::strcmp(prefix, "*") == 0; }

std::string base_name(const std::string &name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string directory_of(const std::string &name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? "./" : name.substr(0, slash + 1);
}

bool begins_any_case(const char *text, const char *const *prefixes) {
    for (; !is_end(*prefixes); prefixes++)
        if (strncasecmp(text, *prefixes, std::strlen(*prefixes)) == 0) return true;
    return false;
}

// The associated directories in use, in order.
template <typename F>
bool for_each_assocdir(F f) {
    for (int i = 0; i < kAssocDirCount && ASSOCDIR[i]; i++) {
        if (ASSOCDIR[i][0] == '#') continue;
        if (f(std::string(ASSOCDIR[i]))) return true;
    }
    return false;
}

void release_table(char **table, int capacity) {
    for (int i = 0; i < capacity; i++) {
        std::free(table[i]);
        table[i] = nullptr;
    }
}

// The granule part of a standard name: from the first "." at or after the MODIS position
// (eight characters after it when there is none).
std::string granule_suffix(const std::string &base, int at) {
    if (at < 0) at = 0;
    const size_t dot = base.find('.', (size_t)at);
    if (dot != std::string::npos) return base.substr(dot);
    return (size_t)at + 8 < base.size() ? base.substr((size_t)at + 8) : std::string();
}

// The candidate up to its n-th "." (the whole candidate when it has fewer).
std::string up_to_dot(const std::string &candidate, int n) {
    size_t pos = 0;
    for (int i = 0; i < n; i++) {
        pos = candidate.find('.', i == 0 ? 0 : pos + 1);
        if (pos == std::string::npos) return candidate;
    }
    return candidate.substr(0, pos);
}

// Looks for a name that begins with `compare` (exact case) and is an HDF file, in one
// directory listed with `filter`.
bool find_in(const std::string &dir, const std::string &filter, const std::string &compare,
             std::string &candidate) {
    ListDirFiltremodis(dir.c_str(), LDIRITEMS, LDIRITEMS_SIZE, filter.c_str());
    bool found = false;
    for (int i = 0; i < LDIRITEMS_SIZE && LDIRITEMS[i] && !found; i++) {
        const char *entry = LDIRITEMS[i];
        if (std::strncmp(entry, compare.c_str(), compare.size()) != 0) continue;
        if (!is_HDFFILE(dir.c_str(), entry)) continue;
        candidate = dir + entry;
        found = true;
    }
    release_table(LDIRITEMS, LDIRITEMS_SIZE);
    return found;
}

int32_t open_found(const char *name, std::string candidate) {
    int status = -1;
    check_along_directory(&status, name, candidate);
    return status == 8421 ? SDSTART(candidate.c_str(), DFACC_READ) : -1;
}

// Rank-2 latitude and longitude data sets of an open file. False, with the number of the
// data set, when a description cannot be read.
struct LatLonSets {
    int latitudes = 0, longitudes = 0;
};
bool count_latlon_sets(int32_t sd, LatLonSets *sets, int32_t *failed) {
    const int32_t count = hdf_sd::dataset_count(sd);
    for (int32_t k = 0; k < count; k++) {
        hdf_sd::Description d;
        const int32 sds = hdf_sd::describe(sd, k, &d);
        if (sds == FAIL) {
            *failed = k;
            return false;
        }
        hdf_sd::calls.endaccess(sds);
        if (d.rank != 2) continue;
        if (gryvane::is_latitude_name(d.name)) sets->latitudes++;
        else if (gryvane::is_longitude_name(d.name)) sets->longitudes++;
    }
    return true;
}

// What a search looks for: any companion of the granule, one with the viewing geometry
// (level-1B data files only), or one that holds latitudes and longitudes. Without its
// 500 m companion, a 250 m file that carries no positions finds itself in the
// latitude/longitude list before its MOD03 file: a candidate without the pair must not end
// the search there.
enum class Want { Any, Geometry, LatLon };

bool accepted(int32_t sd, Want want) {
    if (want != Want::LatLon) return true;
    LatLonSets sets;
    int32_t failed = 0;
    return count_latlon_sets(sd, &sets, &failed) && sets.latitudes >= 1 && sets.longitudes >= 1;
}

// A name without the MODIS position has no companions: the file is its own, when it holds
// what is wanted (a file without the pair would give any data set as positions).
int32_t search_own(const char *name, Want want) {
    const int32_t sd = SDSTART(name, DFACC_READ);
    return sd != -1 && accepted(sd, want) ? sd : -1;
}

// Standard names: prefix + granule suffix, for each prefix of the list.
int32_t search_standard(const char *name, const char *const *list, Want want) {
    const std::string base = base_name(name);
    const int at = get_MODindex(name);
    if (at < 0) return search_own(name, want);
    if (want == Want::Geometry && !begins_any_case(base.c_str() + at, LEVEL1B_PREFIXES)) return -1;
    const std::string suffix = granule_suffix(base, at);
    for (; !is_end(*list); list++) {
        const int32_t sd = open_found(name, *list + suffix);
        if (sd != -1 && accepted(sd, want)) return sd;
    }
    return -1;
}

// Station names: the prefix written over the base name at the MODIS position; a short
// prefix ends the name with ".hdf".
std::string station_candidate(const std::string &base, int at, const char *prefix,
                              bool cutShort) {
    std::string c = base;
    const size_t length = std::strlen(prefix);
    if ((size_t)at + length > c.size()) c.resize((size_t)at + length);
    c.replace((size_t)at, length, prefix);
    if (cutShort && length <= 7) c = c.substr(0, (size_t)at + length) + ".hdf";
    return c;
}

int32_t search_station(const char *name, const char *const *list, Want want) {
    const std::string base = base_name(name);
    const int at = get_MODindex(name);
    if (at < 0) return search_own(name, want);
    if (want == Want::Geometry && !begins_any_case(base.c_str() + at, LEVEL1B_PREFIXES)) return -1;
    for (; !is_end(*list); list++) {
        const int32_t sd = open_found(name, station_candidate(base, at, *list, true));
        if (sd != -1 && accepted(sd, want)) return sd;
    }
    return -1;
}

bool is_station(const char *name) { return check_china_project(name) >= 0; }

}  // namespace

void ListDirFiltremodis(const char *directory, char **table, int capacity, const char *prefix) {
    std::string dir = directory ? directory : "";
    while (!dir.empty() && dir.back() == ' ') dir.pop_back();
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    dir += '/';
    release_table(table, capacity);
    if (capacity < 2) return;
    DIR *d = opendir(dir.c_str());
    if (!d) {
        table[0] = malloccpy(kDirNotFound);
        return;
    }
    const size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    int stored = 0;
    while (const dirent *e = readdir(d)) {
        const char *entry = e->d_name;
        if (entry[0] != '.' && strncasecmp(entry, prefix ? prefix : "", prefixLength) == 0 &&
            !IsDirectory(dir.c_str(), entry))
            table[stored++] = malloccpy(entry);
        if (stored >= capacity - 2) {
            table[stored] = malloccpy(kTooMany);
            break;
        }
    }
    closedir(d);
}

int is_HDFFILE(const char *directory, const char *file) {
    const std::string path = std::string(directory) + "/" + file;
    // The library's test opens the file by name and would wait on a FIFO.
    return gryvane::regular_file_fault(path.c_str()).empty() && Hishdf(path.c_str()) ? 1 : 0;
}

void check_along_directory(int *status, const char *name, std::string &candidate) {
    *status = -1;
    const bool station = is_station(name);
    const std::string filter = station ? up_to_dot(candidate, 1) : up_to_dot(candidate, 3);
    const std::string compare = station ? candidate : filter;
    if (find_in(directory_of(name), filter, compare, candidate)) {
        *status = 8421;
        return;
    }
    if (for_each_assocdir([&](const std::string &d) {
            return find_in(d + "/", filter, compare, candidate);
        }))
        *status = 8421;
}

int check_search_latlon_domain(const char *name) {
    static PrefixList kCompanionKinds = {"MOD02", "MYD02", "MOD03", "MYD03",
                                         "MODOC", "MYDOC", "GSUB1", "*"};
    if (begins_any_case(base_name(name).c_str(), kCompanionKinds)) return 0;
    const int32_t sd = SDSTART(name, DFACC_READ);
    if (sd == -1) return 0;
    LatLonSets sets;
    int32_t failed = 0;
    const bool read = count_latlon_sets(sd, &sets, &failed);
    SDEND(sd);
    if (!read) {
        std::printf("12)HDF read error %d:%s\n", (int)failed, HDFFileName);
        hdf_message("12)HDF read error!!");
        return 0;
    }
    return sets.latitudes + sets.longitudes == 2 ? 1 : 0;
}

int get_latlon_file_id(const char *name, int) {
    if (is_station(name)) return get_latlon_file_id_china(name, 0);
    return search_standard(name, LATLON_STR, Want::LatLon);
}

int get_geometry_file_id(const char *name) {
    if (is_station(name)) return get_geometry_file_id_china(name);
    return search_standard(name, GEOMETRY_STR, Want::Geometry);
}

int get_latlon_file_id_china(const char *name, int) {
    return search_station(name, LATLON_STR, Want::LatLon);
}

int get_geometry_file_id_china(const char *name) {
    return search_station(name, GEOMETRY_STR, Want::Geometry);
}

int get_file_ASSDIR(int kind, const char *name, int extra) {
    if (!name) return -1;
    if (!MISCFILES.geometryFile.empty()) {
        const std::string given = MISCFILES.geometryFile;
        int32_t sd = SDSTART(given.c_str(), DFACC_READ);
        if (sd == -1)
            for_each_assocdir([&](const std::string &d) {
                sd = SDSTART((d + "/" + given).c_str(), DFACC_READ);
                return sd != -1;
            });
        return sd;
    }
    if (kind == 0 && check_search_latlon_domain(name)) return SDSTART(name, DFACC_READ);
    int32_t sd = kind == 0 ? get_latlon_file_id(name, extra) : get_geometry_file_id(name);
    if (sd != -1) return sd;
    const int at = get_MODindex(name);
    if (at < 0) return -1;
    const std::string tail = base_name(name).substr((size_t)at);
    for_each_assocdir([&](const std::string &d) {
        const std::string path = d + "/" + tail;
        sd = kind == 0 ? get_latlon_file_id(path.c_str(), extra)
                       : get_geometry_file_id(path.c_str());
        return sd != -1;
    });
    if (sd != -1) return sd;
    return kind == 1 ? SDSTART(name, DFACC_READ) : -1;
}

int32_t get_angle_file_id(const char *name) {
    if (!name || get_MODindex(name) < 0) return -1;
    static PrefixList ANGLE_STR = {"MOD03", "MYD03", "*"};
    auto search = [](const char *n) {
        return is_station(n) ? search_station(n, ANGLE_STR, Want::Any)
                             : search_standard(n, ANGLE_STR, Want::Any);
    };
    int32_t sd = search(name);
    if (sd != -1) return sd;
    const std::string tail = base_name(name).substr((size_t)get_MODindex(name));
    for_each_assocdir([&](const std::string &d) {
        sd = search((d + "/" + tail).c_str());
        return sd != -1;
    });
    return sd;
}

int32_t check_file_for250m(int kind, const char *name) {
    if (!name) return -1;
    if (is_station(name)) return check_file_for250m_china(kind, name);
    const std::string base = base_name(name);
    const std::string suffix = granule_suffix(base, get_MODindex(name));
    for (const char *const *p = kind == 1 ? M250_STR_1 : M250_STR_2; !is_end(*p); p++) {
        const int32_t sd = open_found(name, *p + suffix);
        if (sd != -1) return sd;
    }
    return -1;
}

int32_t check_file_for250m_china(int kind, const char *name) {
    if (!name) return -1;
    const std::string base = base_name(name);
    const int at = std::max(get_MODindex(name), 0);
    for (const char *const *p = kind == 1 ? M250_STR_1 : M250_STR_2; !is_end(*p); p++) {
        const int32_t sd = open_found(name, station_candidate(base, at, *p, false));
        if (sd != -1) return sd;
    }
    return -1;
}
