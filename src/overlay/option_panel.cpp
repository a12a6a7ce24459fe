// The overlay option panel's logic: opening it on a page, loading the page's controls from
// the settings records without running their callbacks, closing and destroying it.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/forms.h"
#include "imageview/pixel_filter.h"
#include "overlay/overlay.h"
#include "imageview/modis_window_records.h"
#include "content/modis_window_records.h"

// Three entry points each store a page number in PANELOPTION and call draw_option_panel, which
// shows the panel through the SLOT_OVERLAY slot and then fills the chosen page from ADDINGS,
// SPEC_FILTER, MISC_OPTIONS and PIXELFILTER. Controls are reached through the current
// OverlayPanelView, so the setters have no visible effect while that view is null. The page load
// must follow the first-opening step, because that step reads the saved settings and may clear
// show_cities, which page 0 then displays.
int PANELOPTION = 0;

namespace gryvane {

// The position is the menu entry and the value is the colour code kept in the settings. The order
// must match kColorLabels in the form. Code 7 is absent, so no entry offers it.
const int PANEL_COLOR_CODES[15] = {2, 3, 6, 0, 1, 5, 4, 8, 9, 10, 11, 12, 13, 14, 15};

int panel_color_entry(int colorCode) {
    for (int i = 0; i < 15; ++i)
        if (PANEL_COLOR_CODES[i] == colorCode) return i;
    // Entry 3 holds code 0. A code the table lacks, such as 7, is shown as Black while the stored
    // setting keeps its value.
    return 3;  // "Black"
}

void load_option_panel_page(OverlayPanelView *v, int page) {
    if (!v) return;
    // Pages lie on top of each other, so they are all unmapped before one is mapped. A page number
    // outside 0 to 2 leaves them all hidden.
    for (int p = 0; p < 3; ++p) v->set_page_mapped(p, false);
    const MapAddings &a = ADDINGS;
    switch (page) {
    case 1: {
        v->set_page_mapped(1, true);
        v->set_title("Set_map_addings");
        set_menu24(a.coast_color);
        // Menu numbers do not follow the river slots: slot 0 is menu25, slot 1 is menu23, and
        // slots 2 to 5 are menu28 to menu31.
        set_menu25(a.river_color[0]);
        set_menu23(a.river_color[1]);
        set_menu28(a.river_color[2]);
        set_menu29(a.river_color[3]);
        set_menu30(a.river_color[4]);
        set_menu31(a.river_color[5]);
        set_menu26(a.boundaries_color);
        v->set_toggle(OverlayToggle::DrawCoasts, a.coast_on != 0);
        v->set_toggle(OverlayToggle::DrawBoundaries, a.boundaries_on != 0);
        set_river_toggles();
        break;
    }
    case 2: {
        v->set_page_mapped(2, true);
        v->set_title("Set_grid_addings");
        set_menu27(a.grid_color);
        v->set_toggle(OverlayToggle::DrawGrids, a.grid_on != 0);
        // Relies on OverlayField listing min, max and step consecutively for an axis: with LonMin
        // (3) as first, the loop fills fields 3, 4 and 5. A bound of 12.5 is written as 12.50000.
        auto axis = [v](double lo, double hi, double step, OverlayField first) {
            if (lo == hi) return;  // automatic: the fields stay as they are
            const double values[3] = {lo, hi, step};
            for (int k = 0; k < 3; ++k) {
                char text[64];
                std::snprintf(text, sizeof text, "%.5f", values[k]);
                v->set_field_text(static_cast<OverlayField>(int(first) + k), text);
            }
        };
        axis(a.lat_min, a.lat_max, a.lat_step, OverlayField::LatMin);
        axis(a.lon_min, a.lon_max, a.lon_step, OverlayField::LonMin);
        break;
    }
    case 0:
        v->set_toggle(OverlayToggle::CloudsEnhance, SPEC_FILTER.cloudsEnhance != 0);
        v->set_toggle(OverlayToggle::Towns, MISC_OPTIONS.show_cities != 0);
        v->set_page_mapped(0, true);
        v->set_title("Set_pixel_filters");
        v->set_toggle_mapped(OverlayToggle::CloudsEnhance, false);
        break;
    default:
        break;
    }
    v->set_toggle(OverlayToggle::Level1BOverflow, PIXELFILTER.overflow_on != 0);
    // Both solar toggles are cleared before one is set, so at most one ends up on, and neither
    // when solar_on is zero. This runs whichever page is loaded.
    v->set_toggle(OverlayToggle::SolarBelow87, false);
    v->set_toggle(OverlayToggle::SolarAbove87, false);
    if (PIXELFILTER.solar_on)
        v->set_toggle(PIXELFILTER.solar_drop_night == 1 ? OverlayToggle::SolarBelow87
                                                        : OverlayToggle::SolarAbove87,
                      true);
}

}  // namespace gryvane

namespace {

void set_menu(int menuIndex, int colorCode) {
    if (OverlayPanelView *v = gryvane::overlay_panel_view()) v->set_menu_color(menuIndex, colorCode);
}

// Once per panel: its Addings, byte order, towns check and the overflow toggle hidden.
void first_opening(Widget) {
    load_user_addings();
    SWAPMAP = test_my_computer_data_type2();
    // Needs the panel's view to be registered already, which the form does as the last step of its
    // creation.
    unmap_toggleButton36();
    if (OverlayPanelView *v = gryvane::overlay_panel_view())
        v->set_toggle_mapped(OverlayToggle::Level1BOverflow, false);
}

}  // namespace

// The first argument is a position in the form's kMenus, not the menu's number: menu23 is index 3
// and menu27 is index 8.
void set_menu24(int c) { set_menu(0, c); }
void set_menu25(int c) { set_menu(1, c); }
void set_menu26(int c) { set_menu(2, c); }
void set_menu23(int c) { set_menu(3, c); }
void set_menu28(int c) { set_menu(4, c); }
void set_menu29(int c) { set_menu(5, c); }
void set_menu30(int c) { set_menu(6, c); }
void set_menu31(int c) { set_menu(7, c); }
void set_menu27(int c) { set_menu(8, c); }

void set_river_toggles() {
    OverlayPanelView *v = gryvane::overlay_panel_view();
    if (!v) return;
    // river_on has eight slots but only the first six have a toggle. The cast needs River1 to
    // River6 to stay consecutive in the enum.
    for (int k = 0; k < 6; ++k)
        v->set_toggle(static_cast<OverlayToggle>(int(OverlayToggle::River1) + k),
                      ADDINGS.river_on[k] != 0);
}

// Being able to open the file for reading is the whole test; its content is not read. With
// MAPDIRECT null nothing changes. When the open fails, show_cities is cleared even if no panel
// exists.
void unmap_toggleButton36() {
    if (!MAPDIRECT) return;
    const std::string path = std::string(MAPDIRECT) + "/HUMAN_INDEXV2";
    if (FILE *f = std::fopen(path.c_str(), "r")) {
        std::fclose(f);
        return;
    }
    if (OverlayPanelView *v = gryvane::overlay_panel_view())
        v->set_toggle_mapped(OverlayToggle::Towns, false);
    MISC_OPTIONS.show_cities = 0;
}

void draw_option_panel() {
    if (!gryvane::show_slot(SLOT_OVERLAY, create_HDF_set_pixel_filters, first_opening)) return;
    gryvane::load_option_panel_page(gryvane::overlay_panel_view(), PANELOPTION);
}

void plot_setpixfiters() {
    PANELOPTION = 0;
    draw_option_panel();
}
void plot_setmapadding() {
    PANELOPTION = 1;
    draw_option_panel();
}
void plot_setgridadding() {
    PANELOPTION = 2;
    draw_option_panel();
}

void HDF_setpxfiliterexit() { gryvane::close_slot(SLOT_OVERLAY); }

// Reached from the form's destroy callback, whereas the exit function above is the action of the
// Close button.
void HDF_destroysetpixfilter() { gryvane::forget_slot(SLOT_OVERLAY); }
