// Area preview of the reprojection settings window and the earth icon of the file windows
// as X images.
#include <Xm/Xm.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/display.h"
#include "app/forms.h"
#include "proj/proj.h"
#include "proj/reprojection_form.h"
#include "proj/reprojection_view.h"

namespace {

// A raster of graphic colour codes as an X image for the default visual; null without a
// display.
XImage *codes_image(const unsigned char *codes, int w, int h) {
    // Both callers release their own raster soon after the call, so the image is built from a
    // malloc'd copy.
    if (!display || w <= 0 || h <= 0) return nullptr;
    auto *copy = static_cast<uint8_t *>(std::malloc(size_t(w) * size_t(h)));
    if (!copy) return nullptr;
    std::memcpy(copy, codes, size_t(w) * size_t(h));
    XImage *image = nullptr;
    // A depth of 0 or a null visual in SCREEN_DEF falls back to the default of the screen.
    LoadDirectImage(copy, nullptr, nullptr, w, h, COLORMAP.lutRed, COLORMAP.lutGreen,
                    COLORMAP.lutBlue, 0, COLORMAP.pixelMap, &image,
                    SCREEN_DEF.depth > 0 ? SCREEN_DEF.depth : DefaultDepth(display, screen),
                    SCREEN_DEF.visual ? SCREEN_DEF.visual : DefaultVisual(display, screen), 0, 1);
    return image;
}

}  // namespace

int Zel_projectionShowT() {
    gryvane::ReprojectionView *v = gryvane::shown_reprojection_view();
    if (!v) return 0;
    if (!v->toggle(HP_toggleButton34)) {
        clear_reprojectiondrawingImage();
        return 0;
    }
    if (!TOPROJECT) return 0;
    v->set_mapped(HP_drawingArea65, true);
    get_user_reprojection_geometry();
    if (Widget area = reprojection_widget(HP_drawingArea65)) {
        // XtVaGetValues writes a Dimension through the pointer, so the size passes through locals
        // of exactly that type before it reaches DRAWING.
        Dimension w = 0, h = 0;
        XtVaGetValues(area, XmNwidth, &w, XmNheight, &h, nullptr);
        DRAWING.width = w;
        DRAWING.height = h;
    }
    std::vector<unsigned char> raster;
    int w = 0, h = 0;
    // The raster always has the full size of the drawing area; w and h tell only how much of it
    // the map fills, so the image below uses DRAWING's size. On failure the previous image stays
    // in place.
    if (!gryvane::area_preview_raster(DRAWING.width, DRAWING.height, &raster, &w, &h)) return 0;
    if (DRAWING.image) XDestroyImage(DRAWING.image);
    DRAWING.image = codes_image(raster.data(), DRAWING.width, DRAWING.height);
    Expose_drawing65();
    return 0;
}

void BuildSmallIcon() {
    const GranuleGeometry &g = GEOMETRY;
    const bool world = g.latMin == -90 && g.latMax == 90 && g.lonMin == -180 && g.lonMax == 180;
    // A globe shows one hemisphere, so a box wider than 180 degrees or taller than 120 gets the
    // flat map. Latitudes -70 to 60 span 130 and go flat, while a span of exactly 120 still gets
    // the globe.
    const bool flat = world || std::fabs(g.latMax - g.latMin) > 120 ||
                      std::fabs(g.lonMax - g.lonMin) > 180;
    unsigned char *raster = nullptr;
    if (flat)
        BuildSmallIconmemNR(&raster);
    else
        BuildSmallIconmem(&raster);
    // XDestroyImage also frees the pixel data of the old icon. Without a raster the pointer
    // becomes null, so it never dangles.
    if (SMALLICON.image) XDestroyImage(SMALLICON.image);
    SMALLICON.image = raster ? codes_image(raster, SMALLICON.width, SMALLICON.height) : nullptr;
    std::free(raster);
}
