// Latitude and longitude discovery: whole geolocation arrays, the names of latitude and
// longitude data sets and the grid groups of structure metadata.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The first latitude and longitude arrays of file `sd`, whole, as floats; 1 when both
// were found. Arrays given in are released first.
int32_t get_latitude_longitude(int32_t sd, int32_t *width, int32_t *height, float **latitudes,
                               float **longitudes);
// Data sets latSds and lonSds of file `sd` whole; 1 when both were read.
int32_t get_latitude_longitude_dir(int32_t sd, int32_t latSds, int32_t lonSds, int32_t *width,
                                   int32_t *height, float **latitudes, float **longitudes);
// Replaces a raw array of the open data set `sds` by floats with its scale and offset.
void convert_data_to_float(int32_t sds, void **values, int32_t width, int32_t height,
                           int32_t numberType);
// Zeros along the first row and the last column become -999 when they fill more than
// half of both; 1 when they were replaced.
int32_t check_extra_zeros(float *values, int32_t width, int32_t height);
// 1 when fewer than a third of the values are neither 0 nor -999.
int32_t check_all_latlon_empty(const float *values, int32_t width, int32_t height);
// Draws the location icon with the box of the selected entry's record.
void Small_icons_buildexposecheck();

namespace gryvane {

// A data-set name that begins (any case) with one of the latitude or longitude names of
// a swath pair.
bool is_latitude_name(const char *name);
bool is_longitude_name(const char *name);

// One grid group of HDF-EOS structure metadata: offsets of its "GROUP=" line and of the
// end of its end marker.
struct GridGroup {
    size_t begin;
    size_t end;
};

// The grid groups of a structure-metadata text, in order: each "Projection=" with the
// nearest "GROUP=" before it and its "END_" marker. Sets `anomaly` and stops at a group
// whose end marker comes before it. The scan always moves forward.
// `unclosed`, when given, gets the "GROUP=" line of every grid whose end marker never comes.
std::vector<GridGroup> grid_groups(const char *text, bool *anomaly,
                                   std::vector<std::string> *unclosed = nullptr);

// The quoted values of every "DataFieldName=" of a group text, each at most 511 characters.
std::vector<std::string> grid_field_names(const std::string &group);

}  // namespace gryvane
