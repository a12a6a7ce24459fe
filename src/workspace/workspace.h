// Services of the workspace-program link and project export subsystem that other subsystems call.
#pragma once

typedef union _XEvent XEvent;

// Per-event check 7: cell grid of the send panel.
void HDF_sendzelexpose(XEvent *event);
// Per-event check 8: cell map of the workspace export panel.
void Zel_gridcheckpos(XEvent *event);
// Start-up reset of the in-memory workspace mirror.
void Zelmar_init_mirror_memory();
// Reads the selected raster image and opens the send panel in raw mode.
void Zel_selectedimagetozelmar(void *context);
