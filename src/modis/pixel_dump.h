// Batch pixel dumps: the dump request, the dump set (columns of the dump lines), the dump
// list of the input file, the windowed cache of data-set values and the pixel selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

constexpr int16_t DUMP_LINEFEED = 9980;
constexpr int DUMP_NONE = 8421;

// One column of the dump lines.
struct DumpSetEntry {
    int16_t kind = 0;         // 0 a data set, 3 a Vdata field
    int32_t index = -1;       // data-set number or Vdata reference (up to 65535); 9980 line feed; < 0 end
    int16_t field = 0;        // Vdata field number
    int16_t index_count = 0;
    int16_t scaling = 0;      // -1 .. 6
    int16_t data_count = 0;   // DATANB
    int16_t per_line = 0;     // COLUMNB
    std::vector<int16_t> indexes;      // 1-based INDEX= values
    std::vector<int16_t> description;  // INDEXDESCRIPTION= roles, ended by 8421; empty: none
    std::string name;
    std::string format;       // with its leading blank; empty: none
};
using PixelDumpColumn = DumpSetEntry;

// Absent until the first PIXEL_DUMP_SET; the last entry has a negative index.
extern std::optional<std::vector<DumpSetEntry>> DUMPSET;

struct PixelDumpRequest {
    std::string input_file;   // file whose dump list and geometry were prepared last
    std::string dump_file;
    std::optional<std::string> annotation;
    int command_count = 0;
    int factor = 0;
    double lat1 = 0, lat2 = 0, lon1 = 0, lon2 = 0, lat3 = 0, lat4 = 0, lon3 = 0, lon4 = 0;
    std::vector<float> fine_lat, fine_lon;  // densified planes in memory; empty: none
    int polder_grid = 0;
    int polder_line = DUMP_NONE, polder_column = DUMP_NONE;
    int line_min = DUMP_NONE, column_min = DUMP_NONE, line_max = DUMP_NONE,
        column_max = DUMP_NONE;
    int print_file_name = 0;
    int print_field_name = 0;
    std::string geometry_of;            // data set whose own grid the geometry is; empty: the file's
    bool geometry_set_changed = false;  // a new dump set since the geometry was built
};
extern PixelDumpRequest PIXEL_DUMP;

// One data set or Vdata column of the input file as the dump lines print it.
struct DumpPixelRecord {
    int16_t kind = 0;
    int32_t index = 0;
    int16_t field = 0;
    int16_t count = 0;
    int16_t rank = 0;
    int16_t layer_dim = -1;
    int16_t width_dim = 0;
    int16_t height_dim = 0;
    int16_t number_type = 0;
    int16_t value_size = 0;
    int32_t equation = 0;
    bool loaded = false;       // values hold the last pixel loaded
    std::vector<double> values;
    std::string title, name, units, radiance_units, reflectance_units, band_names;
    // One entry per layer; empty when the attribute is absent.
    std::vector<float> radiance_scales, radiance_offsets, reflectance_scales,
        reflectance_offsets, scales, offsets, fill_values;
};
using DumpList = std::vector<DumpPixelRecord>;
extern DumpList DGLOBAL;             // ends with a record titled "*"
extern std::vector<int> DGLOBAL_PRINT;

int is_DUMPSET();
void init_dglobal_dump(DumpPixelRecord *record);
void clear_global_dump();
int get_VDatanbDUMPSET();
int get_onlyVData();
void BUILD_DGLOBAL_PIXEL(const char *fileName);
void load_danciliary_for_pixel(int32_t sds, int32_t attributeCount, int32_t numberType,
                               DumpPixelRecord *record);
void check_userindexdescription(const char *name, const int32_t *dims, int16_t count,
                                int16_t *layerDim, int16_t *widthDim, int16_t *heightDim);
void direct_pixel_dump(FILE *dump, const char *fileName, int line, int column, int width,
                       int height, double latitude, double longitude);
void DFPRINTF(FILE *dump, double value, const char *format);
// Header of the dump file: created or emptied, then the column lines. False when it could
// not be written.
bool print_dumpheader(int dumpNumber);
// Forgets the request, the dump set and the dump list (start state).
void clear_pixel_dump_state();

// Windowed cache of data-set values (one 100 x 100 window per data set of one file).
struct DataSetWindow {
    int32_t first_row = -1, row_end = -1, first_column = -1, column_end = -1;
    int32_t number_type = 0;
    std::vector<unsigned char> values;  // capacity fixed when first filled
    bool filled = false;                // the last block read succeeded
};
extern std::optional<std::string> EXTRACT_DATA_INPUTIMAGE;
extern int EXTRACT_DATA_NSETS;
extern std::vector<DataSetWindow> DATASDS;
// Values at (row, column) of the open data set `sds` (number `index` of the file) into
// `values`; empty when the pixel lies outside or the rank is not 1 to 4. For rank 4 `count`
// and `layerDim` are written.
void DIRECT_LOAD_DATA(const char *fileName, int nsets, int index, int rank, int32_t sds,
                      int32_t attributeCount, int32_t numberType, int row, int column,
                      const int32_t *dims, std::vector<double> &values, int16_t *count,
                      int16_t *layerDim, int widthDim, int heightDim);
bool direct_load_data0d(int32_t sds, int32_t numberType, int index, const int32_t *dims,
                        std::vector<double> &values);
bool direct_load_data1d(int32_t sds, int32_t numberType, int row, int column,
                        const int32_t *dims, std::vector<double> &values);
double convert_extract_data(const unsigned char *buffer, long position, int32_t numberType);
// Drops every window.
void clear_extract_cache();

namespace gryvane {
// Largest densified plane (bytes) held in memory; beyond it the planes are streamed from
// their files.
extern size_t dump_plane_budget;
// A number format for one double value: exactly one e, E, f, F, g or G conversion.
bool dump_format_valid(const std::string &format);
// Latitude and longitude printed for a pixel whose geolocation is fill.
constexpr double kMissingPosition = -999;
// Point (degrees) inside the geolocation cell of corners P, Q, R, S, on the sphere; edges
// included.
int cell_holds(const double cellLat[4], const double cellLon[4], double lat, double lon);
// Notes which pixels of the file's own geolocation are fill, so that their dump lines
// print no position.
void read_fill_geolocation(const char *fileName);
// Whether pixel (row, column) of a width x height geolocation is fill in the file last
// read by read_fill_geolocation (false for another size).
bool fill_geolocation_at(int row, int column, int32_t width, int32_t height);
// The dumped grid data set with the most cells (the first of equals): its name, so that the
// lines walk its own grid's cells (a tile's finer grid, a file's south grid); empty when
// the dump names no grid data set.
std::string finer_dumped_data_set(const char *fileName);
// The dumped data set of rank minRank or more with the most cells (the first of equals),
// with its rows and columns (a data set of rank 1 is one column); empty when none.
std::string largest_dumped_data_set(const char *fileName, int *width, int *height, int minRank);
}  // namespace gryvane

// Pixel selection.
void compute250mgeometry();
// Appends the dump lines of the file to the dump file (its staged copy while one lives): 1
// written, 0 no box to dump, -1 the file could not be written (reported) or a line/column
// rectangle lies wholly off the grid (said, the run failing).
int direct_pixel_dump_box(const char *fileName);
int check_global_box();
int test_in_box(int i, int j, double latP, double latQ, double latR, double latS, double lonP,
                double lonQ, double lonR, double lonS);
void direct_pixel_dump_box250(FILE *dump, const char *fileName);
void direct_pixel_dump_box250Read(FILE *dump, const char *fileName);
