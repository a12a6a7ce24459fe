// Transect and histogram plots of the generic image: their series state and the steps
// under the two Plot menu actions.
#pragma once

#include <cstdint>

// Orientation of the transect series: -1 none yet, 0 columns on the X axis, 1 rows.
extern int POSIT_CUR;
// Automatic colour counter; -1 at the start of a series.
extern int COLOR_PLOT;
// Colour code of the last transect and of the last histogram; -1 none.
extern int plot_rad;
extern int plot_hist;

// The last line and box (image pixels, x column, y row) and the histogram series.
struct ImagePlotSeries {
    int32_t line[4];   // x1, y1, x2, y2
    int32_t box[4];    // x1, y1, x2, y2
    int32_t series;    // histograms of the series so far, -1 none
    float minimum, maximum;
    float scale;       // classes per data unit
};
extern ImagePlotSeries IMAGE_PLOTS;
constexpr int HISTOGRAM_CLASSES = 8192;

void plot_radial(int mode);
int fill_xvalues(int type, int x1, int y1, int x2, int y2, float *xout, float *yout, int count,
                 int mode, int byRow);
int radial_nbp(int x1, int y1, int x2, int y2, int *count);
// The histogram of the stored box; `drawing` (0: none) gets the box drawn on it.
void Draw_image_histogramdoit(unsigned long drawing);
// Range of the box's columns x1 to x2 - 1 and rows y1 to y2 - 1; returns the number of
// values taken (0: none passed the filter, min and max unchanged).
long Zel_get_minmax_filter(int type, int x1, int y1, int x2, int y2, float *min, float *max,
                           int filter);
void compute_sca(long pixels, float min, float max, float *scale);
// Counts the box into the classes; returns the number of values counted.
long fill_plot_histo(int type, int x1, int y1, int x2, int y2, float *counts, int nclasses,
                     int filter, float min, float max, float scale);
void plot_histo_bound(const float *counts, int *first, int *last, int n);
int SET_color();
void Draw_Image_addmod(int state);
