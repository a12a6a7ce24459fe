// Hooks through which the workspace program follows a run that it drives.
#include "workspace/workspace.h"

// Nothing listens on this side: the status goes back unchanged.
int send_ack_dravost_block(int status) { return status; }

// Nothing listens on this side: the site list's refresh goes unreported.
int draw_MODIS_spot2(int value) { return value; }

// Nothing listens on this side: the planes are left as written.
void send_enhance_from_net() {}

// Nothing listens on this side: the zoom's reset of a formula domain goes unreported.
int Plot_set_domain(int value) { return value; }

WorkspaceOverlays INDEXIMA = {};

void set_INDEXIMA(int coastOn, const int *riverOn, int boundariesOn, int coastColor,
                  const int *riverColor, int boundariesColor) {
    INDEXIMA.coast_on = coastOn;
    INDEXIMA.boundaries_on = boundariesOn;
    INDEXIMA.coast_color = coastColor;
    INDEXIMA.boundaries_color = boundariesColor;
    for (int k = 0; k < 8; k++) {
        INDEXIMA.river_on[k] = riverOn[k];
        INDEXIMA.river_color[k] = riverColor[k];
    }
}
