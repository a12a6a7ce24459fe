// Binds the export panel's view: the writers reach the Export Data form, which the
// workspace link builds, through it. Every call of the view does nothing while the form
// is not built, as in batch runs.
#include "startup/wiring.h"

#include "workspace/workspace.h"

namespace gryvane {
void wire_export() { bind_export_panel_view(); }
}  // namespace gryvane
