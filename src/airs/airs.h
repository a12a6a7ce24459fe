// Services of the AIRS viewer subsystem that other subsystems call.
#pragma once

// AIRS viewer state; the fields the rest of the system reads come first.
struct AirsRecord {
    int is_airs;               // the open file is an AIRS radiance granule
    int radiance_calibration;  // the selected data set's name ends in "radiances"
    int cube_kind;             // 1 radiance cube, -1 none found
    int spectrum_on;
    int plot_kind;
    unsigned long window;      // X window of the AIRS image drawing, 0 when none
    float scale_x, scale_y;    // image pixels per drawing pixel
};
extern AirsRecord AIRS;
// 1, and the file marked as AIRS, when `name` has a directory part and its base name
// begins with "AIRS" (any case).
int is_AIRS_file(const char *name);
// Replaces a slice of `count` values of the HDF number type by 32-bit floats in the current
// AIRS calibration mode for the channel (the old buffer freed).
void airs_calib_image(int count, void **buffer, int numberType, int channel);

typedef union _XEvent XEvent;

// Per-event check 4: channel grid of the AIRS mosaic window.
void Zel_pixelAIRScheck(XEvent *event);
// Per-event check 5: pixel of the AIRS zoom window.
void Zel_pixelAIRScheckzoom(XEvent *event);

// Closes the AIRS mosaic window when it is shown.
void Exit_drawingCloseA();

// Channel centre wavenumbers in cm-1, indexed by channel.
constexpr int AIRS_CHANNEL_COUNT = 2378;
extern float AIRS_BANDS[AIRS_CHANNEL_COUNT];

// Brightness temperature (K) of a radiance in the instrument's unit
// (mW m-2 sr-1 (cm-1)-1), and its inverse.
double airs_planck_temperature(double wavenumber, float radiance);
double airs_planck_radiance(double wavenumber, double temperature);
// When the selected entry is the AIRS radiance cube, puts its width, height and "*" layer
// into INDEX and returns 1; otherwise marks no cube (-1) and returns 0.
int check_misc_satellites();
// The AIRS mosaic window of all channels and its zoom window.
void HDF_AIRS_image_create();
void HDF_AIRS_zoom_create();

// Histogram settings of the AIRS histogram plot.
struct AirsPlotRecord {
    int freeze;         // classes come from the plot-parameter dialog
    double minimum;
    double maximum;
    double classSize;
};
extern AirsPlotRecord AIRS_PLOT;
// Radiance of a brightness temperature at the wavenumber of the selected channel, rounded
// to single precision.
double airs_histo_convert(double temperature);
