// One data-set plane of the MODIS image window and of the exporters: the window builders,
// the builders that keep the values for fast redraws, the export planes and the helpers
// shared with the RGB window.
#pragma once

#include <cstdint>

// Window of content type 1: creator, builder (first: 1 from the creator), redraws.
void HDF_MODIS_oneplane_create();
void HDF_MODIS_oneplane_createdoit(int first);
void HDF_MODIS_oneplane_createdoitfaststd();

// 8-bit display plane of the output size into *plane (left alone when none is built);
// the values at output size stay in WINDOWKEEPTRACK.
void HDF_MODIS_oneplane_createstddoitkeeptrack(int first, uint8_t **plane);
void HDF_MODIS_oneplane_createNOREPdoitkeeptrack(int first, uint8_t **plane);
// Export planes of the reprojected builders for files other than CERES ones.
uint16_t *HDF_MODIS_oneplane_createstddoitstd16b();
void *HDF_MODIS_oneplane_createstddoitstdSDS(int *bytesPerValue, int *numberType);

// 8-bit plane into a 16-bit index picture with the overlays, city marks and (scale set)
// the colour scale; 1 when *plane was replaced by the picture, 0 when no overlay is on.
int insert_graph_and_build_image(uint8_t **plane, int width, int height, uint16_t *red,
                                 uint16_t *green, uint16_t *blue, int withScale);
// Colour scale into the rightmost 10 columns of a 16-bit picture, 255 at the top.
void add_right_color_scale16(int width, int height, uint16_t *picture);
// The 6 layer indices of the selected data set; 0 when the index editors are invalid.
int compute_sizefromindex(int32_t index[6]);
// In place to 8-bit display values with the range low-high (equal: found here); types
// without a converter are left as they are.
void conv_gener_data(void **plane, int numberType, int width, int height, double *low,
                     double *high);

namespace gryvane {
// Converter code of conv_gener3 for an HDF number type; false for the others.
bool display_converter(int32_t numberType, int *code);
// Swath-grid sampling of a slice of sliceWidth x sliceHeight into the requested output
// size of TOWOMOD, from the zoom box when zoomed: the scales and used size go to TOWOMOD.
struct SwathSampling {
    int x0, y0;          // first source column and row
    int columns, rows;   // source extent
    double xScale, yScale;
};
SwathSampling swath_sampling(int sliceWidth, int sliceHeight, bool zoomed);
// New zero-filled outWidth x outHeight plane of valueSize-byte values sampled from src
// (srcWidth x srcHeight values whose first row is source row rowBase); null without memory.
void *swath_sample(const void *src, int valueSize, int srcWidth, int srcHeight, int rowBase,
                   const SwathSampling &s, int outWidth, int outHeight);
// Display value of a kept value with the range low and factor 255 / (high - low): 1 to 255.
uint8_t fast_display_value(double v, double low, double factor);
}  // namespace gryvane
