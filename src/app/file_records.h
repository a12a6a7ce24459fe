// Records of the open file that the HDF, projection and display code read as well as the
// file-content window: its path, the slice selected in it and the title of the data set
// shown.
#pragma once

#include <cstdint>

// The open file.
extern char HDFFileName[340]; // path of the open HDF file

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
