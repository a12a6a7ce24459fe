// Every slot of every hook table, each marked required: wire_subsystems() fills the tables
// and then checks them here, so a forgotten wire stops the start-up instead of doing nothing.
#include "startup/hook_slots.h"

#include "app/hooks.h"
#include "batch/hooks.h"
#include "content/hooks.h"
#include "hdf/hooks.h"
#include "imageview/hooks.h"
#include "modis/hooks.h"
#include "overlay/hooks.h"
#include "photometer/hooks.h"
#include "plot/hooks.h"
#include "proj/hooks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace gryvane {

namespace {

#define REQUIRED(Table, slot) HookSlot{#slot, offsetof(Table, slot)}
// Every member of a table is a function pointer: a table larger than its list has a slot
// that nobody marked.
#define LISTS_EVERY_SLOT(Table, list)                                                   \
    static_assert(sizeof(Table) == std::size(list) * sizeof(void (*)()),                \
                  #Table ": mark every slot of the table in startup/hook_slots.cpp")

// The nine event_checks elements are listed one by one because each is a separate pointer that can
// be left empty. With the eleven single hooks that makes 20 entries. Adding an element to the
// array in AppHooks needs another line here.
constexpr HookSlot kAppSlots[] = {
    REQUIRED(AppHooks, event_checks[0]),
    REQUIRED(AppHooks, event_checks[1]),
    REQUIRED(AppHooks, event_checks[2]),
    REQUIRED(AppHooks, event_checks[3]),
    REQUIRED(AppHooks, event_checks[4]),
    REQUIRED(AppHooks, event_checks[5]),
    REQUIRED(AppHooks, event_checks[6]),
    REQUIRED(AppHooks, event_checks[7]),
    REQUIRED(AppHooks, event_checks[8]),
    REQUIRED(AppHooks, remove_working_files),
    REQUIRED(AppHooks, remove_atm_files),
    REQUIRED(AppHooks, close_photometer),
    REQUIRED(AppHooks, close_image_window),
    REQUIRED(AppHooks, close_modis_window),
    REQUIRED(AppHooks, set_colour_table),
    REQUIRED(AppHooks, set_grey_table),
    REQUIRED(AppHooks, follow_palette),
    REQUIRED(AppHooks, redraw_image),
    REQUIRED(AppHooks, image_drawings),
    REQUIRED(AppHooks, higher_setting),
};
// For 20 entries the table must be exactly 20 function pointers large, or 160 bytes where a
// pointer takes 8. The comparison is of counts alone, so list each slot exactly once. A member of
// another type, or one that brings padding, would break the arithmetic.
LISTS_EVERY_SLOT(AppHooks, kAppSlots);

// The entries carry offsets, so their order does not affect which slot is tested; it only sets the
// order in which empty slots are reported. Renaming a member of HdfHooks without renaming it here
// fails to compile, because offsetof needs the real member.
constexpr HookSlot kHdfSlots[] = {
    REQUIRED(HdfHooks, set_up_granule),
    REQUIRED(HdfHooks, entry_attributes_read),
    REQUIRED(HdfHooks, load_content_lists),
    REQUIRED(HdfHooks, load_other_lists),
    REQUIRED(HdfHooks, reset_other_lists),
    REQUIRED(HdfHooks, set_content_title),
    REQUIRED(HdfHooks, select_plot_slice),
    REQUIRED(HdfHooks, pop_up_content_window),
    REQUIRED(HdfHooks, close_content_window),
    REQUIRED(HdfHooks, draw_location_icon),
    REQUIRED(HdfHooks, draw_location_map),
    REQUIRED(HdfHooks, create_image_window),
    REQUIRED(HdfHooks, close_image_window),
    REQUIRED(HdfHooks, close_stretch_dialog),
    REQUIRED(HdfHooks, reset_zoom),
    REQUIRED(HdfHooks, reset_conversion),
    REQUIRED(HdfHooks, draw_image_unconverted),
    REQUIRED(HdfHooks, zoom_index),
    REQUIRED(HdfHooks, calibration_read),
    REQUIRED(HdfHooks, calibration_arrays_built),
    REQUIRED(HdfHooks, close_airs_window),
    REQUIRED(HdfHooks, close_reprojection_window),
    REQUIRED(HdfHooks, clear_reprojection_preview),
    REQUIRED(HdfHooks, send_to_workspace),
};
LISTS_EVERY_SLOT(HdfHooks, kHdfSlots);

// restore_projection() calls ideal_size_and_shift through this table. drop_full_image also exists
// in the imageview, content and overlay tables, each a separate pointer that needs its own wire;
// the table name put before the slot name in the report tells them apart.
constexpr HookSlot kProjSlots[] = {
    REQUIRED(ProjHooks, ideal_size_and_shift),
    REQUIRED(ProjHooks, ideal_sizes),
    REQUIRED(ProjHooks, projected_extent),
    REQUIRED(ProjHooks, best_centre),
    REQUIRED(ProjHooks, geolocation_arrays),
    REQUIRED(ProjHooks, user_box_changed),
    REQUIRED(ProjHooks, set_autoadjust),
    REQUIRED(ProjHooks, output_files_changed),
    REQUIRED(ProjHooks, drop_full_image),
    REQUIRED(ProjHooks, show_projection_name),
    REQUIRED(ProjHooks, redraw_send_panels),
    REQUIRED(ProjHooks, write_command_files),
};
LISTS_EVERY_SLOT(ProjHooks, kProjSlots);

// A slot added to PlotHooks must be added here in the same change: with a sixth pointer in the
// table and five entries in the list, the assertion below stops the build.
constexpr HookSlot kPlotSlots[] = {
    REQUIRED(PlotHooks, smooth_polyline),
    REQUIRED(PlotHooks, domain_reset),
    REQUIRED(PlotHooks, surface_drawn_as_image),
    REQUIRED(PlotHooks, triangulate),
    REQUIRED(PlotHooks, close_data_connection),
};
LISTS_EVERY_SLOT(PlotHooks, kPlotSlots);

// Slots that merely query, such as slice_index or modis_view_shown, are required just like those
// that act. There is no way to mark a slot as optional in HookSlot, so a hook with nothing to do
// still needs a function that does nothing.
constexpr HookSlot kImageviewSlots[] = {
    REQUIRED(ImageviewHooks, print_image),
    REQUIRED(ImageviewHooks, open_plot_settings),
    REQUIRED(ImageviewHooks, send_image),
    REQUIRED(ImageviewHooks, read_histogram_settings),
    REQUIRED(ImageviewHooks, show_histogram_classes),
    REQUIRED(ImageviewHooks, open_250m_companion),
    REQUIRED(ImageviewHooks, open_geometry_companion),
    REQUIRED(ImageviewHooks, modis_option_range),
    REQUIRED(ImageviewHooks, modis_view_shown),
    REQUIRED(ImageviewHooks, modis_form_widget),
    REQUIRED(ImageviewHooks, drop_full_image),
    REQUIRED(ImageviewHooks, rebuild_one_plane_image),
    REQUIRED(ImageviewHooks, unprojected_view),
    REQUIRED(ImageviewHooks, screen_to_lonlat),
    REQUIRED(ImageviewHooks, screen_to_lonlat_box),
    REQUIRED(ImageviewHooks, screen_to_grid_cell),
    REQUIRED(ImageviewHooks, screen_to_source_pixel),
    REQUIRED(ImageviewHooks, source_pixel_of),
    REQUIRED(ImageviewHooks, one_km_geometry),
    REQUIRED(ImageviewHooks, slice_index),
};
LISTS_EVERY_SLOT(ImageviewHooks, kImageviewSlots);

// The longest list, and the one where a missed line is hardest to see by eye; the assertion after
// it does the counting. The jpeg, hdf, geotiff and mosaic variants are separate slots, so wiring
// one of them does not satisfy the check for the others.
constexpr HookSlot kContentSlots[] = {
    REQUIRED(ContentHooks, open_rgb_window),
    REQUIRED(ContentHooks, open_thermal_anomalies_window),
    REQUIRED(ContentHooks, open_one_layer_window),
    REQUIRED(ContentHooks, open_thermal_window),
    REQUIRED(ContentHooks, open_swir_window),
    REQUIRED(ContentHooks, open_user_rgb_window),
    REQUIRED(ContentHooks, open_cube_image_window),
    REQUIRED(ContentHooks, open_cube_zoom_window),
    REQUIRED(ContentHooks, show_export_selection),
    REQUIRED(ContentHooks, refresh_send_page),
    REQUIRED(ContentHooks, show_send_size),
    REQUIRED(ContentHooks, read_own_comments),
    REQUIRED(ContentHooks, set_up_export_scaling),
    REQUIRED(ContentHooks, dump_values),
    REQUIRED(ContentHooks, dump_values_hdf),
    REQUIRED(ContentHooks, raw_image_jpeg),
    REQUIRED(ContentHooks, raw_image_hdf),
    REQUIRED(ContentHooks, rgb_image_jpeg),
    REQUIRED(ContentHooks, rgb_image_hdf),
    REQUIRED(ContentHooks, rgb_image_geotiff),
    REQUIRED(ContentHooks, rgb_image_mosaic),
    REQUIRED(ContentHooks, sds_image_jpeg),
    REQUIRED(ContentHooks, sds_image_hdf),
    REQUIRED(ContentHooks, sds_image_geotiff),
    REQUIRED(ContentHooks, reprojected_values),
    REQUIRED(ContentHooks, reprojected_values_hdf),
    REQUIRED(ContentHooks, reprojected_values_geotiff),
    REQUIRED(ContentHooks, reprojected_values_mosaic),
    REQUIRED(ContentHooks, quick_send),
    REQUIRED(ContentHooks, advanced_send),
    REQUIRED(ContentHooks, quick_send_rgb),
    REQUIRED(ContentHooks, advanced_send_rgb),
    REQUIRED(ContentHooks, quick_send_reprojected),
    REQUIRED(ContentHooks, advanced_send_reprojected),
    REQUIRED(ContentHooks, open_misc_options),
    REQUIRED(ContentHooks, open_map_addings),
    REQUIRED(ContentHooks, open_grid_addings),
    REQUIRED(ContentHooks, open_photometer),
    REQUIRED(ContentHooks, load_enhance_values),
    REQUIRED(ContentHooks, save_enhance_values),
    REQUIRED(ContentHooks, apply_enhance),
    REQUIRED(ContentHooks, drop_full_image),
    REQUIRED(ContentHooks, rebuild_shown_window),
    REQUIRED(ContentHooks, build_rgb_preview),
    REQUIRED(ContentHooks, is_reprojection),
    REQUIRED(ContentHooks, set_up_cube_dimensions),
    REQUIRED(ContentHooks, frozen_histogram_classes),
};
LISTS_EVERY_SLOT(ContentHooks, kContentSlots);

// print_image is also a slot of ImageviewHooks. The two are told apart by table type as well as by
// name, since offsetof is taken within ModisHooks here and an offset means nothing without its own
// table.
constexpr HookSlot kModisSlots[] = {
    REQUIRED(ModisHooks, draw_map_overlays),
    REQUIRED(ModisHooks, draw_grid_labels),
    REQUIRED(ModisHooks, draw_annotations),
    REQUIRED(ModisHooks, merge_map_overlays),
    REQUIRED(ModisHooks, overlays_wanted),
    REQUIRED(ModisHooks, draw_colour_scale),
    REQUIRED(ModisHooks, rebuild_user_rgb_windows),
    REQUIRED(ModisHooks, resize_user_rgb_windows),
    REQUIRED(ModisHooks, unzoom_user_rgb_windows),
    REQUIRED(ModisHooks, build_user_rgb),
    REQUIRED(ModisHooks, write_user_rgb),
    REQUIRED(ModisHooks, calibrate_airs),
    REQUIRED(ModisHooks, calibrate_for_export),
    REQUIRED(ModisHooks, correct_solar_zenith),
    REQUIRED(ModisHooks, write_header),
    REQUIRED(ModisHooks, projection_title),
    REQUIRED(ModisHooks, slice_info),
    REQUIRED(ModisHooks, file_name),
    REQUIRED(ModisHooks, copy_sds_attributes),
    REQUIRED(ModisHooks, copy_global_attributes),
    REQUIRED(ModisHooks, merge_mosaic_file),
    REQUIRED(ModisHooks, mosaic_background),
    REQUIRED(ModisHooks, mosaic_row),
    REQUIRED(ModisHooks, merge_mosaic_row),
    REQUIRED(ModisHooks, is_mosaic_number_type),
    REQUIRED(ModisHooks, print_image),
    REQUIRED(ModisHooks, send_plane),
    REQUIRED(ModisHooks, create_mosaic_plane),
    REQUIRED(ModisHooks, send_mosaic_sds),
    REQUIRED(ModisHooks, send_mosaic_image),
    REQUIRED(ModisHooks, send_mosaic_image_overlap),
    REQUIRED(ModisHooks, check_mosaic_overlap),
    REQUIRED(ModisHooks, load_lightning),
    REQUIRED(ModisHooks, merge_lightning),
    REQUIRED(ModisHooks, send_rgb_project),
    REQUIRED(ModisHooks, send_data_project),
    REQUIRED(ModisHooks, set_up_pixel_masks),
    REQUIRED(ModisHooks, note_mosaic_output),
};
LISTS_EVERY_SLOT(ModisHooks, kModisSlots);

// modis_form_widget is wanted here and in ImageviewHooks; filling it in one table leaves the other
// one empty, and the start-up then stops with the name of the unfilled one.
constexpr HookSlot kOverlaySlots[] = {
    REQUIRED(OverlayHooks, image_pixel),
    REQUIRED(OverlayHooks, projected_pixel),
    REQUIRED(OverlayHooks, source_cell),
    REQUIRED(OverlayHooks, zoom_cells),
    REQUIRED(OverlayHooks, geolocation_grid),
    REQUIRED(OverlayHooks, coarse_geolocation),
    REQUIRED(OverlayHooks, expose_modis_window),
    REQUIRED(OverlayHooks, modis_form_widget),
    REQUIRED(OverlayHooks, drop_full_image),
    REQUIRED(OverlayHooks, show_town_labels),
    REQUIRED(OverlayHooks, save_options),
    REQUIRED(OverlayHooks, rebuild_preview),
    REQUIRED(OverlayHooks, rebuild_rgb_window),
    REQUIRED(OverlayHooks, rebuild_thermal_window),
};
LISTS_EVERY_SLOT(OverlayHooks, kOverlaySlots);

constexpr HookSlot kBatchSlots[] = {
    REQUIRED(BatchHooks, set_project_overlays),
    REQUIRED(BatchHooks, acknowledge_block),
    REQUIRED(BatchHooks, send_last_enhancement),
};
LISTS_EVERY_SLOT(BatchHooks, kBatchSlots);

// The one-entry list is still an array, so std::size and the loop over slots need no special case.
// The assertion then asks for a table of exactly one pointer.
constexpr HookSlot kPhotometerSlots[] = {
    REQUIRED(PhotometerHooks, mark_sites_on_image),
};
LISTS_EVERY_SLOT(PhotometerHooks, kPhotometerSlots);

#undef REQUIRED
#undef LISTS_EVERY_SLOT

}  // namespace

// The vector is built on the first call and then shared, so the returned reference stays valid
// while the program runs normally. Its records hold addresses, not copies: a hook filled after the
// first call is still seen as filled. The slot arrays have static storage, so the pointers to them
// do not dangle.
const std::vector<HookTable> &hook_tables() {
    // Each row must name the same table three times over: its type name, its instance and its slot
    // list. The instance goes in as a void pointer, so the compiler cannot notice a list paired
    // with another table, and the offsets would then be read from the wrong object. A new hook
    // table is checked only once it has a row here.
    static const std::vector<HookTable> tables = {
        {"AppHooks", &APP_HOOKS, sizeof APP_HOOKS, kAppSlots, std::size(kAppSlots)},
        {"HdfHooks", &HDF_HOOKS, sizeof HDF_HOOKS, kHdfSlots, std::size(kHdfSlots)},
        {"ProjHooks", &PROJ_HOOKS, sizeof PROJ_HOOKS, kProjSlots, std::size(kProjSlots)},
        {"PlotHooks", &PLOT_HOOKS, sizeof PLOT_HOOKS, kPlotSlots, std::size(kPlotSlots)},
        {"ImageviewHooks", &IMAGEVIEW_HOOKS, sizeof IMAGEVIEW_HOOKS, kImageviewSlots, std::size(kImageviewSlots)},
        {"ContentHooks", &CONTENT_HOOKS, sizeof CONTENT_HOOKS, kContentSlots, std::size(kContentSlots)},
        {"ModisHooks", &MODIS_HOOKS, sizeof MODIS_HOOKS, kModisSlots, std::size(kModisSlots)},
        {"OverlayHooks", &OVERLAY_HOOKS, sizeof OVERLAY_HOOKS, kOverlaySlots, std::size(kOverlaySlots)},
        {"BatchHooks", &BATCH_HOOKS, sizeof BATCH_HOOKS, kBatchSlots, std::size(kBatchSlots)},
        {"PhotometerHooks", &PHOTOMETER_HOOKS, sizeof PHOTOMETER_HOOKS, kPhotometerSlots, std::size(kPhotometerSlots)},
    };
    return tables;
}

// The slot must come from the table's own list, because the offset is applied without a bounds
// check against table.size.
bool hook_slot_set(const HookTable &table, const HookSlot &slot) {
    // A null function pointer is all zero bits here; the bytes are read whatever the
    // slot's type.
    std::uintptr_t bits = 0;
    // Offsets are in bytes, so the table's address is cast to a byte pointer before adding.
    // Copying the bytes avoids reading a function pointer through an integer lvalue, which the
    // aliasing rules forbid. It relies on a function pointer being as wide as uintptr_t: a
    // narrower one would pull in bytes of the next slot.
    std::memcpy(&bits, static_cast<const unsigned char *>(table.table) + slot.offset, sizeof bits);
    return bits != 0;
}

// Collects all the empty slots instead of stopping at the first, and changes nothing, so a test
// can call it without ending the program. An unfilled third event check comes out as
// "AppHooks.event_checks[2]"; an empty result means that every listed slot is filled.
std::vector<std::string> empty_hook_slots() {
    std::vector<std::string> out;
    for (const HookTable &t : hook_tables())
        for (std::size_t i = 0; i < t.count; ++i)
            if (!hook_slot_set(t, t.slots[i])) out.push_back(std::string(t.name) + "." + t.slots[i].name);
    return out;
}

// Has to run after the last wire function, since a table that is still to be filled looks the same
// as a forgotten one. When nothing is empty it returns without printing.
void check_hook_slots() {
    const std::vector<std::string> empty = empty_hook_slots();
    if (empty.empty()) return;
    // Every name is printed before the exit, so one run shows all the wires to add. With two slots
    // empty there are two such lines, followed by the summary with the count 2.
    for (const std::string &slot : empty) std::fprintf(stderr, "hook slot %s is not wired\n", slot.c_str());
    std::fprintf(stderr, "Gryvane stops: %zu required hook slot(s) empty\n", empty.size());
    std::exit(1);
}

}  // namespace gryvane
