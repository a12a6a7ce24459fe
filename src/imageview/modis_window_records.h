// Records of the MODIS image window that the generic image window, its stretch dialogs and
// the overlays read as well as the MODIS window itself: the processing switches, the value
// range kept between redraws, the content type, the view state and the CERES valid range.
#pragma once

#include <cstdint>

// Processing switches set by command files and the per-user option files.
struct MiscellaneousOptions {
    int bottom_pixel_filler;
    int show_cities;
    float brightness;        // percentage
    int log_scaling;         // 1: logarithmic display scaling
    float stretch_min;       // set by command files; equal ends mean none
    float stretch_max;
    int32_t modisGeometrySetting;  // "MODISGeometry="
    int32_t modisGeometry;         // in force: the setting, or 1 when the metadata names MODIS
    int32_t halfPixel = 1;         // geolocation moved to pixel corners unless "PixelGeolocationUpperLeft=" is set
    int32_t linearNoCos;           // "LinearNoCos=": no cosine on the LINEAR pixel width
    int32_t noProjectionMaps;      // "NoProjectionMaps=": overlays on unprojected images
    int32_t atmAccuracy;           // "ATMAccuracy=": full-size correction planes, on disk
    float footprintFactor;         // "PixelSize=": fixed footprint factor; 0 unset
    int32_t noBorders;             // "NoBorders=": edge columns of a swath left out
    float quality;                 // "Quality=": JPEG quality percent; 0 gives 75
    int32_t hdfCompress;           // "CompressMode=JPEG": HDF rasters JPEG-compressed
    int32_t temperatureKelvin;     // "BrightnessTemperatureKelvin=": thermal radiances shown as K
    int32_t temperatureCelsius;    // "BrightnessTemperatureCelsius=": ... as degrees C
    int32_t switchImage;           // "SwitchImage=": night granules built as thermal bands
    int32_t solarZenithCorrection; // "SolarZenithCorrection=": exports divided by cos(sun zenith)
    int32_t atmCorrection;         // "ATMCorrection=": colour of the exported correction, 0 off
    int32_t createJpeg;            // "CreateJPEG=" of the RGB mosaic commands
    int32_t createGeotiff;         // "CreateGEOTIFF=" of the RGB mosaic commands
    int32_t granuleBorder;         // "AddGranuleBorder=": outlines of mosaic granules drawn
    int32_t granuleBorderColor;    // their colour, an index of RGB
    int32_t granuleBorderWidth;    // their line width
    int32_t badPixel1;             // "BadPixel1="
    int32_t dumpImageNb;           // "DUMPIMAGENB=": image-number dump
};
extern MiscellaneousOptions MISC_OPTIONS;

// Value range and planes the MODIS image window keeps between redraws.
struct WindowRangeTrack {
    int width;
    int height;
    int number_type;
    int value_size;
    float data_low;
    float data_high;
    float display_low;       // contrast-stretch cut-offs; equal values mean none
    float display_high;
    int16_t *red;
    int16_t *green;
    int16_t *blue;
};
extern WindowRangeTrack WINDOWKEEPTRACK;
// Releases the three kept planes and sets the first four fields.
void setup_WINDOWKEEPTRACK(int width, int height, int numberType, int valueSize);

// Content type of the MODIS image window: 0 RGB composite, 1 one plane ... -1 none.
extern int MAINWINDOWTYPE;

// View state of the MODIS image window.
struct ModisWindowView {
    unsigned long window;          // X window of the drawing area, 0 when none
    uint16_t width, height;
    unsigned long full_pixmap;
    unsigned long zoom_pixmap;
    int32_t zoom_x0, zoom_x1, zoom_y0, zoom_y1;
    int32_t built_projection;      // -1 until the first build
};
extern ModisWindowView BIGPREV;

// Valid range of the CERES data set shown; 8421 means none.
struct CeresState {
    double valid_min;
    double valid_max;
    double range_min;
    double range_max;
    int32_t large_footprint;
};
extern CeresState CERES;
