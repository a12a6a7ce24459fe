// Services of the file-content window and data views subsystem that other subsystems call.
#pragma once

#include <cstdint>

// Which dimensions of the selected entry give the slice's width, height and layer, and
// the position chosen along each dimension.
struct SliceSelection {
    int32_t rank;
    int32_t widthDim;
    int32_t heightDim;
    int32_t layerDim;        // -1 when there is none
    int32_t dimSize[16];
    int32_t dimIndex[16];    // 1-based position; 0 none; minus the size: all layers
    int32_t widthToggle[6];
    int32_t heightToggle[6];
};
extern SliceSelection INDEX;

// Name of the data set being shown, cleaned for window titles.
extern char IMAGE_TITLE[256];

// Fills the file-content window's data-set list from the content list.
int Hdf_load_listeOther();

// 1 when the values shown are to be calibrated with the chosen scaling equation.
int DO_CALIBRATION();

// Reads the per-user plot parameters (PLOT_PARAMETERS) when the file exists.
void load_plot_parameters();

// Shows a plot-engine message to the user (message dialog, or standard output).
void Plot_message(const char *text);

// Builds and draws the small location icon with the box of GEOMETRY.
void Small_icons_buildexpose();
// The box of every icon drawn so far.
struct SmallIconRecord {
    int drawn;
    double latMin, latMax, lonMin, lonMax;
};
extern SmallIconRecord SMALL_ICON_DRAWN;

// File-content window services used by the read-files window.
// Empties the data-set list of the file-content window when it is shown.
void Hdf_reset_listeOther();
// Pops the file-content window down when it is shown.
void HDF_filecontentExit();
// Titles the file-content window after the last two components of the path.
void SET_content_title(const char *path);
// Raises the file-content window again when it is shown.
void HDF_popupcontent();
// Hook called before a file's lists are loaded; returns its argument.
int Hdf_load_init(int value);
// Parses the dimension sizes of the selected data-set line into the slice selection.
void HDF_readfileselectplotsel();
// Expose routine of the read-files window's location icon.
void Small_map_Expose2(void *context);

// Presents the calibration choices for the record just read.
void set_up_calib_togles();
// Rebuilds the shown value page.
void show_dump_values();
