// Product recognition from the file name and the data-set names.
#include "hdf/product_recognition.h"

#include <hdf/mfhdf.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/airs_records.h"
#include "app/app.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"

// Finds the product type of a file and stores the matching family in SATELLITE.
// get_modis_file_type tries station names, then markers in standard names, then the AIRS check,
// and last this table of data-set names. chech_SDSTYPE walks the table from the top and the first
// match wins, so the order of rows matters, and the "*" row must stay last because it ends the
// loop.
const ProductDetectionRule SDSDETECTION[14] = {
    {0, -1, "EV_1KM_RefSB", "MODIS"},
    {0, -1, "EV_250_Aggr1km_RefSB", "MODIS"},
    {1, -1, "EV_500_RefSB", "MODIS"},
    {2, -1, "EV_250_RefSB", "MODIS"},
    {3, -1, "Coarse Resolution Surface Reflectance Band 1", "MODIS"},
    {6, -1, "1km Atmospheric Optical Depth Band 1", "MODIS"},
    {5, -1, "sur_refl_b01", "MODIS"},
    {8, -1, "IDS Surface Reflectance Band 1", "MODIS"},
    {77, -1, "bin_number", "MODIS"},
    {98, -1, "Latitude", "MODIS"},
    {9, -1, "EXTENT", "NISE"},
    {20, -1, "COLATITUDE OF CERES FOV AT SURFACE", "CERES"},
    {98, -1, "PixelLatitude", "DEFAULT"},
    {-1, -1, "*", ""},
};

namespace {

using hdf_sd::calls;

const char *base_of(const char *name) {
    const char *slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
}

struct Marker {
    const char *text;
    int type;
};

// Station names carry the product marker anywhere, in its exact case.
const Marker kStationMarkers[] = {{"MOD021KM", 0}, {"MOD02HKM", 1}, {"MOD02QKM", 2},
                                  {"MYD021KM", 0}, {"MYD02HKM", 1}, {"MYD02QKM", 2}};
// Standard names carry it at the MODIS position, in any case.
const Marker kStandardMarkers[] = {{"MOD021KM", 0}, {"MOD02HKM", 1}, {"MOD02QKM", 2},
                                   {"MOD09A1", 5},  {"MYD021KM", 0}, {"MYD02HKM", 1},
                                   {"MYD02QKM", 2}, {"MYD09A1", 5}};

}  // namespace

void set_satellite(const char *family) {
    // snprintf cuts a name that is too long for SATELLITE and still terminates it.
    std::snprintf(SATELLITE, sizeof SATELLITE, "%s", family);
}

// Returns where the base name starts within the whole path, not a yes or no: "/d/TERRA_x.hdf"
// gives 3. Any negative result means no station name.
int check_china_project(const char *name) {
    if (!name) return -1;
    const char *base = base_of(name);
    if (strncasecmp(base, "TERRA", 5) == 0 || strncasecmp(base, "AQUA", 4) == 0)
        return (int)(base - name);
    return -1;
}

int China_Project(const char *name) {
    const int at = check_china_project(name);
    if (at < 0) return -1;
    for (const Marker &m : kStationMarkers)
        if (std::strstr(name + at, m.text)) {
            set_satellite("MODIS");
            return m.type;
        }
    return -1;
}

// The result counts from the base name, not from the path, and only the first "MO" or "MY" is
// found. "demo_MOD021KM.hdf" gives 2, where no marker matches, so the data sets have to decide.
int get_MODindex(const char *name) {
    if (!name) return -1;
    const char *base = base_of(name);
    for (size_t i = 0; base[i] && base[i + 1]; i++)
        if (std::toupper((unsigned char)base[i]) == 'M' &&
            (std::toupper((unsigned char)base[i + 1]) == 'O' ||
             std::toupper((unsigned char)base[i + 1]) == 'Y'))
            return (int)i;
    return -1;
}

// The list ends at its first empty line; a number not found before that gives -1.
int get_datavtype(int n) {
    for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i] && HDFFILE.line[i][0]; i++)
        if (HDFFILE.index[i] == n) return HDFFILE.kind[i];
    return -1;
}

int is_this_SDS_title(const char *file, const char *prefix, int32_t size) {
    if (!file) return 1;
    const int32_t sd = SDSTART(file, DFACC_READ);
    if (sd == -1) return 0;
    const int32_t count = hdf_sd::dataset_count(sd);
    const size_t length = std::strlen(prefix);
    int answer = 0;
    for (int32_t k = 0; k < count; k++) {
        hdf_sd::Description d;
        const int32 sds = hdf_sd::describe(sd, k, &d);
        if (sds == FAIL) {
            // An entry listed with kind 3 ends the search without a message; other failures are
            // reported.
            if (get_datavtype(k) != 3) {
                std::printf("HDF is_this_SDS_title  read error %d:%s\n", (int)k, file);
                hdf_message("14)HDF read error!!");
            }
            break;
        }
        calls.endaccess(sds);
        // The first data set whose name begins with the prefix settles the answer, in any letter
        // case. If its first dimension differs from a positive size, the result is 0 and later
        // data sets are not tried.
        if (strncasecmp(d.name, prefix, length) == 0) {
            answer = size <= 0 || d.dims[0] == size;
            break;
        }
    }
    SDEND(sd);
    return answer;
}

int chech_SDSTYPE(const char *name) {
    for (const ProductDetectionRule *r = SDSDETECTION; std::strcmp(r->prefix, "*") != 0; r++)
        if (is_this_SDS_title(name, r->prefix, r->size)) {
            set_satellite(r->satellite);
            return r->type;
        }
    return -1;
}

int get_modis_file_type(const char *name) {
    if (!name) return -1;
    const int station = China_Project(name);
    if (station >= 0) return station;
    // Set before the name markers are tried; each later outcome sets its own family over it.
    set_satellite("DEFAULT");
    const int at = get_MODindex(name);
    if (at >= 0) {
        const char *text = base_of(name) + at;
        for (const Marker &m : kStandardMarkers)
            if (strncasecmp(text, m.text, std::strlen(m.text)) == 0) {
                set_satellite("MODIS");
                return m.type;
            }
    }
    if (is_AIRS_file(name)) {
        set_satellite("AIRS");
        return 98;
    }
    const int type = chech_SDSTYPE(name);
    if (type != -1) return type;
    // A name with "MO" or "MY" that nothing else recognised still gets the general type 99; other
    // names end as UNKNOWN with -1.
    if (at >= 0) {
        set_satellite("DEFAULT");
        return 99;
    }
    set_satellite("UNKNOWN");
    return -1;
}
