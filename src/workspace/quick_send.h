// Quick send: the panel's state, the placement grid, the plane hand-over and the runs
// that prepare slices, rasters and reprojected composites for the receiving program.
#pragma once

#include <cstdint>

#include "workspace/workspace.h"

class ExportPanelView;

// The quick-send page's widgets are those of the Export Data form.
using QuickSendView = ExportPanelView;

struct QuickSendState {
    void *data;            // values handed over: IMAGE.data (borrowed) or a run buffer
    int32_t cell;          // selected cell of the placement grid
    int32_t planeChoice;   // 0 R G B, 1 red, 2 green, 3 blue, 4 all, 5 plane number
    int32_t placement;     // 0 editor, 1 mouse, 2 grid
    int32_t plane;         // current plane code: -1..-3 red..blue, 1..4095 numbered
    int32_t firstPlane;    // 1 until the run's first hand-over
    int32_t numberType;
    int32_t bytesPerValue;
    int32_t x0, y0, x1, y1;  // zoom box of the shown image, ends exclusive
    int32_t width, height;   // of the values
    int32_t targetX, targetY, targetWidth, targetHeight;
    int32_t paletteFlag;   // 1 palette, 0 none, -1 24-bit raster
    int32_t tileWidth, tileHeight;
    int32_t byLayers;
};
extern QuickSendState Send;
// Send mode: -1 none, 0 raw, 1 projected slice, 2 projected RGB, 102 projected user RGB.
extern int WHATTOSEND;
// The placement grid of the panel (workspace size and cells).
extern WorkspaceDisplay displ;

// Red, green and blue "shown" flags filled by a hand-over.
struct ViewFlags {
    int red, green, blue;
};

namespace workspace {
namespace quicksend {
// 1 while a send run is in progress.
extern int APPLYRUN;
// Sets up the grid on first use: 1024 x 1024 with four 512 x 512 cells.
void init_gridsetting();
// Resets Send, WHATTOSEND, the grid and APPLYRUN to their start values (tests).
void reset_state();
// Set when a hand-over ends the run (plane number refused, past the blue plane).
extern bool stop_run;
// Modes 1, 2 and 102 of the run frame.
void projected_run(int fit);
}  // namespace quicksend
}  // namespace workspace

// ---- panel (quick_send_panel.cpp)
void hdf_sendzel_bank(int choice);
void hdf_send_widget_bank(int choice);
void hdf_send_refreshtext(int x, int y, int width, int height, int force);
void set_real_size(int *width, int *height);

// ---- placement grid and target rectangle (placement_grid.cpp)
float HDF_gridGetScale(int areaWidth, int areaHeight);
void Grid_draw_cells_simple(Widget area, int selected);
void HDF_gridsetpos_simple(int x, int y, Widget area, int32_t *selected);
void grid_cell_geom_simple(int cell, int *x, int *y, int *width, int *height);
// Target rectangle from the placement mode; fields are X, Y, Width, Height by name.
int Zel_geteditor3(int placement, int cell, int32_t *x, int32_t *y, int32_t *width,
                   int32_t *height, const char *fieldX, const char *fieldY,
                   const char *fieldWidth, const char *fieldHeight);
namespace workspace {
namespace quicksend {
// The cell whose nearest corner is closest to workspace point (px, py), among the cells
// containing it (bounds included); -1 when none does.
int pick_cell(const WorkspaceDisplay &grid, int px, int py);
}  // namespace quicksend
}  // namespace workspace

// ---- plane hand-over (plane_handover.cpp)
void send_data_to(int resample, int layer, int fit, const char *name, ViewFlags *view);
int calib_data_to_zelmar(int32_t *bytes, int32_t *numberType, int width, int height,
                         void **data, int own, int layer);
int image_box_resizezone(int targetWidth, int targetHeight, int fit, int numberType, int width,
                         int height, void **data, int own, int x0, int y0, int rowLength);
void drop_data_to_zelmar(int bytesPerValue, int plane, int fit, int numberType, int x, int y,
                         int width, int height, int targetWidth, int targetHeight,
                         const void *values, const char *planeName);
namespace workspace {
namespace quicksend {
// Plane code of the run's next hand-over (first plane: target rectangle and choice).
// False when nothing is to be handed over (number refused, or past the blue plane).
bool next_plane_code(bool writeBack);
}  // namespace quicksend
}  // namespace workspace

// ---- run (quick_send_run.cpp)
void hdf_sendzelapplyimage();
void set_ZELIMA(int byLayers);
void hdf_sendzelapplyplane(int fit);
void hdf_sendzelapplybinnedplane(int fit);
void send_image_8b_to();

// ---- projected sends (projected_send.cpp)
void HDF_sendRAWprojection(int fit);
void HDF_sendRAWprojectiondoit();
void HDF_sendRAWprojectiondoitCERES();
void HDF_sendRGBprojection();
void draw_map_addings_direct_send(int x, int y, int width, int height);
