// The satellite titles and the checks of the level-1B band lists.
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

// Decides whether a level-1B file holds the bands that later steps need, and keeps the satellite
// titles in step with the satellite's name. The checks walk a file's data sets, take the attribute
// text of the ones they want and look for band numbers in its BAND_NAMES list. The visible check
// answers through its return value alone. The thermal check also leaves results in two globals:
// the 1-based places of bands 20, 29, 31 and 32, and the flags for missing ones.
int32_t THERMALBANDSPOS[4] = {1, 9, 11, 12};
// Set by check_thermal_bands: [0] is 1 when band 20, 29 or 31 was not found, [1] is 1 when a list
// was read but lacks band 32.
int32_t NONO[2] = {0, 0};

namespace {

using hdf_sd::calls;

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

// True only when the text lists every band asked for, in whatever order; empty text fails.
bool has_bands(const std::string &text, std::initializer_list<int> bands) {
    if (text.empty()) return false;
    for (int b : bands) {
        int position = 0;
        if (!check_band_names(b, text.c_str(), &position)) return false;
    }
    return true;
}

}  // namespace

void set_satellite_name(int) {
    set_file_content_satellite_titles();
    set_reprojection_satellite_titles();
}

void set_DEFAULT_SATEL() {
    // Compares seven characters in any letter case, so a longer name that begins with UNKNOWN is
    // replaced too.
    if (strncasecmp(SATELLITE, "UNKNOWN", 7) != 0) return;
    set_satellite("DEFAULT");
    set_satellite_name(0);
}

// Returns 1 when the list holds the band, with its 0-based place in *position: in "BAND_NAMES:", a
// tab and "3,4,5", band 4 gives 1. When a list was read without a match, *position is the count of
// numbers read, so it means a place only if 1 is returned.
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
            // A word that is no number, such as the next attribute's name, ends the whole search.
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
    // Without a green set, greenSeen starts true, which also keeps the null name from strcasecmp.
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
        // Released before either break, so no data set is still open at SDEND.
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

// Returns 0 only when a data set cannot be described, leaving both globals untouched. An unopened
// file or absent set still returns 1, with NONO[0] = 1.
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
            // Stored 1-based: with eight numbers before band 29, position is 8 and 9 is kept. A
            // band not found keeps its former place.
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

// Mode 2 passes outright; otherwise only the first file, or the first array in memory, is looked
// at.
int check_ATMCOR() {
    if (RGBSHIFT.mode == 2) return 1;
    if (ATMCOR.onDisk)
        return MISCFILES.atmFiles[0] && access(MISCFILES.atmFiles[0], F_OK) == 0 ? 1 : 0;
    return ATMCOR.corrections[0] ? 1 : 0;
}
