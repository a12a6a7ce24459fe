// What the data-set writers share: plane files in big-endian order, the HDF output file,
// the sampling text of a sub-area, the panel's two report lines and the reset of the
// picture on show before a writer reads its slices afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gryvane::exportio {

// Values of 1, 2, 4 or 8 bytes written big-endian to a temporary file renamed to the
// path once complete; false (reported) when the file cannot be written whole.
bool write_plane_file(const std::string &path, const void *data, size_t count, int valueSize);

// The HDF output: created when the path does not exist, else opened read-write; -1 after
// "Unable to create the HDF file!!".
int32_t open_hdf_output(const std::string &path);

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
// Frees the slice on show and resets zoom, conversion and the image window.
void drop_shown_image();
// The panel's two report lines (not in a batch run).
void show_dump_lines(const std::string &path, const std::string &sizeLine);

}  // namespace gryvane::exportio
