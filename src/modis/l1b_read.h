// Level-1B band readers: corrected reflectance (x 10000, 8421 no data) along the reading
// plan or the bilinear box, 250 m planes sharpened by band 1, and planes on the swath grid.
// Readers return 1 on success, 0 on failure; plane codes are 0 red, 1 green, 2 blue.
#pragma once

#include <cstddef>
#include <cstdint>

// 1 when the digital number is a fill value: 65535 with the overflow switch on, anything
// above 65000 with it off.
int is_fillvaluel1b(uint16_t dn);

// Corrected band of a 1 km or 500 m granule: the first data set whose name begins with
// `sdsName` (any case), layer `bandPosition` (1-based). A null *plane gets a new plane,
// owned by the caller; a given one is reused and cleared. width/height give the swath size.
// a and b are the band's correction terms (divisor, path term) on the correction grid.
void get_szacorslice16bcrop(int planeCode, int32_t sd, const char *sdsName, int bandPosition,
                            int16_t **plane, int32_t *width, int32_t *height, double scale,
                            double offset, const float *a, const float *b,
                            int32_t *numberType);
int get_szacorslice16bcrop_nearpix(int planeCode, int32_t sd, const char *sdsName,
                                   int bandPosition, int16_t **plane, int32_t *width,
                                   int32_t *height, float scale, float offset, const float *a,
                                   const float *b, int32_t *numberType);
int get_szacorslice16bcrop_bilin(int planeCode, int32_t sd, const char *sdsName,
                                 int bandPosition, int16_t **plane, int32_t *width,
                                 int32_t *height, float scale, float offset, const float *a,
                                 const float *b, int32_t *numberType);
// Digital numbers of kept pixels along the reading plan (8421 for dropped ones); callers
// pass scale 1, offset 0, gain 1, calibrate 0.
int get_slice16bcrop_nearpix(int32_t sd, const char *sdsName, int bandPosition,
                             int16_t **plane, int32_t *width, int32_t *height, float scale,
                             float offset, float gain, int calibrate);

// The three data sets of the 250 m composites: 500 m bands 3-7 and bands 1-2 aggregated to
// 500 m (in the 500 m companion), bands 1-2 at 250 m (in the 250 m file).
extern const char *const RGB250SLICENAME[3];

// One colour plane of a 250 m granule along the reading plan or the bilinear box; green
// and blue are the 500 m bands sharpened by band 1 at 250 m.
void get_szacorslice16b250mcrop(int planeCode, const char *fileName, int16_t **plane,
                                int32_t *width, int32_t *height, int32_t *numberType);
int get_szacorslice16b250mcrop_nearpix(int planeCode, const char *fileName, int16_t **plane,
                                       int32_t *width, int32_t *height, int32_t *numberType);
int get_szacorslice16b250mcrop_bilin(int planeCode, const char *fileName, int16_t **plane,
                                     int32_t *width, int32_t *height, int32_t *numberType);

// Output of the swath-grid readers: requested size and the plane they fill. capacity is
// the number of values the plane holds; a smaller plane is replaced, never written past.
struct SwathGridPlane {
    int32_t width;
    int32_t height;
    int16_t *plane;   // null when none is held; whoever takes it sets this to null
    size_t capacity;
};
extern SwathGridPlane RAW;

// Swath-grid readers (the zoomed swath window stretched to outWidth x outHeight); they set
// the swath-grid geometry of TOWOMOD. The 1 km/500 m ones fill RAW.plane: the corrected
// one matches the whole data-set name, the raw one a prefix (digital numbers as stored).
int get_szacorsliceRAW16b(int planeCode, int32_t sd, const char *sdsName, int bandPosition,
                          float scale, float offset, const float *a, const float *b,
                          int outWidth, int outHeight);
int get_RAW16b(int32_t sd, const char *sdsName, int bandPosition, int outWidth, int outHeight);
// 250 m planes at *plane (null: allocated; given: reused); corrected or without the
// atmospheric correction.
int get_szacorsliceRAW16b250m(int planeCode, const char *fileName, int16_t **plane,
                              int outWidth, int outHeight);
int get_RAW16b250m(int planeCode, const char *fileName, int16_t **plane, int outWidth,
                   int outHeight);
// One corrected 250 m colour plane over the whole swath (width x height values).
int get_sdsslicebyname250m(int planeCode, const char *fileName, int32_t *width,
                           int32_t *height, int32_t *numberType, int32_t *bytesPerValue,
                           int16_t **plane);
