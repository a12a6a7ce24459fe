// Product recognition from the file name and the data-set names, the satellite titles,
// and the checks of the level-1B band lists.
#include "modis/modis.h"

#include <hdf/mfhdf.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/airs_records.h"
#include "app/app.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"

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

int32_t THERMALBANDSPOS[4] = {1, 9, 11, 12};
int32_t NONO[2] = {0, 0};

namespace {

using hdf_sd::calls;

void set_satellite(const char *family) {
    std::snprintf(SATELLITE, sizeof SATELLITE, "%s", family);
}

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

// Channel data sets that carry the true-colour bands at the resolution of a level-1B type.
struct ChannelSets {
    const char *red;
    const char *green;  // null at 250 m
};
ChannelSets channel_sets(int type) {
    switch (type) {
    case 0: return {"EV_250_Aggr1km_RefSB", "EV_500_Aggr1km_RefSB"};
    case 1: return {"EV_250_Aggr500_RefSB", "EV_500_RefSB"};
    default: return {"EV_250_RefSB", nullptr};
    }
}

// Attribute text of an open data set; empty when it has none.
std::string band_text(int32 sds) {
    char *text = nullptr;
    READ_FAST_ANCILIARY(sds, &text);
    std::string t = text ? text : "";
    std::free(text);
    return t;
}

bool has_bands(const std::string &text, std::initializer_list<int> bands) {
    if (text.empty()) return false;
    for (int b : bands) {
        int position = 0;
        if (!check_band_names(b, text.c_str(), &position)) return false;
    }
    return true;
}

}  // namespace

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
            if (get_datavtype(k) != 3) {
                std::printf("HDF is_this_SDS_title  read error %d:%s\n", (int)k, file);
                hdf_message("14)HDF read error!!");
            }
            break;
        }
        calls.endaccess(sds);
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
    if (at >= 0) {
        set_satellite("DEFAULT");
        return 99;
    }
    set_satellite("UNKNOWN");
    return -1;
}

void set_satellite_name(int) {
    set_file_content_satellite_titles();
    set_reprojection_satellite_titles();
}

void set_DEFAULT_SATEL() {
    if (strncasecmp(SATELLITE, "UNKNOWN", 7) != 0) return;
    set_satellite("DEFAULT");
    set_satellite_name(0);
}

int check_band_names(int band, const char *text, int *position) {
    *position = 0;
    if (!text) return 0;
    const size_t length = std::strlen(text);
    static const char kKey[] = "BAND_NAMES";
    const size_t keyLength = sizeof kKey - 1;
    for (size_t at = 0; at + 10 < length; at++) {
        if (strncasecmp(text + at, kKey, keyLength) != 0) continue;
        // The list begins two characters after the word (past ":" and its tab); its
        // commas count as blanks up to the end of the line.
        const size_t start = std::min(length, at + keyLength + 2);
        std::string rest(text + start);
        for (char &c : rest) {
            if (c == '\n') break;
            if (c == ',') c = ' ';
        }
        const char *p = rest.c_str();
        int read = 0;
        for (;;) {
            while (*p && std::isspace((unsigned char)*p)) p++;
            if (!*p) break;  // end of the text: look for a further list
            char *end = nullptr;
            const long value = std::strtol(p, &end, 10);
            if (end == p) {
                *position = read;
                return 0;
            }
            if (value == band) {
                *position = read;
                return 1;
            }
            read++;
            p = end;
        }
        *position = read;
    }
    return 0;
}

int check_visible_bands(const char *name) {
    const int type = ATMCOR.productType;
    const ChannelSets sets = channel_sets(type);
    const int32_t sd = SDSTART(name, DFACC_READ);
    if (sd == -1) return 0;
    const int32_t count = hdf_sd::dataset_count(sd);
    bool redSeen = false, greenSeen = sets.green == nullptr;
    int answer = 0;
    for (int32_t k = 0; k < count; k++) {
        hdf_sd::Description d;
        const int32 sds = hdf_sd::describe(sd, k, &d);
        if (sds == FAIL) {
            hdf_message("18)HDF read error!!");
            break;
        }
        bool ok = true;
        if (!redSeen && strcasecmp(d.name, sets.red) == 0) {
            redSeen = true;
            ok = has_bands(band_text(sds), {1});
        } else if (!greenSeen && strcasecmp(d.name, sets.green) == 0) {
            greenSeen = true;
            ok = has_bands(band_text(sds), {3, 4});
        }
        calls.endaccess(sds);
        if (!ok) break;
        if (redSeen && greenSeen) {
            answer = 1;
            break;
        }
    }
    SDEND(sd);
    return answer;
}

int check_thermal_bands(const char *name) {
    const int32_t sd = SDSTART(name, DFACC_READ);
    const int32_t count = sd == -1 ? 0 : hdf_sd::dataset_count(sd);
    int missing = 1, missing32 = 0;
    for (int32_t k = 0; k < count; k++) {
        hdf_sd::Description d;
        const int32 sds = hdf_sd::describe(sd, k, &d);
        if (sds == FAIL) {
            hdf_message("19)HDF read error!!");
            SDEND(sd);
            return 0;
        }
        if (strcasecmp(d.name, "EV_1KM_EMISSIVE") != 0) {
            calls.endaccess(sds);
            continue;
        }
        const std::string text = band_text(sds);
        calls.endaccess(sds);
        if (text.empty()) break;
        missing = 0;
        const int bands[3] = {20, 29, 31};
        for (int i = 0; i < 3; i++) {
            int position = 0;
            if (check_band_names(bands[i], text.c_str(), &position))
                THERMALBANDSPOS[i] = position + 1;
            else
                missing = 1;
        }
        int position = 0;
        if (check_band_names(32, text.c_str(), &position))
            THERMALBANDSPOS[3] = position + 1;
        else
            missing32 = 1;
        break;
    }
    if (sd != -1) SDEND(sd);
    NONO[0] = missing;
    NONO[1] = missing32;
    return 1;
}

int check_ATMCOR() {
    if (RGBSHIFT.mode == 2) return 1;
    if (ATMCOR.onDisk)
        return MISCFILES.atmFiles[0] && access(MISCFILES.atmFiles[0], F_OK) == 0 ? 1 : 0;
    return ATMCOR.corrections[0] ? 1 : 0;
}
