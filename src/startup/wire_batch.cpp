// Fills the hooks through which batch reaches higher floors.
#include "startup/wiring.h"

#include "batch/hooks.h"
#include "workspace/workspace.h"

namespace gryvane {
void wire_batch() {
    BATCH_HOOKS.set_project_overlays = set_INDEXIMA;
    BATCH_HOOKS.acknowledge_block = send_ack_dravost_block;
    BATCH_HOOKS.send_last_enhancement = send_enhance_from_net;
}
}  // namespace gryvane
