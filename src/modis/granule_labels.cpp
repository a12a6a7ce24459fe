// The date, box and night labels of the file-content window, and the MODIS window's
// text field, as the granule set-up fills them.
#include "modis/modis.h"

#include <strings.h>

#include <cstdio>

#include "app/app.h"
#include "app/granule_box.h"
#include "app/forms.h"
#include "content/content.h"
#include "content/content_form.h"
#include "modis/modis_window.h"

namespace {

// The file-content window when labels may be set: a display and the window created.
gryvane::FileContentView *label_view() {
    if (NODISPLAY) return nullptr;
    return gryvane::content_view();
}

}  // namespace

// Numbers are padded with blanks, not zeros: 2 May 2004 at 15:05 reads "2004: 5: 2 (123) 15h5".
// CERES files have no day or night text in theirs.
std::string daynight_label_text() {
    const GranuleGeometry &g = GEOMETRY;
    char text[512];
    if (is_CERESFORMAT()) {
        std::snprintf(text, sizeof text, "(%s): %4d:%2d:%2d (%3d) %dh%d  ", SATELLITE, g.year,
                      g.month, g.day, g.dayOfYear, g.hour, g.minute);
        return text;
    }
    std::snprintf(text, sizeof text, "(%s) (%s): %4d:%2d:%2d (%3d) %dh%d  ", SATELLITE,
                  g.dayNightText, g.year, g.month, g.day, g.dayOfYear, g.hour, g.minute);
    std::string label = text;
    if (g.gridParams.code == 77) label += " (BINNED FORMAT)";
    return label;
}

std::string box_label_text() {
    const GranuleGeometry &g = GEOMETRY;
    double lonMin, lonMax;
    // The longitudes shown are those reported_longitudes gives, not lonMin and lonMax read
    // directly, while the latitudes are taken as stored.
    reported_longitudes(g, &lonMin, &lonMax);
    char text[512];
    std::snprintf(text, sizeof text, "(%s) (%s) Lat(%.3f,%.3f) Lon(%.3f,%.3f)", SATELLITE,
                  projection_name(paramsTO.code), g.latMin, g.latMax, lonMin, lonMax);
    return text;
}

// Reads the date and box from GEOMETRY, so it has to be called after they are set.
void set_daynightlabel() {
    gryvane::FileContentView *v = label_view();
    if (!v) return;
    v->set_label(FC_label95, daynight_label_text().c_str());
    v->set_label(FC_label96, box_label_text().c_str());
    if (!is_CERESFORMAT()) draw_label111();
}

void draw_label111() {
    gryvane::FileContentView *v = label_view();
    if (!v) return;
    // The stored text carries its own quotation marks, which count among the 7 characters
    // compared; case is ignored.
    const bool night = strncasecmp(GEOMETRY.dayNightText, "\"NIGHT\"", 7) == 0;
    v->set_mapped(FC_label111, night);
    v->set_mapped(FC_label109, night);
}

void clear_modis_widget() {
    gryvane::FileContentView *v = label_view();
    if (!v) return;
    // Equal latitudes mean an empty box, treated like an unknown one. The exact comparison with
    // -8421.0 works because that value is assigned, never computed.
    const bool none = GEOMETRY.latMin == -8421.0 || GEOMETRY.latMin == GEOMETRY.latMax;
    if (none)
        unset_modis_widget();
    else
        set_modis_widget();
    v->set_mapped(FC_label95, !none);
    v->set_mapped(FC_label96, !none);
}

void set_text62(int show) {
    // The widget is looked up only while the MODIS window is shown, and may still be missing.
    if (!Drawing_window[SLOT_MODIS].shown) return;
    Widget t = modis_form_widget("text62");
    if (!t) return;
    if (show) XtMapWidget(t);
    else XtUnmapWidget(t);
}
