// CERES footprints: painting footprint values onto the linear or a map-projected output
// grid, the image builders and writers that stand in for the reprojection engine on
// CERES files, and CERES Julian times.
#pragma once

#include <cstdint>

// Footprint size of the open granule: degrees, metres.
extern double CRESPIXEL[2];

// Paint `count` footprint values of `valueSize` bytes into a new image (*image; left
// untouched when none is built).
int CERESlinearprojection(void *values, unsigned char **image, int count, int valueSize);
int CERESstdprojection(void *values, unsigned char **image, int count, int valueSize);

// Images of the selected data set: 8-bit display values (window), raw values with their
// size and type, raw values (mosaics). 0 only for invalid slice editors.
int HDF_CERES_oneplane_createstddoit(int withHistogram, unsigned char **image);
int HDF_CERES_oneplane_createstdSDSdoit(unsigned char **image, int *valueSize,
                                        int *numberType);
int HDF_CERES_oneplane_createstddoitRAW(int flag, unsigned char **image);
// Image of a slice read by the caller; its size in *outWidth x *outHeight.
void MODISliceProjectionCERES(int spare, void **values, int width, int height, int valueSize,
                              unsigned char **image, int *outWidth, int *outHeight);

// Writers: raw file with ".met" header, data set in an HDF file, one granule of a mosaic.
void HDF_filewriteRAWprojectionFILEdoitCERES(char *path, char *headerName, int plane, int x,
                                             int y);
void HDF_filewriteRAWprojectionFILEdoitHDFCERES(char *path, char *sdsName,
                                                int attributeToggle, char *outputName);
void HDF_filewriteRAWprojectionFILEMOSAICdoitCERES(char *path, int clearFile, int plane, int x,
                                                   int y, int hdf, char *outputSdsName);

// Calendar date and hour (0 <= hour < 24) of a CERES Julian time.
void CERES_date(double julian, int *year, int *month, int *day, float *hour);
