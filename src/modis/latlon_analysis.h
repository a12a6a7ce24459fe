// The geolocation records of an opened file: one GRID_SWATH record per swath pair, CERES
// footprint list or grid of its structure metadata, and the record of every data set.
#pragma once

#include <cstdint>

// Clears the records and finds the swath and CERES geolocation of `path`; 1 done, 0 after
// a read error (reported).
int32_t analyze_latitude_longitude_swath(const char *path);
// Appends one record per grid of the file's structure metadata.
void analyze_latitude_longitude_grid(const char *path);
// Gives every data-set entry of the content list its swath record.
void set_geometry_to_sds_swath();
// Gives the entries named in a grid's field list the record `record`, from list position
// *start on, and the grid's size when an entry of rank 2 or more has it.
void set_geometry_to_sds_grid(int32_t *start, int32_t record, int32_t count,
                              char *const *names, int32_t *width, int32_t *height);
