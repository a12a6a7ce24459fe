// Brightness harmonisation between the granules of an RGB mosaic.
#pragma once

#include <cstdint>

// Switch, overlap box and buffers of the current mosaic update. Every buffer holds
// width x height bytes, row after row; box position (r, c) is full-area row firstRow + r,
// column firstColumn + c. Colour index 0 red, 1 green, 2 blue.
struct BorderLightningState {
    int on;           // set by SET_BORDERLIGHTNING
    int found;        // an overlap box is set up for the current update
    int width;        // box columns
    int height;       // box rows
    int firstRow;
    int endRow;       // one past the last row
    int firstColumn;
    int endColumn;    // one past the last column
    int borderwidth;  // ramp width in pixels, never below 50
    uint8_t *before[3];     // the mosaic's box before the update
    uint8_t *after[3];      // the box after the update; adjusted and written back
    uint8_t *newValues[3];  // the granule's values where the mosaic already held data
};
constexpr int BORDERLIGHTNING_MIN_WIDTH = 50;
extern BorderLightningState LIGHTNING;
// Number of the next "BorderLightning.out" line; never reset during a run.
extern int RECORDNB;

// (Re)allocates the nine buffers at the box size, the new-value ones filled with the
// background byte; on any failure all nine stay absent.
void CREATE_LIGHTNING_BUFFERS(int background);
// Releases the nine buffers.
void CLEAR_LIGHTNING();
// Reads the box of the three planes into the before (set 0) or after (set 1) buffers: plane
// files named by planeName with its last character replaced by R, G, B, or the three
// colour data sets of an HDF mosaic; only while found is set and the buffers exist.
void LOAD_LIGHTNING(int set, const char *planeName, int W, int H);
void LOAD_LIGHTNING_HDF(int set, const char *hdfFile, const char *label, int W, int H);
// Measures the seam and adjusts the after buffers; 1 when the adjustment ran.
int COMPUTE_LIGHTNING(int background);
// Writes the after buffers back into the three planes.
void MERGE_LIGHTNING(const char *planeName, int W, int H);
void MERGE_LIGHTNING_HDF(const char *hdfFile, const char *label, int W, int H);
// Appends the measurements to "BorderLightning.out" and applies a matching line of
// "BorderLightning.in".
void get_and_saveARAGAB(int *side, double *gainR, double *gainG, double *gainB,
                        double *granuleR, double *granuleG, double *granuleB, double *mosaicR,
                        double *mosaicG, double *mosaicB);
// Rows without an edge (-1) take the straight-line fit of the others (edge column against
// row coordinate) when at least two rows have one.
void completeBDR(int count, int *edge, const int *rowCoord);
// 0 for a saturated primary (one channel above 200, both others below 60), else 1.
int one_color_test(int red, int green, int blue);
