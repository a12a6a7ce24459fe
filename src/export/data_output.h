// What the data-set writers share: plane files in big-endian order, the HDF output file,
// the sampling text of a sub-area, the panel's two report lines and the reset of the
// picture on show before a writer reads its slices afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "app/staged_update.h"

namespace gryvane::exportio {

// Values of 1, 2, 4 or 8 bytes written big-endian to a temporary file renamed to the
// path once complete; false (reported) when the file cannot be written whole.
bool write_plane_file(const std::string &path, const void *data, size_t count, int valueSize);

// The HDF output of a NewOutput: its copy opened read-write when the file existed, else
// created; -1 after "Unable to create the HDF file!!".
int32_t open_hdf_output(const std::string &path);

// An HDF output file an export writes: while it lives, the export writes a copy beside the
// file (open_hdf_output opens it); keep() puts the copy in place once the export has ended
// its HDF access and the copy reads whole. Not kept, the copy goes and the file (or its
// absence) stays as it was.
class NewOutput {
public:
    explicit NewOutput(std::string path);
    NewOutput(const NewOutput &) = delete;
    NewOutput &operator=(const NewOutput &) = delete;
    // False (reported, status 1) when the copy is not whole or cannot be put in place.
    bool keep();

private:
    std::string path_;
    gryvane::StagedUpdate stage_;
};

// The sub-area of a plane export, 1-based; `active` false means the whole plane.
struct SubArea {
    int firstColumn = -1, lastColumn = -1, columnStep = -1;
    int firstLine = -1, lastLine = -1, lineStep = -1;
    bool active() const { return firstColumn >= 1; }
    bool window() const { return lastColumn >= 1; }
};
// Start 1 and step 1 in both directions is the whole plane.
SubArea make_sub_area(int firstColumn, int lastColumn, int columnStep, int firstLine,
                      int lastLine, int lineStep);
// "PixelSampling line(...) column(...)", without a line end.
std::string sampling_text(const SubArea &s);
// Cuts the plane in place; false after "Bad sampling values !!" when no column is left.
bool cut_plane(const std::string &path, void *data, int valueSize, int width, int height, const SubArea &s,
               int *outWidth, int *outHeight);

// A one-dimensional data set of the open file read whole, calibrated to float32 when the
// export calibration is on; null after "HDF read error!!".
void *read_whole_line(int32_t sdsIndex, int32_t *count, int32_t *numberType,
                      int32_t *valueSize);
// The dialog's part of a data export: nothing without a current entry; refused slice
// editors are rewritten and stop it; else the panel's sub-area and split switch (factor as
// for get_split_sds_values), the editors rewritten afterwards when asked.
bool panel_sub_area(int factor, bool refreshAfter, int *firstColumn, int *lastColumn,
                    int *columnStep, int *firstLine, int *lastLine, int *lineStep, int *split);
// While it lives, a binned grid file is exported as a plain data set.
class BinnedAsPlain {
public:
    BinnedAsPlain();
    ~BinnedAsPlain();
    BinnedAsPlain(const BinnedAsPlain &) = delete;
    BinnedAsPlain &operator=(const BinnedAsPlain &) = delete;

private:
    int code_;
};
// Slice k of the walk over the current entry (three or more dimensions), read with the
// export's treatments; the caller frees data. False after "Wrong read!" (reported for
// `path`).
struct ExportSlice {
    int32_t starts[6] = {};
    std::string label;
    void *data = nullptr;
    int32_t width = 0, height = 0, numberType = 0, valueSize = 0;
};
bool read_export_slice(const std::string &path, int entry, int rank, const int32_t *strides,
                       int32_t k, ExportSlice *slice);
// The slices of the selection: plane size, count and strides; forceSplit when no
// dimension is walked over.
struct SliceWalk {
    int32_t width = 0, height = 0, count = 0;
    int32_t strides[6] = {};
    int forceSplit = 0;
};
SliceWalk slice_walk(int rank);
// Slice k of the walk (ranks 3 and more) or the whole plane of a one- or two-dimensional
// data set, read with the export's treatments; false after "Wrong read!".
bool read_slice(const std::string &path, int entry, int rank, const SliceWalk &walk, int32_t k,
                ExportSlice *slice);
// Frees the slice on show and resets zoom, conversion and the image window.
void drop_shown_image();
// The panel's two report lines (not in a batch run).
void show_dump_lines(const std::string &path, const std::string &sizeLine);
// Their size line: "width %d height %d", or for a data set of three or more dimensions
// "(%3.3d) width %d height %d" with the slice count, padded as the panel shows it.
std::string dump_size_line(int slices, bool higherRank, int width, int height);

// Output data sets: the name of split slice `label` (the base shortened two characters
// at a time while the name would pass 63), a plane of h rows of w values turned into w
// rows of h values (false when memory is short), and a data set created and written whole
// (FAIL after "Unable to create the SDS record!!", the file ended).
std::string split_sds_name(std::string base, const std::string &label);
bool transpose_plane(void **data, int valueSize, int w, int h);
int32_t create_and_write(int32_t sd, const std::string &path, const std::string &name,
                         int32_t numberType, int rank, int32_t *dims, void *data);
void sds_failed(int32_t sd, const std::string &path);
// One slice (w x h, rows along the width) written into the data set of the input's rank at
// the slice's indices along the walked dimensions: the data set is created at the first
// slice (*whole FAIL until then) and its plane size recorded in EXPORT_GEOLOCATION. False
// when it cannot be created or written; *data may be replaced.
bool write_cube_plane(int32_t sd, int32_t *whole, const std::string &name, int32_t numberType,
                      int rank, const int32_t *starts, void **data, int valueSize, int w, int h);
// The plane files and their header can be created, else "Unable to write Output files!!";
// a plane written whole, else the same message.
bool writable_or_report(const std::string &path, int kind, int spare, int width, int height);
bool write_plane_or_report(const std::string &path, const void *data, size_t count,
                           int valueSize);

// Reprojected exports: the header title of the output map (its projection, box and, with
// parameters, the projection's parameter text), and one slice of width x height values
// projected onto it after the pixel filter's rejected values were replaced by its
// substitute (with remask, the fill values are replaced first). The output is the
// caller's; null when the projector gave nothing.
std::string projection_title(bool withParameters);
void *project_filtered_slice(void **slice, int32_t numberType, int32_t width, int32_t height,
                             int32_t valueSize, bool remask);
// The current data set described and its projection prepared, the display state dropped
// first; false after "(buildNumber) Unable to build an image with this SDS!!" or
// "(initNumber) Unable to initialize the projection parameters!!".
struct ProjectedDataSet {
    int entry = -1;
    int32_t sdsIndex = -1, width = 0, height = 0, numberType = 0, valueSize = 0;
    char name[256] = "";
    int outWidth = 0, outHeight = 0;
};
bool prepare_projected_data_set(int buildNumber, int initNumber, ProjectedDataSet *p);
// The same for the compact product (or table) read into IMAGE: its tiles, their size and
// type, and the map size.
struct ProjectedTiles {
    int count = 0, width = 0, height = 0;
    int32_t numberType = 0, valueSize = 0, sdsIndex = -1;
    std::string name;
    int outWidth = 0, outHeight = 0;
};
bool prepare_projected_tiles(int buildNumber, int initNumber, ProjectedTiles *t);
// Tile k filtered and projected (the caller frees it); null after "Unable to get memory!!",
// and the run then ends with status 1: the others are still written.
void *project_tile(const ProjectedTiles &t, int k);
// A slice or tile that cannot be projected is skipped with "Unable to get memory!!"; the
// others are written, and the run ends with status 1.
void unprojected_slice();

// Value i of a buffer of HDF number type `type` as a double (false for types not numeric),
// and x as value i.
bool typed_value(int32_t type, const unsigned char *values, size_t i, double *out);
void put_typed(int32_t type, double x, unsigned char *values, size_t i);

// Once the source's attributes are copied onto output data set `sds`: a copied
// "_FillValue" names the value written for missing data, fillOf(the source's fill), in the
// data set's type; a copied "valid_range" is carried over by `rangeOf` (the calibration,
// given when the values were calibrated; one of another type is left alone without it),
// and one that excluded the source's fill is narrowed to exclude the written fill too, as
// far as no value written other than the fill falls outside it.
void name_written_missing(int32_t sds, const std::function<double(double)> &fillOf,
                          const std::function<double(double)> &rangeOf = {});

// The value a projected export writes where it has no data, a value the data set cannot
// hold: its own fill value; without one, the background when that lies outside the data
// set's valid range, else the nearest value of its type beyond the range; the background
// when it declares neither or the values are written calibrated. With ownFillOnly, only
// the data set's own fill value replaces the background.
double projected_missing_value(int32_t sdsIndex, int32_t numberType, bool ownFillOnly = false);
// Holds the background of the pixel filter at a projected export's missing value while the
// export runs (the projection writes that background where it has no data). The raw
// exports hold it at the data set's own fill (ownFillOnly): the fill read from the file is
// then written as stored, and what the filter masks reads as fill too.
class MissingValueScope {
public:
    MissingValueScope(int32_t sdsIndex, int32_t numberType, bool ownFillOnly = false);
    ~MissingValueScope();
    MissingValueScope(const MissingValueScope &) = delete;
    MissingValueScope &operator=(const MissingValueScope &) = delete;
    double value() const { return value_; }

private:
    float saved_;
    double value_;
};

// One slice of the selected data set as the file stores it, and which of its values are
// valid: all but the data set's own _FillValue, as a mosaic takes them (a value beyond a
// valid_range is data to it too).
struct StoredSlice {
    const unsigned char *values = nullptr;
    int32_t width = 0, height = 0, numberType = 0;
    bool columnsFirst = false;  // stored column after column
    double fill = 0;
    bool valid(long row, long column) const;
};
// Whether `holds` finds a valid value in some slice of the selection, asked slice after
// slice until it does. What cannot be judged so counts as holding one, for its writer to
// take up: no SD data set of the open file, a compact, binned or CERES product, a data set
// without a fill value of its type, a slice that cannot be read.
bool selection_holds_valid(const std::function<bool(const StoredSlice &)> &holds);
// The questions the exports ask of it: a valid value at a cell whose position lies in the
// box or beside such a cell (the product's edge takes those too), or in the window of
// 1-based columns and lines that a raw export cuts.
bool box_holds_valid_values(double latMin, double latMax, double lonMin, double lonMax);
bool window_holds_valid_values(int firstColumn, int lastColumn, int firstLine, int lastLine);

}  // namespace gryvane::exportio
