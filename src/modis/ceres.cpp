// CERES footprint state and the valid range of the selected data set.
#include "modis/modis.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "hdf/hdf.h"

CeresState CERES = {8421.0, 8421.0, 8421.0, 8421.0, 0};

void get_extra_ancil_parameters() {
    CERES.valid_min = 8421.0;
    CERES.valid_max = 8421.0;
    const char *text = ANCIL.sds_text;
    if (!text) return;
    const char *key = strcasestr(text, "VALID_RANGE");
    if (!key) return;
    const char *colon = nullptr;
    for (int i = 0; i < 120 && key[i]; ++i) {
        if (key[i] == ':') {
            colon = key + i;
            break;
        }
    }
    if (!colon) return;
    if (sscanf(colon + 1, "%lg", &CERES.valid_min) != 1) return;
    const char *comma = strchr(colon + 1, ',');
    if (comma) sscanf(comma + 1, "%lg", &CERES.valid_max);
}
