// Fills the hooks through which app reaches higher floors.
#include "startup/wiring.h"

#include "app/app.h"
#include "app/hooks.h"

#include "airs/airs.h"
#include "hdf/hdf.h"
#include "imageview/colour_tables.h"
#include "imageview/image_window.h"
#include "imageview/imageview.h"
#include "modis/modis.h"
#include "photometer/photometer.h"
#include "proj/proj.h"
#include "userrgb/userrgb.h"
#include "workspace/workspace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

namespace gryvane {

namespace {

// Connects the app layer to functions and data of higher layers by filling APP_HOOKS, so that app
// needs no direct call to them. wire_app stores plain functions and captureless lambdas, which
// convert to function pointers. Two hooks expose data: higher_setting finds a per-user value by
// file name, with a pointer to the live variable and an optional range test such as this one, and
// image_drawings reports the windows that currently exist.
bool known_projection(double code) { return projection_code_known(int(code)); }
// A percentage: a damaged or hand-edited file ("1e30", "nan") leaves the value in memory.
bool brightness_percent(double value) { return std::isfinite(value) && value >= -100.0 && value <= 100.0; }

// The per-user files of one value whose values higher floors hold.
const OneValueSetting kHigherSettings[] = {
    {"LastProjection", SettingKind::Integer, double(default_projection_params().code), &paramsTOBE.code,
     known_projection},
    {"Brightness", SettingKind::Percent, 0, &MISC_OPTIONS.brightness, brightness_percent},
    {"PixelInterpolation", SettingKind::IntegerLine, 0, &BILINPIXEL.bilinear, nullptr},
};

// The match is exact and case-sensitive; an unknown name gives null. The result points into a
// static table and must not be freed.
const OneValueSetting *higher_setting(const char *file) {
    for (const OneValueSetting &s : kHigherSettings)
        if (strcmp(s.file, file) == 0) return &s;
    return nullptr;
}

// Builds a fresh snapshot on every call, so positions and scales are current but do not follow
// later changes.
std::vector<ImageDrawing> image_drawings() {
    std::vector<ImageDrawing> out;
    auto add = [&out](unsigned long window, int kind, int originX, int originY, float scaleX, float scaleY) {
        // A window id of 0 means no window, so the list may be shorter than the calls below, or
        // empty.
        if (window) out.push_back({window, kind, originX, originY, scaleX, scaleY});
    };
    add(SCREEN.window, 0, IMAGE.zoomX0, IMAGE.zoomY0, IMAGE.scaleX, IMAGE.scaleY);
    add(ZOOM.window, 1, ZOOM.box_x, ZOOM.box_y, ZOOM.scale_x, ZOOM.scale_y);
    add(BIGPREV.window, 2, 0, 0, 1.0f, 1.0f);
    add(AIRS.zoom_window, 3, 0, 0, AIRS.zoom_scale_x, AIRS.zoom_scale_y);
    for (const UserRgbView &v : RGBPREV) add(v.window, 2, 0, 0, 1.0f, 1.0f);
    return out;
}

}  // namespace

void wire_app() {
    AppHooks &h = APP_HOOKS;
    // The type is taken from the hook member, so a tenth function would not compile, while a
    // missing one would leave a null that the start-up check reports.
    const decltype(h.event_checks) checks = {
        Zel_pixelvaluecheck,       Zel_pixelvaluecheckMODIS, Zel_pixelvaluecheckCITIES,
        Zel_pixelAIRScheck,        Zel_pixelAIRScheckzoom,   Zel_autozoomcheck,
        HDF_sendzelexpose,         Zel_gridcheckpos,         CheckMapArea,
    };
    std::copy(std::begin(checks), std::end(checks), h.event_checks);

    h.remove_working_files = [] { destroy_tmp_files(1, 0); };
    h.remove_atm_files = [] { destroy_tmp_atmfiles(0, 0); };
    h.close_photometer = Qimo_exitquit;

    h.close_image_window = close_drawing;
    h.close_modis_window = close_drawingM;

    h.set_colour_table = set_color_lut;
    h.set_grey_table = Set_grey1;
    h.follow_palette = [](const uint16_t *red, const uint16_t *green, const uint16_t *blue) {
        // The size is that of the destination array, so each source must hold at least as many
        // entries.
        std::memcpy(IMAGE.paletteRed, red, sizeof IMAGE.paletteRed);
        std::memcpy(IMAGE.paletteGreen, green, sizeof IMAGE.paletteGreen);
        std::memcpy(IMAGE.paletteBlue, blue, sizeof IMAGE.paletteBlue);
    };
    h.redraw_image = redraw_image;

    h.image_drawings = image_drawings;
    h.higher_setting = higher_setting;
}

}  // namespace gryvane
