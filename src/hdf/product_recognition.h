// Product recognition from the file name and the data-set names of the open file: the
// product type the granule model and the file-content window start from, and the
// satellite family it names.
#pragma once

#include <cstdint>

// The product type of a file by its name, then its data-set names; -1 when it is no known
// product. Sets the satellite family (SATELLITE).
int get_modis_file_type(const char *name);
int China_Project(const char *name);
int check_china_project(const char *name);
int get_MODindex(const char *name);
int chech_SDSTYPE(const char *name);
int is_this_SDS_title(const char *file, const char *prefix, int32_t size);
int get_datavtype(int n);
// Names the satellite family of the open file.
void set_satellite(const char *family);

// One row of the data-set rules of recognition.
struct ProductDetectionRule {
    int32_t type;
    int32_t size;        // -1 any; else the data set's first dimension
    const char *prefix;  // "*" ends the table
    const char *satellite;
};
extern const ProductDetectionRule SDSDETECTION[14];
