// Content type 1 of the MODIS image window: one plane of the selected data set, built from
// the file or redrawn from the values kept at the last build.
#include <X11/Intrinsic.h>
#include <hdf/mfhdf.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "content/content_form.h"
#include "content/content_motif.h"
#include "hdf/hdf.h"
#include "imageview/colour_tables.h"
#include "imageview/imageview.h"
#include "imageview/typed_buffers.h"
#include "modis/ceres.h"
#include "modis/modis_window.h"
#include "modis/oneplane.h"
#include "app/airs_records.h"

namespace {

// The indicator belongs to the content form; without that widget the call does nothing, so builds
// need not test for it.
void busy(int on) {
    if (Widget w = file_content_widget(FC_menu14)) set_red_button(w, 9, on);
}

// Steps 6 and 7: the 8-bit plane (handed over) of width x height shown with the tables.
void show_plane(uint8_t *plane, int width, int height, uint16_t *red, uint16_t *green,
                uint16_t *blue) {
    // The kind must match the buffer: 2 when the plane was replaced by a 16-bit picture, 1 when it
    // is still 8-bit.
    const int kind = insert_graph_and_build_image(&plane, width, height, red, green, blue, 1)
                         ? 2
                         : 1;
    XImage *image = nullptr;
    // Without a display no image is made and a null one is stored, but the plane is still released
    // below.
    if (display)
        LoadDirectImage(plane, nullptr, nullptr, width, height, red, green, blue, 0,
                        COLORMAP.pixelMap, &image,
                        SCREEN_DEF.depth > 0 ? SCREEN_DEF.depth : DefaultDepth(display, screen),
                        SCREEN_DEF.visual ? SCREEN_DEF.visual : DefaultVisual(display, screen),
                        kind, 0);
    // This frees whichever buffer plane now points to, as the overlay step may have swapped it;
    // callers must not use theirs afterwards.
    std::free(plane);
    gryvane::modis_store_image(image);
}

}  // namespace

void HDF_MODIS_oneplane_create() {
    if (!display) return;  // no window without a display
    gryvane::open_modis_window(1);
    int w = 0, h = 0;
    if (!modis_stretch_dialog_shown(&w, &h) && !AIRS.is_airs) Set_mmzM();
}

void HDF_MODIS_oneplane_createdoit(int first) {
    busy(1);
    gryvane::prepare_window_build();
    compute_propor_at_pole(0);
    build_1km_latlon_resolution(HDFFileName, 0, -1);
    SET_IMAINDEX();
    // The size must be settled before a builder runs, because the builders take their output size
    // from TOWOMOD. With both BIGPREV sizes set above 1 they become the requested size, which
    // show_plane relies on below.
    compute_image_dimension_set_towomod(0, HDFFileName, BIGPREV.width, BIGPREV.height, nullptr,
                                        nullptr);
    uint8_t *plane = nullptr;
    if (is_CERESFORMAT()) {
        unsigned char *image = nullptr;
        HDF_CERES_oneplane_createstddoit(first, &image);
        plane = image;
    } else if (paramsTO.code == 30) {
        HDF_MODIS_oneplane_createNOREPdoitkeeptrack(first, &plane);
    } else {
        HDF_MODIS_oneplane_createstddoitkeeptrack(first, &plane);
    }
    // The builders leave plane null on failure, so this one test covers the three paths. The busy
    // mark is cleared before the message.
    if (!plane) {
        busy(0);
        hdf_message("Unable to read SDS !!");
        return;
    }
    show_plane(plane, BIGPREV.width, BIGPREV.height, COLORMAP.lutRed, COLORMAP.lutGreen,
               COLORMAP.lutBlue);
    if (!AIRS.is_airs) Draw_mmzM();
    busy(0);
}

void HDF_MODIS_oneplane_createdoitfast(int first) {
    if (is_CERESFORMAT())
        HDF_MODIS_oneplane_createdoit(first);
    else
        HDF_MODIS_oneplane_createdoitfaststd();
}

void HDF_MODIS_oneplane_createdoitfaststd() {
    const WindowRangeTrack &k = WINDOWKEEPTRACK;
    if (!gryvane::modis_window_shown() || MAINWINDOWTYPE != 1 || !k.red) return;
    if (k.width < 1 || k.height < 1) return;
    // The data range kept at the first build is the fallback; a stretch range replaces it without
    // reading the file.
    double low = k.data_low, high = k.data_high;
    if (k.display_low != k.display_high) low = k.display_low, high = k.display_high;
    const double factor = 255.0 / (high - low);
    const long n = long(k.width) * k.height;
    uint8_t *plane = static_cast<uint8_t *>(std::malloc(size_t(n)));
    if (!plane) return;
    // The kept values sit behind an int16_t pointer whatever their type, so they are read through
    // the type named by number_type.
    const void *v = k.red;
    // The argument carries nothing but its type; its value is not used. For types other than
    // double the scaling is done here in float, and passing low 0 and factor 1 leaves
    // fast_display_value just the truncation and the clamp to 1 to 255.
    auto fill = [&](auto typed) {
        using T = decltype(typed);
        const T *p = static_cast<const T *>(v);
        // Single precision except for float64 values.
        for (long i = 0; i < n; i++)
            plane[i] = std::is_same<T, double>::value
                           ? gryvane::fast_display_value(double(p[i]), low, factor)
                           : gryvane::fast_display_value(
                                 double(float(float(p[i]) - float(low)) * float(factor)),
                                 0, 1);
    };
    switch (k.number_type) {
    case DFNT_FLOAT32: fill(float()); break;
    case DFNT_FLOAT64: fill(double()); break;
    case DFNT_INT8: fill(int8_t()); break;
    case DFNT_UINT8: fill(uint8_t()); break;
    case DFNT_INT16: fill(int16_t()); break;
    case DFNT_UINT16: fill(uint16_t()); break;
    case DFNT_INT32: fill(int32_t()); break;
    case DFNT_UINT32: fill(uint32_t()); break;
    default: std::free(plane); return;  // the window keeps its picture
    }
    uint16_t red[256], green[256], blue[256];
    // Index 0 is forced to black in local copies, so COLORMAP itself is not changed; kept values
    // start at 1 and take their colours from the other 255 entries.
    red[0] = green[0] = blue[0] = 0;
    std::memcpy(red + 1, COLORMAP.lutRed + 1, 255 * sizeof(uint16_t));
    std::memcpy(green + 1, COLORMAP.lutGreen + 1, 255 * sizeof(uint16_t));
    std::memcpy(blue + 1, COLORMAP.lutBlue + 1, 255 * sizeof(uint16_t));
    show_plane(plane, k.width, k.height, red, green, blue);
}
