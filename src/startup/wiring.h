// The composition root: fills the hook table of every floor with the higher floors' entry
// points, binds the export panel's view, and stops the start-up (status 1) naming any slot
// left empty. The program calls it first thing; so do the test binaries and the benchmarks.
#pragma once

namespace gryvane {
void wire_subsystems();

// One per floor that calls up; each fills its floor's hooks.h (export: its panel's view).
void wire_app();
void wire_hdf();
void wire_proj();
void wire_plot();
void wire_imageview();
void wire_content();
void wire_modis();
void wire_overlay();
void wire_export();
void wire_batch();
void wire_photometer();
}  // namespace gryvane
