// Per-user overlay settings: the ADDINGS record, its Addings file, the maps-directory check
// and the setting operations of the overlay option panel.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app.h"
#include "app/forms.h"
#include "app/journal.h"
#include "imageview/pixel_filter.h"
#include "imageview/pixel_masks.h"
#include "overlay/hooks.h"
#include "overlay/overlay.h"
#include "imageview/modis_window_records.h"
#include "content/modis_window_records.h"

using gryvane::call_hook;
using gryvane::OVERLAY_HOOKS;

// Keeps the user's overlay settings in ADDINGS and mirrors them in a text file of
// whitespace-separated numbers. The operations that read a switch take its state from the
// registered panel view, store it in ADDINGS or another shared settings record, and then, where an
// image depends on it, run hooks that drop or rebuild that image. The coast, boundary and river
// switches share one tail that first looks for the maps directory. Loading and saving have to
// agree on the order of the numbers, because the file carries no names.
MapAddings default_map_addings() {
    MapAddings a{};
    a.map_line_width = 1;
    a.grid_line_width = 1;
    a.coast_color = 3;
    a.boundaries_color = 4;
    for (int k = 0; k < 8; k++) a.river_color[k] = 2;
    a.grid_color = 6;
    return a;
}

// Starts from the defaults, so a user without a settings file still gets usable widths and
// colours.
MapAddings ADDINGS = default_map_addings();

namespace {

// Borrowed pointer that is not deleted here. While it is null, the operations that read a switch
// return without changing anything.
OverlayPanelView *panelView = nullptr;

std::string addings_path() {
    char path[1024];
    gryvane::settings_path("Addings", path, sizeof path);
    return path;
}

// Reads whitespace-separated numbers in order; the first token that does not convert, or
// lies out of range, ends the reading.
class TokenReader {
public:
    explicit TokenReader(std::string text) : text_(std::move(text)), p_(text_.c_str()) {}
    // On failure the target is left untouched, so the caller's earlier value survives.
    bool read(int32_t *out) {
        if (stopped_) return false;
        errno = 0;
        char *end;
        const long v = std::strtol(p_, &end, 10);
        // The explicit 32-bit check is needed where long is 64 bits wide. A token such as 12.5
        // yields 12 here and leaves .5, on which the next integer read stops.
        if (end == p_ || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return stop();
        *out = int32_t(v);
        p_ = end;
        return true;
    }
    bool read(double *out) {
        if (stopped_) return false;
        errno = 0;
        char *end;
        const double v = std::strtod(p_, &end);
        if (end == p_ || errno == ERANGE) return stop();
        *out = v;
        p_ = end;
        return true;
    }

private:
    // The stop is permanent: were reading to go on after a bad token, later numbers would land in
    // the wrong fields.
    bool stop() {
        stopped_ = true;
        return false;
    }
    // Must stay declared before p_, since members are initialised in declaration order and p_
    // points into this string.
    std::string text_;
    const char *p_;
    bool stopped_ = false;
};

// Common tail of the map switches: nothing is saved while no maps directory is known.
void map_switch_changed() {
    // The caller has already stored the switch in ADDINGS, so without a directory the change stays
    // in memory and neither the hook nor the save runs.
    if (!checkGRYVANEMAPS()) return;
    call_hook(OVERLAY_HOOKS.drop_full_image);
    save_user_addings();
}

bool modis_window_shown() { return Drawing_window[SLOT_MODIS].shown != 0; }

}  // namespace

namespace gryvane {
OverlayPanelView *overlay_panel_view() { return panelView; }
void set_overlay_panel_view(OverlayPanelView *view) { panelView = view; }
}  // namespace gryvane

// Looks at all eight slots, while the file and the river switches cover slots 0 to 5.
int is_river() {
    for (int k = 0; k < 8; k++)
        if (ADDINGS.river_on[k]) return 1;
    return 0;
}

int check_set_nomap_drawings() {
    return ADDINGS.coast_on || is_river() || ADDINGS.boundaries_on || ADDINGS.grid_on ? 1 : 0;
}

int check_set_no_projection() { return 0; }

int checkGRYVANEMAPS() {
    // A directory once found is kept, and later changes of the environment are not looked at.
    if (MAPDIRECT) return 1;
    const char *env = std::getenv("GRYVANEMAPS");
    // An empty variable counts as unset. The text is duplicated because the string from getenv can
    // change when the environment is modified.
    if (env && *env) {
        MAPDIRECT = strdup(env);
        if (MAPDIRECT) return 1;
    }
    hdf_message("set the environment parameter GRYVANEMAPS with the maps directory PATH");
    return 0;
}

namespace gryvane::overlay {
bool overlays_drawable() {
    if (!check_set_nomap_drawings()) return false;
    // A grid alone needs no map files, so it is accepted before the directory check and no message
    // appears. With coasts and grid both on but no directory, the next line still returns true
    // because of the grid.
    if (!ADDINGS.coast_on && !is_river() && !ADDINGS.boundaries_on) return true;
    return checkGRYVANEMAPS() || ADDINGS.grid_on;
}
}  // namespace gryvane::overlay

void load_user_addings() {
    std::ifstream in(addings_path());
    if (!in) return;
    std::stringstream buffer;
    buffer << in.rdbuf();
    // River slots 1 to 5 are reset first, so a file that ends early leaves them off with colour 2.
    // The other fields keep their present values when their number is missing.
    for (int k = 1; k <= 5; k++) {
        ADDINGS.river_on[k] = 0;
        ADDINGS.river_color[k] = 2;
    }
    TokenReader r(buffer.str());
    MapAddings &a = ADDINGS;
    // This order, followed by six river pairs, the grid pair and six bounds, is the one
    // save_user_addings writes.
    int32_t *ints[] = {&a.coast_on, &a.coast_color, &a.boundaries_on, &a.boundaries_color};
    for (int32_t *v : ints) r.read(v);
    for (int k = 0; k < 6; k++) {
        r.read(&a.river_on[k]);
        r.read(&a.river_color[k]);
    }
    r.read(&a.grid_on);
    r.read(&a.grid_color);
    double *doubles[] = {&a.lat_min, &a.lat_max, &a.lat_step, &a.lon_min, &a.lon_max, &a.lon_step};
    for (double *v : doubles) r.read(v);
}

void save_user_addings() {
    const MapAddings &a = ADDINGS;
    // Large enough for the longest output: 18 integers of up to 11 characters and six %g numbers
    // take well under 400 bytes. So n stays below the buffer size and the subtraction in the later
    // calls cannot wrap.
    char out[1024];
    int n = std::snprintf(out, sizeof out, "%d %d\n%d %d\n", a.coast_on, a.coast_color,
                          a.boundaries_on, a.boundaries_color);
    for (int k = 0; k < 6; k++)
        n += std::snprintf(out + n, sizeof out - size_t(n), k < 5 ? "%d %d " : "%d %d\n",
                           a.river_on[k], a.river_color[k]);
    n += std::snprintf(out + n, sizeof out - size_t(n), "%d %d\n%g %g %g\n%g %g %g\n", a.grid_on,
                       a.grid_color, a.lat_min, a.lat_max, a.lat_step, a.lon_min, a.lon_max,
                       a.lon_step);
    gryvane::write_settings_file(addings_path().c_str(), out, size_t(n));
}

void Zelmar_colorprojm(int menuIndex, int colorCode) {
    MapAddings &a = ADDINGS;
    // The menu order differs from the record order: 0 is coast, 1 is river slot 0, 2 is
    // boundaries, 3 to 7 are river slots 1 to 5 and 8 is the grid.
    int32_t *fields[9] = {&a.coast_color,    &a.river_color[0], &a.boundaries_color,
                          &a.river_color[1], &a.river_color[2], &a.river_color[3],
                          &a.river_color[4], &a.river_color[5], &a.grid_color};
    if (menuIndex < 0 || menuIndex > 8) return;
    *fields[menuIndex] = colorCode;
    save_user_addings();
}

void Zel_addworldmapcoast() {
    if (!panelView) return;
    ADDINGS.coast_on = panelView->toggle_state(OverlayToggle::DrawCoasts) ? 1 : 0;
    map_switch_changed();
}

void Zel_addworldmapBoundaries() {
    if (!panelView) return;
    ADDINGS.boundaries_on = panelView->toggle_state(OverlayToggle::DrawBoundaries) ? 1 : 0;
    map_switch_changed();
}

void Zel_addworldmaprivers(int n) {
    if (!panelView || n < 1 || n > 6) return;
    // Relies on the river toggles having consecutive values starting at River1, so n = 3 reads
    // River1 + 2 and sets slot 2.
    const auto toggle = static_cast<OverlayToggle>(int(OverlayToggle::River1) + n - 1);
    ADDINGS.river_on[n - 1] = panelView->toggle_state(toggle) ? 1 : 0;
    map_switch_changed();
}

void set_draw_grids() {
    if (!panelView) return;
    ADDINGS.grid_on = panelView->toggle_state(OverlayToggle::DrawGrids) ? 1 : 0;
    MapAddings &a = ADDINGS;
    // The array order has to match the numeric values 0 to 5 of OverlayField, which index it in
    // both loops.
    double *fields[6] = {&a.lat_min, &a.lat_max, &a.lat_step, &a.lon_min, &a.lon_max, &a.lon_step};
    for (int k = 0; k < 6; k++) {
        const std::string t = panelView->field_text(static_cast<OverlayField>(k));
        double v;
        // Text that does not start with a number leaves the stored bound as it was.
        if (std::sscanf(t.c_str(), "%lg", &v) == 1) *fields[k] = v;
    }
    // Saved without the maps directory check, since the grid needs no map files.
    save_user_addings();
    for (int k = 0; k < 6; k++) {
        char shown[64];
        // Writing the stored values back replaces rejected text with the number really in use, for
        // example 12.5 as 12.50000.
        std::snprintf(shown, sizeof shown, "%.5f", *fields[k]);
        panelView->set_field_text(static_cast<OverlayField>(k), shown);
    }
    call_hook(OVERLAY_HOOKS.drop_full_image);
}

void set_SHOWCITIES() {
    if (!panelView) return;
    const bool on = panelView->toggle_state(OverlayToggle::Towns);
    MISC_OPTIONS.show_cities = on ? 1 : 0;
    call_hook(OVERLAY_HOOKS.show_town_labels, on ? 1 : 0);
    call_hook(OVERLAY_HOOKS.save_options);
    call_hook(OVERLAY_HOOKS.drop_full_image);
    call_hook(OVERLAY_HOOKS.rebuild_preview);
    panelView->mark_busy(OverlayToggle::Towns, true);
    // Only window types 0 and 2 have a rebuild hook here; for others the busy mark is set and
    // cleared with nothing between.
    if (modis_window_shown()) {
        if (MAINWINDOWTYPE == 0)
            call_hook(OVERLAY_HOOKS.rebuild_rgb_window);
        else if (MAINWINDOWTYPE == 2)
            call_hook(OVERLAY_HOOKS.rebuild_thermal_window);
    }
    panelView->mark_busy(OverlayToggle::Towns, false);
}

void set_filterCLOUDSRGBENHANCE() {
    if (!panelView) return;
    SPEC_FILTER.cloudsEnhance = panelView->toggle_state(OverlayToggle::CloudsEnhance) ? 1 : 0;
    call_hook(OVERLAY_HOOKS.save_options);
    call_hook(OVERLAY_HOOKS.drop_full_image);
    call_hook(OVERLAY_HOOKS.rebuild_preview);
    panelView->mark_busy(OverlayToggle::CloudsEnhance, true);
    if (modis_window_shown() && MAINWINDOWTYPE == 0) call_hook(OVERLAY_HOOKS.rebuild_rgb_window);
    panelView->mark_busy(OverlayToggle::CloudsEnhance, false);
}

void LEVEL1BRGBOVER() {
    if (!panelView) return;
    PIXELFILTER.overflow_on = panelView->toggle_state(OverlayToggle::Level1BOverflow) ? 1 : 0;
    // The mask is loaded on first use and kept when the switch goes off, so switching on again
    // does not reload it.
    if (PIXELFILTER.overflow_on && !PIXELFILTER.over_mask) load_over_mask();
}

void LEVEL1BRGBSOLARANGLE(int side) {
    if (!panelView) return;
    const OverlayToggle mine = side ? OverlayToggle::SolarBelow87 : OverlayToggle::SolarAbove87;
    const OverlayToggle other = side ? OverlayToggle::SolarAbove87 : OverlayToggle::SolarBelow87;
    PIXELFILTER.solar_on = panelView->toggle_state(mine) ? 1 : 0;
    // The two solar switches exclude each other, so the opposite one is cleared even when this one
    // was just turned off.
    panelView->set_toggle(other, false);
    // The old mask may belong to the other side, so it is released before any reload. It is freed
    // with std::free and must therefore come from the malloc family.
    std::free(PIXELFILTER.solar_mask);
    PIXELFILTER.solar_mask = nullptr;
    if (PIXELFILTER.solar_on) {
        PIXELFILTER.solar_drop_night = side ? 1 : 0;
        load_solar_mask();
    }
}

