// Earth icon command: the place, size and area of the locator icon of later images.
#include "batch/batch.h"

#include "app/numeric.h"
#include "proj/proj.h"

#include <cstring>

namespace {

const char *const kBoxKeys[4] = {"LatitudeMin=", "LatitudeMax=", "LongitudeMin=", "LongitudeMax="};

// An icon size for the 16-bit fields: a size they cannot hold means no icon.
uint16_t icon_size(double v) {
    if (!(v >= 0) || v > 65535) return 0;
    return uint16_t(v);
}

}  // namespace

void Ftrdec_earth_icon(char *rest) {
    for (const char *key : {"X=", "Y=", "Width=", "Height="}) Set_Word(key, 0);
    double kept[4];
    for (int k = 0; k < 4; ++k) {
        kept[k] = Get_Word(kBoxKeys[k]);
        Set_Word(kBoxKeys[k], 0);
    }
    Ftr_anallineoptions(rest);
    addings = 1;
    const double x = Get_Word("X="), y = Get_Word("Y="), w = Get_Word("Width="), h = Get_Word("Height=");
    ICONBUFFER.x = float(x);
    ICONBUFFER.y = float(y);
    ICONBUFFER.width = float(w);
    ICONBUFFER.height = float(h);
    SMALLICON.column = gryvane::float_to_int<int32_t>(x);
    SMALLICON.row = gryvane::float_to_int<int32_t>(y);
    SMALLICON.width = icon_size(w);
    SMALLICON.height = icon_size(h);
    for (int k = 0; k < 4; ++k) SMALLICON.box[k] = float(Get_Word(kBoxKeys[k]));
    if (HDFVERBOSE) {
        if (SMALLICON.box[0] == SMALLICON.box[1])
            printf("add_earth_icon  X= %g Y= %g W= %g H= %g \n", x, y, w, h);
        else
            printf("add_earth_icon  X= %g Y= %g W= %g H= %g \\\n"
                   "                       LatitudeMin=%g LatitudeMax=%g LongitudeMin=%g "
                   "LongitudeMax=%g\n",
                   x, y, w, h, double(SMALLICON.box[0]), double(SMALLICON.box[1]),
                   double(SMALLICON.box[2]), double(SMALLICON.box[3]));
    }
    // The icon's box never changes the area of the images.
    for (int k = 0; k < 4; ++k) Set_Word(kBoxKeys[k], kept[k]);
}

void move_earthicon() {
    if (!addings) return;
    const double latMin = Get_Word("LatitudeMinTo="), latMax = Get_Word("LatitudeMaxTo=");
    if (latMin == latMax) return;
    SMALLICON.box[0] = float(latMin);
    SMALLICON.box[1] = float(latMax);
    SMALLICON.box[2] = float(Get_Word("LongitudeMinTo="));
    SMALLICON.box[3] = float(Get_Word("LongitudeMaxTo="));
}
