// Content type 0 of the MODIS image window: the RGB composite, its fast redraw from the
// kept planes, the small preview of the file-content window and the builder choice.
#include <X11/Intrinsic.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "content/content.h"
#include "content/content_form.h"
#include "content/content_motif.h"
#include "hdf/hdf.h"
#include "modis/composites.h"
#include "modis/hooks.h"
#include "modis/l1b_read.h"
#include "modis/modis_window.h"
#include "modis/oneplane.h"
#include "modis/rgb.h"

using gryvane::call_hook;
using gryvane::MODIS_HOOKS;

// Compares the stored name as plain text, so two spellings of one path count as different files. A
// null on either side gives 0.
int is_same_MODIS(const char *name) {
    return name && ATMCOR.l1bFileName && std::strcmp(ATMCOR.l1bFileName, name) == 0 ? 1 : 0;
}

// Keeps its own copy of the name. The old copy is freed before the new one is made, so the
// argument must not be ATMCOR.l1bFileName itself. Null forgets the file, after which is_same_MODIS
// answers 0 for every name.
void set_same_MODIS(const char *name) {
    std::free(ATMCOR.l1bFileName);
    ATMCOR.l1bFileName = name ? strdup(name) : nullptr;
}

void view_message(const char *name) {
    // RGB mode 2 gets neither the printed line nor the dialog.
    if (RGBSHIFT.mode == 2) return;
    std::printf("Error on open satellite view geometry %s\n", name ? name : "");
    std::fflush(stdout);
    hdf_message("Satellite view geometry files unknown!!");
}

namespace {

// Owns the malloc'ed planes a builder hands back and frees them on every way out of a build. Pass
// it by reference: a copy would free the same planes twice.
struct Planes {
    unsigned char *red = nullptr, *green = nullptr, *blue = nullptr;
    ~Planes() {
        std::free(red);
        std::free(green);
        std::free(blue);
    }
};

// Reprojected and swath-grid builder of a product type.
struct BuilderPair {
    WindowCompositeBuilder reprojected;
    // Takes one argument more than the reprojected builder: the window build passes 1 there and
    // the preview 0.
    SwathCompositeBuilder swath;
};

// Types without a case of their own, 0 to 2 among them, get the 1Hkm and RAW pair.
BuilderPair builders_of(int productType) {
    switch (productType) {
    case 3: return {build_modis_rgbCOARSE, build_modis_rgbRAWCOARSE};
    case 4:
    case 6:
    case 7: return {build_modis_rgbMOD09VRIK, build_modis_rgbRAWMOD09VRIK};
    case 5: return {build_modis_rgbMOD09A1, build_modis_rgbRAWMOD09A1};
    case 8: return {build_modis_rgbIDS, build_modis_rgbRAWIDS};
    default: return {build_modis_rgb1Hkm, build_modis_rgbRAW};
    }
}

void busy_menu(int on) { gryvane::modis_busy_menu(on); }

void busy_preview(int on) {
    if (Widget w = file_content_widget(FC_toggleButton35)) set_red_button(w, 9, on);
}

int depth_in_use() {
    // An unset depth falls back to the X screen's default, and so does an unset visual below.
    return SCREEN_DEF.depth > 0 ? SCREEN_DEF.depth : DefaultDepth(display, screen);
}
Visual *visual_in_use() {
    return SCREEN_DEF.visual ? SCREEN_DEF.visual : DefaultVisual(display, screen);
}

// Steps 5 to 7: the W x H planes (released here) with overlays and city marks into the
// window.
void show_composite(Planes &p, int W, int H) {
    // A missing green plane marks a one-layer picture, which takes its colours from the tables
    // below instead of from three planes.
    if (p.green) {
        gryvane::show_modis_planes(p.red, p.green, p.blue, W, H, true);
        return;
    }
    XImage *image = nullptr;
    // The plane goes in by address, so p.red is read afresh afterwards. A nonzero result selects
    // kind 2, the only case in which the colour tables are handed on.
    const int kind = insert_graph_and_build_image(&p.red, W, H, COLORMAP.lutRed,
                                                  COLORMAP.lutGreen, COLORMAP.lutBlue, 0)
                         ? 2
                         : 1;
    if (display)
        LoadDirectImage(p.red, nullptr, nullptr, W, H, kind == 2 ? COLORMAP.lutRed : nullptr,
                        kind == 2 ? COLORMAP.lutGreen : nullptr,
                        kind == 2 ? COLORMAP.lutBlue : nullptr, 0, COLORMAP.pixelMap, &image,
                        depth_in_use(), visual_in_use(), kind, 0);
    gryvane::modis_store_image(image);
}

// Scale of a channel's band for the open product type; 0 outside the level-1B types.
float kept_scale(int channel) {
    // The channel counts from 0 here (red 0, green 1, blue 2), while STORE_FINAL_IMAGE counts from
    // 1. Only RGB mode 2 uses the scale in its formula, so the 0 given for other product types
    // changes nothing in the other modes.
    const int t = ATMCOR.productType;
    if (t < 0 || t > 2) return 0.0f;
    const ChannelBand *tables[3] = {RedData, GreenData, BlueData};
    return tables[channel][t].scale;
}

}  // namespace

void gryvane::modis_busy_menu(int on) {
    if (Widget w = file_content_widget(FC_menu14)) set_red_button(w, 9, on);
}

// Overlays and city marks are drawn into the planes themselves, so they must come before the image
// is made. The planes remain the caller's to free. Without a display a null image is stored.
void gryvane::show_modis_planes(uint8_t *red, uint8_t *green, uint8_t *blue, int W, int H,
                                bool cities) {
    XImage *image = nullptr;
    call_hook(MODIS_HOOKS.draw_map_overlays, 0, red, green, blue, W, H);
    if (cities) insert_citiesRGB(red, green, blue, W, H);
    if (display)
        LoadDirectImage(red, green, blue, W, H, COLORMAP.lutRed, COLORMAP.lutGreen,
                        COLORMAP.lutBlue, 0, COLORMAP.pixelMap, &image, depth_in_use(),
                        visual_in_use(), 0, 0);
    gryvane::modis_store_image(image);
}

// Fills the plane pointers with buffers the caller must free. It returns 0 after a message when
// the geolocation cannot be loaded, otherwise whatever the chosen builder returns.
int build_modis_rgb_select(const char *fileName, int, unsigned char **red,
                           unsigned char **green, unsigned char **blue) {
    if (!build_1km_latlon_resolution(fileName, 1, 0)) {
        view_message(fileName);
        return 0;
    }
    const BuilderPair b = builders_of(ATMCOR.productType);
    const int W = TOWOMOD.requestedWidth, H = TOWOMOD.requestedHeight;
    // Target code 30 keeps the swath's own layout, so nothing is reprojected.
    if (paramsTO.code == 30) return b.swath(fileName, red, green, blue, W, H, 1);
    return b.reprojected(fileName, red, green, blue, W, H);
}

// Full build from the file. The busy mark set first has to be cleared on both ways out.
void build_RGB_MODIS_window() {
    busy_menu(1);
    GET_TIME(0);
    compute_propor_at_pole(0);
    gryvane::prepare_window_build();
    // The geolocation is loaded first, as the one-layer build does: loading it empties and
    // switches off the display index cache, which must hold the maps of this picture.
    build_1km_latlon_resolution(HDFFileName, 1, 0);
    // Switches the cache on and empties the slot in use. FILL_IMAINDEX stores nothing while the
    // cache is off and keeps the first maps it is given, so this must precede the builder.
    SET_IMAINDEX();
    Planes p;
    // The geolocation is asked for again inside this call, and a failure is reported there, which
    // is why the result of the earlier load is dropped. A builder that succeeds without a red
    // plane also counts as failure.
    if (!build_modis_rgb_select(HDFFileName, 1, &p.red, &p.green, &p.blue) || !p.red) {
        busy_menu(0);
        return;
    }
    show_composite(p, TOWOMOD.requestedWidth, TOWOMOD.requestedHeight);
    busy_menu(0);
}

// Redraws from the kept 16-bit planes, so new ranges, mode or brightness take effect without
// reading the file. With no kept planes it does nothing.
void build_RGB_MODIS_windowfast() {
    const WindowRangeTrack &k = WINDOWKEEPTRACK;
    if (!k.red || k.width < 1 || k.height < 1) return;
    Planes p;
    if (k.green) {
        STORE_FINAL_IMAGE(1, k.width, k.height, k.red, kept_scale(0));
        STORE_FINAL_IMAGE(2, k.width, k.height, k.green, kept_scale(1));
        STORE_FINAL_IMAGE(3, k.width, k.height, k.blue, kept_scale(2));
        COMPUTE_FINAL_BANDS(&p.red, &p.green, &p.blue);
    } else {
        STORE_FINAL_IMAGE(1, k.width, k.height, k.red, kept_scale(0));
        // The 0 keeps the automatic ranges already chosen instead of computing them again.
        COMPUTE_FINAL_BAND(0, 1, &p.red);
    }
    if (!p.red) return;
    show_composite(p, k.width, k.height);
}

void build_rgb_image_preview_select() {
    SmallPreview &s = SMALLPREV;
    if (!s.on) return;
    const int type = ATMCOR.productType;
    if (s.image) XDestroyImage(s.image);
    // Cleared at once, because several paths below end without a new image.
    s.image = nullptr;
    // These two types get no preview; the drawing area is only wiped, and only once its window
    // exists.
    if (type == 98 || type == 99) {
        Widget d = file_content_widget(FC_drawingArea7);
        if (display && d && XtWindow(d)) XClearWindow(display, XtWindow(d));
        return;
    }
    // Set before the context is saved, so the restore at the end does not bring back their earlier
    // values.
    TOWOMOD.squarePixel = 1;
    RAW.width = s.width, RAW.height = s.height;
    MODIS_save_context();
    UserGeometry &u = USERGEOMETRY;
    // The output size asked for exports is not the preview's.
    const int32_t askedWidth = u.width, askedHeight = u.height;
    u.zoomRow0 = u.zoomRow1 = u.zoomCol0 = u.zoomCol1 = 0;
    u.zoomWidth = u.zoomHeight = 0;
    // A failure here must undo the saved context and the export size just as the normal end does.
    // The busy mark is not on yet.
    if (!build_1km_latlon_resolution(HDFFileName, 1, -1)) {
        view_message(HDFFileName);
        MODIS_restore_context();
        u.width = askedWidth, u.height = askedHeight;
        return;
    }
    busy_preview(1);
    Planes p;
    // The preview always uses the swath builder, whatever the target projection. Its result is
    // ignored because p.red tells whether there is a picture.
    builders_of(type).swath(HDFFileName, &p.red, &p.green, &p.blue, s.width, s.height, 0);
    if (p.red) {
        // Colour needs both other planes; with either missing, red is shown alone and without
        // colour tables.
        const bool rgb = p.green && p.blue;
        if (display && s.width > 0 && s.height > 0)
            LoadDirectImage(p.red, rgb ? p.green : nullptr, rgb ? p.blue : nullptr, s.width,
                            s.height, rgb ? COLORMAP.lutRed : nullptr,
                            rgb ? COLORMAP.lutGreen : nullptr, rgb ? COLORMAP.lutBlue : nullptr,
                            0, COLORMAP.pixelMap, &s.image, depth_in_use(), visual_in_use(),
                            1, 0);
        if (display && SPEC.first)
            load_lut_on_windowCM(SPEC.first, COLORMAP.lutRed, COLORMAP.lutGreen,
                                 COLORMAP.lutBlue);
        Small_prev_Expose();
    }
    MODIS_restore_context();
    u.width = askedWidth, u.height = askedHeight;
    busy_preview(0);
}
