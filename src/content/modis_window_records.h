// Records of the MODIS window that the file-content window and its enhancement panel read
// as well as the MODIS window itself: the user-RGB main-image mark, the spectral filter and
// the automatic colour stretch.
#pragma once

#include <cstdint>

// First word 1 when the user-RGB window is the main image.
extern int32_t MAINUSERWINDOW[2];

// Cloud/high-value filter of the RGB pipeline.
struct SpectralFilter {
    int32_t cloudsEnhance;  // cloud-enhancement switch, 0 or 1
    uint8_t *mask;          // high-value mask; nothing builds one
};
extern SpectralFilter SPEC_FILTER;

// Stored colour planes of the last composite, their histograms and the automatic stretch.
struct AutoColorStretch {
    int dump;                  // "ComputeColorHistograms=": stores feed the histogram dump
    int automatic;             // the automatic stretch chooses the log ranges
    int width, height;         // of the planes stored last
    int dumpCount[3];
    int32_t *dumpHistogram[3]; // 2048 counts each, or null
    int16_t *planes[3];        // memory copies (null in file mode)
    float scales[3];
    float values[6];           // chosen ranges: red min, max, green min, max, blue min, max
    int fileMode;              // planes in the run's stored-plane files
    int pid;                   // process number of the file names; 0 until needed
    uint16_t *histograms[3];   // normalised, 2048 bins each, or null
};
extern AutoColorStretch AUTOCOLORSTR;
